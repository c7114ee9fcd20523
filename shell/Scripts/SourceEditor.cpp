/*
 * Shows and edits a script held in an engine text object, with colouring, a member list, find and
 * replace, and undo. Keys, mouse and input method events become caret moves through MoveCaret or
 * edits through ReplaceSelection and the delete methods, which change the text by way of the
 * layout. OnTextChanged then brings the caret, selection and cached colours in line with the
 * changed text. Painting goes the other way: the layout draws the rows, and GetCharColors answers
 * with the colours of a position. The window must be created before a text is set, and the rows
 * must be laid out before the caret can move.
 */
#include "SourceEditor.h"

#include "DocumentEditor/TextOleDataSource.h"
#include "EngineObjects.h"
#include "QelError.h"
#include "QelMessage.h"
#include "ResourceLibrary.h"
#include "Scripts/MemberCompletion.h"
#include "Scripts/SourceEditorFind.h"
#include "Tools/SelectionUndo.h"
#include "Tools/WindowTools.h"
#include "WexDataTransfer.h"
#include "WexGdi.h"
#include "WexMenu.h"

#include <QApplication>
#include <QCursor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QWidget>
#include <algorithm>

using namespace FormsController;

namespace {

// The text's line break is one code unit, and the row arithmetic counts on it: a row's end is the
// next row's start minus one.
constexpr QChar kSourceLineBreak(0x2028);
constexpr Wex::COLORREF kSourceKeywordColor = Wex::RGB(0, 0, 255);
constexpr Wex::COLORREF kSourceObjectModelColor = Wex::RGB(160, 0, 0);
constexpr Wex::COLORREF kSourceStringColor = Wex::RGB(112, 112, 112);
constexpr Wex::COLORREF kSourceCommentColor = Wex::RGB(0, 112, 0);

Wex::CCmdUI* SourceEditorEnable(Wex::CCmdUI* ui, bool on) {
  ui->Enable(on);
  return ui;
}

bool SourceEditorIsControl(QChar c) { return c.category() == QChar::Other_Control; }

}  // namespace

// Input method events do not pass through the window library's messages: what an input method commits (a
// composed character, a compose-key sequence) is typed here, and its questions about the caret are answered.
class CSourceEditorInputFilter : public QObject {
public:
  explicit CSourceEditorInputFilter(CSourceEditor* editor) : m_editor(editor) {}
  // True keeps the event from the widget's own handling, so a commit is not typed twice. Only
  // committed text is used; a composition still in progress is not shown.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::InputMethod) {
      auto* ime = static_cast<QInputMethodEvent*>(event);
      if (!ime->commitString().isEmpty()) m_editor->CommitInputText(ime->commitString());
      event->accept();
      return true;
    }
    if (event->type() == QEvent::InputMethodQuery) {
      auto* query = static_cast<QInputMethodQueryEvent*>(event);
      const Qt::InputMethodQueries queries = query->queries();
      // A read-only editor reports input methods as disabled, so no composition starts that would
      // have to be thrown away.
      if (queries & Qt::ImEnabled) query->setValue(Qt::ImEnabled, !m_editor->IsReadOnly());
      if (queries & Qt::ImCursorRectangle) {
        const Qel::CPoint scroll = m_editor->GetScrollPosition();
        // The caret rectangle is in text coordinates; taking off the scroll position gives widget
        // coordinates, where the input method places its window.
        query->setValue(Qt::ImCursorRectangle,
                        m_editor->GetCaretRect(m_editor->GetCaret(), false).translated(-scroll.x, -scroll.y));
      }
      if (queries & Qt::ImHints) query->setValue(Qt::ImHints, int(Qt::ImhMultiLine | Qt::ImhNoPredictiveText));
      // The surrounding text is given as empty with the cursor at 0, so the two answers agree and
      // an input method gets no context to work on.
      if (queries & Qt::ImCursorPosition) query->setValue(Qt::ImCursorPosition, 0);
      if (queries & Qt::ImSurroundingText) query->setValue(Qt::ImSurroundingText, QString());
      query->accept();
      return true;
    }
    return false;
  }

private:
  CSourceEditor* m_editor;
};

// Each command is paired with a handler that enables or disables its menu item. The command
// handlers test their conditions again themselves, since a shortcut can reach them too.
WEX_MESSAGE_MAP(CSourceEditor, Wex::CScrollFrameWindow,
                {Wex::MapMessage(Wex::WM_PAINT, &CSourceEditor::OnPaint),
                 Wex::MapMessage(Wex::WM_SETFOCUS, &CSourceEditor::OnSetFocus),
                 Wex::MapMessage(Wex::WM_KILLFOCUS, &CSourceEditor::OnKillFocus),
                 Wex::MapMessage(Wex::WM_SIZE, &CSourceEditor::OnSize),
                 Wex::MapMessage(Wex::WM_KEYDOWN, &CSourceEditor::OnKeyDown),
                 Wex::MapMessage(Wex::WM_CHAR, &CSourceEditor::OnChar),
                 Wex::MapMessage(Wex::WM_LBUTTONDOWN, &CSourceEditor::OnLButtonDown),
                 Wex::MapMessage(Wex::WM_LBUTTONDBLCLK, &CSourceEditor::OnLButtonDblClk),
                 Wex::MapMessage(Wex::WM_MOUSEMOVE, &CSourceEditor::OnMouseMove),
                 Wex::MapMessage(Wex::WM_LBUTTONUP, &CSourceEditor::OnLButtonUp),
                 Wex::MapMessage(Wex::WM_RBUTTONDOWN, &CSourceEditor::OnRButtonDown),
                 Wex::MapMessage(Wex::WM_MOUSEWHEEL, &CSourceEditor::OnMouseWheel),
                 Wex::MapMessage(Wex::WM_CONTEXTMENU, &CSourceEditor::OnContextMenu),
                 Wex::MapMessage(Wex::WM_SETCURSOR, &CSourceEditor::OnSetCursor),
                 Wex::MapCommand(Wex::ID_EDIT_UNDO, &CSourceEditor::OnUndo),
                 Wex::MapUpdateUI(Wex::ID_EDIT_UNDO, &CSourceEditor::OnUpdateUndo),
                 Wex::MapCommand(Wex::ID_EDIT_REDO, &CSourceEditor::OnRedo),
                 Wex::MapUpdateUI(Wex::ID_EDIT_REDO, &CSourceEditor::OnUpdateRedo),
                 Wex::MapCommand(Wex::ID_EDIT_COPY, &CSourceEditor::OnCopy),
                 Wex::MapUpdateUI(Wex::ID_EDIT_COPY, &CSourceEditor::OnUpdateCopy),
                 Wex::MapCommand(Wex::ID_EDIT_CUT, &CSourceEditor::OnCut),
                 Wex::MapUpdateUI(Wex::ID_EDIT_CUT, &CSourceEditor::OnUpdateCut),
                 Wex::MapCommand(Wex::ID_EDIT_PASTE, &CSourceEditor::OnPaste),
                 Wex::MapUpdateUI(Wex::ID_EDIT_PASTE, &CSourceEditor::OnUpdatePaste),
                 Wex::MapCommand(Wex::ID_EDIT_CLEAR, &CSourceEditor::OnClear),
                 Wex::MapUpdateUI(Wex::ID_EDIT_CLEAR, &CSourceEditor::OnUpdateClear),
                 Wex::MapCommand(Wex::ID_EDIT_SELECT_ALL, &CSourceEditor::OnSelectAll),
                 Wex::MapUpdateUI(Wex::ID_EDIT_SELECT_ALL, &CSourceEditor::OnUpdateSelectAll),
                 Wex::MapCommand(ID_SOURCE_MEMBER_LIST, &CSourceEditor::OnMemberListCommand),
                 Wex::MapUpdateUI(ID_SOURCE_MEMBER_LIST, &CSourceEditor::OnUpdateMemberList),
                 Wex::MapCommand(ID_SOURCE_GOTO_LINE, &CSourceEditor::OnGoToLine),
                 Wex::MapUpdateUI(ID_SOURCE_GOTO_LINE, &CSourceEditor::OnUpdateGoToLine),
                 Wex::MapCommand(ID_EDIT_FIND, &CSourceEditor::OnFind),
                 Wex::MapUpdateUI(ID_EDIT_FIND, &CSourceEditor::OnUpdateAlways),
                 Wex::MapCommand(ID_SOURCE_OVERWRITE, &CSourceEditor::OnOverwrite),
                 Wex::MapUpdateUI(ID_SOURCE_OVERWRITE, &CSourceEditor::OnUpdateAlways)})

CSourceEditor::CSourceEditor()
    : m_completion(std::make_unique<CMemberCompletion>(this)),
      m_find(std::make_unique<CSourceEditorFindDialog>(this)) {}

// The helpers that point back to this editor go first, then the layout, which was also given the
// editor, and the window last, so none of them is left working on a window that is gone.
CSourceEditor::~CSourceEditor() {
  if (m_completion) m_completion->Close();
  if (m_find && m_find->IsWindow()) m_find->DestroyWindow();
  m_layout.reset();
  if (IsWindow()) DestroyWindow();
}

// Works once per editor: the font is set only after the window exists, so a second call after
// success is an internal error, while a failed call leaves the font empty.
bool CSourceEditor::Create(Wex::HWND parent, const Qel::CRect& rect) {
  if (m_font) Qel::GenerateInternalError();
  using namespace Wex;
  if (!CWindow::Create(parent, rect, {},
                       WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_HSCROLL | WS_VSCROLL | WS_TABSTOP,
                       WS_EX_CLIENTEDGE))
    return false;
  // Courier New where it is installed; otherwise the typewriter face fontconfig offers in its place.
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setPointSize(10);
  m_font = std::make_unique<Wex::CFont>(font);
  // Without the table (a library of resources that lacks it) the editor still has its own keys.
  if (Res::GetResourceLibrary().AcceleratorsExist("IDR_RUL_SOURCE_EDITOR_LOCAL_ACCELERATORS"))
    LoadAccelerators("IDR_RUL_SOURCE_EDITOR_LOCAL_ACCELERATORS");
  // Does nothing yet when no text is set, since there is no layout to measure; SetText calls it
  // again.
  UpdateScrollSizes();
  return true;
}

void CSourceEditor::OnAttach() {
  CScrollFrameWindow::OnAttach();
  QWidget* widget = GetSafeHwnd();
  widget->setFocusPolicy(Qt::StrongFocus);
  widget->setAttribute(Qt::WA_InputMethodEnabled);
  // Return starts a line and Escape closes the member list here, in a dialog as anywhere: the dialog leaves both keys
  // to the text.
  widget->setProperty("wexWantAllKeys", true);
  // Qt does not clear the background of such a widget, so PaintTo has to fill the whole update
  // area itself or old pixels would stay.
  widget->setAttribute(Qt::WA_OpaquePaintEvent);
  m_inputFilter = std::make_unique<CSourceEditorInputFilter>(this);
  widget->installEventFilter(m_inputFilter.get());
}

// Attaches the editor to the given text object itself, so edits go straight into it. The old
// layout is dropped before the new one is built, and the new one is brought up to date before
// MoveCaret, which reads its rows.
void CSourceEditor::SetText(IText* text) {
  if (!IsWindow() || !text) Qel::GenerateInternalError();
  if (m_completion) m_completion->Close();
  m_text = Qel::CPtr<IText>(text);
  m_selection.Set(-1, -1);
  m_layout.reset();
  m_layout = std::make_unique<CFormattedText>(text, this, false);
  // With no width limit a paragraph stays on one row. RowIndexOf, RowEnd and the line numbers
  // treat rows and lines as the same thing and would go wrong with wrapping.
  m_layout->SetWidth(CFormattedText::UnlimitedWidth);
  m_layout->InvalidateLayout();
  m_layout->UpdateLayout();
  // Both colour caches describe the former text: the comment states count from its rows, and the
  // token cache holds one of them.
  m_commentStatesValid = 0;
  m_tokenRow = -1;
  m_caret = 0;
  MoveCaret(0, 0);
  UpdateScrollSizes();
  Invalidate();
}

// Gives the text with Windows line breaks, so its offsets are not editor positions: a text of `a`,
// a break and `b` has 3 units here and 4 in the result.
Qel::CUnicodeString CSourceEditor::GetText() const {
  if (!m_text) return {};
  QString chars = m_text->GetChars().Q();
  chars.replace(kSourceLineBreak, QStringLiteral("\r\n"));
  return chars;
}

void CSourceEditor::SetLanguage(const QString& language) {
  if (!m_completion) Qel::GenerateInternalError();
  // The completion and the colouring both need the new language before ApplyContext, which asks
  // the first for names and the second whether to colour.
  m_completion->SetLanguage(language);
  m_coloring.SetLanguage(language);
  ApplyContext();
}

void CSourceEditor::SetScriptContext(int context) {
  if (!m_completion) Qel::GenerateInternalError();
  m_context = context;
  m_completion->SetScriptContext(context);
  ApplyContext();
}

void CSourceEditor::ApplyContext() {
  // The object model's words are the names a script of this kind is given and their members, as the engine's
  // script environment lists them.
  QStringList words;
  // Without colouring or a context the list stays empty, and setting it still matters: it clears
  // the words of the previous context.
  if (m_coloring.IsColoured() && m_context != SC_None) {
    CMemberOffer top = m_completion->Resolve(QStringView(), 0);
    words = top.names;
    // The lone dot asks for names offered after a dot, so that members are coloured as well as the
    // top-level names.
    QStringList all = m_completion->Resolve(u".", 1).names;
    words += all;
  }
  m_coloring.SetObjectModelWords(words);
  m_commentStatesValid = 0;
  m_tokenRow = -1;
  if (IsWindow()) Invalidate();
}

Qel::CPtr<IUndoStack> CSourceEditor::GetUndoStack() const { return m_text ? m_text->GetUndoStack() : nullptr; }

bool CSourceEditor::IsModified() {
  const Qel::CPtr<IUndoStack> stack = GetUndoStack();
  return stack && stack->IsModified();
}

void CSourceEditor::MarkSaved() {
  if (const Qel::CPtr<IUndoStack> stack = GetUndoStack()) stack->MarkSaved();
}

void CSourceEditor::HideFindDialog() {
  if (m_find->IsWindow()) m_find->ShowWindow(Wex::SW_HIDE);
}

void CSourceEditor::SetReadOnly(bool readOnly) {
  m_readOnly = readOnly;
  m_tokenRow = -1;
  if (IsWindow()) Invalidate();
}

// Tells whether the editor should look active although another window may have the focus. Caret
// drawing, the selection's colours and scrolling to the caret depend on it, so a match found from
// the find dialog is scrolled into view and shown highlighted.
bool CSourceEditor::KeepsCaret() const {
  return m_hasFocus || (m_completion && m_completion->IsListVisible()) || (m_find && m_find->IsShown());
}

// ---- rows

int CSourceEditor::RowIndexOf(int position) const {
  if (!m_layout) return -1;
  const auto& rows = m_layout->GetRows();
  if (rows.empty()) return -1;
  // Without wrapping every paragraph is one row: the last row that begins at or before the position.
  auto after = std::upper_bound(rows.begin(), rows.end(), position,
                                [](int p, const std::unique_ptr<CFormatRow>& row) { return p < row->paraStart; });
  // With rows starting at 0, 5 and 9, position 7 finds the row at 9 as the first one after it and
  // answers 1. A position before the first row still gives 0; -1 is left for a layout without
  // rows.
  return after == rows.begin() ? 0 : int(after - rows.begin()) - 1;
}

// The end is the position of the line's separator, not past it, so text cut from start to end
// holds no break. With rows starting at 0 and 5, row 0 ends at 4; the last row ends at the text's
// length.
int CSourceEditor::RowEnd(int rowIndex) const {
  const auto& rows = m_layout->GetRows();
  if (rowIndex + 1 < int(rows.size())) return rows[size_t(rowIndex + 1)]->paraStart - 1;
  return m_text->GetLength();
}

QString CSourceEditor::RowText(int rowIndex) const {
  const auto& rows = m_layout->GetRows();
  if (rowIndex < 0 || rowIndex >= int(rows.size())) return {};
  const int start = rows[size_t(rowIndex)]->paraStart;
  return m_text->GetChars().Q().mid(start, RowEnd(rowIndex) - start);
}

int CSourceEditor::GetCaretRowHeight() {
  if (!m_layout) return 0;
  const CFormatRow* row = m_layout->GetRowAtPosition(m_caret);
  return row ? row->size.cy : 0;
}

int CSourceEditor::PositionAtX(const CFormatRow* row, int x) {
  const int hit = row->HitTest(x);
  if (hit >= 0) return hit;
  const int index = RowIndexOf(row->paraStart);
  // Past the row's end: the position before the next row's first character.
  return RowEnd(index);
}

int CSourceEditor::PositionAtPoint(QPoint client) {
  if (!m_layout) return 0;
  // Mouse positions are relative to the visible area and rows to the whole text, so the scroll
  // position is added to both coordinates.
  const Qel::CPoint scroll = GetScrollPosition();
  const CFormatRow* row = m_layout->GetRowAtY(client.y() + scroll.y);
  if (!row) return 0;
  return PositionAtX(row, client.x() + scroll.x);
}

// ---- caret and selection

void CSourceEditor::MoveCaret(int position, uint32_t flags) {
  if (!m_text) return;
  // UpdateSelection may need the old caret as the anchor when Shift starts a selection. Scrolling
  // comes last, because a word selection can move the caret once more.
  const int old = m_caret;
  // Callers may pass a position outside the text; it is brought into range here.
  m_caret = std::clamp(position, 0, m_text->GetLength());
  UpdateSelection(old, flags);
  ScrollCaretIntoView();
}

// Works out the selection after the caret has moved. Shift extends from the existing anchor, or
// from the previous caret when nothing was selected; Ctrl with the left button selects whole
// words; a move with neither drops the selection.
void CSourceEditor::UpdateSelection(int previousCaret, uint32_t flags) {
  const CTextSelection previous = m_selection;
  const bool extend = flags & TEF_Shift;
  const bool wordMode = flags & TEF_Ctrl;
  const bool button = flags & TEF_LeftButton;
  int anchor = -1;
  if (extend) anchor = m_selection.IsEmpty() ? previousCaret : m_selection.GetAnchor();
  if (wordMode && button) {
    int caret = m_caret;
    // At a line break or at the text's end there is no word under the caret, so the character
    // before it is used.
    if (caret > 0 && (caret >= m_text->GetLength() || m_layout->IsLineBreakAt(caret))) --caret;
    int start = 0, end = 0;
    m_layout->GetWordRange(caret, start, end);
    if (anchor < 0) {
      m_selection.Set(start, end);
    } else {
      int anchorStart = 0, anchorEnd = 0;
      // Extending by words keeps the first word selected on both sides. Take words at 0-3, 4-7 and
      // 8-13 with 4-7 selected: extending to 1 gives anchor 7 and end 0. The anchor now stands
      // after its word, so extending to 9 looks at 6 to find 4-7 again, and the selection becomes
      // 4 to 13.
      const int around = anchor > m_selection.GetEnd() && anchor > 0 && !m_selection.IsEmpty() ? anchor - 1 : anchor;
      m_layout->GetWordRange(std::min(around, m_text->GetLength()), anchorStart, anchorEnd);
      if (m_caret < anchor)
        m_selection.Set(anchorEnd, start);
      else
        m_selection.Set(anchorStart, end);
    }
  } else if (anchor >= 0) {
    m_selection.Set(anchor, m_caret);
  } else {
    m_selection.Set(-1, -1);
  }
  // The caret sits at the selection's moving end, so a later Shift move continues from there; a
  // double click thus leaves it at the end of the word.
  if (!m_selection.IsEmpty()) m_caret = m_selection.GetEnd();
  InvalidateSelectionChange(previous);
}

void CSourceEditor::InvalidateSelectionChange(const CTextSelection& previous) {
  if (previous == m_selection || (previous.IsEmpty() && m_selection.IsEmpty())) {
    if (IsWindow()) Invalidate();  // the caret moved
    return;
  }
  // At least one of the two selections is not empty here, so low and high both get real values.
  // The band spans the old and the new selection, since text leaving the selection changes colour
  // as well.
  int low = INT_MAX, high = -1;
  for (const CTextSelection* s : {&previous, static_cast<const CTextSelection*>(&m_selection)})
    if (!s->IsEmpty()) {
      int a = 0, b = 0;
      s->GetOrdered(a, b);
      low = std::min(low, a), high = std::max(high, b);
    }
  const CFormatRow* first = m_layout->GetRowAtPosition(std::clamp(low, 0, m_text->GetLength()));
  const CFormatRow* last = m_layout->GetRowAtPosition(std::clamp(high, 0, m_text->GetLength()));
  if (!first || !last)
    InvalidateBand(0, -1);
  else
    InvalidateBand(first->top, last->top + last->size.cy);
  if (IsWindow()) Invalidate();  // the caret as well
}

// Records the caret's line and column even when nothing can be scrolled, so they stay right for a
// hidden or inactive editor. The line counted here starts at 0.
void CSourceEditor::ScrollCaretIntoView() {
  if (!m_layout) return;
  const int row = RowIndexOf(m_caret);
  m_caretLine = std::max(row, 0);
  m_caretColumn = row >= 0 ? m_caret - m_layout->GetRows()[size_t(row)]->paraStart : 0;
  if (!KeepsCaret() || !IsWindow()) return;
  const QRect caret = GetCaretRect(m_caret, false);
  const Qel::CRect client = GetClientRect();
  const Qel::CPoint scroll = GetScrollPosition();
  int x = scroll.x, y = scroll.y;
  if (caret.left() < x) x = caret.left();
  // Scrolls only as far as needed. With a client width of 200, no scrolling and a right edge at
  // 230, x becomes 31 and the caret is the last thing visible on the right.
  if (caret.right() >= x + client.Width()) x = caret.right() - client.Width() + 1;
  if (caret.top() < y) y = caret.top();
  if (caret.bottom() >= y + client.Height()) y = caret.bottom() - client.Height() + 1;
  if (x != scroll.x || y != scroll.y) SetScrollOffset(Qel::CPoint(std::max(x, 0), std::max(y, 0)));
}

// Answers in text coordinates; callers take off the scroll position where they need the window's.
// A block caret covers its character and is at least 2 wide.
QRect CSourceEditor::GetCaretRect(int position, bool block) {
  if (!m_layout || position < 0) return {};
  const CFormatRow* row = m_layout->GetRowAtPosition(position);
  if (!row) return {};
  if (const CFormatCluster* cluster = row->GetClusterAt(position, false)) {
    if (block) return QRect(cluster->x, row->top, std::max(cluster->width, 2), row->size.cy);
    // In right-to-left text a character begins at its right edge, so the caret stands there.
    const int x = cluster->run->rightToLeft ? cluster->x + cluster->width : cluster->x;
    return QRect(x, row->top, 2, row->size.cy);
  }
  // No character stands at this position, as at the end of a row, so the row gives the x itself.
  return QRect(row->GetPositionX(position), row->top, 2, row->size.cy);
}

void CSourceEditor::UpdateScrollSizes() {
  if (!IsWindow() || !m_layout) return;
  const Qel::CRect client = GetClientRect();
  if (client.Width() <= 0 || client.Height() <= 0) return;
  // One scroll step is a fifth of the visible area, so 100 by 60 for a client of 500 by 300, and
  // at least 1 in a tiny window.
  SetScrollLine(Qel::CSize(std::max(client.Width() / 5, 1), std::max(client.Height() / 5, 1)));
  Qel::CSize size;
  m_layout->GetLayoutSize(size);
  SetScrollSize(size);
}

void CSourceEditor::OnIdleUpdate() { CScrollFrameWindow::OnIdleUpdate(); }

// ---- changes

Qel::CPtr<IText> CSourceEditor::MakeEngineText(const QString& string) {
  Qel::CPtr<IText> text = Qel::CreateObject<IText>("Pellomar7Controller.Text");
  Qel::CPtr<ICharParams> params = Qel::CreateObject<ICharParams>("Pellomar7Controller.CharParams");
  params->SetFlags(CF_Typed);
  // One string, then one change: a pasted script of many lines is one insertion, not one per character.
  QString chars;
  chars.reserve(string.size());
  for (qsizetype i = 0; i < string.size(); ++i) {
    const QChar c = string.at(i);
    if (c == u'\r' || c == u'\n') {
      chars += kSourceLineBreak;
      if (i + 1 < string.size() && (string.at(i + 1) == u'\r' || string.at(i + 1) == u'\n') && string.at(i + 1) != c)
        ++i;
      else if (i + 1 < string.size() && string.at(i + 1) == c)
        ++i;
      continue;
    }
    chars += c;
  }
  text->SetText(chars, CF_Typed, 0);
  return text;
}

// Every insertion of text passes through here: typing, pasting, completion and replacing. The undo
// group makes the removal and the insertion one step for the user.
void CSourceEditor::ReplaceSelection(IText* text) {
  if (!m_layout || m_readOnly) return;
  CUndoGroup group(GetUndoStack().Get());
  m_layout->BeginUpdate();
  int start = -1, end = -1;
  if (!m_selection.IsEmpty()) {
    m_selection.GetOrdered(start, end);
  } else if (m_overwrite && m_caret < m_text->GetLength()) {
    start = m_caret;
    end = m_layout->GetNextCaretPosition(m_caret, false);
    if (end < 0) end = m_text->GetLength();
  }
  if (start >= 0) {
    // The range was read out beforehand because this move clears the selection. It also puts the
    // caret where it stays valid while the range is being replaced.
    MoveCaret(start, 0);
    m_layout->ReplaceText(start, end, text);
  } else {
    m_layout->InsertText(m_caret, text);
  }
  m_layout->EndUpdate();
}

void CSourceEditor::InsertString(const QString& string) { ReplaceSelection(MakeEngineText(string).Get()); }

void CSourceEditor::DeleteSelection() {
  if (m_selection.IsEmpty() || m_readOnly) return;
  int start = 0, end = 0;
  // The bounds are read before MoveCaret empties the selection, and the caret goes to the start
  // first so that it does not stand beyond the shortened text.
  m_selection.GetOrdered(start, end);
  MoveCaret(start, 0);
  m_layout->DeleteText(start, end);
}

void CSourceEditor::InsertCompletion(const QString& name, int typed) {
  if (m_readOnly || name.isEmpty()) return;
  // The letters already typed are selected so that the insertion replaces them. With the caret at
  // 12 and 3 typed, the first move goes to 9 and the second, counting from there, extends to 12.
  // With nothing typed, a selection is dropped and kept in the text.
  if (typed > 0)
    MoveCaret(std::max(m_caret - typed, 0), 0), MoveCaret(m_caret + typed, TEF_Shift);
  else
    MoveCaret(m_caret, 0);
  InsertString(name);
}

// Brings the editor's state in line with a text that has already changed. Positions are those of
// the new text, so one beyond its length is an internal error. The selection is dropped, since its
// old positions no longer mean the same characters.
void CSourceEditor::OnTextChanged(int position, int end, bool caretToEnd) {
  const int length = m_text->GetLength();
  if (position > length || end > length) Qel::GenerateInternalError();
  const auto& rows = m_layout->GetRows();
  const int row = std::max(RowIndexOf(std::max(position, 0)), 0);
  // The colouring of the changed line and, through block comments, of the lines after it may have changed.
  const bool knewNext = m_commentStatesValid > row + 1;
  // The next row's state is saved before the cache is cut back, to compare it with the state after
  // the change.
  const bool nextBefore = knewNext && m_commentStates[size_t(row + 1)];
  // The changed row's own start state depends only on the rows before it and stays known. The
  // states after it have to be read again.
  m_commentStatesValid = std::min(m_commentStatesValid, row + 1);
  m_tokenRow = -1;
  m_selection.Set(-1, -1);
  // The caret follows the end of the change only when that is asked for and the end is known;
  // otherwise it goes to the place of the change.
  m_caret = std::clamp(caretToEnd && end >= 0 ? end : position, 0, length);
  UpdateScrollSizes();
  ScrollCaretIntoView();
  // A line that now opens or closes a block comment recolours the rest of the text.
  if (knewNext && row + 1 < int(rows.size()) && LineStartsInComment(row + 1) != nextBefore)
    InvalidateBand(rows[size_t(row)]->top, -1);
}

void CSourceEditor::InvalidateBand(int top, int bottom) {
  // The band is kept in text coordinates and grows until TakeInvalidatedBand collects it. A
  // negative bottom means down to the end; half of INT_MAX stands for that, because adding a
  // position to the full value would overflow.
  const QRect band(0, top, INT_MAX / 2, bottom < 0 ? INT_MAX / 2 : bottom - top);
  m_invalidated = m_invalidated.isNull() ? band : m_invalidated.united(band);
  if (!IsWindow()) return;
  const Qel::CPoint scroll = GetScrollPosition();
  const Qel::CRect client = GetClientRect();
  QRect area(0, top - scroll.y, client.Width(), bottom < 0 ? client.Height() : bottom - top);
  area = area.intersected(client.Q());
  if (!area.isEmpty()) GetSafeHwnd()->update(area);
}

// Hands over the collected band and starts a new one, so a second call straight after it gets an
// empty rectangle.
QRect CSourceEditor::TakeInvalidatedBand() {
  const QRect band = m_invalidated;
  m_invalidated = QRect();
  return band;
}

// The set is made only when a caller asks for it; otherwise the answer is null until one exists.
// The editor keeps ownership.
Qel::CUnicodeSet* CSourceEditor::GetMissingCharacters(bool create) {
  if (!m_missing && create) m_missing = std::make_unique<Qel::CUnicodeSet>();
  return m_missing.get();
}

// ---- colours

bool CSourceEditor::LineStartsInComment(int rowIndex) {
  // The first row has nothing before it that could open a comment, and a language without
  // colouring has no comment states.
  if (rowIndex <= 0 || !m_coloring.IsColoured()) return false;
  const auto& rows = m_layout->GetRows();
  rowIndex = std::min(rowIndex, int(rows.size()) - 1);
  // The list only grows. Entries from m_commentStatesValid on may be left over from an earlier
  // text and are not read until they are written again.
  if (int(m_commentStates.size()) < int(rows.size())) m_commentStates.resize(rows.size(), 0);
  if (m_commentStatesValid < 1) {
    m_commentStates[0] = 0;
    m_commentStatesValid = 1;
  }
  // Known up to the line asked for once the lines before it were read; a long text is read once, then per edit
  // from the edited line on.
  std::vector<CSourceToken> tokens;
  const QString chars = m_text->GetChars().Q();
  // m_commentStatesValid counts the rows whose start state is known, and a row's end state is the
  // next one's start state. With 3 known and row 5 asked for, rows 2, 3 and 4 are read, which sets
  // the states of 3, 4 and 5 and leaves 6 known.
  while (m_commentStatesValid <= rowIndex) {
    const int i = m_commentStatesValid - 1;
    const int start = rows[size_t(i)]->paraStart;
    const QStringView line = QStringView(chars).mid(start, RowEnd(i) - start);
    bool in = m_commentStates[size_t(i)];
    // Only a line with a comment mark can change the state; the others pass it on without a scan.
    if (in || line.contains(u"/*")) in = m_coloring.Tokenize(line, in, &tokens);
    m_commentStates[size_t(i + 1)] = in;
    ++m_commentStatesValid;
  }
  return m_commentStates[size_t(rowIndex)];
}

TSourceTokenKind CSourceEditor::GetTokenKindAt(int position) {
  if (!m_layout) return STK_Plain;
  const int row = RowIndexOf(position);
  if (row < 0) return STK_Plain;
  // Colours are asked for position by position, so the tokens of the last row are kept. Whatever
  // changes the text, the language or the words has to reset m_tokenRow, or old colours would be
  // painted.
  if (row != m_tokenRow) {
    const int start = m_layout->GetRows()[size_t(row)]->paraStart;
    const QString chars = m_text->GetChars().Q();
    m_coloring.Tokenize(QStringView(chars).mid(start, RowEnd(row) - start), LineStartsInComment(row), &m_tokens);
    m_tokenRow = row;
  }
  const int offset = position - m_layout->GetRows()[size_t(row)]->paraStart;
  // Tokens touch one another, so the first one that ends after the offset contains it. With ends
  // at 3, 4 and 9, offset 3 falls in the second token. Beyond the last token, as at a line's end,
  // the kind is plain.
  auto it = std::upper_bound(m_tokens.begin(), m_tokens.end(), offset,
                             [](int o, const CSourceToken& t) { return o < t.end; });
  return it == m_tokens.end() ? STK_Plain : it->kind;
}

Wex::COLORREF CSourceEditor::GetTokenColor(TSourceTokenKind kind) const {
  switch (kind) {
  case STK_Keyword:
    return kSourceKeywordColor;
  case STK_ObjectModel:
    return kSourceObjectModelColor;
  case STK_String:
    return kSourceStringColor;
  case STK_Comment:
    return kSourceCommentColor;
  default:
    // Only plain text turns grey in a read-only editor; the coloured kinds keep their colours
    // there.
    return Wex::GetSysColor(m_readOnly ? Wex::COLOR_GRAYTEXT : Wex::COLOR_WINDOWTEXT);
  }
}

void CSourceEditor::GetCharColors(int position, Wex::COLORREF& text, Wex::COLORREF& background, int& mode) {
  mode = Wex::R2_COPYPEN;
  // A selection covers the token colours. While the editor is inactive it is drawn as grey text
  // without the highlight, so it stays visible but does not look active.
  if (!m_selection.IsEmpty() && m_selection.Contains(position)) {
    if (KeepsCaret()) {
      text = Wex::GetSysColor(Wex::COLOR_WINDOW);
      background = Wex::GetSysColor(Wex::COLOR_HIGHLIGHT);
    } else {
      text = Wex::GetSysColor(Wex::COLOR_GRAYTEXT);
      background = Wex::GetSysColor(Wex::COLOR_WINDOW);
    }
    return;
  }
  background = Wex::GetSysColor(m_readOnly ? Wex::COLOR_BTNFACE : Wex::COLOR_WINDOW);
  text = GetTokenColor(GetTokenKindAt(position));
}

// ---- painting

Wex::LRESULT CSourceEditor::OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  Wex::CPaintDC dc(this);
  // Without a current paint event the whole widget counts as the area to paint.
  const QRect update = CurrentPaintEvent() ? CurrentPaintEvent()->rect() : GetSafeHwnd()->rect();
  PaintTo(*dc.GetPainter(), update);
  return 0;
}

void CSourceEditor::PaintTo(QPainter& painter, const QRect& update) {
  // Comes before the test for an empty area, so the layout is brought up to date even when nothing
  // is to be painted.
  if (m_layout) m_layout->UpdateLayout();
  if (update.isEmpty()) return;
  const Qel::CPoint scroll = GetScrollPosition();
  painter.save();
  {
    // The device context lives in its own block so that it is gone before the painter's saved
    // state is restored.
    Wex::CDC dc(&painter);
    dc.IntersectClipRect(Qel::CRect(update));
    dc.FillSolidRect(Qel::CRect(update), Wex::GetSysColor(m_readOnly ? Wex::COLOR_BTNFACE : Wex::COLOR_WINDOW));
    if (m_layout) {
      // Text coordinates from here on: only the rows the update touches are drawn.
      dc.SetViewportOrg(-scroll.x, -scroll.y);
      m_layout->Draw(dc);
      if (KeepsCaret()) {
        const QRect caret = GetCaretRect(m_caret, m_overwrite && m_selection.IsEmpty());
        // Exclusive-or with white inverts what lies beneath, so the character under a block caret
        // stays readable. It has to come after the text is drawn, and the composition mode is put
        // back by the restore below.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(caret, Qt::white);
      }
    }
  }
  painter.restore();
}

// ---- focus and size

Wex::LRESULT CSourceEditor::OnSetFocus(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  m_hasFocus = true;
  // A caret that no longer fits the text goes back to the start instead of to the new end.
  if (m_text && m_caret > m_text->GetLength()) m_caret = 0;
  Invalidate();
  return 0;
}

Wex::LRESULT CSourceEditor::OnKillFocus(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  m_hasFocus = false;
  // The list closes with the editor's focus; it never has the focus of its own.
  if (m_completion) m_completion->Close();
  // Ends a drag, so that later mouse moves do not go on extending the selection.
  m_dragging = false;
  Invalidate();
  return 0;
}

Wex::LRESULT CSourceEditor::OnSize(Wex::UINT message, Wex::WPARAM wParam, Wex::LPARAM lParam, bool& handled) {
  // The base class takes in the new size first; the scroll steps and sizes are then worked out
  // from the new client area.
  CScrollFrameWindow::OnSizeMessage(message, wParam, lParam, handled);
  UpdateScrollSizes();
  Invalidate();
  handled = true;
  return 0;
}

Wex::LRESULT CSourceEditor::OnSetCursor(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool& handled) {
  if (Wex::LOWORD(lParam) != 1) {
    handled = false;
    return 0;
  }
  GetSafeHwnd()->setCursor(Qt::IBeamCursor);
  return 1;
}

// ---- keys

Wex::LRESULT CSourceEditor::OnKeyDown(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM, bool& handled) {
  // A key that HandleKeyDown does not know is reported as unhandled and can be dealt with
  // elsewhere.
  handled = HandleKeyDown(int(wParam), GetKeyAndButtonState());
  return 0;
}

Wex::LRESULT CSourceEditor::OnChar(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM, bool&) {
  TypeCharacter(QChar(char16_t(wParam)));
  return 0;
}

bool CSourceEditor::HandleKeyDown(int key, uint32_t flags) {
  if (!m_text) return false;
  // An open member list has the first claim on keys, so that it can use the arrows or Return; the
  // keys it leaves act on the text.
  if (m_completion->IsListVisible() && m_completion->HandleKeyDown(key)) return true;
  // Ctrl only chooses how far a key moves the caret. It is left out of the flags passed on, since
  // together with a mouse button UpdateSelection would read it as a word selection.
  const uint32_t moveFlags = flags & ~TEF_Ctrl;
  const int length = m_text->GetLength();
  switch (key) {
  case Wex::VK_BACK:
    Backspace();
    // The list hears of it after the deletion, when the text before the caret is already the
    // shorter one.
    if (m_completion->IsListVisible()) m_completion->OnBackspace();
    return true;
  case Wex::VK_TAB:
    if (!m_readOnly) InsertString(QStringLiteral("    "));
    return true;
  case Wex::VK_RETURN:
    TypeCharacter(kSourceLineBreak);
    return true;
  case Wex::VK_PRIOR:
    PageMove(-1, flags);
    return true;
  case Wex::VK_NEXT:
    PageMove(1, flags);
    return true;
  case Wex::VK_END:
    if (flags & TEF_Ctrl)
      MoveCaret(length, moveFlags);
    else
      MoveCaret(RowEnd(RowIndexOf(m_caret)), moveFlags);
    return true;
  case Wex::VK_HOME:
    if (flags & TEF_Ctrl)
      MoveCaret(0, moveFlags);
    else
      MoveCaret(m_layout->GetRows()[size_t(RowIndexOf(m_caret))]->paraStart, moveFlags);
    return true;
  case Wex::VK_LEFT: {
    if (m_caret == 0 && m_selection.IsEmpty()) return true;
    // Without modifiers, Left and Right first collapse a selection to its near edge instead of
    // moving by a character: with 4 to 9 selected, Left goes to 4 and Right to 9.
    if (!m_selection.IsEmpty() && flags == 0) {
      int start = 0, end = 0;
      m_selection.GetOrdered(start, end);
      MoveCaret(start, 0);
    } else if (m_caret > 0) {
      MoveCaret(std::max(m_layout->GetPrevCaretPosition(m_caret, flags & TEF_Ctrl), 0), moveFlags);
    } else {
      MoveCaret(0, moveFlags);
    }
    return true;
  }
  case Wex::VK_RIGHT: {
    if (m_caret >= length && m_selection.IsEmpty()) return true;
    if (!m_selection.IsEmpty() && flags == 0) {
      int start = 0, end = 0;
      m_selection.GetOrdered(start, end);
      MoveCaret(end, 0);
    } else if (m_caret >= length) {
      MoveCaret(length, moveFlags);
    } else {
      const int next = m_layout->GetNextCaretPosition(m_caret, flags & TEF_Ctrl);
      // A negative answer means there is no further caret position, so the caret goes to the
      // text's end.
      MoveCaret(next < 0 ? length : next, moveFlags);
    }
    return true;
  }
  case Wex::VK_UP:
  case Wex::VK_DOWN: {
    const int row = RowIndexOf(m_caret) + (key == Wex::VK_UP ? -1 : 1);
    if (row >= 0 && row < int(m_layout->GetRows().size())) MoveToRow(row, moveFlags);
    return true;
  }
  case Wex::VK_DELETE:
    // Delete with a modifier cuts to the clipboard, as Shift+Delete traditionally does; a plain
    // Delete removes without touching the clipboard.
    if (flags & (TEF_Shift | TEF_Ctrl | TEF_Alt | TEF_LeftButton | TEF_MiddleButton | TEF_RightButton))
      OnCut();
    else
      DeleteForward();
    return true;
  default:
    return false;
  }
}

void CSourceEditor::MoveToRow(int rowIndex, uint32_t flags) {
  const CFormatRow* current = m_layout->GetRowAtPosition(m_caret);
  // The target x comes from the caret's present place on each move and is not remembered. After
  // stopping at the end of a short row, the next move starts from that row's x.
  const int x = current ? current->GetPositionX(m_caret) : 0;
  const int position = PositionAtX(m_layout->GetRows()[size_t(rowIndex)].get(), x);
  if (position != m_caret) MoveCaret(position, flags);
}

void CSourceEditor::PageMove(int direction, uint32_t flags) {
  const auto& rows = m_layout->GetRows();
  int row = RowIndexOf(m_caret);
  if (row + direction < 0 || row + direction >= int(rows.size())) return;
  const int height = std::max(GetClientRect().Height(), 1);
  int sum = 0;
  // Adds up row heights until a full client height is passed. With a height of 100 and rows of 16,
  // six rows give 96, so the caret moves seven; near either end of the text it stops at the last
  // row there.
  while (sum < height && row + direction >= 0 && row + direction < int(rows.size())) {
    row += direction;
    sum += rows[size_t(row)]->size.cy;
  }
  MoveToRow(row, flags & ~TEF_Ctrl);
}

void CSourceEditor::Backspace() {
  if (m_readOnly) return;
  if (!m_selection.IsEmpty()) {
    DeleteSelection();
    return;
  }
  if (m_caret <= 0) return;
  // For `e` with a combining accent, where the previous caret position is 0 and the caret 2, only
  // the accent at 1 goes. For a surrogate pair at 10 and 11, from is first 11 and then steps back
  // to 10, so both halves go.
  const int previous = std::max(m_layout->GetPrevCaretPosition(m_caret, false), 0);
  int from = previous;
  if (m_caret - previous > 1) {
    // Inside a cluster of several code units only the last character goes, and never half of a surrogate pair:
    // a low surrogate goes with its high one.
    from = m_caret - 1;
    const QString chars = m_text->GetChars().Q();
    if (QChar(chars.at(from)).isLowSurrogate() && from > 0 && QChar(chars.at(from - 1)).isHighSurrogate()) --from;
  }
  const int old = m_caret;
  // The old caret is kept as the end of the deletion, because this move changes m_caret.
  MoveCaret(from, 0);
  m_layout->DeleteText(from, old);
}

void CSourceEditor::DeleteForward() {
  if (m_readOnly) return;
  if (!m_selection.IsEmpty()) {
    DeleteSelection();
    return;
  }
  if (m_caret >= m_text->GetLength()) return;
  // Unlike Backspace, this removes everything up to the next caret position, so a letter goes
  // together with its combining marks.
  const int next = m_layout->GetNextCaretPosition(m_caret, false);
  m_layout->DeleteText(m_caret, next < 0 ? m_text->GetLength() : next);
}

void CSourceEditor::TypeCharacter(QChar c) {
  if (m_readOnly || !m_text) return;
  // Control characters are dropped here because Return, Tab and Backspace do their work in
  // HandleKeyDown. Half of a surrogate pair cannot be typed alone; a whole pair comes in through
  // CommitInputText.
  if (c != kSourceLineBreak && (SourceEditorIsControl(c) || c.isSurrogate())) return;
  // The open list sees the character before the text does and may use it up. If it stays open, no
  // second list is started after the insertion.
  if (m_completion->IsListVisible() && m_completion->HandleChar(c)) return;
  InsertString(QString(c));
  if (m_completion->IsListVisible()) return;
  if (c == u'.' || c == u'"') {
    const int row = RowIndexOf(m_caret);
    const int start = m_layout->GetRows()[size_t(row)]->paraStart;
    const QString line = m_text->GetChars().Q().mid(start, m_caret - start);
    // The line is read up to the caret and so includes the character just typed. `x.` is outside a
    // string and opens the list, and so does the opening quote in `a["`; the closing quote in
    // `a["b"` leaves the string and does not.
    const bool inString = IsInsideStringBefore(line, int(line.size()), m_coloring.GetCommentMarker());
    if ((c == u'.' && !inString) || (c == u'"' && inString)) ShowMemberList();
  }
}

void CSourceEditor::CommitInputText(const QString& text) {
  if (m_readOnly || !m_text || text.isEmpty()) return;
  // A single character goes the way of a typed one, so a dot from an input method can open the
  // member list too. Longer text is inserted as one change.
  if (text.size() == 1) {
    TypeCharacter(text.at(0));
    return;
  }
  InsertString(text);
}

// ---- mouse

Wex::LRESULT CSourceEditor::OnLButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  SetFocus();
  // The capture keeps mouse moves coming when the pointer leaves the window, so a drag can go on
  // outside it.
  SetCapture();
  m_dragging = true;
  MoveCaret(PositionAtPoint(QPoint(Wex::GET_X_LPARAM(lParam), Wex::GET_Y_LPARAM(lParam))),
            GetKeyAndButtonState() | TEF_LeftButton);
  return 0;
}

Wex::LRESULT CSourceEditor::OnLButtonDblClk(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  MoveCaret(PositionAtPoint(QPoint(Wex::GET_X_LPARAM(lParam), Wex::GET_Y_LPARAM(lParam))),
            GetKeyAndButtonState() | TEF_LeftButton | TEF_Ctrl);
  return 0;
}

Wex::LRESULT CSourceEditor::OnMouseMove(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM lParam, bool&) {
  TrackMouseLeave();
  // All three have to hold: a drag begun here, the capture still ours and the button still down.
  // Shift keeps the anchor, and Ctrl is taken out so that dragging selects by characters and not
  // by words.
  if (m_dragging && GetCapture() == GetSafeHwnd() && (wParam & Wex::MK_LBUTTON))
    MoveCaret(PositionAtPoint(QPoint(Wex::GET_X_LPARAM(lParam), Wex::GET_Y_LPARAM(lParam))),
              (GetKeyAndButtonState() | TEF_Shift | TEF_LeftButton) & ~TEF_Ctrl);
  return 0;
}

Wex::LRESULT CSourceEditor::OnLButtonUp(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  m_dragging = false;
  if (GetCapture() == GetSafeHwnd()) ReleaseCapture();
  return 0;
}

Wex::LRESULT CSourceEditor::OnRButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool& handled) {
  SetFocus();
  const int position = PositionAtPoint(QPoint(Wex::GET_X_LPARAM(lParam), Wex::GET_Y_LPARAM(lParam)));
  // A click inside the selection keeps it, so that its context menu works on it.
  if (m_selection.IsEmpty() || !m_selection.Contains(position)) MoveCaret(position, GetKeyAndButtonState() & TEF_Shift);
  // Left unhandled so that the default processing of the right button still takes place.
  handled = false;
  return 0;
}

Wex::LRESULT CSourceEditor::OnMouseWheel(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM, bool&) {
  if (!m_layout) return 0;
  const short delta = short(Wex::HIWORD(wParam));
  const auto& rows = m_layout->GetRows();
  const CFormatRow* at = m_layout->GetRowAtY(GetScrollPosition().y);
  int index = at ? RowIndexOf(at->paraStart) : 0;
  int sum = 0;
  // Three rows a message, whatever the size of the turn.
  for (int i = 0; i < 3; ++i) {
    // Turning down adds the heights of the top row and those after it, turning up those before it.
    // With row 5 at the top, that is 5, 6 and 7, or 4, 3 and 2; the text's ends cut it short.
    const int next = delta <= 0 ? index + i : index - 1 - i;
    if (next < 0 || next >= int(rows.size())) break;
    sum += rows[size_t(next)]->size.cy;
  }
  Scroll(0, delta <= 0 ? sum : -sum);
  return 0;
}

Wex::LRESULT CSourceEditor::OnContextMenu(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  Qel::CPoint point(Wex::GET_X_LPARAM(lParam), Wex::GET_Y_LPARAM(lParam));
  // Both coordinates are -1 when the menu was asked for from the keyboard. It then opens just
  // below the caret, in screen coordinates like a mouse position.
  if (point.x == -1 && point.y == -1) {
    const QRect caret = GetCaretRect(m_caret, m_overwrite && m_selection.IsEmpty());
    const Qel::CPoint scroll = GetScrollPosition();
    point = Qel::CPoint(caret.right() + 1 - scroll.x, caret.bottom() + 1 - scroll.y);
    ClientToScreen(&point);
  }
  if (!Res::GetResourceLibrary().MenuExists("IDR_RUL_SOURCE_EDITOR_LOCAL")) return 0;
  Wex::CMenu menu;
  menu.LoadPopup("IDR_RUL_SOURCE_EDITOR_LOCAL", 0);
  menu.TrackPopupMenu(0, point, this);
  return 0;
}

// ---- commands

void CSourceEditor::OnUndo() {
  const Qel::CPtr<IUndoStack> stack = GetUndoStack();
  if (!m_readOnly && stack && stack->CanUndo()) stack->Undo();
}

void CSourceEditor::OnRedo() {
  const Qel::CPtr<IUndoStack> stack = GetUndoStack();
  if (!m_readOnly && stack && stack->CanRedo()) stack->Redo();
}

void CSourceEditor::CopySelection() {
  // Callers have to test for a selection first, as OnCopy and OnCut do.
  if (m_selection.IsEmpty()) Qel::GenerateInternalError();
  int start = 0, end = 0;
  m_selection.GetOrdered(start, end);
  const Qel::CPtr<IText> copy = m_layout->GetTextRange(start, end);
  CTextOleDataSource source(copy.Get());
  source.SetClipboard();
}

void CSourceEditor::OnCopy() {
  if (!m_selection.IsEmpty()) CopySelection();
}

void CSourceEditor::OnCut() {
  if (m_readOnly || m_selection.IsEmpty()) return;
  CopySelection();
  DeleteSelection();
}

void CSourceEditor::OnPaste() {
  // An empty or unusable clipboard must not reach ReplaceSelection, which would remove the
  // selection and put nothing in its place.
  if (m_readOnly || !m_text) return;
  Wex::COleDataObject data = Wex::COleDataObject::FromClipboard();
  const Qel::CPtr<IText> pasted = CreateEngineTextFromDataObject(&data);
  if (!pasted || pasted->GetLength() == 0) return;
  ReplaceSelection(pasted.Get());
}

// Without a selection this deletes the character after the caret, which is why OnUpdateClear also
// enables it for a caret before the text's end.
void CSourceEditor::OnClear() { DeleteForward(); }

void CSourceEditor::OnSelectAll() {
  if (!m_text) return;
  // The first move drops any selection and makes 0 the anchor for the second.
  MoveCaret(0, 0);
  MoveCaret(m_text->GetLength(), TEF_Shift);
}

void CSourceEditor::OnMemberListCommand() {
  if (m_readOnly || m_completion->IsListVisible()) return;
  ShowMemberList();
}

void CSourceEditor::OnOverwrite() {
  m_overwrite = !m_overwrite;
  Invalidate();
}

void CSourceEditor::OnUpdateUndo(Wex::CCmdUI* ui) {
  const Qel::CPtr<IUndoStack> stack = GetUndoStack();
  ui->Enable(!m_readOnly && stack && stack->CanUndo());
}

void CSourceEditor::OnUpdateRedo(Wex::CCmdUI* ui) {
  const Qel::CPtr<IUndoStack> stack = GetUndoStack();
  ui->Enable(!m_readOnly && stack && stack->CanRedo());
}

void CSourceEditor::OnUpdateCopy(Wex::CCmdUI* ui) { ui->Enable(!m_selection.IsEmpty()); }

void CSourceEditor::OnUpdateCut(Wex::CCmdUI* ui) { ui->Enable(!m_readOnly && !m_selection.IsEmpty()); }

void CSourceEditor::OnUpdatePaste(Wex::CCmdUI* ui) {
  const Wex::COleDataObject data = Wex::COleDataObject::FromClipboard();
  SourceEditorEnable(ui,
                     !m_readOnly && (data.IsDataAvailable(Wex::CF_UNICODETEXT) || data.IsDataAvailable(Wex::CF_TEXT)));
}

void CSourceEditor::OnUpdateClear(Wex::CCmdUI* ui) {
  ui->Enable(!m_readOnly && m_text && (!m_selection.IsEmpty() || m_caret < m_text->GetLength()));
}

void CSourceEditor::OnUpdateSelectAll(Wex::CCmdUI* ui) { ui->Enable(m_text && m_text->GetLength() > 0); }

void CSourceEditor::OnUpdateMemberList(Wex::CCmdUI* ui) { ui->Enable(!m_readOnly); }

void CSourceEditor::OnUpdateGoToLine(Wex::CCmdUI* ui) { ui->Enable(IsWindowVisible()); }

void CSourceEditor::OnUpdateAlways(Wex::CCmdUI* ui) { ui->Enable(true); }

// ---- member list

void CSourceEditor::ShowMemberList() {
  if (m_readOnly || !m_layout) return;
  const QRect caret = GetCaretRect(m_caret, false);
  const Qel::CPoint scroll = GetScrollPosition();
  Qel::CPoint point(caret.right() + 1 - scroll.x, caret.bottom() + 1 - scroll.y);
  ClientToScreen(&point);
  // Drops a selection without moving the caret, so that a chosen name is inserted and does not
  // replace selected text.
  MoveCaret(m_caret, 0);
  const int row = RowIndexOf(m_caret);
  const int start = m_layout->GetRows()[size_t(row)]->paraStart;
  // The completion works from the line up to the caret only; what stands after the caret is not
  // passed on.
  const QString line = m_text->GetChars().Q().mid(start, m_caret - start);
  m_completion->Show(line, point.Q(), m_caret - start);
}

// ---- find, replace, go to line

int CSourceEditor::FindInText(const QString& what, bool matchCase, bool forward, int start, bool wholeWord) const {
  if (!m_text || what.isEmpty()) return -1;
  QString text = m_text->GetChars().Q();
  QString needle = what;
  if (!matchCase) {
    // Case is folded one code unit at a time, so that no position moves (a full mapping may change lengths).
    for (QChar& c : text) c = c.toLower();
    for (QChar& c : needle) c = c.toLower();
  }
  const int length = int(text.size()), size = int(needle.size());
  // A whole word has a delimiter or the text's edge on both sides: `cat` is found in `a.cat(` but
  // not in `concat`.
  const auto whole = [&](int at) {
    return (at == 0 || IsSourceWordDelimiter(text.at(at - 1))) &&
           (at + size >= length || IsSourceWordDelimiter(text.at(at + size)));
  };
  if (forward) {
    for (int at = int(text.indexOf(needle, std::max(start, 0))); at >= 0; at = int(text.indexOf(needle, at + 1)))
      if (!wholeWord || whole(at)) return at;
    return -1;
  }
  // Going back, a match has to begin before start: in `abcabc` with start 3, the search for `abc`
  // begins at 2 and finds 0. The loop has to stop below 0 by itself, because lastIndexOf reads a
  // negative index as counted from the end.
  for (int from = start - 1; from >= 0;) {
    const int at = int(text.lastIndexOf(needle, from));
    if (at < 0 || !wholeWord || whole(at)) return at;
    from = at - 1;
  }
  return -1;
}

bool CSourceEditor::FindText(const QString& what, bool matchCase, bool forward, int origin, bool wholeWord) {
  if (!m_text) return false;
  const int start = origin == SSO_Start ? 0 : origin == SSO_End ? m_text->GetLength() : m_caret;
  const int found = FindInText(what, matchCase, forward, start, wholeWord);
  if (found < 0) return false;
  // Selects the match with the caret at its end, so a forward search from the caret continues
  // after it. The length of the searched text serves for the match too, since folding case by code
  // units keeps lengths equal.
  MoveCaret(found, 0);
  MoveCaret(found + int(what.size()), TEF_Shift);
  return true;
}

bool CSourceEditor::ReplaceAndFind(const QString& what, const QString& replacement, bool matchCase, bool forward,
                                   int origin, bool wholeWord) {
  if (m_readOnly || !m_text) return false;
  // Replaces only when the selection is the searched text itself. The first call on an unrelated
  // selection therefore just finds a match, and the next call replaces it.
  if (!m_selection.IsEmpty()) {
    int start = 0, end = 0;
    m_selection.GetOrdered(start, end);
    QString selected = m_text->GetChars().Q().mid(start, end - start);
    QString needle = what;
    if (!matchCase) {
      for (QChar& c : selected) c = c.toLower();
      for (QChar& c : needle) c = c.toLower();
    }
    if (selected == needle) InsertString(replacement);
  }
  return FindText(what, matchCase, forward, origin, wholeWord);
}

bool CSourceEditor::ReplaceAll(const QString& what, const QString& replacement, bool matchCase, bool wholeWord) {
  if (m_readOnly || !m_text) return false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool found = false;
  {
    // The group turns all replacements into one undo step. Replacing `a` by `aa` in `a b a` finds
    // 0 first; the next round makes `aa b a` and finds 5; the last one replaces that, finds
    // nothing more and ends the loop.
    CUndoGroup group(GetUndoStack().Get());
    found = ReplaceAndFind(what, replacement, matchCase, true, SSO_Start, wholeWord);
    // Each search starts after the replacement just made, so a replacement holding the text does not loop.
    for (bool more = found; more;) more = ReplaceAndFind(what, replacement, matchCase, true, SSO_Caret, wholeWord);
  }
  QApplication::restoreOverrideCursor();
  Invalidate();
  return found;
}

void CSourceEditor::GoToLine(int line) {
  if (line < 1) Qel::GenerateInternalError();
  if (!m_layout) return;
  const auto& rows = m_layout->GetRows();
  const int index = std::min(line - 1, int(rows.size()) - 1);
  MoveCaret(rows[size_t(std::max(index, 0))]->paraStart, 0);
}

void CSourceEditor::GoToLineAndColumn(int line, int column) {
  if (line < 1 || column < 1) Qel::GenerateInternalError();
  if (!m_layout || !m_text) return;
  const auto& rows = m_layout->GetRows();
  if (rows.empty()) return;
  const size_t index = size_t(std::min(line - 1, int(rows.size()) - 1));
  const int start = rows[index]->paraStart;
  // A line ends at its separator, just before the next line starts, or at the text's end.
  const int end = index + 1 < rows.size() ? rows[index + 1]->paraStart - 1 : int(m_text->GetChars().Q().size());
  // The column counts from 1 and is held within its line. With a line from 20 to 25, column 9
  // would be 28 and becomes 25.
  MoveCaret(std::max(start, std::min(start + column - 1, end)), 0);
}

QString CSourceEditor::GetWordAt(int position) {
  if (!m_text) return {};
  const QString chars = m_text->GetChars().Q();
  const int length = int(chars.size());
  int p = std::clamp(position, 0, length);
  // A caret just behind a word still belongs to it: in `foo bar`, position 3 steps back to 2 and
  // gives `foo`, and the text's end at 7 gives `bar`. Between two delimiters the answer is empty.
  if ((p >= length || IsSourceWordDelimiter(chars.at(p))) && p > 0 && !IsSourceWordDelimiter(chars.at(p - 1))) --p;
  if (p >= length || IsSourceWordDelimiter(chars.at(p))) return {};
  int start = p, end = p;
  while (start > 0 && !IsSourceWordDelimiter(chars.at(start - 1))) --start;
  while (end < length && !IsSourceWordDelimiter(chars.at(end))) ++end;
  return chars.mid(start, end - start);
}

void CSourceEditor::OnFind() {
  QString proposed;
  // The dialog opens with the selected text, or with the word at the caret when nothing is
  // selected.
  if (!m_selection.IsEmpty()) {
    int start = 0, end = 0;
    m_selection.GetOrdered(start, end);
    proposed = m_text->GetChars().Q().mid(start, end - start);
  } else {
    proposed = GetWordAt(m_caret);
  }
  m_find->Open(proposed);
}

void CSourceEditor::OnGoToLine() {
  CScriptEditorGoToLineDlg dialog(GetCaretLine());
  if (dialog.DoModal(GetSafeHwnd()) == Qel::IDOK) {
    GoToLine(dialog.GetLine());
    // Gives the keyboard back to the text once the dialog has closed.
    SetFocus();
  }
}
