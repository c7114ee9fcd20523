// The definition list, the new-section wizard and the definition wizard on a server project: what the set-up station
// renames, switches off, imports, deletes, copies and moves in the list is what another station reads, a section
// whose creation fails half way is nowhere on the server, and a definition made in the wizard is read whole.

#include "Dialogs/Project/DocumentDefinitionList.h"
#include "Dialogs/Project/DocumentTemplateWizard.h"
#include "Dialogs/Project/NewSectionWizard.h"
#include "EngineDefinitionSettings.h"
#include "EngineDefinitionFiles.h"
#include "EngineDefinitionList.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineServer.h"
#include "EngineSync.h"
#include "Explorer/Frames/ProjectExplorerFrame.h"
#include "QelMessage.h"
#include "TestSupport.h"
#include "WexCmdTarget.h"
#include "WexMenu.h"
#include "server/PgConnection.h"
#include "ServerInsideSupport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QWizard>
#include <QAbstractButton>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <memory>

namespace QvServerTest {
FormsController::Server::CPgConnection& Admin();
}

namespace QV_FILE_NS {

using namespace FormsController;
using QvServerTest::Admin;
using QvServerTest::Connection;
using QvServerTest::Inside;
using QvServerTest::ServerAddress;

namespace {

// Names come in list order, with " (off)" after a disabled one, so a single comparison checks the
// names, their order and which are switched off.
QStringList ServerDefNames(IDocumentTemplatesDB* definitions) {
  QStringList names;
  for (int i = 0; i < definitions->GetCount(); i++)
    names << definitions->GetAt(i)->GetName().Q() + (definitions->GetAt(i)->IsDisabled() ? " (off)" : "");
  return names;
}

// The definition file the import is given.
class CServerDefListFile : public IProjectExplorerDialogs {
public:
  // Building the object puts it in as the explorer's dialogs and keeps the one it replaced; the
  // destructor puts that back. It must therefore live until the command that asks for a file has
  // returned, and nested ones must go in reverse order. m_file is declared before m_previous, so
  // the path is already set when the object is put in.
  explicit CServerDefListFile(QString file) : m_file(std::move(file)), m_previous(SetProjectExplorerDialogs(this)) {}
  ~CServerDefListFile() override { SetProjectExplorerDialogs(m_previous); }
  QStringList ChooseImageFiles(Wex::HWND, Qel::CPtr<IImageGroupingOptions>&,
                               Qel::CPtr<IImageLoadingOptions>&) override {
    // The questions the tests do not script answer that nothing was chosen: an empty list here, -1
    // for the scanner and false for the batch type.
    return {};
  }
  int ChooseScanner(Wex::HWND, const QStringList&) override { return -1; }
  bool ChooseBatchType(Wex::HWND, IBatchTypes*, int64_t&) override { return false; }
  bool ChooseDefinitionFile(Wex::HWND, int& kind, QString& path) override {
    kind = 3;
    path = m_file;
    // True means a choice was made, so the caller goes on with the kind and path filled in above.
    return true;
  }

private:
  QString m_file;
  IProjectExplorerDialogs* m_previous;
};

// Runs only inside the throw-away cluster. Every test signs in as delia, a login of the role
// qv_setup, both to upload a project and to open it again from each station.
class ServerInsideDefinitionList : public testing::Test {
protected:
  void SetUp() override {
    // The skip returns from SetUp at once, so outside the cluster no server connection is tried
    // and no login is made.
    if (!Inside()) GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
    RegisterEngineClasses();
    Admin();
    QvServerTest::MakeLogins({{"delia", "qv_setup"}});
  }
  // Answers are queued here before the command that asks for them, and what was shown is read back
  // from the records. As a member it exists before the test body starts and outlives all dialogs
  // made in it.
  QvTest::CScriptedMessages messages;
};

}  // namespace

// One dialog session renames, switches off, deletes and imports; then two sections are made, one
// of them failing. The result is checked first on the station that made the changes and then in a
// freshly opened project, which has only the server to read from.
TEST_F(ServerInsideDefinitionList, WhatTheListChangesIsWhatAnotherStationReads) {
  const QString folder = QvTest::NewTempDir();
  const QString exported = QDir(folder).filePath("Order.qvdot");
  {
    Qel::CPtr<IProject> other = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    other->CreateProject(QvTest::NewTempDir(), "Other", 0);
    const Qel::CPtr<IDocumentTemplate> order = other->GetDocumentDefinitions()->AddNew("Order");
    // The definition to import comes from a separate local project, so that Order is unknown to
    // the uploaded project until the import brings it in.
    ExportDefinitionToFile(*other->GetDocumentDefinitions(), order.Get(), exported);
    other->CloseProject();
  }
  Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  local->CreateProject(folder, "Definitions", 0);
  local->GetDocumentDefinitions()->AddNew("Invoice");
  local->GetDocumentDefinitions()->AddNew("Claim");
  local->GetDocumentDefinitions()->AddNew("Old");
  // The upload goes to the server's general address and returns the project's own; stations open
  // the project with that second address.
  const QString address = local->UploadToServer(Connection(ServerAddress(), "delia").Get(), "Definitions").Q();
  local->CloseProject();

  Qel::CPtr<IProject> station = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  station->OpenServerProject(Connection(address, "delia").Get());
  // A plain pointer that holds no reference: it is used only while the station's project is open.
  IDocumentTemplatesDB* definitions = station->GetDocumentDefinitions().Get();
  {
    CTemplateListDlg dialog(definitions, nullptr, false);
    dialog.show();
    CTemplateListCtrl* list = dialog.GetList();
    // The name is typed with a tab in it, and the stored name is expected without it:
    // "Invoice\t2024" becomes "Invoice2024".
    list->topLevelItem(0)->setText(CTemplateListCtrl::COL_NAME, "Invoice\t2024");
    list->clearSelection();
    list->topLevelItem(1)->setSelected(true);
    list->setFocus();
    // Space switches the selected definition off. The key goes to the list, which is why only the
    // claim's row is selected and the list has the focus first.
    QTest::keyClick(list, Qt::Key_Space);
    list->clearSelection();
    list->topLevelItem(2)->setSelected(true);
    // The deletion asks for confirmation while the command runs, so the answer has to be queued
    // beforehand.
    messages.Handler().PushAnswer(Qel::IDYES);
    dialog.RunCommand(CTemplateListDlg::ID_DELETE);
    // Stays in place until the end of the block, so the import on the next line gets the exported
    // file without a real file dialog.
    CServerDefListFile file(exported);
    dialog.RunCommand(CTemplateListDlg::ID_IMPORT);
    dialog.hide();
  }
  // From Invoice, Claim, Old: the first is renamed, the second switched off, the third deleted,
  // and the imported Order comes last.
  EXPECT_EQ(ServerDefNames(definitions), (QStringList{"Invoice2024", "Claim (off)", "Order"}));

  // A section whose second image cannot be taken is not made, here or on the server.
  const Qel::CPtr<IDocumentTemplate> claim = definitions->GetAt(1);
  // Counted rather than taken as zero, since a definition may already hold a section when it is
  // made.
  const int sectionsBefore = claim->GetTemplateNodes()->GetCount();
  QImage image(400, 500, QImage::Format_RGB32);
  image.fill(Qt::white);
  const QString good = QDir(folder).filePath("page.png");
  ASSERT_TRUE(image.save(good));
  // The first image is good and none.png is never written, so the failure comes with a usable page
  // already given. That is the case where a half-made section could stay behind.
  EXPECT_THROW(CSectionTemplateWizard::CreateSectionWithImages(claim.Get(), "Back", {good, folder + "/none.png"}),
               Qel::CException);
  EXPECT_EQ(claim->GetTemplateNodes()->GetCount(), sectionsBefore);
  const Qel::CPtr<ISectionTemplate> made =
      CSectionTemplateWizard::CreateSectionWithImages(claim.Get(), "Front", {good});
  ASSERT_TRUE(made);

  Qel::CPtr<IProject> reader = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  reader->OpenServerProject(Connection(address, "delia").Get());
  EXPECT_EQ(ServerDefNames(reader->GetDocumentDefinitions().Get()),
            (QStringList{"Invoice2024", "Claim (off)", "Order"}));
  const Qel::CPtr<ITemplateNodes> readSections = reader->GetDocumentDefinitions()->GetAt(1)->GetTemplateNodes();
  // Exactly one more than before: Front was added, and the failed Back left nothing on the server.
  EXPECT_EQ(readSections->GetCount(), sectionsBefore + 1);
  EXPECT_FALSE(readSections->FindByName("Back"));
  ASSERT_TRUE(readSections->FindByName("Front"));
  reader->CloseProject();
  station->CloseProject();
}

// Walks through the wizard as a user would, then reads the definition from a second project: its
// note, its one section and the order of its pages.
TEST_F(ServerInsideDefinitionList, ADefinitionMadeInTheWizardIsWhatAnotherStationReads) {
  const QString folder = QvTest::NewTempDir();
  Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  local->CreateProject(folder, "Wizard", 0);
  const QString address = local->UploadToServer(Connection(ServerAddress(), "delia").Get(), "Wizard").Q();
  local->CloseProject();
  QStringList images;
  for (int i = 0; i < 2; ++i) {
    // The widths differ by one pixel, 400 for page1.png and 401 for page2.png, so that the pages
    // can be told apart when they are read back.
    QImage image(400 + i, 500, QImage::Format_RGB32);
    image.fill(Qt::white);
    images << QDir(folder).filePath(QString("page%1.png").arg(i + 1));
    ASSERT_TRUE(image.save(images.back()));
  }
  Qel::CPtr<IProject> station = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  station->OpenServerProject(Connection(address, "delia").Get());
  {
    CDocumentTemplateWizard wizard(nullptr, station.Get());
    wizard.show();
    wizard.NameEdit()->setText("Claim");
    wizard.DescriptionEdit()->setText("Car claims");
    wizard.next();
    wizard.Images()->FilesButton()->setChecked(true);
    // The files are given in reverse, page2 before page1, while the checks below expect the 400
    // wide page first: the pages must not simply follow the order given.
    wizard.Images()->SetImageFiles({images[1], images[0]});
    wizard.next();
    wizard.FieldKindBox(5)->setChecked(false);
    wizard.button(QWizard::FinishButton)->click();
    ASSERT_TRUE(wizard.GetResult());
  }
  Qel::CPtr<IProject> reader = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  reader->OpenServerProject(Connection(address, "delia").Get());
  ASSERT_EQ(ServerDefNames(reader->GetDocumentDefinitions().Get()), QStringList{"Claim"});
  const Qel::CPtr<IDocumentTemplate> claim = reader->GetDocumentDefinitions()->GetAt(0);
  EXPECT_EQ(GetDefinitionSettings(claim.Get()).note, "Car claims");
  // Both images become pages of a single section, not a section each.
  ASSERT_EQ(claim->GetTemplateNodes()->GetCount(), 1);
  auto* section = dynamic_cast<ISectionTemplate*>(claim->GetTemplateNodes()->GetAt(0).Get());
  ASSERT_TRUE(section);
  ASSERT_EQ(section->GetPageTemplates()->GetCount(), 2);
  EXPECT_EQ(section->GetPageTemplates()->GetAt(0)->GetImageSize().width(), 400);
  EXPECT_EQ(section->GetPageTemplates()->GetAt(1)->GetImageSize().width(), 401);
  reader->CloseProject();
  station->CloseProject();
}

// The claim is filled with parts of several kinds before it is copied, because a copy that took
// only the name would pass a check of the list alone. Ids are compared as well, to tell the copy
// from its source.
TEST_F(ServerInsideDefinitionList, ACopyAndANewOrderMadeInTheListAreWhatAnotherStationReads) {
  const QString folder = QvTest::NewTempDir();
  Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  local->CreateProject(folder, "Copies", 0);
  for (const char* name : {"Invoice", "Claim", "Receipt"}) local->GetDocumentDefinitions()->AddNew(name);
  const QString address = local->UploadToServer(Connection(ServerAddress(), "delia").Get(), "Copies").Q();
  local->CloseProject();

  Qel::CPtr<IProject> station = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  station->OpenServerProject(Connection(address, "delia").Get());
  IDocumentTemplatesDB* definitions = station->GetDocumentDefinitions().Get();
  // The claim holds a section with a page image and a field, and a registration parameter.
  const Qel::CPtr<IDocumentTemplate> claim = definitions->GetAt(1);
  QImage image(300, 420, QImage::Format_RGB32);
  image.fill(Qt::white);
  const QString page = QDir(folder).filePath("page.png");
  ASSERT_TRUE(image.save(page));
  const Qel::CPtr<ISectionTemplate> front =
      CSectionTemplateWizard::CreateSectionWithImages(claim.Get(), "Front", {page});
  ASSERT_TRUE(front);
  front->GetFields()->CreateNode(TNT_Text, "Total");
  claim->GetRegistrationParameterDefs()->Add("Client");
  // Taken from the station before the copy is made, to be compared byte for byte with the page
  // image the reader gets from the copy.
  const QByteArray imageData = front->GetPageTemplates()->GetAt(0)->GetImageData();
  {
    CTemplateListDlg dialog(definitions, nullptr, false);
    dialog.show();
    CTemplateListCtrl* list = dialog.GetList();
    // Real mouse clicks are used here, so the row's position is worked out in the coordinates of
    // the list's viewport, which receives the click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(1)).center());
    QTest::mouseClick(dialog.CommandButton(CTemplateListDlg::ID_COPY), Qt::LeftButton);
    // The copy comes last and selected; three times up puts it first.
    QTest::mouseClick(dialog.CommandButton(CTemplateListDlg::ID_MOVE_UP), Qt::LeftButton);
    // Each click moves whatever row is selected, so the selection has to travel with the copy:
    // from index 3 to 2, 1 and then 0.
    QTest::mouseClick(dialog.CommandButton(CTemplateListDlg::ID_MOVE_UP), Qt::LeftButton);
    QTest::mouseClick(dialog.CommandButton(CTemplateListDlg::ID_MOVE_UP), Qt::LeftButton);
    dialog.hide();
  }
  // Copying and moving must neither ask nor report anything; no answer was queued for them.
  EXPECT_TRUE(messages.Records().empty());
  ASSERT_EQ(ServerDefNames(definitions), (QStringList{"Copy of Claim", "Invoice", "Claim", "Receipt"}));
  const int64_t copyId = definitions->GetAt(0)->GetId();
  EXPECT_NE(copyId, claim->GetId());

  Qel::CPtr<IProject> reader = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  reader->OpenServerProject(Connection(address, "delia").Get());
  IDocumentTemplatesDB* read = reader->GetDocumentDefinitions().Get();
  EXPECT_EQ(ServerDefNames(read), (QStringList{"Copy of Claim", "Invoice", "Claim", "Receipt"}));
  // The same id as on the station shows that the first definition is the copy itself, not another
  // one that happens to bear its name.
  ASSERT_EQ(read->GetAt(0)->GetId(), copyId);
  const Qel::CPtr<ITemplateNode> copied = read->GetAt(0)->GetTemplateNodes()->FindByName("Front");
  ASSERT_TRUE(copied);
  // The copied section has an id of its own, so changing it cannot be taken for a change to the
  // source's section.
  EXPECT_NE(copied->GetId(), front->GetId());
  auto* section = dynamic_cast<ISectionTemplate*>(copied.Get());
  ASSERT_TRUE(section);
  EXPECT_TRUE(section->GetFields()->FindByName("Total"));
  ASSERT_EQ(section->GetPageTemplates()->GetCount(), 1);
  EXPECT_EQ(section->GetPageTemplates()->GetAt(0)->GetImageData(), imageData);
  ASSERT_EQ(read->GetAt(0)->GetRegistrationParameterDefs()->GetCount(), 1);
  EXPECT_EQ(read->GetAt(0)->GetRegistrationParameterDefs()->GetAt(0)->GetName(), "Client");
  // The source keeps its own parts.
  EXPECT_EQ(read->GetAt(2)->GetId(), claim->GetId());
  // The source is now at index 2, pushed down by the copy, and its section still has the id it had
  // before copying.
  EXPECT_EQ(read->GetAt(2)->GetTemplateNodes()->FindByName("Front")->GetId(), front->GetId());
  reader->CloseProject();
  station->CloseProject();
}

// The rows' context menu, as a right click opens it, choosing the command's item.
void ChooseFromServerDefListMenu(CTemplateListCtrl* list, Wex::UINT command) {
  // The driver stands in for the menu on screen and returns the action to run. A disabled or
  // absent command gives null, so nothing is chosen; the helper does not report that, and callers
  // have to check the outcome.
  const Wex::TPopupMenuDriver previous = Wex::SetPopupMenuDriver([&](QMenu* menu) -> QAction* {
    for (QAction* action : menu->actions())
      if (Wex::GetActionCommand(action) == command && action->isEnabled()) return action;
    return nullptr;
  });
  // The list must have a selected row when this is called, as the first selected one sets where
  // the click lands.
  const QPoint at = list->visualItemRect(list->selectedItems().front()).center();
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
  QApplication::sendEvent(list->viewport(), &event);
  // sendEvent returns only after the event is handled, so the menu has been dealt with by now. The
  // driver refers to the local command parameter and must not stay in place after the return.
  Wex::SetPopupMenuDriver(previous);
}

// Field names of the section Front in their order. Without such a section the answer is "no
// section", which makes a comparison fail with a readable text instead of going through a null
// pointer.
QStringList ServerDefFields(IDocumentTemplate* definition) {
  QStringList names;
  auto* section = dynamic_cast<ISectionTemplate*>(definition->GetTemplateNodes()->FindByName("Front").Get());
  if (!section) return {"no section"};
  for (int i = 0; i < section->GetFields()->GetCount(); i++) names << section->GetFields()->GetAt(i)->GetName().Q();
  return names;
}

// Takes one definition through two rounds. In the first it is opened and given the field Tax,
// publishing is refused while a second station holds it, and the change is discarded. In the
// second it is opened again, given Note and published. A reader must then see Total and Note, but
// no Tax.
TEST_F(ServerInsideDefinitionList, PublishAndDiscardWaitForASecondStationsHoldAndAreWhatAReaderReads) {
  Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  local->CreateProject(QvTest::NewTempDir(), "CheckOut", 0);
  {
    const Qel::CPtr<IDocumentTemplate> invoice = local->GetDocumentDefinitions()->AddNew("Invoice");
    Qel::CPtr<ITemplateNodes> sections = invoice->GetTemplateNodes();
    // A new definition may or may not come with a section; one is made only if there is none, and
    // the first is then named Front either way.
    if (sections->GetCount() == 0) sections->CreateNode(TNT_Section, "Front");
    sections->GetAt(0)->SetName("Front");
    dynamic_cast<ISectionTemplate*>(sections->GetAt(0).Get())->GetFields()->CreateNode(TNT_Text, "Total");
    local->GetDocumentDefinitions()->AddNew("Claim");
  }
  const QString address = local->UploadToServer(Connection(ServerAddress(), "delia").Get(), "CheckOut").Q();
  local->CloseProject();

  Qel::CPtr<IProject> station = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  station->OpenServerProject(Connection(address, "delia").Get());
  IDocumentTemplatesDB* definitions = station->GetDocumentDefinitions().Get();
  // Kept to show later that discarding and publishing leave the field itself in place, not a new
  // one of the same name.
  const int64_t total = definitions->GetAt(0)->GetTemplateNodes()->FindByName("Total")->GetId();
  // Opening from the list is what checks the definition out, as the assertion after the first call
  // shows. Both rounds need this before they change any fields.
  const auto openFirst = [&] {
    CTemplateListDlg dialog(definitions, nullptr, true);
    dialog.show();
    CTemplateListCtrl* list = dialog.GetList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
    QTest::mouseClick(dialog.CommandButton(CTemplateListDlg::ID_OPEN), Qt::LeftButton);
    EXPECT_EQ(dialog.GetTemplateToOpen().Get(), definitions->GetAt(0).Get());
  };
  openFirst();
  ASSERT_TRUE(definitions->IsCheckedOut(0));
  dynamic_cast<ISectionTemplate*>(definitions->GetAt(0)->GetTemplateNodes()->FindByName("Front").Get())
      ->GetFields()
      ->CreateNode(TNT_Text, "Tax");

  // A second station sees it checked out and holds it, as its editor or its pages do.
  Qel::CPtr<IProject> second = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  second->OpenServerProject(Connection(address, "delia").Get());
  EXPECT_TRUE(second->GetDocumentDefinitions()->IsCheckedOut(0));
  // Held through a pointer so that it can be let go in the middle of the dialog session below,
  // while the second project stays open.
  auto hold = std::make_unique<CSyncPotentialWriter>(second->GetDocumentDefinitions()->GetAt(0).Get(), 1);
  {
    CTemplateListDlg dialog(definitions, nullptr, false);
    dialog.show();
    CTemplateListCtrl* list = dialog.GetList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
    // The question is answered yes, so it is the other station's hold that stops the publishing,
    // not the user.
    messages.Handler().PushAnswer(Qel::IDYES);
    QTest::mouseClick(dialog.CommandButton(CTemplateListDlg::ID_PUBLISH), Qt::LeftButton);
    ASSERT_FALSE(messages.Records().empty());
    EXPECT_TRUE(messages.Records().back().text.Q().contains("Invoice"))
        << "the message names the held definition: " << messages.Records().back().text.Q().toStdString();
    EXPECT_TRUE(definitions->IsCheckedOut(0)) << "nothing published while the other station holds it";
    // Let go: the changes are discarded from the context menu.
    hold.reset();
    messages.Handler().PushAnswer(Qel::IDYES);
    // Messages recorded so far include the refusal above; counting them lets the loop look only at
    // what the discard shows.
    const size_t told = messages.Records().size();
    ChooseFromServerDefListMenu(list, CTemplateListDlg::ID_DISCARD);
    EXPECT_FALSE(definitions->IsCheckedOut(0));
    for (size_t i = told; i < messages.Records().size(); ++i)
      EXPECT_EQ(messages.Records()[i].text.Q(), Qel::CMessage("MSG_SH_DISCARD_TEMPLATE_CHANGES_CONFIRM").Q())
          << "only the question is asked";
    dialog.hide();
  }
  // Tax is gone and Total is back with its old id: the discard returns to the published state
  // without making the fields anew.
  EXPECT_EQ(ServerDefFields(definitions->GetAt(0).Get()), QStringList{"Total"});
  EXPECT_EQ(definitions->GetAt(0)->GetTemplateNodes()->FindByName("Total")->GetId(), total);

  // Opened again, changed and published.
  openFirst();
  dynamic_cast<ISectionTemplate*>(definitions->GetAt(0)->GetTemplateNodes()->FindByName("Front").Get())
      ->GetFields()
      ->CreateNode(TNT_Text, "Note");
  {
    CTemplateListDlg dialog(definitions, nullptr, false);
    dialog.show();
    CTemplateListCtrl* list = dialog.GetList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
    messages.Handler().PushAnswer(Qel::IDYES);
    // This time by the context menu; the refused attempt went by the button, so both ways to the
    // command are used.
    ChooseFromServerDefListMenu(list, CTemplateListDlg::ID_PUBLISH);
    dialog.hide();
  }
  EXPECT_FALSE(definitions->IsCheckedOut(0));

  Qel::CPtr<IProject> reader = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  reader->OpenServerProject(Connection(address, "delia").Get());
  IDocumentTemplatesDB* read = reader->GetDocumentDefinitions().Get();
  EXPECT_EQ(ServerDefNames(read), (QStringList{"Invoice", "Claim"}));
  EXPECT_FALSE(read->IsCheckedOut(0));
  // The definition was published during this test, so its version must have risen above zero.
  EXPECT_GT(read->GetAt(0)->GetPublishedVersion(), 0);
  EXPECT_EQ(ServerDefFields(read->GetAt(0).Get()), (QStringList{"Total", "Note"}));
  // The id has lasted through the upload's reading, a discard and a publish.
  EXPECT_EQ(read->GetAt(0)->GetTemplateNodes()->FindByName("Total")->GetId(), total);
  reader->CloseProject();
  second->CloseProject();
  station->CloseProject();
}

}  // namespace QV_FILE_NS
