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
#include <vector>

struct sqlite3;

namespace Export {

// The names inside an export folder: the ledger, and the earlier text ledger that is taken in.
extern const char* const ExportLedgerName;
extern const char* const TextLedgerName;

// A document's key in every target: its project's identifier (the same on every station and worker of a server
// project) and its number there.
QString ExportDocumentKey(FormsController::IDocument& document);
QString ExportDocumentKey(const QString& projectIdentifier, int64_t document);
// The project's identifier of a document (its batch's project's).
QString ExportProjectIdentifier(FormsController::IDocument& document);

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
  // Waits a while for another export to finish with the folder, then refuses with the folder's name.
  explicit CExportFolderLock(const QString& folder);
  ~CExportFolderLock();
  CExportFolderLock(const CExportFolderLock&) = delete;
  CExportFolderLock& operator=(const CExportFolderLock&) = delete;
  bool IsHeld() const { return m_fd >= 0; }

  // How long an export waits for the folder (tests make it short); answers the wait before.
  static int SetWaitMilliseconds(int milliseconds);

private:
  int m_fd = -1;
};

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

class CExportLedger {
public:
  // Opens the folder's ledger when there is one and settles what runs that stopped left there; takes in a text
  // ledger. `held`: the folder lock is held, so that an empty ledger may be removed. A ledger that is no regular
  // file, or none of ours, is refused with its path.
  CExportLedger(const QString& folder, bool held);
  ~CExportLedger();
  CExportLedger(const CExportLedger&) = delete;
  CExportLedger& operator=(const CExportLedger&) = delete;

  // Whether the ledger says the document went into a file (below the folder) that is still there.
  bool Holds(const QString& key);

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
  // Forgets the documents of the project (by its identifier) that `done` answers are marked exported or gone (given
  // their numbers): a run stopped between its marks and forgetting them left them here.
  void ForgetDone(const QString& projectIdentifier,
                  const std::function<std::vector<int64_t>(const std::vector<int64_t>&)>& done);

  QString Path() const;

private:
  bool Open(bool create);
  void Exec(const char* sql);
  void Settle();
  void SettleRun(const QString& runId);
  void TakeInTextLedger();
  void RemoveIfEmpty();
  bool HoldsOnly(const QString& runId);
  [[noreturn]] void Fail() const;

  QString m_folder;
  bool m_held = false;
  sqlite3* m_db = nullptr;
};

// Splits documents of an export into those the ledger of the folder says are there already (and that no one
// marked exported: a document marked before is exported again only because the user asked for it) and the rest,
// in their order. Only an export that adds to what is there (appending, or a new name beside an old file) can give
// a document twice; one that rewrites its files replaces what was there, so nothing is held back then.
void SplitDocumentsAlreadyThere(CExportLedger& ledger, int existingFileAction,
                                const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents,
                                Qel::CArray<Qel::CPtr<FormsController::IDocument>>& there,
                                Qel::CArray<Qel::CPtr<FormsController::IDocument>>& toWrite);

// The text ledger's lines as the ledger takes them in (run, key, file); a line cut short or of another making is
// passed over. For the reader's fuzz target.
struct CTextLedgerLine {
  QString run, key, file;
};
bool ParseTextLedgerLine(const QByteArray& line, CTextLedgerLine& parsed);

}  // namespace Export
