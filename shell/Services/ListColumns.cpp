/*
 * Keeps the ordered columns of a list, tracks which one sorts it, and moves both between memory
 * and the user's settings. Built-in columns and user-added ones share a single vector, so
 * insertions, removals and moves also correct the sort index to keep it on the same column. Load
 * rebuilds the built-in columns and drops the rest, so it has to run before
 * SetCustomColumnsManager, which inserts the user-added columns at their stored places. Their data
 * passes through an archive into a binary registry value, and back through a validity check.
 */
#include "Services/ListColumns.h"

#include "Services/ListItem.h"

#include "QelArchive.h"
#include "QelError.h"
#include "QelFile.h"
#include "QelSetup.h"

#include <algorithm>
#include <climits>

namespace {

// Key "K" and n 2 give "K\Column2"; saving and loading both build section names here, so the two
// stay in step.
Qel::CUnicodeString ColumnSection(const Qel::CUnicodeString& key, int n) {
  return key + Qel::CUnicodeString("\\Column") + Qel::CUnicodeString::FromInt(n);
}

int ReadInt(const Qel::CUnicodeString& section, const char* name, int defaultValue) {
  return Qel::CSetup<int>(section, name, defaultValue).Get();
}

bool ReadBool(const Qel::CUnicodeString& section, const char* name, bool defaultValue) {
  return Qel::CSetup<bool>(section, name, defaultValue).Get();
}

template <class T>
void Write(const Qel::CUnicodeString& section, const char* name, const T& value) {
  Qel::CSetup<T>(section, name, T{}).Set(value);
}

// CRegistryKey is given the whole path, whereas CSetup takes the section below the root.
Qel::CUnicodeString AbsoluteKey(const Qel::CUnicodeString& section) {
  return Qel::GetRegistryRoot() + Qel::CUnicodeString("\\") + section;
}

}  // namespace

// ---- CCustomColumnData

Qel::CUnicodeString CCustomColumnData::GetText(CListItem&) { return {}; }

int CCustomColumnData::Compare(CListItem& a, CListItem& b) { return GetText(a).CompareNoCase(GetText(b)); }

// Fills only the text, which matches the default Compare; a column that overrides Compare has to
// override this too, or a sort by keys orders rows differently.
TCellSortKey CCustomColumnData::GetSortKey(CListItem& row) {
  TCellSortKey key;
  key.text = GetText(row);
  return key;
}

// ---- CListColumn

CListColumn::CListColumn(const CListColumn& other)
    : caption(other.caption),
      icon(other.icon),
      kind(other.kind),
      width(other.width),
      visible(other.visible),
      predefined(other.predefined),
      mayHide(other.mayHide),
      predefinedId(other.predefinedId),
      customData(other.customData ? other.customData->Clone() : nullptr) {}

// The copy is built first, so an exception from Clone leaves this column as it was.
CListColumn& CListColumn::operator=(const CListColumn& other) {
  if (this != &other) {
    CListColumn copy(other);
    caption = std::move(copy.caption);
    icon = std::move(copy.icon);
    kind = copy.kind;
    width = copy.width;
    visible = copy.visible;
    predefined = copy.predefined;
    mayHide = copy.mayHide;
    predefinedId = copy.predefinedId;
    customData = std::move(copy.customData);
  }
  return *this;
}

// ---- CListColumns

CListColumns::~CListColumns() = default;

CListColumn* CListColumns::GetColumn(int index) const {
  if (index < 0 || index >= GetColumnCount()) Qel::GenerateInternalError();
  return m_columns[size_t(index)].get();
}

int CListColumns::GetVisibleColumnCount() const {
  return int(std::count_if(m_columns.begin(), m_columns.end(), [](const auto& c) { return c->visible; }));
}

// The count n drops only at visible columns, because the test of visible comes first. With
// visibility yes, no, yes, n = 1 passes column 0, skips column 1 and gives index 2.
int CListColumns::VisibleToIndex(int n) const {
  if (n < 0) return -1;
  for (int i = 0; i < GetColumnCount(); ++i)
    if (m_columns[size_t(i)]->visible && n-- == 0) return i;
  return -1;
}

// A negative n passes the first check, but VisibleToIndex turns it into -1 and GetColumn then
// raises the internal error.
CListColumn* CListColumns::GetVisibleColumn(int n) const {
  if (n >= GetVisibleColumnCount()) Qel::GenerateInternalError();
  return GetColumn(VisibleToIndex(n));
}

// User-added columns keep the default id -1, so the predefined test stops a search for -1 from
// finding one of them.
int CListColumns::FindPredefinedColumn(int id) const {
  for (int i = 0; i < GetColumnCount(); ++i)
    if (m_columns[size_t(i)]->predefined && m_columns[size_t(i)]->predefinedId == id) return i;
  return -1;
}

int CListColumns::GetCustomColumnCount() const {
  return int(std::count_if(m_columns.begin(), m_columns.end(), [](const auto& c) { return !c->predefined; }));
}

CListColumn* CListColumns::GetCustomColumn(int k) const {
  if (k < 0) return nullptr;
  for (const auto& c : m_columns)
    if (!c->predefined && k-- == 0) return c.get();
  return nullptr;
}

void CListColumns::SortByColumn(int index) {
  // With no sort column, an index of -1 would equal m_sortColumn; the second test sends it on to
  // the range error instead of toggling the direction.
  if (index == m_sortColumn && index != -1) {
    m_ascending = !m_ascending;
    return;
  }
  if (index < 0 || index >= GetColumnCount()) Qel::GenerateInternalError();
  m_sortColumn = index;
  m_ascending = true;
}

// Id -1 is refused because Load reads it as "no column stored here". Appending leaves the sort
// index correct.
void CListColumns::AddPredefinedColumn(std::unique_ptr<CListColumn> column) {
  if (!column || !column->predefined || column->predefinedId == -1 || column->customData) Qel::GenerateInternalError();
  m_columns.push_back(std::move(column));
}

void CListColumns::CheckCustom(const CListColumn* column) {
  if (!column || column->predefined || !column->customData) Qel::GenerateInternalError();
}

void CListColumns::InsertCustomColumn(std::unique_ptr<CListColumn> column, int position) {
  CheckCustom(column.get());
  if (position < 0 || position > GetColumnCount()) Qel::GenerateInternalError();
  m_columns.insert(m_columns.begin() + position, std::move(column));
  // A column at or after the insertion point shifts right by one. An unsorted table stays at -1,
  // since position is never negative.
  if (m_sortColumn >= position) ++m_sortColumn;
}

// Destroys the column, so the caller's pointer is dead afterwards. If it was the sort column, the
// table becomes unsorted.
void CListColumns::RemoveCustomColumn(CListColumn* column) {
  CheckCustom(column);
  auto it = std::find_if(m_columns.begin(), m_columns.end(), [&](const auto& c) { return c.get() == column; });
  if (it == m_columns.end()) Qel::GenerateInternalError();
  const int index = int(it - m_columns.begin());
  m_columns.erase(it);
  if (m_sortColumn == index)
    m_sortColumn = -1;
  else if (m_sortColumn > index)
    --m_sortColumn;
}

void CListColumns::MoveColumn(int from, int to) {
  if (from < 0 || from >= GetColumnCount() || to < 0 || to >= GetColumnCount()) Qel::GenerateInternalError();
  if (from == to) return;
  auto column = std::move(m_columns[size_t(from)]);
  m_columns.erase(m_columns.begin() + from);
  // After the erase, inserting at "to" makes that the column's final index in both directions.
  m_columns.insert(m_columns.begin() + to, std::move(column));
  // The columns between the two places shift by one towards the gap. Moving 1 to 3 while sorted by
  // 2 leaves the sort column at 1.
  if (m_sortColumn == from)
    m_sortColumn = to;
  else if (from < m_sortColumn && m_sortColumn <= to)
    --m_sortColumn;
  else if (to <= m_sortColumn && m_sortColumn < from)
    ++m_sortColumn;
}

// Hidden columns count in the translated positions: with visibility yes, no, yes, moving visible 0
// to visible 1 moves index 0 to 2. A position without a visible column becomes -1 and raises the
// internal error.
void CListColumns::MoveVisibleColumn(int a, int b) { MoveColumn(VisibleToIndex(a), VisibleToIndex(b)); }

// Each column is copied with its own clone of the custom data, so the tables share no ownership.
// Pointers to this table's former columns become invalid.
void CListColumns::Assign(const CListColumns& other) {
  if (&other == this) return;
  m_columns.clear();
  for (const auto& c : other.m_columns) m_columns.push_back(std::make_unique<CListColumn>(*c));
  if (m_sortColumn >= GetColumnCount()) m_sortColumn = -1;
}

// CreatePredefinedColumns is supplied by the derived table and must add at least one column.
void CListColumns::ResetToPredefined() {
  m_sortColumn = -1;
  m_ascending = true;
  m_columns.clear();
  CreatePredefinedColumns();
  if (m_columns.empty()) Qel::GenerateInternalError();
}

// Columns before "placed" already have their stored order; the rest still wait in default order.
// Built-in ids 1, 2, 3 with stored 3, 1 end as 3, 1, 2, so a column the settings don't mention
// follows the stored ones with its default width.
void CListColumns::Load() {
  ResetToPredefined();
  const Qel::CUnicodeString key = GetSettingsKey();
  const int count = ReadInt(key, "Columns Count", 0);
  int placed = 0;
  for (int n = 0; n < count && placed < GetColumnCount(); ++n) {
    const Qel::CUnicodeString section = ColumnSection(key, n);
    const int id = ReadInt(section, "PredefinedId", -1);
    if (id == -1) continue;
    // An unknown id gives -1, which is below "placed" as well, so the next test skips it too.
    const int index = FindPredefinedColumn(id);
    // A column mentioned twice keeps the place it got first.
    if (index < placed) continue;
    CListColumn* column = GetColumn(index);
    const int width = ReadInt(section, "Width", -1);
    // A missing width keeps the built-in default; other negative widths become 0.
    if (width != -1) column->width = std::max(width, 0);
    column->visible = ReadBool(section, "Visible", true);
    MoveColumn(index, placed++);
  }
  // The list indexes its records with the stored sort column, so one outside the table means no sort.
  const int sort = ReadInt(key, "Sorted Column", -1);
  m_sortColumn = sort >= 0 && sort < GetColumnCount() ? sort : -1;
  m_ascending = ReadBool(key, "Ascendant", true);
}

// Sections are numbered by table index, so the numbers of user-added columns are passed over. The
// count therefore covers the whole table, or Load would stop before the last built-in columns.
void CListColumns::Save() const {
  const Qel::CUnicodeString key = GetSettingsKey();
  Write<int>(key, "Sorted Column", m_sortColumn);
  Write<bool>(key, "Ascendant", m_ascending);
  Write<int>(key, "Columns Count", GetColumnCount());
  for (int i = 0; i < GetColumnCount(); ++i) {
    const CListColumn& c = *m_columns[size_t(i)];
    if (!c.predefined) continue;
    const Qel::CUnicodeString section = ColumnSection(key, i);
    Write<int>(section, "Width", c.width);
    Write<bool>(section, "Visible", c.visible);
    Write<int>(section, "PredefinedId", c.predefinedId);
  }
}

void CListColumns::SetCustomColumnsManager(std::unique_ptr<CCustomColumnManager> manager) {
  if (manager.get() == m_manager.get()) {
    // The same object handed in again is still owned by the table.
    manager.release();
    return;
  }
  // Saving comes before the removal, which destroys the data, and uses the old manager's key.
  if (m_manager) SaveCustomColumns();
  // Runs from the end because each removal shifts the columns after it.
  for (int i = GetColumnCount() - 1; i >= 0; --i)
    if (!m_columns[size_t(i)]->predefined) RemoveCustomColumn(m_columns[size_t(i)].get());
  m_manager = std::move(manager);
  if (m_manager) LoadCustomColumns();
}

void CListColumns::SaveCustomColumns() const {
  if (!m_manager) Qel::GenerateInternalError();
  const Qel::CUnicodeString key = m_manager->GetSettingsKey();
  Write<int>(key, "Columns Count", GetCustomColumnCount());
  int n = 0;
  for (int i = 0; i < GetColumnCount(); ++i) {
    const CListColumn& c = *m_columns[size_t(i)];
    if (c.predefined) continue;
    const Qel::CUnicodeString section = ColumnSection(key, n);
    // A failed write doesn't advance n, so the next column takes over this section number.
    if (!WriteCustomColumnValue(c.customData.get(), section, "BinaryData")) continue;
    Write<int>(section, "Width", c.width);
    Write<bool>(section, "Visible", c.visible);
    Write<Qel::CUnicodeString>(section, "Title", c.caption);
    // The position counts built-in columns as well, which lets loading put the column back between
    // them.
    Write<int>(section, "Pos", i);
    ++n;
  }
}

void CListColumns::LoadCustomColumns() {
  if (!m_manager) Qel::GenerateInternalError();
  const Qel::CUnicodeString key = m_manager->GetSettingsKey();
  const int count = ReadInt(key, "Columns Count", 0);
  for (int n = 0; n < count; ++n) {
    const Qel::CUnicodeString section = ColumnSection(key, n);
    std::unique_ptr<CCustomColumnData> data = m_manager->CreateColumnData();
    if (!data || !ReadCustomColumnValue(section, "BinaryData", data.get())) continue;
    auto column = std::make_unique<CListColumn>();
    column->caption = Qel::CSetup<Qel::CUnicodeString>(section, "Title", Qel::CUnicodeString()).Get();
    column->width = std::max(ReadInt(section, "Width", 60), 0);
    column->visible = ReadBool(section, "Visible", false);
    column->customData = std::move(data);
    // Columns were saved from left to right, so those further left are already in place when a
    // position is used. With two built-in columns and stored positions 1 and 3, the second finds
    // three columns and goes to the end. Clamping keeps a stale position from raising
    // InsertCustomColumn's internal error; a missing one means the end.
    const int position = std::clamp(ReadInt(section, "Pos", INT_MAX), 0, GetColumnCount());
    InsertCustomColumn(std::move(column), position);
  }
}

// ---- the binary value of a user-added column

QByteArray SerializeCustomColumnData(const CCustomColumnData& data) {
  Qel::CMemoryFile file(1024);
  Qel::CArchive ar(&file, Qel::CArchive::store, 4096);
  // Serialize serves both directions and so isn't const; the archive is in store mode here.
  const_cast<CCustomColumnData&>(data).Serialize(ar);
  // Closed before the data is taken, so that bytes still in the archive's buffer reach the file.
  ar.Close();
  return file.GetData();
}

// On false the object may be partly filled, so the caller should discard it, as LoadCustomColumns
// does.
bool DeserializeCustomColumnData(const QByteArray& bytes, CCustomColumnData& data) {
  if (bytes.isEmpty()) return false;
  try {
    Qel::CMemoryFile file(bytes);
    Qel::CArchive ar(&file, Qel::CArchive::load, 4096);
    data.Serialize(ar);
    ar.Close();
  } catch (const Qel::CException&) {
    return false;
  }
  return data.IsValid();
}

bool WriteCustomColumnValue(const CCustomColumnData* data, const Qel::CUnicodeString& section,
                            const Qel::CUnicodeString& valueName) {
  if (!data) Qel::GenerateInternalError();
  try {
    Qel::CRegistryKey key;
    if (!key.Open(Qel::STT_User, AbsoluteKey(section), true)) return false;
    const QByteArray bytes = SerializeCustomColumnData(*data);
    // Deleting keeps a value from an earlier save from being loaded as this column's data.
    if (bytes.isEmpty())
      key.DeleteValue(valueName);
    else
      key.SetBinaryValue(valueName, bytes);
  } catch (const Qel::CException&) {
    return false;
  }
  return true;
}

bool ReadCustomColumnValue(const Qel::CUnicodeString& section, const Qel::CUnicodeString& valueName,
                           CCustomColumnData* data) {
  if (!data) Qel::GenerateInternalError();
  Qel::CRegistryKey key;
  QByteArray bytes;
  if (!key.Open(Qel::STT_User, AbsoluteKey(section)) || !key.QueryBinaryValue(valueName, bytes)) return false;
  return DeserializeCustomColumnData(bytes, *data);
}
