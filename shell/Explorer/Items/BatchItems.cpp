/*
 * Presents a project's batches, and the documents under each, as tree items and list rows, and
 * carries out opening, renaming and deleting batches. A collection item hands itself to a notify
 * processor over the engine collection it shows, and fills itself through the virtual
 * CreateChildItem, so the list variants get list rows from the same PopulateChildren. The text and
 * the sort key of a batch cell both try CountedDocuments first and turn to their own switch when
 * it answers -1. When an engine call throws, IsServerAway separates an outage from the batch's own
 * error: the cell then falls back on its remembered text, the sort key on an empty one. Work that
 * must not run inside the current event is put off with a zero timer.
 */
#include "Explorer/Items/BatchItems.h"

#include "EngineSync.h"
#include "Explorer/Items/DocumentItems.h"
#include "Explorer/Items/SuperGridView.h"
#include "Services/ApplicationServices.h"
#include "Services/ShellSettings.h"
#include "QelError.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "Views/MultiSelTreeView.h"

#include <QCoreApplication>
#include <QTimer>
#include <memory>
#include <utility>

using namespace FormsController;

int GetCurrentItemKind(CTreeItem* item) {
  CMultiSelTreeView* view = item->GetView();
  if (!view) return 0;
  // Menus are asked for only in explorer views, which know the kind of their selection.
  auto* explorer = dynamic_cast<CExplorerView*>(view);
  // An item in no view is allowed and gives 0; a view that is not an explorer view is an internal
  // error.
  if (!explorer) Qel::GenerateInternalError();
  return explorer->GetCurrentKind();
}

// ---- CBatchesItem

CBatchesItem::CBatchesItem(IProjectBatches* batches) : CObjectItem(batches), m_batches(batches) {
  if (!batches) Qel::GenerateInternalError();
  m_processor = new CCollectionNotifyProcessor<IBatch>(batches, this);
}

CBatchesItem::~CBatchesItem() {
  // The processor was given this item as its target, so it is let go before the children are taken
  // down.
  m_processor = nullptr;
  Collapse();
}

Qel::CUnicodeString CBatchesItem::GetItemText() { return Qel::GetMessageText("MSG_SH_BATCHES"); }

void CBatchesItem::GetImage(TItemImage& image) {
  image.bitmap = "IDB_PM_PROJECT_TREE_ITEMS";
  image.mask = "IDB_PM_PROJECT_TREE_ITEMS_MASK";
  image.index = 1;
  image.listFlags = 8;
  image.blended = false;
}

// Adds without clearing first, unlike CBatchItem::PopulateChildren, so a second call on a filled
// item would list the batches twice.
void CBatchesItem::PopulateChildren() {
  for (int i = 0; i < m_batches->GetCount(); ++i) AddChild(CreateChildItem(m_batches->GetAt(i).Get()));
}

const char* CBatchesItem::GetContextMenuName() {
  // Any kind but a batch gets the collection's menu, including the 0 of an item without a view.
  return GetCurrentItemKind(this) == OIK_Batch ? "IDR_PM_BATCH_LOCAL" : "IDR_PM_BATCHES_LOCAL";
}

std::unique_ptr<CTreeItem> CBatchesItem::CreateChildItem(Qel::IObject* object) {
  auto* batch = dynamic_cast<IBatch*>(object);
  // The cast also gives null for a null object, so that ends here too.
  if (!batch) Qel::GenerateInternalError();
  return std::make_unique<CBatchItem>(batch);
}

// ---- CBatchItem

CBatchItem::CBatchItem(IBatch* batch) : CObjectItem(batch), m_batch(batch) {
  if (!batch) Qel::GenerateInternalError();
  m_documents = batch->GetDocuments();
  if (!m_documents) Qel::GenerateInternalError();
  m_processor = new CCollectionNotifyProcessor<IDocument>(m_documents.Get(), this);
}

CBatchItem::~CBatchItem() {
  // The processor has to hear of the deletion while it is still held, hence before the pointer is
  // cleared.
  if (m_batch->IsDeleted()) m_processor->OnSourceDeleted();
  m_processor = nullptr;
  Collapse();
}

void CBatchItem::Open() {
  // The timer captures this counted pointer and not the item, so the batch object stays valid even
  // if the item is destroyed before the timer fires.
  const Qel::CPtr<FormsController::IBatch> batch = m_batch;
  QTimer::singleShot(0, qApp, [batch] {
    IMainFrameAccess* frame = GetMainFrameAccess();
    // Both are tested when the timer fires, not when it is set: the batch may have been deleted in
    // between.
    if (!frame || batch->IsDeleted()) return;
    try {
      frame->OpenBatch(batch.Get());
    } catch (const Qel::CException& e) {
      // The handler runs straight from Qt's event loop, which exceptions must not pass through, so
      // the error is shown here.
      e.Warning();
    }
  });
}

void CBatchItem::Rename(const Qel::CUnicodeString& text) {
  Qel::CUnicodeString name = text;
  name.Trim();
  if (name.IsEmpty()) {
    Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_EMPTY_BATCH_NAME"), Qel::MB_OK);
    // Refused before the writer is made, so an empty name starts no write.
    return;
  }
  CSyncWriter writer(m_batch.Get());
  m_batch->SetName(name);
  // Reached only when SetName did not throw; otherwise the writer is destroyed without a commit.
  writer.CommitWrite();
}

bool CBatchItem::CanDelete(CTreeItem* item) {
  static Qel::CSetup<bool> canDeleteData("Shell\\Options", "CanDeleteData", true);
  if (!canDeleteData.Get()) return false;
  auto* object = dynamic_cast<CObjectItem*>(item);
  // It is the item passed in that decides, not this one: a document selected among batches answers
  // false.
  return object && dynamic_cast<IBatch*>(object->GetKeyObject());
}

// Works in two passes: the first sorts the selection and touches no batch, the second deletes. An
// internal error in the first pass therefore leaves every batch in place. With three batches
// selected and one locked by someone else, two are deleted and one message follows.
void CBatchItem::Delete(const Qel::CArray<CTreeItem*>& items) {
  Qel::CArray<Qel::CPtr<IBatch>> batches;
  Qel::CPtr<IProjectBatches> collection;
  bool lockedMet = false;
  for (CTreeItem* item : items) {
    auto* object = dynamic_cast<CObjectItem*>(item);
    auto* batch = object ? dynamic_cast<IBatch*>(object->GetKeyObject()) : nullptr;
    if (!batch) continue;
    // Only a lock of another holder keeps a batch: our own reading of it does not.
    if (batch->IsLockedForAccess(true)) {
      lockedMet = true;
      continue;
    }
    Qel::CPtr<IProjectBatches> parent(dynamic_cast<IProjectBatches*>(batch->GetOwner().Get()));
    if (!parent) Qel::GenerateInternalError();
    // The first batch sets the collection, and the rest must belong to the same one, because a
    // single collection does all the deleting below.
    if (!collection)
      collection = parent;
    else if (collection.Get() != parent.Get())
      Qel::GenerateInternalError();
    // The counted pointer keeps the batch alive for the second pass, which no longer looks at the
    // items.
    batches.push_back(Qel::CPtr<IBatch>(batch));
  }
  // A batch already deleted by now, such as one listed twice, is passed over. With nothing
  // collected the collection is null, but the loop does not run either.
  for (const auto& batch : batches)
    if (!batch->IsDeleted()) collection->DeleteBatch(batch.Get());
  if (lockedMet) Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_CANT_DELETE_LOCKED_BATCH"), Qel::MB_OK);
}

void CBatchItem::GetImage(TItemImage& image) {
  auto* parent = dynamic_cast<IProjectBatches*>(m_batch->GetOwner().Get());
  image.bitmap = "IDB_PM_PROJECT_TREE_32";
  image.mask = "IDB_PM_PROJECT_TREE_MASK";
  image.index = parent && parent->IsTestBatches() ? 17 : 16;
  image.listFlags = 32;
  image.blended = false;
}

// Old children are removed from the end first, so calling this again rebuilds the list instead of
// doubling it. Documents that ShowsChildObject turns down get no item, so a batch whose
// HasChildren is true can still end up with none.
void CBatchItem::PopulateChildren() {
  while (CTreeItem* last = GetLastChild()) DeleteChild(last);
  for (int i = 0; i < m_documents->GetCount(); ++i) {
    Qel::CPtr<IDocument> document = m_documents->GetAt(i);
    if (ShowsChildObject(document.Get())) AddChild(CreateChildItem(document.Get()));
  }
}

const char* CBatchItem::GetContextMenuName() {
  return GetCurrentItemKind(this) == OIK_Batch ? "IDR_PM_BATCH_LOCAL" : "IDR_PM_DOCUMENT_LOCAL";
}

std::unique_ptr<CTreeItem> CBatchItem::CreateChildItem(Qel::IObject* object) {
  auto* document = dynamic_cast<IDocument*>(object);
  if (!document) Qel::GenerateInternalError();
  return std::make_unique<CDocumentItem>(document);
}

// ---- list variants

std::unique_ptr<CTreeItem> CBatchesListItem::CreateChildItem(Qel::IObject* object) {
  auto* batch = dynamic_cast<IBatch*>(object);
  if (!batch) Qel::GenerateInternalError();
  return std::make_unique<CBatchListItem>(batch);
}

CListColumns& CBatchesListItem::GetColumns() { return *GetShellSettings().m_batchesColumns; }

CListColumns& CBatchListItem::GetColumns() {
  auto* grid = dynamic_cast<CSuperGridView*>(GetView());
  if (!grid) Qel::GenerateInternalError();
  // As the root, this row stands for the whole grid and takes the view's own table; as an ordinary
  // row it takes the table the grid is using.
  if (grid->GetRootItem() == this) return grid->GetViewColumns();
  return grid->GetColumns();
}

std::unique_ptr<CTreeItem> CBatchListItem::CreateChildItem(Qel::IObject* object) {
  auto* document = dynamic_cast<IDocument*>(object);
  if (!document) Qel::GenerateInternalError();
  return std::make_unique<CDocumentListItem>(document);
}

namespace {
// These numbers arrive as columnId when a cell is drawn and as predefinedId when it is sorted. A
// column added here needs a case in BatchColumnText, or its cells stay empty, and one in
// GetSortKey unless the base class's key will do.
enum {
  BC_Name = 0,
  BC_Number = 1,
  BC_Documents = 2,
  BC_Pages = 3,
  BC_Analyzed = 4,
  BC_Assembled = 5,
  BC_Read = 6,
  BC_Verified = 7,
  BC_Exported = 8,
  BC_ProcessNotes = 9,
  BC_Comment = 10,
  BC_Type = 11,
  BC_Confidence = 12,
  BC_Priority = 13,
  BC_BatchId = 14,
};

// The documents of the batch that a share column counts; -1 for the other columns.
int CountedDocuments(IBatch* batch, int columnId) {
  switch (columnId) {
  case BC_Analyzed:
    return batch->GetAnalyzedCount();
  case BC_Assembled:
    return batch->GetAssembledCount();
  case BC_Read:
    return batch->GetRecognizedCount();
  case BC_Verified:
    return batch->GetVerifiedCount();
  case BC_Exported:
    return batch->GetExportedCount();
  default:
    return -1;
  }
}

// Looks the type up by identifier; the text is empty when there is no project, no type list or no
// type with that identifier.
Qel::CUnicodeString BatchTypeName(IBatch* batch) {
  const int64_t id = batch->GetBatchType();
  Qel::CPtr<IProject> project = batch->GetProject();
  Qel::CPtr<IBatchTypes> types = project ? project->GetBatchTypes() : nullptr;
  if (!types) return {};
  for (int i = 0; i < types->GetCount(); ++i)
    if (types->GetAt(i)->GetId() == id) return types->GetAt(i)->GetName();
  return {};
}

}  // namespace

Qel::CUnicodeString FormatShareOfDocuments(int n, int d) {
  const int p = GetCharacterLevelPercent(n, d);
  // At either end the percentage already tells the count, so 0 of 5 reads "0%" and 5 of 5 "100%",
  // while 2 of 5 reads "40% (2)".
  if (p == 0 || p == 100) return QStringLiteral("%1%").arg(p);
  return QStringLiteral("%1% (%2)").arg(p).arg(n);
}

namespace {

Qel::CUnicodeString BatchColumnText(IBatch* batch, int columnId) {
  const int counted = CountedDocuments(batch, columnId);
  // Zero is a real count and is formatted as a share; only -1 goes on to the switch.
  if (counted >= 0) return FormatShareOfDocuments(counted, batch->GetDocumentCount());
  switch (columnId) {
  case BC_Name:
    return batch->GetName();
  case BC_Number:
    // The index counts from 0, so the first batch shows 1.
    return QString::number(batch->GetIndex() + 1);
  case BC_Documents:
    return QString::number(batch->GetDocumentCount());
  case BC_Pages:
    return QString::number(batch->GetPageCount());
  case BC_ProcessNotes:
    return batch->GetProcessNotes();
  case BC_Comment:
    return batch->GetComment();
  case BC_Type:
    return BatchTypeName(batch);
  case BC_Confidence: {
    const int total = batch->GetRecognizedCharCount();
    // The level is the part that needs no verification: with 200 recognized characters and 10 to
    // verify, 190 of 200.
    return FormatCharacterLevel(Qel::GetMessageText("MSG_SH_CONFIDENCE_LEVEL"),
                                total - batch->GetCharsForVerificationCount(), total);
  }
  case BC_Priority:
    return GetTaskPriorityName(batch->GetPriority());
  case BC_BatchId:
    return QString::number(batch->GetId());
  default:
    return {};
  }
}

// The server cannot answer now: lost, silent, given up, or busy with a call that waits. Every cell meets the same
// error while it lasts; none of it is the batch's own.
bool IsServerAway(const Qel::CException& e, bool& tell) {
  const auto* error = dynamic_cast<const Qel::CError*>(&e);
  if (!error) return false;
  // From here on tell is set for any CError, outage or not, and for other exceptions it is left
  // alone, so callers read it only after a true result.
  const QString key = error->Key().Q();
  // A busy store answers the call that waits, which tells its own outcome.
  tell = key != u"ERR_EN_SERVER_BUSY";
  return key == u"ERR_EN_SERVER_OFFLINE" || key == u"ERR_EN_SERVER_NO_ANSWER" ||
         key == u"ERR_EN_SERVER_WAIT_GIVEN_UP" || key == u"ERR_EN_SERVER_BUSY";
}

// Told once the drawing is over (a box shown from inside it would draw the list again under it), once for every
// cell that met it; the outage's own error is told once for the whole outage.
void TellAfterDrawing(const Qel::CException& e) {
  static bool pending = false;
  // If twenty cells fail in one drawing, the first queues the message and the other nineteen
  // return here.
  if (std::exchange(pending, true)) return;
  // The caught exception ends with its handler, before the timer fires, so a clone is kept for it.
  std::shared_ptr<Qel::CException> error(e.Clone());
  QTimer::singleShot(0, qApp, [error] {
    // Cleared before the box opens, so an error met while it is up can queue a message of its own.
    pending = false;
    error->Warning();
  });
}

}  // namespace

Qel::CUnicodeString CBatchListItem::GetColumnText(int columnId) {
  if (IsObjectDeleted()) return {};
  try {
    Qel::CUnicodeString text = BatchColumnText(GetBatch(), columnId);
    // Remembered only after the whole text was obtained, so a failed call never overwrites the
    // last good one.
    m_shown[columnId] = text;
    return text;
  } catch (const Qel::CException& e) {
    bool tell = false;
    // The batch's own error becomes the cell's text but is not remembered as shown.
    if (!IsServerAway(e, tell)) return e.GetMessageText();
    if (tell) TellAfterDrawing(e);
    const auto shown = m_shown.find(columnId);
    return shown == m_shown.end() ? Qel::CUnicodeString() : shown->second;
  }
}

TCellSortKey CBatchListItem::GetSortKey(const CListColumn& column) {
  if (!column.predefined) Qel::GenerateInternalError();
  IBatch* batch = GetBatch();
  TCellSortKey key;
  try {
    const int counted = CountedDocuments(batch, column.predefinedId);
    if (counted >= 0) {
      // Sorted by the fraction and not by the cell's text, in which "100%" would come before "40%
      // (2)".
      key.text = OrderedFractionText(counted, batch->GetDocumentCount());
      return key;
    }
    switch (column.predefinedId) {
    case BC_Number:
      key.text = OrderedNumberText(batch->GetIndex());
      break;
    case BC_Documents:
      key.text = OrderedNumberText(batch->GetDocumentCount());
      break;
    case BC_Pages:
      key.text = OrderedNumberText(batch->GetPageCount());
      break;
    case BC_BatchId:
      key.text = OrderedNumberText(batch->GetId());
      break;
    case BC_Confidence: {
      const int total = batch->GetRecognizedCharCount();
      key.text = OrderedFractionText(total - batch->GetCharsForVerificationCount(), total);
      break;
    }
    // Ascending puts the highest priority first.
    case BC_Priority:
      // Priority 5 becomes -5 and sorts before priority 1, which becomes -1. Widening comes before
      // the negation, so even the smallest 32-bit value can be negated without overflow.
      key.text = OrderedNumberText(-int64_t(batch->GetPriority()));
      break;
    default:
      // Name, notes, comment and type have no numeric order here and use the list item's general
      // key.
      return CListItem::GetSortKey(column);
    }
  } catch (const Qel::CException& e) {
    // Without the server the row keeps no order of its own; the cells tell nothing of the outage either.
    bool tell = false;
    // An error of the batch's own sorts by its message, the same text its cell shows; in an outage
    // the key keeps its empty text.
    if (!IsServerAway(e, tell)) key.text = e.GetMessageText();
  }
  return key;
}
