/*
 * Shows a folder hierarchy in a tree control, reading the children of a folder when it is first
 * expanded or selected. SetRoot inserts the top item; the notifications lead to PopulateItem,
 * which enumerates the subfolders, inserts them through AddItem and sorts them. Tree items carry
 * raw pointers to folder objects that m_items owns, so m_items must outlast them. New children
 * also wait in m_pendingIconItems, where the timer takes them one at a time and asks the marker
 * callback about them.
 */
#include "ShellFolderTree.h"

#include "QelError.h"
#include "WexApp.h"
#include "WexControlsExtra.h"

#include <QFileIconProvider>
#include <QIcon>

using namespace Wex;

// ---------------------------------------------------------------------------------------------- icon list

CShellIconList::CShellIconList(int size) : m_size(size) {
  QEL_ASSERT(size == 16 || size == 32);
  Create(size, size, ILC_COLOR32 | ILC_MASK, 0, 0);
  // An item whose icon cannot be had still shows a folder, open when it is selected.
  const QImage folder = QFileIconProvider().icon(QAbstractFileIconProvider::Folder).pixmap(size, size).toImage();
  m_defaultIndex = AddImage(folder.scaled(size, size));
  // The same picture is added twice so that the default index, like the cached ones, has an open
  // form at index + 1.
  AddImage(folder.scaled(size, size));
}

// Returns the index of the normal icon, with the open form at the next index. Icons are shared by
// location, the file and the index within it, so folders with the same icon use one pair.
int CShellIconList::GetCachedShellIconIndex(const WinShell::IExtractIcon& extract) {
  CKey key;
  if (!extract.GetIconLocation(WinShell::GIL_FORSHELL, key.file, key.index)) return m_defaultIndex;
  if (const auto found = m_cache.find(key); found != m_cache.end()) return found->second;
  const QImage normal = extract.Extract(key.file, key.index, m_size);
  // The failure is not cached, so the next request for this icon tries the extraction again.
  if (normal.isNull()) return m_defaultIndex;
  const int index = AddImage(normal);
  m_cache.insert_or_assign(key, index);
  // The open form sits right after the normal one; where it cannot be had, the normal form stands in for it,
  // so that every cached index has its pair.
  CKey open;
  QImage openImage;
  if (extract.GetIconLocation(WinShell::GIL_FORSHELL | WinShell::GIL_OPENICON, open.file, open.index))
    openImage = extract.Extract(open.file, open.index, m_size);
  const int openIndex = AddImage(openImage.isNull() ? normal : openImage);
  QEL_ASSERT(openIndex == index + 1);
  return index;
}

int GetShellItemIconIndex(CShellIconList& icons, const WinShell::CFolderItem& item) {
  const std::unique_ptr<WinShell::IExtractIcon> extract = item.GetParentShellFolder().GetUIObjectOf(*item.GetIdList());
  QEL_ASSERT(extract);
  return icons.GetCachedShellIconIndex(*extract);
}

// ---------------------------------------------------------------------------------------------- tree

WEX_MESSAGE_MAP(CShellFolderTree, CTreeCtrl,
                {MapReflectedMessage(WM_NOTIFY, &CShellFolderTree::OnReflectedNotify),
                 MapMessage(WM_TIMER, &CShellFolderTree::OnTimer)})

CShellFolderTree::CShellFolderTree(int iconSize) : m_icons(iconSize) {}

CShellFolderTree::~CShellFolderTree() {
  if (m_iconTimerId != 0) KillTimer(m_iconTimerId);
}

void CShellFolderTree::OnAttach() {
  CTreeCtrl::OnAttach();
  SetImageList(&m_icons);
}

HTREEITEM CShellFolderTree::SetRoot(std::shared_ptr<WinShell::CFolder> folder) {
  QEL_ASSERT(IsWindow() && folder);
  return InsertFolderItem(std::move(folder), TviRoot());
}

void CShellFolderTree::StartIconTimer(UINT_PTR id, UINT elapse) {
  QEL_ASSERT(IsWindow() && id != 0);
  // One timer runs at a time: a different id stops the old timer, while the same id just restarts
  // it with the new interval.
  if (m_iconTimerId != 0 && m_iconTimerId != id) KillTimer(m_iconTimerId);
  m_iconTimerId = SetTimer(id, elapse);
}

// Set the marker before the timer starts: OnTimer drops the items it takes, whether or not a
// marker is there to ask.
void CShellFolderTree::SetMarker(TMarkerCallback marker, int image) {
  m_marker = std::move(marker);
  m_markerImage = image;
}

WinShell::CFolderItem* CShellFolderTree::GetFolderItem(HTREEITEM item) const {
  return item ? reinterpret_cast<WinShell::CFolderItem*>(GetItemData(item)) : nullptr;
}

bool CShellFolderTree::DeleteAllItems() {
  m_pendingIconItems.clear();
  m_populated.clear();
  const bool deleted = CTreeCtrl::DeleteAllItems();
  // The folder objects go last, since the tree items point to them until the control has deleted
  // them.
  m_items.clear();
  return deleted;
}

HTREEITEM CShellFolderTree::InsertFolderItem(std::shared_ptr<WinShell::CFolderItem> item, HTREEITEM parent) {
  const int image = GetShellItemIconIndex(m_icons, *item);
  const Qel::CUnicodeString name = item->GetDisplayName(WinShell::SHGDN_NORMAL);
  const bool hasSubfolders = item->GetAttributes(WinShell::SFGAO_HASSUBFOLDER) & WinShell::SFGAO_HASSUBFOLDER;
  // image + 1 is the picture for the selected state and relies on the pairs that CShellIconList
  // keeps.
  HTREEITEM inserted = InsertItem(name, image, image + 1, parent, TviLast());
  QEL_ASSERT(inserted);
  SetItemData(inserted, reinterpret_cast<std::intptr_t>(item.get()));
  // Shows the expand button before any child exists; PopulateItem takes it away if the folder
  // turns out to be empty.
  SetItemChildren(inserted, hasSubfolders);
  m_items.push_back(std::move(item));
  return inserted;
}

bool CShellFolderTree::AddItem(CTreeCtrl&, std::shared_ptr<WinShell::CFolderItem> item, HTREEITEM parent) {
  // Either attribute is enough to pass; an item with neither is refused.
  if (!(item->GetAttributes(WinShell::SFGAO_FOLDER | WinShell::SFGAO_FILESYSTEM))) return false;
  m_pendingIconItems.push_back(InsertFolderItem(std::move(item), parent));
  return true;
}

void CShellFolderTree::PopulateItem(HTREEITEM item) {
  // m_populated also remembers folders found empty, which have no child item to show that they
  // were read, so they are not enumerated at each selection.
  if (!item || GetChildItem(item) || m_populated.contains(item)) return;
  CWaitCursor wait;
  auto* folder = dynamic_cast<WinShell::CFolder*>(GetFolderItem(item));
  int added = 0;
  if (folder) {
    added = folder->EnumItems(
        GetSafeHwnd(), *this,
        [this](CTreeCtrl& tree, std::shared_ptr<WinShell::CFolderItem> child, HTREEITEM parent) {
          return AddItem(tree, std::move(child), parent);
        },
        // Hidden folders (a dot in front) stay hidden, as in the desktop's file managers.
        item, WinShell::SHCONTF_FOLDERS);
  }
  m_populated.insert(item);
  if (added == 0) {
    SetItemChildren(item, false);
    // The row is repainted so that the removed button disappears.
    Qel::CRect rect;
    if (GetItemRect(item, &rect, false)) InvalidateRect(&rect);
  } else if (added > 1) {
    SortChildrenCB(
        item,
        [](std::intptr_t a, std::intptr_t b, std::intptr_t parent) {
          // The casts must mirror those that made the numbers: item data came from a CFolderItem
          // pointer, the last argument from a CFolder pointer. With more than one child added,
          // folder cannot be null here.
          return int(reinterpret_cast<const WinShell::CFolder*>(parent)->CompareItems(
              *reinterpret_cast<const WinShell::CFolderItem*>(a), *reinterpret_cast<const WinShell::CFolderItem*>(b)));
        },
        reinterpret_cast<std::intptr_t>(folder));
  }
}

void CShellFolderTree::RefreshItem(HTREEITEM item) {
  if (!item) return;
  // Nothing may remember an item that goes: a later item may be given its handle.
  std::vector<HTREEITEM> gone;
  for (HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child)) gone.push_back(child);
  // The list grows while it is walked, so grandchildren and deeper items are collected too. It
  // goes by index because push_back may move the storage and invalidate iterators.
  for (size_t i = 0; i < gone.size(); ++i)
    for (HTREEITEM child = GetChildItem(gone[i]); child; child = GetNextSiblingItem(child)) gone.push_back(child);
  for (HTREEITEM child : gone) {
    std::erase(m_pendingIconItems, child);
    m_populated.remove(child);
  }
  while (HTREEITEM child = GetChildItem(item)) DeleteItem(child);
  // Without this, PopulateItem would take the item as already read and return at once.
  m_populated.remove(item);
  SetItemChildren(item, true);
  PopulateItem(item);
}

HTREEITEM CShellFolderTree::HitTestCursor() {
  Qel::CPoint point = GetCursorPos();
  ScreenToClient(&point);
  // The flags are kept for a later TVN_ITEMEXPANDING that arrives with the button up and has no
  // press of its own to judge.
  return HitTest(point, &m_lastHitFlags);
}

LRESULT CShellFolderTree::OnReflectedNotify(UINT, WPARAM, LPARAM lParam, bool& handled) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (header->code == TVN_ITEMEXPANDING) {
    const auto* nm = reinterpret_cast<NMTREEVIEW*>(lParam);
    HTREEITEM item = nm->itemNew.hItem;
    // The tree opens and closes on the press of the button, before the click is reported: a press under way
    // is judged by where it is.
    if (GetKeyState(VK_LBUTTON) < 0) HitTestCursor();
    // An open folder closes by its button, or when it is a sibling of the selection; other ways (a double
    // click on its name) leave it open.
    if (nm->action == TVE_COLLAPSE && !(m_lastHitFlags & TVHT_ONITEMBUTTON) &&
        GetParentItem(item) != GetParentItem(GetSelectedItem())) {
      Expand(item, TVE_EXPAND);
      // A nonzero result stops the tree from collapsing the item.
      return 1;
    }
    if (nm->action == TVE_EXPAND) PopulateItem(item);
    return 0;
  }
  if (header->code == TVN_SELCHANGING) {
    // Fills the folder before it becomes the selection; a null item, when the selection is being
    // cleared, is ignored by PopulateItem.
    PopulateItem(reinterpret_cast<NMTREEVIEW*>(lParam)->itemNew.hItem);
    return 0;
  }
  if (header->code == NM_CLICK) {
    HTREEITEM item = HitTestCursor();
    if (item && (m_lastHitFlags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)) &&
        (GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED)) {
      SelectItem(item);
      // A click on the icon or name of an open folder just selects it; the nonzero result keeps
      // the control from handling the click further.
      return 1;
    }
    return 0;
  }
  handled = false;
  return 0;
}

LRESULT CShellFolderTree::OnTimer(UINT, WPARAM wParam, LPARAM, bool& handled) {
  if (m_iconTimerId == 0 || wParam != m_iconTimerId) {
    handled = false;
    return 0;
  }
  if (!m_pendingIconItems.empty()) {
    // One item per tick, the latest added first, so that a slow marker callback does not hold up
    // the window for the whole list.
    HTREEITEM item = m_pendingIconItems.back();
    m_pendingIconItems.pop_back();
    const WinShell::CFolderItem* folderItem = GetFolderItem(item);
    if (m_marker && folderItem && m_marker(*folderItem)) {
      SetItemImage(item, m_markerImage, m_markerImage);
      SetItemChildren(item, false);
    }
  }
  // The tick that takes the last item also stops the timer: with three items waiting, that is the
  // third. Items added afterwards wait until StartIconTimer is called again.
  if (m_pendingIconItems.empty()) {
    KillTimer(m_iconTimerId);
    m_iconTimerId = 0;
  }
  return 0;
}
