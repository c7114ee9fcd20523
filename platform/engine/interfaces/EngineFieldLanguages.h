#pragma once
// The recognition language a text, number or date field holds: a simple language (one language id, what it reads,
// its alphabet and expression, its dictionaries and user words) or a group of languages. A field without one reads
// in its recognition languages' ids as before. The language is kept in the field's stored data-type record under a
// key of its own ("reading"), so the data type, the reading settings and the language are each written without
// touching the others; a stored language the engine does not write makes the definition damaged.
//
// The languages a field may be given ready-made (presets) come from the project's language database: one natural
// language per language id, and the number, date and currency languages, every currency language by its name.

#include "EngineObjects.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace FormsController {

class ITemplateNode;
class IDocumentTemplate;

// What a language reads (the numbering of TLanguageCategory): 0 text, 1 number, 2 date, 3 currency, 4 name,
// 5 address, 6 special.
enum TLanguageContentType { LCT_Text = 0, LCT_Number, LCT_Date, LCT_Currency, LCT_Name, LCT_Address, LCT_Special };

struct CFieldLanguage {
  bool group = false;
  // A preset keeps the name it has in its collection; a language built for the field has none.
  QString name;
  QString description;
  // Built for the one field that holds it (not a preset of the project or the definition).
  bool fieldLanguage = true;
  // A preset that the content dialogs offer.
  bool selectable = true;
  int contentType = LCT_Text;
  // Simple languages.
  uint16_t languageId = 0;
  bool allLanguages = false;
  QString alphabet;
  QString expression;
  // Made from the project's language of its id, with only the content type changed.
  bool derived = false;
  bool builtinDictionary = false;
  bool userDictionary = false;
  std::vector<QString> words;
  // The character sets beside the alphabet (set 0), by their number less one: 1 prefixes, 2 suffixes,
  // 3 ignorable, 4 separators, 5 and 6 letters an expression may use, 7 prohibited.
  std::array<QString, 7> charSets;
  // Group languages.
  std::vector<CFieldLanguage> members;
  bool operator==(const CFieldLanguage&) const = default;

  // Whether the language reads the id: a simple one of that id or for all languages, a group through a member.
  bool Covers(uint16_t id) const;
  // The ids it reads, each once, depth first.
  std::vector<uint16_t> LanguageIds() const;
};

// Bounds of a stored language; past them it is damage.
inline constexpr int MaxFieldLanguageWords = 10000;
inline constexpr int MaxFieldLanguageMembers = 64;
inline constexpr int MaxFieldLanguageDepth = 4;

// The field's language (none when it holds none, and for nodes that read no text).
std::optional<CFieldLanguage> GetFieldLanguage(ITemplateNode* field);
// Gives the field the language (none takes it away); one step of the definition's undo, nothing when unchanged.
// A language past the stored bounds is an internal error.
void SetFieldLanguage(ITemplateNode* field, const std::optional<CFieldLanguage>& language);

// Stored form inside the field's data-type record.
QString WithFieldLanguage(const QString& stored, const std::optional<CFieldLanguage>& language);
// The language of a record; the outer nullopt stands for a record the engine does not write.
std::optional<std::optional<CFieldLanguage>> FieldLanguageIn(const QString& stored);
// The part of `from` that holds a language, put into `into` (the data type rewrites its record from its own values).
QString KeepFieldLanguage(const QString& into, const QString& from);

// The project's language database, in its own order.
const std::vector<CFieldLanguage>& ProjectLanguages();
// A preset by its name, or null.
const CFieldLanguage* FindProjectLanguageByName(const QString& name);
// The project's natural language of an id (a simple language), or null.
const CFieldLanguage* FindProjectLanguageById(uint16_t id);
// Whether recognition has a built-in word list for the id.
bool HasBuiltinDictionary(uint16_t id);
// The languages the definition's users made (the presets of the definition), in the order they were made; none
// for no definition. They are kept with the definition's settings; a stored list the engine does not write makes
// the definition damaged (ERR_EN_DEFINITION_DAMAGED naming it).
std::vector<CFieldLanguage> GetDefinitionUserLanguages(IDocumentTemplate* definition);
// The same, read from a definition's settings text; nullopt for a text the engine does not write.
std::optional<std::vector<CFieldLanguage>> DefinitionUserLanguagesIn(const QString& settings);
// Replaces them in one change of the definition (one step of its undo); nothing when unchanged. Every language
// must be a named preset, the names distinct (an internal error otherwise); a list past the stored bounds is
// refused with ERR_EN_USER_LANGUAGES_TOO_LARGE and nothing is written.
void SetDefinitionUserLanguages(IDocumentTemplate* definition, const std::vector<CFieldLanguage>& languages);
// Character set n (0 the alphabet, 1 to 7 the others) of a simple language.
QString GetCharSet(const CFieldLanguage& language, int set);
void SetCharSet(CFieldLanguage& language, int set, const QString& characters);
// Every character the language can recognise, each once in code-point order: a simple language's alphabet (the
// characters its locale's installed recognition data reads when it names none), prefixes, suffixes, ignorable
// characters, separators and the two expression sets, less its prohibited characters; a compound language's parts
// together. An empty alphabet whose recognition data is not installed is a user error naming the locale
// (ERR_RCG_LANGUAGE_NOT_INSTALLED).
QString GetParticipatingCharacters(const CFieldLanguage& language);
// Bounds of a definition's user languages.
inline constexpr int MaxUserLanguages = 1000;

}  // namespace FormsController
