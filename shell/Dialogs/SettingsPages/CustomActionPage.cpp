/*
 * Lets the user give one field a custom action: a script plus a list of fields it may use, each
 * with an alias and a read-only mark. The page fills its list and a script of its own from the
 * stored action when it opens. Choices in the picker go through a callback into the list, whose
 * changes come back to the page through callbacks that mark it modified. The field itself stays
 * untouched until Apply, which builds a new action from the rows and the script and sets it in one
 * step. In the list, row i and entry i of the stored fields belong together, so both have to be
 * added and removed in pairs.
 */
#include "Dialogs/SettingsPages/CustomActionPage.h"

#include "Dialogs/Settings/RecognitionOptionGroups.h"
#include "Dialogs/Settings/RecognitionPageTemplates.h"
#include "EngineFieldFlags.h"
#include "EngineTextRecognition.h"
#include "FrameBase/ImageListHolder.h"
#include "QelError.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "Scripts/ScriptEditor.h"
#include "Scripts/ScriptHolder.h"
#include "WexApp.h"

#include <QApplication>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace FormsController;
using namespace Wex;

namespace {

inline constexpr const char* CustomActionPageName = "Pellomar.Shell.DocumentTemplateNodeCustomActionPage";

// Read when the edited field has no stored script, and written by Apply, so a new action starts in
// the language applied last; JScript is the default.
Qel::CSetup<Qel::CUnicodeString> LastScriptLanguageSetting() {
  return Qel::CSetup<Qel::CUnicodeString>("Shell\\Script\\CustomAction", "LastScriptLanguage",
                                          Qel::CUnicodeString("JScript"));
}

// A row's cell that shows red while its field is missing, also one deleted after the row was made: the colour is
// asked at each paint, so the list follows the definition without listening to it.
class CScriptFieldCell : public QTableWidgetItem {
public:
  CScriptFieldCell(const QString& text, Qel::CPtr<ITemplateNode> field) : QTableWidgetItem(text), m_field(field) {}
  QVariant data(int role) const override {
    // A null field counts as missing too: an action's entry may come without one, and its row is
    // still listed, in red.
    if (role == Qt::ForegroundRole && (!m_field || m_field->IsDeleted())) return QColor(255, 0, 0);
    return QTableWidgetItem::data(role);
  }

private:
  // The cell keeps the field rather than a state taken when the row was made, because data asks
  // IsDeleted anew at each call.
  Qel::CPtr<ITemplateNode> m_field;
};

// Decides which fields get the page at all: GetEditedObject gives nothing for the other kinds.
bool IsActionFieldKind(ITemplateNode* field) {
  switch (field->GetType()) {
  case TNT_Text:
  case TNT_Number:
  case TNT_Date:
    // A field without reading settings is a service field: it gets its value elsewhere and has no action.
    return GetTextRecognitionParams(field) != nullptr;
  case TNT_Barcode:
    return true;
  default:
    return false;
  }
}

}  // namespace

// Turns a field name into an alias that is not in taken. Characters other than ASCII letters,
// digits, underscore and dollar become underscores, and a leading digit gets one in front: "Net
// sum" gives "Net_sum", "2nd" gives "_2nd", and an empty name gives "_". If "Net_sum" is taken,
// "Net_sum_1" is tried, then "Net_sum_2" and so on; taken is finite, so the loop ends.
QString MakeCustomActionAlias(const QString& fieldName, const QStringList& taken) {
  QString base;
  for (QChar c : fieldName.trimmed())
    base += (c.isLetterOrNumber() && c.unicode() < 128) || c == u'_' || c == u'$' ? c : QChar(u'_');
  if (base.isEmpty() || base[0].isDigit()) base.prepend(u'_');
  // The characters can be fine and the name as a whole still be refused by this check; an
  // underscore in front makes it a different name.
  if (!IsValidCustomActionAlias(base)) base.prepend(u'_');
  if (!taken.contains(base)) return base;
  for (int n = 1;; ++n) {
    const QString candidate = base + u'_' + QString::number(n);
    if (!taken.contains(candidate)) return candidate;
  }
}

// ---------------------------------------------------------------------------------------------- the list

CScriptFieldListControl::CScriptFieldListControl(QWidget* parent) : QTableWidget(parent) {
  setColumnCount(3);
  setHorizontalHeaderLabels({Qel::GetMessageText("MSG_SH_FIELD_NAME_COLUMN").Q(),
                             Qel::GetMessageText("MSG_SH_READ_ONLY_COLUMN").Q(),
                             Qel::GetMessageText("MSG_SH_ALIAS_NAME").Q()});
  verticalHeader()->hide();
  horizontalHeader()->setStretchLastSection(false);
  // The name column takes the width the other two leave.
  horizontalHeader()->setSectionResizeMode(COL_NAME, QHeaderView::Stretch);
  setColumnWidth(COL_READ_ONLY, 70);
  setColumnWidth(COL_ALIAS, 70);
  horizontalHeader()->setSectionResizeMode(COL_ALIAS, QHeaderView::Interactive);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  // The table's own editors stay off: an alias is edited in the line edit that BeginEdit lays over
  // the cell.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  verticalHeader()->setDefaultSectionSize(std::max(18, fontMetrics().height() + 4));
  // The signal comes for changes made by code as well as by the user, so m_ending mutes it while
  // AddEntry builds a row. A toggle by mouse or through ToggleReadOnly passes and is reported as a
  // modification.
  connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (item && item->column() == COL_READ_ONLY && !m_ending) Modified();
  });
}

CScriptFieldListControl::~CScriptFieldListControl() { CloseEditor(); }

void CScriptFieldListControl::Modified() {
  if (onModified) onModified();
}

// Appends a row and its m_fields entry together, which keeps m_fields[i] the field of row i. It
// neither looks for duplicates nor reports a modification, so it also serves for loading a stored
// action; callers acting for the user report the change themselves. The field may be null, for an
// entry whose field is gone.
void CScriptFieldListControl::AddEntry(ITemplateNode* field, const QString& name, const QString& alias, bool readOnly) {
  const int row = rowCount();
  const Qel::CPtr<ITemplateNode> held(field);
  m_ending = true;  // the check below is no user's change
  insertRow(row);
  auto* nameCell = new CScriptFieldCell(name, held);
  nameCell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  setItem(row, COL_NAME, nameCell);
  auto* check = new CScriptFieldCell(QString(), held);
  // Without a field the check cell is not enabled, so its mark can be seen but not clicked;
  // ToggleReadOnly refuses such a row as well.
  check->setFlags(field ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable
                        : Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  check->setCheckState(readOnly ? Qt::Checked : Qt::Unchecked);
  setItem(row, COL_READ_ONLY, check);
  auto* aliasCell = new CScriptFieldCell(alias, held);
  aliasCell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  setItem(row, COL_ALIAS, aliasCell);
  m_ending = false;
  m_fields.push_back(held);
}

// Compares pointers, deleted fields included. A null argument would match a row without a field,
// which is why AddField rejects null before asking.
int CScriptFieldListControl::FindField(ITemplateNode* field) const {
  for (size_t i = 0; i < m_fields.size(); ++i)
    if (m_fields[i].Get() == field) return int(i);
  return -1;
}

// Gives 0 when the field was added and 1 when it was already listed; the picker gets this answer
// through its callback and closes only on 0, if it is not one that stays open. A new row starts
// read-only and becomes the sole selection.
int CScriptFieldListControl::AddField(ITemplateNode* field) {
  if (!field) Qel::GenerateInternalError();
  if (FindField(field) >= 0) return 1;
  // An alias still being typed has to reach its cell first, or the new alias would be made unique
  // against the old text and could clash with the typed one.
  EndEdit(false);
  AddEntry(field, field->GetName().Q(), MakeCustomActionAlias(field->GetName().Q(), Aliases()), true);
  clearSelection();
  const int row = rowCount() - 1;
  setCurrentCell(row, COL_NAME);
  selectRow(row);
  Modified();
  return 0;
}

// Gives null for a field that is missing or deleted, so callers need one test for both; a row out
// of range is an internal error. MakePicker and Apply skip the rows that give null.
Qel::CPtr<ITemplateNode> CScriptFieldListControl::FieldOf(int row) const {
  if (row < 0 || row >= int(m_fields.size())) Qel::GenerateInternalError();
  const Qel::CPtr<ITemplateNode>& field = m_fields[size_t(row)];
  return field && !field->IsDeleted() ? field : Qel::CPtr<ITemplateNode>();
}

// Reads the cell, so text in an open editor does not count until EndEdit has stored it.
QString CScriptFieldListControl::AliasOf(int row) const { return item(row, COL_ALIAS)->text(); }

bool CScriptFieldListControl::IsReadOnlyRow(int row) const {
  return item(row, COL_READ_ONLY)->checkState() == Qt::Checked;
}

QStringList CScriptFieldListControl::Aliases() const {
  QStringList aliases;
  for (int row = 0; row < rowCount(); ++row) aliases << AliasOf(row);
  return aliases;
}

// The rows come in ascending order, which DeleteSelected relies on.
std::vector<int> CScriptFieldListControl::SelectedRows() const {
  std::vector<int> rows;
  for (int row = 0; row < rowCount(); ++row)
    if (selectionModel()->isRowSelected(row, QModelIndex())) rows.push_back(row);
  return rows;
}

// Duplicates are compared with case, so "Total" and "total" do not clash here. The row's own alias
// is among those compared: EndEdit therefore asks only when the typed text differs from it, as an
// unchanged alias would be refused as its own duplicate.
bool CScriptFieldListControl::IsAliasAccepted(const QString& alias) const {
  static const QString forbidden = QStringLiteral("\\|/?\"'[]:;*");
  if (alias.isEmpty()) return false;
  for (QChar c : alias)
    if (forbidden.contains(c)) return false;
  return IsValidCustomActionAlias(alias) && !Aliases().contains(alias);
}

// Opens the editor over a row's alias, ending an edit in another row first. Nothing happens for a
// row out of range, a disabled list or the row already being edited.
void CScriptFieldListControl::BeginEdit(int row) {
  if (row < 0 || row >= rowCount() || !isEnabled()) return;
  if (row == m_editRow) return;
  if (m_editRow >= 0) EndEdit(false);
  if (!selectionModel()->isRowSelected(row, QModelIndex())) {
    clearSelection();
    selectRow(row);
  }
  // Has to come before m_editRow is set: scrolling calls EndEdit, which does nothing while no row
  // is being edited but would close an editor already open. The cell's rectangle below is also
  // right only after the scroll.
  scrollToItem(item(row, COL_ALIAS));
  m_editRow = row;
  // A child of the viewport, because visualItemRect gives the cell's place in viewport
  // coordinates.
  m_edit = new QLineEdit(viewport());
  m_edit->setFrame(true);
  m_edit->setFont(font());
  // Tab, Return and Escape end or move the edit rather than reaching the sheet.
  m_edit->setProperty("wexWantAllKeys", true);
  m_edit->setGeometry(visualItemRect(item(row, COL_ALIAS)).adjusted(-1, 0, 0, 0));
  m_edit->setText(AliasOf(row));
  m_edit->installEventFilter(this);
  m_edit->show();
  m_edit->setFocus();
  m_edit->selectAll();
}

// Takes the editor away without storing its text. The filter goes first, so that the focus change
// caused by hiding is not handled as the end of an edit. Deletion is put off because the call can
// come from within the editor's own key event, through eventFilter.
void CScriptFieldListControl::CloseEditor() {
  if (!m_edit) return;
  m_edit->removeEventFilter(this);
  m_edit->hide();
  m_edit->deleteLater();
  m_edit = nullptr;
  m_editRow = -1;
}

// Stores the typed alias, or drops it when cancel is set. The result is false only when the text
// was refused: the row then keeps its old alias and onMessage tells the user. Text that equals the
// old alias after trimming is no modification. While m_ending is set, calls coming back in through
// focus or scrolling return at once.
bool CScriptFieldListControl::EndEdit(bool cancel) {
  if (m_editRow < 0 || m_ending) return true;
  m_ending = true;
  // Row and text are taken before CloseEditor, which resets both the editor and m_editRow.
  const int row = m_editRow;
  const QString typed = m_edit->text().trimmed();
  CloseEditor();
  bool accepted = true;
  if (!cancel && typed != AliasOf(row)) {
    if (IsAliasAccepted(typed)) {
      item(row, COL_ALIAS)->setText(typed);
      m_ending = false;
      Modified();
      m_ending = true;
    } else {
      accepted = false;
      if (onMessage) onMessage(Qel::GetMessageText("MSG_SH_INVALID_ALIAS_NAME"));
    }
  }
  m_ending = false;
  return accepted;
}

// Goes round at both ends: with 3 rows, forward from row 2 gives (2 + 1) % 3 = 0, and back from
// row 0 gives (0 + 3 - 1) % 3 = 2. With no edit open it starts at row 0. In a list of one row the
// same row is opened again, which works because EndEdit has reset m_editRow by then.
void CScriptFieldListControl::MoveEdit(bool forward) {
  const int rows = rowCount();
  if (rows == 0) return;
  const int from = m_editRow;
  const int to = from < 0 ? 0 : forward ? (from + 1) % rows : (from + rows - 1) % rows;
  // The edit goes on in the next row even when the alias typed here was refused.
  EndEdit(false);
  BeginEdit(to);
}

// Changing the check state raises itemChanged, and the handler set in the constructor reports the
// modification, so there is no call to Modified here.
void CScriptFieldListControl::ToggleReadOnly(int row) {
  if (row < 0 || row >= rowCount()) Qel::GenerateInternalError();
  if (!FieldOf(row) || !isEnabled()) return;
  QTableWidgetItem* check = item(row, COL_READ_ONLY);
  check->setCheckState(check->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

// Gives true only if rows were removed; with nothing selected or the question answered no, the
// list stays as it is. It does not report a modification. Without an onQuestion callback the rows
// go unasked.
bool CScriptFieldListControl::DeleteSelected() {
  // m_editRow is a row number and would point to another row once rows above it are gone.
  EndEdit(false);
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return false;
  if (onQuestion && !onQuestion(Qel::GetMessageText("MSG_SH_DELETE_SELECTED_ITEMS_PROMPT"))) return false;
  // From the last row up, so that the numbers still to come stay right: with rows 1 and 3
  // selected, removing 3 first leaves row 1 where it was.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    removeRow(*it);
    m_fields.erase(m_fields.begin() + *it);
  }
  return true;
}

// Space and F2 act on exactly one selected row; with none or several the key is swallowed and does
// not reach the table.
void CScriptFieldListControl::keyPressEvent(QKeyEvent* event) {
  const std::vector<int> rows = SelectedRows();
  switch (event->key()) {
  case Qt::Key_Space:
    if (rows.size() == 1) ToggleReadOnly(rows[0]);
    return;
  case Qt::Key_F2:
    if (rows.size() == 1) BeginEdit(rows[0]);
    return;
  case Qt::Key_Delete:
    // The key removes without marking the page: the Delete button does that.
    DeleteSelected();
    return;
  case Qt::Key_A:
    if (event->modifiers() & Qt::ControlModifier) {
      selectAll();
      return;
    }
    break;
  default:
    break;
  }
  QTableWidget::keyPressEvent(event);
}

void CScriptFieldListControl::mousePressEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  if (m_editRow >= 0) {
    // A click elsewhere ends the edit and does nothing more.
    EndEdit(false);
    return;
  }
  // A single left click on an alias starts the edit, and BeginEdit selects the row if needed.
  // Clicks in the other columns go to the table, which handles selection and the check box.
  if (index.isValid() && index.column() == COL_ALIAS && event->button() == Qt::LeftButton) {
    BeginEdit(index.row());
    return;
  }
  QTableWidget::mousePressEvent(event);
}

// Ends the edit even if the list has nothing to scroll.
void CScriptFieldListControl::wheelEvent(QWheelEvent* event) {
  EndEdit(false);
  QTableWidget::wheelEvent(event);
}

// The editor is placed once, in BeginEdit, so an edit is closed before the cells move under it.
void CScriptFieldListControl::scrollContentsBy(int dx, int dy) {
  EndEdit(false);
  QTableWidget::scrollContentsBy(dx, dy);
}

// Handles the keys and the focus of the open editor; what it does not take returns false and goes
// on to the line edit.
bool CScriptFieldListControl::eventFilter(QObject* watched, QEvent* event) {
  if (!m_edit || watched != m_edit) return QTableWidget::eventFilter(watched, event);
  if (event->type() == QEvent::ShortcutOverride) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab ||
        key == Qt::Key_Backtab) {
      // Accepting the override makes Qt deliver the key as an ordinary key press, handled below,
      // instead of firing a shortcut bound to it.
      event->accept();
      return true;
    }
  } else if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Tab:
      MoveEdit(!(key->modifiers() & Qt::ShiftModifier));
      return true;
    case Qt::Key_Backtab:
      MoveEdit(false);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // The edit ends whether or not the alias is accepted, and the focus returns to the list so
      // that its keys work again.
      EndEdit(false);
      setFocus();
      return true;
    case Qt::Key_Escape:
      EndEdit(true);
      setFocus();
      return true;
    default:
      break;
    }
  } else if (event->type() == QEvent::FocusOut) {
    // Queued, so that the test runs once the new focus is settled. By then the edit may be closed
    // or MoveEdit may have opened another editor that has the focus; in both cases nothing is left
    // to do. With the list as context, the call is dropped if the list is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (m_edit && QApplication::focusWidget() != m_edit) EndEdit(false);
        },
        Qt::QueuedConnection);
  }
  return false;
}

// ---------------------------------------------------------------------------------------------- the picker

namespace {

// The table a node lies in (its scope), or none.
const ITemplateNode* ActionFieldScopeOf(ITemplateNode* node) {
  // The search starts at the parent, so a table's own scope is the table around it, if there is
  // one, and not the table itself.
  for (Qel::CPtr<ITemplateNode> up = node->GetParent(); up; up = up->GetParent())
    if (up->GetType() == TNT_Table) return up.Get();
  return nullptr;
}

// Strict: a node is not its own ancestor. A null second argument gives false, which the picker
// needs when it has no current node.
bool IsAncestorOf(ITemplateNode* node, ITemplateNode* of) {
  for (Qel::CPtr<ITemplateNode> up = of ? of->GetParent() : nullptr; up; up = up->GetParent())
    if (up.Get() == node) return true;
  return false;
}

QTreeWidget* PickerTree(const CDialog& dialog) {
  auto* tree = qobject_cast<QTreeWidget*>(dialog.GetDlgItem(CSelectCustomActionFieldDialog::IDC_TREE));
  if (!tree) Qel::GenerateInternalError();
  return tree;
}

}  // namespace

WEX_MESSAGE_MAP(CSelectCustomActionFieldDialog, Wex::CDialog, {})

CSelectCustomActionFieldDialog::CSelectCustomActionFieldDialog(IDocumentTemplate* definition, ITemplateNode* current,
                                                               std::set<const ITemplateNode*> excluded,
                                                               std::set<int> excludedTypes, bool noScopeRestriction,
                                                               bool stayOpen, std::function<int(ITemplateNode*)> take,
                                                               bool excludeFlagged)
    : Wex::CDialog("IDD_SH_SELECT_ACTION_FIELD"),
      m_definition(definition),
      m_current(current),
      m_excluded(std::move(excluded)),
      m_excludedTypes(std::move(excludedTypes)),
      m_noScopeRestriction(noScopeRestriction),
      m_stayOpen(stayOpen),
      m_take(std::move(take)),
      m_excludeFlagged(excludeFlagged) {
  // Both are used later without a test: the definition to fill the tree, the callback in OnOK. The
  // current node, in contrast, may be null.
  if (!definition || !m_take) Qel::GenerateInternalError();
}

CSelectCustomActionFieldDialog::~CSelectCustomActionFieldDialog() = default;

// With the scope restriction on, a node inside a table qualifies only if that table is the current
// node or the one the current node lies in. For a current field in table A, fields outside tables
// and those in A pass, fields in table B do not, and neither table can be chosen itself. The
// exclusions below hold with or without the restriction; this page's picker turns the restriction
// off.
bool CSelectCustomActionFieldDialog::Qualifies(ITemplateNode* node) const {
  if (!m_noScopeRestriction) {
    const ITemplateNode* scope = ActionFieldScopeOf(node);
    const ITemplateNode* own = m_current ? ActionFieldScopeOf(m_current.Get()) : nullptr;
    if (scope && scope != m_current.Get() && scope != own) return false;
    if (node->GetType() == TNT_Table && node != m_current.Get()) return false;
  }
  if (m_excludeFlagged && IsTemplateNodeExcluded(node)) return false;
  return !m_excluded.count(node) && !m_excludedTypes.count(node->GetType());
}

// Gives the position of the picture in the strip that Fill loads; Fill sets no icon if the strip
// is too short for it.
int CSelectCustomActionFieldDialog::NodeImage(ITemplateNode* node) {
  switch (node->GetType()) {
  case TNT_Section: {
    auto* section = dynamic_cast<ISectionTemplate*>(node);
    return section && section->HasFlexibleDescription() ? 1 : 0;
  }
  case TNT_Text:
  case TNT_Number:
  case TNT_Date:
    return 5;
  case TNT_Barcode:
    return 9;
  case TNT_Picture:
    return 12;
  case TNT_Checkmark:
    return 8;
  case TNT_CheckmarkGroup:
    return 4;
  case TNT_Group:
    return 3;
  case TNT_Table:
    return 7;
  default:
    return 2;
  }
}

// Adds the nodes and, by recursion, what lies below them, and tells whether anything stayed.
// Sections are shown only as a way to something below, other nodes also when they qualify
// themselves. A node that does not qualify can thus be visible, and CanTake refuses it. A null
// collection adds nothing; a top-level node that is no section is an internal error.
bool CSelectCustomActionFieldDialog::Fill(ITemplateNodes* nodes, QTreeWidgetItem* parent) {
  bool any = false;
  const Wex::CImageList* strip = CImageListHolder::LoadImageList("IDB_PM_TEMPLATE_NODES_TREE_32", {}, -1, 16, 15);
  for (int i = 0; nodes && i < nodes->GetCount(); ++i) {
    const Qel::CPtr<ITemplateNode> node = nodes->GetAt(i);
    const bool section = node->GetType() == TNT_Section;
    if (!section && !parent) Qel::GenerateInternalError();
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(PickerTree(*this));
    item->setText(0, node->GetName().Q());
    if (strip && NodeImage(node.Get()) < strip->GetImageCount())
      item->setIcon(0, QIcon(QPixmap::fromImage(strip->GetImage(NodeImage(node.Get())))));
    // The item carries its index into m_nodes and m_chosen, which grow and shrink together.
    item->setData(0, Qt::UserRole, int(m_nodes.size()));
    m_nodes.push_back(node);
    m_chosen.push_back(0);
    // Children come first: if none stayed, each has taken its entries back, so the last entries
    // are this node's again and can be popped, and no index already given out changes.
    const bool below = Fill(node->GetChildNodes().Get(), item);
    if (!below && (section || !Qualifies(node.Get()))) {
      // Neither the node nor anything below it can be chosen: it is not shown.
      m_nodes.pop_back();
      m_chosen.pop_back();
      delete item;
      continue;
    }
    any = true;
    if (node.Get() == m_current.Get() || IsAncestorOf(node.Get(), m_current.Get())) {
      if (IsAncestorOf(node.Get(), m_current.Get())) item->setExpanded(true);
      // Deeper levels are done first, so the current node, if shown, is already selected and its
      // ancestors leave it so. If it was left out, as an excluded one can be, its nearest shown
      // ancestor is selected instead.
      if (node.Get() == m_current.Get() || !PickerTree(*this)->currentItem()) PickerTree(*this)->setCurrentItem(item);
    }
  }
  return any;
}

bool CSelectCustomActionFieldDialog::OnInitDialog() {
  QTreeWidget* tree = PickerTree(*this);
  tree->setUpdatesEnabled(false);
  m_nodes.clear();
  m_chosen.clear();
  Fill(m_definition->GetTemplateNodes().Get(), nullptr);
  tree->setUpdatesEnabled(true);
  // The signals are connected after Fill, so selecting an item while the tree is being built does
  // not update the controls.
  QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree, [this] {
    UpdateControls();
    if (CanTake()) OnOK();
  });
  QObject::connect(tree, &QTreeWidget::currentItemChanged, tree, [this] { UpdateControls(); });
  return Wex::CDialog::OnInitDialog();
}

// Gives -1 when nothing is selected or the item is at the top level, where Fill puts only
// sections. An index outside m_nodes is an internal error.
int CSelectCustomActionFieldDialog::SelectedIndex() const {
  const QTreeWidgetItem* item = PickerTree(*this)->currentItem();
  if (!item || !item->parent()) return -1;
  bool ok = false;
  const int index = item->data(0, Qt::UserRole).toInt(&ok);
  if (!ok || index < 0 || index >= int(m_nodes.size())) Qel::GenerateInternalError();
  return index;
}

// A node already handed over stays in the tree but cannot be taken again, which matters when the
// dialog stays open.
bool CSelectCustomActionFieldDialog::CanTake() const {
  const int index = SelectedIndex();
  return index >= 0 && !m_chosen[size_t(index)] && Qualifies(m_nodes[size_t(index)].Get());
}

bool CSelectCustomActionFieldDialog::SelectNode(ITemplateNode* node) {
  QTreeWidget* tree = PickerTree(*this);
  for (QTreeWidgetItemIterator it(tree); *it; ++it) {
    const int index = (*it)->data(0, Qt::UserRole).toInt();
    if (m_nodes[size_t(index)].Get() == node) {
      tree->setCurrentItem(*it);
      return true;
    }
  }
  return false;
}

void CSelectCustomActionFieldDialog::DoUpdateUI() {
  if (HWND ok = GetDlgItem(Qel::IDOK)) ok->setEnabled(CanTake());
}

// Hands the chosen node to the callback. The node is marked as chosen whatever the answer, and the
// dialog closes only if it is not meant to stay open and the answer is 0.
void CSelectCustomActionFieldDialog::OnOK() {
  if (!CanTake()) return;
  const int index = SelectedIndex();
  m_lastChosen = m_nodes[size_t(index)];
  m_chosen[size_t(index)] = 1;
  const int answer = m_take(m_lastChosen.Get());
  UpdateControls();
  if (!m_stayOpen && answer == 0) Wex::CDialog::OnOK();
}

// ---------------------------------------------------------------------------------------------- the page

void RegisterCustomActionPage() {
  // The test lets the registration be called more than once.
  if (!Qel::IsRegisteredClassName(CustomActionPageName))
    Qel::RegisterCreateObjectFunction(CustomActionPageName,
                                      [] { return static_cast<Qel::IObject*>(new CTemplateNodeCustomActionPage); });
}

WEX_MESSAGE_MAP(
    CTemplateNodeCustomActionPage, CSettingsItemPage<ITemplateNode>,
    {MapControl(BN_CLICKED, CTemplateNodeCustomActionPage::IDC_HAS_ACTION, &CTemplateNodeCustomActionPage::OnHasAction),
     MapControl(BN_CLICKED, CTemplateNodeCustomActionPage::IDC_ADD, &CTemplateNodeCustomActionPage::OnAdd),
     MapControl(BN_CLICKED, CTemplateNodeCustomActionPage::IDC_DELETE, &CTemplateNodeCustomActionPage::OnDelete),
     MapControl(BN_CLICKED, CTemplateNodeCustomActionPage::IDC_EDIT_SCRIPT,
                &CTemplateNodeCustomActionPage::OnEditScript)})

CTemplateNodeCustomActionPage::CTemplateNodeCustomActionPage()
    : CSettingsItemPage<ITemplateNode>("IDD_SH_PROP_TEMPLATE_BLOCK_CUSTOM_ACTION") {}

CTemplateNodeCustomActionPage::~CTemplateNodeCustomActionPage() = default;

Qel::CPtr<Qel::IObject> CTemplateNodeCustomActionPage::GetEditedObject(Qel::IObject* selected) {
  const Qel::CPtr<ITemplateNode> field = FieldOfSelectedObject(selected);
  if (!field || IsServiceField(field.Get()) || !IsActionFieldKind(field.Get())) return {};
  return Qel::CPtr<Qel::IObject>(field.Get());
}

Qel::CPtr<Qel::IObject> CTemplateNodeCustomActionPage::GetNotifySource(ITemplateNode* field) {
  return FieldNotifySource(field);
}

bool CTemplateNodeCustomActionPage::AcceptsSelection(const CSettingsObjects& objects) {
  // One field at a time: an action names fields of its own definition.
  return objects.GetSize() == 1 && CSettingsItemPage<ITemplateNode>::AcceptsSelection(objects);
}

// AcceptsSelection lets in exactly one object, so any other count here is an internal error.
ITemplateNode* CTemplateNodeCustomActionPage::Field() const {
  if (GetEditedObjects().GetSize() != 1) Qel::GenerateInternalError();
  return GetEditedObjects()[0].Get();
}

bool CTemplateNodeCustomActionPage::OnInitDialog() {
  QWidget* placeholder = GetDlgItem(IDC_FIELDS);
  if (!placeholder || !placeholder->parentWidget() || !placeholder->parentWidget()->layout())
    Qel::GenerateInternalError();
  m_list = new CScriptFieldListControl(placeholder->parentWidget());
  m_list->setObjectName("scriptFieldList");
  m_list->setMinimumSize(placeholder->minimumSize());
  // replaceWidget hands back the layout item of the widget taken out, and the caller has to delete
  // it. The placeholder itself is not deleted by this, so it is hidden below.
  delete placeholder->parentWidget()->layout()->replaceWidget(placeholder, m_list);
  placeholder->hide();
  m_list->onModified = [this] { SetModified(true); };
  m_list->onMessage = [this](const Qel::CUnicodeString& text) {
    Qel::MessageBoxW(text, Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {}, GetSafeHwnd());
  };
  m_list->onQuestion = [this](const Qel::CUnicodeString& text) {
    return Qel::MessageBoxW(text, Qel::MB_YESNO | Qel::MB_ICONQUESTION, {}, GetSafeHwnd()) == Qel::IDYES;
  };
  QObject::connect(m_list, &QTableWidget::itemSelectionChanged, m_list, [this] { UpdateControls(); });

  ITemplateNode* field = Field();
  const Qel::CPtr<ICustomActionDef> action = GetCustomActionDef(field);
  CheckDlgButton(IDC_HAS_ACTION, action ? BST_CHECKED : BST_UNCHECKED);
  if (action) {
    const Qel::CPtr<ICustomActionFields> entries = action->GetFields();
    for (int i = 0; i < entries->GetCount(); ++i) {
      const Qel::CPtr<ICustomActionField> entry = entries->GetAt(i);
      // The name comes from the entry and not from the field, so a row can be made when the field
      // is null. The action stores "writable" while the list shows "read-only", hence the negation
      // here and in Apply.
      m_list->AddEntry(entry->GetField().Get(), entry->GetFieldName().Q(), entry->GetAlias().Q(), !entry->IsWritable());
    }
    if (m_list->rowCount() > 0) {
      m_list->setCurrentCell(0, CScriptFieldListControl::COL_NAME);
      m_list->selectRow(0);
    }
  }
  // The page's own script: the field's action is never edited in place.
  m_script = Qel::CreateObject<IScript>("ScriptingSupport.Script");
  if (!m_script) Qel::GenerateInternalError();
  // Null both without an action and for an action without a script; either way the page starts
  // with an empty choice of text and the remembered language.
  if (const Qel::CPtr<IScript> stored = action ? action->GetScript() : nullptr) {
    m_script->SetLanguage(stored->GetLanguage());
    m_script->SetText(stored->GetText());
  } else {
    // A remembered value other than VBScript falls back to JScript.
    m_script->SetLanguage(LastScriptLanguageSetting().Get().Q() == QLatin1String("VBScript") ? "VBScript" : "JScript");
  }
  return CSettingsItemPage<ITemplateNode>::OnInitDialog();
}

bool CTemplateNodeCustomActionPage::OnSetActive() {
  // A field deleted while the sheet was open shows red at once.
  if (m_list) m_list->viewport()->update();
  return CSettingsItemPage<ITemplateNode>::OnSetActive();
}

void CTemplateNodeCustomActionPage::DoUpdateUI() {
  CSettingsItemPage<ITemplateNode>::DoUpdateUI();
  const bool editable = !IsReadOnly();
  const bool on = IsDlgButtonChecked(IDC_HAS_ACTION) == BST_CHECKED;
  if (HWND box = GetDlgItem(IDC_HAS_ACTION)) box->setEnabled(editable);
  if (m_list) m_list->setEnabled(on && editable);
  if (HWND add = GetDlgItem(IDC_ADD)) add->setEnabled(on && editable);
  // Stays enabled on a read-only page, so the script can still be looked at; OnEditScript passes
  // the read-only state on to the editor.
  if (HWND edit = GetDlgItem(IDC_EDIT_SCRIPT)) edit->setEnabled(on);
  if (HWND remove = GetDlgItem(IDC_DELETE))
    remove->setEnabled(on && editable && m_list && !m_list->SelectedRows().empty());
}

// Ticking the box with an empty list adds the edited field itself as a first, read-only row.
// Clearing the box leaves rows and script on the page, so ticking it again brings them back into
// use.
void CTemplateNodeCustomActionPage::OnHasAction() {
  if (IsDlgButtonChecked(IDC_HAS_ACTION) == BST_CHECKED && m_list && m_list->rowCount() == 0) {
    ITemplateNode* field = Field();
    m_list->AddEntry(field, field->GetName().Q(), MakeCustomActionAlias(field->GetName().Q(), {}), true);
    m_list->setCurrentCell(0, CScriptFieldListControl::COL_NAME);
    m_list->selectRow(0);
  }
  SetModified(true);
  UpdateControls();
}

// Fields already listed are left out of the tree; rows whose field is gone add nothing to that
// set. The set is taken once, so fields chosen while the picker stays open are held back by its
// own marks and by AddField's duplicate test.
std::unique_ptr<CSelectCustomActionFieldDialog> CTemplateNodeCustomActionPage::MakePicker() {
  ITemplateNode* field = Field();
  std::set<const ITemplateNode*> listed;
  for (int row = 0; row < m_list->rowCount(); ++row)
    if (const Qel::CPtr<ITemplateNode> node = m_list->FieldOf(row)) listed.insert(node.Get());
  // The picker hands each field to the list as it is chosen; the list answers whether it took it.
  return std::make_unique<CSelectCustomActionFieldDialog>(
      field->GetDocumentTemplate().Get(), field, std::move(listed), std::set<int>{}, true, true,
      [list = m_list](ITemplateNode* node) { return list->AddField(node); });
}

void CTemplateNodeCustomActionPage::OnAdd() {
  if (IsReadOnly() || !m_list) return;
  std::unique_ptr<CSelectCustomActionFieldDialog> picker = MakePicker();
  picker->DoModal(GetSafeHwnd());
  SetModified(true);
}

void CTemplateNodeCustomActionPage::OnDelete() {
  if (IsReadOnly() || !m_list) return;
  m_list->DeleteSelected();
  SetModified(true);
  UpdateControls();
}

void CTemplateNodeCustomActionPage::OnEditScript() {
  if (!m_script) Qel::GenerateInternalError();
  CScriptHolders holders;
  holders.push_back(std::make_unique<CScriptHolder>(m_script.Get(), Field()->GetName(), SC_CustomAction, IsReadOnly()));
  CScriptEditor editor(holders);
  // Offers the aliases of the rows as completions in the script.
  editor.SetCompletionAliases(m_list ? m_list->Aliases() : QStringList());
  editor.DoModal(GetSafeHwnd());
  // The editor wrote into the page's script only; Apply takes it to the field.
  if (editor.IsSaved()) SetModified(true);
}

// Gives false only when storing failed with a Qel exception, after showing a warning; having
// nothing to store counts as success.
bool CTemplateNodeCustomActionPage::Apply() {
  if (GetEditedObjects().IsEmpty() || IsReadOnly() || !m_list) return true;
  // The rows are read from their cells below, so an alias still in the editor has to be stored
  // first.
  m_list->EndEdit(false);
  ITemplateNode* field = Field();
  try {
    const CWaitCursor wait(Qel::GetMessageText("MSG_SH_TEMPLATE_BLOCK_SAVE"));
    if (IsDlgButtonChecked(IDC_HAS_ACTION) != BST_CHECKED) {
      // The field is touched only if it has an action to remove.
      if (GetCustomActionDef(field)) SetCustomActionDef(field, nullptr);
      return true;
    }
    // A new action is built instead of changing the stored one, and it is set on the field as the
    // last step, so an exception on the way leaves the field with its old action.
    Qel::CPtr<ICustomActionDef> action = Qel::CreateObject<ICustomActionDef>("Pellomar7Controller.CustomAction");
    if (!action) Qel::GenerateInternalError();
    action->SetField(field);
    const Qel::CPtr<ICustomActionFields> entries = action->GetFields();
    for (int row = 0; row < m_list->rowCount(); ++row) {
      // A field deleted since the row was made is dropped here.
      const Qel::CPtr<ITemplateNode> node = m_list->FieldOf(row);
      if (!node) continue;
      entries->AddField(m_list->AliasOf(row), node.Get())->SetWritable(!m_list->IsReadOnlyRow(row));
    }
    LastScriptLanguageSetting().Set(m_script->GetLanguage());
    // The action gets a script of its own: later edits on the page wait for the next Apply.
    Qel::CPtr<IScript> script = Qel::CreateObject<IScript>("ScriptingSupport.Script");
    script->SetLanguage(m_script->GetLanguage());
    script->SetText(m_script->GetText());
    action->SetScript(script.Get());
    SetCustomActionDef(field, action.Get());
    return true;
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    return false;
  }
}
