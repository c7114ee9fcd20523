#pragma once
// The recognition languages as the language dialogs see them: engine objects over stored language values. The
// predefined ones are the project's language database (read-only); the user's are the languages kept with a
// document definition, which the dialogs make, rename, change and delete. A change is made on an editable copy
// (a value) and committed in one change of the definition, so that each commit is one transaction and one step of
// the definition's undo.

#include "EngineFieldLanguages.h"
#include "Languages.h"

namespace FormsController {

// A language of the dialogs; the objects of the two collections below all are.
class IValueLanguage : public virtual ILanguage {
public:
  // What the language is now (a committed change shows here at once).
  virtual CFieldLanguage GetValue() const = 0;
  virtual bool IsPredefined() const = 0;
};

class IDefinitionUserLanguages : public IUserLanguages {
public:
  virtual IDocumentTemplate* GetDefinition() const = 0;
  // Without regard to case, among the user's languages.
  virtual bool HasLanguageNamed(const QString& name) const = 0;
  virtual Qel::CPtr<ILanguage> FindLanguage(const QString& name) const = 0;
  // A value to change and commit; a language of another collection is an internal error.
  virtual CFieldLanguage GetEditableCopy(ILanguage* language) const = 0;
  // Writes the copy in place of the language. A rename carries over to the compound languages made of it; a name
  // that another language has is refused (ERR_EN_LANGUAGE_NAME_TAKEN).
  virtual void CommitCopy(ILanguage* language, const CFieldLanguage& copy) = 0;
  // A new language after the others; a taken name is refused as above.
  virtual Qel::CPtr<ILanguage> AddLanguage(const CFieldLanguage& language) = 0;
  // Deletes the language. A simple one also leaves every compound language made of it, and a compound language
  // left with fewer than two parts before that goes with it (its object is reported in `alsoDeleted`).
  virtual void DeleteLanguage(ILanguage* language, Qel::CArray<Qel::CPtr<ILanguage>>* alsoDeleted = nullptr) = 0;
};

// The project's language database as objects, in its own order; the same objects on every call.
Qel::CPtr<IRecognitionLanguages> GetPredefinedLanguages();
// The user languages of a definition, read from what it keeps now.
Qel::CPtr<IDefinitionUserLanguages> OpenUserLanguages(IDocumentTemplate* definition);
// Whether a predefined language has the name (without regard to case).
bool IsPredefinedLanguageName(const QString& name);
// The value behind a language object of the two collections; an internal error for any other.
CFieldLanguage LanguageValueOf(ILanguage* language);
bool IsPredefinedLanguage(ILanguage* language);

}  // namespace FormsController
