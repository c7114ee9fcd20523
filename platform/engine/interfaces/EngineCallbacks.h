#pragma once
// What the engine asks of the program while it works, and the session that holds the program's callback.

#include "QelError.h"
#include "QelObject.h"
#include "EngineServer.h"

class QWidget;

namespace FormsController {

class IPage;

// A small progress window that the engine updates and polls for cancel.
class ISimpleProgressDialog : public virtual Qel::IObject {
public:
  // Reserved flags of the window; the program answers 0.
  virtual int32_t GetDialogFlags() = 0;
  // False once the user cancelled.
  virtual bool ContinueProcessing() = 0;
  virtual void SetText(const Qel::CUnicodeString& text) = 0;
  virtual void SetProgress(int percent) = 0;
};

// The program's user interface as the engine reaches it; registered with the user session.
class IUICallback : public virtual Qel::IObject {
public:
  // Non-zero when the engine must run without progress windows (unattended runs).
  virtual int32_t IsSilent() = 0;
  virtual void BeginWaitCursor(const Qel::CUnicodeString& text) = 0;
  virtual void EndWaitCursor() = 0;
  virtual Qel::CPtr<ISimpleProgressDialog> CreateSimpleProgressDialog(const Qel::CUnicodeString& text) = 0;
  // Whether the UI thread is painting a window now: a server call made from a paint then waits without running
  // events, as another paint would run under the one under way.
  virtual bool IsPainting() { return false; }
  // Paints every window again: what a window could not read from the server while the station waited for it.
  virtual void RepaintWindows() {}
};

// Progress receiver of one foreground run on the UI thread.
class IBatchProcessCallback {
public:
  virtual ~IBatchProcessCallback() = default;
  virtual bool IsAborted(Qel::IObject* target) = 0;
  // An item (a file, a document, a page) begins; done and left count items of the whole run.
  virtual void OnItemStarted(Qel::IObject* target, const Qel::CUnicodeString& itemName, int done, int left) = 0;
  virtual void OnRunStarted(Qel::IObject* target) = 0;
  virtual void OnRunFinished(Qel::IObject* target) = 0;
  virtual void OnItemFinished(Qel::IObject* item) = 0;
  virtual void OnItemSkipped(Qel::IObject* target) = 0;
  // An object was created inside a parent at an index.
  virtual void OnObjectCreated(Qel::IObject* parent, Qel::IObject* object, int index) = 0;
  virtual void SetItemProgress(Qel::IObject* target, int percent) = 0;
  virtual void ReportPageMessage(IPage* page, const Qel::CUnicodeString& text) = 0;
  // True: go on with the other items.
  virtual bool ReportError(Qel::IObject* object, const Qel::CException& error) = 0;
  virtual int ShowMessage(Qel::IObject* object, QWidget* window, const Qel::CUnicodeString& text,
                          const Qel::CUnicodeString& caption, unsigned flags) = 0;
  virtual void SetUncancellableText(const Qel::CUnicodeString& text) = 0;
};

// Progress receiver of a run that reports plain lines.
class IProcessCallback {
public:
  virtual ~IProcessCallback() = default;
  virtual void OnInfo(const Qel::CUnicodeString& text) = 0;
  virtual void OnWarning(const Qel::CUnicodeString& text) = 0;
  virtual void OnError(const Qel::CUnicodeString& text) = 0;
  virtual void OnProgress(int percent) = 0;
};

// The engine's user session ("Pellomar7Controller.UserSession"). Every session object of the process sees the same
// registered callback: there is one user interface.
class IUserSession : public virtual Qel::IObject {
public:
  virtual IUICallback* GetUICallback() = 0;
  virtual void SetUICallback(IUICallback* callback) = 0;
};

// The callback registered with the session, or null; for the engine's own use on the UI thread.
Qel::CPtr<IUICallback> GetRegisteredUICallback();

}  // namespace FormsController

namespace FormsController {

// The script environment ("ScriptingSupport.ScriptingEnvironment"): scripts of rules and definitions run in it.
// Like the session, every object of the process shares one state, so the program sets it up once per start and
// again when the user changes script options.
class IScriptingEnvironment : public virtual Qel::IObject {
public:
  virtual void EnableDebugging(bool enable) = 0;
  virtual bool IsDebuggingEnabled() const = 0;
};

}  // namespace FormsController
