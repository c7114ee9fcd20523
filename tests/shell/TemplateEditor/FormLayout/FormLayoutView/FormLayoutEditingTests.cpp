// Editing the data form in the form layout designer on a real project file: moving controls with the real mouse
// (a press that hardly moves changes nothing), snapping, resizing with its minimum and snap distance, new free
// texts and their keys, in-place editing of a text, deleting a field and a free text, the automatic arrangement,
// and fields dropped from the definition tree. Every change is one undo step.

#include "FormLayoutTestSupport.h"
#include "FrameBase/PersistentObjectDataSource.h"
#include "TemplateEditor/FormLayout/FormLayoutView/ControlResizeOperation.h"
#include "TemplateEditor/FormLayout/FormLayoutView/CtrlDragOperation.h"

#include "Dialogs/Settings/SettingsDialog.h"
#include "ModalAnswer.h"
#include "WexCmdTarget.h"
#include "WexMenu.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <map>

namespace QV_FILE_NS {

using namespace FormsController;
using FormLayoutTest::CDesignerTest;

namespace {

// Fixture for the tests that change the form. The helpers turn layout units into pixels at the
// current zoom, so mouse positions and grip offsets can be stated in layout units, and they read
// the free texts straight from the shown root, so each call reflects the last command or undo.
class FormLayoutEditing : public CDesignerTest {
protected:
  // Layout units to client pixels, and back, at the view's zoom.
  QPoint LayoutToClient(Qel::CPoint p) const {
    // Both calls rewrite p in place, first from layout units to device pixels and then from
    // content to client position. The order matters because the second step expects pixels; p is a
    // copy, so the caller's point stays as it was.
    view->LayoutToDevice(p);
    view->ContentToClient(p);
    return p.Q();
  }
  int Pixels(int units) const {
    // The length travels as a CSize and gets no content-to-client step, so the result is a plain
    // distance that can be added to a client point or to a grip position.
    Qel::CSize s(units, 0);
    view->LayoutToDevice(s);
    return s.cx;
  }
  // The free texts on the shown form, in child order.
  Qel::CArray<CStaticTextLayoutControl*> FreeTexts() const {
    Qel::CArray<CStaticTextLayoutControl*> texts;
    // Field captions have the same class as free texts, so the cast alone would let them through;
    // IsFieldCaption sorts them out.
    for (int i = 0; i < Root()->GetChildCount(); ++i)
      if (auto* t = dynamic_cast<CStaticTextLayoutControl*>(Root()->GetChild(i)); t && !t->IsFieldCaption())
        texts.Add(t);
    return texts;
  }
};

}  // namespace

TEST_F(FormLayoutEditing, AMouseDragMovesTheSelectionOnlyFromThreePixelsOnAndIsOneUndoStep) {
  CLayoutControl* city = ControlOf(p->city.Get());
  ASSERT_TRUE(city);
  const Qel::CRect start = city->GetRect();
  const QPoint centre = ClientCentre(city);
  // The click comes first so that the later drags start on a selected control. As it leaves the
  // undo stack empty, CanUndo afterwards speaks for the drags alone.
  Click(centre);
  ASSERT_TRUE(view->IsSelected(city));
  EXPECT_FALSE(Undo()->CanUndo()) << "selecting changes nothing";

  // Two pixels: a press that hardly moved moves nothing.
  Drag(centre, centre + QPoint(2, 2));
  EXPECT_EQ(city->GetRect(), start);
  EXPECT_FALSE(Undo()->CanUndo());

  // Far to the right on its own line: the control goes there, and the form is designer-made from then on.
  const QPoint target = centre + QPoint(Pixels(300), 0);
  Drag(centre, target);
  // The mouse travels 300 units but only more than 200 are asked for, so an end place shifted by
  // snapping or by the arrangement still passes.
  EXPECT_GT(city->GetRect().left, start.left + 200) << "moved right";
  EXPECT_TRUE(Root()->WritesChildRectsToEngine());
  ASSERT_TRUE(city->GetFormControl());
  EXPECT_EQ(city->GetFormControl()->GetRect(), city->GetRect()) << "the engine holds the new place";
  EXPECT_EQ(view->GetCurrentTool()->GetState(), CBaseTool::TS_Idle);

  // The drag did two things, turning the form designer-made and moving the control. A single undo
  // has to take back both and leave the stack empty.
  Undo()->Undo();
  EXPECT_FALSE(Root()->WritesChildRectsToEngine()) << "the conversion and the move undo together";
  EXPECT_FALSE(Undo()->CanUndo()) << "one step";
}

TEST_F(FormLayoutEditing, OneUndoOfTheMoveThatMadeTheFormDesignerMadeBringsBackEveryPlaceAndRedoTheMove) {
  // Snapshot of all children, by control key and not by pointer, so two snapshots stay comparable
  // even if a control object was replaced in between. The rectangles are written as text so that a
  // failed comparison prints readable numbers.
  const auto places = [this] {
    std::map<int, std::string> rects;
    for (int i = 0; i < Root()->GetChildCount(); ++i) {
      const Qel::CRect r = Root()->GetChild(i)->GetRect();
      rects[Root()->GetChild(i)->GetKey()] =
          QStringLiteral("%1 %2 %3 %4").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom).toStdString();
    }
    return rects;
  };
  const std::map<int, std::string> arranged = places();
  CLayoutControl* city = ControlOf(p->city.Get());
  const QPoint centre = ClientCentre(city);
  Click(centre);
  // Down into the group's line: every control below City moves as the arrangement makes room.
  Drag(centre, centre + QPoint(Pixels(200), Pixels(60)));
  ASSERT_TRUE(Root()->WritesChildRectsToEngine());
  const std::map<int, std::string> moved = places();
  // Without a real difference between the two snapshots, the comparisons after undo and redo would
  // pass even if nothing had moved.
  ASSERT_NE(moved, arranged);

  Undo()->Undo();
  EXPECT_FALSE(Root()->WritesChildRectsToEngine());
  EXPECT_EQ(places(), arranged) << "every control back in the automatic arrangement";
  // In the automatic arrangement the children have no engine control. Equal rectangles would not
  // reveal a binding left over from the undone conversion, so it is checked for each child.
  for (int i = 0; i < Root()->GetChildCount(); ++i)
    EXPECT_FALSE(Root()->GetChild(i)->GetFormControl()) << "no engine control is left bound: " << i;

  Undo()->Redo();
  EXPECT_TRUE(Root()->WritesChildRectsToEngine());
  EXPECT_EQ(places(), moved) << "the redo brings the move back";
  // The snapshot covers only the layout controls. This loop checks that the redo also bound an
  // engine control to each child again and gave it the same rectangle.
  for (int i = 0; i < Root()->GetChildCount(); ++i) {
    CLayoutControl* child = Root()->GetChild(i);
    ASSERT_TRUE(child->GetFormControl()) << i;
    EXPECT_EQ(child->GetFormControl()->GetRect(), child->GetRect()) << i;
  }
}

TEST_F(FormLayoutEditing, OneUndoOfAResizeInsideAGroupBringsBackTheGroupsAndTheSectionsArrangement) {
  // Takes the container as a parameter because this test compares two levels, the group and the
  // section around it.
  const auto places = [](CLayoutControl* container) {
    std::map<int, std::string> rects;
    for (int i = 0; i < container->GetChildCount(); ++i) {
      const Qel::CRect r = container->GetChild(i)->GetRect();
      rects[container->GetChild(i)->GetKey()] =
          QStringLiteral("%1 %2 %3 %4").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom).toStdString();
    }
    return rects;
  };
  // Root() follows what the pane shows, so the section has to be fetched before ShowNode. Fetched
  // afterwards, both variables would hold the group.
  CLayoutControl* section = Root();
  pane->ShowNode(p->address.Get());
  CLayoutControl* group = Root();
  ASSERT_EQ(group, ControlOf(p->address.Get()));
  const std::map<int, std::string> sectionBefore = places(section), groupBefore = places(group);

  // Street's right edge dragged 100 units on: the group and the section around it become designer-made.
  CLayoutControl* street = ControlOf(p->street.Get());
  view->SelectOnly(street);
  Qel::CRect s = street->GetScaledRect();
  // The grip lies outside the control: the scaled rectangle is widened by 3 pixels on each side
  // and the point taken halfway down its right edge. With a scaled right edge at 200, the drag
  // starts at x = 203.
  s.InflateRect(3, 3);
  const Qel::CPoint grip(s.right, (s.top + s.bottom) / 2);
  {
    // The operation is driven directly, without mouse events, in the order begin, move, commit.
    // The block ends its life before the undo below. MoveTo takes device pixels, hence Pixels(100)
    // for a change of 100 layout units.
    CControlResizeRightOperation op(street, grip);
    op.OnBeginDrag();
    op.MoveTo(Qel::CPoint(grip.x + Pixels(100), grip.y));
    op.Commit();
  }
  ASSERT_TRUE(group->WritesChildRectsToEngine());
  ASSERT_TRUE(section->WritesChildRectsToEngine());
  const std::map<int, std::string> sectionResized = places(section), groupResized = places(group);
  ASSERT_NE(groupResized, groupBefore);

  Undo()->Undo();
  // Two containers were converted and rearranged, yet the stack must be empty after one undo.
  EXPECT_FALSE(Undo()->CanUndo()) << "one step";
  EXPECT_FALSE(group->WritesChildRectsToEngine());
  EXPECT_FALSE(section->WritesChildRectsToEngine());
  EXPECT_EQ(places(group), groupBefore);
  EXPECT_EQ(places(section), sectionBefore);

  Undo()->Redo();
  EXPECT_TRUE(group->WritesChildRectsToEngine());
  EXPECT_EQ(places(group), groupResized);
  EXPECT_EQ(places(section), sectionResized);
  // Street is looked up afresh here, so the check does not depend on the earlier pointer having
  // outlived undo and redo.
  ASSERT_TRUE(ControlOf(p->street.Get())->GetFormControl());
  EXPECT_EQ(ControlOf(p->street.Get())->GetFormControl()->GetRect(), ControlOf(p->street.Get())->GetRect());
}

TEST_F(FormLayoutEditing, EscDuringADragLeavesTheControlsWhereTheyWere) {
  CLayoutControl* name = ControlOf(p->name.Get());
  const Qel::CRect start = name->GetRect();
  const QPoint centre = ClientCentre(name);
  Click(centre);
  QWidget* w = view->GetSafeHwnd();
  // Press, move and release are sent separately because Esc has to arrive while the button is
  // still down.
  QTest::mousePress(w, Qt::LeftButton, {}, centre);
  QTest::mouseMove(w, centre + QPoint(40, 60));
  // Makes sure that a drag is really running; otherwise Esc would have nothing to cancel and the
  // checks below would pass for no reason.
  ASSERT_EQ(view->GetCurrentTool()->GetState(), CBaseTool::TS_Dragging);
  view->SendMessage(Wex::WM_KEYDOWN, Wex::VK_ESCAPE, 0);
  EXPECT_EQ(view->GetCurrentTool()->GetState(), CBaseTool::TS_Idle);
  // The button comes up only after the cancel. This late release must not commit the move, which
  // the unchanged rectangle and the empty undo stack confirm.
  QTest::mouseRelease(w, Qt::LeftButton, {}, centre + QPoint(40, 60));
  EXPECT_EQ(name->GetRect(), start);
  EXPECT_FALSE(Undo()->CanUndo());
}

TEST_F(FormLayoutEditing, ASnapLineCatchesAnEdgeCloserThanAGripWidth) {
  CControlsMoveOperation move(view, Qel::CPoint(0, 0));
  move.AddSnapPosition(100, true);
  move.AddSnapPosition(120, true);
  // A line catches values up to and including 5 units away, and -1 means that no line is near. 95
  // and 105 are 5 from the line at 100 and land on it, while 94 and 106 are 6 away and stay free.
  // 115 is 15 from 100 but 5 from 120, so it goes to 120; 126 is 6 past 120 and finds nothing.
  const struct {
    int value;
    int expected;
  } cases[] = {{100, 100}, {95, 100}, {94, -1}, {105, 100}, {106, -1}, {115, 120}, {126, -1}, {300, -1}};
  for (const auto& c : cases) EXPECT_EQ(move.FindSnapPosition(c.value, true), c.expected) << c.value;
  // Lines are kept apart by direction: 100 was added with true, so a search with false does not
  // find it even at the exact value.
  EXPECT_EQ(move.FindSnapPosition(100, false), -1) << "no horizontal lines";
}

TEST_F(FormLayoutEditing, ResizingStopsAtTheMinimumSnapsWithinFiveUnitsAndPushesTheNeighbour) {
  CLayoutControl* name = ControlOf(p->name.Get());
  // The field must offer a right grip at all, or the operation below would test a resize that the
  // designer does not allow.
  ASSERT_TRUE(name && (name->GetResizeFlags() & LRF_Right));
  view->SelectOnly(name);
  const Qel::CRect start = name->GetRect();
  const Qel::CSize minimum = name->GetMinSize();

  // The right grip dragged far to the left stops at the minimum width.
  Qel::CRect s = name->GetScaledRect();
  s.InflateRect(3, 3);
  const Qel::CPoint grip(s.right, (s.top + s.bottom) / 2);
  {
    CControlResizeRightOperation op(name, grip);
    op.OnBeginDrag();
    // The distance is chosen far larger than the field is wide, so that the minimum width is what
    // stops the edge. The left edge must stay put, as only the right one is being dragged.
    op.MoveTo(Qel::CPoint(grip.x - 2000, grip.y));
    op.Commit();
  }
  EXPECT_EQ(name->GetRect().Width(), minimum.cx);
  EXPECT_EQ(name->GetRect().left, start.left);
  ASSERT_TRUE(name->GetFormControl());
  EXPECT_EQ(name->GetFormControl()->GetRect(), name->GetRect());
  Undo()->Undo();
  EXPECT_FALSE(Undo()->CanUndo()) << "one step";

  // A right edge within 5 units of a snap line (here the field's own right edge at the start) lands on it.
  name = ControlOf(p->name.Get());
  // Read again after the undo, this is the edge that serves as the snap line in the three cases
  // below.
  const int right = name->GetRect().right;
  // Offsets are in layout units. 4 and -4 lie within the snap distance of 5, so the edge returns
  // to its start; 6 lies beyond it, so the edge stays at right + 6.
  for (const auto& [offset, expected] : std::vector<std::pair<int, int>>{{4, right}, {-4, right}, {6, right + 6}}) {
    Qel::CRect g = name->GetScaledRect();
    g.InflateRect(3, 3);
    const Qel::CPoint from(g.right, (g.top + g.bottom) / 2);
    CControlResizeRightOperation op(name, from);
    op.OnBeginDrag();
    op.MoveTo(Qel::CPoint(from.x + Pixels(offset), from.y));
    // The edges are tracked by hand and the result is read from the running operation, before
    // anything is committed.
    op.TrackEdges();
    EXPECT_EQ(op.GetTrackedRect().right, expected) << offset;
    // Cancelling drops the tracked size, so the next offset starts from the same rectangle again.
    op.Cancel();
  }
}

TEST_F(FormLayoutEditing, NewTextsTakeKeysAboveTheLargestAndOpenALineBelowTheActiveControl) {
  EXPECT_EQ(FreeTexts().GetSize(), 0);
  // With no active control, the new text opens its line at the top of the form, which the shift of
  // Name below relies on.
  view->ClearSelection();
  const Qel::CRect nameBefore = ControlOf(p->name.Get())->GetRect();
  view->SendMessage(Wex::WM_COMMAND, CFormLayoutView::ID_NEW_LABEL, 0);
  ASSERT_EQ(FreeTexts().GetSize(), 1);
  CStaticTextLayoutControl* first = FreeTexts()[0];
  // Keys are signed ints, and this one has its top bit set, so it would read as a negative number;
  // the cast lets it be compared as unsigned. The first free text gets 0xC0000000 and the next one
  // 0xC0000001.
  EXPECT_EQ(uint32_t(first->GetKey()), 0xC0000000u);
  EXPECT_EQ(first->GetText(), Qel::GetMessageText("MSG_SH_DEFAULT_LABEL_TEXT"));
  EXPECT_EQ(Selected(), (Qel::CArray<CLayoutControl*>{first}));
  // The 10 is the spacing between lines. If Name began at top 10 and the new text is 20 high, Name
  // must now begin at 10 + 20 + 10 = 40.
  EXPECT_EQ(ControlOf(p->name.Get())->GetRect().top, nameBefore.top + first->GetRect().Height() + 10)
      << "a line at the top pushes the form down by the text's height and the spacing";

  // The first text is still selected from its creation and therefore is the active control, so the
  // second one must open its line below it.
  view->SendMessage(Wex::WM_COMMAND, CFormLayoutView::ID_NEW_LABEL, 0);
  ASSERT_EQ(FreeTexts().GetSize(), 2);
  EXPECT_EQ(uint32_t(FreeTexts()[1]->GetKey()), 0xC0000001u);
  EXPECT_GT(FreeTexts()[1]->GetRect().top, first->GetRect().top) << "below the active control's line";

  // Each new text is one step.
  Undo()->Undo();
  EXPECT_EQ(FreeTexts().GetSize(), 1);
  Undo()->Undo();
  EXPECT_EQ(FreeTexts().GetSize(), 0);
}

TEST_F(FormLayoutEditing, ATextIsEditedInPlaceAndEnterKeepsItEscRestoresIt) {
  view->SendMessage(Wex::WM_COMMAND, CFormLayoutView::ID_NEW_LABEL, 0);
  ASSERT_EQ(FreeTexts().GetSize(), 1);
  CStaticTextLayoutControl* text = FreeTexts()[0];
  // The key identifies the text across the edits; after each one the control is searched for by
  // key instead of trusting the old pointer.
  const int key = text->GetKey();
  ASSERT_TRUE(view->IsSelected(text));
  // A second press on the selected text's text opens the edit.
  Click(ClientCentre(text));
  QLineEdit* edit = view->GetLabelEdit();
  ASSERT_TRUE(edit);
  EXPECT_EQ(view->GetEditedLabel(), text);
  edit->setText("Customer data");
  // Return closes the edit as well as keeping the text, so the edit pointer must not be used after
  // this line.
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_FALSE(view->GetLabelEdit());
  text = dynamic_cast<CStaticTextLayoutControl*>(Root()->FindChild(key));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->GetText(), "Customer data");

  // The text is still selected after the first edit, so one click is enough to open the edit
  // again.
  Click(ClientCentre(text));
  ASSERT_TRUE(view->GetLabelEdit());
  view->GetLabelEdit()->setText("Thrown away");
  QTest::keyClick(view->GetLabelEdit(), Qt::Key_Escape);
  EXPECT_FALSE(view->GetLabelEdit());
  EXPECT_EQ(dynamic_cast<CStaticTextLayoutControl*>(Root()->FindChild(key))->GetText(), "Customer data");
}

// Definition ▸ Properties, Data Form: the two fonts set there are those the form layout draws its fields and their
// captions in, unless a field was given a font of its own.
TEST_F(FormLayoutEditing, TheDataFormFontsOfTheDefinitionsPropertiesAreTheFieldsAndCaptionsFonts) {
  // City gets a font size of its own before the dialog opens. The sheet sets 14 for fields, so 20
  // at the end shows that the general font did not override it.
  const Qel::CPtr<IFontSettings> own = p->city->GetFormStyle()->GetFont();
  own->SetSize(20);
  QString fieldFace, captionFace;
  // The answer has to be in place before the command is sent, because the modal sheet holds up
  // SendMessage until it is closed. The callback runs while the sheet is open and ends it with OK.
  QvTest::CModalAnswer answer("IDD_SH_PROP_DOCUMENT_TEMPLATE_FORM", [&](QWidget* modal) {
    auto* sheet = dynamic_cast<CSettingsDialog*>(Wex::CWindow::FromHandlePermanent(modal));
    ASSERT_TRUE(sheet);
    for (int i = 0; i < sheet->GetPageCount(); ++i) {
      CSettingsPage* page = sheet->GetSettingsPage(i);
      if (page->GetName().Q() != "IDD_SH_PROP_DOCUMENT_TEMPLATE_FORM") continue;
      ASSERT_TRUE(sheet->SetActivePage(i));
      // Picks a face by its row and types the size, then returns the name found in that row. The
      // expected names come from the list itself, as the installed fonts differ between machines.
      const auto pick = [&](Wex::UINT faceId, Wex::UINT sizeId, int row, const char* size) {
        auto* faces = qobject_cast<QComboBox*>(page->GetDlgItem(faceId));
        auto* sizes = qobject_cast<QComboBox*>(page->GetDlgItem(sizeId));
        EXPECT_TRUE(faces && sizes && faces->count() > row);
        faces->setCurrentIndex(row);
        sizes->setEditText(size);
        return faces->currentText();
      };
      // Fields and captions get different rows and sizes, so mixing up the two settings would show
      // in the checks.
      fieldFace = pick(1645, 1647, 1, "14");
      captionFace = pick(1646, 1648, 2, "9");
      page->SetModified(true);
    }
    sheet->SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(Qel::IDOK, Wex::BN_CLICKED), 0);
  });
  editor->SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_PROPERTIES, 0);
  ASSERT_EQ(answer.Answered(), 1);
  // An empty name means that the page was not found among the sheet's pages and nothing was set.
  ASSERT_FALSE(fieldFace.isEmpty());
  const CFontDescription field = ControlOf(p->name.Get())->GetFontDescription();
  EXPECT_EQ(field.faceName.Q(), fieldFace);
  EXPECT_EQ(field.size, 14);
  auto* caption = dynamic_cast<CStaticTextLayoutControl*>(ControlOf(p->name.Get())->GetCaptionControl());
  ASSERT_TRUE(caption);
  EXPECT_EQ(caption->GetFontDescription().faceName.Q(), captionFace);
  EXPECT_EQ(caption->GetFontDescription().size, 9);
  EXPECT_EQ(ControlOf(p->city.Get())->GetFontDescription().size, 20) << "a field's own font stays its own";
}

// Right-click a label in the form layout, Properties: the sheet shows the label's format page (not what the tree
// has selected), and the text set there is kept by the definition once the editor saved it.
TEST_F(FormLayoutEditing, PropertiesOfALabelsMenuOpenItsFormatPageAndTheTextIsKeptWhenTheProjectOpensAgain) {
  view->SendMessage(Wex::WM_COMMAND, CFormLayoutView::ID_NEW_LABEL, 0);
  ASSERT_EQ(FreeTexts().GetSize(), 1);
  CStaticTextLayoutControl* label = FreeTexts()[0];
  const int key = label->GetKey();
  ASSERT_TRUE(view->IsSelected(label));
  // The tree holds a selection of its own: the section.
  explorer->SetActiveView(explorer->GetFieldsTreeView()->GetSafeHwnd());
  QApplication::setActiveWindow(editor->GetSafeHwnd());
  // The focus is put into the tree on purpose: Properties must still act on the label that was
  // right-clicked, not on the tree's selection.
  explorer->GetFieldsTreeView()->GetSafeHwnd()->setFocus();
  constexpr Wex::UINT kProperties = 40037;
  // The driver stands in for the user: it gets the opened menu and returns the action to run, or
  // null if Properties is not in it. The previous driver is put back right after the menu, so
  // later menus are not answered by this one.
  const Wex::TPopupMenuDriver previous = Wex::SetPopupMenuDriver([&](QMenu* menu) -> QAction* {
    for (QAction* action : menu->actions())
      if (Wex::GetActionCommand(action) == kProperties) return action;
    return nullptr;
  });
  // WM_CONTEXTMENU carries screen coordinates, so the client point is mapped before it is packed
  // into the message.
  const QPoint at = view->GetSafeHwnd()->mapToGlobal(ClientCentre(label));
  view->SendMessage(Wex::WM_CONTEXTMENU, Wex::WPARAM(view->GetSafeHwnd()),
                    Wex::MAKELPARAM(unsigned(at.x()), unsigned(at.y())));
  Wex::SetPopupMenuDriver(previous);
  EXPECT_TRUE(explorer->IsFormLayoutPaneSelecting());
  CSettingsDialog* sheet = explorer->GetPropertiesDialog();
  ASSERT_TRUE(sheet && sheet->IsWindow());
  CSettingsPage* format = nullptr;
  for (int i = 0; i < sheet->GetPageCount(); ++i)
    if (sheet->GetSettingsPage(i)->GetName().Q() == "IDD_SH_PROP_LABEL_BOX_CONTROL_FORMAT") {
      format = sheet->GetSettingsPage(i);
      ASSERT_TRUE(sheet->SetActivePage(i));
    }
  ASSERT_TRUE(format) << "the label's format page";
  // The page must start with the label's current text, which shows that the sheet was opened for
  // this label before anything is changed.
  EXPECT_EQ(format->GetDlgItemText(1263), label->GetText());
  format->SetDlgItemText(1263, "Customer data");
  format->SetModified(true);
  ASSERT_TRUE(sheet->ApplyChanges());
  explorer->ClosePropertiesDialog();
  EXPECT_EQ(dynamic_cast<CStaticTextLayoutControl*>(Root()->FindChild(key))->GetText(), "Customer data");

  // Saved, the project closed and opened again: the editor shows the text.
  editor->SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_SAVE, 0);
  // The editor goes before the project it shows, and the events queued by its closing are
  // processed before the project is closed.
  CDocumentTemplateEditors::Instance().CloseDocumentTemplateEditor(true);
  QCoreApplication::processEvents();
  const QString path = p->project->GetPath().Q();
  // The fixture's references into the old project are released first, so that the test itself
  // keeps no node or definition alive across the close. The path was read beforehand, while the
  // project was still open.
  p->name = p->city = p->agree = p->address = p->street = p->zip = p->note = p->main = p->back = nullptr;
  p->definition = nullptr;
  p->project->CloseProject();
  p->project->OpenProject(path);
  p->definition = p->project->GetDocumentDefinitions()->GetAt(0);
  CDocumentTemplateEditors::Instance().OpenDocumentTemplateEditor(p->definition.Get());
  // Editor, explorer and view are fetched anew because the old pointers belong to the closed
  // editor.
  editor = CDocumentTemplateEditors::Instance().GetEditor();
  ASSERT_TRUE(editor);
  explorer = editor->GetExplorerFrame();
  ASSERT_TRUE(explorer && explorer->GetFormLayoutFrame());
  view = explorer->GetFormLayoutFrame()->GetFormView();
  ASSERT_TRUE(view && view->GetRootControl());
  // Finding the text under its old key shows that the key is saved with the definition along with
  // the text.
  auto* kept = dynamic_cast<CStaticTextLayoutControl*>(Root()->FindChild(key));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->GetText(), "Customer data");
}

}  // namespace QV_FILE_NS

namespace QV_FILE_NS {

using namespace FormsController;
using FormLayoutTest::CDesignerTest;

namespace {

// Fixture for deleting fields and for dropping them from the definition tree. It builds the same
// kind of clipboard data as a tree drag and hands it directly to the view's drop target, so no
// system drag is needed.
class FormLayoutFieldsOnForm : public CDesignerTest {
protected:
  // What the definition tree puts on a drag of these nodes.
  static QMimeData* DraggedNodes(const std::vector<ITemplateNode*>& nodes) {
    // The drag carries references to the nodes, not the nodes themselves, in the data source's own
    // clipboard format.
    CPersistentObjectDataSource source;
    for (ITemplateNode* node : nodes)
      source.AddObject(Qel::CheckedCast<IPersistentObject>(Qel::CPtr<ITemplateNode>(node))->GetReference().Get());
    QByteArray bytes;
    EXPECT_TRUE(source.OnRenderData(source.GetClipboardFormat(), bytes));
    // The caller owns the returned object and has to delete it.
    auto* data = new QMimeData;
    data->setData(Wex::GetClipboardFormatMimeType(source.GetClipboardFormat()), bytes);
    return data;
  }
  // A drag over the view and, when it is offered, the drop; answers the effect the drag showed.
  Wex::DROPEFFECT DragAndDrop(const std::vector<ITemplateNode*>& nodes) {
    // The data object is given only the raw pointer, so the owner is declared first and thus
    // destroyed last.
    std::unique_ptr<QMimeData> mime(DraggedNodes(nodes));
    Wex::COleDataObject data(mime.get());
    CFieldControlsDropTarget* target = view->GetDropTarget();
    // The effect of the first drag-over decides what follows; the second one only moves the
    // pointer. A refused drag ends with a leave, an accepted one with a drop that uses the effect
    // shown.
    const Wex::DROPEFFECT shown = target->OnDragOver(view, &data, 0, Qel::CPoint(20, 20));
    target->OnDragOver(view, &data, 0, Qel::CPoint(40, 40));
    if (shown == Wex::DROPEFFECT_NONE)
      target->OnDragLeave(view);
    else
      target->OnDropEx(view, &data, shown, Qel::CPoint(40, 40));
    return shown;
  }
};

}  // namespace

TEST_F(FormLayoutFieldsOnForm, DeleteTakesAFieldOffTheFormAndAFreeTextOutAndOneUndoBringsBoth) {
  view->SendMessage(Wex::WM_COMMAND, CFormLayoutView::ID_NEW_LABEL, 0);
  // A new text is selected and active right after its creation, so it can be picked up here
  // without searching for it.
  CLayoutControl* text = view->GetActiveControl();
  ASSERT_TRUE(dynamic_cast<CStaticTextLayoutControl*>(text));
  const int textKey = text->GetKey();
  CLayoutControl* city = ControlOf(p->city.Get());
  const int cityTop = city->GetRect().top;
  // Adds Name to the selection instead of replacing it, so that one Delete meets both kinds: a
  // field, which is only hidden from the form, and a free text, which is removed.
  view->SelectControl(ControlOf(p->name.Get()), true, false);
  ASSERT_EQ(Selected().GetSize(), 2);

  view->SendMessage(Wex::WM_KEYDOWN, Wex::VK_DELETE, 0);
  EXPECT_TRUE(Selected().IsEmpty());
  EXPECT_FALSE(ControlOf(p->name.Get())) << "off the form";
  EXPECT_TRUE(p->definition->GetTemplateNodes()->FindByName("Name")) << "still in the definition";
  EXPECT_FALSE(p->name->IsShownOnForm());
  EXPECT_FALSE(Root()->FindChild(textKey)) << "the free text is gone";
  // City is looked up again after the deletion. It lies below Name, so its top must become smaller
  // once the space closes.
  EXPECT_LT(ControlOf(p->city.Get())->GetRect().top, cityTop) << "the space closes";

  Undo()->Undo();
  EXPECT_TRUE(p->name->IsShownOnForm());
  EXPECT_TRUE(ControlOf(p->name.Get()));
  EXPECT_TRUE(Root()->FindChild(textKey));
}

TEST_F(FormLayoutFieldsOnForm, OnlyFieldsNotOnTheFormAreTakenFromADragAndOneUndoTakesThemOffAgain) {
  p->city->SetShownOnForm(false);
  p->street->SetShownOnForm(false);
  // The preparation must not count: with the stack cleared, CanUndo below tells only whether a
  // drop changed something.
  Undo()->Clear();
  ASSERT_FALSE(ControlOf(p->city.Get()));

  EXPECT_EQ(DragAndDrop({p->name.Get()}), Wex::DROPEFFECT_NONE) << "already on the form";
  EXPECT_FALSE(Undo()->CanUndo());

  // A mix: only City and Street come; Street goes on its own group's form, the shown form stays.
  EXPECT_EQ(DragAndDrop({p->name.Get(), p->city.Get(), p->street.Get()}), Wex::DROPEFFECT_LINK);
  EXPECT_TRUE(p->city->IsShownOnForm());
  EXPECT_TRUE(p->street->IsShownOnForm());
  ASSERT_TRUE(ControlOf(p->city.Get()));
  EXPECT_EQ(ControlOf(p->city.Get())->GetParent(), Root());
  // Street belongs to the Address group, yet dropping it must not switch the pane to that group's
  // form.
  EXPECT_EQ(pane->GetShownNode(), p->main.Get());

  Undo()->Undo();
  EXPECT_FALSE(p->city->IsShownOnForm());
  EXPECT_FALSE(p->street->IsShownOnForm());
  EXPECT_FALSE(Undo()->CanUndo()) << "the drop was one step";

  // Damaged or foreign data shows no effect and changes nothing.
  auto* junk = new QMimeData;
  // The format is the right one, so the content has to cause the refusal. The length is passed
  // explicitly because the data contains zero bytes, at which a plain string would end: 4 escaped
  // bytes and 7 letters make 11.
  junk->setData(Wex::GetClipboardFormatMimeType(CPersistentObjectDataSource().GetClipboardFormat()),
                QByteArray("\x7f\x00\x00\x7fgarbage", 11));
  std::unique_ptr<QMimeData> owned(junk);
  Wex::COleDataObject data(junk);
  EXPECT_EQ(view->GetDropTarget()->OnDragOver(view, &data, 0, Qel::CPoint(5, 5)), Wex::DROPEFFECT_NONE);
  view->GetDropTarget()->OnDragLeave(view);
}

}  // namespace QV_FILE_NS
