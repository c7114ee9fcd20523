#pragma once
// An edit control that answers the standard edit commands (undo, redo, cut, copy, paste, delete, select
// all) itself, with its own enabling rules, so that an in-place edit edits its own text.

#include "WexControls.h"

class CStandardCommandProcessingEdit : public Wex::CEdit {
  WEX_DECLARE_MESSAGE_MAP()
public:
  ~CStandardCommandProcessingEdit() override = default;

protected:
  void OnUndo() { Undo(); }
  void OnUpdateUndo(Wex::CCmdUI* ui) { ui->Enable(CanUndo()); }
  void OnRedo() {}
  void OnUpdateRedo(Wex::CCmdUI* ui) { ui->Enable(false); }
  void OnCut() { Cut(); }
  void OnUpdateCut(Wex::CCmdUI* ui);
  void OnCopy() { Copy(); }
  void OnUpdateCopy(Wex::CCmdUI* ui);
  void OnPaste() { Paste(); }
  void OnUpdatePaste(Wex::CCmdUI* ui);
  void OnDelete();
  void OnUpdateDelete(Wex::CCmdUI* ui);
  void OnSelectAll() { SetSel(0, LineLength(-1)); }
  void OnUpdateSelectAll(Wex::CCmdUI* ui);
};
