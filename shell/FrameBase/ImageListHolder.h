#pragma once
// Image lists made from the resource library's bitmap strips, one per strip for the whole run, so that every
// owner-drawn list that draws from the same strip shares it.

#include "Services/ItemImage.h"

#include "QelGeometry.h"
#include "QelString.h"
#include "WexGdi.h"

#include <memory>
#include <vector>

// One cell of the small list and tool bitmap strips.
Qel::CSize GetSmallBitmapSize();

class CImageListHolder {
public:
  // There is one holder in the program; a second one is an internal error.
  CImageListHolder();
  ~CImageListHolder();
  CImageListHolder(const CImageListHolder&) = delete;
  CImageListHolder& operator=(const CImageListHolder&) = delete;

  // The list of a strip, made on the first request: the bitmap name is the key, so the first request's
  // mask and flags decide the list. Flags -1 load a 32-bit strip with alpha.
  static Wex::CImageList* LoadImageList(const Qel::CUnicodeString& bitmap, const Qel::CUnicodeString& mask,
                                        int listFlags, int cx, int cy);
  // Draws the descriptor's image at (x, y); nothing when it names no bitmap.
  static void DrawImage(Wex::CDC* dc, const TItemImage& image, int x, int y, Wex::COLORREF background,
                        Wex::COLORREF foreground, Wex::UINT style, int cx, int cy);

private:
  static CImageListHolder& Instance();
  struct CEntry {
    Qel::CUnicodeString bitmap;
    Qel::CUnicodeString mask;
    std::unique_ptr<Wex::CImageList> list;
  };
  std::vector<CEntry> m_cache;
};
