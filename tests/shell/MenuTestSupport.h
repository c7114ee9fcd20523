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

}  // namespace MenuTest
