#include "Dialogs/Common/OpenProjectDialog.h"

#include "QelFile.h"
#include "QelMessage.h"
#include "QelSetup.h"

#include <QDir>
#include <QFileInfo>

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
  const QString fallback = Qel::FileSystem::GetSpecialFolder(Qel::FileSystem::SF_SharedData).Q() +
                           QStringLiteral("Orvyn/Quorvant/9.0/Samples");
  QString root = Qel::CSetup<Qel::CUnicodeString>("Shell", "DemoSamplesPath", fallback, Qel::STT_Machine).Get().Q();
  root.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // A relative root would depend on where the program was started from.
  return QDir::isAbsolutePath(root) ? QDir::cleanPath(root) : fallback;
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
  if (!parent.isDir() || !parent.isWritable()) return Qel::CMessage("ERR_SH_NEW_PROJECT_FOLDER_NOT_WRITABLE", parent.filePath());
  if (info.exists() || info.isSymLink()) {
    // Only a plain empty folder may take the project: nothing of the user's is mixed with it or replaced.
    if (!info.isDir() || info.isSymLink() ||
        !QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty())
      return Qel::CMessage("ERR_SH_NEW_PROJECT_FOLDER_NOT_EMPTY", folder);
    if (!info.isWritable()) return Qel::CMessage("ERR_SH_NEW_PROJECT_FOLDER_NOT_WRITABLE", folder);
  }
  return {};
}
