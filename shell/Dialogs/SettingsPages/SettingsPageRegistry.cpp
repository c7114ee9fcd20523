/*
 * Gathers the registration functions of the settings pages behind one call, so the code that
 * starts the program or a test needs a single function and none of the page headers. Each function
 * called here puts its page classes under their names, and the sheet later creates a page by
 * looking its name up. A new page family needs both its header above and its call in the list
 * below.
 */
#include "Dialogs/SettingsPages/SettingsPageRegistry.h"

#include "Dialogs/DataTypePage/TextFieldDataTypePage.h"
#include "Dialogs/DefinitionPages/DefinitionPages.h"
#include "Dialogs/DefinitionPages/ExportPage.h"
#include "Dialogs/SettingsPages/AdvancedRecognitionOptions.h"
#include "Dialogs/SettingsPages/BarcodePages.h"
#include "Dialogs/SettingsPages/BatchPropertyPages.h"
#include "Dialogs/SettingsPages/BlockGeneralPages.h"
#include "Dialogs/SettingsPages/CheckmarkPages.h"
#include "Dialogs/SettingsPages/CustomActionPage.h"
#include "Dialogs/SettingsPages/DocumentPropertyPages.h"
#include "Dialogs/SettingsPages/FieldGeneralPage.h"
#include "Dialogs/SettingsPages/FieldVerificationPage.h"
#include "Dialogs/SettingsPages/MemberPages.h"
#include "Dialogs/SettingsPages/PagePropertyPages.h"
#include "Dialogs/SettingsPages/PictureExportPage.h"
#include "Dialogs/SettingsPages/PictureRecognitionPage.h"
#include "Dialogs/SettingsPages/ProjectExportPage.h"
#include "Dialogs/SettingsPages/ProjectPropertyPages.h"
#include "Dialogs/SettingsPages/ProjectScriptPages.h"
#include "Dialogs/SettingsPages/ProjectWorkflowPages.h"
#include "Dialogs/SettingsPages/RulePages.h"
#include "Dialogs/SettingsPages/ServiceFieldPages.h"
#include "Dialogs/SettingsPages/TextRecognitionPage.h"

// No call takes an argument or returns a result, so nothing here reports a page that is left out.
// RegisterTextBlockRecognitionPage tests for its class name before registering it, and a function
// added here must bear a second call in the same way.
void RegisterSettingsPages() {
  RegisterProjectPropertyPages();
  RegisterBatchPropertyPages();
  RegisterDocumentPropertyPages();
  RegisterPagePropertyPages();
  RegisterProjectScriptPages();
  RegisterProjectExportPage();
  RegisterRulePages();
  RegisterProjectWorkflowPages();
  RegisterDocumentTemplateRecognitionPage();
  RegisterTextBlockRecognitionPage();
  RegisterDefinitionPages();
  RegisterFieldGeneralPage();
  RegisterFieldVerificationPage();
  RegisterPictureFieldRecognitionPage();
  RegisterTextFieldDataTypePage();
  RegisterBlockGeneralPages();
  RegisterDocumentTemplateExportPage();
  RegisterCustomActionPage();
  RegisterPictureFieldExportPage();
  RegisterBarcodePages();
  RegisterCheckmarkPages();
  RegisterServiceFieldPages();
  RegisterMemberPages();
}
