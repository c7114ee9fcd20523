// Program body. Until the application object and its main window exist, the program reports its version.

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Quorvant"));
  QCoreApplication::setApplicationVersion(QStringLiteral(QV_VERSION));
  std::printf("Quorvant %s\n", QV_VERSION);
  return 0;
}
