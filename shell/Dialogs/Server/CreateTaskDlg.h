#pragma once
// The choice of where work goes on the processing server: a stage, and, for a new task, its priority, its queue,
// the user it waits for and a comment.

#include "EngineServer.h"
#include "QelString.h"
#include "WexWindow.h"

#include <QDialog>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// The users the server offers for a task at the stage; raises what the server call raised.
using TQueueUsersSource = std::function<std::vector<FormsController::CServerUserEntry>(int stage)>;

class CCreateTaskDlg : public QDialog {
  Q_OBJECT
public:
  // stages: the stages the project has queues for (offered in that order). batchType: the batch's type or 0 (every
  // stage takes every type here); the
  // import flag starts at the recognition stage and sends whole batches, so it offers no task of their own.
  // queueUsers: where the user list of the chosen stage comes from (none: any user only). Only the stages given are
  // offered (work goes only where the project has a queue), and priorities up to maxPriority.
  CCreateTaskDlg(const Qel::CUnicodeString& caption, Wex::HWND owner, int64_t batchType,
                 const Qel::CUnicodeString& comment, bool import, const std::vector<int>& stages,
                 TQueueUsersSource queueUsers = {}, int maxPriority = 4);

  int GetStage() const;
  // -1: none.
  int GetPriority() const;
  // -1: none.
  int GetQueueId() const;
  bool GetSendToQueue() const;
  // -1: any user.
  int64_t GetUserId() const;
  Qel::CUnicodeString GetComment() const;
  // What OK does before the dialog closes (the server call that sends the work, made of what the dialog shows): while
  // it fails the dialog stays up as it is and says why under its fields.
  void SetSend(std::function<void()> send) { m_send = std::move(send); }
  void accept() override;

  QComboBox* StageBox() const { return m_stage; }
  QComboBox* PriorityBox() const { return m_priority; }
  QComboBox* QueueBox() const { return m_queue; }
  QCheckBox* SendToQueueBox() const { return m_sendToQueue; }
  QLineEdit* CommentEdit() const { return m_comment; }
  QComboBox* UserBox() const { return m_user; }
  // Why the user list holds only "any user" now (the server did not answer ...); hidden when it is complete.
  QLabel* UserNote() const { return m_userNote; }
  // Why the work was not sent at the last OK; hidden until a sending failed.
  QLabel* SendNote() const { return m_sendNote; }

private:
  void UpdateTaskFields();
  // The users of the chosen stage, keeping the chosen user when the stage offers it too.
  void FillUsers();

  bool m_import;
  QComboBox* m_stage = nullptr;
  QComboBox* m_priority = nullptr;
  QComboBox* m_queue = nullptr;
  QCheckBox* m_sendToQueue = nullptr;
  QLineEdit* m_comment = nullptr;
  QComboBox* m_user = nullptr;
  QLabel* m_userNote = nullptr;
  QLabel* m_sendNote = nullptr;
  TQueueUsersSource m_queueUsers;
  std::function<void()> m_send;
};
