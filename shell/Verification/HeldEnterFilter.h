#pragma once
// The window's shortcuts take keys before any view sees them: a held Enter is turned back into a plain key of the
// view here, so that a held Enter or Ctrl+Enter acts once and not once per repeat.

#include "WexWindow.h"

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

// View: IsEnterHeld(bool autoRepeat) answers whether the press is one to swallow; ReleaseEnter() ends the hold.
// The view is found through its window each time: a view destroyed by its own key press (the last group
// confirmed switches the window to another view) leaves its widget, and this filter, to the event loop.
template <class View>
class CHeldEnterFilter : public QObject {
public:
  // withShift: whether Shift+Enter is held back too (the field window takes it as a line break of its own).
  CHeldEnterFilter(View* view, QObject* parent, bool withShift)
      : QObject(parent), m_viewWidget(view->GetSafeHwnd()), m_withShift(withShift) {}

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyRelease) return false;
    auto* view = dynamic_cast<View*>(Wex::CWindow::FromHandlePermanent(m_viewWidget.data()));
    if (!view) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    if (!m_withShift && (key->modifiers() & Qt::ShiftModifier)) return false;
    if (event->type() == QEvent::KeyRelease) {
      if (!key->isAutoRepeat()) view->ReleaseEnter();
      return false;
    }
    if (!view->IsEnterHeld(key->isAutoRepeat())) return false;
    event->accept();
    return true;
  }

private:
  QPointer<QWidget> m_viewWidget;
  bool m_withShift;
};
