#include "Dialogs/Server/CreateTaskDlg.h"

#include "Dialogs/Server/SendFromDialog.h"
#include "Services/ObjectTexts.h"
#include "QelMessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QIcon>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace {
// Recognition: work sent there is read first and needs no task of the user's making.
constexpr int kRecognitionStage = 200;
constexpr int kExceptionsStage = 1000;

QString StageText(int stage) {
  const QString name = GetQueueStageName(stage).Q();
  return name.isEmpty() ? QString::number(stage) : name;
}
}  // namespace

CCreateTaskDlg::CCreateTaskDlg(const Qel::CUnicodeString& caption, Wex::HWND owner, int64_t,
                               const Qel::CUnicodeString& comment, bool import, const std::vector<int>& stages,
                               TQueueUsersSource queueUsers, int maxPriority)
    : QDialog(owner), m_import(import), m_queueUsers(std::move(queueUsers)) {
  setWindowTitle(caption.Q());
  setObjectName(QStringLiteral("createTaskDialog"));
  auto* form = new QFormLayout(this);

  m_stage = new QComboBox(this);
  // A stage without a queue of the project's takes no work: the server would refuse it.
  for (int stage : stages) m_stage->addItem(StageText(stage), stage);
  // Work sent on goes to the first stage of the workflow it may reach; the exceptions, where work waits for a person
  // to look at it, are chosen only when nothing else is offered, never by a confirming Enter.
  int initial = import ? m_stage->findData(kRecognitionStage) : -1;
  for (int i = 0; initial < 0 && !import && i < m_stage->count(); ++i)
    if (m_stage->itemData(i).toInt() != kExceptionsStage) initial = i;
  m_stage->setCurrentIndex(initial < 0 ? 0 : initial);
  form->addRow(Qel::CMessage("MSG_SH_CREATE_TASK_STAGE_LABEL").Q(), m_stage);

  m_sendToQueue = new QCheckBox(Qel::CMessage("MSG_SH_CREATE_TASK_SEND_TO_QUEUE").Q(), this);
  m_sendToQueue->setChecked(!import);
  // Whole batches go to their stage as they are: there is no task of the user's to make.
  m_sendToQueue->setVisible(!import);
  form->addRow(m_sendToQueue);

  m_priority = new QComboBox(this);
  m_priority->addItem(Qel::CMessage("MSG_SH_CREATE_TASK_NONE").Q(), -1);
  // Above normal only for those the server lets give it.
  for (int priority = 0; priority <= std::clamp(maxPriority, 0, 4); ++priority)
    m_priority->addItem(GetTaskPriorityName(priority).Q(), priority);
  form->addRow(Qel::CMessage("MSG_SH_CREATE_TASK_PRIORITY_LABEL").Q(), m_priority);

  m_queue = new QComboBox(this);
  m_queue->addItem(Qel::CMessage("MSG_SH_CREATE_TASK_NONE").Q(), -1);
  for (int stage : stages) m_queue->addItem(StageText(stage), stage);
  form->addRow(Qel::CMessage("MSG_SH_CREATE_TASK_QUEUE_LABEL").Q(), m_queue);

  m_user = new QComboBox(this);
  form->addRow(Qel::CMessage("MSG_SH_CREATE_TASK_USER_LABEL").Q(), m_user);
  m_userNote = new QLabel(this);
  m_userNote->setWordWrap(true);
  m_userNote->hide();
  form->addRow(m_userNote);

  m_comment = new QLineEdit(comment.Q(), this);
  form->addRow(Qel::CMessage("MSG_SH_CREATE_TASK_COMMENT_LABEL").Q(), m_comment);

  m_sendNote = new QLabel(this);
  m_sendNote->setObjectName(QStringLiteral("sendNote"));
  m_sendNote->setWordWrap(true);
  m_sendNote->hide();
  form->addRow(m_sendNote);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // Words only, as in the message boxes: without a desktop theme Qt puts its own old images on them.
  for (QAbstractButton* button : buttons->buttons()) button->setIcon(QIcon());
  // A project without queues takes no work anywhere.
  buttons->button(QDialogButtonBox::Ok)->setEnabled(m_stage->count() > 0);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);

  // Whole batches take no values of a task of the user's.
  if (import)
    for (QWidget* field : {static_cast<QWidget*>(m_priority), static_cast<QWidget*>(m_queue),
                           static_cast<QWidget*>(m_user), static_cast<QWidget*>(m_comment)})
      form->setRowVisible(field, false);

  FillUsers();
  connect(m_stage, &QComboBox::currentIndexChanged, this, [this] {
    FillUsers();
    UpdateTaskFields();
  });
  connect(m_sendToQueue, &QCheckBox::toggled, this, [this] { UpdateTaskFields(); });
  UpdateTaskFields();
}

void CCreateTaskDlg::UpdateTaskFields() {
  // A task's own values count only when a task of the user's is made.
  const bool task = !m_import && m_sendToQueue->isChecked() && GetStage() != kRecognitionStage;
  m_priority->setEnabled(task);
  m_queue->setEnabled(task);
  m_user->setEnabled(task);
  m_comment->setEnabled(task);
  m_sendToQueue->setEnabled(GetStage() != kRecognitionStage);
}

void CCreateTaskDlg::FillUsers() {
  const qlonglong chosen = m_user->count() ? m_user->currentData().toLongLong() : -1;
  m_user->clear();
  m_user->addItem(Qel::CMessage("MSG_SH_ANY_USER").Q(), qlonglong(-1));
  m_userNote->hide();
  m_userNote->clear();
  // Whole batches make no task of the user's, so nobody is asked.
  if (!m_import && m_queueUsers) {
    try {
      for (const FormsController::CServerUserEntry& user : m_queueUsers(GetStage()))
        m_user->addItem(user.Name.Q(), qlonglong(user.Id));
    } catch (const Qel::CError& e) {
      // The task can still wait for any user: the dialog says why nobody else is offered and stays usable.
      m_userNote->setText(e.GetMessageText().Q());
      m_userNote->show();
    }
  }
  const int again = m_user->findData(chosen);
  m_user->setCurrentIndex(again < 0 ? 0 : again);
}

void CCreateTaskDlg::accept() {
  if (m_send && !SendFromDialog(m_send, m_sendNote)) return;
  QDialog::accept();
}

int CCreateTaskDlg::GetStage() const { return m_stage->currentData().toInt(); }
int CCreateTaskDlg::GetPriority() const { return m_priority->currentData().toInt(); }
int CCreateTaskDlg::GetQueueId() const { return m_queue->currentData().toInt(); }
bool CCreateTaskDlg::GetSendToQueue() const { return !m_import && m_sendToQueue->isChecked(); }
int64_t CCreateTaskDlg::GetUserId() const { return m_user->currentData().toLongLong(); }
Qel::CUnicodeString CCreateTaskDlg::GetComment() const { return m_comment->text(); }
