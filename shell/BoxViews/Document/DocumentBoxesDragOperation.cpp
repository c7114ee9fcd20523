/*
 * Turns a rectangle drawn on a document page into the region of a field, and sets how far selected
 * regions may be moved. Both the drawing drag and a selection band that changed nothing end in
 * CreateRegion, which converts the band to image pixels, collects the block boxes that could take
 * it and runs a modal popup of their fields. The chosen entry writes the region to the engine
 * block as an undo step and rereads the box that shows it. Pages are matched by their page
 * template, so a block of one page can supply the field for a region drawn on another.
 */
#include "BoxViews/Document/DocumentBoxesDragOperation.h"

#include "BoxViews/Document/PageBlockBox.h"
#include "BoxViews/Document/DocumentPage.h"
#include "BoxViews/Document/DocumentBoxView.h"
#include "BoxViews/Common/FieldCaptions.h"
#include "QelMessage.h"
#include "Tools/GDIStorage.h"
#include "Tools/SelectionUndo.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <functional>

using namespace FormsController;

namespace {

constexpr int kDefaultRegionWidth = 200;  // image pixels
constexpr int kDefaultRegionHeight = 50;
constexpr Qel::CSize kPopupSize(300, 400);

CDocumentPage* AsDocumentPage(CPage* page) { return dynamic_cast<CDocumentPage*>(page); }

Qel::CUnicodeString CaptionOf(const CPageBlockBox* box) {
  Qel::CPtr<ITemplateNode> field = box->GetBlock()->GetTemplateNode();
  return GetTemplateNodeCaption(field.Get());
}

// Counts the blocks above this one. A block at page level has no parent block and gives 0, one
// inside a group 1, one inside a group of that group 2.
int DepthOf(const CPageBlockBox* box) {
  int depth = 0;
  for (Qel::CPtr<IBlock> b = box->GetBlock()->GetParentBlock(); b; b = b->GetParentBlock()) ++depth;
  return depth;
}

// Looks at direct children only; CollectCandidates decides which deeper levels are searched as
// well.
void AddRegionless(const CBox* parent, std::vector<CPageBlockBox*>& candidates) {
  for (int i = 0; i < parent->GetChildCount(); ++i)
    if (auto* box = dynamic_cast<CPageBlockBox*>(parent->GetChild(i)); box && !box->GetBlock()->HasRegion())
      candidates.push_back(box);
}

}  // namespace

// ---- drawing a region

CBoxCreateDragOperation::CBoxCreateDragOperation(CDocumentBoxView* view, const Qel::CPoint& start)
    : CBoxDragOperation(view, start) {}

// Tests the drawn page first and scans the other pages only when it has no hidden blocks. A true
// result does not promise an entry: hidden blocks may lie deeper than CollectCandidates looks for
// this rectangle, so CreateRegion still checks for an empty list.
bool CBoxCreateDragOperation::AcceptsRegions(CDocumentBoxView* view, CPage* start) {
  auto* page = AsDocumentPage(start);
  if (!page) return false;
  if (page->HasHiddenBlocks()) return true;
  const int64_t pageTemplate = page->GetEnginePage()->GetPageTemplate();
  for (int i = 0; i < view->GetPageCount(); ++i)
    if (auto* other = AsDocumentPage(view->GetPage(i));
        other && other != page && other->HasHiddenBlocks() && other->GetEnginePage()->GetPageTemplate() == pageTemplate)
      return true;
  return false;
}

bool CBoxCreateDragOperation::CanBegin() {
  return AcceptsRegions(static_cast<CDocumentBoxView*>(m_view), m_view->PageAt(m_start.x, m_start.y, false));
}

Qel::CUnicodeString CBoxCreateDragOperation::GetCursorName() { return CanBegin() ? "PM_ADD_REGION" : "PM_STOPCURSOR"; }

void CBoxCreateDragOperation::OnBeginDrag() { m_view->DeselectAll(); }

// The drag is confined to the page it started on, which lets Commit take the page from the start
// point alone. Without a page there the rectangle is empty.
void CBoxCreateDragOperation::GetActiveRect(Qel::CRect& rect) {
  CPage* page = m_view->PageAt(m_start.x, m_start.y, false);
  rect = page ? page->GetRect() : Qel::CRect();
}

Qel::CUnicodeString CBoxCreateDragOperation::GetPrompt() { return Qel::CMessage("MSG_SH_MATCH_FIELD_PROMPT"); }

Qel::CUnicodeString CBoxCreateDragOperation::GetAdvancedPrompt() {
  CPage* page = m_view->GetCurrentPage();
  if (!page) Qel::GenerateInternalError();
  // Absolute differences keep the shown size positive when the pointer is dragged up or to the
  // left.
  const Qel::CSize band(std::abs(m_current.x - m_start.x), std::abs(m_current.y - m_start.y));
  return GetSizeInMillimetres(page, page->ViewToImage(band));
}

// Normalizing comes first, because a band dragged up or left has negative extents and would
// otherwise pass for one below 1 pixel.
Qel::CRect CBoxCreateDragOperation::RegionOfBand(CPage* page, Qel::CRect band) {
  band.NormalizeRect();
  const Qel::CRect pageRect = page->GetRect();
  const Qel::CSize grown = page->ImageToView(Qel::CSize(kDefaultRegionWidth, kDefaultRegionHeight));
  // The default size is scaled to view units before it is added. If 200 image pixels show as 100
  // and the page ends at 600, a plain click at 550 gives a band from 550 to 600, and a click at
  // 300 one from 300 to 400.
  if (band.Width() < 1) band.right = std::min(band.left + grown.cx, pageRect.right);
  if (band.Height() < 1) band.bottom = std::min(band.top + grown.cy, pageRect.bottom);
  if (band.Width() < 1 || band.Height() < 1) return Qel::CRect();
  return page->ViewToImage(band);
}

// The page must be a document page, since its engine page is used without a check; CreateRegion
// makes sure of that beforehand.
std::vector<CPageBlockBox*> CBoxCreateDragOperation::CollectCandidates(CDocumentBoxView* view, CPage* page,
                                                                       const Qel::CRect& imageRect) {
  std::vector<CPageBlockBox*> candidates;
  // On this page, also inside the blocks with a region that hold the whole rectangle.
  std::function<void(const CBox*)> collect = [&](const CBox* parent) {
    AddRegionless(parent, candidates);
    for (int i = 0; i < parent->GetChildCount(); ++i) {
      const CBox* child = parent->GetChild(i);
      auto* box = dynamic_cast<const CPageBlockBox*>(child);
      // A child whose region does not hold the whole rectangle is skipped with everything below
      // it. For a group spanning 0 to 100, a rectangle from 10 to 50 opens the group, one from 10
      // to 120 does not. Tables are excluded both by box kind and by block type.
      if (box && box->GetBlock()->HasRegion() && box->GetKind() != CBox::BK_Table &&
          box->GetBlock()->GetBlockType() != TBT_Table &&
          box->GetRegion().GetRects().ContainsList(CRectList(imageRect)))
        collect(child);
    }
  };
  collect(page->GetRootBox());
  const int64_t pageTemplate = AsDocumentPage(page)->GetEnginePage()->GetPageTemplate();
  for (int i = 0; i < view->GetPageCount(); ++i)
    if (auto* other = AsDocumentPage(view->GetPage(i));
        other && other != page && other->GetEnginePage()->GetPageTemplate() == pageTemplate)
      AddRegionless(other->GetRootBox(), candidates);
  return candidates;
}

void CBoxCreateDragOperation::CreateRegion(CDocumentBoxView* view, CPage* page, const Qel::CRect& drawn) {
  if (!AsDocumentPage(page)) return;
  const Qel::CRect imageRect = RegionOfBand(page, drawn);
  if (imageRect.IsRectEmpty()) return;
  std::vector<CPageBlockBox*> candidates = CollectCandidates(view, page, imageRect);
  if (candidates.empty()) return;
  {
    // The inner scope destroys the list, and with it the popup window, before the view is
    // repainted.
    CMatchFieldList list(view, std::move(candidates), imageRect, page);
    list.RunModal(true);
  }
  // The popup has run its own message loop by now, so the view's window is checked again before it
  // is used.
  if (view->IsWindow()) view->Invalidate(false);
}

void CBoxCreateDragOperation::Commit() {
  CPage* page = m_view->PageAt(m_start.x, m_start.y, false);
  if (!page) Qel::GenerateInternalError();
  CreateRegion(static_cast<CDocumentBoxView*>(m_view), page,
               Qel::CRect(m_start.x, m_start.y, m_current.x, m_current.y));
}

// ---- the band of the select tool

CDocBoxSelectOperation::CDocBoxSelectOperation(CDocumentBoxView* view, const Qel::CPoint& start, unsigned flags)
    : CBoxSelectOperation(view, start, flags) {}

void CDocBoxSelectOperation::OnBeginDrag() {
  CBoxSelectOperation::OnBeginDrag();
  // Counted after the base class has begun the drag, so whatever that does to the selection is
  // already part of the number Commit compares with.
  m_selectedCount = m_view->GetSelectedCount();
}

void CDocBoxSelectOperation::Commit() {
  CBoxSelectOperation::Commit();
  if (m_view->GetSelectedCount() != m_selectedCount) return;
  CPage* page = m_view->PageAt(m_start.x, m_start.y, false);
  // A band that ends on another page or outside all pages draws no region.
  if (!page || m_view->PageAt(m_current.x, m_current.y, false) != page) return;
  CBoxCreateDragOperation::CreateRegion(static_cast<CDocumentBoxView*>(m_view), page,
                                        Qel::CRect(m_start.x, m_start.y, m_current.x, m_current.y));
}

// ---- moving regions

CDocumentBoxMoveOperation::CDocumentBoxMoveOperation(CDocumentBoxView* view, const Qel::CPoint& start)
    : CBoxMoveOperation(view, start, false) {}

Qel::CRect CDocumentBoxMoveOperation::GetMoveLimit(CBox* box) {
  // The empty limit leaves the box to its selected ancestor, which is the one being moved.
  if (box->IsAnyParentSelected()) return {};
  Qel::CRect limit;
  auto* blockBox = dynamic_cast<CPageBlockBox*>(box);
  auto* page = AsDocumentPage(box->GetPage());
  // A block on the page itself lies in the page template's own block: the engine gives it no parent block.
  if (blockBox && page && box->GetKind() != CBox::BK_Table && !blockBox->GetBlock()->GetParentBlock()) {
    const Qel::CPtr<IPage> enginePage = page->GetEnginePage();
    const Qel::CPtr<IDocument> document = enginePage->GetDocument();
    const Qel::CPtr<IDocumentPages> pages = document ? document->GetPages() : nullptr;
    for (int i = 0; pages && i < pages->GetCount(); ++i) {
      const Qel::CPtr<IPage> other = pages->GetAt(i);
      // A page template of 0 never matches, so pages without one do not count as partners for a
      // move.
      if (other != enginePage && other->GetPageTemplate() != 0 &&
          other->GetPageTemplate() == enginePage->GetPageTemplate()) {
        GetActiveRect(limit);
        return limit;
      }
    }
  }
  if (!box->GetParent()) Qel::GenerateInternalError();
  // All other boxes, tables included, stay within the rectangle of their parent box.
  box->GetParent()->GetViewRect(limit, false);
  return limit;
}

// ---- the field list

int CMatchFieldList::GetBlockTypeImage(int blockType) {
  switch (blockType) {
  case 0:
    return 10;
  case 1:
    return 11;
  case 2:
    return 6;
  case 3:
    return 5;
  case 4:
  case 11:
    return 9;
  case 5:
    return 8;
  case 6:
    return 4;
  case 7:
  case 12:
    return 12;
  case 8:
    return 7;
  case 9:
    return 3;
  default:
    // A block type without a case raises an internal error as soon as its field is put in the
    // list, so a new type needs an image here first.
    Qel::GenerateInternalError();
  }
}

std::vector<CPageBlockBox*> CMatchFieldList::SortedCandidates(std::vector<CPageBlockBox*> candidates) {
  // Captions compare exactly, code unit by code unit: "alpha" and "Alpha" are two fields.
  std::stable_sort(candidates.begin(), candidates.end(), [](const CPageBlockBox* a, const CPageBlockBox* b) {
    return QString::compare(CaptionOf(a).Q(), CaptionOf(b).Q(), Qt::CaseSensitive) < 0;
  });
  // Of the blocks of one field the deepest stays; of equally deep ones the first.
  for (size_t i = candidates.size(); i-- > 1;) {
    if (CaptionOf(candidates[i]).Q() != CaptionOf(candidates[i - 1]).Q()) continue;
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
  // The images of the block types, in the order of the definition-tree strip.
  m_images.Create(16, 16, 33, 0, 1);
  const CGdiStorage& storage = GetGdiStorage();
  // GetBlockTypeImage returns positions in this list, so the images must be added in storage
  // order.
  for (int i = 0; i < storage.GetImageCount(); ++i)
    if (Wex::HICON icon = storage.GetImageHandle(i)) m_images.AddImage(icon->toImage());
  for (CPageBlockBox* box : SortedCandidates(std::move(candidates))) {
    auto item = std::make_unique<CMatchFieldListItem>(view, box, imageRect, page);
    m_items.push_back(std::move(item));
  }
  Qel::CArray<CPopupListItem*> items;
  // The popup gets plain pointers; m_items owns the entries and has to keep them while the window
  // exists.
  for (const auto& item : m_items) items.push_back(item.get());
  const QPoint at = QCursor::pos();
  if (!Create(m_view->GetSafeHwnd(), Qel::CRect(Qel::CPoint(at.x(), at.y()), kPopupSize), false, 1, items, -1,
              &m_images))
    return;
  // Near the screen's bottom or right edge the popup opens above or to the left of the pointer.
  QWidget* popup = GetSafeHwnd();
  QScreen* screen = QGuiApplication::screenAt(popup->geometry().center());
  // The popup's centre can lie outside every screen when the pointer is near an edge; the primary
  // screen is used then.
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen) {
    const QRect monitor = screen->geometry();
    QRect placed = popup->geometry();
    // On a screen whose last row is 1079, a popup 400 high with its top at 900 would end at 1299,
    // so it moves up to 500.
    if (placed.bottom() > monitor.bottom()) placed.translate(0, -placed.height());
    if (placed.right() > monitor.right()) placed.translate(-placed.width(), 0);
    popup->move(placed.topLeft());
  }
}

CMatchFieldList::~CMatchFieldList() {
  // The window is destroyed here because the members, among them the entries it shows, are
  // released after this body.
  if (IsWindow()) DestroyWindow();
}

CMatchFieldListItem::CMatchFieldListItem(CDocumentBoxView* view, CPageBlockBox* box, const Qel::CRect& imageRect,
                                         CPage* page)
    : CPopupListItem(CaptionOf(box)), m_view(view), m_block(box->GetObject()), m_rect(imageRect), m_page(page) {
  const int image = CMatchFieldList::GetBlockTypeImage(box->GetBlock()->GetBlockType());
  m_image = m_selectedImage = image;
}

void CMatchFieldListItem::Execute() {
  const Qel::CPtr<IBlock> block = Qel::CheckedCast<IBlock>(m_block);
  auto* page = AsDocumentPage(m_page);
  if (!page) Qel::GenerateInternalError();
  const Qel::CPtr<IPage> enginePage = page->GetEnginePage();
  // Begun with the chosen block as the selection before anything changes; the selection afterwards
  // is passed to Commit below.
  CSelectionUndoStep step(m_view->GetUndoStack().Get(), m_view->GetSafeHwnd()->window(),
                          CSelectionUndoEvent::CSelection{m_block});
  // The rectangle is in image pixels of the drawn page, so that page is passed along even when the
  // block belongs to another one.
  block->SetPageRegion({m_rect}, enginePage.Get());
  // A block of another page hands the region to the block of its field on this page.
  const Qel::CPtr<IBlock> target = block->GetPage() == enginePage
                                       ? block
                                       : CPageBlockBox::FindBlockOf(enginePage.Get(), block->GetTemplateBlock().Get());
  // For a table, the row is matched at the middle of the drawn rectangle: 100 to 300 across and 40
  // to 90 down gives the point 200, 65.
  if (target && target->GetBlockType() == TBT_Table)
    if (auto* table = dynamic_cast<ITableBlock*>(target.Get())) table->MatchRowAt(m_rect.CenterPoint());
  // The box is looked up only now, from the target block, because the target may lie on a
  // different page than the box that was listed.
  auto* box =
      target ? dynamic_cast<CPageBlockBox*>(m_view->FindBoxByObject(Qel::CPtr<Qel::IObject>(target.Get()))) : nullptr;
  if (!box) return;
  const CSelectionUndoEvent::CSelection selection{Qel::CPtr<Qel::IObject>(target.Get())};
  box->Reread();
  step.Commit(selection, false);
}
