/*
 * Turns pointer input on the form layout view into selecting controls, pulling a rubber band,
 * moving the selected controls or moving a field's caption. CEditControlTool chooses the operation
 * from what lies under the pointer. For a drag, OnBeginDrag gathers geometry and snap positions,
 * DrawShape computes the preview from them, and Commit repeats that calculation before the form is
 * changed inside an undo group. Pointer positions are in device units while snap positions and
 * control rectangles are in layout units, so the code converts between them at each step.
 */
#include "TemplateEditor/FormLayout/FormLayoutView/CtrlDragOperation.h"

#include "QelError.h"
#include "TemplateEditor/FormLayout/FormLayoutView/FormLayoutView.h"
#include "TemplateEditor/FormLayout/FormLayoutView/SubFormLayoutControl.h"
#include "DocumentEditor/VantoDataFormManager.h"
#include "Tools/FormTools.h"
#include "Tools/SelectionUndo.h"
#include "WexWindow.h"

#include <climits>
#include <cstdlib>

namespace {

const char ctrlDragOperationSource[] = "TemplateEditor/FormLayout/FormLayoutView/CtrlDragOperation.cpp";

bool IsDragKeyDown(int key) { return Wex::GetKeyState(key) < 0; }

// The threshold, in device units, below which a move does not count as a drag. It rounds down: a
// grip 9 wide gives 4.
int DragHalfGrip() { return GetGripSize().cx / 2; }

Qel::CPoint CentreOf(const Qel::CRect& rect) {
  return Qel::CPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

// The feedback is painted over the form with inverting pixels, so it reads on every background.
class CInvertingDC {
public:
  // R2_NOT inverts what the pen covers, so the pen's own colour has no influence. The previous
  // mode comes back when the object leaves its scope.
  explicit CInvertingDC(Wex::HDC dc) : m_dc(dc), m_old(dc->SetROP2(Wex::R2_NOT)) {}
  ~CInvertingDC() { m_dc->SetROP2(m_old); }
  // A copy would restore the old mode a second time, possibly in the middle of other drawing.
  CInvertingDC(const CInvertingDC&) = delete;
  CInvertingDC& operator=(const CInvertingDC&) = delete;

private:
  Wex::HDC m_dc;
  int m_old;
};

}  // namespace

// ---- drawing

void DrawFrame(Wex::HDC dc, const Qel::CRect& r) {
  const Wex::HPEN pen = Wex::CreatePen(Wex::PS_SOLID, 1, Wex::RGB(0, 0, 0));
  const Wex::HPEN old = dc->SelectObject(pen);
  dc->MoveTo(r.left, r.top);
  dc->LineTo(r.right, r.top);
  dc->LineTo(r.right, r.bottom);
  dc->LineTo(r.left, r.bottom);
  dc->LineTo(r.left, r.top);
  // The old pen goes back first, so the context is not left holding a deleted one.
  dc->SelectObject(old);
  Wex::DeleteObject(pen);
}

// The point advances before it is painted, so the starting point itself is left out: from (4, 0)
// with length 4 the line visits x 5 to 8 and paints 5 and 7. The dots depend on absolute
// coordinates, which makes neighbouring rows interlock as a checkerboard. A length of zero or less
// paints nothing.
void DrawDottedLine(Wex::HDC dc, Qel::CPoint p, int length, bool horizontal) {
  for (int i = 0; i < length; ++i) {
    if (horizontal)
      ++p.x;
    else
      ++p.y;
    if ((p.x + p.y) & 1) dc->SetPixel(p.x, p.y, Wex::RGB(0, 0, 0));
  }
}

void DrawDottedFrame(Wex::HDC dc, const Qel::CRect& rect, int thickness) {
  Qel::CRect r(rect.left, rect.top, rect.right - 1, rect.bottom - 1);
  // Each ring is 2 narrower than the one before. A rectangle 4 wide starts with r.Width() 3, then
  // 1, then -1, so it gets two rings at most, whatever the thickness.
  for (int ring = 0; ring < thickness && r.Width() >= 0 && r.Height() >= 0; ++ring) {
    // Starting at left - 1 makes up for the skipped first point. For a rect of 10..20 both ways
    // the horizontal lines cover x 10 to 19 and the vertical ones y 11 to 18, so no corner is
    // visited twice.
    DrawDottedLine(dc, Qel::CPoint(r.left - 1, r.top), r.Width() + 1, true);
    DrawDottedLine(dc, Qel::CPoint(r.left - 1, r.bottom), r.Width() + 1, true);
    DrawDottedLine(dc, Qel::CPoint(r.left, r.top), r.Height() - 1, false);
    DrawDottedLine(dc, Qel::CPoint(r.right, r.top), r.Height() - 1, false);
    r.DeflateRect(1, 1);
  }
}

void DrawInsertionMarker(Wex::HDC dc, const Qel::CRect& r) {
  // Fills the area with the checkerboard: a marker of (0, 0, 6, 5) covers rows 0 to 3 and x 1 to
  // 5.
  for (int y = r.top; y <= r.bottom - 2; ++y) DrawDottedLine(dc, Qel::CPoint(r.left, y), r.Width() - 1, true);
}

// How much farther the caption stands from its field than kLayoutCaptionGap. A caption ending at
// 60 before a field starting at 100 gives 40 less that constant, and one closer than the constant
// gives a negative value. Without a caption, or with one that does not start left of the field,
// the result is 0.
int GetCaptionGap(CLayoutControl* control) {
  if (!control) Qel::GenerateInternalError(ctrlDragOperationSource, __LINE__);
  CLayoutControl* caption = control->GetCaptionControl();
  if (!caption) return 0;
  const Qel::CRect c = caption->GetRect(), r = control->GetRect();
  if (c.left < r.left) return r.left - c.right - kLayoutCaptionGap;
  return 0;
}

// ---- tool

CEditControlTool::CEditControlTool(int commandId, CFormLayoutView* view) : CCtrlEditorTool(commandId), m_view(view) {
  if (!m_view) Qel::GenerateInternalError(ctrlDragOperationSource, __LINE__);
}

// A control is asked for a drag operation only when it offers no click operation. On empty ground
// the rubber band starts unless Ctrl is held, in which case both operations are set to null.
void CEditControlTool::CreateOperations(const Qel::CPoint& point, unsigned flags) {
  std::unique_ptr<CClickOperation> click;
  std::unique_ptr<CDragOperation> drag;
  if (CLayoutControl* hit = m_view->HitTest(point)) {
    click = hit->CreateClickOperation(point, flags);
    if (!click) drag = hit->CreateDragOperation(point, flags);
  } else if (!IsDragKeyDown(Wex::VK_CONTROL)) {
    drag = std::make_unique<CSelectControlsOperation>(m_view, point);
  }
  SetClickOperation(std::move(click));
  SetDragOperation(std::move(drag));
}

// ---- click

CCtrlClickOperation::CCtrlClickOperation(const Qel::CPoint& point, CLayoutControl* control, unsigned flags)
    : m_point(point), m_control(control), m_flags(flags) {
  if (!m_control) Qel::GenerateInternalError(ctrlDragOperationSource, __LINE__);
}

void CCtrlClickOperation::OnBegin() {
  auto* view = dynamic_cast<CFormLayoutView*>(m_control->GetView());
  if (!view) return;
  // Shift is tested first, so it wins when both keys are held: it toggles the control, while Ctrl
  // only ever adds it.
  if (IsDragKeyDown(Wex::VK_SHIFT))
    view->SelectControl(m_control, !view->IsSelected(m_control), false);
  else if (IsDragKeyDown(Wex::VK_CONTROL))
    view->SelectControl(m_control, true, false);
  else
    view->SelectOnly(m_control);
}

// ---- drag base

CCtrlDragOperation::CCtrlDragOperation(CFormLayoutView* view, const Qel::CPoint& point)
    : CDragOperation(point), m_view(view) {
  // Also catches a derived class whose cast to CFormLayoutView failed, as in the resize operation.
  if (!m_view) Qel::GenerateInternalError(ctrlDragOperationSource, __LINE__);
}

void CCtrlDragOperation::DrawFeedback(Wex::HDC dc) {
  // Feedback lives in the view's paint: outside of it the view is only asked to paint again.
  if (!dc) {
    m_view->RepaintFeedback();
    return;
  }
  DrawSnapLines(dc);
  // The inverting mode starts after the snap lines, so these keep their own pen colour and only
  // the shape is inverted.
  CInvertingDC inverting(dc);
  DrawShape(dc);
}

void CCtrlDragOperation::OnBeginDrag() { DrawSnapLines(nullptr); }
void CCtrlDragOperation::Commit() { EraseSnapLines(); }
void CCtrlDragOperation::Cancel() { EraseSnapLines(); }

// Keeps the pointer within GetPointLimits, both ends included. Those limits are in layout units
// and have to be converted before the comparison.
void CCtrlDragOperation::AdjustPoint(Qel::CPoint& point) {
  Qel::CRect limits = GetPointLimits();
  m_view->LayoutRectToDevice(limits);
  point.x = std::clamp(point.x, limits.left, limits.right);
  point.y = std::clamp(point.y, limits.top, limits.bottom);
}

void CCtrlDragOperation::GetActiveRect(Qel::CRect& rect) {
  rect = GetPointLimits();
  m_view->LayoutRectToDevice(rect);
}

void CCtrlDragOperation::DrawShape(Wex::HDC dc) {
  // The pointer may be above or left of the start: from (100, 80) to (40, 20) the corners are
  // swapped into 40, 20, 100, 80.
  Qel::CRect band(m_current.x, m_current.y, m_start.x, m_start.y);
  band.NormalizeRect();
  DrawFrame(dc, band);
}

void CCtrlDragOperation::AddSnapPosition(int value, bool xAxis) { (xAxis ? m_snapX : m_snapY).insert(value); }

// Returns the nearest position closer than one grip width, or -1 for none. With a grip of 8 and a
// value of 100, positions 95 and 103 give 103, while 92 alone gives -1 because a distance of
// exactly 8 is too far. On a tie the position met first stays.
int CCtrlDragOperation::FindSnapPosition(int value, bool xAxis) const {
  int best = -1, bestDistance = GetGripSize().cx;
  for (int position : xAxis ? m_snapX : m_snapY) {
    const int distance = std::abs(position - value);
    if (distance < bestDistance) {
      best = position;
      bestDistance = distance;
    }
  }
  return best;
}

void CCtrlDragOperation::DrawSnapLines(Wex::HDC dc) {
  if (!dc) {
    m_view->RepaintFeedback();
    return;
  }
  // The lines need only span the area being repainted, so the clip box supplies their ends.
  Qel::CRect clip;
  dc->GetClipBox(&clip);
  // The lines are painted with the view, never left behind: a plain dotted pen does.
  const Wex::HPEN pen = Wex::CreatePen(Wex::PS_DOT, 1, Wex::RGB(0, 0, 255));
  const Wex::HPEN oldPen = dc->SelectObject(pen);
  for (int x : m_snapX) {
    Qel::CPoint p(x, 0);
    m_view->LayoutToDevice(p);
    dc->MoveTo(p.x, clip.top);
    dc->LineTo(p.x, clip.bottom);
  }
  for (int y : m_snapY) {
    Qel::CPoint p(0, y);
    m_view->LayoutToDevice(p);
    dc->MoveTo(clip.left, p.y);
    dc->LineTo(clip.right, p.y);
  }
  dc->SelectObject(oldPen);
  Wex::DeleteObject(pen);
}

// The sets are tested before they are cleared, and the view is repainted only if there were lines.
// Afterwards FindSnapPosition finds nothing, so a Commit that needs a snapped result must compute
// it before calling this.
void CCtrlDragOperation::EraseSnapLines() {
  if (m_view->IsWindow() && !(m_snapX.empty() && m_snapY.empty())) m_view->Invalidate(true);
  m_snapX.clear();
  m_snapY.clear();
}

// ---- rubber band

void CSelectControlsOperation::OnBeginDrag() {
  CCtrlDragOperation::OnBeginDrag();
  // With Shift held the earlier selection stays and the band adds to it.
  if (!IsDragKeyDown(Wex::VK_SHIFT)) m_view->ClearSelection();
}

void CSelectControlsOperation::Commit() {
  EraseSnapLines();
  Qel::CRect band(m_start.x, m_start.y, m_current.x, m_current.y);
  band.NormalizeRect();
  m_view->DeviceRectToLayout(band);
  CLayoutControl* root = m_view->GetRootControl();
  if (!root) return;
  Qel::CRect common;
  for (int i = 0; i < root->GetChildCount(); ++i) {
    CLayoutControl* child = root->GetChild(i);
    const Qel::CRect rect = child->GetRect();
    common.IntersectRect(band, rect);
    // The intersection equals the control's rectangle only when the band encloses it whole: a band
    // of 0..100 takes a control at 20..80 but not one at 90..120.
    if (common == rect) m_view->SelectControl(child, true, false);
  }
}

// ---- moving the selection

CControlsMoveOperation::CControlsMoveOperation(CFormLayoutView* view, const Qel::CPoint& point)
    : CCtrlDragOperation(view, point) {}

CControlsMoveOperation::~CControlsMoveOperation() = default;

// OnBeginDrag appends to the key and bounds lists, so leftovers would mix with the next selection.
// Without the arrangement DrawShape returns at once.
void CControlsMoveOperation::Reset() {
  m_arrangement.reset();
  m_origin = Qel::CPoint(32767, 32767);
  m_controls.RemoveAll();
  m_keys.RemoveAll();
  m_bounds.RemoveAll();
}

void CControlsMoveOperation::OnBeginDrag() {
  m_view->GetSelectedControls(m_controls);
  // The largest int lets the first control win both minimums.
  m_origin = Qel::CPoint(INT_MAX, INT_MAX);
  m_movedRect = Qel::CRect();
  for (CLayoutControl* control : m_controls) {
    const Qel::CRect bounds = control->GetBoundsRect();
    // The insertion point lies a caption gap above the middle of the highest control, and at the
    // leftmost bounds. For bounds of 40..60 the middle is 50.
    m_origin.y = std::min(m_origin.y, CentreOf(bounds).y - kLayoutCaptionGap);
    m_origin.x = std::min(m_origin.x, bounds.left);
    // The first control replaces the empty rectangle, and later ones extend it.
    if (m_movedRect.IsRectEmpty())
      m_movedRect = control->GetRect();
    else
      m_movedRect.UnionRect(m_movedRect, control->GetRect());
    // m_controls, m_keys and m_bounds run in parallel; Commit reads all three with one index.
    m_keys.Add(control->GetKey());
    m_bounds.Add(bounds);
  }
  Qel::CArray<int> keys;
  Qel::CArray<Qel::CRect> bounds;
  if (CLayoutControl* root = m_view->GetRootControl())
    for (int i = 0; i < root->GetChildCount(); ++i) {
      CLayoutControl* child = root->GetChild(i);
      if (child->IsFieldCaption()) continue;
      // Selected controls give no snap positions, or the selection would cling to its own old
      // place. They still go into the arrangement below.
      if (std::find(m_controls.begin(), m_controls.end(), child) == m_controls.end()) {
        AddSnapPosition(child->GetRect().right, true);
        AddSnapPosition(child->GetRect().left, true);
      }
      keys.Add(child->GetKey());
      bounds.Add(child->GetBoundsRect());
    }
  m_arrangement = std::make_unique<CVantoDataFormManager>(keys, bounds);
  DrawSnapLines(nullptr);
}

// The offset from the start of the drag, snapped horizontally only. The left and right edges each
// look for a position and the nearer one moves the whole rectangle; a tie goes to the right edge.
// With edges at 98 and 148 and positions 100 and 149, the right edge is nearer and the result is
// 99..149.
Qel::CSize CControlsMoveOperation::GetSnappedOffset() {
  Qel::CSize d(m_current.x - m_start.x, m_current.y - m_start.y);
  m_view->DeviceToLayout(d);
  Qel::CRect r = m_movedRect;
  r.OffsetRect(d.cx, d.cy);
  const int a = FindSnapPosition(r.left, true), b = FindSnapPosition(r.right, true);
  if (a != -1 && (b == -1 || std::abs(a - r.left) < std::abs(b - r.right)))
    r.OffsetRect(a - r.left, 0);
  else if (b != -1)
    r.OffsetRect(b - r.right, 0);
  return Qel::CSize(r.left - m_movedRect.left, r.top - m_movedRect.top);
}

void CControlsMoveOperation::DrawShape(Wex::HDC dc) {
  if (!m_arrangement) return;
  const Qel::CSize o = GetSnappedOffset();
  const Qel::CPoint p(m_origin.x + o.cx, m_origin.y + o.cy);
  // q starts as p, so if the call leaves it alone the shift is 0. A q to the right of p tells how
  // far the insertion point is pushed over, and one to the left is ignored.
  Qel::CPoint q = p;
  const Qel::CRect marker = m_arrangement->GetInsertionFeedback(m_keys, m_bounds, p.x, p.y, q);
  const int shift = std::max(0, q.x - p.x);
  Qel::CSize device = o;
  m_view->LayoutToDevice(device);
  for (CLayoutControl* control : m_controls) {
    Qel::CRect rect = control->GetScaledRect();
    rect.OffsetRect(device.cx, device.cy);
    DrawFrame(dc, rect);
    if (CLayoutControl* caption = control->GetCaptionControl()) {
      // The caption moves towards its field by the shift, but no farther than its spare gap: shift
      // 12 with gap 30 closes 12, with gap 5 only 5.
      Qel::CSize closing(std::min(shift, GetCaptionGap(control)), 0);
      m_view->LayoutToDevice(closing);
      Qel::CRect captionRect = caption->GetScaledRect();
      captionRect.OffsetRect(closing.cx + device.cx, closing.cy + device.cy);
      DrawDottedFrame(dc, captionRect, 1);
    }
  }
  if (!marker.IsRectEmpty()) {
    Qel::CRect deviceMarker = marker;
    m_view->LayoutRectToDevice(deviceMarker);
    DrawInsertionMarker(dc, deviceMarker);
  }
}

void CControlsMoveOperation::Commit() {
  // Both axes must stay under the threshold for the move to be dropped; enough travel on one of
  // them makes it a real move.
  if (std::abs(m_current.x - m_start.x) < DragHalfGrip() && std::abs(m_current.y - m_start.y) < DragHalfGrip()) {
    EraseSnapLines();
    Reset();
    return;
  }
  const Qel::CSize o = GetSnappedOffset();
  const Qel::CPoint p(m_origin.x + o.cx, m_origin.y + o.cy);
  Qel::CPoint q = p;
  // Only q is wanted here. The inputs are computed as in DrawShape, so the result matches the
  // preview for the same pointer position.
  m_arrangement->GetInsertionFeedback(m_keys, m_bounds, p.x, p.y, q);
  const int shift = std::max(0, q.x - p.x);
  EraseSnapLines();
  Qel::CArray<Qel::CRect> rects;
  for (int i = 0; i < m_keys.GetSize(); ++i) {
    Qel::CRect rect = m_bounds[i];
    // The bounds shrink by the amount the caption closes up: 20..200 with shift 12 and gap 30
    // becomes 20..188.
    rect.right -= std::min(shift, GetCaptionGap(m_controls[i]));
    rects.Add(rect);
  }
  m_arrangement->InsertControls(m_keys, rects, p.x, p.y);
  Qel::CArray<int> changedKeys;
  Qel::CArray<Qel::CRect> changedRects;
  // The changed controls can include neighbours that had to make room, so the keys may go beyond
  // the selection.
  m_arrangement->GetChangedControls(changedKeys, changedRects);
  CLayoutControl* root = m_view->GetRootControl();
  if (root) {
    CUndoGroup group(m_view->GetUndoStack());
    root->ConvertToDesignerForm();
    root->ApplyChildBounds(changedKeys, changedRects);
  }
  Reset();
}

void CControlsMoveOperation::Cancel() {
  EraseSnapLines();
  Reset();
}

// ---- moving a caption

CControlCaptionMoveOperation::CControlCaptionMoveOperation(CFormLayoutView* view, CStaticTextLayoutControl* caption,
                                                           const Qel::CPoint& point)
    : CCtrlDragOperation(view, point), m_caption(caption), m_field(caption ? caption->GetFieldControl() : nullptr) {
  if (!m_caption || !m_field) Qel::GenerateInternalError(ctrlDragOperationSource, __LINE__);
  // Becomes the leftmost place for the caption: the largest right edge among controls that share
  // rows with the field and end before it, but at least kLayoutSpacing.
  int m = kLayoutSpacing;
  const Qel::CRect fb = m_field->GetBoundsRect();
  if (CLayoutControl* root = m_view->GetRootControl())
    for (int i = 0; i < root->GetChildCount(); ++i) {
      CLayoutControl* c = root->GetChild(i);
      if (c->IsFieldCaption() || c == m_field) continue;
      const Qel::CRect cb = c->GetBoundsRect();
      // Rows meet when the top of one control lies within the other's height. 10..30 and 20..40
      // meet, while 20..40 and 40..60 merely touch and do not.
      const bool rowsMeet = (fb.top >= cb.top && fb.top < cb.bottom) || (cb.top >= fb.top && cb.top < fb.bottom);
      if (rowsMeet && cb.right <= fb.left) m = std::max(m, cb.right);
    }
  Qel::CPoint s = point;
  m_view->DeviceToLayout(s);
  // These limits are for the pointer, so they include its distance from the caption's left edge:
  // grabbed at 50 with the caption at 40 and m at 15, the pointer may go down to 25.
  m_limits = Qel::CRect(s.x - m_caption->GetRect().left + m, 0, 32767, 32767);
}

void CControlCaptionMoveOperation::OnBeginDrag() {
  // Among fields whose left edge lines up with this one, the leftmost caption gives the only snap
  // position: captions at 12 and 18 give 12. INT_MAX remains when there is no such field.
  int snap = INT_MAX;
  if (CLayoutControl* root = m_view->GetRootControl())
    for (int i = 0; i < root->GetChildCount(); ++i) {
      CLayoutControl* c = root->GetChild(i);
      if (c == m_field || c->IsFieldCaption()) continue;
      CLayoutControl* caption = c->GetCaptionControl();
      if (caption && c->GetRect().left == m_field->GetRect().left) snap = std::min(snap, caption->GetRect().left);
    }
  if (snap != INT_MAX) AddSnapPosition(snap, true);
  DrawSnapLines(nullptr);
}

Qel::CSize CControlCaptionMoveOperation::GetSnappedOffset() {
  Qel::CSize d(m_current.x - m_start.x, m_current.y - m_start.y);
  m_view->DeviceToLayout(d);
  Qel::CRect r = m_caption->GetRect();
  r.OffsetRect(d.cx, d.cy);
  const int a = FindSnapPosition(r.left, true), b = FindSnapPosition(r.right, true);
  if (a != -1 && (b == -1 || std::abs(a - r.left) < std::abs(b - r.right)))
    r.OffsetRect(a - r.left, 0);
  else if (b != -1)
    r.OffsetRect(b - r.right, 0);
  Qel::CRect fr = m_field->GetRect(), cr = m_caption->GetRect();
  // ArrangeWithCaption works on the local copies fr and cr, which hold the proposed places
  // afterwards.
  m_field->ArrangeWithCaption(r.left + kLayoutCaptionGap - fr.left, fr, cr);
  // Takes the field's own displacement out again, so the offset is the caption's movement relative
  // to a field that stays put. If fr went from 100 to 110 and cr is at 50, the caption counts as
  // being at 40.
  cr.OffsetRect(m_field->GetRect().left - fr.left, m_field->GetRect().top - fr.top);
  return Qel::CSize(cr.left - m_caption->GetRect().left, cr.top - m_caption->GetRect().top);
}

void CControlCaptionMoveOperation::DrawShape(Wex::HDC dc) {
  const Qel::CSize o = GetSnappedOffset();
  Qel::CRect rect = m_caption->GetRect();
  rect.OffsetRect(o.cx, o.cy);
  m_view->LayoutRectToDevice(rect);
  DrawDottedFrame(dc, rect, 1);
}

void CControlCaptionMoveOperation::Commit() {
  // Taken before the snap positions are erased, or the caption would land unsnapped.
  const Qel::CSize o = GetSnappedOffset();
  EraseSnapLines();
  if (std::abs(m_current.x - m_start.x) < DragHalfGrip() && std::abs(m_current.y - m_start.y) < DragHalfGrip()) return;
  // The group lasts to the end of the method and so covers both the conversion and the caption
  // move.
  CUndoGroup group(m_view->GetUndoStack());
  auto* root = dynamic_cast<CSubFormLayoutControl*>(m_view->GetRootControl());
  if (!root) Qel::GenerateInternalError(ctrlDragOperationSource, __LINE__);
  root->ConvertToDesignerForm();
  m_field->MoveCaptionBy(o);
}
