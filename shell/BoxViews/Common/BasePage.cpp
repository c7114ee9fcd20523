/*
 * Converts between a page's image pixels and the view's content coordinates, and draws the page
 * with its title, frame and shadow. Conversions scale by m_rect, the page's place in the view,
 * against the size of the image now shown, so m_rect must be set before them. Painting runs from
 * DrawImage through RebuildCache to RenderPart and is served from a bitmap of the page's visible
 * part. That bitmap's rows run round, which lets a vertical scroll render only the strip that came
 * in. Refresh and SetRect drop the cache when its pixels no longer hold.
 */
#include "BasePage.h"

#include "BoxViews/Common/BaseBox.h"
#include "Tools/ClippingRegionSwitcher.h"
#include "ImageServices.h"
#include "QelMessage.h"
#include "Tools/FormTools.h"
#include "BoxViews/Common/BoxView.h"

#include <QPainter>
#include <cstring>

namespace {

// value × numerator ÷ denominator, rounded; the denominator must not be 0.
int MulDiv(int value, int numerator, int denominator) {
  // Multiplied in 64 bits: 30000 × 100000 is 3,000,000,000, beyond an int.
  return int(Qel::RoundDiv(int64_t(value) * numerator, denominator));
}

constexpr Wex::COLORREF kCurrentTitleColor = Wex::RGB(0, 0, 255);
constexpr Wex::COLORREF kFrameColor = Wex::RGB(180, 180, 180);
constexpr Wex::COLORREF kShadowColor = Wex::RGB(150, 150, 150);

}  // namespace

CPage::CPage(CBoxView* view) : m_view(view) {
  if (!m_view) Qel::GenerateInternalError();
  m_root = std::make_unique<CPageContent>(this);
}

CPage::~CPage() = default;

// The cached pixels were rendered from the old image, so they go before the image set is fetched
// again.
void CPage::Refresh() {
  DropImageCache();
  m_imageSet = GetImage();
}

void CPage::GetTitle(Qel::CUnicodeString& title) const {
  title = Qel::CMessage("MSG_SH_PAGE_ITEM_TITLE", Qel::CUnicodeString::FromInt(GetIndex() + 1));
}

// Searches the view's pages, so the number follows their present order; -1 means the view does not
// list this page.
int CPage::GetIndex() const {
  for (int i = 0; i < m_view->GetPageCount(); ++i)
    if (m_view->GetPage(i) == this) return i;
  return -1;
}

Qel::CRect CPage::GetRect(bool withMargins) const {
  Qel::CRect rect = m_rect;
  if (withMargins) {
    const Qel::CRect margins = GetMargins();
    rect = Qel::CRect(rect.left - margins.left, rect.top - margins.top, rect.right + margins.right,
                      rect.bottom + margins.bottom);
  }
  return rect;
}

// An empty rectangle is refused because ViewToImage divides by its sides. An unchanged one keeps
// the cache; even a mere shift drops it, as the cached rectangle is in content coordinates.
void CPage::SetRect(const Qel::CRect& rect) {
  if (rect.IsRectEmpty()) Qel::GenerateInternalError();
  if (rect == m_rect) return;
  DropImageCache();
  m_rect = rect;
}

int CPage::GetTitleHeight() {
  // Measured once, on the first call, and kept for all pages.
  static const int height = Wex::CDC::CreateDisplayDC()->GetTextHeight();
  return height;
}

// The title band sits directly above the image, so the top margin is its height plus the 10 pixels
// given to the other sides.
Qel::CRect CPage::GetMargins() const { return Qel::CRect(10, GetTitleHeight() + 10, 10, 10); }

// Fetches the image set on first use. The colour image is shown unless the view is in
// black-and-white mode or there is none; the black-and-white one must then exist. The cache does
// not note which image it was made from, so a change of mode has to drop it.
Qel::CPtr<Image::IImage> CPage::GetShownImage() const {
  if (!m_imageSet) m_imageSet = GetImage();
  if (!m_imageSet) Qel::GenerateInternalError();
  if (!m_view->GetBWImageMode())
    if (Qel::CPtr<Image::IImage> colour = m_imageSet->GetColorImage()) return colour;
  Qel::CPtr<Image::IImage> image = m_imageSet->GetBlackWhiteImage();
  if (!image) Qel::GenerateInternalError();
  return image;
}

Qel::CSize CPage::GetImageSize() const { return Qel::CSize(GetShownImage()->GetPixels().size()); }

Qel::CSize CPage::GetResolution() const { return GetImageResolutions(GetShownImage()); }

Qel::CPoint CPage::ImageToView(const Qel::CPoint& point) const {
  const Qel::CSize size = ImageToView(Qel::CSize(point.x, point.y));
  return Qel::CPoint(size.cx + m_rect.left, size.cy + m_rect.top);
}

// Edges are converted as points so that neighbours still meet. With 300 image pixels on 100 view
// pixels, 0–5 and 5–10 become 0–2 and 2–3; scaling the widths would give 2 + 2 and end at 4.
Qel::CRect CPage::ImageToView(const Qel::CRect& rect) const {
  const Qel::CPoint topLeft = ImageToView(rect.TopLeft());
  const Qel::CPoint bottomRight = ImageToView(rect.BottomRight());
  return Qel::CRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

Qel::CSize CPage::ImageToView(const Qel::CSize& size) const {
  const Qel::CSize image = GetImageSize();
  if (image.cx == 0 || image.cy == 0) Qel::GenerateInternalError();
  return Qel::CSize(MulDiv(size.cx, m_rect.Width(), image.cx), MulDiv(size.cy, m_rect.Height(), image.cy));
}

// Rounding makes a round trip inexact: with 300 image pixels on 100 view pixels, 5 goes to 2 and
// comes back as 6. Positions should therefore be kept in image pixels.
Qel::CPoint CPage::ViewToImage(const Qel::CPoint& point) const {
  const Qel::CSize size = ViewToImage(Qel::CSize(point.x - m_rect.left, point.y - m_rect.top));
  return Qel::CPoint(size.cx, size.cy);
}

Qel::CRect CPage::ViewToImage(const Qel::CRect& rect) const {
  const Qel::CPoint topLeft = ViewToImage(rect.TopLeft());
  const Qel::CPoint bottomRight = ViewToImage(rect.BottomRight());
  return Qel::CRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

Qel::CSize CPage::ViewToImage(const Qel::CSize& size) const {
  if (m_rect.IsRectEmpty()) Qel::GenerateInternalError();
  const Qel::CSize image = GetImageSize();
  return Qel::CSize(MulDiv(size.cx, image.cx, m_rect.Width()), MulDiv(size.cy, image.cy, m_rect.Height()));
}

// Converts a drag distance so that a box which touches the page's edge in the view also ends
// exactly at the image's edge. Take an image 1000 wide shown on 0–100 and a box ending at 896,
// drawn at 90. Moved by 10 it reaches 100, but the plain offset of 100 would end at 996; the
// result is 104.
Qel::CSize CPage::ViewOffsetToImage(const Qel::CRect& imageBounds, int dx, int dy) const {
  Qel::CSize offset = ViewToImage(Qel::CSize(dx, dy));
  const Qel::CSize image = GetImageSize();
  Qel::CRect moved = ImageToView(imageBounds);
  moved.OffsetRect(dx, dy);
  const auto snap = [](int d, int& offset, int viewLow, int viewHigh, int pageLow, int pageHigh, int low, int high,
                       int size) {
    // The bound of 0 keeps the snapped offset from turning against the direction of the drag.
    if (d > 0 && (viewHigh >= pageHigh || high + offset > size)) offset = std::max(0, size - high);
    if (d < 0 && (viewLow <= pageLow || low + offset < 0)) offset = std::min(0, -low);
  };
  // A box that already reaches past the image's far side is not snapped on that axis.
  if (imageBounds.right <= image.cx)
    snap(dx, offset.cx, moved.left, moved.right, m_rect.left, m_rect.right, imageBounds.left, imageBounds.right,
         image.cx);
  if (imageBounds.bottom <= image.cy)
    snap(dy, offset.cy, moved.top, moved.bottom, m_rect.top, m_rect.bottom, imageBounds.top, imageBounds.bottom,
         image.cy);
  return offset;
}

// Finds the top left corner for something of the given image size placed at viewRect. Touching a
// page edge in the view means lying exactly on it in the image; if both opposite edges are
// touched, the right and bottom checks come last and win.
Qel::CPoint CPage::ViewPlaceToImage(const Qel::CRect& viewRect, const Qel::CSize& size) const {
  Qel::CPoint at = ViewToImage(viewRect.TopLeft());
  const Qel::CSize image = GetImageSize();
  if (viewRect.left <= m_rect.left) at.x = 0;
  if (viewRect.right >= m_rect.right) at.x = image.cx - size.cx;
  if (viewRect.top <= m_rect.top) at.y = 0;
  if (viewRect.bottom >= m_rect.bottom) at.y = image.cy - size.cy;
  // Something larger than the image ends up at 0: a size of 1200 on 1000 gives -200, which the
  // outer max raises.
  at.x = std::max(0, std::min(at.x, image.cx - size.cx));
  at.y = std::max(0, std::min(at.y, image.cy - size.cy));
  return at;
}

// The spare bitmap is released too, so a page that is out of sight holds no pixels.
void CPage::DropImageCache() {
  m_cache = QImage();
  m_spare = QImage();
  m_cacheTop = 0;
  m_cachedRect.SetRectEmpty();
}

void CPage::Draw(Wex::HDC dc) {
  DrawImage(dc);
  DrawFrame(dc);
}

void CPage::DrawImage(Wex::HDC dc) {
  Qel::CRect clip;
  dc->GetClipBox(&clip);
  Qel::CRect part, visible;
  part.IntersectRect(m_rect, clip);
  visible.IntersectRect(m_rect, m_view->ClientToContent(m_view->GetClientRect()));
  if (part.IsRectEmpty()) {
    // The cache is freed only when the page has left the window. If the paint area merely misses
    // the page, the cache stays for the next paint.
    if (visible.IsRectEmpty()) DropImageCache();
    return;
  }
  // A paint area beyond the visible one (a picture of the whole view) is drawn without touching the cache.
  if (visible.IsRectEmpty() || !visible.Contains(part)) {
    QImage whole(part.Width(), part.Height(), QImage::Format_RGB32);
    RenderPart(whole, part, part.TopLeft());
    dc->DrawImage(part.left, part.top, whole);
    return;
  }
  if (m_cache.isNull() || m_cachedRect != visible) RebuildCache(visible);
  // The cache's rows run round from the row of the cached rectangle's top: at most two pieces to copy.
  const int left = part.left - m_cachedRect.left;
  const int first = CacheRow(part.top);
  const int height = m_cache.height();
  // Rows up to the cache's end come first, the rest from its top. With height 100, first 70 and 50
  // rows to draw, 30 are taken from row 70 on and 20 from row 0 on.
  const int together = std::min(part.Height(), height - first);
  dc->DrawImage(part.left, part.top, m_cache, Qel::CRect(left, first, left + part.Width(), first + together));
  if (together < part.Height())
    dc->DrawImage(part.left, part.top + together, m_cache,
                  Qel::CRect(left, 0, left + part.Width(), part.Height() - together));
}

// Maps a content row inside the cached rectangle to a bitmap row. With height 100 and m_cacheTop
// 30, the row 80 below the top is row 10. Adding the height before the second remainder makes a
// negative result positive.
int CPage::CacheRow(int y) const {
  const int height = m_cache.height();
  return ((m_cacheTop + y - m_cachedRect.top) % height + height) % height;
}

void CPage::RebuildCache(const Qel::CRect& rect) {
  Qel::CRect overlap;
  overlap.IntersectRect(m_cachedRect, rect);
  const bool cached = !m_cache.isNull() && !overlap.IsRectEmpty();
  // A vertical scroll keeps the rows that stay in place: only the strip that came in is rendered, into the rows
  // that went out, and the cache's first row moves round.
  if (cached && rect.left == m_cachedRect.left && rect.right == m_cachedRect.right &&
      rect.Height() == m_cachedRect.Height()) {
    // Scrolling down from 0–100 to 30–130 leaves 100–130 to render. m_cacheTop becomes 30, so
    // content row 100 falls on bitmap row 0, and the new strip overwrites rows 0 to 29, which held
    // the part that went out.
    const Qel::CRect strip = rect.top > m_cachedRect.top
                                 ? Qel::CRect(rect.left, m_cachedRect.bottom, rect.right, rect.bottom)
                                 : Qel::CRect(rect.left, rect.top, rect.right, m_cachedRect.top);
    // Rendered into a bitmap of its own because the strip's rows in the cache may wrap round. The
    // cache's fields change only afterwards, so an exception while rendering leaves it as it was.
    QImage rendered(strip.Width(), strip.Height(), QImage::Format_RGB32);
    if (rendered.isNull()) Qel::ThrowMemoryException();
    RenderPart(rendered, strip, strip.TopLeft());
    const int height = m_cache.height();
    // Both m_cacheTop and m_cachedRect must be updated before the copy below, since CacheRow reads
    // them.
    m_cacheTop = ((m_cacheTop + rect.top - m_cachedRect.top) % height + height) % height;
    m_cachedRect = rect;
    const size_t bytes = size_t(strip.Width()) * 4;
    for (int y = 0; y < strip.Height(); ++y)
      std::memcpy(m_cache.scanLine(CacheRow(strip.top + y)), rendered.constScanLine(y), bytes);
    return;
  }
  // Otherwise a new bitmap: the overlap is copied from the old cache, the strips around it are rendered.
  QImage cache = std::move(m_spare);
  // The bitmap replaced last time is reused if its size fits, which saves an allocation when the
  // size stays the same.
  if (cache.size() != rect.Size().Q()) cache = QImage(rect.Width(), rect.Height(), QImage::Format_RGB32);
  if (cache.isNull()) Qel::ThrowMemoryException();
  if (cached) {
    const size_t bytes = size_t(overlap.Width()) * 4;
    // CacheRow unwinds the old order here, so the new bitmap starts plainly with its top row and
    // m_cacheTop returns to 0.
    for (int y = overlap.top; y < overlap.bottom; ++y)
      std::memcpy(cache.scanLine(y - rect.top) + size_t(overlap.left - rect.left) * 4,
                  m_cache.constScanLine(CacheRow(y)) + size_t(overlap.left - m_cachedRect.left) * 4, bytes);
    const Qel::CPoint origin = rect.TopLeft();
    // Top and bottom strips take the full width, left and right ones only the overlap's height, so
    // no pixel is rendered twice. Sides that did not grow give empty strips.
    const Qel::CRect strips[] = {
        {rect.left, rect.top, rect.right, overlap.top},
        {rect.left, overlap.bottom, rect.right, rect.bottom},
        {rect.left, overlap.top, overlap.left, overlap.bottom},
        {overlap.right, overlap.top, rect.right, overlap.bottom},
    };
    for (const Qel::CRect& strip : strips)
      if (!strip.IsRectEmpty()) RenderPart(cache, strip, origin);
  } else {
    RenderPart(cache, rect, rect.TopLeft());
  }
  m_spare = std::exchange(m_cache, std::move(cache));
  m_cachedRect = rect;
  m_cacheTop = 0;
}

// Near edges round down and far edges up, then the result is cut to the image. With 100 image
// pixels on 1000 view pixels, the part 13–17 lies at 1.3–1.7 and is covered by image pixel 1–2.
Qel::CRect CPage::CoveringImageRect(const Qel::CRect& part) const {
  if (m_rect.IsRectEmpty()) Qel::GenerateInternalError();
  const Qel::CSize image = GetImageSize();
  // Integer division rounds towards zero, so negatives are handled apart to round down: -7 / 2
  // gives -4. Rounding up is the same with the signs turned.
  const auto down = [](int64_t a, int64_t b) { return int(a >= 0 ? a / b : -((-a + b - 1) / b)); };
  const auto up = [&](int64_t a, int64_t b) { return -down(-a, b); };
  Qel::CRect covering(down(int64_t(part.left - m_rect.left) * image.cx, m_rect.Width()),
                      down(int64_t(part.top - m_rect.top) * image.cy, m_rect.Height()),
                      up(int64_t(part.right - m_rect.left) * image.cx, m_rect.Width()),
                      up(int64_t(part.bottom - m_rect.top) * image.cy, m_rect.Height()));
  covering.IntersectRect(covering, Qel::CRect(Qel::CPoint(), image));
  return covering;
}

// Origin is the content point that falls on the target's top left pixel. Only the part's own area
// is changed, so strips can be added to a bitmap that already holds the rest.
void CPage::RenderPart(QImage& target, const Qel::CRect& part, const Qel::CPoint& origin) {
  // Whole image pixels that cover the part, drawn where the page puts them: parts rendered apart (the strips of a
  // scroll) then meet the rest without a seam, and a part smaller than one image pixel still gets one.
  const Qel::CRect imagePart = CoveringImageRect(part);
  if (imagePart.IsRectEmpty()) return;
  const Qel::CPtr<Image::IImageModification> modification =
      Qel::CreateObject<Image::IImageModification>("Image.ImageModification");
  const Qel::CPtr<Image::IImageServices> services = Qel::CreateObject<Image::IImageServices>("Image.ImageServices");
  if (!modification || !services) Qel::GenerateInternalError();
  const Qel::CSize image = GetImageSize();
  // Content pixels per image pixel, per axis: a fax page's two resolutions stay apart.
  modification->SetScale(Qel::rational(m_rect.Width(), image.cx), Qel::rational(m_rect.Height(), image.cy));
  Qel::CArray<Qel::CRect> rects;
  rects.Add(imagePart);
  modification->SetRects(rects);
  const QImage bitmap = services->CreateBitmap(GetShownImage(), 0, modification, true, 0);
  if (bitmap.isNull()) return;
  const QRect area = part.Q().translated(-origin.x, -origin.y);
  const QPoint at = (ImageToView(imagePart.TopLeft()) - origin).Q();
  QPainter painter(&target);
  // Source mode replaces the pixels outright; a freshly made target holds no defined content to
  // blend with.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  // The covering image pixels may stick out of the part, and the clip keeps them off its
  // neighbours.
  painter.setClipRect(area);
  painter.drawImage(at, bitmap);
  painter.save();
  {
    Wex::CDC dc(&painter);
    // With this shift OnImagePartRendered can draw in content coordinates whatever the target's
    // origin.
    dc.SetViewportOrg(-origin.x, -origin.y);
    OnImagePartRendered(&dc, modification);
  }
  painter.restore();
  // Rounding can leave the bitmap short of the part's far edges: its last column and row, as drawn, are
  // repeated (the row across the whole part, so the corner is filled too).
  const QRect drawn = QRect(at, bitmap.size()).intersected(area);
  if (drawn.isEmpty()) return;
  // QRect's right() and bottom() name the last pixel inside, hence the start at + 1 and the
  // inclusive end.
  if (drawn.right() < area.right()) {
    // Copied from the target, not the bitmap, so whatever OnImagePartRendered drew there is
    // repeated too.
    const QImage lastColumn = target.copy(drawn.right(), drawn.top(), 1, drawn.height());
    for (int x = drawn.right() + 1; x <= area.right(); ++x) painter.drawImage(QPoint(x, drawn.top()), lastColumn);
  }
  if (drawn.bottom() < area.bottom()) {
    const QImage lastRow = target.copy(area.left(), drawn.bottom(), area.width(), 1);
    for (int y = drawn.bottom() + 1; y <= area.bottom(); ++y) painter.drawImage(QPoint(area.left(), y), lastRow);
  }
}

void CPage::DrawFrame(Wex::HDC dc) {
  const bool current = m_view->GetCurrentPage() == this;
  const Wex::COLORREF oldBk = dc->SetBkColor(Wex::GetSysColor(Wex::COLOR_3DLIGHT));
  const Wex::COLORREF oldText =
      dc->SetTextColor(current ? kCurrentTitleColor : Wex::GetSysColor(Wex::COLOR_WINDOWTEXT));
  Qel::CRect band(m_rect.left, m_rect.top - GetTitleHeight(), m_rect.right, m_rect.top);
  dc->DrawText("- " + Qel::CUnicodeString::FromInt(GetIndex() + 1) + " -", &band, Wex::DT_CENTER | Wex::DT_NOPREFIX);
  dc->SetTextColor(oldText);
  dc->SetBkColor(oldBk);

  Qel::CRect frame = m_rect;
  // The frame runs one pixel outside the page so that it covers none of the image.
  frame.InflateRect(1, 1);
  const Wex::HPEN pen = Wex::CreatePen(Wex::PS_SOLID, 1, kFrameColor);
  const Wex::HPEN oldPen = dc->SelectObject(pen);
  const Wex::HGDIOBJ oldBrush = dc->SelectStockObject(Wex::NULL_BRUSH);
  dc->Rectangle(frame);
  {
    // The framed page is taken out of the clip while the shadow is filled, so only the 3 pixels
    // showing at the right and bottom are painted. The scope ends the exclusion.
    CClippingRegionSwitcher exclude(dc, frame.left, frame.top, frame.right, frame.bottom, true);
    Qel::CRect shadow = frame;
    shadow.OffsetRect(3, 3);
    dc->FillSolidRect(shadow, kShadowColor);
  }
  // Pen and brush are put back before the pen is deleted, which GDI requires.
  dc->SelectObject(oldBrush);
  dc->SelectObject(oldPen);
  Wex::DeleteObject(pen);
}
