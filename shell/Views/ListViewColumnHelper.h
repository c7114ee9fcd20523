#pragma once
// Known columns of a report list that the user shows, hides, reorders, resizes and sorts by; the layout and
// the sort are kept per user under the list's settings key. A list class derives from both Wex::CListCtrl
// and this helper.

#include "QelString.h"
#include "WexListCtrl.h"

#include <unordered_map>
#include <vector>

struct TListColumnRecord {
  int identifier = 0;
  Qel::CUnicodeString caption;
  int format = Wex::LVCFMT_LEFT;
  // Position in the list, -1 when hidden.
  int visibleIndex = -1;
  int defaultVisibleIndex = -1;
  int width = 0;
  int defaultWidth = 0;
  bool shownAtRegistration = false;
};

class CListViewColumnHelper {
public:
  virtual ~CListViewColumnHelper();

  void SetSettingsKey(const Qel::CUnicodeString& key) { m_settingsKey = key; }
  const Qel::CUnicodeString& GetSettingsKey() const { return m_settingsKey; }

  void AddColumn(int identifier, const Qel::CUnicodeString& caption, int format, int width, bool shown);
  void RegisterColumn(int identifier, const Qel::CUnicodeString& caption, int format, int visibleIndex, int width,
                      bool shown);
  // The column's visible index, -1 when hidden.
  int GetColumnData(int identifier) const;
  void SetColumnState(int identifier, int visibleIndex, int width);
  const TListColumnRecord& GetColumnRecord(int identifier) const;
  std::vector<TListColumnRecord> GetColumnRecords() const;

  void LoadColumnSettings();
  void SaveColumnSettings();

  void OnColumnClick(const Wex::NMLISTVIEW* notification);
  void SortByColumn(int column, bool descending, bool updateMark);
  void Resort();
  void ClearSort();
  void SetHeaderSortMark(int column, bool descending);
  int GetSortColumn() const { return m_sortColumn; }
  bool IsSortDescending() const { return m_sortDescending; }

  void ApplyColumns();
  void CaptureColumns();
  void ResetColumns();
  bool ValidateColumns();

  // The header's menu: one checked entry per visible column, one unchecked per hidden one, then the menu's
  // own commands (customise, clear the sort), which go to the list as WM_COMMAND.
  void ShowHeaderContextMenu(int screenX, int screenY);
  // Runs the customise dialog; true when the user confirmed and the new layout is shown.
  bool ShowCustomizeColumnsDialog();

  // Shows the column with the identifier when hidden, hides it when shown (what the header menu's column
  // entries do); the only visible column stays.
  void ToggleColumn(int identifier);

private:
  Wex::CListCtrl* List();
  TListColumnRecord& Record(int identifier);
  std::vector<TListColumnRecord*> VisibleRecords();
  bool LoadColumnLayout();
  Qel::CUnicodeString KeyPath() const;

  Wex::CListCtrl* m_list = nullptr;
  int m_sortColumn = -1;
  bool m_sortDescending = false;
  Qel::CUnicodeString m_settingsKey;
  std::unordered_map<int, TListColumnRecord> m_columns;
};
