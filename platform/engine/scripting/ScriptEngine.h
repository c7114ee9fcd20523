#pragma once
// The script engine of one thread: ECMAScript on QJSEngine without any extension, so that scripts from project
// files and servers reach nothing but the values they are given. Every call runs under a watchdog that interrupts
// it at its time limit.

#include <QJSEngine>
#include <QJSValue>
#include <QString>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace FormsController {

// How one call ended.
struct CScriptOutcome {
  bool ok = true;
  bool timedOut = false;
  QJSValue value;
  QString message;
  int line = 0;
};

class CScriptEngine {
public:
  // The engine of the calling thread, made on first use and kept with the thread.
  static CScriptEngine& ForThisThread();
  ~CScriptEngine();

  QJSEngine& Engine() { return *m_engine; }
  // A function of the given parameters whose body is the script (compiled once per text); on a syntax error an
  // undefined value and the problem in `outcome` (line counted in the script).
  QJSValue Function(const QString& parameters, const QString& body, CScriptOutcome* outcome);
  // Calls it with a time limit in milliseconds.
  CScriptOutcome Call(QJSValue function, const QJSValueList& arguments, int limitMs);
  // The error line and column (1-based) of a script that does not compile, or 0s.
  std::pair<int, int> LocateSyntaxError(const QString& body, QString* message);

private:
  CScriptEngine();
  void Watch();

  std::unique_ptr<QJSEngine> m_engine;
  std::map<QString, QJSValue> m_functions;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_armed = false;
  bool m_stop = false;
  bool m_fired = false;
  std::chrono::steady_clock::time_point m_deadline;
  std::thread m_watchdog;
};

}  // namespace FormsController
