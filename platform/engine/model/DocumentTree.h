#pragma once
// Inside the engine: a document's tree (DocumentTree.cpp) as the document holds it.

#include "EngineDocumentTree.h"
#include "FieldValueReading.h"
#include "FieldText.h"
#include "ProjectStore.h"

namespace FormsController {

class CDocument;
class IDocumentTemplate;
class ITemplateNode;

// The tree of one document, made when first asked for. It belongs to the document object.
class IDocumentTreeHolder : public virtual Qel::IObject {
public:
  virtual Qel::CPtr<IDocumentNode> GetRoot() = 0;
  // Values were written past the tree (recognition, the flat setter, verification): read them again and tell.
  virtual void ValuesStored() = 0;
  // The document is gone or has another definition: every node answers dead.
  virtual void Detach() = 0;
  // Whether a section (or a field at the top) of the definition the tree was made by is gone: the definition was
  // read afresh as another object, or the node removed.
  virtual bool HoldsDeletedSections() const = 0;
};
// How often the definition was changed in a way that gives its documents' trees another shape in this process since
// it was read, for telling whether a tree made from it still stands; 0 for another implementation's.
uint64_t DefinitionGeneration(IDocumentTemplate* definition);
// Made from the definition the document has now (read by the caller).
Qel::CPtr<IDocumentTreeHolder> LoadDocumentTree(CDocument* document, IDocumentTemplate* definition);

// The repeating node nearest above a field (or the node itself), whose first instance a value written without a
// place goes to; null when none repeats.
Qel::CPtr<ITemplateNode> RepeatingOwnerOf(ITemplateNode* node);
bool IsRepeatingNode(ITemplateNode* node);
// The instance (0: none stored) a value of the field written without a place belongs to: the first instance of the
// nearest repeating node above it.
int64_t FlatInstanceOf(CDocument* document, int64_t fieldId);
// The same with the document's definition as the caller read it (null: none), for many fields at once.
int64_t FlatInstanceOf(CDocument* document, IDocumentTemplate* definition, int64_t fieldId);

// A copy of a stored value, as IDocument::GetFieldValue answers it.
Qel::CPtr<IFieldValue> MakeStoredFieldValue(CDocument* document, const CFieldValueRow& row);

// The node of the tree made by the definition's node within the stored instance (0: the first such node).
Qel::CPtr<IDocumentNode> FindTreeNode(IDocumentNode* root, int64_t templateNodeId, int64_t instanceId);
// Rule errors on the tree (tasks/RuleCheck.cpp): whether one names the node, and a value written through the
// tree (an edit, its undo or redo) has the document's rules checked again.
bool NodeHasRuleErrors(CDocument* document, int64_t templateNodeId, int64_t instanceId);
void RulesInputChanged(CDocument* document);

}  // namespace FormsController
