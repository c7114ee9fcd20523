/*
 * Keeps the live tree of split panes in step with the layout tree, which also remembers the views
 * that are not shown now. Changes such as a drop are made in the layout tree first; UpdateLayout
 * then compares the two with Differs, rebuilds the panes with ApplyNode and fills gaps with
 * placeholders. ReplacePlaceholders puts real views in once the panes stand. In the other
 * direction, a finished resize copies the panes' ratios back into the layout. Commands the frame
 * does not handle go on to the views in its panes.
 */
#include "FrameBase/MoveabledViewFrame.h"

#include "FrameBase/MoveableViewHeader.h"
#include "FrameBase/WorkAreaCtrl.h"

#include <QWidget>
#include <algorithm>

namespace {
CFrameTempView* AsPlaceholder(Wex::HWND view) {
  return dynamic_cast<CFrameTempView*>(Wex::CWindow::FromHandlePermanent(view));
}

// A placeholder answers with the id of the view it stands for, so its pane already counts as
// holding that view.
int ViewIdOf(Wex::HWND view) {
  if (CFrameTempView* placeholder = AsPlaceholder(view)) return placeholder->m_viewId;
  return int(Wex::GetDlgCtrlID(view));
}

// Whether one of the views below the pane has an id of the set.
bool HoldsAny(Wex::CSplittableFrameItem* pane, const std::vector<int>& ids) {
  std::vector<Wex::CSplittableFrameItem*> panes;
  pane->EnumItems(panes);
  return std::any_of(panes.begin(), panes.end(), [&](Wex::CSplittableFrameItem* p) {
    return std::find(ids.begin(), ids.end(), ViewIdOf(p->GetView())) != ids.end();
  });
}

std::vector<int> IdsOf(const CViewLayoutNode::CPane& pane) {
  std::vector<int> ids;
  CViewLayoutNode::CollectIds(pane, ids);
  return ids;
}

bool IsEmptyLeaf(Wex::CSplittableFrameItem* pane) { return !pane->IsSplit() && !pane->GetView(); }
}  // namespace

bool CMoveabledViewFrame::CreateAndArrange(Wex::HWND parent) {
  if (!Create(parent, Qel::CRect(), {}, Wex::WS_CHILD | Wex::WS_VISIBLE)) return false;
  AttachPaneToWindow();
  UpdateLayout();
  return true;
}

// Finds real views attached to a pane only; ReplacePlaceholders looks for those that are children
// of the window without a pane.
Wex::HWND CMoveabledViewFrame::FindViewById(int viewId) {
  std::vector<Wex::CSplittableFrameItem*> panes;
  EnumItems(panes);
  for (Wex::CSplittableFrameItem* pane : panes) {
    Wex::HWND view = pane->GetView();
    if (Wex::CWindow::IsWindow(view) && !AsPlaceholder(view) && int(Wex::GetDlgCtrlID(view)) == viewId) return view;
  }
  return nullptr;
}

Qel::CUnicodeString CMoveabledViewFrame::SaveLayout() { return GetLayoutRoot()->ToString(); }

// Changes the layout tree alone; the panes follow at the next UpdateLayout.
bool CMoveabledViewFrame::LoadLayoutFromString(const Qel::CUnicodeString& text) {
  return CViewLayoutNode::LoadFromString(*GetLayoutRoot(), text.Q());
}

bool CMoveabledViewFrame::IsShowable(const CViewLayoutNode::CPane& pane) {
  const std::vector<int> ids = IdsOf(pane);
  return std::any_of(ids.begin(), ids.end(), [this](int id) { return CanShowView(id); });
}

// Tells where the ids are: 0 nowhere, 1 in both halves or in this unsplit pane, 2 in the first
// half only, 3 in the second only. With 10 and 20 side by side, {10} gives 2, {20} gives 3 and
// {10, 20} gives 1.
int CMoveabledViewFrame::LocateIds(Wex::CSplittableFrameItem* pane, const std::vector<int>& ids) {
  if (!pane->IsSplit()) return HoldsAny(pane, ids) ? 1 : 0;
  const bool first = HoldsAny(pane->GetFirstPane(), ids);
  const bool second = HoldsAny(pane->GetSecondPane(), ids);
  if (first && second) return 1;
  if (first) return 2;
  if (second) return 3;
  return 0;
}

bool CMoveabledViewFrame::Differs(CViewLayoutNode& node, Wex::CSplittableFrameItem* pane) {
  const int a = LocateIds(pane, IdsOf(node.first));
  const int b = LocateIds(pane, IdsOf(node.second));
  const bool sA = IsShowable(node.first), sB = IsShowable(node.second);
  // A part with nothing to show has no pane: its views must be absent, and the other part must
  // fill this same pane, so the recursion goes on without descending. Only when both parts show
  // must the pane be split, with the first part at 2 and the second at 3.
  if (!sA && !sB) return a != 0 || b != 0;
  if (!sA) return !(b == 1 && a == 0) || (node.second.HoldsNode() && Differs(*node.second.child, pane));
  if (!sB) return !(a == 1 && b == 0) || (node.first.HoldsNode() && Differs(*node.first.child, pane));
  if (a != 2 || b != 3) return true;
  int numerator = 0, denominator = 0;
  pane->GetSplitRatio(numerator, denominator);
  if (!CLayoutRatio{numerator, denominator}.IsEqual(node.ratio) || pane->GetSplitType() != node.orientation)
    return true;
  if (node.first.HoldsNode() && Differs(*node.first.child, pane->GetFirstPane())) return true;
  return node.second.HoldsNode() && Differs(*node.second.child, pane->GetSecondPane());
}

void CMoveabledViewFrame::ApplyNode(CViewLayoutNode& node, Wex::CSplittableFrameItem* pane) {
  const int a = LocateIds(pane, IdsOf(node.first));
  const int b = LocateIds(pane, IdsOf(node.second));
  const bool sA = IsShowable(node.first), sB = IsShowable(node.second);
  if (sA && sB) {
    // When the second pane's views are where the first part will be, the parts are built the other way round
    // and swapped afterwards.
    const bool swapped = b == 1 || b == 2;
    // Example: the pane holds only view 20, and the layout wants 10 first at 1 of 4. Then a is 0
    // and b is 1, so the split is made at 3 of 4 with 20 in the first half, and the swap brings 20
    // into second place.
    CLayoutRatio ratio = node.ratio;
    if (swapped) ratio.numerator = ratio.denominator - ratio.numerator;
    if (pane->IsSplit()) {
      if (a == 0 || b == 0) pane->WrapContent(node.orientation, ratio.numerator, ratio.denominator);
      pane->Split(node.orientation, ratio.numerator, ratio.denominator);
    } else {
      pane->Split(node.orientation, ratio.numerator, ratio.denominator);
      pane->Split(node.orientation, ratio.numerator, ratio.denominator);
    }
    if (swapped) pane->SwapSplitterPanes();
    ApplyPane(node.first, pane->GetFirstPane());
    ApplyPane(node.second, pane->GetSecondPane());
  } else if (sA) {
    // With one part showing, this node makes no split and the part gets the whole pane.
    ApplyPane(node.first, pane);
  } else if (sB) {
    ApplyPane(node.second, pane);
  }
}

void CMoveabledViewFrame::ApplyPane(CViewLayoutNode::CPane& nodePane, Wex::CSplittableFrameItem* pane) {
  if (nodePane.HoldsNode()) {
    ApplyNode(*nodePane.child, pane);
    return;
  }
  // A single view needs one unsplit pane, so this follows the half that is not empty. Two occupied
  // halves mean that a view is left which does not belong here.
  while (pane->IsSplit()) {
    Wex::CSplittableFrameItem* first = pane->GetFirstPane();
    Wex::CSplittableFrameItem* second = pane->GetSecondPane();
    if (!first || !second) Qel::GenerateInternalError();
    if (IsEmptyLeaf(first)) {
      pane = second;
    } else {
      if (!IsEmptyLeaf(second)) Qel::GenerateInternalError();
      pane = first;
    }
  }
  if (pane->GetView()) return;
  // Holds the place and the id until ReplacePlaceholders runs; it is created without WS_VISIBLE.
  auto* placeholder = new CFrameTempView(nodePane.viewId);
  placeholder->Create(GetSafeHwnd(), Qel::CRect(), {}, Wex::WS_CHILD);
  pane->AttachView(placeholder->GetSafeHwnd());
}

bool CMoveabledViewFrame::UpdateLayout() {
  // The busy flag turns away a nested call, for instance from a view being created below.
  if (m_layoutBusy || !IsWindow()) return false;
  // A view destroyed in its pane (closed by its caption's button, say) leaves the pane empty: it goes first, so that
  // the layout is laid over the views that are there.
  RemoveEmptyPanes();
  CViewLayoutNode* root = GetLayoutRoot();
  if (!Differs(*root, this)) return false;
  m_layoutBusy = true;
  // The destructor clears the flag and turns painting on again on every way out, including an
  // exception.
  struct CBusy {
    CMoveabledViewFrame* frame;
    ~CBusy() {
      frame->m_layoutBusy = false;
      if (frame->IsWindow()) frame->GetSafeHwnd()->setUpdatesEnabled(true);
    }
  } busy{this};
  GetSafeHwnd()->setUpdatesEnabled(false);
  std::vector<int> ids = IdsOf(root->first);
  CViewLayoutNode::CollectIds(root->second, ids);
  // Views that may no longer show go before ApplyNode. If 10 stayed beside 20 when only 20 may
  // show, ApplyPane would meet two occupied halves and raise an internal error.
  for (int id : ids) {
    Wex::HWND view = FindViewById(id);
    if (!view || CanShowView(id)) continue;
    RemoveItem(view);
    if (Wex::CWindow* window = Wex::CWindow::FromHandlePermanent(view))
      window->DestroyWindow();
    else
      delete view;
  }
  ApplyNode(*root, this);
  GetSafeHwnd()->setUpdatesEnabled(true);
  GetSafeHwnd()->update();
  ReplacePlaceholders();
  return true;
}

// Works in two passes: existing views are put back first, and only then are missing ones created.
// The first pass runs backwards but inserts at the front of the list, so CreateView is called in
// pane order.
void CMoveabledViewFrame::ReplacePlaceholders() {
  std::vector<Wex::CSplittableFrameItem*> panes;
  EnumItems(panes);
  std::vector<Wex::CSplittableFrameItem*> left;
  for (auto it = panes.rbegin(); it != panes.rend(); ++it) {
    CFrameTempView* placeholder = AsPlaceholder((*it)->GetView());
    if (!placeholder) continue;
    // A view that already exists as a window of the frame goes back into its place.
    Wex::HWND existing = nullptr;
    for (QObject* child : GetSafeHwnd()->children()) {
      auto* widget = qobject_cast<QWidget*>(child);
      // A view destroyed while a message was being handled lingers as a child until its deletion: it is not one.
      if (widget && !AsPlaceholder(widget) && int(Wex::GetDlgCtrlID(widget)) == placeholder->m_viewId &&
          !GetSplittableFrame(widget) && Wex::CWindow::FromHandlePermanent(widget)) {
        existing = widget;
        break;
      }
    }
    if (!existing) {
      left.insert(left.begin(), *it);
      continue;
    }
    (*it)->AttachView(existing);
    placeholder->DestroyWindow();
  }
  for (Wex::CSplittableFrameItem* pane : left) {
    CFrameTempView* placeholder = AsPlaceholder(pane->GetView());
    Wex::HWND view = CreateView(placeholder->m_viewId);
    // CreateView must deliver a window for each id that CanShowView accepts.
    if (!view) Qel::GenerateInternalError();
    pane->AttachView(view);
    placeholder->DestroyWindow();
  }
}

void CMoveabledViewFrame::OnChildEndResize(Wex::CSplittableFrameItem*) { CopyRatios(*GetLayoutRoot(), this); }

// Walks both trees together and relies on their being in step. A node with a hidden part has no
// split of its own, so its stored ratio stays as it was and the walk goes on in the same pane.
void CMoveabledViewFrame::CopyRatios(CViewLayoutNode& node, Wex::CSplittableFrameItem* pane) {
  if (!IsShowable(node.first)) {
    if (node.second.HoldsNode()) CopyRatios(*node.second.child, pane);
    return;
  }
  if (!IsShowable(node.second)) {
    if (node.first.HoldsNode()) CopyRatios(*node.first.child, pane);
    return;
  }
  if (!pane->IsSplit()) Qel::GenerateInternalError();
  pane->GetSplitRatio(node.ratio.numerator, node.ratio.denominator);
  if (node.first.HoldsNode()) CopyRatios(*node.first.child, pane->GetFirstPane());
  if (node.second.HoldsNode()) CopyRatios(*node.second.child, pane->GetSecondPane());
}

Wex::HWND CMoveabledViewFrame::AttachViewHeader(Wex::HWND view) {
  // Placeholders get no caption, nor do views whose flags are -1; flags of 0 give a caption with
  // no restrictions.
  if (AsPlaceholder(view)) return nullptr;
  const int flags = GetViewHeaderFlags(int(Wex::GetDlgCtrlID(view)));
  if (flags == -1) return nullptr;
  auto* header = new CMoveableViewHeader(this, GetLayoutRoot(), view, flags);
  return header->CreateHeader(GetSafeHwnd());
}

void CMoveabledViewFrame::OnCloseView(Wex::HWND view) {
  // The layout tree is not changed here: while CanShowView still accepts the id, the next
  // UpdateLayout creates the view again.
  RemoveItem(view);
  if (Wex::CWindow* window = Wex::CWindow::FromHandlePermanent(view)) window->DestroyWindow();
}

int CMoveabledViewFrame::GetDropSide(const QRect& area, const QPoint& point) {
  if (!area.contains(point) || area.width() <= 0 || area.height() <= 0) return 0;
  const int64_t w = area.width(), h = area.height();
  // Distances as fractions of the width (left, right) and height (top, bottom): {distance, extent}.
  const std::pair<int64_t, int64_t> d[4] = {{point.x() - area.left(), w},
                                            {area.left() + w - point.x(), w},
                                            {point.y() - area.top(), h},
                                            {area.top() + h - point.y(), h}};
  // Cross-multiplying compares the fractions without division. In an area of 400 by 100 at the
  // origin, the point (60, 40) is 60/400 from the left and 40/100 from the top, so left wins with
  // side 1 although the top is nearer in pixels. On a tie the earlier side stays.
  int best = 0;
  for (int i = 1; i < 4; ++i)
    if (d[i].first * d[best].second < d[best].first * d[i].second) best = i;
  return best + 1;
}

bool CMoveabledViewFrame::DropView(int draggedViewId, int targetViewId, int side) {
  if (draggedViewId == targetViewId || side < 1 || side > 4) return false;
  // The change is made at the node that parts the two views, so whole parts move. With A first and
  // a node of B and C second, dropping B at the left of A swaps them, and C comes along with B.
  CViewLayoutNode* common = GetLayoutRoot()->FindCommonNode(draggedViewId, targetViewId);
  if (!common) return false;
  const std::vector<int> firstIds = IdsOf(common->first);
  const bool movedIsFirst = std::find(firstIds.begin(), firstIds.end(), draggedViewId) != firstIds.end();
  common->orientation = side <= 2 ? 1 : 0;
  const bool movedMustBeFirst = side == 1 || side == 3;
  if (movedIsFirst != movedMustBeFirst) common->SwapPanes();
  UpdateLayout();
  return true;
}

void CMoveabledViewFrame::OnIdleUpdate() {
  Wex::CSplittableFrame::OnIdleUpdate();
  std::vector<Wex::CSplittableFrameItem*> panes;
  EnumItems(panes);
  for (Wex::CSplittableFrameItem* pane : panes)
    if (auto* header = dynamic_cast<CMoveableViewHeader*>(Wex::CWindow::FromHandlePermanent(pane->GetHeader())))
      header->OnIdleUpdate();
}

// The frame has the first say, then the views in pane order; the first one to handle the message
// ends the search.
bool CMoveabledViewFrame::OnCmdMsg(Wex::UINT id, int code, Wex::CCmdUI* ui) {
  if (Wex::CSplittableFrame::OnCmdMsg(id, code, ui)) return true;
  // Notifications of other kinds belong to the frame alone.
  if (code != Wex::CN_COMMAND && code != Wex::CN_UPDATE_COMMAND_UI) return false;
  std::vector<Wex::CSplittableFrameItem*> panes;
  EnumItems(panes);
  for (Wex::CSplittableFrameItem* pane : panes) {
    Wex::CWindow* view = Wex::CWindow::FromHandlePermanent(pane->GetView());
    if (view && view->IsWindow() && view->OnCmdMsg(id, code, ui)) return true;
  }
  return false;
}

// Asks in the same order as OnCmdMsg; a change to the routing there belongs here too.
bool CMoveabledViewFrame::HasCommandHandler(Wex::UINT id) {
  if (Wex::CSplittableFrame::HasCommandHandler(id)) return true;
  std::vector<Wex::CSplittableFrameItem*> panes;
  EnumItems(panes);
  for (Wex::CSplittableFrameItem* pane : panes) {
    Wex::CWindow* view = Wex::CWindow::FromHandlePermanent(pane->GetView());
    if (view && view->IsWindow() && view->HasCommandHandler(id)) return true;
  }
  return false;
}
