/*
 * Draws the page behind the object under verification, and lets painting drive the rest. A paint
 * asks the frame for its current object, scrolls to it if needed, composes the picture in an
 * off-screen buffer and copies that to the window. Page pixels times m_zoom give scaled pixels,
 * and m_scroll less the centring offset turns those into client pixels. A change of object, pane
 * size or fit mode raises m_needsPositioning, which the next paint uses up. Dragging and the wheel
 * move m_scroll directly and save the page point in the middle, so that a later change of scale
 * can return to it.
 */
#include "Verification/VerificationContextView.h"

#include "EngineObjects.h"
#include "EngineResults.h"
#include "QelError.h"
#include "QelSetup.h"
#include "Verification/ContextImageBitmap.h"
#include "Verification/FieldVerificationView.h"
#include "Verification/TextCuttingControl.h"
#include "Verification/VerificationFrame.h"
#include "Verification/VerificationSession.h"
#include "Services/VerificationSettingsAccess.h"
#include "WexApp.h"
#include "WexDataTransfer.h"
#include "WexGdi.h"
#include "WexMenu.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <algorithm>
#include <cmath>

using namespace FormsController;

namespace {

const char* const contextSource = "Verification\\VerificationContextView";

// The lowest byte is red: 0x00FF8000 gives red 0, green 128, blue 255.
QColor ContextColor(uint32_t colorRef) {
  return QColor(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
}

QRect ContextRect(const Qel::CRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

}  // namespace

WEX_MESSAGE_MAP(CVerificationContextView, Wex::CFrameWindow,
                {Wex::MapMessage(Wex::WM_PAINT, &CVerificationContextView::OnPaint),
                 Wex::MapMessage(Wex::WM_SIZE, &CVerificationContextView::OnSize),
                 Wex::MapMessage(Wex::WM_LBUTTONDOWN, &CVerificationContextView::OnLButtonDown),
                 Wex::MapMessage(Wex::WM_LBUTTONUP, &CVerificationContextView::OnLButtonUp),
                 Wex::MapMessage(Wex::WM_MOUSEMOVE, &CVerificationContextView::OnMouseMove),
                 Wex::MapMessage(Wex::WM_MOUSEWHEEL, &CVerificationContextView::OnMouseWheel),
                 Wex::MapMessage(Wex::WM_CONTEXTMENU, &CVerificationContextView::OnContextMenu)})

CVerificationContextView::CVerificationContextView(CVerificationSession* session) : m_session(session) {
  // The session is required: later methods use m_session without testing it.
  if (!m_session) Qel::GenerateInternalError(contextSource, __LINE__);
  SetDeleteOnDestroy();
}

bool CVerificationContextView::Create(CVerificationFrame* frame) {
  // Stored before the window exists, so that a message arriving during creation can already reach
  // the frame.
  m_frame = frame;
  return Wex::CWindow::Create(frame->GetSafeHwnd(), Qel::CRect(), {},
                              Wex::WS_CHILD | Wex::WS_VISIBLE | Wex::WS_CLIPCHILDREN, 0, 0) != nullptr;
}

void CVerificationContextView::SetScale(int64_t numerator, int64_t denominator) {
  if (numerator <= 0 || denominator <= 0) return;
  const int dpi = IsWindow() ? GetSafeHwnd()->logicalDpiX() : 96;
  // Device pixels per point: at 96 dpi a ratio of 3/2 gives 96 * 1.5 / 72 = 2. RecalcLayout turns
  // this into a zoom for page pixels.
  m_baseScale = double(dpi) * double(numerator) / double(denominator) / 72.0;
  UpdateCurrentObject();
  if (m_object) {
    RecalcLayout();
    if (m_shrinkToFit) {
      // The fitted zoom follows from the object's region, so the next paint places the view by the
      // object and not by the saved centre.
      m_needsPositioning = true;
    } else {
      // The page point that was in the middle stays there.
      const QRect client = IsWindow() ? GetClientRect().Q() : QRect();
      // The saved centre is in page pixels, so it is scaled by the new zoom. With x = 1000, zoom
      // 0.48 and a pane 400 wide, the scroll becomes 480 - 200 = 280.
      ScrollTo(QPoint(int(std::lround(m_savedCentre.x() * m_zoom)) - client.width() / 2,
                      int(std::lround(m_savedCentre.y() * m_zoom)) - client.height() / 2));
    }
  }
  if (IsWindow()) Invalidate(true);
}

void CVerificationContextView::SetShrinkToFit(bool on) {
  m_shrinkToFit = on;
  UpdateCurrentObject();
  if (m_object) {
    RecalcLayout();
    // The old scroll offset was measured at the old zoom and would now point to another part of
    // the page.
    m_needsPositioning = true;
  }
  if (IsWindow()) Invalidate(true);
}

void CVerificationContextView::InvalidateLater() {
  // Several requests before the timer fires share one repaint.
  if (m_repaintPending) return;
  m_repaintPending = true;
  QPointer<QWidget> widget = GetSafeHwnd();
  QTimer::singleShot(0, widget, [this, widget] {
    // The widget is tested first, because this object's own fields may be read only while its
    // window lives.
    if (!widget || !m_repaintPending) return;
    // Cleared before the repaint, so that a paint which again finds input waiting can queue
    // another one.
    m_repaintPending = false;
    Invalidate(true);
  });
}

// Gives a null image when there is no object, no page or neither kind of image; callers must
// expect that.
QImage CVerificationContextView::PageImage() const {
  Qel::CPtr<IPage> page = m_object ? m_object->GetPage() : nullptr;
  if (!page) return {};
  QImage image = page->GetImageHolder(IHK_Primary);
  return image.isNull() ? page->GetImageHolder(IHK_Fallback) : image;
}

const QImage& CVerificationContextView::TemplateMask(const QSize& pageSize) {
  static const QImage none;
  if (!Qel::CSetup<bool>("Shell\\Options", "AddTemplateMaskInFieldVerification", false).Get()) return none;
  Qel::CPtr<IPage> page = m_object ? m_object->GetPage() : nullptr;
  if (!page) return none;
  // Made once per page: a new reading or placement of the page moves its stamp and the mask is made again.
  if (page->GetId() == m_maskPage && page->GetChangeStamp() == m_maskStamp && pageSize == m_maskSize) return m_mask;
  // The key is stored before the mask is made. A page without a template image thus keeps its null
  // mask and is not tried again until the key changes.
  m_maskPage = page->GetId();
  m_maskStamp = page->GetChangeStamp();
  m_maskSize = pageSize;
  m_mask = QImage();
  QImage pageTemplate;
  QTransform templateToPage;
  if (pageSize.isEmpty() || !GetPageTemplateImage(page.Get(), pageTemplate, templateToPage)) return m_mask;
  m_mask = QImage(pageSize, QImage::Format_RGB32);
  // The mask is multiplied into the page, and white leaves the page's pixels as they are.
  m_mask.fill(Qt::white);
  QPainter painter(&m_mask);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setTransform(templateToPage);
  painter.drawImage(QPoint(0, 0), pageTemplate);
  return m_mask;
}

void CVerificationContextView::UpdateCurrentObject() {
  IVerificationObject* object = nullptr;
  const TVerificationGroupKind kind = GetVerificationGroupKind(m_session->GetCurrentGroup());
  if (m_frame && kind != VGK_None) object = m_frame->GetContextObject();
  // The same object keeps its zoom and scroll, so the operator's panning survives repaints.
  if (object == m_object.Get()) return;
  m_object = object;
  m_needsPositioning = true;
  m_lastShownChar = -1;
  // RecalcLayout treats a missing object as an internal error, hence the test.
  if (m_object) RecalcLayout();
}

void CVerificationContextView::RecalcLayout() {
  if (!m_object) Qel::GenerateInternalError(contextSource, __LINE__);
  const QImage image = PageImage();
  // Without an image the previous zoom and scroll stay in force.
  if (image.isNull()) return;
  const double dpiX = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() * 0.0254 : 300;
  const double dpiY = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() * 0.0254 : 300;
  // Pages of unequal resolutions are shown at the horizontal one; the engine's pages have equal ones.
  (void)dpiY;
  // Rounding absorbs the loss of the per-metre unit: 11811 dots per metre is 299.9994 dpi and
  // counts as 300. A base scale of 2 then gives a zoom of 2 * 72 / 300 = 0.48.
  const double pointScale = 72.0 / std::round(dpiX);
  const QRect client = IsWindow() ? GetClientRect().Q() : QRect();
  const QRect region = ContextRect(m_object->GetRegionRect());
  if (m_shrinkToFit && region.width() > 0 && region.height() > 0 && !client.isEmpty()) {
    const double fit =
        std::min(double(client.width() - 32) / region.width(), double(client.height() - 32) / region.height());
    // Fitting leaves 16 pixels on either side and does not enlarge past the frame's scale. A
    // region of 1000 x 400 in a pane of 432 x 232 gives min(0.4, 0.5) = 0.4, below a limit of
    // 0.48. The floor of 0.1 keeps the zoom positive in a pane narrower than the margins, where
    // the fit is negative.
    m_zoom = std::max(std::min(fit, m_baseScale * pointScale), 0.1);
  } else {
    m_zoom = m_baseScale * pointScale;
  }
  // The same offset is applied again to bring it within the limits of the new page size.
  ScrollTo(m_scroll);
}

QSize CVerificationContextView::ScaledPage() const {
  const QImage image = PageImage();
  return QSize(int(std::lround(image.width() * m_zoom)), int(std::lround(image.height() * m_zoom)));
}

QPoint CVerificationContextView::CentringOffset() const {
  const QSize page = ScaledPage();
  const QRect client = IsWindow() ? GetClientRect().Q() : QRect();
  return QPoint(page.width() < client.width() ? (client.width() - page.width()) / 2 : 0,
                page.height() < client.height() ? (client.height() - page.height()) / 2 : 0);
}

// With zoom 0.48, scroll 280 and no centring, page x = 1000 lands at 480 - 280 = 200.
QPoint CVerificationContextView::PageToClient(const QPoint& page) const {
  return QPoint(int(std::lround(page.x() * m_zoom)), int(std::lround(page.y() * m_zoom))) -
         (m_scroll - CentringOffset());
}

// The corner just past the rectangle is converted and one pixel then taken off, because QRect's
// second corner is inclusive. A width of 100 from 0 at zoom 0.5 covers pixels 0 to 49.
QRect CVerificationContextView::ToClient(const QRect& page) const {
  return QRect(PageToClient(page.topLeft()), PageToClient(page.topLeft() + QPoint(page.width(), page.height())))
      .adjusted(0, 0, -1, -1);
}

// Limits the offset but does not repaint; that is left to the callers. The range runs 32 pixels
// past the page's far edge: a page 600 wide in a pane of 400 scrolls from 0 to 232.
void CVerificationContextView::ScrollTo(QPoint scroll) {
  const QSize page = ScaledPage();
  const QRect client = IsWindow() ? GetClientRect().Q() : QRect();
  const int maxX = std::max(0, page.width() + 32 - client.width());
  const int maxY = std::max(0, page.height() + 32 - client.height());
  m_scroll = QPoint(std::clamp(scroll.x(), 0, maxX), std::clamp(scroll.y(), 0, maxY));
}

void CVerificationContextView::StoreCentre() {
  if (!m_object || m_zoom <= 0) return;
  const QRect client = GetClientRect().Q();
  // The reverse of PageToClient for the middle of the pane; the division by the zoom follows
  // below.
  const QPoint centre = client.center() + m_scroll - CentringOffset();
  m_savedCentre = QPointF(centre.x() / m_zoom, centre.y() / m_zoom);
}

// Both rectangles are in page pixels. On either axis the outer one is centred if it fits the pane,
// otherwise the inner one is. An axis on which the page itself fits is left to CentringOffset.
void CVerificationContextView::ScrollToObject(const QRect& inner, const QRect& outer) {
  const QRect client = GetClientRect().Q();
  // Widened by a pixel to take in the frame that OnPaint draws around a mark.
  const QRect in = ToClient(inner).adjusted(-1, -1, 1, 1), out = ToClient(outer).adjusted(-1, -1, 1, 1);
  if (client.contains(out)) return;
  const QSize page = ScaledPage();
  QPoint shift;
  if (out.width() > client.width())
    shift.setX(in.center().x() - client.center().x());
  else if (page.width() > client.width())
    shift.setX(out.center().x() - client.center().x());
  if (out.height() > client.height())
    shift.setY(in.center().y() - client.center().y());
  else if (page.height() > client.height())
    shift.setY(out.center().y() - client.center().y());
  ScrollTo(m_scroll + shift);
}

void CVerificationContextView::EnsureObjectVisible() {
  if (!m_object || PageImage().isNull()) return;
  const QRect region = ContextRect(m_object->GetRegionRect());
  switch (GetVerificationGroupKind(m_session->GetCurrentGroup())) {
  case VGK_Group: {
    auto* object = dynamic_cast<IGroupVerificationObject*>(m_object.Get());
    if (!object) Qel::GenerateInternalError(contextSource, __LINE__);
    // A group's character is brought into view once per positioning request, so later paints do
    // not undo panning.
    if (!m_needsPositioning) return;
    // The character's rectangle is relative to the region's corner and is moved into page
    // coordinates; the surrounding one is already in them.
    ScrollToObject(ContextRect(object->GetCharRect()).translated(region.topLeft()),
                   ContextRect(object->GetSurroundingRect()));
    break;
  }
  case VGK_Field: {
    CFieldVerificationView* view = m_frame ? m_frame->GetFieldView() : nullptr;
    CTextCuttingControl* window = view ? view->GetFieldWindow() : nullptr;
    const int caret = window ? window->GetCaret() : -1;
    QRect target;
    if (window) {
      std::vector<Qel::CRect> rects;
      window->GetSelectedCharRects(rects);
      for (const Qel::CRect& r : rects) target = target.united(ContextRect(r));
    }
    // With nothing selected, the whole region stands in for the current characters.
    if (target.isEmpty()) target = region;
    if (!m_needsPositioning) {
      // An unmoved caret leaves the view where the operator panned it. A caret that moved scrolls
      // the page only if its target is not at least 16 pixels inside the pane.
      if (caret == m_lastShownChar) return;
      if (GetClientRect().Q().adjusted(16, 16, -16, -16).contains(ToClient(target))) {
        m_lastShownChar = caret;
        return;
      }
    }
    m_lastShownChar = caret;
    ScrollToObject(target, region);
    break;
  }
  default:
    // Leaves m_needsPositioning raised, so the request waits for a group that can be positioned.
    return;
  }
  StoreCentre();
  m_needsPositioning = false;
}

Wex::LRESULT CVerificationContextView::OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  Wex::CPaintDC dc(this);
  const QRect client = GetClientRect().Q();
  if (client.isEmpty()) return 0;
  // The object comes first: a new one sets the zoom that EnsureObjectVisible measures with.
  UpdateCurrentObject();
  EnsureObjectVisible();
  QImage buffer(client.size(), QImage::Format_RGB32);
  buffer.fill(GetSafeHwnd()->palette().color(QPalette::Base));
  const QImage image = PageImage();
  if (m_object && !image.isNull()) {
    // The page is cut and scaled while nobody types; new input leaves the pane blank for a moment.
    if (IsInputPending()) {
      // Without this request the pane could stay blank after the input is handled.
      InvalidateLater();
    } else {
      QPainter painter(&buffer);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      const QRect pageRect = ToClient(image.rect());
      // Page and mask are drawn into this same rectangle, which keeps the template's print on its
      // place in the page.
      const QRectF scaledPage(pageRect.topLeft(), QSizeF(image.width() * m_zoom, image.height() * m_zoom));
      painter.drawImage(scaledPage, image);
      // A page scanned with the form's print dropped out gets that print back from its template, in place.
      if (const QImage& mask = TemplateMask(image.size()); !mask.isNull()) {
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        painter.drawImage(scaledPage, mask);
        painter.restore();
      }
      // Everything but the object's surroundings is lightened.
      const int contrast = VerificationSettings().SurroundingAreaContrast;
      // A contrast of 10 gives black, which lightens nothing; 4 gives 150 and 0 gives 250, almost
      // white.
      const int grey = ((10 - contrast) * 25) & 0xFF;
      QRegion outside(client);
      const QRect surrounding = ContextRect(m_object->GetSurroundingRect());
      if (!surrounding.isEmpty()) outside -= QRegion(ToClient(surrounding));
      painter.save();
      painter.setClipRegion(outside);
      // Lighten keeps the brighter value per channel, so dark print rises to the grey while pale
      // paper stays.
      painter.setCompositionMode(QPainter::CompositionMode_Lighten);
      painter.fillRect(client, QColor(grey, grey, grey));
      painter.restore();
      // The current characters (or the character of the group) are marked.
      std::vector<QRect> marks;
      const QRect region = ContextRect(m_object->GetRegionRect());
      if (auto* character = dynamic_cast<IGroupVerificationObject*>(m_object.Get())) {
        marks.push_back(ContextRect(character->GetCharRect()).translated(region.topLeft()));
      } else if (CFieldVerificationView* view = m_frame ? m_frame->GetFieldView() : nullptr) {
        if (CTextCuttingControl* window = view->GetFieldWindow()) {
          std::vector<Qel::CRect> rects;
          window->GetSelectedCharRects(rects);
          for (const Qel::CRect& r : rects) marks.push_back(ContextRect(r));
        }
      }
      const CVerificationColorScheme& colors = VerificationColors();
      // Multiplying lets the print show through the marks' fill.
      painter.setCompositionMode(QPainter::CompositionMode_Multiply);
      painter.setPen(ContextColor(colors.ContextSelectionColor));
      painter.setBrush(ContextColor(colors.ContextFillColor));
      for (const QRect& mark : marks)
        if (!mark.isEmpty()) painter.drawRect(ToClient(mark).adjusted(-1, -1, 1, 1));
    }
  }
  dc.GetPainter()->drawImage(0, 0, buffer);
  return 0;
}

Wex::LRESULT CVerificationContextView::OnSize(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  handled = false;
  UpdateCurrentObject();
  if (m_object) {
    // The fitted zoom and the scroll limits both depend on the pane's size.
    RecalcLayout();
    m_needsPositioning = true;
  }
  Invalidate(true);
  return 0;
}

Wex::LRESULT CVerificationContextView::OnLButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  // INT_MIN in x means that no drag is going on; a second press during a drag is ignored.
  if (m_dragStart.x() != INT_MIN) return 0;
  // With the capture, moves and the release still arrive here when the pointer leaves the pane.
  SetCapture();
  const Qel::CPoint point = Wex::PointFromLParam(lParam);
  m_dragStart = QPoint(point.x, point.y);
  m_dragStartScroll = m_scroll;
  GetSafeHwnd()->setCursor(Qt::OpenHandCursor);
  return 0;
}

void CVerificationContextView::EndDrag() {
  if (m_dragStart.x() == INT_MIN) return;
  // Reset before the capture is released, so that a message caused by the release finds no drag.
  m_dragStart = QPoint(INT_MIN, INT_MIN);
  GetSafeHwnd()->unsetCursor();
  if (Wex::CWindow::GetCapture() == GetSafeHwnd()) Wex::CWindow::ReleaseCapture();
}

Wex::LRESULT CVerificationContextView::OnLButtonUp(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  EndDrag();
  handled = false;
  return 0;
}

Wex::LRESULT CVerificationContextView::OnMouseMove(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  if (m_dragStart.x() == INT_MIN) return 0;
  const Qel::CPoint point = Wex::PointFromLParam(lParam);
  // Reckoned from the start of the drag, so movement past a scroll limit does not add up. From
  // scroll 280, a pointer going from 100 to 130 gives 250, and the page follows the hand.
  ScrollTo(m_dragStartScroll + (m_dragStart - QPoint(point.x, point.y)));
  StoreCentre();
  Invalidate(false);
  return 0;
}

Wex::LRESULT CVerificationContextView::OnMouseWheel(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM, bool&) {
  // The cast to short restores the sign: 0xFF88 means -120, not 65416.
  const int delta = int(short(Wex::HIWORD(wParam)));
  const unsigned keys = Wex::LOWORD(wParam);
  if (keys & Wex::MK_CONTROL) {
    if (m_frame)
      m_frame->OnCmdMsg(delta > 0 ? CVerificationFrame::ID_ZOOM_IN : CVerificationFrame::ID_ZOOM_OUT, Wex::CN_COMMAND,
                        nullptr);
    return 0;
  }
  const QRect client = GetClientRect().Q();
  const bool horizontal = (keys & Wex::MK_SHIFT) != 0;
  const int extent = horizontal ? client.width() : client.height();
  // One notch moves three tenths of the pane: a delta of 120 in a pane 400 high gives -3 * 40 =
  // -120, towards the top. A fast spin is held to one pane, and the minimum of 1 keeps a tiny pane
  // moving.
  const int distance = std::clamp(-delta * 3 / 120 * std::max(1, extent / 10), -extent, extent);
  ScrollTo(m_scroll + (horizontal ? QPoint(distance, 0) : QPoint(0, distance)));
  StoreCentre();
  Invalidate(false);
  return 0;
}

Wex::LRESULT CVerificationContextView::OnContextMenu(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  // The zoom and placing commands belong to the frame: the window's routing reaches them from the top.
  Wex::CMenu menu;
  menu.LoadPopup("IDR_PM_VERIFICATION_CONTEXT_LOCAL");
  // If the top-level window is not a frame of this library, the pane itself owns the menu.
  auto* owner = dynamic_cast<Wex::CFrameWindow*>(Wex::CWindow::FromHandlePermanent(GetTopLevelParent()));
  menu.TrackPopupMenu(Wex::TPM_RIGHTBUTTON, Wex::PointFromLParam(lParam), owner ? owner : this);
  return 0;
}
