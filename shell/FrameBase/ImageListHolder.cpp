/*
 * Keeps image lists made from bitmap strips in one vector sorted by bitmap name. DrawImage hands
 * its descriptor to LoadImageList, which finds the strip's list or builds and inserts it, and then
 * draws one image. The cache owns the lists and callers get plain pointers.
 */
#include "FrameBase/ImageListHolder.h"

#include "QelError.h"

#include <algorithm>

using namespace Wex;

namespace {

CImageListHolder* s_instance = nullptr;

// The program's one holder; its lists live until the program ends.
CImageListHolder s_holder;

struct CBitmapDeleter {
  void operator()(CBitmap* bitmap) const { DeleteObject(bitmap); }
};
using CBitmapPtr = std::unique_ptr<CBitmap, CBitmapDeleter>;

}  // namespace

Qel::CSize GetSmallBitmapSize() { return Qel::CSize(16, 15); }

CImageListHolder::CImageListHolder() {
  if (s_instance) Qel::GenerateInternalError();
  s_instance = this;
}

CImageListHolder::~CImageListHolder() {
  if (s_instance == this) s_instance = nullptr;
}

CImageListHolder& CImageListHolder::Instance() {
  if (!s_instance) Qel::GenerateInternalError();
  return *s_instance;
}

CImageList* CImageListHolder::LoadImageList(const Qel::CUnicodeString& bitmap, const Qel::CUnicodeString& mask,
                                            int listFlags, int cx, int cy) {
  std::vector<CEntry>& cache = Instance().m_cache;
  // Gives the place just after an equal name, so a hit lies one before it and a miss can be
  // inserted there in order. Looking for B in A, B, C gives C, and the entry before it is B.
  const auto at =
      std::upper_bound(cache.begin(), cache.end(), bitmap,
                       [](const Qel::CUnicodeString& name, const CEntry& e) { return name.Compare(e.bitmap) < 0; });
  if (at != cache.begin() && std::prev(at)->bitmap.Compare(bitmap) == 0) return std::prev(at)->list.get();

  auto list = std::make_unique<CImageList>();
  // Tested before any flag: as an unsigned value -1 has every bit set and would also pass for
  // ILC_COLOR32.
  if (listFlags == -1) {
    if (!list->LoadAlpha(bitmap, cx)) Qel::GenerateInternalError();
  } else {
    const CBitmapPtr strip(LoadBitmapResource(bitmap));
    if (!(UINT(listFlags) & ILC_COLOR32)) strip->Image() = strip->Image().convertToFormat(QImage::Format_RGB32);
    const CBitmapPtr maskBitmap(mask.IsEmpty() ? nullptr : LoadBitmapResource(mask));
    list->Create(cx, cy, UINT(listFlags) | ILC_MASK, 0, 1);
    // The strip's cells are its height high: a strip of another height does not hold cx x cy images.
    if (strip->GetSize().cy != cy || list->Add(strip.get(), maskBitmap.get()) < 0) Qel::GenerateInternalError();
  }
  if (list->GetImageSize() != Qel::CSize(cx, cy)) Qel::GenerateInternalError();
  // Taken before the move below empties the pointer. Later inserts shift the entries but not the
  // lists they point to, so pointers already handed out stay valid.
  CImageList* result = list.get();
  cache.insert(at, CEntry{bitmap, mask, std::move(list)});
  return result;
}

void CImageListHolder::DrawImage(CDC* dc, const TItemImage& image, int x, int y, COLORREF background,
                                 COLORREF foreground, UINT style, int cx, int cy) {
  // Called for its check alone: drawing without a holder is an error even when the descriptor has
  // no image.
  Instance();
  if (!image.HasImage()) return;
  CImageList* list = LoadImageList(image.bitmap, image.mask, image.listFlags, cx, cy);
  if (image.listFlags == -1)
    list->Draw(dc, image.index, Qel::CPoint(x, y), style | ILD_TRANSPARENT);
  else
    list->DrawEx(dc, image.index, Qel::CPoint(x, y), Qel::CSize(cx, cy), background, foreground, style);
}
