/*
 * Offers a project's test batches in a list, lets the user add, delete or pick one, and finds a
 * document of a definition to test it on. The list rows carry indexes into the batch collection,
 * so the list is rebuilt after an addition or a deletion, and the pick is checked again before OK
 * is taken. The pick is stored by batch id under a section made from the project and a name made
 * from the caller's key; the document search reads that same place to try the remembered batch
 * first. The new-batch dialog only gathers name, description and type, and the chooser creates the
 * batch from them.
 */
#include "Dialogs/Common/ChooseTestBatchDialog.h"

#include "EngineDefinitions.h"
#include "QelError.h"
#include "QelMessage.h"
#include "QelSetup.h"

#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QLabel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QComboBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QLineEdit>
#include <QStyle>
#include "EngineScripts.h"
#include "Shared/CollectionNotifyImpl.h"
#include <vector>

using namespace FormsController;

namespace {

// A settings key part: letters, digits and a few marks; anything else (or an over-long part) is named by its hash.
QString TestBatchKeyPart(const QString& text) {
  // A backslash is not in the set, so a part that holds one is hashed and cannot open a further
  // level in the section path. "Form_1" stays as it is; "My form" has a space and becomes 40 hex
  // digits, the same ones on each run, so a stored choice is found again.
  static const QRegularExpression plain("^[A-Za-z0-9_.{}-]{1,80}$");
  if (plain.match(text).hasMatch()) return text;
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

}  // namespace

// Static, so that FindDefinitionTestDocument builds the same path without a dialog. A change here
// makes choices stored under the old path unreachable.
Qel::CUnicodeString CChooseTestBatchDialog::SettingsSection(IProject* project) {
  if (!project) Qel::GenerateInternalError();
  return Qel::CUnicodeString(QString::fromLatin1(kSettingsSection) + "\\" +
                             TestBatchKeyPart(project->GetIdentifier().Q()));
}

Qel::CUnicodeString CChooseTestBatchDialog::SettingsName(const Qel::CUnicodeString& valueName) {
  return Qel::CUnicodeString(TestBatchKeyPart(valueName.Q()));
}

// The order matters here: Fill reads m_section and m_name for the remembered batch and needs
// m_project for the type names, so the three are set before it is called.
CChooseTestBatchDialog::CChooseTestBatchDialog(IProject* project, const Qel::CUnicodeString& valueName, QWidget* parent)
    : QDialog(parent) {
  if (!project) Qel::GenerateInternalError();
  m_batches = project->GetTestBatches();
  if (!m_batches) Qel::GenerateInternalError();
  m_section = SettingsSection(project);
  m_name = SettingsName(valueName);
  setWindowTitle(Qel::GetMessageText("MSG_SH_CHOOSE_TEST_BATCH_CAPTION").Q());
  auto* label = new QLabel(Qel::GetMessageText("MSG_SH_CHOOSE_TEST_BATCH_PROMPT").Q(), this);
  label->setWordWrap(true);
  m_list = new QTreeWidget(this);
  m_list->setObjectName("testBatchList");
  m_list->setRootIsDecorated(false);
  m_list->setItemsExpandable(false);
  m_list->setAllColumnsShowFocus(true);
  m_list->setHeaderLabels({Qel::GetMessageText("MSG_SH_TESTBATCH_TITLE").Q(),
                           Qel::GetMessageText("MSG_SH_TESTBATCH_DESCRIPTION").Q(),
                           Qel::GetMessageText("MSG_SH_BATCH_TYPE_COLUMN").Q()});
  // The filter sees a key before the list does, which lets eventFilter take Delete for itself.
  m_list->installEventFilter(this);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  m_ok = buttons->button(QDialogButtonBox::Ok);
  m_project = project;
  m_new = buttons->addButton(Qel::GetMessageText("MSG_SH_NEW_TEST_BATCH_BUTTON").Q(), QDialogButtonBox::ActionRole);
  m_new->setObjectName("newTestBatch");
  m_delete =
      buttons->addButton(Qel::GetMessageText("MSG_SH_DELETE_TEST_BATCH_BUTTON").Q(), QDialogButtonBox::ActionRole);
  m_delete->setObjectName("deleteTestBatch");
  connect(m_new, &QPushButton::clicked, this, &CChooseTestBatchDialog::OnNewBatch);
  connect(m_delete, &QPushButton::clicked, this, &CChooseTestBatchDialog::DeleteSelected);
  // accept is virtual, so OK runs this class's own version, which may refuse and leave the dialog
  // open.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(m_list, 1);
  layout->addWidget(buttons);
  // Several rows can be selected for deletion, while OK takes the current row alone.
  m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Fill(-1);
  // OK follows the current row and Delete the selection. The two can differ: a Ctrl+click can
  // deselect a row that stays current. That is why both signals are connected below.
  const auto updateOk = [this] {
    m_ok->setEnabled(m_list->currentItem() != nullptr);
    m_delete->setEnabled(!m_list->selectedItems().isEmpty());
  };
  connect(m_list, &QTreeWidget::currentItemChanged, this, updateOk);
  connect(m_list, &QTreeWidget::itemSelectionChanged, this, updateOk);
  connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (m_list->currentItem()) accept();
  });
  // Fill ran before the signals were connected, so the buttons get their first state here.
  updateOk();
  resize(560, 360);
}

// Restores the layout on the first show only; a later show keeps what the user has set since. The
// flag also tells done that there are real widths to store.
void CChooseTestBatchDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (m_columnsSized) return;
  m_columnsSized = true;
  // Where the user left the window last time; a stored rectangle that is no window size keeps the first one.
  const QRect kept = Qel::CSetup<Qel::CRect>(kSettingsSection, "TestBatchDialogRect", Qel::CRect()).Get().Q();
  if (kept.width() >= minimumSizeHint().width() && kept.height() >= minimumSizeHint().height() &&
      kept.width() <= 16384 && kept.height() <= 16384)
    setGeometry(kept);
  // The widths the user left last time, when all three were kept; otherwise a third of the list each.
  const char* names[] = {"NameColumnWidth", "DescriptionColumnWidth", "BatchTypeColumnWidth"};
  // -1 stands for a width never stored. One unusable value drops all three: 200, -1 and 90 give
  // three equal columns, not a mix.
  int saved[3];
  bool all = true;
  for (int c = 0; c < 3; ++c) {
    saved[c] = Qel::CSetup<int>(kSettingsSection, names[c], -1).Get();
    // A stored width is a hint: one no list could show is not taken.
    if (saved[c] < 0 || saved[c] > 10000) all = false;
  }
  // A viewport 540 wide gives 180 for each column; one 30 wide would give 10, so the floor of 20
  // applies.
  const int third = std::max(m_list->viewport()->width() / 3, 20);
  for (int c = 0; c < 3; ++c) m_list->setColumnWidth(c, all ? saved[c] : third);
}

// QDialog's accept and reject both end here, so the layout is kept on Cancel too. A dialog that
// was never shown stores nothing and leaves the earlier values alone.
void CChooseTestBatchDialog::done(int result) {
  if (m_columnsSized) {
    // The names and their order must match those in showEvent, or widths come back on the wrong
    // columns.
    const char* names[] = {"NameColumnWidth", "DescriptionColumnWidth", "BatchTypeColumnWidth"};
    for (int c = 0; c < 3; ++c) Qel::CSetup<int>(kSettingsSection, names[c], -1).Set(m_list->columnWidth(c));
    Qel::CSetup<Qel::CRect>(kSettingsSection, "TestBatchDialogRect", Qel::CRect()).Set(Qel::CRect(geometry()));
  }
  QDialog::done(result);
}

bool CChooseTestBatchDialog::eventFilter(QObject* watched, QEvent* event) {
  // The Delete key deletes the selected test batches as the button does, asking first.
  if (watched == m_list && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete &&
      static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier && !m_list->selectedItems().isEmpty()) {
    // Returning true afterwards keeps the key from the list. With an empty selection or a modifier
    // held, the key takes the normal way below.
    DeleteSelected();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void CChooseTestBatchDialog::SetCurrentRow(int row) {
  // topLevelItem gives null for a row outside the list, so such a row changes nothing.
  QTreeWidgetItem* item = m_list->topLevelItem(row);
  if (!item) return;
  m_list->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QString CChooseTestBatchDialog::BatchTypeName(IBatch& batch) const {
  // A type deleted meanwhile gave its batches to the project's own type.
  const int64_t id = batch.GetBatchType();
  // An id of 0 means the project's own type and is not looked up. That case, a missing collection
  // and an id not found all end in the default type name.
  const Qel::CPtr<IBatchTypes> types = id > 0 ? m_project->GetBatchTypes() : nullptr;
  const Qel::CPtr<IBatchType> type = types ? types->FindById(id) : nullptr;
  return type ? type->GetName().Q() : Qel::GetMessageText("MSG_SH_DEFAULT_BATCH_TYPE_NAME").Q();
}

// Rebuilds the rows and picks one in this order: the batch with selectId, the batch remembered in
// the settings, the first row. Callers without a wish pass -1. With 42 remembered and the batch of
// id 42 at index 3, Fill(-1) selects row 3.
void CChooseTestBatchDialog::Fill(int64_t selectId) {
  m_list->clear();
  int select = -1;
  for (int i = 0; i < m_batches->GetCount(); ++i) {
    const Qel::CPtr<IBatch> batch = m_batches->GetAt(i);
    // A null batch still gets a row, left blank, so that row numbers and collection indexes stay
    // equal; the selection below relies on that.
    auto* item = new QTreeWidgetItem(m_list);
    if (batch) {
      item->setText(NameColumn, batch->GetName().Q());
      item->setText(DescriptionColumn, batch->GetComment().Q());
      item->setText(TypeColumn, BatchTypeName(*batch));
    }
    // DeleteSelected and accept read this index back to get from a row to its batch.
    item->setData(0, Qt::UserRole, i);
    if (batch && batch->GetId() == selectId) select = i;
  }
  if (select < 0) {
    // The batch chosen last, by its id: a batch deleted or added before it moves no other choice. One no longer
    // there chooses the first batch.
    const qint64 remembered = Qel::CSetup<qint64>(m_section, m_name, -1).Get();
    for (int i = 0; i < m_batches->GetCount() && select < 0; ++i)
      if (const Qel::CPtr<IBatch> batch = m_batches->GetAt(i); batch && batch->GetId() == remembered) select = i;
    if (select < 0) select = 0;
  }
  // In an empty project select is 0 but there is no row to choose, so OK and Delete stay disabled.
  if (m_list->topLevelItemCount() > 0) SetCurrentRow(select);
}

void CChooseTestBatchDialog::OnNewBatch() {
  // The names go to the dialog, which refuses a duplicate and proposes a free default from them.
  QStringList names;
  for (int i = 0; i < m_batches->GetCount(); ++i) names << m_batches->GetAt(i)->GetName().Q();
  CNewTestBatchDialog dialog(m_project.Get(), names, this);
  const int answer = runNewBatchDialog ? runNewBatchDialog(dialog) : dialog.exec();
  if (answer != QDialog::Accepted) return;
  try {
    const Qel::CPtr<IBatch> batch = m_batches->AddNew(Qel::CUnicodeString(dialog.GetName()));
    if (!batch) Qel::GenerateInternalError();
    batch->SetBatchType(dialog.GetBatchTypeId());
    if (!dialog.GetDescription().isEmpty()) batch->SetComment(Qel::CUnicodeString(dialog.GetDescription()));
    m_list->setFocus();
    // The new batch's id makes Fill select its row, ahead of the remembered one.
    Fill(batch->GetId());
  } catch (const Qel::CInternalError&) {
    // Handlers are tried in order, so an internal error goes on to the caller and is not reduced
    // to a warning by the handler below.
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
  }
}

void CChooseTestBatchDialog::DeleteSelected() {
  // The batches are collected as objects before the first deletion, because indexes shift: once
  // index 1 is gone, the batch at 2 is found at 1.
  std::vector<Qel::CPtr<IBatch>> chosen;
  for (QTreeWidgetItem* item : m_list->selectedItems()) {
    const int index = item->data(0, Qt::UserRole).toInt();
    if (index >= 0 && index < m_batches->GetCount()) chosen.push_back(m_batches->GetAt(index));
  }
  if (chosen.empty()) return;
  if (Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_DELETE_SELECTED_ITEMS_PROMPT"), Qel::MB_YESNO | Qel::MB_ICONQUESTION,
                       {}, this) != Qel::IDYES)
    return;
  // Every batch is looked at first: one that is open (any lock on it) or held by another keeps them all.
  for (const auto& batch : chosen) {
    if (batch->IsLockedForAccess(true)) {
      Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_CANT_DELETE_LOCKED_BATCH"), Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {},
                       this);
      return;
    }
    if (batch->IsLocked()) {
      Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_CANT_DELETE_OPENED_BATCH"), Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {},
                       this);
      return;
    }
  }
  try {
    // A failure part-way leaves the earlier batches deleted. The list is therefore refilled below
    // after a warning as well as after success.
    for (const auto& batch : chosen) m_batches->DeleteBatch(batch.Get());
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
  }
  Fill(-1);
}

// Closes the dialog only if the row still matches the collection. If the row shows "B" at index 1
// and that index now holds "C" or lies past the end, the user is told and the dialog stays open.
void CChooseTestBatchDialog::accept() {
  QTreeWidgetItem* item = m_list->currentItem();
  if (!item) return;
  const int index = item->data(0, Qt::UserRole).toInt();
  // The batches may have changed while the dialog was open: the chosen one must still be there.
  const Qel::CPtr<IBatch> batch = index < m_batches->GetCount() ? m_batches->GetAt(index) : nullptr;
  if (!batch || batch->GetName().Q() != item->text(NameColumn)) {
    Qel::MessageBoxW(Qel::CMessage("MSG_SH_TEST_BATCH_DELETED", item->text(NameColumn)),
                     Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {}, this);
    return;
  }
  // The batch is handed out and its id stored only past the check, so Cancel leaves the remembered
  // choice as it was.
  m_batch = batch;
  Qel::CSetup<qint64>(m_section, m_name, -1).Set(batch->GetId());
  QDialog::accept();
}

// Goes from the definition to its database, the database's owner and the project. A dynamic_cast
// of null gives null, so a break anywhere in the chain ends in an empty result and no error.
Qel::CPtr<IDocument> FindDefinitionTestDocument(IDocumentTemplate* definition) {
  if (!definition) return {};
  auto* definitions = dynamic_cast<IDocumentTemplatesDB*>(definition->GetDatabase().Get());
  const Qel::CPtr<Qel::IObject> owner = definitions ? definitions->GetOwner() : nullptr;
  auto* project = dynamic_cast<IProject*>(owner.Get());
  if (!project) return {};
  const Qel::CPtr<IProjectBatches> batches = project->GetTestBatches();
  if (!batches) return {};
  const int count = batches->GetCount();
  // Section and name must be built just as the dialog builds them. The choice is found only if the
  // dialog was opened with the definition's identity as its valueName.
  const qint64 rememberedId = Qel::CSetup<qint64>(CChooseTestBatchDialog::SettingsSection(project),
                                                  CChooseTestBatchDialog::SettingsName(definition->GetIdentity()), -1)
                                  .Get();
  int remembered = -1;
  for (int i = 0; i < count && remembered < 0; ++i)
    if (const Qel::CPtr<IBatch> batch = batches->GetAt(i); batch && batch->GetId() == rememberedId) remembered = i;
  // The remembered batch goes first and the others keep their order: with four batches and 2
  // remembered, the order is 2, 0, 1, 3.
  std::vector<int> order;
  if (remembered >= 0) order.push_back(remembered);
  for (int i = 0; i < count; ++i)
    if (i != remembered) order.push_back(i);
  for (int index : order) {
    const Qel::CPtr<IBatch> batch = batches->GetAt(index);
    const Qel::CPtr<IBatchDocuments> documents = batch ? batch->GetDocuments() : nullptr;
    for (int i = 0; documents && i < documents->GetCount(); ++i) {
      const Qel::CPtr<IDocument> document = documents->GetAt(i);
      const Qel::CPtr<IDocumentTemplate> used = document ? document->GetTemplate() : nullptr;
      // Templates are compared by id, not by pointer. The first match ends the search; documents
      // without a template are passed over.
      if (used && used->GetId() == definition->GetId()) return document;
    }
  }
  return {};
}

QString MakeDefaultTestBatchName(const QString& prefix, const QStringList& existing) {
  if (!existing.contains(prefix)) return prefix;
  // With "Batch", "Batch1" and "Batch3" taken, the result is "Batch2". The loop ends because the
  // list of names is finite.
  for (int n = 1;; ++n) {
    const QString name = prefix + QString::number(n);
    if (!existing.contains(name)) return name;
  }
}

CNewTestBatchDialog::CNewTestBatchDialog(IProject* project, const QStringList& existingNames, QWidget* parent)
    : QDialog(parent), m_existing(existingNames) {
  if (!project) Qel::GenerateInternalError();
  m_types = project->GetBatchTypes();
  if (!m_types) Qel::GenerateInternalError();
  setObjectName("newTestBatch");
  setWindowTitle(Qel::GetMessageText("MSG_SH_NEW_TEST_BATCH_CAPTION").Q());
  m_section = QString::fromLatin1(CChooseTestBatchDialog::kSettingsSection) + "\\" +
              TestBatchKeyPart(project->GetIdentifier().Q());
  const int remembered = Qel::CSetup<int>(m_section, "LastSelectedBatchTypeId", 0).Get();
  // The remembered type may have been deleted since; 0, the project's own type, then takes its
  // place.
  m_chosenType = remembered > 0 && m_types->FindById(remembered) ? remembered : 0;
  m_name = new QLineEdit(
      MakeDefaultTestBatchName(Qel::GetMessageText("MSG_SH_DEFAULT_TEST_BATCH_NAME_PREFIX").Q(), m_existing), this);
  m_name->setObjectName("name");
  m_description = new QLineEdit(this);
  m_description->setObjectName("description");
  m_type = new QComboBox(this);
  m_type->setObjectName("batchType");
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto* form = new QFormLayout(this);
  form->addRow(Qel::GetMessageText("MSG_SH_NEW_TEST_BATCH_NAME").Q(), m_name);
  form->addRow(Qel::GetMessageText("MSG_SH_NEW_TEST_BATCH_DESCRIPTION").Q(), m_description);
  form->addRow(Qel::GetMessageText("MSG_SH_NEW_TEST_BATCH_TYPE").Q(), m_type);
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &CNewTestBatchDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // While the dialog is open, a change in the project's batch types refills the combo box. The
  // sink's functions hold this dialog's pointer, so it must be unadvised before the dialog goes.
  auto sink = Qel::MakeObject<CCollectionNotifyFunctions<IBatchType>>();
  sink->changed = [this](const auto*, const auto*, const auto*) { FillTypes(); };
  sink->reset = [this] { FillTypes(); };
  m_types->Advise(sink.Get(), 0);
  // Keeps the sink for the destructor, which needs the same object to unadvise it.
  m_sink = Qel::CPtr<Qel::IObject>(sink.Get());
  FillTypes();
}

CNewTestBatchDialog::~CNewTestBatchDialog() {
  m_types->Unadvise(dynamic_cast<ICollectionNotifySink<IBatchType>*>(m_sink.Get()));
}

// On the first call the combo box is empty and the remembered type stands. Later calls take over
// the type now shown, so a refill does not undo the user's choice; if that type is gone, the
// choice falls back to 0.
void CNewTestBatchDialog::FillTypes() {
  if (m_type->count() > 0) {
    const qlonglong shown = m_type->currentData().toLongLong();
    m_chosenType = shown > 0 && m_types->FindById(shown) ? shown : 0;
  }
  m_type->clear();
  m_type->addItem(Qel::GetMessageText("MSG_SH_DEFAULT_BATCH_TYPE_NAME").Q(), qlonglong(0));
  for (int i = 0; i < m_types->GetCount(); ++i)
    m_type->addItem(m_types->GetAt(i)->GetName().Q(), qlonglong(m_types->GetAt(i)->GetId()));
  const int index = m_type->findData(qlonglong(m_chosenType));
  m_type->setCurrentIndex(index >= 0 ? index : 0);
}

void CNewTestBatchDialog::accept() {
  const QString typed = m_name->text().trimmed();
  // The trimmed text is compared, so spaces around a taken name do not make it a new one.
  if (m_existing.contains(typed)) {
    Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_BATCH_NAME_ALREADY_EXISTS"), Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {},
                     this);
    m_name->setFocus();
    return;
  }
  m_chosenName = typed.isEmpty() ? MakeDefaultTestBatchName(
                                       Qel::GetMessageText("MSG_SH_DEFAULT_TEST_BATCH_NAME_PREFIX").Q(), m_existing)
                                 : typed;
  m_chosenDescription = m_description->text().trimmed();
  const qlonglong id = m_type->currentData().toLongLong();
  // The type is looked up once more, so the caller is not given the id of one that no longer
  // exists.
  m_chosenType = id > 0 && m_types->FindById(id) ? id : 0;
  Qel::CSetup<int>(m_section, "LastSelectedBatchTypeId", 0).Set(int(m_chosenType));
  QDialog::accept();
}
