#pragma once
// The choice of where work goes on the processing server: a stage, and, for a new task, its priority, its queue
// and a comment.

#include "QelString.h"
#include "WexWindow.h"

#include <QDialog>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;

class CCreateTaskDlg : public QDialog {
  Q_OBJECT
public:
  // stages: the stages the project has queues for (offered in that order). batchType: the batch's type or 0 (every
  // stage takes every type here); the
  // import flag starts at the recognition stage and sends whole batches, so it offers no task of their own.
  CCreateTaskDlg(const Qel::CUnicodeString& caption, Wex::HWND owner, int64_t batchType,
                 const Qel::CUnicodeString& comment, bool import, const std::vector<int>& stages);

  int GetStage() const;
  // -1: none.
  int GetPriority() const;
  // -1: none.
  int GetQueueId() const;
  bool GetSendToQueue() const;
  Qel::CUnicodeString GetComment() const;

  QComboBox* StageBox() const { return m_stage; }
  QComboBox* PriorityBox() const { return m_priority; }
  QComboBox* QueueBox() const { return m_queue; }
  QCheckBox* SendToQueueBox() const { return m_sendToQueue; }
  QLineEdit* CommentEdit() const { return m_comment; }

private:
  void UpdateTaskFields();

  bool m_import;
  QComboBox* m_stage = nullptr;
  QComboBox* m_priority = nullptr;
  QComboBox* m_queue = nullptr;
  QCheckBox* m_sendToQueue = nullptr;
  QLineEdit* m_comment = nullptr;
};
