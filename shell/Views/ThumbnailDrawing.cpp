// Painting of the batch thumbnail view's document blocks and page cells, in content coordinates.

#include "Views/ThumbnailImagesStorage.h"
#include "Views/ListTools.h"
#include "Views/ThumbnailObjectWrappers.h"

#include "QelMessage.h"
#include "WexGdi.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegion>

using namespace FormsController;

namespace {

QColor Sys(int index) { return Wex::ToQColor(Wex::GetSysColor(index)); }

// weight of 255 for the first colour.
QColor Blend(const QColor& a, const QColor& b, int weight) {
  // Integer mix per channel, rounded down: 200 against 0 with weight 204 gives 200 * 204 / 255 =
  // 160.
  const auto mix = [weight](int x, int y) { return (x * weight + y * (255 - weight)) / 255; };
  return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

bool DrawLine(QPainter& painter, const QRect& rect, const QString& text, Qt::Alignment alignment) {
  return DrawThumbnailText(painter, rect, text, alignment);
}

// Adds half the denominator before dividing, all doubled to stay in integers: 5 / 2 becomes (10 +
// 2) / 4 = 3. This holds for the non-negative sizes passed here.
int RoundHalfAway(int numerator, int denominator) { return (2 * numerator + denominator) / (2 * denominator); }

}  // namespace

// Shortens the text with an ellipsis to fit the width and answers whether it had to, which callers
// store as their truncated flags. A negative width counts as 0.
bool DrawThumbnailText(QPainter& painter, const QRect& rect, const QString& text, Qt::Alignment alignment) {
  const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, std::max(rect.width(), 0));
  painter.drawText(rect, int(alignment | Qt::AlignVCenter | Qt::TextSingleLine), shown);
  return shown != text;
}

QColor ThumbnailFrameColor(bool selected, bool focused) {
  return selected && focused ? Sys(Wex::COLOR_HIGHLIGHT) : QColor(154, 154, 154);
}

// Paints everything around the picture but not the picture's own area, which the caller fills
// afterwards. The three regions do not overlap, so no pixel is painted twice. For an image
// covering 10 to 109 both ways, the frame covers 9 to 110 and the shadow 11 to 112, so the shadow
// shows only in the two columns on the right and the two rows below.
void DrawThumbnailFrame(QPainter& painter, const QRect& cell, const QRect& image, const QColor& background,
                        const QColor& frame) {
  const QColor shadow = Blend(frame, Sys(Wex::COLOR_WINDOW), 153);
  const QRect r1 = image.adjusted(-1, -1, 1, 1);
  const QRect r2 = r1.translated(2, 2);
  QRegion rest = QRegion(cell) - QRegion(r1) - QRegion(r2);
  for (const QRect& r : rest) painter.fillRect(r, background);
  for (const QRect& r : QRegion(r2) - QRegion(r1)) painter.fillRect(r, shadow);
  for (const QRect& r : QRegion(r1) - QRegion(image)) painter.fillRect(r, frame);
}

// Without a bitmap the area gets a plain fill. A bitmap that matches the rectangle in width or
// height is painted unscaled from the top left corner.
void DrawThumbnailPicture(QPainter& painter, const QRect& image, const QImage* bitmap) {
  if (!bitmap) {
    painter.fillRect(image, Sys(Wex::COLOR_BTNFACE));
  } else if (bitmap->width() != image.width() && bitmap->height() != image.height()) {
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(image, *bitmap);
    painter.restore();
  } else {
    painter.drawImage(image.topLeft(), *bitmap);
  }
}

void DrawThumbnailVeil(QPainter& painter, const QRect& image, const QColor& frame, int alpha) {
  QColor c = ThumbnailVeilColor(frame);
  c.setAlpha(alpha);
  painter.fillRect(image, c);
  painter.save();
  painter.setPen(QColor(0, 0, 0, alpha));
  painter.setBrush(Qt::NoBrush);
  // A one-pixel outline reaches one pixel beyond the given rectangle to the right and below, so
  // the rectangle is shrunk to keep the line inside the image.
  painter.drawRect(image.adjusted(0, 0, -1, -1));
  painter.restore();
}

// Darkens a light colour by a fifth at a time until at least one channel is 150 or less. The grey
// 154 takes one pass and becomes 123; a colour with one dark channel is returned as it is.
QColor ThumbnailVeilColor(QColor color) {
  while (color.red() > 150 && color.green() > 150 && color.blue() > 150) color = Blend(color, Qt::black, 204);
  return color;
}

// The caption is widened by a pixel on both sides, then cut so that the focus rectangle ends
// before the number.
QRect CDocumentWrapper::GetFocusRect() const {
  QRect caption = GetHeaderPartRect(THH_Caption).adjusted(-1, 0, 1, 0);
  const QRect number = GetHeaderPartRect(THH_Number);
  if (caption.right() >= number.left()) caption.setRight(number.left() - 1);
  return caption;
}

void CDocumentWrapper::Draw(QPainter& painter, const CThumbnailPaintContext& context) {
  const QRect block = GetHeaderPartRect(THH_Block);
  if (!block.intersects(context.visible)) return;
  painter.save();
  const QColor scope =
      context.inScope && !context.inScope(m_document.Get()) ? Sys(Wex::COLOR_BTNFACE) : Sys(Wex::COLOR_WINDOW);
  QRegion background(block);
  for (int i = 0; i < GetPageCount(); ++i) {
    CPageWrapper& page = *m_pages[size_t(i)];
    // The cell is stored for pages outside the visible area as well, and is taken out of the
    // background below whether or not it is painted.
    page.cell = GetCellRect(i);
    if (page.cell.intersects(context.visible)) {
      const bool unavailable = m_metrics->images && m_metrics->images->IsUnavailable(page.GetPage());
      page.Draw(painter, context, unavailable);
    }
    background -= QRegion(page.cell);
  }
  for (const QRect& r : background) painter.fillRect(r, scope);
  // The background region still includes the header, so the header must be painted after it or it
  // would be covered.
  DrawHeader(painter, context);
  painter.restore();
}

void CDocumentWrapper::DrawHeader(QPainter& painter, const CThumbnailPaintContext& context) {
  const bool defined = m_defined;
  const QColor scope =
      context.inScope && !context.inScope(m_document.Get()) ? Sys(Wex::COLOR_BTNFACE) : Sys(Wex::COLOR_WINDOW);
  painter.setFont(context.captionFont);
  const QFontMetrics fm(context.captionFont);
  // Both widths are measured in the font that paints the texts and are set before the header
  // rectangles below are asked for.
  SetTextWidths(fm.horizontalAdvance(m_caption), fm.horizontalAdvance(m_number));
  painter.fillRect(QRect(0, m_top, m_width, m_band), scope);
  const QRect icon = GetHeaderPartRect(THH_Icon);
  if (!context.headerIcons.isNull()) {
    // The icon stands on the bottom edge of its rectangle. QRect's bottom is the last row inside,
    // hence the + 1: a bottom of 29 and a height of 16 give a top of 14. Index 3 reads the strip
    // from x = 48.
    const int height = context.headerIcons.height();
    painter.drawImage(QPoint(icon.left(), icon.bottom() + 1 - height), context.headerIcons,
                      QRect(m_iconIndex * 16, 0, 16, height));
  }
  const QRect caption = GetHeaderPartRect(THH_Caption);
  const QRect number = GetHeaderPartRect(THH_Number);
  if (context.exceptionNote) {
    const QString note = context.exceptionNote(m_key);
    // The note takes the space left between caption and number, and is dropped when none is left.
    const QRect noteRect(QPoint(caption.right() + 1 + 8, caption.top()),
                         QPoint(m_width - 19 - number.width() - 1, caption.bottom()));
    if (!note.isEmpty() && noteRect.width() > 0) {
      painter.setPen(QColor(128, 0, 0));
      DrawLine(painter, noteRect, Qel::CMessage("MSG_SH_SENT_TO_EXCEPTION", note).Q(), Qt::AlignLeft);
    }
  }
  const QColor text = m_selected && context.focused
                          ? (defined ? Sys(Wex::COLOR_HIGHLIGHTTEXT) : Wex::ToQColor(GetDimmedSelectedTextColor()))
                          : Sys(defined ? Wex::COLOR_WINDOWTEXT : Wex::COLOR_GRAYTEXT);
  if (m_selected) painter.fillRect(caption, Sys(context.focused ? Wex::COLOR_HIGHLIGHT : Wex::COLOR_BTNFACE));
  painter.setPen(text);
  m_captionCut = DrawLine(painter, caption, m_caption, Qt::AlignLeft);
  painter.setPen(Sys(Wex::COLOR_GRAYTEXT));
  painter.drawText(number, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine), m_number);
  // A document that is not loaded gets an empty area below the band; its label flags keep their
  // earlier values.
  if (!m_loaded) {
    if (m_header > m_band) painter.fillRect(QRect(0, m_top + m_band, m_width, m_header - m_band), scope);
    return;
  }
  painter.fillRect(QRect(0, m_top + m_band, m_width, m_header - m_band), scope);
  const bool inScope = !context.inScope || context.inScope(m_document.Get());
  painter.setPen(QPen(Sys(inScope ? Wex::COLOR_BTNFACE : Wex::COLOR_BTNSHADOW), 1));
  painter.drawLine(8, m_top + m_band, m_width - 8, m_top + m_band);
  m_labels.truncated[0] = m_labels.truncated[1] = false;
  painter.setFont(context.labelFont);
  painter.setPen(context.labelColor);
  for (int line = 0; line < 2; ++line) {
    if (!m_labels.present[line]) continue;
    const QRect r = GetHeaderPartRect(THH_Label1 + line).adjusted(1, 1, -1, -1);
    m_labels.truncated[line] = DrawLine(painter, r, m_labels.text[line], Qt::AlignLeft);
  }
}

// Works from back to front: frame and shadow, captions, picture, marks, then the veils. The
// picture must follow the frame, which leaves its area unpainted, and the veils come last so that
// they tint picture and marks alike. Truncation flags and markRect are stored in the page as a
// result of painting.
void CPageWrapper::Draw(QPainter& painter, const CThumbnailPaintContext& context, bool unavailable) {
  const CThumbnailMetrics& m = m_document->Metrics();
  const int s = m.squareSize;
  const bool focused = context.focused;
  const QColor scope =
      context.inScope && !context.inScope(m_document->GetDocument()) ? Sys(Wex::COLOR_BTNFACE) : Sys(Wex::COLOR_WINDOW);
  const QColor frame = ThumbnailFrameColor(selected, focused);

  bool placeholder = false;
  const QImage* bitmap = m.images ? m.images->GetBitmap(m_page.Get(), &placeholder, false) : nullptr;
  // Width of an upright A4 sheet whose height is the square's side: 200 gives 141. Pages without a
  // bitmap and placeholders use this shape.
  const int a4 = RoundHalfAway(s * 210, 297);
  int w = a4, h = s;
  bool keepSize = false;
  if (bitmap && placeholder) {
    // A placeholder keeps its own size when it is narrower than the sheet, or just as wide and no
    // taller; otherwise it is scaled below.
    keepSize = a4 > bitmap->width() || (a4 == bitmap->width() && s >= bitmap->height());
  } else if (bitmap) {
    const int larger = std::max(bitmap->width(), bitmap->height());
    w = bitmap->width();
    h = bitmap->height();
    // The longer side is brought to the square's side, up or down, and the other follows in
    // proportion. With a side of 200, a bitmap of 1000 by 800 becomes 200 by 160.
    if (larger != s && larger > 0) {
      w = RoundHalfAway(bitmap->width() * s, larger);
      h = RoundHalfAway(bitmap->height() * s, larger);
    }
  }
  // Centres the image in a square set 5 pixels into the cell. For a side of 200 and a width of
  // 141, the left edge lies 5 + 29 = 34 pixels into the cell.
  const QRect image(cell.left() + 5 + (s - w) / 2, cell.top() + 5 + (s - h) / 2, w, h);
  DrawThumbnailFrame(painter, cell, image, scope, frame);

  painter.save();
  painter.setFont(context.labelFont);
  painter.setPen(selected && focused ? Sys(Wex::COLOR_HIGHLIGHTTEXT) : Sys(Wex::COLOR_WINDOWTEXT));
  // An empty first caption also suppresses the second one.
  if (caption1.isEmpty()) {
    caption1Truncated = false;
  } else {
    const QRect c1 = m_document->GetCaptionRect(index, 1).adjusted(1, 1, -1, -1);
    if (selected) painter.fillRect(c1, Sys(focused ? Wex::COLOR_HIGHLIGHT : Wex::COLOR_BTNFACE));
    caption1Truncated = DrawLine(painter, c1, caption1, Qt::AlignHCenter);
    if (!caption2.isEmpty()) {
      // When the document has its second label, the second caption takes the label colour, even on
      // a selected page.
      painter.setPen(m_document->Labels().present[1]
                         ? context.labelColor
                         : (selected && focused ? Sys(Wex::COLOR_HIGHLIGHTTEXT) : Sys(Wex::COLOR_WINDOWTEXT)));
      caption2Truncated =
          DrawLine(painter, m_document->GetCaptionRect(index, 2).adjusted(1, 1, -1, -1), caption2, Qt::AlignHCenter);
    }
  }

  if (bitmap && placeholder) {
    painter.fillRect(image, Qt::white);
    if (keepSize) {
      painter.drawImage(QPoint(image.left() + (image.width() - bitmap->width()) / 2,
                               image.top() + (image.height() - bitmap->height()) / 2),
                        *bitmap);
    } else {
      // The placeholder is scaled to a square of the sheet's shorter side and centred: on a sheet
      // of 141 by 200 it is 141 wide and starts 29 below the top.
      const int side = std::min(image.width(), image.height());
      painter.drawImage(
          QRect(image.left() + (image.width() - side) / 2, image.top() + (image.height() - side) / 2, side, side),
          *bitmap);
    }
  } else {
    DrawThumbnailPicture(painter, image, bitmap);
  }

  if (!unavailable && !context.markIcons.isNull()) {
    const int iconSize = context.markIcons.height();
    int x = image.left() + 4;
    const int y = image.top() + 4;
    // The stored rectangle covers the mark for missing items when there is one, and otherwise the
    // rubbish mark. With both, the rubbish mark moves one icon to the right and stays outside the
    // rectangle.
    markRect = QRect();
    if (!missing.empty()) {
      painter.drawImage(QPoint(x, y), context.markIcons, QRect(0, 0, iconSize, iconSize));
      markRect = QRect(x, y, iconSize, iconSize);
      x += iconSize;
    }
    if (rubbish) {
      painter.drawImage(QPoint(x, y), context.markIcons, QRect(iconSize, 0, iconSize, iconSize));
      if (missing.empty()) markRect = QRect(x, y, iconSize, iconSize);
    }
  }

  const auto veil = [&](int alpha) { DrawThumbnailVeil(painter, image, frame, alpha); };
  // The veils add up: a page that is both marked and selected is tinted twice, with the
  // selection's tint stronger while the view has the focus.
  if (context.isMarked && context.isMarked(m_page->GetId())) veil(27);
  if (selected) veil(focused ? 45 : 27);
  painter.restore();
}
