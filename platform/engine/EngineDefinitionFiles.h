#pragma once
// Document definitions to and from files: a definition file (*.qvdot) is a project file of this program that holds
// the definition as the engine stores it (its sections, page templates and their images, blocks, fields, rules,
// registration parameters and forms) and nothing else.

#include "EngineDefinitions.h"

namespace FormsController {

// The kinds of definition files an import is asked for: 0 form definitions, 1 projects of the earlier product,
// 2 batch files, 3 definition files of this program. Only kind 3 is read.
enum TDefinitionFileKind { DFK_FormDefinition = 0, DFK_EarlierProject = 1, DFK_BatchFile = 2, DFK_DefinitionFile = 3 };

// Takes the document definitions of a file into the project's definitions (IDocumentTemplatesDB::ImportFromFile).
// Each replaces this project's definition of the same name (the n-th of a name the n-th here; documents stay bound
// to it) or is added, in one transaction; a definition held by someone else refuses the whole import. Another kind
// is refused (ERR_EN_DEFINITION_FILE_KIND_NOT_SUPPORTED), as is a file that is no regular file, no project file of
// this version, a damaged one, or one without a definition (ERR_EN_DEFINITION_FILE_EMPTY). flags: 0. Answers the
// names taken: those that replaced a definition first, then those added.
Qel::CArray<Qel::CUnicodeString> ImportDefinitionsFromFile(IDocumentTemplatesDB& definitions, int kind,
                                                           const Qel::CUnicodeString& path, int flags);
// Writes the definition as stored to a new definition file; an existing file there is refused (ERR_EN_FILE_EXISTS).
// A file that cannot be written whole leaves nothing behind.
void ExportDefinitionToFile(IDocumentTemplatesDB& definitions, IDocumentTemplate* definition,
                            const Qel::CUnicodeString& path);

}  // namespace FormsController
