#pragma once
// An item of the multi-selection tree view. Children exist only while their parent is expanded, so every
// live item below the root has one row, and an item's subtree fills the rows directly under its own.

#include "Services/ItemImage.h"

#include "QelContainers.h"
#include "QelGeometry.h"
#include "QelString.h"
#include "WexDefs.h"

#include <memory>
#include <unordered_map>
#include <vector>

class CMultiSelTreeView;
class CBaseDataSource;

class CTreeItem {
public:
  CTreeItem() = default;
  CTreeItem(const CTreeItem&) = delete;
  CTreeItem& operator=(const CTreeItem&) = delete;
  virtual ~CTreeItem();

  virtual bool NeedsDeleteConfirmation() { return true; }
  virtual bool HasChildren() { return false; }
  virtual void AddToDataSource(CBaseDataSource* source) {}
  // Effect 0, row -1, mode 0 when the item takes nothing.
  virtual void GetDropTarget(CBaseDataSource* source, Qel::CPoint point, Wex::DWORD keyState, Wex::DWORD& effect,
                             int& row, int& mode);
  virtual void Drop(CBaseDataSource* source, Qel::CPoint point, Wex::DWORD effect) {}
  virtual bool CanRename() { return false; }
  virtual void Rename(const Qel::CUnicodeString& text);
  virtual bool CanDelete(CTreeItem* other) { return false; }
  virtual void Delete(const Qel::CArray<CTreeItem*>& items);
  virtual Qel::CUnicodeString GetItemText() = 0;
  virtual void GetTextColors(Wex::COLORREF& text, Wex::COLORREF& selectedText);
  virtual void GetImage(TItemImage& image) {}
  virtual int GetStateMarkWidth() { return 0; }
  virtual void DrawStateMark(Wex::CDC* dc, const Qel::CRect& rect) {}
  virtual Qel::CUnicodeString GetStateMarkTip(int x) { return {}; }
  virtual bool IsObjectDeleted() { return false; }
  virtual void PopulateChildren() {}
  virtual void OnCollapse() {}
  // Identifies the item among its siblings.
  virtual const void* GetKey() { return this; }

  CTreeItem* GetParent() const { return m_parent; }
  int GetLevel() const { return m_level; }
  bool IsCollapsed() const { return m_collapsed; }
  bool IsTopLevel() const { return m_level == 0; }
  int GetVisibleDescendantCount() const { return m_descendantCount; }
  CMultiSelTreeView* GetView() const { return m_view; }
  int GetChildCount() const { return int(m_children.size()); }
  Qel::CUnicodeString GetText();
  CTreeItem* FindChild(const void* key) const;
  void GetChildren(Qel::CArray<CTreeItem*>& children) const;
  CTreeItem* GetLastChild() const { return m_children.empty() ? nullptr : m_children.back().get(); }

  void AddChild(std::unique_ptr<CTreeItem> child);
  void Expand();
  void Collapse();
  void DeleteChild(CTreeItem* child);
  // Puts the children into the order of the keys, rebinding rows in place.
  void ReorderChildren(const Qel::CArray<const void*>& keys);

private:
  friend class CMultiSelTreeView;
  std::unique_ptr<CTreeItem> RemoveChild(CTreeItem* child);
  void AddToCounts(int delta);
  int RebindRows(int row);

  CTreeItem* m_parent = nullptr;
  int m_level = 0;
  bool m_collapsed = true;
  std::vector<std::unique_ptr<CTreeItem>> m_children;
  std::unordered_map<const void*, CTreeItem*> m_index;
  CMultiSelTreeView* m_view = nullptr;
  int m_descendantCount = 0;
};
