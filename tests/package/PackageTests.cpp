// The Debian packages as a site gets them: made by scripts/package from the built program, their contents and
// control fields, checked by Debian's own tools, unpacked into an empty root and the program started from there to
// its main window and ended by its own key, with nothing of the build folder beside it.

#include "EngineObjects.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace QV_FILE_NS {

struct CRun {
  int exitCode = -1;
  QString output;
  bool finished = false;
};

// Runs the program to its end, its standard input the given bytes (and then closed).
CRun RunTool(const QString& program, const QStringList& arguments, int timeoutMs,
             const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(), const QByteArray& input = {}) {
  QProcess process;
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  CRun run;
  if (!process.waitForStarted()) {
    run.output = program + QStringLiteral(": ") + process.errorString();
    return run;
  }
  process.write(input);
  process.closeWriteChannel();
  run.finished = process.waitForFinished(timeoutMs);
  if (!run.finished) {
    process.kill();
    process.waitForFinished();
  }
  run.output = QString::fromLocal8Bit(process.readAll());
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  return run;
}

QString Tool(const char* name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

// One walk of `xdotool search --all` over the display's windows: the ids of those the criteria match (none: an empty
// list). xdotool dies of an X error when a window goes while it walks (a starting program makes and drops windows);
// such a walk saw nothing for certain, so it answers nothing.
std::optional<QStringList> SearchWindows(const QString& xdotool, const QStringList& criteria) {
  const CRun look = RunTool(xdotool, QStringList{QStringLiteral("search"), QStringLiteral("--all")} + criteria, 30000);
  if (!look.finished) return std::nullopt;
  const QStringList lines = look.output.split(u'\n', Qt::SkipEmptyParts);
  if (look.exitCode == 0 && !lines.isEmpty()) {
    QStringList ids;
    for (const QString& line : lines) {
      bool number = false;
      line.trimmed().toULongLong(&number);
      if (!number) return std::nullopt;
      ids.append(line.trimmed());
    }
    return ids;
  }
  // Nothing found: exit status 1 and not a word said.
  if (look.exitCode == 1 && look.output.trimmed().isEmpty()) return QStringList();
  return std::nullopt;
}

// The ids a search matches, walked again while a window going in the middle of the walk spoiled it; nothing when no
// walk went through before the deadline.
std::optional<QStringList> SearchWindowsSurely(const QString& xdotool, const QStringList& criteria, int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  for (;;) {
    if (std::optional<QStringList> ids = SearchWindows(xdotool, criteria)) return ids;
    if (deadline.hasExpired()) return std::nullopt;
  }
}

// One look for a shown window of a program by its title: its id, empty when there is none, or nothing when the look
// saw nothing for certain.
std::optional<QString> LookForWindow(const QString& xdotool, const QString& pid, const QString& title) {
  const std::optional<QStringList> ids = SearchWindows(
      xdotool, {QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), pid, QStringLiteral("--name"), title});
  if (!ids) return std::nullopt;
  return ids->isEmpty() ? QString() : ids->first();
}

// X tells no other program when a window is shown or goes: the looking is the wait, bounded by the deadline.
QString WaitForWindow(const QString& xdotool, const QString& pid, const QString& title, bool shown, int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  for (;;) {
    const std::optional<QString> window = LookForWindow(xdotool, pid, title);
    if (window && window->isEmpty() != shown) return shown ? *window : QStringLiteral("gone");
    if (deadline.hasExpired()) return {};
    QThread::msleep(100);
  }
}

// The unpacked program on the test's X display, with settings and desktop data of its own, and no session bus:
// another program's automation service must not meet this one.
QProcessEnvironment DesktopEnvironment(const QString& prefix) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), QvTest::NewTempDir(prefix + QStringLiteral("config")));
  env.insert(QStringLiteral("XDG_DATA_HOME"), QvTest::NewTempDir(prefix + QStringLiteral("data")));
  env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
  return env;
}

// Ends the program by Project > Exit's key, pressed in its window: whether it ended on it (else it is killed), and
// what it wrote.
std::pair<bool, std::string> EndByItsKey(const QString& xdotool, const QString& window, QProcess& program) {
  EXPECT_EQ(RunTool(xdotool, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}, 30000).exitCode, 0);
  EXPECT_EQ(
      RunTool(xdotool, {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+q")}, 30000)
          .exitCode,
      0);
  const bool ended = program.waitForFinished(60000);
  if (!ended) {
    program.kill();
    program.waitForFinished();
  }
  return {ended, program.readAll().toStdString()};
}

// The packages are made once for all the checks below: packing strips and measures two large programs.
class DebianPackages : public testing::Test {
protected:
  // Packing the built tree into a folder under a umask: started, then its two package files, or empty ones with what
  // scripts/package said.
  static std::unique_ptr<QProcess> StartPacking(const QString& folder, const char* umask) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QV_BUILD_DIR"), QStringLiteral(QV_BUILD_DIR));
    env.insert(QStringLiteral("QV_PACKAGE_DIR"), folder);
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"), QStringLiteral("umask %1 && exec \"$0\" --packed").arg(QLatin1String(umask)),
                    QStringLiteral(QV_SOURCE_DIR "/scripts/package")});
    return process;
  }
  struct CPacked {
    CRun run;
    QString program;
    QString server;
  };
  static CPacked FinishPacking(QProcess& process) {
    CPacked packed;
    packed.run.finished = process.waitForFinished(400000);
    if (!packed.run.finished) {
      process.kill();
      process.waitForFinished();
    }
    packed.run.output = QString::fromLocal8Bit(process.readAll());
    packed.run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (!packed.run.finished || packed.run.exitCode != 0) return packed;
    for (const QString& line : packed.run.output.split(u'\n', Qt::SkipEmptyParts)) {
      const QString name = QFileInfo(line.trimmed()).fileName();
      if (name.startsWith(QStringLiteral("quorvant-server_")))
        packed.server = line.trimmed();
      else if (name.startsWith(QStringLiteral("quorvant_")))
        packed.program = line.trimmed();
    }
    return packed;
  }

  static void SetUpTestSuite() {
    for (const char* name : {"dpkg-deb", "dpkg-shlibdeps", "cpack"}) {
      if (Tool(name).isEmpty()) {
        s_missing = QStringLiteral("%1 is not installed").arg(QString::fromLatin1(name));
        return;
      }
    }
    s_folder = QvTest::NewTempDir(QStringLiteral("packages"));
    // The same build packed a second time, beside the first and under a umask that leaves others nothing, for the
    // check that both give the same bytes: packing waits for its tools half its time.
    const std::unique_ptr<QProcess> first = StartPacking(s_folder, "022");
    s_again = StartPacking(QvTest::NewTempDir(QStringLiteral("packages-again")), "077");
    const CPacked packed = FinishPacking(*first);
    s_packOutput = packed.run.output;
    // A debugging or sanitized build is no package's: scripts/package says so and makes none.
    if (packed.run.finished && packed.run.exitCode == 3) {
      s_missing = packed.run.output.trimmed();
      return;
    }
    s_program = packed.program;
    s_server = packed.server;
  }

  static void TearDownTestSuite() {
    if (s_again) FinishPacking(*s_again);
    s_again.reset();
  }

  void SetUp() override {
    if (!s_missing.isEmpty()) GTEST_SKIP() << s_missing.toStdString();
    ASSERT_TRUE(QFileInfo(s_program).isFile() && QFileInfo(s_server).isFile()) << s_packOutput.toStdString();
  }

  static QStringList Contents(const QString& package) {
    const CRun listed = RunTool(Tool("dpkg-deb"), {QStringLiteral("--contents"), package}, 60000);
    EXPECT_EQ(listed.exitCode, 0) << listed.output.toStdString();
    QStringList paths;
    // "-rwxr-xr-x root/root 123 2026-12-16 00:00 ./usr/bin/quorvant", a link followed by " -> target".
    static const QRegularExpression line(QStringLiteral("^(\\S+)\\s+\\S+\\s+\\d+\\s+\\S+\\s+\\S+\\s+\\.(/\\S*)"));
    for (const QString& row : listed.output.split(u'\n', Qt::SkipEmptyParts)) {
      const QRegularExpressionMatch m = line.match(row);
      if (m.hasMatch()) paths << m.captured(1).left(1) + QLatin1Char(' ') + m.captured(2);
    }
    return paths;
  }

  static QString Field(const QString& package, const char* field) {
    return RunTool(Tool("dpkg-deb"), {QStringLiteral("--field"), package, QString::fromLatin1(field)}, 60000)
        .output.trimmed();
  }

  // Both packages unpacked into one empty root, as dpkg would lay them out.
  static QString Unpacked() {
    if (!s_root.isEmpty()) return s_root;
    const QString root = QvTest::NewTempDir(QStringLiteral("root"));
    for (const QString& package : {s_program, s_server}) {
      const CRun unpacked = RunTool(Tool("dpkg-deb"), {QStringLiteral("-x"), package, root}, 120000);
      EXPECT_EQ(unpacked.exitCode, 0) << unpacked.output.toStdString();
    }
    s_root = root;
    return root;
  }

  static inline QString s_missing;
  static inline QString s_folder;
  static inline QString s_packOutput;
  static inline QString s_program;
  static inline QString s_server;
  static inline QString s_root;
  static inline std::unique_ptr<QProcess> s_again;
};

TEST_F(DebianPackages, HoldWhatEachPartOfTheProgramNeedsWhereDebianKeepsIt) {
  // "-" a file, "l" a link; each path in the package it belongs to.
  struct Expected {
    bool server;
    const char* entry;
  };
  const Expected expected[] = {
      {false, "- /usr/bin/quorvant"},
      {false, "- /usr/bin/quorvant-worker"},
      {false, "- /usr/libexec/quorvant/quorvant-pdf-reader"},
      {false, "- /usr/share/quorvant/quorvant-resources.rcc"},
      {false, "- /usr/share/quorvant/QuorvantStandAlone0/index.html"},
      {false, "- /usr/share/quorvant/QuorvantDistributed0/index.html"},
      {false, "- /usr/share/applications/org.quorvant.Workstation.desktop"},
      {false, "- /usr/share/icons/hicolor/16x16/apps/org.quorvant.Workstation.png"},
      {false, "- /usr/share/icons/hicolor/32x32/apps/org.quorvant.Workstation.png"},
      {false, "- /usr/share/icons/hicolor/48x48/apps/org.quorvant.Workstation.png"},
      {false, "- /usr/share/icons/hicolor/64x64/apps/org.quorvant.Workstation.png"},
      {false, "- /usr/share/icons/hicolor/128x128/apps/org.quorvant.Workstation.png"},
      {false, "- /usr/share/icons/hicolor/256x256/apps/org.quorvant.Workstation.png"},
      {false, "- /usr/share/icons/hicolor/scalable/apps/org.quorvant.Workstation.svg"},
      {false, "- /usr/share/mime/packages/quorvant.xml"},
      {false, "- /usr/share/metainfo/org.quorvant.Workstation.metainfo.xml"},
      {false, "- /usr/share/man/man1/quorvant.1.gz"},
      {false, "- /usr/share/man/man1/quorvant-worker.1.gz"},
      {false, "- /usr/share/doc/quorvant/copyright"},
      {false, "- /usr/share/doc/quorvant/changelog.gz"},
      {true, "l /usr/bin/quorvant-server"},
      {true, "- /usr/share/quorvant-server/quorvant-server"},
      {true, "- /usr/share/quorvant-server/schema/schema.sql"},
      {true, "- /usr/lib/systemd/system/quorvant-worker@.service"},
      {true, "- /usr/lib/sysusers.d/quorvant-server.conf"},
      {true, "- /usr/share/man/man1/quorvant-server.1.gz"},
      {true, "- /usr/share/doc/quorvant-server/copyright"},
      {true, "- /usr/share/doc/quorvant-server/changelog.gz"},
  };
  const QStringList program = Contents(s_program);
  const QStringList server = Contents(s_server);
  for (const Expected& e : expected) {
    const QStringList& in = e.server ? server : program;
    const QStringList& other = e.server ? program : server;
    EXPECT_TRUE(in.contains(QString::fromLatin1(e.entry))) << e.entry;
    EXPECT_FALSE(other.contains(QString::fromLatin1(e.entry))) << e.entry << " is in both packages";
  }
  // Every step of the schema goes along, or a server made by the package could not be upgraded.
  for (const QFileInfo& step :
       QDir(QStringLiteral(QV_SOURCE_DIR "/platform/engine/server")).entryInfoList({QStringLiteral("schema*.sql")}))
    EXPECT_TRUE(server.contains(QStringLiteral("- /usr/share/quorvant-server/schema/") + step.fileName()))
        << step.fileName().toStdString();
  // Nothing of the build or of the tests goes along.
  for (const QString& entry : program + server) {
    EXPECT_FALSE(entry.contains(QStringLiteral("_tests")) || entry.endsWith(QStringLiteral(".dwo")) ||
                 entry.contains(QStringLiteral("quorvant-screens")) || entry.contains(QStringLiteral("/local/")))
        << entry.toStdString();
  }
}

TEST_F(DebianPackages, DeclareTheirDependenciesFromWhatTheProgramLinks) {
  // dpkg-shlibdeps names the libraries' packages with versions; the server's tools need PostgreSQL and the worker.
  const QString depends = Field(s_program, "Depends");
  for (const char* library :
       {"libqt6core6", "libqt6widgets6", "libqt6sql6", "libtesseract5", "libsqlite3-0", "libpq5", "libc6"})
    EXPECT_TRUE(depends.contains(QRegularExpression(QStringLiteral("\\b%1 \\(>= ").arg(QString::fromLatin1(library)))))
        << library << " in " << depends.toStdString();
  EXPECT_TRUE(depends.contains(QStringLiteral("libqt6sql6-sqlite"))) << depends.toStdString();
  EXPECT_NE(Field(s_program, "Architecture"), QStringLiteral("all"));
  // Each package is named once: what the program links with its version, what it loads beside.
  for (const QString& field : {depends, Field(s_server, "Depends")}) {
    QStringList names;
    for (const QString& entry : field.split(u',', Qt::SkipEmptyParts)) {
      const QString name = entry.trimmed().section(u' ', 0, 0);
      EXPECT_FALSE(names.contains(name)) << name.toStdString() << " is named twice: " << field.toStdString();
      names << name;
    }
  }

  const QString server = Field(s_server, "Depends");
  EXPECT_TRUE(server.contains(QRegularExpression(QStringLiteral("\\bpostgresql\\b")))) << server.toStdString();
  EXPECT_TRUE(server.contains(QStringLiteral("quorvant (= %1)").arg(Field(s_program, "Version"))))
      << server.toStdString();
  EXPECT_EQ(Field(s_server, "Architecture"), QStringLiteral("all"));
}

// Each commit's packages are an upgrade of the one before: the build number counts the history's commits on from the
// last number given by hand, and the programs carry the packages' version. A shallow clone cannot count them: its
// build number is 0, below every counted one.
TEST_F(DebianPackages, TheVersionGrowsWithTheHistory) {
  const QString version = Field(s_program, "Version");
  EXPECT_EQ(Field(s_server, "Version"), version);
  const QString dpkg = Tool("dpkg");
  ASSERT_FALSE(dpkg.isEmpty());
  const CRun newer = RunTool(
      dpkg, {QStringLiteral("--compare-versions"), version, QStringLiteral("gt"), QStringLiteral("9.0.2.2335")}, 60000);
  const QString git = Tool("git");
  const CRun shallow = RunTool(git,
                               {QStringLiteral("-C"), QStringLiteral(QV_SOURCE_DIR), QStringLiteral("rev-parse"),
                                QStringLiteral("--is-shallow-repository")},
                               60000);
  const CRun count = RunTool(git,
                             {QStringLiteral("-C"), QStringLiteral(QV_SOURCE_DIR), QStringLiteral("rev-list"),
                              QStringLiteral("--count"), QStringLiteral("HEAD")},
                             60000);
  if (git.isEmpty() || shallow.exitCode != 0 || shallow.output.trimmed() != u"false" ||
      !qEnvironmentVariableIsEmpty("QV_BUILD_NUMBER")) {
    RecordProperty("history", "not counted: the build number is not checked");
    EXPECT_TRUE(version.startsWith(QStringLiteral("9.0.2."))) << version.toStdString();
  } else {
    ASSERT_EQ(count.exitCode, 0) << count.output.toStdString();
    EXPECT_EQ(version, QStringLiteral("9.0.2.%1").arg(2335 + count.output.trimmed().toInt()));
    EXPECT_EQ(newer.exitCode, 0) << version.toStdString() << " is no upgrade of 9.0.2.2335";
  }
  // The programs say the same version (the About box, the feedback address).
  const QString root = Unpacked();
  for (const char* program : {"/usr/bin/quorvant", "/usr/bin/quorvant-worker"}) {
    QFile file(root + QString::fromLatin1(program));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << program;
    EXPECT_TRUE(file.readAll().contains(QByteArray(1, '\0') + version.toLatin1() + QByteArray(1, '\0'))) << program;
  }
  // The change log's entry is this version's.
  const QString log = QvTest::NewTempDir(QStringLiteral("changelog"));
  ASSERT_EQ(RunTool(Tool("dpkg-deb"), {QStringLiteral("-x"), s_server, log}, 60000).exitCode, 0);
  const CRun entry = RunTool(QStringLiteral("/bin/sh"),
                             {QStringLiteral("-c"), QStringLiteral("gzip -dc \"$0\" | head -1"),
                              log + QStringLiteral("/usr/share/doc/quorvant-server/changelog.gz")},
                             60000);
  EXPECT_TRUE(entry.output.startsWith(QStringLiteral("quorvant-server (%1) ").arg(version)))
      << entry.output.toStdString();
}

// Packing the same build again gives the same bytes, under a umask that leaves others nothing as under the usual one:
// every file of the packages carries the commit's time, not the clock's, and the mode packing gives it, not the
// umask's: folders 0755, files 0644, programs 0755.
TEST_F(DebianPackages, OneBuildPacksToTheSameBytesAgainUnderAnyUmask) {
  ASSERT_TRUE(s_again);
  const CPacked again = FinishPacking(*s_again);
  s_again.reset();
  ASSERT_TRUE(QFileInfo(again.program).isFile() && QFileInfo(again.server).isFile()) << again.run.output.toStdString();
  for (const auto& [first, second] : {std::pair{s_program, again.program}, std::pair{s_server, again.server}}) {
    EXPECT_EQ(QFileInfo(first).fileName(), QFileInfo(second).fileName());
    QFile a(first), b(second);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_TRUE(a.size() == b.size() && a.readAll() == b.readAll())
        << QFileInfo(first).fileName().toStdString() << " differs when packed again";
  }
  // Both packs ran at once, maybe within the same second: every file's time must be the commit's, not the clock's.
  const CRun committed = RunTool(Tool("git"),
                                 {QStringLiteral("-C"), QStringLiteral(QV_SOURCE_DIR), QStringLiteral("log"),
                                  QStringLiteral("-1"), QStringLiteral("--format=%ct")},
                                 60000);
  if (committed.exitCode != 0 || !qEnvironmentVariableIsEmpty("SOURCE_DATE_EPOCH")) return;
  const QString time = QDateTime::fromSecsSinceEpoch(committed.output.trimmed().toLongLong(), QTimeZone::utc())
                           .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
  QProcessEnvironment utc = QProcessEnvironment::systemEnvironment();
  utc.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
  for (const QString& package : {s_program, s_server}) {
    const CRun listed = RunTool(Tool("dpkg-deb"), {QStringLiteral("--contents"), package}, 60000, utc);
    const QStringList entries = listed.output.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(entries.isEmpty());
    for (const QString& entry : entries)
      EXPECT_TRUE(entry.contains(time)) << time.toStdString() << ": " << entry.toStdString();
  }
}

// Two clones of the tree, in folders of other names and depths (one with a blank), each built from nothing without
// a compiler cache (a cache would hand both the same objects) and packed: the packages are the same bytes. Two whole
// builds take longer than a test run may, so it runs when asked: QV_TEST_TWO_CLONES=1 bin/package_tests
// --gtest_filter='PackagesOfTwoClones.*' (QV_TEST_TWO_CLONES_JOBS: the builds' jobs, the cores by default).
TEST(PackagesOfTwoClones, AreTheSameBytes) {
  if (qEnvironmentVariableIsEmpty("QV_TEST_TWO_CLONES"))
    GTEST_SKIP() << "two builds from nothing: QV_TEST_TWO_CLONES=1 runs this";
  for (const char* name : {"git", "dpkg-deb", "dpkg-shlibdeps", "cpack"})
    if (Tool(name).isEmpty()) GTEST_SKIP() << name << " is not installed";
  const int jobs = qEnvironmentVariableIsSet("QV_TEST_TWO_CLONES_JOBS")
                       ? qEnvironmentVariableIntValue("QV_TEST_TWO_CLONES_JOBS")
                       : QThread::idealThreadCount();
  const QString head = RunTool(Tool("git"),
                               {QStringLiteral("-C"), QStringLiteral(QV_SOURCE_DIR), QStringLiteral("rev-parse"),
                                QStringLiteral("HEAD")},
                               60000)
                           .output.trimmed();
  ASSERT_EQ(head.size(), 40) << head.toStdString();
  const QString base = QvTest::NewTempDir(QStringLiteral("clones"));
  const QStringList clones{base + QStringLiteral("/a"), base + QStringLiteral("/second clone/of the tree")};
  QList<QMap<QString, QByteArray>> packed;
  for (const QString& clone : clones) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(clone).path()));
    const CRun cloned = RunTool(Tool("git"),
                                {QStringLiteral("clone"), QStringLiteral("--quiet"), QStringLiteral("--no-hardlinks"),
                                 QStringLiteral(QV_SOURCE_DIR), clone},
                                600000);
    ASSERT_EQ(cloned.exitCode, 0) << cloned.output.toStdString();
    const CRun checkedOut = RunTool(
        Tool("git"), {QStringLiteral("-C"), clone, QStringLiteral("checkout"), QStringLiteral("-q"), head}, 60000);
    ASSERT_EQ(checkedOut.exitCode, 0) << checkedOut.output.toStdString();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QV_BUILD_DIR"));
    env.remove(QStringLiteral("QV_PACKAGE_DIR"));
    env.insert(QStringLiteral("CCACHE_DISABLE"), QStringLiteral("1"));
    const CRun made = RunTool(clone + QStringLiteral("/scripts/package"),
                              {QStringLiteral("-j"), QString::number(std::max(1, jobs))}, 4 * 3600 * 1000, env);
    ASSERT_TRUE(made.finished && made.exitCode == 0)
        << clone.toStdString() << ": " << made.output.right(4000).toStdString();
    QMap<QString, QByteArray> files;
    for (const QString& line : made.output.split(u'\n', Qt::SkipEmptyParts)) {
      if (!line.trimmed().endsWith(QStringLiteral(".deb"))) continue;
      QFile deb(line.trimmed());
      ASSERT_TRUE(deb.open(QIODevice::ReadOnly)) << line.toStdString();
      files.insert(QFileInfo(deb).fileName(), deb.readAll());
    }
    EXPECT_EQ(files.size(), 2) << made.output.toStdString();
    packed.append(files);
  }
  ASSERT_EQ(packed[0].keys(), packed[1].keys());
  for (auto it = packed[0].cbegin(); it != packed[0].cend(); ++it)
    EXPECT_TRUE(it.value() == packed[1].value(it.key())) << it.key().toStdString() << " differs between the clones";
}

TEST_F(DebianPackages, EveryFolderAndFileHasTheModeOfItsKind) {
  // "drwxr-xr-x root/root 0 2026-12-16 00:00 ./usr/share/quorvant/", a link "lrwxrwxrwx ... -> target".
  int folders = 0;
  for (const QString& package : {s_program, s_server}) {
    const CRun listed = RunTool(Tool("dpkg-deb"), {QStringLiteral("--contents"), package}, 60000);
    ASSERT_EQ(listed.exitCode, 0) << listed.output.toStdString();
    for (const QString& entry : listed.output.split(u'\n', Qt::SkipEmptyParts)) {
      const QString mode = entry.section(u' ', 0, 0);
      const QString path = entry.section(u' ', -1);
      if (mode.startsWith(u'd')) {
        ++folders;
        EXPECT_EQ(mode, QStringLiteral("drwxr-xr-x")) << entry.toStdString();
      } else if (mode.startsWith(u'-')) {
        const bool program = entry.contains(QStringLiteral("/bin/")) || entry.contains(QStringLiteral("/libexec/")) ||
                             entry.endsWith(QStringLiteral("/quorvant-server/quorvant-server"));
        EXPECT_EQ(mode, program ? QStringLiteral("-rwxr-xr-x") : QStringLiteral("-rw-r--r--")) << entry.toStdString();
      } else {
        EXPECT_TRUE(mode.startsWith(u'l')) << entry.toStdString();
      }
      EXPECT_TRUE(entry.contains(QStringLiteral(" root/root "))) << entry.toStdString();
    }
  }
  EXPECT_GE(folders, 40);
}

// Two checkouts of one commit, built alike, pack to the same bytes. What a checkout of its own could change in the
// packages is made again here, beside the one build the test packs (compiling the programs twice would take many
// minutes): the resource library, made by the build's own command from a copy of the tree's resources and of the
// build's compiled texts laid elsewhere (another folder, with a blank in it, the copies' own times, modes under umask
// 077), is the build's byte for byte; and no program of the packages names the folder of the tree it was built in (the
// compiler writes the tree's own paths, relative to its top). The rest of the packages is the tree's files as they are,
// which carry the commit's time and the mode packing gives them.
TEST_F(DebianPackages, ACheckoutElsewhereMakesTheSameResourcesAndNoProgramNamesItsFolder) {
  const QString ninja = Tool("ninja");
  if (ninja.isEmpty() || !QFileInfo::exists(QStringLiteral(QV_BUILD_DIR "/build.ninja")))
    GTEST_SKIP() << "the build is not made with ninja: its command for the resource library is not read";
  const CRun commands = RunTool(ninja,
                                {QStringLiteral("-C"), QStringLiteral(QV_BUILD_DIR), QStringLiteral("-t"),
                                 QStringLiteral("commands"), QStringLiteral("bin/quorvant-resources.rcc")},
                                60000);
  ASSERT_EQ(commands.exitCode, 0) << commands.output.toStdString();
  const QString build = QStringLiteral(QV_BUILD_DIR);
  const QString library = build + QStringLiteral("/bin/quorvant-resources.rcc");
  const QString qrc = build + QStringLiteral("/res/quorvant-resources.qrc");
  QString command = commands.output.trimmed().section(u'\n', -1);
  ASSERT_TRUE(command.contains(QStringLiteral(" -o ") + library) && command.contains(qrc)) << command.toStdString();

  const QString work = QvTest::NewTempDir(QStringLiteral("checkout")) + QStringLiteral("/Another checkout");
  const CRun copied =
      RunTool(QStringLiteral("/bin/sh"),
              {QStringLiteral("-c"),
               QStringLiteral("umask 077 && mkdir -p \"$2/tree/dist\" && cp -R \"$0/res\" \"$2/tree/res\" && "
                              "cp \"$0/dist/org.quorvant.Workstation.desktop\" \"$2/tree/dist/\" && "
                              "cp -R \"$1/res/stage\" \"$2/stage\""),
               QStringLiteral(QV_SOURCE_DIR), build, work},
              120000);
  ASSERT_EQ(copied.exitCode, 0) << copied.output.toStdString();
  // The build's list of resources, naming the copies (the build folder lies below the tree: its names go first).
  QFile list(qrc);
  ASSERT_TRUE(list.open(QIODevice::ReadOnly));
  QString entries = QString::fromUtf8(list.readAll());
  entries.replace(build + QStringLiteral("/res/stage/"), work + QStringLiteral("/stage/"))
      .replace(QStringLiteral(QV_SOURCE_DIR "/"), work + QStringLiteral("/tree/"));
  ASSERT_FALSE(entries.contains(QStringLiteral(QV_SOURCE_DIR))) << entries.toStdString();
  QFile copiedList(work + QStringLiteral("/resources.qrc"));
  ASSERT_TRUE(copiedList.open(QIODevice::WriteOnly));
  copiedList.write(entries.toUtf8());
  copiedList.close();
  // The copies' folder has a blank in its name: the command's shell takes each name in quotes.
  command.replace(library, QStringLiteral("'%1/resources.rcc'").arg(work))
      .replace(qrc, QStringLiteral("'%1'").arg(copiedList.fileName()));
  const CRun made = RunTool(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command}, 120000);
  ASSERT_EQ(made.exitCode, 0) << command.toStdString() << ": " << made.output.toStdString();
  QFile ours(library), theirs(work + QStringLiteral("/resources.rcc"));
  ASSERT_TRUE(ours.open(QIODevice::ReadOnly) && theirs.open(QIODevice::ReadOnly));
  EXPECT_TRUE(ours.size() == theirs.size() && ours.readAll() == theirs.readAll())
      << "the resource library differs when made from another checkout";

  // No program names the tree's folder (the build folder lies below it).
  const QByteArray tree = QByteArrayLiteral(QV_SOURCE_DIR);
  ASSERT_GE(tree.size(), 8) << "the tree's folder is too short a name to look for";
  int programs = 0;
  QDirIterator it(Unpacked() + QStringLiteral("/usr"), QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    if (!file.open(QIODevice::ReadOnly) || file.read(4) != QByteArrayLiteral("\x7f"
                                                                             "ELF"))
      continue;
    ++programs;
    EXPECT_FALSE(file.readAll().contains(tree)) << file.fileName().toStdString() << " names " << tree.toStdString();
  }
  EXPECT_GE(programs, 3);
}

// Every program of the packages is built with Debian's hardening, as readelf sees it: position-independent, bound
// at start and read-only after relocation, with the stack protector and fortified functions.
TEST_F(DebianPackages, TheProgramsAreHardened) {
  const QString readelf = Tool("readelf");
  if (readelf.isEmpty()) GTEST_SKIP() << "readelf (binutils) is not installed";
  const QString root = Unpacked();
  QStringList programs;
  for (const QString& folder :
       {QStringLiteral("/usr/bin"), QStringLiteral("/usr/lib"), QStringLiteral("/usr/libexec")}) {
    QDirIterator it(root + folder, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile file(it.next());
      if (file.open(QIODevice::ReadOnly) && file.read(4) ==
                                                "\x7f"
                                                "ELF")
        programs << file.fileName();
    }
  }
  ASSERT_GE(programs.size(), 2) << programs.join(u' ').toStdString();
  for (const QString& program : programs) {
    SCOPED_TRACE(program.toStdString());
    const CRun header = RunTool(
        readelf, {QStringLiteral("-W"), QStringLiteral("-h"), QStringLiteral("-l"), QStringLiteral("-d"), program},
        60000);
    ASSERT_EQ(header.exitCode, 0) << header.output.toStdString();
    EXPECT_TRUE(header.output.contains(QRegularExpression(QStringLiteral("Type:\\s+DYN"))))
        << "not position-independent";
    EXPECT_TRUE(header.output.contains(QStringLiteral("GNU_RELRO"))) << "no read-only relocations";
    EXPECT_TRUE(header.output.contains(QRegularExpression(QStringLiteral("\\(FLAGS_1\\).*\\bNOW\\b.*\\bPIE\\b"))))
        << "not bound at start: " << header.output.toStdString();
    const CRun symbols = RunTool(readelf, {QStringLiteral("-W"), QStringLiteral("--dyn-syms"), program}, 60000);
    EXPECT_TRUE(symbols.output.contains(QStringLiteral("__stack_chk_fail"))) << "no stack protector";
    // As hardening-check judges it: a program that calls C library functions with fortified forms calls some of
    // those forms.
    const bool fortified = symbols.output.contains(QRegularExpression(QStringLiteral("\\b__\\w+_chk\\b")));
    const bool fortifiable = symbols.output.contains(QRegularExpression(
        QStringLiteral("\\b(memcpy|memmove|memset|strcpy|strncpy|strcat|sprintf|snprintf|vsnprintf|fprintf|printf|"
                       "fgets|read|realpath)@")));
    // The PDF reader calls read and memset only on buffers whose size is known at run time alone, where the C library
    // has no checked form to take (hardening-check calls that "only unprotected functions"): built with the same flags,
    // it is judged by the rest.
    const bool sizesUnknownAlone = QFileInfo(program).fileName() == QLatin1String("quorvant-pdf-reader");
    EXPECT_TRUE(fortified || !fortifiable || sizesUnknownAlone) << "no fortified function";
  }
}

// The previous build's package installed, its site's settings written, then this build's installed over it, as apt
// upgrades: dpkg takes it as the newer one, and the settings stay as they were. dpkg works on a root of the test's own
// (its files and its database), never on this machine's.
TEST_F(DebianPackages, ThePreviousBuildIsUpgradedWithItsSettingsKept) {
  const QString dpkg = Tool("dpkg");
  ASSERT_FALSE(dpkg.isEmpty());
  const QString version = Field(s_program, "Version");
  const QStringList parts = version.split(u'.');
  ASSERT_EQ(parts.size(), 4) << version.toStdString();
  const QString previous = QStringList(parts.mid(0, 3)).join(u'.') + u'.' + QString::number(parts[3].toInt() - 1);

  // The previous build's package: this one under the version before it.
  const QString work = QvTest::NewTempDir(QStringLiteral("upgrade"));
  const QString tree = work + QStringLiteral("/tree");
  ASSERT_EQ(RunTool(Tool("dpkg-deb"), {QStringLiteral("-R"), s_program, tree}, 120000).exitCode, 0);
  QFile control(tree + QStringLiteral("/DEBIAN/control"));
  ASSERT_TRUE(control.open(QIODevice::ReadOnly));
  QString fields = QString::fromUtf8(control.readAll());
  control.close();
  fields.replace(QStringLiteral("\nVersion: %1\n").arg(version), QStringLiteral("\nVersion: %1\n").arg(previous));
  ASSERT_TRUE(fields.contains(QStringLiteral("Version: ") + previous));
  ASSERT_TRUE(control.open(QIODevice::WriteOnly | QIODevice::Truncate));
  control.write(fields.toUtf8());
  control.close();
  const QString old = work + QStringLiteral("/previous.deb");
  const CRun built =
      RunTool(Tool("dpkg-deb"), {QStringLiteral("-Zgzip"), QStringLiteral("-z1"), QStringLiteral("--build"), tree, old},
              300000);
  ASSERT_EQ(built.exitCode, 0) << built.output.toStdString();

  const QString root = work + QStringLiteral("/root");
  const QString admin = root + QStringLiteral("/var/lib/dpkg");
  for (const char* folder : {"/updates", "/info", "/triggers"}) ASSERT_TRUE(QDir().mkpath(admin + folder));
  for (const char* file : {"/status", "/available"}) {
    QFile empty(admin + file);
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  }
  const auto install = [&](const QString& package) {
    return RunTool(dpkg,
                   {QStringLiteral("--instdir=") + root, QStringLiteral("--admindir=") + admin,
                    QStringLiteral("--log=") + work + QStringLiteral("/dpkg.log"), QStringLiteral("--force-depends"),
                    QStringLiteral("--force-not-root"), QStringLiteral("--install"), package},
                   300000);
  };
  const auto installed = [&]() {
    return RunTool(Tool("dpkg-query"),
                   {QStringLiteral("--admindir=") + admin, QStringLiteral("--showformat=${Version}"),
                    QStringLiteral("--show"), QStringLiteral("quorvant")},
                   60000)
        .output.trimmed();
  };
  const CRun first = install(old);
  ASSERT_EQ(first.exitCode, 0) << first.output.toStdString();
  ASSERT_EQ(installed(), previous);

  // The site's settings, as an administrator writes them (README: Install).
  const QByteArray settings = "[InstallationInfo]\nStationType=Operator\n";
  ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/etc/quorvant")));
  QFile ini(root + QStringLiteral("/etc/quorvant/Quorvant-9.0.ini"));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write(settings);
  ini.close();

  const CRun upgraded = install(s_program);
  ASSERT_EQ(upgraded.exitCode, 0) << upgraded.output.toStdString();
  EXPECT_TRUE(upgraded.output.contains(QStringLiteral("over (%1)").arg(previous))) << upgraded.output.toStdString();
  EXPECT_EQ(installed(), version);
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  EXPECT_EQ(ini.readAll(), settings);
  EXPECT_TRUE(QFileInfo(root + QStringLiteral("/usr/bin/quorvant")).isExecutable());
}

// The processing server's package installed into a root of its own, a worker's unit enabled there as systemctl enables
// it, the worker's configuration and password written as the unit's head says; then purged as dpkg purges it: no link
// to the unit is left, the worker's files are gone and named as they go, the program's machine-wide settings beside
// them stay. dpkg runs the package's scripts for that root (DPKG_ROOT), never on this machine's.
TEST_F(DebianPackages, APurgeLeavesNoLinkToAWorkerUnitNorTheWorkersFiles) {
  const QString dpkg = Tool("dpkg");
  ASSERT_FALSE(dpkg.isEmpty());
  const QString work = QvTest::NewTempDir(QStringLiteral("purge"));
  const QString root = work + QStringLiteral("/root");
  const QString admin = root + QStringLiteral("/var/lib/dpkg");
  for (const char* folder : {"/updates", "/info", "/triggers"}) ASSERT_TRUE(QDir().mkpath(admin + folder));
  for (const char* file : {"/status", "/available"}) {
    QFile empty(admin + file);
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  }
  // Every root has its /etc, where the account is made.
  ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/etc")));
  const auto run = [&](const QStringList& action) {
    return RunTool(
        dpkg,
        QStringList{QStringLiteral("--instdir=") + root, QStringLiteral("--admindir=") + admin,
                    QStringLiteral("--log=") + work + QStringLiteral("/dpkg.log"), QStringLiteral("--force-depends"),
                    QStringLiteral("--force-not-root"), QStringLiteral("--force-script-chrootless")} +
            action,
        300000);
  };
  const CRun installed = run({QStringLiteral("--install"), s_server});
  ASSERT_EQ(installed.exitCode, 0) << installed.output.toStdString();
  const QString unit = root + QStringLiteral("/usr/lib/systemd/system/quorvant-worker@.service");
  ASSERT_TRUE(QFileInfo::exists(unit));

  // Enabled as `systemctl enable quorvant-worker@wendy` does it (systemctl itself, working on the root, where there is
  // one).
  const QString link =
      root + QStringLiteral("/etc/systemd/system/multi-user.target.wants/quorvant-worker@wendy.service");
  if (const QString systemctl = Tool("systemctl"); !systemctl.isEmpty()) {
    const CRun enabled = RunTool(
        systemctl,
        {QStringLiteral("--root=") + root, QStringLiteral("enable"), QStringLiteral("quorvant-worker@wendy")}, 60000);
    EXPECT_EQ(enabled.exitCode, 0) << enabled.output.toStdString();
  } else {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(link).path()));
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr/lib/systemd/system/quorvant-worker@.service"), link));
  }
  ASSERT_TRUE(QFileInfo(link).isSymLink()) << link.toStdString();
  const QString etc = root + QStringLiteral("/etc/quorvant/");
  ASSERT_TRUE(QDir().mkpath(etc));
  const std::pair<const char*, QByteArray> files[] = {
      {"worker-wendy.conf", "QV_SERVER=postgresql://capture.example:5433/quorvant\n"},
      {"worker-wendy.password", "her password\n"},
      {"Quorvant-9.0.ini", "[InstallationInfo]\nStationType=Operator\n"},
  };
  for (const auto& [name, content] : files) {
    QFile file(etc + QString::fromLatin1(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }

  const CRun purged = run({QStringLiteral("--purge"), QStringLiteral("quorvant-server")});
  ASSERT_EQ(purged.exitCode, 0) << purged.output.toStdString();
  EXPECT_FALSE(QFileInfo(link).isSymLink() || QFileInfo::exists(link));
  QDirIterator links(root + QStringLiteral("/etc/systemd"), QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot,
                     QDirIterator::Subdirectories);
  while (links.hasNext())
    EXPECT_FALSE(links.next().contains(QStringLiteral("quorvant-worker@"))) << links.filePath().toStdString();
  EXPECT_FALSE(QFileInfo::exists(unit));
  EXPECT_TRUE(purged.output.contains(QStringLiteral("disabled quorvant-worker@wendy.service")))
      << purged.output.toStdString();
  for (const char* gone : {"worker-wendy.conf", "worker-wendy.password"}) {
    EXPECT_FALSE(QFileInfo::exists(etc + QString::fromLatin1(gone))) << gone;
    EXPECT_TRUE(purged.output.contains(QStringLiteral("removed /etc/quorvant/") + QString::fromLatin1(gone)))
        << purged.output.toStdString();
  }
  QFile settings(etc + QStringLiteral("Quorvant-9.0.ini"));
  ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
  EXPECT_EQ(settings.readAll(), files[2].second);
}

// Removed on a machine whose systemd runs, the package stops every worker service before it goes, so that none goes
// on running once its unit is gone, and disables each. Its script runs as dpkg runs it there, in a private view of
// the machine's folders (a mount namespace, where the kernel lets a process make one): the service manager's folder
// there, the unit links a folder of the test's; systemd a stand-in that stops the processes of the instances it is
// asked to stop, as systemd does, and says so.
TEST_F(DebianPackages, RemovalStopsAndDisablesEveryWorkerServiceOfTheMachine) {
  const QString unshare = Tool("unshare");
  if (unshare.isEmpty()) GTEST_SKIP() << "unshare (util-linux) is not installed";
  if (!QFileInfo(QStringLiteral("/etc/systemd/system")).isDir())
    GTEST_SKIP() << "no /etc/systemd/system to stand in for";
  const QString work = QvTest::NewTempDir(QStringLiteral("removal"));
  const CRun control =
      RunTool(Tool("dpkg-deb"), {QStringLiteral("-e"), s_server, work + QStringLiteral("/control")}, 60000);
  ASSERT_EQ(control.exitCode, 0) << control.output.toStdString();
  const QString units = work + QStringLiteral("/system");
  const QString wants = units + QStringLiteral("/multi-user.target.wants");
  ASSERT_TRUE(QDir().mkpath(wants));
  for (const char* instance : {"wendy", "walter"})
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr/lib/systemd/system/quorvant-worker@.service"),
                            wants + QStringLiteral("/quorvant-worker@%1.service").arg(QLatin1String(instance))));
  ASSERT_TRUE(
      QFile::link(QStringLiteral("/usr/lib/systemd/system/other.service"), wants + QStringLiteral("/other.service")));

  // The stand-in for systemd: each running instance a process whose id it keeps; "stop" with a pattern stops those it
  // matches, as systemctl stop does.
  const QString stubs = work + QStringLiteral("/bin");
  ASSERT_TRUE(QDir().mkpath(stubs));
  const QString said = work + QStringLiteral("/said");
  const auto writeStub = [&](const char* name, const QString& text) {
    QFile stub(stubs + u'/' + QString::fromLatin1(name));
    ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
    stub.write(text.toUtf8());
    stub.close();
    ASSERT_TRUE(stub.setPermissions(stub.permissions() | QFileDevice::ExeOwner));
  };
  const QString manager = QStringLiteral(
                              "#!/bin/sh\n"
                              "echo \"$(basename \"$0\") $*\" >>'%1'\n"
                              "[ \"$1\" = stop ] || exit 0\n"
                              "shift\n"
                              "for unit in '%2'/*.pid; do\n"
                              "  name=$(basename \"$unit\" .pid)\n"
                              "  for pattern in \"$@\"; do\n"
                              "    case \"$name\" in $pattern) kill \"$(cat \"$unit\")\"; rm \"$unit\" ;; esac\n"
                              "  done\n"
                              "done\n")
                              .arg(said, work);
  writeStub("deb-systemd-invoke", manager);
  writeStub("systemctl", manager);
  std::vector<std::unique_ptr<QProcess>> running;
  for (const char* instance : {"wendy", "walter", "other"}) {
    auto process = std::make_unique<QProcess>();
    process->start(QStringLiteral("sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(process->waitForStarted());
    const QString name = QString::fromLatin1(instance) == u"other"
                             ? QStringLiteral("other.service")
                             : QStringLiteral("quorvant-worker@%1.service").arg(QLatin1String(instance));
    QFile pid(work + u'/' + name + QStringLiteral(".pid"));
    ASSERT_TRUE(pid.open(QIODevice::WriteOnly));
    pid.write(QByteArray::number(process->processId()));
    running.push_back(std::move(process));
  }
  const auto stop = qScopeGuard([&] {
    for (const auto& process : running) {
      process->kill();
      process->waitForFinished();
    }
  });

  const QString script = QStringLiteral(
      "set -e; mount -t tmpfs tmpfs /run; mkdir -p /run/systemd/system; "
      "mount --bind \"$0\" /etc/systemd/system; PATH=\"$1:$PATH\" exec sh \"$2\" remove");
  const CRun removed = RunTool(
      unshare,
      {QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--mount"),
       QStringLiteral("/bin/sh"), QStringLiteral("-c"), script, units, stubs, work + QStringLiteral("/control/prerm")},
      120000);
  if (removed.finished && removed.exitCode != 0 &&
      (removed.output.startsWith(QStringLiteral("unshare:")) || removed.output.startsWith(QStringLiteral("mount:"))))
    GTEST_SKIP() << "no mount namespace may be made here: " << removed.output.toStdString();
  ASSERT_EQ(removed.exitCode, 0) << removed.output.toStdString();
  EXPECT_TRUE(running[0]->waitForFinished(60000)) << "quorvant-worker@wendy still runs";
  EXPECT_TRUE(running[1]->waitForFinished(60000)) << "quorvant-worker@walter still runs";
  EXPECT_EQ(running[2]->state(), QProcess::Running) << "another service was stopped";
  EXPECT_FALSE(QFileInfo(wants + QStringLiteral("/quorvant-worker@wendy.service")).isSymLink());
  EXPECT_FALSE(QFileInfo(wants + QStringLiteral("/quorvant-worker@walter.service")).isSymLink());
  EXPECT_TRUE(QFileInfo(wants + QStringLiteral("/other.service")).isSymLink());
  QFile calls(said);
  ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(calls.readAll());
  EXPECT_TRUE(text.contains(QStringLiteral("daemon-reload"))) << text.toStdString();
  EXPECT_TRUE(removed.output.contains(QStringLiteral("disabled quorvant-worker@wendy.service")))
      << removed.output.toStdString();
}

// Every drawing of the resource library that comes from Debian's breeze-icon-theme (a path of it drawn the same) is
// credited with its licence by the package's copyright file, not left under the program's own "All rights reserved".
TEST_F(DebianPackages, TheCopyrightFileCreditsEveryDrawingOfTheIconTheme) {
  const QString theme = QStringLiteral("/usr/share/icons/breeze");
  if (!QFileInfo(theme).isDir()) GTEST_SKIP() << "breeze-icon-theme is not installed";
  // The theme's paths, by their drawing: only long ones, which nobody draws alike by chance.
  static const QRegularExpression pathData(QStringLiteral("\\sd=\"([^\"]{40,})\""));
  const auto paths = [](const QString& file) {
    QSet<QString> found;
    QFile svg(file);
    if (!svg.open(QIODevice::ReadOnly) || svg.size() > 1024 * 1024) return found;
    const QString text = QString::fromUtf8(svg.readAll());
    for (QRegularExpressionMatchIterator it = pathData.globalMatch(text); it.hasNext();)
      found.insert(it.next().captured(1).trimmed());
    return found;
  };
  QSet<QString> themed;
  for (const char* kind : {"actions", "apps", "devices", "places", "status", "emblems", "mimetypes"}) {
    for (const char* size : {"16", "22", "32", "48"}) {
      QDirIterator it(theme + u'/' + QString::fromLatin1(kind) + u'/' + QString::fromLatin1(size),
                      {QStringLiteral("*.svg")}, QDir::Files | QDir::NoSymLinks);
      while (it.hasNext()) themed.unite(paths(it.next()));
    }
  }
  ASSERT_FALSE(themed.isEmpty());

  // The patterns of the copyright file's paragraphs other than the program's own ("Files: *").
  QFile copyright(Unpacked() + QStringLiteral("/usr/share/doc/quorvant/copyright"));
  ASSERT_TRUE(copyright.open(QIODevice::ReadOnly));
  QList<QRegularExpression> credited;
  bool inFiles = false;
  for (const QString& line : QString::fromUtf8(copyright.readAll()).split(u'\n')) {
    QString patterns;
    if (line.startsWith(QStringLiteral("Files:"))) {
      inFiles = true;
      patterns = line.mid(6);
    } else if (inFiles && line.startsWith(u' ')) {
      patterns = line;
    } else {
      inFiles = false;
    }
    for (const QString& pattern : patterns.split(u' ', Qt::SkipEmptyParts)) {
      if (pattern == u"*") continue;
      QString expression = QRegularExpression::escape(pattern);
      expression.replace(QStringLiteral("\\*"), QStringLiteral(".*"))
          .replace(QStringLiteral("\\?"), QStringLiteral("."));
      credited << QRegularExpression(QRegularExpression::anchoredPattern(expression));
    }
  }
  ASSERT_FALSE(credited.isEmpty());

  QStringList uncredited;
  int drawings = 0;
  for (const char* folder : {"res/icons", "res/bitmaps", "res/cursors", "dist/icons"}) {
    QDirIterator it(QStringLiteral(QV_SOURCE_DIR "/") + QString::fromLatin1(folder), {QStringLiteral("*.svg")},
                    QDir::Files);
    while (it.hasNext()) {
      const QString file = it.next();
      if (!paths(file).intersects(themed)) continue;
      ++drawings;
      const QString relative = QDir(QStringLiteral(QV_SOURCE_DIR)).relativeFilePath(file);
      if (std::none_of(credited.begin(), credited.end(),
                       [&](const QRegularExpression& e) { return e.match(relative).hasMatch(); }))
        uncredited << relative;
    }
  }
  EXPECT_GE(drawings, 20);
  EXPECT_TRUE(uncredited.isEmpty()) << uncredited.join(u' ').toStdString();
}

TEST_F(DebianPackages, PassDebiansChecksWithoutAnError) {
  const QString lintian = Tool("lintian");
  if (lintian.isEmpty()) GTEST_SKIP() << "lintian is not installed";
  const CRun checked = RunTool(lintian,
                               {QStringLiteral("--fail-on"), QStringLiteral("error"),
                                QStringLiteral("--no-tag-display-limit"), s_program, s_server},
                               400000);
  ASSERT_TRUE(checked.finished) << "lintian ran past its time";
  RecordProperty("lintian", checked.output.toStdString());
  QStringList errors;
  for (const QString& line : checked.output.split(u'\n', Qt::SkipEmptyParts))
    if (line.startsWith(QStringLiteral("E: "))) errors << line;
  EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
  EXPECT_EQ(checked.exitCode, 0) << checked.output.toStdString();
}

TEST_F(DebianPackages, DesktopEntryMetadataAndFileTypeAreValid) {
  const QString root = Unpacked();
  const QString desktop = Tool("desktop-file-validate");
  const QString appstream = Tool("appstreamcli");
  if (desktop.isEmpty() || appstream.isEmpty())
    GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) or appstreamcli (appstream) is not installed";
  const CRun entry =
      RunTool(desktop, {root + QStringLiteral("/usr/share/applications/org.quorvant.Workstation.desktop")}, 60000);
  EXPECT_EQ(entry.exitCode, 0) << entry.output.toStdString();
  EXPECT_TRUE(entry.output.trimmed().isEmpty()) << entry.output.toStdString();

  const CRun metadata = RunTool(appstream,
                                {QStringLiteral("validate"), QStringLiteral("--no-net"), QStringLiteral("--no-color"),
                                 root + QStringLiteral("/usr/share/metainfo/org.quorvant.Workstation.metainfo.xml")},
                                60000);
  EXPECT_EQ(metadata.exitCode, 0) << metadata.output.toStdString();
  // Clean: neither an error nor a warning (pedantic hints are not asked for).
  EXPECT_FALSE(
      metadata.output.contains(QRegularExpression(QStringLiteral("^[EW]: "), QRegularExpression::MultilineOption)))
      << metadata.output.toStdString();

  // The type of project files, compiled as the desktop does: a .qvproj file is a Quorvant project, opened by the
  // program's entry.
  const QString mime = Tool("update-mime-database");
  if (mime.isEmpty()) GTEST_SKIP() << "update-mime-database (shared-mime-info) is not installed";
  const CRun compiled = RunTool(mime, {root + QStringLiteral("/usr/share/mime")}, 60000);
  ASSERT_EQ(compiled.exitCode, 0) << compiled.output.toStdString();
  QFile globs(root + QStringLiteral("/usr/share/mime/globs2"));
  ASSERT_TRUE(globs.open(QIODevice::ReadOnly));
  EXPECT_TRUE(globs.readAll().contains(":application/x-quorvant-project:*.qvproj"));
  QFile entryFile(root + QStringLiteral("/usr/share/applications/org.quorvant.Workstation.desktop"));
  ASSERT_TRUE(entryFile.open(QIODevice::ReadOnly));
  EXPECT_TRUE(entryFile.readAll().contains("MimeType=application/x-quorvant-project;"));
}

// A user's own registration ("Install") from the installed program: its entry has the installed entry's name, so
// the user's menu shows one entry, the user's own; "Deinstall" takes it away and the installed one shows again.
TEST_F(DebianPackages, AUsersOwnRegistrationTakesTheInstalledEntrysPlaceAndGoesAgain) {
  const QString root = Unpacked();
  const QString program = root + QStringLiteral("/usr/bin/quorvant");
  const QString data = QvTest::NewTempDir(QStringLiteral("user-data"));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), QvTest::NewTempDir(QStringLiteral("user-config")));
  env.insert(QStringLiteral("XDG_DATA_HOME"), data);
  const QString own = data + QStringLiteral("/applications/org.quorvant.Workstation.desktop");
  ASSERT_TRUE(QFileInfo::exists(root + QStringLiteral("/usr/share/applications/") + QFileInfo(own).fileName()));

  const CRun installed = RunTool(program, {QStringLiteral("Install")}, 60000, env);
  ASSERT_TRUE(installed.finished && installed.exitCode == 0) << installed.output.toStdString();
  QFile entry(own);
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly)) << own.toStdString();
  const QString text = QString::fromUtf8(entry.readAll());
  EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"%1\"").arg(program))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Name=Quorvant\n"))) << text.toStdString();

  const CRun removed = RunTool(program, {QStringLiteral("Deinstall")}, 60000, env);
  ASSERT_TRUE(removed.finished && removed.exitCode == 0) << removed.output.toStdString();
  EXPECT_FALSE(QFileInfo::exists(own));
  EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/usr/share/applications/org.quorvant.Workstation.desktop")));
}

// The unit's ExecStart line run as systemd runs it: the configuration file's variables (NAME=VALUE, the value in
// quotes or bare), "$NAME" split at blanks into words, "${NAME}" one word whatever it holds, %i the instance; the
// program's path below the unpacked root. Its standard output and error go to one file, as the journal keeps both
// (the run's output is that file's text).
CRun RunAsTheUnit(const QString& root, const QByteArray& unitText, const QString& instance,
                  const QByteArray& configuration, QProcessEnvironment env) {
  QMap<QString, QString> variables;
  for (const QString& line : QString::fromUtf8(configuration).split(u'\n', Qt::SkipEmptyParts)) {
    if (line.startsWith(u'#') || !line.contains(u'=')) continue;
    QString value = line.section(u'=', 1);
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
      value = value.mid(1, value.size() - 2);
    variables.insert(line.section(u'=', 0, 0).trimmed(), value);
  }
  QStringList words;
  for (const QString& line : QString::fromUtf8(unitText).split(u'\n')) {
    if (!line.startsWith(QStringLiteral("ExecStart="))) continue;
    for (QString word : line.mid(10).split(u' ', Qt::SkipEmptyParts)) {
      word.replace(QStringLiteral("%i"), instance);
      if (word.startsWith(QStringLiteral("${")) && word.endsWith(u'}'))
        words << variables.value(word.mid(2, word.size() - 3));
      else if (word.startsWith(u'$'))
        words << variables.value(word.mid(1)).split(u' ', Qt::SkipEmptyParts);
      else
        words << word;
    }
  }
  CRun run;
  if (words.isEmpty()) {
    run.output = QStringLiteral("the unit has no ExecStart line");
    return run;
  }
  for (auto it = variables.cbegin(); it != variables.cend(); ++it) env.insert(it.key(), it.value());
  const QString journal = QvTest::NewTempDir(QStringLiteral("journal")) + QStringLiteral("/journal");
  QProcess process;
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.setStandardOutputFile(journal);
  process.setStandardInputFile(QProcess::nullDevice());
  process.start(root + words.takeFirst(), words);
  if (!process.waitForStarted()) {
    run.output = process.errorString();
    return run;
  }
  run.finished = process.waitForFinished(120000);
  if (!run.finished) {
    process.kill();
    process.waitForFinished();
  }
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  QFile file(journal);
  if (file.open(QIODevice::ReadOnly)) run.output = QString::fromUtf8(file.readAll());
  return run;
}

// The exit statuses after which the unit is not started again.
QList<int> RestartPrevented(const QByteArray& unitText) {
  QList<int> statuses;
  for (const QString& line : QString::fromUtf8(unitText).split(u'\n'))
    if (line.startsWith(QStringLiteral("RestartPreventExitStatus=")))
      for (const QString& word : line.section(u'=', 1).split(u' ', Qt::SkipEmptyParts)) statuses << word.toInt();
  return statuses;
}

// The unpacked worker, with none of the build beside it, reads its texts from the unpacked tree: a server that does
// not answer is told in the engine's own words, not by a key standing in for a missing text, and the worker ends. Its
// unit gives it a runtime folder, in which Qt says nothing at its start.
TEST_F(DebianPackages, TheUnpackedWorkerTellsWhyInItsOwnWords) {
  const QString root = Unpacked();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), QvTest::NewTempDir(QStringLiteral("worker-config")));
  env.insert(QStringLiteral("PGPASSFILE"), QvTest::NewTempDir(QStringLiteral("worker-pass")) + QStringLiteral("/none"));
  // The runtime folder its unit gives it, as a login session would: Qt asks for one at every start, and says so
  // without one.
  QFile unit(root + QStringLiteral("/usr/lib/systemd/system/quorvant-worker@.service"));
  ASSERT_TRUE(unit.open(QIODevice::ReadOnly));
  const QByteArray unitText = unit.readAll();
  EXPECT_TRUE(unitText.contains("\nRuntimeDirectory=quorvant-worker/%i\n")) << unitText.toStdString();
  EXPECT_TRUE(unitText.contains("\nEnvironment=XDG_RUNTIME_DIR=%t/quorvant-worker/%i\n")) << unitText.toStdString();
  const QString runtime = QvTest::NewTempDir(QStringLiteral("worker-runtime"));
  ASSERT_TRUE(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
  const QString address = QStringLiteral("postgresql://127.0.0.1:%1/quorvant").arg(QvTest::FreePort());
  const CRun worker =
      RunAsTheUnit(root, unitText, QStringLiteral("wendy"),
                   QStringLiteral("QV_SERVER=%1\nQV_WORKER_OPTIONS=--cores 1\n").arg(address).toUtf8(), env);
  ASSERT_TRUE(worker.finished) << worker.output.toStdString();
  // A server not answering yet may answer at the next start, which its unit makes.
  EXPECT_EQ(worker.exitCode, 1) << worker.output.toStdString();
  EXPECT_FALSE(RestartPrevented(unitText).contains(1));
  EXPECT_TRUE(worker.output.contains(QStringLiteral("starts: ") + address + QStringLiteral(" as wendy, 1 core")))
      << worker.output.toStdString();
  EXPECT_TRUE(worker.output.contains(QStringLiteral("cannot be reached: no server answers")))
      << worker.output.toStdString();
  EXPECT_FALSE(worker.output.contains(QStringLiteral("ERR_"))) << worker.output.toStdString();
  EXPECT_FALSE(worker.output.contains(QStringLiteral("XDG_RUNTIME_DIR"))) << worker.output.toStdString();
}

// A password in any part of an address (its user part, its options, libpq's key=value form; written rightly or
// wrongly) is refused before anything is logged, with exit status 2, which the unit does not start it again after, and
// no part of the password is printed: not by the worker run as its unit runs it (its journal), not by the worker given
// it on its command line, not by quorvant-server's worker command nor by its other commands given it in the wrong
// place. The address is one word for the unit, whatever it holds.
TEST_F(DebianPackages, NoFormOfAnAddressWithAPasswordGetsThePasswordPrinted) {
  const QString root = Unpacked();
  QFile unit(root + QStringLiteral("/usr/lib/systemd/system/quorvant-worker@.service"));
  ASSERT_TRUE(unit.open(QIODevice::ReadOnly));
  const QByteArray unitText = unit.readAll();
  ASSERT_TRUE(RestartPrevented(unitText).contains(2)) << unitText.toStdString();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), QvTest::NewTempDir(QStringLiteral("secret-config")));
  const QString passFile = QvTest::NewTempDir(QStringLiteral("secret-pass")) + QStringLiteral("/pgpass");
  env.insert(QStringLiteral("PGPASSFILE"), passFile);
  env.insert(QStringLiteral("PATH"), root + QStringLiteral("/usr/bin:") + env.value(QStringLiteral("PATH")));
  const QString secret = QStringLiteral("Wendys-S3cret");
  const QString server = QStringLiteral("127.0.0.1:%1/quorvant").arg(QvTest::FreePort());
  const QString forms[] = {
      QStringLiteral("postgresql://wendy:%1@%2").arg(secret, server),
      QStringLiteral("postgresql://wendy:%1@%2/Claims 2026").arg(secret, server),
      QStringLiteral("postgresql://%2?password=%1").arg(secret, server),
      QStringLiteral("postgresql://%2?sslmode=require&password=%1").arg(secret, server),
      QStringLiteral("postgresql://%2/Claims?password=%1").arg(secret, server),
      QStringLiteral("postgresql://%2?user=wendy&password=%1").arg(secret, server),
      QStringLiteral("host=127.0.0.1 dbname=quorvant user=wendy password=%1").arg(secret),
      // Written wrongly: no address, and the password still goes unsaid.
      QStringLiteral("postgresql://wendy:%1@").arg(secret),
      QStringLiteral("postgresql://wendy:%1/x@%2").arg(secret, server),
      QStringLiteral("postgresql://wendy:%1?x").arg(secret),
  };
  const auto check = [&](const CRun& run, const QString& how) {
    SCOPED_TRACE(how.toStdString());
    ASSERT_TRUE(run.finished) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 2) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(QStringLiteral("S3cret"))) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(QStringLiteral("starts"))) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(QStringLiteral("ERR_"))) << run.output.toStdString();
  };
  for (const QString& form : forms) {
    SCOPED_TRACE(form.toStdString());
    // As the unit runs it, its address in the configuration file (quoted there where it holds blanks).
    check(RunAsTheUnit(root, unitText, QStringLiteral("wendy"), QStringLiteral("QV_SERVER=\"%1\"\n").arg(form).toUtf8(),
                       env),
          QStringLiteral("the unit"));
  }
  // Given on the command line: an address after the first, a password as an option.
  const QString worker = root + QStringLiteral("/usr/bin/quorvant-worker");
  const QString address = QStringLiteral("postgresql://") + server;
  for (const QStringList& arguments :
       {QStringList{address, forms[0]}, QStringList{QStringLiteral("--password=") + secret, address},
        QStringList{QStringLiteral("--pass=") + secret, address},
        QStringList{QStringLiteral("--password-file-entry"), forms[2]}})
    check(RunTool(worker, arguments, 120000, env), arguments.join(u' '));

  // quorvant-server's commands, which need PostgreSQL's programs.
  const QString bindir =
      RunTool(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("pg_config --bindir")}, 60000)
          .output.trimmed();
  if (!QFileInfo(bindir + QStringLiteral("/initdb")).isExecutable() &&
      QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty())
    GTEST_SKIP() << "PostgreSQL is not installed: quorvant-server is not tried";
  const QString command = root + QStringLiteral("/usr/bin/quorvant-server");
  for (const QString& form : forms) {
    SCOPED_TRACE(form.toStdString());
    check(RunTool(command, {QStringLiteral("worker"), form, QStringLiteral("wendy")}, 120000, env),
          QStringLiteral("worker"));
  }
  // The script's own words, for an address in the user part, one in its options and libpq's form.
  for (const QString& form : {forms[0], forms[5], forms[6]}) {
    SCOPED_TRACE(form.toStdString());
    // Refused before the password is asked for: nothing is kept.
    check(RunTool(command, {QStringLiteral("worker"), form, QStringLiteral("wendy"), QStringLiteral("--save-password")},
                  120000, env, "wendys-password\n"),
          QStringLiteral("worker --save-password"));
    EXPECT_FALSE(QFileInfo::exists(passFile));
    check(RunTool(command, {QStringLiteral("start"), form}, 120000, env), QStringLiteral("start"));
    check(RunTool(command, {form, QStringLiteral("worker")}, 120000, env), QStringLiteral("as the command"));
    check(RunTool(command, {QStringLiteral("worker"), QStringLiteral("/nonexistent"), QStringLiteral("wendy"), form},
                  120000, env),
          QStringLiteral("as an option"));
  }
  check(RunTool(command,
                {QStringLiteral("user"), QStringLiteral("/nonexistent"), QStringLiteral("wendy"),
                 QStringLiteral("qv_worker"), QStringLiteral("--password=") + secret},
                120000, env),
        QStringLiteral("--password="));
}

// Every program a user runs tells its version, the packages', and its usage, and ends with status 0; the PDF reader,
// which only the program starts and speaks to, is no command of the user's (it lies in /usr/libexec).
TEST_F(DebianPackages, EveryCommandTellsItsVersionAndUsage) {
  const QString root = Unpacked();
  const QString version = Field(s_program, "Version");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), QvTest::NewTempDir(QStringLiteral("usage-config")));
  env.insert(QStringLiteral("PATH"), root + QStringLiteral("/usr/bin:") + env.value(QStringLiteral("PATH")));
  struct Case {
    const char* program;
    const char* name;  // as its version line names it
    const char* usage;
  };
  const Case cases[] = {
      {"quorvant", "Quorvant", "/Station:"},
      {"quorvant-worker", "quorvant-worker", "--cores"},
      {"quorvant-server", "quorvant-server", "worker DIR|ADDRESS NAME"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    const QString program = root + QStringLiteral("/usr/bin/") + QString::fromLatin1(c.program);
    const CRun shown = RunTool(program, {QStringLiteral("--version")}, 60000, env);
    EXPECT_EQ(shown.exitCode, 0) << shown.output.toStdString();
    EXPECT_EQ(shown.output.trimmed(), QStringLiteral("%1 %2").arg(QLatin1String(c.name), version));
    const CRun usage = RunTool(program, {QStringLiteral("--help")}, 60000, env);
    EXPECT_EQ(usage.exitCode, 0) << usage.output.toStdString();
    EXPECT_TRUE(usage.output.contains(QLatin1String(c.usage))) << usage.output.toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/usr/bin/quorvant-pdf-reader")));
}

// The processing server's command on a machine without python3 (a minimal one; a python3 that fails stands first
// on the path, and says when it is called): init and user work, calling themselves by their installed name, and the
// user logs in with the password given, which only the verifier the worker program made reached the server.
TEST_F(DebianPackages, TheServerCommandMakesAServerAndAUserWithoutPython) {
  const QString root = Unpacked();
  QString bindir =
      RunTool(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("pg_config --bindir")}, 60000)
          .output.trimmed();
  if (!QFileInfo(bindir + QStringLiteral("/initdb")).isExecutable()) {
    const QStringList versions =
        QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    bindir = versions.isEmpty() ? QString() : QStringLiteral("/usr/lib/postgresql/%1/bin").arg(versions.last());
  }
  if (!QFileInfo(bindir + QStringLiteral("/initdb")).isExecutable()) GTEST_SKIP() << "PostgreSQL is not installed";
  const QString command = root + QStringLiteral("/usr/bin/quorvant-server");

  const QString stubs = QvTest::NewTempDir(QStringLiteral("no-python"));
  const QString called = stubs + QStringLiteral("/called");
  {
    QFile python(stubs + QStringLiteral("/python3"));
    ASSERT_TRUE(python.open(QIODevice::WriteOnly));
    python.write(QStringLiteral("#!/bin/sh\necho python3 >>'%1'\necho 'python3: not on this system' >&2\nexit 127\n")
                     .arg(called)
                     .toUtf8());
    python.close();
    ASSERT_TRUE(python.setPermissions(python.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                      QFileDevice::ExeOther));
  }
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("PATH"),
             stubs + u':' + root + QStringLiteral("/usr/bin:") + env.value(QStringLiteral("PATH")));
  const auto run = [&](const QStringList& arguments, const QByteArray& input) {
    return RunTool(command, arguments, 120000, env, input);
  };
  const QString dir = QvTest::NewTempDir(QStringLiteral("server")) + QStringLiteral("/qv-server");
  const int port = QvTest::FreePort();
  const CRun init =
      run({QStringLiteral("init"), dir, QStringLiteral("--port"), QString::number(port)}, "admin-password-1\n");
  const auto stop = qScopeGuard([&] { run({QStringLiteral("stop"), dir}, {}); });
  ASSERT_TRUE(init.finished && init.exitCode == 0) << init.output.toStdString();
  EXPECT_TRUE(init.output.contains(QStringLiteral("postgresql://127.0.0.1:%1/quorvant").arg(port)))
      << init.output.toStdString();
  const CRun user =
      run({QStringLiteral("user"), dir, QStringLiteral("wendy"), QStringLiteral("qv_worker")}, "wendys-password\n");
  ASSERT_TRUE(user.finished && user.exitCode == 0) << user.output.toStdString();
  EXPECT_FALSE(QFileInfo::exists(called)) << "python3 was called";

  // She logs in with that password, and with no other.
  for (const auto& [password, accepted] : {std::pair{"wendys-password", true}, std::pair{"wendys-passwort", false}}) {
    QProcessEnvironment login = QProcessEnvironment::systemEnvironment();
    login.insert(QStringLiteral("PGPASSWORD"), QString::fromLatin1(password));
    login.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("30"));
    const CRun psql = RunTool(bindir + QStringLiteral("/psql"),
                              {QStringLiteral("-X"), QStringLiteral("-At"),
                               QStringLiteral("postgresql://wendy@127.0.0.1:%1/quorvant").arg(port),
                               QStringLiteral("-c"), QStringLiteral("SELECT current_user")},
                              60000, login);
    EXPECT_EQ(psql.exitCode == 0 && psql.output.trimmed() == u"wendy", accepted) << psql.output.toStdString();
  }
  // The worker as its unit runs it, with a wrong password in its credentials folder: the refused login is told, the
  // password nowhere, and its exit status is one its unit does not start it again after (a password that is wrong
  // stays wrong).
  QFile unit(root + QStringLiteral("/usr/lib/systemd/system/quorvant-worker@.service"));
  ASSERT_TRUE(unit.open(QIODevice::ReadOnly));
  const QByteArray unitText = unit.readAll();
  const QString address = QStringLiteral("postgresql://127.0.0.1:%1/quorvant").arg(port);
  QProcessEnvironment workerEnv = env;
  workerEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), QvTest::NewTempDir(QStringLiteral("worker-config")));
  workerEnv.insert(QStringLiteral("PGPASSFILE"),
                   QvTest::NewTempDir(QStringLiteral("no-pass")) + QStringLiteral("/none"));
  const QString credentials = QvTest::NewTempDir(QStringLiteral("credentials"));
  {
    QFile password(credentials + QStringLiteral("/password"));
    ASSERT_TRUE(password.open(QIODevice::WriteOnly));
    password.write("wendys-passwort\n");
  }
  workerEnv.insert(QStringLiteral("CREDENTIALS_DIRECTORY"), credentials);
  const CRun refused = RunAsTheUnit(root, unitText, QStringLiteral("wendy"),
                                    QStringLiteral("QV_SERVER=%1\n").arg(address).toUtf8(), workerEnv);
  ASSERT_TRUE(refused.finished) << refused.output.toStdString();
  EXPECT_EQ(refused.exitCode, 3) << refused.output.toStdString();
  EXPECT_TRUE(RestartPrevented(unitText).contains(3)) << unitText.toStdString();
  EXPECT_TRUE(refused.output.contains(QStringLiteral("the server refuses the login"))) << refused.output.toStdString();
  EXPECT_FALSE(refused.output.contains(QStringLiteral("passwort"))) << refused.output.toStdString();

  // Her password kept by the worker command's --save-password, read from standard input: the worker logs in with it,
  // says what it works, and ends in order on SIGTERM. The password file is hers alone, one line for the login.
  const QString passFile = QvTest::NewTempDir(QStringLiteral("kept-pass")) + QStringLiteral("/pgpass");
  QProcessEnvironment keptEnv = env;
  keptEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), QvTest::NewTempDir(QStringLiteral("kept-config")));
  keptEnv.insert(QStringLiteral("PGPASSFILE"), passFile);
  QProcess kept;
  kept.setProcessEnvironment(keptEnv);
  kept.setProcessChannelMode(QProcess::MergedChannels);
  kept.start(command, {QStringLiteral("worker"), address, QStringLiteral("wendy"), QStringLiteral("--cores"),
                       QStringLiteral("1"), QStringLiteral("--save-password")});
  ASSERT_TRUE(kept.waitForStarted());
  kept.write("wendys-password\n");
  kept.closeWriteChannel();
  QString keptOutput;
  const QDeadlineTimer deadline(120000);
  while (!keptOutput.contains(QStringLiteral("projects to work")) && kept.state() != QProcess::NotRunning &&
         !deadline.hasExpired()) {
    kept.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 1000)));
    keptOutput += QString::fromUtf8(kept.readAll());
  }
  EXPECT_TRUE(keptOutput.contains(QStringLiteral("projects to work"))) << keptOutput.toStdString();
  kept.terminate();
  if (!kept.waitForFinished(60000)) {
    kept.kill();
    kept.waitForFinished();
  }
  keptOutput += QString::fromUtf8(kept.readAll());
  EXPECT_EQ(kept.exitStatus(), QProcess::NormalExit) << keptOutput.toStdString();
  EXPECT_EQ(kept.exitCode(), 0) << keptOutput.toStdString();
  EXPECT_FALSE(keptOutput.contains(QStringLiteral("wendys-password"))) << keptOutput.toStdString();
  QFile pass(passFile);
  EXPECT_EQ(pass.permissions() &
                (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
            QFileDevice::Permissions());
  ASSERT_TRUE(pass.open(QIODevice::ReadOnly));
  EXPECT_EQ(pass.readAll(), QStringLiteral("127.0.0.1:%1:quorvant:wendy:wendys-password\n").arg(port).toUtf8());

  // Its messages name it as installed, and the folder that holds no server is said so.
  const CRun none = run({QStringLiteral("start"), dir + QStringLiteral("-none")}, {});
  EXPECT_EQ(none.exitCode, 2);
  EXPECT_TRUE(none.output.startsWith(QStringLiteral("quorvant-server: "))) << none.output.toStdString();
  EXPECT_TRUE(none.output.contains(QStringLiteral("(quorvant-server init "))) << none.output.toStdString();
  EXPECT_FALSE(none.output.contains(QStringLiteral("scripts/"))) << none.output.toStdString();
}

// The unpacked program on a display of its own (the entry runs under xvfb-run), with none of the build beside it:
// it finds its texts in the unpacked tree (the window's title is one of them), opens the administrator's main window,
// and Project > Exit's key ends it in order.
TEST_F(DebianPackages, TheUnpackedProgramOpensItsMainWindowAndEndsByItsOwnKey) {
  const QString root = Unpacked();
  if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no X display (xvfb-run is not installed)";
  const QString xdotool = Tool("xdotool");
  if (xdotool.isEmpty()) GTEST_SKIP() << "xdotool is not installed";
  const QString program = root + QStringLiteral("/usr/bin/quorvant");
  ASSERT_TRUE(QFileInfo(program).isExecutable());
  ASSERT_FALSE(QFileInfo::exists(root + QStringLiteral("/usr/bin/quorvant-resources.rcc")));

  QProcess quorvant;
  quorvant.setProcessEnvironment(DesktopEnvironment({}));
  quorvant.setProcessChannelMode(QProcess::MergedChannels);
  quorvant.start(program, {QStringLiteral("/Station:Admin")});
  ASSERT_TRUE(quorvant.waitForStarted());

  // A window of the program by its title, which is one of its texts.
  const QString pid = QString::number(quorvant.processId());
  const auto press = [&](const QString& window, const char* key) {
    EXPECT_EQ(RunTool(xdotool, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}, 30000).exitCode, 0);
    EXPECT_EQ(
        RunTool(xdotool, {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QString::fromLatin1(key)}, 30000)
            .exitCode,
        0);
  };
  const auto stop = [&](const std::string& why) {
    quorvant.kill();
    quorvant.waitForFinished();
    return why + quorvant.readAll().toStdString();
  };

  // A user who never ran it is asked where to start; Escape leaves the question.
  const QString start = WaitForWindow(xdotool, pid, QStringLiteral("^Start Working$"), true, 120000);
  if (start.isEmpty()) FAIL() << stop("the start question was not shown: ");
  press(start, "Escape");
  if (WaitForWindow(xdotool, pid, QStringLiteral("^Start Working$"), false, 30000).isEmpty())
    FAIL() << stop("the start question stayed: ");

  const QString main = WaitForWindow(xdotool, pid, QStringLiteral("^Quorvant \\(Administrator\\)$"), true, 120000);
  if (main.isEmpty()) FAIL() << stop("no main window: ");
  const auto [ended, output] = EndByItsKey(xdotool, main, quorvant);
  ASSERT_TRUE(ended) << "the program did not end on Ctrl+Q: " << output;
  EXPECT_EQ(quorvant.exitStatus(), QProcess::NormalExit) << output;
  EXPECT_EQ(quorvant.exitCode(), 0) << output;
  // Its texts came from the unpacked tree: no key stood in for a missing text.
  EXPECT_EQ(output.find("Missing text"), std::string::npos) << output;
}

// The program started from its desktop entry, with the entry's command line as the desktop runs it: its %f the path
// of a project file opened by its type (a folder with a blank in it), or nothing at all from the menu. A file opens
// in the main window at the station the site chose; a start from the menu is a plain start, which opens the start
// project and batch the user's settings give, with the lock on changing them. The window's class is the one the entry
// names, so that the desktop ties the window to the entry.
TEST_F(DebianPackages, TheProgramStartsThroughItsDesktopEntryWithAFileOrFromTheMenu) {
  const QString root = Unpacked();
  if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no X display (xvfb-run is not installed)";
  const QString xdotool = Tool("xdotool");
  if (xdotool.isEmpty()) GTEST_SKIP() << "xdotool is not installed";

  FormsController::RegisterEngineClasses();
  QString project;
  {
    const QString folder = QvTest::NewTempDir(QStringLiteral("desktop")) + QStringLiteral("/Claims 2026");
    ASSERT_TRUE(QDir().mkpath(folder));
    auto workspace = Qel::CreateObject<FormsController::IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(folder, "Invoices", 0);
    workspace->GetBatches()->AddNew("Morning");
    project = workspace->GetPath().Q();
    workspace->CloseProject();
  }
  ASSERT_TRUE(project.endsWith(QStringLiteral(".qvproj"))) << project.toStdString();

  QFile entry(root + QStringLiteral("/usr/share/applications/org.quorvant.Workstation.desktop"));
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
  QString exec, windowClass;
  for (const QString& line : QString::fromUtf8(entry.readAll()).split(u'\n')) {
    if (line.startsWith(QStringLiteral("Exec="))) exec = line.mid(5);
    if (line.startsWith(QStringLiteral("StartupWMClass="))) windowClass = line.mid(15);
  }
  ASSERT_FALSE(windowClass.isEmpty());

  // The site chose the station for every user in the machine-wide settings, which an installed program reads from
  // /etc/quorvant (of the root it was unpacked into); the user never chose one, so without them the program would
  // ask.
  const QString machine = root + QStringLiteral("/etc/quorvant/Quorvant-9.0.ini");
  ASSERT_TRUE(QDir().mkpath(QFileInfo(machine).path()));
  {
    QSettings settings(machine, QSettings::IniFormat);
    settings.setValue(QStringLiteral("InstallationInfo/StationType"), QStringLiteral("Operator"));
  }
  struct Case {
    const char* name;
    QString file;  // %f
    bool startSettings;
    QString title;
  };
  const Case cases[] = {
      {"a project file", project, false, QStringLiteral("^Invoices - Quorvant \\(Operator\\)$")},
      {"the menu", QString(), true, QStringLiteral("^Invoices - Quorvant \\(Operator\\) - Morning$")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The entry's words hold no quotes: the desktop splits them at blanks and puts the path in place of %f, as one
    // word, or nothing when there is no file.
    QStringList words = exec.split(u' ', Qt::SkipEmptyParts);
    ASSERT_GE(words.size(), 2) << exec.toStdString();
    const QString program = root + QStringLiteral("/usr/bin/") + words.takeFirst();
    for (QString& word : words) word.replace(QStringLiteral("%f"), c.file);

    const QProcessEnvironment env = DesktopEnvironment(QStringLiteral("desktop-%1-").arg(int(&c - cases)));
    if (c.startSettings) {
      QSettings user(env.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/Orvyn/Quorvant-9.0.ini"),
                     QSettings::IniFormat);
      user.setValue(QStringLiteral("Shell/StartUp/Project"), project);
      user.setValue(QStringLiteral("Shell/StartUp/Batch"), QStringLiteral("Morning"));
      user.setValue(QStringLiteral("Shell/StartUp/ProhibitChangePath"), true);
    }
    QProcess quorvant;
    quorvant.setProcessEnvironment(env);
    quorvant.setProcessChannelMode(QProcess::MergedChannels);
    quorvant.start(program, words);
    ASSERT_TRUE(quorvant.waitForStarted());
    const QString pid = QString::number(quorvant.processId());
    const QString window = WaitForWindow(xdotool, pid, c.title, true, 120000);
    if (window.isEmpty()) {
      quorvant.kill();
      quorvant.waitForFinished();
      FAIL() << "the project's main window was not shown: " << quorvant.readAll().toStdString();
    }
    const std::optional<QStringList> classed = SearchWindowsSurely(
        xdotool, {QStringLiteral("--pid"), pid, QStringLiteral("--class"), QStringLiteral("^%1$").arg(windowClass)},
        30000);
    ASSERT_TRUE(classed) << "no search of the program's windows by their class went through";
    EXPECT_TRUE(classed->contains(window))
        << "the window's class is not " << windowClass.toStdString() << ": " << classed->join(u' ').toStdString();
    const auto [ended, output] = EndByItsKey(xdotool, window, quorvant);
    ASSERT_TRUE(ended) << "the program did not end on Ctrl+Q: " << output;
    EXPECT_EQ(quorvant.exitCode(), 0) << output;
  }
}

}  // namespace QV_FILE_NS
