/*
 * Keeps a tree of items and, when a view is attached, that view's rows in step with it. Expand
 * calls PopulateChildren, whose children enter through AddChild; Collapse destroys them again from
 * the deepest level up. Rows, child list, key index and descendant counts therefore change
 * together. A child's row is deleted before the child itself, because the view refers to items by
 * pointer.
 */
#include "Views/TreeItem.h"

#include "Views/MultiSelTreeView.h"

#include "QelError.h"
#include "QelMessage.h"
#include "WexGdi.h"

#include <algorithm>

CTreeItem::~CTreeItem() = default;

void CTreeItem::GetDropTarget(CBaseDataSource*, Qel::CPoint, Wex::DWORD, Wex::DWORD& effect, int& row, int& mode) {
  effect = 0;
  row = -1;
  mode = 0;
}

// A subclass that allows renaming through CanRename must override this, since the base treats the
// call as an internal error.
void CTreeItem::Rename(const Qel::CUnicodeString&) { Qel::GenerateInternalError(); }

void CTreeItem::Delete(const Qel::CArray<CTreeItem*>&) { Qel::GenerateInternalError(); }

void CTreeItem::GetTextColors(Wex::COLORREF& text, Wex::COLORREF& selectedText) {
  text = Wex::GetSysColor(Wex::COLOR_WINDOWTEXT);
  selectedText = Wex::GetSysColor(Wex::COLOR_HIGHLIGHTTEXT);
}

Qel::CUnicodeString CTreeItem::GetText() {
  return IsObjectDeleted() ? Qel::GetMessageText("MSG_SH_TREEITEM_DELETED") : GetItemText();
}

CTreeItem* CTreeItem::FindChild(const void* key) const {
  auto it = m_index.find(key);
  return it == m_index.end() ? nullptr : it->second;
}

void CTreeItem::GetChildren(Qel::CArray<CTreeItem*>& children) const {
  children.clear();
  for (const auto& c : m_children) children.push_back(c.get());
}

// The item and its ancestors up to the root are changed, so adding a grandchild of the root raises
// both the child and the root by one.
void CTreeItem::AddToCounts(int delta) {
  for (CTreeItem* i = this; i; i = i->m_parent) i->m_descendantCount += delta;
}

void CTreeItem::AddChild(std::unique_ptr<CTreeItem> child) {
  if (!child) Qel::GenerateInternalError();
  const void* key = child->GetKey();
  if (!key || m_index.count(key)) Qel::GenerateInternalError();
  child->m_parent = this;
  child->m_level = m_level + 1;
  CTreeItem* raw = child.get();
  // The row goes in while the child list and counts still describe the rows already present.
  // Parent and level are set by now, so the view can read them.
  if (m_view) m_view->InsertItemRow(raw, false);
  m_children.push_back(std::move(child));
  m_index[key] = raw;
  AddToCounts(1);
}

std::unique_ptr<CTreeItem> CTreeItem::RemoveChild(CTreeItem* child) {
  auto it = std::find_if(m_children.begin(), m_children.end(), [&](const auto& c) { return c.get() == child; });
  // GetKey must still return the key AddChild indexed, otherwise the erase finds nothing and this
  // is an internal error.
  if (it == m_children.end() || !m_index.erase(child->GetKey())) Qel::GenerateInternalError();
  std::unique_ptr<CTreeItem> owned = std::move(*it);
  m_children.erase(it);
  // One is enough: both callers collapse the child first, which has already taken its descendants
  // off the counts.
  AddToCounts(-1);
  if (m_children.empty() && m_descendantCount != 0) Qel::GenerateInternalError();
  return owned;
}

void CTreeItem::Expand() {
  if (!m_collapsed) return;
  m_collapsed = false;
  if (m_view) {
    CTreeViewRepaintLock lock(m_view, true);
    m_view->OnPopulateChildren(this, false);
    PopulateChildren();
    m_view->OnPopulateChildren(this, true);
  } else {
    PopulateChildren();
  }
}

void CTreeItem::Collapse() {
  if (m_collapsed) return;
  std::optional<CTreeViewRepaintLock> lock;
  if (m_view) lock.emplace(m_view, false);
  // A copy, because RemoveChild erases from m_children during the loop.
  Qel::CArray<CTreeItem*> children;
  GetChildren(children);
  int row = m_view && !children.empty() ? m_view->FindItemRow(children.front()) : -1;
  for (CTreeItem* child : children) {
    child->Collapse();
    if (m_view) {
      m_view->ForgetWidestItem(child);
      // Each deletion pulls the next sibling up into the same row: with children at rows 5, 6 and
      // 7, row 5 is deleted three times. The search covers a row that holds another item.
      if (row != -1 && m_view->GetRowItem(row) == child)
        m_view->DeleteRow(row);
      else if (int r = m_view->FindItemRow(child); r != -1)
        m_view->DeleteRow(r);
    }
    // Dropping the returned owner destroys the child, so nothing may use it after this.
    RemoveChild(child);
  }
  m_collapsed = true;
  OnCollapse();
  if (!m_children.empty()) Qel::GenerateInternalError();
}

void CTreeItem::DeleteChild(CTreeItem* child) {
  if (!child || child->m_parent != this) Qel::GenerateInternalError();
  child->Collapse();
  if (m_view) {
    m_view->ForgetWidestItem(child);
    if (int r = m_view->FindItemRow(child); r != -1) m_view->DeleteRow(r);
  }
  RemoveChild(child);
}

// Binds the subtree parent first and returns the row after it: an item at row 5 with two leaf
// children takes 5, 6 and 7 and returns 8. Needs a view.
int CTreeItem::RebindRows(int row) {
  m_view->SetRowItem(row++, this);
  for (const auto& c : m_children) row = c->RebindRows(row);
  return row;
}

void CTreeItem::ReorderChildren(const Qel::CArray<const void*>& keys) {
  if (m_collapsed || int(keys.size()) != GetChildCount()) Qel::GenerateInternalError();
  if (m_children.size() < 2) return;
  bool same = true;
  for (size_t i = 0; i < keys.size() && same; ++i) same = m_children[i]->GetKey() == keys[i];
  if (same) return;
  // Held as items, not rows, since rebinding puts other items into the same rows.
  Qel::CArray<CTreeItem*> selection;
  if (m_view) m_view->GetSelectedItems(selection, false);
  int row = 0;
  // Only a hidden root has no row of its own to start after.
  if (m_view && (m_view->GetRootItem() != this || m_view->IsRootShown())) {
    const int own = m_view->FindItemRow(this);
    if (own == -1) Qel::GenerateInternalError();
    row = own + 1;
  }
  {
    std::optional<CTreeViewRepaintLock> lock;
    if (m_view) lock.emplace(m_view, false);
    std::vector<std::unique_ptr<CTreeItem>> ordered;
    for (const void* key : keys) {
      // Entries already moved out are null, so a repeated key finds no match and ends in the
      // internal error.
      auto it =
          std::find_if(m_children.begin(), m_children.end(), [&](const auto& c) { return c && c->GetKey() == key; });
      if (it == m_children.end()) Qel::GenerateInternalError();
      ordered.push_back(std::move(*it));
      if (m_view) row = ordered.back()->RebindRows(row);
    }
    m_children = std::move(ordered);
    if (m_view) {
      m_view->SortItems();
      m_view->SelectItems(selection);
    }
  }
}
