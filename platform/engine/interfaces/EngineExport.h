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

// A document's identity in every export target: a random number of its own, given when it was made and kept by
// the copies of its project for the documents they share (`own`); for a document made before there were such numbers,
// its number in its project, which only with the project's identifier tells it from the documents of other projects.
struct CExportIdentity {
  int64_t number = 0;
  bool own = false;
  // The export run recorded for the document (RecordExportRun); empty when none was.
  QString run;
};
// The identities of documents of the batch, with the runs recorded for them, read together.
std::vector<CExportIdentity> ReadExportIdentities(IBatch* batch, const Qel::CArray<Qel::CPtr<IDocument>>& documents);

// Whether each document of the batch is marked exported, read together as the project holds them now (also what
// another program or station on the project marked since the documents were chosen).
std::vector<bool> ReadExportMarks(IBatch* batch, const Qel::CArray<Qel::CPtr<IDocument>>& documents);

// A document of the batch's project found by its identity (CExportIdentity::number): its number in the project, its
// mark, and the export run about to write it (RecordExportRun; empty: none).
struct CIdentifiedDocument {
  int64_t identity = 0;
  int64_t document = 0;
  bool exported = false;
  QString run;
};
// The documents of the batch's project that have these identities, read together as the project holds them now.
std::vector<CIdentifiedDocument> FindExportIdentities(IBatch* batch, const std::vector<int64_t>& identities);

// The export run (its identifier) whose files are about to hold the documents, recorded with the project before the
// files are put in place (one transaction): a folder's record of a run that stopped on the way is believed for a
// document only when its project recorded that run for it.
void RecordExportRun(IBatch* batch, const Qel::CArray<Qel::CPtr<IDocument>>& documents, const QString& run);

}  // namespace FormsController
