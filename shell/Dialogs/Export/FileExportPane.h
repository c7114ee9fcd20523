#pragma once
// The data-file pane of the export settings dialog: the file layout (FileLayouts.h: folder, file names and what
// to do with an existing file, in the layout's own child dialog under the layout list), data format with its
// format settings, the page images that go with the data (format, image options, fields blacked
// out) and which documents are exported. The image-file pane (ImageFilePane.h) is the same pane without the data.

#include "Dialogs/Export/ExportPanes.h"
#include "ExportOptions.h"
#include "ExportTarget.h"

namespace ExportSettings {
class CFileLayoutDialog;
}

class CFileExportOptionsDialog : public CExportOptionsPane {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_LAYOUT = 2314,
    IDC_LAYOUT_PLACEHOLDER = 2315,
    IDC_IMAGE_LAYOUT_PLACEHOLDER = 2348,
    IDC_DATA_FORMAT = 1503,
    IDC_EXPORT_IMAGES = 1505,
    IDC_IMAGE_FORMAT = 1506,
    IDC_IMAGE_OPTIONS = 1507,
    IDC_REDACTION = 1508,
    IDC_REDACTION_TEXT = 1509,
    IDC_FORMAT_SETTINGS = 2219,
    IDC_CORRECT_DOCUMENTS = 2214,
    IDC_ERRONEOUS_DOCUMENTS = 2215,
  };
  CFileExportOptionsDialog(FormsController::IFileExportOptions* options, const CExportPaneContext& context);
  ~CFileExportOptionsDialog() override;

  FormsController::IFileExportOptions& GetFileOptions() const { return *m_file; }

  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  // The layout's child dialog first: a refusal there keeps the dialog open and writes nothing.
  bool ValidateData() override;

  void OnImageOptions();
  void OnRedaction();
  // The layout's child dialog, of the kind the layout list shows.
  ExportSettings::CFileLayoutDialog* GetLayoutDialog() const;
  // As a user's pick in the layout list: any change but one from a fixed layout to the template layout asks first
  // and starts the new layout from its defaults; to the template layout the old layout's settings are saved and
  // the template layout shows what they name. False: the layout stayed.
  bool ChangeLayout(int kind);
  // The data format dialog over the format chosen so far: encoding, separator, XML flags and the field mapping.
  void OnFormatSettings();

protected:
  CFileExportOptionsDialog(const Qel::CUnicodeString& templateKey, FormsController::IFileExportOptions* options,
                           const CExportPaneContext& context, bool images);
  bool IsImagePane() const { return m_imagePane; }
  // The image format list of the image-file pane, filled again when the layout or its existing-file action
  // changes; nothing for data files.
  virtual void RefreshFormatList() {}
  // Whether only formats of several pages per file may be chosen (the image options dialog is told so).
  virtual bool NeedsMultiPageFormat() const { return false; }
  // The format row chosen in the list, written into the image options: another format takes the row's
  // compression, page grouping and grey colour; PDF and PDF/A differ only in the flag.
  void ApplyImageFormatRow();
  // Which documents go is not the pane's to say in a batch export or for unrecognised documents.
  bool ExchangesDocuments() const { return GetMode() != ESM_BatchExport && GetMode() != ESM_UnrecognizedDocuments; }

private:
  void OnLayoutChanged();
  // Replaces the layout's child dialog; without defaults the present one is saved first (false when it refuses).
  bool SetLayout(int kind, bool useDefaults);
  void RefreshFormatInformation();
  Wex::UINT LayoutPlaceholderId() const { return m_imagePane ? IDC_IMAGE_LAYOUT_PLACEHOLDER : IDC_LAYOUT_PLACEHOLDER; }
  void OnDocumentsClicked();
  void ShowRedaction();

  Qel::CPtr<FormsController::IFileExportOptions> m_file;
  // The layout being edited, shared with the template layout's dialog (its naming views).
  Qel::CPtr<FormsController::CExportTarget> m_target;
  bool m_imagePane = false;
};
