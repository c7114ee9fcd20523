/*
 * Draws further blocks for a field that already has one: a continuation of its region, or a new
 * instance of it. A tool checks the selection and finds the container under the pointer, then
 * hands both to a drag operation, which holds the pointer within the container's bounds and
 * creates the block on commit inside one undo step. While a group is being continued, the boxes it
 * would take in are gathered and marked on every move, and creation reads that list. The rules on
 * linked fields, fixed columns and checkmark settings stand first; the checkmark group operation
 * at the end also detects check boxes before gathering its members.
 */
#include "BoxViews/Template/TemplateInstanceOperations.h"

#include "Unsup/RectList.h"
#include "BoxViews/Template/TemplateBlockBox.h"
#include "BoxViews/Common/BoxesDragOperation.h"
#include "BoxViews/Template/TemplateBoxesDragOperation.h"
#include "BoxViews/Template/TemplatePage.h"
#include "BoxViews/Template/TemplateBoxView.h"
#include "EngineDetection.h"
#include "QelMessage.h"
#include "Tools/ModifierKeys.h"
#include "Tools/SelectionUndo.h"
#include "WexApp.h"

#include <algorithm>
#include <functional>

using namespace FormsController;

namespace {

// For boxes that must be block boxes with a block: anything else is an internal error, so the
// result needs no null check. Where another kind of box may turn up, the tools use a plain
// dynamic_cast instead.
CTemplateBlockBox* AsInstanceBlockBox(CBox* box) {
  auto* block = dynamic_cast<CTemplateBlockBox*>(box);
  if (!block || !block->GetBlock()) Qel::GenerateInternalError();
  return block;
}

bool IsSection(ITemplateNode* node) { return node && node->GetNodeType() == TNT_Section; }

// Whether some field at any depth below (or the field itself) is repeated.
bool HasRepeatedField(ITemplateNode* field) {
  // A field counts as repeated as soon as its block collection has an entry. The children are
  // searched depth first, and the first hit ends the search.
  if (!NodeLinks(field)->GetBlockCollection().IsEmpty()) return true;
  const Qel::CPtr<ITemplateNodes> children = field->GetChildNodes();
  for (int i = 0; children && i < children->GetCount(); ++i)
    if (HasRepeatedField(children->GetAt(i).Get())) return true;
  return false;
}

}  // namespace

// ---- rules of linked fields

bool NodeHasFixedColumns(ITemplateNode* node) { return node && node->HasFixedColumns(); }

// Follows a single link, not a chain. A null field comes back as null, so callers test the result
// and not the argument.
Qel::CPtr<ITemplateNode> LinkedOrSelf(const Qel::CPtr<ITemplateNode>& field) {
  if (!field) return field;
  const Qel::CPtr<ITemplateNode> linked = NodeLinks(field.Get())->GetLinkedNode();
  return linked ? linked : field;
}

bool HasLinkedNode(ITemplateNode* field) { return field && NodeLinks(field)->GetLinkedNode(); }

// The field's own blocks come first, then those of the entries in its block collection, so a
// search through the list meets the own blocks before the repeated ones.
Qel::CArray<Qel::CPtr<ITemplateBlock>> ListFieldBlocks(ITemplateNode* field) {
  Qel::CArray<Qel::CPtr<ITemplateBlock>> blocks = field->GetBlocks();
  for (const auto& entry : NodeLinks(field)->GetBlockCollection())
    for (const auto& block : entry->GetBlocks()) blocks.Add(block);
  return blocks;
}

bool IsInsideAnyBlock(ITemplateBlock* block, const Qel::CArray<Qel::CPtr<ITemplateBlock>>& blocks) {
  const Qel::CArray<Qel::CRect> region = block->GetRegion();
  // Regions are in the pixels of their own page, so comparing them means something only when both
  // blocks lie on the same page template. The region has to fit into one single block; two blocks
  // that cover it together do not count.
  for (const auto& other : blocks)
    if (other->GetPageTemplate() == block->GetPageTemplate() && RegionContains(other->GetRegion(), region)) return true;
  return false;
}

bool FitsContinuation(ITemplateBlock* block, ITemplateBlock* selected, const Qel::CArray<Qel::CRect>& region,
                      bool excludeSelected) {
  // A block may join only if its whole field can come along. The block itself must lie in the
  // drawn region, and every other block of its field must lie there too or inside a block the
  // selected field already has. With a second block on another page, for example, the field fits
  // only when the selected field has a block around it on that page.
  if (!RegionContains(region, block->GetRegion())) return false;
  const Qel::CPtr<ITemplateNode> field = LinkedOrSelf(block->GetField());
  if (!field) Qel::GenerateInternalError();
  const Qel::CPtr<ITemplateNode> selectedField = selected->GetField();
  // Callers must pass a selected block whose field exists and is not linked; MoveTo returns for
  // such blocks before it gathers any members.
  if (!selectedField || HasLinkedNode(selectedField.Get())) Qel::GenerateInternalError();
  Qel::CArray<Qel::CPtr<ITemplateBlock>> reference;
  // With excludeSelected the selected block gives no cover, so blocks that lie only inside it then
  // count as left outside.
  for (const auto& own : selectedField->GetBlocks())
    if (!excludeSelected || own.Get() != selected) reference.Add(own);
  for (const auto& other : ListFieldBlocks(field.Get())) {
    // The block itself has passed the region test at the top.
    if (other.Get() == block) continue;
    const bool inDrawn =
        other->GetPageTemplate() == block->GetPageTemplate() && RegionContains(region, other->GetRegion());
    if (!inDrawn && !IsInsideAnyBlock(other.Get(), reference)) return false;
  }
  return true;
}

// A block without a parent block is free. A parent block without a field holds its children, as
// does one whose field has fixed columns or is linked.
bool MayLeaveParentBlock(ITemplateBlock* block) {
  const Qel::CPtr<ITemplateBlock> parent = block->GetParentBlock();
  if (!parent) return true;
  const Qel::CPtr<ITemplateNode> field = parent->GetField();
  return field && !NodeHasFixedColumns(field.Get()) && !HasLinkedNode(field.Get());
}

// Inside a checkmark group the group's settings apply, so a checkmark that leaves for a place
// outside such groups takes a copy of them along. The old container has to be passed as it was
// before the move.
void TakeGroupCheckmarkSettings(ITemplateBlock* block, ITemplateNode* oldContainer, ITemplateNode* newContainer) {
  if (!oldContainer || oldContainer->GetNodeType() != TNT_CheckmarkGroup) return;
  // Only checkmarks lie in checkmark groups; whatever else a stored definition holds there keeps its own settings.
  if (block->GetBlockType() != TBT_Checkmark) return;
  // From one checkmark group to another nothing is copied.
  if (newContainer && newContainer->GetNodeType() == TNT_CheckmarkGroup) return;
  const Qel::CPtr<IRecognitionParams> groupKind = NodeLinks(oldContainer)->GetBlockKind();
  const Qel::CPtr<ICheckmarkGroupSettings> group = groupKind ? groupKind->GetCheckmarkGroupSettings() : nullptr;
  const Qel::CPtr<IRecognitionParams> own = GetRecognitionParams(block);
  const Qel::CPtr<ICheckmarkSettings> settings = own ? own->GetCheckmarkSettings() : nullptr;
  // Both sides are checked before the first setter runs, so a missing settings object cannot leave
  // the checkmark half changed.
  if (!group || !settings) Qel::GenerateInternalError();
  settings->SetCheckmarkType(group->GetCheckmarkType());
  settings->SetSecondSetting(group->GetSecondSetting());
  settings->SetThirdSetting(group->GetThirdSetting());
}

// Returns the type with the highest count. Ties go to 0 first, then to 2: counts 2, 2, 1 give 0;
// 1, 2, 2 give 2; 0, 3, 1 give 1. With no checkmarks at all, 0, 0, 0 gives 0.
int MajorityCheckmarkType(int count0, int count1, int count2) {
  if (count0 >= std::max(count1, count2)) return 0;
  return count1 <= count2 ? 2 : 1;
}

// Finds where a further block of the selected field may be drawn: the page itself for a field
// directly in a section, else the block of the parent field under the point. A result with found
// still false means that nothing may be drawn there.
CInstanceContainer FindInstanceContainer(CTemplatePage* page, CTemplateBlockBox* selected, const Qel::CPoint& point) {
  CInstanceContainer container;
  const Qel::CPtr<ITemplateNode> field = selected->GetBlock()->GetField();
  const Qel::CPtr<ITemplateNode> parent = field ? field->GetParent() : nullptr;
  if (!page || !parent) return container;
  const Qel::CPtr<IPageTemplate> pageTemplate = page->GetPageTemplate();
  const Qel::CPoint at = page->ViewToImage(point);
  // Here the container has no block of its own. The new block goes among the page template's
  // blocks, and the whole image is the region.
  if (IsSection(parent.Get())) {
    // A field directly in its section is drawn anywhere on a page of that section.
    if (pageTemplate->GetSection() != parent) return container;
    const Qel::CSize size = page->GetImageSize();
    container.found = true;
    container.children = pageTemplate->GetBlocks();
    container.region = {Qel::CRect(0, 0, size.cx, size.cy)};
    return container;
  }
  // The repeated blocks of the parent are searched too, so the drawing can start inside any
  // instance of the parent on this page.
  for (const auto& block : ListFieldBlocks(parent.Get())) {
    if (block->GetPageTemplate() != pageTemplate) continue;
    const Qel::CArray<Qel::CRect> region = block->GetRegion();
    // Tested against the single rectangles and not their bounds: a point in a gap of a region made
    // of several parts lies outside it. The first block that holds the point wins.
    if (std::none_of(region.begin(), region.end(), [&](const Qel::CRect& r) { return r.PtInRect(at); })) continue;
    container.found = true;
    container.block = block;
    container.children = block->GetChildBlocks();
    container.region = region;
    return container;
  }
  return container;
}

// ---- drawing further blocks of a field

CTemplateFieldBlockDragOperation::CTemplateFieldBlockDragOperation(CTemplateBoxView* view, const Qel::CPoint& start,
                                                                   CBox* selected, CTemplatePage* page,
                                                                   CInstanceContainer container)
    : CBoxDragOperation(view, start),
      m_templateView(view),
      m_selected(selected),
      m_page(page),
      m_container(std::move(container)) {
  // The pointer is held inside the container from the press on.
  OnBeginDrag();
}

// The constructor calls this too, and during construction C++ runs this version even if a derived
// class overrides it. The bounds may take in gaps between the rectangles of the region, which is
// why DrawnRegion tests the result again.
void CTemplateFieldBlockDragOperation::OnBeginDrag() {
  // The dragged corner stays inside the container's bounds.
  m_activeRect = m_page->ImageToView(RegionBounds(m_container.region));
}

Qel::CArray<Qel::CRect> CTemplateFieldBlockDragOperation::DrawnRegion() const {
  Qel::CRect band(m_start.x, m_start.y, m_current.x, m_current.y);
  band.NormalizeRect();
  if (band.Width() <= 3 || band.Height() <= 3) return {};
  const Qel::CArray<Qel::CRect> region{m_page->ViewToImage(band)};
  // Being within the bounds is not enough. With a container of (0, 0, 100, 50) and (0, 50, 50,
  // 100) the bounds are (0, 0, 100, 100), so the pointer can draw (60, 60, 90, 90), which lies in
  // neither part; the empty result makes Commit do nothing.
  if (!RegionContains(m_container.region, region)) return {};
  return region;
}

void CTemplateFieldBlockDragOperation::Commit() {
  const Qel::CArray<Qel::CRect> region = DrawnRegion();
  if (region.empty()) return;
  // The block is held rather than the box, because creating the new block may have the boxes
  // rebuilt.
  const Qel::CPtr<ITemplateBlock> selected = AsInstanceBlockBox(m_selected)->GetBlock();
  // Undo returns to the block that was selected when the drawing began; the commit below makes the
  // new block the selection.
  CSelectionUndoStep step(m_view->GetUndoStack().Get(), m_view->GetSafeHwnd()->window(),
                          CSelectionUndoEvent::CSelection{Qel::CPtr<Qel::IObject>(selected.Get())});
  const Qel::CPtr<ITemplateBlock> block = CreateBlock(selected.Get(), region);
  if (!block) Qel::GenerateInternalError();
  step.Commit(Qel::CPtr<Qel::IObject>(block.Get()).Get(), true);
}

Qel::CUnicodeString CCreateNewInstanceDragOperation::GetPrompt() { return Qel::CMessage("MSG_SH_NEW_INSTANCE_PROMPT"); }

Qel::CPtr<ITemplateBlock> CCreateNewInstanceDragOperation::CreateBlock(ITemplateBlock* selected,
                                                                       const Qel::CArray<Qel::CRect>& region) {
  // The instance is created among the children of the container found at the press, so it belongs
  // to that block or page and not to wherever the selected block lies.
  return BlockInstances(m_container.children.Get())->CreateInstance(selected->GetField().Get(), region);
}

CContinueBlockRegionDragOperation::~CContinueBlockRegionDragOperation() = default;

Qel::CUnicodeString CContinueBlockRegionDragOperation::GetPrompt() {
  return Qel::CMessage("MSG_SH_CONTINUE_REGION_PROMPT");
}

void CContinueBlockRegionDragOperation::SetMembers(std::vector<CBox*> members) {
  // The old marks go before the new ones are set; the other way round, a box in both lists would
  // end up unmarked.
  for (CBox* box : m_members) box->SetMemberLook(false);
  m_members = std::move(members);
  for (CBox* box : m_members) box->SetMemberLook(true);
}

// The members are gathered anew on each move, so a box that the shrinking rectangle leaves out
// loses its mark at once. Commit uses the list of the last move.
void CContinueBlockRegionDragOperation::MoveTo(const Qel::CPoint& point) {
  CTemplateFieldBlockDragOperation::MoveTo(point);
  CTemplateBlockBox* selected = AsInstanceBlockBox(m_selected);
  const Qel::CPtr<ITemplateBlock> block = selected->GetBlock();
  const int type = block->GetBlockType();
  const Qel::CPtr<ITemplateNode> field = block->GetField();
  // Only a group or checkmark group of a field that is free to gather takes members.
  if ((type != TBT_Group && type != TBT_CheckmarkGroup) || !field || HasLinkedNode(field.Get()) ||
      NodeHasFixedColumns(field->GetParent().Get()))
    return;
  CPage* page = m_view->GetCurrentPage();
  if (!page) Qel::GenerateInternalError();
  Qel::CRect band(m_start.x, m_start.y, m_current.x, m_current.y);
  band.NormalizeRect();
  // Converted without the size and container tests of DrawnRegion, so boxes can be marked for a
  // rectangle that Commit will later turn down.
  const Qel::CArray<Qel::CRect> region{page->ViewToImage(band)};
  // The search starts at the box of the container's block. A container that is the page has no
  // block, and then the page's root box is used.
  CBox* container =
      m_container.block ? m_view->FindBoxByObject(Qel::CPtr<Qel::IObject>(m_container.block.Get())) : nullptr;
  if (!container) container = page->GetRootBox();
  std::vector<CBox*> members;
  CollectContinuationMembers(selected, region, container, members);
  SetMembers(std::move(members));
}

void CContinueBlockRegionDragOperation::CollectContinuationMembers(CTemplateBlockBox* selected,
                                                                   const Qel::CArray<Qel::CRect>& region,
                                                                   CBox* container, std::vector<CBox*>& members) {
  const Qel::CPtr<ITemplateBlock> selectedBlock = selected->GetBlock();
  // Linked fields are compared through the field they link to, here and below, so another instance
  // of the selected field is not taken as a member of itself.
  const Qel::CPtr<ITemplateNode> selectedField = LinkedOrSelf(selectedBlock->GetField());
  // Goes from the container up through its parents to the page content, looking at the direct
  // children of each level. Blocks that lie beside the container can thus join as well, if they
  // fit in the drawn region.
  for (CBox* level = container; level; level = level->GetParent()) {
    for (int i = 0; i < level->GetChildCount(); ++i) {
      // Every child on these levels must be a block box; any other kind raises an internal error.
      CTemplateBlockBox* child = AsInstanceBlockBox(level->GetChild(i));
      const Qel::CPtr<ITemplateBlock> block = child->GetBlock();
      const Qel::CPtr<ITemplateNode> field = LinkedOrSelf(block->GetField());
      if (!field || field == selectedField || !child->IsActive()) continue;
      // A checkmark group takes only checkmarks, an ordinary group takes blocks of any type.
      const bool candidate =
          block->GetBlockType() == TBT_Checkmark || selectedBlock->GetBlockType() != TBT_CheckmarkGroup;
      if (candidate && FitsContinuation(block.Get(), selectedBlock.Get(), region, false)) members.push_back(child);
    }
    if (level->GetKind() == CBox::BK_PageContent) break;
  }
}

void CContinueBlockRegionDragOperation::Cancel() { SetMembers({}); }

Qel::CPtr<ITemplateBlock> CContinueBlockRegionDragOperation::CreateBlock(ITemplateBlock* selected,
                                                                         const Qel::CArray<Qel::CRect>& region) {
  // The boxes are rebuilt by the engine's reports from here on: only the blocks are used.
  std::vector<Qel::CPtr<ITemplateBlock>> members;
  // Unwrapped and unmarked before the first engine call, while the box pointers still hold.
  for (CBox* box : m_members) members.push_back(AsInstanceBlockBox(box)->GetBlock());
  SetMembers({});
  const Qel::CPtr<ITemplateBlock> block = m_container.children->CreateForField(selected->GetField().Get(), region);
  if (!block) Qel::GenerateInternalError();
  // The members can move only now, since the new block has to exist as their target.
  for (const auto& member : members) BlockMoves(member.Get())->MoveToGroup(block.Get());
  return block;
}

// ---- the checkmark group

CCreateRadiogroupBlockOperation::CCreateRadiogroupBlockOperation(CTemplateBoxView* view, const Qel::CPoint& start)
    : CCreateTemplateGroupBlockOperation(view, start, TBT_CheckmarkGroup) {}

// Narrows the base rule to checkmarks. CreateBlock relies on this: it raises an internal error for
// a member without checkmark settings.
bool CCreateRadiogroupBlockOperation::IsMemberCandidate(CTemplateBlockBox* box) const {
  return box->GetBlockType() == TBT_Checkmark && CCreateTemplateGroupBlockOperation::IsMemberCandidate(box);
}

// Detects first, then gathers, creates the group and moves the members in. The inner scope ends
// the wait cursor once the detection is done. The member list is refreshed only if the analysis
// ran, since the list from the last move does not know the boxes it added.
Qel::CPtr<ITemplateBlock> CCreateRadiogroupBlockOperation::CreateBlock(const Qel::CArray<Qel::CRect>& region) {
  {
    Wex::CWaitCursor wait(Qel::CMessage("MSG_SH_AUTODETECT_FIELDS_IN_REGION"));
    auto* page = dynamic_cast<CTemplatePage*>(m_view->GetCurrentPage());
    if (!page || !page->GetPageTemplate()) Qel::GenerateInternalError();
    const Qel::CPtr<IPageTemplate> pageTemplate = page->GetPageTemplate();
    // The check boxes printed in the rectangle that are not blocks yet join the group as well; without an image
    // analyser the group holds the check boxes already drawn.
    if (RunImageAnalysis([&] { PageTemplateAnalysis(pageTemplate.Get())->DetectBlocks({TBT_Checkmark}, region); }))
      UpdateMembers(region);
  }
  // From here on only the blocks are used; the marks are taken off and the box list emptied before
  // the group is created.
  std::vector<Qel::CPtr<ITemplateBlock>> members;
  for (CBox* box : m_members) members.push_back(AsInstanceBlockBox(box)->GetBlock());
  for (CBox* box : m_members) box->SetMemberLook(false);
  m_members.clear();
  // Names the block operation's version on purpose and passes over the group operation's, because
  // the members are moved by the loop below, which also counts their types.
  const Qel::CPtr<ITemplateBlock> group = CCreateTemplateBlockOperation::CreateBlock(region);
  if (!group) Qel::GenerateInternalError();
  int counts[kCheckmarkTypeCount] = {0, 0, 0};
  for (const auto& member : members) {
    const Qel::CPtr<IRecognitionParams> params = GetRecognitionParams(member.Get());
    const Qel::CPtr<ICheckmarkSettings> settings = params ? params->GetCheckmarkSettings() : nullptr;
    if (!settings) Qel::GenerateInternalError();
    const int type = settings->GetCheckmarkType();
    // The type is used as an index into counts, so a value outside the array must stop here.
    if (type < 0 || type >= kCheckmarkTypeCount) Qel::GenerateInternalError();
    ++counts[type];
    BlockMoves(member.Get())->MoveToGroup(group.Get());
  }
  const Qel::CPtr<IRecognitionParams> params = GetRecognitionParams(group.Get());
  const Qel::CPtr<ICheckmarkGroupSettings> settings = params ? params->GetCheckmarkGroupSettings() : nullptr;
  if (!settings) Qel::GenerateInternalError();
  // The group takes the type most of its members have. Members of types 2, 1 and 2 give the counts
  // 0, 1, 2 and so type 2; an empty group gets 0.
  settings->SetCheckmarkType(MajorityCheckmarkType(counts[0], counts[1], counts[2]));
  return group;
}

// ---- the tools

CContinueBlockRegionTool::CContinueBlockRegionTool(CTemplateBoxView* view, int commandId)
    : CBoxTool(view, commandId), m_templateView(view) {}

// Asks for exactly one selected box, and it must be a block box with a field. CreateDragOperation
// builds on this when it takes box 0 without further checks.
bool CContinueBlockRegionTool::IsAvailable() {
  if (m_view->GetSelectedCount() != 1) return false;
  auto* box = dynamic_cast<CTemplateBlockBox*>(m_view->GetSelectedBox(0));
  if (!box || !box->GetBlock()) return false;
  const Qel::CPtr<ITemplateNode> field = box->GetBlock()->GetField();
  const int type = box->GetBlockType();
  return field && !NodeHasFixedColumns(field.Get()) && type != TBT_Checkmark && type != TBT_Barcode &&
         type != TBT_Picture;
}

std::unique_ptr<CClickOperation> CContinueBlockRegionTool::CreateClickOperation(const Qel::CPoint& point,
                                                                                unsigned flags, CBox*) {
  // The selection may have changed since the tool was chosen, so the test is repeated at each
  // press, and the view falls back to another tool when it fails.
  if (!IsAvailable()) {
    m_view->ActivateFirstAvailableTool();
    return nullptr;
  }
  return std::make_unique<CBoxActivateOperation>(m_view, point, (flags & MKF_Control) != 0);
}

std::unique_ptr<CDragOperation> CContinueBlockRegionTool::CreateDragOperation(const Qel::CPoint& point, unsigned flags,
                                                                              CBox* box) {
  if (!IsAvailable()) {
    m_view->ActivateFirstAvailableTool();
    return nullptr;
  }
  // The order decides who gets the drag: first the box under the pointer with an operation of its
  // own, then a change of parts with Shift or Alt, and only then the drawing of a new block.
  if (box)
    if (std::unique_ptr<CDragOperation> own = box->CreateDragOperationAt(point, flags)) return own;
  CBox* selected = m_view->GetSelectedBox(0);
  if ((flags & (MKF_Shift | MKF_Alt)) && selected->CanChangeParts() && selected->CanMove())
    return std::make_unique<CBoxPartChangeOperation>(m_view, point, selected);
  auto* page = dynamic_cast<CTemplatePage*>(m_view->PageAt(point.x, point.y, false));
  // A press beside the pages, or on a page of a read-only section, starts nothing.
  if (!page || IsSectionReadOnly(page->GetPageTemplate()->GetSection().Get())) return nullptr;
  CInstanceContainer container = FindInstanceContainer(page, AsInstanceBlockBox(selected), point);
  if (!container.found) return nullptr;
  return CreateFieldBlockOperation(point, selected, page, std::move(container));
}

// The one step that CCreateNewInstanceTool replaces; the checks and the search for the container
// before it are shared by both tools.
std::unique_ptr<CDragOperation> CContinueBlockRegionTool::CreateFieldBlockOperation(const Qel::CPoint& point,
                                                                                    CBox* selected, CTemplatePage* page,
                                                                                    CInstanceContainer container) {
  return std::make_unique<CContinueBlockRegionDragOperation>(m_templateView, point, selected, page,
                                                             std::move(container));
}

CCreateNewInstanceTool::CCreateNewInstanceTool(CTemplateBoxView* view) : CContinueBlockRegionTool(view, kCommandId) {}

// Stricter than the base tool: only text and group blocks can be repeated, and not below a linked
// parent field. The base class calls this version from its click and drag handlers, so the rules
// hold at each press too.
bool CCreateNewInstanceTool::IsAvailable() {
  if (m_view->GetSelectedCount() != 1) return false;
  auto* box = dynamic_cast<CTemplateBlockBox*>(m_view->GetSelectedBox(0));
  if (!box || !box->GetBlock()) return false;
  const int type = box->GetBlockType();
  const Qel::CPtr<ITemplateNode> field = box->GetBlock()->GetField();
  if ((type != TBT_Text && type != TBT_Group) || !field || NodeHasFixedColumns(field.Get())) return false;
  const Qel::CPtr<ITemplateNode> parent = field->GetParent();
  if (parent && HasLinkedNode(parent.Get())) return false;
  // A field already drawn as instances is repeated through one of them, never again as a whole.
  return !HasRepeatedField(field.Get());
}

std::unique_ptr<CDragOperation> CCreateNewInstanceTool::CreateFieldBlockOperation(const Qel::CPoint& point,
                                                                                  CBox* selected, CTemplatePage* page,
                                                                                  CInstanceContainer container) {
  return std::make_unique<CCreateNewInstanceDragOperation>(m_templateView, point, selected, page, std::move(container));
}
