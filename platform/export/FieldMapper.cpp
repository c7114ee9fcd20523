/*
 * Turns the stored field mappings of an export into the table and column names it writes to.
 * PrepareFieldMappings comes first and brings the list in line with the definition; RebuildTargets
 * then settles the names, writes them back with markers that tell automatic and new names from
 * existing ones, and returns targets that match the list by index. Adding, removing or moving an
 * entry afterwards puts the two out of step. MappedColumns runs both steps on a copy of the
 * options. Files have no schema to match; a database export may also give groups of fields tables
 * of their own.
 */
#include "FieldMapper.h"

#include "ExportOptions.h"
#include "QelError.h"

#include <algorithm>

namespace Export {

using namespace FormsController;

namespace {

// Key columns are found by these parts of their names.
const QString PrimaryKeyColumnText = QStringLiteral("RecordID");
const QString ForeignKeyColumnText = QStringLiteral("ParentID");

// A name an XML element or attribute takes: letters, digits, "_", "-" and "."; anything else becomes "_", and a
// name may not begin with a digit, "-" or ".".
QString XmlSafeName(const QString& name) {
  // "2nd item" becomes "_2nd_item", and an empty name becomes "_".
  QString out;
  for (const QChar c : name)
    out += c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.')
               ? c
               : QLatin1Char('_');
  if (out.isEmpty() || !(out[0].isLetter() || out[0] == QLatin1Char('_'))) out.prepend(QLatin1Char('_'));
  return out;
}

// The key under which a column counts as used. Markers are removed so that a name is found whether
// or not it carries one.
QString FullName(const QString& table, const QString& column) {
  return RemoveNameMarkers(table) + QLatin1Char('.') + RemoveNameMarkers(column);
}

// The number of ancestors, so a group has a greater depth than any group above it.
int Depth(ITemplateNode* node) {
  int depth = 0;
  for (Qel::CPtr<ITemplateNode> up = node ? node->GetParent() : nullptr; up; up = up->GetParent()) ++depth;
  return depth;
}

// A marked name stands for a table that is generated or still to be created, so it is never looked
// up. The pointer leads into the schema and is valid only while that stays unchanged.
const CSchemaTable* FindTable(const CSchema& schema, const QString& name) {
  if (name.contains(AutoNameMarker) || name.contains(NewNameMarker)) return nullptr;
  for (const CSchemaTable& table : schema)
    if (table.name == name) return &table;
  return nullptr;
}

}  // namespace

QString RemoveNameMarkers(QString name) {
  name.remove(AutoNameMarker);
  name.remove(NewNameMarker);
  return name;
}

// Type 0, the text column, is accepted in each branch; the other types depend on the value the
// field yields.
bool IsColumnTypeAccepted(const ITemplateNode* node, int entryKind, int columnType) {
  const auto in = [columnType](std::initializer_list<int> types) {
    return std::find(types.begin(), types.end(), columnType) != types.end();
  };
  if (!node) return in({0, 1, 8}) || (entryKind == FMK_PrimaryKey && columnType == 6);
  // A field holding text takes the columns of the value its data type makes.
  const int nodeType = node->GetNodeType();
  // The data type decides before the node type: a text node holding FVT_Date takes types 2, 3 and
  // 4 besides 0, and a barcode holding FVT_Number takes 1 and 8.
  if (nodeType == TNT_Text || nodeType == TNT_Number || nodeType == TNT_Date || nodeType == TNT_Barcode) {
    switch (node->GetDataType()) {
    case FVT_Date:
      return in({0, 2, 3, 4});
    case FVT_Number:
    case FVT_Currency:
      return in({0, 1, 8});
    // Needs its own case: the default would let a number or date node take typed columns.
    case ChosenTextDataType:
      return columnType == 0;
    default:
      return nodeType == TNT_Date ? in({0, 2, 3, 4}) : nodeType == TNT_Number ? in({0, 1, 8}) : columnType == 0;
    }
  }
  switch (nodeType) {
  case TNT_Picture:
  case TNT_Document:
    return in({0, 5, 9});
  case TNT_Checkmark:
    return in({0, 1, 7, 8});
  default:
    return columnType == 0;
  }
}

bool IsTableGroupNode(const ITemplateNode* node) {
  // Null is allowed so that the result of FieldOf can be passed straight in.
  if (!node) return false;
  const int type = node->GetNodeType();
  return type == TNT_Section || type == TNT_Group || type == TNT_Table;
}

int FindSchemaColumn(const CSchemaTable* table, const QString& name, int entryKind) {
  if (!table) return -1;
  const auto& columns = table->columns;
  // A key is matched by part of a column's name before its own name is tried: a primary key takes
  // "InvoiceRecordID" whatever its target says. The first such column wins.
  if (entryKind == FMK_PrimaryKey || entryKind == FMK_ForeignKey) {
    const QString& part = entryKind == FMK_PrimaryKey ? PrimaryKeyColumnText : ForeignKeyColumnText;
    for (size_t i = 0; i < columns.size(); ++i)
      if (columns[i].name.contains(part)) return int(i);
  }
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i].name == name) return int(i);
  return -1;
}

std::vector<Qel::CPtr<ITemplateNode>> ExportableFields(IDocumentTemplate* definition) {
  std::vector<Qel::CPtr<ITemplateNode>> fields;
  if (!definition) return fields;
  std::vector<CExportColumn> columns;
  AppendDefinitionColumns(definition->GetTemplateNodes().Get(), columns);
  // The columns give the order; an id that no longer leads to a node is left out.
  for (const CExportColumn& column : columns)
    if (const auto node = definition->GetTemplateNodes()->FindById(column.fieldId)) fields.push_back(node);
  return fields;
}

CFieldMapper::CFieldMapper(IDocumentTemplate* definition, IExportOptions& options)
    : m_definition(definition), m_options(options) {
  m_file = options.GetKind() == EK_File;
  m_database = options.GetKind() == EK_Database;
  if (const auto* file = dynamic_cast<const IFileExportOptions*>(&options)) m_xml = file->GetFileFormat() == DFF_Xml;
}

// Null when the entry has no reference, there is no definition, or the reference leads to no
// template node. The pointer is borrowed: the local reference ends on return, so the definition
// must keep the node alive.
ITemplateNode* CFieldMapper::FieldOf(IFieldMapping& entry) const {
  const auto reference = entry.GetField();
  if (!reference || !m_definition) return nullptr;
  const auto node = Qel::QueryInterface<ITemplateNode>(reference->ResolveIn(m_definition));
  return node.Get();
}

void CFieldMapper::PrepareFieldMappings() {
  const Qel::CPtr<IFieldMappingList> list = m_options.GetFieldMappings();
  const std::vector<Qel::CPtr<ITemplateNode>> fields = ExportableFields(m_definition);
  QSet<int64_t> exportable, kept;
  for (const auto& field : fields) exportable.insert(field->GetId());
  // The first entry of each field and the first primary key (only a database export has keys) are kept.
  bool hasPrimaryKey = false;
  QSet<int64_t> groups;
  // The entries to keep are marked first and the others removed later, so that the indexes hold
  // during the pass.
  std::vector<bool> keep(size_t(list->GetCount()), false);
  for (int i = 0; i < list->GetCount(); ++i) {
    const Qel::CPtr<IFieldMapping> entry = list->GetAt(i);
    // Tested before the kind: a group entry is a foreign key and would be dropped by the next
    // test. When IsGroupEntry is true, FieldOf is not null.
    if (IsGroupEntry(*entry)) {
      // One table per group; the entry of a group gone is dropped with it.
      const int64_t group = FieldOf(*entry)->GetId();
      keep[size_t(i)] = !groups.contains(group);
      groups.insert(group);
      continue;
    }
    if (entry->GetKind() != FMK_Field) {
      keep[size_t(i)] = !m_file && entry->GetKind() == FMK_PrimaryKey && !hasPrimaryKey;
      hasPrimaryKey |= keep[size_t(i)];
      continue;
    }
    ITemplateNode* field = FieldOf(*entry);
    // Dropped here: an entry whose field is gone or cannot be exported, and a second entry for the
    // same field.
    if (!field || !exportable.contains(field->GetId()) || kept.contains(field->GetId())) continue;
    kept.insert(field->GetId());
    keep[size_t(i)] = true;
  }
  // From the end, so that a removal does not shift the entries still to be checked against keep.
  for (int i = list->GetCount() - 1; i >= 0; --i)
    if (!keep[size_t(i)]) list->Remove(i);
  if (!m_file && !hasPrimaryKey) {
    const Qel::CPtr<IFieldMapping> key = list->AddNew();
    key->SetKind(FMK_PrimaryKey);
    // A plain name: a column of the table that holds it is the key, else the key is named automatically.
    key->SetTarget(Qel::CUnicodeString(PrimaryKeyColumnText));
    // The new entry is the last one; the key goes to the front of the list.
    list->Move(list->GetCount() - 1, 0);
  }
  // Fields without an entry, such as those added to the definition since, are appended in the
  // definition's order with automatic names.
  for (const auto& field : fields) {
    if (kept.contains(field->GetId())) continue;
    const auto object = Qel::QueryInterface<IPersistentObject>(field);
    if (!object) continue;
    const Qel::CPtr<IFieldMapping> entry = list->AddNew();
    entry->SetField(object->GetReference().Get());
    entry->SetTarget(Qel::CUnicodeString(AutoNameMarker));
  }
}

// Generates a name free in the table but does not add it to the used names: the caller must do
// that, or the next entry could get the same one.
QString CFieldMapper::MakeAutoName(IFieldMapping& entry, const QString& table, const QSet<QString>& used) const {
  QString base;
  if (entry.GetKind() == FMK_PrimaryKey)
    base = PrimaryKeyColumnText;
  else if (entry.GetKind() == FMK_ForeignKey)
    base = ForeignKeyColumnText;
  else if (ITemplateNode* field = FieldOf(entry))
    base = field->GetName().Q();
  base = RemoveNameMarkers(base).trimmed();
  if (base.isEmpty()) base = QStringLiteral("Field");
  // Made safe before numbering, so that the uniqueness test sees the final spelling.
  if (m_xml) base = XmlSafeName(base);
  QString name = base;
  // With "Total" and "Total_2" used in the table, the result is "Total_3".
  for (int n = 2; used.contains(FullName(table, name)); ++n) name = base + QStringLiteral("_%1").arg(n);
  return name;
}

// Changes just the stored entry; the final name is settled by the next RebuildTargets. With
// createNew the present name is kept and marked as new.
void CFieldMapper::AutoMap(IFieldMapping& entry, bool createNew) {
  entry.SetExcluded(false);
  entry.SetTarget(
      Qel::CUnicodeString(createNew ? RemoveNameMarkers(entry.GetTarget().Q()) + NewNameMarker : AutoNameMarker));
  // No name was left to keep, so the entry falls back to an automatic one.
  if (createNew && RemoveNameMarkers(entry.GetTarget().Q()).isEmpty())
    entry.SetTarget(Qel::CUnicodeString(AutoNameMarker));
}

bool CFieldMapper::IsGroupEntry(IFieldMapping& entry) const {
  // The foreign-key kind alone is not enough: the entry must also lead to a node that can have a
  // table.
  return m_database && entry.GetKind() == FMK_ForeignKey && IsTableGroupNode(FieldOf(entry));
}

int CFieldMapper::FindGroupEntry(int64_t groupId) const {
  const Qel::CPtr<IFieldMappingList> list = m_options.GetFieldMappings();
  for (int i = 0; i < list->GetCount(); ++i) {
    IFieldMapping& entry = *list->GetAt(i);
    if (IsGroupEntry(entry) && FieldOf(entry)->GetId() == groupId) return i;
  }
  return -1;
}

// Finds the group's entry or adds one at the end of the list, after which targets from an earlier
// RebuildTargets no longer cover the list. A new entry gets no target here; a blank target means
// that the group's fields stay in the table above.
Qel::CPtr<IFieldMapping> CFieldMapper::GroupEntry(ITemplateNode* group) {
  if (!m_database || !IsTableGroupNode(group)) Qel::GenerateInternalError();
  const Qel::CPtr<IFieldMappingList> list = m_options.GetFieldMappings();
  if (const int found = FindGroupEntry(group->GetId()); found >= 0) return list->GetAt(found);
  const auto object = Qel::QueryInterface<IPersistentObject>(Qel::CPtr<ITemplateNode>(group));
  if (!object) Qel::GenerateInternalError();
  const Qel::CPtr<IFieldMapping> entry = list->AddNew();
  entry->SetKind(FMK_ForeignKey);
  entry->SetField(object->GetReference().Get());
  return entry;
}

QString CFieldMapper::MakeTableName(ITemplateNode* group, const QSet<QString>& tablesLowerCase) const {
  QString base = group ? RemoveNameMarkers(group->GetName().Q()).trimmed() : QString();
  // A dot would read as a schema's name.
  base.replace(QLatin1Char('.'), QLatin1Char('_'));
  if (base.isEmpty()) base = QStringLiteral("Group");
  QString name = base;
  // The set must hold lower-case names, as the comparison ignores case: with "line_items" taken, a
  // group "Line.Items" gets "Line_Items_2".
  for (int n = 2; tablesLowerCase.contains(name.toLower()); ++n) name = base + QStringLiteral("_%1").arg(n);
  return name;
}

std::optional<QString> CFieldMapper::TableAbove(ITemplateNode* node, const QString& rootTable,
                                                const std::map<int64_t, std::optional<QString>>& groupTables) const {
  // The search starts at the parent, so a group never finds itself. The nearest ancestor in the
  // map decides: a name is the table, an empty value means not exported. Groups missing from the
  // map are passed over, and with none found the root table is used.
  for (Qel::CPtr<ITemplateNode> up = node ? node->GetParent() : nullptr; up; up = up->GetParent())
    if (const auto it = groupTables.find(up->GetId()); it != groupTables.end()) return it->second;
  return rootTable;
}

std::vector<CMappedTarget> CFieldMapper::RebuildTargets(const QString& rootTable, const CSchema& schema) {
  const Qel::CPtr<IFieldMappingList> list = m_options.GetFieldMappings();
  // One target per entry, at the same index; an entry skipped below keeps a default target.
  std::vector<CMappedTarget> targets(size_t(list->GetCount()));
  QSet<QString> used;
  m_groupTables.clear();
  // Groups first, each after the groups above it: a group under one that is not exported has no table either,
  // and a table is written by one group only (a name another took is given up for one of the group's own).
  std::map<int64_t, std::optional<QString>> groupTables;
  std::vector<std::pair<int, int>> groupOrder;
  for (int i = 0; i < list->GetCount(); ++i)
    if (IsGroupEntry(*list->GetAt(i))) groupOrder.emplace_back(Depth(FieldOf(*list->GetAt(i))), i);
  // A stable sort keeps the list order within a depth, so of two sibling groups asking for one
  // table name the earlier entry gets it.
  std::stable_sort(groupOrder.begin(), groupOrder.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // The root table's name is taken from the start, so no group can write into it under its own
  // name.
  QSet<QString> tables{RemoveNameMarkers(rootTable).toLower()};
  for (const auto& [depth, i] : groupOrder) {
    IFieldMapping& entry = *list->GetAt(i);
    ITemplateNode* group = FieldOf(entry);
    CMappedTarget& target = targets[size_t(i)];
    target.group = true;
    const std::optional<QString> above = TableAbove(group, rootTable, groupTables);
    QString name = entry.GetTarget().Q();
    if (entry.IsExcluded() || !above) {
      // Recorded as empty rather than left out: otherwise the fields below would pass over this
      // group and land in a table further up.
      groupTables[group->GetId()] = std::nullopt;
      continue;
    }
    if (!name.contains(AutoNameMarker) && RemoveNameMarkers(name).trimmed().isEmpty()) {
      // Its fields stay in the table above.
      target.inherits = true;
      // The group is not added to groupTables, so the lookup from its fields goes on to the table
      // above.
      target.table = *above;
      continue;
    }
    if (!name.contains(AutoNameMarker)) {
      name = RemoveNameMarkers(name).trimmed();
      // A cleared name, taken or automatic, is generated anew below. An automatic table name
      // therefore follows a change of the group's name.
      if (tables.contains(name.toLower())) name.clear();
    } else {
      name.clear();
    }
    if (name.isEmpty()) {
      name = MakeTableName(group, tables);
      entry.SetTarget(Qel::CUnicodeString(name + AutoNameMarker));
      target.automatic = true;
    } else if (const CSchemaTable* found = FindTable(schema, name)) {
      entry.SetTarget(Qel::CUnicodeString(found->name));
    } else {
      entry.SetTarget(Qel::CUnicodeString(name + NewNameMarker));
      target.isNew = true;
    }
    tables.insert(name.toLower());
    target.table = name;
    groupTables[group->GetId()] = name;
    // Filled in order of depth, so a parent group's table comes before those of the groups inside
    // it.
    m_groupTables.emplace_back(group->GetId(), name);
    // The key columns are the table's own: no field takes their names.
    used.insert(FullName(name, GroupParentKeyColumn));
    used.insert(FullName(name, GroupRowKeyColumn));
  }
  // Fields and keys come second, since their tables depend on groupTables being complete. Keys
  // without a group go to the root table.
  for (int i = 0; i < list->GetCount(); ++i) {
    IFieldMapping& entry = *list->GetAt(i);
    CMappedTarget& target = targets[size_t(i)];
    if (target.group) continue;
    const std::optional<QString> tableAbove =
        entry.GetKind() == FMK_Field ? TableAbove(FieldOf(entry), rootTable, groupTables) : rootTable;
    // Under a group that is not exported the field has no table and no column; its own settings stay.
    if (!tableAbove) continue;
    const QString table = *tableAbove;
    target.table = table;
    // Group tables are held here without markers, so whether one is new is read from its group's
    // target; a new root table shows it by the marker in its own name.
    const bool tableIsNew = table != rootTable &&
                            std::any_of(targets.begin(), targets.end(),
                                        [&](const CMappedTarget& t) { return t.group && t.isNew && t.table == table; });
    const CSchemaTable* schemaTable = m_file ? nullptr : FindTable(schema, table);
    // An excluded entry keeps its table but claims no column, which leaves its name free for
    // others.
    if (entry.IsExcluded()) continue;
    QString name = entry.GetTarget().Q();
    // An automatic name is generated again on each run and is not looked up in the schema.
    if (name.contains(AutoNameMarker) || RemoveNameMarkers(name).trimmed().isEmpty()) {
      name = MakeAutoName(entry, table, used);
      entry.SetTarget(Qel::CUnicodeString(name + AutoNameMarker));
      target.column = name;
      target.automatic = true;
      used.insert(FullName(table, name));
      continue;
    }
    name = RemoveNameMarkers(name);
    if (m_xml) name = XmlSafeName(name);
    // A column is written once: a name another entry took is given up for a generated one.
    if (used.contains(FullName(table, name))) name = MakeAutoName(entry, table, used);
    // A file, or a marked root table, has no schema table here, so the result is -1 and the name
    // is handled as one without a column.
    const int column = FindSchemaColumn(schemaTable, name, entry.GetKind());
    if (column < 0) {
      // In a new table or a file the missing column can be created under the chosen name. In an
      // existing table the name is given up: a field "Sum" mapped to a missing "Total" gets the
      // automatic name "Sum".
      if (table.contains(NewNameMarker) || tableIsNew || m_file) {
        entry.SetTarget(Qel::CUnicodeString(name + NewNameMarker));
        target.isNew = true;
      } else {
        name = MakeAutoName(entry, table, used);
        entry.SetTarget(Qel::CUnicodeString(name + AutoNameMarker));
        target.automatic = true;
      }
      target.column = name;
      used.insert(FullName(table, name));
      continue;
    }
    const CSchemaColumn& found = schemaTable->columns[size_t(column)];
    // A text field mapped to a column of type 1 ends here. The exclusion is stored in the entry,
    // so later runs skip it until it is lifted, as AutoMap does.
    if (!IsColumnTypeAccepted(FieldOf(entry), entry.GetKind(), found.type)) {
      entry.SetExcluded(true);
      entry.SetTarget({});
      continue;
    }
    // The column's own name is written back, since a key may have matched by part of it:
    // "RecordID" becomes "InvoiceRecordID".
    entry.SetTarget(Qel::CUnicodeString(found.name));
    target.column = found.name;
    target.columnType = found.type;
    used.insert(FullName(table, found.name));
    // A typed column takes the value as it is; formats are for text columns.
    if (found.type != 0) entry.SetFormat({});
  }
  return targets;
}

std::vector<CExportColumn> MappedColumns(IExportOptions& options, IDocumentTemplate* definition) {
  std::vector<CExportColumn> columns;
  // No mapping at all means the definition's own columns, and this path raises no error even when
  // there are none.
  if (options.GetFieldMappings()->GetCount() == 0) {
    if (definition) AppendDefinitionColumns(definition->GetTemplateNodes().Get(), columns);
    return columns;
  }
  // The stored options stay as they are: the names are resolved on a copy.
  const auto copy = Qel::CheckedCast<IExportOptions>(Qel::DuplicateObject(options));
  // The mapper refers to the copy, which must live as long as it is used.
  CFieldMapper mapper(definition, *copy);
  mapper.PrepareFieldMappings();
  // No root table and no schema: the names come from the entries alone, with no column types to
  // check.
  const std::vector<CMappedTarget> targets = mapper.RebuildTargets(QString(), {});
  const Qel::CPtr<IFieldMappingList> list = copy->GetFieldMappings();
  for (int i = 0; i < list->GetCount(); ++i) {
    const Qel::CPtr<IFieldMapping> entry = list->GetAt(i);
    ITemplateNode* field = mapper.FieldOf(*entry);
    // Keys and other entries without a field yield no column, nor do entries that are not
    // exported.
    if (!field || !targets[size_t(i)].Exported()) continue;
    columns.push_back({targets[size_t(i)].column, field->GetId(), entry->GetFormat().Q()});
  }
  // Mappings exist but leave nothing to write, for instance when all are excluded: an error rather
  // than an export without columns.
  if (columns.empty()) Qel::ThrowError(Qel::CError("MSG_EXP_NOTHING_MAPPED"));
  return columns;
}

}  // namespace Export
