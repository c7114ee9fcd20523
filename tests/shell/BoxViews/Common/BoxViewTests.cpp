// The box view on real engine pages (imported image files, one of them a 204 × 196 dpi fax page): layout at a
// zoom, coordinates, the render cache while scrolling, titles, the selected-objects request, zoom and scrolling,
// the mouse tools and the XOR feedback state.

#include "BoxViewTestSupport.h"
#include "ProcessDialogTestSupport.h"

#include "BoxViews/Common/BaseBox.h"
#include "BoxViews/Common/BoxesDragOperation.h"
#include "BoxViews/Document/DocumentPage.h"
#include "BoxViews/Common/BaseTool.h"
#include "BoxViews/Common/BoxesTool.h"
#include "BoxViews/Common/BoxView.h"
#include "ImageServices.h"
#include "Region.h"
#include "Tools/ModifierKeys.h"
#include "Tools/XorShapeDCSwitcher.h"
#include "QelMessage.h"

#include <QPaintEvent>
#include <QScreen>
#include <QTest>

namespace QV_FILE_NS {

namespace {

using Qel::CPoint;
using Qel::CRect;
using Qel::CSize;
using Qel::rational;

// A page image file: white with dark lines, at its own resolutions.
QString WriteImage(const QString& folder, const QString& name, int width, int height, int dpiX, int dpiY) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  for (int y = 20; y < height - 20; y += 25) painter.fillRect(20, y, width - 40, 4, Qt::darkBlue);
  painter.end();
  image.setDotsPerMeterX(qRound(dpiX / 0.0254));
  image.setDotsPerMeterY(qRound(dpiY / 0.0254));
  const QString path = QDir(folder).filePath(name);
  EXPECT_TRUE(image.save(path));
  return path;
}

// A page of the view showing an engine page, recording the parts of its image it renders.
class CEnginePage : public CDocumentPage {
public:
  using CDocumentPage::CDocumentPage;
  void OnImagePartRendered(Wex::HDC, const Qel::CPtr<Image::IImageModification>& modification) override {
    renderedImage.push_back(modification->GetRegion()->GetBoundingRect());
    rendered.push_back(ImageToView(renderedImage.back()));
  }
  std::vector<CRect> rendered;
  // The same parts in image pixels.
  std::vector<CRect> renderedImage;
};

// A box over a rectangle of its page, keyed by an object of its own; its sub-selection stands for selected
// columns.
class CTestBox : public CBox {
public:
  CTestBox(CPage* page, const CRect& imageRect, int kind = BK_Block) : CBox(page), m_kind(kind) {
    AssignRegion(CBoxRegion(imageRect));
    SetEnabled(true);
  }
  int GetKind() const override { return m_kind; }
  void GetTipText(Qel::CUnicodeString& text) const override { text = "box"; }
  Qel::CPtr<Qel::IObject> GetObject() const override { return m_key; }
  bool CanChangeParts() const override { return true; }
  void SetRegion(const CRectList& rects) override { AssignRegion(CBoxRegion(rects)); }
  bool CanMove() const override { return true; }
  void MoveBy(int dx, int dy) override {
    CBoxRegion region = GetRegion();
    const CSize offset = GetPage()->ViewToImage(CSize(dx, dy));
    region.Offset(offset.cx, offset.cy);
    AssignRegion(region);
  }
  bool CanDelete() const override { return true; }
  void Delete() override { GetParent()->RemoveChild(this); }
  Wex::COLORREF GetColor() const override { return Wex::RGB(255, 0, 0); }
  std::unique_ptr<Qel::CArray<Qel::CPtr<Qel::IObject>>> GetSubSelection() override {
    if (columns.IsEmpty()) return nullptr;
    return std::make_unique<Qel::CArray<Qel::CPtr<Qel::IObject>>>(columns);
  }
  void ClearSubSelection() override { columns.clear(); }
  Wex::HICON GetIcon() const override { return icon; }
  Qel::CArray<Qel::CPtr<Qel::IObject>> columns;
  Wex::HICON icon = nullptr;

private:
  int m_kind;
  Qel::CPtr<Qel::IObject> m_key = Qel::MakeObject<Image::CRegion>();
};

class CTestBoxView : public CEnginePageTestView {
public:
  using CEnginePageTestView::CEnginePageTestView;
  void OnBoxDoubleClick(CBox* box) override { doubleClicked.push_back(box); }
  std::vector<CBox*> doubleClicked;
};

class BoxViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    Image::RegisterImageClasses();
    folder = QvTest::NewTempDir();
    files.Add(WriteImage(folder, "a4.png", 620, 877, 75, 75));
    files.Add(WriteImage(folder, "wide.png", 900, 300, 150, 150));
    files.Add(WriteImage(folder, "fax.png", 408, 392, 204, 196));
    project.batch->AddImageFiles(files, &pages, nullptr, nullptr, 0);
    ASSERT_EQ(pages.GetSize(), 3);
    undo = Qel::CheckedCast<FormsController::IUndoable>(project.workspace)->GetUndoStack();
    view = std::make_unique<CTestBoxView>(&settings, undo);
    view->Create(nullptr);
  }
  void TearDown() override {
    if (view->IsWindow()) view->DestroyWindow();
  }
  CEnginePage* AddPage(int index) {
    auto page = std::make_unique<CEnginePage>(view.get(), pages[index]);
    CEnginePage* added = page.get();
    view->InsertPage(std::move(page));
    return added;
  }
  void Resize(int width, int height) {
    view->GetSafeHwnd()->resize(width, height);
    QCoreApplication::processEvents();
    view->UpdateLayout();
  }
  int Screen() const { return view->GetScreenResolution(); }

  ProcessTest::CProject project;
  QString folder;
  Qel::CArray<Qel::CUnicodeString> files;
  Qel::CArray<Qel::CPtr<FormsController::IPage>> pages;
  CBoxViewSettings settings{"Shell\\BoxViewTest", rational(1)};
  Qel::CPtr<FormsController::IUndoStack> undo;
  std::unique_ptr<CTestBoxView> view;
};

TEST_F(BoxViewTest, PagesFlowIntoRowsAtTheZoomWithBothResolutionsOfAFaxPage) {
  CEnginePage* a4 = AddPage(0);
  CEnginePage* wide = AddPage(1);
  CEnginePage* fax = AddPage(2);
  const int s = Screen();
  const int a4Width = int(Qel::RoundDiv(620 * s, 75)), a4Height = int(Qel::RoundDiv(877 * s, 75));
  const int wideWidth = int(Qel::RoundDiv(900 * s, 150));
  const CRect m = a4->GetMargins();
  // Exactly room for the first two pages: the second stays in the row, the third starts a new one.
  Resize(a4Width + wideWidth + 2 * (m.left + m.right) + 20, 400);
  settings.SetScaleMode(SM_Normal);
  view->RecalcPageLayout();
  const int room = a4Width + wideWidth + 2 * (m.left + m.right);
  view->GetSafeHwnd()->resize(room + (view->GetSafeHwnd()->width() - view->GetClientRect().Width()), 400);
  QCoreApplication::processEvents();
  view->RecalcPageLayout();
  ASSERT_EQ(view->GetClientRect().Width(), room);
  EXPECT_EQ(a4->GetRect(), CRect(m.left, m.top, m.left + a4Width, m.top + a4Height));
  EXPECT_EQ(wide->GetRect().top, m.top);
  EXPECT_EQ(wide->GetRect().left, m.left + a4Width + m.right + m.left);
  const int rowHeight = m.top + a4Height + m.bottom;
  EXPECT_EQ(fax->GetRect().TopLeft(), CPoint(m.left, rowHeight + m.top));
  // The fax page keeps its proportions on paper: 408 / 204 inch wide, 392 / 196 inch high.
  EXPECT_EQ(fax->GetResolution(), CSize(204, 196));
  EXPECT_EQ(fax->GetRect().Size(), CSize(int(Qel::RoundDiv(408 * s, 204)), int(Qel::RoundDiv(392 * s, 196))));
  EXPECT_EQ(view->GetContentSize(), CSize(room, rowHeight + m.top + fax->GetRect().Height() + m.bottom));

  // A page too small to show at the lowest zoom still gets a size.
  settings.SetScaleRatio(rational(1, 8));
  EXPECT_NO_THROW(view->RecalcPageLayout());
  EXPECT_FALSE(fax->GetRect().IsRectEmpty());
}

TEST_F(BoxViewTest, AFaxPageIsDrawnWithBothItsResolutions) {
  CEnginePage* fax = AddPage(2);
  for (const bool blackWhite : {true, false}) {
    settings.SetBWImageMode(blackWhite);
    fax->DropImageCache();
    settings.SetScaleRatio(rational(3, 2));
    Resize(900, 900);
    view->ShowPage(fax, true);
    const QImage picture = view->GetSafeHwnd()->grab().toImage();
    // The image's lines, 4 pixels high every 25 from row 20, stand where the page puts its image rows, down to
    // the last one: a scale with one resolution for both axes would have drifted by some 15 image rows there.
    for (const int line : {20, 195, 370}) {
      const CPoint on = view->ContentToClient(fax->ImageToView(CPoint(200, line + 2)));
      const CPoint between = view->ContentToClient(fax->ImageToView(CPoint(200, line + 12)));
      EXPECT_LT(qGray(picture.pixel(on.x, on.y)), 128) << line << (blackWhite ? " b/w" : " colour");
      EXPECT_GT(qGray(picture.pixel(between.x, between.y)), 128) << line << (blackWhite ? " b/w" : " colour");
    }
  }
}

TEST_F(BoxViewTest, ImageAndContentCoordinatesRoundTrip) {
  CEnginePage* fax = AddPage(2);
  settings.SetScaleRatio(rational(3, 2));
  Resize(800, 600);
  const CRect rect = fax->GetRect();
  for (const CPoint image : {CPoint(0, 0), CPoint(100, 50), CPoint(407, 391), CPoint(204, 196)}) {
    const CPoint content = fax->ImageToView(image);
    const CPoint back = fax->ViewToImage(content);
    EXPECT_LE(std::abs(back.x - image.x), 1) << image.x;
    EXPECT_LE(std::abs(back.y - image.y), 1) << image.y;
  }
  EXPECT_EQ(fax->ImageToView(CPoint(408, 392)), rect.BottomRight());
  // One content pixel maps to less than one image pixel at a large zoom, yet renders one image pixel.
  settings.SetScaleRatio(rational(8));
  view->RecalcPageLayout();
  const CRect onePixel(fax->GetRect().left, fax->GetRect().top, fax->GetRect().left + 1, fax->GetRect().top + 1);
  const CRect image = fax->ViewToImage(onePixel);
  EXPECT_EQ(image.Width(), 0);
  // A scroll by one content pixel brings in less than an image pixel: one whole image row is rendered for it.
  Resize(300, 200);
  view->SetScrollOffset(CPoint(0, fax->GetRect().top + 40));
  view->GetSafeHwnd()->grab();
  fax->renderedImage.clear();
  view->SetScrollOffset(view->GetScrollPosition() + CPoint(0, 1));
  view->GetSafeHwnd()->grab();
  ASSERT_EQ(fax->renderedImage.size(), 1u);
  EXPECT_EQ(fax->renderedImage.front().Height(), 1);
  EXPECT_GT(fax->renderedImage.front().Width(), 0);
}

TEST_F(BoxViewTest, ScrollingRendersOnlyTheStripThatCameIn) {
  CEnginePage* a4 = AddPage(0);
  CEnginePage* wide = AddPage(1);
  settings.SetScaleRatio(rational(2));
  Resize(500, 400);
  QWidget* widget = view->GetSafeHwnd();
  widget->grab();
  ASSERT_FALSE(a4->rendered.empty());
  const CRect visible = a4->GetCachedRect();
  EXPECT_EQ(a4->rendered.size(), 1u);
  a4->rendered.clear();

  // A repaint of an unchanged window renders nothing.
  widget->grab();
  EXPECT_TRUE(a4->rendered.empty());

  view->SetScrollOffset(view->GetScrollPosition() + CPoint(0, 10));
  widget->grab();
  ASSERT_EQ(a4->rendered.size(), 1u);
  const CRect strip = a4->rendered.front();
  const CRect cached = a4->GetCachedRect();
  EXPECT_NEAR(strip.Width(), visible.Width(), 3);
  // The strip is the 10 new rows, widened to whole image pixels (2.56 content pixels each at this zoom).
  EXPECT_LE(strip.top, cached.bottom - 10);
  EXPECT_GE(strip.top, cached.bottom - 10 - 3);
  EXPECT_GE(strip.bottom, cached.bottom);
  EXPECT_LE(strip.bottom, cached.bottom + 3);

  // Scrolled past the page, its cache goes on the next paint.
  a4->rendered.clear();
  view->ShowPage(wide, true);
  ASSERT_LE(a4->GetRect(true).bottom, view->GetScrollPosition().y);
  widget->grab();
  EXPECT_FALSE(a4->HasImageCache());
  EXPECT_TRUE(a4->rendered.empty());
  EXPECT_TRUE(wide->HasImageCache());
}

// Pixels of a that match no pixel of b at the same place or one pixel beside it: a part rendered on its own
// starts at a rounded image row, so its edges may fall one pixel away from those of a part rendered whole.
int DifferingPixels(const QImage& a, const QImage& b) {
  int count = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      bool matched = false;
      for (int dy = -1; dy <= 1 && !matched; ++dy)
        for (int dx = -1; dx <= 1 && !matched; ++dx)
          if (b.valid(x + dx, y + dy)) matched = std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x + dx, y + dy))) <= 80;
      if (!matched) count++;
    }
  return count;
}

// Records the areas that a window is asked to paint.
class CPaintRecorder : public QObject {
public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted.push_back(static_cast<QPaintEvent*>(event)->region());
    return false;
  }
  std::vector<QRegion> painted;
};

TEST_F(BoxViewTest, AShownWindowScrolledByTenPixelsPaintsOnlyTheStripThatCameIn) {
  CEnginePage* a4 = AddPage(0);
  settings.SetScaleRatio(rational(2));
  QWidget* widget = view->GetSafeHwnd();
  widget->resize(500, 400);
  widget->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
  view->UpdateLayout();
  // Well inside the page, so that every step brings in rows or columns of its image.
  view->SetScrollOffset(CPoint(20, 100));
  CPaintRecorder recorder;
  widget->installEventFilter(&recorder);
  widget->repaint();
  ASSERT_FALSE(recorder.painted.empty());
  const CRect client = view->GetClientRect();

  for (const CPoint step : {CPoint(0, 10), CPoint(0, -10), CPoint(7, 0)}) {
    recorder.painted.clear();
    a4->rendered.clear();
    view->SetScrollOffset(view->GetScrollPosition() + step);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.painted.empty(); }));
    QRegion painted;
    for (const QRegion& region : recorder.painted) painted += region;
    // Only the rows (columns) that came in, at the edge they came in at.
    const CRect strip = step.y > 0   ? CRect(0, client.bottom - step.y, client.right, client.bottom)
                        : step.y < 0 ? CRect(0, 0, client.right, -step.y)
                                     : CRect(client.right - step.x, 0, client.right, client.bottom);
    EXPECT_EQ(painted.intersected(client.Q()), QRegion(strip.Q())) << step.x << "," << step.y;
    ASSERT_EQ(a4->rendered.size(), 1u);
    EXPECT_LE(step.y ? a4->rendered.front().Height() : a4->rendered.front().Width(), 10 + 3);
    // What the window shows is the picture a whole repaint makes.
    const QImage shown = widget->screen()->grabWindow(widget->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    a4->DropImageCache();
    const QImage fresh = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), fresh.size());
    EXPECT_LT(DifferingPixels(shown.copy(client.Q()), fresh.copy(client.Q())), client.Width() * client.Height() / 1000);
    if (HasFailure()) {
      shown.save("/tmp/bv-shown.png");
      fresh.save("/tmp/bv-fresh.png");
    }
    recorder.painted.clear();
    widget->repaint();
  }
  widget->removeEventFilter(&recorder);
}

TEST_F(BoxViewTest, TheTipWindowNamesTheBoxUnderThePointerWithItsIcon) {
  CEnginePage* page = AddPage(0);
  Resize(900, 700);
  auto box = std::make_unique<CTestBox>(page, CRect(100, 100, 300, 200));
  CTestBox* named = box.get();
  QImage red(16, 15, QImage::Format_ARGB32);
  red.fill(QColor(255, 0, 0));
  const Wex::CIcon icon(Wex::CreateIconFromImage(red));
  named->icon = icon;
  page->GetRootBox()->AddChild(std::move(box));
  QWidget* w = view->GetSafeHwnd();
  w->show();
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  Wex::CToolTipCtrl* tip = view->GetTipWindow();
  ASSERT_NE(tip, nullptr);
  const QPoint onBox = view->ContentToClient(page->ImageToView(CPoint(200, 150))).Q();
  const QPoint offBoxes = view->ContentToClient(page->ImageToView(CPoint(500, 600))).Q();

  // The pointer rests on the box: after the hover delay the tip window shows its name, the icon before it.
  QTest::mouseMove(w, onBox);
  EXPECT_EQ(view->GetTipBox(), named);
  EXPECT_EQ(tip->GetText(w), "box");
  ASSERT_TRUE(QvTest::WaitUntil([&] { return tip->GetShownTool() == w; }, 5000));
  const QImage shown = tip->GetSafeHwnd()->grab().toImage();
  const int middle = shown.height() / 2;
  EXPECT_EQ(shown.pixelColor(8, middle), QColor(255, 0, 0));
  // The name stands right of the icon: the text's dark pixels begin past it.
  int firstText = -1;
  for (int x = 1; x < shown.width() && firstText < 0; ++x)
    for (int y = 2; y < shown.height() - 2; ++y)
      if (qGray(shown.pixel(x, y)) < 100 && shown.pixelColor(x, y) != QColor(255, 0, 0)) {
        firstText = x;
        break;
      }
  EXPECT_GE(firstText, 16);

  // Off every box there is no name, and the tip goes.
  QTest::mouseMove(w, offBoxes);
  EXPECT_EQ(view->GetTipBox(), nullptr);
  EXPECT_EQ(tip->GetShownTool(), nullptr);
  // Back on the box it comes again; a box that goes takes the tip with it.
  QTest::mouseMove(w, onBox);
  ASSERT_TRUE(QvTest::WaitUntil([&] { return tip->GetShownTool() == w; }, 5000));
  page->GetRootBox()->RemoveChild(named);
  EXPECT_EQ(view->GetTipBox(), nullptr);
  EXPECT_EQ(tip->GetShownTool(), nullptr);
  // The pointer leaving the view forgets the box.
  auto again = std::make_unique<CTestBox>(page, CRect(100, 100, 300, 200));
  page->GetRootBox()->AddChild(std::move(again));
  view->SendMessage(Wex::WM_MOUSEMOVE, 0, Wex::MAKELPARAM(onBox.x(), onBox.y()));
  ASSERT_NE(view->GetTipBox(), nullptr);
  view->SendMessage(Wex::WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(view->GetTipBox(), nullptr);
  EXPECT_TRUE(tip->GetText(w).IsEmpty());
  // The page itself has the page icon.
  EXPECT_NE(page->GetRootBox()->GetIcon(), nullptr);

  // The tip window goes with the view's window.
  QPointer<QWidget> tipWidget = tip->GetSafeHwnd();
  view->DestroyWindow();
  EXPECT_EQ(view->GetTipWindow(), nullptr);
  EXPECT_TRUE(QvTest::WaitUntil([&] { return tipWidget.isNull(); }, 5000));
}

TEST_F(BoxViewTest, AScrolledPictureMatchesOneRenderedAfresh) {
  CEnginePage* a4 = AddPage(0);
  CEnginePage* fax = AddPage(2);
  settings.SetScaleRatio(rational(3, 2));
  Resize(420, 360);
  QWidget* widget = view->GetSafeHwnd();
  widget->grab();
  // Down, up past the start, sideways and down again: the cache's rows run round and are rebuilt.
  for (const CPoint step :
       {CPoint(0, 10), CPoint(0, 37), CPoint(0, -25), CPoint(0, 300), CPoint(13, 4), CPoint(0, -9)}) {
    view->SetScrollOffset(view->GetScrollPosition() + step);
    const QImage scrolled = widget->grab().toImage();
    a4->DropImageCache();
    fax->DropImageCache();
    const QImage fresh = widget->grab().toImage();
    ASSERT_EQ(scrolled.size(), fresh.size());
    EXPECT_LT(DifferingPixels(scrolled, fresh), scrolled.width() * scrolled.height() / 1000) << step.x << "," << step.y;
  }
}

TEST_F(BoxViewTest, TheCurrentPageTitleIsBlueAndTitlesCountFromOne) {
  CEnginePage* first = AddPage(0);
  CEnginePage* second = AddPage(1);
  settings.SetScaleRatio(rational(1, 4));
  Resize(900, 600);
  view->ShowPage(second, false);
  Qel::CUnicodeString title;
  first->CPage::GetTitle(title);
  EXPECT_TRUE(title.Q().endsWith("1"));
  // A document page is titled with the engine page's name.
  first->GetTitle(title);
  EXPECT_EQ(title, pages[0]->GetName());
  const QImage picture = view->GetSafeHwnd()->grab().toImage();
  const auto hasBlue = [&](const CPage* page) {
    const CRect band(page->GetRect().left, page->GetRect(true).top, page->GetRect().right, page->GetRect().top);
    for (int y = band.top; y < band.bottom; ++y)
      for (int x = band.left; x < band.right; ++x)
        if (picture.pixelColor(x, y) == QColor(0, 0, 255)) return true;
    return false;
  };
  EXPECT_TRUE(hasBlue(second));
  EXPECT_FALSE(hasBlue(first));
}

TEST_F(BoxViewTest, TheSelectedObjectsRequestListsColumnsBlocksAndPage) {
  CObjectLists none;
  view->GetSelectedObjects(none);
  EXPECT_TRUE(none.IsEmpty());

  CEnginePage* page = AddPage(0);
  Resize(800, 600);
  view->ShowPage(page, false);
  auto table = std::make_unique<CTestBox>(page, CRect(50, 50, 400, 300), CBox::BK_Table);
  CTestBox* tableBox = table.get();
  page->GetRootBox()->AddChild(std::move(table));
  tableBox->SetSelected(true);
  tableBox->columns = {Qel::MakeObject<Image::CRegion>(), Qel::MakeObject<Image::CRegion>()};
  CObjectLists lists;
  view->GetSelectedObjects(lists);
  ASSERT_EQ(lists.GetSize(), 3);
  EXPECT_EQ(lists[0].GetSize(), 2);
  EXPECT_EQ(lists[1], Qel::CArray<Qel::CPtr<Qel::IObject>>{tableBox->GetObject()});
  EXPECT_EQ(lists[2], Qel::CArray<Qel::CPtr<Qel::IObject>>{pages[0]});
}

TEST_F(BoxViewTest, HitTestsPreferTheSelectedBoxThenTheSmallest) {
  CEnginePage* page = AddPage(0);
  Resize(900, 1200);
  auto big = std::make_unique<CTestBox>(page, CRect(50, 50, 400, 400));
  auto small = std::make_unique<CTestBox>(page, CRect(100, 100, 200, 200));
  CTestBox* bigBox = big.get();
  CTestBox* smallBox = small.get();
  page->GetRootBox()->AddChild(std::move(big));
  page->GetRootBox()->AddChild(std::move(small));
  const CPoint inside = page->ImageToView(CPoint(150, 150));
  EXPECT_EQ(view->BoxAt(inside.x, inside.y), smallBox);
  const CPoint onBigEdge = page->ImageToView(CPoint(50, 300));
  EXPECT_EQ(view->BoxAt(onBigEdge.x, onBigEdge.y), bigBox);
  // Selecting a second box keeps both in selection order; select all walks every box.
  view->SelectBoxAt(inside.x, inside.y, false);
  view->SelectBoxAt(onBigEdge.x, onBigEdge.y, true);
  ASSERT_EQ(view->GetSelectedCount(), 2);
  EXPECT_EQ(view->GetSelectedBox(0), smallBox);
  EXPECT_EQ(view->GetSelectedBox(1), bigBox);
  view->DeselectAll();
  EXPECT_EQ(view->GetSelectedCount(), 0);
}

TEST_F(BoxViewTest, CrowdedPointsGoToTheSelectedOutlineTheLaterOneTheSmallestOrTheCommonParent) {
  CEnginePage* page = AddPage(0);
  settings.SetScaleRatio(rational(75, Screen()));  // one image pixel per content pixel
  Resize(900, 1000);
  const auto add = [&](CBox* parent, const CRect& rect) {
    auto box = std::make_unique<CTestBox>(page, rect);
    CTestBox* added = box.get();
    parent->AddChild(std::move(box));
    return added;
  };
  CTestBox* a = add(page->GetRootBox(), CRect(100, 100, 200, 200));
  CTestBox* d = add(a, CRect(100, 100, 150, 200));  // its left side lies on a's
  CTestBox* c = add(a, CRect(120, 120, 145, 145));
  CTestBox* b = add(page->GetRootBox(), CRect(199, 100, 300, 200));  // its left side one pixel from a's right
  struct CCase {
    CPoint image;
    CTestBox* selected;
    CTestBox* expected;
  };
  for (const CCase& hit : {
           CCase{{200, 150}, nullptr, b},  // two outlines: the later candidate
           CCase{{200, 150}, a, a},        // two outlines: the selected box
           CCase{{200, 150}, b, b},
           CCase{{130, 130}, nullptr, c},  // inside three, on no outline: the smallest
           CCase{{100, 170}, nullptr, a},  // on a child's outline that is also its parent's: the parent
           CCase{{125, 170}, nullptr, d},
       }) {
    view->SelectOnly(hit.selected);
    const CPoint at = page->ImageToView(hit.image);
    EXPECT_EQ(view->BoxAt(at.x, at.y), hit.expected) << hit.image.x << "," << hit.image.y;
  }
}

TEST_F(BoxViewTest, AClickInTheGapBetweenPagesKeepsTheCurrentPage) {
  CEnginePage* a4 = AddPage(0);
  CEnginePage* wide = AddPage(1);
  settings.SetScaleRatio(rational(1, 2));
  Resize(1200, 900);
  ASSERT_EQ(wide->GetRect().top, a4->GetRect().top);
  view->ShowPage(wide, false);
  // A point of the content on no page: below the low page of a row, or right of the last one.
  const auto gap = [&] {
    const CSize content = view->GetContentSize();
    for (int y = 0; y < content.cy; y += 5)
      for (int x = 0; x < content.cx; x += 5)
        if (!view->PageAt(x, y, true) && view->GetClientRect().PtInRect(view->ContentToClient(CPoint(x, y))))
          return view->ContentToClient(CPoint(x, y)).Q();
    return QPoint(-1, -1);
  };
  QPoint at = gap();
  ASSERT_NE(at, QPoint(-1, -1));
  QWidget* w = view->GetSafeHwnd();
  QTest::mouseClick(w, Qt::LeftButton, {}, at);
  EXPECT_EQ(view->GetCurrentPage(), wide);
  QTest::mousePress(w, Qt::RightButton, {}, at);
  EXPECT_EQ(view->GetCurrentPage(), wide);
  // In a fitting zoom the current page keeps its fit: the tall page fits the window's height, the low one stands
  // beside it with room below.
  view->ShowPage(a4, false);
  view->SetScaleAt({SM_Whole, rational(0)});
  const rational fitted = view->GetScaleRatio();
  ASSERT_NE(fitted, rational(1));
  ASSERT_EQ(wide->GetRect().top, a4->GetRect().top);
  at = gap();
  ASSERT_NE(at, QPoint(-1, -1));
  QTest::mouseClick(w, Qt::LeftButton, {}, at);
  EXPECT_EQ(view->GetCurrentPage(), a4);
  EXPECT_EQ(view->GetScaleRatio(), fitted);
  // A click on the other page makes it current, and the zoom fits that one.
  QTest::mouseClick(w, Qt::LeftButton, {}, view->ContentToClient(wide->GetRect().CenterPoint()).Q());
  EXPECT_EQ(view->GetCurrentPage(), wide);
  EXPECT_NE(view->GetScaleRatio(), fitted);
}

TEST_F(BoxViewTest, ZoomStepsWheelAndFits) {
  CEnginePage* page = AddPage(0);
  Resize(800, 600);
  view->ShowPage(page, false);
  struct CStep {
    rational from;
    bool in;
    rational to;
  };
  for (const CStep& step : {CStep{rational(1), true, rational(3, 2)}, CStep{rational(1), false, rational(3, 4)},
                            CStep{rational(4, 5), true, rational(1)}, CStep{rational(4, 5), false, rational(3, 4)}}) {
    view->ApplyScale({SM_Normal, step.from});
    view->ZoomStep(step.in);
    EXPECT_EQ(view->GetScaleRatio(), step.to) << step.from.ToText().Q().toStdString();
  }
  view->ApplyScale({SM_Normal, rational(4)});
  EXPECT_FALSE(view->CanZoom(true));
  view->ApplyScale({SM_Normal, rational(1)});
  view->ZoomByWheel(120, nullptr);
  EXPECT_EQ(view->GetScaleRatio(), rational(5, 4));
  view->ZoomByWheel(120, nullptr);
  EXPECT_EQ(view->GetScaleRatio(), rational(25, 16));
  view->ApplyScale({SM_Normal, rational(1, 10)});
  view->ZoomByWheel(-120, nullptr);
  EXPECT_EQ(view->GetScaleRatio(), rational(1, 8));
  view->ApplyScale({SM_Normal, rational(6)});
  view->ZoomToRect(CRect(0, 0, 10, 10));
  EXPECT_EQ(view->GetScaleRatio(), rational(8));

  // Fit width: resolution × available width ÷ (screen × image width).
  view->SetScaleAt({SM_Width, rational(0)});
  const CRect m = page->GetMargins();
  const int available = view->GetClientRect().Width() - m.left - m.right;
  EXPECT_EQ(view->GetScaleRatio(), rational(75 * available, int64_t(Screen()) * 620));
  EXPECT_EQ(CBoxView::CommandFromScale(view->GetScale()), Wex::UINT(CBoxView::ID_ZOOM_WIDTH));
  // The same fitting mode once more is fitted again, whatever ratio stood.
  const rational fit = view->GetScaleRatio();
  settings.SetScaleRatio(rational(3));
  view->SetScaleAt({SM_Width, rational(0)});
  EXPECT_EQ(view->GetScaleRatio(), fit);
  // The same Normal scale twice does nothing; a fitting mode is fitted again.
  view->ApplyScale({SM_Normal, rational(1)});
  const CPoint before = view->GetScrollPosition();
  view->SetScrollOffset(CPoint(5, 7));
  view->SetScaleAt({SM_Normal, rational(1)});
  EXPECT_EQ(view->GetScrollPosition(), CPoint(5, 7));
  (void)before;
  EXPECT_EQ(CBoxView::CycledZoomCommand(CBoxView::ID_ZOOM_200), Wex::UINT(CBoxView::ID_ZOOM_50));
  EXPECT_EQ(CBoxView::CycledZoomCommand(CBoxView::ID_ZOOM_400), Wex::UINT(CBoxView::ID_ZOOM_100));
}

bool IsEnabled(CBoxView& view, Wex::UINT id, int* check = nullptr) {
  Wex::CCmdUI ui(id);
  ui.DoUpdate(&view);
  if (check) *check = ui.GetCheck();
  return ui.IsEnabled();
}

TEST_F(BoxViewTest, CommandsFollowTheirRules) {
  // Without pages: select all and the zoom table are disabled, delete has nothing to delete.
  EXPECT_FALSE(IsEnabled(*view, CBoxView::ID_EDIT_SELECT_ALL));
  EXPECT_FALSE(IsEnabled(*view, CBoxView::ID_ZOOM_100));
  EXPECT_FALSE(IsEnabled(*view, CBoxView::ID_EDIT_DELETE));

  CEnginePage* first = AddPage(0);
  CEnginePage* second = AddPage(1);
  Resize(700, 500);
  auto group = std::make_unique<CTestBox>(first, CRect(50, 50, 500, 500));
  CTestBox* groupBox = group.get();
  groupBox->AddChild(std::make_unique<CTestBox>(first, CRect(60, 60, 200, 200)));
  groupBox->GetChild(0)->AddChild(std::make_unique<CTestBox>(first, CRect(70, 70, 100, 100)));
  first->GetRootBox()->AddChild(std::move(group));
  EXPECT_TRUE(IsEnabled(*view, CBoxView::ID_EDIT_SELECT_ALL));
  EXPECT_FALSE(IsEnabled(*view, CBoxView::ID_EDIT_DELETE));

  // Selecting a group marks every box below it as having a selected ancestor.
  groupBox->SetSelected(true);
  EXPECT_TRUE(groupBox->GetChild(0)->IsParentSelected());
  EXPECT_TRUE(groupBox->GetChild(0)->GetChild(0)->IsParentSelected());
  EXPECT_EQ(groupBox->GetChild(0)->GetChild(0)->GetSelectionState(), 2);
  // The selected group shows handles at its four corners and edge middles; a box below it one handle, at the
  // first corner of its outline.
  EXPECT_EQ(groupBox->GetHandlePoints().size(), 8u);
  {
    CBox* child = groupBox->GetChild(0);
    const std::vector<CPoint> outline = child->GetOutlinePoints(2);
    ASSERT_EQ(outline.size(), 4u);
    view->ShowPage(first, true);
    const QImage picture = view->GetSafeHwnd()->grab().toImage();
    const auto colour = [&](const CPoint& content, int dx, int dy) {
      const CPoint at = view->ContentToClient(content);
      return picture.pixelColor(at.x + dx, at.y + dy);
    };
    // The handle's border above the top edge at the first corner, none beside the other corners.
    EXPECT_EQ(colour(outline[0], 3, -3), QColor(255, 0, 0));
    EXPECT_NE(colour(outline[1], 3, -3), QColor(255, 0, 0));
    EXPECT_NE(colour(outline[2], 3, 3), QColor(255, 0, 0));
    view->ShowPage(nullptr, false);
  }
  EXPECT_TRUE(IsEnabled(*view, CBoxView::ID_EDIT_DELETE));
  // Deleting a box and its child deletes only the box: the child goes with it.
  groupBox->GetChild(0)->SetSelected(true);
  view->SendMessage(Wex::WM_COMMAND, CBoxView::ID_EDIT_DELETE, 0);
  EXPECT_EQ(first->GetRootBox()->GetChildCount(), 0);
  EXPECT_EQ(view->GetSelectedCount(), 0);

  // The zoom rows are checked by the current scale; the page commands walk the pages.
  view->ApplyScale({SM_Normal, rational(3, 2)});
  int check = 0;
  EXPECT_TRUE(IsEnabled(*view, CBoxView::ID_ZOOM_150, &check));
  EXPECT_EQ(check, 1);
  view->SendMessage(Wex::WM_COMMAND, CBoxView::ID_NEXT_PAGE, 0);
  EXPECT_EQ(view->GetCurrentPage(), first);
  view->SendMessage(Wex::WM_COMMAND, CBoxView::ID_NEXT_PAGE, 0);
  EXPECT_EQ(view->GetCurrentPage(), second);
  EXPECT_EQ(view->GetScrollPosition().y,
            std::min(second->GetRect(true).top, view->GetScrollSize().cy - view->GetClientRect().Height()));
  view->SendMessage(Wex::WM_COMMAND, CBoxView::ID_NEXT_PAGE, 0);
  EXPECT_EQ(view->GetCurrentPage(), second);
  view->SendMessage(Wex::WM_COMMAND, CBoxView::ID_ZOOM_CYCLE, 0);
  EXPECT_EQ(view->GetScaleRatio(), rational(2));
  // Zooming to a selected box makes it fill the window's width or height.
  auto box = std::make_unique<CTestBox>(first, CRect(100, 100, 300, 200));
  CTestBox* selected = box.get();
  first->GetRootBox()->AddChild(std::move(box));
  EXPECT_FALSE(IsEnabled(*view, CBoxView::ID_ZOOM_SELECTION));
  selected->SetSelected(true);
  EXPECT_TRUE(IsEnabled(*view, CBoxView::ID_ZOOM_SELECTION));
  view->SendMessage(Wex::WM_COMMAND, CBoxView::ID_ZOOM_SELECTION, 0);
  CRect shown;
  selected->GetViewRect(shown, false);
  const CRect client = view->ClientToContent(view->GetClientRect());
  EXPECT_TRUE(std::abs(shown.Width() - (client.Width() - 10)) <= 2 ||
              std::abs(shown.Height() - (client.Height() - 10)) <= 2)
      << shown.Width() << "x" << shown.Height();
  EXPECT_TRUE(client.Contains(shown));
  // A rubber band larger than the window zooms out no further than 1/8.
  view->ZoomToRect(CRect(0, 0, 100000, 100000));
  EXPECT_EQ(view->GetScaleRatio(), rational(1, 8));
}

TEST_F(BoxViewTest, KeysWalkAndMoveTheSelectedBoxesInsideTheirParent) {
  CEnginePage* page = AddPage(0);
  CEnginePage* second = AddPage(1);
  Resize(900, 700);
  page->GetRootBox()->AssignRegion(CBoxRegion(CRect(0, 0, 620, 877)));
  page->GetRootBox()->SetEnabled(true);
  auto a = std::make_unique<CTestBox>(page, CRect(100, 100, 200, 150));
  auto b = std::make_unique<CTestBox>(page, CRect(300, 300, 400, 350));
  auto c = std::make_unique<CTestBox>(second, CRect(10, 10, 50, 50));
  CTestBox *first = a.get(), *next = b.get(), *last = c.get();
  page->GetRootBox()->AddChild(std::move(a));
  page->GetRootBox()->AddChild(std::move(b));
  second->GetRootBox()->AddChild(std::move(c));

  const auto key = [&](int vk) { view->SendMessage(Wex::WM_KEYDOWN, Wex::WPARAM(vk), 1); };
  key(Wex::VK_TAB);
  EXPECT_EQ(view->GetSelectedBox(0), first);
  key(Wex::VK_TAB);
  EXPECT_EQ(view->GetSelectedBox(0), next);
  key(Wex::VK_TAB);
  EXPECT_EQ(view->GetSelectedBox(0), last);
  key(Wex::VK_TAB);
  EXPECT_EQ(view->GetSelectedCount(), 0);
  // Shift+Tab walks back from the last box of the last page.
  {
    const Wex::TKeyStateProvider previous = Wex::SetKeyStateProvider([](int vk) { return vk == Wex::VK_SHIFT; });
    key(Wex::VK_TAB);
    EXPECT_EQ(view->GetSelectedBox(0), last);
    key(Wex::VK_TAB);
    EXPECT_EQ(view->GetSelectedBox(0), next);
    Wex::SetKeyStateProvider(previous);
  }

  view->SelectOnly(first);
  CRect before;
  first->GetViewRect(before, false);
  key(Wex::VK_RIGHT);
  CRect after;
  first->GetViewRect(after, false);
  EXPECT_NEAR(after.left - before.left, 10, 1);
  // Far to the left, the box stops one pixel inside its parent.
  for (int i = 0; i < 30; ++i) key(Wex::VK_LEFT);
  first->GetViewRect(after, false);
  EXPECT_LE(std::abs(after.left - (page->GetRect().left + 1)), 1);
  key(Wex::VK_ESCAPE);
  EXPECT_EQ(view->GetSelectedCount(), 0);
}

TEST_F(BoxViewTest, DoubleAndRightClicksSelectWhatTheyHit) {
  CEnginePage* page = AddPage(0);
  Resize(900, 700);
  auto a = std::make_unique<CTestBox>(page, CRect(100, 100, 300, 200));
  auto b = std::make_unique<CTestBox>(page, CRect(100, 300, 300, 400));
  CTestBox *first = a.get(), *second = b.get();
  page->GetRootBox()->AddChild(std::move(a));
  page->GetRootBox()->AddChild(std::move(b));
  const QPoint onFirst = view->ContentToClient(page->ImageToView(CPoint(200, 150))).Q();
  const QPoint onSecond = view->ContentToClient(page->ImageToView(CPoint(200, 350))).Q();
  const QPoint onPage = view->ContentToClient(page->ImageToView(CPoint(500, 600))).Q();
  QWidget* w = view->GetSafeHwnd();

  QTest::mouseDClick(w, Qt::LeftButton, {}, onFirst);
  ASSERT_FALSE(view->doubleClicked.empty());
  EXPECT_EQ(view->doubleClicked.back(), first);
  EXPECT_TRUE(first->IsSelected());
  QTest::mouseDClick(w, Qt::LeftButton, {}, onPage);
  EXPECT_EQ(view->doubleClicked.back(), page->GetRootBox());
  EXPECT_EQ(view->GetSelectedCount(), 0);

  // A right click on a selected box keeps the whole selection; on another box it selects only that one.
  first->SetSelected(true);
  second->SetSelected(true);
  QTest::mousePress(w, Qt::RightButton, {}, onFirst);
  EXPECT_EQ(view->GetSelectedCount(), 2);
  second->SetSelected(false);
  QTest::mousePress(w, Qt::RightButton, {}, onSecond);
  EXPECT_EQ(view->GetSelectedCount(), 1);
  EXPECT_TRUE(second->IsSelected());
  QTest::mousePress(w, Qt::RightButton, {}, onPage);
  EXPECT_EQ(view->GetSelectedCount(), 0);
}

TEST_F(BoxViewTest, EdgesOf18PixelsGetAMiddleHandle) {
  CEnginePage* page = AddPage(0);
  settings.SetScaleRatio(rational(75, Screen()));  // one image pixel per content pixel
  Resize(900, 700);
  // Selected, the outline grows by one pixel each way: 15 + 2 = 17 and 16 + 2 = 18 pixels long edges.
  auto shortBox = std::make_unique<CTestBox>(page, CRect(100, 100, 115, 116));
  CTestBox* box = shortBox.get();
  page->GetRootBox()->AddChild(std::move(shortBox));
  box->SetSelected(true);
  const std::vector<CPoint> handles = box->GetHandlePoints();
  // Four corners and the middles of the two vertical edges only.
  EXPECT_EQ(handles.size(), 6u);
  const CPoint corner = box->GetOutlinePoints(3).front();
  EXPECT_TRUE(box->IsOverHandle(corner.x + 2, corner.y - 2, true));
  EXPECT_FALSE(box->IsOverHandle(corner.x + 2, corner.y - 2, false));
  const QImage picture = view->GetSafeHwnd()->grab().toImage();
  const CPoint at = view->ContentToClient(corner);
  EXPECT_EQ(picture.pixelColor(at.x + 1, at.y + 1), QColor(Qt::white));
  EXPECT_EQ(picture.pixelColor(at.x - 3, at.y - 3), QColor(255, 0, 0));
}

TEST_F(BoxViewTest, PageDownScrollsTenLinesAndKeepsTheOtherAxis) {
  AddPage(0);
  settings.SetScaleRatio(rational(4));
  Resize(400, 300);
  view->SetScrollOffset(CPoint(30, 0));
  const CSize line = view->GetScrollLine();
  view->ScrollByKey(Wex::VK_NEXT, false);
  EXPECT_EQ(view->GetScrollPosition(), CPoint(30, 10 * line.cy));
  // The wheel scrolls three lines a notch, sideways with Shift.
  view->SendMessage(Wex::WM_MOUSEWHEEL, Wex::WPARAM(uint32_t(-120) << 16), 0);
  EXPECT_EQ(view->GetScrollPosition(), CPoint(30, 13 * line.cy));
  view->SendMessage(Wex::WM_MOUSEWHEEL, Wex::WPARAM((uint32_t(-120) << 16) | Wex::MK_SHIFT), 0);
  EXPECT_EQ(view->GetScrollPosition(), CPoint(30 + 3 * line.cx, 13 * line.cy));
}

// ---- the tool framework

struct CCounts {
  int begin = 0, execute = 0, cancel = 0, commit = 0, dragCancel = 0, feedback = 0;
};

class CCountingClick : public CClickOperation {
public:
  explicit CCountingClick(CCounts& counts, bool fail) : m_counts(counts), m_fail(fail) {}
  void OnBegin() override { m_counts.begin++; }
  void Execute() override {
    m_counts.execute++;
    if (m_fail) throw Qel::CError("ERR_TEST");
  }
  void OnCancel() override { m_counts.cancel++; }

private:
  CCounts& m_counts;
  bool m_fail;
};

class CCountingDrag : public CDragOperation {
public:
  CCountingDrag(CCounts& counts, const CPoint& start, CBaseTool* tool)
      : CDragOperation(start), m_counts(counts), m_tool(tool) {}
  void DrawFeedback(Wex::HDC) override { m_counts.feedback++; }
  void AdjustPoint(CPoint&) override {}
  void GetActiveRect(CRect& rect) override { rect = CRect(0, 0, 10000, 10000); }
  void Commit() override {
    m_counts.commit++;
    // A cancel request and a repaint's feedback while the work runs are ignored.
    m_tool->Cancel();
    EXPECT_EQ(m_tool->GetState(), CBaseTool::TS_Dragging);
    const int feedback = m_counts.feedback;
    m_tool->DrawDragFeedback(nullptr);
    EXPECT_EQ(m_counts.feedback, feedback);
  }
  void Cancel() override { m_counts.dragCancel++; }

private:
  CCounts& m_counts;
  CBaseTool* m_tool;
};

class CCountingTool : public CBaseTool {
public:
  CCountingTool(CCounts& counts, bool failing) : CBaseTool(0x7000), m_counts(counts), m_failing(failing) {}
  void CreateOperations(const CPoint& point, unsigned) override {
    SetClickOperation(std::make_unique<CCountingClick>(m_counts, m_failing));
    SetDragOperation(std::make_unique<CCountingDrag>(m_counts, point, this));
  }

private:
  CCounts& m_counts;
  bool m_failing;
};

TEST_F(BoxViewTest, ThreePixelsTurnAClickIntoADragAndEachPressDoesItsWorkOnce) {
  AddPage(0);
  Resize(600, 500);
  CCounts counts;
  auto tool = std::make_unique<CCountingTool>(counts, false);
  CCountingTool* t = tool.get();
  view->AddTool(std::move(tool));
  view->SetCurrentTool(t);
  QWidget* w = view->GetSafeHwnd();

  QTest::mousePress(w, Qt::LeftButton, {}, QPoint(100, 100));
  QTest::mouseMove(w, QPoint(102, 102));
  EXPECT_EQ(t->GetState(), CBaseTool::TS_Clicking);
  QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(102, 102));
  EXPECT_EQ(counts.execute, 1);
  EXPECT_EQ(t->GetState(), CBaseTool::TS_Idle);
  EXPECT_NE(t->GetClickOperation(), nullptr);

  QTest::mousePress(w, Qt::LeftButton, {}, QPoint(100, 100));
  QTest::mouseMove(w, QPoint(103, 100));
  EXPECT_EQ(counts.cancel, 1);
  EXPECT_EQ(t->GetState(), CBaseTool::TS_Dragging);
  QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(110, 100));
  EXPECT_EQ(counts.commit, 1);
  EXPECT_EQ(counts.execute, 1);
  EXPECT_EQ(t->GetState(), CBaseTool::TS_Idle);
}

// A tool whose drags draw the default rubber band and remember where they ended.
class CBandTool : public CBoxTool {
public:
  using CBoxTool::CBoxTool;
  std::unique_ptr<CDragOperation> CreateDragOperation(const CPoint& point, unsigned, CBox*) override {
    return std::make_unique<CBandDrag>(GetView(), point, this);
  }
  CPoint committed{-1, -1};

private:
  class CBandDrag : public CBoxDragOperation {
  public:
    CBandDrag(CBoxView* view, const CPoint& start, CBandTool* tool) : CBoxDragOperation(view, start), m_tool(tool) {}
    void Commit() override { m_tool->committed = m_current; }

  private:
    CBandTool* m_tool;
  };
};

TEST_F(BoxViewTest, ARubberBandShowsWhileDraggingAndIsClampedToTheContent) {
  view->ShowPage(AddPage(1), false);
  Resize(900, 500);
  auto tool = std::make_unique<CBandTool>(view.get(), 0x7001);
  CBandTool* band = tool.get();
  EXPECT_TRUE(band->IsAvailable());
  view->AddTool(std::move(tool));
  view->SetCurrentTool(band);
  QWidget* w = view->GetSafeHwnd();
  const QImage before = w->grab().toImage();
  QTest::mousePress(w, Qt::LeftButton, {}, QPoint(50, 50));
  QTest::mouseMove(w, QPoint(150, 120));
  ASSERT_EQ(band->GetState(), CBaseTool::TS_Dragging);
  const QImage during = w->grab().toImage();
  EXPECT_NE(during, before);
  // The band's right edge runs down to the pointer: half of its pixels (the gaps of the dotted pen) are inverted;
  // nothing far from the band changes.
  int changed = 0;
  for (int y = 52; y < 118; ++y)
    for (int x = 148; x <= 150; ++x) changed += during.pixel(x, y) != before.pixel(x, y);
  EXPECT_GE(changed, 25);
  EXPECT_EQ(during.copy(300, 200, 200, 100), before.copy(300, 200, 200, 100));
  band->DragTo(CPoint(100000, -50));
  EXPECT_EQ(band->GetDragOperation()->GetCurrentPoint(), CPoint(view->GetContentSize().cx, 0));
  QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(150, 120));
  EXPECT_EQ(band->committed, view->ClientToContent(CPoint(150, 120)));
  EXPECT_EQ(w->grab().toImage(), before);
}

// ---- the shared box operations

// Holds the given keys down for the test's scope.
class CHeldKeys {
public:
  explicit CHeldKeys(std::initializer_list<int> keys)
      : m_keys(keys), m_previous(Wex::SetKeyStateProvider([this](int vk) {
          return std::find(m_keys.begin(), m_keys.end(), vk) != m_keys.end();
        })) {}
  ~CHeldKeys() { Wex::SetKeyStateProvider(m_previous); }

private:
  std::vector<int> m_keys;
  Wex::TKeyStateProvider m_previous;
};

class BoxOperationTest : public BoxViewTest {
protected:
  void SetUp() override {
    BoxViewTest::SetUp();
    page = AddPage(0);
    // One image pixel per content pixel.
    settings.SetScaleRatio(rational(75, Screen()));
    Resize(900, 1000);
    page->GetRootBox()->AssignRegion(CBoxRegion(CRect(0, 0, 620, 877)));
    page->GetRootBox()->SetEnabled(true);
  }
  CTestBox* Add(CBox* parent, const CRect& rect, int kind = CBox::BK_Block) {
    auto box = std::make_unique<CTestBox>(page, rect, kind);
    CTestBox* added = box.get();
    parent->AddChild(std::move(box));
    return added;
  }
  CPoint At(int x, int y) const { return page->ImageToView(CPoint(x, y)); }
  template <class TOperation>
  void Drag(TOperation& operation, const CPoint& to) {
    ASSERT_TRUE(operation.CanBegin());
    operation.OnBeginDrag();
    operation.MoveTo(to);
    operation.Commit();
  }
  CEnginePage* page = nullptr;
};

TEST_F(BoxOperationTest, ARubberBandSelectsWhatItContainsAndTableCellsOnContact) {
  CTestBox* inside = Add(page->GetRootBox(), CRect(100, 100, 200, 150));
  CTestBox* touched = Add(page->GetRootBox(), CRect(250, 100, 350, 150));
  CTestBox* table = Add(page->GetRootBox(), CRect(100, 300, 500, 500), CBox::BK_Table);
  CTestBox* cell = Add(table, CRect(100, 300, 300, 500));
  CBoxSelectOperation band(view.get(), At(90, 90), 0);
  Drag(band, At(300, 350));
  EXPECT_TRUE(inside->IsSelected());
  EXPECT_FALSE(touched->IsSelected());
  EXPECT_FALSE(table->IsSelected());
  EXPECT_TRUE(cell->IsSelected());

  // With Control the band reverses what it passes over, and reverses it back when it leaves.
  view->SelectOnly(inside);
  CBoxSelectOperation toggling(view.get(), At(90, 90), MKF_Control);
  toggling.OnBeginDrag();
  toggling.MoveTo(At(210, 160));
  EXPECT_FALSE(inside->IsSelected());
  toggling.MoveTo(At(150, 120));
  EXPECT_TRUE(inside->IsSelected());
  toggling.Commit();
  EXPECT_TRUE(inside->IsSelected());
}

TEST_F(BoxOperationTest, ABandJustPastAPageStillReachesItsBoxes) {
  CEnginePage* second = AddPage(1);
  Resize(1400, 1000);
  ASSERT_GT(second->GetRect().left, page->GetRect().right);
  CTestBox* box = Add(page->GetRootBox(), CRect(600, 10, 610, 20));
  // The band starts beyond the first page's right edge, within 20 pixels of it, and grows left over the box.
  const CPoint start(page->GetRect().right + 15, At(0, 5).y);
  CBoxSelectOperation band(view.get(), start, 0);
  Drag(band, At(595, 25));
  EXPECT_TRUE(box->IsSelected());
}

TEST_F(BoxOperationTest, AResizeStopsThreePixelsShortAndOffTheChildren) {
  CTestBox* box = Add(page->GetRootBox(), CRect(100, 100, 300, 200));
  CBoxResizeOperation resize(view.get(), At(300, 150), box);
  EXPECT_EQ(resize.GetCursorName(), Qel::CUnicodeString("PM_WECURSOR"));
  Drag(resize, At(50, 150));
  EXPECT_EQ(box->GetRegion().GetBoundingRect(), CRect(100, 100, 103, 200));
  EXPECT_TRUE(box->IsSelected());

  CTestBox* group = Add(page->GetRootBox(), CRect(100, 400, 500, 600));
  Add(group, CRect(150, 450, 250, 550));
  CBoxResizeOperation shrink(view.get(), At(100, 500), group);
  Drag(shrink, At(400, 500));
  EXPECT_EQ(group->GetRegion().GetBoundingRect(), CRect(150, 400, 500, 600));
  // Dragged past the page, the corner stops inside it; the advanced prompt gives the size in millimetres (75 dpi).
  CBoxResizeOperation grow(view.get(), At(500, 600), group);
  Drag(grow, At(700, 950));
  EXPECT_EQ(group->GetRegion().GetBoundingRect(), CRect(150, 400, 619, 876));
  EXPECT_EQ(grow.GetAdvancedPrompt(), Qel::CMessage("MSG_SH_STATUSBAR_SIZE_IN_MM", "159", "161"));
  // Inside a stepped parent the rectangle the pointer may reach is larger than the parent: a region that would
  // leave the parent is not written.
  CTestBox* stepped = Add(page->GetRootBox(), CRect(0, 0, 0, 0));
  CRectList steps;
  steps.AppendRect(CRect(10, 700, 600, 750));
  steps.AppendRect(CRect(10, 750, 300, 850));
  stepped->AssignRegion(CBoxRegion(steps));
  CTestBox* inner = Add(stepped, CRect(20, 710, 280, 740));
  CBoxResizeOperation leaving(view.get(), At(280, 740), inner);
  Drag(leaving, At(500, 800));
  EXPECT_EQ(inner->GetRegion().GetBoundingRect(), CRect(20, 710, 280, 740));
}

TEST_F(BoxOperationTest, PartsAreAddedInsideTheParentAndCutOnlyWhereNoChildLies) {
  CTestBox* parent = Add(page->GetRootBox(), CRect(100, 100, 400, 400));
  CTestBox* box = Add(parent, CRect(150, 150, 250, 250));
  // Outside the region: nothing.
  CBoxPartChangeOperation outside(view.get(), At(300, 300), box);
  Drag(outside, At(350, 350));
  EXPECT_EQ(box->GetRegion(), CBoxRegion(CRect(150, 150, 250, 250)));
  // Added below and past the parent's edge: clipped to the parent.
  CBoxPartChangeOperation add(view.get(), At(150, 240), box);
  Drag(add, At(250, 450));
  EXPECT_EQ(box->GetRegion(), CBoxRegion(CRect(150, 150, 250, 400)));
  EXPECT_TRUE(box->IsSelected());
  {
    CHeldKeys alt{Wex::VK_MENU};
    CTestBox* child = Add(box, CRect(160, 300, 240, 390));
    // A cut that would expose the child is refused; one beside it is made.
    CBoxPartChangeOperation exposing(view.get(), At(140, 290), box);
    EXPECT_EQ(exposing.GetCursorName(), Qel::CUnicodeString("PM_CUTBLOCKPARTCURSOR"));
    Drag(exposing, At(260, 410));
    EXPECT_EQ(box->GetRegion(), CBoxRegion(CRect(150, 150, 250, 400)));
    CBoxPartChangeOperation top(view.get(), At(140, 140), box);
    Drag(top, At(260, 200));
    EXPECT_EQ(box->GetRegion(), CBoxRegion(CRect(150, 200, 250, 400)));
    // A cut over the whole region deletes the box.
    box->RemoveChild(child);
    CBoxPartChangeOperation all(view.get(), At(120, 120), box);
    Drag(all, At(300, 400));
    EXPECT_EQ(parent->GetChildCount(), 0);
  }
}

// Moves with a limit of the parent's rectangle, as the document view's operation does.
class CLimitedMove : public CBoxMoveOperation {
public:
  using CBoxMoveOperation::CBoxMoveOperation;
  CRect GetMoveLimit(CBox* box) override {
    CRect limit;
    if (box->IsSelected() && !box->IsAnyParentSelected()) box->GetParent()->GetViewRect(limit, false);
    return limit;
  }
};

TEST_F(BoxOperationTest, MovedBoxesStopTogetherAtTheFirstLimitAndCopyOnlyTheirTopmostSelected) {
  CTestBox* group = Add(page->GetRootBox(), CRect(100, 100, 300, 300));
  CTestBox* child = Add(group, CRect(120, 120, 200, 200));
  CTestBox* other = Add(group, CRect(220, 220, 280, 280));
  group->SetSelected(true);
  child->SetSelected(true);
  CLimitedMove move(view.get(), At(150, 150), true);
  move.OnBeginDrag();
  ASSERT_EQ(move.GetRecords().size(), 3u);
  // With Control only the group is copied: its selected child goes with it.
  EXPECT_TRUE(move.GetRecords()[0].copyable);
  EXPECT_FALSE(move.GetRecords()[1].copyable);
  EXPECT_FALSE(move.GetRecords()[2].copyable);
  EXPECT_EQ(move.GetRecords()[2].box, other);
  // The group stops at the page's left edge.
  CPoint point = At(150, 150) + CPoint(-500, 0);
  move.AdjustPoint(point);
  EXPECT_EQ(point.x, At(150, 150).x - (At(100, 0).x - page->GetRect().left));
}

TEST_F(BoxOperationTest, TheSelectToolPicksResizeMovePartChangeOrBandByWhatLiesUnderThePointer) {
  view->AddTool(std::make_unique<CBoxSelectTool>(view.get()));
  view->ActivateFirstAvailableTool();
  CBaseTool* tool = view->GetCurrentTool();
  ASSERT_EQ(tool->GetCommandId(), CBoxSelectTool::kCommandId);
  CTestBox* box = Add(page->GetRootBox(), CRect(100, 100, 300, 200));
  const auto dragAt = [&](const CPoint& point, unsigned flags) {
    tool->UpdateOperations(point, flags);
    return tool->GetDragOperation();
  };
  EXPECT_NE(dynamic_cast<CBoxSelectOperation*>(dragAt(At(200, 150), 0)), nullptr);
  EXPECT_NE(dynamic_cast<CBoxActivateOperation*>(tool->GetClickOperation()), nullptr);
  view->SelectOnly(box);
  EXPECT_NE(dynamic_cast<CBoxResizeOperation*>(dragAt(At(300, 200), 0)), nullptr);
  EXPECT_NE(dynamic_cast<CBoxPartChangeOperation*>(dragAt(At(400, 400), MKF_Shift)), nullptr);
  EXPECT_NE(dynamic_cast<CBoxSelectOperation*>(dragAt(At(400, 400), MKF_Control)), nullptr);

  // Through the mouse: a band drawn around the box selects it and nothing else.
  view->DeselectAll();
  QWidget* w = view->GetSafeHwnd();
  QTest::mousePress(w, Qt::LeftButton, {}, view->ContentToClient(At(90, 90)).Q());
  QTest::mouseMove(w, view->ContentToClient(At(200, 150)).Q());
  QTest::mouseMove(w, view->ContentToClient(At(310, 210)).Q());
  QTest::mouseRelease(w, Qt::LeftButton, {}, view->ContentToClient(At(310, 210)).Q());
  EXPECT_EQ(view->GetSelectedCount(), 1);
  EXPECT_TRUE(box->IsSelected());
}

TEST_F(BoxOperationTest, ToolCommandsSelectTheirToolAndFollowItsAvailability) {
  // Every view has the zoom tool; without pages it is disabled and does not stay current.
  CBaseTool* zoom = view->GetTool(CBoxViewZoomTool::kCommandId);
  ASSERT_NE(zoom, nullptr);
  int check = 0;
  view->SendMessage(Wex::WM_COMMAND, CBoxViewZoomTool::kCommandId, 0);
  EXPECT_EQ(view->GetCurrentTool(), zoom);
  EXPECT_TRUE(IsEnabled(*view, CBoxViewZoomTool::kCommandId, &check));
  EXPECT_EQ(check, 1);
  // A click zooms in a step at the point, with Alt out again.
  QTest::mouseClick(view->GetSafeHwnd(), Qt::LeftButton, {}, QPoint(200, 200));
  EXPECT_EQ(view->GetScaleRatio(), rational(1));
  {
    CHeldKeys alt{Wex::VK_MENU};
    QTest::mouseClick(view->GetSafeHwnd(), Qt::LeftButton, {}, QPoint(200, 200));
  }
  EXPECT_EQ(view->GetScaleRatio(), rational(3, 4));
  view->RemoveAllPages();
  EXPECT_FALSE(IsEnabled(*view, CBoxViewZoomTool::kCommandId, &check));
  EXPECT_EQ(check, 0);
  EXPECT_NE(view->GetCurrentTool(), zoom);
  EXPECT_THROW(view->SelectTool(0x1234), Qel::CInternalError);
}

TEST_F(BoxOperationTest, KeysDuringADragAreHeldBackAndEscCancelsItAndTheSelection) {
  view->AddTool(std::make_unique<CBoxSelectTool>(view.get()));
  view->SelectTool(CBoxViewZoomTool::kCommandId);
  CTestBox* box = Add(page->GetRootBox(), CRect(100, 100, 300, 200));
  view->SelectOnly(box);
  CBaseTool* zoom = view->GetCurrentTool();
  QWidget* w = view->GetSafeHwnd();
  QTest::mousePress(w, Qt::LeftButton, {}, view->ContentToClient(At(400, 400)).Q());
  QTest::mouseMove(w, view->ContentToClient(At(450, 450)).Q());
  ASSERT_EQ(zoom->GetState(), CBaseTool::TS_Dragging);
  // Alt goes to the zoom tool, which uses it, not to the menu bar; other keys wait for the drag's end.
  Wex::MSG alt{w, Wex::WM_SYSKEYDOWN, Wex::VK_MENU, 0};
  EXPECT_TRUE(view->PreTranslateMessage(&alt));
  Wex::MSG tab{w, Wex::WM_KEYDOWN, Wex::VK_TAB, 0};
  EXPECT_TRUE(view->PreTranslateMessage(&tab));
  Wex::MSG esc{w, Wex::WM_KEYDOWN, Wex::VK_ESCAPE, 0};
  EXPECT_FALSE(view->PreTranslateMessage(&esc));
  view->SendMessage(Wex::WM_KEYDOWN, Wex::VK_ESCAPE, 1);
  EXPECT_EQ(zoom->GetState(), CBaseTool::TS_Idle);
  EXPECT_EQ(view->GetCurrentTool()->GetCommandId(), CBoxSelectTool::kCommandId);
  EXPECT_EQ(view->GetSelectedCount(), 0);
  QTest::mouseRelease(w, Qt::LeftButton, {}, view->ContentToClient(At(450, 450)).Q());
  // Idle and without Alt of its own, the select tool lets Alt reach the menu bar.
  EXPECT_FALSE(view->PreTranslateMessage(&alt));
}

TEST_F(BoxOperationTest, APressOnAnotherPageInAFittingZoomOnlyMakesItCurrent) {
  CEnginePage* second = AddPage(1);
  view->AddTool(std::make_unique<CBoxSelectTool>(view.get()));
  view->ActivateFirstAvailableTool();
  view->ShowPage(page, false);
  view->SetScaleAt({SM_Whole, rational(0)});
  second->GetRootBox()->AddChild(std::make_unique<CTestBox>(second, CRect(10, 10, 890, 290)));
  const QPoint onSecond = view->ContentToClient(second->ImageToView(CPoint(450, 150))).Q();
  QTest::mouseClick(view->GetSafeHwnd(), Qt::LeftButton, {}, onSecond);
  EXPECT_EQ(view->GetCurrentPage(), second);
  EXPECT_EQ(view->GetSelectedCount(), 0);
  const QPoint again = view->ContentToClient(second->ImageToView(CPoint(450, 150))).Q();
  QTest::mouseClick(view->GetSafeHwnd(), Qt::LeftButton, {}, again);
  EXPECT_EQ(view->GetSelectedCount(), 1);
}

TEST(BoxColours, ColoursMoveTowardsWhiteByTheirFactor) {
  EXPECT_EQ(ColorTowardsWhite(Wex::RGB(100, 0, 255), 1), Wex::RGB(100, 0, 255));
  EXPECT_EQ(ColorTowardsWhite(Wex::RGB(100, 0, 255), 2), Wex::RGB(177, 127, 254));
  EXPECT_EQ(ColorTowardsWhite(Wex::RGB(100, 0, 255), 4), Wex::RGB(216, 191, 254));
  EXPECT_THROW(ColorTowardsWhite(Wex::RGB(1, 2, 3), 0), Qel::CInternalError);
}

TEST(BaseToolTest, AnExceptionOfTheWorkLeavesTheToolIdle) {
  CCounts counts;
  CCountingTool tool(counts, true);
  tool.UpdateOperations(CPoint(5, 5), 0);
  ASSERT_TRUE(tool.BeginClick());
  EXPECT_THROW(tool.EndClick(), Qel::CError);
  EXPECT_EQ(tool.GetState(), CBaseTool::TS_Idle);
  EXPECT_FALSE(tool.IsBusy());
  EXPECT_EQ(tool.GetClickOperation(), nullptr);
  // A call in the wrong state is an internal error.
  EXPECT_THROW(tool.EndClick(), Qel::CInternalError);
}

TEST(XorShapeDCSwitcherTest, DrawingTwiceRestoresThePixelsAndTheState) {
  QImage image(60, 40, QImage::Format_RGB32);
  image.fill(QColor(30, 140, 200));
  QPainter painter(&image);
  painter.fillRect(10, 10, 20, 20, Qt::white);
  const QImage before = image.copy();
  Wex::CDC dc(&painter);
  const Wex::HPEN pen = Wex::CreatePen(Wex::PS_SOLID, 2, Wex::RGB(1, 2, 3));
  dc.SelectObject(pen);
  dc.SetBkColor(Wex::RGB(9, 9, 9));
  {
    CXorShapeDCSwitcher xorState(&dc);
    dc.Rectangle(5, 5, 40, 30);
  }
  painter.end();
  EXPECT_NE(image, before);
  painter.begin(&image);
  Wex::CDC again(&painter);
  {
    CXorShapeDCSwitcher xorState(&again);
    again.Rectangle(5, 5, 40, 30);
  }
  painter.end();
  EXPECT_EQ(image, before);
  EXPECT_EQ(dc.GetROP2(), Wex::R2_COPYPEN);
  EXPECT_EQ(dc.GetBkColor(), Wex::RGB(9, 9, 9));
  EXPECT_EQ(dc.GetCurrentObject(Wex::OBJ_PEN), pen);
  Wex::DeleteObject(pen);
}

}  // namespace

}  // namespace QV_FILE_NS
