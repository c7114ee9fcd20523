/*
 * Decides whether a definition node may go under another parent, and carries the move out together
 * with its blocks. CanMoveNodeTo judges by comparing block regions page by page; MoveNodeTo then
 * regroups the blocks and sets the parent. Both start from CollectBlocks, so a repeated field is
 * handled with the blocks of its instances. MoveNodeTo tests its arguments only for null, so the
 * question has to be asked before it is called.
 */
#include "TemplateEditor/Items/DefinitionNodeMoves.h"

#include "EngineDefinitionEdits.h"
#include "EngineDefinitionInstances.h"
#include "QelError.h"
#include "Unsup/RectList.h"

using namespace FormsController;

namespace TemplateNodes {

namespace {

bool IsGroupBlock(ITemplateBlock* block) {
  return block && (block->GetType() == TBT_Group || block->GetType() == TBT_CheckmarkGroup);
}

bool IsAncestorOrSelf(ITemplateNode* ancestor, ITemplateNode* node) {
  return ancestor && node && (ancestor == node || IsAncestorOf(ancestor, node));
}

// The group block of the parent that encloses the block on its page; null without one.
Qel::CPtr<ITemplateBlock> EnclosingBlockOf(ITemplateNode* parent, ITemplateBlock* block) {
  // Only groups have blocks that enclose others. For a section the answer is null, and MoveNodeTo
  // then looks upward from the block itself.
  if (!IsGroupType(parent->GetType())) return nullptr;
  const Qel::CPtr<IPageTemplate> page = block->GetPageTemplate();
  for (const Qel::CPtr<ITemplateBlock>& candidate : parent->GetBlocks())
    if (IsGroupBlock(candidate.Get()) && candidate->GetPageTemplate() == page &&
        RegionContains(candidate->GetRegion(), block->GetRegion()))
      return candidate;
  return nullptr;
}

}  // namespace

bool HasGrandparent(ITemplateNode* node) {
  const Qel::CPtr<ITemplateNode> parent = node ? node->GetParent() : nullptr;
  // A section's parent is the definition itself.
  return parent && (parent->GetType() == TNT_Section || parent->GetParent());
}

bool IsGroupType(int nodeType) { return nodeType == TNT_Group || nodeType == TNT_CheckmarkGroup; }

// True for a repeated field whose blocks lie with its instances; a null node counts as having
// none.
bool HasInstances(ITemplateNode* node) { return node && !NodeLinks(node)->GetBlockCollection().IsEmpty(); }

Qel::CArray<Qel::CPtr<ITemplateBlock>> CollectBlocks(ITemplateNode* node) {
  if (!node) Qel::GenerateInternalError();
  Qel::CArray<Qel::CPtr<ITemplateBlock>> blocks = node->GetBlocks();
  // Without this loop a repeated field could look as if it had no blocks, and CanMoveNodeTo would
  // then let it go to places its instances do not fit.
  for (const Qel::CPtr<ITemplateNode>& instance : NodeLinks(node)->GetBlockCollection())
    for (const Qel::CPtr<ITemplateBlock>& block : instance->GetBlocks()) blocks.Add(block);
  return blocks;
}

// Strict: a node is not its own ancestor. Callers that must rule out the node itself compare it
// separately.
bool IsAncestorOf(ITemplateNode* ancestor, ITemplateNode* node) {
  if (!ancestor || !node) return false;
  for (Qel::CPtr<ITemplateNode> at = node->GetParent(); at; at = at->GetParent())
    if (at.Get() == ancestor) return true;
  return false;
}

int IndexInParent(ITemplateNode* node) {
  if (!node) Qel::GenerateInternalError();
  const Qel::CPtr<ITemplateNode> parent = node->GetParent();
  // Sections lie in the definition's own collection.
  const Qel::CPtr<ITemplateNodes> siblings = parent ? parent->GetChildren()
                                             : node->GetType() == TNT_Section
                                                 ? node->GetDocumentTemplate()->GetTemplateNodes()
                                                 : nullptr;
  if (!siblings) Qel::GenerateInternalError();
  // Searches the siblings in their current order, so an index goes stale with the next move among
  // them; a node its parent does not list is an internal error.
  for (int i = 0; i < siblings->GetCount(); ++i)
    if (siblings->GetAt(i).Get() == node) return i;
  Qel::GenerateInternalError();
  return -1;
}

ITemplateNode* FindSectionNode(ITemplateNode* node) {
  for (Qel::CPtr<ITemplateNode> at(node); at; at = at->GetParent())
    if (at->GetType() == TNT_Section) return at.Get();
  Qel::GenerateInternalError();
  return nullptr;
}

// Goes by page and region alone; the types of the two blocks are not compared.
bool HasMatchingBlockOfSameType(ITemplateBlock* block, const Qel::CArray<Qel::CPtr<ITemplateBlock>>& blocks) {
  const Qel::CPtr<IPageTemplate> page = block->GetPageTemplate();
  const Qel::CArray<Qel::CRect> region = block->GetRegion();
  for (const Qel::CPtr<ITemplateBlock>& other : blocks)
    if (other->GetPageTemplate() == page && RegionContains(other->GetRegion(), region)) return true;
  return false;
}

// First regroups each block, then sets the node's parent if that has not already followed from the
// blocks. For a field in an inner group within an outer one, moved to the section, neither group's
// field is the section or above it, so the block climbs past both and ends outside them.
void MoveNodeTo(ITemplateNode* node, ITemplateNode* parent) {
  if (!node || !parent) Qel::GenerateInternalError();
  for (const Qel::CPtr<ITemplateBlock>& block : CollectBlocks(node)) {
    Qel::CPtr<ITemplateBlock> target = EnclosingBlockOf(parent, block.Get());
    if (!target) {
      // Out of the groups the node leaves, as far as the first block that stays above the new parent.
      target = block->GetParentBlock();
      while (IsGroupBlock(target.Get()) && !IsAncestorOrSelf(target->GetField().Get(), parent))
        target = target->GetParentBlock();
    }
    // A block already in the right place is skipped, so moving a node whose blocks are well placed
    // changes only the tree.
    if (target == block->GetParentBlock()) continue;
    // Null means straight onto the page. If the climb stopped at a block that is not a group, the
    // block is left where it is.
    if (!target || IsGroupBlock(target.Get())) BlockMoves(block.Get())->MoveToGroup(target.Get());
  }
  // The blocks may have taken the node along already.
  if (!node->IsDeleted() && node->GetParent().Get() != parent) node->SetParent(parent);
}

void CopyCheckmarkGroupParams(ITemplateNode* group, ITemplateNode* checkmark) {
  const Qel::CPtr<IRecognitionParams> from = group ? NodeLinks(group)->GetBlockKind() : nullptr;
  const Qel::CPtr<IRecognitionParams> to = checkmark ? NodeLinks(checkmark)->GetBlockKind() : nullptr;
  const Qel::CPtr<ICheckmarkGroupSettings> source = from ? from->GetCheckmarkGroupSettings() : nullptr;
  const Qel::CPtr<ICheckmarkSettings> target = to ? to->GetCheckmarkSettings() : nullptr;
  // All four objects are looked up before the first value is written, so a missing one cannot
  // leave the checkmark half changed.
  if (!source || !target) Qel::GenerateInternalError();
  target->SetCheckmarkType(source->GetCheckmarkType());
  target->SetSecondSetting(source->GetSecondSetting());
  target->SetThirdSetting(source->GetThirdSetting());
}

bool CanMoveNodeTo(ITemplateNode* node, ITemplateNode* parent) {
  if (!node || !parent) Qel::GenerateInternalError();
  // Moving a node under its own descendant would cut the branch off from the definition and close
  // it into a ring.
  if (parent == node || IsAncestorOf(node, parent)) return false;
  if (IsLocked(parent) || IsLocked(node)) return false;
  const Qel::CArray<Qel::CPtr<ITemplateBlock>> blocks = CollectBlocks(node);
  // Without blocks there is no region to respect, so such a node may go anywhere outside its own
  // branch, another section included.
  if (blocks.IsEmpty()) return true;
  // A field with blocks on page layouts never changes its section.
  if (parent->GetType() == TNT_Section) return FindSectionNode(node) == parent;
  const Qel::CArray<Qel::CPtr<ITemplateBlock>> parentBlocks = parent->GetBlocks();
  // A parent that has no block of its own cannot enclose anything, so a field with blocks is
  // refused.
  if (parentBlocks.IsEmpty()) return false;
  // One block that does not fit refuses the move. A field with blocks on pages 1 and 2 cannot
  // enter a group whose only block is on page 1.
  for (const Qel::CPtr<ITemplateBlock>& block : blocks)
    if (!HasMatchingBlockOfSameType(block.Get(), parentBlocks)) return false;
  return true;
}

}  // namespace TemplateNodes
