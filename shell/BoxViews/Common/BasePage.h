#pragma once
// One page of a box view: the engine's images of the page, its place in the view's layout, the root of its box
// tree, and a cache of the part of its image that the window shows. Pages whose horizontal and vertical
// resolutions differ (fax pages) are laid out and rendered with both.

#include "ImageModification.h"
#include "ImageTypes.h"
#include "QelGeometry.h"
#include "WexGdi.h"

#include <memory>

class CBoxView;
class CPageContent;

// An image's resolution as QImage keeps it (dots per metre) in dots per inch.
inline int DotsPerInch(int dotsPerMeter) { return qRound(dotsPerMeter * 0.0254); }

class CPage {
public:
  explicit CPage(CBoxView* view);
  virtual ~CPage();
  CPage(const CPage&) = delete;
  CPage& operator=(const CPage&) = delete;

  // The engine object the page shows: the key of the view's object-to-page map.
  virtual Qel::CPtr<Qel::IObject> GetObject() const = 0;
  virtual void Refresh();
  virtual void GetTitle(Qel::CUnicodeString& title) const;
  virtual Qel::CPtr<Image::IImageDocument> GetImage() const = 0;
  // Called after a part of the image was rendered into the cache; dc draws in content coordinates.
  virtual void OnImagePartRendered(Wex::HDC, const Qel::CPtr<Image::IImageModification>&) {}
  virtual int GetIndex() const;

  CBoxView* GetView() const { return m_view; }
  CPageContent* GetRootBox() const { return m_root.get(); }

  Qel::CRect GetRect(bool withMargins = false) const;
  void SetRect(const Qel::CRect& rect);
  // Left, top, right and bottom room around the image: the title band lies in the top one.
  Qel::CRect GetMargins() const;
  Qel::CSize GetImageSize() const;
  // Dots per inch, horizontally and vertically.
  Qel::CSize GetResolution() const;

  Qel::CPoint ImageToView(const Qel::CPoint& point) const;
  Qel::CRect ImageToView(const Qel::CRect& rect) const;
  Qel::CSize ImageToView(const Qel::CSize& size) const;
  Qel::CPoint ViewToImage(const Qel::CPoint& point) const;
  Qel::CRect ViewToImage(const Qel::CRect& rect) const;
  Qel::CSize ViewToImage(const Qel::CSize& size) const;
  // The image offset of a move by view pixels of what covers imageBounds. At a small zoom one view pixel is many
  // image pixels: a move that reaches an edge of the page lands exactly on it instead of past it (where the engine
  // would cut the region) or short of it.
  Qel::CSize ViewOffsetToImage(const Qel::CRect& imageBounds, int dx, int dy) const;
  // Where on this page's image something of the image size lands that was dropped at the view rectangle: a side
  // that reaches an edge of the page lies on it, and the whole stays on the page.
  Qel::CPoint ViewPlaceToImage(const Qel::CRect& viewRect, const Qel::CSize& size) const;

  void DropImageCache();
  bool HasImageCache() const { return !m_cache.isNull(); }
  const Qel::CRect& GetCachedRect() const { return m_cachedRect; }
  void Draw(Wex::HDC dc);

  static int GetTitleHeight();

private:
  Qel::CPtr<Image::IImage> GetShownImage() const;
  void DrawImage(Wex::HDC dc);
  void DrawFrame(Wex::HDC dc);
  void RebuildCache(const Qel::CRect& rect);
  int CacheRow(int y) const;
  // The image pixels, whole, that a content rectangle touches, within the image.
  Qel::CRect CoveringImageRect(const Qel::CRect& part) const;
  void RenderPart(QImage& target, const Qel::CRect& part, const Qel::CPoint& origin);

  CBoxView* m_view;
  std::unique_ptr<CPageContent> m_root;
  mutable Qel::CPtr<Image::IImageDocument> m_imageSet;
  Qel::CRect m_rect;
  QImage m_cache;
  // The bitmap of the cache before the last rebuild, used again when the size stays.
  QImage m_spare;
  // The row of the cache that holds the cached rectangle's top row.
  int m_cacheTop = 0;
  Qel::CRect m_cachedRect;
};
