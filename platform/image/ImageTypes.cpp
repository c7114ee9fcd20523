/*
 * Builds the image objects and keeps their pixels in one format per colour kind. CreateImage reads
 * the kind from the incoming format through ColorKindOf, converts the pixels to match and stores
 * them with their resolution. CreateImageDocument pairs a black-and-white image with an optional
 * grey or colour one, deriving the former when just one image is given. The classes are local to
 * this source and have no setters, so callers get them through the factory functions and cannot
 * change them through their interfaces.
 */
#include "ImageTypes.h"

namespace Image {
namespace {

class CImageInfo : public IImageInfo {
public:
  CImageInfo(int width, int height, int xRes, int yRes, TColorKind kind)
      : m_width(width), m_height(height), m_xRes(xRes), m_yRes(yRes), m_kind(kind) {}
  int GetWidth() const override { return m_width; }
  int GetHeight() const override { return m_height; }
  int GetHorizontalResolution() const override { return m_xRes; }
  int GetVerticalResolution() const override { return m_yRes; }
  TColorKind GetColorKind() const override { return m_kind; }

private:
  int m_width, m_height, m_xRes, m_yRes;
  TColorKind m_kind;
};

// The constructor checks nothing and relies on CreateImage to pass pixels already converted to the
// format that belongs to the kind.
class CImage : public IImage {
public:
  CImage(QImage pixels, int xRes, int yRes, TColorKind kind)
      : m_pixels(std::move(pixels)), m_xRes(xRes), m_yRes(yRes), m_kind(kind) {}
  // Makes a new object on each call, with the size taken from the pixels so that the two cannot
  // disagree.
  Qel::CPtr<IImageInfo> GetInfo() const override {
    return Qel::MakeObject<CImageInfo>(m_pixels.width(), m_pixels.height(), m_xRes, m_yRes, m_kind);
  }
  TColorKind GetColorKind() const override { return m_kind; }
  // The reference points into this object, so the caller must keep the image alive while using it.
  const QImage& GetPixels() const override { return m_pixels; }

private:
  QImage m_pixels;
  int m_xRes, m_yRes;
  TColorKind m_kind;
};

class CImageDocument : public IImageDocument {
public:
  CImageDocument(Qel::CPtr<IImage> bw, Qel::CPtr<IImage> color) : m_bw(std::move(bw)), m_color(std::move(color)) {}
  Qel::CPtr<IImage> GetBlackWhiteImage() const override { return m_bw; }
  Qel::CPtr<IImage> GetColorImage() const override { return m_color; }

private:
  // This one is set by both factory functions, while m_color is null for a page without a grey or
  // colour image.
  Qel::CPtr<IImage> m_bw;
  Qel::CPtr<IImage> m_color;
};

// Alpha is ignored, and an empty table counts as grey.
bool IsGreyPalette(const QList<QRgb>& table) {
  for (QRgb c : table)
    if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c)) return false;
  return true;
}

// Black-and-white pixels always index 0 = white, 1 = black, the way scanned pages and fax codecs count.
QImage ToBlackWhite(const QImage& pixels) {
  QImage mono = pixels.format() == QImage::Format_Mono
                    ? pixels
                    : pixels.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::MonoOnly);
  const QList<QRgb> table = mono.colorTable();
  // When index 0 is the darker one, the bits are flipped along with the table, so the picture
  // looks the same: with black at 0 and white at 1, a white pixel goes from 1 to 0, which now
  // means white. Otherwise the bits stay and just the table is replaced, turning tinted entries
  // into pure white and black. Flipping detaches the shared pixel data, so the caller's picture is
  // untouched.
  if (table.size() == 2 && qGray(table[0]) < qGray(table[1])) {
    mono.invertPixels();
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  } else {
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  }
  return mono;
}

}  // namespace

// Goes by format, not by pixel values: an RGB picture holding nothing but greys is still colour.
// The palette is examined for 8-bit indexed pictures alone.
TColorKind ColorKindOf(const QImage& pixels) {
  switch (pixels.format()) {
  case QImage::Format_Mono:
  case QImage::Format_MonoLSB:
    return CK_BlackWhite;
  case QImage::Format_Grayscale8:
  case QImage::Format_Grayscale16:
  case QImage::Format_Alpha8:
    return CK_Gray;
  case QImage::Format_Indexed8:
    return IsGreyPalette(pixels.colorTable()) ? CK_Gray : CK_Color;
  default:
    return CK_Color;
  }
}

Qel::CPtr<IImageInfo> CreateImageInfo(int width, int height, int horizontalResolution, int verticalResolution,
                                      TColorKind kind) {
  return Qel::MakeObject<CImageInfo>(width, height, horizontalResolution, verticalResolution, kind);
}

Qel::CPtr<IImage> CreateImage(const QImage& pixels, int horizontalResolution, int verticalResolution) {
  // A resolution of 0 is accepted and means unknown; a negative one is an internal error.
  if (pixels.isNull() || horizontalResolution < 0 || verticalResolution < 0) Qel::GenerateInternalError();
  const TColorKind kind = ColorKindOf(pixels);
  QImage kept;
  switch (kind) {
  case CK_BlackWhite:
    kept = ToBlackWhite(pixels);
    break;
  case CK_Gray:
    kept = pixels.convertToFormat(QImage::Format_Grayscale8);
    break;
  case CK_Color:
    kept = pixels.convertToFormat(QImage::Format_RGB32);
    break;
  }
  // Resolution travels with the image object; the picture's own value is kept in step for painters.
  if (horizontalResolution > 0) kept.setDotsPerMeterX(qRound(horizontalResolution / 0.0254));
  // Dots per inch become dots per metre, as an inch is 0.0254 m: 300 gives 11811. A resolution of
  // 0 leaves the picture's own value alone.
  if (verticalResolution > 0) kept.setDotsPerMeterY(qRound(verticalResolution / 0.0254));
  return Qel::MakeObject<CImage>(std::move(kept), horizontalResolution, verticalResolution, kind);
}

Qel::CPtr<IImageDocument> CreateImageDocument(const Qel::CPtr<IImage>& image) {
  if (image->GetColorKind() == CK_BlackWhite) return Qel::MakeObject<CImageDocument>(image, nullptr);
  // The derived image takes the original's resolution, so both cover the same page area.
  // CreateImage runs ToBlackWhite a second time, which does no harm because white is already at
  // index 0 and nothing is flipped again.
  const Qel::CPtr<IImageInfo> info = image->GetInfo();
  Qel::CPtr<IImage> bw =
      CreateImage(ToBlackWhite(image->GetPixels()), info->GetHorizontalResolution(), info->GetVerticalResolution());
  return Qel::MakeObject<CImageDocument>(bw, image);
}

Qel::CPtr<IImageDocument> CreateImageDocument(const Qel::CPtr<IImage>& blackWhite, const Qel::CPtr<IImage>& color) {
  if (blackWhite->GetColorKind() != CK_BlackWhite) Qel::GenerateInternalError();
  // The second image may be null, but a black-and-white one in its place is refused, so a non-null
  // GetColorImage result is grey or colour.
  if (color && color->GetColorKind() == CK_BlackWhite) Qel::GenerateInternalError();
  return Qel::MakeObject<CImageDocument>(blackWhite, color);
}

}  // namespace Image
