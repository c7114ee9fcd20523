// Program body: a Qt application around the application object, which runs start-up, the message loop and
// shut-down.

#include "Frame/LumoApp.h"
#include "QelSystem.h"

#include <QApplication>

int main(int argc, char** argv) {
  Qel::SetProcessMemoryPolicy();
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Orvyn"));
  QCoreApplication::setApplicationName(QStringLiteral("Quorvant"));
  QCoreApplication::setApplicationVersion(QStringLiteral(QV_VERSION));
  return RunApplication();
}
