// Program body: a Qt application around the application object, which runs start-up, the message loop and
// shut-down. The commands that need no window (version, usage, the user's own registration) run under a core
// application, so that they work where there is no display.

#include "Frame/LumoApp.h"
#include "Frame/WindowlessCommands.h"
#include "ProgramVersion.h"
#include "QelSystem.h"

#include <QApplication>
#include <QTextStream>
#include <cstdio>

namespace {

void NameApplication() {
  QCoreApplication::setOrganizationName(QStringLiteral("Orvyn"));
  // The window class (X) is the program's name, which the desktop entry names as StartupWMClass; the entry's own name
  // ties the windows to it where the desktop asks for that instead (Wayland's application id).
  QCoreApplication::setApplicationName(QStringLiteral("Quorvant"));
  QCoreApplication::setApplicationVersion(QString::fromLatin1(QvProgramVersion()));
}

}  // namespace

int main(int argc, char** argv) {
  Qel::SetProcessMemoryPolicy();
  QStringList words;
  for (int i = 1; i < argc; ++i) words << QString::fromLocal8Bit(argv[i]);
  if (const TWindowlessCommand command = FindWindowlessCommand(words); command != WC_None) {
    QCoreApplication app(argc, argv);
    NameApplication();
    QTextStream out(stdout), err(stderr);
    return RunWindowlessCommand(command, out, err);
  }
  QApplication app(argc, argv);
  NameApplication();
  QGuiApplication::setDesktopFileName(QStringLiteral("org.quorvant.Workstation"));
  return RunApplication();
}
