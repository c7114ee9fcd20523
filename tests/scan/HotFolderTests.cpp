#include "HotFolder.h"
#include "ImageImport.h"
#include "QelError.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <csignal>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace ScanManager;

namespace {

// Commits a file's pages into a SQLite batch file, the key in the same transaction as the pages.
class CSqliteImporter : public IHotFolderImporter {
public:
  explicit CSqliteImporter(const QString& path) : m_name(QUuid::createUuid().toString()) {
    auto db = QSqlDatabase::addDatabase("QSQLITE", m_name);
    db.setDatabaseName(path);
    EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    QSqlQuery(db).exec("CREATE TABLE IF NOT EXISTS pages (key TEXT NOT NULL, frame INTEGER, bytes BLOB)");
  }
  ~CSqliteImporter() override {
    QSqlDatabase::database(m_name).close();
    QSqlDatabase::removeDatabase(m_name);
  }
  bool IsImported(const QString& key) override {
    QSqlQuery query(QSqlDatabase::database(m_name));
    query.prepare("SELECT COUNT(*) FROM pages WHERE key = ?");
    query.addBindValue(key);
    EXPECT_TRUE(query.exec() && query.next());
    return query.value(0).toInt() > 0;
  }
  void Import(const QString& path, const QString& key) override {
    const FormsController::CNewImageFile file = FormsController::ReadImageFile(path);
    auto db = QSqlDatabase::database(m_name);
    EXPECT_TRUE(db.transaction());
    for (const auto& page : file.pages) {
      QSqlQuery query(db);
      query.prepare("INSERT INTO pages (key, frame, bytes) VALUES (?, ?, ?)");
      query.addBindValue(key);
      query.addBindValue(page.frame);
      query.addBindValue(file.data);
      EXPECT_TRUE(query.exec());
    }
    EXPECT_TRUE(db.commit());
    ++imports;
    if (afterCommit) afterCommit();
  }
  int PageRows() {
    QSqlQuery query(QSqlDatabase::database(m_name));
    EXPECT_TRUE(query.exec("SELECT COUNT(*) FROM pages") && query.next());
    return query.value(0).toInt();
  }
  int imports = 0;
  std::function<void()> afterCommit;

private:
  QString m_name;
};

void WritePage(const QString& path, int seed = 1) {
  QImage image(120, 80, QImage::Format_Grayscale8);
  image.fill(seed * 40);
  ASSERT_TRUE(image.save(path));
}

void Append(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::Append));
  file.write(bytes);
}

struct CHotFolder {
  CHotFolder() : folder(QvTest::NewTempDir()), importer(QvTest::NewTempDir() + "/batch.sqlite") {
    settings.folder = folder;
    settings.settleMs = 1000;
  }
  QString folder;
  CSqliteImporter importer;
  CHotFolderSettings settings;
  qint64 now = 0;
  CHotFolderWatcher::TClock Clock() {
    return [this] { return now; };
  }
};

QStringList Files(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

TEST(HotFolder, AGrowingFileWaitsAndASettledOneIsImportedOnce) {
  CHotFolder hot;
  CHotFolderWatcher watcher(hot.settings, hot.importer, hot.Clock());
  const QString path = hot.folder + "/a.png";
  WritePage(path);
  EXPECT_EQ(watcher.Poll().waiting, 1);
  // Still being written: every change starts the wait again.
  for (int step = 0; step < 3; ++step) {
    hot.now += 900;
    Append(path, QByteArray(10, 'x'));
    const auto pass = watcher.Poll();
    EXPECT_EQ(pass.waiting, 1);
    EXPECT_EQ(pass.imported, 0);
  }
  hot.now += 999;
  EXPECT_EQ(watcher.Poll().imported, 0);
  hot.now += 1;
  const auto pass = watcher.Poll();
  EXPECT_EQ(pass.imported, 1);
  EXPECT_EQ(hot.importer.imports, 1);
  EXPECT_EQ(hot.importer.PageRows(), 1);
  EXPECT_TRUE(Files(hot.folder).isEmpty());
  EXPECT_EQ(Files(hot.folder + "/Done"), QStringList{"a.png"});
  hot.now += 5000;
  EXPECT_EQ(watcher.Poll().imported, 0);
  EXPECT_EQ(hot.importer.imports, 1);
}

TEST(HotFolder, OutcomesByFile) {
  struct CCase {
    const char* name;
    std::function<void(const QString&)> write;
    bool deleteProcessed;
    QStringList done;
    QStringList errors;
    QString reasonHas;
  };
  const std::vector<CCase> cases = {
      {"page.png", [](const QString& p) { WritePage(p); }, false, {"page.png"}, {}, {}},
      {"page.png", [](const QString& p) { WritePage(p); }, true, {}, {}, {}},
      {"broken.png",
       [](const QString& p) {
         QFile f(p);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         f.write("\x89PNG\r\n\x1a\n but nothing after the signature");
       },
       false,
       {},
       {"broken.png", "broken.png.reason.txt"},
       "broken.png"},
      {"empty.tif",
       [](const QString& p) {
         QFile f(p);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
       },
       false,
       {},
       {"empty.tif", "empty.tif.reason.txt"},
       "empty.tif"},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.deleteProcessed ? " deleted" : ""));
    CHotFolder hot;
    hot.settings.deleteProcessed = c.deleteProcessed;
    CHotFolderWatcher watcher(hot.settings, hot.importer, hot.Clock());
    c.write(hot.folder + "/" + c.name);
    watcher.Poll();
    hot.now += hot.settings.settleMs;
    const auto pass = watcher.Poll();
    EXPECT_EQ(pass.imported + pass.failed, 1);
    EXPECT_TRUE(Files(hot.folder).isEmpty());
    EXPECT_EQ(Files(hot.folder + "/Done"), c.done);
    EXPECT_EQ(Files(hot.folder + "/Errors"), c.errors);
    EXPECT_EQ(hot.importer.PageRows(), c.errors.isEmpty() ? 1 : 0);
    if (!c.reasonHas.isEmpty()) {
      QFile reason(hot.folder + "/Errors/" + c.name + ".reason.txt");
      ASSERT_TRUE(reason.open(QIODevice::ReadOnly));
      const QString text = QString::fromUtf8(reason.readAll());
      EXPECT_TRUE(text.contains(c.reasonHas)) << text.toStdString();
    }
  }
}

TEST(HotFolder, ASecondFileOfTheSameNameGoesBesideTheFirst) {
  CHotFolder hot;
  CHotFolderWatcher watcher(hot.settings, hot.importer, hot.Clock());
  for (int round = 1; round <= 2; ++round) {
    WritePage(hot.folder + "/scan.png", round);
    watcher.Poll();
    hot.now += hot.settings.settleMs;
    EXPECT_EQ(watcher.Poll().imported, 1);
  }
  EXPECT_EQ(Files(hot.folder + "/Done"), (QStringList{"scan (2).png", "scan.png"}));
  EXPECT_EQ(hot.importer.PageRows(), 2);
}

TEST(HotFolder, ProfileFoldersMayBeRelativeToTheWatchedFolderOrElsewhere) {
  CHotFolder hot;
  const QString elsewhere = QvTest::NewTempDir();
  hot.settings.processedFolder = "Processed";
  hot.settings.exceptionsFolder = elsewhere;
  CHotFolderWatcher watcher(hot.settings, hot.importer, hot.Clock());
  WritePage(hot.folder + "/good.png");
  QFile bad(hot.folder + "/bad.jpg");
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("not a picture at all");
  bad.close();
  watcher.Poll();
  hot.now += hot.settings.settleMs;
  const auto pass = watcher.Poll();
  EXPECT_EQ(pass.imported, 1);
  EXPECT_EQ(pass.failed, 1);
  EXPECT_EQ(Files(hot.folder + "/Processed"), QStringList{"good.png"});
  EXPECT_EQ(Files(elsewhere), (QStringList{"bad.jpg", "bad.jpg.reason.txt"}));
}

TEST(HotFolder, AMissingFolderIsAnError) {
  CHotFolder hot;
  hot.settings.folder = hot.folder + "/gone";
  CHotFolderWatcher watcher(hot.settings, hot.importer, hot.Clock());
  EXPECT_THROW(watcher.Poll(), Qel::CError);
}

// A program that opens a settled file for writing while the watcher reads it waits until the file is imported: what
// goes in is the file as it was when it was taken, and the watcher lives through the system telling it of the
// writer.
TEST(HotFolder, AWriterOpeningAFileBeingTakenWaitsUntilItIsImported) {
  class CInterrupted : public CSqliteImporter {
  public:
    using CSqliteImporter::CSqliteImporter;
    void Import(const QString& path, const QString& key) override {
      writer.start("/bin/sh", {"-c", "exec 3>>\"$1\"; echo late >&3", "writer", path});
      EXPECT_TRUE(writer.waitForStarted(30000));
      const QString wchan = QStringLiteral("/proc/%1/wchan").arg(writer.processId());
      // Held in its open() by the lease until the import lets the file go.
      const auto blocked = [&] {
        QFile file(wchan);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("break_lease");
      };
      EXPECT_TRUE(QTest::qWaitFor([&] { return blocked() || writer.state() == QProcess::NotRunning; }, 30000));
      EXPECT_TRUE(blocked()) << "the writer was not held";
      sizeWhileHeld = QFileInfo(path).size();
      CSqliteImporter::Import(path, key);
    }
    QProcess writer;
    qint64 sizeWhileHeld = -1;
  };
  CHotFolder hot;
  CInterrupted importer(QvTest::NewTempDir() + "/batch.sqlite");
  CHotFolderWatcher watcher(hot.settings, importer, hot.Clock());
  WritePage(hot.folder + "/page.png");
  const qint64 size = QFileInfo(hot.folder + "/page.png").size();
  watcher.Poll();
  hot.now += hot.settings.settleMs;
  EXPECT_EQ(watcher.Poll().imported, 1);
  EXPECT_EQ(importer.sizeWhileHeld, size);
  EXPECT_EQ(importer.PageRows(), 1);
  ASSERT_TRUE(importer.writer.waitForFinished(30000));
  EXPECT_EQ(importer.writer.exitCode(), 0);
  // The writer had opened the file before it was moved: what it wrote went with it.
  EXPECT_EQ(QFileInfo(hot.folder + "/Done/page.png").size(), size + 5);
}

// Run by the test below in a process of its own: imports, then dies before the file can be moved.
TEST(HotFolderChild, DISABLED_DiesBetweenCommitAndMove) {
  const QStringList args = qEnvironmentVariable("QV_HOT_FOLDER_CHILD").split('|');
  ASSERT_EQ(args.size(), 2);
  CSqliteImporter importer(args[1]);
  importer.afterCommit = [] { std::raise(SIGKILL); };
  CHotFolderSettings settings;
  settings.folder = args[0];
  settings.settleMs = 0;
  CHotFolderWatcher watcher(settings, importer);
  watcher.Poll();
  watcher.Poll();
  ADD_FAILURE() << "the importer was not called";
}

TEST(HotFolder, AStopBetweenCommitAndMoveImportsTheFileExactlyOnce) {
  CHotFolder hot;
  const QString database = QvTest::NewTempDir() + "/batch.sqlite";
  WritePage(hot.folder + "/late.png");
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QV_HOT_FOLDER_CHILD", hot.folder + "|" + database);
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_also_run_disabled_tests", "--gtest_filter=HotFolderChild.DISABLED_DiesBetweenCommitAndMove"});
  ASSERT_TRUE(child.waitForFinished(60000));
  ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();
  EXPECT_EQ(Files(hot.folder), QStringList{"late.png"});

  // The restarted watcher finds the pages committed and only moves the file.
  CSqliteImporter restarted(database);
  EXPECT_EQ(restarted.PageRows(), 1);
  CHotFolderWatcher watcher(hot.settings, restarted, hot.Clock());
  watcher.Poll();
  hot.now += hot.settings.settleMs;
  const auto pass = watcher.Poll();
  EXPECT_EQ(pass.finished, 1);
  EXPECT_EQ(pass.imported, 0);
  EXPECT_EQ(restarted.imports, 0);
  EXPECT_EQ(restarted.PageRows(), 1);
  EXPECT_EQ(Files(hot.folder + "/Done"), QStringList{"late.png"});
}

}  // namespace

}  // namespace QV_FILE_NS
