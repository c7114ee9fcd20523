/*
 * Shows a scanned page scaled to fit and lets the user move or resize a selection on it. The
 * selection is held both as margins, fractions of the page that outlast any change of window size,
 * and as a pixel rectangle derived from them. Layout places the page and keeps a ready-scaled
 * picture, which paintEvent only copies. A drag works on m_working alone; Commit turns it into
 * margins and sets the changed flag that the dialog polls, while Cancel drops it. The scaling
 * functions take the mean of the source pixels, with a faster way for grey pages that several
 * threads can share.
 */
#include "Scanning/ScanPreview.h"

#include "ScanManager.h"

#include "QelError.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardPaths>
#include <cmath>
#include <cstring>
#include <vector>

// Each margin is measured inward from its own edge. QRect corners are inclusive, hence the -1: for
// a page 400 wide starting at x 10, margins of 0.25 left and right give 110 to 309, a width of
// 200. The margins are kept even when the page has no extent yet.
void CSelectionPositionHelper::SetMargins(const CDoubleRect& m, const QRect& image) {
  if (m.left < 0 || m.top < 0 || m.right < 0 || m.bottom < 0) Qel::GenerateInternalError();
  m_margins = m;
  const int w = image.width(), h = image.height();
  m_rect = QRect(QPoint(image.left() + int(w * m.left), image.top() + int(h * m.top)),
                 QPoint(image.left() + w - int(w * m.right) - 1, image.top() + h - int(h * m.bottom) - 1));
}

// The inverse of SetMargins, using exclusive edges: 110 with width 200 on that same page gives
// (110 - 10) / 400 and (410 - 310) / 400, again 0.25 each. Parts that reach beyond the page count
// as a margin of 0.
void CSelectionPositionHelper::SetFromRect(const QRect& selection, const QRect& image) {
  // Margins are never made from an image rectangle of no extent.
  if (image.width() <= 0 || image.height() <= 0) return;
  m_rect = selection;
  const double w = image.width(), h = image.height();
  m_margins.left = std::max(0.0, (selection.left() - image.left()) / w);
  m_margins.top = std::max(0.0, (selection.top() - image.top()) / h);
  m_margins.right = std::max(0.0, (image.left() + image.width() - (selection.left() + selection.width())) / w);
  m_margins.bottom = std::max(0.0, (image.top() + image.height() - (selection.top() + selection.height())) / h);
}

CDoubleRect MarginsFromArea(const Qel::CRect& area, const Qel::CSize& whole) {
  CDoubleRect m;
  // Without a known whole size there is nothing to divide by, so the margins stay as constructed.
  if (whole.cx == 0 || whole.cy == 0) return m;
  m.left = std::min(1.0, double(area.left) / whole.cx);
  m.top = std::min(1.0, double(area.top) / whole.cy);
  m.right = std::max(0.0, 1.0 - double(area.right) / whole.cx);
  m.bottom = std::max(0.0, 1.0 - double(area.bottom) / whole.cy);
  // Stored areas come from outside: every margin within the page, and the selection never turned inside out.
  for (double* v : {&m.left, &m.top, &m.right, &m.bottom}) *v = std::clamp(*v, 0.0, 1.0);
  // For an area whose left lies at 70 and right at 50 of 100, the margins come out as 0.7 and 0.5;
  // the right one is cut to 0.3, which leaves an empty selection at 0.7 and not a reversed one.
  m.right = std::min(m.right, 1.0 - m.left);
  m.bottom = std::min(m.bottom, 1.0 - m.top);
  return m;
}

// Goes back from fractions to the units of the whole size: with 8500 and margins of 0.25 on both
// sides, left is 2125 and right is 6375. Fractions are cut off, so a round trip through the
// margins can be off by a unit.
Qel::CRect AreaFromMargins(const CDoubleRect& m, const Qel::CSize& whole) {
  return Qel::CRect(int(whole.cx * m.left), int(whole.cy * m.top), int(whole.cx * (1 - m.right)),
                    int(whole.cy * (1 - m.bottom)));
}

// Each character other than an ASCII letter or digit becomes its decimal code between % and ;, so
// "A 1" turns into "A%32;1". As % and ; are themselves replaced, two different names cannot give
// the same result, and no path separator can get through.
QString MakeSafeFileName(const QString& name) {
  QString safe;
  for (const QChar c : name) {
    const ushort u = c.unicode();
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9'))
      safe += c;
    else
      safe += QLatin1Char('%') + QString::number(u) + QLatin1Char(';');
  }
  return safe;
}

QString PreviewFilePath(const Qel::CUnicodeString& sourceName, int type) {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                         QStringLiteral("/Orvyn/ScanManager/10.00");
  // The type name is part of the title, so sources of the same name but of different types have
  // separate files.
  const QString title = sourceName.Q() + QStringLiteral(" (") + ScanManager::GetScanSourceTypeName(type).Q() + ")";
  return folder + QLatin1Char('/') + MakeSafeFileName(title) + QStringLiteral(".bmp");
}

namespace ScanPreviewLocal {

// Rows of the shown picture taken at a time by a thread that helps make it.
constexpr int kShownBand = 16;

bool IsGreyNearFullSize(const QImage& image, const QSize& size) {
  // Below a ratio of two, and at one or more, each shown pixel covers one or two source pixels
  // each way, which MakeShownRows relies on. 1000 shown as 600 qualifies; 1200 shown as 600 does
  // not.
  return image.format() == QImage::Format_Grayscale8 && !size.isEmpty() && size.width() <= image.width() &&
         size.height() <= image.height() && image.width() < 2 * size.width() && image.height() < 2 * size.height();
}

// Memory that is new to the process costs more here than the averaging: the last picture's is used again.
void ReadyShownImage(const QSize& size, QImage& shown) {
  // A picture whose data is shared is replaced as well, because writing to it would first make Qt
  // copy the old pixels. The new image may be null when there is no memory, and callers test for
  // that.
  if (shown.size() != size || shown.format() != QImage::Format_RGB32 || !shown.isDetached())
    shown = QImage(size, QImage::Format_RGB32);
}

}  // namespace ScanPreviewLocal
using namespace ScanPreviewLocal;

// Has to succeed before MakeShownRows is called: it checks the conditions of the fast way and gets
// the target ready once, so that threads can then write through a plain pointer. On false the
// picture has to be made by MakeShownImage.
bool PrepareShownRows(const QImage& image, const QSize& size, QImage& shown) {
  if (!IsGreyNearFullSize(image, size)) return false;
  ReadyShownImage(size, shown);
  return !shown.isNull();
}

// A grey page shown at more than half its size (a preview is drawn at about the size it is scanned at): each shown
// pixel covers one or two source pixels each way, so its mean is a sum of one, two or four halved or quartered with
// the rounding of the general case ((total × 2^24/n + 2^23) >> 24 is (total + n/2) >> log2 n for these n).
void MakeShownRows(const QImage& image, const QSize& size, uchar* shown, qsizetype bytesPerLine,
                   std::atomic<int>& nextBand) {
  const int sw = image.width(), sh = image.height(), dw = size.width(), dh = size.height();
  std::vector<int> left(static_cast<size_t>(dw));
  std::vector<uchar> twoColumns(static_cast<size_t>(dw));
  // Works out once per call where each shown column begins and whether it covers two source
  // columns. For 5 columns shown as 3 the starts are 0, 1 and 3, and the widths are 1, 2 and 2.
  for (int x = 0; x < dw; ++x) {
    left[static_cast<size_t>(x)] = int(qint64(x) * sw / dw);
    twoColumns[static_cast<size_t>(x)] = int(qint64(x + 1) * sw / dw) - left[static_cast<size_t>(x)] == 2;
  }
  // One row of column sums, owned by the call, so threads do not share it. Two bytes per entry are
  // enough, as two rows add up to 510 at most.
  std::vector<quint16> rows(static_cast<size_t>(sw));
  // The shared counter hands each band to exactly one caller, and bands cover different rows, so
  // no lock is needed. For 40 rows the bands 0, 1 and 2 do the work, the last with 8 rows, and a
  // caller that draws 3 or more stops.
  for (int band = nextBand.fetch_add(1); band * kShownBand < dh; band = nextBand.fetch_add(1)) {
    for (int y = band * kShownBand; y < std::min(dh, (band + 1) * kShownBand); ++y) {
      const int top = int(qint64(y) * sh / dh);
      const bool twoRows = int(qint64(y + 1) * sh / dh) - top == 2;
      // constScanLine does not detach the image, so several threads can read the same page.
      const uchar* first = image.constScanLine(top);
      const uchar* second = twoRows ? image.constScanLine(top + 1) : nullptr;
      quint16* sum = rows.data();
      if (second)
        for (int sx = 0; sx < sw; ++sx) sum[sx] = quint16(first[sx] + second[sx]);
      else
        for (int sx = 0; sx < sw; ++sx) sum[sx] = first[sx];
      auto* out = reinterpret_cast<QRgb*>(shown + y * bytesPerLine);
      for (int x = 0; x < dw; ++x) {
        const int sx = left[static_cast<size_t>(x)];
        const int shift = int(twoRows) + twoColumns[static_cast<size_t>(x)];
        const unsigned total = twoColumns[static_cast<size_t>(x)] ? unsigned(sum[sx]) + sum[sx + 1] : sum[sx];
        // The shift is 0, 1 or 2 for one, two or four source pixels, and half the divisor is added
        // for rounding: 10, 11, 11 and 11 add up to 43, and (43 + 2) >> 2 is 11. With a shift of 0
        // nothing is added.
        const unsigned v = (total + ((1u << shift) >> 1)) >> shift;
        out[x] = 0xff000000u | (v * 0x010101u);
      }
    }
  }
}

// Makes the picture for one size in one of three ways: Qt's smooth scaling when it must be larger
// than the page, MakeShownRows for grey near full size, and the general mean for the rest. A
// missing page or an empty size gives a null picture.
void MakeShownImage(const QImage& image, const QSize& size, QImage& shown) {
  if (image.isNull() || size.isEmpty()) {
    shown = QImage();
    return;
  }
  const int sw = image.width(), sh = image.height(), dw = size.width(), dh = size.height();
  const bool grey = image.format() == QImage::Format_Grayscale8;
  const bool rgb = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32 ||
                   image.format() == QImage::Format_ARGB32_Premultiplied;
  // The mean needs at least one source pixel for each shown one, so enlarging goes elsewhere.
  // Other formats are converted to RGB32 and sent through this function again, which then takes
  // the main way, so the recursion goes one level deep.
  if (dw > sw || dh > sh || (!grey && !rgb)) {
    const QImage colour = rgb ? image : image.convertToFormat(QImage::Format_RGB32);
    if (dw > sw || dh > sh)
      shown = colour.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    else
      MakeShownImage(colour, size, shown);
    return;
  }
  ReadyShownImage(size, shown);
  if (shown.isNull()) return;
  if (IsGreyNearFullSize(image, size)) {
    // A counter of its own lets this one call work through all the bands on the calling thread.
    std::atomic<int> band{0};
    MakeShownRows(image, size, shown.bits(), shown.bytesPerLine(), band);
    return;
  }
  // Each shown pixel is the mean of the source pixels [x·sw/dw, (x+1)·sw/dw) × [y·sh/dh, (y+1)·sh/dh): the rows of
  // a band are added per source column, then the columns of each shown pixel, divided by a reciprocal.
  const int channels = grey ? 1 : 3;
  // One entry more than there are columns, so that the end of the last column, which is sw, can be
  // read like any other start.
  std::vector<int> columnStart(static_cast<size_t>(dw) + 1);
  for (int x = 0; x <= dw; ++x) columnStart[static_cast<size_t>(x)] = int(qint64(x) * sw / dw);
  // Rounding can give a shown pixel one source column or row more than the whole quotient, so this
  // product bounds the number of pixels in any mean.
  const int maxCount = (sw / dw + 1) * (sh / dh + 1);
  std::vector<quint64> reciprocal(static_cast<size_t>(maxCount) + 1);
  // Division is replaced by multiplication with a 24-bit fixed-point reciprocal. For 9 pixels it
  // is 1864135; a total of 900 times that, plus half a unit, shifted down by 24, gives 100.
  for (int n = 1; n <= maxCount; ++n) reciprocal[static_cast<size_t>(n)] = ((quint64(1) << 24) + n / 2) / quint64(n);
  std::vector<quint32> sums(static_cast<size_t>(sw) * channels);
  for (int y = 0; y < dh; ++y) {
    const int top = int(qint64(y) * sh / dh), bottom = int(qint64(y + 1) * sh / dh);
    // The sums belong to one shown row and must start from zero for the next.
    std::fill(sums.begin(), sums.end(), 0u);
    quint32* sum = sums.data();
    for (int sy = top; sy < bottom; ++sy) {
      const uchar* in = image.constScanLine(sy);
      if (grey) {
        for (int sx = 0; sx < sw; ++sx) sum[sx] += in[sx];
      } else {
        const auto* pixels = reinterpret_cast<const QRgb*>(in);
        for (int sx = 0; sx < sw; ++sx) {
          sum[3 * sx] += quint32(qRed(pixels[sx]));
          sum[3 * sx + 1] += quint32(qGreen(pixels[sx]));
          sum[3 * sx + 2] += quint32(qBlue(pixels[sx]));
        }
      }
    }
    uchar* out = shown.scanLine(y);
    for (int x = 0; x < dw; ++x) {
      const int left = columnStart[static_cast<size_t>(x)], right = columnStart[static_cast<size_t>(x) + 1];
      // Both factors are at least 1, because the picture is never larger than the page here, so
      // the unused entry 0 is not read.
      const quint64 scale = reciprocal[static_cast<size_t>((right - left) * (bottom - top))];
      const auto mean = [scale](quint64 total) {
        return int(std::min<quint64>(255, (total * scale + (1u << 23)) >> 24));
      };
      if (grey) {
        quint64 total = 0;
        for (int sx = left; sx < right; ++sx) total += sum[sx];
        const int v = mean(total);
        reinterpret_cast<QRgb*>(out)[x] = qRgb(v, v, v);
      } else {
        quint64 r = 0, g = 0, b = 0;
        for (int sx = left; sx < right; ++sx) {
          r += sum[3 * sx];
          g += sum[3 * sx + 1];
          b += sum[3 * sx + 2];
        }
        reinterpret_cast<QRgb*>(out)[x] = qRgb(mean(r), mean(g), mean(b));
      }
    }
  }
}

// One picture for the whole process, made empty at the first call. It is returned by reference, so
// a caller can swap its memory in and out.
QImage& SpareShownImage() {
  static QImage spare;
  return spare;
}

// ---------------------------------------------------------------------------------------------- the window

CPreview::CPreview(QWidget* parent) : QWidget(parent) {
  // Without tracking, move events would come only while a button is held, and the cursor could not
  // change over the handles beforehand.
  setMouseTracking(true);
  // The paint fills the whole window: what lies under it is not painted first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The preview takes the focus by a click but not by the Tab key; FocusPreview is the way in from
  // the keyboard.
  setFocusPolicy(Qt::ClickFocus);
  setMinimumSize(160, 200);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void CPreview::SetFile(const QString& path) {
  m_file = path;
  Reload();
}

void CPreview::Reload() {
  // The old page is dropped first, so a file that is missing or refused leaves the preview empty
  // and not on a stale picture.
  m_image = QImage();
  const QFileInfo info(m_file);
  // Only a regular file of a plausible size is read; anything else leaves the preview empty.
  if (!m_file.isEmpty() && info.isFile() && !info.isSymLink() && info.size() > 0 && info.size() < 256 * 1024 * 1024) {
    QImageReader reader(m_file, "bmp");
    // The size is tested before the pixels are decoded, so a huge picture costs no memory. A page
    // of 8192 by 8192 is just allowed; the product is formed in 64 bits so that it cannot wrap
    // around.
    if (reader.canRead() && reader.size().width() * qint64(reader.size().height()) <= 64LL * 1024 * 1024)
      m_image = reader.read();
  }
  Layout();
  update();
}

void CPreview::SetImage(const QImage& image) {
  m_image = image;
  Layout();
  update();
}

void CPreview::SetImage(const QImage& image, QImage& shown) {
  m_image = image;
  // Takes over a picture scaled beforehand and hands the old one back through the same argument,
  // so its memory can serve for the next page.
  std::swap(m_shown, shown);
  // Layout makes the picture again only when it is not of the size the page is drawn at now.
  m_shownFrom = m_image.cacheKey();
  Layout();
  update();
}

void CPreview::SetExpectedPageSize(const QSize& size) {
  m_expectedPage = size;
  ReadySpareShownImage();
}

// The memory the next preview's picture is made in is made ready while the window is laid out, at the size the page
// will be drawn at, and written once: memory new to the process costs the first preview more than the scaling does.
void CPreview::ReadySpareShownImage() {
  // While the window is hidden or being dragged to a new size its extent is not final, and memory
  // made ready for it would be thrown away.
  if (isHidden() || m_sizing) return;
  // The size of a page that is there counts before the expected one, which only stands in until
  // the first page has come.
  const QSize size = ImageRectIn(AvailableRect(), m_image.isNull() ? m_expectedPage : m_image.size()).size();
  QImage& spare = SpareShownImage();
  if (size.isEmpty() || (spare.size() == size && spare.format() == QImage::Format_RGB32)) return;
  spare = QImage(size, QImage::Format_RGB32);
  spare.fill(Qt::white);
}

// Gives the largest rectangle of the page's proportions that fits, centred in the space: a page of
// 800 by 1000 in 400 by 600 is drawn at 400 by 500 with 50 left above and below.
QRect CPreview::ImageRectIn(const QRect& available, const QSize& image) {
  if (image.isEmpty() || available.width() <= 0 || available.height() <= 0) return {};
  const double scale = std::min(double(available.width()) / image.width(), double(available.height()) / image.height());
  const int dw = int(image.width() * scale), dh = int(image.height() * scale);
  return QRect(available.left() + std::max(0, available.width() - dw) / 2,
               available.top() + std::max(0, available.height() - dh) / 2, dw, dh);
}

// Has to follow every change of the page or the window. It places the page, makes the scaled
// picture again only if its size or source has changed, and passes the new rectangle to the
// selection.
void CPreview::Layout() {
  // The rectangle of a drag is in pixels of the old layout and means nothing in the new one.
  m_working = QRect();
  const QRect available = AvailableRect();
  // With a page but no room the old rectangle is kept; without a page it is cleared.
  if (!m_image.isNull() && available.width() > 0 && available.height() > 0) {
    m_imageRect = ImageRectIn(available, m_image.size());
  } else if (m_image.isNull()) {
    m_imageRect = QRect();
  }
  if (m_image.isNull() || m_imageRect.isEmpty())
    m_shown = QImage();
  else if (m_shown.size() != m_imageRect.size() || m_shownFrom != m_image.cacheKey())
    MakeShownImage(m_image, m_imageRect.size(), m_shown);
  m_shownFrom = m_image.cacheKey();
  m_selection.SetImageRect(m_imageRect);
}

// Sets the selection from the program's side. Clearing the changed flag keeps the dialog from
// taking it for the user's work, and doing so is also how the dialog marks a selection as dealt
// with.
void CPreview::SetSelection(const CDoubleRect& margins) {
  m_changedByUser = false;
  m_dragKind = DK_None;
  m_selection.SetMargins(margins, m_imageRect);
  m_working = QRect();
  update();
}

// While sizing is on, resizeEvent leaves the layout alone, so the page is not scaled again for
// every step of the window's edge. Switching it off catches up once.
void CPreview::SetSizing(bool sizing) {
  m_sizing = sizing;
  if (!sizing) {
    Layout();
    ReadySpareShownImage();
    update();
  }
}

CPreview::THit CPreview::HitTest(const QPoint& p) const {
  if (m_image.isNull() || m_imageRect.isEmpty()) return H_None;
  const QRect s = m_selection.PixelRect();
  const int l = s.left(), t = s.top(), r = s.left() + s.width(), b = s.top() + s.height();
  // Right and bottom are exclusive, so neighbouring zones do not overlap, and a zone whose ends
  // have crossed matches nothing.
  const auto in = [&](int x0, int y0, int x1, int y1) {
    return p.x() >= x0 && p.x() < x1 && p.y() >= y0 && p.y() < y1;
  };
  // The edge strips leave out the corner squares. In a selection too small for both, strips vanish
  // and squares overlap, and the order of these tests decides: left before right, top before
  // bottom.
  if (in(l, t + Handle, l + Handle, b - Handle)) return H_Left;
  if (in(r - Handle, t + Handle, r, b - Handle)) return H_Right;
  if (in(l + Handle, t, r - Handle, t + Handle)) return H_Top;
  if (in(l + Handle, b - Handle, r - Handle, b)) return H_Bottom;
  if (in(l, t, l + Handle, t + Handle)) return H_TopLeft;
  if (in(r - Handle, t, r, t + Handle)) return H_TopRight;
  if (in(l, b - Handle, l + Handle, b)) return H_BottomLeft;
  if (in(r - Handle, b - Handle, r, b)) return H_BottomRight;
  if (in(l, t, r, b)) return H_Inside;
  return H_None;
}

void CPreview::UpdateCursor(const QPoint& point) {
  // During a drag the grabbed part decides, not what lies under the pointer, so the cursor does
  // not flicker when the pointer runs ahead or leaves the page.
  switch (m_dragging ? m_hit : HitTest(point)) {
  case H_TopLeft:
  case H_BottomRight:
    setCursor(Qt::SizeFDiagCursor);
    break;
  case H_Top:
  case H_Bottom:
    setCursor(Qt::SizeVerCursor);
    break;
  case H_TopRight:
  case H_BottomLeft:
    setCursor(Qt::SizeBDiagCursor);
    break;
  case H_Left:
  case H_Right:
    setCursor(Qt::SizeHorCursor);
    break;
  case H_Inside:
    setCursor(Qt::SizeAllCursor);
    break;
  default:
    unsetCursor();
  }
}

void CPreview::mousePressEvent(QMouseEvent* event) {
  // A right click during a drag gives it up and leaves the selection as it was.
  if (event->button() == Qt::RightButton && m_dragging) {
    Cancel();
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  m_hit = HitTest(p);
  if (m_hit == H_None) return;
  setFocus(Qt::MouseFocusReason);
  m_dragging = true;
  m_dragKind = DK_None;
  // Keeps the dialog's update pass from taking the selection in the middle of a drag; Commit sets
  // the flag again.
  m_changedByUser = false;
  const QRect s = m_selection.PixelRect();
  // Edges as exclusive coordinates, so that a drag that ends where it began changes nothing.
  const int l = s.left(), t = s.top(), r = s.left() + s.width(), b = s.top() + s.height();
  int gx = 0, gy = 0;
  switch (m_hit) {
  case H_TopLeft:
    gx = l;
    gy = t;
    break;
  case H_Top:
    gy = t;
    break;
  case H_TopRight:
    gx = r;
    gy = t;
    break;
  case H_Left:
    gx = l;
    break;
  case H_Inside:
    gx = l;
    gy = t;
    break;
  case H_Right:
    gx = r;
    break;
  case H_BottomLeft:
    gx = l;
    gy = b;
    break;
  case H_Bottom:
    gy = b;
    break;
  case H_BottomRight:
    gx = r;
    gy = b;
    break;
  default:
    break;
  }
  const bool grabsX = m_hit != H_Top && m_hit != H_Bottom;
  const bool grabsY = m_hit != H_Left && m_hit != H_Right;
  // Remembers how far the pointer is from the grabbed edge, so the edge does not jump to it. With
  // the edge at 100 and the press at 103 the offset is -3, and a pointer at 120 puts the edge at
  // 117. An axis the handle does not move gets 0.
  m_grabOffset = QPoint(grabsX ? gx - p.x() : 0, grabsY ? gy - p.y() : 0);
  m_working = s;
}

// Moves the grabbed edges of m_working to the pointer, limits them to the page and repaints on a
// change. m_selection is not touched, which is what makes Cancel possible.
void CPreview::DragTo(const QPoint& point) {
  const QPoint p = point + m_grabOffset;
  const QRect s = m_selection.PixelRect();
  int l = m_working.left(), t = m_working.top(), r = m_working.left() + m_working.width(),
      b = m_working.top() + m_working.height();
  m_dragKind = DK_Resized;
  switch (m_hit) {
  case H_TopLeft:
    l = p.x();
    t = p.y();
    break;
  case H_Top:
    t = p.y();
    break;
  case H_TopRight:
    r = p.x();
    t = p.y();
    break;
  case H_Left:
    l = p.x();
    break;
  case H_Right:
    r = p.x();
    break;
  case H_BottomLeft:
    l = p.x();
    b = p.y();
    break;
  case H_Bottom:
    b = p.y();
    break;
  case H_BottomRight:
    r = p.x();
    b = p.y();
    break;
  case H_Inside:
    l = p.x();
    t = p.y();
    r = l + s.width();
    b = t + s.height();
    m_dragKind = DK_Moved;
    break;
  default:
    return;
  }
  const int il = m_imageRect.left(), it = m_imageRect.top(), ir = il + m_imageRect.width(),
            ib = it + m_imageRect.height();
  if (m_hit == H_Inside) {
    // Shifted inside with its size kept.
    const int w = r - l, h = b - t;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow. On a page from 0 to 400 a selection 200 wide can start at 200 at most.
    l = std::clamp(l, il, std::max(il, ir - w));
    t = std::clamp(t, it, std::max(it, ib - h));
    r = l + w;
    b = t + h;
  } else {
    // Edges are limited one by one and may pass each other, so m_working can be turned inside out
    // during a resize; Commit and paintEvent normalise it.
    l = std::clamp(l, il, ir);
    r = std::clamp(r, il, ir);
    t = std::clamp(t, it, ib);
    b = std::clamp(b, it, ib);
  }
  const QRect moved(QPoint(l, t), QPoint(r - 1, b - 1));
  if (moved != m_working) {
    m_working = moved;
    update();
  }
}

// Makes the working rectangle the selection, for the mouse and the arrow keys alike. The dialog
// picks it up at its next update pass through the changed flag.
void CPreview::Commit() {
  m_dragging = false;
  m_changedByUser = true;
  m_selection.SetFromRect(m_working.normalized(), m_imageRect);
  m_working = QRect();
  update();
}

// Only the working rectangle has changed so far, so dropping it is enough to get back to the
// earlier selection.
void CPreview::Cancel() {
  m_dragging = false;
  m_working = QRect();
  update();
}

void CPreview::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (m_dragging) DragTo(p);
  UpdateCursor(p);
}

void CPreview::mouseReleaseEvent(QMouseEvent* event) {
  if (!m_dragging || event->button() != Qt::LeftButton) return;
  // The last position may not have come as a move event, so it is applied before the selection is
  // taken.
  DragTo(event->position().toPoint());
  Commit();
}

// Remembers the control that has the focus so that RestoreFocus can return to it; if the preview
// has it already, there is none to remember.
void CPreview::FocusPreview() {
  m_focusMode = true;
  QWidget* focused = QApplication::focusWidget();
  m_focusBefore = focused != this ? focused : nullptr;
  setFocus(Qt::ShortcutFocusReason);
}

void CPreview::RestoreFocus() {
  m_focusMode = false;
  QWidget* back = m_focusBefore;
  // The remembered control may have been hidden or disabled meanwhile and could not take the
  // focus, so the window gets it instead.
  if (!back || back == QApplication::focusWidget() || !back->isVisible() || !back->isEnabled()) back = window();
  if (back) back->setFocus(Qt::ShortcutFocusReason);
}

void CPreview::focusOutEvent(QFocusEvent* event) {
  m_focusMode = false;
  // With the focus gone Escape would no longer arrive here, so an unfinished drag is given up.
  if (m_dragging) Cancel();
  QWidget::focusOutEvent(event);
}

void CPreview::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && m_dragging) {
    Cancel();
    return;
  }
  // Arrow keys move the selection by one screen pixel, or by ten with Shift.
  const int step = event->modifiers() & Qt::ShiftModifier ? 10 : 1;
  QPoint by;
  switch (event->key()) {
  case Qt::Key_Left:
    by = QPoint(-step, 0);
    break;
  case Qt::Key_Right:
    by = QPoint(step, 0);
    break;
  case Qt::Key_Up:
    by = QPoint(0, -step);
    break;
  case Qt::Key_Down:
    by = QPoint(0, step);
    break;
  default:
    // Keys without a meaning here go on to the base class, so that Escape outside a drag can still
    // reach the dialog.
    QWidget::keyPressEvent(event);
    return;
  }
  if (m_image.isNull() || m_imageRect.isEmpty() || m_dragging) return;
  QRect r = m_selection.PixelRect().translated(by);
  const int il = m_imageRect.left(), it = m_imageRect.top();
  // Keeps the size and stops at the edges of the page, with the same guard on the upper bound as
  // in DragTo.
  r.moveLeft(std::clamp(r.left(), il, std::max(il, il + m_imageRect.width() - r.width())));
  r.moveTop(std::clamp(r.top(), it, std::max(it, it + m_imageRect.height() - r.height())));
  // Goes through Commit like a finished drag, but m_dragKind is not set here. After SetSelection
  // it is DK_None, which the dialog treats as a move that keeps the paper's size.
  m_working = r;
  Commit();
}

void CPreview::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!m_sizing) {
    Layout();
    ReadySpareShownImage();
  }
}

void CPreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Must cover the whole window, because the opaque paint attribute tells Qt not to clear it
  // first.
  painter.fillRect(rect(), palette().color(QPalette::Button));
  painter.setPen(Qt::black);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  if (m_image.isNull() || m_imageRect.isEmpty()) return;
  if (m_shown.size() == m_imageRect.size()) {
    painter.drawImage(m_imageRect.topLeft(), m_shown);
  } else {
    // A page that could not be scaled ahead (no memory for it) is scaled by the painter.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(m_imageRect, m_shown.isNull() ? m_image : m_shown);
  }
  painter.setPen(palette().color(QPalette::ButtonText));
  // drawRect with a thin pen covers one pixel more than the rectangle's size, so this adjustment
  // puts the frame just outside the page and hides none of it.
  painter.drawRect(m_imageRect.adjusted(-1, -1, 0, 0));
  painter.fillRect(QRect(m_imageRect.left() + 2, m_imageRect.bottom() + 1, m_imageRect.width(), 2),
                   palette().color(QPalette::Dark));
  painter.fillRect(QRect(m_imageRect.right() + 1, m_imageRect.top() + 2, 2, m_imageRect.height()),
                   palette().color(QPalette::Dark));
  // Outside the selection the page is dimmed.
  const QRect s = m_selection.PixelRect();
  // The region is the page less the selection. Used as a clip, it lets one half-transparent fill
  // dim everything around the selection while the selection keeps its true colours.
  QRegion outside(m_imageRect);
  outside -= QRegion(s);
  painter.setClipRegion(outside);
  painter.fillRect(m_imageRect, QColor(0x80, 0x80, 0x80, 0x80));
  painter.setClipping(false);
  painter.setPen(QColor(0, 0, 200));
  painter.drawRect(s.adjusted(0, 0, -1, -1));
  const int l = s.left(), t = s.top(), r = s.left() + s.width(), b = s.top() + s.height();
  // The filled squares are the same ones HitTest takes as corners, so what is drawn and what can
  // be grabbed have to be changed together.
  for (const QPoint corner :
       {QPoint(l, t), QPoint(r - Handle, t), QPoint(l, b - Handle), QPoint(r - Handle, b - Handle)})
    painter.fillRect(QRect(corner, QSize(Handle, Handle)), QColor(0, 0, 200));
  // The dotted outline shows where the selection would go; the old one stays drawn beneath it
  // until Commit.
  if (m_dragging && !m_working.isNull()) {
    QPen pen(Qt::black);
    pen.setStyle(Qt::DotLine);
    painter.setPen(pen);
    painter.drawRect(m_working.normalized().adjusted(0, 0, -1, -1));
  }
}
