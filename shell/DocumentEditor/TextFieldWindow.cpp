/*
 * Runs the editing of one field on a private copy of its text. LoadFromField builds the copy, its
 * layout, its editor and a new undo stack. The mapped messages then feed keys and mouse points to
 * the editor, and text and caret changes come back through OnTextChanged and OnCaretMoved, which
 * bring scrolling and painting up to date. The undo stack doubles as the sign of unsaved edits,
 * which CommitToField requires before it writes the copy back. The editor is handed a plain
 * pointer to the layout object, so it is created after that object and destroyed before it.
 */
#include "DocumentEditor/TextFieldWindow.h"

#include "DocumentEditor/ChoiceFieldControl.h"
#include "DocumentEditor/TextFieldControl.h"
#include "EngineObjects.h"
#include "EngineDefinitions.h"
#include "Shared/ObjectSelector.h"
#include "Tools/SelectionUndo.h"
#include "WexApp.h"
#include "WexControls.h"
#include "WexGdi.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>
#include <algorithm>

using namespace FormsController;

int PreselectedVariant(const std::vector<Qel::CUnicodeString>& sortedTexts, const Qel::CUnicodeString& current) {
  if (sortedTexts.empty()) return -1;
  int best = 0, bestLength = 0;
  const QString now = current.Q();
  for (int i = 0; i < int(sortedTexts.size()); ++i) {
    const QString& text = sortedTexts[size_t(i)].Q();
    int length = 0;
    while (length < text.size() && length < now.size() && text[length] == now[length]) ++length;
    // Strictly longer, so the first of equal prefixes stays chosen. With "10", "12" and "20" in
    // the list and "125" as the current text, the prefixes are 1, 2 and 0 long and the result is
    // index 1.
    if (length > bestLength) {
      best = i;
      bestLength = length;
    }
  }
  return best;
}

// The three left button messages and the right press share OnTextButton, and both focus messages
// share OnTextFocus; those handlers tell them apart by the message number.
WEX_MESSAGE_MAP(CTextFieldWindow, CFieldControlWindow,
                {Wex::MapMessage(Wex::WM_PAINT, &CTextFieldWindow::OnTextPaint),
                 Wex::MapMessage(Wex::WM_KEYDOWN, &CTextFieldWindow::OnTextKeyDown),
                 Wex::MapMessage(Wex::WM_SYSKEYDOWN, &CTextFieldWindow::OnTextSysKeyDown),
                 Wex::MapMessage(Wex::WM_CHAR, &CTextFieldWindow::OnTextChar),
                 Wex::MapMessage(Wex::WM_LBUTTONDOWN, &CTextFieldWindow::OnTextButton),
                 Wex::MapMessage(Wex::WM_LBUTTONUP, &CTextFieldWindow::OnTextButton),
                 Wex::MapMessage(Wex::WM_LBUTTONDBLCLK, &CTextFieldWindow::OnTextButton),
                 Wex::MapMessage(Wex::WM_RBUTTONDOWN, &CTextFieldWindow::OnTextButton),
                 Wex::MapMessage(Wex::WM_MOUSEMOVE, &CTextFieldWindow::OnTextMouseMove),
                 Wex::MapMessage(Wex::WM_MOUSELEAVE, &CTextFieldWindow::OnTextMouseLeave),
                 Wex::MapMessage(Wex::WM_SETFOCUS, &CTextFieldWindow::OnTextFocus),
                 Wex::MapMessage(Wex::WM_KILLFOCUS, &CTextFieldWindow::OnTextFocus),
                 Wex::MapMessage(Wex::WM_SIZE, &CTextFieldWindow::OnTextSize),
                 Wex::MapMessage(Wex::WM_CONTEXTMENU, &CTextFieldWindow::OnTextContextMenu),
                 Wex::MapMessage(Wex::WM_DESTROY, &CTextFieldWindow::OnTextDestroy)})

CTextFieldWindow::CTextFieldWindow(CTextFieldControl* control) : CFieldControlWindow(control), m_owner(control) {
  LoadFromField();
}

CTextFieldWindow::~CTextFieldWindow() {
  // The editor and the text go before the window, which their sites are.
  if (IsWindow()) DestroyWindow();
  // The editor was given a plain pointer to the text, so it has to go first.
  m_editor.reset();
  m_text.reset();
}

IDocumentNode* CTextFieldWindow::GetField() const { return m_owner->GetNode(); }

// A field without a value object counts as read-only, just as a greyed one does, so the edit
// commands stay disabled for both.
bool CTextFieldWindow::IsReadOnly() const {
  if (m_owner->IsGreyed()) return true;
  Qel::CPtr<IFieldValue> value = m_owner->GetNode()->GetValue();
  return !value || value->IsReadOnly();
}

bool CTextFieldWindow::IsOverwriteMode() const { return m_owner->GetEnvironment()->GetDisplayFlag(); }

bool CTextFieldWindow::HasFocus() const { return IsWindow() && GetSafeHwnd()->hasFocus(); }

// ---- the working copy

void CTextFieldWindow::LoadFromField() {
  // CommitToField sets this flag while the field takes over the copy. A load in the middle of that
  // would destroy the very text being written.
  if (m_writing) return;
  IText* field = m_owner->GetFieldText();
  if (!field) Qel::GenerateInternalError();
  Qel::CPtr<IText> copy = field->CopyRange(0, field->GetLength());
  // The old editor still points to the old text, which the next assignment destroys.
  m_editor.reset();
  m_text = std::make_unique<CFormattedText>(copy.Get(), this, false);
  m_text->SetWidth(m_owner->GetTextWidth());
  m_editor = std::make_unique<CTextEditor>(m_text.get(), this);
  // Each load starts a history of its own: what was before is the document's.
  m_undo = Qel::CreateObject<IUndoStack>("Quorvant9Controller.UndoStack");
  // From here on edits of the copy are recorded in this window's stack, which HasChanges reads.
  // The document's own stack is not involved until the commit.
  copy->SetUndoStack(m_undo.Get());
  if (IsWindow()) {
    Invalidate();
    m_caretPending = true;
  }
}

// There is no separate modified flag: taking back all the typing with undo makes the field count
// as unchanged again.
bool CTextFieldWindow::HasChanges() const { return m_undo && m_undo->CanUndo(); }

bool CTextFieldWindow::CommitToField() {
  // Callers check HasChanges first; a commit with nothing to write is treated as a programming
  // error.
  if (!HasChanges()) Qel::GenerateInternalError();
  IText* field = m_owner->GetFieldText();
  if (!field) Qel::GenerateInternalError();
  m_writing = true;
  // The guard resets the flag on an exception too. Left set after a failed write, it would make
  // each later LoadFromField return without doing anything.
  struct CWriteGuard {
    bool& writing;
    ~CWriteGuard() { writing = false; }
  } guard{m_writing};
  IText* edited = m_text->GetText();
  // The whole content is replaced in one call, whatever part of it was edited.
  field->ReplaceRange(0, field->GetLength(), edited);
  // Only a write that went through ends the typing: one the store refused (a server out of reach) stays to be
  // written, or leaving the field again would drop it and show the old value.
  m_undo->Clear();
  return true;
}

// Discards the computed layout but keeps the text, the selection and the undo history, so it can
// be called in the middle of editing.
void CTextFieldWindow::RefreshLayout() {
  if (!m_text) return;
  m_text->InvalidateLayout();
  Invalidate();
  m_caretPending = true;
}

// Continues from the selection, so that repeated calls walk from mark to mark. With characters 3
// to 4 selected, the forward search begins at 4 and the backward one at 2. When nothing is found
// the result is false and the selection stays as it was.
bool CTextFieldWindow::SelectMarkedCharacter(bool forward, bool fromEnd) {
  // A caret alone has no selection bounds: the search then starts at the caret.
  int start = 0, end = 0;
  if (m_editor->HasSelection()) m_editor->GetSelectionBounds(start, end);
  const int length = m_text->GetLength();
  int found = -1;
  if (forward) {
    const int from = fromEnd ? 0 : (m_editor->HasSelection() ? end : m_editor->GetCaret());
    found = m_text->FindNextUncertain(from);
  } else {
    const int from = fromEnd ? length - 1 : (m_editor->HasSelection() ? start - 1 : m_editor->GetCaret() - 1);
    // A start before the first character means there is nothing left to look at, so the search is
    // not asked.
    found = from < 0 ? -1 : m_text->FindPrevUncertain(from);
  }
  if (found < 0 || found >= length) return false;
  m_editor->SetCaret(found, 0);
  // The selection reaches to the next caret position rather than to found + 1, since one caret
  // step may span several characters. A negative answer means there is no further position, and
  // the end of the text is used.
  int next = m_text->GetNextCaretPosition(found, false);
  if (next < 0) next = length;
  m_editor->SetCaret(next, TEF_Shift);
  return true;
}

void CTextFieldWindow::ConfirmSelectedCharacters() {
  if (!m_editor->HasSelection()) return;
  int start = 0, end = 0;
  m_editor->GetSelectionBounds(start, end);
  // Clears the marks in the selected range alone; without a selection nothing is confirmed, not
  // even the character at the caret.
  m_text->ClearUncertainFlags(start, end);
}

namespace {

int FindInTextField(const QString& text, const CFindRequest& request, int from) {
  const Qt::CaseSensitivity cs = request.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
  if (request.text.IsEmpty()) return -1;
  // The start is kept at 0 or above because QString counts a negative start from the end of the
  // text.
  if (request.forward) return text.indexOf(request.text.Q(), std::max(0, from), cs);
  // Backwards: a match that ends at or before `from`.
  const int start = from - int(request.text.Q().size());
  // A negative start would make lastIndexOf count from the end of the text and return a match
  // behind the starting point.
  return start < 0 ? -1 : text.lastIndexOf(request.text.Q(), start, cs);
}

int TextFieldFindStart(CTextEditor* editor, int length, const CFindRequest& request, bool fromCurrent) {
  if (!fromCurrent) return request.forward ? 0 : length;
  // A caret without a selection is where the search starts.
  if (!editor->HasSelection()) return editor->GetCaret();
  int start = 0, end = 0;
  editor->GetSelectionBounds(start, end);
  // Starting beyond the current selection in the search direction keeps a repeated search from
  // finding the match it has just selected.
  return request.forward ? end : start;
}

}  // namespace

bool CTextFieldWindow::Find(const CFindRequest& request, bool fromCurrent) {
  const QString text = m_text->GetText()->GetChars().Q();
  const int at = FindInTextField(text, request, TextFieldFindStart(m_editor.get(), text.size(), request, fromCurrent));
  if (at < 0) return false;
  // The first call drops the old selection and sets the anchor, the second extends from there over
  // the match. The caret ends up behind it in both search directions.
  m_editor->SetCaret(at, 0);
  m_editor->SetCaret(at + int(request.text.Q().size()), TEF_Shift);
  return true;
}

// Uses the same start and the same search as Find, so a command enabled by this answer will find
// its match as long as text and selection stay unchanged.
bool CTextFieldWindow::CanFind(const CFindRequest& request, bool fromCurrent) {
  const QString text = m_text->GetText()->GetChars().Q();
  return FindInTextField(text, request, TextFieldFindStart(m_editor.get(), text.size(), request, fromCurrent)) >= 0;
}

void CTextFieldWindow::ShowVariantsList() {
  IDocumentNode* node = m_owner->GetNode();
  if (!node->HasVariants()) Qel::GenerateInternalError();
  Qel::CArray<Qel::CPtr<IVariant>> variants = node->GetVariants();
  // The variants themselves are sorted, not just their texts, so that one index serves for the
  // list items, for texts and for the variant to apply.
  std::stable_sort(variants.begin(), variants.end(), [](const Qel::CPtr<IVariant>& a, const Qel::CPtr<IVariant>& b) {
    return a->GetText().Q() < b->GetText().Q();
  });
  std::vector<Qel::CUnicodeString> texts;
  for (const Qel::CPtr<IVariant>& variant : variants) texts.push_back(variant->GetText());
  CDropDownListWindow list;
  // Control characters are escaped for display only; the preselection below compares the unescaped
  // texts.
  for (size_t i = 0; i < texts.size(); ++i) list.AddItem(EscapeControlChars(texts[i]), int(i));
  const int preselected = PreselectedVariant(texts, m_text->GetText()->GetChars());
  QWidget* widget = GetSafeHwnd();
  const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
  // The list is placed against the whole window in screen coordinates, hence the mapping of the
  // window's origin.
  const Qel::CRect anchor(origin.x(), origin.y(), origin.x() + widget->width(), origin.y() + widget->height());
  const int chosen = list.TrackList(this, preselected, m_owner->GetFont(), &anchor);
  // A negative result means that nothing was chosen, and the node is left untouched.
  if (chosen < 0 || chosen >= int(variants.size())) return;
  // Holds a reference so that the node outlives ApplyVariant and is still there for the commit of
  // the undo step.
  const Qel::CPtr<IDocumentNode> held(node);
  CSelectionUndoStep step(FieldUndoStackOf(node).Get(), FieldTopLevelWindowOf(m_owner),
                          {Qel::CPtr<Qel::IObject>(node)});
  held->ApplyVariant(variants[size_t(chosen)].Get());
  step.Commit(held.Get(), false);
}

void CTextFieldWindow::OnEscape() {
  if (GetToolTip().Exists()) {
    CFieldTipInfo& tip = GetTipInfo();
    // A tip that is still shown cannot have been dismissed before; this checks that flag and tip
    // window agree.
    if (tip.dismissed) Qel::GenerateInternalError();
    tip.dismissed = true;
    UpdateFieldTip(GetSafeHwnd(), m_owner, tip, GetToolTip());
    // The first Escape ends here with the edits intact. Once the tip is gone, the next one reaches
    // the reload below.
    return;
  }
  LoadFromField();
  m_editor->SelectAll();
  Invalidate();
}

// ---- caret

Qel::CRect CTextFieldWindow::GetCaretRect(int position, bool overwrite) {
  // The result is in text coordinates; the callers add the inset of 2 and 1 pixels. No text or a
  // negative position gives an empty rectangle.
  if (!m_text || position < 0) return {};
  CFormatRow* row = m_text->GetRowAtPosition(position);
  // Without a row there is nothing to measure, so the caret takes the height of a space in the
  // field's font.
  if (!row) return {0, 0, 2, MeasureTextExtent(" ", m_owner->GetFont()).cy};
  const int top = row->top, bottom = row->top + row->size.cy;
  if (CFormatCluster* cluster = row->GetClusterAt(position, false)) {
    if (overwrite) return {cluster->x, top, cluster->x + cluster->width, bottom};
    // In a right-to-left run the leading edge of a character is its right one, so the caret stands
    // there.
    const int x = cluster->run && cluster->run->rightToLeft ? cluster->x + cluster->width : cluster->x;
    return {x, top, x + 2, bottom};
  }
  // No cluster starts here, as behind the last character of a row; the row then supplies the x,
  // held at 0 or above.
  const int x = row->GetPositionX(position);
  return {std::max(0, x), top, std::max(0, x) + 2, bottom};
}

void CTextFieldWindow::OnCaretMoved() {
  if (!HasFocus()) return;
  Qel::CRect caret = GetCaretRect(m_editor->GetCaret(), IsOverwriteMode() && !m_editor->HasSelection());
  caret.OffsetRect(2, 1);
  m_owner->ScrollIntoView(caret);
  m_caretPending = true;
  Invalidate();
}

void CTextFieldWindow::OnIdleUpdate() {
  // One more repaint at idle time after a load, a new layout or a caret move, in case the caret
  // changed once the earlier repaint was asked for.
  if (m_caretPending && HasFocus()) Invalidate();
  m_caretPending = false;
  CFieldControlWindow::OnIdleUpdate();
}

// ---- site

void CTextFieldWindow::GetCharColors(int position, Wex::COLORREF& text, Wex::COLORREF& background, int& mode) {
  // The text exists before its editor does, hence the first test. The selection is coloured only
  // while the window has the focus.
  if (m_editor && HasFocus() && m_editor->HasSelection() && m_editor->GetSelection().Contains(position)) {
    text = Wex::GetSysColor(Wex::COLOR_HIGHLIGHTTEXT);
    background = Wex::GetSysColor(Wex::COLOR_HIGHLIGHT);
    mode = Wex::R2_COPYPEN;
    return;
  }
  text = Wex::GetSysColor(Wex::COLOR_WINDOWTEXT);
  background = Wex::GetSysColor(Wex::COLOR_WINDOW);
  // The mask mode combines the colour with what is already painted, whereas the copy mode used for
  // the selection replaces it.
  mode = Wex::R2_MASKPEN;
}

void CTextFieldWindow::OnTextChanged(int position, int end, bool caretToEnd) {
  // Changes reported while the editor is not there yet have no caret to move.
  if (!m_editor) return;
  const int target = caretToEnd ? end : position;
  if (target > m_text->GetLength()) Qel::GenerateInternalError();
  m_editor->SetCaret(std::max(0, target), 0);
  // The order matters: a new size of the field comes first, then the scroll range that follows
  // from it, and last the scrolling of the caret into view, which needs that range.
  if (m_owner->NeedsResize()) m_owner->GetEnvironment()->RecalcLayout(m_owner);
  Invalidate();
  UpdateScrollSizes();
  OnCaretMoved();
}

Wex::CFont* CTextFieldWindow::GetFont() { return m_owner->GetFont(); }

std::vector<std::unique_ptr<Wex::CFont>>* CTextFieldWindow::GetFallbackFonts() { return m_owner->GetFallbackFonts(); }

Qel::CUnicodeSet* CTextFieldWindow::GetMissingCharacters(bool create) { return m_owner->GetMissingCharacters(create); }

// ---- commands

bool CTextFieldWindow::OnCmdMsg(Wex::UINT id, int code, Wex::CCmdUI* ui) {
  const bool update = ui != nullptr;
  if (!m_editor) return CFieldControlWindow::OnCmdMsg(id, code, ui);
  const bool readOnly = IsReadOnly();
  const bool selection = m_editor->HasSelection();
  IText* field = m_owner->GetFieldText();
  Qel::CPtr<IUndoStack> document = field ? field->GetUndoStack() : nullptr;
  // A command is answered in two ways: with a ui object only its enabled state is set, without one
  // it runs if enabled. Both return true, so a disabled command stops here and does not travel on.
  auto answer = [&](bool enabled, const std::function<void()>& run) {
    if (update)
      ui->Enable(enabled);
    else if (enabled)
      run();
    return true;
  };
  switch (id) {
  case Wex::ID_EDIT_COPY:
    return answer(selection, [&] { m_editor->Copy(); });
  case Wex::ID_EDIT_CUT:
    return answer(!readOnly && selection, [&] { m_editor->Cut(); });
  case Wex::ID_EDIT_PASTE:
    return answer(!readOnly && (Wex::IsClipboardFormatAvailable(Wex::CF_UNICODETEXT) ||
                                Wex::IsClipboardFormatAvailable(Wex::CF_TEXT)),
                  [&] { m_editor->Paste(); });
  case Wex::ID_EDIT_CLEAR:
    // Without a selection the character behind the caret is deleted, so at the end of the text the
    // command has nothing to do.
    return answer(!readOnly && (selection || m_editor->GetCaret() < m_text->GetLength()),
                  [&] { m_editor->DeleteForward(); });
  case Wex::ID_EDIT_SELECT_ALL:
    return answer(m_text->GetLength() > 0, [&] { m_editor->SelectAll(); });
  case Wex::ID_EDIT_UNDO:
  case Wex::ID_EDIT_REDO: {
    const bool undo = id == Wex::ID_EDIT_UNDO;
    const bool own = undo ? m_undo->CanUndo() : m_undo->CanRedo();
    if (update) {
      // The item is also enabled when the document alone can undo or redo, because the command is
      // then passed on to it.
      ui->Enable(own || (document && (undo ? document->CanUndo() : document->CanRedo())));
      return true;
    }
    // Nothing of this window's own to take back: the command goes on to the document.
    if (!own) return false;
    if (undo)
      m_undo->Undo();
    else
      m_undo->Redo();
    return true;
  }
  default:
    return CFieldControlWindow::OnCmdMsg(id, code, ui);
  }
}

// ---- messages

Qel::CPoint CTextFieldWindow::ToTextPoint(Qel::CPoint client) const {
  const Qel::CPoint scroll = GetScrollPosition();
  return {client.x + scroll.x - 2, client.y + scroll.y - 1};
}

Wex::LRESULT CTextFieldWindow::OnTextPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  Wex::CPaintDC dc(this);
  const Qel::CPoint scroll = GetScrollPosition();
  // Shifting the origin lets the control paint in content coordinates as if nothing were scrolled;
  // the caret below relies on the same shift.
  dc.SetViewportOrg(-scroll.x, -scroll.y);
  m_owner->Paint(&dc);
  if (HasFocus() && m_editor) {
    // The caret is painted: as wide as the cell it stands on in overwrite mode, else 2 pixels.
    Qel::CRect caret = GetCaretRect(m_editor->GetCaret(), IsOverwriteMode() && !m_editor->HasSelection());
    caret.OffsetRect(2, 1);
    dc.FillSolidRect(caret, Wex::GetSysColor(Wex::COLOR_WINDOWTEXT));
  }
  return 0;
}

Wex::LRESULT CTextFieldWindow::OnTextKeyDown(Wex::UINT, Wex::WPARAM key, Wex::LPARAM, bool& handled) {
  if (key == Wex::VK_ESCAPE) {
    OnEscape();
    return 0;
  }
  switch (key) {
  case Wex::VK_BACK:
  case Wex::VK_RETURN:
  case Wex::VK_END:
  case Wex::VK_HOME:
  case Wex::VK_LEFT:
  case Wex::VK_UP:
  case Wex::VK_RIGHT:
  case Wex::VK_DOWN:
  case Wex::VK_DELETE:
    // The editor is asked first; a key it has no use for, such as an arrow it cannot follow any
    // further, goes to the control.
    if (!m_editor->HandleKey(int(key))) m_owner->HandleKeyDown(Wex::UINT(key));
    return 0;
  default:
    // Characters come as WM_CHAR; the rest goes to the form.
    handled = false;
    return 0;
  }
}

Wex::LRESULT CTextFieldWindow::OnTextSysKeyDown(Wex::UINT, Wex::WPARAM key, Wex::LPARAM, bool& handled) {
  // System keys come with Alt held, so this is Alt+Down. Without variants the key keeps its
  // default handling.
  if (key == Wex::VK_DOWN && m_owner->GetNode()->HasVariants()) {
    ShowVariantsList();
    return 0;
  }
  handled = false;
  return 0;
}

Wex::LRESULT CTextFieldWindow::OnTextChar(Wex::UINT, Wex::WPARAM character, Wex::LPARAM, bool&) {
  m_editor->TypeCharacter(char16_t(character));
  return 0;
}

void CTextFieldWindow::ReleaseActionButton() {
  if (!m_actionPressed) return;
  m_actionPressed = false;
  Invalidate();
}

Wex::LRESULT CTextFieldWindow::OnTextButton(Wex::UINT message, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  const Qel::CPoint client = Wex::PointFromLParam(lParam);
  const Qel::CPoint scroll = GetScrollPosition();
  // The button and marker rectangles are compared in content coordinates, the editor's points in
  // text coordinates, which are smaller by the inset.
  const Qel::CPoint content(client.x + scroll.x, client.y + scroll.y);
  const Qel::CRect button = m_owner->GetActionButtonRect();
  const Qel::CRect marker = m_owner->GetVariantsMarkerRect();
  const Qel::CPoint text = ToTextPoint(client);
  switch (message) {
  case Wex::WM_LBUTTONDOWN:
    if (!HasFocus()) SetFocus();
    // Qt keeps the pointer with the window that took the press until the release.
    m_capture = true;
    if (!marker.IsRectEmpty() && marker.PtInRect(content)) {
      // The list takes over the mouse. With the flag left set, later moves would be taken for
      // dragging a selection.
      m_capture = false;
      ShowVariantsList();
      return 0;
    }
    if (!button.IsRectEmpty() && button.PtInRect(content)) {
      m_actionPressed = true;
      Invalidate();
      return 0;
    }
    m_editor->ClickAt(false, text.x, text.y);
    return 0;
  case Wex::WM_LBUTTONUP:
    m_capture = false;
    if (m_actionPressed) {
      // The press is ended before the action runs, so a focus change during the action finds no
      // pressed button.
      ReleaseActionButton();
      m_owner->GetEnvironment()->RunCustomAction();
    }
    return 0;
  case Wex::WM_LBUTTONDBLCLK:
    if ((button.IsRectEmpty() || !button.PtInRect(content)) && (marker.IsRectEmpty() || !marker.PtInRect(content)))
      m_editor->DoubleClickAt(false, text.x, text.y);
    return 0;
  case Wex::WM_RBUTTONDOWN:
    // The caret stays: the context menu works on the selection as it is.
    if (!HasFocus()) SetFocus();
    ReleaseActionButton();
    return 0;
  default:
    return 0;
  }
}

Wex::LRESULT CTextFieldWindow::OnTextMouseMove(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  TrackMouseLeave();
  m_owner->GetEnvironment()->SetHotControl(m_owner);
  // Without a press that began in this window, moving the mouse selects nothing.
  if (!m_capture) return 0;
  const Qel::CPoint client = Wex::PointFromLParam(lParam);
  const Qel::CPoint scroll = GetScrollPosition();
  if (m_actionPressed) {
    if (!m_owner->GetActionButtonRect().PtInRect({client.x + scroll.x, client.y + scroll.y})) {
      ReleaseActionButton();
      // Leaving the button cancels the press for good: coming back with the mouse still down
      // neither presses it again nor starts a selection.
      m_capture = false;
    }
    return 0;
  }
  const Qel::CPoint text = ToTextPoint(client);
  m_editor->DragTo(text.x, text.y);
  return 0;
}

Wex::LRESULT CTextFieldWindow::OnTextMouseLeave(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  ReleaseActionButton();
  m_capture = false;
  m_owner->GetEnvironment()->SetHotControl(nullptr);
  return 0;
}

Wex::LRESULT CTextFieldWindow::OnTextFocus(Wex::UINT message, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  // Left unhandled so that the base class sees the focus change too. The repaint is needed because
  // caret and selection colours depend on the focus.
  handled = false;
  if (message == Wex::WM_KILLFOCUS) ReleaseActionButton();
  Invalidate();
  return 0;
}

Wex::LRESULT CTextFieldWindow::OnTextSize(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  handled = false;
  // The line width comes from the control, not from the new window size, so resizing the window
  // does not by itself break lines differently.
  if (m_text) m_text->SetWidth(m_owner->GetTextWidth());
  UpdateScrollSizes();
  Invalidate();
  return 0;
}

Wex::LRESULT CTextFieldWindow::OnTextContextMenu(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  m_owner->ShowContextMenu("IDR_PM_FORM_VIEW_TEXT_FIELD_LOCAL");
  return 0;
}

Wex::LRESULT CTextFieldWindow::OnTextDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  handled = false;
  m_capture = false;
  return 0;
}
