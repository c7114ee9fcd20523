#pragma once
// The editing engine of a text window: selection and caret over a formatted text, and keys, typed characters,
// mouse clicks and clipboard commands turned into caret moves and changes of the engine text. It has no window;
// its owner routes the window's keys and mouse to it and hears of every caret move.

#include "EngineDocumentTree.h"
#include "QelString.h"

#include <memory>

class CFormattedText;
class CTextOleDataSource;

// Anchor where the selection began, end on the caret's side; (-1, -1) when cleared.
class CTextSelection {
public:
  void Set(int anchor, int end) { m_anchor = anchor, m_end = end; }
  void GetOrdered(int& start, int& end) const {
    start = std::min(m_anchor, m_end);
    end = std::max(m_anchor, m_end);
  }
  bool Contains(int position) const {
    int start = 0, end = 0;
    GetOrdered(start, end);
    return start <= position && position < end;
  }
  bool IsEmpty() const { return m_anchor == m_end; }
  int GetAnchor() const { return m_anchor; }
  int GetEnd() const { return m_end; }
  bool operator==(const CTextSelection&) const = default;

private:
  int m_anchor = -1;
  int m_end = -1;
};

// What the editor asks of the window it works in.
class ITextEditorOwner {
public:
  virtual ~ITextEditorOwner() = default;
  virtual void OnCaretMoved() = 0;
  virtual bool IsReadOnly() const = 0;
  virtual bool IsOverwriteMode() const = 0;
  virtual void RedrawClientArea() = 0;
  // The field whose value variants complete what is typed; null when there is none.
  virtual FormsController::IDocumentNode* GetField() const = 0;
};

// Modifier flags of keys and mouse (GetKeyAndButtonState).
enum TTextEditorFlag : uint32_t {
  TEF_Shift = 1,
  TEF_Ctrl = 2,
  TEF_Alt = 4,
  TEF_LeftButton = 8,
  TEF_MiddleButton = 16,
  TEF_RightButton = 32
};

class CTextEditor {
public:
  CTextEditor(CFormattedText* text, ITextEditorOwner* owner);

  const CTextSelection& GetSelection() const { return m_selection; }
  bool HasSelection() const { return !m_selection.IsEmpty(); }
  int GetCaret() const { return m_caret; }
  void SetCaret(int position, uint32_t flags);
  void GetSelectionBounds(int& start, int& end) const;
  void SelectAll();

  bool MoveLeft(uint32_t flags);
  bool MoveRight(uint32_t flags);
  bool MoveHome(uint32_t flags);
  bool MoveEnd(uint32_t flags);
  bool MoveUp(uint32_t flags);
  bool MoveDown(uint32_t flags);

  int HitTest(int x, int y);
  void ClickAt(bool keepCaret, int x, int y);
  void DoubleClickAt(bool keepCaret, int x, int y);
  void DragTo(int x, int y);

  void TypeCharacter(char16_t character);
  void DeleteForward();
  void DeleteBackward();
  void DeleteSelection();
  void Cut();
  void Copy();
  void Paste();
  std::unique_ptr<CTextOleDataSource> CreateDataSource() const;

  // A virtual key with the modifiers held now; false when the key goes on to the owner.
  bool HandleKey(int virtualKey);

private:
  void UpdateSelection(int previousCaret, uint32_t flags);
  void OnSelectionChanged(const CTextSelection& previous);
  int HitTestRow(class CFormatRow* row, int x);
  bool MoveVertically(uint32_t flags, int direction);
  void AutoComplete();
  void SetCaretFlags(int position, uint32_t flags);

  CTextSelection m_selection;
  CFormattedText* m_text;
  ITextEditorOwner* m_owner;
  int m_caret = 0;
};

// A copy for one-line display: U+2028 and LF as "\n", CR as "\r", TAB as "\t", other controls dropped.
Qel::CUnicodeString EscapeControlChars(const Qel::CUnicodeString& text);
