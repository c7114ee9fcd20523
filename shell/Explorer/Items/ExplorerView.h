#pragma once
// The tree view of an explorer frame: it shows the frame's object as a tree of object items, lets the user open,
// expand, collapse, rename, delete, drag and drop them, keeps a multiple selection to items of one kind, and
// answers the frame's question for the selected objects. It listens to its frame: showing an object selects it.

#include "Views/ObjectItem.h"
#include "FrameBase/ExplorerFrameEvents.h"
#include "Views/MultiSelTreeView.h"

#include <QPointer>

class CExplorerFrame;

class CExplorerView : public CMultiSelTreeView, public IExplorerFrameEvents {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    ID_EXPAND_SELECTION = 40126,
    ID_COLLAPSE_SELECTION = 40127,
    ID_OPEN_SELECTION = 40128,
  };

  // The view is inert until its window exists inside an explorer frame.
  CExplorerView(Qel::IObject* rootObject, bool showRoot);
  ~CExplorerView() override;

  // The kind of the selected items; the root item's while nothing is selected.
  virtual int GetCurrentKind();
  // Whether the view shows the object at all; items consult it for their children.
  virtual bool ShowsObject(Qel::IObject* object) { return true; }
  // Replaces the root item by a new tree item for the root object.
  virtual void ResetRootItem();

  Qel::IObject* GetRootObject() const { return m_rootObject.Get(); }
  // The frame found when the window was created; null before.
  CExplorerFrame* GetExplorerFrame() const;

  // Lets the frame's views show the item's object, then opens the item found for it again.
  void OpenItem(CTreeItem* item);
  // Opens the selected item when exactly one is selected.
  void OpenSingleSelection();

  // ---- the frame's events
  void OnShowObject(Qel::IObject* object) override;

  // ---- what the view changes in the tree control
  void DeleteSelectedItems(const Qel::CArray<CTreeItem*>& items) override;
  void RedrawItem(CTreeItem* item, bool withDescendants) override;
  std::unique_ptr<CBaseDataSource> CanAcceptDrop(Wex::COleDataObject* data) override;
  std::unique_ptr<CBaseDataSource> CreateDataSource() override;
  bool IsSiblingOfFirst(CTreeItem* item, const Qel::CArray<CTreeItem*>& others) override;
  void OnSelectionChanged(CTreeItem* item) override;
  std::unique_ptr<Wex::CMenu> GetContextMenu() override;
  bool CanDeleteItem(CTreeItem* item) override;
  bool OnWndMsg(Wex::UINT message, Wex::WPARAM wParam, Wex::LPARAM lParam, Wex::LRESULT* result) override;

protected:
  void OnAttach() override;
  Wex::LRESULT OnViewDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnViewNotify(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnGetObjects(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  void OnExpandSelection();
  void OnCollapseSelection();
  void OnUpdateCollapseSelection(Wex::CCmdUI* ui);
  void OnUpdateOpenSelection(Wex::CCmdUI* ui);
  void OnDeleteSelection();
  void OnUpdateDeleteSelection(Wex::CCmdUI* ui);
  void OnSelectAll();
  void OnUpdateSelectAll(Wex::CCmdUI* ui);

private:
  static int KindOf(CTreeItem* item);
  // Tells the top-level window that the selection changed.
  void NotifySelectionChanged();
  void Unsubscribe();

  Qel::CPtr<Qel::IObject> m_rootObject;
  bool m_showRoot;
  CExplorerFrame* m_frame = nullptr;
  // The frame's window: the frame is asked nothing once it is gone.
  QPointer<QWidget> m_frameWindow;
  int m_currentKind = -1;
};
