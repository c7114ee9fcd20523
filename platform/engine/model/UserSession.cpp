// The user session, server connections, and the registration of the classes created by name.

#include "EngineClassification.h"
#include "EngineModel.h"
#include "Languages.h"
#include "UndoStack.h"

#include <atomic>
#include <mutex>
#include <sqlite3.h>

namespace FormsController {

Qel::IObject* CreatePersistentReferenceObject();
void RegisterFormClasses();
Qel::IObject* CreateServerConnectionsObject();
void RegisterRegExpClasses();

namespace {

// There is one user interface per process, so every session object shares the registered callback.
struct CSessionState {
  std::mutex lock;
  Qel::CPtr<IUICallback> callback;
};
CSessionState& SessionState() {
  static CSessionState state;
  return state;
}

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

std::atomic<bool>& ScriptDebugging() {
  static std::atomic<bool> enabled{false};
  return enabled;
}

class CScriptingEnvironment : public IScriptingEnvironment {
public:
  Qel::CUnicodeString GetClassName() const override { return "ScriptingSupport.ScriptingEnvironment"; }
  void EnableDebugging(bool enable) override { ScriptDebugging() = enable; }
  bool IsDebuggingEnabled() const override { return ScriptDebugging(); }
};

}  // namespace

Qel::CPtr<IUICallback> GetRegisteredUICallback() {
  std::lock_guard guard(SessionState().lock);
  return SessionState().callback;
}

void RegisterEngineClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    // SQLite counts every allocation under one lock for the whole process unless told not to before its first
    // use; threads that read projects side by side would mostly wait on that lock. Nothing here reads the counts.
    // Too late (something used SQLite already) leaves the counting on, which is only slower.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    Qel::RegisterCreateObjectFunction("Pellomar7Controller.Workspace",
                                      [] { return static_cast<Qel::IObject*>(new CWorkspace); });
    Qel::RegisterCreateObjectFunction("ScriptingSupport.ScriptingEnvironment",
                                      [] { return static_cast<Qel::IObject*>(new CScriptingEnvironment); });
    Qel::RegisterCreateObjectFunction("Pellomar7Controller.UserSession",
                                      [] { return static_cast<Qel::IObject*>(new CUserSession); });
    Qel::RegisterCreateObjectFunction("Quorvant9Controller.UndoStack",
                                      [] { return static_cast<Qel::IObject*>(new CUndoStack); });
    Qel::RegisterCreateObjectFunction("Pellomar7Controller.ServerConnections",
                                      [] { return CreateServerConnectionsObject(); });
    Qel::RegisterCreateObjectFunction("Pellomar7Controller.PersistentReference",
                                      [] { return CreatePersistentReferenceObject(); });
    RegisterFormClasses();
    RegisterDocumentTreeClasses();
    RegisterRegExpClasses();
    RegisterImportOptionClasses();
    RegisterHotFolderProfileClasses();
    RegisterRulesClasses();
    RegisterClassificationClasses();
    RegisterLanguageAvailability();
  });
}

}  // namespace FormsController
