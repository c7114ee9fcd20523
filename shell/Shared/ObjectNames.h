#pragma once
// The one test of the names users give to rules, batches, projects and other objects. Names are compared and
// stored without their surrounding blanks, so the test looks at the trimmed name too: a name that differs from
// another only by blanks is the same name.

#include "QelString.h"

// The longest name: the length message quotes it, so the two cannot disagree.
inline constexpr int MaxObjectNameLength = 255;

enum TObjectNameCheck {
  ONC_Valid,
  ONC_BadLength,      // empty (or blanks only) or longer than MaxObjectNameLength
  ONC_BadCharacters,  // holds a character paths and lists reserve, or is "." or ".."
};

// The name as it is kept: without surrounding white space.
Qel::CUnicodeString NormalizeObjectName(const Qel::CUnicodeString& name);
TObjectNameCheck CheckObjectName(const Qel::CUnicodeString& name);
inline bool IsValidObjectName(const Qel::CUnicodeString& name) { return CheckObjectName(name) == ONC_Valid; }
// "MSG_SH_INCORRECT_LENGTH_TEXT" with the bounds the check applies.
Qel::CUnicodeString GetObjectNameLengthMessage();
