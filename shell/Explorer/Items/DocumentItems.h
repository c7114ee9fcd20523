#pragma once
// The documents of a batch and their pages as explorer items and grid rows. A document without a definition
// that has one page and is not formed is shown as that page (a loose page): no children, the page's icon and
// menu. Pages take documents and pages dropped onto them into their document, directly after themselves.

#include "Services/ObjectTexts.h"
#include "EngineObjects.h"
#include "Explorer/Base/CollectionNotifyProcessor.h"
#include "Services/ListItem.h"
#include "Views/ObjectItem.h"

class IBatchEditor;

// ---- titles

// The title of a document: the definition's name (for an old or a vanished definition with its version), or
// what the document is without one. Without a batch editor a definition counts as current.
Qel::CUnicodeString GetDocumentTitle(IBatchEditor* editor, FormsController::IDocument* document);
// The title of a page: GetPageTitle of Services/ObjectTexts.h.

// ---- documents

class CDocumentItem : public CObjectItem {
public:
  explicit CDocumentItem(FormsController::IDocument* document);
  ~CDocumentItem() override;

  bool HasChildren() override;
  void AddToDataSource(CBaseDataSource* source) override;
  // Over the upper half of its row documents are re-ordered around it and pages become a new document next to
  // it; over the lower half they are merged into it. Documents of other batches come in after it, files become
  // its pages.
  void GetDropTarget(CBaseDataSource* source, Qel::CPoint point, Wex::DWORD keyState, Wex::DWORD& effect, int& row,
                     int& mode) override;
  void Drop(CBaseDataSource* source, Qel::CPoint point, Wex::DWORD effect) override;
  bool CanDelete(CTreeItem* item) override;
  // Documents someone else holds are kept and reported once, after the others are deleted in one run.
  void Delete(const Qel::CArray<CTreeItem*>& items) override;
  Qel::CUnicodeString GetItemText() override;
  void GetTextColors(Wex::COLORREF& text, Wex::COLORREF& selectedText) override;
  void GetImage(TItemImage& image) override;
  bool IsObjectDeleted() override { return m_document->IsDeleted(); }
  void PopulateChildren() override;
  TObjectItemKind GetKind() override { return OIK_Document; }
  void Open() override;
  const char* GetContextMenuName() override;
  // A document shows all its pages or none.
  bool ShowsChildObject(Qel::IObject*) override { return HasChildren(); }
  std::unique_ptr<CTreeItem> CreateChildItem(Qel::IObject* object) override;

  virtual int GetDocumentIndex() { return m_document->GetIndex(); }
  FormsController::IDocument* GetDocument() const { return m_document.Get(); }

private:
  Qel::CPtr<FormsController::IDocument> m_document;
  // Held for the processor, which does not count its source.
  Qel::CPtr<FormsController::IDocumentPages> m_pages;
  Qel::CPtr<CCollectionNotifyProcessor<FormsController::IPage>> m_processor;
};

// A document row of the batch and task grids: what the document is, where it stands in its processing and who
// touched it, with page rows as children.
class CDocumentListItem : public CDocumentItem, public CListItem {
public:
  using CDocumentItem::CDocumentItem;
  FormsController::IDocument* GetRowDocument() override { return GetDocument(); }

  // Documents and pages go between rows only while the grid shows them in their order.
  void GetDropTarget(CBaseDataSource* source, Qel::CPoint point, Wex::DWORD keyState, Wex::DWORD& effect, int& row,
                     int& mode) override;
  void Drop(CBaseDataSource* source, Qel::CPoint point, Wex::DWORD effect) override;
  std::unique_ptr<CTreeItem> CreateChildItem(Qel::IObject* object) override;
  CListColumns& GetColumns() override;
  CItemIcon GetCellImage(int columnId) override;
  Qel::CUnicodeString GetColumnText(int columnId) override;
  void GetCellColors(int columnId, Wex::COLORREF& text, Wex::COLORREF& selectedText) override;
  // Levels compare as fractions; priorities put the highest first.
  TCellSortKey GetSortKey(const CListColumn& column) override;
};

// What a document waits for: recognition, verification, export, or nothing any more.
enum TAwaitedStep { AS_Recognition = 0, AS_Verification = 1, AS_Export = 2, AS_Nothing = 3 };
TAwaitedStep GetAwaitedStep(FormsController::IDocument* document);
// "user (station)", and with the time "user (station) [dd.mm.yyyy hh:mm]"; empty for an empty record.
Qel::CUnicodeString FormatAccessRecord(const FormsController::CAccessRecord& record);
Qel::CUnicodeString FormatAccessRecordWithTime(const FormsController::CAccessRecord& record);

// ---- pages

class CPageItem : public CObjectItem {
public:
  explicit CPageItem(FormsController::IPage* page);

  void AddToDataSource(CBaseDataSource* source) override;
  // Documents and pages of the page's batch are merged into its document, files are added to it.
  void GetDropTarget(CBaseDataSource* source, Qel::CPoint point, Wex::DWORD keyState, Wex::DWORD& effect, int& row,
                     int& mode) override;
  void Drop(CBaseDataSource* source, Qel::CPoint point, Wex::DWORD effect) override;
  bool CanDelete(CTreeItem* item) override;
  void Delete(const Qel::CArray<CTreeItem*>& items) override;
  Qel::CUnicodeString GetItemText() override { return GetPageTitle(m_page.Get()); }
  void GetTextColors(Wex::COLORREF& text, Wex::COLORREF& selectedText) override;
  void GetImage(TItemImage& image) override;
  bool IsObjectDeleted() override { return m_page->IsDeleted(); }
  TObjectItemKind GetKind() override { return OIK_Page; }
  void Open() override;
  const char* GetContextMenuName() override { return "IDR_PM_THUMBNAIL_PAGE"; }
  std::unique_ptr<CTreeItem> CreateChildItem(Qel::IObject* object) override;

  FormsController::IPage* GetPage() const { return m_page.Get(); }

private:
  Qel::CPtr<FormsController::IPage> m_page;
};

// A page row under a document row: its cells, and pages that keep their document order under every sort.
class CPageListItem : public CPageItem, public CListItem {
public:
  using CPageItem::CPageItem;

  // Documents and pages go between rows only while the grid shows them in their order.
  void GetDropTarget(CBaseDataSource* source, Qel::CPoint point, Wex::DWORD keyState, Wex::DWORD& effect, int& row,
                     int& mode) override;
  void Drop(CBaseDataSource* source, Qel::CPoint point, Wex::DWORD effect) override;
  Qel::CUnicodeString GetColumnText(int columnId) override;
  void GetCellColors(int columnId, Wex::COLORREF& text, Wex::COLORREF& selectedText) override;
  TCellSortKey GetSortKey(const CListColumn& column) override;
};

// Whether the grid that shows the item is sorted by the number column in ascending order, where a drop between
// rows lands where it is shown.
bool IsGridInDropOrder(CTreeItem* item);
