#pragma once
// The script engine of one thread: ECMAScript on QJSEngine without any extension, so that scripts from project
// files and servers reach nothing but the values they are given. Every call runs under a watch that interrupts it
// at its time limit or when the process grows by more than a script may take; the built-ins that would allocate
// without bound in one step are bounded before any script runs.

#include <QJSEngine>
#include <QJSValue>
#include <QString>
#include <chrono>
#include <map>
#include <string>
#include <memory>
#include <mutex>

namespace FormsController {

// How much the process may grow during one call before it is stopped.
qint64 ScriptMemoryLimitBytes();
// Sets that in megabytes for the process (0: 256, the default).
void SetScriptMemoryLimit(int megabytes);

// How one call ended.
struct CScriptOutcome {
  bool ok = true;
  bool timedOut = false;
  bool outOfMemory = false;
  QJSValue value;
  QString message;
  int line = 0;
  // The module the error lies in (the line is then counted in the module); empty: the script itself.
  QString module;
};

// Shared code a script runs with: its functions and variables are the script's to use, and it runs afresh before
// each call of the script, under the same limits.
struct CScriptModule {
  QString name;
  QString text;
};

class CScriptEngine {
public:
  // The engine of the calling thread, made on first use and kept with the thread.
  static CScriptEngine& ForThisThread();
  ~CScriptEngine();

  QJSEngine& Engine() { return *m_engine; }
  // A function of the given parameters whose body is the script (compiled once per text); on a syntax error an
  // undefined value and the problem in `outcome` (line counted in the script).
  // With a module, the function runs the module before the body, and an error in the module says so.
  QJSValue Function(const QString& parameters, const QString& body, CScriptOutcome* outcome,
                    const CScriptModule* module = nullptr);
  // Calls it with a time limit in milliseconds; a function made with a module is called with the same module.
  CScriptOutcome Call(QJSValue function, const QJSValueList& arguments, int limitMs,
                      const CScriptModule* module = nullptr);
  // The value our own `body` (a function body) returns, made at the first call for `name` and kept with the engine.
  QJSValue Kept(const char* name, const char* body);
  // The error line and column (1-based) of a script that does not compile, or 0s.
  std::pair<int, int> LocateSyntaxError(const QString& body, QString* message);

  // The watch's look at a running call (any thread): stops it past its deadline or its share of memory.
  void Watch(std::chrono::steady_clock::time_point now, qint64 residentBytes);

private:
  CScriptEngine();
  enum class TStop { None, Time, Memory };

  std::unique_ptr<QJSEngine> m_engine;
  std::map<QString, QJSValue> m_functions;
  std::map<std::string, QJSValue> m_kept;
  QJSValue m_ballast;
  std::mutex m_mutex;
  bool m_armed = false;
  TStop m_stop = TStop::None;
  std::chrono::steady_clock::time_point m_deadline;
  // The process's size when the watch first saw the running call; -1 before.
  qint64 m_baseline = -1;
};

}  // namespace FormsController
