#pragma once
// The server halves of the main frame's project commands: the server address, the server's project list, the
// user's roles there and the upload of a local project, set as the main frame's service entries.

#include "EngineServer.h"
#include "WexWindow.h"

class CProject;

// A connection to the server or project the address names, with the login saved for its server (none when
// nothing is saved: the server's refusal then says so).
Qel::CPtr<FormsController::IServerConnection> ConnectWithSavedLogin(const Qel::CUnicodeString& address, int stationType,
                                                                    int userRole);

// Asks for a processing server's address until the user gives a valid one or cancels (empty).
Qel::CUnicodeString AskServerAddress(Wex::CWindow* parent, const Qel::CUnicodeString& caption);
// Lists the server's projects; answers the chosen project's address, empty when cancelled or the list is empty.
Qel::CUnicodeString ChooseServerProject(Wex::CWindow* parent, const Qel::CUnicodeString& serverAddress);
// Copies the open project to the server; the address may end in the new project's name, else the project keeps
// its own. Empty when the server could not be reached (the reason was shown).
Qel::CUnicodeString UploadProjectToServer(CProject* project, const Qel::CUnicodeString& serverAddress);

// Sets the main frame's server entries that are not set yet: the open-server-project and upload commands and the
// validator's role choice then reach the server.
void InstallServerProjectServices();
