#pragma once
// Language information: Windows language identifiers (LANGID) as the program stores them, their names,
// display names, code pages and alphabets.

#include "QelContainers.h"
#include "QelString.h"

#include <QLocale>
#include <cstdint>

namespace Linvo {

using TLanguageId = uint16_t;

namespace Languages {

// Every language the library knows, ascending by identifier. "User" (0x0400) is the user-defined pseudo-language.
const Qel::CArray<TLanguageId>& GetValidIds();
bool IsValidId(TLanguageId id);
// The identifier of an internal name such as "EnglishUnitedStates"; an unknown name is an internal error.
TLanguageId GetId(const Qel::CUnicodeString& name);
bool HasLanguageNamed(const Qel::CUnicodeString& name);
// The internal name; an unknown identifier is an internal error (as for every function below).
Qel::CUnicodeString GetName(TLanguageId id);
// The name people read, such as "English (United States)".
Qel::CUnicodeString GetDisplayName(TLanguageId id);
// The Windows locale identifier (default sort order) and the primary language (low 10 bits).
uint32_t GetLCID(TLanguageId id);
uint16_t GetPrimaryLanguage(TLanguageId id);
// Code page of the language: type 0 the ANSI code page, 1 the OEM code page; 0 when the language has none.
int GetCodePage(TLanguageId id, int codePageType);
QLocale GetLocale(TLanguageId id);
// The languages of the system's and the user's locale; English (United States) when no known language matches.
TLanguageId GetSystemDefaultLanguage();
TLanguageId GetUserDefaultLanguage();
// The language that best matches a locale, or 0 when none does.
TLanguageId FindLanguageOfLocale(const QLocale& locale);

}  // namespace Languages

namespace LettersSets {

// The letters of the language's alphabet, small and capital (from ICU's exemplar characters).
Qel::CUnicodeSet GetAlphabet(Linvo::TLanguageId id);
// Every character Unicode assigns in the basic plane.
const Qel::CUnicodeSet& AssignedCharacters();
const Qel::CUnicodeSet& UppercaseLetters();
const Qel::CUnicodeSet& LowercaseLetters();
const Qel::CUnicodeSet& DecimalDigits();

}  // namespace LettersSets

}  // namespace Linvo
