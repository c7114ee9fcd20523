// What documents, pages and image files dropped onto a batch or a page do. References of other projects or of
// other kinds take no part; everything that will change is asked about before anything changes.

#include "FrameBase/BatchPartDataSource.h"
#include "Explorer/Items/BatchItems.h"
#include "Explorer/Items/DocumentItems.h"
#include "Explorer/Base/AddImagesRun.h"
#include "Explorer/Base/BatchEditor.h"
#include "Explorer/Base/ExplorerFrame.h"
#include "FrameBase/PersistentObjectDataSource.h"
#include "Project/BatchProcess.h"

#include "EngineSync.h"
#include "QelError.h"
#include "QelMessage.h"

#include <algorithm>
#include <unordered_set>

using namespace FormsController;

namespace {

bool TakesPart(const IPersistentReference& reference, IBatch* batch) {
  const int kind = reference.GetKind();
  if (kind != PK_Document && kind != PK_Page) return false;
  Qel::CPtr<IProject> project = batch->GetProject();
  return project && reference.GetProjectIdentifier().Compare(project->GetIdentifier()) == 0;
}

// The objects of the data that take part, in data order: the objects a batch-part source holds, or the
// references resolved in the batch's project. Objects that are gone are left out.
Qel::CArray<Qel::CPtr<Qel::IObject>> DroppedObjects(CPersistentObjectDataSource& source, IBatch* batch, bool resolve) {
  Qel::CArray<Qel::CPtr<Qel::IObject>> objects;
  const auto& references = source.GetReferences();
  auto* part = dynamic_cast<CBatchPartDataSource*>(&source);
  Qel::CPtr<IProject> project = batch->GetProject();
  for (int i = 0; i < references.GetSize(); ++i) {
    if (!TakesPart(*references[i], batch)) continue;
    Qel::CPtr<Qel::IObject> object;
    if (part && !resolve) {
      if (i < part->GetObjects().GetSize()) object = part->GetObjects()[i];
    } else {
      object = references[i]->Resolve(project.Get());
    }
    auto* item = dynamic_cast<IBatchItem*>(object.Get());
    if (item && !item->IsDeleted()) objects.Add(object);
  }
  return objects;
}

// One potential-writer lock per distinct object, taken together in the engine's fixed order.
class CDropLocks {
public:
  void Add(Qel::IObject* object) {
    if (object && m_seen.insert(object).second) m_objects.Add(Qel::CPtr<Qel::IObject>(object));
  }
  void Lock() { m_locks = std::make_unique<CSyncPotentialWriterEx>(m_objects, 1); }

private:
  std::unordered_set<Qel::IObject*> m_seen{31};
  Qel::CArray<Qel::CPtr<Qel::IObject>> m_objects;
  std::unique_ptr<CSyncPotentialWriterEx> m_locks;
};

// The dropped objects of one drop, resolved in the batch's project and sorted into documents and pages, with a
// lock on every document involved (each dropped document, the document of each dropped page) for as long as
// the drop lasts. ownBatchOnly leaves out objects of other batches; loosePagesAsPages takes a loose page of the
// batch as its page rather than as a document.
struct TDroppedParts {
  TDroppedParts(CPersistentObjectDataSource& source, IBatch* batch, bool ownBatchOnly, IDocument* held = nullptr,
                bool loosePagesAsPages = false) {
    locks.Add(held);
    for (const auto& object : DroppedObjects(source, batch, true)) {
      if (ownBatchOnly && dynamic_cast<IBatchItem*>(object.Get())->GetBatch().Get() != batch) continue;
      if (auto* document = dynamic_cast<IDocument*>(object.Get())) {
        locks.Add(document);
        if (loosePagesAsPages && document->GetBatch().Get() == batch && IsLoosePage(document))
          pages.Add(document->GetPages()->GetAt(0));
        else
          documents.Add(Qel::CPtr<IDocument>(document));
        continue;
      }
      auto* page = dynamic_cast<IPage*>(object.Get());
      if (!page) Qel::GenerateInternalError();
      locks.Add(page->GetDocument().Get());
      pages.Add(Qel::CPtr<IPage>(page));
    }
    locks.Lock();
  }
  CDropLocks locks;
  Qel::CArray<Qel::CPtr<IDocument>> documents;
  Qel::CArray<Qel::CPtr<IPage>> pages;
};

bool QueryCanModify(CTreeItem* item, const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects) {
  if (objects.IsEmpty()) return true;
  CExplorerFrame* frame = FindExplorerFrame(item->GetView());
  return !frame || frame->QueryCanModifyObjects(objects);
}

// A new document at the end of the batch holding the pages, named after the first; none is left behind when
// the pages cannot be moved into it.
Qel::CPtr<IDocument> NewDocumentOfPages(IBatchDocuments* collection, const Qel::CArray<Qel::CPtr<IPage>>& pages) {
  Qel::CPtr<IDocument> created = collection->AddNew(pages[0]->GetName());
  if (!created) Qel::GenerateInternalError();
  try {
    created->InsertPages(pages, -1);
  } catch (const Qel::CException&) {
    collection->DeleteDocuments({created});
    throw;
  }
  return created;
}

// Objects dropped between the rows of a grid that is not sorted by number would not land where they are shown;
// files take no place in the order.
bool RefusesDropBetweenRows(CTreeItem* item, CBaseDataSource* source) {
  return !dynamic_cast<CFileDataSource*>(source) && !IsGridInDropOrder(item);
}

// The list rows' drop target: the item's answer without the insertion mark where the drop would be refused.
void ClearRefusedMark(CTreeItem* item, CBaseDataSource* source, int& row, int& mode) {
  if (!RefusesDropBetweenRows(item, source)) return;
  row = -1;
  mode = 0;
}

// Says so when the list rows refuse the drop.
bool RefuseDropBetweenRows(CTreeItem* item, CBaseDataSource* source) {
  if (!RefusesDropBetweenRows(item, source)) return false;
  Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_CANT_DROP_TO_SORTED_LIST"), Qel::MB_OK);
  return true;
}

QWidget* TopLevelOf(CTreeItem* item) {
  CMultiSelTreeView* view = item->GetView();
  return view && view->IsWindow() ? view->GetSafeHwnd()->window() : nullptr;
}

// Adds the files to the batch (or to a document of it) as every front end does; a task explorer adds in the
// foreground.
void AddDroppedFiles(CTreeItem* item, IBatch* batch, IDocument* target, CFileDataSource& files) {
  Qel::CArray<Qel::CUnicodeString> names;
  files.GetFileNames(names);
  QStringList list;
  for (const Qel::CUnicodeString& name : names) list << name.Q();
  IBatchEditor* editor = FindBatchEditor(item->GetView());
  BatchExplorer::CAddImagesRequest request;
  request.owner = TopLevelOf(item);
  request.target = target;
  request.foreground = editor && editor->IsTaskExplorer();
  BatchExplorer::AddImagesToBatch(*batch, list, request);
}

}  // namespace

// ---- onto a batch

namespace {

int EffectOnBatch(Qel::IObject* object, IBatch* batch, Wex::DWORD keyState) {
  if (auto* document = dynamic_cast<IDocument*>(object)) {
    if (document->GetBatch().Get() != batch)
      return (keyState & Wex::MK_CONTROL) ? Wex::DROPEFFECT_COPY : Wex::DROPEFFECT_MOVE;
    // The last document is where the drop would put it already.
    return document->GetIndex() == batch->GetDocuments()->GetCount() - 1 ? 0 : int(Wex::DROPEFFECT_MOVE);
  }
  if (auto* page = dynamic_cast<IPage*>(object)) return page->GetBatch().Get() == batch ? int(Wex::DROPEFFECT_MOVE) : 0;
  return 0;
}

}  // namespace

void CBatchItem::GetDropTarget(CBaseDataSource* source, Qel::CPoint, Wex::DWORD keyState, Wex::DWORD& effect, int& row,
                               int& mode) {
  effect = 0;
  row = -1;
  mode = 0;
  IBatch* batch = GetBatch();
  if (batch->IsDeleted()) return;
  if (auto* objects = dynamic_cast<CPersistentObjectDataSource*>(source)) {
    for (const auto& object : DroppedObjects(*objects, batch, false))
      if ((effect = Wex::DWORD(EffectOnBatch(object.Get(), batch, keyState))) != 0) break;
  } else if (auto* files = dynamic_cast<CFileDataSource*>(source); files && files->HasData()) {
    effect = files->GetDropEffects(keyState);
  }
  if (effect != 0) {
    row = GetView() ? GetView()->FindItemRow(this) : -1;
    mode = 4;
  }
}

void CBatchItem::Drop(CBaseDataSource* source, Qel::CPoint, Wex::DWORD effect) {
  IBatch* batch = GetBatch();
  if (auto* files = dynamic_cast<CFileDataSource*>(source)) {
    AddDroppedFiles(this, batch, nullptr, *files);
    return;
  }
  auto* objects = dynamic_cast<CPersistentObjectDataSource*>(source);
  if (!objects) return;
  const Qel::CPtr<IBatch> held(batch);
  const TDroppedParts dropped(*objects, batch, false);
  Qel::CArray<Qel::CPtr<IDocument>> own, foreign;
  Qel::CPtr<IBatchDocuments> collection = batch->GetDocuments();
  Qel::CArray<Qel::CPtr<Qel::IObject>> query;
  for (const auto& document : dropped.documents) {
    (document->GetBatch().Get() == batch ? own : foreign).Add(document);
    query.Add(Qel::CPtr<Qel::IObject>(document.Get()));
  }
  Qel::CArray<Qel::CPtr<IPage>> regroup;
  for (const auto& page : dropped.pages)
    if (page->GetBatch().Get() == batch) {
      regroup.Add(page);
      query.Add(Qel::CPtr<Qel::IObject>(page.Get()));
    }
  // Everything the drop changes is asked about first, the batch's own documents and the documents taken from
  // other batches included: a refusal leaves every batch as it was.
  if (!QueryCanModify(this, query)) return;
  for (const auto& document : own) {
    const int last = collection->GetCount() - 1;
    if (document->GetIndex() != last) collection->MoveTo(document.Get(), last);
  }
  if (!regroup.IsEmpty()) {
    NewDocumentOfPages(collection.Get(), regroup);
  }
  if (!foreign.IsEmpty()) {
    const bool move = effect != Wex::DROPEFFECT_COPY;
    const Qel::CUnicodeString caption =
        Qel::GetMessageText(move ? "MSG_SH_MOVING_DOCUMENTS" : "MSG_SH_COPYING_DOCUMENTS");
    CBatchProcess process(Qel::GetMessageText("MSG_SH_DOCUMENT_PROCESS_PROGRESS"), caption, caption);
    batch->TransferDocuments(foreign, move, &process, nullptr);
    process.Finish(true);
  }
}

namespace {

// A drop of documents or pages on the empty area below a batch grid's rows goes to the end of the batch.
bool RefusesSortedDrop(CBatchListItem* item, CBaseDataSource* source) {
  if (dynamic_cast<CFileDataSource*>(source)) return false;
  CMultiSelTreeView* view = item->GetView();
  if (view && view->FindItemRow(item) != -1) return false;
  return !IsGridInDropOrder(item);
}

}  // namespace

void CBatchListItem::GetDropTarget(CBaseDataSource* source, Qel::CPoint point, Wex::DWORD keyState, Wex::DWORD& effect,
                                   int& row, int& mode) {
  CBatchItem::GetDropTarget(source, point, keyState, effect, row, mode);
  if (RefusesSortedDrop(this, source)) {
    row = -1;
    mode = 0;
  }
}

void CBatchListItem::Drop(CBaseDataSource* source, Qel::CPoint point, Wex::DWORD effect) {
  if (RefusesSortedDrop(this, source)) {
    Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_CANT_DROP_TO_SORTED_LIST"), Qel::MB_OK);
    return;
  }
  CBatchItem::Drop(source, point, effect);
}

// ---- onto a page

void CPageItem::GetDropTarget(CBaseDataSource* source, Qel::CPoint, Wex::DWORD keyState, Wex::DWORD& effect, int& row,
                              int& mode) {
  effect = 0;
  row = -1;
  mode = 0;
  IPage* target = GetPage();
  Qel::CPtr<IBatch> batch = target->GetBatch();
  Qel::CPtr<IDocument> document = target->GetDocument();
  if (!batch || !document || target->IsDeleted()) return;
  CMultiSelTreeView* view = GetView();
  if (auto* part = dynamic_cast<CBatchPartDataSource*>(source)) {
    for (const auto& object : DroppedObjects(*part, batch.Get(), false)) {
      auto* item = dynamic_cast<IBatchItem*>(object.Get());
      if (item->GetBatch().Get() != batch.Get()) continue;
      bool answers = false;
      if (auto* dropped = dynamic_cast<IDocument*>(object.Get())) {
        answers = dropped != document.Get();
      } else if (auto* page = dynamic_cast<IPage*>(object.Get())) {
        // The page itself and the one right after it would stay where they are.
        answers = page->GetDocument().Get() != document.Get() ||
                  (page != target && page->GetIndex() != target->GetIndex() + 1);
      }
      if (answers) {
        effect = Wex::DROPEFFECT_MOVE;
        row = view ? view->FindItemRow(this) : -1;
        mode = 2;
        return;
      }
    }
    return;
  }
  if (auto* files = dynamic_cast<CFileDataSource*>(source); files && files->HasData()) {
    effect = files->GetDropEffects(keyState);
    if (effect == 0) return;
    // The images go to the end of the page's document.
    row = view && GetParent() ? view->FindItemRow(GetParent()) : -1;
    mode = 4;
  }
}

void CPageItem::Drop(CBaseDataSource* source, Qel::CPoint, Wex::DWORD) {
  IPage* target = GetPage();
  Qel::CPtr<IBatch> batch = target->GetBatch();
  Qel::CPtr<IDocument> document = target->GetDocument();
  if (!batch || !document) Qel::GenerateInternalError();
  if (auto* files = dynamic_cast<CFileDataSource*>(source)) {
    AddDroppedFiles(this, batch.Get(), document.Get(), *files);
    return;
  }
  auto* objects = dynamic_cast<CPersistentObjectDataSource*>(source);
  if (!objects) return;
  const Qel::CPtr<IPage> held(target);
  // The page's document is held for the whole drop, whatever is dropped.
  const TDroppedParts dropped(*objects, batch.Get(), true, document.Get());
  Qel::CArray<Qel::CPtr<IPage>> moveIn, place;
  Qel::CArray<Qel::CPtr<Qel::IObject>> query;
  for (const auto& other : dropped.documents) {
    if (other.Get() == document.Get()) continue;
    Qel::CPtr<IDocumentPages> its = other->GetPages();
    for (int i = 0; i < its->GetCount(); ++i) moveIn.Add(its->GetAt(i));
    query.Add(Qel::CPtr<Qel::IObject>(other.Get()));
  }
  for (const auto& page : dropped.pages) {
    if (page->GetDocument().Get() != document.Get()) {
      moveIn.Add(page);
      query.Add(Qel::CPtr<Qel::IObject>(page.Get()));
    }
    place.Add(page);
  }
  if (!QueryCanModify(this, query)) return;
  int position = target->GetIndex();
  if (!moveIn.IsEmpty()) document->InsertPages(moveIn, -1);
  Qel::CPtr<IDocumentPages> targetPages = document->GetPages();
  for (const auto& page : place) {
    if (page->GetIndex() > position) ++position;
    targetPages->MoveTo(page.Get(), position);
  }
}

void CPageListItem::GetDropTarget(CBaseDataSource* source, Qel::CPoint point, Wex::DWORD keyState, Wex::DWORD& effect,
                                  int& row, int& mode) {
  CPageItem::GetDropTarget(source, point, keyState, effect, row, mode);
  ClearRefusedMark(this, source, row, mode);
}

void CPageListItem::Drop(CBaseDataSource* source, Qel::CPoint point, Wex::DWORD effect) {
  if (!RefuseDropBetweenRows(this, source)) CPageItem::Drop(source, point, effect);
}

// ---- onto a document

namespace {

bool InLowerHalf(CTreeItem* item, Qel::CPoint point) {
  CMultiSelTreeView* view = item->GetView();
  const int row = view ? view->FindItemRow(item) : -1;
  if (row == -1) return false;
  const Qel::CRect cell = view->GetCellRect(row);
  return point.y >= (cell.top + cell.bottom) / 2;
}

bool IsFirstPageOf(IPage* page, IDocument* document) {
  const Qel::CPtr<IDocumentPages> pages = document->GetPages();
  return pages->GetCount() > 0 && pages->GetAt(0).Get() == page;
}

}  // namespace

void CDocumentItem::GetDropTarget(CBaseDataSource* source, Qel::CPoint point, Wex::DWORD keyState, Wex::DWORD& effect,
                                  int& row, int& mode) {
  effect = 0;
  row = -1;
  mode = 0;
  IDocument* target = GetDocument();
  const Qel::CPtr<IBatch> batch = target->GetBatch();
  if (!batch || target->IsDeleted()) return;
  CMultiSelTreeView* view = GetView();
  const int ownRow = view ? view->FindItemRow(this) : -1;
  if (auto* part = dynamic_cast<CBatchPartDataSource*>(source)) {
    const bool lower = InLowerHalf(this, point);
    for (const auto& object : DroppedObjects(*part, batch.Get(), false)) {
      if (auto* document = dynamic_cast<IDocument*>(object.Get())) {
        if (document == target) continue;
        if (document->GetBatch().Get() != batch.Get()) {
          effect = (keyState & Wex::MK_CONTROL) ? Wex::DROPEFFECT_COPY : Wex::DROPEFFECT_MOVE;
          mode = 1;
        } else if (lower) {
          effect = Wex::DROPEFFECT_LINK;
          mode = 3;
        } else {
          effect = Wex::DROPEFFECT_MOVE;
          // The line shows where the document lands: below this one when it comes from above.
          mode = document->GetIndex() < target->GetIndex() ? 2 : 1;
        }
      } else if (auto* page = dynamic_cast<IPage*>(object.Get())) {
        if (page->GetBatch().Get() != batch.Get()) continue;
        if (!lower) {
          effect = Wex::DROPEFFECT_MOVE;
          mode = 1;
        } else {
          // The first page merged into its own document stays where it is.
          if (IsFirstPageOf(page, target)) continue;
          effect = Wex::DROPEFFECT_LINK;
          mode = 3;
        }
      } else {
        continue;
      }
      row = ownRow;
      return;
    }
    return;
  }
  if (auto* files = dynamic_cast<CFileDataSource*>(source); files && files->HasData()) {
    effect = files->GetDropEffects(keyState);
    if (effect == 0) return;
    row = ownRow;
    mode = 4;
  }
}

void CDocumentItem::Drop(CBaseDataSource* source, Qel::CPoint point, Wex::DWORD effect) {
  IDocument* target = GetDocument();
  const Qel::CPtr<IBatch> batch = target->GetBatch();
  if (!batch) Qel::GenerateInternalError();
  if (auto* files = dynamic_cast<CFileDataSource*>(source)) {
    AddDroppedFiles(this, batch.Get(), target, *files);
    return;
  }
  auto* objects = dynamic_cast<CPersistentObjectDataSource*>(source);
  if (!objects) return;
  const Qel::CPtr<IDocument> held(target);
  const bool lower = InLowerHalf(this, point);
  const bool expanded = !IsCollapsed();
  // This document is held for the whole drop, whatever is dropped. Over the lower half a loose page merges as
  // the page it is.
  const TDroppedParts dropped(*objects, batch.Get(), false, target, lower);
  Qel::CArray<Qel::CPtr<IDocument>> reorder, foreign;
  Qel::CArray<Qel::CPtr<IPage>> merge, first, regroup;
  Qel::CArray<Qel::CPtr<Qel::IObject>> query;
  for (const auto& document : dropped.documents) {
    if (document.Get() == target) continue;
    query.Add(Qel::CPtr<Qel::IObject>(document.Get()));
    if (document->GetBatch().Get() != batch.Get()) {
      foreign.Add(document);
    } else if (lower) {
      const Qel::CPtr<IDocumentPages> pages = document->GetPages();
      for (int i = 0; i < pages->GetCount(); ++i) merge.Add(pages->GetAt(i));
    } else {
      reorder.Add(document);
    }
  }
  for (const auto& page : dropped.pages) {
    if (page->GetBatch().Get() != batch.Get()) continue;
    if (!lower) {
      regroup.Add(page);
      query.Add(Qel::CPtr<Qel::IObject>(page.Get()));
    } else if (page->GetDocument().Get() != target) {
      merge.Add(page);
      query.Add(Qel::CPtr<Qel::IObject>(page.Get()));
      if (expanded) first.Add(page);
    } else if (!IsFirstPageOf(page.Get(), target)) {
      first.Add(page);
    }
  }
  // Everything the drop changes is asked about first, the documents it re-orders and those it takes from other
  // batches included: a refusal leaves every batch as it was.
  if (!QueryCanModify(this, query)) return;
  const Qel::CPtr<IBatchDocuments> collection = batch->GetDocuments();
  // Each document lands next to the previous one: the first takes this document's place.
  Qel::CPtr<IDocument> anchor(target);
  for (const auto& document : reorder) {
    const int at = anchor->GetIndex();
    const int index = anchor.Get() == target || document->GetIndex() < at ? at : at + 1;
    collection->MoveTo(document.Get(), index);
    anchor = document;
  }
  if (!regroup.IsEmpty()) {
    Qel::CPtr<IDocument> created = NewDocumentOfPages(collection.Get(), regroup);
    // Just before the anchor.
    collection->MoveTo(created.Get(), anchor->GetIndex());
    anchor = created;
  }
  const Qel::CPtr<IDocumentPages> ownPages = target->GetPages();
  if (!merge.IsEmpty()) target->InsertPages(merge, expanded ? 0 : ownPages->GetCount());
  for (int i = 0; i < first.GetSize(); ++i) ownPages->MovePage(first[i].Get(), i);
  if (!foreign.IsEmpty()) {
    const bool move = effect != Wex::DROPEFFECT_COPY;
    const Qel::CUnicodeString caption =
        Qel::GetMessageText(move ? "MSG_SH_MOVING_DOCUMENTS" : "MSG_SH_COPYING_DOCUMENTS");
    CBatchProcess process(Qel::GetMessageText("MSG_SH_DOCUMENT_PROCESS_PROGRESS"), caption, caption);
    batch->TransferDocuments(foreign, move, &process, anchor.Get());
    process.Finish(true);
  }
}

void CDocumentListItem::GetDropTarget(CBaseDataSource* source, Qel::CPoint point, Wex::DWORD keyState,
                                      Wex::DWORD& effect, int& row, int& mode) {
  CDocumentItem::GetDropTarget(source, point, keyState, effect, row, mode);
  ClearRefusedMark(this, source, row, mode);
}

void CDocumentListItem::Drop(CBaseDataSource* source, Qel::CPoint point, Wex::DWORD effect) {
  if (!RefuseDropBetweenRows(this, source)) CDocumentItem::Drop(source, point, effect);
}
