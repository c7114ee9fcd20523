// What the task explorer shows of its task's documents: the grid with the task table's columns that keeps other
// tasks' documents out of reach, and the walks' words when they find nothing.

#include "Explorer/Frames/TaskSuperGridView.h"

#include "Explorer/Base/DocumentIterators.h"
#include "Views/ObjectItem.h"
#include "Explorer/Frames/TaskExplorerFrame.h"
#include "Services/ShellSettings.h"
#include "QelError.h"

using namespace FormsController;

CTaskSuperGridView::CTaskSuperGridView(CTaskExplorerFrame* frame)
    : CBatchExplorerGrid(frame->GetBatch()), m_frame(frame) {}

CListColumns& CTaskSuperGridView::GetViewColumns() { return *GetShellSettings().m_taskColumns; }

bool CTaskSuperGridView::IsOperationAllowed(Qel::IObject* object) const {
  if (auto* document = dynamic_cast<IDocument*>(object)) return m_frame->IsTaskDocument(document);
  if (auto* page = dynamic_cast<IPage*>(object))
    if (const Qel::CPtr<IDocument> document = page->GetDocument()) return m_frame->IsTaskDocument(document.Get());
  return true;
}

bool CTaskSuperGridView::CanDeleteItem(CTreeItem* item) {
  CObjectItem* objectItem = CObjectItem::FromTreeItem(item);
  if (objectItem && !IsOperationAllowed(objectItem->GetObject())) return false;
  return CBatchExplorerGrid::CanDeleteItem(item);
}

void CTaskSuperGridView::OnBeginDrag(Wex::NMLISTVIEW* notification, Wex::LRESULT* result) {
  Qel::CArray<CTreeItem*> items;
  GetSelectedItems(items, false);
  for (CTreeItem* item : items) {
    CObjectItem* objectItem = CObjectItem::FromTreeItem(item);
    if (objectItem && !IsOperationAllowed(objectItem->GetObject())) {
      // Another task's document would be moved or copied out of a task that does not hold it.
      *result = 0;
      return;
    }
  }
  CBatchExplorerGrid::OnBeginDrag(notification, result);
}

CTaskSuperGridView* CastToTaskSuperGridView(Wex::HWND window) {
  auto* grid = dynamic_cast<CTaskSuperGridView*>(Wex::CWindow::FromHandlePermanent(window));
  if (!grid) Qel::GenerateInternalError("Frame\\TaskExplorerFrame", __LINE__);
  return grid;
}

CBatchExplorerGrid* CTaskExplorerFrame::NewGridView() { return new CTaskSuperGridView(this); }

std::unique_ptr<IDocumentsIteratorFilter> CTaskExplorerFrame::MakeWalkFilter(TWalkFilter kind) {
  if (kind == WF_Unverified) return std::make_unique<CTaskDocumentsIteratorUnverifiedFilter>();
  return std::make_unique<CTaskDocumentsIteratorRuleErrorFilter>(false);
}
