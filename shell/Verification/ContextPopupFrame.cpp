/*
 * Turns rectangles in bitmap pixels into a popup in device pixels and paints the page image
 * through them. Create does the geometry once: it trims the source rectangle, places the window
 * from the mark and rewrites m_markRect from bitmap to client pixels, so OnPaint works from stored
 * results. After that messages drive the popup: FilterMessage measures how far the pointer has
 * travelled, and the key and button handlers close it. A second Create on the same object would
 * scale a mark that is already scaled.
 */
#include "Verification/ContextPopupFrame.h"

#include "QelError.h"
#include "QelSetup.h"
#include "Views/VerificationObjectControl.h"
#include "Services/VerificationSettingsAccess.h"
#include "WexGdi.h"
#include "WexWindow.h"

#include <QPainter>
#include <QWidget>
#include <cmath>

namespace {

// Bitmap pixels to device pixels: down for the start of a rectangle, up for its end.
int64_t ScaleDown(int64_t value, const Qel::rational& s) {
  // C++ division cuts towards zero, so a negative inexact quotient is lowered by one to get a true
  // floor. At s = 6/25, 10 gives 60/25 and so 2, while -10 gives -2 from the division and -3 after
  // the correction.
  const int64_t num = value * s.Numerator(), den = s.Denominator();
  int64_t q = num / den;
  if (num % den != 0 && (num < 0) != (den < 0)) --q;
  return q;
}
// Negating before and after turns the floor into a ceiling: 10 at 6/25 becomes -(-3) = 3.
int64_t ScaleUp(int64_t value, const Qel::rational& s) { return -ScaleDown(-value, s); }

// Rounds outwards on each side, so a pixel that is covered in part still belongs to the device
// rectangle.
Qel::CRect ToDevice(const Qel::CRect& r, const Qel::rational& s) {
  return Qel::CRect(int(ScaleDown(r.left, s)), int(ScaleDown(r.top, s)), int(ScaleUp(r.right, s)),
                    int(ScaleUp(r.bottom, s)));
}

}  // namespace

WEX_MESSAGE_MAP(CContextPopupFrame, CPopupFrame,
                {Wex::MapMessage(Wex::WM_PAINT, &CContextPopupFrame::OnPaint),
                 Wex::MapMessage(Wex::WM_KEYDOWN, &CContextPopupFrame::OnKeyDown),
                 Wex::MapMessage(Wex::WM_CHAR, &CContextPopupFrame::OnChar),
                 Wex::MapMessage(Wex::WM_LBUTTONDOWN, &CContextPopupFrame::OnButtonDown),
                 Wex::MapMessage(Wex::WM_RBUTTONDOWN, &CContextPopupFrame::OnButtonDown)})

CContextPopupFrame::CContextPopupFrame(FormsController::IVerificationObject* source, const Qel::CRect& sourceRect,
                                       const Qel::CRect& markRect, int64_t zoomNumerator, int64_t zoomDenominator)
    : CPopupFrame(false, false),
      m_source(source),
      m_sourceRect(sourceRect),
      m_markRect(markRect),
      m_zoomNumerator(zoomNumerator),
      m_zoomDenominator(zoomDenominator) {}

bool CContextPopupFrame::Create(Wex::CWindow* owner, int x, int y) {
  // The zoom must be positive because Create also divides by the scale made from it.
  if (!owner || !m_source || m_zoomDenominator <= 0 || m_zoomNumerator <= 0)
    Qel::GenerateInternalError("Verification\\ContextPopupFrame", __LINE__);
  m_owner = owner;
  m_bitmap = m_source->GetImageBitmap();
  // Points are 1/72 inch, so device pixels per bitmap pixel are zoom × 72 / resolution. A zoom of
  // 2 on a 144 dpi image gives 1.
  const Qel::rational s =
      Qel::rational(m_zoomNumerator, m_zoomDenominator) * Qel::rational(72) / VerificationImageResolution(m_bitmap);
  // A third of the screen around the character, in bitmap pixels.
  const Qel::CPoint centre = m_markRect.CenterPoint();
  // Multiplying by 1/s goes from screen to bitmap pixels. A 1920 pixel wide screen at s = 1/2
  // gives 640, then 1280, so 640 bitmap pixels on either side of the centre.
  const int64_t halfWidth = ScaleDown(Wex::GetSystemMetrics(Wex::SM_CXSCREEN) / 3, Qel::rational(1) / s) / 2;
  const int64_t halfHeight = ScaleDown(Wex::GetSystemMetrics(Wex::SM_CYSCREEN) / 3, Qel::rational(1) / s) / 2;
  // A QRect built from two points includes the second one, hence the -1.
  const QRect area(QPoint(centre.x - int(halfWidth), centre.y - int(halfHeight)),
                   QPoint(centre.x + int(halfWidth) - 1, centre.y + int(halfHeight) - 1));
  m_sourceRect = Qel::CRect(m_sourceRect.Q().intersected(area).intersected(m_bitmap.rect()));

  Qel::CRect window(0, 0, m_sourceRect.Width(), m_sourceRect.Height());
  // Moves the origin to the mark's corner before scaling, so that the offset by (x, y) puts that
  // corner where the owner shows it. With the mark 50 pixels inside the source at s = 1/2, the
  // popup starts 25 pixels left of x.
  window.OffsetRect(-(m_markRect.left - m_sourceRect.left), -(m_markRect.top - m_sourceRect.top));
  window = ToDevice(window, s);
  window.OffsetRect(x, y);
  window = Wex::AdjustRectToMonitor(window, owner->GetSafeHwnd());
  // Makes room for the one-pixel border that OnPaint draws around the image.
  window.InflateRect(1, 1);

  // The mark is taken relative to the trimmed source rectangle, not to the screen, so it stays
  // right when the window was moved to fit the monitor.
  Qel::CRect mark = m_markRect;
  mark.OffsetRect(-m_sourceRect.left, -m_sourceRect.top);
  m_markRect = ToDevice(mark, s);

  if (!CPopupFrame::Create(owner->GetSafeHwnd(), window, {}, Wex::WS_POPUP | Wex::WS_VISIBLE | Wex::WS_BORDER,
                           Wex::WS_EX_TOPMOST))
    return false;
  GetSafeHwnd()->setGeometry(window.Q());
  GetSafeHwnd()->setFocusPolicy(Qt::StrongFocus);
  // Without tracking Qt reports mouse moves only while a button is held, and FilterMessage needs
  // the others too.
  GetSafeHwnd()->setMouseTracking(true);
  GetSafeHwnd()->show();
  GetSafeHwnd()->activateWindow();
  GetSafeHwnd()->setFocus();
  return true;
}

// The first move seen sets the reference point, and later moves are measured from it, so slow
// drift adds up. From x = 500, 510 keeps the popup open and 511 closes it. Screen coordinates are
// used because the message may belong to another window.
bool CContextPopupFrame::FilterMessage(Wex::MSG* msg) {
  if (msg->message == Wex::WM_MOUSEMOVE && msg->hwnd) {
    const QPoint global = msg->hwnd->mapToGlobal(Wex::PointFromLParam(msg->lParam).Q());
    const Qel::CPoint point(global.x(), global.y());
    if (m_firstMousePoint == Qel::CPoint(INT_MIN, INT_MIN)) {
      m_firstMousePoint = point;
    } else if (std::abs(point.x - m_firstMousePoint.x) > MouseSlack ||
               std::abs(point.y - m_firstMousePoint.y) > MouseSlack) {
      ClosePopup();
    }
  }
  return CPopupFrame::FilterMessage(msg);
}

Wex::LRESULT CContextPopupFrame::OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  Wex::CPaintDC dc(this);
  QPainter& painter = *dc.GetPainter();
  const QRect whole = GetSafeHwnd()->rect();
  // The border is the popup's own: the window library's popups have none.
  painter.fillRect(whole, Qt::black);
  const QRect client = whole.adjusted(1, 1, -1, -1);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  // An empty source rectangle leaves the inside black.
  if (!m_sourceRect.IsRectEmpty()) painter.drawImage(client, m_bitmap, m_sourceRect.Q());
  const CVerificationColorScheme& colors = VerificationColors();
  const QRect mark = m_markRect.Q().translated(1, 1);
  // Ink stays black; the paper of the character takes the fill colour inside a frame of the selection colour.
  painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
  painter.fillRect(mark, Qel::CCacheSetupColor::FromColorRef(colors.ContextFillColor));
  const QColor frame = Qel::CCacheSetupColor::FromColorRef(colors.ContextSelectionColor);
  // These one-pixel strips lie inside the mark, and the AND also applies to the fill beneath them.
  painter.fillRect(QRect(mark.left(), mark.top(), mark.width(), 1), frame);
  painter.fillRect(QRect(mark.left(), mark.bottom(), mark.width(), 1), frame);
  painter.fillRect(QRect(mark.left(), mark.top() + 1, 1, mark.height() - 2), frame);
  painter.fillRect(QRect(mark.right(), mark.top() + 1, 1, mark.height() - 2), frame);
  return 0;
}

Wex::LRESULT CContextPopupFrame::OnKeyDown(Wex::UINT message, Wex::WPARAM wParam, Wex::LPARAM lParam, bool&) {
  // The window that opened the popup may be gone by now, so it is checked before the key is sent
  // on.
  if (wParam != Wex::VK_RETURN && wParam != Wex::VK_ESCAPE && m_owner && m_owner->IsWindow())
    m_owner->SendMessage(message, wParam, lParam);
  ClosePopup();
  return 0;
}

Wex::LRESULT CContextPopupFrame::OnChar(Wex::UINT message, Wex::WPARAM wParam, Wex::LPARAM lParam, bool&) {
  // The character of the key that closed the popup belongs to the owner as well.
  if (wParam != 13 && wParam != 27 && m_owner && m_owner->IsWindow()) m_owner->SendMessage(message, wParam, lParam);
  return 0;
}

Wex::LRESULT CContextPopupFrame::OnButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  ClosePopup();
  return 0;
}
