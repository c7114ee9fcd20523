#pragma once
// The order and the copies of a project's document definitions, as the definition list changes them.

#include "EngineDefinitions.h"

namespace FormsController {

class IProject;

// A copy of the source under the name, after the others, in one transaction: its settings and all it holds
// (sections, page templates and their images, blocks, fields, rules, registration parameters, forms) as parts of
// its own, with an identity of its own; its versions start again, as a new definition's do. The list reports it
// added.
Qel::CPtr<IDocumentTemplate> CopyDefinition(IDocumentTemplatesDB& definitions, const Qel::CUnicodeString& name,
                                            IDocumentTemplate* source);
// Puts the definition at the index (0 to count - 1); the others keep their order. Stored in one transaction; the
// list reports the definitions whose places changed.
void MoveDefinition(IDocumentTemplatesDB& definitions, IDocumentTemplate* definition, int index);

// Check-out (IDocumentTemplatesDB::IsCheckedOut): a definition checked out keeps its state as last published, so
// that its changes can be published or given up as a whole. Each is one transaction; each is refused while another
// holder has the definition (ERR_EN_OBJECT_LOCKED), and for a deleted one (ERR_EN_OBJECT_DELETED). The list reports
// the definition changed.
// Checking out a definition already checked out keeps the state it was checked out from.
void CheckOutDefinition(IDocumentTemplatesDB& definitions, IDocumentTemplate* definition);
// The changes become the version documents are processed by; the check-out ends.
void PublishDefinition(IDocumentTemplatesDB& definitions, IDocumentTemplate* definition);
// The definition is put back as it was checked out, every part under its key again (documents stay bound to their
// fields), and the check-out ends. The list then holds a new object in its place (reported removed and added); the
// one given answers as deleted.
void DiscardDefinitionChanges(IDocumentTemplatesDB& definitions, IDocumentTemplate* definition);

// A reader that lives long (a worker, an open station) sees what other writers published: the definitions published,
// added or deleted since the workspace read them are read again (one cheap look at their versions when none was).
// Those this process holds stay as they are. True when any changed.
bool RefreshPublishedDefinitions(IProject* workspace);

}  // namespace FormsController
