// Taking the definitions and batch types of another project: how a set-up project's work reaches the project
// that processes documents. The other project is only read; everything this project changes goes in one
// transaction.

#include "DefinitionKeyMaps.h"
#include "DefinitionStore.h"
#include "ImageImport.h"
#include "ProjectStore.h"
#include "QelError.h"
#include "EngineForms.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonObject>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <optional>

namespace FormsController {

namespace {

// The kinds of keys a definition's rows refer to; each is given new keys in this project.
struct CReference {
  const char* column;
  TKey kind;
};

// The rows of one table of a definition, in the order they go in. A table whose rows refer to rows of the same
// table names that column, so that the rows above are written first.
struct CCopiedTable {
  const char* table;
  TKey kind;
  const char* parentColumn;
  std::vector<CReference> references;
};

const CCopiedTable DefinitionTables[] = {
    // A node's link to the field it is an instance of is set after all nodes are written (see below).
    {CNodeRow::Table, TKey::Node, "parent_id", {}},
    {CPageTemplateRow::Table, TKey::PageTemplate, nullptr, {{"section_id", TKey::Node}, {"image_id", TKey::Image}}},
    {CBlockRow::Table,
     TKey::Block,
     "parent_block_id",
     {{"page_template_id", TKey::PageTemplate}, {"node_id", TKey::Node}}},
    {CFormItemRow::Table, TKey::None, nullptr, {{"section_id", TKey::Node}}},
    {CRuleDefRow::Table, TKey::None, nullptr, {{"owner_node_id", TKey::Node}}},
    {CRegistrationParameterRow::Table, TKey::None, nullptr, {}},
    {CFormControlRow::Table, TKey::Control, "parent_id", {{"section_id", TKey::Node}}},
    {CTableSplitterRow::Table, TKey::None, nullptr, {{"block_id", TKey::Block}}},
};

// The parts of this project's definition that the replacement takes away, children before what they refer to.
const char* const ContentTables[] = {CTableSplitterRow::Table, CFormControlRow::Table, CRegistrationParameterRow::Table,
                                     CRuleDefRow::Table,       CFormItemRow::Table,    CBlockRow::Table,
                                     CPageTemplateRow::Table,  CNodeRow::Table};

[[noreturn]] void RaiseDamaged(const CSqlProjectStore& source) {
  throw Qel::CError("ERR_EN_PROJECT_FILE_DAMAGED", {source.Location()});
}

QStringList ColumnsOf(CSqlProjectStore& store, const QString& table) {
  QSqlQuery q = store.Exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table));
  QStringList columns;
  const QSqlRecord record = q.record();
  for (int i = 0; i < record.count(); ++i) columns << record.fieldName(i);
  return columns;
}

using CRow = std::map<QString, QVariant>;

// The rows of a table of one definition of the source, with the columns both projects know.
std::vector<CRow> ReadRows(CSqlProjectStore& source, const QString& table, const QStringList& columns,
                           qlonglong definition) {
  std::vector<CRow> rows;
  QSqlQuery q = source.Exec(
      QStringLiteral("SELECT %1 FROM %2 WHERE definition_id = ? ORDER BY id").arg(columns.join(", "), table),
      {definition});
  while (q.next()) {
    CRow row;
    for (int i = 0; i < columns.size(); ++i) row[columns[i]] = q.value(i);
    rows.push_back(std::move(row));
  }
  if (q.lastError().isValid()) RaiseDamaged(source);
  return rows;
}

class CInstaller {
public:
  CInstaller(CSqlProjectStore& source, CSqlProjectStore& target) : m_source(source), m_target(target) {}

  using CKeyMaps = FormsController::CKeyMaps;

  // Writes the definition's rows of the source under the target definition's key. `given` names the keys the rows
  // take back (a snapshot put back over its definition, within one store: the images stay where they are); `made`
  // receives the keys the rows were given.
  void CopyContent(qlonglong sourceDefinition, qlonglong targetDefinition, const CKeyMaps* given = nullptr,
                   CKeyMaps* made = nullptr) {
    CKeyMaps keys;
    for (const CCopiedTable& copied : DefinitionTables) {
      const QString table = QLatin1String(copied.table);
      const QStringList columns = SharedColumns(table);
      std::vector<CRow> rows = ReadRows(m_source, table, columns, sourceDefinition);
      if (copied.kind == TKey::PageTemplate) {
        if (given)
          KeepImages(rows, keys[TKey::Image]);
        else
          CopyImages(rows, keys[TKey::Image]);
      }
      std::map<qlonglong, qlonglong>& own = keys[copied.kind];
      // A node's link to the node it is an instance of may point forwards: it is set once every node is written.
      std::vector<std::pair<qlonglong, qlonglong>> links;
      // Rows whose parent is not written yet wait for a later round; a round without progress is a loop.
      std::vector<CRow> waiting = std::move(rows);
      while (!waiting.empty()) {
        std::vector<CRow> later;
        for (CRow& row : waiting) {
          if (copied.parentColumn && !IsNoKey(row[copied.parentColumn])) {
            const qlonglong parent = row[copied.parentColumn].toLongLong();
            if (!own.count(parent)) {
              later.push_back(std::move(row));
              continue;
            }
            row[copied.parentColumn] = own[parent];
          }
          for (const CReference& reference : copied.references) Remap(row, reference.column, keys[reference.kind]);
          if (copied.kind == TKey::Control) RemapControlKey(row, keys[TKey::Node]);
          const qlonglong oldKey = row["id"].toLongLong();
          row.erase("id");
          if (given && copied.kind != TKey::None) {
            const auto kind = given->find(copied.kind);
            const auto back =
                kind == given->end() ? std::map<qlonglong, qlonglong>::const_iterator() : kind->second.find(oldKey);
            if (kind == given->end() || back == kind->second.end()) RaiseDamaged(m_source);
            row["id"] = back->second;
          }
          row["definition_id"] = targetDefinition;
          qlonglong linked = 0;
          if (auto link = row.find(QStringLiteral("linked_node_id")); link != row.end()) {
            linked = IsNoKey(link->second) ? 0 : link->second.toLongLong();
            row.erase(link);
          }
          const qlonglong newKey = Insert(table, row);
          if (copied.kind != TKey::None) own[oldKey] = newKey;
          if (linked) links.emplace_back(newKey, linked);
        }
        if (later.size() == waiting.size()) RaiseDamaged(m_source);
        waiting = std::move(later);
      }
      for (const auto& [node, linked] : links) {
        auto found = own.find(linked);
        if (found == own.end()) RaiseDamaged(m_source);
        m_target.Exec(QStringLiteral("UPDATE %1 SET linked_node_id = ? WHERE id = ?").arg(table),
                      {found->second, node});
      }
    }
    if (made) *made = std::move(keys);
  }

  // Takes the definition's parts away, with the fingerprints of its page templates and the images only it shows.
  void RemoveContent(qlonglong definition) {
    std::vector<qlonglong> images;
    QSqlQuery q = m_target.Exec(
        "SELECT DISTINCT image_id FROM qv_page_templates WHERE definition_id = ? AND image_id IS NOT NULL",
        {definition});
    while (q.next()) images.push_back(q.value(0).toLongLong());
    q.finish();
    m_target.Exec(
        "DELETE FROM qv_template_fingerprints WHERE page_template_id IN "
        "(SELECT id FROM qv_page_templates WHERE definition_id = ?)",
        {definition});
    for (const char* table : ContentTables)
      m_target.Exec(QStringLiteral("DELETE FROM %1 WHERE definition_id = ?").arg(QLatin1String(table)), {definition});
    for (qlonglong image : images)
      m_target.Exec(
          "DELETE FROM qv_template_images WHERE id = ? AND NOT EXISTS "
          "(SELECT 1 FROM qv_page_templates p WHERE p.image_id = qv_template_images.id)",
          {image});
  }

  QStringList SharedColumns(const QString& table, bool partOfDefinition = true) {
    auto it = m_columns.find(table);
    if (it != m_columns.end()) return it->second;
    const QStringList targetColumns = ColumnsOf(m_target, table);
    QStringList shared;
    for (const QString& column : ColumnsOf(m_source, table))
      if (targetColumns.contains(column)) shared << column;
    if (!shared.contains("id") || (partOfDefinition && !shared.contains("definition_id"))) RaiseDamaged(m_source);
    return m_columns[table] = shared;
  }

  qlonglong Insert(const QString& table, const CRow& row) {
    QStringList columns, marks;
    QVariantList values;
    for (const auto& [column, value] : row) {
      columns << column;
      marks << QStringLiteral("?");
      values << value;
    }
    return m_target.InsertReturningKey(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(", "), marks.join(", ")), values);
  }

private:
  static bool IsNoKey(const QVariant& value) { return value.isNull() || value.toLongLong() == 0; }

  // A key of a row the definition does not hold: the file is not what this engine writes.
  void Remap(CRow& row, const char* column, const std::map<qlonglong, qlonglong>& keys) {
    auto it = row.find(QLatin1String(column));
    if (it == row.end() || IsNoKey(it->second)) return;
    auto found = keys.find(it->second.toLongLong());
    if (found == keys.end()) RaiseDamaged(m_source);
    it->second = found->second;
  }

  // A field's control and its caption carry the field's key, which the field has anew here; a free text's number
  // is the program's own.
  void RemapControlKey(CRow& row, const std::map<qlonglong, qlonglong>& nodes) {
    auto it = row.find(QStringLiteral("control_key"));
    if (it == row.end()) return;
    const uint32_t key = uint32_t(it->second.toLongLong());
    if ((key & FormKeyFreeTextBits) == FormKeyFreeTextBits) return;
    auto found = nodes.find(qlonglong(key & FormKeyNumberMask));
    if (found == nodes.end()) return;
    if (uint64_t(found->second) > FormKeyNumberMask)
      throw Qel::CError("ERR_EN_DATABASE_ERROR", {m_target.Location(), "field key too large"});
    it->second = qlonglong(int32_t((key & ~FormKeyNumberMask) | uint32_t(found->second)));
  }

  // Within one store the images a snapshot shows are the ones its definition shows again.
  static void KeepImages(const std::vector<CRow>& pages, std::map<qlonglong, qlonglong>& images) {
    for (const CRow& page : pages) {
      auto it = page.find(QStringLiteral("image_id"));
      if (it != page.end() && !IsNoKey(it->second)) images[it->second.toLongLong()] = it->second.toLongLong();
    }
  }

  void CopyImages(const std::vector<CRow>& pages, std::map<qlonglong, qlonglong>& images) {
    for (const CRow& page : pages) {
      auto it = page.find(QStringLiteral("image_id"));
      if (it == page.end() || IsNoKey(it->second)) continue;
      const qlonglong image = it->second.toLongLong();
      if (images.count(image)) continue;
      // One image at a time: a definition's pictures may be large, and one past what an image may take is not read.
      QSqlQuery q = m_source.Exec("SELECT format, source_name FROM qv_template_images WHERE id = ?", {image});
      if (!q.next()) RaiseDamaged(m_source);
      const QString format = q.value(0).toString(), sourceName = q.value(1).toString();
      q.finish();
      const QByteArray data = m_source.LoadImageBytes(QStringLiteral("qv_template_images"), image,
                                                      qint64(GetImageAllocationLimitMB()) * 1024 * 1024, {});
      images[image] = m_target.InsertReturningKey(
          "INSERT INTO qv_template_images (format, source_name, data) VALUES (?, ?, ?)", {format, sourceName, data});
    }
  }

  CSqlProjectStore& m_source;
  CSqlProjectStore& m_target;
  std::map<QString, QStringList> m_columns;
};

struct CSourceDefinition {
  qlonglong id;
  QString name;
  QString identity;
  CRow row;  // the qv_definitions columns both projects know, without the key
};

// The source's definitions in list order.
std::vector<CSourceDefinition> ReadSourceDefinitions(CSqlProjectStore& source, CInstaller& installer,
                                                     std::optional<int64_t> only) {
  const QStringList columns = installer.SharedColumns(QLatin1String(CDefinitionRow::Table), false);
  std::vector<CSourceDefinition> definitions;
  QStringList selected;
  for (const QString& c : columns) selected << "d." + c;
  QSqlQuery q = source.Exec(QStringLiteral("SELECT n.name, n.identity, %1 FROM qv_named n JOIN qv_definitions d "
                                           "ON d.id = n.id WHERE n.list = 0 ORDER BY n.position, n.id")
                                .arg(selected.join(", ")));
  while (q.next()) {
    CSourceDefinition d;
    d.name = q.value(0).toString();
    d.identity = q.value(1).toString();
    for (int i = 0; i < columns.size(); ++i) d.row[columns[i]] = q.value(i + 2);
    d.id = d.row["id"].toLongLong();
    d.row.erase("id");
    if (d.name.trimmed().isEmpty()) RaiseDamaged(source);
    if (only && d.id != *only) continue;
    definitions.push_back(std::move(d));
  }
  if (q.lastError().isValid()) RaiseDamaged(source);
  return definitions;
}

}  // namespace

QStringList ReadDefinitionNames(CSqlProjectStore& source) {
  QStringList names;
  QSqlQuery q = source.Exec("SELECT name FROM qv_named WHERE list = 0 ORDER BY position, id");
  while (q.next()) names << q.value(0).toString();
  return names;
}

int64_t CopyDefinitionWithin(CSqlProjectStore& store, int64_t definition, const QString& name,
                             const QString& identity) {
  CInstaller installer(store, store);
  CSqlProjectStore::CTransaction t(store);
  store.Exec(QStringLiteral("PRAGMA defer_foreign_keys = ON"));
  const std::vector<CSourceDefinition> found = ReadSourceDefinitions(store, installer, definition);
  // The definition went meanwhile (another station deleted it).
  if (found.size() != 1) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  CRow row = found.front().row;
  // The copy is a new definition: nothing of it was published or waits to be, and it carries no mark.
  row["version"] = 1;
  row["published_version"] = 0;
  row["pending_version"] = 0;
  row["flagged"] = 0;
  QSqlQuery p = store.Exec("SELECT COALESCE(MAX(position), 0) + 1 FROM qv_named WHERE list = 0");
  const qlonglong position = p.next() ? p.value(0).toLongLong() : 1;
  p.finish();
  const qlonglong key = store.InsertReturningKey(
      "INSERT INTO qv_named (list, name, identity, position) VALUES (0, ?, ?, ?)", {name, identity, position});
  row["id"] = key;
  QStringList columns, marks;
  QVariantList values;
  for (const auto& [column, value] : row) {
    columns << column;
    marks << QStringLiteral("?");
    values << value;
  }
  store.Exec(QStringLiteral("INSERT INTO qv_definitions (%1) VALUES (%2)").arg(columns.join(", "), marks.join(", ")),
             values);
  installer.CopyContent(definition, key);
  t.Commit();
  return key;
}

namespace {

// A checked-out definition keeps its state as last published in a snapshot: a definition of its own in a list no
// window shows, named by the definition's key, whose identity holds which key of the snapshot stands for which of
// the definition (so that putting it back gives every row its key again, and documents stay bound to their fields).
constexpr int SnapshotList = 3;

std::optional<qlonglong> SnapshotOf(CSqlProjectStore& store, qlonglong definition) {
  QSqlQuery q = store.Exec("SELECT id FROM qv_named WHERE list = ? AND name = ? ORDER BY id",
                           {SnapshotList, QString::number(definition)});
  if (!q.next()) return std::nullopt;
  return q.value(0).toLongLong();
}

}  // namespace

QString KeyMapsText(const CKeyMaps& maps) {
  QJsonObject all;
  for (const auto& [kind, keys] : maps) {
    // Rows of no kind of key are given new keys and referred to by nothing.
    if (kind == TKey::None) continue;
    QJsonObject one;
    for (const auto& [from, to] : keys) one.insert(QString::number(to), QString::number(from));
    all.insert(QString::number(int(kind)), one);
  }
  return QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact));
}

// Snapshot key to definition key, per kind; anything else than what KeyMapsText writes is damage.
std::optional<CKeyMaps> KeyMapsOf(const QString& text) {
  if (text.size() > MaxKeyMapsText) return std::nullopt;
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  CKeyMaps maps;
  const QJsonObject all = document.object();
  for (auto kind = all.begin(); kind != all.end(); ++kind) {
    bool ok = false;
    const int code = kind.key().toInt(&ok);
    if (!ok || code <= int(TKey::None) || code > int(TKey::Control) || !kind.value().isObject()) return std::nullopt;
    std::map<qlonglong, qlonglong>& keys = maps[TKey(code)];
    const QJsonObject one = kind.value().toObject();
    for (auto key = one.begin(); key != one.end(); ++key) {
      bool fromOk = false, toOk = false;
      const qlonglong from = key.key().toLongLong(&fromOk);
      const qlonglong to = key.value().toString().toLongLong(&toOk);
      if (!fromOk || !toOk || from <= 0 || to <= 0) return std::nullopt;
      keys[from] = to;
    }
  }
  return maps;
}

namespace {

void DeleteSnapshot(CSqlProjectStore& store, CInstaller& installer, qlonglong snapshot) {
  installer.RemoveContent(snapshot);
  store.Exec("DELETE FROM qv_definitions WHERE id = ?", {snapshot});
  store.Exec("DELETE FROM qv_named WHERE list = ? AND id = ?", {SnapshotList, snapshot});
}

}  // namespace

void CheckOutDefinitionWithin(CSqlProjectStore& store, int64_t definition) {
  CInstaller installer(store, store);
  CSqlProjectStore::CTransaction t(store);
  store.Exec(QStringLiteral("PRAGMA defer_foreign_keys = ON"));
  const std::vector<CSourceDefinition> found = ReadSourceDefinitions(store, installer, definition);
  if (found.size() != 1) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  // Already checked out (by another station, say): its snapshot stays the state last published.
  if (found.front().row.at("pending_version").toInt() != 0 && SnapshotOf(store, definition)) return;
  if (const std::optional<qlonglong> stale = SnapshotOf(store, definition)) DeleteSnapshot(store, installer, *stale);
  CRow row = found.front().row;
  const qlonglong key =
      store.InsertReturningKey("INSERT INTO qv_named (list, name, identity, position) VALUES (?, ?, ?, 0)",
                               {SnapshotList, QString::number(definition), QStringLiteral("{}")});
  row["id"] = key;
  QStringList columns, marks;
  QVariantList values;
  for (const auto& [column, value] : row) {
    columns << column;
    marks << QStringLiteral("?");
    values << value;
  }
  store.Exec(QStringLiteral("INSERT INTO qv_definitions (%1) VALUES (%2)").arg(columns.join(", "), marks.join(", ")),
             values);
  CInstaller::CKeyMaps made;
  installer.CopyContent(definition, key, nullptr, &made);
  store.Exec("UPDATE qv_named SET identity = ? WHERE id = ?", {KeyMapsText(made), key});
  store.Exec("UPDATE qv_definitions SET pending_version = version + 1 WHERE id = ?", {qlonglong(definition)});
  t.Commit();
}

void PublishDefinitionWithin(CSqlProjectStore& store, int64_t definition) {
  CInstaller installer(store, store);
  CSqlProjectStore::CTransaction t(store);
  store.Exec(QStringLiteral("PRAGMA defer_foreign_keys = ON"));
  if (ReadSourceDefinitions(store, installer, definition).size() != 1) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  // What was edited becomes the version documents are processed by.
  store.Exec(
      "UPDATE qv_definitions SET version = pending_version, published_version = pending_version, "
      "pending_version = 0 WHERE id = ? AND pending_version <> 0",
      {qlonglong(definition)});
  if (const std::optional<qlonglong> snapshot = SnapshotOf(store, definition))
    DeleteSnapshot(store, installer, *snapshot);
  t.Commit();
}

void DiscardDefinitionChangesWithin(CSqlProjectStore& store, int64_t definition) {
  CInstaller installer(store, store);
  CSqlProjectStore::CTransaction t(store);
  store.Exec(QStringLiteral("PRAGMA defer_foreign_keys = ON"));
  if (ReadSourceDefinitions(store, installer, definition).size() != 1) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  const std::optional<qlonglong> snapshot = SnapshotOf(store, definition);
  // Without a snapshot (checked out by an older program) there is no earlier state to go back to: only the
  // check-out ends.
  if (snapshot) {
    // Measured by the database first: a map longer than any definition's is damage, and is not handed over.
    const QString bytes = store.ByteLengthOf(QStringLiteral("identity"));
    QSqlQuery q = store.Exec(
        QStringLiteral("SELECT CASE WHEN %1 <= CAST(? AS BIGINT) THEN identity END, %1 FROM qv_named WHERE id = ?")
            .arg(bytes),
        {qlonglong(MaxKeyMapsText), *snapshot});
    if (!q.next() || q.value(1).toLongLong() > MaxKeyMapsText) RaiseDamaged(store);
    const std::optional<CKeyMaps> keys = KeyMapsOf(q.value(0).toString());
    if (!keys) RaiseDamaged(store);
    q.finish();
    const QStringList columns = installer.SharedColumns(QLatin1String(CDefinitionRow::Table), false);
    QStringList sets;
    QStringList selected;
    for (const QString& column : columns)
      if (column != "id" && column != "version" && column != "published_version" && column != "pending_version")
        sets << QStringLiteral("%1 = (SELECT s.%1 FROM qv_definitions s WHERE s.id = ?)").arg(column);
    QVariantList values;
    for (int i = 0; i < sets.size(); ++i) values << *snapshot;
    values << qlonglong(definition);
    if (!sets.isEmpty())
      store.Exec(QStringLiteral("UPDATE qv_definitions SET %1 WHERE id = ?").arg(sets.join(", ")), values);
    installer.RemoveContent(definition);
    installer.CopyContent(*snapshot, definition, &*keys);
    DeleteSnapshot(store, installer, *snapshot);
  }
  store.Exec("UPDATE qv_definitions SET pending_version = 0 WHERE id = ?", {qlonglong(definition)});
  t.Commit();
}

CInstalledUpdates InstallProjectUpdates(CSqlProjectStore& source, CSqlProjectStore& target,
                                        const std::function<void(int)>& progress, const CUpdateSelection& selection) {
  CInstalledUpdates result;
  CInstaller installer(source, target);
  // The source is read as one snapshot, so that a station working in it meanwhile cannot give half a change.
  CSqlProjectStore::CReadSnapshot snapshot(source, QStringLiteral("BEGIN"));
  {
    CSqlProjectStore::CTransaction t(target);
    // Rows are written before the rows that refer to them, but a definition's references are checked whole.
    target.Exec(QStringLiteral("PRAGMA defer_foreign_keys = ON"));
    const std::vector<CSourceDefinition> definitions =
        ReadSourceDefinitions(source, installer, selection.onlyDefinition);
    // This project's definitions by name, in list order: the n-th of a name in the other project replaces the
    // n-th of that name here.
    std::map<QString, std::vector<std::pair<qlonglong, int>>> own;  // name → (key, edited version)
    QSet<QString> identities;
    // Every name the target's definitions have (and those this update adds), in lower case: a definition kept beside
    // one of its name gets one that neither has.
    QSet<QString> taken;
    QSqlQuery q = target.Exec(
        "SELECT n.id, n.name, n.identity, d.version FROM qv_named n JOIN qv_definitions d ON d.id = n.id "
        "WHERE n.list = 0 ORDER BY n.position, n.id");
    while (q.next()) {
      own[q.value(1).toString()].push_back({q.value(0).toLongLong(), q.value(3).toInt()});
      identities.insert(q.value(2).toString());
      taken.insert(q.value(1).toString().toLower());
    }
    q.finish();
    const int steps = int(definitions.size()) + 1;
    int done = 0;
    if (progress) progress(0);
    for (const CSourceDefinition& definition : definitions) {
      CRow row = definition.row;
      std::vector<std::pair<qlonglong, int>>& sameName = own[definition.name];
      if (!sameName.empty() && !selection.keepBoth) {
        const auto [key, version] = sameName.front();
        sameName.erase(sameName.begin());
        installer.RemoveContent(key);
        // Its waiting version goes with it, and so does the state it was checked out from.
        if (const std::optional<qlonglong> snapshot = SnapshotOf(target, key))
          DeleteSnapshot(target, installer, *snapshot);
        // The replaced definition keeps its key, identity, name and mark, so that documents stay bound to it; its
        // edited version moves on so that documents bound to an older one can be told.
        row.erase("flagged");
        row["version"] = std::max(row["version"].toInt(), version + 1);
        QStringList sets;
        QVariantList values;
        for (const auto& [column, value] : row) {
          sets << column + " = ?";
          values << value;
        }
        values << key;
        if (!sets.isEmpty())
          target.Exec(QStringLiteral("UPDATE qv_definitions SET %1 WHERE id = ?").arg(sets.join(", ")), values);
        installer.CopyContent(definition.id, key);
        result.replacedDefinitions.push_back(key);
        result.replacedNames.push_back(definition.name);
      } else {
        // A definition copied between projects keeps its identity, unless that one is taken here.
        QString identity = definition.identity;
        if (identity.isEmpty() || identities.contains(identity))
          identity = QUuid::createUuid().toString(QUuid::WithoutBraces);
        identities.insert(identity);
        QSqlQuery p = target.Exec("SELECT COALESCE(MAX(position), 0) + 1 FROM qv_named WHERE list = 0");
        const qlonglong position = p.next() ? p.value(0).toLongLong() : 1;
        p.finish();
        QString name = definition.name;
        if (selection.keepBoth)
          for (int n = 2; taken.contains(name.toLower()); ++n)
            name = QStringLiteral("%1 (%2)").arg(definition.name).arg(n);
        taken.insert(name.toLower());
        const qlonglong key = target.InsertReturningKey(
            "INSERT INTO qv_named (list, name, identity, position) VALUES (0, ?, ?, ?)", {name, identity, position});
        row["id"] = key;
        QStringList columns, marks;
        QVariantList values;
        for (const auto& [column, value] : row) {
          columns << column;
          marks << QStringLiteral("?");
          values << value;
        }
        target.Exec(
            QStringLiteral("INSERT INTO qv_definitions (%1) VALUES (%2)").arg(columns.join(", "), marks.join(", ")),
            values);
        installer.CopyContent(definition.id, key);
        result.addedDefinitions.push_back(key);
        result.addedNames.push_back(name);
      }
      if (progress) progress(++done * 99 / steps);
    }
    // Batch types are names: the missing ones are added, the batches keep theirs.
    QSet<QString> types;
    for (const CNamedRow& type : target.LoadNamed(TNamedList::BatchTypes)) types.insert(type.name);
    for (const CNamedRow& type :
         selection.batchTypes ? source.LoadNamed(TNamedList::BatchTypes) : std::vector<CNamedRow>{}) {
      if (type.name.trimmed().isEmpty()) RaiseDamaged(source);
      if (types.contains(type.name)) continue;
      types.insert(type.name);
      QSqlQuery p = target.Exec("SELECT COALESCE(MAX(position), 0) + 1 FROM qv_named WHERE list = 1");
      const qlonglong position = p.next() ? p.value(0).toLongLong() : 1;
      p.finish();
      target.InsertReturningKey("INSERT INTO qv_named (list, name, identity, position) VALUES (1, ?, ?, ?)",
                                {type.name, QUuid::createUuid().toString(QUuid::WithoutBraces), position});
      result.addedBatchTypes.push_back(type.name);
    }
    if (progress) progress(++done * 99 / steps);
    t.Commit();
  }
  snapshot.End();
  return result;
}

}  // namespace FormsController
