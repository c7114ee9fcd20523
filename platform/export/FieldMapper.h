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

// The target of one entry after a rebuild.
struct CMappedTarget {
  QString table;
  QString column;  // without markers; empty: not exported
  bool automatic = false;
  bool isNew = false;
  int columnType = 0;
  bool Exported() const { return !column.isEmpty(); }
};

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
  // Resolves every entry against the table of the schema (none for a data file): stored names are kept where they
  // can be, a name another entry already took is renamed, a column of a type the field does not fit makes the
  // entry not exported. Answers one target per entry, in the list's order.
  std::vector<CMappedTarget> RebuildTargets(const QString& table, const CSchema& schema);

  FormsController::ITemplateNode* FieldOf(FormsController::IFieldMapping& entry) const;
  bool IsFileExport() const { return m_file; }

private:
  FormsController::IDocumentTemplate* m_definition;
  FormsController::IExportOptions& m_options;
  bool m_file = false;
  bool m_xml = false;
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
