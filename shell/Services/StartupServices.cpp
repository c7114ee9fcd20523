#include "Services/StartupServices.h"

#include "Services/StationState.h"
#include "Services/StationType.h"
#include "QelError.h"
#include "QelFile.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "QelSystem.h"
#include "Unsup/TraceLog.h"

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QSettings>
#include <QSysInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

namespace {

constexpr auto kServiceName = "org.quorvant.Workstation";
constexpr auto kInstallationKey = "SOFTWARE\\Orvyn\\Quorvant\\9.0\\InstallationInfo";
// The marker holds one short line; anything longer is not the installation's.
constexpr qint64 kMaxMarkerSize = 256;

Qel::CSetup<Qel::CUnicodeString> LastRunInstallation() {
  return {"Shell\\StartUp", "LastRunInstallationDateTime", Qel::CUnicodeString()};
}

// Language codes are the object library's two-letter codes; the user's is empty until chosen.
Qel::CSetup<Qel::CUnicodeString> UserInterfaceLanguage() {
  return {"Lumo Objects", "InterfaceLanguage", Qel::CUnicodeString()};
}
Qel::CSetup<Qel::CUnicodeString> MachineInterfaceLanguage() {
  return {"Lumo Objects", "InterfaceLanguage", Qel::CUnicodeString("en"), Qel::STT_Machine};
}
Qel::CSetup<bool> DisableDebugging() { return {"Shell\\Script", "DisableDebuging", false}; }

// Desktop entries and session-bus service files parse Exec alike: a double-quoted argument with \ " ` $
// escaped. A line end cannot be written safely at all.
QString QuoteExecArgument(const QString& path) {
  if (path.contains(u'\n') || path.contains(u'\r')) throw Qel::CFileException(path, "the path holds a line end");
  QString quoted;
  for (QChar c : path) {
    if (c == u'\\' || c == u'"' || c == u'`' || c == u'$') quoted += u'\\';
    quoted += c;
  }
  return u'"' + quoted + u'"';
}

void WriteFileAtomically(const QString& path, const QByteArray& content) {
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) throw Qel::CFileException(path, "its folder cannot be created");
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
    throw Qel::CFileException(path, file.errorString());
}

void RemoveIfPresent(const QString& path) {
  QFileInfo info(path);
  if (!info.exists() && !info.isSymLink()) return;
  if (!QFile::remove(path)) throw Qel::CFileException(path, "it cannot be removed");
}

}  // namespace

Qel::CUnicodeString ReadInstallationDateTime() {
  const QString marker = QStandardPaths::locate(QStandardPaths::GenericConfigLocation, "Orvyn/Quorvant-9.0.installed");
  const QFileInfo info(marker);
  if (marker.isEmpty() || !info.isFile() || info.size() > kMaxMarkerSize) return "Undefined";
  QFile file(marker);
  if (!file.open(QIODevice::ReadOnly)) return "Undefined";
  const QString line = QString::fromUtf8(file.read(kMaxMarkerSize)).section(u'\n', 0, 0).trimmed();
  return line.isEmpty() ? Qel::CUnicodeString("Undefined") : Qel::CUnicodeString(line);
}

bool CheckNewInstallation() {
  const Qel::CUnicodeString installed = ReadInstallationDateTime();
  auto lastRun = LastRunInstallation();
  if (lastRun.Get() == installed) return false;
  lastRun = installed;
  return true;
}

void SelectInterfaceLanguage(bool newInstallation) {
  auto user = UserInterfaceLanguage();
  Qel::CUnicodeString code = user.Get();
  if (code.IsEmpty() || newInstallation) {
    code = MachineInterfaceLanguage().Get();
    user = code;
  }
  // English is the library's first language and has every text.
  if (Qel::FindLanguageIndex(code) < 0) code = "en";
  Qel::SetCurrentLanguageCode(code);
}

void SelectInterfaceLanguageForTexts() {
  Qel::CUnicodeString code = UserInterfaceLanguage().Get();
  if (code.IsEmpty()) code = MachineInterfaceLanguage().Get();
  if (Qel::FindLanguageIndex(code) < 0) code = "en";
  Qel::SetCurrentLanguageCode(code);
}

bool IsScriptDebuggingEnabled(int stationType) {
  return (stationType == ST_Admin || stationType == ST_Setup) && !DisableDebugging().Get();
}

void ResetScriptDebugging() { DisableDebugging() = false; }

void* LoadModuleLogged(const Qel::CUnicodeString& fileName) {
  WriteTraceLog("Load module: ");
  WriteTraceLog(fileName);
  WriteTraceLog(" ...");
  WriteTraceLog("\r\n");
  return Qel::LoadModule(fileName);
}

QString GetAutomationServiceFilePath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/dbus-1/services/" + kServiceName +
         ".service";
}

QString GetDesktopEntryFilePath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/applications/" + kServiceName +
         ".desktop";
}

namespace {

// The installed menu entry, as the resource library carries it.
constexpr auto kInstalledEntry = ":/Shell/dist/org.quorvant.Workstation.desktop";
// Far more than the entry holds; the library is ours, the bound only keeps a damaged one from being read whole.
constexpr qint64 kMaxEntrySize = 64 * 1024;

// A desktop entry's string value: a backslash is written doubled.
QString EntryString(const QString& text) {
  QString escaped = text;
  escaped.replace(u'\\', QStringLiteral("\\\\"));
  return escaped;
}

}  // namespace

QByteArray MakeUserDesktopEntry(const QString& programFile) {
  const QString path = QFileInfo(programFile).absoluteFilePath();
  QString exec = QuoteExecArgument(path);
  exec.replace(u'%', QStringLiteral("%%"));
  QFile file(QString::fromLatin1(kInstalledEntry));
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxEntrySize)
    throw Qel::CFileException(file.fileName(), "the resource library holds no menu entry");
  QStringList lines = QString::fromUtf8(file.read(kMaxEntrySize)).split(u'\n');
  bool started = false;
  for (QString& line : lines) {
    // The installed entry starts its program by name; this one names the program that ran the command, with the
    // same switches after it.
    if (line.startsWith(QStringLiteral("Exec="))) {
      const qsizetype space = line.indexOf(u' ');
      line = QStringLiteral("Exec=") + exec + (space < 0 ? QString() : line.mid(space));
      started = true;
    } else if (line.startsWith(QStringLiteral("TryExec="))) {
      line = QStringLiteral("TryExec=") + EntryString(path);
    }
  }
  if (!started) throw Qel::CFileException(file.fileName(), "the menu entry names no program");
  return lines.join(u'\n').toUtf8();
}

void InstallAutomationServer(const QString& programFile) {
  const QString exec = QuoteExecArgument(QFileInfo(programFile).absoluteFilePath());
  WriteFileAtomically(GetAutomationServiceFilePath(),
                      QString("[D-BUS Service]\nName=%1\nExec=%2\n").arg(kServiceName, exec).toUtf8());
  WriteFileAtomically(GetDesktopEntryFilePath(), MakeUserDesktopEntry(programFile));
}

void DeinstallAutomationServer() {
  RemoveIfPresent(GetAutomationServiceFilePath());
  RemoveIfPresent(GetDesktopEntryFilePath());
}

QString GetSupportToolPath() {
  const Qel::CUnicodeString configured =
      Qel::CSetup<Qel::CUnicodeString>("Shell\\Options", "SysInfo", Qel::CUnicodeString()).Get();
  if (!configured.IsEmpty()) return configured;
  return QDir(Qel::FileSystem::GetEXEDir().Q()).filePath("Support/quorvant-sysinfo");
}

bool LaunchSupportTool(QWidget* owner) {
  QEL_ASSERT(owner != nullptr);
  // The tool runs on its own; only whether it started at all matters here.
  return QProcess::startDetached(GetSupportToolPath(), {});
}

Qel::CUnicodeString BuildSupportInformation() {
  const Qel::CUnicodeString station =
      HasStationState() ? GetStationState().GetStationDisplayName() : Qel::CUnicodeString();
  Qel::CUnicodeString settings = Qel::GetUserSettingsFile();
  if (settings.IsEmpty()) settings = QSettings().fileName();
  return Qel::CMessage("MSG_SH_SUPPORT_INFORMATION", Qel::GetMessageText("MSG_SH_PELLOMAR"),
                       Qel::CVerInfo::GetProductVersion(), station, Qel::GetCurrentLanguageCode(),
                       Qel::CUnicodeString(QSysInfo::prettyProductName() + QStringLiteral(", Qt ") + qVersion()),
                       Qel::FileSystem::GetEXEDir(), settings);
}

Qel::CUnicodeString BuildFeedbackUrl(const Qel::CUnicodeString& tag) {
  Qel::CUnicodeString installed;
  Qel::ReadSetupText(Qel::STT_MachineAbsoluteKey, kInstallationKey, "ProductVersion", installed);
  const int dot = installed.Q().lastIndexOf(u'.');
  if (dot >= 0) installed = installed.Q().mid(dot + 1);
  // Every value goes into the query as data, never as part of the address.
  const auto encode = [](const Qel::CUnicodeString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text.Q()));
  };
  const Qel::CUnicodeString address =
      Qel::CSetup<Qel::CUnicodeString>("Shell\\Options", "FeedbackUrl", Qel::GetMessageText("MSG_SH_FEEDBACK_URL"))
          .Get();
  // One pass: a percent sign a value brings along is never read as a placeholder.
  const QString filled =
      address.Q().arg(encode(Qel::GetCurrentLanguageCode()), encode(Qel::CVerInfo::GetProductVersion()),
                      encode(installed), QString(), encode(tag));
  // A parameter this installation has no value for (no build recorded, no edition) is left out rather than sent
  // empty. The values are encoded, so a '&' or '=' here is always the address's own.
  const qsizetype mark = filled.indexOf(u'?');
  if (mark < 0) return filled;
  QStringList kept;
  for (const QString& item : filled.mid(mark + 1).split(u'&'))
    if (!item.isEmpty() && !item.endsWith(u'=')) kept << item;
  return filled.left(mark + 1) + kept.join(u'&');
}

Qel::CUnicodeString BoolToText(bool value) { return value ? "True" : "False"; }
