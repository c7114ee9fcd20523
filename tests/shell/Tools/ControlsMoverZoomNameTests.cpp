// The controls mover, the custom zoom dialog and the name checks.

#include "Tools/ControlsMover.h"
#include "Tools/CustomZoomDialog.h"
#include "Tools/NameValidity.h"

#include "TestSupport.h"

#include <QDir>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace Wex;

namespace {

// A 300 by 200 parent with three child widgets, which Qt deletes together with it. GetDlgItem
// finds them by the ctrlId property, so a widget without it could not be anchored.
struct CDialogWithControls {
  CWindow parent;
  CDialogWithControls() {
    parent.Create(nullptr, Qel::CRect(0, 0, 300, 200));
    for (int id : {11, 12, 13}) {
      auto* w = new QWidget(parent.GetSafeHwnd());
      w->setProperty("ctrlId", id);
    }
    parent.GetDlgItem(11)->setGeometry(200, 150, 80, 30);  // 20 from the right, 20 from the bottom
    parent.GetDlgItem(12)->setGeometry(10, 10, 270, 120);  // 20 right, 70 bottom
    parent.GetDlgItem(13)->setGeometry(10, 150, 50, 20);
  }
  ~CDialogWithControls() { parent.DestroyWindow(); }
  QRect Geometry(int id) { return parent.GetDlgItem(UINT(id))->geometry(); }
};

// A control anchored on one side keeps its distance to it, and one anchored on both sides
// stretches. The parent grows by 100 by 60, so control 11 moves from (200, 150) to (300, 210), and
// control 12 grows from 270 by 120 to 370 by 180.
TEST(ControlsMover, AnchorsKeepDistancesOrStretch) {
  CDialogWithControls d;
  // The entry with id 0 ends the table, so it has to stay last.
  const CControlsMover::CTableEntry table[] = {
      {11, CM_RIGHT | CM_BOTTOM}, {12, CM_LEFT | CM_RIGHT | CM_TOP | CM_BOTTOM}, {13, CM_LEFT | CM_TOP}, {0, 0}};
  CControlsMover mover(&d.parent, table);
  d.parent.GetSafeHwnd()->resize(400, 260);
  mover.MoveControls();
  EXPECT_EQ(d.Geometry(11), QRect(300, 210, 80, 30)) << "0xA keeps its size and distances";
  EXPECT_EQ(d.Geometry(12), QRect(10, 10, 370, 180)) << "0xF grows both ways";
  EXPECT_EQ(d.Geometry(13), QRect(10, 150, 50, 20)) << "left-top stays";
  d.parent.GetSafeHwnd()->resize(200, 100);
  mover.MoveControls();
  // At 200 by 100 the position again follows from the distances of 20: 200 - 20 - 80 = 100 and 100
  // - 20 - 30 = 50.
  EXPECT_EQ(d.Geometry(11), QRect(100, 50, 80, 30)) << "shrinking moves anchored controls left and up";
}

// The first window was never created, so there is nothing to measure. A null table is accepted for
// a real parent, and controls can then be added one by one, but an id without a control throws.
TEST(ControlsMover, MissingParentOrControlIsAnInternalError) {
  CWindow none;
  EXPECT_THROW(CControlsMover(&none, nullptr), Qel::CInternalError);
  CDialogWithControls d;
  CControlsMover mover(&d.parent, nullptr);
  EXPECT_THROW(mover.AddControl(99, CM_RIGHT), Qel::CInternalError);
}

TEST(ControlsMover, AnEmptyClientAreaMovesNothing) {
  CDialogWithControls d;
  const CControlsMover::CTableEntry table[] = {{11, CM_RIGHT | CM_BOTTOM}, {0, 0}};
  CControlsMover mover(&d.parent, table);
  d.parent.GetSafeHwnd()->resize(0, 0);
  // Applying the distances to an empty area would put control 11 at (-100, -50), so the call has
  // to leave it where it was.
  mover.MoveControls();
  EXPECT_EQ(d.Geometry(11), QRect(200, 150, 80, 30));
}

// The two checks differ: item names allow an apostrophe and refuse "<", batch type names do the
// reverse. Batch type names end at 50 characters, while an item name of 500 is still accepted.
// Empty names fail both.
TEST(NameChecks, ItemAndBatchTypeNames) {
  EXPECT_FALSE(IsValidItemName(""));
  EXPECT_TRUE(IsValidItemName("Customer's invoice"));
  EXPECT_FALSE(IsValidItemName("a<b"));
  EXPECT_TRUE(IsValidItemName(Qel::CUnicodeString(QString(500, u'x'))));
  EXPECT_TRUE(IsValidBatchTypeName(Qel::CUnicodeString(QString(50, u'x'))));
  EXPECT_FALSE(IsValidBatchTypeName(Qel::CUnicodeString(QString(51, u'x'))));
  EXPECT_TRUE(IsValidBatchTypeName("a<b>"));
  EXPECT_FALSE(IsValidBatchTypeName("O'Brien"));
  EXPECT_FALSE(IsValidBatchTypeName(""));
  for (const char16_t ch : std::u16string(u"\\|/?\"[]:;*")) {
    // Each character is tried at the start, in the middle and at the end, so a check of the ends
    // alone would not pass.
    for (const QString& name : {QString(ch) + "name", "na" + QString(ch) + "me", "name" + QString(ch)}) {
      EXPECT_FALSE(IsValidItemName(name)) << name.toStdString();
      EXPECT_FALSE(IsValidBatchTypeName(name)) << name.toStdString();
    }
  }
}

TEST(CustomZoomDialog, OpensEmptyForNoValueAndRefusesValuesOutOfRange) {
  QvTest::CScriptedMessages boxes;
  // -1 stands for no value yet, so the edit field must start empty.
  int zoom = -1;
  CCustomZoomDialog dialog(&zoom, 10, 1600);
  dialog.Create(nullptr);
  QString shownAtStart;
  // DoModal does not return until the dialog closes, so the input is queued beforehand and runs
  // inside its message loop. The value 5 is below the minimum of 10, which leaves one message box
  // and an open dialog; 250 is then accepted and written to zoom.
  QTimer::singleShot(0, [&] {
    auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(CCustomZoomDialog::IDC_ZOOM_VALUE));
    ASSERT_TRUE(edit);
    shownAtStart = edit->text();
    edit->setText("5");
    dialog.SendMessage(WM_COMMAND, Qel::IDOK, 0);
    EXPECT_TRUE(dialog.GetSafeHwnd()->isVisible()) << "a refused value keeps the dialog open";
    edit->setText("250");
    dialog.SendMessage(WM_COMMAND, Qel::IDOK, 0);
  });
  EXPECT_EQ(dialog.DoModal(), Qel::IDOK);
  EXPECT_EQ(shownAtStart, "");
  EXPECT_EQ(zoom, 250);
  ASSERT_EQ(boxes.Records().size(), 1u);
  EXPECT_EQ(boxes.Records()[0].text, Qel::CMessage("MSG_WEX_INT_RANGE", "10", "1600"));
}

TEST(CustomZoomDialog, ShowsTheCurrentValue) {
  int zoom = 75;
  CCustomZoomDialog dialog(&zoom, 10, 1600);
  QString shown;
  QTimer::singleShot(0, [&] {
    shown = dialog.GetDlgItemText(CCustomZoomDialog::IDC_ZOOM_VALUE);
    const QString folder = QvTest::ScreensDir();
    dialog.GetSafeHwnd()->grab().save(folder + "/IDD_SH_ZOOM.png");
    // Closing by cancel must leave the caller's variable at 75.
    dialog.CloseDialog(Qel::IDCANCEL);
  });
  EXPECT_EQ(dialog.DoModal(), Qel::IDCANCEL);
  EXPECT_EQ(shown, "75");
  EXPECT_EQ(zoom, 75);
}

}  // namespace

}  // namespace QV_FILE_NS
