/*
 * Looks up a recognition language by identifier with a linear search and supplies the name
 * comparisons that sorting code calls.
 */
#include "Tools/LanguageTools.h"

Qel::CPtr<FormsController::ILanguage> FindLanguageById(
    uint16_t languageId, const Qel::CPtr<FormsController::IRecognitionLanguages>& languages) {
  const int count = languages->GetCount();
  for (int i = 0; i < count; ++i) {
    const Qel::CPtr<FormsController::ILanguage> language = languages->GetAt(i);
    if (!language->IsSimple()) continue;
    const auto simple = Qel::QueryInterface<FormsController::ISimpleLanguage>(language);
    // A language without an identifier is passed over before GetLanguageId is asked, so it cannot
    // match by accident.
    if (!simple || !simple->HasLanguageId()) continue;
    if (simple->GetLanguageId() == languageId) return language;
  }
  return nullptr;
}

// Different identifiers with equal display names compare as 0.
int CompareLanguageIdsByDisplayName(const Linvo::TLanguageId* a, const Linvo::TLanguageId* b) {
  return Linvo::Languages::GetDisplayName(*a).Cmp(Linvo::Languages::GetDisplayName(*b));
}

int CompareNamedLanguageEntries(const CNamedLanguageEntry* a, const CNamedLanguageEntry* b) {
  return a->name.Cmp(b->name);
}
