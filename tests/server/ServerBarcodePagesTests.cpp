// The barcode, checkmark group and service field pages on a server project: what one station applies there (a
// barcode type and direction, marks moved in their group with the export names staying by position, a service
// field's source) is what another station reads.

#include "Dialogs/SettingsPages/BarcodePages.h"
#include "Dialogs/SettingsPages/CheckmarkPages.h"
#include "Dialogs/SettingsPages/ServiceFieldPages.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "Dialogs/SettingsPages/SettingsPageRegistry.h"
#include "EngineBarcodeSettings.h"
#include "EngineCheckmarkValues.h"
#include "EngineDefinitions.h"
#include "EngineFieldSettings.h"
#include "EngineObjects.h"
#include "EngineServer.h"
#include "EngineServiceFields.h"
#include "TestSupport.h"
#include "server/PgConnection.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

#include "ServerStation.h"
#include "ServerInsideSupport.h"

namespace QvServerTest {
FormsController::Server::CPgConnection& Admin();
}

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// Every station of these tests logs in as the same user. What makes one "another station" is its
// own connection and project object.
Qel::CPtr<IServerConnection> BarcodePagesStation(const QString& address) {
  return QvServerTest::StationAs(address, "barco", "barco-pass");
}

// Prepares the login and the registered classes and pages, and offers the helpers: ReadBack for
// the state on the server, Activate and Choose for working a settings page as a user would.
class ServerInsideBarcodePages : public testing::Test {
protected:
  // A skip here also keeps the test body from running, so the body can rely on the server being
  // there.
  void SetUp() override {
    if (!qEnvironmentVariableIsSet("QV_SERVER_INSIDE"))
      GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
    RegisterEngineClasses();
    RegisterSettingsPages();
    QvServerTest::Admin();
    // The login must exist before BarcodePagesStation is first called.
    QvServerTest::MakeLogins({{"barco", "qv_setup"}});
  }
  // What another station reads of the definition now.
  static QString ReadBack(const QString& address) {
    // Opens the project afresh over a new connection, so the values come from the server and not
    // from objects the changing station still holds. They are put into one line, so that a single
    // comparison covers all three fields and a failure shows them together.
    Qel::CPtr<IProject> reader = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    reader->OpenServerProject(BarcodePagesStation(address).Get());
    const Qel::CPtr<ITemplateNodes> nodes = reader->GetDocumentDefinitions()->GetAt(0)->GetTemplateNodes();
    const Qel::CPtr<IBarcodeRecognitionParams> code = GetBarcodeRecognitionParams(nodes->FindByName("Code").Get());
    const Qel::CPtr<ITemplateNode> size = nodes->FindByName("Size");
    QStringList marks;
    // The marks are listed in the order of the group's children, so a move shows in the line as
    // well as a changed export name.
    for (int i = 0; i < size->GetChildren()->GetCount(); ++i) {
      const Qel::CPtr<ITemplateNode> mark = size->GetChildren()->GetAt(i);
      marks << mark->GetName().Q() + "=" + GetCheckmarkDataType(mark.Get())->GetExportName().Q();
    }
    const Qel::CPtr<IServiceFieldSource> service = GetServiceFieldSource(nodes->FindByName("Origin").Get());
    // Only the barcode types are printed in base 16: "types 10" means the value 16. Direction and
    // source are decimal.
    const QString line = QString("types %1 direction %2 marks %3 source %4")
                             .arg(code->GetBarcodeTypes(), 0, 16)
                             .arg(code->GetBarcodeOrientation())
                             .arg(marks.join(","))
                             .arg(service->GetServiceSource());
    reader->CloseProject();
    return line;
  }
  // Finds the page by its class, so the test does not depend on the order of the pages in the
  // sheet. The page is made active before the caller uses its controls; the result is null if the
  // sheet has no such page.
  template <class P>
  static P* Activate(CSettingsDialog& sheet) {
    for (int i = 0; i < sheet.GetPageCount(); ++i)
      if (auto* page = dynamic_cast<P*>(sheet.GetSettingsPage(i))) {
        sheet.SetActivePage(i);
        return page;
      }
    return nullptr;
  }
  // The data is looked up as a qlonglong, the type used for the numbers in these lists. Setting
  // the index does not emit activated in Qt, so the signal is sent by hand for the page to notice
  // the choice.
  static void Choose(Wex::CWindow* page, Wex::UINT id, std::intptr_t data) {
    auto* combo = qobject_cast<QComboBox*>(page->GetDlgItem(id));
    ASSERT_TRUE(combo);
    const int index = combo->findData(qlonglong(data));
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
};

}  // namespace

TEST_F(ServerInsideBarcodePages, WhatAStationAppliesIsReadByAnother) {
  const QString folder = QvTest::NewTempDir();
  QImage image(400, 300, QImage::Format_RGB32);
  image.fill(Qt::white);
  const QString file = QDir(folder).filePath("page.png");
  ASSERT_TRUE(image.save(file));
  Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  local->CreateProject(folder, "Codes", 0);
  {
    Qel::CPtr<IDocumentTemplate> form = local->GetDocumentDefinitions()->AddNew("Parcel");
    Qel::CPtr<ITemplateNodes> sections = form->GetTemplateNodes();
    if (sections->GetCount() == 0) sections->CreateNode(TNT_Section, "S0");
    auto* section = dynamic_cast<ISectionTemplate*>(sections->GetAt(0).Get());
    const Qel::CPtr<ITemplateBlocks> blocks = section->GetPageTemplates()->AddNew(file)->GetBlocks();
    blocks->CreateField(TNT_Barcode, {Qel::CRect(10, 20, 150, 40)}, "Code");
    const Qel::CPtr<ITemplateBlock> size =
        blocks->CreateField(TNT_CheckmarkGroup, {Qel::CRect(200, 20, 390, 200)}, "Size");
    // Created in the group's child blocks, which makes both marks children of Size, with Small
    // first and Large second.
    size->GetChildBlocks()->CreateField(TNT_Checkmark, {Qel::CRect(210, 30, 230, 50)}, "Small");
    size->GetChildBlocks()->CreateField(TNT_Checkmark, {Qel::CRect(210, 60, 230, 80)}, "Large");
    GetCheckmarkDataType(form->GetTemplateNodes()->FindByName("Small").Get())->SetExportName("S");
    GetCheckmarkDataType(form->GetTemplateNodes()->FindByName("Large").Get())->SetExportName("L");
    // The service field is made directly among the section's fields, without a block on the page
    // image.
    const Qel::CPtr<ITemplateNode> origin = section->GetFields()->CreateNode(TNT_Text, "Origin");
    GetTemplateNodeSettings(origin.Get())->SetUsageCode(FUC_Service);
    GetServiceFieldSource(origin.Get())->SetServiceSource(SS_BatchName);
  }
  const QString address = local->UploadToServer(BarcodePagesStation(QvServerTest::ServerAddress()).Get(), "Codes").Q();
  local->CloseProject();
  // The state to compare with later: the barcode types and direction are what an untouched field
  // has, while the export names and source 1, the batch name, were set above.
  EXPECT_EQ(ReadBack(address), "types dff7f9f5 direction 15 marks Small=S,Large=L source 1")
      << "the upload carries the settings";

  Qel::CPtr<IProject> station = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  station->OpenServerProject(BarcodePagesStation(address).Get());
  Qel::CPtr<IDocumentTemplate> form = station->GetDocumentDefinitions()->GetAt(0);
  Qel::CPtr<IUndoStack> undo = form->GetUndoStack();
  // Emptied so that only the changes applied by the three sheets below can be undone. All three
  // are given this same stack.
  undo->Clear();
  {
    QWidget host;
    CSettingsDialog sheet({Qel::CPtr<Qel::IObject>(form->GetTemplateNodes()->FindByName("Code").Get())}, false,
                          undo.Get());
    ASSERT_TRUE(sheet.Create(&host));
    auto* reading = Activate<CBarcodeTemplateFieldRecognitionPage>(sheet);
    ASSERT_TRUE(reading);
    // The entry is chosen by its data 9, while the types read back as 10 in base 16: the list's
    // number is not the value that is stored.
    Choose(reading, CBarcodeTemplateFieldRecognitionPage::IDC_TYPE, 9);
    Choose(reading, CBarcodeTemplateFieldRecognitionPage::IDC_ORIENTATION, BO_TopToDown);
    ASSERT_TRUE(sheet.ApplyChanges());
  }
  {
    QWidget host;
    CSettingsDialog sheet({Qel::CPtr<Qel::IObject>(form->GetTemplateNodes()->FindByName("Size").Get())}, false,
                          undo.Get());
    ASSERT_TRUE(sheet.Create(&host));
    auto* group = Activate<CCheckmarkGroupTemplateFieldDataTypePage>(sheet);
    ASSERT_TRUE(group);
    // Row 0 is Small. Moving it down gives the order Large, Small, while the export names stay
    // with the rows: S for row 0 and L for row 1, hence "Large=S,Small=L".
    group->SelectRow(0);
    group->OnDown();
    ASSERT_TRUE(sheet.ApplyChanges());
  }
  {
    QWidget host;
    CSettingsDialog sheet({Qel::CPtr<Qel::IObject>(form->GetTemplateNodes()->FindByName("Origin").Get())}, false,
                          undo.Get());
    ASSERT_TRUE(sheet.Create(&host));
    auto* source = Activate<CServiceFieldSourcePage>(sheet);
    ASSERT_TRUE(source);
    Choose(source, CServiceFieldSourcePage::IDC_SOURCE, SS_DefinitionName);
    // Written to the server project by this call, with the station still open: the next ReadBack
    // already finds the values of all three sheets.
    ASSERT_TRUE(sheet.ApplyChanges());
  }
  // The moved mark takes the export name of its new place.
  EXPECT_EQ(ReadBack(address), "types 10 direction 8 marks Large=S,Small=L source 11");
  ASSERT_TRUE(undo->CanUndo());
  // One undo takes back just the last sheet's change: the source goes from 11 to 1, while the
  // barcode settings and the order of the marks stay. The line read back afterwards shows that the
  // undo, too, reaches the server and not only this station's objects.
  undo->Undo();
  EXPECT_EQ(ReadBack(address), "types 10 direction 8 marks Large=S,Small=L source 1");
  station->CloseProject();
}

}  // namespace QV_FILE_NS
