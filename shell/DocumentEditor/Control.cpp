/*
 * Implements the geometry, layout, invalidation, hit testing and painting shared by the controls
 * of a form. Each rectangle is relative to the parent, so methods that need window coordinates
 * climb the tree, adding offsets until they meet a control with a window, and subtract its scroll
 * position there. Painting runs the other way, from a control down to its children, moving the
 * origin at each step. The environment knows the active and the hot control, and must outlive the
 * tree because the destructor still asks it.
 */
#include "DocumentEditor/Control.h"

#include "DocumentEditor/ControlWindow.h"
#include "Tools/DCCustomizer.h"
#include "Tools/FormTools.h"
#include "Tools/ScrollTools.h"
#include "WexGdi.h"
#include "WexScrollFrame.h"

#include <QWidget>

CControl::CControl(CControlEnvironment* environment) : m_environment(environment) {
  if (!environment) Qel::GenerateInternalError();
}

CControl::~CControl() {
  if (m_environment->GetActiveControl() == this || m_environment->GetHotControl() == this)
    m_environment->OnControlDestroyed(this);
}

void CControl::OnScaleChanged() {
  for (int i = 0; i < GetChildCount(); ++i) GetChild(i)->OnScaleChanged();
}

// Takes direct children only; anything else is an internal error. Ownership passes to the caller.
std::unique_ptr<CControl> CControl::DetachChild(CControl* child) {
  const int index = IndexOf(child);
  if (index < 0) Qel::GenerateInternalError();
  return Qel::CTree<CControl>::DetachChild(index);
}

void CControl::SetRect(const Qel::CRect& rect) {
  // The root has no parent coordinates to be placed in; its rectangle is set through SetRootRect.
  if (!GetParent()) Qel::GenerateInternalError();
  if (rect != m_rect) {
    // Must be read before m_rect changes, since the visible rectangle is derived from it by
    // default.
    const Qel::CRect oldVisible = GetVisibleRect();
    m_rect = rect;
    InvalidateMovedRect(oldVisible, GetVisibleRect());
  }
  // Runs even when m_rect is unchanged, because the window's place also depends on the ancestors'
  // rectangles and scroll positions.
  if (Wex::CWindow* own = GetWindow()) {
    Wex::CWindow* host = GetParent()->FindWindow();
    if (!host) Qel::GenerateInternalError();
    const Qel::CRect wanted = GetParent()->RectToWindow(host, m_rect);
    Qel::CRect current = own->GetWindowRect();
    // The window's rectangle is in screen coordinates, while `wanted` is in the host's; only after
    // this conversion can they be compared.
    host->ScreenToClient(&current);
    if (current != wanted)
      own->SetWindowPos(nullptr, wanted.left, wanted.top, wanted.Width(), wanted.Height(),
                        Wex::SWP_NOZORDER | Wex::SWP_NOACTIVATE);
    return;
  }
  Wex::CWindow* host = FindWindow();
  if (!host || !host->IsWindow()) return;
  // The windows inside this container follow its move; their controls keep their rectangles.
  for (QObject* object : host->GetSafeHwnd()->children()) {
    auto* widget = qobject_cast<QWidget*>(object);
    // Top-level widgets, such as popups, may be children of the host too, but they do not move
    // with the form.
    if (!widget || widget->isWindow()) continue;
    Wex::CWindow* window = Wex::CWindow::FromHandlePermanent(widget);
    if (!window) continue;
    auto* controlWindow = dynamic_cast<CControlWindow*>(window);
    if (!controlWindow) Qel::GenerateInternalError();
    CControl* inner = controlWindow->GetControl();
    // Passing the unchanged rectangle skips the repaint and goes straight to moving the window.
    if (inner != this && IsAncestorOrSelf(inner)) inner->SetRect(inner->GetRect());
  }
}

// Measures from the origin to the farthest right and bottom edges: children (0, 0, 100, 20) and
// (10, 30, 80, 60) give 100 × 60.
Qel::CSize CControl::CalcContentSize() {
  Qel::CSize size;
  for (int i = 0; i < GetChildCount(); ++i) {
    const Qel::CRect r = GetChild(i)->GetRect();
    size.cx = std::max(size.cx, r.right);
    size.cy = std::max(size.cy, r.bottom);
  }
  return size;
}

void CControl::RecalcLayout(CControl* changed) {
  for (int i = 0; i < GetChildCount(); ++i) {
    CControl* child = GetChild(i);
    const bool contains = changed && child->IsAncestorOrSelf(changed);
    // Without a changed control every child is laid out. Otherwise the call follows the path down
    // to that control and then covers its whole subtree, leaving siblings alone. The loop can stop
    // at the child that contains it, since no other child can.
    if (!changed || contains || (changed && changed->IsAncestorOrSelf(child))) child->RecalcLayout(changed);
    if (contains) break;
  }
}

void CControl::ScrollIntoView(Qel::CRect rect) {
  if (auto* window = dynamic_cast<Wex::CScrollFrameWindow*>(GetWindow())) {
    const Qel::CSize total = window->GetScrollSize();
    const Qel::CRect client = window->GetClientRect();
    if (total.cx > client.Width() || total.cy > client.Height()) {
      Qel::CRect visible = client;
      visible.OffsetRect(window->GetScrollPosition());
      const Qel::CSize offset = CalcScrollToMakeVisible(visible, rect, false);
      if (offset.cx || offset.cy) window->Scroll(offset.cx, offset.cy, true);
    }
    // Read again after scrolling, so that the rectangle moves by the final position. A top of 500
    // scrolled by 450 becomes 50, and in a control at 20 the parent is asked for 70.
    const Qel::CPoint position = window->GetScrollPosition();
    rect.OffsetRect(-position.x, -position.y);
  }
  if (GetParent()) {
    rect.OffsetRect(m_rect.TopLeft());
    GetParent()->ScrollIntoView(rect);
  }
}

void CControl::Activate() {
  if (!IsActivatable()) Qel::GenerateInternalError();
}

void CControl::Deactivate() {
  if (!IsActivatable()) Qel::GenerateInternalError();
}

void CControl::EraseBackground(Wex::CDC* dc, const Qel::CRect& area) {
  Wex::CRgn region;
  region.CreateRectRgnIndirect(area);
  Qel::CRect clip;
  dc->GetClipBox(&clip);
  for (int i = 0; i < GetChildCount(); ++i) {
    CControl* child = GetChild(i);
    const Qel::CRect r = child->GetRect();
    // Opaque children fill their own background, so they are cut out and not painted twice. Those
    // outside the clip need no cut, as nothing is drawn there.
    if (!child->IsOpaque() || !r.Intersects(clip)) continue;
    Wex::CRgn cut;
    cut.CreateRectRgnIndirect(r);
    region.CombineRgn(&region, &cut, Wex::RGN_DIFF);
  }
  const Wex::COLORREF color = GetBackgroundColor();
  for (const QRect& part : region.Region()) dc->FillSolidRect(Qel::CRect(part), color);
}

Wex::COLORREF CControl::GetBackgroundColor() const { return Wex::GetSysColor(Wex::COLOR_BTNFACE); }

Qel::CRect CControl::GetClientRect() const {
  if (Wex::CWindow* window = GetWindow()) {
    if (auto* scrolling = dynamic_cast<Wex::CScrollFrameWindow*>(window)) return scrolling->GetClientRect();
    return window->GetClientRect();
  }
  return {0, 0, m_rect.Width(), m_rect.Height()};
}

Wex::CWindow* CControl::FindWindow() const {
  for (const CControl* control = this; control; control = control->GetParent())
    if (Wex::CWindow* window = control->GetWindow()) return window;
  return nullptr;
}

Qel::CRect CControl::RectToWindow(Wex::CWindow* window, Qel::CRect rect) const {
  for (const CControl* control = this; control; control = control->GetParent()) {
    // The walk ends before adding this control's own rectangle, which lies in its parent's
    // coordinates and not in its window. A window that belongs to neither the control nor an
    // ancestor ends in the internal error.
    if (window && control->GetWindow() == window) {
      const Qel::CPoint position = control->GetScrollPosition();
      rect.OffsetRect(-position.x, -position.y);
      return rect;
    }
    rect.OffsetRect(control->m_rect.TopLeft());
  }
  Qel::GenerateInternalError();
}

void CControl::InvalidateRect(Qel::CRect rect) {
  for (CControl* control = this; control; control = control->GetParent()) {
    if (Wex::CWindow* window = control->GetWindow()) {
      Qel::CRect inWindow = rect;
      const Qel::CPoint position = control->GetScrollPosition();
      inWindow.OffsetRect(-position.x, -position.y);
      if (window->IsWindow()) window->InvalidateRect(&inWindow, true);
      // A control with its own window goes on to the next window above, because the frame around
      // it is painted there. An ancestor's window ends the walk.
      if (control != this) return;
    }
    rect.OffsetRect(control->m_rect.TopLeft());
  }
}

void CControl::Invalidate() {
  const Qel::CRect visible = GetVisibleRect();
  Qel::CRect rect(0, 0, visible.Width(), visible.Height());
  // The parent's margin is included so that a frame drawn around the control is repainted with it.
  const Qel::CSize margin = GetParent() ? GetParent()->GetChildMargin(this) : Qel::CSize();
  rect.InflateRect(margin.cx, margin.cy);
  InvalidateRect(rect);
}

void CControl::InvalidateMovedRect(const Qel::CRect& oldRect, const Qel::CRect& newRect) {
  CControl* parent = GetParent();
  if (!parent) return;
  const Qel::CSize m = parent->GetChildMargin(this);
  auto invalidate = [&](Qel::CRect r) {
    r.InflateRect(m.cx, m.cy);
    parent->InvalidateRect(r);
  };
  if (oldRect.TopLeft() != newRect.TopLeft()) {
    invalidate(oldRect);
    invalidate(newRect);
    return;
  }
  // With the corner unchanged, only the strips at the right and bottom differ. Growing from 100 ×
  // 20 to 140 × 20 repaints 100 to 140, widened by the margin, which also covers the old right
  // frame.
  invalidate({std::min(oldRect.right, newRect.right), oldRect.top, std::max(oldRect.right, newRect.right),
              std::max(oldRect.bottom, newRect.bottom)});
  invalidate({oldRect.left, std::min(oldRect.bottom, newRect.bottom), std::min(oldRect.right, newRect.right),
              std::max(oldRect.bottom, newRect.bottom)});
}

// The first child in list order that contains the point wins. A deep search answers the innermost
// control, and localPoint is set once, in that control's coordinates.
CControl* CControl::ChildFromPoint(Qel::CPoint point, bool deep, Qel::CPoint* localPoint) {
  for (int i = 0; i < GetChildCount(); ++i) {
    CControl* child = GetChild(i);
    const Qel::CRect r = child->GetRect();
    if (!r.PtInRect(point)) continue;
    // Windows receive their own mouse input.
    if (child->GetWindow()) Qel::GenerateInternalError();
    const Qel::CPoint inner(point.x - r.left, point.y - r.top);
    if (deep)
      if (CControl* deeper = child->ChildFromPoint(inner, true, localPoint)) return deeper;
    if (localPoint) *localPoint = inner;
    return child;
  }
  return nullptr;
}

bool CControl::IsAncestorOrSelf(const CControl* other) const {
  for (const CControl* control = other; control; control = control->GetParent())
    if (control == this) return true;
  return false;
}

void CControl::Paint(Wex::CDC* dc) {
  Qel::CRect area = GetClientRect();
  // The background is filled in content coordinates, so the visible area is shifted by the scroll
  // position.
  area.OffsetRect(GetScrollPosition());
  if (IsOpaque()) EraseBackground(dc, area);
  PaintChildren(dc);
  Draw(dc);
}

void CControl::PaintChildren(Wex::CDC* dc) {
  // The active child is painted after its siblings, so that their frames do not cover its own.
  CControl* active = m_environment->GetActiveControl();
  CControl* last = nullptr;
  for (int i = 0; i < GetChildCount(); ++i) {
    CControl* child = GetChild(i);
    if (child == active)
      last = child;
    else
      PaintChild(dc, child);
  }
  if (last) PaintChild(dc, last);
}

void CControl::PaintChild(Wex::CDC* dc, CControl* child) {
  if (!child || child->GetParent() != this) Qel::GenerateInternalError();
  const Qel::CRect visible = child->GetVisibleRect();
  Qel::CRect clip;
  dc->GetClipBox(&clip);
  // A long form has most of its children outside the band being painted: their frames, which ask the engine for
  // the value's errors, are left out with them. The frames stand at most a pen's width outside the margin.
  Qel::CRect decorated = visible;
  const Qel::CSize margin = GetChildMargin(child), edge = GetEdgeSize();
  decorated.InflateRect(margin.cx + 2 * edge.cx + 2, margin.cy + 2 * edge.cy + 2);
  if (decorated.Intersects(clip)) DrawChildDecoration(dc, child);
  // A child with a window paints itself; its parent draws only the decoration above.
  if (child->GetWindow() || !visible.Intersects(clip)) return;
  CDCCustomizer state(dc);
  // Moving the origin lets the child paint in its own coordinates, starting at 0, 0.
  state.OffsetViewportOrg(visible.left, visible.top);
  child->Paint(dc);
}
