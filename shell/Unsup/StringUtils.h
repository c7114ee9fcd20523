#pragma once
// Small string helpers of the wizards, the export pages and the character dialogs.

#include "QelContainers.h"
#include "QelString.h"

Qel::CUnicodeString JoinStrings(const Qel::CArray<Qel::CUnicodeString>& strings, const Qel::CUnicodeString& separator);
// Answers the number of separators found; the separator must not be empty.
int SplitString(Qel::CArray<Qel::CUnicodeString>& parts, const Qel::CUnicodeString& text,
                const Qel::CUnicodeString& separator, bool keepEmpty);
// Ascending by UTF-16 code unit.
void SortStringCharacters(Qel::CUnicodeString& text);
void SortAndRemoveDuplicateChars(Qel::CUnicodeString& text);
// Shortens a path to at most maxLength characters by dropping leading folders behind "...".
Qel::CUnicodeString AbbreviatePath(const Qel::CUnicodeString& path, int maxLength, bool keepName);
