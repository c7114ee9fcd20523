/*
 * Lists the project's test batches, preselects the one remembered for the definition, and hands
 * back the chosen one. The constructor works out the settings key and fills the list; accept
 * checks the choice against the live batches, and only then stores its index and closes. Both use
 * the same section and name, so what accept writes is what the next dialog reads.
 */
#include "Dialogs/ChooseTestBatchDialog.h"

#include "QelError.h"
#include "QelMessage.h"
#include "QelSetup.h"

#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

using namespace FormsController;

namespace {

// A settings key part: letters, digits and a few marks; anything else (or an over-long part) is named by its hash.
QString TestBatchKeyPart(const QString& text) {
  // Backslash isn't in the set because it separates section levels: "Form_1" is kept, while "A\B"
  // becomes 40 hex digits of SHA-1. Changing the set or the length limit orphans choices already
  // stored.
  static const QRegularExpression plain("^[A-Za-z0-9_.{}-]{1,80}$");
  if (plain.match(text).hasMatch()) return text;
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

}  // namespace

Qel::CUnicodeString CChooseTestBatchDialog::SettingsSection(IProject* project) {
  if (!project) Qel::GenerateInternalError();
  return Qel::CUnicodeString(QString::fromLatin1(kSettingsSection) + "\\" +
                             TestBatchKeyPart(project->GetIdentifier().Q()));
}

Qel::CUnicodeString CChooseTestBatchDialog::SettingsName(const Qel::CUnicodeString& valueName) {
  return Qel::CUnicodeString(TestBatchKeyPart(valueName.Q()));
}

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
  m_list = new QListWidget(this);
  m_list->setObjectName("testBatchList");
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  m_ok = buttons->button(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(m_list, 1);
  layout->addWidget(buttons);
  for (int i = 0; i < m_batches->GetCount(); ++i) {
    const Qel::CPtr<IBatch> batch = m_batches->GetAt(i);
    auto* item = new QListWidgetItem(batch ? batch->GetName().Q() : QString(), m_list);
    // The row keeps its batch index, which accept uses to fetch the batch again.
    item->setData(Qt::UserRole, i);
  }
  // The stored index is only a hint: one outside the list chooses the first batch.
  int remembered = Qel::CSetup<int>(m_section, m_name, 0).Get();
  // With 3 batches a stored 5 or -1 becomes 0; with no batches nothing is selected and OK stays
  // disabled.
  if (remembered < 0 || remembered >= m_list->count()) remembered = 0;
  if (m_list->count() > 0) m_list->setCurrentRow(remembered);
  const auto updateOk = [this] { m_ok->setEnabled(m_list->currentItem() != nullptr); };
  connect(m_list, &QListWidget::currentItemChanged, this, updateOk);
  connect(m_list, &QListWidget::itemDoubleClicked, this, [this] {
    if (m_list->currentItem()) accept();
  });
  // The first row was selected before the signal was connected, so the button's state is set once
  // by hand.
  updateOk();
  resize(340, 360);
}

// Reached from OK and from a double click, so the selection is tested here too.
void CChooseTestBatchDialog::accept() {
  QListWidgetItem* item = m_list->currentItem();
  if (!item) return;
  const int index = item->data(Qt::UserRole).toInt();
  // The batches may have changed while the dialog was open: the chosen one must still be there.
  const Qel::CPtr<IBatch> batch = index < m_batches->GetCount() ? m_batches->GetAt(index) : nullptr;
  // The index alone isn't enough: after a deletion another batch can stand at the same position,
  // so the name must match the row's text as well. On a mismatch the dialog stays open for another
  // choice.
  if (!batch || batch->GetName().Q() != item->text()) {
    Qel::MessageBoxW(Qel::CMessage("MSG_SH_TEST_BATCH_DELETED", item->text()), Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {},
                     this);
    return;
  }
  m_batch = batch;
  // Stored only after the check, so a refused or cancelled choice leaves the remembered one as it
  // was.
  Qel::CSetup<int>(m_section, m_name, 0).Set(index);
  QDialog::accept();
}
