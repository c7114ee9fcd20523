#pragma once
// Binding the batch's documents to definitions: moving them on to their definitions' latest versions, choosing a
// definition by hand for documents or pages, marking pages as attachments, and sending documents on to a stage of
// the processing server. The parts that decide (what is updated, what is asked, what the pickers open on) are
// here as plain functions; the frame's commands (BatchExplorerDefinitions.cpp) only ask and run them.

#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "WexDefs.h"

#include <QStringList>

namespace BatchExplorer {

// What changed between two versions of a definition, as far as the documents bound to it care.
enum : unsigned {
  DCK_DataMayBeLost = 0x04,
  DCK_RecognitionChanged = 0x08,
  DCK_PageLayoutChanged = 0x10,
  DCK_RulesChanged = 0x20,
};

// What the update of documents learns about a definition's versions.
class IDefinitionVersions {
public:
  virtual ~IDefinitionVersions() = default;
  struct CLatest {
    bool exists = false;
    bool disabled = false;
    int version = 0;
  };
  virtual CLatest GetLatest(FormsController::IDocumentTemplate& definition) = 0;
  // The change kinds from version `from` up to `latest` of the definition.
  virtual unsigned GetChangeKinds(FormsController::IDocumentTemplate& definition, int latest, int from) = 0;
};

// The engine's versions: the latest is the one documents are bound to when made (published, else edited). The
// engine keeps no record of what changed between two versions, so every kind of change is assumed: the user is
// warned of all of them rather than of none.
IDefinitionVersions& EngineDefinitionVersions();

struct CDefinitionUpdatePlan {
  // The documents to move on, in selection order.
  Qel::CArray<Qel::CPtr<FormsController::IDocument>> documents;
  // Titles of definitions whose latest version is missing or disabled, each once, in the order found.
  QStringList disabledNames;
  unsigned changeKinds = 0;
  // How many definition versions were looked at (each name#version once).
  int checks = 0;
};
// Sorts out the documents without a definition, those already at the latest version and those whose latest
// version cannot be used.
CDefinitionUpdatePlan PlanDefinitionUpdate(const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents,
                                           IDefinitionVersions& versions);

// What the user is told before the update: `nothing` when no document is left (then nothing else is asked); else
// the question about unusable definitions and the one about what the change may cost, each empty when there is
// nothing to say.
struct CDefinitionUpdateTexts {
  QString nothing;
  QString disabledQuestion;
  QString changeQuestion;
};
CDefinitionUpdateTexts DefinitionUpdateTexts(const CDefinitionUpdatePlan& plan);

// A document that stands for its one page: no definition, one page, not kept as a document.
bool IsBarePage(FormsController::IDocument& document);
// The definition the document picker opens on: the first document's when every document has that one, else -1.
int64_t PreselectedDefinitionOfDocuments(const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents);
// The definition the section picker opens on: the first page's document's (-1: none); 0 when pages of documents
// of different definitions are among them.
int64_t PreselectedDefinitionOfPages(const Qel::CArray<Qel::CPtr<FormsController::IPage>>& pages);

// The pickers the commands ask. The program's come from the standard dialogs; a test may put its own in place.
class IBatchDefinitionDialogs {
public:
  virtual ~IBatchDefinitionDialogs() = default;
  // One definition by id; false: cancelled.
  virtual bool ChooseDocumentDefinition(Wex::HWND parent, FormsController::IDocumentTemplatesDB* definitions,
                                        int64_t preselected, bool onlyWithVersion, int64_t batchType, int64_t& chosen);
  // A section of a definition; false: cancelled. chosen is null when it was deleted while the picker was open.
  virtual bool ChooseSection(Wex::HWND parent, FormsController::IDocumentTemplatesDB* definitions, int64_t preselected,
                             bool onlyWithVersion, int64_t batchType, Qel::CPtr<Qel::IObject>& chosen);
};
// Installs the pickers (null: the standard ones); answers the previous ones.
IBatchDefinitionDialogs* SetBatchDefinitionDialogs(IBatchDefinitionDialogs* dialogs);

}  // namespace BatchExplorer
