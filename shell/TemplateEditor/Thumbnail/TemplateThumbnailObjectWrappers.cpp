/*
 * Models what the thumbnail view shows: a vertical stack of bands, one for each section of the
 * definition's form model and a closing one for annex pages, with page cells inside the section
 * bands. The wrapper list creates the section bands in form model order, indexes them by section
 * id and stacks them by using the bottom of one as the top of the next. A section band starts as a
 * bare header until Build reads its pages into cells, which then follow engine notifications to
 * keep their captions current. Sizes come from the view's metrics, so changed metrics need
 * Relayout and then SetPositions before hit tests hold. The image store caches one scaled bitmap
 * per page, independently of the bands.
 */
#include "TemplateEditor/Thumbnail/TemplateThumbnailObjectWrappers.h"

#include "QelError.h"
#include "QelGeometry.h"
#include "QelMessage.h"
#include "TemplateEditor/Thumbnail/TemplateThumbnailView.h"
#include "Tools/SelectionUndo.h"

#include <QThread>
#include <algorithm>
#include <numeric>

using namespace FormsController;

namespace {
// Left and top inset of a band's header line; the header line is the header font plus 10.
constexpr int kPadLeft = 8, kPadRight = 8, kPadBottom = 5, kGridLeft = 15, kEmptyBody = 25;

template <class I>
bool Holds(const Qel::CArray<Qel::CPtr<I>>* list, I* object) {
  // A null list counts as empty, so the notification handlers below can pass their arrays on
  // without checking them.
  if (!list || !object) return false;
  return std::any_of(list->begin(), list->end(), [&](const Qel::CPtr<I>& p) { return p.Get() == object; });
}

// Blank text and anything that is not a whole decimal number fail. The value may be overwritten
// even then, so callers use it only after true.
bool ParseInt(QString text, int& value) {
  text = text.trimmed();
  if (text.isEmpty()) return false;
  bool ok = false;
  value = text.toInt(&ok, 10);
  return ok;
}
}  // namespace

// ---- counts

bool ParseOccurrenceCount(const Qel::CUnicodeString& text, bool allowEmptyMaximum, int& minimum, int& maximum) {
  // Splits at the first dash: "3" gives 3 and 3, "2-5" gives 2 and 5. A leading dash leaves
  // nothing on its left, so "-3" is refused and a negative minimum cannot be entered. The output
  // parameters are written only on success.
  const QString& s = text.Q();
  const int dash = s.indexOf('-');
  int lo = 0, hi = 0;
  if (dash < 0) {
    if (!ParseInt(s, lo)) return false;
    hi = lo;
  } else {
    if (!ParseInt(s.left(dash), lo)) return false;
    const QString right = s.mid(dash + 1).trimmed();
    // With "4-" the open maximum takes the minimum's value, giving 4 and 4, if the caller allows
    // it.
    if (right.isEmpty()) {
      if (!allowEmptyMaximum) return false;
      hi = lo;
    } else if (!ParseInt(right, hi)) {
      return false;
    }
  }
  if (hi < lo) return false;
  minimum = lo;
  maximum = hi;
  return true;
}

// Writes a form that ParseOccurrenceCount reads back: 3 and 3 become "3", 2 and 5 become "2-5".
Qel::CUnicodeString FormatOccurrenceCount(int minimum, int maximum) {
  if (minimum == maximum) return Qel::CUnicodeString::FromInt(minimum);
  return QString("%1-%2").arg(minimum).arg(maximum);
}

// ---- CPageLayoutWrapper

CPageLayoutWrapper::CPageLayoutWrapper(CLayoutTemplateWrapper* owner, IPageTemplate* page)
    : m_page(page), m_owner(owner) {
  if (!owner || !page) Qel::GenerateInternalError();
}

// The sinks' functions capture this, so they must be unadvised before the cell goes away.
CPageLayoutWrapper::~CPageLayoutWrapper() { Detach(); }

// The first block in collection order that has a template node names the page; null when there is
// none.
ITemplateBlock* CPageLayoutWrapper::CaptionBlock(IPageTemplate* page) {
  Qel::CPtr<ITemplateBlocks> blocks = page->GetBlocks();
  if (!blocks) return nullptr;
  for (int i = 0; i < blocks->GetCount(); ++i) {
    Qel::CPtr<ITemplateBlock> block = blocks->GetAt(i);
    if (block && block->GetTemplateNode()) return block.Get();
  }
  return nullptr;
}

// Chooses the naming block again and renews both subscriptions, where UpdateCaption only reads the
// name of the block already chosen.
void CPageLayoutWrapper::Refresh() {
  m_caption = Qel::CUnicodeString();
  Attach(CaptionBlock(m_page.Get()));
}

// The cell listens to its page's blocks (a block that comes or goes may change which field names the page) and to
// the siblings of the naming field (its new name).
void CPageLayoutWrapper::Attach(ITemplateBlock* block) {
  // Detach releases m_block, which may be this very block, so a local reference holds it until it
  // is stored again below.
  Qel::CPtr<ITemplateBlock> keep(block);
  Detach();
  // A deleted page gets no block source, so the cell stops listening to it.
  m_blockSource = m_page->IsDeleted() ? Qel::CPtr<ITemplateBlocks>() : m_page->GetBlocks();
  if (m_blockSource) {
    m_blockSink = new CCollectionNotifyFunctions<ITemplateBlock>;
    m_blockSink->changed = [this](auto added, auto removed, auto changed) {
      // An added block may stand before the current one and take over the naming, so it forces a
      // new choice. A removal matters only if it took the naming block or if no block named the
      // page.
      if ((added && !added->empty()) || Holds(removed, m_block.Get()) || (!m_block && removed)) {
        Refresh();
      } else if (Holds(changed, m_block.Get())) {
        UpdateCaption();
      }
    };
    m_blockSink->reset = [this] { Refresh(); };
    m_blockSource->Advise(m_blockSink.Get(), 0);
  }
  Qel::CPtr<ITemplateNode> node = block ? block->GetTemplateNode() : Qel::CPtr<ITemplateNode>();
  if (node) {
    Qel::CPtr<ITemplateNode> parent = node->GetParent();
    // The node's changes are reported by the collection that contains it, hence the way through
    // the parent. A node without a parent gets no sink, and its caption is read just once, below.
    m_nodeSource = parent ? parent->GetChildNodes() : Qel::CPtr<ITemplateNodes>();
    if (m_nodeSource) {
      m_nodeSink = new CCollectionNotifyFunctions<ITemplateNode>;
      m_nodeSink->changed = [this](auto, auto removed, auto changed) {
        if (Holds(removed, m_node.Get())) {
          Refresh();
        } else if (Holds(changed, m_node.Get())) {
          UpdateCaption();
        }
      };
      m_nodeSource->Advise(m_nodeSink.Get(), 0);
    }
  }
  m_block = block;
  m_node = node;
  UpdateCaption();
}

// Each source is unadvised while its sink is still held, and only then are both released.
// Everything is null afterwards, so a second call does nothing.
void CPageLayoutWrapper::Detach() {
  if (m_nodeSource && m_nodeSink) m_nodeSource->Unadvise(m_nodeSink.Get());
  m_nodeSource = nullptr;
  m_nodeSink = nullptr;
  if (m_blockSource && m_blockSink) m_blockSource->Unadvise(m_blockSink.Get());
  m_blockSource = nullptr;
  m_blockSink = nullptr;
  m_block = nullptr;
  m_node = nullptr;
  m_caption = Qel::CUnicodeString();
}

// Reads the name through the block, not through m_node, so a block that has lost its node gives an
// empty caption.
void CPageLayoutWrapper::UpdateCaption() {
  m_caption = m_block && m_block->GetTemplateNode() ? m_block->GetTemplateNode()->GetName() : Qel::CUnicodeString();
}

// Setting the same state again returns early and sends the view no notification.
void CPageLayoutWrapper::SetSelected(bool selected) {
  if (m_selected == selected) return;
  m_selected = selected;
  m_owner->GetView()->NotifySelectionChanged();
}

Qel::CRect CPageLayoutWrapper::GetCellRect() const { return m_owner->GetCellRect(m_index); }

// The caption lies in the cell's bottom margin, 4 below its start, and the rectangle is widened by
// a pixel or more on each side. With a cell bottom of 200, a bottom margin of 30 and a line height
// of 14, top is 174 and the rectangle runs from 173 to 191.
Qel::CRect CPageLayoutWrapper::GetCaptionRect() const {
  const Qel::CRect cell = GetCellRect();
  const CTemplateThumbnailView* view = m_owner->GetView();
  const Qel::CRect m = view->GetCellMargins();
  const int top = cell.bottom - m.bottom + 4;
  return {cell.left + m.left - 1, top - 1, cell.right - m.right + 1, top + view->GetCaptionLineHeight() + 2 + 1};
}

int CPageLayoutWrapper::GetColumn() const { return m_index % m_owner->GetColumns(); }

// Without an image the size takes the box's height and a 210:297 shape. Otherwise each side is
// scaled by its box side over the image's longer side: 200 x 50 in a 100 x 100 box gives 100 x 25.
// Proportions survive only if the box is square.
Qel::CSize CPageLayoutWrapper::FitImageSize(Qel::CSize box, const QImage* image) {
  if (!image || image->isNull()) return {int(Qel::RoundDiv(int64_t(box.cy) * 210, 297)), box.cy};
  const int w = image->width(), h = image->height(), m = std::max(w, h);
  // An image whose longer side already equals a box side keeps its own size.
  if (m == box.cx || m == box.cy) return {w, h};
  return {int(Qel::RoundDiv(int64_t(box.cx) * w, m)), int(Qel::RoundDiv(int64_t(box.cy) * h, m))};
}

// ---- CLayoutTemplateWrapper

CLayoutTemplateWrapper::CLayoutTemplateWrapper(CTemplateThumbnailView* view, ISectionTemplate* section)
    : m_section(section), m_view(view) {
  if (!view || !section) Qel::GenerateInternalError();
  // Only the header texts are read here; the cells wait for Build, and until then the body has no
  // height.
  m_name = section->GetName();
  m_countText = FormatCount();
  Relayout();
}

CLayoutTemplateWrapper::~CLayoutTemplateWrapper() = default;

// Replaces all cells, so pointers to earlier cells and their selected state are lost. The band's
// height may change, which leaves the tops of the bands below it to SetPositions.
void CLayoutTemplateWrapper::Build() {
  m_cells.clear();
  Qel::CPtr<IPageTemplates> pages = m_section->GetPageTemplates();
  const int count = pages ? pages->GetCount() : 0;
  for (int i = 0; i < count; ++i) {
    auto cell = std::make_unique<CPageLayoutWrapper>(this, pages->GetAt(i).Get());
    cell->SetIndex(i);
    cell->Refresh();
    m_cells.push_back(std::move(cell));
  }
  m_name = m_section->GetName();
  m_countText = FormatCount();
  m_flagBUnset = !m_section->GetFlagB();
  m_flagA = m_section->GetFlagA();
  // Must be set before Relayout, which gives a band that is not built a body of height 0.
  m_built = true;
  Relayout();
}

// Returns the band to its bare header; Build has to run again before GetCell or PageAt may be
// called.
void CLayoutTemplateWrapper::Reset() {
  m_cells.clear();
  m_built = false;
  Relayout();
}

void CLayoutTemplateWrapper::Relayout() {
  m_headerHeight = m_view->GetHeaderLineHeight() + 10;
  // The width never falls below one cell plus the left inset, and it is set before GetColumns,
  // which derives the column count from it.
  m_width = std::max(m_view->GetLayoutWidth(), m_view->GetCellWidth() + kGridLeft);
  if (!m_built) {
    m_bodyHeight = 0;
  } else if (m_cells.empty()) {
    m_bodyHeight = kEmptyBody;
  } else {
    const int columns = GetColumns();
    // Rounds up to whole rows: 7 cells in 3 columns give (7 + 2) / 3 = 3 rows.
    m_bodyHeight = (GetCellCount() + columns - 1) / columns * m_view->GetCellHeight();
  }
}

Qel::CUnicodeString CLayoutTemplateWrapper::FormatCount() const {
  return FormatOccurrenceCount(m_section->GetMinCount(), m_section->GetMaxCount());
}

// The flags are copies taken by Build, so a band that is not built shows 13 whatever its section
// says. Once built, a set flag B gives 14 or 13 and an unset one 1 or 0, the first of each pair
// when flag A is set.
int CLayoutTemplateWrapper::GetIconIndex() const {
  if (!m_built) return 13;
  const bool a = m_flagA, b = !m_flagBUnset;
  if (a && !b) return 1;
  if (!a && !b) return 0;
  return a ? 14 : 13;
}

void CLayoutTemplateWrapper::SetSelected(bool selected) {
  if (m_selected == selected) return;
  m_selected = selected;
  m_view->NotifySelectionChanged();
}

CPageLayoutWrapper* CLayoutTemplateWrapper::GetCell(int index) const {
  if (!m_built || index < 0 || index >= GetCellCount()) Qel::GenerateInternalError();
  return m_cells[size_t(index)].get();
}

// Compares ids instead of pointers, so another object for the same page is found too.
int CLayoutTemplateWrapper::FindCell(int64_t pageId) const {
  for (int i = 0; i < GetCellCount(); ++i)
    if (m_cells[size_t(i)]->GetPageTemplate()->GetId() == pageId) return i;
  return -1;
}

int CLayoutTemplateWrapper::FindCell(IPageTemplate* page) const { return page ? FindCell(page->GetId()) : -1; }

// With a width of 500 and cells 150 wide, (500 - 15) / 150 gives 3 columns.
int CLayoutTemplateWrapper::GetColumns() const { return std::max(1, (m_width - kGridLeft) / m_view->GetCellWidth()); }

// Cells fill row by row, in the same coordinates as m_top. With 3 columns of width 150, index 4 is
// column 1 of row 1, so x is 150 + 15 = 165.
Qel::CRect CLayoutTemplateWrapper::GetCellRect(int index) const {
  if (index < 0 || index >= GetCellCount()) Qel::GenerateInternalError();
  const int columns = GetColumns(), w = m_view->GetCellWidth(), h = m_view->GetCellHeight();
  const int x = index % columns * w + kGridLeft, y = index / columns * h + m_top + m_headerHeight;
  return {x, y, x + w, y + h};
}

Qel::CRect CLayoutTemplateWrapper::GetPartRect(int part) const {
  const int f = m_view->GetHeaderLineHeight();
  const int base = m_top + m_headerHeight - kPadBottom;
  // The width of the count text is estimated, not measured: half the line height per character
  // plus 4. For "2-5" at a line height of 16 that is 3 * 8 + 4 = 28.
  const int countWidth = QString(m_countText.Q()).size() * std::max(1, f / 2) + 4;
  switch (part) {
  case ZoneHeader:
    return {0, m_top, m_width, m_top + m_headerHeight};
  case ZoneTitle:
    return {0, m_top, m_width, m_top + m_headerHeight};
  case ZoneIcon:
    return {8, base - 16, 24, base};
  case ZoneName: {
    // The right end is laid out from the edge inwards: count, gap of 3, icon of 16, gap of 3,
    // name. At a width of 500 and a count width of 28 the count starts at 464, its icon spans 445
    // to 461 and the name ends at 442. In a narrow band the name shrinks to nothing but never
    // turns negative.
    const int right = std::max(27, m_width - 8 - countWidth - 3 - 16 - 3);
    return {27, base - f, right, base};
  }
  case ZoneCount:
    return {m_width - 8 - countWidth, base - f, m_width - 8, base};
  case ZoneCountIcon: {
    const int right = m_width - 8 - countWidth - 3;
    return {right - 16, base - 16, right, base};
  }
  case ZoneBelowGrid:
    return {0, m_top, m_width, GetBottom()};
  default:
    Qel::GenerateInternalError();
  }
}

// The horizontal position matters only in the header, where a point that meets no part, or lies in
// the side insets, counts as ZoneTitle. ZoneGrid covers the whole body, gaps between pages
// included; PageAt decides whether a page was really hit.
int CLayoutTemplateWrapper::HitTest(Qel::CPoint point) const {
  const int y = point.y - m_top;
  if (y < 0 || y > GetTotalHeight()) return ZoneOutside;
  if (y < m_headerHeight) {
    if (point.x > m_width - kPadRight || point.x < kPadLeft) return ZoneTitle;
    for (int part : {ZoneIcon, ZoneName, ZoneCountIcon, ZoneCount})
      if (GetPartRect(part).PtInRect(point)) return part;
    return ZoneTitle;
  }
  return y - m_headerHeight > m_bodyHeight ? ZoneBelowGrid : ZoneGrid;
}

// Answers the nearest page, not a hit: points above the band give the first page and points below
// it the last. With 5 pages in 3 columns, the empty place at row 1, column 2 would be index 5 and
// is cut to 4.
int CLayoutTemplateWrapper::PageIndexAt(Qel::CPoint point) const {
  if (!m_built || m_cells.empty()) return -1;
  if (point.y < m_top) return 0;
  if (point.y > GetBottom()) return GetCellCount() - 1;
  const int columns = GetColumns();
  const int column = std::clamp((point.x - kGridLeft) / m_view->GetCellWidth(), 0, columns - 1);
  const int row = std::max(0, (point.y - m_top - m_headerHeight) / m_view->GetCellHeight());
  return std::min(row * columns + column, GetCellCount() - 1);
}

int CLayoutTemplateWrapper::PageAt(Qel::CPoint point) const {
  if (!m_built) Qel::GenerateInternalError();
  const int i = PageIndexAt(point);
  if (i < 0) return -1;
  const Qel::CRect cell = GetCellRect(i), m = m_view->GetCellMargins();
  // A hit needs the cell without its margins, or the caption, which lies in the bottom margin and
  // so is tested separately.
  const Qel::CRect inner(cell.left + m.left, cell.top + m.top, cell.right - m.right, cell.bottom - m.bottom);
  if (inner.PtInRect(point) || m_cells[size_t(i)]->GetCaptionRect().PtInRect(point)) return i;
  return -1;
}

// The index -1 stands for a place outside the band on either side: going on from -1 gives the
// first page, and going on from the last gives -1. PrevPage mirrors this, so a caller can walk
// from band to band.
int CLayoutTemplateWrapper::NextPage(int index) const {
  const int count = GetCellCount();
  if (count == 0) return -1;
  if (index < -1 || index >= count) Qel::GenerateInternalError();
  return index + 1 < count ? index + 1 : -1;
}

int CLayoutTemplateWrapper::PrevPage(int index) const {
  const int count = GetCellCount();
  if (count == 0) return -1;
  if (index < -1 || index >= count) Qel::GenerateInternalError();
  // Entering the band from behind starts at the last page; from page 0 the subtraction below gives
  // -1, which leaves the band.
  if (index == -1) return count - 1;
  return index - 1;
}

// The column is passed in, so a caller can hold it across shorter rows. An index of -1 enters from
// below at the last row; -1 as the result means that there is no row above.
int CLayoutTemplateWrapper::PageAbove(int index, int column) const {
  const int count = GetCellCount();
  if (count == 0) return -1;
  const int columns = GetColumns();
  const int row = (index == -1 ? count - 1 : index) / columns;
  const int target = row - (index != -1 ? 1 : 0);
  if (target < 0) return -1;
  // A short last row is cut to its last page: with 7 pages in 3 columns, entering at column 1 aims
  // at 2 * 3 + 1 = 7 and gets 6.
  return std::min(target * columns + column, count - 1);
}

int CLayoutTemplateWrapper::PageBelow(int index, int column) const {
  const int count = GetCellCount();
  if (count == 0) return -1;
  const int columns = GetColumns();
  const int lastRow = (count - 1) / columns;
  // Entering from above lands in the first row, at the given column or at the last page if the row
  // is shorter.
  if (index == -1) return std::min(column, count - 1);
  const int row = index / columns;
  if (row >= lastRow) return -1;
  return std::min((row + 1) * columns + column, count - 1);
}

CThumbnailDropPosition CLayoutTemplateWrapper::GetDropPosition(const Qel::CArray<Qel::CPtr<Qel::IObject>>& dragged,
                                                               Qel::CPoint point) const {
  CThumbnailDropPosition none;
  // The first dragged object alone decides whether a drop is possible; DropPages filters the rest
  // one by one. Pages of other sections are welcome if they belong to the same definition.
  auto* page = dragged.empty() ? nullptr : dynamic_cast<IPageTemplate*>(dragged.front().Get());
  if (!page || !page->GetSection() || page->GetSection()->GetDefinition() != m_section->GetDefinition()) return none;
  if (point.y <= m_top + m_headerHeight || !m_built) return none;
  const int count = GetCellCount();
  // The second argument is the page to insert after, -1 meaning before the first; the last two are
  // the row and the column edge of the position.
  if (count == 0) return CThumbnailDropPosition::InPages(m_index, -1, 0, 0);
  const int columns = GetColumns(), w = m_view->GetCellWidth();
  const int i = PageIndexAt(point);
  if (i >= count) Qel::GenerateInternalError();
  const int row = (point.y - m_top - m_headerHeight) / m_view->GetCellHeight();
  if (row < 0) Qel::GenerateInternalError();
  const int x = point.x - kGridLeft;
  // Left of the grid means before the row's first page, thus after the last page of the row above:
  // row 1 of 3 columns gives 1 * 3 - 1 = 2.
  if (x < 0) return CThumbnailDropPosition::InPages(m_index, std::min(row * columns - 1, count - 1), row, 0);
  if (x > columns * w) {
    // Right of the grid means after the row's last page. For row 1 of 3 columns that is page 5; if
    // there are only 5 pages, the position becomes after page 4, at row 1 and column edge 2.
    const int after = (row + 1) * columns - 1;
    if (after >= count)
      return CThumbnailDropPosition::InPages(m_index, count - 1, (count - 1) / columns, (count - 1) % columns + 1);
    return CThumbnailDropPosition::InPages(m_index, after, row, columns);
  }
  const Qel::CRect cell = GetCellRect(i);
  // The right half of a cell inserts after its page, the left half before it. The left case keeps
  // the row of the page under the pointer, even where page i - 1 ends the row above.
  if (point.x - cell.left > w / 2) return CThumbnailDropPosition::InPages(m_index, i, i / columns, i % columns + 1);
  return CThumbnailDropPosition::InPages(m_index, i - 1, i / columns, i % columns);
}

void CLayoutTemplateWrapper::DropPages(const Qel::CArray<Qel::CPtr<Qel::IObject>>& dragged, int after) {
  Qel::CPtr<IDocumentTemplate> definition = m_section->GetDefinition();
  Qel::CArray<Qel::CPtr<IPageTemplate>> moved;
  for (const auto& object : dragged) {
    auto* page = dynamic_cast<IPageTemplate*>(object.Get());
    // Deleted pages and those of another definition are passed over without stopping the drop.
    if (!page || page->IsDeleted() || !page->GetSection() || page->GetSection()->GetDefinition() != definition)
      continue;
    // A page dragged twice is moved once; the moved pages keep the order of the drag.
    if (!Holds(&moved, page)) moved.Add(page);
  }
  if (moved.empty()) return;
  Qel::CPtr<IPageTemplates> pages = m_section->GetPageTemplates();
  // The full order is worked out before the first insertion, because after counts positions in the
  // list as it was, with the moved pages still in it. Dropping D after index 0 of A, B, C, D gives
  // A, D, B, C.
  Qel::CArray<Qel::CPtr<IPageTemplate>> order;
  for (int i = 0; i <= after && i < pages->GetCount(); ++i)
    if (!Holds(&moved, pages->GetAt(i).Get())) order.Add(pages->GetAt(i));
  for (const auto& page : moved) order.Add(page);
  for (int i = std::max(0, after + 1); i < pages->GetCount(); ++i)
    if (!Holds(&moved, pages->GetAt(i).Get())) order.Add(pages->GetAt(i));
  // Going upwards, only positions that differ are touched, so a drop that changes nothing inserts
  // nothing. Pages from other sections make the order longer than the collection, hence the count
  // check before GetAt.
  for (int p = 0; p < order.GetSize(); ++p)
    if (p >= pages->GetCount() || pages->GetAt(p) != order[p]) pages->InsertAt(order[p].Get(), p);
}

void CLayoutTemplateWrapper::Rename(const Qel::CUnicodeString& name) {
  // The name is looked up among the definition's nodes, and a name that is found is never set.
  // Entering the section's present name is therefore accepted without a change, while a name found
  // under a different spelling or owner raises the error.
  Qel::CPtr<ITemplateNode> existing = m_section->GetDefinition()->GetTemplateNodes()->FindByName(name);
  if (existing && m_section->GetName().Q() != name.Q())
    Qel::GenerateCheck(false, Qel::CError("MSG_SH_LAYOUT_TEMPLATE_ALREADY_EXIST"));
  if (!existing) m_section->SetName(name);
  m_name = m_section->GetName();
}

bool CLayoutTemplateWrapper::ApplyCount(const Qel::CUnicodeString& text) {
  // Opened before the setters run so that the step spans them. Text that does not parse leaves
  // before any change, with the step uncommitted.
  CSelectionUndoStep step(m_view->GetHost()->GetUndoStack(), m_view->GetHost()->GetTopLevelWindow(),
                          m_view->GetSelectedObjects());
  int minimum = 0, maximum = 0;
  if (!ParseOccurrenceCount(text, true, minimum, maximum)) return false;
  // Raising the minimum above the old maximum needs the maximum first.
  if (minimum > m_section->GetMaxCount()) {
    // From 1-2 to 5-7, setting the minimum first would leave 5-2 in between.
    m_section->SetMaxCount(maximum);
    if (m_section->GetMinCount() != minimum) m_section->SetMinCount(minimum);
  } else {
    // Here the new minimum fits under the old maximum, so it goes first: from 5-7 to 1-2, the
    // other order would pass through 5-2.
    if (m_section->GetMinCount() != minimum) m_section->SetMinCount(minimum);
    if (m_section->GetMaxCount() != maximum) m_section->SetMaxCount(maximum);
  }
  // Formats the stored values, so an entry such as "4-" is shown as "4".
  m_countText = FormatCount();
  step.CommitKeepSelection(false);
  return true;
}

// ---- CAnnexPagesWrapper

CAnnexPagesWrapper::CAnnexPagesWrapper(CTemplateThumbnailView* view, IDocumentTemplate* definition)
    : m_definition(definition), m_view(view) {
  if (!view || !definition) Qel::GenerateInternalError();
  Relayout();
}

// The model and its root are required; their absence is an internal error, so callers use the
// result without a check.
Qel::CPtr<IFormModelItems> CAnnexPagesWrapper::Items() const {
  Qel::CPtr<IFormModelDef> model = m_definition->GetFormModel();
  Qel::CPtr<IFormModelItem> root = model ? model->GetRoot() : nullptr;
  if (!root) Qel::GenerateInternalError();
  return root->GetChildren();
}

// Takes the state from the last annex item in the model. Without one the band is disabled but
// keeps its previous counts, which SetAnnexEnabled uses when annexes are switched on again.
void CAnnexPagesWrapper::Refresh() {
  m_name = Qel::GetMessageText("MSG_SH_DOCUMENT_TEMPALTE_THUMBNAIL_ANNEX_PAGES_SECTION");
  m_enabled = false;
  Qel::CPtr<IFormModelItems> items = Items();
  for (int i = items->GetCount() - 1; i >= 0; --i) {
    Qel::CPtr<IFormModelItem> item = items->GetAt(i);
    if (item->GetType() != FMI_Annex) continue;
    m_enabled = true;
    m_minimum = item->GetMinCount();
    m_maximum = item->GetMaxCount();
    break;
  }
  m_countText = FormatCount();
  m_built = true;
  Relayout();
}

// The body is a single line with 10 to spare, and it has no height before the first Refresh.
void CAnnexPagesWrapper::Relayout() {
  m_headerHeight = m_view->GetHeaderLineHeight() + 10;
  m_bodyHeight = m_built ? m_view->GetCaptionLineHeight() + 10 : 0;
}

void CAnnexPagesWrapper::SetAnnexEnabled(bool enabled) {
  CSelectionUndoStep step(m_view->GetHost()->GetUndoStack(), m_view->GetHost()->GetTopLevelWindow(),
                          m_view->GetSelectedObjects());
  Qel::CPtr<IFormModelItems> items = Items();
  // The engine's reports refresh this band from the form model while the items change.
  const int minimum = m_minimum, maximum = m_maximum;
  m_enabled = enabled;
  if (!enabled) {
    // Runs backwards because a removal shifts the items behind it.
    for (int i = items->GetCount() - 1; i >= 0; --i)
      if (items->GetAt(i)->GetType() == FMI_Annex) items->Remove(items->GetAt(i).Get());
  } else {
    items->Add(FMI_Annex);
    // The new item is picked up as the last of the collection, and its counts are then set in the
    // order that never puts the minimum above the maximum.
    Qel::CPtr<IFormModelItem> last = items->GetAt(items->GetCount() - 1);
    if (minimum > last->GetMaxCount()) {
      last->SetMaxCount(maximum);
      last->SetMinCount(minimum);
    } else {
      last->SetMinCount(minimum);
      last->SetMaxCount(maximum);
    }
  }
  // Puts back the counts saved above, since a refresh in the middle may have loaded those of the
  // half-set item.
  m_minimum = minimum;
  m_maximum = maximum;
  m_countText = FormatCount();
  step.CommitKeepSelection(false);
}

bool CAnnexPagesWrapper::ApplyCount(const Qel::CUnicodeString& text) {
  CSelectionUndoStep step(m_view->GetHost()->GetUndoStack(), m_view->GetHost()->GetTopLevelWindow(),
                          m_view->GetSelectedObjects());
  int minimum = 0, maximum = 0;
  // An open maximum such as "4-" is refused here, unlike in a section's count.
  if (!ParseOccurrenceCount(text, false, minimum, maximum)) return false;
  // With annexes off there is no item to change; the counts are only remembered in the members
  // until SetAnnexEnabled writes them to a new item.
  if (m_enabled) {
    Qel::CPtr<IFormModelItems> items = Items();
    // Searches from the end, as Refresh does, so both work on the same item.
    for (int i = items->GetCount() - 1; i >= 0; --i) {
      Qel::CPtr<IFormModelItem> item = items->GetAt(i);
      if (item->GetType() != FMI_Annex) continue;
      if (minimum > item->GetMaxCount()) {
        item->SetMaxCount(maximum);
        item->SetMinCount(minimum);
      } else {
        item->SetMinCount(minimum);
        item->SetMaxCount(maximum);
      }
      break;
    }
  }
  m_minimum = minimum;
  m_maximum = maximum;
  m_countText = FormatCount();
  step.CommitKeepSelection(false);
  return true;
}

// ---- CLayoutTemplateWrapperList

CLayoutTemplateWrapperList::~CLayoutTemplateWrapperList() = default;

// Expects a flat model: a sequence or any root whose children are sections or annexes. Anything
// else is an internal error, not a skipped item. The order of the result is the order of the
// bands.
Qel::CArray<Qel::CPtr<ISectionTemplate>> CLayoutTemplateWrapperList::CollectSections(IDocumentTemplate* definition) {
  Qel::CArray<Qel::CPtr<ISectionTemplate>> sections;
  Qel::CPtr<IFormModelDef> model = definition->GetFormModel();
  Qel::CPtr<IFormModelItem> root = model ? model->GetRoot() : nullptr;
  if (!root || (root->GetType() != FMI_RootSequence && root->GetType() != FMI_RootAny)) Qel::GenerateInternalError();
  Qel::CPtr<IFormModelItems> items = root->GetChildren();
  for (int i = 0; i < items->GetCount(); ++i) {
    Qel::CPtr<IFormModelItem> item = items->GetAt(i);
    if (item->GetType() == FMI_Annex) continue;
    if (item->GetType() != FMI_Section || !item->GetSection()) Qel::GenerateInternalError();
    sections.Add(item->GetSection());
  }
  return sections;
}

void CLayoutTemplateWrapperList::Build(IDocumentTemplate* definition) {
  // A filled list must be emptied with Clear before it is built again.
  if (!m_wrappers.empty() || !definition) Qel::GenerateInternalError();
  m_definition = definition;
  for (const auto& section : CollectSections(definition))
    m_wrappers.push_back(std::make_unique<CLayoutTemplateWrapper>(m_view, section.Get()));
  m_annex = std::make_unique<CAnnexPagesWrapper>(m_view, definition);
  // The bands already exist, so this only numbers and places them.
  Resync(nullptr, false);
}

// With create set, bands are matched to the model by section id, so a surviving band keeps its
// cells and selection through moves and insertions. Bands whose section is gone are destroyed with
// the old list. Numbering and positions are renewed in either case.
void CLayoutTemplateWrapperList::Resync(const Qel::CArray<Qel::CPtr<ISectionTemplate>>* reset, bool create) {
  if (create && m_definition) {
    std::vector<std::unique_ptr<CLayoutTemplateWrapper>> old = std::move(m_wrappers);
    m_wrappers.clear();
    for (const auto& section : CollectSections(m_definition.Get())) {
      auto it = std::find_if(old.begin(), old.end(),
                             [&](const auto& w) { return w && w->GetSection()->GetId() == section->GetId(); });
      if (it != old.end()) {
        m_wrappers.push_back(std::move(*it));
        // Only reused bands need the reset; a new one has no cells yet. It happens before the
        // positions are set because it changes the band's height.
        if (reset && Holds(reset, section.Get())) m_wrappers.back()->Reset();
      } else {
        m_wrappers.push_back(std::make_unique<CLayoutTemplateWrapper>(m_view, section.Get()));
      }
    }
  }
  // The map holds positions, so it is rebuilt whenever bands come, go or move; Find and
  // RemoveSections rely on it.
  m_index.clear();
  for (int i = 0; i < GetCount(); ++i) {
    m_wrappers[size_t(i)]->SetIndex(i);
    m_index[m_wrappers[size_t(i)]->GetSection()->GetId()] = i;
  }
  if (GetCount() > 0) {
    SetPositions(0);
  } else if (m_annex) {
    m_annex->SetTop(0);
  }
}

void CLayoutTemplateWrapperList::Synchronize() { Resync(nullptr, true); }

void CLayoutTemplateWrapperList::SynchronizeAndReset(const Qel::CArray<Qel::CPtr<ISectionTemplate>>& sections) {
  Resync(&sections, true);
}

// Sections without a band are ignored; those passed must be distinct, since every match is erased
// by its position.
int CLayoutTemplateWrapperList::RemoveSections(const Qel::CArray<Qel::CPtr<ISectionTemplate>>& sections) {
  std::vector<int> positions;
  for (const auto& section : sections) {
    auto it = m_index.find(section->GetId());
    if (it != m_index.end()) positions.push_back(it->second);
  }
  // Erasing from the highest position down leaves the lower ones valid. The last entry is then the
  // smallest: removing 1 and 4 answers 1. If the removed bands were at the end, that position
  // equals the new count.
  std::sort(positions.rbegin(), positions.rend());
  for (int p : positions) m_wrappers.erase(m_wrappers.begin() + p);
  Resync(nullptr, false);
  return positions.empty() ? -1 : positions.back();
}

// Bands before from are trusted to be placed already, as the first one moved takes its top from
// its predecessor's bottom. A negative from means the start, and the annex band always ends the
// stack.
void CLayoutTemplateWrapperList::SetPositions(int from) {
  if (GetCount() == 0) {
    if (m_annex) m_annex->SetTop(0);
    return;
  }
  if (from >= GetCount()) Qel::GenerateInternalError();
  from = std::max(0, from);
  for (int i = from; i < GetCount(); ++i)
    m_wrappers[size_t(i)]->SetTop(i == 0 ? 0 : m_wrappers[size_t(i - 1)]->GetBottom());
  if (m_annex) m_annex->SetTop(m_wrappers.back()->GetBottom());
}

// Renews heights but not tops, so SetPositions has to follow.
void CLayoutTemplateWrapperList::RelayoutAll() {
  for (auto& w : m_wrappers) w->Relayout();
  if (m_annex) m_annex->Relayout();
}

void CLayoutTemplateWrapperList::Clear() {
  m_wrappers.clear();
  m_annex.reset();
  m_index.clear();
  m_definition = nullptr;
}

CLayoutTemplateWrapper* CLayoutTemplateWrapperList::GetAt(int index) const {
  if (index < 0 || index >= GetCount()) Qel::GenerateInternalError();
  return m_wrappers[size_t(index)].get();
}

// Null or a section without a band gives null, not an error.
CLayoutTemplateWrapper* CLayoutTemplateWrapperList::Find(ISectionTemplate* section) const {
  if (!section) return nullptr;
  auto it = m_index.find(section->GetId());
  return it == m_index.end() ? nullptr : m_wrappers[size_t(it->second)].get();
}

int CLayoutTemplateWrapperList::IndexOf(const CLayoutTemplateWrapper* wrapper) const {
  for (int i = 0; i < GetCount(); ++i)
    if (m_wrappers[size_t(i)].get() == wrapper) return i;
  return -1;
}

// The width of a single column, the same lower limit that Relayout applies to a band.
int CLayoutTemplateWrapperList::GetMinimumWidth() const { return m_view->GetCellWidth() + kGridLeft; }

// Clamps to the ends: above the first band gives 0, below the last gives the last. The search
// between relies on tops set by SetPositions, without gaps. A band owns its top but not its
// bottom, so with bands at 0-100, 100-300 and 300-350, y = 100 gives index 1.
int CLayoutTemplateWrapperList::IndexAtY(int y) const {
  const int count = GetCount();
  if (count == 0) return -1;
  if (count == 1 || y < m_wrappers[0]->GetBottom()) return 0;
  if (y >= m_wrappers.back()->GetTop()) return count - 1;
  int lo = 0, hi = count - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const CLayoutTemplateWrapper* w = m_wrappers[size_t(mid)].get();
    if (y < w->GetTop()) {
      hi = mid - 1;
    } else if (y >= w->GetBottom()) {
      lo = mid + 1;
    } else {
      return mid;
    }
  }
  // Reached only if the bands do not join up, as after a change of height without SetPositions.
  Qel::GenerateInternalError();
}

int CLayoutTemplateWrapperList::SectionAtPoint(Qel::CPoint point) const {
  // Unlike IndexAtY, a point below the last section, where the annex band lies, belongs to no
  // section.
  if (GetCount() == 0 || point.y >= m_wrappers.back()->GetBottom()) return -1;
  return IndexAtY(point.y);
}

int CLayoutTemplateWrapperList::NextSection(int index) const {
  if (index < 0 || index >= GetCount()) Qel::GenerateInternalError();
  return index + 1 < GetCount() ? index + 1 : -1;
}

int CLayoutTemplateWrapperList::PrevSection(int index) const {
  if (index < 0 || index >= GetCount()) Qel::GenerateInternalError();
  // Gives -1 for the first section, matching the end mark of NextSection.
  return index - 1;
}

// ---- CTemplateThumbnailImagesStorage

const QImage* CTemplateThumbnailImagesStorage::GetImage(IPageTemplate* page) {
  // Hands out an invalidated bitmap as well, so the old picture can be shown until a new one is
  // loaded. The pointer leads into the cache and must not be kept across LoadImage, Drop or Clear.
  auto it = m_nodes.find(page);
  if (it == m_nodes.end() || it->second.bitmap.isNull()) return nullptr;
  it->second.used = ++m_clock;
  return &it->second.bitmap;
}

// A page that rendered to nothing is still valid, so LoadImage does not try it again, although
// GetImage gives null for it.
bool CTemplateThumbnailImagesStorage::IsImageValid(IPageTemplate* page) const {
  auto it = m_nodes.find(page);
  return it != m_nodes.end() && !it->second.invalid;
}

void CTemplateThumbnailImagesStorage::LoadImage(IPageTemplate* page) {
  if (!page) Qel::GenerateInternalError();
  auto it = m_nodes.find(page);
  if (it != m_nodes.end() && !it->second.invalid) return;
  // Releases the stale bitmap before the new one is made, so the two are not held together.
  if (it != m_nodes.end()) it->second.bitmap = QImage();
  QImage bitmap = Render(page);
  CImageNode& node = m_nodes[page];
  node.bitmap = std::move(bitmap);
  node.invalid = false;
  node.used = ++m_clock;
}

void CTemplateThumbnailImagesStorage::InvalidateAll() {
  // Only marks the entries; each bitmap stays available until LoadImage replaces it.
  for (auto& [page, node] : m_nodes) node.invalid = true;
}

void CTemplateThumbnailImagesStorage::Clear() { m_nodes.clear(); }

void CTemplateThumbnailImagesStorage::Drop(const CElements& items) {
  for (const auto& page : items) m_nodes.erase(page.Get());
}

// Gives the scale as a reduced fraction that brings the longer side to n. For 400 x 300 and n =
// 128 the divisor is 400, and the common factor 16 leaves 8/25, hence 128 x 96. Smaller images are
// enlarged: 64 x 32 gives 2/1.
std::pair<int64_t, int64_t> CTemplateThumbnailImagesStorage::FitScale(QSize image, int n) {
  if (image.width() <= 0 || image.height() <= 0) Qel::GenerateInternalError();
  if (image.width() == n && image.height() == n) return {1, 1};
  // min(n / w, n / h) by cross products.
  const int64_t w = image.width(), h = image.height();
  const int64_t d = n * h < n * w ? w : h;
  const int64_t g = std::gcd(int64_t(n), d);
  return {n / g, d / g};
}

CTemplateThumbnailImagesStorage::TSource CTemplateThumbnailImagesStorage::ChooseSource(IPageTemplate* page, int n) {
  // The preview serves only small sizes, and only if one side reaches n, so it is never enlarged.
  // The fallback is used only when there is no primary image.
  if (n <= 128) {
    const QImage preview = page->GetImageHolder(IHK_Preview);
    if (!preview.isNull() && (preview.width() >= n || preview.height() >= n)) return FromPreview;
  }
  return page->GetImageHolder(IHK_Primary).isNull() ? FromFallback : FromPrimary;
}

QImage CTemplateThumbnailImagesStorage::Render(IPageTemplate* page) const {
  QThread::yieldCurrentThread();
  const TSource source = ChooseSource(page, m_size);
  const QImage image = page->GetImageHolder(source == FromPreview   ? IHK_Preview
                                            : source == FromPrimary ? IHK_Primary
                                                                    : IHK_Fallback);
  // Returned before FitScale, which treats an empty size as an internal error.
  if (image.isNull()) return image;
  const auto [num, den] = FitScale(image.size(), m_size);
  if (num == den) return image;
  // Rounding could reduce the short side of a very long image to 0: 2000 x 5 at n = 128 scales by
  // 8/125, making the height 0.32, which is raised to 1.
  const QSize size(std::max<int64_t>(1, Qel::RoundDiv(image.width() * num, den)),
                   std::max<int64_t>(1, Qel::RoundDiv(image.height() * num, den)));
  return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
