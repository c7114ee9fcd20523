// The shared image lists of bitmap strips, the blank client view and the tip window of clipped labels.

#include "FrameBase/ImageListHolder.h"
#include "Views/EmptyClientView.h"
#include "Views/TreeTipWnd.h"

#include "QelError.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace Wex;

TEST(ImageListHolder, OneListPerStripWhateverMaskAndFlagsLaterRequestsName) {
  CImageList* first =
      CImageListHolder::LoadImageList("IDB_PM_DOCUMENT_PROPERTIES", "IDB_PM_DOCUMENT_PROPERTIES_MASK", 8, 16, 15);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetImageSize(), Qel::CSize(16, 15));
  EXPECT_EQ(first->GetImageCount(), 21);
  // Lists are found by the bitmap's name alone, so the first request decides mask and flags for
  // everyone. The pointer is shared; callers do not delete it.
  EXPECT_EQ(CImageListHolder::LoadImageList("IDB_PM_DOCUMENT_PROPERTIES", "IDB_PM_OTHER_MASK", ILC_COLOR32, 16, 15),
            first);
  EXPECT_EQ(GetSmallBitmapSize(), Qel::CSize(16, 15));
}

TEST(ImageListHolder, AStripOfAnotherCellSizeIsAnInternalError) {
  // The second request names the same strip with other flags and must throw again: a failed load
  // may not leave a list behind for the next caller.
  EXPECT_THROW(CImageListHolder::LoadImageList("IDB_PM_VERIFICATION_SMALL_ERROR_FLAGS", {}, 8, 16, 15),
               Qel::CInternalError);
  EXPECT_THROW(CImageListHolder::LoadImageList("IDB_PM_VERIFICATION_SMALL_ERROR_FLAGS", {}, -1, 16, 15),
               Qel::CInternalError);
  // The class is used through its static functions; even creating an instance is an internal
  // error.
  EXPECT_THROW(CImageListHolder holder, Qel::CInternalError);
}

TEST(ImageListHolder, DrawsTheDescriptorsCellAndNothingWithoutABitmap) {
  QImage canvas(40, 20, QImage::Format_ARGB32);
  // Each drawing starts on white. The painter ends when the lambda returns, after the device
  // context built on it, so the canvas can be read afterwards.
  auto draw = [&](const TItemImage& image) {
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    CDC dc(&painter);
    CImageListHolder::DrawImage(&dc, image, 4, 2, CLR_NONE, CLR_NONE, 0, 16, 15);
  };
  // The cell of 16 x 15 at (4, 2) covers x 4 to 19 and y 2 to 16, and each changed pixel outside
  // it is reported. White pixels of the image itself are not counted, so the test below asks for
  // more than 10, not an exact number.
  auto changed = [&] {
    int count = 0;
    for (int y = 0; y < canvas.height(); ++y)
      for (int x = 0; x < canvas.width(); ++x)
        if (canvas.pixel(x, y) != qRgb(255, 255, 255)) {
          EXPECT_TRUE(x >= 4 && x < 20 && y >= 2 && y < 17) << x << "," << y;
          ++count;
        }
    return count;
  };
  // A descriptor without a bitmap is an ordinary case: nothing is drawn and nothing thrown.
  TItemImage none;
  draw(none);
  EXPECT_EQ(changed(), 0);
  TItemImage cross;
  cross.bitmap = "IDB_PM_DOCUMENT_PROPERTIES";
  cross.mask = "IDB_PM_DOCUMENT_PROPERTIES_MASK";
  cross.index = 1;
  draw(cross);
  EXPECT_GT(changed(), 10);
}

TEST(EmptyClientView, IsAVisibleChildWithTheShadowBackground) {
  QWidget parent;
  parent.resize(200, 100);
  CEmptyClientView view(&parent);
  ASSERT_TRUE(view.IsWindow());
  // The view fills its parent, and the colour is taken at the centre. The parent is shown before
  // visibility is asked, because a child of a hidden widget is not visible.
  view.MoveWindow(Qel::CRect(0, 0, 200, 100));
  parent.show();
  EXPECT_TRUE(view.IsWindowVisible());
  EXPECT_EQ(view.GetParent(), &parent);
  const QImage shot = view.GetSafeHwnd()->grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(100, 50)), ToQColor(GetSysColor(COLOR_BTNSHADOW)));
}

// The tip is declared last and so destroyed first, while its owner and the font handed to it still
// exist.
class TreeTipTest : public ::testing::Test {
protected:
  void SetUp() override {
    owner.resize(300, 200);
    owner.show();
    tip = std::make_unique<CTreeTipWnd>(&owner);
  }
  QWidget owner;
  CFont font{QFont("Liberation Sans", 10)};
  std::unique_ptr<CTreeTipWnd> tip;
};

TEST_F(TreeTipTest, CoversTheLabelAndStaysOnTheScreen) {
  // The label is 30 wide and clipped. The tip starts two pixels left of it, 50 becoming 48, keeps
  // its top and bottom, and grows to the right to fit the text.
  tip->ShowTip("A long label", 3, Qel::CRect(50, 60, 80, 76), &font, false, false);
  ASSERT_TRUE(tip->IsWindowVisible());
  const Qel::CRect shown = tip->GetWindowRect();
  EXPECT_EQ(shown.left, 48);
  EXPECT_EQ(shown.top, 60);
  EXPECT_EQ(shown.bottom, 76);
  EXPECT_GT(shown.Width(), 30);
  const Qel::CRect screen(QGuiApplication::primaryScreen()->availableGeometry());
  // Only 10 pixels remain to the screen's edge. The tip would start at right - 12, so a smaller
  // left shows that it was shifted, not cut off.
  tip->ShowTip("A long label near the edge", 4, Qel::CRect(screen.right - 10, 60, screen.right, 76), &font, false,
               false);
  EXPECT_LE(tip->GetWindowRect().right, screen.right);
  EXPECT_LT(tip->GetWindowRect().left, screen.right - 12);
  tip->HideTip();
  EXPECT_FALSE(tip->IsWindowVisible());
  EXPECT_EQ(tip->GetKey(), -1);
}

TEST_F(TreeTipTest, SameTextAndKeyOnlyChangeTheLookAndPaintInSelectionColours) {
  tip->ShowTip("Label", 1, Qel::CRect(10, 10, 40, 26), &font, false, false);
  const Qel::CRect before = tip->GetWindowRect();
  // Text and key decide whether it is the same tip, so the new rectangle is ignored and only the
  // selected look is taken over.
  tip->ShowTip("Label", 1, Qel::CRect(90, 90, 120, 106), &font, true, false);
  EXPECT_EQ(tip->GetWindowRect(), before);  // not moved: the same tip
  EXPECT_TRUE(tip->IsSelectedLook());
  const QImage shot = tip->GetSafeHwnd()->grab().toImage();
  // Sampled two pixels from the left edge, where background is expected rather than a letter.
  EXPECT_EQ(QColor(shot.pixel(2, shot.height() / 2)), ToQColor(GetSysColor(COLOR_HIGHLIGHT)));
}

TEST_F(TreeTipTest, SuppressionRefusesOnlyRequestsThatHonourIt) {
  // The last argument says whether the request honours suppression. With true it is refused until
  // something lifts the suppression; with false the tip appears regardless.
  tip->ShowTip("Label", 1, Qel::CRect(10, 10, 40, 26), &font, false, true);  // suppressed from the start
  EXPECT_FALSE(tip->IsWindowVisible());
  tip->ShowTip("Label", 1, Qel::CRect(10, 10, 40, 26), &font, false, false);
  EXPECT_TRUE(tip->IsWindowVisible());
  tip->HideTip();
  tip->Suppress();
  tip->ShowTip("Label", 2, Qel::CRect(10, 10, 40, 26), &font, false, true);
  EXPECT_FALSE(tip->IsWindowVisible());
  // A font is required: null is an internal error, not a fallback to some default.
  EXPECT_THROW(tip->ShowTip("Label", 2, Qel::CRect(10, 10, 40, 26), nullptr, false, false), Qel::CInternalError);
}

}  // namespace QV_FILE_NS
