#pragma once
// A tree of CTreeItem objects shown by the report list, one row per visible item, with several items
// selectable among siblings, renaming in place and dropping between and onto items.

#include "FrameBase/DataSource.h"
#include "Views/TreeItem.h"
#include "Views/FixedEdit.h"

#include "WexControls.h"
#include "WexListCtrl.h"
#include "WexMenu.h"

#include <climits>

class CMultiSelTreeView;
class CTreeItemsDropTarget;
class CTreeTipWnd;

// Row, sub-item and item under a point, with the tree cell's rectangle.
struct TRowHitInfo {
  int row = -1;
  int subItem = 0;
  CTreeItem* item = nullptr;
  Qel::CRect cell;
  Qel::CPoint point;
};

// Holds back redrawing and column fitting while rows change in bulk.
class CTreeViewRepaintLock {
public:
  CTreeViewRepaintLock(CMultiSelTreeView* view, bool raiseUpdateCounter);
  ~CTreeViewRepaintLock();
  CTreeViewRepaintLock(const CTreeViewRepaintLock&) = delete;
  CTreeViewRepaintLock& operator=(const CTreeViewRepaintLock&) = delete;

private:
  CMultiSelTreeView* m_view;
  bool m_counter;
};

// Shortens a text with "..." to fit a width, keeping at least one character.
Qel::CUnicodeString FitTextToWidth(Wex::CDC* dc, const Qel::CUnicodeString& text, int width);

class CMultiSelTreeView : public Wex::CListCtrl {
  WEX_DECLARE_MESSAGE_MAP()
public:
  static constexpr int kIndent = 16;
  static constexpr int kGap = 4;
  static constexpr int kButtonSize = 9;

  CMultiSelTreeView();
  ~CMultiSelTreeView() override;

  // ---- rows
  void SetRootItem(std::unique_ptr<CTreeItem> root, bool showRoot);
  CTreeItem* GetRootItem() const { return m_root.get(); }
  bool IsRootShown() const { return m_rootShown; }
  void InsertItemRow(CTreeItem* item, bool ensureVisible);
  void SetRowItem(int row, CTreeItem* item);
  void DeleteRow(int row);
  int FindItemRow(CTreeItem* item) const;
  CTreeItem* GetRowItem(int row) const;
  CTreeItem* ItemFromPoint(Qel::CPoint point) const;
  int CalcItemWidth(CTreeItem* item);
  void ExpandItem(CTreeItem* item);
  void CollapseItem(CTreeItem* item);
  CTreeItem* GetWidestItem() const { return m_widestItem; }
  void ForgetWidestItem(CTreeItem* item);
  bool IsRepaintLocked() const { return m_repaintLock > 0; }

  // ---- selection
  void SelectItems(const Qel::CArray<CTreeItem*>& items);
  void SelectAndFocusItem(CTreeItem* item);
  void ClearSelection();
  bool CanDeleteItems(const Qel::CArray<CTreeItem*>& items);

  // ---- hit tests and geometry
  TRowHitInfo HitTestPoint(Qel::CPoint point) const;
  Qel::CRect GetCellRect(int row) const;
  Qel::CRect GetExpandButtonRect(const TRowHitInfo& hit) const;
  bool ToggleExpandAt(const TRowHitInfo& hit);

  // ---- selection band (content coordinates: client plus the scroll offset)
  bool HasSelectionBand() const { return m_band.left != INT_MIN; }
  Qel::CRect GetSelectionBand() const { return m_band; }
  void StartSelectionBand(Qel::CPoint point);
  void TrackSelectionBand(Qel::CPoint point);
  void EndSelectionBand();
  Qel::CPoint ClientToContent(Qel::CPoint point) const;

  // ---- tips
  // A request that honours suppression leaves a suspended tip hidden; moving the mouse does not honour it.
  void UpdateLabelTip(bool honourSuppression = true);
  void SuspendLabelTip();
  virtual bool GetLabelTipInfo(const TRowHitInfo& hit, Qel::CUnicodeString& text, Qel::CRect& rect);
  CTreeTipWnd* GetTipWindow() const { return m_tipWnd.get(); }
  const Qel::CUnicodeString& GetToolTipText() const { return m_toolTipText; }
  CTreeItem* GetToolTipKey() const { return m_toolTipKey; }

  // ---- renaming and drop highlight
  void BeginRename(CTreeItem* item);
  void EndLabelEdit();
  void SetDropHighlight(int row, int mode);
  int GetDropTargetRow() const { return m_dropRow; }
  int GetDropMode() const { return m_dropMode; }
  int GetInsertMarkRow() const { return m_insertMarkRow; }
  int CalcInsertMarkRow() const;
  CTreeItemsDropTarget* GetDropTarget() const { return m_dropTarget.get(); }
  // The line the insertion mark is drawn as, from the drawing of its row; false when there is none.
  bool GetInsertMarkLine(Qel::CPoint& from, Qel::CPoint& to);

  // ---- what derived views replace
  virtual void DeleteSelectedItems(const Qel::CArray<CTreeItem*>& items);
  virtual void GetSelectedItems(Qel::CArray<CTreeItem*>& items, bool skipDescendants);
  virtual void RedrawItem(CTreeItem* item, bool withDescendants);
  virtual std::unique_ptr<CBaseDataSource> CanAcceptDrop(Wex::COleDataObject* data) { return nullptr; }
  virtual std::unique_ptr<CBaseDataSource> CreateDataSource() { return nullptr; }
  virtual void SortItems() {}
  virtual int GetChildInsertRow(CTreeItem* item);
  virtual void GetLabelRect(Qel::CRect& rect, const TRowHitInfo& hit);
  virtual bool HitTestRow(const TRowHitInfo& hit);
  virtual bool IsSiblingOfFirst(CTreeItem* item, const Qel::CArray<CTreeItem*>& others);
  virtual void OnSelectionChanged(CTreeItem* item) {}
  virtual void FitColumnToItem(CTreeItem* item);
  // Keeps the tree column as wide as the client area when the view's width has changed.
  virtual void OnIdleUpdate();
  void OnRowsAreaResized() override;
  virtual void FitColumnToFocusedItem() { FitColumnToItem(m_widestItem); }
  virtual bool CanDeleteItem(CTreeItem* item) { return true; }
  virtual void OnRootChanged() {}
  // Called before an item that is being expanded makes its children (done clear) and after (done set).
  virtual void OnPopulateChildren(CTreeItem* item, bool done) {}
  virtual void OnBeginDrag(Wex::NMLISTVIEW* notification, Wex::LRESULT* result);
  // The menu whose first submenu is the context menu; none in the base.
  virtual std::unique_ptr<Wex::CMenu> GetContextMenu() { return nullptr; }
  virtual int GetTreeColumn() const { return 0; }

  void DrawItem(Wex::DRAWITEMSTRUCT* draw) override;
  bool OnNotify(Wex::WPARAM wParam, Wex::LPARAM lParam, Wex::LRESULT* result) override;
  bool PreTranslateMessage(Wex::MSG* msg) override;
  bool OnScroll(int horzCode, int vertCode, int count) override;
  bool OnWndMsg(Wex::UINT message, Wex::WPARAM wParam, Wex::LPARAM lParam, Wex::LRESULT* result) override;
  void DrawOverRows(Wex::CDC& dc) override;

  // Tracks the context menu at a screen point; the chosen command goes to the top-level window.
  void ShowContextMenu(Qel::CPoint point);

  // Drags the selected items out (from OnBeginDrag).
  void BeginItemsDrag();

protected:
  void OnAttach() override;
  void OnItemChanged(Wex::NMLISTVIEW* n);
  void OnBeginLabelEdit(Wex::NMLVDISPINFO* n, Wex::LRESULT* result);
  void OnEndLabelEdit(Wex::NMLVDISPINFO* n, Wex::LRESULT* result);
  void ReleaseLabelEdit();
  Wex::LRESULT OnReflectedNotify(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnKeyDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnDoubleClick(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnButtonUp(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnMouseMove(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnMouseWheel(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnKillFocus(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnCancelMode(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnMouseLeave(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnContextMenu(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  void OnRename();
  void OnUpdateRename(Wex::CCmdUI* ui);

private:
  friend class CTreeViewRepaintLock;
  void LockSelectionNotify(bool lock);
  int VisibleRangeEnd() const;
  Qel::CPoint ContentOffset() const;
  void InvalidateBand();
  void HideLabelTip();
  void SetToolTipText(CTreeItem* key, const Qel::CUnicodeString& text);
  void InvalidateRightOf(int x);
  void StopIdleUpdates();

  int m_updateCounter = 0;
  int m_repaintLock = 0;
  std::unique_ptr<CTreeItemsDropTarget> m_dropTarget;
  CTreeItem* m_widestItem = nullptr;
  int m_widestWidth = 0;
  int m_clientWidth = 0;
  int m_idleHandle = -1;
  std::unique_ptr<CTreeItem> m_root;
  bool m_rootShown = false;
  int m_dropRow = -1;
  int m_insertMarkRow = -1;
  int m_dropMode = 0;
  Wex::CImageList m_stateImages;
  std::unique_ptr<CTreeTipWnd> m_tipWnd;
  Wex::CToolTipCtrl m_toolTip;
  CTreeItem* m_toolTipKey = nullptr;
  Qel::CUnicodeString m_toolTipText;
  // Holds the list's label edit in place from the beginning to the end of a rename.
  CFixedEdit m_fixedEdit;
  Qel::CRect m_band{INT_MIN, INT_MIN, INT_MIN, INT_MIN};
  bool m_bandTracked = false;  // the band has followed the mouse at least once
  Qel::CPoint m_lastMousePos;
  bool m_hasMousePos = false;
  bool m_hasInsertLine = false;
  Qel::CPoint m_insertFrom, m_insertTo;
};

class CTreeItemsDropTarget : public Wex::CScrollOleDropTarget {
public:
  explicit CTreeItemsDropTarget(CMultiSelTreeView* view) : m_view(view) {}
  Wex::DROPEFFECT DragPreProcess(Wex::CWindow* window, Wex::COleDataObject* data, Wex::DWORD keyState,
                                 Qel::CPoint point) override;
  Wex::DROPEFFECT OnDragEnter(Wex::CWindow* window, Wex::COleDataObject* data, Wex::DWORD keyState,
                              Qel::CPoint point) override;
  Wex::DROPEFFECT OnDragOver(Wex::CWindow* window, Wex::COleDataObject* data, Wex::DWORD keyState,
                             Qel::CPoint point) override;
  void OnDragLeave(Wex::CWindow* window) override;
  Wex::DROPEFFECT OnDropEx(Wex::CWindow* window, Wex::COleDataObject* data, Wex::DROPEFFECT effect,
                           Qel::CPoint point) override;

private:
  CMultiSelTreeView* m_view;
  std::unique_ptr<CBaseDataSource> m_source;
  // The view is asked once per drag whether it takes the data.
  bool m_asked = false;
};
