/*
 * Implements the tree of boxes on a page: their selection, repainting, drawing, hit tests, drag
 * starts and traversal. Regions are held in image pixels and pass through the page's conversions
 * whenever something is drawn or pointed at. A selection change starts in SetSelected, is reported
 * to the view and travels down the tree as the parent-selected mark, which in turn sets pen width
 * and handles. Setters that alter the look call Invalidate before and after the change, so that
 * both the old and the new place are repainted.
 */
#include "BaseBox.h"

#include "BoxViews/Common/BasePage.h"
#include "BoxViews/Common/BoxesDragOperation.h"
#include "BoxViews/Common/BoxView.h"

#include "Tools/GDIStorage.h"

#include <QPainter>
#include <algorithm>

// The page is held by plain pointer, so it must outlive the box. A new box is disabled and can be
// neither hit, drawn nor selected until SetEnabled(true).
CBox::CBox(CPage* page) : m_page(page) {
  if (!m_page) Qel::GenerateInternalError();
}

CBox::~CBox() = default;

CBoxView* CBox::GetView() const { return m_page->GetView(); }

// Whether the view hides a box is asked afresh in IsActive, so a box can turn inactive while still
// selected. This drops such a selection; SetSelected(false) works on inactive boxes too.
void CBox::Update() {
  if (!IsActive()) SetSelected(false);
}

// Draw asks for the colour, so a class whose boxes get drawn must override this.
Wex::COLORREF CBox::GetColor() const { Qel::GenerateInternalError(); }

bool CBox::IsActive() const { return m_enabled && !GetView()->IsBoxHidden(this); }

void CBox::AssignRegion(const CBoxRegion& region) {
  Invalidate();
  m_region = region;
  Invalidate();
}

Qel::CRect CBox::GetImageBoundingRect() const { return m_region.GetBoundingRect(); }

int64_t CBox::GetRegionArea() const {
  int64_t area = 0;
  // Widened before multiplying: 70000 × 70000 is 4,900,000,000, too much for an int.
  for (const Qel::CRect& rect : m_region.GetRects()) area += int64_t(rect.Width()) * rect.Height();
  return area;
}

// Invalidate does nothing for an inactive box. On disabling, the first call therefore does the
// repainting, and on enabling the second one does.
void CBox::SetEnabled(bool enabled) {
  if (m_enabled == enabled) return;
  Invalidate();
  m_enabled = enabled;
  if (!enabled) SetSelected(false);
  Invalidate();
}

// OnSelecting runs while the old state still stands; the view is told once the new one is set. The
// parent-selected mark is then worked out again from the ancestors and handed to the children.
void CBox::SetSelected(bool selected) {
  if (m_selected == selected) return;
  // Only selecting needs an active box; deselecting must go through for one that has just been
  // disabled or hidden.
  if (selected && !IsActive()) return;
  OnSelecting(selected);
  m_selected = selected;
  GetView()->OnBoxSelectionChanged(this);
  Invalidate();
  m_parentSelected = IsAnyParentSelected();
  // Under a selected ancestor the children keep their mark, since that ancestor still covers them.
  if (!selected && m_parentSelected) return;
  // On deselecting, selected children are passed over: their own selection keeps the boxes below
  // them marked.
  for (const std::unique_ptr<CBox>& child : m_children)
    if (selected || !child->m_selected) child->SetParentSelected(selected);
}

// Passes the mark down the tree. The descent ends at a box that already has the wanted state, at
// an inactive box when the mark is being set, and at selected children, whose subtrees are marked
// by their own selection.
void CBox::SetParentSelected(bool selected) {
  if (m_parentSelected == selected) return;
  if (selected && !IsActive()) return;
  m_parentSelected = selected;
  Invalidate();
  for (const std::unique_ptr<CBox>& child : m_children)
    if (!child->m_selected) child->SetParentSelected(selected);
}

// Reads the ancestors' m_selected instead of m_parentSelected, because SetMemberLook can set the
// latter with no ancestor selected.
bool CBox::IsAnyParentSelected() const {
  for (const CBox* parent = m_parent; parent; parent = parent->m_parent)
    if (parent->m_selected) return true;
  return false;
}

// Looks at direct children only, not at deeper descendants.
bool CBox::HasSelectedChild() const {
  return std::any_of(m_children.begin(), m_children.end(), [](const auto& child) { return child->m_selected; });
}

void CBox::GetViewRect(Qel::CRect& rect, bool withMargins) const {
  rect = m_page->ImageToView(GetImageBoundingRect());
  if (withMargins) {
    Qel::CRect margins;
    GetMargins(margins);
    // Each margin is at least 5 pixels: a margin of 0 becomes 5, one of 20 stays 20. This leaves
    // room for a selected box's thicker pen and its handles, which stick out of the region.
    rect = Qel::CRect(rect.left - std::max(margins.left, 5), rect.top - std::max(margins.top, 5),
                      rect.right + std::max(margins.right, 5), rect.bottom + std::max(margins.bottom, 5));
  }
  // On a reduced page both edges can round to the same view pixel; the rectangle still keeps one
  // pixel each way.
  if (rect.Width() == 0) rect.right = rect.left + 1;
  if (rect.Height() == 0) rect.bottom = rect.top + 1;
}

// A box without a parent is not repainted, which covers the page's root and boxes not yet added.
// RemoveChild must therefore call this before it clears m_parent.
void CBox::Invalidate() {
  if (!IsActive() || !m_parent || m_region.IsEmpty()) return;
  CBoxView* view = GetView();
  if (!view->IsWindow()) return;
  Qel::CRect rect;
  GetViewRect(rect, true);
  // Decorations drawn outside the rectangle: one more pixel right and below, where pens end.
  if (m_extraMargin > 0)
    rect = Qel::CRect(rect.left - m_extraMargin, rect.top - m_extraMargin, rect.right + m_extraMargin + 1,
                      rect.bottom + m_extraMargin + 1);
  // Boxes compute in content coordinates, while the window's update area is in client coordinates.
  rect = view->ContentToClient(rect);
  view->InvalidateRect(&rect, false);
}

// The repaint before the change uses the old margin and the one after it the new, so decorations
// vanish fully when the margin shrinks.
void CBox::SetExtraMargin(int margin) {
  if (margin == m_extraMargin) return;
  Invalidate();
  m_extraMargin = margin;
  Invalidate();
}

Wex::COLORREF ColorTowardsWhite(Wex::COLORREF color, int k) {
  if (k < 1) Qel::GenerateInternalError();
  // With k = 4 a channel of 100 becomes 100 / 4 + 765 / 4 = 25 + 191 = 216. Both divisions round
  // down.
  const auto channel = [k](int c) { return c / k + (255 * k - 255) / k; };
  return Wex::RGB(channel(Wex::GetRValue(color)), channel(Wex::GetGValue(color)), channel(Wex::GetBValue(color)));
}

bool CBox::ContainsPoint(int x, int y) const {
  if (!IsActive()) return false;
  const Qel::CPoint point = m_page->ViewToImage(Qel::CPoint(x, y));
  return m_region.Contains(point);
}

// The tolerance is applied in image pixels. On a page shown at a quarter of its size, 3 view
// pixels become 12 image pixels; on one enlarged eight times they round to 0 and are raised to 1.
bool CBox::HitTestOutline(int x, int y, bool wide) const {
  if (!IsActive()) return false;
  const Qel::CPoint point = m_page->ViewToImage(Qel::CPoint(x, y));
  Qel::CSize tolerance(1, 1);
  if (wide) {
    tolerance = m_page->ViewToImage(Qel::CSize(3, 3));
    tolerance = Qel::CSize(std::max(tolerance.cx, 1), std::max(tolerance.cy, 1));
  }
  return m_region.HitTest(point, tolerance) != CBoxRegion::RP_None;
}

// May be asked only of a selected box. One that moves along with a selected ancestor, or has no
// parent, is free to go; otherwise all its shifted rectangles must lie inside the parent's region.
// The offset comes from ViewOffsetToImage, so the page's edges are already allowed for.
bool CBox::CanMoveBy(int dx, int dy) const {
  if (!m_selected) Qel::GenerateInternalError();
  if (IsAnyParentSelected()) return true;
  if (!m_parent || m_parent->m_selected) return true;
  const Qel::CSize offset = m_page->ViewOffsetToImage(GetImageBoundingRect(), dx, dy);
  CRectList moved = m_region.GetRects();
  moved.Offset(offset.cx, offset.cy);
  return m_parent->m_region.GetRects().ContainsList(moved);
}

void CBox::DrawIfVisible(Wex::HDC dc) {
  if (!IsActive() || m_region.IsEmpty()) return;
  Qel::CRect rect, clip;
  // Margins are included, or a box whose caption or handles alone reach into the clip area would
  // not be drawn.
  GetViewRect(rect, true);
  dc->GetClipBox(&clip);
  if (rect.Intersects(clip)) Draw(dc);
}

void CBox::Draw(Wex::HDC dc) {
  const int oldRop = dc->SetROP2(Wex::R2_COPYPEN);
  const int width = GetSelectionState();
  const std::vector<Qel::CPoint> outline = GetOutlinePoints(width);
  if (outline.empty()) Qel::GenerateInternalError();
  // A light halo along every edge keeps the outline visible on dark image parts.
  if (!GetView()->GetBWImageMode()) {
    QPainter* painter = dc->GetPainter();
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->setOpacity(75.0 / 255.0);
    for (size_t i = 0; i < outline.size(); ++i) {
      const Qel::CPoint a = outline[i], b = outline[(i + 1) % outline.size()];
      // The halo is built from horizontal and vertical strips, so a slanted edge cannot be
      // handled.
      if (a.x != b.x && a.y != b.y) Qel::GenerateInternalError();
      Qel::CRect halo(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
      // The halo's reach on either side of the edge follows the pen: 1 and 1 for width 1, 2 and 1
      // for width 2, 2 and 2 for width 3.
      const int before = width == 1 ? 1 : width / 2 + 1, after = width == 1 ? 1 : (width - 1) / 2 + 1;
      if (a.y == b.y)
        halo = Qel::CRect(halo.left - 1, halo.top - before, halo.right + 1, halo.bottom + after);
      else
        halo = Qel::CRect(halo.left - before, halo.top - 1, halo.right + after, halo.bottom + 1);
      painter->fillRect(halo.Q(), Qt::white);
    }
    painter->restore();
  }
  const Wex::HPEN pen = Wex::CreatePen(Wex::PS_SOLID, width, GetColor());
  const Wex::HPEN oldPen = dc->SelectObject(pen);
  const Wex::HGDIOBJ oldBrush = dc->SelectStockObject(Wex::NULL_BRUSH);
  dc->Polygon(outline.data(), int(outline.size()));
  // The old objects go back into the context before the pen is deleted, as GDI does not allow
  // deleting a selected pen.
  dc->SelectObject(oldBrush);
  dc->SelectObject(oldPen);
  Wex::DeleteObject(pen);

  // A selected box shows all its handles; one that is only covered by a selected ancestor shows a
  // single square at its first outline vertex.
  std::vector<Qel::CPoint> handles;
  if (m_selected)
    handles = GetHandlePoints();
  else if (m_parentSelected)
    handles = {outline.front()};
  if (!handles.empty()) {
    const Wex::HPEN handlePen = Wex::CreatePen(Wex::PS_SOLID, 1, GetColor());
    const Wex::HPEN previousPen = dc->SelectObject(handlePen);
    const Wex::HGDIOBJ previousBrush = dc->SelectStockObject(Wex::WHITE_BRUSH);
    for (const Qel::CPoint& h : handles) dc->Rectangle(h.x - 3, h.y - 3, h.x + 4, h.y + 4);
    dc->SelectObject(previousBrush);
    dc->SelectObject(previousPen);
    Wex::DeleteObject(handlePen);
  }
  dc->SetROP2(oldRop);
}

std::vector<Qel::CPoint> CBox::GetHandlePoints() const {
  std::vector<Qel::CPoint> points = GetOutlinePoints(GetSelectionState());
  // The count is taken first because the loop appends middles to the same vector; only true edges
  // are walked. For the same reason a and b are copies, as appending may move the elements.
  const size_t vertices = points.size();
  for (size_t i = 0; i < vertices; ++i) {
    const Qel::CPoint a = points[i], b = points[(i + 1) % vertices];
    // Edges run along one axis, so the sum is the edge's length. An edge from (0, 0) to (40, 0)
    // adds (20, 0); one of 17 pixels adds nothing.
    if (std::abs(b.x - a.x) + std::abs(b.y - a.y) >= 18) points.emplace_back((a.x + b.x) / 2, (a.y + b.y) / 2);
  }
  return points;
}

// Selection is not asked for: the handle places of an unselected box count as well, so
// CreateDragOperationAt can resize it directly.
bool CBox::IsOverHandle(int x, int y, bool wide) const {
  if (!IsActive() || m_region.IsEmpty()) return false;
  const int t = wide ? 3 : 1;
  const std::vector<Qel::CPoint> handles = GetHandlePoints();
  return std::any_of(handles.begin(), handles.end(), [&](const Qel::CPoint& h) {
    return Qel::CRect(h.x - t, h.y - t, h.x + t, h.y + t).PtInRect(Qel::CPoint(x, y));
  });
}

// Rectangles are converted before they grow, so the growth is in view pixels at any zoom. A side
// from 10 to 50 becomes 10 to 51 for state 2 and 9 to 51 for state 3. The region is then rebuilt,
// since grown rectangles may meet and change the outline.
std::vector<Qel::CPoint> CBox::GetOutlinePoints(int state) const {
  if (state < 2) {
    std::vector<Qel::CPoint> points = m_region.GetOutlineVertices();
    for (Qel::CPoint& point : points) point = m_page->ImageToView(point);
    return points;
  }
  // A thicker pen is centred on the region's edge: the rectangles grow by half its width before the outline.
  CRectList grown;
  for (const Qel::CRect& imageRect : m_region.GetRects()) {
    const Qel::CRect rect = m_page->ImageToView(imageRect);
    grown.AddRect(Qel::CRect(rect.left - (state - 1) / 2, rect.top - (state - 1) / 2, rect.right + state / 2,
                             rect.bottom + state / 2));
  }
  return CBoxRegion(grown).GetOutlineVertices();
}

// Handles lie on the outline, so they are tried first. If the box cannot be resized, the point may
// still start a move, provided at least one selected box can move; otherwise there is no
// operation.
std::unique_ptr<CDragOperation> CBox::CreateDragOperationAt(const Qel::CPoint& point, unsigned) {
  if (IsOverHandle(point.x, point.y, true) && CanResize()) return CreateResizeOperation(point.x, point.y);
  CBoxView* view = GetView();
  if (IsSelected() && HitTestOutline(point.x, point.y, true)) {
    for (int i = 0; i < view->GetSelectedCount(); ++i)
      if (view->GetSelectedBox(i)->CanMove()) return view->CreateMoveOperation(point.x, point.y);
  }
  return nullptr;
}

std::unique_ptr<CDragOperation> CBox::CreateResizeOperation(int x, int y) {
  return std::make_unique<CBoxResizeOperation>(GetView(), Qel::CPoint(x, y), this);
}

void CBox::DrawOutlineShifted(Wex::HDC dc, int dx, int dy) const {
  // The shift is added after conversion to view pixels, so the shape does not change through
  // rounding while it is dragged.
  std::vector<Qel::CPoint> points = GetOutlinePoints(1);
  if (points.empty()) Qel::GenerateInternalError();
  for (Qel::CPoint& point : points) point.Offset(dx, dy);
  const Wex::HGDIOBJ oldBrush = dc->SelectStockObject(Wex::NULL_BRUSH);
  dc->Polygon(points.data(), int(points.size()));
  dc->SelectObject(oldBrush);
}

// Takes ownership of a box that has no parent yet. An index of -1 appends; others must lie between
// 0 and the number of children.
void CBox::AddChild(std::unique_ptr<CBox> box, int index) {
  if (!box || box->m_parent) Qel::GenerateInternalError();
  const int count = GetChildCount();
  if (index == -1) index = count;
  if (index < 0 || index > count) Qel::GenerateInternalError();
  box->m_parent = this;
  // Kept because the move below empties the unique_ptr.
  CBox* added = box.get();
  m_children.insert(m_children.begin() + index, std::move(box));
  added->m_parentSelected = added->IsAnyParentSelected() && added->IsActive();
}

// Deselects, clears the tip and empties the subtree while the box is still attached, so the view
// gets its notices and the area is repainted. The box is destroyed on return, so pointers to it
// end here.
void CBox::RemoveChild(CBox* box) {
  const auto found = std::find_if(m_children.begin(), m_children.end(), [&](const auto& c) { return c.get() == box; });
  if (found == m_children.end()) Qel::GenerateInternalError();
  box->SetSelected(false);
  // The tip must not name a box that goes.
  if (GetView()->GetTipBox() == box) GetView()->SetTipBox(nullptr);
  box->RemoveAllChildren();
  box->Invalidate();
  std::unique_ptr<CBox> removed = std::move(*found);
  // Moving the pointer out left a null slot, and that is the one erased.
  m_children.erase(std::find(m_children.begin(), m_children.end(), nullptr));
  removed->m_parent = nullptr;
}

// Going through RemoveChild deselects every descendant and takes it off the tip before it is
// destroyed.
void CBox::RemoveAllChildren() {
  while (!m_children.empty()) RemoveChild(m_children.back().get());
}

// Compares object identity, trying all direct children before going deeper. The box itself is not
// tested.
CBox* CBox::FindBox(const Qel::CPtr<Qel::IObject>& object) const {
  if (!object) Qel::GenerateInternalError();
  for (const std::unique_ptr<CBox>& child : m_children)
    if (child->GetObject().Get() == object.Get()) return child.get();
  for (const std::unique_ptr<CBox>& child : m_children)
    if (CBox* found = child->FindBox(object)) return found;
  return nullptr;
}

// An inactive box hides its whole subtree from the order. For a table with cells 1 and 2 followed
// by a block, parentsFirst gives table, 1, 2, block; otherwise 1, 2, table, block.
void CBox::CollectOrder(std::vector<CBox*>& order, bool parentsFirst) const {
  for (const std::unique_ptr<CBox>& child : m_children) {
    if (!child->IsActive()) continue;
    if (parentsFirst) order.push_back(child.get());
    child->CollectOrder(order, parentsFirst);
    if (!parentsFirst) order.push_back(child.get());
  }
}

// The order is gathered anew on each call, so the tree may change between calls. The current box
// must be active and below this one; after the last box comes null.
CBox* CBox::NextBox(CBox* current, bool parentsFirst) const {
  std::vector<CBox*> order;
  CollectOrder(order, parentsFirst);
  if (!current) return order.empty() ? nullptr : order.front();
  const auto found = std::find(order.begin(), order.end(), current);
  if (found == order.end()) Qel::GenerateInternalError();
  return found + 1 == order.end() ? nullptr : *(found + 1);
}

CBox* CBox::PrevBox(CBox* current, bool parentsFirst) const {
  std::vector<CBox*> order;
  CollectOrder(order, parentsFirst);
  if (!current) return order.empty() ? nullptr : order.back();
  const auto found = std::find(order.begin(), order.end(), current);
  if (found == order.end()) Qel::GenerateInternalError();
  return found == order.begin() ? nullptr : *(found - 1);
}

// ---- the page content

void CPageContent::GetTipText(Qel::CUnicodeString& text) const { GetPage()->GetTitle(text); }
Wex::HICON CPageContent::GetIcon() const { return GetGdiStorage().GetImageHandle(0); }
Qel::CPtr<Qel::IObject> CPageContent::GetObject() const { return GetPage()->GetObject(); }
// The root cannot be edited, moved or deleted, and even asking is an internal error, so callers
// must keep the root out of such calls.
bool CPageContent::CanChangeParts() const { Qel::GenerateInternalError(); }
void CPageContent::SetRegion(const CRectList&) { Qel::GenerateInternalError(); }
bool CPageContent::CanMove() const { Qel::GenerateInternalError(); }
void CPageContent::MoveBy(int, int) { Qel::GenerateInternalError(); }
bool CPageContent::CanDelete() const { Qel::GenerateInternalError(); }
void CPageContent::Delete() { Qel::GenerateInternalError(); }

namespace {

// Descends only into boxes that are hit, so a child reaching outside a missed parent is not found
// there. Parents come before their children within each list.
void CollectHits(const CBox* parent, int x, int y, std::vector<CBox*>& unselected, std::vector<CBox*>& selected) {
  for (int i = 0; i < parent->GetChildCount(); ++i) {
    CBox* child = parent->GetChild(i);
    bool hit = child->ContainsPoint(x, y) || child->HitTestOutline(x, y, true);
    if (!hit) {
      Qel::CRect margins;
      child->GetMargins(margins);
      // Only boxes with margins of their own, such as for a caption, count as hit anywhere in
      // their outer rectangle.
      if (!margins.IsRectNull()) {
        Qel::CRect rect;
        child->GetViewRect(rect, true);
        hit = rect.PtInRect(Qel::CPoint(x, y));
      }
    }
    if (!hit) continue;
    // The margin test does not look at activity, so an inactive box can get this far and is left
    // out here.
    if (child->IsActive()) (child->IsSelected() ? selected : unselected).push_back(child);
    CollectHits(child, x, y, unselected, selected);
  }
}

}  // namespace

// Selected boxes are put last and the list is read backwards, so they are preferred, and so are
// deeper boxes. An outline close to the point beats one merely near it, and any outline beats an
// interior.
CBox* CPageContent::BoxAt(int x, int y) const {
  if (GetChildCount() == 0 || !GetPage()->GetRect(true).PtInRect(Qel::CPoint(x, y))) return nullptr;
  std::vector<CBox*> candidates, selected;
  CollectHits(this, x, y, candidates, selected);
  candidates.insert(candidates.end(), selected.begin(), selected.end());
  if (candidates.empty()) return nullptr;
  if (candidates.size() == 1) return candidates.front();
  for (const bool wide : {false, true}) {
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
      if (!(*it)->HitTestOutline(x, y, wide)) continue;
      // Where a box shares this edge with its parent, the parent is taken.
      CBox* parent = (*it)->GetParent();
      if (parent && parent->IsActive() && parent->HitTestOutline(x, y, wide)) return parent;
      return *it;
    }
  }
  CBox* smallest = nullptr;
  for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
    // Among interiors the smallest area wins. At equal area the box visited later replaces the
    // earlier one unless it is its child, so of a parent and a child that fills it the parent is
    // chosen.
    if (!smallest || (*it)->GetRegionArea() < smallest->GetRegionArea() ||
        ((*it)->GetRegionArea() == smallest->GetRegionArea() && (*it)->GetParent() != smallest))
      smallest = *it;
  }
  if (!smallest) Qel::GenerateInternalError();
  return smallest;
}
