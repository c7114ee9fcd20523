#pragma once
// The field window of field verification: the field's text character by character, each character over its
// cut-out from the page, in rows that wrap like a paragraph. The person edits a working copy of the text with its
// own undo history; the copy reaches the field only when it is committed (on leaving the field, confirming,
// rejecting or running the field's custom action).

#include "EngineDocumentTree.h"
#include "EngineUndo.h"
#include "EngineVerification.h"
#include "WexScrollFrame.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <unordered_map>
#include <vector>

class CFieldVerificationView;

class CTextCuttingControl : public Wex::CScrollFrameWindow, private FormsController::ITextNotification {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    ID_EDIT_CLEAR = 0xE120,
    ID_EDIT_COPY = 0xE122,
    ID_EDIT_CUT = 0xE123,
    ID_EDIT_PASTE = 0xE125,
    ID_EDIT_SELECT_ALL = 0xE12A,
    ID_DELETE_ALL = 40931,
    ID_TOGGLE_INSERT = 40160,
    ID_LINE_BREAK = 40676,
    ID_MAGNIFIER = 40662,
    ID_JOIN = 40720,
  };

  struct CCharCell {
    int position = -1;  // -1: the cell after the last character
    int length = 0;
    bool isLineBreak = false;
    bool uncertain = false;
    int baselineOffset = 0;
    QRect imageRect;  // in the object's image (relative to its region); empty: no cut-out
    int imageGroup = -1;
    QRect layoutRect;
    QSize size;
  };

  CTextCuttingControl(CFieldVerificationView* view, FormsController::IContextVerificationObject* object);
  ~CTextCuttingControl() override;

  bool Create(Wex::HWND parent);
  FormsController::IContextVerificationObject* GetObject() const { return m_object.Get(); }
  FormsController::IText* GetText() const { return m_text.Get(); }
  FormsController::IUndoStack* GetUndoStack() const { return m_undoStack.Get(); }
  // Edits wait to be written to the field.
  bool HasChanges() const { return m_undoStack && m_undoStack->CanUndo(); }

  // Takes the field's text again, dropping the working copy and its history (nothing while committing).
  void ReloadText();
  void RecalcLayout();
  void BuildCells();
  int GetTotalHeight() const { return m_totalHeight; }

  // ---- caret and selection
  int GetCaret() const { return m_caret; }
  int GetAnchor() const { return m_anchor; }
  bool HasSelection() const { return m_anchor != m_caret; }
  void SetCaret(int position, bool extend);
  int GetNextStop(int position) const;
  int GetPrevStop(int position) const;
  // The position at a point of the laid-out cells (content coordinates: the client point plus the scroll position).
  int HitTest(const QPoint& point) const;
  const std::vector<CCharCell>& GetCells() const { return m_cells; }
  const std::vector<int>& GetRowStarts() const { return m_rowStarts; }
  // Page rectangles of the selected characters (of the current one without a selection).
  void GetSelectedCharRects(std::vector<Qel::CRect>& rects) const;
  // The tool tip of a cell: what the character is (the cell after the last character has an empty string).
  static QString DescribeCharacter(const QString& chars);
  static bool IsInsertMode();
  static void SetInsertMode(bool on);

  // ---- editing
  void TypeCharacter(char16_t c);
  void DeleteBackward();
  void DeleteForward();
  void DeleteAll();
  void SelectAll();
  void ToggleInsertMode();
  void JoinSelectedCharacters();
  bool CanJoin() const;
  void Copy();
  void Cut();
  void Paste();
  void ShowCharacterPopup();
  bool GoToUncertainChar(bool forward, bool fromCaret);

  // Writes the working copy into the field. The copy's history is dropped only once the write went through, so
  // that an edit the project refused stays on screen and waits to be written again.
  void CommitText(bool notify);
  bool CanConfirm();
  // What became of a state asked for: set; refused by the field's rules (the typing was written all the same); or
  // declined by the person asked whether a value its data type refuses stands (nothing was written).
  enum TSetStateResult { SSR_Set, SSR_Refused, SSR_Declined };
  // Writes pending edits, then sets the state through the current node with an undo event.
  TSetStateResult SetVerifyState(int state);

  bool OnCmdMsg(Wex::UINT id, int code, Wex::CCmdUI* ui) override;
  bool HasCommandHandler(Wex::UINT id) override;

protected:
  Wex::LRESULT OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnSize(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnFocus(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnKeyDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnChar(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnLButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnRButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnMouseMove(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);

  void OnCut();
  void OnCopy();
  void OnPaste();
  void OnClear();
  void OnSelectAll();
  void OnDeleteAll();
  void OnToggleInsert();
  void OnLineBreak();
  void OnMagnifier();
  void OnJoin();
  void OnUpdateHasSelection(Wex::CCmdUI* ui);
  void OnUpdateMagnifier(Wex::CCmdUI* ui);
  void OnUpdateJoin(Wex::CCmdUI* ui);

private:
  // ---- ITextNotification of the working copy
  void OnChanged(FormsController::IText* source, int position, int count) override;
  void OnInserted(FormsController::IText* source, int start, int end) override;
  void OnRangeChanged(FormsController::IText* source, int start, int end) override;
  void TextChanged(int from, int to);
  void BeginUpdate();
  void EndUpdate();

  void DetachText();
  Qel::CPtr<FormsController::IText> FieldText() const;
  Qel::CPtr<FormsController::ICharParams> NewParams() const;
  QRect UnionImageRect(int start, int end) const;
  int CellIndexAt(int position) const;
  void MeasureCell(CCharCell& cell, const QString& chars) const;
  void LayoutCells();
  int LayoutRow(int start, int& y);
  QRect CellImageRect(const CCharCell& cell) const;
  double CutScale() const;
  int WordStart(int position) const;
  void NotifyMoved();
  void EnsureCellVisible(int position);
  QPoint ContentPoint(Wex::LPARAM lParam) const;

  CFieldVerificationView* m_view;
  Qel::CPtr<FormsController::IContextVerificationObject> m_object;
  Qel::CPtr<FormsController::IText> m_text;
  Qel::CPtr<FormsController::IUndoStack> m_undoStack;
  bool m_committing = false;
  std::vector<CCharCell> m_cells;
  std::unordered_map<int, int> m_cellByPosition;
  std::vector<int> m_rowStarts;
  int m_anchor = 0;
  int m_caret = 0;
  int m_totalHeight = 0;
  QImage m_image;
  QRect m_region;
  // Changes inside an edit are reported to the cells once, at its end.
  int m_updating = 0;
  int m_pendingFrom = -1;
  int m_pendingTo = -1;
  bool m_pendingHasTo = false;
  // The first half of a character typed as a surrogate pair, until its second half comes.
  char16_t m_pendingHigh = 0;
};
