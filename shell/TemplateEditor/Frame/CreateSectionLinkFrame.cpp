/*
 * Shows one line of text that behaves like a link and posts a command to the parent when pressed.
 * Create measures the prompt into m_linkRect, which painting, hit testing and invalidation then
 * share, so it has to run before the others mean anything. Mouse moves and the mouse leaving set
 * m_isHot, and that flag decides the underline, the cursor and whether a press counts.
 */
#include "TemplateEditor/Frame/CreateSectionLinkFrame.h"

#include "QelGeometry.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "Tools/FormTools.h"
#include "WexGdi.h"

#include <QWidget>
#include <memory>

namespace {

constexpr const char* kLinkPromptKey = "MSG_SH_ADD_NEW_PAGE_PROMPT";
// Measuring and painting share these flags so that the measured rectangle fits the drawn text.
// DT_NOPREFIX keeps an ampersand in the prompt from turning into an underline.
constexpr Wex::UINT kLinkTextFormat = Wex::DT_SINGLELINE | Wex::DT_VCENTER | Wex::DT_NOPREFIX;

// The form-layout scale the prompt is drawn at. A stored value of zero or below would make the text vanish or
// divide by zero; it counts as no scaling.
Qel::rational LinkFontScale() {
  const Qel::rational scale =
      Qel::CSetup<Qel::rational>("Shell\\FormLayout", "FormLayoutScale", Qel::rational(1)).Get();
  if (scale.Denominator() <= 0 || scale.Numerator() <= 0) return Qel::rational(1);
  return scale;
}

}  // namespace

WEX_MESSAGE_MAP(CCreateSectionLinkFrame, Wex::CWindow,
                {Wex::MapMessage(Wex::WM_PAINT, &CCreateSectionLinkFrame::OnPaint),
                 Wex::MapMessage(Wex::WM_MOUSEMOVE, &CCreateSectionLinkFrame::OnMouseMove),
                 Wex::MapMessage(Wex::WM_LBUTTONDOWN, &CCreateSectionLinkFrame::OnLButtonDown),
                 Wex::MapMessage(Wex::WM_MOUSELEAVE, &CCreateSectionLinkFrame::OnMouseLeaveMessage)})

CCreateSectionLinkFrame::CCreateSectionLinkFrame() = default;
CCreateSectionLinkFrame::~CCreateSectionLinkFrame() = default;

QWidget* CCreateSectionLinkFrame::CreateHandleWidget(QWidget* parent) {
  QWidget* widget = Wex::CWindow::CreateHandleWidget(parent);
  widget->setAttribute(Qt::WA_StyledBackground);
  widget->setStyleSheet(QStringLiteral("background-color: %1; border: 1px inset %2;")
                            .arg(Wex::ToQColor(Wex::GetSysColor(Wex::COLOR_3DFACE)).name(),
                                 Wex::ToQColor(Wex::GetSysColor(Wex::COLOR_3DDKSHADOW)).name()));
  widget->setCursor(Qt::ArrowCursor);
  // Without tracking, Qt reports moves only while a button is held, and the link would not react
  // to the pointer passing over it.
  widget->setMouseTracking(true);
  return widget;
}

Wex::HFONT CCreateSectionLinkFrame::CreateLinkFont() const {
  std::unique_ptr<Wex::CDC> screen = Wex::CDC::CreateDisplayDC();
  const int dpi = screen ? screen->GetDeviceCaps(Wex::LOGPIXELSX) : 96;
  const Qel::rational scale = LinkFontScale();
  CFontDescription description("Arial", 10, m_isHot ? CFontDescription::Underline : 0);
  // The fraction is dpi / 72 times the layout scale: 96 dpi at a scale of 3/2 gives 288 / 144,
  // twice the size. The products are formed in 64 bits so that a large scale does not overflow an
  // int.
  return CreateScaledFont(description, int64_t(dpi) * scale.Numerator(), int64_t(72) * scale.Denominator());
}

Wex::HWND CCreateSectionLinkFrame::Create(Wex::HWND parent) {
  Wex::HWND window =
      Wex::CWindow::Create(parent, Qel::CRect(), {}, Wex::WS_CHILD | Wex::WS_VISIBLE, Wex::WS_EX_CLIENTEDGE);
  if (!window) return nullptr;
  std::unique_ptr<Wex::CDC> dc = Wex::CDC::CreateDisplayDC();
  Wex::HFONT font = CreateLinkFont();
  Wex::HFONT previous = dc->SelectObject(font);
  Qel::CRect measured;
  // DT_CALCRECT fills in the rectangle and draws nothing.
  dc->DrawText(Qel::GetMessageText(kLinkPromptKey), &measured, Wex::DT_CALCRECT | kLinkTextFormat);
  // The font is deselected before it is deleted, since GDI does not allow deleting a font that a
  // device context still holds.
  dc->SelectObject(previous);
  Wex::DeleteObject(font);
  m_linkRect = Qel::CRect(5, 5, 5 + measured.Width(), 5 + measured.Height());
  return window;
}

Wex::LRESULT CCreateSectionLinkFrame::OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  Wex::CPaintDC dc(this);
  Wex::HFONT font = CreateLinkFont();
  Wex::HFONT previousFont = dc.SelectObject(font);
  const Wex::COLORREF previousColor = dc.SetTextColor(Wex::GetSysColor(Wex::COLOR_HOTLIGHT));
  const int previousMode = dc.SetBkMode(Wex::TRANSPARENT);
  Qel::CRect rect = m_linkRect;
  dc.DrawText(Qel::GetMessageText(kLinkPromptKey), &rect, kLinkTextFormat);
  dc.SetTextColor(previousColor);
  dc.SetBkMode(previousMode);
  dc.SelectObject(previousFont);
  Wex::DeleteObject(font);
  return 0;
}

Wex::LRESULT CCreateSectionLinkFrame::OnMouseMove(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool& handled) {
  TrackMouseLeave();
  // Each half of lParam is a signed 16-bit coordinate: 0xFFFF has to be read as -1, not 65535,
  // when the pointer is left of or above the window.
  const Qel::CPoint at(short(lParam & 0xFFFF), short((lParam >> 16) & 0xFFFF));
  const bool hot = m_linkRect.PtInRect(at);
  if (hot != m_isHot) {
    m_isHot = hot;
    // The background is erased too, because the text is drawn transparently and an old underline
    // would otherwise stay visible.
    InvalidateRect(&m_linkRect, true);
  }
  if (QWidget* widget = GetSafeHwnd()) widget->setCursor(m_isHot ? Qt::PointingHandCursor : Qt::ArrowCursor);
  handled = false;
  return 0;
}

Wex::LRESULT CCreateSectionLinkFrame::OnLButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  if (m_isHot) {
    // The press relies on the hot state left by the last move. The command is posted, so this
    // handler has returned before the parent acts on it.
    if (Wex::HWND parent = GetParent()) Wex::PostMessage(parent, Wex::WM_COMMAND, ID_NEW_SECTION, 0);
  }
  handled = false;
  return 0;
}

Wex::LRESULT CCreateSectionLinkFrame::OnMouseLeave() {
  if (m_isHot) {
    m_isHot = false;
    InvalidateRect(&m_linkRect, true);
    if (QWidget* widget = GetSafeHwnd()) widget->setCursor(Qt::ArrowCursor);
  }
  return 0;
}
