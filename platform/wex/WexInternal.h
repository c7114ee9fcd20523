#pragma once
// Shared between the window library's own sources; not for its users.

#include "WexWindow.h"

#include <Qt>

#include <exception>

class QEvent;

namespace Wex::Internal {

// The Qt event type that carries posted messages.
int PostedMessageEventType();
// The message a queued Qt event stands for (posted messages, mouse and keys); false for other events.
bool TranslateInputEvent(QWidget* widget, QEvent* event, MSG& msg);
// Installs the application-wide filter that runs loop filters, PreTranslateMessage and the idle update.
void EnsureEventRouter();
// What a widget does with a message when no window object handles it.
LRESULT DefaultWidgetProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Nesting of message handling across all windows: widgets are never deleted while it is above zero.
int& DispatchDepth();
void NoteActivity();
// The outermost message handling ended: an idle pass that ran inside it (in a loop it waited in) ran before the
// handling was done, so one more follows.
void NoteDispatchEnded();
// Tells an error met while painting once the paint is over (a box shown from inside it would run its loop under the
// painter); paints that fail before it is told add nothing.
void WarnAfterPaint(std::exception_ptr error);
// The modifiers of the key message being handled.
Qt::KeyboardModifiers& LastKeyModifiers();
// Asks the window system to make the widget's window the active one, with the keyboard. Qt's own activateWindow()
// asks nothing for a window whose owner is active (it counts as active already), and without a window manager such a
// window, a dialog over its owner, never got the keyboard.
void ActivateWindow(QWidget* widget);

}  // namespace Wex::Internal
