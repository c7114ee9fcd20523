// The General, Verification and Recognition pages of fields on a server project: what one station applies there
// for two fields at once (caption, note, verify, character set, preprocessing, usage) is what another station
// reads.

#include "Dialogs/SettingsPages/FieldGeneralPage.h"
#include "Dialogs/SettingsPages/FieldVerificationPage.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "Dialogs/SettingsPages/TextRecognitionPage.h"
#include "Dialogs/SettingsPages/SettingsPageRegistry.h"
#include "EngineDefinitions.h"
#include "EngineFieldSettings.h"
#include "EngineObjects.h"
#include "EngineServer.h"
#include "EngineTextRecognition.h"
#include "TestSupport.h"
#include "server/PgConnection.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

#include "ServerStation.h"
#include "ServerInsideSupport.h"

namespace QvServerTest {
// Builds a one-page project with two text fields, uploads it, then edits both fields at once
// through the settings dialog and compares flat text lines of what a separate workspace reads.
// Control runs from the fixture, which sets up engine, settings pages and login, to a local
// workspace that makes the project, to a station that opens the uploaded address. ReadBack opens
// and closes its own workspace on each call, so its result does not come from the editing
// station's objects. The address returned by the upload ties these workspaces together, and the
// local project is closed before the station opens it.
FormsController::Server::CPgConnection& Admin();
}

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// Logs in as the user that SetUp creates, so the fixture must have run first. The same helper
// takes the bare server address for the upload and the project address afterwards.
Qel::CPtr<IServerConnection> FieldPagesStation(const QString& address) {
  return QvServerTest::StationAs(address, "fidel", "fidel-pass");
}

class ServerInsideFieldPages : public testing::Test {
protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp, so outside the cluster neither the server calls below nor the
    // test body run.
    if (!qEnvironmentVariableIsSet("QV_SERVER_INSIDE"))
      GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
    RegisterEngineClasses();
    RegisterSettingsPages();
    QvServerTest::Admin();
    QvServerTest::MakeLogins({{"fidel", "qv_setup"}});
  }
  // What another station reads of the field now.
  static QString ReadBack(const QString& address, const char* name) {
    Qel::CPtr<IProject> reader = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    reader->OpenServerProject(FieldPagesStation(address).Get());
    const Qel::CPtr<ITemplateNode> field =
        reader->GetDocumentDefinitions()->GetAt(0)->GetTemplateNodes()->FindByName(name);
    const Qel::CPtr<ITemplateNodeSettings> s = GetTemplateNodeSettings(field.Get());
    // Gives one comparable line per field, for example 'Where' 'kept' verify 0 '0789' amount -1
    // usage 0, so a single expectation also catches a setting that changed unasked.
    const QString line =
        QString("'%1' '%2' verify %3 '%4' amount %5 usage %6")
            .arg(field->GetTitle().Q())
            .arg(s->GetNote().Q())
            .arg(int(s->GetVerify()))
            .arg(s->GetGroupVerificationCharset().Q())
            .arg(GetTextRecognitionParams(field.Get())->GetImageProcessingParams()->GetPreprocessAmount())
            .arg(s->GetUsageCode());
    reader->CloseProject();
    return line;
  }
  // Finds a page by its C++ type rather than by position, so the order of registered pages does
  // not matter. The first match is made the active page before it is returned; with no match the
  // result is null, which the callers assert on.
  template <class P>
  static P* Activate(CSettingsDialog& sheet) {
    for (int i = 0; i < sheet.GetPageCount(); ++i)
      if (auto* page = dynamic_cast<P*>(sheet.GetSettingsPage(i))) {
        sheet.SetActivePage(i);
        return page;
      }
    return nullptr;
  }
};

}  // namespace

TEST_F(ServerInsideFieldPages, WhatAStationAppliesOnTheFieldPagesIsReadByAnother) {
  const QString folder = QvTest::NewTempDir();
  QImage image(300, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  const QString file = QDir(folder).filePath("page.png");
  ASSERT_TRUE(image.save(file));
  Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  local->CreateProject(folder, "Fields", 0);
  {
    Qel::CPtr<IDocumentTemplate> form = local->GetDocumentDefinitions()->AddNew("Form");
    Qel::CPtr<ITemplateNodes> sections = form->GetTemplateNodes();
    // Index 0 is used right below, so a section is added if the new definition came without one.
    if (sections->GetCount() == 0) sections->CreateNode(TNT_Section, "S0");
    auto* section = dynamic_cast<ISectionTemplate*>(sections->GetAt(0).Get());
    const Qel::CPtr<ITemplateBlocks> blocks = section->GetPageTemplates()->AddNew(file)->GetBlocks();
    blocks->CreateField(TNT_Text, {Qel::CRect(10, 20, 150, 40)}, "Name");
    blocks->CreateField(TNT_Text, {Qel::CRect(10, 60, 150, 80)}, "Town");
    // Only Town gets a note. The two fields then differ in one setting that the dialog is never
    // told to change, which shows whether applying the others overwrites it.
    GetTemplateNodeSettings(form->GetTemplateNodes()->FindByName("Town").Get())->SetNote("kept");
  }
  const QString address = local->UploadToServer(FieldPagesStation(QvServerTest::ServerAddress()).Get(), "Fields").Q();
  local->CloseProject();
  EXPECT_EQ(ReadBack(address, "Town"), "'' 'kept' verify 1 '0123456789' amount 0 usage 0")
      << "the upload carries the settings";

  Qel::CPtr<IProject> station = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  station->OpenServerProject(FieldPagesStation(address).Get());
  Qel::CPtr<IDocumentTemplate> form = station->GetDocumentDefinitions()->GetAt(0);
  Qel::CPtr<IUndoStack> undo = form->GetUndoStack();
  // With an empty stack, CanUndo further down can be true only because of what the dialog applied.
  undo->Clear();
  {
    // Declared before the sheet, so the host widget outlives it when the block ends.
    QWidget host;
    // Both fields go in as one selection and share the definition's undo stack, so each edit below
    // is meant for Name and Town together.
    CSettingsDialog sheet({Qel::CPtr<Qel::IObject>(form->GetTemplateNodes()->FindByName("Name").Get()),
                           Qel::CPtr<Qel::IObject>(form->GetTemplateNodes()->FindByName("Town").Get())},
                          false, undo.Get());
    ASSERT_TRUE(sheet.Create(&host));
    auto* general = Activate<CTemplateFieldGeneralPage>(sheet);
    ASSERT_TRUE(general);
    qobject_cast<QLineEdit*>(general->GetDlgItem(CTemplateFieldGeneralPage::IDC_CAPTION))->setText("Where");
    auto* verification = Activate<CTemplateFieldVerificationPage>(sheet);
    ASSERT_TRUE(verification);
    qobject_cast<QCheckBox*>(verification->GetDlgItem(CTemplateFieldVerificationPage::IDC_VERIFY))
        ->setCheckState(Qt::Unchecked);
    // click() also emits the clicked signal, as a user's press would, which setChecked() does not.
    // The own set is chosen before its characters are typed.
    qobject_cast<QRadioButton*>(verification->GetDlgItem(CTemplateFieldVerificationPage::IDC_OWN_SET))->click();
    // Typed out of order on purpose of the comparison: 9870 reads back as 0789, so the stored set
    // is in ascending order.
    qobject_cast<QLineEdit*>(verification->GetDlgItem(CTemplateFieldVerificationPage::IDC_CHARSET))->setText("9870");
    auto* reading = Activate<CTemplateTextBlockRecognitionPage>(sheet);
    ASSERT_TRUE(reading);
    qobject_cast<QCheckBox*>(reading->GetDlgItem(CImagePreprocessingGroup::IDC_ENABLED))->setCheckState(Qt::Checked);
    // Called by hand so that the page reacts to the changed check box before the amount is
    // entered.
    reading->DoUpdateUI();
    qobject_cast<QLineEdit*>(reading->GetDlgItem(CImagePreprocessingGroup::IDC_AMOUNT))->setText("7");
    // The pages are filled in first and applied together here, while the sheet and its host still
    // exist.
    ASSERT_TRUE(sheet.ApplyChanges());
  }
  // Switched on with "given" left off: the amount typed is not taken, the fields read automatically.
  EXPECT_EQ(ReadBack(address, "Name"), "'Where' '' verify 0 '0789' amount -1 usage 0");
  // The caption is now the same as Name's, while the note is still Town's own: untouched settings
  // stay separate per field.
  EXPECT_EQ(ReadBack(address, "Town"), "'Where' 'kept' verify 0 '0789' amount -1 usage 0");
  ASSERT_TRUE(undo->CanUndo());
  // One step takes back caption, verification, character set and preprocessing together, and the
  // line read next equals the state Name had before the dialog.
  undo->Undo();
  EXPECT_EQ(ReadBack(address, "Name"), "'' '' verify 1 '0123456789' amount 0 usage 0");
  station->CloseProject();
}

}  // namespace QV_FILE_NS
