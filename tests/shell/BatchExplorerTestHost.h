#pragma once
// A batch explorer in a window of its own, as the main window's work area holds it, and its grid clicked as a
// person clicks it: what the tests of the explorer's commands share.

#include "EngineObjects.h"
#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Explorer/Items/BatchSuperGridView.h"
#include "Views/ObjectItem.h"
#include "WexFrame.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

namespace BatchExplorerTest {

struct CHost {
  std::unique_ptr<Wex::CFrameWindow> window;
  CBatchExplorerFrame* frame = nullptr;

  void Open(FormsController::IBatch* batch, int width = 900, int height = 600, bool testBatch = false) {
    window = std::make_unique<Wex::CFrameWindow>();
    window->Create(nullptr, Qel::CRect(0, 0, width, height), {}, Wex::WS_VISIBLE);
    frame = new CBatchExplorerFrame(batch, testBatch);
    frame->SetDeleteOnDestroy(true);
    ASSERT_TRUE(frame->CreateWorkAreaWindow(window.get()));
    frame->MoveWindow(0, 0, width, height);
    window->GetSafeHwnd()->show();
    QCoreApplication::processEvents();
  }
  void Close() {
    if (frame) frame->DestroyWindow();
    frame = nullptr;
    if (window) window->DestroyWindow();
    window.reset();
    QCoreApplication::processEvents();
  }
  // Selects the grid rows of the objects and nothing else.
  void SelectInGrid(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects) {
    CBatchSuperGridView* grid = frame->GetGridView();
    ASSERT_TRUE(grid);
    Qel::CArray<CTreeItem*> items;
    for (const auto& object : objects) {
      CObjectItem* item =
          CObjectItem::FindItemByObject(CObjectItem::FromTreeItem(grid->GetRootItem()), object.Get(), true);
      ASSERT_TRUE(item);
      items.Add(item);
    }
    grid->ClearSelection();
    if (!items.IsEmpty()) grid->SelectItems(items);
    frame->SetActiveView(grid->GetSafeHwnd());
  }
};

}  // namespace BatchExplorerTest
