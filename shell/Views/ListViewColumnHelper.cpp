/*
 * Keeps one record for each column a list can have, shown or hidden, and rebuilds the list's
 * columns from those records. Registration fills the records; stored settings, the header menu and
 * the customise dialog change them; ApplyColumns then carries them into the list, and
 * CaptureColumns brings the user's header changes back. A visible index of -1 means hidden, and
 * the others must run from 0 without gaps. The sort column is a list column number, not an
 * identifier, so it has to be translated whenever columns change places.
 */
#include "Views/ListViewColumnHelper.h"

#include "Views/CustomizeColumnsDlg.h"

#include "QelError.h"
#include "QelSetup.h"

#include "WexApp.h"
#include "WexMenu.h"

#include <QFontMetrics>
#include <QMenu>
#include <QWidget>
#include <algorithm>

using namespace Wex;

CListViewColumnHelper::~CListViewColumnHelper() = default;

CListCtrl* CListViewColumnHelper::List() {
  if (!m_list) {
    // The helper is a second base beside the list control, so the list is found by a cross cast
    // from the finished object. The result is kept, but the report style is checked at each call.
    m_list = dynamic_cast<CListCtrl*>(this);
    if (!m_list) Qel::GenerateInternalError();
  }
  if (!(m_list->GetStyle() & LVS_REPORT)) Qel::GenerateInternalError();
  return m_list;
}

TListColumnRecord& CListViewColumnHelper::Record(int identifier) {
  auto it = m_columns.find(identifier);
  if (it == m_columns.end()) Qel::GenerateInternalError();
  return it->second;
}

const TListColumnRecord& CListViewColumnHelper::GetColumnRecord(int identifier) const {
  return const_cast<CListViewColumnHelper*>(this)->Record(identifier);
}

std::vector<TListColumnRecord> CListViewColumnHelper::GetColumnRecords() const {
  std::vector<TListColumnRecord> records;
  for (const auto& [id, record] : m_columns) records.push_back(record);
  // Sorting by identifier makes the order independent of the container.
  std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) { return a.identifier < b.identifier; });
  return records;
}

// Position i in the result is list column i as ApplyColumns inserts them. The pointers lead into
// m_columns, so changes made through them change the records.
std::vector<TListColumnRecord*> CListViewColumnHelper::VisibleRecords() {
  std::vector<TListColumnRecord*> visible;
  for (auto& [id, record] : m_columns)
    if (record.visibleIndex >= 0) visible.push_back(&record);
  std::sort(visible.begin(), visible.end(), [](auto* a, auto* b) { return a->visibleIndex < b->visibleIndex; });
  return visible;
}

namespace {

constexpr int kCaptionMargin = 24;

}  // namespace

void CListViewColumnHelper::AddColumn(int identifier, const Qel::CUnicodeString& caption, int format, int width,
                                      bool shown) {
  CListCtrl* list = List();
  const int index = list->GetColumnCount();
  // A default width is a guess made with one font: it never cuts the column's own caption (the margin leaves room
  // for the header's padding and sort mark).
  if (QWidget* widget = list->GetSafeHwnd())
    width = std::max(width, QFontMetrics(widget->font()).horizontalAdvance(caption.Q()) + kCaptionMargin);
  // A hidden column does not raise the list's column count, so it shares its default index with
  // the next column added. After two shown columns, a hidden one and the shown one after it both
  // get 2.
  if (shown) list->InsertColumn(index, caption, format, width, identifier);
  RegisterColumn(identifier, caption, format, index, width, shown);
}

void CListViewColumnHelper::RegisterColumn(int identifier, const Qel::CUnicodeString& caption, int format,
                                           int visibleIndex, int width, bool shown) {
  // Identifiers must be unique, as records, stored settings and menu commands are all found by
  // them.
  if (m_columns.count(identifier) || visibleIndex < -1 || width < 0) Qel::GenerateInternalError();
  TListColumnRecord record;
  record.identifier = identifier;
  record.caption = caption;
  record.format = format;
  record.visibleIndex = shown ? visibleIndex : -1;
  record.defaultVisibleIndex = visibleIndex;
  record.width = record.defaultWidth = width;
  record.shownAtRegistration = shown;
  m_columns.emplace(identifier, record);
}

int CListViewColumnHelper::GetColumnData(int identifier) const { return GetColumnRecord(identifier).visibleIndex; }

void CListViewColumnHelper::SetColumnState(int identifier, int visibleIndex, int width) {
  TListColumnRecord& record = Record(identifier);
  if (visibleIndex < -1 || width < 0) Qel::GenerateInternalError();
  // Changes the record only; the list follows at the next ApplyColumns. Duplicate or missing
  // indices are not noticed here but in ValidateColumns.
  record.visibleIndex = visibleIndex;
  record.width = width;
}

Qel::CUnicodeString CListViewColumnHelper::KeyPath() const {
  if (m_settingsKey.IsEmpty()) Qel::GenerateInternalError();
  return Qel::CUnicodeString(Qel::GetRegistryRoot().Q() + QStringLiteral("\\") + m_settingsKey.Q());
}

// ---- records and the list

void CListViewColumnHelper::ApplyColumns() {
  CListCtrl* list = List();
  // The rows go too, so whoever applies columns has to fill the list again.
  list->DeleteAllItems();
  const std::vector<TListColumnRecord*> visible = VisibleRecords();
  while (list->GetColumnCount() > 0) list->DeleteColumn(list->GetColumnCount() - 1);
  for (size_t i = 0; i < visible.size(); ++i)
    list->InsertColumn(int(i), visible[i]->caption, visible[i]->format, visible[i]->width, int(i));
}

void CListViewColumnHelper::CaptureColumns() {
  CListCtrl* list = List();
  // The records are collected before any index is overwritten, because list column i belongs to
  // the i-th of them. If the third of three columns was dragged to the front, the records receive
  // 1, 2 and 0.
  const std::vector<TListColumnRecord*> visible = VisibleRecords();
  for (int i = 0; i < list->GetColumnCount() && i < int(visible.size()); ++i) {
    visible[size_t(i)]->visibleIndex = list->GetColumnOrder(i);
    visible[size_t(i)]->width = list->GetColumnWidth(i);
  }
}

bool CListViewColumnHelper::ValidateColumns() {
  if (m_columns.empty()) return false;
  std::vector<int> indices;
  for (auto& [id, record] : m_columns) {
    if (record.visibleIndex < 0) continue;
    if (record.width < 0) record.width = record.defaultWidth;
    indices.push_back(record.visibleIndex);
  }
  if (indices.empty()) return false;
  std::sort(indices.begin(), indices.end());
  // Sorted indices must equal their positions: 0, 1, 2 passes, while 0, 2 has a gap and 0, 1, 1 a
  // duplicate, and both fail.
  for (size_t i = 0; i < indices.size(); ++i)
    if (indices[i] != int(i)) return false;
  return true;
}

void CListViewColumnHelper::ResetColumns() {
  for (auto& [id, record] : m_columns) {
    // Columns registered as hidden go back to -1; their default index may equal a shown column's
    // and would fail ValidateColumns.
    record.visibleIndex = record.shownAtRegistration ? record.defaultVisibleIndex : -1;
    record.width = record.defaultWidth;
  }
}

void CListViewColumnHelper::ToggleColumn(int identifier) {
  auto it = m_columns.find(identifier);
  if (it == m_columns.end()) return;
  TListColumnRecord& record = it->second;
  std::vector<TListColumnRecord*> visible = VisibleRecords();
  if (record.visibleIndex >= 0) {
    // The last visible column cannot be hidden.
    if (visible.size() == 1) return;
    record.visibleIndex = -1;
    // Closes the gap: hiding the middle one of 0, 1, 2 leaves 0 and 1. A column shown again goes
    // to the end instead.
    int next = 0;
    for (TListColumnRecord* r : visible)
      if (r != &record) r->visibleIndex = next++;
  } else {
    record.visibleIndex = int(visible.size());
  }
  ApplyColumns();
}

// ---- settings

bool CListViewColumnHelper::LoadColumnLayout() {
  Qel::CRegistryKey key;
  // No stored layout counts as success and leaves the registered one in force.
  if (!key.Open(Qel::STT_User, KeyPath())) return true;
  const Qel::CArray<Qel::CUnicodeString> names = key.GetSubKeyNames();
  if (names.empty()) return true;
  for (const Qel::CUnicodeString& name : names) {
    Qel::CRegistryKey column;
    if (!column.Open(Qel::STT_User, Qel::CUnicodeString(KeyPath().Q() + "\\" + name.Q()))) return false;
    // A value that is not stored stays -1: without a width the layout is refused, without a
    // visible index the column is hidden.
    int32_t tag = -1, visibleIndex = -1, width = -1;
    column.QueryIntValue("Tag", tag);
    column.QueryIntValue("VisibleIndex", visibleIndex);
    column.QueryIntValue("Width", width);
    // A refusal can come after earlier columns were already changed, so the caller must reset all
    // records on false.
    if (visibleIndex < -1 || width < 0 || !m_columns.count(tag)) return false;
    SetColumnState(tag, visibleIndex, width);
  }
  return true;
}

void CListViewColumnHelper::LoadColumnSettings() {
  List();
  if (!LoadColumnLayout() || !ValidateColumns()) ResetColumns();
  // The columns must exist before the sort is restored, since SortByColumn ignores a column number
  // the list does not have. The list is empty now, so the sort only sets the mark and is
  // remembered for Resort.
  ApplyColumns();
  int32_t column = -1;
  Qel::CUnicodeString order("Ascending");
  Qel::CRegistryKey key;
  if (key.Open(Qel::STT_User, KeyPath())) {
    key.QueryIntValue("SortColumn", column);
    key.QueryStringValue("SortOrder", order);
  }
  SortByColumn(column, order == Qel::CUnicodeString("Descending"), true);
}

void CListViewColumnHelper::SaveColumnSettings() {
  CListCtrl* list = List();
  // Takes over dragged columns and changed widths first; otherwise the layout of the last
  // ApplyColumns would be stored.
  CaptureColumns();
  const QString root = KeyPath().Q();
  for (const auto& [id, record] : m_columns) {
    Qel::CRegistryKey column;
    column.Open(Qel::STT_User, Qel::CUnicodeString(root + "\\Column" + QString::number(id)), true);
    column.SetIntValue("Tag", id);
    column.SetIntValue("VisibleIndex", record.visibleIndex);
    column.SetIntValue("Width", record.width);
  }
  Qel::CRegistryKey key;
  key.Open(Qel::STT_User, KeyPath(), true);
  key.SetStringValue("SortOrder", m_sortDescending ? "Descending" : "Ascending");
  const bool valid = m_sortColumn >= 0 && m_sortColumn < list->GetColumnCount();
  // Stores the display position, because the next load inserts columns in that order. A sorted
  // column 0 dragged to third place is stored as 2 and will then be column 2.
  key.SetIntValue("SortColumn", valid ? list->GetColumnOrder(m_sortColumn) : -1);
}

// ---- sorting

void CListViewColumnHelper::OnColumnClick(const NMLISTVIEW* notification) {
  if (notification->iSubItem < 0) Qel::GenerateInternalError();
  // A second click on the ascending column turns it descending; another column starts ascending.
  const bool descending = notification->iSubItem == m_sortColumn && !m_sortDescending;
  SortByColumn(notification->iSubItem, descending, true);
}

void CListViewColumnHelper::SortByColumn(int column, bool descending, bool updateMark) {
  CListCtrl* list = List();
  if (column < 0 || column >= list->GetColumnCount()) return;
  list->SortItemsEx(
      [list, column, descending](LPARAM a, LPARAM b, LPARAM) {
        // SortItemsEx hands over row numbers instead of item data, so both texts can be fetched
        // from the list. Cells are compared as text, not as values.
        const int result = list->GetItemText(int(a), column).Compare(list->GetItemText(int(b), column));
        return descending ? -result : result;
      },
      0);
  if (updateMark) SetHeaderSortMark(column, descending);
  m_sortColumn = column;
  m_sortDescending = descending;
}

void CListViewColumnHelper::Resort() {
  // The header already carries the mark, so it is left alone.
  if (m_sortColumn >= 0) SortByColumn(m_sortColumn, m_sortDescending, false);
}

void CListViewColumnHelper::ClearSort() {
  m_sortColumn = -1;
  m_sortDescending = false;
  SetHeaderSortMark(-1, false);
}

void CListViewColumnHelper::SetHeaderSortMark(int column, bool descending) {
  CListCtrl* list = List();
  for (int i = list->GetColumnCount() - 1; i >= 0; --i) {
    // Clears both sort bits on each column before marking one, so a column of -1 removes every
    // mark.
    int format = list->GetColumnFormat(i) & ~0x600;
    if (i == column) format |= descending ? HDF_SORTDOWN : HDF_SORTUP;
    list->SetColumnFormat(i, format);
  }
}

// ---- header menu and customise dialog

namespace {
enum : UINT { ID_CUSTOMIZE_COLUMNS = 41108, ID_CLEAR_SORT = 41110, ID_COLUMNS_CHANGED = 40988 };
}

void CListViewColumnHelper::ShowHeaderContextMenu(int screenX, int screenY) {
  CListCtrl* list = List();
  CMenu menu;
  menu.LoadPopup("IDR_PM_CUSTOMIZE_COLUMNS_LOCAL", 0);
  QMenu* popup = menu.GetQMenu();
  // Inserting before the template's first entry puts the columns on top and keeps their order.
  QAction* before = popup->actions().value(0);
  const std::vector<TListColumnRecord*> visible = VisibleRecords();
  std::vector<const TListColumnRecord*> entries(visible.begin(), visible.end());
  std::vector<const TListColumnRecord*> hidden;
  for (const auto& [id, record] : m_columns)
    if (record.visibleIndex < 0) hidden.push_back(&record);
  std::sort(hidden.begin(), hidden.end(), [](auto* a, auto* b) { return a->identifier < b->identifier; });
  entries.insert(entries.end(), hidden.begin(), hidden.end());
  for (const TListColumnRecord* record : entries) {
    // Commands are the identifier plus 1, because 0 means that nothing was chosen: identifier 0
    // becomes command 1. The results must stay clear of the two fixed commands tested below.
    QAction* action = CreateCommandAction(popup, UINT(record->identifier + 1), record->caption);
    action->setCheckable(true);
    action->setChecked(record->visibleIndex >= 0);
    // The only visible column stays: a list without columns shows nothing to click on.
    action->setEnabled(!(record->visibleIndex >= 0 && visible.size() == 1));
    popup->insertAction(before, action);
  }
  popup->insertSeparator(before);

  const UINT command = menu.TrackPopupMenu(TPM_RETURNCMD, Qel::CPoint(screenX, screenY), nullptr);
  // The menu runs its own message loop, during which the list may be destroyed.
  if (command == 0 || !list->IsWindow()) return;
  if (command == ID_CUSTOMIZE_COLUMNS || command == ID_CLEAR_SORT) {
    list->SendMessage(WM_COMMAND, MAKEWPARAM(command, 0), 0);
    return;
  }
  if (!m_columns.count(int(command) - 1)) return;
  ToggleColumn(int(command) - 1);
  // ToggleColumn has emptied the list, so the main window is told that the columns changed.
  if (CWinApp* app = GetApp())
    if (CWindow* frame = app->GetMainWindow(); frame && frame->IsWindow())
      frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_COLUMNS_CHANGED, 0), 0);
}

bool CListViewColumnHelper::ShowCustomizeColumnsDialog() {
  CListCtrl* list = List();
  // The sorted column is remembered by identifier before CaptureColumns, which replaces the
  // visible indices with display positions, while m_sortColumn still counts list columns.
  int sortedIdentifier = -1;
  if (m_sortColumn >= 0)
    for (const auto& [id, record] : m_columns)
      if (record.visibleIndex == m_sortColumn) sortedIdentifier = id;
  CaptureColumns();
  CCustomizeColumnsDlg dialog;
  for (const TListColumnRecord& record : GetColumnRecords()) dialog.AddColumn(record);
  dialog.Create(list->GetSafeHwnd());
  if (dialog.DoModal() != Qel::IDOK) return false;
  for (int i = 0; i < dialog.GetColumnCount(); ++i) {
    // The dialog has reordered its records, so each one is matched by its identifier and not by i.
    const TListColumnRecord record = dialog.GetColumn(i);
    SetColumnState(record.identifier, record.visibleIndex, record.width);
  }
  if (!ValidateColumns()) ResetColumns();
  // A sorted column moved from 2 to the front becomes 0; one that was hidden gives -1, which ends
  // the sort and clears the mark below.
  m_sortColumn = sortedIdentifier == -1 ? -1 : Record(sortedIdentifier).visibleIndex;
  ApplyColumns();
  SetHeaderSortMark(m_sortColumn, m_sortDescending);
  return true;
}
