/*
 * Shows the zoom text on a one-button tool bar held by a rebar, and opens a menu of zoom choices
 * from the button's arrow. Creation looks for a parent that is both a frame window and a scale
 * control host; its work-area window then receives the chosen commands. SetScale changes the text,
 * measures the button and passes the new width to the host, which lays out the frame. That width
 * is shared by the process, so a later control starts from the last one measured.
 */
#include "ScaleControl.h"

#include "ResourceLibrary.h"
#include "WexMenu.h"
#include "WexToolBarButtons.h"

#include <QMenu>
#include <QLayout>
#include <QToolBar>
#include <algorithm>

namespace {

// The starting width, used until a SetScale with a new text replaces it by a measured one.
int g_scaleButtonWidth = 120;
const Qel::CSize kImageSize(12, 12);
const Qel::CUnicodeString kInitialText = "-----";

}  // namespace

WEX_MESSAGE_MAP(CScaleControlCtrl, Wex::CToolBar,
                {Wex::MapReflectedMessage(Wex::WM_NOTIFY, &CScaleControlCtrl::OnNotifyReflect),
                 Wex::MapMessage(Wex::WM_WINDOWPOSCHANGING, &CScaleControlCtrl::OnWindowPosChanging)})

CScaleControlCtrl::CScaleControlCtrl() = default;
CScaleControlCtrl::~CScaleControlCtrl() = default;

int CScaleControlCtrl::GetScaleButtonWidth() { return g_scaleButtonWidth; }

Wex::HWND CScaleControlCtrl::Create(Wex::HWND parent) {
  Wex::HWND hwnd = Wex::CWindow::Create(parent, Qel::CRect(0, 0, 0, 0), {}, 0x56003941);
  if (!hwnd) return nullptr;
  SetLabelMode(LM_Beside);
  auto* bar = static_cast<QToolBar*>(hwnd);
  bar->setIconSize(kImageSize.Q());
  // The row is only as high as a scroll bar: without the tool bar's own margins the button and its text fit in it.
  bar->setStyleSheet(
      QStringLiteral("QToolBar { border: 0px; padding: 0px; margin: 0px; spacing: 0px; }"
                     "QToolButton { padding: 0px 2px; margin: 0px; }"));
  if (QLayout* layout = bar->layout()) layout->setContentsMargins(0, 0, 0, 0);

  m_images.Create(kImageSize.cx, kImageSize.cy, Wex::ILC_COLOR32 | Wex::ILC_MASK, 0, 1);
  const Wex::CBitmap strip(Res::GetResourceLibrary().LoadBitmap("IDR_PM_VIEW_SCALE_32"), true);
  m_images.AddMasked(&strip, Wex::RGB(0, 0, 0));

  Wex::TBBUTTON button;
  button.iBitmap = 0;
  button.idCommand = kScaleCommand;
  button.fsState = Wex::TBSTATE_ENABLED;
  button.fsStyle = Wex::BTNS_SHOWTEXT | Wex::BTNS_AUTOSIZE | Wex::BTNS_DROPDOWN | Wex::BTNS_GROUP;
  button.text = kInitialText;
  Wex::InsertToolBarButton(*this, 0, button, &m_images);
  ResizeToIdealSize();

  Wex::CWindow* parentWindow = Wex::CWindow::FromHandlePermanent(parent);
  auto* frame = dynamic_cast<Wex::CFrameWindow*>(parentWindow);
  auto* host = dynamic_cast<IScaleControlHost*>(parentWindow);
  // Both casts must succeed; otherwise m_frame and m_commandTarget stay null, menu choices are
  // sent nowhere and no extent is reported.
  if (frame && host) {
    m_frame = host;
    // Read once, so the frame must already have its work-area window when the control is created.
    m_commandTarget = frame->GetWorkAreaWindow();
    // The frame routes to its work-area view first, so a click reaches the view.
    SetNotifyTarget(frame);
  }
  Wex::SetToolBarButtonSize(*this, Qel::CSize(g_scaleButtonWidth, Wex::GetSystemMetrics(Wex::SM_CYHSCROLL)));
  return hwnd;
}

Qel::CSize CScaleControlCtrl::CalcIdealSize() const {
  return Qel::CSize(GetIdealSize().width(), Wex::GetSystemMetrics(Wex::SM_CYHSCROLL));
}

void CScaleControlCtrl::ResizeToIdealSize() {
  const Qel::CSize size = CalcIdealSize();
  GetSafeHwnd()->resize(size.cx, size.cy);
}

void CScaleControlCtrl::SetScale(const Qel::CUnicodeString& text) {
  if (!IsWindow() || GetButtonCount() == 0) return;
  // An unchanged text stops here, which spares the frame a new layout.
  if (GetButtonText(kScaleCommand) == text) return;
  SetButtonText(GetItemID(0), text);
  ResizeToIdealSize();
  // The previous shared width is requested first; the width the button then really has is read
  // back and becomes the shared one.
  Wex::SetToolBarButtonSize(*this, Qel::CSize(g_scaleButtonWidth, Wex::GetSystemMetrics(Wex::SM_CYHSCROLL)));
  g_scaleButtonWidth = Wex::GetToolBarItemRect(*this, 0).Width();
  // The frame is given the rebar, not this tool bar, as the child whose extent changed. m_owner is
  // null until CScaleControl::Create has finished its setup.
  if (m_frame && m_owner) m_frame->SetChildExtent(m_owner, g_scaleButtonWidth);
}

// Takes only the arrow's drop-down notification; clearing handled leaves the others to further
// processing.
Wex::LRESULT CScaleControlCtrl::OnNotifyReflect(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool& handled) {
  const auto* header = reinterpret_cast<const Wex::NMHDR*>(lParam);
  if (!header || header->code != Wex::TBN_DROPDOWN) {
    handled = false;
    return 0;
  }
  OnDropDown();
  return 0;
}

void CScaleControlCtrl::OnDropDown() {
  Qel::CRect button = Wex::GetToolBarItemRect(*this, 0);
  ClientToScreen(&button);
  Wex::CMenu menu;
  menu.LoadPopup("IDR_PM_VIEW_SCALE_CONTROL_LOCAL", 0);
  // The menu opens above the button, its bottom at the button's top.
  const int height = menu.GetQMenu()->sizeHint().height();
  // With TPM_RETURNCMD the choice comes back as the result, 0 when the menu is dismissed, and has
  // to be sent on by hand. A button top at 700 and a menu 180 high open the menu at 520.
  const Wex::UINT command = menu.TrackPopupMenu(Wex::TPM_RETURNCMD, Qel::CPoint(button.left, button.top - height),
                                                dynamic_cast<Wex::CFrameWindow*>(m_frame));
  if (command != 0 && m_commandTarget && m_commandTarget->IsWindow())
    m_commandTarget->SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(command, 0), 0);
}

// Edits the proposed position in place and leaves the message unhandled, so that normal processing
// continues with the changed values.
Wex::LRESULT CScaleControlCtrl::OnWindowPosChanging(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool& handled) {
  handled = false;
  auto* pos = reinterpret_cast<Wex::WINDOWPOS*>(lParam);
  // Without a button there is no item 0 to measure, so the position stays as proposed.
  if (!pos || !IsWindow() || GetButtonCount() == 0) return 0;
  const int scrollHeight = Wex::GetSystemMetrics(Wex::SM_CYHSCROLL);
  // Half the height difference plus 3: a button 23 high beside a scroll bar of 17 moves the bar
  // down by 6.
  pos->y += (Wex::GetToolBarItemRect(*this, 0).Height() - scrollHeight) / 2 + 3;
  // The tool bar is a child of the frame itself, in the frame's bottom row: the shift must not carry it past the
  // frame's bottom edge, where the zoom's text would be cut.
  if (const QWidget* parent = GetSafeHwnd()->parentWidget()) {
    // The proposed height counts only when the message carries a size; otherwise the current
    // height is used.
    const int height = (pos->flags & Wex::SWP_NOSIZE) || pos->cy <= 0 ? GetSafeHwnd()->height() : pos->cy;
    // In a parent 300 high, a bar of 17 asked to y 290 ends at 283; a bar taller than its parent
    // ends at 0.
    pos->y = std::max(0, std::min(pos->y, parent->height() - height));
  }
  if (m_frame && m_commandTarget) pos->hwndInsertAfter = m_frame->GetScrollController(1);
  return 0;
}

// ---------------------------------------------------------------------------------------------- rebar

CScaleControl::CScaleControl() = default;
CScaleControl::~CScaleControl() = default;

Wex::HWND CScaleControl::Create(Wex::HWND parent, int) {
  Wex::HWND hwnd = Wex::CReBar::Create(parent, 0x5600A748);
  if (!hwnd) return nullptr;
  // The tool bar is given the rebar's parent, not the rebar, because its Create looks for the
  // frame and host in that window.
  m_ctrl.Create(parent);
  AddBand(&m_ctrl, 0, Wex::RBBS_USECHEVRON | Wex::RBBS_VARIABLEHEIGHT | Wex::RBBS_BREAK);
  m_ctrl.m_owner = this;
  return hwnd;
}
