#pragma once
// Which documents an export folder holds already. Each file export leaves beside its data files a ledger
// (".quorvant-exported", one line per document written: the run, the document's key, the file it went into,
// relative to the folder). A run that stopped after its files were in place and before its documents were marked
// exported left its documents there: the next run finds them in the ledger, marks them, and does not write them
// again. The data files themselves stay as they were, so that what reads them still does.

#include "EngineObjects.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

namespace Export {

// The name of the ledger inside an export folder.
extern const char* const ExportLedgerName;

// A document's key in every target: its project's identifier and its number there.
QString ExportDocumentKey(FormsController::IDocument& document);

// A new run's identifier (a random hexadecimal text of its own).
QString NewExportRunId();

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

  // How long an export waits for the folder (tests make it short); answers the wait before.
  static int SetWaitMilliseconds(int milliseconds);

private:
  int m_fd = -1;
};

class CExportLedger {
public:
  // Reads the folder's ledger (none: empty). A ledger that is no regular file, or larger than a ledger grows, is
  // refused with its path.
  explicit CExportLedger(const QString& folder);

  // Whether the run keeps the ledger: an export that adds to what is there (append, suffix) does, and any export
  // into a folder that has one, so that what it says stays true; an export that only rewrites its files into a
  // folder without one leaves none (nothing it writes can be given twice).
  bool IsKeptBy(int existingFileAction) const;

  // Whether the ledger says the document went into a file (relative to the folder) that is still there.
  bool Holds(const QString& key) const;

  // Forgets what the ledger says of the file: it is written afresh by this run.
  void ForgetFile(const QString& relativeFile);
  // Notes that the run wrote the document into the file.
  void Add(const QString& runId, const QString& key, const QString& relativeFile);

  // Writes the ledger as it stands now to a temporary file beside it (synced) and answers it; the caller puts it in
  // place together with its data files (PutInPlace), the ledger last, so that it never names a file not there.
  QString Stage() const;
  // The ledger's path.
  QString Path() const;
  // Writes the ledger in place at once (QSaveFile), for a data file written on its own.
  void Save() const;

private:
  struct CLine {
    QString run;
    QString key;
    QString file;
  };
  QString m_folder;
  bool m_there = false;
  std::vector<CLine> m_lines;
};

// Splits documents of an export into those the ledger of the folder says are there already (and that no one
// marked exported: a document marked before is exported again only because the user asked for it) and the rest,
// in their order. Only an export that adds to what is there (appending, or a new name beside an old file) can give
// a document twice; one that rewrites its files replaces what was there, so nothing is held back then.
void SplitDocumentsAlreadyThere(const CExportLedger& ledger, int existingFileAction,
                                const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents,
                                Qel::CArray<Qel::CPtr<FormsController::IDocument>>& there,
                                Qel::CArray<Qel::CPtr<FormsController::IDocument>>& toWrite);

}  // namespace Export
