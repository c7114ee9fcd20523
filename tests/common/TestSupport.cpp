#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUuid>

namespace QvTest {

QString TempRoot() {
  static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quorvant-test-XXXXXX"));
  return dir.path();
}

QString NewTempDir(const QString& name) {
  const QString path = TempRoot() + QLatin1Char('/') +
                       (name.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : name);
  QDir().mkpath(path);
  return path;
}

QString RuntimeDir() { return QStringLiteral(QV_RUNTIME_DIR); }

QStringList& MissingKeys() {
  static QStringList keys;
  return keys;
}

CScriptedMessages::CScriptedMessages() : m_switch(std::make_unique<Qel::CMessageHandlerSwitcher>(&m_handler)) {}
CScriptedMessages::~CScriptedMessages() = default;

}  // namespace QvTest
