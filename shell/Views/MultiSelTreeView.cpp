/*
 * Draws a tree of CTreeItem objects as rows of a report list and handles its selection, renaming,
 * dragging and tips. The tree belongs to m_root; a row holds just a raw item pointer as its data
 * and an empty text, so the items must outlive their rows. List notifications come back through
 * OnReflectedNotify, painting asks the items for text, colours and images in DrawItem, and changes
 * go on to the items as Expand, Rename, Delete or Drop. The column width follows the widest item
 * through a cache shared by FitColumnToItem and the idle pass, which both stand still while a
 * CTreeViewRepaintLock is held.
 */
#include "Views/MultiSelTreeView.h"

#include "FrameBase/ExplorerSelection.h"

#include "FrameBase/ImageListHolder.h"
#include "Shared/ObjectSelector.h"
#include "Views/TreeTipWnd.h"

#include "QelError.h"
#include "QelMessage.h"
#include "WexApp.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QScopeGuard>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <cstdlib>

using namespace Wex;

namespace {

// The message map binds this id twice, to OnRename and to OnUpdateRename, so the command and its
// enabled state stay together.
constexpr UINT kRenameCommand = 40402;
// The scroll code of the mouse wheel; its count is the lines to scroll, -1 for a page.
constexpr int kWheelScroll = 522;

// Measures with the widget's own font, without a device context, so that widths can be worked out
// outside painting too.
int TextWidth(QWidget* w, const Qel::CUnicodeString& text) {
  return QFontMetrics(w->font()).horizontalAdvance(text.Q());
}

}  // namespace

// Returns the text as it is when it fits, else the longest beginning that fits together with three
// dots, found by halving. Widths are measured with the font selected in dc.
Qel::CUnicodeString FitTextToWidth(CDC* dc, const Qel::CUnicodeString& text, int width) {
  auto measure = [&](const Qel::CUnicodeString& t) {
    Qel::CRect r(0, 0, 0, 0);
    dc->DrawText(t, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    return r.Width();
  };
  if (text.IsEmpty() || measure(text) <= width) return text;
  const QString q = text.Q();
  // The whole text has failed already, so at most size - 1 characters are tried. With 10
  // characters lo and hi are 1 and 9 and the first try keeps 5; if that fits, the next try keeps
  // 7, else 2. As best starts at 1, one character and the dots remain even where no length fits.
  int lo = 1, hi = int(q.size()) - 1, best = 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    if (measure(Qel::CUnicodeString(q.left(mid) + QStringLiteral("..."))) <= width) {
      best = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return Qel::CUnicodeString(q.left(best) + QStringLiteral("..."));
}

// ---- repaint lock

CTreeViewRepaintLock::CTreeViewRepaintLock(CMultiSelTreeView* view, bool raiseUpdateCounter)
    : m_view(view), m_counter(raiseUpdateCounter) {
  // The check comes before the counters change, because the lock needs a live window to switch off
  // its updates.
  if (!view || !view->IsWindow()) Qel::GenerateInternalError();
  // Locks nest: the first one stops the painting and the inner ones just count. The update counter
  // is separate, and while it is raised InsertItemRow does not scroll to new rows.
  if (view->m_repaintLock++ == 0) view->GetSafeHwnd()->setUpdatesEnabled(false);
  if (m_counter) ++view->m_updateCounter;
}

CTreeViewRepaintLock::~CTreeViewRepaintLock() {
  if (m_counter) --m_view->m_updateCounter;
  // The count goes down before the fit, since FitColumnToItem does not touch the column while
  // m_repaintLock is above zero. So many row changes under one lock cost a single column update,
  // made before painting resumes. The window may be gone by now, hence the second test.
  if (--m_view->m_repaintLock == 0 && m_view->IsWindow()) {
    m_view->FitColumnToItem(nullptr);
    m_view->GetSafeHwnd()->setUpdatesEnabled(true);
  }
}

// ---- the view

WEX_MESSAGE_MAP(CMultiSelTreeView, CListCtrl,
                {MapMessage(WM_DESTROY, &CMultiSelTreeView::OnDestroy),
                 MapMessage(WM_KEYDOWN, &CMultiSelTreeView::OnKeyDown),
                 MapMessage(WM_LBUTTONDOWN, &CMultiSelTreeView::OnButtonDown),
                 MapMessage(WM_RBUTTONDOWN, &CMultiSelTreeView::OnButtonDown),
                 MapMessage(WM_LBUTTONDBLCLK, &CMultiSelTreeView::OnDoubleClick),
                 MapMessage(WM_LBUTTONUP, &CMultiSelTreeView::OnButtonUp),
                 MapMessage(WM_RBUTTONUP, &CMultiSelTreeView::OnButtonUp),
                 MapMessage(WM_MOUSEMOVE, &CMultiSelTreeView::OnMouseMove),
                 MapMessage(WM_MOUSEWHEEL, &CMultiSelTreeView::OnMouseWheel),
                 MapMessage(WM_KILLFOCUS, &CMultiSelTreeView::OnKillFocus),
                 MapMessage(WM_CANCELMODE, &CMultiSelTreeView::OnCancelMode),
                 MapMessage(WM_MOUSELEAVE, &CMultiSelTreeView::OnMouseLeave),
                 MapMessage(WM_CONTEXTMENU, &CMultiSelTreeView::OnContextMenu),
                 MapReflectedMessage(WM_NOTIFY, &CMultiSelTreeView::OnReflectedNotify),
                 MapCommand(kRenameCommand, &CMultiSelTreeView::OnRename),
                 MapUpdateUI(kRenameCommand, &CMultiSelTreeView::OnUpdateRename)})

CMultiSelTreeView::CMultiSelTreeView() : m_dropTarget(std::make_unique<CTreeItemsDropTarget>(this)) {}

// OnDestroy has normally removed the idle handler already; this covers a view whose window was
// never destroyed through it, as the handler would call into a dead object.
CMultiSelTreeView::~CMultiSelTreeView() { StopIdleUpdates(); }

// Can be called repeatedly: -1 stands for no handler, while 0 counts as a valid handle.
// OnRowsAreaResized also reads the handle, as the sign that the view is set up and not yet being
// destroyed.
void CMultiSelTreeView::StopIdleUpdates() {
  if (m_idleHandle >= 0) RemoveIdleHandler(m_idleHandle);
  m_idleHandle = -1;
}

void CMultiSelTreeView::OnAttach() {
  CListCtrl::OnAttach();
  if (!m_dropTarget->Register(this)) Qel::GenerateInternalError();
  // One blank 16 x 15 image keeps the rows at least 15 pixels high.
  m_stateImages.Create(16, 15, ILC_COLOR8 | ILC_MASK, 1, 1);
  QImage blank(16, 15, QImage::Format_ARGB32);
  blank.fill(Qt::transparent);
  m_stateImages.AddImage(blank);
  SetImageList(&m_stateImages, LVSIL_SMALL);
  m_tipWnd = std::make_unique<CTreeTipWnd>(GetSafeHwnd());
  m_toolTip.Create(GetSafeHwnd());
  m_toolTip.AddTool(GetSafeHwnd(), {});
  // The owner-draw style brings the rows to DrawItem, and the missing header is what
  // FitColumnToItem and OnIdleUpdate test before they set the column's width.
  ModifyStyle(LVS_SHAREIMAGELISTS,
              LVS_REPORT | LVS_SHOWSELALWAYS | LVS_EDITLABELS | LVS_OWNERDRAWFIXED | LVS_NOCOLUMNHEADER);
  SetExtendedStyle(GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  // The one column has no caption, and its rows get no text either: the label is read from the
  // item at each painting.
  InsertColumn(0, Qel::CUnicodeString());
  // The test keeps a second attach from adding another handler and losing the handle of the first.
  if (m_idleHandle < 0) m_idleHandle = AddOwnIdleHandler([this] { OnIdleUpdate(); });
}

// Takes the view down while the window still exists. The idle handler goes first so that no idle
// pass meets half-removed rows, then the band, which holds the capture and the notification lock.
// Leaving handled false passes the message on to the list.
LRESULT CMultiSelTreeView::OnDestroy(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  StopIdleUpdates();
  EndSelectionBand();
  m_dropTarget->Revoke();
  if (m_root) {
    // Collapsing takes the descendants' rows away, so one row is left for a shown root and none
    // for a hidden one. The rows must go before the root is freed, because their data points at
    // the items.
    m_root->Collapse();
    if (m_rootShown) {
      if (GetItemCount() != 1) Qel::GenerateInternalError();
      CListCtrl::DeleteItem(0);
    }
    m_root.reset();
  }
  if (GetItemCount() != 0) Qel::GenerateInternalError();
  m_tipWnd.reset();
  if (m_toolTip.IsWindow()) m_toolTip.DestroyWindow();
  return 0;
}

// ---- rows

void CMultiSelTreeView::SetRootItem(std::unique_ptr<CTreeItem> root, bool showRoot) {
  {
    // The block ends before the selection is set, so the lock is released by then: the column is
    // fitted and painting is on again when row 0 is selected and scrolled to.
    CTreeViewRepaintLock lock(this, false);
    if (m_root) {
      m_root->Collapse();
      if (m_rootShown) CListCtrl::DeleteItem(0);
      // The cached widest item belongs to the tree about to be freed; left in place, it would be a
      // dangling pointer for later comparisons.
      m_widestItem = nullptr;
      m_root.reset();
    }
    m_root = std::move(root);
    m_rootShown = showRoot;
    if (m_root) {
      // The view pointer and the root's own row must be there before Expand, because
      // GetChildInsertRow looks for the parent's row when the root is shown.
      m_root->m_view = this;
      if (showRoot) {
        if (CListCtrl::InsertItem(0, Qel::CUnicodeString(), LPARAM(m_root.get()), m_root->GetLevel()) != 0)
          Qel::GenerateInternalError();
      }
      OnRootChanged();
      m_root->Expand();
    } else {
      OnRootChanged();
    }
  }
  if (GetItemCount() > 0) {
    // A new tree starts with its first row selected, focused and marked as the start of a range.
    // An empty list skips this.
    SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SetSelectionMark(0);
    EnsureVisible(0, false);
  }
}

// Gives the row for a new last child: below its parent and all the rows now shown under that
// parent. A parent in row 3 with 4 visible descendants gives 3 + 4 + 1 = 8. The new item must not
// be counted among them yet, and the parent must be expanded.
int CMultiSelTreeView::GetChildInsertRow(CTreeItem* item) {
  if (!item || !item->GetParent() || item->GetParent()->IsCollapsed()) Qel::GenerateInternalError();
  CTreeItem* parent = item->GetParent();
  // The hidden root has no row to search for: looking for it would cost a pass over every row per child.
  const bool hiddenRoot = parent == m_root.get() && !m_rootShown;
  // For a hidden root -1 is not a failure but the right start: with 5 rows shown the result is -1
  // + 5 + 1 = 5, the end of the list, and with none it is 0.
  const int row = hiddenRoot ? -1 : FindItemRow(parent);
  if (row == -1 && !hiddenRoot) Qel::GenerateInternalError();
  return row + parent->GetVisibleDescendantCount() + 1;
}

// Adds the row of an item that already has its parent. The row number is checked afterwards, as a
// list that put it elsewhere would break the match between rows and tree order.
void CMultiSelTreeView::InsertItemRow(CTreeItem* item, bool ensureVisible) {
  const int row = GetChildInsertRow(item);
  if (CListCtrl::InsertItem(row, Qel::CUnicodeString(), LPARAM(item), item->GetLevel()) != row)
    Qel::GenerateInternalError();
  item->m_view = this;
  // The row above may be the parent, whose expand button appears with its first child.
  if (row > 0) RedrawItems(row - 1, row - 1);
  // While a lock with a raised update counter is held, rows are added without scrolling to each of
  // them.
  if (ensureVisible && m_updateCounter == 0) EnsureVisible(row, false);
  FitColumnToItem(item);
  RedrawItem(item, false);
}

// Binds an existing row to another item. It neither repaints the row nor measures the item, so the
// caller has to see to both, for instance with RedrawItem.
void CMultiSelTreeView::SetRowItem(int row, CTreeItem* item) {
  if (!item) Qel::GenerateInternalError();
  SetItemData(row, LPARAM(item));
  SetItemIndent(row, item->GetLevel());
  item->m_view = this;
}

// Removes a row and keeps a selection alive: if nothing is selected afterwards, the row that moved
// up or the parent is selected. If the removed row was the last one, nothing is selected here.
void CMultiSelTreeView::DeleteRow(int row) {
  CTreeItem* item = GetRowItem(row);
  if (!item) Qel::GenerateInternalError();
  // The width cache is cleared while the item is still known. Level and parent are read before the
  // deletion as well, since the choice below needs them.
  ForgetWidestItem(item);
  const int level = item->GetLevel();
  CTreeItem* parent = item->GetParent();
  CListCtrl::DeleteItem(row);
  if (GetItemCount() > 0 && GetSelectedCount() == 0 && row < GetItemCount()) {
    CTreeItem* next = GetRowItem(row);
    // A next row of another level means the last sibling is gone, so the parent is taken. Removing
    // row 5 of level 2 when a level 1 row follows selects the parent, not that stranger. Children
    // of the root take the next row in either case.
    CTreeItem* pick = next && next->GetLevel() != level && parent && parent != m_root.get() ? parent : next;
    SelectAndFocusItem(pick);
  }
  RedrawItems(std::max(row - 1, 0), std::min(row + 1, GetItemCount() - 1));
}

// Compares the stored pointers without looking into the item, so it can be asked about an item
// that may already be gone; -1 means that it has no row.
int CMultiSelTreeView::FindItemRow(CTreeItem* item) const { return FindItemByData(LPARAM(item)); }

// Rows out of range, -1 included, give null, so the results of GetNextItem, GetEditRow or a hit
// test can be passed in unchecked.
CTreeItem* CMultiSelTreeView::GetRowItem(int row) const {
  return row >= 0 && row < GetItemCount() ? reinterpret_cast<CTreeItem*>(GetItemData(row)) : nullptr;
}

// A point below the rows stands for the hidden root, which lets a drop on the empty area reach it.
// With a shown root the same point gives null, as the root can be aimed at by its own row.
CTreeItem* CMultiSelTreeView::ItemFromPoint(Qel::CPoint point) const {
  const int row = HitTest(point);
  if (row != -1) return GetRowItem(row);
  return m_rootShown ? nullptr : m_root.get();
}

// Level plus one steps of indent: the last step is the place of the item's image, after which the
// label starts. It has to follow the layout in DrawItem, or labels are cut or the column grows too
// wide.
int CMultiSelTreeView::CalcItemWidth(CTreeItem* item) {
  return (item->GetLevel() + 1) * kIndent + TextWidth(GetSafeHwnd(), item->GetText()) + item->GetStateMarkWidth() + 8;
}

// Must be called before a row's item goes away. It measures nothing; a null m_widestItem makes the
// next unlocked fit or idle pass go through the rows again.
void CMultiSelTreeView::ForgetWidestItem(CTreeItem* item) {
  if (item && item == m_widestItem) {
    m_widestItem = nullptr;
    m_widestWidth = 0;
  }
}

// Tells the width cache that an item's text or mark may have changed, then sets the column. With a
// known widest item of 200 pixels, another item of 180 changes nothing and one of 240 takes its
// place, without a pass over the rows. Null means just fit.
void CMultiSelTreeView::FitColumnToItem(CTreeItem* item) {
  if (item && item == m_widestItem) {
    // The widest item itself may have become narrower, and then the second widest is unknown: the
    // cache is dropped so that the rows are measured again.
    ForgetWidestItem(item);
  } else if (item && m_widestItem) {
    const int w = CalcItemWidth(item);
    if (w > m_widestWidth) {
      m_widestItem = item;
      m_widestWidth = w;
    }
  }
  // Under a lock just the cache is kept up to date; the lock's destructor calls again when the
  // count has reached zero.
  if (m_repaintLock > 0 || !IsWindow()) return;
  if (!m_widestItem) {
    m_widestWidth = 0;
    for (int r = 0; r < GetItemCount(); ++r) {
      const int w = CalcItemWidth(GetRowItem(r));
      if (w > m_widestWidth) {
        m_widestWidth = w;
        m_widestItem = GetRowItem(r);
      }
    }
    m_clientWidth = GetListClientRect().Width();
  }
  // The column is never narrower than the client area known here, so the rows fill it. When there
  // is a column header its widths are left alone.
  if (GetStyle() & LVS_NOCOLUMNHEADER) SetColumnWidth(0, std::max(m_clientWidth, m_widestWidth));
  InvalidateRightOf(std::max(m_clientWidth, m_widestWidth));
}

// Catches up with what happened since the last pass: a dropped width cache and a changed client
// width.
void CMultiSelTreeView::OnIdleUpdate() {
  if (m_repaintLock > 0) return;
  if (!m_widestItem) FitColumnToItem(nullptr);
  const int client = GetListClientRect().Width();
  // Just the larger of the two widths matters. With a widest item of 300, a client area going from
  // 250 to 280 changes nothing, while one going from 250 to 400 widens the column from 300 to 400.
  const int before = std::max(m_widestWidth, m_clientWidth), after = std::max(m_widestWidth, client);
  if (before != after && (GetStyle() & LVS_NOCOLUMNHEADER)) {
    SetColumnWidth(0, after);
    // Repaints from the smaller width on, as the strip between the old and the new edge is what
    // changed.
    InvalidateRightOf(std::min(before, after));
  }
  m_clientWidth = client;
}

void CMultiSelTreeView::OnRowsAreaResized() {
  // Most often a vertical scroll bar that came with new rows: the column, fitted to the width before it, would be
  // wider than the rows' area now and show a horizontal scroll bar until the next idle pass, over the bottom row
  // (where a drag resting at the edge is scrolling). The column follows the area at once instead. An open rename
  // is left to the idle pass as before: a new column width ends it, and the list sizes its edit meanwhile.
  if (m_idleHandle >= 0 && GetEditRow() == -1) OnIdleUpdate();
}

// The position is in pixels of the viewport, not of the scrolled content. Nothing happens when it
// lies beyond the visible right edge.
void CMultiSelTreeView::InvalidateRightOf(int x) {
  auto* area = qobject_cast<QAbstractScrollArea*>(GetSafeHwnd());
  if (!area) return;
  QWidget* rows = area->viewport();
  if (x < rows->width()) rows->update(QRect(x, 0, rows->width() - x, rows->height()));
}

// The wait cursor has its own block and ends before the scrolling and repainting. A hidden root
// can be expanded too: it has no row, so the scrolling is skipped.
void CMultiSelTreeView::ExpandItem(CTreeItem* item) {
  if (!item) Qel::GenerateInternalError();
  {
    const CWaitCursor wait(Qel::GetMessageText("MSG_SH_EXPANDING_ITEMS"));
    item->Expand();
  }
  if (int row = FindItemRow(item); row != -1) EnsureVisible(row, false);
  RedrawItem(item, false);
}

void CMultiSelTreeView::CollapseItem(CTreeItem* item) {
  if (!item) Qel::GenerateInternalError();
  {
    const CWaitCursor wait(Qel::GetMessageText("MSG_SH_COLLAPSING_ITEMS"));
    item->Collapse();
  }
  RedrawItem(item, false);
}

// Descendants come first, then the item itself. The row is sought among the visible ones, since a
// row out of view needs no painting and a search through the whole list would be slow.
void CMultiSelTreeView::RedrawItem(CTreeItem* item, bool withDescendants) {
  if (withDescendants) {
    Qel::CArray<CTreeItem*> children;
    item->GetChildren(children);
    for (CTreeItem* c : children) RedrawItem(c, true);
  }
  if (item != m_root.get() || m_rootShown) {
    const int first = std::max(GetTopIndex() - 1, 0);
    for (int r = first; r <= VisibleRangeEnd(); ++r)
      if (GetRowItem(r) == item) {
        RedrawItems(r, r);
        break;
      }
  }
  // Done for items out of view too: their text may have changed, and the column width depends on
  // all rows.
  FitColumnToItem(item);
}

// Allows some rows beyond a full page for partly visible ones: top row 10 with 20 per page gives
// 32, or the last row if that is less. An empty list gives -1, so loops up to it do not run.
int CMultiSelTreeView::VisibleRangeEnd() const {
  return std::min(GetTopIndex() + GetCountPerPage() + 2, GetItemCount() - 1);
}

// ---- selection

void CMultiSelTreeView::GetSelectedItems(Qel::CArray<CTreeItem*>& items, bool skipDescendants) {
  // The items come in row order, which makes the first one the topmost selected row.
  items.clear();
  for (int r = GetNextItem(-1, LVNI_SELECTED); r != -1; r = GetNextItem(r, LVNI_SELECTED)) {
    CTreeItem* item = GetRowItem(r);
    items.push_back(item);
    // Moves on to the item's last visible descendant, so the next search starts after its subtree.
    // A selected row 3 with 4 visible descendants sets r to 7 and the search goes on from row 8.
    if (skipDescendants) r += item->GetVisibleDescendantCount();
  }
}

// The old selection must go first, because OnItemChanged judges each newly selected row against
// those still selected and would turn down items with another parent. The selection mark is set
// for a single item, which gives a later range its start.
void CMultiSelTreeView::SelectItems(const Qel::CArray<CTreeItem*>& items) {
  ClearSelection();
  for (CTreeItem* item : items) SelectAndFocusItem(item);
  if (items.size() == 1) SetSelectionMark(FindItemRow(items.front()));
}

// Adds to the selection and moves the focus; a caller that wants this item alone calls
// ClearSelection first. Null, a hidden root and an item without a row are ignored.
void CMultiSelTreeView::SelectAndFocusItem(CTreeItem* item) {
  if (!item || (item == m_root.get() && !m_rootShown)) return;
  if (int row = FindItemRow(item); row != -1)
    SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// Row -1 addresses all rows at once. The focus stays, as the mask covers just the selected state.
void CMultiSelTreeView::ClearSelection() { SetItemState(-1, 0, LVIS_SELECTED); }

// Comparing with the first is enough while the others were admitted by this same rule and so share
// one parent. With nothing else selected an item passes.
bool CMultiSelTreeView::IsSiblingOfFirst(CTreeItem* item, const Qel::CArray<CTreeItem*>& others) {
  return others.empty() || item->GetParent() == others.front()->GetParent();
}

// The root is never deletable here, and one refusing item refuses the whole list. Items are asked
// about themselves; whether they can go together is settled in DeleteSelectedItems.
bool CMultiSelTreeView::CanDeleteItems(const Qel::CArray<CTreeItem*>& items) {
  if (items.empty()) return false;
  for (CTreeItem* item : items)
    if (item == m_root.get() || !item->CanDelete(item)) return false;
  return true;
}

void CMultiSelTreeView::DeleteSelectedItems(const Qel::CArray<CTreeItem*>& items) {
  if (items.empty() || (items.size() == 1 && items.front() == m_root.get())) return;
  if (m_root && m_root->NeedsDeleteConfirmation() &&
      Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_DELETE_SELECTED_ITEMS_PROMPT"), Qel::MB_YESNO | Qel::MB_ICONQUESTION,
                       {}, GetTopLevelParent()) != Qel::IDYES)
    return;
  // Looked up after the question, which may have stayed open for a while: an item without a row by
  // now is left out. The search compares pointers and does not touch the item.
  Qel::CArray<CTreeItem*> alive;
  for (CTreeItem* item : items)
    if (FindItemRow(item) != -1) alive.push_back(item);
  if (alive.empty()) return;
  const CWaitCursor wait(Qel::GetMessageText("MSG_SH_DELETING_ITEMS"));
  std::vector<Qel::CArray<CTreeItem*>> groups;
  // Sorts the items into groups that one leader can delete together. If A accepts B but not C, the
  // groups are {A, B} and {C}. The grouping ends before the first deletion, so an item that
  // refuses leaves the tree untouched.
  for (CTreeItem* item : alive) {
    if (!CanDeleteItem(item)) return;
    auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.front()->CanDelete(item); });
    if (group != groups.end()) {
      group->push_back(item);
    } else {
      // A new leader has to accept itself, since it will be asked to delete a group that contains
      // it.
      if (!item->CanDelete(item)) Qel::GenerateInternalError();
      groups.push_back({item});
    }
  }
  for (const auto& g : groups) g.front()->Delete(g);
}

void CMultiSelTreeView::OnItemChanged(NMLISTVIEW* n) {
  RedrawItems(n->iItem, n->iItem);
  // The tip stands over its row's label: it takes the row's new look, or it shows a selected row as unselected.
  if (m_tipWnd && m_tipWnd->GetKey() >= 0 && (n->iItem == -1 || n->iItem == m_tipWnd->GetKey()) &&
      (n->uChanged & LVIF_STATE))
    m_tipWnd->SetSelectedLook(GetItemState(m_tipWnd->GetKey(), LVIS_SELECTED) & LVIS_SELECTED);
  // An explorer frame's settings sheet follows the selection of its views.
  if ((n->uChanged & LVIF_STATE) && ((n->uNewState ^ n->uOldState) & LVIS_SELECTED)) RequestPropertiesRefreshOf(*this);
  // From here on it concerns rows that have just become selected. Deselecting ends here, including
  // the one made a few lines below.
  if (!(n->uChanged & LVIF_STATE) || !(n->uNewState & LVIS_SELECTED) || (n->uOldState & LVIS_SELECTED)) return;
  CTreeItem* item = GetRowItem(n->iItem);
  if (!item) Qel::GenerateInternalError();
  // The selection may hold items accepted by IsSiblingOfFirst and no others. A row that does not
  // fit is deselected again at once, which sends this notification anew; OnSelectionChanged is
  // called just for rows that stay selected.
  Qel::CArray<CTreeItem*> others;
  for (int r = GetNextItem(-1, LVNI_SELECTED); r != -1; r = GetNextItem(r, LVNI_SELECTED))
    if (GetRowItem(r) != item) others.push_back(GetRowItem(r));
  if (!IsSiblingOfFirst(item, others))
    SetItemState(n->iItem, 0, LVIS_SELECTED);
  else
    OnSelectionChanged(item);
}

// ---- geometry

Qel::CRect CMultiSelTreeView::GetCellRect(int row) const {
  // The tree may stand in another column than the first, but that column must exist. The right
  // edge is worked out from the column's width because the bounds of subitem 0 in a list view span
  // the whole row.
  const int column = GetTreeColumn();
  if (column < 0 || column >= GetColumnCount()) Qel::GenerateInternalError();
  Qel::CRect cell;
  GetSubItemRect(row, column, LVIR_BOUNDS, &cell);
  cell.right = cell.left + GetColumnWidth(column);
  return cell;
}

// Takes client coordinates. Item, cell and subitem are filled in just when a row was hit, so
// callers have to test row or item before they use the cell.
TRowHitInfo CMultiSelTreeView::HitTestPoint(Qel::CPoint point) const {
  TRowHitInfo hit;
  hit.point = point;
  LVHITTESTINFO info;
  info.pt = point;
  hit.row = SubItemHitTest(&info);
  if (hit.row != -1) {
    hit.subItem = info.iSubItem;
    hit.item = GetRowItem(hit.row);
    hit.cell = GetCellRect(hit.row);
  }
  return hit;
}

// A square of 9 by 9 pixels, centred 8 pixels to the left of the item's image. A cell from 20 to
// 36 has its middle at 28 and the button from 24 to 33, the end not included. Painting and
// clicking both use it, so they cannot drift apart.
Qel::CRect CMultiSelTreeView::GetExpandButtonRect(const TRowHitInfo& hit) const {
  const int cx = hit.cell.left + hit.item->GetLevel() * kIndent - 8;
  const int cy = (hit.cell.top + hit.cell.bottom) / 2;
  return Qel::CRect(cx - 4, cy - 4, cx + 5, cy + 5);
}

// Returns true when the click was on the button and is used up, so that the caller leaves out
// selecting. An item without a parent has no button, and neither has one without children;
// DrawItem follows the same conditions.
bool CMultiSelTreeView::ToggleExpandAt(const TRowHitInfo& hit) {
  if (!hit.item || !hit.item->GetParent() || !hit.item->HasChildren() || !GetExpandButtonRect(hit).PtInRect(hit.point))
    return false;
  if (hit.item->IsCollapsed())
    ExpandItem(hit.item);
  else
    CollapseItem(hit.item);
  return true;
}

// The rectangle starts kGap before the text and ends kGap after it, cut at the cell's edge. It is
// both the area filled with the selection colour and the area from which a drag can start.
void CMultiSelTreeView::GetLabelRect(Qel::CRect& rect, const TRowHitInfo& hit) {
  const int left = hit.cell.left + (hit.item->GetLevel() + 1) * kIndent + kGap;
  const int width = TextWidth(GetSafeHwnd(), hit.item->GetText());
  rect = Qel::CRect(left - kGap, hit.cell.top, std::min(hit.cell.right, left + width + kGap), hit.cell.bottom);
}

bool CMultiSelTreeView::HitTestRow(const TRowHitInfo& hit) {
  if (hit.row == -1) return false;
  Qel::CRect r;
  GetItemRect(hit.row, &r, LVIR_BOUNDS);
  // The lowest pixel line of a row does not count as part of it.
  r.bottom -= 1;
  return r.PtInRect(hit.point);
}

// ---- drawing

void CMultiSelTreeView::DrawItem(DRAWITEMSTRUCT* draw) {
  // Paints a row from its item: background and label frame first, then text, state mark, image and
  // expand button clipped to the tree's cell, and the insert line last, outside that clipping.
  CDC& dc = *draw->hDC;
  const int row = int(draw->itemID);
  CTreeItem* item = GetRowItem(row);
  if (!item) return;
  TRowHitInfo hit;
  hit.row = row;
  hit.item = item;
  hit.cell = GetCellRect(row);
  const bool selected = draw->itemState & ODS_SELECTED;
  const bool focus = GetSafeHwnd()->hasFocus();
  // A row being renamed is drawn without selection and text, since the edit box stands over its
  // label.
  const bool editingThis = GetEditRow() != -1 && GetRowItem(GetEditRow()) == item;
  const bool deleted = item->IsObjectDeleted();
  COLORREF text = GetSysColor(COLOR_WINDOWTEXT), selectedText = GetSysColor(COLOR_HIGHLIGHTTEXT);
  // An item whose object is gone keeps the system colours and its text, but is not asked for its
  // own colours, state mark or image.
  if (!deleted) {
    item->GetTextColors(text, selectedText);
    // Keeps the 24 colour bits and drops whatever an item may have put into the top byte.
    text &= 0xFFFFFF;
    selectedText &= 0xFFFFFF;
  }
  COLORREF back = GetSysColor(COLOR_WINDOW), fore = text;
  if (selected && !editingThis) {
    // Without the focus the selection stays visible in the button colour, with the item's ordinary
    // text colour on it.
    back = focus ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_BTNFACE);
    fore = focus ? selectedText : text;
  }
  Qel::CRect label;
  GetLabelRect(label, hit);
  if (GetExtendedStyle() & LVS_EX_GRIDLINES) label.bottom -= 1;
  const Qel::CRect client = GetListClientRect();
  // The parts beside the label are filled with the window colour, reaching the client edge or the
  // cell's end, whichever is further right, so nothing old remains beyond a narrow column.
  dc.FillSolidRect(Qel::CRect(0, hit.cell.top, label.left, hit.cell.bottom), GetSysColor(COLOR_WINDOW));
  dc.FillSolidRect(Qel::CRect(label.right, hit.cell.top, std::max(client.right, hit.cell.right), hit.cell.bottom),
                   GetSysColor(COLOR_WINDOW));
  dc.FillSolidRect(label, back);
  if ((GetItemState(row, LVIS_FOCUSED) & LVIS_FOCUSED) && focus && !editingThis) dc.DrawFocusRect(label);
  const int saved = dc.SaveDC();
  // Long labels and deep images must not run into the neighbouring columns. The saved state is
  // restored before the insert line is drawn, which would be cut off otherwise.
  dc.IntersectClipRect(hit.cell);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(fore);
  const int labelLeft = hit.cell.left + (item->GetLevel() + 1) * kIndent + kGap;
  const int room = hit.cell.right - labelLeft - kGap;
  if (deleted || !editingThis) {
    Qel::CRect t(labelLeft, hit.cell.top, hit.cell.right, hit.cell.bottom);
    const Qel::CUnicodeString shown = FitTextToWidth(&dc, item->GetText(), room);
    dc.DrawText(shown, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (!deleted && item->GetStateMarkWidth() > 0) {
      // The mark follows the text as shown, so it moves left with a shortened label.
      const int markLeft = labelLeft + dc.GetTextExtent(shown).cx + kGap;
      item->DrawStateMark(&dc,
                          Qel::CRect(markLeft, hit.cell.top, markLeft + item->GetStateMarkWidth(), hit.cell.bottom));
    }
  }
  if (!deleted) {
    TItemImage image;
    item->GetImage(image);
    const Qel::CSize cellSize = GetSmallBitmapSize();
    CImageListHolder::DrawImage(&dc, image, hit.cell.left + item->GetLevel() * kIndent,
                                (hit.cell.top + hit.cell.bottom - cellSize.cy) / 2, CLR_NONE, CLR_NONE,
                                image.blended ? UINT(ILD_SELECTED) : 0u, cellSize.cx, cellSize.cy);
    if (item->GetParent() && item->HasChildren()) {
      const Qel::CRect b = GetExpandButtonRect(hit);
      dc.FillSolidRect(b, RGB(255, 255, 255));
      dc.FrameRect(b, GetSysColorBrush(COLOR_GRAYTEXT));
      // The middle of the 9 pixel box. A bar of 5 pixels makes the minus, and a collapsed item
      // gets the upright bar that turns it into a plus.
      const int cx = b.left + 4, cy = b.top + 4;
      dc.FillSolidRect(Qel::CRect(cx - 2, cy, cx + 3, cy + 1), RGB(0, 0, 0));
      if (item->IsCollapsed()) dc.FillSolidRect(Qel::CRect(cx, cy - 2, cx + 1, cy + 3), RGB(0, 0, 0));
    }
  }
  dc.RestoreDC(saved);
  // The marked row can differ from the drop target: for a place after an open subtree it is the
  // subtree's last visible row. The line then takes its ends from the target's label, to show at
  // which level the drop goes in.
  if (m_dropMode != 0 && row == m_insertMarkRow) {
    int x0 = label.left, x1 = label.right;
    CTreeItem* target = GetRowItem(m_dropRow);
    if (target && m_dropRow != row) {
      const Qel::CRect tc = GetCellRect(m_dropRow);
      x0 = tc.left + (target->GetLevel() + 1) * kIndent;
      x1 = std::min(tc.right, x0 + TextWidth(GetSafeHwnd(), target->GetText()) + kGap);
    }
    if (m_dropRow != -1) {
      // In modes 3 and 4 the line starts at the target's label; in the others it starts one indent
      // further left, under the image.
      if (m_dropMode != 3 && m_dropMode != 4) x0 -= kIndent;
    } else {
      // Without a target row the line goes back to the top level's label: for a last row of level
      // 3 the label starts 4 indents in, and taking off 3 leaves 1.
      x0 -= kIndent * item->GetLevel();
    }
    const int y = m_dropMode == 1 ? label.top : label.bottom - 1;
    dc.FillSolidRect(Qel::CRect(x0, y, x1, y + 1), RGB(0, 0, 0));
    // Kept for GetInsertMarkLine, which has no other way to learn where the line was drawn.
    m_hasInsertLine = true;
    m_insertFrom = Qel::CPoint(x0, y);
    m_insertTo = Qel::CPoint(x1, y);
  }
}

// The line's ends come out of painting, so the widget is rendered once with grab, which runs
// DrawItem for the marked row. The flag is cleared before that; if the row is not painted it stays
// false, and the points must not be used.
bool CMultiSelTreeView::GetInsertMarkLine(Qel::CPoint& from, Qel::CPoint& to) {
  m_hasInsertLine = false;
  if (m_insertMarkRow == -1) return false;
  (void)GetSafeHwnd()->grab();
  from = m_insertFrom;
  to = m_insertTo;
  return m_hasInsertLine;
}

// ---- notifications, keys and mouse

bool CMultiSelTreeView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  // The sender is tested for null first: without a header control both sides would be null and a
  // foreign notification would pass for the header's.
  if (header && header->hwndFrom && header->hwndFrom == static_cast<HWND>(GetHeaderCtrl())) {
    switch (header->code) {
    case HDN_ITEMCHANGING:
    case HDN_ITEMCHANGED:
    case HDN_ITEMCLICK:
    case HDN_BEGINTRACK:
    case HDN_TRACK:
    case HDN_DIVIDERDBLCLICK:
    case HDN_BEGINDRAG:
    case HDN_ENDDRAG:
    case NM_RCLICK:
      // The columns move under the edit: it would stand over another label.
      EndLabelEdit();
      break;
    default:
      break;
    }
  }
  return CListCtrl::OnNotify(wParam, lParam, result);
}

// Setting handled to false passes a notification on to the list as well. That is done for item
// changes, which are looked at here without being used up, and for codes not listed.
LRESULT CMultiSelTreeView::OnReflectedNotify(UINT, WPARAM, LPARAM lParam, bool& handled) {
  auto* h = reinterpret_cast<NMHDR*>(lParam);
  LRESULT result = 0;
  switch (h->code) {
  case LVN_ITEMCHANGED:
    OnItemChanged(reinterpret_cast<NMLISTVIEW*>(h));
    handled = false;
    break;
  case LVN_BEGINLABELEDIT:
    OnBeginLabelEdit(reinterpret_cast<NMLVDISPINFO*>(h), &result);
    break;
  case LVN_ENDLABELEDIT:
    OnEndLabelEdit(reinterpret_cast<NMLVDISPINFO*>(h), &result);
    break;
  case LVN_BEGINDRAG:
  case LVN_BEGINRDRAG:
    OnBeginDrag(reinterpret_cast<NMLISTVIEW*>(h), &result);
    break;
  case NM_RCLICK: {
    // The menu opens where the click was made, in screen coordinates as WM_CONTEXTMENU carries them.
    Qel::CPoint at = reinterpret_cast<NMLISTVIEW*>(h)->ptAction;
    ClientToScreen(&at);
    SendMessage(WM_CONTEXTMENU, WPARAM(GetSafeHwnd()), MAKELPARAM(unsigned(at.x), unsigned(at.y)));
    // A result other than zero tells the list that the right click is dealt with, so it does no
    // processing of its own.
    result = 1;
    break;
  }
  default:
    handled = false;
    break;
  }
  return result;
}

LRESULT CMultiSelTreeView::OnContextMenu(UINT, WPARAM, LPARAM lParam, bool&) {
  ShowContextMenu(PointFromLParam(lParam));
  return 0;
}

// The first submenu of the menu from GetContextMenu is what pops up. A missing menu, an empty one
// or one without a submenu shows nothing.
void CMultiSelTreeView::ShowContextMenu(Qel::CPoint point) {
  SetFocus();
  std::unique_ptr<CMenu> menu = GetContextMenu();
  if (!menu || menu->GetMenuItemCount() == 0) return;
  QMenu* popup = menu->GetSubMenu(0);
  if (!popup) return;
  // The top-level window owns the menu; it need not be a frame, so the command is sent to it here.
  CWindow* owner = CWindow::FromHandlePermanent(GetTopLevelParent());
  const UINT command = TrackPopupMenu(popup, TPM_RETURNCMD, point, dynamic_cast<CFrameWindow*>(owner));
  // A command of 0 means the menu was closed without a choice. The window is tested again because
  // the menu ran for as long as the user kept it open.
  if (command && owner && owner->IsWindow()) owner->SendMessage(WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

bool CMultiSelTreeView::PreTranslateMessage(MSG* msg) {
  // During a rename the keys belong to the edit box, so this view takes none of them.
  if (GetEditRow() != -1) return false;
  // While a band is drawn, Alt or Escape ends it and the other keyboard messages are swallowed, so
  // that keys cannot move the selection the band is working on.
  if (HasSelectionBand()) {
    if ((msg->message == WM_SYSKEYDOWN && msg->wParam == VK_MENU) ||
        (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE)) {
      EndSelectionBand();
      return true;
    }
    if (msg->message >= WM_KEYDOWN && msg->message <= 0x108) return true;
  }
  // The plus key of the number pad together with Ctrl and Shift. OnKeyDown leaves keys with Ctrl
  // or Shift alone, so it does not expand the item as well.
  if (msg->message == WM_KEYDOWN && msg->wParam == 0x6B && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_SHIFT) < 0) {
    FitColumnToFocusedItem();
    return true;
  }
  return CListCtrl::PreTranslateMessage(msg);
}

// Replaces the list's line and page steps with its own, in pixels. A code of -1 means that the
// axis is not concerned. Returns whether the position has really changed, so scrolling on at an
// end gives false.
bool CMultiSelTreeView::OnScroll(int horzCode, int vertCode, int count) {
  if (vertCode >= 0) EndLabelEdit();
  // The wheel's count: -1 asks for a page up, other counts are lines down (positive) or up (negative).
  auto wheel = [&](int& code, int& n) {
    if (code != kWheelScroll) return;
    if (count == -1) {
      code = SB_PAGEUP;
      n = 1;
    } else {
      code = count > 0 ? SB_LINEDOWN : SB_LINEUP;
      n = std::abs(count);
    }
  };
  // Each axis gets its own copy, as the wheel code is turned into an ordinary code and a count
  // without sign: a count of -3 becomes SB_LINEUP with 3, and -1 becomes one page up.
  int hCode = horzCode, vCode = vertCode, hCount = count, vCount = count;
  wheel(hCode, hCount);
  wheel(vCode, vCount);
  if (hCode == SB_ENDSCROLL || vCode == SB_ENDSCROLL) return false;
  auto thumb = [](int code) { return code == SB_THUMBPOSITION || code == SB_THUMBTRACK; };
  bool moved = false;
  // Dragging the thumb stays with the list. Its codes are then set to -1, so that the steps below
  // do not move the same axis a second time.
  if (thumb(hCode) || thumb(vCode)) {
    moved = CListCtrl::OnScroll(thumb(hCode) ? hCode : -1, thumb(vCode) ? vCode : -1, 1);
    if (thumb(hCode)) hCode = -1;
    if (thumb(vCode)) vCode = -1;
  }
  const Qel::CRect client = GetListClientRect();
  const int h0 = GetScrollPos(0), v0 = GetScrollPos(1);
  // A line is a tenth of the visible area, at least one pixel across and one row down: with a
  // height of 400 and rows of 15 it is 40 pixels.
  const int hLine = std::max(client.Width() / 10, 1);
  const int vLine = std::max(client.Height() / 10, GetRowHeight());
  int dx = 0, dy = 0;
  switch (hCode) {
  case SB_LINEUP:
    dx = -hLine * hCount;
    break;
  case SB_LINEDOWN:
    dx = hLine * hCount;
    break;
  case SB_PAGEUP:
    dx = -GetScrollPage(0) * hCount;
    break;
  case SB_PAGEDOWN:
    dx = GetScrollPage(0) * hCount;
    break;
  case SB_TOP:
    dx = -h0;
    break;
  case SB_BOTTOM:
    dx = GetScrollLimit(0) - h0;
    break;
  default:
    break;
  }
  // The vertical scroll position and page count rows, the horizontal ones pixels, so the vertical
  // values are multiplied by the row height. A page is never shorter than a line step, even in a
  // very low window.
  const int vPage = std::max(GetScrollPage(1) * vCount * GetRowHeight(), vLine);
  switch (vCode) {
  case SB_LINEUP:
    dy = -vLine * vCount;
    break;
  case SB_LINEDOWN:
    dy = vLine * vCount;
    break;
  case SB_PAGEUP:
    dy = -vPage;
    break;
  case SB_PAGEDOWN:
    dy = vPage;
    break;
  case SB_TOP:
    dy = -v0 * GetRowHeight();
    break;
  case SB_BOTTOM:
    dy = (GetScrollLimit(1) - v0) * GetRowHeight();
    break;
  default:
    break;
  }
  if (dx || dy) Scroll(Qel::CSize(dx, dy));
  return moved || h0 != GetScrollPos(0) || v0 != GetScrollPos(1);
}

// Does something just when the top-level window is an object selector. Calls come in pairs: around
// the default handling of a button press, and from the start of a band to its end.
void CMultiSelTreeView::LockSelectionNotify(bool lock) {
  HWND top = GetTopLevelParent();
  if (auto* selector = dynamic_cast<IObjectSelector*>(CWindow::FromHandlePermanent(top)))
    selector->LockSelectionNotify(lock);
}

LRESULT CMultiSelTreeView::OnButtonDown(UINT message, WPARAM wParam, LPARAM lParam, bool&) {
  const Qel::CPoint point = PointFromLParam(lParam);
  EndSelectionBand();
  if (message == WM_RBUTTONDOWN) HideLabelTip();
  if (message == WM_LBUTTONDOWN) GetSafeHwnd()->activateWindow();
  SetCapture();
  // A click on the expand button ends here and leaves the selection as it is. The capture taken
  // above is given back in OnButtonUp.
  if (message == WM_LBUTTONDOWN && ToggleExpandAt(HitTestPoint(point))) return 0;
  LockSelectionNotify(true);
  // The guard unlocks even if the default handling throws. That handling can report a drag and so
  // start a band, which takes a lock of its own until EndSelectionBand.
  const auto unlocked = qScopeGuard([this] { LockSelectionNotify(false); });
  CListCtrl::DefWindowProc(message, wParam, lParam);
  return 0;
}

LRESULT CMultiSelTreeView::OnDoubleClick(UINT message, WPARAM wParam, LPARAM lParam, bool&) {
  const Qel::CPoint point = PointFromLParam(lParam);
  HideLabelTip();
  const TRowHitInfo hit = HitTestPoint(point);
  // The second press of two quick clicks on the button arrives as a double click; toggling here
  // makes it count like a single one.
  if (ToggleExpandAt(hit)) return 0;
  if (hit.item) {
    const int imageLeft = hit.cell.left + hit.item->GetLevel() * kIndent;
    const bool onImage = point.x >= imageLeft && point.x < imageLeft + kIndent;
    if (!HitTestRow(hit) && !onImage) return 0;
  }
  CListCtrl::DefWindowProc(message, wParam, lParam);
  return 0;
}

LRESULT CMultiSelTreeView::OnKeyDown(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  const int key = int(wParam);
  // The key is used up without effect, as handled stays as it came in.
  if (HasSelectionBand()) return 0;
  // Keys from 37, the left arrow, to 109, the minus of the number pad, are looked at here. Others,
  // those with Ctrl or Shift and those typed during a rename go on to the list.
  if (GetEditRow() != -1 || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_SHIFT) < 0 || key < 37 || key > 109) {
    handled = false;
    return 0;
  }
  CTreeItem* focused = GetRowItem(GetNextItem(-1, LVNI_FOCUSED));
  switch (key) {
  // An open item is collapsed; a closed one or a leaf collapses its parent and moves there. A
  // parent of level 0 is left alone, so a closed item right below it does nothing.
  case VK_LEFT:
    if (focused && focused->GetParent() && focused->GetLevel() != 0) {
      if (focused->HasChildren() && !focused->IsCollapsed()) {
        CollapseItem(focused);
      } else if (focused->GetParent()->GetLevel() != 0) {
        CTreeItem* parent = focused->GetParent();
        CollapseItem(parent);
        // Needed before selecting the parent: it is no sibling of a child still selected, and
        // OnItemChanged would turn it down.
        ClearSelection();
        SelectAndFocusItem(parent);
      }
    }
    return 0;
  // A closed item opens; an open one passes the selection to the next row, which is its first
  // child.
  case VK_RIGHT:
    if (focused && focused->HasChildren()) {
      if (focused->IsCollapsed()) {
        ExpandItem(focused);
      } else if (int row = FindItemRow(focused); row + 1 < GetItemCount()) {
        ClearSelection();
        SetItemState(row + 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      }
    }
    return 0;
  case VK_DELETE: {
    Qel::CArray<CTreeItem*> items;
    // Selected descendants are left out, so that an item and something below it are not both
    // handed to the deletion.
    GetSelectedItems(items, true);
    try {
      // A failure ends the deletion without a message here, and the key still counts as handled.
      if (CanDeleteItems(items)) DeleteSelectedItems(items);
    } catch (const Qel::CException&) {}
    QApplication::processEvents();
    return 0;
  }
  // Codes 107 and 109 are the plus and minus keys of the number pad, which expand and collapse
  // without moving the selection.
  case 107:
    if (focused && focused->HasChildren()) ExpandItem(focused);
    return 0;
  case 109:
    if (focused && focused->HasChildren()) CollapseItem(focused);
    return 0;
  default:
    handled = false;
    return 0;
  }
}

// ---- renaming

void CMultiSelTreeView::OnRename() {
  // Takes the topmost selected item; OnUpdateRename enables the command for exactly one item that
  // can be renamed and is not the root.
  Qel::CArray<CTreeItem*> items;
  GetSelectedItems(items, false);
  if (!items.empty()) BeginRename(items.front());
}

void CMultiSelTreeView::OnUpdateRename(CCmdUI* ui) {
  Qel::CArray<CTreeItem*> items;
  GetSelectedItems(items, false);
  ui->Enable(items.size() == 1 && items.front() != m_root.get() && items.front()->CanRename());
}

// The item must be renamable and have a row. EditLabel makes the list send LVN_BEGINLABELEDIT,
// which arrives in OnBeginLabelEdit and can still refuse.
void CMultiSelTreeView::BeginRename(CTreeItem* item) {
  if (!item || !item->CanRename()) Qel::GenerateInternalError();
  GetSafeHwnd()->setFocus();
  EditLabel(FindItemRow(item));
}

// Cancels an open rename, so the text typed so far is not taken over. Without one it does nothing,
// which lets scrolling and header changes call it freely.
void CMultiSelTreeView::EndLabelEdit() {
  if (GetEditRow() != -1) CancelEditLabel();
}

void CMultiSelTreeView::OnBeginLabelEdit(NMLVDISPINFO* n, LRESULT* result) {
  CTreeItem* item = GetRowItem(n->iItem);
  if (!item || !item->CanRename()) {
    *result = 1;
    return;
  }
  QWidget* edit = GetEditControl();
  if (!edit) Qel::GenerateInternalError();
  // The list would offer its own row text, which is empty, so the box gets the item's text here.
  if (auto* line = qobject_cast<QLineEdit*>(edit)) line->setText(item->GetText().Q());
  if (m_tipWnd) m_tipWnd->HideTip();
  Qel::CRect cell = GetCellRect(n->iItem);
  const int left = cell.left + (item->GetLevel() + 1) * kIndent;
  // The box may have another parent than this view, so the place is converted into that parent's
  // coordinates.
  const QPoint at = edit->parentWidget()->mapFrom(GetSafeHwnd(), QPoint(left, cell.top));
  // The box covers the rest of the cell, so that the label it replaces does not show beside it.
  const QSize size(std::max(cell.right - left, edit->width()), std::max(cell.Height(), edit->height()));
  if (CWindow* holder = CWindow::FromHandlePermanent(edit))
    holder->SetWindowPos(nullptr, at.x(), at.y(), size.width(), size.height(), SWP_NOZORDER | SWP_NOACTIVATE);
  else
    edit->setGeometry(QRect(at, size));
  // One edit is subclassed at a time: a link left from an earlier box is undone before the new one
  // is taken. ReleaseLabelEdit undoes it when the rename ends.
  if (m_fixedEdit.IsWindow()) m_fixedEdit.UnsubclassWindow();
  m_fixedEdit.SubclassWindow(edit);
  *result = 0;
}

void CMultiSelTreeView::ReleaseLabelEdit() {
  if (m_fixedEdit.IsWindow()) m_fixedEdit.UnsubclassWindow();
}

void CMultiSelTreeView::OnEndLabelEdit(NMLVDISPINFO* n, LRESULT* result) {
  *result = 0;
  // No text means that the rename was cancelled; the item is not asked.
  if (!n->pszText) {
    ReleaseLabelEdit();
    return;
  }
  CTreeItem* item = GetRowItem(n->iItem);
  if (!item) {
    ReleaseLabelEdit();
    Qel::GenerateInternalError();
  }
  try {
    item->Rename(*n->pszText);
  } catch (const Qel::CException&) {
    // The refusal is shown, and the edit stays open (and in place) for a correction.
    Qel::WarningForCurrentException();
    *result = -1;
    return;
  }
  ReleaseLabelEdit();
  // The row is the item's own drawing; its text is not kept in the list.
  RedrawItem(item, false);
}

// ---- drag and drop

void CMultiSelTreeView::SetDropHighlight(int row, int mode) {
  // Drag over arrives again and again with the same result, so an unchanged target repaints
  // nothing. Row -1 with mode 0 clears the mark.
  if (row == m_dropRow && mode == m_dropMode) return;
  // The row that carries the old line is repainted first, while its number is still known; the
  // same is done for the new one below.
  if (m_insertMarkRow != -1) RedrawItems(m_insertMarkRow, m_insertMarkRow);
  m_dropRow = row;
  m_dropMode = mode;
  m_insertMarkRow = CalcInsertMarkRow();
  if (m_insertMarkRow != -1) RedrawItems(m_insertMarkRow, m_insertMarkRow);
}

// Finds the row that carries the line, or -1 when there is none or it lies out of view. Without a
// target row it is the last row of the list.
int CMultiSelTreeView::CalcInsertMarkRow() const {
  const int first = std::max(GetTopIndex() - 1, 0);
  const int last = VisibleRangeEnd();
  auto visible = [&](int r) { return r >= first && r <= last ? r : -1; };
  if (m_dropMode == 0) return -1;
  if (m_dropRow == -1) return visible(GetItemCount() - 1);
  // Modes 2 and 4 mean behind the target together with its open subtree. With the target in row 5
  // at level 1, rows 6 to 8 at level 2 and row 9 at level 1 again, the line goes under row 8.
  if (m_dropMode != 2 && m_dropMode != 4) return visible(m_dropRow);
  CTreeItem* target = GetRowItem(m_dropRow);
  if (!target || target->IsCollapsed() || target->GetVisibleDescendantCount() == 0) return visible(m_dropRow);
  for (int r = m_dropRow + 1; r <= last; ++r)
    if (GetRowItem(r)->GetLevel() <= target->GetLevel()) return visible(r - 1);
  // The subtree runs on to the end of the visible range. Its end is known only if that is also the
  // end of the list; otherwise it lies further down and no line is shown.
  return last == GetItemCount() - 1 ? visible(last) : -1;
}

// Where the drag began decides: on a label or an image the selected items are dragged, anywhere
// else a selection band starts.
void CMultiSelTreeView::OnBeginDrag(NMLISTVIEW* n, LRESULT* result) {
  *result = 0;
  const TRowHitInfo hit = HitTestPoint(n->ptAction);
  if (hit.item) {
    Qel::CRect label;
    GetLabelRect(label, hit);
    const int imageLeft = hit.cell.left + hit.item->GetLevel() * kIndent;
    if (label.PtInRect(n->ptAction) || (n->ptAction.x >= imageLeft && n->ptAction.x < imageLeft + kIndent)) {
      // The right button only ever draws a band.
      if (n->hdr.code == LVN_BEGINDRAG) BeginItemsDrag();
      return;
    }
  }
  StartSelectionBand(n->ptAction);
}

// A view without a data source does not drag. The selected items add what they have to the source,
// and if that comes to nothing no drag begins.
void CMultiSelTreeView::BeginItemsDrag() {
  std::unique_ptr<CBaseDataSource> source = CreateDataSource();
  if (!source) return;
  Qel::CArray<CTreeItem*> items;
  GetSelectedItems(items, false);
  for (CTreeItem* item : items) item->AddToDataSource(source.get());
  if (source->HasData()) {
    source->DelayRenderData(source->GetClipboardFormat());
    source->DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, GetSafeHwnd());
  }
}

DROPEFFECT CTreeItemsDropTarget::DragPreProcess(CWindow* window, COleDataObject* data, DWORD keyState,
                                                Qel::CPoint point) {
  // While it scrolls, the drag over still runs: the highlight follows the rows under the mouse.
  const DROPEFFECT effect = CScrollOleDropTarget::DragPreProcess(window, data, keyState, point);
  // DROPEFFECT_SCROLL is the top bit of the effect, so such a value is negative when read as a
  // signed 32-bit number.
  return static_cast<int32_t>(effect) < 0 ? 0 : effect;
}

DROPEFFECT CTreeItemsDropTarget::OnDragEnter(CWindow* window, COleDataObject* data, DWORD keyState, Qel::CPoint point) {
  // A new drag: whatever an earlier one left behind is not asked about again.
  m_source.reset();
  m_asked = false;
  return OnDragOver(window, data, keyState, point);
}

DROPEFFECT CTreeItemsDropTarget::OnDragOver(CWindow*, COleDataObject* data, DWORD keyState, Qel::CPoint point) {
  DWORD effect = 0;
  int row = -1, mode = 0;
  // The view is asked once per drag, on the first drag over. The flag is needed beside m_source,
  // because a null source is also an answer and must not lead to asking again.
  if (!m_asked) {
    m_asked = true;
    m_source = m_view->CanAcceptDrop(data);
  }
  if (m_source && m_source->HasData()) {
    // The item fills in effect, row and mode. Without one, or without accepted data, the starting
    // values stay: no effect and no insert line.
    if (CTreeItem* item = m_view->ItemFromPoint(point))
      item->GetDropTarget(m_source.get(), point, keyState, effect, row, mode);
  }
  m_view->SetDropHighlight(row, mode);
  return effect;
}

void CTreeItemsDropTarget::OnDragLeave(CWindow*) {
  m_source.reset();
  m_asked = false;
  m_view->SetDropHighlight(-1, 0);
}

DROPEFFECT CTreeItemsDropTarget::OnDropEx(CWindow*, COleDataObject*, DROPEFFECT effect, Qel::CPoint point) {
  m_view->SetDropHighlight(-1, 0);
  // The source is taken out of the member before the drop, so the target is ready for a new drag
  // whatever Drop does, and the data is freed at the end of this call.
  std::unique_ptr<CBaseDataSource> source = std::move(m_source);
  m_asked = false;
  // An effect of 0 or -1 is no drop to carry out and is returned as it is.
  if (effect > 0 && effect != DROPEFFECT(-1)) {
    if (!source || !source->HasData()) Qel::GenerateInternalError();
    const CWaitCursor wait(Qel::GetMessageText("MSG_SH_DROPPING_ITEMS"));
    if (CTreeItem* item = m_view->ItemFromPoint(point)) item->Drop(source.get(), point, effect);
  }
  return effect;
}

// ---- selection band

Qel::CPoint CMultiSelTreeView::ContentOffset() const {
  // The horizontal position is in pixels, the vertical one in rows: positions 30 and 4 with rows
  // of 15 pixels give an offset of (30, 60).
  return Qel::CPoint(GetScrollPos(0), GetScrollPos(1) * GetRowHeight());
}

// The band is kept in content coordinates, so that its start stays at its row while the list
// scrolls. A start at height 50 with an offset of 60 is kept as 110; once the offset is 90 it is
// drawn at 20.
Qel::CPoint CMultiSelTreeView::ClientToContent(Qel::CPoint point) const {
  const Qel::CPoint offset = ContentOffset();
  return Qel::CPoint(point.x + offset.x, point.y + offset.y);
}

namespace {
// A band drawn upwards or to the left has its corners the wrong way round for comparing.
Qel::CRect Normalized(const Qel::CRect& r) {
  return Qel::CRect(std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                    std::max(r.top, r.bottom));
}
// Edges that touch count as meeting, so a band without width or height can still meet a row. That
// is why TrackSelectionBand takes a pixel off the right and bottom of the row bounds.
bool Meets(const Qel::CRect& a, const Qel::CRect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}
}  // namespace

// Begins a band at a client point; a list with single selection has none. The lock, the capture
// and the style set here are undone in EndSelectionBand.
void CMultiSelTreeView::StartSelectionBand(Qel::CPoint point) {
  if (GetStyle() & LVS_SINGLESEL) return;
  LockSelectionNotify(true);
  SetCapture();
  // Keeps the list from scrolling by itself during the band. TrackSelectionBand and OnMouseWheel
  // lift this for just as long as they scroll.
  ModifyStyle(0, LVS_NOSCROLL);
  const Qel::CPoint corner = ClientToContent(point);
  m_band = Qel::CRect(corner.x, corner.y, corner.x, corner.y);
  m_bandTracked = false;
  // With Ctrl or Shift held, the band works on top of the existing selection.
  if (GetSelectedCount() > 0 && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_SHIFT) >= 0) ClearSelection();
  InvalidateBand();
}

void CMultiSelTreeView::TrackSelectionBand(Qel::CPoint point) {
  if (!HasSelectionBand()) Qel::GenerateInternalError();
  if (GetItemCount() == 0) return;
  const Qel::CRect client = GetListClientRect();
  const int line = GetRowHeight();
  Qel::CSize scroll(0, 0);
  if (point.y < GetHeaderHeight())
    scroll.cy = -line;
  else if (point.y >= client.bottom)
    scroll.cy = line;
  if (point.x < client.left)
    scroll.cx = -line;
  else if (point.x >= client.right)
    scroll.cx = line;
  // A pointer outside the rows moves the list by one row height per call. It is done before the
  // pointer is converted, because the content position depends on the new offset.
  if (scroll.cx || scroll.cy) {
    ModifyStyle(LVS_NOSCROLL, 0);
    Scroll(scroll);
    ModifyStyle(0, LVS_NOSCROLL);
  }
  InvalidateBand();
  const Qel::CPoint to = ClientToContent(point);
  const Qel::CRect before = Normalized(m_band);
  const Qel::CRect after = Normalized(Qel::CRect(m_band.left, m_band.top, to.x, to.y));
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  const Qel::CPoint offset = ContentOffset();
  for (int row = 0; row < GetItemCount(); ++row) {
    Qel::CRect bounds;
    GetItemRect(row, &bounds, LVIR_BOUNDS);
    // Brings the row into the same content coordinates as the band.
    bounds.OffsetRect(offset.x, offset.y);
    bounds.right -= 1;
    bounds.bottom -= 1;
    // The band as it began is a point: the row under it has not been met yet, or a band begun beside a
    // row's label would never select that row.
    const bool inBefore = m_bandTracked && Meets(bounds, before), inAfter = Meets(bounds, after);
    if (inBefore == inAfter) continue;
    // Rows that the band has just reached or left change state, the others keep theirs. Without
    // Ctrl a row is selected on entering and deselected on leaving. With Ctrl it is inverted both
    // times: a selected row is deselected while inside and selected again when the band draws
    // back.
    const bool selected = GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED;
    bool select = selected;
    if (inAfter)
      select = selected ? !ctrl : true;
    else
      select = selected ? false : ctrl;
    if (select != selected) SetItemState(row, select ? UINT(LVIS_SELECTED) : 0u, LVIS_SELECTED);
  }
  m_band.right = to.x;
  m_band.bottom = to.y;
  m_bandTracked = true;
  InvalidateBand();
}

// Does nothing without a band, so button, focus and destroy handling can all call it. The
// unlocking thus happens once per started band.
void CMultiSelTreeView::EndSelectionBand() {
  if (!HasSelectionBand()) return;
  InvalidateBand();
  // The band is cleared before the capture is released, so that messages caused by the release
  // find none.
  m_band = Qel::CRect(INT_MIN, INT_MIN, INT_MIN, INT_MIN);
  ModifyStyle(LVS_NOSCROLL, 0);
  if (GetCapture() == GetSafeHwnd()) ReleaseCapture();
  LockSelectionNotify(false);
}

void CMultiSelTreeView::InvalidateBand() {
  if (IsWindow()) GetSafeHwnd()->update();
}

void CMultiSelTreeView::DrawOverRows(CDC& dc) {
  if (!HasSelectionBand()) return;
  Qel::CRect band = Normalized(m_band);
  const Qel::CPoint offset = ContentOffset();
  // The way back from ClientToContent, with the scroll offset as it is now.
  band.OffsetRect(-offset.x, -offset.y);
  // A dotted frame that shows over any row colour.
  QPainter* p = dc.GetPainter();
  p->save();
  QPen pen(ToQColor(GetSysColor(COLOR_3DLIGHT)));
  pen.setStyle(Qt::CustomDashLine);
  pen.setDashPattern({1, 1});
  p->setPen(pen);
  p->setBrush(Qt::NoBrush);
  p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  p->drawRect(QRect(band.left, band.top + GetHeaderHeight(), band.Width(), band.Height()));
  p->restore();
}

// Releases the capture taken in OnButtonDown. After a band the left button's release is used up;
// the right one's still goes to the list, whose right-click notification opens the context menu.
LRESULT CMultiSelTreeView::OnButtonUp(UINT message, WPARAM wParam, LPARAM lParam, bool&) {
  if (GetCapture() == GetSafeHwnd()) ReleaseCapture();
  if (HasSelectionBand()) {
    EndSelectionBand();
    if (message == WM_RBUTTONUP) CListCtrl::DefWindowProc(message, wParam, lParam);
    return 0;
  }
  CListCtrl::DefWindowProc(message, wParam, lParam);
  return 0;
}

LRESULT CMultiSelTreeView::OnMouseMove(UINT, WPARAM wParam, LPARAM lParam, bool& handled) {
  // Leave tracking is renewed with each move, so that OnMouseLeave comes and clears the tooltip
  // text.
  TrackMouseLeave();
  if ((wParam & (MK_LBUTTON | MK_RBUTTON)) && HasSelectionBand() && GetCapture() == GetSafeHwnd())
    TrackSelectionBand(PointFromLParam(lParam));
  handled = false;
  return 0;
}

LRESULT CMultiSelTreeView::OnMouseWheel(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  HideLabelTip();
  Qel::CPoint point = PointFromLParam(lParam);
  // The wheel message carries screen coordinates, unlike the other mouse messages.
  ScreenToClient(&point);
  Qel::CRect client;
  GetClientRect(&client);
  if (!client.PtInRect(point)) {
    handled = false;
    return 0;
  }
  const bool band = HasSelectionBand();
  // The style that stops scrolling during a band is lifted for the list's own wheel handling and
  // set again afterwards.
  if (band) ModifyStyle(LVS_NOSCROLL, 0);
  CListCtrl::DefWindowProc(message, wParam, lParam);
  if (band) {
    ModifyStyle(0, LVS_NOSCROLL);
    InvalidateBand();
    // Other rows lie under the pointer now: the band follows as if the mouse had moved there.
    SendMessage(WM_MOUSEMOVE, LOWORD(wParam), MAKELPARAM(unsigned(point.x), unsigned(point.y)));
  }
  return 0;
}

LRESULT CMultiSelTreeView::OnKillFocus(UINT, WPARAM, LPARAM, bool& handled) {
  EndSelectionBand();
  handled = false;
  return 0;
}

LRESULT CMultiSelTreeView::OnCancelMode(UINT message, WPARAM wParam, LPARAM lParam, bool&) {
  CListCtrl::DefWindowProc(message, wParam, lParam);
  HideLabelTip();
  return 0;
}

LRESULT CMultiSelTreeView::OnMouseLeave(UINT, WPARAM, LPARAM, bool& handled) {
  SetToolTipText(nullptr, {});
  handled = false;
  return 0;
}

// ---- tips

bool CMultiSelTreeView::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The wheel is left out because its position is in screen coordinates already. The others are
  // converted and kept that way, so the position stays right for UpdateLabelTip when the list
  // scrolls under a resting mouse.
  if (message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL && message != WM_MOUSEWHEEL) {
    m_lastMousePos = PointFromLParam(lParam);
    ClientToScreen(&m_lastMousePos);
    m_hasMousePos = true;
  }
  const bool handled = CListCtrl::OnWndMsg(message, wParam, lParam, result);
  // A new width refits the tree column once the queue is empty.
  if (message == WM_SIZE) RequestIdleUpdate();
  // A double click and a press of the right button have just hidden the tip in their handlers;
  // updating it here would bring it straight back.
  const bool mouse =
      message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL && message != WM_LBUTTONDBLCLK && message != WM_RBUTTONDOWN;
  if ((mouse || message == WM_KEYDOWN || message == WM_SIZE || message == WM_VSCROLL || message == WM_NOTIFY) &&
      IsWindow()) {
    try {
      // The list has processed the message by now, so the tip is worked out from the new rows and
      // positions. A mouse move alone passes false for the suppression set by SuspendLabelTip.
      UpdateLabelTip(message != WM_MOUSEMOVE);
    } catch (const Qel::CException&) {
      // A tip that cannot be worked out now is simply not shown.
    }
  }
  return handled;
}

void CMultiSelTreeView::HideLabelTip() {
  if (m_tipWnd) m_tipWnd->HideTip();
}

void CMultiSelTreeView::SuspendLabelTip() {
  if (!m_tipWnd) return;
  m_tipWnd->HideTip();
  m_tipWnd->Suppress();
}

// Returns early for the same item and text, as this is called with each mouse move. The key is
// just compared and never looked into, so it may outlive its item.
void CMultiSelTreeView::SetToolTipText(CTreeItem* key, const Qel::CUnicodeString& text) {
  if (key == m_toolTipKey && text == m_toolTipText) return;
  m_toolTipKey = key;
  m_toolTipText = text;
  if (m_toolTip.IsWindow()) m_toolTip.UpdateTipText(text, GetSafeHwnd());
}

// Chooses between two tips: the tip window, laid over a label that is cut off, and the tooltip,
// which explains a state mark. Showing one clears the other. It is left alone during a band or
// under a repaint lock.
void CMultiSelTreeView::UpdateLabelTip(bool honourSuppression) {
  if (HasSelectionBand() || !m_tipWnd || m_repaintLock > 0) return;
  if (!QApplication::focusWidget() || GetKeyState(VK_SHIFT) < 0) {
    HideLabelTip();
    SetToolTipText(nullptr, {});
    return;
  }
  Qel::CPoint point = m_hasMousePos ? m_lastMousePos : Qel::CPoint(QCursor::pos());
  const Qel::CRect tipRect = m_tipWnd->GetTipRect();
  // A tip that lies under the pointer is kept unless it has left the rows' area, as after
  // scrolling. One elsewhere is hidden first and may be shown again below.
  if (m_tipWnd->IsWindowVisible() && tipRect.PtInRect(point)) {
    Qel::CRect client = GetListClientRect();
    ClientToScreen(&client);
    if (!Meets(tipRect, client)) HideLabelTip();
  } else {
    HideLabelTip();
  }
  ScreenToClient(&point);
  QWidget* under = QApplication::widgetAt(GetSafeHwnd()->mapToGlobal(point.Q()));
  // Another window may cover the rows at this point. The tip itself counts as the view, or it
  // would vanish as soon as it appeared under the pointer.
  const bool overView =
      under == GetSafeHwnd() || GetSafeHwnd()->isAncestorOf(under) || under == m_tipWnd->GetSafeHwnd();
  if (!GetListClientRect().PtInRect(point) || !overView) {
    SetToolTipText(nullptr, {});
    return;
  }
  const TRowHitInfo hit = HitTestPoint(point);
  if (hit.row == -1) {
    HideLabelTip();
    SetToolTipText(nullptr, {});
    return;
  }
  Qel::CUnicodeString text;
  Qel::CRect rect;
  if (!GetLabelTipInfo(hit, text, rect)) {
    HideLabelTip();
    SetToolTipText(nullptr, {});
  } else if (rect.PtInRect(point)) {
    SetToolTipText(nullptr, {});
    ClientToScreen(&rect);
    m_tipWnd->ShowTip(text, hit.row, rect, GetFont(), GetItemState(hit.row, LVIS_SELECTED) & LVIS_SELECTED,
                      honourSuppression);
  } else {
    HideLabelTip();
    SetToolTipText(hit.item, text);
  }
}

// Returns false when there is nothing to tell: the pointer is off the visible cell, left of the
// label, on a label shown in full, or on no mark.
bool CMultiSelTreeView::GetLabelTipInfo(const TRowHitInfo& hit, Qel::CUnicodeString& text, Qel::CRect& rect) {
  Qel::CRect visible = hit.cell;
  const Qel::CRect client = GetListClientRect();
  visible = Qel::CRect(std::max(visible.left, client.left), std::max(visible.top, client.top),
                       std::min(visible.right, client.right), std::min(visible.bottom, client.bottom));
  if (!visible.PtInRect(hit.point)) return false;
  text = hit.item->GetText();
  rect = hit.cell;
  rect.left = hit.cell.left + (hit.item->GetLevel() + 1) * kIndent + kGap;
  if (hit.point.x < rect.left) return false;
  rect.right = rect.left + TextWidth(GetSafeHwnd(), text);
  // On the label a tip is due when the text is cut at either side. With a visible edge at 200, a
  // text from 150 with a width of 80 ends at 230 and gets one.
  if (rect.right > hit.point.x) return rect.left < visible.left + kGap || rect.right > visible.right - kGap;
  rect.right += kGap;
  // The mark starts kGap after the text, as DrawItem places it. Its tip depends on the distance
  // from the mark's left edge, and an empty one counts as none.
  if (hit.point.x >= rect.right && hit.point.x < rect.right + hit.item->GetStateMarkWidth()) {
    text = hit.item->GetStateMarkTip(hit.point.x - rect.right);
    return !text.IsEmpty();
  }
  return false;
}
