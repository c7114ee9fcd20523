/*
 * Keeps a tree of boxes in step with the engine's blocks of one page. Construction sizes the root
 * box, builds a child for each top-level block and only then subscribes to the block collection.
 * From there the collection's reports add, update or remove children of the root, while boxes of
 * nested blocks follow their own collections. Both levels end up in UpdateHiddenBlocks, which
 * recomputes the flag from the whole tree.
 */
#include "DocumentPage.h"

#include "BoxViews/Document/PageBlockBox.h"
#include "BoxViews/Common/BaseBox.h"
#include "ImageServices.h"

#include <QImage>

namespace {

// Searches depth first and stops at the first block without a region. A table's own region counts,
// but the boxes under it are not searched.
bool HasBlockWithoutRegion(const CBox* box) {
  for (int i = 0; i < box->GetChildCount(); ++i) {
    const CBox* child = box->GetChild(i);
    auto* block = dynamic_cast<FormsController::IBlock*>(child->GetObject().Get());
    if (!block) Qel::GenerateInternalError();
    if (!block->HasRegion()) return true;
    if (child->GetKind() != CBox::BK_Table && HasBlockWithoutRegion(child)) return true;
  }
  return false;
}

}  // namespace

CDocumentPage::CDocumentPage(CBoxView* view, Qel::CPtr<FormsController::IPage> page)
    : CPage(view), m_page(std::move(page)) {
  if (!m_page) Qel::GenerateInternalError();
  // The view owns the page; the count held here keeps the engine's hold during a report from deleting it.
  AddRef();
  m_blocks = m_page->GetBlocks();
  if (!m_blocks) Qel::GenerateInternalError();
  Refresh();
  BuildBoxes();
  m_blocks->Advise(this, 0);
  UpdateHiddenBlocks();
}

CDocumentPage::~CDocumentPage() {
  m_blocks->Unadvise(this);
  // The boxes unsubscribe from their collections while the page still stands.
  GetRootBox()->RemoveAllChildren();
}

void CDocumentPage::Refresh() {
  const QSize size = m_page->GetImageSize();
  GetRootBox()->AssignRegion(CBoxRegion(Qel::CRect(0, 0, size.width(), size.height())));
  GetRootBox()->SetEnabled(true);
  CPage::Refresh();
}

void CDocumentPage::GetTitle(Qel::CUnicodeString& title) const { title = m_page->GetName(); }

Qel::CPtr<Image::IImageDocument> CDocumentPage::GetImage() const {
  const QImage pixels = m_page->GetImage();
  if (pixels.isNull()) Qel::GenerateInternalError();
  // Each axis keeps its own resolution, so an image with unequal ones is not distorted.
  return Image::CreateImageDocument(
      Image::CreateImage(pixels, DotsPerInch(pixels.dotsPerMeterX()), DotsPerInch(pixels.dotsPerMeterY())));
}

void CDocumentPage::BuildBoxes() {
  for (int i = 0; i < m_blocks->GetCount(); ++i)
    GetRootBox()->AddChild(CPageBlockBox::CreateBox(this, m_blocks->GetAt(i)));
}

void CDocumentPage::UpdateHiddenBlocks() { m_hasHiddenBlocks = HasBlockWithoutRegion(GetRootBox()); }

void CDocumentPage::OnItemsRemoved(Qel::IObject*, const CElements& items) {
  for (const auto& item : items)
    if (CBox* box = GetRootBox()->FindBox(Qel::CPtr<Qel::IObject>(item.Get()))) {
      // Invalidated first, because the box may be gone once its parent has removed it.
      box->Invalidate();
      box->GetParent()->RemoveChild(box);
    }
  UpdateHiddenBlocks();
}

void CDocumentPage::OnItemsAdded(Qel::IObject*, const CElements& items) {
  for (const auto& item : items) {
    GetRootBox()->AddChild(CPageBlockBox::CreateBox(this, item));
    // AddChild takes the box over, so it is fetched back as the last child to be painted.
    GetRootBox()->GetChild(GetRootBox()->GetChildCount() - 1)->Invalidate();
  }
  UpdateHiddenBlocks();
}

void CDocumentPage::OnItemsChanged(Qel::IObject*, const CElements& items) {
  for (const auto& item : items)
    if (CBox* box = GetRootBox()->FindBox(Qel::CPtr<Qel::IObject>(item.Get()))) box->Update();
  UpdateHiddenBlocks();
}

void CDocumentPage::OnCollectionReset(Qel::IObject*) {
  // The old boxes go before the image size and the blocks are read again; otherwise each block
  // would get a second box.
  GetRootBox()->RemoveAllChildren();
  Refresh();
  BuildBoxes();
  UpdateHiddenBlocks();
  GetRootBox()->Invalidate();
}
