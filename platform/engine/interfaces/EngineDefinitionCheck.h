#pragma once
// Checking a definition before it is saved or tested: what keeps documents from being matched to it and read
// (errors), and what will likely read badly (warnings). It reads only, under the definition's reader lock, through
// the definition's interfaces, so a project file and a server project are checked alike.

#include "EngineDefinitions.h"
#include "QelContainers.h"
#include "QelString.h"

namespace FormsController {

struct CDefinitionCheckResult {
  Qel::CArray<Qel::CUnicodeString> errors;
  Qel::CArray<Qel::CUnicodeString> warnings;
  // No error was found.
  bool passed = false;
};

CDefinitionCheckResult CheckDocumentTemplate(IDocumentTemplate* definition);

// What was left out of the definition when it was read because the store held it damaged (a form control whose
// field is gone), one text each; empty for a sound definition. The check lists them among its warnings.
Qel::CArray<Qel::CUnicodeString> GetDefinitionRepairs(IDocumentTemplate* definition);

}  // namespace FormsController
