#pragma once
// What an export reads of its documents at its start, and what it tells the batch once its files are complete.

#include "EngineObjects.h"

namespace FormsController {

// Each document's definition (null for one without), read for all the documents at once: what GetTemplate answers
// for each now. An export reads them once when it starts and hands each down to everything of its run that needs
// it, rather than asking the project again for every document and every tree walk. Keep them for that one run
// only: another writer (a second station on the project file, the processing server) may bind a document to
// another definition before the next.
std::vector<Qel::CPtr<IDocumentTemplate>> ReadDocumentDefinitions(const Qel::CArray<Qel::CPtr<IDocument>>& documents);

// The document's tree as GetRootNode answers it, for the definition this run read for the document
// (ReadDocumentDefinitions): the same tree while that is the definition it was made by, else one made anew.
Qel::CPtr<IDocumentNode> GetDocumentRootNode(IDocument& document, IDocumentTemplate* definition);

// Marks documents of the batch exported in one transaction (all or none) and reports them changed once. Call it
// only after every file of the export is whole: a document marked exported is never exported again by mistake,
// one not marked is exported again. Documents held by another holder's lock are refused (ERR_EN_OBJECT_LOCKED)
// before anything is written.
void MarkDocumentsExported(IBatch* batch, const Qel::CArray<Qel::CPtr<IDocument>>& documents);

// Of the documents of the batch's project given by their numbers, those marked exported or no longer there, read
// together as the project holds them now (also what other stations marked).
std::vector<int64_t> ExportedOrGoneDocuments(IBatch* batch, const std::vector<int64_t>& documents);

}  // namespace FormsController
