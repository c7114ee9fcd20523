#pragma once
// Document definitions to and from files: a definition file (*.qvdot) is a project file of this program that holds
// the definition as the engine stores it (its sections, page templates and their images, blocks, fields, rules,
// registration parameters and forms) and nothing else.

#include "EngineDefinitions.h"

#include <memory>
#include <vector>

namespace FormsController {

// The kinds of definition files an import is asked for: 0 form definitions, 1 projects of the earlier product,
// 2 batch files, 3 definition files of this program. Only kind 3 is read.
enum TDefinitionFileKind { DFK_FormDefinition = 0, DFK_EarlierProject = 1, DFK_BatchFile = 2, DFK_DefinitionFile = 3 };

// How an import treats a definition whose name the project has: by default the file's replaces it.
enum TDefinitionImportFlag { DIF_KeepBoth = 1 };

// Takes the document definitions of a file into the project's definitions (IDocumentTemplatesDB::ImportFromFile).
// Each replaces this project's definition of the same name (the n-th of a name the n-th here; documents stay bound
// to it) or is added, in one transaction; a definition held by someone else refuses the whole import. With
// DIF_KeepBoth nothing is replaced: a definition whose name the project has is added as "<name> (2)" (or the first
// number free). Another kind is refused (ERR_EN_DEFINITION_FILE_KIND_NOT_SUPPORTED), as is a file that is no regular
// file, no project file of this version, a damaged one, or one without a definition (ERR_EN_DEFINITION_FILE_EMPTY).
// A definition file and a project file of this program (DFK_EarlierProject) are read alike. flags: 0 or
// DIF_KeepBoth. Answers the names taken: those that replaced a definition first, then those added.
Qel::CArray<Qel::CUnicodeString> ImportDefinitionsFromFile(IDocumentTemplatesDB& definitions, int kind,
                                                           const Qel::CUnicodeString& path, int flags);
// The names of the file's definitions that the project's definitions have too (an import would replace those), in
// the file's order, each once; the file gets the checks of an import, and the same refusals.
Qel::CArray<Qel::CUnicodeString> TakenDefinitionNamesOfFile(IDocumentTemplatesDB& definitions, int kind,
                                                            const Qel::CUnicodeString& path);
// Writes the definition as stored to a new definition file; an existing file there is refused (ERR_EN_FILE_EXISTS).
// A file that cannot be written whole leaves nothing behind.
void ExportDefinitionToFile(IDocumentTemplatesDB& definitions, IDocumentTemplate* definition,
                            const Qel::CUnicodeString& path);

// The sections another project file or a definition file offers to a definition of the open project
// (ImportSectionFromFile). Opening checks the file as a project file to read (a regular file with the head of a
// project of this version and whole tables; else ERR_EN_NOT_A_PROJECT_FILE, ERR_EN_PROJECT_FILE_DAMAGED, ...),
// refuses the open project's own file (ERR_EN_SECTION_SOURCE_IS_OPEN_PROJECT), a file that lists more than the
// limits allow (ERR_EN_SECTION_SOURCE_TOO_BIG) and one without a section (ERR_EN_DEFINITION_FILE_EMPTY), and reads
// the names of its definitions and their top-level sections. The file stays open for reading until this goes.
class CSectionSourceFile {
public:
  struct CSection {
    int64_t id = 0;
    Qel::CUnicodeString name;
  };
  struct CSourceDefinition {
    int64_t id = 0;
    Qel::CUnicodeString name;
    std::vector<CSection> sections;  // in their order
  };
  // How much of a file is read at most: sections listed, rows of the definition a section is taken from (in each
  // of its tables), and the bytes of one of its images and of all of them.
  struct CLimits {
    qint64 sections = 20000;
    qint64 rows = 200000;
    qint64 imageBytes = qint64(256) << 20;
    qint64 allImageBytes = qint64(1) << 30;
  };
  static CLimits& Limits();

  static std::unique_ptr<CSectionSourceFile> Open(IDocumentTemplatesDB& definitions, const Qel::CUnicodeString& path);
  ~CSectionSourceFile();
  const QString& Path() const;
  // In the file's order.
  const std::vector<CSourceDefinition>& Definitions() const;

private:
  CSectionSourceFile();
  friend Qel::CPtr<ISectionTemplate> ImportSectionFromFile(IDocumentTemplate*, CSectionSourceFile&, int64_t, int64_t);
  struct CData;
  std::unique_ptr<CData> m_data;
};

// A copy of a section of a definition of the file at the end of the target's sections, with its fields, page
// templates and their images, blocks and rules, as one change (one undo event), as ImportSection does within one
// project. A definition of the file bigger than the limits is refused (ERR_EN_SECTION_SOURCE_TOO_BIG), a section
// the file no longer holds too (ERR_EN_OBJECT_DELETED); the target is then as it was.
Qel::CPtr<ISectionTemplate> ImportSectionFromFile(IDocumentTemplate* target, CSectionSourceFile& file,
                                                  int64_t definitionId, int64_t sectionId);

}  // namespace FormsController
