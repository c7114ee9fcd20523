/*
 * Turns the JSON texts of a document's assembly errors and access record into structs, and writes
 * the access record back as text. Both readers check the text's length before parsing it, then the
 * type and range of each value they take. They differ in what a bad value costs: the error list
 * loses just that entry, while a bad name empties the whole access record.
 */
#include "DocumentRecords.h"

#include "EngineObjects.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace FormsController {

namespace {

// A whole number within [low, high], or nothing.
std::optional<double> WholeWithin(const QJsonValue& v, double low, double high) {
  if (!v.isDouble()) return std::nullopt;
  const double d = v.toDouble();
  // Written as a negated range test so that NaN fails too; 2.5 fails the floor test. Callers can
  // then cast the result to an integer without overflow.
  if (!(d >= low && d <= high) || std::floor(d) != d) return std::nullopt;
  return d;
}

// A missing page, item or text keeps the struct's default, but one that is present and malformed
// refuses the entry.
std::optional<CStoredAssemblyError> StoredErrorOf(const QJsonValue& entry) {
  if (!entry.isObject()) return std::nullopt;
  const QJsonObject o = entry.toObject();
  CStoredAssemblyError error;
  const auto kind = WholeWithin(o.value(QLatin1String("kind")), 0, 255);
  if (!kind) return std::nullopt;
  error.kind = int(*kind);
  if (error.kind != AEK_MissingItem && error.kind != AEK_RubbishPage && error.kind != AEK_DocumentError)
    return std::nullopt;
  if (const QJsonValue page = o.value(QLatin1String("page")); !page.isUndefined()) {
    const auto index = WholeWithin(page, -1, std::numeric_limits<int>::max());
    if (!index) return std::nullopt;
    error.pageIndex = int(*index);
  }
  if (const QJsonValue item = o.value(QLatin1String("item")); !item.isUndefined()) {
    // Keys are whole numbers a double holds exactly.
    const auto key = WholeWithin(item, 0, 9007199254740992.0);
    if (!key) return std::nullopt;
    error.missingItem = int64_t(*key);
  }
  if (const QJsonValue text = o.value(QLatin1String("text")); !text.isUndefined()) {
    if (!text.isString() || text.toString().size() > MaxAssemblyErrorText) return std::nullopt;
    error.text = text.toString();
  }
  return error;
}

}  // namespace

std::optional<std::vector<CStoredAssemblyError>> AssemblyErrorsOf(const QString& stored) {
  std::vector<CStoredAssemblyError> errors;
  // An empty text is a valid empty list, distinct from the nullopt of an unreadable one.
  if (stored.isEmpty()) return errors;
  if (stored.size() > MaxAssemblyErrorsText) return std::nullopt;
  QJsonParseError parse;
  const QJsonDocument document = QJsonDocument::fromJson(stored.toUtf8(), &parse);
  if (parse.error != QJsonParseError::NoError || !document.isArray()) return std::nullopt;
  const QJsonArray list = document.array();
  // Too many entries refuse the whole list; it is not cut short.
  if (size_t(list.size()) > MaxAssemblyErrors) return std::nullopt;
  for (const QJsonValue& entry : list)
    if (std::optional<CStoredAssemblyError> error = StoredErrorOf(entry)) errors.push_back(std::move(*error));
  return errors;
}

CAccessRecord AccessRecordOf(const QString& stored) {
  if (stored.isEmpty() || stored.size() > MaxAccessRecordText) return {};
  QJsonParseError parse;
  const QJsonDocument document = QJsonDocument::fromJson(stored.toUtf8(), &parse);
  if (parse.error != QJsonParseError::NoError || !document.isObject()) return {};
  const QJsonObject o = document.object();
  QString names[2];
  const char* const keys[2] = {"user", "station"};
  for (int i = 0; i < 2; ++i) {
    const QJsonValue v = o.value(QLatin1String(keys[i]));
    if (v.isUndefined()) continue;
    // Drops a user already read when the station is bad.
    if (!v.isString() || v.toString().size() > MaxAccessRecordName) return {};
    names[i] = v.toString();
  }
  CAccessRecord record;
  record.user = names[0];
  record.station = names[1];
  const QJsonValue time = o.value(QLatin1String("time"));
  // An unusable time leaves the names intact.
  if (time.isString() && time.toString().size() <= 64)
    record.time = QDateTime::fromString(time.toString(), Qt::ISODate);
  return record;
}

QString AccessRecordText(const CAccessRecord& record) {
  // Cut to the reader's own limit, since one overlong name would make AccessRecordOf return an
  // empty record. ISODate keeps whole seconds, so milliseconds are lost.
  const QJsonObject o{{"user", record.user.Q().left(MaxAccessRecordName)},
                      {"station", record.station.Q().left(MaxAccessRecordName)},
                      {"time", record.time.toString(Qt::ISODate)}};
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

}  // namespace FormsController
