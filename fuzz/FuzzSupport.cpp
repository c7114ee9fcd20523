/*
 * Sets up a fuzzing process once and hands out files in one temporary folder, created on first
 * use. The settings file lies in that folder too, so an input written as settings.ini would
 * replace it.
 */
#include "FuzzSupport.h"

#include "QelSetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace QvFuzz {

namespace {

QTemporaryDir& OwnFolder() {
  // In memory where the system lets us: a file is written for every input.
  static std::unique_ptr<QTemporaryDir> folder = [] {
    auto inMemory = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/qv-fuzz-XXXXXX"));
    return inMemory->isValid() ? std::move(inMemory) : std::make_unique<QTemporaryDir>();
  }();
  return *folder;
}

}  // namespace

void Start(int imageLimitMB) {
  static bool started = false;
  // Later calls return here, so the limit given first stays in force.
  if (started) return;
  started = true;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // QGuiApplication keeps a reference to argc and uses argv for its whole life, hence the statics.
  static int argc = 1;
  static char name[] = "qv-fuzz";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QGuiApplication> app(new QGuiApplication(argc, argv));
  if (!OwnFolder().isValid()) std::abort();
  // Must precede the write to limit, which then lands in the private file.
  Qel::SetUserSettingsFile(OwnFolder().filePath(QStringLiteral("settings.ini")));
  Qel::CSetup<int> limit("Engine", "ImageAllocationLimitMB", 0, Qel::STT_User);
  limit = imageLimitMB;
  QImageReader::setAllocationLimit(imageLimitMB);
}

QString Folder() { return OwnFolder().path(); }

QString WriteFile(const QString& name, const QByteArray& bytes) {
  const QString path = OwnFolder().filePath(name);
  QFile file(path);
  // A short write aborts as well, so no target reads a truncated input.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) std::abort();
  return path;
}

}  // namespace QvFuzz
