#pragma once
// Test forms drawn with QPainter: a template, and filled copies placed on the page as a scanner would leave them.

#include "PageRecognition.h"

#include <QImage>
#include <QString>
#include <vector>

namespace QvTest {

struct CFormField {
  QString label;
  QRectF box;  // millimetres on the page
  Recognition::ETextLayout layout = Recognition::ETextLayout::SingleLine;
};

struct CFormCheckbox {
  QString label;
  QPointF corner;  // millimetres; the box is kCheckboxMm square
};

enum class ECheckDrawing { Empty, Filled, Crossed, LightTick };

struct CFormBarcode {
  uint32_t type;  // Recognition::EBarcodeType
  QRectF box;     // millimetres
};

// A member added to CForm, CFilling or CPlacement must go into PageKey (RecognitionTestProject.cpp) too: SavePage
// draws a page once per key and copies it for every later page with that key.
struct CForm {
  QString title;
  std::vector<CFormField> fields;
  std::vector<CFormCheckbox> checkboxes;
  std::vector<CFormBarcode> barcodes;
};

struct CFilling {
  std::vector<QString> values;        // one per field; '\n' between lines of a block
  std::vector<ECheckDrawing> checks;  // one per check box
  std::vector<QString> barcodes;      // one per barcode
};

// Where and how the page lies on the scanner.
struct CPlacement {
  int dpi = 300;
  QPointF shiftMm;
  double rotationDegrees = 0;
  // The spacing of the values' letters in percent of the font's own: wider leaves gaps a reader takes for blanks,
  // narrower makes letters touch.
  double valueLetterSpacing = 100;
};

constexpr double kCheckboxMm = 5.0;

const CForm& DeliveryNote();
const CForm& ExpenseClaim();
// Fillings of the delivery note; values differ between them.
std::vector<CFilling> DeliveryNoteFillings();

// The page: the template alone when filling is null.
QImage DrawPage(const CForm& form, const CFilling* filling, const CPlacement& placement);
// A white A4 page.
QImage BlankPage(int dpi);
// The blocks of the form, in template pixels at `dpi`: fields, then check boxes, then barcodes.
std::vector<Recognition::CBlockRequest> FormBlocks(const CForm& form, int dpi);
// The number of characters to insert, delete or replace to turn a into b.
int EditDistance(const QString& a, const QString& b);
// Draws a barcode made by ZXing's writer into `rect` (painter units).
void DrawBarcode(class QPainter& painter, uint32_t type, const QString& value, const QRectF& rect);

}  // namespace QvTest
