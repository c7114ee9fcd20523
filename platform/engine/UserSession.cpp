// The user session, server connections, and the registration of the classes created by name.

#include "EngineModel.h"
#include "UndoStack.h"

#include <QUrl>
#include <mutex>

namespace FormsController {

Qel::IObject* CreatePersistentReferenceObject();
void RegisterFormClasses();
void RegisterRegExpClasses();

namespace {

// There is one user interface per process, so every session object shares the registered callback.
struct CSessionState {
  // Held for every read and write of the callback, whichever session object it comes through.
  std::mutex lock;
  Qel::CPtr<IUICallback> callback;
};
// Made on first use, which the language keeps to one thread, so no order of static initialization
// matters.
CSessionState& SessionState() {
  static CSessionState state;
  return state;
}

// Keeps nothing of its own: a callback set through one session object is what another one returns.
class CUserSession : public IUserSession {
public:
  Qel::CUnicodeString GetClassName() const override { return "Pellomar7Controller.UserSession"; }
  IUICallback* GetUICallback() override {
    std::lock_guard guard(SessionState().lock);
    return SessionState().callback.Get();
  }
  void SetUICallback(IUICallback* callback) override {
    std::lock_guard guard(SessionState().lock);
    SessionState().callback = Qel::CPtr<IUICallback>(callback);
  }
};

// Only an address with a scheme and a host can name a server; everything else is a path of this machine.
bool IsServerAddress(const Qel::CUnicodeString& path) {
  // A scheme of one letter is a drive, as in C:/forms, and a file: address is local even when it
  // names a host. Neither counts as a server.
  const QUrl url(path.Q(), QUrl::StrictMode);
  return url.isValid() && url.scheme().size() > 1 && !url.host().isEmpty() && !url.isLocalFile();
}

class CServerConnection : public IServerConnection {
public:
  Qel::CUnicodeString GetClassName() const override { return "Pellomar7Controller.ServerConnection"; }
  void SetAddress(const Qel::CUnicodeString& address) override {
    // Checked before anything is assigned, so a refused address leaves the earlier server name in
    // place.
    if (!IsServerAddress(address)) throw Qel::CError("ERR_EN_BAD_SERVER_ADDRESS", {address});
    // postgresql://host[:port]/database[/project]: the server is the host, its port and the database.
    const QUrl url(address.Q(), QUrl::StrictMode);
    QString server = url.host();
    if (url.port() != -1) server += u':' + QString::number(url.port());
    // The path begins with a slash, so without SkipEmptyParts its first part would be empty and
    // the database would be missed.
    const QStringList path = url.path().split(u'/', Qt::SkipEmptyParts);
    if (!path.isEmpty()) server += u'/' + path.first();
    m_serverName = server;
  }
  Qel::CUnicodeString GetServerName() const override { return m_serverName; }

private:
  Qel::CUnicodeString m_serverName;
};

class CServerConnections : public IEnterpriseServerConnections {
public:
  Qel::CUnicodeString GetClassName() const override { return "Pellomar7Controller.ServerConnections"; }
  bool IsServerPath(const Qel::CUnicodeString& path) override { return IsServerAddress(path); }
  // Each call makes a new connection, whose server name is empty until SetAddress succeeds.
  Qel::CPtr<IServerConnection> CreateConnection() override { return Qel::CPtr<IServerConnection>(new CServerConnection); }
};

}  // namespace

// Copies the pointer while the lock is held, so the caller works with one of its own when a
// session sets another callback.
Qel::CPtr<IUICallback> GetRegisteredUICallback() {
  std::lock_guard guard(SessionState().lock);
  return SessionState().callback;
}

// Must have run before one of these classes is asked for by name. Further calls do nothing, and a
// call from a second thread waits until the first has registered everything.
void RegisterEngineClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    Qel::RegisterCreateObjectFunction("Pellomar7Controller.Workspace", [] { return static_cast<Qel::IObject*>(new CWorkspace); });
    Qel::RegisterCreateObjectFunction("Pellomar7Controller.UserSession", [] { return static_cast<Qel::IObject*>(new CUserSession); });
    Qel::RegisterCreateObjectFunction("Quorvant9Controller.UndoStack", [] { return static_cast<Qel::IObject*>(new CUndoStack); });
    Qel::RegisterCreateObjectFunction("Pellomar7Controller.ServerConnections",
                                      [] { return static_cast<Qel::IObject*>(new CServerConnections); });
    Qel::RegisterCreateObjectFunction("Pellomar7Controller.PersistentReference", [] { return CreatePersistentReferenceObject(); });
    RegisterFormClasses();
    RegisterRegExpClasses();
  });
}

}  // namespace FormsController
