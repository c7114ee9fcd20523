// The property pages of a batch and its document on a server project: the registration parameters typed in the grid
// by an operator's station are written on the server and seen by another station, with the parameters the batch type
// names and where a page came from.

#include "Dialogs/SettingsPages/BatchPropertyPages.h"
#include "Dialogs/SettingsPages/DocumentPropertyPages.h"
#include "Dialogs/Export/ExportProfiles.h"
#include "Dialogs/SettingsPages/ProjectExportPage.h"
#include "Dialogs/SettingsPages/ProjectWorkflowPages.h"
#include "ExportOptions.h"
#include "ModalAnswer.h"
#include "Dialogs/Common/RegistrationParamsCtrl.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "Dialogs/SettingsPages/SettingsPageRegistry.h"
#include "EngineObjects.h"
#include "EngineScripts.h"
#include "EngineServer.h"
#include "QelMessage.h"
#include "TestSupport.h"
#include "WexDefs.h"
#include "server/PgConnection.h"
#include "ServerInsideSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace QvServerTest {
// Declared by hand here, as the queue tests also do, so a change of its name, namespace or return
// type has to be repeated in both places.
FormsController::Server::CPgConnection& Admin();
}

namespace QV_FILE_NS {

using namespace FormsController;
using QvServerTest::Admin;

namespace {

// Only the presence of the variable counts: set to an empty value, it still lets the tests run.
bool ServerPagesInside() { return qEnvironmentVariableIsSet("QV_SERVER_INSIDE"); }

// Gives each test the two logins, a maker of connections and one record of messages. Every test
// follows the same path: a project is built locally, uploaded, closed, changed at one station and
// read through a fresh workspace at another.
class ServerInsidePropertyPages : public testing::Test {
protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp at once, so outside the cluster no class is registered and no
    // database connection is asked for; googletest then leaves the test body out as well.
    if (!ServerPagesInside()) GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
    RegisterEngineClasses();
    RegisterSettingsPages();
    Admin();
    // Regina holds the set-up role and makes or uploads the projects; rolf is the operator. Both
    // names are used by the calls to Station below, so the logins must exist before a test body
    // starts.
    QvServerTest::MakeLogins({{"regina", "qv_setup"}, {"rolf", "qv_operator"}});
  }
  // Makes a new connection at each call, so two openings of the same project never share one,
  // which is what lets them stand for two stations. It only fills in the address and the login;
  // the connection is then handed to UploadToServer or OpenServerProject. The address is the bare
  // server for an upload and the one the upload answered for an opening.
  static Qel::CPtr<IServerConnection> Station(const QString& address, const char* user, const char* password) {
    auto connections = Qel::CreateObject<IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections");
    Qel::CPtr<IServerConnection> connection = connections->CreateConnection();
    connection->SetAddress(address);
    connection->SetUserName(user);
    connection->SetPassword(password);
    return connection;
  }
  static QString Server() { return QvServerTest::ServerAddress(); }
  // Joins name and value of each row in display order, so one comparison checks names, values,
  // order and row count. The name is taken as shown: a required parameter carries its star, as in
  // "Client*=ACME", and one without a value ends at the sign, as in "Agent=".
  static std::vector<QString> GridRows(const CRegistrationParamsCtrl& grid) {
    std::vector<QString> rows;
    for (int r = 0; r < grid.GetItemCount(); ++r)
      rows.push_back(grid.GetItemText(r, 0).Q() + "=" + grid.GetItemText(r, 1).Q());
    return rows;
  }

  // The fixture is made anew for each test, so the records start empty, and a later check that
  // they are empty covers all the sheets the test has run until then.
  QvTest::CScriptedMessages messages;
};

}  // namespace

// Four workspaces play the stations: the local one that uploads, rolf's that edits, regina's that
// reads and then changes project settings, and a last one that reads those. Rolf's project is
// still open while regina's reads, so what she sees has to come through the server and not from
// his objects.
TEST_F(ServerInsidePropertyPages, RegistrationParametersTypedAtOneStationAreWhatAnotherStationReads) {
  const QString folder = QvTest::NewTempDir();
  Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  local->CreateProject(folder, "Registered", 0);
  const Qel::CPtr<IBatchType> type = local->GetBatchTypes()->AddNew("Invoices");
  // The second argument says whether the parameter is required. Client is added first and
  // required, so it is row 0 with a star in the grid and IsRequired(0) at the reader; Order is row
  // 1 and plain.
  type->GetRegistrationParameters()->Add("Client", true);
  type->GetRegistrationParameters()->Add("Order", false);
  const Qel::CPtr<IBatch> monday = local->GetBatches()->AddNew("Monday");
  // Ties the batch to the type by id. The star on Client in the batch's grid comes from the type,
  // not from the value stored with the batch.
  monday->SetBatchType(type->GetId());
  monday->GetRegistrationParameters()->SetValue("Client", "ACME");
  monday->GetRegistrationParameters()->SetValue("Order", "17");
  QImage image(30, 20, QImage::Format_RGB32);
  image.fill(Qt::white);
  const QString file = QDir(folder).filePath("scan.png");
  // The picture must be on disk before AddImageFiles is given its path; its content does not
  // matter, it is there to give the batch a document with a page.
  ASSERT_TRUE(image.save(file));
  Qel::CArray<Qel::CPtr<IPage>> pages;
  monday->AddImageFiles({Qel::CUnicodeString(file)}, &pages, nullptr, nullptr, 0);
  // One file must give exactly one page, since the steps below reach for document 0 and page 0
  // without looking for them.
  ASSERT_EQ(pages.GetSize(), 1);
  // The upload answers the address of the project on the server. All later openings use it, so
  // nothing after this reads the local folder.
  const QString address =
      local->UploadToServer(Station(Server(), "regina", "regina-pass").Get(), "Registered on the server").Q();
  local->CloseProject();

  // The operator's station: the page of the batch shows what the type asks for, and its edits are written.
  Qel::CPtr<IProject> station = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  station->OpenServerProject(Station(address, "rolf", "rolf-pass").Get());
  Qel::CPtr<IBatch> batch = station->GetBatches()->GetAt(0);
  // A scanned page says which scanner it came from, also on the server.
  batch->GetDocuments()->GetAt(0)->GetPages()->GetAt(0)->SetImageSource(PIST_Scanner, "Feeder");
  {
    CSettingsDialog sheet({batch}, false, station->GetUndoStack().Get());
    ASSERT_TRUE(sheet.Create(nullptr));
    sheet.ShowWindow(Wex::SW_SHOW);
    // Page 2 is the registration page in the batch's sheet and in the document's sheet alike. The
    // number depends on the order in which the pages are registered; a page put before it means
    // changing both places.
    ASSERT_TRUE(sheet.SetActivePage(2));
    auto* page = static_cast<CBatchRegistrationParametersPage*>(sheet.GetSettingsPage(2));
    CRegistrationParamsCtrl& grid = page->GetGrid();
    EXPECT_EQ(GridRows(grid), (std::vector<QString>{"Client*=ACME", "Order=17"}));
    grid.BeginEdit(0);
    ASSERT_TRUE(grid.GetEditor());
    // The editor opens with the old value in it, so without selecting it all the typed text would
    // be added to "ACME" instead of replacing it. Return then commits the cell.
    grid.GetEditor()->selectAll();
    QTest::keyClicks(grid.GetEditor(), "Globex");
    QTest::keyClick(grid.GetEditor(), Qt::Key_Return);
    // Row -1 means all rows, as in a Win32 list view. The selection is cleared first so that the
    // deletion takes row 1, Order, alone and spares the edited Client.
    grid.SetItemState(-1, 0, Wex::LVIS_SELECTED);
    grid.SetItemState(1, Wex::LVIS_SELECTED, Wex::LVIS_SELECTED);
    grid.DeleteSelectedParameters();
    // The deletion was called on the grid directly and not through a button of the page, so the
    // page is marked as changed by hand. The document's sheet below applies a plain cell edit
    // without this.
    page->SetModified(true);
    ASSERT_TRUE(sheet.ApplyChanges());
    sheet.DestroyWindow();
  }
  // A document's own parameters, as its page writes them.
  const Qel::CPtr<IDocument> document = batch->GetDocuments()->GetAt(0);
  // Set before the sheet is made, so the page has one row to show. The document's parameters are
  // its own: its grid lists Account alone, without the batch's Client, and without a star.
  document->GetRegistrationParameters()->SetValue("Account", "42");
  {
    CSettingsDialog sheet({document}, false, station->GetUndoStack().Get());
    ASSERT_TRUE(sheet.Create(nullptr));
    sheet.ShowWindow(Wex::SW_SHOW);
    ASSERT_TRUE(sheet.SetActivePage(2));
    auto* page = dynamic_cast<CDocumentRegistrationParametersPage*>(sheet.GetSettingsPage(2));
    ASSERT_TRUE(page);
    CRegistrationParamsCtrl& grid = page->GetGrid();
    EXPECT_EQ(GridRows(grid), (std::vector<QString>{"Account=42"}));
    grid.BeginEdit(0);
    ASSERT_TRUE(grid.GetEditor());
    grid.GetEditor()->selectAll();
    QTest::keyClicks(grid.GetEditor(), "43-A");
    QTest::keyClick(grid.GetEditor(), Qt::Key_Return);
    ASSERT_TRUE(sheet.ApplyChanges());
    sheet.DestroyWindow();
  }
  EXPECT_TRUE(messages.Records().empty());

  // Another station reads what was written, and the type's parameters as the set-up station made them.
  Qel::CPtr<IProject> reader = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  reader->OpenServerProject(Station(address, "regina", "regina-pass").Get());
  const Qel::CPtr<IBatch> read = reader->GetBatches()->GetAt(0);
  const Qel::CPtr<IRegistrationParameters> values = read->GetRegistrationParameters();
  // One value left means that the deletion of Order reached the server as a removal, not as an
  // empty value.
  ASSERT_EQ(values->GetCount(), 1);
  EXPECT_EQ(values->GetName(0), "Client");
  EXPECT_EQ(values->GetValue(0), "Globex");
  const Qel::CPtr<IBatchTypeRegistrationParameters> named =
      reader->GetBatchTypes()->GetAt(0)->GetRegistrationParameters();
  // Deleting Order from the batch must leave the type's own list alone, so both names are still
  // there with their required marks.
  ASSERT_EQ(named->GetCount(), 2);
  EXPECT_TRUE(named->IsRequired(0));
  EXPECT_FALSE(named->IsRequired(1));
  const Qel::CPtr<IRegistrationParameters> documentValues = read->GetDocuments()->GetAt(0)->GetRegistrationParameters();
  ASSERT_EQ(documentValues->GetCount(), 1);
  EXPECT_EQ(documentValues->GetValue(0), "43-A");
  const Qel::CPtr<IPage> scanned = read->GetDocuments()->GetAt(0)->GetPages()->GetAt(0);
  // The source was set on the page object with no save call of its own after it.
  EXPECT_EQ(scanned->GetImageSourceType(), int(PIST_Scanner));
  EXPECT_EQ(scanned->GetImageSourceName(), "Feeder");

  // The project's own settings, as its pages write them, are the server's too.
  const Qel::CPtr<IProjectProperties> properties = reader->GetProjectProperties();
  properties->SetFirstText("Motor claims");
  const Qel::CPtr<IImageGroupingOptions> grouping = CreateImageGroupingOptions();
  grouping->SetSeparationMode(SM_PagePerDocument);
  properties->GetDefaultBatchType()->SetImageGroupingOptions(*grouping);
  // Both open projects are closed before the third opens, so the settings it shows can only have
  // been loaded from the server.
  reader->CloseProject();
  station->CloseProject();
  Qel::CPtr<IProject> third = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  third->OpenServerProject(Station(address, "rolf", "rolf-pass").Get());
  EXPECT_EQ(third->GetProjectProperties()->GetFirstText(), "Motor claims");
  EXPECT_EQ(third->GetProjectProperties()->GetDefaultBatchType()->GetImageGroupingOptions()->GetSeparationMode(),
            int(SM_PagePerDocument));
  EXPECT_FALSE(third->GetInfoText().IsEmpty());
  // This project was opened as rolf, so the check would catch an information text that names the
  // user of the connection.
  EXPECT_FALSE(third->GetInfoText().Q().contains("rolf"));
  third->CloseProject();
}

// The Add buttons of the batch and document pages at an operator's station: the batch page offers what the
// batch type names (a required one marked), the document page asks for a new name; another station reads both.
TEST_F(ServerInsidePropertyPages, ParametersAddedWithTheAddDialogAreWhatAnotherStationReads) {
  const QString folder = QvTest::NewTempDir();
  Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  local->CreateProject(folder, "Added", 0);
  const Qel::CPtr<IBatchType> type = local->GetBatchTypes()->AddNew("Claims");
  type->GetRegistrationParameters()->Add("Policy", true);
  type->GetRegistrationParameters()->Add("Agent", false);
  const Qel::CPtr<IBatch> monday = local->GetBatches()->AddNew("Monday");
  // The batch gets its type but no values, unlike in the test above, so its grid starts empty and
  // each row comes from the Add button.
  monday->SetBatchType(type->GetId());
  QImage image(30, 20, QImage::Format_RGB32);
  image.fill(Qt::white);
  const QString file = QDir(folder).filePath("claim.png");
  ASSERT_TRUE(image.save(file));
  monday->AddImageFiles({Qel::CUnicodeString(file)}, nullptr, nullptr, nullptr, 0);
  const QString address =
      local->UploadToServer(Station(Server(), "regina", "regina-pass").Get(), "Added on the server").Q();
  local->CloseProject();

  Qel::CPtr<IProject> station = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  station->OpenServerProject(Station(address, "rolf", "rolf-pass").Get());
  const Qel::CPtr<IBatch> batch = station->GetBatches()->GetAt(0);
  // Runs Add on the page while `answer` fills in the dialog of that template; then types the new row's value.
  const auto add = [&](CSettingsPage* page, Wex::UINT addButton, CRegistrationParamsCtrl& grid, const char* templ,
                       const std::function<void(CAddRegParamDlg*)>& answer, const QString& value) {
    bool answered = false;
    // The answer has to be in place before the click below, because the click does not return
    // until the modal dialog has closed.
    QvTest::CModalAnswer modal(templ, [&](QWidget* w) {
      // A dialog of another class leaves `answered` false, which the check after the click reports
      // together with the template's name.
      if (auto* dialog = dynamic_cast<CAddRegParamDlg*>(Wex::CWindow::FromHandlePermanent(w))) {
        answered = true;
        dialog->UpdateControls();
        answer(dialog);
      }
    });
    qobject_cast<QPushButton*>(page->GetDlgItem(addButton))->click();
    EXPECT_TRUE(answered) << templ;
    // The new parameter is the last row: after the first Add the count is 1 and row 0 is edited,
    // after the second it is 2 and row 1 is edited.
    grid.BeginEdit(grid.GetItemCount() - 1);
    // A failed ASSERT leaves only this lambda, not the test, so the caller goes on with its next
    // step.
    ASSERT_TRUE(grid.GetEditor());
    // With an empty value no key is typed, and Return commits the cell as it is.
    QTest::keyClicks(grid.GetEditor(), value);
    QTest::keyClick(grid.GetEditor(), Qt::Key_Return);
  };
  {
    CSettingsDialog sheet({batch}, false, station->GetUndoStack().Get());
    ASSERT_TRUE(sheet.Create(nullptr));
    sheet.ShowWindow(Wex::SW_SHOW);
    ASSERT_TRUE(sheet.SetActivePage(2));
    auto* page = static_cast<CBatchRegistrationParametersPage*>(sheet.GetSettingsPage(2));
    QStringList offered;
    add(
        page, CBatchRegistrationParametersPage::IDC_ADD, page->GetGrid(), "IDD_SH_ADD_REG_PARAM_WITH_COMBO",
        [&](CAddRegParamDlg* dialog) {
          auto* names = qobject_cast<QComboBox*>(dialog->GetDlgItem(CAddRegParamDlg::IDC_OFFERED_NAMES));
          // Should the control not be a combo box, the loop is skipped and the comparison of the
          // offered names fails, with no null pointer used.
          for (int i = 0; names && i < names->count(); ++i) offered << names->itemText(i);
          QTest::mouseClick(dialog->GetDlgItem(Qel::IDOK), Qt::LeftButton);
        },
        "P-1001");
    EXPECT_EQ(offered, (QStringList{"Policy*", "Agent"}));
    // The type's other name, its value left for later.
    add(
        page, CBatchRegistrationParametersPage::IDC_ADD, page->GetGrid(), "IDD_SH_ADD_REG_PARAM_WITH_COMBO",
        [&](CAddRegParamDlg* dialog) { QTest::mouseClick(dialog->GetDlgItem(Qel::IDOK), Qt::LeftButton); }, "");
    // Neither answer picks a name: OK takes the entry the combo box stands on. That is Policy the
    // first time and Agent the second, so a name already in the grid is no longer the one
    // proposed.
    EXPECT_EQ(GridRows(page->GetGrid()), (std::vector<QString>{"Policy*=P-1001", "Agent="}));
    ASSERT_TRUE(sheet.ApplyChanges());
    sheet.DestroyWindow();
  }
  const Qel::CPtr<IDocument> document = batch->GetDocuments()->GetAt(0);
  {
    CSettingsDialog sheet({document}, false, station->GetUndoStack().Get());
    ASSERT_TRUE(sheet.Create(nullptr));
    sheet.ShowWindow(Wex::SW_SHOW);
    ASSERT_TRUE(sheet.SetActivePage(2));
    auto* page = dynamic_cast<CDocumentRegistrationParametersPage*>(sheet.GetSettingsPage(2));
    ASSERT_TRUE(page);
    add(
        page, CDocumentRegistrationParametersPage::IDC_ADD, page->GetGrid(), "IDD_SH_ADD_REG_PARAM",
        [&](CAddRegParamDlg* dialog) {
          auto* name = qobject_cast<QLineEdit*>(dialog->GetDlgItem(CAddRegParamDlg::IDC_NAME));
          ASSERT_TRUE(name);
          QTest::keyClicks(name, "Claimant");
          // The name was typed after the first update, so the controls are brought up to date
          // again before OK is clicked; a click on a disabled button would do nothing.
          dialog->UpdateControls();
          QTest::mouseClick(dialog->GetDlgItem(Qel::IDOK), Qt::LeftButton);
        },
        "Jane Roe");
    // One added without a value.
    add(
        page, CDocumentRegistrationParametersPage::IDC_ADD, page->GetGrid(), "IDD_SH_ADD_REG_PARAM",
        [&](CAddRegParamDlg* dialog) {
          QTest::keyClicks(dialog->GetDlgItem(CAddRegParamDlg::IDC_NAME), "Witness");
          dialog->UpdateControls();
          QTest::mouseClick(dialog->GetDlgItem(Qel::IDOK), Qt::LeftButton);
        },
        "");
    ASSERT_TRUE(sheet.ApplyChanges());
    sheet.DestroyWindow();
  }
  EXPECT_TRUE(messages.Records().empty());
  station->CloseProject();

  Qel::CPtr<IProject> reader = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  reader->OpenServerProject(Station(address, "regina", "regina-pass").Get());
  const Qel::CPtr<IBatch> read = reader->GetBatches()->GetAt(0);
  const Qel::CPtr<IRegistrationParameters> values = read->GetRegistrationParameters();
  ASSERT_EQ(values->GetCount(), 2);
  // The star belongs to the display only: chosen as "Policy*", the parameter is stored as
  // "Policy".
  EXPECT_EQ(values->GetName(0), "Policy");
  EXPECT_EQ(values->GetValue(0), "P-1001");
  EXPECT_EQ(values->GetName(1), "Agent");
  // A parameter without a value is kept as a parameter: it counts among the two and reads back as
  // an empty text.
  EXPECT_EQ(values->GetValue(1), "");
  const Qel::CPtr<IRegistrationParameters> documentValues = read->GetDocuments()->GetAt(0)->GetRegistrationParameters();
  ASSERT_EQ(documentValues->GetCount(), 2);
  EXPECT_EQ(documentValues->GetName(0), "Claimant");
  EXPECT_EQ(documentValues->GetValue(0), "Jane Roe");
  EXPECT_EQ(documentValues->GetName(1), "Witness");
  reader->CloseProject();
}

// The workflow record of a server project: what the set-up station's workflow page writes is what another
// station reads, and what the page does not show stays as it was stored.
TEST_F(ServerInsidePropertyPages, TheWorkflowPageWritesTheServerProjectsRecord) {
  const QString folder = QvTest::NewTempDir();
  Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  local->CreateProject(folder, "Workflow", 0);
  TWorkflowSettings stored;
  // This bit is set before the upload so that the test can see it survive: the page ticks another
  // stage later, and the two must be joined, not replaced.
  stored.stageFlags = 0x40;
  stored.number = 25;
  GetDefaultBatchType(local->GetProjectProperties().Get())->SetWorkflowSettings(stored);
  const QString address =
      local->UploadToServer(Station(Server(), "regina", "regina-pass").Get(), "Workflow on the server").Q();
  local->CloseProject();

  Qel::CPtr<IProject> setup = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  setup->OpenServerProject(Station(address, "regina", "regina-pass").Get());
  {
    // Declared before the sheet and so destroyed after it, as the parent window has to outlive the
    // sheet created on it.
    QWidget host;
    CSettingsDialog sheet({Qel::CPtr<Qel::IObject>(setup.Get())}, false, nullptr);
    CProjectWorkflowPage* page = nullptr;
    int index = -1;
    // The page is found by its class, not by a fixed number, and its index is kept because
    // SetActivePage needs it. The sheet can be searched before its window is created.
    for (int i = 0; i < sheet.GetPageCount(); ++i)
      if (auto* found = dynamic_cast<CProjectWorkflowPage*>(sheet.GetSettingsPage(i))) {
        page = found;
        index = i;
      }
    ASSERT_TRUE(page);
    ASSERT_TRUE(sheet.Create(&host));
    ASSERT_TRUE(sheet.SetActivePage(index));
    // Seeing 25 here shows that the page was filled from the server's record; without this check,
    // the 60 read later would not tell whether the page ever loaded it.
    EXPECT_EQ(page->GetDlgItemText(CProjectWorkflowPage::IDC_NUMBER).Q(), "25");
    page->SetDlgItemText(CProjectWorkflowPage::IDC_NUMBER, "60");
    page->CheckDlgButton(CProjectWorkflowPage::IDC_STAGE_FIRST, Wex::BST_CHECKED);
    ASSERT_TRUE(sheet.ApplyChanges());
    sheet.DestroyWindow();
  }
  setup->CloseProject();

  Qel::CPtr<IProject> other = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  other->OpenServerProject(Station(address, "rolf", "rolf-pass").Get());
  TWorkflowSettings read;
  GetDefaultBatchType(other->GetProjectProperties().Get())->GetWorkflowSettings(read);
  EXPECT_EQ(read.number, 60);
  // The stored 0x40 together with 0x01 for the first stage, ticked on the page, gives 0x41. A page
  // that built the flags from its own boxes alone would have lost the 0x40.
  EXPECT_EQ(read.stageFlags, 0x41u);
  EXPECT_TRUE(read.numberSwitch);
  other->CloseProject();
}

}  // namespace QV_FILE_NS

namespace QV_FILE_NS {

using namespace FormsController;

// The project's export page at a set-up station of a server project: what its settings dialog and its boxes set is
// written on the server when the sheet applies, and another station opening the project reads it.
TEST_F(ServerInsidePropertyPages, TheProjectsExportPageWritesTheServersOwnTypeAndAnotherStationReadsIt) {
  const QString folder = QvTest::NewTempDir();
  Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  local->CreateProject(folder, "Exported", 0);
  const QString address =
      local->UploadToServer(Station(Server(), "regina", "regina-pass").Get(), "Exported on the server").Q();
  local->CloseProject();

  Qel::CPtr<IProject> station = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  station->OpenServerProject(Station(address, "regina", "regina-pass").Get());
  {
    CSettingsDialog sheet({station}, false, station->GetUndoStack().Get());
    ASSERT_TRUE(sheet.Create(nullptr));
    sheet.ShowWindow(Wex::SW_SHOW);
    CProjectExportPage* page = nullptr;
    // The loop ends at the first export page, which is made active at once, while its index is
    // still at hand.
    for (int i = 0; i < sheet.GetPageCount() && !page; ++i) {
      page = dynamic_cast<CProjectExportPage*>(sheet.GetSettingsPage(i));
      if (page) {
        ASSERT_TRUE(sheet.SetActivePage(i));
      }
    }
    ASSERT_TRUE(page);
    QvTest::CModalAnswer settings("IDD_SH_EXPORT_SETTINGS_DIALOG", [&](QWidget* modal) {
      auto* dialog = dynamic_cast<CExportSettingsDialog*>(Wex::CWindow::FromHandlePermanent(modal));
      ASSERT_TRUE(dialog);
      auto* format = qobject_cast<QComboBox*>(dialog->GetDlgItem(CExportSettingsDialog::IDC_DATA_FORMAT));
      ASSERT_TRUE(format);
      // The entry is looked up by the format's value kept as item data, so the order and the
      // wording of the list do not matter.
      format->setCurrentIndex(format->findData(int(DFF_Xml)));
      // The list's selection was set from code, so the dialog is sent the change notice a user's
      // choice would give, with the control in the LPARAM. It goes before OK, so that the dialog
      // has handled the new format when it closes.
      dialog->SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(CExportSettingsDialog::IDC_DATA_FORMAT, Wex::CBN_SELCHANGE),
                          Wex::LPARAM(format));
      dialog->SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(Qel::IDOK, Wex::BN_CLICKED), 0);
    });
    qobject_cast<QPushButton*>(page->GetDlgItem(CProjectExportPage::IDC_EXPORT_SETTINGS))->click();
    // The click returns after the dialog has closed, so the count is final here: one press opened
    // one dialog and it was answered.
    EXPECT_EQ(settings.Answered(), 1);
    qobject_cast<QAbstractButton*>(page->GetDlgItem(CProjectExportPage::IDC_EXPORT_UNRECOGNIZED))->click();
    // A click flips the box. The reader expects the post-export stage to be enabled, so the box
    // has to start unticked in a new project.
    qobject_cast<QAbstractButton*>(page->GetDlgItem(CProjectExportPage::IDC_POST_EXPORT))->click();
    ASSERT_TRUE(sheet.ApplyChanges());
    sheet.DestroyWindow();
  }
  EXPECT_TRUE(messages.Records().empty());
  station->CloseProject();

  Qel::CPtr<IProject> reader = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  reader->OpenServerProject(Station(address, "rolf", "rolf-pass").Get());
  const Qel::CPtr<IBatchType> own = GetDefaultBatchType(reader->GetProjectProperties().Get());
  const Qel::CPtr<IExportOptions> primary = own->GetExportOptions();
  ASSERT_TRUE(primary);
  // The kind is asserted before the cast below, so another kind of export stops the test here with
  // a clear message.
  ASSERT_EQ(primary->GetKind(), EK_File);
  EXPECT_EQ(Qel::CheckedCast<IFileExportOptions>(primary)->GetFileFormat(), DFF_Xml);
  ASSERT_TRUE(own->GetImageExportOptions());
  EXPECT_TRUE(own->GetImageExportOptions()->IsEnabled());
  EXPECT_TRUE(GetBatchTypeStages(own.Get())->GetStage(BSK_PostExport)->IsEnabled());
  reader->CloseProject();
}

}  // namespace QV_FILE_NS
