/*
 * Provides three modal pickers, for a repeat count, for registration parameters by batch type and
 * for fields by document definition, and hooks them into the controls that open them. The two
 * table pickers share helpers that build one row per type or definition with a drop-down list,
 * whose entry 0 means no choice. List positions are therefore one higher than the index of the
 * value. DoUpdateUI keeps the OK button in step with the choices, and OnOK checks them again. The
 * installed callbacks hand a result back only after OK, so cancelling leaves the caller's value as
 * it was.
 */
#include "Views/ValuePickers.h"

#include "Frame/MainFrame.h"
#include "Project/ProjectView.h"
#include "Tools/ExpressionsButton.h"
#include "Views/NewColumnDialogs.h"

#include "QelMessage.h"

#include <QComboBox>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QTableWidget>
#include <algorithm>

using namespace Wex;
using namespace FormsController;

namespace {

// ---------------------------------------------------------------------------------------------- repeat count

struct CRepeatValues {
  // The modes have separate numbers, so accepting one mode does not overwrite what was remembered
  // for the others.
  int mode = CRepeatDialog::RM_Exactly;
  int count = 1;
  int lower = 1;
  int upper = 1;
  int minimum = 1;
};

// Built on first use and shared by every repeat dialog until the program ends. This is how the
// last accepted values reappear, and how GetRepeatText can work without a dialog object.
CRepeatValues& RememberedRepeat() {
  static CRepeatValues values;
  return values;
}

// ---------------------------------------------------------------------------------------------- lists

// A two-column table whose second column is a drop-down list per row: the first entry empty, "no choice".
void PreparePickerTable(QTableWidget* table, const Qel::CUnicodeString& first, const Qel::CUnicodeString& second) {
  QEL_ASSERT(table);
  table->setColumnCount(2);
  table->setHorizontalHeaderLabels({first.Q(), second.Q()});
  table->verticalHeader()->hide();
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  // Keeps the name column read-only. The drop-down lists are cell widgets, so they still respond.
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->horizontalHeader()->setMinimumSectionSize(28);
  table->setColumnWidth(0, 150);
  table->horizontalHeader()->setStretchLastSection(true);
}

// The chosen index counts within values, and -1 means none. The empty entry in front shifts it by
// one: -1 selects entry 0, and 2 selects entry 3.
QComboBox* AddPickerRow(QTableWidget* table, const Qel::CUnicodeString& name, const QStringList& values, int chosen) {
  const int row = table->rowCount();
  table->insertRow(row);
  table->setItem(row, 0, new QTableWidgetItem(name.Q()));
  auto* combo = new QComboBox(table);
  combo->addItem(QString());
  combo->addItems(values);
  combo->setCurrentIndex(chosen + 1);
  table->setCellWidget(row, 1, combo);
  table->setRowHeight(row, std::max(22, combo->sizeHint().height()));
  return combo;
}

// Gives null when the cell holds no widget or one of another kind, so callers test the result
// before using it.
QComboBox* PickerRowCombo(QTableWidget* table, int row) { return qobject_cast<QComboBox*>(table->cellWidget(row, 1)); }

// The names the batches of a type carry: the engine keeps registration parameters with each batch.
Qel::CArray<Qel::CUnicodeString> BatchTypeParameterNames(IProject* project, int64_t batchType) {
  QStringList names;
  if (!project) return {};
  // Ordinary batches are read first, then test batches. A project that lacks one of the
  // collections still yields the names from the other.
  for (const bool test : {false, true}) {
    const Qel::CPtr<IProjectBatches> batches = test ? project->GetTestBatches() : project->GetBatches();
    for (int i = 0; batches && i < batches->GetCount(); ++i) {
      const Qel::CPtr<IBatch> batch = batches->GetAt(i);
      if (!batch || batch->IsDeleted() || batch->GetBatchType() != batchType) continue;
      if (const Qel::CPtr<IRegistrationParameters> parameters = batch->GetRegistrationParameters())
        for (const Qel::CUnicodeString& name : parameters->GetNames())
          if (!name.IsEmpty() && !names.contains(name.Q())) names << name.Q();
    }
  }
  names.sort(Qt::CaseInsensitive);
  Qel::CArray<Qel::CUnicodeString> result;
  for (const QString& name : names) result.Add(name);
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------------------------- repeat count

WEX_MESSAGE_MAP(CRepeatDialog, CDialog, {})

CRepeatDialog::CRepeatDialog(HWND parent) : CDialog("IDD_SH_REGEXP_REPEAT_COUNT"), m_parent(parent) {}

// Puts back mode "exactly" with all numbers at 1.
void CRepeatDialog::ResetRemembered() { RememberedRepeat() = CRepeatValues(); }

// Builds the quantifier from the remembered values, so it reflects the last accepted dialog: {3}
// for exactly 3, {2-5} for a range, {2-} for at least 2 and {-} for any number.
Qel::CUnicodeString CRepeatDialog::GetRepeatText() {
  const CRepeatValues& v = RememberedRepeat();
  switch (v.mode) {
  case RM_Exactly:
    return QStringLiteral("{%1}").arg(v.count);
  case RM_FromTo:
    return QStringLiteral("{%1-%2}").arg(v.lower).arg(v.upper);
  case RM_AtLeast:
    return QStringLiteral("{%1-}").arg(v.minimum);
  case RM_Any:
    return QStringLiteral("{-}");
  }
  // Reached only if the mode is none of the four above.
  Qel::GenerateInternalError();
}

bool CRepeatDialog::OnInitDialog() {
  const bool result = CDialog::OnInitDialog();
  const int mode = RememberedRepeat().mode;
  const UINT focus = mode == RM_Exactly   ? UINT(IDC_COUNT)
                     : mode == RM_FromTo  ? UINT(IDC_LOWER)
                     : mode == RM_AtLeast ? UINT(IDC_MINIMUM)
                                          : 0u;
  // Must come before the focus is set, because it enables the field of the remembered mode and a
  // disabled control cannot take the focus.
  DoUpdateUI();
  if (focus != 0)
    if (HWND edit = GetDlgItem(focus)) {
      GotoDlgCtrl(edit);
      // False tells the dialog code that the focus has already been placed. Mode "any" has no
      // field to focus and returns the base result instead.
      return false;
    }
  return result;
}

// Runs in both directions: loading fills the controls, saving reads them. The radio buttons go
// first because the mode they give decides which numbers are exchanged; the numbers of the other
// modes keep their remembered values. Limits are applied only when saving.
void CRepeatDialog::DoDataExchange(CDataExchange& dx) {
  CRepeatValues& v = RememberedRepeat();
  int mode = v.mode;
  dx.Radio({{IDC_EXACTLY, RM_Exactly}, {IDC_FROM_TO, RM_FromTo}, {IDC_AT_LEAST, RM_AtLeast}, {IDC_ANY, RM_Any}}, mode);
  // The saved values change only when every check passed.
  CRepeatValues read = v;
  read.mode = mode;
  switch (mode) {
  case RM_Exactly:
    if (dx.IsLoading())
      dx.Int(IDC_COUNT, read.count);
    else
      dx.Int(IDC_COUNT, read.count, 1, 1000);
    break;
  case RM_FromTo:
    if (dx.IsLoading()) {
      dx.Int(IDC_LOWER, read.lower);
      dx.Int(IDC_UPPER, read.upper);
    } else {
      dx.Int(IDC_LOWER, read.lower, 0, 1000);
      dx.Int(IDC_UPPER, read.upper, 1, 1000);
      // The upper bound must be strictly greater: 2 to 5 passes, 3 to 3 is refused. A fixed count
      // belongs to the "exactly" mode.
      if (read.upper <= read.lower) dx.Fail(IDC_LOWER, Qel::CMessage("MSG_SH_INVALID_RANGE"));
    }
    break;
  case RM_AtLeast:
    if (dx.IsLoading())
      dx.Int(IDC_MINIMUM, read.minimum);
    else
      dx.Int(IDC_MINIMUM, read.minimum, 0, 1000);
    break;
  default:
    break;
  }
  if (dx.IsSaving()) v = read;
}

// Only the fields beside the checked radio button can be edited, so what the user types always
// belongs to the mode that will be saved.
void CRepeatDialog::DoUpdateUI() {
  const auto enable = [this](UINT id, bool on) {
    if (HWND control = GetDlgItem(id)) control->setEnabled(on);
  };
  enable(IDC_COUNT, IsDlgButtonChecked(IDC_EXACTLY) == 1);
  enable(IDC_LOWER, IsDlgButtonChecked(IDC_FROM_TO) == 1);
  enable(IDC_UPPER, IsDlgButtonChecked(IDC_FROM_TO) == 1);
  enable(IDC_MINIMUM, IsDlgButtonChecked(IDC_AT_LEAST) == 1);
}

// ---------------------------------------------------------------------------------------------- registration
// parameters

WEX_MESSAGE_MAP(CSelectRegistrationParameterDialog, CDialog, {})

CSelectRegistrationParameterDialog::CSelectRegistrationParameterDialog(HWND parent, IProject* project,
                                                                       const TSelection& selection)
    : CDialog("IDD_SH_SELECT_REG_PARAMETERS"), m_parent(parent), m_project(project), m_selection(selection) {}

Qel::CArray<Qel::CUnicodeString> CSelectRegistrationParameterDialog::GetParameterNames(int64_t batchType) const {
  return BatchTypeParameterNames(m_project.Get(), batchType);
}

bool CSelectRegistrationParameterDialog::OnInitDialog() {
  auto* table = qobject_cast<QTableWidget*>(GetDlgItem(IDC_LIST));
  PreparePickerTable(table, Qel::CMessage("MSG_SH_BATCH_TYPE_COLUMN"),
                     Qel::CMessage("MSG_SH_REGISTRATION_PARAMETER_COLUMN"));
  // Without a project there are no batch types, the table stays empty and OnOK can never accept.
  const Qel::CPtr<IBatchTypes> types = m_project ? m_project->GetBatchTypes() : nullptr;
  for (int i = 0; types && i < types->GetCount(); ++i) {
    const Qel::CPtr<IBatchType> type = types->GetAt(i);
    QStringList values;
    for (const Qel::CUnicodeString& name : GetParameterNames(type->GetId())) values << name.Q();
    // A name the type no longer offers is not shown, and so goes on OK.
    int chosen = -1;
    // The selection is keyed by 32-bit numbers. Without the range test an id such as 4294967301
    // would be cut down to 5 and pick up the choice of another type.
    if (type->GetId() >= INT32_MIN && type->GetId() <= INT32_MAX)
      if (const auto it = m_selection.find(int32_t(type->GetId())); it != m_selection.end())
        chosen = int(values.indexOf(it->second.Q()));
    QComboBox* combo = AddPickerRow(table, type->GetName(), values, chosen);
    // Connected after AddPickerRow has set the initial entry, so filling the table does not
    // trigger updates. With the list as context object, the connection ends when the list is
    // destroyed.
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [this] { DoUpdateUI(); });
    // Kept parallel to the table: position n holds the type id of row n, which OnOK relies on.
    // Rows must not be sorted or removed without changing this too.
    m_rowTypes.push_back(type->GetId());
  }
  return CDialog::OnInitDialog();
}

// One row with a non-empty entry is enough to enable OK; the other types may stay without a
// parameter.
void CSelectRegistrationParameterDialog::DoUpdateUI() {
  auto* table = qobject_cast<QTableWidget*>(GetDlgItem(IDC_LIST));
  bool any = false;
  for (int row = 0; table && row < table->rowCount(); ++row)
    if (QComboBox* combo = PickerRowCombo(table, row); combo && !combo->currentText().isEmpty()) any = true;
  if (HWND ok = GetDlgItem(Qel::IDOK)) ok->setEnabled(any);
}

void CSelectRegistrationParameterDialog::OnOK() {
  auto* table = qobject_cast<QTableWidget*>(GetDlgItem(IDC_LIST));
  // Collected into a fresh map, so a type set back to the empty entry drops out, and m_selection
  // stays unchanged if nothing was chosen.
  TSelection selection;
  for (int row = 0; table && row < table->rowCount(); ++row) {
    QComboBox* combo = PickerRowCombo(table, row);
    if (!combo || combo->currentText().isEmpty()) continue;
    if (m_rowTypes[size_t(row)] < INT32_MIN || m_rowTypes[size_t(row)] > INT32_MAX) continue;
    selection[int32_t(m_rowTypes[size_t(row)])] = combo->currentText();
  }
  // Return reaches OK even while the button is greyed.
  if (selection.empty()) return;
  m_selection = std::move(selection);
  CDialog::OnOK();
}

// ---------------------------------------------------------------------------------------------- fields

WEX_MESSAGE_MAP(CSelectTemplateFieldDialog, CDialog, {})

CSelectTemplateFieldDialog::CSelectTemplateFieldDialog(HWND parent, IDocumentTemplatesDB* definitions,
                                                       const TFields& chosen)
    : CDialog("IDD_SH_SELECT_FIELD"), m_parent(parent) {
  // A working copy: CollectCandidates removes each field it matches, so later definitions have
  // fewer to compare and the caller's array is untouched.
  TFields preselected = chosen;
  for (int i = 0; definitions && i < definitions->GetCount(); ++i) {
    const Qel::CPtr<IDocumentTemplate> definition = definitions->GetAt(i);
    if (!definition) continue;
    CRow row;
    row.name = definition->GetName();
    const Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    // The top level holds sections, which are not offered themselves; collecting starts with their
    // children.
    for (int s = 0; sections && s < sections->GetCount(); ++s)
      CollectCandidates(row, sections->GetAt(s)->GetChildNodes().Get(), preselected);
    // A definition without any fields still gets a row, with only the empty entry to choose.
    m_rows.push_back(std::move(row));
  }
}

// Walks the nodes depth first, parent before children, so candidates come in the order of the
// tree. A deleted node is skipped together with everything below it.
void CSelectTemplateFieldDialog::CollectCandidates(CRow& row, ITemplateNodes* nodes, TFields& preselected) {
  for (int i = 0; nodes && i < nodes->GetCount(); ++i) {
    const Qel::CPtr<ITemplateNode> node = nodes->GetAt(i);
    if (!node || node->IsDeleted()) continue;
    const int type = node->GetNodeType();
    // Values are shown from fields; groups and tables only hold them.
    if (type != TNT_Group && type != TNT_Table && type != TNT_Section) {
      row.candidates.Add(node);
      for (int p = 0; p < preselected.GetSize(); ++p) {
        // The same field: the same identifier in the same definition.
        if (preselected[p] && preselected[p]->GetId() == node->GetId() &&
            preselected[p]->GetDocumentTemplate() == node->GetDocumentTemplate()) {
          // The list can show one field per definition, so the first match in tree order wins.
          // Further matches are still removed from preselected but do not become the choice.
          if (row.chosen < 0) row.chosen = row.candidates.GetSize() - 1;
          preselected.RemoveAt(p);
          break;
        }
      }
    }
    // Done for every remaining node, whatever its type, so fields nested in groups, tables or
    // other fields are found.
    CollectCandidates(row, node->GetChildNodes().Get(), preselected);
  }
}

// Climbs from the field to its section and joins the names with dots, leaving the section out: a
// field Total in a group Sums becomes "Sums.Total". A null field gives an empty text.
Qel::CUnicodeString CSelectTemplateFieldDialog::GetFullName(ITemplateNode* field) {
  QStringList parts;
  for (Qel::CPtr<ITemplateNode> node(field); node && node->GetNodeType() != TNT_Section; node = node->GetParent())
    parts.prepend(node->GetName().Q());
  return parts.join(u'.');
}

bool CSelectTemplateFieldDialog::OnInitDialog() {
  auto* table = qobject_cast<QTableWidget*>(GetDlgItem(IDC_LIST));
  PreparePickerTable(table, Qel::CMessage("MSG_SH_DOCUMENT_DEFINITION"), Qel::CMessage("MSG_SH_INDEX_FIELD"));
  // Table rows follow m_rows and list entries follow candidates. ReadChoices depends on both
  // orders, and since it goes by position, two fields with the same full name remain distinct.
  for (const CRow& row : m_rows) {
    QStringList values;
    for (const auto& field : row.candidates) values << GetFullName(field.Get()).Q();
    QComboBox* combo = AddPickerRow(table, row.name, values, row.chosen);
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [this] { DoUpdateUI(); });
  }
  return CDialog::OnInitDialog();
}

// Copies the lists' positions back into m_rows, undoing the shift for the empty entry: position 0
// becomes -1, position 3 becomes 2. A row without a list keeps its earlier choice.
void CSelectTemplateFieldDialog::ReadChoices() {
  auto* table = qobject_cast<QTableWidget*>(GetDlgItem(IDC_LIST));
  for (int row = 0; table && row < table->rowCount() && row < int(m_rows.size()); ++row)
    if (QComboBox* combo = PickerRowCombo(table, row)) m_rows[size_t(row)].chosen = combo->currentIndex() - 1;
}

// Reads m_rows rather than the controls, so it can be called after the dialog has closed. The
// result has at most one field per definition, in the order of the definitions.
void CSelectTemplateFieldDialog::GetSelectedFields(TFields& fields) const {
  fields.RemoveAll();
  for (const CRow& row : m_rows)
    if (row.chosen >= 0 && row.chosen < row.candidates.GetSize()) fields.Add(row.candidates[row.chosen]);
}

void CSelectTemplateFieldDialog::DoUpdateUI() {
  // The choices are read first because the test below looks at m_rows, not at the lists.
  ReadChoices();
  const bool any = std::any_of(m_rows.begin(), m_rows.end(), [](const CRow& row) { return row.chosen >= 0; });
  if (HWND ok = GetDlgItem(Qel::IDOK)) ok->setEnabled(any);
}

void CSelectTemplateFieldDialog::OnOK() {
  ReadChoices();
  // Return reaches OK even while the button is greyed.
  if (std::none_of(m_rows.begin(), m_rows.end(), [](const CRow& row) { return row.chosen >= 0; })) return;
  CDialog::OnOK();
}

// ---------------------------------------------------------------------------------------------- installing

void InstallPickerDialogs() {
  // The current letters are set before the dialog is created and opened, so it starts from what
  // the caller already has; picked is replaced only after OK.
  CExpressionsButton::SetSymbolsPicker([](HWND owner, const Qel::CUnicodeString& caption, Qel::CUnicodeString& picked) {
    CSymbolsDlg dialog(false);
    dialog.SetLetters(picked);
    dialog.SetCaption(caption);
    dialog.Create(owner);
    if (dialog.DoModal() != Qel::IDOK) return false;
    picked = dialog.GetLetters();
    return true;
  });
  // OK has saved the values by the time DoModal returns, so the static GetRepeatText yields the
  // quantifier just accepted.
  CExpressionsButton::SetRepeatPicker([](HWND owner, Qel::CUnicodeString& quantifier) {
    CRepeatDialog dialog(owner);
    if (dialog.DoModal() != Qel::IDOK) return false;
    quantifier = CRepeatDialog::GetRepeatText();
    return true;
  });
  CNewRegistrationParameterColumnDialog::SetPicker(
      [](HWND owner, IBatchTypes*, CNewRegistrationParameterColumnDialog::TParameters& parameters) {
        // The batch types do not know their project: the open one is asked.
        CProject* project = GetCurrentProject();
        // With no project open the dialog gets a null project and shows an empty table. The
        // parameters passed in serve as the initial choices.
        CSelectRegistrationParameterDialog dialog(owner, project ? project->GetWorkspace() : nullptr, parameters);
        if (dialog.DoModal() != Qel::IDOK) return false;
        parameters = dialog.GetSelection();
        return true;
      });
  CNewSuperGridColumnDialog::SetPicker(
      [](HWND owner, IDocumentTemplatesDB* definitions, CNewSuperGridColumnDialog::TFields& fields) {
        CSelectTemplateFieldDialog dialog(owner, definitions, fields);
        if (dialog.DoModal() != Qel::IDOK) return false;
        // A separate array, because GetSelectedFields empties its argument first. The caller's
        // fields are replaced only by a non-empty result.
        CSelectTemplateFieldDialog::TFields chosen;
        dialog.GetSelectedFields(chosen);
        if (chosen.IsEmpty()) return false;
        fields = chosen;
        return true;
      });
}
