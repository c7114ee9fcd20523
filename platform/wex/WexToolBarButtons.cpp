/*
 * Adds buttons described by TBBUTTON to an existing CToolBar, and measures and sizes them.
 * InsertToolBarButton leaves marks on the action as properties: SetToolBarButtonSize reads the one
 * for automatic width, CToolBar::SetLabelMode the one for labels. For a drop-down button it also
 * installs an event filter, which turns a press on the arrow into a TBN_DROPDOWN notification.
 */
#include "WexToolBarButtons.h"

#include "WexGdi.h"

#include <QAction>
#include <QLayout>
#include <QMouseEvent>
#include <QStyleOptionToolButton>
#include <QToolBar>
#include <QToolButton>

namespace Wex {
namespace {

// Buttons that never got this property read as false and so take the fixed width.
constexpr const char* kAutoSize = "wexAutoSize";

QToolBar* BarWidget(const CToolBar& bar) {
  QEL_ASSERT(bar.IsWindow());
  return static_cast<QToolBar*>(bar.GetSafeHwnd());
}

QToolButton* ButtonWidget(const CToolBar& bar, int index) {
  auto* button = qobject_cast<QToolButton*>(BarWidget(bar)->widgetForAction(bar.GetButtonAction(index)));
  // A separator has no QToolButton, so callers must pass the index of a real button.
  QEL_ASSERT(button);
  return button;
}

// Qt opens a button's own menu from its arrow; here the arrow only reports, and the owner decides what
// opens, as the tool bars the program was written for do.
class CDropDownReporter : public QObject {
public:
  CDropDownReporter(QToolBar* bar, QToolButton* button, QAction* action)
      : QObject(button), m_bar(bar), m_button(button), m_action(action) {}

  bool eventFilter(QObject*, QEvent* event) override {
    // The second press of a quick pair arrives as a double click and has to report as well.
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton || !ArrowRect().contains(mouse->position().toPoint())) return false;
    NMTOOLBAR notify;
    notify.hdr.code = TBN_DROPDOWN;
    notify.iItem = GetActionCommand(m_action);
    // In the bar's coordinates, since the button is its child.
    notify.rcButton = Qel::CRect(m_button->geometry());
    SendNotify(m_bar, &notify.hdr);
    // Swallows the press, so the button neither goes down nor sends its command.
    return true;
  }

private:
  QRect ArrowRect() const {
    QStyleOptionToolButton option;
    option.initFrom(m_button);
    option.subControls = QStyle::SC_ToolButton | QStyle::SC_ToolButtonMenu;
    // Tells the style that the arrow is a part of its own; the rectangle is worked out on each
    // press and follows the button's size.
    option.features = QStyleOptionToolButton::MenuButtonPopup;
    option.rect = m_button->rect();
    return m_button->style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButtonMenu, m_button);
  }

  QToolBar* m_bar;
  QToolButton* m_button;
  QAction* m_action;
};

}  // namespace

void InsertToolBarButton(CToolBar& bar, int index, const TBBUTTON& button, const CImageList* images) {
  QToolBar* widget = BarWidget(bar);
  QAction* action = CreateCommandAction(widget, button.idCommand, button.text);
  if (images && button.iBitmap >= 0 && button.iBitmap < images->GetImageCount())
    action->setIcon(QIcon(QPixmap::fromImage(images->GetImage(button.iBitmap))));
  action->setEnabled(button.fsState & TBSTATE_ENABLED);
  action->setProperty("wexLabel", (button.fsStyle & BTNS_SHOWTEXT) && !button.text.IsEmpty());
  action->setProperty(kAutoSize, bool(button.fsStyle & BTNS_AUTOSIZE));
  const QList<QAction*> actions = widget->actions();
  // An index outside the bar appends: with 3 actions, 1 inserts before the second, while -1 or 3
  // adds at the end.
  widget->insertAction(index >= 0 && index < actions.size() ? actions[index] : nullptr, action);
  auto* tool = qobject_cast<QToolButton*>(widget->widgetForAction(action));
  QEL_ASSERT(tool);
  if (button.fsStyle & BTNS_SHOWTEXT)
    tool->setToolButtonStyle(action->property("wexLabel").toBool() ? Qt::ToolButtonTextBesideIcon
                                                                   : Qt::ToolButtonIconOnly);
  if (button.fsStyle & BTNS_DROPDOWN) {
    tool->setPopupMode(QToolButton::MenuButtonPopup);
    // The filter is a child of the button and is deleted with it.
    tool->installEventFilter(new CDropDownReporter(widget, tool, action));
  }
}

Qel::CRect GetToolBarItemRect(const CToolBar& bar, int index) {
  QToolBar* widget = BarWidget(bar);
  // Runs a pending layout first; a button just inserted or resized would otherwise report its old
  // place.
  if (widget->layout()) widget->layout()->activate();
  return Qel::CRect(ButtonWidget(bar, index)->geometry());
}

void SetToolBarButtonSize(CToolBar& bar, const Qel::CSize& size) {
  for (int i = 0; i < bar.GetButtonCount(); i++) {
    QAction* action = bar.GetButtonAction(i);
    if (action->isSeparator()) continue;
    QToolButton* button = ButtonWidget(bar, i);
    button->setFixedHeight(size.cy);
    if (action->property(kAutoSize).toBool()) {
      // Lifts the limits an earlier setFixedWidth may have left. For a size of 23 by 22, such a
      // button is 22 high and as wide as its content needs, the others exactly 23 wide.
      button->setMinimumWidth(0);
      button->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
      button->setFixedWidth(size.cx);
    }
  }
  if (QLayout* layout = BarWidget(bar)->layout()) layout->invalidate();
}

}  // namespace Wex
