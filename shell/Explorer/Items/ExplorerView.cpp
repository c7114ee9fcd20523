/*
 * Shows a tree of engine objects below one root object and ties its selection to the surrounding
 * frame. Once attached, the view finds its CExplorerFrame among the parent windows, subscribes to
 * it and builds the root item; the end of the window or of the view ends the subscription.
 * Selected rows are held to a single kind, remembered in m_currentKind. Selection changes are
 * reported to the top-level window, and OnGetObjects answers a registered message with the
 * selected objects and the root. Opening and the undo of deletions keep objects, not items,
 * because items can be rebuilt or removed meanwhile.
 */
#include "Explorer/Items/ExplorerView.h"

#include "Explorer/Items/PresentationManager.h"
#include "Explorer/Base/ExplorerFrame.h"
#include "FrameBase/MainFrameBars.h"
#include "FrameBase/PersistentObjectDataSource.h"
#include "Shared/ObjectSelector.h"
#include "Tools/SelectionUndo.h"
#include "Views/TreeTipWnd.h"

#include "ResourceLibrary.h"
#include "WexSplittableFrame.h"

using namespace Wex;

WEX_MESSAGE_MAP(CExplorerView, CMultiSelTreeView,
                {MapMessage(WM_DESTROY, &CExplorerView::OnViewDestroy),
                 MapReflectedMessage(WM_NOTIFY, &CExplorerView::OnViewNotify),
                 MapRegisteredMessage(WM_ORVYN_PELLOMAR8_GETOBJECTS, &CExplorerView::OnGetObjects),
                 MapCommand(CExplorerView::ID_EXPAND_SELECTION, &CExplorerView::OnExpandSelection),
                 MapCommand(CExplorerView::ID_COLLAPSE_SELECTION, &CExplorerView::OnCollapseSelection),
                 MapUpdateUI(CExplorerView::ID_COLLAPSE_SELECTION, &CExplorerView::OnUpdateCollapseSelection),
                 MapCommand(CExplorerView::ID_OPEN_SELECTION, &CExplorerView::OpenSingleSelection),
                 MapUpdateUI(CExplorerView::ID_OPEN_SELECTION, &CExplorerView::OnUpdateOpenSelection),
                 MapCommand(ID_EDIT_CLEAR, &CExplorerView::OnDeleteSelection),
                 MapUpdateUI(ID_EDIT_CLEAR, &CExplorerView::OnUpdateDeleteSelection),
                 MapCommand(ID_EDIT_SELECT_ALL, &CExplorerView::OnSelectAll),
                 MapUpdateUI(ID_EDIT_SELECT_ALL, &CExplorerView::OnUpdateSelectAll)})

namespace {

// Holds back the top-level window's selection reports while many rows change; one report follows.
class CSelectionReportBracket {
public:
  // A top-level window that is no IObjectSelector leaves m_selector null, and the bracket then
  // does nothing.
  explicit CSelectionReportBracket(CWindow* view)
      : m_selector(dynamic_cast<IObjectSelector*>(CWindow::FromHandlePermanent(view->GetTopLevelParent()))) {
    if (m_selector) m_selector->LockSelectionNotify(true);
  }
  // Unlocking in the destructor keeps the pair complete even when the code in between throws.
  ~CSelectionReportBracket() {
    if (m_selector) m_selector->LockSelectionNotify(false);
  }
  // A copy would unlock a second time for a single lock.
  CSelectionReportBracket(const CSelectionReportBracket&) = delete;
  CSelectionReportBracket& operator=(const CSelectionReportBracket&) = delete;

private:
  IObjectSelector* m_selector;
};

}  // namespace

CExplorerView::CExplorerView(Qel::IObject* rootObject, bool showRoot)
    : m_rootObject(rootObject), m_showRoot(showRoot) {}

CExplorerView::~CExplorerView() { Unsubscribe(); }

// The frame is handed out only while its window is known. Callers have to expect null, for
// instance after WM_DESTROY.
CExplorerFrame* CExplorerView::GetExplorerFrame() const { return m_frameWindow ? m_frame : nullptr; }

// Runs on WM_DESTROY and again in the destructor; the second run finds m_frame null and changes
// nothing.
void CExplorerView::Unsubscribe() {
  if (m_frame && m_frameWindow) m_frame->Unadvise(this);
  m_frame = nullptr;
  m_frameWindow.clear();
}

int CExplorerView::KindOf(CTreeItem* item) { return CObjectItem::FromTreeItem(item)->GetKind(); }

void CExplorerView::OnAttach() {
  CMultiSelTreeView::OnAttach();
  // The frame is the outermost pane of the splittable frame that holds the view.
  CExplorerFrame* frame = nullptr;
  // Climbs from the view's parent upwards and stops at the first pane whose primary frame is a
  // CExplorerFrame.
  for (QWidget* w = GetSafeHwnd()->parentWidget(); w && !frame; w = w->parentWidget())
    if (auto* pane = dynamic_cast<CSplittableFrame*>(CWindow::FromHandlePermanent(w)))
      frame = dynamic_cast<CExplorerFrame*>(pane->GetPrimarySplittableFrame());
  if (!frame) Qel::GenerateInternalError();
  m_frame = frame;
  m_frameWindow = frame->GetSafeHwnd();
  m_frame->Advise(this, 0);
  ResetRootItem();
}

LRESULT CExplorerView::OnViewDestroy(UINT, WPARAM, LPARAM, bool& handled) {
  // Left unhandled so that the message goes on to its normal treatment.
  handled = false;
  Unsubscribe();
  return 0;
}

void CExplorerView::ResetRootItem() {
  if (!m_rootObject) Qel::GenerateInternalError();
  SetRootItem(CPresentationManager::CreateItem(m_rootObject.Get(), false), m_showRoot);
}

// ---- selection

int CExplorerView::GetCurrentKind() {
  // Without a selection m_currentKind may be left over from an earlier one, so the root's kind is
  // used, or -1 when there is no root.
  if (GetSelectedCount() == 0) return GetRootItem() ? KindOf(GetRootItem()) : -1;
  return m_currentKind;
}

bool CExplorerView::IsSiblingOfFirst(CTreeItem* item, const Qel::CArray<CTreeItem*>& others) {
  // Comparing with the first is enough because the others already share its kind. An empty
  // selection accepts any row; once a page is selected, a document is refused.
  return others.empty() || KindOf(item) == KindOf(others.front());
}

void CExplorerView::OnSelectionChanged(CTreeItem* item) {
  const int kind = KindOf(item);
  // With at most one row selected the item sets the kind anew. From the second row on it must
  // match, and a mismatch means that the kind check was bypassed.
  if (GetSelectedCount() < 2)
    m_currentKind = kind;
  else if (kind != m_currentKind)
    Qel::GenerateInternalError();
}

void CExplorerView::NotifySelectionChanged() {
  if (auto* selector = dynamic_cast<IObjectSelector*>(CWindow::FromHandlePermanent(GetTopLevelParent())))
    selector->OnSelectionChanged();
}

LRESULT CExplorerView::OnViewNotify(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  switch (header->code) {
  case LVN_ITEMCHANGED: {
    bool treeHandled = true;
    // The tree deals with the change first, so that a listener asking for the selection during the
    // report gets the new one.
    const LRESULT result = OnReflectedNotify(message, wParam, lParam, treeHandled);
    const auto* n = reinterpret_cast<const NMLISTVIEW*>(header);
    // The exclusive or keeps the bits that changed. With focus as 1 and selection as 2, going from
    // 1 to 3 gives 2 and is reported; going from 2 to 3 gives 1, a mere focus change, and is not.
    if ((n->uChanged & LVIF_STATE) && ((n->uOldState ^ n->uNewState) & LVIS_SELECTED)) NotifySelectionChanged();
    return result;
  }
  case NM_DBLCLK:
    // A double click beside the rows activates nothing.
    if (reinterpret_cast<const NMLISTVIEW*>(header)->iItem == -1) break;
    [[fallthrough]];
  case NM_RETURN:
    if (CTreeTipWnd* tip = GetTipWindow()) tip->HideTip();
    OpenSingleSelection();
    return 0;
  default:
    break;
  }
  // Other notifications, and a double click beside the rows, are passed on.
  handled = false;
  return 0;
}

bool CExplorerView::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const bool done = CMultiSelTreeView::OnWndMsg(message, wParam, lParam, result);
  // Gaining the focus sends a report even when no row changed, after the base class has dealt with
  // the message.
  if (message == WM_SETFOCUS) NotifySelectionChanged();
  return done;
}

LRESULT CExplorerView::OnGetObjects(UINT, WPARAM, LPARAM lParam, bool&) {
  auto* groups = reinterpret_cast<CObjectGroups*>(lParam);
  if (!groups) Qel::GenerateInternalError();
  // The rows the user selected: a view that stands its root in for an empty selection gives the root once, in
  // the last group.
  Qel::CArray<CTreeItem*> items;
  // The qualified call goes past any override in a derived view. Two selected rows A and B give
  // the groups {A, B} and {root}; no selection gives {root} alone.
  CMultiSelTreeView::GetSelectedItems(items, false);
  if (!items.empty()) {
    auto selection = std::make_unique<Qel::CArray<Qel::CPtr<Qel::IObject>>>();
    for (CTreeItem* item : items) selection->Add(Qel::CPtr<Qel::IObject>(CObjectItem::FromTreeItem(item)->GetObject()));
    groups->push_back(std::move(selection));
  }
  groups->push_back(
      std::make_unique<Qel::CArray<Qel::CPtr<Qel::IObject>>>(Qel::CArray<Qel::CPtr<Qel::IObject>>{m_rootObject}));
  return 0;
}

// ---- context menu

std::unique_ptr<CMenu> CExplorerView::GetContextMenu() {
  std::unique_ptr<CMenu> menu = LoadSelectionContextMenu(*this);
  if (!menu) return nullptr;
  RemoveHiddenMenuCommands(*menu);
  return menu;
}

// ---- opening and showing

void CExplorerView::OpenItem(CTreeItem* item) {
  if (!item || item->GetView() != this) Qel::GenerateInternalError();
  // Showing the object may rebuild the items: only the object is kept across it.
  const Qel::CPtr<Qel::IObject> object(CObjectItem::FromTreeItem(item)->GetObject());
  if (CExplorerFrame* frame = GetExplorerFrame()) frame->ShowObject(object.Get());
  // The item is looked up again by its object, since the pointer passed in may be stale by now.
  // Unlike in OnShowObject, not finding it is an internal error.
  CObjectItem* found = CObjectItem::FindItemByObject(CObjectItem::FromTreeItem(GetRootItem()), object.Get(), true);
  if (!found) Qel::GenerateInternalError();
  found->Open();
}

void CExplorerView::OpenSingleSelection() {
  // Nothing happens for an empty or a multiple selection, the same condition under which
  // OnUpdateOpenSelection disables the command.
  if (GetSelectedCount() != 1) return;
  OpenItem(GetRowItem(GetSelectionMark()));
}

void CExplorerView::OnUpdateOpenSelection(CCmdUI* ui) { ui->Enable(GetSelectedCount() == 1); }

void CExplorerView::OnShowObject(Qel::IObject* object) {
  if (!GetRootItem() || !object) return;
  CObjectItem* found = CObjectItem::FindItemByObject(CObjectItem::FromTreeItem(GetRootItem()), object, true);
  // An object that this tree does not show leaves the selection as it is.
  if (!found) return;
  SelectItems({found});
  if (const int row = FindItemRow(found); row != -1) EnsureVisible(row, false);
}

// ---- expanding and collapsing the selection

void CExplorerView::OnExpandSelection() {
  // The items are collected before the loop because expanding adds rows and shifts the row
  // numbers.
  Qel::CArray<CTreeItem*> items;
  GetSelectedItems(items, false);
  for (CTreeItem* item : items)
    if (item->HasChildren()) {
      item->Expand();
      RedrawItem(item, false);
    }
}

void CExplorerView::OnCollapseSelection() {
  Qel::CArray<CTreeItem*> items;
  GetSelectedItems(items, true);
  for (CTreeItem* item : items)
    if (!item->IsCollapsed() && item != GetRootItem()) {
      item->Collapse();
      RedrawItem(item, false);
    }
}

void CExplorerView::OnUpdateCollapseSelection(CCmdUI* ui) { ui->Enable(GetSelectedCount() > 0); }

// ---- deleting

void CExplorerView::OnDeleteSelection() {
  Qel::CArray<CTreeItem*> items;
  GetSelectedItems(items, true);
  DeleteSelectedItems(items);
}

void CExplorerView::OnUpdateDeleteSelection(CCmdUI* ui) {
  Qel::CArray<CTreeItem*> items;
  // Fetched just as in OnDeleteSelection, so the command is enabled for exactly the items it would
  // delete.
  GetSelectedItems(items, true);
  ui->Enable(CanDeleteItems(items));
}

bool CExplorerView::CanDeleteItem(CTreeItem* item) {
  CExplorerFrame* frame = GetExplorerFrame();
  // Without a frame there is nobody to ask whether the object can be released, so the answer is
  // no.
  if (!frame) return false;
  const Qel::CArray<Qel::CPtr<Qel::IObject>> objects{
      Qel::CPtr<Qel::IObject>(CObjectItem::FromTreeItem(item)->GetObject())};
  return frame->QueryCanReleaseObjects(objects);
}

void CExplorerView::DeleteSelectedItems(const Qel::CArray<CTreeItem*>& items) {
  CExplorerFrame* frame = GetExplorerFrame();
  FormsController::IUndoStack* stack = frame ? frame->GetUndoStack() : nullptr;
  // No frame or no undo stack means a plain deletion that records no step.
  if (!stack) {
    CMultiSelTreeView::DeleteSelectedItems(items);
    return;
  }
  CSelectionUndoEvent::CSelection before;
  // Objects are recorded before the deletion, while the items can still be asked for them.
  for (CTreeItem* item : items) before.Add(Qel::CPtr<Qel::IObject>(CObjectItem::FromTreeItem(item)->GetObject()));
  CSelectionUndoStep step(stack, GetTopLevelParent(), before);
  CMultiSelTreeView::DeleteSelectedItems(items);
  // The selection after the step is empty, as the selected objects are gone. If the deletion
  // throws, this commit is not reached.
  step.Commit(CSelectionUndoEvent::CSelection(), false);
}

// ---- select all

void CExplorerView::OnSelectAll() {
  // Each row that becomes selected passes through OnViewNotify and would otherwise send a report
  // of its own.
  const CSelectionReportBracket bracket(this);
  // Row by row, so that each row meets the kind check against the rows selected before it.
  for (int row = 0; row < GetItemCount(); ++row) SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
  SetSelectionMark(0);
}

void CExplorerView::OnUpdateSelectAll(CCmdUI* ui) {
  Qel::CArray<CTreeItem*> selected;
  GetSelectedItems(selected, false);
  // Enabled when nothing is selected and there are rows, or when an unselected row has the kind of
  // the first selected one. With two of three pages selected it is enabled; with all three it is
  // disabled, even if document rows remain.
  bool enable = selected.empty() && GetItemCount() > 0;
  for (int row = 0; row < GetItemCount() && !enable; ++row)
    if (!(GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) && IsSiblingOfFirst(GetRowItem(row), selected))
      enable = true;
  ui->Enable(enable);
}

// ---- refreshing, dragging and dropping

void CExplorerView::RedrawItem(CTreeItem* item, bool withDescendants) {
  CMultiSelTreeView::RedrawItem(item, withDescendants);
  // Only the item itself gets OnRefresh here, also when its descendants are redrawn.
  CObjectItem::FromTreeItem(item)->OnRefresh();
}

std::unique_ptr<CBaseDataSource> CExplorerView::CreateDataSource() {
  // CanAcceptDrop creates the same class, so a drag from one explorer view offers the format that
  // another one looks for.
  return std::make_unique<CPersistentObjectDataSource>();
}

std::unique_ptr<CBaseDataSource> CExplorerView::CanAcceptDrop(COleDataObject* data) {
  if (!data) return nullptr;
  auto source = std::make_unique<CPersistentObjectDataSource>();
  // The format is tested before loading, so data of other kinds is turned down without being read.
  if (!data->IsDataAvailable(source->GetClipboardFormat())) return nullptr;
  try {
    // On success the caller owns the loaded source; a load that returns false ends in null, just
    // like one that throws Qel::CError.
    if (source->LoadFromDataObject(data)) return source;
  } catch (const Qel::CError&) {
    // Any program can offer the format: what cannot be read is no drop.
  }
  return nullptr;
}
