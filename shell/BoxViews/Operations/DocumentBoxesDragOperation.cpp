/*
 * Gives a field a region drawn by hand. CanBegin admits the drag only where a page of the same
 * template has hidden blocks; Commit turns the band into image coordinates, collects candidate
 * boxes and runs a modal popup of them. The chosen entry's Execute sets the region in the engine,
 * finds the box that now shows it and has it reread. Boxes are passed along as plain pointers up
 * to the popup, but an entry keeps the engine block, since the edit may replace boxes.
 */
#include "BoxViews/Operations/DocumentBoxesDragOperation.h"

#include "BoxViews/Boxes/PageBlockBox.h"
#include "BoxViews/Pages/DocumentPage.h"
#include "BoxViews/Views/DocumentBoxView.h"
#include "QelMessage.h"
#include "Tools/SelectionUndo.h"

#include <QCursor>
#include <algorithm>

using namespace FormsController;

namespace {

constexpr int kDefaultRegionWidth = 200;  // image pixels
constexpr int kDefaultRegionHeight = 50;

// Gives null for a null page as well as for a page of another kind, so one test covers both.
CDocumentPage* AsDocumentPage(CPage* page) { return dynamic_cast<CDocumentPage*>(page); }

// A block without a field has an empty caption and so sorts before the named ones.
Qel::CUnicodeString CaptionOf(const CPageBlockBox* box) {
  Qel::CPtr<ITemplateNode> field = box->GetBlock()->GetTemplateNode();
  return field ? field->GetName() : Qel::CUnicodeString();
}

// A block without a parent has depth 0, its child 1.
int DepthOf(const CPageBlockBox* box) {
  int depth = 0;
  for (Qel::CPtr<IBlock> b = box->GetBlock()->GetParentBlock(); b; b = b->GetParentBlock()) ++depth;
  return depth;
}

// Looks at direct children only; CollectCandidates does the descending.
void AddRegionless(const CBox* parent, std::vector<CPageBlockBox*>& candidates) {
  for (int i = 0; i < parent->GetChildCount(); ++i)
    if (auto* box = dynamic_cast<CPageBlockBox*>(parent->GetChild(i)); box && !box->GetBlock()->HasRegion())
      candidates.push_back(box);
}

}  // namespace

CBoxCreateDragOperation::CBoxCreateDragOperation(CDocumentBoxView* view, const Qel::CPoint& start)
    : CBoxDragOperation(view, start) {}

bool CBoxCreateDragOperation::CanBegin() {
  auto* page = AsDocumentPage(m_view->PageAt(m_start.x, m_start.y, false));
  if (!page) return false;
  if (page->HasHiddenBlocks()) return true;
  // A block hidden on another page counts only if that page has the same page template, the
  // condition CollectCandidates applies too.
  const int64_t pageTemplate = page->GetEnginePage()->GetPageTemplate();
  for (int i = 0; i < m_view->GetPageCount(); ++i)
    if (auto* other = AsDocumentPage(m_view->GetPage(i));
        other && other != page && other->HasHiddenBlocks() && other->GetEnginePage()->GetPageTemplate() == pageTemplate)
      return true;
  return false;
}

void CBoxCreateDragOperation::OnBeginDrag() { m_view->DeselectAll(); }

void CBoxCreateDragOperation::GetActiveRect(Qel::CRect& rect) {
  // Looked up from the start point, as in CanBegin and Commit, so the three mean the same page.
  CPage* page = m_view->PageAt(m_start.x, m_start.y, false);
  rect = page ? page->GetRect() : Qel::CRect();
}

Qel::CUnicodeString CBoxCreateDragOperation::GetPrompt() { return Qel::CMessage("MSG_SH_MATCH_FIELD_PROMPT"); }

Qel::CRect CBoxCreateDragOperation::RegionOfBand(CPage* page, Qel::CRect band) {
  // A band dragged up or to the left has its edges swapped here, so the widths below are not
  // negative.
  band.NormalizeRect();
  const Qel::CRect pageRect = page->GetRect();
  const Qel::CSize grown = page->ImageToView(Qel::CSize(kDefaultRegionWidth, kDefaultRegionHeight));
  // The default size is in image pixels and the band in view pixels, hence the conversion. If 200
  // by 50 shows as 100 by 25, a click at x = 500 on a page ending at 560 gives a right edge of
  // min(600, 560) = 560. Each side is tested by itself, so a flat stroke 80 wide keeps its width.
  if (band.Width() < 1) band.right = std::min(band.left + grown.cx, pageRect.right);
  if (band.Height() < 1) band.bottom = std::min(band.top + grown.cy, pageRect.bottom);
  // This happens for a click right at the page's right or bottom edge, where there is no room to
  // grow; Commit then stops.
  if (band.Width() < 1 || band.Height() < 1) return Qel::CRect();
  return page->ViewToImage(band);
}

std::vector<CPageBlockBox*> CBoxCreateDragOperation::CollectCandidates(CDocumentBoxView* view, CPage* page,
                                                                       const Qel::CRect& imageRect) {
  std::vector<CPageBlockBox*> candidates;
  // On this page, also inside the blocks with a region that hold the whole rectangle.
  std::function<void(const CBox*)> collect = [&](const CBox* parent) {
    AddRegionless(parent, candidates);
    for (int i = 0; i < parent->GetChildCount(); ++i) {
      const CBox* child = parent->GetChild(i);
      auto* box = dynamic_cast<const CPageBlockBox*>(child);
      // A box without region is offered itself, but its children are not looked at. One with a
      // region from x = 100 to 500 is passed over for a rectangle from 450 to 600, which it holds
      // only in part.
      if (box && box->GetBlock()->HasRegion() && box->GetKind() != CBox::BK_Table &&
          box->GetBlock()->GetBlockType() != TBT_Table &&
          box->GetRegion().GetRects().ContainsList(CRectList(imageRect)))
        collect(child);
    }
  };
  collect(page->GetRootBox());
  // The page must be a document page, which CanBegin has checked for the start point.
  const int64_t pageTemplate = AsDocumentPage(page)->GetEnginePage()->GetPageTemplate();
  for (int i = 0; i < view->GetPageCount(); ++i)
    if (auto* other = AsDocumentPage(view->GetPage(i));
        other && other != page && other->GetEnginePage()->GetPageTemplate() == pageTemplate)
      AddRegionless(other->GetRootBox(), candidates);
  return candidates;
}

void CBoxCreateDragOperation::Commit() {
  CPage* page = m_view->PageAt(m_start.x, m_start.y, false);
  if (!page) Qel::GenerateInternalError();
  const Qel::CRect imageRect = RegionOfBand(page, Qel::CRect(m_start.x, m_start.y, m_current.x, m_current.y));
  if (imageRect.IsRectEmpty()) return;
  // The constructor accepts only a CDocumentBoxView, so the cast holds.
  auto* view = static_cast<CDocumentBoxView*>(m_view);
  std::vector<CPageBlockBox*> candidates = CollectCandidates(view, page, imageRect);
  if (candidates.empty()) return;
  CMatchFieldList list(view, std::move(candidates), imageRect, page);
  // The list is a local that owns its entries, so the popup has to finish before Commit returns.
  list.Run();
  m_view->Invalidate();
}

// ---- the field list

std::vector<CPageBlockBox*> CMatchFieldList::SortedCandidates(std::vector<CPageBlockBox*> candidates) {
  // Sorting brings the blocks of one field together, which the loop below relies on. Being stable,
  // it keeps the collected order among them, so at equal depth the block of the drawn page wins
  // over those of other pages.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const CPageBlockBox* a, const CPageBlockBox* b) { return CaptionOf(a).Q() < CaptionOf(b).Q(); });
  // Of the blocks of one field the deepest stays; of equally deep ones the first.
  for (size_t i = candidates.size(); i-- > 1;) {
    if (CaptionOf(candidates[i]).Q() != CaptionOf(candidates[i - 1]).Q()) continue;
    // Going backwards, the survivor ends at i - 1 and meets its next neighbour there. Depths 0, 2,
    // 1 for one caption: 1 is dropped against 2, then 0 against 2, leaving the block of depth 2.
    if (DepthOf(candidates[i]) > DepthOf(candidates[i - 1]))
      candidates.erase(candidates.begin() + int(i) - 1);
    else
      candidates.erase(candidates.begin() + int(i));
  }
  return candidates;
}

CMatchFieldList::CMatchFieldList(CDocumentBoxView* view, std::vector<CPageBlockBox*> candidates,
                                 const Qel::CRect& imageRect, CPage* page)
    : CPopupList(106), m_view(view) {
  for (CPageBlockBox* box : SortedCandidates(std::move(candidates)))
    m_items.push_back(std::make_unique<CMatchFieldListItem>(view, box, imageRect, page));
}

CMatchFieldList::~CMatchFieldList() {
  // The popup holds plain pointers to the entries, so it is destroyed before them.
  if (IsWindow()) DestroyWindow();
}

void CMatchFieldList::Run() {
  Qel::CArray<CPopupListItem*> items;
  for (const auto& item : m_items) items.push_back(item.get());
  const QPoint at = QCursor::pos();
  if (!Create(m_view->GetSafeHwnd(), Qel::CRect(at.x(), at.y(), at.x() + 300, at.y() + 400), true, 1, items, -1))
    return;
  RunModal(true);
}

CMatchFieldListItem::CMatchFieldListItem(CDocumentBoxView* view, CPageBlockBox* box, const Qel::CRect& imageRect,
                                         CPage* page)
    : CPopupListItem(CaptionOf(box)), m_view(view), m_block(box->GetObject()), m_rect(imageRect), m_page(page) {}

void CMatchFieldListItem::Execute() {
  const Qel::CPtr<IBlock> block = Qel::CheckedCast<IBlock>(m_block);
  auto* page = AsDocumentPage(m_page);
  if (!page) Qel::GenerateInternalError();
  // The step opens before the edit, with the chosen block as the selection to go back to.
  CSelectionUndoStep step(m_view->GetUndoStack().Get(), m_view->GetSafeHwnd()->window(),
                          CSelectionUndoEvent::CSelection{m_block});
  block->SetPageRegion({m_rect}, page->GetEnginePage().Get());
  // The block of the page the region went to reads the field; its box is looked up again after the edit.
  const Qel::CPtr<IBlock> target =
      block->GetPage() == page->GetEnginePage()
          ? block
          : CPageBlockBox::FindBlockOf(page->GetEnginePage().Get(), block->GetTemplateBlock().Get());
  // When the chosen block belongs to another page, the target is this page's block for the same
  // template block, so the box to reread can differ from the one offered.
  auto* box =
      target ? dynamic_cast<CPageBlockBox*>(m_view->FindBoxByObject(Qel::CPtr<Qel::IObject>(target.Get()))) : nullptr;
  if (!box) return;
  const CSelectionUndoEvent::CSelection selection{Qel::CPtr<Qel::IObject>(target.Get())};
  // Rereading comes before Commit, so it falls within the undo step.
  box->Reread();
  step.Commit(selection, false);
}
