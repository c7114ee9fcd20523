/*
 * Shows and edits the properties of one recognition language in a property sheet. The sheet takes
 * a value copy of the language, its pages read and write that copy through Copy(), and OnOK hands
 * it to the user languages once Apply has succeeded. A simple language gets an alphabet and a
 * dictionaries page, which share character set 0: the words entered on one add letters to the
 * other. The dialog for the further character sets writes into the same copy at once and puts the
 * old sets back on Cancel. Character sets edited here go through NormalizedLetters, so they can be
 * compared as plain strings.
 */
#include "Languages/LanguagePropertiesDialog.h"

#include "Languages/BuiltinDictionary.h"
#include "Languages/CompoundLanguageSources.h"
#include "Tools/RegularExpressionCheck.h"
#include "Dialogs/Common/CharacterSetDialog.h"
#include "Dialogs/DataTypePage/UserDictionaryDialog.h"

#include "Linvo.h"
#include "QelError.h"
#include "QelMessage.h"
#include "WexApp.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QSet>
#include <algorithm>

using namespace Wex;
using namespace FormsController;

// Gives the canonical form of a character set: each code point once, in ascending order. "banana"
// becomes "abn"; an empty text stays empty.
QString NormalizedLetters(const QString& letters) {
  // By code point, so that a letter outside the basic plane stays one letter.
  QList<uint> codes;
  for (const uint code : letters.toUcs4())
    if (!codes.contains(code)) codes << code;
  std::sort(codes.begin(), codes.end());
  QString text;
  // A code point above U+FFFF is written as two UTF-16 units, so the size of the result can exceed
  // the number of letters.
  for (const uint code : codes) text += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
  return text;
}

// ---- letters edit

WEX_MESSAGE_MAP(CLettersRichEdit, CRichEditCtrl, {MapMessage(WM_KILLFOCUS, &CLettersRichEdit::OnLettersKillFocus)})

void CLettersRichEdit::Attach(UINT id, CWindow* parent) {
  if (!parent || !SubclassDlgItem(id, parent)) Qel::GenerateInternalError();
}

void CLettersRichEdit::NormalizeLetters() {
  SetUnicodeText(Qel::CUnicodeString(NormalizedLetters(GetUnicodeText().Q())));
}

void CLettersRichEdit::SetLettersReadOnly(bool readOnly) {
  // Kept here as well as in the control, because the focus handler must not rewrite a read-only
  // text.
  m_readOnly = readOnly;
  SetReadOnly(readOnly);
}

bool CLettersRichEdit::PreTranslateMessage(MSG* msg) {
  // A tab belongs to no character set, and Ctrl+Tab must not move the focus out of the set either.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB && GetKeyState(VK_CONTROL) < 0) {
    // Returning true ends the handling of the key, so neither the control nor the dialog
    // navigation sees it.
    QApplication::beep();
    return true;
  }
  return CRichEditCtrl::PreTranslateMessage(msg);
}

LRESULT CLettersRichEdit::OnLettersKillFocus(UINT, WPARAM, LPARAM, bool& handled) {
  // Normalizing comes before the callback, which reads the text back from the edit and stores it.
  if (!m_readOnly) NormalizeLetters();
  if (m_onLeave) m_onLeave();
  // Leaves the message unhandled, so that the control still does its own work on losing the focus.
  handled = false;
  return 0;
}

// ---- the further character sets

CSimpleLanguageAdvancedPropDlg::CSimpleLanguageAdvancedPropDlg(HWND parent, CFieldLanguage& edited, bool readOnly)
    : CDialog("IDD_SH_LANG_SIMPLE_ADVANCED"), m_parent(parent), m_edited(edited), m_readOnly(readOnly) {
  // The five sets belong to a simple language; a group must not get here.
  if (edited.group) Qel::GenerateInternalError();
}

bool CSimpleLanguageAdvancedPropDlg::OnInitDialog() {
  static constexpr UINT kIds[5] = {IDC_PROHIBITED, IDC_IGNORABLE, IDC_SEPARATORS, IDC_PREFIXES, IDC_SUFFIXES};
  for (int i = 0; i < 5; ++i) {
    CLettersRichEdit& edit = m_edits[size_t(i)];
    edit.Attach(kIds[i], this);
    // Saved before the first Commit, which may already change the language by sorting the set.
    // Cancel can then bring back the exact original: a set stored as "ba" is shown and committed
    // as "ab" but restored as "ba".
    m_saved[size_t(i)] = GetCharSet(m_edited, kSets[i]);
    edit.SetUnicodeText(Qel::CUnicodeString(m_saved[size_t(i)]));
    edit.SetLettersReadOnly(m_readOnly);
    if (!m_readOnly) {
      edit.NormalizeLetters();
      // The index is captured by value, so each edit keeps writing to its own set after the loop
      // has moved on.
      edit.SetOnLeave([this, i] { Commit(i); });
      // The language holds the sets sorted and each character once from the start.
      Commit(i);
    }
  }
  for (int i = 0; i < 5; ++i)
    if (auto* button = qobject_cast<QPushButton*>(GetDlgItem(kTableButtons[i]))) {
      button->setEnabled(!m_readOnly);
      QObject::connect(button, &QPushButton::clicked, button, [this, i] { EditWithTable(i); });
    }
  // Shown also when read-only: looking changes nothing.
  if (auto* button = qobject_cast<QPushButton*>(GetDlgItem(IDC_PARTICIPATING)))
    QObject::connect(button, &QPushButton::clicked, button, [this] { ShowParticipatingCharacters(); });
  CDialog::OnInitDialog();
  // With OK disabled, a read-only dialog is left through Cancel, which then restores nothing
  // because nothing was written.
  if (m_readOnly)
    if (QWidget* ok = GetDlgItem(Qel::IDOK)) ok->setEnabled(false);
  return true;
}

void CSimpleLanguageAdvancedPropDlg::EditWithTable(int index) {
  static constexpr const char* kCaptions[5] = {"MSG_SH_EDIT_LANGUAGE_PROHIBITED", "MSG_SH_EDIT_LANGUAGE_IGNORABLE",
                                               "MSG_SH_EDIT_LANGUAGE_SEPARATORS", "MSG_SH_EDIT_LANGUAGE_PREFIXES",
                                               "MSG_SH_EDIT_LANGUAGE_SUFFIXES"};
  // The index selects the edit, the caption, the button and the character set alike, so these
  // arrays must keep the same order.
  if (index < 0 || index >= 5) Qel::GenerateInternalError();
  CLettersRichEdit& edit = m_edits[size_t(index)];
  CSymbolsDlg table(m_readOnly);
  // The table starts from the text in the edit, which may be newer than the set in the language.
  table.SetLetters(edit.GetUnicodeText());
  table.SetCaption(Qel::GetMessageText(kCaptions[index]));
  table.Create(GetSafeHwnd());
  if (table.DoModal() == Qel::IDOK && !m_readOnly) edit.SetUnicodeText(table.GetLetters());
  // The focus goes back to the button that opened the table.
  if (QWidget* button = GetDlgItem(kTableButtons[index])) button->setFocus();
  if (!m_readOnly) {
    // Setting the text from the table does not store it; these two steps bring it into canonical
    // form and write it to the language. After Cancel they work on the unchanged text of the edit.
    edit.NormalizeLetters();
    Commit(index);
  }
}

void CSimpleLanguageAdvancedPropDlg::ShowParticipatingCharacters() {
  // The edit that had the focus has written its set when the button took the focus; a click by keyboard or by a
  // program may come without that, so the edits are taken once more.
  if (!m_readOnly)
    for (int i = 0; i < 5; ++i) {
      m_edits[size_t(i)].NormalizeLetters();
      Commit(i);
    }
  // The dialog computes its characters from the language and not from the edits, which is why they
  // had to be committed first.
  CLanguageSetDialog dialog(GetSafeHwnd(), m_edited);
  dialog.DoModal();
}

void CSimpleLanguageAdvancedPropDlg::Commit(int index) {
  // Closing moves the focus out of an edit too: what the dialog ends with is written by OK or Cancel alone.
  if (m_readOnly || m_closing || !m_edits[size_t(index)].IsWindow()) return;
  const QString text = m_edits[size_t(index)].GetUnicodeText().Q();
  // Writes on a real difference only, so leaving an edit untouched does not set the character set
  // again.
  if (text != GetCharSet(m_edited, kSets[index])) SetCharSet(m_edited, kSets[index], text);
}

void CSimpleLanguageAdvancedPropDlg::OnOK() {
  if (!m_readOnly)
    for (int i = 0; i < 5; ++i) {
      // Must run before m_closing is set, since Commit does nothing from then on and the last
      // changes would be lost.
      m_edits[size_t(i)].NormalizeLetters();
      Commit(i);
    }
  m_closing = true;
  CDialog::OnOK();
}

void CSimpleLanguageAdvancedPropDlg::OnCancel() {
  // Set before the window closes, so that an edit losing its focus on the way cannot store its
  // text.
  m_closing = true;
  CDialog::OnCancel();
  // Undoes everything committed while the dialog was open, including the sorting done when it was
  // opened.
  if (!m_readOnly)
    for (int i = 0; i < 5; ++i) SetCharSet(m_edited, kSets[i], m_saved[size_t(i)]);
}

// ---- the participating characters

QString ShownParticipatingCharacters(const QString& characters) {
  // After sorting, U+FFFD stands at the end when no higher code point is present, and there it is
  // cut off. The letters "b", U+FFFD, "a" are shown as "ab". It takes one UTF-16 unit, so removing
  // one unit removes exactly this character.
  QString shown = NormalizedLetters(characters);
  if (shown.endsWith(QChar(0xFFFD))) shown.chop(1);
  return shown;
}

CLanguageSetDialog::CLanguageSetDialog(HWND parent, const CFieldLanguage& language)
    : CDialog("IDD_SH_LANGUAGE_SET"), m_parent(parent), m_language(language) {}

bool CLanguageSetDialog::OnInitDialog() {
  if (!m_characters.SubclassDlgItem(IDC_CHARACTERS, this)) Qel::GenerateInternalError();
  if (auto* edit = qobject_cast<QTextEdit*>(GetDlgItem(IDC_CHARACTERS))) {
    edit->setReadOnly(true);
    // Lines break at the edit's width wherever they reach it: the characters make no words.
    edit->setLineWrapMode(QTextEdit::WidgetWidth);
    edit->setWordWrapMode(QTextOption::WrapAnywhere);
    QFont font = edit->font();
    font.setFamily(QStringLiteral("Arial"));
    edit->setFont(font);
  }
  // A failure while the characters are gathered does not stop the dialog: it opens with an error
  // text in place of the characters and with an empty count.
  try {
    CWaitCursor wait;
    const QString shown = ShownParticipatingCharacters(GetParticipatingCharacters(m_language));
    m_characters.SetUnicodeText(Qel::CUnicodeString(shown));
    // Counts code points, not UTF-16 units, so a letter stored as a surrogate pair counts as one.
    SetDlgItemText(IDC_COUNT, QString::number(shown.toUcs4().size()));
  } catch (const Qel::CException&) {
    Qel::WarningForCurrentException();
    m_characters.SetUnicodeText(Qel::GetMessageText("MSG_SH_ERROR_WHILE_LOADING_PARICIPATING_CHARACTERS"));
    SetDlgItemText(IDC_COUNT, QString());
  }
  CDialog::OnInitDialog();
  return true;
}

// ---- General page

CLanguagePropertiesGeneralPage::CLanguagePropertiesGeneralPage(CLanguagePropertiesDialog* sheet)
    : CPropertyPage("IDD_SH_PROP_LANGUAGE_GENERAL"), m_sheet(sheet) {
  // Reads the copy during construction, so the sheet must have filled its copy and its language
  // before it creates this page.
  const CFieldLanguage& value = sheet->Copy();
  m_name = value.name;
  m_description = value.description;
  static constexpr const char* kTypes[] = {
      "MSG_SH_NATURAL_LANGUAGE", "MSG_SH_NUMBER_DATA_TYPE",  "MSG_SH_TIME_DATA_TYPE", "MSG_SH_CURRENCY_DATA_TYPE",
      "MSG_SH_NAME_DATA_TYPE",   "MSG_SH_ADDRESS_DATA_TYPE", "MSG_SH_CODE_DATA_TYPE"};
  // A user-defined language is shown as custom whatever its content type. For a predefined one the
  // content type, 0 to 6, picks the text, and a value outside that range leaves the type blank.
  if (!IsPredefinedLanguage(sheet->GetLanguage()))
    m_type = Qel::GetMessageText("MSG_SH_CUSTOM_LANGUAGE");
  else if (value.contentType >= 0 && value.contentType < 7)
    m_type = Qel::GetMessageText(kTypes[value.contentType]);
  // A group gets no locale text, and the empty string is what makes OnInitDialog hide the field
  // with its label.
  if (!value.group)
    m_locale = value.allLanguages ? Qel::GetMessageText("MSG_SH_LANGUAGE_NEUTRAL")
                                  : Linvo::Languages::GetDisplayName(value.languageId);
}

bool CLanguagePropertiesGeneralPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  const bool showLocale = !m_locale.IsEmpty();
  for (UINT id : {IDC_LOCALE, IDC_LOCALE_LABEL})
    if (QWidget* w = GetDlgItem(id)) w->setVisible(showLocale);
  for (UINT id : {IDC_NAME, IDC_DESCRIPTION})
    if (QWidget* w = GetDlgItem(id)) w->setEnabled(!m_sheet->IsReadOnly());
  return true;
}

void CLanguagePropertiesGeneralPage::DoDataExchange(CDataExchange& dx) {
  // An empty name is refused only when an editable page gives its data back; loading and read-only
  // pages just pass the text through.
  if (m_sheet->IsReadOnly() || dx.IsLoading()) {
    dx.Text(IDC_NAME, m_name);
  } else {
    dx.NotEmptyText(IDC_NAME, m_name);
  }
  dx.Text(IDC_DESCRIPTION, m_description);
  dx.Text(IDC_TYPE, m_type);
  dx.Text(IDC_LOCALE, m_locale);
  // Below this point the values are on their way into the copy, so trimming and the check for
  // duplicates are limited to saving.
  if (!dx.IsSaving() || m_sheet->IsReadOnly()) return;
  m_name = Qel::CUnicodeString(m_name.Q().trimmed());
  m_description = Qel::CUnicodeString(m_description.Q().trimmed());
  const QString name = m_name.Q();
  // Compared with the name of the language itself, not that of the copy, which may already hold a
  // new name from an earlier OnApply.
  const QString current = m_sheet->GetLanguage()->GetName().Q();
  // A change in case alone skips the lookup, which could otherwise find the language itself. With
  // the current name "Codes", "codes" passes at once, while "Dates" is looked up among the
  // predefined and the user-defined names.
  if (name != current && name.compare(current, Qt::CaseInsensitive) != 0 &&
      (IsPredefinedLanguageName(name) || m_sheet->GetUserLanguages()->HasLanguageNamed(name)))
    dx.Fail(IDC_NAME, Qel::GetMessageText("MSG_SH_EXISTING_LANGUAGE_NAME"));
}

bool CLanguagePropertiesGeneralPage::OnApply() {
  // When the base class refuses, the copy keeps its former name and description.
  if (!CPropertyPage::OnApply()) return false;
  if (m_sheet->IsReadOnly()) return true;
  m_sheet->Copy().name = m_name.Q();
  m_sheet->Copy().description = m_description.Q();
  return true;
}

// ---- Alphabet page

WEX_MESSAGE_MAP(CLanguagePropertiesAlphabetPage, CPropertyPage,
                {MapCommand(IDC_ADVANCED, &CLanguagePropertiesAlphabetPage::OnAdvanced),
                 MapCommand(IDC_TABLE, &CLanguagePropertiesAlphabetPage::OnTable)})

void CLanguagePropertiesAlphabetPage::OnTable() {
  CSymbolsDlg table(m_sheet->IsReadOnly());
  table.SetLetters(m_letters.GetUnicodeText());
  table.SetCaption(Qel::GetMessageText("MSG_SH_EDIT_LANGUAGE_ALPHABET"));
  table.Create(GetSafeHwnd());
  if (table.DoModal() == Qel::IDOK && !m_sheet->IsReadOnly()) m_letters.SetUnicodeText(table.GetLetters());
  if (QWidget* button = GetDlgItem(IDC_TABLE)) button->setFocus();
  // Stores the letters of the edit, as the table has changed the edit alone.
  TakeLetters();
}

CLanguagePropertiesAlphabetPage::CLanguagePropertiesAlphabetPage(CLanguagePropertiesDialog* sheet)
    : CPropertyPage("IDD_SH_PROP_LANGUAGE_APLHABET"), m_sheet(sheet) {}

void CLanguagePropertiesAlphabetPage::OnAdvanced() {
  // The further sets are edited in the same copy, and the participating characters are computed
  // from it, so the alphabet must be up to date there first.
  TakeLetters();
  CSimpleLanguageAdvancedPropDlg dialog(GetSafeHwnd(), m_sheet->Copy(), m_sheet->IsReadOnly());
  dialog.DoModal();
}

bool CLanguagePropertiesAlphabetPage::OnInitDialog() {
  m_letters.Attach(IDC_LETTERS, this);
  // The letters themselves are filled in by OnSetActive.
  m_letters.SetLettersReadOnly(m_sheet->IsReadOnly());
  CPropertyPage::OnInitDialog();
  return true;
}

bool CLanguagePropertiesAlphabetPage::OnSetActive() {
  const bool shown = CPropertyPage::OnSetActive();
  // Loaded anew on each activation, because the dictionaries page may have added letters
  // meanwhile. With the alphabet "ac" and the new user word "cab", the page comes back with "abc".
  m_letters.SetUnicodeText(Qel::CUnicodeString(NormalizedLetters(GetCharSet(m_sheet->Copy(), 0))));
  return shown;
}

void CLanguagePropertiesAlphabetPage::TakeLetters() {
  // Without a window the edit holds no letters of the user, and taking its text could replace the
  // alphabet with nothing.
  if (m_sheet->IsReadOnly() || !m_letters.IsWindow()) return;
  const QString letters = NormalizedLetters(m_letters.GetUnicodeText().Q());
  if (letters != GetCharSet(m_sheet->Copy(), 0)) SetCharSet(m_sheet->Copy(), 0, letters);
}

bool CLanguagePropertiesAlphabetPage::OnKillActive() {
  // The letters must be in the copy before another page becomes active, since the dictionaries
  // page extends the set it finds there.
  TakeLetters();
  return CPropertyPage::OnKillActive();
}

void CLanguagePropertiesAlphabetPage::DoDataExchange(CDataExchange& dx) {
  if (!dx.IsSaving() || m_sheet->IsReadOnly()) return;
  TakeLetters();
  // Tested on the copy after TakeLetters, so the check sees the letters as they will be stored.
  if (GetCharSet(m_sheet->Copy(), 0).isEmpty())
    dx.Fail(IDC_LETTERS, Qel::GetMessageText("MSG_SH_ENTER_LETTERS_ALPHABET"));
}

// ---- Dictionaries page

WEX_MESSAGE_MAP(CLanguagePropertiesDictionariesPage, CPropertyPage,
                {MapCommand(IDC_OPEN_BUILTIN, &CLanguagePropertiesDictionariesPage::OnOpenBuiltin),
                 MapCommand(IDC_EDIT_WORDS, &CLanguagePropertiesDictionariesPage::OnEditWords),
                 MapControl(BN_CLICKED, IDC_USE_WORDS, &CLanguagePropertiesDictionariesPage::DoUpdateUI),
                 MapControl(BN_CLICKED, IDC_USE_EXPRESSION, &CLanguagePropertiesDictionariesPage::DoUpdateUI)})

void CLanguagePropertiesDictionariesPage::OnOpenBuiltin() {
  ShowBuiltinDictionary(GetSafeHwnd(), m_sheet->Copy().languageId);
}

void CLanguagePropertiesDictionariesPage::OnEditWords() {
  // The words can be edited only while their box is ticked.
  if (m_sheet->IsReadOnly() || IsDlgButtonChecked(IDC_USE_WORDS) != 1) return;
  auto* edit = qobject_cast<QPlainTextEdit*>(GetDlgItem(IDC_WORDS));
  if (!edit) Qel::GenerateInternalError();
  // The editor works on the words as the list shows them now, each once.
  std::vector<QString> words;
  QSet<QString> seen;
  for (const QString& line : edit->toPlainText().split(QLatin1Char('\n'))) {
    const QString word = line.trimmed();
    if (word.isEmpty() || seen.contains(word)) continue;
    seen.insert(word);
    words.push_back(word);
  }
  // The dialog changes the vector through the pointer, so this snapshot is how a change is
  // noticed. Equal lists leave the page unmodified, whichever button closed the dialog.
  const std::vector<QString> before = words;
  CUserDictionaryDialog dialog(GetSafeHwnd()->window(), &words);
  dialog.DoModal();
  if (words == before) return;
  QStringList lines;
  for (const QString& word : words) lines << word;
  // Only the list on the page changes here; the copy takes the words when the page data is saved.
  edit->setPlainText(lines.join(QLatin1Char('\n')));
  SetModified(true);
}

CLanguagePropertiesDictionariesPage::CLanguagePropertiesDictionariesPage(CLanguagePropertiesDialog* sheet)
    : CPropertyPage("IDD_SH_PROP_LANGUAGE_DICTIONARIES"), m_sheet(sheet) {}

bool CLanguagePropertiesDictionariesPage::OnInitDialog() {
  m_expressions.SubclassDlgItem(IDC_EXPRESSIONS, this);
  if (Linvo::Languages::IsValidId(m_sheet->Copy().languageId)) m_expressions.SetLanguageId(m_sheet->Copy().languageId);
  CPropertyPage::OnInitDialog();
  if (m_sheet->IsReadOnly()) {
    for (UINT id : {IDC_USE_WORDS, IDC_USE_EXPRESSION, IDC_EXPRESSION, IDC_EXPRESSIONS, IDC_WORDS, IDC_EDIT_WORDS,
                    IDC_USE_BUILTIN})
      if (QWidget* w = GetDlgItem(id)) w->setEnabled(false);
  } else if (QWidget* w = GetDlgItem(IDC_USE_BUILTIN)) {
    // A language that already uses a built-in dictionary keeps the box enabled even when none is
    // found for its language id, so the use can still be switched off.
    w->setEnabled(HasBuiltinDictionary(m_sheet->Copy().languageId) || m_sheet->Copy().builtinDictionary);
  }
  // Derives the state of the other controls from the check boxes, so it comes after the base class
  // has set up the page.
  DoUpdateUI();
  return true;
}

void CLanguagePropertiesDictionariesPage::DoUpdateUI() {
  // The dictionary can be looked at, also that of a predefined language, when its word list is installed.
  if (QWidget* w = GetDlgItem(IDC_OPEN_BUILTIN))
    w->setEnabled(IsDlgButtonChecked(IDC_USE_BUILTIN) == 1 &&
                  !FindBuiltinDictionaryFile(m_sheet->Copy().languageId).isEmpty());
  // The button that opens the built-in dictionary is already updated above; the rest stays
  // disabled as OnInitDialog left it.
  if (m_sheet->IsReadOnly()) return;
  // The two boxes are independent: each one switches its own controls, and both may be ticked.
  const bool words = IsDlgButtonChecked(IDC_USE_WORDS) == 1, expression = IsDlgButtonChecked(IDC_USE_EXPRESSION) == 1;
  for (UINT id : {IDC_WORDS, IDC_EDIT_WORDS})
    if (QWidget* w = GetDlgItem(id)) w->setEnabled(words);
  for (UINT id : {IDC_EXPRESSION, IDC_EXPRESSIONS})
    if (QWidget* w = GetDlgItem(id)) w->setEnabled(expression);
}

void CLanguagePropertiesDictionariesPage::DoDataExchange(CDataExchange& dx) {
  CFieldLanguage& copy = m_sheet->Copy();
  auto* words = qobject_cast<QPlainTextEdit*>(GetDlgItem(IDC_WORDS));
  if (!words) Qel::GenerateInternalError();
  // Existing words tick the box even when the flag for the user dictionary is off.
  bool useWords = copy.userDictionary || !copy.words.empty();
  bool useExpression = !copy.expression.isEmpty();
  Qel::CUnicodeString expression = copy.expression;
  if (dx.IsLoading()) {
    QStringList lines;
    for (const QString& w : copy.words) lines << w;
    words->setPlainText(lines.join(QLatin1Char('\n')));
  }
  bool useBuiltin = copy.builtinDictionary;
  if (dx.IsLoading()) {
    dx.Check(IDC_USE_WORDS, useWords);
    dx.Check(IDC_USE_EXPRESSION, useExpression);
    dx.Check(IDC_USE_BUILTIN, useBuiltin);
  } else {
    // The boxes are read into locals, and the copy is changed only after the checks below, when
    // the data is being saved.
    useBuiltin = IsDlgButtonChecked(IDC_USE_BUILTIN) == 1;
    useWords = IsDlgButtonChecked(IDC_USE_WORDS) == 1;
    useExpression = IsDlgButtonChecked(IDC_USE_EXPRESSION) == 1;
  }
  // With the box unticked the expression is exchanged without a check, so a broken text left in
  // the disabled field does not block the page. Saving then stores an empty expression.
  if (dx.IsLoading() || !useExpression) {
    dx.Text(IDC_EXPRESSION, expression);
  } else if (!m_sheet->IsReadOnly()) {
    if (dx.IsValidating() && GetDlgItemText(IDC_EXPRESSION).Q().trimmed().isEmpty())
      dx.Fail(IDC_EXPRESSION, Qel::GetMessageText("MSG_SH_REGULAR_EXPRESSION_CANNT_BE_EMPTY"));
    // A broken expression is refused with the caret at its fault.
    bool defined = true;
    ExchangeRegularExpressionText(dx, IDC_EXPRESSION, expression, defined);
  }
  if (!dx.IsSaving() || m_sheet->IsReadOnly()) return;
  copy.builtinDictionary = useBuiltin;
  copy.userDictionary = useWords;
  // The list is rebuilt from the text of the page; with the box unticked it stays empty and the
  // former words are dropped.
  copy.words.clear();
  if (useWords) {
    // One word a line, each once; a word holds no blank.
    QSet<QString> seen;
    for (const QString& line : words->toPlainText().split(QLatin1Char('\n'))) {
      const QString word = line.trimmed();
      // The lines "cat", " cat ", "big dog" and an empty one leave the single word "cat": the
      // second is a duplicate once trimmed, the third holds a blank.
      if (word.isEmpty() || word.contains(QLatin1Char(' ')) || seen.contains(word)) continue;
      // Comes after the filter, so empty and repeated lines do not count towards the limit. A word
      // may have up to 1000 UTF-16 units.
      if (word.size() > 1000 || int(copy.words.size()) >= MaxFieldLanguageWords)
        dx.Fail(IDC_WORDS, Qel::GetMessageText("MSG_SH_TOO_MANY_USER_WORDS"));
      seen.insert(word);
      copy.words.push_back(word);
    }
    // The letters of the user words belong to the alphabet, each once.
    SetCharSet(
        copy, 0,
        NormalizedLetters(GetCharSet(copy, 0) + QStringList(copy.words.begin(), copy.words.end()).join(QString())));
  }
  copy.expression = useExpression ? expression.Q().trimmed() : QString();
}

// ---- the sheet

CLanguagePropertiesDialog::CLanguagePropertiesDialog(HWND parent, IRecognitionLanguages* predefined,
                                                     IDefinitionUserLanguages* userLanguages, ILanguage* language,
                                                     bool readOnly)
    : CPropertySheet(
          Qel::CMessage("MSG_SH_LANGUAGE_PROPERTIES_CAPTION", language ? language->GetName() : Qel::CUnicodeString())),
      m_parent(parent),
      m_language(language),
      m_predefined(predefined),
      m_userLanguages(userLanguages) {
  // The caption above is built before this check runs, which is why it handles a null language
  // itself.
  if (!language) Qel::GenerateInternalError();
  // Read-only on request, for a predefined language, and when there is no collection that could
  // take the changes.
  m_readOnly = readOnly || IsPredefinedLanguage(language) || !userLanguages;
  // Both members must be set before the pages are created, because the general page reads the copy
  // in its constructor and the choice of pages depends on its kind.
  m_copy = m_readOnly ? LanguageValueOf(language) : userLanguages->GetEditableCopy(language);
  m_general = std::make_unique<CLanguagePropertiesGeneralPage>(this);
  AddPage(m_general.get());
  // The pages that do not fit the kind of language are never created, and their pointers stay
  // null.
  if (!m_copy.group) {
    m_alphabet = std::make_unique<CLanguagePropertiesAlphabetPage>(this);
    m_dictionaries = std::make_unique<CLanguagePropertiesDictionariesPage>(this);
    AddPage(m_alphabet.get());
    AddPage(m_dictionaries.get());
  } else {
    m_sources = std::make_unique<CLanguagePropertiesSourceTypesPage>(this);
    AddPage(m_sources.get());
  }
}

CLanguagePropertiesDialog::~CLanguagePropertiesDialog() {
  // Done in the destructor body, while the page objects still exist: the members are destroyed
  // only after it.
  if (IsWindow()) DestroyWindow();
}

bool CLanguagePropertiesDialog::OnInitDialog() {
  CPropertySheet::OnInitDialog();
  if (m_readOnly) {
    // Nothing can be accepted in a read-only sheet, so one button remains and its text says that
    // it closes.
    if (auto* ok = qobject_cast<QPushButton*>(GetDlgItem(Qel::IDOK))) ok->hide();
    if (auto* cancel = qobject_cast<QPushButton*>(GetDlgItem(Qel::IDCANCEL)))
      cancel->setText(Qel::GetMessageText("MSG_SH_BTN_CLOSE").Q());
  }
  return true;
}

void CLanguagePropertiesDialog::OnOK() {
  // OK is hidden in a read-only sheet, so arriving here is a program error.
  if (m_readOnly) Qel::GenerateInternalError();
  // A page that refuses its data keeps the sheet open, and nothing is committed.
  if (!Apply()) return;
  try {
    m_userLanguages->CommitCopy(m_language.Get(), m_copy);
  } catch (const Qel::CException&) {
    // A failed commit is reported and the sheet stays open, so the user can correct the entries or
    // cancel.
    Qel::WarningForCurrentException();
    return;
  }
  CloseDialog(Qel::IDOK);
}
