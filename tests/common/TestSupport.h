#pragma once
// What every test binary shares: a private temporary folder, and a scripted answerer for message boxes.

#include "QelMessage.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <memory>

class QWidget;

namespace QvTest {

// A folder private to this test binary's run, removed at exit.
QString TempRoot();
// A new empty folder below TempRoot().
QString NewTempDir(const QString& name = QString());
// The folder of the program and its resource library.
QString RuntimeDir();
// Where tests put the pictures they take to be looked at: $QV_SCREENS_DIR, or screens/ in the run's result folder
// (never the build's screens/, which holds what scripts/screens renders for a person).
QString ScreensDir();
// SANE sees its test device and nothing else the machine has (SANE_CONFIG_DIR names a configuration of this run's
// own). False when the configuration could not be written.
bool UseSaneTestDevice();
// Message keys that were asked for and are missing from the resource library (each test fails on them).
QStringList& MissingKeys();

// Runs the event loop until the condition holds or the time is up, and answers whether it holds. For gtest
// bodies: QTest's QTRY macros report to QTest, so inside a gtest body a failing one returns silently as a pass.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs);

// A loopback port nobody listens on right now.
int FreePort();

// Where gtest writes this run's results (GTEST_OUTPUT as the run was started with it), or empty.
QByteArray& ResultOutput();

// Runs this test binary again, with the given gtest filter and `insideVariable` set, inside a PostgreSQL cluster
// that pg_virtualenv makes for that run only: its own folder and a free loopback port, so that test binaries
// running side by side never meet each other's cluster. Gives the child's exit code and merged output; skips
// (returns false) when pg_virtualenv is missing. With `caseTimeoutMs` each test of the run has that long of its own
// (the clock starts again with each test), and the run ends as one past its time when one takes longer, naming it;
// `timeoutMs` bounds the whole run besides.
bool RunInThrowAwayCluster(const QString& insideVariable, const QString& filter, int timeoutMs, int* exitCode,
                           QString* output, int caseTimeoutMs = 0);

// The tests a gtest run's output lists as skipped, each once.
QStringList SkippedTests(const QString& output);

// The window a modal loop of the window library runs for, when the binary has that library (it sets the
// provider); a modal window that stays unanswered for long fails its test and is closed (TestMain.cpp).
std::function<QWidget*()>& ModalWindowProvider();

// Answers message boxes from a script while it lives and records what was shown.
class CScriptedMessages {
public:
  CScriptedMessages();
  ~CScriptedMessages();
  Qel::CScriptedMessageHandler& Handler() { return m_handler; }
  const std::vector<Qel::CScriptedMessageHandler::CRecord>& Records() const { return m_handler.Records(); }

private:
  Qel::CScriptedMessageHandler m_handler;
  std::unique_ptr<Qel::CMessageHandlerSwitcher> m_switch;
};

// Collects the warnings the program logs while it lives (each capture starts empty).
class CWarningCapture {
public:
  CWarningCapture() {
    Lines().clear();
    m_previous = qInstallMessageHandler(&CWarningCapture::Handle);
  }
  ~CWarningCapture() { qInstallMessageHandler(m_previous); }
  static QStringList& Lines() {
    static QStringList lines;
    return lines;
  }

private:
  static void Handle(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtWarningMsg) Lines() << text;
  }
  QtMessageHandler m_previous;
};

}  // namespace QvTest
