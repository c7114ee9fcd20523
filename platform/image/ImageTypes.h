#pragma once
// Page images: pixels with their colour kind and their own horizontal and vertical resolution.

#include "QelObject.h"

#include <QImage>

namespace Image {

// The colour kinds the image library keeps images in.
enum TColorKind { CK_BlackWhite = 0, CK_Gray = 1, CK_Color = 2 };

// What is known about an image without reading its pixels. A resolution of 0 means the file named none.
class IImageInfo : public virtual Qel::IObject {
public:
  virtual int GetWidth() const = 0;
  virtual int GetHeight() const = 0;
  virtual int GetHorizontalResolution() const = 0;
  virtual int GetVerticalResolution() const = 0;
  virtual TColorKind GetColorKind() const = 0;
};

class IImage : public virtual Qel::IObject {
public:
  virtual Qel::CPtr<IImageInfo> GetInfo() const = 0;
  virtual TColorKind GetColorKind() const = 0;
  // The pixels: Format_Mono for black-and-white, Format_Grayscale8 for grey, Format_RGB32 for colour.
  virtual const QImage& GetPixels() const = 0;
};

// The images of one page: its black-and-white image, and its grey or colour image when it has one.
class IImageDocument : public virtual Qel::IObject {
public:
  virtual Qel::CPtr<IImage> GetBlackWhiteImage() const = 0;
  virtual Qel::CPtr<IImage> GetColorImage() const = 0;
};

// Facts of an image known without its pixels.
Qel::CPtr<IImageInfo> CreateImageInfo(int width, int height, int horizontalResolution, int verticalResolution,
                                      TColorKind kind);
// An image of the pixels, kept in the pixel format of their colour kind; a null picture is an internal error.
Qel::CPtr<IImage> CreateImage(const QImage& pixels, int horizontalResolution, int verticalResolution);
// The colour kind that pixels in this format carry (an indexed picture whose palette is grey counts as grey).
TColorKind ColorKindOf(const QImage& pixels);
// A page from one scanned or loaded image: a black-and-white image stands alone, a grey or colour one gets
// a black-and-white image beside it made by thresholding.
Qel::CPtr<IImageDocument> CreateImageDocument(const Qel::CPtr<IImage>& image);
Qel::CPtr<IImageDocument> CreateImageDocument(const Qel::CPtr<IImage>& blackWhite, const Qel::CPtr<IImage>& color);

}  // namespace Image
