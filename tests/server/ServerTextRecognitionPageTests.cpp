// The Recognition page of text fields on a server project: what one station applies there for two fields at once
// is what another station reads, and the station's undo of that Apply is read back from the server as well.

#include "Dialogs/Settings/SettingsDialog.h"
#include "Dialogs/SettingsPages/TextRecognitionPage.h"
#include "Dialogs/SettingsPages/SettingsPageRegistry.h"
#include "EngineDefinitionEdits.h"
#include "EngineDefinitions.h"
#include "EngineDetection.h"
#include "EngineObjects.h"
#include "EngineServer.h"
#include "EngineTextRecognition.h"
#include "TestSupport.h"
#include "server/PgConnection.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

#include "ServerStation.h"
#include "ServerInsideSupport.h"

namespace QvServerTest {
FormsController::Server::CPgConnection& Admin();
}

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// The editing station and the readers all log in as this one user, so what sets them apart is
// their separate workspaces, not their rights.
Qel::CPtr<IServerConnection> TextPageStation(const QString& address) {
  return QvServerTest::StationAs(address, "tilda", "tilda-pass");
}

class ServerInsideTextRecognitionPage : public testing::Test {
protected:
  void SetUp() override {
    // Only the variable's presence counts, even with an empty value. A skip in SetUp also keeps
    // the test body from running, so an ordinary run touches no server.
    if (!qEnvironmentVariableIsSet("QV_SERVER_INSIDE"))
      GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
    RegisterEngineClasses();
    RegisterSettingsPages();
    QvServerTest::Admin();
    // The login must exist before TextPageStation asks for a connection, and its name must match
    // the one used there.
    QvServerTest::MakeLogins({{"tilda", "qv_setup"}});
  }
  // "type set marking cells case" of the field as another station reads it now.
  static QString ReadBack(const QString& address, const char* field) {
    // A new workspace is opened on every call, so the values come from the server and not from
    // objects the editing station holds in memory.
    Qel::CPtr<IProject> reader = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    reader->OpenServerProject(TextPageStation(address).Get());
    const Qel::CPtr<ITextRecognitionParams> p = GetTextRecognitionParams(
        reader->GetDocumentDefinitions()->GetAt(0)->GetTemplateNodes()->FindByName(field).Get());
    // A field without recognition parameters gives "none", so the comparison fails with a readable
    // text instead of a null access. In "4 0 12 9 1" the type is 4, the set 0, the marking 12, the
    // cell count 9 and the case 1.
    const QString line = p ? QString("%1 %2 %3 %4 %5")
                                 .arg(p->GetTextType())
                                 .arg(p->GetTextTypeSet())
                                 .arg(p->GetMarkingType())
                                 .arg(p->GetCellCount())
                                 .arg(p->GetCharacterCase())
                           : QString("none");
    reader->CloseProject();
    return line;
  }
};

}  // namespace

TEST_F(ServerInsideTextRecognitionPage, WhatAStationAppliesForTwoFieldsIsReadByAnotherAndItsUndoToo) {
  const QString folder = QvTest::NewTempDir();
  QImage image(300, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  const QString file = QDir(folder).filePath("page.png");
  ASSERT_TRUE(image.save(file));
  Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  local->CreateProject(folder, "Reading", 0);
  {
    Qel::CPtr<IDocumentTemplate> form = local->GetDocumentDefinitions()->AddNew("Form");
    Qel::CPtr<ITemplateNodes> sections = form->GetTemplateNodes();
    // GetAt(0) below needs a section, so one is added only when the new form has none.
    if (sections->GetCount() == 0) sections->CreateNode(TNT_Section, "S0");
    auto* section = dynamic_cast<ISectionTemplate*>(sections->GetAt(0).Get());
    const Qel::CPtr<ITemplateBlocks> blocks = section->GetPageTemplates()->AddNew(file)->GetBlocks();
    blocks->CreateField(TNT_Text, {Qel::CRect(10, 20, 150, 40)}, "Name");
    blocks->CreateField(TNT_Text, {Qel::CRect(10, 60, 150, 80)}, "Town");
    // Town alone gets a case, which leaves the two fields differing in exactly one setting before
    // the sheet opens.
    GetTextRecognitionParams(form->GetTemplateNodes()->FindByName("Town").Get())->SetCharacterCase(RC_Small);
  }
  // The returned address is what every later open uses; the local project is closed and plays no
  // further part.
  const QString address = local->UploadToServer(TextPageStation(QvServerTest::ServerAddress()).Get(), "Reading").Q();
  local->CloseProject();
  EXPECT_EQ(ReadBack(address, "Town"), "0 0 0 0 1") << "the upload carries the settings";

  Qel::CPtr<IProject> station = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  station->OpenServerProject(TextPageStation(address).Get());
  Qel::CPtr<IDocumentTemplate> form = station->GetDocumentDefinitions()->GetAt(0);
  Qel::CPtr<IUndoStack> undo = form->GetUndoStack();
  // With the stack emptied, the CanUndo and Undo below can only concern what the sheet applies.
  undo->Clear();
  {
    // The host is declared before the sheet and so is destroyed after it. The block ends before
    // the read-back, so the dialog is gone by then.
    QWidget host;
    CSettingsDialog sheet({Qel::CPtr<Qel::IObject>(form->GetTemplateNodes()->FindByName("Name").Get()),
                           Qel::CPtr<Qel::IObject>(form->GetTemplateNodes()->FindByName("Town").Get())},
                          false, undo.Get());
    ASSERT_TRUE(sheet.Create(&host));
    CTemplateTextBlockRecognitionPage* page = nullptr;
    for (int i = 0; i < sheet.GetPageCount() && !page; ++i)
      if ((page = dynamic_cast<CTemplateTextBlockRecognitionPage*>(sheet.GetSettingsPage(i)))) sheet.SetActivePage(i);
    ASSERT_TRUE(page);
    auto* marking = qobject_cast<QComboBox*>(page->GetDlgItem(CTemplateTextBlockRecognitionPage::IDC_MARKING));
    ASSERT_TRUE(marking);
    const int combs = marking->findData(int(MT_SimpleComb));
    marking->setCurrentIndex(combs);
    // Qt sends activated only for a user's choice, not for setCurrentIndex, so the test emits it
    // to act as the user would.
    emit marking->activated(combs);
    qobject_cast<QLineEdit*>(page->GetDlgItem(CTemplateTextBlockRecognitionPage::IDC_CELLS))->setText("9");
    qobject_cast<QRadioButton*>(page->GetDlgItem(CTemplateTextBlockRecognitionPage::IDC_HANDPRINT))->click();
    // The case was left alone on the page, so Apply has to write the type, marking and cell count
    // to both fields without levelling the case.
    ASSERT_TRUE(sheet.ApplyChanges());
  }
  EXPECT_EQ(ReadBack(address, "Name"), "4 0 12 9 0");
  EXPECT_EQ(ReadBack(address, "Town"), "4 0 12 9 1") << "the case the fields differed on stays each one's own";
  ASSERT_TRUE(undo->CanUndo());
  // A single Undo must take back the changes to both fields. The station is still open during the
  // reads that follow, so the undo has to reach the server without waiting for CloseProject.
  undo->Undo();
  EXPECT_EQ(ReadBack(address, "Name"), "0 0 0 0 0");
  EXPECT_EQ(ReadBack(address, "Town"), "0 0 0 0 1");
  station->CloseProject();
}

}  // namespace QV_FILE_NS
