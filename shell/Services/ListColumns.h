#pragma once
// The column set of one explorer list: ordered columns with captions, widths and visibility, the sort
// column and direction, and the user-added columns of an optional custom-column manager. Predefined
// columns are stored per user under the table's settings key; user-added ones under their manager's key,
// so that each project keeps its own.

#include "Services/ItemImage.h"

#include "QelContainers.h"
#include "QelString.h"

#include <QByteArray>
#include <memory>
#include <vector>

namespace Qel {
class CArchive;
}
class CListItem;
struct TCellSortKey;

// The data of a user-added column; the concrete kinds compute the cell text of a row.
class CCustomColumnData {
public:
  virtual ~CCustomColumnData() = default;
  virtual void Serialize(Qel::CArchive& ar) = 0;
  // Whether what was read back describes a usable column.
  virtual bool IsValid() const = 0;
  // A copy, or null when the column could not be copied.
  virtual std::unique_ptr<CCustomColumnData> Clone() const = 0;
  // TColumnAlignment: 0 left, 1 right, 2 centre, 3 each row's own (GetDefaultAlignment).
  virtual int GetAlignment() const { return 0; }
  virtual int GetDefaultAlignment(CListItem& row) { return 0; }
  // The cell text of a row; empty for a row the column does not apply to.
  virtual Qel::CUnicodeString GetText(CListItem& row);
  // Negative, zero or positive: the order of two rows in an ascending sort.
  virtual int Compare(CListItem& a, CListItem& b);
  // What a sort reads of a row once, compared as text without case: orders the rows as Compare does.
  virtual TCellSortKey GetSortKey(CListItem& row);
};

// Contributes the user-added columns of one kind to a column table.
class CCustomColumnManager {
public:
  virtual ~CCustomColumnManager() = default;
  // A new, empty column data object of the manager's kind.
  virtual std::unique_ptr<CCustomColumnData> CreateColumnData() = 0;
  // The settings section below the registry root that holds the user-added columns.
  virtual Qel::CUnicodeString GetSettingsKey() const = 0;
};

enum TColumnKind : int {
  CK_Text = 0,
  CK_TextAfterIcon = 1,
  CK_IconOnly = 2,
  // Drawn right-aligned and compared as a decimal integer.
  CK_Number = 3,
};

class CListColumn {
public:
  CListColumn() = default;
  CListColumn(const CListColumn& other);
  CListColumn& operator=(const CListColumn& other);
  ~CListColumn() = default;

  Qel::CUnicodeString caption;
  TItemImage icon;
  TColumnKind kind = CK_Text;
  int width = 0;
  bool visible = true;
  bool predefined = false;
  // Whether the user may hide a predefined column; one that may not is always shown.
  bool mayHide = true;
  int predefinedId = -1;
  // Null exactly for predefined columns.
  std::unique_ptr<CCustomColumnData> customData;
};

class CListColumns {
public:
  CListColumns() = default;
  CListColumns(const CListColumns&) = delete;
  CListColumns& operator=(const CListColumns&) = delete;
  virtual ~CListColumns();

  // ---- rows
  int GetColumnCount() const { return int(m_columns.size()); }
  CListColumn* GetColumn(int index) const;
  int GetVisibleColumnCount() const;
  // Table index of the n-th visible record, -1 when there is none.
  int VisibleToIndex(int n) const;
  CListColumn* GetVisibleColumn(int n) const;
  int FindPredefinedColumn(int id) const;
  int GetCustomColumnCount() const;
  CListColumn* GetCustomColumn(int k) const;

  // ---- sort state
  int GetSortColumn() const { return m_sortColumn; }
  bool IsAscending() const { return m_ascending; }
  // The current sort column toggles the direction; another one becomes the sort column, ascending.
  void SortByColumn(int index);

  // ---- changes
  void AddPredefinedColumn(std::unique_ptr<CListColumn> column);
  void InsertCustomColumn(std::unique_ptr<CListColumn> column, int position);
  void RemoveCustomColumn(CListColumn* column);
  void MoveColumn(int from, int to);
  void MoveVisibleColumn(int a, int b);
  // Copies the other table's records; its sort state and manager stay with it.
  void Assign(const CListColumns& other);
  void ResetToPredefined();

  // ---- storage
  void Load();
  void Save() const;
  CCustomColumnManager* GetCustomColumnsManager() const { return m_manager.get(); }
  // Saves and removes the current manager's columns, then takes the new manager and loads its columns.
  void SetCustomColumnsManager(std::unique_ptr<CCustomColumnManager> manager);
  void SaveCustomColumns() const;
  void LoadCustomColumns();

  virtual void CreatePredefinedColumns() = 0;
  virtual Qel::CUnicodeString GetSettingsKey() const = 0;

private:
  static void CheckCustom(const CListColumn* column);

  std::vector<std::unique_ptr<CListColumn>> m_columns;
  std::unique_ptr<CCustomColumnManager> m_manager;
  int m_sortColumn = -1;
  bool m_ascending = true;
};

// The serialised column data as a binary value of a key below the registry root; false when it failed
// (an empty serialisation deletes the value).
bool WriteCustomColumnValue(const CCustomColumnData* data, const Qel::CUnicodeString& section,
                            const Qel::CUnicodeString& valueName);
// Reads the value back into data; true only when at least one byte was read and the data is valid.
bool ReadCustomColumnValue(const Qel::CUnicodeString& section, const Qel::CUnicodeString& valueName,
                           CCustomColumnData* data);
// The two steps of a copy through serialisation, used by the concrete columns' Clone.
QByteArray SerializeCustomColumnData(const CCustomColumnData& data);
bool DeserializeCustomColumnData(const QByteArray& bytes, CCustomColumnData& data);
