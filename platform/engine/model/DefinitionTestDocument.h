#pragma once
// The test document of a definition (IDocumentTemplate::GetTestDocument): a batch of the project's definition test
// batches, held by this process with a potential-writer lock so that another station neither lists nor removes
// it, with one document made of the definition's page template images.

#include "EngineObjects.h"
#include "EngineSync.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace FormsController {

class CProjectContext;

class CDefinitionTestDocument {
public:
  explicit CDefinitionTestDocument(CProjectContext* context);
  ~CDefinitionTestDocument();
  CDefinitionTestDocument(const CDefinitionTestDocument&) = delete;
  CDefinitionTestDocument& operator=(const CDefinitionTestDocument&) = delete;

  // The held document while it was prepared at this generation of the definition; otherwise the old one goes and
  // a new empty one is answered.
  Qel::CPtr<IDocument> Document(IDocumentTemplate* definition, uint64_t generation);
  // generation: the definition's once the preparation is over (reading it may have loaded the definition).
  void Prepare(IDocumentTemplate* definition, const std::function<uint64_t()>& generation,
               Qel::CArray<Qel::CUnicodeString>& errors, Qel::CArray<Qel::CUnicodeString>& warnings);
  // Removes the held batch; nothing is thrown (what stays is removed by a later preparation).
  void Drop();

private:
  void MakeEmpty(IDocumentTemplate* definition);

  Qel::CPtr<CProjectContext> m_context;
  Qel::CPtr<IBatch> m_batch;
  std::unique_ptr<CSyncPotentialWriter> m_hold;
  Qel::CPtr<IDocument> m_document;
  uint64_t m_generation = 0;
  bool m_prepared = false;
};

}  // namespace FormsController
