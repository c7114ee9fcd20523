// The form layout pane and its view in the definition editor on a real project file: the shown section's form,
// the selection by mouse, keys and command, hit-testing of the grip band, zoom, the status panes, the selected
// objects the editor asks for, and opening a group's sub-form with the way back through the layout switcher.

#include "FormLayoutTestSupport.h"
#include "Explorer/Base/ExplorerFrame.h"
#include "WexSplittableFrame.h"
#include "WexStatusBar.h"

namespace QV_FILE_NS {

using namespace FormsController;
using FormLayoutTest::CDesignerTest;

namespace {
class FormLayoutView : public CDesignerTest {};
}  // namespace

TEST_F(FormLayoutView, ThePaneShowsTheShownSectionsFormAndFollowsIt) {
  auto* mainForm = dynamic_cast<CSubFormLayoutControl*>(Root());
  ASSERT_TRUE(mainForm);
  EXPECT_EQ(mainForm->GetNode(), p->main.Get());
  EXPECT_EQ(pane->GetWindowText(), Qel::CMessage("MSG_SH_FORM_LAYOUT_CAPTION", "Main"));
  EXPECT_FALSE(pane->IsSwitcherShown()) << "a section's main form has no way up";
  // The pane's caption bar shows the text at idle time.
  pane->OnIdleUpdate();
  Wex::CSplittableFrameItem* item = explorer->GetSplittableFrame(pane->GetSafeHwnd());
  auto* caption =
      item ? dynamic_cast<CFormLayoutFrameCaption*>(Wex::CWindow::FromHandlePermanent(item->GetHeader())) : nullptr;
  ASSERT_TRUE(caption);
  EXPECT_EQ(caption->GetCaptionText(), Qel::CMessage("MSG_SH_FORM_LAYOUT_CAPTION", "Main").Q());
  EXPECT_TRUE(ControlOf(p->name.Get()) && ControlOf(p->name.Get())->GetParent() == Root());

  explorer->ShowSection(p->back.Get());
  ASSERT_TRUE(pane->GetFormView());
  EXPECT_EQ(dynamic_cast<CFieldLayoutControl*>(pane->GetFormView()->GetRootControl())->GetNode(), p->back.Get());
  EXPECT_EQ(pane->GetWindowText(), Qel::CMessage("MSG_SH_FORM_LAYOUT_CAPTION", "Back"));

  explorer->ShowSection(nullptr);
  EXPECT_FALSE(pane->GetFormView());
  EXPECT_TRUE(pane->GetEmptyView());
  EXPECT_EQ(pane->GetWindowText(), "");
}

TEST_F(FormLayoutView, ClicksWithShiftAndCtrlTabAndSelectAllSelectTheFormsControls) {
  CLayoutControl* name = ControlOf(p->name.Get());
  CLayoutControl* city = ControlOf(p->city.Get());
  CLayoutControl* agree = ControlOf(p->agree.Get());
  ASSERT_TRUE(name && city && agree);

  Click(ClientCentre(name));
  EXPECT_EQ(Selected(), (Qel::CArray<CLayoutControl*>{name}));
  Click(ClientCentre(city), Qt::ShiftModifier);
  Click(ClientCentre(agree), Qt::ControlModifier);
  EXPECT_EQ(Selected(), (Qel::CArray<CLayoutControl*>{name, city, agree}));
  EXPECT_EQ(view->GetActiveControl(), agree) << "the last selected one has the solid grips";
  Click(ClientCentre(agree), Qt::ShiftModifier);
  EXPECT_EQ(Selected(), (Qel::CArray<CLayoutControl*>{name, city}));
  EXPECT_EQ(view->GetActiveControl(), city) << "the one before becomes active";

  // A caption selects its field.
  CLayoutControl* caption = name->GetCaptionControl();
  ASSERT_TRUE(caption);
  view->ClearSelection();
  Click(ClientCentre(caption));
  EXPECT_EQ(Selected(), (Qel::CArray<CLayoutControl*>{name}));

  // Tab and Shift+Tab walk the root's fields (not their captions) and wrap around.
  Qel::CArray<CLayoutControl*> fieldsInOrder;
  for (int i = 0; i < Root()->GetChildCount(); ++i)
    if (!Root()->GetChild(i)->IsFieldCaption()) fieldsInOrder.Add(Root()->GetChild(i));
  ASSERT_GE(fieldsInOrder.GetSize(), 3);
  view->ClearSelection();
  for (int step = 0; step <= fieldsInOrder.GetSize(); ++step) {
    view->SendMessage(Wex::WM_KEYDOWN, Wex::VK_TAB, 0);
    EXPECT_EQ(Selected(), (Qel::CArray<CLayoutControl*>{fieldsInOrder[step % fieldsInOrder.GetSize()]})) << step;
  }
  HoldKeys(Qt::ShiftModifier);
  view->SendMessage(Wex::WM_KEYDOWN, Wex::VK_TAB, 0);
  HoldKeys({});
  EXPECT_EQ(Selected(), (Qel::CArray<CLayoutControl*>{fieldsInOrder.Last()})) << "Shift+Tab on the first wraps";

  // Select All through the command, as the menu sends it: captions count as their fields.
  view->SendMessage(Wex::WM_COMMAND, CFormLayoutView::ID_EDIT_SELECT_ALL, 0);
  int fields = 0;
  for (int i = 0; i < Root()->GetChildCount(); ++i) fields += Root()->GetChild(i)->IsFieldCaption() ? 0 : 1;
  EXPECT_EQ(Selected().GetSize(), fields);

  // A press on empty space clears the selection through the rubber band.
  const Qel::CSize content = view->GetContentSize();
  Qel::CPoint empty(content.cx + 40, 5);
  view->LayoutToDevice(empty);
  Click(ContentToClient(empty));
  EXPECT_TRUE(Selected().IsEmpty());
}

TEST_F(FormLayoutView, TheGripBandOfASelectedControlWinsOverTheControlBeneath) {
  CLayoutControl* name = ControlOf(p->name.Get());
  ASSERT_TRUE(name);
  const Qel::CRect r = name->GetScaledRect();
  // A point of the band just outside the control's right edge.
  const Qel::CPoint band(r.right + 2, r.CenterPoint().y);
  EXPECT_NE(view->HitTest(band), name) << "unselected, its band is nothing of its own";
  view->SelectOnly(name);
  EXPECT_EQ(view->HitTest(band), name);
  EXPECT_EQ(view->HitTest(Qel::CPoint(r.right + 7, r.CenterPoint().y)) == name, false) << "beyond the grip size";
}

TEST_F(FormLayoutView, CtrlWheelZoomsThroughThePresetsAndTheViewKeepsItsZoom) {
  CLayoutControl* name = ControlOf(p->name.Get());
  const int before = name->GetScaledRect().Width();
  const auto wheel = [&](int delta) {
    const QPoint global = view->GetSafeHwnd()->mapToGlobal(QPoint(50, 50));
    HoldKeys(Qt::ControlModifier);
    view->SendMessage(Wex::WM_MOUSEWHEEL, Wex::MAKEWPARAM(unsigned(Wex::MK_CONTROL), unsigned(delta)),
                      Wex::MAKELPARAM(unsigned(global.x()), unsigned(global.y())));
    HoldKeys({});
  };
  wheel(120);
  EXPECT_EQ(view->GetZoom(), Qel::rational(7, 6));
  EXPECT_GT(name->GetScaledRect().Width(), before);
  wheel(-120);
  wheel(-120);
  EXPECT_EQ(view->GetZoom(), Qel::rational(5, 6));
  EXPECT_LT(name->GetScaledRect().Width(), before);
  // The zoom commands of the context menu show the current one.
  Wex::CCmdUI ui(40114);
  view->OnCmdMsg(ui.m_nID, Wex::CN_UPDATE_COMMAND_UI, &ui);
  EXPECT_TRUE(ui.IsEnabled());
  EXPECT_TRUE(ui.GetRadio() || ui.GetCheck() == 1);
}

TEST_F(FormLayoutView, DoubleClickingAGroupOpensItsFormAndTheSwitcherLeadsBack) {
  CLayoutControl* group = ControlOf(p->address.Get());
  ASSERT_TRUE(group);
  ASSERT_EQ(group->GetParent(), Root());
  const QPoint at = ClientCentre(group);
  Click(at);
  QTest::mouseDClick(view->GetSafeHwnd(), Qt::LeftButton, {}, at);
  ASSERT_TRUE(pane->GetFormView());
  EXPECT_EQ(pane->GetShownNode(), p->address.Get());
  EXPECT_TRUE(pane->IsSwitcherShown());
  Wex::CComboBox& list = pane->GetLayoutSwitcher().GetLayoutList();
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetLBText(0), Qel::CMessage("MSG_SH_FORM_LAYOUT_LIST_SUBFORM", "Address"));
  EXPECT_EQ(pane->GetWindowText(), Qel::CMessage("MSG_SH_FORM_LAYOUT_CAPTION", "Main")) << "the section's name";

  // Dropped down: the main form first, then the group, which stays selected.
  pane->GetLayoutSwitcher().FillLayoutList();
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetLBText(0), Qel::GetMessageText("MSG_SH_FORM_LAYOUT_LIST_MAINFORM"));
  EXPECT_EQ(list.GetCurSel(), 1);
  pane->OnLayoutSelectCancelled();
  EXPECT_EQ(list.GetCount(), 1) << "closed without a choice: the shown form alone again";

  // Up: back on the main form, the group that was left selected.
  pane->SendMessage(Wex::WM_COMMAND, CLayoutSwitcherToolBar::ID_LAYOUT_UP, 0);
  EXPECT_EQ(pane->GetShownNode(), p->main.Get());
  EXPECT_FALSE(pane->IsSwitcherShown());
  EXPECT_EQ(Selected(), (Qel::CArray<CLayoutControl*>{ControlOf(p->address.Get())}));

  // A text field's double click opens nothing.
  CLayoutControl* name = ControlOf(p->name.Get());
  Click(ClientCentre(name));
  QTest::mouseDClick(view->GetSafeHwnd(), Qt::LeftButton, {}, ClientCentre(name));
  EXPECT_EQ(pane->GetShownNode(), p->main.Get());
}

TEST_F(FormLayoutView, TheEditorAsksTheViewForTheSelectedFieldsTheirControlsAndTheShownForm) {
  CFieldLayoutControl* name = ControlOf(p->name.Get());
  view->SelectOnly(name);
  CObjectGroups groups;
  explorer->SetActiveView(pane->GetSafeHwnd());
  explorer->GetSelectedObjects(groups);
  ASSERT_FALSE(groups.empty());
  EXPECT_EQ(groups.front()->GetAt(0).Get(), static_cast<Qel::IObject*>(p->name.Get()));
  EXPECT_EQ(groups.back()->GetAt(0).Get(), static_cast<Qel::IObject*>(p->main.Get())) << "the shown form comes last";

  // The status pane names the selected field, or the shown form with nothing selected.
  Wex::CCmdUI ui(CFormLayoutView::ID_PANE_OBJECT);
  view->OnCmdMsg(ui.m_nID, Wex::CN_UPDATE_COMMAND_UI, &ui);
  EXPECT_EQ(ui.GetText(), "Name");
  view->ClearSelection();
  view->OnCmdMsg(ui.m_nID, Wex::CN_UPDATE_COMMAND_UI, &ui);
  EXPECT_EQ(ui.GetText(), "Main");
}

}  // namespace QV_FILE_NS
