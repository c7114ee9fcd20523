#pragma once
// Recognition languages: simple languages with a Windows language identifier, groups of languages, and the
// collection that knows which of them the installed Tesseract data can read.

#include "QelContainers.h"
#include "QelObject.h"

#include <cstdint>

namespace FormsController {

class ILanguage : public virtual Qel::IObject {
public:
  // Non-zero for a simple language, zero for a group.
  virtual int IsSimple() const = 0;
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
};

Qel::CPtr<ISimpleLanguage> CreateSimpleLanguage(const Qel::CUnicodeString& name, uint16_t languageId,
                                                bool excludedFromLists = false);
// A simple language without an identifier, standing for every language or for none in particular.
Qel::CPtr<ISimpleLanguage> CreateUnboundLanguage(const Qel::CUnicodeString& name, bool coversAllLanguages);
Qel::CPtr<IGroupLanguage> CreateGroupLanguage(const Qel::CUnicodeString& name,
                                              const Qel::CArray<Qel::CPtr<ILanguage>>& parts);
// The collection over the Tesseract data folder given, or the installed one (TESSDATA_PREFIX first).
Qel::CPtr<IRecognitionLanguages> CreateRecognitionLanguages(const Qel::CArray<Qel::CPtr<ILanguage>>& languages,
                                                            const Qel::CUnicodeString& tessdataFolder = {});
// The folder of the installed Tesseract data, empty when there is none.
Qel::CUnicodeString FindTessdataFolder();
// Tesseract's code of a Windows language identifier ("eng", "chi_sim"), empty when Tesseract has none.
Qel::CUnicodeString TesseractLanguageCode(uint16_t languageId);

}  // namespace FormsController
