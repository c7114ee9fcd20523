#pragma once
// Small dialogs that ask for one value: the resolution of page images, and the file and format a page image is
// saved in.

#include "WexCommonDialogs.h"
#include "WexDialog.h"

#include "QelContainers.h"
#include "QelString.h"

#include <vector>

class CSetResolutionDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_RESOLUTION = 1622 };
  enum { MinResolution = 72, MaxResolution = 1200 };

  // Pages of different resolutions come with defined false: the dialog opens on the entry of several.
  CSetResolutionDialog(int resolution, bool defined);
  void Create(Wex::HWND parent) { m_parent = parent; }
  int DoModal() { return CDialog::DoModal(m_parent); }
  int GetResolution() const { return m_resolution; }
  // False when the user left the entry of several: no resolution is to be written.
  bool IsDefined() const { return m_defined; }
  // Whether a resolution was chosen that the pages do not all have already.
  bool IsChanged() const { return m_defined && (!m_initialDefined || m_resolution != m_initial); }

  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;

private:
  Wex::HWND m_parent = nullptr;
  int m_resolution;
  bool m_defined;
  int m_initial;
  bool m_initialDefined;
};

// One file type of the save-image dialog: the saving key of the image library's variant, or -1 for PDF/A.
struct CSaveImageFormatEntry {
  int id = 0;
  Qel::CUnicodeString description;
  Qel::CUnicodeString pattern;
  Qel::CUnicodeString extension;
};
// The file types in list order; with optionSupport only the variants that can hold several pages. The PDF/A
// entry is last and only there when PDF can be written.
const std::vector<CSaveImageFormatEntry>& GetSaveImageFormats(bool optionSupport);

class CSaveImageDialog {
public:
  enum { PdfKey = 33, PdfAEntryId = -1 };
  CSaveImageDialog(Wex::HWND parent, bool optionSupport);
  int DoModal() { return m_dialog.DoModal(); }
  Qel::CUnicodeString GetPathName() const { return m_dialog.GetPathName(); }
  // 1-based, as the file dialog counts its types.
  void SetFilterIndex(int index) { m_dialog.SetFilterIndex(index); }
  bool IsPdfASelected() const;
  // The saving key of the chosen type; PDF/A is written as PDF.
  int GetSelectedFormat() const;

private:
  const CSaveImageFormatEntry& SelectedEntry() const;
  bool m_optionSupport;
  Wex::CFileDialog m_dialog;
};
