#pragma once
// The window scripts are written in: an engine text laid out by the formatted text without wrapping (one row a
// line), with caret and selection, keys and mouse, clipboard, undo through the text's own undo stack, colouring,
// find, replace and go to line, and the member completion list. Line breaks in the text are U+2028; text going out
// has CR LF.

#include "DocumentEditor/FormattedText.h"
#include "DocumentEditor/TextEditor.h"
#include "Scripts/SourceColoring.h"
#include "WexScrollFrame.h"

#include <memory>
#include <vector>

class CMemberCompletion;
class CSourceEditorFindDialog;
class QWidget;

// Commands of the editor besides the standard edit commands.
enum : Wex::UINT {
  ID_EDIT_FIND = 0xE124,
  ID_SOURCE_MEMBER_LIST = 0xA033,
  ID_SOURCE_GOTO_LINE = 0xA037,
  ID_SOURCE_OVERWRITE = 0xA045,
};

// Where FindText starts: the text's start, its end, or the caret.
enum TSourceSearchOrigin : int { SSO_Start = 0, SSO_End = 1, SSO_Caret = 2 };

class CSourceEditor : public Wex::CScrollFrameWindow, public IFormattedTextSite {
  WEX_DECLARE_MESSAGE_MAP()
public:
  CSourceEditor();
  ~CSourceEditor() override;

  bool Create(Wex::HWND parent, const Qel::CRect& rect);
  void SetText(FormsController::IText* text);
  FormsController::IText* GetEngineText() const { return m_text.Get(); }
  // The characters with each U+2028 as CR LF.
  Qel::CUnicodeString GetText() const;
  void SetLanguage(const QString& language);
  void SetScriptContext(int context);
  int GetScriptContext() const { return m_context; }
  bool IsModified();
  void MarkSaved();
  void HideFindDialog();
  void SetReadOnly(bool readOnly);
  bool IsReadOnly() const { return m_readOnly; }
  bool IsOverwriteMode() const { return m_overwrite; }
  int GetCaretLine() const { return m_caretLine + 1; }
  int GetCaretColumn() const { return m_caretColumn + 1; }
  int GetCaretRowHeight();
  int GetCaret() const { return m_caret; }
  const CTextSelection& GetSelection() const { return m_selection; }
  CFormattedText* GetLayout() const { return m_layout.get(); }
  CMemberCompletion* GetMemberCompletion() const { return m_completion.get(); }
  CSourceEditorFindDialog* GetFindDialog() const { return m_find.get(); }
  const CSourceColoring& GetColoring() const { return m_coloring; }

  // ---- editing
  void InsertCompletion(const QString& name, int typed);
  // The string's CR, LF and their pairs become one U+2028 each.
  void InsertString(const QString& string);
  void ReplaceSelection(FormsController::IText* text);
  void DeleteSelection();
  // Moves the caret; flags as GetKeyAndButtonState (Shift extends, Ctrl with the button held selects words).
  void MoveCaret(int position, uint32_t flags);
  // One key as WM_KEYDOWN brings it, with the modifiers given; false when the key is not the editor's.
  bool HandleKeyDown(int virtualKey, uint32_t flags);
  // One character as WM_CHAR brings it (control characters are not typed).
  void TypeCharacter(QChar character);
  // What an input method commits: typed as one change.
  void CommitInputText(const QString& text);
  void ShowMemberList();
  static Qel::CPtr<FormsController::IText> MakeEngineText(const QString& string);

  // ---- find, replace, go to line
  // wholeWord: only a match with a word delimiter (or the text's edge) on either side.
  bool FindText(const QString& what, bool matchCase, bool forward, int origin, bool wholeWord = false);
  int FindInText(const QString& what, bool matchCase, bool forward, int start, bool wholeWord = false) const;
  bool ReplaceAndFind(const QString& what, const QString& replacement, bool matchCase, bool forward, int origin,
                      bool wholeWord = false);
  bool ReplaceAll(const QString& what, const QString& replacement, bool matchCase, bool wholeWord = false);
  void GoToLine(int line);
  // The caret to a column (from 1) of a line (from 1); a column past the line's end stops at its end.
  void GoToLineAndColumn(int line, int column);
  // The word at a position of the text: the run of word characters around it (or ending at it); empty between
  // delimiters.
  QString GetWordAt(int position);
  void OnFind();
  void OnGoToLine();

  // ---- colours: text and background of the character at a position as the editor paints it
  void GetCharColors(int position, Wex::COLORREF& text, Wex::COLORREF& background, int& mode) override;
  TSourceTokenKind GetTokenKindAt(int position);
  Wex::COLORREF GetTokenColor(TSourceTokenKind kind) const;

  // ---- IFormattedTextSite
  void OnTextChanged(int position, int end, bool caretToEnd) override;
  void InvalidateBand(int top, int bottom) override;
  Wex::CFont* GetFont() override { return m_font.get(); }
  std::vector<std::unique_ptr<Wex::CFont>>* GetFallbackFonts() override { return &m_fallbackFonts; }
  Qel::CUnicodeSet* GetMissingCharacters(bool create) override;

  // The caret's rectangle in text coordinates; block: the cluster under it (overwrite mode).
  QRect GetCaretRect(int position, bool block);
  // Whether the editor keeps its caret (it has the focus, or its list or find dialog is shown).
  bool KeepsCaret() const;
  // The band of text rows painted since the last call (top, bottom in text coordinates); for tests and timing.
  QRect TakeInvalidatedBand();
  // Paints what the client area shows of the band (client coordinates) on a painter.
  void PaintTo(QPainter& painter, const QRect& update);

protected:
  void OnAttach() override;
  void OnIdleUpdate() override;

private:
  friend class CSourceEditorInputFilter;
  Wex::LRESULT OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnSetFocus(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnKillFocus(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnSize(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnKeyDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnChar(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnLButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnLButtonDblClk(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnMouseMove(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnLButtonUp(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnRButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnMouseWheel(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnContextMenu(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnSetCursor(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  void OnUndo();
  void OnRedo();
  void OnCopy();
  void OnCut();
  void OnPaste();
  void OnClear();
  void OnSelectAll();
  void OnMemberListCommand();
  void OnOverwrite();
  void OnUpdateUndo(Wex::CCmdUI* ui);
  void OnUpdateRedo(Wex::CCmdUI* ui);
  void OnUpdateCopy(Wex::CCmdUI* ui);
  void OnUpdateCut(Wex::CCmdUI* ui);
  void OnUpdatePaste(Wex::CCmdUI* ui);
  void OnUpdateClear(Wex::CCmdUI* ui);
  void OnUpdateSelectAll(Wex::CCmdUI* ui);
  void OnUpdateMemberList(Wex::CCmdUI* ui);
  void OnUpdateGoToLine(Wex::CCmdUI* ui);
  void OnUpdateAlways(Wex::CCmdUI* ui);

  Qel::CPtr<FormsController::IUndoStack> GetUndoStack() const;
  void UpdateSelection(int previousCaret, uint32_t flags);
  void InvalidateSelectionChange(const CTextSelection& previous);
  void ScrollCaretIntoView();
  void UpdateScrollSizes();
  int PositionAtX(const CFormatRow* row, int x);
  int RowIndexOf(int position) const;
  int RowEnd(int rowIndex) const;
  QString RowText(int rowIndex) const;
  int PositionAtPoint(QPoint client);
  void MoveToRow(int rowIndex, uint32_t flags);
  void DeleteBackward();
  void DeleteForward();
  void Backspace();
  void PageMove(int direction, uint32_t flags);
  void ApplyContext();
  bool LineStartsInComment(int rowIndex);
  void CopySelection();

  CTextSelection m_selection;
  Qel::CPtr<FormsController::IText> m_text;
  std::unique_ptr<CFormattedText> m_layout;
  int m_caret = 0;
  int m_caretLine = 0;
  int m_caretColumn = 0;
  std::unique_ptr<CMemberCompletion> m_completion;
  std::unique_ptr<CSourceEditorFindDialog> m_find;
  bool m_readOnly = false;
  bool m_overwrite = false;
  bool m_hasFocus = false;
  bool m_dragging = false;
  CSourceColoring m_coloring;
  int m_context = SC_None;
  std::unique_ptr<Wex::CFont> m_font;
  std::vector<std::unique_ptr<Wex::CFont>> m_fallbackFonts;
  std::unique_ptr<Qel::CUnicodeSet> m_missing;
  // Whether each line begins inside a block comment, known for the first m_commentStatesValid lines.
  std::vector<uint8_t> m_commentStates;
  int m_commentStatesValid = 0;
  // The tokens of the line coloured last, so that a row's characters are coloured with one scan of it.
  int m_tokenRow = -1;
  std::vector<CSourceToken> m_tokens;
  QRect m_invalidated;
  std::unique_ptr<QObject> m_inputFilter;
};
