#pragma once
// Verifying the selected documents of the batch explorer in the verification window.

#include "EngineObjects.h"
#include "Explorer/Base/ExplorerFrame.h"

namespace BatchExplorer {

// The documents to verify: the documents of the selected pages when pages are selected (each once, in the order
// first met; pages of no document are skipped), otherwise the selected documents.
Qel::CArray<Qel::CPtr<FormsController::IDocument>> DocumentsToVerify(const CObjectGroups& groups);

}  // namespace BatchExplorer
