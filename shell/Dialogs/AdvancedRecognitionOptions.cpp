/*
 * Edits the page analysis settings of one or several document templates together. A record holds
 * each setting beside a flag that says whether it is defined, which after loading means the same
 * in all the templates. The property page owns the record: it loads it from the edited templates,
 * lends it to the dialog by pointer, and writes it back when the page is applied. Only defined
 * settings are written, so a setting that differs between templates survives unless the user gives
 * it one value.
 */
#include "Dialogs/AdvancedRecognitionOptions.h"

#include "EnginePageAnalysis.h"
#include "QelError.h"
#include "QelMessage.h"

#include <QCheckBox>
#include <QComboBox>

using namespace FormsController;
using FormLayout::IPageAnalysisParams;

// ---------------------------------------------------------------------------------------------- the record

bool CAdvancedRecognitionOptions::operator==(const CAdvancedRecognitionOptions& o) const {
  // Values count even where their flag is false, so two records that both leave a setting
  // undefined can still be unequal.
  return m_analysisSwitch == o.m_analysisSwitch && m_analysisSwitchDefined == o.m_analysisSwitchDefined &&
         m_scanDirection == o.m_scanDirection && m_scanDirectionDefined == o.m_scanDirectionDefined &&
         m_value1 == o.m_value1 && m_value1Defined == o.m_value1Defined && m_value2 == o.m_value2 &&
         m_value2Defined == o.m_value2Defined && m_value3 == o.m_value3 && m_value3Defined == o.m_value3Defined &&
         m_value4 == o.m_value4 && m_value4Defined == o.m_value4Defined;
}

namespace {

// Takes over one parameter object whole and marks every setting as defined. The scan direction
// becomes 0 for vertical and 1 for horizontal, the same numbers the dialog's combo box carries as
// item data.
void AroFill(CAdvancedRecognitionOptions& options, const IPageAnalysisParams& params) {
  options.m_analysisSwitch = params.GetAnalysisSwitch();
  options.m_scanDirection = params.IsScanDirectionVertical() ? 0 : 1;
  options.m_value1 = params.GetAnalysisValue1();
  options.m_value2 = params.GetAnalysisValue2();
  options.m_value3 = params.GetAnalysisValue3();
  options.m_value4 = params.GetAnalysisValue4();
  options.m_analysisSwitchDefined = options.m_scanDirectionDefined = options.m_value1Defined =
      options.m_value2Defined = options.m_value3Defined = options.m_value4Defined = true;
}

}  // namespace

void CAdvancedRecognitionOptions::LoadFromDefinitions(const CDefinitions& definitions) {
  if (definitions.empty()) Qel::GenerateInternalError();
  bool first = true;
  // The first template supplies the values and the others can only clear flags. With 5, 7 and 5
  // for one value, the second template clears the flag, the third matches but does not set it
  // again, and the record keeps 5 as undefined.
  for (IDocumentTemplate* definition : definitions) {
    if (!definition) Qel::GenerateInternalError();
    const Qel::CPtr<IPageAnalysisParams> params = GetPageAnalysisParams(definition);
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
  // With nothing defined there is nothing to write, so no template is given new parameters.
  if (!m_analysisSwitchDefined && !m_scanDirectionDefined && !m_value1Defined && !m_value2Defined &&
      !m_value3Defined && !m_value4Defined)
    return;
  for (IDocumentTemplate* definition : definitions) {
    if (!definition) Qel::GenerateInternalError();
    // The changes go into a duplicate, which is then handed to the template as a whole; the
    // settings this record does not cover are carried along in it.
    const Qel::CPtr<IPageAnalysisParams> params = Qel::Duplicate(GetPageAnalysisParams(definition));
    if (m_analysisSwitchDefined) {
      // Loading reads only the first of the three switches, but all three are written, so they
      // agree afterwards.
      params->SetAnalysisSwitch(m_analysisSwitch);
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
  // The defaults are whatever a newly created parameter object holds; no default numbers are kept
  // here.
  const Qel::CPtr<IPageAnalysisParams> params =
      Qel::CreateObject<IPageAnalysisParams>(FormLayout::PageAnalysisParamsClassName);
  if (!params) Qel::GenerateInternalError();
  AroFill(*this, *params);
}

// ---------------------------------------------------------------------------------------------- the dialog

WEX_MESSAGE_MAP(CAdvancedRecognitionOptionsDialog, Wex::CDialog,
                {Wex::MapControl(Wex::BN_CLICKED, CAdvancedRecognitionOptionsDialog::IDC_DEFAULTS,
                                 &CAdvancedRecognitionOptionsDialog::OnDefaults)})

CAdvancedRecognitionOptionsDialog::CAdvancedRecognitionOptionsDialog(Wex::HWND parent,
                                                                     CAdvancedRecognitionOptions* options)
    : CDialog("IDD_SH_OPTIONS_RECOGNITION_ADVANCED"), m_parent(parent), m_options(options) {
  // The record stays the caller's and must outlive the dialog, which reads and writes it through
  // this pointer.
  if (!m_options) Qel::GenerateInternalError();
}

bool CAdvancedRecognitionOptionsDialog::OnInitDialog() {
  auto* combo = qobject_cast<QComboBox*>(GetDlgItem(IDC_SCAN_DIRECTION));
  if (!combo) Qel::GenerateInternalError();
  // Both items are added before the base class runs, because loading selects the direction by
  // looking up its item data.
  combo->addItem(Qel::GetMessageText("MSG_SCAN_DIRECTION_VERTICAL").Q(), 0);
  combo->addItem(Qel::GetMessageText("MSG_SCAN_DIRECTION_HORIZONTAL").Q(), 1);
  return CDialog::OnInitDialog();
}

// Moves one number between its edit field and the record. Loading shows the number, or the text
// for several values when it is undefined; the other passes check the entry, and only saving
// stores it.
void CAdvancedRecognitionOptionsDialog::ExchangeValue(Wex::CDataExchange& dx, Wex::UINT id, int& value,
                                                      bool& defined) {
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
  // Both ends are allowed: 0 and the maximum itself pass.
  if (parsed < 0 || parsed > FormLayout::MaxPageAnalysisValue)
    dx.Fail(id, Qel::CMessage(Wex::MSG_WEX_INT_RANGE, Qel::CUnicodeString::FromInt(0),
                              Qel::CUnicodeString::FromInt(FormLayout::MaxPageAnalysisValue)));
  // A pass that neither loads nor saves ends here: the entry has been checked and the record is
  // untouched.
  if (!dx.IsSaving()) return;
  value = parsed;
  // A typed number settles a value that differed, so applying can write it to all the templates.
  defined = true;
}

void CAdvancedRecognitionOptionsDialog::DoDataExchange(Wex::CDataExchange& dx) {
  CAdvancedRecognitionOptions& o = *m_options;
  auto* check = qobject_cast<QCheckBox*>(GetDlgItem(IDC_ANALYSIS_SWITCH));
  auto* combo = qobject_cast<QComboBox*>(GetDlgItem(IDC_SCAN_DIRECTION));
  if (!check || !combo) Qel::GenerateInternalError();
  const QString several = Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION).Q();
  if (dx.IsLoading()) {
    // The third state is offered only while the templates differ, as the way to leave their
    // switches alone.
    check->setTristate(!o.m_analysisSwitchDefined);
    check->setCheckState(!o.m_analysisSwitchDefined ? Qt::PartiallyChecked
                                                    : o.m_analysisSwitch ? Qt::Checked : Qt::Unchecked);
    // The entry of several is there only while the definitions differ.
    const int mixed = combo->findData(-1);
    // Loading can happen again, as OnDefaults does, so an entry left from the last time is taken
    // out before another may be added.
    if (mixed >= 0) combo->removeItem(mixed);
    if (o.m_scanDirectionDefined) {
      combo->setCurrentIndex(combo->findData(o.m_scanDirection));
    } else {
      // Inserting at the front moves the other items down, which does no harm because the
      // direction is read from the item data and not from the index.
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
    if (data == -1) {
      o.m_scanDirectionDefined = false;
    } else {
      o.m_scanDirection = data;
      o.m_scanDirectionDefined = true;
    }
  }
  // Loading fills the fields whatever the switch says. Otherwise they are read only while the box
  // is fully checked, so a bad entry in a disabled field cannot keep the dialog from being
  // confirmed.
  if (dx.IsLoading() || check->checkState() == Qt::Checked) {
    ExchangeValue(dx, IDC_VALUE1, o.m_value1, o.m_value1Defined);
    ExchangeValue(dx, IDC_VALUE2, o.m_value2, o.m_value2Defined);
    ExchangeValue(dx, IDC_VALUE3, o.m_value3, o.m_value3Defined);
    ExchangeValue(dx, IDC_VALUE4, o.m_value4, o.m_value4Defined);
  }
}

void CAdvancedRecognitionOptionsDialog::DoUpdateUI() {
  auto* check = qobject_cast<QCheckBox*>(GetDlgItem(IDC_ANALYSIS_SWITCH));
  // A partly checked box counts as off here, in line with DoDataExchange, which then does not read
  // the fields, and ApplyToDefinitions, which then does not write the values.
  const bool on = check && check->checkState() == Qt::Checked;
  for (Wex::UINT id : {IDC_VALUE1, IDC_VALUE2, IDC_VALUE3, IDC_VALUE4})
    if (Wex::HWND edit = GetDlgItem(id)) edit->setEnabled(on);
}

void CAdvancedRecognitionOptionsDialog::OnDefaults() {
  // The controls show the defaults; the record takes them only when the dialog is confirmed.
  const CAdvancedRecognitionOptions kept = *m_options;
  // Loading takes its values from the record, so the defaults stand in it just for that call and
  // the kept copy is put back after it.
  m_options->LoadDefaults();
  LoadData();
  *m_options = kept;
  // The defaults may have changed the check box, so the fields are enabled or disabled to match.
  DoUpdateUI();
}

// ---------------------------------------------------------------------------------------------- the page

void RegisterDocumentTemplateRecognitionPage() {
  const Qel::CUnicodeString name = "Pellomar.Shell.DocumentTemplateRecognitionPage";
  // A repeated call finds the name registered and does nothing.
  if (!Qel::IsRegisteredClassName(name))
    Qel::RegisterCreateObjectFunction(name,
                                      [] { return static_cast<Qel::IObject*>(new CDocumentTemplateRecognitionPage); });
}

WEX_MESSAGE_MAP(CDocumentTemplateRecognitionPage, CSettingsItemPage<IDocumentTemplate>,
                {Wex::MapControl(Wex::BN_CLICKED, CDocumentTemplateRecognitionPage::IDC_ADVANCED,
                                 &CDocumentTemplateRecognitionPage::OnAdvanced)})

CDocumentTemplateRecognitionPage::CDocumentTemplateRecognitionPage()
    : CSettingsItemPage<IDocumentTemplate>("IDD_SH_PROP_DOCUMENT_TEMPLATE_RECOGNITION") {}

CAdvancedRecognitionOptions::CDefinitions CDocumentTemplateRecognitionPage::Definitions() const {
  CAdvancedRecognitionOptions::CDefinitions definitions;
  // The list holds plain pointers while the edited objects keep the references, so it is built
  // anew for each use and not stored.
  for (const Qel::CPtr<IDocumentTemplate>& definition : GetEditedObjects()) definitions.push_back(definition.Get());
  return definitions;
}

void CDocumentTemplateRecognitionPage::LoadFromObjects() {
  // LoadFromDefinitions treats an empty list as an internal error, so without edited objects the
  // record stays as it is.
  if (!GetEditedObjects().IsEmpty()) m_options.LoadFromDefinitions(Definitions());
}

bool CDocumentTemplateRecognitionPage::Apply() {
  // The base class goes first; if it refuses, no recognition settings are written.
  if (!CSettingsItemPage<IDocumentTemplate>::Apply()) return false;
  m_options.ApplyToDefinitions(Definitions());
  return true;
}

void CDocumentTemplateRecognitionPage::OnAdvanced() {
  const CAdvancedRecognitionOptions before = m_options;
  CAdvancedRecognitionOptionsDialog dialog(GetSafeHwnd(), &m_options);
  // The dialog saves straight into m_options, so the earlier copy tells whether anything changed.
  // Confirming without a change leaves the page unmodified, and the templates themselves wait for
  // Apply.
  if (dialog.DoModal() == Qel::IDOK && before != m_options) SetModified(true);
}
