/*
 * Keeps views in a binary tree of panes: a pane is either split, with two child panes inside a
 * QSplitter, or a leaf with at most one view and its header. Splitting moves a leaf's content down
 * into its first child; removing a view ends the split and moves the sibling's content up through
 * MoveContentTo. The root supplies the headers, hears of splitter moves, and its container takes
 * in the hidden views that were removed, so they survive the deletion of their pane. Ratios are
 * stored as the first part's share, numerator over denominator.
 */
#include "WexSplittableFrame.h"

#include "QelError.h"

#include <QSplitter>
#include <QVBoxLayout>
#include <numeric>

namespace Wex {

CSplittableFrameItem::CSplittableFrameItem(CSplittableFrameItem* parent) : m_parent(parent) {
  auto* widget = new QWidget;
  SetPaneWidget(widget);
}

CSplittableFrameItem::~CSplittableFrameItem() {
  // The parts go first: their widgets live inside this pane's splitter.
  m_first.reset();
  m_second.reset();
  // Only a child pane deletes its container; the root's is left alone.
  if (m_parent && m_container) delete m_container.data();
}

void CSplittableFrameItem::SetPaneWidget(QWidget* widget) {
  m_container = widget;
  m_layout = new QVBoxLayout(widget);
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_layout->setSpacing(0);
}

// The root is found by walking m_parent, so each move of a pane within the tree must update that
// pointer.
CSplittableFrameItem* CSplittableFrameItem::GetPrimarySplittableFrame() {
  CSplittableFrameItem* pane = this;
  while (pane->m_parent) pane = pane->m_parent;
  return pane;
}

QWidget* CSplittableFrameItem::HiddenParent() { return GetPrimarySplittableFrame()->m_container; }

// The header is taken by reference so that the pane's own member is cleared too.
void CSplittableFrameItem::DiscardHeader(QPointer<QWidget>& header) {
  if (!header) return;
  // The caption may be the one whose button asked for this: it goes once its own handling has returned.
  m_layout->removeWidget(header);
  header->hide();
  header->deleteLater();
  header = nullptr;
}

// Leaves come in tree order, first part before second; a leaf without a view is left out.
void CSplittableFrameItem::EnumItems(std::vector<CSplittableFrameItem*>& panes) {
  if (IsSplit()) {
    m_first->EnumItems(panes);
    m_second->EnumItems(panes);
  } else if (m_view) {
    panes.push_back(this);
  }
}

// Searches only this pane and the panes below it, so a view elsewhere in the tree is found only
// from the root.
CSplittableFrameItem* CSplittableFrameItem::GetSplittableFrame(HWND view) {
  if (!view) return nullptr;
  std::vector<CSplittableFrameItem*> panes;
  EnumItems(panes);
  for (CSplittableFrameItem* pane : panes)
    if (pane->m_view.data() == view) return pane;
  return nullptr;
}

// Expects a leaf whose layout is already cleared. The header is added first and so sits above the
// view, whose stretch of 1 gives it the remaining height; either may be null.
void CSplittableFrameItem::PlaceView(HWND view, HWND header) {
  m_view = view;
  m_header = header;
  if (header) {
    header->setParent(m_container);
    m_layout->addWidget(header);
    header->show();
  }
  if (view) {
    view->setParent(m_container);
    m_layout->addWidget(view, 1);
    view->show();
  }
}

// Answers the view that was replaced, now hidden under the root's container, or null when the pane
// was empty or already held this view.
HWND CSplittableFrameItem::AttachView(HWND view) {
  if (IsSplit() || !view) Qel::GenerateInternalError();
  QPointer<QWidget> old = m_view;
  if (old == view) return nullptr;
  if (old) {
    m_layout->removeWidget(old);
    old->hide();
    old->setParent(HiddenParent());
  }
  DiscardHeader(m_header);
  PlaceView(view, GetPrimarySplittableFrame()->AttachViewHeader(view));
  return old.data();
}

bool CSplittableFrameItem::RemoveItem(HWND view) {
  CSplittableFrameItem* pane = GetSplittableFrame(view);
  if (!pane) return false;
  // Maximizing has hidden sibling containers; they are shown again before the tree changes, while
  // they can still be reached.
  if (m_maximized) Restore();
  pane->m_layout->removeWidget(view);
  view->hide();
  view->setParent(HiddenParent());
  pane->m_view = nullptr;
  pane->DiscardHeader(pane->m_header);
  CSplittableFrameItem* parent = pane->m_parent;
  // A root leaf has no split to end and stays as an empty pane.
  if (!parent) return true;
  // The split ends: the parent takes over what the sibling holds.
  std::unique_ptr<CSplittableFrameItem> sibling =
      std::move(parent->m_first.get() == pane ? parent->m_second : parent->m_first);
  // One of the two pointers was just moved out, so the one still set is the pane that lost its
  // view.
  std::unique_ptr<CSplittableFrameItem> gone = std::move(parent->m_first ? parent->m_first : parent->m_second);
  QSplitter* splitter = parent->m_splitter;
  // Cleared before the move, because a split sibling brings its own splitter and stores it here;
  // the old one is kept in the local for deletion.
  parent->m_splitter = nullptr;
  // The content must leave the sibling's container before the sibling is reset, as the container
  // is deleted with everything still inside it.
  sibling->MoveContentTo(*parent);
  sibling.reset();
  gone.reset();
  delete splitter;
  return true;
}

// Works from the bottom up, so a split whose parts both become empty is itself an empty leaf when
// its parent checks it. The root may end as such a leaf.
bool CSplittableFrameItem::RemoveEmptyPanes() {
  if (!IsSplit()) return false;
  bool removed = m_first->RemoveEmptyPanes();
  // The call stands first in the expression so that the second part is walked even when the first
  // already removed something.
  removed = m_second->RemoveEmptyPanes() || removed;
  const bool firstEmpty = !m_first->IsSplit() && !m_first->m_view;
  const bool secondEmpty = !m_second->IsSplit() && !m_second->m_view;
  if (!firstEmpty && !secondEmpty) return removed;
  if (CSplittableFrameItem* primary = GetPrimarySplittableFrame(); primary->m_maximized) primary->Restore();
  // The split ends: this pane takes over what the part that still holds something holds (an empty part when both
  // went, which its own parent then removes in turn).
  CSplittableFrameItem* gone = firstEmpty ? m_first.get() : m_second.get();
  gone->DiscardHeader(gone->m_header);
  std::unique_ptr<CSplittableFrameItem> sibling = std::move(firstEmpty ? m_second : m_first);
  std::unique_ptr<CSplittableFrameItem> empty = std::move(m_first ? m_first : m_second);
  QSplitter* splitter = m_splitter;
  m_splitter = nullptr;
  sibling->MoveContentTo(*this);
  sibling.reset();
  empty.reset();
  delete splitter;
  return true;
}

// Hands everything this pane holds to a target that holds nothing, and leaves this pane empty so
// that it can be destroyed or refilled. A split moves as a whole, with its splitter, child panes
// and ratio; a leaf passes on its view and header.
void CSplittableFrameItem::MoveContentTo(CSplittableFrameItem& target) {
  if (IsSplit()) {
    target.m_type = m_type;
    target.m_numerator = m_numerator;
    target.m_denominator = m_denominator;
    target.m_first = std::move(m_first);
    target.m_second = std::move(m_second);
    target.m_first->m_parent = &target;
    target.m_second->m_parent = &target;
    target.m_splitter = m_splitter;
    m_splitter = nullptr;
    target.WatchSplitter();
    target.m_splitter->setParent(target.m_container);
    target.m_layout->addWidget(target.m_splitter);
    target.m_splitter->show();
    return;
  }
  QPointer<QWidget> view = m_view, header = m_header;
  m_view = m_header = nullptr;
  if (header) m_layout->removeWidget(header);
  if (view) m_layout->removeWidget(view);
  target.PlaceView(view, header);
}

// On a leaf this makes two parts, the old view going to the first and the second staying empty. On
// a pane already split it only changes direction and ratio. The ratio may be anything from 0 to 1,
// both included.
void CSplittableFrameItem::Split(int type, int numerator, int denominator) {
  if (denominator <= 0 || numerator < 0 || numerator > denominator) Qel::GenerateInternalError();
  m_type = type;
  m_numerator = numerator;
  m_denominator = denominator;
  if (!IsSplit()) {
    auto* splitter = new QSplitter(m_container);
    splitter->setChildrenCollapsible(false);
    m_first.reset(new CSplittableFrameItem(this));
    m_second.reset(new CSplittableFrameItem(this));
    QPointer<QWidget> view = m_view, header = m_header;
    m_view = m_header = nullptr;
    if (header) m_layout->removeWidget(header);
    if (view) m_layout->removeWidget(view);
    splitter->addWidget(m_first->m_container);
    splitter->addWidget(m_second->m_container);
    m_first->PlaceView(view, header);
    m_layout->addWidget(splitter);
    m_splitter = splitter;
    WatchSplitter();
  }
  // Type 1 puts the parts side by side; other values stack them.
  m_splitter->setOrientation(type == 1 ? Qt::Horizontal : Qt::Vertical);
  ApplySizes();
}

// Pushes the existing split one level down as the first part of a new split, whose second part
// starts empty.
void CSplittableFrameItem::WrapContent(int type, int numerator, int denominator) {
  if (!IsSplit()) Qel::GenerateInternalError();
  auto inner = std::unique_ptr<CSplittableFrameItem>(new CSplittableFrameItem(this));
  m_layout->removeWidget(m_splitter);
  MoveContentTo(*inner);
  auto* splitter = new QSplitter(m_container);
  splitter->setChildrenCollapsible(false);
  // MoveContentTo has emptied m_first and m_second, so these assignments destroy no panes.
  m_first = std::move(inner);
  m_second.reset(new CSplittableFrameItem(this));
  splitter->addWidget(m_first->m_container);
  splitter->addWidget(m_second->m_container);
  m_layout->addWidget(splitter);
  m_splitter = splitter;
  WatchSplitter();
  // The pane counts as split again, so this call only sets the new direction, ratio and sizes; the
  // old ratio went to the inner pane.
  Split(type, numerator, denominator);
}

void CSplittableFrameItem::WatchSplitter() {
  // A splitter outlives the pane that made it when its split moves up into the parent: the pane that holds it
  // now is the one whose ratio it changes.
  QObject::disconnect(m_splitter, &QSplitter::splitterMoved, nullptr, nullptr);
  QObject::connect(m_splitter, &QSplitter::splitterMoved, m_splitter, [this] {
    const QList<int> sizes = m_splitter->sizes();
    // A sum of 0 would make the gcd 0 and the divisions below fail.
    if (sizes.size() != 2 || sizes[0] + sizes[1] <= 0) return;
    // Sizes of 300 and 100 have the divisor 100 and are stored as 3/4.
    const int divisor = std::gcd(sizes[0], sizes[0] + sizes[1]);
    m_numerator = sizes[0] / divisor;
    m_denominator = (sizes[0] + sizes[1]) / divisor;
    GetPrimarySplittableFrame()->OnChildEndResize(this);
  });
}

void CSplittableFrameItem::SwapSplitterPanes() {
  if (!IsSplit()) Qel::GenerateInternalError();
  std::swap(m_first, m_second);
  // Inserting a widget the splitter already holds just moves it to the front.
  m_splitter->insertWidget(0, m_first->m_container);
  // The share follows its pane: a first part of 1/4 becomes the second, and the new first part has
  // 3/4.
  m_numerator = m_denominator - m_numerator;
  // The sizes follow from the ratio: a splitter not laid out yet answers sizes that are not its proportions.
  ApplySizes();
}

void CSplittableFrameItem::GetSplitRatio(int& numerator, int& denominator) const {
  numerator = m_numerator;
  denominator = m_denominator;
}

void CSplittableFrameItem::ApplySizes() {
  // Proportional sizes: the splitter scales them to its extent when it is laid out.
  constexpr int kScale = 10000;
  // A ratio of 1/3 gives 3333 and 6667. The 64-bit product keeps a large numerator from
  // overflowing.
  const int first = int(int64_t(kScale) * m_numerator / m_denominator);
  m_splitter->setSizes({first, kScale - first});
}

// Walks from the view's pane up to the root and hides the sibling at each level, so the splitters
// give the whole area to that one branch. RemoveEmptyPanes looks for m_maximized on the root, so
// the call belongs there.
void CSplittableFrameItem::MaximizeItem(HWND view) {
  CSplittableFrameItem* pane = GetSplittableFrame(view);
  if (!pane) return;
  // Brings back what an earlier maximizing hid; it also clears m_maximized, so that is set only at
  // the end.
  Restore();
  for (CSplittableFrameItem* p = pane; p->m_parent; p = p->m_parent) {
    CSplittableFrameItem* sibling =
        p->m_parent->m_first.get() == p ? p->m_parent->m_second.get() : p->m_parent->m_first.get();
    sibling->m_container->hide();
  }
  m_maximized = view;
}

void CSplittableFrameItem::Restore() {
  if (IsSplit()) {
    m_first->m_container->show();
    m_second->m_container->show();
    m_first->Restore();
    m_second->Restore();
  }
  m_maximized = nullptr;
}

}  // namespace Wex
