/*
 * Runs a wizard that builds a recognition language, either new for a locale or from existing
 * languages. The first page picks the way; leaving it, or the sources page, calls PrepareLanguage,
 * which adds the language to the user languages at once and keeps an editable copy. The pages
 * after that change only this copy, so none of them may be entered before it exists. Finish
 * commits the copy, while a reset deletes the added language again. Each page names its successor
 * by template key, and the wizard records the pages shown so that Back retraces them.
 */
#include "Languages/LanguageCreationWizard.h"

#include "Dialogs/Common/CharacterSetDialog.h"
#include "Languages/BuiltinDictionary.h"
#include "Dialogs/DataTypePage/UserDictionaryDialog.h"
#include "Dialogs/Common/SelectRegionDialog.h"
#include "Tools/LocalesComboBox.h"
#include "Tools/RegularExpressionCheck.h"

#include "Linvo.h"
#include "QelError.h"
#include "QelMessage.h"
#include "ResourceLibrary.h"

#include <QBoxLayout>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>

using namespace Wex;
using namespace FormsController;

namespace {

void EnableItem(CDialog* dialog, UINT id, bool enable) {
  if (QWidget* w = dialog->GetDlgItem(id)) w->setEnabled(enable);
}

// Both ends of a range count: a range from "a" to "c" gives "abc".
QString TextOf(const Qel::CUnicodeSet& set) {
  QString text;
  for (const auto& [first, last] : set.Ranges())
    for (char32_t c = first; c <= last; ++c) text += QChar(char16_t(c));
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------------- page base

CLanguagePropertyPage::CLanguagePropertyPage(const char* templateKey, const char* titleKey, const char* subtitleKey)
    : CPropertyPage(templateKey),
      m_templateKey(QString::fromLatin1(templateKey)),
      m_title(Qel::GetMessageText(titleKey).Q()),
      m_subtitle(subtitleKey ? Qel::GetMessageText(subtitleKey).Q() : QString()) {}

// A page works only inside this wizard; any other parent, or none, is an internal error.
CLanguageCreationWizard& CLanguagePropertyPage::Wizard() const {
  auto* wizard = dynamic_cast<CLanguageCreationWizard*>(GetParentSheet());
  if (!wizard) Qel::GenerateInternalError();
  return *wizard;
}

bool CLanguagePropertyPage::OnSetActive() {
  // Back and Next are the rule. A page that needs other buttons sets them after calling this
  // method, as the first and the last page do.
  Wizard().SetWizardButtons(LWB_BACK | LWB_NEXT);
  return CPropertyPage::OnSetActive();
}

bool CLanguagePropertyPage::OnKillActive() {
  // Going back skips the base class's leaving step, so nothing it checks can hold the user on an
  // unfinished page.
  if (Wizard().IsGoingBack()) return true;
  return CPropertyPage::OnKillActive();
}

void CLanguagePropertyPage::DoUpdateUI() {
  // Tests the parent itself instead of calling Wizard(), which would raise an internal error while
  // the page has no wizard. Only the active page may decide about Next.
  if (auto* wizard = dynamic_cast<CLanguageCreationWizard*>(GetParentSheet());
      wizard && wizard->GetActivePage() == this)
    wizard->UpdateNext();
}

// Takes back the language that PrepareLanguage has already added. Further calls do no harm, since
// DiscardLanguage returns at once when there is none.
void CLanguagePropertyPage::OnReset() {
  Wizard().DiscardLanguage();
  CPropertyPage::OnReset();
}

// ---------------------------------------------------------------------------------------------- Locales

WEX_MESSAGE_MAP(CLanguageCreationLocalesPage, CPropertyPage,
                {MapCommand(IDC_CHOOSE_REGIONS, &CLanguageCreationLocalesPage::OnChooseRegions)})

CLanguageCreationLocalesPage::CLanguageCreationLocalesPage(CLanguageCreationWizard*)
    : CLanguagePropertyPage("IDD_SH_LANGUAGE_WIZARD_LOCALES", "MSG_SH_LANGUAGE_CREATION_LOCALES_CAPTION",
                            "MSG_SH_LANGUAGE_CREATION_LOCALES_TITLE") {}

bool CLanguageCreationLocalesPage::OnInitDialog() {
  if (!m_combo.SubclassDlgItem(IDC_LOCALE, this)) Qel::GenerateInternalError();
  FillLanguageListControl(&m_combo, Qel::CPtr<IRecognitionLanguages>(Wizard().Predefined()), false, false, false);
  // The neutral entry is put in after the locales are filled in, so it stands at the top. Its item
  // data 0 is what OnWizardNext recognises as "no locale".
  m_combo.InsertString(0, Qel::GetMessageText("MSG_SH_LANGUAGE_NEUTRAL"));
  m_combo.SetItemData(0, 0);
  m_combo.SetCurSel(0);
  return CLanguagePropertyPage::OnInitDialog();
}

// An id that is not in the list leaves the selection as it is.
void CLanguageCreationLocalesPage::SelectLocale(uint16_t id) {
  for (int i = 0; i < m_combo.GetCount(); ++i)
    if (uint16_t(m_combo.GetItemData(i)) == id) m_combo.SetCurSel(i);
}

void CLanguageCreationLocalesPage::DoDataExchange(CDataExchange& dx) {
  // The radio pair works on an int, so the flag is translated to 1 or 0 here and back only when
  // saving.
  int choice = m_new ? 1 : 0;
  dx.Radio({{IDC_NEW, 1}, {IDC_FROM_EXISTING, 0}}, choice);
  dx.Check(IDC_DICTIONARIES, m_dictionaries);
  dx.Check(IDC_EXPRESSION, m_expression);
  dx.Check(IDC_ALPHABET, m_alphabet);
  if (dx.IsSaving()) m_new = choice == 1;
}

void CLanguageCreationLocalesPage::DoUpdateUI() {
  // Read from the button rather than from m_new, which follows only when the page is saved. The
  // two groups of controls exclude each other.
  const bool fresh = IsDlgButtonChecked(IDC_NEW) == 1;
  for (UINT id : {IDC_DICTIONARIES, IDC_EXPRESSION, IDC_ALPHABET, IDC_LOCALE}) EnableItem(this, id, fresh);
  for (UINT id : {IDC_REGIONS, IDC_CHOOSE_REGIONS}) EnableItem(this, id, !fresh);
  CLanguagePropertyPage::DoUpdateUI();
}

// Building from existing languages needs nothing more on this page. A new language needs at least
// one of the three parts ticked.
bool CLanguageCreationLocalesPage::CanGoNext() {
  return IsDlgButtonChecked(IDC_NEW) != 1 || IsDlgButtonChecked(IDC_DICTIONARIES) == 1 ||
         IsDlgButtonChecked(IDC_EXPRESSION) == 1 || IsDlgButtonChecked(IDC_ALPHABET) == 1;
}

bool CLanguageCreationLocalesPage::OnSetActive() {
  const bool shown = CLanguagePropertyPage::OnSetActive();
  // Must follow the base call, which enables Back; there is no earlier page to return to from
  // here.
  Wizard().SetWizardButtons(LWB_NEXT);
  SetDlgItemText(IDC_REGIONS, FormatLocaleNames(Wizard().Regions()));
  DoUpdateUI();
  return shown;
}

void CLanguageCreationLocalesPage::OnChooseRegions() {
  CRegionSet regions = Wizard().Regions();
  CSelectRegionDialog dialog(GetSafeHwnd(), Qel::CPtr<IRecognitionLanguages>(Wizard().Predefined()), &regions, true,
                             false, true);
  if (dialog.exec() != QDialog::Accepted) return;
  Wizard().Regions() = regions;
  SetDlgItemText(IDC_REGIONS, FormatLocaleNames(Wizard().Regions()));
}

bool CLanguageCreationLocalesPage::OnWizardNext() {
  // For a language from existing ones there is nothing to prepare yet; the sources page does it
  // once the sources are known.
  if (IsDlgButtonChecked(IDC_NEW) != 1) return true;
  const int row = m_combo.GetCurSel();
  // No selected row counts as the neutral entry.
  uint16_t id = row >= 0 ? uint16_t(m_combo.GetItemData(row)) : 0;
  const bool neutral = id == 0;
  // A language for no locale reads with the letters of English (United States) unless given others.
  if (neutral) id = Linvo::Languages::GetId("EnglishUnitedStates");
  // Set before PrepareLanguage, which asks this page whether the language is new. Next() calls
  // this method before it changes the page, so the saved value may still be the old one.
  m_new = true;
  Wizard().PrepareLanguage(id, neutral);
  return true;
}

// The ticked parts are visited in a fixed order: dictionaries, expression, alphabet. With only
// expression and alphabet ticked, the expression page comes next and itself leads on to the
// alphabet.
QString CLanguageCreationLocalesPage::GetNextPageResourceName() {
  if (IsDlgButtonChecked(IDC_NEW) != 1) return QStringLiteral("IDD_SH_LANGUAGE_WIZARD_SOURCES");
  if (IsDlgButtonChecked(IDC_DICTIONARIES) == 1) return QStringLiteral("IDD_SH_LANGUAGE_WIZARD_DICTIONARIES");
  if (IsDlgButtonChecked(IDC_EXPRESSION) == 1) return QStringLiteral("IDD_SH_LANGUAGE_WIZARD_REGEXPR");
  if (IsDlgButtonChecked(IDC_ALPHABET) == 1) return QStringLiteral("IDD_SH_LANGUAGE_WIZARD_ALPHABET");
  return QStringLiteral("IDD_SH_LANGUAGE_WIZARD_TITLE");
}

// ---------------------------------------------------------------------------------------------- Sources

WEX_MESSAGE_MAP(CLanguageCreationSourcesPage, CPropertyPage,
                {MapCommand(IDC_ADD, &CLanguageCreationSourcesPage::AddSelectedSources),
                 MapCommand(IDC_REMOVE, &CLanguageCreationSourcesPage::RemoveSelectedSources),
                 MapCommand(IDC_TREE_PROPERTIES, &CLanguageCreationSourcesPage::OnTreeProperties),
                 MapCommand(IDC_LIST_PROPERTIES, &CLanguageCreationSourcesPage::OnListProperties)})

CLanguageCreationSourcesPage::CLanguageCreationSourcesPage(CLanguageCreationWizard*)
    : CLanguagePropertyPage("IDD_SH_LANGUAGE_WIZARD_SOURCES", "MSG_SH_LANGUAGE_CREATION_SOURCES_CAPTION",
                            "MSG_SH_LANGUAGE_CREATION_SOURCES_TITLE") {}

bool CLanguageCreationSourcesPage::OnInitDialog() {
  m_tree.AttachToDialogItem(IDC_TREE, this);
  m_tree.Initialize(Wizard().Regions(), Wizard().Predefined(), Wizard().UserLanguages());
  m_list.Attach(IDC_LIST, this);
  m_list.Initialize(LLK_Manual, 0, Wizard().Predefined(), Wizard().UserLanguages());
  return CLanguagePropertyPage::OnInitDialog();
}

bool CLanguageCreationSourcesPage::OnSetActive() {
  // Sources are picked for a language made afresh on leaving this page.
  Wizard().DiscardLanguage();
  const bool shown = CLanguagePropertyPage::OnSetActive();
  const CLanguageIdSet& regions = Wizard().Regions();
  // The regions may have changed on the first page since the last visit, so the tree is narrowed
  // again and the sources are sifted below.
  m_tree.SetSelectedLanguages(regions);
  auto& sources = Wizard().Sources();
  for (int row = m_list.GetItemCount() - 1; row >= 0; --row) {
    auto* simple = dynamic_cast<ISimpleLanguage*>(m_list.GetLanguageAt(row));
    // A source stays if it covers all languages or its locale is still chosen. If two locales are
    // cut down to one, the sources of the other leave the list.
    if (!simple || simple->CoversAllLanguages() || regions.contains(simple->GetLanguageId())) continue;
    ILanguage* language = m_list.GetLanguageAt(row);
    // The wizard's sources and the rows must change together, because CanGoNext and
    // PrepareLanguage look only at the sources.
    std::erase_if(sources, [&](const Qel::CPtr<ILanguage>& s) { return s.Get() == language; });
    m_list.DeleteItem(row);
  }
  DoUpdateUI();
  return shown;
}

// A simple language can be added while it is not chosen. A compound one can be added while at
// least one of its simple parts is missing: with two of three parts chosen it still counts, for
// the third.
bool CLanguageCreationSourcesPage::IsAddable(CTreeItem* item) const {
  auto* row = dynamic_cast<CLanguageItem*>(item);
  if (!row) return false;
  ILanguage* language = row->GetLanguage();
  if (!language) Qel::GenerateInternalError();
  const auto chosen = [&](ILanguage* l) {
    for (const auto& s : Wizard().Sources())
      if (SameLanguage(s.Get(), l)) return true;
    return false;
  };
  if (language->IsSimple()) return !chosen(language);
  auto* group = dynamic_cast<IGroupLanguage*>(language);
  if (!group) return false;
  for (int i = 0; i < group->GetCount(); ++i)
    if (const Qel::CPtr<ILanguage> part = group->GetAt(i); part && part->IsSimple() && !chosen(part.Get())) return true;
  return false;
}

bool CLanguageCreationSourcesPage::HasAddableSelection() {
  if (!m_tree.IsWindow()) return false;
  Qel::CArray<CTreeItem*> items;
  m_tree.GetSelectedItems(items, false);
  for (CTreeItem* item : items)
    if (IsAddable(item)) return true;
  return false;
}

void CLanguageCreationSourcesPage::AddSelectedSources() {
  Qel::CArray<CTreeItem*> items;
  m_tree.GetSelectedItems(items, false);
  auto& sources = Wizard().Sources();
  // Checks for duplicates itself, since parts of a compound language may be chosen already or be
  // shared by two selected compounds.
  const auto add = [&](const Qel::CPtr<ILanguage>& language) {
    for (const auto& s : sources)
      if (SameLanguage(s.Get(), language.Get())) return;
    sources.push_back(language);
    m_list.AddLanguage(language.Get());
  };
  for (CTreeItem* item : items) {
    // Tested per item after the earlier additions. It also proves that the item is a
    // CLanguageItem, on which the cast below relies.
    if (!IsAddable(item)) continue;
    const Qel::CPtr<ILanguage> language(static_cast<CLanguageItem*>(item)->GetLanguage());
    if (language->IsSimple()) {
      add(language);
    } else if (auto* group = dynamic_cast<IGroupLanguage*>(language.Get())) {
      // A compound language stands for its parts: only simple languages are sources.
      for (int i = 0; i < group->GetCount(); ++i)
        if (const Qel::CPtr<ILanguage> part = group->GetAt(i); part && part->IsSimple()) add(part);
    }
  }
  // The first source gets the focus without being selected, so Remove stays disabled.
  if (m_list.GetItemCount() == 1) m_list.SetItemState(0, LVIS_FOCUSED, LVIS_FOCUSED);
  DoUpdateUI();
}

void CLanguageCreationSourcesPage::RemoveSelectedSources() {
  auto& sources = Wizard().Sources();
  // Runs from the bottom up, as each deletion moves the rows below it.
  for (int row = m_list.GetItemCount() - 1; row >= 0; --row) {
    if (!(m_list.GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED)) continue;
    ILanguage* language = m_list.GetLanguageAt(row);
    std::erase_if(sources, [&](const Qel::CPtr<ILanguage>& s) { return s.Get() == language; });
    m_list.DeleteItem(row);
  }
  DoUpdateUI();
}

void CLanguageCreationSourcesPage::OnTreeProperties() {
  if (m_tree.GetSelectedLanguage()) m_tree.ShowLanguageProperties();
}

void CLanguageCreationSourcesPage::OnListProperties() {
  // Nothing to show without one selected source.
  if (m_list.GetSelectedCount() == 1)
    m_list.RunPropertiesDialog(m_list.GetLanguageAt(m_list.GetNextItem(-1, LVNI_SELECTED)), true);
}

bool CLanguageCreationSourcesPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header && header->code == NM_DBLCLK) {
    // A double click acts on the whole selection, not just on the row that was hit, and does the
    // same as the Add or Remove button.
    if (header->idFrom == IDC_TREE && HasAddableSelection()) AddSelectedSources();
    if (header->idFrom == IDC_LIST && m_list.GetSelectedCount() > 0) RemoveSelectedSources();
  }
  // A changed list row may mean a changed selection, on which the Remove and properties buttons
  // depend.
  if (header && (header->code == LVN_ITEMCHANGED)) DoUpdateUI();
  return CLanguagePropertyPage::OnNotify(wParam, lParam, result);
}

void CLanguageCreationSourcesPage::DoUpdateUI() {
  EnableItem(this, IDC_REMOVE, m_list.IsWindow() && m_list.GetSelectedCount() > 0);
  EnableItem(this, IDC_ADD, HasAddableSelection());
  EnableItem(this, IDC_TREE_PROPERTIES, m_tree.IsWindow() && m_tree.GetSelectedLanguage());
  EnableItem(this, IDC_LIST_PROPERTIES, m_list.IsWindow() && m_list.GetSelectedCount() == 1);
  CLanguagePropertyPage::DoUpdateUI();
}

bool CLanguageCreationSourcesPage::CanGoNext() { return !Wizard().Sources().empty(); }

bool CLanguageCreationSourcesPage::OnWizardNext() {
  if (Wizard().Sources().empty()) return false;
  // The arguments play no part here: PrepareLanguage uses them only for a new language and
  // otherwise builds from the sources.
  Wizard().PrepareLanguage(0, false);
  return true;
}

QString CLanguageCreationSourcesPage::GetNextPageResourceName() {
  // The empty name is no working path, because OnWizardNext has already refused to go on without
  // sources.
  return Wizard().Sources().empty() ? QString() : QStringLiteral("IDD_SH_LANGUAGE_WIZARD_TITLE");
}

// ---------------------------------------------------------------------------------------------- Dictionaries

WEX_MESSAGE_MAP(CLanguageCreationDictionariesPage, CPropertyPage,
                {MapCommand(IDC_USE_BUILTIN, &CLanguageCreationDictionariesPage::OnBuiltinClicked),
                 MapCommand(IDC_OPEN_BUILTIN, &CLanguageCreationDictionariesPage::OnOpenBuiltin),
                 MapCommand(IDC_OPEN_USER, &CLanguageCreationDictionariesPage::OnOpenUser)})

CLanguageCreationDictionariesPage::CLanguageCreationDictionariesPage(CLanguageCreationWizard*)
    : CLanguagePropertyPage("IDD_SH_LANGUAGE_WIZARD_DICTIONARIES", "MSG_SH_LANGUAGE_CREATION_DICTIONARIES_CAPTION",
                            nullptr) {}

bool CLanguageCreationDictionariesPage::OnInitDialog() {
  if (auto* list = qobject_cast<QListWidget*>(GetDlgItem(IDC_USER_LIST))) {
    list->addItem(Qel::GetMessageText("MSG_SH_DEFAULT_USER_DICTIONARY_NAME").Q());
    // The single entry is selected from the start, since the button that opens the user dictionary
    // needs exactly one selected row.
    list->setCurrentRow(0);
  }
  return CLanguagePropertyPage::OnInitDialog();
}

bool CLanguageCreationDictionariesPage::OnSetActive() {
  const bool shown = CLanguagePropertyPage::OnSetActive();
  CFieldLanguage& copy = Wizard().Copy();
  const bool hasBuiltin = HasBuiltinDictionary(copy.languageId);
  // The wish is kept on the page and outlives the copy. If the user goes back and picks another
  // locale, the new copy starts without the mark and gets it here, provided that locale has a
  // built-in dictionary.
  if (m_wantBuiltin && hasBuiltin) copy.builtinDictionary = true;
  CheckDlgButton(IDC_USE_USER, copy.userDictionary ? 1 : 0);
  // The tick never shows for a locale without a built-in dictionary, whatever the copy says.
  CheckDlgButton(IDC_USE_BUILTIN, copy.builtinDictionary && hasBuiltin ? 1 : 0);
  EnableItem(this, IDC_USE_BUILTIN, hasBuiltin);
  DoUpdateUI();
  return shown;
}

void CLanguageCreationDictionariesPage::OnBuiltinClicked() {
  m_wantBuiltin = IsDlgButtonChecked(IDC_USE_BUILTIN) == 1;
  // Only a tick is passed on at once; taking it away reaches the copy in SaveData.
  if (m_wantBuiltin && HasBuiltinDictionary(Wizard().Copy().languageId)) Wizard().Copy().builtinDictionary = true;
}

void CLanguageCreationDictionariesPage::DoUpdateUI() {
  const bool user = IsDlgButtonChecked(IDC_USE_USER) == 1;
  // HasCopy is tested before Copy(), which raises an internal error when no language has been
  // prepared.
  EnableItem(this, IDC_OPEN_BUILTIN,
             IsDlgButtonChecked(IDC_USE_BUILTIN) == 1 && Wizard().HasCopy() &&
                 !FindBuiltinDictionaryFile(Wizard().Copy().languageId).isEmpty());
  EnableItem(this, IDC_USER_LIST, user);
  auto* list = qobject_cast<QListWidget*>(GetDlgItem(IDC_USER_LIST));
  EnableItem(this, IDC_OPEN_USER, user && list && list->selectedItems().size() == 1);
  CLanguagePropertyPage::DoUpdateUI();
}

void CLanguageCreationDictionariesPage::OnOpenBuiltin() {
  // The built-in word list can be looked at, not changed.
  ShowBuiltinDictionary(GetSafeHwnd(), Wizard().Copy().languageId);
}

void CLanguageCreationDictionariesPage::OnOpenUser() {
  CFieldLanguage& copy = Wizard().Copy();
  copy.userDictionary = true;
  // The dialog is given the copy's own word list, so SaveData later finds the edited words there.
  CUserDictionaryDialog dialog(GetSafeHwnd(), &copy.words);
  dialog.DoModal();
}

bool CLanguageCreationDictionariesPage::SaveData() {
  if (!CLanguagePropertyPage::SaveData()) return false;
  CFieldLanguage& copy = Wizard().Copy();
  copy.userDictionary = IsDlgButtonChecked(IDC_USE_USER) == 1;
  if (copy.userDictionary) {
    // The letters of the user's words are letters of the language.
    QString letters = GetCharSet(copy, 0);
    for (const QString& word : copy.words) letters += word;
    SetCharSet(copy, 0, NormalizedLetters(letters));
  }
  // The tick alone is not enough: the language's locale must have a dictionary too.
  copy.builtinDictionary = IsDlgButtonChecked(IDC_USE_BUILTIN) == 1 && HasBuiltinDictionary(copy.languageId);
  return true;
}

// Goes on with the parts ticked on the first page, in the order set there. The dictionaries are
// behind, so only expression and alphabet remain.
QString CLanguageCreationDictionariesPage::GetNextPageResourceName() {
  if (Wizard().LocalesPage()->UsesExpression()) return QStringLiteral("IDD_SH_LANGUAGE_WIZARD_REGEXPR");
  if (Wizard().IsAlphabetChosen()) return QStringLiteral("IDD_SH_LANGUAGE_WIZARD_ALPHABET");
  return QStringLiteral("IDD_SH_LANGUAGE_WIZARD_TITLE");
}

// ---------------------------------------------------------------------------------------------- expression

CLanguageCreationRegExprPage::CLanguageCreationRegExprPage(CLanguageCreationWizard*)
    : CLanguagePropertyPage("IDD_SH_LANGUAGE_WIZARD_REGEXPR", "MSG_SH_LANGUAGE_CREATION_REGEXPR_CAPTION", nullptr) {}

bool CLanguageCreationRegExprPage::OnInitDialog() {
  m_snippets.SubclassDlgItem(IDC_SNIPPETS, this);
  if (QWidget* edit = GetDlgItem(IDC_EXPRESSION)) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(12);
    edit->setFont(font);
  }
  return CLanguagePropertyPage::OnInitDialog();
}

bool CLanguageCreationRegExprPage::OnSetActive() {
  const bool shown = CLanguagePropertyPage::OnSetActive();
  // A language made afresh starts without an expression.
  if (m_seenGeneration != Wizard().Generation()) {
    // The generation changes with each prepared language. Returning to this page for the same
    // language keeps the text as it stands; only a newly made one loads its expression and sets
    // the snippets to its locale.
    m_seenGeneration = Wizard().Generation();
    m_expression = Qel::CUnicodeString(Wizard().Copy().expression);
    SetDlgItemText(IDC_EXPRESSION, m_expression);
    const uint16_t id = Wizard().Copy().languageId;
    if (Linvo::Languages::IsValidId(id)) m_snippets.SetLanguageId(id);
  }
  DoUpdateUI();
  return shown;
}

void CLanguageCreationRegExprPage::DoUpdateUI() { CLanguagePropertyPage::DoUpdateUI(); }

// Blanks alone count as no expression, the same rule that the validation uses.
bool CLanguageCreationRegExprPage::CanGoNext() { return !GetDlgItemText(IDC_EXPRESSION).Q().trimmed().isEmpty(); }

void CLanguageCreationRegExprPage::DoDataExchange(CDataExchange& dx) {
  dx.Text(IDC_EXPRESSION, m_expression);
  // The checks below read the control directly and run only during validation, not while loading
  // or saving.
  if (!dx.IsValidating()) return;
  m_expression = GetDlgItemText(IDC_EXPRESSION);
  if (m_expression.Q().trimmed().isEmpty())
    dx.Fail(IDC_EXPRESSION, Qel::GetMessageText("MSG_SH_REGULAR_EXPRESSION_CANNT_BE_EMPTY"));
  CRegularExpressionChecker checker;
  if (!CheckRegularExpression(checker, m_expression)) {
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_EXPRESSION))) {
      edit->setFocus();
      // The reported position is held within the text: position 12 in an expression of 8
      // characters puts the cursor at 8, a negative one at 0.
      edit->setCursorPosition(std::clamp(checker.GetErrorPosition(), 0, int(edit->text().size())));
    }
    dx.Fail(IDC_EXPRESSION, checker.GetErrorText(), false);
  }
  // An expression may use letters the language does not have yet, and these are offered to the
  // copy here.
  MergeUsedLetters(checker);
}

// Adds the letters used by the expression to the matching character sets of the copy. Sets 0, 5
// and 6 of the copy correspond to the checker's groups 0, 1 and 2.
void CLanguageCreationRegExprPage::MergeUsedLetters(const CRegularExpressionChecker& checker) {
  static constexpr int kSets[3] = {0, 5, 6};
  CFieldLanguage& copy = Wizard().Copy();
  QString merged[3];
  bool missing = false;
  for (int i = 0; i < 3; ++i) {
    const QString have = GetCharSet(copy, kSets[i]);
    const QString used = TextOf(checker.GetUsedLetters(i));
    merged[i] = NormalizedLetters(have + used);
    // Both sides are normalised, so a mere difference in order is no change. With "abc" present
    // and "cd" used, only "d" makes the set count as incomplete.
    missing = missing || merged[i] != NormalizedLetters(have);
  }
  if (!missing) return;
  // The user is asked only if he is to set the alphabet himself; otherwise the letters are added
  // silently. Cancel leaves the sets as they are and does not stop the validation, since nothing
  // is reported back.
  if (Wizard().IsAlphabetChosen() &&
      Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_REGEXP_USED_LETTERS"), Qel::MB_OKCANCEL | Qel::MB_ICONQUESTION, {},
                       GetSafeHwnd()->window()) != Qel::IDOK)
    return;
  for (int i = 0; i < 3; ++i) SetCharSet(copy, kSets[i], merged[i]);
}

bool CLanguageCreationRegExprPage::SaveData() {
  if (!CLanguagePropertyPage::SaveData()) return false;
  // Stored without surrounding blanks, though the field keeps them.
  Wizard().Copy().expression = m_expression.Q().trimmed();
  return true;
}

QString CLanguageCreationRegExprPage::GetNextPageResourceName() {
  return Wizard().IsAlphabetChosen() ? QStringLiteral("IDD_SH_LANGUAGE_WIZARD_ALPHABET")
                                     : QStringLiteral("IDD_SH_LANGUAGE_WIZARD_TITLE");
}

// ---------------------------------------------------------------------------------------------- Alphabet

WEX_MESSAGE_MAP(CLanguageCreationAlphabetPage, CPropertyPage,
                {MapCommand(IDC_TABLE, &CLanguageCreationAlphabetPage::OnTable),
                 MapCommand(IDC_ADVANCED, &CLanguageCreationAlphabetPage::OnAdvanced)})

CLanguageCreationAlphabetPage::CLanguageCreationAlphabetPage(CLanguageCreationWizard*)
    : CLanguagePropertyPage("IDD_SH_LANGUAGE_WIZARD_ALPHABET", "MSG_SH_LANGUAGE_CREATION_ALPHABET_CAPTION",
                            "MSG_SH_LANGUAGE_CREATION_ALPHABET_TITLE") {}

bool CLanguageCreationAlphabetPage::OnInitDialog() {
  m_letters.Attach(IDC_LETTERS, this);
  // Typed letters reach the copy as soon as the field is left, not only when the page changes.
  m_letters.SetOnLeave([this] { CommitAlphabetEdit(); });
  return CLanguagePropertyPage::OnInitDialog();
}

bool CLanguageCreationAlphabetPage::OnSetActive() {
  // Loaded on each visit, because the dictionary and expression pages may have added letters to
  // the copy in the meantime.
  m_letters.SetUnicodeText(Qel::CUnicodeString(GetCharSet(Wizard().Copy(), 0)));
  m_letters.NormalizeLetters();
  const bool shown = CLanguagePropertyPage::OnSetActive();
  DoUpdateUI();
  return shown;
}

void CLanguageCreationAlphabetPage::DoUpdateUI() { CLanguagePropertyPage::DoUpdateUI(); }

bool CLanguageCreationAlphabetPage::CanGoNext() { return !m_letters.GetUnicodeText().Q().isEmpty(); }

void CLanguageCreationAlphabetPage::DoDataExchange(CDataExchange& dx) {
  if (!dx.IsValidating()) return;
  // Brings the typed letters into the copy before the field is tested for emptiness.
  CommitAlphabetEdit();
  if (m_letters.GetUnicodeText().Q().isEmpty())
    dx.Fail(IDC_LETTERS, Qel::GetMessageText("MSG_SH_ENTER_LETTERS_ALPHABET"));
}

void CLanguageCreationAlphabetPage::CommitAlphabetEdit() {
  // Leaving the field can call this at a time when the page has no sheet or the language is
  // already gone; Wizard() and Copy() would then raise internal errors.
  if (!m_letters.IsWindow() || !GetParentSheet() || !Wizard().HasCopy()) return;
  const QString letters = NormalizedLetters(m_letters.GetUnicodeText().Q());
  if (letters != GetCharSet(Wizard().Copy(), 0)) SetCharSet(Wizard().Copy(), 0, letters);
}

void CLanguageCreationAlphabetPage::OnTable() {
  CSymbolsDlg table(false);
  table.SetLetters(m_letters.GetUnicodeText());
  table.SetCaption(Qel::GetMessageText("MSG_SH_EDIT_LANGUAGE_ALPHABET"));
  table.Create(GetSafeHwnd());
  // The table works on its own letters, and only OK brings them back into the field. The steps
  // below run after a cancel too and then just tidy and store what the field holds.
  if (table.DoModal() == Qel::IDOK) m_letters.SetUnicodeText(table.GetLetters());
  m_letters.NormalizeLetters();
  if (QWidget* button = GetDlgItem(IDC_TABLE)) button->setFocus();
  CommitAlphabetEdit();
  DoUpdateUI();
}

void CLanguageCreationAlphabetPage::OnAdvanced() {
  // The advanced dialog is given the copy, so letters that stand only in the field must be written
  // there first.
  CommitAlphabetEdit();
  CSimpleLanguageAdvancedPropDlg dialog(GetSafeHwnd(), Wizard().Copy(), false);
  dialog.DoModal();
}

// ---------------------------------------------------------------------------------------------- Title

CLanguageCreationGeneralPage::CLanguageCreationGeneralPage(CLanguageCreationWizard*)
    : CLanguagePropertyPage("IDD_SH_LANGUAGE_WIZARD_TITLE", "MSG_SH_LANGUAGE_CREATION_GENERAL_CAPTION",
                            "MSG_SH_LANGUAGE_CREATION_GENERAL_TITLE") {}

bool CLanguageCreationGeneralPage::OnSetActive() {
  const bool shown = CLanguagePropertyPage::OnSetActive();
  // Follows the base call and replaces Next with Finish, as no page comes after this one.
  Wizard().SetWizardButtons(LWB_BACK | LWB_FINISH);
  return shown;
}

void CLanguageCreationGeneralPage::DoDataExchange(CDataExchange& dx) {
  Qel::CUnicodeString name(Wizard().Name());
  Qel::CUnicodeString description(Wizard().Description());
  // While validating, the name comes straight from the control, so the test for a used name below
  // sees what was typed and not the wizard's stored name.
  if (dx.IsValidating()) name = GetDlgItemText(IDC_NAME);
  // An empty name is tolerated only while the controls are loaded; in the other passes it is
  // refused.
  if (dx.IsLoading())
    dx.Text(IDC_NAME, name);
  else
    dx.NotEmptyText(IDC_NAME, name);
  dx.Text(IDC_DESCRIPTION, description);
  dx.Check(IDC_OPEN_PROPERTIES, m_openProperties);
  if (dx.IsValidating() && Wizard().IsNameInUse(name.Q().trimmed()))
    dx.Fail(IDC_NAME, Qel::GetMessageText("MSG_SH_EXISTING_LANGUAGE_NAME"));
  if (dx.IsSaving()) {
    Wizard().Name() = name.Q().trimmed();
    Wizard().Description() = description.Q().trimmed();
  }
}

bool CLanguageCreationGeneralPage::OnWizardFinish() {
  // CommitLanguage takes name and description from the wizard, so both must be saved there before
  // it runs.
  if (!ValidateData() || !SaveData()) return false;
  Wizard().CommitLanguage();
  return true;
}

// ---------------------------------------------------------------------------------------------- the wizard

CLanguageCreationWizard::CLanguageCreationWizard(HWND parent, IRecognitionLanguages* predefined,
                                                 IDefinitionUserLanguages* userLanguages, int type)
    : CPropertySheet(Qel::GetMessageText("MSG_SH_LANGUAGE_CREATION_WIZARD_TITLE"), true),
      m_parent(parent),
      m_predefined(predefined),
      m_userLanguages(userLanguages),
      m_type(type) {
  // The type must lie from 0 to LC_Count - 1; it becomes the content type of the made language.
  if (!predefined || !userLanguages || type < 0 || type >= LC_Count) Qel::GenerateInternalError();
  m_name = MakeDefaultName();
  m_locales = std::make_unique<CLanguageCreationLocalesPage>(this);
  m_sourcesPage = std::make_unique<CLanguageCreationSourcesPage>(this);
  m_alphabet = std::make_unique<CLanguageCreationAlphabetPage>(this);
  m_dictionaries = std::make_unique<CLanguageCreationDictionariesPage>(this);
  m_general = std::make_unique<CLanguageCreationGeneralPage>(this);
  m_regExpr = std::make_unique<CLanguageCreationRegExprPage>(this);
  // Next() finds a page by its template key, so this order matters for moving on only when a page
  // names no successor and the one with the next index is taken.
  for (CPropertyPage* page :
       std::initializer_list<CPropertyPage*>{m_locales.get(), m_sourcesPage.get(), m_dictionaries.get(),
                                             m_regExpr.get(), m_alphabet.get(), m_general.get()})
    AddPage(page);
}

CLanguageCreationWizard::~CLanguageCreationWizard() {
  // The pages are members and die after this body, so the window goes first, while they still
  // exist.
  if (IsWindow()) DestroyWindow();
}

QString CLanguageCreationWizard::MakeDefaultName() const {
  // Takes the first free number: with the names for 1 and 2 in use, the result carries 3.
  for (int n = 1; n < 2147483647; ++n) {
    const QString candidate = Qel::CMessage("MSG_SH_LANGUAGE_NAME", QString::number(n)).Q();
    if (!IsNameInUse(candidate)) return candidate;
  }
  Qel::GenerateInternalError();
}

bool CLanguageCreationWizard::IsNameInUse(const QString& name) const {
  // The made language's own name is free for it; the engine, too, compares names without regard to case.
  if (m_created && m_created->GetName().Q().compare(name, Qt::CaseInsensitive) == 0) return false;
  return IsPredefinedLanguageName(name) || m_userLanguages->HasLanguageNamed(name);
}

CFieldLanguage& CLanguageCreationWizard::Copy() {
  // A copy exists only from PrepareLanguage until the language is committed or discarded.
  if (!m_copy) Qel::GenerateInternalError();
  return *m_copy;
}

void CLanguageCreationWizard::PrepareLanguage(uint16_t languageId, bool neutral) {
  // Going back and on again prepares anew. The earlier language is deleted first, otherwise each
  // pass would leave one behind.
  if (m_created) DiscardLanguage();
  CFieldLanguage value;
  if (m_locales->IsNewLanguage()) {
    value.languageId = languageId;
    value.allLanguages = neutral;
  } else {
    if (m_sources.empty()) Qel::GenerateInternalError();
    // One source gives an independent copy of it, not a compound with a single member. Two sources
    // give a compound whose members are the values of both.
    if (m_sources.size() == 1) {
      // A copy keeps the language ids, letters, words and expression of its source.
      value = LanguageValueOf(m_sources.front().Get());
      value.derived = false;
    } else {
      value.group = true;
      for (const auto& source : m_sources) value.members.push_back(LanguageValueOf(source.Get()));
    }
  }
  // Set after the branches, because the value copied from a single source brings its own name,
  // description and marks.
  value.name = m_name;
  value.description = m_description;
  value.fieldLanguage = false;
  value.selectable = true;
  value.contentType = m_type;
  // The language enters the user languages before the user has finished, which is why every way
  // out except Finish has to discard it.
  m_created = m_userLanguages->AddLanguage(value);
  m_copy = m_userLanguages->GetEditableCopy(m_created.Get());
  // Tells the expression page that its text belongs to an earlier language.
  ++m_generation;
}

void CLanguageCreationWizard::DiscardLanguage() {
  if (!m_created) return;
  m_copy.reset();
  // The member is emptied before the deletion, so a repeated call finds nothing to do, while the
  // local pointer keeps the object alive until it is deleted.
  const Qel::CPtr<ILanguage> created = std::exchange(m_created, nullptr);
  m_userLanguages->DeleteLanguage(created.Get());
}

void CLanguageCreationWizard::CommitLanguage() {
  if (!m_created || !m_copy) Qel::GenerateInternalError();
  // The copy still carries the name and description from its preparation; the last page has
  // changed only the wizard's.
  m_copy->name = m_name;
  m_copy->description = m_description;
  // A compound language keeps its empty alphabet, as its letters lie with its members. A simple
  // one gets letters in up to two steps: from the project's language of the same id and, if that
  // has none, from the locale.
  if (!m_copy->group && m_copy->alphabet.isEmpty()) {
    // A language given no letters reads with those of the project's language of its id.
    const CFieldLanguage* predefined = FindProjectLanguageById(m_copy->languageId);
    if (!predefined) Qel::GenerateInternalError();
    m_copy->alphabet = predefined->alphabet;
    // The project's language leaves its letters to the locale: those are the letters then.
    if (m_copy->alphabet.isEmpty())
      m_copy->alphabet = NormalizedLetters(TextOf(Linvo::LettersSets::GetAlphabet(m_copy->languageId)));
  }
  m_userLanguages->CommitCopy(m_created.Get(), *m_copy);
  // From here on Copy() is an internal error, so no page can change the committed language through
  // the wizard.
  m_copy.reset();
}

QPushButton* CLanguageCreationWizard::Button(UINT id) const {
  if (!IsWindow()) return nullptr;
  // The comparison of windows leaves out buttons of other dialogs that are children of this one
  // and may use the same ids.
  for (auto* button : GetSafeHwnd()->findChildren<QPushButton*>())
    if (Wex::GetDlgCtrlID(button) == id && button->window() == GetSafeHwnd()->window()) return button;
  return nullptr;
}

QWidget* CLanguageCreationWizard::CreateDialogWidget(QWidget* parent) {
  QWidget* dialog = CPropertySheet::CreateDialogWidget(parent);
  auto* layout = qobject_cast<QVBoxLayout*>(dialog->layout());
  if (!layout) Qel::GenerateInternalError();
  auto* header = new QWidget(dialog);
  auto* headerLayout = new QVBoxLayout(header);
  m_title = new QLabel(header);
  QFont bold = m_title->font();
  bold.setBold(true);
  m_title->setFont(bold);
  m_subtitle = new QLabel(header);
  m_subtitle->setWordWrap(true);
  headerLayout->addWidget(m_title);
  headerLayout->addWidget(m_subtitle);
  // The wizard's picture at the header's right, as wizards show theirs.
  auto* headerRow = new QHBoxLayout;
  headerRow->addWidget(header, 1);
  m_headerImage = new QLabel(dialog);
  m_headerImage->setObjectName(QStringLiteral("headerImage"));
  m_headerImage->setPixmap(
      QPixmap::fromImage(Res::GetResourceLibrary().LoadBitmap("IDB_PM_LANGUAGE_CREATION_WIZARD_BITMAP")));
  headerRow->addWidget(m_headerImage, 0, Qt::AlignRight | Qt::AlignVCenter);
  layout->insertLayout(0, headerRow);
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
  for (auto* button : dialog->findChildren<QPushButton*>()) {
    if (Wex::GetDlgCtrlID(button) == UINT(Qel::IDOK)) ok = button;
    if (Wex::GetDlgCtrlID(button) == UINT(Qel::IDCANCEL)) cancel = button;
  }
  if (!ok || !cancel) Qel::GenerateInternalError();
  // Finish takes the place of OK. It must also lose its default role, which belongs to Next and
  // later to Finish.
  ok->hide();
  ok->setDefault(false);
  // The last entry of the sheet's layout is expected to be the row of buttons; the header was
  // inserted at the top and does not change that.
  auto* buttons = qobject_cast<QHBoxLayout*>(layout->itemAt(layout->count() - 1)->layout());
  if (!buttons) Qel::GenerateInternalError();
  const auto add = [&](UINT id, const char* key) {
    auto* button = new QPushButton(Qel::GetMessageText(key).Q(), dialog);
    button->setProperty("ctrlId", id);
    // Each button goes directly before Cancel, so the order of the calls below gives Back, Next,
    // Finish, Cancel.
    buttons->insertWidget(buttons->indexOf(cancel), button);
    return button;
  };
  QObject::connect(add(ID_WIZBACK, "MSG_SH_WIZARD_BACK"), &QPushButton::clicked, dialog, [this] { Back(); });
  QPushButton* next = add(ID_WIZNEXT, "MSG_SH_WIZARD_NEXT");
  next->setDefault(true);
  QObject::connect(next, &QPushButton::clicked, dialog, [this] { Next(); });
  QObject::connect(add(ID_WIZFINISH, "MSG_SH_WIZARD_FINISH"), &QPushButton::clicked, dialog, [this] { Finish(); });
  return dialog;
}

bool CLanguageCreationWizard::OnInitDialog() {
  const bool ok = CPropertySheet::OnInitDialog();
  // No page change has happened yet, so header and Next button are set for the first page here;
  // later Next() and Back() do it.
  ShowHeader();
  UpdateNext();
  return ok;
}

void CLanguageCreationWizard::DoUpdateUI() {
  CPropertySheet::DoUpdateUI();
  // Passes the update on to the page in view, whose controls depend on its own state.
  if (CPropertyPage* page = GetActivePage(); page && page->IsWindow()) page->UpdateControls();
}

void CLanguageCreationWizard::ShowHeader() {
  auto* page = dynamic_cast<CLanguagePropertyPage*>(GetActivePage());
  if (!page || !m_title) return;
  m_title->setText(page->HeaderTitle());
  m_subtitle->setText(page->HeaderSubtitle());
  // Pages without a subtitle, such as dictionaries and expression, leave no empty line in the
  // header.
  m_subtitle->setVisible(!page->HeaderSubtitle().isEmpty());
}

void CLanguageCreationWizard::SetWizardButtons(int buttons) {
  if (QPushButton* b = Button(ID_WIZBACK)) b->setEnabled(buttons & LWB_BACK);
  // Remembered because UpdateNext later combines it with the page's own answer. It is kept even if
  // the button does not exist yet.
  m_nextAllowed = buttons & LWB_NEXT;
  if (QPushButton* b = Button(ID_WIZNEXT)) {
    // Next and Finish take turns: the same flag hides one, shows the other and moves the default
    // role between them.
    b->setVisible(!(buttons & LWB_FINISH));
    b->setEnabled(buttons & LWB_NEXT);
    b->setDefault(!(buttons & LWB_FINISH));
  }
  if (QPushButton* b = Button(ID_WIZFINISH)) {
    b->setVisible(buttons & LWB_FINISH);
    b->setDefault(buttons & LWB_FINISH);
  }
}

void CLanguageCreationWizard::UpdateNext() {
  auto* page = dynamic_cast<CLanguagePropertyPage*>(GetActivePage());
  QPushButton* next = Button(ID_WIZNEXT);
  if (!page || !next || !next->isVisible()) return;
  // Next needs both the permission given by the page's button set and the page's word that its
  // input suffices.
  next->setEnabled(m_nextAllowed && page->CanGoNext());
}

void CLanguageCreationWizard::EnableNext(bool enable) {
  if (QPushButton* b = Button(ID_WIZNEXT)) b->setEnabled(enable);
}

bool CLanguageCreationWizard::Next() {
  auto* page = dynamic_cast<CLanguagePropertyPage*>(GetActivePage());
  if (!page) return false;
  // A call that does not come from the button must not get past a Next that is disabled or hidden.
  if (QPushButton* b = Button(ID_WIZNEXT); b && (!b->isEnabled() || !b->isVisible())) return false;
  // Comes before the page change, as it prepares the language whose copy the target page reads
  // when it becomes active.
  if (!page->OnWizardNext()) return false;
  const QString name = page->GetNextPageResourceName();
  int target = GetActiveIndex() + 1;
  if (!name.isEmpty()) {
    // A named page that is not in the wizard leaves -1 and ends in the internal error below.
    target = -1;
    for (int i = 0; i < GetPageCount(); ++i)
      if (static_cast<CLanguagePropertyPage*>(GetPage(i))->TemplateKey() == name) target = i;
  }
  if (target < 0 || target >= GetPageCount()) Qel::GenerateInternalError();
  const int from = GetActiveIndex();
  if (!SetActivePage(target)) return false;
  // Recorded only after the change succeeded, with the index taken before it. Going from locales
  // (0) to alphabet (4) and on to the title (5) leaves 0 and 4, so Back leads to the alphabet and
  // then to the locales, past the pages never shown.
  m_shown.push_back(from);
  ShowHeader();
  UpdateNext();
  return true;
}

void CLanguageCreationWizard::Back() {
  if (m_shown.empty()) return;
  // Raised only around the change, so that the page being left skips its leaving step; any later
  // change must run it again.
  m_goingBack = true;
  const bool moved = SetActivePage(m_shown.back());
  m_goingBack = false;
  // If the change was refused, the entry stays and Back can be tried again.
  if (moved) m_shown.pop_back();
  ShowHeader();
  UpdateNext();
}

bool CLanguageCreationWizard::Finish() {
  auto* page = dynamic_cast<CLanguagePropertyPage*>(GetActivePage());
  // The dialog closes only if the page agrees; on the last page that means the input was valid and
  // the language has been committed.
  if (!page || !page->OnWizardFinish()) return false;
  CloseDialog(ID_WIZFINISH);
  return true;
}
