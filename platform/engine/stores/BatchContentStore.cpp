// Storage of batch content beyond import: regrouping documents and pages, copies that share images, snapshots
// for undo, previews, properties and registration parameters.

#include "ProjectStore.h"

#include "FieldText.h"

#include "QelError.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <map>
#include <vector>

namespace FormsController {

namespace {

// One confidence per character, whatever the file holds.
void KeepOneConfidencePerCharacter(CFieldValueRow& row) {
  // Cuts a longer confidence array to the text's length and pads a shorter one with zero bytes. A
  // text of 5 characters with 3 stored bytes gets two zeros; with 8 stored bytes the last 3 are
  // dropped. A padded character counts as uncertain under any threshold above 0.
  row.confidence = row.confidence.left(row.text.size());
  if (row.confidence.size() < row.text.size()) row.confidence.append(row.text.size() - row.confidence.size(), char(0));
}

// Property columns are named by the engine only; a name from elsewhere never reaches a statement.
void CheckColumnName(const QString& column) {
  // Identifiers cannot be bound as parameters, so column names are put into the statement text
  // itself. That is why a name is checked character by character before it gets there.
  for (const QChar c : column)
    if (!(c.isLower() || c.isDigit() || c == '_')) Qel::GenerateInternalError();
  // An empty name passes the loop above, having no character to refuse, and needs this check of
  // its own.
  if (column.isEmpty()) Qel::GenerateInternalError();
}

// The table that holds the item itself. Any owner other than Batch is taken as a document.
QString OwnerTable(TRegistrationOwner owner) {
  return owner == TRegistrationOwner::Batch ? "qv_batches" : "qv_documents";
}
// The column of qv_registration that points at the owner. SetRegistration fills one of the two
// columns in a new row and leaves the other NULL, so a row belongs either to a batch or to a
// document.
QString OwnerColumn(TRegistrationOwner owner) {
  return owner == TRegistrationOwner::Batch ? "batch_id" : "document_id";
}

}  // namespace

// The NOT NULL columns come with a default because rows that exist already need a value at the
// moment the column is added. The preview has none and stays NULL until a picture is stored. In
// qv_registration both owner columns may be NULL, since a row names one owner.
void CBatchContentSchema::CreateTables(CSqlProjectStore& store) {
  static const char* const statements[] = {
      "ALTER TABLE qv_batches ADD COLUMN batch_type_id INTEGER NOT NULL DEFAULT 0",
      "ALTER TABLE qv_batches ADD COLUMN priority INTEGER NOT NULL DEFAULT 0",
      "ALTER TABLE qv_batches ADD COLUMN flag INTEGER NOT NULL DEFAULT 0",
      "ALTER TABLE qv_documents ADD COLUMN template_id INTEGER NOT NULL DEFAULT 0",
      "ALTER TABLE qv_documents ADD COLUMN template_version INTEGER NOT NULL DEFAULT 0",
      "ALTER TABLE qv_documents ADD COLUMN is_formed INTEGER NOT NULL DEFAULT 0",
      "ALTER TABLE qv_documents ADD COLUMN kept_as_document INTEGER NOT NULL DEFAULT 0",
      "ALTER TABLE qv_documents ADD COLUMN assembly_errors TEXT NOT NULL DEFAULT ''",
      "ALTER TABLE qv_documents ADD COLUMN rule_errors INTEGER NOT NULL DEFAULT 0",
      "ALTER TABLE qv_documents ADD COLUMN rule_warnings INTEGER NOT NULL DEFAULT 0",
      "ALTER TABLE qv_documents ADD COLUMN stage INTEGER NOT NULL DEFAULT 0",
      "ALTER TABLE qv_documents ADD COLUMN task_id INTEGER NOT NULL DEFAULT 0",
      "ALTER TABLE qv_documents ADD COLUMN priority INTEGER NOT NULL DEFAULT 0",
      "ALTER TABLE qv_documents ADD COLUMN external_id TEXT NOT NULL DEFAULT ''",
      "ALTER TABLE qv_documents ADD COLUMN comment TEXT NOT NULL DEFAULT ''",
      "ALTER TABLE qv_documents ADD COLUMN process_notes TEXT NOT NULL DEFAULT ''",
      "ALTER TABLE qv_documents ADD COLUMN recognized_chars INTEGER NOT NULL DEFAULT 0",
      "ALTER TABLE qv_documents ADD COLUMN uncertain_chars INTEGER NOT NULL DEFAULT 0",
      "ALTER TABLE qv_documents ADD COLUMN verify_chars INTEGER NOT NULL DEFAULT 0",
      "ALTER TABLE qv_documents ADD COLUMN is_analyzed INTEGER NOT NULL DEFAULT 0",
      "ALTER TABLE qv_documents ADD COLUMN is_assembled INTEGER NOT NULL DEFAULT 0",
      "ALTER TABLE qv_documents ADD COLUMN is_recognized INTEGER NOT NULL DEFAULT 0",
      "ALTER TABLE qv_documents ADD COLUMN is_verified INTEGER NOT NULL DEFAULT 0",
      "ALTER TABLE qv_documents ADD COLUMN is_exported INTEGER NOT NULL DEFAULT 0",
      "ALTER TABLE qv_documents ADD COLUMN access_second TEXT NOT NULL DEFAULT ''",
      "ALTER TABLE qv_documents ADD COLUMN access_third TEXT NOT NULL DEFAULT ''",
      "ALTER TABLE qv_documents ADD COLUMN access_modified TEXT NOT NULL DEFAULT ''",
      "ALTER TABLE qv_pages ADD COLUMN page_type INTEGER NOT NULL DEFAULT 0",
      "ALTER TABLE qv_pages ADD COLUMN section_id INTEGER NOT NULL DEFAULT 0",
      "ALTER TABLE qv_pages ADD COLUMN page_template_id INTEGER NOT NULL DEFAULT 0",
      "ALTER TABLE qv_pages ADD COLUMN error_message TEXT NOT NULL DEFAULT ''",
      "ALTER TABLE qv_pages ADD COLUMN warning_message TEXT NOT NULL DEFAULT ''",
      "ALTER TABLE qv_pages ADD COLUMN change_stamp INTEGER NOT NULL DEFAULT 1",
      "ALTER TABLE qv_pages ADD COLUMN preview BLOB",
      "CREATE TABLE qv_registration (id INTEGER PRIMARY KEY, batch_id INTEGER REFERENCES qv_batches(id), "
      "document_id INTEGER REFERENCES qv_documents(id), name TEXT NOT NULL, value TEXT NOT NULL)",
      "CREATE INDEX qv_registration_batch ON qv_registration (batch_id)",
      "CREATE INDEX qv_registration_document ON qv_registration (document_id)",
      "CREATE TABLE qv_field_values (id INTEGER PRIMARY KEY, document_id INTEGER NOT NULL REFERENCES qv_documents(id), "
      "field_id INTEGER NOT NULL, text TEXT NOT NULL, value_type INTEGER NOT NULL, valid INTEGER NOT NULL, "
      "confidence BLOB NOT NULL, UNIQUE (document_id, field_id))",
  };
  // Runs in the order of the list, which matters at its end: the two indexes need qv_registration
  // to exist.
  for (const char* statement : statements) store.Exec(statement);
}

// Keeps apart a value that is NULL in the database and one that is empty. A driver may hand over
// an empty text or blob as a null QString or QByteArray, and Qt binds those as NULL. Written back
// by PutRows, such a value would be refused by a NOT NULL column, so it is turned into an empty
// value that is not null.
QVariant StoredValue(const QSqlQuery& query, int column) {
  QVariant value = query.value(column);
  // A real NULL goes back as it came, so that a restored row has NULL where it had it before.
  if (query.isNull(column)) return value;
  if (value.typeId() == QMetaType::QByteArray && value.toByteArray().isNull()) return QByteArray("");
  if (value.typeId() == QMetaType::QString && value.toString().isNull()) return QString(QLatin1String(""));
  return value;
}

// Reads whole rows for a snapshot, with the column list taken from the table as it is now, so a
// column added by a later schema step is included without a change here. Rows come in the order of
// the keys. With a key column such as document_id one key may give many rows, and a key without
// rows adds none.
CStoredRows CSqlProjectStore::ReadRows(const QString& table, const QString& keyColumn,
                                       const std::vector<int64_t>& keys) {
  CStoredRows result;
  const QSqlRecord record = TableRecord(table);
  // The key goes first whatever its place in the table: PutRows and RestoreSnapshot take row[0] as
  // the id.
  result.columns << "id";
  for (int i = 0; i < record.count(); ++i)
    if (record.fieldName(i) != "id") result.columns << record.fieldName(i);
  QSqlQuery q(Database());
  // Has to be set before the query is prepared and run; Qt does not apply it to a result already
  // open.
  q.setForwardOnly(FetchesRowsWhileRead());
  const QString select =
      QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(result.columns.join(", "), table, keyColumn);
  if (!RunBounded([&] { return q.prepare(select); })) RaiseDatabaseError(q.lastError());
  // One prepared statement serves the whole list, run again with the next key bound. A key named
  // twice gives its rows twice.
  for (int64_t key : keys) {
    q.addBindValue(qlonglong(key));
    if (!RunBounded([&] { return q.exec(); })) RaiseDatabaseError(q.lastError());
    while (q.next()) {
      QVariantList row;
      row.reserve(result.columns.size());
      for (int i = 0; i < result.columns.size(); ++i) row << StoredValue(q, i);
      result.rows.push_back(std::move(row));
    }
  }
  LetGo(q);
  return result;
}

// Puts rows back by key: a row that exists is updated, a missing one inserted with its key.
void CSqlProjectStore::PutRows(const QString& table, const CStoredRows& rows) {
  // Without rows there is nothing to write, and a default-made CStoredRows has no columns either,
  // from which no valid statement could be built.
  if (rows.rows.empty()) return;
  QStringList assignments, marks;
  // Starts at 1 because column 0 is the key, which the update uses in its WHERE. For the columns
  // id, name, value the statements are "UPDATE t SET name = ?, value = ? WHERE id = ?" and "INSERT
  // INTO t (id, name, value) VALUES (?, ?, ?)".
  for (int i = 1; i < rows.columns.size(); ++i) assignments << rows.columns[i] + " = ?";
  for (int i = 0; i < rows.columns.size(); ++i) marks << "?";
  QSqlQuery update(Database()), insert(Database());
  const QString updateSql = QStringLiteral("UPDATE %1 SET %2 WHERE id = ?").arg(table, assignments.join(", "));
  const QString insertSql =
      QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, rows.columns.join(", "), marks.join(", "));
  if (!RunBounded([&] { return update.prepare(updateSql) && insert.prepare(insertSql); }))
    RaiseDatabaseError(update.lastError());
  for (const QVariantList& row : rows.rows) {
    for (int i = 1; i < row.size(); ++i) update.addBindValue(row[i]);
    // Bound last, as its placeholder stands after those of the assignments.
    update.addBindValue(row[0]);
    if (!RunBounded([&] { return update.exec(); })) RaiseDatabaseError(update.lastError());
    // SQLite and PostgreSQL count the rows the WHERE matched, even where the values were the same
    // already. Zero therefore means that the row is missing, and only then is it inserted, under
    // its old id.
    if (update.numRowsAffected() > 0) continue;
    for (const QVariant& v : row) insert.addBindValue(v);
    if (!RunBounded([&] { return insert.exec(); })) RaiseDatabaseError(insert.lastError());
  }
  LetGo(update);
  LetGo(insert);
}

// Carries out a regrouping in one transaction. The order of steps matters: new documents come
// first, because later steps may refer to them by negative numbers; pages are copied before any is
// deleted; pages and documents are moved before documents are deleted; column values come last.
// The result gives the new document ids in the order of plan.created, and a pair of source and
// copy for each copied page.
CPlanResult CSqlProjectStore::ApplyPlan(const CContentPlan& plan) {
  std::vector<std::pair<char, int64_t>> named;
  for (const CContentPlan::CNew& created : plan.created) named.emplace_back('B', created.batchId);
  // Negative numbers stand for documents this plan is yet to create. They have no row to hold, so
  // they are left out here.
  const auto document = [&](int64_t id) {
    if (id > 0) named.emplace_back('d', id);
  };
  for (const auto& [batch, documents] : plan.documentOrder) {
    named.emplace_back('B', batch);
    for (int64_t id : documents) document(id);
  }
  for (const auto& [id, pages] : plan.pageOrder) {
    document(id);
    for (int64_t page : pages) named.emplace_back('p', page);
  }
  for (const auto& [page, id] : plan.copiedPages) document(id);
  for (int64_t page : plan.deletedPages) named.emplace_back('p', page);
  for (int64_t id : plan.deletedDocuments) document(id);
  for (const auto& [id, values] : plan.documentValues) document(id);
  // Declared before the transaction, so it is destroyed after it: the hold covers the whole life
  // of the transaction.
  const CContentHold hold(*this, named);
  CTransaction t(*this);
  CPlanResult result;
  // The columns a copied document takes over, asked of the database only for a copy.
  QStringList copiedColumns;
  if (std::any_of(plan.created.begin(), plan.created.end(), [](const CContentPlan::CNew& c) { return c.copyOf; })) {
    const QSqlRecord documentRecord = TableRecord("qv_documents");
    for (int i = 0; i < documentRecord.count(); ++i) {
      // Working from the table's own columns carries later additions into copies without a change
      // here. A new column that must not be shared between a document and its copy has to be added
      // to this condition.
      const QString name = documentRecord.fieldName(i);
      // A copy is a document of its own: its identity in export targets is new, and no export run was about to write
      // it.
      if (name != "id" && name != "batch_id" && name != "position" && name != "name" && name != "export_key" &&
          name != "export_run")
        copiedColumns << name;
    }
  }
  for (const CContentPlan::CNew& created : plan.created) {
    // Asked anew for every created document, so two of them in one batch get places one after the
    // other. A batch whose highest position is 4 gives 5, and an empty batch gives 1 through
    // COALESCE.
    QSqlQuery q = Exec("SELECT COALESCE(MAX(position), 0) + 1 FROM qv_documents WHERE batch_id = ?",
                       {qlonglong(created.batchId)});
    const qlonglong position = q.next() ? q.value(0).toLongLong() : 1;
    q.finish();
    int64_t id = 0;
    if (created.copyOf) {
      // The same column list fills both places marked %1, so target and source columns stay in
      // step. The first four placeholders are the new document's own batch, position, name and
      // export key; the fifth picks the document copied from.
      id = InsertReturningKey(
          QStringLiteral("INSERT INTO qv_documents (batch_id, position, name, export_key, %1) SELECT ?, ?, ?, ?, %1 "
                         "FROM qv_documents WHERE id = ?")
              .arg(copiedColumns.join(", ")),
          {qlonglong(created.batchId), position, created.name, qlonglong(NewDocumentExportKey()),
           qlonglong(created.copyOf)});
      // The parameters become new rows with ids of their own, so that a later change to the copy's
      // parameters leaves the original's alone.
      Exec(
          "INSERT INTO qv_registration (document_id, name, value) SELECT ?, name, value FROM qv_registration "
          "WHERE document_id = ?",
          {qlonglong(id), qlonglong(created.copyOf)});
      CopyDocumentTree(created.copyOf, id);
    } else {
      id = InsertReturningKey("INSERT INTO qv_documents (batch_id, position, name, export_key) VALUES (?, ?, ?, ?)",
                              {qlonglong(created.batchId), position, created.name, qlonglong(NewDocumentExportKey())});
    }
    // The place in this list is what negative numbers refer to, so ids must be added in the order
    // of plan.created.
    result.createdDocuments.push_back(id);
  }
  // Turns a plan's document number into a real id. Zero and positive numbers pass unchanged; -1 is
  // the first document created above, -2 the second. With two created, -3 gives index 2, which is
  // out of range and ends in an internal error. It can be used only after the loop above has
  // filled the list.
  auto key = [&](int64_t k) -> qlonglong {
    if (k >= 0) return k;
    const size_t index = size_t(-k - 1);
    if (index >= result.createdDocuments.size()) Qel::GenerateInternalError();
    return result.createdDocuments[index];
  };
  if (!plan.copiedPages.empty()) {
    const QSqlRecord pageRecord = TableRecord("qv_pages");
    QStringList columns;
    for (int i = 0; i < pageRecord.count(); ++i) {
      const QString name = pageRecord.fieldName(i);
      if (name != "id" && name != "document_id" && name != "position") columns << name;
    }
    // The copy takes over image_id with the other columns, so both pages show the same stored
    // image and no image data is doubled. Its place is worked out inside the statement, after the
    // last page of the target document, which is why the target's id is bound twice.
    const QString sql = QStringLiteral(
                            "INSERT INTO qv_pages (document_id, position, %1) SELECT ?, "
                            "(SELECT COALESCE(MAX(position), 0) + 1 FROM qv_pages WHERE document_id = ?), %1 "
                            "FROM qv_pages WHERE id = ?")
                            .arg(columns.join(", "));
    for (const auto& [page, document] : plan.copiedPages) {
      const int64_t copy = InsertReturningKey(sql, {key(document), key(document), qlonglong(page)});
      result.copiedPages.emplace_back(page, copy);
    }
  }
  // Comes after the copying, so a page may be copied and deleted by the same plan.
  for (int64_t page : plan.deletedPages) Exec("DELETE FROM qv_pages WHERE id = ?", {qlonglong(page)});
  {
    QSqlQuery move(Database());
    if (!RunBounded([&] { return move.prepare("UPDATE qv_pages SET document_id = ?, position = ? WHERE id = ?"); }))
      RaiseDatabaseError(move.lastError());
    // Listed pages are numbered from 1 within their document and moved there if they were
    // elsewhere. Pages that are not listed keep their document and position.
    for (const auto& [document, pages] : plan.pageOrder) {
      int position = 1;
      for (int64_t page : pages) {
        move.addBindValue(key(document));
        move.addBindValue(position++);
        move.addBindValue(qlonglong(page));
        if (!RunBounded([&] { return move.exec(); })) RaiseDatabaseError(move.lastError());
      }
    }
    LetGo(move);
  }
  if (!plan.documentOrder.empty()) {
    QSqlQuery place(Database());
    if (!RunBounded([&] { return place.prepare("UPDATE qv_documents SET batch_id = ?, position = ? WHERE id = ?"); }))
      RaiseDatabaseError(place.lastError());
    for (const auto& [batch, documents] : plan.documentOrder) {
      // Documents this list does not name (committed meanwhile by another connection) keep their order after it.
      const qlonglong offset = qlonglong(documents.size()) + 1;
      // Makes room at the front of the batch. With two documents listed the offset is 3: places 1
      // to 5 become 4 to 8, then the two listed take 1 and 2. What the list does not name thus
      // stays behind it in its old order, without sharing a place with a listed one.
      Exec("UPDATE qv_documents SET position = position + ? WHERE batch_id = ?", {offset, qlonglong(batch)});
      int position = 1;
      for (int64_t document : documents) {
        place.addBindValue(qlonglong(batch));
        place.addBindValue(position++);
        place.addBindValue(key(document));
        if (!RunBounded([&] { return place.exec(); })) RaiseDatabaseError(place.lastError());
      }
    }
    LetGo(place);
  }
  // Has to follow the moves: a page that pageOrder gave to another document no longer carries this
  // document's id and so outlives it. The numbers are ids of existing documents, not passed
  // through key().
  for (int64_t document : plan.deletedDocuments) {
    // Images stay until the project closes, so that the deletion can be undone.
    Exec("DELETE FROM qv_pages WHERE document_id = ?", {qlonglong(document)});
    Exec("DELETE FROM qv_registration WHERE document_id = ?", {qlonglong(document)});
    Exec("DELETE FROM qv_field_values WHERE document_id = ?", {qlonglong(document)});
    Exec("DELETE FROM qv_document_nodes WHERE document_id = ?", {qlonglong(document)});
    // Last of the five, because registration and field value rows refer to it.
    Exec("DELETE FROM qv_documents WHERE id = ?", {qlonglong(document)});
  }
  // A document's values in one statement: one change of its row.
  for (const auto& [document, values] : plan.documentValues) {
    // An empty list would give an UPDATE without any assignment, which is not valid SQL.
    if (values.empty()) continue;
    QStringList assignments;
    QVariantList bound;
    // The two lists run in parallel: the place of an assignment is the place of its value. For
    // stage 1, priority 2, stage 3 the statement sets stage and priority once each, with 3 and 2
    // bound.
    for (const auto& [column, value] : values) {
      CheckColumnName(column);
      // A column named again takes its later value, as a later statement would have given it.
      const qsizetype earlier = assignments.indexOf(column + QStringLiteral(" = ?"));
      if (earlier >= 0) {
        bound[earlier] = value;
        continue;
      }
      assignments << column + QStringLiteral(" = ?");
      bound << value;
    }
    // Added after the values, as the id's placeholder is the last one. Through key() a plan can
    // also set columns of a document it has just created.
    bound << key(document);
    Exec(QStringLiteral("UPDATE qv_documents SET %1 WHERE id = ?").arg(assignments.join(u", ")), bound);
  }
  t.Commit();
  return result;
}

// Works in two ways. With a targetId, the files of every entry are added as pages at the end of
// that document; with 0, each entry becomes a new document at the end of the batch. The result has
// one item per entry. For a target document only the id and the pages are filled in, not the
// batch, name or page count.
std::vector<CNewDocument> CSqlProjectStore::InsertFiles(int64_t batchId, int64_t targetId,
                                                        const std::vector<CFolderDocument>& documents) {
  const CContentHold hold(*this, 'B', batchId);
  CTransaction t(*this);
  // Another connection may have deleted the batch or the document since the import started.
  if (!Exec(targetId ? "SELECT 1 FROM qv_documents WHERE id = ?" : "SELECT 1 FROM qv_batches WHERE id = ?",
            {qlonglong(targetId ? targetId : batchId)})
           .next())
    throw Qel::CError("ERR_EN_OBJECT_DELETED");
  std::vector<CNewDocument> result;
  for (const CFolderDocument& document : documents) {
    CNewDocument created;
    if (targetId != 0) {
      QSqlQuery q =
          Exec("SELECT COALESCE(MAX(position), 0) + 1 FROM qv_pages WHERE document_id = ?", {qlonglong(targetId)});
      // Read again for each entry, so the pages of the second entry follow those just added for
      // the first.
      const int position = q.next() ? q.value(0).toInt() : 1;
      q.finish();
      created.document.id = targetId;
      created.pages = InsertPages(targetId, position, document.files);
    } else {
      QSqlQuery q =
          Exec("SELECT COALESCE(MAX(position), 0) + 1 FROM qv_documents WHERE batch_id = ?", {qlonglong(batchId)});
      const qlonglong position = q.next() ? q.value(0).toLongLong() : 1;
      q.finish();
      created.document.id =
          InsertReturningKey("INSERT INTO qv_documents (batch_id, position, name, export_key) VALUES (?, ?, ?, ?)",
                             {qlonglong(batchId), position, document.name, qlonglong(NewDocumentExportKey())});
      created.document.batchId = batchId;
      created.document.name = document.name;
      // Without a barcode the column keeps what the insert gave it.
      if (!document.barcode.isEmpty())
        Exec("UPDATE qv_documents SET barcode = ? WHERE id = ?", {document.barcode, qlonglong(created.document.id)});
      created.pages = InsertPages(created.document.id, 1, document.files);
      // Counts the pages that InsertPages returned, not the files of the entry.
      created.document.pageCount = int(created.pages.size());
    }
    result.push_back(std::move(created));
  }
  t.Commit();
  return result;
}

// Documents are read with their registration, field values and nodes, but pages only by the ids
// given. The caller has to name the pages a step will touch; those of a listed document are not
// added by themselves.
CContentSnapshot CSqlProjectStore::TakeSnapshot(const std::vector<int64_t>& documents,
                                                const std::vector<int64_t>& pages) {
  CContentSnapshot snapshot;
  snapshot.documents = ReadRows("qv_documents", "id", documents);
  snapshot.pages = ReadRows("qv_pages", "id", pages);
  snapshot.registration = ReadRows("qv_registration", "document_id", documents);
  snapshot.fieldValues = ReadRows("qv_field_values", "document_id", documents);
  snapshot.documentNodes = ReadRows("qv_document_nodes", "document_id", documents);
  return snapshot;
}

// Takes a step back: rows of the snapshot return to their old state, and what the step created
// (removeDocuments, removePages) goes. All of it happens in one transaction, and the order below
// decides which pages survive.
void CSqlProjectStore::RestoreSnapshot(const CContentSnapshot& snapshot, const std::vector<int64_t>& removeDocuments,
                                       const std::vector<int64_t>& removePages) {
  std::vector<std::pair<char, int64_t>> named;
  // Found by name, because after the id the columns follow the table's order, which is not fixed
  // here. The batches are held as well, since documents go back into them.
  const qsizetype batchColumn = snapshot.documents.columns.indexOf(QStringLiteral("batch_id"));
  for (const QVariantList& row : snapshot.documents.rows) {
    named.emplace_back('d', row[0].toLongLong());
    if (batchColumn >= 0 && batchColumn < row.size()) named.emplace_back('B', row[batchColumn].toLongLong());
  }
  for (const QVariantList& row : snapshot.pages.rows) named.emplace_back('p', row[0].toLongLong());
  for (int64_t page : removePages) named.emplace_back('p', page);
  for (int64_t document : removeDocuments) named.emplace_back('d', document);
  const CContentHold hold(*this, named);
  CTransaction t(*this);
  // Documents go before pages, so that a page finds its document there again when that one had
  // been deleted.
  PutRows("qv_documents", snapshot.documents);
  PutRows("qv_pages", snapshot.pages);
  for (int64_t page : removePages) Exec("DELETE FROM qv_pages WHERE id = ?", {qlonglong(page)});
  // Runs after the pages are back in place. A page the step had moved into a new document already
  // carries its old document_id again, so deleting by document takes only what is left in the new
  // one.
  for (int64_t document : removeDocuments) {
    Exec("DELETE FROM qv_pages WHERE document_id = ?", {qlonglong(document)});
    Exec("DELETE FROM qv_registration WHERE document_id = ?", {qlonglong(document)});
    Exec("DELETE FROM qv_field_values WHERE document_id = ?", {qlonglong(document)});
    Exec("DELETE FROM qv_document_nodes WHERE document_id = ?", {qlonglong(document)});
    Exec("DELETE FROM qv_documents WHERE id = ?", {qlonglong(document)});
  }
  // Clears what these documents hold now before the old rows return. Otherwise a parameter added
  // since the snapshot would stay, and a field value written anew under another id could collide
  // with the old row for the same field. With A and B in the snapshot and C added later, all three
  // go and A and B come back.
  for (const QVariantList& row : snapshot.documents.rows) {
    Exec("DELETE FROM qv_registration WHERE document_id = ?", {row[0]});
    Exec("DELETE FROM qv_field_values WHERE document_id = ?", {row[0]});
    Exec("DELETE FROM qv_document_nodes WHERE document_id = ?", {row[0]});
  }
  PutRows("qv_registration", snapshot.registration);
  PutRows("qv_document_nodes", snapshot.documentNodes);
  PutRows("qv_field_values", snapshot.fieldValues);
  t.Commit();
}

void CSqlProjectStore::DeleteOrphanImages() {
  // Only the images this connection's steps let go of: an image that no page named before (a page's reference
  // damaged, another program's row) is not this program's to delete.
  if (m_imagesLetGo.empty()) return;
  // A page that still names the image keeps it, which covers copies sharing one. The counts in
  // m_heldImages are not asked here: an image that only an undo step needs would be deleted, so
  // this belongs where no step is to be undone any more.
  CTransaction t(*this);
  for (const int64_t image : m_imagesLetGo)
    Exec("DELETE FROM qv_images WHERE id = ? AND NOT EXISTS (SELECT 1 FROM qv_pages p WHERE p.image_id = ?)",
         {qlonglong(image), qlonglong(image)});
  t.Commit();
  // Cleared after the commit, so that a failure leaves the list for another attempt.
  m_imagesLetGo.clear();
}

// Counts the undo steps that need an image and also notes it for DeleteOrphanImages. An image
// named twice in the list is counted twice and needs as many releases.
void CSqlProjectStore::HoldImages(const std::vector<int64_t>& images) {
  for (int64_t image : images) {
    ++m_heldImages[image];
    m_imagesLetGo.insert(image);
  }
}

// The count goes down by one per mention, and the entry is dropped at zero. The image stays in
// m_imagesLetGo, so DeleteOrphanImages still looks at it later. An image that is not held is
// passed over.
void CSqlProjectStore::ReleaseImages(const std::vector<int64_t>& images) {
  for (int64_t image : images) {
    const auto it = m_heldImages.find(image);
    // Called from the destructors of undo steps: nothing here may throw.
    if (it != m_heldImages.end() && --it->second == 0) m_heldImages.erase(it);
  }
}

QByteArray CSqlProjectStore::LoadPreview(int64_t pageId) {
  // Measured first: a preview the engine wrote is a small picture, a larger value is not read.
  const QString bytes = BlobLengthOf(QStringLiteral("preview"));
  QSqlQuery q =
      Exec(QStringLiteral("SELECT CASE WHEN %1 BETWEEN 0 AND CAST(? AS BIGINT) THEN preview END, %1 FROM qv_pages "
                          "WHERE id = ?")
               .arg(bytes),
           {qlonglong(MaxStoredPreviewBytes), qlonglong(pageId)});
  // No row means that the page is gone. A page without a usable picture still has its row and is
  // judged by the length below.
  if (!q.next()) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  // The length comes as the second column even where the CASE held the picture back, which lets an
  // oversized value be told from a missing one. A negative or too large length is reported as
  // damage; a length of 0 gives an empty array.
  const qint64 stored = q.value(1).toLongLong();
  if (stored < 0 || stored > MaxStoredPreviewBytes) throw Qel::CError("ERR_EN_PROJECT_FILE_DAMAGED", {m_location});
  return q.value(0).toByteArray();
}

// An item that is gone raises an error, so a NULL in the result comes from the column itself.
QVariant CSqlProjectStore::GetItemValue(TRegistrationOwner owner, int64_t id, const QString& column) {
  CheckColumnName(column);
  QSqlQuery q = Exec(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(column, OwnerTable(owner)), {qlonglong(id)});
  if (!q.next()) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  return q.value(0);
}

// Three outcomes are kept apart: a missing item raises an error, a value over maxBytes gives
// nullopt, anything else gives its text. With a bound of 100, a value of 100 bytes is returned;
// one of 101 stays in the database and only its length comes over.
std::optional<QString> CSqlProjectStore::GetItemText(TRegistrationOwner owner, int64_t id, const QString& column,
                                                     qsizetype maxBytes) {
  CheckColumnName(column);
  // The database measures the value first and hands it over only within the bound.
  const QString bytes = ByteLengthOf(column);
  QSqlQuery q = Exec(QStringLiteral("SELECT CASE WHEN %1 <= CAST(? AS BIGINT) THEN %2 END, %1 FROM %3 WHERE id = ?")
                         .arg(bytes, column, OwnerTable(owner)),
                     {qlonglong(maxBytes), qlonglong(id)});
  if (!q.next()) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  if (q.value(1).toLongLong() > maxBytes) return std::nullopt;
  return q.value(0).toString();
}

// One statement, so it opens no transaction of its own. An id without a row changes nothing and
// raises no error here, unlike in GetItemValue.
void CSqlProjectStore::SetItemValue(TRegistrationOwner owner, int64_t id, const QString& column,
                                    const QVariant& value) {
  CheckColumnName(column);
  const CContentHold hold(*this, owner == TRegistrationOwner::Batch ? 'B' : 'd', id);
  Exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE id = ?").arg(OwnerTable(owner), column), {value, qlonglong(id)});
}

namespace {
// Ids bound into one statement: far below what either database takes.
constexpr size_t ItemIdsPerStatement = 200;
}  // namespace

// Gives the column for many items with few statements. Ids without a row are missing from the map,
// so the caller has to look for that; an id given twice appears once.
std::map<int64_t, QVariant> CSqlProjectStore::GetItemValues(TRegistrationOwner owner, const QString& column,
                                                            const std::vector<int64_t>& ids) {
  CheckColumnName(column);
  std::map<int64_t, QVariant> values;
  if (ids.empty()) return values;
  // The items of one run (a batch's documents) mostly have keys close together: one read of the key range, with
  // the few rows between them that were not asked for left out, costs far less than statements of many bound ids.
  const auto [low, high] = std::minmax_element(ids.begin(), ids.end());
  // For 300 ids the range may span up to 2 * 300 + 200 = 800: keys from 1000 to 1800 are read as
  // one range, while keys up to 1801 go through the lists below. The limit also bounds the size of
  // the wanted table.
  if (ids.size() > 1 && uint64_t(*high - *low) <= 2 * uint64_t(ids.size()) + ItemIdsPerStatement) {
    const int64_t first = *low, last = *high;
    // The range is small (checked above): which of its keys were asked for, by place.
    std::vector<bool> wanted(size_t(last - first) + 1, false);
    for (const int64_t id : ids) wanted[size_t(id - first)] = true;
    QSqlQuery q = Exec(QStringLiteral("SELECT id, %1 FROM %2 WHERE id BETWEEN ? AND ?").arg(column, OwnerTable(owner)),
                       {qlonglong(first), qlonglong(last)});
    while (q.next()) {
      const int64_t id = q.value(0).toLongLong();
      // The rows mostly come in key order: each goes in at the end without a search.
      if (id >= first && id <= last && wanted[size_t(id - first)])
        values.insert_or_assign(values.end(), id, q.value(1));
    }
    return values;
  }
  // Takes the ids in slices: 450 of them make statements with 200, 200 and 50. The last slice is
  // shorter, so the marks are built anew for each.
  for (size_t from = 0; from < ids.size(); from += ItemIdsPerStatement) {
    const size_t count = std::min(ItemIdsPerStatement, ids.size() - from);
    QVariantList bound;
    QStringList marks;
    for (size_t i = 0; i < count; ++i) {
      bound << qlonglong(ids[from + i]);
      marks << QStringLiteral("?");
    }
    QSqlQuery q =
        Exec(QStringLiteral("SELECT id, %1 FROM %2 WHERE id IN (%3)").arg(column, OwnerTable(owner), marks.join(u',')),
             bound);
    while (q.next()) values[q.value(0).toLongLong()] = q.value(1);
  }
  return values;
}

// Finds the documents behind export identities, with their export mark and run. An identity that
// no document has gives no entry, and the order of the result is not that of the identities asked
// for.
std::vector<CDocumentExportState> CSqlProjectStore::FindExportIdentities(const std::vector<int64_t>& identities) {
  std::vector<CDocumentExportState> found;
  // Each identity is looked for as a key of its own and as the number of a document made before there were keys:
  // the two never meet (NewDocumentExportKey).
  for (size_t from = 0; from < identities.size(); from += ItemIdsPerStatement / 2) {
    // Each identity is bound twice, so a slice takes half as many: 100 identities fill 200
    // placeholders.
    const size_t count = std::min(ItemIdsPerStatement / 2, identities.size() - from);
    QVariantList bound;
    QStringList marks;
    for (size_t i = 0; i < count; ++i) {
      bound << qlonglong(identities[from + i]);
      marks << QStringLiteral("?");
    }
    // Doubles the list, as the marks stand in the statement twice: the first half feeds the search
    // by export_key, the second the search by id.
    bound += bound;
    QSqlQuery q = Exec(QStringLiteral("SELECT id, export_key, is_exported, export_run FROM qv_documents "
                                      "WHERE export_key IN (%1) OR (export_key = 0 AND id IN (%1))")
                           .arg(marks.join(u',')),
                       bound);
    while (q.next()) {
      const int64_t id = q.value(0).toLongLong(), key = q.value(1).toLongLong();
      // Gives back the identity the caller asked with. A document with id 17 and export_key 0 is
      // reported as 17; one with a key is reported under that key.
      found.push_back({key != 0 ? key : id, id, q.value(2).toLongLong() != 0, q.value(3).toString()});
    }
  }
  return found;
}

// Writes one column of many items in one transaction, so a failure part way commits none of them.
// An item that is gone is passed over without an error.
void CSqlProjectStore::SetItemValues(TRegistrationOwner owner, const QString& column,
                                     const std::vector<std::pair<int64_t, QVariant>>& values) {
  CheckColumnName(column);
  std::vector<std::pair<char, int64_t>> named;
  for (const auto& [id, value] : values) named.emplace_back(owner == TRegistrationOwner::Batch ? 'B' : 'd', id);
  const CContentHold hold(*this, named);
  CTransaction t(*this);
  // The same value for every item (an export's marks): one statement for many items.
  const bool same =
      std::all_of(values.begin(), values.end(), [&](const auto& v) { return v.second == values.front().second; });
  // An empty list also ends up here, since all_of holds for no elements, and the loop then does
  // nothing. The first value is read only inside the loop, where there is at least one.
  if (same) {
    for (size_t from = 0; from < values.size(); from += ItemIdsPerStatement) {
      const size_t count = std::min(ItemIdsPerStatement, values.size() - from);
      // The value stands first because SET comes before the ids in the statement.
      QVariantList bound{values.front().second};
      QStringList marks;
      for (size_t i = 0; i < count; ++i) {
        bound << qlonglong(values[from + i].first);
        marks << QStringLiteral("?");
      }
      Exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE id IN (%3)").arg(OwnerTable(owner), column, marks.join(u',')),
           bound);
    }
  } else {
    for (const auto& [id, value] : values)
      Exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE id = ?").arg(OwnerTable(owner), column), {value, qlonglong(id)});
  }
  t.Commit();
}

QVariant CSqlProjectStore::GetPageValue(int64_t pageId, const QString& column) {
  CheckColumnName(column);
  QSqlQuery q = Exec(QStringLiteral("SELECT %1 FROM qv_pages WHERE id = ?").arg(column), {qlonglong(pageId)});
  if (!q.next()) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  return q.value(0);
}

QString CSqlProjectStore::GetPageImageSourceName(int64_t pageId) {
  QSqlQuery q = Exec("SELECT i.source_name FROM qv_pages p JOIN qv_images i ON i.id = p.image_id WHERE p.id = ?",
                     {qlonglong(pageId)});
  if (!q.next()) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  return q.value(0).toString();
}

// The page counts have the same names as those of the documents. Pages that exist already start at
// 0 and get real figures when WritePageReading next counts their document.
void CPageResultsSchema::CreateTables(CSqlProjectStore& store) {
  store.Exec("ALTER TABLE qv_pages ADD COLUMN comment TEXT NOT NULL DEFAULT ''");
  store.Exec("ALTER TABLE qv_pages ADD COLUMN recognized_chars INTEGER NOT NULL DEFAULT 0");
  store.Exec("ALTER TABLE qv_pages ADD COLUMN uncertain_chars INTEGER NOT NULL DEFAULT 0");
  store.Exec("ALTER TABLE qv_pages ADD COLUMN verify_chars INTEGER NOT NULL DEFAULT 0");
}

// Writes one column and returns the page's new change stamp. The stamp rises even when the value
// is the same as before.
int64_t CSqlProjectStore::SetPageValue(int64_t pageId, const QString& column, const QVariant& value) {
  CheckColumnName(column);
  const CContentHold hold(*this, 'p', pageId);
  CTransaction t(*this);
  Exec(QStringLiteral("UPDATE qv_pages SET %1 = ?, change_stamp = change_stamp + 1 WHERE id = ?").arg(column),
       {value, qlonglong(pageId)});
  // Read within the transaction of the update, so the stamp is the one this write produced. The
  // update of a deleted page touches no row without complaint; this read is what notices it,
  // before anything is committed.
  QSqlQuery q = Exec("SELECT change_stamp FROM qv_pages WHERE id = ?", {qlonglong(pageId)});
  if (!q.next()) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  const int64_t stamp = q.value(0).toLongLong();
  q.finish();
  t.Commit();
  return stamp;
}

// A parameter that does not exist gives a null string and no error. Whether it exists is answered
// by GetRegistrationNames.
QString CSqlProjectStore::GetRegistration(TRegistrationOwner owner, int64_t id, const QString& name) {
  QSqlQuery q =
      Exec(QStringLiteral("SELECT value FROM qv_registration WHERE %1 = ? AND name = ?").arg(OwnerColumn(owner)),
           {qlonglong(id), name});
  return q.next() ? q.value(0).toString() : QString();
}

// Ordered by id, so names come in the order they were added. SetRegistration changes a value in
// its row, and a changed parameter therefore keeps its place.
QStringList CSqlProjectStore::GetRegistrationNames(TRegistrationOwner owner, int64_t id) {
  QStringList names;
  QSqlQuery q =
      Exec(QStringLiteral("SELECT name FROM qv_registration WHERE %1 = ? ORDER BY id").arg(OwnerColumn(owner)),
           {qlonglong(id)});
  while (q.next()) names << q.value(0).toString();
  return names;
}

void CSqlProjectStore::SetRegistration(TRegistrationOwner owner, int64_t id, const QString& name,
                                       const QString& value) {
  const CContentHold hold(*this, owner == TRegistrationOwner::Batch ? 'B' : 'd', id);
  CTransaction t(*this);
  // The table as created above has no unique rule on owner and name, so the database would accept
  // a second row. Looking for the row first, under the hold and in the transaction, decides
  // between update and insert.
  QSqlQuery q = Exec(QStringLiteral("SELECT id FROM qv_registration WHERE %1 = ? AND name = ?").arg(OwnerColumn(owner)),
                     {qlonglong(id), name});
  const std::optional<qlonglong> row = q.next() ? std::optional<qlonglong>(q.value(0).toLongLong()) : std::nullopt;
  q.finish();
  // An empty value is kept: a parameter the user added before knowing its value is still the batch's. It is
  // stored as an empty text, never as NULL, which the column refuses.
  const QString stored = value.isNull() ? QString("") : value;
  if (row) {
    Exec("UPDATE qv_registration SET value = ? WHERE id = ?", {stored, *row});
  } else {
    Exec(QStringLiteral("INSERT INTO qv_registration (%1, name, value) VALUES (?, ?, ?)").arg(OwnerColumn(owner)),
         {qlonglong(id), name, stored});
  }
  t.Commit();
}

void CSqlProjectStore::RemoveRegistration(TRegistrationOwner owner, int64_t id, const QString& name) {
  const CContentHold hold(*this, owner == TRegistrationOwner::Batch ? 'B' : 'd', id);
  Exec(QStringLiteral("DELETE FROM qv_registration WHERE %1 = ? AND name = ?").arg(OwnerColumn(owner)),
       {qlonglong(id), name});
}

// Counts the documents whose number in this column is other than 0, such as those marked
// is_exported. A NULL is not counted, as comparing it is not true in SQL.
int CSqlProjectStore::CountDocumentsWith(int64_t batchId, const QString& column) {
  CheckColumnName(column);
  QSqlQuery q = Exec(QStringLiteral("SELECT COUNT(*) FROM qv_documents WHERE batch_id = ? AND %1 <> 0").arg(column),
                     {qlonglong(batchId)});
  return q.next() ? q.value(0).toInt() : 0;
}

// SUM over no rows is NULL, so COALESCE gives 0 for a batch without documents.
int64_t CSqlProjectStore::SumOverDocuments(int64_t batchId, const QString& column) {
  CheckColumnName(column);
  QSqlQuery q = Exec(QStringLiteral("SELECT COALESCE(SUM(%1), 0) FROM qv_documents WHERE batch_id = ?").arg(column),
                     {qlonglong(batchId)});
  return q.next() ? q.value(0).toLongLong() : 0;
}

// Makes a short text that changes when the counts of these batches change, for comparing with an
// earlier one. Batch 3 with 10 documents, 8 analyzed and 5 assembled, gives "3 10 8 5 0 0 0";
// batches are joined with semicolons. A batch without documents forms no group and does not
// appear. The fixed order by batch keeps equal counts giving equal text.
QString CSqlProjectStore::DocumentCountsMark(const std::vector<int64_t>& batchIds) {
  if (batchIds.empty()) return {};
  QStringList marks;
  QVariantList ids;
  for (int64_t id : batchIds) {
    marks << QStringLiteral("?");
    ids << qlonglong(id);
  }
  QSqlQuery q = Exec(QStringLiteral("SELECT batch_id, COUNT(*), "
                                    "SUM(CASE WHEN is_analyzed <> 0 THEN 1 ELSE 0 END), "
                                    "SUM(CASE WHEN is_assembled <> 0 THEN 1 ELSE 0 END), "
                                    "SUM(CASE WHEN is_recognized <> 0 THEN 1 ELSE 0 END), "
                                    "SUM(CASE WHEN is_verified <> 0 THEN 1 ELSE 0 END), "
                                    "SUM(CASE WHEN is_exported <> 0 THEN 1 ELSE 0 END) "
                                    "FROM qv_documents WHERE batch_id IN (%1) GROUP BY batch_id ORDER BY batch_id")
                         .arg(marks.join(u',')),
                     ids);
  QStringList rows;
  while (q.next()) {
    QStringList row;
    for (int c = 0; c < 7; ++c) row << QString::number(q.value(c).toLongLong());
    rows << row.join(u' ');
  }
  return rows.join(u';');
}

// Batches 1, 2 and 5, not marked as tests, give "0 3 5 8": the mark, the count, the highest id and
// the sum. With 2 removed and 6 added it becomes "0 3 6 12", though there are still three.
QString CSqlProjectStore::BatchesMark() {
  // Keys are never given again: a batch removed and another added change the sum even where the count stays.
  QSqlQuery q = Exec(
      "SELECT is_test, COUNT(*), COALESCE(MAX(id), 0), COALESCE(SUM(id), 0) FROM qv_batches GROUP BY is_test "
      "ORDER BY is_test");
  QStringList rows;
  while (q.next()) {
    QStringList row;
    for (int c = 0; c < 4; ++c) row << QString::number(q.value(c).toLongLong());
    rows << row.join(u' ');
  }
  return rows.join(u';');
}

// No row gives nullopt, which differs from a row with an empty text: WritePageReading keeps such a
// row for a reading that missed.
std::optional<CFieldValueRow> CSqlProjectStore::GetFieldValue(int64_t documentId, int64_t fieldId, int64_t instanceId) {
  QSqlQuery q = Exec(
      "SELECT text, value_type, valid, confidence, chars, variants FROM qv_field_values WHERE document_id = ? AND "
      "field_id = ? AND instance_id = ?",
      {qlonglong(documentId), qlonglong(fieldId), qlonglong(instanceId)});
  if (!q.next()) return std::nullopt;
  // The values are given in the order of the members of CFieldValueRow, not of the columns, so a
  // change in either has to be matched here. Missing chars or variants are NULL and come out as
  // empty arrays.
  CFieldValueRow row{
      fieldId,    q.value(0).toString(),    q.value(1).toInt(),      q.value(2).toInt() != 0, q.value(3).toByteArray(),
      instanceId, q.value(4).toByteArray(), q.value(5).toByteArray()};
  KeepOneConfidencePerCharacter(row);
  return row;
}

// Puts the value in place of any row for the same document, field and instance. It opens neither a
// hold nor a transaction; the caller must have both, or a failed insert would leave the old value
// deleted.
void CSqlProjectStore::ReplaceFieldValue(int64_t documentId, const CFieldValueRow& value) {
  Exec("DELETE FROM qv_field_values WHERE document_id = ? AND field_id = ? AND instance_id = ?",
       {qlonglong(documentId), qlonglong(value.fieldId), qlonglong(value.instanceId)});
  InsertFieldValue(documentId, value);
}

// Adds a row and expects none for the same field and instance, so callers delete the old one
// first. Empty chars and variants are stored as NULL, while text and confidence are stored as
// empty values because their columns refuse NULL.
void CSqlProjectStore::InsertFieldValue(int64_t documentId, const CFieldValueRow& value) {
  // Qt binds a null string or byte array as NULL; an empty value is still a value.
  const QString text = value.text.isNull() ? QStringLiteral("") : value.text;
  const QByteArray confidence = value.confidence.isNull() ? QByteArray("") : value.confidence;
  Exec(
      "INSERT INTO qv_field_values (document_id, field_id, instance_id, text, value_type, valid, confidence, chars, "
      "variants) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {qlonglong(documentId), qlonglong(value.fieldId), qlonglong(value.instanceId), text, value.valueType,
       int(value.valid), confidence, value.chars.isEmpty() ? QVariant() : QVariant(value.chars),
       value.variants.isEmpty() ? QVariant() : QVariant(value.variants)});
}

void CSqlProjectStore::SetFieldValue(int64_t documentId, const CFieldValueRow& value) {
  const CContentHold hold(*this, 'd', documentId);
  CTransaction t(*this);
  ReplaceFieldValue(documentId, value);
  t.Commit();
}

// The columns are read in another order than in GetFieldValue, so the numbers in the two methods
// do not match. Sorting by field and then instance keeps the repeated instances of a field
// together.
std::vector<CFieldValueRow> CSqlProjectStore::GetFieldValues(int64_t documentId) {
  std::vector<CFieldValueRow> rows;
  QSqlQuery q = Exec(
      "SELECT field_id, text, value_type, valid, confidence, instance_id, chars, variants FROM qv_field_values "
      "WHERE document_id = ? ORDER BY field_id, instance_id",
      {qlonglong(documentId)});
  while (q.next()) {
    CFieldValueRow row{q.value(0).toLongLong(),  q.value(1).toString(),    q.value(2).toInt(),
                       q.value(3).toInt() != 0,  q.value(4).toByteArray(), q.value(5).toLongLong(),
                       q.value(6).toByteArray(), q.value(7).toByteArray()};
    KeepOneConfidencePerCharacter(row);
    rows.push_back(std::move(row));
  }
  return rows;
}

// Saves a verified package as a whole. Fields that a document's list does not name keep the values
// they have.
void CSqlProjectStore::StoreVerification(const std::vector<CVerifiedDocument>& documents) {
  std::vector<std::pair<char, int64_t>> named;
  for (const CVerifiedDocument& document : documents) named.emplace_back('d', document.documentId);
  const CContentHold hold(*this, named);
  CTransaction t(*this);
  for (const CVerifiedDocument& document : documents) {
    // A document another station deleted meanwhile takes the whole save back: nothing of the package is kept.
    if (!Exec("SELECT 1 FROM qv_documents WHERE id = ?", {qlonglong(document.documentId)}).next())
      throw Qel::CError("ERR_EN_OBJECT_DELETED");
    for (const CFieldValueRow& value : document.values) {
      // A value deleted in verification keeps no row, as a field read empty.
      if (value.text.isEmpty())
        Exec("DELETE FROM qv_field_values WHERE document_id = ? AND field_id = ? AND instance_id = ?",
             {qlonglong(document.documentId), qlonglong(value.fieldId), qlonglong(value.instanceId)});
      else
        ReplaceFieldValue(document.documentId, value);
    }
    // The document's count of characters left comes from the caller, while those of its pages are
    // worked out below from the stored values.
    Exec("UPDATE qv_documents SET is_verified = ?, verify_chars = ? WHERE id = ?",
         {document.verified ? 1 : 0, document.charsLeft, qlonglong(document.documentId)});
    // Reads the values back from the table, so it has to follow the writing of them.
    WriteVerifiedCharacterCounts(document.documentId);
  }
  t.Commit();
}

// A shorter way into StorePageResults for a reading with an optional analysis. It sets no template
// binding and no transform. Returns the page's new change stamp.
int64_t CSqlProjectStore::StorePageReading(int64_t documentId, int64_t pageId,
                                           const std::vector<CFieldValueRow>& values, int uncertainBelow,
                                           const std::optional<CPageAnalysisRow>& analysis) {
  CPageResultsRow results;
  results.documentId = documentId;
  results.pageId = pageId;
  results.analysis = analysis;
  results.values = values;
  results.uncertainBelow = uncertainBelow;
  return StorePageResults(results);
}

// Counts recognized and uncertain characters for the document and for its pages, spaces left out.
// The text "AB 1" with confidences 90, 40, 0, 80, a threshold of 50 and no chars gives 3
// recognized and 1 uncertain. The page counts stay at 0 then, since only chars tell on which page
// a character stands.
CCharacterCounts CountCharacters(const std::vector<CFieldValueRow>& values, size_t pages, int uncertainBelow) {
  CCharacterCounts counts;
  counts.pageRecognized.assign(pages, 0);
  counts.pageUncertain.assign(pages, 0);
  for (const CFieldValueRow& value : values) {
    const QString& text = value.text;
    // A missed reading is one character to verify.
    if (text.isEmpty() && !value.valid) ++counts.recognized, ++counts.uncertain;
    // The count is of the characters flagged uncertain, which verification goes by; a value kept with its confidence
    // alone is flagged by the threshold when it is read.
    const std::optional<std::vector<CCharData>> chars =
        value.chars.isEmpty() ? std::nullopt : UnpackChars(value.chars, text.size());
    // The index counts spaces too, although they are skipped: confidence and chars have an entry
    // for each place in the text, and would slip out of step otherwise.
    for (int i = 0; i < text.size(); ++i) {
      if (text[i].isSpace()) continue;
      // With chars the uncertain flag decides; without them, or when they could not be unpacked,
      // the confidence does. Its byte is read as unsigned, since 200 in a signed char would be -56
      // and fall below every threshold.
      ++counts.recognized;
      // A character without a stored confidence is not vouched for.
      const bool uncertain = chars ? ((*chars)[size_t(i)].flags & CF_Uncertain) != 0
                                   : i >= value.confidence.size() || int(uint8_t(value.confidence[i])) < uncertainBelow;
      if (uncertain) ++counts.uncertain;
      // Characters know the page they stand on by its place in the document.
      const int page = chars ? (*chars)[size_t(i)].page : -1;
      // Such a character counts for the document alone, so the page counts may add up to less than
      // the document's. In a document of two pages the places are 0 and 1, and a 2 is passed over.
      if (page < 0 || size_t(page) >= pages) continue;
      ++counts.pageRecognized[size_t(page)];
      if (uncertain) ++counts.pageUncertain[size_t(page)];
    }
  }
  return counts;
}

// Fills only the four members CountCharacters reads. The rows carry no field or instance and are
// not fit to be written back.
std::vector<CFieldValueRow> CSqlProjectStore::CountedValues(int64_t documentId) {
  std::vector<CFieldValueRow> values;
  QSqlQuery q =
      Exec("SELECT text, confidence, valid, chars FROM qv_field_values WHERE document_id = ?", {qlonglong(documentId)});
  while (q.next()) {
    CFieldValueRow value;
    value.text = q.value(0).toString();
    value.confidence = q.value(1).toByteArray();
    value.valid = q.value(2).toInt() != 0;
    value.chars = q.value(3).toByteArray();
    values.push_back(std::move(value));
  }
  return values;
}

// The order is part of the result: the place in this list is the page number stored with each
// character, and CountCharacters uses it as an index. The id settles pages with equal positions.
std::vector<qlonglong> CSqlProjectStore::DocumentPageIds(int64_t documentId) {
  std::vector<qlonglong> pages;
  QSqlQuery q = Exec("SELECT id FROM qv_pages WHERE document_id = ? ORDER BY position, id", {qlonglong(documentId)});
  while (q.next()) pages.push_back(q.value(0).toLongLong());
  return pages;
}

// Stores the values of a reading and then counts the whole document again. It relies on the hold
// and transaction of StorePageResults, as it deletes before it inserts.
void CSqlProjectStore::WritePageReading(int64_t documentId, const std::vector<CFieldValueRow>& values,
                                        int uncertainBelow) {
  for (const CFieldValueRow& value : values) {
    Exec("DELETE FROM qv_field_values WHERE document_id = ? AND field_id = ? AND instance_id = ?",
         {qlonglong(documentId), qlonglong(value.fieldId), qlonglong(value.instanceId)});
    // A field read empty keeps no value; one whose reading missed (empty and not valid) keeps its empty value, which
    // verification shows. The old value went just now: deleting it again cost a server a round trip per field.
    if (value.text.isEmpty() && value.valid) continue;
    InsertFieldValue(documentId, value);
  }
  // Counts every stored value of the document, not just those passed in, because the totals also
  // cover fields that earlier readings wrote.
  const std::vector<qlonglong> pages = DocumentPageIds(documentId);
  const CCharacterCounts counts = CountCharacters(CountedValues(documentId), pages.size(), uncertainBelow);
  // The uncertain count goes in twice: after a new reading all uncertain characters are again left
  // to verify.
  Exec("UPDATE qv_documents SET recognized_chars = ?, uncertain_chars = ?, verify_chars = ? WHERE id = ?",
       {counts.recognized, counts.uncertain, counts.uncertain, qlonglong(documentId)});
  // The comparison in the WHERE leaves pages with the same figures alone, so their change stamps
  // do not rise for nothing.
  for (size_t p = 0; p < pages.size(); ++p)
    Exec(
        "UPDATE qv_pages SET recognized_chars = ?, uncertain_chars = ?, verify_chars = ?, "
        "change_stamp = change_stamp + 1 WHERE id = ? AND (recognized_chars <> ? OR uncertain_chars <> ? OR "
        "verify_chars <> ?)",
        {counts.pageRecognized[p], counts.pageUncertain[p], counts.pageUncertain[p], pages[p], counts.pageRecognized[p],
         counts.pageUncertain[p], counts.pageUncertain[p]});
}

// Updates just what is left to verify; the recognized and uncertain counts stay as the reading
// left them. With threshold 0 no confidence byte is below it, so a value without chars counts a
// character only where its confidence is missing.
void CSqlProjectStore::WriteVerifiedCharacterCounts(int64_t documentId) {
  const std::vector<qlonglong> pages = DocumentPageIds(documentId);
  // Those left to verify: the uncertain ones (the threshold is of no matter, the values verified carry their flags).
  const CCharacterCounts counts = CountCharacters(CountedValues(documentId), pages.size(), 0);
  for (size_t p = 0; p < pages.size(); ++p)
    Exec("UPDATE qv_pages SET verify_chars = ?, change_stamp = change_stamp + 1 WHERE id = ? AND verify_chars <> ?",
         {counts.pageUncertain[p], pages[p], counts.pageUncertain[p]});
}

// Raises the stamp and reads it back in two statements. The caller's transaction has to cover
// both, or the stamp read could be that of another write.
int64_t CSqlProjectStore::NextPageStamp(int64_t pageId) {
  Exec("UPDATE qv_pages SET change_stamp = change_stamp + 1 WHERE id = ?", {qlonglong(pageId)});
  QSqlQuery q = Exec("SELECT change_stamp FROM qv_pages WHERE id = ?", {qlonglong(pageId)});
  if (!q.next()) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  return q.value(0).toLongLong();
}

// The byAnalysis mark is what ClearAnalysis goes by when it decides whether to drop the
// definition.
void CSqlProjectStore::WriteDocumentTemplate(int64_t documentId, const CDocumentTemplateRow& binding) {
  Exec("UPDATE qv_documents SET template_id = ?, template_version = ?, template_by_analysis = ? WHERE id = ?",
       {qlonglong(binding.templateId), binding.version, int(binding.byAnalysis), qlonglong(documentId)});
}

void CSqlProjectStore::SetDocumentTemplate(int64_t documentId, const CDocumentTemplateRow& binding) {
  const CContentHold hold(*this, 'd', documentId);
  CTransaction t(*this);
  WriteDocumentTemplate(documentId, binding);
  t.Commit();
}

// Stores what one processing step learned about a page, in a single transaction. Each part is
// optional and an absent one leaves the stored data as it is. The page has to belong to the
// document named, so a page moved to another document meanwhile is refused as well.
int64_t CSqlProjectStore::StorePageResults(const CPageResultsRow& results) {
  const CContentHold hold(*this, 'd', results.documentId);
  CTransaction t(*this);
  // A document or page deleted meanwhile (by another station) takes nothing.
  if (!Exec("SELECT 1 FROM qv_pages WHERE id = ? AND document_id = ?",
            {qlonglong(results.pageId), qlonglong(results.documentId)})
           .next())
    throw Qel::CError("ERR_EN_OBJECT_DELETED");
  if (results.binding) WriteDocumentTemplate(results.documentId, *results.binding);
  if (results.templateToPage) {
    // Deleting first leaves the page with one transform, whether or not it had one before.
    Exec("DELETE FROM qv_page_registrations WHERE page_id = ?", {qlonglong(results.pageId)});
    Exec("INSERT INTO qv_page_registrations (page_id, transform) VALUES (?, ?)",
         {qlonglong(results.pageId), *results.templateToPage});
  }
  if (results.analysis) WritePageAnalysis(results.pageId, *results.analysis);
  if (results.values) WritePageReading(results.documentId, *results.values, results.uncertainBelow);
  // The marks are only ever set here. A false leaves the column as it is, so storing a recognition
  // does not take back that the document was analyzed.
  if (results.markAnalyzed || results.markRecognized)
    Exec(
        "UPDATE qv_documents SET is_analyzed = CASE WHEN ? <> 0 THEN 1 ELSE is_analyzed END, "
        "is_recognized = CASE WHEN ? <> 0 THEN 1 ELSE is_recognized END WHERE id = ?",
        {int(results.markAnalyzed), int(results.markRecognized), qlonglong(results.documentId)});
  // Comes after the other writes, because WritePageReading may raise the page's stamp too. The
  // caller gets the last value.
  const int64_t stamp = NextPageStamp(results.pageId);
  t.Commit();
  return stamp;
}

// An empty registration is stored as NULL with image id 0, a pair that LoadPageRegistration does
// not accept. The null is given the byte array type so that it is bound as a blob. Raising the
// change stamp is left to the callers.
void CSqlProjectStore::WritePageAnalysis(int64_t pageId, const CPageAnalysisRow& analysis) {
  // The registration is kept with the image it was found on: a page given another image is placed afresh.
  Exec(
      "UPDATE qv_pages SET section_id = ?, page_template_id = ?, registration = ?, "
      "registration_image_id = CASE WHEN ? <> 0 THEN image_id ELSE 0 END WHERE id = ?",
      {qlonglong(analysis.sectionId), qlonglong(analysis.pageTemplateId),
       analysis.registration.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(analysis.registration),
       int(!analysis.registration.isEmpty()), qlonglong(pageId)});
}

// Gives the registration only while it fits the page: found on image 12, it no longer counts once
// the page has image 15. An image id of 0 or a page without a page template also gives an empty
// array, as does a page that is gone.
QByteArray CSqlProjectStore::LoadPageRegistration(int64_t pageId) {
  QSqlQuery q = Exec(
      "SELECT registration FROM qv_pages WHERE id = ? AND registration_image_id = image_id AND "
      "registration_image_id <> 0 AND page_template_id <> 0",
      {qlonglong(pageId)});
  return q.next() ? q.value(0).toByteArray() : QByteArray();
}

// Does for the analysis alone what StorePageResults does for several parts. A deleted page is
// noticed by NextPageStamp, which raises its error before the commit.
int64_t CSqlProjectStore::StorePageAnalysis(int64_t pageId, const CPageAnalysisRow& analysis) {
  const CContentHold hold(*this, 'p', pageId);
  CTransaction t(*this);
  WritePageAnalysis(pageId, analysis);
  const int64_t stamp = NextPageStamp(pageId);
  t.Commit();
  return stamp;
}

// Removes the values and sets the counts and the recognized mark back to 0, for all the listed
// documents or none. The change stamps of their pages rise even where the counts were 0 already.
void CSqlProjectStore::ClearRecognition(const std::vector<int64_t>& documents) {
  const CContentHold hold(*this, 'd', documents);
  CTransaction t(*this);
  for (int64_t document : documents) {
    Exec("DELETE FROM qv_field_values WHERE document_id = ?", {qlonglong(document)});
    Exec(
        "UPDATE qv_documents SET recognized_chars = 0, uncertain_chars = 0, verify_chars = 0, is_recognized = 0 "
        "WHERE id = ?",
        {qlonglong(document)});
    Exec(
        "UPDATE qv_pages SET recognized_chars = 0, uncertain_chars = 0, verify_chars = 0, "
        "change_stamp = change_stamp + 1 WHERE document_id = ?",
        {qlonglong(document)});
  }
  t.Commit();
}

void CSqlProjectStore::ClearAnalysis(const std::vector<int64_t>& documents) {
  const CContentHold hold(*this, 'd', documents);
  CTransaction t(*this);
  for (int64_t document : documents) {
    // Raises the stamp of every page of the document, since what is known of its place in the
    // definition is gone.
    Exec(
        "UPDATE qv_pages SET section_id = 0, page_template_id = 0, registration = NULL, registration_image_id = 0, "
        "change_stamp = change_stamp + 1 WHERE document_id = ?",
        {qlonglong(document)});
    // A definition that analysis or assembly chose goes with them; one the user chose stays.
    Exec("UPDATE qv_documents SET template_id = 0, template_version = 0 WHERE id = ? AND template_by_analysis <> 0",
         {qlonglong(document)});
    // Must follow the update above, which reads template_by_analysis. Were the mark reset first, a
    // definition chosen by analysis would look like the user's and stay.
    Exec(
        "UPDATE qv_documents SET is_analyzed = 0, is_assembled = 0, assembly_errors = '', template_by_analysis = 0 "
        "WHERE id = ?",
        {qlonglong(document)});
  }
  t.Commit();
}

void CReadingSchema::CreateTables(CSqlProjectStore& store) {
  // Empty: the definition's languages (for a field), the recognition's default (for a definition).
  store.Exec("ALTER TABLE qv_template_nodes ADD COLUMN languages TEXT NOT NULL DEFAULT ''");
  store.Exec("ALTER TABLE qv_definitions ADD COLUMN languages TEXT NOT NULL DEFAULT ''");
  // NULL here and 0 in the image id below mean that no registration is kept, which is how
  // LoadPageRegistration reads them.
  store.Exec("ALTER TABLE qv_pages ADD COLUMN registration BLOB");
  store.Exec("ALTER TABLE qv_pages ADD COLUMN registration_image_id INTEGER NOT NULL DEFAULT 0");
}

void CDocumentIdentitySchema::CreateTables(CSqlProjectStore& store) {
  // A document made before this step keeps 0: its identity is its number in its project, under which the targets it
  // went to hold it already. As with the other steps of columns, a project set back to before it keeps what it has.
  const char* const columns[][2] = {{"export_key", "INTEGER NOT NULL DEFAULT 0"},
                                    {"export_run", "TEXT NOT NULL DEFAULT ''"}};
  if (dynamic_cast<CSqliteProjectStore*>(&store)) {
    QStringList present;
    QSqlQuery existing = store.Exec("PRAGMA table_info(qv_documents)");
    while (existing.next()) present << existing.value(1).toString();
    existing.finish();
    for (const auto& [column, type] : columns)
      if (!present.contains(QLatin1String(column)))
        store.Exec(QStringLiteral("ALTER TABLE qv_documents ADD COLUMN %1 %2")
                       .arg(QLatin1String(column), QLatin1String(type)));
  } else {
    for (const auto& [column, type] : columns)
      store.Exec(QStringLiteral("ALTER TABLE qv_documents ADD COLUMN IF NOT EXISTS %1 %2")
                     .arg(QLatin1String(column), QLatin1String(type)));
  }
}

// Draws a random identity without asking the database. It cannot be 0, the mark of a document
// without a key in FindExportIdentities.
int64_t NewDocumentExportKey() {
  // Document numbers stay far below 2^40 (a trillion documents); 62 bits leave room in every key column (a signed
  // 64-bit integer) and make two documents of any number of copies meet with a chance of no account.
  constexpr quint64 low = quint64(1) << 40, high = quint64(1) << 62;
  // bounded() leaves out its upper limit, so the key lies from 2^40 up to 2^62 - 1 and is positive
  // as a signed number.
  return int64_t(low + QRandomGenerator::system()->bounded(high - low));
}

void CBatchCommentSchema::CreateTables(CSqlProjectStore& store) {
  store.Exec("ALTER TABLE qv_batches ADD COLUMN comment TEXT NOT NULL DEFAULT ''");
}

void CAnalysisSchema::CreateTables(CSqlProjectStore& store) {
  // With the default 0, a definition a document already has counts as chosen by the user, so
  // ClearAnalysis leaves it in place.
  store.Exec("ALTER TABLE qv_documents ADD COLUMN template_by_analysis INTEGER NOT NULL DEFAULT 0");
  // Found by the key alone: the same image made the same way gives the same fingerprint, whichever version of the
  // definition its page template belongs to. No reference to the page template: its rows are the definition store's.
  store.Exec(
      "CREATE TABLE qv_template_fingerprints (fingerprint_key BLOB PRIMARY KEY, page_template_id INTEGER NOT NULL, "
      "fingerprint BLOB NOT NULL)");
}

// An unknown key gives an empty array and no error.
QByteArray CSqlProjectStore::LoadFingerprint(int64_t pageTemplateId, const QByteArray& key) {
  QSqlQuery q = Exec("SELECT fingerprint FROM qv_template_fingerprints WHERE fingerprint_key = ?", {key});
  return q.next() ? q.value(0).toByteArray() : QByteArray();
}

// Leaves the page template with just this fingerprint. Rows with the same key go too, whichever
// page template they were stored for, as the key is the table's primary key.
void CSqlProjectStore::StoreFingerprint(int64_t pageTemplateId, const QByteArray& key, const QByteArray& fingerprint) {
  CTransaction t(*this);
  // What the page template's earlier image gave is of no more use.
  Exec("DELETE FROM qv_template_fingerprints WHERE page_template_id = ? OR fingerprint_key = ?",
       {qlonglong(pageTemplateId), key});
  // Another station (or worker) that met the same page at the same time may have stored it meanwhile: the same
  // image made the same way, so either is right, and the second is no error.
  Exec(
      "INSERT INTO qv_template_fingerprints (page_template_id, fingerprint_key, fingerprint) VALUES (?, ?, ?) "
      "ON CONFLICT (fingerprint_key) DO UPDATE SET page_template_id = excluded.page_template_id, "
      "fingerprint = excluded.fingerprint",
      {qlonglong(pageTemplateId), key, fingerprint});
  t.Commit();
}

}  // namespace FormsController
