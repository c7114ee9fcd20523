#include "WexMenu.h"

#include "ResourceLibrary.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace Wex {

namespace {

void CollectActions(QMenu* menu, QList<QAction*>& actions) {
  for (QAction* action : menu->actions()) {
    if (action->menu())
      CollectActions(action->menu(), actions);
    else if (!action->isSeparator())
      actions.append(action);
  }
}

}  // namespace

void FillMenu(QMenu* menu, const std::vector<Res::CMenuItem>& items) {
  // A greyed item's tool tip says why it is greyed (CCmdUI::SetDisabledReason); other items have none.
  menu->setToolTipsVisible(true);
  for (const Res::CMenuItem& item : items) {
    switch (item.kind) {
    case Res::CMenuItem::Separator:
      menu->addSeparator();
      break;
    case Res::CMenuItem::Popup: {
      QMenu* sub = menu->addMenu(item.text.Q());
      FillMenu(sub, item.items);
      break;
    }
    case Res::CMenuItem::Command: {
      QAction* action = CreateCommandAction(menu, UINT(item.command), {});
      // A menu text holds the shortcut it shows after a tab, which QMenu draws as the shortcut. The keys belong
      // to the frames' accelerator tables alone: an action with a shortcut of its own would be a second owner
      // of the key, and Qt answers two owners with "Ambiguous shortcut overload" and neither acts.
      action->setText(item.text.Q());
      if (Res::CommandPromptExists(item.command)) action->setStatusTip(Res::GetCommandPrompt(item.command).Q());
      menu->addAction(action);
      break;
    }
    }
  }
}

// ---------------------------------------------------------------------------------------------- popup menus

CMenu::CMenu() : m_menu(std::make_unique<QMenu>()) {}
CMenu::~CMenu() = default;

void CMenu::LoadPopup(const Qel::CUnicodeString& key, int index) {
  const Res::CMenu menu = Res::GetResourceLibrary().LoadMenu(key);
  LoadItems(menu.GetSubMenu(index).items);
}

void CMenu::LoadItems(const std::vector<Res::CMenuItem>& items) {
  m_menu->clear();
  FillMenu(m_menu.get(), items);
}

int CMenu::GetMenuItemCount() const { return int(m_menu->actions().size()); }

UINT CMenu::GetMenuItemID(int position) const {
  QAction* action = m_menu->actions().value(position);
  QEL_ASSERT(action);
  return action->isSeparator() || action->menu() ? 0 : GetActionCommand(action);
}

bool CMenu::IsPopup(int position) const {
  QAction* action = m_menu->actions().value(position);
  QEL_ASSERT(action);
  return action->menu() != nullptr;
}

bool CMenu::IsSeparator(int position) const {
  QAction* action = m_menu->actions().value(position);
  QEL_ASSERT(action);
  return action->isSeparator();
}

void CMenu::RemoveMenu(int position) {
  QAction* action = m_menu->actions().value(position);
  QEL_ASSERT(action);
  m_menu->removeAction(action);
  if (action->parent() == m_menu.get()) delete action;
}

QMenu* CMenu::GetSubMenu(int position) const {
  QAction* action = m_menu->actions().value(position);
  QEL_ASSERT(action);
  return action->menu();
}

namespace {
TPopupMenuDriver& popupMenuDriver() {
  static TPopupMenuDriver driver;
  return driver;
}
}  // namespace

TPopupMenuDriver SetPopupMenuDriver(TPopupMenuDriver driver) {
  return std::exchange(popupMenuDriver(), std::move(driver));
}

UINT TrackPopupMenu(QMenu* menu, UINT flags, const Qel::CPoint& screenPoint, CFrameWindow* owner) {
  QEL_ASSERT(menu);
  QList<QAction*> actions;
  CollectActions(menu, actions);
  if (owner) {
    for (QAction* action : actions) {
      CActionCmdUI ui(action, CMDUI_Menu);
      ui.DoUpdate(owner, true);
    }
  }
  // The menu takes the mouse from whoever holds it, as on Windows, where the holder is told (WM_CAPTURECHANGED) and
  // does not get it back. Here a menu comes with the right button's press, often while the pressed view holds the
  // mouse for a drag; the popup takes the release, and a hold kept across the menu sent the next click anywhere,
  // even in a window the menu had opened, to that view.
  CWindow::ReleaseCapture();
  QAction* chosen = popupMenuDriver() ? popupMenuDriver()(menu) : menu->exec(QPoint(screenPoint.x, screenPoint.y));
  const UINT id = chosen ? GetActionCommand(chosen) : 0;
  if (flags & TPM_RETURNCMD) return id;
  if (id && owner && owner->IsWindow()) owner->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
  return 0;
}

UINT CMenu::TrackPopupMenu(UINT flags, const Qel::CPoint& screenPoint, CFrameWindow* owner) {
  return Wex::TrackPopupMenu(m_menu.get(), flags, screenPoint, owner);
}

// ---------------------------------------------------------------------------------------------- menu bar

WEX_MESSAGE_MAP(CMenuBar, CWindow, {})

CMenuBar::CMenuBar() = default;

CMenuBar::~CMenuBar() {
  if (m_target && IsWindow()) {
    for (QAction* action : GetCommandActions()) m_target->RemoveCommandAction(action);
  }
}

QWidget* CMenuBar::CreateHandleWidget(QWidget* parent) {
  auto* bar = new QMenuBar(parent);
  bar->setNativeMenuBar(false);
  return bar;
}

QMenuBar* CMenuBar::GetQMenuBar() const {
  QEL_ASSERT(IsWindow());
  return static_cast<QMenuBar*>(GetSafeHwnd());
}

HWND CMenuBar::Create(HWND parent, const Res::CMenu& menu, DWORD style, UINT id) {
  HWND hwnd = CWindow::Create(parent, Qel::CRect(), {}, style, 0, id);
  if (!hwnd) return nullptr;
  QMenuBar* bar = GetQMenuBar();
  for (const Res::CMenuItem& item : menu.items) {
    if (item.kind == Res::CMenuItem::Popup) {
      QMenu* sub = bar->addMenu(item.text.Q());
      FillMenu(sub, item.items);
      Connect(sub);
    } else if (item.kind == Res::CMenuItem::Command) {
      QAction* action = CreateCommandAction(bar, UINT(item.command), item.text);
      bar->addAction(action);
    }
  }
  if (style & WS_VISIBLE) hwnd->show();
  return hwnd;
}

void CMenuBar::Connect(QMenu* menu) {
  QObject::connect(menu, &QMenu::hovered, menu, [this](QAction* action) {
    if (m_highlight) m_highlight(action && !action->isSeparator() && !action->menu() ? GetActionCommand(action) : 0);
  });
  QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] {
    // Nothing raised here may cross Qt's signal back into the event loop that opens the menu.
    try {
      if (m_open) m_open(menu);
      if (!m_target) return;
      for (QAction* action : menu->actions()) {
        if (action->isSeparator() || action->menu()) continue;
        CActionCmdUI ui(action, CMDUI_Menu);
        ui.DoUpdate(m_target, true);
      }
    } catch (...) {
      Qel::WarningForCurrentException();
    }
  });
  QObject::connect(menu, &QMenu::aboutToHide, menu, [this] {
    if (m_highlight) m_highlight(0);
  });
  for (QAction* action : menu->actions()) {
    if (action->menu()) Connect(action->menu());
  }
}

QList<QAction*> CMenuBar::GetCommandActions() const {
  QList<QAction*> actions;
  for (QAction* action : GetQMenuBar()->actions()) {
    if (action->menu())
      CollectActions(action->menu(), actions);
    else if (!action->isSeparator())
      actions.append(action);
  }
  return actions;
}

void CMenuBar::SetNotifyTarget(CFrameWindow* frame) {
  if (m_target == frame) return;
  for (QAction* action : GetCommandActions()) {
    if (m_target) m_target->RemoveCommandAction(action);
    if (frame) frame->AddCommandAction(action);
  }
  m_target = frame;
}

}  // namespace Wex
