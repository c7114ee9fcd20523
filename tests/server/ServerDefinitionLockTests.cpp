// A definition held for writing by one station of a server project is held on the server: a second station's
// property pages neither commit nor write it, their Apply names it, and once the first lets it go the second's Apply
// lands. The server's lock table is the functions' alone: a login at work neither takes nor moves another's lock.

#include "Dialogs/DefinitionPages/DefinitionPages.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "Dialogs/SettingsPages/SettingsPageRegistry.h"
#include "EngineDefinitionSettings.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineServer.h"
#include "EngineSync.h"
#include "QelError.h"
#include "QelMessage.h"
#include "TestSupport.h"
#include "server/PgConnection.h"

#include <QWidget>
#include <gtest/gtest.h>

#include "ServerStation.h"
#include "ServerInsideSupport.h"

namespace QvServerTest {
// Defined in another source file; the namespace and parameter list here have to match that
// definition for the tests to link.
FormsController::Server::CPgConnection& Admin();
}

namespace QV_FILE_NS {

using namespace FormsController;
using QvServerTest::Admin;

namespace {

QString LockServer() { return QvServerTest::ServerAddress(); }

// Runs the callable and gives back the key of the Qel::CError it throws. When nothing is thrown
// the answer is "no error", so a comparison with an expected key fails with a readable text. An
// exception of another type is not caught here and ends the test.
template <class F>
QString LockErrorOf(F&& f) {
  try {
    f();
  } catch (const Qel::CError& e) {
    return e.Key().Q();
  }
  return QStringLiteral("no error");
}

// Looks the definition up by a linear scan over the project's list. ADD_FAILURE does not stop the
// test, so a null pointer can come back; the test body checks its three results with ASSERT_TRUE
// before it uses them.
Qel::CPtr<IDocumentTemplate> Named(IProject* project, const char* name) {
  const Qel::CPtr<IDocumentTemplatesDB> list = project->GetDocumentDefinitions();
  for (int i = 0; i < list->GetCount(); ++i)
    if (list->GetAt(i)->GetName() == name) return list->GetAt(i);
  ADD_FAILURE() << "no definition " << name;
  return nullptr;
}

class ServerInsideDefinitionLocks : public testing::Test {
protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp and keeps the test body from running, so nothing below is
    // reached without the variable.
    if (!qEnvironmentVariableIsSet("QV_SERVER_INSIDE"))
      GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
    RegisterEngineClasses();
    RegisterSettingsPages();
    Admin();
    // Both logins get the same role. A refusal in the test therefore comes from who holds the
    // lock, not from a difference in rights.
    QvServerTest::MakeLogins({{"lena", "qv_setup"}, {"lorenz", "qv_setup"}});
  }
  // The General page of a sheet over the definitions, as Definition ▸ Properties opens it.
  static CDocumentTemplateGeneralPage* GeneralPage(CSettingsDialog& sheet) {
    // Finds the page by its resource name, not by a fixed index, and makes it the active one
    // before handing it out. Null means that no page has that name or that it is of another class,
    // which is why callers assert the result.
    for (int i = 0; i < sheet.GetPageCount(); ++i)
      if (sheet.GetSettingsPage(i)->GetName() == "IDD_SH_PROP_DOCUMENT_TEMPLATE") {
        sheet.SetActivePage(i);
        return dynamic_cast<CDocumentTemplateGeneralPage*>(sheet.GetSettingsPage(i));
      }
    return nullptr;
  }
  static Qel::CArray<Qel::CPtr<Qel::IObject>> Objects(std::initializer_list<IDocumentTemplate*> definitions) {
    Qel::CArray<Qel::CPtr<Qel::IObject>> list;
    for (IDocumentTemplate* definition : definitions) list.Add(Qel::CPtr<Qel::IObject>(definition));
    return list;
  }

  // The message handler and the host widget are fixture members, so they outlive the sheets, which
  // are locals of the test body and are created over the host.
  QvTest::CScriptedMessages messages;
  QWidget host;
};

}  // namespace

// Two open projects in one process play the two stations. The second takes the letter, the first
// is refused by the page, by the engine and by plain SQL in turn, and then the same sheet applies
// again after the release. The steps depend on each other: the SQL part needs the letter still
// held, and the last Apply needs it free.
TEST_F(ServerInsideDefinitionLocks, ADefinitionTheSecondStationHoldsIsNotCommittedUntilItLetsGo) {
  const QString folder = QvTest::NewTempDir();
  Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  local->CreateProject(folder, "Locked definitions", 0);
  local->GetDocumentDefinitions()->AddNew("Invoice");
  local->GetDocumentDefinitions()->AddNew("Letter");
  // The upload goes to the server's address and returns another one, which names the project; that
  // second address is what the stations open.
  const QString address =
      local->UploadToServer(QvServerTest::StationAs(LockServer(), "lena", "lena-pass").Get(), "Locked definitions").Q();
  local->CloseProject();

  Qel::CPtr<IProject> first = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  Qel::CPtr<IProject> second = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  first->OpenServerProject(QvServerTest::StationAs(address, "lena", "lena-pass").Get());
  second->OpenServerProject(QvServerTest::StationAs(address, "lorenz", "lorenz-pass").Get());
  // The objects letter and letterThere are the same definition on the server, seen through two
  // projects. The lock checks below compare the two views.
  const Qel::CPtr<IDocumentTemplate> invoice = Named(first.Get(), "Invoice");
  const Qel::CPtr<IDocumentTemplate> letter = Named(first.Get(), "Letter");
  const Qel::CPtr<IDocumentTemplate> letterThere = Named(second.Get(), "Letter");
  ASSERT_TRUE(invoice && letter && letterThere);

  // The second station's own General page over the letter holds it, on the server.
  auto held = std::make_unique<CSettingsDialog>(Objects({letterThere.Get()}), false, letterThere->GetUndoStack().Get());
  // The sheet is kept in a unique_ptr because its destruction is what frees the letter, and that
  // has to happen in the middle of the test while the other sheet is still open.
  ASSERT_TRUE(held->Create(&host));
  ASSERT_TRUE(GeneralPage(*held));
  EXPECT_TRUE(letterThere->IsLockedByCaller());
  EXPECT_TRUE(letter->IsLocked()) << "the first station sees the second's lock";
  EXPECT_FALSE(letter->IsLockedByCaller());

  {
    CSettingsDialog sheet(Objects({invoice.Get(), letter.Get()}), false, invoice->GetUndoStack().Get());
    ASSERT_TRUE(sheet.Create(&host));
    CDocumentTemplateGeneralPage* page = GeneralPage(sheet);
    ASSERT_TRUE(page);
    // ASSERT and not EXPECT, because the next line indexes element 0.
    ASSERT_EQ(page->GetCommitSet().Definitions().GetSize(), 1) << "the letter is not the first station's to commit";
    EXPECT_EQ(page->GetCommitSet().Definitions()[0].Get(), invoice.Get());
    // The note is typed once. It stays in the page after the refused Apply, so the later Apply can
    // succeed without typing it again.
    page->SetDlgItemText(CDocumentTemplateGeneralPage::IDC_NOTE, "checked");
    EXPECT_FALSE(sheet.ApplyChanges());
    // Calling back() on an empty list is undefined, so an absent message has to stop the test
    // here.
    ASSERT_FALSE(messages.Records().empty());
    EXPECT_EQ(messages.Records().back().text.Q(),
              Qel::CMessage("ERR_EN_OBJECT_LOCKED", Qel::CUnicodeString("Letter")).Q());
    EXPECT_EQ(GetDefinitionSettings(invoice.Get()).note, "") << "nothing is written when one is refused";
    // Not the page alone: the engine refuses the first station's writes to it, and a deletion.
    EXPECT_EQ(LockErrorOf([&] { letter->SetDisabled(true); }), QStringLiteral("ERR_EN_OBJECT_LOCKED"));
    // The refusal comes from the constructor: a writer that cannot get the lock never comes into
    // being, so there is nothing to undo afterwards.
    EXPECT_EQ(LockErrorOf([&] { CSyncPotentialWriter other(letter.Get()); }), QStringLiteral("ERR_EN_OBJECT_LOCKED"));
    Qel::CArray<Qel::CPtr<IDocumentTemplate>> doomed;
    doomed.Add(letter);
    EXPECT_EQ(LockErrorOf([&] { first->GetDocumentDefinitions()->DeleteTemplates(doomed); }),
              QStringLiteral("ERR_EN_OBJECT_LOCKED"));
    EXPECT_FALSE(letter->IsLockedByCaller()) << "a refused lock is not kept in this process either";

    // Plain SQL as the first station's login neither takes nor moves the second's lock.
    // (The first station's page holds the invoice the same way.)
    EXPECT_EQ(Admin().Exec("SELECT count(*) FROM public.qv_locks WHERE kind = 'T'").Text(0, 0), "2");
    // Read through the admin connection to learn the project, the object and above all the
    // holder's ticket. The cases below then try what the first station's login can do even when it
    // knows that ticket.
    const Server::CPgResult lock = Admin().Exec(
        "SELECT l.project_id, l.object_id, l.ticket_id FROM public.qv_locks l WHERE l.kind = 'T' AND l.object_id = $1",
        {QString::number(letter->GetId())});
    ASSERT_EQ(lock.Rows(), 1);
    const QString projectId = lock.Text(0, 0), objectId = lock.Text(0, 1), ticket = lock.Text(0, 2);
    // A plain database connection under the first station's login, past the engine's own checks,
    // so what refuses here is the server itself. The port comes from PGPORT, which reads as 0 when
    // it is not set.
    Server::CPgConnection direct;
    QString message;
    ASSERT_EQ(direct.Connect(
                  Server::CPgLogin{QStringLiteral("localhost"), qEnvironmentVariableIntValue("PGPORT"),
                                   QStringLiteral("qvserver"), QStringLiteral("lena"), QStringLiteral("lena-pass")},
                  message),
              Server::TPgConnectResult::Connected)
        << message.toStdString();
    // A ticket of the login's own, properly acquired, so that the cases using it are not refused
    // merely for naming a ticket that does not exist.
    const QString own = direct.Exec("SELECT ticket_id FROM public.qv_acquire_ticket(5, 0)").Text(0, 0);
    struct CCase {
      const char* what;
      const char* sql;
      QStringList params;
    };
    // The first three go at the table directly, the last one through the locking function with
    // somebody else's ticket. The UPDATE and the DELETE have no WHERE, so if they were allowed
    // they would reach every row, the second station's lock among them.
    const CCase cases[] = {
        {"move it to one's own ticket", "UPDATE public.qv_locks SET ticket_id = $1", {own}},
        {"delete it", "DELETE FROM public.qv_locks", {}},
        {"take a second one",
         "INSERT INTO public.qv_locks (project_id, kind, object_id, ticket_id) "
         "VALUES ($1, 'T', $2, $3)",
         {projectId, QString::number(invoice->GetId()), own}},
        {"take it under the holder's ticket",
         "SELECT public.qv_lock_object($1, $2, 'T', $3, 'here')",
         {ticket, projectId, objectId}},
    };
    // Each case has to end in a CPgFailure; c.what tells in the output which one got through.
    for (const CCase& c : cases) {
      bool refused = false;
      try {
        direct.Exec(c.sql, c.params);
      } catch (const Server::CPgFailure&) {
        refused = true;
      }
      EXPECT_TRUE(refused) << c.what;
    }
    // Letting go of another's lock lets go of nothing, and one's own ticket gets the holder's name back.
    direct.Exec("SELECT public.qv_unlock_object($1, $2, 'T', $3)", {ticket, projectId, objectId});
    // A lock request under one's own ticket does not throw when another holds the object; it
    // answers with the holder as login@machine. Both stations run in this process, so the machine
    // part is this computer's name.
    EXPECT_EQ(
        direct.Exec("SELECT public.qv_lock_object($1, $2, 'T', $3, 'here')", {own, projectId, objectId}).Text(0, 0),
        QStringLiteral("lorenz@") + QSysInfo::machineHostName());
    // The row still carries the ticket read earlier, so neither the unlock nor the lock request
    // before it changed the holder.
    EXPECT_EQ(Admin()
                  .Exec("SELECT ticket_id FROM public.qv_locks WHERE kind = 'T' AND object_id = $1", {objectId})
                  .Text(0, 0),
              ticket);
    direct.Exec("SELECT public.qv_release_ticket($1)", {own});
    direct.Close();

    // The second station lets go: the first one's Apply lands.
    held.reset();
    EXPECT_FALSE(letter->IsLocked());
    // The refusal of the first Apply is still recorded; without clearing it the check for no
    // messages below would fail.
    messages.Handler().Clear();
    ASSERT_TRUE(sheet.ApplyChanges());
    EXPECT_TRUE(messages.Records().empty());
    sheet.DestroyWindow();
  }
  EXPECT_FALSE(invoice->IsLocked()) << "the page's locks go with it, on the server too";
  // There were two such rows while both sheets were open: the letter's went with held, the
  // invoice's with the sheet of the block above.
  EXPECT_EQ(Admin().Exec("SELECT count(*) FROM public.qv_locks WHERE kind = 'T'").Text(0, 0), "0");
  first->CloseProject();
  second->CloseProject();

  // A third project, opened after both stations have closed, so the notes are read from the server
  // and not from an object that wrote them.
  Qel::CPtr<IProject> reopened = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  reopened->OpenServerProject(QvServerTest::StationAs(address, "lorenz", "lorenz-pass").Get());
  EXPECT_EQ(GetDefinitionSettings(Named(reopened.Get(), "Invoice").Get()).note, "checked");
  // The letter was left out of the commit set when the sheet was opened, yet it has the note as
  // well: the second Apply covers both definitions the sheet was opened over.
  EXPECT_EQ(GetDefinitionSettings(Named(reopened.Get(), "Letter").Get()).note, "checked");
  reopened->CloseProject();
}

}  // namespace QV_FILE_NS
