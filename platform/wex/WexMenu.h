#pragma once
// Menus from the resource library: the menu bar of a frame and popup menus. Items send their command ids
// through the frame's routing and show the states its update handlers give them; highlighting an item
// reports its id so that the frame can show the command's prompt.

#include "WexFrame.h"

#include "ResourceTypes.h"

#include <QPointer>
#include <functional>

class QMenu;
class QMenuBar;

namespace Wex {

enum : UINT {
  TPM_LEFTALIGN = 0x0000,
  // Items may be chosen with the right button too (Qt menus always allow it).
  TPM_RIGHTBUTTON = 0x0002,
  TPM_RETURNCMD = 0x0100,
  TPM_NONOTIFY = 0x0080,
};

// Fills a Qt menu with the items of a resource menu; every command item becomes a command action.
void FillMenu(QMenu* menu, const std::vector<Res::CMenuItem>& items);

// Shows a Qt menu at a screen point as CMenu::TrackPopupMenu does; context menus track a submenu this way.
UINT TrackPopupMenu(QMenu* menu, UINT flags, const Qel::CPoint& screenPoint, CFrameWindow* owner);

// Answers popup menus instead of a person (tests): the driver gets the filled menu, its commands already
// enabled or disabled, and returns the chosen action or null. An empty driver restores real menus.
using TPopupMenuDriver = std::function<QAction*(QMenu*)>;
TPopupMenuDriver SetPopupMenuDriver(TPopupMenuDriver driver);

// A popup (or context) menu.
class CMenu {
public:
  CMenu();
  ~CMenu();
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;

  // The index-th submenu of a menu resource.
  void LoadPopup(const Qel::CUnicodeString& key, int index = 0);
  void LoadItems(const std::vector<Res::CMenuItem>& items);
  QMenu* GetQMenu() const { return m_menu.get(); }
  int GetMenuItemCount() const;
  // 0 for separators and submenus.
  UINT GetMenuItemID(int position) const;
  bool IsPopup(int position) const;
  bool IsSeparator(int position) const;
  void RemoveMenu(int position);
  // The submenu at a position, or null.
  QMenu* GetSubMenu(int position) const;

  // Shows the menu at a screen point with the states owner's routing gives. With TPM_RETURNCMD the chosen
  // command is answered and not sent; otherwise it is sent to the owner and 0 is answered.
  UINT TrackPopupMenu(UINT flags, const Qel::CPoint& screenPoint, CFrameWindow* owner);

private:
  std::unique_ptr<QMenu> m_menu;
};

// The menu bar of a frame.
class CMenuBar : public CWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  CMenuBar();
  ~CMenuBar() override;

  // Builds the bar from a resource menu, items already pruned by the caller as it needs.
  HWND Create(HWND parent, const Res::CMenu& menu, DWORD style = WS_CHILD | WS_VISIBLE, UINT id = 0);
  QMenuBar* GetQMenuBar() const;
  // Every command action of the bar, its menus and their submenus.
  QList<QAction*> GetCommandActions() const;
  // The frame that receives the commands and answers the states of the items.
  void SetNotifyTarget(CFrameWindow* frame);
  // Called with a command id while an item is highlighted, 0 when the highlight leaves the menus.
  void SetHighlightHandler(std::function<void(UINT)> handler) { m_highlight = std::move(handler); }
  // Called before a menu opens, with the menu: the frame refreshes dynamic items (recent projects).
  void SetMenuOpenHandler(std::function<void(QMenu*)> handler) { m_open = std::move(handler); }

protected:
  QWidget* CreateHandleWidget(QWidget* parent) override;

private:
  void Connect(QMenu* menu);
  CFrameWindow* m_target = nullptr;
  std::function<void(UINT)> m_highlight;
  std::function<void(QMenu*)> m_open;
};

}  // namespace Wex
