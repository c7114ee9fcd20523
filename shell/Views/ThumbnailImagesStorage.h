#pragma once
// The page pictures of the batch thumbnail view: a bounded cache of pictures already scaled to the thumbnail side,
// least recently used first out, keyed by the page's identifier, with two stand-ins meanwhile: the update picture
// for pages not made yet and the lock picture for pages whose image cannot be had. It hears the page collections
// of the view's documents and forgets a page's picture when the page changes or goes.

#include "EngineObjects.h"
#include "Shared/CollectionNotifyImpl.h"

#include <QImage>
#include <functional>
#include <list>
#include <unordered_map>

class CThumbnailImagesStorage : public CCollectionNotifyImpl<FormsController::IPage> {
public:
  // squareSize gives the thumbnail side S whenever a picture is made.
  explicit CThumbnailImagesStorage(std::function<int()> squareSize);
  ~CThumbnailImagesStorage() override;

  // The page's picture (moved to the front); for a page without one, the update picture unless only cached
  // pictures are asked for; for an unavailable page the lock picture. null when there is nothing to draw.
  const QImage* GetBitmap(FormsController::IPage* page, bool* placeholder, bool onlyCached);
  bool IsUnavailable(FormsController::IPage* page) const;
  bool IsValid(FormsController::IPage* page) const;
  // Makes the page's picture; false when it could not be made (the page is then unavailable).
  bool Load(FormsController::IPage* page);
  // One more attempt for an unavailable page; a page that someone else now holds becomes unavailable. Answers
  // whether the page must be drawn again.
  bool Refresh(FormsController::IPage* page);
  // Room for this many pictures of the current side, in pictures and in bytes. While the side stays, the capacity
  // only grows (pages scrolled past recently are not read again); a new side starts it again, so that the many
  // small pictures a zoom-out needed do not become as many large ones.
  void EnsureCapacity(int capacity);
  int GetCapacity() const { return m_capacity; }
  qint64 GetByteCapacity() const { return m_byteCapacity; }
  int GetCount() const { return int(m_nodes.size()); }
  // Bytes held by the page pictures.
  qint64 GetBytes() const;
  // Fits the stand-ins to an A4 page of height S.
  void ScalePlaceholders();
  // Every picture is out of date (the side changed): it stays drawable until it is made again, or until newer
  // pictures need its room.
  void InvalidateAll();
  void Clear();

  // A page picture: the page's image at most S × S (the longer side S), or a null image with failed set.
  static QImage CreateThumbnailBitmap(FormsController::IPage* page, int squareSize, bool* failed);

  void OnCollectionReset(Qel::IObject*) override { Clear(); }
  void OnItemsAdded(Qel::IObject*, const CElements&) override {}
  void OnItemsChanged(Qel::IObject* source, const CElements& pages) override;
  void OnItemsRemoved(Qel::IObject* source, const CElements& pages) override;

private:
  struct CImageNode {
    QImage bitmap;
    bool unavailable = false;
    bool outdated = false;
    int64_t key = 0;
    int64_t stamp = 0;
  };
  using CNodes = std::list<CImageNode>;
  CNodes::iterator Find(int64_t key) const;
  void Drop(int64_t key);
  void Trim();

  std::function<int()> m_squareSize;
  mutable CNodes m_nodes;
  std::unordered_map<int64_t, CNodes::iterator> m_map;
  int m_capacity = 0;
  qint64 m_byteCapacity = 0;
  // The side the capacity was given for.
  int m_capacitySide = 0;
  QImage m_update, m_lock, m_scaledUpdate, m_scaledLock;
};
