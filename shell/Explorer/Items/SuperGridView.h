#pragma once
// An explorer view with columns: the tree (indentation, expand button, icon, label) in one column and the rows'
// cells in the others. The root object is shown as a list row without a row of its own; the columns are the
// visible records of its column table; the rows are sorted by the table's sort column with children kept
// directly below their parents, and the user arranges the columns from the header.

#include "Explorer/Items/ExplorerView.h"
#include "Services/ListItem.h"

#include "WexMenu.h"

#include <QTimer>

#include <memory>

class CPersistentObjectDataSource;

class CSuperGridView : public CExplorerView {
  WEX_DECLARE_MESSAGE_MAP()
public:
  // Header menu commands: one per table record (the first 20), and the column settings.
  static constexpr Wex::UINT kFirstColumnCommand = 40083;
  static constexpr int kMaxColumnCommands = 20;
  static constexpr Wex::UINT kLastColumnCommand = kFirstColumnCommand + kMaxColumnCommands - 1;
  static constexpr Wex::UINT kCustomizeColumnsCommand = 40046;

  explicit CSuperGridView(Qel::IObject* rootObject);
  ~CSuperGridView() override;

  // Installs the list row of the root object, which has no row of its own, and builds the columns.
  void ResetRootItem() override;
  // The explorer view's kind, or the root row's until a row was selected.
  int GetCurrentKind() override;
  // The root row's column table; an internal error without a root row.
  CListColumns& GetColumns() const;
  // The table of this kind of grid in the application's settings: a batch's documents.
  virtual CListColumns& GetViewColumns();

  void RebuildColumns();
  void UpdateSortMarks();
  // Sorts by the record under a header column: the current sort column reverses its direction.
  void SortByHeaderColumn(int headerColumn);
  // -1, 0 or 1: the order of two rows of this tree, a row always after its ancestors.
  int CompareRows(CTreeItem* a, CTreeItem* b);

  // The cell text of a row in a record, on one line.
  static Qel::CUnicodeString GetCellText(CListItem& row, const CListColumn& column);
  // 0 left, 1 right, 2 centre.
  static int GetCellAlignment(const CListColumn& column);
  // The same for a row: a user-added column aligns by its own setting, or by the row's value.
  static int GetCellAlignment(CListItem& row, const CListColumn& column);

  // ---- column commands
  void FitColumnWidth(int headerColumn);
  void FitColumns();
  // Built on first use, gone at every rebuild of the columns.
  Wex::CMenu* GetHeaderMenu();
  // Shows the header menu at a screen point and carries out the chosen command.
  void ShowHeaderMenu(Qel::CPoint screenPoint);
  void OnColumnCommand(Wex::UINT id);
  void OnUpdateColumnCommand(Wex::CCmdUI* ui);
  // The column settings dialog on a copy of the table; OK puts the copy in place and rebuilds the columns.
  void OnCustomizeColumns();

  // ---- rows that follow what others write
  // Reads the document counts of the batches whose rows show (one reading of the store) and draws those rows again
  // when another station or process changed them since the last reading; the grid's timer runs it, and the
  // program's window coming to the front.
  void PollRowCounts();
  // How often the grids read (milliseconds; 0 stops the reading); for all grids made after.
  static void SetCountsPollInterval(int milliseconds);

  // ---- what the grid changes in the tree view
  void OnIdleUpdate() override {}
  void FitColumnToItem(CTreeItem*) override {}
  void FitColumnToFocusedItem() override { FitColumns(); }
  void OnRootChanged() override { RebuildColumns(); }
  int GetTreeColumn() const override;
  void SortItems() override;
  int GetChildInsertRow(CTreeItem* item) override;
  // The children of an expanding item are added in their own order and sorted once at the end.
  void OnPopulateChildren(CTreeItem* item, bool done) override;
  void GetSelectedItems(Qel::CArray<CTreeItem*>& items, bool skipDescendants) override;
  void DrawItem(Wex::DRAWITEMSTRUCT* draw) override;
  bool GetLabelTipInfo(const TRowHitInfo& hit, Qel::CUnicodeString& text, Qel::CRect& rect) override;
  bool OnNotify(Wex::WPARAM wParam, Wex::LPARAM lParam, Wex::LRESULT* result) override;
  // Engine objects by reference, otherwise dropped files; data that offers references but cannot be read is
  // refused.
  std::unique_ptr<CBaseDataSource> CanAcceptDrop(Wex::COleDataObject* data) override;

protected:
  // Puts a root row in place (the old one goes) and builds the columns; it must be a list row.
  void InstallRootRow(std::unique_ptr<CTreeItem> root);
  // The references of the data read into the given source, else the files it names; null when it offers
  // neither, or offers references that cannot be read.
  static std::unique_ptr<CBaseDataSource> ReadDropData(Wex::COleDataObject* data,
                                                       std::unique_ptr<CPersistentObjectDataSource> references);
  void OnAttach() override;
  Wex::LRESULT OnColumnClick(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnGridContextMenu(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);

private:
  CListItem* RootRow() const;
  CListColumn* HeaderRecord(int headerColumn) const;
  void DrawCell(Wex::CDC& dc, int row, int headerColumn, CListItem& item, const CListColumn& column);
  // The cell's rectangle less its margins, and the part of it the text takes.
  Qel::CRect GetCellContentRect(int row, int headerColumn) const;
  int MeasureCell(CListItem& item, const CListColumn& column) const;

  std::unique_ptr<Wex::CMenu> m_headerMenu;
  QTimer m_countsPoll;
  Qel::CUnicodeString m_countsMark;
  bool m_hasCountsMark = false;
  bool m_countsPolling = false;
  // Header notifications that the grid's own changes to the header cause are not the user's.
  int m_headerChanging = 0;
  CTreeItem* m_populating = nullptr;
};
