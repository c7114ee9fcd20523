// The exception-task dialogs: the comment a task is sent with, the choice of an existing exception task, and the
// list where tasks are marked for deletion and their comments edited, each driven as a user would through its own
// modal loop.

#include "Dialogs/Server/ExceptionTaskDialogs.h"
#include "ModalAnswer.h"
#include "QelError.h"
#include "QelMessage.h"
#include "TestSupport.h"
#include "WexApp.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

namespace {

// Searches all descendants for the widget whose "ctrlId" property equals the id and returns null
// when there is none. A widget without that property reads as 0, so the helper cannot be used to
// look up id 0.
QWidget* ExceptionDlgControl(QWidget* dialog, int id) {
  for (QWidget* child : dialog->findChildren<QWidget*>())
    if (child->property("ctrlId").toInt() == id) return child;
  return nullptr;
}

// Presses a button as a user could: a disabled one fails the test instead of being clicked. A
// fatal assertion here returns from this helper alone, so the calling callback still runs its next
// statement.
void ExceptionDlgClick(QWidget* dialog, int id) {
  // The cast gives null both for a missing control and for one that is not a push button, so the
  // next assertion covers both.
  auto* button = qobject_cast<QPushButton*>(ExceptionDlgControl(dialog, id));
  ASSERT_NE(button, nullptr) << id;
  ASSERT_TRUE(button->isEnabled()) << id;
  button->click();
}

// Writes each row as the task index kept in Qt::UserRole, a colon and the row's text, for example
// "1:Unreadable date". The index shows which task a row stands for after rows above it have gone.
// Without a list the result is empty, so a comparison fails rather than crashes.
QStringList ExceptionDlgRows(QWidget* dialog) {
  auto* list = qobject_cast<QListWidget*>(ExceptionDlgControl(dialog, 2151));
  QStringList rows;
  for (int i = 0; list && i < list->count(); ++i)
    rows << QStringLiteral("%1:%2").arg(list->item(i)->data(Qt::UserRole).toInt()).arg(list->item(i)->text());
  return rows;
}

// Changes the current row and nothing else; the tests call UpdateControls themselves before they
// rely on a button's state.
void ExceptionDlgSelect(QWidget* dialog, int row) {
  auto* list = qobject_cast<QListWidget*>(ExceptionDlgControl(dialog, 2151));
  ASSERT_NE(list, nullptr);
  list->setCurrentRow(row);
}

// The order matters: the tests name these tasks by their indexes 0, 1 and 2.
CExceptionTaskEntries ExceptionDlgTasks() {
  CExceptionTaskEntries tasks;
  for (const char* comment : {"Torn page", "Unreadable date", "Wrong batch"}) tasks.Add({comment});
  return tasks;
}

}  // namespace

TEST(ExceptionTaskDialogs, TheCommentIsAskedWithTheCallersCaptionAndComesBackTrimmedOnlyOnOk) {
  struct Case {
    bool ok;
    const char* typed;
    const char* result;
  };
  // With OK the typed text comes back without its outer blanks and tab; with Cancel the initial
  // "Was here" comes back and the typed text is lost.
  for (const Case& c : {Case{true, "  Smudged stamp \t", "Smudged stamp"}, Case{false, "Ignored", "Was here"}}) {
    CSendTaskDlg dialog("Send to Exceptions", "Was here", nullptr);
    QString caption, shown;
    // The callback runs while DoModal is blocked, so the caption and the initial text are copied
    // out for comparison after the loop ends. Button 1 is OK and button 2 is Cancel, as the
    // results expected from DoModal show.
    QvTest::CModalAnswer answer("IDD_SH_SEND_TO_EXCEPTIONS", [&](QWidget* window) {
      caption = window->windowTitle();
      auto* edit = qobject_cast<QLineEdit*>(ExceptionDlgControl(window, CSendTaskDlg::IDC_COMMENT));
      ASSERT_NE(edit, nullptr);
      shown = edit->text();
      edit->setText(c.typed);
      ExceptionDlgClick(window, c.ok ? 1 : 2);
    });
    EXPECT_EQ(dialog.DoModal(), c.ok ? Qel::IDOK : Qel::IDCANCEL);
    EXPECT_EQ(answer.Answered(), 1);
    EXPECT_EQ(caption, "Send to Exceptions");
    EXPECT_EQ(shown, "Was here");
    EXPECT_EQ(dialog.GetComment(), c.result) << c.ok;
  }
}

// The label stands with its field, at the size the dialog opens at and grown by the user; a reason the send gives is
// said under the field, the dialog as wide as it was.
TEST(ExceptionTaskDialogs, TheCommentsLabelSitsBesideItsFieldAtAnySizeAndAReasonShowsUnderIt) {
  struct Case {
    const char* name;
    QSize grownBy;
    bool refused;
  };
  for (const Case& c : {Case{"as it opens", {}, false}, Case{"grown", {300, 220}, false},
                        Case{"as it opens, refused", {}, true}, Case{"grown, refused", {300, 220}, true}}) {
    SCOPED_TRACE(c.name);
    CSendTaskDlg dialog("Send to Exceptions", "Torn page", nullptr);
    // This send fails whenever it is tried. It is reached through OK, so the cases that are not
    // refused never run it.
    dialog.SetSend(
        [] { Qel::ThrowError(Qel::CError("ERR_EN_NO_SUCH_QUEUE").Param(Qel::CUnicodeString::FromInt(1000))); });
    QvTest::CModalAnswer answer("IDD_SH_SEND_TO_EXCEPTIONS", [&](QWidget* window) {
      window->resize(window->size() + c.grownBy);
      // Taken after the resize and before OK, so that a note widening the dialog would show as a
      // difference.
      const int width = window->width();
      if (c.refused) ExceptionDlgClick(window, 1);
      // Lays the controls out at once; otherwise the geometries read below could date from before
      // the resize or before the note appeared.
      window->layout()->activate();
      QWidget* field = ExceptionDlgControl(window, CSendTaskDlg::IDC_COMMENT);
      auto* label = window->findChild<QLabel*>(QStringLiteral("label2056"));
      auto* note = window->findChild<QLabel*>(QStringLiteral("sendNote"));
      ASSERT_TRUE(field && label && note);
      const QRect f = field->geometry(), l = label->geometry(), n = note->geometry();
      // Beside it, on its line, with no more room between them than the layout's spacing.
      EXPECT_LT(l.right(), f.left());
      // The allowance follows the layout: with a spacing of 6 the gap may be at most 14 pixels.
      EXPECT_LE(f.left() - l.right(), 2 * window->layout()->spacing() + 2)
          << "label " << l.right() << ", field " << f.left();
      EXPECT_LE(std::abs(l.center().y() - f.center().y()), 2)
          << "label " << l.center().y() << ", field " << f.center().y();
      // The field takes the width the user gave.
      EXPECT_GE(f.right(), window->width() - window->layout()->contentsMargins().right() - 2);
      EXPECT_EQ(window->width(), width);
      EXPECT_EQ(note->isVisible(), c.refused);
      if (c.refused) {
        EXPECT_EQ(note->text(), Qel::CMessage("ERR_EN_NO_SUCH_QUEUE", Qel::CUnicodeString::FromInt(1000)).Q());
        // The note must start below the field's last pixel row, and the next check holds it to the
        // same allowance as the label.
        EXPECT_GT(n.top(), f.bottom());
        EXPECT_LE(n.top() - f.bottom(), 2 * window->layout()->spacing() + 2);
      }
      // A refused send leaves the dialog open, so Cancel is still there to end it. That is why all
      // four cases expect IDCANCEL.
      ExceptionDlgClick(window, 2);
    });
    EXPECT_EQ(dialog.DoModal(), Qel::IDCANCEL);
    EXPECT_EQ(answer.Answered(), 1);
  }
}

TEST(ExceptionTaskDialogs, AnExistingTaskIsChosenByItsRowOnlyOnceOneIsSelected) {
  const CExceptionTaskEntries tasks = ExceptionDlgTasks();
  for (const bool ok : {true, false}) {
    CAddToExceptionsDlg dialog(&tasks, nullptr);
    QStringList rows;
    bool okBeforeSelection = true;
    QvTest::CModalAnswer answer("IDD_SH_ADD_TO_EXCEPTIONS", [&](QWidget* window) {
      rows = ExceptionDlgRows(window);
      // Settles the enabled states before OK is read; the second call, after the selection, is
      // what lets the click helper find OK enabled.
      dialog.UpdateControls();
      okBeforeSelection = ExceptionDlgControl(window, 1)->isEnabled();
      ExceptionDlgSelect(window, 1);
      dialog.UpdateControls();
      ExceptionDlgClick(window, ok ? 1 : 2);
    });
    dialog.DoModal();
    EXPECT_EQ(rows, QStringList({"0:Torn page", "1:Unreadable date", "2:Wrong batch"}));
    EXPECT_FALSE(okBeforeSelection);
    // Row 1 was selected in both runs, yet after Cancel the index is -1: a selection counts only
    // when confirmed.
    EXPECT_EQ(dialog.GetChosenIndex(), ok ? 1 : -1);
  }
  // With no tasks there is no row to select, so OK stays disabled and Cancel is the way out.
  const CExceptionTaskEntries none;
  CAddToExceptionsDlg empty(&none, nullptr);
  QvTest::CModalAnswer answer("IDD_SH_ADD_TO_EXCEPTIONS", [&](QWidget* window) {
    empty.UpdateControls();
    EXPECT_FALSE(ExceptionDlgControl(window, 1)->isEnabled());
    ExceptionDlgClick(window, 2);
  });
  EXPECT_EQ(empty.DoModal(), Qel::IDCANCEL);
  EXPECT_EQ(empty.GetChosenIndex(), -1);
}

TEST(ExceptionTaskDialogs, DeletingMarksTheTaskAndEditingActsOnTheSameTaskWhereverItsRowIs) {
  const CExceptionTaskEntries tasks = ExceptionDlgTasks();
  // Stands in for the confirmation boxes: it hands out the answers pushed beforehand and records
  // the texts shown.
  QvTest::CScriptedMessages messages;
  CViewExceptionsTasksDlg dialog(&tasks, nullptr);
  QStringList before, afterEdits, afterDelete;
  bool commandsWithoutSelection = true;
  QvTest::CModalAnswer answer("IDD_SH_VIEW_EXCEPTIONS_TASKS", [&](QWidget* window) {
    before = ExceptionDlgRows(window);
    dialog.UpdateControls();
    // True if either button is enabled, so a single flag checks both.
    commandsWithoutSelection = ExceptionDlgControl(window, CViewExceptionsTasksDlg::IDC_DELETE_TASK)->isEnabled() ||
                               ExceptionDlgControl(window, CViewExceptionsTasksDlg::IDC_EDIT_COMMENT)->isEnabled();
    // The first task goes; No keeps it, Yes marks it.
    ExceptionDlgSelect(window, 0);
    dialog.UpdateControls();
    // The answer has to be waiting before the click, because the confirmation is asked and
    // answered during it.
    messages.Handler().PushAnswer(Qel::IDNO);
    ExceptionDlgClick(window, CViewExceptionsTasksDlg::IDC_DELETE_TASK);
    EXPECT_EQ(ExceptionDlgRows(window).size(), 3);
    // After Yes the row of task 0 disappears and the list holds tasks 1 and 2, so row and task
    // index no longer agree: row 1 is now task 2.
    messages.Handler().PushAnswer(Qel::IDYES);
    ExceptionDlgClick(window, CViewExceptionsTasksDlg::IDC_DELETE_TASK);
    // The last task's comment is edited twice, now on the second row; a cancelled edit changes nothing.
    struct Edit {
      const char* typed;
      bool ok;
    };
    for (const Edit& e : {Edit{"Date smeared", true}, Edit{"Never kept", false}, Edit{"Date smeared twice", true}}) {
      ExceptionDlgSelect(window, 1);
      dialog.UpdateControls();
      // Must exist before the edit button is clicked, since that click runs the nested dialog and
      // returns once it has closed. It lives for one pass, so each edit has its own count of
      // answers.
      QvTest::CModalAnswer edit("IDD_SH_SEND_TO_EXCEPTIONS", [&](QWidget* nested) {
        EXPECT_EQ(nested->windowTitle(), Qel::GetMessageText("MSG_SH_ENTER_NEW_COMMENT_PROMPT").Q());
        qobject_cast<QLineEdit*>(ExceptionDlgControl(nested, CSendTaskDlg::IDC_COMMENT))->setText(e.typed);
        ExceptionDlgClick(nested, e.ok ? 1 : 2);
      });
      ExceptionDlgClick(window, CViewExceptionsTasksDlg::IDC_EDIT_COMMENT);
      EXPECT_EQ(edit.Answered(), 1);
    }
    afterEdits = ExceptionDlgRows(window);
    auto* list = qobject_cast<QListWidget*>(ExceptionDlgControl(window, 2151));
    EXPECT_EQ(list->currentRow(), 1) << "the edited row stays selected";
    // Deleting the edited row marks the task it was edited for.
    messages.Handler().PushAnswer(Qel::IDYES);
    // Nothing is selected again here: the deletion relies on row 1 still being current after the
    // last edit. It must mark task 2, not task 1.
    ExceptionDlgClick(window, CViewExceptionsTasksDlg::IDC_DELETE_TASK);
    afterDelete = ExceptionDlgRows(window);
    ExceptionDlgClick(window, 1);
  });
  EXPECT_EQ(dialog.DoModal(), Qel::IDOK);
  EXPECT_EQ(before, QStringList({"0:Torn page", "1:Unreadable date", "2:Wrong batch"}));
  EXPECT_FALSE(commandsWithoutSelection);
  // Three deletions were asked about, answered No, Yes and Yes; the edits add no message. The
  // assertion is fatal because the first record is read next.
  ASSERT_EQ(messages.Records().size(), 3u);
  EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("MSG_SH_DELETE_TASK_CONFIRM"));
  EXPECT_EQ(afterEdits, QStringList({"1:Unreadable date", "2:Date smeared twice"}));
  EXPECT_EQ(afterDelete, QStringList({"1:Unreadable date"}));
  EXPECT_TRUE(dialog.IsDeleted(0));
  EXPECT_FALSE(dialog.IsDeleted(1));
  EXPECT_TRUE(dialog.IsDeleted(2));
  // Comments can still be read for tasks marked as deleted, including the edited text of task 2.
  EXPECT_EQ(dialog.GetComment(0), "Torn page");
  EXPECT_EQ(dialog.GetComment(1), "Unreadable date");
  EXPECT_EQ(dialog.GetComment(2), "Date smeared twice");
  // The caller's tasks are never touched by the dialog.
  EXPECT_EQ(tasks[2].comment, "Wrong batch");
}

}  // namespace QV_FILE_NS
