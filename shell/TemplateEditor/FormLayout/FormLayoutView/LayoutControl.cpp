/*
 * Implements the base of the layout control tree: each control keeps a rectangle in layout units
 * relative to its parent, paints itself and its children, and mirrors one engine form control. A
 * change of size or caption is first reported to the parent as growth, then written with SetRect,
 * and then the parent is fitted in turn, so it travels up the tree. SetRect may pass the rectangle
 * on to the engine, whose notifications come back through OnControlsChanged; m_isUpdating marks
 * controls whose change started here. The view is stored at one control and found by climbing from
 * the others, and most painting and invalidating depends on it.
 */
#include "TemplateEditor/FormLayout/FormLayoutView/LayoutControl.h"

#include "QelError.h"
#include "Tools/ScaledView.h"
#include "Tools/ClippingRegionSwitcher.h"
#include "Tools/DCCustomizer.h"
#include "Tools/FormTools.h"
#include "WexWindow.h"

#include <QString>
#include <unordered_map>

using namespace FormsController;

// Sizes are remembered for the whole program under a key of font, zoom and text, so a font is
// created only for a new combination. The table has no lock, so calls must come from one thread.
Qel::CSize MeasureLayoutText(const Qel::CUnicodeString& text, const CFontDescription& font, int64_t zoomNumerator,
                             int64_t zoomDenominator) {
  static std::unordered_map<QString, Qel::CSize> sizes;
  // The text is appended after the placeholders are filled, since a label containing a percent
  // sign and a digit would otherwise be changed by arg. A text Name in face A, size 10, style 0 at
  // zoom 3/2 gets the key A/10/0/3/2|Name.
  const QString key = QStringLiteral("%1/%2/%3/%4/%5|")
                          .arg(font.faceName.Q())
                          .arg(font.size)
                          .arg(font.style)
                          .arg(zoomNumerator)
                          .arg(zoomDenominator) +
                      text.Q();
  if (auto it = sizes.find(key); it != sizes.end()) return it->second;
  // Keeps the table bounded by starting over; sizes are returned by value, so no caller is left
  // with an entry that has gone.
  if (sizes.size() >= 8192) sizes.clear();
  const Wex::HFONT handle = CreateScaledFont(font, zoomNumerator, zoomDenominator);
  const Qel::CSize size = MeasureTextExtent(text, handle);
  Wex::DeleteObject(handle);
  sizes.emplace(key, size);
  return size;
}

namespace {

Qel::CRect LayoutUnion(const Qel::CRect& a, const Qel::CRect& b) {
  Qel::CRect u;
  u.UnionRect(a, b);
  return u;
}

// The rectangle extended by the spacing at the right and the bottom.
Qel::CRect LayoutWithSpacing(Qel::CRect rect) {
  const int s = ScaleTenthsRounded(1, 1);
  rect.right += s;
  rect.bottom += s;
  return rect;
}

Qel::CSize LayoutDelta(const Qel::CPoint& a, const Qel::CPoint& b) { return {a.x - b.x, a.y - b.y}; }

// GetKeyState sets the high bit while a key is down, which makes the result negative.
bool LayoutKeyDown(int key) { return Wex::GetKeyState(key) < 0; }

}  // namespace

CLayoutControl::CLayoutControl(int key, IFormControl* formControl)
    : m_formControl(formControl), m_key(key), m_controlsSink(new CLayoutSinkForwarder<IFormControl>(this)) {
  // Taken directly and not through SetRect: there is no parent yet, and the value already comes
  // from the engine.
  if (formControl) m_rect = formControl->GetRect();
}

// The view is told first, while it can still be reached through the parents. Detaching the sink
// then keeps later engine notifications from reaching a control that is being destroyed.
CLayoutControl::~CLayoutControl() {
  if (ILayoutControlView* view = GetView()) view->ForgetControl(this);
  m_controlsSink->Detach();
  if (CLayoutControl* parent = GetParent()) parent->m_childMap.erase(m_key);
  // Children first, while this control is still whole: each takes its key out of the map.
  while (GetChildCount() > 0) RemoveChild(GetChildCount() - 1);
}

// Invalidates twice, for the old place and for the new one. The engine is written only if the
// parent writes child rectangles and the engine has another value; this also ends the circle when
// the rectangle has just come from the engine.
void CLayoutControl::SetRect(Qel::CRect rect) {
  if (rect == m_rect) return;
  Invalidate();
  m_rect = rect;
  CLayoutControl* parent = GetParent();
  if (m_formControl && parent && parent->WritesChildRectsToEngine() && m_formControl->GetRect() != rect)
    m_formControl->SetRect(rect);
  Invalidate();
}

// Measured from the origin to the far edges, not as the width of the union: children covering 10,5
// to 110,45 need 110 by 45.
Qel::CSize CLayoutControl::GetContentSize() {
  Qel::CRect u;
  for (int i = 0; i < GetChildCount(); ++i) u = LayoutUnion(u, GetChild(i)->GetRect());
  if (u.IsRectEmpty()) return {0, 0};
  return {u.right, u.bottom};
}

// The result is in device pixels relative to the parent. It needs a view for the scale, so code
// that may run without one has to test GetView first.
Qel::CRect CLayoutControl::GetScaledRect() {
  CScaledView* view = GetScaledView();
  if (!view) Qel::GenerateInternalError();
  Qel::CRect r = GetRect();
  view->LayoutRectToDevice(r);
  return r;
}

CFontDescription CLayoutControl::GetFontDescription() {
  Qel::GenerateInternalError();
  return CFontDescription(Qel::CUnicodeString(), -1, 0);
}

void CLayoutControl::UpdateLayout() {
  for (int i = 0; i < GetChildCount(); ++i) GetChild(i)->UpdateLayout();
}

// The space the control takes in its parent's arrangement: with its caption, and with the spacing
// at the right and the bottom. With a spacing of 1, a field at 100,10 to 200,30 and a caption at
// 0,12 to 90,28 give 0,10 to 201,31.
Qel::CRect CLayoutControl::GetBoundsRect() {
  Qel::CRect r = GetRect();
  if (CLayoutControl* caption = GetCaptionControl()) r = LayoutUnion(r, caption->GetRect());
  return LayoutWithSpacing(r);
}

std::unique_ptr<CLayoutControl> CLayoutControl::CreateChildControl(IFormControl*) {
  Qel::GenerateInternalError();
  return nullptr;
}

// A press on a selected control without Shift or Ctrl gives no click operation, which leaves it to
// CreateDragOperation. That method refuses exactly the other cases, so the two do not compete for
// a press.
std::unique_ptr<CClickOperation> CLayoutControl::CreateClickOperation(const Qel::CPoint& point, unsigned flags) {
  ILayoutControlView* view = GetView();
  const bool modifier = LayoutKeyDown(Wex::VK_SHIFT) || LayoutKeyDown(Wex::VK_CONTROL);
  if (view && view->IsSelected(this) && !modifier) return nullptr;
  if (!view) return nullptr;
  return view->CreateCtrlClickOperation(point, this, flags);
}

std::unique_ptr<CDragOperation> CLayoutControl::CreateDragOperation(const Qel::CPoint& point, unsigned) {
  ILayoutControlView* view = GetView();
  if (!view || !view->IsSelected(this) || LayoutKeyDown(Wex::VK_SHIFT) || LayoutKeyDown(Wex::VK_CONTROL))
    return nullptr;
  // The grips are centred on a frame half a grip outside the control. With a grip of 6, a control
  // from 0 to 100 has its left grips at -6 to 0 and its right ones at 100 to 106.
  Qel::CRect s = GetScaledRect();
  const Qel::CSize grip = GetGripSize();
  s.InflateRect(grip.cx / 2, grip.cy / 2);
  const int f = GetResizeFlags();
  const int cx = (s.left + s.right) / 2, cy = (s.top + s.bottom) / 2;
  struct CHandle {
    bool offered;
    Qel::CPoint centre;
    TLayoutResizeHandle handle;
  };
  // A corner is offered only if both of its sides can be resized: mask 9 needs bits 1 and 8.
  // Corners come before sides, so on a small control, where the boxes overlap, the corner wins.
  const CHandle handles[] = {
      {(f & 3) == 3, {s.left, s.top}, LRH_TopLeft},        {(f & 12) == 12, {s.right, s.bottom}, LRH_BottomRight},
      {(f & 9) == 9, {s.right, s.top}, LRH_TopRight},      {(f & 6) == 6, {s.left, s.bottom}, LRH_BottomLeft},
      {(f & LRF_Top) != 0, {cx, s.top}, LRH_Top},          {(f & LRF_Left) != 0, {s.left, cy}, LRH_Left},
      {(f & LRF_Bottom) != 0, {cx, s.bottom}, LRH_Bottom}, {(f & LRF_Right) != 0, {s.right, cy}, LRH_Right},
  };
  for (const CHandle& h : handles) {
    if (!h.offered) continue;
    // The far edge is computed from the near one, so an odd grip of 7 keeps its full 7 pixels;
    // half a grip to each side would give 6.
    const Qel::CRect box(h.centre.x - grip.cx / 2, h.centre.y - grip.cy / 2, h.centre.x - grip.cx / 2 + grip.cx,
                         h.centre.y - grip.cy / 2 + grip.cy);
    if (box.PtInRect(point)) return view->CreateControlResizeOperation(h.handle, this, point);
  }
  return view->CreateControlsMoveOperation(point);
}

// The origin of the device context is already at this control's corner, hence the area from 0,0.
// The control's own content is drawn last, over its children.
void CLayoutControl::Paint(Wex::CDC* dc) {
  const Qel::CRect area(Qel::CPoint(0, 0), GetScaledRect().Size());
  if (IsOpaque()) FillBackground(dc, area, GetBackgroundColor());
  PaintChildren(dc);
  PaintContent(dc);
}

// Opaque children are cut out of the area because they fill their own; painting below them would
// be wasted and could flicker.
void CLayoutControl::FillBackground(Wex::CDC* dc, Qel::CRect area, Wex::COLORREF color) {
  QRegion region(area.Q());
  for (int i = 0; i < GetChildCount(); ++i) {
    CLayoutControl* child = GetChild(i);
    if (child->IsOpaque()) region -= QRegion(child->GetScaledRect().Q());
  }
  Wex::HBRUSH brush = Wex::CreateSolidBrush(color);
  if (!brush) Qel::GenerateInternalError();
  for (const QRect& r : region) dc->FillRect(Qel::CRect(r), brush);
  Wex::DeleteObject(brush);
}

void CLayoutControl::PaintChildren(Wex::CDC* dc) {
  std::unique_ptr<CClippingRegionSwitcher> clip;
  // A control is clipped to its own size unless it holds the view itself. The clip lasts until
  // this method returns, so it covers all the children.
  if (!m_view) {
    const Qel::CSize size = GetScaledRect().Size();
    clip = std::make_unique<CClippingRegionSwitcher>(dc, 0, 0, size.cx, size.cy, false);
  }
  ILayoutControlView* view = GetView();
  const CLayoutControl* edited = view ? view->GetEditedControl() : nullptr;
  for (int i = 0; i < GetChildCount(); ++i) {
    CLayoutControl* child = GetChild(i);
    if (child != edited) PaintChild(dc, child);
  }
}

void CLayoutControl::PaintChild(Wex::CDC* dc, CLayoutControl* child) {
  if (!child || child->GetParent() != this) Qel::GenerateInternalError();
  const Qel::CRect r = child->GetScaledRect();
  // The border is drawn in this control's coordinates and before the visibility test, so it is
  // painted even when the child itself is skipped below.
  if (child->HasBorder()) {
    CScaledView* window = GetScaledView();
    if (window) PaintListBoxBorder(*window, dc, r);
  }
  Qel::CRect clipBox;
  dc->GetClipBox(&clipBox);
  // A child out of the clip box by more than a pixel is not painted. An empty clip box is no
  // reason to skip it.
  Qel::CRect inflated = r;
  inflated.InflateRect(1, 1);
  if (!clipBox.IsRectEmpty() && !clipBox.Intersects(inflated)) return;
  CDCCustomizer customizer(dc);
  customizer.OffsetViewportOrg(r.left, r.top);
  child->Paint(dc);
}

// An empty engine rectangle means that no place has been assigned, and the current one is kept.
// The base SetRect is called by name, so an override in a derived control does not run for values
// from the engine.
void CLayoutControl::SyncFromEngine() {
  if (!m_formControl) return;
  const Qel::CRect r = m_formControl->GetRect();
  if (!r.IsRectEmpty()) CLayoutControl::SetRect(r);
}

void CLayoutControl::OnDetach() { SetFormControl(nullptr); }

Wex::COLORREF CLayoutControl::GetBackgroundColor() const { return Wex::GetSysColor(Wex::COLOR_3DFACE); }

// Takes ownership. Keys must be unique among siblings, since FindChild and the engine
// notifications identify a child by its key alone.
void CLayoutControl::AddChild(std::unique_ptr<CLayoutControl> child) {
  if (!child || m_childMap.Has(child->m_key)) Qel::GenerateInternalError();
  CLayoutControl* raw = InsertChild(std::move(child));
  m_childMap[raw->m_key] = raw;
}

// OnRemoving runs while the child is still fully in the tree; only then does it leave the map and
// the list and get destroyed. The pointer is invalid afterwards.
void CLayoutControl::DeleteChild(CLayoutControl* child) {
  const int index = IndexOf(child);
  if (index < 0) Qel::GenerateInternalError();
  child->OnRemoving();
  m_childMap.erase(child->m_key);
  DetachChild(index).reset();
}

ILayoutControlView* CLayoutControl::GetView() const {
  for (const CLayoutControl* c = this; c; c = c->GetParent())
    if (c->m_view) return c->m_view;
  return nullptr;
}

CScaledView* CLayoutControl::GetScaledView() const {
  ILayoutControlView* view = GetView();
  return view ? view->GetScaledView() : nullptr;
}

// Null is accepted and cuts the link to the engine, which is how OnDetach uses it.
void CLayoutControl::SetFormControl(IFormControl* formControl) {
  // The root control of a section's form has no siblings and so no key of its own.
  if (formControl && formControl->GetKey() != m_key && formControl->GetParentCollection()) Qel::GenerateInternalError();
  m_formControl = formControl;
}

CLayoutControl* CLayoutControl::FindChild(int key) const {
  const auto* found = m_childMap.Lookup(key);
  return found ? *found : nullptr;
}

// Inflated by a whole grip because the selection's grips reach that far outside the control; a
// smaller area would leave traces of them when it moves.
void CLayoutControl::Invalidate() {
  if (!GetView()) return;
  const Qel::CSize grip = GetGripSize();
  Qel::CRect r(Qel::CPoint(0, 0), GetScaledRect().Size());
  r.InflateRect(grip.cx, grip.cy);
  InvalidateLocalRect(r);
}

// Each step up adds the control's offset in its parent, until the control holding the view is
// reached. That one's own offset is not added; there the scroll position is subtracted to get
// client pixels.
void CLayoutControl::InvalidateLocalRect(Qel::CRect rect) {
  if (!GetView()) return;
  for (CLayoutControl* c = this; c; c = c->GetParent()) {
    if (c->m_view) {
      CScaledView* window = c->m_view->GetScaledView();
      if (!window) return;
      const Qel::CPoint scroll = window->GetScrollPosition();
      rect.OffsetRect(-scroll.x, -scroll.y);
      window->InvalidateRect(&rect, true);
      return;
    }
    const Qel::CRect s = c->GetScaledRect();
    rect.OffsetRect(s.left, s.top);
  }
}

// A required size of 120 by 40 against a current 100 by 50 resizes by 20 and -10. ResizeBy returns
// at zero or without a parent, which ends the climb up the tree.
void CLayoutControl::FitToRequiredSize() {
  const Qel::CSize required = GetRequiredSize();
  const Qel::CSize size = GetRect().Size();
  ResizeBy({required.cx - size.cx, required.cy - size.cy});
}

// The parent must hear of the growth before any rectangle is set, because the difference is taken
// against the old bounds. Fitting the parent comes last, when the new rectangles are in place.
void CLayoutControl::ResizeBy(Qel::CSize delta) {
  CLayoutControl* parent = GetParent();
  if (!parent || (delta.cx == 0 && delta.cy == 0)) return;
  const Qel::CRect r = GetRect();
  Qel::CRect n = r;
  n.right += delta.cx;
  n.bottom += delta.cy;
  m_isUpdating = true;
  CLayoutControl* caption = GetCaptionControl();
  Qel::CRect c;
  if (caption) {
    caption->m_isUpdating = true;
    c = caption->GetRect();
    // A caption on the right keeps its gap to the new edge, one on the left only follows the
    // vertical centre, and one above stays. Growing a control of 100 by 20 by 30 and 10 moves its
    // centre down 5, and a right caption goes to 130 plus the gap.
    const int d = n.CenterPoint().y - r.CenterPoint().y;
    if (c.left >= r.right)
      c.OffsetRect(n.right + kLayoutCaptionGap - c.left, d);
    else if (c.left < r.left)
      c.OffsetRect(0, d);
  }
  const Qel::CRect u = LayoutWithSpacing(caption ? LayoutUnion(n, c) : n);
  parent->OnChildBoundsChanged(this, LayoutDelta(u.BottomRight(), GetBoundsRect().BottomRight()));
  if (caption) {
    caption->SetRect(c);
    caption->m_isUpdating = false;
  }
  SetRect(n);
  m_isUpdating = false;
  parent->FitToRequiredSize();
  if (m_view) {
    if (CScaledView* window = m_view->GetScaledView()) window->SetUpdatePending();
  }
}

// The sign and size of x choose the side: beyond the width the caption goes right, from 0 to the
// width it goes above, and below 0 it goes left with -x as the least room for it. With x of -80 a
// caption 60 wide still puts the control at 80 plus the gap, a caption 95 wide at 95 plus the gap.
// Both rectangles are laid out from 0,0, and the caller moves them into place.
void CLayoutControl::ArrangeWithCaption(int x, Qel::CRect& r, Qel::CRect& c) {
  if (!GetCaptionControl()) Qel::GenerateInternalError();
  const int w = GetRect().Width();
  const Qel::CSize rs = r.Size(), cs = c.Size();
  auto centre = [&]() {
    // The lower of the two is centred on the taller one, so neither gets a negative top.
    if (r.Height() < c.Height())
      r.OffsetRect(0, c.CenterPoint().y - r.CenterPoint().y);
    else
      c.OffsetRect(0, r.CenterPoint().y - c.CenterPoint().y);
  };
  if (x > w) {
    r = Qel::CRect(Qel::CPoint(0, 0), rs);
    c = Qel::CRect(Qel::CPoint(r.right + kLayoutCaptionGap, 0), cs);
    centre();
  } else if (x >= 0) {
    c = Qel::CRect(Qel::CPoint(0, 0), cs);
    r = Qel::CRect(Qel::CPoint(0, c.bottom + kLayoutCaptionGap), rs);
  } else {
    c = Qel::CRect(Qel::CPoint(0, 0), cs);
    r = Qel::CRect(Qel::CPoint(std::max(-x, c.right) + kLayoutCaptionGap, 0), rs);
    centre();
  }
}

void CLayoutControl::MoveCaptionBy(Qel::CSize delta) {
  if (delta.cx == 0 && delta.cy == 0) return;
  CLayoutControl* caption = GetCaptionControl();
  if (!caption) Qel::GenerateInternalError();
  Qel::CRect r = GetRect(), c = caption->GetRect();
  // With a gap of 4, a control at 100 and a caption from 0 to 60 moved by 10 give x = -86. The
  // control is laid out at 90 and then shifted by 10: it is back at 100, and the caption starts at
  // 10.
  ArrangeWithCaption(c.left + delta.cx - r.left + kLayoutCaptionGap, r, c);
  const Qel::CRect bounds = GetBoundsRect();
  // The control keeps its left edge and the pair keeps the top of its old bounds, so only the
  // caption seems to move sideways.
  const int dx = GetRect().left - r.left, dy = bounds.top;
  r.OffsetRect(dx, dy);
  c.OffsetRect(dx, dy);
  CLayoutControl* parent = GetParent();
  const Qel::CRect u = LayoutWithSpacing(LayoutUnion(r, c));
  if (parent) parent->OnChildBoundsChanged(this, LayoutDelta(u.BottomRight(), bounds.BottomRight()));
  caption->m_isUpdating = true;
  caption->SetRect(c);
  caption->m_isUpdating = false;
  m_isUpdating = true;
  SetRect(r);
  m_isUpdating = false;
  if (parent) parent->FitToRequiredSize();
  if (m_view) {
    if (CScaledView* window = m_view->GetScaledView()) window->SetUpdatePending();
  }
}

void CLayoutControl::ResizeCaptionBy(Qel::CSize delta) {
  if (delta.cx == 0 && delta.cy == 0) return;
  CLayoutControl* caption = GetCaptionControl();
  if (!caption) Qel::GenerateInternalError();
  const Qel::CRect c = caption->GetRect();
  Qel::CRect c2 = c;
  c2.right += delta.cx;
  c2.bottom += delta.cy;
  Qel::CRect r = GetRect();
  const int d = c2.CenterPoint().y - c.CenterPoint().y;
  // Beside a caption on the right the control is only centred again, and under one above it is
  // pushed below the new bottom. With a caption on the left it gives way only if needed: a caption
  // now ending at 110 with a gap of 4 pushes a control at 100 by 14, while a shrinking caption
  // leaves it there.
  if (c.left >= r.right)
    r.OffsetRect(0, d);
  else if (c.left >= r.left)
    r.OffsetRect(0, c2.bottom + kLayoutCaptionGap - r.top);
  else
    r.OffsetRect(std::max(0, c2.right + kLayoutCaptionGap - r.left), d);
  m_isUpdating = true;
  caption->m_isUpdating = true;
  CLayoutControl* parent = GetParent();
  const Qel::CRect u = LayoutWithSpacing(LayoutUnion(r, c2));
  if (parent) parent->OnChildBoundsChanged(this, LayoutDelta(u.BottomRight(), GetBoundsRect().BottomRight()));
  caption->SetRect(c2);
  caption->m_isUpdating = false;
  SetRect(r);
  m_isUpdating = false;
  if (parent) parent->FitToRequiredSize();
  if (m_view) {
    if (CScaledView* window = m_view->GetScaledView()) window->SetUpdatePending();
  }
}

// Keys and bounds go in pairs, and each key must belong to a direct child. The bounds include
// caption and spacing, as GetBoundsRect gives them, so they are turned into offsets here and the
// sizes of control and caption stay as they are.
void CLayoutControl::ApplyChildBounds(const Qel::CArray<int>& keys, const Qel::CArray<Qel::CRect>& bounds) {
  if (keys.size() != bounds.size()) Qel::GenerateInternalError();
  for (size_t i = 0; i < keys.size(); ++i) {
    CLayoutControl* child = FindChild(keys[i]);
    if (!child) Qel::GenerateInternalError();
    const Qel::CRect b = child->GetBoundsRect();
    const int w = b.Width() - bounds[i].Width();
    if (w == 0 && b.Size() != bounds[i].Size()) Qel::GenerateInternalError();
    const Qel::CSize o = LayoutDelta(bounds[i].TopLeft(), b.TopLeft());
    child->m_isUpdating = true;
    Qel::CRect r = child->GetRect();
    // The control follows the right edge of its bounds, the caption the left one. Bounds going
    // from 0 to 180 to 20 to 220 give w = -20: the caption moves by 20 and the control by 40,
    // which widens the space between them.
    r.OffsetRect(o.cx - w, o.cy);
    child->SetRect(r);
    child->m_isUpdating = false;
    if (CLayoutControl* caption = child->GetCaptionControl()) {
      caption->m_isUpdating = true;
      Qel::CRect c = caption->GetRect();
      c.OffsetRect(o.cx, o.cy);
      caption->SetRect(c);
      caption->m_isUpdating = false;
    }
  }
}

int CLayoutControl::KeyOfChangedControl(IFormControl* formControl) const { return formControl->GetKey(); }

// A control for which no child is created is passed over. The child joins the tree before it is
// attached and synchronised, so that it can already find its parent and view; the size is fitted
// once, after the whole batch.
void CLayoutControl::OnControlsAdded(Qel::IObject*, const CFormControls& controls) {
  for (const Qel::CPtr<IFormControl>& c : controls) {
    std::unique_ptr<CLayoutControl> child = CreateChildControl(c.Get());
    if (!child) continue;
    CLayoutControl* raw = child.get();
    AddChild(std::move(child));
    raw->OnAttach(c.Get());
    raw->SyncFromEngine();
  }
  FitToRequiredSize();
}

void CLayoutControl::OnControlsChanged(Qel::IObject*, const CFormControls& controls) {
  for (const Qel::CPtr<IFormControl>& c : controls) {
    CLayoutControl* child = FindChild(KeyOfChangedControl(c.Get()));
    if (!child) continue;
    // The change was started by this tree, so only the rectangle is taken over; a derived
    // SyncFromEngine could start a further change in the middle of the first.
    if (child->m_isUpdating)
      child->CLayoutControl::SyncFromEngine();
    else
      child->SyncFromEngine();
  }
  FitToRequiredSize();
}

// The child only loses its engine control here, through OnDetach, so that the released object is
// not used again; unknown keys are ignored.
void CLayoutControl::OnControlsRemoved(Qel::IObject*, const CFormControls& controls) {
  for (const Qel::CPtr<IFormControl>& c : controls)
    if (CLayoutControl* child = FindChild(c->GetKey())) child->OnDetach();
  FitToRequiredSize();
}
