// Entry of every test binary: headless Qt, private settings and data folders, the resource library, and a
// scripted message handler so that no test ever waits for a person.

#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Fails the test that asked for a text the resource library lacks.
class CMissingKeyListener : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo&) override {
    QStringList& keys = QvTest::MissingKeys();
    if (!keys.isEmpty()) {
      ADD_FAILURE() << "message keys missing from the resource library: " << keys.join(", ").toStdString();
      keys.clear();
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Settings and data go to this run's own folders, never to the user's.
  const QString root = QvTest::TempRoot();
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + "/config"));
  qputenv("XDG_DATA_HOME", QFile::encodeName(root + "/data"));
  qputenv("XDG_CACHE_HOME", QFile::encodeName(root + "/cache"));
  qputenv("HOME", QFile::encodeName(root + "/home"));
  QDir().mkpath(root + "/home");
  // Temporary files too: tests that check what is left behind must not see other programs' files.
  QDir().mkpath(root + "/tmp");
  qputenv("TMPDIR", QFile::encodeName(root + "/tmp"));
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    QDir().mkpath(root + "/runtime");
    QFile::setPermissions(root + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root + "/runtime"));
  }

  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);

  if (QFileInfo::exists(QvTest::RuntimeDir() + "/quorvant-resources.rcc"))
    Qel::AddResourcePrefix("Shell", QvTest::RuntimeDir());
  Qel::SetMissingKeyHandler([](const Qel::CUnicodeString& key) { QvTest::MissingKeys() << key.Q(); });

  // Nothing a test does may open a real box.
  Qel::CScriptedMessageHandler defaultAnswers;
  Qel::CMessageHandlerSwitcher answers(&defaultAnswers);

  testing::UnitTest::GetInstance()->listeners().Append(new CMissingKeyListener);
  return RUN_ALL_TESTS();
}
