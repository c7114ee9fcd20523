// A data form's label texts and designer marks on a server project: what the designer writes on one station
// (through the layout tree, as the form designer does) is what another station reads, and an undo reaches the
// server too.

#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineServer.h"
#include "TemplateEditor/FormLayout/FormLayoutView/MainLayoutControl.h"
#include "TemplateEditor/FormLayout/FormLayoutView/StaticLayoutControls.h"
#include "TestSupport.h"
#include "Tools/SelectionUndo.h"
#include "server/PgConnection.h"

#include <gtest/gtest.h>

#include "ServerStation.h"
#include "ServerInsideSupport.h"

namespace QvServerTest {
// Makes a small claim definition, uploads it, edits its data form through the layout control tree
// on one station, and reads texts and marks back in a second workspace. Controls are found by
// integer key, so the same key locates a label in the tree, in the station's definition and in the
// reader's. The edits are split into separate undo steps, and the final part undoes the last one
// and reopens the project to see the earlier text. Engine pointers are let go before the project
// they came from is closed.
FormsController::Server::CPgConnection& Admin();
}

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

Qel::CPtr<IServerConnection> FormTextStation(const QString& address) {
  return QvServerTest::StationAs(address, "fenna", "fenna-pass");
}

class ServerInsideFormText : public testing::Test {
protected:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet("QV_SERVER_INSIDE"))
      GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
    RegisterEngineClasses();
    QvServerTest::Admin();
    QvServerTest::MakeLogins({{"fenna", "qv_setup"}});
  }
};

// Works on the definition's first section, so it suits definitions whose node 0 is a section.
Qel::CPtr<IFormControl> FormTextSectionForm(IDocumentTemplate* definition) {
  return definition->GetFormLayouts()->GetSectionForm(
      dynamic_cast<ISectionTemplate*>(definition->GetTemplateNodes()->GetAt(0).Get()));
}

// A missing control and one that is not a static text both give "(none)", because a dynamic_cast
// of null is null. A failed comparison then prints a readable value.
QString FormTextOf(IDocumentTemplate* definition, int key) {
  Qel::CPtr<IFormControl> control = FormTextSectionForm(definition)->GetChildControls()->FindByKey(key);
  auto* text = dynamic_cast<IStaticTextControl*>(control.Get());
  return text ? text->GetText().Q() : QString("(none)");
}

}  // namespace

TEST_F(ServerInsideFormText, AFreeTextAndTheConvertedFormsMarksReachAnotherStationAndSoDoesTheUndo) {
  Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  local->CreateProject(QvTest::NewTempDir(), "Forms", 0);
  {
    Qel::CPtr<IDocumentTemplate> claim = local->GetDocumentDefinitions()->AddNew("Claim");
    Qel::CPtr<ITemplateNodes> sections = claim->GetTemplateNodes();
    if (sections->GetCount() == 0) sections->CreateNode(TNT_Section, "Head");
    // The title differs from the name, so finding "Claimant" in the caption later shows that the
    // label took the title.
    sections->GetAt(0)->GetChildNodes()->CreateNode(TNT_Text, "Name")->SetTitle("Claimant");
  }
  const QString address = local->UploadToServer(FormTextStation(QvServerTest::ServerAddress()).Get(), "Forms").Q();
  local->CloseProject();

  // The key joins the free text bits with number 1. It is fixed here because the label is looked
  // up by it on both stations.
  const int freeKey = int(FormKeyFreeTextBits | 1);
  Qel::CPtr<IProject> station = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  station->OpenServerProject(FormTextStation(address).Get());
  Qel::CPtr<IDocumentTemplate> claim = station->GetDocumentDefinitions()->GetAt(0);
  {
    CMainLayoutControl root(claim.Get());
    CSubFormLayoutControl* head = root.FindSectionControl(claim->GetTemplateNodes()->GetAt(0).Get());
    ASSERT_NE(head, nullptr);
    // Converting comes before the label is added, and it is what sets the custom form mark and the
    // creator text read back below.
    head->ConvertToDesignerForm();
    // Added through the engine's form, not the tree; the lookup on the next line then expects the
    // tree to have picked up the new control by itself.
    FormTextSectionForm(claim.Get())->GetChildControls()->AddControl(FCK_StaticText, {10, 200, 60, 212}, freeKey);
    auto* label = dynamic_cast<CStaticTextLayoutControl*>(head->FindChild(freeKey));
    ASSERT_NE(label, nullptr);
    // Set outside the group below, so it remains a step of its own and is the text that a single
    // Undo returns to.
    label->SetText("Office use only");
    // The text and the label growing to fit it are one command, as the view types them.
    CUndoGroup group(claim.Get());
    // The group closes at the end of this block, before the reader opens the project.
    label->SetText("Office use only: do not fill in");
  }

  Qel::CPtr<IProject> reader = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  reader->OpenServerProject(FormTextStation(address).Get());
  {
    // The inner block drops the reader's definition and marks before the reader closes its
    // project.
    Qel::CPtr<IDocumentTemplate> read = reader->GetDocumentDefinitions()->GetAt(0);
    EXPECT_EQ(FormTextOf(read.Get(), freeKey), "Office use only: do not fill in");
    Qel::CPtr<ISubFormProperties> marks = FormTextSectionForm(read.Get())->GetSubFormProperties();
    EXPECT_TRUE(marks->GetCustomForm());
    EXPECT_EQ(marks->GetCreator().Q(), "Created with VantoDataFormCreator 3.0");
    // A caption's key is its field's id with the caption bit added. The id is made unsigned for
    // the bit operation and turned back into the int that the lookup takes.
    const int captionKey = int(uint32_t(read->GetTemplateNodes()->FindByName("Name")->GetId()) | FormKeyCaptionBit);
    EXPECT_EQ(FormTextOf(read.Get(), captionKey), "Claimant");
  }
  reader->CloseProject();

  // Takes back the grouped change alone: the label still exists and shows its first text, not
  // "(none)".
  claim->GetUndoStack()->Undo();
  EXPECT_EQ(FormTextOf(claim.Get(), freeKey), "Office use only");
  // The reader closed the project earlier, so opening it again loads the state after the undo.
  reader->OpenServerProject(FormTextStation(address).Get());
  EXPECT_EQ(FormTextOf(reader->GetDocumentDefinitions()->GetAt(0).Get(), freeKey), "Office use only");
  reader->CloseProject();
  // Lets go of the station's definition before its project is closed.
  claim.Release();
  station->CloseProject();
}

}  // namespace QV_FILE_NS
