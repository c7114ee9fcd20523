// Document definitions: the list of the project, and each definition's sections, page templates, blocks, fields,
// form model, rules, registration parameters and data forms.
//
// A definition keeps the rows of what it holds (read when first asked for) and one object per row, made when first
// asked for and kept while the definition lives, so that an undo that brings a row back brings back the same object.
// Every change is a set of row changes: written in one transaction, then applied to the rows, then reported to the
// collections whose members changed, and its reversal is put on the definition's undo stack.

#include "DefinitionModel.h"
#include "DocumentTree.h"

#include <QScopeGuard>

namespace FormsController {

// A range test: it relies on TNT_Text and TNT_Barcode being the ends of the node types. It does
// not exclude TNT_Document by itself, so CreateNode refuses that one separately.
bool IsValidTemplateNodeType(int type) { return type >= TNT_Text && type <= TNT_Barcode; }

// TBT_Picture is listed here although BlockTypeOfNodeType also gives it for a TNT_Picture node, so
// a true answer does not mean that no node can have a block of this type.
bool IsUnboundBlockType(int blockType) {
  switch (blockType) {
  case TBT_Separator:
  case TBT_Anchor:
  case TBT_StaticText:
  case TBT_Picture:
  case TBT_AnchorBarcode:
  case TBT_Exclusion:
    return true;
  default:
    return false;
  }
}

// Several node types share TBT_Text, so the node type cannot be told back from the block type.
// Sections and documents have no block type and end in the internal error.
int BlockTypeOfNodeType(int nodeType) {
  switch (nodeType) {
  case TNT_Text:
  case TNT_Number:
  case TNT_Date:
  case TNT_Barcode:
    return TBT_Text;
  case TNT_Picture:
    return TBT_Picture;
  case TNT_Checkmark:
    return TBT_Checkmark;
  case TNT_CheckmarkGroup:
    return TBT_CheckmarkGroup;
  case TNT_Group:
    return TBT_Group;
  case TNT_Table:
    return TBT_Table;
  default:
    Qel::GenerateInternalError();
  }
}

namespace DefinitionModel {

// ---- CDefinition

void CDefinition::EnsureLoaded() {
  // The loaded test comes before the deleted one: a definition deleted after it was read still
  // answers from its rows, while one deleted before that can no longer be read. m_loaded is set
  // near the end, so a read that threw is tried again by the next call.
  if (m_loaded) return;
  if (m_deleted) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  CDefinitionContent content = m_context->Store().Definitions().LoadContent(m_named.id);
  for (const auto& r : content.nodes) m_nodes[r.id] = r;
  // An instance repeats a field of the same kind under the same parent that is itself no instance.
  for (const auto& [id, r] : m_nodes) {
    if (!r.linkedNodeId) continue;
    // This runs after the whole node map is filled, since an instance may come before the field it
    // repeats. Requiring linkedNodeId 0 of that field rules out chains: if 12 repeats 7, then 7
    // must repeat nothing.
    auto linked = m_nodes.find(r.linkedNodeId);
    if (linked == m_nodes.end() || linked->second.linkedNodeId || linked->second.nodeType != r.nodeType ||
        linked->second.parentId != r.parentId || r.nodeType == TNT_Section)
      throw Qel::CError("ERR_EN_DEFINITION_DAMAGED", {GetName()});
  }
  for (const auto& r : content.pages) m_pages[r.id] = r;
  for (const auto& r : content.blocks) m_blocks[r.id] = r;
  for (const auto& r : content.formItems) m_formItems[r.id] = r;
  for (const auto& r : content.rules) m_rules[r.id] = r;
  for (const auto& r : content.parameters) m_parameters[r.id] = r;
  for (const auto& r : content.controls) m_controls[r.id] = r;
  // Needs both the nodes and the controls in place, because it looks up each control's field among
  // the nodes.
  DropFieldlessControls();
  // Splitters of blocks the definition does not hold are left out; those of other blocks are kept so that they go
  // with their block, and the table's collections list only what lies inside a table (Members).
  for (const auto& r : content.splitters)
    if (m_blocks.count(r.blockId)) m_splitters[r.id] = r;
  m_imageFormats = std::move(content.imageFormats);
  m_loaded = true;
  // Reading counts as a change of both generations, so a number taken before the definition was
  // loaded does not equal one taken afterwards. Callers that compare generations load first or
  // read the number late.
  ++m_generation;
  ++m_shapeGeneration;
}

// A stored control whose field the definition no longer holds (a file written before deletions took the field's
// controls along, or changed by hand) cannot be shown: it is left out with what it holds, and said so. Its rows go
// from the store with the next change of a form or of the nodes.
void CDefinition::DropFieldlessControls() {
  // First the controls that name a missing field are collected, then whatever lies inside them. A
  // control without a field (0) is not taken by the first step.
  std::set<int64_t> dropped;
  for (const auto& [id, row] : m_controls)
    if (const int64_t field = FormControlFieldId(row); field && !m_nodes.count(field)) dropped.insert(id);
  // Passes are repeated until one adds nothing, because a control may have a smaller id than its
  // parent. With 12 dropped, 9 inside 12 and 5 inside 9, the first pass meets 5 too early and
  // takes only 9; the second takes 5.
  for (bool more = !dropped.empty(); more;) {
    more = false;
    for (const auto& [id, row] : m_controls)
      if (row.parentId && dropped.count(row.parentId) && !dropped.count(id)) {
        dropped.insert(id);
        more = true;
      }
  }
  for (int64_t id : dropped) {
    const CFormControlRow& row = m_controls.at(id);
    const int64_t field = FormControlFieldId(row);
    // Only controls that themselves name a missing field are reported; those that go merely
    // because their parent goes are left out of the messages. The section is named by its number
    // if its own row is missing too.
    if (field && !m_nodes.count(field)) {
      auto section = m_nodes.find(row.sectionId);
      const QString sectionName = section == m_nodes.end() ? QString::number(row.sectionId) : section->second.name;
      const bool caption = (uint32_t(row.key) & FormKeyCaptionBit) != 0;
      m_repairs.Add(Qel::CMessage(caption ? "MSG_EN_FORM_CAPTION_DROPPED" : "MSG_EN_FORM_CONTROL_DROPPED",
                                  Qel::CUnicodeString(sectionName), Qel::CUnicodeString(QString::number(field)),
                                  Qel::CUnicodeString(QString::number(row.id))));
    }
    // The row is copied before the erase, since the reference points into m_controls. Change later
    // deletes the kept rows from the store.
    m_droppedControls[id] = row;
    m_controls.erase(id);
  }
}

// The name is not part of the row that Change writes, so renaming has its own path: the list
// stores it, and a separate undo event keeps the old name. A name that is equal after CheckedName
// makes no undo step.
void CDefinition::SetName(const Qel::CUnicodeString& name) {
  if (m_deleted) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  if (IsLocked() && !IsLockedByCaller()) throw Qel::CError("ERR_EN_OBJECT_LOCKED", {GetName()});
  const QString checked = CheckedName(name);
  if (checked == m_named.name) return;
  if (!m_db) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  // The list goes first. If it throws, the name in memory, the undo stack and the listeners are
  // still as they were.
  m_db->Rename(this, checked);
  const QString old = std::exchange(m_named.name, checked);
  m_undo->AddEvent(Qel::CPtr<IUndoEvent>(new CDefinitionRenameEvent(this, old)).Get());
  m_db->NotifyChanged(this);
}

Qel::CPtr<Qel::IObject> CDefinition::GetDatabase() const {
  return Qel::CPtr<Qel::IObject>(m_deleted || !m_db ? nullptr : static_cast<IDocumentTemplatesDB*>(m_db));
}

namespace {

// A module of a definition, read from and written to the definition's own row: every write is one change of the
// definition, undone like any other.
class CDefinitionScriptUnit : public IScriptUnit {
public:
  // The flag picks which of the two modules the unit stands for. The unit keeps no text or
  // language of its own but reads the definition's row on each call, so several units for one
  // module agree and see an undo at once.
  CDefinitionScriptUnit(CDefinition* definition, bool rules) : m_definition(definition), m_rules(rules) {}
  Qel::CUnicodeString GetName() const override { return m_rules ? RulesScriptModuleName : ExportScriptModuleName; }
  Qel::CUnicodeString GetLanguage() const override {
    const QString& language = Language(m_definition->DefinitionRow());
    return language.isEmpty() ? QStringLiteral("JScript") : language;
  }
  void SetLanguage(const Qel::CUnicodeString& language) override {
    // A copy of the row is edited, not the row itself: Change needs the old and the new state side
    // by side to write and to reverse the step.
    CDefinitionRow row = m_definition->DefinitionRow();
    // The default is kept as none, so that a module nobody wrote stores nothing.
    Language(row) = language.Q().compare(QLatin1String("JScript"), Qt::CaseInsensitive) == 0 ? QString() : language.Q();
    m_definition->ChangeDefinitionRow(row);
  }
  Qel::CUnicodeString GetText() const override { return Text(m_definition->DefinitionRow()); }
  void SetText(const Qel::CUnicodeString& text) override {
    CDefinitionRow row = m_definition->DefinitionRow();
    Text(row) = text.Q();
    m_definition->ChangeDefinitionRow(row);
  }
  bool Check(Qel::CArray<Qel::CUnicodeString>& errors, Qel::CArray<Qel::CUnicodeString>& texts) const override {
    return CheckScriptModuleText(GetName().Q(), GetLanguage().Q(), GetText().Q(), errors, texts);
  }

private:
  const QString& Text(const CDefinitionRow& row) const { return m_rules ? row.rulesModule : row.exportModule; }
  QString& Text(CDefinitionRow& row) const { return m_rules ? row.rulesModule : row.exportModule; }
  const QString& Language(const CDefinitionRow& row) const {
    return m_rules ? row.rulesModuleLanguage : row.exportModuleLanguage;
  }
  QString& Language(CDefinitionRow& row) const { return m_rules ? row.rulesModuleLanguage : row.exportModuleLanguage; }

  Qel::CPtr<CDefinition> m_definition;
  bool m_rules;
};

class CDefinitionScriptUnits : public IScriptUnits {
public:
  explicit CDefinitionScriptUnits(CDefinition* definition) : m_definition(definition) {}
  int GetCount() const override { return 2; }
  // Index 0 is the rules module and 1 the export module. A new unit is made for each call, so two
  // answers for the same index are different objects and must not be compared by address.
  Qel::CPtr<IScriptUnit> GetAt(int index) const override {
    if (index < 0 || index > 1) Qel::GenerateInternalError();
    return Qel::MakeObject<CDefinitionScriptUnit>(m_definition.Get(), index == 0);
  }
  Qel::CPtr<IScriptUnit> FindByName(const Qel::CUnicodeString& name) const override {
    for (int i = 0; i < GetCount(); ++i) {
      Qel::CPtr<IScriptUnit> unit = GetAt(i);
      if (unit->GetName().Q().compare(name.Q(), Qt::CaseInsensitive) == 0) return unit;
    }
    return nullptr;
  }

private:
  Qel::CPtr<CDefinition> m_definition;
};

}  // namespace

Qel::CPtr<IScriptUnits> CDefinition::GetScriptUnits() { return Qel::MakeObject<CDefinitionScriptUnits>(this); }

namespace {

// The profiles read from and written to the definition's row as a whole, so that every write is one change of the
// definition (stored, undone and copied with it).
class CDefinitionExportProfiles : public IExportProfiles {
public:
  explicit CDefinitionExportProfiles(CDefinition* definition) : m_definition(definition) {}
  int GetCount() const override { return int(Read().size()); }
  // The profile is built from the text in the row. Editing the answered object therefore leaves
  // the definition unchanged until the object is handed to Replace.
  Qel::CPtr<IExportOptions> GetAt(int index) const override {
    const std::vector<Qel::CPtr<IExportOptions>> profiles = Read();
    if (index < 0 || index >= int(profiles.size())) Qel::GenerateInternalError();
    return profiles[size_t(index)];
  }
  void Insert(int index, IExportOptions* profile) override {
    std::vector<Qel::CPtr<IExportOptions>> profiles = Read();
    // -1 means at the end. With 3 profiles it becomes 3, and 0 to 3 are accepted, while 4 is an
    // internal error.
    if (index == -1) index = int(profiles.size());
    if (index < 0 || index > int(profiles.size())) Qel::GenerateInternalError();
    // Checked before the insertion, so a full list is refused without the row being touched.
    // Replace needs no such test because the count stays the same.
    if (int(profiles.size()) >= MaxExportProfiles)
      throw Qel::CError("ERR_EN_TOO_MANY_EXPORT_PROFILES", {Qel::CUnicodeString::FromInt(MaxExportProfiles)});
    profiles.insert(profiles.begin() + index, Copy(profile));
    Write(profiles);
  }
  void Replace(int index, IExportOptions* profile) override {
    std::vector<Qel::CPtr<IExportOptions>> profiles = Read();
    if (index < 0 || index >= int(profiles.size())) Qel::GenerateInternalError();
    profiles[size_t(index)] = Copy(profile);
    Write(profiles);
  }
  void Remove(int index) override {
    std::vector<Qel::CPtr<IExportOptions>> profiles = Read();
    if (index < 0 || index >= int(profiles.size())) Qel::GenerateInternalError();
    profiles.erase(profiles.begin() + index);
    Write(profiles);
  }

private:
  // The whole list is parsed from the row on each use and written back whole by Write. There is no
  // second copy that could fall behind after an undo.
  std::vector<Qel::CPtr<IExportOptions>> Read() const {
    return ExportProfilesFromText(m_definition->DefinitionRow().exportProfiles);
  }
  void Write(const std::vector<Qel::CPtr<IExportOptions>>& profiles) {
    CDefinitionRow row = m_definition->DefinitionRow();
    row.exportProfiles = ExportProfilesToText(profiles);
    m_definition->ChangeDefinitionRow(row);
  }
  // A null profile ends here, before the list is written. The duplicate also keeps the caller's
  // object out of the list.
  static Qel::CPtr<IExportOptions> Copy(IExportOptions* profile) {
    if (!profile) Qel::GenerateInternalError();
    return Qel::CheckedCast<IExportOptions>(Qel::DuplicateObject(*profile));
  }

  Qel::CPtr<CDefinition> m_definition;
};

}  // namespace

Qel::CPtr<IExportProfiles> CDefinition::GetExportProfiles() {
  if (m_deleted) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  return Qel::MakeObject<CDefinitionExportProfiles>(this);
}

// m_row serves as the state before the change, so the caller should start from a copy of the
// current DefinitionRow; a stale copy would write back old values of the other settings.
void CDefinition::ChangeDefinitionRow(const CDefinitionRow& row) {
  CDefinitionChange change;
  change.Update(m_row, row);
  Change(change);
}

// The root is made once and kept, so repeated calls answer the same object, and Detach can reach
// it later.
Qel::CPtr<IFormModelDef> CDefinition::GetFormModel() {
  EnsureLoaded();
  if (!m_formRoot) m_formRoot = Qel::MakeObject<CFormModelRoot>(this);
  return Qel::CPtr<IFormModelDef>(m_formRoot.Get());
}

Qel::CPtr<IFormLayouts> CDefinition::GetFormLayouts() {
  EnsureLoaded();
  if (!m_layouts) m_layouts = Qel::MakeObject<CFormLayouts>(this);
  return Qel::CPtr<IFormLayouts>(m_layouts.Get());
}

// Answers the one collection object for a key, making it when first asked for. m_collections owns
// the object, while m_collectionParts keeps a plain pointer to its base for reports and Detach.
// The static_cast is not checked: a key of one kind must be asked for with the same T each time.
template <class T>
T* CDefinition::Collection(const CCollectionKey& key) {
  EnsureLoaded();
  auto it = m_collectionParts.find(key);
  if (it != m_collectionParts.end()) return static_cast<T*>(it->second);
  auto collection = Qel::MakeObject<T>(this, key);
  m_collections[key] = Qel::CPtr<Qel::IObject>(static_cast<Qel::IObject*>(collection.Get()));
  m_collectionParts[key] = collection.Get();
  return collection.Get();
}

namespace {
// Picks the rows that pass the test and sorts them by position. The map is walked in id order and
// the sort is stable, so equal positions fall back to the id: ids 4, 7 and 9 at positions 1, 0 and
// 1 come out as 7, 4, 9.
template <class TRow>
std::vector<int64_t> Ordered(const std::map<int64_t, TRow>& rows, const std::function<bool(const TRow&)>& member) {
  std::vector<const TRow*> found;
  for (const auto& [id, row] : rows)
    if (member(row)) found.push_back(&row);
  std::stable_sort(found.begin(), found.end(), [](const TRow* a, const TRow* b) { return a->position < b->position; });
  std::vector<int64_t> ids;
  ids.reserve(found.size());
  for (const TRow* row : found) ids.push_back(row->id);
  return ids;
}
}  // namespace

// The ids are worked out from the rows on each call and not remembered, so collections follow a
// change without being updated. This is also why Change can compare the lists before and after it
// applies the rows.
std::vector<int64_t> CDefinition::Members(const CCollectionKey& key) {
  EnsureLoaded();
  const int64_t owner = key.owner;
  switch (key.kind) {
  case TCollection::Nodes:
    // Instances are reached through the field they repeat, not among their parent's nodes.
    return Ordered<CNodeRow>(m_nodes, [&](const CNodeRow& r) { return r.parentId == owner && !r.linkedNodeId; });
  case TCollection::Pages:
    return Ordered<CPageTemplateRow>(m_pages, [&](const CPageTemplateRow& r) { return r.sectionId == owner; });
  // The pages run section by section, in the order of the sections and then of the pages in each.
  // The owner of the key plays no part.
  case TCollection::AllPages: {
    std::vector<int64_t> all;
    for (int64_t section : Members({TCollection::Nodes, 0})) {
      const std::vector<int64_t> pages = Members({TCollection::Pages, section});
      all.insert(all.end(), pages.begin(), pages.end());
    }
    return all;
  }
  // Only blocks that lie directly on the page; a block inside another is listed by ChildBlocks
  // under its parent.
  case TCollection::Blocks:
    return Ordered<CBlockRow>(m_blocks,
                              [&](const CBlockRow& r) { return r.pageTemplateId == owner && r.parentBlockId == 0; });
  case TCollection::ChildBlocks:
    return Ordered<CBlockRow>(m_blocks, [&](const CBlockRow& r) { return r.parentBlockId == owner; });
  case TCollection::FormItems:
    return Ordered<CFormItemRow>(m_formItems, [](const CFormItemRow&) { return true; });
  case TCollection::Rules:
    return Ordered<CRuleDefRow>(m_rules, [&](const CRuleDefRow& r) { return r.ownerNodeId == owner; });
  case TCollection::Parameters:
    return Ordered<CRegistrationParameterRow>(m_parameters, [](const CRegistrationParameterRow&) { return true; });
  case TCollection::VerticalSplitters:
  case TCollection::HorizontalSplitters: {
    // Only a table's splitters that lie within its extent count: a stored row is not trusted to.
    auto block = m_blocks.find(owner);
    if (block == m_blocks.end() || block->second.blockType != TBT_Table) return {};
    QRect bounds;
    for (const QRect& r : block->second.region) bounds |= r;
    const bool vertical = key.kind == TCollection::VerticalSplitters;
    return Ordered<CTableSplitterRow>(m_splitters, [&](const CTableSplitterRow& r) {
      if (r.blockId != owner || r.vertical != vertical) return false;
      // Both edges count. The far edge is left plus width because QRect::right() would be one
      // less: a table at 100 with width 50 admits positions 100 to 150.
      return vertical ? r.position >= bounds.left() && r.position <= bounds.left() + bounds.width()
                      : r.position >= bounds.top() && r.position <= bounds.top() + bounds.height();
    });
  }
  }
  return {};
}

// The objects are searched before the rows, so an id whose object was once made keeps answering it
// even when its row is gone. Null comes back only when there is neither an object nor a row.
template <class TObject, class TRow>
TObject* CDefinition::ObjectOf(std::map<int64_t, Qel::CPtr<TObject>>& objects, const std::map<int64_t, TRow>& rows,
                               int64_t id) {
  auto it = objects.find(id);
  if (it != objects.end()) return it->second.Get();
  auto row = rows.find(id);
  if (row == rows.end()) return nullptr;
  auto object = Qel::MakeObject<TObject>(this, row->second);
  objects[id] = object;
  return object.Get();
}

ITemplateNode* CDefinition::Node(int64_t id) {
  EnsureLoaded();
  auto row = m_nodes.find(id);
  if (row == m_nodes.end()) {
    // A node that was deleted is still the same object for whoever holds it.
    if (auto s = m_sectionObjects.find(id); s != m_sectionObjects.end()) return s->second.Get();
    if (auto f = m_fieldObjects.find(id); f != m_fieldObjects.end()) return f->second.Get();
    return nullptr;
  }
  // The node type decides which map holds the object, as sections and fields are different
  // classes. Both are built from the same map of rows.
  if (row->second.nodeType == TNT_Section) return ObjectOf(m_sectionObjects, m_nodes, id);
  return ObjectOf(m_fieldObjects, m_nodes, id);
}

// Answers null for the id of a field as well as for an unknown one, because the cast fails on
// anything that is not a section.
CSectionNode* CDefinition::Section(int64_t id) { return dynamic_cast<CSectionNode*>(Node(id)); }
// Unlike Node, this accessor and the ones below do not load the definition. On one not yet loaded
// they would find no row, so the caller must have loaded it.
CPageTemplate* CDefinition::Page(int64_t id) { return ObjectOf(m_pageObjects, m_pages, id); }
CTemplateBlock* CDefinition::Block(int64_t id) { return ObjectOf(m_blockObjects, m_blocks, id); }
CFormModelItem* CDefinition::FormItem(int64_t id) { return ObjectOf(m_itemObjects, m_formItems, id); }
CRuleDef* CDefinition::Rule(int64_t id) { return ObjectOf(m_ruleObjects, m_rules, id); }
CRegistrationParameterDef* CDefinition::Parameter(int64_t id) { return ObjectOf(m_parameterObjects, m_parameters, id); }
CTableSplitter* CDefinition::Splitter(int64_t id) { return ObjectOf(m_splitterObjects, m_splitters, id); }

// Lets code that knows just a kind and an id reach the object. AllPages shares its objects with
// Pages, and both splitter kinds share one map.
Qel::IObject* CDefinition::Element(TCollection kind, int64_t id) {
  switch (kind) {
  case TCollection::Nodes:
    return Node(id);
  case TCollection::Pages:
  case TCollection::AllPages:
    return Page(id);
  case TCollection::Blocks:
  case TCollection::ChildBlocks:
    return Block(id);
  case TCollection::FormItems:
    return FormItem(id);
  case TCollection::Rules:
    return Rule(id);
  case TCollection::Parameters:
    return Parameter(id);
  case TCollection::VerticalSplitters:
  case TCollection::HorizontalSplitters:
    return Splitter(id);
  }
  return nullptr;
}

// The type is used as an index, so the names must stand in the order of the node types, and the
// type must already have been checked, as CreateNode does. Case is ignored and gaps are filled:
// with Text1 and text3 in use, the answer is Text2.
QString CDefinition::UniqueNodeName(int type) {
  static const char* const bases[] = {"Text",  "Number",  "Date",  "Picture",  "Checkmark", "CheckmarkGroup",
                                      "Group", "Section", "Table", "Document", "Barcode"};
  const QString base = QLatin1String(bases[type]);
  std::set<QString> used;
  for (const auto& [id, row] : m_nodes) used.insert(row.name.toLower());
  for (int n = 1;; ++n) {
    const QString name = base + QString::number(n);
    if (!used.count(name.toLower())) return name;
  }
}

// These specializations let ApplyRow choose the map from the type of the row at compile time. A
// new kind of row needs one here, and a branch in ApplyRow if it has objects to bring up to date.
template <>
std::map<int64_t, CNodeRow>& CDefinition::RowsOf<CNodeRow>() {
  return m_nodes;
}
template <>
std::map<int64_t, CPageTemplateRow>& CDefinition::RowsOf<CPageTemplateRow>() {
  return m_pages;
}
template <>
std::map<int64_t, CBlockRow>& CDefinition::RowsOf<CBlockRow>() {
  return m_blocks;
}
template <>
std::map<int64_t, CFormItemRow>& CDefinition::RowsOf<CFormItemRow>() {
  return m_formItems;
}
template <>
std::map<int64_t, CRuleDefRow>& CDefinition::RowsOf<CRuleDefRow>() {
  return m_rules;
}
template <>
std::map<int64_t, CRegistrationParameterRow>& CDefinition::RowsOf<CRegistrationParameterRow>() {
  return m_parameters;
}
template <>
std::map<int64_t, CFormControlRow>& CDefinition::RowsOf<CFormControlRow>() {
  return m_controls;
}
template <>
std::map<int64_t, CTableSplitterRow>& CDefinition::RowsOf<CTableSplitterRow>() {
  return m_splitters;
}

namespace {
// Objects that were never asked for are not made here; they will start from the current row. A
// null row tells an existing object that its row is gone.
template <class TObject, class TRow>
void SyncObject(std::map<int64_t, Qel::CPtr<TObject>>& objects, int64_t id, const TRow* row) {
  auto it = objects.find(id);
  if (it != objects.end()) it->second->Sync(row);
}
}  // namespace

// Brings one stored change into memory: the row, its object if there is one, and the keys of the
// collections concerned. Form controls have no branch here, as Change rebuilds their forms
// afterwards.
template <class T>
void CDefinition::ApplyRow(const CRowChange<T>& change, std::set<CCollectionKey>& keys, CChangedRows& changed) {
  if constexpr (std::is_same_v<T, CDefinitionRow>) {
    // The definition's own row is a single member and not in a map, so there is nothing to insert,
    // erase or look up.
    if (change.after) m_row = *change.after;
  } else {
    auto& rows = RowsOf<T>();
    // An insertion has only the state after, a deletion only the one before, and an update has
    // both. One of them must be present for the id to be read.
    const int64_t id = change.after ? change.after->id : change.before->id;
    if (change.before) rows.erase(id);
    if (change.after) rows[id] = *change.after;
    // Only updates are noted as changed. Insertions and deletions show up when the member lists
    // before and after are compared.
    if (change.before && change.after) changed[TableIndex<T>()].insert(id);
    const T* now = change.after ? &*change.after : nullptr;
    if constexpr (std::is_same_v<T, CNodeRow>) {
      SyncObject(m_fieldObjects, id, now);
      SyncObject(m_sectionObjects, id, now);
    } else if constexpr (std::is_same_v<T, CPageTemplateRow>) {
      SyncObject(m_pageObjects, id, now);
    } else if constexpr (std::is_same_v<T, CBlockRow>) {
      SyncObject(m_blockObjects, id, now);
    } else if constexpr (std::is_same_v<T, CFormItemRow>) {
      SyncObject(m_itemObjects, id, now);
    } else if constexpr (std::is_same_v<T, CRuleDefRow>) {
      SyncObject(m_ruleObjects, id, now);
    } else if constexpr (std::is_same_v<T, CRegistrationParameterRow>) {
      SyncObject(m_parameterObjects, id, now);
    } else if constexpr (std::is_same_v<T, CTableSplitterRow>) {
      SyncObject(m_splitterObjects, id, now);
    }
  }
  // Both states give keys, since a row that moved concerns two collections: a node going from
  // parent 4 to parent 6 is removed from one and added to the other.
  if (change.before) AddKeys(*change.before, keys);
  if (change.after) AddKeys(*change.after, keys);
}

// The path for changes of rows. The store is written before the memory: if Apply throws, the rows,
// the undo stack and the listeners have seen nothing. The change is taken by reference because the
// caller's rows may carry other keys afterwards, which CreateNode and CopySection read.
void CDefinition::Change(CDefinitionChange& change) {
  // Definitions, like their reports, belong to the UI thread.
  if (!IsUIThread()) Qel::GenerateInternalError();
  if (m_deleted) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  if (IsLocked() && !IsLockedByCaller()) throw Qel::CError("ERR_EN_OBJECT_LOCKED", {GetName()});
  if (change.IsEmpty()) return;
  EnsureLoaded();
  // The members of every collection before the change, for the reports.
  std::set<CCollectionKey> touched{{TCollection::FormItems, 0}};
  for (const CAnyRowChange& row : change.rows)
    std::visit(
        [&](const auto& c) {
          if (c.before) AddKeys(*c.before, touched);
          if (c.after) AddKeys(*c.after, touched);
        },
        row);
  // The list of form items is recorded whether or not a row names it, because a changed section
  // adds its key further down. Without the earlier list, the old items would all be reported as
  // added.
  std::map<CCollectionKey, std::vector<int64_t>> before;
  for (const CCollectionKey& key : touched) before[key] = Members(key);

  // The stored rows of controls left out on reading go with the first change that writes a form or takes nodes away,
  // in its transaction; no undo step brings them back.
  bool touchesForms = false;
  for (const CAnyRowChange& row : change.rows)
    std::visit(
        [&](const auto& c) {
          using T = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<T, CRowChange<CFormControlRow>>) touchesForms = true;
          if constexpr (std::is_same_v<T, CRowChange<CNodeRow>>)
            if (!c.after) touchesForms = true;
        },
        row);
  // Marks where the caller's rows end, so that the rows appended below can be cut off again.
  const size_t ownRows = change.rows.size();
  if (touchesForms)
    for (const auto& [id, row] : m_droppedControls) change.Delete(row);
  bool droppedWritten = false;
  {
    // The caller's change keeps only its own rows, written or not.
    const auto ownRowsOnly = qScopeGuard([&] {
      // Must be read before the erase, which makes the two counts equal again.
      droppedWritten = change.rows.size() != ownRows;
      change.rows.erase(change.rows.begin() + std::ptrdiff_t(ownRows), change.rows.end());
    });
    m_context->Store().Definitions().Apply(change);
  }
  // Reached only when Apply returned. After a failed write the dropped rows stay listed and go
  // along with the next suitable change.
  if (droppedWritten) m_droppedControls.clear();

  // Only the formats are remembered here, under the same keys that the page rows use. copiedImages
  // holds what a copied section brought from another file.
  if (change.image) m_imageFormats[change.imageKey] = change.image->format;
  for (const auto& [key, image] : change.copiedImages) m_imageFormats[key] = image.format;
  std::set<CCollectionKey> keys;
  CChangedRows changed;
  bool definitionChanged = false;
  bool shapeChanged = false;
  std::set<int64_t> formSections;
  for (const CAnyRowChange& row : change.rows)
    std::visit(
        [&](const auto& c) {
          using T = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<T, CRowChange<CDefinitionRow>>) definitionChanged = true;
          // Counts as a change of shape: a node that comes or goes, or one with another parent,
          // type, position, count limit, link or instance index. A new name or flag moves only
          // m_generation; a move from position 2 to 3 moves m_shapeGeneration as well.
          if constexpr (std::is_same_v<T, CRowChange<CNodeRow>>)
            if (!c.before || !c.after || c.before->parentId != c.after->parentId ||
                c.before->nodeType != c.after->nodeType || c.before->position != c.after->position ||
                c.before->minCount != c.after->minCount || c.before->maxCount != c.after->maxCount ||
                c.before->linkedNodeId != c.after->linkedNodeId || c.before->instanceIndex != c.after->instanceIndex)
              shapeChanged = true;
          if constexpr (std::is_same_v<T, CRowChange<CFormControlRow>>)
            formSections.insert(c.after ? c.after->sectionId : c.before->sectionId);
          ApplyRow(c, keys, changed);
        },
        row);
  // This makes a prepared test document out of date, since its stored number no longer equals
  // m_generation.
  ++m_generation;
  if (shapeChanged) ++m_shapeGeneration;
  // A section's counts are also those of its form-model item.
  for (const auto& [id, item] : m_formItems)
    if (item.sectionId && changed[TableIndex<CNodeRow>()].count(item.sectionId)) {
      changed[TableIndex<CFormItemRow>()].insert(id);
      keys.insert({TCollection::FormItems, 0});
    }
  // Forms whose rows changed other than through their own controls (undo, a deleted section) are rebuilt.
  for (int64_t section : formSections) {
    auto form = m_forms.find(section);
    // A form that was not opened will read the rows when it is. The form being saved is skipped
    // because the rows have just been taken from it, and rebuilding it would replace controls
    // during their own change.
    if (form == m_forms.end() || section == m_savingForm) continue;
    std::vector<CFormControlRow> rows;
    for (const auto& [id, row] : m_controls)
      if (row.sectionId == section) rows.push_back(row);
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.position < b.position; });
    RestoreStoredForm(form->second.Get(), rows);
  }

  // The reversal is taken after the guard has cut off the rows of dropped controls, so undo does
  // not bring them back. It goes on the stack before the reports: a listener that makes a change
  // of its own then puts its step on top of this one.
  Qel::CPtr<IUndoEvent> undo(new CDefinitionChangeEvent(this, change.Reversed()));
  m_undo->AddEvent(undo.Get());

  // Reports, each computed before any is delivered: a sink that changes the definition sends its own.
  struct CReport {
    // Null stands for the list of all pages of the definition, which is reported through
    // m_pageNotifier and not through a collection object.
    CCollectionBase* collection;
    std::vector<int64_t> before, after;
    // A reference into the local set of changed rows, which outlives the reports and is not
    // altered once they are being built.
    const std::set<int64_t>& changed;
  };
  std::vector<CReport> reports;
  for (const CCollectionKey& key : keys) {
    std::vector<int64_t> old = before[key];
    if (key.kind == TCollection::AllPages) {
      if (m_pageNotifier.HasSinks())
        reports.push_back({nullptr, std::move(old), Members(key), changed[TableOf(key.kind)]});
      continue;
    }
    // A collection nobody has asked for has no entry, and one without listeners is passed over, so
    // their member lists are not worked out a second time.
    auto part = m_collectionParts.find(key);
    if (part != m_collectionParts.end() && part->second->HasSinks())
      reports.push_back({part->second, std::move(old), Members(key), changed[TableOf(key.kind)]});
  }
  for (CReport& report : reports) {
    if (report.collection) {
      report.collection->Fire(report.before, report.after, report.changed);
      continue;
    }
    // Sorts the pages by comparing the two lists. With 3 and 5 before, 5 and 8 after and 5 among
    // the changed ones, 3 is removed, 8 is added and 5 is changed. A page that was just added is
    // not reported as changed too.
    CCollectionNotifier<IPageTemplate>::CElements added, removed, changedPages;
    const std::set<int64_t> was(report.before.begin(), report.before.end()),
        is(report.after.begin(), report.after.end());
    for (int64_t id : report.before)
      if (!is.count(id)) removed.Add(Qel::CPtr<IPageTemplate>(Page(id)));
    for (int64_t id : report.after) {
      if (!was.count(id))
        added.Add(Qel::CPtr<IPageTemplate>(Page(id)));
      else if (report.changed.count(id))
        changedPages.Add(Qel::CPtr<IPageTemplate>(Page(id)));
    }
    m_pageNotifier.FireChanged(static_cast<IDocumentTemplate*>(this), added, removed, changedPages);
  }
  // Sent to the list last, and only when the definition's own row was among the changes; changes
  // of its nodes or pages do not cause it.
  if (definitionChanged && m_db) m_db->NotifyChanged(this);
}

// Builds a section's form from its stored controls in position order when it is first asked for,
// and answers the same root afterwards. Change keeps an opened form in step with the rows.
Qel::CPtr<IFormControl> CDefinition::SectionForm(int64_t sectionId) {
  EnsureLoaded();
  auto it = m_forms.find(sectionId);
  if (it != m_forms.end()) return it->second;
  std::vector<CFormControlRow> rows;
  for (const auto& [id, row] : m_controls)
    if (row.sectionId == sectionId) rows.push_back(row);
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.position < b.position; });
  auto keeper = Qel::MakeObject<CSectionFormKeeper>(this, sectionId);
  Qel::CPtr<IFormControl> root = CreateStoredForm(rows, keeper.Get());
  // The keeper is held beside its form, so it stays alive as long as the definition keeps the
  // form, and Detach can reach it.
  m_formKeepers[sectionId] = keeper;
  m_forms[sectionId] = root;
  return root;
}

// Writes the form as a whole: the section's old control rows are deleted and those read from the
// current form inserted, in one change and so one undo step. The form must have been opened
// through SectionForm.
void CDefinition::SaveSectionForm(int64_t sectionId) {
  auto form = m_forms.find(sectionId);
  if (form == m_forms.end()) Qel::GenerateInternalError();
  CDefinitionChange change;
  for (const auto& [id, row] : m_controls)
    if (row.sectionId == sectionId) change.Delete(row);
  for (const CFormControlRow& row : StoredFormRows(form->second.Get(), m_named.id, sectionId, m_newKey))
    change.Insert(row);
  // Tells Change not to rebuild this form from the rows it has just supplied. The guard resets the
  // mark even when Change throws; left set, it would keep a later undo from reaching the opened
  // form.
  m_savingForm = sectionId;
  const auto saved = qScopeGuard([this] { m_savingForm = 0; });
  Change(change);
}

Qel::CPtr<IDocument> CDefinition::GetTestDocument() {
  if (m_deleted) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  // Loading comes first because it raises m_generation; the number passed on below must be the one
  // that stays valid until the next change.
  EnsureLoaded();
  if (!m_testDocument) m_testDocument = std::make_unique<CDefinitionTestDocument>(m_context.Get());
  return m_testDocument->Document(this, m_generation);
}

void CDefinition::PrepareTestDocument(Qel::CArray<Qel::CUnicodeString>& errors,
                                      Qel::CArray<Qel::CUnicodeString>& warnings) {
  if (m_deleted) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  // Stricter than GetTestDocument: the preparation is refused away from the UI thread before the
  // test document object is even made.
  if (!IsUIThread()) Qel::GenerateInternalError();
  EnsureLoaded();
  if (!m_testDocument) m_testDocument = std::make_unique<CDefinitionTestDocument>(m_context.Get());
  m_testDocument->Prepare(
      this, [this] { return m_generation; }, errors, warnings);
}

void CDefinition::Detach() {
  // The test document goes with the definition object (a deleted definition, a closed project).
  m_testDocument.reset();
  // The objects are told, not destroyed: others may still hold them, and the maps keep their
  // references. The keepers of the forms are treated in the same way.
  auto detach = [](auto& objects) {
    for (auto& [id, object] : objects) object->Detach();
  };
  detach(m_fieldObjects);
  detach(m_sectionObjects);
  detach(m_pageObjects);
  detach(m_blockObjects);
  detach(m_itemObjects);
  detach(m_ruleObjects);
  detach(m_parameterObjects);
  detach(m_splitterObjects);
  detach(m_formKeepers);
  for (auto& [key, part] : m_collectionParts) part->Detach();
  if (m_formRoot) m_formRoot->Detach();
  if (m_layouts) m_layouts->Detach();
  m_pageNotifier.Clear();
  m_undo->Clear();
}

// ---- nodes

Qel::CPtr<ITemplateNode> CTemplateNodes::FindById(int64_t id) const {
  CDefinition& definition = Live();
  auto row = definition.Nodes().find(id);
  if (row == definition.Nodes().end()) return nullptr;
  // Only this collection and what lies below it.
  for (int64_t at = id; at != 0;) {
    // Climbs from the node through its parents until one lies directly under this collection's
    // owner. With owner 4, node 9 under 6 and 6 under 4, the second step finds it. For the top
    // collection the owner is 0, which a section's parent equals. Instances are found too,
    // although Members does not list them.
    const CNodeRow& r = definition.Nodes().at(at);
    if (r.parentId == m_key.owner) return Qel::CPtr<ITemplateNode>(definition.Node(id));
    at = r.parentId;
  }
  return nullptr;
}

Qel::CPtr<ITemplateNode> CTemplateNodes::FindByName(const Qel::CUnicodeString& name) const {
  CDefinition& definition = Live();
  const QString wanted = name.Q();
  // Breadth first, so that the nearest node of the name is found.
  std::vector<int64_t> level = Members();
  // Each level is searched in order before its children, so of two nodes with the same name on one
  // level the earlier in position wins. Instances are not found by name, because Members leaves
  // them out.
  while (!level.empty()) {
    std::vector<int64_t> next;
    for (int64_t id : level) {
      if (definition.Nodes().at(id).name.compare(wanted, Qt::CaseInsensitive) == 0)
        return Qel::CPtr<ITemplateNode>(definition.Node(id));
      const std::vector<int64_t> children = definition.Members({TCollection::Nodes, id});
      next.insert(next.end(), children.begin(), children.end());
    }
    level = std::move(next);
  }
  return nullptr;
}

// The top level takes sections and nothing else, and sections go nowhere else. Below that, only
// sections, groups, tables and checkmark groups can hold nodes. An empty name is replaced by a
// generated one, while a given one goes through CheckedName.
Qel::CPtr<ITemplateNode> CTemplateNodes::CreateNode(int type, const Qel::CUnicodeString& name) {
  CDefinition& definition = Live();
  if (!IsValidTemplateNodeType(type) || type == TNT_Document) Qel::GenerateInternalError();
  if (m_key.owner == 0) {
    if (type != TNT_Section) Qel::GenerateInternalError();
  } else {
    const int container = definition.Nodes().at(m_key.owner).nodeType;
    if (type == TNT_Section || (container != TNT_Section && container != TNT_Group && container != TNT_Table &&
                                container != TNT_CheckmarkGroup))
      Qel::GenerateInternalError();
  }
  CNodeRow row;
  row.id = definition.NewKey();
  row.definitionId = definition.GetId();
  row.parentId = m_key.owner;
  row.nodeType = type;
  row.name = name.IsEmpty() ? definition.UniqueNodeName(type) : CheckedName(name);
  // The count before the insertion, which puts the new node behind the present ones.
  row.position = GetCount();
  CDefinitionChange change;
  // The node must be the first row of the change, since the return statement reads its key from
  // there.
  change.Insert(row);
  // A section gets its form-model item in the same change, so the two are written together and one
  // undo takes both back.
  if (type == TNT_Section) {
    CFormItemRow item;
    item.id = definition.NewKey();
    item.definitionId = definition.GetId();
    item.itemType = FMI_Section;
    item.sectionId = row.id;
    item.position = int(definition.FormItems().size());
    change.Insert(item);
  }
  definition.Change(change);
  // The change now holds the stored key of the node.
  return Qel::CPtr<ITemplateNode>(definition.Node(std::get<CRowChange<CNodeRow>>(change.rows.front()).after->id));
}

// First works out sets of ids that go, then turns them into one change. Since they are sets, a row
// reached in several ways, such as a listed field inside a listed section, is deleted once.
// Nothing is altered before the final Change, so the references into the rows stay good until
// then.
void CTemplateNodes::DeleteNodes(const Qel::CArray<Qel::CPtr<ITemplateNode>>& nodes) {
  CDefinition& definition = Live();
  const auto& rows = definition.Nodes();
  std::set<int64_t> listed;
  for (const auto& n : nodes) {
    // Each node must be alive, belong to this definition and lie in or below this collection; a
    // single one that does not stops the whole deletion before anything is collected.
    if (!n || n->IsDeleted() || n->GetDocumentTemplate().Get() != static_cast<IDocumentTemplate*>(&definition) ||
        !FindById(n->GetId()))
      Qel::GenerateInternalError();
    listed.insert(n->GetId());
  }
  std::set<int64_t> nodesGone, pagesGone, blocksGone;
  // Instances need their own search by linkedNodeId, because Members does not list them among the
  // children.
  std::function<void(int64_t)> takeSubtree = [&](int64_t id) {
    nodesGone.insert(id);
    for (int64_t child : definition.Members({TCollection::Nodes, id})) takeSubtree(child);
    // A repeated field goes with its instances.
    for (const auto& [other, row] : rows)
      if (row.linkedNodeId == id) takeSubtree(other);
  };
  for (int64_t id : listed) takeSubtree(id);
  for (const auto& [id, page] : definition.Pages())
    if (nodesGone.count(page.sectionId)) pagesGone.insert(id);
  for (const auto& [id, block] : definition.Blocks())
    if (pagesGone.count(block.pageTemplateId)) blocksGone.insert(id);
  // Fields of a deleted section (not named themselves) whose blocks lie on pages of another section stay: they go
  // to the section of those pages, with what they hold.
  CDefinitionChange change;
  // The next free position in each section that receives fields. If it holds 4 nodes, two arriving
  // fields get 4 and 5; counting its members again would give 4 twice, as the rows do not change
  // until the end.
  std::map<int64_t, int> appended;
  for (int64_t section : listed) {
    if (rows.at(section).nodeType != TNT_Section) continue;
    for (int64_t child : definition.Members({TCollection::Nodes, section})) {
      if (listed.count(child)) continue;
      std::set<int64_t> subtree;
      std::function<void(int64_t)> collect = [&](int64_t id) {
        subtree.insert(id);
        for (int64_t c : definition.Members({TCollection::Nodes, id})) collect(c);
      };
      collect(child);
      // The target is the section of the first remaining page, in the order of the definition,
      // that carries a block of the field or of something it holds. 0 means there is none, and the
      // field goes with its section.
      int64_t target = 0;
      for (int64_t page : definition.Members({TCollection::AllPages, 0})) {
        if (pagesGone.count(page)) continue;
        for (const auto& [id, block] : definition.Blocks())
          if (block.pageTemplateId == page && subtree.count(block.nodeId))
            target = definition.Pages().at(page).sectionId;
        if (target) break;
      }
      if (!target) continue;
      // Everything collected below the field is spared, but only the field's own row is rewritten:
      // the nodes under it follow because they still name it as their parent.
      for (int64_t id : subtree) nodesGone.erase(id);
      CNodeRow moved = rows.at(child);
      moved.parentId = target;
      if (!appended.count(target)) appended[target] = int(definition.Members({TCollection::Nodes, target}).size());
      moved.position = appended[target]++;
      change.Update(rows.at(child), moved);
    }
  }
  // Must come after the fields that move have been taken out of nodesGone, or their blocks on the
  // remaining pages would be deleted too.
  for (const auto& [id, block] : definition.Blocks())
    if (nodesGone.count(block.nodeId)) blocksGone.insert(id);
  // Blocks inside deleted blocks go with them.
  for (bool more = true; more;) {
    // Repeated until a pass finds nothing new, since a block may come before its parent in id
    // order and blocks can be nested several deep.
    more = false;
    for (const auto& [id, block] : definition.Blocks())
      if (block.parentBlockId && blocksGone.count(block.parentBlockId) && !blocksGone.count(id)) {
        blocksGone.insert(id);
        more = true;
      }
  }
  // The instances that stay are numbered again from 0, in their order.
  std::map<int64_t, std::vector<const CNodeRow*>> remaining;
  for (const auto& [id, row] : rows)
    if (row.linkedNodeId && !nodesGone.count(id) && !nodesGone.count(row.linkedNodeId))
      remaining[row.linkedNodeId].push_back(&row);
  for (auto& [master, instances] : remaining) {
    std::sort(instances.begin(), instances.end(),
              [](const CNodeRow* a, const CNodeRow* b) { return a->instanceIndex < b->instanceIndex; });
    // With instances 0, 1 and 2 and the middle one deleted, the last becomes 1. Position is kept
    // equal to the instance index.
    for (size_t i = 0; i < instances.size(); ++i) {
      CNodeRow renumbered = *instances[i];
      renumbered.instanceIndex = int(i);
      renumbered.position = int(i);
      change.Update(*instances[i], renumbered);
    }
  }
  DeleteSplittersOf(change, definition.Splitters(), blocksGone);
  for (int64_t id : blocksGone) change.Delete(definition.Blocks().at(id));
  for (int64_t id : pagesGone) change.Delete(definition.Pages().at(id));
  // Rules with no owning node (0) are not tied to what is deleted and stay.
  for (const auto& [id, rule] : definition.Rules())
    if (rule.ownerNodeId && nodesGone.count(rule.ownerNodeId)) change.Delete(rule);
  for (const auto& [id, item] : definition.FormItems())
    if (item.sectionId && nodesGone.count(item.sectionId)) change.Delete(item);
  // A field's controls (the field's, its caption, a group's sub-form with what it holds) go with the field: no
  // control is left naming a field that is gone.
  std::set<int64_t> controlsGone;
  // Two reasons to go: the control belongs to the form of a deleted section, or it names a deleted
  // field. The second also reaches forms of sections that stay. What lies inside these controls is
  // added by the loop below.
  for (const auto& [id, control] : definition.Controls())
    if (nodesGone.count(control.sectionId) || nodesGone.count(FormControlFieldId(control))) controlsGone.insert(id);
  for (bool more = !controlsGone.empty(); more;) {
    more = false;
    for (const auto& [id, control] : definition.Controls())
      if (control.parentId && controlsGone.count(control.parentId) && !controlsGone.count(id)) {
        controlsGone.insert(id);
        more = true;
      }
  }
  for (int64_t id : controlsGone) change.Delete(definition.Controls().at(id));
  for (int64_t id : nodesGone) change.Delete(rows.at(id));
  definition.Change(change);
}

// Changes the order within this collection only; a node of another parent is refused, as SetParent
// is the way to move it there.
void CTemplateNodes::MoveNode(ITemplateNode* node, int index) {
  CDefinition& definition = Live();
  if (!node || node->IsDeleted() || node->GetDocumentTemplate().Get() != static_cast<IDocumentTemplate*>(&definition))
    Qel::GenerateInternalError();
  const CNodeRow& row = definition.Nodes().at(node->GetId());
  if (row.parentId != m_key.owner) Qel::GenerateInternalError();
  CDefinitionChange change;
  Reorder(change, definition.Nodes(), Members(), row, index);
  definition.Change(change);
}

Qel::CPtr<IDocumentTemplate> CTemplateNodes::GetDocumentTemplate() const {
  return Qel::CPtr<IDocumentTemplate>(m_definition);
}

// The pattern of the setters here: copy the row, alter the copy, and hand both to Change. m_row is
// not assigned, because Change passes the new row back through Sync once it is stored; a failed
// write leaves the node as it was.
template <class I>
void CNodeImpl<I>::SetName(const Qel::CUnicodeString& name) {
  CDefinition& definition = this->Live();
  CNodeRow row = this->m_row;
  row.name = CheckedName(name);
  CDefinitionChange change;
  change.Update(this->m_row, row);
  definition.Change(change);
}

// The languages are compared in their stored text form. An unchanged list returns early and leaves
// no step on the undo stack.
template <class I>
void CNodeImpl<I>::SetRecognitionLanguages(const Qel::CArray<uint16_t>& languages) {
  CDefinition& definition = this->Live();
  CNodeRow row = this->m_row;
  row.languages = LanguagesToText(languages);
  if (row == this->m_row) return;
  CDefinitionChange change;
  change.Update(this->m_row, row);
  definition.Change(change);
}

template <class I>
void CNodeImpl<I>::SetExcluded(bool excluded) {
  CDefinition& definition = this->Live();
  CNodeRow row = this->m_row;
  row.flags = excluded ? (row.flags | kExcludedFlag) : (row.flags & ~kExcludedFlag);
  if (row == this->m_row) return;
  CDefinitionChange change;
  change.Update(this->m_row, row);
  definition.Change(change);
}

template <class I>
void CNodeImpl<I>::SetTitle(const Qel::CUnicodeString& title) {
  this->Live();
  CNodeRow row = this->m_row;
  // Trimmed before it is measured, so blanks at the ends do not count against the limit, and a
  // title of blanks alone becomes empty.
  row.title = title.Q().trimmed();
  if (row.title.size() > MaxFieldTitleLength)
    throw Qel::CError("ERR_EN_TITLE_TOO_LONG", {Qel::CUnicodeString::FromInt(MaxFieldTitleLength)});
  ChangeRow(row);
}

template <class I>
void CNodeImpl<I>::SetGreyed(bool greyed) {
  this->Live();
  CNodeRow row = this->m_row;
  row.flags = greyed ? (row.flags | kGreyedFlag) : (row.flags & ~kGreyedFlag);
  ChangeRow(row);
}

// The stored flag has the opposite sense: it is set when the node is off the form, so a row with
// no flags is shown.
template <class I>
void CNodeImpl<I>::SetShownOnForm(bool shown) {
  this->Live();
  if (shown == IsShownOnForm()) return;
  CNodeRow row = this->m_row;
  row.flags = shown ? (row.flags & ~kOffFormFlag) : (row.flags | kOffFormFlag);
  ChangeRow(row);
}

// Shared end of several setters. An equal row returns before Live is reached, which is why those
// setters call Live themselves first.
template <class I>
void CNodeImpl<I>::ChangeRow(const CNodeRow& row) {
  if (row == this->m_row) return;
  CDefinition& definition = this->Live();
  CDefinitionChange change;
  change.Update(this->m_row, row);
  definition.Change(change);
}

template <class I>
void CNodeImpl<I>::SetPictureImageKind(int kind) {
  this->Live();
  // Only picture nodes take this setting, and the range test relies on PIK_Blank and PIK_Grey
  // being its lowest and highest values.
  if (this->m_row.nodeType != TNT_Picture || kind < PIK_Blank || kind > PIK_Grey) Qel::GenerateInternalError();
  CNodeRow row = this->m_row;
  row.pictureKind = kind;
  ChangeRow(row);
}

template <class I>
void CNodeImpl<I>::WriteFont(bool caption, const CFontRow& font) {
  this->Live();
  CNodeRow row = this->m_row;
  (caption ? row.captionFont : row.font) = font;
  ChangeRow(row);
}

template <class I>
void CNodeImpl<I>::SetDataType(int dataType) {
  CDefinition& definition = this->Live();
  CNodeRow row = this->m_row;
  row.dataType = dataType;
  CDefinitionChange change;
  change.Update(this->m_row, row);
  definition.Change(change);
}

template <class I>
Qel::CPtr<ITemplateNode> CNodeImpl<I>::GetParent() const {
  if (this->Removed() || this->m_row.parentId == 0) return nullptr;
  return Qel::CPtr<ITemplateNode>(this->m_definition->Node(this->m_row.parentId));
}

// Moves the node to the end of another container of the same definition. Sections cannot be moved,
// and a parent whose GetChildNodes is null cannot hold nodes. Naming the present parent does
// nothing.
template <class I>
void CNodeImpl<I>::SetParent(ITemplateNode* parent) {
  CDefinition& definition = this->Live();
  if (!parent || parent->IsDeleted() ||
      parent->GetDocumentTemplate().Get() != static_cast<IDocumentTemplate*>(&definition) || !parent->GetChildNodes() ||
      this->m_row.nodeType == TNT_Section)
    Qel::GenerateInternalError();
  // Climbs from the new parent to the top. Meeting this node on the way means the parent is the
  // node itself or lies inside it, and the move would cut a ring off from the tree.
  for (Qel::CPtr<ITemplateNode> at(parent); at; at = at->GetParent())
    if (at->GetId() == this->m_row.id) Qel::GenerateInternalError();
  if (parent->GetId() == this->m_row.parentId) return;
  CDefinitionChange change;
  CNodeRow moved = this->m_row;
  moved.parentId = parent->GetId();
  // Counted before the change, while this node is still under its old parent: a container with 3
  // nodes gives position 3.
  moved.position = int(definition.Members({TCollection::Nodes, moved.parentId}).size());
  change.Update(this->m_row, moved);
  // The collection it leaves closes its gap.
  CloseGap(change, definition.Nodes(), definition.Members({TCollection::Nodes, this->m_row.parentId}), moved.id);
  // Instances lie where the field they repeat lies; an instance itself moves only with that field.
  if (this->m_row.linkedNodeId) Qel::GenerateInternalError();
  // EnsureLoaded refuses a definition in which an instance and its field have different parents,
  // so the instances must move in the same change.
  for (const auto& [id, row] : definition.Nodes())
    if (row.linkedNodeId == this->m_row.id) {
      CNodeRow instance = row;
      instance.parentId = moved.parentId;
      change.Update(row, instance);
    }
  definition.Change(change);
}

template <class I>
Qel::CPtr<ITemplateNode> CNodeImpl<I>::GetLinkedNode() const {
  if (this->Removed() || !this->m_row.linkedNodeId) return nullptr;
  return Qel::CPtr<ITemplateNode>(this->m_definition->Node(this->m_row.linkedNodeId));
}

template <class I>
Qel::CArray<Qel::CPtr<ITemplateNode>> CNodeImpl<I>::GetBlockCollection() const {
  // Despite the name, this answers nodes, not blocks: the instances that repeat this field,
  // ordered by instance index. The field itself is not among them, and a field without instances
  // gives an empty array.
  Qel::CArray<Qel::CPtr<ITemplateNode>> instances;
  if (this->Removed()) return instances;
  std::vector<const CNodeRow*> found;
  for (const auto& [id, row] : this->m_definition->Nodes())
    if (row.linkedNodeId == this->m_row.id) found.push_back(&row);
  std::sort(found.begin(), found.end(),
            [](const CNodeRow* a, const CNodeRow* b) { return a->instanceIndex < b->instanceIndex; });
  for (const CNodeRow* row : found) instances.Add(Qel::CPtr<ITemplateNode>(this->m_definition->Node(row->id)));
  return instances;
}

void CFieldNode::SetCheckmarkType(int type) {
  // Valid types run from 0 to kCheckmarkTypeCount - 1. That the node is a checkmark or a group of
  // them is tested in ChangeSetting.
  if (type < 0 || type >= kCheckmarkTypeCount) Qel::GenerateInternalError();
  ChangeSetting(&CNodeRow::checkmarkType, type);
}

void CFieldNode::WriteDataType(const CFieldDataType& type) {
  CDefinition& definition = Live();
  if (!HoldsText()) Qel::GenerateInternalError();
  // PackDataType starts a new record from the type alone. The recognition settings and field
  // settings are therefore read from the node and put in again, and further parts are carried over
  // from the old record; otherwise choosing another type would reset them.
  CNodeRow row = m_row;
  // The field's recognition language lives in the same record and stays as it is.
  row.dataTypeParams = KeepOwnRecordParts(
      KeepFieldLanguage(
          WithFieldSettings(WithTextRecognition(PackDataType(type), ReadTextRecognition()), ReadFieldSettings()),
          m_row.dataTypeParams),
      m_row.dataTypeParams);
  if (row == m_row) return;
  CDefinitionChange change;
  change.Update(m_row, row);
  definition.Change(change);
}

// The member pointer names the integer of the row to set, so that checkmark settings share one
// type test and one way of writing.
void CFieldNode::ChangeSetting(int CNodeRow::*setting, int value) {
  CDefinition& definition = Live();
  if (m_row.nodeType != TNT_Checkmark && m_row.nodeType != TNT_CheckmarkGroup) Qel::GenerateInternalError();
  CNodeRow row = m_row;
  row.*setting = value;
  CDefinitionChange change;
  change.Update(m_row, row);
  definition.Change(change);
}

// Null means that the node cannot hold others, which SetParent uses as its test. The list of types
// must agree with the containers that CreateNode admits.
template <class I>
Qel::CPtr<ITemplateNodes> CNodeImpl<I>::GetChildNodes() {
  const int type = this->m_row.nodeType;
  if (type != TNT_Section && type != TNT_Group && type != TNT_Table && type != TNT_CheckmarkGroup) return nullptr;
  return Qel::CPtr<ITemplateNodes>(
      this->Live().template Collection<CTemplateNodes>({TCollection::Nodes, this->m_row.id}));
}

// Differs from GetParent in one case: a node lying directly in a section has no container, so null
// is answered for it.
template <class I>
Qel::CPtr<ITemplateNode> CNodeImpl<I>::GetContainerNode() const {
  if (this->Removed() || this->m_row.parentId == 0) return nullptr;
  const CNodeRow& parent = this->m_definition->Nodes().at(this->m_row.parentId);
  if (parent.nodeType == TNT_Section) return nullptr;
  return Qel::CPtr<ITemplateNode>(this->m_definition->Node(parent.id));
}

// Ordered by page through the definition, and by block id on each page. Blocks that lie inside
// other blocks are included, as only the page and the node are compared.
template <class I>
Qel::CArray<Qel::CPtr<ITemplateBlock>> CNodeImpl<I>::GetBlocks() const {
  Qel::CArray<Qel::CPtr<ITemplateBlock>> blocks;
  if (this->Removed()) return blocks;
  CDefinition& definition = *this->m_definition;
  for (int64_t page : definition.Members({TCollection::AllPages, 0}))
    for (const auto& [id, block] : definition.Blocks())
      if (block.pageTemplateId == page && block.nodeId == this->m_row.id)
        blocks.Add(Qel::CPtr<ITemplateBlock>(definition.Block(id)));
  return blocks;
}

template <class I>
Qel::CPtr<IPersistentReference> CNodeImpl<I>::GetReference() {
  return this->Live().ReferenceTo(PK_TemplateNode, this->m_row.id);
}

template <class I>
Qel::CPtr<IRuleDefs> CNodeImpl<I>::GetRuleDefs() {
  return Qel::CPtr<IRuleDefs>(this->Live().template Collection<CRuleDefs>({TCollection::Rules, this->m_row.id}));
}

template <class I>
Qel::CPtr<IDocumentTemplate> CNodeImpl<I>::GetDocumentTemplate() const {
  return Qel::CPtr<IDocumentTemplate>(this->m_definition);
}

void CSectionNode::SetMinCount(int count) {
  CNodeRow row = m_row;
  row.minCount = CheckedCount(count);
  CDefinitionChange change;
  change.Update(m_row, row);
  Live().Change(change);
}

void CSectionNode::SetMaxCount(int count) {
  CNodeRow row = m_row;
  row.maxCount = CheckedCount(count);
  CDefinitionChange change;
  change.Update(m_row, row);
  Live().Change(change);
}

// The marking shares the flags with other settings: its bits are cleared and the shifted value put
// in. The value must fit the mask, or it would spill into neighbouring flags; SetTextMarking lets
// through only the listed markings.
void CFieldNode::SetMarking(int marking) {
  CNodeRow row = m_row;
  row.flags = (row.flags & ~kMarkingMask) | (marking << kMarkingShift);
  CDefinitionChange change;
  change.Update(m_row, row);
  Live().Change(change);
}

// Replaces the whole record, so the caller must supply the parts it wants to keep. The writers
// below start from the stored record instead.
void CFieldNode::WriteStoredRecord(const QString& record) {
  CDefinition& definition = Live();
  CNodeRow row = m_row;
  row.dataTypeParams = record;
  if (row == m_row) return;
  CDefinitionChange change;
  change.Update(m_row, row);
  definition.Change(change);
}

// One text record holds several groups of settings. This starts from the stored one and puts in
// the recognition data, so the type and the rest need not be given again. Data equal to the stored
// makes no undo step.
void CFieldNode::WriteTextRecognition(const CTextRecognitionData& data) {
  CDefinition& definition = Live();
  if (!IsReadAsText()) Qel::GenerateInternalError();
  CNodeRow row = m_row;
  row.dataTypeParams = WithTextRecognition(m_row.dataTypeParams, data);
  if (row == m_row) return;
  CDefinitionChange change;
  change.Update(m_row, row);
  definition.Change(change);
}

void CFieldNode::WriteBarcodeRecognition(const CBarcodeRecognitionData& data) {
  CDefinition& definition = Live();
  if (m_row.nodeType != TNT_Barcode) Qel::GenerateInternalError();
  CNodeRow row = m_row;
  row.dataTypeParams = WithBarcodeRecognition(m_row.dataTypeParams, data);
  if (row == m_row) return;
  CDefinitionChange change;
  change.Update(m_row, row);
  definition.Change(change);
}

void CFieldNode::WriteCheckmarkData(const CCheckmarkData& data) {
  CDefinition& definition = Live();
  if (m_row.nodeType != TNT_Checkmark && m_row.nodeType != TNT_CheckmarkGroup) Qel::GenerateInternalError();
  CNodeRow row = m_row;
  row.dataTypeParams = WithCheckmarkData(m_row.dataTypeParams, data);
  if (row == m_row) return;
  CDefinitionChange change;
  change.Update(m_row, row);
  definition.Change(change);
}

void CFieldNode::WriteServiceSource(const CServiceSourceData& data) {
  CDefinition& definition = Live();
  if (!HoldsText()) Qel::GenerateInternalError();
  CNodeRow row = m_row;
  row.dataTypeParams = WithServiceSource(m_row.dataTypeParams, data);
  if (row == m_row) return;
  CDefinitionChange change;
  change.Update(m_row, row);
  definition.Change(change);
}

// The only one of these partial writers with no test of the node type: field settings are taken
// for fields of each kind.
void CFieldNode::WriteFieldSettings(const CFieldSettingsData& data) {
  CDefinition& definition = Live();
  CNodeRow row = m_row;
  row.dataTypeParams = WithFieldSettings(m_row.dataTypeParams, data);
  if (row == m_row) return;
  CDefinitionChange change;
  change.Update(m_row, row);
  definition.Change(change);
}

void CSectionNode::SetFlag(int flag, bool value) {
  CNodeRow row = m_row;
  row.flags = value ? (row.flags | flag) : (row.flags & ~flag);
  CDefinitionChange change;
  change.Update(m_row, row);
  Live().Change(change);
}

Qel::CPtr<IPageTemplates> CSectionNode::GetPageTemplates() {
  return Qel::CPtr<IPageTemplates>(Live().Collection<CPageTemplates>({TCollection::Pages, m_row.id}));
}

}  // namespace DefinitionModel

// Turns a stored reference back into an object. The answer is null, not an error, for a definition
// of another project, a deleted definition, an unknown kind or a missing id, so callers must
// expect it.
Qel::CPtr<Qel::IObject> ResolveDefinitionPart(IDocumentTemplate* definition, const QString& project, int kind,
                                              int64_t id) {
  auto* own = dynamic_cast<CDefinition*>(definition);
  if (!own || own->IsDeleted() || own->ProjectIdentifier() != project) return nullptr;
  own->EnsureLoaded();
  switch (kind) {
  case PK_TemplateNode:
    // The row is looked for first because Node still answers the object of a deleted node, and a
    // reference must not lead to one.
    return own->Nodes().count(id) ? Qel::CPtr<Qel::IObject>(own->Node(id)) : nullptr;
  case PK_TemplateBlock:
    return own->Blocks().count(id) ? Qel::CPtr<Qel::IObject>(own->Block(id)) : nullptr;
  case PK_PageTemplate:
    return own->Pages().count(id) ? Qel::CPtr<Qel::IObject>(own->Page(id)) : nullptr;
  default:
    return nullptr;
  }
}

QByteArray LoadTemplateFingerprint(IPageTemplate* pageTemplate, const QByteArray& key) {
  auto* own = dynamic_cast<CPageTemplate*>(pageTemplate);
  if (!own) Qel::GenerateInternalError();
  return own->Definition().Context()->Store().LoadFingerprint(own->GetId(), key);
}

// Goes straight to the store and not through CDefinition::Change, so it makes no undo step,
// reports nothing and leaves the generations as they are.
void StoreTemplateFingerprint(IPageTemplate* pageTemplate, const QByteArray& key, const QByteArray& fingerprint) {
  auto* own = dynamic_cast<CPageTemplate*>(pageTemplate);
  if (!own) Qel::GenerateInternalError();
  own->Definition().Context()->Store().StoreFingerprint(own->GetId(), key, fingerprint);
}

// This and similar functions here let code that knows only the interface reach the implementing
// class. An object of another implementation is a programming error and ends in the internal
// error.
void CheckDefinitionsReplaceable(IDocumentTemplatesDB* definitions, const QStringList& names) {
  auto* own = dynamic_cast<CDefinitionsDB*>(definitions);
  if (!own) Qel::GenerateInternalError();
  own->CheckReplaceable(names);
}

bool RefreshPublishedDefinitions(IProject* workspace) {
  if (!workspace || !workspace->IsOpen()) return false;
  auto* own = dynamic_cast<CDefinitionsDB*>(workspace->GetDocumentDefinitions().Get());
  if (!own) Qel::GenerateInternalError();
  return own->RefreshPublished();
}

// This is the shape generation, which stays the same when a node is merely renamed, not the number
// that the test document uses. Nothing is loaded here, so the answer can change when the
// definition is first read. Another implementation gives 0.
uint64_t DefinitionGeneration(IDocumentTemplate* definition) {
  auto* own = dynamic_cast<CDefinition*>(definition);
  return own ? own->ShapeGeneration() : 0;
}

void ReloadInstalledDefinitions(IDocumentTemplatesDB* definitions, const CInstalledUpdates& updates) {
  auto* own = dynamic_cast<CDefinitionsDB*>(definitions);
  if (!own) Qel::GenerateInternalError();
  own->Reload(updates);
}

Qel::CArray<Qel::CUnicodeString> ImportDefinitionsFromFile(IDocumentTemplatesDB& definitions, int kind,
                                                           const Qel::CUnicodeString& path, int flags) {
  auto* own = dynamic_cast<CDefinitionsDB*>(&definitions);
  if (!own) Qel::GenerateInternalError();
  return own->ImportFromFile(kind, path, flags);
}

Qel::CArray<Qel::CUnicodeString> TakenDefinitionNamesOfFile(IDocumentTemplatesDB& definitions, int kind,
                                                            const Qel::CUnicodeString& path) {
  auto* own = dynamic_cast<CDefinitionsDB*>(&definitions);
  if (!own) Qel::GenerateInternalError();
  return own->TakenNamesOfFile(kind, path);
}

Qel::CPtr<IDocumentTemplate> CopyDefinition(IDocumentTemplatesDB& definitions, const Qel::CUnicodeString& name,
                                            IDocumentTemplate* source) {
  auto* own = dynamic_cast<CDefinitionsDB*>(&definitions);
  if (!own) Qel::GenerateInternalError();
  return own->AddTemplate(name, source);
}

void CheckOutDefinition(IDocumentTemplatesDB& definitions, IDocumentTemplate* definition) {
  auto* own = dynamic_cast<CDefinitionsDB*>(&definitions);
  if (!own) Qel::GenerateInternalError();
  // The number selects the step: 0 checks out, 1 in PublishDefinition and 2 in
  // DiscardDefinitionChanges.
  own->CheckOutStep(definition, 0);
}

void PublishDefinition(IDocumentTemplatesDB& definitions, IDocumentTemplate* definition) {
  auto* own = dynamic_cast<CDefinitionsDB*>(&definitions);
  if (!own) Qel::GenerateInternalError();
  own->CheckOutStep(definition, 1);
}

void DiscardDefinitionChanges(IDocumentTemplatesDB& definitions, IDocumentTemplate* definition) {
  auto* own = dynamic_cast<CDefinitionsDB*>(&definitions);
  if (!own) Qel::GenerateInternalError();
  own->CheckOutStep(definition, 2);
}

void MoveDefinition(IDocumentTemplatesDB& definitions, IDocumentTemplate* definition, int index) {
  auto* own = dynamic_cast<CDefinitionsDB*>(&definitions);
  if (!own) Qel::GenerateInternalError();
  own->MoveTemplate(definition, index);
}

void ExportDefinitionToFile(IDocumentTemplatesDB& definitions, IDocumentTemplate* definition,
                            const Qel::CUnicodeString& path) {
  auto* own = dynamic_cast<CDefinitionsDB*>(&definitions);
  if (!own) Qel::GenerateInternalError();
  own->ExportToFile(definition, path);
}

// The store stays open as long as the file object lives, because ImportSectionFromFile reads the
// chosen section through it later; Open itself reads just the names.
struct CSectionSourceFile::CData {
  QString path;
  std::unique_ptr<CSqliteProjectStore> store;
  std::vector<CSourceDefinition> definitions;
};

CSectionSourceFile::CSectionSourceFile() : m_data(std::make_unique<CData>()) {}
// Defined here and not in the class, since destroying the unique_ptr needs the complete CData.
CSectionSourceFile::~CSectionSourceFile() = default;
const QString& CSectionSourceFile::Path() const { return m_data->path; }
const std::vector<CSectionSourceFile::CSourceDefinition>& CSectionSourceFile::Definitions() const {
  return m_data->definitions;
}

// One object for the whole process, answered by reference: a caller that alters it changes the
// limits for each later Open and import.
CSectionSourceFile::CLimits& CSectionSourceFile::Limits() {
  static CLimits limits;
  return limits;
}

std::unique_ptr<CSectionSourceFile> CSectionSourceFile::Open(IDocumentTemplatesDB& definitions,
                                                             const Qel::CUnicodeString& path) {
  auto* own = dynamic_cast<CDefinitionsDB*>(&definitions);
  if (!own) Qel::GenerateInternalError();
  const QString absolute = QFileInfo(path.Q()).absoluteFilePath();
  // The file is someone else's: only a regular file is opened at all (OpenForReading checks its head).
  const QFileInfo info(absolute);
  if (!info.exists()) throw Qel::CError("ERR_EN_PROJECT_FILE_NOT_FOUND", {absolute});
  if (!info.isFile()) throw Qel::CError("ERR_EN_SECTION_SOURCE_NOT_A_FILE", {absolute});
  // Its own definitions are at hand without a file, and its file is not read beside the connection that writes it.
  if (info.canonicalFilePath() == QFileInfo(own->Context()->m_path).canonicalFilePath())
    throw Qel::CError("ERR_EN_SECTION_SOURCE_IS_OPEN_PROJECT", {absolute});
  std::unique_ptr<CSectionSourceFile> file(new CSectionSourceFile);
  file->m_data->path = absolute;
  file->m_data->store = CSqliteProjectStore::OpenForReading(absolute);
  CDefinitionStore& store = file->m_data->store->Definitions();
  const qint64 limit = Limits().sections;
  // The limit is passed along to the store, and more names than that coming back means the file
  // has too many sections. The test must stay strict, as exactly the limit is still allowed.
  const std::vector<CDefinitionStore::CSectionName> sections = store.LoadSectionNames(limit);
  if (qint64(sections.size()) > limit) throw Qel::CError("ERR_EN_SECTION_SOURCE_TOO_BIG", {absolute});
  std::map<int64_t, std::vector<CSection>> byDefinition;
  for (const CDefinitionStore::CSectionName& section : sections)
    byDefinition[section.definitionId].push_back({section.id, Qel::CUnicodeString(section.name)});
  for (const CDefinitionListRow& row : store.LoadDefinitions()) {
    auto it = byDefinition.find(row.definition.id);
    // Definitions without sections are left out of the list, since there is nothing to take from
    // them. A file in which no definition has a section is therefore reported as empty below.
    if (it == byDefinition.end()) continue;
    file->m_data->definitions.push_back({row.definition.id, Qel::CUnicodeString(row.named.name), it->second});
  }
  if (file->m_data->definitions.empty()) throw Qel::CError("ERR_EN_DEFINITION_FILE_EMPTY", {absolute});
  return file;
}

// Reads one definition of the opened file, puts its rows into maps by id as CopySection expects
// them, and lets CopySection do the copying. The controls are not handed over, because the form is
// arranged anew in the target.
Qel::CPtr<ISectionTemplate> ImportSectionFromFile(IDocumentTemplate* target, CSectionSourceFile& file,
                                                  int64_t definitionId, int64_t sectionId) {
  auto* definition = dynamic_cast<CDefinition*>(target);
  if (!definition || !file.m_data->store) Qel::GenerateInternalError();
  if (definition->IsDeleted()) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  CDefinitionStore& store = file.m_data->store->Definitions();
  const CSectionSourceFile::CLimits& limits = CSectionSourceFile::Limits();
  const QString& path = file.m_data->path;
  // Counted before anything is read whole.
  for (const char* table : {CNodeRow::Table, CPageTemplateRow::Table, CBlockRow::Table, CFormItemRow::Table,
                            CRuleDefRow::Table, CTableSplitterRow::Table})
    if (store.CountRows(table, definitionId) > limits.rows) throw Qel::CError("ERR_EN_SECTION_SOURCE_TOO_BIG", {path});
  const CDefinitionContent content = store.LoadContent(definitionId);
  std::map<int64_t, CNodeRow> nodes;
  std::map<int64_t, CPageTemplateRow> pages;
  std::map<int64_t, CBlockRow> blocks;
  std::map<int64_t, CFormItemRow> formItems;
  std::map<int64_t, CRuleDefRow> rules;
  std::map<int64_t, CTableSplitterRow> splitters;
  for (const auto& row : content.nodes) nodes[row.id] = row;
  for (const auto& row : content.pages) pages[row.id] = row;
  for (const auto& row : content.blocks) blocks[row.id] = row;
  for (const auto& row : content.formItems) formItems[row.id] = row;
  for (const auto& row : content.rules) rules[row.id] = row;
  for (const auto& row : content.splitters) splitters[row.id] = row;
  std::map<int64_t, int64_t> imageKeys;
  qint64 imageBytes = 0;
  // Takes an image over when a page first names it. Pages that share an image get the same new
  // key, so it is read and counted once.
  auto imageHere = [&](int64_t image, CDefinitionChange& change) -> int64_t {
    if (auto it = imageKeys.find(image); it != imageKeys.end()) return it->second;
    CStoredTemplateImage stored;
    // The smaller of two limits applies: that for one image and what is left of the total. With 40
    // for one, 100 in all and 70 already taken, the next image may have 30.
    if (!store.LoadImage(image, std::min(limits.imageBytes, limits.allImageBytes - imageBytes), stored))
      throw Qel::CError("ERR_EN_SECTION_SOURCE_TOO_BIG", {path});
    imageBytes += stored.data.size();
    const int64_t key = definition->NewKey();
    // The image travels in the change itself, so it is written together with the pages that name
    // it, and Change learns its format from there.
    change.copiedImages[key] = std::move(stored);
    return imageKeys[image] = key;
  };
  const CDefinition::CSectionSource source{nodes, pages, blocks, formItems, rules, splitters, imageHere};
  const int64_t id = definition->CopySection(source, sectionId);
  return Qel::CPtr<ISectionTemplate>(definition->Section(id));
}

Qel::CPtr<IDocumentTemplatesDB> CreateDocumentTemplatesDB(CProjectContext* context, Qel::IObject* owner) {
  // No undo step of an earlier opening can still need a replaced image. On a server the other stations' undo
  // steps still may (a station's redo would name an image gone meanwhile): images are left there.
  if (dynamic_cast<CSqliteProjectStore*>(&context->Store())) context->Store().Definitions().CollectUnusedImages();
  auto list = Qel::MakeObject<CDefinitionsDB>(context, owner);
  list->Load();
  return Qel::CPtr<IDocumentTemplatesDB>(list.Get());
}

Qel::CArray<Qel::CUnicodeString> GetDefinitionRepairs(IDocumentTemplate* definition) {
  auto* own = dynamic_cast<CDefinition*>(definition);
  if (!own || own->IsDeleted()) return {};
  // The messages are made while the definition is read, so it must be loaded before they can be
  // asked for. A deleted definition, or an object of another implementation, gives an empty list.
  own->EnsureLoaded();
  return own->Repairs();
}

bool IsSectionReadOnly(ISectionTemplate* section) {
  auto* own = dynamic_cast<CSectionNode*>(section);
  if (!own) Qel::GenerateInternalError();
  return own->IsReadOnly();
}

void SetSectionReadOnly(ISectionTemplate* section, bool readOnly) {
  auto* own = dynamic_cast<CSectionNode*>(section);
  if (!own) Qel::GenerateInternalError();
  own->SetReadOnly(readOnly);
}

int GetTextMarking(ITemplateNode* field) {
  auto* own = dynamic_cast<CFieldNode*>(field);
  if (!own) Qel::GenerateInternalError();
  return own->GetMarking();
}

void SetTextMarking(ITemplateNode* field, int marking) {
  auto* own = dynamic_cast<CFieldNode*>(field);
  if (!own) Qel::GenerateInternalError();
  // Lists the accepted markings one by one instead of testing a range, so a new marking must be
  // added here before it can be set.
  switch (marking) {
  case MT_SimpleText:
  case MT_UnderlinedText:
  case MT_TextInFrame:
  case MT_GreyBoxes:
  case MT_CharBoxSeries:
  case MT_SimpleComb:
  case MT_CombInFrame:
  case MT_PartitionedFrame:
    break;
  default:
    Qel::GenerateInternalError();
  }
  // SetMarking does not compare, so this test keeps an unchanged value from becoming an undo step.
  if (own->GetMarking() != marking) own->SetMarking(marking);
}

int64_t CDefinition::CopySectionFrom(CDefinition& source, int64_t sectionId) {
  source.EnsureLoaded();
  CSectionSource rows{source.m_nodes, source.m_pages, source.m_blocks, source.m_formItems, source.m_rules,
                      source.m_splitters,
                      // Pages keep showing the same stored images: both definitions live in one project store.
                      [this, &source](int64_t image, CDefinitionChange&) {
                        // No image is put into the change in this case, so Change would not learn
                        // its format; it is noted here under the unchanged key.
                        m_imageFormats[image] = source.ImageFormat(image);
                        return image;
                      }};
  return CopySection(rows, sectionId);
}

// Copies a section in two stages: new keys are given to the nodes, pages and blocks, then the rows
// are written with their references translated through those keys. A reference to something that
// is not copied becomes 0. The whole copy is one change, so a single undo removes it.
int64_t CDefinition::CopySection(const CSectionSource& source, int64_t sectionId) {
  EnsureLoaded();
  auto sectionRow = source.nodes.find(sectionId);
  if (sectionRow == source.nodes.end() || sectionRow->second.nodeType != TNT_Section ||
      sectionRow->second.parentId != 0)
    throw Qel::CError("ERR_EN_OBJECT_DELETED");
  // The section with everything below it, parents before children; rows of another file may name each other as
  // parents in a ring, which must not make the walk endless.
  std::multimap<int64_t, int64_t> children;
  for (const auto& [id, row] : source.nodes)
    if (row.parentId) children.emplace(row.parentId, id);
  std::vector<int64_t> nodes{sectionId};
  std::set<int64_t> taken{sectionId};
  // The list grows while it is walked, which gives the nodes level by level; an index is used
  // because the insertion below may move the storage. If 10 holds 11 and 12, and 11 holds 15, the
  // order is 10, 11, 12, 15. A node already taken is not added again, which ends a ring.
  for (size_t i = 0; i < nodes.size(); ++i) {
    const auto [first, last] = children.equal_range(nodes[i]);
    std::vector<int64_t> below;
    for (auto it = first; it != last; ++it)
      if (taken.insert(it->second).second) below.push_back(it->second);
    // In key order, as the rows were walked before.
    std::sort(below.begin(), below.end());
    nodes.insert(nodes.end(), below.begin(), below.end());
  }
  std::map<int64_t, int64_t> nodeKeys, pageKeys, blockKeys;
  // All node keys are given before the first row is written, because a row may link to a node that
  // comes later in the list.
  for (int64_t id : nodes) nodeKeys[id] = NewKey();
  auto mapped = [](const std::map<int64_t, int64_t>& keys, int64_t id) {
    auto it = keys.find(id);
    return it == keys.end() ? int64_t(0) : it->second;
  };
  // Names stay unique in the definition: a taken one gets the first free number after it.
  std::set<QString> used;
  for (const auto& [id, row] : m_nodes) used.insert(row.name.toLower());
  std::map<QString, QString> renamed;  // lower-case old name → new name
  // If Total and total1 are taken, Total becomes Total2. Names given to copies count as taken as
  // well, so two copied nodes cannot end up with one name. Changed names are remembered for the
  // rules below.
  auto freeName = [&used, &renamed](const QString& name) {
    QString candidate = name;
    for (int n = 1; used.count(candidate.toLower()); ++n) candidate = name + QString::number(n);
    used.insert(candidate.toLower());
    if (candidate != name) renamed[name.toLower()] = candidate;
    return candidate;
  };
  // The number of sections already present serves as the position, which puts the copy last.
  int topSections = 0;
  for (const auto& [id, row] : m_nodes)
    if (row.parentId == 0) ++topSections;

  CDefinitionChange change;
  for (int64_t id : nodes) {
    CNodeRow row = source.nodes.at(id);
    row.id = nodeKeys.at(id);
    row.definitionId = GetId();
    row.parentId = id == sectionId ? 0 : mapped(nodeKeys, row.parentId);
    if (id == sectionId) row.position = topSections;
    row.linkedNodeId = mapped(nodeKeys, row.linkedNodeId);
    // A node that is no instance, or whose repeated field was not copied, carries -1 and not a
    // leftover number.
    if (!row.linkedNodeId) row.instanceIndex = -1;
    row.name = freeName(row.name);
    change.Insert(row);
  }
  for (const auto& [id, item] : source.formItems)
    if (item.sectionId == sectionId) {
      CFormItemRow row = item;
      row.id = NewKey();
      row.definitionId = GetId();
      row.sectionId = nodeKeys.at(sectionId);
      row.position = int(m_formItems.size());
      change.Insert(row);
      // A section has one form-model item, so further rows for the same section in the source are
      // not copied.
      break;
    }
  for (const auto& [id, page] : source.pages)
    if (page.sectionId == sectionId) {
      CPageTemplateRow row = page;
      row.id = pageKeys[id] = NewKey();
      row.definitionId = GetId();
      row.sectionId = nodeKeys.at(sectionId);
      if (row.imageId) row.imageId = source.imageHere(row.imageId, change);
      // The key block is a block of the source; the copy's key field is chosen again.
      row.keyBlockId = 0;
      change.Insert(row);
    }
  // The keys are given in a pass of their own, since a block may name a parent with a higher id.
  // Only blocks on the copied pages get one.
  for (const auto& [id, block] : source.blocks)
    if (pageKeys.count(block.pageTemplateId)) blockKeys[id] = NewKey();
  for (const auto& [id, block] : source.blocks) {
    if (!blockKeys.count(id)) continue;
    CBlockRow row = block;
    row.id = blockKeys.at(id);
    row.definitionId = GetId();
    row.pageTemplateId = pageKeys.at(block.pageTemplateId);
    row.parentBlockId = mapped(blockKeys, block.parentBlockId);
    // A block may belong to a field of another section. That field is not copied, so the block
    // comes over with node 0.
    row.nodeId = mapped(nodeKeys, block.nodeId);
    change.Insert(row);
  }
  for (const auto& [id, splitter] : source.splitters)
    if (blockKeys.count(splitter.blockId)) {
      CTableSplitterRow row = splitter;
      row.id = NewKey();
      row.definitionId = GetId();
      row.blockId = blockKeys.at(splitter.blockId);
      change.Insert(row);
    }
  // Only rules owned by copied nodes are taken; those that belong to the source definition as a
  // whole stay behind.
  for (const auto& [id, rule] : source.rules)
    if (nodeKeys.count(rule.ownerNodeId)) {
      CRuleDefRow row = rule;
      row.id = NewKey();
      row.definitionId = GetId();
      row.ownerNodeId = nodeKeys.at(rule.ownerNodeId);
      // The rule's fields follow the copies that got another name, else it would check this definition's own.
      bool damaged = false;
      CRuleSettings settings =
          row.settings.isEmpty() ? CRuleSettings() : CRuleSettings::FromJson(row.settings, &damaged);
      // Settings that cannot be read in full are copied as they stand, because writing them back
      // from the parsed form could lose the unread part.
      if (!damaged && !renamed.empty()) {
        bool changedNames = false;
        for (QString& field : settings.fields)
          if (auto it = renamed.find(field.toLower()); it != renamed.end()) {
            field = it->second;
            changedNames = true;
          }
        // Written again only when a field was in fact renamed; otherwise the stored text is kept
        // to the letter.
        if (changedNames) row.settings = settings.ToJson();
      }
      change.Insert(row);
    }
  // The section's form is arranged anew here: its controls name fields by numbers of the other definition.
  Change(change);
  // The section is the first node inserted, so its row leads the change, and its key is read after
  // Change has stored it.
  return std::get<CRowChange<CNodeRow>>(change.rows.front()).after->id;
}

Qel::CPtr<ISectionTemplate> ImportSection(IDocumentTemplate* target, ISectionTemplate* source) {
  auto* definition = dynamic_cast<CDefinition*>(target);
  auto* section = dynamic_cast<CSectionNode*>(source);
  if (!definition || !section) Qel::GenerateInternalError();
  const Qel::CPtr<IDocumentTemplate> owner = section->GetDefinition();
  auto* from = dynamic_cast<CDefinition*>(owner.Get());
  if (!from || from->IsDeleted() || section->IsDeleted()) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  // Copying this way keeps the image numbers of the source, which mean the same image only within
  // one store. Sections of another file come in through ImportSectionFromFile, which copies the
  // images too.
  if (!definition->SharesStoreWith(*from)) Qel::GenerateInternalError();
  const int64_t id = definition->CopySectionFrom(*from, section->GetId());
  return Qel::CPtr<ISectionTemplate>(definition->Section(id));
}

}  // namespace FormsController
