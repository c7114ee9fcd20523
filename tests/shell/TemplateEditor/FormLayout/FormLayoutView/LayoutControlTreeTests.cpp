// The layout control tree of the form designer on a real definition of a real project file: the root's sections,
// the predefined arrangement of a section, a caption kept beside its field when the field grows, the conversion of a
// predefined form into one the engine keeps (one undo step), engine echoes, labels that lose their engine control,
// and fields added to and removed from a designer-made form.

#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "TemplateEditor/FormLayout/FormLayoutView/MainLayoutControl.h"
#include "TemplateEditor/FormLayout/FormLayoutView/StaticLayoutControls.h"
#include "Tools/ScaledView.h"
#include "TestSupport.h"
#include "Tools/SelectionUndo.h"
#include "WexWindow.h"

#include <set>

#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

// Each test gets its own project in a new temporary directory, holding one definition with the
// sections Head, Body and Tail, and a layout tree built over it. The tests change either side, the
// definition or the tree, and check that the other follows.
class LayoutTreeTest : public ::testing::Test {
protected:
  // The engine classes are registered before the project object is created by its class name. The
  // tree comes last, so it is built over a finished definition and an empty undo stack.
  void SetUp() override {
    RegisterEngineClasses();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(QvTest::NewTempDir(), "P", 0);
    definition = project->GetDocumentDefinitions()->AddNew("Claim");
    Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    // A new definition may already bring a section. It is reused if so, which keeps Head at index
    // 0 and the total at the three sections the tests count on.
    head = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
    head->SetName("Head");
    name = head->GetChildNodes()->CreateNode(TNT_Text, "Name");
    // Only this field gets a title. The others have just a name, so the caption tests see both
    // sources of text: "Full name of the claimant" from the title and "Amount" from the name.
    name->SetTitle("Full name of the claimant");
    amount = head->GetChildNodes()->CreateNode(TNT_Number, "Amount");
    flag = head->GetChildNodes()->CreateNode(TNT_Checkmark, "Ok");
    sections->CreateNode(TNT_Section, "Body")->GetChildNodes()->CreateNode(TNT_Text, "Remark");
    sections->CreateNode(TNT_Section, "Tail");
    // Without this, the steps that built the definition would still be on the stack, and the
    // checks that CanUndo() is false after a single undo would fail.
    definition->GetUndoStack()->Clear();
    root = std::make_unique<CMainLayoutControl>(definition.Get());
  }
  // The tree works on a plain pointer to the definition, so it is destroyed while the project is
  // still open.
  void TearDown() override {
    root.reset();
    if (project) project->CloseProject();
  }
  // Looked up in the current tree on each call, so it stays usable after a test replaces root.
  CSubFormLayoutControl* Head() { return root->FindSectionControl(head.Get()); }
  // A field's control has the node's id as its key. Only Head is searched, so fields of Body must
  // be looked up through their own section's form.
  CLayoutControl* FieldOf(const Qel::CPtr<ITemplateNode>& node) { return Head()->FindChild(int(node->GetId())); }
  // The node must have a control on Head, because the result of FieldOf is used without a null
  // check.
  CLayoutControl* CaptionOf(const Qel::CPtr<ITemplateNode>& node) { return FieldOf(node)->GetCaptionControl(); }
  // The engine's side of the same section form. Comparing it with Head() shows what the layout
  // tree has really written to the definition.
  Qel::CPtr<IFormControls> HeadControls() {
    return definition->GetFormLayouts()
        ->GetSectionForm(dynamic_cast<ISectionTemplate*>(head.Get()))
        ->GetChildControls();
  }

  Qel::CPtr<IProject> project;
  Qel::CPtr<IDocumentTemplate> definition;
  // These references belong to the open project. A test that closes and reopens it releases them
  // first and finds the nodes again by index, name or key.
  Qel::CPtr<ITemplateNode> head, name, amount, flag;
  std::unique_ptr<CMainLayoutControl> root;
};

TEST_F(LayoutTreeTest, TheRootHasOneSubFormPerSectionInOrderAndFollowsSectionsAddedAndDeleted) {
  Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
  ASSERT_EQ(root->GetChildCount(), 3);
  for (int i = 0; i < 3; ++i) {
    auto* child = dynamic_cast<CSubFormLayoutControl*>(root->GetChild(i));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetKey(), int(sections->GetAt(i)->GetId()));
    EXPECT_EQ(child->GetNode(), sections->GetAt(i).Get());
  }
  Qel::CPtr<ITemplateNode> added = sections->CreateNode(TNT_Section, "Annex");
  ASSERT_EQ(root->GetChildCount(), 4);
  EXPECT_EQ(root->GetChild(3)->GetKey(), int(added->GetId()));
  // Deleting index 1 removes Body and leaves Head, Tail, Annex, so the added section moves from
  // index 3 to index 2.
  sections->DeleteNodes({sections->GetAt(1)});
  ASSERT_EQ(root->GetChildCount(), 3);
  EXPECT_EQ(root->FindSectionControl(added.Get()), root->GetChild(2));
}

TEST_F(LayoutTreeTest, APredefinedSectionStacksFieldsWithCaptionsInOneCaptionColumn) {
  CSubFormLayoutControl* form = Head();
  ASSERT_FALSE(form->WritesChildRectsToEngine());
  ASSERT_EQ(form->GetChildCount(), 6) << "three fields, each with its caption";
  int widest = 0;
  // The widest required caption sets the column for the whole form, so a single long title moves
  // all the fields to the right.
  for (const auto& node : {name, amount, flag}) widest = std::max(widest, CaptionOf(node)->GetRequiredSize().cx);
  EXPECT_EQ(form->GetMaxCaptionWidth(), widest);
  // Both the left margin and the top margin of a predefined form are 10.
  int top = 10;
  for (const auto& node : {name, amount, flag}) {
    CLayoutControl* field = FieldOf(node);
    CLayoutControl* caption = CaptionOf(node);
    EXPECT_EQ(caption->GetRect().left, 10) << node->GetName().Q().toStdString();
    EXPECT_EQ(field->GetRect().left, 10 + widest + 5) << "one caption column for all";
    // Field and caption may differ in height. The line begins at the upper edge of whichever is
    // higher, so the smaller of the two tops is compared.
    EXPECT_EQ(std::min(field->GetRect().top, caption->GetRect().top), top);
    EXPECT_EQ(field->GetRect().Size(), field->GetRequiredSize());
    // The next line must begin exactly where this field's bounds end, with no gap between them.
    top = field->GetBoundsRect().bottom;
  }
  EXPECT_EQ(dynamic_cast<CStaticTextLayoutControl*>(CaptionOf(name))->GetText().Q(), "Full name of the claimant");
  EXPECT_EQ(dynamic_cast<CStaticTextLayoutControl*>(CaptionOf(amount))->GetText().Q(), "Amount");
  // The qualified call bypasses the override and gives the plain content size. The sub form must
  // add 10 to its width.
  EXPECT_EQ(form->GetContentSize().cx, form->CLayoutControl::GetContentSize().cx + 10);
  EXPECT_TRUE(HeadControls()->GetCount() == 0) << "nothing of a predefined form reaches the engine";
}

TEST_F(LayoutTreeTest, EachKindOfFieldRequiresItsOwnSize) {
  Qel::CPtr<ITemplateNode> body = definition->GetTemplateNodes()->GetAt(1);
  Qel::CPtr<ITemplateNode> picture = body->GetChildNodes()->CreateNode(TNT_Picture, "Photo");
  Qel::CPtr<ITemplateNode> table = body->GetChildNodes()->CreateNode(TNT_Table, "Items");
  Qel::CPtr<ITemplateNode> choice = body->GetChildNodes()->CreateNode(TNT_CheckmarkGroup, "Choice");
  // FieldOf searches Head only, so the three fields created in Body are found through Body's own
  // form.
  CSubFormLayoutControl* form = root->FindSectionControl(body.Get());
  auto* text = dynamic_cast<CTextLayoutControl*>(FieldOf(name));
  ASSERT_NE(text, nullptr);
  // The height of a one-line text field is the unit for the checks below: the radio group is one
  // line high, the table four, and the checkmark is a square of that side.
  const Qel::CSize line = text->GetContentSize();
  EXPECT_EQ(line.cx, 144) << "a space of a 10-point font is far narrower than two inches";
  auto* group = dynamic_cast<CRadiogroupLayoutControl*>(form->FindChild(int(choice->GetId())));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetContentSize(), Qel::CSize(72, line.cy)) << "no minimum, rounded up to a multiple of 72";
  // A radio group can only be widened at its right edge, while a checkmark, further down, has no
  // resize flags at all.
  EXPECT_EQ(group->GetResizeFlags(), int(LRF_Right));
  auto* grid = dynamic_cast<CTableLayoutControl*>(form->FindChild(int(table->GetId())));
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->GetContentSize(), Qel::CSize(288, 4 * line.cy));
  EXPECT_TRUE(grid->IsResizableContainer());
  auto* photo = dynamic_cast<CPictureLayoutControl*>(form->FindChild(int(picture->GetId())));
  ASSERT_NE(photo, nullptr);
  EXPECT_EQ(photo->GetContentSize(), Qel::CSize(10, 10)) << "a picture without a block";
  auto* check = dynamic_cast<CCheckmarkLayoutControl*>(FieldOf(flag));
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->GetContentSize(), Qel::CSize(line.cy, line.cy));
  EXPECT_EQ(check->GetResizeFlags(), 0);
  // Resizable containers keep their caption above them.
  EXPECT_LT(grid->GetCaptionControl()->GetRect().bottom, grid->GetRect().top);
}

TEST_F(LayoutTreeTest, ACaptionBesideAFieldFollowsItsGrowthAndACaptionAboveStays) {
  CLayoutControl* field = FieldOf(name);
  CLayoutControl* caption = CaptionOf(name);
  // Caption to the right of the field.
  caption->SetRect(
      {field->GetRect().right + 5, field->GetRect().top, field->GetRect().right + 65, field->GetRect().top + 12});
  const Qel::CRect before = field->GetRect();
  // The centre is compared rather than the top, because a caption beside a field stays centred on
  // it: 10 more in height moves the centre down by 5.
  const int captionCentre = caption->GetRect().CenterPoint().y;
  field->ResizeBy({20, 10});
  EXPECT_EQ(field->GetRect(), Qel::CRect(before.left, before.top, before.right + 20, before.bottom + 10));
  // The field's right edge moved by 20 and the gap of 5 is kept, so the caption moves by the same
  // 20.
  EXPECT_EQ(caption->GetRect().left, before.right + 20 + 5);
  EXPECT_EQ(caption->GetRect().CenterPoint().y, captionCentre + 5);
  // Caption above the field.
  caption->SetRect(
      {field->GetRect().left, field->GetRect().top - 20, field->GetRect().left + 60, field->GetRect().top - 8});
  const Qel::CRect above = caption->GetRect();
  // Growth happens at the right and bottom edges, so the field's top left corner stays put and a
  // caption above it has no reason to move.
  field->ResizeBy({20, 10});
  EXPECT_EQ(caption->GetRect(), above);
  // Nothing to do and no parent: nothing changes.
  const Qel::CRect now = field->GetRect();
  field->ResizeBy({0, 0});
  EXPECT_EQ(field->GetRect(), now);
  const Qel::CRect rootRect = root->GetRect();
  // The root has no parent, and its ResizeBy must leave the rectangle as it is even for a size
  // change other than zero.
  root->ResizeBy({40, 40});
  EXPECT_EQ(root->GetRect(), rootRect);
}

TEST_F(LayoutTreeTest, ArrangeWithCaptionPutsTheCaptionRightAboveOrLeft) {
  CLayoutControl* field = FieldOf(name);
  // The side is chosen by comparing x with the field's own current width, not with the 100 of the
  // rectangle passed in. From 0 to w inclusive the caption goes above, beyond w to the right,
  // below 0 to the left.
  const int w = field->GetRect().Width();
  // One call of ArrangeWithCaption: the horizontal position passed in, and the two rectangles
  // expected back.
  struct Case {
    int x;
    Qel::CRect control;
    Qel::CRect caption;
  };
  // A 100 x 20 control and a 40 x 10 caption.
  const Case cases[] = {
      {w + 1, {0, 0, 100, 20}, {105, 5, 145, 15}}, {w, {0, 15, 100, 35}, {0, 0, 40, 10}},
      {0, {0, 15, 100, 35}, {0, 0, 40, 10}},       {-1, {45, 0, 145, 20}, {0, 5, 40, 15}},
      {-60, {65, 0, 165, 20}, {0, 5, 40, 15}},
  };
  for (const Case& c : cases) {
    // Both rectangles are rewritten by the call, so each case starts again from fresh ones at the
    // origin.
    Qel::CRect r(0, 0, 100, 20), cap(0, 0, 40, 10);
    field->ArrangeWithCaption(c.x, r, cap);
    EXPECT_EQ(r, c.control) << "x = " << c.x;
    EXPECT_EQ(cap, c.caption) << "x = " << c.x;
  }
}

TEST_F(LayoutTreeTest, ConvertingAPredefinedFormWritesEveryControlAndIsOneUndoStep) {
  CSubFormLayoutControl* form = Head();
  const Qel::CRect nameRect = FieldOf(name)->GetRect();
  {
    // The group must end before the undo below. It joins the conversion and the resize into a
    // single step; ungrouped, one undo could not be expected to take both back.
    CUndoGroup group(definition.Get());
    form->ConvertToDesignerForm();
    FieldOf(name)->ResizeBy({30, 0});
  }
  ASSERT_TRUE(form->WritesChildRectsToEngine());
  Qel::CPtr<IFormControls> controls = HeadControls();
  // Three fields and their three captions, each a control of its own in the engine.
  ASSERT_EQ(controls->GetCount(), 6);
  for (const auto& node : {name, amount, flag}) {
    CLayoutControl* field = FieldOf(node);
    ASSERT_NE(field->GetFormControl(), nullptr);
    EXPECT_EQ(field->GetFormControl(), controls->FindByKey(int(node->GetId())).Get());
    // A caption has no node of its own, so its key is derived from the id of its field's node.
    EXPECT_EQ(CaptionOf(node)->GetFormControl(), controls->FindByKey(CaptionKeyOf(int(node->GetId()))).Get());
    EXPECT_EQ(field->GetFormControl()->GetRect(), field->GetRect()) << "the rectangles reach the engine";
  }
  EXPECT_EQ(FieldOf(name)->GetRect().Width(), nameRect.Width() + 30);
  EXPECT_EQ(controls->FindByKey(int(flag->GetId()))->GetKind(), int(FCK_Checkmark));

  definition->GetUndoStack()->Undo();
  EXPECT_EQ(HeadControls()->GetCount(), 0) << "one undo takes the conversion and the change back";
  EXPECT_FALSE(definition->GetUndoStack()->CanUndo());
}

TEST_F(LayoutTreeTest, ADesignedFormIsBuiltFromItsEngineControlsWithoutChangingTheDefinition) {
  Head()->ConvertToDesignerForm();
  FieldOf(amount)->ResizeBy({40, 6});
  const Qel::CRect amountRect = FieldOf(amount)->GetRect();
  const Qel::CRect captionRect = CaptionOf(amount)->GetRect();
  // Cleared after the conversion, so that any step found on the stack at the end can only come
  // from building the new tree.
  definition->GetUndoStack()->Clear();
  // Assigning the new tree directly would construct it while the old one still existed. The reset
  // makes sure only one tree is attached to the definition.
  root.reset();
  root = std::make_unique<CMainLayoutControl>(definition.Get());
  ASSERT_TRUE(Head()->WritesChildRectsToEngine());
  EXPECT_EQ(Head()->GetChildCount(), 6);
  EXPECT_EQ(FieldOf(amount)->GetRect(), amountRect);
  EXPECT_EQ(CaptionOf(amount)->GetRect(), captionRect);
  // The kinds of control must be restored as well as the rectangles. A number field is shown by
  // the same text control as a text field.
  EXPECT_NE(dynamic_cast<CTextLayoutControl*>(FieldOf(amount)), nullptr);
  EXPECT_NE(dynamic_cast<CCheckmarkLayoutControl*>(FieldOf(flag)), nullptr);
  EXPECT_FALSE(definition->GetUndoStack()->CanUndo()) << "showing the form writes nothing";
}

TEST_F(LayoutTreeTest, AnEchoOfTheDesignersOwnWriteOnlyRereadsTheRectangle) {
  CSubFormLayoutControl* form = Head();
  form->ConvertToDesignerForm();
  auto* caption = dynamic_cast<CStaticTextLayoutControl*>(CaptionOf(amount));
  const Qel::CSize fits = caption->GetRequiredSize();
  // The designer writes a caption narrower than its text: the echo leaves it so.
  const Qel::CRect narrow(caption->GetRect().left, caption->GetRect().top, caption->GetRect().left + 5,
                          caption->GetRect().top + fits.cy);
  // The updating mark has to be set around the write. While it is on, the engine's notification
  // makes the label take over the rectangle as it is; without it the label would fit itself to its
  // text.
  caption->SetUpdating(true);
  caption->SetRect(narrow);
  caption->SetUpdating(false);
  EXPECT_EQ(caption->GetRect(), narrow);
  EXPECT_EQ(caption->GetFormControl()->GetRect(), narrow);
  // The same rectangle set by someone else in the engine: the label is fitted to its text again.
  Qel::CRect other = narrow;
  // Moved down by 2 so that the new position can be told from the old one, while the width stays
  // too small for the text. The label must accept the position and correct only its width.
  other.OffsetRect(0, 2);
  caption->GetFormControl()->SetRect(other);
  EXPECT_EQ(caption->GetRect().TopLeft(), other.TopLeft());
  EXPECT_EQ(caption->GetRect().Width(), fits.cx);
}

TEST_F(LayoutTreeTest, WhileTheUndoStackReplaysALabelKeepsTheEnginesRectangle) {
  CSubFormLayoutControl* form = Head();
  form->ConvertToDesignerForm();
  CLayoutControl* caption = CaptionOf(amount);
  const Qel::CRect fitted = caption->GetRect();
  // From here the stack holds just two steps: the narrow rectangle written below, and the label's
  // own fitting in answer to it.
  definition->GetUndoStack()->Clear();
  Qel::CRect narrow = fitted;
  narrow.right = narrow.left + 5;
  caption->GetFormControl()->SetRect(narrow);
  ASSERT_EQ(caption->GetRect(), fitted) << "fitted again after an ordinary engine change";
  // The undo takes the fitting back: the engine holds the narrow rectangle again, and the label shows it without
  // fitting itself anew (which would be a new change and lose the redo).
  definition->GetUndoStack()->Undo();
  ASSERT_TRUE(caption->GetFormControl());
  EXPECT_EQ(caption->GetFormControl()->GetRect(), narrow);
  EXPECT_EQ(caption->GetRect(), narrow);
  // Had the label fitted itself during the undo, that write would have been a new change and there
  // would be nothing left to redo.
  EXPECT_TRUE(definition->GetUndoStack()->CanRedo());
  definition->GetUndoStack()->Redo();
  EXPECT_EQ(caption->GetRect(), fitted);
}

TEST_F(LayoutTreeTest, ALabelThatLosesItsEngineControlStaysAsCaptionAndGoesAsFreeText) {
  CSubFormLayoutControl* form = Head();
  form->ConvertToDesignerForm();
  Qel::CPtr<IFormControls> controls = HeadControls();
  // A key with these bits marks free text, a label that belongs to no field.
  const int freeKey = int(FormKeyFreeTextBits);
  controls->AddControl(FCK_StaticText, {10, 300, 80, 315}, freeKey);
  ASSERT_NE(form->FindChild(freeKey), nullptr) << "the engine's new label gets its layout control";
  EXPECT_FALSE(form->FindChild(freeKey)->IsFieldCaption());
  controls->RemoveControl(controls->FindByKey(freeKey).Get());
  EXPECT_EQ(form->FindChild(freeKey), nullptr);
  const int captionKey = CaptionKeyOf(int(name->GetId()));
  // Unlike free text, a caption still has its field. Its layout control therefore stays, without
  // an engine control, and goes on showing the field's title.
  controls->RemoveControl(controls->FindByKey(captionKey).Get());
  ASSERT_NE(form->FindChild(captionKey), nullptr);
  EXPECT_EQ(form->FindChild(captionKey)->GetFormControl(), nullptr);
  EXPECT_EQ(dynamic_cast<CStaticTextLayoutControl*>(form->FindChild(captionKey))->GetText().Q(),
            "Full name of the claimant");
}

// Closes the project file and opens it again, with a new layout tree over the definition read back.
void LayoutTreeReopen(Qel::CPtr<IProject>& project, Qel::CPtr<IDocumentTemplate>& definition,
                      Qel::CPtr<ITemplateNode>& head, std::unique_ptr<CMainLayoutControl>& root) {
  // The tree goes before the references it was built on, and those before the project is closed.
  // Callers must release any other nodes they hold beforehand.
  root.reset();
  head.Release();
  definition.Release();
  // Read before closing, while the project is still open.
  const QString path = project->GetPath();
  project->CloseProject();
  project->OpenProject(path);
  // The fixture creates one definition with Head as its first section, so index 0 finds both
  // again.
  definition = project->GetDocumentDefinitions()->GetAt(0);
  head = definition->GetTemplateNodes()->GetAt(0);
  root = std::make_unique<CMainLayoutControl>(definition.Get());
}

TEST_F(LayoutTreeTest, AFreeTextTypedIsKeptThroughReopeningAndItsUndoBringsTheOldTextBack) {
  Head()->ConvertToDesignerForm();
  // Free text keys differ in their low bits, which lets a form hold several such labels.
  const int freeKey = int(FormKeyFreeTextBits | 4);
  HeadControls()->AddControl(FCK_StaticText, {10, 300, 80, 315}, freeKey);
  auto* label = dynamic_cast<CStaticTextLayoutControl*>(Head()->FindChild(freeKey));
  ASSERT_NE(label, nullptr);
  label->SetText("Sign here");
  const int narrow = label->GetRect().Width();
  {
    // The text and the label's refit are one step, as the view's typing makes them.
    CUndoGroup group(definition.Get());
    label->SetText("Sign here & date it");
  }
  EXPECT_GT(label->GetRect().Width(), narrow) << "the label fits its new text";
  definition->GetUndoStack()->Undo();
  // Looked up by key again, so that the check does not depend on the old pointer outliving the
  // undo. The new text and the wider label must both be gone after this one undo.
  label = dynamic_cast<CStaticTextLayoutControl*>(Head()->FindChild(freeKey));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetText().Q(), "Sign here");
  // The longer text is put back before the project is closed, since that is the text expected
  // after reopening.
  definition->GetUndoStack()->Redo();
  // LayoutTreeReopen releases only head and definition, so the fixture's field nodes have to be
  // let go here.
  name.Release();
  amount.Release();
  flag.Release();

  LayoutTreeReopen(project, definition, head, root);
  label = dynamic_cast<CStaticTextLayoutControl*>(Head()->FindChild(freeKey));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetText().Q(), "Sign here & date it");
  EXPECT_FALSE(label->IsFieldCaption());
  // A caption written by the conversion carries its field's caption text.
  Qel::CPtr<ITemplateNode> claimant = definition->GetTemplateNodes()->FindByName("Name");
  auto* caption = dynamic_cast<CStaticTextLayoutControl*>(Head()->FindChild(CaptionKeyOf(int(claimant->GetId()))));
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(dynamic_cast<IStaticTextControl*>(caption->GetFormControl())->GetText().Q(), "Full name of the claimant");
  // The link is stored in the engine's control, so it must survive reopening independently of the
  // layout tree.
  EXPECT_EQ(Head()->FindChild(int(claimant->GetId()))->GetFormControl()->GetCaption().Get(), caption->GetFormControl())
      << "the conversion links each field to its caption";
}

TEST_F(LayoutTreeTest, AConvertedSubFormKeepsItsMarkAfterReopeningAndOnlyThatMarkOrAnOldFormCountsAsDesigned) {
  Qel::CPtr<ITemplateNode> group = head->GetChildNodes()->CreateNode(TNT_Group, "Items");
  group->GetChildNodes()->CreateNode(TNT_Text, "Article");
  // A group inside a section is shown by a sub form of its own, nested in Head and keyed by the
  // group's id like any other field.
  auto* items = dynamic_cast<CSubFormLayoutControl*>(FieldOf(group));
  ASSERT_NE(items, nullptr);
  ASSERT_FALSE(items->WritesChildRectsToEngine());
  // Converting the nested form needs an engine control to write to, and that exists only once Head
  // is converted. The call therefore converts the containing form too.
  items->ConvertToDesignerForm();
  ASSERT_TRUE(items->WritesChildRectsToEngine());
  ASSERT_TRUE(Head()->WritesChildRectsToEngine()) << "the containing form is converted first";
  // The plain number outlives the node reference and still identifies the group after the project
  // has been reopened.
  const int groupKey = int(group->GetId());
  group.Release();
  name.Release();
  amount.Release();
  flag.Release();

  LayoutTreeReopen(project, definition, head, root);
  Qel::CPtr<IFormControl> itemsControl = HeadControls()->FindByKey(groupKey);
  ASSERT_FALSE(itemsControl.IsNull());
  Qel::CPtr<ISubFormProperties> marks = itemsControl->GetSubFormProperties();
  EXPECT_TRUE(marks->GetCustomForm());
  EXPECT_EQ(marks->GetCreator().Q(), "Created with VantoDataFormCreator 3.0");
  Qel::CPtr<ISubFormProperties> headMarks =
      definition->GetFormLayouts()->GetSectionForm(dynamic_cast<ISectionTemplate*>(head.Get()))->GetSubFormProperties();
  EXPECT_EQ(headMarks->GetCreator().Q(), "Created with VantoDataFormCreator 3.0");
  ASSERT_TRUE(Head()->FindChild(groupKey)->WritesChildRectsToEngine());
  EXPECT_EQ(Head()->FindChild(groupKey)->GetChildCount(), 2) << "the article and its caption";

  // Each row sets the two stored marks and states whether the sub form then counts as designed.
  // With a creator given, both must agree: the custom flag set and the creator text exactly the
  // same, version included.
  const struct {
    bool custom;
    const char* creator;
    bool designed;
  } cases[] = {
      {true, "Created with VantoDataFormCreator 3.0", true},
      {true, "Created with VantoDataFormCreator 3.1", false},  // another version
      {false, "Created with VantoDataFormCreator 3.0", false},
      {false, "", true},  // stored before the marks were kept: its own controls decide
  };
  for (const auto& c : cases) {
    marks->SetCustomForm(c.custom);
    marks->SetCreator(c.creator);
    // Whether a form is designed is checked on a newly built tree, so each row replaces it after
    // changing the marks.
    root = std::make_unique<CMainLayoutControl>(definition.Get());
    EXPECT_EQ(Head()->FindChild(groupKey)->WritesChildRectsToEngine(), c.designed) << c.creator << " " << c.custom;
  }
}

TEST_F(LayoutTreeTest, AFieldAddedToADesignedFormGetsALineBelowThePrecedingFieldAndARemovedOneItsPlaceBack) {
  CSubFormLayoutControl* form = Head();
  form->ConvertToDesignerForm();
  // Positions are taken before any field is added or removed, since the checks below compare
  // against this state.
  const Qel::CRect nameRect = FieldOf(name)->GetRect();
  const Qel::CRect amountBounds = FieldOf(amount)->GetBoundsRect();
  const Qel::CRect flagBounds = FieldOf(flag)->GetBoundsRect();
  // New fields come last among the section's fields: their line opens below the last field's line.
  Qel::CPtr<ITemplateNode> added = head->GetChildNodes()->CreateNode(TNT_Text, "Phone");
  CLayoutControl* phone = FieldOf(added);
  ASSERT_NE(phone, nullptr);
  ASSERT_NE(phone->GetFormControl(), nullptr) << "the new field reaches the engine form";
  ASSERT_NE(phone->GetCaptionControl()->GetFormControl(), nullptr);
  EXPECT_EQ(phone->GetBoundsRect().top, flagBounds.bottom);
  EXPECT_EQ(phone->GetFormControl()->GetRect(), phone->GetRect());
  EXPECT_EQ(FieldOf(name)->GetRect(), nameRect) << "nothing above moves";

  // The middle field is alone in its line: the lines below move up by its bounds.
  const Qel::CRect phoneBefore = phone->GetRect();
  head->GetChildNodes()->DeleteNodes({amount});
  EXPECT_EQ(form->FindChild(int(amount->GetId())), nullptr);
  EXPECT_EQ(form->FindChild(CaptionKeyOf(int(amount->GetId()))), nullptr);
  EXPECT_EQ(HeadControls()->FindByKey(int(amount->GetId())), nullptr);
  // The checkmark's line moves into the place the removed field had, up to its very top.
  EXPECT_EQ(FieldOf(flag)->GetBoundsRect().top, amountBounds.top);
  // Every line below moves by the full height of the removed bounds, the added field's included,
  // and the engine's rectangles must follow.
  EXPECT_EQ(FieldOf(added)->GetRect().top, phoneBefore.top - amountBounds.Height());
  EXPECT_EQ(FieldOf(added)->GetFormControl()->GetRect(), FieldOf(added)->GetRect());
}

TEST_F(LayoutTreeTest, WhileTheUndoStackReplaysAddedAndRemovedFieldsTouchOnlyTheLayoutControls) {
  CSubFormLayoutControl* form = Head();
  {
    CUndoGroup group(definition.Get());
    form->ConvertToDesignerForm();
  }
  // The conversion can no longer be undone after this, so the undo below takes back only the added
  // field and the form stays designed.
  definition->GetUndoStack()->Clear();
  {
    // One command: the field and its place on the form.
    CUndoGroup group(definition.Get());
    head->GetChildNodes()->CreateNode(TNT_Text, "Phone");
  }
  const int count = HeadControls()->GetCount();
  // Six controls from the conversion, plus the new field and its caption.
  ASSERT_EQ(count, 8);
  definition->GetUndoStack()->Undo();
  EXPECT_EQ(form->GetChildCount(), 6);
  EXPECT_EQ(HeadControls()->GetCount(), 6) << "the engine took its own controls back";
  definition->GetUndoStack()->Redo();
  // If the tree wrote its own controls while the redo replays, the engine would hold them in
  // addition to those it restores, giving more than 8.
  EXPECT_EQ(form->GetChildCount(), 8);
  EXPECT_EQ(HeadControls()->GetCount(), 8) << "and brought them back; nothing was added twice";
}

// A real zoomable window that shows one container and keeps a selection; the operations it hands out only say
// what was asked for.
class CLayoutTreeHostView : public CScaledView, public ILayoutControlView {
public:
  // Carries only a name for the kind of drag, which Press reads back. The drawing and adjusting
  // functions do nothing because no drag is carried out.
  class COperation : public CDragOperation {
  public:
    COperation(std::string what, const Qel::CPoint& p) : CDragOperation(p), what(std::move(what)) {}
    void DrawFeedback(Wex::HDC) override {}
    void AdjustPoint(Qel::CPoint&) override {}
    void GetActiveRect(Qel::CRect&) override {}
    std::string what;
  };
  class CClick : public CClickOperation {};

  // With no container shown the size is empty, as it is before SetRootControl is called and after
  // it is called with null.
  Qel::CSize GetContentSize() override { return shown ? shown->GetContentSize() : Qel::CSize(); }
  CScaledView* GetScaledView() override { return this; }
  bool IsSelected(const CLayoutControl* control) const override { return selection.count(control) > 0; }
  const CLayoutControl* GetEditedControl() const override { return nullptr; }
  CLayoutControl* GetRootControl() const override { return shown; }
  // The old container is detached before the new one is attached, so only the one shown points to
  // this view. Null just detaches.
  void SetRootControl(CLayoutControl* control) override {
    if (shown) shown->SetView(nullptr);
    shown = control;
    if (shown) shown->SetView(this);
  }
  void DeselectControl(CLayoutControl* control) override { selection.erase(control); }
  std::unique_ptr<CClickOperation> CreateCtrlClickOperation(const Qel::CPoint&, CLayoutControl*, unsigned) override {
    return std::make_unique<CClick>();
  }
  std::unique_ptr<CDragOperation> CreateControlsMoveOperation(const Qel::CPoint& p) override {
    return std::make_unique<COperation>("move", p);
  }
  std::unique_ptr<CDragOperation> CreateControlResizeOperation(TLayoutResizeHandle handle, CLayoutControl*,
                                                               const Qel::CPoint& p) override {
    // The handle's number becomes part of the name, so a test can tell exactly which handle was
    // hit.
    return std::make_unique<COperation>("resize " + std::to_string(int(handle)), p);
  }
  std::unique_ptr<CDragOperation> CreateCaptionMoveOperation(CStaticTextLayoutControl*, const Qel::CPoint& p) override {
    return std::make_unique<COperation>("caption", p);
  }

  CLayoutControl* shown = nullptr;
  // Pointers are not owned and serve only as identities. Tests insert controls directly to select
  // them.
  std::set<const CLayoutControl*> selection;
};

class LayoutTreeMouseTest : public LayoutTreeTest {
protected:
  // The base fixture runs first, because Head() needs the finished tree.
  void SetUp() override {
    LayoutTreeTest::SetUp();
    ASSERT_TRUE(view.Create(nullptr, Qel::CRect(0, 0, 600, 400), {}, Wex::WS_VISIBLE));
    view.SetRootControl(Head());
  }
  void TearDown() override {
    // The key state provider is global. A test that simulates Shift would otherwise leave it
    // pressed for the tests that follow.
    Wex::SetKeyStateProvider({});
    // Detached while the tree still exists, since this call reaches into the shown control. The
    // base fixture destroys the tree only afterwards.
    view.SetRootControl(nullptr);
    view.DestroyWindow();
    LayoutTreeTest::TearDown();
  }
  // What a press at p on the control starts: "click", "none", or the drag operation's name.
  std::string Press(CLayoutControl* control, Qel::CPoint p) {
    // A click is asked for first and a drag only when the control declines it. The cast below
    // relies on controls getting their drags from the view's own Create functions, which return
    // nothing but COperation.
    if (control->CreateClickOperation(p, 0)) return "click";
    std::unique_ptr<CDragOperation> drag = control->CreateDragOperation(p, 0);
    return drag ? static_cast<CLayoutTreeHostView::COperation*>(drag.get())->what : "none";
  }
  CLayoutTreeHostView view;
};

TEST_F(LayoutTreeMouseTest, AFieldOffersItsBottomRightHandlesWithinTheGripSquare) {
  CLayoutControl* field = FieldOf(name);
  EXPECT_EQ(Press(field, field->GetScaledRect().CenterPoint()), "click") << "not selected: a click only";
  view.selection.insert(field);
  Qel::CRect s = field->GetScaledRect();
  // The handles are centred on a frame 3 pixels outside the field, so after this the edges and
  // corners of s are the handle centres.
  s.InflateRect(3, 3);
  const std::string bottomRight = "resize " + std::to_string(int(LRH_BottomRight));
  EXPECT_EQ(Press(field, {s.right - 3, s.bottom}), bottomRight) << "3 pixels left of the centre is on the handle";
  // The grip square is half open: 3 pixels before the centre belongs to it, 3 pixels after does
  // not. Outside the handles a selected field is moved.
  EXPECT_EQ(Press(field, {s.right + 3, s.bottom}), "move") << "3 pixels right is not";
  EXPECT_EQ(Press(field, {s.CenterPoint().x, s.bottom}), "resize " + std::to_string(int(LRH_Bottom)));
  EXPECT_EQ(Press(field, {s.right, s.CenterPoint().y}), "resize " + std::to_string(int(LRH_Right)));
  EXPECT_EQ(Press(field, {s.left, s.top}), "move") << "no top or left handles";
  Wex::SetKeyStateProvider([](int key) { return key == Wex::VK_SHIFT; });
  EXPECT_EQ(Press(field, {s.right - 3, s.bottom}), "click") << "a modifier makes it a click, never a drag";
}

TEST_F(LayoutTreeMouseTest, ACheckmarkHasNoHandlesAndACaptionMovesOnlyWithItsFieldSelected) {
  CLayoutControl* check = FieldOf(flag);
  view.selection.insert(check);
  Qel::CRect s = check->GetScaledRect();
  EXPECT_EQ(s.Size(), Qel::CSize(16, 16)) << "the box keeps its size at every zoom";
  s.InflateRect(3, 3);
  // The same corner on a text field would start a resize. Without resize flags there is no handle,
  // and the press moves the checkmark.
  EXPECT_EQ(Press(check, {s.right, s.bottom}), "move");
  CLayoutControl* caption = CaptionOf(amount);
  const Qel::CPoint inside = caption->GetScaledRect().CenterPoint();
  // At this point only the checkmark is selected, which must not let the caption of another field
  // be dragged.
  EXPECT_EQ(Press(caption, inside), "click");
  // It is the field that gets selected, not the caption. That alone turns the same press into a
  // caption move.
  view.selection.insert(FieldOf(amount));
  EXPECT_EQ(Press(caption, inside), "caption");
}

}  // namespace QV_FILE_NS
