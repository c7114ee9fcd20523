#pragma once
// The export settings wizard: a new export profile of a definition made page by page — the general page (type,
// flags), the pages of the chosen type, and the name page. The type pages are written against the small services
// here (their header, the wizard's options, the wizard's buttons); a type another part of the program provides
// (the web service) registers its pages.

#include "Dialogs/Export/ExportProfiles.h"
#include "EngineDefinitions.h"
#include "EngineScripts.h"
#include "ExportOptions.h"
#include "WexDialog.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;

namespace ExportSettings {

// Buttons of SetWizardButtons.
enum : int { PSWIZB_BACK = 1, PSWIZB_NEXT = 2, PSWIZB_FINISH = 4 };

// Every page of the export settings wizard. The header title is the text of the given message key; the header
// subtitle is empty and the tab title the wizard's caption.
class CExportWizardPage : public Wex::CPropertyPage {
public:
  CExportWizardPage(const Qel::CUnicodeString& templateKey, const char* headerTitleKey);
  // The shared activation: Back and Next, then the base activation.
  bool OnSetActive() override;
  const Qel::CUnicodeString& GetHeaderTitle() const { return m_headerTitle; }
  const Qel::CUnicodeString& GetHeaderSubtitle() const { return m_headerSubtitle; }
  const Qel::CUnicodeString& GetTabTitle() const { return m_tabTitle; }
  const Qel::CUnicodeString& GetTemplateKey() const { return m_templateKey; }

private:
  Qel::CUnicodeString m_templateKey;
  Qel::CUnicodeString m_headerTitle;
  Qel::CUnicodeString m_headerSubtitle;
  Qel::CUnicodeString m_tabTitle;
};

// The options the wizard hosting the page builds; a page in another sheet is an internal error.
Qel::CPtr<FormsController::IExportOptions> GetWizardExportOptions(const Wex::CPropertyPage& page);
// The wizard's Back / Next / Finish (PSWIZB_*); nothing for a page in another sheet.
void SetWizardButtons(const Wex::CPropertyPage& page, int buttons);

// Pages of an export type provided elsewhere, in order; the wizard owns them and follows them with its image
// format page (multi-page formats only for the web service) and its name page. A type without a factory (the web
// service until one registers) is not offered.
using TExportWizardPagesFactory = std::function<std::vector<std::unique_ptr<CExportWizardPage>>(
    FormsController::IExportOptions& options, FormsController::IDocumentTemplate* definition)>;
void RegisterExportWizardPages(int exportType, TExportWizardPagesFactory factory);
bool HasExportWizardPages(int exportType);

}  // namespace ExportSettings

class CExportSettingsGeneralPage;

// Finish ends it with WizardFinish; GetOptions then holds the new profile.
class CExportSettingsWizard : public Wex::CPropertySheet {
public:
  enum : int { WizardFinish = 12325 };
  enum : Wex::UINT { ID_WIZBACK = 12323, ID_WIZNEXT = 12324, ID_WIZFINISH = 12325 };
  // profiles: the caller's list (read only); copyFrom: the selected profile, which the new one copies under a new
  // name (its export target left behind). The definition and the unit may be null.
  CExportSettingsWizard(const ExportSettings::CExportProfileArray& profiles,
                        FormsController::IDocumentTemplate* definition, FormsController::IScriptUnit* scriptUnit,
                        FormsController::IExportOptions* copyFrom);
  ~CExportSettingsWizard() override;

  int DoModal(Wex::HWND parent) { return Wex::CDialog::DoModal(parent); }
  Qel::CPtr<FormsController::IExportOptions> GetOptions() const { return m_options; }
  FormsController::IDocumentTemplate* GetDefinition() const { return m_definition.Get(); }
  const ExportSettings::CExportProfileArray& GetProfiles() const { return m_profiles; }
  int GetExportType() const { return m_type; }
  // Another type starts from that type's fresh options with a new unique name (critical, enabled); the same type
  // keeps them and only adds or removes the image pages as the options say.
  void SetExportType(int type);

  void SetWizardButtons(int buttons);
  int GetWizardButtons() const { return m_buttons; }
  // Acts as a click on Back, Next or Finish (ID_WIZ*).
  void PressWizardButton(Wex::UINT id);
  // The template keys of the pages in sheet order.
  QStringList GetPageTemplates() const;
  QString GetHeaderText() const;
  void ShowHeader(const ExportSettings::CExportWizardPage& page);

  void OnOK() override;

protected:
  QWidget* CreateDialogWidget(QWidget* parent) override;
  bool OnInitDialog() override;

private:
  void OnBack();
  void OnNext();
  void OnFinish();
  void AddTypePages();

  const ExportSettings::CExportProfileArray& m_profiles;
  Qel::CPtr<FormsController::IDocumentTemplate> m_definition;
  Qel::CPtr<FormsController::IScriptUnit> m_scriptUnit;
  Qel::CPtr<FormsController::IExportOptions> m_options;
  int m_type = -1;
  int m_buttons = 0;
  std::unique_ptr<CExportSettingsGeneralPage> m_general;
  // The type's own pages, the image pages while the options export images, and the name page, in sheet order.
  std::vector<std::unique_ptr<Wex::CPropertyPage>> m_typePages;
  std::unique_ptr<Wex::CPropertyPage> m_imagesPage;
  std::unique_ptr<Wex::CPropertyPage> m_formatPage;
  std::unique_ptr<Wex::CPropertyPage> m_namePage;
  QLabel* m_header = nullptr;
  QPushButton* m_back = nullptr;
  QPushButton* m_next = nullptr;
  QPushButton* m_finish = nullptr;
};
