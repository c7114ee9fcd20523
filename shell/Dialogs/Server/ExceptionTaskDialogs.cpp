/*
 * Three modal dialogs over exception tasks, and the two functions that run the choosing and
 * reviewing ones on a caller's comment strings. Each list row carries the index of its task in the
 * caller's array, and results are kept by that index, so removing or rebuilding rows does not
 * shift them. The review dialog works on its own copies of the comments and its own deletion
 * flags, which reach the caller's vectors only after OK. To edit one comment it runs the comment
 * dialog without a send callback.
 */
#include "Dialogs/Server/ExceptionTaskDialogs.h"

#include "Dialogs/Server/SendFromDialog.h"
#include "QelMessage.h"

#include <QBoxLayout>
#include <QLabel>
#include <QListWidget>

using namespace Wex;

namespace {

QListWidget* ExceptionTaskList(CDialog& dialog, UINT id) {
  auto* list = qobject_cast<QListWidget*>(dialog.GetDlgItem(id));
  if (!list) Qel::GenerateInternalError();
  return list;
}

// The task's index in the caller's array rides on its row, so that rows may go and come back in other places.
QListWidgetItem* ExceptionTaskRow(const Qel::CUnicodeString& comment, int index) {
  auto* item = new QListWidgetItem(comment.Q());
  item->setData(Qt::UserRole, qlonglong(index));
  return item;
}

// A list can have a current item that is not selected, so both are asked; the handlers then work
// on the current row.
bool ExceptionTaskRowSelected(QListWidget* list) { return list->currentItem() && list->currentItem()->isSelected(); }

}  // namespace

// ---------------------------------------------------------------------------------------------- send

WEX_MESSAGE_MAP(CSendTaskDlg, CDialog, {})

CSendTaskDlg::CSendTaskDlg(const Qel::CUnicodeString& caption, const Qel::CUnicodeString& comment, HWND parent)
    : CDialog("IDD_SH_SEND_TO_EXCEPTIONS"), m_caption(caption), m_comment(comment), m_parent(parent) {}

bool CSendTaskDlg::OnInitDialog() {
  SetWindowText(m_caption);
  // Right under the comment's row: the room a grown dialog gains lies below it, above the buttons.
  auto* layout = qobject_cast<QBoxLayout*>(GetSafeHwnd()->layout());
  QWidget* comment = GetDlgItem(IDC_COMMENT);
  int row = -1;
  // Looks for the dialog layout's item whose inner layout holds the comment control and stops at
  // the first hit. Found at item 1, for example, the note goes in at 2.
  for (int i = 0; layout && comment && row < 0 && i < layout->count(); ++i)
    if (QLayout* inner = layout->itemAt(i)->layout(); inner && inner->indexOf(comment) >= 0) row = i;
  // Without a box layout or a comment control the loop body never runs and row stays -1, so this
  // check also covers a null layout for the insertion below.
  if (row < 0) Qel::GenerateInternalError();
  m_sendNote = new QLabel(GetSafeHwnd());
  m_sendNote->setObjectName(QStringLiteral("sendNote"));
  m_sendNote->setWordWrap(true);
  m_sendNote->hide();
  layout->insertWidget(row + 1, m_sendNote);
  return CDialog::OnInitDialog();
}

// Without a callback the base class handles OK. With one, the dialog closes itself, and only once
// the callback has gone through.
void CSendTaskDlg::OnOK() {
  if (!m_send) {
    CDialog::OnOK();
    return;
  }
  // Saving has to come before sending: the callback reads the comment through GetComment, which
  // would otherwise still return the old text.
  if (!ValidateData() || !SaveData()) return;
  if (SendFromDialog(m_send, m_sendNote)) CloseDialog(Qel::IDOK);
}

// Serves both directions. Loading carries m_comment to the edit; saving brings the typed text back
// and trims it before it is kept. The local copy keeps m_comment unchanged in a pass that does not
// save.
void CSendTaskDlg::DoDataExchange(CDataExchange& dx) {
  Qel::CUnicodeString text = m_comment;
  dx.Text(IDC_COMMENT, text);
  if (!dx.IsSaving()) return;
  text.Trim();
  m_comment = text;
}

// ---------------------------------------------------------------------------------------------- add to

WEX_MESSAGE_MAP(CAddToExceptionsDlg, CDialog, {})

CAddToExceptionsDlg::CAddToExceptionsDlg(const CExceptionTaskEntries* tasks, HWND parent)
    : CDialog("IDD_SH_ADD_TO_EXCEPTIONS"), m_tasks(tasks), m_parent(parent) {
  // Only the pointer is kept, so the caller's array has to live at least until OnInitDialog has
  // filled the list.
  if (!m_tasks) Qel::GenerateInternalError();
}

bool CAddToExceptionsDlg::OnInitDialog() {
  QListWidget* list = ExceptionTaskList(*this, IDC_TASKS);
  for (int i = 0; i < m_tasks->GetSize(); ++i) list->addItem(ExceptionTaskRow((*m_tasks)[i].comment, i));
  return CDialog::OnInitDialog();
}

// ListData works on a pointer-sized integer, so the int member goes through a local. It is written
// back only when saving, which leaves -1 in place until then.
void CAddToExceptionsDlg::DoDataExchange(CDataExchange& dx) {
  std::intptr_t chosen = m_chosen;
  dx.ListData(IDC_TASKS, chosen);
  if (dx.IsSaving()) m_chosen = int(chosen);
}

// OK is enabled only while a row is selected, so an empty list cannot be confirmed with the
// button.
void CAddToExceptionsDlg::DoUpdateUI() {
  if (HWND ok = GetDlgItem(Qel::IDOK)) ok->setEnabled(ExceptionTaskRowSelected(ExceptionTaskList(*this, IDC_TASKS)));
}

// ---------------------------------------------------------------------------------------------- view

WEX_MESSAGE_MAP(
    CViewExceptionsTasksDlg, CDialog,
    {MapControl(BN_CLICKED, CViewExceptionsTasksDlg::IDC_DELETE_TASK, &CViewExceptionsTasksDlg::OnDeleteTask),
     MapControl(BN_CLICKED, CViewExceptionsTasksDlg::IDC_EDIT_COMMENT, &CViewExceptionsTasksDlg::OnEditComment)})

CViewExceptionsTasksDlg::CViewExceptionsTasksDlg(const CExceptionTaskEntries* tasks, HWND parent)
    : CDialog("IDD_SH_VIEW_EXCEPTIONS_TASKS"), m_tasks(tasks), m_parent(parent) {
  if (!m_tasks) Qel::GenerateInternalError();
  // Working copies, index for index with the caller's array, where 0 means not deleted. The list
  // and the results are taken from these and not from m_tasks.
  for (int i = 0; i < m_tasks->GetSize(); ++i) {
    m_comments.Add((*m_tasks)[i].comment);
    m_deleted.Add(0);
  }
}

bool CViewExceptionsTasksDlg::OnInitDialog() {
  QListWidget* list = ExceptionTaskList(*this, IDC_TASKS);
  // Row and index agree only until the first deletion: with tasks 0, 1 and 2, deleting task 0
  // leaves row 0 carrying index 1.
  for (int i = 0; i < m_comments.GetSize(); ++i) list->addItem(ExceptionTaskRow(m_comments[i], i));
  return CDialog::OnInitDialog();
}

void CViewExceptionsTasksDlg::DoUpdateUI() {
  const bool selected = ExceptionTaskRowSelected(ExceptionTaskList(*this, IDC_TASKS));
  for (UINT id : {IDC_DELETE_TASK, IDC_EDIT_COMMENT})
    if (HWND button = GetDlgItem(id)) button->setEnabled(selected);
}

// The list is looked up directly because ExceptionTaskList takes a non-const dialog, which this
// const method cannot pass.
int CViewExceptionsTasksDlg::SelectedRow() const {
  auto* list = qobject_cast<QListWidget*>(GetDlgItem(IDC_TASKS));
  if (!list || !ExceptionTaskRowSelected(list)) Qel::GenerateInternalError();
  return list->currentRow();
}

void CViewExceptionsTasksDlg::OnDeleteTask() {
  const int row = SelectedRow();
  if (Qel::MessageBoxW(Qel::CMessage("MSG_SH_DELETE_TASK_CONFIRM"), Qel::MB_YESNO | Qel::MB_ICONQUESTION,
                       Qel::CUnicodeString(), GetSafeHwnd()) != Qel::IDYES)
    return;
  QListWidget* list = ExceptionTaskList(*this, IDC_TASKS);
  // Only marked here: the caller deletes the tasks after OK, so that Cancel deletes nothing.
  m_deleted[int(list->item(row)->data(Qt::UserRole).toLongLong())] = 1;
  // takeItem gives up the list's ownership of the item, so it is deleted here. Its index has to be
  // read before this, as it goes with the item.
  delete list->takeItem(row);
  DoUpdateUI();
}

void CViewExceptionsTasksDlg::OnEditComment() {
  const int row = SelectedRow();
  QListWidget* list = ExceptionTaskList(*this, IDC_TASKS);
  // The index is read before the row is replaced, since the new row must carry the same one.
  const int index = int(list->item(row)->data(Qt::UserRole).toLongLong());
  CSendTaskDlg dialog(Qel::CMessage("MSG_SH_ENTER_NEW_COMMENT_PROMPT"), m_comments[index], GetSafeHwnd());
  if (dialog.DoModal() != Qel::IDOK) return;
  m_comments[index] = dialog.GetComment();
  delete list->takeItem(row);
  list->insertItem(row, ExceptionTaskRow(m_comments[index], index));
  // The selection went with the old row, so the new one is made current for the buttons to stay
  // usable.
  list->setCurrentRow(row);
  DoUpdateUI();
}

// ---------------------------------------------------------------------------------------------- runs

namespace {

CExceptionTaskEntries ExceptionTaskEntriesOf(const std::vector<Qel::CUnicodeString>& comments) {
  CExceptionTaskEntries tasks;
  for (const Qel::CUnicodeString& comment : comments) tasks.Add({comment});
  return tasks;
}

}  // namespace

bool ChooseExceptionTaskDialog(const std::vector<Qel::CUnicodeString>& comments, HWND parent, int& index) {
  // Declared before the dialog and so outlives it, as the dialog holds only a pointer to this
  // array.
  const CExceptionTaskEntries tasks = ExceptionTaskEntriesOf(comments);
  CAddToExceptionsDlg dialog(&tasks, parent);
  // OK without a chosen task counts as no choice; index is then left as the caller set it.
  if (dialog.DoModal() != Qel::IDOK || dialog.GetChosenIndex() < 0) return false;
  index = dialog.GetChosenIndex();
  return true;
}

bool ReviewExceptionTasksDialog(std::vector<Qel::CUnicodeString>& comments, std::vector<char>& deleted, HWND parent) {
  const CExceptionTaskEntries tasks = ExceptionTaskEntriesOf(comments);
  CViewExceptionsTasksDlg dialog(&tasks, parent);
  if (dialog.DoModal() != Qel::IDOK) return false;
  // After Cancel both vectors stay untouched. After OK the old flags are discarded and the
  // comments keep their number and order: with the middle one of three deleted, the flags are 0,
  // 1, 0 and its comment is still there.
  deleted.assign(comments.size(), 0);
  for (int i = 0; i < int(comments.size()); ++i) {
    deleted[size_t(i)] = dialog.IsDeleted(i) ? 1 : 0;
    comments[size_t(i)] = dialog.GetComment(i);
  }
  return true;
}
