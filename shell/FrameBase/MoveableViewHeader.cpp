/*
 * Turns mouse input on a view's caption into calls to the frame. A press takes the capture, a move
 * past Qt's drag distance starts the drag and shows an outline, and the release ends the drag
 * before it asks the frame to change the layout. UpdateFeedback and the release both go through
 * FindDropPlace, so the outline and the drop follow the same rules. CreateHeader must run before
 * there is a label or a button to update.
 */
#include "FrameBase/MoveableViewHeader.h"

#include "FrameBase/MoveabledViewFrame.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QRubberBand>
#include <QStyle>
#include <QToolButton>

WEX_MESSAGE_MAP(CMoveableViewHeader, Wex::CWindow,
                {Wex::MapMessage(Wex::WM_LBUTTONDOWN, &CMoveableViewHeader::OnLButtonDown),
                 Wex::MapMessage(Wex::WM_MOUSEMOVE, &CMoveableViewHeader::OnMouseMove),
                 Wex::MapMessage(Wex::WM_LBUTTONUP, &CMoveableViewHeader::OnLButtonUp),
                 Wex::MapMessage(Wex::WM_LBUTTONDBLCLK, &CMoveableViewHeader::OnLButtonDblClk),
                 Wex::MapMessage(Wex::WM_CANCELMODE, &CMoveableViewHeader::OnCancelMode)})

CMoveableViewHeader::CMoveableViewHeader(CMoveabledViewFrame* frame, CViewLayoutNode* layoutRoot, Wex::HWND view,
                                         int flags)
    : m_frame(frame), m_layoutRoot(layoutRoot), m_view(view), m_flags(flags) {
  // The object goes with its window, so it must be allocated with new, as AttachViewHeader does.
  SetDeleteOnDestroy(true);
}

Wex::HWND CMoveableViewHeader::CreateHeader(Wex::HWND parent) {
  if (!Create(parent, Qel::CRect(), {}, Wex::WS_CHILD | Wex::WS_VISIBLE)) return nullptr;
  QWidget* widget = GetSafeHwnd();
  auto* layout = new QHBoxLayout(widget);
  layout->setContentsMargins(4, 1, 1, 1);
  layout->setSpacing(0);
  // The label starts empty and gets its text from OnIdleUpdate; its stretch of 1 keeps the buttons
  // at the right edge.
  m_text = new QLabel(widget);
  layout->addWidget(m_text, 1);
  const QStyle::StandardPixmap icons[3] = {QStyle::SP_TitleBarMaxButton, QStyle::SP_TitleBarNormalButton,
                                           QStyle::SP_TitleBarCloseButton};
  for (int i = 0; i < 3; ++i) {
    m_buttons[i] = new QToolButton(widget);
    m_buttons[i]->setAutoRaise(true);
    m_buttons[i]->setIcon(widget->style()->standardIcon(icons[i]));
    layout->addWidget(m_buttons[i]);
  }
  // With the widget as context, Qt ends the connections when it is destroyed.
  QObject::connect(m_buttons[0], &QToolButton::clicked, widget, [this] { MaximizeView(); });
  QObject::connect(m_buttons[1], &QToolButton::clicked, widget, [this] { RestoreView(); });
  QObject::connect(m_buttons[2], &QToolButton::clicked, widget, [this] { CloseView(); });
  UpdateButtons();
  return widget;
}

// The ids run in the order of m_buttons: 40453 gives index 1, the restore button. Null for another
// id or before CreateHeader.
QToolButton* CMoveableViewHeader::GetButton(Wex::UINT id) const {
  if (id < ID_VIEW_MAXIMIZE || id > ID_VIEW_CLOSE) return nullptr;
  return m_buttons[id - ID_VIEW_MAXIMIZE];
}

QString CMoveableViewHeader::GetCaptionText() const { return m_text ? m_text->text() : QString(); }

bool CMoveableViewHeader::IsFrameSplit() const { return m_frame->IsSplit(); }

void CMoveableViewHeader::UpdateButtons() {
  if (!m_buttons[0]) return;
  const bool maximized = m_frame->IsItemMaximized(m_view);
  const bool canMaximize = !(m_flags & NoMaximize);
  m_buttons[0]->setVisible(canMaximize && !maximized);
  m_buttons[1]->setVisible(canMaximize && maximized);
  m_buttons[2]->setVisible(!(m_flags & NoClose));
  // Maximize and restore mean something only while there is more than one pane.
  m_buttons[0]->setEnabled(IsFrameSplit());
  m_buttons[1]->setEnabled(IsFrameSplit());
}

void CMoveableViewHeader::MaximizeView() {
  if (!IsFrameSplit()) return;
  // A caller must not ask this of a view with NoMaximize; OnLButtonDblClk tests the flag first.
  if (m_flags & NoMaximize) Qel::GenerateInternalError();
  m_frame->MaximizeItem(m_view);
  UpdateButtons();
}

void CMoveableViewHeader::RestoreView() {
  if (!IsFrameSplit()) return;
  if (m_flags & NoMaximize) Qel::GenerateInternalError();
  m_frame->Restore();
  UpdateButtons();
}

void CMoveableViewHeader::CloseView() {
  // Calls the frame directly, since RestoreView would raise an internal error for a view with
  // NoMaximize.
  if (m_frame->IsItemMaximized(m_view)) m_frame->Restore();
  m_frame->OnCloseView(m_view);
}

void CMoveableViewHeader::OnIdleUpdate() {
  // m_view becomes null by itself when the view's widget is destroyed.
  if ((m_flags & NoIdleRefresh) || !m_view || !m_text) return;
  Wex::CWindow* view = Wex::CWindow::FromHandlePermanent(m_view);
  const QString text = view ? view->GetWindowText().Q() : m_view->windowTitle();
  if (m_text->text() != text) m_text->setText(text);
  UpdateButtons();
}

Wex::LRESULT CMoveableViewHeader::OnLButtonDblClk(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  if (m_flags & NoMaximize) return 0;
  if (m_frame->IsItemMaximized(m_view))
    RestoreView();
  else
    MaximizeView();
  return 0;
}

Wex::LRESULT CMoveableViewHeader::OnLButtonDown(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM lParam, bool&) {
  if (!(wParam & Wex::MK_LBUTTON)) return 0;
  if (m_dragging) Qel::GenerateInternalError();
  SetCapture();
  m_pressed = true;
  m_dragStart = Wex::PointFromLParam(lParam).Q();
  return 0;
}

Wex::LRESULT CMoveableViewHeader::OnMouseMove(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  if (!m_pressed) return 0;
  // Reaching the drag distance on either axis is enough, and the drag then stays on even if the
  // mouse returns to its start.
  if (!m_dragging) {
    const QPoint delta = Wex::PointFromLParam(lParam).Q() - m_dragStart;
    if (std::abs(delta.x()) < QApplication::startDragDistance() &&
        std::abs(delta.y()) < QApplication::startDragDistance())
      return 0;
    m_dragging = true;
  }
  UpdateFeedback(GetSafeHwnd()->mapTo(m_frame->GetSafeHwnd(), Wex::PointFromLParam(lParam).Q()));
  return 0;
}

void CMoveableViewHeader::UpdateFeedback(QPoint framePoint) {
  int targetViewId = 0, side = 0;
  QRect area;
  QRect rect;
  const bool valid = FindDropPlace(framePoint, targetViewId, side, &area);
  if (valid) {
    // Sides are 1 left, 2 right, 3 top and 4 bottom. For an area of 400 by 300 at the origin the
    // centre is (199, 149): side 1 covers columns 0 to 199, side 2 columns 199 to 399.
    const QPoint centre = area.center();
    switch (side) {
    case 1:
      rect = QRect(area.topLeft(), QPoint(centre.x(), area.bottom()));
      break;
    case 2:
      rect = QRect(QPoint(centre.x(), area.top()), area.bottomRight());
      break;
    case 3:
      rect = QRect(area.topLeft(), QPoint(area.right(), centre.y()));
      break;
    default:
      rect = QRect(QPoint(area.left(), centre.y()), area.bottomRight());
      break;
    }
  } else if (Wex::CSplittableFrameItem* dragged = m_frame->GetSplittableFrame(m_view)) {
    QWidget* pane = dragged->GetPaneWidget();
    // Without a drop place the outline is the dragged view's own pane, shifted by the mouse's way
    // since the press.
    const QPoint start = GetSafeHwnd()->mapTo(m_frame->GetSafeHwnd(), m_dragStart);
    rect = QRect(pane->mapTo(m_frame->GetSafeHwnd(), QPoint(0, 0)), pane->size()).translated(framePoint - start);
  }
  if (rect == m_feedbackRect && valid == m_feedbackValid) return;
  m_feedbackRect = rect;
  m_feedbackValid = valid;
  if (!m_outline) {
    m_outline = new QRubberBand(QRubberBand::Rectangle, m_frame->GetSafeHwnd());
    // The outline must never be the window found under the mouse.
    m_outline->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  m_outline->setGeometry(rect);
  m_outline->show();
  m_outline->raise();
}

void CMoveableViewHeader::RemoveFeedback() {
  // The QPointer is null after this, so the next drag makes a new outline.
  delete m_outline.data();
  m_feedbackRect = QRect();
  m_feedbackValid = false;
}

Wex::LRESULT CMoveableViewHeader::OnLButtonUp(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  // Kept because EndDrag clears it; ending the drag first also takes the outline and the capture
  // away before the layout changes.
  const bool dragging = m_dragging;
  EndDrag();
  if (!dragging) return 0;
  const QPoint framePoint = GetSafeHwnd()->mapTo(m_frame->GetSafeHwnd(), Wex::PointFromLParam(lParam).Q());
  int targetViewId = 0, side = 0;
  const int draggedViewId = int(Wex::GetDlgCtrlID(m_view));
  // The frame may rebuild this caption: nothing of this object is used after the drop.
  CMoveabledViewFrame* frame = m_frame;
  if (FindDropPlace(framePoint, targetViewId, side))
    frame->DropView(draggedViewId, targetViewId, side);
  else
    frame->UpdateLayout();
  return 0;
}

Wex::LRESULT CMoveableViewHeader::OnCancelMode(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  EndDrag();
  return 0;
}

// Shared by release and cancel, also when the press never became a drag. The capture is released
// only if this window holds it.
void CMoveableViewHeader::EndDrag() {
  RemoveFeedback();
  m_dragging = false;
  m_pressed = false;
  if (GetCapture() == GetSafeHwnd()) ReleaseCapture();
}

// The results count only when this returns true: targetViewId and sharedArea may be filled before
// a later test fails.
bool CMoveableViewHeader::FindDropPlace(QPoint framePoint, int& targetViewId, int& side, QRect* sharedArea) const {
  QWidget* frameWidget = m_frame->GetSafeHwnd();
  Wex::CSplittableFrameItem* dragged = m_frame->GetSplittableFrame(m_view);
  if (!dragged) return false;
  // The pane under the point: climb from the widget there to the view of a pane of this frame. Views of frames
  // nested inside a view belong to their outer view's pane.
  Wex::CSplittableFrameItem* target = nullptr;
  for (QWidget* w = frameWidget->childAt(framePoint); w && w != frameWidget && !target; w = w->parentWidget())
    target = m_frame->GetSplittableFrame(w);
  if (!target || target == dragged || !target->GetView()) return false;
  targetViewId = int(Wex::GetDlgCtrlID(target->GetView()));
  if (!m_layoutRoot->FindCommonNode(int(Wex::GetDlgCtrlID(m_view)), targetViewId)) return false;
  // The moved part is the dragged pane's ancestor just below the split that also holds the target.
  auto contains = [](Wex::CSplittableFrameItem* pane, Wex::CSplittableFrameItem* item) {
    for (; item; item = item->GetParentPane())
      if (item == pane) return true;
    return false;
  };
  // With A beside a split of B and C, dragging B onto A climbs to the inner split, whose parent
  // also holds A, so B and C move together. Dragging A onto B moves A alone, and its sibling is
  // the whole inner split.
  Wex::CSplittableFrameItem* moved = dragged;
  while (moved->GetParentPane() && !contains(moved->GetParentPane(), target)) moved = moved->GetParentPane();
  Wex::CSplittableFrameItem* split = moved->GetParentPane();
  if (!split) return false;
  Wex::CSplittableFrameItem* sibling = split->GetFirstPane() == moved ? split->GetSecondPane() : split->GetFirstPane();
  QWidget* area = sibling->GetPaneWidget();
  const QRect rect(area->mapTo(frameWidget, QPoint(0, 0)), area->size());
  // Measured on the whole sibling rather than the pane under the mouse, because DropView
  // rearranges the split as a whole. Outside the sibling the side is 0, which means no drop.
  side = CMoveabledViewFrame::GetDropSide(rect, framePoint);
  if (sharedArea) {
    QWidget* shared = split->GetPaneWidget();
    *sharedArea = QRect(shared->mapTo(frameWidget, QPoint(0, 0)), shared->size());
  }
  return side != 0;
}
