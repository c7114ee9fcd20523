// Program body: a Qt application around the application object, which runs start-up, the message loop and
// shut-down. The commands that need no window (version, usage, the user's own registration) run under a core
// application, so that they work where there is no display.

#include "Frame/LumoApp.h"
#include "Frame/WindowlessCommands.h"
#include "QelSystem.h"

#include <QApplication>
#include <QTextStream>
#include <cstdio>

namespace {

void NameApplication() {
  QCoreApplication::setOrganizationName(QStringLiteral("Orvyn"));
  QCoreApplication::setApplicationName(QStringLiteral("Quorvant"));
  QCoreApplication::setApplicationVersion(QStringLiteral(QV_VERSION));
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
  return RunApplication();
}
