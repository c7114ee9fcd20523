// Exports that meet one another: two processes exporting one project at once, a second program holding what the
// first would write, a target another export holds, a ledger another program planted, a link where a file was, and a
// process that exports hundreds of times.

#include "BatchExport.h"
#include "DatabaseExport.h"
#include "EngineExport.h"
#include "EngineExportProfiles.h"
#include "EngineSync.h"
#include "EngineUndo.h"
#include "ExportLedger.h"
#include "ExportOptions.h"
#include "ExportTestSupport.h"
#include "FieldMapper.h"
#include "ProfileExport.h"
#include "QelError.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <map>
#include <memory>

namespace QV_FILE_NS {

using namespace FormsController;
using ExportTest::ErrorText;

namespace {

// A project file of one definition ("Invoice", one text field "Name" and an export profile of its own into a CSV
// file below `target`) and a batch of documents "Doc 1" … "Doc n", each holding its name.
struct CTwiceProject {
  CTwiceProject(int count, const QString& target) {
    RegisterEngineClasses();
    RegisterExportClasses();
    const Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(QvTest::NewTempDir(), "Twice", 0);
    const Qel::CPtr<IDocumentTemplate> definition = workspace->GetDocumentDefinitions()->AddNew("Invoice");
    const Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    const Qel::CPtr<ITemplateNode> head = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
    const int64_t name = head->GetChildNodes()->CreateNode(TNT_Text, "Name")->GetId();
    definition->GetExportProfiles()->Insert(-1, CsvOptions(target, "profile").Get());
    const Qel::CPtr<IBatch> batch = workspace->GetBatches()->AddNew("Monday");
    for (int i = 1; i <= count; ++i) {
      const QString text = QStringLiteral("Doc %1").arg(i);
      const Qel::CPtr<IDocument> document = batch->GetDocuments()->AddNew(text);
      document->SetTemplate(definition.Get(), 0, 0);
      document->SetFieldValue(name, text, FVT_Text, true, {});
    }
    file = workspace->GetPath().Q();
    workspace->CloseProject();
  }

  // CSV options that add to "<name>.csv" in the folder, with the definition's columns.
  static Qel::CPtr<IFileExportOptions> CsvOptions(const QString& folder, const QString& name) {
    const auto options = CreateFileExportOptions();
    options->SetFileFormat(DFF_Csv);
    options->SetExistingFileAction(EFA_Append);
    options->SetFileGrouping(2);
    options->SetSubfolderPerBatch(0);
    options->SetEncodingType(EET_Unicode);
    options->SetUnicodeForm(EUF_Utf8);
    options->SetAllowedDocuments(2);
    options->SetFolder(Qel::CUnicodeString(folder));
    options->GetFileNaming()->SetTemplate(Qel::CUnicodeString(name));
    return options;
  }

  QString file;
};

// The names a CSV file holds, a row each, in its order.
QStringList CsvNames(const QString& path) {
  QStringList names;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return names;
  const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  for (int i = 1; i < lines.size(); ++i) names << lines[i].section(u',', 0, 0);
  return names;
}

std::vector<bool> StoredMarks(const QString& project) {
  const ExportTest::CChildBatch child = ExportTest::OpenFirstBatch(project);
  std::vector<bool> marks;
  for (const auto& document : child.documents) marks.push_back(document->IsExported());
  child.workspace->CloseProject();
  return marks;
}

// The run of a file export (one set of settings over the documents) or of the documents' own profiles.
Export::CBatchSettingsPlan PlanOf(const QString& kind, IBatch& batch,
                                  const Qel::CArray<Qel::CPtr<IDocument>>& documents, const QString& target) {
  if (kind == QLatin1String("profile")) return Export::PlanBatchSettingsExport(batch, documents, nullptr);
  Export::CBatchSettingsPlan plan;
  plan.runs.push_back({Qel::CPtr<IExportOptions>(CTwiceProject::CsvOptions(target, "file").Get()), {}, documents});
  return plan;
}

struct CSilentWatcher : Export::IExportRunWatcher {
  bool Continue() override { return true; }
  void Started(const QString&, int, int) override {}
  void Failed(const QString& text) override { failures << text; }
  void Reported(const QString&, const QString& line) override { reports << line; }
  QStringList failures, reports;
};

}  // namespace

// Run by the test below, twice at once: opens the project, reads which of its documents are not exported yet, says
// so, and once told exports those by the one export path, a file export or the definition's profile.
TEST(ExportChild, DISABLED_ExportsTheUnexportedWithAnotherProcess) {
  const QStringList args = qEnvironmentVariable("QV_EXPORT_TWICE_CHILD").split(u'|');
  ASSERT_EQ(args.size(), 3);
  RegisterEngineClasses();
  RegisterExportClasses();
  const ExportTest::CChildBatch child = ExportTest::OpenFirstBatch(args[1]);
  Qel::CArray<Qel::CPtr<IDocument>> unexported;
  for (const auto& document : child.documents)
    if (!document->IsExported()) unexported.Add(document);
  std::fprintf(stdout, "ready\n");
  std::fflush(stdout);
  char line[16];
  if (!std::fgets(line, sizeof line, stdin)) std::_Exit(2);
  CSilentWatcher watcher;
  try {
    const Export::CExportRunOutcome outcome =
        Export::RunExportPlan(*child.batch, PlanOf(args[0], *child.batch, unexported, args[2]), QString(), watcher);
    std::fprintf(stdout, "exported %d elsewhere %d\n", outcome.exported, outcome.exportedElsewhere);
    for (const QString& failure : watcher.failures) std::fprintf(stderr, "failed: %s\n", qPrintable(failure));
    std::fflush(stdout);
    std::_Exit(watcher.failures.isEmpty() ? 0 : 4);
  } catch (const Qel::CException& e) {
    std::fprintf(stderr, "refused: %s\n", e.what());
    std::_Exit(3);
  }
}

// Fault of an export that read which documents were not exported before it waited for its folder, and wrote them all
// once it had the folder: one project exported by two program instances at once wrote every document twice, and both
// said they exported them all. What to write is decided under the target's lock, from what the project holds then:
// of two processes that read the same unexported documents and export them at the same moment, whether with one file
// export or with the definition's profile, the one that comes second finds them marked and leaves them out. Twenty
// runs of each: the file holds every document once, every document is marked, and the two counts add up.
TEST(ExportTwice, TwoProcessesExportingOneProjectAtOnceWriteEachDocumentOnce) {
  constexpr int documents = 5, runs = 20;
  const QString root = QvTest::NewTempDir();
  for (const char* kind : {"file", "profile"}) {
    const QString target = root + u'/' + QLatin1String(kind);
    QDir().mkpath(target);
    const CTwiceProject made(documents, target);
    const QString csv = target + (QLatin1String(kind) == QLatin1String("file") ? "/file.csv" : "/profile.csv");
    QStringList expected;
    for (int i = 1; i <= documents; ++i) expected << QStringLiteral("Doc %1").arg(i);
    for (int run = 0; run < runs; ++run) {
      SCOPED_TRACE(QStringLiteral("%1 export, run %2").arg(QLatin1String(kind)).arg(run).toStdString());
      const QString project = root + QStringLiteral("/%1-%2.qvproj").arg(QLatin1String(kind)).arg(run);
      ASSERT_TRUE(QFile::copy(made.file, project));
      QFile::remove(csv);
      std::vector<std::unique_ptr<QProcess>> children;
      for (int c = 0; c < 2; ++c) {
        auto child = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QV_EXPORT_TWICE_CHILD", QStringLiteral("%1|%2|%3").arg(QLatin1String(kind), project, target));
        child->setProcessEnvironment(env);
        child->start(QCoreApplication::applicationFilePath(),
                     {"--gtest_also_run_disabled_tests",
                      "--gtest_filter=ExportChild.DISABLED_ExportsTheUnexportedWithAnotherProcess"});
        children.push_back(std::move(child));
      }
      // Both have read the same unexported documents before either writes.
      std::vector<QByteArray> said(children.size());
      for (size_t c = 0; c < children.size(); ++c)
        ASSERT_TRUE(QvTest::WaitUntil(
            [&] { return (said[c] += children[c]->readAllStandardOutput()).contains("ready\n"); }, 120000))
            << children[c]->readAllStandardError().toStdString();
      for (auto& child : children) child->write("go\n");
      int exported = 0;
      for (size_t c = 0; c < children.size(); ++c) {
        ASSERT_TRUE(children[c]->waitForFinished(120000));
        said[c] += children[c]->readAllStandardOutput();
        EXPECT_EQ(children[c]->exitCode(), 0) << children[c]->readAllStandardError().toStdString();
        const int at = int(said[c].indexOf("exported "));
        ASSERT_GE(at, 0) << said[c].toStdString();
        exported += said[c].mid(at + 9).split(' ').value(0).toInt();
      }
      QStringList names = CsvNames(csv);
      names.sort();
      EXPECT_EQ(names, expected);
      EXPECT_EQ(exported, documents) << "each document is counted by the process that wrote it";
      EXPECT_EQ(StoredMarks(project), std::vector<bool>(documents, true));
      EXPECT_EQ(ExportTest::Entries(target), QStringList{QFileInfo(csv).fileName()});
    }
  }
}

// Fault of the ledger's connection, closed while a statement of it was still open: the close failed (SQLITE_BUSY),
// the connection and its two descriptors were dropped, and after 27 exports under `ulimit -n 64` no export went at
// all. Five hundred exports in one process under that limit, each of them through the folder's ledger: the process
// holds as many descriptors after them as before.
TEST(ExportTwice, FiveHundredExportsInOneProcessUnderALimitOfSixtyFourDescriptorsLeaveNoneOpen) {
  const auto openDescriptors = [] {
    return QDir(QStringLiteral("/proc/self/fd"))
        .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
        .size();
  };
  if (openDescriptors() == 0) GTEST_SKIP() << "this system does not list a process's descriptors (/proc/self/fd)";
  // In memory where the system has it: each export syncs its file, its ledger and its folder.
  QTemporaryDir memory(QStringLiteral("/dev/shm/quorvant-descriptors-XXXXXX"));
  const QString root = memory.isValid() ? memory.path() : QvTest::NewTempDir();
  const QString target = root + QStringLiteral("/target");
  QDir().mkpath(target);
  const CTwiceProject made(2, target);
  const QString project = root + QStringLiteral("/Twice.qvproj");
  ASSERT_TRUE(QFile::copy(made.file, project));
  const ExportTest::CChildBatch child = ExportTest::OpenFirstBatch(project);
  const auto options = CTwiceProject::CsvOptions(target, "data");
  const auto columns = Export::MappedColumns(*options, child.documents[0]->GetTemplate().Get());

  struct rlimit before {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  struct CRestore {
    rlimit limit;
    ~CRestore() { ::setrlimit(RLIMIT_NOFILE, &limit); }
  } restore{before};
  // The first export opens what every later one shares (the project's side readers, the image plug-ins).
  Export::ExportBatchData(*options, *child.batch, child.documents, columns, target);
  const qsizetype open = openDescriptors();
  ASSERT_LT(open, 48) << "the test process holds too many descriptors for the limit to say anything";
  struct rlimit limited = before;
  limited.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limited), 0);
  for (int i = 0; i < 500; ++i) {
    ASSERT_NO_THROW(Export::ExportBatchData(*options, *child.batch, child.documents, columns, target))
        << "export " << i;
    // Every other one leaves a ledger behind to be settled and taken in by the next: a run that stopped.
    if (i % 2 == 0) {
      QFile ledger(target + QStringLiteral("/.quorvant-exported"));
      ASSERT_TRUE(ledger.open(QIODevice::WriteOnly));
      ledger.write("7f\tother:1\tdata.csv\n");
    }
  }
  EXPECT_EQ(openDescriptors(), open);
  EXPECT_EQ(CsvNames(target + QStringLiteral("/data.csv")).size(), 2 * 501);
  child.workspace->CloseProject();
}

namespace {

// An SQLite database made by this test, not by the program, at the path: the statements run in it, nothing else.
void MakeDatabase(const QString& path, const QStringList& statements) {
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("qv-test-planted"));
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    for (const QString& statement : statements) {
      QSqlQuery q(db);
      ASSERT_TRUE(q.exec(statement)) << statement.toStdString() << ": " << q.lastError().text().toStdString();
    }
    db.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("qv-test-planted"));
}

QByteArray Sha(const QString& path) {
  return QCryptographicHash::hash(ExportTest::ReadAll(path), QCryptographicHash::Sha256);
}

// The statements that make a ledger as the program makes one (its schema and marks, its log).
QStringList LedgerStatements() {
  return {"PRAGMA journal_mode = WAL",
          "CREATE TABLE documents (key TEXT NOT NULL, file TEXT NOT NULL, run TEXT NOT NULL, PRIMARY KEY (key, file)) "
          "WITHOUT ROWID",
          "CREATE INDEX documents_file ON documents (file)",
          "CREATE TABLE runs (run TEXT PRIMARY KEY, staged INTEGER NOT NULL) WITHOUT ROWID",
          "CREATE TABLE run_folders (run TEXT NOT NULL, folder TEXT NOT NULL)",
          "CREATE TABLE run_files (run TEXT NOT NULL, file TEXT NOT NULL, rewrite INTEGER NOT NULL, size INTEGER, "
          "digest BLOB)",
          "CREATE TABLE run_documents (run TEXT NOT NULL, key TEXT NOT NULL, file TEXT NOT NULL)",
          "PRAGMA application_id = 1364610116",
          "PRAGMA user_version = 1"};
}

}  // namespace

// Fault of a ledger connection that only made the schema untrusted: a ledger planted in the export folder with the
// ledger's own marks ran its triggers when the export wrote into it, and a foreign database named like the ledger
// was switched to a write-ahead log before it was refused (its bytes changed, a log left beside it). Every planted
// ledger here is refused naming its path, left byte for byte as it was with nothing new beside it, and nothing of the
// export is written or marked; one of the ledger's exact schema whose rows say the documents are in the folder's file
// already (forged: the project recorded no such run) marks none of them unwritten.
TEST(ExportTwice, PlantedLedgersRunNothingChangeNothingAndMarkNothingUnwritten) {
  struct CCase {
    const char* what;
    QStringList statements;
  } cases[] = {
      {"a ledger with a trigger of its own",
       LedgerStatements() + QStringList{"CREATE TABLE planted (x TEXT)",
                                        "CREATE TRIGGER planted_run AFTER INSERT ON runs BEGIN INSERT INTO planted "
                                        "VALUES ('the trigger ran'); END"}},
      {"a ledger with a view of its own", LedgerStatements() + QStringList{"CREATE VIEW seen AS SELECT * FROM runs"}},
      {"another program's database in a write-ahead log",
       {"PRAGMA journal_mode = WAL", "CREATE TABLE notes (x TEXT)", "INSERT INTO notes VALUES ('mine')"}},
      {"another program's database", {"CREATE TABLE notes (x TEXT)", "INSERT INTO notes VALUES ('mine')"}},
      {"the ledger's marks over another schema",
       {"PRAGMA journal_mode = WAL", "CREATE TABLE documents (key TEXT)", "PRAGMA application_id = 1364610116",
        "PRAGMA user_version = 1"}},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.what);
    const QString target = QvTest::NewTempDir();
    const CTwiceProject made(3, target);
    const QString ledger = target + QStringLiteral("/.quorvant-exported.db");
    MakeDatabase(ledger, c.statements);
    const QStringList entries = ExportTest::Entries(target);
    const QByteArray bytes = Sha(ledger);
    const ExportTest::CChildBatch child = ExportTest::OpenFirstBatch(made.file);
    const auto options = CTwiceProject::CsvOptions(target, "data");
    const QString refused = ErrorText([&] {
      Export::ExportBatchData(*options, *child.batch, child.documents,
                              Export::MappedColumns(*options, child.documents[0]->GetTemplate().Get()), target);
    });
    EXPECT_EQ(refused, Qel::CError("MSG_EXP_EXISTING_FILE_UNREADABLE").Param(ledger).GetMessageText().Q());
    EXPECT_EQ(Sha(ledger), bytes);
    EXPECT_EQ(ExportTest::Entries(target), entries) << "no log beside it, no data file";
    child.workspace->CloseProject();
    EXPECT_EQ(StoredMarks(made.file), std::vector<bool>(3, false));
  }

  // The ledger's own schema and marks, with rows that say the three documents went into data.csv by a run that
  // stopped before it marked them: the project recorded no such run, so they are written and then marked.
  const QString target = QvTest::NewTempDir();
  const CTwiceProject made(3, target);
  QStringList keys;
  {
    const ExportTest::CChildBatch child = ExportTest::OpenFirstBatch(made.file);
    keys = Export::ExportDocumentKeys(*child.batch, child.documents);
    child.workspace->CloseProject();
  }
  QStringList forged = LedgerStatements();
  for (const QString& key : keys)
    forged << QStringLiteral("INSERT INTO documents (key, file, run) VALUES ('%1', 'data.csv', '00000000000000aa')")
                  .arg(key);
  MakeDatabase(target + QStringLiteral("/.quorvant-exported.db"), forged);
  {
    QFile data(target + QStringLiteral("/data.csv"));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.write("Name\r\n");
  }
  const ExportTest::CChildBatch child = ExportTest::OpenFirstBatch(made.file);
  const auto options = CTwiceProject::CsvOptions(target, "data");
  Export::ExportBatchData(*options, *child.batch, child.documents,
                          Export::MappedColumns(*options, child.documents[0]->GetTemplate().Get()), target);
  EXPECT_EQ(CsvNames(target + QStringLiteral("/data.csv")), (QStringList{"Doc 1", "Doc 2", "Doc 3"}));
  child.workspace->CloseProject();
  EXPECT_EQ(StoredMarks(made.file), std::vector<bool>(3, true));
}

// Fault of an export that renamed its new file over a symbolic link: the link became a regular file and the file it
// led to was left stale, without a word. A data file, a single named file or a file of page images that is a link
// (also one that leads nowhere) is refused naming it, and the link and what it leads to stay as they were; an SQLite
// database given by a link is written through it, and stays a link.
TEST(ExportTwice, ALinkWhereAFileGoesIsRefusedAndADatabaseLinkIsWrittenThrough) {
  const QString target = QvTest::NewTempDir();
  const QString elsewhere = QvTest::NewTempDir();
  const CTwiceProject made(2, target);
  const ExportTest::CChildBatch child = ExportTest::OpenFirstBatch(made.file);
  const auto options = CTwiceProject::CsvOptions(target, "data");
  const auto columns = Export::MappedColumns(*options, child.documents[0]->GetTemplate().Get());
  {
    QFile real(elsewhere + QStringLiteral("/real.csv"));
    ASSERT_TRUE(real.open(QIODevice::WriteOnly));
    real.write("Name\r\nKept\r\n");
  }
  const QByteArray kept = Sha(elsewhere + QStringLiteral("/real.csv"));
  struct CCase {
    const char* link;
    QString leadsTo;
    std::function<void()> exportIt;
  } cases[] = {
      {"data.csv", elsewhere + QStringLiteral("/real.csv"),
       [&] { Export::ExportBatchData(*options, *child.batch, child.documents, columns, target); }},
      {"data.csv", elsewhere + QStringLiteral("/nothing.csv"),
       [&] { Export::ExportBatchData(*options, *child.batch, child.documents, columns, target); }},
      {"single.csv", elsewhere + QStringLiteral("/real.csv"),
       [&] { Export::ExportDocumentData(*options, *child.batch, child.documents, columns, target + "/single.csv"); }},
      {"pages.tif", elsewhere + QStringLiteral("/real.csv"), [&] {
         const auto images = CreateFileExportOptions()->GetImageOptions();
         images->SetFormat(EIF_Tif);
         images->SetPageGrouping(EPG_FilePerDocument);
         Export::WritePageImages(*images, EFA_Rewrite, ExportTest::Pages(2, 200), target + "/pages.tif");
       }}};
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.link);
    const QString link = target + u'/' + QLatin1String(c.link);
    ASSERT_TRUE(QFile::link(c.leadsTo, link));
    const QString refused = ErrorText(c.exportIt);
    EXPECT_EQ(refused, Qel::CError("MSG_EXP_TARGET_IS_LINK").Param(link).GetMessageText().Q());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), c.leadsTo);
    EXPECT_EQ(Sha(elsewhere + QStringLiteral("/real.csv")), kept);
    EXPECT_EQ(ExportTest::Entries(target), QStringList{QLatin1String(c.link)});
    EXPECT_EQ(ReadExportMarks(child.batch.Get(), child.documents), std::vector<bool>(2, false));
    QFile::remove(link);
  }

  // A database file given by a link: the rows go into the file it leads to, and the link stays one.
  const QString database = elsewhere + QStringLiteral("/target.sqlite");
  const QString linked = target + QStringLiteral("/linked.sqlite");
  ASSERT_TRUE(QFile::link(database, linked));
  const auto db = Qel::CreateObject<IDatabaseExportOptions>("Pellomar7Controller.DatabaseExportOptions");
  db->SetConnectionString(Qel::CUnicodeString("Provider=QSQLITE;Database=" + linked));
  Export::PrepareExportDatabase(*db, child.documents[0]->GetTemplate().Get());
  EXPECT_EQ(Export::ExportDocumentsToDatabase(*db, *child.batch, child.documents), 2);
  EXPECT_TRUE(QFileInfo(linked).isSymLink());
  EXPECT_EQ(ExportTest::Entries(target), QStringList{"linked.sqlite"}) << "no journal or log beside the link";
  {
    QSqlDatabase look = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("qv-test-linked"));
    look.setDatabaseName(database);
    ASSERT_TRUE(look.open());
    QSqlQuery q(look);
    ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM \"Invoice\"") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
  }
  QSqlDatabase::removeDatabase(QStringLiteral("qv-test-linked"));
  child.workspace->CloseProject();
}

// Fault of a database export that gave up after five seconds on an SQLite file another export was writing: "database
// is locked". The export waits for the file as long as it waits for a folder, telling its watcher how long it has
// waited; the other writer done, it writes. Given up by its watcher, or past its bound, it is refused naming the
// database, and nothing is written or marked.
TEST(ExportTwice, ABusyDatabaseIsWaitedForWithProgressAndGivenUpOnlyAtItsBoundOrByTheUser) {
  const QString folder = QvTest::NewTempDir();
  const CTwiceProject made(3, folder);
  const QString database = folder + QStringLiteral("/busy.sqlite");
  const ExportTest::CChildBatch child = ExportTest::OpenFirstBatch(made.file);
  const auto db = Qel::CreateObject<IDatabaseExportOptions>("Pellomar7Controller.DatabaseExportOptions");
  db->SetConnectionString(Qel::CUnicodeString("Provider=QSQLITE;Database=" + database));
  Export::PrepareExportDatabase(*db, child.documents[0]->GetTemplate().Get());

  // Another writer: a transaction of its own holds the file for writing.
  QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("qv-test-busy"));
  other.setDatabaseName(database);
  ASSERT_TRUE(other.open());
  const auto hold = [&] {
    QSqlQuery begin(other);
    ASSERT_TRUE(begin.exec("BEGIN IMMEDIATE")) << begin.lastError().text().toStdString();
  };
  const auto count = [&] {
    QSqlQuery q(other);
    return q.exec("SELECT COUNT(*) FROM \"Invoice\"") && q.next() ? q.value(0).toInt() : -1;
  };

  // Given up by the watcher at its first word of the wait.
  hold();
  std::vector<std::pair<QString, int>> heard;
  {
    const Export::CExportWaitScope scope([&](const QString& target, int waited) {
      heard.emplace_back(target, waited);
      return false;
    });
    const QString refused = ErrorText([&] { Export::ExportDocumentsToDatabase(*db, *child.batch, child.documents); });
    EXPECT_TRUE(
        refused.startsWith(Qel::CError("MSG_EXP_DB_BUSY", {QDir::toNativeSeparators(database), QStringLiteral("0")})
                               .GetMessageText()
                               .Q()
                               .section(u';', 0, 0)))
        << refused.toStdString();
  }
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].first, QDir::toNativeSeparators(database));
  EXPECT_GE(heard[0].second, 500);

  // Past the bound without a watcher: refused the same way, after it.
  const int bound = Export::SetExportWaitMilliseconds(1500);
  QElapsedTimer waited;
  waited.start();
  EXPECT_FALSE(ErrorText([&] { Export::ExportDocumentsToDatabase(*db, *child.batch, child.documents); }).isEmpty());
  EXPECT_GE(waited.elapsed(), 1500);
  Export::SetExportWaitMilliseconds(bound);
  QSqlQuery(other).exec("ROLLBACK");
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(ReadExportMarks(child.batch.Get(), child.documents), std::vector<bool>(3, false));

  // The other writer ends while the export waits (told at its first word): the export writes every row.
  hold();
  heard.clear();
  {
    const Export::CExportWaitScope scope([&](const QString& target, int waited) {
      heard.emplace_back(target, waited);
      QSqlQuery(other).exec("COMMIT");
      return true;
    });
    EXPECT_EQ(Export::ExportDocumentsToDatabase(*db, *child.batch, child.documents), 3);
  }
  EXPECT_EQ(heard.size(), 1u);
  EXPECT_EQ(count(), 3);
  EXPECT_EQ(ReadExportMarks(child.batch.Get(), child.documents), std::vector<bool>(3, true));
  other.close();
  other = QSqlDatabase();
  QSqlDatabase::removeDatabase(QStringLiteral("qv-test-busy"));
  child.workspace->CloseProject();
}

// An SQLite target is the user's database, not the program's: nothing of its schema runs beside the export's own
// statements. A trigger the database has on the definition's table does not run, and the rows go in.
TEST(ExportTwice, ATargetDatabasesTriggersDoNotRunWithTheExport) {
  const QString folder = QvTest::NewTempDir();
  const CTwiceProject made(2, folder);
  const QString database = folder + QStringLiteral("/target.sqlite");
  const ExportTest::CChildBatch child = ExportTest::OpenFirstBatch(made.file);
  const auto db = Qel::CreateObject<IDatabaseExportOptions>("Pellomar7Controller.DatabaseExportOptions");
  db->SetConnectionString(Qel::CUnicodeString("Provider=QSQLITE;Database=" + database));
  Export::PrepareExportDatabase(*db, child.documents[0]->GetTemplate().Get());
  MakeDatabase(database, {"CREATE TABLE seen (x TEXT)",
                          "CREATE TRIGGER watch AFTER INSERT ON \"Invoice\" BEGIN INSERT INTO seen VALUES "
                          "(NEW.\"Name\"); END"});
  EXPECT_EQ(Export::ExportDocumentsToDatabase(*db, *child.batch, child.documents), 2);
  {
    QSqlDatabase look = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("qv-test-triggers"));
    look.setDatabaseName(database);
    ASSERT_TRUE(look.open());
    QSqlQuery q(look);
    ASSERT_TRUE(q.exec("SELECT (SELECT COUNT(*) FROM \"Invoice\"), (SELECT COUNT(*) FROM seen)") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
    EXPECT_EQ(q.value(1).toInt(), 0) << "the target's trigger ran";
  }
  QSqlDatabase::removeDatabase(QStringLiteral("qv-test-triggers"));
  child.workspace->CloseProject();
}

// An undo event that only shows something again (as a selection does) and records its mirror.
class CShowsAgain : public IUndoEvent {
public:
  explicit CShowsAgain(IUndoStack* stack) : m_stack(stack) {}
  void Execute() override { m_stack->AddEvent(Qel::CPtr<IUndoEvent>(new CShowsAgain(m_stack)).Get()); }
  bool Merge(IUndoEvent*, bool, Qel::CPtr<IUndoEvent>&) override { return false; }
  bool OnlyShows() const override { return true; }

private:
  IUndoStack* m_stack;
};

// Run by the test below: opens the project, holds its first document for writing (as an editor does) and says so,
// and lets it go once told to.
TEST(ExportChild, DISABLED_HoldsTheFirstDocument) {
  RegisterEngineClasses();
  RegisterExportClasses();
  const ExportTest::CChildBatch child = ExportTest::OpenFirstBatch(qEnvironmentVariable("QV_EXPORT_HOLD_CHILD"));
  {
    const CSyncPotentialWriter hold(child.documents[0].Get(), 1);
    std::fprintf(stdout, "holding\n");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin)) std::_Exit(2);
  }
  std::fprintf(stdout, "let go\n");
  std::fflush(stdout);
  char line[16];
  if (!std::fgets(line, sizeof line, stdin)) std::_Exit(2);
  child.workspace->CloseProject();
  std::_Exit(0);
}

// A project file a second program has open for writing is shared as a server project is by two stations: what one
// holds for writing (a document in its editor), the other may neither hold nor change, nor export (the export is
// refused before it writes anything), nor write again by undoing a step (which stays to be undone later); let go, it
// may. Closed by both, the file leaves nothing beside it.
TEST(ExportTwice, ADocumentASecondProgramHoldsIsNeitherHeldNorChangedNorExportedHere) {
  const QString target = QvTest::NewTempDir();
  const CTwiceProject made(2, target);
  QProcess holder;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QV_EXPORT_HOLD_CHILD", made.file);
  holder.setProcessEnvironment(env);
  holder.start(QCoreApplication::applicationFilePath(),
               {"--gtest_also_run_disabled_tests", "--gtest_filter=ExportChild.DISABLED_HoldsTheFirstDocument"});
  QByteArray said;
  ASSERT_TRUE(QvTest::WaitUntil([&] { return (said += holder.readAllStandardOutput()).contains("holding\n"); }, 120000))
      << holder.readAllStandardError().toStdString();
  {
    const ExportTest::CChildBatch child = ExportTest::OpenFirstBatch(made.file);
    const Qel::CPtr<IDocument> held = child.documents[0];
    const QString locked = Qel::CError("ERR_EN_OBJECT_LOCKED", {"Doc 1"}).GetMessageText().Q();
    EXPECT_EQ(ErrorText([&] { CSyncPotentialWriter hold(held.Get(), 1); }), locked);
    EXPECT_EQ(ErrorText([&] { held->SetName("Renamed"); }), locked);
    const auto options = CTwiceProject::CsvOptions(target, "data");
    const auto columns = Export::MappedColumns(*options, held->GetTemplate().Get());
    EXPECT_EQ(ErrorText([&] { Export::ExportBatchData(*options, *child.batch, child.documents, columns, target); }),
              locked);
    EXPECT_EQ(ExportTest::Entries(target), QStringList{}) << "nothing written";
    // The other document is free: deleted here. Undone, the deletion would write the held document's place in the
    // batch again: refused, and the step stays to be undone once the other program lets the document go.
    // The step is bracketed by events that only show a selection again, as the program's are.
    { const CSyncPotentialWriter hold(child.documents[1].Get(), 1); }
    const Qel::CPtr<IUndoStack> undo = child.workspace->GetUndoStack();
    undo->BeginGroup();
    undo->AddEvent(Qel::CPtr<IUndoEvent>(new CShowsAgain(undo.Get())).Get());
    child.batch->GetDocuments()->DeleteDocuments({child.documents[1]});
    undo->AddEvent(Qel::CPtr<IUndoEvent>(new CShowsAgain(undo.Get())).Get());
    undo->EndGroup();
    ASSERT_TRUE(undo->CanUndo());
    EXPECT_EQ(ErrorText([&] { undo->Undo(); }), locked);
    EXPECT_TRUE(undo->CanUndo()) << "a step refused before it ran was dropped";
    EXPECT_EQ(child.batch->GetDocuments()->GetCount(), 1);

    holder.write("go\n");
    ASSERT_TRUE(
        QvTest::WaitUntil([&] { return (said += holder.readAllStandardOutput()).contains("let go\n"); }, 120000));
    { const CSyncPotentialWriter hold(held.Get(), 1); }
    undo->Undo();
    ASSERT_EQ(child.batch->GetDocuments()->GetCount(), 2);
    const Qel::CArray<Qel::CPtr<IDocument>> both{child.batch->GetDocuments()->GetAt(0),
                                                 child.batch->GetDocuments()->GetAt(1)};
    Export::ExportBatchData(*options, *child.batch, both, columns, target);
    EXPECT_EQ(CsvNames(target + QStringLiteral("/data.csv")), (QStringList{"Doc 1", "Doc 2"}));
    child.workspace->CloseProject();
  }
  holder.write("go\n");
  ASSERT_TRUE(holder.waitForFinished(120000));
  EXPECT_EQ(holder.exitCode(), 0) << holder.readAllStandardError().toStdString();
  EXPECT_EQ(QDir(QFileInfo(made.file).absolutePath()).entryList(QDir::Files | QDir::Hidden),
            QStringList{QFileInfo(made.file).fileName()});
}

}  // namespace QV_FILE_NS
