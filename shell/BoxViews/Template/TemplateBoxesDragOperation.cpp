/*
 * Carries out mouse drags on the definition pages: moving blocks and pages, resizing groups and
 * drawing new blocks. During a drag MoveTo follows the pointer, and the group operations also mark
 * the boxes that would become members. Commit turns the result into changes to the definition, and
 * Cancel takes the marks away. Boxes may be rebuilt as soon as blocks change, so the group
 * operations gather the blocks behind the marked boxes first and work on those alone. Block
 * changes run inside one undo step each.
 */
#include "BoxViews/Template/TemplateBoxesDragOperation.h"

#include "Unsup/RectList.h"
#include "BoxViews/Template/TemplateBlockBox.h"
#include "BoxViews/Template/TemplateInstanceOperations.h"
#include "BoxViews/Template/TemplatePage.h"
#include "BoxViews/Template/TemplateBoxView.h"
#include "BoxViews/Template/TemplateBoxViewPopups.h"
#include "EngineDetection.h"
#include "QelMessage.h"
#include "Tools/SelectionUndo.h"
#include "WexApp.h"
#include "WexGdi.h"

#include <QCursor>
#include <algorithm>
#include <set>

using namespace FormsController;

namespace {

Qel::CRect ViewRectOfBox(const CBox* box) {
  Qel::CRect rect;
  box->GetViewRect(rect, false);
  return rect;
}

// For boxes below the page's root, which are expected to be block boxes; another kind, or null,
// raises an internal error instead of returning null.
CTemplateBlockBox* AsBlockBox(CBox* box) {
  auto* block = dynamic_cast<CTemplateBlockBox*>(box);
  if (!block) Qel::GenerateInternalError();
  return block;
}

// Whether the block lies inside the region with every other block of its field (on the same page template).
bool FitsInsideRegion(ITemplateBlock* block, const Qel::CArray<Qel::CRect>& region) {
  // A repeated field goes with all its instances.
  const Qel::CPtr<ITemplateNode> field = LinkedOrSelf(block->GetField());
  // A block without a field is an error here, so callers test the field before they ask.
  if (!field) Qel::GenerateInternalError();
  // The block's own region is the cheap test and rules out most boxes before the field's other
  // blocks are listed.
  if (!RegionContains(region, block->GetRegion())) return false;
  // One block left outside is enough to refuse: a field with one block inside the region and
  // another beside it, or on a second page, does not join the group.
  for (const auto& other : ListFieldBlocks(field.Get())) {
    if (other.Get() == block) continue;
    if (other->GetPageTemplate() != block->GetPageTemplate() || !RegionContains(region, other->GetRegion()))
      return false;
  }
  return true;
}

// The field kind a drawn block of a type gets.
int NodeTypeOfBlockType(int blockType) {
  // Covers the types that are created together with a field. Anchor-like types and -1 have no
  // field kind and raise an internal error, so CreateBlock sends unbound types another way before
  // asking.
  switch (blockType) {
  case TBT_Text:
    return TNT_Text;
  case TBT_Barcode:
    return TNT_Barcode;
  case TBT_Checkmark:
    return TNT_Checkmark;
  case TBT_CheckmarkGroup:
    return TNT_CheckmarkGroup;
  case TBT_Picture:
    return TNT_Picture;
  case TBT_Table:
    return TNT_Table;
  case TBT_Group:
    return TNT_Group;
  default:
    Qel::GenerateInternalError();
  }
}

}  // namespace

// These types get the anchor prompts and are created directly on the page, even when drawn inside
// a group.
bool IsAnchorLikeBlockType(int type) {
  return type == TBT_Separator || type == TBT_Anchor || type == TBT_StaticText || type == TBT_AnchorBarcode ||
         type == TBT_Exclusion;
}

// Chooses between the two wordings of the drawing prompt; -1 stands for giving the region to an
// existing field, where no type is drawn.
bool IsDetectableBlockType(int type) {
  return type != -1 && type != TBT_Picture && type != TBT_Group && type != TBT_Exclusion;
}

// Goes through the boxes in PrevBox order and returns the first group whose block holds the whole
// region, or null when none does. Checkmark groups count only when asked for, since they take
// nothing but checkmarks.
CTemplateBlockBox* FindEnclosingGroupBox(CPage* page, const Qel::CArray<Qel::CRect>& region, bool withCheckmarkGroups) {
  CBox* root = page->GetRootBox();
  for (CBox* box = root->PrevBox(nullptr, false); box; box = root->PrevBox(box, false)) {
    // The root is not a block box, so it must be passed over before AsBlockBox would raise an
    // error on it.
    if (box == root) continue;
    CTemplateBlockBox* group = AsBlockBox(box);
    const int type = group->GetBlockType();
    if (type != TBT_Group && !(withCheckmarkGroups && type == TBT_CheckmarkGroup)) continue;
    if (RegionContains(group->GetBlock()->GetRegion(), region)) return group;
  }
  return nullptr;
}

// ---- moving blocks

Qel::CRect CTemplateBoxMoveOperation::GetMoveLimit(CBox* box) {
  // A box below a selected one gets an empty rectangle instead of a limit of its own; the others
  // may move within the whole active rectangle.
  if (box->IsAnyParentSelected()) return Qel::CRect();
  Qel::CRect limit;
  GetActiveRect(limit);
  return limit;
}

// ---- moving pages

CTemplatePageMoveOperation::CTemplatePageMoveOperation(CTemplateBoxView* view, const Qel::CPoint& start)
    : CBoxDragOperation(view, start), m_templateView(view) {}

// Asks for the pointer's present position on the screen, not for m_current. The window test comes
// first because the handle is used right after it.
bool CTemplatePageMoveOperation::IsPointerInClient() const {
  if (!m_view->IsWindow()) return false;
  return m_view->GetSafeHwnd()->rect().contains(m_view->GetSafeHwnd()->mapFromGlobal(QCursor::pos()));
}

// Gives the page beside which the dragged page would land, and in after the side. Null is returned
// only when the view has no pages.
CPage* CTemplatePageMoveOperation::FindPageDropPosition(const Qel::CPoint& point, bool& after) const {
  for (int i = 0; i < m_view->GetPageCount(); ++i) {
    const Qel::CRect rect = m_view->GetPage(i)->GetRect(true);
    if (rect.PtInRect(point)) {
      // The page's middle decides: on a page from 0 to 100, x = 70 means after it and x = 30
      // before it. The exact middle counts as before.
      after = point.x > rect.CenterPoint().x;
      return m_view->GetPage(i);
    }
  }
  if (m_view->GetPageCount() == 0) return nullptr;
  after = true;
  // Below a row of pages: after the last page of that row.
  for (int i = 1; i < m_view->GetPageCount(); ++i) {
    // A page at left 0 begins a row, so the first such page lying below the point follows the row
    // that is wanted. With pages 0 and 1 at top 0 and pages 2 and 3 at top 200, a point at y = 150
    // finds page 2 and returns page 1. The loop starts at 1 because the page before is returned.
    const Qel::CRect rect = m_view->GetPage(i)->GetRect(true);
    if (rect.left == 0 && rect.top > point.y) return m_view->GetPage(i - 1);
  }
  // No row begins below the point, so the page goes to the very end.
  return m_view->GetPage(m_view->GetPageCount() - 1);
}

// Dropping outside the view, or on the current page itself, leaves the order as it is.
void CTemplatePageMoveOperation::Commit() {
  if (!IsPointerInClient()) return;
  bool after = false;
  CPage* target = FindPageDropPosition(m_current, after);
  if (!target || target == m_view->GetCurrentPage()) return;
  m_templateView->MovePageTemplate(target, after);
}

// Follows the same test as Commit, so the stop cursor shows where a drop would do nothing.
Qel::CUnicodeString CTemplatePageMoveOperation::GetCursorName() {
  return IsPointerInClient() ? "PM_DRAG_ITEM" : "PM_STOPCURSOR";
}

// Names the page where the drag began, not the one under the pointer.
Qel::CUnicodeString CTemplatePageMoveOperation::GetPrompt() {
  CPage* page = m_view->PageAt(m_start.x, m_start.y, false);
  if (!page) return {};
  Qel::CUnicodeString title;
  page->GetTitle(title);
  return Qel::CMessage("MSG_SH_PAGE_MOVE_PROMPT", title);
}

// Draws the insertion mark, an upright line with caps at both ends, on the side of the target page
// where the drop would go. There is none where Commit would leave the order alone.
void CTemplatePageMoveOperation::DrawShape(Wex::HDC dc) {
  bool after = false;
  CPage* target = FindPageDropPosition(m_current, after);
  if (!target || target == m_view->GetCurrentPage()) return;
  const Qel::CRect rect = target->GetRect(true);
  // The mark lies just inside the page: for one from 100 to 300 it stands at x = 298 when dropping
  // after it and at 102 when dropping before it.
  const int x = after ? rect.right - 2 : rect.left + 2;
  // With an XOR pen, drawing the same shape a second time restores the pixels beneath it.
  const int oldRop = dc->SetROP2(Wex::R2_XORPEN);
  const Wex::HPEN pen = Wex::CreatePen(Wex::PS_SOLID, 2, Wex::GetSysColor(Wex::COLOR_3DLIGHT));
  const Wex::HPEN old = dc->SelectObject(pen);
  dc->MoveTo(x - 3, rect.top);
  dc->LineTo(x + 2, rect.top);
  dc->MoveTo(x, rect.top + 1);
  dc->LineTo(x, rect.bottom - 4);
  dc->MoveTo(x - 3, rect.bottom - 3);
  dc->LineTo(x + 2, rect.bottom - 2);
  // A pen must not be deleted while it is selected into a device context, so the old one goes back
  // first.
  dc->SelectObject(old);
  Wex::DeleteObject(pen);
  dc->SetROP2(oldRop);
}

// ---- resizing groups

CTemplateGroupBoxResizeOperation::CTemplateGroupBoxResizeOperation(CBoxView* view, const Qel::CPoint& start,
                                                                   CTemplateBlockBox* box)
    : CBoxResizeOperation(view, start, box), m_group(box) {
  if (!m_group || !m_group->GetBlock() || !m_group->GetParent()) Qel::GenerateInternalError();
  // The group may grow up to one pixel inside its parent: a parent at (0, 0, 200, 100) gives (1,
  // 1, 199, 99). A parent two pixels wide would leave nothing, which is an internal error.
  m_freeLimit = ViewRectOfBox(m_group->GetParent());
  m_freeLimit.DeflateRect(1, 1);
  if (m_freeLimit.IsRectEmpty()) Qel::GenerateInternalError();
}

CTemplateGroupBoxResizeOperation::~CTemplateGroupBoxResizeOperation() = default;

// Blocks without a field cannot be members, and a checkmark group takes checkmarks only.
bool CTemplateGroupBoxResizeOperation::IsMemberCandidate(CTemplateBlockBox* box) const {
  if (!box->GetBlock()->GetField()) return false;
  return m_group->GetBlockType() != TBT_CheckmarkGroup || box->GetBlockType() == TBT_Checkmark;
}

// The old marks are taken off before the new ones are set, so a box in both lists ends up marked.
// An empty list clears the marks, which is how Cancel and Commit use it.
void CTemplateGroupBoxResizeOperation::SetMembers(std::vector<CBox*> members) {
  // The group's own children already look like members of the selected group.
  for (CBox* box : m_members)
    if (box->GetParent() != m_group) box->SetMemberLook(false);
  m_members = std::move(members);
  for (CBox* box : m_members)
    if (box->GetParent() != m_group) box->SetMemberLook(true);
}

// The base class updates the working region first; the members are then worked out afresh from it,
// so boxes drop out again when the group shrinks.
void CTemplateGroupBoxResizeOperation::MoveTo(const Qel::CPoint& point) {
  CBoxResizeOperation::MoveTo(point);
  const CRectList& outline = GetWorkingRegion().GetRects();
  const Qel::CArray<Qel::CRect> region(outline.begin(), outline.end());
  const Qel::CPtr<ITemplateNode> groupField = m_group->GetBlock()->GetField();
  std::vector<CBox*> members;
  // Looks at the group's own children, then at those of its parent and so on up to the page
  // content. Only direct children of these containers count: a neighbouring group joins as a
  // whole, not by its contents.
  for (CBox* container = m_group; container; container = container->GetParent()) {
    for (int i = 0; i < container->GetChildCount(); ++i) {
      CBox* child = container->GetChild(i);
      if (child == m_group) continue;
      CTemplateBlockBox* box = AsBlockBox(child);
      const Qel::CPtr<ITemplateNode> field = box->GetBlock()->GetField();
      // Other blocks of the group's own field are left out, since a group cannot become its own
      // member. The null test must stay ahead of FitsInsideRegion, which raises an error for a
      // block without a field.
      if (!field || field == groupField || !box->IsActive() || !IsMemberCandidate(box)) continue;
      if (FitsInsideRegion(box->GetBlock().Get(), region)) members.push_back(box);
    }
    if (container->GetKind() == CBox::BK_PageContent) break;
  }
  SetMembers(std::move(members));
}

void CTemplateGroupBoxResizeOperation::Cancel() { SetMembers({}); }

// Sets the new region, moves out the members it no longer holds and takes in those it now covers,
// all in one undo step.
void CTemplateGroupBoxResizeOperation::Commit() {
  if (!m_group->IsSelected() || !GetWorkingRegion().IsValid()) Qel::GenerateInternalError();
  const CRectList outline = GetWorkingRegion().GetRects();
  // A copy, because clearing the marks on the next line also empties m_members.
  std::vector<CBox*> members = m_members;
  SetMembers({});
  // An outline reaching beyond the parent's region changes nothing; the marks are already gone by
  // then.
  if (!m_group->GetParent()->GetRegion().GetRects().ContainsList(outline)) return;
  const Qel::CPtr<ITemplateBlock> group = m_group->GetBlock();
  CSelectionUndoStep step(m_view->GetUndoStack().Get(), m_view->GetSafeHwnd()->window(),
                          CSelectionUndoEvent::CSelection{Qel::CPtr<Qel::IObject>(group.Get())});
  // Both lists hold blocks and are made before SetRegion, after which the box pointers can no
  // longer be relied on.
  std::vector<Qel::CPtr<ITemplateBlock>> joining;
  for (CBox* box : members) joining.push_back(AsBlockBox(box)->GetBlock());
  std::vector<Qel::CPtr<ITemplateBlock>> old;
  for (int i = 0; i < m_group->GetChildCount(); ++i) old.push_back(AsBlockBox(m_group->GetChild(i))->GetBlock());
  // From here on the boxes may be rebuilt: only the blocks are used.
  m_group->SetRegion(outline);
  // Read back from the block, so the members are checked against the region the group really has
  // now.
  const Qel::CArray<Qel::CRect> region = group->GetRegion();
  const Qel::CPtr<ITemplateBlock> parent = group->GetParentBlock();
  const Qel::CPtr<ITemplateNode> parentField = parent ? parent->GetField() : nullptr;
  for (const auto& member : old)
    if (!RegionContains(region, member->GetRegion())) {
      // A member that no longer fits goes to the group's parent, which may be null. If a group
      // from 0 to 100 shrinks to 60, a member at 70 to 90 leaves and one at 10 to 30 stays.
      BlockMoves(member.Get())->MoveToGroup(parent.Get());
      TakeGroupCheckmarkSettings(member.Get(), group->GetField().Get(), parentField.Get());
    }
  // The marked boxes include children that stayed in the group; these already have the right
  // parent and are skipped.
  for (const auto& member : joining)
    if (member->GetParentBlock() != group) BlockMoves(member.Get())->MoveToGroup(group.Get());
  step.CommitKeepSelection(false);
}

// ---- drawing blocks

CCreateTemplateBlockOperation::CCreateTemplateBlockOperation(CTemplateBoxView* view, const Qel::CPoint& start,
                                                             int blockType)
    : CBoxDragOperation(view, start), m_templateView(view), m_blockType(blockType) {
  // Stays a null rectangle when the drag starts beside the pages, and CanBegin then refuses the
  // drag.
  if (CPage* page = view->PageAt(start.x, start.y, false)) m_pageRect = page->GetRect(false);
}

bool CCreateTemplateBlockOperation::CanBegin() { return !m_pageRect.IsRectNull(); }

void CCreateTemplateBlockOperation::OnBeginDrag() { m_view->DeselectAll(); }

// Confines the drawing to the page on which it began.
void CCreateTemplateBlockOperation::GetActiveRect(Qel::CRect& rect) { rect = m_pageRect; }

// The value -1 is a mode of its own: the region goes to an existing field. Types not listed raise
// an internal error, so a new drawable type needs a case here.
Qel::CUnicodeString CCreateTemplateBlockOperation::GetCursorName() {
  switch (m_blockType) {
  case -1:
    return "PM_ADD_REGION";
  case TBT_Separator:
    return "PM_ADD_SEPARATOR";
  case TBT_Anchor:
    return "PM_ADD_ANCHOR";
  case TBT_StaticText:
    return "PM_ADD_STATIC_TEXT";
  case TBT_Text:
    return "PM_ADD_TEXT";
  case TBT_Barcode:
  case TBT_AnchorBarcode:
    return "PM_ADD_BARCODE";
  case TBT_Checkmark:
    return "PM_ADD_CHECKMARK";
  case TBT_CheckmarkGroup:
    return "PM_ADD_CHECKMARK_GROUP";
  case TBT_Picture:
    return "PM_ADD_IMAGE";
  case TBT_Table:
    return "PM_ADD_TABLE";
  case TBT_Group:
    return "PM_ADD_GROUP";
  case TBT_Exclusion:
    return "PM_ADD_EXCLUSION";
  default:
    Qel::GenerateInternalError();
  }
}

// Two questions pick the text, anchor or field and detectable or not: a separator gets the
// advanced anchor prompt, an exclusion the plain anchor prompt and a picture the plain field
// prompt.
Qel::CUnicodeString CCreateTemplateBlockOperation::GetPrompt() {
  if (m_blockType == -1) return Qel::CMessage("MSG_SH_MATCH_FIELD_PROMPT");
  const bool detectable = IsDetectableBlockType(m_blockType);
  if (IsAnchorLikeBlockType(m_blockType))
    return Qel::CMessage(detectable ? "MSG_SH_ADV_CREATE_ANCHOR_PROMPT" : "MSG_SH_CREATE_ANCHOR_PROMPT");
  return Qel::CMessage(detectable ? "MSG_SH_ADV_CREATE_FIELD_PROMPT" : "MSG_SH_CREATE_FIELD_PROMPT");
}

// Shows the size of the rectangle as drawn so far, converted to image units before it is written
// in millimetres.
Qel::CUnicodeString CCreateTemplateBlockOperation::GetAdvancedPrompt() {
  CPage* page = m_view->PageAt(m_start.x, m_start.y, false);
  if (!page) return {};
  Qel::CRect band(m_start.x, m_start.y, m_current.x, m_current.y);
  band.NormalizeRect();
  return GetSizeInMillimetres(page, page->ViewToImage(band.Size()));
}

// Gives the drawn rectangle in image coordinates, or an empty array for a mere click. Normalising
// lets the drag go in any direction: from (50, 50) to (20, 90) gives (20, 50, 50, 90).
Qel::CArray<Qel::CRect> CCreateTemplateBlockOperation::DraggedRegion() const {
  Qel::CRect band(m_start.x, m_start.y, m_current.x, m_current.y);
  band.NormalizeRect();
  // A rectangle of 3 pixels or less either way is a click.
  if (band.Width() <= 3 || band.Height() <= 3) return {};
  CPage* page = m_view->GetCurrentPage();
  if (!page) Qel::GenerateInternalError();
  return {page->ViewToImage(band)};
}

// A click ends here without an undo step. In the -1 mode no step is opened either, because the
// chosen list entry opens its own.
void CCreateTemplateBlockOperation::Commit() {
  const Qel::CArray<Qel::CRect> region = DraggedRegion();
  if (region.empty()) return;
  if (m_blockType == -1) {
    ChooseFieldForRegion(region);
    return;
  }
  // Opened before CreateBlock, so whatever the derived group operation moves there falls into the
  // same step.
  CSelectionUndoStep step(m_view->GetUndoStack().Get(), m_view->GetSafeHwnd()->window(),
                          CSelectionUndoEvent::CSelection());
  const Qel::CPtr<ITemplateBlock> block = CreateBlock(region);
  step.Commit(Qel::CPtr<Qel::IObject>(block.Get()).Get(), true);
}

// Offers the section's fields that still need a region, and opens no list when there are none.
void CCreateTemplateBlockOperation::ChooseFieldForRegion(const Qel::CArray<Qel::CRect>& region) {
  auto* page = dynamic_cast<CTemplatePage*>(m_view->GetCurrentPage());
  if (!page || !page->GetPageTemplate()) Qel::GenerateInternalError();
  const Qel::CPtr<IPageTemplate> pageTemplate = page->GetPageTemplate();
  Qel::CArray<Qel::CPtr<ITemplateNode>> candidates;
  CollectFieldsWithoutRegion(pageTemplate.Get(), region, pageTemplate->GetSection()->GetFields().Get(), candidates);
  if (candidates.IsEmpty()) return;
  CSetTemplateNodeRegionList list;
  // Creates the window at the pointer without waiting for a choice, so that it can still be moved
  // before RunModal.
  if (!list.ShowForFields(m_templateView, candidates, -1, region)) return;
  // The list opens beside the drawn rectangle's end, not over it.
  Qel::CRect band(m_start.x, m_start.y, m_current.x, m_current.y);
  band.NormalizeRect();
  // The lower right corner of the normalised rectangle, which is not where the pointer is after a
  // drag up or to the left. It goes from content to client and then to screen coordinates.
  const Qel::CPoint corner = m_view->ContentToClient(band.BottomRight());
  const QPoint global = m_view->GetSafeHwnd()->mapToGlobal(QPoint(corner.x, corner.y));
  list.GetSafeHwnd()->move(global);
  list.RunModal(true);
}

Qel::CPtr<ITemplateBlock> CCreateTemplateBlockOperation::CreateBlock(const Qel::CArray<Qel::CRect>& region) {
  auto* page = dynamic_cast<CTemplatePage*>(m_view->GetCurrentPage());
  if (!page || !page->GetPageTemplate()) Qel::GenerateInternalError();
  if (IsSectionReadOnly(page->GetPageTemplate()->GetSection().Get())) Qel::GenerateInternalError();
  // Starts as the page's top-level blocks and changes to a group's children only if the group has
  // a field without linked nodes. A checkmark may also go into a checkmark group; other types look
  // for plain groups alone.
  Qel::CPtr<ITemplateBlocks> target = page->GetPageTemplate()->GetBlocks();
  // Anchor-like blocks always lie on the page; a field drawn inside a group belongs to it.
  if (!IsAnchorLikeBlockType(m_blockType))
    if (CTemplateBlockBox* group = FindEnclosingGroupBox(page, region, m_blockType == TBT_Checkmark))
      if (const Qel::CPtr<ITemplateNode> field = group->GetBlock()->GetField(); field && !HasLinkedNode(field.Get()))
        target = group->GetBlock()->GetChildBlocks();
  if (!target) Qel::GenerateInternalError();
  // Lives until the function returns, so it also covers the marking detection below.
  Wex::CWaitCursor wait(Qel::CMessage("MSG_SH_AUTODETECT_FIELD_NAME"));
  // Unbound types become a bare block, while the others get a new field along with theirs. A
  // picture is excepted and is created with a field too.
  Qel::CPtr<ITemplateBlock> block = IsUnboundBlockType(m_blockType) && m_blockType != TBT_Picture
                                        ? BlockCreation(target.Get())->CreateBlock(m_blockType, region)
                                        : target->CreateField(NodeTypeOfBlockType(m_blockType), region, {});
  if (!block) Qel::GenerateInternalError();
  DetectNewTextBlockMarking(block.Get());
  return block;
}

// Returns false for a missing analyser alone; any other error is passed on unchanged.
bool RunImageAnalysis(const std::function<void()>& analysis) {
  try {
    analysis();
    return true;
  } catch (const Qel::CError& error) {
    // The engine refuses before it changes anything when it has no analyser.
    if (error.Key() == "ERR_EN_NO_IMAGE_ANALYZER") return false;
    throw;
  }
}

// Does nothing for null or for types other than text. The result of the analysis is not used, so a
// new block remains in place even when no analyser is there.
void DetectNewTextBlockMarking(ITemplateBlock* block) {
  if (!block || block->GetType() != TBT_Text) return;
  const Qel::CPtr<IPageTemplate> page = block->GetPageTemplate();
  if (!page) Qel::GenerateInternalError();
  RunImageAnalysis([&] { PageTemplateAnalysis(page.Get())->DetectMarking(block); });
}

CCreateTemplateGroupBlockOperation::CCreateTemplateGroupBlockOperation(CTemplateBoxView* view, const Qel::CPoint& start,
                                                                       int blockType)
    : CCreateTemplateBlockOperation(view, start, blockType) {}

CCreateTemplateGroupBlockOperation::~CCreateTemplateGroupBlockOperation() = default;

// The same rule as for resizing, but taken from the type being drawn, as there is no group box
// yet.
bool CCreateTemplateGroupBlockOperation::IsMemberCandidate(CTemplateBlockBox* box) const {
  if (!box->GetBlock()->GetField()) return false;
  return m_blockType != TBT_CheckmarkGroup || box->GetBlockType() == TBT_Checkmark;
}

// Marks members from the first movement on, without the click threshold that DraggedRegion applies
// when the drag ends.
void CCreateTemplateGroupBlockOperation::MoveTo(const Qel::CPoint& point) {
  CCreateTemplateBlockOperation::MoveTo(point);
  if (!m_view->GetCurrentPage()) Qel::GenerateInternalError();
  Qel::CRect band(m_start.x, m_start.y, m_current.x, m_current.y);
  band.NormalizeRect();
  UpdateMembers({m_view->GetCurrentPage()->ViewToImage(band)});
}

void CCreateTemplateGroupBlockOperation::UpdateMembers(const Qel::CArray<Qel::CRect>& region) {
  CPage* page = m_view->GetCurrentPage();
  // Starts at a plain group around the region, or else at the page's root, and climbs from there,
  // so members may come from several levels.
  CBox* container = FindEnclosingGroupBox(page, region, false);
  if (!container) container = page->GetRootBox();
  std::vector<CBox*> members;
  for (; container; container = container->GetParent()) {
    for (int i = 0; i < container->GetChildCount(); ++i) {
      CTemplateBlockBox* child = AsBlockBox(container->GetChild(i));
      // The order matters: IsMemberCandidate rules out blocks without a field, for which
      // FitsInsideRegion would raise an error.
      if (child->IsActive() && IsMemberCandidate(child) && FitsInsideRegion(child->GetBlock().Get(), region))
        members.push_back(child);
    }
    if (container->GetKind() == CBox::BK_PageContent) break;
  }
  for (CBox* box : m_members) box->SetMemberLook(false);
  m_members = std::move(members);
  for (CBox* box : m_members) box->SetMemberLook(true);
}

void CCreateTemplateGroupBlockOperation::Cancel() {
  for (CBox* box : m_members) box->SetMemberLook(false);
  m_members.clear();
}

// Runs within the undo step of Commit, so drawing the group and moving its members are undone
// together.
Qel::CPtr<ITemplateBlock> CCreateTemplateGroupBlockOperation::CreateBlock(const Qel::CArray<Qel::CRect>& region) {
  // The blocks are noted and the marks removed before the base class creates the group, since that
  // may rebuild the boxes m_members points to.
  std::vector<Qel::CPtr<ITemplateBlock>> members;
  for (CBox* box : m_members) members.push_back(AsBlockBox(box)->GetBlock());
  for (CBox* box : m_members) box->SetMemberLook(false);
  m_members.clear();
  const Qel::CPtr<ITemplateBlock> group = CCreateTemplateBlockOperation::CreateBlock(region);
  if (!group) Qel::GenerateInternalError();
  for (const auto& member : members) BlockMoves(member.Get())->MoveToGroup(group.Get());
  return group;
}
