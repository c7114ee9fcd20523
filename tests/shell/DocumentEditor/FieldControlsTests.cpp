// The field controls of the document form on a real document of a real project in the form view: captions from
// the definition, the check box (one undo step a toggle), the choice with its list and the several-items dialog,
// the text field and its edit window (typing, commit, undo that falls back to the document, Escape), the action
// button, variants, the picture field, value formatting and the choice of keyboard layout.

#include "DocumentEditor/CheckmarkFieldControl.h"
#include "DocumentEditor/ChoiceFieldControl.h"
#include "Services/DocumentEditorSettings.h"
#include "DocumentEditor/DocumentFormView.h"
#include "DocumentEditor/FieldValueFormat.h"
#include "Services/MarkColorSettings.h"
#include "DocumentEditor/PictureFieldControl.h"
#include "DocumentEditor/StaticControls.h"
#include "DocumentEditor/TextFieldControl.h"
#include "DocumentEditor/TextFieldWindow.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineRules.h"
#include "EngineScripts.h"
#include "TestSupport.h"
#include "WexApp.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// Fixture that builds a real project in a new temporary directory, with one definition, one batch
// and one document, and shows that document in a form view inside a plain host widget. The tests
// reach a control through its document node, drive it with Qt events or direct handler calls, and
// read the result back from the node. All fields start without a value, and the project, the view
// and the undo stack of the project are shared by the helpers below.
class FieldControls : public ::testing::Test {
protected:
  // A failed ASSERT in OpenView returns from OpenView only, but gtest then skips the test body
  // because SetUp has recorded a fatal failure. TearDown still runs, so it has to cope with a
  // half-built fixture.
  void SetUp() override {
    RegisterEngineClasses();
    // The settings are process-wide instances. The fixture loads and owns one only when none
    // exists yet; otherwise its pointer stays null and the existing instance is left to its owner.
    if (!CDocumentEditorSettings::Instance())
      editorSettings = LoadDocumentEditorSettings("Shell\\FieldControlsTest\\DocumentFrame");
    if (!CMarkColorSettings::Instance()) markColors = LoadMarkColorSettings("Shell\\FieldControlsTest\\Colors");
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(QvTest::NewTempDir(), "P", 0);
    definition = project->GetDocumentDefinitions()->AddNew("Claim");
    Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    // A definition may come with a section already. The first one is used if present, because
    // Node() looks for the fields under the first child of the document's root only.
    Qel::CPtr<ITemplateNode> head = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
    head->SetName("Head");
    Qel::CPtr<ITemplateNodes> fields = head->GetChildNodes();
    Qel::CPtr<ITemplateNode> name = fields->CreateNode(TNT_Text, "Name");
    name->SetTitle("Full name & title");
    // Twice the size of the default caption font, so that the caption test can tell the two fonts
    // apart by their measured height.
    name->GetFormStyle()->GetCaptionFont()->SetSize(20);
    fields->CreateNode(TNT_Number, "Amount");
    fields->CreateNode(TNT_Checkmark, "Paid");
    Qel::CPtr<ITemplateNode> colour = fields->CreateNode(TNT_CheckmarkGroup, "Colour");
    // Red gets a title that differs from its name and Green gets none, so the lists must show
    // "Warm red" for the one and the bare name for the other.
    colour->GetChildNodes()->CreateNode(TNT_Checkmark, "Red")->SetTitle("Warm red");
    colour->GetChildNodes()->CreateNode(TNT_Checkmark, "Green");
    fields->CreateNode(TNT_Picture, "Photo");
    batch = project->GetBatches()->AddNew("Monday");
    document = batch->GetDocuments()->AddNew("First");
    document->SetTemplate(definition.Get(), 0, 0);
    OpenView();
  }
  // Creates the view as a child of the shown host, gives it its size and only then computes the
  // layout. ClickAt relies on the control rectangles that this produces, so the order matters.
  void OpenView() {
    host.resize(800, 900);
    host.show();
    view = new CDocumentFormView;
    // The view is told to delete itself with its window, so the fixture keeps a plain pointer,
    // never deletes it, and only destroys the window in TearDown.
    view->SetDeleteOnDestroy(true);
    ASSERT_TRUE(view->Create(&host, document.Get()));
    view->GetSafeHwnd()->setGeometry(0, 0, 800, 900);
    view->RecalcLayout(nullptr);
    QCoreApplication::processEvents();
  }
  // The view goes before the project is closed, since it shows a document of that project. Both
  // checks for null are needed when SetUp stopped early.
  void TearDown() override {
    if (view && view->IsWindow()) view->DestroyWindow();
    host.hide();
    QCoreApplication::processEvents();
    if (project) project->CloseProject();
  }
  // Searches the direct children of the first section by name, so the items inside "Colour" are
  // not found here. An unknown name gives null, which Chars() would then dereference.
  Qel::CPtr<IDocumentNode> Node(const QString& name) {
    Qel::CPtr<IDocumentNodes> fields = document->GetRootNode()->GetChildren()->GetAt(0)->GetChildren();
    for (int i = 0; i < fields->GetCount(); ++i)
      if (fields->GetAt(i)->GetName().Q() == name) return fields->GetAt(i);
    return nullptr;
  }
  // Goes from the name to the document node and from the node to its control. Null means either
  // that no control was found or that it is of another class than T.
  template <class T>
  T* Control(const QString& name) {
    return dynamic_cast<T*>(view->GetRootControl()->FindNodeControl(Node(name).Get(), true));
  }
  // The stack belongs to the whole project, so it can already hold steps from building the
  // fixture. Tests that check CanUndo() clear it first, so that only their own steps count.
  Qel::CPtr<IUndoStack> UndoStack() { return Qel::CheckedCast<IUndoable>(project)->GetUndoStack(); }
  // Clicks the control where it is shown in the view.
  void ClickAt(CControl* control, QPoint offset = {4, 4}) {
    const QRect shown = control->GetParent()->RectToWindow(view, control->GetRect()).Q();
    QTest::mouseClick(view->GetSafeHwnd(), Qt::LeftButton, {}, shown.topLeft() + offset);
    QCoreApplication::processEvents();
  }
  // Reads the value held by the document, not the text in an open edit window; the two differ
  // while typing is uncommitted.
  QString Chars(const QString& name) { return Node(name)->GetValue()->GetText().Q(); }
  // Answers the modal dialog of choosing items once it is open: checks the texts given, then OK or Cancel.
  void AnswerChooseDialog(QStringList check, bool ok, QStringList* offered = nullptr) {
    QTimer::singleShot(0, [=] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->objectName(), "ChooseCheckmarksDialog");
      auto* list = dialog->findChild<QListWidget*>();
      for (int i = 0; i < list->count(); ++i) {
        if (offered) *offered << list->item(i)->text();
        // Sets the state both ways, so items that were checked when the dialog opened are cleared
        // unless they are in the given list.
        list->item(i)->setCheckState(check.contains(list->item(i)->text()) ? Qt::Checked : Qt::Unchecked);
      }
      auto* buttons = dialog->findChild<QDialogButtonBox*>();
      ASSERT_NE(buttons->button(QDialogButtonBox::Cancel), nullptr) << "the dialog can always be left unchanged";
      buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
  }

  // Members are destroyed in reverse order, so the settings declared first outlive the host widget
  // and the pointers to the project and its document.
  std::unique_ptr<CDocumentEditorSettings> editorSettings;
  std::unique_ptr<CMarkColorSettings> markColors;
  Qel::CPtr<IProject> project;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<IBatch> batch;
  Qel::CPtr<IDocument> document;
  QWidget host;
  CDocumentFormView* view = nullptr;
};

// A caption is a sibling of its field that refers to the same node, so the search runs through the
// parent's children and compares nodes. The argument must be a field control with a parent; the
// result is null when no caption matches.
CStaticTextControl* CaptionOf(CControl* field) {
  CControl* parent = field->GetParent();
  auto* node = dynamic_cast<CFieldControl*>(field)->GetNode();
  for (int i = 0; i < parent->GetChildCount(); ++i)
    if (auto* caption = dynamic_cast<CStaticTextControl*>(parent->GetChild(i)); caption && caption->GetNode() == node)
      return caption;
  return nullptr;
}

}  // namespace

// ---- captions

TEST_F(FieldControls, CaptionsComeFromTheDefinitionsCaptionAndCaptionFontElseFromTheName) {
  CStaticTextControl* named = CaptionOf(Control<CTextFieldControl>("Name"));
  CStaticTextControl* amount = CaptionOf(Control<CTextFieldControl>("Amount"));
  ASSERT_TRUE(named && amount);
  EXPECT_EQ(named->GetText().Q(), "Full name & title");
  EXPECT_EQ(amount->GetText().Q(), "Amount") << "no caption: the name";
  EXPECT_EQ(named->GetFontDescription().size, 20);
  EXPECT_EQ(amount->GetFontDescription().faceName.Q(), "Arial") << "nothing set: Arial 10";
  EXPECT_EQ(amount->GetFontDescription().size, 10);
  // Same script and same view, so the difference in height comes from size 20 against size 10.
  EXPECT_GT(named->CalcContentSize().cy, amount->CalcContentSize().cy) << "measured in its own font";
  // A click on the caption activates its field.
  ClickAt(named);
  EXPECT_EQ(view->GetActiveControl(), Control<CTextFieldControl>("Name"));
  // The items of a choice have no caption control of their own here, so their caption is asked for
  // through the node.
  EXPECT_EQ(GetNodeCaption(Node("Colour")->GetChildren()->GetAt(0).Get()).Q(), "Warm red");
}

// ---- check mark

TEST(CheckmarkFieldState, TheBoxIsDrawnInactiveOnlyWithoutNodeOrWhenCheckedAndGreyed) {
  // Each row gives the three inputs and the exact flag value. The flags are combined with a
  // bitwise or, so a checked and greyed box must carry both.
  struct TCase {
    bool hasNode, checked, greyed;
    Wex::UINT state;
  };
  for (const TCase c : {TCase{false, false, false, Wex::DFCS_INACTIVE}, TCase{true, false, false, 0},
                        TCase{true, true, false, Wex::DFCS_CHECKED},
                        TCase{true, true, true, Wex::DFCS_CHECKED | Wex::DFCS_INACTIVE}, TCase{true, false, true, 0}})
    EXPECT_EQ(CheckmarkFrameState(c.hasNode, c.checked, c.greyed), c.state) << c.hasNode << c.checked << c.greyed;
}

TEST_F(FieldControls, ACheckMarkTogglesAsOneUndoStepAndAPressWithADoubleClickTogglesTwice) {
  auto* paid = Control<CCheckmarkFieldControl>("Paid");
  ASSERT_NE(paid, nullptr);
  UndoStack()->Clear();
  // The middle is clicked because the box is centred in its control; the default offset of four
  // pixels could miss it in a wide one.
  ClickAt(paid, {paid->GetRect().Width() / 2, paid->GetRect().Height() / 2});
  EXPECT_TRUE(Node("Paid")->GetValue()->IsChecked());
  EXPECT_EQ(view->GetActiveControl(), paid);
  UndoStack()->Undo();
  EXPECT_FALSE(Node("Paid")->GetValue()->IsChecked());
  EXPECT_FALSE(UndoStack()->CanUndo()) << "one step";
  UndoStack()->Redo();
  EXPECT_TRUE(Node("Paid")->GetValue()->IsChecked());

  // Windows sends the double-click message in place of the second press, so both must toggle or a
  // quick second click would be lost. Here the mark goes from set to clear and back to set.
  paid->OnMouseMessage({2, 2}, Wex::WM_LBUTTONDOWN);
  paid->OnMouseMessage({2, 2}, Wex::WM_LBUTTONDBLCLK);
  EXPECT_TRUE(Node("Paid")->GetValue()->IsChecked()) << "turned over twice";
  EXPECT_TRUE(paid->HandleKeyDown(Wex::VK_SPACE));
  EXPECT_FALSE(Node("Paid")->GetValue()->IsChecked());

  definition->GetTemplateNodes()->FindByName("Paid")->SetGreyed(true);
  paid->ToggleCheck();
  paid->HandleKeyDown(Wex::VK_SPACE);
  EXPECT_FALSE(Node("Paid")->GetValue()->IsChecked()) << "a greyed field ignores clicks and the space key";
}

TEST_F(FieldControls, TheCheckBoxIsCentredAndCutToASmallClient) {
  auto* paid = Control<CCheckmarkFieldControl>("Paid");
  const Qel::CSize box = paid->CalcContentSize();
  // Spare room is halved in whole numbers: 10 extra pixels give a left margin of 5, and 7 extra
  // give a top margin of 3.
  paid->SetRect({0, 0, box.cx + 10, box.cy + 7});
  EXPECT_EQ(paid->GetCheckBoxRect(), Qel::CRect(5, 3, 5 + box.cx, 3 + box.cy));
  // Four pixels too narrow: the box starts at 0 and takes the width of the client, while the
  // height still has 2 spare pixels and so a top margin of 1.
  paid->SetRect({0, 0, box.cx - 4, box.cy + 2});
  EXPECT_EQ(paid->GetCheckBoxRect(), Qel::CRect(0, 1, box.cx - 4, 1 + box.cy));
}

// ---- choice

TEST(DropDownPlacement, BelowElseAboveElseCutToTheRoomBelow) {
  // Room below is 800 minus the anchor's bottom, room above is the anchor's top. In the second row
  // 80 pixels below cannot hold a height of 300, but 700 above can, so the list spans 400 to 700.
  const Qel::CRect work(0, 0, 1000, 800);
  struct TCase {
    Qel::CRect anchor;
    Qel::CSize natural;
    Qel::CRect placed;
  };
  // Two rows fit on neither side. A height of 600 with 280 below and 500 above goes above and is
  // cut to 500; a height of 700 with 480 below and 300 above goes below and is cut to 480. In both
  // the roomier side is taken.
  for (const TCase& c : {
           TCase{{100, 100, 300, 120}, {150, 200}, {100, 120, 300, 320}},  // fits below, as wide as the anchor
           TCase{{100, 700, 300, 720}, {400, 300}, {100, 400, 500, 700}},  // above, wider than the anchor
           TCase{{100, 500, 300, 520}, {150, 600}, {100, 0, 300, 500}},    // above, clamped to 0
           TCase{{100, 300, 300, 320}, {150, 700}, {100, 320, 300, 800}},  // neither: cut to the room below
           TCase{{900, 100, 950, 120}, {300, 50}, {900, 120, 1000, 170}},  // never past the right edge
       })
    EXPECT_EQ(PlaceDropDownList(c.anchor, work, c.natural), c.placed) << c.anchor.Q().y() << " " << c.natural.cy;
}

TEST_F(FieldControls, ChoiceStepsThroughItemsThenNoneThenSeveralAndEachChoiceIsOneUndoStep) {
  auto* colour = Control<CChoiceFieldControl>("Colour");
  ASSERT_NE(colour, nullptr);
  // This order is also the path of the arrow keys: Up and Left step towards the front, Down and
  // Right towards the end. The two special entries stand after the real items.
  EXPECT_EQ(colour->FillItemIndexes(), (std::vector<int>{0, 1, CHOICE_NO_ITEM, CHOICE_SEVERAL_ITEMS}));
  EXPECT_EQ(colour->GetSelectedIndex(), CHOICE_NO_ITEM);
  EXPECT_EQ(colour->GetItemText(CHOICE_NO_ITEM), Qel::GetMessageText("MSG_SH_NO_SELECTED"));
  Qel::CPtr<IDocumentNodes> items = Node("Colour")->GetChildren();
  // Gives one digit per item in document order, so "01" means that Green alone is checked.
  auto checked = [&] {
    QString marks;
    for (int i = 0; i < items->GetCount(); ++i) marks += items->GetAt(i)->GetValue()->IsChecked() ? '1' : '0';
    return marks;
  };
  UndoStack()->Clear();
  // Up from "no item" reaches the last item, then the first; each choice is one undo step.
  EXPECT_TRUE(colour->HandleKeyDown(Wex::VK_UP));
  EXPECT_EQ(checked(), "01");
  colour->HandleKeyDown(Wex::VK_LEFT);
  EXPECT_EQ(checked(), "10");
  // Moving from Green to Red changed two marks, yet a single undo brings back both.
  UndoStack()->Undo();
  EXPECT_EQ(checked(), "01");
  colour->HandleKeyDown(Wex::VK_LEFT);
  colour->HandleKeyDown(Wex::VK_UP);
  EXPECT_EQ(checked(), "10") << "up on the first item writes it again";
  colour->HandleKeyDown(Wex::VK_DOWN);
  EXPECT_EQ(checked(), "01");
  // Right steps past the last item to "no item", which clears the mark of Green.
  colour->HandleKeyDown(Wex::VK_RIGHT);
  EXPECT_EQ(checked(), "00");
  EXPECT_EQ(colour->GetSelectedIndex(), CHOICE_NO_ITEM);

  // Onto "several": the dialog asks; Cancel changes nothing, OK checks what was checked in it.
  AnswerChooseDialog({"Warm red", "Green"}, false);
  // The answer is already queued above, because this call returns only after the dialog has
  // closed.
  colour->HandleKeyDown(Wex::VK_DOWN);
  EXPECT_EQ(checked(), "00");
  QStringList offered;
  // Cancel left the selection on "no item", so the next Down reaches "several" again and asks a
  // second time.
  AnswerChooseDialog({"Warm red", "Green"}, true, &offered);
  colour->HandleKeyDown(Wex::VK_DOWN);
  EXPECT_EQ(offered, (QStringList{"Warm red", "Green"}));
  EXPECT_EQ(checked(), "11");
  EXPECT_EQ(colour->GetSelectedIndex(), CHOICE_SEVERAL_ITEMS);
  EXPECT_EQ(colour->GetSearchText().Q(), "Warm redGreen") << "the checked captions, joined";
  EXPECT_FALSE(colour->HandleKeyDown(Wex::VK_HOME)) << "other keys go to the parent";

  definition->GetTemplateNodes()->FindByName("Colour")->SetGreyed(true);
  // If it went through, SetSelection(0) would leave "10", and the key alone would step back to "no
  // item" and leave "00". So "11" shows that both were ignored.
  colour->SetSelection(0);
  colour->HandleKeyDown(Wex::VK_UP);
  EXPECT_EQ(checked(), "11") << "a greyed field ignores everything";
}

// The timer is queued before the click and fires while ClickAt runs, since the list exists only
// then. It captures "shown" by reference, which is filled by the time ClickAt returns.
TEST_F(FieldControls, AClickOpensTheListUnderTheBoxAndTheChosenEntryIsWritten) {
  auto* colour = Control<CChoiceFieldControl>("Colour");
  QStringList shown;
  QTimer::singleShot(0, [&] {
    QWidget* popup = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : nullptr;
    // Looks for a visible top-level widget that holds a tree, so the list is found even when Qt
    // does not report it as the active popup.
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible() && top->findChild<QTreeWidget*>()) popup = top;
    ASSERT_NE(popup, nullptr);
    auto* tree = popup->findChild<QTreeWidget*>();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) shown << tree->topLevelItem(i)->text(0);
    // Entry 1 is "Green". The rectangle of an item is in viewport coordinates, so the click has to
    // go to the viewport and not to the tree itself.
    const QPoint at = tree->visualItemRect(tree->topLevelItem(1)).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
  });
  ClickAt(colour);
  EXPECT_EQ(shown, (QStringList{"Warm red", "Green", Qel::GetMessageText("MSG_SH_NO_SELECTED").Q(),
                                Qel::GetMessageText("MSG_SH_MULTIPLE_SELECTED").Q()}));
  EXPECT_EQ(colour->GetSelectedIndex(), 1);
}

// ---- text field

TEST(TextFieldLooks, BackgroundPrecedenceAndTheTint) {
  const Wex::COLORREF window = Wex::GetSysColor(Wex::COLOR_WINDOW);
  // The expected tint is computed from the current system colour, so the test does not depend on
  // the desktop's theme.
  const Wex::COLORREF tinted = BlendWithMarkColor(window, UncertainMarkColor());
  // The numbers fit six parts of the background to one part of the mark, cut to whole values: (6 *
  // 255 + 70) / 7 gives 228, and with 140 it gives 238.
  EXPECT_EQ(BlendWithMarkColor(Wex::RGB(255, 255, 255), Wex::RGB(0, 70, 140)), Wex::RGB(218, 228, 238));
  struct TCase {
    bool greyed, modified, readOnly, uncertain;
    Wex::COLORREF colour;
  };
  // The rows go down the precedence. A greyed field has its own colour only while unmodified; once
  // modified, the read-only colour shows. Read-only in turn hides the uncertain tint, and the
  // plain window colour is what remains.
  for (const TCase c : {TCase{true, false, true, true, Wex::GetSysColor(Wex::COLOR_SCROLLBAR)},
                        TCase{true, true, true, true, Wex::GetSysColor(Wex::COLOR_BTNFACE)},
                        TCase{false, false, true, true, Wex::GetSysColor(Wex::COLOR_BTNFACE)},
                        TCase{false, false, false, true, tinted}, TCase{false, false, false, false, window}})
    EXPECT_EQ(TextFieldBackground(c.greyed, c.modified, c.readOnly, c.uncertain), c.colour)
        << c.greyed << c.modified << c.readOnly << c.uncertain;
}

TEST_F(FieldControls, ATextFieldIsAtLeast144UnitsOnAnEighteenUnitGridAndTheActionButtonAddsItsWidth) {
  auto* name = Control<CTextFieldControl>("Name");
  // 96/72 device pixels a unit: the grid is 24 pixels, the least width 192.
  EXPECT_EQ(name->CalcRequiredSize().cx, 192);
  // Forty wide letters push the text past the least width, so the rounding to the grid becomes
  // visible.
  Node("Name")->GetValue()->GetTextObject()->SetText(QString(40, QChar('W')), 0x10, 0);
  const Qel::CSize plain = name->CalcContentSize();
  // Four pixels of the content width lie outside the grid and are taken off before the check.
  EXPECT_EQ((plain.cx - 4) % 24, 0);
  Qel::CSize layout;
  // The bare text width is kept from before the button exists, as the base for the expected width
  // below.
  name->GetOwnText()->GetLayoutSize(layout);
  SetCustomAction(definition->GetTemplateNodes()->FindByName("Name").Get(), "Document.SetField('Amount', 7);");
  ASSERT_TRUE(name->HasActionButton());
  const int button = TextFieldActionButtonRect({0, 0, 500, 40}, name->GetFont(), true).Width();
  EXPECT_GE(button, TextFieldActionButtonRect({0, 0, 500, 40}, name->GetFont(), true).Height()) << "square at least";
  const Qel::CSize with = name->CalcContentSize();
  // Adding 23 before the whole-number division rounds up to the next multiple of 24. With text and
  // button together 250 pixels wide, 273 / 24 is 11 and the result is 264.
  EXPECT_EQ(with.cx - 4, (layout.cx + button + 23) / 24 * 24);
  // The marker is 12 pixels square and stays one pixel clear of the bottom edge and of what lies
  // to its right: the button starting at 280 here, the field's edge at 300 in the case without a
  // button.
  const Qel::CRect marker = TextFieldVariantsMarkerRect({0, 0, 300, 40}, {280, 20, 300, 40}, true);
  EXPECT_EQ(marker, Qel::CRect(267, 27, 279, 39));
  EXPECT_EQ(TextFieldVariantsMarkerRect({0, 0, 300, 40}, {}, true), Qel::CRect(287, 27, 299, 39));
}

TEST_F(FieldControls, TypingEditsACopyThatTheFormCommitsAsOneDocumentStepAndUndoFallsBackToTheDocument) {
  auto* name = Control<CTextFieldControl>("Name");
  host.activateWindow();
  ClickAt(name);
  ASSERT_EQ(view->GetActiveControl(), name);
  CTextFieldWindow* window = name->GetTextFieldWindow();
  ASSERT_NE(window, nullptr);
  // Key events go to the widget directly, but the edit window should hold the focus as it would
  // for a user.
  window->GetSafeHwnd()->setFocus();
  UndoStack()->Clear();
  QTest::keyClicks(window->GetSafeHwnd(), "Ada");
  EXPECT_EQ(window->GetFormattedText()->GetText()->GetChars().Q(), "Ada");
  EXPECT_EQ(Chars("Name"), "") << "the field keeps its text until the form commits";
  EXPECT_TRUE(name->IsModified());

  // The window's own history first.
  EXPECT_TRUE(window->OnCmdMsg(Wex::ID_EDIT_UNDO, Wex::CN_COMMAND, nullptr));
  // One undo takes back one typed character. The "a" is then typed again so that the commit below
  // has the full text.
  EXPECT_EQ(window->GetFormattedText()->GetText()->GetChars().Q(), "Ad");
  QTest::keyClicks(window->GetSafeHwnd(), "a");

  // Leaving the field writes it: one step of the document.
  view->SetActiveControl(Control<CTextFieldControl>("Amount"));
  EXPECT_EQ(Chars("Name"), "Ada");
  EXPECT_EQ(name->GetOwnText()->GetText()->GetChars().Q(), "Ada") << "the field shows what it holds";
  view->SetActiveControl(name);
  // Fetched anew, because the pointer from the first visit must not be relied on after the field
  // was left.
  window = name->GetTextFieldWindow();
  ASSERT_NE(window, nullptr);
  Wex::CCmdUI ui(Wex::ID_EDIT_UNDO);
  // Asks the window for the state of the command as a menu or toolbar would; this does not carry
  // out the undo.
  ui.DoUpdate(window, true);
  EXPECT_TRUE(ui.IsEnabled()) << "the document can undo the committed change";
  // False means not handled, so the command can travel on to the next target. The test then plays
  // that target's part by undoing on the project's stack itself.
  EXPECT_FALSE(window->OnCmdMsg(Wex::ID_EDIT_UNDO, Wex::CN_COMMAND, nullptr)) << "nothing of its own: goes on";
  UndoStack()->Undo();
  EXPECT_EQ(Chars("Name"), "");
  EXPECT_EQ(window->GetFormattedText()->GetText()->GetChars().Q(), "") << "the window follows the field";
  EXPECT_FALSE(UndoStack()->CanUndo()) << "the committed text was one step";
}

// The store refuses the write (another writer holds the project file, as a server that went away would): the
// typing stays in its field, still to be written, instead of being dropped the next time the field is left; once the
// store takes writes again, leaving the field writes it.
TEST_F(FieldControls, TypingTheStoreRefusedStaysInItsFieldAndIsWrittenOnceTheStoreTakesIt) {
  QvTest::CScriptedMessages boxes;
  auto* name = Control<CTextFieldControl>("Name");
  auto* amount = Control<CTextFieldControl>("Amount");
  host.activateWindow();
  ClickAt(name);
  ASSERT_EQ(view->GetActiveControl(), name);
  name->GetTextFieldWindow()->GetSafeHwnd()->setFocus();
  QTest::keyClicks(name->GetTextFieldWindow()->GetSafeHwnd(), "Ada");
  {
    // A second connection to the same file under its own name. The inner block ends the life of
    // the connection object and its query before removeDatabase is called, since Qt requires that
    // nothing still uses the connection by then.
    QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("second-writer"));
    other.setDatabaseName(project->GetPath().Q());
    ASSERT_TRUE(other.open());
    QSqlQuery hold(other);
    // BEGIN IMMEDIATE takes SQLite's write lock at once without changing any data, so writes by
    // the project fail until the ROLLBACK below.
    ASSERT_TRUE(hold.exec(QStringLiteral("BEGIN IMMEDIATE")));
    // Clicking another field makes the form try to commit "Name", which is the write that meets
    // the lock.
    ClickAt(amount);
    EXPECT_FALSE(boxes.Records().empty()) << "the refusal is told";
    EXPECT_TRUE(name->IsModified()) << "the typing is still to be written";
    ASSERT_TRUE(name->GetTextFieldWindow());
    EXPECT_EQ(name->GetTextFieldWindow()->GetFormattedText()->GetText()->GetChars().Q(), "Ada");
    hold.exec(QStringLiteral("ROLLBACK"));
    other.close();
  }
  QSqlDatabase::removeDatabase(QStringLiteral("second-writer"));
  // The same click as before, now with the lock released, so the move to the other field and the
  // commit both succeed.
  ClickAt(amount);
  EXPECT_EQ(view->GetActiveControl(), amount);
  EXPECT_EQ(Chars("Name"), "Ada");
  // In the file: a second reader of the project sees it.
  Qel::CPtr<IProject> reader = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  // A separate project object reads the file, so the value found cannot come from the memory of
  // the one under test.
  reader->OpenProject(project->GetPath());
  // The same path as in Node(): first batch, first document, first section.
  Qel::CPtr<IDocumentNodes> fields =
      reader->GetBatches()->GetAt(0)->GetDocuments()->GetAt(0)->GetRootNode()->GetChildren()->GetAt(0)->GetChildren();
  QString stored;
  for (int i = 0; i < fields->GetCount(); ++i)
    if (fields->GetAt(i)->GetName().Q() == "Name") stored = fields->GetAt(i)->GetValue()->GetText().Q();
  reader->CloseProject();
  EXPECT_EQ(stored, "Ada");
}

TEST_F(FieldControls, CharactersWhoseKeysHaveNoVirtualKeyAreTypedOnceLikeLetters) {
  auto* name = Control<CTextFieldControl>("Name");
  host.activateWindow();
  view->SetActiveControl(name);
  CTextFieldWindow* window = name->GetTextFieldWindow();
  ASSERT_NE(window, nullptr);
  QWidget* widget = window->GetSafeHwnd();
  widget->setFocus();
  QTest::keyClicks(widget, "A#1@");
  // As a German or Russian layout gives them: a key code of the character's own, or none at all.
  for (const auto& [key, text] :
       {std::pair{int(Qt::Key_Adiaeresis), "ä"}, std::pair{0x20AC, "€"}, std::pair{int(Qt::Key_unknown), "ж"}}) {
    // The event is built by hand so that key code and text can be chosen independently. The
    // release carries the same text as the press, which must not type it a second time.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString::fromUtf8(text));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString::fromUtf8(text));
    QApplication::sendEvent(widget, &release);
  }
  // Removes exactly one character. Had the last letter been typed twice, one copy would still
  // stand at the end of the expected text.
  QTest::keyClick(widget, Qt::Key_Backspace);
  EXPECT_EQ(window->GetFormattedText()->GetText()->GetChars().Q(), QString::fromUtf8("A#1@ä€"));
}

TEST_F(FieldControls, TwoEscapesDismissTheTipThenDiscardTheEditsAndSelectAll) {
  Node("Amount")->GetValue()->GetTextObject()->SetText("abc", 0x10, 0);
  auto* amount = Control<CTextFieldControl>("Amount");
  host.activateWindow();
  view->SetActiveControl(amount);
  CTextFieldWindow* window = amount->GetTextFieldWindow();
  ASSERT_NE(window, nullptr);
  window->GetSafeHwnd()->setFocus();
  QCoreApplication::processEvents();
  // Puts the caret behind "abc", so that the typing is appended and does not replace or precede
  // it.
  QTest::keyClick(window->GetSafeHwnd(), Qt::Key_End);
  QTest::keyClicks(window->GetSafeHwnd(), "de");
  // Runs the idle pass by hand, as the test does not wait for the application to become idle; the
  // tip is checked only after it.
  Wex::RunIdleUpdate();
  ASSERT_TRUE(window->GetToolTip().Exists());
  QTest::keyClick(window->GetSafeHwnd(), Qt::Key_Escape);
  EXPECT_FALSE(window->GetToolTip().Exists());
  EXPECT_EQ(window->GetFormattedText()->GetText()->GetChars().Q(), "abcde") << "the first keeps the edits";
  QTest::keyClick(window->GetSafeHwnd(), Qt::Key_Escape);
  EXPECT_EQ(window->GetFormattedText()->GetText()->GetChars().Q(), "abc");
  int start = 0, end = 0;
  // The bounds 0 and 3 cover the whole of the restored "abc".
  window->GetEditor()->GetSelectionBounds(start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 3);
  EXPECT_FALSE(amount->IsModified());
}

TEST_F(FieldControls, TheActionButtonRunsTheFieldsCustomActionAndAMoveOffItRunsNothing) {
  Qel::CPtr<ITemplateNode> field = definition->GetTemplateNodes()->FindByName("Name");
  SetCustomAction(field.Get(), "Document.SetField('Amount', 7);");
  auto* name = Control<CTextFieldControl>("Name");
  // The layout is computed again after the action was set, so that the field takes the button into
  // account before its rectangle is asked for.
  view->RecalcLayout(nullptr);
  host.activateWindow();
  view->SetActiveControl(name);
  CTextFieldWindow* window = name->GetTextFieldWindow();
  ASSERT_NE(window, nullptr);
  QWidget* widget = window->GetSafeHwnd();
  const QPoint button = name->GetActionButtonRect().Q().center();
  // The press only arms the button. The action belongs to the release, and only if that still
  // happens over the button.
  QTest::mousePress(widget, Qt::LeftButton, {}, button);
  EXPECT_TRUE(window->IsActionButtonPressed());
  QTest::mouseMove(widget, QPoint(2, 2));
  QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_FALSE(window->IsActionButtonPressed());
  EXPECT_EQ(Chars("Amount"), "") << "moved off before the release";
  QTest::mouseClick(widget, Qt::LeftButton, {}, button);
  EXPECT_EQ(Chars("Amount"), "7");

  // An action with its own fields writes through the alias of a writable one.
  Qel::CPtr<ICustomActionDef> action = Qel::CreateObject<ICustomActionDef>("Pellomar7Controller.CustomAction");
  action->SetField(field.Get());
  action->GetFields()->AddField("name", field.Get());
  action->GetFields()
      ->AddField("amount", definition->GetTemplateNodes()->FindByName("Amount").Get())
      ->SetWritable(true);
  Qel::CPtr<IScript> script = Qel::CreateObject<IScript>("ScriptingSupport.Script");
  // "name" is the alias of the field, and its Name property is the text "Name" with four
  // characters, so the script writes 4 + 4 = 8. That differs from the 7 of the first action and so
  // shows which one ran.
  script->SetText("amount.Text = name.Name.length + 4;");
  action->SetScript(script.Get());
  // Replaces the action set at the start of the test; the button and its place stay the same.
  SetCustomActionDef(field.Get(), action.Get());
  QTest::mouseClick(widget, Qt::LeftButton, {}, button);
  EXPECT_EQ(Chars("Amount"), "8");
}

TEST(TextFieldVariants, TheLongestCommonPrefixIsPreselectedElseTheFirst) {
  const std::vector<Qel::CUnicodeString> sorted{"Berlin", "Bern", "Bonn"};
  // "Berx" shares "Ber" with both Berlin and Bern, so the lower index wins. "Bo" shares two
  // letters with Bonn but only one with the others. An empty list gives -1, as there is nothing to
  // select.
  EXPECT_EQ(PreselectedVariant(sorted, "Berx"), 0) << "three shared, the first of equal ones";
  EXPECT_EQ(PreselectedVariant(sorted, "Bo"), 2);
  EXPECT_EQ(PreselectedVariant(sorted, "Zurich"), 0) << "nothing shared";
  EXPECT_EQ(PreselectedVariant({}, "x"), -1);
  // A line feed and the Unicode line separator U+2028 both become a backslash and "n", carriage
  // return and tab get their own letters, and the remaining control character is dropped.
  const QString controls = QStringLiteral("a\nb") + QChar(0x2028) + QStringLiteral("c\rd\te") + QChar(1);
  EXPECT_EQ(EscapeControlChars(controls).Q(), "a\\nb\\nc\\rd\\te");
}

// ---- picture

TEST_F(FieldControls, APictureWithoutBlockIsTenUnitsSquareAndIsNotTriedAgainUntilItsNodeChanges) {
  auto* photo = Control<CPictureFieldControl>("Photo");
  ASSERT_NE(photo, nullptr);
  EXPECT_EQ(photo->GetCaptionPlacement(), 2);
  EXPECT_EQ(photo->CalcContentSize(), Qel::CSize(13, 13)) << "10 units at 96/72, rounded";
  // Taken after the first measurement, which has already made the one attempt. Neither measuring
  // again nor a repaint may raise the count.
  const int renders = photo->GetRenderCount();
  photo->CalcContentSize();
  photo->Invalidate();
  QCoreApplication::processEvents();
  EXPECT_EQ(photo->GetRenderCount(), renders) << "a failed picture is not made again";
  // A change of the node forgets the failed attempt, so the next measurement tries exactly once
  // more.
  photo->OnNodeChanged();
  photo->CalcContentSize();
  EXPECT_EQ(photo->GetRenderCount(), renders + 1);
}

// ---- formatting and keyboard layouts

TEST(FieldValueFormatting, DatesNumbersAndCurrenciesInTheFieldsLanguage) {
  const QLocale english = GetFieldLocale(0x0409, true);
  // A time of midnight is left out unless the last argument asks for it, as the third case shows.
  EXPECT_EQ(FormatDateTimeForField(QDateTime(QDate(2009, 3, 5), QTime(0, 0)), english, false).Q(), "05-Mar-2009");
  EXPECT_EQ(FormatDateTimeForField(QDateTime(QDate(2009, 3, 5), QTime(14, 30, 5)), english, false).Q(),
            "05-Mar-2009 14:30:05");
  EXPECT_EQ(FormatDateTimeForField(QDateTime(QDate(2009, 3, 5), QTime(0, 0)), english, true).Q(),
            "05-Mar-2009 00:00:00");
  const QLocale german = GetFieldLocale(0x0407, true);
  EXPECT_EQ(german.language(), QLocale::German);
  // The expected month is taken from QLocale, because its abbreviations come from locale data that
  // can differ between Qt versions.
  EXPECT_EQ(FormatDateTimeForField(QDateTime(QDate(2009, 3, 5), QTime(0, 0)), german, false).Q(),
            QString("05-%1-2009").arg(german.monthName(3, QLocale::ShortFormat)))
      << "the locale's own month abbreviation";
  EXPECT_EQ(GetFieldLocale(0x7F7F, true).language(), QLocale::English) << "unknown: English";
  // The second argument decides what an unknown language gives: English when true, the C locale
  // when false.
  EXPECT_EQ(GetFieldLocale(0x7F7F, false), QLocale::c());

  // A minimal number value. The value and the fraction flag are set separately, so the same 1234.5
  // can be formatted both ways.
  struct CNumber : INumberValue {
    CNumber(double v, bool f) : value(v), fraction(f) {}
    Qel::CUnicodeString GetClassName() const override { return "CNumber"; }
    double GetDouble() const override { return value; }
    bool HasFraction() const override { return fraction; }
    double value;
    bool fraction;
  };
  Qel::CPtr<CNumber> withFraction = Qel::MakeObject<CNumber>(1234.5, true);
  Qel::CPtr<CNumber> whole = Qel::MakeObject<CNumber>(1234.5, false);
  EXPECT_EQ(FormatNumberForField(withFraction.Get(), 0x0407).Q(), "1.234,50");
  // Without a fraction the value is rounded to a whole number, the half going up: 1234.5 becomes
  // 1235, shown with the German point for thousands.
  EXPECT_EQ(FormatNumberForField(whole.Get(), 0x0407).Q(), "1.235");
  EXPECT_EQ(FormatNumberForField(withFraction.Get(), 0x0409).Q(), "1,234.50");

  // Amounts count ten-thousandths, so 123400 is 12.34. At least two decimals are shown, and a
  // third and fourth only when they are not zero: 125 gives 0.0125, while 100000000 gives
  // 10,000.00.
  struct TAmount {
    int64_t amount;
    const char* shown;
  };
  for (const TAmount a : {TAmount{123400, "12.34"}, TAmount{125, "0.0125"}, TAmount{100000000, "10,000.00"},
                          TAmount{-12340000, "-1,234.00"}, TAmount{5, "0.0005"}})
    EXPECT_EQ(FormatCurrencyAmountForField(a.amount, english).Q(), a.shown) << a.amount;
  EXPECT_EQ(FormatCurrencyAmountForField(125, german).Q(), "0,0125");
}

namespace {

// Stands in for the system's layouts. Activating one records it and also makes it current, so a
// second request for the same language sees the change as it would on a real system.
class CFakeKeyboardLayouts : public IKeyboardLayouts {
public:
  std::vector<TKeyboardLayout> GetInstalledLayouts() override { return installed; }
  std::optional<TKeyboardLayout> GetCurrentLayout() override { return current; }
  void ActivateLayout(TKeyboardLayout layout) override {
    activated.push_back(layout);
    current = layout;
  }
  std::vector<TKeyboardLayout> installed;
  std::optional<TKeyboardLayout> current;
  std::vector<TKeyboardLayout> activated;
};

}  // namespace

TEST(KeyboardLayouts, AnExactMatchWinsThenThePrimaryLanguageThenTheCurrentLayoutOnATie) {
  CFakeKeyboardLayouts layouts;
  // The low 16 bits of a layout are its language, and the low ten bits of a language are the
  // primary one. So 0x10407 is an exact match for 0x0407, while 0x0807 shares only the primary
  // language 7 with it.
  const TKeyboardLayout us = 0x0409, german = 0x10407, swiss = 0x20807, french = 0x3040C;
  layouts.installed = {us, german, french};
  layouts.current = us;
  EXPECT_EQ(FindKeyboardLayout(layouts, 0x0407), german);
  EXPECT_EQ(FindKeyboardLayout(layouts, 0x0807), german) << "Swiss German: the same primary language";
  EXPECT_EQ(FindKeyboardLayout(layouts, 0x0809), us) << "British: the current layout, English too";
  EXPECT_EQ(FindKeyboardLayout(layouts, 0x0411), std::nullopt);
  layouts.installed = {us, german, swiss};
  layouts.current = swiss;
  EXPECT_EQ(FindKeyboardLayout(layouts, 0x0407), german) << "exact before primary, even past the current";
  // 0x0C07 is not installed, but German and Swiss German both share its primary language, so the
  // current one of the two is kept.
  EXPECT_EQ(FindKeyboardLayout(layouts, 0x0C07), swiss) << "a tie goes to the current";

  // Of the four calls only the first activates anything. The second finds German already current,
  // the third names two languages and so gives no clear choice, and the last names none.
  layouts.current = us;
  SwitchKeyboardLayoutToLanguages(layouts, {0x0407});
  SwitchKeyboardLayoutToLanguages(layouts, {0x0407});
  SwitchKeyboardLayoutToLanguages(layouts, {0x0409, 0x0407});
  SwitchKeyboardLayoutToLanguages(layouts, {});
  EXPECT_EQ(layouts.activated, std::vector<TKeyboardLayout>{german})
      << "once; already current, several languages and none switch nothing";
}

TEST_F(FieldControls, ActivatingATextFieldSwitchesTheLayoutOnlyWithTheSetting) {
  CFakeKeyboardLayouts layouts;
  layouts.installed = {0x0409, 0x10407};
  layouts.current = 0x0409;
  // Set installs the fake and returns the one used before. That one is put back at the end, since
  // the fake is a local object and a pointer to it must not outlive the test.
  IKeyboardLayouts* previous = IKeyboardLayouts::Set(&layouts);
  definition->GetTemplateNodes()->FindByName("Name")->SetRecognitionLanguages({0x0407});
  Qel::CSetup<bool> setting("Shell\\Options", "AutoKBLayoutSwitching", false);
  setting.Set(false);
  view->SetActiveControl(Control<CTextFieldControl>("Name"));
  EXPECT_TRUE(layouts.activated.empty());
  // Leaves the field so that the next call activates it afresh; the layout is chosen at
  // activation, so changing the setting alone would do nothing.
  view->SetActiveControl(nullptr);
  setting.Set(true);
  view->SetActiveControl(Control<CTextFieldControl>("Name"));
  setting.Set(false);
  IKeyboardLayouts::Set(previous);
  EXPECT_EQ(layouts.activated, std::vector<TKeyboardLayout>{0x10407});
}

TEST(PairTables, ASecondMemberIsFound) {
  const std::pair<uint32_t, uint32_t> table[] = {{1, 10}, {2, 20}};
  // 20 stands in second place and is found. 2 occurs only as a first member, so it must not count
  // as a match.
  EXPECT_TRUE(PairArrayHasSecond(table, 20));
  EXPECT_FALSE(PairArrayHasSecond(table, 2));
}

}  // namespace QV_FILE_NS
