// Finding a text in the documents of the batch: the modeless find dialog, find next, and the search itself,
// which walks the documents after the selected one under a progress dialog that the user can cancel.

#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Explorer/Base/BatchExplorerOperations.h"
#include "Explorer/Frames/DocumentFrame.h"
#include "DocumentEditor/FormView.h"

#include "QelMessage.h"

using namespace FormsController;
using namespace BatchExplorer;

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
  const CFindRequest request{options.forward, options.matchCase, options.pattern};
  // The open document first, from its active field on.
  CDocumentFrame* frame = GetDocumentFrame();
  if (frame && frame->GetDocument() && frame->FindNext(request)) return true;
  const Qel::CPtr<IBatchDocuments> documents = GetBatch()->GetDocuments();
  const int count = documents->GetCount();
  if (count == 0) return false;
  // Without an open document the search starts next to the selected one.
  IDocument* current = GetOpenDocument();
  Qel::CArray<Qel::CPtr<IDocument>> selected;
  if (!current) {
    CObjectGroups groups;
    GetSelectedObjects(groups);
    selected = GetSelected<IDocument>(groups);
    if (!selected.IsEmpty()) current = selected[0].Get();
  }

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
    found = FindDocument(options.forward, &progress, false, false, false, current);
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
  frame = GetDocumentFrame();
  if (!frame || frame->GetDocument() != found.Get()) return false;
  if (CFormView* form = frame->GetFormView()) {
    form->SetActiveControl(nullptr);
    frame->FindNext(request);
  }
  return true;
}
