#include "ExportLedger.h"

#include "DataWriters.h"
#include "ExportOptions.h"
#include "QelError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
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
