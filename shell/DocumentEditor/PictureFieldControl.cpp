/*
 * Cuts the region of a node's block out of its page image, scales it and paints it. Measuring and
 * drawing both go through GetPictureBitmap, so whichever comes first makes the picture and the
 * other reuses it. A node change drops both the picture and the memory of a failure.
 */
#include "DocumentEditor/PictureFieldControl.h"

#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "WexGdi.h"

#include <QPainter>
#include <cmath>

using namespace FormsController;

namespace {

int PictureScaledTenths(int tenths, const Qel::rational& scale) {
  // Rounds halves up in whole numbers: 10 at 5/4 is (100 + 4) / 8 = 13. The product is taken in 64
  // bits so that it does not overflow.
  return int((int64_t(tenths) * scale.Numerator() * 2 + scale.Denominator()) / (2 * scale.Denominator()));
}

// Dots per inch of a page image; an image that does not say counts as 300.
int PictureResolution(const QImage& image) {
  // Image files store dots per metre as a whole number, so rounding is needed to get back the
  // usual values: 11811 × 0.0254 = 299.9994 becomes 300.
  const int dpi = int(std::lround(image.dotsPerMeterX() * 0.0254));
  return dpi < 1 ? 300 : dpi;
}

bool PictureSameScale(const Qel::rational& a, const Qel::rational& b) {
  // Cross-multiplied, so that 1/2 and 2/4 count as equal.
  return int64_t(a.Numerator()) * b.Denominator() == int64_t(b.Numerator()) * a.Denominator();
}

}  // namespace

CPictureFieldControl::CPictureFieldControl(CControlEnvironment* environment, IDocumentNode* node,
                                           IFormControl* layoutControl)
    : CFieldControl(environment, node, layoutControl) {}

const QImage* CPictureFieldControl::GetPictureBitmap() {
  const Qel::rational scale = GetEnvironment()->GetDeviceScale();
  if (!m_bitmap.isNull()) {
    if (PictureSameScale(scale, m_scale)) return &m_bitmap;
    m_bitmap = QImage();
  }
  if (m_failed) return nullptr;
  m_bitmap = CreatePictureBitmap();
  if (m_bitmap.isNull()) {
    m_failed = true;
    return nullptr;
  }
  return &m_bitmap;
}

QImage CPictureFieldControl::CreatePictureBitmap() {
  // Counted before the checks, so failed attempts are included.
  ++m_renders;
  Qel::CPtr<IBlock> block = GetNode()->GetBlock();
  Qel::CPtr<IPage> page = block ? block->GetPage() : nullptr;
  if (!block || !page || !block->HasRegion()) return {};
  QRect region;
  // The bounding box of all parts; gaps between them are shown too.
  for (const Qel::CRect& r : block->GetRegion()) region |= r.Q();
  Qel::CPtr<ITemplateNode> field = GetNode()->GetTemplateNode();
  const int kind = field ? field->GetPictureImageKind() : int(PIK_Image);
  if (kind < PIK_Blank || kind > PIK_Grey) Qel::GenerateInternalError();
  QImage image;
  if (kind != PIK_Blank) image = page->GetImageHolder(IHK_Primary);
  // Used for PIK_Blank, which skips the primary image, and for the other kinds when there is no
  // primary one.
  if (image.isNull()) image = page->GetImageHolder(IHK_Fallback);
  // Cuts off what lies outside the page; without an image the region becomes empty.
  region &= image.rect();
  if (image.isNull() || region.isEmpty()) return {};
  m_scale = GetEnvironment()->GetDeviceScale();
  // Image pixels to device pixels: scale × 72 / resolution, kept exact until the last division.
  const int64_t numerator = int64_t(m_scale.Numerator()) * 72;
  const int64_t denominator = int64_t(m_scale.Denominator()) * PictureResolution(image);
  // 600 pixels at 300 dpi and scale 2 give (600 × 144 + 150) / 300 = 288. The lower bound of 1
  // keeps a thin strip from vanishing.
  const int width = std::max<int64_t>(1, (region.width() * numerator + denominator / 2) / denominator);
  const int height = std::max<int64_t>(1, (region.height() * numerator + denominator / 2) / denominator);
  QImage picture = image.copy(region).scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (kind == PIK_Grey) picture = picture.convertToFormat(QImage::Format_Grayscale8);
  return picture;
}

Qel::CSize CPictureFieldControl::CalcContentSize() {
  const QImage* bitmap = GetPictureBitmap();
  // The least side, used when there is no picture or a smaller one: 10 at scale 1, 15 at 3/2.
  const int least = PictureScaledTenths(10, GetEnvironment()->GetDeviceScale());
  return {std::max(bitmap ? bitmap->width() : 0, least), std::max(bitmap ? bitmap->height() : 0, least)};
}

void CPictureFieldControl::Draw(Wex::CDC* dc) {
  const QImage* bitmap = GetPictureBitmap();
  QPainter* painter = dc->GetPainter();
  if (!bitmap || !painter) return;
  const Qel::CRect client = GetClientRect();
  // The top-left part that fits; the picture is not scaled to the control.
  const QRect part(0, 0, std::min(bitmap->width(), client.Width()), std::min(bitmap->height(), client.Height()));
  painter->drawImage(QPoint(client.left, client.top), *bitmap, part);
}

void CPictureFieldControl::OnNodeChanged() {
  m_bitmap = QImage();
  m_failed = false;
  Invalidate();
}
