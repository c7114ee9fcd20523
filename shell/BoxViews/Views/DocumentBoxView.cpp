/*
 * Keeps a view of document pages in step with an engine page collection. Setting the collection
 * fills the view and subscribes it; afterwards the collection's notifications insert, remove,
 * reorder or rebuild the shown pages. Edits go the other way: a move is written to the engine's
 * blocks within one undo step, and boxes are found again through their blocks, since a change may
 * rebuild them. Selecting a field's boxes turns on a highlight that the next selection change
 * takes off.
 */
#include "BoxViews/Views/DocumentBoxView.h"

#include "BoxViews/Boxes/PageBlockBox.h"
#include "BoxViews/Boxes/PageTableBox.h"
#include "BoxViews/Operations/BoxesDragOperation.h"
#include "BoxViews/Operations/DocumentBoxesDragOperation.h"
#include "BoxViews/Pages/DocumentPage.h"
#include "BoxViews/Tools/BoxesTool.h"
#include "BoxViews/Tools/DocumentTableTools.h"
#include "Tools/SelectionUndo.h"

#include <set>

using namespace FormsController;

namespace {

// The room of the halo around the boxes of a field chosen in the form.
constexpr int kHighlightMargin = 20;

// Moves the selected boxes of a document page; blocks at page level may land on another page of the same page
// template, so the move is held to the content rather than to the page.
class CDocumentBoxMoveOperation : public CBoxMoveOperation {
public:
  CDocumentBoxMoveOperation(CBoxView* view, const Qel::CPoint& start) : CBoxMoveOperation(view, start, false) {}
  // A non-table box directly on the page content may be dragged across the whole content, other
  // pages included; MoveBoxes makes its own check of the page it would land on. A table, or a
  // block inside another box, is held to its parent's rectangle.
  Qel::CRect GetMoveLimit(CBox* box) override {
    if (box->GetParent() && box->GetParent()->GetKind() == CBox::BK_PageContent && box->GetKind() != CBox::BK_Table)
      return Qel::CRect(Qel::CPoint(0, 0), m_view->GetContentSize());
    Qel::CRect limit;
    box->GetParent()->GetViewRect(limit, false);
    return limit;
  }
};

Qel::CRect ViewRectOf(const CBox* box) {
  Qel::CRect rect;
  box->GetViewRect(rect, false);
  return rect;
}

// Depth first, each block before the blocks inside it; the starting box itself is not added. A box
// whose object is no block is passed over, but its children are still visited.
void CollectBlocks(const CBox* box, std::vector<Qel::CPtr<IBlock>>& blocks) {
  for (int i = 0; i < box->GetChildCount(); ++i) {
    const CBox* child = box->GetChild(i);
    if (auto* block = dynamic_cast<IBlock*>(child->GetObject().Get())) blocks.emplace_back(block);
    CollectBlocks(child, blocks);
  }
}

}  // namespace

CBoxCreateTool::CBoxCreateTool(CDocumentBoxView* view) : CBoxTool(view, kCommandId) {}

bool CBoxCreateTool::IsAvailable() {
  if (!CBoxTool::IsAvailable()) return false;
  for (int i = 0; i < m_view->GetPageCount(); ++i)
    if (auto* page = dynamic_cast<CDocumentPage*>(m_view->GetPage(i)); page && page->HasHiddenBlocks()) return true;
  return false;
}

std::unique_ptr<CDragOperation> CBoxCreateTool::CreateDragOperation(const Qel::CPoint& point, unsigned flags,
                                                                    CBox* box) {
  // A box may have a drag of its own at this point, which goes first; drawing a new region starts
  // only when there is none.
  if (box)
    if (std::unique_ptr<CDragOperation> own = box->CreateDragOperationAt(point, flags)) return own;
  return std::make_unique<CBoxCreateDragOperation>(static_cast<CDocumentBoxView*>(m_view), point);
}

CDocumentBoxView::CDocumentBoxView(IDocumentBoxViewHost* owner, CBoxViewSettings* settings)
    : CBoxView(settings), m_owner(owner) {
  // The view is owned by its frame; the count held here keeps the engine's hold during a report from deleting it.
  AddRef();
  AddTool(std::make_unique<CBoxSelectTool>(this));
  AddTool(std::make_unique<CBoxCreateTool>(this));
  AddDocumentTableTools(this);
}

// Calls must pair with IncrementShownTables; one too many is an internal error rather than a
// negative count.
void CDocumentBoxView::DecrementShownTables() {
  if (m_shownTables <= 0) Qel::GenerateInternalError();
  --m_shownTables;
}

CDocumentBoxView::~CDocumentBoxView() {
  // The host should have cleared the view; a view it forgot must not stay subscribed.
  if (m_pages) m_pages->Unadvise(this);
  // The pages go while this class's members still exist: table boxes keep their count in
  // m_shownTables, which would be gone by the time the base destructor runs.
  RemoveAllPages();
}

void CDocumentBoxView::AddPages() {
  for (int i = 0; i < m_pages->GetCount(); ++i) InsertPage(std::make_unique<CDocumentPage>(this, m_pages->GetAt(i)));
}

// Null empties the view, and is also accepted when nothing is held, provided no page is shown. The
// collection already held is ignored, so it is never subscribed to twice.
void CDocumentBoxView::SetPageCollection(const Qel::CPtr<IDocumentPages>& pages) {
  if (!pages) {
    if (!m_pages) {
      if (GetPageCount() > 0) Qel::GenerateInternalError();
      return;
    }
    // Tool mode and selection may refer to boxes, so both end before the pages are removed. The
    // subscription ends first as well, so that no notification reaches a view that has lost its
    // pages.
    CancelToolMode();
    DeselectAll();
    m_pages->Unadvise(this);
    RemoveAllPages();
    m_pages.Release();
    UpdateLayout();
    return;
  }
  if (m_pages == pages) return;
  if (m_pages) Qel::GenerateInternalError();
  m_pages = pages;
  AddPages();
  // Subscribing comes after the pages are in: OnItemsRemoved and OnItemsChanged treat a page that
  // is not shown as an internal error.
  m_pages->Advise(this, 0);
  UpdateLayout();
  if (GetPageCount() > 0) ShowPage(GetPage(0), true);
  // Done last because a tool's availability can depend on the pages: CBoxCreateTool looks through
  // them for hidden blocks.
  ActivateFirstAvailableTool();
}

// The index is the position in the engine's collection, not among the shown pages; OnItemsChanged
// uses it to put a page back in document order. It is -1 for a page outside the collection or when
// none is held, while an object that is no page is an internal error.
int CDocumentBoxView::GetPageIndex(const Qel::CPtr<Qel::IObject>& object) const {
  auto* page = dynamic_cast<IPage*>(object.Get());
  if (!page) Qel::GenerateInternalError();
  for (int i = 0; m_pages && i < m_pages->GetCount(); ++i)
    if (m_pages->GetAt(i).Get() == page) return i;
  return -1;
}

Qel::CPtr<IUndoStack> CDocumentBoxView::GetUndoStack() const {
  if (!m_pages || m_pages->GetCount() == 0) return {};
  // Edits of documents are recorded on the project's stack.
  Qel::CPtr<IBatch> batch = m_pages->GetAt(0)->GetBatch();
  if (!batch) return {};
  return Qel::CheckedCast<IUndoable>(batch->GetProject())->GetUndoStack();
}

// Goes through the blocks of all pages, since a field may have blocks on several. Blocks without
// an active box are left out.
void CDocumentBoxView::SelectFields(ITemplateNode* field) {
  if (!field) Qel::GenerateInternalError();
  DeselectAll();
  std::vector<CBox*> boxes;
  for (int p = 0; p < GetPageCount(); ++p) {
    std::vector<Qel::CPtr<IBlock>> blocks;
    CollectBlocks(GetPage(p)->GetRootBox(), blocks);
    for (const auto& block : blocks)
      if (block->GetTemplateNode().Get() == field)
        if (CBox* box = FindBoxByObject(Qel::CPtr<Qel::IObject>(block.Get())); box && box->IsActive()) {
          if (boxes.empty()) ShowPage(box->GetPage(), false);
          box->SetSelected(true);
          boxes.push_back(box);
        }
  }
  if (boxes.empty()) return;
  ScrollToSelection();
  // OnBoxSelectionChanged drops the highlight, so the flag and the margins are set only after the
  // last box has been selected; set earlier, they could be lost while selecting.
  m_fieldsHighlighted = true;
  for (CBox* box : boxes) box->SetExtraMargin(kHighlightMargin);
}

void CDocumentBoxView::OnBoxSelectionChanged(CBox* box) {
  // The highlighted field is not remembered, so the margin is reset on the boxes of all blocks on
  // all pages. The flag spares ordinary selection changes that walk.
  if (m_fieldsHighlighted) {
    m_fieldsHighlighted = false;
    for (int p = 0; p < GetPageCount(); ++p) {
      std::vector<Qel::CPtr<IBlock>> blocks;
      CollectBlocks(GetPage(p)->GetRootBox(), blocks);
      for (const auto& block : blocks)
        if (CBox* b = FindBoxByObject(Qel::CPtr<Qel::IObject>(block.Get()))) b->SetExtraMargin(0);
    }
  }
  CBoxView::OnBoxSelectionChanged(box);
  if (auto* table = dynamic_cast<CPageTableBox*>(box->GetParent())) table->OnCellSelectionChanged(box);
}

std::unique_ptr<CDragOperation> CDocumentBoxView::CreateMoveOperation(int x, int y) {
  if (!CanMoveSelection()) return nullptr;
  return std::make_unique<CDocumentBoxMoveOperation>(this, Qel::CPoint(x, y));
}

// Works in two passes: the first checks each box and records its target, the second moves. One box
// that cannot move ends the call before anything has changed, so a selection is never moved in
// part.
void CDocumentBoxView::MoveBoxes(const std::vector<CBox*>& boxes, int dx, int dy) {
  if (dx == 0 && dy == 0) return;
  struct CMove {
    Qel::CPtr<Qel::IObject> object;
    CPage* target;
    Qel::CRect moved;
  };
  std::vector<CMove> moves;
  for (CBox* box : boxes) {
    // A box inside a selected one travels with it and would otherwise be shifted twice.
    if (box->IsAnyParentSelected()) continue;
    Qel::CRect moved = ViewRectOf(box);
    moved.OffsetRect(dx, dy);
    CPage* target = box->GetPage();
    if (box->GetKind() != CBox::BK_Table && box->GetParent() == box->GetPage()->GetRootBox()) {
      // A page-level block lands wholly on one page, of the same page template as its own.
      CPage* first = PageAt(moved.left, moved.top, false);
      // Right and bottom lie just outside the rectangle, hence the -1: a block from 100 to 150 is
      // tested at 100 and 149. Both corners must hit the same page, so a block lying across two
      // pages is refused.
      CPage* last = PageAt(moved.right - 1, moved.bottom - 1, false);
      if (!first || first != last) return;
      if (first != box->GetPage() &&
          static_cast<CDocumentPage*>(first)->GetEnginePage()->GetPageTemplate() !=
              static_cast<CDocumentPage*>(box->GetPage())->GetEnginePage()->GetPageTemplate())
        return;
      target = first;
    } else if (!box->CanMoveBy(dx, dy)) {
      return;
    }
    moves.push_back({box->GetObject(), target, moved});
  }
  if (moves.empty()) return;
  CSelectionUndoEvent::CSelection objects;
  for (const CMove& move : moves) objects.Add(move.object);
  // One step spans all the moves and is committed after the last, so they are undone together.
  CSelectionUndoStep step(GetUndoStack().Get(), GetSafeHwnd()->window(), objects);
  // Each move may rebuild boxes: they are looked up again by their blocks.
  for (const CMove& move : moves) {
    CBox* box = FindBoxByObject(move.object);
    if (!box) continue;
    if (move.target == box->GetPage())
      box->MoveBy(dx, dy);
    else
      MoveToPage(box, move.target, move.moved);
  }
  step.Commit(objects, false);
}

// The shift is worked out in image coordinates, with the target page converting the dropped
// corner. If that corner maps to (300, 200) and the block's bounds began at (100, 500), each
// rectangle moves by (200, -300).
void CDocumentBoxView::MoveToPage(CBox* box, CPage* target, const Qel::CRect& movedRect) {
  const Qel::CPtr<IBlock> block = Qel::CheckedCast<IBlock>(box->GetObject());
  const Qel::CRect bounds = box->GetImageBoundingRect();
  const Qel::CPoint topLeft = target->ViewToImage(movedRect.TopLeft());
  const int dx = topLeft.x - bounds.left, dy = topLeft.y - bounds.top;
  // Gathered while the box still has its children. The inner blocks get the same shift as the
  // outer one and so keep their places within it.
  std::vector<Qel::CPtr<IBlock>> inner;
  CollectBlocks(box, inner);
  const Qel::CPtr<IPage> targetPage = static_cast<CDocumentPage*>(target)->GetEnginePage();
  // From here on the box may be rebuilt: only the blocks are used.
  auto moveBlock = [&](const Qel::CPtr<IBlock>& b) {
    Qel::CArray<Qel::CRect> region = b->GetRegion();
    for (Qel::CRect& r : region) r.OffsetRect(dx, dy);
    b->SetPageRegion(region, targetPage.Get());
  };
  moveBlock(block);
  for (const auto& b : inner) moveBlock(b);
  // The block of the target page reads the field again.
  if (Qel::CPtr<IBlock> moved = CPageBlockBox::FindBlockOf(targetPage.Get(), block->GetTemplateBlock().Get()))
    if (auto* box = dynamic_cast<CPageBlockBox*>(FindBoxByObject(Qel::CPtr<Qel::IObject>(moved.Get())))) box->Reread();
}

// Page templates and blocks without a field have nothing to focus in the form and are ignored.
void CDocumentBoxView::OnBoxDoubleClick(CBox* box) {
  if (!box || !m_owner) return;
  auto* block = dynamic_cast<IBlock*>(box->GetObject().Get());
  if (!block || block->GetBlockType() == TBT_PageTemplate) return;
  if (Qel::CPtr<ITemplateNode> field = block->GetTemplateNode()) m_owner->FocusNodeInForm(field.Get(), false);
}

void CDocumentBoxView::OnItemsAdded(Qel::IObject*, const CElements& items) {
  // Pages are inserted without a position, so sorting has to follow before the layout.
  for (const auto& page : items) InsertPage(std::make_unique<CDocumentPage>(this, page));
  SortPages();
  UpdateLayout();
}

void CDocumentBoxView::OnItemsRemoved(Qel::IObject*, const CElements& items) {
  bool currentRemoved = false;
  for (const auto& page : items) {
    CPage* shown = FindPageByObject(Qel::CPtr<Qel::IObject>(page.Get()));
    if (!shown) Qel::GenerateInternalError();
    // The current page is let go before it is removed. Its replacement is chosen after the loop,
    // so that it cannot be a page removed by the same notification.
    if (shown == GetCurrentPage()) {
      ShowPage(nullptr, false);
      currentRemoved = true;
    }
    RemovePage(shown);
  }
  UpdateLayout();
  if (currentRemoved && GetPageCount() > 0) ShowPage(GetPage(0), true);
}

void CDocumentBoxView::OnItemsChanged(Qel::IObject*, const CElements& items) {
  for (const auto& page : items) {
    const int index = GetPageIndex(Qel::CPtr<Qel::IObject>(page.Get()));
    auto* shown = dynamic_cast<CDocumentPage*>(FindPageByObject(Qel::CPtr<Qel::IObject>(page.Get())));
    if (index < 0 || !shown) Qel::GenerateInternalError();
    // The engine keeps a page's block collection and resets it when the page's template changes, so the page
    // stays and follows.
    MovePage(shown, index);
    shown->Refresh();
  }
  UpdateLayout();
}

// Rebuilds the pages from the collection already held; unlike in SetPageCollection, the
// subscription stays as it is.
void CDocumentBoxView::OnCollectionReset(Qel::IObject*) {
  CancelToolMode();
  DeselectAll();
  RemoveAllPages();
  AddPages();
  UpdateLayout();
  if (GetPageCount() > 0) ShowPage(GetPage(0), true);
  ActivateFirstAvailableTool();
}
