// Entry of every test binary: headless Qt, private settings and data folders, the resource library, and a
// scripted message handler so that no test ever waits for a person.

#include "QelSetup.h"
#include "QelSystem.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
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

// A test that leaves a mouse button or a modifier key down (QTest's double click ends on a press) would hand it to
// the next test, whose clicks then count as drags or as a second click: every test starts with nothing held.
class CInputStateReset : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
    if (buttons == Qt::NoButton && modifiers == Qt::NoModifier) return;
    QWidget probe;
    probe.setAttribute(Qt::WA_DontShowOnScreen);
    probe.resize(4, 4);
    probe.show();
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
      if (buttons & button) QTest::mouseRelease(&probe, button, Qt::NoModifier, QPoint(1, 1));
    const std::pair<Qt::KeyboardModifier, Qt::Key> keys[] = {{Qt::ShiftModifier, Qt::Key_Shift},
                                                             {Qt::ControlModifier, Qt::Key_Control},
                                                             {Qt::AltModifier, Qt::Key_Alt},
                                                             {Qt::MetaModifier, Qt::Key_Meta}};
    for (const auto& [modifier, key] : keys)
      if (modifiers & modifier) QTest::keyRelease(&probe, key, Qt::NoModifier);
  }
};

// Settings a test leaves (a zoom, a switched-off option) would answer for the next test of the run: every test
// starts on a settings folder of its own, and cached settings read again.
class CSettingsReset : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    const QString folder = QvTest::TempRoot() + QStringLiteral("/config/%1").arg(++m_count);
    QDir().mkpath(folder);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder));
    Qel::SetUserSettingsFile({});
  }
  int m_count = 0;
};

// A ctest entry that runs a share of the binary's tests says which through gtest's sharding variables; gtest has
// dealt out the tests before the first one starts. A test that starts this binary again as a child names the tests
// the child runs, and a child that kept the variables would run only its share of those: they go before any test.
class CShardingTakenOut : public testing::EmptyTestEventListener {
  void OnTestProgramStart(const testing::UnitTest&) override {
    for (const char* name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"}) qunsetenv(name);
  }
};

// A modal window that nobody answers would hold the test run for ever (the wait-for-task dialog polls its server
// every thirty seconds and never gives up): one that stays up this long fails the test that opened it and is
// closed as a person would close it, so that the run goes on. Tests answer their windows at once.
constexpr qint64 UnansweredModalMs = 120000;

class CModalWatchdog : public QObject {
public:
  CModalWatchdog() {
    m_timer.setInterval(250);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Check(); });
    m_timer.start();
  }

private:
  void Check() {
    QWidget* modal = QvTest::ModalWindowProvider() ? QvTest::ModalWindowProvider()() : nullptr;
    if (!modal) modal = QApplication::activeModalWidget();
    if (modal != m_modal.data() || !modal) {
      m_modal = modal;
      m_since.start();
      return;
    }
    if (m_since.elapsed() < UnansweredModalMs) return;
    ADD_FAILURE() << "a modal window waited for a person: " << modal->metaObject()->className() << " \""
                  << modal->windowTitle().toStdString() << "\"";
    m_since.start();
    modal->close();
  }

  QTimer m_timer;
  QPointer<QWidget> m_modal;
  QElapsedTimer m_since;
};

}  // namespace

int main(int argc, char** argv) {
  // The program's allocator policy, set as its main sets it.
  Qel::SetProcessMemoryPolicy();
  // Headless, unless a test starts this binary again on a display of its own (the clipboard between programs,
  // input methods).
  const QByteArray platform = qgetenv("QV_TEST_QPA_PLATFORM");
  qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArray("offscreen") : platform);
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
  // The run's result file is this process's alone: a test that starts the binary again as a child would
  // otherwise add the child's results to the count of the run. A child whose tests are the real run (the server
  // tests inside their cluster) is given it back.
  QvTest::ResultOutput() = qgetenv("GTEST_OUTPUT");
  qunsetenv("GTEST_OUTPUT");

  if (QFileInfo::exists(QvTest::RuntimeDir() + "/quorvant-resources.rcc"))
    Qel::AddResourcePrefix("Shell", QvTest::RuntimeDir());
  Qel::SetMissingKeyHandler([](const Qel::CUnicodeString& key) { QvTest::MissingKeys() << key.Q(); });

  // Nothing a test does may open a real box.
  Qel::CScriptedMessageHandler defaultAnswers;
  Qel::CMessageHandlerSwitcher answers(&defaultAnswers);

  CModalWatchdog watchdog;

  testing::UnitTest::GetInstance()->listeners().Append(new CShardingTakenOut);
  testing::UnitTest::GetInstance()->listeners().Append(new CMissingKeyListener);
  testing::UnitTest::GetInstance()->listeners().Append(new CInputStateReset);
  testing::UnitTest::GetInstance()->listeners().Append(new CSettingsReset);
  return RUN_ALL_TESTS();
}
