#pragma once
// The window in which one text field is edited: a working copy of the field's text laid out and edited through
// the text editing engine, with a painted caret, the standard edit commands, an undo history of its own that falls
// back to the document's once it is empty, the action button and the list of recognition variants, and the
// hand-over of the edited text to the field when the form commits it.

#include "DocumentEditor/ControlWindow.h"
#include "DocumentEditor/FormattedText.h"
#include "DocumentEditor/TextEditor.h"

#include <memory>

class CTextFieldControl;
struct CFindRequest;

// The variant to preselect: the longest common prefix with the current text, the first of equal ones; the first
// variant when none shares a first character. -1 for an empty list.
int PreselectedVariant(const std::vector<Qel::CUnicodeString>& sortedTexts, const Qel::CUnicodeString& current);

class CTextFieldWindow : public CFieldControlWindow, public IFormattedTextSite, public ITextEditorOwner {
  WEX_DECLARE_MESSAGE_MAP()
public:
  explicit CTextFieldWindow(CTextFieldControl* control);
  ~CTextFieldWindow() override;

  CTextFieldControl* GetTextControl() const { return m_owner; }
  CFormattedText* GetFormattedText() const { return m_text.get(); }
  CTextEditor* GetEditor() const { return m_editor.get(); }
  FormsController::IUndoStack* GetOwnUndoStack() const { return m_undo.Get(); }

  // Takes a fresh copy of the field's text, with a new undo history; skipped while this window writes the field.
  void LoadFromField();
  bool HasChanges() const;
  // Writes the edited copy into the field (one change on the document's undo stack).
  bool CommitToField();
  void RefreshLayout();
  bool SelectMarkedCharacter(bool forward, bool fromEnd);
  void ConfirmSelectedCharacters();
  bool Find(const CFindRequest& request, bool fromCurrent);
  bool CanFind(const CFindRequest& request, bool fromCurrent);
  void ShowVariantsList();
  Qel::CRect GetCaretRect(int position, bool overwrite);
  bool IsActionButtonPressed() const { return m_actionPressed; }
  // Escape: dismisses the tip when one is shown, else throws the edits away and selects all.
  void OnEscape();

  // ---- ITextEditorOwner
  void OnCaretMoved() override;
  bool IsReadOnly() const override;
  bool IsOverwriteMode() const override;
  void RedrawClientArea() override { Invalidate(); }
  FormsController::IDocumentNode* GetField() const override;

  // ---- IFormattedTextSite
  void GetCharColors(int position, Wex::COLORREF& text, Wex::COLORREF& background, int& mode) override;
  void OnTextChanged(int position, int end, bool caretToEnd) override;
  Wex::CFont* GetFont() override;
  std::vector<std::unique_ptr<Wex::CFont>>* GetFallbackFonts() override;
  Qel::CUnicodeSet* GetMissingCharacters(bool create) override;

  // The edit commands: undo and redo answer false when this window's history has nothing, so that the command goes
  // on to the document.
  bool OnCmdMsg(Wex::UINT id, int code, Wex::CCmdUI* ui) override;
  void OnIdleUpdate() override;

protected:
  Wex::LRESULT OnTextPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnTextKeyDown(Wex::UINT, Wex::WPARAM key, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnTextSysKeyDown(Wex::UINT, Wex::WPARAM key, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnTextChar(Wex::UINT, Wex::WPARAM character, Wex::LPARAM, bool&);
  Wex::LRESULT OnTextButton(Wex::UINT message, Wex::WPARAM, Wex::LPARAM lParam, bool&);
  Wex::LRESULT OnTextMouseMove(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&);
  Wex::LRESULT OnTextMouseLeave(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnTextFocus(Wex::UINT message, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnTextSize(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnTextContextMenu(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnTextDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);

private:
  Qel::CPoint ToTextPoint(Qel::CPoint client) const;
  void ReleaseActionButton();
  bool HasFocus() const;

  CTextFieldControl* m_owner;
  std::unique_ptr<CFormattedText> m_text;
  std::unique_ptr<CTextEditor> m_editor;
  Qel::CPtr<FormsController::IUndoStack> m_undo;
  bool m_writing = false;
  bool m_caretPending = false;
  bool m_actionPressed = false;
  bool m_capture = false;
};
