/*
 * Turns the current selection into a list of documents, checks that they may be modified, has the
 * batch build verification data for them and hands that data to the verification step, stopping
 * early when the list is empty, the check refuses or no data comes back.
 */
#include "Explorer/Frames/BatchExplorerVerify.h"

#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Explorer/Base/BatchExplorerOperations.h"
#include "Services/MainFrameTasks.h"
#include "QelError.h"
#include "QelMessage.h"
#include "Verification/VerificationDialog.h"
#include "WexApp.h"

#include <unordered_set>

using namespace FormsController;

namespace BatchExplorer {

Qel::CArray<Qel::CPtr<IDocument>> DocumentsToVerify(const CObjectGroups& groups) {
  const Qel::CArray<Qel::CPtr<IPage>> pages = GetSelected<IPage>(groups);
  if (pages.IsEmpty()) return GetSelected<IDocument>(groups);
  Qel::CArray<Qel::CPtr<IDocument>> documents;
  std::unordered_set<IDocument*> seen;
  for (const Qel::CPtr<IPage>& page : pages) {
    Qel::CPtr<IDocument> document = page->GetDocument();
    if (document && seen.insert(document.Get()).second) documents.Add(document);
  }
  return documents;
}

}  // namespace BatchExplorer

void CBatchExplorerFrame::VerifyDocuments() {
  // The session is refreshed only when the top-level window is a task host.
  if (auto* host = dynamic_cast<CMainFrameTasks::IHost*>(Wex::CWindow::FromHandlePermanent(GetTopLevelParent())))
    host->RefreshServerSession();
  CObjectGroups groups;
  GetSelectedObjects(groups);
  const Qel::CArray<Qel::CPtr<IDocument>> documents = BatchExplorer::DocumentsToVerify(groups);
  if (documents.IsEmpty() || !QueryCanModifyObjects(BatchExplorer::ToObjectArray(documents))) return;
  Qel::CPtr<IEngineVerificationSession> data;
  {
    // The block ends the wait cursor before VerifyAndSave runs.
    Wex::CWaitCursor wait(Qel::GetMessageText("MSG_SH_COLLECTING_DATA"));
    data = GetBatch()->CreateVerificationData(documents);
  }
  if (!data) return;
  VerifyAndSave(data.Get(), GetTopLevelParent());
}
