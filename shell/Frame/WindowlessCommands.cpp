#include "Frame/WindowlessCommands.h"

#include "QelError.h"
#include "QelFile.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "QelString.h"
#include "Services/StartupServices.h"
#include "Services/StationState.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

// The options the window library reads from the command line itself; those named in the first list take the word
// after them as their value unless written "-option=value".
const char* const windowOptionsWithValue[] = {
    "platform",  "platformpluginpath", "platformtheme", "plugin",       "display", "geometry", "qwindowgeometry",
    "icon",      "qwindowicon",        "title",         "qwindowtitle", "name",    "session",  "style",
    "stylesheet"};
const char* const windowOptionFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "qmljsdebugger"};

// How many words a window library option at words[i] takes (0: none there).
int WindowOptionWords(const QStringList& words, qsizetype i) {
  QString word = words[i];
  if (!word.startsWith(u'-')) return 0;
  word.remove(0, word.startsWith(QLatin1String("--")) ? 2 : 1);
  const qsizetype equals = word.indexOf(u'=');
  const QString name = word.left(equals);
  for (const char* option : windowOptionsWithValue)
    if (name == QLatin1String(option)) return equals >= 0 || i + 1 >= words.size() ? 1 : 2;
  for (const char* option : windowOptionFlags)
    if (name == QLatin1String(option)) return 1;
  return 0;
}

// Texts come from the resource library, in the user's language, without writing any of the user's settings.
void ReadTextsOnly() {
  Qel::FileSystem::SetRelativeApplicationDataPath("Orvyn/Quorvant/9.0");
  Qel::AddResourcePrefix("Shell", Qel::FileSystem::GetDataDir());
  SelectInterfaceLanguageForTexts();
}

}  // namespace

TWindowlessCommand FindWindowlessCommand(const QStringList& words, QString* refused) {
  TWindowlessCommand found = WC_None;
  for (const QString& word : words) {
    if (word == u"--help") return WC_Help;
    if (word == u"--version")
      found = WC_Version;
    else if (found != WC_Version && Qel::CUnicodeString(word).CompareNoCase("Deinstall") == 0)
      found = WC_Deinstall;
    else if (found == WC_None && Qel::CUnicodeString(word).CompareNoCase("Install") == 0)
      found = WC_Install;
  }
  if (found != WC_None) return found;
  // A word the start would pass over in silence is refused before any window: "-h" is no help, "--foo" no typo
  // to guess at, and a second project would open in place of the first.
  bool project = false;
  for (qsizetype i = 0; i < words.size(); ++i) {
    if (const int taken = WindowOptionWords(words, i)) {
      i += taken - 1;
      continue;
    }
    const TCommandWordKind kind = ClassifyCommandWord(words[i]);
    if (kind == CWK_UnknownSwitch || (kind == CWK_ProjectPath && project)) {
      if (refused) *refused = words[i];
      return WC_Refuse;
    }
    project = project || kind == CWK_ProjectPath;
  }
  return WC_None;
}

QString NoDisplayLine() {
  QString text;
  try {
    ReadTextsOnly();
    const QString display = qEnvironmentVariable("DISPLAY");
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    text = display.isEmpty() && wayland.isEmpty()
               ? Qel::GetMessageText("MSG_SH_NO_DISPLAY").Q()
               : Qel::CError("MSG_SH_DISPLAY_NOT_OPENED", {display.isEmpty() ? wayland : display}).GetMessageText().Q();
  } catch (const Qel::CException&) {
    // Without its texts the program still says why it ends.
  }
  if (text.isEmpty()) text = QStringLiteral("no display to show the windows on");
  return QCoreApplication::applicationName() + QStringLiteral(": ") + text.simplified();
}

int RunWindowlessCommand(TWindowlessCommand command, QTextStream& out, QTextStream& err, const QString& refused) {
  if (command == WC_Version) {
    out << QCoreApplication::applicationName() << ' ' << QCoreApplication::applicationVersion() << Qt::endl;
    return 0;
  }
  if (command == WC_Refuse) {
    try {
      ReadTextsOnly();
      const bool second = ClassifyCommandWord(refused) == CWK_ProjectPath;
      err << QCoreApplication::applicationName() << ": "
          << Qel::CError(second ? "MSG_SH_COMMAND_LINE_SECOND_PROJECT" : "MSG_SH_COMMAND_LINE_UNKNOWN_SWITCH",
                         {refused})
                 .GetMessageText()
                 .Q()
          << Qt::endl
          << Qel::GetMessageText("MSG_SH_COMMAND_LINE_USAGE").Q() << Qt::endl;
    } catch (const Qel::CException& e) {
      err << QCoreApplication::applicationName() << ": " << e.GetMessageText().Q() << Qt::endl;
    }
    return 2;
  }
  try {
    // The texts, and the menu entry "Install" writes, come from the resource library as in the program.
    Qel::FileSystem::SetRelativeApplicationDataPath("Orvyn/Quorvant/9.0");
    Qel::AddResourcePrefix("Shell", Qel::FileSystem::GetDataDir());
    SelectInterfaceLanguage(CheckNewInstallation());
    switch (command) {
    case WC_Help:
      out << Qel::GetMessageText("MSG_SH_COMMAND_LINE_USAGE").Q() << Qt::endl;
      break;
    case WC_Install:
      InstallAutomationServer(Qel::FileSystem::GetEXEFileName().Q());
      break;
    case WC_Deinstall:
      DeinstallAutomationServer();
      break;
    default:
      Qel::GenerateInternalError();
    }
    Qel::FlushSettings();
  } catch (const Qel::CException& e) {
    err << QCoreApplication::applicationName() << ": " << e.GetMessageText().Q() << Qt::endl;
    return 1;
  }
  return 0;
}
