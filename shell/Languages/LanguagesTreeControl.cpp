/*
 * Connects the language items to the tree view: lists them for a set of ids, orders them, finds
 * and selects them, and answers the mouse. The root item is given the address of m_ids, so a new
 * set is assigned to that member and the root is then refreshed. Attaching comes first, then
 * Initialize, since changing the ids or selecting a language without a root is an internal error.
 * Both Initialize and SetSelectedLanguages clear m_tipItem, a bare pointer to a row, before the
 * rows are replaced. Commands chosen from the menu are sent on to the parent window.
 */
#include "Languages/LanguagesTreeControl.h"

#include "Languages/LanguagePropertiesDialog.h"

#include "QelError.h"
#include "WexDialog.h"
#include "WexMenu.h"

#include <QString>

using namespace Wex;
using namespace FormsController;

namespace {

// Which folders were open, by their texts, so that they open again once the folders are rebuilt.
struct CListFolder {
  // Matched only among the root's own folders; deeper ones are matched by position.
  QString name;
  bool expanded = false;
  std::vector<CListFolder> children;
};

bool IsLanguageRow(CTreeItem* item) {
  auto* object = dynamic_cast<CObjectItem*>(item);
  return object && object->GetKind() == OIK_Language;
}

// A collapsed folder is recorded without its children, so folders open inside it are forgotten.
// Language rows are left out, which makes an index in children a count of folders alone, as
// RestoreFolders needs below the top level.
void SaveFolders(CTreeItem* item, CListFolder& folder) {
  folder.expanded = !item->IsCollapsed();
  if (item->IsCollapsed()) return;
  Qel::CArray<CTreeItem*> children;
  item->GetChildren(children);
  for (CTreeItem* child : children) {
    if (IsLanguageRow(child)) continue;
    CListFolder node;
    node.name = child->GetText().Q();
    SaveFolders(child, node);
    folder.children.push_back(std::move(node));
  }
}

// By name, a folder that is new or gone is passed over. By position, the second folder row takes
// children[1]; fewer folders than were saved is then an internal error, while extra ones are left
// as they are.
void RestoreFolders(CTreeItem* item, const CListFolder& folder, bool byName) {
  Qel::CArray<CTreeItem*> children;
  item->GetChildren(children);
  size_t next = 0;
  for (CTreeItem* child : children) {
    if (IsLanguageRow(child)) continue;
    const CListFolder* node = nullptr;
    if (byName) {
      const QString name = child->GetText().Q();
      for (const CListFolder& f : folder.children)
        if (f.name == name) node = &f;
    } else if (next < folder.children.size()) {
      node = &folder.children[next++];
    }
    if (!node || !child->HasChildren() || !node->expanded) continue;
    child->Expand();
    RestoreFolders(child, *node, false);
  }
  if (!byName && next < folder.children.size()) Qel::GenerateInternalError();
}

// Searches depth first and expands each folder it enters, which stays open even when the language
// is not in it.
CTreeItem* FindLanguageItem(CObjectItem* item, IRecognitionLanguages* database, ILanguage* language) {
  item->Expand();
  Qel::CArray<CTreeItem*> children;
  item->GetChildren(children);
  for (CTreeItem* child : children) {
    CObjectItem* object = CObjectItem::FromTreeItem(child);
    // Languages are the leaves: a folder (which stands for the collection) is searched, a language compared.
    if (object->GetObject() == language) return object;
    if (object->GetObject() != database) continue;
    if (CTreeItem* found = FindLanguageItem(object, database, language)) return found;
  }
  return nullptr;
}

}  // namespace

WEX_MESSAGE_MAP(CLanguagesTreeControl, CMultiSelTreeView,
                {MapMessage(WM_DESTROY, &CLanguagesTreeControl::OnTreeDestroy),
                 MapMessage(WM_CONTEXTMENU, &CLanguagesTreeControl::OnTreeContextMenu),
                 MapMessage(WM_MOUSEMOVE, &CLanguagesTreeControl::OnTreeMouseMove),
                 MapMessage(WM_MOUSELEAVE, &CLanguagesTreeControl::OnTreeMouseLeave),
                 MapMessage(WM_LBUTTONDBLCLK, &CLanguagesTreeControl::OnTreeDoubleClick)})

CLanguagesTreeControl::CLanguagesTreeControl() = default;

// The window must go while this object is still whole: WM_DESTROY runs OnTreeDestroy, which uses
// m_tip, and the members are destroyed as soon as this body ends.
CLanguagesTreeControl::~CLanguagesTreeControl() {
  if (IsWindow()) DestroyWindow();
}

void CLanguagesTreeControl::AttachToDialogItem(UINT id, CWindow* parent) {
  if (m_attached || m_tipItem || !parent) Qel::GenerateInternalError();
  QWidget* standIn = parent->GetDlgItem(id);
  if (!standIn) Qel::GenerateInternalError();
  CreateInPlaceOfStandIn(*this, standIn, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER);
  m_attached = true;
  m_tip.Create(GetSafeHwnd());
  m_tip.AddTool(GetSafeHwnd(), {});
}

void CLanguagesTreeControl::Initialize(const CLanguageIdSet& ids, IRecognitionLanguages* database,
                                       IUserLanguages* userLanguages) {
  if (!database) Qel::GenerateInternalError();
  m_database = database;
  // Null user languages become a collection made here, so the root item needs no case for them.
  m_userLanguages = userLanguages ? Qel::CPtr<IUserLanguages>(userLanguages) : CreateUserLanguages({});
  m_ids = ids;
  SetTipItem(nullptr);
  SetRootItem(std::make_unique<CLanguageRootItem>(m_userLanguages.Get(), m_database.Get(), &m_ids), false);
}

void CLanguagesTreeControl::SetSelectedLanguages(const CLanguageIdSet& ids) {
  auto* root = dynamic_cast<CLanguageRootItem*>(GetRootItem());
  if (!root) Qel::GenerateInternalError();
  SetTipItem(nullptr);
  CListFolder folders;
  // Read before the refresh, which rebuilds the folders and with them their open state.
  SaveFolders(root, folders);
  m_ids = ids;
  {
    CTreeViewRepaintLock lock(this, true);
    root->RefreshLanguages();
    RestoreFolders(root, folders, true);
  }
}

void CLanguagesTreeControl::SelectLanguage(ILanguage* language) {
  auto* root = dynamic_cast<CObjectItem*>(GetRootItem());
  if (!root) Qel::GenerateInternalError();
  CTreeItem* item = language ? FindLanguageItem(root, m_database.Get(), language) : nullptr;
  // Leaves before ClearSelection, so the earlier selection stays when the language is null or not
  // found.
  if (!item || item == root) return;
  ClearSelection();
  SelectAndFocusItem(item);
  if (const int row = FindItemRow(item); row != -1) {
    SetSelectionMark(row);
    EnsureVisible(row, false);
  }
}

ILanguage* CLanguagesTreeControl::GetSelectedLanguage() {
  if (GetSelectedCount() != 1) return nullptr;
  CTreeItem* item = GetRowItem(GetNextItem(-1, LVNI_SELECTED));
  auto* language = dynamic_cast<CLanguageItem*>(item);
  return language ? language->GetLanguage() : nullptr;
}

void CLanguagesTreeControl::ShowLanguageProperties() {
  ILanguage* language = GetSelectedLanguage();
  if (!language) return;
  CLanguagePropertiesDialog dialog(GetParent(), m_database.Get(),
                                   dynamic_cast<IDefinitionUserLanguages*>(m_userLanguages.Get()), language, true);
  dialog.DoModal();
}

Qel::CUnicodeString CLanguagesTreeControl::GetTipText() const {
  return m_tip.IsWindow() ? m_tip.GetText(GetSafeHwnd()) : Qel::CUnicodeString();
}

// Compares the two ancestors that are siblings, so a row deep inside a folder answers as that
// folder does. A row above the item gives 1, a row below it -1. The row must not be at a shallower
// level than the item unless it is its ancestor; the rows under the item's parent meet this.
int CLanguagesTreeControl::CompareRows(CTreeItem* row, CTreeItem* item) {
  if (row == item) Qel::GenerateInternalError();
  CTreeItem* a = row;
  CTreeItem* b = item;
  while (b->GetLevel() > a->GetLevel()) b = b->GetParent();
  if (a == b) return 1;
  b = item;
  while (a->GetLevel() > b->GetLevel()) a = a->GetParent();
  if (a == b) return -1;
  while (a->GetParent() != b->GetParent()) {
    a = a->GetParent();
    b = b->GetParent();
  }
  // Zero counts as "goes after" in GetChildInsertRow, so folders keep the order in which they are
  // added.
  if (!IsLanguageRow(a) || !IsLanguageRow(b)) return 0;
  // The item's name comes first: for the row "English" and the item "French" the result is
  // positive, and the item goes below.
  return QString::compare(b->GetText().Q(), a->GetText().Q(), Qt::CaseInsensitive);
}

// A binary search over the rows below the parent. With the parent in row 4 and "Dutch", "English",
// "French" in rows 5 to 7, the range is 5 to 8; a new "english" equals row 6, goes before row 7,
// and gets 7.
int CLanguagesTreeControl::GetChildInsertRow(CTreeItem* item) {
  CTreeItem* parent = item ? item->GetParent() : nullptr;
  if (!parent || parent->IsCollapsed()) Qel::GenerateInternalError();
  // A hidden root has no row; -1 stands for it, so that its first child lands in row 0.
  const bool hiddenRoot = parent == GetRootItem() && !IsRootShown();
  const int parentRow = hiddenRoot ? -1 : FindItemRow(parent);
  if (parentRow == -1 && !hiddenRoot) Qel::GenerateInternalError();
  // The item is not yet counted among the parent's rows.
  int low = parentRow + 1;
  int high = parentRow + 1 + parent->GetVisibleDescendantCount();
  while (low < high) {
    const int middle = (low + high) / 2;
    if (CompareRows(GetRowItem(middle), item) >= 0)
      low = middle + 1;
    else
      high = middle;
  }
  return low;
}

bool CLanguagesTreeControl::IsSiblingOfFirst(CTreeItem* item, const Qel::CArray<CTreeItem*>&) {
  return IsLanguageRow(item);
}

std::unique_ptr<Wex::CMenu> CLanguagesTreeControl::GetContextMenu() {
  if (GetSelectedCount() != 1) return nullptr;
  CTreeItem* item = GetRowItem(GetNextItem(-1, LVNI_SELECTED));
  if (!item) Qel::GenerateInternalError();
  return LoadSelectionContextMenu(*this);
}

void CLanguagesTreeControl::SetTipItem(CTreeItem* item) {
  // Mouse moves within one row end here and leave the tip's text alone.
  if (item == m_tipItem) return;
  m_tipItem = item;
  Qel::CUnicodeString text;
  if (item) text = item->GetText();
  if (m_tip.IsWindow()) m_tip.UpdateTipText(text, GetSafeHwnd());
}

LRESULT CLanguagesTreeControl::OnTreeDestroy(UINT, WPARAM, LPARAM, bool& handled) {
  m_tipItem = nullptr;
  if (m_tip.IsWindow()) m_tip.DestroyWindow();
  handled = false;
  return 0;
}

LRESULT CLanguagesTreeControl::OnTreeContextMenu(UINT, WPARAM, LPARAM lParam, bool&) {
  SetFocus();
  std::unique_ptr<CMenu> menu = GetContextMenu();
  QMenu* popup = menu && menu->GetMenuItemCount() > 0 ? menu->GetSubMenu(0) : nullptr;
  if (!popup) return 0;
  // The dialog that holds the tree carries out what the menu offers.
  const UINT command = TrackPopupMenu(popup, TPM_RETURNCMD, PointFromLParam(lParam), nullptr);
  // The command is 0 when the menu was dismissed, and the parent may have no lasting window
  // object; nothing is sent in either case.
  CWindow* parent = CWindow::FromHandlePermanent(GetParent());
  if (command && parent && parent->IsWindow()) parent->SendMessage(WM_COMMAND, MAKEWPARAM(command, 0), 0);
  return 0;
}

LRESULT CLanguagesTreeControl::OnTreeMouseMove(UINT, WPARAM, LPARAM lParam, bool& handled) {
  SetTipItem(ItemFromPoint(PointFromLParam(lParam)));
  handled = false;
  return 0;
}

LRESULT CLanguagesTreeControl::OnTreeMouseLeave(UINT, WPARAM, LPARAM, bool& handled) {
  SetTipItem(nullptr);
  handled = false;
  return 0;
}

LRESULT CLanguagesTreeControl::OnTreeDoubleClick(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  CTreeItem* item = ItemFromPoint(PointFromLParam(lParam));
  const bool folder = item && item->HasChildren();
  // Taken before the base class sees the double click, to tell afterwards whether it has already
  // toggled the folder. If it has, toggling again would undo that.
  const bool collapsed = folder && item->IsCollapsed();
  CMultiSelTreeView::OnDoubleClick(message, wParam, lParam, handled);
  handled = true;
  // The item may have gone with a rebuild the double click caused.
  if (!folder || item != ItemFromPoint(PointFromLParam(lParam)) || item == GetRootItem()) return 0;
  if (item->IsCollapsed() != collapsed) return 0;
  if (collapsed)
    ExpandItem(item);
  else
    CollapseItem(item);
  return 0;
}
