#include "HotFolder.h"

#include "QelError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSaveFile>
#include <QDateTime>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ScanManager {

namespace {

// A free name in the folder for the file name: "name.ext", then "name (2).ext", "name (3).ext" …
QString FreeName(const QString& folder, const QString& fileName) {
  const QFileInfo info(fileName);
  const QString base = info.completeBaseName();
  const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
  QString candidate = fileName;
  for (int n = 2; QFileInfo::exists(folder + QLatin1Char('/') + candidate) ||
                  QFileInfo::exists(folder + QLatin1Char('/') + candidate + QLatin1String(".reason.txt"));
       ++n)
    candidate = QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
  return folder + QLatin1Char('/') + candidate;
}

void MakeFolder(const QString& folder) {
  if (!QDir().mkpath(folder)) Qel::ThrowError(Qel::CError("MSG_SCN_HOT_FOLDER_CANNOT_CREATE").Param(folder));
}

void MoveFile(const QString& from, const QString& to) {
  QFile file(from);
  if (!file.rename(to))
    Qel::ThrowError(Qel::CError("MSG_SCN_HOT_FOLDER_CANNOT_MOVE").Param(from).Param(to).Param(file.errorString()));
}

QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// A file of the folder opened for reading, kept from being opened for writing while it is taken: it holds a read
// lease, which the system grants only while no process has the file open for writing, and which makes a writer
// that opens the file meanwhile wait until the lease is let go (or the system's lease-break time has passed).
class CTakenFile {
public:
  enum TState { Gone, Busy, Unreadable, Ready };

  explicit CTakenFile(const QString& path) : m_path(path) {
    // Non-blocking: a file under another program's write lease (a file server's) answers at once that it is busy.
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
      m_error = errno;
      m_state = m_error == ENOENT ? Gone : m_error == EWOULDBLOCK ? Busy : Unreadable;
      return;
    }
    if (::fstat(m_fd, &m_stat) != 0) {
      m_error = errno;
      m_state = Unreadable;
      return;
    }
    // Swapped for something else since it was listed: not a file of the folder to take.
    if (!S_ISREG(m_stat.st_mode)) {
      m_state = Gone;
      return;
    }
    // A break of the lease is told by a signal: one whose default is to be ignored, instead of SIGIO, which would
    // end the program.
    ::fcntl(m_fd, F_SETSIG, SIGURG);
    if (::fcntl(m_fd, F_SETLEASE, F_RDLCK) == 0) {
      m_leased = true;
      m_state = Ready;
    } else if (errno == EAGAIN) {
      m_state = Busy;
    } else {
      m_state = IsOpenForWritingByAProcess(path) ? Busy : Ready;
    }
  }
  ~CTakenFile() {
    if (m_fd < 0) return;
    if (m_leased) ::fcntl(m_fd, F_SETLEASE, F_UNLCK);
    ::close(m_fd);
  }
  CTakenFile(const CTakenFile&) = delete;
  CTakenFile& operator=(const CTakenFile&) = delete;

  TState State() const { return m_state; }
  QString Reason() const {
    return Qel::CError("MSG_SCN_HOT_FOLDER_CANNOT_READ").Param(m_path).Param(SystemError(m_error)).GetMessageText().Q();
  }

  // The key the file is committed under: its name, size and the SHA-256 of its content, and what tells this
  // delivery of it from any other of the same bytes: its device, inode and change time. The change time is set by
  // the system on every write, rename and new link, and nothing can set it back, so the key of a file left in the
  // folder by a stop after its commit is found again, while the same form delivered once more (after its document
  // was deleted, or into a second watched folder) is a new file that goes in again.
  QString Key() {
    QFile file;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (::lseek(m_fd, 0, SEEK_SET) != 0 || !file.open(m_fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle) ||
        !hash.addData(&file))
      Qel::ThrowError(Qel::CError("MSG_SCN_HOT_FOLDER_CANNOT_READ").Param(m_path).Param(file.errorString()));
    return QStringLiteral("%1|%2|%3|%4:%5:%6.%7")
        .arg(QFileInfo(m_path).fileName())
        .arg(qint64(m_stat.st_size))
        .arg(QString::fromLatin1(hash.result().toHex()))
        .arg(quint64(m_stat.st_dev))
        .arg(quint64(m_stat.st_ino))
        .arg(qint64(m_stat.st_ctim.tv_sec))
        .arg(qint64(m_stat.st_ctim.tv_nsec), 9, 10, QLatin1Char('0'));
  }

private:
  QString m_path;
  int m_fd = -1;
  int m_error = 0;
  struct stat m_stat {};
  bool m_leased = false;
  TState m_state = Unreadable;
};

}  // namespace

bool IsOpenForWritingByAProcess(const QString& path) {
  struct stat file {};
  if (::stat(QFile::encodeName(path).constData(), &file) != 0) return false;
  // Every descriptor of every process that may be looked at, by the inode it leads to and the mode it was opened in.
  QDirIterator processes(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
  while (processes.hasNext()) {
    const QString process = processes.next();
    bool isProcess = false;
    processes.fileName().toLongLong(&isProcess);
    if (!isProcess) continue;
    QDirIterator descriptors(process + QLatin1String("/fd"), QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    while (descriptors.hasNext()) {
      const QString descriptor = descriptors.next();
      struct stat target {};
      if (::stat(QFile::encodeName(descriptor).constData(), &target) != 0 || target.st_dev != file.st_dev ||
          target.st_ino != file.st_ino)
        continue;
      QFile info(process + QLatin1String("/fdinfo/") + descriptors.fileName());
      if (!info.open(QIODevice::ReadOnly)) continue;
      for (const QByteArray& line : info.readAll().split('\n')) {
        if (!line.startsWith("flags:")) continue;
        bool ok = false;
        const int flags = line.mid(6).trimmed().toInt(&ok, 8);
        if (ok && (flags & O_ACCMODE) != O_RDONLY) return true;
      }
    }
  }
  return false;
}

CHotFolderWatcher::CHotFolderWatcher(CHotFolderSettings settings, IHotFolderImporter& importer, TClock clock)
    : m_settings(std::move(settings)), m_importer(importer), m_clock(std::move(clock)) {
  if (!m_clock) {
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    m_clock = [timer] { return timer->elapsed(); };
  }
}

QString CHotFolderWatcher::ProcessedFolder() const {
  // A relative folder lies below the watched one.
  return QDir(m_settings.folder)
      .absoluteFilePath(m_settings.processedFolder.isEmpty() ? QStringLiteral("Done") : m_settings.processedFolder);
}

QString CHotFolderWatcher::ExceptionsFolder() const {
  return QDir(m_settings.folder)
      .absoluteFilePath(m_settings.exceptionsFolder.isEmpty() ? QStringLiteral("Errors") : m_settings.exceptionsFolder);
}

CHotFolderPass CHotFolderWatcher::Poll() {
  const QDir dir(m_settings.folder);
  if (m_settings.folder.isEmpty() || !dir.exists())
    Qel::ThrowError(Qel::CError("MSG_SCN_HOT_FOLDER_MISSING").Param(m_settings.folder));
  const qint64 now = m_clock();
  CHotFolderPass pass;
  QHash<QString, CSeen> seen;
  QStringList settled;
  // Links are left alone: a watched folder must not reach files elsewhere.
  const QFileInfoList files = dir.entryInfoList(m_settings.nameFilters, QDir::Files | QDir::NoSymLinks, QDir::Name);
  for (const QFileInfo& info : files) {
    if (!info.isFile()) continue;
    const QString path = info.absoluteFilePath();
    if (m_stop && m_stop()) {
      // Not looked at: seen anew next time.
      ++pass.waiting;
      continue;
    }
    const qint64 size = info.size();
    const qint64 modified = info.lastModified().toMSecsSinceEpoch();
    const auto old = m_seen.constFind(path);
    if (old == m_seen.constEnd() || old->size != size || old->modified != modified) {
      seen.insert(path, {size, modified, now});
      ++pass.waiting;
      continue;
    }
    if (now - old->since < m_settings.settleMs) {
      seen.insert(path, *old);
      ++pass.waiting;
      continue;
    }
    // Kept as seen: a file the range leaves here is taken by a later pass without settling again.
    seen.insert(path, *old);
    settled << path;
  }
  m_seen = std::move(seen);
  if (settled.size() < std::max(m_settings.minFiles, 1)) {
    pass.deferred = int(settled.size());
    return pass;
  }
  for (const QString& path : settled) {
    if (m_stop && m_stop()) {
      m_seen.remove(path);
      ++pass.waiting;
    } else if (pass.imported >= m_settings.maxFiles) {
      ++pass.deferred;
    } else {
      Take(path, now, pass);
    }
  }
  return pass;
}

void CHotFolderWatcher::Take(const QString& path, qint64 now, CHotFolderPass& pass) {
  const auto setAside = [&](const QString& reason) {
    SetAside(path, reason);
    ++pass.failed;
    if (m_report) m_report(path, reason);
  };
  bool imported = false;
  {
    CTakenFile file(path);
    switch (file.State()) {
    case CTakenFile::Gone:
      // Another program has taken the file since the folder was listed: it is no longer ours to report.
      m_seen.remove(path);
      return;
    case CTakenFile::Busy: {
      // A writer paused longer than the settle time: the file settles again once it is closed.
      m_seen[path].since = now;
      ++pass.waiting;
      return;
    }
    case CTakenFile::Unreadable:
      setAside(file.Reason());
      return;
    case CTakenFile::Ready:
      break;
    }
    QString key;
    try {
      key = file.Key();
    } catch (const Qel::CException& e) {
      setAside(e.GetMessageText().Q());
      return;
    }
    if (m_importer.IsImported(key)) {
      ++pass.finished;
    } else {
      try {
        m_importer.Import(path, key);
        imported = true;
      } catch (const Qel::CException& e) {
        setAside(e.GetMessageText().Q());
        return;
      }
    }
  }
  Finish(path);
  if (imported) ++pass.imported;
  if (m_report) m_report(path, QString());
}

void CHotFolderWatcher::Finish(const QString& path) {
  if (m_settings.deleteProcessed) {
    QFile file(path);
    if (!file.remove())
      Qel::ThrowError(Qel::CError("MSG_SCN_HOT_FOLDER_CANNOT_DELETE").Param(path).Param(file.errorString()));
    return;
  }
  const QString folder = ProcessedFolder();
  MakeFolder(folder);
  MoveFile(path, FreeName(folder, QFileInfo(path).fileName()));
}

void CHotFolderWatcher::SetAside(const QString& path, const QString& reason) {
  const QString folder = ExceptionsFolder();
  MakeFolder(folder);
  const QString target = FreeName(folder, QFileInfo(path).fileName());
  // The reason is written first: a stop in between leaves the file in place to be tried again, never a file
  // set aside without its reason.
  QSaveFile reasonFile(target + QLatin1String(".reason.txt"));
  if (!reasonFile.open(QIODevice::WriteOnly) || reasonFile.write(reason.toUtf8() + '\n') < 0 || !reasonFile.commit())
    Qel::ThrowError(
        Qel::CError("MSG_SCN_HOT_FOLDER_CANNOT_MOVE").Param(path).Param(target).Param(reasonFile.errorString()));
  MoveFile(path, target);
}

}  // namespace ScanManager
