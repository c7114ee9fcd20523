#pragma once
// Menus, accelerator tables and tool bars as the resource library describes them: plain values that the
// window library turns into widgets.

#include "QelString.h"

#include <QKeySequence>
#include <QSize>
#include <vector>

namespace Res {

struct CMenuItem {
  enum TKind { Command, Separator, Popup };
  TKind kind = Command;
  // Command items only.
  int command = 0;
  // Command and popup items: the key of the text and the text itself (with "&" mnemonics and a "\t"-separated
  // shortcut text as menus show them).
  Qel::CUnicodeString textKey;
  Qel::CUnicodeString text;
  // Popup items only.
  std::vector<CMenuItem> items;
};

struct CMenu {
  Qel::CUnicodeString key;
  std::vector<CMenuItem> items;

  // The index-th popup among the top-level items (context menus use the first one); a menu without it is a
  // damaged resource.
  const CMenuItem& GetSubMenu(int index) const;
  // Every command id in the menu and its submenus, in the order they appear.
  std::vector<int> GetCommands() const;
};

struct CAccelerator {
  int command = 0;
  Qt::Key key = Qt::Key_unknown;
  Qt::KeyboardModifiers modifiers;
  QKeySequence Sequence() const { return QKeySequence(QKeyCombination(modifiers, key)); }
};

struct CAcceleratorTable {
  Qel::CUnicodeString key;
  std::vector<CAccelerator> accelerators;
  // The command of a key combination, or 0 when the table has none for it.
  int FindCommand(const QKeySequence& sequence) const;
};

struct CToolBarItem {
  bool separator = false;
  int command = 0;
  // Index of the button's cell in the image strip.
  int image = -1;
  bool dropDown = false;
  // Present in the resource but not shown unless the program shows it.
  bool hidden = false;
};

struct CToolBar {
  Qel::CUnicodeString key;
  // Key of the bitmap that holds the button images side by side, each cellSize wide.
  Qel::CUnicodeString bitmapKey;
  QSize cellSize;
  std::vector<CToolBarItem> items;
  // Command ids of the buttons (separators left out), in order.
  std::vector<int> GetCommands() const;
};

}  // namespace Res
