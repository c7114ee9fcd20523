/*
 * Lets the user edit how fields are verified: whether they are at all, the group and field
 * verification with their modes, the character set of the group verification, and the
 * highlighting. The load merges the settings of the selected fields into members with flags for
 * the values they share, and Apply writes the shared ones back. Two stored values are split for
 * the controls and joined again on writing: a verification mode, where 0 means off, becomes a box
 * and a pair of radios, and a highlight value becomes a mode and a level. Between load and save,
 * the enabling of controls follows the boxes and radios themselves, not the members.
 */
#include "Dialogs/SettingsPages/FieldVerificationPage.h"

#include "Dialogs/Common/CharacterSetDialog.h"
#include "Dialogs/Settings/RecognitionPageTemplates.h"
#include "EngineFieldSettings.h"
#include "EngineTextRecognition.h"

#include "QelError.h"
#include "QelMessage.h"
#include "WexApp.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QWidget>
#include <algorithm>
#include <vector>

using namespace FormsController;
using namespace Wex;

namespace {

inline constexpr const char* VerificationPageName = "Pellomar.Shell.TemplateFieldVerificationPage";

struct CLevelEntry {
  int level;
  const char* key;
};
// The list shows the levels in this order, but an entry is found by the level stored with it, so
// the order can change without touching saved values.
const CLevelEntry LevelEntries[] = {
    {HM_Scanty, "MSG_SH_HILITE_SCANTY"},
    {HM_Standard, "MSG_SH_HILITE_STANDARD"},
    {HM_Thorough, "MSG_SH_HILITE_THOROUGH"},
};

// MapToVerifiedField has already turned away fields without settings, so a missing one at this
// point is an internal error.
Qel::CPtr<ITemplateNodeSettings> VerificationSettingsOf(ITemplateNode* field) {
  Qel::CPtr<ITemplateNodeSettings> settings = GetTemplateNodeSettings(field);
  if (!settings) Qel::GenerateInternalError();
  return settings;
}

// The field's highlight value; -1 for a field that is not read as text.
int HighlightValueOf(ITemplateNode* field) {
  // The -1 travels on as the highlight mode, and Apply takes it as a sign to write no highlight.
  const Qel::CPtr<ITextRecognitionParams> params = GetTextRecognitionParams(field);
  return params ? params->GetHighlightMode() : -1;
}
// Every level counts as highlighting by level.
int HighlightModeOf(int value) { return value == HM_Scanty || value == HM_Thorough ? int(HM_Standard) : value; }

// A partly checked box counts as off, and so does a missing one.
bool IsVerificationBoxChecked(const CWindow& page, UINT id) {
  auto* box = qobject_cast<QCheckBox*>(page.GetDlgItem(id));
  return box && box->checkState() == Qt::Checked;
}
bool IsVerificationRadioChecked(const CWindow& page, UINT id) {
  auto* button = qobject_cast<QAbstractButton*>(page.GetDlgItem(id));
  return button && button->isChecked();
}

}  // namespace

// Calling this again is harmless, as the name is registered only once.
void RegisterFieldVerificationPage() {
  if (!Qel::IsRegisteredClassName(VerificationPageName))
    Qel::RegisterCreateObjectFunction(VerificationPageName,
                                      [] { return static_cast<Qel::IObject*>(new CTemplateFieldVerificationPage); });
}

// A check mark inside a group is kept as it is here; MapToVerifiedField is what replaces it by its
// group.
Qel::CPtr<ITemplateNode> CTemplateFieldSettingsPage::MapToField(Qel::IObject* selected) {
  Qel::CPtr<ITemplateNode> field = FieldOfSelectedObject(selected);
  if (!field || field->GetType() == TNT_Section || field->GetType() == TNT_Document) return {};
  return field;
}

// Choosing no highlighting or highlighting by level first adjusts other controls and then
// refreshes the page. The remaining boxes and radios need the refresh alone.
WEX_MESSAGE_MAP(
    CTemplateFieldVerificationPage, CTemplateFieldSettingsPage,
    {MapControl(BN_CLICKED, CTemplateFieldVerificationPage::IDC_HIGHLIGHT_NONE,
                &CTemplateFieldVerificationPage::OnHighlightNone),
     MapControl(BN_CLICKED, CTemplateFieldVerificationPage::IDC_HIGHLIGHT_LEVEL,
                &CTemplateFieldVerificationPage::OnHighlightLevel),
     MapControl(BN_CLICKED, CTemplateFieldVerificationPage::IDC_CHARSET_BUTTON,
                &CTemplateFieldVerificationPage::OnCharsetButton),
     // The sheet gives its pages no idle pass: the controls follow the boxes and radios at once.
     MapControl(BN_CLICKED, CTemplateFieldVerificationPage::IDC_VERIFY, &CTemplateFieldVerificationPage::DoUpdateUI),
     MapControl(BN_CLICKED, CTemplateFieldVerificationPage::IDC_HIGHLIGHT_ALL,
                &CTemplateFieldVerificationPage::DoUpdateUI),
     MapControl(BN_CLICKED, CTemplateFieldVerificationPage::IDC_GROUP, &CTemplateFieldVerificationPage::DoUpdateUI),
     MapControl(BN_CLICKED, CTemplateFieldVerificationPage::IDC_FIELD, &CTemplateFieldVerificationPage::DoUpdateUI),
     MapControl(BN_CLICKED, CTemplateFieldVerificationPage::IDC_DIGITS, &CTemplateFieldVerificationPage::DoUpdateUI),
     MapControl(BN_CLICKED, CTemplateFieldVerificationPage::IDC_OWN_SET, &CTemplateFieldVerificationPage::DoUpdateUI)})

CTemplateFieldVerificationPage::CTemplateFieldVerificationPage()
    : CTemplateFieldSettingsPage("IDD_SH_PROP_TEMPLATE_BLOCK_VERIFICATION") {}

Qel::CPtr<ITemplateNode> CTemplateFieldVerificationPage::MapToVerifiedField(Qel::IObject* selected) {
  Qel::CPtr<ITemplateNode> field = MapToField(selected);
  if (!field) return {};
  const Qel::CPtr<ITemplateNodeSettings> settings = GetTemplateNodeSettings(field.Get());
  // Service fields are left out even when their type could be verified.
  if (!settings || settings->GetUsageCode() == FUC_Service) return {};
  switch (field->GetType()) {
  case TNT_Text:
    // Only the plain text type is tested for recognition parameters. Numbers, dates and barcodes
    // pass without the test, so later code must still expect fields that have none.
    return GetTextRecognitionParams(field.Get()) ? field : Qel::CPtr<ITemplateNode>();
  case TNT_Number:
  case TNT_Date:
  case TNT_CheckmarkGroup:
  case TNT_Barcode:
    return field;
  case TNT_Checkmark:
    // The group is verified as one item, so any of its marks leads to it; a mark outside a group
    // stands for itself.
    if (Qel::CPtr<ITemplateNode> parent = field->GetParent(); parent && parent->GetType() == TNT_CheckmarkGroup)
      return parent;
    return field;
  default:
    return {};
  }
}

// Brings a character set into one form, so that sets can be compared as strings: 3113 and 31 both
// become 13.
Qel::CUnicodeString CTemplateFieldVerificationPage::SortedSet(const Qel::CUnicodeString& characters) {
  std::vector<char16_t> chars;
  for (QChar c : characters.Q()) chars.push_back(c.unicode());
  std::sort(chars.begin(), chars.end());
  // std::unique drops equal neighbours only, which is why the sort has to come first.
  chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
  QString sorted;
  for (char16_t c : chars) sorted.append(QChar(c));
  return Qel::CUnicodeString(sorted);
}

Qel::CPtr<Qel::IObject> CTemplateFieldVerificationPage::GetEditedObject(Qel::IObject* selected) {
  return Qel::CPtr<Qel::IObject>(MapToVerifiedField(selected).Get());
}

Qel::CPtr<Qel::IObject> CTemplateFieldVerificationPage::GetNotifySource(ITemplateNode* field) {
  return FieldNotifySource(field);
}

bool CTemplateFieldVerificationPage::OnInitDialog() {
  auto* levels = qobject_cast<QComboBox*>(GetDlgItem(IDC_LEVEL));
  if (!levels) Qel::GenerateInternalError();
  // The list is filled before the base class sets up the page, so that the entries exist when a
  // level is to be selected. Clearing it first avoids double entries if the dialog is set up
  // again.
  levels->clear();
  for (const CLevelEntry& entry : LevelEntries) levels->addItem(Qel::GetMessageText(entry.key).Q(), entry.level);
  return CTemplateFieldSettingsPage::OnInitDialog();
}

void CTemplateFieldVerificationPage::LoadFromObjects() {
  const Qel::CArray<Qel::CPtr<ITemplateNode>>& fields = GetEditedObjects();
  if (fields.IsEmpty()) Qel::GenerateInternalError();
  const auto isCheckmark = [](ITemplateNode* f) {
    return f->GetType() == TNT_Checkmark || f->GetType() == TNT_CheckmarkGroup;
  };
  ITemplateNode* first = fields[0].Get();
  const Qel::CPtr<ITemplateNodeSettings> s = VerificationSettingsOf(first);
  // A stored 2 gives a checked box and mode 2. A stored 0 gives an unchecked box, and its mode is
  // replaced after the loop, because the radios know only 1 and 2.
  m_groupMode = s->GetGroupVerificationMode();
  m_groupOn = m_groupMode != 0;
  m_fieldMode = s->GetFieldVerificationMode();
  m_fieldOn = m_fieldMode != 0;
  // One check mark or barcode in the selection is enough to set these, and they then restrict the
  // controls for the whole selection.
  m_hasCheckmark = isCheckmark(first);
  m_hasBarcode = first->GetType() == TNT_Barcode;
  m_charset = SortedSet(s->GetGroupVerificationCharset());
  const int value = HighlightValueOf(first);
  // A field at HM_Thorough loads as mode HM_Standard with level HM_Thorough; one at HM_All loads
  // as mode HM_All with level -1, meaning no level.
  m_highlightMode = HighlightModeOf(value);
  m_level = m_highlightMode == HM_Standard ? value : -1;
  m_verify = s->GetVerify();
  m_verifyDefined = m_groupOnDefined = m_groupModeDefined = m_fieldOnDefined = m_fieldModeDefined = m_charsetDefined =
      m_highlightModeDefined = m_levelDefined = true;
  for (int i = 1; i < fields.GetSize(); ++i) {
    ITemplateNode* field = fields[i].Get();
    const Qel::CPtr<ITemplateNodeSettings> other = VerificationSettingsOf(field);
    if (isCheckmark(field)) m_hasCheckmark = true;
    if (field->GetType() == TNT_Barcode) m_hasBarcode = true;
    // The set is emptied at the first difference, so the flag is tested first and later fields are
    // not compared with the emptied one.
    if (m_charsetDefined && SortedSet(other->GetGroupVerificationCharset()) != m_charset) {
      m_charsetDefined = false;
      m_charset = {};
    }
    // Box and radios come from one stored mode and so become undefined together. The comparison
    // uses the stored values, because m_groupMode may stand for something else after the loop.
    if (other->GetGroupVerificationMode() != s->GetGroupVerificationMode())
      m_groupModeDefined = m_groupOnDefined = false;
    if (other->GetFieldVerificationMode() != s->GetFieldVerificationMode())
      m_fieldModeDefined = m_fieldOnDefined = false;
    const int otherValue = HighlightValueOf(field);
    // Mode and level are compared apart: HM_Scanty and HM_Thorough agree on highlighting by level,
    // so the mode stays defined while the level does not.
    if (HighlightModeOf(otherValue) != m_highlightMode) m_highlightModeDefined = false;
    if (otherValue != value) m_levelDefined = false;
    if (HighlightModeOf(otherValue) != HM_Standard) m_level = -1;
    if (other->GetVerify() != m_verify) m_verifyDefined = false;
  }
  // Radios of a verification that is off still offer the mode it would take.
  const int defaultMode = m_highlightModeDefined && m_highlightMode == HM_None ? 2 : 1;
  // The default is 2 without highlighting, since DoUpdateUI disables the first modes then. A
  // stored 0 with HM_None thus shows mode 2 beside an unchecked box, and Apply still writes 0 as
  // long as the box stays off.
  if (m_groupMode == 0) m_groupMode = defaultMode;
  if (m_fieldMode == 0) m_fieldMode = defaultMode;
  // The character set controls are filled here because DoDataExchange only reads them, and that
  // needs an existing window. A set other than the digits, even an empty one, selects the radio
  // for an own set.
  if (m_charsetDefined && IsWindow()) {
    SetDlgItemText(IDC_CHARSET, m_charset);
    CheckDlgButton(IDC_DIGITS, m_charset == DigitsSet ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_OWN_SET, m_charset == DigitsSet ? BST_UNCHECKED : BST_CHECKED);
  } else if (IsWindow()) {
    // With neither radio checked a save leaves the set undefined, and each field keeps its own.
    SetDlgItemText(IDC_CHARSET, {});
    CheckDlgButton(IDC_DIGITS, BST_UNCHECKED);
    CheckDlgButton(IDC_OWN_SET, BST_UNCHECKED);
  }
}

void CTemplateFieldVerificationPage::DoDataExchange(CDataExchange& dx) {
  // Highlighting does not concern check marks and barcodes. DoUpdateUI and Apply make the same
  // test, and the three have to stay in step.
  if (!m_hasCheckmark && !m_hasBarcode) {
    ExchangeMultiRadio(dx,
                       {{IDC_HIGHLIGHT_NONE, HM_None}, {IDC_HIGHLIGHT_LEVEL, HM_Standard}, {IDC_HIGHLIGHT_ALL, HM_All}},
                       m_highlightMode, m_highlightModeDefined);
    // This relies on HM_Scanty and HM_Thorough being the lowest and highest of the level values;
    // -1 falls outside.
    const bool levelValue = m_level >= HM_Scanty && m_level <= HM_Thorough;
    if (dx.IsLoading() && m_levelDefined && !levelValue) {
      // No level: the list shows none.
      auto* levels = qobject_cast<QComboBox*>(dx.PrepareCtrl(IDC_LEVEL));
      if (!levels) Qel::GenerateInternalError();
      levels->setCurrentIndex(-1);
    } else if (dx.IsLoading() || (m_highlightModeDefined && m_highlightMode == HM_Standard)) {
      // Outside loading the level matters only while highlighting goes by level. The radios are
      // exchanged first so that a save tests the mode just chosen.
      ExchangeMultiListData(dx, IDC_LEVEL, m_level, m_levelDefined);
    }
  }
  ExchangeMultiCheck(dx, IDC_VERIFY, m_verify, m_verifyDefined);
  ExchangeMultiCheck(dx, IDC_GROUP, m_groupOn, m_groupOnDefined);
  ExchangeMultiCheck(dx, IDC_FIELD, m_fieldOn, m_fieldOnDefined);
  ExchangeMultiRadio(dx, {{IDC_GROUP_MODE1, 1}, {IDC_GROUP_MODE2, 2}}, m_groupMode, m_groupModeDefined);
  ExchangeMultiRadio(dx, {{IDC_FIELD_MODE1, 1}, {IDC_FIELD_MODE2, 2}}, m_fieldMode, m_fieldModeDefined);
  if (dx.IsLoading()) return;
  const bool own = IsVerificationRadioChecked(*this, IDC_OWN_SET);
  const Qel::CUnicodeString typed = SortedSet(GetDlgItemText(IDC_CHARSET));
  if (dx.IsValidating()) {
    // Only an own set can be empty, as the digits are a fixed one. Apply validates before it
    // saves, so the save below need not check again.
    if (own && typed.IsEmpty()) {
      dx.PrepareCtrl(IDC_CHARSET);
      dx.Fail(IDC_CHARSET, Qel::GetMessageText("MSG_SH_SYMBOLS_SET_CANT_BE_EMPTY"));
    }
    // Validation ends here so that the character set members change only on a save.
    return;
  }
  // The digits radio wins over whatever text the edit box holds.
  if (IsVerificationRadioChecked(*this, IDC_DIGITS)) {
    m_charset = DigitsSet;
    m_charsetDefined = true;
  } else if (own) {
    m_charset = typed;
    m_charsetDefined = true;
  }
}

void CTemplateFieldVerificationPage::DoUpdateUI() {
  CTemplateFieldSettingsPage::DoUpdateUI();
  if (IsReadOnly()) return;
  const auto enable = [this](UINT id, bool on) {
    if (QWidget* control = GetDlgItem(id)) control->setEnabled(on);
  };
  // The state is read from the controls because this runs on clicks, before a save has brought the
  // members up to date.
  const bool v = IsVerificationBoxChecked(*this, IDC_VERIFY), g = IsVerificationBoxChecked(*this, IDC_GROUP);
  const bool cm = m_hasCheckmark, bc = m_hasBarcode;
  const bool highlight = v && !cm && !bc;
  for (UINT id : {UINT(IDC_HIGHLIGHT_NONE), UINT(IDC_HIGHLIGHT_LEVEL), UINT(IDC_HIGHLIGHT_ALL)}) enable(id, highlight);
  enable(IDC_LEVEL, highlight && IsVerificationRadioChecked(*this, IDC_HIGHLIGHT_LEVEL));
  // Without highlighting the first modes have nothing to show the operator.
  const bool highlightingAvailable = cm || bc || !IsVerificationRadioChecked(*this, IDC_HIGHLIGHT_NONE);
  // Barcodes take no group verification and check marks no field verification, so a selection
  // holding both kinds offers neither. For a text field with both boxes checked and no
  // highlighting, only the second mode of each pair is enabled.
  enable(IDC_GROUP, v && !bc);
  enable(IDC_GROUP_MODE2, v && !bc && g);
  enable(IDC_GROUP_MODE1, v && !bc && g && highlightingAvailable);
  const bool f = IsVerificationBoxChecked(*this, IDC_FIELD);
  enable(IDC_FIELD, v && !cm);
  enable(IDC_FIELD_MODE2, v && !cm && f);
  enable(IDC_FIELD_MODE1, v && !cm && f && highlightingAvailable);
  const bool charset = v && g && !cm;
  for (UINT id : {UINT(IDC_DIGITS), UINT(IDC_OWN_SET), UINT(IDC_CHARSET_LABEL)}) enable(id, charset);
  // The text and its button are of use only for an own set; with the digits chosen they stay
  // disabled.
  enable(IDC_CHARSET, charset && IsVerificationRadioChecked(*this, IDC_OWN_SET));
  enable(IDC_CHARSET_BUTTON, charset && IsVerificationRadioChecked(*this, IDC_OWN_SET));
}

// The first modes are about to be disabled, so the choice moves to the second ones beforehand;
// otherwise a disabled radio could stay chosen. Both pairs are set even while their boxes are off.
void CTemplateFieldVerificationPage::OnHighlightNone() {
  CheckDlgButton(IDC_GROUP_MODE2, BST_CHECKED);
  CheckDlgButton(IDC_FIELD_MODE2, BST_CHECKED);
  CheckDlgButton(IDC_GROUP_MODE1, BST_UNCHECKED);
  CheckDlgButton(IDC_FIELD_MODE1, BST_UNCHECKED);
  DoUpdateUI();
}

void CTemplateFieldVerificationPage::OnHighlightLevel() {
  // Fields that so far had no level get the standard one, so that the list is not left without a
  // selection. Where the levels differ, the list is left as it is.
  if (m_levelDefined && m_level == -1) {
    m_level = HM_Standard;
    auto* levels = qobject_cast<QComboBox*>(GetDlgItem(IDC_LEVEL));
    if (!levels) Qel::GenerateInternalError();
    levels->setCurrentIndex(levels->findData(HM_Standard));
  }
  DoUpdateUI();
}

void CTemplateFieldVerificationPage::OnCharsetButton() {
  CSymbolsDlg dialog;
  dialog.SetCaption(Qel::GetMessageText("MSG_SH_GROUP_VERIFICATION_CHARSET"));
  dialog.SetLetters(SortedSet(GetDlgItemText(IDC_CHARSET)));
  dialog.Create(GetSafeHwnd());
  // Cancelling leaves the text alone. After OK the page is marked as changed explicitly, since the
  // text is set by code and not typed.
  if (dialog.DoModal() == Qel::IDOK) {
    SetDlgItemText(IDC_CHARSET, dialog.GetLetters());
    SetModified(true);
  }
  if (QWidget* button = GetDlgItem(IDC_CHARSET_BUTTON)) button->setFocus();
}

bool CTemplateFieldVerificationPage::Apply() {
  const Qel::CArray<Qel::CPtr<ITemplateNode>>& fields = GetEditedObjects();
  if (fields.IsEmpty()) return true;
  // Nothing is written to a field until the whole page has been validated and saved into the
  // members.
  if (!ValidateData() || !SaveData()) return false;
  const CWaitCursor wait(Qel::GetMessageText("MSG_SH_TEMPLATE_BLOCK_SAVE"));
  try {
    for (const Qel::CPtr<ITemplateNode>& field : fields) {
      const Qel::CPtr<ITemplateNodeSettings> s = VerificationSettingsOf(field.Get());
      // An unchecked box writes 0 whatever the radios show; a checked one writes the chosen mode.
      // Both flags are needed, because the stored number joins the two.
      if (m_fieldOnDefined && m_fieldModeDefined) s->SetFieldVerificationMode(m_fieldOn ? m_fieldMode : 0);
      if (m_groupOnDefined && m_groupModeDefined) s->SetGroupVerificationMode(m_groupOn ? m_groupMode : 0);
      if (m_highlightModeDefined && m_highlightMode != -1 && !m_hasCheckmark && !m_hasBarcode) {
        // Only fields read as text carry a highlight.
        if (Qel::CPtr<ITextRecognitionParams> params = GetTextRecognitionParams(field.Get())) {
          // By-level highlighting is stored as the level itself, so HM_Scanty is written for a
          // scanty level. Without a common level nothing is written and the fields keep their own.
          if (m_highlightMode != HM_Standard)
            params->SetHighlightMode(m_highlightMode);
          else if (m_levelDefined && m_level != -1)
            params->SetHighlightMode(int(m_level));
        }
      }
      // An empty set is not written, so a field keeps the characters it had.
      if (m_charsetDefined && !m_charset.IsEmpty()) s->SetGroupVerificationCharset(m_charset);
      if (m_verifyDefined) s->SetVerify(m_verify);
    }
    return true;
  } catch (const Qel::CInternalError&) {
    // Internal errors are passed on, while other engine exceptions are shown as a warning and make
    // Apply fail. Fields handled before the exception are not set back here.
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    return false;
  }
}
