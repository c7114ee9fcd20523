// The blocks of document pages: the page template's blocks placed on the page by its registration, with the
// regions the user gave them on the page kept in the project.

#include "EngineModel.h"
#include "EngineResults.h"

#include <QSqlQuery>
#include <cmath>
#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <optional>

namespace FormsController {

namespace {

using CRects = std::vector<QRect>;

// A region as stored: "x y w h" per rectangle, separated by ';' (empty: the block has no region on the page).
QString EncodeRegion(const CRects& rects) {
  // A rectangle at 10,20 of 30 by 40 followed by one at 0,0 of 5 by 5 is written "10 20 30 40;0 0
  // 5 5". The order of the rectangles is kept.
  QStringList parts;
  for (const QRect& r : rects)
    parts << QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
  // Not null: an empty text is a region cleared on the page.
  return parts.isEmpty() ? QStringLiteral("") : parts.join(';');
}

// What is stored is read back as hostile: a value not written by EncodeRegion is a damaged project.
CRects DecodeRegion(const QString& text, const QString& path) {
  // The count is checked before any rectangle is parsed, so a damaged text cannot make the loop
  // below run without bound.
  constexpr int kMaxRects = 4096;
  CRects rects;
  if (text.isEmpty()) return rects;
  const QStringList parts = text.split(';');
  if (parts.size() > kMaxRects) throw Qel::CError("ERR_EN_PROJECT_FILE_DAMAGED", {path});
  for (const QString& part : parts) {
    // Empty parts are kept by split, so a doubled space or a trailing ';' gives the wrong number
    // of fields and is refused like any other damage.
    const QStringList v = part.split(' ');
    bool ok[4] = {false, false, false, false};
    if (v.size() != 4) throw Qel::CError("ERR_EN_PROJECT_FILE_DAMAGED", {path});
    // Positions may be any int, but width and height must be positive: ClippedRects and Offset
    // drop empty rectangles before a region is stored, so one that is found here was not written
    // by this code.
    const QRect r(v[0].toInt(&ok[0]), v[1].toInt(&ok[1]), v[2].toInt(&ok[2]), v[3].toInt(&ok[3]));
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || r.width() <= 0 || r.height() <= 0)
      throw Qel::CError("ERR_EN_PROJECT_FILE_DAMAGED", {path});
    rects.push_back(r);
  }
  return rects;
}

// Seventeen significant digits bring a double back exactly. Only the affine part is written; the
// decoder's six-argument constructor fills in the rest as for an affine transform.
QString EncodeTransform(const QTransform& t) {
  return QStringLiteral("%1 %2 %3 %4 %5 %6")
      .arg(t.m11(), 0, 'g', 17)
      .arg(t.m12(), 0, 'g', 17)
      .arg(t.m21(), 0, 'g', 17)
      .arg(t.m22(), 0, 'g', 17)
      .arg(t.dx(), 0, 'g', 17)
      .arg(t.dy(), 0, 'g', 17);
}

// Unlike a damaged region, an unreadable transform is no error: the caller gets nullopt and
// Rebuild falls back to stretching the template over the page.
std::optional<QTransform> DecodeTransform(const QString& text) {
  const QStringList v = text.split(' ');
  if (v.size() != 6) return std::nullopt;
  double m[6];
  for (int i = 0; i < 6; ++i) {
    bool ok = false;
    m[i] = v[i].toDouble(&ok);
    if (!ok || !std::isfinite(m[i])) return std::nullopt;
  }
  QTransform t(m[0], m[1], m[2], m[3], m[4], m[5]);
  // A transform such as "0 0 0 0 5 5" parses but squeezes the template to a point;
  // StorePageRegistration refuses such transforms as well.
  if (!t.isInvertible()) return std::nullopt;
  return t;
}

// Regions, tables and registrations are rows of an SQL project, so a project with another kind of
// store cannot be served here.
CSqlProjectStore& SqlStore(const CProjectContext& context) {
  auto* store = dynamic_cast<CSqlProjectStore*>(&context.Store());
  if (!store) Qel::GenerateInternalError();
  return *store;
}

// Returns null when the page has no template id, no document or no definition, and also when the
// id is not found in any section of the definition. Rebuild turns that into an empty block list
// with template id 0.
Qel::CPtr<IPageTemplate> FindPageTemplateOf(IPage* page) {
  const int64_t id = page->GetPageTemplate();
  Qel::CPtr<IDocument> document = page->GetDocument();
  Qel::CPtr<IDocumentTemplate> definition = id && document ? document->GetTemplate() : nullptr;
  if (!definition) return nullptr;
  Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
  for (int s = 0; s < sections->GetCount(); ++s) {
    auto* section = dynamic_cast<ISectionTemplate*>(sections->GetAt(s).Get());
    if (!section) continue;
    Qel::CPtr<IPageTemplates> pages = section->GetPageTemplates();
    for (int p = 0; p < pages->GetCount(); ++p)
      if (pages->GetAt(p)->GetId() == id) return pages->GetAt(p);
  }
  return nullptr;
}

// The one slot for the reader in the process, empty until SetBlockReader fills it. Being a local
// static it is created at first use, whatever the order in which other globals start up.
std::shared_ptr<IBlockReader>& BlockReader() {
  static std::shared_ptr<IBlockReader> reader;
  return reader;
}

class CPageBlock;
class CPageBlockList;
class CPageTableBlock;

// A table on a page as the user shaped it: the borders between its columns (x, increasing), the field of each
// column (one more than borders; 0 for none), its horizontal splitters (y, increasing) and the row bands matched
// to rows of the document (band indices, increasing).
struct CTableState {
  // There is one more field than borders, which is why a fresh state starts with a single column
  // without a field. Likewise N splitters make N + 1 bands, numbered from 0 at the top. Borders
  // {100, 200}, fields {7, 0, 9}, splitters {50} and rows {1} describe three columns, the middle
  // one unmatched, and a match on the lower of two bands.
  std::vector<int> borders;
  std::vector<int64_t> fields{0};
  std::vector<int> splitters;
  std::vector<int> rows;
  bool operator==(const CTableState&) const = default;
};

// The blocks of one page: the page, where its template lies on it, and the regions and tables the user changed.
class CPageBlockSet {
public:
  // One set is shared by the page's list and the lists of its groups, so a change of the maps is
  // seen at once by the whole tree. The page is a plain pointer and is not kept alive from here.
  CPage* page = nullptr;
  int64_t templateId = 0;
  QTransform templateToPage;
  // No entry means that the block follows its template; an entry without rectangles means that the
  // user cleared the block on this page. The two must not be mixed up, or a cleared block would
  // come back at its template position.
  std::map<int64_t, CRects> overrides;    // by template block id
  // An entry holds the complete state of the table, not just what differs from the template.
  std::map<int64_t, CTableState> tables;  // by template block id
};

QString EncodeNumbers(const auto& values) {
  QStringList parts;
  for (auto v : values) parts << QString::number(v);
  // Not null: Qt binds a null string as NULL.
  return parts.isEmpty() ? QStringLiteral("") : parts.join(' ');
}

// Read back as hostile: numbers only, a bounded count.
template <class T>
std::vector<T> DecodeNumbers(const QString& text, const QString& path) {
  constexpr int kMaxValues = 4096;
  std::vector<T> values;
  if (text.isEmpty()) return values;
  const QStringList parts = text.split(' ');
  if (parts.size() > kMaxValues) throw Qel::CError("ERR_EN_PROJECT_FILE_DAMAGED", {path});
  for (const QString& part : parts) {
    bool ok = false;
    const qlonglong v = part.toLongLong(&ok);
    // The number is parsed as 64 bits and then tested against the target type, so that one
    // function serves both uses: 3000000000 is accepted as a field id but is damage as an int
    // position.
    if (!ok || v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
      throw Qel::CError("ERR_EN_PROJECT_FILE_DAMAGED", {path});
    values.push_back(T(v));
  }
  return values;
}

// Searches for a neighbouring pair whose first number is not smaller than its second: {10, 20}
// passes, {10, 10} does not. Empty and single-element lists pass.
bool StrictlyIncreasing(const std::vector<int>& v) {
  return std::adjacent_find(v.begin(), v.end(), std::greater_equal<int>()) == v.end();
}

// Checks the rules that the editing methods and SyncTable rely on when they index one vector by
// positions in another. Positions are not compared with the table's region, since a region may
// shrink after its borders were stored; SyncTable clips instead.
CTableState DecodeTableState(const QString& borders, const QString& fields, const QString& splitters,
                             const QString& rows, const QString& path) {
  CTableState state;
  state.borders = DecodeNumbers<int>(borders, path);
  state.fields = DecodeNumbers<int64_t>(fields, path);
  state.splitters = DecodeNumbers<int>(splitters, path);
  state.rows = DecodeNumbers<int>(rows, path);
  // A table without borders still needs one field number, so an empty fields text is damage even
  // when the other three texts are empty. As the rows increase, testing the first and the last is
  // enough: with one splitter only bands 0 and 1 can be matched.
  const bool sound =
      state.fields.size() == state.borders.size() + 1 && StrictlyIncreasing(state.borders) &&
      StrictlyIncreasing(state.splitters) && StrictlyIncreasing(state.rows) &&
      (state.rows.empty() || (state.rows.front() >= 0 && state.rows.back() <= int(state.splitters.size())));
  if (!sound) throw Qel::CError("ERR_EN_PROJECT_FILE_DAMAGED", {path});
  return state;
}

// Serves both as the page's own list, with a null parent, and as the list of a group's children.
// The page's list object outlives rebuilds, so its listeners stay subscribed while the blocks in
// it are replaced.
class CPageBlockList : public IBlocks {
public:
  CPageBlockList(std::shared_ptr<CPageBlockSet> set, CPageBlock* parent) : m_set(std::move(set)), m_parent(parent) {}
  void Advise(ICollectionNotifySink<IBlock>* sink, int flags) override { m_notifier.Advise(sink, flags); }
  void Unadvise(ICollectionNotifySink<IBlock>* sink) override { m_notifier.Unadvise(sink); }
  int GetCount() const override { return int(m_blocks.size()); }
  Qel::CPtr<IBlock> GetAt(int index) const override;
  Qel::CPtr<IPage> GetPage() const override { return Qel::CPtr<IPage>(m_set->page); }

  void Build(ITemplateBlocks* blocks);
  const std::shared_ptr<CPageBlockSet>& Set() const { return m_set; }
  // Must come before Build: blocks made by Build look up their set through this list, and the
  // lists of groups copy the pointer when they are constructed.
  void SetSet(std::shared_ptr<CPageBlockSet> set) { m_set = std::move(set); }
  CCollectionNotifier<IBlock>& Notifier() { return m_notifier; }
  std::vector<Qel::CPtr<CPageBlock>> m_blocks;

private:
  std::shared_ptr<CPageBlockSet> m_set;
  CPageBlock* m_parent;
  CCollectionNotifier<IBlock> m_notifier;
};

// A block stores no region of its own. Rects works it out at each call from the shared set and the
// template block, so changing the set changes the block without touching the object.
class CPageBlock : public IBlock {
public:
  CPageBlock(CPageBlockList* container, CPageBlock* parent, Qel::CPtr<ITemplateBlock> block)
      : m_container(container), m_parent(parent), m_template(std::move(block)) {
    // A table's child blocks are its rows (CPageTableBlock), not the template's column blocks.
    const int type = m_template->GetBlockType();
    // A group builds its whole subtree here, since Build constructs further blocks that come back
    // to this place. For other types m_children stays null, and Offset, Rebuild and GetChildBlocks
    // treat that as having no children.
    if (type == TBT_Group || type == TBT_CheckmarkGroup) {
      m_children = Qel::CPtr<CPageBlockList>(new CPageBlockList(container->Set(), this));
      if (Qel::CPtr<ITemplateBlocks> children = m_template->GetChildBlocks()) m_children->Build(children.Get());
    }
  }
  int GetBlockType() const override { return m_template->GetBlockType(); }
  Qel::CPtr<IBlock> GetParentBlock() const override { return Qel::CPtr<IBlock>(m_parent); }
  Qel::CPtr<IBlocks> GetChildBlocks() override { return Qel::CPtr<IBlocks>(m_children.Get()); }
  Qel::CPtr<ITemplateBlock> GetTemplateBlock() const override { return m_template; }
  Qel::CPtr<ITemplateNode> GetTemplateNode() const override { return m_template->GetTemplateNode(); }
  Qel::CPtr<IPage> GetPage() const override { return Qel::CPtr<IPage>(Set().page); }
  Qel::CArray<Qel::CRect> GetRegion() const override {
    Qel::CArray<Qel::CRect> region;
    for (const QRect& r : Rects()) region.push_back(Qel::CRect(r));
    return region;
  }
  bool HasRegion() const override { return !Rects().empty(); }
  void SetRegion(const Qel::CArray<Qel::CRect>& region) override;
  // Clearing stores an empty region as the block's own, so the template's region does not show
  // through again.
  void ClearRegion() override { SetRegion({}); }
  void Offset(int dx, int dy) override;
  void SetPageRegion(const Qel::CArray<Qel::CRect>& region, IPage* page) override;

  CRects Rects() const;
  // Lets code that handles blocks in general pick out tables without a cast; CPageTableBlock
  // returns itself.
  virtual CPageTableBlock* AsTable() { return nullptr; }
  int64_t TemplateId() const { return m_template->GetId(); }
  CPageBlockList* Container() const { return m_container; }
  CPageBlockList* Children() const { return m_children.Get(); }
  CPageBlockSet& Set() const { return *m_container->Set(); }

protected:
  // The pointers up the tree are plain and those down it hold their targets, so parents and
  // children do not keep each other alive.
  CPageBlockList* m_container;
  CPageBlock* m_parent;
  Qel::CPtr<ITemplateBlock> m_template;
  Qel::CPtr<CPageBlockList> m_children;
};

Qel::CPtr<CPageBlock> MakeTableBlock(CPageBlockList* container, CPageBlock* parent, Qel::CPtr<ITemplateBlock> block);

Qel::CPtr<IBlock> CPageBlockList::GetAt(int index) const {
  if (index < 0 || index >= int(m_blocks.size())) Qel::GenerateInternalError();
  return Qel::CPtr<IBlock>(m_blocks[index].Get());
}

void CPageBlockList::Build(ITemplateBlocks* blocks) {
  m_blocks.clear();
  for (int i = 0; i < blocks->GetCount(); ++i) {
    Qel::CPtr<ITemplateBlock> block = blocks->GetAt(i);
    // The new blocks get the parent of this list, null for blocks directly on the page and the
    // group for its children. A table is synchronised while it is made, so the list must already
    // have its set at this point.
    m_blocks.push_back(block->GetBlockType() == TBT_Table
                           ? MakeTableBlock(this, m_parent, block)
                           : Qel::CPtr<CPageBlock>(new CPageBlock(this, m_parent, block)));
  }
}

// Page coordinates are pixels of the page image with the origin at its upper left corner.
QRect PageBounds(const CPageBlockSet& set) { return QRect(QPoint(0, 0), set.page->GetImageSize()); }

CRects CPageBlock::Rects() const {
  const CPageBlockSet& set = Set();
  if (auto it = set.overrides.find(TemplateId()); it != set.overrides.end()) return it->second;
  CRects rects;
  const QRect bounds = PageBounds(set);
  for (const Qel::CRect& r : m_template->GetRegion()) {
    const QRect placed = set.templateToPage.mapRect(QRectF(r.Q())).toAlignedRect() & bounds;
    if (!placed.isEmpty()) rects.push_back(placed);
  }
  return rects;
}

// What a change leaves of a block on the page: its own region (nullopt: the block follows its template) and, for a
// table, its own columns, splitters and rows (nullopt: as the template has them).
struct CBlockChange {
  // Describes the state to reach, not a difference. That lets ApplyBlockChanges collect the
  // present state in the same form and hand it to undo as it is.
  Qel::CPtr<CPageBlock> block;
  std::optional<CRects> region;
  std::optional<CTableState> table;
};

std::optional<CTableState> TableOverride(const CPageBlock& block);
std::optional<CRects> RegionOverride(const CPageBlock& block);
void ApplyBlockChanges(const std::vector<CBlockChange>& changes);

// ---- Tables on document pages ----

void SyncTable(CPageTableBlock& table, bool notify);
CTableState TableStateOf(const CPageTableBlock& table);
void ChangeTable(CPageTableBlock& table, const CTableState& state);

// A collection of objects the table derives from its state; the table keeps it in step (SyncTable).
template <class I, class Base>
class CDerivedList : public Base {
public:
  void Advise(ICollectionNotifySink<I>* sink, int flags) override { m_notifier.Advise(sink, flags); }
  void Unadvise(ICollectionNotifySink<I>* sink) override { m_notifier.Unadvise(sink); }
  int GetCount() const override { return int(m_items.size()); }
  Qel::CPtr<I> GetAt(int index) const override {
    if (index < 0 || index >= int(m_items.size())) Qel::GenerateInternalError();
    return Qel::CPtr<I>(m_items[size_t(index)].Get());
  }
  // Open to SyncTable, which edits the items first and fires the notifier afterwards.
  std::vector<Qel::CPtr<I>> m_items;
  CCollectionNotifier<I> m_notifier;
};

// Used for a table's rows and for the cells of each row. Once the table pointer is cleared the
// list still answers with its items, but belongs to no page.
class CDerivedBlocks : public CDerivedList<IBlock, IBlocks> {
public:
  explicit CDerivedBlocks(CPageTableBlock* table) : m_table(table) {}
  Qel::CPtr<IPage> GetPage() const override;
  CPageTableBlock* m_table;
};

// The columns, splitters, rows and cells hold what the table's state gave them at its last change; a table that is
// gone leaves them answering what they last had and refusing changes.
class CTableColumn : public ITableColumn {
public:
  CTableColumn(CPageTableBlock* table, int index) : m_table(table), m_index(index) {}
  int GetLeft() const override { return m_left; }
  int GetRight() const override { return m_right; }
  Qel::CPtr<ITemplateNode> GetField() const override { return m_field; }
  void SetRight(int x) override;
  void SetField(ITemplateNode* field) override;
  void ClearField() override;
  CPageTableBlock* m_table;
  // Items are added and removed only at the end of the list, so the index given at creation stays
  // right. Objects therefore stand for positions: after the border between columns 0 and 1 is
  // deleted, the object of column 1 shows what was column 2.
  int m_index;
  // The right edge is exclusive and equals the left edge of the next column. A table from 0 to 300
  // with borders 100 and 200 has columns 0 to 100, 100 to 200 and 200 to 300.
  int m_left = 0, m_right = 0;
  Qel::CPtr<ITemplateNode> m_field;
};

class CPageTableSplitter : public ITableHorizontalSplitter {
public:
  CPageTableSplitter(CPageTableBlock* table, int index) : m_table(table), m_index(index) {}
  int GetPosition() const override { return m_position; }
  void SetPosition(int y) override;
  CPageTableBlock* m_table;
  int m_index;
  int m_position = 0;
};

// A row block or a cell block: a region the table gives, with no changes of its own.
class CTablePart : public IBlock {
public:
  CTablePart(CPageTableBlock* table, IBlock* parent) : m_table(table), m_parent(parent) {}
  int GetBlockType() const override { return m_type; }
  // The parent is a plain pointer to the table or the row and may dangle once the part is
  // detached, so it is handed out only while the table pointer is set.
  Qel::CPtr<IBlock> GetParentBlock() const override { return Qel::CPtr<IBlock>(m_table ? m_parent : nullptr); }
  Qel::CPtr<IBlocks> GetChildBlocks() override { return Qel::CPtr<IBlocks>(m_cells.Get()); }
  Qel::CPtr<ITemplateBlock> GetTemplateBlock() const override { return m_templateBlock; }
  Qel::CPtr<ITemplateNode> GetTemplateNode() const override { return m_field; }
  Qel::CPtr<IPage> GetPage() const override;
  Qel::CArray<Qel::CRect> GetRegion() const override {
    Qel::CArray<Qel::CRect> region;
    if (!m_rect.isEmpty()) region.push_back(Qel::CRect(m_rect));
    return region;
  }
  bool HasRegion() const override { return !m_rect.isEmpty(); }
  // The table places its rows and cells: they are changed through the table.
  void SetRegion(const Qel::CArray<Qel::CRect>&) override { Qel::GenerateInternalError(); }
  void ClearRegion() override { Qel::GenerateInternalError(); }
  void Offset(int, int) override { Qel::GenerateInternalError(); }
  void SetPageRegion(const Qel::CArray<Qel::CRect>&, IPage*) override { Qel::GenerateInternalError(); }

  CPageTableBlock* m_table;
  IBlock* m_parent;
  // Only a starting value: SyncTable makes rows groups, and cells take the type that belongs to
  // their field.
  int m_type = TBT_Text;
  QRect m_rect;
  Qel::CPtr<ITemplateNode> m_field;
  Qel::CPtr<ITemplateBlock> m_templateBlock;
  Qel::CPtr<CDerivedBlocks> m_cells;  // rows only
};

// Each edit takes the same path: copy the present state with TableStateOf, check and alter the
// copy, and pass it to ChangeTable, which stores it, records undo and has SyncTable refresh the
// collections. The objects in those collections are never the source of the state.
class CPageTableBlock : public CPageBlock, public ITableBlock {
public:
  CPageTableBlock(CPageBlockList* container, CPageBlock* parent, Qel::CPtr<ITemplateBlock> block)
      : CPageBlock(container, parent, std::move(block)) {
    m_columns = Qel::MakeObject<CDerivedList<ITableColumn, ITableColumns>>();
    m_splitters = Qel::MakeObject<CDerivedList<ITableHorizontalSplitter, ITableHorizontalSplitters>>();
    m_rows = Qel::MakeObject<CDerivedBlocks>(this);
  }
  // Callers may hold a column, row or cell longer than the table; without this they would keep a
  // pointer to a destroyed object.
  ~CPageTableBlock() override { Detach(); }

  CPageTableBlock* AsTable() override { return this; }
  Qel::CPtr<IBlocks> GetChildBlocks() override { return Qel::CPtr<IBlocks>(m_rows.Get()); }
  Qel::CPtr<ITableColumns> GetColumns() override { return Qel::CPtr<ITableColumns>(m_columns.Get()); }
  Qel::CPtr<ITableHorizontalSplitters> GetHorizontalSplitters() override {
    return Qel::CPtr<ITableHorizontalSplitters>(m_splitters.Get());
  }
  void AddColumnBorder(int x) override;
  void DeleteColumnBorder(int x) override;
  void AddHorizontalSplitter(int y) override;
  void DeleteHorizontalSplitter(int y) override;
  void MatchRowAt(const Qel::CPoint& point) override;
  void DeleteRowAt(const Qel::CPoint& point) override;

  // The bounding rectangle of the table's region; empty without one.
  QRect Bounds() const {
    QRect bounds;
    for (const QRect& r : Rects()) bounds |= r;
    return bounds;
  }
  // The column fields of the table's field, by id.
  Qel::CPtr<ITemplateNode> ColumnField(int64_t id) const;
  // The block of the template's table that reads the field; the table's own block when there is none.
  Qel::CPtr<ITemplateBlock> ColumnTemplateBlock(ITemplateNode* field) const;
  // The row band at y (a y on a splitter belongs to the band below it).
  static int BandAt(const CTableState& state, int y) {
    // Counts the splitters at or above y. With splitters {50, 100}, y 49 is in band 0, y 50 in
    // band 1 and y 120 in band 2.
    return int(std::upper_bound(state.splitters.begin(), state.splitters.end(), y) - state.splitters.begin());
  }
  void Detach();

  Qel::CPtr<CDerivedList<ITableColumn, ITableColumns>> m_columns;
  Qel::CPtr<CDerivedList<ITableHorizontalSplitter, ITableHorizontalSplitters>> m_splitters;
  Qel::CPtr<CDerivedBlocks> m_rows;
};

Qel::CPtr<CPageBlock> MakeTableBlock(CPageBlockList* container, CPageBlock* parent, Qel::CPtr<ITemplateBlock> block) {
  auto* table = new CPageTableBlock(container, parent, std::move(block));
  Qel::CPtr<CPageBlock> held(table);
  // Without notices: no one can have subscribed yet to collections that were made a moment ago.
  SyncTable(*table, false);
  return held;
}

Qel::CPtr<IPage> CDerivedBlocks::GetPage() const { return m_table ? m_table->GetPage() : nullptr; }
Qel::CPtr<IPage> CTablePart::GetPage() const { return m_table ? m_table->GetPage() : nullptr; }

// Clears only the pointers back to the table, so that the parts keep their last values. Running it
// twice does no harm, which matters because Rebuild calls it and the destructor does so again.
// Parts that left the lists earlier were already cut off by SyncTable.
void CPageTableBlock::Detach() {
  for (auto& column : m_columns->m_items) static_cast<CTableColumn*>(column.Get())->m_table = nullptr;
  for (auto& splitter : m_splitters->m_items) static_cast<CPageTableSplitter*>(splitter.Get())->m_table = nullptr;
  for (auto& row : m_rows->m_items) {
    auto* part = static_cast<CTablePart*>(row.Get());
    for (auto& cell : part->m_cells->m_items) static_cast<CTablePart*>(cell.Get())->m_table = nullptr;
    part->m_cells->m_table = nullptr;
    part->m_table = nullptr;
  }
  m_rows->m_table = nullptr;
}

// An id of 0 gives null, and so does an id that is no longer among the child nodes of the table's
// field. A column whose field has gone thus shows as unmatched, while its stored id stays as it
// was.
Qel::CPtr<ITemplateNode> CPageTableBlock::ColumnField(int64_t id) const {
  Qel::CPtr<ITemplateNode> table = GetTemplateNode();
  Qel::CPtr<ITemplateNodes> fields = table && id ? table->GetChildNodes() : nullptr;
  for (int i = 0; fields && i < fields->GetCount(); ++i)
    if (fields->GetAt(i)->GetId() == id) return fields->GetAt(i);
  return nullptr;
}

Qel::CPtr<ITemplateBlock> CPageTableBlock::ColumnTemplateBlock(ITemplateNode* field) const {
  Qel::CPtr<ITemplateBlock> table = GetTemplateBlock();
  Qel::CPtr<ITemplateBlocks> blocks = table->GetChildBlocks();
  for (int i = 0; field && blocks && i < blocks->GetCount(); ++i)
    if (blocks->GetAt(i)->GetTemplateNode().Get() == field) return blocks->GetAt(i);
  return table;
}

// Without changes of its own a table has the columns of the template's table: one per column block with a field,
// in the order of their left edges, the borders half-way between neighbours; no splitters and no rows.
CTableState TableStateOf(const CPageTableBlock& table) {
  // The user's own state is taken whole; nothing of the template's columns is mixed into it.
  if (std::optional<CTableState> own = TableOverride(table)) return *own;
  CTableState state;
  const QRect bounds = table.Bounds();
  Qel::CPtr<ITemplateBlocks> blocks = table.GetTemplateBlock()->GetChildBlocks();
  std::vector<std::pair<QRect, int64_t>> columns;
  for (int i = 0; blocks && i < blocks->GetCount(); ++i) {
    Qel::CPtr<ITemplateBlock> block = blocks->GetAt(i);
    Qel::CPtr<ITemplateNode> field = block->GetTemplateNode();
    QRect placed;
    for (const Qel::CRect& r : block->GetRegion())
      placed |= table.Set().templateToPage.mapRect(QRectF(r.Q())).toAlignedRect();
    // Column blocks without a field or a region take no part, and their space falls to the
    // neighbours.
    if (field && !placed.isEmpty()) columns.push_back({placed, field->GetId()});
  }
  std::sort(columns.begin(), columns.end(), [](const auto& a, const auto& b) { return a.first.x() < b.first.x(); });
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i == 0) {
      // Replaces the initial single 0. If no column block qualifies the 0 stays, and the table is
      // one unmatched column.
      state.fields = {columns[i].second};
      continue;
    }
    // Half-way between the right edge of the left neighbour and the left edge of this column. A
    // column at x 0 with width 90 followed by one at x 110 gives (0 + 90 + 110) / 2 = 100. If the
    // border cannot be used, the border and the field are both skipped, which keeps the fields one
    // longer than the borders.
    const int border = (columns[i - 1].first.x() + columns[i - 1].first.width() + columns[i].first.x()) / 2;
    // A border must lie inside the table and right of the one before.
    if (border <= bounds.x() || border >= bounds.x() + bounds.width() ||
        (!state.borders.empty() && border <= state.borders.back()))
      continue;
    state.borders.push_back(border);
    state.fields.push_back(columns[i].second);
  }
  return state;
}

// Brings the columns, splitters, rows and cells in line with the table's state, and tells each collection what
// changed in it: cells of rows that stay first, then the rows, the columns and the splitters.
void SyncTable(CPageTableBlock& table, bool notify) {
  // The state is read back from the shared set, so the set must be updated before this is called.
  // Existing objects are reused by position and only the surplus or shortfall is removed or made,
  // so that callers keep valid columns, rows and cells across an edit.
  const CTableState state = TableStateOf(table);
  const QRect bounds = table.Bounds();
  const int left = bounds.x(), right = bounds.x() + bounds.width();
  const int top = bounds.y(), bottom = bounds.y() + bounds.height();
  const int columnCount = int(state.fields.size());
  // These turn an index into edges, the outermost ones being those of the table. With top 0,
  // bottom 300 and splitters {100, 200}, band 0 runs from 0 to 100 and band 2 from 200 to 300;
  // right and bottom are exclusive.
  auto columnLeft = [&](int c) { return c == 0 ? left : state.borders[size_t(c - 1)]; };
  auto columnRight = [&](int c) { return c == columnCount - 1 ? right : state.borders[size_t(c)]; };
  auto bandTop = [&](int b) { return b == 0 ? top : state.splitters[size_t(b - 1)]; };
  auto bandBottom = [&](int b) { return b == int(state.splitters.size()) ? bottom : state.splitters[size_t(b)]; };
  // Borders and splitters can lie outside a region that was made smaller, and such cells come out
  // empty. Without a region nothing is placed at all.
  auto clip = [&](QRect r) { return bounds.isEmpty() ? QRect() : r & bounds; };

  // Cells of a row band: one per matched column.
  struct CCell {
    QRect rect;
    Qel::CPtr<ITemplateNode> field;
  };
  // Unmatched columns give no cell, so the position of a cell in its row is not its column index:
  // fields {7, 0, 9} give two cells, for columns 0 and 2.
  auto cellsOf = [&](int band) {
    std::vector<CCell> cells;
    // QRect counts the corner it is given as part of the rectangle, hence the 1 taken from the
    // exclusive right and bottom edges.
    for (int c = 0; c < columnCount; ++c)
      if (Qel::CPtr<ITemplateNode> field = table.ColumnField(state.fields[size_t(c)]))
        cells.push_back(
            {clip(QRect(QPoint(columnLeft(c), bandTop(band)), QPoint(columnRight(c) - 1, bandBottom(band) - 1))),
             field});
    return cells;
  };
  // Tells whether the rectangle or the field differs from before. The type and the template block
  // are derived from the field, so they are refreshed without being compared.
  auto fillCell = [&](CTablePart& cell, const CCell& c) {
    const bool changed = cell.m_rect != c.rect || cell.m_field != c.field;
    cell.m_rect = c.rect;
    cell.m_field = c.field;
    cell.m_type = BlockTypeOfNodeType(c.field->GetNodeType());
    cell.m_templateBlock = table.ColumnTemplateBlock(c.field.Get());
    return changed;
  };

  // Rows.
  using CBlocks = ICollectionNotifySink<IBlock>::CElements;
  CBlocks rowsAdded, rowsRemoved, rowsChanged;
  auto& rows = table.m_rows->m_items;
  const size_t rowCount = state.rows.size();
  // Running to the larger of the two counts covers surplus rows, new rows and rows that stay in
  // one pass.
  for (size_t r = 0; r < std::max(rows.size(), rowCount); ++r) {
    if (r >= rowCount) {
      rowsRemoved.push_back(rows[r]);
      continue;
    }
    const int band = state.rows[r];
    const QRect rect = clip(QRect(QPoint(left, bandTop(band)), QPoint(right - 1, bandBottom(band) - 1)));
    const std::vector<CCell> cells = cellsOf(band);
    if (r >= rows.size()) {
      // A row stands for the whole table in one band and so takes the table's own field and
      // template block. Its cells are filled before it is reported, and need no report of their
      // own because the row arrives as new.
      auto row = Qel::MakeObject<CTablePart>(&table, &table);
      row->m_type = TBT_Group;
      row->m_rect = rect;
      row->m_field = table.GetTemplateNode();
      row->m_templateBlock = table.GetTemplateBlock();
      row->m_cells = Qel::MakeObject<CDerivedBlocks>(&table);
      for (const CCell& c : cells) {
        auto cell = Qel::MakeObject<CTablePart>(&table, row.Get());
        fillCell(*cell, c);
        row->m_cells->m_items.push_back(Qel::CPtr<IBlock>(cell.Get()));
      }
      rows.push_back(Qel::CPtr<IBlock>(row.Get()));
      rowsAdded.push_back(rows.back());
      continue;
    }
    auto* row = static_cast<CTablePart*>(rows[r].Get());
    // Compared before the new rectangle is assigned. Only a moved or resized row counts as
    // changed; a different field in a cell is reported by the row's list of cells.
    if (row->m_rect != rect) rowsChanged.push_back(rows[r]);
    row->m_rect = rect;
    CBlocks added, removed, changed;
    auto& items = row->m_cells->m_items;
    for (size_t k = 0; k < std::max(items.size(), cells.size()); ++k) {
      if (k >= cells.size()) {
        removed.push_back(items[k]);
      } else if (k >= items.size()) {
        auto cell = Qel::MakeObject<CTablePart>(&table, row);
        fillCell(*cell, cells[k]);
        items.push_back(Qel::CPtr<IBlock>(cell.Get()));
        added.push_back(items.back());
      } else if (fillCell(*static_cast<CTablePart*>(items[k].Get()), cells[k])) {
        changed.push_back(items[k]);
      }
    }
    // The removed list still holds the surplus cells, so they live on until the listeners have
    // been told about them.
    if (items.size() > cells.size()) items.resize(cells.size());
    for (auto& gone : removed) static_cast<CTablePart*>(gone.Get())->m_table = nullptr;
    if (notify) row->m_cells->m_notifier.FireChanged(row->m_cells.Get(), added, removed, changed);
  }
  if (rows.size() > rowCount) rows.resize(rowCount);
  if (notify) table.m_rows->m_notifier.FireChanged(table.m_rows.Get(), rowsAdded, rowsRemoved, rowsChanged);
  // Rows that left keep their cells until everyone heard of them.
  for (auto& gone : rowsRemoved) {
    auto* row = static_cast<CTablePart*>(gone.Get());
    for (auto& cell : row->m_cells->m_items) static_cast<CTablePart*>(cell.Get())->m_table = nullptr;
    row->m_cells->m_table = nullptr;
    row->m_table = nullptr;
  }

  // Columns.
  {
    ICollectionNotifySink<ITableColumn>::CElements added, removed, changed;
    auto& items = table.m_columns->m_items;
    for (int c = 0; c < std::max(int(items.size()), columnCount); ++c) {
      if (c >= columnCount) {
        removed.push_back(items[size_t(c)]);
        // Cut off before the notice goes out, so a listener that tries to change a removed column
        // gets an internal error from LiveTable.
        static_cast<CTableColumn*>(items[size_t(c)].Get())->m_table = nullptr;
        continue;
      }
      // A new column is reported as added only, although its zero-initialised edges usually differ
      // from the values it gets below.
      const bool fresh = c >= int(items.size());
      if (fresh) items.push_back(Qel::CPtr<ITableColumn>(new CTableColumn(&table, c)));
      auto* column = static_cast<CTableColumn*>(items[size_t(c)].Get());
      Qel::CPtr<ITemplateNode> field = table.ColumnField(state.fields[size_t(c)]);
      const bool differs =
          column->m_left != columnLeft(c) || column->m_right != columnRight(c) || column->m_field != field;
      column->m_left = columnLeft(c);
      column->m_right = columnRight(c);
      column->m_field = field;
      if (fresh)
        added.push_back(items.back());
      else if (differs)
        changed.push_back(items[size_t(c)]);
    }
    if (int(items.size()) > columnCount) items.resize(size_t(columnCount));
    if (notify) table.m_columns->m_notifier.FireChanged(table.m_columns.Get(), added, removed, changed);
  }

  // Splitters.
  {
    ICollectionNotifySink<ITableHorizontalSplitter>::CElements added, removed, changed;
    auto& items = table.m_splitters->m_items;
    const int count = int(state.splitters.size());
    // The same scheme as for the columns: kept splitters take new positions, surplus ones are cut
    // off, and new ones are added at the end.
    for (int i = 0; i < std::max(int(items.size()), count); ++i) {
      if (i >= count) {
        removed.push_back(items[size_t(i)]);
        static_cast<CPageTableSplitter*>(items[size_t(i)].Get())->m_table = nullptr;
        continue;
      }
      const bool fresh = i >= int(items.size());
      if (fresh) items.push_back(Qel::CPtr<ITableHorizontalSplitter>(new CPageTableSplitter(&table, i)));
      auto* splitter = static_cast<CPageTableSplitter*>(items[size_t(i)].Get());
      const bool differs = splitter->m_position != state.splitters[size_t(i)];
      splitter->m_position = state.splitters[size_t(i)];
      if (fresh)
        added.push_back(items.back());
      else if (differs)
        changed.push_back(items[size_t(i)]);
    }
    if (int(items.size()) > count) items.resize(size_t(count));
    if (notify) table.m_splitters->m_notifier.FireChanged(table.m_splitters.Get(), added, removed, changed);
  }
}

// One change of the table's columns, splitters or rows; its region stays.
void ChangeTable(CPageTableBlock& table, const CTableState& state) {
  // An edit that changes nothing writes no rows and leaves no undo entry. The first real edit
  // stores the full state, so from then on the columns no longer follow the template, while a
  // region that followed the template still does.
  if (state == TableStateOf(table)) return;
  ApplyBlockChanges({{Qel::CPtr<CPageBlock>(&table), RegionOverride(table), state}});
}

// The entry check for edits made through a column or splitter: one that was detached from its
// table raises an internal error here.
CPageTableBlock& LiveTable(CPageTableBlock* table) {
  if (!table) Qel::GenerateInternalError();
  return *table;
}

void CTableColumn::SetRight(int x) {
  CPageTableBlock& table = LiveTable(m_table);
  CTableState state = TableStateOf(table);
  const QRect bounds = table.Bounds();
  // The right edge of the last column is the table's own edge and can be moved only by changing
  // the table's region.
  if (m_index + 1 >= int(state.fields.size())) Qel::GenerateInternalError();
  // The border must stay strictly between its neighbours, so that no column becomes empty and the
  // borders keep increasing. In a table from 0 to 300 with borders {100, 200}, column 0 accepts 1
  // to 199 and column 1 accepts 101 to 299.
  const int lower = m_index == 0 ? bounds.x() : state.borders[size_t(m_index - 1)];
  const int upper =
      m_index + 2 == int(state.fields.size()) ? bounds.x() + bounds.width() : state.borders[size_t(m_index + 1)];
  if (x <= lower || x >= upper) Qel::GenerateInternalError();
  if (state.borders[size_t(m_index)] == x) return;
  state.borders[size_t(m_index)] = x;
  ChangeTable(table, state);
}

void CTableColumn::SetField(ITemplateNode* field) {
  CPageTableBlock& table = LiveTable(m_table);
  // The field must be the very node found among the children of the table's field; a node from
  // elsewhere is refused even if its id matches.
  if (!field || table.ColumnField(field->GetId()).Get() != field) Qel::GenerateInternalError();
  CTableState state = TableStateOf(table);
  if (m_index >= int(state.fields.size())) Qel::GenerateInternalError();
  // A field belongs to one column at most, so setting it here takes it from the column that had
  // it. With fields {7, 8}, giving 7 to column 1 results in {0, 7}.
  for (int64_t& id : state.fields)
    if (id == field->GetId()) id = 0;
  state.fields[size_t(m_index)] = field->GetId();
  if (state == TableStateOf(table)) return;
  ChangeTable(table, state);
}

void CTableColumn::ClearField() {
  CPageTableBlock& table = LiveTable(m_table);
  CTableState state = TableStateOf(table);
  if (m_index >= int(state.fields.size())) Qel::GenerateInternalError();
  // The stored id decides, not the field shown, so a column whose field has gone from the
  // definition can still be cleared.
  if (!state.fields[size_t(m_index)]) return;
  state.fields[size_t(m_index)] = 0;
  ChangeTable(table, state);
}

void CPageTableSplitter::SetPosition(int y) {
  CPageTableBlock& table = LiveTable(m_table);
  CTableState state = TableStateOf(table);
  const QRect bounds = table.Bounds();
  const int count = int(state.splitters.size());
  if (m_index >= count) Qel::GenerateInternalError();
  // Since a splitter cannot pass its neighbours, the number and order of the bands stay the same
  // and the matched row indices need no change.
  const int lower = m_index == 0 ? bounds.y() : state.splitters[size_t(m_index - 1)];
  const int upper = m_index + 1 == count ? bounds.y() + bounds.height() : state.splitters[size_t(m_index + 1)];
  if (y <= lower || y >= upper) Qel::GenerateInternalError();
  if (state.splitters[size_t(m_index)] == y) return;
  state.splitters[size_t(m_index)] = y;
  ChangeTable(table, state);
}

void CPageTableBlock::AddColumnBorder(int x) {
  CTableState state = TableStateOf(*this);
  const QRect bounds = Bounds();
  if (x <= bounds.x() || x >= bounds.x() + bounds.width() ||
      std::find(state.borders.begin(), state.borders.end(), x) != state.borders.end())
    Qel::GenerateInternalError();
  const auto at = std::upper_bound(state.borders.begin(), state.borders.end(), x);
  // The index is taken before the insertion, which invalidates the iterator. The part to the left
  // of x keeps the field and the part to the right starts unmatched: borders {100} with fields {7,
  // 8} and x 150 become borders {100, 150} with fields {7, 8, 0}.
  const size_t column = size_t(at - state.borders.begin());
  state.borders.insert(at, x);
  state.fields.insert(state.fields.begin() + std::ptrdiff_t(column + 1), 0);
  ChangeTable(*this, state);
}

void CPageTableBlock::DeleteColumnBorder(int x) {
  CTableState state = TableStateOf(*this);
  const auto at = std::find(state.borders.begin(), state.borders.end(), x);
  if (at == state.borders.end()) Qel::GenerateInternalError();
  const size_t i = size_t(at - state.borders.begin());
  // The merged column keeps the left field and takes the right one only if the left was unmatched.
  // Deleting 100 from borders {100, 200} with fields {0, 8, 9} leaves border {200} and fields {8,
  // 9}.
  if (!state.fields[i]) state.fields[i] = state.fields[i + 1];
  state.fields.erase(state.fields.begin() + std::ptrdiff_t(i + 1));
  state.borders.erase(at);
  ChangeTable(*this, state);
}

void CPageTableBlock::AddHorizontalSplitter(int y) {
  CTableState state = TableStateOf(*this);
  const QRect bounds = Bounds();
  if (y <= bounds.y() || y >= bounds.y() + bounds.height() ||
      std::find(state.splitters.begin(), state.splitters.end(), y) != state.splitters.end())
    Qel::GenerateInternalError();
  // The band at y is split in two, and a match on it stays with the upper half. Bands further down
  // move by one: splitters {100} with rows {0, 1} and y 50 become splitters {50, 100} with rows
  // {0, 2}.
  const int band = BandAt(state, y);
  state.splitters.insert(state.splitters.begin() + band, y);
  for (int& r : state.rows)
    if (r > band) ++r;
  ChangeTable(*this, state);
}

void CPageTableBlock::DeleteHorizontalSplitter(int y) {
  CTableState state = TableStateOf(*this);
  const auto at = std::find(state.splitters.begin(), state.splitters.end(), y);
  if (at == state.splitters.end()) Qel::GenerateInternalError();
  const int upper = int(at - state.splitters.begin());
  state.splitters.erase(at);
  // The bands on both sides of the splitter become one, which is matched if either was. When both
  // were, the lower is dropped so that no index appears twice. Deleting 50 from splitters {50,
  // 100} turns rows {1, 2} into {0, 1} and rows {0, 1} into {0}.
  const bool upperMatched = std::count(state.rows.begin(), state.rows.end(), upper) > 0;
  std::vector<int> rows;
  for (int r : state.rows) {
    if (r == upper + 1) {
      if (!upperMatched) rows.push_back(upper);
    } else {
      rows.push_back(r > upper + 1 ? r - 1 : r);
    }
  }
  state.rows = rows;
  ChangeTable(*this, state);
}

void CPageTableBlock::MatchRowAt(const Qel::CPoint& point) {
  CTableState state = TableStateOf(*this);
  if (!Bounds().contains(point.Q())) Qel::GenerateInternalError();
  const int band = BandAt(state, point.y);
  const auto at = std::lower_bound(state.rows.begin(), state.rows.end(), band);
  // Matching a band that is already matched is accepted and does nothing. Otherwise lower_bound
  // gives the place that keeps the rows increasing, as DecodeTableState demands when they are read
  // back.
  if (at != state.rows.end() && *at == band) return;
  state.rows.insert(at, band);
  ChangeTable(*this, state);
}

void CPageTableBlock::DeleteRowAt(const Qel::CPoint& point) {
  CTableState state = TableStateOf(*this);
  if (!Bounds().contains(point.Q())) Qel::GenerateInternalError();
  // Only the match is taken away and the splitters stay. Unlike in MatchRowAt, a point in a band
  // without a match is an error.
  const auto at = std::find(state.rows.begin(), state.rows.end(), BandAt(state, point.y));
  if (at == state.rows.end()) Qel::GenerateInternalError();
  state.rows.erase(at);
  ChangeTable(*this, state);
}

// Undoing a change of blocks puts the earlier regions and tables back; that records its own reversal.
class CBlockRegionsEvent : public IUndoEvent {
public:
  explicit CBlockRegionsEvent(std::vector<CBlockChange> changes) : m_changes(std::move(changes)) {}
  void Execute() override {
    // One deleted page stops the whole event, so that a change over two pages is not half undone.
    for (const CBlockChange& c : m_changes)
      if (c.block->Set().page->IsDeleted()) return;
    ApplyBlockChanges(m_changes);
  }
  // Each change stays an undo step of its own.
  bool Merge(IUndoEvent*, bool, Qel::CPtr<IUndoEvent>&) override { return false; }

private:
  std::vector<CBlockChange> m_changes;
};

std::optional<CRects> RegionOverride(const CPageBlock& block) {
  const auto& overrides = block.Set().overrides;
  auto it = overrides.find(block.TemplateId());
  return it == overrides.end() ? std::nullopt : std::optional<CRects>(it->second);
}

std::optional<CTableState> TableOverride(const CPageBlock& block) {
  const auto& tables = block.Set().tables;
  auto it = tables.find(block.TemplateId());
  return it == tables.end() ? std::nullopt : std::optional<CTableState>(it->second);
}

// A table's columns, splitters and rows shifted with the table.
CTableState Shifted(CTableState state, int dx, int dy) {
  // Field ids and band indices do not depend on position, so a shift leaves them alone.
  for (int& x : state.borders) x += dx;
  for (int& y : state.splitters) y += dy;
  return state;
}

// Writes the regions and tables (of blocks of one project) in one transaction, records the way back and tells each
// collection once.
void ApplyBlockChanges(const std::vector<CBlockChange>& changes) {
  // Works in a fixed order: check that each page can be written, note the present state, write the
  // rows, update the maps, record undo, then notify. The maps change only after the commit, so if
  // writing throws, the blocks still show the earlier state. Callers pass complete target states,
  // and the regions in them are already clipped.
  if (changes.empty()) return;
  std::vector<CBlockChange> before;
  for (const CBlockChange& c : changes) {
    c.block->Set().page->CheckCanWrite();
    before.push_back({c.block, RegionOverride(*c.block), TableOverride(*c.block)});
  }
  CProjectContext& context = *changes.front().block->Set().page->Context();
  CSqlProjectStore& store = SqlStore(context);
  {
    std::vector<int64_t> pages;
    for (const CBlockChange& c : changes) pages.push_back(c.block->Set().page->GetId());
    // Declared before the transaction and therefore released after it has ended.
    const CContentHold hold(store, 'p', pages);
    CSqlProjectStore::CTransaction transaction(store);
    for (const CBlockChange& c : changes) {
      const QVariant pageId = QVariant::fromValue(c.block->Set().page->GetId());
      const QVariant blockId = QVariant::fromValue(c.block->TemplateId());
      // Deleting and then inserting replaces the row if there is one. Without a region only the
      // deletion remains, and the missing row makes the block follow its template again when the
      // project is next read.
      store.Exec("DELETE FROM qv_page_block_regions WHERE page_id = ? AND template_block_id = ?", {pageId, blockId});
      if (c.region)
        store.Exec("INSERT INTO qv_page_block_regions (page_id, template_block_id, region) VALUES (?, ?, ?)",
                   {pageId, blockId, EncodeRegion(*c.region)});
      // Blocks that are not tables have no rows in qv_page_tables.
      if (!c.block->AsTable()) continue;
      store.Exec("DELETE FROM qv_page_tables WHERE page_id = ? AND template_block_id = ?", {pageId, blockId});
      if (c.table)
        store.Exec(
            "INSERT INTO qv_page_tables (page_id, template_block_id, borders, fields, splitters, rows_matched) "
            "VALUES (?, ?, ?, ?, ?, ?)",
            {pageId, blockId, EncodeNumbers(c.table->borders), EncodeNumbers(c.table->fields),
             EncodeNumbers(c.table->splitters), EncodeNumbers(c.table->rows)});
    }
    transaction.Commit();
  }
  for (const CBlockChange& c : changes) {
    CPageBlockSet& set = c.block->Set();
    if (c.region)
      set.overrides[c.block->TemplateId()] = *c.region;
    else
      set.overrides.erase(c.block->TemplateId());
    if (c.table)
      set.tables[c.block->TemplateId()] = *c.table;
    else
      set.tables.erase(c.block->TemplateId());
  }
  // Recorded before anyone is notified, so that if a listener makes a change in response, its undo
  // entry comes after this one.
  RecordUndo(context, BatchIdOf(changes.front().block->Set().page),
             Qel::CPtr<IUndoEvent>(new CBlockRegionsEvent(std::move(before))).Get());
  // A table's rows, cells, columns and splitters report first, so that the table's own report finds them current.
  for (const CBlockChange& c : changes)
    if (CPageTableBlock* table = c.block->AsTable()) SyncTable(*table, true);
  // Each collection hears once, in the order the changes name them.
  std::vector<std::pair<Qel::CPtr<CPageBlockList>, ICollectionNotifySink<IBlock>::CElements>> reports;
  // Moving a group with two children gives two reports: one from the list that holds the group,
  // naming the group, and one from the group's own list, naming both children.
  for (const CBlockChange& c : changes) {
    auto it = std::find_if(reports.begin(), reports.end(),
                           [&](const auto& r) { return r.first.Get() == c.block->Container(); });
    if (it == reports.end()) {
      reports.push_back({Qel::CPtr<CPageBlockList>(c.block->Container()), {}});
      it = reports.end() - 1;
    }
    it->second.push_back(Qel::CPtr<IBlock>(c.block.Get()));
  }
  for (auto& [list, blocks] : reports) list->Notifier().FireChanged(list.Get(), {}, {}, blocks);
}

// Normalising accepts rectangles dragged from right to left or from the bottom up. Parts off the
// page are cut away, and rectangles with nothing left are dropped, so that what is stored can be
// read by DecodeRegion.
CRects ClippedRects(const Qel::CArray<Qel::CRect>& region, const QRect& bounds) {
  CRects rects;
  for (const Qel::CRect& r : region) {
    const QRect clipped = r.Q().normalized() & bounds;
    if (!clipped.isEmpty()) rects.push_back(clipped);
  }
  return rects;
}

void CPageBlock::SetRegion(const Qel::CArray<Qel::CRect>& region) {
  CRects rects = ClippedRects(region, PageBounds(Set()));
  // Compared with the region in force, wherever it comes from: giving a block the region that its
  // template already gives it does not tie the block to that region.
  if (rects == Rects()) return;
  // A table keeps the columns and splitters it has now, wherever its edges go.
  std::optional<CTableState> table = TableOverride(*this);
  if (CPageTableBlock* self = AsTable()) table = TableStateOf(*self);
  ApplyBlockChanges({{Qel::CPtr<CPageBlock>(this), rects, table}});
}

void CPageBlock::Offset(int dx, int dy) {
  if (dx == 0 && dy == 0) return;
  const QRect bounds = PageBounds(Set());
  std::vector<CBlockChange> changes;
  // Walks the block and, for groups, its descendants, and gathers one change for each. They go out
  // in one call, so the whole move is one transaction and one undo step.
  std::function<void(CPageBlock*)> add = [&](CPageBlock* block) {
    CRects moved;
    for (const QRect& r : block->Rects()) {
      // What leaves the page is cut off for good. On a page 1000 wide, a rectangle at x 900 of
      // width 100 moved by 50 keeps a width of 50, and moving it back by 50 puts it at 900 with
      // that width; undo restores the full one.
      const QRect m = r.translated(dx, dy) & bounds;
      if (!m.isEmpty()) moved.push_back(m);
    }
    std::optional<CTableState> table;
    // The columns are taken from the state in force before the move, so a table that followed its
    // template gets a state of its own, shifted by the same distance.
    if (CPageTableBlock* t = block->AsTable()) table = Shifted(TableStateOf(*t), dx, dy);
    changes.push_back({Qel::CPtr<CPageBlock>(block), moved, table});
    if (CPageBlockList* children = block->Children())
      for (const auto& child : children->m_blocks) add(child.Get());
  };
  add(this);
  ApplyBlockChanges(changes);
}

// Moves the block's region to another page of the same document and page template. That is
// required because only there does the same template block have a counterpart.
void CPageBlock::SetPageRegion(const Qel::CArray<Qel::CRect>& region, IPage* page) {
  auto* target = dynamic_cast<CPage*>(page);
  if (!target) Qel::GenerateInternalError();
  if (target == Set().page) return SetRegion(region);
  if (target->GetDocument() != Set().page->GetDocument() || target->GetPageTemplate() != Set().templateId)
    Qel::GenerateInternalError();
  // The same block of the target page: found by the path of template blocks from the page down.
  std::vector<int64_t> path;
  // Template ids from the outermost group down to this block, each put in front as the walk goes
  // up.
  for (const CPageBlock* b = this; b; b = b->m_parent) path.insert(path.begin(), b->TemplateId());
  Qel::CPtr<IBlocks> list = target->GetBlocks();
  Qel::CPtr<CPageBlock> other;
  for (int64_t id : path) {
    other = nullptr;
    for (int i = 0; list && i < list->GetCount(); ++i) {
      // The cast is valid at each step of the path: only groups are parents of page blocks, so the
      // search never goes down into the rows of a table.
      auto* candidate = static_cast<CPageBlock*>(list->GetAt(i).Get());
      if (candidate->TemplateId() == id) other = Qel::CPtr<CPageBlock>(candidate);
    }
    if (!other) Qel::GenerateInternalError();
    list = other->GetChildBlocks();
  }
  const CRects rects = ClippedRects(region, PageBounds(other->Set()));
  // A table takes its columns and splitters along, shifted as its region.
  std::optional<CTableState> mine = TableOverride(*this), theirs;
  if (CPageTableBlock* table = AsTable()) {
    // The shift is the distance between the upper left corners of the old and the new bounding
    // rectangle: a table at x 100 that lands at x 40 has its borders moved by -60.
    QRect from, to;
    for (const QRect& r : Rects()) from |= r;
    for (const QRect& r : rects) to |= r;
    theirs = Shifted(TableStateOf(*table), to.x() - from.x(), to.y() - from.y());
    mine = std::nullopt;
  }
  // Both pages change in one call, so one undo restores both. The block here gets an explicit
  // empty region, as otherwise its template region would show again.
  ApplyBlockChanges({{Qel::CPtr<CPageBlock>(this), CRects(), mine}, {other, rects, theirs}});
}

// Reads the page's template, registration and changed regions again and rebuilds the blocks under the same
// collection object.
void Rebuild(CPageBlockList& list, CPage* page) {
  // Everything is read into a new set before the list is touched, so damaged rows that raise an
  // error leave the current blocks in place.
  auto set = std::make_shared<CPageBlockSet>();
  set->page = page;
  Qel::CPtr<IPageTemplate> pageTemplate = FindPageTemplateOf(page);
  set->templateId = pageTemplate ? pageTemplate->GetId() : 0;
  if (pageTemplate) {
    CSqlProjectStore& store = SqlStore(*page->Context());
    QSqlQuery q = store.Exec("SELECT transform FROM qv_page_registrations WHERE page_id = ?",
                             {QVariant::fromValue(page->GetId())});
    std::optional<QTransform> transform = q.next() ? DecodeTransform(q.value(0).toString()) : std::nullopt;
    if (!transform) {
      // Not placed yet: the template is taken to cover the page.
      const QSize from = pageTemplate->GetImageSize(), to = page->GetImageSize();
      // A template of 1000 by 2000 on a page of 500 by 1000 is scaled by 0.5 in both directions.
      // The directions are scaled separately, so other proportions are stretched. A template
      // without an image size is taken one to one.
      transform = from.isEmpty()
                      ? QTransform()
                      : QTransform::fromScale(double(to.width()) / from.width(), double(to.height()) / from.height());
    }
    set->templateToPage = *transform;
    QSqlQuery r = store.Exec("SELECT template_block_id, region FROM qv_page_block_regions WHERE page_id = ?",
                             {QVariant::fromValue(page->GetId())});
    while (r.next())
      set->overrides[r.value(0).toLongLong()] = DecodeRegion(r.value(1).toString(), page->Context()->m_path);
    QSqlQuery t = store.Exec(
        "SELECT template_block_id, borders, fields, splitters, rows_matched FROM qv_page_tables WHERE page_id = ?",
        {QVariant::fromValue(page->GetId())});
    while (t.next())
      set->tables[t.value(0).toLongLong()] =
          DecodeTableState(t.value(1).toString(), t.value(2).toString(), t.value(3).toString(), t.value(4).toString(),
                           page->Context()->m_path);
  }
  // Tables of the blocks left behind stop answering for the page.
  std::function<void(CPageBlockList&)> detach = [&](CPageBlockList& blocks) {
    for (auto& block : blocks.m_blocks) {
      if (CPageTableBlock* table = block->AsTable()) table->Detach();
      if (CPageBlockList* children = block->Children()) detach(*children);
    }
  };
  // The order counts: detaching needs the old blocks still in the list, and Build needs the new
  // set already in place. Without a page template the list ends up empty.
  detach(list);
  list.SetSet(set);
  list.m_blocks.clear();
  if (pageTemplate) list.Build(pageTemplate->GetBlocks().Get());
}

}  // namespace

void CPageTableSchema::CreateTables(CSqlProjectStore& store) {
  // As the regions: no reference to pages, so that undoing a page's deletion finds its tables.
  store.Exec(
      "CREATE TABLE qv_page_tables (page_id INTEGER NOT NULL, template_block_id INTEGER NOT NULL, "
      "borders TEXT NOT NULL, fields TEXT NOT NULL, splitters TEXT NOT NULL, rows_matched TEXT NOT NULL, "
      "PRIMARY KEY (page_id, template_block_id))");
}

void CPageBlockSchema::CreateTables(CSqlProjectStore& store) {
  // No references to pages: a deleted page's rows stay so that undoing the deletion finds them.
  store.Exec("CREATE TABLE qv_page_registrations (page_id INTEGER PRIMARY KEY, transform TEXT NOT NULL)");
  // The region may not be NULL, which is why EncodeRegion turns an empty list into an empty text
  // and not a null one. The key allows one row for a block on a page.
  store.Exec(
      "CREATE TABLE qv_page_block_regions (page_id INTEGER NOT NULL, template_block_id INTEGER NOT NULL, "
      "region TEXT NOT NULL, PRIMARY KEY (page_id, template_block_id))");
}

// The blocks are made at first use and kept. Later calls return the same list object, rebuilt
// first if the page has been given another template since.
Qel::CPtr<IBlocks> CPage::GetBlocks() {
  CheckAlive();
  if (!m_blocks) {
    auto* list = new CPageBlockList(nullptr, nullptr);
    m_blocks = Qel::CPtr<IBlocks>(list);
    Rebuild(*list, this);
  } else {
    auto* list = static_cast<CPageBlockList*>(m_blocks.Get());
    // The set remembers which template it was built from. A reset is fired here and not after the
    // first build, when no one can be listening to the new list.
    if (list->Set()->templateId != GetPageTemplate()) {
      Rebuild(*list, this);
      list->Notifier().FireReset(list);
    }
  }
  return m_blocks;
}

QString EncodeTemplateToPage(const QTransform& templateToPage) { return EncodeTransform(templateToPage); }

bool GetPageTemplateImage(IPage* page, QImage& image, QTransform& templateToPage) {
  // Cleared first, so that a caller who gets false finds a null image and an identity transform,
  // not leftovers.
  image = QImage();
  templateToPage = QTransform();
  if (!page) return false;
  // The blocks hold the placement already read for the page: nothing more is asked of the store.
  Qel::CPtr<IBlocks> blocks = page->GetBlocks();
  auto* list = dynamic_cast<CPageBlockList*>(blocks.Get());
  if (!list || !list->Set() || list->Set()->templateId == 0) return false;
  Qel::CPtr<IPageTemplate> pageTemplate = FindPageTemplateOf(page);
  // The placement belongs to the template it was read with, so it must not be paired with the
  // image of another one.
  if (!pageTemplate || pageTemplate->GetId() != list->Set()->templateId) return false;
  image = pageTemplate->GetImageHolder(IHK_Primary);
  if (image.isNull()) return false;
  templateToPage = list->Set()->templateToPage;
  return true;
}

// Replaces the page's registration. The placement takes effect for blocks without a region of
// their own, since the user's regions are kept in page coordinates. No undo entry is recorded
// here.
void StorePageRegistration(IPage* page, const QTransform& templateToPage) {
  auto* p = dynamic_cast<CPage*>(page);
  // DecodeTransform rejects a transform that cannot be inverted, so storing one would lose the
  // placement at the next reading.
  if (!p || !templateToPage.isInvertible()) Qel::GenerateInternalError();
  p->CheckCanWrite();
  CSqlProjectStore& store = SqlStore(*p->Context());
  {
    const CContentHold hold(store, 'p', p->GetId());
    CSqlProjectStore::CTransaction transaction(store);
    store.Exec("DELETE FROM qv_page_registrations WHERE page_id = ?", {QVariant::fromValue(p->GetId())});
    store.Exec("INSERT INTO qv_page_registrations (page_id, transform) VALUES (?, ?)",
               {QVariant::fromValue(p->GetId()), EncodeTransform(templateToPage)});
    transaction.Commit();
  }
  // Called after the block above has ended, so the transaction is over before the blocks are read
  // again.
  p->RegistrationStored();
}

void CPage::RegistrationStored() {
  // If no one has asked for the blocks yet there is nothing to refresh: GetBlocks will read the
  // new registration when it first builds them.
  if (!m_blocks) return;
  auto* list = static_cast<CPageBlockList*>(m_blocks.Get());
  Rebuild(*list, this);
  list->Notifier().FireReset(list);
}

void SetBlockReader(std::shared_ptr<IBlockReader> reader) {
  // The slot is a plain shared pointer without a lock, so setting it is limited to one thread.
  // Passing null removes the reader.
  if (!IsUIThread()) Qel::GenerateInternalError();
  BlockReader() = std::move(reader);
}

namespace {

// Blocks of one page are read together, pages in the order they first come; blocks without a region or a field
// read nothing.
std::vector<std::pair<Qel::CPtr<IPage>, std::vector<Qel::CPtr<IBlock>>>> BlocksByPage(
    IBatch* batch, const Qel::CArray<Qel::CPtr<IBlock>>& blocks) {
  std::vector<std::pair<Qel::CPtr<IPage>, std::vector<Qel::CPtr<IBlock>>>> pages;
  for (const Qel::CPtr<IBlock>& block : blocks) {
    // The field is needed as well as the region, so an unmatched block is skipped quietly and is
    // not an error.
    if (!block || !block->HasRegion() || !block->GetTemplateNode()) continue;
    Qel::CPtr<IPage> page = block->GetPage();
    // A row or cell whose table is gone keeps its last region but has no page, so it is refused
    // here together with blocks of other batches.
    if (!page || page->GetBatch().Get() != batch) Qel::GenerateInternalError();
    // Blocks from pages 2, 1, 2 give two entries: page 2 with two blocks, then page 1 with one.
    auto it = std::find_if(pages.begin(), pages.end(), [&](const auto& p) { return p.first == page; });
    if (it == pages.end()) {
      pages.push_back({page, {}});
      it = pages.end() - 1;
    }
    it->second.push_back(block);
  }
  return pages;
}

// Returns a copy of the shared pointer, so the reader stays alive for the caller's whole run even
// if SetBlockReader replaces it meanwhile.
std::shared_ptr<IBlockReader> RequiredBlockReader() {
  std::shared_ptr<IBlockReader> reader = BlockReader();
  if (!reader) throw Qel::CError("ERR_EN_NO_BLOCK_READER");
  return reader;
}

}  // namespace

// Has no progress and no error handling of its own: an exception from the reader goes to the
// caller, and the pages after it are not read. With nothing to read it returns without needing a
// reader.
void CBatch::RereadBlocks(const Qel::CArray<Qel::CPtr<IBlock>>& blocks, int flags, int options) {
  if (flags != 0 || options != 0) Qel::GenerateInternalError();
  const auto pages = BlocksByPage(this, blocks);
  if (pages.empty()) return;
  const std::shared_ptr<IBlockReader> reader = RequiredBlockReader();
  for (const auto& [page, list] : pages) reader->ReadBlocks(page.Get(), list);
}

// Returns true only if each page was read: an abort or a reported error gives false. Reading goes
// page by page, so the results of earlier pages are not taken back here.
bool CBatch::RecognizeBlocks(const Qel::CArray<Qel::CPtr<IBlock>>& blocks, int flags, IBatchProcessCallback* progress) {
  if (flags != 1) Qel::GenerateInternalError();
  const auto pages = BlocksByPage(this, blocks);
  // With no pages a missing reader is no error; the run is still reported as started and finished.
  const std::shared_ptr<IBlockReader> reader = pages.empty() ? nullptr : RequiredBlockReader();
  if (progress) progress->OnRunStarted(this);
  bool all = true;
  const int count = int(pages.size());
  for (int i = 0; i < count; ++i) {
    // Asked only between pages, so a page that is being read is completed first.
    if (progress && progress->IsAborted(this)) {
      all = false;
      break;
    }
    IPage* page = pages[size_t(i)].first.Get();
    // The last two numbers are the pages before this one and the pages left including it: for
    // three pages 0 and 3, then 1 and 2, then 2 and 1.
    if (progress) progress->OnItemStarted(this, page->GetName(), i, count - i);
    try {
      reader->ReadBlocks(page, pages[size_t(i)].second);
    } catch (const Qel::CException& e) {
      all = false;
      // Without a callback the first failure goes to the caller. With one, ReportError decides:
      // false ends the run, true goes on with the next page. The failed page is not reported as
      // finished.
      if (!progress) throw;
      if (!progress->ReportError(page, e)) break;
      continue;
    }
    if (progress) progress->OnItemFinished(page);
  }
  // Reached after an abort or a stop on error too, so a started run also gets its end reported in
  // those cases.
  if (progress) progress->OnRunFinished(this);
  return all;
}

}  // namespace FormsController
