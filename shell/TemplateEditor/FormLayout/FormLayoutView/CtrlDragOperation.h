#pragma once
// The mouse operations of the form layout view: its one tool decides on each press what may happen; a click selects
// on the press; the drags select by a rubber band, move the selection as a group through the arrangement (which
// pushes the other controls aside), or move a field's caption beside, above or before its field. While a drag runs,
// vertical snap lines and the feedback are painted over the form; nothing is changed before the release.

#include "BoxViews/Common/BaseTool.h"
#include "TemplateEditor/FormLayout/FormLayoutView/FieldLayoutControls.h"
#include "TemplateEditor/FormLayout/FormLayoutView/StaticLayoutControls.h"

#include <memory>
#include <set>

class CFormLayoutView;
class CVantoDataFormManager;

// Frame of a rectangle with a 1-pixel pen.
void DrawFrame(Wex::HDC dc, const Qel::CRect& rect);
// Pixels of a checkerboard along a line of n pixels after p.
void DrawDottedLine(Wex::HDC dc, Qel::CPoint p, int length, bool horizontal);
// Dotted outline, its right and bottom edges one pixel inside; each further ring one pixel further in.
void DrawDottedFrame(Wex::HDC dc, const Qel::CRect& rect, int thickness);
// Dotted fill: where the moved controls would be inserted.
void DrawInsertionMarker(Wex::HDC dc, const Qel::CRect& rect);
// How far a control whose caption stands on its left may approach that caption (0 for other controls).
int GetCaptionGap(CLayoutControl* control);

// The tool of the form layout view.
class CEditControlTool : public CCtrlEditorTool {
public:
  CEditControlTool(int commandId, CFormLayoutView* view);
  void CreateOperations(const Qel::CPoint& point, unsigned flags) override;

private:
  CFormLayoutView* m_view;
};

// A press that selects: alone, or toggled with Shift, or added with Ctrl.
class CCtrlClickOperation : public CClickOperation {
public:
  CCtrlClickOperation(const Qel::CPoint& point, CLayoutControl* control, unsigned flags);
  void OnBegin() override;

private:
  Qel::CPoint m_point;
  CLayoutControl* m_control;
  unsigned m_flags;
};

class CCtrlDragOperation : public CDragOperation {
public:
  CCtrlDragOperation(CFormLayoutView* view, const Qel::CPoint& point);

  void DrawFeedback(Wex::HDC dc) override;
  // Every drag of the designer starts at the press itself.
  bool CanBegin() override { return true; }
  void OnBeginDrag() override;
  void Commit() override;
  void Cancel() override;
  void AdjustPoint(Qel::CPoint& point) override;
  void GetActiveRect(Qel::CRect& rect) override;
  // Where the pointer may go, in layout units.
  virtual Qel::CRect GetPointLimits() { return Qel::CRect(0, 0, 32767, 32767); }
  // The rubber band.
  virtual void DrawShape(Wex::HDC dc);

  void AddSnapPosition(int value, bool xAxis);
  // The nearest snap position closer than a grip width, or -1.
  int FindSnapPosition(int value, bool xAxis) const;
  void DrawSnapLines(Wex::HDC dc);
  void EraseSnapLines();
  const std::set<int>& GetSnapPositions(bool xAxis) const { return xAxis ? m_snapX : m_snapY; }

protected:
  CFormLayoutView* m_view;
  std::set<int> m_snapX;
  std::set<int> m_snapY;
};

// The rubber band: on release, the root's children that lie wholly inside it are selected.
class CSelectControlsOperation : public CCtrlDragOperation {
public:
  using CCtrlDragOperation::CCtrlDragOperation;
  void OnBeginDrag() override;
  void Commit() override;
};

// Moves the selected controls as one group; the arrangement decides where the group lands.
class CControlsMoveOperation : public CCtrlDragOperation {
public:
  CControlsMoveOperation(CFormLayoutView* view, const Qel::CPoint& point);
  ~CControlsMoveOperation() override;

  void OnBeginDrag() override;
  void Commit() override;
  void Cancel() override;
  Qel::CUnicodeString GetCursorName() override { return "PM_MOVECURSOR"; }
  Qel::CRect GetPointLimits() override { return Qel::CRect(-32767, -32767, 32767, 32767); }
  void DrawShape(Wex::HDC dc) override;
  // The offset of the group in layout units, its left or right edge snapped.
  Qel::CSize GetSnappedOffset();

private:
  void Reset();

  Qel::CArray<CLayoutControl*> m_controls;
  Qel::CArray<int> m_keys;
  Qel::CArray<Qel::CRect> m_bounds;
  Qel::CPoint m_origin{32767, 32767};
  Qel::CRect m_movedRect;
  std::unique_ptr<CVantoDataFormManager> m_arrangement;
};

// Moves a field's caption to the right of, above or to the left of its field.
class CControlCaptionMoveOperation : public CCtrlDragOperation {
public:
  CControlCaptionMoveOperation(CFormLayoutView* view, CStaticTextLayoutControl* caption, const Qel::CPoint& point);

  void OnBeginDrag() override;
  void Commit() override;
  Qel::CUnicodeString GetCursorName() override { return "PM_MOVECURSOR"; }
  Qel::CRect GetPointLimits() override { return m_limits; }
  void DrawShape(Wex::HDC dc) override;
  Qel::CSize GetSnappedOffset();

private:
  CStaticTextLayoutControl* m_caption;
  CFieldLayoutControl* m_field;
  Qel::CRect m_limits;
};
