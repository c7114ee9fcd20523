/*
 * Connects the database, script and web-service exports to the settings dialog, the wizard and the
 * profile runner. RegisterExportTypes stores factories under the export type; a pane factory
 * checks the options' interface and returns a CHostedExportPane with a second factory inside it.
 * That inner factory runs when the pane is initialised, because the real settings dialog needs the
 * placeholder window as its parent. From then on the pane passes checks and control updates to the
 * hosted dialog.
 */
#include "Dialogs/Export/ExportTypes.h"

#include "DatabaseExport.h"
#include "Dialogs/Export/DatabaseExportPane.h"
#include "Dialogs/Export/ExportDefaults.h"
#include "Dialogs/Export/ExportWizard.h"
#include "Dialogs/Export/ScriptExportPane.h"
#include "Dialogs/Export/WebServiceOptions.h"
#include "Dialogs/Export/WebServiceWizardPages.h"
#include "EngineExportProfiles.h"
#include "ProfileExport.h"
#include "QelError.h"

#include <QApplication>
#include <QVBoxLayout>

using namespace FormsController;

namespace {

// The placeholder the hosted dialog sits in.
constexpr Wex::UINT kHostedDialog = 1001;

// Options of another interface than the registered type calls for are an internal error, so the
// factories below can use the reference without a check.
template <class TOptions>
TOptions& OptionsOf(IExportOptions& options) {
  auto* typed = dynamic_cast<TOptions*>(&options);
  if (!typed) Qel::GenerateInternalError();
  return *typed;
}

}  // namespace

CHostedExportPane::CHostedExportPane(IExportOptions& options, const CExportPaneContext& context, TMakeDialog make)
    : CExportOptionsPane("IDD_SH_EXPORT_PANE_HOST", &options, context), m_make(std::move(make)) {
  // The member is tested rather than the parameter, which has just been moved from.
  if (!m_make) Qel::GenerateInternalError();
}

CHostedExportPane::~CHostedExportPane() = default;

bool CHostedExportPane::OnInitDialog() {
  Wex::HWND placeholder = GetDlgItem(kHostedDialog);
  if (!placeholder) Qel::GenerateInternalError();
  std::unique_ptr<Wex::CDialog> hosted = m_make(placeholder);
  // The factory has to return a dialog whose window already exists, as the window goes into the
  // placeholder's layout below.
  if (!hosted || !hosted->IsWindow()) Qel::GenerateInternalError();
  // Both raw pointers are taken before the move, which leaves the unique_ptr empty. m_hosted does
  // not own the dialog; SetNestedDialog receives the ownership.
  QWidget* widget = hosted->GetSafeHwnd();
  m_hosted = hosted.get();
  SetNestedDialog(std::move(hosted), kHostedDialog);
  // The hosted dialog fills the placeholder and follows its size.
  if (!placeholder->layout()) new QVBoxLayout(placeholder);
  placeholder->layout()->setContentsMargins(0, 0, 0, 0);
  placeholder->layout()->addWidget(widget);
  widget->show();
  return CExportOptionsPane::OnInitDialog();
}

// The hosted dialog is asked first, and its refusal skips the pane's own checks. Before
// OnInitDialog has set m_hosted the answer is false.
bool CHostedExportPane::ValidateData() {
  return m_hosted && m_hosted->ValidateData() && CExportOptionsPane::ValidateData();
}

void CHostedExportPane::DoUpdateUI() {
  if (m_hosted && m_hosted->IsWindow()) m_hosted->UpdateControls();
}

void RegisterExportTypes() {
  using namespace ExportSettings;
  RegisterExportOptionsPane(ET_Database, [](IExportOptions& options, const CExportPaneContext& context) {
    auto& database = OptionsOf<IDatabaseExportOptions>(options);
    // The inner factory captures the options by reference and the context by value, so the options
    // must still exist when the pane is initialised.
    return std::make_unique<CHostedExportPane>(options, context, [&database, context](Wex::HWND parent) {
      auto pane = std::make_unique<CDatabaseExportOptionsDialog>(&database, context.definition, context.mode);
      // Create is called here because the pane refuses a hosted dialog without a window.
      pane->Create(parent);
      return std::unique_ptr<Wex::CDialog>(std::move(pane));
    });
  });
  RegisterExportOptionsPane(ET_Script, [](IExportOptions& options, const CExportPaneContext& context) {
    auto& script = OptionsOf<IScriptExportOptions>(options);
    return std::make_unique<CHostedExportPane>(options, context, [&script, context](Wex::HWND parent) {
      auto pane = std::make_unique<CScriptExportOptionsDialog>(&script, context.definition, context.scriptUnit);
      pane->Create(parent);
      return std::unique_ptr<Wex::CDialog>(std::move(pane));
    });
  });
  RegisterExportOptionsPane(ET_WebService, [](IExportOptions& options, const CExportPaneContext& context) {
    auto& service = OptionsOf<ISharePointExportOptions>(options);
    return std::make_unique<CHostedExportPane>(options, context, [&service, context](Wex::HWND parent) {
      // The web-service pane makes its window as it is made.
      return std::unique_ptr<Wex::CDialog>(
          std::make_unique<CSharePointExportOptionsDialog>(parent, &service, context.definition));
    });
  });

  // This registration also makes HasExportWizardPages true for the type, which is what lets the
  // wizard list it when there is a definition. The first page pushed is the first shown.
  RegisterExportWizardPages(ET_WebService, [](IExportOptions& options, IDocumentTemplate* definition) {
    auto& service = OptionsOf<ISharePointExportOptions>(options);
    std::vector<std::unique_ptr<CExportWizardPage>> pages;
    pages.push_back(std::make_unique<CSharePointPage>(&service, definition));
    pages.push_back(std::make_unique<CSharePointImagesPage>(&service, definition));
    return pages;
  });

  // File, database and script profiles run by the export layer's own runners; the web service's may ask its user.
  Export::RegisterProfileRunner(
      EK_WebService, [](IExportOptions& profile, IBatch& batch, const Qel::CArray<Qel::CPtr<IDocument>>& documents,
                        IDocumentTemplate*, const QString&) {
        // The calls run off the UI thread; the window the export was started from stays busy meanwhile.
        return RunWebServiceExport(QApplication::activeWindow(), OptionsOf<ISharePointExportOptions>(profile), batch,
                                   documents);
      });
}
