/*
 * Carries window messages to the control a window was built for. Mouse messages take one path:
 * DispatchMouse turns the client point into a content point, finds the child under it, makes that
 * child the environment's hot control and hands it the message. The field's tip is driven by
 * m_tipInfo: Escape and the show-tip command change its dismissed flag, and UpdateFieldTip applies
 * the state to m_tip, at idle time or right after Escape. The window keeps a plain pointer to its
 * control and never deletes it, so the control must live as long as messages can arrive.
 */
#include "DocumentEditor/ControlWindow.h"

#include "DocumentEditor/FieldControl.h"
#include "Shared/ObjectSelector.h"
#include "WexApp.h"
#include "WexCmdTarget.h"
#include "WexGdi.h"

#include <QApplication>
#include <QWidget>

CControlWindow::CControlWindow(CControl* control) : m_control(control) {
  if (!control) Qel::GenerateInternalError();
}

Wex::HWND CControlWindow::CreateFor(Wex::CWindow* host) {
  return Create(host->GetSafeHwnd(), Qel::CRect(), {},
                Wex::WS_CHILD | Wex::WS_CLIPSIBLINGS | Wex::WS_CLIPCHILDREN | Wex::WS_VSCROLL | Wex::WS_HSCROLL, 0, 0);
}

// Both sizes must be zero for the early return. A client of 200 by 3 still goes on and gets a
// scroll line of 40 by 1, because 3 / 5 rounds down to 0 and the lower bound lifts it to 1.
void CControlWindow::UpdateScrollSizes() {
  if (!IsWindow()) return;
  const Qel::CRect client = GetClientRect();
  const int w = client.Width(), h = client.Height();
  if (w == 0 && h == 0) return;
  SetScrollLine({std::max(1, w / 5), std::max(1, h / 5)});
  SetScrollSize(m_control->CalcContentSize());
}

WEX_MESSAGE_MAP(CFieldControlWindow, CControlWindow,
                {Wex::MapMessage(Wex::WM_PAINT, &CFieldControlWindow::OnPaint),
                 Wex::MapMessage(Wex::WM_LBUTTONDOWN, &CFieldControlWindow::OnButtonDown),
                 Wex::MapMessage(Wex::WM_LBUTTONDBLCLK, &CFieldControlWindow::OnButtonDown),
                 Wex::MapMessage(Wex::WM_RBUTTONDOWN, &CFieldControlWindow::OnButtonDown),
                 Wex::MapMessage(Wex::WM_RBUTTONUP, &CFieldControlWindow::OnButtonUp),
                 Wex::MapMessage(Wex::WM_MOUSEMOVE, &CFieldControlWindow::OnMouseMove),
                 Wex::MapMessage(Wex::WM_MOUSELEAVE, &CFieldControlWindow::OnMouseLeave),
                 Wex::MapMessage(Wex::WM_KEYDOWN, &CFieldControlWindow::OnKeyDown),
                 Wex::MapMessage(Wex::WM_SETFOCUS, &CFieldControlWindow::OnSetFocus),
                 Wex::MapMessage(Wex::WM_DESTROY, &CFieldControlWindow::OnDestroy),
                 Wex::MapCommand(ID_FIELD_SHOW_TIP, &CFieldControlWindow::OnShowTip),
                 Wex::MapUpdateUI(ID_FIELD_SHOW_TIP, &CFieldControlWindow::OnUpdateShowTip)})

CFieldControlWindow::CFieldControlWindow(CFieldControl* control) : CControlWindow(control) {
  // m_tip is handed the address of m_tipInfo, which is declared before it and is therefore
  // destroyed after it. Keep that order of members.
  m_tip.SetTipInfo(&m_tipInfo);
}

// The window is destroyed here, while this class is still whole, so that WM_DESTROY can still
// reach OnDestroy. m_tip.Destroy may then run a second time.
CFieldControlWindow::~CFieldControlWindow() {
  m_tip.Destroy();
  if (IsWindow()) DestroyWindow();
}

CFieldControl* CFieldControlWindow::GetFieldControl() const {
  auto* field = dynamic_cast<CFieldControl*>(GetControl());
  if (!field) Qel::GenerateInternalError();
  return field;
}

void CFieldControlWindow::OnIdleUpdate() {
  CControlWindow::OnIdleUpdate();
  if (IsWindow()) UpdateFieldTip(GetSafeHwnd(), GetFieldControl(), m_tipInfo, m_tip);
}

Wex::LRESULT CFieldControlWindow::OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  Wex::CPaintDC dc(this);
  const Qel::CPoint position = GetScrollPosition();
  // Moves the origin so that the control paints in content coordinates: scrolled down by 120,
  // content at y 150 appears at client y 30.
  dc.SetViewportOrg(-position.x, -position.y);
  GetControl()->Paint(&dc);
  return 0;
}

// With the window scrolled by (0, 120), a client point (10, 30) is looked up as (10, 150). When no
// child lies there, the control itself is the target and takes that content point as its local
// one.
void CFieldControlWindow::DispatchMouse(Qel::CPoint clientPoint, Wex::UINT message) {
  CControl* control = GetControl();
  Qel::CPoint point = clientPoint + GetScrollPosition();
  Qel::CPoint local;
  CControl* target = control->ChildFromPoint(point, true, &local);
  if (!target) {
    target = control;
    local = point;
  }
  control->GetEnvironment()->SetHotControl(target);
  target->OnMouseMessage(local, message);
}

Wex::LRESULT CFieldControlWindow::OnButtonDown(Wex::UINT message, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  QWidget* focus = QApplication::focusWidget();
  // Focus that already sits in a widget inside this window is left there; calling SetFocus
  // regardless would take it away from that child on each press.
  if (!focus || (focus != GetSafeHwnd() && !GetSafeHwnd()->isAncestorOf(focus))) SetFocus();
  DispatchMouse(Wex::PointFromLParam(lParam), message);
  return 0;
}

Wex::LRESULT CFieldControlWindow::OnButtonUp(Wex::UINT message, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  DispatchMouse(Wex::PointFromLParam(lParam), message);
  return 0;
}

Wex::LRESULT CFieldControlWindow::OnMouseMove(Wex::UINT message, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  // Asked for at each move, since OnMouseLeave is what clears the hot control once the pointer has
  // gone.
  TrackMouseLeave();
  DispatchMouse(Wex::PointFromLParam(lParam), message);
  return 0;
}

Wex::LRESULT CFieldControlWindow::OnMouseLeave(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  GetControl()->GetEnvironment()->SetHotControl(nullptr);
  return 0;
}

Wex::LRESULT CFieldControlWindow::OnKeyDown(Wex::UINT, Wex::WPARAM key, Wex::LPARAM, bool& handled) {
  // Escape hides the tip at once instead of at the next idle update, and the key still goes on to
  // the field afterwards. A key that the field does not use is marked unhandled.
  if (key == Wex::VK_ESCAPE && m_tip.Exists()) {
    // A dismissed tip has no window: a second dismissal cannot come from here.
    if (m_tipInfo.dismissed) Qel::GenerateInternalError();
    m_tipInfo.dismissed = true;
    UpdateFieldTip(GetSafeHwnd(), GetFieldControl(), m_tipInfo, m_tip);
  }
  if (!GetFieldControl()->HandleKeyDown(Wex::UINT(key))) handled = false;
  return 0;
}

Wex::LRESULT CFieldControlWindow::OnSetFocus(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  // Left unhandled so that the default focus processing still runs. The environment hears of the
  // selected field first, then the top-level window, if it is an object selector.
  handled = false;
  GetControl()->GetEnvironment()->OnFieldSelected(GetControl());
  if (auto* selector = dynamic_cast<IObjectSelector*>(Wex::CWindow::FromHandlePermanent(GetSafeHwnd()->window())))
    selector->OnSelectionChanged();
  return 0;
}

Wex::LRESULT CFieldControlWindow::OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  m_tip.Destroy();
  handled = false;
  return 0;
}

// Only clears the flag. The tip itself comes back in OnIdleUpdate, so an idle pass has to be
// requested.
void CFieldControlWindow::OnShowTip() {
  m_tipInfo.dismissed = false;
  Wex::RequestIdleUpdate();
}

// The command is available only while there is a dismissed tip with errors or warnings to bring
// back.
void CFieldControlWindow::OnUpdateShowTip(Wex::CCmdUI* ui) {
  ui->Enable((m_tipInfo.state == FTS_Errors || m_tipInfo.state == FTS_Warnings) && m_tipInfo.dismissed);
}
