// Finding a text in the documents of the batch: the modeless find dialog, find next, and the search itself,
// which walks the documents after the selected one under a progress dialog that the user can cancel.

#include "Explorer/BatchExplorerFrame.h"
#include "Explorer/BatchExplorerOperations.h"

#include "QelMessage.h"

using namespace FormsController;
using namespace BatchExplorer;

namespace {

// The index of the document the search starts after: the first selected one, or none (-1) so that a forward
// search begins with the first document and a backward one with the last.
int BatchFindStartIndex(IBatchDocuments* documents, const Qel::CArray<Qel::CPtr<IDocument>>& selected) {
  if (selected.IsEmpty()) return -1;
  for (int i = 0; i < documents->GetCount(); ++i)
    if (documents->GetAt(i) == selected[0]) return i;
  return -1;
}

}  // namespace

void CBatchExplorerFrame::OnFindCommand() {
  if (m_findDialog && m_findDialog->IsWindow()) {
    m_findDialog->SetActiveWindow();
    m_findDialog->SetFocus();
    return;
  }
  auto* dialog = new CBatchFindDlg(this);
  if (m_lastFind) dialog->SetOptions(*m_lastFind);
  m_findDialog = dialog;
  dialog->Create(GetSafeHwnd());
  if (!dialog->IsWindow()) {
    m_findDialog = nullptr;
    return;
  }
  Wex::HWND window = dialog->GetSafeHwnd();
  // Centred over the frame on its first showing; it stays where the user puts it.
  const QRect frame = GetSafeHwnd()->window()->frameGeometry();
  window->adjustSize();
  window->move(frame.center() - QPoint(window->width() / 2, window->height() / 2));
  window->show();
  dialog->SetActiveWindow();
}

void CBatchExplorerFrame::OnFindNext() {
  if (!m_lastFind || m_lastFind->pattern.IsEmpty()) Qel::GenerateInternalError();
  FindText(nullptr, *m_lastFind);
}

void CBatchExplorerFrame::OnUpdateFind(Wex::CCmdUI* ui) {
  const bool documents = GetBatch() && GetBatch()->GetDocuments()->GetCount() > 0;
  if (ui->m_nID == ID_FIND_NEXT) return ui->Enable(documents && m_lastFind && !m_lastFind->pattern.IsEmpty());
  ui->Enable(documents);
}

void CBatchExplorerFrame::OnFind(CBatchFindDlg* dialog, CBatchFindOptions options) {
  FindText(dialog ? dialog->GetSafeHwnd() : nullptr, options);
}

bool CBatchExplorerFrame::FindText(Wex::HWND parent, const CBatchFindOptions& options) {
  m_lastFind = options;
  const Qel::CPtr<IBatchDocuments> documents = GetBatch()->GetDocuments();
  const int count = documents->GetCount();
  if (count == 0) return false;
  CObjectGroups groups;
  GetSelectedObjects(groups);
  const int start = BatchFindStartIndex(documents.Get(), GetSelected<IDocument>(groups));

  Qel::CPtr<IDocument> found;
  bool cancelled = false;
  {
    CFindProgressDlgAndDocumentIterator progress(m_lastFind.value(), count);
    progress.Create(parent ? parent : GetSafeHwnd());
    // The rest of the program waits for the search; its own Cancel button stays live.
    if (Wex::HWND window = progress.GetSafeHwnd()) {
      window->hide();
      window->setWindowModality(Qt::ApplicationModal);
      window->show();
    }
    // Once round the batch, from the document after the start, wrapping without a question.
    const int step = options.forward ? 1 : -1;
    int index = start < 0 ? (options.forward ? 0 : count - 1) : (start + step + count) % count;
    for (int looked = 0; looked < count; ++looked, index = (index + step + count) % count) {
      const Qel::CPtr<IDocument> document = documents->GetAt(index);
      if (!document) continue;
      const bool accepted = progress.Accept(document.Get());
      if (progress.IsCancelled()) break;
      if (accepted) {
        found = document;
        break;
      }
    }
    cancelled = progress.IsCancelled();
    progress.DestroyWindow();
  }
  if (cancelled) return false;
  if (!found) {
    Qel::MessageBoxW(Qel::CMessage("MSG_SH_BATCH_FIND_NOT_FOUND"), Qel::MB_OK | Qel::MB_ICONINFORMATION,
                     Qel::CUnicodeString(), parent ? parent : GetSafeHwnd());
    return false;
  }
  OpenDocument(found.Get(), nullptr);
  return true;
}
