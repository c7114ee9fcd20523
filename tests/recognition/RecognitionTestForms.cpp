/*
 * Draws the made-up forms the recognition tests read back, and supplies the texts, blocks and
 * distance measure they are checked with. Form geometry is kept in millimetres on an A4 page:
 * DrawPage turns it into pixels through the painter's transform, FormBlocks through a plain scale,
 * so both must go on using the same boxes. Fields, check boxes and barcodes are tied to a
 * filling's entries by index alone. FormBlocks knows nothing of a page's shift or turn, so callers
 * map its rectangles onto the page themselves.
 */
#include "RecognitionTestForms.h"

#include <BitMatrix.h>
#include <MultiFormatWriter.h>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace QvTest {

namespace {

constexpr double kPageWidthMm = 210, kPageHeightMm = 297;

// A type without a case of its own, Data Matrix among them, is written as Data Matrix.
ZXing::BarcodeFormat ZXingFormat(uint32_t type) {
  switch (type) {
  case Recognition::BT_Code128:
    return ZXing::BarcodeFormat::Code128;
  case Recognition::BT_QRCode:
    return ZXing::BarcodeFormat::QRCode;
  case Recognition::BT_EAN13:
    return ZXing::BarcodeFormat::EAN13;
  case Recognition::BT_Code39:
    return ZXing::BarcodeFormat::Code39;
  default:
    return ZXing::BarcodeFormat::DataMatrix;
  }
}

// Where this family is not installed Qt substitutes another, and letter widths and the recognised
// text may change with it.
QFont Font(double points, bool bold = false) {
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

}  // namespace

// The order of the entries is part of the contract: fillings follow it by index, and tests pick
// blocks by number. With seven fields, block 7 is the first check box, "Express delivery"; a field
// added or removed moves it.
const CForm& DeliveryNote() {
  using L = Recognition::ETextLayout;
  static const CForm form{
      QStringLiteral("DELIVERY NOTE"),
      {{QStringLiteral("Customer"), QRectF(65, 50, 120, 11), L::SingleLine},
       {QStringLiteral("Street"), QRectF(65, 66, 120, 11), L::SingleLine},
       {QStringLiteral("Town"), QRectF(65, 82, 120, 11), L::SingleLine},
       {QStringLiteral("Order number"), QRectF(65, 98, 60, 11), L::SingleWord},
       {QStringLiteral("Delivery date"), QRectF(65, 114, 60, 11), L::SingleLine},
       {QStringLiteral("Amount due"), QRectF(65, 130, 60, 11), L::SingleWord},
       {QStringLiteral("Remarks"), QRectF(65, 146, 120, 22), L::Block}},
      {{QStringLiteral("Express delivery"), QPointF(65, 185)},
       {QStringLiteral("Insured parcel"), QPointF(65, 195)},
       {QStringLiteral("Signature required"), QPointF(125, 185)},
       {QStringLiteral("Fragile goods"), QPointF(125, 195)}},
      {{Recognition::BT_Code128, QRectF(120, 14, 70, 16)}, {Recognition::BT_QRCode, QRectF(160, 225, 28, 28)}}};
  return form;
}

// Shares no label with the delivery note. A test expects a page of this form to stay unmatched
// when only the delivery note is offered, so words common to both would work against it.
const CForm& ExpenseClaim() {
  using L = Recognition::ETextLayout;
  static const CForm form{QStringLiteral("TRAVEL EXPENSE CLAIM"),
                          {{QStringLiteral("Employee"), QRectF(75, 60, 110, 11), L::SingleLine},
                           {QStringLiteral("Department"), QRectF(75, 78, 110, 11), L::SingleLine},
                           {QStringLiteral("Destination"), QRectF(75, 96, 110, 11), L::SingleLine},
                           {QStringLiteral("Purpose of travel"), QRectF(75, 114, 110, 30), L::Block},
                           {QStringLiteral("Total claimed"), QRectF(75, 152, 50, 11), L::SingleWord}},
                          {{QStringLiteral("Receipts attached"), QPointF(20, 180)},
                           {QStringLiteral("Approved by manager"), QPointF(100, 180)}},
                          {}};
  return form;
}

// Tests compare the recognised text with these strings exactly and index them by the form's
// fields, so each list needs as many entries as the form has. Only the remarks, a Block field,
// hold a line break. The first filling has the only light tick, the one mark expected to read as
// uncertain.
std::vector<CFilling> DeliveryNoteFillings() {
  using C = ECheckDrawing;
  return {{{QStringLiteral("Margaret Holloway"), QStringLiteral("42 Juniper Lane"), QStringLiteral("Bristol BS8 4QT"),
            QStringLiteral("QV-58213"), QStringLiteral("14 March 2026"), QStringLiteral("1,284.50"),
            QStringLiteral("Leave the parcel at the back door\nCall before arrival")},
           {C::Filled, C::Empty, C::Crossed, C::LightTick},
           {QStringLiteral("DN2026000173"), QStringLiteral("DN-173 HOLLOWAY")}},
          {{QStringLiteral("Tobias Wainwright"), QStringLiteral("7 Harbour View Road"),
            QStringLiteral("Plymouth PL1 2AB"), QStringLiteral("QV-90476"), QStringLiteral("2 October 2026"),
            QStringLiteral("86.09"), QStringLiteral("Deliver between 9 and 12\nNo weekend delivery")},
           {C::Crossed, C::Filled, C::Empty, C::Empty},
           {QStringLiteral("DN2026004418"), QStringLiteral("DN-4418 WAINWRIGHT")}}};
}

void DrawBarcode(QPainter& painter, uint32_t type, const QString& value, const QRectF& rect) {
  // Margin 0 leaves out the quiet zone, so the modules fill rect from edge to edge and the form
  // must keep white paper around it. Sizes of 0 ask for the smallest matrix, one cell per module.
  const ZXing::BitMatrix bits =
      ZXing::MultiFormatWriter(ZXingFormat(type)).setMargin(0).encode(value.toStdString(), 0, 0);
  // A linear code is the same in every row, so one row is drawn at the full height of rect.
  const bool linear = type != Recognition::BT_QRCode && type != Recognition::BT_DataMatrix;
  const double moduleWidth = rect.width() / bits.width();
  const double moduleHeight = linear ? rect.height() : rect.height() / bits.height();
  // Modules side by side are one run: separate, anti-aliased rectangles would leave pale seams between them.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (int y = 0; y < (linear ? 1 : bits.height()); ++y)
    for (int x = 0; x < bits.width();) {
      if (!bits.get(x, y)) {
        ++x;
        continue;
      }
      int end = x;
      while (end < bits.width() && bits.get(end, y)) ++end;
      // Rows of a two-dimensional code reach 0.05 units into the next one, so that rounding leaves
      // no white line between them. A row of 1, 1, 0, 1 gives two rectangles, over modules 0 to 2
      // and 3 to 4.
      painter.fillRect(QRectF(rect.left() + x * moduleWidth, rect.top() + y * moduleHeight, (end - x) * moduleWidth,
                              moduleHeight + (linear ? 0 : 0.05)),
                       Qt::black);
      x = end;
    }
  painter.restore();
}

QImage BlankPage(int dpi) {
  // At 300 dpi this gives 2480 by 3508 pixels.
  QImage page(int(std::lround(kPageWidthMm / 25.4 * dpi)), int(std::lround(kPageHeightMm / 25.4 * dpi)),
              QImage::Format_RGB32);
  page.fill(Qt::white);
  page.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
  page.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
  return page;
}

QImage DrawPage(const CForm& form, const CFilling* filling, const CPlacement& placement) {
  QImage page = BlankPage(placement.dpi);
  QPainter p(&page);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const double scale = placement.dpi / 25.4;
  // The painter applies the last transform first: a point in millimetres is turned about the page
  // centre, then shifted, then scaled to pixels. Shifting therefore stays along the scanner's axes
  // whatever the turn.
  p.scale(scale, scale);
  p.translate(placement.shiftMm);
  p.translate(kPageWidthMm / 2, kPageHeightMm / 2);
  p.rotate(placement.rotationDegrees);
  p.translate(-kPageWidthMm / 2, -kPageHeightMm / 2);
  // Fonts are sized in points on a page measured in millimetres.
  auto setFont = [&](double points, bool bold = false) {
    QFont f = Font(points, bold);
    // The device's resolution cancels out when Qt turns points into pixels, leaving points * 25.4
    // / 72 painter units: 11 points become 3.88 mm, at any dpi.
    f.setPointSizeF(points * 72.0 / (25.4 * 72.0 / 25.4) / p.device()->logicalDpiY() * 25.4);
    p.setFont(f);
  };
  p.setPen(QPen(Qt::black, 0.3));
  setFont(20, true);
  p.drawText(QPointF(20, 28), form.title);
  setFont(11);
  for (const CFormField& f : form.fields) {
    // The label ends 2 mm before its box, and its height of 11 puts it beside the first line of a
    // taller box.
    p.drawText(QRectF(20, f.box.top(), f.box.left() - 22, 11), Qt::AlignLeft | Qt::AlignVCenter, f.label);
    p.drawRect(f.box);
  }
  for (const CFormCheckbox& c : form.checkboxes) {
    p.drawRect(QRectF(c.corner, QSizeF(kCheckboxMm, kCheckboxMm)));
    p.drawText(QRectF(c.corner.x() + kCheckboxMm + 3, c.corner.y() - 1, 50, kCheckboxMm + 2),
               Qt::AlignLeft | Qt::AlignVCenter, c.label);
  }
  if (!filling) {
    // An empty template still shows where its barcodes go.
    for (const CFormBarcode& b : form.barcodes) p.drawRect(b.box);
    return page;
  }
  setFont(12);
  {
    // Set after the labels are drawn, so only the values are spaced; another setFont call would
    // drop the spacing.
    QFont spaced = p.font();
    spaced.setLetterSpacing(QFont::PercentageSpacing, placement.valueLetterSpacing);
    p.setFont(spaced);
  }
  for (size_t i = 0; i < form.fields.size() && i < filling->values.size(); ++i) {
    const QRectF inside = form.fields[i].box.adjusted(3, 1.5, -3, -1.5);
    p.drawText(inside, Qt::AlignLeft | Qt::AlignVCenter, filling->values[i]);
  }
  for (size_t i = 0; i < form.checkboxes.size() && i < filling->checks.size(); ++i) {
    const QRectF box(form.checkboxes[i].corner, QSizeF(kCheckboxMm, kCheckboxMm));
    switch (filling->checks[i]) {
    case ECheckDrawing::Empty:
      break;
    case ECheckDrawing::Filled:
      // The frame's pen reaches 0.15 mm inwards, so a white gap of 0.45 mm keeps the frame apart
      // from the filling.
      p.fillRect(box.adjusted(0.6, 0.6, -0.6, -0.6), Qt::black);
      break;
    case ECheckDrawing::Crossed: {
      p.setPen(QPen(Qt::black, 0.5));
      const QRectF in = box.adjusted(0.8, 0.8, -0.8, -0.8);
      p.drawLine(in.topLeft(), in.bottomRight());
      p.drawLine(in.topRight(), in.bottomLeft());
      p.setPen(QPen(Qt::black, 0.3));
      break;
    }
    case ECheckDrawing::LightTick: {
      // Thin and short on purpose of its expected state: it inks about 3 % of the box, against
      // about a fifth for the cross and 58 % for the filled square.
      p.setPen(QPen(QColor(60, 60, 60), 0.2));
      p.drawLine(box.center() + QPointF(-1.0, 0), box.center() + QPointF(-0.2, 0.9));
      p.drawLine(box.center() + QPointF(-0.2, 0.9), box.center() + QPointF(1.0, -0.9));
      p.setPen(QPen(Qt::black, 0.3));
      break;
    }
    }
  }
  for (size_t i = 0; i < form.barcodes.size() && i < filling->barcodes.size(); ++i)
    DrawBarcode(p, form.barcodes[i].type, filling->barcodes[i], form.barcodes[i].box);
  return page;
}

std::vector<Recognition::CBlockRequest> FormBlocks(const CForm& form, int dpi) {
  const double scale = dpi / 25.4;
  auto px = [&](const QRectF& mm) { return QRectF(mm.topLeft() * scale, mm.size() * scale); };
  std::vector<Recognition::CBlockRequest> blocks;
  for (const CFormField& f : form.fields) {
    Recognition::CBlockRequest b;
    b.kind = Recognition::EBlockKind::Text;
    // Cuts the printed frame off, which would otherwise be read along with the text; values start
    // 3 mm inside the box and stay clear of the cut.
    b.rect = px(f.box.adjusted(0.8, 0.8, -0.8, -0.8));
    b.layout = f.layout;
    blocks.push_back(b);
  }
  for (const CFormCheckbox& c : form.checkboxes) {
    Recognition::CBlockRequest b;
    b.kind = Recognition::EBlockKind::Checkmark;
    // Unlike a field, a check box keeps its frame in the block's rectangle, as the tests expect
    // the frame to be found.
    b.rect = px(QRectF(c.corner, QSizeF(kCheckboxMm, kCheckboxMm)));
    blocks.push_back(b);
  }
  for (const CFormBarcode& bc : form.barcodes) {
    Recognition::CBlockRequest b;
    b.kind = Recognition::EBlockKind::Barcode;
    b.rect = px(bc.box);
    b.barcodeTypes = bc.type;
    blocks.push_back(b);
  }
  return blocks;
}

// Keeps one row of the Levenshtein table. "86.09" against "86,9" gives 2: one character replaced,
// one deleted. An empty string gives the other's length.
int EditDistance(const QString& a, const QString& b) {
  std::vector<int> row(b.size() + 1);
  for (int j = 0; j <= b.size(); ++j) row[j] = j;
  for (int i = 1; i <= a.size(); ++i) {
    int diagonal = row[0];
    row[0] = i;
    for (int j = 1; j <= b.size(); ++j) {
      const int above = row[j];
      // Before this assignment row[j] still belongs to the previous character of a, row[j - 1]
      // already to this one, and diagonal holds the previous row's value at j - 1, which has been
      // overwritten.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace QvTest
