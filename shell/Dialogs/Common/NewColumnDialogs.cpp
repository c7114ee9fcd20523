/*
 * Runs the two dialogs that edit one column record, with a shared base for the title and
 * alignment. Each dialog copies the chosen items out of the record's custom data when it is built,
 * works on that copy, and writes it back in OnOK only after ValidateData and SaveData have passed.
 * A choice is made by a picker function held once for the whole process. A new choice passes
 * through ShowChoice, which refreshes the list edit and may propose a title. That decision has to
 * be taken while the old choice is still in place.
 */
#include "Dialogs/Common/NewColumnDialogs.h"

#include "Services/FieldColumnsManager.h"
#include "Services/RegistrationParameterColumnsManager.h"
#include "Dialogs/Common/ColumnsSettingsDialog.h"

#include "QelMessage.h"

#include <QComboBox>

using namespace Wex;

namespace {

// Names A and B give "A;B"; no names give an empty string, which clears the edit.
Qel::CUnicodeString JoinNames(const Qel::CArray<Qel::CUnicodeString>& names) {
  QStringList list;
  for (const Qel::CUnicodeString& name : names) list << name.Q();
  return list.join(u';');
}

// A local static is built on first use, so a picker can be installed even while other files'
// globals are still being initialised.
CNewRegistrationParameterColumnDialog::TPicker& ParameterPicker() {
  static CNewRegistrationParameterColumnDialog::TPicker picker;
  return picker;
}

CNewSuperGridColumnDialog::TPicker& FieldPicker() {
  static CNewSuperGridColumnDialog::TPicker picker;
  return picker;
}

}  // namespace

// ---------------------------------------------------------------------------------------------- common part

WEX_MESSAGE_MAP(CNewColumnDialog, CDialog, {})

CNewColumnDialog::CNewColumnDialog(const Qel::CUnicodeString& templateKey, CColumnsSettingsDialog* columnsDialog,
                                   CListColumn* record)
    : CDialog(templateKey), m_columnsDialog(columnsDialog), m_record(record) {
  // The base constructor runs before the derived one initialises m_data, so a null record is
  // asserted here before its customData is read.
  QEL_ASSERT(m_columnsDialog && m_record);
  m_initialTitle = m_record->caption;
}

// The edited column is not skipped, so callers must let m_initialTitle pass themselves; otherwise
// an unchanged title could be refused as a duplicate of itself.
bool CNewColumnDialog::IsTitleTaken(const Qel::CUnicodeString& title) const {
  const CListColumns& columns = m_columnsDialog->GetWorkingColumns();
  for (int i = 0; i < columns.GetColumnCount(); ++i) {
    if (columns.GetColumn(i)->caption == title) return true;
  }
  return false;
}

Qel::CUnicodeString CNewColumnDialog::MakeUniqueColumnTitle(const Qel::CUnicodeString& base) const {
  if (!IsTitleTaken(base) || base == m_initialTitle) return base;
  // With "Total" and "Total 1" taken, the answer is "Total 2". Running out of numbers after 9999
  // is an internal error, not a duplicate title.
  for (int n = 1; n < 10000; ++n) {
    const Qel::CUnicodeString candidate = base + " " + Qel::CUnicodeString::FromInt(n);
    if (!IsTitleTaken(candidate) || candidate == m_initialTitle) return candidate;
  }
  Qel::GenerateInternalError();
}

bool CNewColumnDialog::IsAutomaticColumnTitle() const {
  // The title is compared with the current choice, so this must be called before the chosen items
  // are replaced.
  const Qel::CArray<Qel::CUnicodeString> names = GetChosenNames();
  const QString title = GetDlgItemText(IDC_TITLE).Q();
  if (names.empty() || title.isEmpty()) return true;
  const QString& name = names.front().Q();
  if (title == name) return true;
  // For the first name "Total", the title "Total 2" leaves "2" and counts as automatic. "Total 0"
  // fails the range and "Total cost" is no number, so both are kept as the user's own.
  if (!title.startsWith(name + u' ')) return false;
  bool ok = false;
  const qlonglong number = title.mid(name.size() + 1).trimmed().toLongLong(&ok, 10);
  return ok && number >= 1;
}

void CNewColumnDialog::FillAlignments() {
  auto* combo = qobject_cast<QComboBox*>(GetDlgItem(IDC_ALIGNMENT));
  QEL_ASSERT(combo);
  combo->clear();
  // The enum value travels as item data, so the order of the rows can change without changing what
  // is stored.
  for (const auto& [value, key] :
       {std::pair{CA_LEFT, "MSG_SH_LEFT_ALIGNMENT"}, std::pair{CA_RIGHT, "MSG_SH_RIGHT_ALIGNMENT"},
        std::pair{CA_CENTER, "MSG_SH_CENTER_ALIGNMENT"}, std::pair{CA_DEFAULT, "MSG_SH_DEFAULT_ALIGNMENT"}})
    combo->addItem(Qel::CMessage(key).Q(), qlonglong(value));
}

void CNewColumnDialog::ExchangeTitleAndAlignment(CDataExchange& dx, int& alignment) {
  dx.NotEmptyText(IDC_TITLE, m_record->caption);
  if (dx.IsValidating()) {
    const Qel::CUnicodeString title = GetDlgItemText(IDC_TITLE);
    // The title the record came with is accepted unchanged; any other must be free among the
    // working columns.
    if (title != m_initialTitle && IsTitleTaken(title))
      dx.Fail(IDC_TITLE, Qel::CMessage("MSG_SH_COLUMN_NAME_ALREADY_EXISTS"));
  }
  std::intptr_t value = alignment;
  dx.ListData(IDC_ALIGNMENT, value);
  // A negative value leaves the caller's alignment as it was.
  if (dx.IsSaving() && value >= 0) alignment = int(value);
}

void CNewColumnDialog::ShowChoice(UINT listId, bool proposeTitle) {
  const Qel::CArray<Qel::CUnicodeString> names = GetChosenNames();
  SetDlgItemText(listId, JoinNames(names));
  // Only the first name feeds the title, and an empty choice leaves the title alone.
  if (proposeTitle && !names.empty()) SetDlgItemText(IDC_TITLE, MakeUniqueColumnTitle(names.front()));
}

// ---------------------------------------------------------------------------------------------- registration
// parameters

WEX_MESSAGE_MAP(CNewRegistrationParameterColumnDialog, CNewColumnDialog,
                {MapControl(BN_CLICKED, CNewRegistrationParameterColumnDialog::IDC_CHOOSE_PARAMETERS,
                            &CNewRegistrationParameterColumnDialog::OnChooseParameters)})

CNewRegistrationParameterColumnDialog::TPicker CNewRegistrationParameterColumnDialog::SetPicker(TPicker picker) {
  // The previous picker is handed back, so a caller can put it back later.
  return std::exchange(ParameterPicker(), std::move(picker));
}

CNewRegistrationParameterColumnDialog::CNewRegistrationParameterColumnDialog(CColumnsSettingsDialog* columnsDialog,
                                                                             CListColumn* record)
    : CNewColumnDialog("IDD_SH_NEW_REG_PROPERTY_COLUMN", columnsDialog, record),
      m_data(Qel::CheckedCast<CRegistrationParameterColumn>(record->customData.get())) {
  QEL_ASSERT(m_data);
  m_parameters = m_data->GetParameterNames();
}

Qel::CArray<Qel::CUnicodeString> CNewRegistrationParameterColumnDialog::GetChosenNames() const {
  Qel::CArray<Qel::CUnicodeString> names;
  // The map runs by ascending batch type id: 7 "Date" and 3 "Client" give Client first, so
  // "Client" is the title proposed.
  for (const auto& [batchType, name] : m_parameters) names.push_back(name);
  return names;
}

bool CNewRegistrationParameterColumnDialog::OnInitDialog() {
  FillAlignments();
  if (auto* edit = GetDlgItem(IDC_PARAMETERS)) Wex::SendMessage(edit, EM_SETREADONLY, 1);
  // No title is proposed on opening, so the record's caption stands.
  ShowChoice(IDC_PARAMETERS, false);
  return CNewColumnDialog::OnInitDialog();
}

void CNewRegistrationParameterColumnDialog::DoDataExchange(CDataExchange& dx) {
  int alignment = m_data->GetAlignment();
  ExchangeTitleAndAlignment(dx, alignment);
  if (dx.IsSaving()) m_data->SetAlignment(alignment);
}

void CNewRegistrationParameterColumnDialog::OnChooseParameters() {
  if (!ParameterPicker()) return;
  // The picker edits a copy, so cancelling leaves the current choice untouched.
  TParameters chosen = m_parameters;
  if (!ParameterPicker()(GetSafeHwnd(), m_data->GetBatchTypes(), chosen)) return;
  // Asked before the move below: against the new names, a title proposed from the old ones would
  // look typed by the user.
  const bool automatic = IsAutomaticColumnTitle();
  m_parameters = std::move(chosen);
  ShowChoice(IDC_PARAMETERS, automatic);
}

void CNewRegistrationParameterColumnDialog::DoUpdateUI() {
  if (HWND ok = GetDlgItem(Qel::IDOK)) ok->setEnabled(!m_parameters.empty());
  if (HWND choose = GetDlgItem(IDC_CHOOSE_PARAMETERS)) choose->setEnabled(bool(ParameterPicker()));
}

void CNewRegistrationParameterColumnDialog::OnOK() {
  // Return reaches OK even while the button is greyed.
  if (m_parameters.empty()) return;
  // A refused title or alignment keeps the dialog open, with the new parameters not yet written to
  // the column.
  if (!ValidateData() || !SaveData()) return;
  m_data->SetParameterNames(m_parameters);
  CloseDialog(Qel::IDOK);
}

// ---------------------------------------------------------------------------------------------- document fields

WEX_MESSAGE_MAP(
    CNewSuperGridColumnDialog, CNewColumnDialog,
    {MapControl(BN_CLICKED, CNewSuperGridColumnDialog::IDC_FIELDS_RADIO, &CNewSuperGridColumnDialog::OnFieldsRadio),
     MapControl(BN_CLICKED, CNewSuperGridColumnDialog::IDC_TEXT_RADIO, &CNewSuperGridColumnDialog::OnTextRadio),
     MapControl(BN_CLICKED, CNewSuperGridColumnDialog::IDC_CHOOSE_FIELDS, &CNewSuperGridColumnDialog::OnChooseFields)})

CNewSuperGridColumnDialog::TPicker CNewSuperGridColumnDialog::SetPicker(TPicker picker) {
  return std::exchange(FieldPicker(), std::move(picker));
}

CNewSuperGridColumnDialog::CNewSuperGridColumnDialog(CColumnsSettingsDialog* columnsDialog, CListColumn* record)
    : CNewColumnDialog("IDD_SH_NEW_SUPER_GRID_COLUMN", columnsDialog, record),
      m_data(Qel::CheckedCast<CFieldColumn>(record->customData.get())) {
  QEL_ASSERT(m_data);
  m_data->ResolveFieldNodes(m_fields);
}

Qel::CArray<Qel::CUnicodeString> CNewSuperGridColumnDialog::GetChosenNames() const {
  Qel::CArray<Qel::CUnicodeString> names;
  for (const auto& field : m_fields) names.push_back(field->GetName());
  return names;
}

bool CNewSuperGridColumnDialog::OnInitDialog() {
  ShowChoice(IDC_FIELDS, false);
  FillAlignments();
  const bool text = m_data->IsParameterMode();
  CheckRadioButton(IDC_FIELDS_RADIO, IDC_TEXT_RADIO, text ? IDC_TEXT_RADIO : IDC_FIELDS_RADIO);
  // In field mode the text edit starts empty.
  SetDlgItemText(IDC_TEXT, text ? m_data->GetParameterName() : Qel::CUnicodeString());
  return CNewColumnDialog::OnInitDialog();
}

void CNewSuperGridColumnDialog::DoDataExchange(CDataExchange& dx) {
  int alignment = m_data->GetAlignment();
  ExchangeTitleAndAlignment(dx, alignment);
  if (dx.IsSaving()) m_data->SetAlignment(alignment);
}

void CNewSuperGridColumnDialog::OnFieldsRadio() {
  // The button has to be enabled first, since a disabled control cannot take the focus.
  DoUpdateUI();
  if (HWND choose = GetDlgItem(IDC_CHOOSE_FIELDS)) GotoDlgCtrl(choose);
}

void CNewSuperGridColumnDialog::OnTextRadio() {
  DoUpdateUI();
  if (HWND edit = GetDlgItem(IDC_TEXT)) GotoDlgCtrl(edit);
}

void CNewSuperGridColumnDialog::OnChooseFields() {
  if (!FieldPicker()) return;
  TFields chosen = m_fields;
  if (!FieldPicker()(GetSafeHwnd(), m_data->GetDefinitions(), chosen)) return;
  // An accepted field choice must hold at least one field; the parameter dialog instead accepts an
  // empty one and greys OK.
  QEL_ASSERT(!chosen.empty());
  const bool automatic = IsAutomaticColumnTitle();
  m_fields = std::move(chosen);
  ShowChoice(IDC_FIELDS, automatic);
}

void CNewSuperGridColumnDialog::DoUpdateUI() {
  const bool text = IsTextChosen();
  // The title is needed in both modes, but only the active mode's input counts: chosen fields do
  // not enable OK while the text radio is on and its edit is empty.
  const bool ready =
      !GetDlgItemText(IDC_TITLE).IsEmpty() && (text ? !GetDlgItemText(IDC_TEXT).IsEmpty() : !m_fields.empty());
  if (HWND ok = GetDlgItem(Qel::IDOK)) ok->setEnabled(ready);
  if (HWND edit = GetDlgItem(IDC_TEXT)) edit->setEnabled(text);
  if (HWND list = GetDlgItem(IDC_FIELDS)) list->setEnabled(!text);
  if (HWND choose = GetDlgItem(IDC_CHOOSE_FIELDS)) choose->setEnabled(!text && bool(FieldPicker()));
}

void CNewSuperGridColumnDialog::OnOK() {
  const bool text = IsTextChosen();
  // Return reaches OK even while the button is greyed.
  if (text ? GetDlgItemText(IDC_TEXT).IsEmpty() : m_fields.empty()) return;
  if (!ValidateData() || !SaveData()) return;
  // Only the active mode is written; what was entered for the other is dropped when the dialog
  // closes.
  if (text)
    m_data->SetRegistrationParameter(GetDlgItemText(IDC_TEXT));
  else
    m_data->SetFieldReferences(m_fields);
  CloseDialog(Qel::IDOK);
}
