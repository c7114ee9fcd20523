#include "Dialogs/Export/WebServiceMapping.h"

#include "QelError.h"
#include "QelMessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeWidget>

using namespace FormsController;

bool& MappingShowsAllColumns() {
  static bool showAll = true;
  return showAll;
}

WEX_MESSAGE_MAP(CFieldsMappingDialog, Wex::CDialog,
                {Wex::MapControl(Wex::BN_CLICKED, CFieldsMappingDialog::IDC_SHOW_ALL, &CFieldsMappingDialog::OnShowAll)})

CFieldsMappingDialog::CFieldsMappingDialog(Wex::HWND parent, IDocumentTemplate* definition,
                                           const Export::CSchemaTable& table, IExportOptions* options)
    : Wex::CDialog("IDD_SH_EXPORT_FIELDS_MAPPING"), m_parent(parent), m_definition(definition), m_table(table) {
  if (!definition || !options) Qel::GenerateInternalError();
  m_options = Qel::CheckedCast<IExportOptions>(Qel::DuplicateObject(*options));
  m_mapper = std::make_unique<Export::CFieldMapper>(definition, *m_options);
  const bool first = m_options->GetFieldMappings()->GetCount() == 0;
  m_mapper->PrepareFieldMappings();
  const auto list = m_options->GetFieldMappings();
  for (int i = 0; i < list->GetCount(); ++i) {
    const auto entry = list->GetAt(i);
    ITemplateNode* field = m_mapper->FieldOf(*entry);
    if (!field) continue;
    // The first mapping takes the columns named as the fields are; a later one keeps what the user chose.
    if (first) entry->SetTarget(field->GetName());
    m_rows.push_back({entry, field, {}});
  }
  BuildTargets();
}

CFieldsMappingDialog::~CFieldsMappingDialog() = default;

void CFieldsMappingDialog::SetCaptionText(const Qel::CUnicodeString& text) {
  m_caption = text;
  if (GetSafeHwnd()) SetDlgItemText(IDC_CAPTION, text);
}

void CFieldsMappingDialog::BuildTargets() {
  // Every stored target that no longer names an accepting column of the library comes back as not exported.
  m_used.clear();
  for (CRow& row : m_rows) {
    row.column.clear();
    if (row.entry->IsExcluded()) continue;
    const QString name = Export::RemoveNameMarkers(row.entry->GetTarget().Q());
    const auto found = std::find_if(m_table.columns.begin(), m_table.columns.end(),
                                    [&](const Export::CSchemaColumn& column) { return column.name == name; });
    if (found != m_table.columns.end() && !m_used.contains(FullName(found->name)) &&
        Export::IsColumnTypeAccepted(row.field, row.entry->GetKind(), found->type)) {
      row.column = found->name;
      m_used.insert(FullName(found->name));
    } else {
      row.entry->SetExcluded(true);
      row.entry->SetTarget({});
    }
  }
}

bool CFieldsMappingDialog::OnInitDialog() {
  m_tree = qobject_cast<QTreeWidget*>(GetDlgItem(IDC_TREE));
  if (!m_tree) Qel::GenerateInternalError();
  m_tree->setColumnCount(2);
  m_tree->setHeaderLabels({Qel::CMessage("MSG_SH_EXPORT_TEMPLATE_FIELDS", m_definition->GetName()).Q(),
                           Qel::GetMessageText("MSG_SH_EXPORT_DATABASE_FIELDS").Q()});
  m_tree->header()->setSectionResizeMode(QHeaderView::Stretch);
  QObject::connect(m_tree, &QTreeWidget::itemClicked, m_tree, [this](QTreeWidgetItem* item, int column) {
    EndEdit(true);
    if (column == 1 && item && item->parent()) BeginEdit(item->parent()->indexOfChild(item));
  });
  QObject::connect(m_tree, &QTreeWidget::itemSelectionChanged, m_tree, [this] {
    if (m_editRow >= 0 && m_tree->currentItem() != m_root->child(m_editRow)) EndEdit(true);
  });
  ShowRows();
  CheckDlgButton(IDC_SHOW_ALL, MappingShowsAllColumns() ? 1 : 0);
  if (Wex::HWND unused = GetDlgItem(IDC_UNUSED)) {
    unused->setEnabled(false);
    unused->hide();
  }
  if (!m_caption.IsEmpty()) SetDlgItemText(IDC_CAPTION, m_caption);
  return Wex::CDialog::OnInitDialog();
}

QString CFieldsMappingDialog::TargetText(int fieldRow) const {
  const QString column = m_rows.at(size_t(fieldRow)).column;
  return column.isEmpty() ? Qel::GetMessageText("MSG_SH_EXPORT_NOT_EXPORTED_FIELD").Q() : column;
}

void CFieldsMappingDialog::ShowRows() {
  if (!m_tree) return;
  if (!m_root) {
    m_root = new QTreeWidgetItem(m_tree);
    m_root->setText(0, m_definition->GetName().Q());
    m_root->setText(1, m_table.name);
    for (const CRow& row : m_rows) new QTreeWidgetItem(m_root, QStringList{row.field->GetName().Q(), {}});
    m_root->setExpanded(true);
  }
  for (int i = 0; i < int(m_rows.size()); ++i) m_root->child(i)->setText(1, TargetText(i));
}

QComboBox* CFieldsMappingDialog::BeginEdit(int fieldRow) {
  if (fieldRow < 0 || fieldRow >= int(m_rows.size()) || !m_tree) return nullptr;
  EndEdit(true);
  const CRow& row = m_rows[size_t(fieldRow)];
  QTreeWidgetItem* item = m_root->child(fieldRow);
  m_tree->setCurrentItem(item);
  m_combo = new QComboBox(m_tree);
  auto* model = new QStandardItemModel(m_combo);
  auto* notExported = new QStandardItem(Qel::GetMessageText("MSG_SH_EXPORT_NOT_EXPORTED_FIELD").Q());
  model->appendRow(notExported);
  int current = 0;
  for (const Export::CSchemaColumn& column : m_table.columns) {
    const bool accepted = Export::IsColumnTypeAccepted(row.field, row.entry->GetKind(), column.type);
    const bool used = m_used.contains(FullName(column.name)) && column.name != row.column;
    if (!MappingShowsAllColumns() && !(accepted && !used)) continue;
    auto* choice = new QStandardItem(column.name);
    choice->setData(column.name, Qt::UserRole);
    // Incompatible and used columns are shown greyed: they cannot be chosen.
    choice->setEnabled(accepted && !used);
    model->appendRow(choice);
    if (column.name == row.column) current = model->rowCount() - 1;
  }
  m_combo->setModel(model);
  m_combo->setCurrentIndex(current);
  m_editRow = fieldRow;
  m_tree->setItemWidget(item, 1, m_combo);
  m_combo->setFocus();
  return m_combo;
}

void CFieldsMappingDialog::EndEdit(bool commit) {
  if (!m_combo || m_editRow < 0) return;
  QComboBox* combo = m_combo;
  const int rowIndex = m_editRow;
  m_combo = nullptr;
  m_editRow = -1;
  if (commit) {
    const auto* model = static_cast<QStandardItemModel*>(combo->model());
    const QStandardItem* chosen = model->item(combo->currentIndex());
    if (chosen && chosen->isEnabled()) {
      CRow& row = m_rows[size_t(rowIndex)];
      const QString column = chosen->data(Qt::UserRole).toString();
      if (!row.column.isEmpty()) m_used.remove(FullName(row.column));
      row.column = column;
      row.entry->SetExcluded(column.isEmpty());
      row.entry->SetTarget(Qel::CUnicodeString(column));
      if (!column.isEmpty()) m_used.insert(FullName(column));
    }
  }
  m_tree->removeItemWidget(m_root->child(rowIndex), 1);
  ShowRows();
}

void CFieldsMappingDialog::OnShowAll() {
  EndEdit(true);
  MappingShowsAllColumns() = IsDlgButtonChecked(IDC_SHOW_ALL) != 0;
}

void CFieldsMappingDialog::OnOK() {
  EndEdit(true);
  CloseDialog(Qel::IDOK);
}
