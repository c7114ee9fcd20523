/*
 * Shows the form sequence of a document definition as a table of sections with minimum and maximum
 * counts and an optional key field, and writes the edited table back. The page loads the model's
 * items into rows and section groups; the list edits cells in place and moves rows, reporting
 * changes through callbacks. A row finds its section by a group number kept in its name cell,
 * which stays with it when rows move. The page ends an open edit before it validates or applies,
 * and applying reloads the rows so that group numbers match the stored order again.
 */
#include "Dialogs/DefinitionPages/SequencePage.h"

#include "Dialogs/DefinitionPages/DefinitionPages.h"
#include "EngineDataTypes.h"
#include "EngineDefinitionSettings.h"
#include "EngineFlexibleDescription.h"

#include "QelError.h"
#include "QelMessage.h"
#include "ResourceLibrary.h"
#include "WexApp.h"

#include <QApplication>
#include <QCheckBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>

using namespace FormsController;
using namespace Wex;

namespace {

// The drag of a row carries only this mark; the list moves the row it picked itself, so nothing from outside is
// ever taken in.
constexpr const char* kSequenceRowMime = "application/x-quorvant-sequence-row";

// The name shown in the annex row. CanDrop compares names with this text, while the rest of the
// code tells the annex row by its group.
QString AnnexLabel() { return Qel::GetMessageText("MSG_SH_ANNEX_PAGES").Q(); }

}  // namespace

// Reads a count typed or shown in a cell, and returns -1 for text that is no count. " 12 " gives
// 12; an empty text, "-3", "+3" and "1.5" give -1.
int ParseSequenceCount(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return -1;
  // toLongLong would accept a sign, so the characters are checked one by one first.
  for (QChar c : trimmed)
    if (c < '0' || c > '9') return -1;
  bool ok = false;
  const qlonglong value = trimmed.toLongLong(&ok);
  // Parsing in 64 bits lets a value just past the range be seen: 2147483647 is taken, 2147483648
  // gives -1. A number too long even for 64 bits clears ok.
  return ok && value <= INT32_MAX ? int(value) : -1;
}

// ---------------------------------------------------------------------------------------------- the list

CTemplateSequenceList::CTemplateSequenceList(QWidget* parent) : QTableWidget(parent) {
  setColumnCount(3);
  setHorizontalHeaderLabels({Qel::GetMessageText("MSG_SH_TEMPLATE_COLUMN").Q(),
                             Qel::GetMessageText("MSG_SH_TEMPLATE_MIN_NUMBER_COLUMN").Q(),
                             Qel::GetMessageText("MSG_SH_TEMPLATE_MAX_NUMBER_COLUMN").Q()});
  verticalHeader()->hide();
  horizontalHeader()->setMinimumSectionSize(22);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setAcceptDrops(true);
  // The table's own dragging stays off because mouseMoveEvent starts the drag itself, and just
  // from the name column.
  setDragEnabled(false);
  setDropIndicatorShown(true);
  viewport()->setAcceptDrops(true);
  const int rowHeight = std::max(18, fontMetrics().height() + 4);
  verticalHeader()->setDefaultSectionSize(rowHeight);
  // An editor is laid over its cell once and does not follow it, so the edit ends before a press
  // on the header can change the column widths.
  connect(horizontalHeader(), &QHeaderView::sectionPressed, this, [this](int) { EndEdit(false); });
}

// The editors are closed while this object is still whole, because their events are filtered
// through this class.
CTemplateSequenceList::~CTemplateSequenceList() { CloseEditors(); }

void CTemplateSequenceList::Modified() {
  if (onModified) onModified();
}

// Puts a new item in the cell, which destroys the old one with its icon and data. In the name
// column the group and icon therefore have to be set afterwards, as AddRow does. It does not
// report a change, so loading rows leaves the page unmodified.
void CTemplateSequenceList::SetCell(int row, int column, const QString& text) {
  auto* item = new QTableWidgetItem(text);
  if (column == COL_MIN || column == COL_MAX) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setItem(row, column, item);
}

// The path for user edits: a change is reported only if the text differs from what the cell shows,
// so opening and closing an editor does not mark the page as modified.
void CTemplateSequenceList::SetCellIfChanged(int row, int column, const QString& text) {
  if (CellText(row, column) == text) return;
  SetCell(row, column, text);
  Modified();
}

QString CTemplateSequenceList::CellText(int row, int column) const {
  const QTableWidgetItem* cell = item(row, column);
  return cell ? cell->text() : QString();
}

// The group is an index into m_keys and m_flexible here and into m_groups on the page, or
// AnnexGroup for the annex row. It is not the row number once a row has moved.
int CTemplateSequenceList::GroupOf(int row) const {
  const QTableWidgetItem* cell = item(row, COL_NAME);
  if (!cell) Qel::GenerateInternalError();
  return cell->data(Qt::UserRole).toInt();
}

// Inserts a row and, for a section, its key record. Sections have to be added in group order
// starting from 0, since the records are appended and later looked up by group.
void CTemplateSequenceList::AddRow(int row, const QString& name, int minimum, int maximum,
                                   const CSequenceKeyRecord& key, bool flexible, int group) {
  insertRow(row);
  SetCell(row, COL_NAME, name);
  item(row, COL_NAME)->setData(Qt::UserRole, group);
  const QString icon = group == AnnexGroup ? "IDI_PM_SEQUENCE_ANNEX"
                       : flexible          ? "IDI_PM_SEQUENCE_FLEXIBLE_SECTION"
                                           : "IDI_PM_SEQUENCE_SECTION";
  item(row, COL_NAME)->setIcon(Res::GetResourceLibrary().LoadIcon(icon));
  SetCell(row, COL_MIN, QString::number(minimum));
  SetCell(row, COL_MAX, QString::number(maximum));
  if (group != AnnexGroup) {
    // The third section has to come with group 2, when two records are stored; any other number
    // would tie the row to another section's record.
    if (group != int(m_keys.size())) Qel::GenerateInternalError();
    m_keys.push_back(key);
    m_flexible.push_back(flexible);
  }
  if (HasKeyColumn()) SetCell(row, COL_KEY, group == AnnexGroup ? QString() : key.current);
}

// Rows and records go together: the next AddRow expects group 0 and an empty m_keys.
void CTemplateSequenceList::RemoveAllRows() {
  CloseEditors();
  setRowCount(0);
  m_keys.clear();
  m_flexible.clear();
}

// Adds or removes the key column, filling it from the records or saving it to them. Asking for the
// state it already has is an internal error, so callers compare with HasKeyColumn first.
void CTemplateSequenceList::ShowKeyColumn(bool show) {
  if (show == HasKeyColumn()) Qel::GenerateInternalError();
  if (show) {
    setColumnCount(4);
    setHorizontalHeaderItem(COL_KEY, new QTableWidgetItem(Qel::GetMessageText("MSG_SH_TEMPLATE_KEY_FIELD_COLUMN").Q()));
    for (int row = 0; row < rowCount(); ++row)
      SetCell(row, COL_KEY, IsAnnexRow(row) ? QString() : m_keys[size_t(GroupOf(row))].current);
  } else {
    // The choices stay with their records, so showing the column again brings them back.
    for (int row = 0; row < rowCount(); ++row)
      if (!IsAnnexRow(row)) m_keys[size_t(GroupOf(row))].current = CellText(row, COL_KEY);
    // Dropping the column destroys its cells, so their texts had to be read into the records
    // before this.
    setColumnCount(3);
  }
  ResizeColumns();
}

// The counts and the key column have fixed widths and the name takes the rest: a viewport 500 wide
// leaves the name 360, or 240 with the key column. The name never gets narrower than 22.
void CTemplateSequenceList::ResizeColumns() {
  const int width = viewport()->width();
  setColumnWidth(COL_MIN, 70);
  setColumnWidth(COL_MAX, 70);
  if (HasKeyColumn()) setColumnWidth(COL_KEY, 120);
  setColumnWidth(COL_NAME, std::max(22, width - 140 - (HasKeyColumn() ? 120 : 0)));
}

// A row outside the table, such as -1, just clears the selection.
void CTemplateSequenceList::SelectSingleRow(int row) {
  clearSelection();
  if (row < 0 || row >= rowCount()) return;
  setCurrentCell(row, COL_NAME);
  selectRow(row);
}

// Returns -1 unless exactly one row is selected, so callers have to test for it before using the
// row.
int CTemplateSequenceList::SelectedRow() const {
  const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
  if (ranges.size() != 1 || ranges.front().rowCount() != 1) return -1;
  return ranges.front().topRow();
}

// Opens a line edit for a count or a popup list for a key field. A row outside the table is
// ignored, but a cell that cannot be edited, such as the name or the annex row's key, is an
// internal error. It does not end an edit open in another cell; that has to be done first.
void CTemplateSequenceList::BeginEdit(int row, int column) {
  if (row < 0 || row >= rowCount()) return;
  const bool count = column == COL_MIN || column == COL_MAX;
  const bool key = column == COL_KEY && HasKeyColumn() && !IsAnnexRow(row);
  if (!count && !key) Qel::GenerateInternalError();
  if (row == m_editRow && column == m_editColumn) return;
  if (SelectedRow() != row) SelectSingleRow(row);
  // Scrolling ends an open edit through scrollContentsBy, so the cell is brought into view before
  // m_editRow is set and before its rectangle is taken.
  scrollToItem(item(row, COL_NAME));
  m_editRow = row;
  m_editColumn = column;
  const QRect cell = visualRect(model()->index(row, column));
  if (count) {
    m_countEdit = new QLineEdit(viewport());
    m_countEdit->setAlignment(Qt::AlignRight);
    m_countEdit->setFrame(true);
    // An in-place editor takes Escape and Return itself rather than the sheet closing on them.
    m_countEdit->setProperty("wexWantAllKeys", true);
    m_countEdit->setGeometry(cell.adjusted(1, 0, 0, 0));
    m_countEdit->setText(CellText(row, column));
    m_countEdit->installEventFilter(this);
    m_countEdit->show();
    m_countEdit->setFocus();
    m_countEdit->selectAll();
    return;
  }
  m_keyList = new QListWidget(this);
  m_keyList->setWindowFlags(Qt::Popup);
  m_keyList->setMouseTracking(true);
  m_keyList->setProperty("wexWantAllKeys", true);
  // The empty first entry stands for "no key field"; choosing it empties the cell, and Apply then
  // clears the key block of the section's pages.
  m_keyList->addItem(QString());
  QStringList names = m_keys[size_t(GroupOf(row))].candidates;
  names.sort(Qt::CaseInsensitive);
  m_keyList->addItems(names);
  const QString currentKey = CellText(row, column);
  // If the current key is not among the candidates, no row is marked by this loop.
  for (int i = 0; i < m_keyList->count(); ++i)
    if (m_keyList->item(i)->text() == currentKey) m_keyList->setCurrentRow(i);
  // Every row of the list, the empty "no key" row too, at the height of a row with a name (the empty one is lower),
  // with the list's frame: up to a third of the screen, and never fewer than eight rows where there are that many.
  const int rows = m_keyList->count();
  const int itemHeight = std::max({m_keyList->sizeHintForRow(rows > 1 ? 1 : 0), fontMetrics().height() + 4, 16});
  const QScreen* screen = this->screen();
  const int screenHeight = screen ? screen->availableGeometry().height() : 768;
  const int frame = 2 * m_keyList->frameWidth();
  // On a screen 900 high, 40 rows of 20 with a frame of 2 get a cap of max(300, 162) = 300, so the
  // list is 300 high and scrolls. Six rows need 122 and are shown whole.
  const int cap = std::max(screenHeight / 3, itemHeight * std::min(rows, 8) + frame);
  const int height = std::min(itemHeight * rows + frame, cap);
  QPoint below = viewport()->mapToGlobal(cell.bottomLeft());
  // A list that would run past the bottom of the screen opens upwards from the top of the cell
  // instead.
  if (screen && below.y() + height > screen->availableGeometry().bottom())
    below = viewport()->mapToGlobal(cell.topLeft()) - QPoint(0, height);
  m_keyList->setGeometry(QRect(below, QSize(std::max(cell.width(), 60), height)));
  m_keyList->installEventFilter(this);
  // Hovering moves the mark, and EndEdit takes the marked row, so the name under the mouse becomes
  // the choice.
  connect(m_keyList, &QListWidget::itemEntered, m_keyList,
          [list = m_keyList](QListWidgetItem* hovered) { list->setCurrentItem(hovered); });
  connect(m_keyList, &QListWidget::itemClicked, this, [this](QListWidgetItem*) { EndEdit(false); });
  m_keyList->show();
  m_keyList->setFocus();
}

// Takes the editors away without storing anything and forgets the edited cell. Callers that need
// the text or the cell have to read them first.
void CTemplateSequenceList::CloseEditors() {
  if (m_countEdit) {
    // The filter goes first, so that the loss of focus caused by hiding the editor is not taken
    // for the user leaving the cell.
    m_countEdit->removeEventFilter(this);
    m_countEdit->hide();
    // This can run inside one of the editor's own events, such as Return or a click in the list,
    // so the deletion is put off until control is back in the event loop.
    m_countEdit->deleteLater();
    m_countEdit = nullptr;
  }
  if (m_keyList) {
    m_keyList->removeEventFilter(this);
    m_keyList->hide();
    m_keyList->deleteLater();
    m_keyList = nullptr;
  }
  m_editRow = -1;
  m_editColumn = NO_EDIT_COLUMN;
}

// Ends the open edit and stores its value. False means that a count was refused: the message has
// been shown, the editor is gone and the cell keeps its old text, so a second call returns true.
// With no edit open it returns true at once.
bool CTemplateSequenceList::EndEdit(bool cancel) {
  // Hiding the editor, reporting a change or showing the message can lead back here; m_ending
  // makes such a nested call do nothing.
  if (m_editRow < 0 || m_ending) return true;
  m_ending = true;
  // CloseEditors resets both members, so the cell is remembered before it runs.
  const int row = m_editRow, column = m_editColumn;
  bool result = true;
  if (m_countEdit) {
    const QString text = m_countEdit->text();
    CloseEditors();
    if (!cancel) {
      const int count = ParseSequenceCount(text);
      if (count < 0) {
        result = false;
        if (onMessage) onMessage(Qel::GetMessageText("MSG_SH_INCORRECT_COLUMN_DATA"));
      } else {
        // The number is written in its plain form, so typing "07" over "7" is no change.
        SetCellIfChanged(row, column, QString::number(count));
      }
    }
  } else if (m_keyList) {
    // The list's mark is the choice, whichever way the list closes.
    const QListWidgetItem* chosen = m_keyList->currentItem();
    const QString text = chosen ? chosen->text() : QString();
    CloseEditors();
    SetCellIfChanged(row, column, text);
    setFocus();
  } else {
    CloseEditors();
  }
  m_ending = false;
  return result;
}

// Moves the edit to the next or previous cell that can be edited, wrapping round at the ends and
// starting at the first or last cell if no edit is open. With a section in row 0, the annex in row
// 1 and the key column shown, going forward from the key of row 0 leads to the annex minimum, then
// its maximum, then the minimum of row 0.
void CTemplateSequenceList::MoveToCell(bool forward) {
  const int rows = rowCount();
  if (rows == 0) return;
  const int lastColumn = HasKeyColumn() ? COL_KEY : COL_MAX;
  int row = m_editRow, column = m_editColumn;
  const auto lastCellOf = [&](int r) { return (HasKeyColumn() && !IsAnnexRow(r)) ? COL_KEY : COL_MAX; };
  if (forward) {
    if (row < 0) {
      row = 0;
      column = COL_MIN;
    } else if (column < lastColumn && !(column + 1 == COL_KEY && IsAnnexRow(row))) {
      ++column;
    } else {
      // The modulo wraps from the last row to the first; going back, adding rows before
      // subtracting 1 keeps the value from becoming negative at row 0.
      row = (row + 1) % rows;
      column = COL_MIN;
    }
  } else {
    if (row < 0) {
      row = rows - 1;
      column = lastCellOf(row);
    } else if (column > COL_MIN) {
      --column;
    } else {
      row = (row + rows - 1) % rows;
      column = lastCellOf(row);
    }
  }
  // The edit that was open is committed; a count that cannot be taken is reported and dropped.
  EndEdit(false);
  BeginEdit(row, column);
}

// Moves a whole row so that it ends up at index to, counted after its removal. Moving row 0 of A,
// B, C to 2 gives B, C, A; moving row 2 to 0 gives C, A, B. The name cell takes its group along,
// so the records need no change.
void CTemplateSequenceList::MoveRow(int from, int to) {
  if (from < 0 || from >= rowCount() || to < 0 || to >= rowCount()) Qel::GenerateInternalError();
  EndEdit(false);
  const int columns = columnCount();
  std::vector<QTableWidgetItem*> cells;
  // takeItem hands over the ownership of the cells; otherwise removeRow would delete them together
  // with the group number.
  for (int c = 0; c < columns; ++c) cells.push_back(takeItem(from, c));
  removeRow(from);
  insertRow(to);
  for (int c = 0; c < columns; ++c)
    if (cells[size_t(c)]) setItem(to, c, cells[size_t(c)]);
  // The moved row stays selected, so pressing Up or Down again goes on moving the same section.
  SelectSingleRow(to);
  Modified();
}

// Rows outside the table are refused here, which covers the -1 that rowAt gives below the last row
// and SelectedRow gives without a single selection.
bool CTemplateSequenceList::CanDrop(int source, int target) const {
  if (source < 0 || target < 0 || source == target || source >= rowCount() || target >= rowCount()) return false;
  // Neither the annex row nor a section named like it moves or takes a row.
  return CellText(source, COL_NAME) != AnnexLabel() && CellText(target, COL_NAME) != AnnexLabel();
}

void CTemplateSequenceList::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F2 && SelectedRow() >= 0) {
    BeginEdit(SelectedRow(), COL_MIN);
    return;
  }
  // Ignoring the key passes it on to the parent widget instead of moving the current cell inside
  // the table.
  if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
    event->ignore();
    return;
  }
  QTableWidget::keyPressEvent(event);
}

void CTemplateSequenceList::mousePressEvent(QMouseEvent* event) {
  setFocus();
  // A press in the table drops a count being typed instead of storing it. This comes before the
  // base class handles the press, so the old editor is gone when a new one is opened below.
  EndEdit(true);
  QTableWidget::mousePressEvent(event);
  const QModelIndex index = indexAt(event->position().toPoint());
  // Only a left press on a name can begin a drag; any other press clears the row left from an
  // earlier one.
  m_pressRow = event->button() == Qt::LeftButton && index.isValid() && index.column() == COL_NAME ? index.row() : -1;
  m_pressPos = event->position().toPoint();
  if (event->button() != Qt::LeftButton || !index.isValid()) return;
  if (index.column() == COL_MIN || index.column() == COL_MAX ||
      (index.column() == COL_KEY && HasKeyColumn() && !IsAnnexRow(index.row())))
    BeginEdit(index.row(), index.column());
}

void CTemplateSequenceList::mouseMoveEvent(QMouseEvent* event) {
  // Until the mouse has moved the system's drag distance, the movement still counts as a click.
  if (m_pressRow < 0 || !(event->buttons() & Qt::LeftButton) ||
      (event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance()) {
    QTableWidget::mouseMoveEvent(event);
    return;
  }
  const int source = m_pressRow;
  // Cleared before the drag runs, so one press starts at most one drag.
  m_pressRow = -1;
  if (CellText(source, COL_NAME) == AnnexLabel()) return;
  // The drag data is empty; dragMoveEvent and dropEvent take the source from the selection, so the
  // dragged row has to be the selected one.
  SelectSingleRow(source);
  auto* drag = new QDrag(this);
  auto* data = new QMimeData;
  data->setData(kSequenceRowMime, QByteArray());
  drag->setMimeData(data);
  drag->exec(Qt::MoveAction);
  viewport()->update();
}

void CTemplateSequenceList::dragEnterEvent(QDragEnterEvent* event) {
  // Only a row of this very list moves here.
  if (event->source() == this && event->mimeData()->hasFormat(kSequenceRowMime))
    event->acceptProposedAction();
  else
    event->ignore();
}

void CTemplateSequenceList::dragMoveEvent(QDragMoveEvent* event) {
  const int target = rowAt(event->position().toPoint().y());
  if (event->source() == this && CanDrop(SelectedRow(), target))
    event->acceptProposedAction();
  else
    event->ignore();
}

// The base class is not called, so the table's own handling of dropped cells does not run as well;
// MoveRow does the whole move.
void CTemplateSequenceList::dropEvent(QDropEvent* event) {
  const int target = rowAt(event->position().toPoint().y());
  const int source = SelectedRow();
  if (event->source() != this || !CanDrop(source, target)) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::MoveAction);
  event->accept();
  MoveRow(source, target);
}

void CTemplateSequenceList::resizeEvent(QResizeEvent* event) {
  EndEdit(false);
  QTableWidget::resizeEvent(event);
  ResizeColumns();
}

void CTemplateSequenceList::scrollContentsBy(int dx, int dy) {
  // The editor has to close while it still lies over its cell.
  EndEdit(false);
  QTableWidget::scrollContentsBy(dx, dy);
}

// Watches the open editor for the keys that end or move the edit and for the loss of focus.
// Returning true stops a key here; other keys go on to the editor, so the list keeps its arrow
// keys and the line edit its typing.
bool CTemplateSequenceList::eventFilter(QObject* watched, QEvent* event) {
  const bool editor = (m_countEdit && watched == m_countEdit) || (m_keyList && watched == m_keyList);
  if (!editor) return QTableWidget::eventFilter(watched, event);
  if (event->type() == QEvent::ShortcutOverride) {
    // The keys that end or move the edit are the editor's, not the sheet's (Escape would cancel the whole sheet).
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab ||
        key == Qt::Key_Backtab) {
      event->accept();
      return true;
    }
  } else if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Tab:
      MoveToCell(!(key->modifiers() & Qt::ShiftModifier));
      return true;
    case Qt::Key_Backtab:
      MoveToCell(false);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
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
    // Focus moving into the popup list of the same cell is no leaving.
    QMetaObject::invokeMethod(
        this,
        [this] {
          // The call is queued so that it sees where the focus went. By then a press on another
          // count cell may have opened a new editor; if that has the focus, the edit goes on.
          QWidget* focus = QApplication::focusWidget();
          if ((m_countEdit && focus == m_countEdit) ||
              (m_keyList && (focus == m_keyList || m_keyList->isAncestorOf(focus))))
            return;
          EndEdit(false);
        },
        Qt::QueuedConnection);
  }
  return false;
}

// ---------------------------------------------------------------------------------------------- the page

WEX_MESSAGE_MAP(
    CDocumentTemplatePageSequencePage, CSettingsItemPage<IDocumentTemplate>,
    {MapControl(BN_CLICKED, CDocumentTemplatePageSequencePage::IDC_UP, &CDocumentTemplatePageSequencePage::OnUp),
     MapControl(BN_CLICKED, CDocumentTemplatePageSequencePage::IDC_DOWN, &CDocumentTemplatePageSequencePage::OnDown),
     MapControl(BN_CLICKED, CDocumentTemplatePageSequencePage::IDC_ANNEX_ROW,
                &CDocumentTemplatePageSequencePage::OnAnnexRow),
     MapControl(BN_CLICKED, CDocumentTemplatePageSequencePage::IDC_ANY_ORDER,
                &CDocumentTemplatePageSequencePage::OnAnyOrder),
     MapControl(BN_CLICKED, CDocumentTemplatePageSequencePage::IDC_ANNEX_FLAG,
                &CDocumentTemplatePageSequencePage::OnAnnexFlag),
     MapControl(BN_CLICKED, CDocumentTemplatePageSequencePage::IDC_KEY_FIELDS,
                &CDocumentTemplatePageSequencePage::OnKeyFields)})

CDocumentTemplatePageSequencePage::CDocumentTemplatePageSequencePage()
    : CSettingsItemPage<IDocumentTemplate>("IDD_SH_PROP_DOCUMENT_TEMPLATE_PAGE_SEQUENCE") {}

Qel::CPtr<Qel::IObject> CDocumentTemplatePageSequencePage::GetEditedObject(Qel::IObject* selected) {
  // Only a definition this station holds open for editing (the editor's lock) has its sequence edited; one another
  // station holds is locked too, but not for this one.
  auto* definition = dynamic_cast<IDocumentTemplate*>(selected);
  if (!definition || !definition->IsLockedByCaller()) return {};
  return Qel::CPtr<Qel::IObject>(selected);
}

// Null if no object or several are edited; the page then shows an empty list with its controls
// disabled, and applying writes no sequence.
IDocumentTemplate* CDocumentTemplatePageSequencePage::Single() const {
  return GetEditedObjects().GetSize() == 1 ? GetEditedObjects()[0].Get() : nullptr;
}

bool CDocumentTemplatePageSequencePage::OnInitDialog() {
  QWidget* placeholder = GetDlgItem(IDC_LIST);
  if (!placeholder || !placeholder->parentWidget() || !placeholder->parentWidget()->layout())
    Qel::GenerateInternalError();
  // The list and its callbacks are set up before the base class initialises the page.
  // LoadFromObjects does nothing while there is no list, so it may run earlier.
  m_list = new CTemplateSequenceList(placeholder->parentWidget());
  m_list->setObjectName("sequenceList");
  // replaceWidget returns the layout item that held the placeholder, and the caller owns it. The
  // placeholder itself lives on and is only hidden.
  delete placeholder->parentWidget()->layout()->replaceWidget(placeholder, m_list);
  placeholder->hide();
  m_list->onModified = [this] { SetModified(true); };
  m_list->onMessage = [](const Qel::CUnicodeString& text) {
    Qel::MessageBoxW(text, Qel::MB_OK | Qel::MB_ICONEXCLAMATION);
  };
  if (HWND box = GetDlgItem(IDC_KEY_FIELDS)) box->setToolTip(Qel::GetMessageText("MSG_SH_CHECK_KEY_FIELDS_TIP").Q());
  const bool result = CSettingsItemPage<IDocumentTemplate>::OnInitDialog();
  LoadSequence();
  return result;
}

void CDocumentTemplatePageSequencePage::LoadFromObjects() {
  if (m_list) LoadSequence();
}

// Finds the present key field of a section and the fields that can be chosen as one. The present
// key is that of the first page whose key block has a field; it is empty if there is none.
CSequenceKeyRecord CDocumentTemplatePageSequencePage::KeyRecordOf(ISectionTemplate* section) {
  CSequenceKeyRecord record;
  const Qel::CPtr<IPageTemplates> pages = section->GetPageTemplates();
  for (int i = 0; pages && i < pages->GetCount(); ++i)
    if (const Qel::CPtr<ITemplateBlock> block = GetKeyBlock(pages->GetAt(i).Get())) {
      const Qel::CPtr<ITemplateNode> field = block->GetField();
      if (field) {
        record.current = field->GetName();
        break;
      }
    }
  const Qel::CPtr<ITemplateNodes> fields = section->GetFields();
  for (int i = 0; fields && i < fields->GetCount(); ++i) {
    const Qel::CPtr<ITemplateNode> field = fields->GetAt(i);
    const int type = field->GetType();
    // A candidate is a text, number or date field with data type parameters and at least one
    // block, since a key is stored as a block of a page.
    if ((type != TNT_Text && type != TNT_Number && type != TNT_Date) || !field->GetDataTypeParams() ||
        field->GetBlocks().IsEmpty())
      continue;
    bool repeated = false;
    // The walk up to the section starts at the field itself: a linked node or a table anywhere on
    // the way rules the field out.
    for (Qel::CPtr<ITemplateNode> node = field; node && node->GetType() != TNT_Section; node = node->GetParent())
      if (node->GetType() == TNT_Table || node->GetLinkedNode()) repeated = true;
    if (!repeated) record.candidates << field->GetName();
  }
  return record;
}

// Builds the rows, the groups and the check boxes from the stored model. A group is a section with
// a row of its own followed by the sections attached to it, which have no row. With no single
// definition the list stays empty.
void CDocumentTemplatePageSequencePage::LoadSequence() {
  // A load replaces the rows; it never adds to those already shown.
  m_list->RemoveAllRows();
  m_unplaced.clear();
  m_groups.clear();
  m_hasAnnexRow = false;
  // The rows are already gone, so hiding the column saves no old choices; it is shown again at the
  // end if the settings ask for it.
  if (m_list->HasKeyColumn()) m_list->ShowKeyColumn(false);
  IDocumentTemplate* definition = Single();
  if (!definition) return;
  const Qel::CPtr<IFormModelItem> root = definition->GetFormModel()->GetRoot();
  const Qel::CPtr<IFormModelItems> items = root ? root->GetChildren() : nullptr;
  if (!root || !items || (root->GetType() != FMI_RootSequence && root->GetType() != FMI_RootAny))
    Qel::GenerateInternalError();
  for (int i = 0; i < items->GetCount(); ++i) {
    const Qel::CPtr<IFormModelItem> item = items->GetAt(i);
    if (item->GetType() == FMI_Annex) {
      // The annex has to be the last item: HasSequenceChanged looks for it there, and the limit
      // for moving down counts on it being the last row.
      if (i != items->GetCount() - 1) Qel::GenerateInternalError();
      m_hasAnnexRow = true;
      m_list->AddRow(m_list->rowCount(), AnnexLabel(), item->GetMinCount(), item->GetMaxCount(), {}, false,
                     CTemplateSequenceList::AnnexGroup);
      continue;
    }
    const Qel::CPtr<ISectionTemplate> section = item->GetSection();
    if (item->GetType() != FMI_Section || !section) Qel::GenerateInternalError();
    // With U attached, A, a attached to it and B as items, U has nothing to follow and goes to
    // m_unplaced, while the groups become {A, a} and {B}. The list shows two rows, A and B.
    if (GetSectionSettings(section.Get()).attached) {
      if (m_groups.empty())
        m_unplaced.push_back(section);
      else
        m_groups.back().push_back(section);
      continue;
    }
    m_groups.push_back({section});
    m_list->AddRow(m_list->rowCount(), section->GetName(), item->GetMinCount(), item->GetMaxCount(),
                   KeyRecordOf(section.Get()), section->HasFlexibleDescription(), int(m_groups.size()) - 1);
  }
  if (m_list->rowCount() > 0) m_list->SelectSingleRow(0);
  const CDefinitionSettings settings = GetDefinitionSettings(definition);
  CheckDlgButton(IDC_ANNEX_ROW, m_hasAnnexRow ? 1 : 0);
  CheckDlgButton(IDC_ANY_ORDER, root->GetType() == FMI_RootAny ? 1 : 0);
  CheckDlgButton(IDC_KEY_FIELDS, settings.keyFieldsUsed ? 1 : 0);
  if (settings.keyFieldsUsed) m_list->ShowKeyColumn(true);
  m_annexFlag = settings.annexFlag;
  // The box shows the flag only with an annex row and a fixed order; m_annexFlag keeps the stored
  // value meanwhile, and Apply writes that back.
  CheckDlgButton(IDC_ANNEX_FLAG, m_hasAnnexRow && root->GetType() != FMI_RootAny && m_annexFlag ? 1 : 0);
}

void CDocumentTemplatePageSequencePage::DoUpdateUI() {
  const bool single = Single() != nullptr && !IsReadOnly();
  for (UINT id : {IDC_UP, IDC_DOWN, IDC_ANNEX_ROW, IDC_ANY_ORDER, IDC_ANNEX_FLAG, IDC_KEY_FIELDS, IDC_LABEL})
    if (HWND control = GetDlgItem(id)) control->setEnabled(single);
  if (m_list) m_list->setEnabled(single);
  if (!single || !m_list) return;
  const int m = m_list->SelectedRow(), n = m_list->rowCount();
  const bool up = m >= 1 && !m_list->IsAnnexRow(m);
  // The last section is the lowest place a row may move to. Of four rows ending with the annex,
  // rows 0 and 1 can go down and row 2 cannot.
  const bool down = m >= 0 && !m_list->IsAnnexRow(m) && m < (m_hasAnnexRow ? n - 2 : n - 1);
  if (HWND control = GetDlgItem(IDC_UP)) control->setEnabled(up);
  if (HWND control = GetDlgItem(IDC_DOWN)) control->setEnabled(down);
  if (HWND control = GetDlgItem(IDC_ANNEX_FLAG))
    control->setEnabled(m_hasAnnexRow && !IsDlgButtonChecked(IDC_ANY_ORDER));
}

void CDocumentTemplatePageSequencePage::OnUp() {
  if (!m_list->EndEdit(false)) return;
  const int row = m_list->SelectedRow();
  if (row < 1 || m_list->IsAnnexRow(row)) return;
  m_list->MoveRow(row, row - 1);
  DoUpdateUI();
}

void CDocumentTemplatePageSequencePage::OnDown() {
  if (!m_list->EndEdit(false)) return;
  const int row = m_list->SelectedRow();
  const int last = m_hasAnnexRow ? m_list->rowCount() - 2 : m_list->rowCount() - 1;
  if (row < 0 || row >= last || m_list->IsAnnexRow(row)) return;
  m_list->MoveRow(row, row + 1);
  DoUpdateUI();
}

// Adds or takes away the annex row. The state comes from m_hasAnnexRow and the box is set to
// match; if an open count is refused, the box goes back and nothing changes.
void CDocumentTemplatePageSequencePage::OnAnnexRow() {
  if (!m_list->EndEdit(false)) {
    CheckDlgButton(IDC_ANNEX_ROW, m_hasAnnexRow ? 1 : 0);
    return;
  }
  m_hasAnnexRow = !m_hasAnnexRow;
  CheckDlgButton(IDC_ANNEX_ROW, m_hasAnnexRow ? 1 : 0);
  const bool sequence = !IsDlgButtonChecked(IDC_ANY_ORDER);
  if (m_hasAnnexRow) {
    m_list->AddRow(m_list->rowCount(), AnnexLabel(), 1, 1, {}, false, CTemplateSequenceList::AnnexGroup);
    if (sequence) CheckDlgButton(IDC_ANNEX_FLAG, m_annexFlag ? 1 : 0);
  } else {
    // The annex row has no key record, so removing it leaves the group numbers of the sections
    // valid.
    const int last = m_list->rowCount() - 1;
    if (last < 0 || !m_list->IsAnnexRow(last)) Qel::GenerateInternalError();
    m_list->removeRow(last);
    if (sequence) CheckDlgButton(IDC_ANNEX_FLAG, 0);
  }
  SetModified(true);
  DoUpdateUI();
}

void CDocumentTemplatePageSequencePage::OnAnyOrder() {
  // Any order clears the annex flag's box but not m_annexFlag: a flag that was set shows 0 while
  // any order is ticked and 1 again once it is cleared.
  if (m_hasAnnexRow) CheckDlgButton(IDC_ANNEX_FLAG, IsDlgButtonChecked(IDC_ANY_ORDER) ? 0 : (m_annexFlag ? 1 : 0));
  SetModified(true);
  DoUpdateUI();
}

void CDocumentTemplatePageSequencePage::OnAnnexFlag() {
  m_annexFlag = IsDlgButtonChecked(IDC_ANNEX_FLAG) != 0;
  SetModified(true);
}

void CDocumentTemplatePageSequencePage::OnKeyFields() {
  const bool checked = IsDlgButtonChecked(IDC_KEY_FIELDS) != 0;
  if (!m_list->EndEdit(false)) {
    // The click has already changed the box, so a refused count sets it back to the opposite of
    // what it shows.
    CheckDlgButton(IDC_KEY_FIELDS, checked ? 0 : 1);
    return;
  }
  if (checked != m_list->HasKeyColumn()) m_list->ShowKeyColumn(checked);
  SetModified(true);
}

// A refused count keeps the page from being left.
bool CDocumentTemplatePageSequencePage::OnKillActive() {
  if (m_list && !m_list->EndEdit(false)) return false;
  return CSettingsItemPage<IDocumentTemplate>::OnKillActive();
}

// Checks the counts of every row, the annex included, stopping at the first bad one and opening
// its cell for editing. An open edit is ended first, so the cells hold what was typed.
bool CDocumentTemplatePageSequencePage::ValidateData() {
  if (m_list && !m_list->EndEdit(false)) return false;
  for (int row = 0; m_list && row < m_list->rowCount(); ++row) {
    const int minimum = ParseSequenceCount(m_list->CellText(row, CTemplateSequenceList::COL_MIN));
    const int maximum = ParseSequenceCount(m_list->CellText(row, CTemplateSequenceList::COL_MAX));
    // The largest count is no minimum: no maximum could lie above it.
    if (minimum < 0 || minimum == INT32_MAX) {
      Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_INCORRECT_COLUMN_DATA"));
      m_list->BeginEdit(row, CTemplateSequenceList::COL_MIN);
      return false;
    }
    // A minimum of 3 with a maximum of 2 stops here, and so does a maximum that cannot be read,
    // since it comes as -1.
    if (minimum > maximum) {
      Qel::MessageBoxW(Qel::CMessage("MSG_SH_MINIUM_VALUE_IS_MORE_THAN_MAXIMUM",
                                     Qel::CUnicodeString(m_list->CellText(row, CTemplateSequenceList::COL_NAME))));
      m_list->BeginEdit(row, CTemplateSequenceList::COL_MAX);
      return false;
    }
  }
  return CSettingsItemPage<IDocumentTemplate>::ValidateData();
}

// Compares the order, the counts and the annex with the stored model. The root type, key fields
// and settings are not compared, as Apply handles them apart from this.
bool CDocumentTemplatePageSequencePage::HasSequenceChanged() const {
  IDocumentTemplate* definition = Single();
  if (!definition || !m_list) return false;
  const Qel::CPtr<IFormModelItems> items = definition->GetFormModel()->GetRoot()->GetChildren();
  const int count = items->GetCount();
  const bool storedAnnex = count > 0 && items->GetAt(count - 1)->GetType() == FMI_Annex;
  if (storedAnnex != m_hasAnnexRow) return true;
  // k is the stored position expected for the row's section. With {U} unplaced and the groups {A,
  // a} and {B}, A is expected at 1 and B at 3, since each group takes up as many items as it has
  // sections.
  size_t k = m_unplaced.size();
  for (int row = 0; row < m_list->rowCount(); ++row) {
    if (m_list->IsAnnexRow(row)) continue;
    const size_t group = size_t(m_list->GroupOf(row));
    // Groups are numbered in row order on loading and the annex comes last, so a section whose
    // group differs from its row has moved.
    if (int(group) != row) return true;
    if (int(k) >= count) return true;
    const Qel::CPtr<IFormModelItem> item = items->GetAt(int(k));
    if (item->GetSection().Get() != m_groups[group].front().Get() ||
        ParseSequenceCount(m_list->CellText(row, CTemplateSequenceList::COL_MIN)) != item->GetMinCount() ||
        ParseSequenceCount(m_list->CellText(row, CTemplateSequenceList::COL_MAX)) != item->GetMaxCount())
      return true;
    k += m_groups[group].size();
  }
  if (m_hasAnnexRow) {
    const int last = m_list->rowCount() - 1;
    const Qel::CPtr<IFormModelItem> annex = items->GetAt(count - 1);
    if (ParseSequenceCount(m_list->CellText(last, CTemplateSequenceList::COL_MIN)) != annex->GetMinCount() ||
        ParseSequenceCount(m_list->CellText(last, CTemplateSequenceList::COL_MAX)) != annex->GetMaxCount())
      return true;
  }
  return false;
}

// Puts the rows into the model by moving and changing its existing items. Apply calls it after
// validation and with a single definition, whose sections m_groups still holds from the last load.
void CDocumentTemplatePageSequencePage::WriteSequence() {
  IDocumentTemplate* definition = Single();
  const Qel::CPtr<IFormModelItems> items = definition->GetFormModel()->GetRoot()->GetChildren();
  // The items of the sections are the sections' own; they are put in the list's order, the attached ones right
  // after the section they follow, and the annex item is added or taken away at the end.
  struct CWanted {
    Qel::CPtr<ISectionTemplate> section;
    int minimum, maximum;
  };
  // The full order of section items. With U unplaced and B moved above {A, a}, it is U, B, A, a.
  // Sections without a row get the counts 0 and 0.
  std::vector<CWanted> wanted;
  for (const auto& section : m_unplaced) wanted.push_back({section, 0, 0});
  int annexMin = 1, annexMax = 1;
  for (int row = 0; row < m_list->rowCount(); ++row) {
    const int minimum = ParseSequenceCount(m_list->CellText(row, CTemplateSequenceList::COL_MIN));
    const int maximum = ParseSequenceCount(m_list->CellText(row, CTemplateSequenceList::COL_MAX));
    if (minimum < 0 || maximum < 0) Qel::GenerateInternalError();
    if (m_list->IsAnnexRow(row)) {
      annexMin = minimum;
      annexMax = maximum;
      continue;
    }
    const auto& group = m_groups[size_t(m_list->GroupOf(row))];
    wanted.push_back({group.front(), minimum, maximum});
    for (size_t i = 1; i < group.size(); ++i) wanted.push_back({group[i], 0, 0});
  }
  // The position is looked up afresh for each section, because every move shifts the items after
  // it.
  const auto itemOf = [&](ISectionTemplate* section) -> Qel::CPtr<IFormModelItem> {
    for (int i = 0; i < items->GetCount(); ++i)
      if (items->GetAt(i)->GetSection().Get() == section) return items->GetAt(i);
    Qel::GenerateInternalError();
  };
  for (size_t i = 0; i < wanted.size(); ++i) {
    const Qel::CPtr<IFormModelItem> item = itemOf(wanted[i].section.Get());
    // Positions before i already hold their final sections, so the wanted item is at i or later.
    if (items->GetAt(int(i)).Get() != item.Get()) items->MoveItem(item.Get(), int(i));
    // The larger first, so that the minimum never passes the maximum on the way.
    if (wanted[i].maximum >= item->GetMaxCount()) {
      if (item->GetMaxCount() != wanted[i].maximum) item->SetMaxCount(wanted[i].maximum);
      if (item->GetMinCount() != wanted[i].minimum) item->SetMinCount(wanted[i].minimum);
    } else {
      // The maximum goes down here, so the minimum goes first: from 5 and 6 to 1 and 2, the pair
      // passes through 1 and 6. The other way round it would be 5 and 2.
      if (item->GetMinCount() != wanted[i].minimum) item->SetMinCount(wanted[i].minimum);
      if (item->GetMaxCount() != wanted[i].maximum) item->SetMaxCount(wanted[i].maximum);
    }
  }
  Qel::CPtr<IFormModelItem> annex;
  for (int i = 0; i < items->GetCount(); ++i)
    if (items->GetAt(i)->GetType() == FMI_Annex) annex = items->GetAt(i);
  if (annex && !m_hasAnnexRow) items->Remove(annex.Get());
  if (!m_hasAnnexRow) return;
  if (!annex) annex = items->Add(FMI_Annex);
  // A new annex, or one that the section moves have shifted, is brought to the end, where loading
  // requires it.
  if (items->GetAt(items->GetCount() - 1).Get() != annex.Get()) items->MoveItem(annex.Get(), items->GetCount() - 1);
  if (annex->GetMaxCount() != annexMax) annex->SetMaxCount(annexMax);
  if (annex->GetMinCount() != annexMin) annex->SetMinCount(annexMin);
}

// Writes the sequence, the root type, the key blocks and the settings, in that order. False keeps
// the rows as the user left them; without a single definition there is nothing more to write and
// it succeeds.
bool CDocumentTemplatePageSequencePage::Apply() {
  if (!ValidateData() || !SaveData()) return false;
  IDocumentTemplate* definition = Single();
  if (!definition) return true;
  try {
    const CWaitCursor wait(Qel::GetMessageText("MSG_SH_DOCUMENT_TEMPLATE_UPDATE"));
    // An unchanged sequence is not written, so a changed key or flag alone leaves the items
    // untouched.
    if (HasSequenceChanged()) WriteSequence();
    SetFormModelRootType(definition, IsDlgButtonChecked(IDC_ANY_ORDER) ? FMI_RootAny : FMI_RootSequence);
    const bool keyFields = IsDlgButtonChecked(IDC_KEY_FIELDS) != 0;
    // With the box cleared the key blocks on the pages stay as they are; only the setting records
    // that key fields are not used.
    if (keyFields) {
      for (int row = 0; row < m_list->rowCount(); ++row) {
        if (m_list->IsAnnexRow(row)) continue;
        ISectionTemplate* section = m_groups[size_t(m_list->GroupOf(row))].front().Get();
        const QString keyName = m_list->CellText(row, CTemplateSequenceList::COL_KEY);
        Qel::CPtr<ITemplateNode> field;
        if (!keyName.isEmpty()) {
          const Qel::CPtr<ITemplateNodes> fields = section->GetFields();
          for (int i = 0; i < fields->GetCount() && !field; ++i)
            if (fields->GetAt(i)->GetName().Q() == keyName) field = fields->GetAt(i);
          // The list offers names of the section's own fields, so a name that is not found means
          // that list and model no longer agree.
          if (!field) Qel::GenerateInternalError();
        }
        // Each page of the section gets the key field's block on it, or none.
        const Qel::CPtr<IPageTemplates> pages = section->GetPageTemplates();
        for (int i = 0; pages && i < pages->GetCount(); ++i) {
          const Qel::CPtr<IPageTemplate> page = pages->GetAt(i);
          Qel::CPtr<ITemplateBlock> key;
          // If the key field has a block on the second page only, that page gets it and the first
          // page gets none. An empty name leaves field null, so the key is cleared on every page.
          if (field)
            for (const Qel::CPtr<ITemplateBlock>& block : field->GetBlocks())
              if (block->GetPageTemplate().Get() == page.Get()) {
                key = block;
                break;
              }
          if (GetKeyBlock(page.Get()).Get() != key.Get()) SetKeyBlock(page.Get(), key.Get());
        }
      }
    }
    // The settings are read whole and two members changed, so the others are written back as they
    // were.
    CDefinitionSettings settings = GetDefinitionSettings(definition);
    settings.keyFieldsUsed = keyFields;
    settings.annexFlag = m_annexFlag;
    SetDefinitionSettings(definition, settings);
  } catch (const Qel::CInternalError&) {
    // An internal error is passed on, while other engine exceptions become a warning and a failed
    // apply.
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    return false;
  }
  // Reloading numbers the groups in the new order; otherwise a moved row would count as a change
  // at the next apply too.
  LoadSequence();
  return true;
}
