/*
 * Finds message texts by key in registered resource libraries and routes message boxes to
 * whichever handler is current. Adding a library or changing the language rebuilds one ordered
 * list of translators, and a lookup takes the first text found there. Boxes go through a single
 * current-handler pointer that switches replace and restore like a stack; when it is null, the
 * default handler answers, and without one the log. The text store has a read-write lock, which
 * does not cover the handler, window and title variables.
 */
#include "QelMessage.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QReadWriteLock>
#include <QResource>
#include <QTranslator>
#include <memory>

namespace Qel {

namespace {

const char* const kResourceFileName = "quorvant-resources.rcc";

// The lock guards all the other members. Each module keeps its path and prefix because
// unregistering a resource needs the same pair that registered it.
struct CTextStore {
  QReadWriteLock lock;
  QString language = QStringLiteral("en");
  struct CModule {
    QString prefix;
    QString rccPath;
  };
  std::vector<CModule> modules;
  // Translators of the current language first, then English; later modules first within each.
  std::vector<std::unique_ptr<QTranslator>> translators;
  TMissingKeyHandler missingKey;
};

CTextStore& store() {
  static CTextStore s;
  return s;
}

void loadFolder(std::vector<std::unique_ptr<QTranslator>>& out, const QString& folder) {
  QDirIterator it(folder, {QStringLiteral("*.qm")}, QDir::Files);
  QStringList files;
  while (it.hasNext()) files << it.next();
  // Directory iteration has no guaranteed order. Sorting makes it predictable which file wins when
  // two in a folder hold the same key: the one sorted first.
  files.sort();
  for (const QString& file : files) {
    auto t = std::make_unique<QTranslator>();
    if (t->load(file))
      out.push_back(std::move(t));
    else
      qWarning("Cannot load texts %s", qPrintable(file));
  }
}

// Caller holds the write lock.
void reloadTranslators(CTextStore& s) {
  // The list is rebuilt from nothing because a new module belongs in the middle of it. With
  // language "de" and modules A, then B, the search order is B/de, A/de, B/en, A/en.
  s.translators.clear();
  QStringList languages{s.language};
  if (s.language != QLatin1String("en")) languages << QStringLiteral("en");
  for (const QString& lang : languages)
    for (auto m = s.modules.rbegin(); m != s.modules.rend(); ++m)
      loadFolder(s.translators, QLatin1Char(':') + m->prefix + QStringLiteral("/texts/") + lang);
}

// Caller holds the lock, for reading at least. A null result means that no translator has the key;
// a text that is empty but not null counts as found.
QString lookup(CTextStore& s, const QString& key) {
  const QByteArray id = key.toUtf8();
  for (const auto& t : s.translators) {
    QString text = t->translate(nullptr, id.constData());
    if (!text.isNull()) return text;
  }
  return QString();
}

QWidget*& mainWindow() {
  static QWidget* w = nullptr;
  return w;
}

QString& applicationTitle() {
  static QString title = QStringLiteral("Quorvant");
  return title;
}

// Nobody to ask: the text goes to the log and the box gets the answer of its default button.
class CLogMessageHandler : public CMessageHandler {
public:
  int ShowMessage(QWidget*, const CUnicodeString& text, const CUnicodeString& caption, unsigned type) override {
    const CUnicodeString title = caption.IsEmpty() ? CUnicodeString(applicationTitle()) : caption;
    qWarning("%s: %s", qUtf8Printable(title.Q()), qUtf8Printable(text.Q()));
    return GetDefaultReturnValue(type);
  }
};

CMessageHandler*& defaultHandler() {
  static CMessageHandler* handler = nullptr;
  return handler;
}

// Null while no switch is active: the default handler answers.
CMessageHandler*& currentHandler() {
  static CMessageHandler* current = nullptr;
  return current;
}

// Turns a null handler into the default one, or the log handler if none is set, so the result is
// never null. The default is looked up at each call, so setting it later also affects switches
// that have already begun.
CMessageHandler* resolved(CMessageHandler* handler) {
  static CLogMessageHandler logHandler;
  if (handler) return handler;
  return defaultHandler() ? defaultHandler() : &logHandler;
}

}  // namespace

// Registers the file under "/<prefix>", the root below which reloadTranslators looks for
// "texts/<language>". A file that is missing or refused raises before the store is touched.
void AddResourceModule(const CUnicodeString& prefix, const CUnicodeString& rccPath) {
  const QString root = QLatin1Char('/') + prefix.Q();
  if (!QFileInfo::exists(rccPath) || !QResource::registerResource(rccPath, root))
    throw CError("ERR_CANT_LOAD_RESOURCES", {rccPath});
  CTextStore& s = store();
  QWriteLocker guard(&s.lock);
  s.modules.push_back({prefix, rccPath});
  reloadTranslators(s);
}

void AddResourcePrefix(const CUnicodeString& prefix, const CUnicodeString& folder) {
  AddResourceModule(prefix, QDir(folder).filePath(QLatin1String(kResourceFileName)));
}

CUnicodeString GetResourceRoot(const CUnicodeString& prefix) { return QStringLiteral(":/") + prefix.Q(); }

void RemoveAllResources() {
  CTextStore& s = store();
  QWriteLocker guard(&s.lock);
  // Translators go first, before the resources they were loaded from are unregistered. Language
  // and missing-key handler are kept.
  s.translators.clear();
  for (const auto& m : s.modules) QResource::unregisterResource(m.rccPath, QLatin1Char('/') + m.prefix);
  s.modules.clear();
}

CUnicodeString GetCurrentLanguageCode() {
  CTextStore& s = store();
  QReadLocker guard(&s.lock);
  return s.language;
}

void SetCurrentLanguageCode(const CUnicodeString& code) {
  CTextStore& s = store();
  QWriteLocker guard(&s.lock);
  if (s.language == code.Q()) return;
  // An empty code selects English.
  s.language = code.IsEmpty() ? QStringLiteral("en") : code.Q();
  reloadTranslators(s);
}

int FindLanguageIndex(const CUnicodeString& code) {
  // Numbers are handed out once and kept: new languages go at the end.
  static const QLatin1String languages[] = {QLatin1String("en")};
  for (int i = 0; i < int(std::size(languages)); i++) {
    if (code.Q() == languages[i]) return i;
  }
  return -1;
}

bool MessageExists(const CUnicodeString& key) {
  CTextStore& s = store();
  QReadLocker guard(&s.lock);
  return !lookup(s, key).isNull();
}

CUnicodeString GetMessageText(const CUnicodeString& key) {
  CTextStore& s = store();
  TMissingKeyHandler missing;
  {
    // The lock is held only for the lookup and for copying the handler. The handler runs after its
    // release, so it may itself call functions that take the write lock, such as
    // SetMissingKeyHandler, without deadlock.
    QReadLocker guard(&s.lock);
    QString text = lookup(s, key);
    if (!text.isNull()) return text;
    missing = s.missingKey;
  }
  if (missing)
    missing(key);
  else
    qWarning("Missing text for message key %s", qPrintable(key.Q()));
  return QLatin1Char('[') + key.Q() + QLatin1Char(']');
}

// An empty function brings back the log warning.
TMissingKeyHandler SetMissingKeyHandler(TMissingKeyHandler handler) {
  CTextStore& s = store();
  QWriteLocker guard(&s.lock);
  return std::exchange(s.missingKey, std::move(handler));
}

// ---- handlers

int CMessageHandler::ShowMessageWithIcon(QWidget* owner, const CUnicodeString& text, const CUnicodeString& caption,
                                         unsigned type, const CUnicodeString&) {
  return ShowMessage(owner, text, caption, type);
}

void CMessageHandler::ShowWarning(QWidget* owner, const CException& e) {
  ShowMessage(owner, e.GetMessageText(), CUnicodeString(), MB_OK | MB_ICONEXCLAMATION);
}

// Picks the answer by button set and default-button bits. MB_YESNOCANCEL | MB_DEFBUTTON2 is 0x103:
// row 3, column 1, so IDNO. Shorter rows repeat their last answer only to fill the table; counts
// holds the real number of buttons.
int CMessageHandler::GetDefaultReturnValue(unsigned type) {
  static const int buttons[][3] = {
      {IDOK, IDOK, IDOK},                  // MB_OK
      {IDOK, IDCANCEL, IDCANCEL},          // MB_OKCANCEL
      {IDABORT, IDRETRY, IDIGNORE},        // MB_ABORTRETRYIGNORE
      {IDYES, IDNO, IDCANCEL},             // MB_YESNOCANCEL
      {IDYES, IDNO, IDNO},                 // MB_YESNO
      {IDRETRY, IDCANCEL, IDCANCEL},       // MB_RETRYCANCEL
      {IDCANCEL, IDTRYAGAIN, IDCONTINUE},  // MB_CANCELTRYCONTINUE
  };
  static const int counts[] = {1, 2, 3, 3, 2, 2, 3};
  const unsigned kind = type & MB_TYPEMASK;
  if (kind > MB_CANCELTRYCONTINUE) return IDOK;
  int def = int((type & MB_DEFMASK) >> 8);
  // A default button the box does not have falls back to the first: MB_OKCANCEL | MB_DEFBUTTON3
  // gives column 2 of 2 buttons, hence IDOK.
  if (def >= counts[kind]) def = 0;
  return buttons[kind][def];
}

int CScriptedMessageHandler::ShowMessage(QWidget*, const CUnicodeString& text, const CUnicodeString& caption,
                                         unsigned type) {
  // Recorded before an answer is chosen, so boxes that get the default answer are listed too.
  m_records.push_back({text, caption, type});
  if (m_answers.empty()) return GetDefaultReturnValue(type);
  const int answer = m_answers.front();
  m_answers.erase(m_answers.begin());
  return answer;
}

CMessageHandler* GetCurrentMessageHandler() { return resolved(currentHandler()); }

void SetDefaultMessageHandler(CMessageHandler* handler) { defaultHandler() = handler; }

void SetMainWindow(QWidget* window) { mainWindow() = window; }
QWidget* GetMainWindow() { return mainWindow(); }

void SetApplicationTitle(const CUnicodeString& title) { applicationTitle() = title; }
CUnicodeString GetApplicationTitle() { return applicationTitle(); }

int MessageBoxW(const CUnicodeString& text, unsigned type, const CUnicodeString& caption, QWidget* owner) {
  return GetCurrentMessageHandler()->ShowMessage(owner ? owner : GetMainWindow(), text, caption, type);
}

CMessageHandlerSwitcher::CMessageHandlerSwitcher(CMessageHandler* handler, bool begin, bool deleteHandler)
    : m_handler(handler), m_deleteHandler(deleteHandler) {
  if (!handler) GenerateInternalError();
  if (begin) Begin();
}

// Unlike Finish, a wrong order is only logged here, and the current handler is left as it is.
// Restoring comes before the delete, so that in the right order the pointer has moved off
// m_handler by the time it is destroyed.
CMessageHandlerSwitcher::~CMessageHandlerSwitcher() {
  if (m_active) {
    if (currentHandler() == m_handler)
      currentHandler() = m_previous;
    else
      qWarning("Message handler switches ended out of order");
    m_active = false;
  }
  if (m_deleteHandler) delete m_handler;
}

void CMessageHandlerSwitcher::Begin() {
  if (m_active) GenerateInternalError();
  // Kept unresolved: null is a valid previous value, and restoring it hands boxes back to the
  // default handler. If A begins, then B, B's previous is A and A's is null, so B must end first.
  m_previous = currentHandler();
  currentHandler() = m_handler;
  m_active = true;
}

void CMessageHandlerSwitcher::Finish() {
  if (!m_active) return;
  // Switches end in the reverse order of their beginning; restoring out of order would leave a dead handler current.
  if (currentHandler() != m_handler) GenerateInternalError();
  currentHandler() = m_previous;
  m_active = false;
}

CMessageHandler* CMessageHandlerSwitcher::GetPreviousHandler() const {
  return m_active ? resolved(m_previous) : GetCurrentMessageHandler();
}

// Lets a handler pass a box down the chain while its switch is active; going through MessageBoxW
// would lead back to the current handler.
int CMessageHandlerSwitcher::DoMessage(QWidget* owner, const CUnicodeString& text, const CUnicodeString& caption,
                                       unsigned type) {
  return GetPreviousHandler()->ShowMessage(owner, text, caption, type);
}

}  // namespace Qel
