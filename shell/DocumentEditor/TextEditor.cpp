/*
 * Keeps a caret and a selection over a formatted text and turns keys, clicks and clipboard
 * commands into changes of them. Caret moves meet in SetCaret, which stores the position, lets
 * UpdateSelection work out anchor and end from the Shift, Ctrl and button flags, and then tells
 * the owner. Typing and pasting remove a selection first and insert at the caret, inside an undo
 * group and a BeginUpdate/EndUpdate pair. Typing then runs AutoComplete, which leaves its proposal
 * selected so that the next character replaces it.
 */
#include "TextEditor.h"

#include "DocumentEditor/FormattedText.h"
#include "DocumentEditor/TextOleDataSource.h"
#include "QelError.h"
#include "Tools/SelectionUndo.h"
#include "Tools/WindowTools.h"
#include "WexDataTransfer.h"

#include <algorithm>

using namespace FormsController;

namespace {

// Flags of a typed character that it does not take over from the character it overwrites.
constexpr uint32_t kTextEditorOverwriteCleared = CF_Uncertain | CF_Suspicious | CF_FromVariant;

}  // namespace

CTextEditor::CTextEditor(CFormattedText* text, ITextEditorOwner* owner) : m_text(text), m_owner(owner) {
  if (!text || !owner) Qel::GenerateInternalError();
}

// The new position is stored first because UpdateSelection reads it as the moving end; the old one
// is passed along as the anchor of a selection that starts now. UpdateSelection may still shift
// the caret to a word edge, so the owner is told last. The position is not clamped here.
void CTextEditor::SetCaret(int position, uint32_t flags) {
  const int previous = m_caret;
  m_caret = position;
  UpdateSelection(previous, flags);
  m_owner->OnCaretMoved();
}

void CTextEditor::GetSelectionBounds(int& start, int& end) const {
  if (m_selection.IsEmpty()) Qel::GenerateInternalError();
  m_selection.GetOrdered(start, end);
}

void CTextEditor::SelectAll() {
  // Clears any anchor left from before; the Shift move below would otherwise extend from that one
  // instead of 0.
  SetCaret(0, 0);
  SetCaret(m_text->GetLength(), TEF_Shift);
}

// Without Shift, and without Ctrl plus the left button, both ends stay -1 and the selection is
// cleared. Shift alone keeps the old anchor: caret 5 moved to 8 gives (5, 8), and back to 5 gives
// (5, 5), which is empty but still remembers 5.
void CTextEditor::UpdateSelection(int previousCaret, uint32_t flags) {
  int anchor = -1, end = -1;
  if (flags & TEF_Shift) anchor = m_selection.GetAnchor() != -1 ? m_selection.GetAnchor() : previousCaret;
  if (flags & TEF_Ctrl) {
    if ((flags & TEF_LeftButton) && m_caret > 0 && (m_caret >= m_text->GetLength() || m_text->IsLineBreakAt(m_caret)))
      --m_caret;  // a double click right of a line selects its last word
    int wordStart = 0, wordEnd = 0;
    m_text->GetWordRange(m_caret, wordStart, wordEnd);
    if (!(flags & TEF_Shift)) {
      if (flags & TEF_LeftButton) anchor = wordStart, end = wordEnd;
    } else {
      int aStart = 0, aEnd = 0;
      // The anchor of a backward selection lies just past its word, so the lookup steps one back:
      // with anchor 9 and end 4 the word is sought at 8.
      const int from = anchor > m_selection.GetEnd() && m_selection.GetEnd() != -1 ? anchor - 1 : anchor;
      m_text->GetWordRange(std::max(from, 0), aStart, aEnd);
      // Both words stay whole in either direction: the anchor moves to the far edge of its own
      // word and the end to the outer edge of the caret's.
      if (m_caret >= anchor)
        anchor = aStart, end = wordEnd;
      else
        anchor = aEnd, end = wordStart;
    }
  }
  if (anchor != end && end == -1) end = m_caret;
  const CTextSelection previous = m_selection;
  m_selection.Set(anchor, end);
  if (!m_selection.IsEmpty()) m_caret = m_selection.GetEnd();
  OnSelectionChanged(previous);
}

void CTextEditor::OnSelectionChanged(const CTextSelection& previous) {
  if (!(previous == m_selection)) m_owner->RedrawClientArea();
}

// ---- caret moves

bool CTextEditor::MoveLeft(uint32_t flags) {
  // False tells the caller that the key had no use here: the caret is at the start and there is no
  // selection to collapse.
  if (!HasSelection() && m_caret == 0) return false;
  if (HasSelection() && !(flags & (TEF_Shift | TEF_Ctrl))) {
    int start = 0, end = 0;
    m_selection.GetOrdered(start, end);
    SetCaret(start, 0);
    return true;
  }
  if (m_caret < 1) {
    SetCaret(0, flags);
    return true;
  }
  const int p = m_text->GetPrevCaretPosition(m_caret, flags & TEF_Ctrl);
  // Ctrl has done its work in finding the position; passed on with Shift it would make
  // UpdateSelection widen the selection to whole words.
  SetCaret(p == -1 ? 0 : p, flags & ~TEF_Ctrl);
  return true;
}

bool CTextEditor::MoveRight(uint32_t flags) {
  const int length = m_text->GetLength();
  if (!HasSelection() && m_caret >= length) return false;
  if (HasSelection() && !(flags & (TEF_Shift | TEF_Ctrl))) {
    int start = 0, end = 0;
    m_selection.GetOrdered(start, end);
    SetCaret(end, 0);
    return true;
  }
  if (m_caret >= length) {
    SetCaret(length, flags);
    return true;
  }
  const int p = m_text->GetNextCaretPosition(m_caret, flags & TEF_Ctrl);
  SetCaret(p == -1 ? length : p, flags & ~TEF_Ctrl);
  return true;
}

bool CTextEditor::MoveHome(uint32_t flags) {
  if (flags & TEF_Ctrl) {
    SetCaret(0, flags);
    return true;
  }
  const CFormatRow* row = m_text->GetRowAtPosition(m_caret);
  SetCaret(row ? row->paraStart : 0, flags);
  return true;
}

bool CTextEditor::MoveEnd(uint32_t flags) {
  const int length = m_text->GetLength();
  if (flags & TEF_Ctrl) {
    SetCaret(length, flags);
    return true;
  }
  const CFormatRow* row = m_text->GetRowAtPosition(m_caret);
  int end = length;
  if (row)
    for (const auto& other : m_text->GetRows())
      if (other->paraStart > row->paraStart) {
        // One before the next paragraph's start is the break itself: with paragraphs at 0 and 6,
        // End in the first stops at 5.
        end = other->paraStart - 1;
        break;
      }
  SetCaret(end, flags);
  return true;
}

bool CTextEditor::MoveUp(uint32_t flags) { return MoveVertically(flags, -1); }

bool CTextEditor::MoveDown(uint32_t flags) { return MoveVertically(flags, 1); }

bool CTextEditor::MoveVertically(uint32_t flags, int direction) {
  CFormatRow* row = m_text->GetRowAtPosition(m_caret);
  const auto& rows = m_text->GetRows();
  auto it = std::find_if(rows.begin(), rows.end(), [row](const auto& r) { return r.get() == row; });
  if (it == rows.end()) return HasSelection();
  const bool atEdge = direction < 0 ? it == rows.begin() : std::next(it) == rows.end();
  if (atEdge) return HasSelection();
  // The x is measured afresh from the caret at each step, so no column is remembered across
  // shorter rows.
  const int x = row->GetPositionX(m_caret);
  CFormatRow* target = direction < 0 ? std::prev(it)->get() : std::next(it)->get();
  const int p = HitTestRow(target, x);
  if (p != m_caret) SetCaret(p, flags);
  return true;
}

// ---- mouse

int CTextEditor::HitTestRow(CFormatRow* row, int x) {
  if (!row) return 0;
  const int p = row->HitTest(x);
  if (p != -1) return p;
  const auto& rows = m_text->GetRows();
  auto it = std::find_if(rows.begin(), rows.end(), [row](const auto& r) { return r.get() == row; });
  auto next = it == rows.end() ? rows.end() : std::next(it);
  if (next != rows.end() && (*next)->prevRow == row && !row->runs.empty()) {
    // The break position itself belongs to the next row: stop on the last cluster of this one.
    const CFormatRun& last = row->runs.back();
    return last.rightToLeft ? last.clusters.front().GetPosition() : last.clusters.back().GetPosition();
  }
  // The last row of a paragraph ends just before the next paragraph starts, or at the end of the
  // text when none follows.
  for (; next != rows.end(); ++next)
    if ((*next)->paraStart > row->paraStart) return (*next)->paraStart - 1;
  return m_text->GetLength();
}

int CTextEditor::HitTest(int x, int y) { return HitTestRow(m_text->GetRowAtY(y), x); }

void CTextEditor::ClickAt(bool keepCaret, int x, int y) {
  if (!keepCaret) SetCaret(HitTest(x, y), GetKeyAndButtonState());
}

void CTextEditor::DoubleClickAt(bool keepCaret, int x, int y) {
  if (!keepCaret) SetCaret(HitTest(x, y), GetKeyAndButtonState() | TEF_Ctrl);
}

void CTextEditor::DragTo(int x, int y) {
  const uint32_t flags = GetKeyAndButtonState();
  if (flags & TEF_LeftButton) SetCaret(HitTest(x, y), flags | TEF_Shift);
}

// ---- editing

void CTextEditor::DeleteSelection() {
  int start = 0, end = 0;
  m_selection.GetOrdered(start, end);
  // Moving the caret clears the selection, so the bounds are read before and the text is deleted
  // only afterwards, when no selection spans it.
  SetCaret(start, 0);
  m_text->DeleteText(start, end);
}

void CTextEditor::DeleteForward() {
  if (m_owner->IsReadOnly()) return;
  if (HasSelection()) {
    DeleteSelection();
    return;
  }
  if (m_caret < m_text->GetLength()) {
    const int next = m_text->GetNextCaretPosition(m_caret, false);
    m_text->DeleteText(m_caret, next == -1 ? m_text->GetLength() : next);
  }
}

void CTextEditor::DeleteBackward() {
  if (m_owner->IsReadOnly()) return;
  if (HasSelection()) {
    DeleteSelection();
    return;
  }
  if (m_caret <= 0) return;
  const int p = m_text->GetPrevCaretPosition(m_caret, false);
  // With caret 4 and previous stop 2, only the character at 3 goes. A result of -1 lands here too
  // and also removes a single character.
  if (m_caret - p > 1) {
    // Takes a combining mark off its base rather than the whole cluster.
    m_text->DeleteText(m_caret - 1, m_caret);
    return;
  }
  const int old = m_caret;
  MoveLeft(0);
  m_text->DeleteText(m_caret, old);
}

// Control characters are refused, but U+2028 from Return passes. The inner block closes its undo
// group before AutoComplete opens another, which keeps the typed character and the proposal in
// separate groups.
void CTextEditor::TypeCharacter(char16_t character) {
  if (m_owner->IsReadOnly() || character < 0x20 || (character >= 0x7F && character <= 0x9F)) return;
  {
    CUndoGroup group(m_text->GetUndoStack().Get());
    m_text->BeginUpdate();
    Qel::CPtr<IText> overwritten;
    if (HasSelection()) {
      DeleteSelection();
    } else if (m_owner->IsOverwriteMode() && m_caret < m_text->GetLength()) {
      int next = m_text->GetNextCaretPosition(m_caret, false);
      if (next == -1) next = m_text->GetLength();
      // Fetched before the deletion, as the new character takes over the parameters of the first
      // one it replaces.
      overwritten = m_text->GetTextRange(m_caret, next);
      m_text->DeleteText(m_caret, next);
    }
    Qel::CPtr<IText> typed = Qel::CreateObject<IText>("Pellomar7Controller.Text");
    Qel::CPtr<ICharParams> params = Qel::CreateObject<ICharParams>("Pellomar7Controller.CharParams");
    if (overwritten && overwritten->GetLength() > 0) {
      overwritten->GetCharParams(0, params.Get());
      params->ClearFlags(kTextEditorOverwriteCleared);
    } else {
      m_text->GetText()->GetDefaultCharParams(params.Get());
    }
    params->SetFlags(CF_Typed);
    typed->InsertChar(QChar(character), 0, params.Get());
    m_text->InsertText(m_caret, typed.Get());
    m_text->EndUpdate();
  }
  AutoComplete();
}

void CTextEditor::AutoComplete() {
  IDocumentNode* field = m_owner->GetField();
  if (!field || !field->HasVariants()) return;
  const QString s = m_text->GetText()->GetChars().Q();
  if (m_caret != s.size()) return;
  QStringList candidates;
  for (const Qel::CPtr<IVariant>& variant : field->GetVariants()) {
    const QString text = variant->GetText().Q();
    if (text.size() > s.size() && text.startsWith(s, Qt::CaseSensitive)) candidates << text;
  }
  if (candidates.isEmpty()) return;
  // Sorting makes the choice independent of the order of the variants: for "Ber" with Bern and
  // Berlin, Berlin wins and "lin" is inserted.
  std::sort(candidates.begin(), candidates.end());
  const QString& c = candidates.front();
  Qel::CPtr<IText> rest = Qel::CreateObject<IText>("Pellomar7Controller.Text");
  rest->SetText(c.mid(s.size()), CF_Typed, 0);
  {
    CUndoGroup group(m_text->GetUndoStack().Get());
    m_text->BeginUpdate();
    if (HasSelection()) Qel::GenerateInternalError();
    m_text->InsertText(m_caret, rest.Get());
    m_text->EndUpdate();
  }
  // The selection is built backwards, from the end of the text to the typed part: for Berlin after
  // "Ber" it is (6, 3) with the caret at 3, so typing on replaces the proposal.
  SetCaret(m_text->GetLength(), 0);
  SetCaret(int(s.size()), TEF_Shift);
}

void CTextEditor::Cut() {
  if (!HasSelection()) Qel::GenerateInternalError();
  Copy();
  DeleteSelection();
}

std::unique_ptr<CTextOleDataSource> CTextEditor::CreateDataSource() const {
  int start = 0, end = 0;
  GetSelectionBounds(start, end);
  const Qel::CPtr<IText> copy = m_text->GetTextRange(start, end);
  return std::make_unique<CTextOleDataSource>(copy.Get());
}

void CTextEditor::Copy() { CreateDataSource()->SetClipboard(); }

void CTextEditor::Paste() {
  if (m_owner->IsReadOnly()) return;
  Wex::COleDataObject data = Wex::COleDataObject::FromClipboard();
  const Qel::CPtr<IText> pasted = CreateEngineTextFromDataObject(&data);
  // An empty clipboard text returns before the selection is touched.
  if (pasted->GetLength() == 0) return;
  CUndoGroup group(m_text->GetUndoStack().Get());
  m_text->BeginUpdate();
  if (HasSelection()) DeleteSelection();
  m_text->InsertText(m_caret, pasted.Get());
  m_text->EndUpdate();
}

bool CTextEditor::HandleKey(int virtualKey) {
  const uint32_t flags = GetKeyAndButtonState();
  switch (virtualKey) {
  case Wex::VK_BACK:
    DeleteBackward();
    return true;
  case Wex::VK_RETURN:
    TypeCharacter(0x2028);  // a paragraph break is a typed line separator
    return true;
  case Wex::VK_END:
    return MoveEnd(flags);
  case Wex::VK_HOME:
    return MoveHome(flags);
  case Wex::VK_LEFT:
    return MoveLeft(flags);
  case Wex::VK_UP:
    return MoveUp(flags);
  case Wex::VK_RIGHT:
    return MoveRight(flags);
  case Wex::VK_DOWN:
    return MoveDown(flags);
  case Wex::VK_DELETE:
    DeleteForward();
    return true;
  // Keys without a case count as handled; only the left, right, up and down moves can return
  // false.
  default:
    return true;
  }
}

Qel::CUnicodeString EscapeControlChars(const Qel::CUnicodeString& text) {
  QString out;
  for (QChar c : text.Q()) {
    // These are tested before the range check, which would let U+2028 through as it stands. A
    // backslash in the text is not doubled, so the result cannot be turned back.
    if (c == QChar(0x2028) || c == u'\n')
      out += QStringLiteral("\\n");
    else if (c == u'\r')
      out += QStringLiteral("\\r");
    else if (c == u'\t')
      out += QStringLiteral("\\t");
    else if (c.unicode() >= 32)
      out += c;
  }
  return out;
}
