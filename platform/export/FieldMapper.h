#pragma once
// Which definition field goes into which column of a data file or database table, and in which export format.
//
// The options keep one entry per exported field (IExportOptions::GetFieldMappings), in the order of the columns.
// An entry's stored target is a column name; one that holds the automatic-name marker is named by the mapper
// whenever the targets are rebuilt, one with the new-name marker is a column the export makes. The markers are
// stored data, the same in every interface language.

#include "BatchExport.h"
#include "EngineDefinitions.h"
#include "EngineExportProfiles.h"

#include <QSet>
#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace Export {

inline const QString AutoNameMarker = QStringLiteral("<Auto>");
inline const QString NewNameMarker = QStringLiteral("<New>");
// The name without either marker.
QString RemoveNameMarkers(QString name);

// A target's structure as an exporter reads it: a database's tables with their columns (a data file has none).
// Column types (TExportColumnType): 0 text, 1 integer, 2 date, 3 time, 4 date and time, 5 binary, 6 counter,
// 7 boolean, 8 decimal, 9 image, 10 other. Key kinds: 0 none, 1 field, 2 primary key, 3 both, 4 counter key.
struct CSchemaColumn {
  QString name;
  int type = 0;
  int keyKind = 0;
};
// Table kinds: 0 a table without a primary key, 1 one with a primary key (its key columns are offered to key
// entries only, its other columns to fields only).
struct CSchemaTable {
  QString name;
  int kind = 0;
  std::vector<CSchemaColumn> columns;
};
using CSchema = std::vector<CSchemaTable>;

// Whether a column of the type can take the entry's values: by the definition node's type (none for key entries).
bool IsColumnTypeAccepted(const FormsController::ITemplateNode* node, int entryKind, int columnType);
// The first column that matches: for a key entry one whose name contains the key text ("ID" for the primary key,
// "ParentID" for the foreign one), else one of exactly the name; -1 when none (or no table).
int FindSchemaColumn(const CSchemaTable* table, const QString& name, int entryKind);

// The target of one entry after a rebuild. A field's table is the table of its nearest group that has one of its
// own, else the definition's; a group entry's target is its table (no column), its flags those of the table name.
struct CMappedTarget {
  QString table;   // without markers; empty for an entry under a group that is not exported
  QString column;  // without markers; empty: not exported (always for a group entry)
  bool automatic = false;
  bool isNew = false;
  int columnType = 0;
  bool group = false;     // the entry of a group's table
  bool inherits = false;  // a group whose fields stay in the table above it
  bool Exported() const { return !column.isEmpty(); }
};

// The key columns of a group's table: the document's key, and the row's number within its document (from 1, in
// the document's order), so that a repeating group's rows read back in their order.
inline const QString GroupParentKeyColumn = QStringLiteral("ParentID");
inline const QString GroupRowKeyColumn = QStringLiteral("RecordID");

// Whether the definition node can have a database table of its own: a section, a group or a table.
bool IsTableGroupNode(const FormsController::ITemplateNode* node);

// The mapper of one definition's fields for a set of options. The definition must outlive it.
class CFieldMapper {
public:
  CFieldMapper(FormsController::IDocumentTemplate* definition, FormsController::IExportOptions& options);

  // The entries become one per exportable field of the definition: kept entries stay in their order, those of
  // fields gone are dropped, fields without one are added at the end with an automatic name. A database export
  // starts with its primary-key entry.
  void PrepareFieldMappings();
  // A column name for the entry from its field's name (XML: a name XML takes), not yet in the used set
  // ("Name", "Name_2", ...); the used set holds table + "." + column.
  QString MakeAutoName(FormsController::IFieldMapping& entry, const QString& table, const QSet<QString>& used) const;
  // Names the entry automatically (createNew: as a new column the export makes).
  void AutoMap(FormsController::IFieldMapping& entry, bool createNew);
  // Resolves every entry against the tables of the schema (none for a data file); `table` is the definition's
  // own. Stored names are kept where they can be, a name another entry already took is renamed, a column of a type
  // the field does not fit makes the entry not exported. Answers one target per entry, in the list's order.
  std::vector<CMappedTarget> RebuildTargets(const QString& table, const CSchema& schema);

  FormsController::ITemplateNode* FieldOf(FormsController::IFieldMapping& entry) const;
  bool IsFileExport() const { return m_file; }

  // Groups' tables (database exports only). A group that has a table of its own, or is not exported, keeps an
  // entry of kind FMK_ForeignKey whose field is the group and whose target is the table's name (markers as for
  // columns; empty: its fields stay in the table above it). Older readers drop such entries when preparing, so
  // their exports write every field into the definition's table as before.
  bool IsGroupEntry(FormsController::IFieldMapping& entry) const;
  // The list index of the group's entry; -1 when it has none (its fields go into the table above it).
  int FindGroupEntry(int64_t groupId) const;
  // The group's entry, made (as one whose fields stay above) when it has none.
  Qel::CPtr<FormsController::IFieldMapping> GroupEntry(FormsController::ITemplateNode* group);
  // A table name for the group from its name, not yet among the tables (compared without case: SQLite does).
  QString MakeTableName(FormsController::ITemplateNode* group, const QSet<QString>& tablesLowerCase) const;
  // The group tables of the exported groups (group id, table name without markers), parents first, as the last
  // rebuild resolved them.
  const std::vector<std::pair<int64_t, QString>>& GroupTables() const { return m_groupTables; }

private:
  // The table of the node's fields: its nearest group's with one (empty: not exported), else the definition's.
  std::optional<QString> TableAbove(FormsController::ITemplateNode* node, const QString& rootTable,
                                    const std::map<int64_t, std::optional<QString>>& groupTables) const;
  FormsController::IDocumentTemplate* m_definition;
  FormsController::IExportOptions& m_options;
  bool m_file = false;
  bool m_xml = false;
  bool m_database = false;
  std::vector<std::pair<int64_t, QString>> m_groupTables;
};

// The fields a definition exports, in the tree's order (sections, then their fields level by level as the landed
// export takes them).
std::vector<Qel::CPtr<FormsController::ITemplateNode>> ExportableFields(FormsController::IDocumentTemplate* definition);

// The columns a data-file export of the definition writes: without field mappings every field under its name in
// the definition's order (as before there was a mapping); with them, the exported entries in their order, under
// their column names, each with its export format. A mapping whose fields are all left out writes nothing and is
// refused (MSG_EXP_NOTHING_MAPPED).
std::vector<CExportColumn> MappedColumns(FormsController::IExportOptions& options,
                                         FormsController::IDocumentTemplate* definition);

}  // namespace Export
