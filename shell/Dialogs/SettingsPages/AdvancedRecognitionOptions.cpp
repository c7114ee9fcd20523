/*
 * Edits the recognition settings of one or more document definitions at once. A record of
 * page-analysis options and the page's own members hold values, each with a flag that says whether
 * the definitions agree on it. Loading takes the first definition as the reference and lowers a
 * flag where a later one differs; applying writes a value only while its flag is set. The advanced
 * dialog edits the page's record in place, and its changes reach the definitions only when the
 * page's Apply() validates, saves the controls, writes the definitions and then commits.
 */
#include "Dialogs/SettingsPages/AdvancedRecognitionOptions.h"
#include "Dialogs/Common/PrintedTextTypes.h"

#include "Dialogs/DefinitionPages/DefinitionPages.h"
#include "EngineDefinitionSettings.h"
#include "EnginePageAnalysis.h"
#include "Tools/LocalesComboBox.h"
#include "QelSetup.h"
#include "WexApp.h"
#include "Linvo.h"
#include "QelError.h"
#include "QelMessage.h"

#include <QCheckBox>
#include <QComboBox>

using namespace FormsController;
using FormLayout::IPageAnalysisParams;

// ---------------------------------------------------------------------------------------------- the record

bool CAdvancedRecognitionOptions::operator==(const CAdvancedRecognitionOptions& o) const {
  // The flags count as much as the values: going from an undecided 5 to a chosen 5 is a change.
  // OnAdvanced() relies on this to mark the page modified.
  return m_analysisSwitch == o.m_analysisSwitch && m_analysisSwitchDefined == o.m_analysisSwitchDefined &&
         m_scanDirection == o.m_scanDirection && m_scanDirectionDefined == o.m_scanDirectionDefined &&
         m_value1 == o.m_value1 && m_value1Defined == o.m_value1Defined && m_value2 == o.m_value2 &&
         m_value2Defined == o.m_value2Defined && m_value3 == o.m_value3 && m_value3Defined == o.m_value3Defined &&
         m_value4 == o.m_value4 && m_value4Defined == o.m_value4Defined;
}

namespace {

// Overwrites every value and raises every flag, so nothing the record held before survives. The
// scan direction becomes 0 for vertical and 1 for horizontal, the same numbers the dialog uses as
// item data.
void AroFill(CAdvancedRecognitionOptions& options, const IPageAnalysisParams& params) {
  options.m_analysisSwitch = params.GetAnalysisSwitch();
  options.m_scanDirection = params.IsScanDirectionVertical() ? 0 : 1;
  options.m_value1 = params.GetAnalysisValue1();
  options.m_value2 = params.GetAnalysisValue2();
  options.m_value3 = params.GetAnalysisValue3();
  options.m_value4 = params.GetAnalysisValue4();
  options.m_analysisSwitchDefined = options.m_scanDirectionDefined = options.m_value1Defined = options.m_value2Defined =
      options.m_value3Defined = options.m_value4Defined = true;
}

}  // namespace

void CAdvancedRecognitionOptions::LoadFromDefinitions(const CDefinitions& definitions) {
  if (definitions.empty()) Qel::GenerateInternalError();
  bool first = true;
  for (IDocumentTemplate* definition : definitions) {
    if (!definition) Qel::GenerateInternalError();
    const Qel::CPtr<IPageAnalysisParams> params = GetPageAnalysisParams(definition);
    // The first definition supplies the reference values; after it, flags can only fall. With 10,
    // 20, 10 the member stays 10, its flag falls at the second definition, and the third does not
    // raise it again.
    if (first) {
      AroFill(*this, *params);
      first = false;
      continue;
    }
    if (params->GetAnalysisSwitch() != m_analysisSwitch) m_analysisSwitchDefined = false;
    if ((params->IsScanDirectionVertical() ? 0 : 1) != m_scanDirection) m_scanDirectionDefined = false;
    if (params->GetAnalysisValue1() != m_value1) m_value1Defined = false;
    if (params->GetAnalysisValue2() != m_value2) m_value2Defined = false;
    if (params->GetAnalysisValue3() != m_value3) m_value3Defined = false;
    if (params->GetAnalysisValue4() != m_value4) m_value4Defined = false;
  }
}

void CAdvancedRecognitionOptions::ApplyToDefinitions(const CDefinitions& definitions) const {
  // With nothing decided, no definition is touched, not even by writing its own parameters back.
  if (!m_analysisSwitchDefined && !m_scanDirectionDefined && !m_value1Defined && !m_value2Defined && !m_value3Defined &&
      !m_value4Defined)
    return;
  for (IDocumentTemplate* definition : definitions) {
    if (!definition) Qel::GenerateInternalError();
    // The changes go into a duplicate and reach the definition in one step through
    // SetPageAnalysisParams() below. An undecided value keeps what this definition had.
    const Qel::CPtr<IPageAnalysisParams> params = Qel::Duplicate(GetPageAnalysisParams(definition));
    if (m_analysisSwitchDefined) {
      params->SetAnalysisSwitch(m_analysisSwitch);
      // One check box stands for three switches. Loading reads the first of them, and writing sets
      // all three to the same state.
      params->SetAnalysisSwitch2(m_analysisSwitch);
      params->SetAnalysisSwitch3(m_analysisSwitch);
    }
    if (m_scanDirectionDefined) params->SetScanDirectionVertical(m_scanDirection == 0);
    // The values belong to the switch: they are written only while it is on.
    if (m_analysisSwitchDefined && m_analysisSwitch) {
      if (m_value1Defined) params->SetAnalysisValue1(m_value1);
      if (m_value2Defined) params->SetAnalysisValue2(m_value2);
      if (m_value3Defined) params->SetAnalysisValue3(m_value3);
      if (m_value4Defined) params->SetAnalysisValue4(m_value4);
    }
    SetPageAnalysisParams(definition, params.Get());
  }
}

void CAdvancedRecognitionOptions::LoadDefaults() {
  const Qel::CPtr<IPageAnalysisParams> params =
      Qel::CreateObject<IPageAnalysisParams>(FormLayout::PageAnalysisParamsClassName);
  if (!params) Qel::GenerateInternalError();
  // The defaults are whatever a newly created parameter object holds, so no table of them has to
  // be kept in step here. All flags are raised, which ends any undecided state in the record.
  AroFill(*this, *params);
}

// ---------------------------------------------------------------------------------------------- the dialog

WEX_MESSAGE_MAP(CAdvancedRecognitionOptionsDialog, Wex::CDialog,
                {Wex::MapControl(Wex::BN_CLICKED, CAdvancedRecognitionOptionsDialog::IDC_DEFAULTS,
                                 &CAdvancedRecognitionOptionsDialog::OnDefaults)})

CAdvancedRecognitionOptionsDialog::CAdvancedRecognitionOptionsDialog(Wex::HWND parent,
                                                                     CAdvancedRecognitionOptions* options)
    : CDialog("IDD_SH_OPTIONS_RECOGNITION_ADVANCED"), m_parent(parent), m_options(options) {
  // The dialog edits the caller's record through this pointer and does not own it, so the record
  // must outlive the dialog.
  if (!m_options) Qel::GenerateInternalError();
}

bool CAdvancedRecognitionOptionsDialog::OnInitDialog() {
  auto* combo = qobject_cast<QComboBox*>(GetDlgItem(IDC_SCAN_DIRECTION));
  if (!combo) Qel::GenerateInternalError();
  // The item data must match the numbers AroFill() uses, since DoDataExchange() finds and stores a
  // direction by it. The entries are added before the base call, so that a load has something to
  // select.
  combo->addItem(Qel::GetMessageText("MSG_SCAN_DIRECTION_VERTICAL").Q(), 0);
  combo->addItem(Qel::GetMessageText("MSG_SCAN_DIRECTION_HORIZONTAL").Q(), 1);
  return CDialog::OnInitDialog();
}

// Serves three passes: loading shows the number or the text for several, validating only checks,
// and saving checks and then stores the number and raises the flag.
void CAdvancedRecognitionOptionsDialog::ExchangeValue(Wex::CDataExchange& dx, Wex::UINT id, int& value, bool& defined) {
  const Qel::CUnicodeString several = Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION);
  if (dx.IsLoading()) {
    SetDlgItemText(id, defined ? Qel::CUnicodeString::FromInt(value) : several);
    return;
  }
  Qel::CUnicodeString text = GetDlgItemText(id);
  text.Trim();
  // The entry of several stands only where the definitions differ; it leaves them as they are.
  if (text == several && !defined) return;
  if (text.IsEmpty()) dx.Fail(id, Qel::GetMessageText(Wex::MSG_WEX_NEED_NOT_EMPTY_TEXT));
  bool ok = false;
  const int parsed = text.Q().toInt(&ok);
  if (!ok) dx.Fail(id, Qel::GetMessageText(Wex::MSG_WEX_ENTER_INTEGER));
  // The range includes both ends, so 0 and MaxPageAnalysisValue are accepted.
  if (parsed < 0 || parsed > FormLayout::MaxPageAnalysisValue)
    dx.Fail(id, Qel::CMessage(Wex::MSG_WEX_INT_RANGE, Qel::CUnicodeString::FromInt(0),
                              Qel::CUnicodeString::FromInt(FormLayout::MaxPageAnalysisValue)));
  if (!dx.IsSaving()) return;
  value = parsed;
  defined = true;
}

void CAdvancedRecognitionOptionsDialog::DoDataExchange(Wex::CDataExchange& dx) {
  CAdvancedRecognitionOptions& o = *m_options;
  auto* check = qobject_cast<QCheckBox*>(GetDlgItem(IDC_ANALYSIS_SWITCH));
  auto* combo = qobject_cast<QComboBox*>(GetDlgItem(IDC_SCAN_DIRECTION));
  if (!check || !combo) Qel::GenerateInternalError();
  const QString several = Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION).Q();
  if (dx.IsLoading()) {
    // The third state is offered only while the definitions differ; once they agree, the user can
    // choose only on or off.
    check->setTristate(!o.m_analysisSwitchDefined);
    check->setCheckState(!o.m_analysisSwitchDefined ? Qt::PartiallyChecked
                         : o.m_analysisSwitch       ? Qt::Checked
                                                    : Qt::Unchecked);
    // The entry of several is there only while the definitions differ.
    const int mixed = combo->findData(-1);
    // Loading can run again on the same box, as OnDefaults() does. Without this removal the entry
    // for several would stay after a value was decided, or appear twice while it is still
    // undecided.
    if (mixed >= 0) combo->removeItem(mixed);
    if (o.m_scanDirectionDefined) {
      combo->setCurrentIndex(combo->findData(o.m_scanDirection));
    } else {
      combo->insertItem(0, several, -1);
      combo->setCurrentIndex(0);
    }
  } else if (dx.IsSaving()) {
    if (check->checkState() == Qt::PartiallyChecked) {
      o.m_analysisSwitchDefined = false;
    } else {
      o.m_analysisSwitch = check->checkState() == Qt::Checked;
      o.m_analysisSwitchDefined = true;
    }
    const int data = combo->currentData().toInt();
    // The record keeps its old direction number here, but with the flag down ApplyToDefinitions()
    // does not use it.
    if (data == -1) {
      o.m_scanDirectionDefined = false;
    } else {
      o.m_scanDirection = data;
      o.m_scanDirectionDefined = true;
    }
  }
  // Loading fills the four fields whatever the switch says; the other passes read them only while
  // the box is fully checked. Text left in the disabled fields therefore cannot refuse the dialog,
  // and the record's values stay as they were.
  if (dx.IsLoading() || check->checkState() == Qt::Checked) {
    ExchangeValue(dx, IDC_VALUE1, o.m_value1, o.m_value1Defined);
    ExchangeValue(dx, IDC_VALUE2, o.m_value2, o.m_value2Defined);
    ExchangeValue(dx, IDC_VALUE3, o.m_value3, o.m_value3Defined);
    ExchangeValue(dx, IDC_VALUE4, o.m_value4, o.m_value4Defined);
  }
}

void CAdvancedRecognitionOptionsDialog::DoUpdateUI() {
  auto* check = qobject_cast<QCheckBox*>(GetDlgItem(IDC_ANALYSIS_SWITCH));
  // An undecided box counts as not on, in line with ApplyToDefinitions(), which writes the four
  // values only when the switch is decided and on.
  const bool on = check && check->checkState() == Qt::Checked;
  for (Wex::UINT id : {IDC_VALUE1, IDC_VALUE2, IDC_VALUE3, IDC_VALUE4})
    if (Wex::HWND edit = GetDlgItem(id)) edit->setEnabled(on);
}

void CAdvancedRecognitionOptionsDialog::OnDefaults() {
  // The controls show the defaults; the record takes them only when the dialog is confirmed.
  const CAdvancedRecognitionOptions kept = *m_options;
  m_options->LoadDefaults();
  // The load reads from the record m_options points to, so the defaults must sit there for the
  // length of this call.
  LoadData();
  *m_options = kept;
  // The defaults may have changed the check box, on which the enabled state of the four fields
  // depends.
  DoUpdateUI();
}

// ---------------------------------------------------------------------------------------------- the page

void RegisterDocumentTemplateRecognitionPage() {
  const Qel::CUnicodeString name = "Pellomar.Shell.DocumentTemplateRecognitionPage";
  // The check keeps a repeated call from registering the name twice.
  if (!Qel::IsRegisteredClassName(name))
    Qel::RegisterCreateObjectFunction(name,
                                      [] { return static_cast<Qel::IObject*>(new CDocumentTemplateRecognitionPage); });
}

WEX_MESSAGE_MAP(CDocumentTemplateRecognitionPage, CSettingsItemPage<IDocumentTemplate>,
                {Wex::MapControl(Wex::BN_CLICKED, CDocumentTemplateRecognitionPage::IDC_ADVANCED,
                                 &CDocumentTemplateRecognitionPage::OnAdvanced),
                 Wex::MapControl(Wex::BN_CLICKED, CDocumentTemplateRecognitionPage::IDC_ALL_LANGUAGES,
                                 &CDocumentTemplateRecognitionPage::OnAllLanguages)})

namespace {

// Whether the list shows that very language (a language it lacks leaves another entry selected).
bool SelectedLanguageIs(const CLocalesComboBox& list, Linvo::TLanguageId wanted) {
  if (!list.HasSelection()) return false;
  bool single = false;
  Linvo::TLanguageId id = 0;
  list.GetSelection(id, single);
  // The flag is tested as well as the id, so an entry that stands for no single language does not
  // match, whatever number id then holds.
  return single && id == wanted;
}

}  // namespace

CDocumentTemplateRecognitionPage::CDocumentTemplateRecognitionPage()
    : CSettingsItemPage<IDocumentTemplate>("IDD_SH_PROP_DOCUMENT_TEMPLATE_RECOGNITION") {}

CDocumentTemplateRecognitionPage::~CDocumentTemplateRecognitionPage() = default;

// The pointers are borrowed from the page's edited objects, so the result is meant for immediate
// use and must not outlive them.
CAdvancedRecognitionOptions::CDefinitions CDocumentTemplateRecognitionPage::Definitions() const {
  CAdvancedRecognitionOptions::CDefinitions definitions;
  for (const Qel::CPtr<IDocumentTemplate>& definition : GetEditedObjects()) definitions.push_back(definition.Get());
  return definitions;
}

Qel::CPtr<IRecognitionLanguages> CDocumentTemplateRecognitionPage::Languages() {
  // Built on first use and then kept, so that filling the list and checking handprint support ask
  // the same object.
  if (m_languages) return m_languages;
  // Every language the language library knows; the list then shows those the installed recognition reads.
  Qel::CArray<Qel::CPtr<ILanguage>> all;
  for (Linvo::TLanguageId id : Linvo::Languages::GetValidIds())
    all.Add(Qel::CPtr<ILanguage>(CreateSimpleLanguage(Linvo::Languages::GetDisplayName(id), id).Get()));
  m_languages = CreateRecognitionLanguages(all);
  return m_languages;
}

// Returns 0 when there is no single language: a definition reading 7 and 9 gives 0, as does one
// with an empty list, while one reading just 7 gives 7.
uint16_t CDocumentTemplateRecognitionPage::LanguageOf(IDocumentTemplate* definition) {
  const Qel::CArray<uint16_t> languages = definition->GetRecognitionLanguages();
  return languages.GetSize() == 1 ? languages[0] : 0;
}

void CDocumentTemplateRecognitionPage::LoadFromObjects() {
  const auto& definitions = GetEditedObjects();
  if (definitions.IsEmpty()) Qel::GenerateInternalError();
  m_options.LoadFromDefinitions(Definitions());
  bool first = true;
  for (const Qel::CPtr<IDocumentTemplate>& definition : definitions) {
    const CDefinitionSettings s = GetDefinitionSettings(definition.Get());
    const uint16_t language = LanguageOf(definition.Get());
    const int style = HandprintStyleIndex(s.handprintStyle);
    const bool switches[3] = {s.switchA, s.switchB, s.switchC};
    // Handprint is stored as a special value of the text type. It is split here into a yes-or-no
    // answer and a printed type, and Apply() joins the two again.
    const bool handprinted = s.textType == kHandprintedTextType;
    if (first) {
      m_languageId = language;
      // A definition read in several languages, or in none, shows no language; it stays so unless changed.
      m_languageDefined = language != 0;
      m_writingStyle = style;
      m_writingStyleDefined = true;
      for (int i = 0; i < 3; ++i) {
        m_switches[i] = switches[i];
        m_switchesDefined[i] = true;
      }
      m_handprinted = handprinted;
      m_handprintedDefined = true;
      // The handprint value is not a printed type, so a handprinted first definition gives 0 as
      // the reference.
      m_textType = handprinted ? 0 : s.textType;
      m_textTypeDefined = true;
      first = false;
      continue;
    }
    // Two definitions without a single language both give 0 and pass this comparison, but the
    // first of them has already lowered the flag.
    if (language != m_languageId) m_languageDefined = false;
    if (style != m_writingStyle) m_writingStyleDefined = false;
    for (int i = 0; i < 3; ++i)
      if (switches[i] != m_switches[i]) m_switchesDefined[i] = false;
    if (handprinted != m_handprinted) m_handprintedDefined = false;
    // A later handprinted definition has no printed type to compare. After a first definition of
    // type 2 it leaves the type agreed at 2, and only m_handprintedDefined falls.
    if (!handprinted && s.textType != m_textType) m_textTypeDefined = false;
  }
}

bool CDocumentTemplateRecognitionPage::OnInitDialog() {
  m_allLanguages = Qel::CCacheSetup<bool>("Shell\\Languages", "FullLocaleList", false).Get();
  CheckDlgButton(IDC_ALL_LANGUAGES, m_allLanguages ? 1 : 0);
  m_commit = std::make_unique<CDefinitionCommitSet>();
  // Apply() later commits through this same set. The second argument is false on a read-only page.
  m_commit->Take(GetEditedObjects(), !IsReadOnly());
  // The list object must exist and be filled before the first load, because DoDataExchange() and
  // ShowNoLanguage() work through it.
  m_languageList = std::make_unique<CLocalesComboBox>();
  if (!m_languageList->SubclassDlgItem(IDC_LANGUAGE, this)) Qel::GenerateInternalError();
  m_languageList->FillLanguages(Languages());
  m_languageList->FillItems(m_allLanguages);
  auto* types = qobject_cast<QComboBox*>(GetDlgItem(IDC_TEXT_TYPE));
  auto* styles = qobject_cast<QComboBox*>(GetDlgItem(IDC_WRITING_STYLE));
  if (!types || !styles) Qel::GenerateInternalError();
  types->clear();
  for (const auto& [value, key] : kPrintedTextTypes) types->addItem(Qel::GetMessageText(key).Q(), qlonglong(value));
  styles->clear();
  const std::vector<CHandprintStyle>& table = GetHandprintStyles();
  // The item data is the index in the style table, not the style value. LoadFromObjects() and
  // Apply() use the same index, so all three depend on one table order.
  for (size_t i = 0; i < table.size(); ++i) styles->addItem(Qel::GetMessageText(table[i].nameKey).Q(), qlonglong(i));
  return CSettingsItemPage<IDocumentTemplate>::OnInitDialog();
}

void CDocumentTemplateRecognitionPage::ShowNoLanguage() {
  m_languageList->SetSelection(0, false);
  auto* combo = qobject_cast<QComboBox*>(m_languageList->GetSafeHwnd());
  const int special = m_languageList->FindItemData(MultipleSelectionItemData);
  // With a single definition there is nothing to disagree, so the entry for several is renamed to
  // say that there is no language. With two or more it keeps its usual text.
  if (combo && special >= 0 && GetEditedObjects().GetSize() == 1)
    combo->setItemText(special, Qel::GetMessageText("MSG_SH_NO_LANGUAGE").Q());
}

void CDocumentTemplateRecognitionPage::DoDataExchange(Wex::CDataExchange& dx) {
  if (dx.IsLoading()) {
    // A local copy, so m_languageDefined stays true for a language the list lacks: validation
    // still checks that language for handprint, and Apply() finds it unchanged.
    bool known = m_languageDefined;
    if (known) {
      m_languageList->SelectLanguage(m_languageId);
      known = SelectedLanguageIs(*m_languageList, m_languageId);
    }
    // A language the project lacks stays as it is, shown as none.
    if (!known) ShowNoLanguage();
  } else if (dx.IsSaving() && m_languageList->HasSelection()) {
    bool single = false;
    uint16_t id = m_languageId;
    Linvo::TLanguageId chosen = id;
    m_languageList->GetSelection(chosen, single);
    // An entry that is no single language leaves both members as they were loaded, so showing none
    // does not by itself erase a definition's languages.
    if (single) {
      m_languageId = chosen;
      m_languageDefined = true;
    }
  }
  ExchangeMultiListData(dx, IDC_WRITING_STYLE, m_writingStyle, m_writingStyleDefined);
  ExchangeMultiCheck(dx, IDC_SWITCH_A, m_switches[0], m_switchesDefined[0]);
  ExchangeMultiCheck(dx, IDC_SWITCH_B, m_switches[1], m_switchesDefined[1]);
  ExchangeMultiCheck(dx, IDC_SWITCH_C, m_switches[2], m_switchesDefined[2]);
  ExchangeMultiRadioBool(dx, IDC_HANDPRINTED_YES, IDC_HANDPRINTED_NO, m_handprinted, m_handprintedDefined);
  ExchangeMultiListData(dx, IDC_TEXT_TYPE, m_textType, m_textTypeDefined);
  // The check below joins two controls, the handprint answer and the language, and matters only
  // when handprint is chosen. Passes that do not validate end here.
  if (!dx.IsValidating() || !IsDlgButtonChecked(IDC_HANDPRINTED_YES)) return;
  // The choice in the list is read into local copies, since validating must not change the
  // members; SaveData() stores it afterwards.
  bool defined = m_languageDefined;
  uint16_t id = m_languageId;
  if (m_languageList->HasSelection()) {
    bool single = false;
    Linvo::TLanguageId chosen = id;
    m_languageList->GetSelection(chosen, single);
    if (single) {
      id = chosen;
      defined = true;
    }
  }
  const auto refuse = [&](uint16_t language) {
    dx.Fail(IDC_LANGUAGE, Qel::CMessage("MSG_SH_HANDPRINTED_IS_NOT_SUPPORTED",
                                        Qel::CUnicodeString(Linvo::Languages::GetDisplayName(language))));
  };
  // A decided language goes to all the definitions, so one check is enough.
  if (defined) {
    if (!Languages()->SupportsHandprint(id)) refuse(id);
    return;
  }
  // With no decided language each definition keeps its own, so each is checked by itself. A result
  // of 0 names no single language and is skipped.
  for (const Qel::CPtr<IDocumentTemplate>& definition : GetEditedObjects()) {
    const uint16_t language = LanguageOf(definition.Get());
    if (language && !Languages()->SupportsHandprint(language)) refuse(language);
  }
}

void CDocumentTemplateRecognitionPage::DoUpdateUI() {
  const bool editable = !IsReadOnly();
  for (Wex::UINT id : {IDC_GROUP_1, IDC_GROUP_2})
    if (Wex::HWND control = GetDlgItem(id)) control->setEnabled(editable);
  // While the handprint answer is undecided neither button is checked, so the text types and the
  // writing styles are both disabled.
  if (Wex::HWND types = GetDlgItem(IDC_TEXT_TYPE))
    types->setEnabled(editable && IsDlgButtonChecked(IDC_HANDPRINTED_NO));
  if (Wex::HWND styles = GetDlgItem(IDC_WRITING_STYLE))
    styles->setEnabled(editable && IsDlgButtonChecked(IDC_HANDPRINTED_YES));
}

void CDocumentTemplateRecognitionPage::OnAllLanguages() {
  // The member is flipped first and the box is set from it, so the member decides what the list is
  // filled with.
  m_allLanguages = !m_allLanguages;
  CheckDlgButton(IDC_ALL_LANGUAGES, m_allLanguages ? 1 : 0);
  bool single = false;
  Linvo::TLanguageId id = m_languageId;
  // The choice is read before FillItems() rebuilds the list and is selected again afterwards. If
  // the shorter list lacks it, or no single language was chosen, the entry for no language is
  // shown.
  if (m_languageList->HasSelection()) m_languageList->GetSelection(id, single);
  m_languageList->FillItems(m_allLanguages);
  if (single) m_languageList->SelectLanguage(id);
  if (!single || !SelectedLanguageIs(*m_languageList, id)) ShowNoLanguage();
}

bool CDocumentTemplateRecognitionPage::Apply() {
  if (!ValidateData() || !SaveData()) return false;
  const auto& definitions = GetEditedObjects();
  try {
    const Wex::CWaitCursor wait(Qel::GetMessageText("MSG_SH_DOCUMENT_TEMPLATE_UPDATE"));
    // Runs before the first definition is changed, so a refusal here leaves them all as they were.
    RefuseLockedElsewhere(definitions);
    for (const Qel::CPtr<IDocumentTemplate>& definition : definitions) {
      // A definition that already reads just this language is skipped. One reading 7 and 9 gives 0
      // here, so choosing 7 replaces its list with 7 alone.
      if (m_languageDefined && LanguageOf(definition.Get()) != m_languageId) {
        Qel::CArray<uint16_t> languages;
        languages.Add(m_languageId);
        definition->SetRecognitionLanguages(languages);
      }
      // Read anew for each definition, so a setting whose flag is down is written back with this
      // definition's own value.
      CDefinitionSettings settings = GetDefinitionSettings(definition.Get());
      // A definition whose style already maps to the chosen index keeps its exact stored value.
      if (m_writingStyleDefined && HandprintStyleIndex(settings.handprintStyle) != int(m_writingStyle))
        settings.handprintStyle = GetHandprintStyles().at(size_t(m_writingStyle)).value;
      if (m_switchesDefined[0]) settings.switchA = m_switches[0];
      if (m_switchesDefined[1]) settings.switchB = m_switches[1];
      if (m_switchesDefined[2]) settings.switchC = m_switches[2];
      // An undecided handprint answer passes both of these lines, so the stored text type stays
      // even when m_textTypeDefined is true.
      if (m_handprintedDefined && m_handprinted) settings.textType = kHandprintedTextType;
      if (m_handprintedDefined && !m_handprinted && m_textTypeDefined) settings.textType = int(m_textType);
      SetDefinitionSettings(definition.Get(), settings);
    }
    m_options.ApplyToDefinitions(Definitions());
    // The commit comes last, once the settings and the analysis options of all the definitions are
    // written; an exception before it skips it.
    m_commit->Commit();
  } catch (const Qel::CInternalError&) {
    // Internal errors go on to the caller, while other engine exceptions become a warning and a
    // false result.
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    return false;
  }
  return true;
}

void CDocumentTemplateRecognitionPage::OnAdvanced() {
  // The dialog saves straight into m_options. Comparing with this copy leaves the page unmodified
  // when the user confirms without changing anything; the definitions themselves wait for Apply().
  const CAdvancedRecognitionOptions before = m_options;
  CAdvancedRecognitionOptionsDialog dialog(GetSafeHwnd(), &m_options);
  if (dialog.DoModal() == Qel::IDOK && before != m_options) SetModified(true);
}
