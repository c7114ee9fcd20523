// Projects on the processing server: a project of this computer uploaded in one transaction, and opened by other
// stations with the same batches, documents and images, against the real server of ServerCluster's run.

#include "EngineDataTypes.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineRules.h"
#include "EngineServer.h"
#include "ModalAnswer.h"
#include "TestSupport.h"
#include "server/PgConnection.h"

#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include "Services/ShellSettings.h"
#include "Services/StationState.h"
#include "Services/StationType.h"
#include "Project/ProjectView.h"
#include "Project/ServerLogin.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "Shared/Keyring.h"
#include "ServerInsideSupport.h"

namespace FormsController {
// Runs projects through the processing server end to end: a fixture builds a project in a
// temporary folder, uploads it, and opens it again through fresh connections under other logins.
// The comparison rests on text snapshots of what a workspace shows, so a local project, the server
// project and a second reader are equal when their texts are equal. Roles are made once for the
// process, while projects pile up on the shared server, which is why the tests upload under
// different names and compare counts with a value taken beforehand. Later tests go through the
// program's own project class with saved or typed logins, and then through document trees, rule
// errors, data types and form settings.
void RegisterEngineClasses();
}

namespace QvServerTest {
// The administrator's connection creates the roles and counts rows directly in the database, so
// those checks do not depend on the engine code under test.
FormsController::Server::CPgConnection& Admin();
}  // namespace QvServerTest

namespace QV_FILE_NS {

using namespace FormsController;
using QvServerTest::Admin;

namespace {

// Only the presence of the variable counts; an empty value also turns the tests on.
bool Inside() { return qEnvironmentVariableIsSet("QV_SERVER_INSIDE"); }

// Holds no state between tests: what they share is the server itself and the roles made on it. The
// static helpers give out new connections and workspaces, so one test can act as several stations
// at once.
class ServerInsideProjects : public testing::Test {
protected:
  void SetUp() override {
    // The skip returns from SetUp at once and the test body is not run, so nothing below touches a
    // server when the tests are started outside the cluster run.
    if (!Inside()) GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
    RegisterEngineClasses();
    Admin();
    // SetUp runs before each test but a role can be created only once on a server, as a second
    // CREATE ROLE of the same name is an error. The static initialiser therefore runs the script
    // for the first test of the process and is passed over afterwards.
    static bool users = [] {
      Admin().ExecScript(
          "CREATE ROLE dora LOGIN PASSWORD 'dora-pass' IN ROLE qv_setup;"
          "CREATE ROLE greta LOGIN PASSWORD 'greta-pass' IN ROLE qv_administrator;"
          // May list projects but not make a schema for one: an upload must fail before it is half done.
          "CREATE ROLE erik LOGIN PASSWORD 'erik-pass';"
          "GRANT SELECT, INSERT ON qv_projects TO erik; GRANT USAGE ON SEQUENCE qv_projects_id_seq TO erik;");
      return true;
    }();
    (void)users;
  }

  // Only fills in a connection; the login is tried by the call it is handed to, which is why the
  // tests for refused logins expect their errors from there. The address may be the server's own,
  // for an upload, or that of one project, for opening it.
  static Qel::CPtr<IServerConnection> Station(const QString& address, const char* user, const char* password) {
    auto connections = Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections");
    Qel::CPtr<IServerConnection> connection = connections->CreateConnection();
    connection->SetAddress(address);
    connection->SetUserName(user);
    connection->SetPassword(password);
    return connection;
  }
  static QString Server() { return QvServerTest::ServerAddress(); }
  static Qel::CPtr<IProject> NewWorkspace() { return Qel::CreateObject<IProject>("Pellomar7Controller.Workspace"); }

  // A project of this computer: two batches and a test batch, documents of one and of several pages (a
  // multi-page file stores its image once), a registration value, a batch type and a definition with a section.
  Qel::CPtr<IProject> LocalProject() {
    // The image files and the project share this folder, which is new for each call, so two tests
    // never meet in the same files.
    const QString folder = QvTest::NewTempDir();
    Qel::CPtr<IProject> workspace = NewWorkspace();
    workspace->CreateProject(folder, "Claims", 0);
    int shade = 0;
    // Gives each image its own colour as well as its own size, so that mixed-up pages show in a
    // comparison. The shade grows by 30 per file: a.png is filled with (0, 255, 40), b.png with
    // (30, 225, 40), c.png with (60, 195, 40) and d.png with (90, 165, 40).
    auto file = [&](const QString& name, int w, int h) {
      QImage image(w, h, QImage::Format_RGB32);
      image.fill(QColor(shade, 255 - shade, 40));
      shade += 30;
      const QString path = QDir(folder).filePath(name);
      EXPECT_TRUE(image.save(path));
      return Qel::CUnicodeString(path);
    };
    Qel::CPtr<IBatch> b1 = workspace->GetBatches()->AddNew("Monday");
    Qel::CArray<Qel::CUnicodeString> files;
    files.Add(file("a.png", 40, 60));
    files.Add(file("b.png", 60, 40));
    b1->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
    Qel::CPtr<IDocument> first = b1->GetDocuments()->GetAt(0);
    Qel::CArray<Qel::CUnicodeString> more;
    more.Add(file("c.png", 30, 30));
    // Handing over the first document puts c.png into that document instead of starting a new one.
    // This is where the document of several pages comes from.
    b1->AddImageFiles(more, nullptr, nullptr, first.Get(), 0);
    // The dash and the accented letters carry text outside ASCII through the upload; the snapshot
    // compares the name, so a wrong encoding on the way would show.
    first->SetName("Claim 1 – Ünïcode");
    first->GetRegistrationParameters()->SetValue("Customer", "Acme");
    Qel::CPtr<IBatch> b2 = workspace->GetBatches()->AddNew("Tuesday");
    Qel::CArray<Qel::CUnicodeString> one;
    one.Add(file("d.png", 20, 50));
    b2->AddImageFiles(one, nullptr, nullptr, nullptr, 0);
    // The test batch has no documents, so in a snapshot it is the single line "batch Trial
    // test=1".
    workspace->GetTestBatches()->AddNew("Trial");
    workspace->GetBatchTypes()->AddNew("Invoices");
    Qel::CPtr<IDocumentTemplate> definition = workspace->GetDocumentDefinitions()->AddNew("Claim form");
    definition->GetTemplateNodes()->CreateNode(7, "Front");
    return workspace;
  }

  // Everything a station sees of a project, as text: batches, documents, pages with their images' bytes.
  static QString Content(IProject* workspace) {
    // Lists are walked by index, so a changed order counts as a difference just as a missing item
    // does. Keys, priorities, field trees and registration values other than Customer are left
    // out; a test that cares about those has to ask for them itself.
    QStringList lines;
    for (Qel::CPtr<IProjectBatches> batches : {workspace->GetBatches(), workspace->GetTestBatches()}) {
      for (int i = 0; i < batches->GetCount(); ++i) {
        Qel::CPtr<IBatch> batch = batches->GetAt(i);
        // The flag is printed as 0 or 1, giving "batch Monday test=0". Other tests search for this
        // exact form, so a change here has to be made there too.
        lines << QStringLiteral("batch %1 test=%2").arg(batch->GetName().Q()).arg(batches->IsTestBatches());
        Qel::CPtr<IBatchDocuments> documents = batch->GetDocuments();
        for (int d = 0; d < documents->GetCount(); ++d) {
          Qel::CPtr<IDocument> document = documents->GetAt(d);
          // Both texts go in with one call, so a "%2" inside a document's name would not be taken
          // for the second placeholder.
          lines << QStringLiteral(" document %1 Customer=%2")
                       .arg(document->GetName().Q(), document->GetRegistrationParameters()->GetValue("Customer").Q());
          Qel::CPtr<IDocumentPages> pages = document->GetPages();
          for (int p = 0; p < pages->GetCount(); ++p) {
            Qel::CPtr<IPage> page = pages->GetAt(p);
            const QImage image = page->GetImage();
            // The hash covers the stored bytes of the image, while size and first pixel come from
            // the decoded picture, so both the storage and the reading are compared. The pixel is
            // written in hexadecimal: a fill of (0, 255, 40) reads ff00ff28.
            lines << QStringLiteral("  page %1 %2x%3 bytes %4 pixel %5")
                         .arg(page->GetName().Q())
                         .arg(image.width())
                         .arg(image.height())
                         .arg(QString::fromLatin1(
                             QCryptographicHash::hash(page->GetImageData(), QCryptographicHash::Sha256).toHex()))
                         .arg(image.pixel(0, 0), 0, 16);
          }
        }
      }
    }
    Qel::CPtr<IBatchTypes> types = workspace->GetBatchTypes();
    for (int i = 0; i < types->GetCount(); ++i) lines << "type " + types->GetAt(i)->GetName().Q();
    Qel::CPtr<IDocumentTemplatesDB> definitions = workspace->GetDocumentDefinitions();
    for (int i = 0; i < definitions->GetCount(); ++i) {
      Qel::CPtr<IDocumentTemplate> definition = definitions->GetAt(i);
      lines << "definition " + definition->GetName().Q();
      Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
      // Only the top nodes of a definition are listed. Fields created inside a section do not
      // appear, so tests about fields look them up on their own.
      for (int n = 0; n < nodes->GetCount(); ++n) lines << " section " + nodes->GetAt(n)->GetName().Q();
    }
    return lines.join(u'\n');
  }
};

TEST_F(ServerInsideProjects, AnUploadedProjectOpensOnOtherStationsWithTheSameBatchesDocumentsAndImages) {
  Qel::CPtr<IProject> local = LocalProject();
  // Taken before the upload, so the same text serves twice: to show that the local project was
  // left unchanged and to judge what the server gives back.
  const QString expected = Content(local.Get());
  // Guards the comparisons below: two snapshots without a page would be equal too and prove
  // nothing about images.
  ASSERT_TRUE(expected.contains(u"page")) << expected.toStdString();

  const Qel::CUnicodeString address =
      local->UploadToServer(Station(Server(), "dora", "dora-pass").Get(), "Claims on the server");
  // The project's name becomes the last part of the address with its spaces written as %20, while
  // GetName below gives the plain name back.
  EXPECT_EQ(address.Q(), Server() + "/Claims%20on%20the%20server");
  // The project of this computer stays open and as it was.
  EXPECT_TRUE(local->IsOpen());
  EXPECT_EQ(Content(local.Get()), expected);

  // Another set-up station opens it by its address.
  auto connections = Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections");
  EXPECT_TRUE(connections->IsServerPath(address));
  Qel::CPtr<IProject> second = NewWorkspace();
  // This time the connection gets the project's whole address, not the server's, since the address
  // is what tells which project to open.
  second->OpenServerProject(Station(address.Q(), "dora", "dora-pass").Get());
  ASSERT_TRUE(second->IsOpen());
  EXPECT_EQ(second->GetPath(), address);
  EXPECT_EQ(second->GetName().Q(), QStringLiteral("Claims on the server"));
  // The identifier travels with the upload, so the server's project and the local one it came from
  // count as the same project by this value.
  EXPECT_EQ(second->GetIdentifier(), local->GetIdentifier());
  EXPECT_EQ(Content(second.Get()), expected);

  // What one station writes, another reads: new rows take keys after the uploaded ones.
  Qel::CPtr<IBatch> added = second->GetBatches()->AddNew("Wednesday");
  Qel::CPtr<IDocument> document = added->GetDocuments()->AddNew("Late claim");
  // The second workspace stays open until the readers below are done, so they can see the new name
  // only if it was written to the server at once and not on closing.
  second->GetBatches()->GetAt(0)->GetDocuments()->GetAt(0)->SetName("Claim 1, checked");
  // A verifier, a validator and an administrator who did not upload it see it all.
  for (const auto& [user, password] :
       {std::pair{"anna", "anna-pass"}, std::pair{"ben", "ben-pass"}, std::pair{"greta", "greta-pass"}}) {
    Qel::CPtr<IProject> third = NewWorkspace();
    third->OpenServerProject(Station(address.Q(), user, password).Get());
    const QString seen = Content(third.Get());
    // The search text runs over a line break on purpose: it proves that the late document stands
    // directly below Wednesday, and so belongs to that batch.
    EXPECT_TRUE(seen.contains(u"batch Wednesday test=0\n document Late claim")) << user << seen.toStdString();
    EXPECT_TRUE(seen.contains(u"document Claim 1, checked Customer=Acme")) << user << seen.toStdString();
    third->CloseProject();
  }
  second->CloseProject();
}

TEST_F(ServerInsideProjects, TheEngineWorksOnAServerProjectAsOnAFile) {
  Qel::CPtr<IProject> local = LocalProject();
  const Qel::CUnicodeString address =
      local->UploadToServer(Station(Server(), "dora", "dora-pass").Get(), "Worked on the server");
  // The same steps on the file and on the server must leave the same content (by the set-up station, which may
  // change definitions as well as batches).
  Qel::CPtr<IProject> server = NewWorkspace();
  server->OpenServerProject(Station(address.Q(), "dora", "dora-pass").Get());
  const QString folder = QvTest::NewTempDir();
  QImage image(25, 35, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  ASSERT_TRUE(image.save(folder + "/e.png"));
  // The local project goes first and the server's second, through the same calls with the same
  // file. No step may depend on which of the two it is, or the comparison after the loop loses its
  // meaning.
  for (Qel::CPtr<IProject> workspace : {local, server}) {
    Qel::CPtr<IBatch> monday = workspace->GetBatches()->GetAt(0);
    Qel::CPtr<IBatch> tuesday = workspace->GetBatches()->GetAt(1);
    Qel::CPtr<IBatchDocuments> documents = monday->GetDocuments();
    Qel::CArray<Qel::CUnicodeString> files;
    files.Add(folder + "/e.png");
    monday->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
    // The document just imported is last in the batch; moving it to the front makes it the first
    // of the two that are merged next, so the merge also depends on the move having been stored.
    documents->MoveTo(documents->GetAt(documents->GetCount() - 1).Get(), 0);
    Qel::CArray<Qel::CPtr<IDocument>> both;
    both.Add(documents->GetAt(0));
    both.Add(documents->GetAt(1));
    documents->MergeDocuments(both, nullptr);
    Qel::CArray<Qel::CPtr<IDocument>> merged;
    merged.Add(documents->GetAt(0));
    // The merged document is at index 0, where the split finds it. Merging and splitting again
    // sends pages out of their documents and back, which is harder on page order and keys than
    // adding alone.
    documents->SplitDocuments(merged, nullptr);
    Qel::CArray<Qel::CPtr<IDocument>> copied;
    copied.Add(documents->GetAt(0));
    tuesday->CopyDocuments(copied, 0, nullptr, nullptr);
    // The array still holds Monday's original, not the copy made in the line before. Tuesday so
    // receives first a copy and then the document itself.
    tuesday->TransferDocuments(copied, true, nullptr, nullptr);
    monday->SetPriority(3);
    monday->GetRegistrationParameters()->SetValue("Route", "North");
    Qel::CArray<Qel::CPtr<IDocument>> gone;
    gone.Add(tuesday->GetDocuments()->GetAt(0));
    tuesday->GetDocuments()->DeleteDocuments(gone);
    // Takes back the deletion just above, the latest step, so the document must be in Tuesday
    // again. The new section is created only afterwards and is not touched by this undo.
    workspace->GetUndoStack()->Undo();
    workspace->GetDocumentDefinitions()->GetAt(0)->GetTemplateNodes()->CreateNode(7, "Back");
  }
  // Taken after the loop, because the steps changed the local project; its new content is the
  // measure for the server's.
  const QString expected = Content(local.Get());
  EXPECT_EQ(Content(server.Get()), expected);
  Qel::CPtr<IProject> reader = NewWorkspace();
  reader->OpenServerProject(Station(address.Q(), "ben", "ben-pass").Get());
  EXPECT_EQ(Content(reader.Get()), expected);
  // Priority and the Route value are not part of the snapshot text, so they are asked for one by
  // one, from a station that did not write them.
  EXPECT_EQ(reader->GetBatches()->GetAt(0)->GetPriority(), 3);
  EXPECT_EQ(reader->GetBatches()->GetAt(0)->GetRegistrationParameters()->GetValue("Route").Q(),
            QStringLiteral("North"));
}

TEST_F(ServerInsideProjects, ABackgroundImportGoesIntoAServerProjectAsIntoAFile) {
  Qel::CPtr<IProject> local = LocalProject();
  const Qel::CUnicodeString address =
      local->UploadToServer(Station(Server(), "dora", "dora-pass").Get(), "Imported in the background");
  Qel::CPtr<IProject> server = NewWorkspace();
  server->OpenServerProject(Station(address.Q(), "dora", "dora-pass").Get());
  // Enough files for the import to commit them in more than one group.
  const QString folder = QvTest::NewTempDir();
  Qel::CArray<Qel::CUnicodeString> files;
  // Widths run from 30 to 53 and both changing colour parts stay within 0 to 255 (10 * 23 is 230),
  // so the 24 images all differ. The number is padded to two digits, from scan-00.png to
  // scan-23.png, which keeps order by name and order by number the same.
  for (int i = 0; i < 24; ++i) {
    QImage image(30 + i, 40, QImage::Format_RGB32);
    image.fill(QColor(10 * i, 200, 255 - 10 * i));
    const QString path = QDir(folder).filePath(QString("scan-%1.png").arg(i, 2, 10, QChar('0')));
    ASSERT_TRUE(image.save(path));
    files.Add(path);
  }
  for (Qel::CPtr<IProject> workspace : {local, server}) {
    Qel::CPtr<IBackgroundTask> task = workspace->GetBatches()->GetAt(1)->StartAddImageFiles(files, nullptr, 0);
    // Waiting this way keeps the event loop running while the task works, for at most 60 seconds.
    // The comparison takes the states from BTS_Done upwards as finished, so a task that ends in a
    // later state stops the wait too, and the check below tells which end it was.
    ASSERT_TRUE(QTest::qWaitFor([&] { return task->GetState() >= BTS_Done; }, 60000));
    Qel::CArray<Qel::CPtr<IBackgroundTaskMessage>> messages;
    task->GetMessages(messages, 0, -1);
    // The text after the assertion is evaluated only when it fails, so messages[0] is not read
    // after a good import.
    ASSERT_EQ(task->GetState(), BTS_Done) << messages[0]->GetError().GetMessageText().Q().toStdString();
    EXPECT_EQ(task->GetDoneCount(), files.GetSize());
  }
  const QString expected = Content(local.Get());
  EXPECT_EQ(Content(server.Get()), expected);
  // What another station finds on the server.
  Qel::CPtr<IProject> reader = NewWorkspace();
  reader->OpenServerProject(Station(address.Q(), "dora", "dora-pass").Get());
  EXPECT_EQ(Content(reader.Get()), expected);
}

TEST_F(ServerInsideProjects, KeysAreNeverGivenAgainAndUndoKeepsTheImagesItNeedsAsInAFile) {
  Qel::CPtr<IProject> local = LocalProject();
  // The file's newest document is deleted before the upload: its key must not come back on the server.
  Qel::CPtr<IBatch> monday = local->GetBatches()->GetAt(0);
  Qel::CPtr<IDocument> last = monday->GetDocuments()->AddNew("Last");
  // The key is kept as a plain number, because the document is deleted and its reference dropped
  // before the number is needed.
  const int64_t lastKey = last->GetId();
  monday->GetDocuments()->DeleteDocuments({last});
  last.Release();
  const Qel::CUnicodeString address =
      local->UploadToServer(Station(Server(), "dora", "dora-pass").Get(), "Lasting keys");
  Qel::CPtr<IProject> server = NewWorkspace();
  // Deleting a batch is the set-up station's and the operator's work, not a verifier's.
  server->OpenServerProject(Station(address.Q(), "dora", "dora-pass").Get());
  monday = server->GetBatches()->GetAt(0);
  Qel::CPtr<IBatch> tuesday = server->GetBatches()->GetAt(1);
  Qel::CPtr<IDocument> next = tuesday->GetDocuments()->AddNew("Next");
  // The deleted document was the newest, so a key counted on from the rows still present could
  // repeat its number. Greater than the old key means that the upload also carried over how far
  // the file had counted.
  EXPECT_GT(next->GetId(), lastKey);
  tuesday->GetDocuments()->DeleteDocuments({next});
  next.Release();

  // A copy deleted before the batch of its original goes comes back whole with undo, images included.
  Qel::CPtr<IDocument> original = monday->GetDocuments()->GetAt(0);
  // Bytes and page count are noted while the original exists; its batch is deleted further down,
  // and the restored copy can then be compared only with these values.
  const QByteArray bytes = original->GetPages()->GetAt(0)->GetImageData();
  const int pages = original->GetPageCount();
  tuesday->CopyDocuments({original}, 0, nullptr, nullptr);
  original.Release();
  Qel::CPtr<IBatchDocuments> documents = tuesday->GetDocuments();
  // Tuesday had one document, from d.png, and the copy makes two, so the copy is at index 1.
  ASSERT_EQ(documents->GetCount(), 2);
  documents->DeleteDocuments({documents->GetAt(1)});
  // With the copy deleted and now the original's batch gone too, no document left in the project
  // uses these images. Only the undo step still needs them, and they must not be cleared away.
  server->GetBatches()->DeleteBatch(monday.Get());
  monday.Release();
  // One undo brings back the copy and not the batch, although the batch was deleted later. Monday
  // stays gone, so the reader below finds Tuesday at index 0.
  server->GetUndoStack()->Undo();
  ASSERT_EQ(documents->GetCount(), 2);
  EXPECT_EQ(documents->GetAt(1)->GetPageCount(), pages);
  EXPECT_EQ(documents->GetAt(1)->GetPages()->GetAt(0)->GetImageData(), bytes);
  // Another station sees it as it is now.
  Qel::CPtr<IProject> reader = NewWorkspace();
  reader->OpenServerProject(Station(address.Q(), "ben", "ben-pass").Get());
  Qel::CPtr<IBatch> seen = reader->GetBatches()->GetAt(0);
  ASSERT_EQ(seen->GetDocuments()->GetCount(), 2);
  EXPECT_EQ(seen->GetDocuments()->GetAt(1)->GetPages()->GetAt(0)->GetImageData(), bytes);
  seen.Release();
  reader->CloseProject();
  documents.Release();
  tuesday.Release();
  server->CloseProject();
}

TEST_F(ServerInsideProjects, AnUploadThatFailsLeavesNothingOnTheServer) {
  Qel::CPtr<IProject> local = LocalProject();
  const qint64 before = Admin().Exec("SELECT count(*) FROM qv_projects").Int(0, 0);
  // The doubled backslash reaches the server as "\_", which makes LIKE match a real underscore; a
  // bare one would stand for any single character.
  const qint64 schemas =
      Admin().Exec("SELECT count(*) FROM pg_namespace WHERE nspname LIKE 'qv\\_project\\_%'").Int(0, 0);
  struct Case {
    const char* what;
    const char* user;
    const char* password;
    const char* name;
    const char* error;
  };
  // The cases fail at different depths: erik can insert the row but not create the schema, ben is
  // refused the adding, and the blank name is refused although dora may upload.
  const Case cases[] = {
      // erik may add the project's row but not its schema: the row goes again with the transaction.
      {"no right to make the schema", "erik", "erik-pass", "Half done", "ERR_EN_SERVER_NOT_PERMITTED"},
      {"no right to add projects", "ben", "ben-pass", "Not mine", "ERR_EN_SERVER_NOT_PERMITTED"},
      {"no name", "dora", "dora-pass", "  ", "ERR_EN_NO_SERVER_PROJECT"},
  };
  // The same local project is used again after each failure, so a failed upload must also leave it
  // fit for the next attempt.
  for (const Case& c : cases) {
    try {
      local->UploadToServer(Station(Server(), c.user, c.password).Get(), c.name);
      ADD_FAILURE() << c.what << ": uploaded";
    } catch (const Qel::CError& e) {
      // The error is told by its key, not by its text, so wording can change without breaking the
      // test.
      EXPECT_EQ(e.Key().Q(), QString::fromLatin1(c.error)) << c.what << ": " << e.GetMessageText().Q().toStdString();
    }
  }
  // A name the server has already.
  local->UploadToServer(Station(Server(), "dora", "dora-pass").Get(), "Taken");
  try {
    local->UploadToServer(Station(Server(), "dora", "dora-pass").Get(), "Taken");
    ADD_FAILURE() << "a second project of the same name";
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key().Q(), QStringLiteral("ERR_EN_SERVER_PROJECT_EXISTS"));
  }
  // Only the first upload of "Taken" may count. One row or schema left behind by the failed
  // attempts, the second "Taken" included, would make the difference 2 or more.
  EXPECT_EQ(Admin().Exec("SELECT count(*) FROM qv_projects").Int(0, 0), before + 1);
  EXPECT_EQ(Admin().Exec("SELECT count(*) FROM pg_namespace WHERE nspname LIKE 'qv\\_project\\_%'").Int(0, 0),
            schemas + 1);
}

TEST_F(ServerInsideProjects, AProjectThatCannotBeOpenedSaysWhy) {
  Qel::CPtr<IProject> local = LocalProject();
  const QString address = local->UploadToServer(Station(Server(), "dora", "dora-pass").Get(), "Closed to some").Q();
  struct Case {
    const char* what;
    QString address;
    const char* user;
    const char* password;
    const char* error;
  };
  const Case cases[] = {
      {"no such project", Server() + "/Nowhere", "anna", "anna-pass", "ERR_EN_SERVER_PROJECT_NOT_FOUND"},
      {"a user without a program role", address, "carl", "carl-pass", "ERR_EN_SERVER_NOT_PERMITTED"},
      {"a wrong password", address, "anna", "nope", "ERR_EN_SERVER_LOGIN_REFUSED"},
      {"a server that is down",
       QStringLiteral("postgresql://localhost:%1/qvserver/Closed to some").arg(QvTest::FreePort()), "anna", "anna-pass",
       "ERR_EN_SERVER_OFFLINE"},
      {"no user name", address, "", "", "ERR_EN_SERVER_LOGIN_REFUSED"},
  };
  for (const Case& c : cases) {
    // Each case gets a new workspace, so the check that it is not open afterwards speaks about
    // this attempt alone.
    Qel::CPtr<IProject> workspace = NewWorkspace();
    try {
      workspace->OpenServerProject(Station(c.address, c.user, c.password).Get());
      ADD_FAILURE() << c.what << ": opened";
    } catch (const Qel::CError& e) {
      EXPECT_EQ(e.Key().Q(), QString::fromLatin1(c.error)) << c.what << ": " << e.GetMessageText().Q().toStdString();
      // The parameters of an error end up in messages, so the password must not be among them. The
      // empty password is left out, because a text always contains the empty string and the check
      // would fail without cause.
      for (const Qel::CUnicodeString& p : e.Params())
        EXPECT_FALSE(*c.password && p.Q().contains(QString::fromLatin1(c.password))) << c.what;
    }
    EXPECT_FALSE(workspace->IsOpen()) << c.what;
  }
}

}  // namespace

// ---- Opening through the program's project

namespace {

// The project needs an owner to call back; there is no window here, so the call does nothing.
struct CNoOwner : IProjectOwner {
  void ShowBatchListWorkArea(bool) override {}
};

TEST_F(ServerInsideProjects, TheProgramOpensAServerProjectWithTheStationsLogin) {
  // The saved logins of this test live in the session's keyring, so without one it is skipped, not
  // failed.
  if (!CKeyring::IsAvailable())
    GTEST_SKIP() << "no Secret Service on the session bus; run the tests through scripts/with-keyring";
  // Points the user settings to a file in a temporary folder before the settings and station
  // objects are built, so they do not work on the settings of whoever runs the tests.
  Qel::SetUserSettingsFile(QvTest::NewTempDir() + "/user.ini");
  CShellSettings settings;
  CStationState station;
  Qel::CPtr<IProject> local = LocalProject();
  const Qel::CUnicodeString address =
      local->UploadToServer(Station(Server(), "dora", "dora-pass").Get(), "Opened by the program");
  const QString expected = Content(local.Get());
  // Only the server's name is wanted, as the name the login is saved under. The connection is
  // never opened, so "x" and "y" merely fill the places of a login.
  const Qel::CUnicodeString server = Station(address.Q(), "x", "y")->GetServerName();

  struct Case {
    const char* name;
    int station;
    const char* savedUser;  // null: nothing saved
    const char* savedPassword;
    const char* error;  // null: opens
    // Whether the project's own session holds a ticket, seen by an Id other than -1. A station
    // without one in its session still has a ticket on the server, which the count of rows shows.
    bool ticket;
    const char* typed;  // the password typed into the login dialog for anna; "": cancelled; null: not asked
  };
  const Case cases[] = {
      {"verifier with its saved login takes a ticket", ST_Verificator, "anna", "anna-pass", nullptr, true, nullptr},
      {"validator with a saved login", ST_Validator, "ben", "ben-pass", nullptr, false, nullptr},
      {"operator without a saved login types one", ST_Operator, nullptr, nullptr, nullptr, false, "anna-pass"},
      {"operator without a saved login who cancels is refused with the reason", ST_Operator, nullptr, nullptr,
       "ERR_SH_AUTHORITY_ERROR", false, ""},
  };
  for (const Case& c : cases) {
    // Removes the login left by the case before. The operator cases depend on finding none; with
    // ben's login still there, no dialog would come up.
    CKeyring::DeletePassword(Qel::CUnicodeString("server:") + server);
    if (c.savedUser) SaveServerCredentials(server, c.savedUser, c.savedPassword);
    const qint64 ticketsBefore = Admin().Exec("SELECT count(*) FROM qv_tickets").Int(0, 0);
    station.SetUserRole(c.station == ST_Verificator ? UR_Verifier : UR_None);
    CNoOwner owner;
    Qel::CPtr<CProject> project = Qel::MakeObject<CProject>(&owner, c.station);
    // Has to be in place before Open, because a modal dialog holds up the call that shows it until
    // somebody answers.
    QvTest::CModalAnswer login("IDD_SH_ENTER_SERVER_PASSWORD", [&](QWidget* dialog) {
      // An empty typed text means cancelling; its first character is then the terminating zero.
      if (!*c.typed) {
        dialog->findChild<QPushButton*>("cancelButton")->click();
        return;
      }
      dialog->findChild<QLineEdit*>("userEdit")->setText("anna");
      dialog->findChild<QLineEdit*>("passwordEdit")->setText(QString::fromUtf8(c.typed));
      dialog->findChild<QPushButton*>("okButton")->click();
    });
    try {
      project->Open(address);
      // Getting this far means that the project opened, so a case that names an error fails here.
      EXPECT_FALSE(c.error) << c.name;
      EXPECT_EQ(Content(project->GetWorkspace()), expected) << c.name;
      EXPECT_EQ(project->GetStatusText(), Qel::GetMessageText("MSG_SH_WORKING_ONLINE")) << c.name;
      ASSERT_NE(project->GetServerSession(), nullptr);
      EXPECT_EQ(project->GetServerSession()->GetTicket().Id != -1, c.ticket) << c.name;
      // Every station is at work on the server from the moment it opens (its writes are admitted only under a live
      // ticket of its user): one ticket, the verifier's session's own or the station's.
      EXPECT_EQ(Admin().Exec("SELECT count(*) FROM qv_tickets").Int(0, 0), ticketsBefore + 1) << c.name;
      project->Close();
      EXPECT_TRUE(project->GetStatusText().IsEmpty()) << c.name;
      EXPECT_EQ(Admin().Exec("SELECT count(*) FROM qv_tickets").Int(0, 0), ticketsBefore) << "closing lets go";
    } catch (const Qel::CError& e) {
      ASSERT_TRUE(c.error) << c.name << ": " << e.GetMessageText().Q().toStdString();
      EXPECT_EQ(e.Key().Q(), QString::fromLatin1(c.error)) << c.name;
      EXPECT_FALSE(project->IsOpen());
    }
    // Checks both ways: a case with a typed password must have been asked exactly once, and one
    // with a saved login must not have been asked at all.
    EXPECT_EQ(login.Answered(), c.typed ? 1 : 0) << c.name;
  }
  CKeyring::DeletePassword(Qel::CUnicodeString("server:") + server);
}

}  // namespace

namespace {

// A document's tree as text: names, values after '=', instances in {} separated by '|'.
QString TreeShape(IDocumentNode* node) {
  QString text = node->GetName().Q();
  if (Qel::CPtr<IFieldValue> value = node->GetValue()) text += "=" + value->GetText().Q();
  // A repeated node is written through its instances, another node through its children. An
  // instance has the node's name again but no instances of its own, so two of them read
  // "Pages{Pages[Note=first]|Pages[Note=second]}".
  const bool repeats = bool(node->GetInstances());
  Qel::CPtr<IDocumentNodes> list = repeats ? node->GetInstances() : node->GetChildren();
  QStringList parts;
  // A node may have no list at all; the loop then does not run and the text ends after the name or
  // value.
  for (int i = 0; list && i < list->GetCount(); ++i) parts << TreeShape(list->GetAt(i).Get());
  if (parts.isEmpty()) return text;
  return text + (repeats ? "{" + parts.join('|') + "}" : "[" + parts.join(',') + "]");
}

TEST_F(ServerInsideProjects, ADocumentsTreeIsTheSameOnTheServerAndItsEditsAreKeptThere) {
  Qel::CPtr<IProject> local = LocalProject();
  Qel::CPtr<IDocumentTemplate> definition = local->GetDocumentDefinitions()->GetAt(0);
  auto* pages = dynamic_cast<ISectionTemplate*>(definition->GetTemplateNodes()->CreateNode(7, "Pages").Get());
  pages->SetMaxCount(3);
  pages->GetFields()->CreateNode(TNT_Text, "Note");
  Qel::CPtr<IDocument> claim = local->GetBatches()->GetAt(0)->GetDocuments()->GetAt(0);
  claim->SetTemplate(definition.Get(), 0, 0);
  // Index 1 is the new "Pages" section, since "Front" was created before it. Setting the
  // definition has already given the document one instance, which the next line fills.
  Qel::CPtr<IDocumentNodes> instances = claim->GetRootNode()->GetChildren()->GetAt(1)->GetInstances();
  instances->GetAt(0)->GetChildren()->GetAt(0)->GetValue()->GetTextObject()->SetText("first", CF_Typed, 0);
  instances->InsertNew(-1)->GetChildren()->GetAt(0)->GetValue()->GetTextObject()->SetText("second", CF_Typed, 0);
  const QString uploaded = TreeShape(claim->GetRootNode().Get());
  ASSERT_EQ(uploaded, claim->GetName().Q() + "[Front,Pages{Pages[Note=first]|Pages[Note=second]}]");
  const Qel::CUnicodeString address =
      local->UploadToServer(Station(Server(), "dora", "dora-pass").Get(), "Trees on the server");

  Qel::CPtr<IProject> server = NewWorkspace();
  // Edited outside any task: by the set-up user, who holds the batch while it writes.
  server->OpenServerProject(Station(address.Q(), "dora", "dora-pass").Get());
  Qel::CPtr<IDocument> there = server->GetBatches()->GetAt(0)->GetDocuments()->GetAt(0);
  EXPECT_EQ(TreeShape(there->GetRootNode().Get()), uploaded);
  Qel::CPtr<IDocumentNodes> remote = there->GetRootNode()->GetChildren()->GetAt(1)->GetInstances();
  // Puts an empty instance in front of "first" and "second". That makes three, the largest number
  // allowed, so the next insertion has to be refused.
  remote->InsertNew(0);
  EXPECT_THROW(remote->InsertNew(-1), Qel::CError) << "at most three";
  // Removes "first", which the insertion moved to index 1. "second" takes its place there, and the
  // next line adds the mark after its six letters, giving "second!".
  remote->DeleteAt(1);
  remote->GetAt(1)->GetChildren()->GetAt(0)->GetValue()->GetTextObject()->InsertChar('!', 6, nullptr);
  // Two undos take back the typed mark and then the deletion. The refused insertion must not have
  // left a step of its own, or the second undo would be spent on it and "first" would stay
  // missing.
  server->GetUndoStack()->Undo();
  server->GetUndoStack()->Undo();
  const QString edited = TreeShape(there->GetRootNode().Get());
  // Expected is the uploaded tree with one empty instance in front. "Pages{" occurs once in the
  // text, because the instances are written with a square bracket, so the replacement hits a
  // single place.
  EXPECT_EQ(edited, QString(uploaded).replace("Pages{", "Pages{Pages[Note=]|"));

  Qel::CPtr<IProject> reader = NewWorkspace();
  reader->OpenServerProject(Station(address.Q(), "ben", "ben-pass").Get());
  EXPECT_EQ(TreeShape(reader->GetBatches()->GetAt(0)->GetDocuments()->GetAt(0)->GetRootNode().Get()), edited);
}

TEST_F(ServerInsideProjects, RuleErrorsAreStoredOnTheServerAndSeenByAnotherStation) {
  Qel::CPtr<IProject> local = LocalProject();
  Qel::CPtr<IDocumentTemplate> definition = local->GetDocumentDefinitions()->GetAt(0);
  Qel::CPtr<ITemplateNode> front = definition->GetTemplateNodes()->GetAt(0);
  front->GetChildNodes()->CreateNode(TNT_Text, "Sender");
  CRuleSettings required;
  required.fields = {"Sender"};
  required.message = "Who sent it?";
  SetRuleSettings(definition->GetRuleDefs()->Add("Sender needed", RuleTypeRequired).Get(), required);
  // The document gets the definition but no value for Sender, so the rule has something to find.
  // The rule is not checked before the upload; the error is produced on the server's project.
  local->GetBatches()->GetAt(0)->GetDocuments()->GetAt(0)->SetTemplate(definition.Get(), 0, 0);
  const Qel::CUnicodeString address =
      local->UploadToServer(Station(Server(), "dora", "dora-pass").Get(), "Rules on the server");

  Qel::CPtr<IProject> server = NewWorkspace();
  // Edited outside any task: by the set-up user, who holds the batch while it writes.
  server->OpenServerProject(Station(address.Q(), "dora", "dora-pass").Get());
  Qel::CPtr<IBatch> batch = server->GetBatches()->GetAt(0);
  Qel::CArray<Qel::CPtr<IDocument>> documents;
  documents.push_back(batch->GetDocuments()->GetAt(0));
  EXPECT_TRUE(batch->CheckRules(documents, nullptr));
  ASSERT_EQ(documents[0]->GetRuleErrors()->GetCount(), 1);

  Qel::CPtr<IProject> reader = NewWorkspace();
  reader->OpenServerProject(Station(address.Q(), "ben", "ben-pass").Get());
  Qel::CPtr<IDocument> seen = reader->GetBatches()->GetAt(0)->GetDocuments()->GetAt(0);
  EXPECT_TRUE(seen->HasRuleErrors());
  ASSERT_EQ(seen->GetRuleErrors()->GetCount(), 1);
  EXPECT_EQ(seen->GetRuleErrors()->GetAt(0)->GetText().Q(), "Who sent it?");
  ASSERT_TRUE(seen->GetRuleErrors()->GetAt(0)->GetTarget());
  // The error must still point to its field when another station reads it, not just carry its
  // text.
  EXPECT_EQ(seen->GetRuleErrors()->GetAt(0)->GetTarget()->GetName().Q(), "Sender");

  // A rule under test reads the server's values and leaves the stored errors as they are.
  Qel::CPtr<IRuleDef> rule = reader->GetDocumentDefinitions()->GetAt(0)->GetRuleDefs()->GetAt(0);
  EXPECT_EQ(TestRuleScript(seen.Get(), rule.Get(), "JScript", "").errors, QStringList{"Who sent it?"});
  // Still one and not two: the trial run returned its error to the caller without storing it
  // beside the first.
  EXPECT_EQ(seen->GetRuleErrors()->GetCount(), 1);
}

TEST_F(ServerInsideProjects, AFieldsDataTypeIsKeptOnTheServerAndDecidesItsValuesErrorsThere) {
  Qel::CPtr<IProject> local = LocalProject();
  Qel::CPtr<IDocumentTemplate> definition = local->GetDocumentDefinitions()->GetAt(0);
  Qel::CPtr<ITemplateNode> code =
      definition->GetTemplateNodes()->GetAt(0)->GetChildNodes()->CreateNode(TNT_Text, "Code");
  code->GetDataTypeParams()->GetTextValueDef()->SetMaxLength(4);
  Qel::CPtr<IDocument> claim = local->GetBatches()->GetAt(0)->GetDocuments()->GetAt(0);
  claim->SetTemplate(definition.Get(), 0, 0);
  // Five letters against a limit of four, so the value is too long under the settings that are
  // uploaded.
  claim->SetFieldValue(code->GetId(), "ABCDE", FVT_Text, true, {});
  const Qel::CUnicodeString address =
      local->UploadToServer(Station(Server(), "dora", "dora-pass").Get(), "Data types on the server");

  // The set-up user changes the data type on the server; another station reads the value by the new settings.
  Qel::CPtr<IProject> setup = NewWorkspace();
  setup->OpenServerProject(Station(address.Q(), "dora", "dora-pass").Get());
  // The search starts at the definition's top nodes yet finds "Code" inside the section "Front",
  // so it goes down into child nodes.
  Qel::CPtr<ITemplateNode> there = setup->GetDocumentDefinitions()->GetAt(0)->GetTemplateNodes()->FindByName("Code");
  EXPECT_EQ(there->GetDataTypeParams()->GetTextValueDef()->GetMaxLength(), 4);
  there->GetDataTypeParams()->GetTextValueDef()->SetAllowedValues({"ABCDE"});
  // A length of 0 sets no limit, as the valid five-letter value at the end shows. The value itself
  // is not written again; only the settings it is judged by change.
  there->GetDataTypeParams()->GetTextValueDef()->SetMaxLength(0);

  Qel::CPtr<IProject> reader = NewWorkspace();
  reader->OpenServerProject(Station(address.Q(), "ben", "ben-pass").Get());
  Qel::CPtr<ITemplateNode> read = reader->GetDocumentDefinitions()->GetAt(0)->GetTemplateNodes()->FindByName("Code");
  EXPECT_EQ(read->GetDataTypeParams()->GetTextValueDef()->GetAllowedValues().size(), 1u);
  Qel::CPtr<IDocument> value = reader->GetBatches()->GetAt(0)->GetDocuments()->GetAt(0);
  EXPECT_TRUE(value->GetFieldValue(read->GetId())->IsValid()) << "no longer too long, and an allowed value";
}

TEST_F(ServerInsideProjects, HowAFormShowsAFieldIsKeptOnTheServer) {
  Qel::CPtr<IProject> local = LocalProject();
  Qel::CPtr<IDocumentTemplate> definition = local->GetDocumentDefinitions()->GetAt(0);
  Qel::CPtr<ITemplateNode> code =
      definition->GetTemplateNodes()->GetAt(0)->GetChildNodes()->CreateNode(TNT_Text, "Code");
  // Title, greyed and shown are set before the upload and checked after it; then title and shown
  // are changed on the server while greyed is left alone.
  code->SetTitle("Customer code");
  code->SetGreyed(true);
  code->SetShownOnForm(false);
  const Qel::CUnicodeString address =
      local->UploadToServer(Station(Server(), "dora", "dora-pass").Get(), "Captions on the server");

  // The set-up user changes the caption's font on the server; another station reads it.
  Qel::CPtr<IProject> setup = NewWorkspace();
  setup->OpenServerProject(Station(address.Q(), "dora", "dora-pass").Get());
  Qel::CPtr<ITemplateNode> there = setup->GetDocumentDefinitions()->GetAt(0)->GetTemplateNodes()->FindByName("Code");
  EXPECT_EQ(there->GetTitle().Q(), "Customer code");
  EXPECT_TRUE(there->IsGreyed());
  EXPECT_FALSE(there->IsShownOnForm());
  there->SetShownOnForm(true);
  there->GetFormStyle()->GetCaptionFont()->SetSize(16);
  there->SetTitle("Code of the customer");

  Qel::CPtr<IProject> reader = NewWorkspace();
  reader->OpenServerProject(Station(address.Q(), "ben", "ben-pass").Get());
  Qel::CPtr<ITemplateNode> read = reader->GetDocumentDefinitions()->GetAt(0)->GetTemplateNodes()->FindByName("Code");
  EXPECT_EQ(read->GetTitle().Q(), "Code of the customer");
  EXPECT_EQ(read->GetFormStyle()->GetCaptionFont()->GetSize(), 16);
  // Nobody wrote this one on the server, so it shows that storing the title, the font and the
  // shown flag did not reset the node's other settings.
  EXPECT_TRUE(read->IsGreyed());
  EXPECT_TRUE(read->IsShownOnForm()) << "put back on the form on the server";
}

}  // namespace

}  // namespace QV_FILE_NS
