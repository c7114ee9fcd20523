#pragma once
// What the main frame's commands call of other parts of the program: the start dialog, the definition and
// batch-type lists, the settings sheet, the application options, the import profiles, the server address and
// project dialogs and the project upload. Each part sets its entry when it is built; a command whose entry is
// not set is disabled by its update rule, so nobody meets a dialog that cannot do its work.

#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineServer.h"
#include "WexWindow.h"

#include <functional>

class CProject;

// The start dialog's answer.
struct CStartWorkingChoice {
  enum TChoice { None = 0, RecentProject = 1, ProjectFile = 2, ServerProject = 3, NewProject = 4 };
  int choice = None;
  // The recent project chosen with RecentProject.
  Qel::CUnicodeString recentProjectPath;
};

struct CMainFrameServices {
  // Runs the start dialog modally over the main frame.
  std::function<CStartWorkingChoice(Wex::CWindow* parent)> startDialog;
  // Runs the definition list over the project's definitions with one selected (may be null); answers the
  // definition to edit, or null.
  std::function<Qel::CPtr<FormsController::IDocumentTemplate>(Wex::CWindow* parent,
                                                              FormsController::IDocumentTemplatesDB* definitions,
                                                              FormsController::IDocumentTemplate* selected)>
      definitionList;
  // Opens the definition editor window on a definition (or brings it forward and switches it).
  std::function<void(FormsController::IDocumentTemplate* definition)> definitionEditor;
  // Asks an open definition editor window to give up its definition and close (force: without asking the user);
  // false when it stays open. True when no editor window is open.
  std::function<bool(bool force)> closeDefinitionEditor;
  std::function<void(Wex::CWindow* parent, FormsController::IBatchTypes* batchTypes)> batchTypes;
  // Runs the settings sheet over the objects when it has a page for them; answers whether it was shown.
  std::function<bool(Wex::CWindow* parent, const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects)> settingsSheet;
  std::function<void(Wex::CWindow* parent)> applicationOptions;
  // The import-profiles dialog in its management mode.
  std::function<void(Wex::CWindow* parent)> importProfiles;
  // Asks for a server address under the caption; empty when cancelled.
  std::function<Qel::CUnicodeString(Wex::CWindow* parent, const Qel::CUnicodeString& caption)> serverAddress;
  // Lists the projects of the server; answers the address of the chosen one, empty when cancelled.
  std::function<Qel::CUnicodeString(Wex::CWindow* parent, const Qel::CUnicodeString& serverAddress)> serverProjects;
  // The user's roles in each project of a server, for the validator station's role choice: the project's
  // address and the role codes the server gives the user there.
  struct CServerProjectRoles {
    Qel::CUnicodeString address;
    std::vector<int> roles;
  };
  std::function<std::vector<CServerProjectRoles>(FormsController::IServerConnection* connection)> serverProjectRoles;
  // Uploads the project to a server; answers the uploaded project's address, empty when nothing was uploaded.
  std::function<Qel::CUnicodeString(CProject* project, const Qel::CUnicodeString& serverAddress)> uploadProject;
  // Whether a definition has changes that are not published.
  std::function<bool(FormsController::IDocumentTemplatesDB* definitions, int index)> hasUnpublishedChanges;
};

CMainFrameServices& GetMainFrameServices();
