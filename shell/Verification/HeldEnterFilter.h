#pragma once
// The window's shortcuts take keys before any view sees them: a held Enter is turned back into a plain key of the
// view here, so that a held Enter or Ctrl+Enter acts once and not once per repeat.

#include <QEvent>
#include <QKeyEvent>
#include <QObject>

// View: IsEnterHeld(bool autoRepeat) answers whether the press is one to swallow; ReleaseEnter() ends the hold.
template <class View>
class CHeldEnterFilter : public QObject {
public:
  // withShift: whether Shift+Enter is held back too (the field window takes it as a line break of its own).
  CHeldEnterFilter(View* view, QObject* parent, bool withShift) : QObject(parent), m_view(view), m_withShift(withShift) {}

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyRelease) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    if (!m_withShift && (key->modifiers() & Qt::ShiftModifier)) return false;
    if (event->type() == QEvent::KeyRelease) {
      if (!key->isAutoRepeat()) m_view->ReleaseEnter();
      return false;
    }
    if (!m_view->IsEnterHeld(key->isAutoRepeat())) return false;
    event->accept();
    return true;
  }

private:
  View* m_view;
  bool m_withShift;
};
