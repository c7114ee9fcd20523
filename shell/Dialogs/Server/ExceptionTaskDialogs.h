#pragma once
// The small dialogs of exception tasks: a comment for work sent to the exceptions queue, the choice of one of the
// existing exception tasks, and the list where exception tasks are marked for deletion and their comments edited.
// The dialogs only collect: the caller acts on the tasks after OK, or at OK when it gave the send dialog its send.

#include "WexDialog.h"

#include "QelContainers.h"
#include "QelString.h"

#include <functional>
#include <vector>

class QLabel;

// An exception task as these dialogs show it: its comment.
struct CExceptionTaskEntry {
  Qel::CUnicodeString comment;
};
using CExceptionTaskEntries = Qel::CArray<CExceptionTaskEntry>;

class CSendTaskDlg : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_COMMENT = 2056 };

  CSendTaskDlg(const Qel::CUnicodeString& caption, const Qel::CUnicodeString& comment, Wex::HWND parent);
  int DoModal() { return CDialog::DoModal(m_parent); }
  Qel::CUnicodeString GetComment() const { return m_comment; }
  // What OK does before the dialog closes (the server call that sends the task, with GetComment as typed): while it
  // fails the dialog stays up with the comment and says why under it.
  void SetSend(std::function<void()> send) { m_send = std::move(send); }

  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void OnOK() override;

private:
  Qel::CUnicodeString m_caption;
  Qel::CUnicodeString m_comment;
  Wex::HWND m_parent;
  std::function<void()> m_send;
  QLabel* m_sendNote = nullptr;
};

class CAddToExceptionsDlg : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_TASKS = 2151 };

  CAddToExceptionsDlg(const CExceptionTaskEntries* tasks, Wex::HWND parent);
  int DoModal() { return CDialog::DoModal(m_parent); }
  // -1 until a task is chosen with OK.
  int GetChosenIndex() const { return m_chosen; }

  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;

private:
  const CExceptionTaskEntries* m_tasks;
  int m_chosen = -1;
  Wex::HWND m_parent;
};

class CViewExceptionsTasksDlg : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_TASKS = 2151, IDC_DELETE_TASK = 40993, IDC_EDIT_COMMENT = 40994 };

  CViewExceptionsTasksDlg(const CExceptionTaskEntries* tasks, Wex::HWND parent);
  int DoModal() { return CDialog::DoModal(m_parent); }
  // By the task's index in the caller's array.
  bool IsDeleted(int index) const { return m_deleted[index] != 0; }
  Qel::CUnicodeString GetComment(int index) const { return m_comments[index]; }

  bool OnInitDialog() override;
  void DoUpdateUI() override;
  void OnDeleteTask();
  void OnEditComment();

private:
  // The list's selected row, or an internal error without one (the buttons are disabled then).
  int SelectedRow() const;

  const CExceptionTaskEntries* m_tasks;
  Qel::CArray<Qel::CUnicodeString> m_comments;
  // One per task; char rather than bool, whose vector hands out no references to its elements.
  Qel::CArray<char> m_deleted;
  Wex::HWND m_parent;
};

// The two exception-task dialogs run over the comments of the caller's tasks. Choosing: true with the chosen index
// after OK. Reviewing: true after OK, with a deletion flag per task and the comments as edited.
bool ChooseExceptionTaskDialog(const std::vector<Qel::CUnicodeString>& comments, Wex::HWND parent, int& index);
bool ReviewExceptionTasksDialog(std::vector<Qel::CUnicodeString>& comments, std::vector<char>& deleted,
                                Wex::HWND parent);
