#pragma once
// Whether a text may name an element of a document definition.

#include "QelError.h"

#include <optional>

// The longest name an element may have.
inline constexpr int MaxItemNameLength = 50;

// The first rule the name breaks, as the user error that explains it; nothing when the name is acceptable.
// The rules are tried in order: not empty, none of \ | / ? " [ ] : ; * < > (the first one by position is
// named), at most MaxItemNameLength characters. Blanks, tabs and line breaks are left to the callers.
std::optional<Qel::CError> FindItemNameError(const Qel::CUnicodeString& name);

// True when the name is acceptable. errorText, when given, is always assigned: the message of the broken
// rule, or the empty string.
bool CheckItemName(const Qel::CUnicodeString& name, Qel::CUnicodeString* errorText = nullptr);
