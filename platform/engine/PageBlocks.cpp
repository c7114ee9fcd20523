// The blocks of document pages: the page template's blocks placed on the page by its registration, with the
// regions the user gave them on the page kept in the project.

#include "EngineModel.h"
#include "EngineResults.h"

#include <QSqlQuery>
#include <cmath>
#include <functional>
#include <map>
#include <optional>

namespace FormsController {

namespace {

using CRects = std::vector<QRect>;

// A region as stored: "x y w h" per rectangle, separated by ';' (empty: the block has no region on the page).
QString EncodeRegion(const CRects& rects) {
  // Two rectangles give a text such as "10 20 30 40;50 60 70 80". A null QString would be bound as
  // SQL NULL, which the NOT NULL column refuses.
  QStringList parts;
  for (const QRect& r : rects)
    parts << QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
  // Not null: an empty text is a region cleared on the page.
  return parts.isEmpty() ? QStringLiteral("") : parts.join(';');
}

// What is stored is read back as hostile: a value not written by EncodeRegion is a damaged project.
CRects DecodeRegion(const QString& text, const QString& path) {
  constexpr int kMaxRects = 4096;
  CRects rects;
  // Splitting an empty text would give one empty part, which would fail the test for four numbers
  // below.
  if (text.isEmpty()) return rects;
  const QStringList parts = text.split(';');
  if (parts.size() > kMaxRects) throw Qel::CError("ERR_EN_PROJECT_FILE_DAMAGED", {path});
  for (const QString& part : parts) {
    const QStringList v = part.split(' ');
    bool ok[4] = {false, false, false, false};
    if (v.size() != 4) throw Qel::CError("ERR_EN_PROJECT_FILE_DAMAGED", {path});
    const QRect r(v[0].toInt(&ok[0]), v[1].toInt(&ok[1]), v[2].toInt(&ok[2]), v[3].toInt(&ok[3]));
    // EncodeRegion is given rectangles that SetRegion, Offset and SetPageRegion have already
    // stripped of empty ones, so a size of zero or less cannot be a stored region.
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || r.width() <= 0 || r.height() <= 0)
      throw Qel::CError("ERR_EN_PROJECT_FILE_DAMAGED", {path});
    rects.push_back(r);
  }
  return rects;
}

// Seventeen significant digits bring a double back exactly. The order is m11 m12 m21 m22 dx dy, so
// the identity is "1 0 0 1 0 0"; the projective members are not stored.
QString EncodeTransform(const QTransform& t) {
  return QStringLiteral("%1 %2 %3 %4 %5 %6")
      .arg(t.m11(), 0, 'g', 17)
      .arg(t.m12(), 0, 'g', 17)
      .arg(t.m21(), 0, 'g', 17)
      .arg(t.m22(), 0, 'g', 17)
      .arg(t.dx(), 0, 'g', 17)
      .arg(t.dy(), 0, 'g', 17);
}

// Unlike a damaged region, an unusable transform does not throw: Rebuild treats nullopt as a page
// that has not been placed yet.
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
  if (!t.isInvertible()) return std::nullopt;
  return t;
}

// The block tables are reached with raw SQL and CTransaction, which need the concrete SQL store;
// another kind of store is an internal error.
CSqlProjectStore& SqlStore(const CProjectContext& context) {
  auto* store = dynamic_cast<CSqlProjectStore*>(&context.Store());
  if (!store) Qel::GenerateInternalError();
  return *store;
}

// Gives null when the page has no template id, no document or no document template, and also when
// no section holds the id. Rebuild then leaves the page without blocks.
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

// Null until SetBlockReader has been called; code that needs a reader goes through
// RequiredBlockReader.
std::shared_ptr<IBlockReader>& BlockReader() {
  static std::shared_ptr<IBlockReader> reader;
  return reader;
}

class CPageBlock;
class CPageBlockList;

// The blocks of one page: the page, where its template lies on it, and the regions the user changed.
class CPageBlockSet {
public:
  CPage* page = nullptr;
  // Zero when no template was found. GetBlocks compares it with the page's current template to see
  // whether the blocks are out of date.
  int64_t templateId = 0;
  QTransform templateToPage;
  // An entry replaces the template's region even when it is empty, which means cleared on this
  // page; a block without an entry follows its template.
  std::map<int64_t, CRects> overrides;  // by template block id
};

// One level of the block tree. The page's top list has no parent block; the lists inside blocks
// share the set of the list that contains them.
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
  // Replaces the set of this list alone. Nested lists take theirs from the container while Build
  // creates them, so the set has to be in place before Build.
  void SetSet(std::shared_ptr<CPageBlockSet> set) { m_set = std::move(set); }
  CCollectionNotifier<IBlock>& Notifier() { return m_notifier; }
  std::vector<Qel::CPtr<CPageBlock>> m_blocks;

private:
  std::shared_ptr<CPageBlockSet> m_set;
  CPageBlock* m_parent;
  CCollectionNotifier<IBlock> m_notifier;
};

// Pairs a template block with a page. It stores no region of its own: Rects works it out on each
// call from the shared set, so a changed override or registration shows without updating the
// block.
class CPageBlock : public IBlock {
public:
  CPageBlock(CPageBlockList* container, CPageBlock* parent, Qel::CPtr<ITemplateBlock> block)
      : m_container(container), m_parent(parent), m_template(std::move(block)) {
    const int type = m_template->GetBlockType();
    // Just these types get a child list; for the others GetChildBlocks gives null. Build
    // constructs the children, whose constructors build theirs, so the whole subtree exists when
    // this returns.
    if (type == TBT_Group || type == TBT_Table || type == TBT_CheckmarkGroup) {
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
  // Stores an empty override rather than removing the entry, so the block does not fall back to
  // its template's region.
  void ClearRegion() override { SetRegion({}); }
  void Offset(int dx, int dy) override;
  void SetPageRegion(const Qel::CArray<Qel::CRect>& region, IPage* page) override;

  CRects Rects() const;
  int64_t TemplateId() const { return m_template->GetId(); }
  CPageBlockList* Container() const { return m_container; }
  CPageBlockList* Children() const { return m_children.Get(); }
  // Goes through the container, so a set exchanged by SetSet is seen here at once.
  CPageBlockSet& Set() const { return *m_container->Set(); }

private:
  CPageBlockList* m_container;
  CPageBlock* m_parent;
  Qel::CPtr<ITemplateBlock> m_template;
  Qel::CPtr<CPageBlockList> m_children;
};

Qel::CPtr<IBlock> CPageBlockList::GetAt(int index) const {
  if (index < 0 || index >= int(m_blocks.size())) Qel::GenerateInternalError();
  return Qel::CPtr<IBlock>(m_blocks[index].Get());
}

// Makes one page block per template block, in the template's order, so an index means the same
// block in both lists.
void CPageBlockList::Build(ITemplateBlocks* blocks) {
  m_blocks.clear();
  for (int i = 0; i < blocks->GetCount(); ++i)
    m_blocks.push_back(Qel::CPtr<CPageBlock>(new CPageBlock(this, m_parent, blocks->GetAt(i))));
}

QRect PageBounds(const CPageBlockSet& set) { return QRect(QPoint(0, 0), set.page->GetImageSize()); }

// An override is returned as stored. Without one, the template's rectangles are mapped to the page
// and clipped to it, and those that fall wholly outside are dropped.
CRects CPageBlock::Rects() const {
  const CPageBlockSet& set = Set();
  if (auto it = set.overrides.find(TemplateId()); it != set.overrides.end()) return it->second;
  CRects rects;
  const QRect bounds = PageBounds(set);
  for (const Qel::CRect& r : m_template->GetRegion()) {
    // Rounding goes outwards so that no edge pixel is lost: at scale 0.5 a 20 x 20 rectangle at
    // 11,11 covers 5.5 to 15.5 and becomes 11 x 11 at 5,5. Under a rotation mapRect gives the
    // bounding rectangle.
    const QRect placed = set.templateToPage.mapRect(QRectF(r.Q())).toAlignedRect() & bounds;
    if (!placed.isEmpty()) rects.push_back(placed);
  }
  return rects;
}

// The regions of blocks before a change, to be put back by undo (nullopt: the block followed its template).
struct CRegionChange {
  // Counted, so the block lives as long as an undo event refers to it.
  Qel::CPtr<CPageBlock> block;
  std::optional<CRects> region;
};

void ApplyRegionChanges(const std::vector<CRegionChange>& changes);

// Undoing a change of block regions puts the earlier regions back; that records its own reversal.
class CBlockRegionsEvent : public IUndoEvent {
public:
  explicit CBlockRegionsEvent(std::vector<CRegionChange> changes) : m_changes(std::move(changes)) {}
  void Execute() override {
    // All pages are checked before anything is applied: one deleted page makes the whole step do
    // nothing instead of restoring a part of it.
    for (const CRegionChange& c : m_changes)
      if (c.block->Set().page->IsDeleted()) return;
    ApplyRegionChanges(m_changes);
  }
  // Each change of regions stays an undo step of its own.
  bool Merge(IUndoEvent*, bool, Qel::CPtr<IUndoEvent>&) override { return false; }

private:
  std::vector<CRegionChange> m_changes;
};

// Writes the regions (of blocks of one project) in one transaction, records the way back and tells each
// collection once.
void ApplyRegionChanges(const std::vector<CRegionChange>& changes) {
  if (changes.empty()) return;
  std::vector<CRegionChange> before;
  for (const CRegionChange& c : changes) {
    // Every page is checked, and every earlier region collected, before the first write.
    c.block->Set().page->CheckCanWrite();
    const auto& overrides = c.block->Set().overrides;
    auto it = overrides.find(c.block->TemplateId());
    before.push_back({c.block, it == overrides.end() ? std::nullopt : std::optional<CRects>(it->second)});
  }
  CProjectContext& context = *changes.front().block->Set().page->Context();
  CSqlProjectStore& store = SqlStore(context);
  {
    // The overrides in memory are touched only after the commit, so a failing statement leaves
    // them as they were.
    CSqlProjectStore::CTransaction transaction(store);
    for (const CRegionChange& c : changes) {
      const QVariant pageId = QVariant::fromValue(c.block->Set().page->GetId());
      // Deleting first serves all cases: a new region, a changed one, and nullopt, where no row is
      // written afterwards and the block follows its template again.
      store.Exec("DELETE FROM qv_page_block_regions WHERE page_id = ? AND template_block_id = ?",
                 {pageId, QVariant::fromValue(c.block->TemplateId())});
      if (c.region)
        store.Exec("INSERT INTO qv_page_block_regions (page_id, template_block_id, region) VALUES (?, ?, ?)",
                   {pageId, QVariant::fromValue(c.block->TemplateId()), EncodeRegion(*c.region)});
    }
    transaction.Commit();
  }
  for (const CRegionChange& c : changes) {
    if (c.region)
      c.block->Set().overrides[c.block->TemplateId()] = *c.region;
    else
      c.block->Set().overrides.erase(c.block->TemplateId());
  }
  // Recorded before the sinks are told, so a sink that looks at the undo state finds this change
  // in it.
  RecordUndo(context, Qel::CPtr<IUndoEvent>(new CBlockRegionsEvent(std::move(before))).Get());
  // Each collection hears once, in the order the changes name them.
  std::vector<std::pair<Qel::CPtr<CPageBlockList>, ICollectionNotifySink<IBlock>::CElements>> reports;
  // Offsetting a group with three plain children gives two reports: one from the list that holds
  // the group, and one from the group's child list naming all three.
  for (const CRegionChange& c : changes) {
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

// Rectangles with negative sizes are normalized, then clipped to the page, and empty results are
// dropped before comparing or storing.
void CPageBlock::SetRegion(const Qel::CArray<Qel::CRect>& region) {
  const QRect bounds = PageBounds(Set());
  CRects rects;
  for (const Qel::CRect& r : region) {
    const QRect clipped = r.Q().normalized() & bounds;
    if (!clipped.isEmpty()) rects.push_back(clipped);
  }
  // Setting what the block already shows writes nothing and records no undo. A block that follows
  // its template therefore goes on following it.
  if (rects == Rects()) return;
  ApplyRegionChanges({{Qel::CPtr<CPageBlock>(this), rects}});
}

// Moves the block with everything below it as one change, so one undo brings all of it back. Every
// block in the subtree gets an override, also one whose region is empty.
void CPageBlock::Offset(int dx, int dy) {
  if (dx == 0 && dy == 0) return;
  const QRect bounds = PageBounds(Set());
  std::vector<CRegionChange> changes;
  std::function<void(CPageBlock*)> add = [&](CPageBlock* block) {
    CRects moved;
    for (const QRect& r : block->Rects()) {
      // Clipping loses what leaves the page: on a page 100 wide, a rectangle at x 80 with width 20
      // moved by 10 becomes 10 wide at x 90, and moving it back leaves it 10 wide. Undo restores
      // the full width.
      const QRect m = r.translated(dx, dy) & bounds;
      if (!m.isEmpty()) moved.push_back(m);
    }
    changes.push_back({Qel::CPtr<CPageBlock>(block), moved});
    if (CPageBlockList* children = block->Children())
      for (const auto& child : children->m_blocks) add(child.Get());
  };
  add(this);
  ApplyRegionChanges(changes);
}

// Moves the block's region to another page: the block is cleared here and its counterpart there
// takes the region. Both pages must belong to the same document and have the same page template.
void CPageBlock::SetPageRegion(const Qel::CArray<Qel::CRect>& region, IPage* page) {
  auto* target = dynamic_cast<CPage*>(page);
  if (!target) Qel::GenerateInternalError();
  if (target == Set().page) return SetRegion(region);
  if (target->GetDocument() != Set().page->GetDocument() || target->GetPageTemplate() != Set().templateId)
    Qel::GenerateInternalError();
  // The same block of the target page: found by the path of template blocks from the page down.
  std::vector<int64_t> path;
  // Outermost block first: for a block inside a table the path is the table's id, then the block's
  // own.
  for (const CPageBlock* b = this; b; b = b->m_parent) path.insert(path.begin(), b->TemplateId());
  Qel::CPtr<IBlocks> list = target->GetBlocks();
  Qel::CPtr<CPageBlock> other;
  for (int64_t id : path) {
    other = nullptr;
    // The list is null when the last block found has no children; the search then finds nothing
    // and ends in the internal error below.
    for (int i = 0; list && i < list->GetCount(); ++i) {
      auto* candidate = static_cast<CPageBlock*>(list->GetAt(i).Get());
      if (candidate->TemplateId() == id) other = Qel::CPtr<CPageBlock>(candidate);
    }
    if (!other) Qel::GenerateInternalError();
    list = other->GetChildBlocks();
  }
  // The target page may differ in size, so its own bounds do the clipping.
  const QRect bounds = PageBounds(other->Set());
  CRects rects;
  for (const Qel::CRect& r : region) {
    const QRect clipped = r.Q().normalized() & bounds;
    if (!clipped.isEmpty()) rects.push_back(clipped);
  }
  // Passing both blocks together makes the clearing and the setting one transaction and one undo
  // step.
  ApplyRegionChanges({{Qel::CPtr<CPageBlock>(this), CRects()}, {other, rects}});
}

// Reads the page's template, registration and changed regions again and rebuilds the blocks under the same
// collection object.
void Rebuild(CPageBlockList& list, CPage* page) {
  // Everything is read into a new set first. A damaged region throws before the list is touched,
  // so its old set and blocks stay.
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
      // A template of 1000 x 2000 on a page of 500 x 1000 gives a scale of 0.5 both ways. A
      // template without a size gets the identity, which avoids dividing by zero.
      transform = from.isEmpty()
                      ? QTransform()
                      : QTransform::fromScale(double(to.width()) / from.width(), double(to.height()) / from.height());
    }
    set->templateToPage = *transform;
    // Rows are picked by page alone, whatever template their blocks belong to; an override whose
    // block is not in the current template is not looked up.
    QSqlQuery r = store.Exec("SELECT template_block_id, region FROM qv_page_block_regions WHERE page_id = ?",
                             {QVariant::fromValue(page->GetId())});
    while (r.next())
      set->overrides[r.value(0).toLongLong()] = DecodeRegion(r.value(1).toString(), page->Context()->m_path);
  }
  list.SetSet(set);
  list.m_blocks.clear();
  // Without a page template the list stays empty.
  if (pageTemplate) list.Build(pageTemplate->GetBlocks().Get());
}

}  // namespace

void CPageBlockSchema::CreateTables(CSqlProjectStore& store) {
  // No references to pages: a deleted page's rows stay so that undoing the deletion finds them.
  store.Exec("CREATE TABLE qv_page_registrations (page_id INTEGER PRIMARY KEY, transform TEXT NOT NULL)");
  // A row with an empty text is a cleared region, and a missing row means the block follows its
  // template. The key allows one row per block and page.
  store.Exec(
      "CREATE TABLE qv_page_block_regions (page_id INTEGER NOT NULL, template_block_id INTEGER NOT NULL, "
      "region TEXT NOT NULL, PRIMARY KEY (page_id, template_block_id))");
}

// The blocks are built on first use and the same collection object is returned from then on, so
// sinks stay attached when a change of template rebuilds its content.
Qel::CPtr<IBlocks> CPage::GetBlocks() {
  CheckAlive();
  if (!m_blocks) {
    auto* list = new CPageBlockList(nullptr, nullptr);
    m_blocks = Qel::CPtr<IBlocks>(list);
    Rebuild(*list, this);
  } else {
    auto* list = static_cast<CPageBlockList*>(m_blocks.Get());
    // A page may get another template after its blocks were built; the difference is noticed at
    // the next call, and the reset tells sinks to drop the old blocks.
    if (list->Set()->templateId != GetPageTemplate()) {
      Rebuild(*list, this);
      list->Notifier().FireReset(list);
    }
  }
  return m_blocks;
}

// Replaces the page's registration. A transform that cannot be inverted is refused because
// DecodeTransform would not accept it back.
void StorePageRegistration(IPage* page, const QTransform& templateToPage) {
  auto* p = dynamic_cast<CPage*>(page);
  if (!p || !templateToPage.isInvertible()) Qel::GenerateInternalError();
  p->CheckCanWrite();
  CSqlProjectStore& store = SqlStore(*p->Context());
  {
    CSqlProjectStore::CTransaction transaction(store);
    store.Exec("DELETE FROM qv_page_registrations WHERE page_id = ?", {QVariant::fromValue(p->GetId())});
    store.Exec("INSERT INTO qv_page_registrations (page_id, transform) VALUES (?, ?)",
               {QVariant::fromValue(p->GetId()), EncodeTransform(templateToPage)});
    transaction.Commit();
  }
  // Comes after the commit because the rebuild reads the transform from the database.
  p->RegistrationStored();
}

void CPage::RegistrationStored() {
  // Nothing to refresh yet: the first GetBlocks will read the stored registration.
  if (!m_blocks) return;
  auto* list = static_cast<CPageBlockList*>(m_blocks.Get());
  Rebuild(*list, this);
  list->Notifier().FireReset(list);
}

void SetBlockReader(std::shared_ptr<IBlockReader> reader) {
  // The reader is a plain static without a lock, so it is exchanged on the UI thread alone. A null
  // pointer takes the reader away.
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
    if (!block || !block->HasRegion() || !block->GetTemplateNode()) continue;
    Qel::CPtr<IPage> page = block->GetPage();
    // Grouping is finished before any page is read, so a block of another batch is caught before
    // work has begun.
    if (!page || page->GetBatch().Get() != batch) Qel::GenerateInternalError();
    auto it = std::find_if(pages.begin(), pages.end(), [&](const auto& p) { return p.first == page; });
    if (it == pages.end()) {
      pages.push_back({page, {}});
      it = pages.end() - 1;
    }
    it->second.push_back(block);
  }
  return pages;
}

// Returns a counted copy, so the reader survives a run even if SetBlockReader replaces it
// meanwhile.
std::shared_ptr<IBlockReader> RequiredBlockReader() {
  std::shared_ptr<IBlockReader> reader = BlockReader();
  if (!reader) throw Qel::CError("ERR_EN_NO_BLOCK_READER");
  return reader;
}

}  // namespace

// Stops at the first failing page and passes its exception on; pages read before it keep their
// results. A missing reader matters only when there is something to read.
void CBatch::RereadBlocks(const Qel::CArray<Qel::CPtr<IBlock>>& blocks, int flags, int options) {
  if (flags != 0 || options != 0) Qel::GenerateInternalError();
  const auto pages = BlocksByPage(this, blocks);
  if (pages.empty()) return;
  const std::shared_ptr<IBlockReader> reader = RequiredBlockReader();
  for (const auto& [page, list] : pages) reader->ReadBlocks(page.Get(), list);
}

// Returns true if every page was read. With nothing to read it needs no reader, still reports the
// start and the end of the run, and returns true.
bool CBatch::RecognizeBlocks(const Qel::CArray<Qel::CPtr<IBlock>>& blocks, int flags, IBatchProcessCallback* progress) {
  if (flags != 1) Qel::GenerateInternalError();
  const auto pages = BlocksByPage(this, blocks);
  const std::shared_ptr<IBlockReader> reader = pages.empty() ? nullptr : RequiredBlockReader();
  if (progress) progress->OnRunStarted(this);
  bool all = true;
  const int count = int(pages.size());
  for (int i = 0; i < count; ++i) {
    // Asked between pages, so a page already begun is read to its end.
    if (progress && progress->IsAborted(this)) {
      all = false;
      break;
    }
    IPage* page = pages[size_t(i)].first.Get();
    if (progress) progress->OnItemStarted(this, page->GetName(), i, count - i);
    try {
      reader->ReadBlocks(page, pages[size_t(i)].second);
    } catch (const Qel::CException& e) {
      all = false;
      // Without a progress receiver the first error goes to the caller. With one, ReportError
      // decides between stopping and the next page, and the result is false either way.
      if (!progress) throw;
      if (!progress->ReportError(page, e)) break;
      continue;
    }
    if (progress) progress->OnItemFinished(page);
  }
  // Also reached after an abort or a break, so a receiver told of the start hears of the end too.
  if (progress) progress->OnRunFinished(this);
  return all;
}

}  // namespace FormsController
