/*
 * Shows a project's batch types in a two-column tree for editing, and offers them in a combo box
 * for choosing one. Both dialogs subscribe a sink to the same kind of collection, and the commands
 * change the collection or its types rather than the rows: the sink's report then updates what is
 * shown. Tree rows carry the address of their type, so selection, renaming and reports all find
 * each other through it. Window placement, column widths and the last choice go through CSetup.
 * InstallBatchTypeDialogs hooks both dialogs into the main frame services and the batch type
 * chooser.
 */
#include "BatchTypes/BatchTypesListDlg.h"

#include "BatchTypes/BatchTypeNames.h"
#include "BatchTypes/BatchTypeWizard.h"
#include "Dialogs/Import/AddImagesDialog.h"
#include "Dialogs/Export/ExportDefaults.h"
#include "Dialogs/Project/ProjectExplorerDialogs.h"
#include "Services/MainFrameServices.h"
#include "Services/StationState.h"
#include "Services/StationType.h"
#include "Shared/CollectionNotifyImpl.h"
#include "WexApp.h"
#include "WexWindow.h"

#include "QelError.h"
#include "QelMessage.h"
#include "QelGeometry.h"
#include "QelSetup.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace FormsController;

namespace BatchTypes {

namespace {

// The type's address sits under this role in column 0, out of sight of the user.
constexpr int TypeRole = Qt::UserRole;

// The row holds a bare address and no reference, so a row must go when its type is reported
// removed. The item itself must not be null.
IBatchType* TypeOf(const QTreeWidgetItem* item) {
  return static_cast<IBatchType*>(item->data(0, TypeRole).value<void*>());
}

// Without a station state the wizard is run as for the ST_Admin station type.
int StationTypeNow() { return HasStationState() ? GetStationState().GetStationType() : int(ST_Admin); }

// A settings key part of the project: its identifier when that is plain, else the identifier's hash.
QString ProjectKeyPart(IProject* project) {
  const QString text = project ? project->GetIdentifier().Q() : QString();
  // The backslash is not among the plain characters, so an identifier can't open a further level
  // in the section path. "{12AB-34}" is used as it stands, while "My project" has a space and
  // becomes 40 hex digits. The text of a null project is empty, fails the minimum of one character
  // and is hashed too.
  static const QRegularExpression plain("^[A-Za-z0-9_.{}-]{1,80}$");
  if (plain.match(text).hasMatch()) return text;
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

}  // namespace

// ---------------------------------------------------------------------------------------------- list

CBatchTypesListDlg::CBatchTypesListDlg(IBatchTypes* types, int stationType, QWidget* parent)
    : QDialog(parent), m_types(types), m_stationType(stationType) {
  if (!types) Qel::GenerateInternalError();
  setObjectName("batchTypesList");
  setWindowTitle(Text("MSG_SH_BATCH_TYPES_LIST_CAPTION"));
  setSizeGripEnabled(true);
  m_list = new QTreeWidget(this);
  m_list->setObjectName("batchTypes");
  m_list->setColumnCount(2);
  m_list->setHeaderLabels({Text("MSG_SH_COL_NAME"), Text("MSG_SH_COL_DESCRIPTION")});
  m_list->setRootIsDecorated(false);
  m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Double click is left out as an edit trigger because it opens the properties instead.
  m_list->setEditTriggers(QAbstractItemView::EditKeyPressed);
  // The tree's own sorting stays off. Header clicks go to SortBy, and Sort sets the indicator by
  // hand.
  m_list->header()->setSectionsClickable(true);
  m_list->header()->setSortIndicatorShown(true);
  // Two filters are needed: key presses arrive at the tree, tooltip events at its viewport.
  m_list->installEventFilter(this);
  m_list->viewport()->installEventFilter(this);
  m_new = new QPushButton(Text("MSG_SH_BTN_NEW"), this);
  m_copy = new QPushButton(Text("MSG_SH_BTN_COPY"), this);
  m_properties = new QPushButton(Text("MSG_SH_BTN_PROPERTIES"), this);
  m_delete = new QPushButton(Text("MSG_SH_BTN_DELETE"), this);
  m_new->setObjectName("new");
  m_copy->setObjectName("copy");
  m_properties->setObjectName("properties");
  m_delete->setObjectName("delete");
  auto* close = new QPushButton(Text("MSG_SH_BTN_CLOSE"), this);
  close->setObjectName("close");
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {m_new, m_copy, m_properties, m_delete}) buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(close);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(m_list, 1);
  layout->addLayout(buttons);
  connect(m_new, &QPushButton::clicked, this, &CBatchTypesListDlg::OnNew);
  connect(m_copy, &QPushButton::clicked, this, &CBatchTypesListDlg::OnCopy);
  connect(m_properties, &QPushButton::clicked, this, &CBatchTypesListDlg::OnProperties);
  connect(m_delete, &QPushButton::clicked, this, &CBatchTypesListDlg::DeleteSelected);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CBatchTypesListDlg::UpdateButtons);
  connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { OnProperties(); });
  connect(m_list->header(), &QHeaderView::sectionClicked, this, &CBatchTypesListDlg::SortBy);
  // itemChanged is also emitted when code sets a row's text, data or flags. m_renaming marks those
  // writes, so that only the end of an in-place edit of the name reaches RenameRow.
  connect(m_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    if (m_renaming || column != 0) return;
    RenameRow(m_list->indexOfTopLevelItem(item), item->text(0));
  });

  auto sink = Qel::MakeObject<CCollectionNotifyFunctions<IBatchType>>();
  // Each of the three lists may be null. The selection is cleared first, so that afterwards
  // exactly the added and changed rows are selected, for instance a fresh copy. Deleting an item
  // also takes it out of the tree. Sorting waits until all rows are up to date.
  sink->changed = [this](const auto* added, const auto* removed, const auto* changed) {
    m_renaming = true;
    m_list->clearSelection();
    if (removed)
      for (const auto& type : *removed)
        if (QTreeWidgetItem* item = FindRow(type.Get())) delete item;
    if (added)
      for (const auto& type : *added) {
        auto* item = new QTreeWidgetItem(m_list);
        SetRow(item, type.Get());
        item->setSelected(true);
      }
    if (changed)
      for (const auto& type : *changed)
        if (QTreeWidgetItem* item = FindRow(type.Get())) {
          SetRow(item, type.Get());
          item->setSelected(true);
        }
    m_renaming = false;
    Sort();
    UpdateButtons();
  };
  sink->reset = [this] { Fill(); };
  m_types->Advise(sink.Get(), 0);
  // Kept for the destructor, which needs the same sink to unsubscribe. The member is a plain
  // IObject, hence the dynamic_cast there.
  m_sink = Qel::CPtr<Qel::IObject>(sink.Get());
  Fill();
  const QString section = "Shell\\Dialogs\\BatchTypes";
  // -1 stands for nothing stored. Only widths from 1 to 3999 are taken over below; others fall
  // back to half the list.
  const int nameWidth = Qel::CSetup<int>(section, "NameColumnWidth", -1).Get();
  const int descriptionWidth = Qel::CSetup<int>(section, "DescriptionColumnWidth", -1).Get();
  // The placement the list had when it was last closed; a stored rectangle that is no window size keeps the default.
  const QRect placement = Qel::CSetup<Qel::CRect>(section, "BatchTypesDialogRect", Qel::CRect()).Get().Q();
  if (placement.width() >= 200 && placement.height() >= 150 && placement.width() <= 16384 &&
      placement.height() <= 16384)
    setGeometry(placement);
  else
    resize(560, 380);
  // A viewport of 100 pixels or less is taken as not laid out yet and counted as 400. So 500 gives
  // columns of 250, 90 gives 200, and 110 gives 55, which is raised to 60.
  const int half = std::max(60, (m_list->viewport()->width() > 100 ? m_list->viewport()->width() : 400) / 2);
  m_list->setColumnWidth(0, nameWidth > 0 && nameWidth < 4000 ? nameWidth : half);
  m_list->setColumnWidth(1, descriptionWidth > 0 && descriptionWidth < 4000 ? descriptionWidth : half);
}

CBatchTypesListDlg::~CBatchTypesListDlg() {
  // The sink's functions capture this dialog, so it must be unsubscribed before the members go.
  // The column widths can still be read here because child widgets are destroyed later, by the
  // QWidget destructor.
  m_types->Unadvise(dynamic_cast<ICollectionNotifySink<IBatchType>*>(m_sink.Get()));
  const QString section = "Shell\\Dialogs\\BatchTypes";
  Qel::CSetup<int>(section, "NameColumnWidth", -1).Set(m_list->columnWidth(0));
  Qel::CSetup<int>(section, "DescriptionColumnWidth", -1).Set(m_list->columnWidth(1));
}

void CBatchTypesListDlg::done(int result) {
  // Accept and reject both end in done, so the place is kept whichever way the dialog closes. For
  // a maximized window the normal rectangle is stored, so the next opening gets the size it had
  // before maximizing.
  Qel::CSetup<Qel::CRect>("Shell\\Dialogs\\BatchTypes", "BatchTypesDialogRect", Qel::CRect())
      .Set(Qel::CRect(isMaximized() ? normalGeometry() : geometry()));
  QDialog::done(result);
}

bool CBatchTypesListDlg::IsNameCut(QTreeWidgetItem* item) const {
  if (!item) return false;
  // The row's rectangle is limited to column 0 and to the viewport's height, both in viewport
  // coordinates. A row scrolled out of view leaves an empty cell and counts as not cut.
  const QRect cell = m_list->visualItemRect(item).intersected(
      QRect(m_list->header()->sectionViewportPosition(0), 0, m_list->columnWidth(0), m_list->viewport()->height()));
  if (cell.isEmpty()) return false;
  // The text starts after the margin the style gives it; an ellipsis is drawn once it reaches the cell's end.
  const int margin = m_list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_list) + 1;
  // With a style margin of 2 the margin here is 3, so a text 90 pixels wide needs 96: a cell of 95
  // cuts it, one of 96 does not.
  return m_list->fontMetrics().horizontalAdvance(item->text(0)) + 2 * margin > cell.width();
}

void CBatchTypesListDlg::SetRow(QTreeWidgetItem* item, IBatchType* type) {
  // The earlier value is put back rather than false, because the sink and Fill call this with the
  // mark already set and need it to last for their whole loop.
  const bool was = m_renaming;
  m_renaming = true;
  item->setText(0, type->GetName().Q());
  item->setText(1, type->GetDescription().Q());
  item->setData(0, TypeRole, QVariant::fromValue<void*>(type));
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  m_renaming = was;
}

QTreeWidgetItem* CBatchTypesListDlg::FindRow(IBatchType* type) const {
  // Compares addresses, not names or ids, and gives null when the type has no row.
  for (int r = 0; r < m_list->topLevelItemCount(); ++r)
    if (TypeOf(m_list->topLevelItem(r)) == type) return m_list->topLevelItem(r);
  return nullptr;
}

void CBatchTypesListDlg::Fill() {
  // Rebuilds all rows, at the start and when the collection reports a reset. The first row is
  // selected only after sorting, so it is the top one as shown, not the first in the collection.
  // An empty collection leaves only New and Close enabled.
  m_renaming = true;
  m_list->clear();
  for (int i = 0; i < m_types->GetCount(); ++i) SetRow(new QTreeWidgetItem(m_list), m_types->GetAt(i).Get());
  m_renaming = false;
  Sort();
  if (m_list->topLevelItemCount() > 0) {
    m_list->topLevelItem(0)->setSelected(true);
    m_list->setCurrentItem(m_list->topLevelItem(0));
  }
  UpdateButtons();
}

void CBatchTypesListDlg::Sort() {
  const int column = m_sortColumn;
  const int direction = m_directions[column];
  m_list->header()->setSortIndicator(column, direction > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
  // Without regard to case, as the user reads the names.
  std::vector<QTreeWidgetItem*> rows;
  // Must be read before the rows are taken out, since an item loses its selection when it leaves
  // the tree. For the same reason it is restored only after the rows are back.
  const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
  while (m_list->topLevelItemCount() > 0) rows.push_back(m_list->takeTopLevelItem(0));
  // The direction turns the sign of the comparison: "b" against "A" gives a positive number, so
  // with -1 "b" comes first. Being stable, the sort keeps rows with equal text in their present
  // order.
  std::stable_sort(rows.begin(), rows.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
    return direction * QString::compare(a->text(column), b->text(column), Qt::CaseInsensitive) < 0;
  });
  for (QTreeWidgetItem* row : rows) m_list->addTopLevelItem(row);
  for (QTreeWidgetItem* row : selected) row->setSelected(true);
}

void CBatchTypesListDlg::SortBy(int column) {
  if (column < 0 || column > 1) Qel::GenerateInternalError();
  // Each column remembers its own direction. Clicking the name header at the start turns it to
  // descending; going to the description sorts that ascending, and coming back to the name finds
  // it still descending.
  if (column == m_sortColumn) m_directions[column] = -m_directions[column];
  m_sortColumn = column;
  Sort();
}

void CBatchTypesListDlg::UpdateButtons() {
  const int selected = int(m_list->selectedItems().size());
  m_copy->setEnabled(selected > 0);
  // The wizard edits one type at a time, while Copy and Delete take several.
  m_properties->setEnabled(selected == 1);
  m_delete->setEnabled(selected > 0);
}

std::vector<Qel::CPtr<IBatchType>> CBatchTypesListDlg::SelectedTypes() const {
  // The types are collected in row order into a list of their own. Callers loop over that list
  // because copying and deleting make the sink change rows and selection meanwhile.
  std::vector<Qel::CPtr<IBatchType>> types;
  for (int r = 0; r < m_list->topLevelItemCount(); ++r)
    if (m_list->topLevelItem(r)->isSelected()) types.emplace_back(TypeOf(m_list->topLevelItem(r)));
  return types;
}

void CBatchTypesListDlg::OnNew() {
  const Qel::CPtr<IProject> project = m_types->GetProject();
  if (!project) return;
  // The null type is what sets New apart from Properties. No row is added here; a new type appears
  // through the sink.
  CBatchTypeWizard wizard(project.Get(), nullptr, m_stationType, this);
  if (runWizard)
    runWizard(wizard);
  else
    wizard.exec();
}

void CBatchTypesListDlg::OnCopy() {
  // The first failure ends the loop, so the types after it are not copied. Internal errors are
  // caught first and passed on; other engine exceptions are shown as a warning.
  try {
    for (const auto& type : SelectedTypes()) {
      // The reader covers the source type while it is copied and ends with each round of the loop.
      const CSyncReader reader(type.Get());
      m_types->Copy(type.Get());
    }
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
  }
}

void CBatchTypesListDlg::OnProperties() {
  const auto selected = SelectedTypes();
  const Qel::CPtr<IProject> project = m_types->GetProject();
  // Checked again although the button is disabled, because a double click comes here without
  // regard to the button's state.
  if (selected.size() != 1 || !project) return;
  const Qel::CPtr<IBatchType> type = selected[0];
  int result = 0;
  {
    // The inner block destroys the wizard before the remembered options are reset below.
    CBatchTypeWizard wizard(project.Get(), type.Get(), m_stationType, this);
    result = runWizard ? runWizard(wizard) : wizard.exec();
  }
  // A cancelled wizard leaves the remembered options as they were.
  if (result != QDialog::Accepted) return;
  // Import and export options remembered for this type are not offered for it again: it has its own now.
  ResetSavedImportOptionsOwner(type->GetId());
  ExportSettings::ForgetDefaultExportOptionsOwner(type->GetId());
}

void CBatchTypesListDlg::DeleteSelected() {
  const auto selected = SelectedTypes();
  if (selected.empty()) return;
  // One question covers the whole selection, and any answer but Yes leaves everything alone.
  if (Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_DELETE_SELECTED_ITEMS_PROMPT"), Qel::MB_YESNO | Qel::MB_ICONQUESTION,
                       {}, this) != Qel::IDYES)
    return;
  try {
    const Wex::CWaitCursor wait;
    // Loops over the list taken at the start, as each deletion may remove rows. An exception stops
    // the loop, and types deleted before it are not brought back here.
    for (const auto& type : selected) m_types->Delete(type.Get());
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
  }
}

void CBatchTypesListDlg::RenameRow(int row, const QString& typed) {
  QTreeWidgetItem* item = m_list->topLevelItem(row);
  if (!item) return;
  // Fetched before the write because the collection's report may sort the rows while the name is
  // committed; after that neither the row number nor the item can be relied on.
  IBatchType* type = TypeOf(item);
  // Surrounding spaces are dropped: " Invoice " is stored as "Invoice". If the type already has
  // that name nothing is written, and the row is just set back to it.
  if (IsListRenameAllowed(*m_types, typed, type) && typed.trimmed() != type->GetName().Q()) {
    try {
      CSyncWriter writer(type, 1);
      type->SetName(typed.trimmed());
      // Reached only when SetName did not throw. After an exception the typed text is still in the
      // row, and the SetRow below replaces it.
      writer.CommitWrite();
    } catch (const Qel::CInternalError&) {
      throw;
    } catch (const Qel::CException& e) {
      Qel::Warning(e);
    }
  }
  // The row shows the name the type has: the new one once the collection reported it, else the old one.
  if (QTreeWidgetItem* shown = FindRow(type)) SetRow(shown, type);
  Sort();
}

bool CBatchTypesListDlg::eventFilter(QObject* watched, QEvent* event) {
  // A name the list cuts is shown whole in a tip while the mouse rests on it; a whole one shows none.
  if (watched == m_list->viewport() && event->type() == QEvent::ToolTip) {
    // The event's position is relative to the viewport, which is what itemAt and columnAt expect.
    // The row's rectangle given to the tip lets it vanish when the mouse leaves the row.
    auto* help = static_cast<QHelpEvent*>(event);
    QTreeWidgetItem* item = m_list->itemAt(help->pos());
    if (item && m_list->columnAt(help->pos().x()) == 0 && IsNameCut(item))
      QToolTip::showText(help->globalPos(), item->text(0), m_list->viewport(), m_list->visualItemRect(item));
    else
      QToolTip::hideText();
    // Handled in both cases, so the tree doesn't show a tip of its own.
    return true;
  }
  if (watched == m_list && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Delete) {
      DeleteSelected();
      return true;
    }
    if (key->matches(QKeySequence::SelectAll)) {
      m_list->selectAll();
      return true;
    }
    if (key->key() == Qt::Key_F2) {
      const auto selected = m_list->selectedItems();
      // Editing always starts in the name column, whichever column is current. With no row or
      // several selected the key is swallowed without effect.
      if (selected.size() == 1) m_list->editItem(selected[0], 0);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------- chooser

QString CSelectBatchTypeDlg::SettingsSection(IProject* project) {
  // Each project gets a section of its own below the one where the list dialog keeps its layout.
  return "Shell\\Dialogs\\BatchTypes\\" + ProjectKeyPart(project);
}

CSelectBatchTypeDlg::CSelectBatchTypeDlg(IBatchTypes* types, int64_t initial, QWidget* parent)
    : QDialog(parent), m_types(types) {
  if (!types) Qel::GenerateInternalError();
  setObjectName("selectBatchType");
  setWindowTitle(Text("MSG_SH_SELECT_BATCH_TYPE_CAPTION"));
  // Needed before the next step, which may read the remembered choice from this section.
  m_section = SettingsSection(types->GetProject().Get());
  // Only a negative value asks for the remembered choice; 0 is a real one, the project's own type.
  // With nothing stored the result is 0 as well.
  if (initial < 0) initial = Qel::CSetup<int>(m_section, "LastSelectedBatchTypeId", 0).Get();
  // A remembered type deleted since is the project's own.
  m_chosen = initial > 0 && m_types->FindById(initial) ? initial : 0;
  m_combo = new QComboBox(this);
  m_combo->setObjectName("batchType");
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(Text("MSG_SH_SELECT_BATCH_TYPE_LABEL"), this));
  layout->addWidget(m_combo);
  layout->addWidget(buttons);
  // Goes to the override, which settles and stores the choice before closing. Cancel stores
  // nothing.
  connect(buttons, &QDialogButtonBox::accepted, this, &CSelectBatchTypeDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto sink = Qel::MakeObject<CCollectionNotifyFunctions<IBatchType>>();
  // The combo box is small enough to rebuild on any report, so the lists of what changed are
  // ignored.
  sink->changed = [this](const auto*, const auto*, const auto*) { Fill(); };
  sink->reset = [this] { Fill(); };
  m_types->Advise(sink.Get(), 0);
  m_sink = Qel::CPtr<Qel::IObject>(sink.Get());
  Fill();
}

CSelectBatchTypeDlg::~CSelectBatchTypeDlg() {
  m_types->Unadvise(dynamic_cast<ICollectionNotifySink<IBatchType>*>(m_sink.Get()));
}

void CSelectBatchTypeDlg::Fill() {
  // The choice shown so far stays chosen while its type is there; a deleted one gives the project's own.
  if (m_combo->count() > 0) {
    // Read before the box is cleared, which would lose it. In the constructor's first call the box
    // is still empty, so m_chosen keeps the initial type. If type 7 is shown and then deleted, 7
    // is no longer found and the choice becomes 0.
    const qlonglong shown = m_combo->currentData().toLongLong();
    m_chosen = shown > 0 && m_types->FindById(shown) ? shown : 0;
  }
  m_combo->clear();
  // Id 0 marks the project's own type and is always entry 0. Ids are stored as qlonglong, the type
  // findData searches with below.
  m_combo->addItem(Text("MSG_SH_DEFAULT_BATCH_TYPE_NAME"), qlonglong(0));
  for (int i = 0; i < m_types->GetCount(); ++i) {
    const Qel::CPtr<IBatchType> type = m_types->GetAt(i);
    m_combo->addItem(type->GetName().Q(), qlonglong(type->GetId()));
  }
  int widest = 0;
  const QFontMetrics metrics(m_combo->font());
  for (int i = 0; i < m_combo->count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(m_combo->itemText(i)));
  // Lets the opened list be as wide as its longest name plus a scroll bar, even when the box
  // itself is narrower.
  m_combo->view()->setMinimumWidth(widest + m_combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 7);
  const int index = m_combo->findData(qlonglong(m_chosen));
  m_combo->setCurrentIndex(index >= 0 ? index : 0);
}

void CSelectBatchTypeDlg::accept() {
  const qlonglong id = m_combo->currentData().toLongLong();
  // The id is looked up once more at the moment of OK, so a type that no longer exists is returned
  // as 0.
  m_chosen = id > 0 && m_types->FindById(id) ? id : 0;
  Qel::CSetup<int>(m_section, "LastSelectedBatchTypeId", 0).Set(int(m_chosen));
  QDialog::accept();
}

// ---------------------------------------------------------------------------------------------- installing

void InstallBatchTypeDialogs() {
  CMainFrameServices& services = GetMainFrameServices();
  // A list handler that is already set stays in place, while the chooser below is set on every
  // call.
  if (!services.batchTypes)
    services.batchTypes = [](Wex::CWindow* parent, IBatchTypes* types) {
      CBatchTypesListDlg dialog(types, StationTypeNow(), parent ? parent->GetSafeHwnd() : nullptr);
      dialog.exec();
    };
  // type works both ways: its incoming value is the initial choice, negative for the remembered
  // one. It is written only after OK; on Cancel the caller gets false and its value unchanged.
  SetBatchTypeChooser([](Wex::HWND parent, IBatchTypes* types, int64_t& type) {
    CSelectBatchTypeDlg dialog(types, type, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    type = dialog.GetChosenId();
    return true;
  });
}

}  // namespace BatchTypes
