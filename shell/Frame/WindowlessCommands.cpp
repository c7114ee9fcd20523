#include "Frame/WindowlessCommands.h"

#include "QelError.h"
#include "QelFile.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "QelString.h"
#include "Services/StartupServices.h"

#include <QCoreApplication>
#include <QTextStream>

TWindowlessCommand FindWindowlessCommand(const QStringList& words) {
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
  return found;
}

int RunWindowlessCommand(TWindowlessCommand command, QTextStream& out, QTextStream& err) {
  if (command == WC_Version) {
    out << QCoreApplication::applicationName() << ' ' << QCoreApplication::applicationVersion() << Qt::endl;
    return 0;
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
