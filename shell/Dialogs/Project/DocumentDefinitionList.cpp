/*
 * Shows a project's document definitions as a sortable list and runs the commands on them from
 * buttons, keys and a context menu. Each row carries only a definition's id, and the definition is
 * looked up again whenever it is needed, so rows can be thrown away and rebuilt on any change
 * notification from the collection. Commands pass through the dialog's RunCommand, which tests
 * them against the selection first and refreshes the buttons afterwards; the list's own Delete,
 * Space and F2 keys and in-place edits act directly. Two flags keep the list from answering its
 * own changes: one marks rows being written by code, the other postpones a rebuild while an item
 * signal is still being handled. Opening a definition checks it out, closes the dialog and leaves
 * the definition for RunTemplateListDialog to return.
 */
#include "Dialogs/Project/DocumentDefinitionList.h"

#include "Dialogs/DefinitionPages/DefinitionPages.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "EngineDefinitionFiles.h"
#include "EngineDefinitionList.h"
#include "EngineSync.h"
#include "Dialogs/Project/ProjectExplorerDialogs.h"
#include "QelError.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "WexApp.h"
#include "WexMenu.h"

#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <set>
#include <utility>

using namespace FormsController;

namespace {

// The definition's id is kept under this role in the number column. Qt::UserRole in the same
// column holds the zero-based position that sorting uses, so the two must stay different roles.
constexpr int kDefListKeyRole = Qt::UserRole + 1;

// Whether the question on closing with definitions checked out is still asked.
Qel::CSetup<bool> ShowUnpublishedWarning() {
  // True unless stored otherwise; ConfirmClose stores false once the user unticks the box in the
  // question.
  return Qel::CSetup<bool>("Shell\\Dialogs", "ShowUnpublishTemplatesDialog", true);
}

// The window position of the last list in this run of the program.
QRect& RememberedDefListRect() {
  // Empty until a dialog has closed for the first time, which is how the dialog's constructor
  // knows to keep its default size.
  static QRect rect;
  return rect;
}

// A cross-cast from the definition to its locking side. A definition without that interface is a
// programming error, so the result is never null.
ISharedObject* SharedOf(IDocumentTemplate* definition) {
  auto* shared = dynamic_cast<ISharedObject*>(definition);
  if (!shared) Qel::GenerateInternalError();
  return shared;
}

// Zero-based position, found by object identity rather than id: an object the collection no longer
// holds gives -1 even if another object with the same id has replaced it.
int IndexInDatabase(IDocumentTemplatesDB* definitions, IDocumentTemplate* definition) {
  for (int i = 0; i < definitions->GetCount(); i++)
    if (definitions->GetAt(i).Get() == definition) return i;
  return -1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------- list

CTemplateListCtrl::CTemplateListCtrl(IDocumentTemplatesDB* definitions, QWidget* parent)
    : QTreeWidget(parent), m_definitions(definitions) {
  if (!definitions) Qel::GenerateInternalError();
  setObjectName("templateList");
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  setHeaderLabels({Qel::CMessage("MSG_SH_TEMPLATE_LIST_NUMBER_COLUMN").Q(),
                   Qel::CMessage("MSG_SH_TEMPLATE_LIST_NAME_COLUMN").Q(),
                   Qel::CMessage("MSG_SH_TEMPLATE_LIST_EDITED_COLUMN").Q(),
                   Qel::CMessage("MSG_SH_TEMPLATE_LIST_ENABLED_COLUMN").Q()});
  // Qt's own sorting is not switched on. The header only reports clicks and shows the arrow, while
  // Resort puts the rows in order from m_sortKeys.
  header()->setSectionsClickable(true);
  header()->setSortIndicatorShown(true);
  header()->setSortIndicator(COL_NUMBER, Qt::AscendingOrder);
  setColumnWidth(COL_NUMBER, 60);
  setColumnWidth(COL_NAME, 240);
  setColumnWidth(COL_EDITED, 160);
  connect(header(), &QHeaderView::sectionClicked, this, &CTemplateListCtrl::SortByColumn);
  // This signal also comes for changes made by code, so whatever writes to a row that is in the
  // tree has to set m_filling first, or OnItemChanged takes the write for the user's edit.
  connect(this, &QTreeWidget::itemChanged, this, &CTemplateListCtrl::OnItemChanged);
  m_sink = Qel::MakeObject<CCollectionNotifyFunctions<IDocumentTemplate>>();
  // Whatever changed, the rows are read again: a list of a project's definitions is short.
  m_sink->changed = [this](const auto*, const auto*, const auto*) { Fill(); };
  m_sink->reset = [this] { Fill(); };
  // The collection gets a plain pointer to the sink, and the sink's functions capture this list;
  // the destructor has to undo both.
  m_definitions->Advise(m_sink.Get(), 0);
  Fill();
}

// The functions are emptied as well as unadvised, because the sink is a shared object: if
// something still holds it after this, a late call must not reach a destroyed list.
CTemplateListCtrl::~CTemplateListCtrl() {
  m_definitions->Unadvise(m_sink.Get());
  m_sink->changed = nullptr;
  m_sink->reset = nullptr;
}

// Looks the definition up by id on each call, so a row still leads to the right definition after
// its object was replaced by a fresh one. Callers must be ready for null, which a null row gives.
Qel::CPtr<IDocumentTemplate> CTemplateListCtrl::GetTemplate(QTreeWidgetItem* row) const {
  if (!row) return nullptr;
  return m_definitions->FindById(row->data(COL_NUMBER, kDefListKeyRole).toLongLong());
}

// Compares ids, not pointers, so a definition object obtained before a refill still finds its
// present row. Null when the definition is null or not listed.
QTreeWidgetItem* CTemplateListCtrl::FindRow(IDocumentTemplate* definition) const {
  if (!definition) return nullptr;
  for (int i = 0; i < topLevelItemCount(); i++)
    if (topLevelItem(i)->data(COL_NUMBER, kDefListKeyRole).toLongLong() == definition->GetId()) return topLevelItem(i);
  return nullptr;
}

// Rebuilds all rows from the collection. During an item signal it only queues itself, because
// clear() would delete the row that OnItemChanged and Qt's caller are still using.
void CTemplateListCtrl::Fill() {
  if (m_inItemSignal) {
    // Only the first request posts a call. Further ones find the flag already set, so several
    // notifications during one edit end in a single refill.
    if (!std::exchange(m_refillQueued, true))
      QMetaObject::invokeMethod(
          this,
          [this] {
            // Cleared before the call, so that a request arriving from now on can be queued again.
            m_refillQueued = false;
            Fill();
          },
          Qt::QueuedConnection);
    return;
  }
  // Selection and current row survive by definition, not by row.
  std::vector<int64_t> selected;
  for (QTreeWidgetItem* row : selectedItems()) selected.push_back(row->data(COL_NUMBER, kDefListKeyRole).toLongLong());
  // -1 stands for no current row and is compared with the ids below.
  const int64_t current = currentItem() ? currentItem()->data(COL_NUMBER, kDefListKeyRole).toLongLong() : -1;
  // From here to the reset below, itemChanged signals are the list's own and OnItemChanged ignores
  // them.
  m_filling = true;
  clear();
  for (int i = 0; i < m_definitions->GetCount(); i++) {
    const Qel::CPtr<IDocumentTemplate> definition = m_definitions->GetAt(i);
    if (!definition) continue;
    auto* row = new QTreeWidgetItem(this);
    // The id has to be stored before UpdateRow, which finds the definition through it.
    row->setData(COL_NUMBER, kDefListKeyRole, qlonglong(definition->GetId()));
    UpdateRow(row);
  }
  // Sorting comes before the selection is put back: Resort takes the rows out of the tree, and a
  // row loses its selection when it leaves.
  Resort();
  for (int i = 0; i < topLevelItemCount(); i++) {
    QTreeWidgetItem* row = topLevelItem(i);
    const int64_t id = row->data(COL_NUMBER, kDefListKeyRole).toLongLong();
    // NoUpdate moves only the current row. The default would also select it, even if it was not
    // selected before the refill.
    if (id == current) setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
    if (std::find(selected.begin(), selected.end(), id) != selected.end()) row->setSelected(true);
  }
  m_filling = false;
  // The states shown may have changed even where the selection did not, so the dialog refreshes
  // its buttons on this signal.
  emit Refilled();
}

// Writes all columns of one row from the definition's present state. The row must already carry
// the id of a definition that can be found, otherwise this is an internal error.
void CTemplateListCtrl::UpdateRow(QTreeWidgetItem* row) {
  const Qel::CPtr<IDocumentTemplate> definition = GetTemplate(row);
  if (!definition) Qel::GenerateInternalError();
  const int index = IndexInDatabase(m_definitions.Get(), definition.Get());
  const int flags = GetStateFlags(definition.Get());
  // The old value is kept because this runs both inside Fill, where the flag must stay set
  // afterwards, and alone from OnItemChanged, where it must go back to false.
  const bool wasFilling = std::exchange(m_filling, true);
  row->setText(COL_NUMBER, QString::number(index + 1));
  // The plain number is stored beside the text so that sorting is numeric: position 9 is shown as
  // "10" and still comes after position 1, shown as "2".
  row->setData(COL_NUMBER, Qt::UserRole, index);
  row->setText(COL_NAME, definition->GetName().Q());
  QString edited;
  // Who else has it open; the list's own short writes (a rename, a switch) are no one's editing.
  ISharedObject* shared = SharedOf(definition.Get());
  // A lock held by this caller gives an empty record, so the column goes on to the checked-out
  // text or stays blank. Another's lock takes precedence over the checked-out text.
  const CAccessRecord opened = shared->IsLockedByCaller() ? CAccessRecord() : shared->GetLockRecord(LRK_OpenedBy);
  if (!opened.IsEmpty())
    edited = opened.user.IsEmpty() ? opened.station.Q()
                                   : Qel::CMessage("MSG_SH_TEMPLATE_OPENED_BY", opened.user, opened.station).Q();
  else if (flags & SF_CheckedOut)
    edited = Qel::CMessage("MSG_SH_TEMPLATE_CHECKED_OUT").Q();
  row->setText(COL_EDITED, edited);
  row->setCheckState(COL_ENABLED, (flags & SF_Disabled) ? Qt::Unchecked : Qt::Checked);
  Qt::ItemFlags itemFlags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
  // Without these flags Qt neither opens the name editor nor lets the box be clicked, so a
  // definition that cannot be written is read-only in the list.
  if (flags & SF_Editable) itemFlags |= Qt::ItemIsEditable | Qt::ItemIsUserCheckable;
  row->setFlags(itemFlags);
  const QBrush text = (flags & SF_Disabled) ? QBrush(QColor(128, 128, 128)) : QBrush();
  for (int column = 0; column < columnCount(); column++) row->setForeground(column, text);
  m_filling = wasFilling;
}

// Works out the state afresh at each call and keeps nothing. The flags are independent: a
// definition can be checked out and disabled at once, and one not found in the collection simply
// never counts as checked out.
int CTemplateListCtrl::GetStateFlags(IDocumentTemplate* definition) const {
  int flags = 0;
  const int index = IndexInDatabase(m_definitions.Get(), definition);
  if (index >= 0 && m_definitions->IsCheckedOut(index)) flags |= SF_CheckedOut;
  if (!SharedOf(definition)->IsLockedForAccess(true) && !definition->IsDeleted()) flags |= SF_Editable;
  if (definition->IsDisabled()) flags |= SF_Disabled;
  return flags;
}

// Walks the rows from top to bottom, so the result is in the order shown, which selectedItems()
// does not promise. Selected rows whose definition can no longer be found are left out.
Qel::CArray<Qel::CPtr<IDocumentTemplate>> CTemplateListCtrl::GetSelectedTemplates() const {
  Qel::CArray<Qel::CPtr<IDocumentTemplate>> definitions;
  for (int i = 0; i < topLevelItemCount(); i++)
    if (topLevelItem(i)->isSelected())
      if (Qel::CPtr<IDocumentTemplate> definition = GetTemplate(topLevelItem(i))) definitions.Add(definition);
  return definitions;
}

// Makes the definition the only selected row and brings it into view. If it has no row, the
// selection is left as it was and the result is false.
bool CTemplateListCtrl::SelectTemplate(IDocumentTemplate* definition) {
  QTreeWidgetItem* row = FindRow(definition);
  if (!row) return false;
  clearSelection();
  setCurrentItem(row);
  row->setSelected(true);
  scrollToItem(row);
  return true;
}

// The keys are pairs of column and ascending flag, strongest first. With number then name, both
// ascending, a click on name gives name then number; a second click makes name descending and
// leaves number to break ties. Every column must have its key in the list, or the click is an
// internal error.
void CTemplateListCtrl::SortByColumn(int column) {
  if (column < 0 || column >= columnCount()) Qel::GenerateInternalError();
  auto key = std::find_if(m_sortKeys.begin(), m_sortKeys.end(), [&](const auto& k) { return k.first == column; });
  if (key == m_sortKeys.end()) Qel::GenerateInternalError();
  std::pair<int, bool> chosen = *key;
  // The first key clicked again turns round; another column comes first, ascending.
  chosen.second = key == m_sortKeys.begin() ? !chosen.second : true;
  // The key was copied out above because erase invalidates the iterator to it.
  m_sortKeys.erase(key);
  m_sortKeys.insert(m_sortKeys.begin(), chosen);
  Resort();
}

// Takes every row out, sorts them by the keys and puts them back. The row objects survive, so
// pointers to them stay good, unlike after Fill.
void CTemplateListCtrl::Resort() {
  QList<QTreeWidgetItem*> rows;
  while (topLevelItemCount()) rows.append(takeTopLevelItem(0));
  // Gives the value a column is compared by: the stored position as a number, the box as 0 or 1
  // (so disabled definitions come first when ascending), and the text elsewhere.
  const auto value = [](QTreeWidgetItem* row, int column) -> QVariant {
    switch (column) {
    case COL_NUMBER:
      return row->data(COL_NUMBER, Qt::UserRole);
    case COL_ENABLED:
      return row->checkState(COL_ENABLED) == Qt::Checked ? 1 : 0;
    default:
      return row->text(column);
    }
  };
  // Goes to the next key only while the stronger ones are equal. Rows equal in all keys return
  // false both ways, as a strict ordering needs, and the stable sort leaves them in their earlier
  // order.
  std::stable_sort(rows.begin(), rows.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
    for (const auto& [column, ascending] : m_sortKeys) {
      const QVariant va = value(a, column), vb = value(b, column);
      int order = 0;
      if (va.typeId() == QMetaType::QString)
        order = QString::localeAwareCompare(va.toString(), vb.toString());
      else
        order = va.toInt() < vb.toInt() ? -1 : (va.toInt() > vb.toInt() ? 1 : 0);
      if (order != 0) return ascending ? order < 0 : order > 0;
    }
    return false;
  });
  addTopLevelItems(rows);
  header()->setSortIndicator(m_sortKeys.front().first,
                             m_sortKeys.front().second ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// Tabs are removed and outer spaces trimmed before the name is judged, so " A<tab>B " becomes "AB"
// and a name of spaces only is refused as empty. False means the name was not set and the user has
// been told.
bool CTemplateListCtrl::RenameTemplate(IDocumentTemplate* definition, const QString& typed) {
  if (!definition) Qel::GenerateInternalError();
  QString name = typed;
  name.remove(u'\t');
  name = name.trimmed();
  if (name.isEmpty()) {
    Qel::MessageBoxW(Qel::CMessage("MSG_SH_TEMPLATE_NAME_EMPTY"), Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {}, window());
    return false;
  }
  // An unchanged name counts as success without a write, so leaving the editor without typing
  // takes no lock.
  if (name == definition->GetName().Q()) return true;
  try {
    WriteUnlessHeld(definition, [&] { definition->SetName(Qel::CUnicodeString(name)); });
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    return false;
  }
  return true;
}

// Leaves out definitions that cannot be edited and those already in the wanted state, without a
// message. An exception from a write ends the loop and goes to the caller.
void CTemplateListCtrl::SetTemplatesDisabled(const Qel::CArray<Qel::CPtr<IDocumentTemplate>>& definitions,
                                             bool disabled) {
  for (const auto& definition : definitions) {
    if (!(GetStateFlags(definition.Get()) & SF_Editable) || definition->IsDisabled() == disabled) continue;
    WriteUnlessHeld(definition.Get(), [&] { definition->SetDisabled(disabled); });
  }
}

// Each definition is turned round by itself, so a mixed selection stays mixed: one on and one off
// become one off and one on. The selection is read once, before the first write, so a refill in
// between does not disturb the loop.
void CTemplateListCtrl::ToggleEnabled() {
  for (const auto& definition : GetSelectedTemplates()) {
    if (!(GetStateFlags(definition.Get()) & SF_Editable)) continue;
    const bool disabled = !definition->IsDisabled();
    WriteUnlessHeld(definition.Get(), [&] { definition->SetDisabled(disabled); });
  }
}

void CTemplateListCtrl::DeleteSelected() {
  // Taken before the question, so what is deleted is what was selected when the user asked for it,
  // even if the list is refilled while the box is open.
  const Qel::CArray<Qel::CPtr<IDocumentTemplate>> definitions = GetSelectedTemplates();
  if (definitions.IsEmpty()) return;
  if (Qel::MessageBoxW(Qel::CMessage("MSG_SH_DELETE_TEMPLATE_CONFIRM"), Qel::MB_YESNO | Qel::MB_ICONQUESTION, {},
                       window()) != Qel::IDYES)
    return;
  // One transaction: all or none, refused when someone else holds one of them.
  m_definitions->DeleteTemplates(definitions);
}

// A move changes the position in the collection, which can be seen as a step up or down only while
// the number column is the strongest sort key.
bool CTemplateListCtrl::CanMoveSelected() const {
  return m_sortKeys.front().first == COL_NUMBER && !selectedItems().isEmpty() && topLevelItemCount() > 1;
}

// Moves each selected row one step in the direction seen on screen, which in descending order is
// the opposite direction in the collection.
void CTemplateListCtrl::MoveSelected(bool up) {
  if (m_sortKeys.front().first != COL_NUMBER) Qel::GenerateInternalError();
  const bool ascending = m_sortKeys.front().second;
  const int n = topLevelItemCount();
  std::vector<Qel::CPtr<IDocumentTemplate>> moving;
  std::vector<int> rows;
  for (int i = 0; i < n; i++)
    if (topLevelItem(i)->isSelected()) {
      // The two vectors run in parallel, so a definition that was not found is stored as null here
      // and skipped in the loop.
      rows.push_back(i);
      moving.push_back(GetTemplate(topLevelItem(i)));
    }
  // If the outermost selected row is already at the edge, nothing moves at all, so the selection
  // keeps its shape instead of being pushed together.
  if (rows.empty() || (up && rows.front() == 0) || (!up && rows.back() == n - 1)) return;
  // Rows are walked from the side they move to, so that each goes past one that does not move. The list is read
  // again after each move (the engine reports it); the rows of those not moved yet stay where they were.
  for (size_t k = 0; k < rows.size(); k++) {
    // With rows 1 and 2 going up, row 1 moves to 0 first and then 2 to 1. Going down in a list of
    // four, row 2 moves to 3 first and then 1 to 2.
    const size_t at = up ? k : rows.size() - 1 - k;
    const int i = rows[at];
    if (!moving[at]) continue;
    // In descending order row i shows position n - 1 - i. With five rows, row 2 shows position 2:
    // up asks for 5 - 2 = 3 and down for 5 - 2 - 2 = 1. In ascending order the same row asks for 1
    // or 3.
    const int index = up ? (ascending ? i - 1 : n - i) : (ascending ? i + 1 : n - 2 - i);
    MoveDefinition(*m_definitions, moving[at].Get(), index);
  }
  // The refills have replaced the rows, so the selection is rebuilt from the definitions and not
  // from the old row numbers.
  clearSelection();
  for (const auto& definition : moving)
    if (QTreeWidgetItem* row = FindRow(definition.Get())) row->setSelected(true);
  // The row at the leading edge becomes current and is scrolled to, so repeated moves keep the
  // front of the group in view.
  if (QTreeWidgetItem* row = FindRow(moving[up ? 0 : moving.size() - 1].Get())) {
    setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
    scrollToItem(row);
  }
}

namespace {
// "Copy of <name>", numbered from 2 where a definition has that name: a copy is told from what it was copied from.
QString DefinitionCopyName(const IDocumentTemplatesDB& definitions, const QString& name) {
  // Ignores case, so a name that differs from an existing one only in capitals also counts as
  // taken.
  const auto taken = [&](const QString& candidate) {
    for (int i = 0; i < definitions.GetCount(); ++i)
      if (definitions.GetAt(i)->GetName().Q().compare(candidate, Qt::CaseInsensitive) == 0) return true;
    return false;
  };
  QString candidate = Qel::CMessage("MSG_SH_TEMPLATE_COPY_NAME", name).Q();
  // The first copy has no number. If that name and the one numbered 2 are both taken, the loop
  // stops at 3.
  for (int n = 2; taken(candidate); ++n)
    candidate = Qel::CMessage("MSG_SH_TEMPLATE_COPY_NAME_NUMBERED", name, QString::number(n)).Q();
  return candidate;
}
}  // namespace

// The sources are collected before the first copy, since each copy can refill the list. A name is
// chosen just before its copy is made, so two sources of the same name do not get the same copy
// name. Exceptions go to RunCommand, which shows them.
void CTemplateListCtrl::CopySelected() {
  const Qel::CArray<Qel::CPtr<IDocumentTemplate>> sources = GetSelectedTemplates();
  std::vector<Qel::CPtr<IDocumentTemplate>> copies;
  for (const auto& source : sources)
    copies.push_back(
        CopyDefinition(*m_definitions, DefinitionCopyName(*m_definitions, source->GetName().Q()), source.Get()));
  clearSelection();
  for (const auto& copy : copies)
    if (QTreeWidgetItem* row = FindRow(copy.Get())) {
      row->setSelected(true);
      setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
      scrollToItem(row);
    }
}

// Edits the current row if it is selected, otherwise the first selected one, because the current
// row may lie outside the selection. The typed name comes back through itemChanged to
// OnItemChanged.
void CTemplateListCtrl::EditName() {
  QTreeWidgetItem* row = currentItem() && currentItem()->isSelected() ? currentItem() : nullptr;
  if (!row && !selectedItems().isEmpty()) row = selectedItems().front();
  if (!row) return;
  setFocus();
  setCurrentItem(row, COL_NAME, QItemSelectionModel::NoUpdate);
  editItem(row, COL_NAME);
}

// While an editor is open, the list's command keys and its context menu are held back, so that
// Delete or Space cannot act on definitions.
bool CTemplateListCtrl::IsEditingName() const { return state() == QAbstractItemView::EditingState; }

// Receives the user's edits of a name or a box and turns them into writes to the definition.
// Changes made by the list's own code are filtered out by m_filling.
void CTemplateListCtrl::OnItemChanged(QTreeWidgetItem* row, int column) {
  if (m_filling) return;
  const Qel::CPtr<IDocumentTemplate> definition = GetTemplate(row);
  if (!definition) return;
  // The writes below can bring a change notification at once. With this flag set, Fill is queued
  // and the row stays valid to the end of this method.
  const bool wasInSignal = std::exchange(m_inItemSignal, true);
  // Restores the flag on every way out, an exception included; a flag left set would postpone
  // every later refill.
  struct CRestore {
    bool& flag;
    bool value;
    ~CRestore() { flag = value; }
  } restore{m_inItemSignal, wasInSignal};
  if (column == COL_NAME) {
    const QString typed = row->text(COL_NAME);
    // The row shows the engine's name again until the notification of a rename comes.
    const bool wasFilling = std::exchange(m_filling, true);
    // Done under m_filling, because setText raises itemChanged again and would be taken for
    // another edit. A refused name therefore leaves the old one showing.
    row->setText(COL_NAME, definition->GetName().Q());
    m_filling = wasFilling;
    RenameTemplate(definition.Get(), typed);
  } else if (column == COL_ENABLED) {
    const bool disabled = row->checkState(COL_ENABLED) != Qt::Checked;
    // Qt reports any change of the cell, not only of its box, so nothing is written when the box
    // already agrees with the definition.
    if (disabled != definition->IsDisabled()) {
      // A refused write leaves the box as the definition is.
      try {
        SetTemplatesDisabled({definition}, disabled);
      } catch (const Qel::CException& e) {
        Qel::Warning(e);
      }
      // Needed also when nothing was thrown: SetTemplatesDisabled passes silently over a
      // definition that has become locked, and the box must then go back.
      UpdateRow(row);
    }
  }
}

// Keys handled here do not reach QTreeWidget. That matters for Space, which the base class would
// use on the current row's box alone instead of the whole selection.
void CTemplateListCtrl::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Delete && !IsEditingName()) {
    DeleteSelected();
    return;
  }
  // Space turns the selected definitions on or off, unless a name is being typed.
  if (event->key() == Qt::Key_Space && !IsEditingName()) {
    ToggleEnabled();
    return;
  }
  if (event->key() == Qt::Key_F2 && !IsEditingName()) {
    EditName();
    return;
  }
  // The dialog's keys for moving rows and for the properties.
  if (auto* dialog = qobject_cast<CTemplateListDlg*>(window());
      dialog && !IsEditingName() && event->modifiers() == Qt::AltModifier) {
    // An id of 0 means the key is none of the dialog's, and the event goes on to the base class.
    const int id = event->key() == Qt::Key_Up                                        ? CTemplateListDlg::ID_MOVE_UP
                   : event->key() == Qt::Key_Down                                    ? CTemplateListDlg::ID_MOVE_DOWN
                   : event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ? CTemplateListDlg::ID_PROPERTIES
                                                                                     : 0;
    if (id) {
      // RunCommand tests the command itself, so the key does nothing when the matching button is
      // disabled.
      dialog->RunCommand(id);
      return;
    }
  }
  QTreeWidget::keyPressEvent(event);
}

// The commands belong to the dialog, so a list placed in another window shows no menu.
void CTemplateListCtrl::contextMenuEvent(QContextMenuEvent* event) {
  auto* dialog = qobject_cast<CTemplateListDlg*>(window());
  if (!dialog || selectedItems().isEmpty() || IsEditingName()) return;
  setFocus();
  Wex::CMenu menu;
  menu.LoadPopup("IDR_PM_DOCUMENTTEMPLATE_SHORT_LOCAL");
  const Qel::CArray<Qel::CPtr<IDocumentTemplate>> selected = GetSelectedTemplates();
  for (QAction* action : menu.GetQMenu()->actions()) {
    const int id = int(Wex::GetActionCommand(action));
    // Separators and other entries without a command have id 0, which IsCommandEnabled would treat
    // as an internal error.
    if (!id) continue;
    action->setEnabled(dialog->IsCommandEnabled(id));
    // Enable and Disable show whether the selection already is so.
    if (id == CTemplateListDlg::ID_ENABLE || id == CTemplateListDlg::ID_DISABLE) {
      // The tick needs the whole selection in that state; a mixed selection leaves both entries
      // unticked.
      const bool disabled = id == CTemplateListDlg::ID_DISABLE;
      action->setCheckable(true);
      action->setChecked(!selected.IsEmpty() && std::all_of(selected.begin(), selected.end(), [&](const auto& d) {
        return d->IsDisabled() == disabled;
      }));
    }
  }
  const QPoint at = event->globalPos();
  // With TPM_RETURNCMD the call waits for the menu and returns the chosen id, or 0 if it was
  // dismissed, so the command runs after the menu has closed.
  const Wex::UINT id = Wex::TrackPopupMenu(menu.GetQMenu(), Wex::TPM_RETURNCMD, Qel::CPoint(at.x(), at.y()), nullptr);
  if (id) dialog->RunCommand(int(id));
}

// ---------------------------------------------------------------------------------------------- dialog

CTemplateListDlg::CTemplateListDlg(IDocumentTemplatesDB* definitions, QWidget* parent, bool canOpen)
    : QDialog(parent), m_definitions(definitions), m_canOpen(canOpen) {
  if (!definitions) Qel::GenerateInternalError();
  setObjectName("templateListDialog");
  setWindowTitle(Qel::CMessage("MSG_SH_TEMPLATE_LIST_CAPTION").Q());
  m_list = new CTemplateListCtrl(definitions, this);
  auto* buttons = new QVBoxLayout;
  // The table gives the buttons from top to bottom, with the extra space in pixels above each. A
  // new command also needs its case in IsCommandEnabled and in RunCommand, which both treat an
  // unknown id as an internal error.
  const struct {
    int id;
    const char* text;
    int spaceBefore;
  } kButtons[] = {
      {ID_NEW, "MSG_SH_TEMPLATE_LIST_NEW", 0},
      {ID_IMPORT, "MSG_SH_TEMPLATE_LIST_IMPORT", 5},
      {ID_COPY, "MSG_SH_TEMPLATE_LIST_COPY", 5},
      {ID_OPEN, "MSG_SH_TEMPLATE_LIST_OPEN", 10},
      {ID_PUBLISH, "MSG_SH_TEMPLATE_LIST_PUBLISH", 5},
      {ID_DISCARD, "MSG_SH_TEMPLATE_LIST_DISCARD", 5},
      {ID_DELETE, "MSG_SH_TEMPLATE_LIST_DELETE", 5},
      {ID_RENAME, "MSG_SH_TEMPLATE_LIST_RENAME", 5},
      {ID_MOVE_UP, "MSG_SH_TEMPLATE_LIST_MOVE_UP", 10},
      {ID_MOVE_DOWN, "MSG_SH_TEMPLATE_LIST_MOVE_DOWN", 5},
      {ID_ENABLE, "MSG_SH_TEMPLATE_LIST_ENABLE", 10},
      {ID_DISABLE, "MSG_SH_TEMPLATE_LIST_DISABLE", 5},
      {ID_PROPERTIES, "MSG_SH_TEMPLATE_LIST_PROPERTIES", 10},
  };
  for (const auto& b : kButtons) {
    if (b.spaceBefore) buttons->addSpacing(b.spaceBefore);
    auto* button = new QPushButton(Qel::CMessage(b.text).Q(), this);
    // Push buttons in a QDialog are auto-default otherwise, and Enter could then set off a command
    // such as Delete.
    button->setAutoDefault(false);
    const int id = b.id;
    connect(button, &QPushButton::clicked, this, [this, id] { RunCommand(id); });
    buttons->addWidget(button);
    m_buttons.emplace_back(id, button);
  }
  buttons->addStretch(1);
  auto* close = new QPushButton(Qel::CMessage("MSG_SH_TEMPLATE_LIST_CLOSE").Q(), this);
  close->setObjectName("closeButton");
  // Accepting leads to done(), which asks about definitions still checked out before the dialog
  // really closes.
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addWidget(close);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(m_list, 1);
  layout->addLayout(buttons);
  connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CTemplateListDlg::UpdateButtons);
  // Goes through RunCommand, so a double click does nothing when opening is not possible, for
  // instance without an editor.
  connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { RunCommand(ID_OPEN); });
  connect(m_list, &CTemplateListCtrl::Refilled, this, &CTemplateListDlg::UpdateButtons);
  // Moving follows the sort column (connected after the list's own sorting, so it sees the new order).
  connect(m_list->header(), &QHeaderView::sectionClicked, this, &CTemplateListDlg::UpdateButtons);
  resize(720, 420);
  if (!RememberedDefListRect().isEmpty()) setGeometry(RememberedDefListRect());
  close->setFocus();
  UpdateButtons();
}

CTemplateListDlg::~CTemplateListDlg() = default;

QPushButton* CTemplateListDlg::CommandButton(int id) const {
  for (const auto& [buttonId, button] : m_buttons)
    if (buttonId == id) return button;
  return nullptr;
}

// The one place that decides whether a command may run: buttons, context menu and RunCommand all
// ask here. The states are read at the moment of the call.
bool CTemplateListDlg::IsCommandEnabled(int id) const {
  const Qel::CArray<Qel::CPtr<IDocumentTemplate>> selected = m_list->GetSelectedTemplates();
  // False for an empty selection, so the commands that rest on it need no separate test for that.
  const auto any = [&](int flag) {
    return std::any_of(selected.begin(), selected.end(),
                       [&](const auto& d) { return (m_list->GetStateFlags(d.Get()) & flag) != 0; });
  };
  switch (id) {
  case ID_NEW:
  case ID_IMPORT:
    return true;
  case ID_OPEN:
    // Opening hands the definition to the editor; without one there is nothing to open it in.
    return selected.GetSize() == 1 && m_canOpen;
  case ID_RENAME:
    return selected.GetSize() == 1 && any(CTemplateListCtrl::SF_Editable);
  case ID_DELETE:
  case ID_COPY:
    return !selected.IsEmpty();
  // Publishing needs one checked-out definition in the selection and OnCheckIn passes over the
  // rest, while discarding needs all of them checked out. A mixed selection can thus be published
  // but not discarded.
  case ID_PUBLISH:
    return any(CTemplateListCtrl::SF_CheckedOut);
  case ID_DISCARD:
    return !selected.IsEmpty() && std::all_of(selected.begin(), selected.end(), [&](const auto& d) {
      return (m_list->GetStateFlags(d.Get()) & CTemplateListCtrl::SF_CheckedOut) != 0;
    });
  case ID_MOVE_UP:
  case ID_MOVE_DOWN:
    return m_list->CanMoveSelected();
  case ID_ENABLE:
  case ID_DISABLE:
    return any(CTemplateListCtrl::SF_Editable);
  case ID_PROPERTIES: {
    if (selected.IsEmpty()) return false;
    // The settings dialog is built here without being shown, only to learn whether it has any
    // pages for these objects. This happens at each button refresh with a selection, so building
    // it must stay cheap and free of side effects.
    CSettingsObjects objects;
    for (const auto& d : selected) objects.Add(Qel::CPtr<Qel::IObject>(d.Get()));
    return CSettingsDialog(objects, true, nullptr).GetPageCount() > 0;
  }
  default:
    Qel::GenerateInternalError();
  }
}

// Must run after anything that changes the selection, the states or the sort column, since the
// buttons do not follow these by themselves.
void CTemplateListDlg::UpdateButtons() {
  for (const auto& [id, button] : m_buttons) button->setEnabled(IsCommandEnabled(id));
  const Qel::CArray<Qel::CPtr<IDocumentTemplate>> selected = m_list->GetSelectedTemplates();
  const bool anyDisabled = std::any_of(selected.begin(), selected.end(), [](const auto& d) { return d->IsDisabled(); });
  const bool allDisabled = !selected.IsEmpty() &&
                           std::all_of(selected.begin(), selected.end(), [](const auto& d) { return d->IsDisabled(); });
  // A click on a checkable button flips its mark by itself; the refresh at the end of RunCommand
  // sets it back to the real state. With one definition enabled and one disabled, neither button
  // is marked.
  CommandButton(ID_ENABLE)->setCheckable(true);
  CommandButton(ID_ENABLE)->setChecked(!selected.IsEmpty() && !anyDisabled);
  CommandButton(ID_DISABLE)->setCheckable(true);
  CommandButton(ID_DISABLE)->setChecked(allDisabled);
}

void CTemplateListDlg::RunCommand(int id) {
  // Asked again although the button was enabled, because another station may have changed the
  // state since the last refresh. The stale buttons are then corrected and nothing runs.
  if (!IsCommandEnabled(id)) {
    UpdateButtons();
    return;
  }
  switch (id) {
  case ID_NEW:
    OnNew();
    break;
  case ID_IMPORT:
    OnImport();
    break;
  case ID_OPEN:
    OnOpen();
    break;
  case ID_PUBLISH:
  case ID_DISCARD:
    OnCheckIn(id == ID_PUBLISH);
    break;
  case ID_DELETE:
    m_list->DeleteSelected();
    break;
  case ID_COPY:
  case ID_MOVE_UP:
  case ID_MOVE_DOWN:
    // Refused by the engine (a definition gone or locked elsewhere, the connection lost): the list shows what is.
    try {
      if (id == ID_COPY)
        m_list->CopySelected();
      else
        m_list->MoveSelected(id == ID_MOVE_UP);
    } catch (const Qel::CException& e) {
      Qel::Warning(e);
    }
    break;
  case ID_RENAME:
    m_list->EditName();
    break;
  case ID_ENABLE:
    m_list->SetTemplatesDisabled(m_list->GetSelectedTemplates(), false);
    break;
  case ID_DISABLE:
    m_list->SetTemplatesDisabled(m_list->GetSelectedTemplates(), true);
    break;
  case ID_PROPERTIES:
    OnProperties();
    break;
  default:
    Qel::GenerateInternalError();
  }
  UpdateButtons();
}

// Creates a definition through the project's dialogs and, where an editor is available, closes the
// list to open it there. A null result means nothing was created, and the list stays open.
void CTemplateListDlg::OnNew() {
  const Qel::CPtr<IProject> project = Qel::QueryInterface<IProject>(m_definitions->GetOwner());
  if (!project) Qel::GenerateInternalError();
  try {
    const Qel::CPtr<IDocumentTemplate> definition = GetProjectExplorerDialogs().CreateDefinition(this, project.Get());
    if (!definition) return;
    m_list->SelectTemplate(definition.Get());
    if (m_canOpen) {
      m_templateToOpen = definition;
      // Skips the question about unpublished definitions, because the dialog closes here to go on
      // working and not to leave.
      m_closeChecked = true;
      accept();
    }
  } catch (const Qel::CException& e) {
    m_templateToOpen = nullptr;
    Qel::Warning(e);
  }
}

// Imports from a file the user chooses and selects what came in. A return of false from the
// chooser ends it quietly; a kind outside 0 to 3 after a true return is a programming error.
void CTemplateListDlg::OnImport() {
  int kind = -1;
  QString path;
  if (!GetProjectExplorerDialogs().ChooseDefinitionFile(this, kind, path)) return;
  if (kind < 0 || kind > 3) Qel::GenerateInternalError();
  try {
    // The engine checks the file (a regular file, a project file of this version, whole) before it takes
    // anything, and takes all of it in one transaction or nothing.
    const Qel::CArray<Qel::CUnicodeString> names = ImportDefinitionFile(this, *m_definitions, kind, path);
    // The import reports names, not objects, so the new rows are found by name. An older
    // definition with exactly the same name is selected as well.
    if (!names.IsEmpty()) {
      m_list->clearSelection();
      for (int i = 0; i < m_definitions->GetCount(); i++)
        for (const auto& name : names)
          if (m_definitions->GetAt(i)->GetName() == name)
            if (QTreeWidgetItem* row = m_list->FindRow(m_definitions->GetAt(i).Get())) row->setSelected(true);
    }
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
  }
}

namespace {

// The check-outs OnOpen made itself, as pairs of collection and definition id, kept for the whole
// run. The pointer is only a key and does not keep the collection alive.
std::set<std::pair<const IDocumentTemplatesDB*, int64_t>>& CheckOutsMadeForOpening() {
  static std::set<std::pair<const IDocumentTemplatesDB*, int64_t>> made;
  return made;
}

}  // namespace

// Asks and forgets in one step: the first call after such an opening returns true, a second one
// false. A definition that was already checked out when it was opened is never entered, so it
// gives false.
bool TakeCheckOutMadeForOpening(IDocumentTemplatesDB* definitions, int64_t definition) {
  return CheckOutsMadeForOpening().erase({definitions, definition}) > 0;
}

void CTemplateListDlg::OnOpen() {
  const Qel::CArray<Qel::CPtr<IDocumentTemplate>> selected = m_list->GetSelectedTemplates();
  if (selected.GetSize() != 1) return;
  // What is edited from here on can be published or given up as a whole: the definition is checked out first
  // (refused while another station has it; the list then stays open with nothing to open).
  try {
    const int index = IndexInDatabase(m_definitions.Get(), selected[0].Get());
    // The selected object is no longer in the collection, so this goes to the handler below as an
    // ordinary error and the list stays open.
    if (index < 0) throw Qel::CError("ERR_EN_OBJECT_DELETED");
    if (!m_definitions->IsCheckedOut(index)) {
      CheckOutDefinition(*m_definitions, selected[0].Get());
      CheckOutsMadeForOpening().insert({m_definitions.Get(), selected[0]->GetId()});
    }
  } catch (const Qel::CInternalError&) {
    // Internal errors go on to the caller instead of being shown as a warning. This handler must
    // stand before the general one, because handlers are tried in order.
    throw;
  } catch (const Qel::CException& e) {
    m_templateToOpen = nullptr;
    Qel::Warning(e);
    return;
  }
  m_templateToOpen = selected[0];
  m_closeChecked = true;
  accept();
}

// Publishes or discards the checked-out definitions of the selection after a question. The locks
// on all of them are taken before the first is changed, so a locked one stops the whole command
// before anything is done.
void CTemplateListDlg::OnCheckIn(bool publish) {
  Wex::CWaitCursor wait(Qel::GetMessageText(publish ? "MSG_SH_CHECKINING" : "MSG_SH_UNDO_CHECKOUTING"));
  if (Qel::MessageBoxW(
          Qel::CMessage(publish ? "MSG_SH_PUBLISH_TEMPLATE_CONFIRM" : "MSG_SH_DISCARD_TEMPLATE_CHANGES_CONFIRM"),
          Qel::MB_YESNO | Qel::MB_ICONQUESTION, {}, this) != Qel::IDYES)
    return;
  // Publish is also offered for a mixed selection, so definitions that are not checked out are
  // dropped here.
  Qel::CArray<Qel::CPtr<IDocumentTemplate>> checkedOut;
  for (const auto& definition : m_list->GetSelectedTemplates())
    if (m_list->GetStateFlags(definition.Get()) & CTemplateListCtrl::SF_CheckedOut) checkedOut.Add(definition);
  try {
    // A definition another station (or an open editor) holds is not published or put back: nothing is, and the
    // message names it.
    RefuseLockedElsewhere(checkedOut);
    CDefinitionCommitSet held;
    held.Take(checkedOut, true);
    // Someone can take a lock between the check above and Take. The check is repeated to name the
    // holder; if the lock is gone again by then, the general error is thrown. The sizes can differ
    // only when the list is not empty, so element 0 exists.
    if (held.Definitions().GetSize() != checkedOut.GetSize()) {
      RefuseLockedElsewhere(checkedOut);
      throw Qel::CError("ERR_EN_OBJECT_LOCKED", {checkedOut[0]->GetName()});
    }
    for (const auto& definition : held.Definitions()) {
      // One writer for each definition, ended before the next begins. Only the publishing branch
      // commits it.
      CSyncWriter writer(definition.Get(), 1);
      if (publish) {
        PublishDefinition(*m_definitions, definition.Get());
        writer.CommitWrite();
      } else {
        // The definition is read afresh as a new object; the one the lock is on is let go unchanged.
        DiscardDefinitionChanges(*m_definitions, definition.Get());
      }
    }
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
  }
}

// Builds the same sheet as the test in IsCommandEnabled, this time to show it. The objects hold
// references, so the definitions stay alive while the sheet is open, even if the list is refilled.
void CTemplateListDlg::OnProperties() {
  CSettingsObjects objects;
  for (const auto& d : m_list->GetSelectedTemplates()) objects.Add(Qel::CPtr<Qel::IObject>(d.Get()));
  CSettingsDialog sheet(objects, true, nullptr);
  if (sheet.GetPageCount() == 0) return;
  sheet.DoModal(this);
}

// True means the dialog may close. It asks only while the setting is on and at least one
// definition of the whole collection, selected or not, is checked out.
bool CTemplateListDlg::ConfirmClose() {
  if (!ShowUnpublishedWarning().Get()) return true;
  bool checkedOut = false;
  for (int i = 0; i < m_definitions->GetCount() && !checkedOut; i++) checkedOut = m_definitions->IsCheckedOut(i);
  if (!checkedOut) return true;
  QMessageBox box(QMessageBox::Warning, windowTitle(), Qel::CMessage("MSG_SH_UNPUBLISHED_TEMPLATES_WARNING").Q(),
                  QMessageBox::Ok | QMessageBox::Cancel, this);
  box.setObjectName("unpublishedTemplatesWarning");
  auto* again = new QCheckBox(Qel::CMessage("MSG_SH_UNPUBLISHED_TEMPLATES_SHOW_AGAIN").Q(), &box);
  again->setChecked(true);
  box.setCheckBox(again);
  const bool ok = box.exec() == QMessageBox::Ok;
  // The box starts ticked, meaning to go on asking. Unticking it is stored even when the user then
  // cancels the closing.
  if (!again->isChecked()) ShowUnpublishedWarning().Set(false);
  return ok;
}

// accept() and reject() both end here. Only an accepted close asks the question, and returning
// without the base call keeps the dialog open.
void CTemplateListDlg::done(int result) {
  if (result == QDialog::Accepted && !m_closeChecked && !ConfirmClose()) return;
  // The flag counts for one closing only; the position is stored for the next list opened in this
  // run.
  m_closeChecked = false;
  RememberedDefListRect() = geometry();
  QDialog::done(result);
}

void CTemplateListDlg::keyPressEvent(QKeyEvent* event) {
  // Escape closes like the close button, with its question.
  if (event->key() == Qt::Key_Escape) {
    // QDialog would answer Escape with reject(), which passes done() without the question.
    accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Runs the list modally and returns the definition to open, already checked out if it was chosen
// with Open, or null when the user just closed the list. A null selected starts without a
// selection.
Qel::CPtr<IDocumentTemplate> RunTemplateListDialog(QWidget* parent, IDocumentTemplatesDB* definitions,
                                                   IDocumentTemplate* selected, bool canOpen) {
  CTemplateListDlg dialog(definitions, parent, canOpen);
  if (selected) dialog.GetList()->SelectTemplate(selected);
  dialog.exec();
  return dialog.GetTemplateToOpen();
}
