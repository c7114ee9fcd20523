#include "ImageServices.h"

#include "LumoEngineWrapper.h"

namespace Image {

QImage RenderImagePart(const QImage& pixels, const QRect& part, const Qel::rational& xScale,
                       const Qel::rational& yScale, bool smooth) {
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
    view = QImage(first, source.width(), source.height(), pixels.bytesPerLine(), pixels.format());
    view.setColorTable(pixels.colorTable());
  } else {
    view = pixels.copy(source);
  }
  if (width == source.width() && height == source.height()) return view.copy();
  const bool reduced = width < source.width() || height < source.height();
  const Qt::TransformationMode mode = smooth && reduced ? Qt::SmoothTransformation : Qt::FastTransformation;
  return view.scaled(width, height, Qt::IgnoreAspectRatio, mode);
}

QImage CImageServices::CreateBitmap(const Qel::CPtr<IImage>& image, int flags,
                                    const Qel::CPtr<IImageModification>& modification, bool smooth, int reserved) const {
  if (flags != 0 || reserved != 0) Qel::GenerateInternalError();
  const QImage& pixels = image->GetPixels();
  if (!modification) return pixels.copy();
  QRect part = pixels.rect();
  if (const Qel::CPtr<IRegion> region = modification->GetRegion()) part = region->GetBoundingRect().Q();
  return RenderImagePart(pixels, part, modification->GetHorizontalScale(), modification->GetVerticalScale(), smooth);
}

namespace {

Qel::CPtr<IImage> Converted(const Qel::CPtr<IImage>& image, QImage::Format format) {
  const Qel::CPtr<IImageInfo> info = image->GetInfo();
  return CreateImage(image->GetPixels().convertToFormat(format), info->GetHorizontalResolution(),
                     info->GetVerticalResolution());
}

}  // namespace

Qel::CPtr<IImage> CImageTransformationServices::ConvertToColor(const Qel::CPtr<IImage>& image) const {
  if (image->GetColorKind() == CK_Color) return image;
  return Converted(image, QImage::Format_RGB32);
}

Qel::CPtr<IImage> CImageTransformationServices::ConvertToGray(const Qel::CPtr<IImage>& image) const {
  if (image->GetColorKind() == CK_Gray) return image;
  return Converted(image, QImage::Format_Grayscale8);
}

void RegisterImageClasses() {
  static const bool registered = [] {
    Qel::RegisterCreateObjectFunction("Image.ImageServices", [] { return static_cast<Qel::IObject*>(new CImageServices); });
    Qel::RegisterCreateObjectFunction("Image.ImageTransformationServices",
                                      [] { return static_cast<Qel::IObject*>(new CImageTransformationServices); });
    Qel::RegisterCreateObjectFunction("Image.ImageModification",
                                      [] { return static_cast<Qel::IObject*>(new CImageModification); });
    Qel::RegisterCreateObjectFunction("Image.Region", [] { return static_cast<Qel::IObject*>(new CRegion); });
    Qel::RegisterCreateObjectFunction("LumoEngineWrapper",
                                      [] { return static_cast<Qel::IObject*>(new LumoEngineWrapper::CLumoBatchWrapper); });
    return true;
  }();
  (void)registered;
}

}  // namespace Image
