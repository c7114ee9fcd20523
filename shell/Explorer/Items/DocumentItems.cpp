/*
 * Gives the document and page rows of a batch's trees and grids their titles, colours, images,
 * cell texts and sort keys, and opens or deletes what they stand for. A document row makes its
 * page rows through CreateChildItem, which the list variants replace so that a grid gets rows with
 * columns. What depends on the surroundings is asked of the batch editor found from the row's
 * view; there may be none, so the result is tested before use. Text and colour of the status and
 * waiting columns come from the same helpers, TaskStatus and GetAwaitedStep, and so agree.
 */
#include "Explorer/Items/DocumentItems.h"

#include "Explorer/Items/ExplorerView.h"
#include "Explorer/Items/BatchItems.h"
#include "Explorer/Items/SuperGridView.h"
#include "Explorer/Base/BatchEditor.h"
#include "Explorer/Base/ExplorerFrame.h"
#include "FrameBase/PersistentObjectDataSource.h"
#include "Project/BatchProcess.h"
#include "Services/ApplicationServices.h"
#include "Views/ListTools.h"

#include "QelError.h"
#include "QelMessage.h"
#include "QelSetup.h"

#include <QCoreApplication>
#include <QTimer>

using namespace FormsController;

// ---- the frame around a view

CExplorerFrame* FindExplorerFrame(CMultiSelTreeView* view) {
  // An explorer view knows its frame. Any other view, such as a grid, is found by climbing its
  // parent widgets until one belongs to an explorer frame, so the view needs a live window by
  // then.
  if (auto* explorer = dynamic_cast<CExplorerView*>(view)) return explorer->GetExplorerFrame();
  if (!view || !view->IsWindow()) return nullptr;
  for (QWidget* w = view->GetSafeHwnd()->parentWidget(); w; w = w->parentWidget())
    if (auto* frame = dynamic_cast<CExplorerFrame*>(Wex::CWindow::FromHandlePermanent(w))) return frame;
  return nullptr;
}

// Null both when there is no frame and when the frame does not edit a batch, as the cast of a null
// pointer is null too.
IBatchEditor* FindBatchEditor(CMultiSelTreeView* view) { return dynamic_cast<IBatchEditor*>(FindExplorerFrame(view)); }

namespace {

// The batch editor among the main window's frames, once the main window has opened a batch.
IBatchEditor* OpenedBatchEditor(IMainFrameAccess& frame) {
  Wex::CFrameWindow* window = frame.GetFrameWindow();
  if (!window || !window->IsWindow()) return nullptr;
  // Searches the whole widget tree below the main window and takes the first batch editor met.
  for (QWidget* w : window->GetSafeHwnd()->findChildren<QWidget*>())
    if (auto* editor = dynamic_cast<IBatchEditor*>(Wex::CWindow::FromHandlePermanent(w))) return editor;
  return nullptr;
}

// Opening needs the frame that edits the batch. A document or page shown in the project's list of batches opens its
// batch first (as the batch's own row does), then itself in it.
void OpenInBatchEditor(CTreeItem* item, const Qel::CPtr<IDocument>& document, const Qel::CPtr<IPage>& page) {
  // A row already inside a batch editor opens there at once. A null page means that the document
  // itself is opened.
  if (IBatchEditor* editor = FindBatchEditor(item->GetView())) return editor->OpenDocument(document.Get(), page.Get());
  const Qel::CPtr<IBatch> batch = document->GetBatch();
  if (!batch) Qel::GenerateInternalError();
  // The opening waits for the event loop, so it runs after the row's own handler has returned. The
  // lambda holds the batch, document and page by counted pointers and does not capture the row,
  // which may be gone by then.
  QTimer::singleShot(0, qApp, [batch, document, page] {
    IMainFrameAccess* frame = GetMainFrameAccess();
    // Time has passed since the request, so the objects are checked again; a deleted one ends the
    // request without a message.
    if (!frame || batch->IsDeleted() || document->IsDeleted()) return;
    try {
      frame->OpenBatch(batch.Get());
      // The editor is looked up only after OpenBatch, since it is that call which brings up the
      // frame that edits the batch.
      if (IBatchEditor* editor = OpenedBatchEditor(*frame)) editor->OpenDocument(document.Get(), page.Get());
    } catch (const Qel::CException& e) {
      // No caller of ours is left on the stack here, so the exception has to be reported and ended
      // inside the lambda instead of running into the event loop.
      e.Warning();
    }
  });
}

bool CanDeleteData() {
  // Constructed once, on the first call; deleting is allowed unless the setting says otherwise.
  static Qel::CSetup<bool> canDeleteData("Shell\\Options", "CanDeleteData", true);
  return canDeleteData.Get();
}

// Keeps a cell on one line. Each break or tab becomes one space, so "a\r\nb" turns into "a", two
// spaces and "b"; only the ends are trimmed, runs inside stay.
Qel::CUnicodeString CleanCellText(Qel::CUnicodeString text) {
  QString q = text.Q();
  for (QChar& c : q)
    if (c == u'\r' || c == u'\n' || c == u'\t') c = u' ';
  Qel::CUnicodeString result(q);
  result.Trim();
  return result;
}

// Column ids of the document and page rows.
enum {
  // These values are compared with the predefinedId of the grid's columns, so they cannot be
  // renumbered here alone. The gaps are ids for which these rows have no text of their own.
  kColName = 0,
  kColNumber = 1,
  kColDefined = 2,
  kColAssembled = 3,
  kColRecognized = 4,
  kColVerified = 5,
  kColExported = 6,
  kColProcessNotes = 7,
  kColConfidence = 8,
  kColModifiedBy = 9,
  kColOpenedBy = 10,
  kColStatus = 11,
  kColUncertain = 12,
  kColForVerification = 13,
  kColWaitingFor = 14,
  kColRecognizedChars = 18,
  kColComment = 20,
  kColSource = 21,
  kColForVerificationChars = 23,
  kColDefinition = 24,
  kColAllNotes = 25,
  kColNotAssembled = 26,
  kColRuleMarks = 27,
  kColExternalId = 28,
  kColStage = 29,
  kColTaskId = 30,
  kColBatchPriority = 31,
  kColPriority = 32,
};

// The stage a task explorer's task stands in, at which documents are assembled rather than verified.
constexpr int kStageBatchAssembling = 300;
const Wex::COLORREF kDarkRed = Wex::RGB(128, 0, 0), kDarkGreen = Wex::RGB(0, 128, 0), kGrey = Wex::RGB(128, 128, 128);

}  // namespace

bool IsGridInDropOrder(CTreeItem* item) {
  auto* grid = dynamic_cast<CSuperGridView*>(item->GetView());
  // Outside a grid, or in a grid without a root row, there is no column sort that could contradict
  // the engine's order.
  if (!grid || !grid->GetRootItem()) return true;
  const CListColumns& table = grid->GetColumns();
  // A grid sorted by no column shows the rows in the engine's order.
  if (table.GetSortColumn() == -1) return true;
  const CListColumn* column = table.GetColumn(table.GetSortColumn());
  // Only the number column, ascending, shows the engine's order. Descending does not count: a row
  // dropped below another would really have to go before it.
  return column->predefined && column->predefinedId == kColNumber && table.IsAscending();
}

// ---- titles

Qel::CUnicodeString GetDocumentTitle(IBatchEditor* editor, IDocument* document) {
  if (!document) Qel::GenerateInternalError();
  const Qel::CPtr<IDocumentTemplate> definition = document->GetTemplate();
  // Without a definition the title tells the state instead: undefined first, then a single
  // attachment page that was never formed into a document, then unprocessed for all the rest.
  if (!definition) {
    if (document->IsUndefined()) return Qel::GetMessageText("MSG_SH_UNDEFINED_DOC");
    Qel::CPtr<IDocumentPages> pages = document->GetPages();
    if (pages->GetCount() == 1 && !document->IsFormed() && pages->GetAt(0)->GetPageType() == PT_Attachment)
      return Qel::GetMessageText("MSG_SH_ATTACHMENT_PAGE");
    return Qel::GetMessageText("MSG_SH_UNPROCESSED_DOC");
  }
  const Qel::CUnicodeString name = definition->GetName();
  const int own = definition->GetVersion();
  // Without an editor the document's own version counts as current, so both version checks below
  // fail and the plain name is shown.
  const int current = editor ? editor->GetCurrentTemplateVersion(definition.Get()) : own;
  // The editor's answer of -1 needs its own test, because "own < current" would not catch it.
  // Otherwise own version 3 against current 5 gives the old-version title with 3, while equal
  // versions give the name alone.
  if (current == -1) return Qel::CMessage("MSG_SH_GHOST_DOC_TEMPLATE_NAME", name, Qel::CUnicodeString::FromInt(own));
  if (own < current) return Qel::CMessage("MSG_SH_OLD_DOC_TEMPLATE_NAME", name, Qel::CUnicodeString::FromInt(own));
  return name;
}

// ---- CDocumentItem

CDocumentItem::CDocumentItem(IDocument* document) : CObjectItem(document), m_document(document) {
  if (!document) Qel::GenerateInternalError();
  m_pages = document->GetPages();
  if (!m_pages) Qel::GenerateInternalError();
  // Ties the page collection to this row, so that changes of the pages reach it; the destructor
  // has to undo this.
  m_processor = new CCollectionNotifyProcessor<IPage>(m_pages.Get(), this);
}

CDocumentItem::~CDocumentItem() {
  // A document that left its batch (deleted, moved, or its project closed) has dropped its page subscriptions.
  if (m_document->IsDeleted() || !m_pages->GetDocument()) m_processor->OnSourceDeleted();
  // The processor is let go before the child rows are, so the row stops listening to its pages
  // before it is taken apart.
  m_processor = nullptr;
  Collapse();
}

bool CDocumentItem::HasChildren() {
  const int pages = m_document->GetPageCount();
  // Two pages or more can always be expanded. A single page gets a row of its own only when the
  // document has a definition or was formed; otherwise the document row already stands for that
  // page.
  if (pages >= 2) return true;
  if (!m_document->GetTemplate() && !m_document->IsFormed()) return false;
  return pages >= 1;
}

void CDocumentItem::AddToDataSource(CBaseDataSource* source) {
  // A source of another kind is left as it is, without an error.
  if (auto* objects = dynamic_cast<CPersistentObjectDataSource*>(source))
    objects->AddObject(m_document->GetReference().Get());
}

bool CDocumentItem::CanDelete(CTreeItem* item) {
  if (!CanDeleteData()) return false;
  auto* object = dynamic_cast<CObjectItem*>(item);
  auto* document = object ? dynamic_cast<IDocument*>(object->GetKeyObject()) : nullptr;
  // The row answers for a whole selection: any document of the same batch passes, not just its
  // own. Pages and other kinds of row fail the cast.
  return document && document->GetBatch().Get() == m_document->GetBatch().Get();
}

void CDocumentItem::Delete(const Qel::CArray<CTreeItem*>& items) {
  // Counted pointers are taken for the whole selection before anything is deleted, because
  // deleting documents may remove the very rows in items. After this loop the rows are not touched
  // again. One row that fails CanDelete stops the call before any document is lost.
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
      // A locked document is skipped and the others are still deleted; the user hears of it once
      // at the end, however many were locked.
      lockedMet = true;
      continue;
    }
    // A document deleted by someone else in the meantime already is what the user asked for, so it
    // is passed over silently.
    if (!document->IsDeleted()) documents.Add(Qel::CPtr<IDocument>(document));
  }
  if (!documents.IsEmpty()) {
    Qel::CPtr<IBatch> batch = m_document->GetBatch();
    if (!batch) Qel::GenerateInternalError();
    const Qel::CUnicodeString caption = Qel::GetMessageText("MSG_SH_DELETE_DOCUMENTS");
    CBatchProcess process(Qel::GetMessageText("MSG_SH_DOCUMENT_PROCESS_PROGRESS"), caption, caption);
    // All documents go in one call. If it throws, Finish is not reached and the message about
    // locked documents is not shown either.
    batch->GetDocuments()->DeleteDocuments(documents);
    process.Finish(true);
  }
  if (lockedMet) Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_CANT_DELETE_LOCKED_DOCUMENT"), Qel::MB_OK);
}

Qel::CUnicodeString CDocumentItem::GetItemText() {
  return GetDocumentTitle(FindBatchEditor(GetView()), m_document.Get());
}

void CDocumentItem::GetTextColors(Wex::COLORREF& text, Wex::COLORREF& selectedText) {
  // Dims just the documents whose title is the attachment or the unprocessed one; undefined
  // documents keep the normal colours.
  if (!m_document->GetTemplate() && !m_document->IsUndefined()) {
    text = Wex::GetSysColor(Wex::COLOR_GRAYTEXT);
    selectedText = GetDimmedSelectedTextColor();
    return;
  }
  CObjectItem::GetTextColors(text, selectedText);
}

void CDocumentItem::GetImage(TItemImage& image) {
  image.bitmap = "IDB_PM_PROJECT_TREE_32";
  image.mask = "IDB_PM_PROJECT_TREE_MASK";
  image.listFlags = 32;
  image.blended = false;
  // The worst state wins: assembling errors, then rule errors, then rule warnings, then the plain
  // image. A document with both assembling and rule errors therefore shows 11, not 13.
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
  // Without this check a loose page would get a child row showing the same page again.
  if (!HasChildren()) return;
  for (int i = 0; i < m_pages->GetCount(); ++i) AddChild(CreateChildItem(m_pages->GetAt(i).Get()));
}

void CDocumentItem::Open() { OpenInBatchEditor(this, m_document, nullptr); }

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
  // PopulateChildren of the base class ends up here, so expanding a document in a grid yields page
  // rows that can fill its columns.
  auto* page = dynamic_cast<IPage*>(object);
  if (!page) Qel::GenerateInternalError();
  return std::make_unique<CPageListItem>(page);
}

CListColumns& CDocumentListItem::GetColumns() {
  auto* grid = dynamic_cast<CSuperGridView*>(GetView());
  // List rows live in a grid only; in another kind of view there are no columns to return, which
  // is treated as an internal error.
  if (!grid) Qel::GenerateInternalError();
  return grid->GetColumns();
}

TAwaitedStep GetAwaitedStep(IDocument* document) {
  // Checked from the last step back to the first. Export needs all four conditions, so a
  // recognised and verified document that still has rule errors, or is not assembled, goes back to
  // awaiting verification. The result is also used as an index into kAwaitedStepKeys and
  // kAwaitedStepColours.
  if (document->IsExported()) return AS_Nothing;
  if (document->IsRecognized() && document->IsVerified() && !document->HasRuleErrors() && document->IsAssembled())
    return AS_Export;
  return document->IsRecognized() ? AS_Verification : AS_Recognition;
}

Qel::CUnicodeString FormatAccessRecord(const CAccessRecord& record) {
  if (record.IsEmpty()) return {};
  // Both values are passed to a single arg call, which fills the places in one pass; in chained
  // calls a "%2" inside the user name would be replaced as well.
  return QStringLiteral("%1 (%2)").arg(record.user.Q(), record.station.Q());
}

Qel::CUnicodeString FormatAccessRecordWithTime(const CAccessRecord& record) {
  if (record.IsEmpty()) return {};
  return QStringLiteral("%1 (%2) [%3]")
      .arg(record.user.Q(), record.station.Q(), record.time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")));
}

namespace {

// Recognition levels are shown for documents that are recognised by a definition, and for their pages.
bool HasLevels(IDocument* document) { return document->IsRecognized() && document->GetTemplate(); }

// The default of 0 of 0 stands for "no results" and is what LevelOf returns for columns without a
// level.
struct TLevel {
  int count = 0, total = 0;
};

// The level of a column as count of total, of a document or a page; 0 of 0 without recognition results.
template <class T>
TLevel LevelOf(T* item, bool recognized, int columnId) {
  // Works for documents and pages alike, as both have the same three counters. With 200 recognised
  // characters and 15 for verification, the confidence column gets 185 of 200 and the verification
  // column 15 of 200.
  if (!recognized) return {};
  const int total = item->GetRecognizedCharCount();
  switch (columnId) {
  case kColConfidence:
    return {total - item->GetCharsForVerificationCount(), total};
  case kColUncertain:
    return {item->GetUncertainCharCount(), total};
  case kColForVerification:
    return {item->GetCharsForVerificationCount(), total};
  default:
    return {};
  }
}

Qel::CUnicodeString LevelText(const TLevel& level, int columnId) {
  // Only confidence has its own wording; the uncertain and the for-verification columns share the
  // other message.
  return FormatCharacterLevel(
      Qel::GetMessageText(columnId == kColConfidence ? "MSG_SH_CONFIDENCE_LEVEL" : "MSG_SH_UNCERTAIN_LEVEL"),
      level.count, level.total);
}

// What a task explorer says of the document in its status column, and the colour it says it in; empty elsewhere.
Qel::CUnicodeString TaskStatus(IBatchEditor* editor, IDocument* document, Wex::COLORREF& colour) {
  // An empty result means that there is no status, and the colour must then be ignored: it may
  // already have been set to green below.
  if (!editor || !editor->IsTaskExplorer()) return {};
  // A document the editor has a value for is in a subtask, which outranks whatever else could be
  // said of it.
  if (!editor->LookupDocumentValue(document->GetId()).IsEmpty()) {
    colour = kDarkRed;
    return Qel::GetMessageText("MSG_SH_DOC_IN_SUBTASK");
  }
  colour = kDarkGreen;
  // At the assembling stage only assembly counts, so a document that is verified but not assembled
  // shows nothing here.
  if (editor->GetTaskStage() == kStageBatchAssembling)
    return document->IsAssembled() ? Qel::GetMessageText("MSG_SH_DOC_ASSEMBLED") : Qel::CUnicodeString();
  if (document->IsVerified() && !document->HasRuleErrors()) return Qel::GetMessageText("MSG_SH_DOC_VERIFIED");
  return {};
}

// Indexed by the value of TAwaitedStep, like the colours below. A new step needs an entry in both
// tables at the same position.
const char* const kAwaitedStepKeys[] = {"MSG_SH_AWAITING_RECOGNITION", "MSG_SH_AWAITING_VERIFICATION",
                                        "MSG_SH_AWAITING_EXPORT", "MSG_SH_AWAITING_NONE"};
const Wex::COLORREF kAwaitedStepColours[] = {Wex::RGB(0, 0, 0), kDarkRed, kDarkGreen, kGrey};

Qel::CUnicodeString DocumentColumnText(CDocumentListItem& row, IBatchEditor* editor, int columnId) {
  IDocument* document = row.GetDocument();
  switch (columnId) {
  case kColNumber:
    // The engine counts from 0 and the user from 1. Page rows build their "document.page" numbers
    // in the same way.
    return QString::number(document->GetIndex() + 1);
  case kColVerified:
    return FormatAccessRecordWithTime(document->GetAccessRecord(ARK_Second));
  case kColExported:
    return FormatAccessRecordWithTime(document->GetAccessRecord(ARK_Third));
  case kColProcessNotes:
  case kColAllNotes:
    // The engine keeps one set of notes per document: errors and warnings together.
    return document->GetProcessNotes();
  case kColConfidence:
  case kColUncertain:
  case kColForVerification:
    if (!HasLevels(document)) return {};
    return LevelText(LevelOf(document, true, columnId), columnId);
  case kColModifiedBy:
    return FormatAccessRecordWithTime(document->GetAccessRecord(ARK_ModifiedBy));
  case kColOpenedBy:
    return FormatAccessRecord(document->GetLockRecord(LRK_OpenedBy));
  case kColStatus: {
    // Only the text is wanted here; GetCellColors asks TaskStatus again for the colour.
    Wex::COLORREF colour = 0;
    return TaskStatus(editor, document, colour);
  }
  case kColWaitingFor:
    // A task explorer shows the editor's value for the document, which may be empty; everywhere
    // else the next step of processing is shown.
    if (editor && editor->IsTaskExplorer()) return editor->LookupDocumentValue(document->GetId());
    return Qel::GetMessageText(kAwaitedStepKeys[GetAwaitedStep(document)]);
  case kColRecognizedChars:
    return HasLevels(document) ? QString::number(document->GetRecognizedCharCount()) : QString();
  case kColComment:
    // A loose page is shown as its page.
    if (IsLoosePage(document)) return document->GetPages()->GetAt(0)->GetComment();
    return document->GetComment();
  case kColSource:
    // Only a loose page can name one image file as its source; other documents leave the cell
    // blank and their page rows show the files.
    if (IsLoosePage(document)) return document->GetPages()->GetAt(0)->GetImageFileName();
    return {};
  case kColForVerificationChars:
    return HasLevels(document) ? QString::number(document->GetCharsForVerificationCount()) : QString();
  case kColDefinition: {
    const Qel::CPtr<IDocumentTemplate> definition = document->GetTemplate();
    return definition ? definition->GetName() : Qel::CUnicodeString();
  }
  case kColExternalId: {
    const Qel::CUnicodeString external = document->GetExternalId();
    if (!external.IsEmpty()) return external;
    // Without an external id the document's own id is shown, padded with zeros to eight digits:
    // 1234 becomes 00001234. A longer id is not cut.
    return QStringLiteral("%1").arg(document->GetId(), 8, 10, QChar('0'));
  }
  case kColStage:
    return GetQueueStageName(document->GetStage());
  case kColTaskId:
    return QString::number(document->GetTaskId());
  case kColBatchPriority: {
    const Qel::CPtr<IBatch> batch = document->GetBatch();
    return batch ? GetTaskPriorityName(batch->GetPriority()) : Qel::CUnicodeString();
  }
  case kColPriority:
    return GetTaskPriorityName(document->GetPriority());
  default:
    return {};
  }
}

CItemIcon CheckSign(bool shown) {
  CItemIcon icon;
  // An icon without a bitmap name leaves the cell empty.
  if (!shown) return icon;
  icon.bitmap = "IDB_PM_SIGN_COMPLETE";
  icon.mask = "IDB_PM_SIGN_COMPLETE_MASK";
  icon.listFlags = 32;
  return icon;
}

CItemIcon DocumentMark(int index) {
  CItemIcon icon;
  // Callers pass -1 for "no mark", which keeps their choice in a single expression.
  if (index < 0) return icon;
  icon.bitmap = "IDB_PM_DOCUMENT_PROPERTIES";
  icon.mask = "IDB_PM_DOCUMENT_PROPERTIES_MASK";
  icon.listFlags = 8;
  icon.index = index;
  return icon;
}

}  // namespace

CItemIcon CDocumentListItem::GetCellImage(int columnId) {
  if (IsObjectDeleted()) return {};
  IDocument* document = GetDocument();
  const bool defined = document->GetTemplate().Get() != nullptr;
  switch (columnId) {
  case kColDefined:
    return CheckSign(defined);
  case kColAssembled:
    return CheckSign(document->IsAssembled());
  case kColRecognized:
    return CheckSign(document->IsRecognized());
  case kColVerified:
    return CheckSign(document->IsVerified());
  case kColExported:
    return CheckSign(document->IsExported());
  case kColNotAssembled:
    // A document without a definition gets no mark, as not being assembled only says something
    // once there is a definition.
    return DocumentMark(defined && !document->IsAssembled() ? 17 : -1);
  case kColRuleMarks:
    if (!defined) return {};
    // Errors hide warnings, in the same order as in GetImage.
    return DocumentMark(document->HasRuleErrors() ? 19 : document->HasRuleWarnings() ? 20 : -1);
  default:
    return {};
  }
}

Qel::CUnicodeString CDocumentListItem::GetColumnText(int columnId) {
  if (IsObjectDeleted()) return {};
  // A document that cannot be read shows the engine's message in its own cell, so the failure does
  // not spread to the drawing of the other rows.
  try {
    if (columnId == kColName) return CleanCellText(GetItemText());
    return CleanCellText(DocumentColumnText(*this, FindBatchEditor(GetView()), columnId));
  } catch (const Qel::CException& e) {
    return e.GetMessageText();
  }
}

void CDocumentListItem::GetCellColors(int columnId, Wex::COLORREF& text, Wex::COLORREF& selectedText) {
  // For other columns the colours stay as the caller passed them in. The same holds below whenever
  // the cell has no text to colour.
  if (IsObjectDeleted() || (columnId != kColStatus && columnId != kColWaitingFor)) return;
  IDocument* document = GetDocument();
  IBatchEditor* editor = FindBatchEditor(GetView());
  const bool taskGrid = editor && editor->IsTaskExplorer();
  Wex::COLORREF colour = 0;
  if (columnId == kColStatus) {
    if (TaskStatus(editor, document, colour).IsEmpty()) return;
  } else if (taskGrid) {
    if (editor->LookupDocumentValue(document->GetId()).IsEmpty()) return;
    colour = kDarkRed;
  } else {
    colour = kAwaitedStepColours[GetAwaitedStep(document)];
  }
  text = colour;
  // The selected text takes the complement, so that it stands out from the highlight: (128, 0, 0)
  // becomes (127, 255, 255). The mask clears the top byte, which is not part of the colour.
  selectedText = ~colour & 0xFFFFFF;
}

TCellSortKey CDocumentListItem::GetSortKey(const CListColumn& column) {
  // Only the predefined columns have ids known here, so a key for another column is an internal
  // error.
  if (!column.predefined) Qel::GenerateInternalError();
  IDocument* document = GetDocument();
  TCellSortKey key;
  try {
    switch (column.predefinedId) {
    case kColNumber:
      key.number = GetDocumentIndex();
      key.text = OrderedNumberText(key.number);
      return key;
    case kColConfidence:
    case kColUncertain:
    case kColForVerification: {
      // Sorts by the fraction and not by the cell's text. Documents without levels are passed as
      // unrecognised and sort as 0 of 0.
      const TLevel level = LevelOf(document, HasLevels(document), column.predefinedId);
      key.text = OrderedFractionText(level.count, level.total);
      return key;
    }
    // Ascending puts the highest priority first.
    case kColPriority:
      // Widened to 64 bits before the sign is turned, so that the smallest int cannot overflow.
      // Priority 3 gives -3 and comes before priority 1 with -1.
      key.text = OrderedNumberText(-int64_t(document->GetPriority()));
      return key;
    default:
      return CListItem::GetSortKey(column);
    }
  } catch (const Qel::CException& e) {
    // The message serves as the key, as it serves as the cell text in GetColumnText, so a failing
    // document still has a place in the order.
    key.text = e.GetMessageText();
  }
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
  // Narrower than for documents: the pages have to belong to the same document, because Delete
  // hands them all to that one document.
  return page && page->GetDocument().Get() == m_page->GetDocument().Get();
}

void CPageItem::Delete(const Qel::CArray<CTreeItem*>& items) {
  Qel::CArray<Qel::CPtr<IPage>> pages;
  for (CTreeItem* item : items) {
    if (!CanDelete(item)) Qel::GenerateInternalError();
    auto* page = dynamic_cast<IPage*>(CObjectItem::FromTreeItem(item)->GetObject());
    if (!page) Qel::GenerateInternalError();
    // The counted pointers keep the pages alive even if their rows vanish during the deletion.
    // Pages already deleted are left out, and with none left the document is not called.
    if (!page->IsDeleted()) pages.Add(Qel::CPtr<IPage>(page));
  }
  Qel::CPtr<IDocument> document = m_page->GetDocument();
  if (!document) Qel::GenerateInternalError();
  if (!pages.IsEmpty()) document->DeletePages(pages);
}

void CPageItem::GetTextColors(Wex::COLORREF& text, Wex::COLORREF& selectedText) {
  // Section 0 is drawn dimmed; GetImage splits the pages by the same test.
  if (m_page->GetSection() != 0) {
    text = Wex::RGB(96, 96, 96);
    selectedText = Wex::GetSysColor(Wex::COLOR_HIGHLIGHTTEXT);
  } else {
    text = Wex::GetSysColor(Wex::COLOR_GRAYTEXT);
    selectedText = GetDimmedSelectedTextColor();
  }
}

void CPageItem::GetImage(TItemImage& image) {
  image.bitmap = "IDB_PM_PROJECT_TREE_32";
  image.mask = "IDB_PM_PROJECT_TREE_MASK";
  image.listFlags = 32;
  // The engine keeps recognition results per document; a page counts as recognised with its document.
  Qel::CPtr<IDocument> document = m_page->GetDocument();
  // In section 0 the image tells whether the page has an error message (1) or not (0); in other
  // sections it tells whether the document is recognised (3) or not (2).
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
  OpenInBatchEditor(this, document, m_page);
}

// Pages are the lowest level of the tree, so being asked for a child is an internal error.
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
    // The second page of the third document, with indexes 1 and 2, reads "3.2".
    return Qel::CUnicodeString(QStringLiteral("%1.%2").arg(document->GetIndex() + 1).arg(page->GetIndex() + 1));
  }
  case kColProcessNotes: {
    const Qel::CUnicodeString error = page->GetErrorMessage();
    // One cell has room for one message, so a warning shows only when there is no error.
    return CleanCellText(error.IsEmpty() ? page->GetWarningMessage() : error);
  }
  case kColConfidence:
  case kColUncertain:
  case kColForVerification: {
    // The engine marks recognition per document; a page has results once its document is recognised.
    const Qel::CPtr<IDocument> document = page->GetDocument();
    if (!document || !document->IsRecognized()) return {};
    return LevelText(LevelOf(page, true, columnId), columnId);
  }
  case kColComment:
    return CleanCellText(page->GetComment());
  case kColSource:
    return CleanCellText(page->GetImageFileName());
  default:
    return {};
  }
}

void CPageListItem::GetCellColors(int, Wex::COLORREF& text, Wex::COLORREF& selectedText) {
  // The same grey in every column; 159 is 255 - 96, the complement that document rows use for
  // selected text too.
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
  // For a descending sort pages 0, 1, 2 get the keys 0, -1, -2, and from the highest key down that
  // is again pages 0, 1, 2.
  const int64_t index = GetPage()->GetIndex();
  TCellSortKey key;
  key.number = ascending ? index : -index;
  key.text = OrderedNumberText(key.number);
  // Number, text and icon all carry the same value, so the order is the same whichever of them the
  // grid compares.
  key.icon.index = int(key.number);
  return key;
}
