// The rows of documents' trees: instance rows of repeating nodes, and the values that belong to them.

#include "ProjectStore.h"

#include "QelError.h"

#include <QSqlError>
#include <QSqlQuery>
#include <map>

namespace FormsController {

void CDocumentTreeSchema::CreateTables(CSqlProjectStore& store) {
  // A field now has a value per instance: the table is made again with the instance in its key (neither SQLite nor
  // every server lets a unique constraint change in place). Values written before the tree belong to no instance
  // (0); the tree binds them to the first instance when it gives that instance a row.
  store.Exec(
      "CREATE TABLE qv_field_values_next (id INTEGER PRIMARY KEY, document_id INTEGER NOT NULL REFERENCES "
      "qv_documents(id), field_id INTEGER NOT NULL, instance_id INTEGER NOT NULL DEFAULT 0, text TEXT NOT NULL, "
      "value_type INTEGER NOT NULL, valid INTEGER NOT NULL, confidence BLOB NOT NULL, chars BLOB, variants BLOB, "
      "UNIQUE (document_id, field_id, instance_id))");
  store.Exec(
      "INSERT INTO qv_field_values_next (id, document_id, field_id, text, value_type, valid, confidence) "
      "SELECT id, document_id, field_id, text, value_type, valid, confidence FROM qv_field_values");
  store.Exec("DROP TABLE qv_field_values");
  store.Exec("ALTER TABLE qv_field_values_next RENAME TO qv_field_values");
  store.Exec(
      "CREATE TABLE qv_document_nodes (id INTEGER PRIMARY KEY, document_id INTEGER NOT NULL REFERENCES "
      "qv_documents(id), parent_id INTEGER NOT NULL DEFAULT 0, template_node_id INTEGER NOT NULL, "
      "position INTEGER NOT NULL)");
  store.Exec("CREATE INDEX qv_document_nodes_document ON qv_document_nodes (document_id)");
}

std::vector<CDocumentNodeRow> CSqlProjectStore::LoadDocumentNodes(int64_t documentId) {
  std::vector<CDocumentNodeRow> rows;
  QSqlQuery q = Exec(
      "SELECT id, parent_id, template_node_id, position FROM qv_document_nodes WHERE document_id = ? "
      "ORDER BY parent_id, template_node_id, position, id",
      {qlonglong(documentId)});
  while (q.next())
    rows.push_back({q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toLongLong(), q.value(3).toInt()});
  return rows;
}

int64_t CSqlProjectStore::FirstInstance(int64_t documentId, int64_t templateNodeId) {
  // Tree order: the instance above first (a table of a repeating section), then the instance's own place.
  QSqlQuery q = Exec(
      "SELECT n.id FROM qv_document_nodes n LEFT JOIN qv_document_nodes p ON p.id = n.parent_id "
      "WHERE n.document_id = ? AND n.template_node_id = ? ORDER BY COALESCE(p.position, 0), n.position, n.id "
      "LIMIT 1",
      {qlonglong(documentId), qlonglong(templateNodeId)});
  return q.next() ? q.value(0).toLongLong() : 0;
}

std::vector<int64_t> CSqlProjectStore::ApplyTreeChange(int64_t documentId, const CTreeChange& change) {
  const CContentHold hold(*this, 'd', documentId);
  CTransaction t(*this);
  if (!Exec("SELECT 1 FROM qv_documents WHERE id = ?", {qlonglong(documentId)}).next())
    throw Qel::CError("ERR_EN_OBJECT_DELETED");
  std::vector<int64_t> created;
  auto key = [&](int64_t k) -> qlonglong {
    if (k >= 0) return k;
    const size_t index = size_t(-k - 1);
    if (index >= created.size() || created[index] == 0) Qel::GenerateInternalError();
    return created[index];
  };
  for (int64_t node : change.deleteNodes) {
    Exec("DELETE FROM qv_field_values WHERE document_id = ? AND instance_id = ?",
         {qlonglong(documentId), qlonglong(node)});
    Exec("DELETE FROM qv_document_nodes WHERE document_id = ? AND id = ?", {qlonglong(documentId), qlonglong(node)});
  }
  for (const CDocumentNodeRow& row : change.insertNodes) {
    if (row.id > 0) {
      Exec(
          "INSERT INTO qv_document_nodes (id, document_id, parent_id, template_node_id, position) "
          "VALUES (?, ?, ?, ?, ?)",
          {qlonglong(row.id), qlonglong(documentId), key(row.parentId), qlonglong(row.templateNodeId), row.position});
      created.push_back(0);
    } else {
      created.push_back(InsertReturningKey(
          "INSERT INTO qv_document_nodes (document_id, parent_id, template_node_id, position) VALUES (?, ?, ?, ?)",
          {qlonglong(documentId), key(row.parentId), qlonglong(row.templateNodeId), row.position}));
    }
  }
  for (const auto& [node, position] : change.positions)
    Exec("UPDATE qv_document_nodes SET position = ? WHERE document_id = ? AND id = ?",
         {position, qlonglong(documentId), key(node)});
  for (const CTreeChange::CRebind& rebind : change.rebind) {
    for (int64_t field : rebind.fieldIds)
      Exec("UPDATE qv_field_values SET instance_id = ? WHERE document_id = ? AND instance_id = 0 AND field_id = ?",
           {key(rebind.toInstance), qlonglong(documentId), qlonglong(field)});
    for (int64_t node : rebind.nodeIds)
      Exec(
          "UPDATE qv_document_nodes SET parent_id = ? WHERE document_id = ? AND parent_id = 0 AND "
          "template_node_id = ?",
          {key(rebind.toInstance), qlonglong(documentId), qlonglong(node)});
  }
  for (const auto& [field, instance] : change.deleteValues)
    Exec("DELETE FROM qv_field_values WHERE document_id = ? AND field_id = ? AND instance_id = ?",
         {qlonglong(documentId), qlonglong(field), key(instance)});
  for (CFieldValueRow value : change.putValues) {
    value.instanceId = key(value.instanceId);
    ReplaceFieldValue(documentId, value);
  }
  t.Commit();
  return created;
}

void CSqlProjectStore::CopyDocumentTree(int64_t from, int64_t to) {
  // Parents before children: a parent's row is always older than its instances' rows, except for rows put back by
  // an undo, which keep their own keys; so the copy goes by levels.
  std::vector<CDocumentNodeRow> rows = LoadDocumentNodes(from);
  std::map<int64_t, int64_t> copies{{0, 0}};
  for (bool progress = true; progress;) {
    progress = false;
    for (const CDocumentNodeRow& row : rows) {
      if (copies.count(row.id) || !copies.count(row.parentId)) continue;
      copies[row.id] = InsertReturningKey(
          "INSERT INTO qv_document_nodes (document_id, parent_id, template_node_id, position) VALUES (?, ?, ?, ?)",
          {qlonglong(to), qlonglong(copies[row.parentId]), qlonglong(row.templateNodeId), row.position});
      progress = true;
    }
  }
  for (const CFieldValueRow& value : GetFieldValues(from)) {
    // A value of an instance row that is gone belongs to nothing the copy could show.
    if (!copies.count(value.instanceId)) continue;
    CFieldValueRow copy = value;
    copy.instanceId = copies[value.instanceId];
    ReplaceFieldValue(to, copy);
  }
}

}  // namespace FormsController
