#pragma once
// The data-file pane of the export settings dialog: folder, file names, data format with its format settings,
// what to do with an existing file, the page images that go with the data (format, image options, fields blacked
// out) and which documents are exported. The image-file pane (ImageFilePane.h) is the same pane without the data.

#include "Dialogs/Export/ExportPanes.h"
#include "ExportOptions.h"

class CFileExportOptionsDialog : public CExportOptionsPane {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_FOLDER = 1500,
    IDC_BROWSE = 1501,
    IDC_FILE_NAME = 1502,
    IDC_DATA_FORMAT = 1503,
    IDC_EXISTING_FILE = 1504,
    IDC_EXPORT_IMAGES = 1505,
    IDC_IMAGE_FORMAT = 1506,
    IDC_IMAGE_OPTIONS = 1507,
    IDC_REDACTION = 1508,
    IDC_REDACTION_TEXT = 1509,
    IDC_NAMING = 1510,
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

  void OnImageOptions();
  void OnRedaction();
  // The file naming dialog over the name typed so far; after OK the edit shows its template and the profile keeps
  // its index fields and the view it was left in.
  void OnNaming();
  // The data format dialog over the format chosen so far: encoding, separator, XML flags and the field mapping.
  void OnFormatSettings();

protected:
  CFileExportOptionsDialog(const Qel::CUnicodeString& templateKey, FormsController::IFileExportOptions* options,
                           const CExportPaneContext& context, bool images);
  bool IsImagePane() const { return m_imagePane; }
  // The format row chosen in the list, written into the image options: another format takes the row's
  // compression, page grouping and grey colour; PDF and PDF/A differ only in the flag.
  void ApplyImageFormatRow();
  // Which documents go is not the pane's to say in a batch export or for unrecognised documents.
  bool ExchangesDocuments() const { return GetMode() != ESM_BatchExport && GetMode() != ESM_UnrecognizedDocuments; }

private:
  void OnBrowse();
  void OnDocumentsClicked();
  void ShowRedaction();

  Qel::CPtr<FormsController::IFileExportOptions> m_file;
  bool m_imagePane = false;
};
