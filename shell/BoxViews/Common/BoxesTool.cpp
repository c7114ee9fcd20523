/*
 * Chooses the click and drag operations for a press in a box view and gives drags their common
 * clamping and band drawing. A tool looks up the box under the point once and builds both
 * operations from it. Feedback is drawn only when a device context is passed in; otherwise the
 * view is invalidated and the drawing is left to its next paint.
 */
#include "BoxesTool.h"

#include "BoxViews/Common/BaseBox.h"
#include "BoxViews/Common/BoxesDragOperation.h"
#include "BoxViews/Common/BoxView.h"
#include "Tools/ModifierKeys.h"
#include "Tools/XorShapeDCSwitcher.h"

namespace {

// Feedback drawn outside a paint would be lost on the next one: the view repaints and draws it there.
void RepaintFeedback(CBoxView* view) {
  if (view->IsWindow()) view->Invalidate(false);
}

}  // namespace

void CBoxClickOperation::ShowFeedback(Wex::HDC dc) {
  if (!m_view->IsWindow()) return;
  if (dc)
    DrawFeedback(dc);
  else
    RepaintFeedback(m_view);
}

void CBoxDragOperation::DrawFeedback(Wex::HDC dc) {
  if (!m_view->IsWindow()) return;
  if (dc)
    DrawShape(dc);
  else
    RepaintFeedback(m_view);
}

void CBoxDragOperation::GetActiveRect(Qel::CRect& rect) { rect = Qel::CRect(Qel::CPoint(), m_view->GetContentSize()); }

void CBoxDragOperation::AdjustPoint(Qel::CPoint& point) {
  Qel::CRect active;
  GetActiveRect(active);
  // The far edges are included: in an active rectangle from 0 to 800, x = -5 becomes 0 and x = 900
  // becomes 800.
  point.x = std::min(std::max(point.x, active.left), active.right);
  point.y = std::min(std::max(point.y, active.top), active.bottom);
}

void CBoxDragOperation::DrawShape(Wex::HDC dc) {
  Qel::CRect band(m_start.x, m_start.y, m_current.x, m_current.y);
  band.NormalizeRect();
  CXorShapeDCSwitcher xorState(dc);
  dc->Rectangle(band);
}

CBoxTool::CBoxTool(CBoxView* view, int commandId) : CBaseTool(commandId), m_view(view) {
  if (!m_view) Qel::GenerateInternalError();
}

bool CBoxTool::IsAvailable() { return m_view->GetPageCount() > 0; }

void CBoxTool::CreateOperations(const Qel::CPoint& point, unsigned flags) {
  // The box may be null when the point hits none, so the creating methods must allow for that.
  CBox* box = m_view->BoxAt(point.x, point.y);
  SetClickOperation(CreateClickOperation(point, flags, box));
  SetDragOperation(CreateDragOperation(point, flags, box));
}

std::unique_ptr<CClickOperation> CBoxViewZoomTool::CreateClickOperation(const Qel::CPoint& point, unsigned, CBox*) {
  return std::make_unique<CBoxViewZoomClickOperation>(m_view, point);
}

std::unique_ptr<CDragOperation> CBoxViewZoomTool::CreateDragOperation(const Qel::CPoint& point, unsigned, CBox*) {
  return std::make_unique<CBoxViewZoomDragOperation>(m_view, point);
}

std::unique_ptr<CClickOperation> CBoxSelectTool::CreateClickOperation(const Qel::CPoint& point, unsigned flags, CBox*) {
  return std::make_unique<CBoxActivateOperation>(m_view, point, (flags & MKF_Control) != 0);
}

std::unique_ptr<CDragOperation> CBoxSelectTool::CreateDragOperation(const Qel::CPoint& point, unsigned flags,
                                                                    CBox* box) {
  // The order sets the precedence. The box under the pointer is asked first, and a null answer
  // lets the later choices have their turn.
  if (box)
    if (std::unique_ptr<CDragOperation> own = box->CreateDragOperationAt(point, flags)) return own;
  // Alt moves only while nothing is selected; with exactly one box selected, the same key leads to
  // the part change below.
  if ((flags & MKF_Alt) && m_view->GetSelectedCount() == 0)
    if (std::unique_ptr<CDragOperation> move = m_view->CreateMoveOperation(point.x, point.y)) return move;
  if ((flags & (MKF_Shift | MKF_Alt)) && m_view->GetSelectedCount() == 1) {
    CBox* selected = m_view->GetSelectedBox(0);
    if (selected->CanChangeParts()) return std::make_unique<CBoxPartChangeOperation>(m_view, point, selected);
  }
  // Whatever no earlier case has taken becomes a rubber band, so a press gets a drag operation
  // even on blank space.
  return CreateBandOperation(point, flags);
}

std::unique_ptr<CDragOperation> CBoxSelectTool::CreateBandOperation(const Qel::CPoint& point, unsigned flags) {
  return std::make_unique<CBoxSelectOperation>(m_view, point, flags);
}
