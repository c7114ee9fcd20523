#include "ScriptEngine.h"

#include <QStringList>

namespace FormsController {

namespace {
// The wrapper puts the body on its own lines: line 1 of the body is line 2 of the compiled text.
constexpr int ScriptEngineBodyLineOffset = 1;

QString ScriptEngineWrap(const QString& parameters, const QString& body) {
  return QStringLiteral("(function(%1) {\n%2\n})").arg(parameters, body);
}
}  // namespace

CScriptEngine& CScriptEngine::ForThisThread() {
  thread_local std::unique_ptr<CScriptEngine> engine(new CScriptEngine);
  return *engine;
}

CScriptEngine::CScriptEngine() : m_engine(std::make_unique<QJSEngine>()) {
  // No installExtensions: no console, no translation, no garbage-collection hook; the global object holds the
  // language's own built-ins only, and QJSEngine has no require, XMLHttpRequest, Qt object or module loading.
  m_watchdog = std::thread([this] { Watch(); });
}

CScriptEngine::~CScriptEngine() {
  {
    std::lock_guard guard(m_mutex);
    m_stop = true;
  }
  m_wake.notify_all();
  m_watchdog.join();
  m_functions.clear();
}

void CScriptEngine::Watch() {
  std::unique_lock guard(m_mutex);
  while (!m_stop) {
    if (!m_armed) {
      m_wake.wait(guard);
      continue;
    }
    if (m_wake.wait_until(guard, m_deadline) == std::cv_status::timeout && m_armed &&
        std::chrono::steady_clock::now() >= m_deadline) {
      m_fired = true;
      m_armed = false;
      m_engine->setInterrupted(true);
    }
  }
}

QJSValue CScriptEngine::Function(const QString& parameters, const QString& body, CScriptOutcome* outcome) {
  const QString text = ScriptEngineWrap(parameters, body);
  auto it = m_functions.find(text);
  if (it != m_functions.end()) return it->second;
  QJSValue function = m_engine->evaluate(text, QStringLiteral("script"), 1);
  if (function.isError() || !function.isCallable()) {
    if (outcome) {
      outcome->ok = false;
      outcome->message = function.toString();
      outcome->line = std::max(1, function.property("lineNumber").toInt() - ScriptEngineBodyLineOffset);
    }
    return QJSValue();
  }
  m_functions.emplace(text, function);
  return function;
}

CScriptOutcome CScriptEngine::Call(QJSValue function, const QJSValueList& arguments, int limitMs) {
  {
    std::lock_guard guard(m_mutex);
    m_fired = false;
    m_armed = true;
    m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(1, limitMs));
  }
  m_wake.notify_all();
  QJSValue result = function.call(arguments);
  bool fired = false;
  {
    std::lock_guard guard(m_mutex);
    m_armed = false;
    fired = m_fired;
    m_fired = false;
  }
  // Interrupted or not, the next call starts clean.
  m_engine->setInterrupted(false);
  CScriptOutcome outcome;
  outcome.value = result;
  if (fired) {
    outcome.ok = false;
    outcome.timedOut = true;
    outcome.message = QStringLiteral("Interrupted");
  } else if (result.isError()) {
    outcome.ok = false;
    outcome.message = result.toString();
    outcome.line = std::max(0, result.property("lineNumber").toInt() - ScriptEngineBodyLineOffset);
  } else if (m_engine->hasError()) {
    const QJSValue error = m_engine->catchError();
    outcome.ok = false;
    outcome.message = error.toString();
    outcome.line = std::max(0, error.property("lineNumber").toInt() - ScriptEngineBodyLineOffset);
  }
  return outcome;
}

std::pair<int, int> CScriptEngine::LocateSyntaxError(const QString& body, QString* message) {
  auto lineOf = [&](const QString& text, QString* what) {
    const QJSValue v = m_engine->evaluate(ScriptEngineWrap(QString(), text), QStringLiteral("script"), 1);
    if (!v.isError() || v.property("name").toString() != QStringLiteral("SyntaxError")) return 0;
    if (what) *what = v.toString();
    return std::max(1, v.property("lineNumber").toInt() - ScriptEngineBodyLineOffset);
  };
  const int line = lineOf(body, message);
  if (line == 0) return {0, 0};
  // The engine names the line only: the column is where splitting the line moves the error onto the new line's
  // part, which is the token the parser stopped at.
  QStringList lines = body.split(QLatin1Char('\n'));
  if (line > lines.size()) return {line, 1};
  const QString original = lines[line - 1];
  int low = 0, high = int(original.size());
  while (low < high) {
    const int middle = (low + high + 1) / 2;
    lines[line - 1] = original.left(middle) + QLatin1Char('\n') + original.mid(middle);
    const int found = lineOf(lines.join(QLatin1Char('\n')), nullptr);
    if (found == line)
      high = middle - 1;
    else
      low = middle;
  }
  // Skip the blanks before the token.
  int column = low;
  while (column < original.size() && original[column].isSpace()) ++column;
  return {line, column + 1};
}

}  // namespace FormsController
