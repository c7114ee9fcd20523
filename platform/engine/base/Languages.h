#pragma once
// Recognition languages: simple languages with a Windows language identifier, groups of languages, and the
// collection that knows which of them the installed Tesseract data can read.

#include "QelContainers.h"
#include "QelObject.h"

#include <cstdint>

namespace FormsController {

// What a language reads, by which the language trees file it: 0 natural language, 1 numbers, 2 dates and times,
// 3 currency amounts, 4 names, 5 addresses, 6 codes.
enum TLanguageCategory { LC_Natural, LC_Number, LC_Time, LC_Currency, LC_Name, LC_Address, LC_Code, LC_Count };

// The word list that recognition of a language checks its words against.
class ILanguageDictionary : public virtual Qel::IObject {
public:
  virtual Qel::CUnicodeString GetFileName() const = 0;
};

class ILanguage : public virtual Qel::IObject {
public:
  // Non-zero for a simple language, zero for a group.
  virtual int IsSimple() const = 0;
  virtual TLanguageCategory GetCategory() const = 0;
  virtual int IsExcludedFromLists() const = 0;
  // The internal name ("EnglishUnitedStates").
  virtual Qel::CUnicodeString GetName() const = 0;
};

class ISimpleLanguage : public virtual ILanguage {
public:
  virtual bool HasLanguageId() const = 0;
  // Only meaningful when HasLanguageId; asking otherwise is an internal error.
  virtual uint16_t GetLanguageId() const = 0;
  virtual bool CoversAllLanguages() const = 0;
  // Null when the language has no word list.
  virtual Qel::CPtr<ILanguageDictionary> GetDictionary() const = 0;
};

class IGroupLanguage : public virtual ILanguage {
public:
  virtual int GetCount() const = 0;
  virtual Qel::CPtr<ILanguage> GetAt(int index) const = 0;
};

class IRecognitionLanguages : public virtual Qel::IObject {
public:
  virtual int GetCount() const = 0;
  virtual Qel::CPtr<ILanguage> GetAt(int index) const = 0;
  // Whether installed recognition data reads the language (flags must be 0).
  virtual bool IsSupported(uint16_t languageId, int flags) const = 0;
  // Whether the installed data has the line recogniser that reads hand-printed letters.
  virtual bool SupportsHandprint(uint16_t languageId) const = 0;
  // The characters that recogniser reads, in ascending order; empty without one.
  virtual QString GetHandprintCharacters(uint16_t languageId) const = 0;
};

// The languages the user defined in a project, beside the predefined ones.
class IUserLanguages : public virtual Qel::IObject {
public:
  virtual int GetCount() const = 0;
  virtual Qel::CPtr<ILanguage> GetAt(int index) const = 0;
};

Qel::CPtr<ISimpleLanguage> CreateSimpleLanguage(const Qel::CUnicodeString& name, uint16_t languageId,
                                                bool excludedFromLists = false,
                                                TLanguageCategory category = LC_Natural);
// The word list in a file; null when the file is no regular file.
Qel::CPtr<ILanguageDictionary> OpenLanguageDictionary(const Qel::CUnicodeString& fileName);
// A simple language that checks its words against a word list (which may be null).
Qel::CPtr<ISimpleLanguage> CreateDictionaryLanguage(const Qel::CUnicodeString& name, uint16_t languageId,
                                                    TLanguageCategory category, ILanguageDictionary* dictionary);
// A simple language without an identifier, standing for every language or for none in particular.
Qel::CPtr<ISimpleLanguage> CreateUnboundLanguage(const Qel::CUnicodeString& name, bool coversAllLanguages);
Qel::CPtr<IGroupLanguage> CreateGroupLanguage(const Qel::CUnicodeString& name,
                                              const Qel::CArray<Qel::CPtr<ILanguage>>& parts,
                                              TLanguageCategory category = LC_Natural);
Qel::CPtr<IUserLanguages> CreateUserLanguages(const Qel::CArray<Qel::CPtr<ILanguage>>& languages);
// The collection over the Tesseract data folder given, or the installed one (TESSDATA_PREFIX first).
Qel::CPtr<IRecognitionLanguages> CreateRecognitionLanguages(const Qel::CArray<Qel::CPtr<ILanguage>>& languages,
                                                            const Qel::CUnicodeString& tessdataFolder = {});
// The folder of the installed Tesseract data, empty when there is none.
Qel::CUnicodeString FindTessdataFolder();
// The characters of the character table of a data file's line recogniser, in ascending order; empty when the file
// is no regular file, has no line recogniser or does not hold together (HandprintCharacters.cpp).
QString ReadHandprintCharacters(const QString& path);
// Whether the installed recognition reads the language of the internal name, as the batch wrapper is asked it
// ("English" for English (United States)); the engine gives the wrapper this answer (RegisterEngineClasses).
bool IsRecognitionLanguageInstalled(const Qel::CUnicodeString& name);
void RegisterLanguageAvailability();
// Tesseract's code of a Windows language identifier ("eng", "chi_sim"), empty when Tesseract has none.
Qel::CUnicodeString TesseractLanguageCode(uint16_t languageId);

}  // namespace FormsController
