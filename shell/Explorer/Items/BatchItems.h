#pragma once
// The project's batch collection and its batches as explorer items: the batches follow the engine's collection,
// a batch can be renamed and deleted (never while someone else holds it).

#include "Services/ObjectTexts.h"
#include "EngineObjects.h"
#include "Explorer/Base/CollectionNotifyProcessor.h"
#include "Services/ListItem.h"
#include "Views/ObjectItem.h"

#include <map>

class CBatchesItem : public CObjectItem {
public:
  explicit CBatchesItem(FormsController::IProjectBatches* batches);
  ~CBatchesItem() override;

  Qel::CUnicodeString GetItemText() override;
  void GetImage(TItemImage& image) override;
  bool HasChildren() override { return m_batches->GetCount() > 0; }
  void PopulateChildren() override;
  TObjectItemKind GetKind() override { return OIK_Batches; }
  // The batch menu while batches are selected, the collection's own menu otherwise.
  const char* GetContextMenuName() override;
  std::unique_ptr<CTreeItem> CreateChildItem(Qel::IObject* object) override;

private:
  Qel::CPtr<FormsController::IProjectBatches> m_batches;
  Qel::CPtr<CCollectionNotifyProcessor<FormsController::IBatch>> m_processor;
};

class CBatchItem : public CObjectItem {
public:
  explicit CBatchItem(FormsController::IBatch* batch);
  ~CBatchItem() override;

  bool HasChildren() override { return m_batch->GetDocumentCount() > 0; }
  // Documents and pages of the batch's project, and image files, go to the end of the batch.
  void GetDropTarget(CBaseDataSource* source, Qel::CPoint point, Wex::DWORD keyState, Wex::DWORD& effect, int& row,
                     int& mode) override;
  // A copy effect copies documents of other batches; every other drop moves.
  void Drop(CBaseDataSource* source, Qel::CPoint point, Wex::DWORD effect) override;
  bool CanRename() override { return true; }
  // Surrounding blanks are dropped; a name of blanks only is refused with a message.
  void Rename(const Qel::CUnicodeString& text) override;
  // With deleting allowed by the options, the selected batches form one group.
  bool CanDelete(CTreeItem* item) override;
  // Batches someone else holds are kept and reported once, after the others are gone.
  void Delete(const Qel::CArray<CTreeItem*>& items) override;
  Qel::CUnicodeString GetItemText() override { return m_batch->GetName(); }
  void GetImage(TItemImage& image) override;
  bool IsObjectDeleted() override { return m_batch->IsDeleted(); }
  void PopulateChildren() override;
  TObjectItemKind GetKind() override { return OIK_Batch; }
  const char* GetContextMenuName() override;
  std::unique_ptr<CTreeItem> CreateChildItem(Qel::IObject* object) override;
  // The main window shows the batch in its work area, once the event that asked for it is over: the work area
  // that holds this item goes away with it.
  void Open() override;

  FormsController::IBatch* GetBatch() const { return m_batch.Get(); }

private:
  Qel::CPtr<FormsController::IBatch> m_batch;
  // Held for the processor, which does not count its source.
  Qel::CPtr<FormsController::IBatchDocuments> m_documents;
  Qel::CPtr<CCollectionNotifyProcessor<FormsController::IDocument>> m_processor;
};

// The root row of the project's batch list; the grid expands it itself.
class CBatchesListItem : public CBatchesItem, public CListItem {
public:
  using CBatchesItem::CBatchesItem;

  bool HasChildren() override { return false; }
  std::unique_ptr<CTreeItem> CreateChildItem(Qel::IObject* object) override;
  CListColumns& GetColumns() override;
  Qel::CUnicodeString GetColumnText(int) override { return GetItemText(); }
};

// A row of the batch list: the batch's counts, shares of processed documents, type and identifier.
class CBatchListItem : public CBatchItem, public CListItem {
public:
  using CBatchItem::CBatchItem;
  FormsController::IBatch* GetRowBatch() override { return GetBatch(); }

  // Below the documents of a batch grid a drop goes to the end, which is only where it shows while the grid is
  // in document order.
  void GetDropTarget(CBaseDataSource* source, Qel::CPoint point, Wex::DWORD keyState, Wex::DWORD& effect, int& row,
                     int& mode) override;
  void Drop(CBaseDataSource* source, Qel::CPoint point, Wex::DWORD effect) override;
  std::unique_ptr<CTreeItem> CreateChildItem(Qel::IObject* object) override;
  // The table of the grid that shows the row; as the root of a batch's document grid, the batch table.
  CListColumns& GetColumns() override;
  // While the server is out of reach a cell shows what it showed last (empty when it never showed anything), and
  // the outage is told once after the drawing, never in the cells.
  Qel::CUnicodeString GetColumnText(int columnId) override;
  // What the cell of a column showed when it was last drawn; empty before.
  Qel::CUnicodeString GetShownText(int columnId) const {
    const auto shown = m_shown.find(columnId);
    return shown == m_shown.end() ? Qel::CUnicodeString() : shown->second;
  }
  // Counts and identifiers compare as numbers, shares as fractions.
  TCellSortKey GetSortKey(const CListColumn& column) override;

private:
  std::map<int, Qel::CUnicodeString> m_shown;
};

// The share text of n of d documents: "40% (2)"; a share that is neither empty nor complete never reads 0% or
// 100%.
Qel::CUnicodeString FormatShareOfDocuments(int n, int d);

// The kind of the selection of the item's explorer view (the root's when nothing is selected); 0 without a view.
int GetCurrentItemKind(CTreeItem* item);
