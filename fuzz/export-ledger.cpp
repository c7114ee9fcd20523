// The ledger an export finds in its folder: the first byte of the input chooses whether the rest is the earlier text
// ledger (taken in line by line) or the SQLite ledger (its header and schema read without changing anything, opened
// only as ours, and what runs that stopped recorded settled from the folder's files); then a document is looked up and
// the project's documents forgotten. Nothing of it may lead outside the folder, and nothing of it outlives the ledger.

#include "ExportLedger.h"
#include "FuzzSupport.h"
#include "QelError.h"

#include <QDir>
#include <QFile>

QV_FUZZ_TARGET(export_ledger) {
  QvFuzz::Start();
  if (size == 0) return 0;
  const QString folder = QvFuzz::Folder();
  for (const char* name :
       {".quorvant-exported", ".quorvant-exported.db", ".quorvant-exported.db-wal", ".quorvant-exported.db-journal"})
    QFile::remove(QDir(folder).filePath(QLatin1String(name)));
  QvFuzz::WriteFile((data[0] & 1) ? QStringLiteral(".quorvant-exported.db") : QStringLiteral(".quorvant-exported"),
                    QvFuzz::Bytes(data + 1, size - 1));
  try {
    Export::CExportLedger ledger(folder, true);
    static_cast<void>(ledger.HeldBy(Export::ExportDocumentKey(QStringLiteral("project"), 1)));
    // What a run of the project forgets: every document of it the ledger names, as marked.
    ledger.ForgetDone(QStringLiteral("project"), [](const std::vector<int64_t>& identities) { return identities; });
  } catch (const Qel::CException&) {
    // Refused with its path: what the reader does with a file that is none of its own.
  }
  return 0;
}
