/*
 * Builds the read-only panes that describe one selected export profile. MakeExportSummaryPane
 * picks the pane by the profile's kind. A pane keeps its options and, when its window is
 * initialised, turns their values into message texts on the numbered lines of its template, then
 * hands over to the base OnInitDialog. The database pane also decides which lines are visible from
 * the schema, the images flag and the place the images go to. Both panes here end with the
 * documents line, built by the shared ExportSummaryDocumentsText.
 */
#include "Dialogs/Export/ExportSummaryPanes.h"

#include "Dialogs/Export/DatabaseExportPane.h"
#include "Dialogs/Export/ExportProfiles.h"
#include "Dialogs/Export/FileNamingOptions.h"
#include "Dialogs/Export/ImageFormatOptions.h"
#include "Dialogs/Export/WebServiceOptions.h"
#include "QelError.h"
#include "QelMessage.h"

#include <algorithm>

using namespace FormsController;

namespace ExportSettings {

Qel::CUnicodeString ExportSummaryDocumentsText(int allowedDocuments) {
  static const char* const documents[] = {"MSG_SH_EXPORT_DOCUMENTS_CORRECT", "MSG_SH_EXPORT_DOCUMENTS_ERRONEOUS",
                                          "MSG_SH_EXPORT_DOCUMENTS_ALL"};
  // The result indexes the three-entry table above, so it has to stay within 0 to 2: 1 gives
  // erroneous, 2 gives all, and 0, -1 or 7 all give entry 0.
  const int filter = allowedDocuments == 1 || allowedDocuments == 2 ? allowedDocuments : 0;
  return Qel::CMessage("MSG_SH_EXPORT_SUMMARY_DOCUMENTS", Qel::GetMessageText(documents[filter]));
}

std::unique_ptr<CNestedDialog> MakeExportSummaryPane(IExportOptions& profile) {
  // The kind names the interface to expect and the cast confirms it. Options that report a kind
  // without implementing its interface break out of the switch and end in the same internal error
  // as an unknown kind.
  switch (profile.GetKind()) {
  case EK_File:
    if (auto* file = dynamic_cast<IFileExportOptions*>(&profile))
      return std::make_unique<CDocumentTemplateExportToFileDialog>(file);
    break;
  case EK_Database:
    if (auto* database = dynamic_cast<IDatabaseExportOptions*>(&profile))
      return std::make_unique<CDocumentTemplateExportToDBDialog>(database);
    break;
  case EK_Script:
    if (auto* script = dynamic_cast<IScriptExportOptions*>(&profile))
      return std::make_unique<CDocumentTemplateExportToScriptDialog>(script);
    break;
  case EK_WebService:
    if (auto* service = dynamic_cast<ISharePointExportOptions*>(&profile))
      return std::make_unique<CDocumentTemplateExportToSharePointDialog>(service);
    break;
  default:
    break;
  }
  // Nothing is returned after this call, so the function counts on it not coming back.
  Qel::GenerateInternalError();
}

}  // namespace ExportSettings

CDocumentTemplateExportToDBDialog::CDocumentTemplateExportToDBDialog(IDatabaseExportOptions* options)
    : CNestedDialog("IDD_SH_PROP_DOCUMENT_TEMPLATE_EXPORT_TO_DB"), m_options(options) {
  // Null is refused here because OnInitDialog uses m_options without a check.
  if (!options) Qel::GenerateInternalError();
}

bool CDocumentTemplateExportToDBDialog::OnInitDialog() {
  // A template without the line is tolerated: its visibility is then left alone.
  const auto show = [this](Wex::UINT id, bool shown) {
    if (Wex::HWND line = GetDlgItem(id)) line->setVisible(shown);
  };
  // The stored text keeps no password; one typed into an older profile is masked all the same.
  SetDlgItemText(1001, Qel::CMessage("MSG_SH_EXPORT_SUMMARY_CONNECTION",
                                     ExportSettings::ShownConnectionString(m_options->GetConnectionString().Q())));
  const Qel::CUnicodeString schema = m_options->GetSchema();
  show(1002, !schema.IsEmpty());
  SetDlgItemText(1002, Qel::CMessage("MSG_SH_EXPORT_SUMMARY_SCHEMA", schema));
  const bool images = m_options->ExportsImages();
  const Qel::CPtr<IImageSavingOptions> saving = m_options->GetImageOptions();
  // The exporter's own rule: images not stored in the table are files in the folder.
  const bool inDatabase = saving->GetPageGrouping() == EPG_Database;
  // Three cases result: without images all three lines are hidden, with images in the database
  // 1003 and 1004 show, and with images in a folder 1005 shows as well, since file names mean
  // something for files alone.
  for (Wex::UINT id : {1003u, 1004u}) show(id, images);
  show(1005, images && !inDatabase);
  if (images) {
    SetDlgItemText(1003, Qel::CMessage("MSG_SH_EXPORT_SUMMARY_IMAGES",
                                       ExportSettings::GetImageFormatCaption(saving->GetFormat(), saving->IsPdfA())));
    SetDlgItemText(1004, inDatabase ? Qel::GetMessageText("MSG_SH_SAVE_IMAGES_INTO_DATABASE")
                                    : Qel::CMessage("MSG_SH_EXPORT_SUMMARY_IMAGE_FOLDER", saving->GetFolder()));
    // A template of blanks counts as none and reads as the document name. Any other gets the
    // format's extension after a dot, so a template shown as Scan with the extension tif reads
    // Scan.tif.
    const Qel::CUnicodeString naming = saving->GetFileNaming()->GetTemplate();
    SetDlgItemText(1005, Qel::CMessage("MSG_SH_EXPORT_SUMMARY_FILE_NAME",
                                       naming.Q().trimmed().isEmpty()
                                           ? Qel::GetMessageText("MSG_SH_EXPORT_SUMMARY_DOCUMENT_NAME")
                                           : Qel::CUnicodeString(ExportSettings::ShownFileNameTemplate(naming.Q()) +
                                                                 QLatin1Char('.') +
                                                                 saving->GetFileExtension(saving->GetFormat()).Q())));
  }
  SetDlgItemText(1006, ExportSettings::ExportSummaryDocumentsText(m_options->GetAllowedDocuments()));
  return CNestedDialog::OnInitDialog();
}

CDocumentTemplateExportToScriptDialog::CDocumentTemplateExportToScriptDialog(IScriptExportOptions* options)
    : CNestedDialog("IDD_SH_PROP_DOCUMENT_TEMPLATE_EXPORT_TO_SCRIPT"), m_options(options) {
  if (!options) Qel::GenerateInternalError();
}

bool CDocumentTemplateExportToScriptDialog::OnInitDialog() {
  // A profile stored before a language was chosen runs as JScript, as the script pane shows it.
  const Qel::CUnicodeString language = m_options->GetScriptLanguage();
  SetDlgItemText(1001, Qel::CMessage("MSG_SH_EXPORT_SUMMARY_SCRIPT_LANGUAGE",
                                     language.IsEmpty() ? Qel::CUnicodeString("JScript") : language));
  SetDlgItemText(1002, ExportSettings::ExportSummaryDocumentsText(m_options->GetAllowedDocuments()));
  return CNestedDialog::OnInitDialog();
}
