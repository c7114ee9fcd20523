/*
 * Carries out the main frame's commands on a processing server: asking for an address, choosing a
 * project, uploading one and reading the user's roles. InstallServerProjectServices enters these
 * functions in the main frame's services. Choosing and uploading both start from
 * ConnectWithSavedLogin, which makes a new connection for the call and runs the login loop with
 * AskServerPassword as its question. The role entry runs the same loop over a connection its
 * caller passes in.
 */
#include "Project/ServerProjectDialogs.h"

#include "Services/MainFrameServices.h"
#include "Services/StationState.h"
#include "Services/StationType.h"
#include "Project/EnterServerAddressDialog.h"
#include "Project/EnterServerPassword.h"
#include "Project/ProjectView.h"
#include "Project/ServerLogin.h"
#include "QelMessage.h"
#include "WexApp.h"

#include <QDialog>
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

Qel::CPtr<FormsController::IEnterpriseServerConnections> ServerConnections() {
  auto connections =
      Qel::CreateObject<FormsController::IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections");
  if (!connections) Qel::GenerateInternalError();
  return connections;
}

// Without a station state the program counts as the administrator station with no role, which
// StationToServerClientType turns into client type -1.
int StationType() { return HasStationState() ? GetStationState().GetStationType() : ST_Admin; }
int UserRole() { return HasStationState() ? GetStationState().GetUserRole() : UR_None; }

void ApplySavedLogin(FormsController::IServerConnection* connection) {
  CServerCredentials saved;
  LoadServerCredentials(connection->GetServerName(), saved);
  if (!saved.Found || !saved.Usable) return;
  connection->SetUserName(saved.UserName);
  connection->SetPassword(saved.Password);
}

}  // namespace

// The connection also comes back when the login loop ended on an answer other than 401, so callers
// still have to find out whether it works; a declined question raises an error instead. Address,
// role and client type are in place before the loop tests the connection.
Qel::CPtr<FormsController::IServerConnection> ConnectWithSavedLogin(const Qel::CUnicodeString& address, int stationType,
                                                                    int userRole) {
  Qel::CPtr<FormsController::IServerConnection> connection = ServerConnections()->CreateConnection();
  connection->SetAddress(address);
  connection->SetUserRole(userRole);
  connection->SetClientType(StationToServerClientType(stationType));
  AuthenticateServerConnection(connection.Get(), &AskServerPassword);
  return connection;
}

Qel::CUnicodeString AskServerAddress(Wex::CWindow* parent, const Qel::CUnicodeString& caption) {
  QWidget* owner = parent ? parent->GetSafeHwnd() : nullptr;
  // The verifier station keeps its login with the address; the others are asked when the server refuses them.
  CEnterServerAddressDialog dialog(owner, caption, StationType() == ST_Verificator);
  Wex::CModalState modal(&dialog, owner);
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.GetAddress();
}

Qel::CUnicodeString ChooseServerProject(Wex::CWindow* parent, const Qel::CUnicodeString& serverAddress) {
  Qel::CPtr<FormsController::IServerConnection> connection =
      ConnectWithSavedLogin(serverAddress, StationType(), UserRole());
  std::vector<FormsController::CServerProjectEntry> projects;
  {
    Wex::CWaitCursor wait;
    projects = connection->GetProjects();
  }
  if (projects.empty()) {
    Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_ERROR_OPEN_PROJECT_NO_PROJECT"), Qel::MB_OK | Qel::MB_ICONEXCLAMATION);
    return {};
  }
  QWidget* owner = parent ? parent->GetSafeHwnd() : nullptr;
  QDialog dialog(owner);
  dialog.setWindowTitle(Qel::GetMessageText("MSG_SH_OPEN_SERVER_PROJECT_CAPTION").Q());
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(connection->GetServerName().Q(), &dialog));
  auto* list = new QListWidget(&dialog);
  for (const FormsController::CServerProjectEntry& entry : projects) list->addItem(entry.Name.Q());
  list->setCurrentRow(0);
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  // Words only, as in the message boxes: without a desktop theme Qt puts its own old images on them.
  for (QAbstractButton* button : buttons->buttons()) button->setIcon(QIcon());
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
  layout->addWidget(buttons);
  Wex::CModalState modal(&dialog, owner);
  if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0) return {};
  // Rows were added in the order of projects and the list is not sorted, so a row number is also
  // the index of its project.
  return projects[size_t(list->currentRow())].Address;
}

Qel::CUnicodeString UploadProjectToServer(CProject* project, const Qel::CUnicodeString& serverAddress) {
  if (!project || !project->IsOpen()) Qel::GenerateInternalError();
  Qel::CPtr<FormsController::IServerConnection> connection =
      ConnectWithSavedLogin(serverAddress, StationType(), UserRole());
  Qel::CUnicodeString response;
  int32_t status = 0;
  // The login loop ends quietly when the server does not answer, so the connection is tested once
  // more and the response shown before anything is uploaded.
  if (!connection->TestConnection(response, status)) {
    Qel::MessageBoxW(response, Qel::MB_OK | Qel::MB_ICONERROR);
    return {};
  }
  // An address of a project names the new project; a server's address keeps the local project's name.
  const QStringList path =
      QUrl(serverAddress.Q(), QUrl::TolerantMode).path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
  const Qel::CUnicodeString name =
      path.size() > 1 ? Qel::CUnicodeString(path.mid(1).join(u'/')) : project->GetWorkspace()->GetName();
  if (path.size() > 1) {
    // The connection must name the server only: the project is the one being made.
    connection->SetAddress(QStringLiteral("postgresql://%1").arg(connection->GetServerName().Q()));
    ApplySavedLogin(connection.Get());
  }
  return project->GetWorkspace()->UploadToServer(connection.Get(), name);
}

void InstallServerProjectServices() {
  CMainFrameServices& services = GetMainFrameServices();
  // Entries set already (another start of the program in this process, or a caller of its own) stay.
  if (!services.serverAddress) services.serverAddress = &AskServerAddress;
  if (!services.serverProjects) services.serverProjects = &ChooseServerProject;
  if (!services.uploadProject) services.uploadProject = &UploadProjectToServer;
  // The roles are the last entry, so this return skips nothing else; an entry added below it would
  // be skipped.
  if (services.serverProjectRoles) return;
  // Expects a connection whose address is set, as the login is looked up by server name. Projects
  // keep the order of GetProjects, with one GetUserRoles call for each, and a project without
  // roles still gets an entry, its list empty.
  services.serverProjectRoles = [](FormsController::IServerConnection* connection) {
    // The role check logs in as the opening will: the saved login, and while the server refuses it, the user's.
    AuthenticateServerConnection(connection, &AskServerPassword);
    std::vector<CMainFrameServices::CServerProjectRoles> entries;
    for (const FormsController::CServerProjectEntry& project : connection->GetProjects()) {
      CMainFrameServices::CServerProjectRoles entry;
      entry.address = project.Address;
      for (int32_t role : connection->GetUserRoles(project.Id)) entry.roles.push_back(role);
      entries.push_back(std::move(entry));
    }
    return entries;
  };
}
