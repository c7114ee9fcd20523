/*
 * Turns presses, drags and modifier keys into zooming, selection and changes to box areas. A drag
 * works out its limits when it is built or begun, follows the pointer in MoveTo and DrawShape, and
 * ends in Commit. The rubber band changes the selection while it moves, whereas moving, resizing
 * and part changes leave the boxes' areas alone until Commit. Pointer positions are view pixels
 * and regions are image pixels, so the page converts between them. The rubber band fixes its mode
 * from the flags of the press; the other operations here that depend on Alt or Control read the
 * key at the moment they need it.
 */
#include "BoxesDragOperation.h"

#include "BoxViews/Common/BaseBox.h"
#include "BoxViews/Common/BasePage.h"
#include "BoxViews/Common/BoxView.h"
#include "QelMessage.h"
#include "Region.h"
#include "Shared/ObjectSelector.h"
#include "Tools/ModifierKeys.h"
#include "Tools/SelectionUndo.h"
#include "Tools/XorShapeDCSwitcher.h"

#include <algorithm>

namespace {

// A negative state means the key is down; the toggle bit at the low end does not affect the sign.
bool KeyDown(int key) { return Wex::GetKeyState(key) < 0; }

// A drag may run up or to the left, so the corners are put in order: (50, 40) and (10, 90) give
// left 10, top 40, right 50, bottom 90.
Qel::CRect Band(const Qel::CPoint& a, const Qel::CPoint& b) {
  Qel::CRect band(a.x, a.y, b.x, b.y);
  band.NormalizeRect();
  return band;
}

// Overlap with the far edges counted in: a band of no width still meets what lies on its line.
bool Meets(const Qel::CRect& a, const Qel::CRect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

Qel::CRect ViewRect(const CBox* box) {
  Qel::CRect rect;
  box->GetViewRect(rect, false);
  return rect;
}

// Answers null when the view has no window yet, or when its top-level window is not an
// IObjectSelector; callers have to test for it.
IObjectSelector* TopLevelSelector(CBoxView* view) {
  if (!view->IsWindow()) return nullptr;
  return dynamic_cast<IObjectSelector*>(Wex::CWindow::FromHandlePermanent(view->GetTopLevelParent()));
}

// Writes a box's new region as one undo step when it differs; the selection of the opening is kept while the box is
// still there.
void WriteRegion(CBoxView* view, CBox* box, const CRectList& rects) {
  // A region that stays as it was records no step that would undo nothing.
  if (rects == box->GetRegion().GetRects()) return;
  // The object is taken before the write, because the box pointer may be stale afterwards and only
  // the object can find the box again.
  const Qel::CPtr<Qel::IObject> object = box->GetObject();
  // The step is opened ahead of SetRegion so that the write falls inside it, with this box's
  // object as the selection it opens with.
  CSelectionUndoStep step(view->GetUndoStack().Get(), view->GetSafeHwnd()->window(),
                          CSelectionUndoEvent::CSelection{object});
  box->SetRegion(rects);
  // Writing may rebuild the box: it is looked up again by its object.
  if (view->FindBoxByObject(object))
    step.CommitKeepSelection(false);
  else
    step.Commit(CSelectionUndoEvent::CSelection(), false);
}

}  // namespace

// At a high zoom 3 view pixels can come to less than one image pixel; the floor of 1 keeps a hit
// test from being left with no tolerance at all.
Qel::CSize GetImageTolerance(const CPage* page) {
  const Qel::CSize tolerance = page->ViewToImage(Qel::CSize(3, 3));
  return Qel::CSize(std::max(tolerance.cx, 1), std::max(tolerance.cy, 1));
}

// A part without a case here raises an internal error, so a new kind of part needs its cursor
// added. RP_None is a valid input and gives an empty name.
Qel::CUnicodeString GetPartCursorName(int part) {
  switch (part) {
  case CBoxRegion::RP_HorizontalEdge:
    return "PM_NSCURSOR";
  case CBoxRegion::RP_VerticalEdge:
    return "PM_WECURSOR";
  case CBoxRegion::RP_MainDiagonalCorner:
    return "PM_NWSECURSOR";
  case CBoxRegion::RP_OtherDiagonalCorner:
    return "PM_NESWCURSOR";
  case CBoxRegion::RP_None:
    return {};
  default:
    Qel::GenerateInternalError();
  }
}

Qel::CUnicodeString GetSizeInMillimetres(const CPage* page, const Qel::CSize& pixels) {
  const Qel::CSize resolution = page->GetResolution();
  if (resolution.cx <= 0 || resolution.cy <= 0) Qel::GenerateInternalError();
  // Millimetres are value * 25.4 / dpi, kept in integers by scaling both sides by ten: 300 pixels
  // at 300 dpi give 76200 / 3000, shown as 25. The 64-bit product keeps large sizes from
  // overflowing. Each axis uses its own resolution, as the two may differ.
  const auto mm = [](int value, int dpi) {
    return Qel::CUnicodeString::FromInt(int(Qel::RoundDiv(int64_t(value) * 254, int64_t(10) * dpi)));
  };
  return Qel::CMessage("MSG_SH_STATUSBAR_SIZE_IN_MM", mm(pixels.cx, resolution.cx), mm(pixels.cy, resolution.cy));
}

// ---- click operations

void CBoxActivateOperation::Execute() { m_view->SelectBoxAt(m_point.x, m_point.y, m_toggle); }

Qel::CUnicodeString CBoxActivateOperation::GetPrompt() {
  return Qel::CMessage(m_view->CanActivatePage() ? "MSG_SH_ADV_SELECT_BLOCKS_PROMPT" : "MSG_SH_SELECT_BLOCK_PROMPT");
}

// Alt is read when the click is executed, by the same test as in the cursor and the prompt, so the
// zoom goes the way they show at that moment.
void CBoxViewZoomClickOperation::Execute() { m_view->ZoomStep(!KeyDown(Wex::VK_MENU), &m_point); }

Qel::CUnicodeString CBoxViewZoomClickOperation::GetCursorName() {
  const bool in = !KeyDown(Wex::VK_MENU);
  // No cursor name is given when the view cannot zoom further in the direction that Alt selects.
  if (!m_view->CanZoom(in)) return {};
  return in ? "PM_ZOOM_IN" : "PM_ZOOM_OUT";
}

Qel::CUnicodeString CBoxViewZoomClickOperation::GetPrompt() {
  return Qel::CMessage(KeyDown(Wex::VK_MENU) ? "MSG_SH_ZOOM_OUT_PROMPT" : "MSG_SH_ZOOM_IN_PROMPT");
}

// ---- zoom to a rectangle

CBoxViewZoomDragOperation::CBoxViewZoomDragOperation(CBoxView* view, const Qel::CPoint& start)
    : CBoxDragOperation(view, start) {
  // If no page is found at the start, the rectangle stays null and CanBegin refuses the drag.
  if (const CPage* page = view->PageAt(start.x, start.y, true)) m_pageRect = page->GetRect();
}

void CBoxViewZoomDragOperation::Commit() {
  const Qel::CRect band = Band(m_start, m_current);
  // A band without width or height is empty and gives no area to zoom to, so it is ignored.
  if (!band.IsRectEmpty()) m_view->ZoomToRect(band);
}

Qel::CUnicodeString CBoxViewZoomDragOperation::GetPrompt() { return Qel::CMessage("MSG_SH_ZOOM_REGION_PROMPT"); }

// ---- rubber-band selection

CBoxSelectOperation::CBoxSelectOperation(CBoxView* view, const Qel::CPoint& start, unsigned flags)
    : CBoxDragOperation(view, start), m_addMode((flags & MKF_Control) != 0) {}

CBoxSelectOperation::~CBoxSelectOperation() {
  // A drag that ends without its commit must not leave the window's notifications held back.
  try {
    HoldNotifications(false);
  } catch (...) {
    // An exception leaving a destructor would end the program, so a failed release is only
    // reported.
    Qel::WarningForCurrentException();
  }
}

// Commit, Cancel and the destructor all release the hold. The m_holding test lets only a real
// change through, so the selector gets one unlock for one lock however many of them run.
void CBoxSelectOperation::HoldNotifications(bool hold) {
  if (hold == m_holding) return;
  m_holding = hold;
  if (IObjectSelector* selector = TopLevelSelector(m_view)) selector->LockSelectionNotify(hold);
}

void CBoxSelectOperation::OnBeginDrag() {
  // The hold comes before DeselectAll, so that clearing the old selection already falls under it.
  // With Control the old selection stays, as the base that the toggles work on.
  HoldNotifications(true);
  if (!m_addMode) m_view->DeselectAll();
}

// Applies the band to everything below the box, but not to the box itself, so a page's root is not
// selected by it.
void CBoxSelectOperation::Walk(CBox* box, const Qel::CRect& band) {
  // The band's right and bottom count as inside.
  const Qel::CRect inclusive(band.left, band.top, band.right + 1, band.bottom + 1);
  for (int i = 0; i < box->GetChildCount(); ++i) {
    CBox* child = box->GetChild(i);
    const Qel::CRect rect = ViewRect(child);
    const bool inside = box->GetKind() == CBox::BK_Table ? Meets(rect, band) : inclusive.Contains(rect);
    // Without Control the state is simply set from the band, so a box is deselected again as soon
    // as the band shrinks off it.
    if (!m_addMode) {
      child->SetSelected(inside);
    } else {
      // With Control a box must flip once on entering the band, not on each move. A selected box
      // that enters is deselected and recorded; further moves inside leave it alone; when the band
      // leaves it, it is selected again and its record is dropped.
      const auto toggled = std::find(m_toggled.begin(), m_toggled.end(), child);
      if (inside && toggled == m_toggled.end()) {
        child->SetSelected(!child->IsSelected());
        m_toggled.push_back(child);
      } else if (!inside && toggled != m_toggled.end()) {
        child->SetSelected(!child->IsSelected());
        m_toggled.erase(toggled);
      }
    }
    // Children are visited whether or not their parent is inside, since a band too small for the
    // parent may still hold some of them.
    Walk(child, band);
  }
}

void CBoxSelectOperation::MoveTo(const Qel::CPoint& point) {
  CBoxDragOperation::MoveTo(point);
  const Qel::CRect band = Band(m_start, m_current);
  // The pages reached by the previous move are walked first, with the new band. A page the band
  // has just left is no longer met below, and without this pass its boxes would keep the state
  // they had inside the band.
  for (CBox* root : m_visitedRoots) Walk(root, band);
  std::vector<CBox*> met;
  for (int i = 0; i < m_view->GetPageCount(); ++i) {
    CPage* page = m_view->GetPage(i);
    Qel::CRect reach = page->GetRect();
    // A page counts as reached from 20 view pixels outside its edges: with its right edge at 600,
    // a band that begins at 615 still meets it.
    reach.InflateRect(20, 20);
    if (!Meets(reach, band)) continue;
    CBox* root = page->GetRootBox();
    met.push_back(root);
    // Roots from the previous move were already walked above with this same band, so only newly
    // reached ones are walked here.
    if (std::find(m_visitedRoots.begin(), m_visitedRoots.end(), root) == m_visitedRoots.end()) Walk(root, band);
  }
  m_visitedRoots = std::move(met);
}

// The selection was already applied during the moves, so what remains is to forget the toggles and
// let the notifications go.
void CBoxSelectOperation::Commit() {
  m_toggled.clear();
  HoldNotifications(false);
}

void CBoxSelectOperation::Cancel() {
  m_toggled.clear();
  HoldNotifications(false);
}

// The band may run over the whole content and also over any visible blank space around it, so a
// drag can begin or end beside the pages.
void CBoxSelectOperation::GetActiveRect(Qel::CRect& rect) {
  rect = m_view->ClientToContent(m_view->GetClientRect());
  rect.UnionRect(rect, Qel::CRect(Qel::CPoint(), m_view->GetContentSize()));
}

Qel::CUnicodeString CBoxSelectOperation::GetPrompt() { return Qel::CMessage("MSG_SH_SELECT_BLOCK_PROMPT"); }

// ---- moving

void CBoxMoveOperation::OnBeginDrag() {
  m_records.clear();
  // A child looks up its parent's record below, so this walk has to reach parents before their
  // children; a parent without a record raises an internal error.
  for (CBox* box = m_view->FindFirstBox(true); box; box = m_view->FindNextBox(box, true)) {
    if (!box->CanMove() || !(box->IsSelected() || box->IsParentSelected())) continue;
    bool copyable = false;
    if (m_copyAllowed && box->IsAnyParentSelected()) {
      // A box under a selected one goes with it: it is copied only through its parent.
      CBox* parent = box->GetParent();
      const auto record =
          std::find_if(m_records.begin(), m_records.end(), [&](const CRecord& r) { return r.box == parent; });
      if (record == m_records.end()) Qel::GenerateInternalError();
      // A child follows a copied parent only if no child of that parent is selected itself. With
      // the parent alone selected, children A and B are both copyable; once A is selected too,
      // neither A nor B is.
      copyable = !box->IsSelected() && record->copyable && !parent->HasSelectedChild();
    } else if (m_copyAllowed) {
      copyable = box->IsSelected();
    }
    m_records.push_back({box, GetMoveLimit(box), copyable});
  }
}

// After the clamp to the active rectangle, each box with a limit pulls the point back in turn.
// Later boxes work on the point already corrected, so if all boxes start inside their limits, the
// tightest limit decides for the whole group.
void CBoxMoveOperation::AdjustPoint(Qel::CPoint& point) {
  CBoxDragOperation::AdjustPoint(point);
  for (const CRecord& record : m_records) {
    if (record.limit.IsRectEmpty()) continue;
    const Qel::CRect rect = ViewRect(record.box);
    Qel::CRect moved = rect;
    moved.OffsetRect(point.x - m_start.x, point.y - m_start.y);
    // With the start at 150, the box's left at 100 and the limit at 80, a point at 120 would put
    // the box at 70. The point becomes 150 - 100 + 80 = 130, which puts it exactly at 80. The axes
    // are handled apart, so a box stopped on one side can still slide along it.
    if (moved.left < record.limit.left)
      point.x = m_start.x - rect.left + record.limit.left;
    else if (moved.right > record.limit.right)
      point.x = m_start.x - rect.right + record.limit.right;
    if (moved.top < record.limit.top)
      point.y = m_start.y - rect.top + record.limit.top;
    else if (moved.bottom > record.limit.bottom)
      point.y = m_start.y - rect.bottom + record.limit.bottom;
  }
}

void CBoxMoveOperation::DrawShape(Wex::HDC dc) {
  {
    CXorShapeDCSwitcher xorState(dc);
    for (const CRecord& record : m_records) {
      if (m_copyAllowed && m_copying && !record.copyable) continue;
      record.box->DrawOutlineShifted(dc, m_current.x - m_start.x, m_current.y - m_start.y);
    }
  }
  // Sampled after drawing, so a change of Control shows in the choice of outlines from the next
  // draw on. Commit reads the key itself and does not rely on this flag.
  m_copying = KeyDown(Wex::VK_CONTROL);
}

void CBoxMoveOperation::Commit() {
  if (m_current == m_start) return;
  // Control at the moment of the commit decides between copying and moving, whatever it was when
  // the drag began.
  const bool copying = m_copyAllowed && KeyDown(Wex::VK_CONTROL);
  std::vector<CBox*> boxes;
  for (const CRecord& record : m_records)
    if (!copying || record.copyable) boxes.push_back(record.box);
  // The records point at boxes that the engine work may rebuild.
  m_records.clear();
  const int dx = m_current.x - m_start.x, dy = m_current.y - m_start.y;
  if (copying)
    m_view->CopyBoxes(boxes, dx, dy);
  else
    m_view->MoveBoxes(boxes, dx, dy);
}

Qel::CUnicodeString CBoxMoveOperation::GetCursorName() {
  return m_copyAllowed && KeyDown(Wex::VK_CONTROL) ? "PM_ADDBLOCKPARTCURSOR" : "PM_MOVECURSOR";
}

Qel::CUnicodeString CBoxMoveOperation::GetPrompt() {
  if (!m_copyAllowed) return Qel::CMessage("MSG_SH_MOVE_BLOCKS_PROMPT");
  return Qel::CMessage(KeyDown(Wex::VK_CONTROL) ? "MSG_SH_COPY_BLOCKS_PROMPT" : "MSG_SH_ADV_MOVE_BLOCKS_PROMPT");
}

// ---- resizing

CBoxResizeOperation::CBoxResizeOperation(CBoxView* view, const Qel::CPoint& start, CBox* box)
    : CBoxDragOperation(view, start), m_box(box) {
  // The limits come from the parent, so a box without one, such as a page's root, cannot be
  // resized.
  if (!m_box || !m_box->GetParent()) Qel::GenerateInternalError();
  m_activeRect = ViewRect(m_box->GetParent());
  // Keeps the dragged edge one view pixel inside the parent's border: a parent of (0, 0, 200, 100)
  // leaves (1, 1, 199, 99).
  m_activeRect.DeflateRect(1, 1);
  const CPage* page = m_box->GetPage();
  const Qel::CPoint imageStart = page->ViewToImage(start);
  const Qel::CSize tolerance = GetImageTolerance(page);
  // The part is determined once, from the press point, and the limits set below hold for that
  // part. A corner counts as both directions, so children restrict it vertically and sideways.
  const int part = m_box->GetRegion().HitTest(imageStart, tolerance);
  if (m_box->GetChildCount() > 0) {
    // The edge may not cross a child it overlaps: it stops at the child's near side.
    const bool vertically = part == CBoxRegion::RP_HorizontalEdge || part == CBoxRegion::RP_MainDiagonalCorner ||
                            part == CBoxRegion::RP_OtherDiagonalCorner;
    const bool sideways = part == CBoxRegion::RP_VerticalEdge || part == CBoxRegion::RP_MainDiagonalCorner ||
                          part == CBoxRegion::RP_OtherDiagonalCorner;
    for (int i = 0; i < m_box->GetChildCount(); ++i) {
      const CBox* child = m_box->GetChild(i);
      if (!child->IsActive()) continue;
      const Qel::CRect rect = page->ImageToView(child->GetImageBoundingRect());
      if (vertically) {
        const auto [a, b] = m_box->GetRegion().GetHorizontalEdgeAt(imageStart, tolerance);
        const int left = page->ImageToView(a).x, right = page->ImageToView(b).x;
        // Only a child that shares some of the edge's span can be in its way; one that merely
        // touches the end of the span does not count.
        if (left < rect.right && rect.left < right) {
          // The nearer side of the child tells where it lies. With the press at y 300 and a child
          // from 100 to 250, the bottom is nearer, so the child is above and the edge may rise no
          // further than 250. Taking the maximum or minimum keeps the strictest child's limit.
          if (std::abs(start.y - rect.bottom) <= std::abs(start.y - rect.top))
            m_activeRect.top = std::max(m_activeRect.top, rect.bottom);
          else
            m_activeRect.bottom = std::min(m_activeRect.bottom, rect.top);
        }
      }
      if (sideways) {
        const auto [a, b] = m_box->GetRegion().GetVerticalEdgeAt(imageStart, tolerance);
        const int top = page->ImageToView(a).y, bottom = page->ImageToView(b).y;
        if (top < rect.bottom && rect.top < bottom) {
          // The same choice sideways: a child whose right side is nearer lies to the left of the
          // edge and bounds the drag there.
          if (std::abs(start.x - rect.right) <= std::abs(start.x - rect.left))
            m_activeRect.left = std::max(m_activeRect.left, rect.right);
          else
            m_activeRect.right = std::min(m_activeRect.right, rect.left);
        }
      }
    }
  }
  if (m_activeRect.IsRectNull()) Qel::GenerateInternalError();
  m_cursorName = GetPartCursorName(part);
}

// An edge lying on the parent's border is outside the deflated rectangle, and the press may also
// miss it slightly; the margin of 4 lets such a drag begin.
bool CBoxResizeOperation::CanBegin() {
  Qel::CRect reach = m_activeRect;
  reach.InflateRect(4, 4);
  return reach.PtInRect(m_start);
}

void CBoxResizeOperation::OnBeginDrag() {
  // The working copy is filled before any move, so that drawing, the size prompt and Commit have a
  // valid region from the start. Selecting the box here also meets the condition that Commit
  // checks.
  m_working = m_box->GetRegion();
  m_view->SelectOnly(m_box);
}

void CBoxResizeOperation::MoveTo(const Qel::CPoint& point) {
  CBoxDragOperation::MoveTo(point);
  const CPage* page = m_box->GetPage();
  // Each move starts again from the box's own region, because m_start to m_current is the whole
  // distance dragged. Going on from the last working copy would add the distances up.
  m_working = m_box->GetRegion();
  const int part =
      m_working.MovePart(page->ViewToImage(m_start), GetImageTolerance(page), page->ViewToImage(m_current));
  m_cursorName = GetPartCursorName(part);
}

void CBoxResizeOperation::DrawShape(Wex::HDC dc) {
  const std::vector<Qel::CPoint> vertices = m_working.GetOutlineVertices();
  // An outline without vertices has no first point to start from or close to.
  if (vertices.empty()) return;
  const CPage* page = m_box->GetPage();
  CXorShapeDCSwitcher xorState(dc);
  const Qel::CPoint first = page->ImageToView(vertices.front());
  dc->MoveTo(first.x, first.y);
  for (size_t i = 1; i < vertices.size(); ++i) {
    const Qel::CPoint next = page->ImageToView(vertices[i]);
    dc->LineTo(next.x, next.y);
  }
  dc->LineTo(first.x, first.y);
}

Qel::CUnicodeString CBoxResizeOperation::GetPrompt() { return Qel::CMessage("MSG_SH_RESIZE_BLOCKS_PROMPT"); }

Qel::CUnicodeString CBoxResizeOperation::GetAdvancedPrompt() {
  return GetSizeInMillimetres(m_box->GetPage(), m_working.GetBoundingRect().Size());
}

void CBoxResizeOperation::Commit() {
  if (!m_box->IsSelected() || !m_working.IsValid()) Qel::GenerateInternalError();
  // Nothing changed, nothing to undo.
  if (m_working == m_box->GetRegion()) return;
  // A shape that leaves the parent's area is dropped without a message and the box stays as it
  // was. The active rectangle alone cannot ensure this, since the parent's area need not be a
  // plain rectangle.
  if (!m_box->GetParent()->GetRegion().GetRects().ContainsList(m_working.GetRects())) return;
  WriteRegion(m_view, m_box, m_working.GetRects());
}

// ---- adding and cutting parts

CBoxPartChangeOperation::CBoxPartChangeOperation(CBoxView* view, const Qel::CPoint& start, CBox* box)
    : CBoxDragOperation(view, start), m_box(box) {
  if (!m_box || !m_box->GetParent()) Qel::GenerateInternalError();
  // Unlike in resizing, the parent's rectangle is not shrunk, so a band may run right up to its
  // border.
  m_activeRect = ViewRect(m_box->GetParent());
}

bool CBoxPartChangeOperation::CanBegin() { return m_activeRect.PtInRect(m_start); }

void CBoxPartChangeOperation::OnBeginDrag() { m_view->SelectOnly(m_box); }

Qel::CUnicodeString CBoxPartChangeOperation::GetCursorName() {
  // Outside the parent no drag can begin, so neither a cursor nor a prompt is offered there.
  if (!CanBegin()) return {};
  return KeyDown(Wex::VK_MENU) ? "PM_CUTBLOCKPARTCURSOR" : "PM_ADDBLOCKPARTCURSOR";
}

Qel::CUnicodeString CBoxPartChangeOperation::GetPrompt() {
  if (!CanBegin()) return {};
  return Qel::CMessage(KeyDown(Wex::VK_MENU) ? "MSG_SH_CUT_BLOCK_PART_PROMPT" : "MSG_SH_ADD_BLOCK_PART_PROMPT");
}

void CBoxPartChangeOperation::Commit() {
  const CPage* page = m_box->GetPage();
  const Qel::CRect band = page->ViewToImage(Band(m_start, m_current));
  const CBoxRegion& region = m_box->GetRegion();
  // A band that misses the box's area altogether does nothing, whether adding or cutting.
  if (!region.GetRects().IntersectsRect(band)) return;
  if (KeyDown(Wex::VK_MENU)) {
    CBoxRegion cut = region;
    cut.CutRect(band);
    for (int i = 0; i < m_box->GetChildCount(); ++i) {
      const CBox* child = m_box->GetChild(i);
      // A cut that would take any part of an active child's area is given up as a whole.
      if (child->IsActive() && !cut.GetRects().ContainsList(child->GetRegion().GetRects())) return;
    }
    // A band over the entire area deletes the box instead of writing a region. The step opens with
    // the box's object selected and closes with an empty selection, and the return keeps m_box
    // from being used after the deletion.
    if (band.Contains(region.GetBoundingRect())) {
      if (!m_box->CanDelete()) return;
      CSelectionUndoStep step(m_view->GetUndoStack().Get(), m_view->GetSafeHwnd()->window(),
                              CSelectionUndoEvent::CSelection{m_box->GetObject()});
      m_box->Delete();
      step.Commit(CSelectionUndoEvent::CSelection(), false);
      return;
    }
    // A cut that would split the area was refused by the region: nothing to write.
    if (cut == region) return;
    WriteRegion(m_view, m_box, cut.GetRects());
    return;
  }
  CBoxRegion added = region;
  added.AddRect(band);
  const auto grown = Qel::CreateObject<Image::IRegion>("Image.Region");
  const auto parent = Qel::CreateObject<Image::IRegion>("Image.Region");
  if (!grown || !parent) Qel::GenerateInternalError();
  grown->SetRects(Qel::CArray<Qel::CRect>(added.GetRects().begin(), added.GetRects().end()));
  const CRectList& parentRects = m_box->GetParent()->GetRegion().GetRects();
  parent->SetRects(Qel::CArray<Qel::CRect>(parentRects.begin(), parentRects.end()));
  // The enlarged area is trimmed to the parent's, where a resize would be refused. The band is
  // already clamped to the parent's bounding rectangle, but a parent made of several rectangles
  // can have gaps inside it.
  grown->Intersect(*parent);
  CRectList rects;
  // The result goes back into a CRectList, the form that the stack test, the comparison and
  // WriteRegion work with.
  for (const Qel::CRect& rect : grown->GetRects()) rects.AddRect(rect);
  // A band off the area's side would leave it in two pieces, which no box can hold.
  if (!CBoxRegion::IsStack(rects) || rects == region.GetRects()) return;
  WriteRegion(m_view, m_box, rects);
}
