// The General and Verification pages of definition fields in the settings sheet over a real project file: what
// selections reach them (blocks for their fields, a grouped check mark for its group, free blocks and pictures
// not), what several fields show where they disagree, that an unchanged Apply leaves no undo step and a typed value
// reaches every field in one, the name rules, and the verification settings with their highlight rules.

#include "Dialogs/SettingsPages/FieldGeneralPage.h"
#include "Dialogs/SettingsPages/FieldVerificationPage.h"
#include "Dialogs/SettingsPages/PictureRecognitionPage.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "Dialogs/SettingsPages/SettingsPageRegistry.h"
#include "EngineDataTypes.h"
#include "EngineDefinitionEdits.h"
#include "EngineDefinitionInstances.h"
#include "EngineDefinitions.h"
#include "EngineFieldSettings.h"
#include "EngineObjects.h"
#include "EngineTextRecognition.h"
#include "TestSupport.h"

#include "QelMessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using General = CTemplateFieldGeneralPage;
using Verification = CTemplateFieldVerificationPage;

namespace {

// Builds a new project for each test with one definition whose page carries two text fields, a
// barcode, a picture, a check mark inside its group and an anchor block without a field. Tests
// open a settings sheet on some of these through Open, drive its controls by id, apply, and read
// the engine objects back. Only one sheet exists at a time, held in the sheet member, and a page
// pointer lives no longer than that sheet.
class FieldPagesTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterEngineClasses();
    RegisterSettingsPages();
    folder = QvTest::NewTempDir();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(folder, "Forms", 0);
    definition = project->GetDocumentDefinitions()->AddNew("Order");
    Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    if (sections->GetCount() == 0) sections->CreateNode(TNT_Section, "Main");
    auto* section = dynamic_cast<ISectionTemplate*>(sections->GetAt(0).Get());
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QString file = QDir(folder).filePath("page.png");
    ASSERT_TRUE(image.save(file));
    blocks = section->GetPageTemplates()->AddNew(file)->GetBlocks();
    for (const char* name : {"A", "B"}) {
      // The row comes from the number of fields stored so far, so A takes 20 to 40 and B, with one
      // field already there, 50 to 70. A is the first block made, which is why tests reach its
      // block with GetAt(0).
      const int top = 20 + 30 * int(fields.size());
      fields.push_back(blocks->CreateField(TNT_Text, {Qel::CRect(20, top, 200, top + 20)}, name)->GetField());
    }
    // The barcode and the picture are kept as nodes, while the group, its check mark and the
    // anchor below are kept as blocks, so tests can hand the sheet either kind of object.
    code = blocks->CreateField(TNT_Barcode, {Qel::CRect(20, 100, 200, 120)}, "Code")->GetField();
    photo = blocks->CreateField(TNT_Picture, {Qel::CRect(20, 130, 200, 180)}, "Photo")->GetField();
    choices = blocks->CreateField(TNT_CheckmarkGroup, {Qel::CRect(250, 20, 390, 120)}, "Choices");
    // Created among the group's child blocks, not on the page directly; that nesting is what makes
    // this check mark a grouped one.
    yes = choices->GetChildBlocks()->CreateField(TNT_Checkmark, {Qel::CRect(260, 30, 280, 50)}, "Yes");
    anchor = BlockCreation(blocks.Get())->CreateBlock(TBT_Anchor, {Qel::CRect(300, 250, 320, 270)});
    undo = definition->GetUndoStack();
    // Building the definition may have left steps in the history. Tests read CanUndo as "Apply
    // wrote something", which only works from an empty history.
    undo->Clear();
  }
  // The sheet goes first because it was given the objects and the undo stack. The references to
  // nodes, blocks and the definition are then dropped before the project that they come from is
  // closed.
  void TearDown() override {
    sheet.reset();
    fields.clear();
    code = photo = nullptr;
    choices = yes = anchor = nullptr;
    blocks = nullptr;
    definition = nullptr;
    project->CloseProject();
  }
  static CSettingsObjects Objects(std::initializer_list<Qel::IObject*> objects) {
    CSettingsObjects out;
    for (Qel::IObject* o : objects) out.Add(Qel::CPtr<Qel::IObject>(o));
    return out;
  }
  // Replaces the current sheet with one on the given objects and returns its first page of class
  // P, activated, or null if the sheet has no such page. Page pointers from an earlier call must
  // not be used afterwards, as the assignment destroys the sheet that owned them.
  template <class P>
  P* Open(const CSettingsObjects& objects) {
    sheet = std::make_unique<CSettingsDialog>(objects, false, undo.Get());
    EXPECT_TRUE(sheet->Create(&host));
    for (int i = 0; i < sheet->GetPageCount(); ++i)
      if (auto* page = dynamic_cast<P*>(sheet->GetSettingsPage(i))) {
        EXPECT_TRUE(sheet->SetActivePage(i));
        // Brings the enabled states up to date by hand, so a test can read them straight away
        // without waiting for an idle pass.
        page->DoUpdateUI();
        return page;
      }
    return nullptr;
  }
  // Finds a control by id and checks its widget class. A missing control or one of another class
  // is recorded as a failure naming the id, and null is returned.
  template <class W>
  static W* Control(CSettingsPage* page, Wex::UINT id) {
    auto* w = qobject_cast<W*>(page->GetDlgItem(id));
    EXPECT_TRUE(w) << id;
    return w;
  }
  // Qt reports a widget as disabled when its parent is disabled too, so false can also come from
  // an enclosing control.
  static bool Enabled(CSettingsPage* page, Wex::UINT id) { return page->GetDlgItem(id)->isEnabled(); }
  static Qel::CPtr<ITemplateNodeSettings> Settings(ITemplateNode* node) { return GetTemplateNodeSettings(node); }
  // Every page the sheet shows for the objects, by its class.
  template <class P>
  bool Shows(std::initializer_list<Qel::IObject*> objects) {
    // Closes whatever sheet is open before and after the look, so a page obtained earlier from
    // Open is gone once this returns.
    sheet.reset();
    const bool shown = Open<P>(Objects(objects)) != nullptr;
    sheet.reset();
    return shown;
  }

  // Collects the messages of the whole test. The records add up and are not cleared between two
  // calls of ApplyChanges, so counts are totals so far.
  QvTest::CScriptedMessages messages;
  // Parent for the sheets. It is declared before the sheet member and therefore outlives it.
  QWidget host;
  QString folder;
  Qel::CPtr<IProject> project;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<ITemplateBlocks> blocks;
  std::vector<Qel::CPtr<ITemplateNode>> fields;
  Qel::CPtr<ITemplateNode> code, photo;
  Qel::CPtr<ITemplateBlock> choices, yes, anchor;
  Qel::CPtr<IUndoStack> undo;
  std::unique_ptr<CSettingsDialog> sheet;
};

}  // namespace

TEST_F(FieldPagesTest, BlocksOpenTheirFieldsPagesAGroupedCheckmarkItsGroupsAndFreeBlocksNeither) {
  General* page = Open<General>(Objects({blocks->GetAt(0).Get()}));
  ASSERT_TRUE(page) << "a field's block";
  CSettingsObjects edited;
  page->GetObjects(edited);
  ASSERT_EQ(edited.GetSize(), 1);
  EXPECT_EQ(edited[0].Get(), static_cast<Qel::IObject*>(fields[0].Get()));
  EXPECT_EQ(Control<QLineEdit>(page, General::IDC_NAME)->text(), "A");

  page = Open<General>(Objects({yes.Get()}));
  ASSERT_TRUE(page);
  // The same collection is passed again on purpose: GetObjects has to replace its content. If it
  // appended, the first entry would still be field A here.
  page->GetObjects(edited);
  EXPECT_EQ(edited[0].Get(), static_cast<Qel::IObject*>(choices->GetField().Get())) << "the check mark's group";
  // This time the check mark's node is given, not its block, and the page must still edit the
  // group's field.
  Verification* verification = Open<Verification>(Objects({yes->GetField().Get()}));
  ASSERT_TRUE(verification);
  verification->GetObjects(edited);
  EXPECT_EQ(edited[0].Get(), static_cast<Qel::IObject*>(choices->GetField().Get()));

  // A second block for field A, in an empty strip near the foot of the page. The sheet gets the
  // instance's own field object and has to lead back to A.
  const Qel::CPtr<ITemplateBlock> instance =
      BlockInstances(blocks.Get())->CreateInstance(fields[0].Get(), {Qel::CRect(20, 260, 200, 280)});
  page = Open<General>(Objects({instance->GetField().Get()}));
  ASSERT_TRUE(page);
  page->GetObjects(edited);
  EXPECT_EQ(edited[0].Get(), static_cast<Qel::IObject*>(fields[0].Get())) << "an instance opens its field";
  EXPECT_FALSE(Shows<General>({anchor.Get()})) << "a block without field";
  // A's block alone opened the page above, so a single free block in the selection is enough to
  // take the page away.
  EXPECT_FALSE(Shows<General>({blocks->GetAt(0).Get(), anchor.Get()})) << "mixed with a free block";
  EXPECT_TRUE(Shows<General>({photo.Get()}));
  EXPECT_FALSE(Shows<Verification>({photo.Get()})) << "a picture is not verified";
  // The parent of A is the section node that holds the fields.
  EXPECT_FALSE(Shows<Verification>({fields[0]->GetParent().Get()})) << "nor a section";
  // Changes field B for the rest of the test: the usage code removes the verification page but
  // leaves the general one.
  Settings(fields[1].Get())->SetUsageCode(FUC_Service);
  EXPECT_FALSE(Shows<Verification>({fields[1].Get()})) << "nor a service field";
  EXPECT_TRUE(Shows<General>({fields[1].Get()}));
}

TEST_F(FieldPagesTest, DifferingCaptionsShowMixedAnUnchangedApplyLeavesNoStepAndATypedCaptionReachesBoth) {
  const QString several = Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION).Q();
  // The fields now disagree on the caption and, further down, on being shown on the form, but
  // agree on the note. One Apply thus covers both mixed and common values.
  fields[0]->SetTitle("Amount");
  fields[1]->SetTitle("Total");
  Settings(fields[0].Get())->SetNote("same");
  Settings(fields[1].Get())->SetNote("same");
  fields[1]->SetShownOnForm(false);
  // The preparations above write to the definition, so the history is emptied again before CanUndo
  // is used as evidence.
  undo->Clear();
  General* page = Open<General>(Objects({fields[0].Get(), fields[1].Get()}));
  ASSERT_TRUE(page);
  EXPECT_FALSE(Enabled(page, General::IDC_NAME)) << "two fields are never renamed";
  EXPECT_EQ(Control<QLineEdit>(page, General::IDC_NAME)->text(), several);
  EXPECT_EQ(Control<QLineEdit>(page, General::IDC_CAPTION)->text(), several);
  EXPECT_EQ(Control<QLineEdit>(page, General::IDC_NOTE)->text(), "same");
  EXPECT_EQ(Control<QCheckBox>(page, General::IDC_IN_DATA_FORM)->checkState(), Qt::PartiallyChecked);
  // isVisibleTo asks whether the label is hidden relative to the page, so the answer does not
  // depend on the host window being on screen. The icon shows because both fields are of one kind.
  EXPECT_TRUE(Control<QLabel>(page, General::IDC_ICON)->isVisibleTo(page->GetSafeHwnd()));

  // The caption box holds the text for several values at this point. Applying must not store that
  // text as a caption, which the two title checks below confirm.
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_FALSE(undo->CanUndo()) << "nothing written, no step";
  EXPECT_EQ(fields[0]->GetTitle().Q(), "Amount");
  EXPECT_EQ(fields[1]->GetTitle().Q(), "Total");

  // Three controls are changed and the form check mark stays half checked, so the Apply has to
  // write the first three to both fields and skip the fourth.
  Control<QLineEdit>(page, General::IDC_CAPTION)->setText("Sum");
  Control<QLineEdit>(page, General::IDC_NOTE)->setText("Checked by hand");
  Control<QCheckBox>(page, General::IDC_GENERAL_OPTION)->setCheckState(Qt::Checked);
  ASSERT_TRUE(sheet->ApplyChanges());
  for (const Qel::CPtr<ITemplateNode>& field : fields) {
    EXPECT_EQ(field->GetTitle().Q(), "Sum");
    EXPECT_EQ(Settings(field.Get())->GetNote().Q(), "Checked by hand");
    EXPECT_TRUE(Settings(field.Get())->GetGeneralOption());
  }
  // Each field keeps its own value: A stays on the form and B stays off it.
  EXPECT_TRUE(fields[0]->IsShownOnForm());
  EXPECT_FALSE(fields[1]->IsShownOnForm()) << "left undecided";
  ASSERT_TRUE(undo->CanUndo());
  // The history was empty before this Apply, so if a single Undo empties it again, all the writes
  // to both fields were one step.
  undo->Undo();
  EXPECT_FALSE(undo->CanUndo()) << "the whole Apply is one step";
  EXPECT_EQ(fields[0]->GetTitle().Q(), "Amount");
  EXPECT_EQ(Settings(fields[1].Get())->GetNote().Q(), "same");
  EXPECT_TRUE(messages.Records().empty());
}

// Types each name into field A while B exists beside it. A refused name must give exactly one
// message and leave A's name as it was; an accepted one is stored without a message being
// expected.
TEST_F(FieldPagesTest, ANameMustBeFreeTrimmedShortAndWithoutForbiddenCharacters) {
  const Qel::CUnicodeString taken = Qel::GetMessageText("MSG_SH_TEMPLATE_BLOCK_NAME_ALREADY_EXISTS");
  const Qel::CUnicodeString invalid = Qel::GetMessageText("MSG_SH_INVALID_FIELD_NAME");
  // The first rows fix the comparison: "b" collides with B, so case does not count, while A's own
  // name is no collision. Lengths run from 1 to 256, so the empty name and one of 257 characters
  // get the same message.
  struct {
    QString typed;
    Qel::CUnicodeString message;  // empty: accepted
    QString stored;
  } const cases[] = {
      {"B", taken, "A"},
      {"b", taken, "A"},
      {"A", {}, "A"},
      {"  Net  ", {}, "Net"},
      {"", Qel::CMessage("MSG_SH_INCORRECT_LENGTH_TEXT", "1", "256"), "A"},
      {QString(257, 'n'), Qel::CMessage("MSG_SH_INCORRECT_LENGTH_TEXT", "1", "256"), "A"},
      {"a\\b", invalid, "A"},
      {"a|b", invalid, "A"},
      {"a/b", invalid, "A"},
      {"a?b", invalid, "A"},
      {"a\"b", invalid, "A"},
      {"a[b", invalid, "A"},
      {"a]b", invalid, "A"},
      {"a:b", invalid, "A"},
      {"a;b", invalid, "A"},
      {"a*b", invalid, "A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    // The row that stores "Net" really renames the field, so the name is set back for every row.
    // Otherwise the following refused names would be compared with "A" and find "Net".
    fields[0]->SetName("A");
    // A recorder for this row alone, so that its count starts at zero and one refusal means one
    // record.
    QvTest::CScriptedMessages told;
    General* page = Open<General>(Objects({fields[0].Get()}));
    ASSERT_TRUE(page);
    EXPECT_TRUE(Enabled(page, General::IDC_NAME));
    Control<QLineEdit>(page, General::IDC_NAME)->setText(c.typed);
    // ApplyChanges must succeed exactly for the rows with an empty message.
    EXPECT_EQ(sheet->ApplyChanges(), c.message.IsEmpty());
    if (!c.message.IsEmpty()) {
      ASSERT_EQ(told.Records().size(), 1u);
      EXPECT_EQ(told.Records()[0].text, c.message);
    }
    EXPECT_EQ(fields[0]->GetName().Q(), c.stored);
    // Discards the sheet together with any refused text, so the next row loads the name from the
    // field.
    sheet.reset();
  }
}

TEST_F(FieldPagesTest, OptionsAFieldKindHasNoUseForStayDisabledAndUnwritten) {
  // A text field and a picture together: only options that suit both kinds may be offered, and the
  // kind icon is hidden because there is no common kind.
  General* page = Open<General>(Objects({fields[0].Get(), photo.Get()}));
  ASSERT_TRUE(page);
  EXPECT_FALSE(page->IsSameKind());
  EXPECT_FALSE(Control<QLabel>(page, General::IDC_ICON)->isVisibleTo(page->GetSafeHwnd()));
  for (Wex::UINT id :
       {Wex::UINT(General::IDC_TEXT_OPTION), Wex::UINT(General::IDC_SINGLE_VALUE), Wex::UINT(General::IDC_DATA_OPTION)})
    EXPECT_FALSE(Enabled(page, id)) << id;
  EXPECT_TRUE(Enabled(page, General::IDC_GENERAL_OPTION));
  // Code can still tick a disabled box, which a user cannot. The ticks are there to show that
  // Apply ignores a disabled control whatever state it holds.
  Control<QCheckBox>(page, General::IDC_TEXT_OPTION)->setCheckState(Qt::Checked);
  Control<QCheckBox>(page, General::IDC_SINGLE_VALUE)->setCheckState(Qt::Checked);
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_FALSE(fields[0]->GetDataTypeParams()->GetTextOption());
  EXPECT_FALSE(Settings(fields[0].Get())->GetSingleValueTextOption());

  // The same options with two text fields, as a counterpart: now they are enabled and Apply stores
  // them in both fields.
  page = Open<General>(Objects({fields[0].Get(), fields[1].Get()}));
  ASSERT_TRUE(page);
  EXPECT_TRUE(Enabled(page, General::IDC_TEXT_OPTION));
  EXPECT_TRUE(Enabled(page, General::IDC_SINGLE_VALUE));
  Control<QCheckBox>(page, General::IDC_TEXT_OPTION)->setCheckState(Qt::Checked);
  Control<QCheckBox>(page, General::IDC_SINGLE_VALUE)->setCheckState(Qt::Checked);
  Control<QCheckBox>(page, General::IDC_DATA_OPTION)->setCheckState(Qt::Checked);
  ASSERT_TRUE(sheet->ApplyChanges());
  for (const Qel::CPtr<ITemplateNode>& field : fields) {
    EXPECT_TRUE(field->GetDataTypeParams()->GetTextOption());
    EXPECT_TRUE(Settings(field.Get())->GetSingleValueTextOption());
    // The data option is read back through the field's greyed state.
    EXPECT_TRUE(field->IsGreyed());
  }
}

TEST_F(FieldPagesTest, HighlightGoesOnlyToTextFieldsAndAnOwnSetIsStoredSorted) {
  // Only B is changed; A keeps its initial mode. The two differ, so none of the three highlight
  // buttons may appear chosen below.
  GetTextRecognitionParams(fields[1].Get())->SetHighlightMode(HM_All);
  undo->Clear();
  Verification* page = Open<Verification>(Objects({fields[0].Get(), fields[1].Get()}));
  ASSERT_TRUE(page);
  for (Wex::UINT id : {Wex::UINT(Verification::IDC_HIGHLIGHT_NONE), Wex::UINT(Verification::IDC_HIGHLIGHT_LEVEL),
                       Wex::UINT(Verification::IDC_HIGHLIGHT_ALL)}) {
    EXPECT_TRUE(Enabled(page, id));
    EXPECT_FALSE(Control<QRadioButton>(page, id)->isChecked()) << "the fields differ";
  }
  // Both fields still have their initial character set, which loads as the digits choice.
  EXPECT_TRUE(Control<QRadioButton>(page, Verification::IDC_DIGITS)->isChecked());
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_FALSE(undo->CanUndo()) << "an unchanged Apply writes nothing";

  // An own set typed in any order is stored sorted; an empty one is refused on its control.
  Control<QRadioButton>(page, Verification::IDC_OWN_SET)->click();
  EXPECT_TRUE(Enabled(page, Verification::IDC_CHARSET));
  Control<QLineEdit>(page, Verification::IDC_CHARSET)->setText("");
  // The refusal leaves the sheet open with its controls usable; the same sheet is corrected and
  // applied below.
  EXPECT_FALSE(sheet->ApplyChanges());
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("MSG_SH_SYMBOLS_SET_CANT_BE_EMPTY"));
  Control<QLineEdit>(page, Verification::IDC_CHARSET)->setText("9870");
  // Choosing no highlight also moves the group mode: the second one becomes selected and the first
  // is disabled at once, without a call of DoUpdateUI.
  Control<QRadioButton>(page, Verification::IDC_HIGHLIGHT_NONE)->click();
  EXPECT_TRUE(Control<QRadioButton>(page, Verification::IDC_GROUP_MODE2)->isChecked());
  EXPECT_FALSE(Enabled(page, Verification::IDC_GROUP_MODE1)) << "nothing highlighted, nothing to confirm";
  ASSERT_TRUE(sheet->ApplyChanges());
  for (const Qel::CPtr<ITemplateNode>& field : fields) {
    // The typed "9870" comes back as "0789" in both fields, and the mode stored is the 2 that the
    // page selected by itself.
    EXPECT_EQ(Settings(field.Get())->GetGroupVerificationCharset().Q(), "0789");
    EXPECT_EQ(GetTextRecognitionParams(field.Get())->GetHighlightMode(), HM_None);
    EXPECT_EQ(Settings(field.Get())->GetGroupVerificationMode(), 2);
  }
  // Closed before the engine is changed directly, so the next sheet has to load the new value.
  sheet.reset();

  // Digits typed in any order load back as the digits.
  Settings(fields[0].Get())->SetGroupVerificationCharset("9876543210");
  page = Open<Verification>(Objects({fields[0].Get()}));
  ASSERT_TRUE(page);
  EXPECT_TRUE(Control<QRadioButton>(page, Verification::IDC_DIGITS)->isChecked());
  sheet.reset();

  // With a barcode field the highlight is off the page and written to nobody.
  page = Open<Verification>(Objects({fields[0].Get(), code.Get()}));
  ASSERT_TRUE(page);
  EXPECT_FALSE(Enabled(page, Verification::IDC_HIGHLIGHT_LEVEL));
  EXPECT_FALSE(Enabled(page, Verification::IDC_GROUP)) << "a barcode has no group verification";
  // setCheckState does not emit clicked as a user's click does, so the page is brought up to date
  // by hand before the dependent control is read.
  Control<QCheckBox>(page, Verification::IDC_VERIFY)->setCheckState(Qt::Unchecked);
  page->DoUpdateUI();
  EXPECT_FALSE(Enabled(page, Verification::IDC_FIELD));
  ASSERT_TRUE(sheet->ApplyChanges());
  // Verification is common to both kinds and is switched off for both, while the text field's
  // highlight remains the one stored by the earlier Apply.
  EXPECT_FALSE(Settings(fields[0].Get())->GetVerify());
  EXPECT_FALSE(Settings(code.Get())->GetVerify());
  EXPECT_EQ(GetTextRecognitionParams(fields[0].Get())->GetHighlightMode(), HM_None);
}

TEST_F(FieldPagesTest, WhatThePagesApplyIsKeptAfterReopeningTheProjectFile) {
  General* general = Open<General>(Objects({fields[0].Get(), fields[1].Get()}));
  ASSERT_TRUE(general);
  Control<QLineEdit>(general, General::IDC_CAPTION)->setText("Sum");
  Control<QLineEdit>(general, General::IDC_NOTE)->setText("Ask the office");
  // The sheet writes every page the user opened: the verification page too.
  Verification* verification = nullptr;
  // Looks for the page in the sheet that is already open. Open would build a new sheet and lose
  // the caption and note typed above. The loop ends at the first match, and activating that page
  // makes its controls available.
  for (int i = 0; i < sheet->GetPageCount() && !verification; ++i)
    if ((verification = dynamic_cast<Verification*>(sheet->GetSettingsPage(i)))) sheet->SetActivePage(i);
  ASSERT_TRUE(verification);
  Control<QCheckBox>(verification, Verification::IDC_VERIFY)->setCheckState(Qt::Unchecked);
  // A disabled button ignores click(), so the own set has to be still enabled here although
  // verification was just unticked.
  Control<QRadioButton>(verification, Verification::IDC_OWN_SET)->click();
  Control<QLineEdit>(verification, Verification::IDC_CHARSET)->setText("9870");
  ASSERT_TRUE(sheet->ApplyChanges());
  sheet.reset();
  // Taken before the project is closed, as it is needed to open the file again.
  const QString path = project->GetPath().Q();
  // Everything that refers to the old definition is let go before closing, the undo stack
  // included. What is checked afterwards can then only come from the reopened project.
  fields.clear();
  code = photo = nullptr;
  choices = yes = anchor = nullptr;
  blocks = nullptr;
  definition = nullptr;
  undo = nullptr;
  project->CloseProject();
  project->OpenProject(path);
  definition = project->GetDocumentDefinitions()->GetAt(0);
  for (const char* name : {"A", "B"}) {
    // The fields are looked up by name since the old pointers are gone. They lie inside a section,
    // so the search from the top-level nodes has to reach below them.
    const Qel::CPtr<ITemplateNode> field = definition->GetTemplateNodes()->FindByName(name);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->GetTitle().Q(), "Sum");
    EXPECT_EQ(Settings(field.Get())->GetNote().Q(), "Ask the office");
    EXPECT_FALSE(Settings(field.Get())->GetVerify());
    EXPECT_EQ(Settings(field.Get())->GetGroupVerificationCharset().Q(), "0789");
  }
  EXPECT_TRUE(messages.Records().empty());
}

namespace {

// Another writer: once the first field's caption changes it deletes the second field.
class CDeleteOnCaption : public FormsController::ICollectionNotifySink<ITemplateNode> {
public:
  CDeleteOnCaption(ITemplateNode* watched, ITemplateNode* victim) : m_watched(watched), m_victim(victim) {}
  // Reacts only to the list of changed elements, which may be null. Once the victim has been
  // deleted, the null member makes every later call return at once.
  void OnCollectionChanged(Qel::IObject*, const CElements*, const CElements*, const CElements* changed) override {
    if (!m_victim || !changed) return;
    for (const Qel::CPtr<ITemplateNode>& node : *changed)
      if (node.Get() == m_watched && node->GetTitle().Q() == "Sum") {
        // The local pointer keeps the node alive through its deletion, and the member is cleared
        // first, so a notification caused by the deletion itself cannot start a second one.
        const Qel::CPtr<ITemplateNode> victim = m_victim;
        m_victim = nullptr;
        victim->GetParent()->GetChildNodes()->DeleteNodes({victim});
        // Leaves the loop straight after the deletion and does not go on through a list belonging
        // to a collection that has just changed.
        return;
      }
  }
  void OnCollectionReset(Qel::IObject*) override {}

private:
  // Used only to compare addresses and holds no reference; the fixture's list keeps the node
  // alive.
  ITemplateNode* m_watched;
  Qel::CPtr<ITemplateNode> m_victim;
};

}  // namespace

TEST_F(FieldPagesTest, AFieldRemovedWhileThePagesAreWrittenClearsTheSheetAfterwards) {
  // A and B share this parent, so the sink registered here hears of A's new caption while the page
  // is still writing, and B disappears in the middle of the Apply.
  const Qel::CPtr<ITemplateNodes> siblings = fields[0]->GetParent()->GetChildNodes();
  const Qel::CPtr<CDeleteOnCaption> other(new CDeleteOnCaption(fields[0].Get(), fields[1].Get()));
  siblings->Advise(other.Get(), 0);
  General* page = Open<General>(Objects({fields[0].Get(), fields[1].Get()}));
  ASSERT_TRUE(page);
  Control<QLineEdit>(page, General::IDC_CAPTION)->setText("Sum");
  sheet->ApplyChanges();
  // Taken off the collection before the checks, so nothing done later in the test reaches the
  // sink.
  siblings->Unadvise(other.Get());
  EXPECT_EQ(fields[0]->GetTitle().Q(), "Sum");
  // The fixture still holds a reference to B, so the deleted node can be asked for its state.
  EXPECT_TRUE(fields[1]->IsDeleted());
  // The sheet has replaced its pages by now, so the page pointer from above is not touched again.
  ASSERT_EQ(sheet->GetPageCount(), 1);
  EXPECT_TRUE(dynamic_cast<CEmptySettingsPage*>(sheet->GetSettingsPage(0))) << "the selection is cleared";
}

TEST_F(FieldPagesTest, PicturesShareTheirOptionWhereTheyAgreeAndABlockOpensItsPicture) {
  using Picture = CPictureFieldRecognitionPage;
  const Qel::CPtr<ITemplateBlock> second = blocks->CreateField(TNT_Picture, {Qel::CRect(20, 190, 200, 240)}, "Sign");
  // Only the new picture gets the option; the first keeps its initial value, so the two disagree
  // and the box starts half checked.
  Settings(second->GetField().Get())->SetPictureOption(true);
  undo->Clear();
  EXPECT_FALSE(Shows<Picture>({photo.Get(), fields[0].Get()})) << "a text field is no picture";
  // One picture is given as a node and the other as a block, and both must end up on the same
  // page.
  Picture* page = Open<Picture>(Objects({photo.Get(), second.Get()}));
  ASSERT_TRUE(page) << "a picture's block stands for its picture";
  EXPECT_EQ(Control<QCheckBox>(page, Picture::IDC_OPTION)->checkState(), Qt::PartiallyChecked);
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_FALSE(undo->CanUndo());
  Control<QCheckBox>(page, Picture::IDC_OPTION)->setCheckState(Qt::Unchecked);
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_FALSE(Settings(photo.Get())->GetPictureOption());
  EXPECT_FALSE(Settings(second->GetField().Get())->GetPictureOption());
  // One Undo takes back the whole Apply, which gives the second picture its option again.
  undo->Undo();
  EXPECT_TRUE(Settings(second->GetField().Get())->GetPictureOption());
}

}  // namespace QV_FILE_NS
