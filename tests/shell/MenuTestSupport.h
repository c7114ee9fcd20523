#pragma once
// Drives the popup menu a button opens, as a user choosing one item would.

#include "WexCmdTarget.h"
#include "WexMenu.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QStringList>

namespace MenuTest {

// Clicks the button and chooses the item of the command in the menu it opens; answers the texts of disabled items.
inline QStringList ChooseFromButtonMenu(QAbstractButton* button, Wex::UINT command) {
  QStringList disabled;
  const Wex::TPopupMenuDriver previous = Wex::SetPopupMenuDriver([&](QMenu* menu) -> QAction* {
    QAction* chosen = nullptr;
    for (QAction* action : menu->actions()) {
      if (!action->isSeparator() && !action->isEnabled()) disabled << action->text();
      if (Wex::GetActionCommand(action) == command) chosen = action;
    }
    return chosen;
  });
  button->click();
  Wex::SetPopupMenuDriver(previous);
  return disabled;
}

// Chooses the command's item from the menu bar as a user would: its popup is opened first, which brings the item's
// state up to date, and a greyed item is not chosen. False when the bar has no such item or it is greyed.
inline bool ChooseFromMenuBar(Wex::CMenuBar& bar, Wex::UINT command) {
  for (QAction* action : bar.GetCommandActions()) {
    if (Wex::GetActionCommand(action) != command) continue;
    for (QObject* owner = action->parent(); owner; owner = owner->parent())
      if (auto* menu = qobject_cast<QMenu*>(owner)) {
        Q_EMIT menu->aboutToShow();
        break;
      }
    if (!action->isEnabled() || !action->isVisible()) return false;
    action->trigger();
    return true;
  }
  return false;
}

}  // namespace MenuTest
