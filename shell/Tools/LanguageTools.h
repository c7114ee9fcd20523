#pragma once
// Finding an engine recognition language by its identifier, and the orders the language lists are shown in.

#include "Languages.h"
#include "Linvo.h"

// A list entry of a language: its identifier, then its name.
struct CNamedLanguageEntry {
  uint16_t id = 0;
  Qel::CUnicodeString name;
};

// The first simple language of the collection with the identifier; group languages are never returned.
Qel::CPtr<FormsController::ILanguage> FindLanguageById(
    uint16_t languageId, const Qel::CPtr<FormsController::IRecognitionLanguages>& languages);
// Three-way order of two language identifiers by their display names.
int CompareLanguageIdsByDisplayName(const Linvo::TLanguageId* a, const Linvo::TLanguageId* b);
// Three-way order of two list entries by their names.
int CompareNamedLanguageEntries(const CNamedLanguageEntry* a, const CNamedLanguageEntry* b);
