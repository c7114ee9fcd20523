// The image button, the link button and the GDI storage.

#include "Tools/GDIStorage.h"
#include "Tools/ImageButton.h"
#include "Tools/LinkButton.h"

#include "ResourceLibrary.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace Wex;

namespace {

// Counts the image lists the button is given.
class CCountingImageButton : public CImageButton {
public:
  using CImageButton::CImageButton;
  int imageListsSet = 0;
  // The message is counted and then passed on, so the button still takes the image list and
  // behaves as usual.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == BCM_SETIMAGELIST) ++imageListsSet;
    return CImageButton::WindowProc(message, wParam, lParam);
  }
};

// Stops at the first key that is not in the library. The tests assert this beforehand, so that an
// absent resource is reported as such and not as a fault of the button.
bool HasBitmaps(std::initializer_list<const char*> keys) {
  for (const char* key : keys)
    if (!Res::GetResourceLibrary().BitmapExists(key)) return false;
  return true;
}

// The count of image list messages stands for the work done: 1 after creation, still 1 after
// enabling an enabled button, 2 after disabling it and 3 after enabling it again.
TEST(ImageButton, FollowsTheEnabledStateOnlyWhenItChanges) {
  ASSERT_TRUE(HasBitmaps({"IDB_PM_DOCUMENT_PROPERTIES", "IDB_PM_DOCUMENT_PROPERTIES_MASK"}));
  CCountingImageButton button("IDB_PM_DOCUMENT_PROPERTIES", "IDB_PM_DOCUMENT_PROPERTIES",
                              "IDB_PM_DOCUMENT_PROPERTIES_MASK");
  ASSERT_TRUE(button.Create("", WS_VISIBLE, Qel::CRect(0, 0, 40, 40), nullptr, 1500));
  EXPECT_EQ(button.imageListsSet, 1);
  EXPECT_EQ(button.GetNormalImageList().GetImageCount(), 1);
  // The list must reach the Qt button beneath the window, where it shows up as the icon.
  EXPECT_FALSE(qobject_cast<QPushButton*>(button.GetSafeHwnd())->icon().isNull());
  button.EnableWindow(true);
  EXPECT_EQ(button.imageListsSet, 1) << "enabling an enabled button sends nothing";
  button.EnableWindow(false);
  EXPECT_EQ(button.imageListsSet, 2);
  EXPECT_FALSE(button.IsEnabledStateShown());
  button.EnableWindow(true);
  EXPECT_EQ(button.imageListsSet, 3);
  button.DestroyWindow();
}

TEST(ImageButton, BitmapsOfDifferentSizesAreAnInternalError) {
  ASSERT_TRUE(HasBitmaps({"IDB_PM_DOCUMENT_PROPERTIES", "IDB_PM_SPLASH_MAIN"}));
  // Secures the premise of the test: with bitmaps of equal size the constructor would have no
  // mismatch to report.
  ASSERT_NE(Res::GetResourceLibrary().LoadBitmap("IDB_PM_DOCUMENT_PROPERTIES").size(),
            Res::GetResourceLibrary().LoadBitmap("IDB_PM_SPLASH_MAIN").size());
  // The sizes are compared in the constructor already, so no window has to be created for the
  // error to appear.
  EXPECT_THROW(CImageButton("IDB_PM_DOCUMENT_PROPERTIES", "IDB_PM_SPLASH_MAIN", "IDB_PM_DOCUMENT_PROPERTIES"),
               Qel::CInternalError);
}

// ---- link button

struct CLinkFixture : testing::Test {
  CLinkButton button;
  // The bitmap outlives the context that draws into it.
  std::unique_ptr<CBitmap> bitmap{CreateBitmap(160, 60)};
  std::unique_ptr<CDC> dc = CDC::CreateCompatibleDC();
  // A failed assertion here keeps the test body from running, so the tests can rely on a created
  // button and a selected bitmap.
  void SetUp() override {
    dc->SelectObject(bitmap.get());
    ASSERT_TRUE(
        button.Create(nullptr, Qel::CRect(0, 0, 160, 60), "Open the verification station now", BS_OWNERDRAW, 0, 1600));
  }
  void TearDown() override { button.DestroyWindow(); }
  // Calls DrawItem directly with a hand-filled structure, so a test gets its picture without
  // waiting for a paint message. It returns the image by value, and a later call does not alter a
  // picture already taken.
  QImage Draw(DWORD styleBits, bool focus = false) {
    // Clears the layout bits of the previous call before setting the new ones. BS_CENTER is
    // BS_LEFT and BS_RIGHT together, and BS_VCENTER is BS_TOP and BS_BOTTOM together, so removing
    // these two clears all four alignments.
    button.ModifyStyle(BS_CENTER | BS_VCENTER | BS_MULTILINE, styleBits);
    bitmap->Image().fill(Qt::white);
    DRAWITEMSTRUCT item;
    item.CtlType = ODT_BUTTON;
    item.hwndItem = button;
    item.hDC = dc.get();
    item.rcItem = Qel::CRect(0, 0, 160, 60);
    item.itemState = focus ? UINT(ODS_FOCUS) : 0u;
    button.DrawItem(&item);
    return bitmap->Image();
  }
  // The inked rows and the columns of the text colour.
  static QRect Ink(const QImage& image, QRgb background) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if ((image.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF)) box |= QRect(x, y, 1, 1);
    return box;
  }
};

TEST_F(CLinkFixture, HandCursorAndStyleBits) {
  EXPECT_EQ(button.GetCursor(), LoadCursor(IDC_HAND));
  EXPECT_EQ(button.GetStyle() & BS_TYPEMASK, DWORD(BS_OWNERDRAW));
  // A cursor that cannot be loaded is reported by false, and the hand cursor set before stays in
  // place.
  EXPECT_FALSE(button.LoadCursorResource("NO_SUCH_CURSOR"));
  EXPECT_EQ(button.GetCursor(), LoadCursor(IDC_HAND));
}

TEST_F(CLinkFixture, SingleLineEndsWithAnEllipsisMultiLineWraps) {
  const QRgb face = ToQColor(GetSysColor(COLOR_BTNFACE)).rgb();
  const QRect single = Ink(Draw(0), face);
  const QRect multi = Ink(Draw(BS_MULTILINE), face);
  EXPECT_FALSE(single.isEmpty());
  EXPECT_LE(single.width(), 160);
  // Half as much again as one line is enough to prove a second one, without tying the test to the
  // metrics of a font.
  EXPECT_GT(multi.height(), single.height() * 3 / 2) << "wrapped over more than one line";
}

// The short text leaves room on both axes of the 160 by 60 button, so the alignments can be told
// apart. Without alignment bits the ink is centred near (80, 30). The few pixels of tolerance
// allow for the side bearings and the shape of the letters.
TEST_F(CLinkFixture, AlignmentCentresByDefaultAndGoesRightWithBsRight) {
  button.SetWindowText("Link");
  const QRgb face = ToQColor(GetSysColor(COLOR_BTNFACE)).rgb();
  const QRect centred = Ink(Draw(0), face);
  const QRect right = Ink(Draw(BS_RIGHT), face);
  const QRect left = Ink(Draw(BS_LEFT), face);
  EXPECT_NEAR(centred.center().x(), 80, 4);
  EXPECT_GE(right.right(), 150);
  EXPECT_LE(left.left(), 4);
  EXPECT_NEAR(centred.center().y(), 30, 4);
  EXPECT_LE(Ink(Draw(BS_TOP), face).top(), 4);
  EXPECT_GE(Ink(Draw(BS_BOTTOM), face).bottom(), 54);
}

// Looks for the exact system colours: grey must be present and the link colour absent.
TEST_F(CLinkFixture, DisabledDrawsGreyAndStillUnderlines) {
  button.SetWindowText("Link");
  button.EnableWindow(false);
  const QImage image = Draw(0);
  const QColor grey = ToQColor(GetSysColor(COLOR_GRAYTEXT));
  const QColor hot = ToQColor(GetSysColor(COLOR_HOTLIGHT));
  int greyPixels = 0, hotPixels = 0;
  int underlineRow = -1;
  for (int y = 0; y < image.height(); ++y) {
    int run = 0;
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      greyPixels += c == grey;
      hotPixels += c == hot;
      // A gap does not reset the count, so it is the number of grey pixels in the whole row. More
      // than 20 of them are taken as the underline, and the last such row is kept.
      run = c == grey ? run + 1 : run;
    }
    if (run > 20) underlineRow = y;
  }
  EXPECT_GT(greyPixels, 0);
  EXPECT_EQ(hotPixels, 0);
  EXPECT_GE(underlineRow, 0) << "an underline runs across the text";
}

// The text colour is set to an unusual value first, so putting back a default instead of the
// caller's colour would fail. Drawing with focus takes in the focus drawing too. OPAQUE is the
// mode a new context starts with.
TEST_F(CLinkFixture, PaintingLeavesTheContextAsItWas) {
  HGDIOBJ font = dc->GetCurrentObject(OBJ_FONT);
  HGDIOBJ brush = dc->GetCurrentObject(OBJ_BRUSH);
  dc->SetTextColor(RGB(1, 2, 3));
  Draw(0, true);
  EXPECT_EQ(dc->GetCurrentObject(OBJ_FONT), font);
  EXPECT_EQ(dc->GetCurrentObject(OBJ_BRUSH), brush);
  EXPECT_EQ(dc->GetTextColor(), RGB(1, 2, 3));
  EXPECT_EQ(dc->GetBkMode(), OPAQUE);
}

// ---- GDI storage

TEST(GdiStorage, OneStoreLoadedOnceWithTheStripsImages) {
  Res::CResourceLibrary library = Res::GetResourceLibrary();
  for (const char* icon : {"IDI_PM_STATUS_GEOMETRY", "IDI_PM_STATUS_SIZE", "IDI_PM_STATUS_COORD"})
    ASSERT_TRUE(library.IconExists(icon)) << icon;
  for (const char* strip : {"IDB_PM_TEMPLATE_NODES_TREE_32", "IDB_PM_PROJECT_TREE_32"})
    ASSERT_TRUE(library.BitmapExists(strip)) << strip;
  CGdiStorage& store = GetGdiStorage();
  EXPECT_EQ(&store, &GetGdiStorage());
  EXPECT_EQ(store.GetGeometryIcon(), GetGdiStorage().GetGeometryIcon()) << "loaded once";
  EXPECT_EQ(GetIconSize(store.GetGeometryIcon()), Qel::CSize(16, 15));
  EXPECT_EQ(GetIconSize(store.GetSizeIcon()), Qel::CSize(16, 16));
  EXPECT_EQ(GetIconSize(store.GetCoordIcon()), Qel::CSize(16, 16));
  EXPECT_EQ(store.GetImageCount(), library.LoadBitmap("IDB_PM_TEMPLATE_NODES_TREE_32").width() / 16);
  EXPECT_EQ(store.GetBitmapCount(), library.LoadBitmap("IDB_PM_PROJECT_TREE_32").width() / 16);
  // Every cell the views index: definition nodes up to the definition itself (16), project items up to the batch
  // of the other collection kind (17).
  EXPECT_GE(store.GetImageCount(), 17);
  EXPECT_GE(store.GetBitmapCount(), 18);
  // Indexes start at 0, so 16 and 17 are the last cells needed from strips of at least 17 and 18
  // images.
  EXPECT_EQ(GetIconSize(store.GetImageHandle(16)), Qel::CSize(16, 15));
  EXPECT_EQ(GetIconSize(store.GetBitmapHandle(17)), Qel::CSize(16, 15));
}

}  // namespace

}  // namespace QV_FILE_NS
