/*
 * Runs a modal dialog that picks a file-system folder from the shell tree. Browse builds the
 * dialog, OnInitDialog fills the tree and opens it down to the start folder, and OnOK stores the
 * choice that Browse returns. The tree's selection is the state the rest depends on:
 * GetSelectedFolder turns it into a path, and the buttons, OnOK and MakeNewFolder go by that path.
 * SelectFolder walks down the tree with FindChild, both at the start and after a folder has been
 * made.
 */
#include "Tools/BrowseForFolderDialog.h"

#include "QelError.h"
#include "QelFile.h"
#include "QelMessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// How often a pending icon of the tree is brought up to date.
constexpr Wex::UINT kIconTimerMs = 20;

// The folder the dialog opens at: the one given when it is there, else the nearest existing folder above it.
QString NearestFolder(const QString& typed) {
  // An empty or relative path gives an empty result, and the dialog then stays at the computer.
  // With only /home/a existing, /home/a/x/y is cut to /home/a/x and then to /home/a, which is
  // returned.
  QString path = typed.trimmed();
  if (path.isEmpty() || !QDir::isAbsolutePath(path)) return {};
  path = QDir::cleanPath(path);
  while (!QFileInfo(path).isDir()) {
    const QString up = QFileInfo(path).absolutePath();
    // The root is its own parent, so this ends the climb when not even the root is a folder.
    if (up == path) return {};
    path = up;
  }
  return path;
}

// The slash added before the prefix test keeps the match to whole names: /home/a holds /home/a/b
// but not /home/ab. The root needs its own case because adding a slash would make it "//".
bool Contains(const QString& folder, const QString& path) {
  return folder == path || folder == QStringLiteral("/") || path.startsWith(folder + u'/');
}

}  // namespace

WEX_MESSAGE_MAP(CBrowseForFolderDialog, Wex::CDialog,
                {Wex::MapControl(Wex::BN_CLICKED, CBrowseForFolderDialog::IDC_NEW_FOLDER,
                                 &CBrowseForFolderDialog::OnNewFolder)})

CBrowseForFolderDialog::CBrowseForFolderDialog(const QString& prompt, const QString& startFolder)
    : Wex::CDialog("IDD_SH_BROWSE_FOR_FOLDER"), m_prompt(prompt), m_start(NearestFolder(startFolder)) {}

// The dialog lives only for this call, so the chosen path is returned as a copy. Any end other
// than OK gives an empty string.
QString CBrowseForFolderDialog::Browse(Wex::HWND parent, const QString& prompt, const QString& startFolder) {
  CBrowseForFolderDialog dialog(prompt, startFolder);
  return dialog.DoModal(parent) == Qel::IDOK ? dialog.GetChosenFolder() : QString();
}

bool CBrowseForFolderDialog::OnInitDialog() {
  if (auto* label = qobject_cast<QLabel*>(GetDlgItem(IDC_PROMPT))) {
    label->setText(m_prompt);
    label->setVisible(!m_prompt.isEmpty());
  }
  if (!m_tree.SubclassDlgItem(IDC_TREE, this)) Qel::GenerateInternalError();
  const Wex::HTREEITEM computer = m_tree.SetRoot(WinShell::CFolder::GetDesktop());
  m_tree.Expand(computer, Wex::TVE_EXPAND);
  // Selecting the computer first leaves a defined selection when there is no start folder;
  // SelectFolder moves it otherwise.
  m_tree.SelectItem(computer);
  if (!m_start.isEmpty()) SelectFolder(m_start);
  m_tree.StartIconTimer(ICON_TIMER, kIconTimerMs);
  const bool result = Wex::CDialog::OnInitDialog();
  GotoDlgCtrl(m_tree.GetSafeHwnd());
  // The button states follow from the selection, so they are set after it has reached its starting
  // place.
  DoUpdateUI();
  return result;
}

QString CBrowseForFolderDialog::GetSelectedFolder() const {
  const WinShell::CFolderItem* item = m_tree.GetFolderItem(m_tree.GetSelectedItem());
  if (!item) return {};
  constexpr Wex::DWORD kFolder = WinShell::SFGAO_FOLDER | WinShell::SFGAO_FILESYSTEM;
  // Both attributes must be present. Comparing with the whole mask refuses an item that has just
  // one of them, which a test for non-zero would let through.
  if ((item->GetAttributes(kFolder) & kFolder) != kFolder) return {};
  return item->GetDisplayName(WinShell::SHGDN_FORPARSING).Q();
}

// Returns null when no child holds the path, which ends the walk in SelectFolder.
Wex::HTREEITEM CBrowseForFolderDialog::FindChild(Wex::HTREEITEM parent, const QString& path) {
  // The item whose folder holds the path most closely: at the computer a volume before the file system's root.
  Wex::HTREEITEM best = nullptr;
  qsizetype bestLength = -1;
  for (Wex::HTREEITEM child = m_tree.GetChildItem(parent); child; child = m_tree.GetNextSiblingItem(child)) {
    const WinShell::CFolderItem* item = m_tree.GetFolderItem(child);
    const QString folder = item ? QDir::cleanPath(item->GetDisplayName(WinShell::SHGDN_FORPARSING).Q()) : QString();
    // The longest match wins, and the first one among equals. For /media/disk/a, the child "/" has
    // length 1 and /media/disk has length 11, so the volume is taken whatever the order of the
    // children.
    if (folder.isEmpty() || !Contains(folder, path) || folder.size() <= bestLength) continue;
    best = child;
    bestLength = folder.size();
  }
  return best;
}

// Goes down one level per round. The variable item keeps the last node reached, so when FindChild
// finds nothing the deepest existing ancestor is selected. Both sides of the comparison are
// cleaned, so a trailing slash makes no difference.
void CBrowseForFolderDialog::SelectFolder(const QString& path) {
  const QString target = QDir::cleanPath(path);
  Wex::HTREEITEM item = m_tree.GetRootItem();
  for (Wex::HTREEITEM next = item; next;) {
    item = next;
    const WinShell::CFolderItem* folder = m_tree.GetFolderItem(item);
    if (folder && QDir::cleanPath(folder->GetDisplayName(WinShell::SHGDN_FORPARSING).Q()) == target) break;
    // A node is expanded before its children are searched. The target itself is left by the break
    // above and is not expanded here.
    m_tree.Expand(item, Wex::TVE_EXPAND);
    next = FindChild(item, target);
  }
  m_tree.SelectItem(item);
  auto* view = qobject_cast<QTreeWidget*>(m_tree.GetSafeHwnd());
  if (Wex::HTREEITEM shown = m_tree.GetSelectedItem(); view && shown) view->scrollToItem(shown);
}

// Creates one level only, below the selected folder. With no such folder selected it returns false
// without a message; a bad name or a failed mkdir shows one.
bool CBrowseForFolderDialog::MakeNewFolder(const QString& name) {
  const QString parent = GetSelectedFolder();
  if (parent.isEmpty()) return false;
  const QString trimmed = name.trimmed();
  // A slash or a dot name would lead to a place other than a direct child of the parent, so these
  // are refused before the path is built.
  if (trimmed.isEmpty() || trimmed == u"." || trimmed == u".." || trimmed.contains(u'/') ||
      !Qel::FileSystem::CheckName(trimmed)) {
    Qel::MessageBoxW(Qel::CMessage("ERR_SH_NEW_FOLDER_BAD_NAME", trimmed), Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {},
                     GetSafeHwnd());
    return false;
  }
  const QString path = QDir(parent).filePath(trimmed);
  // A folder of that name already there is taken as it is; anything else of the name is not replaced.
  if (!QFileInfo(path).isDir() && ::mkdir(QFile::encodeName(path).constData(), 0777) != 0) {
    // errno is copied at once because the calls that build the message may change it.
    const int error = errno;
    Qel::MessageBoxW(Qel::CMessage("ERR_SH_NEW_FOLDER_NOT_MADE", path, QString::fromLocal8Bit(std::strerror(error))),
                     Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {}, GetSafeHwnd());
    return false;
  }
  // The parent is listed again, with the new folder in its place.
  m_tree.RefreshItem(m_tree.GetSelectedItem());
  // This must come after the refresh: the walk goes through the tree's items and finds the new
  // folder only once it is listed.
  SelectFolder(path);
  return true;
}

// The result of MakeNewFolder is not needed here, as it reports its own failures. The focus goes
// back to the tree even when the prompt was cancelled.
void CBrowseForFolderDialog::OnNewFolder() {
  const QString parent = GetSelectedFolder();
  if (parent.isEmpty()) return;
  bool ok = false;
  const QString name = QInputDialog::getText(GetSafeHwnd(), GetSafeHwnd()->windowTitle(),
                                             Qel::CMessage("MSG_SH_NEW_FOLDER_PROMPT", parent).Q(), QLineEdit::Normal,
                                             Qel::GetMessageText("MSG_SH_NEW_FOLDER_NAME").Q(), &ok);
  if (ok) MakeNewFolder(name);
  GotoDlgCtrl(m_tree.GetSafeHwnd());
}

// OK needs a file-system folder, while the new-folder button also needs write permission in it.
void CBrowseForFolderDialog::DoUpdateUI() {
  const bool folder = !GetSelectedFolder().isEmpty();
  if (Wex::HWND ok = GetDlgItem(Qel::IDOK)) ok->setEnabled(folder);
  if (Wex::HWND make = GetDlgItem(IDC_NEW_FOLDER))
    make->setEnabled(folder && QFileInfo(GetSelectedFolder()).isWritable());
}

// Without a valid folder the dialog stays open. The path is stored before the base class ends the
// dialog, because Browse reads it afterwards.
void CBrowseForFolderDialog::OnOK() {
  const QString folder = GetSelectedFolder();
  if (folder.isEmpty()) return;
  m_chosen = folder;
  Wex::CDialog::OnOK();
}
