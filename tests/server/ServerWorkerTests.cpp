// Workers of the processing server's automatic stages: real quorvant-worker processes, started as a user starts
// them, recognise and export a server project's batches end to end, and one killed in the middle of a task loses
// nothing and doubles nothing. Against a throw-away cluster of their own.

#include "EngineDefinitionList.h"
#include "EngineExportProfiles.h"
#include "EngineObjects.h"
#include "EngineServer.h"
#include "ExportOptions.h"
#include "FileNameTemplate.h"
#include "RecognitionTestForms.h"
#include "RecognitionTestProject.h"
#include "TestSupport.h"
#include "server/PgConnection.h"
#include "server/ServerProjectStore.h"
#include "ServerInsideSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace FormsController {
void RegisterEngineClasses();
}

namespace QvServerTest {
FormsController::Server::CPgConnection& Admin();
QString StopServer();
QString StartServer();
}  // namespace QvServerTest

namespace QV_FILE_NS {

using namespace FormsController;
using QvServerTest::Admin;
using QvServerTest::Connection;
using QvServerTest::Inside;
using QvServerTest::ServerAddress;

namespace {

// A worker process as a user starts one: its login's password in libpq's password file (readable by its owner
// alone), or in the credentials folder systemd hands a service; nothing of the test's own login in its environment.
class CWorkerProcess {
public:
  enum TPassword { PasswordFile, Credentials };
  CWorkerProcess(const QString& user, TPassword password, int cores = 1, int pollSeconds = 1) : m_user(user) {
    const QString folder = QvTest::NewTempDir();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"PGUSER", "PGPASSWORD", "PGPASSFILE", "PGDATABASE", "PGHOST", "CREDENTIALS_DIRECTORY"})
      env.remove(QString::fromLatin1(name));
    if (password == PasswordFile) {
      QFile file(folder + QStringLiteral("/pgpass"));
      EXPECT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(QStringLiteral("localhost:%1:qvserver:%2:%2-pass\n")
                     .arg(qEnvironmentVariableIntValue("PGPORT"))
                     .arg(user)
                     .toUtf8());
      file.close();
      file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
      env.insert(QStringLiteral("PGPASSFILE"), file.fileName());
    } else {
      QDir().mkpath(folder + QStringLiteral("/credentials"));
      QFile file(folder + QStringLiteral("/credentials/password"));
      EXPECT_TRUE(file.open(QIODevice::WriteOnly));
      file.write((user + QStringLiteral("-pass\n")).toUtf8());
      file.close();
      env.insert(QStringLiteral("CREDENTIALS_DIRECTORY"), folder + QStringLiteral("/credentials"));
    }
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/quorvant-worker"),
                    {QStringLiteral("--cores"), QString::number(cores), QStringLiteral("--poll"),
                     QString::number(pollSeconds), QStringLiteral("--user"), user, ServerAddress()});
    EXPECT_TRUE(m_process.waitForStarted()) << m_process.errorString().toStdString();
  }
  ~CWorkerProcess() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.kill();
    m_process.waitForFinished();
  }
  // What it logged so far.
  QString Log() {
    m_log += QString::fromUtf8(m_process.readAll());
    return m_log;
  }
  void Kill() {
    ::kill(pid_t(m_process.processId()), SIGKILL);
    m_process.waitForFinished();
    Log();
  }
  // Holds it where it is: SIGSTOP, then until each of its threads has stopped. From then on it sends the server
  // nothing more; what it sent last may still be on its way. False when it did not stop within the time.
  bool Freeze(int timeoutMs = 60000) {
    const pid_t pid = pid_t(m_process.processId());
    ::kill(pid, SIGSTOP);
    return QvTest::WaitUntil([pid] { return Stopped(pid); }, timeoutMs);
  }
  void Thaw() { ::kill(pid_t(m_process.processId()), SIGCONT); }
  // Asks it to end as a service manager does (one held with Freeze goes on to end); its exit code, -1 when it did
  // not end within the time.
  int Terminate(int timeoutMs = 60000) {
    ::kill(pid_t(m_process.processId()), SIGTERM);
    Thaw();
    if (!m_process.waitForFinished(timeoutMs)) return -1;
    Log();
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
  }
  const QString& User() const { return m_user; }

private:
  // Whether every thread of the process is stopped (or gone): the kernel stops each at its own next step.
  static bool Stopped(pid_t pid) {
    const QDir threads(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& thread : threads.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      QFile stat(threads.filePath(thread) + QStringLiteral("/stat"));
      if (!stat.open(QIODevice::ReadOnly)) continue;
      // "pid (name) state …": the name may hold anything, the state follows its last parenthesis.
      const QByteArray line = stat.read(4096);
      const qsizetype close = line.lastIndexOf(')');
      const char state = close >= 0 && close + 2 < line.size() ? line[close + 2] : '?';
      if (state != 'T' && state != 't' && state != 'Z' && state != 'X') return false;
    }
    return true;
  }

  QString m_user;
  QProcess m_process;
  QString m_log;
};

// A project with a delivery-note definition whose one export profile writes a CSV file per document and its page as a
// searchable PDF file into a folder of its own (a document's file is never replaced: one written twice shows as a
// second file), and batches of filled notes, uploaded by a set-up user, with the workflow recognition, export,
// exceptions.
class WorkerFlowInside : public testing::Test {
protected:
  void SetUp() override {
    if (!Inside()) GTEST_SKIP() << "runs inside ServerWorkersCluster";
    RegisterEngineClasses();
    RegisterExportClasses();
    QvServerTest::MakeLogins({{"wsetup", "qv_setup"}, {"wone", "qv_worker"}, {"wtwo", "qv_worker"}});
    exportFolder = QvTest::NewTempDir();
    Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    local->CreateProject(QvTest::NewTempDir(), "Deliveries", 0);
    const Qel::CPtr<IDocumentTemplate> definition = local->GetDocumentDefinitions()->AddNew("Delivery note");
    std::vector<int64_t> fields;
    QvTest::AddFormPage(QvTest::FirstSection(definition.Get()), QvTest::NewTempDir(), "Note", QvTest::DeliveryNote(),
                        &fields);
    definition->GetExportProfiles()->Insert(-1, NotesProfile().Get());
    const std::vector<QvTest::CFilling> fillings = QvTest::DeliveryNoteFillings();
    for (int b = 0; b < kBatches; ++b) {
      const QString batchName = QStringLiteral("Day%1").arg(b + 1);
      const Qel::CPtr<IBatch> batch = local->GetBatches()->AddNew(batchName);
      const QString folder = QvTest::NewTempDir();
      Qel::CArray<Qel::CUnicodeString> files;
      for (int d = 0; d < kNotesPerBatch; ++d) {
        const QString name = QStringLiteral("note%1%2").arg(b + 1).arg(d + 1);
        files.Add(QvTest::SavePage(folder, name + QStringLiteral(".png"), &QvTest::DeliveryNote(),
                                   &fillings[size_t(d) % fillings.size()], {300, QPointF(1.0, 1.0), 0.0}));
        expectedFiles << batchName + QStringLiteral("_") + name + QStringLiteral(".csv");
      }
      batch->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
    }
    expectedFiles.sort();
    static int counter = 0;
    name = QStringLiteral("Deliveries %1").arg(++counter);
    address = local->UploadToServer(Connection(ServerAddress(), QStringLiteral("wsetup")).Get(), name).Q();
    local->CloseProject();
    projectId = Admin().Exec("SELECT id FROM qv_projects WHERE name = $1", {name}).Int(0, 0);
    Admin().Exec("INSERT INTO qv_queues (project_id, stage, position) VALUES ($1, 200, 1), ($1, 800, 2), ($1, 1000, 3)",
                 {QString::number(projectId)});
  }
  void TearDown() override {
    if (!Inside()) return;
    Admin().Exec("UPDATE qv_settings SET value = 600 WHERE name = 'ticket_seconds'");
    Admin().Exec("DELETE FROM qv_tickets");
  }

  // The definition's one profile: a CSV file per document and its page as a searchable PDF file.
  Qel::CPtr<IFileExportOptions> NotesProfile() const {
    const auto profile = Qel::CreateObject<IFileExportOptions>("Pellomar7Controller.FileExportOptions");
    profile->SetName("Notes");
    profile->SetEnabled(true);
    profile->SetAllowedDocuments(2);
    profile->SetFileFormat(DFF_Csv);
    profile->SetFileGrouping(1);
    profile->SetExistingFileAction(EFA_AddSuffix);
    profile->GetFileNaming()->SetTemplate(Export::FileNameTag(Export::FNT_Batch) + QStringLiteral("_") +
                                          Export::FileNameTag(Export::FNT_SourceFile));
    profile->SetFolder(exportFolder);
    // The pages too, as searchable PDF files: their text layer is drawn with a font.
    profile->SetExportsImages(true);
    const Qel::CPtr<IImageSavingOptions> images = profile->GetImageOptions();
    images->SetFormat(EIF_Pdf);
    images->SetSearchablePdf(true);
    return profile;
  }

  // The set-up user checks the definition out, changes its export profiles and publishes it.
  void PublishProfiles(const std::function<void(IExportProfiles&)>& change) {
    Qel::CPtr<IProject> setup = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    setup->OpenServerProject(Connection(address, QStringLiteral("wsetup")).Get());
    const Qel::CPtr<IDocumentTemplatesDB> definitions = setup->GetDocumentDefinitions();
    const Qel::CPtr<IDocumentTemplate> definition = definitions->GetAt(0);
    CheckOutDefinition(*definitions, definition.Get());
    change(*definition->GetExportProfiles());
    PublishDefinition(*definitions, definition.Get());
    setup->CloseProject();
  }

  // The set-up user sends every batch to recognition, each as a task of its own.
  void SendBatchesToRecognition() {
    Qel::CPtr<IProject> setup = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    const Qel::CPtr<IServerConnection> connection = Connection(address, QStringLiteral("wsetup"));
    setup->OpenServerProject(connection.Get());
    const Qel::CPtr<IProjectBatches> batches = setup->GetBatches();
    for (int i = 0; i < batches->GetCount(); ++i)
      connection->GetTaskManager()->SendBatchToStage(batches->GetAt(i).Get(), 200);
    setup->CloseProject();
  }

  // Delivery notes filled in turn with the fillings there are, as a scanner gives them.
  static QList<QImage> FilledNotes(int count) {
    const std::vector<QvTest::CFilling> fillings = QvTest::DeliveryNoteFillings();
    QList<QImage> notes;
    for (int i = 0; i < count; ++i)
      notes << QvTest::DrawPage(QvTest::DeliveryNote(), &fillings[size_t(i) % fillings.size()],
                                {300, QPointF(1.0, 1.0), 0.0});
    return notes;
  }
  // The set-up user adds a batch of the pages and sends it to recognition alone.
  void SendNewBatch(const char* batchName, const QList<QImage>& pages) {
    Qel::CPtr<IProject> setup = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    const Qel::CPtr<IServerConnection> connection = Connection(address, QStringLiteral("wsetup"));
    setup->OpenServerProject(connection.Get());
    const Qel::CPtr<IBatch> batch = setup->GetBatches()->AddNew(batchName);
    const QString folder = QvTest::NewTempDir();
    Qel::CArray<Qel::CUnicodeString> files;
    for (qsizetype i = 0; i < pages.size(); ++i)
      files.Add(QvTest::SavePng(
          folder, QStringLiteral("%1%2.png").arg(QString::fromLatin1(batchName).toLower()).arg(i + 1), pages[i]));
    batch->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
    connection->GetTaskManager()->SendBatchToStage(batch.Get(), 200);
    setup->CloseProject();
  }
  // An open recognition task held by the worker's login that has stored the values of some of its documents and not
  // yet of `left` others: in the middle of its pages. 0 while there is none.
  qint64 TaskMidRecognition(const QString& user, int left) {
    return Count(QStringLiteral("SELECT coalesce(max(t.id), 0) FROM qv_tasks t JOIN qv_tickets k ON k.id = t.ticket_id "
                                "WHERE t.project_id = %1 AND t.stage = 200 AND t.finished_at IS NULL "
                                "AND k.user_name = $1 "
                                "AND EXISTS (SELECT 1 FROM $S.qv_documents d WHERE d.task_id = t.id "
                                "AND EXISTS (SELECT 1 FROM $S.qv_field_values v WHERE v.document_id = d.id)) "
                                "AND (SELECT count(*) FROM $S.qv_documents d WHERE d.task_id = t.id "
                                "AND NOT EXISTS (SELECT 1 FROM $S.qv_field_values v WHERE v.document_id = d.id)) >= %2")
                     .arg(projectId)
                     .arg(left),
                 {user});
  }
  // Holds the worker in the middle of a recognition task's pages (see TaskMidRecognition) and answers the task, 0 when
  // none was found within the time. What the server shows is read only once the worker is stopped: a worker seen in
  // the middle and stopped a moment later may have stored its last page meanwhile, and goes on to a later task. Held,
  // it cannot leave the task: with `left` documents not stored it has at most one page's store on its way to the
  // server, and it completes, gives back or sends on a task only after its stores were answered.
  qint64 HoldMidRecognition(CWorkerProcess& worker, int left, int timeoutMs = 240000) {
    qint64 task = 0;
    QvTest::WaitUntil(
        [&] {
          if (TaskMidRecognition(worker.User(), left) == 0 || !worker.Freeze()) return false;
          if ((task = TaskMidRecognition(worker.User(), left)) > 0) return true;
          worker.Thaw();
          return false;
        },
        timeoutMs);
    return task;
  }
  // Lets the time of the ticket that holds the task pass, as it does for a worker that stopped answering: the next
  // receive of a queue takes the task back. The tests keep tickets long, so that no live worker's ticket runs out
  // while it reads a page on a loaded machine.
  void ExpireTicketOf(qint64 task) {
    Admin().Exec(
        "UPDATE qv_tickets SET expires = now() - interval '1 second' "
        "WHERE id = (SELECT ticket_id FROM qv_tasks WHERE id = $1)",
        {QString::number(task)});
  }

  qint64 Count(const QString& sql, const QStringList& params = {}) {
    return Admin()
        .Exec(QString(sql)
                  .replace(QStringLiteral("$S"), QStringLiteral("qv_project_%1").arg(projectId))
                  .toUtf8()
                  .constData(),
              params)
        .Int(0, 0);
  }
  qint64 OpenTasks() {
    return Count(
        QStringLiteral("SELECT count(*) FROM qv_tasks WHERE project_id = %1 AND finished_at IS NULL").arg(projectId));
  }
  // The data files in the export folder, and the number of page files beside them, each checked to be a PDF file
  // (named by the definition, a second one with a number: one written twice shows as one more).
  QStringList ExportedFiles() {
    QStringList files = QDir(exportFolder).entryList({QStringLiteral("*.csv")}, QDir::Files);
    files.sort();
    return files;
  }
  int ExportedPdfFiles() {
    int count = 0;
    for (const QString& file : QDir(exportFolder).entryList({QStringLiteral("*.pdf")}, QDir::Files)) {
      QFile pdf(QDir(exportFolder).filePath(file));
      EXPECT_TRUE(pdf.open(QIODevice::ReadOnly) && pdf.read(5) == "%PDF-") << file.toStdString();
      ++count;
    }
    return count;
  }

  static constexpr int kBatches = 4;
  static constexpr int kNotesPerBatch = 2;
  QString name, address, exportFolder;
  QStringList expectedFiles;
  qint64 projectId = 0;
};

// Two workers take the batches from recognition to export and out of the workflow; one is killed with SIGKILL while
// it holds a recognition task, which the other takes once its ticket expired. Every document ends recognised and in
// the export folder exactly once; the worker left ends cleanly on SIGTERM.
TEST_F(WorkerFlowInside, TwoWorkersRecogniseAndExportEveryDocumentOnceThoughOneIsKilledMidTask) {
  SendBatchesToRecognition();
  ASSERT_EQ(OpenTasks(), kBatches);
  auto first = std::make_unique<CWorkerProcess>(QStringLiteral("wone"), CWorkerProcess::PasswordFile);
  // The first does a task, and is held in the middle of a later one's pages: alone at work until then, it is the one
  // to take the tasks in which it is looked for.
  ASSERT_TRUE(QTest::qWaitFor([&] { return first->Log().contains(u"completed"); }, 240000))
      << first->Log().toStdString();
  const qint64 killedTask = HoldMidRecognition(*first, 1);
  ASSERT_GT(killedTask, 0) << first->Log().toStdString();
  // The second starts beside it, and the first is killed where it is held.
  CWorkerProcess second(QStringLiteral("wtwo"), CWorkerProcess::Credentials);
  first->Kill();
  EXPECT_FALSE(first->Log().contains(QStringLiteral("task %1 ").arg(killedTask))) << first->Log().toStdString();
  // Its ticket runs out once the server has ended its sessions, as it would long after they went.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return Count(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE usename = 'wone'")) == 0; },
      60000));
  ExpireTicketOf(killedTask);

  // The other worker works on, the killed one's task among the rest once its ticket expired.
  ASSERT_TRUE(QTest::qWaitFor([&] { return OpenTasks() == 0; }, 300000))
      << "worker two: " << second.Log().toStdString();
  const QString log = second.Log();
  EXPECT_TRUE(
      log.contains(QRegularExpression(QStringLiteral("task %1 \\(recognition\\)[^\\n]*: completed").arg(killedTask))))
      << log.toStdString();
  EXPECT_FALSE(log.contains(u"exceptions")) << log.toStdString();
  EXPECT_EQ(
      Count(QStringLiteral("SELECT count(*) FROM qv_tasks WHERE project_id = %1 AND stage = 1000").arg(projectId)), 0);

  // Every document is recognised, marked exported, and in the export folder once.
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM $S.qv_documents WHERE is_recognized <> 0 AND is_exported <> 0")),
            kBatches * kNotesPerBatch);
  EXPECT_GT(Count(QStringLiteral("SELECT count(*) FROM $S.qv_field_values")), 0);
  EXPECT_EQ(ExportedFiles(), expectedFiles);
  for (const QString& file : ExportedFiles()) {
    QFile csv(QDir(exportFolder).filePath(file));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_FALSE(csv.readAll().trimmed().isEmpty()) << file.toStdString();
  }
  // And each document's page as a searchable PDF file, once.
  EXPECT_EQ(ExportedPdfFiles(), kBatches * kNotesPerBatch);

  // Asked to end, it ends at once and cleanly, holding nothing.
  EXPECT_EQ(second.Terminate(), 0) << second.Log().toStdString();
  EXPECT_TRUE(second.Log().contains(u"stops")) << second.Log().toStdString();
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM qv_tasks WHERE ticket_id IS NOT NULL")), 0);
}

// A worker asked to end while it recognises ends after the page at hand and gives its task back to the queue, where
// the pages it did not read wait for the next worker.
TEST_F(WorkerFlowInside, AWorkerAskedToEndMidTaskGivesItsTaskBackAndEndsCleanly) {
  const QList<QImage> notes = FilledNotes(4);
  SendNewBatch("Long", notes);
  CWorkerProcess worker(QStringLiteral("wone"), CWorkerProcess::PasswordFile);
  // Two pages not stored: the one at hand, which it finishes, and one it leaves.
  const qint64 task = HoldMidRecognition(worker, 2);
  ASSERT_GT(task, 0) << worker.Log().toStdString();
  EXPECT_EQ(worker.Terminate(), 0) << worker.Log().toStdString();
  const QString log = worker.Log();
  EXPECT_TRUE(log.contains(QStringLiteral("task %1 (recognition) of %2: given back").arg(task).arg(name)))
      << log.toStdString();
  EXPECT_TRUE(log.contains(u"stops")) << log.toStdString();
  // Back in its queue, for anyone to take: not finished, not held, not sent on.
  EXPECT_EQ(Admin()
                .Exec("SELECT stage || ' ' || (ticket_id IS NULL) || ' ' || (finished_at IS NULL) FROM qv_tasks "
                      "WHERE id = $1",
                      {QString::number(task)})
                .Text(0, 0),
            u"200 true true");
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM qv_tasks WHERE ticket_id IS NOT NULL")), 0);
}

// An idle worker is told by the server that a task came to wait and takes it at once: polling the queues once an hour,
// it recognises batches sent after it found them empty. It takes its next task, and reads that task's pages, while
// the pool recognises the pages of the last: held in the middle of the first task's pages, it holds the second
// already, under the same ticket. Asked to end there, it finishes the pages at hand and gives both back.
TEST_F(WorkerFlowInside, AToldWorkerTakesTheNextTaskWhileTheLastIsRecognisedAndBothGoBackWhenItEnds) {
  CWorkerProcess worker(QStringLiteral("wone"), CWorkerProcess::PasswordFile, 1, 3600);
  // It has asked the queues, found them empty and waits: its connection listens for the server's note.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return Count(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE usename = 'wone' AND "
                                    "query = 'LISTEN qv_task_waiting'")) == 1;
      },
      120000))
      << worker.Log().toStdString();
  // Both sent while it is stopped, so that the second waits when it takes the first.
  ASSERT_TRUE(worker.Freeze());
  const QList<QImage> notes = FilledNotes(4);
  SendNewBatch("First", notes);
  SendNewBatch("Second", notes.mid(0, 2));
  worker.Thaw();
  const qint64 first = HoldMidRecognition(worker, 2);
  ASSERT_GT(first, 0) << worker.Log().toStdString();
  const QString held = QStringLiteral(
      "SELECT coalesce(max(t.id), 0) FROM qv_tasks t WHERE t.project_id = %1 AND t.stage = 200 AND "
      "t.finished_at IS NULL AND t.id <> %2 AND t.ticket_id = (SELECT ticket_id FROM qv_tasks WHERE id = %2)");
  const qint64 second = Count(held.arg(projectId).arg(first));
  ASSERT_GT(second, 0) << worker.Log().toStdString();
  EXPECT_EQ(worker.Terminate(), 0) << worker.Log().toStdString();
  const QString log = worker.Log();
  for (const qint64 task : {first, second})
    EXPECT_TRUE(log.contains(QStringLiteral("task %1 (recognition) of %2: given back").arg(task).arg(name)))
        << log.toStdString();
  // Both back in their queue, for anyone to take.
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM qv_tasks WHERE project_id = %1 AND stage = 200 AND "
                                 "ticket_id IS NULL AND finished_at IS NULL")
                      .arg(projectId)),
            2);
}

// A worker cut off from the server in the middle of a task's pages, holding the next task too, sends nothing to the
// exceptions: the server away is no fault of the documents. Once the server is back the worker opens the project
// again and the tasks, back in their queue when the ticket expired, are done, every document once.
TEST_F(WorkerFlowInside, AWorkerCutOffMidTaskSendsNothingToTheExceptionsAndWorksOnOnceTheServerIsBack) {
  const QList<QImage> notes = FilledNotes(4);
  SendNewBatch("Cut", notes);
  SendNewBatch("Next", notes.mid(0, 2));
  CWorkerProcess worker(QStringLiteral("wtwo"), CWorkerProcess::Credentials);
  // Held with two pages not stored, the server goes away: the page after the one at hand has no server to go to.
  const qint64 task = HoldMidRecognition(worker, 2);
  ASSERT_GT(task, 0) << worker.Log().toStdString();
  ASSERT_EQ(QvServerTest::StopServer(), QString());
  worker.Thaw();
  // It finds the server gone at its next page's store and leaves the task.
  const bool left = QTest::qWaitFor([&] { return worker.Log().contains(u": left: "); }, 120000);
  ASSERT_EQ(QvServerTest::StartServer(), QString());
  ASSERT_TRUE(left) << worker.Log().toStdString();
  // The task it could not give back goes back once the ticket that held it ran out.
  ExpireTicketOf(task);
  ASSERT_TRUE(QTest::qWaitFor([&] { return OpenTasks() == 0; }, 240000)) << worker.Log().toStdString();
  const QString log = worker.Log();
  EXPECT_FALSE(log.contains(u"exceptions")) << log.toStdString();
  EXPECT_EQ(
      Count(QStringLiteral("SELECT count(*) FROM qv_tasks WHERE project_id = %1 AND stage = 1000").arg(projectId)), 0);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM $S.qv_documents WHERE is_recognized <> 0 AND is_exported <> 0")),
            6);
  EXPECT_EQ(ExportedFiles(), (QStringList{"Cut_cut1.csv", "Cut_cut2.csv", "Cut_cut3.csv", "Cut_cut4.csv",
                                          "Next_next1.csv", "Next_next2.csv"}));
  EXPECT_EQ(ExportedPdfFiles(), 6);
  EXPECT_EQ(worker.Terminate(), 0) << log.toStdString();
}

// What a worker cannot do goes to the exceptions with the reason: a page no definition matches is named there,
// and the documents go with the task.
TEST_F(WorkerFlowInside, ADocumentNoDefinitionTakesGoesToTheExceptionsWithTheReason) {
  QImage blank(800, 1100, QImage::Format_RGB32);
  blank.fill(Qt::white);
  SendNewBatch("Stray", {blank});
  CWorkerProcess worker(QStringLiteral("wtwo"), CWorkerProcess::Credentials);
  const QString atExceptions =
      QStringLiteral("SELECT count(*) FROM qv_tasks WHERE project_id = %1 AND stage = 1000").arg(projectId);
  // The worker says where the task went once the server has it there: its line is waited for too.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Count(atExceptions) > 0 && worker.Log().contains(u": sent to"); }, 240000))
      << worker.Log().toStdString();
  EXPECT_EQ(
      Admin()
          .Exec("SELECT comment FROM qv_tasks WHERE project_id = $1 AND stage = 1000", {QString::number(projectId)})
          .Text(0, 0),
      u"stray1 is not recognized");
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM $S.qv_documents d JOIN qv_tasks t ON t.id = d.task_id "
                                 "WHERE t.stage = 1000 AND d.stage = 1000")),
            1);
  EXPECT_TRUE(worker.Log().contains(u"sent to the exceptions: stray1 is not recognized")) << worker.Log().toStdString();
  EXPECT_EQ(worker.Terminate(), 0) << worker.Log().toStdString();
  EXPECT_TRUE(ExportedFiles().isEmpty());
  EXPECT_EQ(ExportedPdfFiles(), 0);
}

// An export that fails sends its task to the exceptions with the profile's reason; nothing is marked exported, and
// the recognition before it stands.
TEST_F(WorkerFlowInside, AnExportThatFailsSendsItsTaskToTheExceptionsWithTheProfilesReason) {
  // Where the profile writes stands a file instead of a folder.
  ASSERT_TRUE(QDir(exportFolder).removeRecursively());
  QFile blocker(exportFolder);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const std::vector<QvTest::CFilling> fillings = QvTest::DeliveryNoteFillings();
  SendNewBatch("Blocked", {QvTest::DrawPage(QvTest::DeliveryNote(), &fillings[0], {300, QPointF(1.0, 1.0), 0.0})});
  CWorkerProcess worker(QStringLiteral("wone"), CWorkerProcess::PasswordFile);
  const QString atExceptions =
      QStringLiteral("SELECT count(*) FROM qv_tasks WHERE project_id = %1 AND stage = 1000").arg(projectId);
  // The worker says where the task went once the server has it there: its line is waited for too.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return Count(atExceptions) > 0 && worker.Log().contains(QStringLiteral("(export) of %1: sent to").arg(name));
      },
      240000))
      << worker.Log().toStdString();
  const QString comment =
      Admin()
          .Exec("SELECT comment FROM qv_tasks WHERE project_id = $1 AND stage = 1000", {QString::number(projectId)})
          .Text(0, 0);
  // The profile's failure in the words a station's export gives it: one export path.
  const QString failed = Qel::CMessage("MSG_SH_EXPORT_PROFILE_FAILED", "Notes", "").Q();
  EXPECT_TRUE(comment.startsWith(failed)) << comment.toStdString();
  EXPECT_TRUE(comment.contains(exportFolder)) << comment.toStdString();
  EXPECT_TRUE(worker.Log().contains(QStringLiteral("(export) of %1: sent to the exceptions: %2").arg(name, failed)))
      << worker.Log().toStdString();
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM $S.qv_documents WHERE is_recognized <> 0 AND is_exported = 0 "
                                 "AND stage = 1000")),
            1);
  EXPECT_EQ(worker.Terminate(), 0) << worker.Log().toStdString();
}

// A worker reads the project's definitions as it opens it. The definition's profile is published by a set-up user
// only after the worker exported a batch without it (both its documents go to the exceptions, the reasons said
// apart): the worker's next export task is done with the profile, as a restart of the worker would have done it.
TEST_F(WorkerFlowInside, AProfilePublishedWhileAWorkerRunsIsTheOneItExportsWithNext) {
  PublishProfiles([](IExportProfiles& profiles) { profiles.Remove(0); });
  const std::vector<QvTest::CFilling> fillings = QvTest::DeliveryNoteFillings();
  const auto page = [&](size_t i) {
    return QvTest::DrawPage(QvTest::DeliveryNote(), &fillings[i % fillings.size()], {300, QPointF(1.0, 1.0), 0.0});
  };
  SendNewBatch("Before", {page(0), page(1)});
  CWorkerProcess worker(QStringLiteral("wone"), CWorkerProcess::PasswordFile);
  const QString atExceptions =
      QStringLiteral("SELECT count(*) FROM qv_tasks WHERE project_id = %1 AND stage = 1000").arg(projectId);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Count(atExceptions) > 0; }, 240000)) << worker.Log().toStdString();
  const QString reason =
      Admin()
          .Exec("SELECT comment FROM qv_tasks WHERE project_id = $1 AND stage = 1000", {QString::number(projectId)})
          .Text(0, 0);
  const QString notTaken = QStringLiteral(
      "Document \"%1\" was not exported: no export settings of its definition or of "
      "the batch type take it");
  EXPECT_EQ(reason, notTaken.arg("before1") + QStringLiteral("; ") + notTaken.arg("before2"));

  PublishProfiles([&](IExportProfiles& profiles) { profiles.Insert(-1, NotesProfile().Get()); });
  SendNewBatch("After", {page(2)});
  ASSERT_TRUE(QTest::qWaitFor([&] { return ExportedFiles().contains(QStringLiteral("After_after1.csv")); }, 240000))
      << worker.Log().toStdString();
  ASSERT_TRUE(QTest::qWaitFor([&] { return OpenTasks() == 1; }, 60000)) << worker.Log().toStdString();
  EXPECT_EQ(Count(atExceptions), 1) << "the batch before the profile alone";
  // Said as a person says it.
  const QString log = worker.Log();
  EXPECT_TRUE(log.contains(u", 1 core\n") && log.contains(u"completed, 2 pages recognized") &&
              log.contains(u"completed, 1 page recognized") && log.contains(u"completed, 1 document exported"))
      << log.toStdString();
  EXPECT_FALSE(log.contains(u"1 documents") || log.contains(u"1 pages") || log.contains(u"1 cores") ||
               log.contains(u".;"))
      << log.toStdString();
  EXPECT_EQ(worker.Terminate(), 0) << worker.Log().toStdString();
}

// Workers that meet a definition's page at the same moment both keep its fingerprint: the second one's store, which
// waited for the first's, takes the same key as stored rather than failing its task.
TEST_F(WorkerFlowInside, AFingerprintAnotherSessionStoresMeanwhileIsTakenNotRefused) {
  const Server::CPgLogin superuser{QStringLiteral("localhost"), qEnvironmentVariableIntValue("PGPORT"),
                                   QStringLiteral("qvserver"), qEnvironmentVariable("PGUSER"),
                                   qEnvironmentVariable("PGPASSWORD")};
  std::unique_ptr<Server::CServerProjectStore> store = Server::CServerProjectStore::Open(superuser, name, address);
  const QString table = QStringLiteral("qv_project_%1.qv_template_fingerprints").arg(projectId);
  // The other session has stored the key and not committed yet; it commits once this one waits for it (the
  // server tells of a session waiting for a lock only in its list of sessions).
  std::promise<bool> stored;
  std::thread other([&] {
    Server::CPgConnection pg;
    QString message;
    if (pg.Connect(superuser, message) != Server::TPgConnectResult::Connected) {
      ADD_FAILURE() << message.toStdString();
      stored.set_value(false);
      return;
    }
    pg.Exec("BEGIN");
    pg.Exec(QStringLiteral("INSERT INTO %1 (fingerprint_key, page_template_id, fingerprint) VALUES ('\\x6b', 7, "
                           "'\\x01')")
                .arg(table)
                .toUtf8()
                .constData());
    stored.set_value(true);
    const auto waiting = [&] {
      return pg.Exec("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND datname = 'qvserver'")
                 .Int(0, 0) > 0;
    };
    for (int i = 0; i < 6000 && !waiting(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    pg.Exec("COMMIT");
  });
  const bool ready = stored.get_future().get();
  if (!ready) {
    other.join();
    return;
  }
  QString refused;
  try {
    store->StoreFingerprint(7, "k", "fingerprint");
  } catch (const Qel::CException& e) {
    refused = e.GetMessageText().Q();
  }
  other.join();
  EXPECT_EQ(refused, QString());
  EXPECT_EQ(QString::fromLatin1(store->LoadFingerprint(7, "k")), QStringLiteral("fingerprint"));
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM %1").arg(table)), 1);
}

// A worker whose page takes long keeps its task: its ticket is kept live while it works, not only by the task's own
// calls. Here the page's store waits for a table another session holds, as long as the test holds it: no call of the
// task comes meanwhile. The ticket is given a few seconds to live; the worker renews it to its whole life again.
TEST_F(WorkerFlowInside, AWorkerKeepsItsTicketLiveWhileAPageTakesLongAndCompletesTheTask) {
  const std::vector<QvTest::CFilling> fillings = QvTest::DeliveryNoteFillings();
  SendNewBatch("Slow", {QvTest::DrawPage(QvTest::DeliveryNote(), &fillings[0], {300, QPointF(1.0, 1.0), 0.0})});
  Server::CPgConnection holder;
  QString message;
  ASSERT_EQ(
      holder.Connect({QStringLiteral("localhost"), qEnvironmentVariableIntValue("PGPORT"), QStringLiteral("qvserver"),
                      qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGPASSWORD")},
                     message),
      Server::TPgConnectResult::Connected)
      << message.toStdString();
  holder.Exec("BEGIN");
  holder.Exec(
      QStringLiteral("LOCK TABLE qv_project_%1.qv_field_values IN EXCLUSIVE MODE").arg(projectId).toUtf8().constData());
  CWorkerProcess worker(QStringLiteral("wone"), CWorkerProcess::PasswordFile);
  // Its page's store waits for the table (the server tells of a session waiting for a lock in its list of sessions).
  ASSERT_TRUE(QvTest::WaitUntil(
      [&] {
        return Count(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE usename = 'wone' "
                                    "AND wait_event_type = 'Lock'")) > 0;
      },
      240000))
      << worker.Log().toStdString();
  const qint64 task = Count(QStringLiteral("SELECT coalesce(max(id), 0) FROM qv_tasks WHERE project_id = %1 "
                                           "AND stage = 200 AND ticket_id IS NOT NULL")
                                .arg(projectId));
  ASSERT_GT(task, 0);
  const QString ticket =
      QString::number(Count(QStringLiteral("SELECT ticket_id FROM qv_tasks WHERE id = $1"), {QString::number(task)}));
  Admin().Exec("UPDATE qv_tickets SET expires = now() + interval '10 seconds' WHERE id = $1", {ticket});
  // Renewed to the ticket's whole life (600 seconds) while the store still waits, or run out.
  const QString left = QStringLiteral(
      "SELECT coalesce(extract(epoch FROM max(expires) - now())::bigint, -1) FROM qv_tickets "
      "WHERE id = $1");
  QvTest::WaitUntil([&] { return Count(left, {ticket}) > 60 || Count(left, {ticket}) < 0; }, 60000);
  const qint64 secondsLeft = Count(left, {ticket});
  holder.Exec("ROLLBACK");
  EXPECT_GT(secondsLeft, 60) << "the ticket ran out while the page's store waited";
  ASSERT_TRUE(QTest::qWaitFor([&] { return OpenTasks() == 0; }, 240000)) << worker.Log().toStdString();
  const QString log = worker.Log();
  EXPECT_TRUE(log.contains(QStringLiteral("task %1 (recognition) of %2: completed").arg(task).arg(name)))
      << log.toStdString();
  EXPECT_FALSE(log.contains(u": left: ")) << log.toStdString();
  EXPECT_EQ(ExportedFiles(), QStringList{"Slow_slow1.csv"});
  EXPECT_EQ(worker.Terminate(), 0) << log.toStdString();
}

// The tests above on throw-away clusters of their own, in three shares (every third test each), as ctest's entries
// server/workers-1-of-3 … 3-of-3 start them side by side: each entry stays small. Each test has a time of its own (a
// worker's run on a loaded two-core machine takes a minute or two; five is far beyond), stretched as the sanitized run
// stretches every entry's: no test fails for the time the others took. The run's own bound is the sum of its tests'
// times and one more, a bound for a run that hangs between its tests.
void RunWorkerShare(int share, int shares) {
  if (Inside()) GTEST_SKIP() << "already inside the cluster";
  const int scale = std::max(1, qEnvironmentVariableIntValue("QV_TEST_TIMEOUT_SCALE"));
  const int caseMs = 300000 * scale;
  QStringList names;
  const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
  for (int i = 0; i < unit.total_test_suite_count(); ++i) {
    const testing::TestSuite& suite = *unit.GetTestSuite(i);
    if (std::string(suite.name()) != "WorkerFlowInside") continue;
    for (int t = 0; t < suite.total_test_count(); ++t)
      if (t % shares == share)
        names << QStringLiteral("WorkerFlowInside.") + QString::fromLatin1(suite.GetTestInfo(t)->name());
  }
  ASSERT_FALSE(names.isEmpty()) << "share " << share + 1 << " of " << shares << " has no test";
  int exitCode = 0;
  QString out;
  if (!QvTest::RunInThrowAwayCluster(QStringLiteral("QV_SERVER_INSIDE"), names.join(u':'),
                                     int(names.size() + 1) * caseMs, &exitCode, &out, caseMs))
    GTEST_SKIP() << "pg_virtualenv is not installed (Debian package postgresql)";
  EXPECT_EQ(exitCode, 0) << out.toStdString();
  EXPECT_TRUE(out.contains(QLatin1String("[  PASSED  ]"))) << out.toStdString();
  EXPECT_FALSE(out.contains(QLatin1String("FAILED"))) << out.toStdString();
  if (!QvTest::SkippedTests(out).isEmpty() && !testing::Test::HasFailure()) GTEST_SKIP() << out.toStdString();
}

TEST(ServerWorkersCluster, TheFirstThirdOfTheWorkerTestsRunInAThrowAwayCluster) { RunWorkerShare(0, 3); }

TEST(ServerWorkersCluster, TheSecondThirdOfTheWorkerTestsRunInAThrowAwayCluster) { RunWorkerShare(1, 3); }

TEST(ServerWorkersCluster, TheLastThirdOfTheWorkerTestsRunInAThrowAwayCluster) { RunWorkerShare(2, 3); }

}  // namespace

}  // namespace QV_FILE_NS
