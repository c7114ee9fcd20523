/*
 * Works out new edge coordinates on a private copy of the control's rectangle and leaves the
 * control itself alone until Commit. OnBeginDrag has to run first, because it fills that copy, the
 * edges' start values, the snap positions and the arrangement of the siblings. DrawShape and
 * Commit then both go through TrackEdges, which asks the subclass which edges move and how far
 * they may go. Commit and Cancel drop the arrangement, after which DrawShape paints nothing.
 */
#include "TemplateEditor/FormLayout/FormLayoutView/ControlResizeOperation.h"

#include "QelError.h"
#include "TemplateEditor/FormLayout/FormLayoutView/FormLayoutView.h"
#include "TemplateEditor/FormLayout/FormLayoutView/SubFormLayoutControl.h"
#include "DocumentEditor/VantoDataFormManager.h"
#include "Tools/SelectionUndo.h"

namespace {

const char controlResizeOperationSource[] = "TemplateEditor/FormLayout/FormLayoutView/ControlResizeOperation.cpp";

// Runs in the base class initializer, before m_control is set, so null has to be caught here. A
// view of another type becomes null and makes the CCtrlDragOperation constructor raise the
// internal error.
CFormLayoutView* ResizeViewOf(CLayoutControl* control) {
  if (!control) Qel::GenerateInternalError(controlResizeOperationSource, __LINE__);
  return dynamic_cast<CFormLayoutView*>(control->GetView());
}

}  // namespace

CControlResizeOperation::CControlResizeOperation(CLayoutControl* control, const Qel::CPoint& point)
    : CCtrlDragOperation(ResizeViewOf(control), point), m_control(control) {}

// Destroying m_arrangement needs the complete CVantoDataFormManager, which this file includes.
CControlResizeOperation::~CControlResizeOperation() = default;

void CControlResizeOperation::OnBeginDrag() {
  m_rect = m_control->GetRect();
  // The edge pointers lead into m_rect, so it must be filled before they are read. An axis without
  // a moving edge starts at 0.
  const int* x = GetMovingXEdge();
  const int* y = GetMovingYEdge();
  m_startEdges = Qel::CPoint(x ? *x : 0, y ? *y : 0);
  // A right edge cannot stop short of this: with left 20 and minimum width 50, a sibling ending at
  // 60 gives no snap position, one ending at 70 does.
  const int minRight = m_rect.left + m_control->GetMinSize().cx;
  Qel::CArray<int> keys;
  Qel::CArray<Qel::CRect> bounds;
  if (CLayoutControl* parent = m_control->GetParent())
    for (int i = 0; i < parent->GetChildCount(); ++i) {
      CLayoutControl* child = parent->GetChild(i);
      if (child->IsFieldCaption()) continue;
      if (child->GetRect().right >= minRight) AddSnapPosition(child->GetRect().right, true);
      keys.Add(child->GetKey());
      bounds.Add(child->GetBoundsRect());
    }
  m_arrangement = std::make_unique<CVantoDataFormManager>(keys, bounds);
  DrawSnapLines(nullptr);
}

// Each call starts again from m_startEdges, so repeated calls for the same pointer position give
// the same edges.
void CControlResizeOperation::TrackEdges() {
  const Qel::CRect limits = GetEdgeLimits();
  Qel::CSize d(m_current.x - m_start.x, m_current.y - m_start.y);
  m_view->DeviceToLayout(d);
  // Snapping comes before clamping, so a snap position cannot push the edge past its limits. The
  // std::max keeps the clamp range valid when the control is already smaller than its minimum:
  // limits 0 and -10 become 0 and 0.
  if (int* edge = GetMovingXEdge()) {
    int x = m_startEdges.x + d.cx;
    if (const int snapped = FindSnapPosition(x, true); snapped != -1) x = snapped;
    *edge = std::clamp(x, limits.left, std::max(limits.left, limits.right));
  }
  if (int* edge = GetMovingYEdge()) {
    int y = m_startEdges.y + d.cy;
    if (const int snapped = FindSnapPosition(y, false); snapped != -1) y = snapped;
    *edge = std::clamp(y, limits.top, std::max(limits.top, limits.bottom));
  }
}

// An axis without a moving edge yields 0 - 0, so it adds no movement.
Qel::CSize CControlResizeOperation::EdgeDelta() {
  const int* x = GetMovingXEdge();
  const int* y = GetMovingYEdge();
  return Qel::CSize((x ? *x : 0) - m_startEdges.x, (y ? *y : 0) - m_startEdges.y);
}

void CControlResizeOperation::DrawShape(Wex::HDC dc) {
  if (!m_arrangement) return;
  TrackEdges();
  Qel::CRect rect = m_rect;
  m_view->LayoutRectToDevice(rect);
  DrawFrame(dc, rect);
  const Qel::CSize delta = EdgeDelta();
  // The delta counts from the start of the drag, not from the last paint, so each paint begins
  // with a fresh arrangement.
  m_arrangement->ResetArrangement();
  m_arrangement->MoveControl(m_control->GetKey(), delta.cx, delta.cy, false);
  Qel::CArray<int> keys;
  Qel::CArray<Qel::CRect> rects;
  m_arrangement->GetChangedControls(keys, rects);
  for (Qel::CRect changed : rects) {
    m_view->LayoutRectToDevice(changed);
    DrawDottedFrame(dc, changed, 1);
  }
}

void CControlResizeOperation::Commit() {
  // The pointer may have moved since the last paint. This must precede EraseSnapLines, which
  // empties the snap positions TrackEdges searches.
  TrackEdges();
  EraseSnapLines();
  // Only the size changes: the bottom-right operations are the ones the controls offer, and a moved top or left
  // edge is taken as the same change of size.
  const Qel::CRect before = m_control->GetRect();
  // Moving the left edge of a control at 20..120 to 10 gives a width of 110 and so a delta of 10.
  const Qel::CSize delta(m_rect.Width() - before.Width(), m_rect.Height() - before.Height());
  {
    CUndoGroup group(m_view->GetUndoStack());
    // OnBeginDrag tolerates a control without a parent, but here a null or differently typed
    // parent is an internal error.
    auto* parent = dynamic_cast<CSubFormLayoutControl*>(m_control->GetParent());
    if (!parent) Qel::GenerateInternalError(controlResizeOperationSource, __LINE__);
    parent->ConvertToDesignerForm();
    m_control->ResizeBy(delta);
  }
  m_arrangement.reset();
}

void CControlResizeOperation::Cancel() {
  EraseSnapLines();
  m_arrangement.reset();
}

// With right 200 and minimum width 40, the left edge may run from 0 to 160. The limits use the
// control's own rectangle, not m_rect, so they stay put while the edge moves.
Qel::CRect CControlResizeTopLeftOperation::GetEdgeLimits() {
  const Qel::CRect r = m_control->GetRect();
  const Qel::CSize m = m_control->GetMinSize();
  return Qel::CRect(0, 0, r.right - m.cx, r.bottom - m.cy);
}

Qel::CRect CControlResizeBottomRightOperation::GetEdgeLimits() {
  const Qel::CRect r = m_control->GetRect();
  const Qel::CSize m = m_control->GetMinSize();
  return Qel::CRect(r.left + m.cx, r.top + m.cy, r.left + m.cx + 32767, r.top + m.cy + 32767);
}

// The right edge has its lower bound from the minimum width, the top edge its upper bound from the
// minimum height.
Qel::CRect CControlResizeTopRightOperation::GetEdgeLimits() {
  const Qel::CRect r = m_control->GetRect();
  const Qel::CSize m = m_control->GetMinSize();
  return Qel::CRect(r.left + m.cx, 0, 32767, r.bottom - m.cy);
}

Qel::CRect CControlResizeBottomLeftOperation::GetEdgeLimits() {
  const Qel::CRect r = m_control->GetRect();
  const Qel::CSize m = m_control->GetMinSize();
  return Qel::CRect(0, r.top + m.cy, r.right - m.cx, 32767);
}

std::unique_ptr<CDragOperation> CreateResizeOperation(TLayoutResizeHandle handle, CLayoutControl* control,
                                                      const Qel::CPoint& point) {
  switch (handle) {
  case LRH_TopLeft:
    return std::make_unique<CControlResizeTopLeftOperation>(control, point);
  case LRH_BottomRight:
    return std::make_unique<CControlResizeBottomRightOperation>(control, point);
  case LRH_TopRight:
    return std::make_unique<CControlResizeTopRightOperation>(control, point);
  case LRH_BottomLeft:
    return std::make_unique<CControlResizeBottomLeftOperation>(control, point);
  case LRH_Top:
    return std::make_unique<CControlResizeTopOperation>(control, point);
  case LRH_Left:
    return std::make_unique<CControlResizeLeftOperation>(control, point);
  case LRH_Bottom:
    return std::make_unique<CControlResizeBottomOperation>(control, point);
  case LRH_Right:
    return std::make_unique<CControlResizeRightOperation>(control, point);
  }
  // Reached only by a handle that is none of the eight grips.
  Qel::GenerateInternalError(controlResizeOperationSource, __LINE__);
}
