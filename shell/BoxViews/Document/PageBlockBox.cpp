/*
 * Mirrors one engine block as a box and passes the user's changes back to the block. Update copies
 * the block's region into the box; SetRegion, MoveBy and Delete write to the block instead and
 * then, where it applies, have it read again by the batch. A box whose block has a child
 * collection builds its children through CreateBox and follows that collection, so the tree grows
 * level by level. Each report on children also has the page recompute its hidden-block flag.
 */
#include "BoxViews/Document/PageBlockBox.h"

#include "BoxViews/Document/PageTableBox.h"

#include "Services/BoxViewSettings.h"
#include "BoxViews/Document/DocumentPage.h"
#include "BoxViews/Common/BoxView.h"
#include "QelMessage.h"
#include "WexApp.h"

#include <functional>

using namespace FormsController;

namespace {

// Block types as the document boxes know them; only some of them are made by the engine's page templates.
enum {
  kSeparator = 0,
  kAnchor = 1,
  kStaticText = 2,
  kText = 3,
  kBarcode = 4,
  kCheckmark = 5,
  kCheckmarkGroup = 6,
  kPicture = 7,
  kTable = 8,
  kGroup = 9,
  kUnnamed = 10,
  kAnchorBarcode = 11,
  kExclusion = 12
};

CBoxRegion RegionOf(IBlock* block) {
  CRectList rects;
  for (const Qel::CRect& r : block->GetRegion()) rects.AddRect(r);
  return CBoxRegion(rects);
}

}  // namespace

CPageBlockBox::CPageBlockBox(CDocumentPage* page, Qel::CPtr<IBlock> block) : CBox(page), m_block(std::move(block)) {
  if (!m_block) Qel::GenerateInternalError();
  // The parent box owns this one; the count held here keeps the engine's hold during a report from deleting it.
  AddRef();
  m_childBlocks = m_block->GetChildBlocks();
  // During construction this runs as this class's version, even when a derived box is being built.
  Update();
  // The child collection may be null; then the box has no children and no subscription, and the
  // destructor makes the same test.
  if (m_childBlocks) {
    CreateChildBoxes();
    m_childBlocks->Advise(this, 0);
  }
}

CPageBlockBox::~CPageBlockBox() {
  if (m_childBlocks) m_childBlocks->Unadvise(this);
}

// Both the page and nested boxes create their children here, so a block type that needs its own
// box class has to be added in this one place.
std::unique_ptr<CBox> CPageBlockBox::CreateBox(CDocumentPage* page, const Qel::CPtr<IBlock>& block) {
  if (block->GetBlockType() == kTable) return std::make_unique<CPageTableBox>(page, block);
  if (block->GetBlockType() == kExclusion) return std::make_unique<CPageExclusionBox>(page, block);
  return std::make_unique<CPageBlockBox>(page, block);
}

// Walks the blocks depth first, testing each block before its children, and returns the first one
// made from exactly this template block. A null child list ends that branch, and null is returned
// if nothing matches. The page itself must not be null.
Qel::CPtr<IBlock> CPageBlockBox::FindBlockOf(IPage* page, ITemplateBlock* templateBlock) {
  std::function<Qel::CPtr<IBlock>(IBlocks*)> find = [&](IBlocks* list) -> Qel::CPtr<IBlock> {
    for (int i = 0; list && i < list->GetCount(); ++i) {
      if (list->GetAt(i)->GetTemplateBlock().Get() == templateBlock) return list->GetAt(i);
      if (Qel::CPtr<IBlock> inner = find(list->GetAt(i)->GetChildBlocks().Get())) return inner;
    }
    return nullptr;
  };
  return find(page->GetBlocks().Get());
}

// This also works while the page's constructor is building its boxes, since in the constructor's
// body the object already has the type CDocumentPage.
CDocumentPage* CPageBlockBox::DocumentPage() const {
  auto* page = dynamic_cast<CDocumentPage*>(GetPage());
  if (!page) Qel::GenerateInternalError();
  return page;
}

void CPageBlockBox::CreateChildBoxes() {
  for (int i = 0; i < m_childBlocks->GetCount(); ++i) AddChild(CreateBox(DocumentPage(), m_childBlocks->GetAt(i)));
}

void CPageBlockBox::Update() {
  // A block without a region keeps its box, only disabled; that box is what the page's
  // hidden-block search finds.
  SetEnabled(m_block->HasRegion());
  AssignRegion(RegionOf(m_block.Get()));
  CBox::Update();
}

void CPageBlockBox::GetTipText(Qel::CUnicodeString& text) const {
  Qel::CPtr<ITemplateNode> field = m_block->GetTemplateNode();
  text = field ? field->GetName() : Qel::CUnicodeString();
}

bool CPageBlockBox::CanChangeParts() const {
  const int type = m_block->GetBlockType();
  return type != kCheckmark && type != kPicture && type != kUnnamed;
}

// A checkmark inside a checkmark group cannot be deleted on its own, while one standing outside a
// group can.
bool CPageBlockBox::CanDelete() const {
  Qel::CPtr<IBlock> parent = m_block->GetParentBlock();
  return !(m_block->GetBlockType() == kCheckmark && parent && parent->GetBlockType() == kCheckmarkGroup);
}

Wex::COLORREF CPageBlockBox::GetColor() const {
  const CBlockColorSettings& colors = CBlockColorSettings::Get();
  switch (m_block->GetBlockType()) {
  case kSeparator:
    return colors.SeparatorBlockColor;
  case kAnchor:
    return colors.AnchorBlockColor;
  case kStaticText:
    return colors.StaticTextBlockColor;
  case kBarcode:
  case kAnchorBarcode:
    return colors.BarcodeBlockColor;
  case kCheckmark:
    return colors.SingleCheckmarkBlockColor;
  case kCheckmarkGroup:
    return colors.CheckmarkGroupBlockColor;
  case kPicture:
    return colors.ImageBlockColor;
  case kTable:
    return colors.TableBlockColor;
  case kGroup:
    return colors.GroupBlockColor;
  case kExclusion:
    return colors.ExclusionBlockColor;
  // Text blocks, unnamed blocks and types not listed above share the text colour.
  default:
    return colors.TextBlockColor;
  }
}

void CPageBlockBox::SetRegion(const CRectList& rects) {
  BeforeChange();
  const Qel::CPtr<IBlock> block = m_block;
  Qel::CArray<Qel::CRect> region(rects.begin(), rects.end());
  block->SetRegion(region);
  const int type = block->GetBlockType();
  // Groups are left unread here whether or not they have children, unlike in MoveBy.
  if (type != kCheckmarkGroup && type != kGroup) Reread();
}

void CPageBlockBox::MoveBy(int dx, int dy) {
  // A zero move returns before BeforeChange, so it neither announces a change nor causes a
  // reading.
  if (dx == 0 && dy == 0) return;
  // The offset is converted with the bounding rectangle the box has before the block moves.
  const Qel::CSize offset = GetPage()->ViewOffsetToImage(GetImageBoundingRect(), dx, dy);
  // Groups are read again only when they hold something to read.
  const int type = m_block->GetBlockType();
  // Decided before the move, as the reports it causes could change the children. A text block
  // gives true, an empty checkmark group false and a group with two children true.
  const bool reread = (type != kCheckmarkGroup && type != kGroup) || GetChildCount() > 0;
  BeforeChange();
  m_block->Offset(offset.cx, offset.cy);
  if (reread) Reread();
}

void CPageBlockBox::Delete() {
  BeforeChange();
  SetSelected(false);
  const Qel::CPtr<IBlock> block = m_block;
  block->ClearRegion();
  // A block without region reads nothing; an exclusion area has its covered fields read.
  Reread();
}

void CPageBlockBox::Reread() {
  // Only a box that hangs in the tree may be read again.
  if (!GetParent()) Qel::GenerateInternalError();
  if (!m_block->HasRegion()) return;
  Qel::CUnicodeString name;
  GetTipText(name);
  RereadBlocks({m_block}, Qel::CMessage("MSG_SH_REREADING_FIELD", name), GetView()->GetSafeHwnd());
}

void CPageBlockBox::RereadBlocks(const Qel::CArray<Qel::CPtr<IBlock>>& blocks, const Qel::CUnicodeString& waitText,
                                 QWidget* owner) {
  if (blocks.empty()) return;
  const Qel::CPtr<IPage> page = blocks.front()->GetPage();
  // The batch is taken from the first block's page and reads the whole list, so the blocks have to
  // belong to the same batch. Without a page or a batch nothing is read and no message appears.
  const Qel::CPtr<IBatch> batch = page ? page->GetBatch() : nullptr;
  if (!batch) return;
  try {
    // Declared inside the try block, so the wait cursor is gone before the handler shows its
    // warning.
    Wex::CWaitCursor wait(waitText);
    batch->RereadBlocks(blocks, 0, 0);
  } catch (const Qel::CException& e) {
    // The new region is what the user drew: it stays, and the user learns that the field was not read.
    Qel::GetCurrentMessageHandler()->ShowWarning(owner, e);
  }
}

void CPageBlockBox::OnItemsRemoved(Qel::IObject*, const CElements& items) {
  for (const auto& item : items) {
    CBox* box = FindBox(Qel::CPtr<Qel::IObject>(item.Get()));
    // Stricter than the page, which skips items it has no box for: here an item must have a box
    // directly under this one, and anything else is an internal error.
    if (!box || box->GetParent() != this) Qel::GenerateInternalError();
    box->Invalidate();
    RemoveChild(box);
  }
  // The page does not subscribe to nested collections, so its flag would go stale without this
  // call.
  DocumentPage()->UpdateHiddenBlocks();
}

void CPageBlockBox::OnItemsAdded(Qel::IObject*, const CElements& items) {
  for (const auto& item : items) {
    AddChild(CreateBox(DocumentPage(), item));
    GetChild(GetChildCount() - 1)->Invalidate();
  }
  DocumentPage()->UpdateHiddenBlocks();
}

void CPageBlockBox::OnItemsChanged(Qel::IObject*, const CElements& items) {
  for (const auto& item : items) {
    CBox* box = FindBox(Qel::CPtr<Qel::IObject>(item.Get()));
    if (!box || box->GetParent() != this) Qel::GenerateInternalError();
    box->Update();
  }
  DocumentPage()->UpdateHiddenBlocks();
}

void CPageBlockBox::OnCollectionReset(Qel::IObject*) {
  // The old children go first, then the block's own region is read again and the children are
  // rebuilt. The final Invalidate comes after the new region is in place.
  RemoveAllChildren();
  Update();
  CreateChildBoxes();
  DocumentPage()->UpdateHiddenBlocks();
  Invalidate();
}
