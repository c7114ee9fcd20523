/*
 * Presents the local file system as a shell namespace. One folder implementation answers for the
 * computer root, whose ids are absolute paths, the other for a real directory, whose ids are
 * relative to its path; both ask the disk again on each call. CFolderItem pairs an id with the
 * folder that names it and passes questions on to that folder, while CFolder adds the
 * implementation that answers for its children. Browsing starts at CFolder::GetDesktop and goes
 * down one level at a time through EnumItems and BindToChild.
 */
#include "WinShell.h"

#include "QelError.h"
#include "QelMessage.h"

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>

namespace WinShell {

namespace {

[[noreturn]] void ThrowNoSuchItem(int64_t code, const Qel::CUnicodeString& folder, const Qel::CUnicodeString& name) {
  Qel::ThrowCOMException(code, Qel::CMessage("ERR_SH_SHELL_NO_SUCH_ITEM", folder, name));
}

[[noreturn]] void ThrowNotAFolder(const QString& path) {
  Qel::ThrowCOMException(E_INVALIDARG, Qel::CMessage("ERR_SH_SHELL_NOT_A_FOLDER", path));
}

// Cleaned, because KindOf and UserVolumes compare paths as plain strings: "/home/u/" has to become
// "/home/u" to match.
QString HomePath() { return QDir::cleanPath(QDir::homePath()); }

// Hidden folders are not shown, so they give a folder nothing to open.
bool HasSubfolder(const QString& path) {
  QDirIterator it(path, QDir::Dirs | QDir::NoDotAndDotDot);
  return it.hasNext();
}

// An item that is gone answers 0. The directory is searched for subfolders only when the mask asks
// for that bit, since this costs a disk read for each item.
DWORD FileSystemAttributes(const QString& path, DWORD mask) {
  const QFileInfo info(path);
  if (!info.exists()) return 0;
  DWORD attributes = SFGAO_FILESYSTEM;
  if (info.isDir()) {
    attributes |= SFGAO_FOLDER;
    if ((mask & SFGAO_HASSUBFOLDER) && HasSubfolder(path)) attributes |= SFGAO_HASSUBFOLDER;
  }
  return attributes & mask;
}

int Sign(int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

// Names in the order a person expects: letters without regard to case, runs of digits by their value
// ("file9" before "file10").
int CompareNames(const QString& a, const QString& b) {
  static const QCollator collator = [] {
    QCollator c;
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
  }();
  // Takes the run of digits or of other characters that starts at the position and moves the
  // position past it, so "file10.txt" gives "file", "10" and ".txt". The position must lie inside
  // the string.
  auto chunk = [](const QString& s, qsizetype& at) {
    const qsizetype start = at;
    const bool digits = s[at].isDigit();
    while (at < s.size() && s[at].isDigit() == digits) ++at;
    return QStringView(s).mid(start, at - start);
  };
  qsizetype i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const QStringView x = chunk(a, i), y = chunk(b, j);
    int order = 0;
    if (x[0].isDigit() && y[0].isDigit()) {
      // Drops leading zeros but keeps the last digit, so "007" becomes "7" and "000" becomes "0".
      auto value = [](QStringView d) {
        while (d.size() > 1 && d[0] == u'0') d = d.mid(1);
        return d;
      };
      const QStringView vx = value(x), vy = value(y);
      // The digits are not converted to a number, so a run of any length cannot overflow. Without
      // leading zeros the longer run is the larger value ("9" before "10"), and runs of equal
      // length compare digit by digit.
      order = vx.size() != vy.size() ? (vx.size() < vy.size() ? -1 : 1) : Sign(vx.compare(vy));
    } else {
      order = Sign(collator.compare(x, y));
    }
    if (order != 0) return order;
  }
  // One name is used up first and goes first: "file" comes before "file2".
  if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
  // Names that match in every chunk, such as "File1" and "file01", are told apart by their exact
  // characters, so only identical names compare as equal.
  return Sign(QString::compare(a, b));
}

// ---------------------------------------------------------------------------------------------- icons

enum class TIconKind { Computer, Home, Drive, FileSystem };

class CItemIcon : public IExtractIcon {
public:
  CItemIcon(TIconKind kind, QString path) : m_kind(kind), m_path(std::move(path)) {}

  bool GetIconLocation(UINT flags, Qel::CUnicodeString& file, int& index) const override {
    index = 0;
    switch (m_kind) {
    case TIconKind::Computer:
      file = "computer";
      return true;
    case TIconKind::Home:
      file = "user-home";
      return true;
    case TIconKind::Drive:
      file = "drive-harddisk";
      return true;
    case TIconKind::FileSystem:
      break;
    }
    const QFileInfo info(m_path);
    // The item may have vanished since it was listed; false tells the caller to use another
    // picture.
    if (!info.exists()) return false;
    if (info.isDir()) {
      file = (flags & GIL_OPENICON) ? "folder-open" : "folder";
      return true;
    }
    // Files keep one icon open or not; the type is told by the name, without reading the file.
    file = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension).iconName();
    return true;
  }

  QImage Extract(const Qel::CUnicodeString& file, int, int size) const override {
    // The desktop's icon theme draws it; without one, the style's own picture of the same kind stands in.
    const QString name = file.Q();
    QAbstractFileIconProvider::IconType kind = QAbstractFileIconProvider::File;
    if (name == "computer")
      kind = QAbstractFileIconProvider::Computer;
    else if (name == "drive-harddisk")
      kind = QAbstractFileIconProvider::Drive;
    else if (name.startsWith("folder") || name == "user-home")
      kind = QAbstractFileIconProvider::Folder;
    const QIcon icon = QIcon::fromTheme(name, QFileIconProvider().icon(kind));
    if (icon.isNull()) return {};
    const QPixmap pixmap = icon.pixmap(QSize(size, size));
    if (pixmap.isNull()) return {};
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const QImage drawn = pixmap.toImage().scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The picture may not be square, so it is centred on the transparent canvas: 32 by 24 at size
    // 16 shrinks to 16 by 12 and is drawn 2 pixels down.
    painter.drawImage((size - drawn.width()) / 2, (size - drawn.height()) / 2, drawn);
    return image;
  }

private:
  TIconKind m_kind;
  QString m_path;
};

// ---------------------------------------------------------------------------------------------- file-system folder

class CFileSystemShellFolder : public IShellFolder {
public:
  explicit CFileSystemShellFolder(QString path) : m_path(QDir::cleanPath(path)) {}

  std::vector<Qel::CUnicodeString> EnumObjects(Wex::HWND, DWORD flags) const override {
    // Qt lists an unreadable folder as an empty one; the reason is asked of the system first.
    if (DIR* probe = ::opendir(QFile::encodeName(m_path).constData())) {
      ::closedir(probe);
    } else {
      // Kept at once, before another call can change errno.
      const int error = errno;
      Qel::ThrowCOMException(
          error == ENOENT || error == ENOTDIR ? E_PATH_NOT_FOUND : E_ACCESSDENIED,
          Qel::CMessage("ERR_SH_SHELL_CANT_READ_FOLDER", m_path, QString::fromLocal8Bit(std::strerror(error))));
    }
    QDir::Filters filters = QDir::NoDotAndDotDot;
    if (flags & SHCONTF_FOLDERS) filters |= QDir::Dirs;
    if (flags & SHCONTF_NONFOLDERS) filters |= QDir::Files;
    if (flags & SHCONTF_INCLUDEHIDDEN) filters |= QDir::Hidden;
    std::vector<Qel::CUnicodeString> items;
    // Unsorted, as the order comes from CompareIDs. Without QDir::System in the filters, broken
    // links, sockets and devices are left out.
    for (const QString& name : QDir(m_path).entryList(filters, QDir::NoSort)) items.emplace_back(name);
    return items;
  }

  Qel::CUnicodeString GetDisplayNameOf(const CItemIdList& item, DWORD flags) const override {
    // For id "a/b" in "/home/u", parsing gives "/home/u/a/b", parsing within the folder gives
    // "a/b", and the other forms give "b".
    if (flags & SHGDN_FORPARSING) return (flags & SHGDN_INFOLDER) ? item.id : Qel::CUnicodeString(FullPath(item));
    return QFileInfo(FullPath(item)).fileName();
  }

  DWORD GetAttributesOf(const CItemIdList& item, DWORD mask) const override {
    return FileSystemAttributes(FullPath(item), mask);
  }

  int CompareIDs(const CItemIdList& a, const CItemIdList& b) const override {
    // Folders come before files, as in every file manager.
    const bool folderA = QFileInfo(FullPath(a)).isDir(), folderB = QFileInfo(FullPath(b)).isDir();
    if (folderA != folderB) return folderA ? -1 : 1;
    return CompareNames(GetDisplayNameOf(a, SHGDN_NORMAL).Q(), GetDisplayNameOf(b, SHGDN_NORMAL).Q());
  }

  std::shared_ptr<IShellFolder> BindToObject(const CItemIdList& item) const override {
    const QString path = FullPath(item);
    // Checked here so that a file or a vanished item raises the exception at once; EnumItems
    // relies on this to tell files from folders.
    if (!QFileInfo(path).isDir()) ThrowNotAFolder(path);
    return std::make_shared<CFileSystemShellFolder>(path);
  }

  Qel::CUnicodeString ParseDisplayName(const Qel::CUnicodeString& name, DWORD* attributes) const override {
    // Only what lies inside this folder: no absolute paths, no way out through "..".
    const QString relative = QDir::cleanPath(name.Q());
    if (name.IsEmpty() || QDir::isAbsolutePath(name.Q()) || relative == "." || relative == ".." ||
        relative.startsWith("../"))
      ThrowNoSuchItem(E_INVALIDARG, m_path, name);
    const CItemIdList item{relative};
    if (!QFileInfo::exists(FullPath(item))) ThrowNoSuchItem(E_FILE_NOT_FOUND, m_path, name);
    if (attributes) *attributes = GetAttributesOf(item, *attributes);
    return relative;
  }

  std::unique_ptr<IExtractIcon> GetUIObjectOf(const CItemIdList& item) const override {
    return std::make_unique<CItemIcon>(TIconKind::FileSystem, FullPath(item));
  }

private:
  // Cleaning also covers the file system root as the folder: "/" and "etc" join to "//etc", which
  // becomes "/etc".
  QString FullPath(const CItemIdList& item) const { return QDir::cleanPath(m_path + '/' + item.id.Q()); }

  QString m_path;
};

// ---------------------------------------------------------------------------------------------- computer root

enum class TRootKind { Home, Volume, FileSystemRoot, Other };

// Volumes a person mounted, as desktop file managers show them; system mounts stay below the root.
QStringList UserVolumes() {
  const QString home = HomePath();
  QStringList volumes;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    const QString root = QDir::cleanPath(volume.rootPath());
    // The root and the home folder are skipped because EnumObjects adds both itself; listing them
    // here would show them twice.
    if (!volume.isValid() || !volume.isReady() || root == "/" || root == home || !QFileInfo(root).isDir()) continue;
    // The slash that ends each prefix limits the match to mounts below these folders: "/mnt/disk"
    // counts, "/mnt" itself does not.
    const bool mountedByUser = root.startsWith("/media/") || root.startsWith("/run/media/") ||
                               root.startsWith("/mnt/") || root.startsWith(home + '/');
    if (mountedByUser && !volumes.contains(root)) volumes << root;
  }
  return volumes;
}

class CDesktopShellFolder : public IShellFolder {
public:
  std::vector<Qel::CUnicodeString> EnumObjects(Wex::HWND, DWORD flags) const override {
    // The computer root holds folders only, so a request without them gets an empty list.
    if (!(flags & SHCONTF_FOLDERS)) return {};
    std::vector<Qel::CUnicodeString> items{HomePath()};
    for (const QString& volume : UserVolumes()) items.emplace_back(volume);
    items.emplace_back("/");
    return items;
  }

  Qel::CUnicodeString GetDisplayNameOf(const CItemIdList& item, DWORD flags) const override {
    // An empty id is the computer root itself, which has a name to show but no path to parse.
    if (item.id.IsEmpty()) return (flags & SHGDN_FORPARSING) ? Qel::CUnicodeString() : ComputerName();
    if (flags & SHGDN_FORPARSING) return item.id;
    switch (KindOf(item.id.Q())) {
    case TRootKind::Home:
      return Qel::CMessage("MSG_SH_SHELL_HOME");
    case TRootKind::FileSystemRoot:
      return Qel::CMessage("MSG_SH_SHELL_FILE_SYSTEM");
    case TRootKind::Volume:
      return QStorageInfo(item.id.Q()).displayName();
    case TRootKind::Other:
      break;
    }
    return QFileInfo(item.id.Q()).fileName();
  }

  DWORD GetAttributesOf(const CItemIdList& item, DWORD mask) const override {
    if (item.id.IsEmpty()) return (SFGAO_FOLDER | SFGAO_HASSUBFOLDER) & mask;
    return FileSystemAttributes(item.id.Q(), mask);
  }

  int CompareIDs(const CItemIdList& a, const CItemIdList& b) const override {
    // The home folder first, then the volumes, then the whole file system.
    const int rankA = int(KindOf(a.id.Q())), rankB = int(KindOf(b.id.Q()));
    // The rank is the enumerator's value, so the order of TRootKind is the order on screen: Home
    // is 0 and goes before FileSystemRoot, which is 2.
    if (rankA != rankB) return rankA < rankB ? -1 : 1;
    return CompareNames(GetDisplayNameOf(a, SHGDN_NORMAL).Q(), GetDisplayNameOf(b, SHGDN_NORMAL).Q());
  }

  std::shared_ptr<IShellFolder> BindToObject(const CItemIdList& item) const override {
    // The computer root binds to the one shared instance instead of a new object.
    if (item.id.IsEmpty()) return CFolder::GetDesktop()->GetShellFolder();
    if (!QFileInfo(item.id.Q()).isDir()) ThrowNotAFolder(item.id.Q());
    return std::make_shared<CFileSystemShellFolder>(item.id.Q());
  }

  // Takes an absolute path to anything that exists, not just the entries EnumObjects lists. An
  // item deep in the file system can so be a direct child of the computer root; KindOf then
  // answers Other for it.
  Qel::CUnicodeString ParseDisplayName(const Qel::CUnicodeString& name, DWORD* attributes) const override {
    if (!QDir::isAbsolutePath(name.Q())) ThrowNoSuchItem(E_INVALIDARG, ComputerName(), name);
    const QString path = QDir::cleanPath(name.Q());
    if (!QFileInfo::exists(path)) ThrowNoSuchItem(E_FILE_NOT_FOUND, ComputerName(), name);
    if (attributes) *attributes = GetAttributesOf(CItemIdList{path}, *attributes);
    return path;
  }

  std::unique_ptr<IExtractIcon> GetUIObjectOf(const CItemIdList& item) const override {
    if (item.id.IsEmpty()) return std::make_unique<CItemIcon>(TIconKind::Computer, QString());
    switch (KindOf(item.id.Q())) {
    case TRootKind::Home:
      return std::make_unique<CItemIcon>(TIconKind::Home, item.id.Q());
    case TRootKind::FileSystemRoot:
    case TRootKind::Volume:
      return std::make_unique<CItemIcon>(TIconKind::Drive, item.id.Q());
    case TRootKind::Other:
      break;
    }
    return std::make_unique<CItemIcon>(TIconKind::FileSystem, item.id.Q());
  }

private:
  static Qel::CUnicodeString ComputerName() { return Qel::CMessage("MSG_SH_SHELL_COMPUTER"); }

  // Expects a cleaned path. The file system root is tested before the home folder, so a home of
  // "/" counts as the root. The volumes come last because finding them means going through the
  // mounted file systems.
  static TRootKind KindOf(const QString& path) {
    if (path == "/") return TRootKind::FileSystemRoot;
    if (path == HomePath()) return TRootKind::Home;
    if (UserVolumes().contains(path)) return TRootKind::Volume;
    return TRootKind::Other;
  }
};

}  // namespace

CItemIdListHolder MakeItemIdList(const Qel::CUnicodeString& id) {
  return std::make_shared<const CItemIdList>(CItemIdList{id});
}

std::shared_ptr<IShellFolder> CreateDesktopShellFolder() { return std::make_shared<CDesktopShellFolder>(); }

std::shared_ptr<IShellFolder> CreateFileSystemShellFolder(const Qel::CUnicodeString& path) {
  QEL_ASSERT(QDir::isAbsolutePath(path.Q()));
  return std::make_shared<CFileSystemShellFolder>(path.Q());
}

// ---------------------------------------------------------------------------------------------- items

CFolderItem::CFolderItem(std::shared_ptr<CFolder> parent, CItemIdListHolder idList)
    : m_parent(std::move(parent)), m_idList(std::move(idList)) {
  // The id list is dereferenced by every question to the item, so it must not be null; the parent
  // may be.
  QEL_ASSERT(m_idList);
}

CFolderItem::~CFolderItem() = default;

const IShellFolder& CFolderItem::GetParentShellFolder() const {
  // The computer root has no parent: it names itself.
  const std::shared_ptr<CFolder>& folder = m_parent ? m_parent : CFolder::GetDesktop();
  // The returned reference outlives the local pointer: the shell folder is held by m_parent as
  // long as this item keeps it, or by the static desktop.
  QEL_ASSERT(folder->GetShellFolder());
  return *folder->GetShellFolder();
}

Qel::CUnicodeString CFolderItem::GetDisplayName(DWORD flags) const {
  return GetParentShellFolder().GetDisplayNameOf(*m_idList, flags);
}

DWORD CFolderItem::GetAttributes(DWORD mask) const {
  // Masked once more, so the answer holds no unasked bits whatever the folder implementation
  // returns.
  return GetParentShellFolder().GetAttributesOf(*m_idList, mask) & mask;
}

// The path must be absolute and exist, or ParseDisplayName raises the COM exception. The item gets
// the computer root as its parent, whatever folder the path lies in.
std::shared_ptr<CFolderItem> CFolderItem::FromParsingPath(const Qel::CUnicodeString& path) {
  const std::shared_ptr<CFolder> desktop = CFolder::GetDesktop();
  return std::make_shared<CFolderItem>(desktop,
                                       MakeItemIdList(desktop->GetShellFolder()->ParseDisplayName(path, nullptr)));
}

CFolder::CFolder(std::shared_ptr<IShellFolder> folder, std::shared_ptr<CFolder> parent, CItemIdListHolder idList)
    : CFolderItem(std::move(parent), std::move(idList)), m_folder(std::move(folder)) {}

CFolder::~CFolder() = default;

short CFolder::CompareItems(const CFolderItem& a, const CFolderItem& b) const {
  QEL_ASSERT(m_folder);
  // Reduced to -1, 0 or 1 before narrowing: a result of 65536 cut to 16 bits would read as 0, that
  // is, as equal.
  return short(Sign(m_folder->CompareIDs(*a.GetIdList(), *b.GetIdList())));
}

// Made on the first call and kept until the program ends. Its null parent and empty id mark it as
// the computer root.
std::shared_ptr<CFolder> CFolder::GetDesktop() {
  static const std::shared_ptr<CFolder> desktop =
      std::make_shared<CFolder>(CreateDesktopShellFolder(), nullptr, MakeItemIdList({}));
  return desktop;
}

// This folder must already be owned by a shared_ptr, or shared_from_this throws. The child holds
// its parent strongly, so the whole chain up to the root lives as long as any item below it;
// parents hold no children, so no cycle arises.
std::shared_ptr<CFolder> CFolder::BindToChild(const CItemIdListHolder& child) {
  QEL_ASSERT(m_folder && child);
  return std::make_shared<CFolder>(m_folder->BindToObject(*child), shared_from_this(), child);
}

std::shared_ptr<CFolder> CFolder::ParseChild(const Qel::CUnicodeString& displayName) {
  QEL_ASSERT(m_folder);
  DWORD attributes = SFGAO_FOLDER;
  // A missing name fails in ParseDisplayName, a name that is not a folder fails in BindToObject;
  // both arrive as COM exceptions.
  return BindToChild(MakeItemIdList(m_folder->ParseDisplayName(displayName, &attributes)));
}

// The flags must ask for folders, and the callback must be set. If the folder cannot be read,
// EnumObjects throws before the callback has seen an item. Items arrive in the order EnumObjects
// gives them, without sorting.
int CFolder::EnumItems(Wex::HWND owner, Wex::CTreeCtrl& tree, const TEnumCallback& callback, Wex::HTREEITEM parentItem,
                       DWORD flags) {
  QEL_ASSERT(m_folder);
  QEL_ASSERT(flags & SHCONTF_FOLDERS);
  QEL_ASSERT(callback);
  int accepted = 0;
  for (const Qel::CUnicodeString& id : m_folder->EnumObjects(owner, flags)) {
    const CItemIdListHolder holder = MakeItemIdList(id);
    std::shared_ptr<CFolderItem> item;
    // Binding serves as the test for a folder. A file "a.txt" in "/home/u" fails it and becomes a
    // plain item with the id "/home/u/a.txt", whose parent is the computer root and not this
    // folder.
    try {
      item = BindToChild(holder);
    } catch (const Qel::CCOMException&) {
      // Not a folder: an item of the computer root by its full path.
      item = FromParsingPath(m_folder->GetDisplayNameOf(*holder, SHGDN_FORPARSING));
    }
    if (callback(tree, std::move(item), parentItem)) ++accepted;
  }
  return accepted;
}

}  // namespace WinShell
