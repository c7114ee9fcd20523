/*
 * Shows a tree of rows as a grid with several columns: the base explorer view keeps the tree and
 * draws the label column, and the code here adds the header, the other cells, sorting, drops and
 * the reading of counts. The columns, their widths and the sort order live in a table reached
 * through the root row, so a root must be installed before the grid has columns. Changes are made
 * in that table first, then RebuildColumns copies it to the header. SortItems orders the whole
 * list, while GetChildInsertRow places a single new row, and both must order rows alike. A timer
 * compares a mark of the visible rows' counts with the last one and redraws on a difference.
 */
#include "Explorer/Items/SuperGridView.h"

#include "FrameBase/ImageListHolder.h"
#include "Explorer/Items/PresentationManager.h"
#include "Services/ShellSettings.h"
#include "Dialogs/Common/ColumnsSettingsDialog.h"
#include "FrameBase/PersistentObjectDataSource.h"

#include "QelError.h"
#include "QelMessage.h"
#include "WexApp.h"
#include "server/ServerWait.h"

#include <QAction>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <algorithm>
#include <array>
#include <optional>

using namespace Wex;

namespace {

// Between the cell's edges and its content, and between a cell icon and its text.
constexpr int kCellMargin = 2;
// The list's extended style that lets header items be dragged to new places.
constexpr DWORD kHeaderDragDrop = 0x10;
// How often a grid reads its rows' counts again (CSuperGridView::SetCountsPollInterval).
int gridCountsPollInterval = 3000;
// How long a grid waits before it reads again after a reading failed.
constexpr int kCountsPollAfterFailure = 30000;

// Carries a command's update state onto its menu action.
class CHeaderMenuCmdUI : public CCmdUI {
public:
  CHeaderMenuCmdUI(UINT id, QAction* action) : CCmdUI(id), m_action(action) {}
  void Enable(bool on) override {
    CCmdUI::Enable(on);
    m_action->setEnabled(on);
  }
  void SetCheck(int check) override {
    CCmdUI::SetCheck(check);
    // Qt ignores setChecked on an action that is not checkable, so the action is made checkable
    // first.
    m_action->setCheckable(true);
    m_action->setChecked(check != 0);
  }

private:
  QAction* m_action;
};

// Builds one update entry for the whole range of column commands, so columns need no entries of
// their own; OnUpdateColumnCommand finds the column by subtracting kFirstColumnCommand from the
// id. The handler answers false when the target is another class or the call carries no update
// object.
CMessageMapEntry MapColumnCommandUpdates() {
  CMessageMapEntry e;
  e.kind = CMessageMapEntry::UpdateUI;
  e.idFirst = CSuperGridView::kFirstColumnCommand;
  e.idLast = CSuperGridView::kLastColumnCommand;
  e.handler = [](CCmdTarget& t, CMessageCall& c) {
    auto* self = MapTarget<CSuperGridView>(t);
    if (!self || !c.ui) return false;
    self->OnUpdateColumnCommand(c.ui);
    return true;
  };
  return e;
}

}  // namespace

WEX_MESSAGE_MAP(CSuperGridView, CExplorerView,
                {MapReflectedMessage(WM_NOTIFY, &CSuperGridView::OnColumnClick),
                 MapMessage(WM_CONTEXTMENU, &CSuperGridView::OnGridContextMenu),
                 MapCommandRange(kFirstColumnCommand, kLastColumnCommand, &CSuperGridView::OnColumnCommand),
                 MapCommand(kCustomizeColumnsCommand, &CSuperGridView::OnCustomizeColumns), MapColumnCommandUpdates()})

// The root row has no row of its own; the explorer view is told to show it so that its own tree would.
CSuperGridView::CSuperGridView(Qel::IObject* rootObject) : CExplorerView(rootObject, true) {
  // The timer is also the context object of both connections, so they end when it is destroyed and
  // the captured grid pointer is not used afterwards. The second connection reads at once when the
  // user returns to the program, without waiting for the next tick.
  QObject::connect(&m_countsPoll, &QTimer::timeout, &m_countsPoll, [this] { PollRowCounts(); });
  QObject::connect(qApp, &QGuiApplication::applicationStateChanged, &m_countsPoll, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) PollRowCounts();
  });
}

CSuperGridView::~CSuperGridView() = default;

void CSuperGridView::OnAttach() {
  CExplorerView::OnAttach();
  ModifyStyle(LVS_NOCOLUMNHEADER, 0);
  SetExtendedStyle(GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_LABELTIP | kHeaderDragDrop);
  // The counts a row shows are read when it is drawn, and nothing draws it when another station changes them.
  m_hasCountsMark = false;
  if (gridCountsPollInterval > 0) m_countsPoll.start(gridCountsPollInterval);
}

// The interval is shared by the grids. A negative value becomes 0, and 0 keeps timers from being
// started. A grid whose timer already runs takes over a new positive interval after its next
// successful reading.
void CSuperGridView::SetCountsPollInterval(int milliseconds) { gridCountsPollInterval = std::max(milliseconds, 0); }

// Gathers the batches behind the root and the rows in view, asks their owner for one mark that
// covers them, and redraws when it differs from the stored mark. The cells read their counts again
// while they are drawn, so no counts are kept here.
void CSuperGridView::PollRowCounts() {
  // Never inside another server call of the station (its store answers one call at a time), under a window that
  // waits for the user, or for a list nobody sees.
  HWND window = GetSafeHwnd();
  if (m_countsPolling || !IsWindow() || !window->isVisible() || window->window()->isMinimized() ||
      FormsController::Server::CServerWait::IsAnyUnderWay() || Wex::CModalState::GetCurrentModalWindow())
    return;
  // A timer tick or an activation that arrives while this reading runs must not start a second
  // one. The scope guard clears the flag on each way out, including the return after a failed
  // reading.
  m_countsPolling = true;
  const auto done = qScopeGuard([this] { m_countsPolling = false; });
  std::vector<int64_t> ids;
  FormsController::IProjectBatches* batches = nullptr;
  // Skips rows without a batch and rows whose object or batch is deleted. Several rows can lead to
  // the same batch, so an id is added once. The first batch found supplies the owner that is asked
  // about the whole set.
  const auto take = [&](CTreeItem* item) {
    auto* row = dynamic_cast<CListItem*>(item);
    FormsController::IBatch* batch = row && !item->IsObjectDeleted() ? row->GetRowBatch() : nullptr;
    if (!batch || batch->IsDeleted()) return;
    if (!batches) batches = dynamic_cast<FormsController::IProjectBatches*>(batch->GetOwner().Get());
    if (std::find(ids.begin(), ids.end(), batch->GetId()) == ids.end()) ids.push_back(batch->GetId());
  };
  take(GetRootItem());
  const int top = std::max(GetTopIndex(), 0);
  // One row more than a full page is taken, for a last row that shows in part. With top row 40 and
  // 20 rows to a page, rows 40 to 60 are read, or fewer when the list ends sooner.
  for (int row = top, end = std::min(GetItemCount(), top + GetCountPerPage() + 1); row < end; ++row)
    take(GetRowItem(row));
  if (!batches || ids.empty()) return;
  // With the ids in ascending order, the request does not depend on how the rows are sorted at the
  // moment.
  std::sort(ids.begin(), ids.end());
  Qel::CUnicodeString mark;
  try {
    mark = batches->GetDocumentCountsMark(ids);
  } catch (const Qel::CException&) {
    // A server out of reach is told once by what the user does next; the grid asks it again only now and then
    // meanwhile, rather than meet the lost connection every few seconds.
    if (gridCountsPollInterval > 0) m_countsPoll.start(std::max(gridCountsPollInterval, kCountsPollAfterFailure));
    return;
  }
  // Brings back the normal pace after a failure slowed it: with 3000 set, a failure restarts the
  // timer at 30000, and the next success finds the two values different and restarts it at 3000.
  if (gridCountsPollInterval > 0 && m_countsPoll.interval() != gridCountsPollInterval)
    m_countsPoll.start(gridCountsPollInterval);
  // The first reading draws the rows once more too: they may have been drawn before a change it already sees.
  if (m_hasCountsMark && mark == m_countsMark) return;
  // The exchange returns the former flag, so the first reading redraws without sorting, and a
  // later one with a different mark also sorts, because the sort column may show the counts that
  // changed.
  const bool changed = std::exchange(m_hasCountsMark, true);
  m_countsMark = mark;
  if (changed && RootRow() && GetColumns().GetSortColumn() != -1) SortItems();
  Invalidate();
}

CListItem* CSuperGridView::RootRow() const { return dynamic_cast<CListItem*>(GetRootItem()); }

// Raises an internal error when there is no root row, so callers that can run before a root is
// installed test RootRow() first.
CListColumns& CSuperGridView::GetColumns() const {
  CListItem* root = RootRow();
  if (!root) Qel::GenerateInternalError();
  return root->GetColumns();
}

CListColumn* CSuperGridView::HeaderRecord(int headerColumn) const {
  return RootRow() ? GetColumns().GetVisibleColumn(headerColumn) : nullptr;
}

void CSuperGridView::ResetRootItem() {
  if (!GetRootObject()) Qel::GenerateInternalError();
  InstallRootRow(CPresentationManager::CreateItem(GetRootObject(), true));
}

// Takes ownership of the new root, which must be a list row because it supplies the column table.
// The header is rebuilt right after the exchange, since the new root can bring a different table.
void CSuperGridView::InstallRootRow(std::unique_ptr<CTreeItem> root) {
  if (!root || !dynamic_cast<CListItem*>(root.get())) Qel::GenerateInternalError();
  SetRootItem(std::move(root), false);
  RebuildColumns();
}

// When the base class has no current kind, the root's kind stands in for it; -1 remains only if
// there is no root or it is not an object item.
int CSuperGridView::GetCurrentKind() {
  const int kind = CExplorerView::GetCurrentKind();
  if (kind != -1 || !GetRootItem()) return kind;
  auto* root = dynamic_cast<CObjectItem*>(GetRootItem());
  return root ? root->GetKind() : -1;
}

CListColumns& CSuperGridView::GetViewColumns() { return *GetShellSettings().m_batchColumns; }

// The tree column is the predefined one with id 0, and the user can drag it, so its place is
// looked up among the visible columns. Moved to third place, it gives 2. Without a root the answer
// is 0, and -1 means that the column is not among the visible ones.
int CSuperGridView::GetTreeColumn() const {
  if (!RootRow()) return 0;
  const CListColumns& table = GetColumns();
  for (int n = 0; n < table.GetVisibleColumnCount(); ++n) {
    const CListColumn* column = table.GetVisibleColumn(n);
    if (column->predefined && column->predefinedId == 0) return n;
  }
  return -1;
}

// ---- columns

void CSuperGridView::RebuildColumns() {
  if (!RootRow() || !IsWindow()) return;
  CListColumns& table = GetColumns();
  CTreeViewRepaintLock lock(this, false);
  // Setting widths and inserting columns makes the header send the same notifications as a user's
  // drag. While this counter is above 0, OnNotify swallows them, so half-built header widths are
  // not written back into the table. It is a counter so that such sections can nest.
  ++m_headerChanging;
  // The header could show no arrow for a missing or hidden sort column, so the sort falls back to
  // the first record. The rows are not reordered here.
  if (table.GetSortColumn() == -1 || !table.GetColumn(table.GetSortColumn())->visible) table.SortByColumn(0);
  const int visible = table.GetVisibleColumnCount();
  while (GetColumnCount() > visible) DeleteColumn(GetColumnCount() - 1);
  for (int n = 0; n < visible; ++n) {
    const CListColumn* column = table.GetVisibleColumn(n);
    if (n < GetColumnCount()) {
      SetColumnWidth(n, column->width);
      SetColumnFormat(n, LVCFMT_LEFT);
      if (!column->caption.IsEmpty()) SetColumnText(n, column->caption);
    } else {
      InsertColumn(n, column->caption, LVCFMT_LEFT, column->width, n);
    }
  }
  if (GetColumnCount() != visible) Qel::GenerateInternalError();
  --m_headerChanging;
  // The cached menu lists the table's columns by index, so it is dropped here and GetHeaderMenu
  // builds it again when it is next needed.
  m_headerMenu.reset();
  UpdateSortMarks();
}

void CSuperGridView::UpdateSortMarks() {
  if (!RootRow()) return;
  const CListColumns& table = GetColumns();
  // Both arrows are cleared from each header column before one is set, which removes the mark of
  // the former sort column. The sort column is kept as a table index, not a header position: with
  // table column 1 hidden, header position 1 stands for table column 2.
  for (int n = 0; n < GetColumnCount(); ++n) {
    int format = GetColumnFormat(n) & ~(HDF_SORTUP | HDF_SORTDOWN);
    if (table.VisibleToIndex(n) == table.GetSortColumn() && table.GetSortColumn() != -1)
      format |= table.IsAscending() ? HDF_SORTUP : HDF_SORTDOWN;
    SetColumnFormat(n, format);
  }
}

// ---- sorting

void CSuperGridView::SortByHeaderColumn(int headerColumn) {
  CListColumns& table = GetColumns();
  const int index = table.VisibleToIndex(headerColumn);
  if (index == -1) return;
  // The table must change first, because both the arrows and SortItems read the column and
  // direction from it. Afterwards the marked row may lie far from where it was, so it is scrolled
  // into view.
  table.SortByColumn(index);
  UpdateSortMarks();
  SortItems();
  if (const int mark = GetSelectionMark(); mark != -1) EnsureVisible(mark, false);
}

LRESULT CSuperGridView::OnColumnClick(UINT, WPARAM, LPARAM lParam, bool& handled) {
  auto* n = reinterpret_cast<NMLISTVIEW*>(lParam);
  // Other notifications of the list arrive here too; clearing handled passes them on.
  if (!n || n->hdr.code != LVN_COLUMNCLICK) {
    handled = false;
    return 0;
  }
  SortByHeaderColumn(n->iSubItem);
  return 0;
}

namespace {

CListItem& AsRow(CTreeItem* item) {
  auto* row = dynamic_cast<CListItem*>(item);
  if (!row) Qel::GenerateInternalError();
  return *row;
}

// Predefined columns take their key from the row, the others from the column's custom data. A
// column with neither gives equal empty keys, so a stable sort leaves its rows where they are.
TCellSortKey SortKeyOf(CTreeItem* item, const CListColumn& column) {
  if (column.predefined) return AsRow(item).GetSortKey(column);
  return column.customData ? column.customData->GetSortKey(AsRow(item)) : TCellSortKey();
}

// A row's place in a sort: the start of its value as numbers that order as the value does.
struct TSortEntry {
  std::array<uint64_t, 4> prefix{};
  int row = 0;
  bool deleted = false;
};

// Packs the start of a key into four unsigned numbers that compare quickly. An equal prefix does
// not mean equal values: texts alike in their first 16 code units, and the rows of an icon-only
// column, whose prefix stays 0, still go to CompareSortKeys.
TSortEntry MakeSortEntry(int row, const TCellSortKey& key, TColumnKind kind, bool deleted) {
  TSortEntry entry;
  entry.row = row;
  entry.deleted = deleted;
  if (kind == CK_Number) {
    // Flipping the sign bit makes signed order match unsigned order: -1 becomes 0x7FFFFFFFFFFFFFFF
    // and 0 becomes 0x8000000000000000, so -1 comes first.
    entry.prefix[0] = uint64_t(key.number) ^ (uint64_t(1) << 63);
  } else if (kind != CK_IconOnly) {
    // Texts compare without case: the case-folded code units, four to a number, the first in the highest bits.
    const QString folded = key.text.Q().toCaseFolded();
    const int units = std::min(int(folded.size()), int(entry.prefix.size()) * 4);
    // "ab" gives 0x0061006200000000 in the first number. Unused places stay 0, so "ab" sorts
    // before "abc".
    for (int i = 0; i < units; ++i) entry.prefix[size_t(i / 4)] |= uint64_t(folded[i].unicode()) << (48 - 16 * (i % 4));
  }
  return entry;
}

}  // namespace

// Sorts siblings among themselves, and a row's descendants move along with it. The rows are first
// split into one group per parent, each group is sorted, and the groups are then joined again
// depth-first into a new row order. It does nothing with fewer than two rows or without a sort
// column.
void CSuperGridView::SortItems() {
  if (!RootRow() || GetItemCount() < 2) return;
  const CListColumns& table = GetColumns();
  if (table.GetSortColumn() == -1) return;
  const CListColumn& column = *table.GetColumn(table.GetSortColumn());
  const bool ascending = table.IsAscending();
  const CWaitCursor wait(Qel::GetMessageText("MSG_SH_SORTING_ITEMS"));
  const int count = GetItemCount();
  // Each row's value is read once; the comparisons then only look at what was read.
  std::vector<TCellSortKey> keys(static_cast<size_t>(count));
  std::vector<char> deleted(static_cast<size_t>(count));
  std::vector<int> levels(static_cast<size_t>(count));
  for (int r = 0; r < count; ++r) {
    CTreeItem* item = GetRowItem(r);
    levels[size_t(r)] = item->GetLevel();
    deleted[size_t(r)] = item->IsObjectDeleted();
    // A row whose object is gone keeps an empty key, so nothing is read from the missing object.
    if (!deleted[size_t(r)]) keys[size_t(r)] = SortKeyOf(item, column);
  }
  // The rows are depth-first, so a row's parent is the nearest row above it on a lower level; the last group
  // holds the top rows.
  std::vector<std::vector<int>> groups(static_cast<size_t>(count) + 1);
  // Holds the chain of ancestors of the row being placed. For levels 0, 1, 1, 0, 1 the groups
  // become {1, 2} under row 0, {4} under row 3, and {0, 3} in the last group, number 5.
  std::vector<int> path;
  for (int r = 0; r < count; ++r) {
    while (!path.empty() && levels[size_t(path.back())] >= levels[size_t(r)]) path.pop_back();
    groups[path.empty() ? size_t(count) : size_t(path.back())].push_back(r);
    path.push_back(r);
  }
  // The comparisons look first at a prefix of the value held beside the row number, which orders as the value
  // does; only rows with equal prefixes compare their whole values. Rows whose object is gone go after their
  // live siblings in either direction, in their present order.
  std::vector<TSortEntry> entries(static_cast<size_t>(count));
  for (int r = 0; r < count; ++r)
    entries[size_t(r)] = MakeSortEntry(r, keys[size_t(r)], column.kind, deleted[size_t(r)]);
  // Descending order swaps the comparison instead of negating it, so equal rows still answer false
  // both ways, as std::stable_sort requires. Two deleted rows also count as equal and so keep
  // their present order.
  auto before = [&](const TSortEntry& a, const TSortEntry& b) {
    if (a.deleted || b.deleted) return !a.deleted && b.deleted;
    if (a.prefix != b.prefix) return ascending ? a.prefix < b.prefix : b.prefix < a.prefix;
    const int c = CListItem::CompareSortKeys(keys[size_t(a.row)], keys[size_t(b.row)], column.kind);
    return ascending ? c < 0 : c > 0;
  };
  std::vector<TSortEntry> sorted;
  for (auto& group : groups) {
    if (group.size() < 2) continue;
    sorted.clear();
    for (int r : group) sorted.push_back(entries[size_t(r)]);
    std::stable_sort(sorted.begin(), sorted.end(), before);
    for (size_t i = 0; i < group.size(); ++i) group[i] = sorted[i].row;
  }
  std::vector<int> order;
  order.reserve(static_cast<size_t>(count));
  // Walks the groups with its own stack instead of recursion, starting from the top rows; a pair
  // holds a group and the next position in it. If sorting turned the top group {0, 3} of the
  // example above into {3, 0}, the result is 3, 4, 0, 1, 2.
  std::vector<std::pair<size_t, size_t>> stack{{size_t(count), 0}};
  while (!stack.empty()) {
    auto& [group, position] = stack.back();
    if (position == groups[group].size()) {
      stack.pop_back();
      continue;
    }
    // The row number is copied and the position advanced before the push below, because push_back
    // may move the stack's storage and leave the two references dangling.
    const int r = groups[group][position++];
    order.push_back(r);
    stack.push_back({size_t(r), 0});
  }
  if (!ReorderItems(order)) Qel::GenerateInternalError();
}

// Tells which of two different rows comes first in the sorted tree: negative for a, positive for
// b, 0 when the sort does not separate them. Both are raised to ancestors that share a parent, and
// those siblings decide. An ancestor comes before its own descendants, whatever the sort
// direction.
int CSuperGridView::CompareRows(CTreeItem* a, CTreeItem* b) {
  if (!a || !b || a == b) Qel::GenerateInternalError();
  auto up = [](CTreeItem* item, int level) {
    while (item->GetLevel() > level) {
      item = item->GetParent();
      if (!item) Qel::GenerateInternalError();
    }
    return item;
  };
  if (a->GetLevel() > b->GetLevel()) {
    a = up(a, b->GetLevel());
    if (a == b) return 1;
  } else if (b->GetLevel() > a->GetLevel()) {
    b = up(b, a->GetLevel());
    if (a == b) return -1;
  }
  // Both are on the same level here, so climbing in step ends at two siblings. Reaching the top on
  // one side without a common parent means a broken tree.
  while (a->GetParent() != b->GetParent()) {
    a = a->GetParent();
    b = b->GetParent();
    if (!a || !b) Qel::GenerateInternalError();
  }
  // As in a sort: a sibling whose object is gone comes after the live ones.
  const bool aDeleted = a->IsObjectDeleted(), bDeleted = b->IsObjectDeleted();
  if (aDeleted || bDeleted) return aDeleted == bDeleted ? 0 : (aDeleted ? 1 : -1);
  const CListColumns& table = GetColumns();
  if (table.GetSortColumn() == -1) return 0;
  const CListColumn& column = *table.GetColumn(table.GetSortColumn());
  const int c = CListItem::CompareSortKeys(SortKeyOf(a, column), SortKeyOf(b, column), column.kind);
  return table.IsAscending() ? c : -c;
}

// Finds by binary search the row where a new child keeps its siblings sorted, so the rows must
// already be in order. The search may land on a sibling's descendant, which works because
// CompareRows raises it to that sibling. With low 5 and high 9, a item before row 7 but after row
// 6 ends at 7. An item equal to existing siblings goes after them.
int CSuperGridView::GetChildInsertRow(CTreeItem* item) {
  const int end = CExplorerView::GetChildInsertRow(item);
  CTreeItem* parent = item->GetParent();
  // While a parent is being filled, its children go to the end, and OnPopulateChildren sorts once
  // when the filling is done, instead of searching for a place for each child.
  if (!RootRow() || GetColumns().GetSortColumn() == -1 || parent == m_populating) return end;
  // Children of a root without a row start at row 0; others start just below their parent.
  int low = parent == GetRootItem() && !IsRootShown() ? 0 : FindItemRow(parent) + 1;
  int high = end;
  while (low < high) {
    const int middle = (low + high) / 2;
    if (CompareRows(item, GetRowItem(middle)) >= 0)
      low = middle + 1;
    else
      high = middle;
  }
  return low;
}

void CSuperGridView::OnPopulateChildren(CTreeItem* item, bool done) {
  m_populating = done ? nullptr : item;
  if (done && item->GetChildCount() > 1) SortItems();
}

void CSuperGridView::GetSelectedItems(Qel::CArray<CTreeItem*>& items, bool skipDescendants) {
  CExplorerView::GetSelectedItems(items, skipDescendants);
  // With nothing selected, the root stands in as the selection, so commands act on the object
  // whose contents the grid shows.
  if (items.IsEmpty() && GetRootItem()) items.Add(GetRootItem());
}

// ---- cells

Qel::CUnicodeString CSuperGridView::GetCellText(CListItem& row, const CListColumn& column) {
  if (!column.predefined && !column.customData) return {};
  QString text = (column.predefined ? row.GetColumnText(column.predefinedId) : column.customData->GetText(row)).Q();
  // A cell is drawn as a single line, so line breaks and tabs become spaces, one for each
  // character.
  for (QChar& c : text)
    if (c == u'\r' || c == u'\n' || c == u'\t') c = u' ';
  return Qel::CUnicodeString(text);
}

int CSuperGridView::GetCellAlignment(const CListColumn& column) { return column.kind == CK_IconOnly ? 2 : 0; }

// The results are 0 for left, 1 for right and 2 for centre, the values DrawCell accepts. A custom
// column that answers 3 leaves the choice to its data, row by row.
int CSuperGridView::GetCellAlignment(CListItem& row, const CListColumn& column) {
  if (column.predefined || !column.customData) return GetCellAlignment(column);
  const int alignment = column.customData->GetAlignment();
  return alignment == 3 ? column.customData->GetDefaultAlignment(row) : alignment;
}

Qel::CRect CSuperGridView::GetCellContentRect(int row, int headerColumn) const {
  Qel::CRect cell;
  GetSubItemRect(row, headerColumn, LVIR_BOUNDS, &cell);
  // The bounds of a report list's first column can span the whole row, so the right edge is worked
  // out from the column width. A cell at 100 with width 80 gives a content area from 102 to 178.
  cell.right = cell.left + GetColumnWidth(headerColumn);
  cell.left += kCellMargin;
  cell.right -= kCellMargin;
  return cell;
}

// The base class draws the row with its tree label first, and the remaining cells are painted over
// it afterwards. A row whose object is gone gets the base drawing alone, because its cells would
// need the object.
void CSuperGridView::DrawItem(DRAWITEMSTRUCT* draw) {
  CExplorerView::DrawItem(draw);
  const int row = int(draw->itemID);
  CTreeItem* item = GetRowItem(row);
  if (!item || item->IsObjectDeleted() || !RootRow()) return;
  CListItem& listRow = AsRow(item);
  const bool selected = draw->itemState & ODS_SELECTED;
  const bool focus = GetSafeHwnd()->hasFocus();
  const int tree = GetTreeColumn();
  CDC& dc = *draw->hDC;
  for (int n = 0; n < GetColumnCount(); ++n) {
    const CListColumn* column = HeaderRecord(n);
    if (n == tree || !column) continue;
    COLORREF text = GetSysColor(COLOR_WINDOWTEXT), selectedText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    if (column->predefined) listRow.GetCellColors(column->predefinedId, text, selectedText);
    // The tree control highlights only the label; the selected text colour is meant for a highlighted
    // ground, so the cells of a selected row get one too, or their text would vanish on the window colour.
    if (selected && focus) {
      Qel::CRect bounds;
      GetSubItemRect(row, n, LVIR_BOUNDS, &bounds);
      bounds.right = bounds.left + GetColumnWidth(n);
      dc.FillSolidRect(bounds, GetSysColor(COLOR_HIGHLIGHT));
    }
    dc.SetTextColor((selected && focus ? selectedText : text) & 0xFFFFFF);
    DrawCell(dc, row, n, listRow, *column);
  }
}

void CSuperGridView::DrawCell(CDC& dc, int row, int headerColumn, CListItem& item, const CListColumn& column) {
  const Qel::CRect cell = GetCellContentRect(row, headerColumn);
  // Saves the drawing state so that the clipping to this cell is undone at the end; otherwise the
  // next cells would be clipped to it as well.
  const int saved = dc.SaveDC();
  dc.IntersectClipRect(cell);
  dc.SetBkMode(TRANSPARENT);
  const Qel::CSize iconSize = GetSmallBitmapSize();
  const bool withText = column.kind != CK_IconOnly;
  const bool withIcon = column.kind == CK_TextAfterIcon || column.kind == CK_IconOnly;
  Qel::CUnicodeString text;
  int content = 0;
  if (withText) {
    // The text gets what the icon leaves: with a content width of 100 and a 16-pixel icon, 100 -
    // (16 + 2) = 82 pixels. Longer text is shortened before it is measured, so the alignment below
    // works with the width really drawn.
    const int room = cell.Width() - (column.kind == CK_TextAfterIcon ? iconSize.cx + kCellMargin : 0);
    text = FitTextToWidth(&dc, GetCellText(item, column), room);
    content = dc.GetTextExtent(text).cx;
  }
  if (withIcon) content += iconSize.cx + kCellMargin;
  int x = cell.left;
  switch (GetCellAlignment(item, column)) {
  case 0:
    break;
  case 1:
    x = cell.right - content;
    break;
  case 2:
    x = cell.left + (cell.Width() - content) / 2;
    break;
  default:
    Qel::GenerateInternalError();
  }
  if (withIcon) {
    // A custom column has no image here, but the icon's space is still skipped, so its texts start
    // at the same place as they would after an icon.
    const CItemIcon icon = column.predefined ? item.GetCellImage(column.predefinedId) : CItemIcon();
    if (icon.HasImage())
      CImageListHolder::DrawImage(&dc, icon, x, (cell.top + cell.bottom - iconSize.cy) / 2, CLR_NONE, CLR_NONE,
                                  icon.blended ? UINT(ILD_SELECTED) : 0u, iconSize.cx, iconSize.cy);
    x += iconSize.cx + kCellMargin;
  }
  if (withText) {
    Qel::CRect t(x, cell.top, cell.right, cell.bottom);
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP;
    if (column.kind == CK_Number) format |= DT_RIGHT;
    dc.DrawText(text, &t, format);
  }
  dc.RestoreDC(saved);
}

// The base class answers first, for the label column. For other cells the tip appears only when
// the full text is wider than the space it is drawn in, which excludes the icon and its gap as
// DrawCell does.
bool CSuperGridView::GetLabelTipInfo(const TRowHitInfo& hit, Qel::CUnicodeString& text, Qel::CRect& rect) {
  if (CExplorerView::GetLabelTipInfo(hit, text, rect)) return true;
  if (hit.row == -1 || hit.subItem == GetTreeColumn() || !RootRow()) return false;
  const CListColumn* column = HeaderRecord(hit.subItem);
  if (!column || column->kind == CK_IconOnly || hit.item->IsObjectDeleted()) return false;
  rect = GetCellContentRect(hit.row, hit.subItem);
  if (column->kind == CK_TextAfterIcon) rect.left += GetSmallBitmapSize().cx + kCellMargin;
  text = GetCellText(AsRow(hit.item), *column);
  return QFontMetrics(GetSafeHwnd()->font()).horizontalAdvance(text.Q()) > rect.Width();
}

// ---- drops

std::unique_ptr<CBaseDataSource> CSuperGridView::CanAcceptDrop(COleDataObject* data) {
  return ReadDropData(data, std::make_unique<CPersistentObjectDataSource>());
}

// Tries the program's own object references first and files second. The caller passes in the
// source to fill, which is returned on success and destroyed otherwise. If the reference format is
// offered but cannot be read, the drop is refused without trying the files.
std::unique_ptr<CBaseDataSource> CSuperGridView::ReadDropData(COleDataObject* data,
                                                              std::unique_ptr<CPersistentObjectDataSource> references) {
  if (!data || !references) return nullptr;
  if (data->IsDataAvailable(references->GetClipboardFormat())) {
    try {
      if (references->LoadFromDataObject(data)) return references;
    } catch (const Qel::CError&) {
      // Any program can offer the format: what cannot be read is no drop.
    }
    return nullptr;
  }
  auto files = std::make_unique<CFileDataSource>();
  if (data->IsDataAvailable(files->GetClipboardFormat()) && files->LoadFromDataObject(data)) return files;
  return nullptr;
}

// ---- column commands

int CSuperGridView::MeasureCell(CListItem& item, const CListColumn& column) const {
  // Has to follow the layout of DrawCell, or fitted columns would cut their text. A 50-pixel text
  // after a 16-pixel icon needs 50 + 4 + 18 = 72 pixels.
  int width = column.kind == CK_IconOnly
                  ? 0
                  : QFontMetrics(GetSafeHwnd()->font()).horizontalAdvance(GetCellText(item, column).Q());
  width += 2 * kCellMargin;
  if (column.kind == CK_TextAfterIcon || column.kind == CK_IconOnly) width += GetSmallBitmapSize().cx + kCellMargin;
  return width;
}

// Measures the rows present in the list, including those scrolled out of view, and keeps at least
// the icon width plus 4, which also serves an empty list. The width goes into the column record,
// and RebuildColumns passes it to the header.
void CSuperGridView::FitColumnWidth(int headerColumn) {
  CListColumn* column = HeaderRecord(headerColumn);
  if (!column) return;
  const bool tree = headerColumn == GetTreeColumn();
  int width = GetSmallBitmapSize().cx + 4;
  for (int r = 0; r < GetItemCount(); ++r) {
    CTreeItem* item = GetRowItem(r);
    width = std::max(width, tree ? CalcItemWidth(item) : MeasureCell(AsRow(item), *column));
  }
  column->width = width;
  Invalidate();
  RebuildColumns();
}

void CSuperGridView::FitColumns() {
  if (!RootRow()) return;
  CTreeViewRepaintLock lock(this, false);
  for (int n = 0; n < GetColumnCount(); ++n) FitColumnWidth(n);
}

Wex::CMenu* CSuperGridView::GetHeaderMenu() {
  if (!m_headerMenu && RootRow()) {
    const CListColumns& table = GetColumns();
    std::vector<Res::CMenuItem> items;
    // Command ids follow the table index, so hidden columns have an entry too and can be shown
    // again. Columns beyond kMaxColumnCommands get no entry, since the id range ends there.
    for (int i = 0; i < std::min(table.GetColumnCount(), kMaxColumnCommands); ++i) {
      Res::CMenuItem item;
      item.command = int(kFirstColumnCommand) + i;
      item.text = table.GetColumn(i)->caption;
      items.push_back(item);
    }
    Res::CMenuItem separator;
    separator.kind = Res::CMenuItem::Separator;
    items.push_back(separator);
    Res::CMenuItem customize;
    customize.command = int(kCustomizeColumnsCommand);
    customize.text = Qel::GetMessageText("MSG_SH_MENU_ITEM_CUSTOMIZE");
    items.push_back(customize);
    m_headerMenu = std::make_unique<Wex::CMenu>();
    m_headerMenu->LoadItems(items);
  }
  return m_headerMenu.get();
}

void CSuperGridView::ShowHeaderMenu(Qel::CPoint screenPoint) {
  Wex::CMenu* menu = GetHeaderMenu();
  if (!menu) return;
  // The menu is kept between openings, so the check marks and enabled states are set anew before
  // it is shown. The separator and the customize command lie outside the column range and are
  // skipped.
  for (QAction* action : menu->GetQMenu()->actions()) {
    const UINT id = GetActionCommand(action);
    if (id < kFirstColumnCommand || id > kLastColumnCommand) continue;
    CHeaderMenuCmdUI ui(id, action);
    OnUpdateColumnCommand(&ui);
  }
  // The commands are the grid's own, so the menu answers the chosen one instead of sending it to the owner.
  const UINT command = menu->TrackPopupMenu(TPM_RETURNCMD, screenPoint, nullptr);
  if (command >= kFirstColumnCommand && command <= kLastColumnCommand)
    OnColumnCommand(command);
  else if (command == kCustomizeColumnsCommand)
    OnCustomizeColumns();
}

void CSuperGridView::OnCustomizeColumns() {
  if (!RootRow()) return;
  CColumnsSettingsDialog dialog(&GetColumns());
  // The dialog works on the grid's own table, and the callback lets it bring the header up to
  // date.
  dialog.Create(this, [this] { RebuildColumns(); });
  dialog.DoModal();
}

LRESULT CSuperGridView::OnGridContextMenu(UINT, WPARAM, LPARAM lParam, bool&) {
  SetFocus();
  const Qel::CPoint point = PointFromLParam(lParam);
  QHeaderView* header = GetHeaderCtrl();
  // The message gives a screen position, so the header's area is converted to screen coordinates
  // before the test. A click on the header opens the column menu, one elsewhere the menu for the
  // rows.
  const QRect area(header->mapToGlobal(QPoint(0, 0)), header->size());
  if (header->isVisible() && area.contains(QPoint(point.x, point.y)))
    ShowHeaderMenu(point);
  else
    ShowContextMenu(point);
  return 0;
}

void CSuperGridView::OnColumnCommand(UINT id) {
  if (!RootRow()) return;
  CListColumn* column = GetColumns().GetColumn(int(id - kFirstColumnCommand));
  // The tree column carries the rows' labels and expand buttons: it is never hidden.
  if (!column || (column->predefined && column->predefinedId == 0)) return;
  // The tree column stays in view, so hiding another column needs at least two in the header;
  // fewer means that header and table no longer agree.
  if (column->visible && GetColumnCount() < 2) Qel::GenerateInternalError();
  column->visible = !column->visible;
  Invalidate();
  RebuildColumns();
}

void CSuperGridView::OnUpdateColumnCommand(CCmdUI* ui) {
  CListColumn* column = RootRow() ? GetColumns().GetColumn(int(ui->m_nID - kFirstColumnCommand)) : nullptr;
  // An id past the end of the table has no column, and its command is disabled.
  if (!column) {
    ui->Enable(false);
    return;
  }
  ui->SetCheck(column->visible ? 1 : 0);
  ui->Enable(!(column->predefined && column->predefinedId == 0));
}

// Takes the header's notifications so that the user's resizing and dragging end up in the column
// table; those from other senders go to the base class.
bool CSuperGridView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* n = reinterpret_cast<const NMHEADER*>(lParam);
  QHeaderView* header = GetHeaderCtrl();
  if (!n || !header || n->hdr.hwndFrom != static_cast<HWND>(header) || !RootRow())
    return CExplorerView::OnNotify(wParam, lParam, result);
  if (m_headerChanging > 0 && (n->hdr.code == HDN_ITEMCHANGED || n->hdr.code == HDN_ENDDRAG)) return true;
  switch (n->hdr.code) {
  case HDN_ITEMCHANGED:
    // Stores the width the user has set, so the next RebuildColumns keeps it.
    if (CListColumn* column = HeaderRecord(n->iItem)) column->width = GetColumnWidth(n->iItem);
    return CExplorerView::OnNotify(wParam, lParam, result);
  case HDN_DIVIDERDBLCLICK:
    EndLabelEdit();
    FitColumnWidth(n->iItem);
    return true;
  case HDN_ENDDRAG: {
    EndLabelEdit();
    // The item number is the column's place before the drag, and its visual index is the place
    // where it was dropped. Dragging column 0 to the third place gives from 0 and to 2. Both must
    // be read before the loop below puts the sections back.
    const int from = n->iItem, to = header->visualIndex(n->iItem);
    // The header shows the records in table order: it goes back to that order and the table moves instead.
    ++m_headerChanging;
    for (int v = 0; v < header->count(); ++v)
      if (header->logicalIndex(v) != v) header->moveSection(header->visualIndex(v), v);
    --m_headerChanging;
    if (from >= 0 && to >= 0 && from < GetColumnCount() && to < GetColumnCount() && from != to) {
      GetColumns().MoveVisibleColumn(from, to);
      Invalidate();
      RebuildColumns();
    }
    return true;
  }
  default:
    return CExplorerView::OnNotify(wParam, lParam, result);
  }
}
