/*
 * Shows a list of pages with their boxes in a scrolling, zooming window and routes mouse, keyboard
 * and menu input to the current tool, the selection or the zoom. Pages are laid out in content
 * coordinates by RecalcPageLayout; client points are shifted by the scroll position before they
 * reach pages, boxes or tools. Scale changes run through SetScaleAt, which resolves the ratio,
 * lays out the pages, updates the scroll sizes and repaints. The selection list mirrors the flags
 * held by the boxes and changes in OnBoxSelectionChanged. A mouse press moves the current tool
 * from idle to clicking or dragging, and CancelToolMode ends that work before other operations
 * interfere.
 */
#include "BoxView.h"

#include "BoxViews/Common/BaseBox.h"
#include "BoxViews/Common/BasePage.h"
#include "FrameBase/ExplorerSelection.h"
#include "Shared/ObjectSelector.h"
#include "BoxViews/Common/BaseTool.h"
#include "BoxViews/Common/BoxesTool.h"
#include "Tools/BitmapTools.h"
#include "Tools/CustomZoomDialog.h"
#include "Tools/ModifierKeys.h"
#include "Tools/SelectionUndo.h"
#include "ResourceLibrary.h"
#include "WexCmdTarget.h"
#include "WexMenu.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScopeGuard>
#include <array>

namespace {

// Ties a zoom command to an exact ratio. The table is read in both directions: ScaleFromCommand
// turns a command into a ratio, and CommandFromScale finds the command to check in the menu by
// exact equality.
struct CZoomRow {
  Wex::UINT command;
  int numerator;
  int denominator;
};

// Ascending by ratio.
constexpr std::array<CZoomRow, 7> kZoomTable{{
    {CBoxView::ID_ZOOM_25, 1, 4},
    {CBoxView::ID_ZOOM_50, 1, 2},
    {CBoxView::ID_ZOOM_75, 3, 4},
    {CBoxView::ID_ZOOM_100, 1, 1},
    {CBoxView::ID_ZOOM_150, 3, 2},
    {CBoxView::ID_ZOOM_200, 2, 1},
    {CBoxView::ID_ZOOM_400, 4, 1},
}};

Qel::rational RowRatio(const CZoomRow& row) { return Qel::rational(row.numerator, row.denominator); }

// The limits reach further than the zoom table, which runs from 1/4 to 4. Wheel, fitting and
// rectangle zoom can therefore land beyond its ends, where ZoomStep still finds the way back:
// zooming in from 1/8 gives 1/4.
const Qel::rational kMinRatio(1, 8);
// The icon the tip shows before the name of a box.
const Qel::CSize kTipIconSize(16, 15);
const Qel::rational kMaxRatio(8, 1);

// Holds a computed ratio inside the limits. A fit for a tiny window or a huge page thus still
// gives a ratio above zero.
Qel::rational Clamped(const Qel::rational& ratio) { return std::min(std::max(ratio, kMinRatio), kMaxRatio); }

// Numerator × value ÷ denominator rounded half away from zero.
int ScaleRounded(int64_t value, int64_t numerator, int64_t denominator) {
  // The product is formed in 64 bits, so two large pixel counts do not overflow. Half the
  // denominator is added away from zero because integer division truncates: 5 × 3 ÷ 2 gives (15 +
  // 1) / 2 = 8, and -5 × 3 ÷ 2 gives (-15 - 1) / 2 = -8. The denominator must be positive.
  const int64_t product = value * numerator;
  return int(product >= 0 ? (product + denominator / 2) / denominator : (product - denominator / 2) / denominator);
}

}  // namespace

// Alt arrives as a system key, so its press and release share OnSysKey. Handlers that set
// `handled` to false do their own work and still report the message as unhandled. The custom draw
// entry serves the tip, whose notices are told apart by their sender in OnTipCustomDraw.
WEX_MESSAGE_MAP(CBoxView, Wex::CScrollFrameWindow,
                {Wex::MapMessage(Wex::WM_PAINT, &CBoxView::OnPaint),
                 Wex::MapMessage(Wex::WM_SIZE, &CBoxView::OnSize),
                 Wex::MapMessage(Wex::WM_MOUSEWHEEL, &CBoxView::OnMouseWheel),
                 Wex::MapMessage(Wex::WM_KEYDOWN, &CBoxView::OnKeyDown),
                 Wex::MapMessage(Wex::WM_LBUTTONDOWN, &CBoxView::OnButtonDown),
                 Wex::MapMessage(Wex::WM_MOUSEMOVE, &CBoxView::OnMouseMove),
                 Wex::MapMessage(Wex::WM_LBUTTONUP, &CBoxView::OnButtonUp),
                 Wex::MapMessage(Wex::WM_LBUTTONDBLCLK, &CBoxView::OnDoubleClick),
                 Wex::MapMessage(Wex::WM_RBUTTONDOWN, &CBoxView::OnRightButtonDown),
                 Wex::MapMessage(Wex::WM_SETCURSOR, &CBoxView::OnSetCursor),
                 Wex::MapMessage(Wex::WM_MOUSELEAVE, &CBoxView::OnMouseLeave),
                 Wex::MapMessage(Wex::WM_KEYUP, &CBoxView::OnKeyUp),
                 Wex::MapMessage(Wex::WM_SYSKEYDOWN, &CBoxView::OnSysKey),
                 Wex::MapMessage(Wex::WM_SYSKEYUP, &CBoxView::OnSysKey),
                 Wex::MapMessage(Wex::WM_SETFOCUS, &CBoxView::OnSetFocus),
                 Wex::MapMessage(Wex::WM_KILLFOCUS, &CBoxView::OnKillFocus),
                 Wex::MapMessage(Wex::WM_CONTEXTMENU, &CBoxView::OnContextMenu),
                 Wex::MapMessage(Wex::WM_DESTROY, &CBoxView::OnDestroy),
                 Wex::MapNotify(Wex::NM_CUSTOMDRAW, 0, &CBoxView::OnTipCustomDraw),
                 Wex::MapRegisteredMessage(WM_ORVYN_PELLOMAR8_GETOBJECTS, &CBoxView::OnGetObjects)})

CBoxView::CBoxView(CBoxViewSettings* settings) : m_settings(settings) {
  // The settings are required up front, since the black and white command dereferences them
  // without a further test.
  if (!m_settings) Qel::GenerateInternalError();
  AddTool(std::make_unique<CBoxViewZoomTool>(this));
}

// The current tool is a plain pointer into m_tools, so it is cleared before the tools it could
// point to are destroyed. The tools go here, in the body, while the other members of the view they
// were given still exist.
CBoxView::~CBoxView() {
  m_currentTool = nullptr;
  m_tools.clear();
}

// With a parent the window becomes a visible child; without one it gets no such style bits. The
// tip can only be attached once the window exists, hence the order of the steps.
void CBoxView::Create(Wex::HWND parent) {
  Wex::CScrollFrameWindow::Create(parent, Qel::CRect(), {}, parent ? Wex::WS_CHILD | Wex::WS_VISIBLE : 0);
  if (!IsWindow()) Qel::GenerateInternalError();
  // The paint covers every pixel, so a scroll moves what is on the screen and paints only what came in.
  GetSafeHwnd()->setAttribute(Qt::WA_OpaquePaintEvent);
  // The pointer is followed with the button up as well: the tip, the cursor and the tool's operations.
  GetSafeHwnd()->setMouseTracking(true);
  // One tip for the whole view, naming the box under the pointer.
  if (m_tipBox) Qel::GenerateInternalError();
  // The tip starts with an empty text. SetTipBox supplies the real one when the pointer reaches a
  // box, which is why no box may be set yet at this point.
  m_tip = std::make_unique<Wex::CToolTipCtrl>();
  if (!m_tip->Create(GetSafeHwnd()) || !m_tip->AddTool(GetSafeHwnd(), {})) Qel::GenerateInternalError();
  // Room on the left for the icon of the box the tip names.
  const Qel::CRect margin = m_tip->GetMargin();
  // The left margin grows by the icon's width, which matches OnTipCustomDraw drawing the icon at x
  // = 0. Change one and the other must follow, or the icon covers the text.
  m_tip->SetMargin(Qel::CRect(margin.left + kTipIconSize.cx, margin.top + 1, margin.right, margin.bottom));
  // ScrollByWheel works from this stored value and treats -1 as a request to scroll by ten lines
  // at a time.
  m_wheelLines = QApplication::wheelScrollLines();
}

// Content coordinates are client coordinates plus the scroll position: with the view scrolled down
// by 300, client y 50 is content y 350. A converted value goes stale as soon as the view scrolls
// or the layout changes.
Qel::CRect CBoxView::ClientToContent(Qel::CRect rect) const {
  rect.OffsetRect(GetScrollPosition());
  return rect;
}

Qel::CRect CBoxView::ContentToClient(Qel::CRect rect) const {
  const Qel::CPoint position = GetScrollPosition();
  rect.OffsetRect(-position.x, -position.y);
  return rect;
}

int CBoxView::GetScreenResolution() const {
  // Asked once and kept for the life of the process. The horizontal value serves both axes in the
  // layout and fitting formulas.
  static const int resolution = Wex::CDC::CreateDisplayDC()->GetDeviceCaps(Wex::LOGPIXELSX);
  return resolution;
}

// ---- pages

CPage* CBoxView::GetPage(int index) const {
  // An index out of range gives null instead of an error; ShowNeighbourPage relies on that to stop
  // at either end. The pages sit in a linked list, so the lookup walks from the front.
  if (index < 0 || index >= GetPageCount()) return nullptr;
  return std::next(m_pages.begin(), index)->get();
}

// Takes over the page, which must have been built for this view. Index -1 appends; otherwise 0 to
// the page count is accepted. The layout is not recalculated here, so the new page has no place in
// the content until UpdateLayout runs.
void CBoxView::InsertPage(std::unique_ptr<CPage> page, int index) {
  if (!page || page->GetView() != this) Qel::GenerateInternalError();
  for (const auto& p : m_pages)
    if (p == page) Qel::GenerateInternalError();
  const int count = GetPageCount();
  if (index == -1) index = count;
  if (index < 0 || index > count) Qel::GenerateInternalError();
  // Entered before the insertion, because `page` is empty once it has been moved into the list.
  m_pageByObject[page->GetObject().Get()] = page.get();
  m_pages.insert(std::next(m_pages.begin(), index), std::move(page));
}

// The index is the position the page has afterwards, counted without the page itself. Moving A to
// index 2 in A B C D first leaves B C D, then gives B C A D. As with InsertPage, the layout is
// left to the caller.
void CBoxView::MovePage(CPage* page, int index) {
  const auto found = std::find_if(m_pages.begin(), m_pages.end(), [&](const auto& p) { return p.get() == page; });
  if (found == m_pages.end() || index < 0 || index >= GetPageCount()) Qel::GenerateInternalError();
  // Ownership is taken out of the node first; erasing the node with the pointer still in it would
  // destroy the page.
  std::unique_ptr<CPage> moved = std::move(*found);
  m_pages.erase(found);
  m_pages.insert(std::next(m_pages.begin(), std::min(index, GetPageCount())), std::move(moved));
}

// Destroys the page, so the caller's pointer is invalid afterwards. What refers to the page is
// detached before the page itself goes.
void CBoxView::RemovePage(CPage* page) {
  const auto found = std::find_if(m_pages.begin(), m_pages.end(), [&](const auto& p) { return p.get() == page; });
  if (found == m_pages.end()) Qel::GenerateInternalError();
  // Must come while the page still exists, since ShowPage reads its rectangle to repaint the title
  // band and would otherwise leave m_currentPage dangling.
  if (m_currentPage == page) ShowPage(nullptr, false);
  if (m_tipBox && m_tipBox->GetPage() == page) SetTipBox(nullptr);
  // The boxes go while the page is still listed, so whatever their removal calls in this view can
  // still find the page.
  page->GetRootBox()->RemoveAllChildren();
  // The key is read from the page, so the map entry has to go before the page is destroyed on the
  // next line.
  m_pageByObject.erase(page->GetObject().Get());
  m_pages.erase(found);
}

// Goes through RemovePage for each page, so the current page, the tip box and the object map are
// cleaned up along the way.
void CBoxView::RemoveAllPages() {
  while (!m_pages.empty()) RemovePage(m_pages.back().get());
}

// Matches by the raw object pointer in a map, without walking the pages. A missing object gives
// null, but a null object is an error.
CPage* CBoxView::FindPageByObject(const Qel::CPtr<Qel::IObject>& object) const {
  if (!object) Qel::GenerateInternalError();
  const auto found = m_pageByObject.find(object.Get());
  return found == m_pageByObject.end() ? nullptr : found->second;
}

// Sorting the list relinks its nodes and leaves the pages where they are in memory, so
// m_currentPage and the object map stay valid. Two pages with the same index have no defined order
// and count as an error. The rectangles stay as they were until the next layout.
void CBoxView::SortPages() {
  m_pages.sort([this](const std::unique_ptr<CPage>& a, const std::unique_ptr<CPage>& b) {
    const int ka = GetPageIndex(a->GetObject()), kb = GetPageIndex(b->GetObject());
    if (ka == kb) Qel::GenerateInternalError();
    return ka < kb;
  });
}

// Makes a page current, or none when null is passed; scrolling to the top needs a page. Listeners
// are told at the end even if the page was already current.
void CBoxView::ShowPage(CPage* page, bool scrollToTop) {
  if (scrollToTop && !page) Qel::GenerateInternalError();
  if (page != m_currentPage) {
    // Only the strip between the page's outer top and the top of its image is repainted, so a
    // change of current page does not redraw the images.
    const auto invalidateTitle = [this](CPage* p) {
      if (!p || !IsWindow()) return;
      const Qel::CRect outer = p->GetRect(true), inner = p->GetRect(false);
      Qel::CRect band = ContentToClient(Qel::CRect(outer.left, outer.top, outer.right, inner.top));
      InvalidateRect(&band, false);
    };
    invalidateTitle(m_currentPage);
    m_currentPage = page;
    Qel::CUnicodeString title;
    if (page) page->GetTitle(title);
    if (IsWindow()) SetWindowText(title);
    // In a fitting mode the ratio is worked out from the current page, so a new one can change the
    // scale of the whole view. An empty window is skipped, as there is nothing to fit into.
    if (page && GetScaleMode() != SM_Normal && IsWindow() && !GetClientRect().IsRectEmpty()) SetScaleAt(GetScale());
    invalidateTitle(page);
  }
  if (scrollToTop) {
    // Read after the possible rescale above, because that moves the page rectangles.
    const Qel::CPoint corner = page->GetRect(true).TopLeft();
    ScrollBy(corner.x - GetScrollPosition().x, corner.y - GetScrollPosition().y);
  }
  NotifySelectionChanged();
}

// Finds the page under a content point, with the margins counted as part of the page if asked.
// Points outside the laid-out content give null, as do gaps that belong to no page.
CPage* CBoxView::PageAt(int x, int y, bool withMargins) const {
  if (!Qel::CRect(Qel::CPoint(), m_contentSize).PtInRect(Qel::CPoint(x, y))) return nullptr;
  for (const auto& page : m_pages)
    if (page->GetRect(withMargins).PtInRect(Qel::CPoint(x, y))) return page.get();
  return nullptr;
}

// RecalcPageLayout asks this only once something stands in the row. For the first page, the one
// case answered with true here, the row is still empty, so with this answer the width alone breaks
// the rows.
bool CBoxView::StartsNewPageRow(const CPage* page) const { return !m_pages.empty() && m_pages.front().get() == page; }

void CBoxView::UpdateLayout() {
  // In a fitting mode the ratio itself depends on the window, so the work goes through SetScaleAt,
  // which also does the layout, the scroll sizes and the repaint. Without a page or a visible
  // client area there is nothing to fit, and the plain path is taken.
  if (!m_pages.empty() && GetScaleMode() != SM_Normal && IsWindow() && !GetClientRect().IsRectEmpty()) {
    SetScaleAt(GetScale());
    return;
  }
  RecalcPageLayout();
  UpdateScrollSizes();
  if (IsWindow()) Invalidate(false);
}

// Forgets the layout but keeps the pages. With an empty content size PageAt finds nothing at any
// point until the next layout, so mouse input cannot reach stale page rectangles.
void CBoxView::ResetLayout() {
  CancelToolMode();
  m_currentPage = nullptr;
  m_contentSize = Qel::CSize();
  UpdateScrollSizes();
  if (IsWindow()) Invalidate(false);
  NotifySelectionChanged();
}

// Places the pages left to right in rows, like words in a text. A page's size on screen is its
// pixels × screen resolution ÷ page resolution × zoom: 1700 pixels at 200 per inch on a 96 per
// inch screen at 1/2 give 408.
void CBoxView::RecalcPageLayout() {
  const int screen = GetScreenResolution();
  const Qel::rational ratio = GetScaleRatio();
  // Without a window the width counts as 0, which puts each page on a row of its own.
  const int clientWidth = IsWindow() ? GetClientRect().Width() : 0;
  int x = 0, y = 0, rowHeight = 0, contentWidth = 0;
  for (const auto& page : m_pages) {
    const Qel::CSize resolution = page->GetResolution();
    const Qel::CSize image = page->GetImageSize();
    if (resolution.cx == 0 || resolution.cy == 0) Qel::GenerateInternalError();
    // A page too small to show at this zoom still gets one pixel each way.
    const int width = std::max(1, RoundedQuotient(ratio * Qel::rational(int64_t(image.cx) * screen, resolution.cx)));
    // Height uses the vertical resolution and width the horizontal one, so a page scanned with
    // unequal resolutions keeps its true proportions.
    const int height = std::max(1, RoundedQuotient(ratio * Qel::rational(int64_t(image.cy) * screen, resolution.cy)));
    const Qel::CRect margins = page->GetMargins();
    // A row breaks when the next page with its margins would cross the client's right edge. With
    // 1000 pixels and pages of 420 including margins, two fit (840) and the third starts a new
    // row. The test for x > 0 keeps a page wider than the window from breaking an empty row.
    if (x > 0 && (StartsNewPageRow(page.get()) || x + margins.left + width + margins.right > clientWidth)) {
      y += rowHeight;
      x = 0;
      rowHeight = 0;
    }
    // The stored rectangle is that of the image alone; the margins are added to the running
    // position instead.
    page->SetRect(Qel::CRect(x + margins.left, y + margins.top, x + margins.left + width, y + margins.top + height));
    x += margins.left + width + margins.right;
    rowHeight = std::max(rowHeight, margins.top + height + margins.bottom);
    contentWidth = std::max(contentWidth, x);
  }
  // `y` holds just the finished rows, so the height of the last one is added here.
  m_contentSize = Qel::CSize(contentWidth, y + rowHeight);
}

// ---- boxes and selection

CBox* CBoxView::BoxAt(int x, int y) const {
  // The page is looked up with its margins, so a point beside the image is still passed to the
  // page's root box.
  const CPage* page = PageAt(x, y, true);
  return page ? page->GetRootBox()->BoxAt(x, y) : nullptr;
}

// Searches page by page and returns the first match. Other code uses it to find a box again after
// boxes have been rebuilt and old box pointers can no longer be trusted.
CBox* CBoxView::FindBoxByObject(const Qel::CPtr<Qel::IObject>& object) const {
  if (!object) Qel::GenerateInternalError();
  for (const auto& page : m_pages)
    if (CBox* box = page->GetRootBox()->FindBox(object)) return box;
  return nullptr;
}

// Passing null to NextBox asks for the first box of a page. Pages without boxes are skipped, so
// null means the whole view has none.
CBox* CBoxView::FindFirstBox(bool parentsFirst) const {
  for (const auto& page : m_pages)
    if (CBox* box = page->GetRootBox()->NextBox(nullptr, parentsFirst)) return box;
  return nullptr;
}

CBox* CBoxView::FindLastBox(bool parentsFirst) const {
  for (auto it = m_pages.rbegin(); it != m_pages.rend(); ++it)
    if (CBox* box = (*it)->GetRootBox()->PrevBox(nullptr, parentsFirst)) return box;
  return nullptr;
}

// Continues within the box's own page first, then with the first box of the following pages. It
// does not wrap: after the last box the result is null. The box's page must belong to this view.
CBox* CBoxView::FindNextBox(CBox* box, bool parentsFirst) const {
  if (!box) Qel::GenerateInternalError();
  if (CBox* next = box->GetPage()->GetRootBox()->NextBox(box, parentsFirst)) return next;
  auto it = std::find_if(m_pages.begin(), m_pages.end(), [&](const auto& p) { return p.get() == box->GetPage(); });
  for (++it; it != m_pages.end(); ++it)
    if (CBox* next = (*it)->GetRootBox()->NextBox(nullptr, parentsFirst)) return next;
  return nullptr;
}

CBox* CBoxView::FindPreviousBox(CBox* box, bool parentsFirst) const {
  if (!box) Qel::GenerateInternalError();
  if (CBox* previous = box->GetPage()->GetRootBox()->PrevBox(box, parentsFirst)) return previous;
  auto it = std::find_if(m_pages.rbegin(), m_pages.rend(), [&](const auto& p) { return p.get() == box->GetPage(); });
  for (++it; it != m_pages.rend(); ++it)
    if (CBox* previous = (*it)->GetRootBox()->PrevBox(nullptr, parentsFirst)) return previous;
  return nullptr;
}

// Keeps m_selection in step with the flag of a box, and expects the flag to have changed already.
// New boxes go to the end, so the list stays in the order of selecting. A box reported twice in
// the same state is an error.
void CBoxView::OnBoxSelectionChanged(CBox* box) {
  const auto found = std::find(m_selection.begin(), m_selection.end(), box);
  if (box->IsSelected()) {
    if (found != m_selection.end()) Qel::GenerateInternalError();
    // A second box is about to join, and a sub-selection is reported only for a single selected
    // box, so the first box drops its own.
    if (m_selection.size() == 1) m_selection.front()->ClearSubSelection();
    m_selection.push_back(box);
  } else {
    if (found == m_selection.end()) Qel::GenerateInternalError();
    m_selection.erase(found);
  }
  NotifySelectionChanged();
}

// Tells the top-level window, if it implements IObjectSelector, that the selection may have
// changed. Without a window, or with another kind of top-level window, nothing happens.
void CBoxView::NotifySelectionChanged() {
  if (!IsWindow()) return;
  if (auto* selector = dynamic_cast<IObjectSelector*>(Wex::CWindow::FromHandlePermanent(GetTopLevelParent())))
    selector->OnSelectionChanged();
}

void CBoxView::DeselectAll() {
  // The loop ends because SetSelected(false) leads to OnBoxSelectionChanged, which takes the box
  // off the list. A box that failed to report back would keep it running forever.
  while (!m_selection.empty()) {
    CBox* last = m_selection.back();
    if (!last->IsSelected()) Qel::GenerateInternalError();
    last->SetSelected(false);
  }
}

void CBoxView::SelectOnly(CBox* box) {
  // Runs backwards because deselecting a box erases its entry: with A B C selected and B wanted, C
  // goes, B stays, then A goes. A box already selected keeps its selection without an
  // interruption.
  for (size_t i = m_selection.size(); i-- > 0;) {
    CBox* selected = m_selection[i];
    if (!selected->IsSelected()) Qel::GenerateInternalError();
    selected->SetSelected(selected == box);
  }
  // After the loop the list holds either the wanted box or nothing. With a null box the call
  // simply clears the selection.
  if (m_selection.empty() && box) box->SetSelected(true);
}

// Selects the box at a content point. With `toggle` the box changes state and the others stay; a
// miss clears the selection only without it.
void CBoxView::SelectBoxAt(int x, int y, bool toggle) {
  CBox* box = BoxAt(x, y);
  if (!box) {
    if (!toggle) DeselectAll();
  } else if (toggle) {
    box->SetSelected(!box->IsSelected());
  } else {
    SelectOnly(box);
  }
}

// Relies on SetSelected(true) not reporting a box that is selected already, since
// OnBoxSelectionChanged treats a second entry as an error.
void CBoxView::SelectAll() {
  for (const auto& page : m_pages)
    for (CBox* box = page->GetRootBox()->NextBox(nullptr, false); box; box = page->GetRootBox()->NextBox(box, false))
      box->SetSelected(true);
}

bool CBoxView::IsSelectionOnOnePage() const {
  // An empty selection counts as not on one page, which also disables the zoom-to-selection
  // command that needs at least one box.
  if (m_selection.empty()) return false;
  const CPage* page = m_selection.front()->GetPage();
  return std::all_of(m_selection.begin(), m_selection.end(), [&](const CBox* b) { return b->GetPage() == page; });
}

// One movable box is enough for a yes. MoveSelectionBy then picks out the boxes that take part.
bool CBoxView::CanMoveSelection() const {
  return std::any_of(m_selection.begin(), m_selection.end(), [](const CBox* b) {
    if (!b->IsSelected()) Qel::GenerateInternalError();
    return b->CanMove();
  });
}

bool CBoxView::CanDeleteSelection() const {
  return std::any_of(m_selection.begin(), m_selection.end(), [](const CBox* b) { return b->CanDelete(); });
}

void CBoxView::ScrollToSelection() {
  if (m_selection.empty()) return;
  Qel::CRect bounds;
  for (const CBox* box : m_selection) {
    // A table with a selected child would widen the bounds to the whole table, although the child
    // is what should come into view.
    if (box->GetKind() == CBox::BK_Table && box->HasSelectedChild()) continue;
    Qel::CRect rect;
    box->GetRect(rect);
    bounds.UnionRect(bounds, rect);
  }
  // Shrinking by a pixel lets a selection that misses full visibility by its outermost edge count
  // as visible, so the view does not jump for it.
  bounds.DeflateRect(1, 1);
  if (!bounds.IsRectEmpty()) ScrollToRect(bounds);
}

// Moves the selected boxes by one common distance in view pixels, records it as one undo step and
// scrolls to the result. Boxes under a selected parent are left out, since they belong to the
// parent's move.
void CBoxView::MoveSelectionBy(int dx, int dy) {
  for (const CBox* box : m_selection) {
    if (box->IsAnyParentSelected() || !box->GetParent()) continue;
    Qel::CRect rect, parent;
    box->GetViewRect(rect, false);
    box->GetParent()->GetViewRect(parent, false);
    parent.DeflateRect(1, 1);
    // Each box narrows the same distance, so the group keeps its shape and stops at the tightest
    // parent. Example: the parent spans 1 to 99 after shrinking and the box 80 to 95; a wish of 10
    // is cut to 99 - 95 = 4.
    dx = std::min(std::max(dx, parent.left - rect.left), parent.right - rect.right);
    dy = std::min(std::max(dy, parent.top - rect.top), parent.bottom - rect.bottom);
  }
  // Held inside the parents, the move may come to nothing: then no step is recorded.
  if (dx == 0 && dy == 0) return;
  // One refusal among the selected boxes stops the whole move, before an undo step is opened.
  if (std::any_of(m_selection.begin(), m_selection.end(), [&](const CBox* b) { return !b->CanMoveBy(dx, dy); })) return;
  CSelectionUndoEvent::CSelection objects;
  std::vector<CBox*> moved;
  for (CBox* box : m_selection)
    if (!box->IsAnyParentSelected() && box->CanMove()) {
      moved.push_back(box);
      objects.Add(box->GetObject());
    }
  // Opened with the objects selected before the move, and committed below with those that still
  // have a box. The two lists filled above run in parallel; past this point only the count of
  // `moved` is used, as its pointers may be stale.
  CSelectionUndoStep step(GetUndoStack().Get(), GetSafeHwnd()->window(), objects);
  // Moving may rebuild boxes: they are looked up again by their objects afterwards.
  for (size_t i = 0; i < moved.size(); ++i) {
    CBox* box = FindBoxByObject(objects[int(i)]);
    if (box) box->MoveBy(dx, dy);
  }
  // Objects whose box did not survive the move are dropped, so the step does not record them as
  // selected. Running backwards keeps the remaining indexes valid while erasing.
  for (int i = objects.GetSize(); i-- > 0;)
    if (!FindBoxByObject(objects[i])) objects.erase(objects.begin() + i);
  step.Commit(objects, false);
  ScrollToSelection();
}

// With several boxes selected the first press reduces the selection to its first or last member,
// in the order of selecting; with one it moves on to the neighbour; with none it starts at an end
// of the document.
void CBoxView::SelectNextBox(bool backwards) {
  if (m_pages.empty()) return;
  CBox* target = nullptr;
  if (m_selection.size() >= 2)
    target = backwards ? m_selection.front() : m_selection.back();
  else if (m_selection.size() == 1)
    target = backwards ? FindPreviousBox(m_selection.front(), false) : FindNextBox(m_selection.front(), false);
  else
    target = backwards ? FindLastBox(false) : FindFirstBox(false);
  // Past the last box the target is null and nothing stays selected, so the next press starts
  // again from the other end.
  SelectOnly(target);
  if (!target) DeselectAll();
  ScrollToSelection();
}

// Collects the boxes before deleting, because deletion changes m_selection during the walk.
// Children of a selected parent are left to the parent.
void CBoxView::DeleteSelectedBoxes() {
  std::vector<CBox*> boxes;
  CSelectionUndoEvent::CSelection objects;
  for (CBox* box : m_selection)
    if (box->CanDelete() && !box->IsAnyParentSelected()) {
      boxes.push_back(box);
      objects.Add(box->GetObject());
    }
  // A table box alone records its own step.
  std::unique_ptr<CSelectionUndoStep> step;
  if (!(boxes.size() == 1 && boxes.front()->GetKind() == CBox::BK_Table))
    step = std::make_unique<CSelectionUndoStep>(GetUndoStack().Get(), GetSafeHwnd()->window(), objects);
  for (size_t i = boxes.size(); i-- > 0;) boxes[i]->Delete();
  // The recorded selection after the step is empty, since the boxes are gone.
  if (step) step->Commit(CSelectionUndoEvent::CSelection(), false);
}

// Adds the lists from the most specific to the most general: the sub-selection of a single box,
// then the selected boxes, then the current page. A reader that takes the first list it can use
// depends on this order.
void CBoxView::GetSelectedObjects(CObjectLists& lists) {
  if (m_selection.size() == 1)
    if (std::unique_ptr<Qel::CArray<Qel::CPtr<Qel::IObject>>> sub = m_selection.front()->GetSubSelection())
      lists.Add(std::move(*sub));
  if (!m_selection.empty()) {
    Qel::CArray<Qel::CPtr<Qel::IObject>> objects;
    for (const CBox* box : m_selection) objects.Add(box->GetObject());
    lists.Add(std::move(objects));
  }
  if (m_currentPage) lists.Add(Qel::CArray<Qel::CPtr<Qel::IObject>>{m_currentPage->GetObject()});
}

// The sender passes the address of its own collection in lParam, and the groups are appended
// there. Each list moves into a heap array owned by that collection.
Wex::LRESULT CBoxView::OnGetObjects(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  auto* groups = reinterpret_cast<CObjectGroups*>(lParam);
  if (!groups) Qel::GenerateInternalError();
  CObjectLists lists;
  GetSelectedObjects(lists);
  for (auto& list : lists) groups->push_back(std::make_unique<Qel::CArray<Qel::CPtr<Qel::IObject>>>(std::move(list)));
  return 0;
}

// ---- zoom

Qel::rational CBoxView::ResolveScaleRatio(const TBoxViewScale& scale) const {
  // A plain ratio is taken as given, without clamping; callers that compute one limit it
  // themselves. Without a current page the fitting modes have nothing to measure and fall back to
  // 1.
  if (scale.mode == SM_Normal) return scale.ratio;
  if (!m_currentPage) return Qel::rational(1);
  const Qel::CSize image = m_currentPage->GetImageSize();
  if (image.cx == 0 || image.cy == 0) Qel::GenerateInternalError();
  const Qel::CRect client = GetClientRect();
  const Qel::CRect margins = m_currentPage->GetMargins();
  const int availableWidth = client.Width() - margins.left - margins.right;
  const int availableHeight = client.Height() - margins.top - margins.bottom;
  const int screen = GetScreenResolution();
  const Qel::CSize resolution = m_currentPage->GetResolution();
  // This is the layout formula solved for the ratio. A page 2200 pixels high at 200 per inch, with
  // 528 pixels free on a 96 per inch screen, gives 200 × 528 ÷ (96 × 2200) = 1/2. The free length
  // counts as at least 1 when the margins use up the window.
  const Qel::rational fitHeight =
      Clamped(Qel::rational(int64_t(resolution.cy) * std::max(availableHeight, 1), int64_t(screen) * image.cy));
  const Qel::rational fitWidth =
      Clamped(Qel::rational(int64_t(resolution.cx) * std::max(availableWidth, 1), int64_t(screen) * image.cx));
  switch (scale.mode) {
  case SM_Width:
    return fitWidth;
  case SM_Height:
    return fitHeight;
  case SM_Whole:
    // The smaller ratio wins, so the page fits in both directions.
    return std::min(fitWidth, fitHeight);
  default:
    Qel::GenerateInternalError();
  }
}

// The mode and ratio are stored first because the layout reads them, and the scroll sizes come
// last because they use the content size the layout produces.
void CBoxView::ApplyScale(const TBoxViewScale& scale) {
  SetScaleMode(scale.mode);
  SetScaleRatio(ResolveScaleRatio(scale));
  RecalcPageLayout();
  UpdateScrollSizes();
}

// Applies a scale and brings the given content point, or the one at the window's centre if none is
// given, to the middle of the window. The point must be in coordinates of the layout before the
// change.
void CBoxView::SetScaleAt(const TBoxViewScale& scale, const Qel::CPoint* point) {
  // Only a plain ratio can be skipped as unchanged. An unchanged fitting mode may still resolve to
  // another ratio after a resize or a change of page.
  if (scale == GetScale() && GetScaleMode() == SM_Normal) return;
  const Qel::CRect client = IsWindow() ? GetClientRect() : Qel::CRect();
  const Qel::CPoint at = point ? *point : ClientToContent(client.CenterPoint());
  CPage* page = PageAt(at.x, at.y, true);
  Qel::CRect oldRect;
  Qel::CPoint relative;
  if (page) {
    oldRect = page->GetRect();
    // The point is remembered relative to its page, because rows can break elsewhere at the new
    // scale and move the page as a whole.
    relative = at - oldRect.TopLeft();
  }
  ApplyScale(scale);
  if (page && !oldRect.IsRectEmpty()) {
    const Qel::CRect newRect = page->GetRect();
    // The offset grows with the page: 100 pixels into a page 400 wide becomes 200 when the page is
    // 800 wide. A point outside the pages has no such anchor, and the scroll position is then not
    // adjusted.
    const Qel::CPoint moved(newRect.left + ScaleRounded(relative.x, newRect.Width(), oldRect.Width()),
                            newRect.top + ScaleRounded(relative.y, newRect.Height(), oldRect.Height()));
    const Qel::CPoint half(client.Width() / 2, client.Height() / 2);
    ScrollBy(moved.x - half.x - GetScrollPosition().x, moved.y - half.y - GetScrollPosition().y);
  }
  if (IsWindow()) Invalidate(false);
}

// Moves to the next table ratio. `k` counts the rows up to and including the current ratio: at 3/5
// it is 2, so zooming in takes row 2 (3/4) and zooming out row 1 (1/2).
void CBoxView::ZoomStep(bool in, const Qel::CPoint* point) {
  const Qel::rational current = GetScaleRatio();
  int k = 0;
  while (k < int(kZoomTable.size()) && RowRatio(kZoomTable[size_t(k)]) <= current) ++k;
  Qel::rational ratio;
  if (in) {
    if (k == int(kZoomTable.size())) return;
    ratio = RowRatio(kZoomTable[size_t(k)]);
  } else {
    // Exactly on a row, that row must be passed over, or zooming out would stay put: at 1 `k`
    // drops from 4 to 3 and row 2 (3/4) is chosen.
    if (k > 0 && RowRatio(kZoomTable[size_t(k - 1)]) == current) --k;
    if (k == 0) return;
    ratio = RowRatio(kZoomTable[size_t(k - 1)]);
  }
  SetScaleAt({SM_Normal, ratio}, point);
}

// Matches the ends at which ZoomStep gives up, so the command is disabled where a step would do
// nothing.
bool CBoxView::CanZoom(bool in) const {
  const Qel::rational current = GetScaleRatio();
  return in ? current < RowRatio(kZoomTable.back()) : current > RowRatio(kZoomTable.front());
}

// The rectangle is in content coordinates at the current scale, so the result is a factor on that
// scale: a rectangle 200 wide in a window of 800 allows 4 times the current ratio. An empty one
// would divide by zero.
void CBoxView::ZoomToRect(const Qel::CRect& rect) {
  if (rect.IsRectEmpty()) Qel::GenerateInternalError();
  const Qel::CRect client = GetClientRect();
  const Qel::rational r =
      std::min(Qel::rational(client.Width(), rect.Width()), Qel::rational(client.Height(), rect.Height()));
  const Qel::CPoint centre = rect.CenterPoint();
  SetScaleAt({SM_Normal, Clamped(r * GetScaleRatio())}, &centre);
}

void CBoxView::ZoomByWheel(int delta, const Qel::CPoint* point) {
  // The tool's work is ended first, because the content coordinates it has gathered do not survive
  // a change of scale.
  CancelToolMode();
  const Qel::rational current = GetScaleRatio();
  Qel::rational ratio;
  if (delta < 0) {
    // Taking off a fifth exactly reverses adding a quarter: 1 becomes 5/4, and 5/4 less a fifth is
    // 1 again. With exact fractions repeated turns do not drift, as long as no limit is hit. Only
    // the sign of the delta matters, not its size.
    ratio = current - current * Qel::rational(1, 5);
    if (ratio <= kMinRatio) ratio = kMinRatio;
  } else {
    ratio = current + current * Qel::rational(1, 4);
    if (ratio >= kMaxRatio) ratio = kMaxRatio;
  }
  SetScaleAt({SM_Normal, ratio}, point);
}

// Finds the ratio at which the selected boxes fill the window. The selection must lie on one page,
// as the first box's page supplies the resolution for the whole of it.
Qel::rational CBoxView::GetSelectionZoomRatio() const {
  if (m_selection.empty()) Qel::GenerateInternalError();
  const CPage* page = m_selection.front()->GetPage();
  const Qel::CSize resolution = page->GetResolution();
  if (resolution.cx == 0 || resolution.cy == 0) Qel::GenerateInternalError();
  Qel::CRect image, content;
  for (const CBox* box : m_selection) {
    if (box->GetKind() == CBox::BK_Table && box->HasSelectedChild()) continue;
    image.UnionRect(image, box->GetImageBoundingRect());
    Qel::CRect rect;
    box->GetRect(rect);
    content.UnionRect(content, rect);
  }
  if (image.IsRectEmpty() || content.IsRectEmpty()) Qel::GenerateInternalError();
  const Qel::CRect shown = page->ImageToView(image);
  const Qel::CRect client = GetClientRect();
  // What a box shows beyond its image area is taken as a fixed number of pixels that does not grow
  // with the zoom. If the content is 120 wide and its image part 100, a window of 800 leaves 780
  // for the image.
  const int freeWidth = std::max(1, client.Width() - (content.Width() - shown.Width()));
  const int freeHeight = std::max(1, client.Height() - (content.Height() - shown.Height()));
  const int screen = GetScreenResolution();
  if (screen == 0) Qel::GenerateInternalError();
  // Per axis with its own resolution: a fax page's boxes fill the window as well.
  const Qel::rational rx(int64_t(freeWidth) * resolution.cx, int64_t(image.Width()) * screen);
  const Qel::rational ry(int64_t(freeHeight) * resolution.cy, int64_t(image.Height()) * screen);
  return Clamped(std::min(rx, ry));
}

void CBoxView::ZoomToSelection() {
  if (!IsSelectionOnOnePage()) Qel::GenerateInternalError();
  // The ratio is computed from the layout still in place. The new scale keeps the old window
  // centre, so the selection has to be scrolled to separately.
  SetScaleAt({SM_Normal, GetSelectionZoomRatio()});
  ScrollToSelection();
}

void CBoxView::ZoomCustom() {
  // The dialog edits this variable through its address. Percent is whole, so a scale of 1/3 opens
  // as 33, and confirming applies 33/100 rather than 1/3. Leaving by other means than OK changes
  // nothing.
  int percent = int(Qel::RoundDiv(GetScaleRatio() * Qel::rational(100)));
  CCustomZoomDialog dialog(&percent, int(Qel::RoundDiv(kMinRatio * Qel::rational(100))),
                           int(Qel::RoundDiv(kMaxRatio * Qel::rational(100))));
  dialog.Create(GetSafeHwnd());
  if (dialog.DoModal() != Qel::IDOK) return;
  SetScaleAt({SM_Normal, Qel::rational(percent, 100)});
}

// Fitting modes carry a ratio of 0 as a filler; ResolveScaleRatio works out the real one. A
// command that names no scale is an error, so callers must filter first.
TBoxViewScale CBoxView::ScaleFromCommand(Wex::UINT command) {
  for (const CZoomRow& row : kZoomTable)
    if (row.command == command) return {SM_Normal, RowRatio(row)};
  switch (command) {
  case ID_ZOOM_WIDTH:
    return {SM_Width, Qel::rational(0)};
  case ID_ZOOM_HEIGHT:
    return {SM_Height, Qel::rational(0)};
  case ID_ZOOM_WHOLE:
    return {SM_Whole, Qel::rational(0)};
  default:
    Qel::GenerateInternalError();
  }
}

Wex::UINT CBoxView::CommandFromScale(const TBoxViewScale& scale) {
  switch (scale.mode) {
  case SM_Normal:
    // The comparison is exact. A ratio reached by the wheel, such as 5/4, matches no row and is
    // reported as the custom zoom.
    for (const CZoomRow& row : kZoomTable)
      if (RowRatio(row) == scale.ratio) return row.command;
    return ID_ZOOM_CUSTOM;
  case SM_Width:
    return ID_ZOOM_WIDTH;
  case SM_Height:
    return ID_ZOOM_HEIGHT;
  case SM_Whole:
    return ID_ZOOM_WHOLE;
  }
  return ID_ZOOM_CUSTOM;
}

// Cycles 50, 100, 150, 200 and back to 50. From 75, and from scales outside the cycle such as a
// fitting mode or a custom ratio, it goes to 100.
Wex::UINT CBoxView::CycledZoomCommand(Wex::UINT current) {
  switch (current) {
  case ID_ZOOM_200:
    return ID_ZOOM_50;
  case ID_ZOOM_100:
    return ID_ZOOM_150;
  case ID_ZOOM_50:
  case ID_ZOOM_75:
    return ID_ZOOM_100;
  case ID_ZOOM_150:
    return ID_ZOOM_200;
  default:
    return ID_ZOOM_100;
  }
}

// ---- scrolling

void CBoxView::UpdateScrollSizes() {
  if (!IsWindow()) return;
  SetScrollSize(m_contentSize);
  const Qel::CRect client = GetClientRect();
  // A line is a tenth of the client area, and at least one pixel so that a tiny window can still
  // scroll.
  SetScrollLine(Qel::CSize(std::max(1, client.Width() / 10), std::max(1, client.Height() / 10)));
}

void CBoxView::ScrollBy(int dx, int dy) {
  if (IsWindow() && (dx || dy)) Scroll(dx, dy, true);
}

// Does nothing if the rectangle is already visible in full. Otherwise both axes are adjusted, even
// where only one was out of view.
void CBoxView::ScrollToRect(const Qel::CRect& rect) {
  const Qel::CRect visible = ClientToContent(GetClientRect());
  if (visible.Contains(rect)) return;
  const auto axis = [](int vLow, int vHigh, int rLow, int rHigh) {
    // A rectangle larger than the view is shown from its start, 20 pixels in from the edge; a
    // smaller one is centred. With the view at 0 to 500, 600 to 700 scrolls by 650 - 250 = 400,
    // while 600 to 1300 scrolls by 580.
    if (vHigh - vLow < rHigh - rLow) return rLow - vLow - 20;
    return (rLow + rHigh) / 2 - (vLow + vHigh) / 2;
  };
  ScrollBy(axis(visible.left, visible.right, rect.left, rect.right),
           axis(visible.top, visible.bottom, rect.top, rect.bottom));
}

// Used while dragging with the pointer outside the window. View and drag point shift by the same
// fifth of the window: with 0 to 500 visible and the pointer at 520, the view aims at 100 to 600
// and the drag goes to 620.
void CBoxView::AutoScrollDrag(const Qel::CPoint& point) {
  if (!m_currentTool || m_currentTool->GetState() != CBaseTool::TS_Dragging) Qel::GenerateInternalError();
  Qel::CRect visible = ClientToContent(GetClientRect());
  Qel::CPoint moved = point;
  const int dy = visible.Height() / 5, dx = visible.Width() / 5;
  if (point.y < visible.top)
    visible.OffsetRect(0, -dy), moved.y -= dy;
  else if (point.y >= visible.bottom)
    visible.OffsetRect(0, dy), moved.y += dy;
  if (point.x < visible.left)
    visible.OffsetRect(-dx, 0), moved.x -= dx;
  else if (point.x >= visible.right)
    visible.OffsetRect(dx, 0), moved.x += dx;
  Qel::CRect clipped;
  // Cut to the content, so the scroll does not aim at the empty room beyond it.
  clipped.IntersectRect(visible, Qel::CRect(Qel::CPoint(), m_contentSize));
  if (!clipped.IsRectEmpty()) ScrollToRect(clipped);
  m_currentTool->DragTo(moved);
}

void CBoxView::ScrollByKey(int virtualKey, bool control) {
  const Qel::CSize line = GetScrollLine();
  // Ten lines make about one window: 605 pixels give a line of 60 and a step of 600, so a little
  // of the old view stays visible. With Ctrl the same keys act horizontally.
  const int step = 10 * (control ? line.cx : line.cy);
  const Qel::CPoint position = GetScrollPosition();
  const int range = control ? m_contentSize.cx : m_contentSize.cy;
  const int now = control ? position.x : position.y;
  int delta = 0;
  switch (virtualKey) {
  case Wex::VK_PRIOR:
    delta = -step;
    break;
  case Wex::VK_NEXT:
    delta = step;
    break;
  case Wex::VK_END:
    // Runs past the last reachable position by as much as the window shows, so the scrolling
    // itself has to stop at the end.
    delta = range - now;
    break;
  case Wex::VK_HOME:
    delta = -now;
    break;
  default:
    Qel::GenerateInternalError();
  }
  if (control)
    ScrollBy(delta, 0);
  else
    ScrollBy(0, delta);
}

void CBoxView::ScrollByWheel(bool horizontal, int delta) {
  const Qel::CSize lineSize = GetScrollLine();
  const int line = horizontal ? lineSize.cx : lineSize.cy;
  int distance;
  if (m_wheelLines != -1) {
    // A wheel notch is 120, and turning away from the user is positive but scrolls up, hence the
    // minus. Multiplying before dividing keeps fine wheels working: 40 at 3 lines per notch still
    // gives one line. The result is held to ten lines.
    distance = int(Qel::RoundDiv(int64_t(-delta) * m_wheelLines, 120)) * line;
    distance = std::clamp(distance, -10 * line, 10 * line);
  } else {
    distance = delta > 0 ? -10 * line : 10 * line;
  }
  if (horizontal)
    ScrollBy(distance, 0);
  else
    ScrollBy(0, distance);
}

// ---- tools

void CBoxView::AddTool(std::unique_ptr<CBaseTool> tool) {
  if (!tool) Qel::GenerateInternalError();
  // A tool with the id of another one takes its place, unless that one is in use.
  for (auto& t : m_tools)
    if (t->GetCommandId() == tool->GetCommandId()) {
      // Replacing the tool in use would leave m_currentTool pointing at a destroyed object.
      if (t.get() == m_currentTool) Qel::GenerateInternalError();
      t = std::move(tool);
      return;
    }
  m_tools.push_back(std::move(tool));
}

// Accepts null or a tool the view owns. The old tool's work is cancelled before the switch;
// selecting the same tool again cancels it too.
void CBoxView::SetCurrentTool(CBaseTool* tool) {
  if (tool && std::none_of(m_tools.begin(), m_tools.end(), [&](const auto& t) { return t.get() == tool; }))
    Qel::GenerateInternalError();
  CancelToolMode();
  m_currentTool = tool;
}

CBaseTool* CBoxView::GetTool(int commandId) const {
  for (const auto& tool : m_tools)
    if (tool->GetCommandId() == commandId) return tool.get();
  return nullptr;
}

void CBoxView::SelectTool(int commandId) {
  CBaseTool* tool = GetTool(commandId);
  if (!tool) Qel::GenerateInternalError();
  SetCurrentTool(tool);
}

// Falls back to the first available tool in the order of adding, or to none. Work under way is
// cancelled, since the choice goes through SetCurrentTool.
void CBoxView::ActivateFirstAvailableTool() {
  // The select tool first, where the view has one.
  if (CBaseTool* select = GetTool(CBoxSelectTool::kCommandId); select && select->IsAvailable()) {
    SetCurrentTool(select);
    return;
  }
  for (const auto& tool : m_tools)
    if (tool->IsAvailable()) {
      SetCurrentTool(tool.get());
      return;
    }
  SetCurrentTool(nullptr);
}

// Ends a click or drag in the way its state requires, then calls Cancel in the idle state as well,
// and releases the mouse capture that OnButtonDown may have set. Without a current tool nothing
// happens.
void CBoxView::CancelToolMode() {
  if (!m_currentTool) return;
  switch (m_currentTool->GetState()) {
  case CBaseTool::TS_Clicking:
    m_currentTool->CancelClick();
    break;
  case CBaseTool::TS_Dragging:
    m_currentTool->CancelDrag();
    break;
  case CBaseTool::TS_Idle:
    break;
  }
  m_currentTool->Cancel();
  if (IsWindow()) ReleaseCapture();
}

// ---- painting

void CBoxView::PaintContent(Wex::HDC dc) {
  // Paints from back to front in content coordinates: background, page images, boxes, overlay,
  // then the tool's feedback on top.
  Qel::CRect clip;
  dc->GetClipBox(&clip);
  // The images cover their own rectangles: only the room around them is filled.
  const int saved = dc->SaveDC();
  for (const auto& page : m_pages) dc->ExcludeClipRect(page->GetRect());
  dc->FillSolidRect(clip, Wex::GetSysColor(Wex::COLOR_3DLIGHT));
  // The exclusions must be lifted before the pages draw, or their own images would be clipped
  // away.
  dc->RestoreDC(saved);
  for (const auto& page : m_pages) {
    page->Draw(dc);
    if (!AreAllBoxesDrawn()) continue;
    // Boxes are drawn in three layers: plain ones at once, those under a selected parent next, and
    // selected ones last. An overlapping neighbour thus cannot cover the frame of a selected box.
    std::vector<CBox*> middle, last;
    const std::function<void(CBox*)> visit = [&](CBox* box) {
      for (int i = 0; i < box->GetChildCount(); ++i) {
        CBox* child = box->GetChild(i);
        // Children are visited before their parent is handled, so within a layer the parent is
        // drawn over them. The root box itself is not drawn here.
        visit(child);
        if (child->IsSelected())
          last.push_back(child);
        else if (child->IsParentSelected())
          middle.push_back(child);
        else
          child->DrawIfVisible(dc);
      }
    };
    visit(page->GetRootBox());
    for (CBox* box : middle) box->DrawIfVisible(dc);
    for (CBox* box : last) box->DrawIfVisible(dc);
  }
  DrawOverlay(dc);
  if (m_currentTool) {
    if (m_currentTool->GetState() == CBaseTool::TS_Dragging)
      m_currentTool->DrawDragFeedback(dc);
    else
      m_currentTool->ShowClickFeedback(dc);
  }
}

Wex::LRESULT CBoxView::OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  // The window's backing store is the memory bitmap here: everything lands on the screen in one copy, so the
  // view paints straight into it, in content coordinates.
  Wex::CPaintDC dc(this);
  Qel::CRect area;
  const Qel::CRect client = GetClientRect();
  // The scroll bars cover what lies outside the client area, but for the corner between them.
  const Qel::CRect whole = Wex::CWindow::GetClientRect();
  if (client.right < whole.right && client.bottom < whole.bottom)
    dc.FillSolidRect(Qel::CRect(client.right, client.bottom, whole.right, whole.bottom),
                     Wex::GetSysColor(Wex::COLOR_BTNFACE));
  // If only the corner or the scroll bars needed painting, nothing of the content does.
  if (!area.IntersectRect(dc.m_rcPaint, client)) return 0;
  const Qel::CPoint origin = GetScrollPosition();
  // The origin is shifted first, so that the clip on the next line and the painting after it can
  // both use content coordinates.
  dc.SetViewportOrg(-origin.x, -origin.y);
  dc.IntersectClipRect(ClientToContent(area));
  PaintContent(&dc);
  return 0;
}

// Rows break at the client width and fitting modes depend on the client area, so a new size needs
// a new layout.
Wex::LRESULT CBoxView::OnSize(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  handled = false;
  UpdateLayout();
  return 0;
}

Wex::LRESULT CBoxView::OnMouseWheel(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM lParam, bool&) {
  // The cast to short keeps the sign; turning towards the user arrives as a negative number in the
  // upper half.
  const int delta = short(Wex::HIWORD(uint32_t(wParam)));
  if (Wex::LOWORD(uint32_t(wParam)) & Wex::MK_CONTROL) {
    // Wheel messages carry screen coordinates, unlike the button and move messages, so the point
    // is converted first. If it lies outside the client area, the zoom keeps to the window's
    // centre.
    Qel::CPoint point = Wex::PointFromLParam(lParam);
    ScreenToClient(&point);
    if (GetClientRect().PtInRect(point)) {
      const Qel::CPoint content = ClientToContent(point);
      ZoomByWheel(delta, &content);
    } else {
      ZoomByWheel(delta, nullptr);
    }
  } else {
    ScrollByWheel((Wex::LOWORD(uint32_t(wParam)) & Wex::MK_SHIFT) != 0, delta);
  }
  return 0;
}

Wex::LRESULT CBoxView::OnKeyDown(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM lParam, bool& handled) {
  const int key = int(wParam);
  const bool control = Wex::GetKeyState(Wex::VK_CONTROL) < 0;
  switch (key) {
  case Wex::VK_TAB:
    SelectNextBox(Wex::GetKeyState(Wex::VK_SHIFT) < 0);
    return 0;
  case Wex::VK_SHIFT:
  case Wex::VK_CONTROL:
    // Modifier keys can change what the tool would do at the same spot, so its operation and
    // cursor are refreshed without waiting for a mouse move.
    RefreshToolAtPointer();
    return 0;
  case Wex::VK_ESCAPE:
    CancelToolMode();
    ActivateFirstAvailableTool();
    DeselectAll();
    return 0;
  case Wex::VK_PRIOR:
  case Wex::VK_NEXT:
  case Wex::VK_END:
  case Wex::VK_HOME:
    ScrollByKey(key, control);
    return 0;
  case Wex::VK_LEFT:
  case Wex::VK_UP:
  case Wex::VK_RIGHT:
  case Wex::VK_DOWN: {
    if ((m_currentTool && m_currentTool->GetState() != CBaseTool::TS_Idle) || m_selection.empty()) return 0;
    // The low word of lParam counts the repeats merged into this message: three at the normal step
    // move by 30 pixels in one undo step. Ctrl gives steps of one pixel.
    const int step = (control ? 1 : 10) * std::max(1, int(lParam & 0xFFFF));
    const int dx = key == Wex::VK_LEFT ? -step : key == Wex::VK_RIGHT ? step : 0;
    const int dy = key == Wex::VK_UP ? -step : key == Wex::VK_DOWN ? step : 0;
    MoveSelectionBy(dx, dy);
    return 0;
  }
  default:
    handled = false;
    return 0;
  }
}

Wex::LRESULT CBoxView::OnButtonDown(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM lParam, bool&) {
  GetSafeHwnd()->setFocus();
  const Qel::CPoint point = ClientToContent(Wex::PointFromLParam(lParam));
  // A press in the gap between pages keeps the current page. In a fitting zoom a press on another page only makes
  // it current: the page has just moved under the pointer.
  if (CPage* page = PageAt(point.x, point.y, true); page && page != m_currentPage) {
    ShowPage(page, false);
    if (GetScaleMode() != SM_Normal) return 0;
  }
  if (!m_currentTool) return 0;
  // A press while the tool's work is still under way (a list it opened is up) starts nothing; one after a press
  // whose release never came ends that one first.
  if (m_currentTool->IsBusy()) return 0;
  if (m_currentTool->GetState() != CBaseTool::TS_Idle) CancelToolMode();
  if (!m_currentTool) return 0;
  // The tool has to know what lies under the pointer before it is asked to begin. A click is tried
  // first; a tool that refuses it may start dragging at once.
  m_currentTool->UpdateOperations(point, AddAltKeyFlag(wParam));
  bool started = m_currentTool->BeginClick();
  if (!started && m_currentTool->BeginDrag()) {
    m_currentTool->DragTo(point);
    started = true;
  }
  // With the capture, moves and the release reach the view even when the pointer leaves it.
  // OnMouseMove needs that for scrolling during a drag.
  if (started) SetCapture();
  return 0;
}

Wex::LRESULT CBoxView::OnMouseMove(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM lParam, bool&) {
  const Qel::CPoint point = ClientToContent(Wex::PointFromLParam(lParam));
  TrackMouseLeave();
  SetTipBox(BoxAt(point.x, point.y));
  if (!m_currentTool) return 0;
  switch (m_currentTool->GetState()) {
  case CBaseTool::TS_Idle:
    m_currentTool->UpdateOperations(point, AddAltKeyFlag(wParam));
    break;
  case CBaseTool::TS_Clicking: {
    const Qel::CPoint press = m_currentTool->GetPressPoint();
    // Small movements still count as a click; the drag begins once either axis reaches the
    // threshold. The click is cancelled first, so the release does not carry it out as well.
    if (std::abs(point.x - press.x) < kDragThreshold && std::abs(point.y - press.y) < kDragThreshold) break;
    m_currentTool->CancelClick();
    if (m_currentTool->BeginDrag()) {
      m_currentTool->DragTo(point);
    } else {
      // The tool cannot drag here, so the press ends without effect and the capture is returned.
      ReleaseCapture();
      EnsureToolAvailable();
    }
    break;
  }
  case CBaseTool::TS_Dragging:
    if (ClientToContent(GetClientRect()).PtInRect(point))
      m_currentTool->DragTo(point);
    else
      AutoScrollDrag(point);
    break;
  }
  // Tested again, because EnsureToolAvailable may have left the view without a tool.
  if (m_currentTool && GetClientRect().PtInRect(ContentToClient(point)))
    SetCursorByName(m_currentTool->GetCursorName());
  return 0;
}

Wex::LRESULT CBoxView::OnMouseLeave(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  SetTipBox(nullptr);
  return 0;
}

// Keeps a plain pointer, which RemovePage and OnDestroy reset before it can dangle there. The tip
// text is rebuilt only when the box changes.
void CBoxView::SetTipBox(CBox* box) {
  if (box == m_tipBox) return;
  m_tipBox = box;
  if (m_tip && IsWindow()) m_tip->UpdateTipText(GetTipText(), GetSafeHwnd());
}

void CBoxView::OnTipCustomDraw(Wex::NMHDR* header, Wex::LRESULT* result) {
  *result = Wex::CDRF_DODEFAULT;
  if (!m_tip || header->hwndFrom != m_tip->GetSafeHwnd()) return;
  const auto* draw = reinterpret_cast<const Wex::NMCUSTOMDRAW*>(header);
  // The icon has to go over the finished tip, so the first stage merely asks for a notice after
  // painting, and the drawing happens when that arrives.
  if (draw->dwDrawStage == Wex::CDDS_PREPAINT) {
    *result = Wex::CDRF_NOTIFYPOSTPAINT;
    return;
  }
  if (draw->dwDrawStage != Wex::CDDS_POSTPAINT || !m_tipBox) return;
  const Wex::HICON icon = m_tipBox->GetIcon();
  if (!icon) return;
  Wex::CImageList images;
  images.Create(kTipIconSize.cx, kTipIconSize.cy, Wex::ILC_COLOR32 | Wex::ILC_MASK, 1, 0);
  QImage image = icon->toImage();
  if (image.size() != kTipIconSize.Q())
    image = image.scaled(kTipIconSize.Q(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  images.AddImage(image);
  // Centres the icon vertically, rounding up: a bottom of 20 gives (20 - 15 + 1) / 2 = 3. A tip
  // lower than the icon starts it at 0.
  const int y = std::max(0, (draw->rc.bottom - kTipIconSize.cy + 1) / 2);
  images.Draw(draw->hdc, 0, Qel::CPoint(0, y), Wex::ILD_TRANSPARENT);
}

Wex::LRESULT CBoxView::OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  if (m_tip && m_tip->IsWindow()) m_tip->DestroyWindow();
  m_tip.reset();
  // Create treats a leftover tip box as an error, so it has to be cleared before a window can be
  // made again.
  m_tipBox = nullptr;
  handled = false;
  return 0;
}

Qel::CUnicodeString CBoxView::GetTipText() const {
  Qel::CUnicodeString text;
  if (m_tipBox) m_tipBox->GetTipText(text);
  return text;
}

Wex::LRESULT CBoxView::OnButtonUp(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM lParam, bool&) {
  if (!m_currentTool) return 0;
  const Qel::CPoint point = ClientToContent(Wex::PointFromLParam(lParam));
  // Noted before the work ends, because ending the click or drag may change the state.
  const bool working = m_currentTool->GetState() != CBaseTool::TS_Idle;
  // The work may have made the tool unavailable (or switched tools): the tool current afterwards is set up again.
  const auto finish = qScopeGuard([&] {
    if (working) EnsureToolAvailable();
    CancelToolMode();
    if (m_currentTool) m_currentTool->UpdateOperations(point, AddAltKeyFlag(wParam));
  });
  if (m_currentTool->GetState() == CBaseTool::TS_Clicking) {
    m_currentTool->EndClick();
  } else if (m_currentTool->GetState() == CBaseTool::TS_Dragging) {
    // Brings the drag to the point of release, which the last mouse move need not have reported.
    m_currentTool->DragTo(point);
    m_currentTool->EndDrag();
  }
  return 0;
}

Wex::LRESULT CBoxView::OnDoubleClick(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  // Only the select tool (or no tool) opens what was double-clicked.
  constexpr int kSelectToolId = 0x9C59;
  if (m_currentTool && m_currentTool->GetCommandId() != kSelectToolId) return 0;
  const Qel::CPoint point = ClientToContent(Wex::PointFromLParam(lParam));
  if (CBox* box = BoxAt(point.x, point.y)) {
    SelectOnly(box);
    OnBoxDoubleClick(box);
    return 0;
  }
  DeselectAll();
  CPage* page = PageAt(point.x, point.y, true);
  // With no box hit, the page's root box stands for the page; outside the pages the handler gets
  // null.
  OnBoxDoubleClick(page ? page->GetRootBox() : nullptr);
  return 0;
}

Wex::LRESULT CBoxView::OnRightButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  GetSafeHwnd()->setFocus();
  Qel::CPoint point = ClientToContent(Wex::PointFromLParam(lParam));
  if (CPage* page = PageAt(point.x, point.y, true); page && page != m_currentPage) {
    ShowPage(page, false);
    // In a fitting mode ShowPage may have rescaled and scrolled the view, so the content point
    // under the pointer is worked out afresh.
    point = ClientToContent(Wex::PointFromLParam(lParam));
  }
  CancelToolMode();
  CBox* box = BoxAt(point.x, point.y);
  // A box that is already selected keeps the whole selection for the context menu.
  if (!box)
    DeselectAll();
  else if (!box->IsSelected())
    SelectOnly(box);
  return 0;
}

Wex::LRESULT CBoxView::OnSetCursor(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  constexpr unsigned kHitClient = 1;
  // The low word of lParam is the hit-test code. Outside the client area, or without a tool, the
  // empty name leads to the arrow.
  const bool inClient = Wex::LOWORD(uint32_t(lParam)) == kHitClient;
  SetCursorByName(inClient && m_currentTool ? m_currentTool->GetCursorName() : Qel::CUnicodeString());
  return 1;
}

void CBoxView::SetCursorByName(const Qel::CUnicodeString& key) {
  if (!IsWindow()) return;
  if (key.IsEmpty() || key == "IDC_ARROW") {
    GetSafeHwnd()->setCursor(*Wex::LoadCursor(Wex::IDC_ARROW));
    return;
  }
  // The first use of a name creates an empty entry that the next line fills, so a cursor is loaded
  // once and reused on later mouse moves.
  std::unique_ptr<QCursor>& cursor = m_cursors[key.Q()];
  if (!cursor) cursor = std::make_unique<QCursor>(Res::GetResourceLibrary().LoadCursor(key));
  GetSafeHwnd()->setCursor(*cursor);
}

void CBoxView::EnsureToolAvailable() {
  if (!m_currentTool || !m_currentTool->IsAvailable()) ActivateFirstAvailableTool();
}

// For key events, which carry no position: the pointer is asked for directly and converted to
// content coordinates.
void CBoxView::RefreshToolAtPointer() {
  if (!m_currentTool || !IsWindow()) return;
  const Qel::CPoint point = ClientToContent(Qel::CPoint(GetSafeHwnd()->mapFromGlobal(QCursor::pos())));
  m_currentTool->UpdateOperations(point, GetModifierKeyFlags());
  // Only over the client area: elsewhere the pointer shows what lies there.
  if (GetClientRect().PtInRect(ContentToClient(point))) SetCursorByName(m_currentTool->GetCursorName());
}

bool CBoxView::PreTranslateMessage(Wex::MSG* msg) {
  if (m_currentTool && msg->message == Wex::WM_SYSKEYDOWN && msg->wParam == Wex::VK_MENU) {
    // The Alt press is swallowed if the tool uses the key or is at work, so it does not go on to
    // the window's usual Alt handling. Otherwise the tool is reset and the message passes on.
    if (m_currentTool->UsesAltKey() || m_currentTool->GetState() != CBaseTool::TS_Idle) {
      RefreshToolAtPointer();
      return true;
    }
    CancelToolMode();
    RefreshToolAtPointer();
  } else if (m_currentTool && m_currentTool->GetState() != CBaseTool::TS_Idle &&
             (msg->message == Wex::WM_KEYDOWN || msg->message == Wex::WM_KEYUP) && msg->wParam != Wex::VK_ESCAPE &&
             msg->wParam != Wex::VK_SHIFT && msg->wParam != Wex::VK_CONTROL) {
    // While a click or drag is under way, other keys are swallowed, so that they cannot scroll,
    // move or delete beneath the tool. Escape must get through to cancel, Shift and Ctrl to change
    // the operation.
    return true;
  }
  return Wex::CScrollFrameWindow::PreTranslateMessage(msg);
}

Wex::LRESULT CBoxView::OnKeyUp(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  RefreshToolAtPointer();
  handled = false;
  return 0;
}

Wex::LRESULT CBoxView::OnSysKey(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM, bool& handled) {
  if (wParam == Wex::VK_MENU) RefreshToolAtPointer();
  handled = false;
  return 0;
}

Wex::LRESULT CBoxView::OnSetFocus(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  handled = false;
  NotifySelectionChanged();
  return 0;
}

Wex::LRESULT CBoxView::OnKillFocus(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  // Without the focus the view no longer receives Escape or the modifier keys, so unfinished work
  // is ended here.
  CancelToolMode();
  handled = false;
  return 0;
}

Wex::LRESULT CBoxView::OnContextMenu(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  CancelToolMode();
  // The halves are read as signed numbers, since screen coordinates are negative on a monitor left
  // of or above the main one.
  Qel::CPoint point(short(Wex::LOWORD(uint32_t(lParam))), short(Wex::HIWORD(uint32_t(lParam))));
  // From the keyboard: at the pointer.
  if (point == Qel::CPoint(-1, -1)) point = Qel::CPoint(QCursor::pos());
  ShowContextMenu(point.x, point.y);
  return 0;
}

// Takes screen coordinates. An empty menu name means no context menu. The top-level window becomes
// the owner if it is a frame window; otherwise null is passed.
void CBoxView::ShowContextMenu(int x, int y) {
  const Qel::CUnicodeString name = GetContextMenuName();
  if (name.IsEmpty()) return;
  Wex::CMenu menu;
  menu.LoadPopup(name, 0);
  menu.TrackPopupMenu(Wex::TPM_RIGHTBUTTON, Qel::CPoint(x, y),
                      dynamic_cast<Wex::CFrameWindow*>(Wex::CWindow::FromHandlePermanent(GetTopLevelParent())));
}

// ---- commands

void CBoxView::ShowNeighbourPage(bool next) {
  CPage* target = nullptr;
  if (!m_currentPage) {
    // Without a current page, next starts at the first page and previous at the last.
    target = next ? GetPage(0) : GetPage(GetPageCount() - 1);
  } else {
    const int index =
        int(std::distance(m_pages.begin(), std::find_if(m_pages.begin(), m_pages.end(),
                                                        [&](const auto& p) { return p.get() == m_currentPage; })));
    // Beyond either end GetPage gives null, so the command stops there rather than wrapping round.
    target = GetPage(next ? index + 1 : index - 1);
  }
  if (target) ShowPage(target, true);
}

// Ids without a case of their own are taken for zoom commands, and ScaleFromCommand raises an
// error for others. A new command therefore needs a case here as well as an entry in the list of
// known ids in OnCmdMsg.
void CBoxView::ExecuteCommand(Wex::UINT id) {
  switch (id) {
  case ID_ZOOM_IN:
  case ID_ZOOM_OUT:
    ZoomStep(id == ID_ZOOM_IN);
    break;
  case ID_ZOOM_CYCLE:
    SetScaleAt(ScaleFromCommand(CycledZoomCommand(CommandFromScale(GetScale()))));
    break;
  case ID_ZOOM_SELECTION:
    ZoomToSelection();
    break;
  case ID_ZOOM_CUSTOM:
    ZoomCustom();
    break;
  case ID_BW_IMAGE:
    m_settings->SetBWImageMode(!m_settings->GetBWImageMode());
    // The caches are dropped so that the pages draw their images anew under the changed setting.
    for (const auto& page : m_pages) page->DropImageCache();
    Invalidate(true);
    break;
  case ID_PREV_PAGE:
  case ID_NEXT_PAGE:
    ShowNeighbourPage(id == ID_NEXT_PAGE);
    break;
  case ID_EDIT_SELECT_ALL:
    SelectAll();
    break;
  case ID_EDIT_DELETE:
    // The tool may be working on a box that is about to be deleted, so its work ends first.
    CancelToolMode();
    DeleteSelectedBoxes();
    break;
  default:
    SetScaleAt(ScaleFromCommand(id));
    break;
  }
}

// Tools are asked first, since a tool's id doubles as its menu command. Next come the view's own
// commands; unknown ids go to the base class. State queries must not carry out the command.
bool CBoxView::OnCmdMsg(Wex::UINT id, int code, Wex::CCmdUI* ui) {
  if (CBaseTool* tool = GetTool(int(id))) {
    if (code == Wex::CN_UPDATE_COMMAND_UI && ui) {
      const bool available = tool->IsAvailable();
      ui->Enable(available);
      ui->SetCheck(available && tool == m_currentTool ? 1 : 0);
      // A tool that became unavailable does not stay current.
      if (!available && tool == m_currentTool) ActivateFirstAvailableTool();
      return true;
    }
    if (code == Wex::CN_COMMAND) {
      SelectTool(int(id));
      return true;
    }
    return false;
  }
  const bool zoomRow =
      std::any_of(kZoomTable.begin(), kZoomTable.end(), [&](const CZoomRow& r) { return r.command == id; });
  const bool known = zoomRow || id == ID_ZOOM_WIDTH || id == ID_ZOOM_HEIGHT || id == ID_ZOOM_WHOLE ||
                     id == ID_ZOOM_IN || id == ID_ZOOM_OUT || id == ID_ZOOM_CYCLE || id == ID_ZOOM_SELECTION ||
                     id == ID_ZOOM_CUSTOM || id == ID_BW_IMAGE || id == ID_PREV_PAGE || id == ID_NEXT_PAGE ||
                     id == ID_EDIT_SELECT_ALL || id == ID_EDIT_DELETE;
  if (!known) return Wex::CScrollFrameWindow::OnCmdMsg(id, code, ui);
  if (code == Wex::CN_UPDATE_COMMAND_UI && ui) {
    const bool hasPages = !m_pages.empty();
    if (zoomRow || id == ID_ZOOM_WIDTH || id == ID_ZOOM_HEIGHT || id == ID_ZOOM_WHOLE || id == ID_ZOOM_CUSTOM) {
      ui->Enable(hasPages);
      // The check follows the scale in force however it was reached, so a ratio outside the table
      // checks the custom entry.
      ui->SetCheck(CommandFromScale(GetScale()) == id ? 1 : 0);
    } else if (id == ID_ZOOM_SELECTION) {
      ui->Enable(IsSelectionOnOnePage());
    } else if (id == ID_ZOOM_IN || id == ID_ZOOM_OUT) {
      ui->Enable(hasPages && CanZoom(id == ID_ZOOM_IN));
    } else if (id == ID_BW_IMAGE) {
      ui->Enable(true);
      ui->SetCheck(m_settings->GetBWImageMode() ? 1 : 0);
    } else if (id == ID_EDIT_SELECT_ALL) {
      ui->Enable(hasPages);
    } else if (id == ID_EDIT_DELETE) {
      ui->Enable(CanDeleteSelection());
    } else {
      // The page commands and the zoom cycle stay enabled; ShowNeighbourPage simply does nothing
      // when there is no page to go to.
      ui->Enable(true);
    }
    return true;
  }
  if (code == Wex::CN_COMMAND) {
    ExecuteCommand(id);
    return true;
  }
  return false;
}
