/*
 * Checks a drop-down list whose entries show pictures, each found by the value stored with its
 * entry. Most tests work on a box with three entries, and call its measuring and drawing handlers
 * directly with structures filled in as Windows would fill them. Others go through the Qt view's
 * delegate, which must lead to the same handlers. Drawing is judged on a canvas of one loud
 * colour, so a pixel that still has that colour was left alone. The rest covers the width of the
 * dropped list and taking over a combo box that a dialog already has.
 */
#include "Tools/ImageComboBox.h"
#include "TestSupport.h"

#include "QelError.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPainter>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace Wex;

namespace {

// Used both to create the box and, as a mask, to check that Attach has set all of these styles.
constexpr DWORD kOwnerDrawnList = CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS;
const QColor kCanvas(255, 0, 255);

// Pictures of the text-marking choices: 96 x 28 pixels each.
class ImageComboBox : public testing::Test {
protected:
  // The values are not simply the indexes: 12 sits at index 1, so code that mixes up the two is
  // noticed.
  void SetUp() override {
    box.Create(nullptr, Qel::CRect(0, 0, 200, 24), {}, kOwnerDrawnList);
    box.AddItem("Simple", "IDB_PM_MARKING_SIMPLE_TEXT", 0);
    box.AddItem("Comb", "IDB_PM_MARKING_SIMPLE_COMB", 12);
    box.AddItem("Frame", "IDB_PM_MARKING_TEXT_IN_FRAME", 2);
  }
  QComboBox* Combo() const { return qobject_cast<QComboBox*>(box.GetSafeHwnd()); }
  // Draws one entry on a canvas of the row's size and answers the picture.
  QImage Draw(int index, UINT action, UINT state, QSize size = QSize(120, 40)) {
    // On the default 120 x 40 canvas a 96 x 28 picture is centred at (12, 6): (120 - 96) / 2 and
    // (40 - 28) / 2. The tests rely on that position.
    QImage canvas(size, QImage::Format_ARGB32);
    canvas.fill(kCanvas);
    QPainter painter(&canvas);
    CDC dc(&painter);
    // Stands in for the structure of an owner-draw message, so any action and state can be tried
    // without opening the list.
    DRAWITEMSTRUCT item;
    item.CtlType = ODT_COMBOBOX;
    item.itemID = UINT(index);
    item.itemAction = action;
    item.itemState = state;
    item.hwndItem = box.GetSafeHwnd();
    item.hDC = &dc;
    item.rcItem = Qel::CRect(0, 0, size.width(), size.height());
    item.itemData = UINT_PTR(box.GetItemData(index));
    box.DrawItem(&item);
    // Painting has to be finished before the image is handed out.
    painter.end();
    return canvas;
  }
  static QImage Bitmap(const char* key) {
    // The caller owns the loaded bitmap. It is converted to the canvas's format because images of
    // different formats do not compare equal.
    std::unique_ptr<CBitmap> bitmap(LoadBitmapResource(key));
    return bitmap->Image().convertToFormat(QImage::Format_ARGB32);
  }
  // Whether the bitmap lies at (x, y) of the canvas.
  static bool Contains(const QImage& canvas, const QImage& bitmap, int x, int y) {
    return canvas.copy(x, y, bitmap.width(), bitmap.height()) == bitmap;
  }

  CImageComboBox box;
};

}  // namespace

TEST_F(ImageComboBox, EntriesAreSelectedByTheirValues) {
  ASSERT_EQ(box.GetCount(), 3);
  const struct {
    DWORD value;
    int index;
    const char* text;
  } entries[] = {{0, 0, "Simple"}, {12, 1, "Comb"}, {2, 2, "Frame"}};
  for (const auto& e : entries) {
    const int index = box.FindItemData(std::intptr_t(e.value));
    EXPECT_EQ(index, e.index);
    box.SetCurSel(index);
    EXPECT_EQ(DWORD(box.GetItemData(box.GetCurSel())), e.value);
    EXPECT_EQ(box.GetLBText(box.GetCurSel()), e.text);
    ASSERT_NE(box.GetItemBitmap(e.value), nullptr);
    EXPECT_EQ(box.GetItemBitmap(e.value)->GetSize(), Qel::CSize(96, 28));
  }
  // An unknown value is no error: the search answers -1 and the picture is null.
  EXPECT_EQ(box.FindItemData(13), -1);
  EXPECT_EQ(box.GetItemBitmap(13), nullptr);
}

TEST_F(ImageComboBox, AValueIsTakenOnceAndOnlyByALiveBox) {
  // Value 12 already belongs to "Comb". The refusal comes as an exception and leaves the list as
  // it was.
  EXPECT_THROW(box.AddItem("Again", "IDB_PM_MARKING_GREY_BOXES", 12), Qel::CInternalError);
  EXPECT_EQ(box.GetCount(), 3);
  EXPECT_THROW(box.AddItem("Missing", "IDB_PM_NO_SUCH_BITMAP", 20), Qel::CException);
  EXPECT_EQ(box.GetCount(), 3) << "an entry whose picture cannot be loaded is not added";
  // This box was never created, so it has no window to hold an entry.
  CImageComboBox unborn;
  EXPECT_THROW(unborn.AddItem("Simple", "IDB_PM_MARKING_SIMPLE_TEXT", 0), Qel::CInternalError);
}

TEST_F(ImageComboBox, RemovingAnEntryFreesItsPictureAndItsValue) {
  // Index 1 is "Comb" with value 12. "Frame" moves up to index 1, so the new entry lands at index
  // 2, and value 12 can be used again because its picture went with the entry.
  box.DeleteString(1);
  EXPECT_EQ(box.GetItemBitmap(12), nullptr);
  EXPECT_NE(box.GetItemBitmap(0), nullptr);
  EXPECT_EQ(box.AddItem("Grey", "IDB_PM_MARKING_GREY_BOXES", 12), 2);
  EXPECT_EQ(box.FindItemData(12), 2);
  box.ResetContent();
  for (DWORD value : {0u, 2u, 12u}) EXPECT_EQ(box.GetItemBitmap(value), nullptr);
  EXPECT_EQ(box.AddItem("Simple", "IDB_PM_MARKING_SIMPLE_TEXT", 0), 0);
}

TEST_F(ImageComboBox, EntriesMeasureTheirPicturesOrTheBox) {
  // Added as a plain string with a value that has no picture, so it is measured from the box
  // instead.
  const int text = box.AddString("Plain");
  box.SetItemData(text, 99);
  // A picture entry needs 96 + 4 by 28 + 4 = 100 x 32, which leaves two pixels on each side for
  // the selection frame.
  const struct {
    int index;
    Qel::CSize size;
  } cases[] = {
      {0, {100, 32}},
      {2, {100, 32}},
      {text, {box.GetClientRect().Width() + 4 - GetSystemMetrics(SM_CXHTHUMB), box.GetClientRect().Height() + 4}}};
  for (const auto& c : cases) {
    MEASUREITEMSTRUCT measure;
    measure.itemID = UINT(c.index);
    measure.itemData = UINT_PTR(box.GetItemData(c.index));
    box.MeasureItem(&measure);
    EXPECT_EQ(Qel::CSize(int(measure.itemWidth), int(measure.itemHeight)), c.size) << c.index;
    // The list asks the same through its rows.
    QStyleOptionViewItem option;
    EXPECT_EQ(Combo()->view()->itemDelegate()->sizeHint(option, Combo()->model()->index(c.index, 0)), c.size.Q());
  }
}

TEST_F(ImageComboBox, APictureIsCentredAndTheFrameFollowsTheRow) {
  const QImage bitmap = Bitmap("IDB_PM_MARKING_TEXT_IN_FRAME");
  const QColor highlight = ToQColor(GetSysColor(COLOR_HIGHLIGHT)), window = ToQColor(GetSysColor(COLOR_WINDOW));

  const QImage plain = Draw(2, ODA_DRAWENTIRE, 0);
  EXPECT_TRUE(Contains(plain, bitmap, 12, 6));
  EXPECT_EQ(plain.pixelColor(0, 0), kCanvas) << "the row outside the picture is left alone";

  const QImage selected = Draw(2, ODA_DRAWENTIRE, ODS_SELECTED);
  // The points lie on the outer and the inner ring of the frame; on a 120 x 40 row the last column
  // is 119 and the last row 39.
  for (QPoint p : {QPoint(0, 0), QPoint(1, 1), QPoint(119, 39), QPoint(118, 20), QPoint(60, 1), QPoint(60, 38)})
    EXPECT_EQ(selected.pixelColor(p), highlight) << p.x() << "," << p.y();
  EXPECT_EQ(selected.pixelColor(2, 2), kCanvas) << "the frame is two pixels wide";
  EXPECT_TRUE(Contains(selected, bitmap, 12, 6));

  const QImage focusOnly = Draw(2, ODA_FOCUS, ODS_FOCUS);
  EXPECT_EQ(focusOnly, [] {
    QImage c(120, 40, QImage::Format_ARGB32);
    c.fill(kCanvas);
    return c;
  }()) << "focus draws nothing";

  // When the selection leaves, the frame is painted over in the window colour. The picture is not
  // drawn again, as it is still there from the earlier full drawing.
  const QImage unselect = Draw(2, ODA_SELECT, 0);
  EXPECT_EQ(unselect.pixelColor(0, 0), window);
  EXPECT_EQ(unselect.pixelColor(12 + 5, 6 + 5), kCanvas) << "only the frame is redrawn";
  // Focus in the state gives the highlighted frame when the action is a selection change; the
  // focus action by itself draws nothing.
  EXPECT_EQ(Draw(2, ODA_SELECT, ODS_FOCUS).pixelColor(1, 1), highlight);
}

TEST_F(ImageComboBox, TheEditPartAndPlainEntriesShowText) {
  const QImage bitmap = Bitmap("IDB_PM_MARKING_TEXT_IN_FRAME");
  const QColor window = ToQColor(GetSysColor(COLOR_WINDOW)), highlight = ToQColor(GetSysColor(COLOR_HIGHLIGHT));
  // This state marks the closed part of the box, where the entry appears as text on a filled
  // background even though it has a picture.
  const QImage edit = Draw(2, ODA_DRAWENTIRE, ODS_COMBOBOXEDIT);
  EXPECT_FALSE(Contains(edit, bitmap, 12, 6));
  EXPECT_EQ(edit.pixelColor(0, 0), window);
  EXPECT_EQ(edit.pixelColor(119, 39), window);
  // Counts the pixels that differ from the background. The low threshold keeps the check
  // independent of the font.
  int ink = 0;
  for (int y = 0; y < edit.height(); ++y)
    for (int x = 0; x < edit.width(); ++x) ink += edit.pixelColor(x, y) != window;
  EXPECT_GT(ink, 10) << "the entry's text is drawn";

  const QImage focused = Draw(2, ODA_DRAWENTIRE, ODS_COMBOBOXEDIT | ODS_FOCUS);
  EXPECT_EQ(focused.pixelColor(60, 38), highlight);
  const QImage disabled = Draw(2, ODA_DRAWENTIRE, ODS_COMBOBOXEDIT | ODS_DISABLED);
  EXPECT_EQ(disabled.pixelColor(0, 0), kCanvas) << "a disabled entry is not filled";

  const int text = box.AddString("Plain");
  box.SetItemData(text, 99);
  EXPECT_EQ(Draw(text, ODA_DRAWENTIRE, 0).pixelColor(0, 0), window);
}

TEST_F(ImageComboBox, TheListDrawsEntriesThroughTheOwner) {
  const QImage bitmap = Bitmap("IDB_PM_MARKING_SIMPLE_COMB");
  // The canvas is exactly the measured size of the row, so the picture lies at (2, 2), just inside
  // the frame.
  QImage canvas(100, 32, QImage::Format_ARGB32);
  canvas.fill(kCanvas);
  QPainter painter(&canvas);
  QStyleOptionViewItem option;
  option.rect = QRect(0, 0, 100, 32);
  option.state = QStyle::State_Enabled;
  Combo()->view()->itemDelegate()->paint(&painter, option, Combo()->model()->index(1, 0));
  painter.end();
  EXPECT_TRUE(Contains(canvas, bitmap, 2, 2));

  // The closed box shows the chosen entry's text, never its picture.
  box.SetCurSel(1);
  // The box is made taller than the 28-pixel picture. In a lower one the search below would have
  // no position to try and would pass without checking anything.
  Combo()->resize(200, 40);
  const QImage shown = Combo()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  bool picture = false;
  for (int y = 0; y + bitmap.height() <= shown.height() && !picture; ++y)
    for (int x = 0; x + bitmap.width() <= shown.width() && !picture; ++x) picture = Contains(shown, bitmap, x, y);
  EXPECT_FALSE(picture);
}

TEST_F(ImageComboBox, TheDroppedListIsWidenedToItsEntries) {
  const int border = 2 * GetSystemMetrics(SM_CXBORDER);
  box.AdjustDroppedWidth();
  // The entries need 100 pixels plus the borders, less than the 200 of the box, so the width stays
  // that of the box.
  EXPECT_EQ(GetDroppedWidth(box), 200) << "a list as wide as the box already fits";
  box.MoveWindow(0, 0, 60, 24);
  box.AdjustDroppedWidth();
  EXPECT_EQ(GetDroppedWidth(box), 100 + border);
  const char* keys[] = {"IDB_PM_MARKING_GREY_BOXES", "IDB_PM_MARKING_CHAR_BOX_SERIES",
                        "IDB_PM_MARKING_PARTITIONED_FRAME", "IDB_PM_MARKING_COMB_IN_FRAME",
                        "IDB_PM_MARKING_UNDERLINED_TEXT"};
  // Twelve more entries bring the list to 15. The values 100 to 111 are all new, as a repeated
  // value would be refused, while the five pictures are used in turn.
  for (DWORD value = 100; value < 112; ++value) box.AddItem("More", keys[value % 5], value);
  ASSERT_GT(box.GetCount(), Combo()->maxVisibleItems());
  box.AdjustDroppedWidth();
  EXPECT_EQ(GetDroppedWidth(box), 100 + border + GetSystemMetrics(SM_CXVSCROLL)) << "room for the scroll bar";
}

TEST(ImageComboBoxAttach, TakesOverADropDownListOfTheDialog) {
  CWindow dialog;
  dialog.Create(nullptr, Qel::CRect(0, 0, 300, 100));
  // Qt deletes both combo boxes with the dialog's window, their parent. The ctrlId property is the
  // number by which Attach finds them.
  auto* list = new QComboBox(dialog.GetSafeHwnd());
  list->setProperty("ctrlId", 1282);
  auto* editable = new QComboBox(dialog.GetSafeHwnd());
  editable->setEditable(true);
  editable->setProperty("ctrlId", 1283);

  CImageComboBox box;
  ASSERT_TRUE(box.Attach(1282, &dialog));
  EXPECT_EQ(box.GetSafeHwnd(), list);
  EXPECT_EQ(box.GetStyle() & kOwnerDrawnList, kOwnerDrawnList);
  box.AddItem("Simple", "IDB_PM_MARKING_SIMPLE_TEXT", 0);
  // The delegate now answers with the picture's size, so Attach has also put the drawing and
  // measuring of the existing list in the box's hands.
  EXPECT_EQ(list->view()->itemDelegate()->sizeHint(QStyleOptionViewItem(), list->model()->index(0, 0)), QSize(100, 32));

  CImageComboBox other;
  EXPECT_THROW(other.Attach(1283, &dialog), Qel::CInternalError) << "an editable box is no drop-down list";
  CImageComboBox none;
  // A number that no control has gives false, while a control of the wrong kind raises an error.
  EXPECT_FALSE(none.Attach(4711, &dialog));
}

}  // namespace QV_FILE_NS
