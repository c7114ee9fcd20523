// A copy of a project with one batch (or none): what support is sent, or what a user takes to another computer.

#include "ProjectStore.h"
#include "QelError.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace FormsController {

namespace {

QSet<qlonglong> ReadKeys(CSqlProjectStore& store, const QString& sql, const QVariantList& values) {
  QSet<qlonglong> keys;
  QSqlQuery q = store.Exec(sql, values);
  while (q.next())
    for (int i = 0; i < q.record().count(); ++i)
      if (!q.value(i).isNull() && q.value(i).toLongLong() != 0) keys.insert(q.value(i).toLongLong());
  return keys;
}

// The meta rows the new store wrote for itself when it was made.
bool IsOwnMeta(const QString& key) {
  return key == u"project_id" || key == u"name" || key == u"format" || key == u"schema_version" ||
         key == u"file_version";
}

}  // namespace

void CopyProjectRows(CSqlProjectStore& source, CSqlProjectStore& target, std::optional<int64_t> keptBatch) {
  // The source is read as one snapshot: an import committing meanwhile is wholly in the copy or wholly out.
  const bool local = dynamic_cast<CSqliteProjectStore*>(&source) != nullptr;
  CSqlProjectStore::CReadSnapshot snapshot(
      source, local ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
  {
    const qlonglong batch = keptBatch ? qlonglong(*keptBatch) : -1;
    const QSet<qlonglong> documents = ReadKeys(source, "SELECT id FROM qv_documents WHERE batch_id = ?", {batch});
    const QString pagesOfBatch =
        QStringLiteral("FROM qv_pages WHERE document_id IN (SELECT id FROM qv_documents WHERE batch_id = ?)");
    const QSet<qlonglong> pages = ReadKeys(source, "SELECT id " + pagesOfBatch, {batch});

    // Rows may refer to rows that come later (sections and their pages); references are checked at the commit.
    target.Exec(QStringLiteral("PRAGMA defer_foreign_keys = ON"));
    for (const QString& table : ProjectTableNames()) {
      const bool isBatches = table == u"qv_batches", isImages = table == u"qv_images";
      const bool isMeta = table == u"qv_meta";
      // Images are the bulk of a project: only those the kept pages show or were registered on are read at all.
      QSqlQuery rows = isImages ? source.Exec("SELECT * FROM qv_images WHERE id IN (SELECT image_id " + pagesOfBatch +
                                                  " UNION SELECT registration_image_id " + pagesOfBatch + ")",
                                              {batch, batch})
                                : source.Exec(QStringLiteral("SELECT * FROM %1").arg(table));
      const QSqlRecord record = rows.record();
      QStringList columns, marks;
      int idColumn = -1, batchColumn = -1, documentColumn = -1, pageColumn = -1;
      for (int i = 0; i < record.count(); ++i) {
        const QString name = record.fieldName(i);
        columns << name;
        marks << QStringLiteral("?");
        if (name == u"id") idColumn = i;
        if (name == u"batch_id") batchColumn = i;
        if (name == u"document_id") documentColumn = i;
        if (name == u"page_id") pageColumn = i;
      }
      const QString insert =
          QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(", "), marks.join(", "));
      while (rows.next()) {
        if (isMeta) {
          const QString key = rows.value(0).toString();
          if (!IsOwnMeta(key)) target.Exec(insert, {key, rows.value(1)});
          continue;
        }
        auto refersOutside = [&](int column, const QSet<qlonglong>& kept) {
          return column >= 0 && !rows.value(column).isNull() && !kept.contains(rows.value(column).toLongLong());
        };
        if (isBatches && rows.value(idColumn).toLongLong() != batch) continue;
        if (!isBatches && batchColumn >= 0 && !rows.value(batchColumn).isNull() &&
            rows.value(batchColumn).toLongLong() != batch)
          continue;
        if (refersOutside(documentColumn, documents) || refersOutside(pageColumn, pages)) continue;
        QVariantList values;
        for (int i = 0; i < record.count(); ++i) values << StoredValue(rows, i);
        target.Exec(insert, values);
      }
      if (rows.lastError().isValid())
        throw Qel::CError("ERR_EN_DATABASE_ERROR", {source.Location(), rows.lastError().text()});
    }
  }
  snapshot.End();
}

}  // namespace FormsController
