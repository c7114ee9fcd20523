#pragma once
// The order and the copies of a project's document definitions, as the definition list changes them.

#include "EngineDefinitions.h"

namespace FormsController {

// A copy of the source under the name, after the others, in one transaction: its settings and all it holds
// (sections, page templates and their images, blocks, fields, rules, registration parameters, forms) as parts of
// its own, with an identity of its own; its versions start again, as a new definition's do. The list reports it
// added.
Qel::CPtr<IDocumentTemplate> CopyDefinition(IDocumentTemplatesDB& definitions, const Qel::CUnicodeString& name,
                                            IDocumentTemplate* source);
// Puts the definition at the index (0 to count - 1); the others keep their order. Stored in one transaction; the
// list reports the definitions whose places changed.
void MoveDefinition(IDocumentTemplatesDB& definitions, IDocumentTemplate* definition, int index);

}  // namespace FormsController
