#pragma once
// The loader of the resource library: dialog templates, menus, accelerator tables, tool bars, bitmaps, icons,
// cursors and menu prompts by key. A missing resource raises a Qel::CError that names it; nothing answers with an
// empty object.

#include "ResourceTypes.h"

#include <QByteArray>
#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QStringList>

namespace Res {

enum class TResourceKind { Dialog, Menu, Accelerators, ToolBar, Bitmap, Icon, Cursor };

// The resources below one folder laid out as res/ is: the registered library (":/Shell") or any folder.
class CResourceLibrary {
public:
  explicit CResourceLibrary(const Qel::CUnicodeString& root);
  const QString& Root() const { return m_root; }

  // Dialog templates: Qt Designer files; creating widgets from them is the window library's work.
  bool DialogTemplateExists(const Qel::CUnicodeString& key) const;
  QString GetDialogTemplatePath(const Qel::CUnicodeString& key) const;
  QByteArray GetDialogTemplate(const Qel::CUnicodeString& key) const;

  bool MenuExists(const Qel::CUnicodeString& key) const;
  CMenu LoadMenu(const Qel::CUnicodeString& key) const;
  bool AcceleratorsExist(const Qel::CUnicodeString& key) const;
  CAcceleratorTable LoadAccelerators(const Qel::CUnicodeString& key) const;
  bool ToolBarExists(const Qel::CUnicodeString& key) const;
  CToolBar LoadToolBar(const Qel::CUnicodeString& key) const;

  bool BitmapExists(const Qel::CUnicodeString& key) const;
  QImage LoadBitmap(const Qel::CUnicodeString& key) const;
  bool IconExists(const Qel::CUnicodeString& key) const;
  QIcon LoadIcon(const Qel::CUnicodeString& key) const;
  bool CursorExists(const Qel::CUnicodeString& key) const;
  QCursor LoadCursor(const Qel::CUnicodeString& key) const;

  // All keys of a kind, sorted.
  QStringList GetKeys(TResourceKind kind) const;

private:
  QString m_root;
};

// The resource library registered under the prefix "Shell" (Qel::AddResourcePrefix).
CResourceLibrary GetResourceLibrary();

// The text of a command, "PROMPT_<id>", is its prompt (shown in the status bar while the command is
// highlighted or its tool button hovered), optionally followed by a line break and its tool tip, a short
// name for the button. A command without a text raises ERR_NO_STRING_RESOURCE.
bool CommandPromptExists(int command);
Qel::CUnicodeString GetCommandPrompt(int command);
// Empty when the text has no tool-tip line.
Qel::CUnicodeString GetCommandToolTip(int command);
Qel::CUnicodeString GetCommandPromptKey(int command);

}  // namespace Res
