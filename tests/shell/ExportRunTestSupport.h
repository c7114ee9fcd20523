#pragma once
// What the tests of runs share: the export's question about a file that is there answered as a person would, wherever
// a run asks it (over a foreground run's window or a background task's), a run's window closed once it has ended, and
// a background export let run on from its window as a person lets it.

#include "Dialogs/Export/FileExistsDialog.h"
#include "Dialogs/Common/BackgroundProcessDialog.h"
#include "Dialogs/Common/ProcessDialog.h"
#include "QelMessage.h"
#include "WexApp.h"
#include "WexWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

namespace ExportTest {

// Answers each question as it opens with the next of the buttons given (0: closes it with the close box), ticking
// "for the rest of the run" first when asked to; keeps the texts of the questions.
class CFileExistsAnswers {
public:
  explicit CFileExistsAnswers(std::vector<Wex::UINT> buttons, bool applyToAll = false)
      : m_buttons(std::move(buttons)), m_applyToAll(applyToAll) {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      QWidget* window = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("IDD_SH_EXPORT_FILE_EXISTS") && w->isVisible()) window = w;
      if (!window || window == m_answered || asked.size() >= int(m_buttons.size())) return;
      m_answered = window;
      asked << window->findChild<QLabel*>("questionText")->text();
      const Wex::UINT button = m_buttons[size_t(asked.size() - 1)];
      if (button == 0) {
        window->close();
        return;
      }
      if (m_applyToAll)
        for (QCheckBox* box : window->findChildren<QCheckBox*>())
          if (box->property("ctrlId").toUInt() == CFileExistsDialog::IDC_APPLY_TO_ALL) box->setChecked(true);
      for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->property("ctrlId").toUInt() == button) b->click();
    });
    m_timer.start(5);
  }
  QStringList asked;

private:
  std::vector<Wex::UINT> m_buttons;
  bool m_applyToAll;
  QTimer m_timer;
  QPointer<QWidget> m_answered;
};

// Closes each progress window of a run (in the foreground or watching a background task) once it has ended, done or
// cancelled, and stays open; notes what it showed.
class CFinishedRunCloser {
public:
  CFinishedRunCloser() {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      QWidget* modal = Wex::CModalState::GetCurrentModalWindow();
      auto* dialog = modal ? dynamic_cast<CProcessDialog*>(Wex::CWindow::FromHandlePermanent(modal)) : nullptr;
      if (!dialog || (dialog->GetText() != Qel::CMessage("MSG_SH_COMPLETE") &&
                      dialog->GetText() != Qel::CMessage("MSG_SH_OPERATION_CANCELED")))
        return;
      ++closed;
      detailsShown = !dialog->AreDetailsCollapsed();
      for (int row = 0; row < dialog->GetList().GetItemCount(); ++row)
        lines << dialog->GetList().GetItemText(row, 0).Q();
      dialog->EndDialog(Qel::IDCANCEL);
    });
    m_timer.start(5);
  }
  int closed = 0;
  bool detailsShown = false;
  QStringList lines;

private:
  QTimer m_timer;
};

// Lets the background task's progress window go with Return (its OK) once the window lists its first message: the
// wait for a folder another export holds, which the test holds so that the task is surely in the middle of its run.
// Then runs `afterwards` (the test lets the folder go). Once only.
class CLetRunOnWhenItWaits {
public:
  explicit CLetRunOnWhenItWaits(std::function<void()> afterwards) : m_afterwards(std::move(afterwards)) {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      if (pressed) return;
      QWidget* modal = Wex::CModalState::GetCurrentModalWindow();
      auto* dialog =
          modal ? dynamic_cast<CBackgroundProcessDialog*>(Wex::CWindow::FromHandlePermanent(modal)) : nullptr;
      if (!dialog || dialog->GetListedMessageCount() == 0) return;
      pressed = true;
      for (int row = 0; row < dialog->GetList().GetItemCount(); ++row)
        lines << dialog->GetList().GetItemText(row, 0).Q();
      QWidget* focus = QApplication::focusWidget();
      QTest::keyClick(focus && modal->isAncestorOf(focus) ? focus : modal, Qt::Key_Return);
      windowGone = !modal->isVisible();
      m_afterwards();
    });
    m_timer.start(5);
  }
  bool pressed = false;
  // Whether Return closed the window.
  bool windowGone = false;
  // What the window listed when it was let go.
  QStringList lines;

private:
  std::function<void()> m_afterwards;
  QTimer m_timer;
};

}  // namespace ExportTest
