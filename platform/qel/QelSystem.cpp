/*
 * Loads shared libraries with dlopen, splits command lines, recognises switches, reads the
 * program's version and tunes glibc's allocator. A CDll in mode 0 borrows its handle from
 * LoadModule, which keeps it in a locked map; in mode 1 it opens a handle itself and closes it in
 * Free. A CDll must be loaded before its functions or path are asked for. Words from either
 * ParseCommandLine can be handed to IsSwitch one at a time.
 */
#include "QelSystem.h"

#include "QelBuildVersion.h"
#include "QelError.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <dlfcn.h>
#include <link.h>
#include <malloc.h>

namespace Qel {

namespace {
struct CModules {
  std::mutex lock;
  QHash<QString, void*> byName;
};
CModules& modules() {
  static CModules m;
  return m;
}

void* Open(const CUnicodeString& fileName, QString* reason) {
  void* handle = ::dlopen(QFile::encodeName(fileName.Q()).constData(), RTLD_NOW);
  if (!handle && reason) {
    // dlerror describes the latest failure and then clears it, so it has to be read before another
    // loader call.
    const char* text = ::dlerror();
    *reason = text ? QString::fromLocal8Bit(text) : QString();
  }
  return handle;
}
}  // namespace

void* LoadModule(const CUnicodeString& fileName) {
  CModules& m = modules();
  // The lock is held across dlopen so that two threads asking for one name cannot both open it. A
  // failure is not stored, so a later call tries again.
  std::lock_guard guard(m.lock);
  if (void* loaded = m.byName.value(fileName.Q())) return loaded;
  void* handle = Open(fileName, nullptr);
  if (handle) m.byName.insert(fileName.Q(), handle);
  return handle;
}

CDll::CDll() = default;

CDll::CDll(const CUnicodeString& fileName, int loadMode) { Load(fileName, loadMode); }

// Inside the destructor this call reaches CDll::Free, not an override in a derived class.
CDll::~CDll() { Free(); }

void CDll::Load(const CUnicodeString& fileName, int loadMode) {
  if (m_module || (loadMode != 0 && loadMode != 1)) GenerateInternalError();
  QString reason;
  void* handle = loadMode == 0 ? LoadModule(fileName) : Open(fileName, &reason);
  if (!handle) {
    throw CError(ERR_CANT_LOAD_DLL, {fileName, reason});
  }
  // Set only after success, so an object whose Load has thrown is still empty and can be loaded
  // again.
  m_module = handle;
  m_loadMode = loadMode;
}

void CDll::Free() {
  if (!m_module) return;
  void* handle = m_module;
  m_module = nullptr;
  // A mode 0 handle stays open because the map in LoadModule still hands it out to others.
  if (m_loadMode == 1) ::dlclose(handle);
}

void* CDll::GetProcAddress(const char* functionName) const {
  if (!m_module || !functionName) GenerateInternalError();
  void* address = ::dlsym(m_module, functionName);
  if (!address)
    throw CError(ERR_CANT_LOAD_DLL,
                 {GetModuleFileName() + " (" + CUnicodeString(functionName) + ")", CUnicodeString()});
  return address;
}

CUnicodeString CDll::GetModuleFileName() const {
  if (!m_module) GenerateInternalError();
  link_map* map = nullptr;
  if (::dlinfo(m_module, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) GenerateInternalError();
  return QFile::decodeName(map->l_name);
}

CArray<CUnicodeString> ParseCommandLine(const CUnicodeString& commandLine) {
  CArray<CUnicodeString> words;
  QString word;
  bool inWord = false;
  bool quoted = false;
  for (QChar ch : commandLine.Q()) {
    // A quote starts a word even if nothing is inside, so the text a "b c"d "" gives three words:
    // a, b cd and an empty one. Blanks after an unclosed quote stay in the word.
    if (ch == u'"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (ch == u' ' || ch == u'\t')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += ch;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

CArray<CUnicodeString> ParseCommandLine(const QStringList& arguments) {
  CArray<CUnicodeString> words;
  for (qsizetype i = 1; i < arguments.size(); ++i) words.push_back(arguments[i]);
  return words;
}

bool IsSwitch(const CUnicodeString& word, const CUnicodeString& name, CUnicodeString& value) {
  const QString& w = word.Q();
  if (w.size() < 2 || (w[0] != u'/' && w[0] != u'-')) return false;
  const qsizetype colon = w.indexOf(QLatin1Char(':'));
  // Only the first colon separates: "/Lang:en:us" has colon = 5, so the name is mid(1, 4) = "Lang"
  // and the value is "en:us". Without a match, value is left as it was.
  const QString switchName = colon < 0 ? w.mid(1) : w.mid(1, colon - 1);
  if (switchName.compare(name.Q(), Qt::CaseInsensitive) != 0) return false;
  QString v = colon < 0 ? QString() : w.mid(colon + 1);
  if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"'))) v = v.mid(1, v.size() - 2);
  value = v;
  return true;
}

bool IsSwitch(const CUnicodeString& word, const CUnicodeString& name) {
  CUnicodeString ignored;
  return IsSwitch(word, name, ignored);
}

void CVerInfo::GetProductVersion(int parts[4]) {
  QString version = QCoreApplication::applicationVersion();
  if (version.isEmpty()) version = QStringLiteral(QV_BUILD_VERSION);
  const QStringList texts = version.split(QLatin1Char('.'));
  for (int i = 0; i < 4; ++i) {
    int32_t n = 0;
    // A part must be a number as a whole, so "12.0.3-beta" gives 12, 0, 0, 0.
    parts[i] = i < texts.size() && CUnicodeString(texts[i]).Value(n) && n >= 0 ? n : 0;
  }
}

CUnicodeString CVerInfo::GetProductVersion() {
  int parts[4];
  GetProductVersion(parts);
  return QStringLiteral("%1.%2.%3.%4").arg(parts[0]).arg(parts[1]).arg(parts[2]).arg(parts[3]);
}

void SetProcessMemoryPolicy() {
#if defined(__GLIBC__)
  // Setting either turns glibc's moving thresholds off. A refused value leaves glibc's default: only the reuse of
  // memory differs, never a result.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

}  // namespace Qel
