#pragma once
// The shell namespace the folder dialogs browse: a computer root holding the user's home folder, the volumes
// a person mounted and the root of the file system, with real folders below them. Items are named relative to
// their folder by item id lists; folders answer names, attributes, order, icons and their children.

#include "QelString.h"
#include "WexControls.h"

#include <QImage>
#include <functional>
#include <memory>
#include <vector>

namespace WinShell {

using Wex::DWORD;
using Wex::UINT;

// What a folder enumerates.
enum : DWORD { SHCONTF_FOLDERS = 0x20, SHCONTF_NONFOLDERS = 0x40, SHCONTF_INCLUDEHIDDEN = 0x80 };
// Attributes of an item.
enum : DWORD { SFGAO_FOLDER = 0x20000000, SFGAO_FILESYSTEM = 0x40000000, SFGAO_HASSUBFOLDER = 0x80000000 };
// Forms of a display name.
enum : DWORD { SHGDN_NORMAL = 0x0, SHGDN_INFOLDER = 0x1, SHGDN_FORPARSING = 0x8000 };
// Forms of an icon.
enum : UINT { GIL_OPENICON = 0x1, GIL_FORSHELL = 0x2 };

// Result codes of failing namespace calls, as the COM exceptions carry them.
inline constexpr int64_t E_INVALIDARG = int32_t(0x80070057);
inline constexpr int64_t E_ACCESSDENIED = int32_t(0x80070005);
inline constexpr int64_t E_FILE_NOT_FOUND = int32_t(0x80070002);
inline constexpr int64_t E_PATH_NOT_FOUND = int32_t(0x80070003);

// An item's id relative to its folder: a name (or relative path) inside a file-system folder, an absolute path
// at the computer root, empty for the root itself.
struct CItemIdList {
  Qel::CUnicodeString id;
};
// Shared by every item that names the same id list.
using CItemIdListHolder = std::shared_ptr<const CItemIdList>;
CItemIdListHolder MakeItemIdList(const Qel::CUnicodeString& id);

// Where an item's icon comes from and the icon itself.
class IExtractIcon {
public:
  virtual ~IExtractIcon() = default;
  // The icon's file (a theme icon name) and index; false when the item's icon cannot be told.
  virtual bool GetIconLocation(UINT flags, Qel::CUnicodeString& file, int& index) const = 0;
  // The icon at a location, size by size pixels; a null image when there is none.
  virtual QImage Extract(const Qel::CUnicodeString& file, int index, int size) const = 0;
};

// One folder of the namespace. Failing calls raise the object library's COM exception with the result code
// and the folder's own description of what went wrong.
class IShellFolder {
public:
  virtual ~IShellFolder() = default;
  virtual std::vector<Qel::CUnicodeString> EnumObjects(Wex::HWND owner, DWORD flags) const = 0;
  virtual Qel::CUnicodeString GetDisplayNameOf(const CItemIdList& item, DWORD flags) const = 0;
  // The attributes asked for; none for an item that is gone.
  virtual DWORD GetAttributesOf(const CItemIdList& item, DWORD mask) const = 0;
  // Negative, zero or positive, in the order the folder shows its items.
  virtual int CompareIDs(const CItemIdList& a, const CItemIdList& b) const = 0;
  virtual std::shared_ptr<IShellFolder> BindToObject(const CItemIdList& item) const = 0;
  // The id list of a display name relative to this folder; attributes, when asked, with the mask they hold.
  virtual Qel::CUnicodeString ParseDisplayName(const Qel::CUnicodeString& name, DWORD* attributes) const = 0;
  virtual std::unique_ptr<IExtractIcon> GetUIObjectOf(const CItemIdList& item) const = 0;
};

// The computer root; created once.
std::shared_ptr<IShellFolder> CreateDesktopShellFolder();
// A file-system folder at an absolute path.
std::shared_ptr<IShellFolder> CreateFileSystemShellFolder(const Qel::CUnicodeString& path);

class CFolder;

// One item of a folder.
class CFolderItem {
public:
  CFolderItem(std::shared_ptr<CFolder> parent, CItemIdListHolder idList);
  CFolderItem(const CFolderItem&) = delete;
  CFolderItem& operator=(const CFolderItem&) = delete;
  virtual ~CFolderItem();

  Qel::CUnicodeString GetDisplayName(DWORD flags) const;
  DWORD GetAttributes(DWORD mask) const;
  // Null only for the computer root, which answers for itself.
  const std::shared_ptr<CFolder>& GetParent() const { return m_parent; }
  const CItemIdListHolder& GetIdList() const { return m_idList; }
  // The folder that names this item.
  const IShellFolder& GetParentShellFolder() const;
  // An item of the computer root made from a full path.
  static std::shared_ptr<CFolderItem> FromParsingPath(const Qel::CUnicodeString& path);

private:
  std::shared_ptr<CFolder> m_parent;
  CItemIdListHolder m_idList;
};

// An item that is a folder itself.
class CFolder : public CFolderItem, public std::enable_shared_from_this<CFolder> {
public:
  CFolder(std::shared_ptr<IShellFolder> folder, std::shared_ptr<CFolder> parent, CItemIdListHolder idList);
  ~CFolder() override;

  const std::shared_ptr<IShellFolder>& GetShellFolder() const { return m_folder; }
  // The folder's order of two of its items as a signed 16-bit result.
  short CompareItems(const CFolderItem& a, const CFolderItem& b) const;
  static std::shared_ptr<CFolder> GetDesktop();
  std::shared_ptr<CFolder> BindToChild(const CItemIdListHolder& child);
  std::shared_ptr<CFolder> ParseChild(const Qel::CUnicodeString& displayName);

  // Gets every item; answers whether it took it.
  using TEnumCallback =
      std::function<bool(Wex::CTreeCtrl& tree, std::shared_ptr<CFolderItem> item, Wex::HTREEITEM parent)>;
  // Hands every item of the folder to the callback; answers how many it took.
  int EnumItems(Wex::HWND owner, Wex::CTreeCtrl& tree, const TEnumCallback& callback, Wex::HTREEITEM parentItem,
                DWORD flags);

private:
  std::shared_ptr<IShellFolder> m_folder;
};

}  // namespace WinShell
