/*
 * Turns stored images into pictures for display, converts images between colour kinds and
 * registers the library's classes with the object factory. CreateBitmap takes the region and
 * scales from the modification and hands them to RenderImagePart, which clips the part, works out
 * the target size and picks a scaling method. One-bit pixels that are reduced smoothly go through
 * ReduceBlackWhite, while other scaling is left to Qt. The conversions build new image objects
 * through CreateImage, so pixel format and colour kind stay in agreement.
 */
#include "ImageServices.h"

#include "LumoEngineWrapper.h"

#include <bit>

namespace Image {

namespace {

// Qt filters only byte-sized pixels: a reduced black-and-white page is averaged into grey here, so that thin
// strokes stay visible instead of dropping out between sampled pixels. Pages are mostly white, and white
// bytes are skipped whole, which keeps this cheaper than Qt's own filtering of a colour page.
QImage ReduceBlackWhite(const QImage& pixels, const QRect& source, int width, int height) {
  // Index 1 is black in every black-and-white image of the library.
  std::vector<int> columnOf(size_t(source.width()) + 8);
  // Counts the source columns that fall into each output column, as they need not be equal: 10
  // columns reduced to 4 give areas of 3, 2, 3 and 2.
  std::vector<int> columnArea(size_t(width), 0);
  for (int x = 0; x < source.width(); ++x) {
    columnOf[size_t(x)] = int(int64_t(x) * width / source.width());
    ++columnArea[size_t(columnOf[size_t(x)])];
  }
  QImage grey(width, height, QImage::Format_Grayscale8);
  if (grey.isNull()) Qel::ThrowMemoryException();
  std::vector<int> black(size_t(width), 0);
  const int firstByte = source.left() >> 3;
  const int lastByte = (source.right()) >> 3;
  int sourceRow = source.top();
  for (int y = 0; y < height; ++y) {
    // Ends are computed from the top each time, so rounding does not build up, and sourceRow runs
    // on between output rows so that each source row is counted once. Ten rows reduced to 4 end at
    // 2, 5, 7 and 10.
    const int rowEnd = source.top() + int(int64_t(y + 1) * source.height() / height);
    const int rows = rowEnd - sourceRow;
    std::fill(black.begin(), black.end(), 0);
    for (; sourceRow < rowEnd; ++sourceRow) {
      const uchar* line = pixels.constScanLine(sourceRow);
      for (int b = firstByte; b <= lastByte; ++b) {
        uchar bits = line[b];
        // Bits outside the source must go before counting, or columnOf would be indexed with a
        // wrong column. With left = 10 the mask is 0x3F, keeping pixels 10 to 15 of that byte;
        // with right = 20 the last mask is 0xF8, keeping 16 to 20. Both apply when the source lies
        // within one byte.
        if (b == firstByte) bits &= uchar(0xFF >> (source.left() & 7));
        if (b == lastByte) bits &= uchar(0xFF << (7 - (source.right() & 7)));
        while (bits) {
          // The highest bit is the leftmost pixel, so 0x40 has six trailing zeros and gives bit 1.
          // Clearing the lowest set bit each time makes the loop run once per black pixel.
          const int bit = 7 - std::countr_zero(unsigned(bits));
          bits &= uchar(bits - 1);
          ++black[size_t(columnOf[size_t(b * 8 + bit - source.left())])];
        }
      }
    }
    uchar* out = grey.scanLine(y);
    for (int x = 0; x < width; ++x) {
      const int area = columnArea[size_t(x)] * rows;
      // Half the area is added to round to nearest: 2 black pixels in an area of 6 give (510 + 3)
      // / 6 = 85, so the grey is 170.
      out[x] = area ? uchar(255 - (255 * black[size_t(x)] + area / 2) / area) : 255;
    }
  }
  grey.setDotsPerMeterX(pixels.dotsPerMeterX());
  grey.setDotsPerMeterY(pixels.dotsPerMeterY());
  return grey;
}

}  // namespace

QImage RenderImagePart(const QImage& pixels, const QRect& part, const Qel::rational& xScale,
                       const Qel::rational& yScale, bool smooth) {
  // The target size follows the clipped part: a part 100 wide that starts 20 pixels left of the
  // image keeps 80 columns, and those are what gets scaled.
  const QRect source = part.intersected(pixels.rect());
  if (source.isEmpty()) return QImage();
  const int width = int(xScale.Scale(source.width()));
  const int height = int(yScale.Scale(source.height()));
  if (width <= 0 || height <= 0) return QImage();

  // Byte-aligned pixels are viewed in place; only 1-bit rows are copied, being an eighth of the size.
  QImage view;
  const int depth = pixels.depth();
  if (depth >= 8) {
    const uchar* first = pixels.constScanLine(source.top()) + qsizetype(source.left()) * (depth / 8);
    // The stride stays that of the whole image, because each row of the view still begins one full
    // source row after the last. The view borrows the memory of pixels and must not outlive it.
    view = QImage(first, source.width(), source.height(), pixels.bytesPerLine(), pixels.format());
    view.setColorTable(pixels.colorTable());
  } else {
    view = pixels.copy(source);
  }
  // A deep copy is needed here, since the view may point into the caller's pixels.
  if (width == source.width() && height == source.height()) return view.copy();
  const bool reduced = width < source.width() || height < source.height();
  if (!smooth || !reduced) return view.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  // Takes the original pixels and the source rectangle instead of the view, as it masks off the
  // edge bits itself.
  if (depth < 8) return ReduceBlackWhite(pixels, source, width, height);
  return view.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage CImageServices::CreateBitmap(const Qel::CPtr<IImage>& image, int flags,
                                    const Qel::CPtr<IImageModification>& modification, bool smooth,
                                    int reserved) const {
  if (flags != 0 || reserved != 0) Qel::GenerateInternalError();
  const QImage& pixels = image->GetPixels();
  if (!modification) return pixels.copy();
  QRect part = pixels.rect();
  // The region counts by its bounding rectangle, so several separate rectangles give one picture
  // spanning them all. Without a region the whole image stays selected.
  if (const Qel::CPtr<IRegion> region = modification->GetRegion()) part = region->GetBoundingRect().Q();
  return RenderImagePart(pixels, part, modification->GetHorizontalScale(), modification->GetVerticalScale(), smooth);
}

namespace {

// CreateImage derives the colour kind again from the new format, so the format passed in decides
// the kind of the result. The resolution is carried over unchanged.
Qel::CPtr<IImage> Converted(const Qel::CPtr<IImage>& image, QImage::Format format) {
  const Qel::CPtr<IImageInfo> info = image->GetInfo();
  return CreateImage(image->GetPixels().convertToFormat(format), info->GetHorizontalResolution(),
                     info->GetVerticalResolution());
}

}  // namespace

// An image that is already in colour comes back as the same object, not a copy.
Qel::CPtr<IImage> CImageTransformationServices::ConvertToColor(const Qel::CPtr<IImage>& image) const {
  if (image->GetColorKind() == CK_Color) return image;
  return Converted(image, QImage::Format_RGB32);
}

Qel::CPtr<IImage> CImageTransformationServices::ConvertToGray(const Qel::CPtr<IImage>& image) const {
  if (image->GetColorKind() == CK_Gray) return image;
  return Converted(image, QImage::Format_Grayscale8);
}

void RegisterImageClasses() {
  // The initializer of a local static runs once, even when several threads arrive together, which
  // is what makes repeated calls harmless.
  static const bool registered = [] {
    Qel::RegisterCreateObjectFunction("Image.ImageServices",
                                      [] { return static_cast<Qel::IObject*>(new CImageServices); });
    Qel::RegisterCreateObjectFunction("Image.ImageTransformationServices",
                                      [] { return static_cast<Qel::IObject*>(new CImageTransformationServices); });
    Qel::RegisterCreateObjectFunction("Image.ImageModification",
                                      [] { return static_cast<Qel::IObject*>(new CImageModification); });
    Qel::RegisterCreateObjectFunction("Image.Region", [] { return static_cast<Qel::IObject*>(new CRegion); });
    // Unlike the classes above, this one comes from another namespace and its name has no "Image."
    // prefix.
    Qel::RegisterCreateObjectFunction(
        "LumoEngineWrapper", [] { return static_cast<Qel::IObject*>(new LumoEngineWrapper::CLumoBatchWrapper); });
    return true;
  }();
  (void)registered;
}

}  // namespace Image
