#pragma once
// What an export tells the batch once its files are complete.

#include "EngineObjects.h"

namespace FormsController {

// Marks documents of the batch exported in one transaction (all or none) and reports them changed once. Call it
// only after every file of the export is whole: a document marked exported is never exported again by mistake,
// one not marked is exported again. Documents held by another holder's lock are refused (ERR_EN_OBJECT_LOCKED)
// before anything is written.
void MarkDocumentsExported(IBatch* batch, const Qel::CArray<Qel::CPtr<IDocument>>& documents);

}  // namespace FormsController
