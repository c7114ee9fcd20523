#include "ExportLedger.h"

#include "DataWriters.h"
#include "EngineExport.h"
#include "ExportOptions.h"
#include "QelError.h"
#include "SqliteHardening.h"
#include "SqliteTransaction.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Export {

const char* const ExportLedgerName = ".quorvant-exported.db";
const char* const TextLedgerName = ".quorvant-exported";

namespace {

// Marks the ledger as ours: a database without it (and not empty) is another program's.
constexpr int LedgerApplicationId = 0x51564C44;
constexpr int LedgerVersion = 1;
// A line of the text ledger is a run, a key and a file name: longer is none of ours.
constexpr qsizetype MaxTextLedgerLine = 16 * 1024;

// Long enough for another station's or worker's export of a batch into the folder or the database.
int exportWaitMilliseconds = 120 * 1000;
// How often a wait tells its scope.
constexpr int WaitReportMilliseconds = 500;

thread_local CExportWaitScope* g_waitScope = nullptr;

// One statement with its bound values, stepped to its end; answers the first row's columns as texts when it has
// one (a missing value is a null text).
class CStatement {
public:
  CStatement(sqlite3* db, const char* sql) : m_db(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK) m_statement = nullptr;
  }
  ~CStatement() { sqlite3_finalize(m_statement); }
  CStatement(const CStatement&) = delete;
  CStatement& operator=(const CStatement&) = delete;
  bool IsValid() const { return m_statement != nullptr; }
  CStatement& Bind(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    if (m_statement) sqlite3_bind_text(m_statement, ++m_bound, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // UTF-8 as it stands (a ledger's own bytes).
  CStatement& BindText(QByteArrayView text) {
    if (m_statement) sqlite3_bind_text(m_statement, ++m_bound, text.data(), int(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  CStatement& Bind(qint64 number) {
    if (m_statement) sqlite3_bind_int64(m_statement, ++m_bound, number);
    return *this;
  }
  // Steps once: true while a row is there; false at the end. An error is false too, and stays in Failed().
  bool Next() {
    if (!m_statement) return false;
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW) return true;
    if (result != SQLITE_DONE) m_failed = true;
    return false;
  }
  // Runs it to its end.
  bool Run() {
    while (Next()) {}
    return IsValid() && !m_failed;
  }
  void Reset() {
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    m_bound = 0;
  }
  QString Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(m_statement, column)) : QString();
  }
  qint64 Number(int column) const { return sqlite3_column_int64(m_statement, column); }
  QByteArray Bytes(int column) const {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
    return bytes ? QByteArray(bytes, sqlite3_column_bytes(m_statement, column)) : QByteArray();
  }
  CStatement& Bind(const QByteArray& bytes) {
    if (m_statement) sqlite3_bind_blob(m_statement, ++m_bound, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    return *this;
  }
  bool Failed() const { return m_failed || !m_statement; }
  sqlite3_stmt* Handle() const { return m_statement; }

private:
  sqlite3* m_db;
  sqlite3_stmt* m_statement = nullptr;
  int m_bound = 0;
  bool m_failed = false;
};

// Removes a file of the run's own making: only a regular file (never a link or a folder), by the name recorded.
void RemoveScratch(const QString& path) {
  struct stat info {};
  const QByteArray name = QFile::encodeName(path);
  if (::lstat(name.constData(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(name.constData());
}

// Whether the file at path (a regular one) holds exactly what a run recorded: its size, then its SHA-256. Read in
// pieces, and only as far as the size recorded.
bool HoldsContent(const QString& path, qint64 size, const QByteArray& digest) {
  struct stat info {};
  if (path.isEmpty() || digest.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &info) != 0 ||
      !S_ISREG(info.st_mode) || qint64(info.st_size) != size)
    return false;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  return hash.addData(&file) && hash.result() == digest;
}

// A path below the folder, or empty when the relative name leads out of it (or nowhere: no file's name holds a NUL).
QString Below(const QString& folder, const QString& relative) {
  if (relative.contains(QChar(0))) return QString();
  const QString path = QDir::cleanPath(QDir(folder).filePath(relative));
  return path.startsWith(folder + u'/') ? path : QString();
}

}  // namespace

int SetExportWaitMilliseconds(int milliseconds) {
  return std::exchange(exportWaitMilliseconds, std::max(milliseconds, 0));
}

int ExportWaitMilliseconds() { return exportWaitMilliseconds; }

int ExportWaitReportMilliseconds() { return WaitReportMilliseconds; }

CExportWaitScope::CExportWaitScope(std::function<bool(const QString&, int)> listener)
    : m_listener(std::move(listener)), m_outer(g_waitScope) {
  g_waitScope = this;
}

CExportWaitScope::~CExportWaitScope() { g_waitScope = m_outer; }

bool ReportExportWait(const QString& target, int waitedMilliseconds) {
  return !g_waitScope || !g_waitScope->m_listener || g_waitScope->m_listener(target, waitedMilliseconds);
}

namespace {
thread_local CExportRunScope* g_runScope = nullptr;
}

CExportRunScope::CExportRunScope(std::set<int64_t> exportedWhenChosen)
    : m_again(std::move(exportedWhenChosen)), m_outer(g_runScope) {
  g_runScope = this;
}

CExportRunScope::~CExportRunScope() { g_runScope = m_outer; }

CExportRunScope* CExportRunScope::Current() { return g_runScope; }

std::vector<bool> MarksWhenChosen(FormsController::IBatch& batch,
                                  const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents) {
  if (const CExportRunScope* scope = CExportRunScope::Current()) {
    std::vector<bool> marks;
    for (const auto& document : documents) marks.push_back(scope->ExportedWhenChosen(document->GetId()));
    return marks;
  }
  return FormsController::ReadExportMarks(&batch, documents);
}

Qel::CArray<Qel::CPtr<FormsController::IDocument>> LeaveOutTakenElsewhere(
    FormsController::IBatch& batch, const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents,
    const std::vector<bool>& whenChosen) {
  if (whenChosen.size() != size_t(documents.GetSize())) Qel::GenerateInternalError();
  CExportRunScope* scope = CExportRunScope::Current();
  const std::vector<bool> now = FormsController::ReadExportMarks(&batch, documents);
  Qel::CArray<Qel::CPtr<FormsController::IDocument>> kept;
  int elsewhere = 0;
  for (int i = 0; i < documents.GetSize(); ++i) {
    const bool takenElsewhere =
        now[size_t(i)] && !whenChosen[size_t(i)] && !(scope && scope->MarkedByRun(documents[i]->GetId()));
    if (takenElsewhere)
      ++elsewhere;
    else
      kept.Add(documents[i]);
  }
  if (scope) scope->AddTakenElsewhere(elsewhere);
  return kept;
}

void MarkExported(FormsController::IBatch& batch, const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents) {
  if (documents.IsEmpty()) return;
  FormsController::MarkDocumentsExported(&batch, documents);
  if (CExportRunScope* scope = CExportRunScope::Current())
    for (const auto& document : documents) scope->AddMarked(document->GetId());
}

void CLedgerConnectionClose::operator()(sqlite3* connection) const {
  // Closed once its last statement is finished, should one still be open: the connection and its file never outlive
  // their holder.
  sqlite3_close_v2(connection);
}

CExportFolderLock::CExportFolderLock(const QString& folder) {
  const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
  m_fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder not there is refused by what reads it next, with its own message.
  if (m_fd < 0) return;
  const QDeadlineTimer deadline(exportWaitMilliseconds);
  QElapsedTimer waited;
  waited.start();
  qint64 reported = 0;
  for (;;) {
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) return;
    const int error = errno;
    if (error == EINTR) continue;
    if (error != EWOULDBLOCK) {
      // No advisory locks on this file system: nothing to wait for.
      ::close(m_fd);
      m_fd = -1;
      return;
    }
    bool giveUp = deadline.hasExpired();
    if (!giveUp && waited.elapsed() - reported >= WaitReportMilliseconds) {
      reported = waited.elapsed();
      giveUp = !ReportExportWait(QDir::cleanPath(folder), int(reported));
    }
    if (giveUp) {
      ::close(m_fd);
      m_fd = -1;
      Qel::ThrowError(Qel::CError("MSG_EXP_FOLDER_BUSY").Param(QDir::cleanPath(folder)));
    }
    // The other export holds it for as long as it writes; there is no event to wait for across processes.
    QThread::msleep(50);
  }
}

CExportFolderLock::~CExportFolderLock() {
  if (m_fd >= 0) ::close(m_fd);
}

QString ExportProjectIdentifier(FormsController::IDocument& document) {
  const Qel::CPtr<FormsController::IBatch> batch = document.GetBatch();
  const Qel::CPtr<FormsController::IProject> project = batch ? batch->GetProject() : nullptr;
  return project ? project->GetIdentifier().Q() : QString();
}

QString ExportDocumentKey(const QString& projectIdentifier, int64_t identity) {
  return (projectIdentifier.isEmpty() ? QStringLiteral("-") : projectIdentifier) + u':' + QString::number(identity);
}

QStringList ExportDocumentKeys(FormsController::IBatch& batch,
                               const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents) {
  const Qel::CPtr<FormsController::IProject> project = batch.GetProject();
  const QString identifier = project ? project->GetIdentifier().Q() : QString();
  QStringList keys;
  for (const FormsController::CExportIdentity& identity : FormsController::ReadExportIdentities(&batch, documents))
    keys << ExportDocumentKey(identifier, identity.number);
  return keys;
}

QString ExportDocumentKey(FormsController::IDocument& document) {
  const Qel::CPtr<FormsController::IBatch> batch = document.GetBatch();
  if (!batch) Qel::GenerateInternalError();
  return ExportDocumentKeys(*batch, {Qel::CPtr<FormsController::IDocument>(&document)}).value(0);
}

QString NewExportRunId() {
  return QStringLiteral("%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

namespace {
QString RunScratchName(const QString& target, const QString& runId, int n, const char* suffix) {
  const QFileInfo info(target);
  return QStringLiteral("%1/.%2.%3-%4.%5").arg(info.path(), info.fileName(), runId).arg(n).arg(QLatin1String(suffix));
}
}  // namespace

QString RunTemporaryName(const QString& target, const QString& runId, int n) {
  return RunScratchName(target, runId, n, "part");
}

QString RunKeptName(const QString& target, const QString& runId, int n) {
  return RunScratchName(target, runId, n, "old");
}

bool IsRunScratchName(const QString& fileName, const QString& runId) {
  if (!fileName.startsWith(u'.') || runId.isEmpty()) return false;
  qsizetype end = -1;
  if (fileName.endsWith(QLatin1String(".part")))
    end = fileName.size() - 5;
  else if (fileName.endsWith(QLatin1String(".old")))
    end = fileName.size() - 4;
  else
    return false;
  // ".<name>.<run>-<n>" with n one or more digits.
  qsizetype digits = end;
  while (digits > 0 && fileName.at(digits - 1).isDigit()) --digits;
  if (digits == end) return false;
  const QString tail = u'.' + runId + u'-';
  return digits >= tail.size() + 1 && QStringView(fileName).mid(digits - tail.size(), tail.size()) == tail;
}

namespace {

// The three fields of a text ledger's line as they stand in it, or none: a line cut short by a crash, or one of
// another making, says nothing.
bool SplitTextLedgerLine(QByteArrayView line, QByteArrayView (&fields)[3]) {
  if (line.size() > MaxTextLedgerLine) return false;
  const qsizetype first = line.indexOf('\t');
  const qsizetype second = first < 0 ? -1 : line.indexOf('\t', first + 1);
  if (second < 0 || line.indexOf('\t', second + 1) >= 0) return false;
  fields[0] = line.first(first);
  fields[1] = line.sliced(first + 1, second - first - 1);
  fields[2] = line.sliced(second + 1);
  for (const QByteArrayView field : fields)
    if (field.isEmpty() || field.contains('\r') || field.contains('\n')) return false;
  return true;
}

}  // namespace

bool ParseTextLedgerLine(const QByteArray& line, CTextLedgerLine& parsed) {
  QByteArrayView fields[3];
  if (!SplitTextLedgerLine(line, fields)) return false;
  parsed = {QString::fromUtf8(fields[0]), QString::fromUtf8(fields[1]), QString::fromUtf8(fields[2])};
  return true;
}

CExportLedger::CExportLedger(const QString& folder, bool held) : m_folder(QDir::cleanPath(folder)), m_held(held) {
  const QFileInfo text(QDir(m_folder).filePath(QLatin1String(TextLedgerName)));
  if (Open(text.exists() || text.isSymLink())) {
    Settle();
    TakeInTextLedger();
    RemoveIfEmpty();
  }
}

CExportLedger::~CExportLedger() = default;

QString CExportLedger::Path() const { return m_folder + u'/' + QLatin1String(ExportLedgerName); }

void CExportLedger::Fail() const {
  const QString reason = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db.get())) : QString();
  Qel::ThrowError(Qel::CError("MSG_EXP_WRITE_FAILED").Param(Path()).Param(reason));
}

void CExportLedger::Exec(const char* sql) {
  if (sqlite3_exec(m_db.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail();
}

namespace {

// The ledger's schema, in the order it is made.
const char* const LedgerSchema[] = {
    "CREATE TABLE documents (key TEXT NOT NULL, file TEXT NOT NULL, run TEXT NOT NULL, PRIMARY KEY (key, file)) "
    "WITHOUT ROWID",
    "CREATE INDEX documents_file ON documents (file)",
    "CREATE TABLE runs (run TEXT PRIMARY KEY, staged INTEGER NOT NULL) WITHOUT ROWID",
    "CREATE TABLE run_folders (run TEXT NOT NULL, folder TEXT NOT NULL)",
    "CREATE TABLE run_files (run TEXT NOT NULL, file TEXT NOT NULL, rewrite INTEGER NOT NULL, size INTEGER, "
    "digest BLOB)",
    "CREATE TABLE run_documents (run TEXT NOT NULL, key TEXT NOT NULL, file TEXT NOT NULL)",
};

using CConnection = std::unique_ptr<sqlite3, CLedgerConnectionClose>;

// What SQLite says a database holds: each object's kind, name, table and statement.
QStringList SchemaRows(sqlite3* db, bool* read) {
  QStringList rows;
  CStatement select(db, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name");
  while (select.Next())
    rows << QStringList{select.Text(0), select.Text(1), select.Text(2), select.Text(3)}.join(QChar(0x1f));
  *read = !select.Failed();
  return rows;
}

// The ledger's schema as SQLite describes it, made once in memory by the statements that make a ledger.
const QStringList& OwnSchemaRows() {
  static const QStringList rows = [] {
    sqlite3* made = nullptr;
    sqlite3_open_v2(":memory:", &made, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    const CConnection db(made);
    for (const char* sql : LedgerSchema)
      if (sqlite3_exec(db.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) Qel::GenerateInternalError();
    bool read = false;
    QStringList own = SchemaRows(db.get(), &read);
    if (!read) Qel::GenerateInternalError();
    return own;
  }();
  return rows;
}

// Whether a file named like the ledger can be a database at all, by its own first bytes, read before any database
// library touches it: empty (a ledger whose making stopped before its first write), or an SQLite file.
enum class TLedgerFile { Empty, Database, Foreign };

TLedgerFile ReadLedgerHeader(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return TLedgerFile::Foreign;
  struct stat info {};
  char header[100];
  ssize_t got = -1;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) got = info.st_size == 0 ? 0 : ::pread(fd, header, 100, 0);
  ::close(fd);
  if (got == 0) return TLedgerFile::Empty;
  if (got != 100 || std::memcmp(header, "SQLite format 3", 16) != 0) return TLedgerFile::Foreign;
  return TLedgerFile::Database;
}

// What a database holds as a ledger would: its marks (application and version) and its schema.
struct CLedgerState {
  bool read = false;
  qint64 application = -1, version = -1;
  QStringList schema;
};

CLedgerState ReadLedgerState(sqlite3* db) {
  CLedgerState state;
  {
    CStatement application(db, "PRAGMA application_id");
    if (!application.Next()) return state;
    state.application = application.Number(0);
  }
  {
    CStatement version(db, "PRAGMA user_version");
    if (!version.Next()) return state;
    state.version = version.Number(0);
  }
  state.schema = SchemaRows(db, &state.read);
  return state;
}

bool IsOwnState(const CLedgerState& state) {
  return state.read && state.application == LedgerApplicationId && state.version == LedgerVersion &&
         state.schema == OwnSchemaRows();
}
bool IsEmptyState(const CLedgerState& state) {
  return state.read && state.application == 0 && state.version == 0 && state.schema.isEmpty();
}

// A ledger and its log beside it larger than this are none of ours: a ledger holds the documents of the runs that
// stopped before their marks, and a log what a run was writing.
constexpr qint64 MaxLedgerBytes = 256 * 1024 * 1024;

CLedgerState ReadConnectionState(const QByteArray& name, int flags) {
  sqlite3* opened = nullptr;
  const int code = sqlite3_open_v2(name.constData(), &opened, flags | SQLITE_OPEN_NOFOLLOW, nullptr);
  const CConnection db(opened);
  if (code != SQLITE_OK) return {};
  HardenSqliteConnection(db.get());
  // A log is read into this connection's own memory: no shared memory is made beside the file.
  if (sqlite3_exec(db.get(), "PRAGMA locking_mode = EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) return {};
  return ReadLedgerState(db.get());
}

// What the file holds, read without changing anything of it or beside it. Alone, it is read immutably (no lock taken,
// no log looked for or made). With a log or a journal beside it (a run that stopped, a ledger whose making stopped),
// what opening it would find is read from a copy of the three in a folder of this reading's own, where SQLite may
// play the journal back or take the log in; the files themselves stay as they are. Nothing of the schema runs either
// way.
CLedgerState ReadFileState(const QString& path) {
  const QStringList companions{path + QStringLiteral("-wal"), path + QStringLiteral("-journal")};
  const bool alone = std::none_of(companions.begin(), companions.end(), [](const QString& companion) {
    return QFileInfo::exists(companion) || QFileInfo(companion).isSymLink();
  });
  if (alone)
    return ReadConnectionState("file:" + QUrl::toPercentEncoding(path, "/") + "?mode=ro&immutable=1",
                               SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
  QTemporaryDir scratch;
  if (!scratch.isValid()) return {};
  const QString copy = scratch.filePath(QStringLiteral("ledger.db"));
  for (const QString& file : QStringList{path} + companions) {
    const QFileInfo info(file);
    if (!info.exists() && !info.isSymLink()) continue;
    // Only regular files of a ledger's size are read at all.
    if (info.isSymLink() || !info.isFile() || info.size() > MaxLedgerBytes) return {};
    if (!QFile::copy(file, copy + file.mid(path.size()))) return {};
  }
  return ReadConnectionState(QFile::encodeName(copy), SQLITE_OPEN_READWRITE);
}

}  // namespace

bool CExportLedger::IsOwnSchema() const { return IsOwnState(ReadLedgerState(m_db.get())); }

bool CExportLedger::Open(bool create) {
  if (m_db) return true;
  const QString path = Path();
  struct stat info {};
  const QByteArray name = QFile::encodeName(path);
  const bool there = ::lstat(name.constData(), &info) == 0;
  const auto refuse = [&] {
    m_db.reset();
    Qel::ThrowError(Qel::CError("MSG_EXP_EXISTING_FILE_UNREADABLE").Param(path));
  };
  // Only a regular file of ours is opened: a link could lead anywhere, and another program's database is its own.
  if (there && !S_ISREG(info.st_mode)) refuse();
  // A log without its database is what a removal that stopped on the way left: it belongs to nothing.
  if (!there)
    for (const char* suffix : {"-wal", "-journal"}) RemoveScratch(path + QLatin1String(suffix));
  if (!there && !create) return false;
  // What the file is, found before SQLite opens it for writing: a database that is none of ours is refused as it
  // was found, neither switched to a write-ahead log nor given one beside it, its journal not played back.
  bool fresh = !there;
  if (there) {
    if (ReadLedgerHeader(path) == TLedgerFile::Foreign) refuse();
    const CLedgerState state = ReadFileState(path);
    // A ledger whose making stopped before its schema was written holds nothing: it is made anew.
    fresh = IsEmptyState(state);
    if (!fresh && !IsOwnState(state)) refuse();
  }
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | (there ? 0 : SQLITE_OPEN_CREATE);
  sqlite3* opened = nullptr;
  const int code = sqlite3_open_v2(name.constData(), &opened, flags, nullptr);
  m_db.reset(opened);
  if (code != SQLITE_OK) refuse();
  HardenSqliteConnection(m_db.get());
  sqlite3_busy_timeout(m_db.get(), 10000);
  // One writer at a time holds the folder: the ledger keeps its write-ahead log to itself (no shared memory, which
  // a network share may not give), and a run's record is on disk when its step returns.
  if (sqlite3_exec(m_db.get(), "PRAGMA locking_mode = EXCLUSIVE; PRAGMA cell_size_check = ON", nullptr, nullptr,
                   nullptr) != SQLITE_OK)
    refuse();
  if (!fresh) {
    // Read again as this connection sees it: what changed since is none of ours either.
    if (!IsOwnSchema()) refuse();
    if (sqlite3_exec(m_db.get(), "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr) != SQLITE_OK) refuse();
    return true;
  }
  // Small pages: a ledger holds little, and each step writes only the pages it changes.
  if (sqlite3_exec(m_db.get(), "PRAGMA page_size = 1024; PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL", nullptr,
                   nullptr, nullptr) != SQLITE_OK)
    refuse();
  qint64 objects = -1;
  {
    CStatement tables(m_db.get(), "SELECT count(*) FROM sqlite_master");
    if (tables.Next()) objects = tables.Number(0);
  }
  // Made meanwhile by another program that holds no lock on the folder.
  if (objects != 0) refuse();
  const QByteArray marks = QStringLiteral("PRAGMA application_id = %1; PRAGMA user_version = %2")
                               .arg(LedgerApplicationId)
                               .arg(LedgerVersion)
                               .toLatin1();
  bool made = sqlite3_exec(m_db.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  for (const char* sql : LedgerSchema)
    made = made && sqlite3_exec(m_db.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  made = made && sqlite3_exec(m_db.get(), marks.constData(), nullptr, nullptr, nullptr) == SQLITE_OK &&
         sqlite3_exec(m_db.get(), "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  if (!made) {
    // A ledger this run could not even begin (a full disk) is none: what it made of it goes.
    const QString reason = QString::fromUtf8(sqlite3_errmsg(m_db.get()));
    m_db.reset();
    if (!there)
      for (const char* suffix : {"-wal", "-journal", ""}) QFile::remove(path + QLatin1String(suffix));
    Qel::ThrowError(Qel::CError("MSG_EXP_WRITE_FAILED").Param(path).Param(reason));
  }
  return true;
}

void CExportLedger::Settle() {
  QStringList runs;
  {
    CStatement select(m_db.get(), "SELECT run FROM runs");
    while (select.Next()) runs << select.Text(0);
    if (select.Failed()) Fail();
  }
  for (const QString& run : runs) SettleRun(run);
}

void CExportLedger::SettleRun(const QString& runId) {
  FormsController::CSqliteTransaction transaction(m_db.get(), [this] { Fail(); });
  bool staged = false;
  {
    CStatement run(m_db.get(), "SELECT staged FROM runs WHERE run = ?");
    run.Bind(runId);
    staged = run.Next() && run.Number(0) != 0;
  }
  // Each file whose target is the temporary the run recorded went in place: its documents are in the folder.
  QSet<QString> placed;
  std::vector<std::pair<QString, bool>> files;
  {
    CStatement select(m_db.get(), "SELECT file, rewrite, size, digest FROM run_files WHERE run = ?");
    select.Bind(runId);
    while (select.Next()) {
      const QString file = select.Text(0);
      if (staged && HoldsContent(Below(m_folder, file), select.Number(2), select.Bytes(3))) placed.insert(file);
      files.emplace_back(file, select.Number(1) != 0);
    }
    if (select.Failed()) Fail();
  }
  // The run's temporaries and the links it kept to older files go; an older file whose target is gone (a run
  // stopped between taking it away and putting the new one there cannot be, but a person may have) comes back.
  {
    CStatement select(m_db.get(), "SELECT folder FROM run_folders WHERE run = ?");
    select.Bind(runId);
    while (select.Next()) {
      const QString folder = select.Text(0).isEmpty() ? m_folder : Below(m_folder, select.Text(0));
      if (folder.isEmpty()) continue;
      const QDir dir(folder);
      for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!IsRunScratchName(name, runId)) continue;
        const QString path = dir.filePath(name);
        if (name.endsWith(QLatin1String(".old"))) {
          // ".<target>.<run>-<n>.old": the target's name is what lies between the first dot and the run.
          const QString target = dir.filePath(name.mid(1, name.lastIndexOf(u'.' + runId) - 1));
          if (!QFileInfo::exists(target) && !QFileInfo(target).isSymLink()) {
            ::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData());
            continue;
          }
        }
        RemoveScratch(path);
      }
    }
    if (select.Failed()) Fail();
  }
  for (const auto& [file, rewrite] : files) {
    if (!placed.contains(file)) continue;
    if (rewrite) {
      CStatement forget(m_db.get(), "DELETE FROM documents WHERE file = ?");
      if (!forget.Bind(file).Run()) Fail();
    }
    CStatement take(m_db.get(),
                    "INSERT OR REPLACE INTO documents (key, file, run) SELECT key, file, run FROM run_documents "
                    "WHERE run = ? AND file = ?");
    if (!take.Bind(runId).Bind(file).Run()) Fail();
  }
  for (const char* sql : {"DELETE FROM run_documents WHERE run = ?", "DELETE FROM run_files WHERE run = ?",
                          "DELETE FROM run_folders WHERE run = ?", "DELETE FROM runs WHERE run = ?"}) {
    CStatement drop(m_db.get(), sql);
    if (!drop.Bind(runId).Run()) Fail();
  }
  transaction.Commit();
}

void CExportLedger::TakeInTextLedger() {
  const QString path = QDir(m_folder).filePath(QLatin1String(TextLedgerName));
  const QFileInfo info(path);
  if (!info.exists() && !info.isSymLink()) return;
  if (info.isSymLink() || !info.isFile()) Qel::ThrowError(Qel::CError("MSG_EXP_EXISTING_FILE_UNREADABLE").Param(path));
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) Qel::ThrowError(Qel::CError("MSG_EXP_EXISTING_FILE_UNREADABLE").Param(path));
  FormsController::CSqliteTransaction transaction(m_db.get(), [this] { Fail(); });
  CStatement insert(m_db.get(), "INSERT OR REPLACE INTO documents (key, file, run) VALUES (?, ?, ?)");
  if (!insert.IsValid()) Fail();
  // Whether each file named is still there, looked at once per file: the lines of a long ledger name few files.
  QHash<QByteArray, bool> there;
  QByteArray line;
  bool overlong = false;
  // Read in pieces: a ledger of millions of lines is never held whole.
  char buffer[1 << 16];
  qint64 count = 0;
  const auto takeLine = [&] {
    QByteArrayView fields[3];
    if (!overlong && SplitTextLedgerLine(line, fields)) {
      const QByteArray file = fields[2].toByteArray();
      auto known = there.find(file);
      if (known == there.end()) {
        const QString target = Below(m_folder, QString::fromUtf8(file));
        known = there.insert(file, !target.isEmpty() && QFileInfo(target).isFile());
      }
      if (*known) {
        insert.BindText(fields[1]).BindText(fields[2]).BindText(fields[0]);
        if (!insert.Run()) Fail();
        insert.Reset();
      }
    }
    line.clear();
    overlong = false;
  };
  while ((count = file.read(buffer, sizeof buffer)) > 0) {
    const char* at = buffer;
    const char* end = buffer + count;
    while (at < end) {
      const char* newline = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
      const char* stop = newline ? newline : end;
      if (!overlong) {
        if (line.size() + (stop - at) > MaxTextLedgerLine) {
          overlong = true;
          line.clear();
        } else {
          line.append(at, stop - at);
        }
      }
      if (!newline) break;
      takeLine();
      at = newline + 1;
    }
  }
  if (count < 0) Qel::ThrowError(Qel::CError("MSG_EXP_EXISTING_FILE_UNREADABLE").Param(path));
  if (!line.isEmpty()) takeLine();
  transaction.Commit();
  // Taken in: what it said is the ledger's now. Removed only after the commit; taken in again it changes nothing.
  file.close();
  QFile::remove(path);
}

void CExportLedger::RemoveIfEmpty() {
  // Only a holder of the folder removes it: another export may have it open otherwise.
  if (!m_db || !m_held) return;
  // Whether anything is held, read without walking what is; the reading is over before the connection goes.
  {
    CStatement any(m_db.get(), "SELECT EXISTS (SELECT 1 FROM documents) OR EXISTS (SELECT 1 FROM runs)");
    if (!any.Next() || any.Number(0) != 0) return;
  }
  m_db.reset();
  // Its logs first: the database alone is a whole (empty) ledger, should this stop on the way.
  const QString path = Path();
  for (const char* suffix : {"-wal", "-journal", ""}) QFile::remove(path + QLatin1String(suffix));
}

QString CExportLedger::HeldBy(const QString& key) {
  if (!m_db) return {};
  CStatement select(m_db.get(), "SELECT file, run FROM documents WHERE key = ?");
  select.Bind(key);
  while (select.Next()) {
    const QString target = Below(m_folder, select.Text(0));
    // Only a file below the folder counts, and only while it is there.
    if (!target.isEmpty() && QFileInfo(target).isFile()) return select.Text(1);
  }
  if (select.Failed()) Fail();
  return {};
}

void CExportLedger::BeginRun(const QString& runId, const std::vector<CLedgerFile>& files, const QStringList& folders) {
  Open(true);
  FormsController::CSqliteTransaction transaction(m_db.get(), [this] { Fail(); });
  CStatement run(m_db.get(), "INSERT INTO runs (run, staged) VALUES (?, 0)");
  if (!run.Bind(runId).Run()) Fail();
  CStatement folder(m_db.get(), "INSERT INTO run_folders (run, folder) VALUES (?, ?)");
  for (const QString& name : folders) {
    if (!folder.Bind(runId).Bind(name).Run()) Fail();
    folder.Reset();
  }
  CStatement file(m_db.get(), "INSERT INTO run_files (run, file, rewrite) VALUES (?, ?, ?)");
  CStatement document(m_db.get(), "INSERT INTO run_documents (run, key, file) VALUES (?, ?, ?)");
  for (const CLedgerFile& entry : files) {
    if (!file.Bind(runId).Bind(entry.file).Bind(qint64(entry.rewrite)).Run()) Fail();
    file.Reset();
    for (const QString& key : entry.keys) {
      if (!document.Bind(runId).Bind(key).Bind(entry.file).Run()) Fail();
      document.Reset();
    }
  }
  transaction.Commit();
}

void CExportLedger::StageRun(const QString& runId, const std::vector<CLedgerFile>& files) {
  if (!m_db) Qel::GenerateInternalError();
  FormsController::CSqliteTransaction transaction(m_db.get(), [this] { Fail(); });
  CStatement file(m_db.get(), "UPDATE run_files SET size = ?, digest = ? WHERE run = ? AND file = ?");
  for (const CLedgerFile& entry : files) {
    if (!file.Bind(entry.size).Bind(entry.digest).Bind(runId).Bind(entry.file).Run()) Fail();
    file.Reset();
  }
  CStatement run(m_db.get(), "UPDATE runs SET staged = 1 WHERE run = ?");
  if (!run.Bind(runId).Run()) Fail();
  transaction.Commit();
}

void CExportLedger::EndRun(const QString& runId) {
  if (!m_db) Qel::GenerateInternalError();
  // Every file is in place: settling the record is what the next run would do, done now.
  SettleRun(runId);
}

void CExportLedger::DropRun(const QString& runId) {
  if (!m_db) return;
  // Settling a run whose files are not in place removes its scratch files and its record.
  try {
    SettleRun(runId);
  } catch (const Qel::CException&) {
    // A full disk may take the room the record's removal needs. A ledger that holds nothing but the run's record
    // goes whole, its scratch files being gone; another keeps the record for the next run to settle.
    if (!HoldsOnly(runId)) throw;
    m_db.reset();
    const QString path = Path();
    for (const char* suffix : {"-wal", "-journal", ""}) QFile::remove(path + QLatin1String(suffix));
    return;
  }
  RemoveIfEmpty();
}

bool CExportLedger::HoldsOnly(const QString& runId) {
  CStatement any(m_db.get(),
                 "SELECT NOT EXISTS (SELECT 1 FROM documents) AND NOT EXISTS (SELECT 1 FROM runs WHERE run <> ?)");
  return any.Bind(runId).Next() && any.Number(0) != 0;
}

void CExportLedger::Forget(const QStringList& keys) {
  if (!m_db || keys.isEmpty()) return;
  {
    FormsController::CSqliteTransaction transaction(m_db.get(), [this] { Fail(); });
    CStatement forget(m_db.get(), "DELETE FROM documents WHERE key = ?");
    for (const QString& key : keys) {
      if (!forget.Bind(key).Run()) Fail();
      forget.Reset();
    }
    transaction.Commit();
  }
  // The statement is done with before the connection may go.
  RemoveIfEmpty();
}

void CExportLedger::ForgetDone(const QString& projectIdentifier,
                               const std::function<std::vector<int64_t>(const std::vector<int64_t>&)>& done) {
  if (!m_db) return;
  QStringList keys;
  {
    // What it says of files no longer there says nothing: each file looked at once, found from the one before it by
    // the index of files, so that the documents it holds are not read.
    QStringList gone;
    bool any = true;
    QString file;
    for (bool first = true; any; first = false) {
      CStatement next(m_db.get(),
                      first ? "SELECT min(file) FROM documents" : "SELECT min(file) FROM documents WHERE file > ?");
      if (!first) next.Bind(file);
      any = next.Next() && sqlite3_column_type(next.Handle(), 0) != SQLITE_NULL;
      if (next.Failed()) Fail();
      if (!any) break;
      file = next.Text(0);
      const QString target = Below(m_folder, file);
      if (target.isEmpty() || !QFileInfo(target).isFile()) gone << file;
    }
    if (!gone.isEmpty()) {
      FormsController::CSqliteTransaction transaction(m_db.get(), [this] { Fail(); });
      CStatement forget(m_db.get(), "DELETE FROM documents WHERE file = ?");
      for (const QString& file : gone) {
        if (!forget.Bind(file).Run()) Fail();
        forget.Reset();
      }
      transaction.Commit();
    }
  }
  // The project's keys are one range of the ledger's own order: "<project>:" up to the character after ':'.
  const QString prefix = ExportDocumentKey(projectIdentifier, 0).chopped(1);
  std::vector<int64_t> identities;
  {
    CStatement select(m_db.get(), "SELECT key FROM documents WHERE key >= ? AND key < ?");
    select.Bind(prefix).Bind(prefix.chopped(1) + QLatin1Char(';'));
    while (select.Next()) {
      bool ok = false;
      const int64_t identity = select.Text(0).mid(prefix.size()).toLongLong(&ok);
      if (ok) identities.push_back(identity);
    }
    if (select.Failed()) Fail();
  }
  if (!identities.empty())
    for (const int64_t identity : done(identities)) keys << ExportDocumentKey(projectIdentifier, identity);
  Forget(keys);
  RemoveIfEmpty();
}

void SplitDocumentsAlreadyThere(CExportLedger& ledger, int existingFileAction, FormsController::IBatch& batch,
                                const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents,
                                const QStringList& keys, Qel::CArray<Qel::CPtr<FormsController::IDocument>>& there,
                                Qel::CArray<Qel::CPtr<FormsController::IDocument>>& toWrite) {
  const bool adds = existingFileAction == FormsController::EFA_Append ||
                    existingFileAction == FormsController::EFA_AddSuffix ||
                    existingFileAction == FormsController::EFA_Ask;
  if (!adds || documents.IsEmpty()) {
    toWrite.insert(toWrite.end(), documents.begin(), documents.end());
    return;
  }
  if (keys.size() != documents.GetSize()) Qel::GenerateInternalError();
  // What the project holds now of each: its mark, its identity and the run recorded for it.
  const std::vector<bool> marks = FormsController::ReadExportMarks(&batch, documents);
  const std::vector<FormsController::CExportIdentity> identities =
      FormsController::ReadExportIdentities(&batch, documents);
  for (int i = 0; i < documents.GetSize(); ++i) {
    const QString run = marks[size_t(i)] ? QString() : ledger.HeldBy(keys[i]);
    const FormsController::CExportIdentity& identity = identities[size_t(i)];
    const bool believed = !run.isEmpty() && (identity.run == run || (identity.run.isEmpty() && !identity.own));
    if (believed)
      there.Add(documents[i]);
    else
      toWrite.Add(documents[i]);
  }
}

}  // namespace Export
