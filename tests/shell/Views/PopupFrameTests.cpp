// The popup frame: a press outside closes it and, unless the popup keeps it, still reaches its target.

#include "Views/PopupFrame.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

namespace {

// Runs popups modally over a plain owner widget, counting the close notifications and the clicks
// that reach a button beside the popup. RunModal blocks, so each action is queued with a zero
// timer beforehand and fires inside the popup's own loop.
class CCountingPopup : public CPopupFrame {
public:
  using CPopupFrame::CPopupFrame;
  void OnPopupClosed() override { ++closedCalls; }
  int closedCalls = 0;
};

// Sends both halves of a click directly, since a button reports a click on the release that
// follows a press.
void Click(QWidget* target) {
  const QPointF at(target->width() / 2.0, target->height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(target, &release);
}

}  // namespace

TEST(PopupFrame, AClickOutsideClosesItAndReachesItsTargetUnlessKept) {
  for (const bool keep : {false, true}) {
    QWidget owner;
    owner.resize(300, 200);
    auto* button = new QPushButton("Other", &owner);
    button->setGeometry(10, 150, 100, 30);
    owner.show();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });

    CCountingPopup popup(keep, false);
    // The popup ends at y 110 and the button starts at 150, so the click lands outside.
    ASSERT_TRUE(popup.Create(&owner, Qel::CRect(10, 10, 110, 110)));
    bool wasUp = false;
    QTimer::singleShot(0, [&] {
      wasUp = popup.IsRunning() && popup.GetSafeHwnd()->isVisible();
      Click(button);
    });
    popup.RunModal(true);
    EXPECT_TRUE(wasUp);
    EXPECT_FALSE(popup.IsWindow()) << "the run destroys the popup";
    EXPECT_EQ(popup.closedCalls, 1);
    // A popup that keeps the press swallows it, leaving 0 clicks; otherwise the button gets its 1.
    EXPECT_EQ(clicks, keep ? 0 : 1) << keep;
  }
}

TEST(PopupFrame, ClosingWithoutAClickOutsideDoesNotNotify) {
  QWidget owner;
  owner.show();
  CCountingPopup popup(false, false);
  ASSERT_TRUE(popup.Create(&owner, Qel::CRect(0, 0, 50, 50)));
  // Closing from code ends the run without the notification that a press outside causes.
  QTimer::singleShot(0, [&] { popup.ClosePopup(); });
  popup.RunModal(false);
  EXPECT_EQ(popup.closedCalls, 0);
  EXPECT_FALSE(popup.IsWindow());
}

}  // namespace QV_FILE_NS
