#pragma once
// The read-only summaries of database and script profiles that the export pages show beside their lists (the
// file and web-service summaries are in ExportProfiles.h and WebServiceOptions.h). Each takes its options once,
// fills its lines when its window is made and writes nothing back.

#include "ExportOptions.h"
#include "Views/NestedDialog.h"

// Lines: 1001 the connection (a password in it masked), 1002 the schema (hidden when none), 1003 the image
// format, 1004 where the images go (their folder, or that they are stored in the database), 1005 the image file
// names, 1006 the documents exported. Without images 1003 to 1005 are hidden.
class CDocumentTemplateExportToDBDialog : public CNestedDialog {
public:
  explicit CDocumentTemplateExportToDBDialog(FormsController::IDatabaseExportOptions* options);
  bool OnInitDialog() override;

private:
  Qel::CPtr<FormsController::IDatabaseExportOptions> m_options;
};

// Lines: 1001 the script's language, 1002 the documents exported.
class CDocumentTemplateExportToScriptDialog : public CNestedDialog {
public:
  explicit CDocumentTemplateExportToScriptDialog(FormsController::IScriptExportOptions* options);
  bool OnInitDialog() override;

private:
  Qel::CPtr<FormsController::IScriptExportOptions> m_options;
};

namespace ExportSettings {
// The summary pane of a selected profile of any kind; an internal error for options of no known kind.
std::unique_ptr<CNestedDialog> MakeExportSummaryPane(FormsController::IExportOptions& profile);
// The documents line every summary shows (MSG_SH_EXPORT_SUMMARY_DOCUMENTS); a value out of range reads as
// correct documents only.
Qel::CUnicodeString ExportSummaryDocumentsText(int allowedDocuments);
}  // namespace ExportSettings
