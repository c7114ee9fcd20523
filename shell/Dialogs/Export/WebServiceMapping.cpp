/*
 * Maps the fields of a document template to the columns of a library table, working on a duplicate
 * of the export options. The constructor makes a CRow for each entry that has a field, and
 * BuildTargets drops the targets that do not fit; m_used holds the columns taken. BuildTree lays
 * the rows out, ShowRows refreshes their target cells, and BeginEdit puts a combo box over one
 * cell at a time. CWebMappingEvents passes keys, clicks and focus changes to the dialog, and an
 * edit ends through EndEdit, which updates row, entry and m_used together.
 */
#include "Dialogs/Export/WebServiceMapping.h"

#include "Dialogs/Export/DataFormatOptions.h"
#include "Exporters.h"
#include "QelError.h"
#include "QelMessage.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace FormsController;
using ExportSettings::MappingStripImage;

// Held for the whole process, so the next dialog opens with the setting of the last; BeginEdit
// reads it when it fills a list.
bool& MappingShowsAllColumns() {
  static bool showAll = true;
  return showAll;
}

namespace {

// Both roles have the same value without clashing: this one is read from tree items, the other
// from the items of the combo's model.
constexpr int kFieldRowRole = Qt::UserRole;
constexpr int kColumnRole = Qt::UserRole;

const char* const kTypeImages = "IDB_PM_EXPORT_DATA_TYPES";
const char* const kNodeImages = "IDB_PM_TEMPLATE_NODES_TREE_32";

}  // namespace

// Watches the tree and the open column list for the keys, clicks and focus changes that begin and end an edit.
class CWebMappingEvents : public QObject {
public:
  explicit CWebMappingEvents(CFieldsMappingDialog& dialog) : m_dialog(dialog) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // m_combo is tested first because it is null between edits. Its drop-down view is watched too,
    // as keys go there while the list is open.
    if (m_dialog.m_combo && (watched == m_dialog.m_combo || watched == m_dialog.m_combo->view()))
      return m_dialog.OnEditorEvent(watched, event);
    return m_dialog.OnTreeEvent(watched, event);
  }

private:
  CFieldsMappingDialog& m_dialog;
};

WEX_MESSAGE_MAP(CFieldsMappingDialog, Wex::CDialog,
                {Wex::MapControl(Wex::BN_CLICKED, CFieldsMappingDialog::IDC_SHOW_ALL,
                                 &CFieldsMappingDialog::OnShowAll)})

CFieldsMappingDialog::CFieldsMappingDialog(Wex::HWND parent, IDocumentTemplate* definition,
                                           const Export::CSchemaTable& table, IExportOptions* options)
    : Wex::CDialog("IDD_SH_EXPORT_FIELDS_MAPPING"), m_parent(parent), m_definition(definition), m_table(table) {
  if (!definition || !options) Qel::GenerateInternalError();
  // The mapper, the entries and the rows all come from this duplicate, not from the object passed
  // in.
  m_options = Qel::CheckedCast<IExportOptions>(Qel::DuplicateObject(*options));
  m_mapper = Export::CreateFieldMapper(*m_options, definition);
  // Read before the mapper prepares the list, since afterwards the count no longer tells whether
  // mappings came with the options.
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

CFieldsMappingDialog::~CFieldsMappingDialog() {
  // The list's window goes with the tree; its events must not reach a dialog being taken apart.
  if (m_combo) m_combo->removeEventFilter(m_events.get());
}

void CFieldsMappingDialog::SetCaptionText(const Qel::CUnicodeString& text) {
  m_caption = text;
  if (GetSafeHwnd()) SetDlgItemText(IDC_CAPTION, text);
}

// A column decides the image when there is one; without it the table does. Callers pass two nulls
// to get 8, the image of a field that is not exported.
int CFieldsMappingDialog::TargetImage(const Export::CSchemaTable* table, const Export::CSchemaColumn* column) {
  if (column) {
    if (column->keyKind == 2) return 7;
    // The column types have the images the data-file and database mapping shows them with.
    return CFieldMappingDlg::TargetImage({{}, column->name, false, false, column->type}, false);
  }
  if (!table || table->name.isEmpty()) return 8;
  switch (table->kind) {
  case 0:
    return 4;
  case 1:
    return 6;
  default:
    return 8;
  }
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
    // A column goes to the first row that claims it: if two entries both name Title, the first
    // keeps it and the second, finding it in m_used, is excluded and loses its target.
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
  m_tree->setRootIsDecorated(true);
  m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
  m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_tree->setIconSize(QSize(16, 16));
  m_tree->header()->setSectionResizeMode(QHeaderView::Interactive);
  // Each column starts at 150 or more: a viewport 200 wide is taken as 300.
  const int width = std::max(300, m_tree->viewport()->width());
  m_tree->setColumnWidth(ColumnField, width / 2);
  m_tree->setColumnWidth(ColumnTarget, width / 2);
  m_events = std::make_unique<CWebMappingEvents>(*this);
  // The viewport gets the mouse events and the tree the key presses, so both need the filter.
  m_tree->installEventFilter(m_events.get());
  m_tree->viewport()->installEventFilter(m_events.get());
  // A scroll or a column being resized ends an open edit, taking what was chosen, as a click elsewhere does.
  QObject::connect(m_tree->verticalScrollBar(), &QScrollBar::valueChanged, m_tree, [this] { EndEdit(true); });
  QObject::connect(m_tree->horizontalScrollBar(), &QScrollBar::valueChanged, m_tree, [this] { EndEdit(true); });
  QObject::connect(m_tree->header(), &QHeaderView::sectionResized, m_tree, [this] { EndEdit(true); });
  // The items must exist before ShowRows, which looks each one up by its row number.
  BuildTree();
  ShowRows();
  CheckDlgButton(IDC_SHOW_ALL, MappingShowsAllColumns() ? 1 : 0);
  if (Wex::HWND unused = GetDlgItem(IDC_UNUSED)) {
    unused->setEnabled(false);
    unused->hide();
  }
  if (!m_caption.IsEmpty()) SetDlgItemText(IDC_CAPTION, m_caption);
  return Wex::CDialog::OnInitDialog();
}

void CFieldsMappingDialog::BuildTree() {
  m_root = new QTreeWidgetItem(m_tree);
  m_root->setText(ColumnField, m_definition->GetName().Q());
  m_root->setIcon(ColumnField, MappingStripImage(kNodeImages, 7));
  // Must be set: an item without this data would read as 0 and be taken for the first field.
  m_root->setData(ColumnField, kFieldRowRole, -1);
  const QPixmap library = MappingStripImage(kTypeImages, TargetImage(&m_table, nullptr));
  m_root->setIcon(ColumnTarget, library);
  // Sections, groups and tables are levels over the flat list of fields. They all go into the one library, whose
  // image they show.
  ExportSettings::CMappingGroupRows groups(m_root, ColumnField, kFieldRowRole);
  for (int i = 0; i < int(m_rows.size()); ++i) {
    ITemplateNode* field = m_rows[size_t(i)].field;
    QTreeWidgetItem* parent =
        groups.ParentOf(field, [&](QTreeWidgetItem* group) { group->setIcon(ColumnTarget, library); });
    auto* item = new QTreeWidgetItem(parent);
    item->setText(ColumnField, field->GetName().Q());
    item->setIcon(ColumnField, MappingStripImage(kNodeImages, CFieldMappingDlg::NodeImage(field)));
    item->setData(ColumnField, kFieldRowRole, i);
  }
  m_tree->expandAll();
}

// Negative rows are turned away first, because -1 marks the root and would otherwise find it. The
// search walks the whole tree, groups included.
QTreeWidgetItem* CFieldsMappingDialog::ItemOfRow(int fieldRow) const {
  if (!m_tree || fieldRow < 0) return nullptr;
  for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
    if ((*it)->data(ColumnField, kFieldRowRole).toInt() == fieldRow) return *it;
  return nullptr;
}

QString CFieldsMappingDialog::TargetText(int fieldRow) const {
  const QString column = m_rows.at(size_t(fieldRow)).column;
  return column.isEmpty() ? Qel::GetMessageText("MSG_SH_EXPORT_NOT_EXPORTED_FIELD").Q() : column;
}

void CFieldsMappingDialog::ShowRows() {
  if (!m_tree) return;
  for (int i = 0; i < int(m_rows.size()); ++i) {
    QTreeWidgetItem* item = ItemOfRow(i);
    if (!item) continue;
    const QString& name = m_rows[size_t(i)].column;
    const auto column = std::find_if(m_table.columns.begin(), m_table.columns.end(),
                                     [&](const Export::CSchemaColumn& c) { return c.name == name; });
    item->setText(ColumnTarget, TargetText(i));
    item->setIcon(ColumnTarget, MappingStripImage(kTypeImages, name.isEmpty() || column == m_table.columns.end()
                                                                   ? TargetImage(nullptr, nullptr)
                                                                   : TargetImage(&m_table, &*column)));
  }
}

// Opens the column list over one row and returns the combo, or null when the row or its item does
// not exist. Any open edit is taken first, so the row and m_used read below are up to date.
QComboBox* CFieldsMappingDialog::BeginEdit(int fieldRow) {
  if (fieldRow < 0 || fieldRow >= int(m_rows.size()) || !m_tree) return nullptr;
  EndEdit(true);
  const CRow& row = m_rows[size_t(fieldRow)];
  QTreeWidgetItem* item = ItemOfRow(fieldRow);
  if (!item) return nullptr;
  m_tree->setCurrentItem(item);
  m_combo = new QComboBox;
  m_combo->setIconSize(QSize(16, 15));
  auto* model = new QStandardItemModel(m_combo);
  auto* notExported = new QStandardItem(MappingStripImage(kTypeImages, TargetImage(nullptr, nullptr)),
                                        Qel::GetMessageText("MSG_SH_EXPORT_NOT_EXPORTED_FIELD").Q());
  notExported->setData(QString(), kColumnRole);
  model->appendRow(notExported);
  // Index 0 is the not exported entry. -1 stays when the row's column is left out of the list
  // below; EndEdit then finds no item and keeps the mapping.
  int current = row.column.isEmpty() ? 0 : -1;
  const int kind = row.entry->GetKind();
  for (const Export::CSchemaColumn& column : m_table.columns) {
    bool accepted = Export::IsColumnTypeAccepted(row.field, kind, column.type);
    // The row's own column does not count as used, or the current choice would be greyed in its
    // own list.
    bool used = m_used.contains(FullName(column.name)) && column.name != row.column;
    // A library of keyed rows gives its key columns to key entries and its field columns to the fields.
    if (m_table.kind == 1) {
      if (kind == FMK_PrimaryKey) {
        accepted = accepted && (column.keyKind == 4 || column.keyKind == 2 || column.keyKind == 3);
        // A column of keyKind 3 stays open to a key entry even when another row has it, provided
        // its type is accepted.
        if (column.keyKind == 3) used = false;
      } else {
        accepted = accepted && (column.keyKind == 1 || column.keyKind == 3);
      }
    }
    if (!MappingShowsAllColumns() && !(accepted && !used)) continue;
    auto* choice = new QStandardItem(MappingStripImage(kTypeImages, TargetImage(&m_table, &column)), column.name);
    choice->setData(column.name, kColumnRole);
    // Incompatible and used columns are shown greyed: they cannot be chosen, by mouse or keys.
    choice->setEnabled(accepted && !used);
    model->appendRow(choice);
    if (column.name == row.column) current = model->rowCount() - 1;
  }
  m_combo->setModel(model);
  m_combo->setCurrentIndex(current);
  m_editRow = fieldRow;
  m_tree->setItemWidget(item, ColumnTarget, m_combo);
  // Enter and Escape are the list's, not the dialog's OK and Cancel.
  m_combo->setProperty("wexWantAllKeys", true);
  m_combo->installEventFilter(m_events.get());
  m_combo->view()->installEventFilter(m_events.get());
  // A row chosen in the dropped list is taken when the list closes on it.
  QObject::connect(m_combo, &QComboBox::activated, m_combo, [this](int) { EndEdit(true); });
  m_combo->setFocus();
  return m_combo;
}

// Closes the open edit and stores the choice if commit is true; without an edit it does nothing,
// so the scroll, resize and click handlers need not check first. m_combo and m_editRow are cleared
// early, as hiding the list and moving the focus can bring further events here.
void CFieldsMappingDialog::EndEdit(bool commit) {
  if (!m_combo || m_editRow < 0 || m_ending) return;
  m_ending = true;
  QComboBox* combo = m_combo;
  const int rowIndex = m_editRow;
  m_combo = nullptr;
  m_editRow = -1;
  combo->removeEventFilter(m_events.get());
  combo->view()->removeEventFilter(m_events.get());
  if (commit) {
    const auto* model = static_cast<QStandardItemModel*>(combo->model());
    const QStandardItem* chosen = model->item(combo->currentIndex());
    // A greyed or missing choice changes nothing, so a stored column that the list shows as greyed
    // is kept.
    if (chosen && chosen->isEnabled()) {
      CRow& row = m_rows[size_t(rowIndex)];
      const QString column = chosen->data(kColumnRole).toString();
      if (column != row.column) {
        // The old column is released before the new one is taken: going from Title to Author frees
        // Title for the other rows.
        if (!row.column.isEmpty()) m_used.remove(FullName(row.column));
        row.column = column;
        // Not exported frees the field's column for the others.
        row.entry->SetExcluded(column.isEmpty());
        row.entry->SetTarget(Qel::CUnicodeString(column));
        if (!column.isEmpty()) m_used.insert(FullName(column));
      }
    }
  }
  combo->hide();
  const bool hadFocus = combo->hasFocus() || combo->view()->hasFocus();
  if (QTreeWidgetItem* item = ItemOfRow(rowIndex)) m_tree->removeItemWidget(item, ColumnTarget);
  // Deleted later, because this can run inside the combo's own signal or event.
  combo->deleteLater();
  ShowRows();
  if (hadFocus) m_tree->setFocus();
  m_ending = false;
}

// Starts at the neighbour of from and goes in the direction of step to the first enabled row. With
// rows 0 and 2 enabled and 1 greyed, down from 0 gives 2, while up from 0 gives -1. Starting
// outside, at -1 or the row count, makes the first or last row a candidate too.
int CFieldsMappingDialog::NextChoosableRow(int from, int step) const {
  const auto* model = static_cast<const QStandardItemModel*>(m_combo->model());
  for (int row = from + step; row >= 0 && row < model->rowCount(); row += step)
    if (model->item(row)->isEnabled()) return row;
  return -1;
}

bool CFieldsMappingDialog::OnTreeEvent(QObject* watched, QEvent* event) {
  if (!m_tree) return false;
  if (event->type() == QEvent::KeyPress && watched == m_tree) {
    const auto* key = static_cast<QKeyEvent*>(event);
    QTreeWidgetItem* current = m_tree->currentItem();
    if (key->key() == Qt::Key_F2 && !m_combo && current && current->isSelected()) {
      const int row = current->data(ColumnField, kFieldRowRole).toInt();
      // A row below 0 is not a field: the key is still consumed but opens nothing.
      if (row >= 0) BeginEdit(row);
      return true;
    }
    return false;
  }
  if (event->type() == QEvent::MouseButtonPress && watched == m_tree->viewport()) {
    // The edit ends on the press, and the event goes on so the tree can select; the release then
    // checks that selection.
    EndEdit(true);
    return false;
  }
  if (event->type() == QEvent::MouseButtonRelease && watched == m_tree->viewport()) {
    // A click on a field's column cell opens its list; the definition and its groups have none.
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    QTreeWidgetItem* item = m_tree->itemAt(at);
    if (item && item->isSelected() && m_tree->columnAt(at.x()) == ColumnTarget) {
      const int row = item->data(ColumnField, kFieldRowRole).toInt();
      if (row >= 0) BeginEdit(row);
    }
  }
  return false;
}

// Returning true keeps the key from the combo or its list. With the list dropped, all but typed
// letters go on to it, so arrows, Enter and Escape are its own.
bool CFieldsMappingDialog::OnEditorEvent(QObject* watched, QEvent* event) {
  QComboBox* combo = m_combo;
  if (!combo) return false;
  const bool dropped = combo->view()->isVisible();
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool typed = !key->text().isEmpty() && key->text().at(0).isPrint() && key->key() != Qt::Key_Space &&
                       !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // Typed letters choose nothing, in the list as in the dropped list.
    if (typed) return true;
    if (watched != combo || dropped) return false;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      EndEdit(true);
      return true;
    case Qt::Key_Escape:
      EndEdit(false);
      return true;
    case Qt::Key_Up:
    case Qt::Key_Left:
    case Qt::Key_Down:
    case Qt::Key_Right: {
      if (key->modifiers() & Qt::AltModifier) return false;  // Alt+Down drops the list down
      // One row up or down, passing over the rows that cannot be chosen, stopping at the first and the last.
      const int step = key->key() == Qt::Key_Up || key->key() == Qt::Key_Left ? -1 : 1;
      const int next = NextChoosableRow(combo->currentIndex(), step);
      if (next >= 0) combo->setCurrentIndex(next);
      return true;
    }
    case Qt::Key_Home:
    case Qt::Key_End: {
      // The first or last row that can be chosen; the edit stays open.
      const int next = key->key() == Qt::Key_Home ? NextChoosableRow(-1, 1) : NextChoosableRow(combo->count(), -1);
      if (next >= 0) combo->setCurrentIndex(next);
      return true;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      return true;
    default:
      return false;
    }
  }
  if (event->type() == QEvent::FocusOut && watched == combo) {
    // The focus going to the combo's own dropped list ends nothing: the list closing decides.
    if (dropped || static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason) return false;
    // Waits for the event loop until the focus has settled, then ends the edit only if this same
    // combo is still open without it. The combo as context drops the call if it is deleted first.
    QTimer::singleShot(0, combo, [this, combo] {
      if (m_combo == combo && !combo->view()->isVisible() && !combo->hasFocus()) EndEdit(true);
    });
  }
  return false;
}

void CFieldsMappingDialog::OnShowAll() {
  // The setting takes effect with the next list, so an open one is closed first.
  EndEdit(true);
  MappingShowsAllColumns() = IsDlgButtonChecked(IDC_SHOW_ALL) != 0;
}

void CFieldsMappingDialog::OnOK() {
  // A choice in a list still open counts too.
  EndEdit(true);
  CloseDialog(Qel::IDOK);
}
