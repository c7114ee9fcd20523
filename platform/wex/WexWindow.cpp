/*
 * Puts Win32-style window objects and messages on top of Qt widgets. Attach ties a CWindow to a
 * widget and installs an event filter, which turns Qt events into messages for the message map;
 * what no handler takes goes to DefWindowProc or stays with the widget. A process-wide map leads
 * from a widget to its window object, so the free functions can send, post and reflect messages by
 * widget. Dispatch depths, counted for the process and per window, hold back deletion while a
 * handler is still running. The rest translates state such as styles, placement, keys and cursors.
 */
#include "WexWindow.h"

#include "WexApp.h"
#include "WexControls.h"
#include "WexGdi.h"
#include "WexDispatch.h"
#include "WexInternal.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QBackingStore>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QHash>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusTipEvent>
#include <QTextEdit>
#include <QTimer>
#include <QWheelEvent>

#include <exception>
#include <utility>

namespace Wex {

// Sees the events of one widget on behalf of its window object.
class CWindowHook : public QObject {
public:
  explicit CWindowHook(CWindow* window) : m_window(window) {}
  // Qt emits destroyed from the QObject destructor, after QPointers to the widget have been
  // cleared. OnWidgetDestroyed therefore finds m_hWnd already null and has to work from the raw
  // key in m_attached.
  void Watch(QWidget* widget) {
    m_widget = widget;
    widget->installEventFilter(this);
    connect(widget, &QObject::destroyed, this, [this] {
      if (m_window) m_window->OnWidgetDestroyed();
    });
  }
  // May be called again, or after the widget has died: m_widget is then null and there is nothing
  // left to remove.
  void Unwatch() {
    if (m_widget) {
      m_widget->removeEventFilter(this);
      disconnect(m_widget, nullptr, this, nullptr);
    }
    m_widget = nullptr;
  }
  // Called from the window's destructor. The hook itself outlives the window until the event loop
  // deletes it, because that destructor can run from inside this hook's own eventFilter.
  void Orphan() {
    Unwatch();
    m_window = nullptr;
  }
  // The window pointer is copied first, and nothing of the window is touched after LeaveDispatch,
  // since that call may delete it. Returning true keeps the event from the widget.
  bool eventFilter(QObject* watched, QEvent* event) override {
    CWindow* window = m_window;
    if (!window || watched != m_widget) return false;
    window->EnterDispatch();
    const bool eaten = window->HandleEvent(event);
    window->LeaveDispatch();
    return eaten;
  }

private:
  CWindow* m_window;
  QPointer<QWidget> m_widget;
};

namespace {

// The window library's paints under way on the UI thread.
int& PaintDepth() {
  // Raised around WM_PAINT in HandleEvent and read by IsPainting; it is a count because one
  // window's paint can set off another's.
  static int depth = 0;
  return depth;
}

// At most one window answers for a widget at a time. The key is only compared, not followed, so an
// entry can still be removed after its widget has been destroyed.
QHash<const QWidget*, CWindow*>& HandleMap() {
  static QHash<const QWidget*, CWindow*> map;
  return map;
}

// Widgets subclassed by a second window: the window that held the widget before, waiting to get it back.
QHash<const QWidget*, CWindow*>& SupersededMap() {
  // Holds one window per widget at most: Attach asserts that a widget is not subclassed a second
  // time while a holder is waiting here.
  static QHash<const QWidget*, CWindow*> map;
  return map;
}

// Carries a message through Qt's event queue. wParam and lParam travel as plain numbers, so
// whatever they point to must still exist when the event is delivered.
class CPostedMessageEvent : public QEvent {
public:
  explicit CPostedMessageEvent(const MSG& msg) : QEvent(QEvent::Type(Internal::PostedMessageEventType())), m_msg(msg) {}
  MSG m_msg;
};

// The widget of a plain window: it has nothing of its own to draw but the background.
class CPlainWidget : public QWidget {
public:
  using QWidget::QWidget;
};

// Qt's button set for a release no longer contains the released button, so a left-button release
// with Ctrl held gives MK_CONTROL without MK_LBUTTON.
UINT MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  UINT flags = 0;
  if (buttons & Qt::LeftButton) flags |= MK_LBUTTON;
  if (buttons & Qt::RightButton) flags |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) flags |= MK_MBUTTON;
  if (modifiers & Qt::ShiftModifier) flags |= MK_SHIFT;
  if (modifiers & Qt::ControlModifier) flags |= MK_CONTROL;
  return flags;
}

// The first matching class decides where the text comes from; a widget of any other kind answers
// with its window title.
Qel::CUnicodeString WidgetText(const QWidget* w) {
  if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
  if (auto* e = qobject_cast<const QPlainTextEdit*>(w)) return e->toPlainText();
  if (auto* e = qobject_cast<const QTextEdit*>(w)) return e->toPlainText();
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
  if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
  if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
  if (auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText();
  return w->windowTitle();
}

void SetWidgetText(QWidget* w, const QString& text) {
  if (auto* e = qobject_cast<QLineEdit*>(w))
    e->setText(text);
  else if (auto* e = qobject_cast<QPlainTextEdit*>(w))
    e->setPlainText(text);
  else if (auto* e = qobject_cast<QTextEdit*>(w))
    e->setPlainText(text);
  else if (auto* b = qobject_cast<QAbstractButton*>(w))
    b->setText(text);
  else if (auto* l = qobject_cast<QLabel*>(w))
    l->setText(text);
  else if (auto* g = qobject_cast<QGroupBox*>(w))
    g->setTitle(text);
  else if (auto* c = qobject_cast<QComboBox*>(w)) {
    // A list-only combo box can show nothing but its own items. findText gives -1 for a text that
    // is not among them, which leaves the box with no selection.
    if (c->isEditable())
      c->setEditText(text);
    else
      c->setCurrentIndex(c->findText(text));
  } else
    w->setWindowTitle(text);
}

// The button type is one number held in these bits, not a set of flags, so GetStyle and
// ModifyStyle replace it as a whole rather than or-ing types together.
constexpr DWORD kButtonTypeBits = BS_TYPEMASK;

// The window answering WM_SETCURSOR: SetCursor gives the cursor to it.
QPointer<QWidget>& CursorTarget() {
  // Set by HandleEvent only while WM_SETCURSOR is being dispatched. The QPointer turns null if the
  // handler deletes the widget, and SetCursor then looks under the mouse instead.
  static QPointer<QWidget> target;
  return target;
}

}  // namespace

HWND HwndTop() { return nullptr; }
// A marker for comparison, not a widget: SetWindowPos has to test for it before it follows
// hwndInsertAfter.
HWND HwndBottom() { return reinterpret_cast<HWND>(std::uintptr_t(1)); }

// ---------------------------------------------------------------------------------------------- internal

int Internal::PostedMessageEventType() {
  // Registered once per process, so the poster and the receiver of an event compare the same
  // number.
  static const int type = QEvent::registerEventType();
  return type;
}

Qt::KeyboardModifiers& Internal::LastKeyModifiers() {
  static Qt::KeyboardModifiers modifiers;
  return modifiers;
}

// Counts nested dispatches of all windows together, whereas m_dispatchDepth counts those of one
// window. Destroying code looks at it to choose between deleting a widget at once and leaving that
// to the event loop.
int& Internal::DispatchDepth() {
  static int depth = 0;
  return depth;
}

bool IsHandlingMessage() { return Internal::DispatchDepth() > 0; }

// Returns false for an event without a message counterpart, but msg has been reset and its hwnd
// set even then. A posted message replaces msg entirely, its own hwnd included.
bool Internal::TranslateInputEvent(QWidget* widget, QEvent* event, MSG& msg) {
  msg = MSG();
  msg.hwnd = widget;
  const int type = int(event->type());
  if (type == PostedMessageEventType()) {
    msg = static_cast<CPostedMessageEvent*>(event)->m_msg;
    return true;
  }
  switch (event->type()) {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick:
  case QEvent::MouseMove: {
    auto* me = static_cast<QMouseEvent*>(event);
    const QPoint p = me->position().toPoint();
    msg.wParam = MouseKeyFlags(me->buttons(), me->modifiers());
    // Each coordinate keeps only 16 bits. A captured mouse left of the widget can give x = -5,
    // stored as 0xFFFB, so a reader must take the halves as signed.
    msg.lParam = MAKELPARAM(unsigned(p.x()), unsigned(p.y()));
    if (event->type() == QEvent::MouseMove) {
      msg.message = WM_MOUSEMOVE;
      return true;
    }
    // Relies on the press, release and double-click codes of a button following one another: a
    // right-button release is WM_RBUTTONDOWN + 1, which is WM_RBUTTONUP.
    const int column = event->type() == QEvent::MouseButtonPress     ? 0
                       : event->type() == QEvent::MouseButtonRelease ? 1
                                                                     : 2;
    switch (me->button()) {
    case Qt::LeftButton:
      msg.message = WM_LBUTTONDOWN + column;
      return true;
    case Qt::RightButton:
      msg.message = WM_RBUTTONDOWN + column;
      return true;
    case Qt::MiddleButton:
      msg.message = WM_MBUTTONDOWN + column;
      return true;
    // Further buttons, such as back and forward, have no message here and stay with Qt's own
    // handling.
    default:
      return false;
    }
  }
  case QEvent::Wheel: {
    auto* we = static_cast<QWheelEvent*>(event);
    // Unlike the other mouse messages, the wheel message carries a screen position. The high word
    // of wParam is the signed vertical delta: one notch towards the user is -120, stored as
    // 0xFF88.
    const QPoint g = we->globalPosition().toPoint();
    msg.message = WM_MOUSEWHEEL;
    msg.wParam = MAKEWPARAM(MouseKeyFlags(we->buttons(), we->modifiers()), unsigned(we->angleDelta().y()));
    msg.lParam = MAKELPARAM(unsigned(g.x()), unsigned(g.y()));
    return true;
  }
  case QEvent::KeyPress:
  case QEvent::KeyRelease: {
    auto* ke = static_cast<QKeyEvent*>(event);
    // Recorded before the key code is looked up, so a key without a virtual-key code updates the
    // modifiers as well.
    LastKeyModifiers() = ke->modifiers();
    const int vk = VirtualKeyFromQt(ke->key(), ke->modifiers() & Qt::KeypadModifier);
    if (!vk) return false;
    const bool alt = ke->modifiers() & Qt::AltModifier;
    const bool down = event->type() == QEvent::KeyPress;
    msg.message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    msg.wParam = WPARAM(vk);
    // The low word is a repeat count of 1, bit 30 says the key was down before and bit 31 that it
    // is going up. A first press gives 1, an auto-repeat 0x40000001 and a release 0xC0000001 in
    // the low 32 bits.
    msg.lParam = LPARAM(1) | (ke->isAutoRepeat() ? LPARAM(1) << 30 : 0) | (down ? 0 : LPARAM(3) << 30);
    return true;
  }
  default:
    return false;
  }
}

// The end of the line for a message: CWindow::DefWindowProc passes on what it does not know, and
// the free SendMessage comes straight here for a widget without a window object. Unknown messages,
// and control messages sent to a widget of the wrong kind, mostly answer 0.
LRESULT Internal::DefaultWidgetProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!hwnd) return 0;
  switch (message) {
  case WM_SETTEXT:
    SetWidgetText(hwnd, lParam ? QString::fromUtf16(reinterpret_cast<const char16_t*>(lParam)) : QString());
    return 1;
  case WM_GETTEXTLENGTH:
    return WidgetText(hwnd).Length();
  case WM_GETTEXT: {
    const Qel::CUnicodeString text = WidgetText(hwnd);
    auto* buffer = reinterpret_cast<char16_t*>(lParam);
    if (!buffer || wParam == 0) return 0;
    // wParam counts the terminator too: with "Hello" and a buffer of 4 units, 3 units and a zero
    // are written and 3 is returned.
    const int n = std::min<int>(text.Length(), int(wParam) - 1);
    std::copy(text.Ptr(), text.Ptr() + n, buffer);
    buffer[n] = 0;
    return n;
  }
  case WM_CLOSE:
    hwnd->close();
    return 0;
  case WM_ENABLE:
    return 0;
  case BM_GETCHECK:
    // Check boxes come before the general button case because isChecked alone cannot tell a partly
    // checked box from a checked one.
    if (auto* c = qobject_cast<QCheckBox*>(hwnd))
      return c->checkState() == Qt::PartiallyChecked ? BST_INDETERMINATE : c->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    if (auto* b = qobject_cast<QAbstractButton*>(hwnd)) return b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    return 0;
  case BM_SETCHECK:
    if (auto* c = qobject_cast<QCheckBox*>(hwnd)) {
      if (wParam == BST_INDETERMINATE) c->setTristate(true);
      c->setCheckState(wParam == BST_INDETERMINATE ? Qt::PartiallyChecked : wParam ? Qt::Checked : Qt::Unchecked);
    } else if (auto* b = qobject_cast<QAbstractButton*>(hwnd)) {
      // A radio button turned off programmatically must not leave its group exclusive-locked on.
      const bool exclusive = b->autoExclusive();
      // While the flag is off, auto-exclusion does not uncheck the siblings either, so turning a
      // button on here leaves the others as they are.
      b->setAutoExclusive(false);
      b->setChecked(wParam == BST_CHECKED);
      b->setAutoExclusive(exclusive);
    }
    return 0;
  case BM_CLICK:
    if (auto* b = qobject_cast<QAbstractButton*>(hwnd)) b->click();
    return 0;
  case EM_GETSEL:
    if (auto* e = qobject_cast<QLineEdit*>(hwnd)) {
      // Without a selection both ends are the caret position. The return value packs them into 16
      // bits each, so a selection from 3 to 7 gives 0x00070003; positions above 65535 come whole
      // only through the two pointers.
      const int start = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
      const int end = e->hasSelectedText() ? e->selectionEnd() : e->cursorPosition();
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = DWORD(start);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = DWORD(end);
      return LRESULT(MAKELPARAM(unsigned(start), unsigned(end)) & 0xFFFFFFFF);
    }
    if (auto* e = qobject_cast<QPlainTextEdit*>(hwnd)) {
      const QTextCursor c = e->textCursor();
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = DWORD(c.selectionStart());
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = DWORD(c.selectionEnd());
      return LRESULT(MAKELPARAM(unsigned(c.selectionStart()), unsigned(c.selectionEnd())) & 0xFFFFFFFF);
    }
    return 0;
  case EM_SETSEL:
    if (auto* e = qobject_cast<QLineEdit*>(hwnd)) {
      const int len = int(e->text().size());
      int start = int(wParam), end = int(lParam);
      if (start < 0) {
        e->deselect();
        return 0;
      }
      // A negative end means the end of the text: in a text of 10 characters, 0 and -1 select all
      // 10. If end lies before start the length passed to Qt is negative, which selects backwards
      // from start.
      if (end < 0 || end > len) end = len;
      start = std::min(start, len);
      e->setSelection(start, end - start);
    } else if (auto* e = qobject_cast<QPlainTextEdit*>(hwnd)) {
      QTextCursor c = e->textCursor();
      // Qt's character count includes the final paragraph separator, so an empty document counts 1
      // and its only valid position is 0.
      const int len = e->document()->characterCount() - 1;
      int start = std::clamp(int(wParam), 0, len), end = int(lParam) < 0 ? len : std::clamp(int(lParam), 0, len);
      c.setPosition(start);
      // The first setPosition moves caret and anchor together; keeping the anchor here is what
      // makes the span a selection, with the caret at its end.
      c.setPosition(end, QTextCursor::KeepAnchor);
      e->setTextCursor(c);
    }
    return 0;
  case EM_SCROLLCARET:
    if (auto* e = qobject_cast<QPlainTextEdit*>(hwnd)) e->ensureCursorVisible();
    return 1;
  case EM_LIMITTEXT:
    // A limit of 0 asks for the largest one, which is 32767 for a QLineEdit, its own default.
    if (auto* e = qobject_cast<QLineEdit*>(hwnd)) e->setMaxLength(wParam ? int(wParam) : 32767);
    return 0;
  case EM_CANUNDO:
    if (auto* e = qobject_cast<QLineEdit*>(hwnd)) return e->isUndoAvailable();
    if (auto* e = qobject_cast<QPlainTextEdit*>(hwnd)) return e->document()->isUndoAvailable();
    return 0;
  case EM_UNDO:
    if (auto* e = qobject_cast<QLineEdit*>(hwnd))
      e->undo();
    else if (auto* e = qobject_cast<QPlainTextEdit*>(hwnd))
      e->undo();
    return 1;
  case EM_SETREADONLY:
    if (auto* e = qobject_cast<QLineEdit*>(hwnd))
      e->setReadOnly(wParam != 0);
    else if (auto* e = qobject_cast<QPlainTextEdit*>(hwnd))
      e->setReadOnly(wParam != 0);
    else if (auto* e = qobject_cast<QTextEdit*>(hwnd))
      e->setReadOnly(wParam != 0);
    return 1;
  case EM_SETMARGINS:
    if (auto* e = qobject_cast<QLineEdit*>(hwnd)) {
      // Starts from the present margins so that a side whose flag is missing from wParam keeps its
      // value; the low word of lParam is the left margin and the high word the right.
      QMargins m = e->textMargins();
      if (wParam & EC_LEFTMARGIN) m.setLeft(LOWORD(WPARAM(lParam)));
      if (wParam & EC_RIGHTMARGIN) m.setRight(HIWORD(WPARAM(lParam)));
      e->setTextMargins(m);
    }
    return 0;
  default:
    return 0;
  }
}

// ---------------------------------------------------------------------------------------------- CWindow

WEX_MESSAGE_MAP(CWindow, CCmdTarget, {})

CWindow::CWindow() = default;

// Sends this window no WM_DESTROY: the derived parts of the object are already gone. The hook is
// orphaned before the widget is deleted, so the widget's destroyed signal cannot call back into
// the dying object. Timers and hook go through deleteLater because this may run from inside one of
// their own calls.
CWindow::~CWindow() {
  for (auto& [id, timer] : m_timers) {
    timer->stop();
    timer.release()->deleteLater();
  }
  m_timers.clear();
  if (m_hook) {
    m_hook->Orphan();
    m_hook->deleteLater();
  }
  // Must come before the widget is deleted. If this window had subclassed the widget, the earlier
  // holder gets it back here.
  ReleaseHandle(true);
  if (m_ownsWidget && !m_hWnd.isNull()) {
    QWidget* widget = m_hWnd.data();
    if (Internal::DispatchDepth() > 0) {
      widget->hide();
      widget->deleteLater();
    } else {
      delete widget;
    }
  }
}

bool CWindow::IsWindow(HWND hwnd) { return Wex::IsWindow(hwnd); }

// Finds only the window now in charge of the widget; one that has stepped aside for a subclassing
// window is not found.
CWindow* CWindow::FromHandlePermanent(HWND hwnd) { return hwnd ? HandleMap().value(hwnd, nullptr) : nullptr; }

bool CWindow::Attach(HWND hwnd) {
  QEL_ASSERT(hwnd);
  QEL_ASSERT(!IsWindow());
  Internal::EnsureEventRouter();
  if (CWindow* holder = HandleMap().value(hwnd, nullptr)) {
    // Subclassing a widget that already has a window: the holder steps aside until this one lets go.
    QEL_ASSERT(holder != this && !SupersededMap().contains(hwnd));
    // The holder keeps its m_hWnd and its hook, so ReleaseHandle only needs to watch the widget
    // again to put it back in charge.
    if (holder->m_hook) holder->m_hook->Unwatch();
    SupersededMap().insert(hwnd, holder);
  }
  m_hWnd = hwnd;
  // A raw copy beside the QPointer: once the widget dies m_hWnd is null, but ReleaseHandle still
  // needs the address to find the map entries.
  m_attached = hwnd;
  HandleMap().insert(hwnd, this);
  if (!m_hook) m_hook = new CWindowHook(this);
  m_hook->Watch(hwnd);
  // Runs last, when the map and the event filter are in place and the window can already receive
  // messages.
  OnAttach();
  return true;
}

// Hands the widget over without destroying it. If this window owned it, that ownership ends here
// and the caller must see to the widget.
HWND CWindow::Detach() {
  HWND hwnd = GetSafeHwnd();
  if (m_hook) m_hook->Unwatch();
  ReleaseHandle(true);
  m_attached = nullptr;
  m_hWnd = nullptr;
  m_ownsWidget = false;
  return hwnd;
}

// Takes this window out of whichever map it is in. widgetStays is false when the widget is being
// destroyed, in which case a superseded holder is dropped from the map without getting the widget
// back. A second call finds no entry of its own and does nothing.
void CWindow::ReleaseHandle(bool widgetStays) {
  if (!m_attached) return;
  if (SupersededMap().value(m_attached, nullptr) == this) {
    // A window that was stepped aside goes; the subclassing one keeps the widget.
    SupersededMap().remove(m_attached);
    return;
  }
  if (HandleMap().value(m_attached, nullptr) != this) return;
  HandleMap().remove(m_attached);
  CWindow* holder = SupersededMap().take(m_attached);
  // The widget goes back to the window it was taken from; a widget on its way out goes back to nobody.
  if (holder && widgetStays && !m_hWnd.isNull()) {
    HandleMap().insert(m_attached, holder);
    if (holder->m_hook) holder->m_hook->Watch(m_hWnd.data());
  }
}

bool CWindow::SubclassDlgItem(UINT id, CWindow* parent) {
  QEL_ASSERT(parent && parent->IsWindow());
  return SubclassDlgItem(id, parent->GetSafeHwnd());
}

bool CWindow::SubclassDlgItem(UINT id, HWND parent) {
  QEL_ASSERT(parent);
  // The parent's window object is asked first; only if it finds nothing, or there is none, are the
  // parent's descendants searched by their control id.
  HWND control = CWindow::FromHandlePermanent(parent) ? CWindow::FromHandlePermanent(parent)->GetDlgItem(id) : nullptr;
  if (!control) {
    for (QWidget* w : parent->findChildren<QWidget*>())
      if (Wex::GetDlgCtrlID(w) == id) {
        control = w;
        break;
      }
  }
  if (!control) return false;
  return Attach(control);
}

QWidget* CWindow::CreateHandleWidget(QWidget* parent) { return new CPlainWidget(parent); }

// The widget is attached before its text and styles are set, so the messages these cause already
// reach this object. WM_CREATE comes after both, and a handler that answers -1 has the window
// destroyed and makes Create return null.
HWND CWindow::Create(HWND parent, const Qel::CRect& rect, const Qel::CUnicodeString& text, DWORD style, DWORD exStyle,
                     UINT id) {
  QEL_ASSERT(!IsWindow());
  m_createStyle = style;
  QWidget* widget = CreateHandleWidget(parent);
  QEL_ASSERT(widget);
  widget->setGeometry(rect.Q());
  if (id) widget->setProperty("ctrlId", id);
  ConnectControlNotifications(widget, true);
  Attach(widget);
  m_ownsWidget = true;
  if (!text.IsEmpty()) SetWindowText(text);
  // WS_VISIBLE is held back so that the window is shown only after WM_CREATE has been handled.
  ModifyStyle(0, style & ~WS_VISIBLE);
  ModifyStyleEx(0, exStyle);
  LRESULT result = 0;
  Dispatch(WM_CREATE, 0, 0, &result);
  if (!IsWindow()) return nullptr;
  if (result == -1) {
    DestroyWindow();
    return nullptr;
  }
  if (style & WS_VISIBLE) widget->show();
  return widget;
}

// Tells the window first, then its children, then detaches and deletes the widget. Returns false
// if there is no widget or destruction is already under way, as when a WM_DESTROY handler calls
// this again.
bool CWindow::DestroyWindow() {
  if (!IsWindow() || m_destroying) return false;
  m_destroying = true;
  QWidget* widget = m_hWnd.data();
  // Besides guarding this object, this raises the process-wide depth, so each child destroyed in
  // the loop below sees at least 2 and leaves its widget to deleteLater. The widget pointers in
  // the list from findChildren thus stay valid to the end of the loop.
  EnterDispatch();
  LRESULT result = 0;
  Dispatch(WM_DESTROY, 0, 0, &result);
  // Children go with their parent; their objects learn it now, not when the widgets are deleted.
  for (QWidget* child : widget->findChildren<QWidget*>())
    if (CWindow* w = FromHandlePermanent(child)) w->DestroyWindow();
  Dispatch(WM_NCDESTROY, 0, 0, &result);
  for (auto& [id, timer] : m_timers) {
    timer->stop();
    timer.release()->deleteLater();
  }
  m_timers.clear();
  // From here on the widget's deletion no longer reports back through OnWidgetDestroyed.
  if (m_hook) m_hook->Unwatch();
  ReleaseHandle(false);
  m_attached = nullptr;
  m_hWnd = nullptr;
  m_ownsWidget = false;
  // One level is this method's own EnterDispatch. Anything above it means a message is still being
  // handled, perhaps by this very widget, so the widget is only hidden now and deleted by the
  // event loop.
  if (Internal::DispatchDepth() > 1) {
    widget->hide();
    widget->deleteLater();
  } else {
    delete widget;
  }
  m_destroying = false;
  // PostNcDestroy may delete this object, so it is only noted here. LeaveDispatch runs it once the
  // window's outermost dispatch has ended; nothing of the object may be used after that.
  m_ncDestroyPending = true;
  LeaveDispatch();
  return true;
}

void CWindow::OnWidgetDestroyed() {
  if (m_destroying) return;
  // Someone else deleted the widget (its parent went): the object hears of it, without a window.
  EnterDispatch();
  // The reverse of DestroyWindow's order: the maps and timers are cleared before WM_DESTROY is
  // dispatched, because the widget is already gone. Handlers run here must cope with having no
  // widget.
  if (m_hook) m_hook->Unwatch();
  ReleaseHandle(false);
  m_attached = nullptr;
  m_ownsWidget = false;
  for (auto& [id, timer] : m_timers) {
    timer->stop();
    timer.release()->deleteLater();
  }
  m_timers.clear();
  LRESULT result = 0;
  Dispatch(WM_DESTROY, 0, 0, &result);
  Dispatch(WM_NCDESTROY, 0, 0, &result);
  m_ncDestroyPending = true;
  LeaveDispatch();
}

// A window with m_deleteOnDestroy set must have been made with new, and its members must not be
// used after this call.
void CWindow::PostNcDestroy() {
  if (m_deleteOnDestroy) delete this;
}

int CWindow::AddOwnIdleHandler(std::function<void()> handler) {
  return AddIdleHandler([this, handler = std::move(handler)] {
    // The handler is skipped while the window has no widget.
    if (!IsWindow()) return;
    EnterDispatch();
    // The destructor leaves the dispatch even when the handler throws. If the handler destroys the
    // window, PostNcDestroy therefore waits until the handler has returned.
    struct CLeave {
      CWindow* window;
      ~CLeave() { window->LeaveDispatch(); }
    } leave{this};
    handler();
  });
}

// Keeps the object alive while one of its handlers is on the stack, since LeaveDispatch holds
// PostNcDestroy back until m_dispatchDepth is 0 again. Every call needs its LeaveDispatch.
void CWindow::EnterDispatch() {
  ++m_dispatchDepth;
  ++Internal::DispatchDepth();
}

// Returns false when PostNcDestroy has run, after which the object may be gone and the caller must
// not touch it. If a handler at depth 1 destroys its window, DestroyWindow goes from 2 back to 1
// without effect, and the handler's own caller goes from 1 to 0 and runs it.
bool CWindow::LeaveDispatch() {
  --Internal::DispatchDepth();
  Internal::NoteDispatchEnded();
  if (--m_dispatchDepth == 0 && m_ncDestroyPending) {
    m_ncDestroyPending = false;
    PostNcDestroy();
    return false;
  }
  return true;
}

// An error met while painting is told once the paint is over: a box shown from inside it would run its loop under
// the painter, paint the same window again meanwhile and meet the same error. One at a time: a window that cannot
// be drawn is asked again at every paint.
void Internal::WarnAfterPaint(std::exception_ptr error) {
  static bool pending = false;
  // Tests and sets the flag in one step: an error met before the timer has fired is dropped, not
  // queued behind the first.
  if (std::exchange(pending, true)) return;
  QTimer::singleShot(0, qApp, [error] {
    pending = false;
    try {
      std::rethrow_exception(error);
    } catch (...) {
      Qel::WarningForCurrentException();
    }
  });
}

bool IsPainting() {
  // The depth covers paints that come through a window object. The loop below finds the others,
  // since widgets without an object paint into the backing store of their top-level window.
  if (PaintDepth() > 0) return true;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    QBackingStore* store = window->backingStore();
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    if (device && device->paintingActive()) return true;
  }
  return false;
}

// Runs the handlers for a message without letting an exception out. An error counts as handled, so
// no default handling follows it. Only the process-wide depth is raised here: keeping the object
// alive through a handler that destroys it is the job of EnterDispatch in the caller.
bool CWindow::Dispatch(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  bool handled = false;
  ++Internal::DispatchDepth();
  try {
    handled = OnWndMsg(message, wParam, lParam, result);
  } catch (...) {
    // Nothing crosses the event loop: the error is shown and the program goes on.
    if (message == WM_PAINT)
      Internal::WarnAfterPaint(std::current_exception());
    else
      Qel::WarningForCurrentException();
    handled = true;
  }
  --Internal::DispatchDepth();
  Internal::NoteDispatchEnded();
  return handled;
}

// Returns true if any unit was handled, yet offers all of them as long as the window exists,
// because a handler may destroy it between two characters.
bool CWindow::DispatchCharacters(const QString& text) {
  bool handled = false;
  LRESULT result = 0;
  for (qsizetype i = 0; i < text.size() && IsWindow();) {
    // WM_CHAR carries UTF-16 units: a character outside the basic plane comes as its two surrogates in turn.
    const qsizetype units = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
    // Printability is judged on the whole code point, as half a surrogate pair does not count as
    // printable. U+1F600 passes and is sent as 0xD83D and then 0xDE00, while Ctrl+A, which arrives
    // as 0x01, is skipped.
    const char32_t code = units == 2 ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
    // Control characters (Return, Tab, Backspace, Ctrl+letter) are the key's business, not typed text.
    if (QChar::isPrint(code))
      for (qsizetype u = i; u < i + units && IsWindow(); ++u)
        handled = Dispatch(WM_CHAR, text[u].unicode(), 1, &result) || handled;
    i += units;
  }
  return handled;
}

// For messages that start in the event loop, such as WM_TIMER, and so have no caller to take an
// exception. Dispatch covers the handlers; the default handling needs its own catch.
void CWindow::DeliverFromLoop(UINT message, WPARAM wParam, LPARAM lParam) {
  EnterDispatch();
  LRESULT result = 0;
  if (!Dispatch(message, wParam, lParam, &result)) {
    try {
      DefWindowProc(message, wParam, lParam);
    } catch (...) {
      Qel::WarningForCurrentException();
    }
  }
  LeaveDispatch();
}

// Runs the message to its end before returning. An exception is shown here and the answer is then
// 0; the result is a local, so it can be returned even if LeaveDispatch has deleted the object.
LRESULT CWindow::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  EnterDispatch();
  LRESULT result = 0;
  try {
    result = WindowProc(message, wParam, lParam);
  } catch (...) {
    Qel::WarningForCurrentException();
  }
  LeaveDispatch();
  return result;
}

bool CWindow::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return Wex::PostMessage(GetSafeHwnd(), message, wParam, lParam);
}

LRESULT CWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

// Commands and notifications take their own routes; other messages go to the message map. The
// answer is stored only when the message was handled, so the caller's value survives otherwise.
bool CWindow::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return false;
    *result = 0;
    return true;
  }
  if (message == WM_NOTIFY) return OnNotify(wParam, lParam, result);
  CMessageCall call;
  call.message = message;
  call.wParam = wParam;
  call.lParam = lParam;
  if (DispatchMapMessage(call)) {
    *result = call.result;
    return true;
  }
  // Messages about a control that its parent leaves alone go back to the control.
  switch (message) {
  case WM_DRAWITEM:
    // Each message names its control differently: a drawing message in its structure, a measuring
    // message by the id in wParam, a colour message by the widget in lParam.
    return lParam &&
           ReflectMessage(reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->hwndItem, message, wParam, lParam, result);
  case WM_MEASUREITEM:
    return lParam && ReflectMessage(GetDlgItem(UINT(wParam)), message, wParam, lParam, result);
  case WM_CTLCOLOREDIT:
  case WM_CTLCOLORLISTBOX:
  case WM_CTLCOLORBTN:
  case WM_CTLCOLORSTATIC:
    return ReflectMessage(reinterpret_cast<HWND>(lParam), message, wParam, lParam, result);
  default:
    return false;
  }
}

// Offers a message back to the control it is about. WM_REFLECT_BASE is added so that the control's
// map can tell it from the same message sent to the control as a parent. A control without a
// window object takes nothing, and result may be null.
bool CWindow::ReflectMessage(HWND control, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  CWindow* window = FromHandlePermanent(control);
  if (!window) return false;
  LRESULT r = 0;
  window->EnterDispatch();
  const bool handled = window->Dispatch(WM_REFLECT_BASE + message, wParam, lParam, &r);
  window->LeaveDispatch();
  if (handled && result) *result = r;
  return handled;
}

bool CWindow::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  auto* control = reinterpret_cast<HWND>(lParam);
  // The control gets the first chance at its own notification, ahead of the parent. Without a
  // control, as for a menu command, the high word is ignored and CN_COMMAND is routed instead.
  if (control && ReflectMessage(control, WM_COMMAND, wParam, lParam, nullptr)) return true;
  return OnCmdMsg(id, control ? code : CN_COMMAND, nullptr);
}

bool CWindow::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (!header) return false;
  // Here too the control comes before the parent's map, the other way round from the drawing and
  // colour messages in OnWndMsg.
  if (header->hwndFrom && ReflectMessage(header->hwndFrom, WM_NOTIFY, wParam, lParam, result)) return true;
  CMessageCall call;
  call.message = WM_NOTIFY;
  call.wParam = wParam;
  call.lParam = lParam;
  if (!DispatchMapNotify(UINT(header->idFrom), header->code, call)) return false;
  *result = call.result;
  return true;
}

bool CWindow::PreTranslateMessage(MSG*) { return false; }

LRESULT CWindow::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_CLOSE:
    // An owned window is destroyed. Any other is closed through Qt, which comes back to
    // HandleEvent as a close event, where WM_CLOSE is dispatched and CanClose asked once more.
    if (CanClose()) {
      if (m_ownsWidget)
        DestroyWindow();
      else if (IsWindow())
        m_hWnd->close();
    }
    return 0;
  case WM_GETFONT:
    return IsWindow() ? reinterpret_cast<LRESULT>(GetFont()) : 0;
  case WM_CTLCOLORBTN:
  case WM_CTLCOLORDLG:
  case WM_CTLCOLORSTATIC:
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
  case WM_CTLCOLOREDIT:
  case WM_CTLCOLORLISTBOX:
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
  case WM_SETFONT:
    // A font handle is a pointer to a CFont here; its QFont is what the widget is given.
    if (auto* font = reinterpret_cast<CFont*>(wParam); font && IsWindow()) m_hWnd->setFont(font->GetQFont());
    return 0;
  default:
    return Internal::DefaultWidgetProc(GetSafeHwnd(), message, wParam, lParam);
  }
}

// Translates one Qt event and returns true if the widget must not see it. Input and paint events
// are kept back when a handler took them; notices such as size, move, focus and enabling always go
// on to Qt. The caller must hold the window's dispatch, since handlers may destroy the window.
bool CWindow::HandleEvent(QEvent* event) {
  QWidget* widget = m_hWnd.data();
  if (!widget) return false;
  LRESULT result = 0;
  const int type = int(event->type());
  if (type == Internal::PostedMessageEventType()) {
    const MSG msg = static_cast<CPostedMessageEvent*>(event)->m_msg;
    if (!Dispatch(msg.message, msg.wParam, msg.lParam, &result)) {
      try {
        DefWindowProc(msg.message, msg.wParam, msg.lParam);
      } catch (...) {
        Qel::WarningForCurrentException();
      }
    }
    return true;
  }
  switch (event->type()) {
  case QEvent::Paint: {
    // Valid only during WM_PAINT. Dispatch lets no exception out, so the pointer and the paint
    // depth are put back after a failed paint as well.
    m_paintEvent = static_cast<QPaintEvent*>(event);
    ++PaintDepth();
    const bool handled = Dispatch(WM_PAINT, 0, 0, &result);
    --PaintDepth();
    m_paintEvent = nullptr;
    return handled;
  }
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick:
  case QEvent::MouseMove:
  case QEvent::Wheel: {
    // A disabled window takes no input, nor does a window within one: the owner a modal dialog disables is not to
    // be worked on under it. Qt hands the event to the filter first; its own handling then ignores it.
    if (!widget->isEnabled() && event->type() != QEvent::MouseMove) return false;
    MSG msg;
    if (!Internal::TranslateInputEvent(widget, event, msg)) return false;
    if (msg.message == WM_MOUSEMOVE) {
      LRESULT setCursor = 0;
      CursorTarget() = widget;
      // Asked before each WM_MOUSEMOVE. A handler that answers 0 leaves the cursor to the widget's
      // default, so one set earlier is taken off.
      const bool answered = Dispatch(WM_SETCURSOR, WPARAM(widget), MAKELPARAM(1, WM_MOUSEMOVE), &setCursor);
      CursorTarget() = nullptr;
      if (answered && setCursor == 0) widget->unsetCursor();
      // The WM_SETCURSOR handler may have destroyed the window; the event is then kept from the
      // widget.
      if (!IsWindow()) return true;
    }
    return Dispatch(msg.message, msg.wParam, msg.lParam, &result);
  }
  case QEvent::KeyPress:
  case QEvent::KeyRelease: {
    // A key without a virtual-key code ('#', '@', a letter of another alphabet, what a dead key leaves) has no
    // WM_KEYDOWN, but its character is typed all the same.
    if (!widget->isEnabled()) return false;
    MSG msg;
    if (Internal::TranslateInputEvent(widget, event, msg) && Dispatch(msg.message, msg.wParam, msg.lParam, &result))
      return true;
    // Characters follow only when the key message was not taken. Pressing "a" offers WM_KEYDOWN
    // with 0x41 and, if nobody handles that, WM_CHAR with 0x61; a handled WM_KEYDOWN ends it
    // there.
    if (event->type() != QEvent::KeyPress || !IsWindow()) return false;
    return DispatchCharacters(static_cast<QKeyEvent*>(event)->text());
  }
  case QEvent::InputMethod: {
    // A window that takes input methods gets what they commit (a composed or converted text) as it gets typed
    // characters; a window that does not take it leaves the event to its widget.
    if (!widget->testAttribute(Qt::WA_InputMethodEnabled)) return false;
    auto* ime = static_cast<QInputMethodEvent*>(event);
    // While a text is still being composed the commit string is empty, so nothing is dispatched
    // and the widget sees the event.
    if (!DispatchCharacters(ime->commitString())) return false;
    event->accept();
    return true;
  }
  case QEvent::ContextMenu: {
    if (!widget->isEnabled()) return false;
    auto* ce = static_cast<QContextMenuEvent*>(event);
    return Dispatch(WM_CONTEXTMENU, WPARAM(widget),
                    MAKELPARAM(unsigned(ce->globalPos().x()), unsigned(ce->globalPos().y())), &result);
  }
  case QEvent::Close: {
    // A window that a modal window has disabled takes no close from the window system, as it takes no
    // other input: closing it would pull the owner from under the modal loop. (WM_CLOSE sent by the
    // program does not come this way.)
    if (widget->isWindow() && !widget->isEnabled()) {
      event->ignore();
      return true;
    }
    // A handler that takes WM_CLOSE has decided the matter itself, so Qt's own closing is called
    // off whether or not the window still exists.
    if (Dispatch(WM_CLOSE, 0, 0, &result)) {
      event->ignore();
      return true;
    }
    if (!CanClose()) {
      event->ignore();
      return true;
    }
    // A window of ours that the window manager closes is destroyed, as WM_CLOSE destroys it: hiding it
    // would leave its owner running without a window.
    if (m_ownsWidget && widget->isWindow()) {
      // The event is settled before the window goes. The event filter already holds one dispatch
      // level, so DestroyWindow hides the widget and defers its deletion, which matters because Qt
      // is still delivering this event to it.
      event->ignore();
      DestroyWindow();
      return true;
    }
    return false;
  }
  case QEvent::Resize: {
    const QSize s = static_cast<QResizeEvent*>(event)->size();
    const UINT kind = widget->isMinimized() ? SIZE_MINIMIZED : widget->isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED;
    Dispatch(WM_SIZE, kind, MAKELPARAM(unsigned(s.width()), unsigned(s.height())), &result);
    return false;
  }
  case QEvent::Move:
    Dispatch(WM_MOVE, 0, MAKELPARAM(unsigned(widget->x()), unsigned(widget->y())), &result);
    return false;
  case QEvent::Show:
  case QEvent::Hide:
    Dispatch(WM_SHOWWINDOW, event->type() == QEvent::Show, 0, &result);
    return false;
  case QEvent::FocusIn:
    Dispatch(WM_SETFOCUS, 0, 0, &result);
    return false;
  case QEvent::FocusOut:
    Dispatch(WM_KILLFOCUS, 0, 0, &result);
    return false;
  case QEvent::EnabledChange:
    Dispatch(WM_ENABLE, widget->isEnabled(), 0, &result);
    return false;
  case QEvent::WindowActivate:
  case QEvent::WindowDeactivate:
    if (widget->isWindow())
      Dispatch(WM_ACTIVATE, event->type() == QEvent::WindowActivate ? WA_ACTIVE : WA_INACTIVE, 0, &result);
    return false;
  case QEvent::StatusTip: {
    // The local string keeps the text alive for the handler: the pointer in lParam is good only
    // until Dispatch returns.
    const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
    return Dispatch(WM_SETMESSAGESTRING, 0, LPARAM(tip.utf16()), &result);
  }
  case QEvent::Leave:
    if (m_trackLeave) {
      // Tracking is for one leave only. It is cleared before the message goes out, so the handler
      // can ask for the next one.
      m_trackLeave = false;
      Dispatch(WM_MOUSELEAVE, 0, 0, &result);
    }
    return false;
  default:
    return false;
  }
}

// ---- styles

DWORD CWindow::GetStyle() const {
  // The style is worked out from the widget at every call, then completed with m_extraStyle, the
  // bits for which the widget has no property.
  const QWidget* w = m_hWnd.data();
  if (!w) return 0;
  DWORD style = w->isWindow() ? (WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN) : WS_CHILD;
  if (!w->isHidden()) style |= WS_VISIBLE;
  // WA_ForceDisabled marks a widget that was itself disabled. isEnabled would also be false for a
  // child that merely sits in a disabled parent.
  if (w->testAttribute(Qt::WA_ForceDisabled)) style |= WS_DISABLED;
  if (w->focusPolicy() & Qt::TabFocus) style |= WS_TABSTOP;
  // Equal minimum and maximum sizes mean that the user cannot resize the window, so it has no
  // sizing border.
  if (w->isWindow() && w->minimumSize() != w->maximumSize()) style |= WS_THICKFRAME;
  if (auto* e = qobject_cast<const QLineEdit*>(w)) {
    style |= ES_AUTOHSCROLL;
    if (e->isReadOnly()) style |= ES_READONLY;
    if (e->echoMode() == QLineEdit::Password) style |= ES_PASSWORD;
    if (e->alignment() & Qt::AlignHCenter)
      style |= ES_CENTER;
    else if (e->alignment() & Qt::AlignRight)
      style |= ES_RIGHT;
  } else if (auto* e = qobject_cast<const QPlainTextEdit*>(w)) {
    style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL;
    if (e->isReadOnly()) style |= ES_READONLY;
  } else if (auto* e = qobject_cast<const QTextEdit*>(w)) {
    style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL;
    if (e->isReadOnly()) style |= ES_READONLY;
  } else if (auto* c = qobject_cast<const QCheckBox*>(w)) {
    style |= c->isTristate() ? BS_AUTO3STATE : BS_AUTOCHECKBOX;
  } else if (qobject_cast<const QRadioButton*>(w)) {
    style |= BS_AUTORADIOBUTTON;
  } else if (auto* b = qobject_cast<const QPushButton*>(w)) {
    style |= b->isDefault() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
  } else if (qobject_cast<const QGroupBox*>(w)) {
    style |= BS_GROUPBOX;
  } else if (auto* c = qobject_cast<const QComboBox*>(w)) {
    style |= c->isEditable() ? CBS_DROPDOWN : CBS_DROPDOWNLIST;
  } else if (auto* l = qobject_cast<const QListWidget*>(w)) {
    style |= LBS_NOTIFY | LBS_HASSTRINGS | WS_VSCROLL;
    if (l->selectionMode() == QAbstractItemView::MultiSelection) style |= LBS_MULTIPLESEL;
    if (l->selectionMode() == QAbstractItemView::ExtendedSelection) style |= LBS_EXTENDEDSEL;
    if (l->isSortingEnabled()) style |= LBS_SORT;
  }
  const bool button = qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QGroupBox*>(w);
  // A type kept in m_extraStyle replaces the one derived from the widget: an owner-drawn
  // QPushButton reports its own type and not BS_PUSHBUTTON.
  if (button && (m_extraStyle & kButtonTypeBits)) style = (style & ~kButtonTypeBits) | (m_extraStyle & kButtonTypeBits);
  return style | (m_extraStyle & ~(button ? kButtonTypeBits : 0));
}

DWORD CWindow::GetExStyle() const {
  const QWidget* w = m_hWnd.data();
  if (!w) return 0;
  DWORD ex = m_extraExStyle;
  if (w->windowFlags() & Qt::WindowStaysOnTopHint) ex |= WS_EX_TOPMOST;
  if ((w->windowFlags() & Qt::Tool) == Qt::Tool) ex |= WS_EX_TOOLWINDOW;
  return ex;
}

// Applies the bits the widget can express and stores the rest, so that GetStyle afterwards reports
// them. Returns false if there is no widget or nothing would change.
bool CWindow::ModifyStyle(DWORD remove, DWORD add, UINT swpFlags) {
  QWidget* w = m_hWnd.data();
  if (!w) return false;
  const DWORD before = GetStyle();
  const DWORD after = (before & ~remove) | add;
  if (after == before) return false;
  if ((after ^ before) & WS_DISABLED) w->setEnabled(!(after & WS_DISABLED));
  if ((after ^ before) & WS_TABSTOP) w->setFocusPolicy((after & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    e->setReadOnly(after & ES_READONLY);
    e->setEchoMode((after & ES_PASSWORD) ? QLineEdit::Password : QLineEdit::Normal);
    e->setAlignment((after & ES_CENTER) == ES_CENTER ? Qt::AlignHCenter
                    : (after & ES_RIGHT)             ? Qt::AlignRight
                                                     : Qt::AlignLeft);
  } else if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
    e->setReadOnly(after & ES_READONLY);
  } else if (auto* e = qobject_cast<QTextEdit*>(w)) {
    e->setReadOnly(after & ES_READONLY);
  } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
    const DWORD kind = after & kButtonTypeBits;
    c->setTristate(kind == BS_3STATE || kind == BS_AUTO3STATE);
  } else if (auto* b = qobject_cast<QPushButton*>(w)) {
    const DWORD kind = after & kButtonTypeBits;
    if (kind == BS_DEFPUSHBUTTON || kind == BS_PUSHBUTTON) b->setDefault(kind == BS_DEFPUSHBUTTON);
  } else if (auto* c = qobject_cast<QComboBox*>(w)) {
    // The combo box kind is a number in the low two bits. In Win32 the editable kind is 2 and the
    // list-only kind 3, so testing a single bit would not tell them apart.
    c->setEditable((after & 0x3) == CBS_DROPDOWN);
  }
  // Bits the widget has no property for are kept as they are asked for.
  const DWORD derived = [&] {
    const DWORD saved = m_extraStyle;
    // Cleared for a moment so that GetStyle reports only what the widget itself yields after the
    // changes above; what is missing from that must be remembered.
    const_cast<CWindow*>(this)->m_extraStyle = 0;
    const DWORD d = GetStyle();
    const_cast<CWindow*>(this)->m_extraStyle = saved;
    return d;
  }();
  m_extraStyle = after & ~derived & ~WS_VISIBLE;
  // Masking out the derived bits can break up a type number: with type 0xB wanted and 0x1 derived,
  // only 0xA would be left. The whole number is therefore put back when the two differ.
  const bool button = qobject_cast<QAbstractButton*>(w) || qobject_cast<QGroupBox*>(w);
  if (button && (after & kButtonTypeBits) != (derived & kButtonTypeBits)) m_extraStyle |= after & kButtonTypeBits;
  // Visibility comes last, so a window being shown appears with its new properties.
  if ((after ^ before) & WS_VISIBLE) w->setVisible(after & WS_VISIBLE);
  if (swpFlags & SWP_FRAMECHANGED) w->update();
  return true;
}

bool CWindow::ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags) {
  QWidget* w = m_hWnd.data();
  if (!w) return false;
  const DWORD before = GetExStyle();
  const DWORD after = (before & ~remove) | add;
  if (after == before) return false;
  if (w->isWindow() && ((after ^ before) & WS_EX_TOPMOST)) {
    // Qt hides a window when its flags change, so one that was visible has to be shown again.
    const bool visible = w->isVisible();
    w->setWindowFlag(Qt::WindowStaysOnTopHint, after & WS_EX_TOPMOST);
    if (visible) w->show();
  }
  m_extraExStyle = after & ~(WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
  if (swpFlags & SWP_FRAMECHANGED) w->update();
  return true;
}

// ---- placement and state

bool CWindow::SetWindowPos(HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  QWidget* w = m_hWnd.data();
  if (!w) return false;
  // Handlers of WM_WINDOWPOSCHANGING get a pointer to this structure and may alter it; the code
  // below therefore reads pos and not the arguments.
  WINDOWPOS pos{w, insertAfter, x, y, cx, cy, flags};
  LRESULT result = 0;
  EnterDispatch();
  Dispatch(WM_WINDOWPOSCHANGING, 0, LPARAM(&pos), &result);
  // The order matters: if LeaveDispatch returns false the object may be deleted, and IsWindow must
  // not be called on it.
  if (!LeaveDispatch() || !IsWindow()) return false;
  if (!(pos.flags & SWP_NOMOVE)) w->move(pos.x, pos.y);
  if (!(pos.flags & SWP_NOSIZE)) w->resize(std::max(0, pos.cx), std::max(0, pos.cy));
  // The two markers are tested before the pointer is followed. Any other widget counts only if it
  // has the same parent, since stacking is an order among siblings.
  if (!(pos.flags & SWP_NOZORDER)) {
    if (pos.hwndInsertAfter == HwndBottom())
      w->lower();
    else if (pos.hwndInsertAfter == HwndTop())
      w->raise();
    else if (pos.hwndInsertAfter->parentWidget() == w->parentWidget())
      w->stackUnder(pos.hwndInsertAfter);
  }
  if (pos.flags & SWP_SHOWWINDOW) w->show();
  if (pos.flags & SWP_HIDEWINDOW) w->hide();
  if (!(pos.flags & SWP_NOACTIVATE) && w->isWindow() && w->isVisible()) w->activateWindow();
  EnterDispatch();
  Dispatch(WM_WINDOWPOSCHANGED, 0, LPARAM(&pos), &result);
  LeaveDispatch();
  return true;
}

void CWindow::MoveWindow(const Qel::CRect& rect, bool repaint) {
  SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(),
               SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : UINT(SWP_NOREDRAW)));
}

bool CWindow::ShowWindow(int cmd) {
  QWidget* w = m_hWnd.data();
  if (!w) return false;
  const bool wasVisible = !w->isHidden();
  switch (cmd) {
  case SW_HIDE:
    w->hide();
    break;
  case SW_SHOWMINIMIZED:
  case SW_MINIMIZE:
    w->showMinimized();
    break;
  case SW_SHOWMAXIMIZED:
    w->showMaximized();
    break;
  case SW_RESTORE:
  case SW_SHOWNORMAL:
    // Only a top-level window has a normal state to return to; a child is just shown.
    w->isWindow() ? w->showNormal() : w->show();
    break;
  case SW_SHOWNOACTIVATE:
  case SW_SHOWNA:
    // Set only around this one show, so that later ones activate the window as usual.
    w->setAttribute(Qt::WA_ShowWithoutActivating, true);
    w->show();
    w->setAttribute(Qt::WA_ShowWithoutActivating, false);
    break;
  default:
    w->show();
    break;
  }
  return wasVisible;
}

bool CWindow::IsWindowVisible() const { return m_hWnd && m_hWnd->isVisible(); }

bool CWindow::EnableWindow(bool enable) {
  if (!m_hWnd) return false;
  // The answer is whether the widget was disabled before the call, not whether the call worked.
  const bool wasDisabled = m_hWnd->testAttribute(Qt::WA_ForceDisabled);
  m_hWnd->setEnabled(enable);
  return wasDisabled;
}

bool CWindow::IsWindowEnabled() const { return m_hWnd && !m_hWnd->testAttribute(Qt::WA_ForceDisabled); }

HWND CWindow::SetFocus() {
  HWND previous = GetFocus();
  if (m_hWnd) m_hWnd->setFocus(Qt::OtherFocusReason);
  return previous;
}

HWND CWindow::GetFocus() { return QApplication::focusWidget(); }

HWND CWindow::SetCapture() {
  HWND previous = QWidget::mouseGrabber();
  if (m_hWnd) m_hWnd->grabMouse();
  return previous;
}

bool CWindow::ReleaseCapture() {
  if (QWidget* grabber = QWidget::mouseGrabber()) {
    grabber->releaseMouse();
    // Sent after the mouse has been released, so the handler already sees the capture gone. A
    // grabber without a window object gets no message.
    if (CWindow* w = FromHandlePermanent(grabber)) w->SendMessage(WM_CAPTURECHANGED, 0, 0);
  }
  return true;
}

HWND CWindow::GetCapture() { return QWidget::mouseGrabber(); }

void CWindow::SetActiveWindow() {
  if (m_hWnd) m_hWnd->window()->activateWindow();
}

bool CWindow::SetForegroundWindow() {
  if (!m_hWnd) return false;
  m_hWnd->window()->raise();
  m_hWnd->window()->activateWindow();
  return true;
}

HWND CWindow::GetActiveWindow() {
  // A window closed from inside a message is hidden and deleted later, and Qt may still call it the active one until
  // another is activated: a window made meanwhile with it for its owner would go with it.
  QWidget* active = QApplication::activeWindow();
  return active && active->isVisible() ? active : nullptr;
}

Qel::CRect CWindow::GetClientRect() const {
  if (!m_hWnd) return {};
  return Qel::CRect(0, 0, m_hWnd->width(), m_hWnd->height());
}

Qel::CRect CWindow::GetWindowRect() const {
  if (!m_hWnd) return {};
  // A top-level window is measured with its frame and title bar; a child has no frame of its own,
  // so its rectangle is its client area in screen coordinates.
  if (m_hWnd->isWindow()) return Qel::CRect(m_hWnd->frameGeometry());
  return Qel::CRect(Qel::CPoint(m_hWnd->mapToGlobal(QPoint(0, 0))), Qel::CSize(m_hWnd->size()));
}

void CWindow::ClientToScreen(Qel::CPoint* point) const {
  if (m_hWnd) *point = Qel::CPoint(m_hWnd->mapToGlobal(point->Q()));
}

void CWindow::ClientToScreen(Qel::CRect* rect) const {
  if (!m_hWnd) return;
  const QPoint d = m_hWnd->mapToGlobal(QPoint(0, 0));
  rect->OffsetRect(d.x(), d.y());
}

void CWindow::ScreenToClient(Qel::CPoint* point) const {
  if (m_hWnd) *point = Qel::CPoint(m_hWnd->mapFromGlobal(point->Q()));
}

void CWindow::ScreenToClient(Qel::CRect* rect) const {
  if (!m_hWnd) return;
  const QPoint d = m_hWnd->mapToGlobal(QPoint(0, 0));
  rect->OffsetRect(-d.x(), -d.y());
}

// Goes by way of the screen, and a null target leaves the rectangle in screen coordinates. A
// rectangle at (5, 5) in a window at (100, 50) is at (105, 55) on the screen and at (25, 15) in a
// target at (80, 40).
void CWindow::MapWindowPoints(HWND to, Qel::CRect* rect) const {
  ClientToScreen(rect);
  if (to) {
    const QPoint d = to->mapToGlobal(QPoint(0, 0));
    rect->OffsetRect(-d.x(), -d.y());
  }
}

namespace {

// A scrolling window (a list, an edit box) draws what it shows on its viewport, an opaque child that Qt leaves out
// when only the window is updated: invalidating the window means its content too, or a list told that its rows
// changed would draw only its frame.
void UpdateWithContent(QWidget* w, const Qel::CRect* rect) {
  if (rect)
    w->update(rect->Q());
  else
    w->update();
  // The rectangle is in window coordinates and must be moved into the viewport's: with the
  // viewport at (2, 2), one at (10, 10) is updated at (8, 8).
  auto* area = qobject_cast<QAbstractScrollArea*>(w);
  QWidget* content = area ? area->viewport() : nullptr;
  if (!content) return;
  if (rect)
    content->update(QRect(content->mapFrom(w, rect->Q().topLeft()), rect->Q().size()));
  else
    content->update();
}

}  // namespace

void CWindow::Invalidate(bool) {
  if (m_hWnd) UpdateWithContent(m_hWnd, nullptr);
}

void CWindow::InvalidateRect(const Qel::CRect* rect, bool) {
  if (m_hWnd) UpdateWithContent(m_hWnd, rect);
}

void CWindow::UpdateWindow() {
  if (m_hWnd) m_hWnd->repaint();
}

bool CWindow::RedrawWindow(const Qel::CRect* rect, UINT flags) {
  QWidget* w = m_hWnd.data();
  if (!w) return false;
  if (flags & RDW_INVALIDATE) {
    UpdateWithContent(w, rect);
    if (flags & RDW_ALLCHILDREN)
      for (QWidget* child : w->findChildren<QWidget*>()) child->update();
  }
  // update only queues a paint, while repaint draws before returning; with both flags the
  // invalidated content is queued and the window itself is drawn at once.
  if (flags & RDW_UPDATENOW) {
    if (rect)
      w->repaint(rect->Q());
    else
      w->repaint();
  }
  return true;
}

void CWindow::SetWindowText(const Qel::CUnicodeString& text) {
  // Goes through WM_SETTEXT so that a window can handle the change itself. Sending is synchronous,
  // so the pointer into text stays good throughout.
  if (m_hWnd) SendMessage(WM_SETTEXT, 0, LPARAM(text.Ptr()));
}

Qel::CUnicodeString CWindow::GetWindowText() const {
  return m_hWnd ? WidgetText(m_hWnd.data()) : Qel::CUnicodeString();
}

void CWindow::SetFont(HFONT font, bool redraw) {
  if (!m_hWnd || !font) return;
  m_hWnd->setFont(font->GetQFont());
  if (redraw) m_hWnd->update();
}

HFONT CWindow::GetFont() const {
  if (!m_hWnd) return nullptr;
  // The window owns the returned font. It is rebuilt when the widget's font has changed, so a
  // pointer from an earlier call ends with the first call after such a change.
  if (!m_font || m_font->GetQFont() != m_hWnd->font()) m_font = std::make_unique<CFont>(m_hWnd->font());
  return m_font.get();
}

UINT CWindow::GetDlgCtrlID() const { return Wex::GetDlgCtrlID(GetSafeHwnd()); }

void CWindow::SetDlgCtrlID(UINT id) {
  if (m_hWnd) m_hWnd->setProperty("ctrlId", id);
}

HWND CWindow::GetDlgItem(UINT id) const {
  if (!m_hWnd) return nullptr;
  // Searches descendants at every depth and returns the first match. A widget without an id counts
  // as 0, so asking for 0 finds such a widget.
  for (QWidget* w : m_hWnd->findChildren<QWidget*>())
    if (Wex::GetDlgCtrlID(w) == id) return w;
  return nullptr;
}

HWND CWindow::GetParent() const { return m_hWnd ? m_hWnd->parentWidget() : nullptr; }

HWND CWindow::GetTopLevelParent() const { return m_hWnd ? m_hWnd->window() : nullptr; }

UINT_PTR CWindow::SetTimer(UINT_PTR id, UINT elapse) {
  if (!m_hWnd) return 0;
  auto& slot = m_timers[id];
  // The signal is connected only for a new timer. Setting an id again restarts the same timer with
  // the new interval; another connection would deliver WM_TIMER twice per tick.
  if (!slot) {
    slot = std::make_unique<QTimer>();
    QObject::connect(slot.get(), &QTimer::timeout, m_hook, [this, id] {
      Internal::NoteActivity();
      DeliverFromLoop(WM_TIMER, id, 0);
    });
  }
  slot->start(int(elapse));
  return id;
}

bool CWindow::KillTimer(UINT_PTR id) {
  auto it = m_timers.find(id);
  if (it == m_timers.end()) return false;
  // The timer may be the one whose WM_TIMER is running: it goes once control is back in the loop.
  it->second->stop();
  it->second.release()->deleteLater();
  m_timers.erase(it);
  return true;
}

// ---------------------------------------------------------------------------------------------- free functions

bool IsWindow(HWND hwnd) {
  if (!hwnd) return false;
  if (CWindow* w = CWindow::FromHandlePermanent(hwnd)) return w->IsWindow();
  // A widget without an object: alive while some live widget tree or the application knows it.
  const QWidgetList all = QApplication::allWidgets();
  // Only compares addresses and does not follow the pointer, so it can be asked about a widget
  // that may already be deleted.
  return all.contains(hwnd);
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!hwnd) return 0;
  if (CWindow* w = CWindow::FromHandlePermanent(hwnd)) return w->DefWindowProc(message, wParam, lParam);
  return Internal::DefaultWidgetProc(hwnd, message, wParam, lParam);
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!hwnd) return 0;
  if (CWindow* w = CWindow::FromHandlePermanent(hwnd)) return w->SendMessage(message, wParam, lParam);
  return Internal::DefaultWidgetProc(hwnd, message, wParam, lParam);
}

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!hwnd || !IsWindow(hwnd)) return false;
  Internal::EnsureEventRouter();
  // Qt takes over the event and deletes it after delivery.
  QCoreApplication::postEvent(hwnd, new CPostedMessageEvent(MSG{hwnd, message, wParam, lParam}));
  return true;
}

UINT GetDlgCtrlID(HWND hwnd) { return hwnd ? hwnd->property("ctrlId").toUInt() : 0; }

// Climbs past containers that have no window object to the nearest ancestor that has one. If there
// is none, the direct parent is returned, and a message to it ends in the default handling.
HWND GetNotifyParent(HWND control) {
  for (QWidget* w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget())
    if (CWindow::FromHandlePermanent(w)) return w;
  return control ? control->parentWidget() : nullptr;
}

LRESULT SendCommandNotification(HWND control, UINT code) {
  HWND parent = GetNotifyParent(control);
  if (!parent) return 0;
  Internal::NoteActivity();
  // With id 100 and code 3, wParam is 0x00030064, which OnCommand takes apart again. The control
  // in lParam marks this as a notification and not a menu command.
  return SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code), LPARAM(control));
}

LRESULT SendNotify(HWND control, NMHDR* header) {
  HWND parent = GetNotifyParent(control);
  if (!parent) return 0;
  // The sender and its id are filled in here; the caller sets the code. For a larger structure
  // such as NMTOOLBAR the header must be its first member, because the receiver casts the same
  // address.
  header->hwndFrom = control;
  header->idFrom = GetDlgCtrlID(control);
  Internal::NoteActivity();
  return SendMessage(parent, WM_NOTIFY, header->idFrom, LPARAM(header));
}

// ---- key state

namespace {
TKeyStateProvider& KeyProvider() {
  // Empty until SetKeyStateProvider is called; GetKeyState then asks the real keyboard and mouse.
  static TKeyStateProvider provider;
  return provider;
}

bool RealKeyDown(int vk) {
  // Asks the window system for the modifiers held right now, not those of the last event handled.
  // Keys other than the modifiers and mouse buttons below are reported as up.
  const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
  const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
  switch (vk) {
  case VK_SHIFT:
    return mods & Qt::ShiftModifier;
  case VK_CONTROL:
    return mods & Qt::ControlModifier;
  case VK_MENU:
    return mods & Qt::AltModifier;
  case VK_LBUTTON:
    return buttons & Qt::LeftButton;
  case VK_RBUTTON:
    return buttons & Qt::RightButton;
  case VK_MBUTTON:
    return buttons & Qt::MiddleButton;
  default:
    return false;
  }
}
}  // namespace

// Returns the provider in force until now so that the caller can put it back; an empty one brings
// back the real state.
TKeyStateProvider SetKeyStateProvider(TKeyStateProvider provider) {
  TKeyStateProvider previous = std::move(KeyProvider());
  KeyProvider() = std::move(provider);
  return previous;
}

short GetKeyState(int vk) {
  const bool down = KeyProvider() ? KeyProvider()(vk) : RealKeyDown(vk);
  // Only the top bit is set, so a pressed key gives a negative number. The toggle state of keys
  // such as Caps Lock is not reported.
  return down ? short(0x8000) : short(0);
}

short GetAsyncKeyState(int vk) { return GetKeyState(vk); }

int VirtualKeyFromQt(int key, bool keypad) {
  // The keypad's plus and minus have codes of their own. The same characters on the main keys get
  // 0 here and reach the window as typed characters only.
  if (keypad && key == Qt::Key_Plus) return VK_ADD;
  if (keypad && key == Qt::Key_Minus) return VK_SUBTRACT;
  // Qt numbers letters and digits by their ASCII codes, as Win32 virtual keys do, so they pass
  // unchanged. Function keys are shifted instead: F5 becomes VK_F1 + 4.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return key;
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return VK_F1 + (key - Qt::Key_F1);
  switch (key) {
  case Qt::Key_Backspace:
    return VK_BACK;
  case Qt::Key_Tab:
  case Qt::Key_Backtab:
    return VK_TAB;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    return VK_RETURN;
  case Qt::Key_Shift:
    return VK_SHIFT;
  case Qt::Key_Control:
    return VK_CONTROL;
  case Qt::Key_Alt:
    return VK_MENU;
  case Qt::Key_Escape:
    return VK_ESCAPE;
  case Qt::Key_Space:
    return VK_SPACE;
  case Qt::Key_PageUp:
    return VK_PRIOR;
  case Qt::Key_PageDown:
    return VK_NEXT;
  case Qt::Key_End:
    return VK_END;
  case Qt::Key_Home:
    return VK_HOME;
  case Qt::Key_Left:
    return VK_LEFT;
  case Qt::Key_Up:
    return VK_UP;
  case Qt::Key_Right:
    return VK_RIGHT;
  case Qt::Key_Down:
    return VK_DOWN;
  case Qt::Key_Insert:
    return VK_INSERT;
  case Qt::Key_Delete:
    return VK_DELETE;
  default:
    return 0;
  }
}

// ---- cursors

HCURSOR LoadCursor(int id) {
  // Made once and kept for the life of the program, so callers may hold the returned pointers and
  // must not delete them.
  static const QCursor arrow(Qt::ArrowCursor), ibeam(Qt::IBeamCursor), wait(Qt::WaitCursor), cross(Qt::CrossCursor),
      hand(Qt::PointingHandCursor), sizeWE(Qt::SizeHorCursor);
  switch (id) {
  case IDC_SIZEWE:
    return &sizeWE;
  case IDC_ARROW:
    return &arrow;
  case IDC_IBEAM:
    return &ibeam;
  case IDC_WAIT:
    return &wait;
  case IDC_CROSS:
    return &cross;
  case IDC_HAND:
    return &hand;
  default:
    return nullptr;
  }
}

HCURSOR SetCursor(HCURSOR cursor) {
  static const QCursor* current = nullptr;
  HCURSOR previous = current;
  current = cursor;
  // While a window is answering WM_SETCURSOR the cursor goes to that window, otherwise to the
  // widget under the mouse. The value returned is the last cursor set through this function,
  // whichever widget it went to.
  QWidget* target = CursorTarget() ? CursorTarget().data() : QApplication::widgetAt(QCursor::pos());
  if (!target) return previous;
  if (cursor)
    target->setCursor(*cursor);
  else
    target->unsetCursor();
  return previous;
}

// ---- monitors

Qel::CRect GetMonitorScreenRect(HWND hwnd, bool workArea) {
  // The work area leaves out what the desktop reserves, such as a task bar. Without any screen the
  // result is an empty rectangle.
  QScreen* screen = hwnd ? hwnd->screen() : QGuiApplication::primaryScreen();
  if (!screen) return {};
  return Qel::CRect(workArea ? screen->availableGeometry() : screen->geometry());
}

Qel::CRect AdjustRectToMonitor(const Qel::CRect& rect, HWND hwnd) {
  // The screen under the rectangle's centre counts; only when the centre lies on no screen does
  // the given window's screen, or the primary one, take its place.
  QScreen* screen = QGuiApplication::screenAt(rect.Q().center());
  if (!screen) screen = hwnd ? hwnd->screen() : QGuiApplication::primaryScreen();
  if (!screen) return rect;
  const Qel::CRect area(screen->availableGeometry());
  Qel::CRect r = rect;
  // Shrinking comes first, so the later shifts cannot push one edge out while bringing the other
  // in. With a work area from 0 to 1920, a rectangle from 1800 to 2100 keeps its width of 300 and
  // moves to 1620.
  if (r.Width() > area.Width()) r.right = r.left + area.Width();
  if (r.Height() > area.Height()) r.bottom = r.top + area.Height();
  if (r.right > area.right) r.OffsetRect(area.right - r.right, 0);
  if (r.bottom > area.bottom) r.OffsetRect(0, area.bottom - r.bottom);
  if (r.left < area.left) r.OffsetRect(area.left - r.left, 0);
  if (r.top < area.top) r.OffsetRect(0, area.top - r.top);
  return r;
}

}  // namespace Wex
