// Program body: a Qt application around the application object, which runs start-up, the message loop and
// shut-down.

#include "Frame/LumoApp.h"
#include "ProgramVersion.h"
#include "QelSystem.h"

#include <QApplication>

int main(int argc, char** argv) {
  Qel::SetProcessMemoryPolicy();
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Orvyn"));
  // The window class (X) is the program's name, which the desktop entry names as StartupWMClass; the entry's own name
  // ties the windows to it where the desktop asks for that instead (Wayland's application id).
  QCoreApplication::setApplicationName(QStringLiteral("Quorvant"));
  QGuiApplication::setDesktopFileName(QStringLiteral("org.quorvant.Workstation"));
  QCoreApplication::setApplicationVersion(QString::fromLatin1(QvProgramVersion()));
  return RunApplication();
}
