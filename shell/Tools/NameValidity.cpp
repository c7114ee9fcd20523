/*
 * Accepts a name only when it is non-empty and FindOneOf finds no forbidden character.
 */
#include "NameValidity.h"

bool IsValidItemName(const Qel::CUnicodeString& name) {
  return !name.IsEmpty() && name.FindOneOf(u"\\|/?\"[]:;*<>") < 0;
}

bool IsValidBatchTypeName(const Qel::CUnicodeString& name) {
  return !name.IsEmpty() && name.Length() <= 50 && name.FindOneOf(u"\\|/?\"'[]:;*") < 0;
}
