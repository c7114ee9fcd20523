/*
 * Arranges docked bars around one work area, takes the frame in and out of full screen, and routes
 * prompts and accelerator keys. The docked list drives the layout: show, hide and layout events of
 * a bar reach RequestLayout, which queues one DoRecalcLayout, while adding or removing a bar lays
 * out at once. Full screen has no flag of its own; a non-empty restore rectangle is the state. The
 * status bar is looked up among the docked bars whenever a text has to be shown.
 */
#include "FrameBase/FrameWindowEx.h"

#include "Services/CommandHiding.h"
#include "ResourceLibrary.h"
#include "WexStatusBar.h"

#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QWidget>

namespace {

// One prompt for the whole program rather than one per frame, which lets the static GetMenuPrompt
// return it by reference.
Qel::CUnicodeString& MenuPrompt() {
  static Qel::CUnicodeString prompt;
  return prompt;
}

// The screen sharing the largest area with the rectangle wins. With two 1920 x 1080 screens side
// by side, a 400 x 300 window at x 1800 covers 120 x 300 = 36000 on the first and 280 x 300 =
// 84000 on the second, so it goes to the second.
QRect NearestScreenRect(const QRect& rect) {
  QScreen* best = QGuiApplication::primaryScreen();
  // Starting below zero keeps two cases apart: 0 after the loop means that no screen overlaps,
  // while -1 means that there is no screen at all and the fixed rectangle at the end may be
  // needed.
  qint64 bestArea = -1;
  for (QScreen* screen : QGuiApplication::screens()) {
    const QRect common = screen->geometry().intersected(rect);
    const qint64 area = common.isValid() ? qint64(common.width()) * common.height() : 0;
    if (area > bestArea) {
      bestArea = area;
      best = screen;
    }
  }
  if (bestArea == 0) {
    // No overlap: the screen whose centre is closest.
    qint64 bestDistance = -1;
    for (QScreen* screen : QGuiApplication::screens()) {
      const QPoint d = screen->geometry().center() - rect.center();
      const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
      if (bestDistance < 0 || distance < bestDistance) {
        bestDistance = distance;
        best = screen;
      }
    }
  }
  return best ? best->geometry() : QRect(0, 0, 1024, 768);
}

}  // namespace

WEX_MESSAGE_MAP(CFrameWindowEx, Wex::CFrameWindow,
                {Wex::MapMessage(Wex::WM_CREATE, &CFrameWindowEx::OnCreate),
                 Wex::MapMessage(Wex::WM_SETMESSAGESTRING, &CFrameWindowEx::OnSetMessageString)})

CFrameWindowEx::CFrameWindowEx() = default;
CFrameWindowEx::~CFrameWindowEx() = default;

Wex::LRESULT CFrameWindowEx::OnCreate(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  m_wasMaximized = false;
  // A restore rectangle left non-empty in the settings puts the new frame straight into full
  // screen. The maximized state is not kept with it, so leaving full screen then gives a normal
  // window.
  if (Qel::CRect* r = GetFullScreenRestoreRect(); r && r->Width() > 0 && r->Height() > 0) EnterFullScreen(*r);
  handled = false;
  return 0;
}

Wex::LRESULT CFrameWindowEx::OnSetMessageString(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  const auto* text = reinterpret_cast<const char16_t*>(lParam);
  const Qel::CUnicodeString prompt = text ? QString::fromUtf16(text) : QString();
  if (Wex::CStatusBar* bar = GetStatusBar()) bar->SetMessageText(prompt.IsEmpty() ? GetMessageText() : prompt);
  return 0;
}

bool CFrameWindowEx::IsFullScreen() {
  const Qel::CRect* r = GetFullScreenRestoreRect();
  return r && r->Width() > 0 && r->Height() > 0;
}

void CFrameWindowEx::EnterFullScreen(const Qel::CRect& nearTo) {
  QWidget* window = GetSafeHwnd();
  // Qt hides a widget when its window flags change, which is why ToggleFullScreen shows the window
  // again afterwards.
  window->setWindowFlag(Qt::FramelessWindowHint, true);
  window->setGeometry(NearestScreenRect(nearTo.Q()));
}

void CFrameWindowEx::ToggleFullScreen() {
  Qel::CRect* r = GetFullScreenRestoreRect();
  QEL_ASSERT(r != nullptr);
  QWidget* window = GetSafeHwnd();
  if (r->Width() <= 0 || r->Height() <= 0) {
    // Read before the state is cleared below. The normal geometry is stored rather than the
    // current one, so that a maximized window does not get the maximized size as its normal size
    // later.
    m_wasMaximized = window->isMaximized();
    *r = Qel::CRect(window->normalGeometry().isValid() ? window->normalGeometry() : window->geometry());
    window->setWindowState(window->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    EnterFullScreen(Qel::CRect(window->frameGeometry()));
    window->show();
  } else {
    window->setWindowFlag(Qt::FramelessWindowHint, false);
    // The rectangle is used first and emptied last, since its being empty is what marks the frame
    // as out of full screen.
    window->setGeometry(r->Q());
    if (m_wasMaximized)
      window->showMaximized();
    else
      window->showNormal();
    *r = Qel::CRect();
  }
  RequestLayout();
}

void CFrameWindowEx::OnUpdateFullScreen(Wex::CCmdUI* ui) {
  const Qel::CRect* r = GetFullScreenRestoreRect();
  if (IsShellCommandHidden(ID_FULL_SCREEN) || !r) {
    ui->Enable(false);
    return;
  }
  ui->SetCheck(r->Width() > 0 && r->Height() > 0 ? 1 : 0);
}

namespace {

// A docked bar that changes its height or is shown or hidden lays its frame out again.
class CDockedPaneWatcher : public QObject {
public:
  CDockedPaneWatcher(QObject* parent, CFrameWindowEx* frame) : QObject(parent), m_frameWidget(frame->GetSafeHwnd()) {}

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::LayoutRequest:
      if (auto* frame = dynamic_cast<CFrameWindowEx*>(Wex::CWindow::FromHandlePermanent(m_frameWidget.data())))
        frame->RequestLayout();
      break;
    default:
      break;
    }
    // The watcher only listens; false lets the event go on to the bar.
    return false;
  }

private:
  QPointer<QWidget> m_frameWidget;
};

}  // namespace

void CFrameWindowEx::RequestLayout() {
  // Joins a burst of requests: three bars asking before the loop runs again give one layout.
  if (m_layoutRequested || !IsWindow()) return;
  m_layoutRequested = true;
  // The frame object may be gone before its widget (whose deletion can wait for the loop): the queued
  // layout finds the frame through the widget, not through a pointer that may dangle.
  QPointer<QWidget> widget = GetSafeHwnd();
  QMetaObject::invokeMethod(
      widget.data(),
      [widget] {
        if (auto* frame = dynamic_cast<CFrameWindowEx*>(Wex::CWindow::FromHandlePermanent(widget.data()))) {
          // Cleared before the layout runs, so that a request raised by the layout itself is
          // queued and not dropped.
          frame->m_layoutRequested = false;
          frame->DoRecalcLayout();
        }
      },
      Qt::QueuedConnection);
}

void CFrameWindowEx::AddDockedPane(Wex::CWindow* pane, TDock dock) {
  QEL_ASSERT(pane && pane->IsWindow());
  m_docked.push_back({pane, dock});
  // The bar's widget owns the watcher and deletes it with itself.
  pane->GetSafeHwnd()->installEventFilter(new CDockedPaneWatcher(pane->GetSafeHwnd(), this));
  DoRecalcLayout();
}

void CFrameWindowEx::RemoveDockedPane(Wex::CWindow* pane) {
  std::erase_if(m_docked, [pane](const CDocked& d) { return d.pane == pane; });
  DoRecalcLayout();
}

Wex::CStatusBar* CFrameWindowEx::GetStatusBar() const {
  for (const CDocked& d : m_docked) {
    if (auto* bar = dynamic_cast<Wex::CStatusBar*>(d.pane)) return bar;
  }
  return nullptr;
}

void CFrameWindowEx::DoRecalcLayout() {
  if (!IsWindow()) return;
  const QRect client = GetSafeHwnd()->rect();
  // QRect::bottom() is the last row inside, so 1 is added to get the edge. In a client area 600
  // high, a top bar of 30 and a bottom bar of 20 leave the work area at y 30 with height 580 - 30
  // = 550.
  int top = client.top(), bottom = client.bottom() + 1;
  for (const CDocked& d : m_docked) {
    // isVisibleTo asks whether the bar would show along with the frame, so bars also get their
    // place while the frame itself is still hidden.
    if (!d.pane->IsWindow() || !d.pane->GetSafeHwnd()->isVisibleTo(GetSafeHwnd())) continue;
    QWidget* w = d.pane->GetSafeHwnd();
    const int height = w->sizeHint().height();
    QRect place;
    if (d.dock == DOCK_Top) {
      place = QRect(client.left(), top, client.width(), height);
      top += height;
    } else {
      bottom -= height;
      place = QRect(client.left(), bottom, client.width(), height);
    }
    // Placing a bar again where it is would only ask for another layout.
    if (w->geometry() != place) w->setGeometry(place);
  }
  if (Wex::CWindow* work = GetWorkAreaWindow(); work && work->IsWindow()) {
    const QRect place(client.left(), top, client.width(), std::max(0, bottom - top));
    if (work->GetSafeHwnd()->geometry() != place) work->GetSafeHwnd()->setGeometry(place);
  }
}

void CFrameWindowEx::AddAccelerators(const Qel::CUnicodeString& key) {
  const Res::CAcceleratorTable table = Res::GetResourceLibrary().LoadAccelerators(key);
  CAccelerators installed{key, {}};
  for (const Res::CAccelerator& accelerator : table.accelerators) {
    auto* shortcut = new QShortcut(accelerator.Sequence(), GetSafeHwnd());
    shortcut->setContext(Qt::WindowShortcut);
    const Wex::UINT id = Wex::UINT(accelerator.command);
    // Named on the shortcut, so that what a menu shows can be held against the key that really gives the command.
    shortcut->setProperty("command", QVariant::fromValue(id));
    QObject::connect(shortcut, &QShortcut::activated, shortcut, [this, id] {
      // A key reaches only what the menus would let a person choose.
      Wex::CCmdUI ui(id);
      ui.DoUpdate(this, true);
      // The high word 1 marks the command as coming from an accelerator. The window is checked
      // after the update handlers have run, in case one of them closed it.
      if (ui.IsEnabled() && IsWindow()) SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(id, 1), 0);
    });
    installed.shortcuts.push_back(shortcut);
  }
  m_accelerators.push_back(std::move(installed));
}

void CFrameWindowEx::RemoveAccelerators(const Qel::CUnicodeString& key) {
  for (auto it = m_accelerators.begin(); it != m_accelerators.end();) {
    if (it->key == key) {
      // A shortcut already deleted with the frame's widget reads as null through its QPointer, and
      // deleting null does nothing.
      for (QPointer<QShortcut>& shortcut : it->shortcuts) delete shortcut.data();
      it = m_accelerators.erase(it);
    } else {
      ++it;
    }
  }
}

void CFrameWindowEx::SetMenuPrompt(Wex::UINT id) {
  if (id == 0 || (id >= 0xF000 && id < 0xF1F0) || !Res::CommandPromptExists(int(id))) {
    MenuPrompt().Empty();
  } else {
    MenuPrompt() = Res::GetCommandPrompt(int(id));
  }
  // Id 0 brings the frame's own text back, whereas a command without a prompt blanks the bar while
  // it is highlighted.
  if (Wex::CStatusBar* bar = GetStatusBar()) bar->SetMessageText(id == 0 ? GetMessageText() : MenuPrompt());
}

const Qel::CUnicodeString& CFrameWindowEx::GetMenuPrompt() { return MenuPrompt(); }

void CFrameWindowEx::SetDefaultMessageText(const Qel::CUnicodeString& text) {
  m_defaultMessage = text;
  SetMessageText(text);
}

void CFrameWindowEx::SetMessageText(const Qel::CUnicodeString& text) {
  Wex::CFrameWindow::SetMessageText(text.IsEmpty() ? m_defaultMessage : text);
  if (Wex::CStatusBar* bar = GetStatusBar()) bar->SetMessageText(GetMessageText());
}
