#pragma once
// The image library's service objects ("Image.ImageServices", "Image.ImageTransformationServices").

#include "ImageFileFormats.h"
#include "ImageModification.h"

namespace Image {

class IImageServices : public virtual Qel::IObject {
public:
  virtual Qel::CPtr<IImageFileFormats> GetFileFormats() const = 0;
  // A picture of the image, or of the part the modification keeps at its scale. flags and reserved must be 0;
  // smooth filters a reduced picture so that thin strokes stay visible (enlarged pictures keep sharp pixels).
  // Only the kept part is read and scaled. Returns a null picture when the kept part or its scaled size is empty.
  virtual QImage CreateBitmap(const Qel::CPtr<IImage>& image, int flags,
                              const Qel::CPtr<IImageModification>& modification, bool smooth, int reserved) const = 0;
  virtual Qel::CArray<Qel::CPtr<IImage>> LoadImageFile(const Qel::CUnicodeString& path) const = 0;
};

class IImageTransformationServices : public virtual Qel::IObject {
public:
  virtual Qel::CPtr<IImage> ConvertToColor(const Qel::CPtr<IImage>& image) const = 0;
  virtual Qel::CPtr<IImage> ConvertToGray(const Qel::CPtr<IImage>& image) const = 0;
};

class CImageServices : public IImageServices {
public:
  Qel::CUnicodeString GetClassName() const override { return "Image.ImageServices"; }
  Qel::CPtr<IImageFileFormats> GetFileFormats() const override { return GetInstalledFileFormats(); }
  QImage CreateBitmap(const Qel::CPtr<IImage>& image, int flags, const Qel::CPtr<IImageModification>& modification,
                      bool smooth, int reserved) const override;
  Qel::CArray<Qel::CPtr<IImage>> LoadImageFile(const Qel::CUnicodeString& path) const override {
    return ReadImageFile(path);
  }
};

class CImageTransformationServices : public IImageTransformationServices {
public:
  Qel::CUnicodeString GetClassName() const override { return "Image.ImageTransformationServices"; }
  Qel::CPtr<IImage> ConvertToColor(const Qel::CPtr<IImage>& image) const override;
  Qel::CPtr<IImage> ConvertToGray(const Qel::CPtr<IImage>& image) const override;
};

// The part of the pixels inside the rectangle at separate horizontal and vertical scales, reading only that part.
QImage RenderImagePart(const QImage& pixels, const QRect& part, const Qel::rational& xScale,
                       const Qel::rational& yScale, bool smooth);

// Registers the image library's classes with the object factory; calling it again does nothing.
void RegisterImageClasses();

}  // namespace Image
