// Moving through the batch document by document: next and previous document, unverified place and rule error.
// Each first moves inside the open document and only then walks the documents in the order the grid shows them.

#include "DocumentEditor/ErrorView.h"
#include "DocumentEditor/FormView.h"
#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Explorer/Items/BatchSuperGridView.h"
#include "Explorer/Frames/DocumentFrame.h"
#include "Explorer/Base/DocumentIterators.h"
#include "Explorer/Items/DocumentItems.h"
#include "Views/ObjectItem.h"
#include "Explorer/Items/ThumbnailView.h"
#include "Services/ShellSettings.h"
#include "QelError.h"
#include "QelMessage.h"

using namespace FormsController;

namespace {

const char batchNavigationSource[] = "Explorer/Frames/BatchExplorerNavigation.cpp";

// The cast gives null for a null object as well as for one that is no document; the filters below
// turn either into a refusal.
IDocument* NavigationDocumentOf(Qel::IObject* object) { return dynamic_cast<IDocument*>(object); }

// An AEK_DocumentError stands among the assembling errors but is treated here like a rule error.
// CDocumentsIteratorAssemblingErrorFilter leaves a lone one out unless m_every is set.
bool NavigationHasKeyFieldError(IDocument* document) {
  for (const Qel::CPtr<IAssemblingError>& error : document->GetAssemblingErrors())
    if (error->GetKind() == AEK_DocumentError) return true;
  return false;
}

// Without shell settings the question counts as wanted, and LetOpenDocumentGoUnprompted then does
// nothing.
bool NavigationPromptsSave() {
  const CShellSettings* settings = CShellSettings::Instance();
  return !settings || settings->m_dialogFlags.PromptSaveChanges;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------- filters

bool CDocumentsIteratorUnverifiedFilter::Accept(Qel::IObject* object) {
  IDocument* document = NavigationDocumentOf(object);
  return document && document->GetUncertainCharCount() > 0;
}

Qel::CUnicodeString CDocumentsIteratorUnverifiedFilter::GetNotFoundText() {
  return Qel::GetMessageText("MSG_SH_DOCUMENT_UNCERTAIN_SEARCH_FINISHED");
}

bool CDocumentsIteratorRuleErrorFilter::Accept(Qel::IObject* object) {
  IDocument* document = NavigationDocumentOf(object);
  if (!document) return false;
  if (document->HasRuleErrors() || document->HasRuleWarnings()) return true;
  // Key field errors count only with m_keyFields. MakeWalkFilter makes its filter with false, so
  // the rule error commands pass by a document that has nothing else wrong.
  return m_keyFields && NavigationHasKeyFieldError(document);
}

Qel::CUnicodeString CDocumentsIteratorRuleErrorFilter::GetNotFoundText() {
  return Qel::GetMessageText("MSG_SH_DOCUMENT_RULE_ERROR_SEARCH_FINISHED");
}

bool CDocumentsIteratorAssemblingErrorFilter::Accept(Qel::IObject* object) {
  IDocument* document = NavigationDocumentOf(object);
  if (!document) return false;
  const Qel::CArray<Qel::CPtr<IAssemblingError>> errors = document->GetAssemblingErrors();
  if (m_every) return !errors.IsEmpty();
  // Without m_every a single AEK_DocumentError is not enough. One error of another kind is
  // accepted, and so are two errors whatever their kinds.
  return errors.GetSize() > 1 || (errors.GetSize() == 1 && errors[0]->GetKind() != AEK_DocumentError);
}

Qel::CUnicodeString CDocumentsIteratorAssemblingErrorFilter::GetNotFoundText() {
  return Qel::GetMessageText("MSG_SH_DOCUMENT_UNASSEMBLED_SEARCH_FINISHED");
}

// Accepts documents whose trouble lies in fields or rules. It can overlap with the assembling
// filter: a document with an uncertain character and two assembling errors passes both.
bool CDocumentsIteratorNotAssemblingErrorFilter::Accept(Qel::IObject* object) {
  IDocument* document = NavigationDocumentOf(object);
  if (!document) return false;
  return document->GetUncertainCharCount() > 0 || document->HasRuleErrors() || document->HasRuleWarnings() ||
         NavigationHasKeyFieldError(document);
}

Qel::CUnicodeString CTaskDocumentsIteratorUnverifiedFilter::GetNotFoundText() {
  return Qel::GetMessageText("MSG_SH_TASK_DOCUMENT_UNCERTAIN_SEARCH_FINISHED");
}

Qel::CUnicodeString CTaskDocumentsIteratorRuleErrorFilter::GetNotFoundText() {
  return Qel::GetMessageText("MSG_SH_TASK_DOCUMENT_RULE_ERROR_SEARCH_FINISHED");
}

Qel::CUnicodeString CTaskDocumentsIteratorAssemblingErrorFilter::GetNotFoundText() {
  return Qel::GetMessageText("MSG_SH_TASK_DOCUMENT_UNASSEMBLED_SEARCH_FINISHED");
}

// ---------------------------------------------------------------------------------------------------- the walk

bool CBatchExplorerFrame::IsWalkable(IDocument* document) const {
  // Being in scope is not enough: a document for which LookupDocumentValue gives something
  // non-empty stays out of the walk.
  return IsDocumentInScope(document) && LookupDocumentValue(document->GetId()).IsEmpty();
}

Qel::CArray<Qel::CPtr<IDocument>> CBatchExplorerFrame::DocumentsInViewOrder() {
  Qel::CArray<Qel::CPtr<IDocument>> list;
  // With a grid its rows give the order, and rows that hold no document fall out through the
  // casts. Without one the batch's own order is used.
  if (CBatchSuperGridView* grid = GetGridView()) {
    for (int row = 0; row < grid->GetItemCount(); ++row)
      if (auto* item = dynamic_cast<CDocumentItem*>(CObjectItem::FromTreeItem(grid->GetRowItem(row))))
        if (auto* document = dynamic_cast<IDocument*>(item->GetObject()); document && IsWalkable(document))
          list.Add(Qel::CPtr<IDocument>(document));
    return list;
  }
  const Qel::CPtr<IBatchDocuments> documents = GetBatch()->GetDocuments();
  for (int i = 0; i < documents->GetCount(); ++i)
    if (const Qel::CPtr<IDocument> document = documents->GetAt(i); IsWalkable(document.Get())) list.Add(document);
  return list;
}

// Looks from the neighbour of the current document to the end of the list, then wraps round to the
// rest. With five documents and the current one at index 2, forward looks at 3, 4, 0, 1, 2 and
// backward at 1, 0, 4, 3, 2. The current document therefore comes last, or is passed over with
// skipCurrent. Null means nothing was found or the user declined to wrap; with report the user has
// been told of the former.
Qel::CPtr<IDocument> CBatchExplorerFrame::FindDocument(bool forward, IDocumentsIteratorFilter* filter, bool report,
                                                       bool skipCurrent, bool confirmWrap, IDocument* current) {
  if (!filter) Qel::GenerateInternalError(batchNavigationSource, __LINE__);
  const Qel::CPtr<IBatchDocuments> documents = GetBatch()->GetDocuments();
  if (documents->GetCount() == 0) return nullptr;
  auto finished = [&]() -> Qel::CPtr<IDocument> {
    const Qel::CUnicodeString text = filter->GetNotFoundText();
    if (report && !text.IsEmpty()) Qel::MessageBoxW(text, Qel::MB_OK | Qel::MB_ICONINFORMATION, {}, GetSafeHwnd());
    return nullptr;
  };
  // The only document of the batch is also the one to skip, so the answer is known before a list
  // is built or a wrap is offered.
  if (current && skipCurrent && documents->GetCount() == 1) return report ? finished() : nullptr;

  // Both passes use this one list, taken before the wrap question, so the indexes keep their
  // meaning while the message box is open.
  const Qel::CArray<Qel::CPtr<IDocument>> list = DocumentsInViewOrder();
  const int size = int(list.GetSize());
  if (size == 0) return finished();
  int start = forward ? 0 : size - 1;
  if (current) {
    int position = -1;
    for (int i = 0; i < size; ++i)
      if (list[i].Get() == current) position = i;
    // From the last document forward, start becomes size, and from the first one backward it
    // becomes -1. The first pass is then empty and the wrap covers the whole list. A current
    // document that is not in the list leaves start at the list's end, as if none were open.
    if (position >= 0) start = position + (forward ? 1 : -1);
  }
  auto look = [&](int index) -> bool {
    if (skipCurrent && list[index].Get() == current) return false;
    return filter->Accept(list[index].Get());
  };
  for (int i = start; i >= 0 && i < size; i += forward ? 1 : -1)
    if (look(i)) return list[i];
  // False when the first pass began at the outermost document: the whole list has been looked at
  // and there is nothing to wrap to.
  const bool unsearched = forward ? start > 0 : start < size - 1;
  if (!unsearched) return finished();
  if (confirmWrap) {
    const int answer = Qel::MessageBoxW(
        Qel::GetMessageText(forward ? "MSG_SH_JUMP_TO_FIRST_DOC_CONFIRM" : "MSG_SH_JUMP_TO_LAST_DOC_CONFIRM"),
        Qel::MB_YESNO | Qel::MB_ICONWARNING, {}, GetSafeHwnd());
    // Declining the wrap is the user's own choice, so no message about a finished search follows.
    if (answer != Qel::IDYES) return nullptr;
  }
  if (forward) {
    for (int i = 0; i < std::min(start, size); ++i)
      if (look(i)) return list[i];
  } else {
    for (int i = size - 1; i > std::max(start, -1); --i)
      if (look(i)) return list[i];
  }
  return finished();
}

IDocument* CBatchExplorerFrame::GetOpenDocument() const {
  CDocumentFrame* frame = GetDocumentFrame();
  return frame ? frame->GetDocument() : nullptr;
}

// Acts only when the question about changes is turned off. Afterwards the frame may hold no
// document, so callers ask for the open document again instead of keeping an earlier pointer.
void CBatchExplorerFrame::LetOpenDocumentGoUnprompted() {
  if (NavigationPromptsSave()) return;
  if (CDocumentFrame* frame = GetDocumentFrame(); frame && frame->GetDocument()) {
    frame->SaveData();
    frame->ShowDocument(nullptr, false);
  }
}

void CBatchExplorerFrame::OnNavigate(Wex::UINT id) {
  if (GetBatch()->GetDocuments()->GetCount() == 0) return;
  switch (id) {
  case ID_NEXT_DOCUMENT:
  case ID_PREVIOUS_DOCUMENT: {
    CDocumentsIteratorNullFilter filter;
    const bool forward = id == ID_NEXT_DOCUMENT;
    // The open document is skipped, since it would otherwise be found again after a full round;
    // the wrap is confirmed first, and an empty result stays silent.
    if (const auto found = FindDocument(forward, &filter, false, true, true, GetOpenDocument()))
      OpenDocument(found.Get(), nullptr);
    return;
  }
  case ID_NEXT_UNVERIFIED:
  case ID_PREVIOUS_UNVERIFIED: {
    const bool forward = id == ID_NEXT_UNVERIFIED;
    CDocumentFrame* frame = GetDocumentFrame();
    if (frame && frame->GetDocument()) {
      // While the open document still has a place to go to, no other document is searched for.
      if (frame->GoToNextOrPreviousField(forward, false)) return;
      LetOpenDocumentGoUnprompted();
    }
    const auto filter = MakeWalkFilter(WF_Unverified);
    // The open document is not skipped: it is looked at last, so the walk can come back to an
    // earlier place in it.
    const auto found = FindDocument(forward, filter.get(), true, false, false, GetOpenDocument());
    if (!found) return;
    OpenDocument(found.Get(), nullptr);
    frame = GetDocumentFrame();
    // If the frame ended up with another document or none, there is no place to go to and the
    // command ends quietly.
    if (!frame || frame->GetDocument() != found.Get()) return;
    if (frame->GoToNextOrPreviousField(forward, true)) return;
    // The filter accepted the document but the form found no place in it; the user gets the same
    // message as after a search without result.
    Qel::MessageBoxW(filter->GetNotFoundText(), Qel::MB_OK, {}, GetSafeHwnd());
    return;
  }
  case ID_NEXT_RULE_ERROR:
  case ID_PREVIOUS_RULE_ERROR: {
    const bool forward = id == ID_NEXT_RULE_ERROR;
    CDocumentFrame* frame = GetDocumentFrame();
    if (frame && frame->GetDocument()) {
      if (CErrorView* errors = frame->GetErrorView(); errors && errors->GoToError(forward, false)) return;
      LetOpenDocumentGoUnprompted();
    }
    const auto filter = MakeWalkFilter(WF_RuleErrors);
    const auto found = FindDocument(forward, filter.get(), true, false, false, GetOpenDocument());
    if (!found) return;
    OpenDocument(found.Get(), nullptr);
    frame = GetDocumentFrame();
    if (!frame || frame->GetDocument() != found.Get()) return;
    // The error list is tried first; a document without that pane, or with no entry to go to,
    // falls through to the format problems in the form.
    if (CErrorView* errors = frame->GetErrorView())
      if (forward ? errors->GoToNextError(false) : errors->GoToPreviousError(false)) return;
    if (frame->GoToFirstFormatProblem(forward)) return;
    Qel::MessageBoxW(filter->GetNotFoundText(), Qel::MB_OK, {}, GetSafeHwnd());
    return;
  }
  default:
    Qel::GenerateInternalError(batchNavigationSource, __LINE__);
  }
}

void CBatchExplorerFrame::OnUpdateNavigate(Wex::CCmdUI* ui) { ui->Enable(GetBatch()->GetDocuments()->GetCount() > 0); }

// A kind other than WF_Unverified gives the rule error filter. The caller owns the result and must
// keep it while FindDocument uses it.
std::unique_ptr<IDocumentsIteratorFilter> CBatchExplorerFrame::MakeWalkFilter(TWalkFilter kind) {
  if (kind == WF_Unverified) return std::make_unique<CDocumentsIteratorUnverifiedFilter>();
  return std::make_unique<CDocumentsIteratorRuleErrorFilter>(false);
}

bool CBatchExplorerFrame::GoToNextUnverifiedField() {
  CDocumentFrame* frame = GetDocumentFrame();
  if (!frame) Qel::GenerateInternalError(batchNavigationSource, __LINE__);
  if (frame->GoToFirstOrNextAttention(false)) return true;
  // Held by a counted pointer, because it is compared with the found document after OpenDocument
  // has changed the frame.
  const Qel::CPtr<IDocument> before(frame->GetDocument());
  const auto filter = MakeWalkFilter(WF_Unverified);
  const auto found = FindDocument(true, filter.get(), true, false, false, before.Get());
  if (!found) return false;
  OpenDocument(found.Get(), nullptr);
  frame = GetDocumentFrame();
  if (!frame) return false;
  if (frame->GetFormView() && frame->GoToFirstOrNextAttention(true)) return true;
  Qel::MessageBoxW(filter->GetNotFoundText(), Qel::MB_OK, {}, GetSafeHwnd());
  // Even without a place to focus, arriving in another document counts as a move; coming back to
  // the same one does not.
  return found != before;
}

void CBatchExplorerFrame::ShowObjectInThumbnails(Qel::IObject* object) {
  auto* document = dynamic_cast<IDocument*>(object);
  if (!document) return;
  // Without thumbnails the object is shown through ShowObject instead.
  if (CThumbnailView* view = GetThumbnailView()) {
    view->SelectObjects({Qel::CPtr<IDocument>(document)}, {});
    view->FocusObject(document, nullptr);
    return;
  }
  ShowObject(object);
}
