#pragma once
// The folder tree of the import dialogs: the shell namespace shown one level at a time, filled when a person opens
// or selects a folder, in the folder's own order, with icons from a cache that extracts each distinct icon once.

#include "WinShell.h"
#include "WexControls.h"
#include "WexGdi.h"

#include "QelContainers.h"

#include <QSet>
#include <functional>
#include <memory>
#include <vector>

// The tree's images: every distinct shell icon once, as a pair of its normal and its open form.
class CShellIconList : public Wex::CImageList {
public:
  // size: 16 or 32 pixels.
  explicit CShellIconList(int size);

  int GetIconSize() const { return m_size; }
  // The pair answered when an item's icon cannot be had.
  int GetDefaultIndex() const { return m_defaultIndex; }
  // The index of the normal form of the icon; its open form follows it.
  int GetCachedShellIconIndex(const WinShell::IExtractIcon& extract);

private:
  struct CKey {
    Qel::CUnicodeString file;
    int index = 0;
    bool operator==(const CKey& other) const { return index == other.index && file == other.file; }
  };
  struct CKeyHash {
    size_t operator()(const CKey& key) const { return size_t(qHash(key.file.Q())) + size_t(key.index); }
  };

  int m_size;
  int m_defaultIndex = -1;
  Qel::CHashMap<CKey, int, CKeyHash> m_cache;
};

// The icon index of an item, from its folder.
int GetShellItemIconIndex(CShellIconList& icons, const WinShell::CFolderItem& item);

class CShellFolderTree : public Wex::CTreeCtrl {
  WEX_DECLARE_MESSAGE_MAP()
public:
  // Whether an item gets the marker image.
  using TMarkerCallback = std::function<bool(const WinShell::CFolderItem& item)>;

  explicit CShellFolderTree(int iconSize = 16);
  ~CShellFolderTree() override;

  // Shows a folder as the top item, ready to be opened.
  Wex::HTREEITEM SetRoot(std::shared_ptr<WinShell::CFolder> folder);
  // The folder dialog drives the icon updates with this timer.
  void StartIconTimer(Wex::UINT_PTR id, Wex::UINT elapse);
  Wex::UINT_PTR GetIconTimerId() const { return m_iconTimerId; }
  void SetMarker(TMarkerCallback marker, int image);
  CShellIconList& GetIconList() { return m_icons; }
  WinShell::CFolderItem* GetFolderItem(Wex::HTREEITEM item) const;
  // Fills the item's children the first time; later calls change nothing.
  void PopulateItem(Wex::HTREEITEM item);
  // Lists the item's children again (a folder made or removed since they were read).
  void RefreshItem(Wex::HTREEITEM item);
  // Removes every item with the folder items behind them.
  bool DeleteAllItems();

protected:
  void OnAttach() override;
  Wex::LRESULT OnReflectedNotify(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool& handled);
  Wex::LRESULT OnTimer(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM, bool& handled);

private:
  // Keeps where the cursor is over the tree; answers the item there.
  Wex::HTREEITEM HitTestCursor();
  bool AddItem(Wex::CTreeCtrl& tree, std::shared_ptr<WinShell::CFolderItem> item, Wex::HTREEITEM parent);
  Wex::HTREEITEM InsertFolderItem(std::shared_ptr<WinShell::CFolderItem> item, Wex::HTREEITEM parent);

  CShellIconList m_icons;
  std::vector<std::shared_ptr<WinShell::CFolderItem>> m_items;
  QSet<Wex::HTREEITEM> m_populated;
  std::vector<Wex::HTREEITEM> m_pendingIconItems;
  Wex::UINT m_lastHitFlags = 0;
  Wex::UINT_PTR m_iconTimerId = 0;
  TMarkerCallback m_marker;
  int m_markerImage = -1;
};
