#pragma once
// The source of a service field: a field of a definition that is not read from the page image but filled from
// what the program knows of its batch and document (names, counts, times, registration parameters). Its value is
// filled when its document is recognised and again before the document is exported.
//
// Every setter is one change of the definition and one step of its undo; a copy of the definition carries the
// values; a stored value a setter would refuse makes the definition damaged.

#include "EngineDefinitions.h"

namespace FormsController {

class IDocument;

enum TServiceSource {
  SS_None = 0,
  SS_BatchName = 1,
  SS_BatchProperty = 2,
  SS_BatchPageCount = 3,
  SS_BatchDocumentCount = 4,
  SS_ImageSource = 5,
  SS_DocumentCreateTime = 6,
  SS_DocumentRecognitionTime = 7,
  SS_DocumentEditTime = 8,
  SS_DocumentEditor = 9,
  SS_DocumentExportTime = 10,
  SS_DefinitionName = 11,
  SS_UncertainCount = 12,
  SS_RecognizedCount = 13,
  SS_DocumentNumber = 14,
  SS_DocumentProperty = 15,
};
inline constexpr int MaxServiceSource = SS_DocumentProperty;
// The longest property name kept.
inline constexpr int MaxServiceSourceName = 256;

class IServiceFieldSource : public virtual Qel::IObject {
public:
  // TServiceSource; another value is an internal error.
  virtual int GetServiceSource() const = 0;
  virtual void SetServiceSource(int source) = 0;
  // The registration parameter of sources 2 and 15; kept trimmed. Longer than MaxServiceSourceName:
  // ERR_EN_SERVICE_SOURCE_NAME_TOO_LONG.
  virtual Qel::CUnicodeString GetServiceSourceName() const = 0;
  virtual void SetServiceSourceName(const Qel::CUnicodeString& name) = 0;
};

// Those of a field holding text (text, number, date, barcode); null for every other node.
Qel::CPtr<IServiceFieldSource> GetServiceFieldSource(ITemplateNode* node);

// Gives every service field of the document's definition that has a source the value of its source now. A
// document without definition, or a source that knows nothing (no such parameter), leaves the field empty.
void FillServiceFields(IDocument* document);
// The same for the documents of one run (an export), each definition's service fields looked up once.
void FillServiceFields(const Qel::CArray<Qel::CPtr<IDocument>>& documents);
// The same with each document's definition as the caller read it for this run (one per document, in their order).
void FillServiceFields(const Qel::CArray<Qel::CPtr<IDocument>>& documents,
                       const std::vector<Qel::CPtr<IDocumentTemplate>>& definitions);

}  // namespace FormsController
