#pragma once
// What an export folder holds of which documents, and what a run into it was about to write. Each file export keeps
// beside its files a small SQLite ledger (".quorvant-exported.db"):
// - before it writes anything, the run records its files (each named relative to the folder, with the documents
//   whose rows it holds) and the folders its temporary files go to; once every temporary is whole and synced, and
//   before the first one is put in place, what each holds (its size and SHA-256);
// - once its files are in place, their documents go into the ledger and the run's record goes;
// - once its documents are marked exported, the ledger forgets them again, and an empty ledger is removed.
// A run that stopped on the way (killed, a power cut) left its record: the next export into the folder settles it
// from the files themselves. A file whose target holds what the run recorded for it is in place and its documents
// are taken as written (the next run marks them instead of writing them again); any other file is as it was; the
// temporaries and the links to older files of the run are removed. So every document is in the folder's files once,
// whenever a run stopped. The ledger stays as small as the runs that stopped before they were marked, and a document
// is looked up by its key. A ledger of the earlier text form (".quorvant-exported", a line per document: run, key,
// file) is taken in once, line by line, and removed.

#include "EngineObjects.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <set>
#include <vector>

struct sqlite3;

namespace Export {

// The names inside an export folder: the ledger, and the earlier text ledger that is taken in.
extern const char* const ExportLedgerName;
extern const char* const TextLedgerName;

// A document's key in a folder's ledger: its project's identifier (the same on every station and worker of a server
// project) and its identity (FormsController::CExportIdentity: its own random number, or the number of a document made
// before there were such numbers).
QString ExportDocumentKey(FormsController::IDocument& document);
QString ExportDocumentKey(const QString& projectIdentifier, int64_t identity);
// The keys of documents of the batch, read together.
QStringList ExportDocumentKeys(FormsController::IBatch& batch,
                               const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents);
// The project's identifier of a document (its batch's project's).
QString ExportProjectIdentifier(FormsController::IDocument& document);

// What an export tells while it waits for a target another export holds (a folder, a database file): the innermost
// scope open on the calling thread hears, every half second or so, what is waited for and how long it has been; an
// answer of false gives the wait up (the export is then refused as when the wait ran out). Without a scope the wait
// runs to its bound.
class CExportWaitScope {
public:
  explicit CExportWaitScope(std::function<bool(const QString& target, int waitedMilliseconds)> listener);
  ~CExportWaitScope();
  CExportWaitScope(const CExportWaitScope&) = delete;
  CExportWaitScope& operator=(const CExportWaitScope&) = delete;

private:
  std::function<bool(const QString&, int)> m_listener;
  CExportWaitScope* m_outer;
  friend bool ReportExportWait(const QString& target, int waitedMilliseconds);
};
// Called by a wait: whether to go on waiting.
bool ReportExportWait(const QString& target, int waitedMilliseconds);
// How long a wait goes between two reports to its scope: a listener that keeps the program's events going may run
// them for about that long each time.
int ExportWaitReportMilliseconds();
// How long an export waits at most for a target another export holds (tests make it short); answers the bound before.
int SetExportWaitMilliseconds(int milliseconds);
int ExportWaitMilliseconds();

// A new run's identifier (sixteen hexadecimal digits of its own).
QString NewExportRunId();
// The temporary name of a run's file beside its target, and the name the older file keeps meanwhile: both carry
// the run's identifier, so that settling the run finds every one of them and nothing else. `n` tells apart several
// of the run's names in one folder.
QString RunTemporaryName(const QString& target, const QString& runId, int n);
QString RunKeptName(const QString& target, const QString& runId, int n);
// Whether a file name is one of the run's temporaries or kept links.
bool IsRunScratchName(const QString& fileName, const QString& runId);

// Holds an export folder for one export from reading its ledger until its files and ledger are in place, so that
// two exports into one folder at once (two workers, a worker and a station) do not each start from the same file
// and ledger and put back only their own rows. The hold is the folder's own advisory lock: it leaves nothing in the
// folder and goes with the process. A folder whose file system has no such locks is written as before.
class CExportFolderLock {
public:
  // Waits a while for another export to finish with the folder (telling the innermost CExportWaitScope), then
  // refuses with the folder's name.
  explicit CExportFolderLock(const QString& folder);
  ~CExportFolderLock();
  CExportFolderLock(const CExportFolderLock&) = delete;
  CExportFolderLock& operator=(const CExportFolderLock&) = delete;
  bool IsHeld() const { return m_fd >= 0; }

  // How long an export waits for the folder (SetExportWaitMilliseconds); answers the wait before.
  static int SetWaitMilliseconds(int milliseconds) { return SetExportWaitMilliseconds(milliseconds); }

private:
  int m_fd = -1;
};

// What one export run (RunExportPlan) decides by: the documents that were marked exported already when they were
// chosen (the user asked for them again), and those the run has marked itself since. Open on the thread for the
// run; the exports under it read the marks again under their target's lock and leave out what another program or
// station marked meanwhile.
class CExportRunScope {
public:
  explicit CExportRunScope(std::set<int64_t> exportedWhenChosen);
  ~CExportRunScope();
  CExportRunScope(const CExportRunScope&) = delete;
  CExportRunScope& operator=(const CExportRunScope&) = delete;
  // The innermost scope open on the calling thread, or null.
  static CExportRunScope* Current();
  bool MarkedByRun(int64_t document) const { return m_marked.count(document) != 0; }
  bool ExportedWhenChosen(int64_t document) const { return m_again.count(document) != 0; }
  void AddMarked(int64_t document) { m_marked.insert(document); }
  // Documents the run left out because another export marked them meanwhile.
  int TakenElsewhere() const { return m_elsewhere; }
  void AddTakenElsewhere(int count) { m_elsewhere += count; }

private:
  std::set<int64_t> m_again, m_marked;
  int m_elsewhere = 0;
  CExportRunScope* m_outer;
};

// The marks of documents as an export finds them when it starts, before it waits for its target: which of them the
// user asked for again. Inside a run scope, the scope's choice.
std::vector<bool> MarksWhenChosen(FormsController::IBatch& batch,
                                  const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents);
// Under the target's lock: the documents of the batch to write, without those another program or station on the
// project marked exported since they were chosen (`whenChosen`, MarksWhenChosen), read from what the project holds
// now. A document marked when it was chosen, or marked by this run (its earlier profiles), stays.
Qel::CArray<Qel::CPtr<FormsController::IDocument>> LeaveOutTakenElsewhere(
    FormsController::IBatch& batch, const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents,
    const std::vector<bool>& whenChosen);
// Marks the documents exported (FormsController::MarkDocumentsExported) and tells the run scope.
void MarkExported(FormsController::IBatch& batch, const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents);

// One file of a run: its path relative to the ledger's folder, whether it holds only this run's documents (written
// afresh: what the ledger said of it before is forgotten), and the keys of the documents whose rows it holds.
struct CLedgerFile {
  QString file;
  bool rewrite = false;
  QStringList keys;
  // Once staged: what the temporary holds, its size and SHA-256.
  qint64 size = 0;
  QByteArray digest;
};

// The ledger's connection, closed when its holder goes (whatever statement of it is still open then).
struct CLedgerConnectionClose {
  void operator()(sqlite3* connection) const;
};

class CExportLedger {
public:
  // Opens the folder's ledger when there is one and settles what runs that stopped left there; takes in a text
  // ledger. `held`: the folder lock is held, so that an empty ledger may be removed. A ledger that is no regular
  // file, or none of ours, is refused with its path, and left as it was: it is read as ours only once its own header
  // and a reading that changes nothing of it (no write-ahead log made beside it) found it to be one, and every
  // connection to it runs no trigger, view or extension.
  CExportLedger(const QString& folder, bool held);
  ~CExportLedger();
  CExportLedger(const CExportLedger&) = delete;
  CExportLedger& operator=(const CExportLedger&) = delete;

  // The run by which the ledger says the document went into a file (below the folder) that is still there; empty
  // when it says nothing of the document (or only of a file that is gone).
  QString HeldBy(const QString& key);
  bool Holds(const QString& key) { return !HeldBy(key).isEmpty(); }

  // Before the run writes anything: its files with their documents, and the folders (relative, "" for the folder
  // itself) its temporaries and kept links go to. Durable when it returns.
  void BeginRun(const QString& runId, const std::vector<CLedgerFile>& files, const QStringList& folders);
  // Every temporary whole and synced, none in place yet: what each holds (CLedgerFile::size, digest). Durable.
  void StageRun(const QString& runId, const std::vector<CLedgerFile>& files);
  // Every file in place: its documents are in the ledger, the run's record goes. Durable.
  void EndRun(const QString& runId);
  // The run put nothing in place (it failed or was refused): its record goes, once its scratch files are gone.
  void DropRun(const QString& runId);
  // The documents are marked exported: the ledger need not hold them any more.
  void Forget(const QStringList& keys);
  // Forgets the documents of the project (by its identifier) that `done` answers are marked exported (given their
  // identities): a run stopped between its marks and forgetting them left them here. A document `done` does not know
  // stays: a copy of the project (of the same identifier) may have written it. What the ledger says of files no
  // longer there goes too.
  void ForgetDone(const QString& projectIdentifier,
                  const std::function<std::vector<int64_t>(const std::vector<int64_t>&)>& done);

  QString Path() const;

private:
  bool Open(bool create);
  // Checks, with the connection's own statements, that the database holds the ledger's schema and nothing else.
  bool IsOwnSchema() const;
  void Exec(const char* sql);
  void Settle();
  void SettleRun(const QString& runId);
  void TakeInTextLedger();
  void RemoveIfEmpty();
  bool HoldsOnly(const QString& runId);
  [[noreturn]] void Fail() const;

  QString m_folder;
  bool m_held = false;
  std::unique_ptr<sqlite3, CLedgerConnectionClose> m_db;
};

// Splits documents of an export (with their keys, ExportDocumentKeys) into those the ledger of the folder says are
// there already (and that no one marked exported: a document marked before is exported again only because the user
// asked for it) and the rest, in their order. The ledger is believed for a document only when its project recorded
// the run the ledger names for it (FormsController::RecordExportRun): a ledger planted in the folder marks nothing.
// A document made before documents had identities of their own, for which its project recorded no run, is believed
// as before. Only an export that adds to what is there (appending, or a new name beside an old file) can give a
// document twice; one that rewrites its files replaces what was there, so nothing is held back then.
void SplitDocumentsAlreadyThere(CExportLedger& ledger, int existingFileAction, FormsController::IBatch& batch,
                                const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents,
                                const QStringList& keys, Qel::CArray<Qel::CPtr<FormsController::IDocument>>& there,
                                Qel::CArray<Qel::CPtr<FormsController::IDocument>>& toWrite);

// The text ledger's lines as the ledger takes them in (run, key, file); a line cut short or of another making is
// passed over. For the reader's fuzz target.
struct CTextLedgerLine {
  QString run, key, file;
};
bool ParseTextLedgerLine(const QByteArray& line, CTextLedgerLine& parsed);

}  // namespace Export
