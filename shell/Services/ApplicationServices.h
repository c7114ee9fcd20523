#pragma once
// What the folders below the application object and the main frame ask of them. The application object registers
// itself when it is made and takes itself off when it ends; outside the workstation program (a test that builds a
// window on its own, a tool) nothing is registered and every question answers as when no main window is up.

#include "EngineServer.h"
#include "Services/MainFrameTasks.h"
#include "WexHtmlHelp.h"

#include <functional>

class CProject;
class QUrl;
namespace Wex {
class CFrameWindow;
}

// The station's main window as the work areas and dialogs see it: its task receiving and work areas (the host of
// the task receiving), the batch it opens and the project it holds.
class IMainFrameAccess : public CMainFrameTasks::IHost {
public:
  // Task receiving of the validator and verifier stations.
  virtual CMainFrameTasks& GetTasks() = 0;
  // The batch explorer of a batch; the project then watches it.
  virtual void OpenBatch(FormsController::IBatch* batch) = 0;
  // The scanner an automation client asked for, until the scan it asked for starts; empty otherwise.
  virtual const Qel::CUnicodeString& GetPendingScannerName() const = 0;
  // The open project; null without one.
  virtual CProject* GetProject() const = 0;
  // The main window itself, for the wait cursor's status text.
  virtual Wex::CFrameWindow* GetFrameWindow() = 0;
};

// Registered by the application object: answers its main frame, null while none is up.
void SetMainFrameAccess(std::function<IMainFrameAccess*()> access);
// The main frame of the running workstation program; null outside it and while no main window is up.
IMainFrameAccess* GetMainFrameAccess();
// Whether the workstation program (its application object) runs: only there are its support tool and its
// recognition after adding.
bool IsWorkstationRunning();
// The open project of the main frame; null without one.
CProject* GetCurrentProject();

// A help page that could not be shown is told to the user, never dropped.
void CheckHelpShown(const Wex::CHtmlHelp& help, Wex::CHtmlHelp::TDisplayResult result);
// Opens a web page in the desktop's browser; an address that is no web page, or a desktop that opens none, is
// told to the user.
void OpenWebPage(const QUrl& address);
bool IsRecognitionAfterAddingEnabled();
