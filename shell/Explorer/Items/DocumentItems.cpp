#include "Explorer/Items/DocumentItems.h"

#include "Explorer/ExplorerView.h"
#include "Explorer/Items/BatchItems.h"
#include "Explorer/SuperGridView.h"
#include "Frame/BatchEditor.h"
#include "Frame/ExplorerFrame.h"
#include "Frame/PersistentObjectDataSource.h"
#include "Project/BatchProcess.h"

#include "QelError.h"
#include "QelMessage.h"
#include "QelSetup.h"

using namespace FormsController;

// ---- the frame around a view

CExplorerFrame* FindExplorerFrame(CMultiSelTreeView* view) {
  if (auto* explorer = dynamic_cast<CExplorerView*>(view)) return explorer->GetExplorerFrame();
  if (!view || !view->IsWindow()) return nullptr;
  for (QWidget* w = view->GetSafeHwnd()->parentWidget(); w; w = w->parentWidget())
    if (auto* frame = dynamic_cast<CExplorerFrame*>(Wex::CWindow::FromHandlePermanent(w))) return frame;
  return nullptr;
}

IBatchEditor* FindBatchEditor(CMultiSelTreeView* view) { return dynamic_cast<IBatchEditor*>(FindExplorerFrame(view)); }

namespace {

// Opening needs the frame that edits the batch; a document or page shown anywhere else cannot be opened.
IBatchEditor& RequireBatchEditor(CTreeItem* item) {
  IBatchEditor* editor = FindBatchEditor(item->GetView());
  if (!editor) Qel::GenerateInternalError();
  return *editor;
}

bool CanDeleteData() {
  static Qel::CSetup<bool> canDeleteData("Shell\\Options", "CanDeleteData", true);
  return canDeleteData.Get();
}

Qel::CPtr<ISectionTemplate> FindSection(IPage* page) {
  const int64_t id = page->GetSection();
  if (id == 0) return nullptr;
  Qel::CPtr<IDocument> document = page->GetDocument();
  Qel::CPtr<IDocumentTemplate> definition = document ? document->GetTemplate() : nullptr;
  if (!definition) return nullptr;
  return Qel::QueryInterface<ISectionTemplate>(definition->GetTemplateNodes()->FindById(id));
}

Qel::CUnicodeString CleanCellText(Qel::CUnicodeString text) {
  QString q = text.Q();
  for (QChar& c : q)
    if (c == u'\r' || c == u'\n' || c == u'\t') c = u' ';
  Qel::CUnicodeString result(q);
  result.Trim();
  return result;
}

// Sort texts that order as the numbers do.
Qel::CUnicodeString OrderedIndex(int64_t n) {
  return QStringLiteral("%1").arg(uint64_t(n) ^ (uint64_t(1) << 63), 16, 16, QChar('0'));
}

enum { kColName = 0, kColNumber = 1, kColProcessNotes = 7, kColComment = 20 };

}  // namespace

bool IsGridInDropOrder(CTreeItem* item) {
  auto* grid = dynamic_cast<CSuperGridView*>(item->GetView());
  if (!grid || !grid->GetRootItem()) return true;
  const CListColumns& table = grid->GetColumns();
  // A grid sorted by no column shows the rows in the engine's order.
  if (table.GetSortColumn() == -1) return true;
  const CListColumn* column = table.GetColumn(table.GetSortColumn());
  return column->predefined && column->predefinedId == kColNumber && table.IsAscending();
}

// ---- titles

bool IsLoosePage(IDocument* document) {
  return !document->GetTemplate() && document->GetPageCount() == 1 && !document->IsFormed();
}

Qel::CUnicodeString GetDocumentTitle(IBatchEditor* editor, IDocument* document) {
  if (!document) Qel::GenerateInternalError();
  const Qel::CPtr<IDocumentTemplate> definition = document->GetTemplate();
  if (!definition) {
    if (document->IsUndefined()) return Qel::GetMessageText("MSG_SH_UNDEFINED_DOC");
    Qel::CPtr<IDocumentPages> pages = document->GetPages();
    if (pages->GetCount() == 1 && !document->IsFormed() && pages->GetAt(0)->GetPageType() == PT_Attachment)
      return Qel::GetMessageText("MSG_SH_ATTACHMENT_PAGE");
    return Qel::GetMessageText("MSG_SH_UNPROCESSED_DOC");
  }
  const Qel::CUnicodeString name = definition->GetName();
  const int own = definition->GetVersion();
  const int current = editor ? editor->GetCurrentTemplateVersion(definition.Get()) : own;
  if (current == -1) return Qel::CMessage("MSG_SH_GHOST_DOC_TEMPLATE_NAME", name, Qel::CUnicodeString::FromInt(own));
  if (own < current) return Qel::CMessage("MSG_SH_OLD_DOC_TEMPLATE_NAME", name, Qel::CUnicodeString::FromInt(own));
  return name;
}

Qel::CUnicodeString GetPageTitle(IPage* page) {
  if (!page) Qel::GenerateInternalError();
  const Qel::CPtr<ISectionTemplate> section = FindSection(page);
  if (!section) {
    switch (page->GetPageType()) {
    case PT_Delimiter:
      return Qel::GetMessageText("MSG_SH_DELIMETER_PAGE");
    case PT_Attachment:
      return Qel::GetMessageText("MSG_SH_ATTACHMENT_PAGE");
    default:
      return Qel::GetMessageText("MSG_SH_UNDEFINED_PAGE");
    }
  }
  const Qel::CUnicodeString name = section->GetName();
  const int64_t pageTemplate = page->GetPageTemplate();
  const Qel::CPtr<IPageTemplates> templates = section->GetPageTemplates();
  if (pageTemplate == 0 || !templates || templates->GetCount() <= 1) return name;
  for (int i = 0; i < templates->GetCount(); ++i)
    if (templates->GetAt(i)->GetId() == pageTemplate)
      return Qel::CMessage("MSG_SH_PAGE_TITLE_PATTERN", name, Qel::CUnicodeString::FromInt(i + 1));
  // The page was matched to a page template that the definition has lost since: the section alone still says
  // where it belongs.
  return name;
}

// ---- CDocumentItem

CDocumentItem::CDocumentItem(IDocument* document) : CObjectItem(document), m_document(document) {
  if (!document) Qel::GenerateInternalError();
  m_pages = document->GetPages();
  if (!m_pages) Qel::GenerateInternalError();
  m_processor = new CCollectionNotifyProcessor<IPage>(m_pages.Get(), this);
}

CDocumentItem::~CDocumentItem() {
  // A document that left its batch (deleted, moved, or its project closed) has dropped its page subscriptions.
  if (m_document->IsDeleted() || !m_pages->GetDocument()) m_processor->OnSourceDeleted();
  m_processor = nullptr;
  Collapse();
}

bool CDocumentItem::HasChildren() {
  const int pages = m_document->GetPageCount();
  if (pages >= 2) return true;
  if (!m_document->GetTemplate() && !m_document->IsFormed()) return false;
  return pages >= 1;
}

void CDocumentItem::AddToDataSource(CBaseDataSource* source) {
  if (auto* objects = dynamic_cast<CPersistentObjectDataSource*>(source))
    objects->AddObject(m_document->GetReference().Get());
}

bool CDocumentItem::CanDelete(CTreeItem* item) {
  if (!CanDeleteData()) return false;
  auto* object = dynamic_cast<CObjectItem*>(item);
  auto* document = object ? dynamic_cast<IDocument*>(object->GetKeyObject()) : nullptr;
  return document && document->GetBatch().Get() == m_document->GetBatch().Get();
}

void CDocumentItem::Delete(const Qel::CArray<CTreeItem*>& items) {
  Qel::CArray<Qel::CPtr<Qel::IObject>> held;
  for (CTreeItem* item : items) {
    if (!CanDelete(item)) Qel::GenerateInternalError();
    held.Add(Qel::CPtr<Qel::IObject>(CObjectItem::FromTreeItem(item)->GetObject()));
  }
  Qel::CArray<Qel::CPtr<IDocument>> documents;
  bool lockedMet = false;
  for (const auto& object : held) {
    auto* document = dynamic_cast<IDocument*>(object.Get());
    if (!document) Qel::GenerateInternalError();
    // Only a lock of another holder keeps a document: our own reading of it does not.
    if (document->IsLockedForAccess(true)) {
      lockedMet = true;
      continue;
    }
    if (!document->IsDeleted()) documents.Add(Qel::CPtr<IDocument>(document));
  }
  if (!documents.IsEmpty()) {
    Qel::CPtr<IBatch> batch = m_document->GetBatch();
    if (!batch) Qel::GenerateInternalError();
    const Qel::CUnicodeString caption = Qel::GetMessageText("MSG_SH_DELETE_DOCUMENTS");
    CBatchProcess process(Qel::GetMessageText("MSG_SH_DOCUMENT_PROCESS_PROGRESS"), caption, caption);
    batch->GetDocuments()->DeleteDocuments(documents);
    process.Finish(true);
  }
  if (lockedMet) Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_CANT_DELETE_LOCKED_DOCUMENT"), Qel::MB_OK);
}

Qel::CUnicodeString CDocumentItem::GetItemText() {
  return GetDocumentTitle(FindBatchEditor(GetView()), m_document.Get());
}

void CDocumentItem::GetTextColors(Wex::COLORREF& text, Wex::COLORREF& selectedText) {
  if (!m_document->GetTemplate() && !m_document->IsUndefined()) {
    text = selectedText = Wex::GetSysColor(Wex::COLOR_GRAYTEXT);
    return;
  }
  CObjectItem::GetTextColors(text, selectedText);
}

void CDocumentItem::GetImage(TItemImage& image) {
  image.bitmap = "IDB_PM_PROJECT_TREE_32";
  image.mask = "IDB_PM_PROJECT_TREE_MASK";
  image.listFlags = 32;
  image.blended = false;
  if (m_document->GetTemplate()) {
    if (m_document->GetAssemblingErrorCount() > 0)
      image.index = 11;
    else if (m_document->HasRuleErrors())
      image.index = 13;
    else if (m_document->HasRuleWarnings())
      image.index = 14;
    else
      image.index = 9;
  } else if (IsLoosePage(m_document.Get())) {
    image.index = 0;
    // A loose page is drawn dimmed while the frame marks its page.
    if (IBatchEditor* editor = FindBatchEditor(GetView())) image.blended = editor->IsMarked(m_pages->GetAt(0)->GetId());
  } else {
    image.index = 8;
  }
}

void CDocumentItem::PopulateChildren() {
  if (!HasChildren()) return;
  for (int i = 0; i < m_pages->GetCount(); ++i) AddChild(CreateChildItem(m_pages->GetAt(i).Get()));
}

void CDocumentItem::Open() { RequireBatchEditor(this).OpenDocument(m_document.Get(), nullptr); }

const char* CDocumentItem::GetContextMenuName() {
  if (GetCurrentItemKind(this) == OIK_Page) return "IDR_PM_THUMBNAIL_PAGE";
  return IsLoosePage(m_document.Get()) ? "IDR_PM_DOCUMENT_PAGE_LOCAL" : "IDR_PM_DOCUMENT_LOCAL";
}

std::unique_ptr<CTreeItem> CDocumentItem::CreateChildItem(Qel::IObject* object) {
  auto* page = dynamic_cast<IPage*>(object);
  if (!page) Qel::GenerateInternalError();
  return std::make_unique<CPageItem>(page);
}

// ---- CDocumentListItem

std::unique_ptr<CTreeItem> CDocumentListItem::CreateChildItem(Qel::IObject* object) {
  auto* page = dynamic_cast<IPage*>(object);
  if (!page) Qel::GenerateInternalError();
  return std::make_unique<CPageListItem>(page);
}

CListColumns& CDocumentListItem::GetColumns() {
  auto* grid = dynamic_cast<CSuperGridView*>(GetView());
  if (!grid) Qel::GenerateInternalError();
  return grid->GetColumns();
}

Qel::CUnicodeString CDocumentListItem::GetColumnText(int columnId) {
  if (IsObjectDeleted()) return {};
  IDocument* document = GetDocument();
  switch (columnId) {
  case kColName:
    return CleanCellText(GetItemText());
  case kColNumber:
    return Qel::CUnicodeString::FromInt(document->GetIndex() + 1);
  case kColProcessNotes:
    return CleanCellText(document->GetProcessNotes());
  case kColComment:
    return CleanCellText(document->GetComment());
  default:
    return {};
  }
}

TCellSortKey CDocumentListItem::GetSortKey(const CListColumn& column) {
  if (!column.predefined) Qel::GenerateInternalError();
  if (column.predefinedId != kColNumber) return CListItem::GetSortKey(column);
  TCellSortKey key;
  key.number = GetDocumentIndex();
  key.text = OrderedIndex(key.number);
  return key;
}

// ---- CPageItem

CPageItem::CPageItem(IPage* page) : CObjectItem(page), m_page(page) {
  if (!page) Qel::GenerateInternalError();
}

void CPageItem::AddToDataSource(CBaseDataSource* source) {
  if (auto* objects = dynamic_cast<CPersistentObjectDataSource*>(source))
    objects->AddObject(m_page->GetReference().Get());
}

bool CPageItem::CanDelete(CTreeItem* item) {
  if (!CanDeleteData()) return false;
  auto* object = dynamic_cast<CObjectItem*>(item);
  auto* page = object ? dynamic_cast<IPage*>(object->GetKeyObject()) : nullptr;
  return page && page->GetDocument().Get() == m_page->GetDocument().Get();
}

void CPageItem::Delete(const Qel::CArray<CTreeItem*>& items) {
  Qel::CArray<Qel::CPtr<IPage>> pages;
  for (CTreeItem* item : items) {
    if (!CanDelete(item)) Qel::GenerateInternalError();
    auto* page = dynamic_cast<IPage*>(CObjectItem::FromTreeItem(item)->GetObject());
    if (!page) Qel::GenerateInternalError();
    if (!page->IsDeleted()) pages.Add(Qel::CPtr<IPage>(page));
  }
  Qel::CPtr<IDocument> document = m_page->GetDocument();
  if (!document) Qel::GenerateInternalError();
  if (!pages.IsEmpty()) document->DeletePages(pages);
}

void CPageItem::GetTextColors(Wex::COLORREF& text, Wex::COLORREF& selectedText) {
  if (m_page->GetSection() != 0) {
    text = Wex::RGB(96, 96, 96);
    selectedText = Wex::RGB(159, 159, 159);
  } else {
    text = selectedText = Wex::GetSysColor(Wex::COLOR_GRAYTEXT);
  }
}

void CPageItem::GetImage(TItemImage& image) {
  image.bitmap = "IDB_PM_PROJECT_TREE_32";
  image.mask = "IDB_PM_PROJECT_TREE_MASK";
  image.listFlags = 32;
  // The engine keeps recognition results per document; a page counts as recognised with its document.
  Qel::CPtr<IDocument> document = m_page->GetDocument();
  if (m_page->GetSection() == 0)
    image.index = m_page->GetErrorMessage().IsEmpty() ? 0 : 1;
  else
    image.index = document && document->IsRecognized() ? 3 : 2;
  IBatchEditor* editor = FindBatchEditor(GetView());
  image.blended = editor && editor->IsMarked(m_page->GetId());
}

void CPageItem::Open() {
  Qel::CPtr<IDocument> document = m_page->GetDocument();
  if (!document) Qel::GenerateInternalError();
  RequireBatchEditor(this).OpenDocument(document.Get(), m_page.Get());
}

std::unique_ptr<CTreeItem> CPageItem::CreateChildItem(Qel::IObject*) { Qel::GenerateInternalError(); }

// ---- CPageListItem

Qel::CUnicodeString CPageListItem::GetColumnText(int columnId) {
  if (IsObjectDeleted()) return {};
  IPage* page = GetPage();
  switch (columnId) {
  case kColName:
    return CleanCellText(GetPageTitle(page));
  case kColNumber: {
    Qel::CPtr<IDocument> document = page->GetDocument();
    if (!document) return {};
    return Qel::CUnicodeString(QStringLiteral("%1.%2").arg(document->GetIndex() + 1).arg(page->GetIndex() + 1));
  }
  case kColProcessNotes: {
    const Qel::CUnicodeString error = page->GetErrorMessage();
    return CleanCellText(error.IsEmpty() ? page->GetWarningMessage() : error);
  }
  default:
    return {};
  }
}

void CPageListItem::GetCellColors(int, Wex::COLORREF& text, Wex::COLORREF& selectedText) {
  text = Wex::RGB(96, 96, 96);
  selectedText = Wex::RGB(159, 159, 159);
}

TCellSortKey CPageListItem::GetSortKey(const CListColumn& column) {
  if (!column.predefined) Qel::GenerateInternalError();
  // Pages keep their order in the document whatever the column and the direction: the grid turns the order
  // round for a descending sort, so the key is turned round first.
  bool ascending = true;
  if (auto* grid = dynamic_cast<CSuperGridView*>(GetView()); grid && grid->GetRootItem())
    ascending = grid->GetColumns().IsAscending();
  const int64_t index = GetPage()->GetIndex();
  TCellSortKey key;
  key.number = ascending ? index : -index;
  key.text = OrderedIndex(key.number);
  key.icon.index = int(key.number);
  return key;
}
