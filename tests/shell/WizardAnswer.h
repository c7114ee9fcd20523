#pragma once
// Acts in a Qt wizard of the program as a person would, once it is up inside its modal loop.

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <functional>

namespace QvTest {

// Runs act on every wizard of class T that is shown while this lives.
template <class T>
class CWizardAnswer : public QObject {
public:
  explicit CWizardAnswer(std::function<void(T&)> act) : m_act(std::move(act)) { qApp->installEventFilter(this); }
  ~CWizardAnswer() override { qApp->removeEventFilter(this); }
  int shown = 0;

protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::Show) return false;
    QPointer<T> wizard(qobject_cast<T*>(object));
    if (!wizard) return false;
    QTimer::singleShot(0, this, [this, wizard] {
      if (!wizard) return;
      ++shown;
      m_act(*wizard);
    });
    return false;
  }

private:
  std::function<void(T&)> m_act;
};

}  // namespace QvTest
