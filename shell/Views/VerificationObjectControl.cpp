/*
 * Measures and paints one cell that shows a verification object's character image. Layout must run
 * first: it stores the object, owner, scale and image, and from them derives the resolutions and
 * the cell rectangle that the other methods read. Drawing and the reported image origin share one
 * placement step, so both agree on where the picture lies. Painting builds up in layers whose
 * order matters: frames, picture, lightened surroundings, state tint, then the mark.
 */
#include "Views/VerificationObjectControl.h"

#include "QelError.h"
#include "QelSetup.h"
#include "Services/VerificationSettingsAccess.h"
#include "WexDefs.h"
#include "WexGdi.h"
#include "WexWindow.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

using namespace FormsController;

namespace {

QColor CellColor(uint32_t colorRef) { return Qel::CCacheSetupColor::FromColorRef(colorRef); }

// A rectangle drawn by its outline one pixel wide inside it, as a frame brush draws it.
void FrameInside(QPainter& painter, const Qel::CRect& rect, const QColor& color) {
  if (rect.IsRectEmpty()) return;
  const QRect r = rect.Q();
  painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), color);
  painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), color);
  painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), color);
  painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), color);
}

}  // namespace

Qel::CUnicodeString CharacterDisplayText(char16_t character) {
  if (character == 0) return "[ ]";
  if (character == 0xFFFF) return "[x]";
  return Qel::CUnicodeString(QString(QChar(character)));
}

Qel::rational VerificationImageResolution(const QImage& image, Qt::Orientation direction) {
  // Images keep their resolution in whole dots per metre; whole dots per inch is what a scanner wrote. A fax page
  // has two (204 x 196 or 204 x 98): each direction scales by its own.
  const int dotsPerMeter = direction == Qt::Vertical ? image.dotsPerMeterY() : image.dotsPerMeterX();
  // The fallback also keeps the divisor in ScaleImageLength from being zero.
  if (image.isNull() || dotsPerMeter <= 0) return Qel::rational(72);
  // An inch is 0.0254 m: 11811 dots per metre give 299.9994, rounded to 300. The lower bound of 1
  // catches tiny values that would round to 0.
  return Qel::rational(std::max<int64_t>(1, Qel::RoundDiv(int64_t(dotsPerMeter) * 254, 10000)));
}

// At scale 2, 300 pixels of a 300 dpi image become 300 * 2 * 72 / 300 = 144 view pixels.
int ScaleImageLength(int length, const Qel::rational& scale, const Qel::rational& resolution) {
  const Qel::rational factor = scale * Qel::rational(72) / resolution;
  const int64_t num = int64_t(length) * factor.Numerator();
  const int64_t den = factor.Denominator();
  // Rounded down, also for negative lengths (a symbol rectangle may start left of the image).
  int64_t q = num / den;
  // Integer division cuts toward zero, so a negative inexact quotient is moved down by one: -45 /
  // 25 gives -1 and becomes -2.
  if ((num % den != 0) && ((num < 0) != (den < 0))) --q;
  return int(q);
}

Qel::CRect CVerificationObjectControl::ScaledRect(const Qel::CRect& rect) const {
  return Qel::CRect(
      ScaleImageLength(rect.left, m_scale, m_xResolution), ScaleImageLength(rect.top, m_scale, m_yResolution),
      ScaleImageLength(rect.right, m_scale, m_xResolution), ScaleImageLength(rect.bottom, m_scale, m_yResolution));
}

void CVerificationObjectControl::Layout(IGroupVerificationObject* object, Wex::CWindow* owner,
                                        const Qel::rational& scale) {
  if (!object || !owner) Qel::GenerateInternalError("Verification\\VerificationObjectControl", __LINE__);
  m_object = object;
  m_owner = owner;
  m_scale = scale;
  m_selected = false;
  m_image = object->GetSymbolImage();
  m_xResolution = VerificationImageResolution(m_image, Qt::Horizontal);
  m_yResolution = VerificationImageResolution(m_image, Qt::Vertical);
  Qel::CRect rect = ScaledRect(Qel::CRect(0, 0, m_image.width(), m_image.height()));
  const int minimum = int(scale.Scale(MinimumSide));
  // A null image measures 0 by 0 and still gets a cell of the minimum size.
  if (rect.Height() < minimum) rect.bottom = rect.top + minimum;
  if (rect.Width() < minimum) rect.right = rect.left + minimum;
  // The rectangle is still at the origin here, so a 40 by 30 picture gives (-2, -2, 42, 32);
  // SetRect later moves it into place.
  rect.InflateRect(2, 2);
  m_rect = rect;
}

void CVerificationObjectControl::SetSelected(bool selected) {
  if (m_selected == selected) return;
  m_selected = selected;
  Invalidate();
}

void CVerificationObjectControl::Invalidate() const {
  // Only the current rectangle is invalidated; SetRect itself requests no repaint.
  if (m_owner && m_owner->IsWindow()) m_owner->InvalidateRect(&m_rect, false);
}

void CVerificationObjectControl::PlaceImage(const Qel::CRect& inner, Qel::CRect& symbol, Qel::CRect& image) const {
  symbol = ScaledRect(m_object->GetSymbolRect());
  image = ScaledRect(Qel::CRect(0, 0, m_image.width(), m_image.height()));
  // One offset moves both rectangles, so the symbol keeps its place within the image. With inner
  // left 3 and width 38, a symbol from 10 to 20 gives 3 + 14 - 10 = 7.
  const int dx = inner.left + (inner.Width() - symbol.Width()) / 2 - symbol.left;
  const int dy = inner.top + (inner.Height() - symbol.Height()) / 2 - symbol.top;
  symbol.OffsetRect(dx, dy);
  image.OffsetRect(dx, dy);
}

Qel::CPoint CVerificationObjectControl::GetImageOrigin() const {
  Qel::CRect inner = m_rect;
  // Must equal the total deflation in Draw (2, then 1), or the origin would differ from where the
  // picture is painted.
  inner.DeflateRect(3, 3);
  Qel::CRect symbol, image;
  PlaceImage(inner, symbol, image);
  return image.TopLeft();
}

void CVerificationObjectControl::Draw(QPainter& painter, bool focused) const {
  if (!m_object) return;
  const CVerificationColorScheme& colors = VerificationColors();
  const int state = m_object->GetVerifyState();
  painter.save();
  if (focused) FrameInside(painter, m_rect, Wex::ToQColor(Wex::GetSysColor(Wex::COLOR_HIGHLIGHT)));
  Qel::CRect inner = m_rect;
  // Leaves a one pixel gap between the focus frame and the state's border.
  inner.DeflateRect(2, 2);
  FrameInside(painter, inner, CellColor(colors.GetObjectBorderColor(state)));
  inner.DeflateRect(1, 1);
  if (inner.IsRectEmpty()) {
    painter.restore();
    return;
  }
  Qel::CRect symbol, image;
  PlaceImage(inner, symbol, image);

  // The image may reach past the cell when the symbol is centred, so it is cut to the inner
  // rectangle.
  painter.setClipRect(inner.Q());
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(image.Q(), m_image);

  // The surroundings are lightened (destination OR grey); the character itself is left as it is.
  const int grey = ((10 - VerificationSettings().SurroundingAreaContrast) * 25) & 0xFF;
  QRegion around(inner.Q());
  around -= QRegion(symbol.Q());
  painter.setClipRegion(around);
  painter.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
  painter.fillRect(inner.Q(), QColor(grey, grey, grey));

  // The state's tint (destination AND colour): paper takes the colour, ink stays black.
  painter.setClipRect(inner.Q());
  painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
  painter.fillRect(inner.Q(), CellColor(colors.GetObjectColor(state, m_selected)));
  // Without this the mark would be combined bitwise with the picture.
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

  QString mark;
  uint32_t markColor = 0;
  switch (state) {
  case FormsController::VS_Rejected:
    mark = QStringLiteral("?");
    markColor = colors.RejectedObjectFontColor;
    break;
  case FormsController::VS_Corrected:
    mark = CharacterDisplayText(m_object->GetCharacter()).Q();
    markColor = colors.CorrectedObjectFontColor;
    break;
  case FormsController::VS_Deleted: {
    QPen pen(CellColor(colors.DeletedObjectFontColor), 2);
    painter.setPen(pen);
    painter.drawLine(inner.left + 5, inner.top + 5, inner.right - 5, inner.bottom - 5);
    painter.drawLine(inner.left + 5, inner.bottom - 5, inner.right - 5, inner.top + 5);
    break;
  }
  default:
    break;
  }
  if (!mark.isEmpty()) {
    QFont font(QStringLiteral("Arial Black"));
    font.setPixelSize(std::max(1, int(m_scale.Scale(MinimumSide))));
    font.setWeight(QFont::Black);
    painter.setFont(font);
    painter.setPen(CellColor(markColor));
    const QFontMetrics metrics(font);
    // The text cell's top sits one descent above the inner rectangle.
    painter.drawText(inner.left, inner.top - metrics.descent() + metrics.ascent(), mark);
  }
  painter.restore();
}
