#include "ScriptEngine.h"

#include "QelError.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace FormsController {

namespace {
// The wrapper puts the body on its own lines: line 1 of the body is line 2 of the compiled text.
constexpr int ScriptEngineBodyLineOffset = 1;
// The name the scripts are compiled under, which their errors' stacks give with each frame's line.
const char* const ScriptEngineFileName = "script";

// The most one step of a built-in may make: characters of one string, elements of one array.
constexpr int ScriptEngineMostChars = 1 << 24;
constexpr int ScriptEngineMostElements = 1 << 20;

QString ScriptEngineWrap(const QString& parameters, const QString& body) {
  return QStringLiteral("(function(%1) {\n%2\n})").arg(parameters, body);
}

// The module's lines in a function made with it: the module starts on line 2 and the script's own body on the
// line after the module's last; the script body is a function of its own, so that its declarations and a return
// in it stay its own, and it sees the module's declarations around it.
int ScriptEngineModuleLines(const QString& module) { return int(module.count(QLatin1Char('\n'))) + 1; }
QString ScriptEngineWrapWithModule(const QString& parameters, const QString& body, const QString& module) {
  return QStringLiteral("(function(%1) {\n%3\nreturn (function() {\n%2\n}).apply(this, arguments); })")
      .arg(parameters, body, module);
}
// A line of the compiled text as the user counts it: in the module, or in the script.
void ScriptEngineMapLine(int compiledLine, const CScriptModule* module, CScriptOutcome& outcome) {
  if (!module) {
    outcome.line = std::max(0, compiledLine - ScriptEngineBodyLineOffset);
    return;
  }
  const int moduleLines = ScriptEngineModuleLines(module->text);
  if (compiledLine > 0 && compiledLine <= ScriptEngineBodyLineOffset + moduleLines) {
    outcome.module = module->name;
    outcome.line = std::max(1, compiledLine - ScriptEngineBodyLineOffset);
  } else {
    outcome.line = std::max(0, compiledLine - ScriptEngineBodyLineOffset - moduleLines - 1);
  }
}

// The built-ins that make a string or an array as large as an argument asks, or that loop over an array's length
// in one step the interrupt cannot break into, are replaced by ones that first check the size and throw a
// RangeError past it; binary buffers are not offered at all. What grows step by step in the script (a string
// doubled in a loop, an array pushed to) is left to the watch. The replacements cannot be replaced in turn.
const char* const ScriptEngineBounds = R"js((function (global, mostChars, mostElements) {
  'use strict';
  var reflectApply = Reflect.apply, define = Object.defineProperty, stringOf = String;
  var arrayJoin = Array.prototype.join, indexOf = String.prototype.indexOf, exec = RegExp.prototype.exec;
  function tooLarge() { throw new RangeError('The script asks for more memory than a script may use'); }
  function lengthOf(o) { var n = Number(o.length); return n > 0 ? Math.floor(n) : 0; }
  function fix(owner, name, f) { define(owner, name, { value: f, writable: false, enumerable: false, configurable: false }); }
  function bound(owner, name, check) {
    var original = owner[name];
    if (typeof original !== 'function') return;
    fix(owner, name, function () { check(this, arguments); return reflectApply(original, this, arguments); });
  }
  function elements(self) { if (self != null && lengthOf(Object(self)) > mostElements) tooLarge(); }
  function occurrences(text, pattern, all) {
    var count = 0;
    if (pattern instanceof RegExp) {
      var global = pattern.global;
      var copy = new RegExp(pattern.source, global ? pattern.flags : pattern.flags + 'g');
      for (var m; (m = reflectApply(exec, copy, [text])) !== null; ++count) {
        if (!global) return 1;
        if (m[0].length === 0) copy.lastIndex++;
      }
      return count;
    }
    var p = stringOf(pattern);
    if (!all) return reflectApply(indexOf, text, [p]) >= 0 ? 1 : 0;
    if (p.length === 0) return text.length + 1;
    for (var at = reflectApply(indexOf, text, [p]); at >= 0; at = reflectApply(indexOf, text, [p, at + p.length])) ++count;
    return count;
  }
  function replacing(all) {
    return function (self, args) {
      if (self == null || typeof args[1] === 'function') return;
      var text = stringOf(self), by = stringOf(args[1]);
      var dollars = by.split('$').length - 1;
      var each = by.length + dollars * text.length;
      if (text.length + (text.length + 1) * each <= mostChars) return;
      if (text.length + occurrences(text, args[0], all) * each > mostChars) tooLarge();
    };
  }

  bound(String.prototype, 'repeat', function (self, args) {
    var n = Number(args[0]);
    if (self != null && n > 0 && stringOf(self).length * n > mostChars) tooLarge();
  });
  ['padStart', 'padEnd'].forEach(function (name) {
    bound(String.prototype, name, function (self, args) { if (Number(args[0]) > mostChars) tooLarge(); });
  });
  bound(String.prototype, 'replace', replacing(false));
  bound(String.prototype, 'replaceAll', replacing(true));
  bound(String.prototype, 'split', function (self, args) {
    if (self == null || args[0] === undefined) return;
    if (args[1] !== undefined && (args[1] >>> 0) <= mostElements) return;
    var text = stringOf(self);
    if (text.length < mostElements) return;
    if (typeof args[0] !== 'string' || args[0].length === 0) tooLarge();
    if (occurrences(text, args[0], true) + 1 > mostElements) tooLarge();
  });

  ['fill', 'reverse', 'sort', 'copyWithin', 'splice', 'unshift', 'shift', 'slice', 'indexOf', 'lastIndexOf',
   'includes', 'map', 'forEach', 'filter', 'reduce', 'reduceRight', 'every', 'some', 'find', 'findIndex',
   'findLast', 'findLastIndex', 'flat', 'flatMap', 'toLocaleString'].forEach(function (name) {
    bound(Array.prototype, name, elements);
  });
  bound(Array.prototype, 'concat', function (self, args) {
    var total = self == null ? 0 : lengthOf(Object(self));
    for (var i = 0; i < args.length; ++i) total += args[i] != null && typeof args[i] === 'object' ? lengthOf(args[i]) : 1;
    if (total > mostElements) tooLarge();
  });
  fix(Array.prototype, 'join', function (separator) {
    if (this == null) return reflectApply(arrayJoin, this, arguments);
    var o = Object(this), n = lengthOf(o);
    if (n > mostElements) tooLarge();
    var between = separator === undefined ? ',' : stringOf(separator), parts = [], total = 0;
    for (var i = 0; i < n; ++i) {
      var e = o[i], text = e == null ? '' : stringOf(e);
      total += text.length + (i > 0 ? between.length : 0);
      if (total > mostChars) tooLarge();
      parts[i] = text;
    }
    return reflectApply(arrayJoin, parts, [between]);
  });
  bound(Array, 'from', function (self, args) { elements(args[0]); });
  bound(Function.prototype, 'apply', function (self, args) { elements(args[1]); });
  bound(Reflect, 'apply', function (self, args) { elements(args[2]); });
  bound(Reflect, 'construct', function (self, args) { elements(args[1]); });
  bound(JSON, 'stringify', function (self, args) {
    // Every reference is written out again: the walk counts what the text will hold.
    var pending = [args[0]], total = 0, visits = 0;
    while (pending.length > 0) {
      var v = pending.pop();
      if (++visits > mostElements) tooLarge();
      if (typeof v === 'string') {
        total += v.length + 2;
      } else if (v !== null && typeof v === 'object') {
        var keys = Array.isArray(v) ? null : Object.keys(v), n = keys ? keys.length : lengthOf(v);
        if (n > mostElements) tooLarge();
        for (var i = 0; i < n; ++i) {
          if (keys) total += keys[i].length + 3;
          pending.push(keys ? v[keys[i]] : v[i]);
        }
      } else {
        total += 24;
      }
      if (total > mostChars) tooLarge();
    }
  });

  ['ArrayBuffer', 'SharedArrayBuffer', 'DataView', 'Atomics', 'Int8Array', 'Uint8Array', 'Uint8ClampedArray',
   'Int16Array', 'Uint16Array', 'Int32Array', 'Uint32Array', 'Float32Array', 'Float64Array', 'BigInt64Array',
   'BigUint64Array'].forEach(function (name) { delete global[name]; });
}))js";

// The process's resident size, read from the kernel's own count.
class CResidentSize {
public:
  CResidentSize() : m_fd(::open("/proc/self/statm", O_RDONLY | O_CLOEXEC)), m_page(::sysconf(_SC_PAGESIZE)) {}
  qint64 Bytes() const {
    char text[128];
    const ssize_t n = m_fd >= 0 ? ::pread(m_fd, text, sizeof text - 1, 0) : -1;
    if (n <= 0) return -1;
    text[n] = 0;
    long long size = 0, resident = 0;
    if (std::sscanf(text, "%lld %lld", &size, &resident) != 2) return -1;
    return qint64(resident) * m_page;
  }

private:
  int m_fd;
  qint64 m_page;
};

// One thread for the whole process looks at the running calls every few milliseconds while any runs, and sleeps
// otherwise: a call costs no wake-up of its own.
class CScriptWatch {
public:
  static CScriptWatch& Instance() {
    // Never destroyed: its thread ends with the process.
    static CScriptWatch* watch = new CScriptWatch;
    return *watch;
  }
  void Add(CScriptEngine* engine) {
    std::lock_guard guard(m_mutex);
    m_engines.push_back(engine);
  }
  void Remove(CScriptEngine* engine) {
    std::lock_guard guard(m_mutex);
    m_engines.erase(std::remove(m_engines.begin(), m_engines.end(), engine), m_engines.end());
  }
  void CallStarted() {
    if (m_running.fetch_add(1) == 0) {
      std::lock_guard guard(m_mutex);
      m_wake.notify_one();
    }
  }
  void CallEnded() { m_running.fetch_sub(1); }

private:
  CScriptWatch() {
    std::thread([this] { Run(); }).detach();
  }
  void Run() {
    constexpr auto period = std::chrono::milliseconds(2);
    std::unique_lock guard(m_mutex);
    for (;;) {
      m_wake.wait(guard, [this] { return m_running > 0; });
      guard.unlock();
      std::this_thread::sleep_for(period);
      const qint64 resident = m_resident.Bytes();
      const auto now = std::chrono::steady_clock::now();
      guard.lock();
      for (CScriptEngine* engine : m_engines) engine->Watch(now, resident);
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::vector<CScriptEngine*> m_engines;
  std::atomic<int> m_running{0};
  CResidentSize m_resident;
};

// The line of the compiled text in an error's stack (the first frame of the script's own text); 0 when none.
int ScriptEngineLineOf(const QJSValue& error) {
  static const QRegularExpression frame(QStringLiteral(":%1:(\\d+)$").arg(QLatin1String(ScriptEngineFileName)));
  for (const QString& line : error.property("stack").toString().split(QLatin1Char('\n'))) {
    const QRegularExpressionMatch m = frame.match(line.trimmed());
    if (m.hasMatch()) return m.captured(1).toInt();
  }
  return error.property("lineNumber").toInt();
}

constexpr int ScriptEngineDefaultMemoryMb = 256;
// About four megabytes of the engine's smallest objects, one of them kept every few kilobytes, and half a megabyte
// of text.
constexpr int ScriptEngineBallastObjects = 1 << 16;
constexpr int ScriptEngineBallastEvery = 64;
constexpr int ScriptEngineBallastChars = 1 << 18;
std::atomic<int> ScriptEngineMemoryMb{ScriptEngineDefaultMemoryMb};

}  // namespace

qint64 ScriptMemoryLimitBytes() { return qint64(ScriptEngineMemoryMb.load()) << 20; }

void SetScriptMemoryLimit(int megabytes) {
  ScriptEngineMemoryMb = megabytes > 0 ? megabytes : ScriptEngineDefaultMemoryMb;
}

CScriptEngine& CScriptEngine::ForThisThread() {
  thread_local std::unique_ptr<CScriptEngine> engine(new CScriptEngine);
  return *engine;
}

CScriptEngine::CScriptEngine() : m_engine(std::make_unique<QJSEngine>()) {
  // No installExtensions: no console, no translation, no garbage-collection hook; the global object holds the
  // language's own built-ins only, and QJSEngine has no require, XMLHttpRequest, Qt object or module loading.
  QJSValue bounds = m_engine->evaluate(QString::fromLatin1(ScriptEngineBounds), QStringLiteral("bounds"), 1);
  bounds.call({m_engine->globalObject(), ScriptEngineMostChars, ScriptEngineMostElements});
  // The engine hands every memory block it empties back to the system after each collection and asks for it again
  // at the next allocation, and it collects whenever its heap is twice what survived the last collection (at least
  // a megabyte) or the texts its strings hold have grown past a limit it keeps near what they held after the last
  // collection. A check of a thousand documents collected some thirty times, returning and asking again for blocks
  // each time, and each return stops every core running this process for a moment. So the heap is first grown
  // with small objects that are all alive, and then all but a few spread over it are let go: its blocks are never
  // empty again and a collection finds them all but free. A long text kept alive raises the limit for texts the
  // same way. The engine then collects into memory it keeps, a few times a thousand documents; it costs about five
  // megabytes an engine, one engine a thread that checks.
  m_ballast = m_engine->evaluate(QStringLiteral("(function () {\n"
                                                "  var all = new Array(%1), kept = [];\n"
                                                "  for (var i = 0; i < %1; ++i) all[i] = {};\n"
                                                "  for (var i = 0; i < %1; i += %2) kept.push(all[i]);\n"
                                                "  all = null;\n"
                                                "  var text = 'x'.repeat(%3);\n"
                                                "  return function () { return kept.length + text.length; };\n"
                                                "})()")
                                     .arg(ScriptEngineBallastObjects)
                                     .arg(ScriptEngineBallastEvery)
                                     .arg(ScriptEngineBallastChars));
  CScriptWatch::Instance().Add(this);
}

CScriptEngine::~CScriptEngine() {
  CScriptWatch::Instance().Remove(this);
  m_functions.clear();
  m_kept.clear();
}

QJSValue CScriptEngine::Kept(const char* name, const char* body) {
  auto it = m_kept.find(name);
  if (it != m_kept.end()) return it->second;
  const QJSValue value =
      m_engine->evaluate(QStringLiteral("(function() {\n%1\n})()").arg(QLatin1String(body)), QLatin1String(name), 1);
  // Our own code: failing to make it is a fault of this program.
  if (value.isError()) Qel::GenerateInternalError();
  return m_kept.emplace(name, value).first->second;
}

void CScriptEngine::Watch(std::chrono::steady_clock::time_point now, qint64 residentBytes) {
  std::lock_guard guard(m_mutex);
  if (!m_armed) return;
  TStop stop = TStop::None;
  if (now >= m_deadline)
    stop = TStop::Time;
  else if (m_baseline < 0)
    m_baseline = residentBytes;
  else if (residentBytes >= 0 && residentBytes - m_baseline > ScriptMemoryLimitBytes())
    stop = TStop::Memory;
  if (stop == TStop::None) return;
  m_stop = stop;
  m_armed = false;
  m_engine->setInterrupted(true);
}

QJSValue CScriptEngine::Function(const QString& parameters, const QString& body, CScriptOutcome* outcome,
                                 const CScriptModule* module) {
  if (module) {
    // The module alone first: an unfinished construct in it would otherwise be reported in the script after it.
    CScriptOutcome own;
    if (Function(QString(), module->text, &own).isUndefined()) {
      if (outcome) {
        *outcome = own;
        outcome->module = module->name;
        // A construct left open is found past the module's end: the place is its last line.
        outcome->line = std::min(outcome->line, ScriptEngineModuleLines(module->text));
      }
      return QJSValue();
    }
  }
  const QString text =
      module ? ScriptEngineWrapWithModule(parameters, body, module->text) : ScriptEngineWrap(parameters, body);
  auto it = m_functions.find(text);
  if (it != m_functions.end()) return it->second;
  QJSValue function = m_engine->evaluate(text, QLatin1String(ScriptEngineFileName), 1);
  if (function.isError() || !function.isCallable()) {
    if (outcome) {
      outcome->ok = false;
      outcome->message = function.toString();
      ScriptEngineMapLine(function.property("lineNumber").toInt(), module, *outcome);
      outcome->line = std::max(1, outcome->line);
    }
    return QJSValue();
  }
  m_functions.emplace(text, function);
  return function;
}

CScriptOutcome CScriptEngine::Call(QJSValue function, const QJSValueList& arguments, int limitMs,
                                   const CScriptModule* module) {
  {
    std::lock_guard guard(m_mutex);
    m_stop = TStop::None;
    m_armed = true;
    m_baseline = -1;
    m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(1, limitMs));
  }
  CScriptWatch::Instance().CallStarted();
  TStop stop = TStop::None;
  // However the call ends (a failed allocation inside the engine throws), the watch lets go of it and the next
  // call starts clean.
  struct CCallEnd {
    CScriptEngine& engine;
    TStop& stop;
    ~CCallEnd() {
      CScriptWatch::Instance().CallEnded();
      {
        std::lock_guard guard(engine.m_mutex);
        engine.m_armed = false;
        stop = engine.m_stop;
        engine.m_stop = TStop::None;
      }
      engine.m_engine->setInterrupted(false);
    }
  };
  QJSValue result;
  {
    CCallEnd end{*this, stop};
    result = function.call(arguments);
  }
  CScriptOutcome outcome;
  outcome.value = result;
  if (stop != TStop::None) {
    outcome.ok = false;
    outcome.timedOut = stop == TStop::Time;
    outcome.outOfMemory = stop == TStop::Memory;
    outcome.message = QStringLiteral("Interrupted");
    // What the stopped call made is garbage now; the process gets it back before the next call.
    if (outcome.outOfMemory) {
      outcome.value = QJSValue();
      result = QJSValue();
      m_engine->collectGarbage();
    }
  } else if (result.isError()) {
    outcome.ok = false;
    outcome.message = result.toString();
    ScriptEngineMapLine(ScriptEngineLineOf(result), module, outcome);
  } else if (m_engine->hasError()) {
    const QJSValue error = m_engine->catchError();
    outcome.ok = false;
    outcome.message = error.toString();
    ScriptEngineMapLine(ScriptEngineLineOf(error), module, outcome);
  }
  return outcome;
}

std::pair<int, int> CScriptEngine::LocateSyntaxError(const QString& body, QString* message) {
  auto lineOf = [&](const QString& text, QString* what) {
    const QJSValue v = m_engine->evaluate(ScriptEngineWrap(QString(), text), QLatin1String(ScriptEngineFileName), 1);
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
