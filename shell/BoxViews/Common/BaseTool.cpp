/*
 * Runs mouse gestures as a small state machine. While idle, UpdateOperations asks the derived tool
 * for a click and a drag candidate; BeginClick or BeginDrag then sets the state, and the matching
 * end or cancel method drops the operation and makes the tool idle again. Feedback is a toggle, so
 * a second call erases what the first one drew. While Execute or Commit runs, m_busy turns nested
 * end, cancel and drawing calls into no-ops.
 */
#include "BaseTool.h"

#include "QelError.h"

#include <QScopeGuard>

bool CDragOperation::CanBegin() {
  Qel::CRect active;
  GetActiveRect(active);
  return active.PtInRect(m_start);
}

// The adjustment works on a copy, so a derived AdjustPoint still finds the previous position in
// m_current.
void CDragOperation::MoveTo(const Qel::CPoint& point) {
  Qel::CPoint adjusted = point;
  AdjustPoint(adjusted);
  m_current = adjusted;
}

CBaseTool::~CBaseTool() {
  // Feedback is left alone here: the host may be going away with the tool.
  m_click.reset();
  m_drag.reset();
}

void CBaseTool::RequireState(TState state) const {
  if (m_state != state) Qel::GenerateInternalError();
}

CClickOperation& CBaseTool::Click() const {
  if (!m_click) Qel::GenerateInternalError();
  return *m_click;
}

CDragOperation& CBaseTool::Drag() const {
  if (!m_drag) Qel::GenerateInternalError();
  return *m_drag;
}

bool CBaseTool::UsesAltKey() {
  if (m_click && m_click->UsesAltKey()) return true;
  return m_drag && m_drag->UsesAltKey();
}

// Does nothing during a click or a drag, so a running operation is not replaced. Reset comes first
// because it erases the old click's feedback while that object still exists.
void CBaseTool::UpdateOperations(const Qel::CPoint& point, unsigned flags) {
  if (m_state != TS_Idle) return;
  Reset();
  m_pressPoint = point;
  CreateOperations(point, flags);
  // The idle cursor is settled once here: the click's name wins, then the drag's, then the tool's.
  m_idleCursor.Empty();
  if (m_click) m_idleCursor = m_click->GetCursorName();
  if (m_idleCursor.IsEmpty() && m_drag) m_idleCursor = m_drag->GetCursorName();
  if (m_idleCursor.IsEmpty()) m_idleCursor = GetToolCursor();
}

bool CBaseTool::BeginClick() {
  RequireState(TS_Idle);
  if (!m_click) return false;
  // The state changes only after OnBegin, so the tool stays idle if that throws. The drag
  // candidate is kept and can still begin after CancelClick.
  m_click->OnBegin();
  m_state = TS_Clicking;
  return true;
}

void CBaseTool::EndClick() {
  RequireState(TS_Clicking);
  if (m_busy) return;
  Click().ShowFeedback(nullptr);
  m_busy = true;
  // Done or failed, the tool is idle again.
  const auto idle = qScopeGuard([this] {
    m_busy = false;
    m_state = TS_Idle;
    m_click.reset();
  });
  // The state stays TS_Clicking during this call, so a nested UpdateOperations cannot drop m_click
  // while it executes.
  m_click->Execute();
}

void CBaseTool::CancelClick() {
  RequireState(TS_Clicking);
  if (m_busy) return;
  m_state = TS_Idle;
  Click().ShowFeedback(nullptr);
  m_click->OnCancel();
  m_click.reset();
}

// Needs an idle tool: a click that has begun must be ended or cancelled first. A refusal drops
// only the drag, so the press can still become a click.
bool CBaseTool::BeginDrag() {
  RequireState(TS_Idle);
  if (m_drag && m_drag->CanBegin()) {
    if (m_click) m_click->ShowFeedback(nullptr);
    m_click.reset();
    m_drag->OnBeginDrag();
    m_drag->DrawFeedback(nullptr);
    m_state = TS_Dragging;
    return true;
  }
  m_drag.reset();
  return false;
}

void CBaseTool::DragTo(const Qel::CPoint& point) {
  RequireState(TS_Dragging);
  if (m_busy) return;
  CDragOperation& drag = Drag();
  // The first call erases the feedback at the old point and the second draws it at the new one;
  // moving before erasing would leave the old drawing behind.
  drag.DrawFeedback(nullptr);
  drag.MoveTo(point);
  drag.DrawFeedback(nullptr);
}

void CBaseTool::EndDrag() {
  RequireState(TS_Dragging);
  if (m_busy) return;
  Drag().DrawFeedback(nullptr);
  m_busy = true;
  // Done or failed, the tool is idle again.
  const auto idle = qScopeGuard([this] {
    m_busy = false;
    m_state = TS_Idle;
    m_drag.reset();
  });
  m_drag->Commit();
}

void CBaseTool::CancelDrag() {
  RequireState(TS_Dragging);
  if (m_busy) return;
  m_state = TS_Idle;
  Drag().DrawFeedback(nullptr);
  m_drag->Cancel();
  m_drag.reset();
}

void CBaseTool::DrawDragFeedback(Wex::HDC dc) {
  if (!m_busy && m_drag) m_drag->DrawFeedback(dc);
}

void CBaseTool::ShowClickFeedback(Wex::HDC dc) {
  if (!m_busy && m_click) m_click->ShowFeedback(dc);
}

void CBaseTool::Cancel() {
  if (!m_busy) Reset();
}

Qel::CUnicodeString CBaseTool::GetCursorName() {
  Qel::CUnicodeString name;
  switch (m_state) {
  case TS_Idle:
    name = m_idleCursor;
    break;
  case TS_Clicking:
    name = Click().GetCursorName();
    if (name.IsEmpty() && m_drag) name = m_drag->GetCursorName();
    break;
  case TS_Dragging:
    name = Drag().GetCursorName();
    break;
  }
  if (name.IsEmpty()) name = GetToolCursor();
  return name;
}

Qel::CUnicodeString CBaseTool::GetPrompt() {
  const Qel::CUnicodeString toolPrompt = GetToolPrompt();
  if (!toolPrompt.IsEmpty()) return toolPrompt;
  if (m_state == TS_Dragging) return Drag().GetPrompt();
  // Follows the choice of cursor: when only the drag names one, its prompt is used too.
  if (m_click && m_drag && m_click->GetCursorName().IsEmpty() && !m_drag->GetCursorName().IsEmpty())
    return m_drag->GetPrompt();
  if (m_click) return m_click->GetPrompt();
  if (m_drag) return m_drag->GetPrompt();
  return {};
}

Qel::CUnicodeString CBaseTool::GetAdvancedPrompt() {
  return m_state == TS_Dragging ? Drag().GetAdvancedPrompt() : Qel::CUnicodeString();
}

// Feedback appears as soon as the click is set; BeginDrag, EndClick, CancelClick and Reset toggle
// it off before they drop the object.
void CBaseTool::SetClickOperation(std::unique_ptr<CClickOperation> operation) {
  m_click = std::move(operation);
  if (m_click) m_click->ShowFeedback(nullptr);
}

void CBaseTool::SetDragOperation(std::unique_ptr<CDragOperation> operation) { m_drag = std::move(operation); }

void CBaseTool::Reset() {
  if (m_click) m_click->ShowFeedback(nullptr);
  m_click.reset();
  m_drag.reset();
  m_state = TS_Idle;
  m_idleCursor.Empty();
}
