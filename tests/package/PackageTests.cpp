// The Debian packages as a site gets them: made by scripts/package from the built program, their contents and
// control fields, checked by Debian's own tools, unpacked into an empty root and the program started from there to
// its main window and ended by its own key, with nothing of the build folder beside it.

#include "EngineObjects.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <optional>

namespace QV_FILE_NS {

struct CRun {
  int exitCode = -1;
  QString output;
  bool finished = false;
};

CRun RunTool(const QString& program, const QStringList& arguments, int timeoutMs,
             const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess process;
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  CRun run;
  if (!process.waitForStarted()) {
    run.output = program + QStringLiteral(": ") + process.errorString();
    return run;
  }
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

// One look for a shown window of a program by its title: its id, or empty when there is none. xdotool walks every
// window of the display and dies of an X error when one goes while it walks (a starting program makes and drops
// windows); such a look saw nothing for certain, so it answers nothing.
std::optional<QString> LookForWindow(const QString& xdotool, const QString& pid, const QString& title) {
  const CRun look = RunTool(xdotool,
                            {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                             QStringLiteral("--pid"), pid, QStringLiteral("--name"), title},
                            30000);
  const QStringList lines = look.output.split(u'\n', Qt::SkipEmptyParts);
  if (look.exitCode == 0 && !lines.isEmpty()) {
    bool number = false;
    lines.first().trimmed().toULongLong(&number);
    if (number) return lines.first().trimmed();
  }
  // Nothing found: exit status 1 and not a word said.
  if (look.finished && look.exitCode == 1 && look.output.trimmed().isEmpty()) return QString();
  return std::nullopt;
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

// The packages are made once for all the checks below: packing strips and measures two large programs.
class DebianPackages : public testing::Test {
protected:
  static void SetUpTestSuite() {
    for (const char* name : {"dpkg-deb", "dpkg-shlibdeps", "cpack"}) {
      if (Tool(name).isEmpty()) {
        s_missing = QStringLiteral("%1 is not installed").arg(QString::fromLatin1(name));
        return;
      }
    }
    s_folder = QvTest::NewTempDir(QStringLiteral("packages"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QV_BUILD_DIR"), QStringLiteral(QV_BUILD_DIR));
    env.insert(QStringLiteral("QV_PACKAGE_DIR"), s_folder);
    const CRun packed =
        RunTool(QStringLiteral(QV_SOURCE_DIR "/scripts/package"), {QStringLiteral("--packed")}, 400000, env);
    s_packOutput = packed.output;
    // A debugging or sanitized build is no package's: scripts/package says so and makes none.
    if (packed.finished && packed.exitCode == 3) {
      s_missing = packed.output.trimmed();
      return;
    }
    if (!packed.finished || packed.exitCode != 0) return;
    for (const QString& line : packed.output.split(u'\n', Qt::SkipEmptyParts)) {
      const QString name = QFileInfo(line.trimmed()).fileName();
      if (name.startsWith(QStringLiteral("quorvant-server_")))
        s_server = line.trimmed();
      else if (name.startsWith(QStringLiteral("quorvant_")))
        s_program = line.trimmed();
    }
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

  const QString server = Field(s_server, "Depends");
  EXPECT_TRUE(server.contains(QRegularExpression(QStringLiteral("\\bpostgresql\\b")))) << server.toStdString();
  EXPECT_TRUE(server.contains(QStringLiteral("quorvant (= %1)").arg(Field(s_program, "Version"))))
      << server.toStdString();
  EXPECT_EQ(Field(s_server, "Architecture"), QStringLiteral("all"));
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

// The unpacked worker, with none of the build beside it, reads its texts from the unpacked tree: a server that does
// not answer is told in the engine's own words, not by a key standing in for a missing text, and the worker ends.
TEST_F(DebianPackages, TheUnpackedWorkerTellsWhyInItsOwnWords) {
  const QString root = Unpacked();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), QvTest::NewTempDir(QStringLiteral("worker-config")));
  env.insert(QStringLiteral("PGPASSFILE"), QvTest::NewTempDir(QStringLiteral("worker-pass")) + QStringLiteral("/none"));
  const QString address = QStringLiteral("postgresql://127.0.0.1:%1/quorvant").arg(QvTest::FreePort());
  const CRun worker = RunTool(root + QStringLiteral("/usr/bin/quorvant-worker"),
                              {QStringLiteral("--user"), QStringLiteral("wendy"), address}, 120000, env);
  ASSERT_TRUE(worker.finished) << worker.output.toStdString();
  EXPECT_TRUE(worker.output.contains(QStringLiteral("starts: ") + address)) << worker.output.toStdString();
  EXPECT_TRUE(worker.output.contains(QStringLiteral("cannot be reached: no server answers at that address")))
      << worker.output.toStdString();
  EXPECT_FALSE(worker.output.contains(QStringLiteral("ERR_"))) << worker.output.toStdString();
  EXPECT_NE(worker.exitCode, 0) << worker.output.toStdString();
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
  press(main, "ctrl+q");
  const bool ended = quorvant.waitForFinished(60000);
  if (!ended) {
    quorvant.kill();
    quorvant.waitForFinished();
  }
  const std::string output = quorvant.readAll().toStdString();
  ASSERT_TRUE(ended) << "the program did not end on Ctrl+Q: " << output;
  EXPECT_EQ(quorvant.exitStatus(), QProcess::NormalExit) << output;
  EXPECT_EQ(quorvant.exitCode(), 0) << output;
  // Its texts came from the unpacked tree: no key stood in for a missing text.
  EXPECT_EQ(output.find("Missing text"), std::string::npos) << output;
}

// A project file opened from the desktop: the entry's command line as the desktop runs it (its %f the file's path,
// a folder with a blank in it). The program opens the project in its main window, at the station the site chose.
TEST_F(DebianPackages, AProjectFileOpensInTheProgramThroughItsDesktopEntry) {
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
    project = workspace->GetPath().Q();
    workspace->CloseProject();
  }
  ASSERT_TRUE(project.endsWith(QStringLiteral(".qvproj"))) << project.toStdString();

  QFile entry(root + QStringLiteral("/usr/share/applications/org.quorvant.Workstation.desktop"));
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
  QString exec;
  for (const QString& line : QString::fromUtf8(entry.readAll()).split(u'\n'))
    if (line.startsWith(QStringLiteral("Exec="))) exec = line.mid(5);
  // The entry's words hold no quotes: the desktop splits them at blanks and puts the path in place of %f, as one word.
  QStringList words = exec.split(u' ', Qt::SkipEmptyParts);
  ASSERT_GE(words.size(), 2) << exec.toStdString();
  const QString program = root + QStringLiteral("/usr/bin/") + words.takeFirst();
  for (QString& word : words) word.replace(QStringLiteral("%f"), project);

  // The site chose the station for every user in the machine-wide settings, which an installed program reads from
  // /etc/quorvant (of the root it was unpacked into); the user never chose one, so without them the program would
  // ask.
  const QString machine = root + QStringLiteral("/etc/quorvant/Quorvant-9.0.ini");
  ASSERT_TRUE(QDir().mkpath(QFileInfo(machine).path()));
  {
    QSettings settings(machine, QSettings::IniFormat);
    settings.setValue(QStringLiteral("InstallationInfo/StationType"), QStringLiteral("Operator"));
  }
  QProcess quorvant;
  quorvant.setProcessEnvironment(DesktopEnvironment(QStringLiteral("desktop-")));
  quorvant.setProcessChannelMode(QProcess::MergedChannels);
  quorvant.start(program, words);
  ASSERT_TRUE(quorvant.waitForStarted());
  const QString pid = QString::number(quorvant.processId());
  const QString window =
      WaitForWindow(xdotool, pid, QStringLiteral("^Invoices - Quorvant \\(Operator\\)"), true, 120000);
  if (window.isEmpty()) {
    quorvant.kill();
    quorvant.waitForFinished();
    FAIL() << "the project's main window was not shown: " << quorvant.readAll().toStdString();
  }
  EXPECT_EQ(RunTool(xdotool, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}, 30000).exitCode, 0);
  EXPECT_EQ(
      RunTool(xdotool, {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+q")}, 30000)
          .exitCode,
      0);
  const bool ended = quorvant.waitForFinished(60000);
  if (!ended) {
    quorvant.kill();
    quorvant.waitForFinished();
  }
  const std::string output = quorvant.readAll().toStdString();
  ASSERT_TRUE(ended) << "the program did not end on Ctrl+Q: " << output;
  EXPECT_EQ(quorvant.exitCode(), 0) << output;
}

}  // namespace QV_FILE_NS
