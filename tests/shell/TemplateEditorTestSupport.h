#pragma once
// Drives the definition editor as the program does: opened through its owner with one idle pass (which sets its
// panes and command states), commands asked as the menus ask them, and the editor's own shortcuts.

#include "TemplateEditor/Frame/DocumentTemplateFrame.h"
#include "WexCmdTarget.h"

#include <QKeySequence>
#include <QShortcut>

namespace TemplateEditorTest {

// The editor of the definition, opened as the definitions list opens it; null when it did not open.
inline CDocumentTemplateFrame* OpenEditor(FormsController::IDocumentTemplate* definition) {
  CDocumentTemplateEditors::Instance().OpenDocumentTemplateEditor(definition);
  CDocumentTemplateFrame* editor = CDocumentTemplateEditors::Instance().GetEditor();
  if (editor) editor->OnIdleUpdate();
  return editor;
}

// Whether the command is enabled, as the editor's menu and tool bar would show it.
inline bool CommandEnabled(CDocumentTemplateFrame* editor, Wex::UINT id) {
  Wex::CCmdUI ui(id);
  ui.DoUpdate(editor, true);
  return ui.IsEnabled();
}

// How many of the editor's own shortcuts answer the key.
inline int ShortcutCount(CDocumentTemplateFrame* editor, const QKeySequence& key) {
  int count = 0;
  for (QShortcut* shortcut : editor->GetSafeHwnd()->findChildren<QShortcut*>(Qt::FindDirectChildrenOnly))
    if (shortcut->key() == key) ++count;
  return count;
}

}  // namespace TemplateEditorTest
