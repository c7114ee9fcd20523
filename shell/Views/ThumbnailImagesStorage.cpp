/*
 * Keeps scaled page pictures in a list ordered by use, most recent first, with a hash map from
 * page identifier to list position. Drawing a picture moves it to the front; making one puts it
 * there too, then trims from the back until both the count and the byte limit hold. A changed or
 * removed page loses its node, while a new side only marks nodes outdated, so that they can still
 * be drawn. The capacity starts at zero, so EnsureCapacity has to come before Load for a picture
 * to stay.
 */
#include "Views/ThumbnailImagesStorage.h"

#include "ImageServices.h"
#include "QelError.h"
#include "QelGeometry.h"
#include "ResourceLibrary.h"

#include <QPainter>

using namespace FormsController;

namespace {

// A missing resource gives a null image instead of an error; GetBitmap later answers a null
// pointer for it.
QImage LoadPlaceholder(const char* key) {
  const Res::CResourceLibrary library = Res::GetResourceLibrary();
  return library.BitmapExists(key) ? library.LoadBitmap(key) : QImage();
}

// The ratio that brings the longer side of (w, h) to s: min(s / w, s / h), chosen by cross products.
void FitRatio(int64_t w, int64_t h, int64_t s, int64_t* numerator, int64_t* denominator) {
  *numerator = s;
  *denominator = s * h > s * w ? h : w;
}

}  // namespace

CThumbnailImagesStorage::CThumbnailImagesStorage(std::function<int()> squareSize)
    : m_squareSize(std::move(squareSize)),
      m_update(LoadPlaceholder("IDB_PM_THUMBNAIL_UPDATE_PAGE")),
      m_lock(LoadPlaceholder("IDB_PM_THUMBNAIL_LOCK_PAGE")) {
  m_map.reserve(31);
}

CThumbnailImagesStorage::~CThumbnailImagesStorage() = default;

// The list is mutable so that this const lookup can hand out iterators that callers splice or
// erase. List iterators survive the moving and removal of other nodes, which is why the map can
// store them.
CThumbnailImagesStorage::CNodes::iterator CThumbnailImagesStorage::Find(int64_t key) const {
  const auto found = m_map.find(key);
  return found == m_map.end() ? m_nodes.end() : found->second;
}

// The pointer leads into the cache and holds only until the node is remade, trimmed or dropped.
// When only cached pictures are wanted and there is none, placeholder is not written, so test the
// pointer first.
const QImage* CThumbnailImagesStorage::GetBitmap(IPage* page, bool* placeholder, bool onlyCached) {
  const auto node = Find(page->GetId());
  if (node != m_nodes.end()) {
    // Splicing relinks the node without copying it, so its map entry stays right.
    m_nodes.splice(m_nodes.begin(), m_nodes, node);
    if (node->unavailable) {
      *placeholder = true;
      const QImage& lock = m_scaledLock.isNull() ? m_lock : m_scaledLock;
      return lock.isNull() ? nullptr : &lock;
    }
    *placeholder = false;
    return &node->bitmap;
  }
  if (onlyCached) return nullptr;
  *placeholder = true;
  const QImage& update = m_scaledUpdate.isNull() ? m_update : m_scaledUpdate;
  return update.isNull() ? nullptr : &update;
}

bool CThumbnailImagesStorage::IsUnavailable(IPage* page) const {
  const auto node = Find(page->GetId());
  return node != m_nodes.end() && node->unavailable;
}

// Load raises an internal error for a page that passes this test, so ask here before calling it.
bool CThumbnailImagesStorage::IsValid(IPage* page) const {
  const auto node = Find(page->GetId());
  return node != m_nodes.end() && !node->unavailable && !node->outdated;
}

bool CThumbnailImagesStorage::Load(IPage* page) {
  if (!page) Qel::GenerateInternalError();
  const auto node = Find(page->GetId());
  bool failed = false;
  if (node == m_nodes.end()) {
    CImageNode made;
    made.bitmap = CreateThumbnailBitmap(page, m_squareSize(), &failed);
    // A failure is kept as a node of its own, so the page then shows the lock picture and not the
    // update one.
    made.unavailable = failed;
    made.key = page->GetId();
    made.stamp = page->GetChangeStamp();
    m_nodes.push_front(std::move(made));
    m_map[m_nodes.front().key] = m_nodes.begin();
    Trim();
    return !failed;
  }
  if (!node->unavailable && !node->outdated) {
    Qel::GenerateInternalError();
    return false;
  }
  QImage bitmap = CreateThumbnailBitmap(page, m_squareSize(), &failed);
  // An out-of-date picture that cannot be made again stays drawable rather than turning into the lock picture.
  if (!failed || node->unavailable) node->bitmap = std::move(bitmap);
  node->unavailable = failed;
  node->outdated = false;
  node->stamp = page->GetChangeStamp();
  // The picture made again is the most recently used one, and may be larger than the one it replaced.
  m_nodes.splice(m_nodes.begin(), m_nodes, node);
  Trim();
  return !failed;
}

// For an unavailable page the answer is Load's, so a second failure asks for no redraw. A page
// held by someone else loses its picture at once, while a page without a node is left alone.
bool CThumbnailImagesStorage::Refresh(IPage* page) {
  const auto node = Find(page->GetId());
  if (node == m_nodes.end()) return false;
  if (node->unavailable) return Load(page);
  if (!page->IsLockedByCaller() && page->IsLockedForAccess(true)) {
    node->unavailable = true;
    node->bitmap = QImage();
    return true;
  }
  return false;
}

qint64 CThumbnailImagesStorage::GetBytes() const {
  qint64 bytes = 0;
  for (const CImageNode& node : m_nodes) bytes += node.bitmap.sizeInBytes();
  return bytes;
}

// The byte limit follows the side: 100 pictures of side 128 give 100 × 128 × 128 × 4 = 6553600
// bytes. A later request for 60 at that side keeps 100; a request for 20 at side 256 sets 20.
void CThumbnailImagesStorage::EnsureCapacity(int capacity) {
  const int side = std::max(m_squareSize(), 1);
  if (side != m_capacitySide) {
    m_capacitySide = side;
    m_capacity = capacity;
  } else {
    m_capacity = std::max(m_capacity, capacity);
  }
  // A picture is at most S × S in 32 bits a pixel.
  m_byteCapacity = qint64(m_capacity) * side * side * 4;
  Trim();
}

void CThumbnailImagesStorage::Trim() {
  qint64 bytes = GetBytes();
  // The newest picture stays whatever its size: it is the one about to be drawn.
  while (!m_nodes.empty() && (int(m_nodes.size()) > m_capacity || (bytes > m_byteCapacity && m_nodes.size() > 1))) {
    bytes -= m_nodes.back().bitmap.sizeInBytes();
    // The map entry goes first, because its key is read from the node about to be destroyed.
    m_map.erase(m_nodes.back().key);
    m_nodes.pop_back();
  }
}

void CThumbnailImagesStorage::Drop(int64_t key) {
  const auto node = Find(key);
  if (node == m_nodes.end()) return;
  m_map.erase(key);
  m_nodes.erase(node);
}

void CThumbnailImagesStorage::ScalePlaceholders() {
  const int target = m_squareSize() * 210 / 297;
  m_scaledUpdate = m_scaledLock = QImage();
  if (m_update.isNull() || target >= m_update.width()) return;
  const auto scaled = [target](const QImage& picture) {
    return picture.scaled(target, target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  };
  m_scaledUpdate = scaled(m_update);
  if (!m_lock.isNull()) m_scaledLock = scaled(m_lock);
}

void CThumbnailImagesStorage::InvalidateAll() {
  for (CImageNode& node : m_nodes) node.outdated = true;
}

void CThumbnailImagesStorage::Clear() {
  m_map.clear();
  m_nodes.clear();
}

void CThumbnailImagesStorage::OnItemsChanged(Qel::IObject*, const CElements& pages) {
  for (const Qel::CPtr<IPage>& page : pages) {
    const auto node = Find(page->GetId());
    // A notice that leaves the change stamp as it was keeps the picture.
    if (node != m_nodes.end() && node->stamp != page->GetChangeStamp()) Drop(node->key);
  }
}

void CThumbnailImagesStorage::OnItemsRemoved(Qel::IObject*, const CElements& pages) {
  for (const Qel::CPtr<IPage>& page : pages) Drop(page->GetId());
}

QImage CThumbnailImagesStorage::CreateThumbnailBitmap(IPage* page, int squareSize, bool* failed) {
  *failed = false;
  // An engine exception ends here as a failure, which Load records as an unavailable page.
  try {
    // The stored preview serves small thumbnails; the page image is decoded only when no preview is large enough.
    QImage source;
    if (squareSize <= 128) {
      QImage preview = page->GetPreviewImage();
      // One side reaching S is enough, since the longer side sets the scale: 71 × 100 serves S =
      // 100.
      if (!preview.isNull() && (preview.width() >= squareSize || preview.height() >= squareSize))
        source = std::move(preview);
    }
    if (source.isNull()) {
      source = page->GetImageHolder(IHK_Primary);
      if (source.isNull()) source = page->GetImageHolder(IHK_Fallback);
    }
    if (source.isNull() || source.width() <= 0 || source.height() <= 0) {
      *failed = true;
      return {};
    }
    if (source.width() == squareSize && source.height() == squareSize)
      return source.convertToFormat(QImage::Format_RGB32);
    // A fax page has fewer lines than columns per inch: its picture shows the page as it is on paper, the height
    // scaled by the horizontal resolution over the vertical one.
    const int dotsX = source.dotsPerMeterX(), dotsY = source.dotsPerMeterY();
    // Unknown resolutions count as equal, which also keeps dotsY from being a zero divisor.
    const bool squarePixels = dotsX <= 0 || dotsY <= 0 || dotsX == dotsY;
    const int64_t shownHeight =
        squarePixels ? source.height() : std::max<int64_t>(1, Qel::RoundDiv(int64_t(source.height()) * dotsX, dotsY));
    int64_t numerator = 0, denominator = 1;
    // For 1728 × 1100 at 8000 by 4000 dots per metre the shown height is 2200. With S = 220 the
    // scale is 220 / 2200, and yScale is twice that, so 1100 lines become 220.
    FitRatio(source.width(), shownHeight, squareSize, &numerator, &denominator);
    const Qel::rational scale(numerator, denominator);
    const Qel::rational yScale = squarePixels ? scale : scale * Qel::rational(dotsX, dotsY);
    QImage bitmap = Image::RenderImagePart(source, source.rect(), scale, yScale, true);
    if (bitmap.isNull()) *failed = true;
    return bitmap.convertToFormat(QImage::Format_RGB32);
  } catch (const Qel::CException&) {
    *failed = true;
    return {};
  }
}
