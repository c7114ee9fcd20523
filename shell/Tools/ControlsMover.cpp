/*
 * Records how far each control lies from the right and bottom edges of its parent, then recomputes
 * the rectangles from those distances whenever MoveControls runs. Controls are kept by id and
 * looked up on each run, so the ids must stay valid in the parent.
 */
#include "ControlsMover.h"

using namespace Wex;

CControlsMover::CControlsMover(CWindow* parent, const CTableEntry* table) : m_parent(parent) {
  QEL_ASSERT(m_parent && m_parent->IsWindow());
  for (const CTableEntry* e = table; e && e->flags != 0; ++e) AddControl(e->controlId, e->flags);
}

Qel::CRect CControlsMover::ControlRect(HWND control) const {
  // In the parent's client coordinates, however deep the control sits.
  Qel::CRect rect(QRect(control->mapTo(m_parent->GetSafeHwnd(), QPoint(0, 0)), control->size()));
  return rect;
}

void CControlsMover::AddControl(int controlId, unsigned flags) {
  QEL_ASSERT(m_parent && m_parent->IsWindow());
  HWND control = m_parent->GetDlgItem(UINT(controlId));
  QEL_ASSERT(control);
  const Qel::CRect client = m_parent->GetClientRect();
  const Qel::CRect rect = ControlRect(control);
  // These distances are the fixed reference, so the control must be in its designed place when it
  // is added.
  m_entries.push_back({controlId, flags, client.right - rect.right, client.bottom - rect.bottom});
}

void CControlsMover::MoveControls() {
  const Qel::CRect client = m_parent->GetClientRect();
  // With an empty client area the subtractions below would push controls to negative positions.
  if (client.IsRectEmpty()) return;
  std::vector<std::pair<HWND, Qel::CRect>> moves;
  moves.reserve(m_entries.size());
  for (const CEntry& e : m_entries) {
    HWND control = m_parent->GetDlgItem(UINT(e.controlId));
    QEL_ASSERT(control && IsWindow(control));
    Qel::CRect rect = ControlRect(control);
    if (e.flags & CM_RIGHT) {
      // With a distance of 20 and a client width grown from 200 to 260, a control spanning 100 to
      // 180 gets right edge 240. Its left edge moves to 160, or stays at 100 with CM_LEFT, which
      // stretches it.
      const int right = client.right - e.rightDistance;
      if (!(e.flags & CM_LEFT)) rect.left += right - rect.right;
      rect.right = right;
    }
    if (e.flags & CM_BOTTOM) {
      const int bottom = client.bottom - e.bottomDistance;
      if (!(e.flags & CM_TOP)) rect.top += bottom - rect.bottom;
      rect.bottom = bottom;
    }
    moves.emplace_back(control, rect);
  }
  // All moves first, then one redraw of each control.
  for (const auto& [control, rect] : moves) {
    // setGeometry expects coordinates of the direct parent, which may be nested inside the dialog.
    const QPoint topLeft = control->parentWidget()->mapFrom(m_parent->GetSafeHwnd(), rect.TopLeft().Q());
    control->setGeometry(QRect(topLeft, rect.Size().Q()));
  }
  for (const auto& [control, rect] : moves)
    if (IsWindow(control)) control->repaint();
}
