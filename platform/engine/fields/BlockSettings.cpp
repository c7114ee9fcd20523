/*
 * Turns the settings of a block without field into a compact JSON text and back. PackFreeBlockData
 * writes the keys that differ from the defaults, then lets WithTextRecognition and
 * WithFieldLanguage add their parts to the same text. FreeBlockDataOf starts from the defaults,
 * overlays the keys it finds, and has TextRecognitionOf and FieldLanguageIn read their parts from
 * the same stored text. One bad value refuses the whole record.
 */
#include "BlockSettings.h"

#include "EngineBarcodeSettings.h"
#include "EngineBlockSettings.h"
#include "FieldText.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace FormsController {

namespace {

// As long as a record holding a language may be (FieldLanguageIn).
constexpr int MaxRecord = 64 * 1024;
// Settles which values are left out of a record. Changing an initializer in CFreeBlockData
// therefore also changes what records already stored without that key mean.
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
  // Written as a 64-bit number because the default 0xDFF7F9F5 is already above the largest int and
  // would turn negative as one.
  if (data.barcodeTypes != Defaults.barcodeTypes) o["types"] = qint64(data.barcodeTypes);
  if (data.barcodeOrientation != Defaults.barcodeOrientation) o["orientation"] = data.barcodeOrientation;
  if (data.preprocessAmount) o["preprocess"] = data.preprocessAmount;
  if (data.preprocessOption1) o["preprocess1"] = true;
  if (data.preprocessOption2) o["preprocess2"] = true;
  // With no key set an empty string goes in rather than "{}", so that a block with only default
  // settings can end up with an empty record.
  const QString packed = WithTextRecognition(
      o.isEmpty() ? QString() : QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)), data.textReading);
  return data.language ? WithFieldLanguage(packed, data.language) : packed;
}

std::optional<CFreeBlockData> FreeBlockDataOf(const QString& stored) {
  CFreeBlockData data;
  if (stored.isEmpty()) return data;
  // The length is tested before parsing, so an overlong text costs no parse.
  if (stored.size() > MaxRecord) return std::nullopt;
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(stored.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const QJsonObject o = document.object();
  bool ok = true;
  // A missing key keeps the default already in data, the counterpart of Pack leaving it out. A
  // wrong kind only clears ok; reading goes on, and the test at the end discards what was filled
  // in.
  auto flag = [&](const char* key, bool& value) {
    if (!o.contains(QLatin1String(key))) return;
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isBool()) ok = false;
    value = v.toBool();
  };
  auto number = [&](const char* key, int& value, int low, int high) {
    if (!o.contains(QLatin1String(key))) return;
    const QJsonValue v = o.value(QLatin1String(key));
    const double d = v.toDouble(-1e9);
    if (!v.isDouble() || d != double(int(d)) || d < low || d > high)
      ok = false;
    else
      value = int(d);
  };
  auto text = [&](const char* key, QString& value) {
    if (!o.contains(QLatin1String(key))) return;
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString() || v.toString().size() > MaxBlockText)
      ok = false;
    else
      value = v.toString();
  };
  flag("first", data.firstOption);
  flag("check", data.textCheck);
  number("anchor", data.anchorType, 0, MaxAnchorType);
  text("text", data.text);
  number("level", data.level, 0, MaxBlockLevel);
  text("value", data.barcodeValue);
  flag("barcodeOption", data.barcodeOption);
  if (o.contains(QLatin1String("types"))) {
    const QJsonValue v = o.value(QLatin1String("types"));
    const double d = v.toDouble(-1);
    if (!v.isDouble() || d != double(qint64(d)) || d < 1 || d > 4294967295.0 || !IsStorableBarcodeTypeSet(uint32_t(d)))
      ok = false;
    else
      data.barcodeTypes = uint32_t(d);
  }
  // The range alone would let through numbers between the named directions, so the next line tests
  // the value again.
  number("orientation", data.barcodeOrientation, BO_LeftToRight, BO_Auto);
  if (!IsBarcodeOrientation(data.barcodeOrientation)) ok = false;
  number("preprocess", data.preprocessAmount, -1, FormLayout::MaxPreprocessAmount);
  flag("preprocess1", data.preprocessOption1);
  flag("preprocess2", data.preprocessOption2);
  // An anchor text marks nothing on the form and highlights nothing: a record saying otherwise is not ours.
  if (const std::optional<CTextRecognitionData> reading = TextRecognitionOf(stored);
      reading && reading->cellCount == 0 && reading->highlightMode == Defaults.textReading.highlightMode)
    data.textReading = *reading;
  else
    ok = false;
  if (const std::optional<std::optional<CFieldLanguage>> language = FieldLanguageIn(stored))
    data.language = *language;
  else
    ok = false;
  if (!ok) return std::nullopt;
  return data;
}

}  // namespace FormsController
