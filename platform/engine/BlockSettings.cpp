/*
 * Turns the settings of a block into compact JSON text and reads such text back. Packing writes a
 * value when it differs from a default-made CFreeBlockData, and with nothing to write the text is
 * empty. Reading starts from the same defaults, so an absent key and an omitted value mean the
 * same. One bad value refuses the record as a whole.
 */
#include "BlockSettings.h"

#include "EngineBlockSettings.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace FormsController {

namespace {

constexpr int MaxRecord = 16 * 1024;
const CFreeBlockData Defaults;

}  // namespace

QString PackFreeBlockData(const CFreeBlockData& data) {
  QJsonObject o;
  if (data.firstOption) o["first"] = true;
  if (data.textCheck) o["check"] = true;
  if (data.anchorType != Defaults.anchorType) o["anchor"] = data.anchorType;
  if (!data.text.isEmpty()) o["text"] = data.text;
  if (data.level != Defaults.level) o["level"] = data.level;
  if (!data.barcodeValue.isEmpty()) o["value"] = data.barcodeValue;
  if (data.barcodeOption) o["barcodeOption"] = true;
  if (o.isEmpty()) return {};
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Empty text is a valid record of defaults; nothing is answered for text that is too long, is no
// JSON object or holds a value of the wrong type.
std::optional<CFreeBlockData> FreeBlockDataOf(const QString& stored) {
  CFreeBlockData data;
  if (stored.isEmpty()) return data;
  if (stored.size() > MaxRecord) return std::nullopt;
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(stored.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const QJsonObject o = document.object();
  bool ok = true;
  auto flag = [&](const char* key, bool& value) {
    if (!o.contains(QLatin1String(key))) return;
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isBool()) ok = false;
    value = v.toBool();
  };
  // Leaves the default when the key is absent. A value with a fraction is refused: 2.5 differs
  // from int(2.5), which is 2.
  auto number = [&](const char* key, int& value, int low, int high) {
    if (!o.contains(QLatin1String(key))) return;
    const QJsonValue v = o.value(QLatin1String(key));
    const double d = v.toDouble(-1e9);
    if (!v.isDouble() || d != double(int(d)) || d < low || d > high) ok = false;
    else value = int(d);
  };
  auto text = [&](const char* key, QString& value) {
    if (!o.contains(QLatin1String(key))) return;
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString() || v.toString().size() > MaxBlockText) ok = false;
    else value = v.toString();
  };
  flag("first", data.firstOption);
  flag("check", data.textCheck);
  number("anchor", data.anchorType, 0, MaxAnchorType);
  text("text", data.text);
  number("level", data.level, 0, MaxBlockLevel);
  text("value", data.barcodeValue);
  flag("barcodeOption", data.barcodeOption);
  if (!ok) return std::nullopt;
  return data;
}

}  // namespace FormsController
