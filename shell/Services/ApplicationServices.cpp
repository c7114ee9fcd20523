/*
 * Keeps the process-wide access points through which other modules reach the main window, the open
 * project and the template editor, and turns a failed help or web page display into an error. The
 * main window itself is not stored: a registered callable is asked at each query, so the answer
 * follows the window as it comes and goes.
 */
#include "Services/ApplicationServices.h"

#include "QelError.h"
#include "Services/DocumentTemplateEditor.h"
#include "Services/MainFrameServices.h"
#include "Services/ShellSettings.h"
#include "Services/StationState.h"

#include <QUrl>

namespace {
std::function<IMainFrameAccess*()>& MainFrameAccess() {
  static std::function<IMainFrameAccess*()> access;
  return access;
}
IDocumentTemplateEditor* installedDocumentTemplateEditor = nullptr;
}  // namespace

CMainFrameServices& GetMainFrameServices() {
  static CMainFrameServices services;
  return services;
}

IDocumentTemplateEditor* GetDocumentTemplateEditor() { return installedDocumentTemplateEditor; }
void SetDocumentTemplateEditor(IDocumentTemplateEditor* editor) { installedDocumentTemplateEditor = editor; }

void SetMainFrameAccess(std::function<IMainFrameAccess*()> access) { MainFrameAccess() = std::move(access); }

IMainFrameAccess* GetMainFrameAccess() { return MainFrameAccess() ? MainFrameAccess()() : nullptr; }

// Tests that a callable is registered, not what it returns, so this can be true while
// GetMainFrameAccess() still gives null.
bool IsWorkstationRunning() { return bool(MainFrameAccess()); }

CProject* GetCurrentProject() {
  IMainFrameAccess* frame = GetMainFrameAccess();
  return frame ? frame->GetProject() : nullptr;
}

void CheckHelpShown(const Wex::CHtmlHelp& help, Wex::CHtmlHelp::TDisplayResult result) {
  switch (result) {
  case Wex::CHtmlHelp::HDR_Opened:
    return;
  case Wex::CHtmlHelp::HDR_PageMissing:
    throw Qel::CError("ERR_SH_HELP_NOT_FOUND", {help.GetLastPage()});
  case Wex::CHtmlHelp::HDR_NotLaunched:
    throw Qel::CError("ERR_SH_HELP_NOT_OPENED", {help.GetLastPage()});
  }
}

// QUrl holds schemes in lower case, so the comparison also accepts one typed in capitals; an
// address without a scheme is refused.
void OpenWebPage(const QUrl& address) {
  // Only a web address is handed to the desktop: a setting could name a local file or a program's scheme.
  if (address.scheme() != QLatin1String("https") && address.scheme() != QLatin1String("http"))
    throw Qel::CError("ERR_SH_NOT_A_WEB_ADDRESS", {address.toString()});
  if (!Wex::CHtmlHelp::OpenAddress(address)) throw Qel::CError("ERR_SH_WEB_PAGE_NOT_OPENED", {address.toString()});
}

bool IsRecognitionAfterAddingEnabled() {
  // Asked by the parts that import, also where no application object runs them.
  const CShellSettings* settings = CShellSettings::Instance();
  // Without a station state the type becomes ST_Unknown, which passes both exclusions below, so
  // the setting alone decides.
  const int station = HasStationState() ? GetStationState().GetStationType() : ST_Unknown;
  return settings && settings->m_recognizeAfterAdding && station != ST_Validator && station != ST_Verificator;
}
