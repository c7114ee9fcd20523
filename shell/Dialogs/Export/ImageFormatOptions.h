#pragma once
// How exported page images are written (format, quality, colour, resolution, searchable PDF with its text area
// and languages), the table of image formats every export pane shares, and the chooser of the fields whose
// regions are blacked out in exported images.

#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "ExportOptions.h"
#include "WexDialog.h"

#include <functional>
#include <vector>

namespace ExportSettings {

// One row of the image format table; the row index is the item value of every format list. PDF and PDF/A share
// a format code and are told apart by their row.
struct CImageFormatRow {
  const char* caption;
  int format;
  int compression;
  bool multiPage;
};
enum TImageFormatRowIndex {
  IFR_Tif = 0,
  IFR_Jpg = 1,
  IFR_Pdf = 2,
  IFR_PdfA = 3,
  IFR_Bmp = 4,
  IFR_J2k = 5,
  IFR_Pcx = 6,
  IFR_Png = 7,
  IFR_Count = 8
};
const CImageFormatRow& GetImageFormatRow(int row);
// The row of the options' format (PDF/A by its flag); a stored code no row has gives the TIF row.
int FindImageFormatRow(int format, bool pdfA);
bool IsMultiPageImageFormat(int format);
Qel::CUnicodeString GetImageFormatCaption(int format, bool pdfA);

}  // namespace ExportSettings

// Edits image-saving options in place, on OK only: Cancel changes nothing.
class CExportImageFormatOptionsDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_FORMAT = 1618,
    IDC_QUALITY = 1619,
    IDC_QUALITY_LABEL = 1928,
    IDC_COLOUR = 1620,
    IDC_FIXED_RESOLUTION = 1621,
    IDC_RESOLUTION = 1622,
    IDC_SEARCHABLE = 2102,
    IDC_LANGUAGES = 2029,
    IDC_LANGUAGES_TEXT = 2037,
    IDC_LANGUAGES_LABEL = 2053,
    IDC_AREA_LABEL = 1930,
    IDC_AREA = 1623,
  };
  // mode: the export settings dialog's; 3 (unrecognised documents) offers the whole page as the only text area.
  CExportImageFormatOptionsDialog(Wex::HWND parent, FormsController::IImageSavingOptions* options, int mode,
                                  bool multiPageOnly);
  ~CExportImageFormatOptionsDialog() override;

  int DoModal() { return Wex::CDialog::DoModal(m_parent); }
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  void OnOK() override;

  void OnFormatChanged();
  void OnColourChanged();
  // The recognition languages of a searchable PDF, chosen in the region chooser.
  void OnLanguages();

private:
  int SelectedRow() const;
  void ShowLanguages();

  Wex::HWND m_parent;
  FormsController::IImageSavingOptions* m_options;
  int m_mode;
  bool m_multiPageOnly;
  QStringList m_languages;
};

// Chooses the fields of a definition whose regions exported images black out. Works on the caller's array of
// references, written on OK only; references that no longer resolve are dropped then.
class CSelectFieldToRedactionDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_TREE = 2028,
    IDC_LIST = 2229,
    IDC_ADD = 2225,
    IDC_ADD_ALL = 2226,
    IDC_REMOVE = 2227,
    IDC_REMOVE_ALL = 2228,
  };
  CSelectFieldToRedactionDialog(Wex::HWND parent, FormsController::IDocumentTemplate* definition,
                                Qel::CArray<Qel::CPtr<FormsController::IPersistentReference>>& fields);
  ~CSelectFieldToRedactionDialog() override;

  int DoModal() { return Wex::CDialog::DoModal(m_parent); }
  bool OnInitDialog() override;
  void DoUpdateUI() override;
  void OnOK() override;

  void OnAdd();
  void OnAddAll();
  void OnRemove();
  void OnRemoveAll();

private:
  void FillTree(FormsController::ITemplateNodes* nodes, void* parentItem);
  bool IsListed(int index) const;
  void AddToList(int index);

  Wex::HWND m_parent;
  Qel::CPtr<FormsController::IDocumentTemplate> m_definition;
  Qel::CArray<Qel::CPtr<FormsController::IPersistentReference>>& m_fields;
  std::vector<Qel::CPtr<FormsController::ITemplateNode>> m_nodes;
  std::vector<int64_t> m_chosenIds;
};
