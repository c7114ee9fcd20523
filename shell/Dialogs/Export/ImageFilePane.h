#pragma once
// The image-file pane of the export settings dialog: options that write page images only. Folder and file names
// as the data-file pane has them, the image format (PDF and PDF/A two rows of one format) with its image options,
// the fields blacked out (a box and its chooser, hidden without a definition) and which documents are exported.

#include "Dialogs/Export/FileExportPane.h"

class CImageFileExportOptionsDialog : public CFileExportOptionsDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_REDACT = 2222, IDC_REDACTED_FIELDS = 2223 };
  CImageFileExportOptionsDialog(FormsController::IFileExportOptions* options, const CExportPaneContext& context);

  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;

private:
  void OnRedactedFields();
};
