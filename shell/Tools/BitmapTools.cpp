/*
 * Blends a translucent colour into a drawing context and builds bitmap headers and DIB sections.
 * FillRectAlphaBlended works on the pixels through BlendChannel when the context paints on a
 * 32-bit QImage, and otherwise leaves the blending to QPainter. CreateDibSection converts the
 * resolution with RoundedQuotient, has BuildBitmapInfo lay out header and colour table, and copies
 * that table and resolution to the new image.
 */
#include "BitmapTools.h"

#include "QelMessage.h"

#include <QPainter>
#include <cstring>

// 39.37 inches per metre, kept as an exact fraction: dots per inch times this gives dots per
// metre.
const Qel::rational g_pixelsPerMeterFactor(3937, 100);

namespace {

bool IsValidDepth(int depth) {
  return depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
}

int ColorTableSize(int depth) { return depth <= 8 ? 1 << depth : 0; }

// Grey from white to black: 255 at index 0, 0 at the last.
int GreyLevel(int depth, int index) {
  switch (depth) {
  case 1:
    return index == 0 ? 255 : 0;
  case 4:
    // 17 * 15 = 255, so the sixteen entries run evenly down to 0.
    return 255 - 17 * index;
  default:
    return 255 - index;
  }
}

}  // namespace

// alpha * 257 stretches 0..255 to 0..65535, so the shift by 16 divides by slightly more than full
// scale. From 0 to 200 at alpha 128 the step is 100; from 200 to 0 it is -101, giving 99. Even
// alpha 255 takes 0 only to 254 of 255, which is why opaque colours are filled directly.
uint8_t BlendChannel(uint8_t old, uint8_t color, uint8_t alpha) {
  const int64_t product = (int64_t(color) - int64_t(old)) * alpha * 257;
  // An arithmetic shift: floor division by 65536, also for negative differences.
  const int64_t step = product >= 0 ? product >> 16 : -((-product + 65535) >> 16);
  return uint8_t((int64_t(old) + step) & 0xFF);
}

void FillRectAlphaBlended(Wex::CDC* dc, const Qel::CRect& rect, TAlphaColor color) {
  QEL_ASSERT(dc);
  const uint8_t alpha = uint8_t(color >> 24);
  if (rect.IsRectEmpty() || alpha == 0) return;
  const Wex::COLORREF solid = color & 0x00FFFFFF;
  if (alpha == 255) {
    dc->FillSolidRect(rect, solid);
    return;
  }
  // In MM_TEXT one logical unit is one pixel, so adding the viewport origin is all it takes to
  // reach device pixels.
  QEL_ASSERT(dc->GetMapMode() == Wex::MM_TEXT);
  QPainter* painter = dc->GetPainter();
  QEL_ASSERT(painter);
  auto* target = dynamic_cast<QImage*>(painter->device());
  if (!target || (target->format() != QImage::Format_RGB32 && target->format() != QImage::Format_ARGB32 &&
                  target->format() != QImage::Format_ARGB32_Premultiplied)) {
    // A window or a printer cannot be read back; their own blending of the same colour stands in.
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->fillRect(rect.Q().translated(dc->GetViewportOrg().Q()),
                      QColor(Wex::GetRValue(solid), Wex::GetGValue(solid), Wex::GetBValue(solid), alpha));
    painter->restore();
    return;
  }
  // The rectangle in the image's pixels, inside the image and the context's clip box.
  Qel::CRect clip;
  // The clip box is in logical units like rect, so both are intersected before the shift by the
  // viewport origin; the image bounds are in pixels and come after it.
  dc->GetClipBox(&clip);
  Qel::CRect area;
  if (!area.IntersectRect(rect, clip)) return;
  area.OffsetRect(dc->GetViewportOrg());
  if (!area.IntersectRect(area, Qel::CRect(0, 0, target->width(), target->height()))) return;
  // The pixels are copied out, blended and copied back, as a memory section would be.
  QImage section = target->copy(area.Q()).convertToFormat(QImage::Format_RGB32);
  const uint8_t red = uint8_t(Wex::GetRValue(solid)), green = uint8_t(Wex::GetGValue(solid)),
                blue = uint8_t(Wex::GetBValue(solid));
  for (int y = 0; y < section.height(); ++y) {
    auto* line = reinterpret_cast<uint8_t*>(section.scanLine(y));
    for (int x = 0; x < section.width(); ++x) {
      uint8_t* pixel = line + 4 * x;  // blue, green, red, fourth byte
      pixel[0] = BlendChannel(pixel[0], blue, alpha);
      pixel[1] = BlendChannel(pixel[1], green, alpha);
      pixel[2] = BlendChannel(pixel[2], red, alpha);
    }
  }
  painter->save();
  // area is already in device pixels and cut to the clip box, so the painter's transform must not
  // move it again. Source mode replaces the pixels, as blending a second time would be wrong.
  painter->resetTransform();
  painter->setClipping(false);
  painter->setCompositionMode(QPainter::CompositionMode_Source);
  painter->drawImage(area.left, area.top, section);
  painter->restore();
}

// Rounds up, towards positive infinity: 96 dpi gives 377952/100 and so 3780, while -7/2 gives -3.
// The denominator must be positive.
int32_t RoundedQuotient(const Qel::rational& value) {
  const int64_t n = value.Numerator(), d = value.Denominator();
  if (n <= 0) return int32_t(-((-n) / d));
  return int32_t((n + d - 1) / d);
}

int CBitmapInfo::GetColorCount() const { return ColorTableSize(Header().biBitCount); }

// Entries are four bytes in the order blue, green, red, unused. The pointer goes into m_bytes and
// lives no longer than this object.
const uint8_t* CBitmapInfo::GetColor(int index) const {
  QEL_ASSERT(index >= 0 && index < GetColorCount());
  return m_bytes.data() + sizeof(CBitmapInfoHeader) + 4 * index;
}

std::vector<uint32_t> CBitmapInfo::GetMasks() const {
  if (Header().biBitCount != 16) return {};
  std::vector<uint32_t> masks(3);
  // A 16-bit bitmap has no colour table, so its three masks follow the header directly.
  std::memcpy(masks.data(), m_bytes.data() + sizeof(CBitmapInfoHeader), 12);
  return masks;
}

std::unique_ptr<CBitmapInfo> BuildBitmapInfo(const Qel::CSize& size, int bitDepth, int32_t xPixelsPerMeter,
                                             int32_t yPixelsPerMeter, bool bottomUp) {
  QEL_ASSERT(size.cx >= 1 && size.cy >= 1);
  QEL_ASSERT(IsValidDepth(bitDepth));
  const int colors = ColorTableSize(bitDepth);
  const size_t masks = bitDepth == 16 ? 12 : 0;
  // Room for the header plus either the colour table or the masks: 1024 bytes more at depth 8, 12
  // at depth 16, none at 24 or 32. The zero fill also covers the unused fourth byte of each
  // colour.
  std::vector<uint8_t> bytes(sizeof(CBitmapInfoHeader) + 4 * size_t(colors) + masks, 0);
  CBitmapInfoHeader header;
  header.biWidth = size.cx;
  // A negative height marks rows stored from the top down.
  header.biHeight = bottomUp ? size.cy : -size.cy;
  header.biBitCount = uint16_t(bitDepth);
  header.biXPelsPerMeter = xPixelsPerMeter;
  header.biYPelsPerMeter = yPixelsPerMeter;
  std::memcpy(bytes.data(), &header, sizeof header);
  uint8_t* table = bytes.data() + sizeof header;
  for (int i = 0; i < colors; ++i) {
    const uint8_t level = uint8_t(GreyLevel(bitDepth, i));
    table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = level;
  }
  if (masks) {
    // Five bits each for red, green and blue.
    const uint32_t values[3] = {0x7C00, 0x03E0, 0x001F};
    std::memcpy(table, values, sizeof values);
  }
  return std::make_unique<CBitmapInfo>(std::move(bytes));
}

Wex::HBITMAP CreateDibSection(const Qel::CSize& size, int bitDepth, int xDpi, int yDpi, void** bits, bool bottomUp) {
  QEL_ASSERT(IsValidDepth(bitDepth));
  const int32_t xPerMeter = RoundedQuotient(
      Qel::rational(int64_t(xDpi) * g_pixelsPerMeterFactor.Numerator(), g_pixelsPerMeterFactor.Denominator()));
  const int32_t yPerMeter = RoundedQuotient(
      Qel::rational(int64_t(yDpi) * g_pixelsPerMeterFactor.Numerator(), g_pixelsPerMeterFactor.Denominator()));
  const std::unique_ptr<CBitmapInfo> info = BuildBitmapInfo(size, bitDepth, xPerMeter, yPerMeter, bottomUp);
  CBitmapHolder bitmap(Wex::CreateDIBSection(size.cx, info->Header().biHeight, bitDepth));
  Qel::GenerateCheck(bitmap.Get() != nullptr, Qel::CError("ERR_NO_GDI_RESOURCE"));
  QEL_ASSERT(Wex::GetObjectType(bitmap.Get()) == Wex::OBJ_BITMAP);
  QImage& image = bitmap.Get()->Image();
  // The colour table of the header: white first.
  if (const int colors = info->GetColorCount(); colors && image.colorCount() > 0) {
    QList<QRgb> table;
    for (int i = 0; i < std::min(colors, 256); ++i)
      table << qRgb(info->GetColor(i)[2], info->GetColor(i)[1], info->GetColor(i)[0]);
    image.setColorTable(table);
  }
  image.setDotsPerMeterX(xPerMeter);
  image.setDotsPerMeterY(yPerMeter);
  // Taken last, because the setters above may make the image detach and move its pixels. The
  // pointer holds only as long as the bitmap, which Detach hands to the caller.
  if (bits) *bits = image.bits();
  return bitmap.Detach();
}

// The holder must be empty, or the handle it has would be overwritten and lost.
void CBitmapHolder::Attach(Wex::HBITMAP bitmap) {
  QEL_ASSERT(!m_bitmap);
  m_bitmap = bitmap;
}
