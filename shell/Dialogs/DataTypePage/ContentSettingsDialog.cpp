/*
 * Edits one settings object, which may stand for several fields at once, in a container dialog
 * with child dialogs as panes for language, format and content. Panes write many changes to the
 * settings as the user makes them and then call the container, which renews the description or
 * rebuilds the content pane to suit the new languages. A value on which the fields disagree is
 * undefined: it is shown as a third state or a placeholder row and not written until the user
 * decides it. The panes hold plain pointers to the settings or their owner, so these must stay in
 * place while the dialog is open.
 */
#include "Dialogs/DataTypePage/ContentSettingsDialog.h"
#include "Dialogs/DataTypePage/DialogControls.h"

#include "Dialogs/DataTypePage/EmbeddedDialog.h"
#include "Dialogs/DataTypePage/UserDictionaryDialog.h"
#include "Dialogs/Common/SelectRegionDialog.h"
#include "Dialogs/Settings/SettingsPage.h"
#include "Dialogs/DataTypePage/TextFieldDataTypePage.h"
#include "EngineFieldLanguages.h"

#include "Linvo.h"
#include "QelError.h"
#include "QelMessage.h"
#include "WexApp.h"
#include "WexListCtrl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using DataTypes::CDataTypeSettings;
using DataTypes::CDateTimeDataTypeSettings;
using DataTypes::CFieldLanguage;
using DataTypes::CNumberDataTypeSettings;
using DataTypes::CTextDataTypeSettings;
using DataTypes::DT_Currency;
using DataTypes::DT_DateTime;
using DataTypes::DT_Number;
using DataTypes::DT_Text;

namespace {

using DataTypes::Several;

// An empty set reads as the neutral language. An id the language table does not know is shown as
// its decimal number instead of being left out.
QString LocaleNames(const DataTypes::CLocaleSet& locales) {
  if (locales.IsEmpty()) return Qel::GetMessageText("MSG_SH_NEUTRAL_LANGUAGE").Q();
  QStringList names;
  for (uint16_t id : locales.Ids())
    names << (Linvo::Languages::IsValidId(id) ? Linvo::Languages::GetDisplayName(id).Q() : QString::number(id));
  return names.join(QStringLiteral(", "));
}

using DataTypeDialogs::Combo;

// A control missing from the template is skipped. The button is also the context of the
// connection, so the handler is disconnected when the button is destroyed.
void ConnectClick(Wex::CDialog* dialog, Wex::UINT id, std::function<void()> handler) {
  if (auto* button = qobject_cast<QAbstractButton*>(dialog->GetDlgItem(id)))
    QObject::connect(button, &QAbstractButton::clicked, button, std::move(handler));
}

}  // namespace

// ---------------------------------------------------------------------------------------------- one language

CSingleLanguageControlDialog::CSingleLanguageControlDialog(CContentSettingsDialog* parent, CSettingsOwner* settings)
    : CDialog("IDD_SH_SINGLE_LANGUAGE_SELECT_DIALOG"), m_parent(parent), m_settings(settings) {
  // The owner pointer is tested before what it holds, and both are needed: the next line already
  // reads the locales.
  if (!m_settings || !*m_settings) Qel::GenerateInternalError();
  m_current = (*m_settings)->GetLocales().First();
  // The field's own language is always offered, with a dictionary or without.
  m_showAll = !FormsController::HasBuiltinDictionary(m_current);
}

bool CSingleLanguageControlDialog::OnInitDialog() {
  ConnectClick(this, IDC_SHOW_ALL, [this] { OnShowAllClicked(); });
  QComboBox* combo = Combo(this, IDC_LANGUAGE);
  QObject::connect(combo, &QComboBox::activated, combo, [this] { OnLanguageChanged(); });
  // The items must exist before an exchange can select the current language among them.
  Fill();
  return CDialog::OnInitDialog();
}

void CSingleLanguageControlDialog::Fill() {
  QComboBox* combo = Combo(this, IDC_LANGUAGE);
  // clear and addItem move the current index; blocking the signals keeps that from looking like a
  // change.
  const QSignalBlocker quiet(combo);
  combo->clear();
  std::vector<std::pair<QString, uint16_t>> offered;
  for (const CFieldLanguage& language : FormsController::ProjectLanguages()) {
    // This pane sets a single locale, so groups, the entry for all languages and languages of
    // other content types have no place in it.
    if (language.group || language.allLanguages || language.contentType != FormsController::LCT_Text) continue;
    if (!Linvo::Languages::IsValidId(language.languageId)) continue;
    if (!m_showAll && !FormsController::HasBuiltinDictionary(language.languageId)) continue;
    offered.emplace_back(Linvo::Languages::GetDisplayName(language.languageId).Q(), language.languageId);
  }
  // Sorting by name and then id puts equal pairs side by side, which std::unique needs to remove
  // repeats. Two entries with the same name but different ids both stay.
  std::sort(offered.begin(), offered.end());
  offered.erase(std::unique(offered.begin(), offered.end()), offered.end());
  for (const auto& [name, id] : offered) combo->addItem(name, QVariant::fromValue<qlonglong>(id));
}

void CSingleLanguageControlDialog::DoDataExchange(Wex::CDataExchange& dx) {
  // On loading the box gets m_showAll; otherwise it is set to the state it already has, which
  // changes nothing.
  CheckDlgButton(IDC_SHOW_ALL, dx.IsLoading() ? (m_showAll ? 1 : 0) : IsDlgButtonChecked(IDC_SHOW_ALL));
  if (!dx.IsLoading()) m_showAll = IsDlgButtonChecked(IDC_SHOW_ALL) == 1;
  CDataTypeSettings& settings = **m_settings;
  std::intptr_t language = m_current;
  bool uniform = settings.AreLocalesDefined();
  ExchangeMultiListData(dx, IDC_LANGUAGE, language, uniform);
  if (!dx.IsSaving()) return;
  // The fields still have different languages and the user has not picked one, so each keeps its
  // own.
  if (!uniform) return;
  if (!Linvo::Languages::IsValidId(uint16_t(language)))
    dx.Fail(IDC_LANGUAGE, Qel::CMessage("ERR_SH_LOCALE_ISNT_INSTALLED", Qel::CUnicodeString::FromInt(language)));
  m_current = uint16_t(language);
  // The choice replaces the whole set: after saving, the settings have exactly this one locale.
  DataTypes::CLocaleSet one;
  one.Add(m_current);
  settings.SetLocales(one);
}

void CSingleLanguageControlDialog::OnShowAllClicked() {
  m_showAll = IsDlgButtonChecked(IDC_SHOW_ALL) == 1;
  QComboBox* combo = Combo(this, IDC_LANGUAGE);
  // Read before Fill, which empties the combo; the same data is then looked up in the new list.
  const QVariant selected = combo->currentData();
  Fill();
  // If the box is cleared while a language without a dictionary is selected, that language is no
  // longer listed. The index is then -1 and the combo shows nothing, while m_current and the
  // settings keep the language.
  const int index = selected.isValid() ? combo->findData(selected) : -1;
  combo->setCurrentIndex(index);
  // Fill also removed the placeholder row for differing languages, so it is added again at the end
  // and selected.
  if (index < 0 && !(*m_settings)->AreLocalesDefined()) {
    combo->addItem(Several(), QVariant::fromValue<qlonglong>(MultipleSelectionItemData));
    combo->setCurrentIndex(combo->count() - 1);
  }
}

void CSingleLanguageControlDialog::OnLanguageChanged() {
  const QVariant data = Combo(this, IDC_LANGUAGE)->currentData();
  // The placeholder row is not a language, so choosing it leaves the settings alone.
  if (data.isValid() && data.toLongLong() != MultipleSelectionItemData) {
    m_current = uint16_t(data.toLongLong());
    DataTypes::CLocaleSet one;
    one.Add(m_current);
    (*m_settings)->SetLocales(one);
  }
  m_parent->OnLocalesChanged();
}

// ---------------------------------------------------------------------------------------------- several languages

CMultiLanguageControlDialog::CMultiLanguageControlDialog(CContentSettingsDialog* parent, CSettingsOwner* settings,
                                                         int fieldCount)
    : CDialog("IDD_SH_MULTI_LANGUAGE_SELECT_DIALOG"), m_parent(parent), m_settings(settings), m_fieldCount(fieldCount) {
  if (!m_settings || !*m_settings) Qel::GenerateInternalError();
}

bool CMultiLanguageControlDialog::OnInitDialog() {
  ConnectClick(this, IDC_CHOOSE, [this] { OnChooseRegions(); });
  return CDialog::OnInitDialog();
}

// Nothing is read back on saving, because OnChooseRegions has already put the chosen set into the
// settings.
void CMultiLanguageControlDialog::DoDataExchange(Wex::CDataExchange& dx) {
  if (dx.IsLoading()) UpdateLocalesText();
}

void CMultiLanguageControlDialog::UpdateLocalesText() {
  const CDataTypeSettings& settings = **m_settings;
  SetDlgItemText(IDC_LOCALES_TEXT, settings.AreLocalesDefined() ? LocaleNames(settings.GetLocales()) : Several());
}

void CMultiLanguageControlDialog::OnChooseRegions() {
  CDataTypeSettings& settings = **m_settings;
  // A copy, needed twice below: for the order of the old locales and to restore them if the user
  // declines the warning.
  const DataTypes::CLocaleSet before = settings.GetLocales();
  CRegionSet chosen;
  for (uint16_t id : before.Ids()) chosen.insert(id);
  // The dialog gets a pointer to the local set, and that set is read again after exec to see what
  // was chosen.
  CSelectRegionDialog dialog(GetSafeHwnd()->window(), nullptr, &chosen, false, false, settings.AreLocalesDefined());
  if (dialog.objectName().isEmpty()) dialog.setObjectName(QStringLiteral("CSelectRegionDialog"));
  int result = 0;
  {
    // The inner block ends the modal state as soon as exec returns, before the warning below may
    // open its own box.
    Wex::CModalState state(&dialog, GetSafeHwnd()->window());
    result = dialog.exec();
  }
  if (result == QDialog::Accepted) {
    // The set keeps the order the locales had; new ones follow in the order the dialog lists them.
    DataTypes::CLocaleSet next;
    // With German and English before, and English, French and German chosen, the result is German,
    // English, French. The second loop adds the kept ids again, so the order relies on Add leaving
    // an id that is already there in its place. The order matters because First() decides the
    // language for the content pane.
    for (uint16_t id : before.Ids())
      if (chosen.contains(id)) next.Add(id);
    for (Linvo::TLanguageId id : dialog.ChosenIds()) next.Add(id);
    // Taken only when neither loop yielded an id although the set has some; the order is then that
    // of the set itself.
    if (next.IsEmpty() && !chosen.isEmpty())
      for (Linvo::TLanguageId id : chosen) next.Add(id);
    // Asked only when several fields are edited and the settings are not of the text kind yet.
    // Declining restores the old locales and returns without telling the container, so no pane is
    // rebuilt.
    if (m_fieldCount > 1 && settings.GetKind() != DT_Text &&
        Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_VALUE_TYPE_WILL_BE_CHANGED"),
                         Qel::MB_OKCANCEL | Qel::MB_ICONQUESTION, {}, GetSafeHwnd()->window()) != Qel::IDOK) {
      settings.SetLocales(before);
      return;
    }
    // An empty choice is ignored and the earlier locales stay.
    if (!next.IsEmpty()) {
      settings.SetLocales(next);
      UpdateLocalesText();
    }
  }
  // Also reached when the region dialog was cancelled; the container then rebuilds its pane from
  // unchanged locales.
  m_parent->OnLocalesChanged();
}

// ---------------------------------------------------------------------------------------------- formats

CNumberFormatConstraintsDialog::CNumberFormatConstraintsDialog(CContentSettingsDialog* parent,
                                                               CNumberDataTypeSettings* number,
                                                               CTextDataTypeSettings* text)
    : CDialog("IDD_SH_PROP_TEXT_TYPE_FORMAT_NUMBER_CONSTRAINTS"), m_parent(parent), m_number(number), m_text(text) {
  // Exactly one of the two pointers must be set. The comparison is true when both are null or both
  // are given, and the other methods pick the settings by testing m_number alone.
  if (!m_number == !m_text) Qel::GenerateInternalError();
}

bool CNumberFormatConstraintsDialog::OnInitDialog() {
  ConnectClick(this, IDC_INTEGER, [this] {
    const bool on = IsDlgButtonChecked(IDC_INTEGER) == 1;
    if (m_number)
      m_number->SetInteger(on);
    else
      m_text->SetIntegerOnly(on);
    m_parent->UpdateDescription();
  });
  return CDialog::OnInitDialog();
}

void CNumberFormatConstraintsDialog::DoDataExchange(Wex::CDataExchange& dx) {
  bool value = m_number ? m_number->IsInteger() : m_text->IsIntegerOnly();
  bool defined = m_number ? m_number->IsIntegerDefined() : m_text->IsIntegerOnlyDefined();
  ExchangeMultiCheck(dx, IDC_INTEGER, value, defined);
  // While the fields disagree and the box is undecided, nothing is written and each field keeps
  // its own value.
  if (dx.IsSaving() && defined) {
    if (m_number)
      m_number->SetInteger(value);
    else
      m_text->SetIntegerOnly(value);
  }
}

CDateFormatConstraintsDialog::CDateFormatConstraintsDialog(CContentSettingsDialog* parent,
                                                           CDateTimeDataTypeSettings* date)
    : CDialog("IDD_SH_PROP_TEXT_TYPE_FORMAT_DATE_CONSTRAINTS"), m_parent(parent), m_date(date) {
  // The container passes the result of a dynamic_cast, so a null pointer here means the settings
  // are not of the date kind.
  if (!m_date) Qel::GenerateInternalError();
}

bool CDateFormatConstraintsDialog::OnInitDialog() {
  QComboBox* combo = Combo(this, IDC_ORDER);
  const char* keys[] = {"MSG_SH_DATE_ORDER_DAY_MONTH_YEAR", "MSG_SH_DATE_ORDER_MONTH_DAY_YEAR",
                        "MSG_SH_DATE_ORDER_YEAR_MONTH_DAY"};
  // The position in the array is the value given to SetOrder, so 0, 1 and 2 stand for day first,
  // month first and year first. Reordering the keys would change the meaning of the choice.
  for (int i = 0; i < 3; ++i) combo->addItem(Qel::GetMessageText(keys[i]).Q(), QVariant::fromValue<qlonglong>(i));
  QObject::connect(combo, &QComboBox::activated, combo, [this, combo] {
    const QVariant data = combo->currentData();
    if (data.isValid() && data.toLongLong() != MultipleSelectionItemData) m_date->SetOrder(uint32_t(data.toLongLong()));
    m_parent->UpdateDescription();
  });
  return CDialog::OnInitDialog();
}

void CDateFormatConstraintsDialog::DoDataExchange(Wex::CDataExchange& dx) {
  // Saving needs no step here, since the handler above stores the order as soon as a row is
  // picked.
  if (!dx.IsLoading()) return;
  std::intptr_t order = m_date->Summary().order;
  bool defined = m_date->IsOrderDefined();
  ExchangeMultiListData(dx, IDC_ORDER, order, defined);
}

// ---------------------------------------------------------------------------------------------- text

CTextTextTypeDialog::CTextTextTypeDialog(CContentSettingsDialog* parent, CTextDataTypeSettings* text,
                                         uint16_t languageId, bool special)
    : CDialog(special ? "IDD_SH_PROP_TEXT_TYPE_TEXT_SPECIAL" : "IDD_SH_PROP_TEXT_TYPE_TEXT"),
      m_parent(parent),
      m_text(text),
      m_languageId(languageId),
      m_special(special) {
  if (!m_text) Qel::GenerateInternalError();
}

bool CTextTextTypeDialog::OnInitDialog() {
  ConnectClick(this, IDC_BUILTIN_DICTIONARY, [this] { OnBoxClicked(); });
  ConnectClick(this, IDC_USER_DICTIONARY, [this] { OnBoxClicked(); });
  ConnectClick(this, IDC_EDIT_DICTIONARY, [this] { OnEditDictionary(); });
  return CDialog::OnInitDialog();
}

void CTextTextTypeDialog::DoDataExchange(Wex::CDataExchange& dx) {
  // The pane for special content comes from another template and leaves the built-in dictionary
  // out, so neither its box nor its setting is touched here.
  if (!m_special) {
    bool on = m_text->UsesBuiltinDictionary(), defined = m_text->IsBuiltinDictionaryDefined();
    ExchangeMultiCheck(dx, IDC_BUILTIN_DICTIONARY, on, defined);
    if (dx.IsSaving() && defined) m_text->SetUseBuiltinDictionary(on);
  }
  bool user = m_text->HasUserDictionary(), userDefined = m_text->IsUserDictionaryDefined();
  ExchangeMultiCheck(dx, IDC_USER_DICTIONARY, user, userDefined);
  if (dx.IsSaving() && userDefined) m_text->SetHasUserDictionary(user);
  // Comes after the exchange because the edit button depends on the state the user dictionary box
  // has just been given.
  if (dx.IsLoading()) DoUpdateUI();
}

void CTextTextTypeDialog::OnBoxClicked() {
  // State 2 is the undecided one: the box is skipped, and the fields keep their differing values.
  if (!m_special && IsDlgButtonChecked(IDC_BUILTIN_DICTIONARY) != 2)
    m_text->SetUseBuiltinDictionary(IsDlgButtonChecked(IDC_BUILTIN_DICTIONARY) == 1);
  if (IsDlgButtonChecked(IDC_USER_DICTIONARY) != 2)
    m_text->SetHasUserDictionary(IsDlgButtonChecked(IDC_USER_DICTIONARY) == 1);
  DoUpdateUI();
  m_parent->UpdateDescription();
}

void CTextTextTypeDialog::DoUpdateUI() {
  const auto enable = [this](Wex::UINT id, bool on) {
    if (QWidget* control = GetDlgItem(id)) control->setEnabled(on);
  };
  if (!m_special) {
    const bool valid = Linvo::Languages::IsValidId(m_languageId);
    // The id is checked first, so the dictionary lookup is made only for a valid language.
    enable(IDC_BUILTIN_DICTIONARY, valid && FormsController::HasBuiltinDictionary(m_languageId));
    enable(IDC_USER_DICTIONARY, valid);
  }
  // In the undecided state 2 the button is off as well, because not all the fields have a user
  // dictionary.
  enable(IDC_EDIT_DICTIONARY, IsDlgButtonChecked(IDC_USER_DICTIONARY) == 1);
}

void CTextTextTypeDialog::OnEditDictionary() {
  // The dialog gets a pointer to the word list inside the settings. The description is renewed
  // whatever DoModal returns.
  CUserDictionaryDialog dialog(GetSafeHwnd()->window(), &m_text->EditUserWords());
  dialog.DoModal();
  m_parent->UpdateDescription();
}

// ---------------------------------------------------------------------------------------------- date

CDateTextTypeDialog::CDateTextTypeDialog(CContentSettingsDialog* parent, CDateTimeDataTypeSettings* date,
                                         uint16_t languageId)
    : CDialog("IDD_SH_PROP_TEXT_TYPE_DATE"), m_parent(parent), m_date(date), m_languageId(languageId) {
  if (!m_date) Qel::GenerateInternalError();
}

bool CDateTextTypeDialog::OnInitDialog() {
  const uint32_t flags = m_date->Summary().flags;
  m_monthName = (flags & FormsController::DTF_MonthName) != 0;
  m_weekday = (flags & FormsController::DTF_Weekday) != 0;
  // Time counts as shown only with both flags: a format with hours but no minutes leaves the box
  // clear.
  m_time = (flags & FormsController::DTF_Hours) && (flags & FormsController::DTF_Minutes);
  m_monthNameDefined = m_date->IsMonthNameDefined();
  m_weekdayDefined = m_date->IsWeekdayDefined();
  m_timeDefined = m_date->IsTimeDefined();
  // All three boxes share one handler, which reads them together. The members are set before the
  // base call so that an exchange finds them ready.
  for (Wex::UINT id : {IDC_MONTH_NAME, IDC_WEEKDAY, IDC_TIME}) ConnectClick(this, id, [this] { OnBoxClicked(); });
  return CDialog::OnInitDialog();
}

void CDateTextTypeDialog::WriteBack() {
  // A part the fields disagree on stays theirs until the user decides it.
  if (m_monthNameDefined) m_date->SetShowsMonthName(m_monthName);
  if (m_weekdayDefined) m_date->SetShowsWeekday(m_weekday);
  if (m_timeDefined) m_date->SetShowsTime(m_time);
}

void CDateTextTypeDialog::DoDataExchange(Wex::CDataExchange& dx) {
  ExchangeMultiCheck(dx, IDC_MONTH_NAME, m_monthName, m_monthNameDefined);
  ExchangeMultiCheck(dx, IDC_WEEKDAY, m_weekday, m_weekdayDefined);
  ExchangeMultiCheck(dx, IDC_TIME, m_time, m_timeDefined);
  // The exchange works on the members, and WriteBack then passes on only the decided ones.
  if (dx.IsSaving()) WriteBack();
}

// A click on one box reads all three. A box in state 2 leaves its value and its defined flag
// alone, so clicking the weekday box does not settle the month name for the fields that disagree
// on it.
void CDateTextTypeDialog::OnBoxClicked() {
  const auto read = [this](Wex::UINT id, bool& value, bool& defined) {
    const int state = IsDlgButtonChecked(id);
    if (state == 2) return;
    defined = true;
    value = state == 1;
  };
  read(IDC_MONTH_NAME, m_monthName, m_monthNameDefined);
  read(IDC_WEEKDAY, m_weekday, m_weekdayDefined);
  read(IDC_TIME, m_time, m_timeDefined);
  WriteBack();
  m_parent->UpdateDescription();
}

// ---------------------------------------------------------------------------------------------- custom

CCustomDataTypeDialog::CCustomDataTypeDialog(CContentSettingsDialog* parent, uint16_t languageId, int listKind,
                                             CDataTypeSettings* settings)
    : CDialog("IDD_SH_PROP_TEXT_TYPE_CUSTOM"),
      m_parent(parent),
      m_languageId(languageId),
      m_listKind(listKind),
      m_settings(settings) {
  // The range is that of ContentTypeOfListKind, so a wrong list kind stops here and not later
  // while the list is being filled.
  if (!m_settings || listKind < 1 || listKind > 7) Qel::GenerateInternalError();
}

// Translates the numbering of the language lists into content types. RebuildContentPane uses the
// same numbers in its listKinds table and as the literals 6, 7 and 1, so they have to change
// together.
int CCustomDataTypeDialog::ContentTypeOfListKind(int listKind) {
  switch (listKind) {
  case 1:
    return FormsController::LCT_Currency;
  case 2:
    return FormsController::LCT_Name;
  case 3:
    return FormsController::LCT_Address;
  case 4:
    return FormsController::LCT_Special;
  case 5:
    return FormsController::LCT_Text;
  case 6:
    return FormsController::LCT_Date;
  case 7:
    return FormsController::LCT_Number;
  default:
    Qel::GenerateInternalError();
  }
}

CCustomDataTypeDialog::~CCustomDataTypeDialog() = default;

bool CCustomDataTypeDialog::OnInitDialog() {
  if (!qobject_cast<QListWidget*>(GetDlgItem(IDC_LANGUAGES))) Qel::GenerateInternalError();
  // A null result selects the second way this pane works: a plain list filled from the known
  // languages, without creating, changing or deleting. The other methods test m_list to tell the
  // two apart.
  m_list = MakeCustomLanguageList();
  if (m_list) {
    // The languages are the definition's: the one of the fields the page edits.
    const CTextFieldDataTypePage* page = m_parent->GetPage();
    if (page && !page->GetEditedObjects().IsEmpty() && page->GetEditedObjects()[0])
      m_definition = page->GetEditedObjects()[0]->GetDocumentTemplate();
    // The full list works on a definition, so it cannot run without a page that has at least one
    // edited field.
    if (!m_definition) Qel::GenerateInternalError();
    m_list->Attach(IDC_LANGUAGES, this);
    m_list->Initialize(m_listKind, m_languageId, m_definition.Get());
    ConnectClick(this, IDC_CREATE, [this] { OnCreate(); });
    ConnectClick(this, IDC_PROPERTIES, [this] { OnProperties(); });
    ConnectClick(this, IDC_DELETE, [this] { OnDelete(); });
  } else {
    auto* list = qobject_cast<QListWidget*>(GetDlgItem(IDC_LANGUAGES));
    Fill();
    QObject::connect(list, &QListWidget::itemSelectionChanged, list, [this, list] {
      // Selection changes during set-up are not the user's and must not overwrite the settings.
      if (!m_initialised) return;
      const int row = list->currentRow();
      // The row is -1 when there is no current item, and it must lie within m_offered before it is
      // used as an index.
      if (row < 0 || row >= int(m_offered.size())) return;
      m_settings->SetCustomLanguage(m_offered[size_t(row)]);
      m_parent->UpdateDescription();
    });
    // Without the language list there is nothing to make, change or delete languages with.
    for (Wex::UINT id : {IDC_DELETE, IDC_CREATE, IDC_PROPERTIES})
      if (QWidget* control = GetDlgItem(id)) control->setEnabled(false);
  }
  const bool ok = CDialog::OnInitDialog();
  // From here on a selection counts as the user's choice. Set any earlier, it would let the
  // initial selection be written into the settings.
  m_initialised = true;
  DoUpdateUI();
  return ok;
}

// Fills the plain list and m_offered in step: row i shows m_offered[i], and the selection handler
// and the exchange index by row. Sorting or filtering the widget alone would break that.
void CCustomDataTypeDialog::Fill() {
  auto* list = qobject_cast<QListWidget*>(GetDlgItem(IDC_LANGUAGES));
  const QSignalBlocker quiet(list);
  list->clear();
  m_offered.clear();
  const int contentType = ContentTypeOfListKind(m_listKind);
  QSet<QString> names;
  const auto offer = [&](const CFieldLanguage& language) {
    if (language.contentType != contentType || !language.selectable || language.name.isEmpty()) return;
    // The first language of a name wins. The definition's languages are offered before the
    // project's, so a definition language hides a project language with the same name.
    if (names.contains(language.name)) return;
    names.insert(language.name);
    m_offered.push_back(language);
    auto* item = new QListWidgetItem(language.name);
    item->setToolTip(language.description);
    list->addItem(item);
  };
  if (const DataTypes::CLanguageRef& own = m_settings->DefinitionLanguages())
    for (const CFieldLanguage& language : *own) offer(language);
  for (const CFieldLanguage& language : FormsController::ProjectLanguages()) offer(language);
}

void CCustomDataTypeDialog::DoDataExchange(Wex::CDataExchange& dx) {
  if (m_list) {
    if (dx.IsLoading()) {
      const CFieldLanguage* custom = m_settings->GetCustomLanguage() ? &*m_settings->GetCustomLanguage() : nullptr;
      // Without a custom language an empty name is passed. The flag tells the list whether the
      // fields agree.
      m_list->SelectLanguageNamed(custom ? custom->name : QString(), m_settings->IsCustomLanguageDefined());
      return;
    }
    // Checked when validating as well as when saving: leaving the list without a selection is
    // refused, and the placeholder row passes as a selection.
    if (m_list->GetSelectedCount() != 1) dx.Fail(IDC_LANGUAGES, Qel::GetMessageText("MSG_SH_NO_LANGUAGE_SELECTED"));
    // The placeholder keeps what each field has.
    if (dx.IsSaving())
      if (const std::optional<CFieldLanguage> language = m_list->GetSelectedLanguage())
        m_settings->SetCustomLanguage(*language);
    return;
  }
  auto* list = qobject_cast<QListWidget*>(GetDlgItem(IDC_LANGUAGES));
  if (dx.IsLoading()) {
    // Selecting the row would otherwise call the selection handler, which writes the language back
    // to the settings while they are being loaded.
    const QSignalBlocker quiet(list);
    list->clearSelection();
    if (m_settings->IsCustomLanguageDefined() && m_settings->GetCustomLanguage())
      for (size_t i = 0; i < m_offered.size(); ++i)
        if (m_offered[i].name == m_settings->GetCustomLanguage()->name) list->setCurrentRow(int(i));
    return;
  }
  const QList<QListWidgetItem*> selected = list->selectedItems();
  // Exactly one row must be selected, because the next line uses the first one without a further
  // test.
  if (selected.size() != 1) dx.Fail(IDC_LANGUAGES, Qel::GetMessageText("MSG_SH_NO_LANGUAGE_SELECTED"));
  if (dx.IsSaving()) m_settings->SetCustomLanguage(m_offered[size_t(list->row(selected.front()))]);
}

void CCustomDataTypeDialog::DoUpdateUI() {
  // In the plain list the three buttons were disabled at set-up and stay so.
  if (!m_list) return;
  // Deleting needs a language that may be edited, while the properties open for any selected one.
  if (QWidget* w = GetDlgItem(IDC_DELETE)) w->setEnabled(m_list->IsSelectedLanguageEditable());
  if (QWidget* w = GetDlgItem(IDC_PROPERTIES)) w->setEnabled(m_list->HasSelectedLanguage());
  if (QWidget* w = GetDlgItem(IDC_CREATE)) w->setEnabled(true);
}

void CCustomDataTypeDialog::TakeSelection() {
  // The list reports changes during set-up too; those must not reach the settings.
  if (!m_initialised || !m_list) return;
  // Without a value, as for the placeholder row, the settings stay as they are and only the
  // buttons are renewed.
  if (const std::optional<CFieldLanguage> language = m_list->GetSelectedLanguage()) {
    m_settings->SetCustomLanguage(*language);
    m_parent->UpdateDescription();
  }
  DoUpdateUI();
}

bool CCustomDataTypeDialog::OnNotify(Wex::WPARAM wParam, Wex::LPARAM lParam, Wex::LRESULT* result) {
  const auto* header = reinterpret_cast<const Wex::NMHDR*>(lParam);
  if (m_list && header && header->idFrom == IDC_LANGUAGES) {
    if (header->code == Wex::LVN_ITEMCHANGED) TakeSelection();
    if (header->code == Wex::LVN_KEYDOWN) {
      // NMLVKEYDOWN begins with the NMHDR already read, so the same lParam can be viewed as the
      // longer structure once the code is known to be LVN_KEYDOWN.
      const auto* key = reinterpret_cast<const Wex::NMLVKEYDOWN*>(lParam);
      // The Delete key follows the same rule as the Delete button, whose disabled state does not
      // stop keys in the list.
      if (key->wVKey == Wex::VK_DELETE && m_list->IsSelectedLanguageEditable()) OnDelete();
    }
  }
  return CDialog::OnNotify(wParam, lParam, result);
}

bool CCustomDataTypeDialog::OnCommand(Wex::WPARAM wParam, Wex::LPARAM lParam) {
  // lParam is 0 for commands from a menu or an accelerator, while a control passes its handle. The
  // command id is in the low word.
  if (m_list && lParam == 0) switch (Wex::LOWORD(wParam)) {
    case ID_RENAME:
      OnRename();
      return true;
    case ID_DELETE:
      // The command counts as handled even if the selected language may not be deleted, so it is
      // not passed on to the base class.
      if (m_list->IsSelectedLanguageEditable()) OnDelete();
      return true;
    case ID_PROPERTIES:
      if (m_list->HasSelectedLanguage()) OnProperties();
      return true;
    default:
      break;
    }
  return CDialog::OnCommand(wParam, lParam);
}

void CCustomDataTypeDialog::OnCreate() {
  if (!m_list) return;
  // A newly made language becomes the settings' language at once if the list has it selected.
  if (m_list->CreateLanguage()) TakeSelection();
  DoUpdateUI();
}

void CCustomDataTypeDialog::OnProperties() {
  if (!m_list || !m_list->HasSelectedLanguage()) return;
  if (m_list->EditSelectedLanguageProperties()) {
    // The committed change is the definition's: Cancel cannot take it back.
    m_parent->SetCancelCaptionToClose();
    // Stores the selected language again, so that the settings take over its edited form.
    TakeSelection();
  }
}

void CCustomDataTypeDialog::OnRename() {
  if (!m_list || !m_list->IsSelectedLanguageEditable()) return;
  m_list->EditSelectedLanguageName();
  // The result of the renaming is not awaited: the caption changes as soon as a rename has been
  // asked for.
  m_parent->SetCancelCaptionToClose();
}

// Returns the first field, searched depth first, that reads the named language directly or through
// a group, or null if there is none. Fields are compared by language name, not by identity.
Qel::CPtr<FormsController::ITemplateNode> CCustomDataTypeDialog::FindFieldUsingLanguage(const QString& name) const {
  using namespace FormsController;
  if (!m_definition) return {};
  // A field that reads a group also depends on the group's members. If the group "Codes" contains
  // "Serial", a search for "Serial" looks for fields with either name.
  QSet<QString> names{name};
  for (const CFieldLanguage& language : GetDefinitionUserLanguages(m_definition.Get()))
    if (language.group)
      for (const CFieldLanguage& member : language.members)
        if (member.name == name) names.insert(language.name);
  // The fields being edited are left out: their language is the one held in the settings, and it
  // is replaced by the next selection. Without this, the language they use could not be deleted
  // from their own dialog.
  QSet<ITemplateNode*> edited;
  if (const CTextFieldDataTypePage* page = m_parent->GetPage())
    for (const Qel::CPtr<ITemplateNode>& field : page->GetEditedObjects()) edited.insert(field.Get());
  Qel::CPtr<ITemplateNode> found;
  // A std::function is used because the lambda calls itself by name. Testing found in the loop
  // condition ends the outer levels as well once an inner one has a match, and a null node list
  // ends the loop at once.
  std::function<void(ITemplateNodes*)> walk = [&](ITemplateNodes* nodes) {
    for (int i = 0; nodes && !found && i < nodes->GetCount(); ++i) {
      const Qel::CPtr<ITemplateNode> node = nodes->GetAt(i);
      if (!node || edited.contains(node.Get())) continue;
      if (const std::optional<CFieldLanguage> language = GetFieldLanguage(node.Get());
          language && !language->name.isEmpty() && names.contains(language->name)) {
        found = node;
        return;
      }
      if (const Qel::CPtr<ITemplateNodes> children = node->GetChildNodes()) walk(children.Get());
    }
  };
  walk(m_definition->GetTemplateNodes().Get());
  return found;
}

void CCustomDataTypeDialog::OnDelete() {
  if (!m_list || !m_list->IsSelectedLanguageEditable()) return;
  // A field that reads the language would be left with one its definition no longer has: refused, naming it.
  if (const Qel::CPtr<FormsController::ITemplateNode> user =
          FindFieldUsingLanguage(m_list->GetSelectedLanguageName())) {
    Qel::MessageBoxW(Qel::CMessage("MSG_SH_DELETE_USED_LANGUAGE", m_list->GetSelectedLanguageName(), user->GetName()),
                     Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {}, GetSafeHwnd()->window());
    return;
  }
  // After a deletion the settings must let go of the removed language, so they take whatever the
  // list has selected now.
  if (m_list->DeleteSelectedLanguage(true)) {
    m_parent->SetCancelCaptionToClose();
    TakeSelection();
  }
  DoUpdateUI();
}

// ---------------------------------------------------------------------------------------------- the container

CContentSettingsDialog::CContentSettingsDialog(CTextFieldDataTypePage* page, CSettingsOwner* settings, int contentKind)
    : CContainerDialog("IDD_SH_PROP_TEXT_CONTENT_SETTINGS"), m_page(page), m_settings(settings), m_kind(contentKind) {
  if (!m_settings || !*m_settings) Qel::GenerateInternalError();
  // The choice comes from the settings, but if the fields disagree the next line overrides it,
  // since the value read here would then not hold for all of them.
  m_choice = (*m_settings)->GetGeneralContent() ? Choice_General : Choice_Custom;
  if (!(*m_settings)->IsGeneralContentDefined()) m_choice = Choice_Undefined;
}

// The owner is kept, not the settings, so both are tested at each call and the reference is
// fetched anew.
CDataTypeSettings& CContentSettingsDialog::Settings() const {
  if (!m_settings || !*m_settings) Qel::GenerateInternalError();
  return **m_settings;
}

// Without a page the dialog runs with no parent window.
int CContentSettingsDialog::DoModal() { return CDialog::DoModal(m_page ? m_page->GetSafeHwnd() : nullptr); }

Wex::CDialog* CContentSettingsDialog::Pane(Wex::UINT placeholder) const {
  const auto it = m_panes.find(placeholder);
  return it == m_panes.end() ? nullptr : it->second.get();
}

// Replaces the pane at a placeholder: the old window is hidden and destroyed before its object is
// erased, then the new pane is embedded and stored. A pane must not cause its own replacement
// while its handler runs. That holds because the language pane's handlers lead to new content and
// format panes only, and the handlers of those two do not lead to a rebuild.
void CContentSettingsDialog::SetPane(Wex::UINT placeholder, std::unique_ptr<Wex::CDialog> pane) {
  auto it = m_panes.find(placeholder);
  if (it != m_panes.end()) {
    if (it->second->IsWindow()) {
      it->second->GetSafeHwnd()->hide();
      it->second->DestroyWindow();
    }
    m_panes.erase(it);
  }
  EmbedChildDialog(*this, *pane, placeholder);
  m_panes[placeholder] = std::move(pane);
}

bool CContentSettingsDialog::OnInitDialog() {
  CDataTypeSettings& settings = Settings();
  QString caption = GetSafeHwnd()->windowTitle() + QStringLiteral(" - ") +
                    Qel::GetMessageText(CTextFieldDataTypePage::GetContentKindName(m_kind)).Q();
  // Settings of the text kind can serve a field of another kind, such as a number handled as text;
  // the caption then says so.
  if (settings.GetKind() == DT_Text && m_kind != CTextFieldDataTypePage::TCK_Text)
    caption += QLatin1Char(' ') + Qel::GetMessageText("MSG_SH_TEXT_FIELD_PROCESS_AS_TEXT").Q();
  GetSafeHwnd()->setWindowTitle(caption);
  // Without a page the dialog counts as editing one field, so the warning about changing the type
  // of several fields is not shown.
  const int fieldCount = m_page ? int(m_page->GetFields().size()) : 1;
  // Only text content may have several languages; the other kinds get the pane that sets exactly
  // one.
  if (m_kind == CTextFieldDataTypePage::TCK_Text)
    SetPane(IDC_LANGUAGE_PANE, std::make_unique<CMultiLanguageControlDialog>(this, m_settings, fieldCount));
  else
    SetPane(IDC_LANGUAGE_PANE, std::make_unique<CSingleLanguageControlDialog>(this, m_settings));
  switch (settings.GetKind()) {
  case DT_DateTime:
    SetPane(IDC_FORMAT_PANE,
            std::make_unique<CDateFormatConstraintsDialog>(this, dynamic_cast<CDateTimeDataTypeSettings*>(&settings)));
    break;
  case DT_Number:
    SetPane(IDC_FORMAT_PANE, std::make_unique<CNumberFormatConstraintsDialog>(
                                 this, dynamic_cast<CNumberDataTypeSettings*>(&settings), nullptr));
    break;
  default:
    // Text and currency start with an empty format pane. RebuildContentPane later puts the integer
    // box there for a number handled as text.
    SetPane(IDC_FORMAT_PANE, std::make_unique<CEmptyFormatConstraintsDialog>());
  }
  QComboBox* combo = Combo(this, IDC_CONTENT_CHOICE);
  // The item data is compared with m_choice and stored in it, so 0 and 1 must stay equal to the
  // general and custom choices.
  combo->addItem(Qel::GetMessageText("MSG_SH_TEXT_FIELD_GENERAL_CONTENT").Q(), QVariant::fromValue<qlonglong>(0));
  combo->addItem(Qel::GetMessageText("MSG_SH_TEXT_FIELD_CUSTOM_CONTENT").Q(), QVariant::fromValue<qlonglong>(1));
  QObject::connect(combo, &QComboBox::activated, combo, [this] { OnContentChoiceChanged(); });
  const bool ok = CContainerDialog::OnInitDialog();
  // The content pane is made only after the base call, so it is not yet among the panes while that
  // runs.
  RebuildContentPane();
  return ok;
}

void CContentSettingsDialog::DoDataExchange(Wex::CDataExchange& dx) {
  CDataTypeSettings& settings = Settings();
  // With differing fields there is no row for the choice, so 0 is passed as a neutral value and
  // the defined flag tells the true state. What comes back is not stored, because
  // OnContentChoiceChanged has already done so.
  std::intptr_t choice = m_choice == Choice_Undefined ? 0 : m_choice;
  bool defined = settings.IsGeneralContentDefined();
  ExchangeMultiListData(dx, IDC_CONTENT_CHOICE, choice, defined);
  if (dx.IsLoading()) {
    DoUpdateUI();
    return;
  }
  // The panes edit the settings as the user goes; OK saves what they hold besides.
  for (const auto& [id, pane] : m_panes) {
    // A pane that refuses ends the exchange with its placeholder's id, and the remaining panes are
    // not asked.
    if (dx.IsValidating() && !pane->ValidateData()) throw Wex::CDataExchangeFailure(id);
    if (dx.IsSaving() && !pane->SaveData()) throw Wex::CDataExchangeFailure(id);
  }
}

void CContentSettingsDialog::DoUpdateUI() {
  // General or custom content is set up for a particular language, so the choice is closed while
  // the fields' languages differ.
  if (QWidget* combo = GetDlgItem(IDC_CONTENT_CHOICE)) combo->setEnabled(Settings().AreLocalesDefined());
}

// Reads the text from the settings, not from the panes, so a pane has to write its change before
// calling this.
void CContentSettingsDialog::UpdateDescription() {
  SetDlgItemText(IDC_DESCRIPTION, Settings().GetGeneralDescription());
}

void CContentSettingsDialog::SetCancelCaptionToClose() {
  // Called from panes after a change that Cancel cannot undo, which is only possible while the
  // window exists.
  if (!IsWindow()) Qel::GenerateInternalError();
  if (auto* cancel = qobject_cast<QPushButton*>(GetDlgItem(Qel::IDCANCEL)))
    cancel->setText(Qel::GetMessageText("MSG_SH_BUTTON_TEXT_CLOSE").Q());
}

// Chooses the content pane, and for text the format pane too, from the kind of the settings, the
// general or custom choice and the locales. Callers must have written all of these to the settings
// first, because nothing is read from the controls here.
void CContentSettingsDialog::RebuildContentPane() {
  CDataTypeSettings& settings = Settings();
  // With an undecided choice or differing languages no single pane suits all the fields, so an
  // empty one is shown. The return also spares the code below from using a first locale that not
  // all of them share.
  if (!settings.IsGeneralContentDefined() || !settings.AreLocalesDefined()) {
    SetPane(IDC_CONTENT_PANE, std::make_unique<CEmptyContentDialog>());
    UpdateDescription();
    return;
  }
  const uint16_t language = settings.GetLocales().First();
  const bool general = settings.GetGeneralContent();
  // Indexed by m_kind, which therefore has to be 0 to 6. Kind 0 gives list 5, the text languages,
  // and kind 1 gives list 7, the number languages.
  static const int listKinds[] = {5, 7, 6, 2, 3, 4, 1};
  switch (settings.GetKind()) {
  case DT_Text: {
    auto* text = dynamic_cast<CTextDataTypeSettings*>(&settings);
    if (!general) {
      SetPane(IDC_CONTENT_PANE, std::make_unique<CCustomDataTypeDialog>(this, language, listKinds[m_kind], &settings));
      // A custom language takes the place of the integer box, so a box left from the general
      // choice is removed.
      if (text->GetContentType() == FormsController::LCT_Number)
        SetPane(IDC_FORMAT_PANE, std::make_unique<CEmptyFormatConstraintsDialog>());
    } else if (settings.GetLocales().Count() > 1) {
      // The dictionary pane is built for one language id, so several languages leave nothing to
      // set here.
      SetPane(IDC_CONTENT_PANE, std::make_unique<CEmptyContentDialog>());
    } else {
      SetPane(IDC_CONTENT_PANE, std::make_unique<CTextTextTypeDialog>(
                                    this, text, language, text->GetContentType() != FormsController::LCT_Text));
      // A number handled as text is limited through the text settings, hence the null number
      // pointer. In the other case the format pane is emptied, which also clears a box left by an
      // earlier state.
      if (text->GetContentType() == FormsController::LCT_Number)
        SetPane(IDC_FORMAT_PANE, std::make_unique<CNumberFormatConstraintsDialog>(this, nullptr, text));
      else
        SetPane(IDC_FORMAT_PANE, std::make_unique<CEmptyFormatConstraintsDialog>());
    }
    break;
  }
  case DT_DateTime:
    if (general)
      SetPane(IDC_CONTENT_PANE, std::make_unique<CDateTextTypeDialog>(
                                    this, dynamic_cast<CDateTimeDataTypeSettings*>(&settings), language));
    else
      SetPane(IDC_CONTENT_PANE, std::make_unique<CCustomDataTypeDialog>(this, language, 6, &settings));
    break;
  case DT_Number:
    if (general)
      SetPane(IDC_CONTENT_PANE, std::make_unique<CEmptyContentDialog>());
    else
      SetPane(IDC_CONTENT_PANE, std::make_unique<CCustomDataTypeDialog>(this, language, 7, &settings));
    break;
  case DT_Currency:
    if (general)
      SetPane(IDC_CONTENT_PANE, std::make_unique<CEmptyContentDialog>());
    else
      SetPane(IDC_CONTENT_PANE, std::make_unique<CCustomDataTypeDialog>(this, language, 1, &settings));
    break;
  default:
    Qel::GenerateInternalError();
  }
  UpdateDescription();
}

void CContentSettingsDialog::OnContentChoiceChanged() {
  CDataTypeSettings& settings = Settings();
  QComboBox* combo = Combo(this, IDC_CONTENT_CHOICE);
  const QVariant data = combo->currentData();
  // An empty combo and the placeholder row both count as no choice.
  const bool selected = combo->currentIndex() >= 0 && data.isValid() && data.toLongLong() != MultipleSelectionItemData;
  const int choice = selected ? int(data.toLongLong()) : int(Choice_Undefined);
  // Picking the current row again must not rebuild the pane, which would throw away its present
  // state.
  if (choice == m_choice) return;
  if (!selected) {
    // Only the member and the pane follow; the settings keep the fields' differing values.
    m_choice = choice;
    RebuildContentPane();
    return;
  }
  if (choice == Choice_Custom && settings.GetLocales().Count() > 1) {
    // A preset reads one language: the others would be dropped.
    if (Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_LOCALES_SET_WILL_BE_CHANGED"),
                         Qel::MB_OKCANCEL | Qel::MB_ICONQUESTION, {}, GetSafeHwnd()) != Qel::IDOK) {
      // The combo already shows the new row when this handler runs, so declining has to move it
      // back. m_choice still holds the earlier choice at this point.
      const QSignalBlocker quiet(combo);
      combo->setCurrentIndex(combo->findData(QVariant::fromValue<qlonglong>(m_choice == Choice_Custom ? 1 : 0)));
      return;
    }
    // The locales are cut to the first before the choice is stored: with German and English set,
    // German remains, and the rebuilt pane lists languages for it.
    DataTypes::CLocaleSet first = settings.GetLocales();
    first.KeepFirstOnly();
    settings.SetLocales(first);
    // The cast gives null when the single language pane is in use, which has no text to renew.
    if (auto* multi = dynamic_cast<CMultiLanguageControlDialog*>(Pane(IDC_LANGUAGE_PANE))) multi->UpdateLocalesText();
  }
  m_choice = choice;
  // Must precede the rebuild, which reads the choice from the settings and not from m_choice.
  settings.SetGeneralContent(choice == Choice_General);
  RebuildContentPane();
}

void CContentSettingsDialog::OnLocalesChanged() {
  CDataTypeSettings& settings = Settings();
  if (settings.GetKind() == DT_Text) {
    if (settings.GetLocales().IsEmpty()) Qel::GenerateInternalError();
    auto* text = dynamic_cast<CTextDataTypeSettings*>(&settings);
    const bool several = settings.GetLocales().Count() > 1;
    const uint16_t first = settings.GetLocales().First();
    // Dictionary use that the new locales cannot support is switched off before the rebuild, so
    // the new boxes show it cleared. Two languages lose both dictionaries; one valid language
    // without a built-in dictionary loses only that one.
    if (several || !FormsController::HasBuiltinDictionary(first)) text->SetUseBuiltinDictionary(false);
    if (several || !Linvo::Languages::IsValidId(first)) text->SetHasUserDictionary(false);
  }
  // Only the text kind can get several languages, so the others need no change of the choice.
  if (m_kind != CTextFieldDataTypePage::TCK_Text) {
    RebuildContentPane();
    DoUpdateUI();
    return;
  }
  if (settings.GetLocales().Count() > 1) {
    settings.SetGeneralContent(true);
    // Kept in step with the settings, because OnContentChoiceChanged ignores a choice equal to
    // m_choice. If this still said custom, picking custom again would do nothing.
    m_choice = Choice_General;
    QComboBox* combo = Combo(this, IDC_CONTENT_CHOICE);
    const QSignalBlocker quiet(combo);
    combo->setCurrentIndex(combo->findData(QVariant::fromValue<qlonglong>(0)));
  }
  RebuildContentPane();
  DoUpdateUI();
}
