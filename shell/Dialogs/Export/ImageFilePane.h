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
  // The format list again: every row, or only the multi-page ones (TIF, PDF, PDF/A) while the file named by the
  // template is to be added to; the row chosen before stays chosen when it is still there, else the first.
  void RefreshFormatList() override;
  // A layout that adds to the end of a file (the template's action "add to the end", or one file kept from older
  // settings): only a multi-page file takes more pages.
  bool NeedsMultiPageFormat() const override;

private:
  void OnRedactedFields();
};
