/*
 * Stores recognition languages as JSON and answers questions about them. A field's language lies
 * under one key of its data-type record, a definition's user languages under one key of its
 * settings text; both texts hold other settings too, so the setters change that one key and write
 * back only when the text differs. Pack and Unpack are the two directions of the format and
 * WithinBounds is the test made before packing. Readers tell a damaged text from one that holds no
 * language. Beside these stand the built-in project languages, made once on first use, and the
 * gathering of the characters a language can read.
 */
#include "EngineFieldLanguages.h"

#include "EngineDefinitions.h"
#include "EngineTextRecognition.h"
#include "Languages.h"
#include "Linvo.h"

#include "QelError.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace FormsController {

// The field's stored data-type record and one undoable change of it (Definitions.cpp).
QString ReadFieldRecord(ITemplateNode* field, bool& readsText);
// Declared here by hand, so a change to the parameters of the definition shows up only when
// linking.
void WriteFieldRecord(ITemplateNode* field, const QString& record);

namespace {

constexpr const char* FieldLanguageKey = "reading";
constexpr int MaxLanguageRecordJson = 64 * 1024;
constexpr int MaxLanguageText = 4096;

// Gathers the ids in the order they are first met, each once. A group adds nothing for itself, so
// an empty group gives an empty list. A language for all languages still adds the id it carries,
// such as 0 for the Number preset.
bool CollectIds(const CFieldLanguage& language, std::vector<uint16_t>& ids) {
  if (!language.group) {
    if (std::find(ids.begin(), ids.end(), language.languageId) == ids.end()) ids.push_back(language.languageId);
    return true;
  }
  for (const CFieldLanguage& member : language.members) CollectIds(member, ids);
  return true;
}

// The outermost language has depth 0 and its members 1; MaxFieldLanguageDepth itself is still
// allowed. The limits match those of Unpack, so that a language that passes here is not refused
// when read back. Raise a limit in both places.
bool WithinBounds(const CFieldLanguage& l, int depth) {
  if (depth > MaxFieldLanguageDepth) return false;
  if (l.name.size() > MaxLanguageText || l.description.size() > MaxLanguageText ||
      l.alphabet.size() > MaxLanguageText || l.expression.size() > MaxLanguageText)
    return false;
  // A group may have no character sets of its own: Pack writes none for it, and they would be
  // lost.
  for (const QString& set : l.charSets)
    if (set.size() > MaxLanguageText || (l.group && !set.isEmpty())) return false;
  if (l.contentType < LCT_Text || l.contentType > LCT_Special) return false;
  if (int(l.words.size()) > MaxFieldLanguageWords || int(l.members.size()) > MaxFieldLanguageMembers) return false;
  // An empty word is refused, as is one of more than 1000 UTF-16 units.
  for (const QString& w : l.words)
    if (w.isEmpty() || w.size() > 1000) return false;
  // Members of a language that is no group would be dropped by Pack without notice, so they are
  // refused here.
  if (!l.group && !l.members.empty()) return false;
  for (const CFieldLanguage& m : l.members)
    if (!WithinBounds(m, depth + 1)) return false;
  return true;
}

// Leaves out what Unpack fills in by itself. A new key must also be added to the known list in
// Unpack, or the record just written is refused on reading. The caller checks the bounds first;
// nothing is checked here.
QJsonObject Pack(const CFieldLanguage& l) {
  QJsonObject o;
  if (l.group) o["group"] = true;
  if (!l.name.isEmpty()) o["name"] = l.name;
  if (!l.description.isEmpty()) o["description"] = l.description;
  // This flag and the next are stored inverted, so the plain case, a selectable field language,
  // needs no key.
  if (!l.fieldLanguage) o["preset"] = true;
  if (!l.selectable) o["hidden"] = true;
  if (l.contentType) o["content"] = l.contentType;
  if (l.group) {
    QJsonArray members;
    for (const CFieldLanguage& m : l.members) members.append(Pack(m));
    // Written even when empty, because Unpack demands the array for a group. The return keeps the
    // keys of a single language out of the group's object.
    o["members"] = members;
    return o;
  }
  // Written even when 0: Unpack refuses a single language without an id.
  o["id"] = l.languageId;
  if (l.allLanguages) o["all"] = true;
  if (!l.alphabet.isEmpty()) o["alphabet"] = l.alphabet;
  if (!l.expression.isEmpty()) o["expression"] = l.expression;
  if (l.derived) o["derived"] = true;
  if (l.builtinDictionary) o["dictionary"] = true;
  if (l.userDictionary) o["userDictionary"] = true;
  if (!l.words.empty()) {
    QJsonArray words;
    for (const QString& w : l.words) words.append(w);
    o["words"] = words;
  }
  // All sets are written or none. Once one holds characters the empty ones go along, since a set
  // is known only by its place in the array.
  if (std::any_of(l.charSets.begin(), l.charSets.end(), [](const QString& set) { return !set.isEmpty(); })) {
    QJsonArray sets;
    for (const QString& set : l.charSets) sets.append(set);
    o["sets"] = sets;
  }
  return o;
}

// Reads a stored language key by key; any key the engine does not write, a value of the wrong kind or past its
// bound fails it.
bool Unpack(const QJsonObject& o, CFieldLanguage& l, int depth) {
  // l must be freshly built, because words and members are appended to it. After false it may be
  // half filled and has to be thrown away. The depth is tested before going further down, so a
  // deeply nested record is not followed to its end.
  if (depth > MaxFieldLanguageDepth) return false;
  static const QStringList known = {
      "group", "name",     "description", "preset",  "hidden",     "content",        "members", "id",
      "all",   "alphabet", "expression",  "derived", "dictionary", "userDictionary", "words",   "sets"};
  for (auto it = o.begin(); it != o.end(); ++it)
    if (!known.contains(it.key())) return false;
  // These three helpers return true for a missing key and leave out as it was; false means a value
  // that is present but wrong.
  const auto flag = [&](const char* key, bool& out) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) return true;
    if (!v.isBool()) return false;
    out = v.toBool();
    return true;
  };
  const auto text = [&](const char* key, QString& out) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) return true;
    if (!v.isString() || v.toString().size() > MaxLanguageText) return false;
    out = v.toString();
    return true;
  };
  const auto integer = [&](const char* key, int& out, int low, int high) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) return true;
    if (!v.isDouble()) return false;
    const double d = v.toDouble();
    // In range before it is made an int: a stored number may be anything a double holds.
    if (!(d >= low && d <= high) || d != std::floor(d)) return false;
    out = int(d);
    return true;
  };
  bool preset = false, hidden = false;
  // Stays -1 when the key is missing, which the test of id below turns into a refusal. A stored id
  // can only be 0 to 65535.
  int id = -1;
  if (!flag("group", l.group) || !text("name", l.name) || !text("description", l.description) ||
      !flag("preset", preset) || !flag("hidden", hidden) || !integer("content", l.contentType, LCT_Text, LCT_Special))
    return false;
  l.fieldLanguage = !preset;
  l.selectable = !hidden;
  if (l.group) {
    const QJsonValue v = o.value(QLatin1String("members"));
    if (!v.isArray() || v.toArray().size() > MaxFieldLanguageMembers) return false;
    // A group that also carries keys of a single language is refused rather than read with those
    // keys ignored, since Pack never writes both.
    for (const char* key :
         {"id", "all", "alphabet", "expression", "derived", "dictionary", "userDictionary", "words", "sets"})
      if (o.contains(QLatin1String(key))) return false;
    for (const QJsonValue& m : v.toArray()) {
      CFieldLanguage member;
      if (!m.isObject() || !Unpack(m.toObject(), member, depth + 1)) return false;
      l.members.push_back(std::move(member));
    }
    return true;
  }
  // The reverse case: a language that is no group may not have members, not even an empty array.
  if (o.contains(QLatin1String("members")) || !integer("id", id, 0, 0xffff) || id < 0) return false;
  l.languageId = uint16_t(id);
  if (!flag("all", l.allLanguages) || !text("alphabet", l.alphabet) || !text("expression", l.expression) ||
      !flag("derived", l.derived) || !flag("dictionary", l.builtinDictionary) ||
      !flag("userDictionary", l.userDictionary))
    return false;
  const QJsonValue words = o.value(QLatin1String("words"));
  if (!words.isUndefined()) {
    if (!words.isArray() || words.toArray().size() > MaxFieldLanguageWords) return false;
    for (const QJsonValue& w : words.toArray()) {
      // The same bounds as in WithinBounds. Duplicate words are kept as they come.
      if (!w.isString() || w.toString().isEmpty() || w.toString().size() > 1000) return false;
      l.words.push_back(w.toString());
    }
  }
  const QJsonValue sets = o.value(QLatin1String("sets"));
  if (!sets.isUndefined()) {
    // The count must match exactly: with a shorter or longer array it would be unclear which set a
    // text belongs to.
    if (!sets.isArray() || sets.toArray().size() != int(l.charSets.size())) return false;
    for (int i = 0; i < int(l.charSets.size()); ++i) {
      const QJsonValue set = sets.toArray().at(i);
      if (!set.isString() || set.toString().size() > MaxLanguageText) return false;
      l.charSets[size_t(i)] = set.toString();
    }
  }
  return true;
}

// An empty, overlong, broken or non-object text all give an empty object. FieldLanguageIn tells
// these cases apart.
QJsonObject RecordObject(const QString& stored) {
  if (stored.isEmpty() || stored.size() > MaxLanguageRecordJson) return {};
  const QJsonDocument document = QJsonDocument::fromJson(stored.toUtf8());
  return document.isObject() ? document.object() : QJsonObject();
}

// An object without keys becomes an empty string, not "{}", so that removing the last setting
// brings back the empty record.
QString RecordText(const QJsonObject& o) {
  if (o.isEmpty()) return {};
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Clears fieldLanguage, which marks the result as a preset; what is not passed in keeps the
// defaults of CFieldLanguage.
CFieldLanguage Preset(const QString& name, int content, uint16_t id, bool all, const QString& alphabet,
                      const QString& expression, const QString& description) {
  CFieldLanguage l;
  l.name = name;
  l.description = description;
  l.fieldLanguage = false;
  l.contentType = content;
  l.languageId = id;
  l.allLanguages = all;
  l.alphabet = alphabet;
  l.expression = expression;
  return l;
}

// The order is the order of ProjectLanguages: the text languages, the currencies, then Number,
// Digits and Date. The names are what FindProjectLanguageByName searches for, so renaming one
// breaks the lookup by its former name.
std::vector<CFieldLanguage> MakeProjectLanguages() {
  using namespace Linvo::Languages;
  std::vector<CFieldLanguage> all;
  for (uint16_t id : GetValidIds()) {
    if (id == 0x0400) continue;
    CFieldLanguage l = Preset(GetName(id).Q(), LCT_Text, id, false, {}, {}, GetDisplayName(id).Q());
    l.builtinDictionary = HasBuiltinDictionary(id);
    all.push_back(std::move(l));
  }
  const QString digits = QStringLiteral("0123456789");
  // Amounts in digits: an optional sign, digit groups, at most two decimals, and the sign of the currency.
  const QString amount = QStringLiteral("[+\\-]{-1}[\\s]{-}[0-9]{1-3}([.,'\\s]{-1}([0-9]{3})){-}([.,]([0-9]{2})){-1}");
  // signs is a set of characters, not a word: each character counts by itself.
  struct CCurrencyRow {
    const char* name;
    const char* language;  // null: every language
    const char* signs;
  };
  static const CCurrencyRow currencies[] = {
      {"English_US_Currency_ByDigits", "EnglishUnitedStates", "$"},
      {"English_UK_Currency_ByDigits", "EnglishUnitedKingdom", "\u00a3"},
      {"Bulgarian_Currency_ByDigits", "Bulgarian", "\u043b\u0432."},
      {"Croatian_Currency_ByDigits", "Croatian", "\u20ackn"},
      {"Czech_Currency_ByDigits", "Czech", "K\u010d"},
      {"French_Currency_ByDigits", "French", "\u20ac"},
      {"German_Currency_ByDigits", "GermanStandard", "\u20ac"},
      {"Greek_Currency_ByDigits", "Greek", "\u20ac"},
      {"Hungarian_Currency_ByDigits", "Hungarian", "Ft"},
      {"Italian_Currency_ByDigits", "Italian", "\u20ac"},
      {"Polish_Currency", "Polish", "z\u0142"},
      {"Russian_Currency_ByDigits", "Russian", "\u20bd\u0440\u0443\u0431."},
      {"Slovak_Currency_ByDigits", "Slovak", "\u20ac"},
      {"Ukrainian_Currency_ByDigits", "Ukrainian", "\u20b4\u0433\u0440\u043d."},
      {"Neutral_Currency_International", nullptr, "$\u20ac\u00a3\u00a5"},
  };
  for (const CCurrencyRow& row : currencies) {
    // The escapes in the table stand for characters outside Latin-1 too, so the bytes must be read
    // as UTF-8; the names are plain ASCII.
    const QString signs = QString::fromUtf8(row.signs);
    QString signClass;
    // The dot of an abbreviated currency is escaped, the others go in as they are. A new row with
    // a sign such as ] or - would need the same care, as the text ends up inside square brackets.
    for (QChar c : signs) signClass += (c == u'.' ? QStringLiteral("\\.") : QString(c));
    // The signs may stand before or after the amount. For "$" the expression starts with
    // ([$]{-}[\s]{-}) and ends with ([\s]{-}[$]{-}); in 1,234.50 the amount between them takes 1,
    // then the group ,234, then the decimals .50.
    const QString expression = QStringLiteral("([%1]{-}[\\s]{-})").arg(signClass) + amount +
                               QStringLiteral("([\\s]{-}[%1]{-})").arg(signClass);
    // A row without a language gets id 0 and counts for all languages. The signs join the alphabet
    // as well, or the expression would ask for characters that are not in it.
    all.push_back(Preset(QString::fromLatin1(row.name), LCT_Currency, row.language ? GetId(row.language) : 0,
                         row.language == nullptr, digits + QStringLiteral(".,'- ") + signs, expression,
                         QStringLiteral("Amounts in digits")));
  }
  // One decimal part at most and no digit groups: -12,5 fits, 1,234.5 with its two separators does
  // not.
  all.push_back(Preset(QStringLiteral("Number"), LCT_Number, 0, true, digits + QStringLiteral(".,'-= %+"),
                       QStringLiteral("[+\\-]{-1}[0-9]{1-}([.,]([0-9]{1-})){-1}"), QStringLiteral("Numbers")));
  all.push_back(Preset(QStringLiteral("Digits"), LCT_Special, 0, true, digits, QStringLiteral("[0-9]{1-}"),
                       QStringLiteral("Digits only")));
  // Tests the form only, not the calendar: 1/2/24 fits, and so does 99.99.99.
  all.push_back(Preset(QStringLiteral("Date"), LCT_Date, 0, true, digits + QStringLiteral("./- "),
                       QStringLiteral("[0-9]{1-2}[./\\-][0-9]{1-2}[./\\-][0-9]{2-4}"),
                       QStringLiteral("Dates in digits")));
  return all;
}

}  // namespace

// A group covers an id as soon as one member does, at any depth; an empty group covers none.
bool CFieldLanguage::Covers(uint16_t id) const {
  if (!group) return allLanguages || languageId == id;
  return std::any_of(members.begin(), members.end(), [&](const CFieldLanguage& m) { return m.Covers(id); });
}

std::vector<uint16_t> CFieldLanguage::LanguageIds() const {
  std::vector<uint16_t> ids;
  CollectIds(*this, ids);
  return ids;
}

// Puts the language into the record, or takes it out for nullopt, and keeps the other keys. A
// language past the bounds is an internal error, because the reader would refuse it later.
QString WithFieldLanguage(const QString& stored, const std::optional<CFieldLanguage>& language) {
  if (language && !WithinBounds(*language, 0)) Qel::GenerateInternalError();
  QJsonObject o = RecordObject(stored);
  if (language)
    o[FieldLanguageKey] = Pack(*language);
  else
    o.remove(FieldLanguageKey);
  return RecordText(o);
}

// Two levels of answer: the outer nullopt means a damaged record, the inner one a sound record
// without a language. "{}" gives the inner, a "reading" key holding the number 5 the outer.
std::optional<std::optional<CFieldLanguage>> FieldLanguageIn(const QString& stored) {
  if (stored.isEmpty()) return std::optional<CFieldLanguage>();
  if (stored.size() > MaxLanguageRecordJson) return std::nullopt;
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(stored.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const QJsonValue v = document.object().value(QLatin1String(FieldLanguageKey));
  if (v.isUndefined()) return std::optional<CFieldLanguage>();
  CFieldLanguage language;
  if (!v.isObject() || !Unpack(v.toObject(), language, 0)) return std::nullopt;
  return std::optional<CFieldLanguage>(std::move(language));
}

// Copies the stored value as it is, without unpacking it. A language in into is replaced; when
// from has none, into comes back unchanged, its own language included.
QString KeepFieldLanguage(const QString& into, const QString& from) {
  const QJsonValue v = RecordObject(from).value(QLatin1String(FieldLanguageKey));
  if (v.isUndefined()) return into;
  QJsonObject o = RecordObject(into);
  o[FieldLanguageKey] = v;
  return RecordText(o);
}

// A missing field, a field that is not read as text and one without a language all give nullopt.
std::optional<CFieldLanguage> GetFieldLanguage(ITemplateNode* field) {
  if (!field) return std::nullopt;
  bool readsText = false;
  const QString record = ReadFieldRecord(field, readsText);
  if (!readsText) return std::nullopt;
  // The record was checked when the definition was read.
  return FieldLanguageIn(record).value_or(std::nullopt);
}

void SetFieldLanguage(ITemplateNode* field, const std::optional<CFieldLanguage>& language) {
  bool readsText = false;
  const QString record = ReadFieldRecord(field, readsText);
  // Unlike the getter, which just answers with none, setting a language on a field that is not
  // read as text is a caller's error.
  if (!readsText) Qel::GenerateInternalError();
  const QString changed = WithFieldLanguage(record, language);
  // Setting what is already there writes nothing, so it leaves no empty step in the undo.
  if (changed != record) WriteFieldRecord(field, changed);
}

// Built on the first call and then kept until the program ends, so the pointers from the two Find
// functions below stay valid and can be compared.
const std::vector<CFieldLanguage>& ProjectLanguages() {
  static const std::vector<CFieldLanguage> languages = MakeProjectLanguages();
  return languages;
}

// The name must match exactly, case included.
const CFieldLanguage* FindProjectLanguageByName(const QString& name) {
  for (const CFieldLanguage& l : ProjectLanguages())
    if (l.name == name) return &l;
  return nullptr;
}

// Currency presets carry a language id as well, so the test for LCT_Text is what makes the id of
// German give the language and not German_Currency_ByDigits. Presets for all languages are not
// found by id.
const CFieldLanguage* FindProjectLanguageById(uint16_t id) {
  for (const CFieldLanguage& l : ProjectLanguages())
    if (!l.group && l.contentType == LCT_Text && !l.allLanguages && l.languageId == id) return &l;
  return nullptr;
}

// Says only that Tesseract has a code for the language; whether its data file is installed is not
// looked at.
bool HasBuiltinDictionary(uint16_t id) { return !TesseractLanguageCode(id).IsEmpty(); }

// The definition's settings text and one undoable change of it (Definitions.cpp).
QString ReadDefinitionSettingsText(IDocumentTemplate* definition);
void WriteDefinitionSettingsText(IDocumentTemplate* definition, const QString& text);
Qel::CUnicodeString DefinitionNameOf(IDocumentTemplate* definition);

namespace {

constexpr const char* UserLanguagesKey = "userLanguages";
constexpr int MaxSettingsJson = 256 * 1024;

// Empty settings, or settings without the key, give an empty list; nullopt means damage. A single
// bad entry refuses the whole list, so that no language disappears quietly.
std::optional<std::vector<CFieldLanguage>> UserLanguagesIn(const QString& settings) {
  if (settings.isEmpty()) return std::vector<CFieldLanguage>();
  if (settings.size() > MaxSettingsJson) return std::nullopt;
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(settings.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const QJsonValue v = document.object().value(QLatin1String(UserLanguagesKey));
  std::vector<CFieldLanguage> languages;
  if (v.isUndefined()) return languages;
  if (!v.isArray() || v.toArray().size() > MaxUserLanguages) return std::nullopt;
  QSet<QString> names;
  for (const QJsonValue& item : v.toArray()) {
    CFieldLanguage l;
    if (!item.isObject() || !Unpack(item.toObject(), l, 0) || !WithinBounds(l, 0)) return std::nullopt;
    // User languages are presets, so one not marked as such is refused. Names are compared in
    // lower case: "Names" and "NAMES" clash. Spaces count, except that a name made of nothing else
    // is refused.
    if (l.fieldLanguage || l.name.trimmed().isEmpty() || names.contains(l.name.toLower())) return std::nullopt;
    names.insert(l.name.toLower());
    languages.push_back(std::move(l));
  }
  return languages;
}

}  // namespace

std::optional<std::vector<CFieldLanguage>> DefinitionUserLanguagesIn(const QString& settings) {
  return UserLanguagesIn(settings);
}

QString KeepDefinitionUserLanguages(const QString& into, const QString& from) {
  const QJsonValue v = RecordObject(from).value(QLatin1String(UserLanguagesKey));
  if (v.isUndefined()) return into;
  QJsonObject o = into.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(into.toUtf8()).object();
  o[UserLanguagesKey] = v;
  return RecordText(o);
}

// No definition gives an empty list, but a damaged settings text throws, naming the definition. A
// caller thus never takes damage for a definition without user languages.
std::vector<CFieldLanguage> GetDefinitionUserLanguages(IDocumentTemplate* definition) {
  if (!definition) return {};
  const std::optional<std::vector<CFieldLanguage>> languages = UserLanguagesIn(ReadDefinitionSettingsText(definition));
  if (!languages) throw Qel::CError("ERR_EN_DEFINITION_DAMAGED", {DefinitionNameOf(definition)});
  return *languages;
}

// Replaces the whole list. The given languages are checked first, then the stored text, then the
// size of the result; the write comes last, so a failure on the way changes nothing.
void SetDefinitionUserLanguages(IDocumentTemplate* definition, const std::vector<CFieldLanguage>& languages) {
  if (!definition) Qel::GenerateInternalError();
  QSet<QString> names;
  for (const CFieldLanguage& l : languages) {
    // The same rules as in UserLanguagesIn: what broke them would be stored and then make the
    // whole settings text unreadable. The caller has to check names a user types before this
    // point.
    if (l.fieldLanguage || l.name.trimmed().isEmpty() || names.contains(l.name.toLower()) || !WithinBounds(l, 0))
      Qel::GenerateInternalError();
    names.insert(l.name.toLower());
  }
  const QString stored = ReadDefinitionSettingsText(definition);
  // The languages share the text with the definition's other settings: a text that is no object is not written
  // over, or those settings would be lost with it.
  if (!UserLanguagesIn(stored)) throw Qel::CError("ERR_EN_DEFINITION_DAMAGED", {DefinitionNameOf(definition)});
  QJsonObject o = stored.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(stored.toUtf8()).object();
  // An empty list removes the key rather than storing an empty array, so the settings text can
  // become empty again.
  if (languages.empty()) {
    o.remove(UserLanguagesKey);
  } else {
    QJsonArray list;
    for (const CFieldLanguage& l : languages) list.append(Pack(l));
    o[UserLanguagesKey] = list;
  }
  const QString changed = o.isEmpty() ? QString() : QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
  // A user can reach these limits by adding languages or words, so the error can be shown. The
  // reader has the same limits, and a larger text would count as damaged.
  if (int(languages.size()) > MaxUserLanguages || changed.size() > MaxSettingsJson)
    throw Qel::CError("ERR_EN_USER_LANGUAGES_TOO_LARGE", {DefinitionNameOf(definition)});
  if (changed != stored) WriteDefinitionSettingsText(definition, changed);
}

// Set 0 is the alphabet and set n is charSets[n - 1], so the highest number allowed equals the
// size of the array.
QString GetCharSet(const CFieldLanguage& language, int set) {
  if (set < 0 || set > int(language.charSets.size())) Qel::GenerateInternalError();
  return set == 0 ? language.alphabet : language.charSets[size_t(set - 1)];
}

// A group has no characters of its own and is refused. The length of the text is not looked at
// here but when the language is stored.
void SetCharSet(CFieldLanguage& language, int set, const QString& characters) {
  if (set < 0 || set > int(language.charSets.size()) || language.group) Qel::GenerateInternalError();
  (set == 0 ? language.alphabet : language.charSets[size_t(set - 1)]) = characters;
}

namespace {

void CollectParticipatingCharacters(const CFieldLanguage& language, QSet<char32_t>& characters, int depth) {
  // A language built by a caller may come here without having passed WithinBounds, so the depth is
  // limited here too.
  if (depth > MaxFieldLanguageDepth) Qel::GenerateInternalError();
  if (language.group) {
    for (const CFieldLanguage& member : language.members) CollectParticipatingCharacters(member, characters, depth + 1);
    return;
  }
  // Gathered apart for each language, so that set 7 takes characters away from this one only. If
  // one member has abc without c and another has cd, the group still reads a, b, c and d.
  QSet<char32_t> own;
  const auto add = [&own](const QString& text) {
    // Works on whole code points, so a character outside the basic plane is one entry and not two
    // surrogates.
    for (const char32_t c : text.toUcs4()) own.insert(c);
  };
  if (!language.alphabet.isEmpty()) {
    add(language.alphabet);
  } else {
    // No letters of its own: what recognition reads in the locale is what the language reads.
    const uint16_t id = language.languageId ? language.languageId : uint16_t(0x0409);
    const Qel::CUnicodeString code = TesseractLanguageCode(id);
    const QString folder = FindTessdataFolder().Q();
    // No code for the language and no data folder both leave the path empty, and so end in the
    // same error as a file that is not there.
    const QString file = code.IsEmpty() || folder.isEmpty()
                             ? QString()
                             : QDir(folder).filePath(code.Q() + QStringLiteral(".traineddata"));
    if (file.isEmpty() || !QFileInfo(file).isFile())
      throw Qel::CError("ERR_RCG_LANGUAGE_NOT_INSTALLED",
                        {Linvo::Languages::IsValidId(id) ? Linvo::Languages::GetDisplayName(id)
                                                         : Qel::CUnicodeString(QString::number(id, 16))});
    add(ReadHandprintCharacters(file));
  }
  // Sets 1 to 6 add to the characters and set 7 is taken off last, so it wins over the alphabet
  // and the other sets alike.
  for (int set = 1; set <= 6; ++set) add(GetCharSet(language, set));
  for (const char32_t c : GetCharSet(language, 7).toUcs4()) own.remove(c);
  characters.unite(own);
}

}  // namespace

// The characters come sorted by code point and each once. A QSet has no fixed order, so without
// the sort the same language could give a different string from one run to the next.
QString GetParticipatingCharacters(const CFieldLanguage& language) {
  QSet<char32_t> characters;
  CollectParticipatingCharacters(language, characters, 0);
  std::vector<char32_t> sorted(characters.begin(), characters.end());
  std::sort(sorted.begin(), sorted.end());
  return QString::fromUcs4(sorted.data(), qsizetype(sorted.size()));
}

}  // namespace FormsController
