#include "ExportLedger.h"

#include "DataWriters.h"
#include "ExportOptions.h"
#include "QelError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QDeadlineTimer>
#include <algorithm>
#include <QSaveFile>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Export {

const char* const ExportLedgerName = ".quorvant-exported";

namespace {

// A ledger of a few million documents; a larger file is none of ours.
constexpr qint64 MaxLedgerBytes = 256LL * 1024 * 1024;

QByteArray LedgerText(const QString& run, const QString& key, const QString& file) {
  // Tabs and line breaks never occur in the three (a run and a key are ours, a file name here holds none of them).
  return (run + u'\t' + key + u'\t' + file + u'\n').toUtf8();
}

bool SafeField(const QString& text) {
  return !text.isEmpty() && !text.contains(u'\t') && !text.contains(u'\n') && !text.contains(u'\r');
}

}  // namespace

namespace {
// Long enough for another station's or worker's export of a batch into the folder.
int folderWaitMilliseconds = 120 * 1000;
}  // namespace

int CExportFolderLock::SetWaitMilliseconds(int milliseconds) {
  return std::exchange(folderWaitMilliseconds, std::max(milliseconds, 0));
}

CExportFolderLock::CExportFolderLock(const QString& folder) {
  const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
  m_fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder not there is refused by what reads it next, with its own message.
  if (m_fd < 0) return;
  const QDeadlineTimer deadline(folderWaitMilliseconds);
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
    if (deadline.hasExpired()) {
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

QString ExportDocumentKey(FormsController::IDocument& document) {
  const Qel::CPtr<FormsController::IBatch> batch = document.GetBatch();
  const Qel::CPtr<FormsController::IProject> project = batch ? batch->GetProject() : nullptr;
  const QString projectId = project ? project->GetIdentifier().Q() : QString();
  return (projectId.isEmpty() ? QStringLiteral("-") : projectId) + u':' + QString::number(document.GetId());
}

QString NewExportRunId() {
  return QStringLiteral("%1%2")
      .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'))
      .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

CExportLedger::CExportLedger(const QString& folder) : m_folder(QDir::cleanPath(folder)) {
  const QString path = Path();
  const QFileInfo info(path);
  if (!info.exists() && !info.isSymLink()) return;
  if (info.isSymLink() || !info.isFile() || info.size() > MaxLedgerBytes)
    Qel::ThrowError(Qel::CError("MSG_EXP_EXISTING_FILE_UNREADABLE").Param(path));
  m_there = true;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) Qel::ThrowError(Qel::CError("MSG_EXP_EXISTING_FILE_UNREADABLE").Param(path));
  const QByteArray bytes = file.read(MaxLedgerBytes + 1);
  for (const QByteArray& line : bytes.split('\n')) {
    const QStringList parts = QString::fromUtf8(line).split(u'\t');
    // A line cut short by a crash, or one of another making, says nothing.
    if (parts.size() != 3 || !SafeField(parts[0]) || !SafeField(parts[1]) || !SafeField(parts[2])) continue;
    m_lines.push_back({parts[0], parts[1], parts[2]});
  }
}

bool CExportLedger::IsKeptBy(int existingFileAction) const {
  return m_there || existingFileAction == FormsController::EFA_Append ||
         existingFileAction == FormsController::EFA_AddSuffix || existingFileAction == FormsController::EFA_Ask;
}

QString CExportLedger::Path() const { return m_folder + u'/' + QLatin1String(ExportLedgerName); }

bool CExportLedger::Holds(const QString& key) const {
  for (const CLine& line : m_lines) {
    if (line.key != key) continue;
    const QFileInfo file(QDir(m_folder).filePath(line.file));
    // Only a file below the folder counts, and only while it is there.
    if (QDir::cleanPath(file.absoluteFilePath()).startsWith(m_folder + u'/') && file.isFile()) return true;
  }
  return false;
}

void CExportLedger::ForgetFile(const QString& relativeFile) {
  std::erase_if(m_lines, [&](const CLine& line) { return line.file == relativeFile; });
}

void CExportLedger::Add(const QString& runId, const QString& key, const QString& relativeFile) {
  if (!SafeField(runId) || !SafeField(key) || !SafeField(relativeFile)) Qel::GenerateInternalError();
  m_lines.push_back({runId, key, relativeFile});
}

QString CExportLedger::Stage() const {
  const QString temporary = QStringLiteral("%1/.%2.%3.part")
                                .arg(m_folder, QString::fromLatin1(ExportLedgerName + 1))
                                .arg(QRandomGenerator::global()->generate64(), 0, 16);
  QFile file(temporary);
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
    Qel::ThrowError(Qel::CError("MSG_EXP_WRITE_FAILED").Param(temporary).Param(file.errorString()));
  bool ok = true;
  for (const CLine& line : m_lines) ok = ok && file.write(LedgerText(line.run, line.key, line.file)) >= 0;
  ok = ok && file.flush() && ::fsync(file.handle()) == 0;
  if (!ok) {
    const QString reason = file.errorString();
    file.close();
    QFile::remove(temporary);
    Qel::ThrowError(Qel::CError("MSG_EXP_WRITE_FAILED").Param(temporary).Param(reason));
  }
  file.close();
  return temporary;
}

void CExportLedger::Save() const {
  QSaveFile file(Path());
  if (!file.open(QIODevice::WriteOnly))
    Qel::ThrowError(Qel::CError("MSG_EXP_WRITE_FAILED").Param(Path()).Param(file.errorString()));
  for (const CLine& line : m_lines) file.write(LedgerText(line.run, line.key, line.file));
  if (!file.commit()) Qel::ThrowError(Qel::CError("MSG_EXP_WRITE_FAILED").Param(Path()).Param(file.errorString()));
  SyncFolder(m_folder);
}

void SplitDocumentsAlreadyThere(const CExportLedger& ledger, int existingFileAction,
                                const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents,
                                Qel::CArray<Qel::CPtr<FormsController::IDocument>>& there,
                                Qel::CArray<Qel::CPtr<FormsController::IDocument>>& toWrite) {
  const bool adds = existingFileAction == FormsController::EFA_Append ||
                    existingFileAction == FormsController::EFA_AddSuffix ||
                    existingFileAction == FormsController::EFA_Ask;
  for (const auto& document : documents) {
    if (adds && !document->IsExported() && ledger.Holds(ExportDocumentKey(*document)))
      there.Add(document);
    else
      toWrite.Add(document);
  }
}

}  // namespace Export
