// The parts of a document definition below its nodes: page templates with their images, blocks, table columns
// and splitters, the form model, rules and registration parameters, and the data forms of its sections.

#include "DefinitionModel.h"

namespace FormsController {

namespace DefinitionModel {

// ---- page templates

Qel::CPtr<ISectionTemplate> CPageTemplates::GetSection() const {
  // Reads m_definition directly, so a collection without a definition answers null here, while the
  // methods that change the pages start from Live().
  return Qel::CPtr<ISectionTemplate>(m_definition ? m_definition->Section(m_key.owner) : nullptr);
}

// Appends a page template at the end of this section. The keys of the image and of the row are
// both taken before anything is stored, so the row can name its image and the two go to the
// definition in one change.
Qel::CPtr<IPageTemplate> CPageTemplates::AddNew(const Qel::CUnicodeString& imagePath) {
  CDefinition& definition = Live();
  CDefinitionChange change;
  change.image = ReadImageFile(imagePath.Q());
  change.imageKey = definition.NewKey();
  CPageTemplateRow row;
  row.id = definition.NewKey();
  row.definitionId = definition.GetId();
  row.sectionId = m_key.owner;
  row.position = GetCount();
  row.imageId = change.imageKey;
  // Of a file with several pages the first one becomes the template. Its frame is kept in the row
  // because GetImageHolder has to jump to that frame when it decodes the stored file again.
  row.frame = change.image->pages.front().frame;
  row.size = change.image->pages.front().size;
  change.Insert(row);
  definition.Change(change);
  // The page object is looked up in the definition after the change, by the id of the inserted
  // row. That row is the sole one in the change; std::get fails if the entry holds another row
  // type.
  return Qel::CPtr<IPageTemplate>(
      definition.Page(std::get<CRowChange<CPageTemplateRow>>(change.rows.front()).after->id));
}

// Moves an existing page to the index in this section, also when it comes from another section of
// the same definition. Pages of other definitions are refused.
void CPageTemplates::InsertAt(IPageTemplate* page, int index) {
  CDefinition& definition = Live();
  auto* own = dynamic_cast<CPageTemplate*>(page);
  // The order of the tests matters: GetSection() gives null for a removed page, so IsDeleted() has
  // to be ruled out before the chain of calls behind it.
  if (!own || own->IsDeleted() ||
      own->GetSection()->GetDocumentTemplate().Get() != static_cast<IDocumentTemplate*>(&definition))
    Qel::GenerateInternalError();
  CPageTemplateRow moved = own->Row();
  const int64_t from = moved.sectionId;
  // The row gets its new section before Reorder sees it, while the member list passed along is
  // still the one from before the change. The old section id is kept in from, because its
  // remaining pages have to be renumbered as well.
  moved.sectionId = m_key.owner;
  CDefinitionChange change;
  Reorder(change, definition.Pages(), definition.Members(m_key), moved, index);
  if (from != m_key.owner) {
    // The section the page leaves closes its gap.
    CloseGap(change, definition.Pages(), definition.Members({TCollection::Pages, from}), moved.id);
  }
  definition.Change(change);
}

// Deletes the page with its blocks and their splitters in one change, dependent rows first:
// splitters, then blocks, then the page. The fields of the blocks are not deleted here.
void CPageTemplates::RemovePage(IPageTemplate* page) {
  CDefinition& definition = Live();
  auto* own = dynamic_cast<CPageTemplate*>(page);
  if (!own || own->IsDeleted() || own->Row().sectionId != m_key.owner) Qel::GenerateInternalError();
  CDefinitionChange change;
  std::set<int64_t> gone;
  // Nested blocks carry the id of their page too, so one pass finds them all without following
  // parentBlockId.
  for (const auto& [id, block] : definition.Blocks())
    if (block.pageTemplateId == own->GetId()) gone.insert(id);
  DeleteSplittersOf(change, definition.Splitters(), gone);
  for (int64_t id : gone) change.Delete(definition.Blocks().at(id));
  change.Delete(own->Row());
  definition.Change(change);
}

Qel::CPtr<ISectionTemplate> CPageTemplate::GetSection() const {
  return Qel::CPtr<ISectionTemplate>(Removed() ? nullptr : m_definition->Section(m_row.sectionId));
}

Qel::CPtr<IPersistentReference> CPageTemplate::GetReference() { return Live().ReferenceTo(PK_PageTemplate, m_row.id); }

Qel::CPtr<ITemplateBlocks> CPageTemplate::GetBlocks() {
  return Qel::CPtr<ITemplateBlocks>(Live().Collection<CTemplateBlocks>({TCollection::Blocks, m_row.id}));
}

// An empty string stands for a page without an image and also for a page object without a
// definition, so asking for the format does not need Live().
Qel::CUnicodeString CPageTemplate::GetImageFormat() const {
  return m_definition && m_row.imageId ? m_definition->ImageFormat(m_row.imageId) : QString();
}

QByteArray CPageTemplate::GetImageData() const {
  if (!m_row.imageId) return {};
  return Live().ImageData(m_row.imageId);
}

// Gives the picture in one of three forms: the decoded frame, a reduced preview, or a blank white
// page. The blank form uses just the size stored in the row, so it works without any image data; a
// page with no valid size gets one pixel.
QImage CPageTemplate::GetImageHolder(int kind) const {
  if (kind == IHK_Fallback) {
    QImage blank(m_row.size.isValid() ? m_row.size : QSize(1, 1), QImage::Format_RGB32);
    blank.fill(Qt::white);
    return blank;
  }
  if (kind != IHK_Primary && kind != IHK_Preview) Qel::GenerateInternalError();
  QByteArray data = GetImageData();
  QBuffer buffer(&data);
  QImageReader reader(&buffer);
  // A new reader already stands at the first frame, so a jump is needed just for later ones.
  if (m_row.frame > 0) reader.jumpToImage(m_row.frame);
  if (kind == IHK_Preview) {
    // The preview fits a box of 256 by 256: 2000x4000 becomes 128x256. A very flat image of
    // 10000x20 would come out as 256x0, which expandedTo turns into 256x1. If the reader cannot
    // tell the size, the image is decoded unscaled.
    const QSize size = reader.size();
    if (size.isValid()) reader.setScaledSize(size.scaled(256, 256, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
  }
  // A failed read gives a null QImage rather than an error, so callers such as ProcessImage and
  // SetResolution test isNull() themselves.
  return reader.read();
}

// Puts the first page of another file under the same template. The new image gets a key of its
// own, and just the image key, frame and size change in the row, so the page keeps its id,
// position and section, and its blocks keep their coordinates.
void CPageTemplate::ReplaceImage(const Qel::CUnicodeString& path) {
  CDefinition& definition = Live();
  CDefinitionChange change;
  change.image = ReadImageFile(path.Q());
  change.imageKey = definition.NewKey();
  CPageTemplateRow row = m_row;
  row.imageId = change.imageKey;
  row.frame = change.image->pages.front().frame;
  row.size = change.image->pages.front().size;
  change.rows.push_back(CRowChange<CPageTemplateRow>{m_row, row});
  definition.Change(change);
}

// ---- blocks

int64_t CTemplateBlocks::PageId() const {
  if (m_key.kind == TCollection::Blocks) return m_key.owner;
  return Live().Blocks().at(m_key.owner).pageTemplateId;
}

Qel::CPtr<IPageTemplate> CTemplateBlocks::GetPageTemplate() const {
  return Qel::CPtr<IPageTemplate>(m_definition ? m_definition->Page(PageId()) : nullptr);
}

namespace {
std::vector<QRect> RegionRects(const Qel::CArray<Qel::CRect>& region) {
  std::vector<QRect> rects;
  for (const Qel::CRect& r : region) rects.push_back(r.Q());
  return rects;
}
}  // namespace

// Creates a field and its first block in one change, so that neither is stored without the other.
// In a nested collection the block becomes a child of the owner block.
Qel::CPtr<ITemplateBlock> CTemplateBlocks::CreateField(int nodeType, const Qel::CArray<Qel::CRect>& region,
                                                       const Qel::CUnicodeString& name) {
  CDefinition& definition = Live();
  const int blockType = BlockTypeOfNodeType(nodeType);
  const int64_t page = PageId();
  const int64_t section = definition.Pages().at(page).sectionId;
  CNodeRow node;
  node.id = definition.NewKey();
  node.definitionId = definition.GetId();
  node.nodeType = nodeType;
  // A field drawn inside a table or group block belongs to that block's field.
  node.parentId = section;
  // A container block without a field has nodeId 0. The new field then stays directly under the
  // section of the page.
  if (m_key.kind == TCollection::ChildBlocks) {
    const int64_t container = definition.Blocks().at(m_key.owner).nodeId;
    if (container) node.parentId = container;
  }
  // An empty name asks the definition for a free one that suits the node type; a given name has to
  // pass CheckedName.
  node.name = name.IsEmpty() ? definition.UniqueNodeName(nodeType) : CheckedName(name);
  // Positions count from 0, so the number of members the parent has now is the position that puts
  // the field last.
  node.position = int(definition.Members({TCollection::Nodes, node.parentId}).size());
  CBlockRow block;
  block.id = definition.NewKey();
  block.definitionId = definition.GetId();
  block.pageTemplateId = page;
  block.parentBlockId = m_key.kind == TCollection::ChildBlocks ? m_key.owner : 0;
  block.nodeId = node.id;
  block.blockType = blockType;
  block.position = GetCount();
  block.region = RegionRects(region);
  CDefinitionChange change;
  // The field goes in before the block that refers to it. The order also serves the return
  // statement, which takes the last row of the change as the block.
  change.Insert(node);
  change.Insert(block);
  definition.Change(change);
  return Qel::CPtr<ITemplateBlock>(definition.Block(std::get<CRowChange<CBlockRow>>(change.rows.back()).after->id));
}

// Adds one more block to a field that already exists; the field's own row is not changed. The
// field must belong to this very definition, because the block stores just its id.
Qel::CPtr<ITemplateBlock> CTemplateBlocks::CreateForField(ITemplateNode* field, const Qel::CArray<Qel::CRect>& region) {
  CDefinition& definition = Live();
  if (!field || field->IsDeleted() ||
      field->GetDocumentTemplate().Get() != static_cast<IDocumentTemplate*>(&definition))
    Qel::GenerateInternalError();
  CBlockRow block;
  block.id = definition.NewKey();
  block.definitionId = definition.GetId();
  block.pageTemplateId = PageId();
  block.parentBlockId = m_key.kind == TCollection::ChildBlocks ? m_key.owner : 0;
  block.nodeId = field->GetId();
  block.blockType = BlockTypeOfNodeType(field->GetNodeType());
  block.position = GetCount();
  block.region = RegionRects(region);
  CDefinitionChange change;
  change.Insert(block);
  definition.Change(change);
  return Qel::CPtr<ITemplateBlock>(definition.Block(std::get<CRowChange<CBlockRow>>(change.rows.back()).after->id));
}

// The parent for a new field drawn in this collection, by the same rule as in CreateField: the
// field of the container block if it has one, otherwise the section of the page. CreateInstance
// also uses it to test where an instance may go.
int64_t CTemplateBlocks::FieldOwner() const {
  CDefinition& definition = Live();
  if (m_key.kind == TCollection::ChildBlocks)
    if (const int64_t container = definition.Blocks().at(m_key.owner).nodeId) return container;
  return definition.Pages().at(PageId()).sectionId;
}

// Builds the row without storing it; the caller inserts it into its own change. The position is
// the current count, so two rows built here for the same change would get the same position.
CBlockRow CTemplateBlocks::NewBlockRow(int blockType, int64_t nodeId, const Qel::CArray<Qel::CRect>& region) {
  CDefinition& definition = Live();
  CBlockRow block;
  block.id = definition.NewKey();
  block.definitionId = definition.GetId();
  block.pageTemplateId = PageId();
  block.parentBlockId = m_key.kind == TCollection::ChildBlocks ? m_key.owner : 0;
  block.nodeId = nodeId;
  block.blockType = blockType;
  block.position = GetCount();
  block.region = RegionRects(region);
  return block;
}

Qel::CPtr<ITemplateBlock> CTemplateBlocks::CreateBlock(int blockType, const Qel::CArray<Qel::CRect>& region) {
  CDefinition& definition = Live();
  // Blocks that stand for a field have to come from CreateField, CreateForField or the other
  // methods that set a node, since the row made here has nodeId 0.
  if (!IsUnboundBlockType(blockType)) Qel::GenerateInternalError();
  CDefinitionChange change;
  change.Insert(NewBlockRow(blockType, 0, region));
  definition.Change(change);
  return Qel::CPtr<ITemplateBlock>(definition.Block(std::get<CRowChange<CBlockRow>>(change.rows.back()).after->id));
}

// Copies one block, without its child blocks, to a new region in this collection. A block with a
// field gets a new field of the same node type, data type and languages; the other field
// properties stay at their defaults. A block without a field carries its params over instead.
Qel::CPtr<ITemplateBlock> CTemplateBlocks::CreateCopy(ITemplateBlock* source, const Qel::CArray<Qel::CRect>& region,
                                                      const Qel::CUnicodeString& name) {
  CDefinition& definition = Live();
  auto* own = dynamic_cast<CTemplateBlock*>(source);
  if (!own || own->IsDeleted() || !own->GetPageTemplate() ||
      own->GetPageTemplate()->GetSection()->GetDocumentTemplate().Get() != static_cast<IDocumentTemplate*>(&definition))
    Qel::GenerateInternalError();
  const CBlockRow& from = own->Row();
  CDefinitionChange change;
  int64_t nodeId = 0;
  if (from.nodeId) {
    const CNodeRow& field = definition.Nodes().at(from.nodeId);
    CNodeRow node;
    node.id = definition.NewKey();
    node.definitionId = definition.GetId();
    node.parentId = FieldOwner();
    node.nodeType = field.nodeType;
    node.dataType = field.dataType;
    node.languages = field.languages;
    // The asked name is taken only while no node of the definition has it.
    bool free = !name.IsEmpty();
    // Names are compared without regard to case across the whole definition, not just among
    // siblings. A name that is taken is no error: with "Total" in use, asking for "total" gives a
    // generated name.
    for (const auto& [id, row] : definition.Nodes())
      if (free && row.name.compare(name.Q(), Qt::CaseInsensitive) == 0) free = false;
    node.name = free ? CheckedName(name) : definition.UniqueNodeName(field.nodeType);
    node.position = int(definition.Members({TCollection::Nodes, node.parentId}).size());
    change.Insert(node);
    nodeId = node.id;
  }
  CBlockRow copy = NewBlockRow(from.blockType, nodeId, region);
  if (!from.nodeId) copy.params = from.params;
  change.Insert(copy);
  definition.Change(change);
  return Qel::CPtr<ITemplateBlock>(definition.Block(std::get<CRowChange<CBlockRow>>(change.rows.back()).after->id));
}

// Adds a further occurrence of a field. The repeated field is the master; each instance is a node
// of its own that points to it through linkedNodeId and has its own blocks. Passing an instance
// works as well and adds to the same master.
Qel::CPtr<ITemplateBlock> CTemplateBlocks::CreateInstance(ITemplateNode* field, const Qel::CArray<Qel::CRect>& region) {
  CDefinition& definition = Live();
  if (!field || field->IsDeleted() ||
      field->GetDocumentTemplate().Get() != static_cast<IDocumentTemplate*>(&definition))
    Qel::GenerateInternalError();
  const auto& nodes = definition.Nodes();
  const CNodeRow* master = &nodes.at(field->GetId());
  // One step is enough, because SetLinkedNode refuses a target that is itself an instance and the
  // nodes made below link straight to the master.
  if (master->linkedNodeId) master = &nodes.at(master->linkedNodeId);
  // Sections, tables and the instances of fields inside an instance are not repeated here.
  if (master->nodeType == TNT_Section || master->nodeType == TNT_Table || region.empty() ||
      FieldOwner() != master->parentId)
    Qel::GenerateInternalError();
  std::vector<int64_t> instances;
  // The number of existing instances becomes the index of the next one, counted from 0.
  for (const auto& [id, row] : nodes)
    if (row.linkedNodeId == master->id) instances.push_back(id);
  // An instance takes the master's name, parent and appearance, so the same name occurs on several
  // nodes here. Of the flags just those in kGreyedFlag are carried over.
  auto newInstance = [&](int index) {
    CNodeRow node;
    node.id = definition.NewKey();
    node.definitionId = definition.GetId();
    node.parentId = master->parentId;
    node.nodeType = master->nodeType;
    node.name = master->name;
    node.position = index;
    node.dataType = master->dataType;
    node.languages = master->languages;
    node.linkedNodeId = master->id;
    node.instanceIndex = index;
    node.checkmarkType = master->checkmarkType;
    node.checkmarkSecond = master->checkmarkSecond;
    node.checkmarkThird = master->checkmarkThird;
    node.title = master->title;
    node.font = master->font;
    node.captionFont = master->captionFont;
    node.pictureKind = master->pictureKind;
    node.flags = master->flags & kGreyedFlag;
    return node;
  };
  CDefinitionChange change;
  int next = int(instances.size());
  // For a field with one block and no instances, the first call makes instance 0, hands it the
  // existing block, and then makes instance 1 for the new region. The next call finds two
  // instances and makes index 2. A field without blocks gets index 0 for the new region.
  if (instances.empty()) {
    // The blocks the field has are its first instance.
    bool hasBlocks = false;
    for (const auto& [id, block] : definition.Blocks())
      if (block.nodeId == master->id) hasBlocks = true;
    if (hasBlocks) {
      // The node of instance 0 enters the change before the blocks that are redirected to it.
      // Afterwards the master itself has no blocks left, just its instances do.
      const CNodeRow first = newInstance(0);
      change.Insert(first);
      for (const auto& [id, block] : definition.Blocks())
        if (block.nodeId == master->id) {
          CBlockRow moved = block;
          moved.nodeId = first.id;
          change.Update(block, moved);
        }
      next = 1;
    }
  }
  const CNodeRow instance = newInstance(next);
  change.Insert(instance);
  change.Insert(NewBlockRow(BlockTypeOfNodeType(master->nodeType), instance.id, region));
  definition.Change(change);
  return Qel::CPtr<ITemplateBlock>(definition.Block(std::get<CRowChange<CBlockRow>>(change.rows.back()).after->id));
}

Qel::CPtr<ITemplateBlock> CTemplateBlocks::CreateExclusion(const Qel::CArray<Qel::CRect>& region) {
  CDefinition& definition = Live();
  // Exclusions belong to the page as a whole, so the collection of a parent block refuses them.
  if (m_key.kind == TCollection::ChildBlocks) Qel::GenerateInternalError();
  CDefinitionChange change;
  change.Insert(NewBlockRow(TBT_Exclusion, 0, region));
  definition.Change(change);
  return Qel::CPtr<ITemplateBlock>(definition.Block(std::get<CRowChange<CBlockRow>>(change.rows.back()).after->id));
}

// Removes the block together with everything nested in it and the splitters of the tables among
// them. The fields of these blocks are not deleted here.
void CTemplateBlocks::RemoveBlock(ITemplateBlock* block) {
  CDefinition& definition = Live();
  auto* own = dynamic_cast<CTemplateBlock*>(block);
  // The block must lie directly in this collection. The test compares object addresses, so it
  // relies on the definition giving out the same collection object for the same key.
  if (!own || own->IsDeleted() || own->GetContainer().Get() != static_cast<ITemplateBlocks*>(this))
    Qel::GenerateInternalError();
  std::set<int64_t> gone{own->GetId()};
  // One pass can miss a block that is visited before its parent has been collected. With 12
  // containing 9 and 9 containing 5, visited as 5, 9, 12, removing 12 finds 9 in the first pass
  // and 5 in the second; the third finds nothing and ends the loop.
  for (bool more = true; more;) {
    more = false;
    for (const auto& [id, row] : definition.Blocks())
      if (row.parentBlockId && gone.count(row.parentBlockId) && !gone.count(id)) {
        gone.insert(id);
        more = true;
      }
  }
  CDefinitionChange change;
  DeleteSplittersOf(change, definition.Splitters(), gone);
  for (auto it = gone.rbegin(); it != gone.rend(); ++it) change.Delete(definition.Blocks().at(*it));
  definition.Change(change);
}

Qel::CPtr<IPersistentReference> CTemplateBlock::GetReference() {
  return Live().ReferenceTo(PK_TemplateBlock, m_row.id);
}

// A block has no name of its own; it shows the one of its field, and an empty string when it has
// none.
Qel::CUnicodeString CTemplateBlock::GetName() const {
  Qel::CPtr<ITemplateNode> node = GetTemplateNode();
  return node ? node->GetName() : Qel::CUnicodeString();
}

Qel::CPtr<ITemplateNode> CTemplateBlock::GetTemplateNode() const {
  // A removed block still names the field it had, for whoever is told of its removal.
  if (!m_definition || !m_row.nodeId) return nullptr;
  return Qel::CPtr<ITemplateNode>(m_definition->Node(m_row.nodeId));
}

Qel::CPtr<ITemplateBlock> CTemplateBlock::GetParentBlock() const {
  if (Removed() || !m_row.parentBlockId) return nullptr;
  return Qel::CPtr<ITemplateBlock>(m_definition->Block(m_row.parentBlockId));
}

// Gives the collection the block lies in directly: the children of its parent block, or the top
// level of its page. RemoveBlock depends on this being the very object that holds the block.
Qel::CPtr<ITemplateBlocks> CTemplateBlock::GetContainer() const {
  if (Removed()) return nullptr;
  if (m_row.parentBlockId)
    return Qel::CPtr<ITemplateBlocks>(
        m_definition->Collection<CTemplateBlocks>({TCollection::ChildBlocks, m_row.parentBlockId}));
  return Qel::CPtr<ITemplateBlocks>(
      m_definition->Collection<CTemplateBlocks>({TCollection::Blocks, m_row.pageTemplateId}));
}

Qel::CPtr<ITemplateBlocks> CTemplateBlock::GetChildBlocks() {
  return Qel::CPtr<ITemplateBlocks>(Live().Collection<CTemplateBlocks>({TCollection::ChildBlocks, m_row.id}));
}

Qel::CPtr<IPageTemplate> CTemplateBlock::GetPageTemplate() const {
  return Qel::CPtr<IPageTemplate>(Removed() ? nullptr : m_definition->Page(m_row.pageTemplateId));
}

Qel::CArray<Qel::CRect> CTemplateBlock::GetRegion() const {
  Qel::CArray<Qel::CRect> region;
  for (const QRect& r : m_row.region) region.Add(Qel::CRect(r));
  return region;
}

namespace {
// The smallest rectangle around all parts of a region. An empty region gives a null rectangle.
QRect Bounds(const std::vector<QRect>& region) {
  QRect bounds;
  for (const QRect& r : region) bounds |= r;
  return bounds;
}
}  // namespace

// For a table block the columns are adjusted in the same change, so that table and columns are not
// stored out of step. For other block types the child blocks stay where they are.
void CTemplateBlock::SetRegion(const Qel::CArray<Qel::CRect>& region) {
  CDefinition& definition = Live();
  CBlockRow row = m_row;
  row.region = RegionRects(region);
  CDefinitionChange change;
  change.Update(m_row, row);
  if (m_row.blockType == TBT_Table) {
    // The columns keep spanning the table's height, and those at its left or right edge follow that edge.
    const Qel::CRect was(Bounds(m_row.region)), now(Bounds(row.region));
    for (int64_t id : definition.Members({TCollection::ChildBlocks, m_row.id})) {
      const CBlockRow& column = definition.Blocks().at(id);
      Qel::CRect r(Bounds(column.region));
      // When a table of 0..300 becomes 0..400, a column of 200..300 touches the old right edge and
      // becomes 200..400, while 0..100 stays as it is.
      if (r.left == was.left) r.left = now.left;
      if (r.right == was.right) r.right = now.right;
      // The left edge is limited first because it then serves as the lower bound for the right
      // one, and std::clamp needs a lower bound that does not exceed the upper. Shrinking 0..300
      // to 0..150 turns a column of 200..300 into 150..150, empty but not inverted.
      r.left = std::clamp(r.left, now.left, now.right);
      r.right = std::clamp(r.right, r.left, now.right);
      r.top = now.top;
      r.bottom = now.bottom;
      CBlockRow moved = column;
      moved.region = {r.Q()};
      change.Update(column, moved);
    }
  }
  definition.Change(change);
}

void CTemplateBlock::WriteFreeBlockData(const CFreeBlockData& data) {
  CDefinition& definition = Live();
  CBlockRow row = m_row;
  row.params = PackFreeBlockData(data);
  // Nothing is sent to the definition when the packed data equals what the block already has.
  if (row == m_row) return;
  CDefinitionChange change;
  change.Update(m_row, row);
  definition.Change(change);
}

// Shifts the block and everything nested in it by the same distance. Nested regions are in page
// coordinates too, so each row has to be moved separately.
void CTemplateBlock::MoveBy(int dx, int dy) {
  CDefinition& definition = Live();
  if (dx == 0 && dy == 0) return;
  std::set<int64_t> moving{m_row.id};
  // Repeated until a pass adds nothing, for the same reason as in RemoveBlock: a child may be
  // visited before its parent is in the set.
  for (bool more = true; more;) {
    more = false;
    for (const auto& [id, row] : definition.Blocks())
      if (row.parentBlockId && moving.count(row.parentBlockId) && !moving.count(id)) {
        moving.insert(id);
        more = true;
      }
  }
  CDefinitionChange change;
  for (int64_t id : moving) {
    CBlockRow row = definition.Blocks().at(id);
    for (QRect& r : row.region) r.translate(dx, dy);
    change.Update(definition.Blocks().at(id), row);
  }
  // A table's splitters move with it.
  for (const auto& [id, splitter] : definition.Splitters())
    if (moving.count(splitter.blockId)) {
      CTableSplitterRow row = splitter;
      // The position of a vertical splitter is an x and that of a horizontal one a y. A move by
      // (10, 5) takes a vertical splitter from 100 to 110 and a horizontal one from 40 to 45.
      row.position += splitter.vertical ? dx : dy;
      change.Update(splitter, row);
    }
  definition.Change(change);
}

// Puts the block into a group of the same page, or back to the top level of the page when group is
// null. Child blocks need no update: they refer to this block by id, and the page does not change.
// The field of the block may move along with it.
void CTemplateBlock::MoveToGroup(ITemplateBlock* group) {
  CDefinition& definition = Live();
  int64_t target = 0;
  if (group) {
    auto* own = dynamic_cast<CTemplateBlock*>(group);
    if (!own || own->IsDeleted() || own->Row().pageTemplateId != m_row.pageTemplateId ||
        (own->Row().blockType != TBT_Group && own->Row().blockType != TBT_CheckmarkGroup))
      Qel::GenerateInternalError();
    // Not into itself or a block inside it.
    for (int64_t at = own->Row().id; at; at = definition.Blocks().at(at).parentBlockId)
      if (at == m_row.id) Qel::GenerateInternalError();
    target = own->Row().id;
  }
  // The block is already there, so its position is left alone too.
  if (target == m_row.parentBlockId) return;
  CDefinitionChange change;
  CBlockRow moved = m_row;
  moved.parentBlockId = target;
  // The block goes to the end of its new container, and the container it leaves is renumbered
  // below. Both member lists are read before the change is applied, so the old one still includes
  // this block.
  moved.position = int(definition
                           .Members(target ? CCollectionKey{TCollection::ChildBlocks, target}
                                           : CCollectionKey{TCollection::Blocks, m_row.pageTemplateId})
                           .size());
  change.Update(m_row, moved);
  CloseGap(change, definition.Blocks(),
           definition.Members(m_row.parentBlockId ? CCollectionKey{TCollection::ChildBlocks, m_row.parentBlockId}
                                                  : CCollectionKey{TCollection::Blocks, m_row.pageTemplateId}),
           m_row.id);
  // The field follows when all its blocks now lie in the same container field (or at page level of the section).
  if (m_row.nodeId) {
    // The parent the field should have after the move: the field of the target group, or the
    // section if the target is the page or a group without a field.
    const int64_t owner = target && definition.Blocks().at(target).nodeId
                              ? definition.Blocks().at(target).nodeId
                              : definition.Pages().at(m_row.pageTemplateId).sectionId;
    const int64_t ownerSection = definition.Pages().at(m_row.pageTemplateId).sectionId;
    bool all = true;
    for (const auto& [id, row] : definition.Blocks()) {
      // This block is left out because the definition still shows it in its old container; its new
      // place is already expressed by owner.
      if (row.nodeId != m_row.nodeId || id == m_row.id) continue;
      const int64_t at = row.parentBlockId && definition.Blocks().at(row.parentBlockId).nodeId
                             ? definition.Blocks().at(row.parentBlockId).nodeId
                             : definition.Pages().at(row.pageTemplateId).sectionId;
      if (at != owner) all = false;
    }
    const CNodeRow& field = definition.Nodes().at(m_row.nodeId);
    // Instances stay with the field they repeat, and a repeated field with its instances.
    bool linked = field.linkedNodeId != 0;
    for (const auto& [id, row] : definition.Nodes())
      if (row.linkedNodeId == field.id) linked = true;
    // The field stays where it is if another of its blocks lies in a different container, if it
    // takes part in repetition, if it is already there, or if the target group stands for this
    // same field.
    if (all && !linked && field.parentId != owner && owner != m_row.nodeId) {
      bool inside = false;
      // Walks up from the new parent to the root. Meeting the field on the way would make it its
      // own ancestor, so in that case the block moves and the field does not.
      for (int64_t at = owner; at; at = definition.Nodes().at(at).parentId)
        if (at == field.id) inside = true;
      if (!inside && (owner == ownerSection || definition.Nodes().count(owner))) {
        CNodeRow node = field;
        node.parentId = owner;
        node.position = int(definition.Members({TCollection::Nodes, owner}).size());
        change.Update(field, node);
        CloseGap(change, definition.Nodes(), definition.Members({TCollection::Nodes, field.parentId}), field.id);
      }
    }
  }
  definition.Change(change);
}

// Takes the block with all its nested blocks to another page of the same definition. Regions are
// kept as they are, so the blocks have the same coordinates on the new page.
void CTemplateBlock::MoveToPageTemplate(IPageTemplate* page) {
  CDefinition& definition = Live();
  auto* target = dynamic_cast<CPageTemplate*>(page);
  if (!target || target->IsDeleted() || !definition.Pages().count(target->GetId())) Qel::GenerateInternalError();
  if (target->GetId() == m_row.pageTemplateId) return;
  std::set<int64_t> moving{m_row.id};
  for (bool more = true; more;) {
    more = false;
    for (const auto& [id, row] : definition.Blocks())
      if (row.parentBlockId && moving.count(row.parentBlockId) && !moving.count(id)) {
        moving.insert(id);
        more = true;
      }
  }
  CDefinitionChange change;
  for (int64_t id : moving) {
    CBlockRow row = definition.Blocks().at(id);
    row.pageTemplateId = target->GetId();
    // The moved block itself leaves its group and goes to the end of the page's top level. The
    // nested ones change just their page and keep their parent and position.
    if (id == m_row.id) {
      row.parentBlockId = 0;
      row.position = int(definition.Members({TCollection::Blocks, target->GetId()}).size());
    }
    change.Update(definition.Blocks().at(id), row);
  }
  CloseGap(change, definition.Blocks(),
           definition.Members(m_row.parentBlockId ? CCollectionKey{TCollection::ChildBlocks, m_row.parentBlockId}
                                                  : CCollectionKey{TCollection::Blocks, m_row.pageTemplateId}),
           m_row.id);
  // A field that now lies only on pages of another section goes to that section's fields.
  if (m_row.nodeId) {
    const int64_t section = definition.Pages().at(target->GetId()).sectionId;
    const CNodeRow& field = definition.Nodes().at(m_row.nodeId);
    bool elsewhere = false;
    for (const auto& [id, row] : definition.Blocks())
      if (row.nodeId == m_row.nodeId && id != m_row.id &&
          definition.Pages().at(row.pageTemplateId).sectionId != section)
        elsewhere = true;
    // A field that lies inside another field, for example in a table, stays there; just one placed
    // directly under a section is transferred.
    if (!elsewhere && field.parentId != section && definition.Nodes().at(field.parentId).nodeType == TNT_Section) {
      CNodeRow node = field;
      node.parentId = section;
      node.position = int(definition.Members({TCollection::Nodes, section}).size());
      change.Update(field, node);
    }
  }
  definition.Change(change);
}

// ---- tables

namespace {

Qel::CRect TableBounds(CDefinition& definition, int64_t table) {
  return Qel::CRect(Bounds(definition.Blocks().at(table).region));
}

// The positions of the table's vertical splitters, in order.
std::vector<int> VerticalPositions(CDefinition& definition, int64_t table) {
  // Positions are returned in the order in which the collection lists its splitters.
  std::vector<int> positions;
  for (int64_t id : definition.Members({TCollection::VerticalSplitters, table}))
    positions.push_back(definition.Splitters().at(id).position);
  return positions;
}

// The column area that holds x, given the vertical splitter positions: from the last splitter at or left of x
// (or the table's left edge) to the first one right of it (or the right edge); a splitter at x starts the area.
Qel::CRect AreaAt(const Qel::CRect& table, const std::vector<int>& positions, int x) {
  // With a table of 0..300 and splitters at 100 and 200, x = 150 and x = 100 both give 100..200,
  // and x = 250 gives 200..300. Each position can only narrow the area, so the result does not
  // depend on their order, and splitters on the table's edges have no effect.
  Qel::CRect area = table;
  for (int p : positions) {
    if (p <= x && p > area.left) area.left = p;
    if (p > x && p < area.right) area.right = p;
  }
  return area;
}

// A column block's extent changed in a change being built.
void SetColumnExtent(CDefinitionChange& change, const CBlockRow& column, int left, int right) {
  // Sets the horizontal extent and keeps top and bottom. The region becomes a single rectangle,
  // whatever parts it had before.
  Qel::CRect r(Bounds(column.region));
  r.left = left;
  // Keeps the column from turning inside out. If the left edge of a column 100..200 is moved to
  // 250, the result is 250..250.
  r.right = std::max(left, right);
  CBlockRow row = column;
  row.region = {r.Q()};
  change.Update(column, row);
}

// Just these four block types can be table columns; the others are refused.
int NodeTypeOfColumnBlockType(int blockType) {
  switch (blockType) {
  case TBT_Text:
    return TNT_Text;
  case TBT_Barcode:
    return TNT_Barcode;
  case TBT_Checkmark:
    return TNT_Checkmark;
  case TBT_Picture:
    return TNT_Picture;
  default:
    Qel::GenerateInternalError();
  }
}

}  // namespace

// Applies to table fields alone. One bit of the flags is set or cleared and the others are
// preserved.
template <class I>
void CNodeImpl<I>::SetFixedColumns(bool fixed) {
  CDefinition& definition = this->Live();
  if (this->m_row.nodeType != TNT_Table) Qel::GenerateInternalError();
  CNodeRow row = this->m_row;
  row.flags = fixed ? row.flags | NF_FixedColumns : row.flags & ~NF_FixedColumns;
  CDefinitionChange change;
  change.Update(this->m_row, row);
  definition.Change(change);
}

// Turns this node into an instance of another one, or makes it independent again when node is
// null. The tests keep links one level deep, which CreateInstance and MoveToGroup count on.
template <class I>
void CNodeImpl<I>::SetLinkedNode(ITemplateNode* node) {
  CDefinition& definition = this->Live();
  CNodeRow row = this->m_row;
  if (node) {
    // Only what a stored definition may hold: an instance of a field of its own kind under the same parent, which
    // is itself no instance and has none.
    if (node->IsDeleted() || node->GetDocumentTemplate().Get() != static_cast<IDocumentTemplate*>(&definition) ||
        node->GetId() == this->m_row.id || this->m_row.nodeType == TNT_Section)
      Qel::GenerateInternalError();
    const CNodeRow& target = definition.Nodes().at(node->GetId());
    if (target.linkedNodeId || target.nodeType != row.nodeType || target.parentId != row.parentId)
      Qel::GenerateInternalError();
    // A node that has instances cannot become one itself, or its instances would point to another
    // instance.
    for (const auto& [id, other] : definition.Nodes())
      if (other.linkedNodeId == row.id) Qel::GenerateInternalError();
    // The new index is one above the highest in use: with 0, 1 and 3 taken it is 4. The node
    // itself is not counted, so linking the last instance to its present master gives the same
    // index and the method returns without a change.
    int next = 0;
    for (const auto& [id, other] : definition.Nodes())
      if (other.linkedNodeId == target.id && id != row.id) next = std::max(next, other.instanceIndex + 1);
    row.linkedNodeId = target.id;
    row.instanceIndex = next;
  } else {
    // An index of -1 goes with linkedNodeId 0 and marks a node that is no instance.
    row.linkedNodeId = 0;
    row.instanceIndex = -1;
  }
  if (row == this->m_row) return;
  CDefinitionChange change;
  change.Update(this->m_row, row);
  definition.Change(change);
}

// The columns of a table are simply its child blocks, so this is the collection for the same key
// that GetChildBlocks uses, seen through another interface.
Qel::CPtr<ITableTemplateColumns> CTemplateBlock::GetColumns() {
  if (m_row.blockType != TBT_Table) Qel::GenerateInternalError();
  return Qel::CPtr<ITableTemplateColumns>(Live().Collection<CTemplateBlocks>({TCollection::ChildBlocks, m_row.id}));
}

Qel::CPtr<ITableTemplateSplitters> CTemplateBlock::GetVerticalSplitters() {
  if (m_row.blockType != TBT_Table) Qel::GenerateInternalError();
  return Qel::CPtr<ITableTemplateSplitters>(
      Live().Collection<CTableSplitters>({TCollection::VerticalSplitters, m_row.id}));
}

Qel::CPtr<ITableTemplateSplitters> CTemplateBlock::GetHorizontalSplitters() {
  if (m_row.blockType != TBT_Table) Qel::GenerateInternalError();
  return Qel::CPtr<ITableTemplateSplitters>(
      Live().Collection<CTableSplitters>({TCollection::HorizontalSplitters, m_row.id}));
}

// Checks that this collection holds the columns of a table that still exists, and gives the id of
// that table. The column methods call it first, some just for the check, as the same class also
// serves pages and groups.
int64_t CTemplateBlocks::TableId() const {
  CDefinition& definition = Live();
  if (m_key.kind != TCollection::ChildBlocks) Qel::GenerateInternalError();
  auto table = definition.Blocks().find(m_key.owner);
  if (table == definition.Blocks().end()) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  if (table->second.blockType != TBT_Table) Qel::GenerateInternalError();
  return m_key.owner;
}

// Gives the area between the neighbouring splitters whether or not a column block lies in it;
// GetColumnAt tells about the column.
Qel::CRect CTemplateBlocks::GetColumnRect(int x) const {
  CDefinition& definition = Live();
  const int64_t table = TableId();
  return AreaAt(TableBounds(definition, table), VerticalPositions(definition, table), x);
}

Qel::CPtr<ITemplateBlock> CTemplateBlocks::GetColumnAt(int x) const {
  CDefinition& definition = Live();
  TableId();
  for (int64_t id : Members()) {
    const Qel::CRect r(Bounds(definition.Blocks().at(id).region));
    // The left edge belongs to the column and the right edge to its neighbour, so at the border of
    // 0..100 and 100..200 an x of 100 finds the second. A column of zero width is not found at
    // all.
    if (x >= r.left && x < r.right) return Qel::CPtr<ITemplateBlock>(definition.Block(id));
  }
  return nullptr;
}

// The common end of AddNewColumn and FitExistingColumn: fills the free area at x with a column
// block. newField is a field still to be stored, or null if the field exists already.
Qel::CPtr<ITemplateBlock> CTemplateBlocks::AddColumnBlock(const CNodeRow* newField, int64_t fieldId, int fieldType,
                                                          int x) {
  CDefinition& definition = Live();
  const Qel::CRect table = TableBounds(definition, TableId());
  // The right edge of the table is outside, in line with the half-open column areas.
  if (x < table.left || x >= table.right) Qel::GenerateInternalError();
  const Qel::CRect area = GetColumnRect(x);
  // One column per area: a column already there is a fault of the caller.
  if (GetColumnAt(area.left)) Qel::GenerateInternalError();
  Qel::CArray<Qel::CRect> region;
  region.Add(area);
  CDefinitionChange change;
  // The block refers to the field and so comes after it; being last, it is also the row the return
  // statement picks up.
  if (newField) change.Insert(*newField);
  change.Insert(NewBlockRow(BlockTypeOfNodeType(fieldType), fieldId, region));
  definition.Change(change);
  return Qel::CPtr<ITemplateBlock>(definition.Block(std::get<CRowChange<CBlockRow>>(change.rows.back()).after->id));
}

// Creates a column together with a new field under the table's field. The field row is just
// prepared here and inserted by AddColumnBlock, so if the area turns out to be taken, no field is
// left behind.
Qel::CPtr<ITemplateBlock> CTemplateBlocks::AddNewColumn(int blockType, int x) {
  CDefinition& definition = Live();
  const int64_t table = TableId();
  const int64_t tableField = definition.Blocks().at(table).nodeId;
  if (!tableField) Qel::GenerateInternalError();
  CNodeRow node;
  node.id = definition.NewKey();
  node.definitionId = definition.GetId();
  node.nodeType = NodeTypeOfColumnBlockType(blockType);
  node.parentId = tableField;
  node.name = definition.UniqueNodeName(node.nodeType);
  node.position = int(definition.Members({TCollection::Nodes, tableField}).size());
  return AddColumnBlock(&node, node.id, node.nodeType, x);
}

// Gives a column to an existing field, which must be a direct child of the table's field.
Qel::CPtr<ITemplateBlock> CTemplateBlocks::FitExistingColumn(ITemplateNode* field, int x) {
  CDefinition& definition = Live();
  const int64_t table = TableId();
  if (!field || field->IsDeleted() || !definition.Nodes().count(field->GetId()) ||
      definition.Nodes().at(field->GetId()).parentId != definition.Blocks().at(table).nodeId)
    Qel::GenerateInternalError();
  // A field may have one column at most in this table block.
  for (int64_t id : Members())
    if (definition.Blocks().at(id).nodeId == field->GetId()) Qel::GenerateInternalError();
  return AddColumnBlock(nullptr, field->GetId(), field->GetNodeType(), x);
}

void CTemplateBlocks::RemoveColumn(ITemplateBlock* column) {
  // Called for its check alone. RemoveBlock then deletes the column block; the table's splitters
  // and the column's field are not deleted here, so the area can be filled again.
  TableId();
  RemoveBlock(column);
}

// Finds the place of a splitter among the members. There is no value for "not found": a null,
// deleted or unrelated splitter is an internal error, so callers can use the result as an index at
// once.
int CTableSplitters::IndexOf(ITableTemplateSplitter* splitter) const {
  auto* own = dynamic_cast<CTableSplitter*>(splitter);
  const std::vector<int64_t>& members = Members();
  for (size_t i = 0; own && i < members.size(); ++i)
    if (members[i] == own->Row().id && !own->IsDeleted()) return int(i);
  Qel::GenerateInternalError();
}

// Gives null if there are no splitters. On a tie the first in the list wins: with splitters at 100
// and 200, position 150 gives the one at 100. The distance is taken in 64 bits so that far apart
// values cannot overflow an int.
Qel::CPtr<ITableTemplateSplitter> CTableSplitters::FindNearest(int position) const {
  CDefinition& definition = Live();
  int64_t best = 0;
  int64_t bestDistance = 0;
  for (int64_t id : Members()) {
    const int64_t distance = std::abs(int64_t(definition.Splitters().at(id).position) - position);
    if (!best || distance < bestDistance) {
      best = id;
      bestDistance = distance;
    }
  }
  return Qel::CPtr<ITableTemplateSplitter>(best ? definition.Splitter(best) : nullptr);
}

// Null means that the splitter is the last one; a splitter from elsewhere fails in IndexOf
// instead.
Qel::CPtr<ITableTemplateSplitter> CTableSplitters::GetNext(ITableTemplateSplitter* splitter) const {
  const int index = IndexOf(splitter);
  return index + 1 < GetCount() ? GetAt(index + 1) : nullptr;
}

Qel::CPtr<ITableTemplateSplitter> CTableSplitters::GetPrevious(ITableTemplateSplitter* splitter) const {
  const int index = IndexOf(splitter);
  return index > 0 ? GetAt(index - 1) : nullptr;
}

// Adds a splitter inside the table or on its edge. A vertical one that falls within a column cuts
// that column down to its left part; the right part becomes a free area for AddNewColumn or
// FitExistingColumn. Horizontal splitters do not affect columns.
Qel::CPtr<ITableTemplateSplitter> CTableSplitters::Add(int position) {
  CDefinition& definition = Live();
  const int64_t table = m_key.owner;
  if (!definition.Blocks().count(table)) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  const Qel::CRect bounds = TableBounds(definition, table);
  if (Vertical() ? position < bounds.left || position > bounds.right
                 : position < bounds.top || position > bounds.bottom)
    Qel::GenerateInternalError();
  CTableSplitterRow row;
  row.id = definition.NewKey();
  row.definitionId = definition.GetId();
  row.blockId = table;
  row.vertical = Vertical();
  row.position = position;
  CDefinitionChange change;
  // The splitter is inserted before the column updates, because the result is read from the first
  // row of the change.
  change.Insert(row);
  if (Vertical())
    for (int64_t id : definition.Members({TCollection::ChildBlocks, table})) {
      const CBlockRow& column = definition.Blocks().at(id);
      const Qel::CRect r(Bounds(column.region));
      // With a splitter at 150, a column of 100..200 becomes 100..150. A splitter exactly on a
      // column's edge leaves it alone.
      if (r.left < position && position < r.right) SetColumnExtent(change, column, r.left, position);
    }
  definition.Change(change);
  return Qel::CPtr<ITableTemplateSplitter>(
      definition.Splitter(std::get<CRowChange<CTableSplitterRow>>(change.rows.front()).after->id));
}

// Removing a vertical splitter joins the areas on both sides. If both have a column the left one
// survives and takes the whole area, and the right one is deleted; a single column grows across
// the removed splitter.
void CTableSplitters::Remove(ITableTemplateSplitter* splitter) {
  CDefinition& definition = Live();
  const CTableSplitterRow row = definition.Splitters().at(Members()[size_t(IndexOf(splitter))]);
  CDefinitionChange change;
  change.Delete(row);
  if (Vertical()) {
    std::vector<int> positions = VerticalPositions(definition, row.blockId);
    std::erase(positions, row.position);
    // In a table of 0..300 with splitters at 100 and 200, removing 100 leaves the list {200}, and
    // the area around 100 is then 0..200. A left column of 0..100 becomes 0..200.
    const Qel::CRect joined = AreaAt(TableBounds(definition, row.blockId), positions, row.position);
    const CBlockRow *left = nullptr, *right = nullptr;
    for (int64_t id : definition.Members({TCollection::ChildBlocks, row.blockId})) {
      const CBlockRow& column = definition.Blocks().at(id);
      const Qel::CRect r(Bounds(column.region));
      if (r.right == row.position && !left) left = &column;
      if (r.left == row.position && !right) right = &column;
    }
    if (left) {
      SetColumnExtent(change, *left, Bounds(left->region).left(), joined.right);
      if (right) change.Delete(*right);
    } else if (right) {
      // The right edge is computed as left plus width, because QRect::right() is one less than
      // that and would shorten the column by one.
      SetColumnExtent(change, *right, joined.left, Bounds(right->region).left() + Bounds(right->region).width());
    }
  }
  definition.Change(change);
}

void CTableSplitter::SetPosition(int position) {
  CDefinition& definition = Live();
  if (position == m_row.position) return;
  const Qel::CRect bounds(Bounds(definition.Blocks().at(m_row.blockId).region));
  if (m_row.vertical ? position < bounds.left || position > bounds.right
                     : position < bounds.top || position > bounds.bottom)
    Qel::GenerateInternalError();
  CTableSplitterRow row = m_row;
  row.position = position;
  CDefinitionChange change;
  change.Update(m_row, row);
  if (m_row.vertical)
    for (int64_t id : definition.Members({TCollection::ChildBlocks, m_row.blockId})) {
      const CBlockRow& column = definition.Blocks().at(id);
      const Qel::CRect r(Bounds(column.region));
      if (r.right == m_row.position)
        SetColumnExtent(change, column, r.left, position);
      else if (r.left == m_row.position)
        SetColumnExtent(change, column, position, r.right);
    }
  definition.Change(change);
}

// ---- form model

int CFormModelRoot::GetType() const { return Live().DefinitionRow().formRootType; }

// The items belong to the definition as a whole, hence the owner 0 in the key.
Qel::CPtr<IFormModelItems> CFormModelRoot::GetChildren() {
  return Qel::CPtr<IFormModelItems>(Live().Collection<CFormModelItems>({TCollection::FormItems, 0}));
}

Qel::CPtr<IFormModelItem> CFormModelItems::Add(int type) {
  CDefinition& definition = Live();
  // Annexes are the one kind of item that can be added or removed through this collection;
  // MoveItem takes items of other kinds as well.
  if (type != FMI_Annex) Qel::GenerateInternalError();
  CFormItemRow row;
  row.id = definition.NewKey();
  row.definitionId = definition.GetId();
  row.itemType = FMI_Annex;
  row.position = GetCount();
  CDefinitionChange change;
  change.Insert(row);
  definition.Change(change);
  return Qel::CPtr<IFormModelItem>(
      definition.FormItem(std::get<CRowChange<CFormItemRow>>(change.rows.front()).after->id));
}

void CFormModelItems::Remove(IFormModelItem* item) {
  CDefinition& definition = Live();
  auto* own = dynamic_cast<CFormModelItem*>(item);
  if (!own || own->Removed() || own->GetType() != FMI_Annex) Qel::GenerateInternalError();
  CDefinitionChange change;
  change.Delete(own->Row());
  definition.Change(change);
}

// Changes just the order of the items; Reorder works out the new positions from the present member
// list.
void CFormModelItems::MoveItem(IFormModelItem* item, int index) {
  CDefinition& definition = Live();
  auto* own = dynamic_cast<CFormModelItem*>(item);
  if (!own || own->Removed()) Qel::GenerateInternalError();
  CDefinitionChange change;
  Reorder(change, definition.FormItems(), definition.Members(m_key), own->Row(), index);
  definition.Change(change);
}

Qel::CPtr<ISectionTemplate> CFormModelItem::GetSection() const {
  if (!m_definition || !m_row.sectionId) return nullptr;
  return Qel::CPtr<ISectionTemplate>(m_definition->Section(m_row.sectionId));
}

// An item that stands for a section has no limits of its own: the section's value counts, and the
// one in the item's row is ignored. Items without a section use their row.
int CFormModelItem::GetMinCount() const {
  Qel::CPtr<ISectionTemplate> section = GetSection();
  return section ? section->GetMinCount() : m_row.minCount;
}

int CFormModelItem::GetMaxCount() const {
  Qel::CPtr<ISectionTemplate> section = GetSection();
  return section ? section->GetMaxCount() : m_row.maxCount;
}

void CFormModelItem::SetMinCount(int count) {
  // Written to the place GetMinCount reads from, so for a section item the section changes and the
  // item's row does not.
  if (Qel::CPtr<ISectionTemplate> section = GetSection()) return section->SetMinCount(count);
  CFormItemRow row = m_row;
  row.minCount = CheckedCount(count);
  CDefinitionChange change;
  change.Update(m_row, row);
  Live().Change(change);
}

void CFormModelItem::SetMaxCount(int count) {
  if (Qel::CPtr<ISectionTemplate> section = GetSection()) return section->SetMaxCount(count);
  CFormItemRow row = m_row;
  row.maxCount = CheckedCount(count);
  CDefinitionChange change;
  change.Update(m_row, row);
  Live().Change(change);
}

// ---- rules and registration parameters

Qel::CPtr<IRuleDef> CRuleDefs::Add(const Qel::CUnicodeString& name, const Qel::CUnicodeString& ruleType) {
  // The rule goes to the end of the list of its owner. The owner id comes from the collection's
  // key; GetOwnerNode gives null for a rule whose owner id is 0.
  CDefinition& definition = Live();
  CRuleDefRow row;
  row.id = definition.NewKey();
  row.definitionId = definition.GetId();
  row.ownerNodeId = m_key.owner;
  row.name = CheckedName(name);
  row.ruleType = ruleType.Q();
  row.position = GetCount();
  CDefinitionChange change;
  change.Insert(row);
  definition.Change(change);
  return Qel::CPtr<IRuleDef>(definition.Rule(std::get<CRowChange<CRuleDefRow>>(change.rows.front()).after->id));
}

void CRuleDefs::Remove(IRuleDef* rule) {
  CDefinition& definition = Live();
  auto* own = dynamic_cast<CRuleDef*>(rule);
  // A rule can be removed just through the collection of the node it belongs to, not through that
  // of another node.
  if (!own || own->Removed() || own->Row().ownerNodeId != m_key.owner) Qel::GenerateInternalError();
  CDefinitionChange change;
  change.Delete(own->Row());
  definition.Change(change);
}

// The setters of rules and parameters follow one pattern: copy the row, alter the copy, and pass
// both to the definition as a change. m_row is not assigned here.
void CRuleDef::SetName(const Qel::CUnicodeString& name) {
  CRuleDefRow row = m_row;
  row.name = CheckedName(name);
  CDefinitionChange change;
  change.Update(m_row, row);
  Live().Change(change);
}

void CRuleDef::SetEnabled(bool enabled) {
  CRuleDefRow row = m_row;
  row.enabled = enabled;
  CDefinitionChange change;
  change.Update(m_row, row);
  Live().Change(change);
}

void CRuleDef::SetSettingsText(const QString& settings) {
  // Setting the same text again causes no change to the definition.
  if (m_row.settings == settings) return;
  CRuleDefRow row = m_row;
  row.settings = settings;
  CDefinitionChange change;
  change.Update(m_row, row);
  Live().Change(change);
}

// Null both for a removed rule and for one that is not attached to a node.
Qel::CPtr<ITemplateNode> CRuleDef::GetOwnerNode() const {
  if (Removed() || !m_row.ownerNodeId) return nullptr;
  return Qel::CPtr<ITemplateNode>(m_definition->Node(m_row.ownerNodeId));
}

Qel::CPtr<IDocumentTemplate> CRuleDef::GetDocumentTemplate() const {
  if (Removed()) return nullptr;
  return Qel::CPtr<IDocumentTemplate>(m_definition);
}

// Parameters belong to the definition itself, so unlike rules they have no owner to record.
Qel::CPtr<IRegistrationParameterDef> CRegistrationParameterDefs::Add(const Qel::CUnicodeString& name) {
  CDefinition& definition = Live();
  CRegistrationParameterRow row;
  row.id = definition.NewKey();
  row.definitionId = definition.GetId();
  row.name = CheckedName(name);
  row.position = GetCount();
  CDefinitionChange change;
  change.Insert(row);
  definition.Change(change);
  return Qel::CPtr<IRegistrationParameterDef>(
      definition.Parameter(std::get<CRowChange<CRegistrationParameterRow>>(change.rows.front()).after->id));
}

void CRegistrationParameterDefs::Remove(IRegistrationParameterDef* parameter) {
  CDefinition& definition = Live();
  auto* own = dynamic_cast<CRegistrationParameterDef*>(parameter);
  if (!own || own->Removed()) Qel::GenerateInternalError();
  CDefinitionChange change;
  change.Delete(own->Row());
  definition.Change(change);
}

void CRegistrationParameterDef::SetName(const Qel::CUnicodeString& name) {
  CRegistrationParameterRow row = m_row;
  row.name = CheckedName(name);
  CDefinitionChange change;
  change.Update(m_row, row);
  Live().Change(change);
}

// ---- forms

Qel::CPtr<IFormControl> CFormLayouts::GetSectionForm(ISectionTemplate* section) {
  // A lost definition is reported as a deleted object, which a caller can run into, while a
  // section that is null, removed or from another definition is treated as an internal error.
  if (!m_definition) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  auto* own = dynamic_cast<CSectionNode*>(section);
  if (!own || own->Removed() || own->GetDocumentTemplate().Get() != static_cast<IDocumentTemplate*>(m_definition))
    Qel::GenerateInternalError();
  return m_definition->SectionForm(own->GetId());
}

void CSectionFormKeeper::OnFormChanged() {
  // The keeper passes on just the id of its section; the definition finds the form and stores it.
  if (!m_definition) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  m_definition->SaveSectionForm(m_sectionId);
}

}  // namespace DefinitionModel

// ---- page template images

void CPageTemplate::PutImage(CDefinitionChange& change, const QImage& image, QSize dpi) {
  CDefinition& definition = Live();
  // Encodes the image in the format the page has now and adds it with the altered row to the
  // change. The caller applies the change, which lets ProcessImage add the moved blocks to it
  // first.
  change.image = EncodeTemplateImage(GetImageFormat().Q(), image, dpi);
  change.imageKey = definition.NewKey();
  CPageTemplateRow row = m_row;
  row.imageId = change.imageKey;
  // The encoded data consists of this one image, so a frame number from the former file no longer
  // applies.
  row.frame = 0;
  row.size = image.size();
  change.rows.push_back(CRowChange<CPageTemplateRow>{m_row, row});
}

namespace {

// Where a rectangle of a page of the size lies after the page image operation.
QRect TransformedTemplateRect(const QRect& r, QSize page, int transformation) {
  // Width and height are those of the page before the operation. On a page of 100x200, a rectangle
  // at (10, 20) sized 30x40 goes to (140, 10) sized 40x30 when turned clockwise, on a page that is
  // then 200x100.
  const int w = page.width(), h = page.height();
  switch (transformation) {
  case PIT_RotateClockwise:
    return QRect(h - r.top() - r.height(), r.left(), r.height(), r.width());
  case PIT_RotateCounterClockwise:
    return QRect(r.top(), w - r.left() - r.width(), r.height(), r.width());
  case PIT_RotateUpsideDown:
    return QRect(w - r.left() - r.width(), h - r.top() - r.height(), r.width(), r.height());
  case PIT_MirrorLeftRight:
    return QRect(w - r.left() - r.width(), r.top(), r.width(), r.height());
  case PIT_MirrorTopBottom:
    return QRect(r.left(), h - r.top() - r.height(), r.width(), r.height());
  default:
    return r;
  }
}

}  // namespace

// Rotates or mirrors the page image and moves the page's blocks accordingly, all in one change, so
// that blocks and image cannot get out of step.
void CPageTemplate::ProcessImage(int transformation) {
  CDefinition& definition = Live();
  // The test relies on the operations having consecutive values with these two as first and last;
  // a new one has to lie between them.
  if (transformation < PIT_RotateClockwise || transformation > PIT_MirrorTopBottom) Qel::GenerateInternalError();
  if (!m_row.imageId) return;
  const QByteArray data = GetImageData();
  const QImage image = GetImageHolder(IHK_Primary);
  if (image.isNull()) throw Qel::CError("ERR_EN_CANT_SAVE_IMAGE", {GetImageFormat().Q(), QString()});
  // Taken from the stored data, since the pixels are encoded anew and PutImage has to be told the
  // resolution.
  QSize dpi = TemplateImageResolution(data, GetImageFormat().Q(), m_row.frame);
  const bool turn = transformation == PIT_RotateClockwise || transformation == PIT_RotateCounterClockwise;
  // A quarter turn exchanges the axes, so 200x100 dpi becomes 100x200.
  if (turn) dpi.transpose();
  CDefinitionChange change;
  PutImage(change, TransformTemplateImagePixels(image, transformation), dpi);
  // The blocks stay on what they covered.
  for (const auto& [id, block] : definition.Blocks()) {
    if (block.pageTemplateId != m_row.id) continue;
    CBlockRow moved = block;
    // Uses the size of the decoded image before it was transformed, as TransformedTemplateRect
    // expects.
    for (QRect& r : moved.region) r = TransformedTemplateRect(r, image.size(), transformation);
    if (!(moved == block)) change.Update(block, moved);
  }
  definition.Change(change);
}

// The resolution in dots per inch, horizontal and vertical. An invalid QSize means that there is
// no image or that no resolution can be found.
QSize CPageTemplate::GetResolution() const {
  if (!m_row.imageId) return {};
  const QSize stored = TemplateImageResolution(GetImageData(), GetImageFormat().Q(), m_row.frame);
  if (stored.width() > 0 && stored.height() > 0) return stored;
  // Formats whose header the engine does not read give what the decoder finds.
  const QImage image = GetImageHolder(IHK_Primary);
  if (image.isNull() || image.dotsPerMeterX() <= 0 || image.dotsPerMeterY() <= 0) return {};
  // The decoder counts in dots per metre and an inch is 0.0254 metres: 11811 gives 299.9994, which
  // is rounded to 300.
  return QSize(qRound(image.dotsPerMeterX() * 0.0254), qRound(image.dotsPerMeterY() * 0.0254));
}

// Stores the same pixels with another resolution. The page size in pixels stays, so the blocks
// need no change.
void CPageTemplate::SetResolution(int dpi) {
  Live();
  if (dpi < 72 || dpi > 1200) Qel::GenerateInternalError();
  // Encoding again is skipped if both directions already have the value; an image of 300x200 dpi
  // set to 300 is still rewritten.
  if (!m_row.imageId || GetResolution() == QSize(dpi, dpi)) return;
  const QImage image = GetImageHolder(IHK_Primary);
  if (image.isNull()) throw Qel::CError("ERR_EN_CANT_SAVE_IMAGE", {GetImageFormat().Q(), QString()});
  CDefinitionChange change;
  PutImage(change, image, QSize(dpi, dpi));
  Live().Change(change);
}

// ---- page-analysis parameters

Qel::CPtr<FormLayout::IPageAnalysisParams> GetPageAnalysisParams(IDocumentTemplate* definition) {
  auto* own = dynamic_cast<CDefinition*>(definition);
  if (!own || own->IsDeleted()) Qel::GenerateInternalError();
  // The object is made from the stored text, so changes to it reach the definition through
  // SetPageAnalysisParams.
  return PageAnalysisParamsFromText(own->DefinitionRow().pageAnalysis);
}

void SetPageAnalysisParams(IDocumentTemplate* definition, FormLayout::IPageAnalysisParams* params) {
  auto* own = dynamic_cast<CDefinition*>(definition);
  if (!own || own->IsDeleted() || !params) Qel::GenerateInternalError();
  CDefinitionRow row = own->DefinitionRow();
  // The stored text is parsed and written out again before the comparison below, so a difference
  // in how it was written does not count as a change, just one in the settings.
  row.pageAnalysis = PageAnalysisParamsToText(*params);
  // Defaults stay stored as they were: an old definition reads the same either way.
  if (PageAnalysisParamsToText(*PageAnalysisParamsFromText(own->DefinitionRow().pageAnalysis)) == row.pageAnalysis)
    return;
  own->ChangeDefinitionRow(row);
}

namespace {

// The engine's own objects offer each of these interfaces; an object that does not was made outside the engine.
template <class Interface, class Object>
Interface* EngineInterface(Object* object) {
  // A null object fails here too, as dynamic_cast gives null for it. The pointer returned takes no
  // ownership, so the caller must keep the object alive while using it.
  auto* offered = dynamic_cast<Interface*>(object);
  if (!offered) Qel::GenerateInternalError();
  return offered;
}

}  // namespace

// This and the functions like it below reach further interfaces of an object that its public
// interface does not offer.
IPageTemplateImage* PageTemplateImage(IPageTemplate* page) { return EngineInterface<IPageTemplateImage>(page); }

ITemplateBlockMoves* BlockMoves(ITemplateBlock* block) { return EngineInterface<ITemplateBlockMoves>(block); }

ITemplateBlocksCreation* BlockCreation(ITemplateBlocks* blocks) {
  return EngineInterface<ITemplateBlocksCreation>(blocks);
}

ITemplateNodeLinks* NodeLinks(ITemplateNode* node) { return EngineInterface<ITemplateNodeLinks>(node); }

ITemplateBlocksInstances* BlockInstances(ITemplateBlocks* blocks) {
  return EngineInterface<ITemplateBlocksInstances>(blocks);
}

// Gives null for a block without a field. A null block is an internal error.
Qel::CPtr<IRecognitionParams> GetRecognitionParams(ITemplateBlock* block) {
  if (!block) Qel::GenerateInternalError();
  const Qel::CPtr<ITemplateNode> field = block->GetField();
  return field ? NodeLinks(field.Get())->GetBlockKind() : nullptr;
}

// Fields and sections are separate classes that each keep the state themselves, so both are tried;
// anything else, null included, is an internal error.
bool IsTemplateNodeExcluded(ITemplateNode* node) {
  if (auto* field = dynamic_cast<CFieldNode*>(node)) return field->IsExcluded();
  if (auto* section = dynamic_cast<CSectionNode*>(node)) return section->IsExcluded();
  Qel::GenerateInternalError();
}

void SetTemplateNodeExcluded(ITemplateNode* node, bool excluded) {
  if (auto* field = dynamic_cast<CFieldNode*>(node))
    field->SetExcluded(excluded);
  else if (auto* section = dynamic_cast<CSectionNode*>(node))
    section->SetExcluded(excluded);
  else
    Qel::GenerateInternalError();
}

}  // namespace FormsController
