/*
 * Shows one section's or group's form in a pane and keeps the switcher bar, the caption and the
 * explorer's selection in step with it. ShowNode is the hub: opening a sub-form, climbing up and
 * choosing from the list all end there, and it swaps between the form view and the blank view. The
 * shown node is read from the form view's root control, while m_shownNode and m_shownNodeName only
 * remember what the bar last reflected, so the idle update can spot changes made elsewhere. The
 * list normally holds one entry and is expanded only while it is dropped down.
 */
#include "TemplateEditor/Frame/FormLayoutFrame.h"

#include "Explorer/Base/ExplorerFrame.h"
#include "QelError.h"
#include "QelMessage.h"
#include "TemplateEditor/Frame/DocTemplateExplorerFrame.h"
#include "TemplateEditor/FormLayout/FormLayoutView/FormLayoutView.h"
#include "TemplateEditor/FormLayout/FormLayoutView/MainLayoutControl.h"
#include "TemplateEditor/Frame/DocumentTemplateFrame.h"
#include "Tools/FormTools.h"
#include "Views/EmptyClientView.h"
#include "ResourceLibrary.h"
#include "WexApp.h"
#include "WexSplittableFrame.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QToolBar>

using namespace FormsController;

namespace {

const char formLayoutFrameSource[] = "TemplateEditor/Frame/FormLayoutFrame.cpp";

// The list closed without a choice.
constexpr Wex::UINT kFormLayoutListSelEndCancel = 10;

// The node above, as the forms nest: a section has none (its form is the main form).
Qel::CPtr<ITemplateNode> FormParentOf(ITemplateNode* node) {
  if (!node) return nullptr;
  Qel::CPtr<ITemplateNode> parent = node->GetParent();
  // The document is a node too but has no form, so the climb ends below it. For section S holding
  // group A holding group B, B gives A, A gives S and S gives null.
  if (parent && parent->GetNodeType() == TNT_Document) return nullptr;
  return parent;
}

// True for a node that has another form around it. This one test decides whether the switcher bar
// shows and whether the up button is enabled.
bool IsSubFormNode(ITemplateNode* node) { return FormParentOf(node) != nullptr; }

Qel::CUnicodeString SubFormEntryText(ITemplateNode* node) {
  return Qel::CMessage("MSG_SH_FORM_LAYOUT_LIST_SUBFORM", node->GetName());
}

}  // namespace

// Takes null so that ShowNode can pass on the result of a failed cast unchecked.
CMainLayoutControl* GetEditorLayoutRoot(CDocumentTemplateFrame* editor) {
  return editor ? editor->GetLayoutRoot() : nullptr;
}

// ---- switcher

WEX_MESSAGE_MAP(CLayoutSwitcherToolBar, Wex::CToolBar,
                {Wex::MapControl(Wex::CBN_DROPDOWN, CLayoutSwitcherToolBar::ID_LAYOUT_LIST,
                                 &CLayoutSwitcherToolBar::OnListDropDown),
                 Wex::MapControl(Wex::CBN_SELENDOK, CLayoutSwitcherToolBar::ID_LAYOUT_LIST,
                                 &CLayoutSwitcherToolBar::OnListSelEndOk),
                 Wex::MapControl(kFormLayoutListSelEndCancel, CLayoutSwitcherToolBar::ID_LAYOUT_LIST,
                                 &CLayoutSwitcherToolBar::OnListSelEndCancel)})

CLayoutSwitcherToolBar::CLayoutSwitcherToolBar(CFormLayoutFrame* pane) : m_pane(pane) {}
CLayoutSwitcherToolBar::~CLayoutSwitcherToolBar() = default;

// Returns false when the bar or its list cannot be created; the pane treats that as an internal
// error. The list is a child of the bar, so the bar's window has to exist first.
bool CLayoutSwitcherToolBar::Create(Wex::HWND parent) {
  if (!CreateFromResource(parent, "IDR_PM_FORM_LAYOUT_SWITCHER")) return false;
  if (!m_layoutList.Create(GetSafeHwnd(), Qel::CRect(0, 0, 300, 100), {},
                           Wex::CBS_DROPDOWNLIST | Wex::WS_VSCROLL | Wex::WS_CHILD | Wex::WS_VISIBLE, 0,
                           ID_LAYOUT_LIST))
    return false;
  // The tool bar lays out its widgets itself, so the width of the creation rectangle would not
  // hold; the minimum width does.
  m_layoutList.GetSafeHwnd()->setMinimumWidth(300);
  if (auto* bar = qobject_cast<QToolBar*>(GetSafeHwnd())) bar->addWidget(m_layoutList.GetSafeHwnd());
  return true;
}

// The entries carry bare node pointers, so they go before the references that keep those nodes
// alive.
void CLayoutSwitcherToolBar::ClearList() {
  m_layoutList.ResetContent();
  m_listedNodes.RemoveAll();
}

// Null just empties the list. The caller must hold the node itself, because ClearList gives up the
// list's references before the node is added again.
void CLayoutSwitcherToolBar::SetCurrentNode(ITemplateNode* node) {
  ClearList();
  if (!node) return;
  m_listedNodes.Add(Qel::CPtr<ITemplateNode>(node));
  const int index = m_layoutList.AddString(SubFormEntryText(node));
  m_layoutList.SetItemData(index, std::intptr_t(node));
  m_layoutList.SetCurSel(index);
}

// The pointer is borrowed from the list and is good only until the next ClearList; null when
// nothing is selected.
ITemplateNode* CLayoutSwitcherToolBar::GetSelectedNode() const {
  const int index = m_layoutList.GetCurSel();
  return index < 0 ? nullptr : reinterpret_cast<ITemplateNode*>(m_layoutList.GetItemData(index));
}

void CLayoutSwitcherToolBar::FillLayoutList() {
  // Expanding starts from the single entry SetCurrentNode leaves. That is why a choice or a cancel
  // must collapse the list again: a second drop-down on an expanded list would end here.
  if (m_layoutList.GetCount() != 1 || !m_layoutList.GetItemData(0))
    Qel::GenerateInternalError(formLayoutFrameSource, __LINE__);
  // Held here because ClearList on the next line drops the list's own reference.
  const Qel::CPtr<ITemplateNode> shown(reinterpret_cast<ITemplateNode*>(m_layoutList.GetItemData(0)));
  ClearList();
  Qel::CArray<Qel::CPtr<ITemplateNode>> chain;
  // Walks upwards but inserts at the front, so the outermost form comes first. With B shown inside
  // A inside section S, the chain becomes S, A, B.
  for (Qel::CPtr<ITemplateNode> node = shown; node && node->GetNodeType() != TNT_Document; node = node->GetParent())
    chain.insert(chain.begin(), node);
  const QFontMetrics metrics(m_layoutList.GetSafeHwnd()->font());
  int widest = 0;
  for (const auto& node : chain) {
    // The section is listed under a fixed main form text, not under its own name; the groups below
    // it show theirs.
    const Qel::CUnicodeString text = node->GetNodeType() == TNT_Section
                                         ? Qel::GetMessageText("MSG_SH_FORM_LAYOUT_LIST_MAINFORM")
                                         : SubFormEntryText(node.Get());
    m_listedNodes.Add(node);
    const int index = m_layoutList.AddString(text);
    m_layoutList.SetItemData(index, std::intptr_t(node.Get()));
    widest = std::max(widest, metrics.horizontalAdvance(text.Q()));
  }
  // The shown node is the last in the chain, so with S, A, B entry 2 is selected.
  m_layoutList.SetCurSel(m_layoutList.GetCount() - 1);
  // The drop-down fits its longest entry, which may be wider than the closed list. With a text of
  // 340 pixels and a border of 1, it becomes 340 + 2 + 3 = 345.
  m_layoutList.SetDroppedWidth(widest + 2 * Wex::GetSystemMetrics(Wex::SM_CXBORDER) + 3);
}

// While the list is dropped down, key presses bypass the tool bar's own translation, so that they
// reach the open list.
bool CLayoutSwitcherToolBar::PreTranslateMessage(Wex::MSG* msg) {
  if (msg->message == Wex::WM_KEYDOWN) {
    auto* combo = qobject_cast<QComboBox*>(m_layoutList.GetSafeHwnd());
    if (combo && combo->view() && combo->view()->isVisible()) return false;
  }
  return Wex::CToolBar::PreTranslateMessage(msg);
}

void CLayoutSwitcherToolBar::OnListSelEndOk() { m_pane->OnLayoutSelected(); }
void CLayoutSwitcherToolBar::OnListSelEndCancel() { m_pane->OnLayoutSelectCancelled(); }

// ---- pane

WEX_MESSAGE_MAP(CFormLayoutFrame, Wex::CFrameWindow,
                {Wex::MapMessage(Wex::WM_LBUTTONDBLCLK, &CFormLayoutFrame::OnDoubleClick),
                 Wex::MapMessage(Wex::WM_SIZE, &CFormLayoutFrame::OnSize),
                 Wex::MapMessage(Wex::WM_DESTROY, &CFormLayoutFrame::OnDestroy),
                 Wex::MapCommand(CFormLayoutFrame::ID_OPEN_SUBFORM, &CFormLayoutFrame::OnOpenSelectedSubForm),
                 Wex::MapCommand(CLayoutSwitcherToolBar::ID_LAYOUT_UP, &CFormLayoutFrame::OnLayoutUp),
                 Wex::MapUpdateUI(CLayoutSwitcherToolBar::ID_LAYOUT_UP, &CFormLayoutFrame::OnUpdateLayoutUp),
                 Wex::MapUpdateUI(CLayoutSwitcherToolBar::ID_LAYOUT_LIST, &CFormLayoutFrame::OnUpdateLayoutList),
                 Wex::MapRegisteredMessage(WM_ORVYN_PELLOMAR8_GETOBJECTS, &CFormLayoutFrame::OnGetObjects)})

CFormLayoutFrame::CFormLayoutFrame(CDocTemplateExplorerFrame* explorerFrame) : m_explorerFrame(explorerFrame) {
  SetDeleteOnDestroy(true);
}

// At most one of the two views exists at a time; deleting the null one does nothing.
CFormLayoutFrame::~CFormLayoutFrame() {
  delete m_emptyView;
  delete m_formView;
}

// The order matters: the rebar must exist before the switcher, which is its child, and the band
// must be added before ShowSwitcher can find it by its id 1. The pane starts out blank with the
// bar hidden.
Wex::HWND CFormLayoutFrame::Create(Wex::HWND parent, Wex::UINT id) {
  Wex::HWND hwnd =
      Wex::CWindow::Create(parent, Qel::CRect(), {}, Wex::WS_CHILD | Wex::WS_VISIBLE | Wex::WS_CLIPCHILDREN, 0, id);
  if (!hwnd) Qel::GenerateInternalError(formLayoutFrameSource, __LINE__);
  if (!m_rebar.Create(hwnd, Wex::WS_CHILD | Wex::WS_VISIBLE))
    Qel::GenerateInternalError(formLayoutFrameSource, __LINE__);
  if (!m_layoutSwitcher.Create(m_rebar.GetSafeHwnd())) Qel::GenerateInternalError(formLayoutFrameSource, __LINE__);
  m_layoutSwitcher.SetNotifyTarget(this);
  m_layoutSwitcher.UpdateButtons();
  m_rebar.AddBand(&m_layoutSwitcher, 1, Wex::RBBS_BREAK | Wex::RBBS_VARIABLEHEIGHT | Wex::RBBS_USECHEVRON);
  ShowSwitcher(false);
  ShowEmptyView();
  // A pane inside the explorer frame is not reached by the editor window's idle update: it takes part itself.
  m_idleHandle = AddOwnIdleHandler([this] { OnIdleUpdate(); });
  return hwnd;
}

// Asks the view rather than m_shownNode, so a root that was dropped or replaced outside ShowNode
// is noticed. A root that is not a field control is an internal error.
ITemplateNode* CFormLayoutFrame::GetShownNode() const {
  if (!m_formView || !m_formView->GetRootControl()) return nullptr;
  auto* field = dynamic_cast<CFieldLayoutControl*>(m_formView->GetRootControl());
  if (!field) Qel::GenerateInternalError(formLayoutFrameSource, __LINE__);
  return field->GetNode();
}

bool CFormLayoutFrame::IsSwitcherShown() const {
  const int index = m_rebar.IDToIndex(1);
  return index >= 0 && m_rebar.IsBandVisible(index);
}

// Does nothing when the band already has the wanted state, so the idle update can call it
// repeatedly without a new layout each time.
void CFormLayoutFrame::ShowSwitcher(bool show) {
  const int index = m_rebar.IDToIndex(1);
  if (index >= 0 && m_rebar.IsBandVisible(index) != show) {
    m_rebar.ShowBand(index, show);
    DoRecalcLayout();
  }
}

// Removes the blank view and creates the form view only if there is none, so moving between forms
// reuses the same view. The new view has no root yet; ShowNode sets it afterwards.
void CFormLayoutFrame::ShowFormView() {
  if (m_emptyView) {
    m_emptyView->DestroyWindow();
    delete m_emptyView;
    m_emptyView = nullptr;
  }
  if (!m_formView) {
    m_formView = new CFormLayoutView;
    if (!m_formView->Create(GetSafeHwnd(), 0)) Qel::GenerateInternalError(formLayoutFrameSource, __LINE__);
    SetWorkAreaWindow(m_formView);
    m_formView->GetSafeHwnd()->show();
  }
  DoRecalcLayout();
}

void CFormLayoutFrame::ShowEmptyView() {
  if (m_formView) {
    CFormLayoutView* view = m_formView;
    // Cleared before the window is destroyed, so that a layout or a GetShownNode call made
    // meanwhile does not touch the dying view.
    m_formView = nullptr;
    view->DestroyWindow();
    delete view;
  }
  if (!m_emptyView) {
    m_emptyView = new CEmptyClientView(GetSafeHwnd());
    SetWorkAreaWindow(m_emptyView);
    m_emptyView->GetSafeHwnd()->show();
  }
  DoRecalcLayout();
}

// A direct call replaces any earlier wait for a node, hence the reset first. Callers must hold the
// node, since m_pendingNode may have been its last reference.
void CFormLayoutFrame::ShowNode(ITemplateNode* node) {
  m_pendingNode = nullptr;
  // Null counts as already shown only if the blank view is up. A form view that has lost its root
  // also reports null, and must still be replaced.
  if (node == GetShownNode() && (node || m_emptyView)) return;
  if (node) {
    // The editor window is the explorer frame's parent. Without one there is no tree and no
    // control, and the node ends up pending.
    auto* editor =
        m_explorerFrame
            ? dynamic_cast<CDocumentTemplateFrame*>(Wex::CWindow::FromHandlePermanent(m_explorerFrame->GetParent()))
            : nullptr;
    CMainLayoutControl* tree = GetEditorLayoutRoot(editor);
    CFieldLayoutControl* control = tree ? tree->FindControlForNode(node, true) : nullptr;
    // A section the tree has not heard of yet (the editor may hear of it first) is shown once the tree has it.
    if (!control) {
      ShowNode(nullptr);
      // Set after the nested call, which clears m_pendingNode; the other way round the wait would
      // be lost. The idle update then tries again.
      m_pendingNode = node;
      return;
    }
    ShowFormView();
    m_formView->SetRootControl(control);
    m_shownNode = node;
    const bool subForm = IsSubFormNode(node);
    ShowSwitcher(subForm);
    if (subForm) {
      m_layoutSwitcher.SetCurrentNode(node);
      m_shownNodeName = node->GetName();
    } else {
      m_layoutSwitcher.ClearList();
      if (IsWindow() && GetSafeHwnd()->isVisible()) GetSafeHwnd()->setFocus();
    }
  } else {
    ShowEmptyView();
    m_shownNode = nullptr;
    m_layoutSwitcher.ClearList();
    ShowSwitcher(false);
  }
  UpdateCaption();
}

void CFormLayoutFrame::UpdateCaption() {
  ITemplateNode* shown = GetShownNode();
  if (!shown) {
    SetWindowText({});
    return;
  }
  // The caption names the section even when a nested group is shown: from B the loop goes to A and
  // then to S.
  Qel::CPtr<ITemplateNode> section(shown);
  while (Qel::CPtr<ITemplateNode> parent = FormParentOf(section.Get())) section = parent;
  SetWindowText(Qel::CMessage("MSG_SH_FORM_LAYOUT_CAPTION", section->GetName()));
}

void CFormLayoutFrame::OnIdleUpdate() {
  Wex::CFrameWindow::OnIdleUpdate();
  if (m_pendingNode) {
    // ShowNode clears m_pendingNode at once, so this copy keeps the node alive during the call. If
    // the control is still not there, ShowNode sets the node pending again.
    const Qel::CPtr<ITemplateNode> pending = m_pendingNode;
    if (!pending->IsDeleted())
      ShowNode(pending.Get());
    else
      m_pendingNode = nullptr;
  }
  UpdateCaption();
  if (m_explorerFrame && m_explorerFrame->IsWindow())
    if (Wex::CSplittableFrameItem* item = m_explorerFrame->GetSplittableFrame(GetSafeHwnd()))
      if (auto* caption = dynamic_cast<CMoveableViewHeader*>(Wex::CWindow::FromHandlePermanent(item->GetHeader())))
        caption->OnIdleUpdate();
  ITemplateNode* shown = GetShownNode();
  // The view's root changed without ShowNode. Forgetting the old name makes the comparison below
  // refill the list for the new node.
  if (shown != m_shownNode.Get()) {
    m_shownNode = shown;
    m_shownNodeName = {};
  }
  if (shown && IsSubFormNode(shown)) {
    // Refills only when the name differs, which picks up a rename yet leaves a dropped-down list
    // alone on ordinary idle passes.
    if (shown->GetName() != m_shownNodeName) {
      m_layoutSwitcher.SetCurrentNode(shown);
      m_shownNodeName = shown->GetName();
    }
  } else {
    if (m_layoutSwitcher.GetLayoutList().GetCount() > 0) m_layoutSwitcher.ClearList();
    ShowSwitcher(false);
  }
}

// The bar takes the top and the view gets the rest: in a 400 by 300 pane with a bar height of 30,
// the view starts at 30 and is 270 high. With the switcher hidden the height is 0 and the view
// fills the pane.
void CFormLayoutFrame::DoRecalcLayout() {
  if (!IsWindow()) return;
  QRect client = GetSafeHwnd()->rect();
  if (m_rebar.IsWindow()) {
    const int height = IsSwitcherShown() ? m_rebar.GetBarHeight(client.width()) : 0;
    m_rebar.GetSafeHwnd()->setGeometry(0, 0, client.width(), height);
    m_rebar.GetSafeHwnd()->setVisible(height > 0);
    client.setTop(height);
  }
  if (m_formView && m_formView->IsWindow()) m_formView->GetSafeHwnd()->setGeometry(client);
  if (m_emptyView && m_emptyView->IsWindow()) m_emptyView->GetSafeHwnd()->setGeometry(client);
}

// Acts only on exactly one selected field control. Its node is selected in the explorer whatever
// its type, but only a group or section is opened as a form.
void CFormLayoutFrame::OnOpenSelectedSubForm() {
  if (!m_formView) return;
  Qel::CArray<CLayoutControl*> selected;
  m_formView->GetSelectedControls(selected);
  if (selected.GetSize() != 1) return;
  auto* field = dynamic_cast<CFieldLayoutControl*>(selected[0]);
  if (!field || !field->GetNode()) return;
  // Held because the selection calls and ShowNode may change what the view shows while the node is
  // still needed.
  const Qel::CPtr<ITemplateNode> node(field->GetNode());
  if (m_explorerFrame) {
    m_explorerFrame->SyncSelection(nullptr, GetSafeHwnd());
    m_explorerFrame->SyncSelection(node.Get(), GetSafeHwnd());
    GetSafeHwnd()->setFocus();
  }
  if (node->GetNodeType() == TNT_Group || node->GetNodeType() == TNT_Section) ShowNode(node.Get());
}

// The button is disabled for a form without a parent, so arriving here without one is an internal
// error. The form just left is held across ShowNode, as it is then selected in the explorer.
void CFormLayoutFrame::OnLayoutUp() {
  const Qel::CPtr<ITemplateNode> shown(GetShownNode());
  const Qel::CPtr<ITemplateNode> parent = FormParentOf(shown.Get());
  if (!shown || !parent) Qel::GenerateInternalError(formLayoutFrameSource, __LINE__);
  ShowNode(parent.Get());
  if (m_explorerFrame) m_explorerFrame->SyncSelection(shown.Get(), nullptr);
}

void CFormLayoutFrame::OnUpdateLayoutUp(Wex::CCmdUI* ui) { ui->Enable(IsSubFormNode(GetShownNode())); }

void CFormLayoutFrame::OnLayoutSelected() {
  ITemplateNode* selected = m_layoutSwitcher.GetSelectedNode();
  ITemplateNode* shown = GetShownNode();
  if (selected && selected != shown) {
    // The list's nodes go with the next fill: the chosen one is held while it is shown.
    const Qel::CPtr<ITemplateNode> keep(selected);
    ShowNode(keep.Get());
    return;
  }
  // Nothing new was chosen, so the expanded list is collapsed to the shown node, ready for the
  // next drop-down.
  m_layoutSwitcher.SetCurrentNode(shown);
  m_shownNodeName = shown ? shown->GetName() : Qel::CUnicodeString();
}

void CFormLayoutFrame::OnLayoutSelectCancelled() { m_layoutSwitcher.SetCurrentNode(GetShownNode()); }

Wex::LRESULT CFormLayoutFrame::OnDoubleClick(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  OnOpenSelectedSubForm();
  return 0;
}

// Passed on to the form view if there is one. The view's result is not returned: the answer is 0
// either way.
Wex::LRESULT CFormLayoutFrame::OnGetObjects(Wex::UINT message, Wex::WPARAM wParam, Wex::LPARAM lParam, bool&) {
  if (m_formView && m_formView->IsWindow()) m_formView->SendMessage(message, wParam, lParam);
  return 0;
}

Wex::LRESULT CFormLayoutFrame::OnSize(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  handled = false;
  DoRecalcLayout();
  return 0;
}

Wex::LRESULT CFormLayoutFrame::OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  // The form view lets its root go before the tree can: the view is a child and goes with this window.
  if (m_formView) m_formView->SetRootControl(nullptr);
  // The handler captures this pane, which deletes itself with its window, so it must be gone
  // before then. The -1 keeps it from being removed twice.
  if (m_idleHandle >= 0) Wex::RemoveIdleHandler(m_idleHandle);
  m_idleHandle = -1;
  handled = false;
  return 0;
}

// ---- caption

CFormLayoutFrameCaption::~CFormLayoutFrameCaption() = default;

Wex::HWND CFormLayoutFrameCaption::Create(Wex::HWND parent) {
  Wex::HWND widget = CreateHeader(parent);
  if (!widget) return nullptr;
  auto* layout = qobject_cast<QHBoxLayout*>(widget->layout());
  // Looked up before the icon is added, since the icon is a QLabel too and could be found instead.
  if (auto* text = widget->findChild<QLabel*>()) {
    QFont font = text->font();
    font.setWeight(QFont::DemiBold);
    text->setFont(font);
    // Section names are typed by users; as plain text, a name containing markup is shown as it was
    // typed.
    text->setTextFormat(Qt::PlainText);
  }
  if (layout) {
    auto* icon = new QLabel(widget);
    icon->setObjectName("FormLayoutCaptionIcon");
    icon->setPixmap(
        QPixmap::fromImage(Res::GetResourceLibrary().LoadBitmap("IDB_PM_FORM_EDITOR_CAPTION_ICON_32")).scaled(16, 16));
    // The extra 4 pixels leave a gap between the 16 pixel icon and the text after it.
    icon->setFixedSize(16 + 4, 16);
    layout->insertWidget(0, icon);
  }
  return widget;
}
