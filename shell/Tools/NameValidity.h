#pragma once
// Checks of names a person types: item names (definitions, sections) and batch type names.

#include "QelString.h"

// Not empty and none of \ | / ? " [ ] : ; * < >; no length limit.
bool IsValidItemName(const Qel::CUnicodeString& name);
// Not empty, none of \ | / ? " ' [ ] : ; * (the apostrophe is forbidden, angle brackets are not), at most
// 50 characters.
bool IsValidBatchTypeName(const Qel::CUnicodeString& name);
