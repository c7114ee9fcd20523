/*
 * Turns a choice from a popup menu into a piece of a regular expression and puts it into the
 * neighbouring edit. OnClicked shows the menu, OnMenuCommand has MakePiece build the text, and
 * InsertIntoEdit places it and sets the caret. Two of the pieces come from pickers kept in
 * program-wide slots, which are shared by all buttons and may be empty. Letter classes depend on
 * the language set by SetLanguageId.
 */
#include "Tools/ExpressionsButton.h"

#include "WexDialog.h"
#include "WexMenu.h"

#include "QelMessage.h"

#include <QMenu>
#include <vector>

using namespace Wex;

namespace {

// The static inside the function is built on first use, so a picker can be installed even during
// static initialisation elsewhere.
CExpressionsButton::TSymbolsPicker& SymbolsPicker() {
  static CExpressionsButton::TSymbolsPicker picker;
  return picker;
}

CExpressionsButton::TRepeatPicker& RepeatPicker() {
  static CExpressionsButton::TRepeatPicker picker;
  return picker;
}

Qel::CUnicodeSet Intersection(const Qel::CUnicodeSet& a, const Qel::CUnicodeSet& b) {
  Qel::CUnicodeSet result;
  for (const auto& [first, last] : a.Ranges()) {
    // The 32-bit counter can go past U+FFFF, so a range that ends there still ends the loop.
    for (char32_t ch = first; ch <= last; ++ch) {
      if (b.Has(char16_t(ch))) result.Add(char16_t(ch));
    }
  }
  return result;
}

// The characters that mean something inside a character class are taken literally.
Qel::CUnicodeString EscapeClassMembers(const Qel::CUnicodeString& text) {
  QString result;
  for (const QChar ch : text.Q()) {
    // For example, the picked characters a-] become a\-\] and do not form a range or close the
    // class early.
    if (ch == u'-' || ch == u'[' || ch == u']' || ch == u'\\') result += u'\\';
    result += ch;
  }
  return result;
}

}  // namespace

Qel::CUnicodeString EncloseInSquareBrackets(const Qel::CUnicodeString& text) { return "[" + text + "]"; }

// A set of a, b, c and x gives "a-cx". The result has no brackets, so callers can join several
// bodies before enclosing them.
Qel::CUnicodeString CharSetToRanges(const Qel::CUnicodeSet& set) {
  QString result;
  for (const auto& [first, last] : set.Ranges()) {
    if (first == last) {
      result += QChar(first);
    } else {
      result += Qel::CUnicodeString("%1-%2").SubstParam(QString(QChar(first))).SubstParam(QString(QChar(last))).Q();
    }
  }
  return result;
}

WEX_MESSAGE_MAP(CExpressionsButton, CImageButton, {MapReflectedControl(BN_CLICKED, &CExpressionsButton::OnClicked)})

CExpressionsButton::TSymbolsPicker CExpressionsButton::SetSymbolsPicker(TSymbolsPicker picker) {
  // The exchange hands back the former picker, so a caller can reinstall it later.
  return std::exchange(SymbolsPicker(), std::move(picker));
}

CExpressionsButton::TRepeatPicker CExpressionsButton::SetRepeatPicker(TRepeatPicker picker) {
  return std::exchange(RepeatPicker(), std::move(picker));
}

CExpressionsButton::CExpressionsButton(UINT editId)
    : CImageButton("IDB_PM_REG_EXP32", "IDB_PM_REG_EXP32_GREY", "IDB_PM_REG_EXP_MASK"), m_editId(editId) {}

CExpressionsButton::~CExpressionsButton() = default;

void CExpressionsButton::SetLanguageId(Linvo::TLanguageId languageId) {
  QEL_ASSERT(Linvo::Languages::IsValidId(languageId));
  m_languageId = languageId;
}

void CExpressionsButton::OnClicked() {
  CMenu menu;
  menu.LoadPopup("IDR_PM_REGEXP_RULE_LOCAL_MENU", 0);
  for (QAction* action : menu.GetQMenu()->actions()) {
    const UINT command = GetActionCommand(action);
    // An empty std::function converts to false, which greys the command out while no picker is
    // installed.
    if (command == ID_ONE_OF || command == ID_NONE_OF) action->setEnabled(bool(SymbolsPicker()));
    if (command == ID_REPEAT_COUNT) action->setEnabled(bool(RepeatPicker()));
  }
  const Qel::CRect rect = GetWindowRect();
  // TPM_RETURNCMD makes the call return the chosen command, or 0 when the menu is dismissed. The
  // menu opens at the button's top right corner.
  const UINT command = menu.TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, Qel::CPoint(rect.right, rect.top), nullptr);
  if (command != 0) OnMenuCommand(command);
}

// Filters the language's alphabet by case. An alphabet of exactly A-Z and a-z with all three flags
// gives "[A-Za-z0-9]". Language id 0 means none was set, and no letters are added then.
Qel::CUnicodeString CExpressionsButton::LetterClass(bool lower, bool upper, bool digits) const {
  Qel::CUnicodeSet letters;
  if (m_languageId != 0) {
    const Qel::CUnicodeSet alphabet = Linvo::LettersSets::GetAlphabet(m_languageId);
    if (lower) letters.Add(Intersection(alphabet, Qel::CUnicodeSet::LowercaseLetters()));
    if (upper) letters.Add(Intersection(alphabet, Qel::CUnicodeSet::UppercaseLetters()));
  }
  return EncloseInSquareBrackets(CharSetToRanges(letters) +
                                 (digits ? Qel::CUnicodeString("0-9") : Qel::CUnicodeString()));
}

bool CExpressionsButton::MakePiece(UINT command, Qel::CUnicodeString& piece, int& caretBack) {
  caretBack = 0;
  switch (command) {
  case ID_ANY_REPEAT:
    piece = "*";
    return true;
  case ID_ONE_OF:
  case ID_NONE_OF: {
    Qel::CUnicodeString picked;
    // Cancelling here still yields a piece, an empty class for the user to fill in by hand,
    // whereas a cancelled repeat picker inserts nothing.
    if (!SymbolsPicker() || !SymbolsPicker()(GetSafeHwnd(), Qel::CMessage("MSG_SH_SYMBOLS_GROUP"), picked))
      picked.Empty();
    piece = Qel::CUnicodeString(command == ID_ONE_OF ? "[%1]" : "[^%1]").SubstParam(EscapeClassMembers(picked));
    // One step back from the end puts the caret just before the closing bracket.
    caretBack = 1;
    return true;
  }
  case ID_ALTERNATIVE:
    piece = "|";
    return true;
  case ID_REPEAT_COUNT:
    // The picker writes the quantifier straight into piece, and its answer decides whether
    // anything is inserted.
    return RepeatPicker() && RepeatPicker()(GetSafeHwnd(), piece);
  case ID_LOWERCASE:
    piece = LetterClass(true, false, false);
    return true;
  case ID_UPPERCASE:
    piece = LetterClass(false, true, false);
    return true;
  case ID_DIGIT:
    piece = "[0-9]";
    return true;
  case ID_SPACE:
    piece = "[\\s]";
    return true;
  case ID_LETTER_OR_DIGIT:
    piece = LetterClass(true, true, true);
    return true;
  }
  // A command without a case above is an internal error.
  Qel::GenerateInternalError();
}

void CExpressionsButton::OnMenuCommand(UINT command) {
  Qel::CUnicodeString piece;
  int caretBack = 0;
  if (MakePiece(command, piece, caretBack)) InsertIntoEdit(piece, caretBack);
}

// With text "abcd", characters 1 to 3 selected, piece "[]" and caretBack 1, the position is 1, the
// text becomes "a[]bcd" and the caret lands at 1 + 2 - 1 = 2, between the brackets.
void CExpressionsButton::InsertIntoEdit(const Qel::CUnicodeString& piece, int caretBack) {
  const HWND parent = GetParent();
  CWindow* parentWindow = CWindow::FromHandlePermanent(parent);
  QEL_ASSERT(parentWindow);
  const HWND edit = parentWindow->GetDlgItem(m_editId);
  QEL_ASSERT(edit);
  DWORD start = 0, end = 0;
  Wex::SendMessage(edit, EM_GETSEL, WPARAM(&start), LPARAM(&end));
  // The selection is not replaced: the piece goes before it.
  const int position = int(std::min(start, end));
  // WM_GETTEXTLENGTH leaves out the terminating null, but the size given to WM_GETTEXT includes
  // it, hence the extra element.
  std::vector<char16_t> buffer(size_t(Wex::SendMessage(edit, WM_GETTEXTLENGTH)) + 1);
  Wex::SendMessage(edit, WM_GETTEXT, buffer.size(), LPARAM(buffer.data()));
  const Qel::CUnicodeString text(buffer.data());
  Wex::SendMessage(edit, WM_SETTEXT, 0, LPARAM((text.Left(position) + piece + text.Mid(position)).ToStd().c_str()));
  const int caret = position + piece.Length() - caretBack;
  // Equal start and end give a bare caret without a selection. It is set after the text, because
  // replacing the text resets the selection.
  Wex::SendMessage(edit, EM_SETSEL, WPARAM(caret), LPARAM(caret));
  Wex::SendMessage(edit, EM_SCROLLCARET);
  edit->setFocus(Qt::OtherFocusReason);
  // The clicked button gives up its default look and OK becomes the default again, so Enter in the
  // edit goes to OK and not to this menu.
  ModifyStyle(BS_DEFPUSHBUTTON, 0);
  if (auto* dialog = dynamic_cast<CDialog*>(parentWindow)) dialog->SetDefID(Qel::IDOK);
}
