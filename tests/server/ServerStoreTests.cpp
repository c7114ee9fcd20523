// One engine, two stores: the engine's own operations on a project file and on a server project alike; a server
// project whose connection is cut and whose server stops answering.

#include "../shell/AppTestSupport.h"
#include "EngineDefinitionList.h"
#include "EngineDocumentTree.h"
#include "EngineFieldSettings.h"
#include "EngineObjects.h"
#include "EngineResults.h"
#include "EngineServer.h"
#include "EngineUndo.h"
#include "EngineVerification.h"
#include "EngineExport.h"
#include "ExportLedger.h"
#include "Verification/FieldVerificationView.h"
#include "Verification/GroupVerificationView.h"
#include "Verification/VerificationDialog.h"
#include "Verification/VerificationSession.h"
#include "Services/ShellSettings.h"
#include "Services/StationType.h"
#include "Project/HotFolderTaskManager.h"
#include "Project/ProjectView.h"
#include "Project/ServerLogin.h"
#include "ImportProfiles/ImportProfileStore.h"
#include "ProfileImport.h"
#include "ProjectStore.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "ServerInsideSupport.h"
#include "Shared/Keyring.h"
#include "TestSupport.h"
#include "server/PgConnection.h"
#include "server/ServerProjectStore.h"

#include <algorithm>
#include <QCoreApplication>
#include <QSqlError>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

namespace QvServerTest {
FormsController::Server::CPgConnection& Admin();
QString StopServer();
QString StartServer();
}  // namespace QvServerTest

namespace QV_FILE_NS {

using namespace FormsController;
using QvServerTest::Admin;
using QvServerTest::CBackends;
using QvServerTest::Connection;
using QvServerTest::ErrorKeyOf;
using QvServerTest::Inside;
using QvServerTest::MakeLogins;
using QvServerTest::ProjectSchema;
using QvServerTest::ServerAddress;

namespace {

QString StateOf(IBatch* batch);

// The users of these tests: a set-up user who uploads, an operator whose station watches hot folders, a verifier.
void MakeUsers() {
  MakeLogins({{"store_setup", "qv_setup"}, {"store_operator", "qv_operator"}, {"store_verifier", "qv_verifier"}});
}

void DropImage(const QString& folder, const QString& name, int seed) {
  QImage image(60, 40, QImage::Format_RGB32);
  image.fill(QColor(seed * 30 % 256, 90, 120));
  // Written under another name and renamed, as a scanner delivers: a watcher never meets half a file.
  const QString part = QDir(folder).filePath(name + ".part");
  ASSERT_TRUE(image.save(part, "PNG"));
  ASSERT_TRUE(QDir(folder).rename(name + ".part", name));
}

Qel::CPtr<IBackgroundTask> WaitForEnd(Qel::CPtr<IBackgroundTask> task) {
  EXPECT_TRUE(QvTest::WaitUntil([&] { return task->GetState() >= BTS_Done; }, 60000));
  return task;
}

QStringList MessageKeys(IBackgroundTask* task) {
  Qel::CArray<Qel::CPtr<IBackgroundTaskMessage>> messages;
  task->GetMessages(messages, 0, -1);
  QStringList keys;
  for (const auto& m : messages) keys << m->GetError().Key().Q();
  return keys;
}

enum class TStore { File, Server };

// A project with a batch "Inbox" and a watched folder, kept in a file or uploaded to the server, and opened the way
// its store is opened.
class ServerInsideStores : public testing::TestWithParam<TStore> {
protected:
  void SetUp() override {
    if (!Inside()) GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
    RegisterEngineClasses();
    Qel::SetUserSettingsFile(QvTest::NewTempDir() + "/user.ini");
    Admin();
    MakeUsers();
    inbox = QvTest::NewTempDir();
    Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    local->CreateProject(QvTest::NewTempDir(), "Stores", 0);
    const auto batch = local->GetBatches()->AddNew("Inbox");
    const auto profile = local->GetProjectProperties()->GetHotFolderProfiles()->AddProfile("Mail room", inbox);
    profile->SetFileMask("*.png");
    profile->SetSettleTime(Qel::CTimeSpan(0));
    profile->SetCheckPeriod(Qel::CTimeSpan(100));
    profile->SetCreateNewBatch(false);
    profile->SetTargetBatch("Inbox", batch->GetId());
    profile->SetProcessedFolder("Taken");
    if (GetParam() == TStore::File) {
      path = local->GetPath().Q();
    } else {
      static int counter = 0;
      name = QStringLiteral("Stores %1").arg(++counter);
      path = local->UploadToServer(Connection(ServerAddress(), "store_setup").Get(), name).Q();
    }
    local->CloseProject();
    workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    Open();
  }
  void TearDown() override {
    if (workspace && workspace->IsOpen()) workspace->CloseProject();
  }
  // The operator station logs in with the login saved for the server (kept for this run where there is no
  // keyring); answers the server's name, empty on a file project.
  Qel::CUnicodeString SaveOperatorLogin() {
    if (GetParam() != TStore::Server) return {};
    const Qel::CUnicodeString serverName = Connection(path, "store_operator")->GetServerName();
    if (CKeyring::IsAvailable())
      SaveServerCredentials(serverName, "store_operator", "store_operator-pass");
    else
      KeepServerCredentialsForThisRun(serverName, "store_operator", "store_operator-pass");
    return serverName;
  }
  void Open() {
    if (GetParam() == TStore::File)
      workspace->OpenProject(path);
    else
      workspace->OpenServerProject(Connection(path, "store_setup").Get());
  }
  void Reopen() {
    workspace->CloseProject();
    Open();
  }
  Qel::CPtr<IBatch> Inbox() const { return workspace->GetBatches()->GetAt(0); }

  QString inbox, path, name;
  Qel::CPtr<IProject> workspace;
};

TEST_P(ServerInsideStores, ABackgroundImportCommitsItsFilesAndSaysWhichFailed) {
  const QString folder = QvTest::NewTempDir();
  DropImage(folder, "a.png", 1);
  DropImage(folder, "b.png", 2);
  QFile broken(QDir(folder).filePath("c.png"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("\x89PNG\r\n\x1a\nnot really");
  broken.close();
  const auto task = WaitForEnd(Inbox()->StartAddImageFiles(
      {QDir(folder).filePath("a.png"), QDir(folder).filePath("c.png"), QDir(folder).filePath("b.png")}, nullptr, 0));
  EXPECT_EQ(task->GetState(), BTS_EndedNotAll) << MessageKeys(task.Get()).join(' ').toStdString();
  EXPECT_EQ(MessageKeys(task.Get()).count("MSG_EN_FILE_IMPORTED"), 2)
      << MessageKeys(task.Get()).join(' ').toStdString();
  EXPECT_EQ(Inbox()->GetDocumentCount(), 2);
  Reopen();
  ASSERT_EQ(Inbox()->GetDocumentCount(), 2);
  EXPECT_EQ(Inbox()->GetDocuments()->GetAt(0)->GetPages()->GetCount(), 1);
}

// A background import hands the documents it committed to the UI thread, which shows them later; the server stops
// in between. Showing them fails for want of the server: the station says so once, the import still ends, the
// station runs on, and once the server is back the batch shows every document the import committed.
TEST_P(ServerInsideStores, DocumentsCommittedBeforeTheServerStoppedAreToldOnceAndShownOnceItIsBack) {
  const QString folder = QvTest::NewTempDir();
  DropImage(folder, "a.png", 1);
  DropImage(folder, "b.png", 2);
  QvTest::CScriptedMessages messages;
  const Qel::CPtr<IBatch> batch = Inbox();
  const auto task =
      batch->StartAddImageFiles({QDir(folder).filePath("a.png"), QDir(folder).filePath("b.png")}, nullptr, 0);
  // The UI thread runs no event until both files are committed: what the worker hands it stays in its queue. The
  // worker's counters are all there is to wait on.
  QElapsedTimer clock;
  clock.start();
  while (task->GetDoneCount() < 2 && clock.elapsed() < 60000)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(task->GetDoneCount(), 2) << MessageKeys(task.Get()).join(' ').toStdString();
  bool stopped = false;
  const auto restart = qScopeGuard([&] {
    if (stopped) QvServerTest::StartServer();
  });
  if (GetParam() == TStore::Server) {
    ASSERT_EQ(QvServerTest::StopServer(), QString());
    stopped = true;
  }
  EXPECT_TRUE(QvTest::WaitUntil([&] { return task->GetState() >= BTS_Done; }, 20000)) << task->GetState();
  EXPECT_EQ(task->GetState(), BTS_Done) << MessageKeys(task.Get()).join(' ').toStdString();
  QStringList told;
  for (const auto& record : messages.Records()) told << record.text.Q();
  EXPECT_EQ(told.size(), GetParam() == TStore::Server ? 1 : 0) << told.join('\n').toStdString();
  if (stopped) {
    ASSERT_EQ(QvServerTest::StartServer(), QString());
    stopped = false;
  }
  ASSERT_NO_THROW(EXPECT_EQ(StateOf(batch.Get()), "a:1 | b:1"));
  EXPECT_EQ(messages.Records().size(), size_t(told.size()));
}

TEST_P(ServerInsideStores, AProfileImportTakesTheFolderIntoTheBatchOnce) {
  DropImage(inbox, "a.png", 1);
  DropImage(inbox, "b.png", 2);
  const auto profile = workspace->GetProjectProperties()->GetHotFolderProfiles()->FindProfile("Mail room");
  ASSERT_TRUE(profile);
  const auto task = WaitForEnd(ScanManager::StartProfileImport(*profile, *Inbox()));
  EXPECT_EQ(task->GetState(), BTS_Done) << MessageKeys(task.Get()).join(' ').toStdString();
  EXPECT_EQ(Inbox()->GetDocumentCount(), 2);
  EXPECT_EQ(QDir(inbox + "/Taken").entryList(QDir::Files, QDir::Name), (QStringList{"a.png", "b.png"}));
  // A file delivered again after it went in is another delivery: it goes in once more, and only once.
  ASSERT_TRUE(QFile::copy(inbox + "/Taken/a.png", inbox + "/a.png"));
  const auto again = WaitForEnd(ScanManager::StartProfileImport(*profile, *Inbox()));
  EXPECT_EQ(again->GetState(), BTS_Done) << MessageKeys(again.Get()).join(' ').toStdString();
  Reopen();
  EXPECT_EQ(Inbox()->GetDocumentCount(), 3);
  EXPECT_EQ(QDir(inbox + "/Taken").entryList(QDir::Files, QDir::Name), (QStringList{"a (2).png", "a.png", "b.png"}));
}

// "Name:pages" of each document of the batch, in order.
QString StateOf(IBatch* batch) {
  QStringList parts;
  const auto documents = batch->GetDocuments();
  for (int i = 0; i < documents->GetCount(); ++i)
    parts << documents->GetAt(i)->GetName().Q() + ":" + QString::number(documents->GetAt(i)->GetPages()->GetCount());
  return parts.join(" | ");
}

TEST_P(ServerInsideStores, MovesUndoAndEditsBesideABackgroundImportAreAllKept) {
  const QString folder = QvTest::NewTempDir();
  Qel::CArray<Qel::CUnicodeString> first, later;
  for (int i = 1; i <= 3; ++i) {
    DropImage(folder, QStringLiteral("D%1.png").arg(i), i);
    first.Add(QDir(folder).filePath(QStringLiteral("D%1.png").arg(i)));
  }
  for (int i = 0; i < 12; ++i) {
    DropImage(folder, QStringLiteral("new-%1.png").arg(i, 2, 10, QChar('0')), 10 + i);
    later.Add(QDir(folder).filePath(QStringLiteral("new-%1.png").arg(i, 2, 10, QChar('0'))));
  }
  Inbox()->AddImageFiles(first, nullptr, nullptr, nullptr, 0);
  const auto other = workspace->GetBatches()->AddNew("Other");
  workspace->GetUndoStack()->Clear();

  // A move between batches is one step, undone as one.
  other->TransferDocuments({Inbox()->GetDocuments()->GetAt(1)}, true, nullptr, nullptr);
  EXPECT_EQ(StateOf(Inbox().Get()), "D1:1 | D3:1");
  EXPECT_EQ(StateOf(other.Get()), "D2:1");
  workspace->GetUndoStack()->Undo();
  EXPECT_EQ(StateOf(Inbox().Get()), "D1:1 | D2:1 | D3:1");
  EXPECT_EQ(StateOf(other.Get()), "");

  // The station writes while a worker's connection commits the import.
  const auto renamed = Inbox()->GetDocuments()->GetAt(0);
  const auto task = Inbox()->StartAddImageFiles(later, nullptr, 0);
  int round = 0;
  while (task->GetState() < BTS_Done || round < 5) {
    renamed->SetName(QStringLiteral("Renamed %1").arg(round++));
    const auto documents = Inbox()->GetDocuments();
    documents->MoveTo(documents->GetAt(0).Get(), documents->GetCount() - 1);
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(task->GetState(), BTS_Done) << MessageKeys(task.Get()).join(' ').toStdString();
  EXPECT_EQ(Inbox()->GetDocumentCount(), 15);
  const QString state = StateOf(Inbox().Get());
  Reopen();
  EXPECT_EQ(StateOf(Inbox().Get()), state);
  EXPECT_TRUE(state.contains(QStringLiteral("Renamed %1:1").arg(round - 1))) << state.toStdString();
}

TEST_P(ServerInsideStores, PageImagesAreTurnedAndGivenAResolutionAndUndoneInTheStore) {
  const QString folder = QvTest::NewTempDir();
  DropImage(folder, "page.png", 4);
  Inbox()->AddImageFiles({QDir(folder).filePath("page.png")}, nullptr, nullptr, nullptr, 0);
  auto page = [&] { return Inbox()->GetDocuments()->GetAt(0)->GetPages()->GetAt(0); };
  const QByteArray bytes = page()->GetImageData();
  const QSize size = page()->GetImageSize();
  ASSERT_TRUE(Inbox()->TransformPageImages(PIT_RotateClockwise, {page()}, nullptr));
  EXPECT_EQ(page()->GetImage().size(), size.transposed());
  workspace->GetUndoStack()->Undo();
  EXPECT_EQ(page()->GetImageData(), bytes);
  workspace->GetUndoStack()->Redo();
  page()->SetResolution(150);
  Reopen();
  EXPECT_EQ(page()->GetImage().size(), size.transposed());
  EXPECT_EQ(page()->GetImageSize(), size.transposed());
  EXPECT_EQ(page()->GetResolution(), QSize(150, 150));
}

// Where a page lay on its template is kept with the image it was found on, in either store: a turned page (a new
// image) is placed afresh.
namespace {

// Every row of a project's batch content as its store holds it (type and value of each column, NULL apart from an
// empty value), table by table in key order. Not a page's change stamp, nor who changed a document last and when:
// an undo is a change of its own, and what was drawn of the page before is drawn again.
QStringList ContentRows(TStore store, const QString& path, const QString& name) {
  const char* const tables[] = {"qv_documents", "qv_pages", "qv_registration", "qv_field_values", "qv_document_nodes"};
  QStringList rows;
  if (store == TStore::Server) {
    const QString schema = ProjectSchema(name);
    for (const char* table : tables) {
      const auto result = Admin().Exec(
          QStringLiteral("SELECT (row_to_json(t)::jsonb - 'change_stamp' - 'access_modified')::text FROM %1.%2 t "
                         "ORDER BY id")
              .arg(schema, table)
              .toUtf8());
      for (int r = 0; r < result.Rows(); ++r) rows << QString::fromLatin1(table) + u' ' + result.Text(r, 0);
    }
    return rows;
  }
  const QString connection = QStringLiteral("qv-test-content-rows");
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
    db.setDatabaseName(path);
    db.setConnectOptions("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000");
    EXPECT_TRUE(db.open());
    for (const char* table : tables) {
      QStringList columns;
      QSqlQuery info(db);
      EXPECT_TRUE(info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)));
      while (info.next())
        if (info.value(1).toString() != QLatin1String("change_stamp") &&
            info.value(1).toString() != QLatin1String("access_modified"))
          columns << QStringLiteral("quote(%1)").arg(info.value(1).toString());
      QSqlQuery q(db);
      EXPECT_TRUE(q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY id").arg(columns.join(" || ' ' || "), table)));
      while (q.next()) rows << QString::fromLatin1(table) + u' ' + q.value(0).toString();
    }
  }
  QSqlDatabase::removeDatabase(connection);
  return rows;
}

// The rows one list holds and the other does not ("-" before, "+" after), one a line; empty when they are the same.
std::string RowsChanged(const QStringList& before, const QStringList& after) {
  QStringList changed;
  for (const QString& row : before)
    if (!after.contains(row)) changed << "- " + row.left(300);
  for (const QString& row : after)
    if (!before.contains(row)) changed << "+ " + row.left(300);
  return changed.join('\n').toStdString();
}

}  // namespace

// Fault of an undo that put a document back from rows it had read: an empty value (an unread barcode's) came back as
// NULL, its column refused it, the undo failed and the document was gone. Each undoable change of content gives back
// exactly the rows it took, whatever they hold: empty and NULL values, a long text, binary confidences and previews;
// and the project opens with every document readable.
TEST_P(ServerInsideStores, EveryUndoneChangeOfContentGivesBackExactlyTheRowsItTook) {
  const Qel::CPtr<IDocumentTemplate> definition = workspace->GetDocumentDefinitions()->AddNew("Claim");
  const Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
  const Qel::CPtr<ITemplateNode> head = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
  const Qel::CPtr<ITemplateNodes> fields = head->GetChildNodes();
  const int64_t code = fields->CreateNode(TNT_Barcode, "Code")->GetId();
  const int64_t note = fields->CreateNode(TNT_Text, "Note")->GetId();
  const int64_t reading = fields->CreateNode(TNT_Text, "Reading")->GetId();
  fields->CreateNode(TNT_Table, "Items")->GetChildNodes()->CreateNode(TNT_Text, "Article");
  const QString folder = QvTest::NewTempDir();
  Qel::CArray<Qel::CUnicodeString> files;
  for (int i = 1; i <= 4; ++i) {
    DropImage(folder, QStringLiteral("D%1.png").arg(i), i);
    files.Add(QDir(folder).filePath(QStringLiteral("D%1.png").arg(i)));
  }
  Inbox()->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
  const auto documents = [&] { return Inbox()->GetDocuments(); };
  // D1 holds a value of every kind; it is merged with D2, so that it has two pages to split and to lose one of.
  documents()->MergeDocuments({documents()->GetAt(0), documents()->GetAt(1)}, nullptr);
  workspace->GetBatches()->AddNew("Other");
  for (int i = 0; i < documents()->GetCount(); ++i) documents()->GetAt(i)->SetTemplate(definition.Get(), 0, 0);
  const Qel::CPtr<IDocument> d1 = documents()->GetAt(0);
  d1->SetFieldValue(code, "", FVT_Text, true, {});
  d1->SetFieldValue(note, QString(70000, QChar(u'ü')), FVT_Text, false, {});
  d1->SetFieldValue(reading, "4\u00e90", FVT_Number, true, {0, 55, 100});
  d1->GetRegistrationParameters()->SetValue("Reference", "");
  d1->GetRegistrationParameters()->SetValue("Sender", QStringLiteral("Ann \u2603"));
  const Qel::CPtr<IDocumentNodes> items =
      d1->GetRootNode()->GetChildren()->GetAt(0)->GetChildren()->GetAt(3)->GetInstances();
  ASSERT_TRUE(items);
  items->InsertNew(-1)->GetChildren()->GetAt(0)->GetValue()->GetTextObject()->SetText("", 0, 0);
  items->InsertNew(-1)->GetChildren()->GetAt(0)->GetValue()->GetTextObject()->SetText("Bolt", 0, 0);
  workspace->GetUndoStack()->Clear();

  const auto document = [&](int index) { return documents()->GetAt(index); };
  const auto pageOf = [&](int index, int page) { return document(index)->GetPages()->GetAt(page); };
  const auto itemsOf = [&](int index) {
    return document(index)->GetRootNode()->GetChildren()->GetAt(0)->GetChildren()->GetAt(3)->GetInstances();
  };
  const struct {
    const char* change;
    std::function<void()> make;
  } changes[] = {
      {"delete", [&] { documents()->DeleteDocuments({document(0)}); }},
      {"cut and paste",
       [&] { workspace->GetBatches()->GetAt(1)->TransferDocuments({document(0)}, true, nullptr, nullptr); }},
      {"merge",
       [&] {
         documents()->MergeDocuments({document(1), document(0)}, nullptr);
       }},
      {"split", [&] { documents()->SplitDocuments({document(0)}, nullptr); }},
      {"move", [&] { documents()->MoveTo(document(0).Get(), 2); }},
      {"page turned", [&] { ASSERT_TRUE(Inbox()->TransformPageImages(PIT_RotateClockwise, {pageOf(0, 1)}, nullptr)); }},
      {"page deleted", [&] { document(0)->DeletePages({pageOf(0, 0)}); }},
      {"field edited",
       [&] { itemsOf(0)->GetAt(0)->GetChildren()->GetAt(0)->GetValue()->GetTextObject()->SetText("Nut", 0, 0); }},
      {"row deleted", [&] { itemsOf(0)->DeleteAt(0); }},
  };
  const QStringList before = ContentRows(GetParam(), path, name);
  ASSERT_FALSE(before.isEmpty());
  for (const auto& c : changes) {
    SCOPED_TRACE(c.change);
    c.make();
    ASSERT_NE(RowsChanged(before, ContentRows(GetParam(), path, name)), "") << "the change changed nothing";
    ASSERT_TRUE(workspace->GetUndoStack()->CanUndo());
    workspace->GetUndoStack()->Undo();
    EXPECT_EQ(RowsChanged(before, ContentRows(GetParam(), path, name)), "");
    EXPECT_TRUE(workspace->GetUndoStack()->CanRedo()) << "the undo went through";
  }
  // The project opens again with every document and every value readable.
  Reopen();
  EXPECT_EQ(RowsChanged(before, ContentRows(GetParam(), path, name)), "");
  ASSERT_EQ(documents()->GetCount(), 3);
  for (int i = 0; i < documents()->GetCount(); ++i) ASSERT_TRUE(document(i)->GetRootNode()) << i;
  EXPECT_EQ(document(0)->GetFieldValue(code)->GetText().Q(), "");
  EXPECT_EQ(document(0)->GetFieldValue(note)->GetText().Q(), QString(70000, QChar(u'ü')));
  EXPECT_EQ(document(0)->GetFieldValue(reading)->GetCharConfidence(1), 55);
  EXPECT_EQ(document(0)->GetRegistrationParameters()->GetValue("Sender").Q(), QStringLiteral("Ann \u2603"));
  EXPECT_EQ(itemsOf(0)->GetCount(), 2);
}

// A document is the same document in every export target whichever station or worker of the project exports it: its
// identity there is its own, given when it was made (read alike by every connection), and its key in a folder's
// ledger its project's identifier with it. A copy of it is a document of its own.
TEST_P(ServerInsideStores, ADocumentsIdentityInTheExportTargetsIsTheSameFromEveryStation) {
  const QString there = Inbox()->GetDocuments()->AddNew("Letter")->GetName().Q();
  const QString key = Export::ExportDocumentKey(*Inbox()->GetDocuments()->GetAt(0));
  EXPECT_FALSE(key.startsWith("-:")) << key.toStdString();
  const CExportIdentity identity = ReadExportIdentities(Inbox().Get(), {Inbox()->GetDocuments()->GetAt(0)}).at(0);
  EXPECT_TRUE(identity.own);
  EXPECT_GE(identity.number, int64_t(1) << 40);
  EXPECT_TRUE(key.endsWith(u':' + QString::number(identity.number))) << key.toStdString();
  Inbox()->CopyDocuments({Inbox()->GetDocuments()->GetAt(0)}, 0, nullptr, nullptr);
  EXPECT_NE(ReadExportIdentities(Inbox().Get(), {Inbox()->GetDocuments()->GetAt(1)}).at(0).number, identity.number);
  const Qel::CPtr<IProject> station = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  if (GetParam() == TStore::File)
    station->OpenProject(path);
  else
    station->OpenServerProject(Connection(path, "store_operator").Get());
  const Qel::CPtr<IDocument> seen = station->GetBatches()->GetAt(0)->GetDocuments()->GetAt(0);
  EXPECT_EQ(seen->GetName().Q(), there);
  EXPECT_EQ(Export::ExportDocumentKey(*seen), key);
  station->CloseProject();
}

TEST_P(ServerInsideStores, APagesRegistrationIsKeptWithTheImageItWasFoundOn) {
  const QString folder = QvTest::NewTempDir();
  DropImage(folder, "page.png", 4);
  DropImage(folder, "template.png", 4);
  Qel::CPtr<IDocumentTemplate> definition = workspace->GetDocumentDefinitions()->AddNew("Form");
  Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
  Qel::CPtr<ITemplateNode> node = nodes->GetCount() ? nodes->GetAt(0) : nodes->CreateNode(TNT_Section, "Page");
  auto* section = dynamic_cast<ISectionTemplate*>(node.Get());
  ASSERT_TRUE(section);
  Qel::CPtr<IPageTemplate> pageTemplate = section->GetPageTemplates()->AddNew(QDir(folder).filePath("template.png"));
  Inbox()->AddImageFiles({QDir(folder).filePath("page.png")}, nullptr, nullptr, nullptr, 0);
  auto page = [&] { return Inbox()->GetDocuments()->GetAt(0)->GetPages()->GetAt(0); };
  const QByteArray registration("placed at 3,4");
  StorePageAnalysis(page().Get(), section->GetId(), pageTemplate->GetId(), registration);
  Reopen();
  EXPECT_EQ(LoadPageRegistration(page().Get()), registration);
  ASSERT_TRUE(Inbox()->TransformPageImages(PIT_RotateClockwise, {page()}, nullptr));
  EXPECT_EQ(LoadPageRegistration(page().Get()), QByteArray());
  StorePageAnalysis(page().Get(), section->GetId(), pageTemplate->GetId());
  EXPECT_EQ(LoadPageRegistration(page().Get()), QByteArray()) << "an analysis without registration places nothing";
}

struct CNoOwner : IProjectOwner {
  void ShowBatchListWorkArea(bool) override {}
};

TEST_P(ServerInsideStores, AnOpenProjectsHotFolderImportsOnItsOwn) {
  // This user watches the profile in this project.
  ImportProfiles::SetHotFolderWatchEnabled(workspace->GetIdentifier().Q(), "Mail room", true);
  workspace->CloseProject();
  const Qel::CUnicodeString serverName = SaveOperatorLogin();
  CShellSettings settings;
  CNoOwner owner;
  Qel::CPtr<CProject> project = Qel::MakeObject<CProject>(&owner, ST_Operator);
  project->Open(path);
  ASSERT_NE(project->GetHotFolderTaskManager(), nullptr);
  IProject* opened = project->GetWorkspace();
  DropImage(inbox, "first.png", 3);
  EXPECT_TRUE(QvTest::WaitUntil([&] { return opened->GetBatches()->GetAt(0)->GetDocumentCount() == 1; }, 20000))
      << opened->GetBatches()->GetAt(0)->GetDocumentCount();
  EXPECT_TRUE(QvTest::WaitUntil([&] { return QFile::exists(inbox + "/Taken/first.png"); }, 20000));
  project->Close();
  if (GetParam() == TStore::Server && CKeyring::IsAvailable())
    CKeyring::DeletePassword(Qel::CUnicodeString("server:") + serverName);
  Open();
  EXPECT_EQ(Inbox()->GetDocumentCount(), 1);
}

// The operator's station reads something the server is slow to answer (another connection holds the table) while a
// file arrives in the watched folder: the watch's ticks and the import's documents that reach the UI thread
// meanwhile wait for the answer, and nothing is refused as busy; the file is imported once the answer came.
TEST_P(ServerInsideStores, AHotFolderImportsWhileTheStationWaitsForTheServerWithoutBeingRefusedAsBusy) {
  ImportProfiles::SetHotFolderWatchEnabled(workspace->GetIdentifier().Q(), "Mail room", true);
  workspace->CloseProject();
  const Qel::CUnicodeString serverName = SaveOperatorLogin();
  const auto forget = qScopeGuard([&] {
    if (GetParam() == TStore::Server && CKeyring::IsAvailable())
      CKeyring::DeletePassword(Qel::CUnicodeString("server:") + serverName);
  });
  QvTest::CScriptedMessages messages;
  CShellSettings settings;
  CNoOwner owner;
  Qel::CPtr<CProject> project = Qel::MakeObject<CProject>(&owner, ST_Operator);
  project->Open(path);
  CHotFolderTaskManager* manager = project->GetHotFolderTaskManager();
  ASSERT_NE(manager, nullptr);
  IProject* opened = project->GetWorkspace();
  const Qel::CPtr<IBatch> batch = opened->GetBatches()->GetAt(0);

  // The ticks of the watch (its period is 100 ms) that come while the station waits, and what the watch shows of
  // its import meanwhile.
  struct CTicks : QObject {
    int count = 0;
    bool eventFilter(QObject* receiver, QEvent* event) override {
      if (event->type() == QEvent::Timer)
        if (auto* timer = qobject_cast<QTimer*>(receiver); timer && timer->interval() == 100 && !timer->isSingleShot())
          ++count;
      return false;
    }
  } ticks;
  QStringList seen;
  const auto look = [&] {
    const Qel::CPtr<IBackgroundTask> task = manager->FindTask("Mail room");
    Qel::CArray<Qel::CPtr<IBackgroundTaskMessage>> messages;
    if (task) task->GetMessages(messages, 0, -1);
    for (const auto& m : messages)
      if (m->GetType() == BTM_Error && !seen.contains(m->GetError().Key().Q())) seen << m->GetError().Key().Q();
  };
  std::unique_ptr<Server::CPgConnection> holder;
  if (GetParam() == TStore::Server) {
    holder = std::make_unique<Server::CPgConnection>();
    QString message;
    ASSERT_EQ(holder->Connect(
                  {QStringLiteral("localhost"), qEnvironmentVariableIntValue("PGPORT"), QStringLiteral("qvserver"),
                   qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGPASSWORD")},
                  message),
              Server::TPgConnectResult::Connected)
        << message.toStdString();
    holder->Exec("BEGIN");
    holder->Exec(QStringLiteral("LOCK TABLE %1.qv_registration IN ACCESS EXCLUSIVE MODE")
                     .arg(ProjectSchema(name))
                     .toUtf8()
                     .constData());
  }
  const QString taken = inbox + "/Taken/arrived.png";
  // The table goes free once the file is in or the watch had its chances.
  QTimer release;
  bool released = holder == nullptr;
  QObject::connect(&release, &QTimer::timeout, [&] {
    look();
    if (released || (ticks.count < 6 && !QFile::exists(taken))) return;
    holder->Exec("ROLLBACK");
    released = true;
  });
  DropImage(inbox, "arrived.png", 5);
  QCoreApplication::instance()->installEventFilter(&ticks);
  release.start(10);
  try {
    EXPECT_EQ(batch->GetRegistrationParameters()->GetCount(), 0);
  } catch (const Qel::CException& e) {
    ADD_FAILURE() << "the reading failed: " << e.GetMessageText().Q().toStdString();
  }
  QCoreApplication::instance()->removeEventFilter(&ticks);
  if (!released) {
    holder->Exec("ROLLBACK");
    released = true;
  }
  EXPECT_TRUE(GetParam() == TStore::File || ticks.count > 0) << "the reading waited while the watch ticked";
  EXPECT_TRUE(QvTest::WaitUntil([&] { return QFile::exists(taken) && batch->GetDocumentCount() == 1; }, 20000))
      << batch->GetDocumentCount();
  look();
  EXPECT_TRUE(seen.isEmpty()) << seen.join(", ").toStdString();
  EXPECT_TRUE(messages.Records().empty()) << messages.Records().front().text.Q().toStdString();
  // Closing waits for the server's answers in an event loop: the look must not tick into the manager it frees.
  release.stop();
  project->Close();
}

// The documents of each batch but the first ("Inbox"), in order.
std::vector<int> MadeBatches(IProject* project) {
  std::vector<int> counts;
  const auto batches = project->GetBatches();
  for (int i = 1; i < batches->GetCount(); ++i) counts.push_back(batches->GetAt(i)->GetDocumentCount());
  std::sort(counts.begin(), counts.end());
  return counts;
}

// The watcher of the open program, on a profile that makes a batch per subfolder: each subfolder delivered (moved
// in whole, as a scanner station delivers one) becomes a batch of its own in either store, and ticks with nothing
// to take make no empty batch.
TEST_P(ServerInsideStores, AnOpenProjectsHotFolderMakesABatchPerSubfolder) {
  {
    const auto profile = workspace->GetProjectProperties()->GetHotFolderProfiles()->FindProfile("Mail room");
    ASSERT_TRUE(profile);
    profile->SetCreateNewBatch(true);
    profile->SetBatchesByDescription(true);
    profile->SetDescriptionFormat(HDF_Subfolders);
    profile->SetDescriptionExtension("s*");
  }
  ImportProfiles::SetHotFolderWatchEnabled(workspace->GetIdentifier().Q(), "Mail room", true);
  workspace->CloseProject();
  const Qel::CUnicodeString serverName = SaveOperatorLogin();
  CShellSettings settings;
  CNoOwner owner;
  Qel::CPtr<CProject> project = Qel::MakeObject<CProject>(&owner, ST_Operator);
  project->Open(path);
  IProject* opened = project->GetWorkspace();
  const QString staging = QvTest::NewTempDir();
  for (const char* sub : {"s1", "s2", "other"}) ASSERT_TRUE(QDir(staging).mkdir(sub));
  DropImage(staging + "/s1", "a.png", 1);
  DropImage(staging + "/s1", "b.png", 2);
  DropImage(staging + "/s2", "c.png", 3);
  DropImage(staging + "/other", "d.png", 4);
  for (const char* sub : {"s1", "s2", "other"}) ASSERT_TRUE(QDir().rename(staging + "/" + sub, inbox + "/" + sub));
  EXPECT_TRUE(
      QvTest::WaitUntil([&] { return !QFileInfo::exists(inbox + "/s1") && !QFileInfo::exists(inbox + "/s2"); }, 20000));
  EXPECT_TRUE(QvTest::WaitUntil([&] { return MadeBatches(opened) == std::vector<int>{1, 2}; }, 20000));
  EXPECT_EQ(QDir(inbox + "/Taken/s1").entryList(QDir::Files, QDir::Name), (QStringList{"a.png", "b.png"}));
  // A subfolder the mask leaves out is no batch.
  EXPECT_EQ(QDir(inbox + "/other").entryList(QDir::Files), QStringList{"d.png"});
  project->Close();
  if (GetParam() == TStore::Server && CKeyring::IsAvailable())
    CKeyring::DeletePassword(Qel::CUnicodeString("server:") + serverName);
  Open();
  EXPECT_EQ(MadeBatches(workspace.Get()), (std::vector<int>{1, 2}));
}

// The store refuses every change of a document row, or takes them again: on the server a trigger the administrator
// puts in; in a project file another writer that holds the file's write lock (the program runs no trigger of a
// file, and waits for that writer only its bound of seconds).
void RefuseDocumentChanges(TStore store, const QString& path, const QString& name, bool refuse) {
  if (store == TStore::Server) {
    const QString schema = ProjectSchema(name);
    Admin().ExecScript((refuse
                            ? QStringLiteral("CREATE FUNCTION %1.qv_test_refuse() RETURNS trigger LANGUAGE plpgsql AS "
                                             "$$BEGIN RAISE EXCEPTION 'refused'; END$$;"
                                             "CREATE TRIGGER qv_test_refuse BEFORE UPDATE ON %1.qv_documents "
                                             "FOR EACH ROW EXECUTE FUNCTION %1.qv_test_refuse();")
                            : QStringLiteral("DROP TRIGGER qv_test_refuse ON %1.qv_documents;"
                                             "DROP FUNCTION %1.qv_test_refuse();"))
                           .arg(schema)
                           .toUtf8()
                           .constData());
    return;
  }
  const QString writer = QStringLiteral("verification-refusal");
  if (refuse) {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", writer);
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("BEGIN IMMEDIATE")) << q.lastError().text().toStdString();
    return;
  }
  {
    QSqlDatabase db = QSqlDatabase::database(writer, false);
    ASSERT_TRUE(db.isOpen());
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec("ROLLBACK"));
    q.finish();
    db.close();
  }
  QSqlDatabase::removeDatabase(writer);
}

// A document's assembling errors and access record as another program left them in the project's store, in either
// store: a list or record longer than any the engine writes is not read (no errors, no record, and the batch's check
// names the list), and a list otherwise read leaves out the entries that cannot be errors.
TEST_P(ServerInsideStores, StoredAssemblingErrorsAndAccessRecordsAreReadWithinTheirBounds) {
  const QString folder = QvTest::NewTempDir();
  DropImage(folder, "first.png", 1);
  DropImage(folder, "second.png", 2);
  Inbox()->AddImageFiles({QDir(folder).filePath("first.png"), QDir(folder).filePath("second.png")}, nullptr, nullptr,
                         nullptr, 0);
  ASSERT_EQ(Inbox()->GetDocuments()->GetCount(), 2);
  const QString first = QString::number(Inbox()->GetDocuments()->GetAt(0)->GetId());
  const QString second = QString::number(Inbox()->GetDocuments()->GetAt(1)->GetId());
  QString entries;
  for (int i = 0; i < 30000; ++i) entries += QStringLiteral(R"({"kind":2,"page":%1,"item":0,"text":""},)").arg(i);
  entries.chop(1);
  const std::vector<QStringList> rows = {
      {"[" + entries + "]", QStringLiteral(R"({"user":"ann","station":"%1"})").arg(QString(5000, 'x')), first},
      {R"([{"kind":1,"page":-1,"item":77,"text":"Signature missing"},{"kind":2,"page":-9},{"kind":1,"item":1e300}])",
       R"({"user":"bob","station":"SCAN-2","time":"2026-12-12T10:00:00Z"})", second}};
  workspace->CloseProject();
  if (GetParam() == TStore::Server) {
    const QByteArray sql =
        QStringLiteral("UPDATE %1.qv_documents SET assembly_errors = $1, access_modified = $2 WHERE id = $3")
            .arg(ProjectSchema(name))
            .toUtf8();
    // As a server kept them from before it bounded what a login stores there.
    Admin().Exec("BEGIN");
    Admin().Exec("SET LOCAL session_replication_role = replica");
    for (const QStringList& row : rows) Admin().Exec(sql.constData(), row);
    Admin().Exec("COMMIT");
  } else {
    {
      QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "stored-records");
      db.setDatabaseName(path);
      ASSERT_TRUE(db.open());
      QSqlQuery q(db);
      for (const QStringList& row : rows) {
        ASSERT_TRUE(q.prepare("UPDATE qv_documents SET assembly_errors = ?, access_modified = ? WHERE id = ?"));
        for (const QString& value : row) q.addBindValue(value);
        ASSERT_TRUE(q.exec());
      }
      q.finish();
      db.close();
    }
    QSqlDatabase::removeDatabase("stored-records");
  }
  Open();
  const Qel::CPtr<IDocument> oversized = Inbox()->GetDocuments()->GetAt(0);
  const Qel::CPtr<IDocument> kept = Inbox()->GetDocuments()->GetAt(1);
  EXPECT_EQ(oversized->GetAssemblingErrorCount(), 0);
  EXPECT_TRUE(oversized->GetAccessRecord(ARK_ModifiedBy).IsEmpty());
  Qel::CUnicodeString integrity;
  EXPECT_FALSE(Inbox()->CheckIntegrity(integrity));
  EXPECT_TRUE(integrity.Q().contains(
      Qel::CError("ERR_EN_BATCH_DOCUMENT_ASSEMBLY_DAMAGED", {oversized->GetName()}).GetMessageText().Q()))
      << integrity.Q().toStdString();
  const Qel::CArray<Qel::CPtr<IAssemblingError>> errors = kept->GetAssemblingErrors();
  ASSERT_EQ(errors.GetSize(), 1);
  EXPECT_EQ(errors[0]->GetMissingItem(), 77);
  EXPECT_EQ(errors[0]->GetText(), "Signature missing");
  const CAccessRecord record = kept->GetAccessRecord(ARK_ModifiedBy);
  EXPECT_EQ(record.user, "bob");
  EXPECT_EQ(record.time, QDateTime(QDate(2026, 12, 12), QTime(10, 0), Qt::UTC));
}

// The project's and its batch types' settings as another program left them in the store, in either store: a value
// longer than any the engine writes is measured where it is stored and reads as none (the default), one within its
// bound in letters of several bytes reads whole, a text that would be stored past its bound is refused, a password
// record asking for a derivation no program here writes matches no password (instead of keeping the station deriving
// for hours), and a snapshot's record of keys past its bound is damage that leaves the check-out as it was.
TEST_P(ServerInsideStores, StoredSettingsAreReadWithinTheirBounds) {
  const int64_t type = workspace->GetBatchTypes()->AddNew("Claims")->GetId();
  Qel::CPtr<IDocumentTemplatesDB> definitions = workspace->GetDocumentDefinitions();
  definitions->AddNew("Claim");
  CheckOutDefinition(*definitions, definitions->GetAt(0).Get());
  ASSERT_TRUE(definitions->IsCheckedOut(0));
  const QString tooLong = QString(MaxSettingTextChars + 1, QLatin1Char('x'));
  EXPECT_THROW(workspace->GetBatchTypes()->FindById(type)->SetDescription(tooLong), Qel::CError);
  EXPECT_THROW(workspace->GetProjectProperties()->SetFirstText(tooLong), Qel::CError);
  const QString wide = QString(MaxSettingTextChars, QChar(0x00e9));
  workspace->GetProjectProperties()->SetSecondText(wide);
  workspace->CloseProject();
  // Made by the database itself: "x" repeated.
  const auto xs = [this](qlonglong count) {
    return GetParam() == TStore::Server ? QStringLiteral("repeat('x', %1)").arg(count)
                                        : QStringLiteral("replace(hex(zeroblob(%1)), '0', 'x')").arg(count / 2);
  };
  const QStringList statements = {
      QStringLiteral("DELETE FROM qv_meta WHERE key IN ('batch_type_%1_description', 'password', 'first_text')")
          .arg(type),
      QStringLiteral("INSERT INTO qv_meta (key, value) VALUES ('batch_type_%1_description', %2)")
          .arg(type)
          .arg(xs(4 * 1024 * 1024)),
      QStringLiteral("INSERT INTO qv_meta (key, value) VALUES ('first_text', 'Dear ' || %1)").arg(xs(2 * 1024)),
      QStringLiteral("INSERT INTO qv_meta (key, value) VALUES ('password', 'pbkdf2-sha256$2000000000$00ff$00ff')"),
      QStringLiteral("UPDATE qv_named SET identity = '{\"1\":{\"1\":\"' || %1 || '\"}}' WHERE list = 3")
          .arg(xs(65 * 1024 * 1024))};
  if (GetParam() == TStore::Server) {
    Admin().ExecScript(QStringLiteral("BEGIN; SET LOCAL search_path TO %1; %2; COMMIT;")
                           .arg(ProjectSchema(name), statements.join("; "))
                           .toUtf8());
  } else {
    {
      QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "stored-settings");
      db.setDatabaseName(path);
      ASSERT_TRUE(db.open());
      QSqlQuery q(db);
      for (const QString& sql : statements) ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
      db.close();
    }
    QSqlDatabase::removeDatabase("stored-settings");
  }
  Open();
  EXPECT_EQ(workspace->GetBatchTypes()->FindById(type)->GetDescription(), "");
  const Qel::CPtr<IProjectProperties> properties = workspace->GetProjectProperties();
  EXPECT_EQ(properties->GetFirstText().Q().size(), 5 + 2 * 1024);
  EXPECT_EQ(properties->GetSecondText().Q(), wide);
  EXPECT_TRUE(properties->HasPassword());
  EXPECT_FALSE(properties->CheckPassword("x"));
  definitions = workspace->GetDocumentDefinitions();
  EXPECT_THROW(DiscardDefinitionChanges(*definitions, definitions->GetAt(0).Get()), Qel::CError);
  EXPECT_TRUE(definitions->IsCheckedOut(0));
}

// The count of a document's uncertain characters is of those stored with the uncertain flag, however sure the
// reader's confidence was, in either store and after opening it again.
TEST_P(ServerInsideStores, TheUncertainCountIsOfTheFlaggedCharacters) {
  Qel::CPtr<IDocumentTemplate> definition = workspace->GetDocumentDefinitions()->AddNew("Claim");
  Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
  auto* section =
      dynamic_cast<ISectionTemplate*>((nodes->GetCount() ? nodes->GetAt(0) : nodes->CreateNode(TNT_Section)).Get());
  ASSERT_TRUE(section);
  const int64_t code = section->GetFields()->CreateNode(TNT_Text, "Code")->GetId();
  const QString folder = QvTest::NewTempDir();
  DropImage(folder, "claim.png", 4);
  Qel::CArray<Qel::CPtr<IPage>> pages;
  Inbox()->AddImageFiles({QDir(folder).filePath("claim.png")}, &pages, nullptr, nullptr, 0);
  ASSERT_EQ(pages.GetSize(), 1);
  pages[0]->GetDocument()->SetTemplate(definition.Get(), 0, 0);
  // A look-alike flagged at a high confidence, one character under the threshold, the others certain.
  StorePageReading(
      pages[0].Get(),
      {CFieldReading{code, "B0 5S", FVT_Text, true, {95, 95, 100, 40, 95}, {0, CF_Uncertain, 0, 0, 0}, {}, {}, {}}},
      60);
  EXPECT_EQ(Inbox()->GetDocuments()->GetAt(0)->GetUncertainCharCount(), 2);
  Reopen();
  Qel::CPtr<IDocument> document = Inbox()->GetDocuments()->GetAt(0);
  EXPECT_EQ(document->GetUncertainCharCount(), 2);
  Qel::CPtr<IText> text = document->GetFieldValue(code)->GetTextObject();
  int flagged = 0;
  for (int i = 0; i < text->GetLength(); ++i) flagged += (text->GetCharFlags(i) & CF_Uncertain) ? 1 : 0;
  EXPECT_EQ(flagged, 2);
}

// Each page of a document counts the characters read on it and the uncertain ones among them, in either store and
// after opening it again, as the document counts them all.
TEST_P(ServerInsideStores, EachPageCountsTheCharactersReadOnItAndTheUncertainOnes) {
  Qel::CPtr<IDocumentTemplate> definition = workspace->GetDocumentDefinitions()->AddNew("Claim");
  Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
  auto* section =
      dynamic_cast<ISectionTemplate*>((nodes->GetCount() ? nodes->GetAt(0) : nodes->CreateNode(TNT_Section)).Get());
  ASSERT_TRUE(section);
  const int64_t code = section->GetFields()->CreateNode(TNT_Text, "Code")->GetId();
  const int64_t name = section->GetFields()->CreateNode(TNT_Text, "Name")->GetId();
  const QString folder = QvTest::NewTempDir();
  DropImage(folder, "first.png", 4);
  DropImage(folder, "second.png", 5);
  Qel::CArray<Qel::CPtr<IPage>> pages, second;
  Inbox()->AddImageFiles({QDir(folder).filePath("first.png")}, &pages, nullptr, nullptr, 0);
  ASSERT_EQ(pages.GetSize(), 1);
  Qel::CPtr<IDocument> document = pages[0]->GetDocument();
  Inbox()->AddImageFiles({QDir(folder).filePath("second.png")}, &second, nullptr, document.Get(), 0);
  ASSERT_EQ(second.GetSize(), 1);
  ASSERT_EQ(document->GetPageCount(), 2);
  document->SetTemplate(definition.Get(), 0, 0);
  const auto places = [](int count) {
    std::vector<QRect> rects;
    for (int i = 0; i < count; ++i) rects.push_back(QRect(2 + 6 * i, 4, 5, 8));
    return rects;
  };
  // On the first page a look-alike flagged and a character under the threshold; on the second one doubtful letter.
  StorePageReading(
      pages[0].Get(),
      {CFieldReading{
          code, "B0 5S", FVT_Text, true, {95, 95, 100, 40, 95}, {0, CF_Uncertain, 0, 0, 0}, places(5), {}, {}}},
      60);
  StorePageReading(second[0].Get(), {CFieldReading{name, "Ann", FVT_Text, true, {99, 20, 99}, {}, places(3), {}, {}}},
                   60);
  const auto counts = [&] {
    Qel::CPtr<IDocument> d = Inbox()->GetDocuments()->GetAt(0);
    std::vector<std::tuple<int, int, int>> found;
    for (int i = 0; i < d->GetPages()->GetCount(); ++i) {
      Qel::CPtr<IPage> page = d->GetPages()->GetAt(i);
      found.emplace_back(page->GetRecognizedCharCount(), page->GetUncertainCharCount(),
                         page->GetCharsForVerificationCount());
    }
    found.emplace_back(d->GetRecognizedCharCount(), d->GetUncertainCharCount(), 0);
    return found;
  };
  const std::vector<std::tuple<int, int, int>> expected{{4, 2, 2}, {3, 1, 1}, {7, 3, 0}};
  // The batch list's column sums them over the batch on the server, in one reading.
  const auto batchAgrees = [&] {
    Qel::CPtr<IDocument> d = Inbox()->GetDocuments()->GetAt(0);
    EXPECT_EQ(Inbox()->GetRecognizedCharCount(), 7);
    EXPECT_EQ(Inbox()->GetCharsForVerificationCount(), d->GetCharsForVerificationCount());
  };
  EXPECT_EQ(counts(), expected);
  batchAgrees();
  Reopen();
  EXPECT_EQ(counts(), expected);
  batchAgrees();
}

// Everything processing found on a page is kept alike in either store, the server's one call included: the definition
// analysis bound the document to, where the page lies, its section, values whose texts hold what the call's array
// texts must quote (quotes, backslashes, braces, commas, a NULL, other scripts), a field read twice on the page (the
// later reading stays), one read empty (no value) and one whose reading missed (an empty value to verify), the
// counts of the document and of each page, and the document's marks, which come with its last page. A page read
// again replaces the values of its own fields only.
TEST_P(ServerInsideStores, APagesResultsAreKeptAlikeInEitherStore) {
  Qel::CPtr<IDocumentTemplate> definition = workspace->GetDocumentDefinitions()->AddNew("Claim");
  Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
  auto* section =
      dynamic_cast<ISectionTemplate*>((nodes->GetCount() ? nodes->GetAt(0) : nodes->CreateNode(TNT_Section)).Get());
  ASSERT_TRUE(section);
  const QString folder = QvTest::NewTempDir();
  DropImage(folder, "template.png", 3);
  DropImage(folder, "first.png", 4);
  DropImage(folder, "second.png", 5);
  Qel::CPtr<IPageTemplate> pageTemplate = section->GetPageTemplates()->AddNew(QDir(folder).filePath("template.png"));
  std::vector<int64_t> fields;
  for (const char* name : {"Quoted", "Twice", "Empty", "Missed", "Script", "Name"})
    fields.push_back(section->GetFields()->CreateNode(TNT_Text, name)->GetId());
  Qel::CArray<Qel::CPtr<IPage>> first, second;
  Inbox()->AddImageFiles({QDir(folder).filePath("first.png")}, &first, nullptr, nullptr, 0);
  ASSERT_EQ(first.GetSize(), 1);
  Inbox()->AddImageFiles({QDir(folder).filePath("second.png")}, &second, nullptr, first[0]->GetDocument().Get(), 0);
  ASSERT_EQ(second.GetSize(), 1);
  const auto sure = [](const QString& text) { return std::vector<int>(size_t(text.size()), 99); };
  const auto places = [](const QString& text) {
    std::vector<QRect> rects;
    for (int i = 0; i < text.size(); ++i) rects.push_back(QRect(2 + 6 * i, 4, 5, 8));
    return rects;
  };
  const QString quoted = QStringLiteral("O'Brien \"Jr\" \\ {a,b},NULL");
  const QString script = QStringLiteral("\u03A9\u03BC\u03AD\u03B3\u03B1 \U0001D518");
  std::vector<uint32_t> flags(size_t(quoted.size()), 0);
  flags[1] = CF_Uncertain;
  CPageResults results;
  results.definitionByAnalysis = definition;
  results.templateToPage = QTransform::fromTranslate(2, 3);
  results.analysed = true;
  results.sectionId = section->GetId();
  results.pageTemplateId = pageTemplate->GetId();
  results.registration = QByteArray("placed\0at 2,3", 13);
  results.read = true;
  results.uncertainBelow = 60;
  results.fields = {
      CFieldReading{fields[0], quoted, FVT_Text, true, sure(quoted), flags, places(quoted), {}, {}},
      CFieldReading{fields[1], "first", FVT_Text, true, sure("first"), {}, places("first"), {}, {}},
      CFieldReading{fields[2], "", FVT_Text, true, {}, {}, {}, {}, {}},
      CFieldReading{fields[3], "", FVT_Text, false, {}, {}, {}, {}, {}},
      CFieldReading{fields[4], script, FVT_Text, true, sure(script), {}, {}, {{0, 2, "Om", 40}}, {}},
      CFieldReading{fields[1], "second", FVT_Text, true, {99, 99, 99, 99, 99, 20}, {}, places("second"), {}, {}},
  };
  StorePageResults(first[0].Get(), results);
  Qel::CPtr<IDocument> document = first[0]->GetDocument();
  EXPECT_FALSE(document->IsRecognized()) << "a page of two";

  CPageResults last;
  last.analysed = true;
  last.sectionId = section->GetId();
  last.pageTemplateId = pageTemplate->GetId();
  last.read = true;
  last.uncertainBelow = 60;
  last.fields = {CFieldReading{fields[5], "Ann", FVT_Text, true, {99, 20, 99}, {}, places("Ann"), {}, {}}};
  last.documentAnalyzed = true;
  last.documentRecognized = true;
  StorePageResults(second[0].Get(), last);

  // Every value as text, and per page and for the document its counts.
  const auto stored = [&] {
    Qel::CPtr<IDocument> d = Inbox()->GetDocuments()->GetAt(0);
    QStringList lines;
    lines << QStringLiteral("definition %1, recognised %2")
                 .arg(d->GetTemplate() ? d->GetTemplate()->GetName().Q() : QStringLiteral("-"))
                 .arg(int(d->IsRecognized()));
    for (const int64_t field : fields) {
      Qel::CPtr<IFieldValue> value = d->GetFieldValue(field);
      if (!value) {
        lines << QStringLiteral("-");
        continue;
      }
      QString flagged;
      Qel::CPtr<IText> text = value->GetTextObject();
      for (int i = 0; i < text->GetLength(); ++i) flagged += (text->GetCharFlags(i) & CF_Uncertain) ? u'?' : u'.';
      lines << QStringLiteral("[%1] %2 %3").arg(value->GetText().Q()).arg(int(value->IsValid())).arg(flagged);
    }
    for (int i = 0; i < d->GetPages()->GetCount(); ++i) {
      Qel::CPtr<IPage> page = d->GetPages()->GetAt(i);
      lines << QStringLiteral("page %1: section %2, %3 read, %4 uncertain, %5 to verify, registration %6")
                   .arg(i)
                   .arg(int(page->GetSection() == section->GetId()))
                   .arg(page->GetRecognizedCharCount())
                   .arg(page->GetUncertainCharCount())
                   .arg(page->GetCharsForVerificationCount())
                   .arg(QString::fromLatin1(LoadPageRegistration(page.Get()).toHex()));
    }
    lines << QStringLiteral("document: %1 read, %2 uncertain")
                 .arg(d->GetRecognizedCharCount())
                 .arg(d->GetUncertainCharCount());
    return lines;
  };
  const QStringList expected{
      "definition Claim, recognised 1",
      "[" + quoted + "] 1 .?" + QString(23, u'.'),
      "[second] 1 .....?",
      "-",
      "[] 0 ",
      "[" + script + "] 1 ........",
      "[Ann] 1 .?.",
      "page 0: section 1, 28 read, 2 uncertain, 2 to verify, registration " +
          QString::fromLatin1(QByteArray("placed\0at 2,3", 13).toHex()),
      "page 1: section 1, 3 read, 1 uncertain, 1 to verify, registration ",
      "document: 39 read, 4 uncertain",
  };
  EXPECT_EQ(stored(), expected);
  Reopen();
  EXPECT_EQ(stored(), expected);

  // The first page read again, of one field: the others' values stay, and the counts follow.
  document = Inbox()->GetDocuments()->GetAt(0);
  CPageResults again;
  again.read = true;
  again.uncertainBelow = 60;
  again.fields = {CFieldReading{fields[0], "Brien", FVT_Text, true, sure("Brien"), {}, places("Brien"), {}, {}}};
  StorePageResults(document->GetPages()->GetAt(0).Get(), again);
  Reopen();
  QStringList changed = expected;
  changed[1] = "[Brien] 1 .....";
  changed[7] = "page 0: section 1, 11 read, 1 uncertain, 1 to verify, registration " +
               QString::fromLatin1(QByteArray("placed\0at 2,3", 13).toHex());
  changed[9] = "document: 22 read, 3 uncertain";
  EXPECT_EQ(stored(), changed);
}

TEST_P(ServerInsideStores, VerificationDataKeepAPackageWhoseSaveFailsAndSaveWhatWasDecidedOnce) {
  Qel::CPtr<IDocumentTemplate> definition = workspace->GetDocumentDefinitions()->AddNew("Claim");
  Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
  auto* section =
      dynamic_cast<ISectionTemplate*>((nodes->GetCount() ? nodes->GetAt(0) : nodes->CreateNode(TNT_Section)).Get());
  ASSERT_TRUE(section);
  const int64_t amount = section->GetFields()->CreateNode(TNT_Text, "Amount")->GetId();
  // Group verification takes the letter O as well as the digits.
  GetTemplateNodeSettings(definition->GetTemplateNodes()->FindById(amount).Get())
      ->SetGroupVerificationCharset("0123456789O");
  const QString folder = QvTest::NewTempDir();
  DropImage(folder, "claim.png", 4);
  Qel::CArray<Qel::CPtr<IPage>> pages;
  Inbox()->AddImageFiles({QDir(folder).filePath("claim.png")}, &pages, nullptr, nullptr, 0);
  ASSERT_EQ(pages.GetSize(), 1);
  Qel::CPtr<IDocument> claim = pages[0]->GetDocument();
  claim->SetTemplate(definition.Get(), 0, 0);
  // What recognition keeps: the last character read without being sure, each where it lies on the page.
  StorePageReading(pages[0].Get(),
                   {CFieldReading{amount,
                                  "12O",
                                  FVT_Text,
                                  true,
                                  {95, 90, 20},
                                  {},
                                  {QRect(2, 10, 8, 12), QRect(12, 10, 8, 12), QRect(22, 10, 8, 12)},
                                  {},
                                  {}}},
                   60);
  MarkDocumentsRecognized({claim});

  Qel::CPtr<IEngineVerificationSession> data = Inbox()->CreateVerificationData({claim});
  data->GetOptions()->SetFlags(VF_Characters | VF_Fields);
  Qel::CPtr<IVerificationPackage> package = data->GetNextPackage();
  ASSERT_TRUE(package);
  Qel::CPtr<IVerificationGroupSet> characters = package->GetNextGroupSet();
  ASSERT_TRUE(characters);
  Qel::CPtr<IVerificationGroup> group = characters->GetNextGroup();
  ASSERT_TRUE(group);
  EXPECT_EQ(group->GetCaption().Q(), "O");
  auto* read = dynamic_cast<IGroupVerificationObject*>(group->GetObject(0));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->GetSymbolImage().size(), QSize(8 + 2 * 6, 12 + 2 * 6)) << "cut from the page the store keeps";
  read->SetCharacter(u'0');
  characters->Complete();
  EXPECT_FALSE(package->GetNextGroupSet()) << "nothing uncertain is left for the fields";

  RefuseDocumentChanges(GetParam(), path, name, true);
  EXPECT_THROW(package->Save(), Qel::CError);
  EXPECT_TRUE(package->HasUnsavedChanges()) << "the decisions are kept";
  std::vector<Qel::CUnicodeString> problems, notes;
  data->GetMessages(problems, notes);
  EXPECT_EQ(problems.size(), 1u);
  EXPECT_EQ(claim->GetFieldValue(amount)->GetText().Q(), "12O") << "nothing of the package was stored";
  RefuseDocumentChanges(GetParam(), path, name, false);
  data->SaveResults();
  EXPECT_FALSE(package->HasUnsavedChanges());
  EXPECT_TRUE(claim->IsVerified());
  EXPECT_EQ(claim->GetFieldValue(amount)->GetText().Q(), "120");

  // Letting the data go writes nothing again: a change made since stays.
  claim->SetFieldValue(amount, "121", FVT_Text, true, {});
  group = nullptr;
  characters = nullptr;
  package = nullptr;
  data = nullptr;
  Reopen();
  Qel::CPtr<IDocument> saved = Inbox()->GetDocuments()->GetAt(0);
  EXPECT_TRUE(saved->IsVerified());
  EXPECT_EQ(saved->GetFieldValue(amount)->GetText().Q(), "121");
}

TEST_P(ServerInsideStores, TheVerificationWindowHandsOutWhatEachFieldsModesAndCharacterSetAsk) {
  // Fields with the modes and sets the Verification page stores, read back after reopening.
  Qel::CPtr<IDocumentTemplate> definition = workspace->GetDocumentDefinitions()->AddNew("Claim");
  Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
  auto* section =
      dynamic_cast<ISectionTemplate*>((nodes->GetCount() ? nodes->GetAt(0) : nodes->CreateNode(TNT_Section)).Get());
  ASSERT_TRUE(section);
  struct CModes {
    const char* name;
    QString text;
    std::vector<int> confidence;
    int groupMode, fieldMode;
  };
  const std::vector<CModes> table{
      {"Code", "A1B2", {40, 40, 40, 40}, 1, 1},  // digits to groups, the letters left to the field
      {"Sure", "77", {99, 99}, 2, 1},            // every digit to groups, nothing left for the field
      {"Total", "5", {99}, 1, 2},                // nothing unsure, but the value is shown
      {"Note", "x9", {10, 10}, 1, 0},            // the digit to groups, the letter to nobody
      {"Skip", "3", {10}, 0, 1},                 // its digit goes to the field
  };
  std::vector<CFieldReading> readings;
  for (const CModes& row : table) {
    Qel::CPtr<ITemplateNode> field = section->GetFields()->CreateNode(TNT_Text, row.name);
    Qel::CPtr<ITemplateNodeSettings> settings = GetTemplateNodeSettings(field.Get());
    settings->SetGroupVerificationMode(row.groupMode);
    settings->SetFieldVerificationMode(row.fieldMode);
    std::vector<QRect> rects;
    for (int i = 0; i < row.text.size(); ++i) rects.emplace_back(2 + 10 * i, 10, 8, 12);
    readings.push_back(CFieldReading{field->GetId(), row.text, FVT_Text, true, row.confidence, {}, rects, {}, {}});
  }
  const QString folder = QvTest::NewTempDir();
  DropImage(folder, "claim.png", 4);
  Qel::CArray<Qel::CPtr<IPage>> pages;
  Inbox()->AddImageFiles({QDir(folder).filePath("claim.png")}, &pages, nullptr, nullptr, 0);
  ASSERT_EQ(pages.GetSize(), 1);
  pages[0]->GetDocument()->SetTemplate(definition.Get(), 0, 0);
  StorePageReading(pages[0].Get(), readings, 60);
  MarkDocumentsRecognized({pages[0]->GetDocument()});
  pages.RemoveAll();
  definition = nullptr;
  Reopen();

  CShellSettings shellSettings;
  QvTest::CScriptedMessages messages;
  Qel::CPtr<IDocument> claim = Inbox()->GetDocuments()->GetAt(0);
  Qel::CPtr<IEngineVerificationSession> data = Inbox()->CreateVerificationData({claim});
  auto dialog = std::make_unique<CVerificationDialog>(data.Get());
  std::map<QString, QString> grouped;
  QStringList shown;
  std::set<IVerificationGroup*> seen;
  int steps = 0;
  // A server call waits in an event loop of its own, where this timer fires too (a person's keys do not): a step
  // taken inside another step's command is taken again once that command is done.
  bool inStep = false;
  std::function<void()> step = [&] {
    if (!dialog->IsWindow()) return;
    if (inStep) {
      QTimer::singleShot(1, step);
      return;
    }
    if (++steps > 500) return;
    inStep = true;
    struct CLeave {
      bool& flag;
      ~CLeave() { flag = false; }
    } leave{inStep};
    if (IVerificationGroup* group = dialog->GetSession()->GetCurrentGroup()) {
      const bool characters = GetVerificationGroupKind(group) == VGK_Group;
      if (seen.insert(group).second)
        for (int i = 0; i < group->GetObjectCount(); ++i) {
          IVerificationObject* object = group->GetObject(i);
          if (auto* character = dynamic_cast<IGroupVerificationObject*>(object))
            grouped[object->GetFieldName().Q()].append(QChar(character->GetCharacter()));
          else
            shown << object->GetFieldName().Q();
        }
      // The page command and the field's confirm command, as their keys send them.
      dialog->OnCmdMsg(characters ? Wex::UINT(CGroupVerificationView::ID_CONFIRM_PAGE)
                                  : Wex::UINT(CFieldVerificationView::ID_CONFIRM),
                       Wex::CN_COMMAND, nullptr);
    }
    QTimer::singleShot(0, step);
  };
  QTimer::singleShot(0, step);
  EXPECT_EQ(dialog->Run(nullptr), CVerificationDialog::RR_Completed);
  for (auto& [field, chars] : grouped) std::sort(chars.begin(), chars.end());
  EXPECT_EQ(grouped, (std::map<QString, QString>{{"Code", "12"}, {"Sure", "77"}, {"Note", "9"}}));
  shown.sort();
  EXPECT_EQ(shown, (QStringList{"Code", "Skip", "Total"}));
  dialog.reset();
  data = nullptr;
  claim = nullptr;
  Reopen();
  Qel::CPtr<IDocument> saved = Inbox()->GetDocuments()->GetAt(0);
  EXPECT_TRUE(saved->IsVerified()) << "what the modes leave to nobody does not hold it back";
  const Qel::CPtr<ITemplateNode> note = saved->GetTemplate()->GetTemplateNodes()->FindByName("Note");
  Qel::CPtr<IFieldValue> noteValue = saved->GetFieldValue(note->GetId());
  EXPECT_EQ(noteValue->GetCharConfidence(0), 10) << "the letter stays as read";
  EXPECT_EQ(noteValue->GetCharConfidence(1), 100);
}

INSTANTIATE_TEST_SUITE_P(ServerInside, ServerInsideStores, testing::Values(TStore::File, TStore::Server),
                         [](const testing::TestParamInfo<TStore>& info) {
                           return info.param == TStore::File ? "ProjectFile" : "ServerProject";
                         });

class COfflineLog : public IWorkingOfflineCallback {
public:
  bool OnStartWorkingOffline(Qel::IObject*) override {
    events << "offline";
    return true;
  }
  void OnWorkingOfflineNotice(Qel::IObject*, const Qel::CUnicodeString&) override {}
  void OnStartWorkingOnline(Qel::IObject*) override { events << "online"; }
  QStringList events;
};

// A server project open as the set-up user, with its task service asked once, and the station's offline log.
class ServerInsideProjectLink : public testing::Test {
protected:
  void SetUp() override {
    if (!Inside()) GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
    RegisterEngineClasses();
    Qel::SetUserSettingsFile(QvTest::NewTempDir() + "/user.ini");
    Admin();
    MakeUsers();
    // Each test's connections are its own: none of another test's backends are cut or stopped.
    Admin().Exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = 'store_setup'");
    static int counter = 0;
    name = QStringLiteral("Link %1").arg(++counter);
    Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    local->CreateProject(QvTest::NewTempDir(), "Link", 0);
    local->GetBatches()->AddNew("Before");
    address = local->UploadToServer(Connection(ServerAddress(), "store_setup").Get(), name).Q();
    local->CloseProject();
    schema = ProjectSchema(name);
    // The project was made under the usual answer time: a loaded machine took longer than a second for its upload.
    Qel::CSetup<int>("Engine", "ServerAnswerSeconds", 60).Set(answerSeconds);
    connection = Connection(address, "store_setup");
    log = Qel::MakeObject<COfflineLog>();
    workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->OpenServerProject(connection.Get());
    connection->SetWorkingOfflineCallback(log.Get());
    tasks = connection->GetTaskManager();
    tasks->GetQueues(workspace.Get());
  }
  void TearDown() override {
    if (workspace && workspace->IsOpen()) workspace->CloseProject();
  }
  // The set-up user's login to the project's server, as the project store takes it.
  Server::CPgLogin StoreLogin() const {
    Server::CPgLogin login;
    login.Host = QStringLiteral("localhost");
    login.Port = qEnvironmentVariableIntValue("PGPORT");
    login.Database = QStringLiteral("qvserver");
    login.User = QStringLiteral("store_setup");
    login.Password = QStringLiteral("store_setup-pass");
    login.AnswerSeconds = answerSeconds;
    return login;
  }
  QStringList Batches() {
    QStringList names;
    const auto r =
        Admin().Exec(QStringLiteral("SELECT name FROM %1.qv_batches ORDER BY id").arg(schema).toUtf8().constData());
    for (int i = 0; i < r.Rows(); ++i) names << r.Text(i, 0);
    return names;
  }

  // How long the station waits for the server's answers.
  int answerSeconds = 60;
  QString name, address, schema;
  Qel::CPtr<IServerConnection> connection;
  Qel::CPtr<COfflineLog> log;
  Qel::CPtr<IProject> workspace;
  Qel::CPtr<IServerTaskManager> tasks;
};

TEST_F(ServerInsideProjectLink, ACutConnectionGoesOfflineForBothAndTheNextWritesReconnect) {
  ASSERT_GE(CBackends("store_setup").Count(), 2u) << "the project store and the task service";
  Admin().Exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = 'store_setup'");
  // A transaction that finds its connection gone before anything was begun begins on a new one.
  workspace->GetBatches()->AddNew("After");
  EXPECT_EQ(log->events, (QStringList{"offline", "online"}));
  EXPECT_TRUE(connection->IsOnline());
  EXPECT_EQ(Batches(), (QStringList{"Before", "After"}));

  // The task service's reading that finds its connection gone runs again on a new one at once: the server is there,
  // and the station is not said to be away (an outage is, see ServerInside.ALostConnectionGoesOffline…).
  EXPECT_NO_THROW(tasks->GetQueues(workspace.Get()));
  EXPECT_TRUE(connection->IsOnline());
  EXPECT_EQ(log->events, (QStringList{"offline", "online"}));

  // The project store's loss is the station's too, told through the connection's callback: one state for both.
  Admin().Exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = 'store_setup'");
  workspace->GetBatches()->GetAt(0)->SetName("Renamed");
  EXPECT_TRUE(connection->IsOnline());
  EXPECT_EQ(log->events, (QStringList{"offline", "online", "offline", "online"}));
  EXPECT_EQ(Batches(), (QStringList{"Renamed", "After"}));
}

// The same, the station waiting a second for each answer: for a server that stops answering.
class ServerInsideProjectLinkBriefly : public ServerInsideProjectLink {
protected:
  void SetUp() override {
    answerSeconds = 1;
    ServerInsideProjectLink::SetUp();
  }
};

TEST_F(ServerInsideProjectLinkBriefly, AServerThatStopsAnsweringIsGivenUpInTimeAndTheProjectComesBack) {
  CBackends backends("store_setup");
  ASSERT_GE(backends.Count(), 2u);
  backends.Stop();
  QElapsedTimer waited;
  waited.start();
  EXPECT_EQ(ErrorKeyOf([&] { workspace->GetBatches()->AddNew("Stuck"); }), "ERR_EN_SERVER_NO_ANSWER");
  EXPECT_EQ(ErrorKeyOf([&] { tasks->GetQueues(workspace.Get()); }), "ERR_EN_SERVER_NO_ANSWER");
  // One second of answer time and the margin after it, for each of the two calls; far from the minute of the default
  // answer time and the minutes a connection without a deadline would wait, and from what a loaded machine adds.
  EXPECT_LT(waited.elapsed(), 40000);
  EXPECT_FALSE(connection->IsOnline());
  EXPECT_EQ(log->events, QStringList{"offline"});

  backends.Continue();
  workspace->GetBatches()->AddNew("Later");
  EXPECT_NO_THROW(tasks->GetQueues(workspace.Get()));
  EXPECT_TRUE(connection->IsOnline());
  EXPECT_EQ(log->events, (QStringList{"offline", "online"}));
  EXPECT_EQ(Batches(), (QStringList{"Before", "Later"})) << "the given-up write left nothing behind";
}

TEST_F(ServerInsideProjectLinkBriefly,
       AStoreCallWaitingForAStoppedServerLetsTheUIThreadRunAndRefusesCallsMadeMeanwhile) {
  CBackends backends("store_setup");
  ASSERT_GE(backends.Count(), 2u);
  backends.Stop();
  // A timer of the UI thread runs only while that thread runs events: during the call, or after it had it frozen.
  bool inCall = false, ranDuringCall = false;
  QString meanwhile;
  QTimer::singleShot(0, [&] {
    ranDuringCall = inCall;
    // The project's connection serves the call that waits: another call of the project made now is refused at once
    // rather than run between that call's statements.
    meanwhile = ErrorKeyOf([&] { workspace->GetBatches()->AddNew("Meanwhile"); });
  });
  QElapsedTimer waited;
  waited.start();
  inCall = true;
  const QString key = ErrorKeyOf([&] { workspace->GetBatches()->AddNew("Stuck"); });
  inCall = false;
  EXPECT_EQ(key, "ERR_EN_SERVER_NO_ANSWER");
  EXPECT_LT(waited.elapsed(), 40000) << "one second of answer time and the margin after it, not the default minute";
  EXPECT_TRUE(ranDuringCall);
  EXPECT_EQ(meanwhile, "ERR_EN_SERVER_BUSY");
  EXPECT_FALSE(connection->IsOnline());

  backends.Continue();
  workspace->GetBatches()->AddNew("Later");
  EXPECT_TRUE(connection->IsOnline());
  EXPECT_EQ(Batches(), (QStringList{"Before", "Later"}));
  EXPECT_EQ(workspace->GetBatches()->GetCount(), 2);
}

TEST_F(ServerInsideProjectLink, LettingARowsQueryGoAsksNothingOfAServerThatStoppedAnswering) {
  std::unique_ptr<Server::CServerProjectStore> store = Server::CServerProjectStore::Open(StoreLogin(), name, address);
  // A statement with a value: the driver prepares it on the server, and the connection keeps the query it was
  // prepared on; the rows handed out are apart from it.
  QSqlQuery rows = store->Exec("SELECT id, name FROM qv_batches WHERE name = ?", {QStringLiteral("Before")});
  CBackends backends("store_setup");
  backends.Stop();
  // Should letting the query go wait for the server after all, the backends go on after a while and the test fails
  // instead of hanging.
  std::mutex mutex;
  std::condition_variable changed;
  bool letGo = false;
  std::atomic<bool> rescued{false};
  std::thread rescue([&] {
    std::unique_lock guard(mutex);
    if (changed.wait_for(guard, std::chrono::seconds(30), [&] { return letGo; })) return;
    rescued = true;
    backends.Continue();
  });
  ASSERT_TRUE(rows.next());
  EXPECT_EQ(rows.value(1).toString(), "Before");
  EXPECT_FALSE(rows.next());
  rows = QSqlQuery();
  {
    std::lock_guard guard(mutex);
    letGo = true;
  }
  changed.notify_all();
  rescue.join();
  EXPECT_FALSE(rescued) << "letting the query go waited for the stopped server";
}

// A server project's store opened on its own, with an answer time far longer than any of its calls: what its
// connection keeps prepared, as the server itself lists it for that connection.
class ServerInsideKeptStatements : public ServerInsideProjectLink {
protected:
  void SetUp() override {
    ServerInsideProjectLink::SetUp();
    if (IsSkipped()) return;
    store = Server::CServerProjectStore::Open(StoreLogin(), name, address);
  }
  void TearDown() override {
    store.reset();
    ServerInsideProjectLink::TearDown();
  }
  // The statement's preparations in the store's session (the driver names each one anew), and how often they ran.
  struct CPrepared {
    QStringList names;
    qlonglong runs = 0;
  };
  CPrepared Prepared(QString statement) {
    // As the driver sends it: its values numbered.
    for (int n = 1; statement.contains(u'?'); ++n)
      statement.replace(statement.indexOf(u'?'), 1, QStringLiteral("$%1").arg(n));
    QSqlQuery q = store->Exec(
        "SELECT name, generic_plans + custom_plans FROM pg_prepared_statements "
        "WHERE right(statement, length(?::text)) = ? ORDER BY name",
        {statement, statement});
    CPrepared prepared;
    while (q.next()) {
      prepared.names << q.value(0).toString();
      prepared.runs += q.value(1).toLongLong();
    }
    return prepared;
  }
  qlonglong Value(const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q = store->Exec(sql, values);
    return q.next() ? q.value(0).toLongLong() : -1;
  }

  std::unique_ptr<Server::CServerProjectStore> store;
};

TEST_F(ServerInsideKeptStatements, AStatementRunAgainRunsOnItsOnePreparationThroughRollbacksAndFailures) {
  const QString byName = QStringLiteral("SELECT count(*) FROM qv_batches WHERE name = ?");
  for (int run = 0; run < 12; ++run)
    EXPECT_EQ(Value(byName, {run % 2 ? QStringLiteral("Before") : QStringLiteral("Nobody")}), run % 2);
  const CPrepared first = Prepared(byName);
  ASSERT_EQ(first.names.size(), 1) << "prepared once and kept";
  EXPECT_EQ(first.runs, 12);
  // Its rows are apart: while they are read, the same statement runs again.
  QSqlQuery outer = store->Exec("SELECT name FROM qv_batches WHERE id > ?", {0});
  int batches = 0;
  while (outer.next()) {
    ++batches;
    EXPECT_EQ(Value(byName, {outer.value(0)}), 1);
  }
  EXPECT_EQ(batches, 1);

  // A transaction that fails and rolls back undoes no preparation: PREPARE is not transactional.
  const QString division = QStringLiteral("SELECT 10 / ?::integer");
  EXPECT_EQ(Value(division, {2}), 5);
  const QStringList divisionNames = Prepared(division).names;
  const QString inside = QStringLiteral("SELECT count(*) FROM qv_documents WHERE batch_id > ?");
  QStringList insideNames;
  {
    Server::CServerProjectStore::CTransaction t(*store);
    EXPECT_EQ(Value(inside, {0}), 0);
    insideNames = Prepared(inside).names;
    EXPECT_EQ(ErrorKeyOf([&] { Value(division, {0}); }), "ERR_EN_SERVER_ERROR");
    EXPECT_EQ(ErrorKeyOf([&] { Value(byName, {QStringLiteral("Before")}); }), "ERR_EN_SERVER_ERROR")
        << "the failed transaction refuses what follows";
  }
  EXPECT_EQ(Value(division, {5}), 2);
  EXPECT_EQ(Value(inside, {0}), 0);
  EXPECT_EQ(Value(byName, {QStringLiteral("Before")}), 1);
  EXPECT_EQ(Prepared(byName).names, first.names);
  EXPECT_EQ(Prepared(byName).runs, 12 + batches + 1);
  EXPECT_EQ(divisionNames.size(), 1);
  EXPECT_EQ(Prepared(division).names, divisionNames) << "the one that failed in the transaction too";
  EXPECT_EQ(insideNames.size(), 1);
  EXPECT_EQ(Prepared(inside).names, insideNames) << "the one prepared in the transaction that rolled back";
}

TEST_F(ServerInsideKeptStatements, AStatementWhosePreparationNoLongerFitsIsPreparedAnew) {
  const QString row = QStringLiteral("SELECT * FROM qv_batches WHERE name = ?");
  QSqlQuery q = store->Exec(row, {QStringLiteral("Before")});
  const int columns = q.record().count();
  ASSERT_GT(columns, 1);
  // The session forgot what it prepared: run again on a new preparation.
  store->Exec("DEALLOCATE ALL");
  q = store->Exec(row, {QStringLiteral("Before")});
  EXPECT_TRUE(q.next());
  EXPECT_EQ(Prepared(row).names.size(), 1);
  // A column added under a kept preparation: its rows no longer fit the kept plan, and a new one gives them.
  const QString table = schema + QStringLiteral(".qv_batches");
  Admin().Exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN kept_test integer").arg(table).toUtf8().constData());
  q = store->Exec(row, {QStringLiteral("Before")});
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.record().count(), columns + 1);
  // Inside a transaction the server failed the transaction with the statement: that is said, not run again.
  Admin().Exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN kept_test").arg(table).toUtf8().constData());
  {
    Server::CServerProjectStore::CTransaction t(*store);
    EXPECT_EQ(ErrorKeyOf([&] { store->Exec(row, {QStringLiteral("Before")}); }), "ERR_EN_SERVER_ERROR");
  }
  q = store->Exec(row, {QStringLiteral("Before")});
  ASSERT_TRUE(q.next());
  EXPECT_EQ(q.record().count(), columns);
  EXPECT_EQ(Prepared(row).names.size(), 1);
}

TEST_F(ServerInsideKeptStatements, AConnectionTheServerEndedIsMadeAgainWithoutWhatItsSessionPrepared) {
  // A reading, and a write a set-up user makes without holding anything.
  const QString read = QStringLiteral("SELECT count(*) FROM qv_meta WHERE key LIKE ?");
  const QString write = QStringLiteral("INSERT INTO qv_meta (key, value) VALUES (?, ?)");
  EXPECT_EQ(Value(read, {QStringLiteral("kept test %")}), 0);
  store->Exec(write, {QStringLiteral("kept test 0"), QStringLiteral("before")});
  const QStringList kept = Prepared(read).names + Prepared(write).names;
  ASSERT_EQ(kept.size(), 2);
  for (int cut = 1; cut <= 2; ++cut) {
    const qlonglong backend = Value("SELECT pg_backend_pid()");
    // Ended, and gone before the store's next statement.
    Admin().Exec("SELECT pg_terminate_backend($1::integer, 60000)", {QString::number(backend)});
    // The first statement after it is a kept one (a reading, then a write): it runs on a new connection.
    if (cut == 1)
      EXPECT_EQ(Value(read, {QStringLiteral("kept test %")}), 1);
    else
      store->Exec(write, {QStringLiteral("kept test 2"), QStringLiteral("after the cut")});
    EXPECT_NE(Value("SELECT pg_backend_pid()"), backend);
  }
  store->Exec(write, {QStringLiteral("kept test 3"), QStringLiteral("after")});
  EXPECT_EQ(Value(read, {QStringLiteral("kept test %")}), 3) << "each write once";
  const QStringList now = Prepared(read).names + Prepared(write).names;
  EXPECT_EQ(now.size(), 2) << "kept again on the new connection";
  for (const QString& statement : now) EXPECT_FALSE(kept.contains(statement));
}

// What the server's end of a connection from this client port holds unread, in bytes; -1 when no such connection is
// listed.
qlonglong UnreadAtServer(int clientPort) {
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    QFile file(QString::fromLatin1(table));
    if (!file.open(QIODevice::ReadOnly)) continue;
    // "sl local_address rem_address st tx_queue:rx_queue …", addresses and queues in hexadecimal.
    for (const QByteArray& line : file.readAll().split('\n')) {
      const QList<QByteArray> fields = line.simplified().split(' ');
      if (fields.size() < 5) continue;
      bool localOk = false, remoteOk = false;
      const int local = fields[1].split(':').value(1).toInt(&localOk, 16);
      const int remote = fields[2].split(':').value(1).toInt(&remoteOk, 16);
      if (localOk && remoteOk && local == qEnvironmentVariableIntValue("PGPORT") && remote == clientPort)
        return fields[4].split(':').value(1).toLongLong(nullptr, 16);
    }
  }
  return -1;
}

TEST_F(ServerInsideKeptStatements, AStatementSentAsTheServerEndsItsSessionRunsOnceOnANewConnection) {
  const QString read = QStringLiteral("SELECT count(*) FROM qv_meta WHERE key LIKE ?");
  const QString write = QStringLiteral("INSERT INTO qv_meta (key, value) VALUES (?, ?)");
  store->Exec(write, {QStringLiteral("kept test 0"), QStringLiteral("before")});
  const qlonglong backend = Value("SELECT pg_backend_pid()");
  const int clientPort = int(
      Admin().Exec("SELECT client_port FROM pg_stat_activity WHERE pid = $1", {QString::number(backend)}).Int(0, 0));
  ASSERT_EQ(UnreadAtServer(clientPort), 0);
  // The backend stopped, then ended: it goes once the store's statement waits unread at it, and meets the end of its
  // session before it reads the statement. The store had nothing from the server to tell it so beforehand.
  ASSERT_EQ(kill(pid_t(backend), SIGSTOP), 0);
  auto resumed = qScopeGuard([&] { kill(pid_t(backend), SIGCONT); });
  Admin().Exec("SELECT pg_terminate_backend($1::integer)", {QString::number(backend)});
  std::atomic<bool> sentFirst{false};
  std::thread resume([&] {
    QElapsedTimer waited;
    waited.start();
    while (UnreadAtServer(clientPort) <= 0 && waited.elapsed() < 60000) std::this_thread::yield();
    sentFirst = UnreadAtServer(clientPort) > 0;
    kill(pid_t(backend), SIGCONT);
  });
  EXPECT_EQ(ErrorKeyOf([&] {
              store->Exec(write, {QStringLiteral("kept test 1"), QStringLiteral("as it ended")});
            }),
            "no error");
  resume.join();
  EXPECT_TRUE(sentFirst) << "the statement was sent before the backend went on";
  EXPECT_NE(Value("SELECT pg_backend_pid()"), backend);
  EXPECT_EQ(Value(read, {QStringLiteral("kept test %")}), 2) << "written once";
}

TEST_F(ServerInsideKeptStatements, AConnectionKeepsItsBoundOfStatementsAndLetsTheOnesUsedLongestAgoGo) {
  const size_t bound = Server::CServerProjectStore::KeptStatements;
  const auto numbered = [](size_t n) { return QStringLiteral("SELECT ?::bigint + %1").arg(n); };
  for (size_t n = 0; n < bound + 12; ++n) ASSERT_EQ(Value(numbered(n), {1}), qlonglong(n + 1));
  EXPECT_EQ(Value("SELECT count(*) FROM pg_prepared_statements WHERE ?::integer IS NOT NULL", {1}), qlonglong(bound));
  EXPECT_EQ(Prepared(numbered(bound + 11)).names.size(), 1);
  EXPECT_EQ(Prepared(numbered(0)).names.size(), 0);
  // The one used longest ago is let go for each new one; one used again meanwhile stays.
  const QStringList recent = Prepared(numbered(bound)).names;
  EXPECT_EQ(Value(numbered(bound), {1}), qlonglong(bound + 1));
  for (size_t n = 0; n < 20; ++n) EXPECT_EQ(Value(numbered(n), {2}), qlonglong(n + 2));
  EXPECT_EQ(Value("SELECT count(*) FROM pg_prepared_statements WHERE ?::integer IS NOT NULL", {1}), qlonglong(bound));
  EXPECT_EQ(Prepared(numbered(bound)).names, recent);
}

// A window of the station, counting the user's input it is given.
class CServerWaitInputWindow : public QWindow {
public:
  CServerWaitInputWindow() {
    resize(160, 100);
    show();
  }
  int inputs = 0;

protected:
  void keyPressEvent(QKeyEvent*) override { ++inputs; }
  void mousePressEvent(QMouseEvent*) override { ++inputs; }
};

// The same, with an answer time far longer than any of its waits: what ends them is the user.
class ServerInsideProjectWait : public ServerInsideProjectLink {};

TEST_F(ServerInsideProjectWait, EscapeGivesUpTheWaitAndInputMeanwhileIsRefused) {
  CServerWaitInputWindow window;
  CBackends backends("store_setup");
  ASSERT_GE(backends.Count(), 2u);
  backends.Stop();
  QTimer::singleShot(0, [&] {
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::keyClick(&window, Qt::Key_A);
    QTest::keyClick(&window, Qt::Key_Escape);
  });
  QElapsedTimer waited;
  waited.start();
  EXPECT_EQ(ErrorKeyOf([&] { workspace->GetBatches()->AddNew("Given up"); }), "ERR_EN_SERVER_WAIT_GIVEN_UP");
  EXPECT_LT(waited.elapsed(), 30000) << "ended by the user, not by the answer time";
  EXPECT_EQ(window.inputs, 0) << "neither taken during the wait nor kept for after it";
  EXPECT_FALSE(connection->IsOnline());
  QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(window.inputs, 1) << "the window takes input again once the wait ended";

  // The task service's wait is given up the same way.
  QTimer::singleShot(0, [&] { QTest::keyClick(&window, Qt::Key_Escape); });
  EXPECT_EQ(ErrorKeyOf([&] { tasks->GetQueues(workspace.Get()); }), "ERR_EN_SERVER_WAIT_GIVEN_UP");

  backends.Continue();
  workspace->GetBatches()->AddNew("Later");
  EXPECT_NO_THROW(tasks->GetQueues(workspace.Get()));
  EXPECT_TRUE(connection->IsOnline());
  EXPECT_EQ(Batches(), (QStringList{"Before", "Later"}));
}

// A receive given up, then a write given up: once the server answers again, the first call of either that gets
// through brings the station back online, though the other's connection was never lost, and it stays so while its
// calls succeed.
TEST_F(ServerInsideProjectWait, AfterAGivenUpReceiveAndAGivenUpWriteTheStationIsOnlineOnceACallSucceeds) {
  // Batch assembly: a stage the set-up user works.
  Admin().Exec("INSERT INTO qv_queues (project_id, stage, position) SELECT id, 300, 1 FROM qv_projects WHERE name = $1",
               {name});
  Admin().Exec(
      "INSERT INTO qv_tasks (project_id, stage, batch_ids) SELECT p.id, 300, '{}' FROM qv_projects p "
      "WHERE p.name = $1",
      {name});
  CServerWaitInputWindow window;
  {
    CBackends backends("store_setup");
    ASSERT_GE(backends.Count(), 2u);
    backends.Stop();
    QTimer::singleShot(0, [&] { QTest::keyClick(&window, Qt::Key_Escape); });
    EXPECT_EQ(ErrorKeyOf([&] { tasks->ReceiveTask(workspace.Get(), 300, 0); }), "ERR_EN_SERVER_WAIT_GIVEN_UP");
    EXPECT_FALSE(connection->IsOnline());
  }
  // The project store's connection was never lost: its write gets through, and so the station is online.
  EXPECT_EQ(ErrorKeyOf([&] { workspace->GetBatches()->AddNew("Later"); }), "no error");
  EXPECT_TRUE(connection->IsOnline()) << "a write got through after a given-up receive";
  Qel::CPtr<IEnterpriseTask> task;
  EXPECT_EQ(ErrorKeyOf([&] { task = tasks->ReceiveTask(workspace.Get(), 300, 0); }), "no error");
  EXPECT_TRUE(task);
  {
    CBackends backends("store_setup");
    backends.Stop();
    QTimer::singleShot(0, [&] { QTest::keyClick(&window, Qt::Key_Escape); });
    EXPECT_EQ(ErrorKeyOf([&] { workspace->GetBatches()->AddNew("Given up"); }), "ERR_EN_SERVER_WAIT_GIVEN_UP");
    EXPECT_FALSE(connection->IsOnline());
  }
  // Now the task service's connection was never lost: its calls get through, and the station is online at every check.
  for (int check = 0; check < 3; ++check) {
    EXPECT_NO_THROW(tasks->GetQueues(workspace.Get()));
    EXPECT_TRUE(connection->IsOnline()) << "check " << check;
  }
  ASSERT_FALSE(log->events.isEmpty());
  EXPECT_EQ(log->events.back(), QStringLiteral("online"));
  workspace->GetBatches()->AddNew("Last");
  EXPECT_TRUE(connection->IsOnline());
  EXPECT_EQ(Batches(), (QStringList{"Before", "Later", "Last"}));
}

TEST_F(ServerInsideProjectWait, ClosingAWindowGivesUpTheWaitAndClosesItOnceTheHandlerThatWaitedReturned) {
  CServerWaitInputWindow window;
  CBackends backends("store_setup");
  ASSERT_GE(backends.Count(), 2u);
  backends.Stop();
  QString key;
  bool openWhenCallEnded = false, openAfterHandlersOwnLoop = false;
  // The call runs in a handler of the event loop, as a command of the station does.
  QTimer::singleShot(0, [&] {
    // As the window manager closes it.
    QTimer::singleShot(0, [&] { window.close(); });
    key = ErrorKeyOf([&] { workspace->GetBatches()->AddNew("Closing"); });
    openWhenCallEnded = window.isVisible();
    // The handler goes on, perhaps with a loop of its own (a message box saying what failed): the window is not
    // closed from under it.
    QEventLoop box;
    QTimer::singleShot(0, &box, &QEventLoop::quit);
    box.exec();
    openAfterHandlersOwnLoop = window.isVisible();
  });
  EXPECT_TRUE(QvTest::WaitUntil([&] { return !key.isEmpty() && !window.isVisible(); }, 30000));
  EXPECT_EQ(key, "ERR_EN_SERVER_WAIT_GIVEN_UP");
  EXPECT_TRUE(openWhenCallEnded);
  EXPECT_TRUE(openAfterHandlersOwnLoop);

  backends.Continue();
  workspace->GetBatches()->AddNew("Later");
  EXPECT_EQ(Batches(), (QStringList{"Before", "Later"}));
}

TEST_F(ServerInsideProjectLink, AfterAReconnectATaskTheTicketHoldsIsHandedBackToTheStation) {
  // Batch assembly: a stage the set-up user works.
  Admin().Exec("INSERT INTO qv_queues (project_id, stage, position) SELECT id, 300, 1 FROM qv_projects WHERE name = $1",
               {name});
  Admin().Exec(
      "INSERT INTO qv_tasks (project_id, stage, batch_ids) SELECT p.id, 300, '{}' FROM qv_projects p, "
      "generate_series(1, 3) WHERE p.name = $1",
      {name});
  const Qel::CPtr<IEnterpriseTask> first = tasks->ReceiveTask(workspace.Get(), 300, 0);
  ASSERT_TRUE(first);
  // A second take committed on the server, its answer lost with the connection.
  const QString held =
      QString::number(Admin()
                          .Exec("UPDATE qv_tasks SET ticket_id = (SELECT ticket_id FROM qv_tasks "
                                "WHERE id = $1), taken_at = now() WHERE id = (SELECT min(id) FROM "
                                "qv_tasks WHERE ticket_id IS NULL AND finished_at IS NULL AND project_id = "
                                "(SELECT project_id FROM qv_tasks WHERE id = $1)) "
                                "RETURNING id",
                                {QString::number(first->GetId())})
                          .Int(0, 0));
  Admin().Exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = 'store_setup'");
  EXPECT_NO_THROW(tasks->GetQueues(workspace.Get())) << "read again on a new connection";
  const Qel::CPtr<IEnterpriseTask> again = tasks->ReceiveTask(workspace.Get(), 300, 0);
  ASSERT_TRUE(again);
  EXPECT_EQ(QString::number(again->GetId()), held) << "the task the ticket held, before any waiting one";
  EXPECT_TRUE(connection->IsOnline());
  EXPECT_NO_THROW(tasks->CompleteTask(first.Get()));
  EXPECT_NO_THROW(tasks->CompleteTask(again.Get()));
  EXPECT_EQ(Admin()
                .Exec("SELECT count(*) FROM qv_tasks t JOIN qv_projects p ON p.id = t.project_id "
                      "WHERE p.name = $1 AND t.finished_at IS NOT NULL",
                      {name})
                .Int(0, 0),
            2);
}

// A page's results go to the server as one call, written in the one transaction of its statement: a fault the server
// meets at any of its writes (a trigger of the administrator's that refuses it) leaves nothing of the page, neither
// the document's binding, the page's place and analysis, its values and counts, the document's marks nor the page's
// change stamp; without the fault all of it is there.
TEST_F(ServerInsideProjectLink, APagesResultsThatTheServerRefusesAnywhereLeaveNoneOfThem) {
  Qel::CPtr<IDocumentTemplate> definition = workspace->GetDocumentDefinitions()->AddNew("Form");
  Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
  auto* section =
      dynamic_cast<ISectionTemplate*>((nodes->GetCount() ? nodes->GetAt(0) : nodes->CreateNode(TNT_Section)).Get());
  ASSERT_TRUE(section);
  const QString folder = QvTest::NewTempDir();
  DropImage(folder, "template.png", 3);
  DropImage(folder, "page.png", 4);
  Qel::CPtr<IPageTemplate> pageTemplate = section->GetPageTemplates()->AddNew(QDir(folder).filePath("template.png"));
  const int64_t field = section->GetFields()->CreateNode(TNT_Text, "Name")->GetId();
  Qel::CArray<Qel::CPtr<IPage>> pages;
  workspace->GetBatches()->GetAt(0)->AddImageFiles({QDir(folder).filePath("page.png")}, &pages, nullptr, nullptr, 0);
  ASSERT_EQ(pages.GetSize(), 1);
  const Qel::CPtr<IPage> page = pages[0];
  const Qel::CPtr<IDocument> document = page->GetDocument();
  CPageResults results;
  results.definitionByAnalysis = definition;
  results.templateToPage = QTransform::fromTranslate(2, 3);
  results.analysed = true;
  results.sectionId = section->GetId();
  results.pageTemplateId = pageTemplate->GetId();
  results.registration = QByteArray("placed");
  results.read = true;
  results.fields = {CFieldReading{field, "Anna", FVT_Text, true, {90, 40, 90, 90}, {}, {}, {}, {}}};
  results.uncertainBelow = 60;
  results.documentAnalyzed = true;
  results.documentRecognized = true;
  // What the page's results leave on the server, read there.
  const auto stored = [&] {
    return Admin()
        .Exec(
            QStringLiteral(
                "SELECT concat_ws(' ', d.template_id <> 0, g.section_id <> 0, g.registration IS NOT NULL, "
                "(SELECT count(*) FROM %1.qv_page_registrations r WHERE r.page_id = g.id), "
                "coalesce((SELECT string_agg(v.text, ',') FROM %1.qv_field_values v WHERE v.document_id = d.id), '-'), "
                "d.recognized_chars, d.uncertain_chars, g.recognized_chars, d.is_analyzed, d.is_recognized, "
                "g.change_stamp) FROM %1.qv_pages g JOIN %1.qv_documents d ON d.id = g.document_id WHERE g.id = $1")
                .arg(schema)
                .toUtf8()
                .constData(),
            {QString::number(page->GetId())})
        .Text(0, 0);
  };
  const QString before = stored();
  ASSERT_FALSE(before.isEmpty());
  Admin().ExecScript(
      "CREATE FUNCTION public.test_refuse() RETURNS trigger LANGUAGE plpgsql AS "
      "$$BEGIN RAISE EXCEPTION 'refused by the server'; END$$;");
  const struct {
    const char* where;
    const char* trigger;
  } cases[] = {
      {"binding the document", "BEFORE UPDATE OF template_id ON %1.qv_documents"},
      {"placing the page", "BEFORE INSERT ON %1.qv_page_registrations"},
      {"the analysis", "BEFORE UPDATE OF section_id ON %1.qv_pages"},
      {"a value", "BEFORE INSERT ON %1.qv_field_values"},
      {"the character counts", "BEFORE UPDATE OF uncertain_chars ON %1.qv_documents"},
      {"the document's marks", "BEFORE UPDATE OF is_recognized ON %1.qv_documents"},
      {"the change stamp", "BEFORE UPDATE OF change_stamp ON %1.qv_pages"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    Admin().ExecScript(
        QStringLiteral("CREATE TRIGGER test_refuse %1 FOR EACH ROW EXECUTE FUNCTION public.test_refuse();")
            .arg(QString::fromLatin1(c.trigger).arg(schema))
            .toUtf8());
    try {
      StorePageResults(page.Get(), results);
      ADD_FAILURE() << "stored despite the refusal";
    } catch (const Qel::CError& error) {
      EXPECT_TRUE(error.GetMessageText().Q().contains(u"refused by the server"))
          << error.GetMessageText().Q().toStdString();
    }
    EXPECT_EQ(stored(), before);
    const QString table = QString::fromLatin1(c.trigger).section(u' ', -1).arg(schema);
    Admin().ExecScript(QStringLiteral("DROP TRIGGER test_refuse ON %1;").arg(table).toUtf8());
  }
  Admin().ExecScript("DROP FUNCTION public.test_refuse();");
  StorePageResults(page.Get(), results);
  const QString after = stored();
  EXPECT_EQ(before.section(u' ', 0, 9), QStringLiteral("f f f 0 - 0 0 0 0 0"));
  EXPECT_EQ(after.section(u' ', 0, 9), QStringLiteral("t t t 1 Anna 4 1 0 1 1"));
  EXPECT_GT(after.section(u' ', 10).toLongLong(), before.section(u' ', 10).toLongLong());
  EXPECT_EQ(document->GetUncertainCharCount(), 1);
  EXPECT_TRUE(document->IsRecognized());
}

}  // namespace

}  // namespace QV_FILE_NS
