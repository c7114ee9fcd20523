/*
 * Shows a row of panes, each a box with an icon label and a text label, in a horizontal Qt layout
 * that ends with the size grip. m_panes keeps them in the order of the layout. Create registers an
 * idle handler that runs UpdatePanes: a CStatusPaneCmdUI per pane goes to the notify target, and
 * what the target's handlers set comes back through EnablePane, SetPaneText and SetPaneIcon.
 * Create has to come before AddTextPane, which puts its widgets into the bar's window.
 */
#include "WexStatusBar.h"

#include "WexApp.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSizeGrip>
#include <QStyle>

namespace Wex {

WEX_MESSAGE_MAP(CStatusBar, CWindow, {})

CStatusBar::CStatusBar() = default;

CStatusBar::~CStatusBar() {
  // The handler's lambda holds this, so it must not outlive the bar; 0 means none was registered.
  if (m_idleHandler) RemoveIdleHandler(m_idleHandler);
}

QWidget* CStatusBar::CreateHandleWidget(QWidget* parent) {
  auto* bar = new QWidget(parent);
  bar->setObjectName("statusBar");
  bar->setAutoFillBackground(true);
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(4, 1, 0, 1);
  layout->setSpacing(6);
  auto* grip = new QSizeGrip(bar);
  // AddTextPane inserts at count - 1 and so relies on the grip being the last layout item.
  layout->addWidget(grip, 0, Qt::AlignBottom | Qt::AlignRight);
  return bar;
}

HWND CStatusBar::Create(HWND parent, DWORD style, UINT id) {
  HWND hwnd = CWindow::Create(parent, Qel::CRect(), {}, style, 0, id);
  if (hwnd && (style & WS_VISIBLE)) hwnd->show();
  m_idleHandler = AddIdleHandler([this] { UpdatePanes(); });
  return hwnd;
}

int CStatusBar::AddTextPane(UINT id, const Qel::CUnicodeString& text, UINT style) {
  QEL_ASSERT(IsWindow());
  CPane pane;
  pane.id = id;
  pane.style = style;
  pane.box = new QWidget(GetSafeHwnd());
  auto* boxLayout = new QHBoxLayout(pane.box);
  boxLayout->setContentsMargins(4, 0, 4, 0);
  boxLayout->setSpacing(4);
  pane.icon = new QLabel(pane.box);
  // Stays hidden, taking no room, until SetPaneIcon gives it an image.
  pane.icon->hide();
  pane.label = new QLabel(text.Q(), pane.box);
  // Keeps Qt from reading a text with tags in it as rich text.
  pane.label->setTextFormat(Qt::PlainText);
  boxLayout->addWidget(pane.icon);
  boxLayout->addWidget(pane.label, 1);
  auto* layout = static_cast<QHBoxLayout*>(GetSafeHwnd()->layout());
  // Before the size grip, which stays last.
  layout->insertWidget(layout->count() - 1, pane.box, (style & SBPS_STRETCH) ? 1 : 0);
  // Each pane after the first brings the line on its left. With one pane and the grip in the
  // layout, the new box goes in at 1, then the line at 1 pushes it to 2: pane, line, pane, grip.
  // The property lets RemovePane find the line again.
  if (!m_panes.empty()) {
    auto* line = new QFrame(GetSafeHwnd());
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setObjectName("paneSeparator");
    pane.box->setProperty("separator", QVariant::fromValue<QObject*>(line));
    layout->insertWidget(layout->indexOf(pane.box), line);
  }
  pane.box->show();
  m_panes.push_back(pane);
  return int(m_panes.size()) - 1;
}

void CStatusBar::RemovePane(int index) {
  QEL_ASSERT(index >= 0 && index < GetPaneCount());
  CPane& pane = m_panes[index];
  if (auto* line = qobject_cast<QWidget*>(pane.box->property("separator").value<QObject*>())) delete line;
  // The labels are children of the box and go with it. Panes after this one move down by one
  // index.
  delete pane.box;
  m_panes.erase(m_panes.begin() + index);
}

void CStatusBar::RemoveAllPanes() {
  while (!m_panes.empty()) RemovePane(GetPaneCount() - 1);
}

UINT CStatusBar::GetPaneId(int index) const {
  QEL_ASSERT(index >= 0 && index < GetPaneCount());
  return m_panes[index].id;
}

int CStatusBar::CommandToIndex(UINT id) const {
  for (int i = 0; i < GetPaneCount(); i++) {
    if (m_panes[i].id == id) return i;
  }
  return -1;
}

void CStatusBar::SetPaneText(int index, const Qel::CUnicodeString& text) {
  QEL_ASSERT(index >= 0 && index < GetPaneCount());
  // Idle updates set the same text over and over; an equal one leaves the label alone.
  if (m_panes[index].label->text() != text.Q()) m_panes[index].label->setText(text.Q());
}

Qel::CUnicodeString CStatusBar::GetPaneText(int index) const {
  QEL_ASSERT(index >= 0 && index < GetPaneCount());
  return m_panes[index].label->text();
}

void CStatusBar::SetPaneIcon(int index, const QIcon& icon) {
  QEL_ASSERT(index >= 0 && index < GetPaneCount());
  QLabel* label = m_panes[index].icon;
  if (icon.isNull()) {
    label->hide();
    label->clear();
  } else {
    label->setPixmap(icon.pixmap(16, 16));
    label->show();
  }
}

void CStatusBar::EnablePane(int index, bool on) {
  QEL_ASSERT(index >= 0 && index < GetPaneCount());
  m_panes[index].label->setEnabled(on);
}

void CStatusBar::SetPaneWidth(int index, int width) {
  QEL_ASSERT(index >= 0 && index < GetPaneCount());
  m_panes[index].box->setMinimumWidth(width);
  // A width of 80 holds a fixed pane at exactly 80; for other panes it is only the least width,
  // and they may grow.
  if (m_panes[index].style & SBPS_FIXED) m_panes[index].box->setMaximumWidth(width);
}

int CStatusBar::GetPaneWidth(int index) const {
  QEL_ASSERT(index >= 0 && index < GetPaneCount());
  return std::max(m_panes[index].box->width(), m_panes[index].box->minimumWidth());
}

Qel::CRect CStatusBar::GetPaneRect(int index) const {
  QEL_ASSERT(index >= 0 && index < GetPaneCount());
  return Qel::CRect(m_panes[index].box->geometry());
}

void CStatusBar::SetMessageText(const Qel::CUnicodeString& text) {
  // Without a pane of the message id the text is dropped.
  const int index = CommandToIndex(m_messagePaneId);
  if (index >= 0) SetPaneText(index, text);
}

CCmdTarget* CStatusBar::GetNotifyTarget() const {
  // A target set explicitly wins; otherwise the parent is looked up afresh on each call.
  if (m_notifyTarget) return m_notifyTarget;
  return IsWindow() ? CWindow::FromHandlePermanent(GetNotifyParent(GetSafeHwnd())) : nullptr;
}

void CStatusBar::UpdatePanes() {
  CCmdTarget* target = GetNotifyTarget();
  if (!target || !IsWindow() || !GetSafeHwnd()->isVisible()) return;
  for (int i = 0; i < GetPaneCount(); i++) {
    // SetMessageText fills this pane; an update handler would overwrite the message.
    if (m_panes[i].id == m_messagePaneId) continue;
    CStatusPaneCmdUI ui(this, i);
    ui.DoUpdate(target, false);
  }
}

CStatusPaneCmdUI::CStatusPaneCmdUI(CStatusBar* bar, int index)
    : CCmdUI(bar->GetPaneId(index)), m_bar(bar), m_index(index) {}

void CStatusPaneCmdUI::Enable(bool on) {
  CCmdUI::Enable(on);
  m_bar->EnablePane(m_index, on);
}

void CStatusPaneCmdUI::SetText(const Qel::CUnicodeString& text) {
  CCmdUI::SetText(text);
  m_bar->SetPaneText(m_index, text);
}

void CStatusPaneCmdUI::SetIcon(const QIcon& icon) { m_bar->SetPaneIcon(m_index, icon); }

}  // namespace Wex
