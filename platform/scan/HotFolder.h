#pragma once
// Taking image files from a watched folder: a file is taken only once it has stopped changing and no process
// holds it open for writing, its pages are committed before it leaves the folder, and a failed file goes aside with
// the reason beside it.

#include <QHash>
#include <climits>
#include <QString>
#include <QStringList>
#include <functional>

namespace ScanManager {

struct CHotFolderSettings {
  QString folder;
  QStringList nameFilters{QStringLiteral("*.tif"), QStringLiteral("*.tiff"), QStringLiteral("*.png"),
                          QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.bmp"),
                          QStringLiteral("*.pdf")};
  // How long a file's size and time must stay the same before it is taken. A file some process still holds open
  // for writing is not taken however long it stays the same, and settles again once it is closed.
  qint64 settleMs = 2000;
  // Taken files are deleted instead of moved to the processed folder.
  bool deleteProcessed = false;
  // An FTP folder without TLS: only when its profile says so; else the login goes only over TLS.
  bool plainFtp = false;
  // Empty: the "Done" and "Errors" sub-folders of the watched folder; a relative path lies below it.
  QString processedFolder;
  QString exceptionsFolder;
  // How many files one pass may import: fewer settled files than the least are all left for a later pass, and
  // those beyond the most stay in the folder (taken in name order).
  int minFiles = 0;
  int maxFiles = INT_MAX;
};

// The side that puts a file's pages into a batch. Import must commit the pages together with the key in one
// transaction, or commit nothing and throw; IsImported answers from what was committed, so that a file whose
// pages went in just before the program stopped is not imported a second time.
class IHotFolderImporter {
public:
  virtual ~IHotFolderImporter() = default;
  virtual bool IsImported(const QString& key) = 0;
  virtual void Import(const QString& path, const QString& key) = 0;
};

struct CHotFolderPass {
  int imported = 0;  // taken and committed in this pass
  int finished = 0;  // committed in an earlier run, moved away now
  int failed = 0;    // moved to the exceptions folder
  int waiting = 0;   // still changing, not settled yet, or still open for writing
  int deferred = 0;  // settled, but left in the folder by the range of files per pass
};

class CHotFolderWatcher {
public:
  // Milliseconds of a clock that never goes back.
  using TClock = std::function<qint64()>;
  CHotFolderWatcher(CHotFolderSettings settings, IHotFolderImporter& importer, TClock clock = {});

  // One look at the folder; takes every file that has settled. A folder that is missing raises an error.
  CHotFolderPass Poll();

  // The range of files a pass imports (CHotFolderSettings::minFiles, maxFiles), changed between passes.
  void SetFileRange(int minFiles, int maxFiles) {
    m_settings.minFiles = minFiles;
    m_settings.maxFiles = maxFiles;
  }

  // Asked before each file is taken: true stops the pass there, the files left stay for the next one.
  void SetStopCheck(std::function<bool()> stop) { m_stop = std::move(stop); }
  // Told of each file taken: an empty reason when it went in (or had gone in before), else why it was set aside.
  void SetReport(std::function<void(const QString& path, const QString& reason)> report) {
    m_report = std::move(report);
  }

  QString ProcessedFolder() const;
  QString ExceptionsFolder() const;

private:
  struct CSeen {
    qint64 size;
    qint64 modified;
    qint64 since;
  };
  void Take(const QString& path, qint64 now, CHotFolderPass& pass);
  void Finish(const QString& path);
  void SetAside(const QString& path, const QString& reason);

  CHotFolderSettings m_settings;
  IHotFolderImporter& m_importer;
  TClock m_clock;
  QHash<QString, CSeen> m_seen;
  std::function<bool()> m_stop;
  std::function<void(const QString&, const QString&)> m_report;
};

// Whether a process of this machine holds the file open for writing, as far as this process may see: the
// descriptors of processes of other users are hidden from it unless it runs as root. What the watcher asks when
// the system refuses it a lease on the file (not its owner, or a file system without leases).
bool IsOpenForWritingByAProcess(const QString& path);

}  // namespace ScanManager
