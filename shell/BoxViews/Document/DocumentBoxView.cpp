/*
 * Shows a document's pages as boxes and keeps them in step with the engine's page collection.
 * SetPageCollection builds the pages and subscribes the view; the collection's reports then add,
 * remove, rebuild or reorder them. SelectFields sets a highlight flag that DrawOverlay reads and
 * the next selection change clears. Moves change engine blocks inside one undo step and may
 * rebuild boxes, so boxes are looked up again by their objects. The frame creates the view and its
 * tool bar and drives the idle update, which serves deferred page requests and edit marks.
 */
#include "BoxViews/Document/DocumentBoxView.h"

#include "BoxViews/Document/PageBlockBox.h"
#include "BoxViews/Document/PageTableBox.h"
#include "BoxViews/Common/BoxesDragOperation.h"
#include "BoxViews/Document/DocumentBoxesDragOperation.h"
#include "BoxViews/Document/DocumentPage.h"
#include "BoxViews/Common/BoxesTool.h"
#include "BoxViews/Document/DocumentTableTools.h"
#include "BoxViews/Common/FieldCaptions.h"
#include "Services/DocumentEditorSettings.h"
#include "EngineDefinitions.h"
#include "EngineFieldLanguages.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "Tools/GDIStorage.h"
#include "Tools/ModifierKeys.h"
#include "Tools/SelectionUndo.h"
#include "WexMenu.h"
#include "WexStatusBar.h"

#include <functional>

using namespace FormsController;

namespace {

Qel::CRect ViewRectOf(const CBox* box, bool withMargins = false) {
  Qel::CRect rect;
  box->GetViewRect(rect, withMargins);
  return rect;
}

// Lists a block before the blocks inside it. The box passed in is not listed itself, so MoveToPage
// moves its block separately.
void CollectBlocks(const CBox* box, std::vector<Qel::CPtr<IBlock>>& blocks) {
  for (int i = 0; i < box->GetChildCount(); ++i) {
    const CBox* child = box->GetChild(i);
    if (auto* block = dynamic_cast<IBlock*>(child->GetObject().Get())) blocks.emplace_back(block);
    CollectBlocks(child, blocks);
  }
}

// The children are read again by index after each visit, so the visitor must not add or remove
// boxes.
void ForEachBox(CBox* box, const std::function<void(CBox*)>& visit) {
  for (int i = 0; i < box->GetChildCount(); ++i) {
    visit(box->GetChild(i));
    ForEachBox(box->GetChild(i), visit);
  }
}

// Only the direct parent counts; a null box, a root box or a box nested deeper gives null.
CPageTableBox* TableParentOf(const CBox* box) {
  return box && box->GetParent() ? dynamic_cast<CPageTableBox*>(box->GetParent()) : nullptr;
}

// The engine page that holds an object: the page itself, or the page of a block.
Qel::CPtr<IPage> EnginePageOf(Qel::IObject* object) {
  if (auto* page = dynamic_cast<IPage*>(object)) return Qel::CPtr<IPage>(page);
  if (auto* block = dynamic_cast<IBlock*>(object)) return block->GetPage();
  return {};
}

// A null icon clears the pane; a UI object that is not a status pane is left alone.
void SetPaneIcon(Wex::CCmdUI* ui, Wex::HICON icon) {
  if (auto* pane = dynamic_cast<Wex::CStatusPaneCmdUI*>(ui)) pane->SetIcon(icon ? QIcon(*icon) : QIcon());
}

Qel::CSetup<bool>& DrawOnlyEditedBoxSetup() {
  static Qel::CSetup<bool> setup("Shell\\Options", "DrawOnlyEditedBox", false);
  return setup;
}

}  // namespace

// ---- tools

CDocBoxSelectTool::CDocBoxSelectTool(CDocumentBoxView* view) : CBoxSelectTool(view) {}

// The cast holds because the constructor accepts nothing but a CDocumentBoxView.
std::unique_ptr<CDragOperation> CDocBoxSelectTool::CreateBandOperation(const Qel::CPoint& point, unsigned flags) {
  return std::make_unique<CDocBoxSelectOperation>(static_cast<CDocumentBoxView*>(m_view), point, flags);
}

CBoxCreateTool::CBoxCreateTool(CDocumentBoxView* view) : CBoxTool(view, kCommandId) {}

// On top of the base's condition there must be something to work on: a shown table or a page with
// hidden blocks. The table count is asked first and spares the walk through the pages.
bool CBoxCreateTool::IsAvailable() {
  if (!CBoxTool::IsAvailable()) return false;
  if (static_cast<CDocumentBoxView*>(m_view)->GetShownTablesCount() > 0) return true;
  for (int i = 0; i < m_view->GetPageCount(); ++i)
    if (auto* page = dynamic_cast<CDocumentPage*>(m_view->GetPage(i)); page && page->HasHiddenBlocks()) return true;
  return false;
}

std::unique_ptr<CClickOperation> CBoxCreateTool::CreateClickOperation(const Qel::CPoint& point, unsigned flags,
                                                                      CBox* box) {
  const bool toggle = (flags & MKF_Control) != 0;
  // A press on the table box itself and one on a box directly inside it both lead to the table.
  CPageTableBox* table =
      box && box->GetKind() == CBox::BK_Table ? static_cast<CPageTableBox*>(box) : TableParentOf(box);
  if (!table) return std::make_unique<CBoxActivateOperation>(m_view, point, toggle);

  // Over a table: its separators and matching, unless the box's own drag (a handle, a line) takes the press.
  bool dragTakesPress = false;
  // A null result has two meanings, told apart by dragTakesPress: the press belongs to a drag, or
  // the table has no use for it and the click activates the box as elsewhere.
  if (std::unique_ptr<CClickOperation> own =
          CreateTableCreateToolClick(static_cast<CDocumentBoxView*>(m_view), point, flags, box, &dragTakesPress))
    return own;
  if (dragTakesPress) return nullptr;
  return std::make_unique<CBoxActivateOperation>(m_view, point, toggle);
}

// The order sets the priority: the drag the box itself offers, the table's drag, a part change,
// and last the drawing of a new region. The final case takes every press left over, so the result
// is never null.
std::unique_ptr<CDragOperation> CBoxCreateTool::CreateDragOperation(const Qel::CPoint& point, unsigned flags,
                                                                    CBox* box) {
  if (box)
    if (std::unique_ptr<CDragOperation> own = box->CreateDragOperationAt(point, flags)) return own;
  if (std::unique_ptr<CDragOperation> table =
          CreateTableCreateToolDrag(static_cast<CDocumentBoxView*>(m_view), point, box))
    return table;
  // The part change applies to the one selected box, which need not be the box under the pointer.
  if ((flags & (MKF_Shift | MKF_Alt)) && m_view->GetSelectedCount() == 1) {
    CBox* selected = m_view->GetSelectedBox(0);
    if (selected->CanChangeParts()) return std::make_unique<CBoxPartChangeOperation>(m_view, point, selected);
  }
  return std::make_unique<CBoxCreateDragOperation>(static_cast<CDocumentBoxView*>(m_view), point);
}

// ---- the view

CDocumentBoxView::CDocumentBoxView(IDocumentBoxViewHost* owner, CBoxViewSettings* settings)
    : CBoxView(settings), m_owner(owner) {
  // The view is owned by its frame; the count held here keeps the engine's hold during a report from deleting it.
  AddRef();
  AddTool(std::make_unique<CDocBoxSelectTool>(this));
  AddTool(std::make_unique<CBoxCreateTool>(this));
  AddDocumentTableTools(this);
}

// Each call must answer an earlier increment. CBoxCreateTool::IsAvailable relies on the count, so
// going below zero is an internal error.
void CDocumentBoxView::DecrementShownTables() {
  if (m_shownTables <= 0) Qel::GenerateInternalError();
  --m_shownTables;
}

CDocumentBoxView::~CDocumentBoxView() {
  // The host should have cleared the view; a view it forgot must not stay subscribed.
  if (m_pages) m_pages->Unadvise(this);
  m_objectToShow.Release();
  m_pages.Release();
  m_editMarks.clear();
  // Removed here, while this class's part of the view still exists, because each CDocumentPage was
  // given a pointer to it.
  RemoveAllPages();
}

QWidget* CDocumentBoxView::TopLevelWindow() const { return GetSafeHwnd() ? GetSafeHwnd()->window() : nullptr; }

void CDocumentBoxView::AddPages() {
  for (int i = 0; i < m_pages->GetCount(); ++i) InsertPage(std::make_unique<CDocumentPage>(this, m_pages->GetAt(i)));
}

// Null detaches the view, and the collection it already has changes nothing. To switch to another
// collection the caller must pass null first; replacing one directly is an internal error.
void CDocumentBoxView::SetPageCollection(const Qel::CPtr<IDocumentPages>& pages) {
  if (!pages) {
    if (!m_pages) {
      // Pages exist only together with a collection.
      if (GetPageCount() > 0) Qel::GenerateInternalError();
      return;
    }
    // The running tool operation and the selection can refer to boxes, so both end before the
    // pages are removed.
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
  // Set before AddPages, which reads the collection from this member.
  m_pages = pages;
  AddPages();
  m_pages->Advise(this, 0);
  UpdateLayout();
  if (GetPageCount() > 0) ShowPage(GetPage(0), true);
  ActivateFirstAvailableTool();
}

// Only notes the request; the next OnIdleUpdate carries it out. A second request before then
// replaces the first.
void CDocumentBoxView::ShowObjectPage(const Qel::CPtr<Qel::IObject>& object) { m_objectToShow = object; }

// The index is the place in the engine's collection, not in the view. A page outside it, or no
// collection, gives -1; an object that is no page is an internal error.
int CDocumentBoxView::GetPageIndex(const Qel::CPtr<Qel::IObject>& object) const {
  auto* page = dynamic_cast<IPage*>(object.Get());
  if (!page) Qel::GenerateInternalError();
  for (int i = 0; m_pages && i < m_pages->GetCount(); ++i)
    if (m_pages->GetAt(i).Get() == page) return i;
  return -1;
}

Qel::CPtr<IUndoStack> CDocumentBoxView::GetUndoStack() const {
  // The first page stands for the whole collection, so without pages there is no stack.
  if (!m_pages || m_pages->GetCount() == 0) return {};
  // Edits of documents are recorded on their batch's stack: the project's, or a test batch's own.
  Qel::CPtr<IBatch> batch = m_pages->GetAt(0)->GetBatch();
  if (!batch) return {};
  return Qel::CheckedCast<IUndoable>(batch)->GetUndoStack();
}

// ---- idle update and edit marks

void CDocumentBoxView::OnIdleUpdate() {
  CBoxView::OnIdleUpdate();
  if (m_objectToShow) {
    // The member is emptied before the page is shown, so a request made meanwhile is kept for the
    // next idle update. An object with no page in this view is dropped silently.
    const Qel::CPtr<Qel::IObject> object = std::move(m_objectToShow);
    m_objectToShow.Release();
    if (Qel::CPtr<IPage> page = EnginePageOf(object.Get()))
      if (CPage* shown = FindPageByObject(Qel::CPtr<Qel::IObject>(page.Get()))) ShowPage(shown, true);
  }
  UpdateEditMarks();
}

// Null for a mark whose page is not in this view's collection; the callers then skip the mark.
CPage* CDocumentBoxView::PageOfMark(const CEditMark& mark) const {
  const Qel::CPtr<IPage> page = EnginePageOf(mark.object);
  if (!page || !m_pages || GetPageIndex(Qel::CPtr<Qel::IObject>(page.Get())) < 0) return nullptr;
  return FindPageByObject(Qel::CPtr<Qel::IObject>(page.Get()));
}

void CDocumentBoxView::InvalidateMark(const CEditMark& mark, bool scrollTo) {
  CPage* page = PageOfMark(mark);
  if (!page || !IsWindow()) return;
  Qel::CRect rect = page->ImageToView(mark.rect);
  // The same pixel of growth as in DrawOverlay, so the repainted area covers the whole drawn mark.
  rect.InflateRect(1, 1);
  if (scrollTo) ScrollToRect(rect);
  // Converted only after scrolling, because the client position depends on the scroll position.
  const Qel::CRect client = ContentToClient(rect);
  InvalidateRect(&client, false);
}

// Runs at every idle update, so an unchanged list returns early and repaints nothing. Without a
// form view the list is empty, which removes the old marks.
void CDocumentBoxView::UpdateEditMarks() {
  std::vector<CEditMark> marks;
  if (m_owner && m_owner->HasFormView()) marks = m_owner->GetFocusedFieldMarks();
  if (marks == m_editMarks) return;
  // The old marks are invalidated while the member still holds them; otherwise their places would
  // stay painted.
  for (const CEditMark& mark : m_editMarks) InvalidateMark(mark, false);
  m_editMarks = std::move(marks);
  // All new marks are repainted, but only the last is scrolled to: of three marks, the one with i
  // = 2.
  for (size_t i = 0; i < m_editMarks.size(); ++i) InvalidateMark(m_editMarks[i], i + 1 == m_editMarks.size());
}

// ---- drawing

bool CDocumentBoxView::GetDrawOnlyEditedBox() { return DrawOnlyEditedBoxSetup().Get(); }

void CDocumentBoxView::SetDrawOnlyEditedBox(bool on) { DrawOnlyEditedBoxSetup().Set(on); }

bool CDocumentBoxView::AreAllBoxesDrawn() const { return !GetDrawOnlyEditedBox(); }

void CDocumentBoxView::DrawOverlay(Wex::HDC dc) {
  const CBlockColorSettings& colors = CBlockColorSettings::Get();
  if (m_fieldsHighlighted) {
    // The highlight lives only as long as the selection that SelectFields made, so an empty
    // selection here breaks that rule.
    if (GetSelectedCount() == 0) Qel::GenerateInternalError();
    // With only the edited boxes shown, the highlighted ones are drawn here.
    if (!AreAllBoxesDrawn())
      for (int i = 0; i < GetSelectedCount(); ++i) GetSelectedBox(i)->DrawIfVisible(dc);
  }
  Wex::CBrush markBrush(colors.HighlightColor.Get());
  Wex::CPen markPen(Wex::PS_SOLID, 1, colors.HighlightBorderColor.Get());
  Wex::HBRUSH oldBrush = dc->SelectObject(&markBrush);
  Wex::HPEN oldPen = dc->SelectObject(&markPen);
  // The mode combines pen and image colours bit by bit with AND: white (255) takes the highlight
  // colour, black (0) stays black. It also applies to the halo below.
  const int oldRop = dc->SetROP2(Wex::R2_MASKPEN);
  // The mask pen leaves the image visible under the highlight colour.
  for (const CEditMark& mark : m_editMarks)
    if (CPage* page = PageOfMark(mark)) {
      Qel::CRect rect = page->ImageToView(mark.rect);
      rect.InflateRect(1, 1);
      dc->Rectangle(rect);
    }
  if (m_fieldsHighlighted) {
    // A halo of 20 pixels around each highlighted field that leaves the field's own area untouched.
    Qel::CRect clip;
    dc->GetClipBox(&clip);
    const int saved = dc->SaveDC();
    // The areas of all selected boxes are cut out before any halo is drawn, so the halo of one
    // field does not tint a highlighted neighbour.
    for (int i = 0; i < GetSelectedCount(); ++i) {
      CBox* box = GetSelectedBox(i);
      for (const Qel::CRect& r : box->GetRegion().GetRects()) {
        Qel::CRect rect = box->GetPage()->ImageToView(r);
        // GDI leaves out a rectangle's right and bottom edge; the extra pixel covers the last
        // column and row of the field too.
        rect.right += 1;
        rect.bottom += 1;
        Qel::CRect visible;
        if (!visible.IntersectRect(rect, clip)) continue;
        if (dc->ExcludeClipRect(visible) == Wex::RGN_ERROR) Qel::GenerateInternalError();
      }
    }
    Wex::CBrush haloBrush(colors.HighlightBlockColor.Get());
    Wex::CPen haloPen(Wex::PS_SOLID, 1, colors.HighlightBlockColor.Get());
    dc->SelectObject(&haloBrush);
    dc->SelectObject(&haloPen);
    for (int i = 0; i < GetSelectedCount(); ++i) {
      const Qel::CRect rect = ViewRectOf(GetSelectedBox(i));
      // The margin is the one SelectFields gives each box as extra room, so both have to stay
      // equal.
      dc->RoundRect(rect.left - kHighlightMargin, rect.top - kHighlightMargin, rect.right + kHighlightMargin + 1,
                    rect.bottom + kHighlightMargin + 1, 20, 20);
    }
    // Brings back the old clipping and also deselects the halo brush and pen before they go out of
    // scope.
    dc->RestoreDC(saved);
  }
  // The mark brush and pen are local as well, so the old objects must be back in the device
  // context on return.
  dc->SetROP2(oldRop);
  dc->SelectObject(oldPen);
  dc->SelectObject(oldBrush);
}

// ---- selection

void CDocumentBoxView::SelectFields(ITemplateNode* field) {
  if (!field) Qel::GenerateInternalError();
  DeselectAll();
  // The field's blocks in the order of the pages.
  std::vector<Qel::CPtr<IBlock>> blocks;
  for (int p = 0; p < GetPageCount(); ++p) {
    std::vector<Qel::CPtr<IBlock>> onPage;
    CollectBlocks(GetPage(p)->GetRootBox(), onPage);
    // Fields are compared by identity: the block must refer to this very node, not to one of the
    // same name.
    for (auto& block : onPage)
      if (block->GetTemplateNode().Get() == field) blocks.push_back(std::move(block));
  }
  std::vector<CBox*> selected;
  Qel::CRect all;
  for (size_t i = 0; i < blocks.size(); ++i) {
    // A block may have no box, or one that is not active; it is passed over and the others are
    // still selected.
    CBox* box = FindBoxByObject(Qel::CPtr<Qel::IObject>(blocks[i].Get()));
    if (!box || !box->IsActive()) continue;
    box->SetSelected(true);
    selected.push_back(box);
    if (i == 0) ShowPage(box->GetPage(), false);
    all.UnionRect(all, ViewRectOf(box, true));
  }
  if (selected.empty()) {
    if (!all.IsRectEmpty()) ScrollToRect(all);
    return;
  }
  ScrollToSelection();
  // Set only after all boxes are selected, because OnBoxSelectionChanged clears the flag and the
  // margins at each change of the selection.
  m_fieldsHighlighted = true;
  for (CBox* box : selected) box->SetExtraMargin(kHighlightMargin);
}

// Any change of the selection ends the highlight of SelectFields. The flag is cleared before the
// margins, and the table around a changed cell is told after the base class has done its part.
void CDocumentBoxView::OnBoxSelectionChanged(CBox* box) {
  if (m_fieldsHighlighted) {
    m_fieldsHighlighted = false;
    // The box that changed may have left the selection already: every box loses its halo room.
    for (int p = 0; p < GetPageCount(); ++p)
      ForEachBox(GetPage(p)->GetRootBox(), [](CBox* b) {
        if (b->GetExtraMargin() != 0) b->SetExtraMargin(0);
      });
  }
  CBoxView::OnBoxSelectionChanged(box);
  if (CPageTableBox* table = TableParentOf(box)) table->OnCellSelectionChanged(box);
}

// A click beside all boxes clears the selection, but with toggle it leaves it alone, so a missed
// Control click loses nothing.
void CDocumentBoxView::SelectBoxAt(int x, int y, bool toggle) {
  CBox* box = BoxAt(x, y);
  if (!box) {
    if (!toggle) DeselectAll();
    return;
  }
  if (box->GetKind() == CBox::BK_Table) {
    // A table gets the position as well, since it picks the part to select by itself.
    static_cast<CPageTableBox*>(box)->SelectAt(x, y, toggle);
    return;
  }
  // Shift on a cell only adds: a cell already selected stays selected, and the others are kept.
  if (TableParentOf(box) && (GetModifierKeyFlags() & MKF_Shift)) {
    box->SetSelected(true);
    return;
  }
  if (!toggle)
    SelectOnly(box);
  else
    box->SetSelected(!box->IsSelected());
}

std::unique_ptr<CDragOperation> CDocumentBoxView::CreateMoveOperation(int x, int y) {
  if (GetSelectedCount() == 0) return nullptr;
  return std::make_unique<CDocumentBoxMoveOperation>(this, Qel::CPoint(x, y));
}

// ---- context menus

void CDocumentBoxView::ShowContextMenu(int x, int y) {
  if (GetSelectedCount() == 0) {
    CBoxView::ShowContextMenu(x, y);
    return;
  }
  auto* owner = dynamic_cast<Wex::CFrameWindow*>(Wex::CWindow::FromHandlePermanent(GetTopLevelParent()));
  // The position arrives in screen coordinates and goes through client to content coordinates,
  // which BoxAt expects. Without a window it is taken as a client position.
  const Qel::CPoint client = IsWindow() ? Qel::CPoint(GetSafeHwnd()->mapFromGlobal(QPoint(x, y))) : Qel::CPoint(x, y);
  const Qel::CPoint point = ClientToContent(client);
  CBox* box = BoxAt(point.x, point.y);
  if (CPageTableBox* table = TableParentOf(box)) {
    Wex::CMenu menu;
    menu.LoadPopup("IDR_PM_DOCUMENT_VIEW_COLUMN_LOCAL", 0);
    // With TPM_RETURNCMD the choice is returned instead of sent, and a dismissed menu returns 0.
    // Row and column selection can thus be done here, while other commands are posted to the
    // owner.
    const Wex::UINT command = menu.TrackPopupMenu(Wex::TPM_RETURNCMD, Qel::CPoint(x, y), owner);
    if (command == ID_SELECT_COLUMN || command == ID_SELECT_ROW) {
      // The cell's centre, taken before the selection changes, names the column or row wherever in
      // the cell the pointer was.
      const Qel::CPoint centre = ViewRectOf(box).CenterPoint();
      // Read once the menu has closed, so Control counts at the moment of the choice: it adds the
      // table to the selection instead of replacing it.
      if (GetModifierKeyFlags() & MKF_Control)
        table->SetSelected(true);
      else
        SelectOnly(table);
      if (command == ID_SELECT_COLUMN) {
        // Rows are cleared before a column is selected, and columns before a row, so the command
        // leaves only one direction selected.
        table->ClearSelectedRows();
        table->SelectColumnAt(centre.x, centre.y, false);
      } else {
        table->ClearSelectedColumns();
        table->SelectRowAt(centre.x, centre.y, false);
      }
    } else if (command != 0 && owner) {
      owner->PostMessage(Wex::WM_COMMAND, command, 0);
    }
    return;
  }
  Wex::CMenu menu;
  menu.LoadPopup("IDR_PM_DOCUMENT_VIEW_BOX_LOCAL", 0);
  // Without TPM_RETURNCMD the menu sends the chosen command to the owner itself.
  menu.TrackPopupMenu(Wex::TPM_RIGHTBUTTON, Qel::CPoint(x, y), owner);
}

// ---- moving regions

void CDocumentBoxView::MoveBoxes(const std::vector<CBox*>& boxes, int dx, int dy) {
  // A drag that ends where it began must not leave an empty step on the undo stack.
  if (dx == 0 && dy == 0) return;
  // Holds the object instead of the box, because a box may be gone by the time its move is carried
  // out.
  struct CMove {
    Qel::CPtr<Qel::IObject> object;
    CPage* target;
    Qel::CRect moved;
  };
  std::vector<CMove> moves;
  for (CBox* box : boxes) {
    // Such a box moves along with its parent; listing it too would shift it twice.
    if (box->IsAnyParentSelected()) continue;
    Qel::CRect moved = ViewRectOf(box);
    moved.OffsetRect(dx, dy);
    CPage* target = box->GetPage();
    // Only a block directly on the page, and no table, may change pages. Every other box stays on
    // its page and is asked whether it can move that far.
    if (box->GetKind() != CBox::BK_Table && box->GetParent() == box->GetPage()->GetRootBox()) {
      // A page-level block lands wholly on one page, of the same page template as its own.
      CPage* first = PageAt(moved.left, moved.top, false);
      // The last pixel inside counts: a rectangle from 100 to 200 is tested at 199, so one that
      // just touches the page's edge still fits.
      CPage* last = PageAt(moved.right - 1, moved.bottom - 1, false);
      // One box that cannot move calls off the whole move. Nothing has been changed yet, as all
      // boxes are checked before the first one is moved.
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
  // Opened before the first change and committed after the last, so all moves are undone together,
  // with the same objects given as the selection before and after.
  CSelectionUndoStep step(GetUndoStack().Get(), TopLevelWindow(), objects);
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

// Moves a block and all blocks inside it by one offset, so that they keep their places relative to
// each other on the new page.
void CDocumentBoxView::MoveToPage(CBox* box, CPage* target, const Qel::CRect& movedRect) {
  const Qel::CPtr<IBlock> block = Qel::CheckedCast<IBlock>(box->GetObject());
  const Qel::CRect bounds = box->GetImageBoundingRect();
  const Qel::CPoint topLeft = target->ViewPlaceToImage(movedRect, bounds.Size());
  // The offset is in image pixels between the old and the new place: a left edge going from 300 to
  // 120 gives -180, which is added to every rectangle of every block.
  const int dx = topLeft.x - bounds.left, dy = topLeft.y - bounds.top;
  std::vector<Qel::CPtr<IBlock>> inner;
  // Gathered before the first block moves, since the box and its children may be rebuilt after
  // that.
  CollectBlocks(box, inner);
  const Qel::CPtr<IPage> targetPage = static_cast<CDocumentPage*>(target)->GetEnginePage();
  // Has to run while the box is still sure to exist and its block is unchanged.
  if (auto* blockBox = dynamic_cast<CPageBlockBox*>(box)) blockBox->BeforeChange();
  // From here on the box may be rebuilt: only the blocks are used.
  auto moveBlock = [&](const Qel::CPtr<IBlock>& b) {
    Qel::CArray<Qel::CRect> region = b->GetRegion();
    for (Qel::CRect& r : region) r.OffsetRect(dx, dy);
    // Region and page are set in one call, so the block never has the new region on the old page.
    b->SetPageRegion(region, targetPage.Get());
  };
  moveBlock(block);
  for (const auto& b : inner) moveBlock(b);
  // The block of the target page reads the field again.
  if (Qel::CPtr<IBlock> moved = CPageBlockBox::FindBlockOf(targetPage.Get(), block->GetTemplateBlock().Get()))
    if (auto* shown = dynamic_cast<CPageBlockBox*>(FindBoxByObject(Qel::CPtr<Qel::IObject>(moved.Get()))))
      shown->Reread();
}

// Leads from a block to its field in the form. Page template blocks and blocks without a field are
// ignored, and without a host nothing happens.
void CDocumentBoxView::OnBoxDoubleClick(CBox* box) {
  if (!box || !m_owner) return;
  auto* block = dynamic_cast<IBlock*>(box->GetObject().Get());
  if (!block || block->GetBlockType() == TBT_PageTemplate) return;
  if (Qel::CPtr<ITemplateNode> field = block->GetTemplateNode()) m_owner->FocusNodeInForm(field.Get(), false);
}

// ---- commands and panes

Qel::CUnicodeString CDocumentBoxView::GetPromptPaneText() const {
  Qel::CUnicodeString status;
  if (auto* top = dynamic_cast<Wex::CFrameWindow*>(Wex::CWindow::FromHandlePermanent(GetTopLevelParent())))
    status = top->GetMessageText();
  // The tool's prompt fills in only when the frame shows no message or its default one, so a
  // command's own hint takes precedence.
  if (GetCurrentTool() && (status.IsEmpty() || status == Qel::CMessage("MSG_DEF_MESSAGE")))
    return GetCurrentTool()->GetPrompt();
  return status;
}

Qel::CUnicodeString CDocumentBoxView::GetSelectedFieldPaneText() const {
  if (GetSelectedCount() != 1) return {};
  auto* block = dynamic_cast<IBlock*>(GetSelectedBox(0)->GetObject().Get());
  if (!block) return {};
  // An exclusion block gets a fixed text, tested before its template node is asked for a caption.
  if (block->GetBlockType() == TBT_Exclusion) return Qel::CMessage("MSG_SH_EXCLUSION_BLOCK");
  return GetFieldCaption(block->GetTemplateNode().Get());
}

Qel::CUnicodeString CDocumentBoxView::GetPagePaneText() const {
  auto* page = dynamic_cast<CDocumentPage*>(GetCurrentPage());
  if (!page) return {};
  const Qel::CPtr<IPage> enginePage = page->GetEnginePage();
  if (!enginePage) Qel::GenerateInternalError();
  Qel::CUnicodeString title;
  page->GetTitle(title);
  // Zero means that no page template is assigned, so the title stands alone.
  if (enginePage->GetPageTemplate() == 0) return title;
  // The page template is named by its section and its place there.
  Qel::CUnicodeString name;
  const Qel::CPtr<IDocument> document = enginePage->GetDocument();
  // Each link may be missing; null is passed down the chain and the name then stays empty.
  const Qel::CPtr<IDocumentTemplate> definition = document ? document->GetTemplate() : nullptr;
  const Qel::CPtr<ITemplateNodes> nodes = definition ? definition->GetTemplateNodes() : nullptr;
  if (Qel::CPtr<ITemplateNode> node = nodes ? nodes->FindById(enginePage->GetSection()) : nullptr)
    if (auto* section = dynamic_cast<ISectionTemplate*>(node.Get())) {
      const Qel::CPtr<IPageTemplates> templates = section->GetPageTemplates();
      // The number shown counts from one: the template at index 2 is named with 3.
      for (int i = 0; templates && i < templates->GetCount(); ++i)
        if (templates->GetAt(i)->GetId() == enginePage->GetPageTemplate())
          name = Qel::CMessage("MSG_SH_PAGE_TEMPLATE_NAME", section->GetName(), Qel::CUnicodeString::FromInt(i + 1));
    }
  return Qel::CMessage("MSG_SH_FIELD_PANE_TEXT", title, name);
}

// Gives 3 or 2 for a page with a template, by whether its document is recognized, and 1 or 0 for
// one without, by whether it has an error message. No current page gives -1.
int CDocumentBoxView::GetPagePaneIcon() const {
  auto* page = dynamic_cast<CDocumentPage*>(GetCurrentPage());
  if (!page) return -1;
  const Qel::CPtr<IPage> enginePage = page->GetEnginePage();
  if (!enginePage) Qel::GenerateInternalError();
  // As the pages of the project tree: the engine keeps recognition results per document.
  if (enginePage->GetPageTemplate() != 0) {
    const Qel::CPtr<IDocument> document = enginePage->GetDocument();
    return document && document->IsRecognized() ? 3 : 2;
  }
  return enginePage->GetErrorMessage().IsEmpty() ? 0 : 1;
}

void CDocumentBoxView::OnUpdatePromptPane(Wex::CCmdUI* ui) { ui->SetText(GetPromptPaneText()); }

void CDocumentBoxView::OnUpdateSelectedFieldPane(Wex::CCmdUI* ui) {
  ui->SetText(GetSelectedFieldPaneText());
  // The icon follows the same condition as the text: exactly one selected box, and it stands for a
  // block.
  const bool one = GetSelectedCount() == 1 && dynamic_cast<IBlock*>(GetSelectedBox(0)->GetObject().Get());
  SetPaneIcon(ui, one ? GetSelectedBox(0)->GetIcon() : nullptr);
}

void CDocumentBoxView::OnUpdatePagePane(Wex::CCmdUI* ui) {
  ui->SetText(GetPagePaneText());
  const int icon = GetPagePaneIcon();
  const CGdiStorage& storage = GetGdiStorage();
  // Both -1 and an index beyond the stored bitmaps clear the icon.
  SetPaneIcon(ui, icon >= 0 && icon < storage.GetBitmapCount() ? storage.GetBitmapHandle(icon) : nullptr);
}

// Returns true for what is settled here; a tool command goes on to the base class if the view has
// that tool.
bool CDocumentBoxView::OnCmdMsg(Wex::UINT id, int code, Wex::CCmdUI* ui) {
  const bool update = code == Wex::CN_UPDATE_COMMAND_UI && ui;
  switch (id) {
  case ID_TOOL_CREATE:
  case ID_TOOL_COLUMN_MATCH:
  case ID_TOOL_SPLITTER_ADD:
  case ID_TOOL_SPLITTER_DELETE:
    // A tool the view does not have is never available.
    if (GetTool(int(id))) break;
    if (update) ui->Enable(false);
    // The command itself is reported as handled too, so it goes no further when the tool is
    // missing.
    return update || code == Wex::CN_COMMAND;
  case ID_SELECT_COLUMN:
  case ID_SELECT_ROW:
    if (update) ui->Enable(true);
    // Only the state is answered here. ShowContextMenu carries out these two commands itself from
    // the menu's return value.
    return update;
  case ID_PANE_PROMPT:
    if (update) OnUpdatePromptPane(ui);
    return update;
  case ID_PANE_SELECTED_FIELD:
    if (update) OnUpdateSelectedFieldPane(ui);
    return update;
  default:
    break;
  }
  return CBoxView::OnCmdMsg(id, code, ui);
}

// ---- the page collection

void CDocumentBoxView::OnItemsAdded(Qel::IObject*, const CElements& items) {
  // New pages are inserted without an index; SortPages then puts them into order before the layout
  // is computed.
  for (const auto& page : items) InsertPage(std::make_unique<CDocumentPage>(this, page));
  SortPages();
  UpdateLayout();
}

// Every removed page must be one the view shows; anything else means the view and the collection
// have drifted apart.
void CDocumentBoxView::OnItemsRemoved(Qel::IObject*, const CElements& items) {
  bool currentRemoved = false;
  for (const auto& page : items) {
    CPage* shown = FindPageByObject(Qel::CPtr<Qel::IObject>(page.Get()));
    if (!shown) Qel::GenerateInternalError();
    if (shown == GetCurrentPage()) {
      // The current page is given up before its object is removed, so the view does not keep
      // pointing to it.
      ShowPage(nullptr, false);
      currentRemoved = true;
    }
    RemovePage(shown);
  }
  UpdateLayout();
  // Waits until all removals and the new layout are done, so the page chosen is one that stays.
  if (currentRemoved && GetPageCount() > 0) ShowPage(GetPage(0), true);
}

// Handles both a changed order and changed content; the index comes from the collection, which
// already has the new order.
void CDocumentBoxView::OnItemsChanged(Qel::IObject*, const CElements& items) {
  for (const auto& page : items) {
    const int index = GetPageIndex(Qel::CPtr<Qel::IObject>(page.Get()));
    auto* shown = dynamic_cast<CDocumentPage*>(FindPageByObject(Qel::CPtr<Qel::IObject>(page.Get())));
    if (index < 0 || !shown) Qel::GenerateInternalError();
    if (page->GetBlocks() != shown->GetBlocks()) {
      // Another block collection: the page is built anew in its place.
      const bool current = shown == GetCurrentPage();
      if (current) ShowPage(nullptr, false);
      RemovePage(shown);
      auto rebuilt = std::make_unique<CDocumentPage>(this, page);
      // Taken before the move, because InsertPage receives the ownership and the page is still
      // needed for ShowPage.
      CDocumentPage* fresh = rebuilt.get();
      InsertPage(std::move(rebuilt), index);
      if (current) ShowPage(fresh, false);
    } else {
      // With the same block collection the page object is kept: it goes to its new place and is
      // refreshed there.
      MovePage(shown, index);
      shown->Refresh();
    }
  }
  UpdateLayout();
}

// Repeats the teardown and filling of SetPageCollection but keeps the collection and the
// subscription, so later reports still arrive.
void CDocumentBoxView::OnCollectionReset(Qel::IObject*) {
  CancelToolMode();
  DeselectAll();
  RemoveAllPages();
  AddPages();
  UpdateLayout();
  if (GetPageCount() > 0) ShowPage(GetPage(0), true);
  ActivateFirstAvailableTool();
}

// ---- the frame

CDocumentBoxViewFrame::CDocumentBoxViewFrame(IDocumentBoxViewHost* owner, CBoxViewSettings* settings)
    : m_owner(owner), m_settings(settings) {
  SetDeleteOnDestroy(true);
}

CDocumentBoxViewFrame::~CDocumentBoxViewFrame() = default;

std::unique_ptr<CBoxView> CDocumentBoxViewFrame::CreateView(Wex::HWND parent) {
  auto view = std::make_unique<CDocumentBoxView>(m_owner, m_settings);
  view->Create(parent);
  LoadAccelerators("IDR_PM_DOCUMENT_VIEW");
  return view;
}

// The base class creates the window first, since the bars need its handle; if that fails, no bar
// is created.
Wex::HWND CDocumentBoxViewFrame::CreateFrame(const Qel::CUnicodeString& name, Wex::HWND parent) {
  Wex::HWND hwnd = CBoxViewFrame::CreateFrame(name, parent);
  if (!hwnd) return nullptr;
  m_toolTip.Create(hwnd);
  m_reBar.Create(hwnd);
  m_toolBar.CreateFromResource(m_reBar.GetSafeHwnd(), "IDR_PM_TB_BOXVIEW_TOOLS_24");
  m_toolBar.SetMaskColor(QColor(0xC0, 0xC0, 0xC0));
  m_toolBar.LoadImages("IDB_PM_DOCUMENT_EDITOR_TOOLS_24", "IDB_PM_DOCUMENT_EDITOR_TOOLS_24",
                       "IDB_PM_DOCUMENT_EDITOR_TOOLS_24_GRAY");
  // The view is looked up here, so it has to exist by now; the tool bar's commands and state
  // queries go to it.
  m_toolBar.SetNotifyTarget(GetDocumentView());
  // The table's separator and column tools stay reachable through their commands only.
  for (Wex::UINT command :
       {Wex::UINT(CDocumentBoxView::ID_TOOL_SPLITTER_ADD), Wex::UINT(CDocumentBoxView::ID_TOOL_COLUMN_MATCH)}) {
    // Looked up anew for each command because deleting shifts the later buttons: with the two at 3
    // and 5, the second is at 4 after the first is gone. Both must be in the resource.
    const int index = m_toolBar.CommandToIndex(command);
    if (index < 0) Qel::GenerateInternalError();
    m_toolBar.DeleteButton(index);
  }
  m_toolBar.UpdateButtons();
  m_reBar.AddBand(&m_toolBar, kToolBarBand, Wex::RBBS_BREAK | Wex::RBBS_VARIABLEHEIGHT | Wex::RBBS_USECHEVRON);
  DoRecalcLayout();
  return hwnd;
}

// Without a settings object the band is hidden. Before the bar has its band only the layout is
// requested.
void CDocumentBoxViewFrame::ShowLayoutToolBar() {
  const CDocumentEditorSettings* settings = CDocumentEditorSettings::Instance();
  const bool show = settings && settings->GetShowLayoutToolBar();
  const int band = m_reBar.IDToIndex(kToolBarBand);
  if (band >= 0) m_reBar.ShowBand(band, show);
  DelayRecalcLayout();
}

// Returns the height taken from the top of the client area, 0 before the bar exists. The height is
// asked for the current width, as the bands may wrap.
int CDocumentBoxViewFrame::LayoutTopPanes(const Qel::CRect& client) {
  if (!m_reBar.IsWindow()) return 0;
  const int height = m_reBar.GetBarHeight(client.Width());
  m_reBar.MoveWindow(client.left, client.top, client.Width(), height);
  return height;
}

// Passes the idle update on to the view, whose deferred page request and edit marks depend on it.
void CDocumentBoxViewFrame::OnIdleUpdate() {
  CBoxViewFrame::OnIdleUpdate();
  if (m_toolBar.IsWindow()) m_toolBar.UpdateButtons();
  GetDocumentView()->OnIdleUpdate();
}
