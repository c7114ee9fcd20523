#pragma once
// Answers the program's dialogs as a person would, each time one of a kind opens: the scan commands now show the
// scan dialog (and without a named scanner the scanner choice) before they scan.

#include "Scanning/ScanDialog.h"
#include "Scanning/ScanSources.h"
#include "WexWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <functional>

namespace ScanDialogTest {

// Runs act on every dialog of class T that is shown while this lives, once it is up (inside its modal loop).
template <class T>
class CDialogAnswer : public QObject {
public:
  explicit CDialogAnswer(std::function<void(T&)> act) : m_act(std::move(act)) { qApp->installEventFilter(this); }
  ~CDialogAnswer() override { qApp->removeEventFilter(this); }
  int Count() const { return m_count; }

protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::Show || !object->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(object);
    if (!widget->isWindow()) return false;
    QPointer<QWidget> shown(widget);
    QTimer::singleShot(0, this, [this, shown] {
      if (!shown) return;
      if (auto* dialog = dynamic_cast<T*>(Wex::CWindow::FromHandlePermanent(shown))) {
        ++m_count;
        m_act(*dialog);
      }
    });
    return false;
  }

private:
  std::function<void(T&)> m_act;
  int m_count = 0;
};

// Clicks a button of a dialog by its id, as the mouse does.
inline void Click(Wex::CDialog& dialog, Wex::UINT id) {
  if (auto* button = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id))) button->click();
}

// Presses Scan in every scan dialog that opens.
class CPressScan : public CDialogAnswer<CScanDialog> {
public:
  CPressScan() : CDialogAnswer<CScanDialog>([](CScanDialog& d) { Click(d, CScanDialog::IDC_SCAN); }) {}
};

}  // namespace ScanDialogTest
