/*
 * Gives the edit commands their effect on this control's own text and decides when each may be
 * used. The message map pairs every command id with a handler and an update handler; the framework
 * calls the latter to enable or grey the command. The rules read the selection, the text length
 * and the clipboard afresh each time, so no state is kept here.
 */
#include "StandardCommandProcessingEdit.h"

using namespace Wex;

WEX_MESSAGE_MAP(CStandardCommandProcessingEdit, CEdit,
                {MapCommand(ID_EDIT_UNDO, &CStandardCommandProcessingEdit::OnUndo),
                 MapUpdateUI(ID_EDIT_UNDO, &CStandardCommandProcessingEdit::OnUpdateUndo),
                 MapCommand(ID_EDIT_REDO, &CStandardCommandProcessingEdit::OnRedo),
                 MapUpdateUI(ID_EDIT_REDO, &CStandardCommandProcessingEdit::OnUpdateRedo),
                 MapCommand(ID_EDIT_CUT, &CStandardCommandProcessingEdit::OnCut),
                 MapUpdateUI(ID_EDIT_CUT, &CStandardCommandProcessingEdit::OnUpdateCut),
                 MapCommand(ID_EDIT_COPY, &CStandardCommandProcessingEdit::OnCopy),
                 MapUpdateUI(ID_EDIT_COPY, &CStandardCommandProcessingEdit::OnUpdateCopy),
                 MapCommand(ID_EDIT_PASTE, &CStandardCommandProcessingEdit::OnPaste),
                 MapUpdateUI(ID_EDIT_PASTE, &CStandardCommandProcessingEdit::OnUpdatePaste),
                 MapCommand(ID_EDIT_CLEAR, &CStandardCommandProcessingEdit::OnDelete),
                 MapUpdateUI(ID_EDIT_CLEAR, &CStandardCommandProcessingEdit::OnUpdateDelete),
                 MapCommand(ID_EDIT_SELECT_ALL, &CStandardCommandProcessingEdit::OnSelectAll),
                 MapUpdateUI(ID_EDIT_SELECT_ALL, &CStandardCommandProcessingEdit::OnUpdateSelectAll)})

void CStandardCommandProcessingEdit::OnUpdateCut(CCmdUI* ui) {
  int start = 0, end = 0;
  GetSel(start, end);
  // Equal ends mean a bare caret, which leaves nothing to cut.
  ui->Enable(start != end);
}

void CStandardCommandProcessingEdit::OnUpdateCopy(CCmdUI* ui) {
  int start = 0, end = 0;
  GetSel(start, end);
  ui->Enable(start != end);
}

void CStandardCommandProcessingEdit::OnUpdatePaste(CCmdUI* ui) {
  // One of the two text formats on the clipboard is enough to paste.
  ui->Enable(IsClipboardFormatAvailable(CF_UNICODETEXT) || IsClipboardFormatAvailable(CF_TEXT));
}

void CStandardCommandProcessingEdit::OnDelete() {
  int start = 0, end = 0;
  // With the caret at 3 the selection becomes 3 to 4, and Clear then removes that one character;
  // an existing selection is removed as it stands.
  GetSel(start, end);
  // Nothing selected: the character after the caret goes.
  if (start == end) SetSel(start, start + 1, true);
  Clear();
}

void CStandardCommandProcessingEdit::OnUpdateDelete(CCmdUI* ui) {
  const int start = LOWORD(GetSel());
  ui->Enable(start < LineLength(-1));
}

void CStandardCommandProcessingEdit::OnUpdateSelectAll(CCmdUI* ui) {
  const int length = LineLength(-1);
  int start = 0, end = 0;
  GetSel(start, end);
  // With 5 characters, a selection of 0 to 5 turns the command off, while 1 to 5 leaves it on; an
  // empty text turns it off too.
  ui->Enable(length != 0 && !(start <= 0 && end >= length));
}
