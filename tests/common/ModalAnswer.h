#pragma once
// Answers the next modal window of the window library whose template is key (any, when key is empty), once, from
// inside its own loop: for the tests that open a program's dialog and act in it as a person would. It waits for the
// window to show: a command may wait for the server before it opens the dialog, running the event loop meanwhile.

#include "WexApp.h"

#include <QTimer>
#include <QWidget>
#include <functional>

namespace QvTest {

class CModalAnswer {
public:
  CModalAnswer(QString key, std::function<void(QWidget*)> answer) : m_key(std::move(key)), m_answer(std::move(answer)) {
    m_poll.setInterval(5);
    QObject::connect(&m_poll, &QTimer::timeout, [this] {
      QWidget* modal = Wex::CModalState::GetCurrentModalWindow();
      if (!modal || !modal->isVisible()) return;
      if (!m_key.isEmpty() && modal->objectName() != m_key && !modal->findChild<QWidget*>(m_key)) return;
      m_poll.stop();
      ++m_answered;
      m_answer(modal);
    });
    m_poll.start();
  }
  int Answered() const { return m_answered; }

private:
  QString m_key;
  std::function<void(QWidget*)> m_answer;
  QTimer m_poll;
  int m_answered = 0;
};

}  // namespace QvTest
