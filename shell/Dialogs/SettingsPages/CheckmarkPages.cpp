/*
 * Edits check marks and groups of check marks through three settings pages and one small dialog.
 * Each page maps a selected object to the field it stands for, loads the common values with flags
 * telling whether they are uniform, exchanges them with the controls and writes the uniform ones
 * in Apply. A mark inside a group is refused by the mark's own data page and stands for its group
 * on the other two. The group page works on m_rows, a copy of the marks and texts that reaches the
 * engine only in Apply, and reloads when the group's children change from outside.
 */
#include "Dialogs/SettingsPages/CheckmarkPages.h"

#include "Dialogs/Settings/RecognitionPageTemplates.h"
#include "EngineCheckmarkValues.h"

#include "QelError.h"
#include "QelMessage.h"
#include "WexApp.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QWidget>
#include <climits>

using namespace FormsController;
using namespace Wex;

namespace {

// The names are constants because each is used twice, in the test for an existing registration and
// in the registration itself; the two uses must agree.
inline constexpr const char* CheckmarkDataTypePageName = "Pellomar.Shell.CheckmarkTemplateFieldDataTypePage";
inline constexpr const char* CheckmarkGroupDataTypePageName = "Pellomar.Shell.CheckmarkGroupTemplateFieldDataTypePage";
inline constexpr const char* CheckmarkRecognitionPageName = "Pellomar.Shell.CheckmarkTemplateFieldRecognitionPage";

// Ties each radio button to the value form it stands for. The exchange uses this one table in both
// directions, so a new form needs a button and a row here.
const std::vector<std::pair<UINT, int>> ValueFormRadios = {
    {CCheckmarkTemplateFieldDataTypePage::IDC_DIGITS, CVF_Digits},
    {CCheckmarkTemplateFieldDataTypePage::IDC_YES_NO, CVF_YesNo},
    {CCheckmarkTemplateFieldDataTypePage::IDC_TRUE_FALSE, CVF_TrueFalse},
    {CCheckmarkTemplateFieldDataTypePage::IDC_OWN_TEXTS, CVF_OwnTexts},
};

// GetEditedObject has already refused fields without this data type, so null here is an internal
// error.
Qel::CPtr<ICheckmarkDataType> ValuesOf(ITemplateNode* checkmark) {
  Qel::CPtr<ICheckmarkDataType> values = GetCheckmarkDataType(checkmark);
  if (!values) Qel::GenerateInternalError();
  return values;
}

// Reads the live button, which may be ahead of m_form until the next save. A missing control, or
// one that is no button, counts as not checked.
bool IsButtonChecked(const CWindow& page, UINT id) {
  auto* button = qobject_cast<QAbstractButton*>(page.GetDlgItem(id));
  return button && button->isChecked();
}

}  // namespace

// Each name is tested before it is registered, so a repeated call adds nothing. The creators
// return a raw pointer from new and keep no hold on the page.
void RegisterCheckmarkPages() {
  if (!Qel::IsRegisteredClassName(CheckmarkDataTypePageName))
    Qel::RegisterCreateObjectFunction(
        CheckmarkDataTypePageName, [] { return static_cast<Qel::IObject*>(new CCheckmarkTemplateFieldDataTypePage); });
  if (!Qel::IsRegisteredClassName(CheckmarkGroupDataTypePageName))
    Qel::RegisterCreateObjectFunction(CheckmarkGroupDataTypePageName, [] {
      return static_cast<Qel::IObject*>(new CCheckmarkGroupTemplateFieldDataTypePage);
    });
  if (!Qel::IsRegisteredClassName(CheckmarkRecognitionPageName))
    Qel::RegisterCreateObjectFunction(CheckmarkRecognitionPageName, [] {
      return static_cast<Qel::IObject*>(new CCheckmarkTemplateFieldRecognitionPage);
    });
}

// All four radio buttons lead to DoUpdateUI, because leaving the own-texts form has to disable the
// two edits just as choosing it has to enable them.
WEX_MESSAGE_MAP(CCheckmarkTemplateFieldDataTypePage, CSettingsItemPage<ITemplateNode>,
                {MapControl(BN_CLICKED, CCheckmarkTemplateFieldDataTypePage::IDC_DIGITS,
                            &CCheckmarkTemplateFieldDataTypePage::DoUpdateUI),
                 MapControl(BN_CLICKED, CCheckmarkTemplateFieldDataTypePage::IDC_YES_NO,
                            &CCheckmarkTemplateFieldDataTypePage::DoUpdateUI),
                 MapControl(BN_CLICKED, CCheckmarkTemplateFieldDataTypePage::IDC_TRUE_FALSE,
                            &CCheckmarkTemplateFieldDataTypePage::DoUpdateUI),
                 MapControl(BN_CLICKED, CCheckmarkTemplateFieldDataTypePage::IDC_OWN_TEXTS,
                            &CCheckmarkTemplateFieldDataTypePage::DoUpdateUI)})

CCheckmarkTemplateFieldDataTypePage::CCheckmarkTemplateFieldDataTypePage()
    : CSettingsItemPage<ITemplateNode>("IDD_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_CHECKMARK") {}

// A grouped mark is refused because its texts are edited as export names on the group's page. A
// mark with no parent, or with a parent of another type, is accepted.
Qel::CPtr<Qel::IObject> CCheckmarkTemplateFieldDataTypePage::GetEditedObject(Qel::IObject* selected) {
  const Qel::CPtr<ITemplateNode> field = FieldOfSelectedObject(selected);
  if (!field || field->GetType() != TNT_Checkmark || !GetCheckmarkDataType(field.Get())) return {};
  const Qel::CPtr<ITemplateNode> parent = field->GetParent();
  if (parent && parent->GetType() == TNT_CheckmarkGroup) return {};
  return Qel::CPtr<Qel::IObject>(field.Get());
}

Qel::CPtr<Qel::IObject> CCheckmarkTemplateFieldDataTypePage::GetNotifySource(ITemplateNode* field) {
  return FieldNotifySource(field);
}

// The first field's form is the reference for all, while the texts start from the first mark that
// has its own. With a digits mark followed by marks reading "yes" and "on", m_checked is "yes",
// m_checkedUniform is false and so is m_formUniform.
void CCheckmarkTemplateFieldDataTypePage::LoadFromObjects() {
  const Qel::CArray<Qel::CPtr<ITemplateNode>>& fields = GetEditedObjects();
  if (fields.IsEmpty()) Qel::GenerateInternalError();
  m_form = ValuesOf(fields[0].Get())->GetValueForm();
  m_formUniform = m_checkedUniform = m_uncheckedUniform = true;
  m_checked = m_unchecked = {};
  // Needed because the leading mark for the texts may come later than fields[0], and an empty
  // m_checked could not tell "not taken yet" from a text that is really empty.
  bool textsTaken = false;
  for (const Qel::CPtr<ITemplateNode>& field : fields) {
    if (field->GetType() != TNT_Checkmark) Qel::GenerateInternalError();
    const Qel::CPtr<ICheckmarkDataType> values = ValuesOf(field.Get());
    if (values->GetValueForm() != m_form) m_formUniform = false;
    // Only marks with texts of their own take part in the texts.
    if (values->GetValueForm() != CVF_OwnTexts) continue;
    if (!textsTaken) {
      m_checked = values->GetCheckedText();
      m_unchecked = values->GetUncheckedText();
      textsTaken = true;
      continue;
    }
    if (values->GetCheckedText() != m_checked) m_checkedUniform = false;
    if (values->GetUncheckedText() != m_unchecked) m_uncheckedUniform = false;
  }
}

// The members are exchanged first; the checks on the texts run only in the validating pass and
// only while the own-texts button is checked, as the texts have no use in the other forms.
void CCheckmarkTemplateFieldDataTypePage::DoDataExchange(CDataExchange& dx) {
  ExchangeMultiRadio(dx, ValueFormRadios, m_form, m_formUniform);
  ExchangeMultiText(dx, IDC_CHECKED_TEXT, m_checked, m_checkedUniform);
  ExchangeMultiText(dx, IDC_UNCHECKED_TEXT, m_unchecked, m_uncheckedUniform);
  if (!dx.IsValidating() || !IsButtonChecked(*this, IDC_OWN_TEXTS)) return;
  const QString multiple = Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION).Q();
  // Texts are compared without surrounding blanks, and Apply trims them in the same way, so what
  // is checked here is what gets stored.
  const QString checked = GetDlgItemText(IDC_CHECKED_TEXT).Q().trimmed();
  const QString unchecked = GetDlgItemText(IDC_UNCHECKED_TEXT).Q().trimmed();
  // Each mark is checked with the texts it will have: the typed ones, or its own where the page shows several.
  for (const Qel::CPtr<ITemplateNode>& field : GetEditedObjects()) {
    const Qel::CPtr<ICheckmarkDataType> values = ValuesOf(field.Get());
    // The text for a multiple selection in the edit means that nothing common was typed. Take
    // marks "yes"/"no" and "1"/"0", with "no" typed as the checked text: the first mark would
    // become "no"/"no" and fails, the second "no"/"0" and passes.
    const QString ownChecked = checked == multiple ? values->GetCheckedText().Q().trimmed() : checked;
    const QString ownUnchecked = unchecked == multiple ? values->GetUncheckedText().Q().trimmed() : unchecked;
    if (ownChecked.isEmpty())
      dx.Fail(IDC_CHECKED_TEXT, Qel::CMessage("MSG_SH_CHECKMARK_TEXT_IS_EMPTY", field->GetName()));
    // An empty unchecked text is accepted as long as the checked one is not empty; just equality
    // is refused, since the two states could not then be told apart.
    if (ownUnchecked == ownChecked)
      dx.Fail(IDC_UNCHECKED_TEXT, Qel::CMessage("MSG_SH_CHECKMARK_TEXT_IS_THE_SAME", field->GetName()));
  }
}

// The edits follow the button's present state and not m_form. On a read-only page the method stops
// after the base call and leaves the controls as the base set them.
void CCheckmarkTemplateFieldDataTypePage::DoUpdateUI() {
  CSettingsItemPage<ITemplateNode>::DoUpdateUI();
  if (IsReadOnly()) return;
  const bool own = IsButtonChecked(*this, IDC_OWN_TEXTS);
  for (UINT id : {UINT(IDC_CHECKED_TEXT), UINT(IDC_UNCHECKED_TEXT)})
    if (QWidget* control = GetDlgItem(id)) control->setEnabled(own);
}

// Validates and saves the controls into the members before any field is touched, so a refused text
// leaves all the marks unchanged.
bool CCheckmarkTemplateFieldDataTypePage::Apply() {
  const Qel::CArray<Qel::CPtr<ITemplateNode>>& fields = GetEditedObjects();
  if (fields.IsEmpty()) return true;
  const CWaitCursor wait(Qel::GetMessageText("MSG_SH_TEMPLATE_BLOCK_SAVE"));
  if (!ValidateData() || !SaveData()) return false;
  try {
    // With marks of several forms nothing is written, the texts neither.
    if (!m_formUniform) return true;
    for (const Qel::CPtr<ITemplateNode>& field : fields) {
      const Qel::CPtr<ICheckmarkDataType> values = ValuesOf(field.Get());
      // The form is common to all at this point and is written to every mark. The texts follow
      // only for the own-texts form, and each only if it is uniform, so a mark keeps its own text
      // where the selection differs.
      values->SetValueForm(m_form);
      if (m_form != CVF_OwnTexts) continue;
      if (m_checkedUniform) values->SetCheckedText(Qel::CUnicodeString(m_checked.Q().trimmed()));
      if (m_uncheckedUniform) values->SetUncheckedText(Qel::CUnicodeString(m_unchecked.Q().trimmed()));
    }
    return true;
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    return false;
  }
}

// ---------------------------------------------------------------------------------------------- names dialog

CCheckmarkNamesDialog::CCheckmarkNamesDialog(CCheckmarkRow* row) : CDialog("IDD_SH_CHECKMARK_NAMES"), m_row(row) {
  // The dialog edits the row in place and keeps the bare pointer, so the row must exist for as
  // long as the dialog does.
  if (!row) Qel::GenerateInternalError();
}

bool CCheckmarkNamesDialog::OnInitDialog() {
  const bool done = CDialog::OnInitDialog();
  // The rows of the special texts keep their names.
  if (QWidget* name = GetDlgItem(IDC_NAME)) name->setEnabled(m_row->mark.Get() != nullptr);
  return done;
}

// Loading fills the edits and returns. Otherwise both lengths are checked, and the row is changed
// only in the pass that is not a validating one, so validation by itself leaves it alone.
void CCheckmarkNamesDialog::DoDataExchange(CDataExchange& dx) {
  if (dx.IsLoading()) {
    SetDlgItemText(IDC_NAME, m_row->name);
    SetDlgItemText(IDC_EXPORT_NAME, m_row->exportName);
    return;
  }
  const QString name = GetDlgItemText(IDC_NAME).Q().trimmed();
  const QString exportName = GetDlgItemText(IDC_EXPORT_NAME).Q().trimmed();
  // A mark needs an export name of at least one character, while the two special rows, which have
  // no mark, may leave theirs empty. Lengths are counted after trimming.
  const int least = m_row->mark ? 1 : 0;
  if (exportName.size() < least || exportName.size() > MaxCheckmarkText)
    dx.Fail(IDC_EXPORT_NAME, Qel::CMessage("MSG_SH_INCORRECT_LENGTH_TEXT", Qel::CUnicodeString::FromInt(least),
                                           Qel::CUnicodeString::FromInt(MaxCheckmarkText)));
  if (name.size() > MaxCheckmarkText)
    dx.Fail(IDC_NAME, Qel::CMessage("MSG_SH_INCORRECT_LENGTH_TEXT", Qel::CUnicodeString("0"),
                                    Qel::CUnicodeString::FromInt(MaxCheckmarkText)));
  if (dx.IsValidating()) return;
  // An emptied name falls back to the mark's own name. The special rows skip this and keep their
  // bracketed captions.
  if (m_row->mark) m_row->name = name.isEmpty() ? m_row->mark->GetName() : Qel::CUnicodeString(name);
  m_row->exportName = Qel::CUnicodeString(exportName);
}

// ---------------------------------------------------------------------------------------------- group page

namespace {

// The group a selected object stands for: a block its field, a grouped mark its group.
Qel::CPtr<ITemplateNode> GroupOfSelected(Qel::IObject* selected) {
  Qel::CPtr<ITemplateNode> node = FieldOfSelectedObject(selected);
  if (!node) return {};
  if (node->GetType() == TNT_Checkmark) {
    // A mark outside a group stays as it is here and is then refused by the type test below, so
    // the result is either a group or empty.
    const Qel::CPtr<ITemplateNode> parent = node->GetParent();
    if (parent && parent->GetType() == TNT_CheckmarkGroup) node = parent;
  }
  if (node->GetType() != TNT_CheckmarkGroup) return {};
  return node;
}

// The fields reaching this helper have passed the group page's GetEditedObject, which requires
// this data type; null is therefore an internal error.
Qel::CPtr<ICheckmarkGroupDataType> GroupTypeOf(ITemplateNode* group) {
  Qel::CPtr<ICheckmarkGroupDataType> type = GetCheckmarkGroupDataType(group);
  if (!type) Qel::GenerateInternalError();
  return type;
}

// The name a mark shows: its caption, else its name.
Qel::CUnicodeString ShownName(ITemplateNode* mark) {
  const Qel::CUnicodeString caption = mark->GetTitle();
  return caption.IsEmpty() ? mark->GetName() : caption;
}

}  // namespace

// Only the buttons come through this map. Double clicks, renames and selection changes in the
// table arrive through the Qt connections made in OnInitDialog.
WEX_MESSAGE_MAP(CCheckmarkGroupTemplateFieldDataTypePage, CSettingsItemPage<ITemplateNode>,
                {MapControl(BN_CLICKED, CCheckmarkGroupTemplateFieldDataTypePage::IDC_UP,
                            &CCheckmarkGroupTemplateFieldDataTypePage::OnUp),
                 MapControl(BN_CLICKED, CCheckmarkGroupTemplateFieldDataTypePage::IDC_DOWN,
                            &CCheckmarkGroupTemplateFieldDataTypePage::OnDown),
                 MapControl(BN_CLICKED, CCheckmarkGroupTemplateFieldDataTypePage::IDC_NAMES,
                            &CCheckmarkGroupTemplateFieldDataTypePage::OnNames)})

CCheckmarkGroupTemplateFieldDataTypePage::CCheckmarkGroupTemplateFieldDataTypePage()
    : CSettingsItemPage<ITemplateNode>("IDD_SH_PROP_TEMPLATE_BLOCK_DATA_TYPE_CHECKMARK_GROUP") {}

Qel::CPtr<Qel::IObject> CCheckmarkGroupTemplateFieldDataTypePage::GetEditedObject(Qel::IObject* selected) {
  const Qel::CPtr<ITemplateNode> group = GroupOfSelected(selected);
  if (!group || !GetCheckmarkGroupDataType(group.Get())) return {};
  return Qel::CPtr<Qel::IObject>(group.Get());
}

Qel::CPtr<Qel::IObject> CCheckmarkGroupTemplateFieldDataTypePage::GetNotifySource(ITemplateNode* field) {
  return FieldNotifySource(field);
}

QTableWidget* CCheckmarkGroupTemplateFieldDataTypePage::Marks() const {
  return qobject_cast<QTableWidget*>(GetDlgItem(IDC_MARKS));
}

// The columns and connections are set up before the base class's OnInitDialog runs, so the table
// is ready for FillList by then.
bool CCheckmarkGroupTemplateFieldDataTypePage::OnInitDialog() {
  QTableWidget* list = Marks();
  if (!list) Qel::GenerateInternalError();
  list->setColumnCount(2);
  list->setHorizontalHeaderLabels({Qel::GetMessageText("MSG_SH_CHECKMARK_NAME_COLUMN").Q(),
                                   Qel::GetMessageText("MSG_SH_CHECKMARK_EXPORT_NAME_COLUMN").Q()});
  list->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  list->verticalHeader()->hide();
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Editing in place starts with the edit key alone, which leaves the double click free to open
  // the names dialog.
  list->setEditTriggers(QAbstractItemView::EditKeyPressed);
  // Qt also sends itemChanged when code fills the cells, so m_filling separates those changes from
  // the user's. Only column 0 can be renamed in place; export names go through the dialog.
  QObject::connect(list, &QTableWidget::itemChanged, list, [this](QTableWidgetItem* item) {
    if (!m_filling && item->column() == 0) RenameRow(item->row(), item->text());
  });
  QObject::connect(list, &QTableWidget::cellDoubleClicked, list, [this](int, int) { OnNames(); });
  QObject::connect(list, &QTableWidget::itemSelectionChanged, list, [this] { DoUpdateUI(); });
  return CSettingsItemPage<ITemplateNode>::OnInitDialog();
}

// The limits are reduced to two yes-or-no answers before they are compared: groups with maxima 2
// and 5 both allow several marks and count as uniform, although the numbers differ.
void CCheckmarkGroupTemplateFieldDataTypePage::LoadFromObjects() {
  const Qel::CArray<Qel::CPtr<ITemplateNode>>& groups = GetEditedObjects();
  if (groups.IsEmpty()) Qel::GenerateInternalError();
  const Qel::CPtr<ICheckmarkGroupDataType> first = GroupTypeOf(groups[0].Get());
  m_emptyAllowed = first->GetMinCount() == 0;
  m_severalAllowed = first->GetMaxCount() > 1;
  m_warnings = first->GetTreatErrorsAsWarnings();
  m_emptyAllowedUniform = m_severalAllowedUniform = m_warningsUniform = true;
  for (const Qel::CPtr<ITemplateNode>& group : groups) {
    const Qel::CPtr<ICheckmarkGroupDataType> type = GroupTypeOf(group.Get());
    if ((type->GetMinCount() == 0) != m_emptyAllowed) m_emptyAllowedUniform = false;
    if ((type->GetMaxCount() > 1) != m_severalAllowed) m_severalAllowedUniform = false;
    if (type->GetTreatErrorsAsWarnings() != m_warnings) m_warningsUniform = false;
  }
  // Rows exist only for a single group: one for each mark, then the row for no mark and the row
  // for several marks, in that order. Apply finds those two by position, and an empty m_rows
  // stands for several groups.
  m_rows.clear();
  if (groups.GetSize() == 1) {
    const Qel::CPtr<ITemplateNodes> marks = groups[0]->GetChildren();
    // A group without a child collection skips the loop and still gets its two special rows.
    for (int i = 0; marks && i < marks->GetCount(); ++i) {
      const Qel::CPtr<ITemplateNode> mark = marks->GetAt(i);
      const Qel::CPtr<ICheckmarkDataType> values = GetCheckmarkDataType(mark.Get());
      m_rows.push_back({ShownName(mark.Get()), values ? values->GetExportName() : Qel::CUnicodeString(), mark});
    }
    // The angle brackets set these rows apart from real marks: a message text "None" would show as
    // "<None>".
    const auto special = [](const char* key) { return Qel::CUnicodeString("<" + Qel::GetMessageText(key).Q() + ">"); };
    m_rows.push_back({special("MSG_SH_EMPTY_SELECTION_CHOICE"), first->GetEmptyText(), {}});
    m_rows.push_back({special("MSG_SH_MULTI_SELECTION_CHOICE"), first->GetSeveralText(), {}});
  }
  FillList();
}

// Rebuilds the table from m_rows, which is the data; the table is just its view. Callers that want
// a row selected afterwards have to call SelectRow themselves.
void CCheckmarkGroupTemplateFieldDataTypePage::FillList() {
  QTableWidget* list = Marks();
  if (!list) return;
  // Raised for the whole rebuild, because each setItem would otherwise reach RenameRow and mark
  // the page as modified.
  m_filling = true;
  list->clearContents();
  const auto cell = [](const Qel::CUnicodeString& text, bool editable) {
    auto* item = new QTableWidgetItem(text.Q());
    // An item is editable only when asked for, and that is the name cell of a mark; the table
    // takes ownership of each item in setItem.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | (editable ? Qt::ItemIsEditable : Qt::NoItemFlags));
    return item;
  };
  if (m_rows.empty()) {
    // Several groups: one row says so, and nothing can be renamed.
    const Qel::CUnicodeString several = Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION);
    list->setRowCount(1);
    list->setItem(0, 0, cell(several, false));
    list->setItem(0, 1, cell(several, false));
  } else {
    list->setRowCount(int(m_rows.size()));
    for (int i = 0; i < int(m_rows.size()); ++i) {
      list->setItem(i, 0, cell(m_rows[size_t(i)].name, IsMarkRow(i)));
      list->setItem(i, 1, cell(m_rows[size_t(i)].exportName, false));
    }
    // NoUpdate makes the first cell current without selecting it, so filling the list does not
    // choose a row on the user's behalf.
    list->setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);
  }
  m_filling = false;
}

// Returns -1 unless exactly one row is selected. With several groups the table does have a row,
// but m_rows is empty, so the result is -1 there as well and no index into m_rows can come from
// it.
int CCheckmarkGroupTemplateFieldDataTypePage::SelectedRow() const {
  QTableWidget* list = Marks();
  if (!list || m_rows.empty()) return -1;
  const QList<QTableWidgetSelectionRange> ranges = list->selectedRanges();
  if (ranges.size() != 1 || ranges[0].rowCount() != 1) return -1;
  return ranges[0].topRow();
}

// A row outside the table is ignored and the old selection stays. The current cell moves along
// with the selection, so the keyboard carries on from the selected row.
void CCheckmarkGroupTemplateFieldDataTypePage::SelectRow(int row) {
  QTableWidget* list = Marks();
  if (!list || row < 0 || row >= list->rowCount()) return;
  list->clearSelection();
  list->setCurrentCell(row, 0);
  list->selectRow(row);
}

void CCheckmarkGroupTemplateFieldDataTypePage::DoDataExchange(CDataExchange& dx) {
  ExchangeMultiCheck(dx, IDC_EMPTY_ALLOWED, m_emptyAllowed, m_emptyAllowedUniform);
  ExchangeMultiCheck(dx, IDC_SEVERAL_ALLOWED, m_severalAllowed, m_severalAllowedUniform);
  ExchangeMultiCheck(dx, IDC_WARNINGS, m_warnings, m_warningsUniform);
}

// Runs on each selection change as well as after moves, since the buttons depend on the selected
// row.
void CCheckmarkGroupTemplateFieldDataTypePage::DoUpdateUI() {
  CSettingsItemPage<ITemplateNode>::DoUpdateUI();
  if (IsReadOnly()) return;
  const int row = SelectedRow();
  const auto enable = [this](UINT id, bool on) {
    if (QWidget* control = GetDlgItem(id)) control->setEnabled(on);
  };
  enable(IDC_NAMES, row >= 0 && GetEditedObjects().GetSize() == 1);
  // Up needs a mark that is not first, and Down needs a mark right below. With three marks in rows
  // 0 to 2, Down is off in row 2 because row 3 is a special one; with no selection row is -1, and
  // IsMarkRow has to answer for that too.
  enable(IDC_UP, IsMarkRow(row) && row > 0);
  enable(IDC_DOWN, IsMarkRow(row) && IsMarkRow(row + 1));
}

// Changes the row in memory only; the mark gets its caption in Apply. An empty entry brings back
// the mark's own name, and the trimmed result is put in the cell so that it shows what was stored.
void CCheckmarkGroupTemplateFieldDataTypePage::RenameRow(int row, const QString& text) {
  if (!IsMarkRow(row)) return;
  CCheckmarkRow& r = m_rows[size_t(row)];
  const QString name = text.trimmed();
  r.name = name.isEmpty() ? r.mark->GetName() : Qel::CUnicodeString(name);
  // Writing the cell raises itemChanged again; without the flag this method would be entered a
  // second time from its own setText.
  m_filling = true;
  if (QTableWidgetItem* item = Marks()->item(row, 0)) item->setText(r.name.Q());
  m_filling = false;
  SetModified(true);
}

// The step is -1 or 1 from the buttons' point of view, and both rows must hold marks, so the
// special rows stay last. With A exported as "1" and B as "2", moving B up gives B as "1" and A as
// "2".
void CCheckmarkGroupTemplateFieldDataTypePage::Move(int step) {
  const int row = SelectedRow();
  const int other = row + step;
  if (!IsMarkRow(row) || !IsMarkRow(other)) return;
  // The mark and its name change places; the export names stay with the positions.
  std::swap(m_rows[size_t(row)].mark, m_rows[size_t(other)].mark);
  std::swap(m_rows[size_t(row)].name, m_rows[size_t(other)].name);
  // The list is rebuilt and the selection set on the new position, so pressing the button again
  // moves the same mark further.
  FillList();
  SelectRow(other);
  SetModified(true);
  DoUpdateUI();
}

void CCheckmarkGroupTemplateFieldDataTypePage::OnNames() {
  const int row = SelectedRow();
  if (row < 0 || GetEditedObjects().GetSize() != 1) return;
  // The dialog works on a copy, so leaving it by anything other than OK changes nothing in m_rows.
  CCheckmarkRow edited = m_rows[size_t(row)];
  CCheckmarkNamesDialog dialog(&edited);
  if (dialog.DoModal(GetSafeHwnd()) != Qel::IDOK) return;
  m_rows[size_t(row)] = edited;
  FillList();
  SelectRow(row);
  SetModified(true);
}

// Besides what the base class watches, a single group has its child collection watched, because
// m_rows mirrors the marks in it. With several groups there are no rows and m_watched is left
// unset.
void CCheckmarkGroupTemplateFieldDataTypePage::AttachObjects() {
  CSettingsItemPage<ITemplateNode>::AttachObjects();
  const Qel::CArray<Qel::CPtr<ITemplateNode>>& groups = GetEditedObjects();
  if (groups.GetSize() != 1) return;
  m_watched = groups[0]->GetChildren();
  if (m_watched) m_watched->Advise(this, 0);
}

// Undoes AttachObjects in reverse order: first the children, then the base. Clearing m_watched
// also makes the two notification handlers below pass everything on to the base.
void CCheckmarkGroupTemplateFieldDataTypePage::DetachObjects() {
  if (m_watched) m_watched->Unadvise(this);
  m_watched = nullptr;
  CSettingsItemPage<ITemplateNode>::DetachObjects();
}

// Only notices from the watched children are handled here, recognised by the identity of the
// object; the rest belong to the base class.
void CCheckmarkGroupTemplateFieldDataTypePage::OnCollectionChanged(Qel::IObject* source, const CElements* added,
                                                                   const CElements* removed, const CElements* changed) {
  if (!m_watched || source != static_cast<Qel::IObject*>(m_watched.Get())) {
    CSettingsItemPage<ITemplateNode>::OnCollectionChanged(source, added, removed, changed);
    return;
  }
  // The page's own Apply moves and renames the marks; it reads them again afterwards.
  if (IsApplying()) return;
  // A change from outside replaces the rows with the group's present state, edits not yet applied
  // included, and the page then counts as unmodified.
  LoadData();
  SetModified(false);
}

void CCheckmarkGroupTemplateFieldDataTypePage::OnCollectionReset(Qel::IObject* source) {
  if (!m_watched || source != static_cast<Qel::IObject*>(m_watched.Get())) {
    CSettingsItemPage<ITemplateNode>::OnCollectionReset(source);
    return;
  }
  // The same rule as in OnCollectionChanged: no reload while Apply is still using the rows.
  if (IsApplying()) return;
  LoadData();
  SetModified(false);
}

// Writes the options to all selected groups first, then, for a single group, the order, captions
// and export names of its marks and the two special texts.
bool CCheckmarkGroupTemplateFieldDataTypePage::Apply() {
  const Qel::CArray<Qel::CPtr<ITemplateNode>>& groups = GetEditedObjects();
  if (groups.IsEmpty()) return true;
  const CWaitCursor wait(Qel::GetMessageText("MSG_SH_TEMPLATE_BLOCK_SAVE"));
  if (!ValidateData() || !SaveData()) return false;
  try {
    for (const Qel::CPtr<ITemplateNode>& group : groups) {
      const Qel::CPtr<ICheckmarkGroupDataType> type = GroupTypeOf(group.Get());
      // Written together, the limits always agree: the minimum is 0 or 1 and the maximum is 1 or
      // INT_MAX, so the minimum cannot exceed the maximum. An option that differs between the
      // groups is left as each group has it.
      if (m_severalAllowedUniform) type->SetMaxCount(m_severalAllowed ? INT_MAX : 1);
      if (m_emptyAllowedUniform) type->SetMinCount(m_emptyAllowed ? 0 : 1);
      if (m_warningsUniform) type->SetTreatErrorsAsWarnings(m_warnings);
    }
    if (groups.GetSize() == 1) {
      // A single group has at least the two special rows, so fewer means that the rows were never
      // loaded; the test also keeps count from going negative.
      if (m_rows.size() < 2) Qel::GenerateInternalError();
      const Qel::CPtr<ITemplateNodes> marks = groups[0]->GetChildren();
      const int count = int(m_rows.size()) - 2;
      for (int i = 0; i < count; ++i) {
        const CCheckmarkRow& row = m_rows[size_t(i)];
        if (!marks) Qel::GenerateInternalError();
        // Going upwards, positions below i are already final. For marks A, B, C and rows C, A, B,
        // step 0 moves C to the front, giving C, A, B, and the later steps find their marks in
        // place.
        if (marks->GetAt(i).Get() != row.mark.Get()) marks->MoveNode(row.mark.Get(), i);
        // A name equal to the mark's own needs no caption; an old caption would still show instead.
        const Qel::CUnicodeString caption = row.name == row.mark->GetName() ? Qel::CUnicodeString() : row.name;
        // The caption is written only when it differs, so unchanged marks are not touched by it.
        if (row.mark->GetTitle() != caption) row.mark->SetTitle(caption);
        const Qel::CPtr<ICheckmarkDataType> values = GetCheckmarkDataType(row.mark.Get());
        if (!values) Qel::GenerateInternalError();
        // Written for every mark, because the export names belong to positions: a move changes the
        // export name of a mark even if nobody edited it.
        values->SetExportName(row.exportName);
      }
      const Qel::CPtr<ICheckmarkGroupDataType> type = GroupTypeOf(groups[0].Get());
      // The special rows follow the marks: with three marks m_rows has five entries, count is 3,
      // and rows 3 and 4 hold the texts for no mark and for several.
      type->SetEmptyText(m_rows[size_t(count)].exportName);
      type->SetSeveralText(m_rows[size_t(count) + 1].exportName);
    }
    return true;
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    return false;
  }
}

// ---------------------------------------------------------------------------------------------- recognition page

namespace {

// The field a selected object stands for on the recognition page: a grouped check mark its group.
Qel::CPtr<ITemplateNode> MarkOrGroupOfSelected(Qel::IObject* selected) {
  Qel::CPtr<ITemplateNode> node = FieldOfSelectedObject(selected);
  if (!node) return {};
  if (node->GetType() == TNT_Checkmark) {
    const Qel::CPtr<ITemplateNode> parent = node->GetParent();
    if (parent && parent->GetType() == TNT_CheckmarkGroup) node = parent;
  }
  // Checked after the step up to the group, so the result is a mark outside any group, a group, or
  // empty.
  const int type = node->GetType();
  return type == TNT_Checkmark || type == TNT_CheckmarkGroup ? node : Qel::CPtr<ITemplateNode>();
}

Qel::CPtr<ICheckmarkReading> ReadingOf(ITemplateNode* node) {
  Qel::CPtr<ICheckmarkReading> reading = GetCheckmarkReading(node);
  if (!reading) Qel::GenerateInternalError();
  return reading;
}

// Whether the field lies in a section whose pages have a flexible layout.
struct CTypeEntry {
  int value;
  const char* key;
};
// The captions offered in the type list, in this order; the value travels as item data, so
// SelectedType does not depend on the position.
const CTypeEntry CheckmarkTypes[] = {
    {CMT_Square, "MSG_SH_SQUARE"}, {CMT_Empty, "MSG_SH_EMPTY"}, {CMT_Auto, "MSG_SH_AUTO_CHECKMARK"}};

}  // namespace

// The last two ids belong to the preprocessing group, whose controls sit on this page, so their
// clicks arrive here and DoUpdateUI passes the update on to m_preprocessing.
WEX_MESSAGE_MAP(
    CCheckmarkTemplateFieldRecognitionPage, CSettingsItemPage<ITemplateNode>,
    {MapControl(CBN_SELCHANGE, CCheckmarkTemplateFieldRecognitionPage::IDC_TYPE,
                &CCheckmarkTemplateFieldRecognitionPage::DoUpdateUI),
     MapControl(BN_CLICKED, CImagePreprocessingGroup::IDC_ENABLED, &CCheckmarkTemplateFieldRecognitionPage::DoUpdateUI),
     MapControl(BN_CLICKED, CImagePreprocessingGroup::IDC_GIVEN, &CCheckmarkTemplateFieldRecognitionPage::DoUpdateUI)})

CCheckmarkTemplateFieldRecognitionPage::CCheckmarkTemplateFieldRecognitionPage()
    : CSettingsItemPage<ITemplateNode>("IDD_SH_PROP_TEMPLATE_BLOCK_RECOGNITION_CHECKMARK") {}

// Marks and groups can be edited together here, as both give the same reading interface; an object
// without it is turned down.
Qel::CPtr<Qel::IObject> CCheckmarkTemplateFieldRecognitionPage::GetEditedObject(Qel::IObject* selected) {
  const Qel::CPtr<ITemplateNode> node = MarkOrGroupOfSelected(selected);
  if (!node || !GetCheckmarkReading(node.Get())) return {};
  return Qel::CPtr<Qel::IObject>(node.Get());
}

Qel::CPtr<Qel::IObject> CCheckmarkTemplateFieldRecognitionPage::GetNotifySource(ITemplateNode* field) {
  return FieldNotifySource(field);
}

// The type list is filled and the preprocessing controls are initialised before the base class's
// OnInitDialog runs.
bool CCheckmarkTemplateFieldRecognitionPage::OnInitDialog() {
  auto* combo = qobject_cast<QComboBox*>(GetDlgItem(IDC_TYPE));
  if (!combo) Qel::GenerateInternalError();
  combo->clear();
  for (const CTypeEntry& entry : CheckmarkTypes)
    combo->addItem(Qel::GetMessageText(entry.key).Q(), qlonglong(entry.value));
  m_preprocessing.Init(*this);
  return CSettingsItemPage<ITemplateNode>::OnInitDialog();
}

void CCheckmarkTemplateFieldRecognitionPage::LoadFromObjects() {
  const Qel::CArray<Qel::CPtr<ITemplateNode>>& nodes = GetEditedObjects();
  if (nodes.IsEmpty()) Qel::GenerateInternalError();
  Qel::CArray<Qel::CPtr<ICheckmarkReading>> readings;
  // Check marks first, then groups: the first check mark's values lead.
  for (int pass = 0; pass < 2; ++pass)
    for (const Qel::CPtr<ITemplateNode>& node : nodes)
      if ((node->GetType() == TNT_Checkmark) == (pass == 0)) readings.Add(ReadingOf(node.Get()));
  m_type = readings[0]->GetCheckmarkType();
  m_option = readings[0]->GetTypeOption();
  m_typeDefined = m_optionDefined = true;
  // Kept apart from m_typeDefined because DoUpdateUI must know whether a mixed selection contains
  // an automatic mark, which the flag alone does not tell.
  m_someAutomatic = false;
  for (const Qel::CPtr<ICheckmarkReading>& reading : readings) {
    if (reading->GetCheckmarkType() != m_type) m_typeDefined = false;
    if (reading->GetTypeOption() != m_option) m_optionDefined = false;
    if (reading->GetCheckmarkType() == CMT_Auto) m_someAutomatic = true;
  }
  m_preprocessing.LoadFrom(readings);
}

// Reads the list as it stands now, ahead of any save. A list with nothing selected gives the same
// value as the entry for a multiple selection, so callers have one case to handle.
std::intptr_t CCheckmarkTemplateFieldRecognitionPage::SelectedType() const {
  auto* combo = qobject_cast<QComboBox*>(GetDlgItem(IDC_TYPE));
  if (!combo || combo->currentIndex() < 0) return MultipleSelectionItemData;
  return std::intptr_t(combo->currentData().toLongLong());
}

void CCheckmarkTemplateFieldRecognitionPage::DoDataExchange(CDataExchange& dx) {
  ExchangeMultiListData(dx, IDC_TYPE, m_type, m_typeDefined);
  ExchangeMultiCheck(dx, IDC_TYPE_OPTION, m_option, m_optionDefined);
  m_preprocessing.Exchange(dx);
  // The automatic type is refused for fields with a flexible layout, and only while validating.
  // The test looks at the type chosen in the list, so a selection left as mixed passes.
  if (!dx.IsValidating() || SelectedType() != CMT_Auto) return;
  for (const Qel::CPtr<ITemplateNode>& node : GetEditedObjects())
    if (HasFlexibleLayout(node.Get()))
      dx.Fail(IDC_TYPE, Qel::GetMessageText("MSG_SH_MORLANE_PAGE_UNABLE_AUTO_CHECKMARK"));
}

void CCheckmarkTemplateFieldRecognitionPage::DoUpdateUI() {
  CSettingsItemPage<ITemplateNode>::DoUpdateUI();
  if (IsReadOnly()) return;
  const std::intptr_t type = SelectedType();
  // The automatic kind finds the frame itself.
  const bool option = type != CMT_Auto && !(m_someAutomatic && type == MultipleSelectionItemData);
  if (QWidget* box = GetDlgItem(IDC_TYPE_OPTION)) box->setEnabled(option);
  m_preprocessing.UpdateUI(*this, true);
}

// Validation and saving come first, so a refused type leaves every field unwritten.
bool CCheckmarkTemplateFieldRecognitionPage::Apply() {
  const Qel::CArray<Qel::CPtr<ITemplateNode>>& nodes = GetEditedObjects();
  if (nodes.IsEmpty()) return true;
  const CWaitCursor wait(Qel::GetMessageText("MSG_SH_TEMPLATE_BLOCK_SAVE"));
  if (!ValidateData() || !SaveData()) return false;
  try {
    // Collected in the same order as in LoadFromObjects, marks before groups, so m_preprocessing
    // gets its list for writing in the order it was loaded from.
    Qel::CArray<Qel::CPtr<ICheckmarkReading>> readings;
    for (int pass = 0; pass < 2; ++pass)
      for (const Qel::CPtr<ITemplateNode>& node : nodes)
        if ((node->GetType() == TNT_Checkmark) == (pass == 0)) readings.Add(ReadingOf(node.Get()));
    if (m_typeDefined || m_optionDefined)
      for (const Qel::CPtr<ICheckmarkReading>& reading : readings) {
        // The type goes first because the next step asks the reading for its type: a mark just
        // made automatic has its option cleared in the same pass. If the types are mixed, each
        // reading's own type decides.
        if (m_typeDefined) reading->SetCheckmarkType(int(m_type));
        // An automatic mark never keeps the option.
        if (m_optionDefined) reading->SetTypeOption(reading->GetCheckmarkType() == CMT_Auto ? false : m_option);
      }
    // Outside the condition above, so preprocessing is handed over even when both the type and the
    // option differ between the fields.
    m_preprocessing.Write(readings);
    return true;
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    return false;
  }
}
