#pragma once
// A page of a document in a box view: the engine page's image at its own resolutions, titled with the page's
// name, with a box for each block of the page that follows the engine's block collection.

#include "BoxViews/Common/BasePage.h"
#include "EngineObjects.h"
#include "Shared/CollectionNotifyImpl.h"

class CDocumentPage : public CPage, public CCollectionNotifyImpl<FormsController::IBlock> {
public:
  CDocumentPage(CBoxView* view, Qel::CPtr<FormsController::IPage> page);
  ~CDocumentPage() override;

  Qel::CPtr<Qel::IObject> GetObject() const override { return m_page; }
  // The page's own box covers the whole image.
  void Refresh() override;
  void GetTitle(Qel::CUnicodeString& title) const override;
  Qel::CPtr<Image::IImageDocument> GetImage() const override;
  const Qel::CPtr<FormsController::IPage>& GetEnginePage() const { return m_page; }
  // The engine's block collection the boxes were built from.
  const Qel::CPtr<FormsController::IBlocks>& GetBlocks() const { return m_blocks; }

  // Whether some block of the page (outside tables) has no region on it.
  bool HasHiddenBlocks() const { return m_hasHiddenBlocks; }
  void UpdateHiddenBlocks();

  void OnItemsAdded(Qel::IObject* source, const CElements& items) override;
  void OnItemsChanged(Qel::IObject* source, const CElements& items) override;
  void OnItemsRemoved(Qel::IObject* source, const CElements& items) override;
  void OnCollectionReset(Qel::IObject* source) override;

private:
  void BuildBoxes();

  Qel::CPtr<FormsController::IPage> m_page;
  Qel::CPtr<FormsController::IBlocks> m_blocks;
  bool m_hasHiddenBlocks = false;
};
