#pragma once
// The documents grid of the task explorer: the batch explorer's grid over the task's batch, with the task table's
// columns, and the documents of other tasks kept out of reach (no drag, no deletion).

#include "Explorer/Items/BatchSuperGridView.h"

class CTaskExplorerFrame;

class CTaskSuperGridView : public CBatchExplorerGrid {
public:
  explicit CTaskSuperGridView(CTaskExplorerFrame* frame);

  // The task table's columns; the batch explorer's grid keeps the batch table's.
  CListColumns& GetViewColumns() override;
  // False for a document (or a page of one) that another task holds.
  bool IsOperationAllowed(Qel::IObject* object) const;
  bool CanDeleteItem(CTreeItem* item) override;
  void OnBeginDrag(Wex::NMLISTVIEW* notification, Wex::LRESULT* result) override;

private:
  CTaskExplorerFrame* m_frame;
};

// The window's task grid; a window that is no task grid is an internal error.
CTaskSuperGridView* CastToTaskSuperGridView(Wex::HWND window);
