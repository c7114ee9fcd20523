/*
 * Small dialogs that let the user pick a value for an expression or a column: a repeat count, a
 * registration parameter per batch type, one field per document definition, or a set of ticked
 * fields. The list dialogs share helpers that decide what counts as a field, compare fields across
 * separate loads and build tables with a drop-down list in each row. They keep their working
 * choice in members, refresh the OK button from it on each change and test it again in OnOK. The
 * repeat dialog instead keeps its values in one static object that outlives it. The installer at
 * the end connects the pickers to the buttons and column dialogs, whose values are replaced only
 * after a successful OK.
 */
#include "Dialogs/Common/ValuePickers.h"

#include "FrameBase/ImageListHolder.h"
#include "Services/ApplicationServices.h"
#include "Tools/ExpressionsButton.h"
#include "Dialogs/Common/NewColumnDialogs.h"

#include "QelError.h"
#include "QelMessage.h"

#include <QComboBox>
#include <QFont>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSet>
#include <QSignalBlocker>
#include <QTableWidget>
#include <algorithm>
#include <map>

using namespace Wex;
using namespace FormsController;

namespace {

// ---------------------------------------------------------------------------------------------- repeat count

struct CRepeatValues {
  // The starting state means "exactly once". The starting range of 1 to 1 is not acceptable as it
  // stands, because a range needs an upper end above the lower one.
  int mode = CRepeatDialog::RM_Exactly;
  int count = 1;
  int lower = 1;
  int upper = 1;
  int minimum = 1;
};

// One object for the whole process, returned by reference so that callers can change it. A new
// dialog therefore opens with the last accepted values, and the static GetRepeatText can read them
// after the dialog is gone.
CRepeatValues& RememberedRepeat() {
  static CRepeatValues values;
  return values;
}

// ---------------------------------------------------------------------------------------------- lists

// Values come from fields; sections, groups and tables only hold them.
bool IsPickerField(ITemplateNode* node) {
  if (!node || node->IsDeleted()) return false;
  const int type = node->GetNodeType();
  // Types not named here count as fields, checkmark groups among them.
  return type != TNT_Group && type != TNT_Table && type != TNT_Section && type != TNT_Document;
}

bool HasPickerFieldAtOrBelow(ITemplateNode* node) {
  if (IsPickerField(node)) return true;
  // A deleted node hides everything below it, even children that are not marked deleted
  // themselves.
  if (!node || node->IsDeleted()) return false;
  const Qel::CPtr<ITemplateNodes> children = node->GetChildNodes();
  for (int i = 0; children && i < children->GetCount(); ++i)
    if (HasPickerFieldAtOrBelow(children->GetAt(i).Get())) return true;
  return false;
}

// The picture of a field in the strip of definition nodes.
QIcon PickerFieldIcon(ITemplateNode* node) {
  // Image 3 serves the types without a case of their own.
  int index = 3;
  switch (node->GetNodeType()) {
  case TNT_Text:
  case TNT_Number:
  case TNT_Date:
  case TNT_Barcode:
    index = 5;
    break;
  case TNT_Picture:
    index = 12;
    break;
  case TNT_Checkmark:
    index = 8;
    break;
  case TNT_CheckmarkGroup:
    index = 4;
    break;
  case TNT_Table:
    index = 7;
    break;
  default:
    break;
  }
  const Wex::CImageList* strip = CImageListHolder::LoadImageList("IDB_PM_TEMPLATE_NODES_TREE_32", {}, -1, 16, 15);
  // A missing strip or one with too few images gives an empty icon; the row is still usable.
  if (!strip || index >= strip->GetImageCount()) return {};
  return QIcon(QPixmap::fromImage(strip->GetImage(index)));
}

// A field chosen earlier may be another load of the same definition: the same part of the same project counts.
bool IsSamePickerField(ITemplateNode* first, ITemplateNode* second) {
  auto* a = dynamic_cast<IPersistentObject*>(first);
  auto* b = dynamic_cast<IPersistentObject*>(second);
  // Nodes are expected to be persistent objects, so a failed cast is a program fault. A missing
  // reference is tolerated and means "not the same".
  if (!a || !b) Qel::GenerateInternalError();
  const Qel::CPtr<IPersistentReference> ra = a->GetReference();
  const Qel::CPtr<IPersistentReference> rb = b->GetReference();
  if (!ra || !rb) return false;
  // The node id alone is not enough, as it is compared only between nodes whose references agree
  // in kind and project.
  return ra->GetKind() == rb->GetKind() && ra->GetProjectIdentifier() == rb->GetProjectIdentifier() &&
         first->GetId() == second->GetId();
}

// A two-column table whose second column is a drop-down list per row: the first entry empty, "no choice".
void PreparePickerTable(QTableWidget* table, const Qel::CUnicodeString& first, const Qel::CUnicodeString& second) {
  QEL_ASSERT(table);
  table->setColumnCount(2);
  table->setHorizontalHeaderLabels({first.Q(), second.Q()});
  table->verticalHeader()->hide();
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->horizontalHeader()->setMinimumSectionSize(28);
  table->setColumnWidth(0, 150);
  table->horizontalHeader()->setStretchLastSection(true);
}

// The chosen value is a position in the values, with -1 for none. The empty entry in front shifts
// it by one: -1 selects entry 0, and 2 selects entry 3.
QComboBox* AddPickerRow(QTableWidget* table, const Qel::CUnicodeString& name, const QStringList& values, int chosen) {
  const int row = table->rowCount();
  table->insertRow(row);
  table->setItem(row, 0, new QTableWidgetItem(name.Q()));
  auto* combo = new QComboBox(table);
  combo->addItem(QString());
  combo->addItems(values);
  combo->setCurrentIndex(chosen + 1);
  // The table takes ownership of the combo box and deletes it with the row.
  table->setCellWidget(row, 1, combo);
  table->setRowHeight(row, std::max(22, combo->sizeHint().height()));
  return combo;
}

QComboBox* PickerRowCombo(QTableWidget* table, int row) { return qobject_cast<QComboBox*>(table->cellWidget(row, 1)); }

// The names the batches of a type carry: the engine keeps registration parameters with each batch.
Qel::CArray<Qel::CUnicodeString> BatchTypeParameterNames(IProject* project, int64_t batchType) {
  QStringList names;
  // Without a project there are no batches to ask, and the list of names is empty.
  if (!project) return {};
  // Test batches are searched as well as ordinary ones, so a name used in just one of the two sets
  // is still offered.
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

// Affects the static values, and so the next dialog opened as well as the next GetRepeatText.
void CRepeatDialog::ResetRemembered() { RememberedRepeat() = CRepeatValues(); }

// Builds the quantifier from the remembered values, so it is meant to be called after an OK. The
// forms are {3} for exactly three, {2-5} for a range, {4-} for at least four and {-} for any
// number; the separator is a hyphen, not a comma.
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
  Qel::GenerateInternalError();
}

bool CRepeatDialog::OnInitDialog() {
  const bool result = CDialog::OnInitDialog();
  const int mode = RememberedRepeat().mode;
  // The mode without a number has no edit to focus, which 0 stands for.
  const UINT focus = mode == RM_Exactly   ? UINT(IDC_COUNT)
                     : mode == RM_FromTo  ? UINT(IDC_LOWER)
                     : mode == RM_AtLeast ? UINT(IDC_MINIMUM)
                                          : 0u;
  DoUpdateUI();
  if (focus != 0)
    if (HWND edit = GetDlgItem(focus)) {
      GotoDlgCtrl(edit);
      // False reports that the focus has been placed here already.
      return false;
    }
  return result;
}

void CRepeatDialog::DoDataExchange(CDataExchange& dx) {
  CRepeatValues& v = RememberedRepeat();
  // The radio buttons work on a copy, so a check that fails further down does not leave the new
  // mode behind in the remembered values.
  int mode = v.mode;
  dx.Radio({{IDC_EXACTLY, RM_Exactly}, {IDC_FROM_TO, RM_FromTo}, {IDC_AT_LEAST, RM_AtLeast}, {IDC_ANY, RM_Any}}, mode);
  // The saved values change only when every check passed.
  CRepeatValues read = v;
  read.mode = mode;
  // Just the edits of the selected mode are exchanged. The numbers of the other modes keep their
  // remembered values, and leftover text in their disabled edits cannot block OK.
  switch (mode) {
  case RM_Exactly:
    // The limits apply to what the user typed; loading shows the remembered number without
    // checking it.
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
      // Equal ends are refused too: 2 to 2 has to be entered as an exact count, and 0 to 1 is the
      // smallest range accepted.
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
  // An exchange that only checks ends without changing the remembered values.
  if (dx.IsSaving()) v = read;
}

void CRepeatDialog::DoUpdateUI() {
  const auto enable = [this](UINT id, bool on) {
    if (HWND control = GetDlgItem(id)) control->setEnabled(on);
  };
  // A state of 1 means checked; the edits that belong to the other radio buttons are greyed.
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
  const Qel::CPtr<IBatchTypes> types = m_project ? m_project->GetBatchTypes() : nullptr;
  // There is one row per batch type, also for a type whose batches carry no names; its list then
  // holds just the empty entry.
  for (int i = 0; types && i < types->GetCount(); ++i) {
    const Qel::CPtr<IBatchType> type = types->GetAt(i);
    QStringList values;
    for (const Qel::CUnicodeString& name : GetParameterNames(type->GetId())) values << name.Q();
    // A name the type no longer offers is not shown, and so goes on OK.
    int chosen = -1;
    // Ids have 64 bits but the selection is keyed by 32, so an id outside that range cannot have
    // an earlier choice and must not be narrowed to look one up.
    if (type->GetId() >= INT32_MIN && type->GetId() <= INT32_MAX)
      if (const auto it = m_selection.find(int32_t(type->GetId())); it != m_selection.end())
        chosen = int(values.indexOf(it->second.Q()));
    QComboBox* combo = AddPickerRow(table, type->GetName(), values, chosen);
    // Connected after the earlier choice was set, so building the rows does not run the update
    // each time.
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [this] { DoUpdateUI(); });
    // Rows and m_rowTypes must grow together, because OnOK finds the type of a row by its number.
    m_rowTypes.push_back(type->GetId());
  }
  return CDialog::OnInitDialog();
}

void CSelectRegistrationParameterDialog::DoUpdateUI() {
  auto* table = qobject_cast<QTableWidget*>(GetDlgItem(IDC_LIST));
  bool any = false;
  for (int row = 0; table && row < table->rowCount(); ++row)
    if (QComboBox* combo = PickerRowCombo(table, row); combo && !combo->currentText().isEmpty()) any = true;
  if (HWND ok = GetDlgItem(Qel::IDOK)) ok->setEnabled(any);
}

void CSelectRegistrationParameterDialog::OnOK() {
  auto* table = qobject_cast<QTableWidget*>(GetDlgItem(IDC_LIST));
  TSelection selection;
  for (int row = 0; table && row < table->rowCount(); ++row) {
    QComboBox* combo = PickerRowCombo(table, row);
    // A row left on the empty entry contributes nothing; the answer holds just the types with a
    // choice.
    if (!combo || combo->currentText().isEmpty()) continue;
    // Narrowing such an id could produce the key of a different type, so the row is skipped.
    if (m_rowTypes[size_t(row)] < INT32_MIN || m_rowTypes[size_t(row)] > INT32_MAX) continue;
    selection[int32_t(m_rowTypes[size_t(row)])] = combo->currentText();
  }
  // Return reaches OK even while the button is greyed.
  if (selection.empty()) return;
  // The earlier selection is replaced here and nowhere else, so cancelling keeps it.
  m_selection = std::move(selection);
  CDialog::OnOK();
}

// ---------------------------------------------------------------------------------------------- fields

WEX_MESSAGE_MAP(CSelectTemplateFieldDialog, CDialog, {})

CSelectTemplateFieldDialog::CSelectTemplateFieldDialog(HWND parent, IDocumentTemplatesDB* definitions,
                                                       const TFields& chosen)
    : CDialog("IDD_SH_SELECT_FIELD"), m_parent(parent) {
  // Matching removes entries from this list, so it works on a copy and the caller's fields stay
  // intact.
  TFields preselected = chosen;
  for (int i = 0; definitions && i < definitions->GetCount(); ++i) {
    const Qel::CPtr<IDocumentTemplate> definition = definitions->GetAt(i);
    if (!definition) continue;
    CRow row;
    // A definition without any fields still gets its row, with just the empty entry to choose.
    row.name = definition->GetName();
    const Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    for (int s = 0; sections && s < sections->GetCount(); ++s)
      CollectCandidates(row, sections->GetAt(s)->GetChildNodes().Get(), preselected);
    m_rows.push_back(std::move(row));
  }
}

// Walks the nodes depth first, parents before children, and appends the fields to the row's
// candidates. That order becomes the order of the drop-down list, and chosen is a position in it.
void CSelectTemplateFieldDialog::CollectCandidates(CRow& row, ITemplateNodes* nodes, TFields& preselected) {
  for (int i = 0; nodes && i < nodes->GetCount(); ++i) {
    const Qel::CPtr<ITemplateNode> node = nodes->GetAt(i);
    if (!node || node->IsDeleted()) continue;
    if (IsPickerField(node.Get())) {
      row.candidates.Add(node);
      for (int p = 0; p < preselected.GetSize(); ++p) {
        if (preselected[p] && IsSamePickerField(preselected[p].Get(), node.Get())) {
          // The field was just added, so its position is the size less one: the fourth candidate
          // gives 3. If several earlier fields belong to the same definition, the first one met is
          // kept.
          if (row.chosen < 0) row.chosen = row.candidates.GetSize() - 1;
          // A matched field is used up, so it cannot also preselect a row built from another load
          // of the same definition. The loop has to end here because the removal shifts the
          // positions behind it.
          preselected.RemoveAt(p);
          break;
        }
      }
    }
    // The children of a field are visited as well, so a field and the fields inside it can both be
    // candidates.
    CollectCandidates(row, node->GetChildNodes().Get(), preselected);
  }
}

Qel::CUnicodeString CSelectTemplateFieldDialog::GetFullName(ITemplateNode* field) {
  QStringList parts;
  // Climbs from the field to its section, which is left out, and puts each name in front. A field
  // City in a group Address gives "Address.City".
  for (Qel::CPtr<ITemplateNode> node(field); node && node->GetNodeType() != TNT_Section; node = node->GetParent())
    parts.prepend(node->GetName().Q());
  return parts.join(u'.');
}

bool CSelectTemplateFieldDialog::OnInitDialog() {
  auto* table = qobject_cast<QTableWidget*>(GetDlgItem(IDC_LIST));
  PreparePickerTable(table, Qel::CMessage("MSG_SH_DOCUMENT_DEFINITION"), Qel::CMessage("MSG_SH_INDEX_FIELD"));
  // The table rows follow m_rows one to one, which ReadChoices relies on when it copies the
  // choices back by row number.
  for (const CRow& row : m_rows) {
    QStringList values;
    for (const auto& field : row.candidates) values << GetFullName(field.Get()).Q();
    QComboBox* combo = AddPickerRow(table, row.name, values, row.chosen);
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [this] { DoUpdateUI(); });
  }
  return CDialog::OnInitDialog();
}

// Reverses the shift made in AddPickerRow: entry 0, the empty one, becomes -1 and entry 3 becomes
// candidate 2. A row without a combo box keeps its earlier value.
void CSelectTemplateFieldDialog::ReadChoices() {
  auto* table = qobject_cast<QTableWidget*>(GetDlgItem(IDC_LIST));
  for (int row = 0; table && row < table->rowCount() && row < int(m_rows.size()); ++row)
    if (QComboBox* combo = PickerRowCombo(table, row)) m_rows[size_t(row)].chosen = combo->currentIndex() - 1;
}

// Gives at most one field per definition, in the order of the definitions, and discards whatever
// the caller's list held before.
void CSelectTemplateFieldDialog::GetSelectedFields(TFields& fields) const {
  fields.RemoveAll();
  for (const CRow& row : m_rows)
    if (row.chosen >= 0 && row.chosen < row.candidates.GetSize()) fields.Add(row.candidates[row.chosen]);
}

void CSelectTemplateFieldDialog::DoUpdateUI() {
  // The choices are copied into m_rows on each change, and the OK state is worked out from there.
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

// ---------------------------------------------------------------------------------------------- ticked fields

WEX_MESSAGE_MAP(CSelectFieldDialog, CDialog, {})

CSelectFieldDialog::CSelectFieldDialog(HWND parent, const TDefinitions& definitions, const TFields& selection)
    : CDialog("IDD_SH_SELECT_FIELD"), m_parent(parent), m_definitions(definitions), m_selection(selection) {}

// Puts the definition in front of the dotted path, as in "Invoice\Address.City". A field without a
// definition gets a name that starts with the backslash.
Qel::CUnicodeString CSelectFieldDialog::GetFullName(ITemplateNode* field) {
  const Qel::CPtr<IDocumentTemplate> definition = field->GetDocumentTemplate();
  return (definition ? definition->GetName().Q() : QString()) + u'\\' +
         CSelectTemplateFieldDialog::GetFullName(field).Q();
}

void CSelectFieldDialog::AddFields(ITemplateNodes* nodes, QTableWidget* table) {
  for (int i = 0; nodes && i < nodes->GetCount(); ++i) {
    const Qel::CPtr<ITemplateNode> node = nodes->GetAt(i);
    // A group or table shows only when a field lies in it.
    if (!HasPickerFieldAtOrBelow(node.Get())) continue;
    // The test is for a child collection and not for a type: a node that has one is entered and
    // gets no row of its own.
    if (const Qel::CPtr<ITemplateNodes> children = node->GetChildNodes()) {
      AddFields(children.Get(), table);
      continue;
    }
    const int row = table->rowCount();
    table->insertRow(row);
    auto* shortName = new QTableWidgetItem(node->GetName().Q());
    shortName->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    shortName->setIcon(PickerFieldIcon(node.Get()));
    // Ties the row to its entry in m_fields, which is added at the end of this pass. The number is
    // taken before the addition and so equals the new entry's position; it stays valid when
    // sorting changes the rows.
    shortName->setData(Qt::UserRole, int(m_fields.GetSize()));
    shortName->setCheckState(Qt::Unchecked);
    auto* fullName = new QTableWidgetItem(GetFullName(node.Get()).Q());
    fullName->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    table->setItem(row, COL_SHORT_NAME, shortName);
    table->setItem(row, COL_FULL_NAME, fullName);
    m_fields.Add(node);
  }
}

bool CSelectFieldDialog::OnInitDialog() {
  auto* table = qobject_cast<QTableWidget*>(GetDlgItem(IDC_LIST));
  if (!table) Qel::GenerateInternalError();
  table->setColumnCount(2);
  table->setHorizontalHeaderLabels(
      {Qel::GetMessageText("MSG_SH_FIELD_SHORT_NAME").Q(), Qel::GetMessageText("MSG_SH_FIELD_FULL_NAME").Q()});
  table->verticalHeader()->hide();
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The table's own sorting stays off because SortByColumn orders the rows itself by more than one
  // column.
  table->setSortingEnabled(false);
  table->horizontalHeader()->setSectionsClickable(true);
  table->horizontalHeader()->setSortIndicatorShown(false);
  for (const Qel::CPtr<IDocumentTemplate>& definition : m_definitions) {
    if (!definition || definition->IsDisabled()) continue;
    const Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    for (int s = 0; sections && s < sections->GetCount(); ++s) {
      const Qel::CPtr<ITemplateNode> section = sections->GetAt(s);
      if (section && !section->IsDeleted()) AddFields(section->GetChildNodes().Get(), table);
    }
  }
  table->resizeColumnsToContents();
  // Ticks the fields chosen earlier. They are compared by identity in the project rather than by
  // pointer, since they may come from another load.
  for (int row = 0; row < table->rowCount(); ++row) {
    QTableWidgetItem* item = table->item(row, COL_SHORT_NAME);
    const int index = item->data(Qt::UserRole).toInt();
    if (index < 0 || index >= m_fields.GetSize()) Qel::GenerateInternalError();
    for (const Qel::CPtr<ITemplateNode>& chosen : m_selection) {
      if (!chosen) Qel::GenerateInternalError();
      if (IsSamePickerField(m_fields[index].Get(), chosen.Get())) item->setCheckState(Qt::Checked);
    }
  }
  // Connected after the rows were filled and ticked; otherwise each of those changes would collect
  // the ticks again from an unfinished table and overwrite the selection being applied.
  QObject::connect(table, &QTableWidget::itemChanged, table, [this] { DoUpdateUI(); });
  QObject::connect(table->horizontalHeader(), &QHeaderView::sectionClicked, table,
                   [this](int column) { SortByColumn(column); });
  return CDialog::OnInitDialog();
}

// Reverses the direction of the clicked column and makes it the first key, while the other keys
// follow as tie-breakers. From column 0 ascending, column 1 ascending, a click on column 1 gives
// column 1 descending, column 0 ascending.
void CSelectFieldDialog::SortByColumn(int column) {
  const auto key = std::find_if(m_keys.begin(), m_keys.end(), [&](const CSortKey& k) { return k.column == column; });
  // Each column that can be clicked needs an entry in m_keys; a missing one is a program fault.
  if (key == m_keys.end()) Qel::GenerateInternalError();
  // Copied before the erase, which makes the iterator invalid.
  const CSortKey first{key->column, !key->ascending};
  m_keys.erase(key);
  m_keys.insert(m_keys.begin(), first);
  auto* table = qobject_cast<QTableWidget*>(GetDlgItem(IDC_LIST));
  if (!table) return;
  struct CRow {
    int index;
    Qt::CheckState state;
    QString texts[2];
  };
  std::vector<CRow> rows;
  for (int row = 0; row < table->rowCount(); ++row)
    rows.push_back({table->item(row, COL_SHORT_NAME)->data(Qt::UserRole).toInt(),
                    table->item(row, COL_SHORT_NAME)->checkState(),
                    {table->item(row, COL_SHORT_NAME)->text(), table->item(row, COL_FULL_NAME)->text()}});
  // The current row is remembered by its field, because its row number may change.
  const int current = table->currentRow() >= 0 ? rows[size_t(table->currentRow())].index : -1;
  // The sort is stable, so rows that are equal in all the keys keep their present order.
  std::stable_sort(rows.begin(), rows.end(), [this](const CRow& a, const CRow& b) {
    for (const CSortKey& k : m_keys) {
      const int order = a.texts[k.column].compare(b.texts[k.column], Qt::CaseSensitive);
      if (order != 0) return k.ascending ? order < 0 : order > 0;
    }
    return false;
  });
  // Writing the sorted values back changes items one by one. Without the blocker each change would
  // run DoUpdateUI and collect the ticks while some rows hold new values and others old ones. It
  // lasts to the end of the method, so moving the current cell is silent too.
  const QSignalBlocker quiet(table);
  int currentRow = -1;
  for (int row = 0; row < int(rows.size()); ++row) {
    QTableWidgetItem* item = table->item(row, COL_SHORT_NAME);
    item->setText(rows[size_t(row)].texts[COL_SHORT_NAME]);
    item->setData(Qt::UserRole, rows[size_t(row)].index);
    item->setCheckState(rows[size_t(row)].state);
    table->item(row, COL_FULL_NAME)->setText(rows[size_t(row)].texts[COL_FULL_NAME]);
    if (rows[size_t(row)].index == current) currentRow = row;
  }
  table->horizontalHeader()->setSortIndicatorShown(true);
  table->horizontalHeader()->setSortIndicator(first.column, first.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
  if (currentRow >= 0) {
    table->setCurrentCell(currentRow, COL_SHORT_NAME);
    table->scrollToItem(table->item(currentRow, COL_SHORT_NAME));
  }
  table->viewport()->update();
}

// Rebuilds the selection from the ticks in the present row order. A field chosen earlier that has
// no row, such as one in a disabled definition, drops out at this point.
void CSelectFieldDialog::CollectTicked() {
  auto* table = qobject_cast<QTableWidget*>(GetDlgItem(IDC_LIST));
  if (!table) return;
  TFields ticked;
  for (int row = 0; row < table->rowCount(); ++row) {
    QTableWidgetItem* item = table->item(row, COL_SHORT_NAME);
    if (item->checkState() != Qt::Checked) continue;
    const int index = item->data(Qt::UserRole).toInt();
    // Row numbers change with sorting, so the field is found through the stored position, which
    // must lie inside m_fields.
    if (index < 0 || index >= m_fields.GetSize()) Qel::GenerateInternalError();
    ticked.Add(m_fields[index]);
  }
  m_selection = ticked;
}

void CSelectFieldDialog::DoUpdateUI() {
  CollectTicked();
  if (HWND ok = GetDlgItem(Qel::IDOK)) ok->setEnabled(!m_selection.IsEmpty());
}

void CSelectFieldDialog::OnOK() {
  CollectTicked();
  // Return reaches OK even while the button is greyed.
  if (m_selection.IsEmpty()) return;
  // Holds the path of the first ticked field of each definition, to enforce one field per
  // definition and to name both fields when there are two.
  std::map<IDocumentTemplate*, Qel::CUnicodeString> firstOfDefinition;
  // Goes through all the fields in the order they were collected, not through the selection in row
  // order, so the pair named in the warning does not depend on how the table is sorted.
  for (const Qel::CPtr<ITemplateNode>& field : m_fields) {
    if (std::find(m_selection.begin(), m_selection.end(), field) == m_selection.end()) continue;
    const Qel::CPtr<IDocumentTemplate> definition = field->GetDocumentTemplate();
    const Qel::CUnicodeString path = CSelectTemplateFieldDialog::GetFullName(field.Get());
    // An existing entry is left unchanged by emplace, so known still points at the first field's
    // path when the second one arrives.
    const auto [known, added] = firstOfDefinition.emplace(definition.Get(), path);
    if (!added) {
      Qel::Warning(Qel::CError("ERR_SH_MORE_THAN_ONE_FIELD_SELECTED_FOR_TEMPLATE",
                               {definition ? definition->GetName() : Qel::CUnicodeString(), path, known->second}));
      // The dialog stays open with its ticks, so the user can remove one of them.
      return;
    }
  }
  CDialog::OnOK();
}

// ---------------------------------------------------------------------------------------------- installing

void InstallPickerDialogs() {
  // The text passed in is the starting value and is replaced on OK only; false tells the button
  // that nothing was picked.
  CExpressionsButton::SetSymbolsPicker([](HWND owner, const Qel::CUnicodeString& caption, Qel::CUnicodeString& picked) {
    CSymbolsDlg dialog(false);
    dialog.SetLetters(picked);
    dialog.SetCaption(caption);
    dialog.Create(owner);
    if (dialog.DoModal() != Qel::IDOK) return false;
    picked = dialog.GetLetters();
    return true;
  });
  CExpressionsButton::SetRepeatPicker([](HWND owner, Qel::CUnicodeString& quantifier) {
    CRepeatDialog dialog(owner);
    if (dialog.DoModal() != Qel::IDOK) return false;
    // The accepted numbers are read from the shared values, which the dialog saved when it closed
    // with OK.
    quantifier = CRepeatDialog::GetRepeatText();
    return true;
  });
  CNewRegistrationParameterColumnDialog::SetPicker(
      [](HWND owner, IBatchTypes*, CNewRegistrationParameterColumnDialog::TParameters& parameters) {
        // The batch types do not know their project: the open one is asked.
        IMainFrameAccess* frame = GetMainFrameAccess();
        // Without a main frame the project is null: the dialog then opens with no rows and its OK
        // button stays disabled.
        CSelectRegistrationParameterDialog dialog(owner, frame ? frame->GetWorkspace() : nullptr, parameters);
        if (dialog.DoModal() != Qel::IDOK) return false;
        parameters = dialog.GetSelection();
        return true;
      });
  CNewSuperGridColumnDialog::SetPicker(
      [](HWND owner, IDocumentTemplatesDB* definitions, CNewSuperGridColumnDialog::TFields& fields) {
        CSelectTemplateFieldDialog dialog(owner, definitions, fields);
        if (dialog.DoModal() != Qel::IDOK) return false;
        CSelectTemplateFieldDialog::TFields chosen;
        dialog.GetSelectedFields(chosen);
        // An empty answer counts as cancelled, so the caller's fields are never replaced by
        // nothing.
        if (chosen.IsEmpty()) return false;
        fields = chosen;
        return true;
      });
}
