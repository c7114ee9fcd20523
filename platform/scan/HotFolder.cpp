#include "HotFolder.h"

#include "QelError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSaveFile>
#include <QDateTime>
#include <algorithm>
#include <memory>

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

}  // namespace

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

QString CHotFolderWatcher::FileKey(const QString& path) {
  QFile file(path);
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
    Qel::ThrowError(Qel::CError("MSG_SCN_HOT_FOLDER_CANNOT_READ").Param(path).Param(file.errorString()));
  return QStringLiteral("%1|%2|%3")
      .arg(QFileInfo(path).fileName())
      .arg(file.size())
      .arg(QString::fromLatin1(hash.result().toHex()));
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
      Take(path, pass);
    }
  }
  return pass;
}

void CHotFolderWatcher::Take(const QString& path, CHotFolderPass& pass) {
  // Another program may have taken the file since the folder was listed: it is no longer ours to report.
  if (!QFileInfo(path).isFile()) return;
  QString key;
  try {
    key = FileKey(path);
  } catch (const Qel::CException& e) {
    SetAside(path, e.GetMessageText().Q());
    ++pass.failed;
    if (m_report) m_report(path, e.GetMessageText().Q());
    return;
  }
  bool imported = false;
  if (m_importer.IsImported(key)) {
    ++pass.finished;
  } else {
    try {
      m_importer.Import(path, key);
      imported = true;
    } catch (const Qel::CException& e) {
      SetAside(path, e.GetMessageText().Q());
      ++pass.failed;
      if (m_report) m_report(path, e.GetMessageText().Q());
      return;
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
