/*
 * Turns the settings of a definition and of a section into compact JSON text and back. Reading
 * goes through one parser with a size limit and then a reader that collects failures in a flag, so
 * a damaged record gives nullopt and not half-filled settings. Definition settings are written
 * whole, while section settings live in a nested object that is edited in place, leaving the other
 * keys of a readable record as they were. Values left out on writing come back as the defaults of
 * the settings types, so those defaults and the conditions for writing must agree.
 */
#include "DefinitionSettingsText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace FormsController {

namespace {

constexpr int kMaxSettingsJson = 256 * 1024;
constexpr const char* kSectionKey = "section";
constexpr int kMaxFontFace = 256;
constexpr int kMaxFormFontSize = 1638;
constexpr int kMaxDescriptionName = 1024;

// Reads typed values of an object; a value of the wrong kind or out of its range spoils the whole read.
class CSettingsReader {
public:
  // Keeps a reference, so the object must outlive the reader; callers pass a named local, not a
  // temporary.
  explicit CSettingsReader(const QJsonObject& o) : m_o(o) {}
  bool ok() const { return m_ok; }
  // A missing key leaves value untouched and ok() true, which is how defaults survive. A failure
  // is never reset, so callers can read a run of keys and check ok() once at the end.
  void Bool(const char* key, bool& value) {
    const QJsonValue v = m_o.value(QLatin1String(key));
    if (v.isUndefined()) return;
    if (!v.isBool())
      m_ok = false;
    else
      value = v.toBool();
  }
  void Int(const char* key, int& value, int min, int max) {
    const QJsonValue v = m_o.value(QLatin1String(key));
    if (v.isUndefined()) return;
    const double d = v.toDouble(-1e300);
    // The round trip through qint64 rejects fractions: 12.5 becomes 12 and no longer matches. The
    // range is checked before the cast to int, so that cast can't overflow.
    if (!v.isDouble() || d != double(qint64(d)) || d < min || d > max)
      m_ok = false;
    else
      value = int(d);
  }
  void String(const char* key, QString& value, int maxLength) {
    const QJsonValue v = m_o.value(QLatin1String(key));
    if (v.isUndefined()) return;
    if (!v.isString() || v.toString().size() > maxLength)
      m_ok = false;
    else
      value = v.toString();
  }
  void Object(const char* key, QJsonObject& value) {
    const QJsonValue v = m_o.value(QLatin1String(key));
    if (v.isUndefined()) return;
    if (!v.isObject())
      m_ok = false;
    else
      value = v.toObject();
  }
  void Array(const char* key, QJsonArray& value) {
    const QJsonValue v = m_o.value(QLatin1String(key));
    if (v.isUndefined()) return;
    if (!v.isArray())
      m_ok = false;
    else
      value = v.toArray();
  }

private:
  const QJsonObject& m_o;
  bool m_ok = true;
};

std::optional<QJsonObject> ObjectOf(const QString& text) {
  // Empty text is a valid record with nothing set, the counterpart of TextOf writing an empty
  // object as an empty string.
  if (text.isEmpty()) return QJsonObject();
  // Counts UTF-16 units, not bytes, and is checked before the conversion and parsing are paid for.
  if (text.size() > kMaxSettingsJson) return std::nullopt;
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  return document.object();
}

QString TextOf(const QJsonObject& o) {
  return o.isEmpty() ? QString() : QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

bool IsFontValid(const CFormFont& font) {
  // A size of -1 is accepted besides 1 to 1638; 0 and anything below -1 are not.
  return font.face.size() <= kMaxFontFace && (font.size == -1 || (font.size >= 1 && font.size <= kMaxFormFontSize));
}

}  // namespace

const std::vector<CHandprintStyle>& GetHandprintStyles() {
  // The writing styles the handprint reader is told about; the values are what definitions store.
  static const std::vector<CHandprintStyle> styles = {
      {0, "MSG_EN_HANDPRINT_STYLE_GENERAL"},
      {1, "MSG_EN_HANDPRINT_STYLE_EUROPEAN"},
      {2, "MSG_EN_HANDPRINT_STYLE_AMERICAN"},
      {3, "MSG_EN_HANDPRINT_STYLE_RUSSIAN"},
  };
  return styles;
}

// Gives the position in the list, not the stored value. An unknown value also gives 0, so the
// result can't tell it from the first style.
int HandprintStyleIndex(int value) {
  const std::vector<CHandprintStyle>& styles = GetHandprintStyles();
  for (size_t i = 0; i < styles.size(); ++i)
    if (styles[i].value == value) return int(i);
  return 0;
}

bool AreDefinitionSettingsValid(const CDefinitionSettings& s) {
  if (s.note.size() > MaxDefinitionNoteLength || s.textType < 0 || s.textType > 8) return false;
  // Searches the list itself because HandprintStyleIndex answers 0 for an unknown value too.
  bool known = false;
  for (const CHandprintStyle& style : GetHandprintStyles()) known = known || style.value == s.handprintStyle;
  return known && IsFontValid(s.formFonts[0]) && IsFontValid(s.formFonts[1]);
}

QString DefinitionSettingsToText(const CDefinitionSettings& s) {
  QJsonObject o;
  if (!s.note.isEmpty()) o["note"] = s.note;
  if (s.annexFlag) o["annex"] = true;
  if (s.keyFieldsUsed) o["keyFields"] = true;
  if (s.textType) o["textType"] = s.textType;
  if (s.handprintStyle) o["handprintStyle"] = s.handprintStyle;
  if (s.switchA) o["switchA"] = true;
  if (s.switchB) o["switchB"] = true;
  if (s.switchC) o["switchC"] = true;
  QJsonArray fonts;
  bool anyFont = false;
  for (const CFormFont& font : s.formFonts) {
    QJsonObject f;
    if (!font.face.isEmpty()) f["face"] = font.face;
    if (font.size != -1) f["size"] = font.size;
    anyFont = anyFont || !f.isEmpty();
    // Appended even when empty, since a font is known by its position: if only the second has a
    // size of 12, the array is [{},{"size":12}].
    fonts.append(f);
  }
  if (anyFont) o["formFonts"] = fonts;
  return TextOf(o);
}

std::optional<CDefinitionSettings> DefinitionSettingsFromText(const QString& text) {
  const std::optional<QJsonObject> o = ObjectOf(text);
  if (!o) return std::nullopt;
  CDefinitionSettings s;
  CSettingsReader r(*o);
  r.String("note", s.note, MaxDefinitionNoteLength);
  r.Bool("annex", s.annexFlag);
  r.Bool("keyFields", s.keyFieldsUsed);
  r.Int("textType", s.textType, 0, 8);
  // Only a coarse range: 7 passes here but is refused by AreDefinitionSettingsValid below, as no
  // style has that value.
  r.Int("handprintStyle", s.handprintStyle, 0, 1000);
  r.Bool("switchA", s.switchA);
  r.Bool("switchB", s.switchB);
  r.Bool("switchC", s.switchC);
  QJsonArray fonts;
  r.Array("formFonts", fonts);
  // The limit of two keeps the index into formFonts in range; a shorter array leaves the remaining
  // fonts at their defaults.
  if (!r.ok() || fonts.size() > 2) return std::nullopt;
  for (int i = 0; i < fonts.size(); ++i) {
    if (!fonts[i].isObject()) return std::nullopt;
    const QJsonObject f = fonts[i].toObject();
    CSettingsReader rf(f);
    rf.String("face", s.formFonts[size_t(i)].face, kMaxFontFace);
    rf.Int("size", s.formFonts[size_t(i)].size, -1, kMaxFormFontSize);
    // The range given to Int has to start at -1, so it lets 0 through, and 0 is refused here.
    if (!rf.ok() || s.formFonts[size_t(i)].size == 0) return std::nullopt;
  }
  if (!AreDefinitionSettingsValid(s)) return std::nullopt;
  return s;
}

std::optional<CSectionSettings> SectionSettingsOf(const QString& stored) {
  const std::optional<QJsonObject> outer = ObjectOf(stored);
  if (!outer) return std::nullopt;
  CSettingsReader ro(*outer);
  QJsonObject o;
  // Without a section key o stays empty and the result is the defaults; a section that is not an
  // object is damage.
  ro.Object(kSectionKey, o);
  if (!ro.ok()) return std::nullopt;
  CSectionSettings s;
  CSettingsReader r(o);
  r.String("note", s.note, MaxDefinitionNoteLength);
  r.Bool("attached", s.attached);
  r.String("descriptionName", s.descriptionName, kMaxDescriptionName);
  r.Int("descriptionNumber", s.descriptionNumber, INT32_MIN, INT32_MAX);
  r.String("descriptionComment", s.descriptionComment, MaxDefinitionNoteLength);
  if (!r.ok()) return std::nullopt;
  return s;
}

namespace {

// The stored record with the section's object changed by edit; a record that is no object counts as empty.
template <class F>
QString WithSectionObject(const QString& stored, F edit) {
  QJsonObject outer = ObjectOf(stored).value_or(QJsonObject());
  // A missing section, or one of another kind, becomes an empty object here, so edit always has
  // something to work on.
  QJsonObject o = outer.value(QLatin1String(kSectionKey)).toObject();
  edit(o);
  // An emptied section is dropped, so a record that held nothing else becomes empty text again.
  if (o.isEmpty())
    outer.remove(QLatin1String(kSectionKey));
  else
    outer[QLatin1String(kSectionKey)] = o;
  return TextOf(outer);
}

void PutOrRemove(QJsonObject& o, const char* key, const QJsonValue& value, bool put) {
  if (put)
    o[QLatin1String(key)] = value;
  else
    o.remove(QLatin1String(key));
}

}  // namespace

// Touches only the note and the attached flag; the description fields of s are not written, as
// WithSectionDescription handles those keys.
QString WithSectionSettings(const QString& stored, const CSectionSettings& s) {
  return WithSectionObject(stored, [&](QJsonObject& o) {
    // Cut to the length SectionSettingsOf accepts, since a longer note would make the whole record
    // unreadable.
    PutOrRemove(o, "note", s.note.left(MaxDefinitionNoteLength), !s.note.isEmpty());
    PutOrRemove(o, "attached", true, s.attached);
  });
}

QString WithSectionDescription(const QString& stored, const CFlexibleDescription& d) {
  return WithSectionObject(stored, [&](QJsonObject& o) {
    PutOrRemove(o, "descriptionName", d.name.left(kMaxDescriptionName), !d.name.isEmpty());
    PutOrRemove(o, "descriptionNumber", d.number, d.number != 0);
    PutOrRemove(o, "descriptionComment", d.comment.left(MaxDefinitionNoteLength), !d.comment.isEmpty());
  });
}

QString WithoutSectionDescription(const QString& stored) {
  return WithSectionObject(stored, [](QJsonObject& o) {
    o.remove("descriptionName");
    o.remove("descriptionNumber");
    o.remove("descriptionComment");
  });
}

}  // namespace FormsController
