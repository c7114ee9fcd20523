#pragma once
// Group verification: the characters of one group (all read as the same symbol) as a grid of cells, one page at a
// time. Cells are selected by keys and mouse and confirmed, rejected, deleted, reset or retyped; at the end of the
// group the session is asked for the next one.

#include "QelContainers.h"
#include "Tools/ScaledView.h"
#include "Views/VerificationObjectControl.h"

#include <climits>
#include <memory>
#include <vector>

class CVerificationSession;
class CVerificationFrame;

class CGroupVerificationView : public CScaledView {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    ID_MAGNIFIER = 40662,
    ID_NEXT_PAGE = 40147,
    ID_PREVIOUS_PAGE = 40148,
    ID_CONFIRM_PAGE = 40149,
    ID_REJECT_PAGE = 40324,
    ID_TOGGLE = 40635,
    ID_SET_CONFIRMED = 40329,
    ID_SET_REJECTED = 40330,
    ID_SET_INITIAL = 40321,
    ID_SET_DELETED = 40998,
    ID_EDIT_SELECT_ALL = 0xE12A,
    ID_EDIT_UNDO = 0xE12B,
    ID_EDIT_REDO = 0xE12C,
  };

  explicit CGroupVerificationView(CVerificationSession* session);
  ~CGroupVerificationView() override;

  bool Create(Wex::HWND parent);
  // Shows the first page of the session's current group, with the first cell focused and selected.
  void LoadCurrentGroup();
  // Turns pages until the first object is on the page, then selects exactly the cells of the given objects.
  void SelectObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects);
  // Re-makes the page from the same start (size, zoom or options changed), keeping selection, anchor and focus.
  void RebuildPage();

  // ---- state for tests and the frame
  int GetPageStart() const { return m_pageStart; }
  int GetCellCount() const { return int(m_cells.size()); }
  const CVerificationObjectControl& GetCell(int index) const { return *m_cells[size_t(index)]; }
  int GetFocusedCell() const { return m_focus; }
  int GetAnchor() const { return m_anchor; }
  Qel::CSize GetCellSize() const { return m_cellSize; }
  int GetColumnCount() const;
  bool IsPagingForward() const { return m_pagingForward; }
  // The magnifier of the focused cell, when the command runs; tests close it through this.
  class CContextPopupFrame* GetOpenMagnifier() const {
    return m_magnifier;
  }

  void OnIdleUpdate() override;
  bool PreTranslateMessage(Wex::MSG* msg) override;
  // The Enter rule for the window's key shortcuts (Ctrl+Enter confirms the page): true while Enter is held after it
  // acted once; the key's release ends the hold.
  bool IsEnterHeld(bool repeat);
  void ReleaseEnter() { m_enterDown = false; }
  Qel::CSize GetContentSize() override { return Qel::CSize(); }
  void OnZoomChanged() override;
  Qel::CUnicodeString GetZoomSettingName() const override { return "GroupVerificationScale"; }

  // The objects that a run of idle prefetch asks for at most.
  static constexpr int PrefetchLimit = 500;

protected:
  Wex::LRESULT OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnSize(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnChar(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnKeyDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnKeyUp(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnMouseMove(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnMouseLeave(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnLButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnRButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnRButtonUp(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnKillFocus(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);

  void OnMagnifier();
  void OnUpdateMagnifier(Wex::CCmdUI* ui);
  void OnNextPage();
  void OnUpdateNextPage(Wex::CCmdUI* ui);
  void OnPreviousPage();
  void OnUpdatePreviousPage(Wex::CCmdUI* ui);
  void OnUndoRedo(Wex::UINT id);
  void OnUpdateUndo(Wex::CCmdUI* ui);
  void OnUpdateRedo(Wex::CCmdUI* ui);
  void OnSelectAll();
  void OnUpdateSelectAll(Wex::CCmdUI* ui);
  void OnPageState(Wex::UINT id);
  void OnUpdatePageState(Wex::CCmdUI* ui);
  void OnToggle();
  void OnUpdateToggle(Wex::CCmdUI* ui);
  void OnSetState(Wex::UINT id);
  void OnUpdateSetState(Wex::CCmdUI* ui);

private:
  using CObjects = Qel::CArray<Qel::CPtr<Qel::IObject>>;

  FormsController::IVerificationGroup* Group() const;
  FormsController::IGroupVerificationObject* ObjectAt(int index) const;
  CVerificationFrame* Frame() const;
  // Fills the page from the index; answers the index of the first object on the page.
  int FillPage(int index, bool forward);
  bool AddCell(int index, bool atFront);
  void LayoutCells();
  void ShowPageFrom(int index);
  void FocusCell(int index);
  void SelectOnly(int index);
  void SelectRange(int from, int to, bool keepOthers);
  int CellAt(const Qel::CPoint& point) const;
  void MoveByKey(int target, bool shift, bool ctrl);
  std::vector<int> SelectedCells() const;
  CObjects SelectedObjects() const;
  // Sets a state or a character on the selected cells as one undo step that brings the selection back.
  void ApplyToSelection(int state, char16_t character, bool setCharacter);
  void SetContextFromCell(int index);
  void ShowContextMenu(const Qel::CPoint& clientPoint);

  std::vector<std::unique_ptr<CVerificationObjectControl>> m_cells;
  int m_pageStart = 0;
  bool m_pagingForward = true;
  Qel::CSize m_cellSize;
  int m_focus = -1;
  int m_anchor = -1;
  bool m_rightDrag = false;
  Qel::CPoint m_lastMousePoint{INT_MIN, INT_MIN};
  bool m_enterDown = false;
  CVerificationSession* m_session;
  class CContextPopupFrame* m_magnifier = nullptr;
};
