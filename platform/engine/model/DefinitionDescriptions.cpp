// A definition's sections and their flexible layout descriptions, and the settings of definitions, sections and
// page templates kept as text.

#include "DefinitionModel.h"

namespace FormsController {

// Parses the text and holds the result for a later apply; the definition's rows stay as they are.
// The assignment is the last step, so a text that fails to parse or names an absent page leaves
// the description held before in place.
void CSectionNode::TakeDescription(const QString& text, const QString& source) {
  CDefinition& definition = Live();
  CFlexibleDescription description = ParseFlexibleDescription(text, source);
  // A place on a page the section does not have is refused now, while nothing is held yet.
  const size_t pages = definition.Members({TCollection::Pages, m_row.id}).size();
  // Pages count from 1, and 0 means the element has no place on a page. In a section of two pages
  // an element on page 2 passes and one on page 3 is refused.
  for (const CFlexibleDescriptionElement& element : description.elements)
    if (element.page > 0 && size_t(element.page) > pages)
      throw Qel::CError("ERR_EN_FLEXIBLE_DESCRIPTION_NO_PAGE",
                        {Qel::CUnicodeString(source), Qel::CUnicodeString::FromInt(element.line),
                         Qel::CUnicodeString::FromInt(element.page), Qel::CUnicodeString(m_row.name)});
  m_loadedDescription = std::move(description);
}

void CSectionNode::LoadFlexibleDescription(const Qel::CUnicodeString& path) {
  // Called ahead of the read, so that whatever Live refuses is refused before the file is opened.
  Live();
  TakeDescription(ReadFlexibleDescriptionFile(path.Q()), path.Q());
}

void CSectionNode::LoadFlexibleDescriptionText(const Qel::CUnicodeString& text) {
  // There is no file to name here, so errors give the section's name as the source.
  TakeDescription(text.Q(), m_row.name);
}

// A batch of one, so a single section follows the same checks and the same single change as many.
void CSectionNode::ApplyFlexibleDescription() { ApplyFlexibleDescriptions({Qel::CPtr<ISectionTemplate>(this)}); }

// Turns one section's description into rows queued in the change: fields, blocks and the section's
// mark. The definition's own maps are read but not altered here, so a throw halfway leaves the
// definition as it was. The set of taken names is shared by all sections of the batch.
void CDefinition::AddFlexibleDescription(CDefinitionChange& change, int64_t sectionId,
                                         const CFlexibleDescription& description, std::set<QString>& taken) {
  const CNodeRow& section = m_nodes.at(sectionId);
  const std::vector<int64_t> pages = Members({TCollection::Pages, sectionId});
  // Climbs the parents until a row has none. With node 7 under 5 and 5 under section 2, the id
  // goes 7, 5, 2 and the answer is 2, so a field deep inside a group still counts as lying in its
  // section.
  const auto sectionOf = [this](int64_t id) {
    for (auto row = m_nodes.find(id); row != m_nodes.end() && row->second.parentId;
         row = m_nodes.find(row->second.parentId))
      id = row->second.parentId;
    return id;
  };
  const auto refuseName = [&](const CFlexibleDescriptionElement& element) {
    throw Qel::CError("ERR_EN_FLEXIBLE_DESCRIPTION_NAME_TAKEN",
                      {Qel::CUnicodeString(element.name), Qel::CUnicodeString(section.name),
                       Qel::CUnicodeString::FromInt(element.line)});
  };
  // New fields are placed after the section's present children: with three of them the first new
  // field gets position 3, the next 4.
  int position = int(Members({TCollection::Nodes, sectionId}).size());
  // Counts the blocks per page, queued ones included. Queued blocks are not in the definition yet,
  // so asking Members again would hand out the same position twice.
  std::map<int64_t, int> blocksOnPage;
  for (const CFlexibleDescriptionElement& element : description.elements) {
    // Checked again because loading and applying are separate calls, and the section's pages may
    // have changed between them. It also guards the indexing of pages below.
    if (element.page > 0 && size_t(element.page) > pages.size())
      throw Qel::CError("ERR_EN_FLEXIBLE_DESCRIPTION_NO_PAGE",
                        {Qel::CUnicodeString(section.name), Qel::CUnicodeString::FromInt(element.line),
                         Qel::CUnicodeString::FromInt(element.page), Qel::CUnicodeString(section.name)});
    const QString key = element.name.toLower();
    // Names are compared without regard to case, so "Total" and "total" clash, whether they stand
    // in one description or in two sections of the same batch.
    if (!taken.insert(key).second) refuseName(element);
    // A field of that name is taken over when it is of the kind and lies in the section; any other is the user's.
    const CNodeRow* existing = nullptr;
    // Searches the whole definition, not just this section, so that a field of the same name
    // elsewhere is found and refused below.
    for (const auto& [id, row] : m_nodes)
      if (row.name.toLower() == key) existing = &row;
    int64_t nodeId = 0;
    if (existing) {
      if (existing->nodeType != element.nodeType || sectionOf(existing->id) != sectionId) refuseName(element);
      nodeId = existing->id;
    } else {
      CNodeRow node;
      node.id = NewKey();
      node.definitionId = GetId();
      node.parentId = sectionId;
      node.nodeType = element.nodeType;
      node.name = element.name;
      // The position advances for new fields only; a field taken over keeps its own position and
      // parent.
      node.position = position++;
      change.Insert(node);
      nodeId = node.id;
    }
    // An element without a place gives just the field, and blocks the field may already have are
    // left alone.
    if (!element.page) continue;
    const int64_t page = pages[size_t(element.page - 1)];
    const CBlockRow* block = nullptr;
    // A field created above cannot have a block yet, so the search is made for fields taken over.
    if (existing)
      for (const auto& [id, row] : m_blocks)
        if (row.nodeId == nodeId && row.pageTemplateId == page) block = &row;
    if (block) {
      // The block on this page is moved instead of a second one being added. Its region becomes
      // the single rectangle of the element; its key, type and position stay.
      CBlockRow placed = *block;
      placed.region = {element.rect};
      change.Update(*block, placed);
      continue;
    }
    auto counted = blocksOnPage.find(page);
    // The first new block on a page takes the stored count as its position: on a page with four
    // blocks the new ones get 4, 5 and so on.
    if (counted == blocksOnPage.end())
      counted = blocksOnPage.emplace(page, int(Members({TCollection::Blocks, page}).size())).first;
    CBlockRow row;
    row.id = NewKey();
    row.definitionId = GetId();
    row.pageTemplateId = page;
    row.nodeId = nodeId;
    row.blockType = BlockTypeOfNodeType(element.nodeType);
    row.position = counted->second++;
    row.region = {element.rect};
    change.Insert(row);
  }
  // The section is marked in the same change as its fields and blocks, so the mark and what it
  // stands for are written together.
  CNodeRow marked = section;
  marked.flags |= SF_FlexibleDescription;
  marked.dataTypeParams = WithSectionDescription(section.dataTypeParams, description);
  change.Update(section, marked);
}

// Applies the loaded descriptions of several sections of one definition as one change. Everything
// is checked and queued first, so a refusal in the last section also keeps the earlier ones from
// being written.
void ApplyFlexibleDescriptions(const Qel::CArray<Qel::CPtr<ISectionTemplate>>& sections) {
  // The first section supplies the definition below, so an empty list has to end here.
  if (sections.empty()) return;
  std::vector<CSectionNode*> nodes;
  for (const auto& section : sections) {
    auto* node = dynamic_cast<CSectionNode*>(section.Get());
    // A section listed twice would have its fields queued twice under new keys, so it is refused
    // along with sections of a foreign class.
    if (!node || std::find(nodes.begin(), nodes.end(), node) != nodes.end()) Qel::GenerateInternalError();
    nodes.push_back(node);
  }
  CDefinition& definition = nodes.front()->Owner();
  CDefinitionChange change;
  std::set<QString> taken;
  for (CSectionNode* node : nodes) {
    // The change is written through one definition, so sections of different definitions cannot
    // share a batch.
    if (&node->Owner() != &definition) Qel::GenerateInternalError();
    if (!node->LoadedDescription()) throw Qel::CError("ERR_EN_FLEXIBLE_DESCRIPTION_NOT_LOADED", {node->GetName()});
    if (node->IsReadOnly()) throw Qel::CError("ERR_EN_FLEXIBLE_DESCRIPTION_READ_ONLY", {node->GetName()});
    definition.AddFlexibleDescription(change, node->GetId(), *node->LoadedDescription(), taken);
  }
  definition.Change(change);
  // Dropped only after the change went through; if it throws, the descriptions stay loaded and can
  // be applied again.
  for (CSectionNode* node : nodes) node->DropLoadedDescription();
}

// ---- settings of definitions, sections and page templates

namespace {

CDefinition& OwnDefinition(IDocumentTemplate* definition) {
  auto* own = dynamic_cast<CDefinition*>(definition);
  if (!own) Qel::GenerateInternalError();
  if (own->IsDeleted()) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  return *own;
}

// Unlike OwnDefinition this does not test for deletion; GetSectionSettings does so itself.
CSectionNode& OwnSection(ISectionTemplate* section) {
  auto* own = dynamic_cast<CSectionNode*>(section);
  if (!own) Qel::GenerateInternalError();
  return *own;
}

CPageTemplate& OwnPage(IPageTemplate* page) {
  auto* own = dynamic_cast<CPageTemplate*>(page);
  if (!own) Qel::GenerateInternalError();
  return *own;
}

}  // namespace

QString KeepDefinitionUserLanguages(const QString& into, const QString& from);

// A stored text that cannot be read is an error, not a reason to fall back on defaults, which a
// later save would then write over it.
CDefinitionSettings GetDefinitionSettings(IDocumentTemplate* definition) {
  CDefinition& own = OwnDefinition(definition);
  const std::optional<CDefinitionSettings> settings = DefinitionSettingsFromText(own.DefinitionRow().settings);
  if (!settings) throw Qel::CError("ERR_EN_DEFINITION_DAMAGED", {own.GetName()});
  return *settings;
}

// Hands out the text unparsed, so it can be had even when GetDefinitionSettings would throw.
QString ReadDefinitionSettingsText(IDocumentTemplate* definition) {
  return OwnDefinition(definition).DefinitionRow().settings;
}

// The text is stored as given. It must be one that DefinitionSettingsFromText can read, or
// GetDefinitionSettings will report the definition as damaged.
void WriteDefinitionSettingsText(IDocumentTemplate* definition, const QString& text) {
  CDefinition& own = OwnDefinition(definition);
  CDefinitionRow row = own.DefinitionRow();
  // An equal text makes no change of the definition.
  if (row.settings == text) return;
  row.settings = text;
  own.ChangeDefinitionRow(row);
}

Qel::CUnicodeString DefinitionNameOf(IDocumentTemplate* definition) { return OwnDefinition(definition).GetName(); }

void SetDefinitionSettings(IDocumentTemplate* definition, const CDefinitionSettings& settings) {
  CDefinition& own = OwnDefinition(definition);
  if (!AreDefinitionSettingsValid(settings)) throw Qel::CError("ERR_EN_BAD_DEFINITION_SETTING", {own.GetName()});
  CDefinitionRow row = own.DefinitionRow();
  // The settings' text holds the definition's user languages too; they are written on their own.
  row.settings = KeepDefinitionUserLanguages(DefinitionSettingsToText(settings), row.settings);
  // Settings read the same as stored keep their stored text: an old definition changes nothing.
  const std::optional<CDefinitionSettings> stored = DefinitionSettingsFromText(own.DefinitionRow().settings);
  // A stored text that cannot be read never counts as equal, so the new settings are written then.
  if (stored && *stored == settings) return;
  own.ChangeDefinitionRow(row);
}

void SetFormModelRootType(IDocumentTemplate* definition, int type) {
  CDefinition& own = OwnDefinition(definition);
  if (type != FMI_RootSequence && type != FMI_RootAny) Qel::GenerateInternalError();
  CDefinitionRow row = own.DefinitionRow();
  row.formRootType = type;
  // The whole row is compared after the assignment, so setting the present type makes no change.
  if (row == own.DefinitionRow()) return;
  own.ChangeDefinitionRow(row);
}

// The definition's place in its database, counted from 1. It is found by the identity of the
// object, and 0 means that it is not in the list or that the database keeps none.
int GetDefinitionNumber(IDocumentTemplate* definition) {
  auto* list = dynamic_cast<IDocumentTemplatesDB*>(OwnDefinition(definition).GetDatabase().Get());
  for (int i = 0; list && i < list->GetCount(); ++i)
    if (list->GetAt(i).Get() == definition) return i + 1;
  return 0;
}

CSectionSettings GetSectionSettings(ISectionTemplate* section) {
  CSectionNode& own = OwnSection(section);
  if (own.IsDeleted()) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  std::optional<CSectionSettings> settings = SectionSettingsOf(own.Row().dataTypeParams);
  if (!settings) throw Qel::CError("ERR_EN_DEFINITION_DAMAGED", {own.GetName()});
  // Description data may still stand in the stored text while the section is not marked. It is
  // blanked in the returned copy; the stored text is not touched.
  if (!own.HasFlexibleDescription()) {
    settings->descriptionName.clear();
    settings->descriptionNumber = 0;
    settings->descriptionComment.clear();
  }
  return *settings;
}

void SetSectionSettings(ISectionTemplate* section, const CSectionSettings& settings) {
  CSectionNode& own = OwnSection(section);
  CDefinition& definition = own.Owner();
  if (settings.note.size() > MaxDefinitionNoteLength)
    throw Qel::CError("ERR_EN_BAD_DEFINITION_SETTING", {own.GetName()});
  // The new settings are worked into a copy of the row, and the change gets the present row and
  // the copy as a pair.
  CNodeRow row = own.Row();
  row.dataTypeParams = WithSectionSettings(row.dataTypeParams, settings);
  CDefinitionChange change;
  change.Update(own.Row(), row);
  definition.Change(change);
}

// Undoes both stages, the description loaded but not applied and the mark of an applied one. The
// fields and blocks that applying created stay, as the change holds nothing but the section's row.
void UnloadFlexibleDescription(ISectionTemplate* section) {
  CSectionNode& own = OwnSection(section);
  CDefinition& definition = own.Owner();
  own.DropLoadedDescription();
  CNodeRow row = own.Row();
  row.flags &= ~SF_FlexibleDescription;
  row.dataTypeParams = WithoutSectionDescription(row.dataTypeParams);
  CDefinitionChange change;
  change.Update(own.Row(), row);
  definition.Change(change);
}

int GetRepeatLimit(IPageTemplate* page) { return OwnPage(page).Row().repeatLimit; }

void SetRepeatLimit(IPageTemplate* page, int limit) {
  CPageTemplate& own = OwnPage(page);
  // One is the least a page can be allowed; zero is refused and does not stand for "no limit".
  if (limit < 1) throw Qel::CError("ERR_EN_BAD_OCCURRENCE_COUNT", {Qel::CUnicodeString::FromInt(limit)});
  CDefinition& definition = own.Definition();
  CPageTemplateRow row = own.Row();
  row.repeatLimit = limit;
  CDefinitionChange change;
  change.Update(own.Row(), row);
  definition.Change(change);
}

Qel::CPtr<ITemplateBlock> GetKeyBlock(IPageTemplate* page) {
  CPageTemplate& own = OwnPage(page);
  // Key 0 means that the page has no key block.
  if (!own.Row().keyBlockId || own.IsDeleted()) return {};
  CTemplateBlock* block = own.Definition().Block(own.Row().keyBlockId);
  // A block that went, or one that lies on another page (a copy's), is no key of this page.
  if (!block || block->IsDeleted() || block->Row().pageTemplateId != own.GetId()) return {};
  return Qel::CPtr<ITemplateBlock>(block);
}

// Passing no block clears the key. A block must be live and lie on this page, the same conditions
// under which GetKeyBlock hands it out again.
void SetKeyBlock(IPageTemplate* page, ITemplateBlock* block) {
  CPageTemplate& own = OwnPage(page);
  CDefinition& definition = own.Definition();
  int64_t key = 0;
  if (block) {
    auto* ownBlock = dynamic_cast<CTemplateBlock*>(block);
    if (!ownBlock || ownBlock->IsDeleted() || ownBlock->Row().pageTemplateId != own.GetId())
      Qel::GenerateInternalError();
    key = ownBlock->GetId();
  }
  CPageTemplateRow row = own.Row();
  row.keyBlockId = key;
  CDefinitionChange change;
  change.Update(own.Row(), row);
  definition.Change(change);
}

}  // namespace FormsController
