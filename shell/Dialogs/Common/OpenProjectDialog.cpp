#include "Dialogs/Common/OpenProjectDialog.h"

#include "QelError.h"
#include "QelFile.h"
#include "QelMessage.h"
#include "QelSetup.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// The folder above a path, or empty when the path has no folder above it.
QString FolderAbove(const QString& path) {
  const QString clean = QDir::cleanPath(path);
  if (clean.isEmpty() || clean == QStringLiteral("/")) return {};
  const QFileInfo info(clean);
  const QString above = info.path();
  return above == clean || above == QStringLiteral(".") ? QString() : above;
}

}  // namespace

QString SamplesLanguageFolder(const QString& languageCode) {
  if (languageCode == u"en") return QStringLiteral("English");
  if (languageCode == u"ru") return QStringLiteral("Russian");
  if (languageCode == u"de") return QStringLiteral("German");
  if (languageCode == u"fr") return QStringLiteral("French");
  return {};
}

QString DemoSamplesRoot() {
  // Installed with the program, for every user: a user's own data folder holds no samples.
  const QString fallback = QDir(Qel::FileSystem::GetDataDir().Q()).filePath(QStringLiteral("Samples"));
  QString root = Qel::CSetup<Qel::CUnicodeString>("Shell", "DemoSamplesPath", fallback, Qel::STT_Machine).Get().Q();
  root.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // A relative root would depend on where the program was started from.
  return QDir::isAbsolutePath(root) ? QDir::cleanPath(root) : fallback;
}

bool IsSampleProject(const QString& projectFile) {
  const QString root = QFileInfo(DemoSamplesRoot()).canonicalFilePath();
  const QString file = QFileInfo(projectFile).canonicalFilePath();
  return !root.isEmpty() && !file.isEmpty() && file.startsWith(root + u'/');
}

namespace {

// What a sample may hold: more is no sample of ours.
constexpr qint64 kMaxSampleBytes = 512 * 1024 * 1024;
constexpr int kMaxSampleEntries = 10000;

// The files and folders below a sample's folder, relative to it, folders first; a link, a device or a pipe is refused.
QStringList SampleEntries(const QString& folder) {
  QStringList entries;
  qint64 bytes = 0;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo info = it.fileInfo();
    if (info.isSymLink() || !(info.isDir() || info.isFile()))
      throw Qel::CFileException(path, "it is no plain file of a sample project");
    if (info.isFile()) bytes += info.size();
    if (bytes > kMaxSampleBytes || entries.size() >= kMaxSampleEntries)
      throw Qel::CFileException(folder, "it holds more than a sample project");
    entries << QDir(folder).relativeFilePath(path);
  }
  // A folder is made before what it holds.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const QString& a, const QString& b) { return a.count(u'/') < b.count(u'/'); });
  return entries;
}

}  // namespace

QString CopySampleProject(const QString& projectFile) {
  const QFileInfo file(projectFile);
  const QString source = file.absolutePath();
  const QString name = QFileInfo(source).fileName();
  const QString documents = QDir(Qel::FileSystem::GetSpecialFolder(Qel::FileSystem::SF_Documents, true).Q())
                                .filePath(QStringLiteral("Quorvant Samples"));
  if (!QDir().mkpath(documents)) throw Qel::CFileException(documents, "the folder cannot be made");
  QString target = QDir(documents).filePath(name);
  for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
    target = QDir(documents).filePath(QStringLiteral("%1 %2").arg(name).arg(n));
  const QStringList entries = SampleEntries(source);
  // Made under a name of its own and moved into place whole: a copy cut short is never taken for a sample.
  QTemporaryDir partial(QDir(documents).filePath(QStringLiteral(".copying-XXXXXX")));
  if (!partial.isValid()) throw Qel::CFileException(documents, partial.errorString());
  for (const QString& entry : entries) {
    const QString from = QDir(source).filePath(entry), to = QDir(partial.path()).filePath(entry);
    if (QFileInfo(from).isDir()) {
      if (!QDir().mkpath(to)) throw Qel::CFileException(to, "the folder cannot be made");
    } else if (!QFile::copy(from, to)) {
      throw Qel::CFileException(to, "the file cannot be copied");
    } else {
      // The installed sample is read-only; its copy is the user's to work on.
      QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::WriteOwner);
    }
  }
  if (!QDir().rename(partial.path(), target)) throw Qel::CFileException(target, "the copy cannot be put in place");
  partial.setAutoRemove(false);
  return QDir(target).filePath(file.fileName());
}

QString ProjectDialogStartFolder(TProjectDialogMode mode, const QString& lastProjectDirectory,
                                 const QString& lastOpenDirectory) {
  switch (mode) {
  case PDM_Open: {
    if (!lastProjectDirectory.isEmpty()) return lastProjectDirectory;
    const QString language = SamplesLanguageFolder(Qel::GetCurrentLanguageCode().Q());
    QString samples = QDir(DemoSamplesRoot()).filePath(QStringLiteral("Quorvant"));
    if (!language.isEmpty()) samples = QDir(samples).filePath(language);
    return QFileInfo(samples).isDir() ? samples : QDir::homePath();
  }
  case PDM_Create:
    // The program's own folder is no place for projects here: the home folder stands in for it.
    return lastOpenDirectory.isEmpty() ? QDir::homePath() : lastOpenDirectory;
  }
  Qel::GenerateInternalError();
}

void RememberProjectFolders(TProjectDialogMode mode, const QString& chosen, Qel::CUnicodeString& lastProjectDirectory,
                            Qel::CUnicodeString& lastOpenDirectory) {
  QString project;
  switch (mode) {
  case PDM_Open:
    if (chosen.isEmpty()) return;
    project = FolderAbove(chosen);
    break;
  case PDM_Create:
    project = chosen.isEmpty() ? QString() : QDir::cleanPath(chosen);
    lastProjectDirectory = project;
    if (project.isEmpty()) return;
    lastOpenDirectory = FolderAbove(project);
    return;
  default:
    Qel::GenerateInternalError();
  }
  lastProjectDirectory = project;
  lastOpenDirectory = FolderAbove(project);
}

void SplitNewProjectPath(const QString& chosen, QString& folder, QString& name) {
  QString path = QDir::cleanPath(chosen);
  if (path.endsWith(QStringLiteral(".qvproj"), Qt::CaseInsensitive)) path.chop(7);
  folder = path;
  name = QFileInfo(path).fileName();
}

Qel::CUnicodeString CheckNewProjectFolder(const QString& folder) {
  const QFileInfo info(folder);
  if (folder.isEmpty() || info.fileName().isEmpty() || !Qel::FileSystem::CheckName(info.fileName()))
    return Qel::CMessage("ERR_SH_NEW_PROJECT_BAD_NAME", info.fileName());
  const QFileInfo parent(info.path());
  if (!parent.isDir() || !parent.isWritable())
    return Qel::CMessage("ERR_SH_NEW_PROJECT_FOLDER_NOT_WRITABLE", parent.filePath());
  if (info.exists() || info.isSymLink()) {
    // Only a plain empty folder may take the project: nothing of the user's is mixed with it or replaced.
    if (!info.isDir() || info.isSymLink() ||
        !QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty())
      return Qel::CMessage("ERR_SH_NEW_PROJECT_FOLDER_NOT_EMPTY", folder);
    if (!info.isWritable()) return Qel::CMessage("ERR_SH_NEW_PROJECT_FOLDER_NOT_WRITABLE", folder);
  }
  return {};
}
