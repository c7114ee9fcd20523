#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace QvTest {

QString TempRoot() {
  static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quorvant-test-XXXXXX"));
  return dir.path();
}

QString NewTempDir(const QString& name) {
  const QString path =
      TempRoot() + QLatin1Char('/') + (name.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : name);
  QDir().mkpath(path);
  return path;
}

QString RuntimeDir() { return QStringLiteral(QV_RUNTIME_DIR); }

QString ScreensDir() {
  const QString dir = qEnvironmentVariable("QV_SCREENS_DIR", QStringLiteral(QV_TEST_SCREENS_DIR));
  QDir().mkpath(dir);
  return QDir(dir).absolutePath();
}

bool UseSaneTestDevice() {
  const QString folder = NewTempDir(QStringLiteral("sane"));
  QFile dll(folder + QStringLiteral("/dll.conf"));
  if (!dll.open(QIODevice::WriteOnly) || dll.write("test\n") != 5) return false;
  dll.close();
  qputenv("SANE_CONFIG_DIR", QFile::encodeName(folder));
  return true;
}

QStringList& MissingKeys() {
  static QStringList keys;
  return keys;
}

int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  return port;
}

QString ChildResultOutput(const QString& tag);

bool RunInThrowAwayCluster(const QString& insideVariable, const QString& filter, int timeoutMs, int* exitCode,
                           QString* output, int caseTimeoutMs) {
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("pg_virtualenv"));
  if (tool.isEmpty()) return false;
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(insideVariable, QStringLiteral("1"));
  const QString results = ChildResultOutput(insideVariable);
  if (!results.isEmpty()) env.insert(QStringLiteral("GTEST_OUTPUT"), results);
  // The cluster's port stays bound here, without listening, until the run ends: the kernel then gives it to no one
  // asking for a free port, such as a cluster run that ctest starts beside this one, while PostgreSQL, which binds
  // its port with SO_REUSEADDR as this socket does, still takes it. A port only probed free could be handed out
  // again in the seconds before the cluster listens on it.
  const int reservation = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct CClose {
    int fd;
    ~CClose() {
      if (fd >= 0) close(fd);
    }
  } closeReservation{reservation};
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  const int reuse = 1;
  if (reservation < 0 || setsockopt(reservation, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse)) != 0 ||
      bind(reservation, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      getsockname(reservation, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    *output = QStringLiteral("no loopback port for the cluster: %1").arg(QString::fromLocal8Bit(strerror(errno)));
    *exitCode = -1;
    return true;
  }
  env.insert(QStringLiteral("PGPORT"), QString::number(ntohs(address.sin_port)));
  // The cluster's own user must read pg_virtualenv's files: not inside this run's private temporary folder.
  env.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  // Inside the cluster the tests always have a keyring of their own (the wrapper runs them without one only where
  // the desktop's keyring tools are missing, and those tests then say they skipped).
  const QString keyring = QStringLiteral(QV_SOURCE_DIR "/scripts/with-keyring");
  // The run is a process group of its own, so that a run past its time can be ended: its tests are stopped, and
  // pg_virtualenv then drops its cluster and the wrappers end as after any run. Killing the wrappers instead left
  // the cluster and the tests running on, and cut pg_virtualenv's output before it could clean up.
  child.setChildProcessModifier([] { ::setpgid(0, 0); });
  child.start(keyring, {tool, QStringLiteral("-t"), QCoreApplication::applicationFilePath(),
                        QStringLiteral("--gtest_filter=") + filter});
  // The output is read as it comes: each test's start ("[ RUN      ]") starts its own clock.
  QByteArray seen;
  QString overran;
  bool finished = false;
  {
    QElapsedTimer whole, current;
    whole.start();
    current.start();
    QString running;
    qsizetype scanned = 0;
    while (!(finished = child.waitForFinished(200))) {
      if (child.state() == QProcess::NotRunning) break;
      seen += child.readAll();
      for (qsizetype at; (at = seen.indexOf("[ RUN      ] ", scanned)) >= 0;) {
        const qsizetype end = seen.indexOf('\n', at);
        if (end < 0) break;
        running = QString::fromLocal8Bit(seen.mid(at + 13, end - at - 13)).trimmed();
        current.start();
        scanned = end;
      }
      if (whole.elapsed() > timeoutMs) break;
      if (caseTimeoutMs > 0 && !running.isEmpty() && current.elapsed() > caseTimeoutMs) {
        overran = QStringLiteral("%1 ran past its own %2 s").arg(running).arg(caseTimeoutMs / 1000);
        break;
      }
    }
  }
  if (!finished && child.processId() > 0) {
    const pid_t group = pid_t(child.processId());
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      bool number = false;
      const pid_t pid = pid_t(entry.toInt(&number));
      if (!number || pid == ::getpid() || ::getpgid(pid) != group) continue;
      if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() == self) ::kill(pid, SIGTERM);
    }
    if (!child.waitForFinished(60000)) {
      ::kill(-group, SIGKILL);
      child.waitForFinished(5000);
    }
  }
  seen += child.readAll();
  *output = QString::fromLocal8Bit(seen);
  if (!overran.isEmpty()) *output += u'\n' + overran + u'\n';
  *exitCode = finished ? child.exitCode() : -1;
  return true;
}

QByteArray& ResultOutput() {
  static QByteArray output;
  return output;
}

// GTEST_OUTPUT for a child run of this binary whose tests are part of the run (a file of its own beside this run's,
// its name made with the tag), or empty when this run writes no results. The test that starts the child names the
// file in its own results, so that the count of the run (scripts/test-summary) takes the child's tests instead of
// the running test, which fails only with them: each failure counts once, under the test that failed.
QString ChildResultOutput(const QString& tag) {
  if (ResultOutput().isEmpty()) return {};
  // A file of its own: gtest names a folder's result file when it starts, so the parent, still running, would take
  // the same name and write over the child's results when it ends. A run given a file of its own (a ctest entry of
  // one test) hands the child a file beside it.
  QString output = QString::fromLocal8Bit(ResultOutput());
  static int childRuns = 0;
  const QString own = QStringLiteral("-%1-%2.xml").arg(tag).arg(++childRuns);
  if (output.endsWith(u'/'))
    output += QCoreApplication::applicationName() + own;
  else
    output = (output.endsWith(QLatin1String(".xml")) ? output.chopped(4) : output) + own;
  testing::Test::RecordProperty(QStringLiteral("child_results_%1").arg(childRuns).toStdString(),
                                QFileInfo(output.section(u':', 1)).fileName().toStdString());
  return output;
}

std::function<QWidget*()>& ModalWindowProvider() {
  static std::function<QWidget*()> provider;
  return provider;
}

CScriptedMessages::CScriptedMessages() : m_switch(std::make_unique<Qel::CMessageHandlerSwitcher>(&m_handler)) {}
CScriptedMessages::~CScriptedMessages() = default;

QStringList SkippedTests(const QString& output) {
  // Suite.Test lines, not the summary's count ("[  SKIPPED ] 1 test, listed below:").
  static const QRegularExpression skipped(QStringLiteral("^\\[  SKIPPED \\] ([A-Za-z0-9_/]+\\.[A-Za-z0-9_/.]+)"),
                                          QRegularExpression::MultilineOption);
  QStringList names;
  for (auto it = skipped.globalMatch(output); it.hasNext();) {
    const QString name = it.next().captured(1);
    if (!names.contains(name)) names << name;
  }
  return names;
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  // Work of other threads shows without an event of this one: the loop looks again on a short tick.
  QEventLoop loop;
  QTimer tick;
  tick.setInterval(10);
  QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
  tick.start();
  while (!condition()) {
    if (deadline.hasExpired()) return condition();
    loop.exec();
  }
  return true;
}

}  // namespace QvTest
