// The frame around a box view: its two bars of windows, the scroll bars it lends the view, the zoom text and the
// page buttons it keeps up to date at idle, and the commands of its buttons reaching the view.

#include "ProcessDialogTestSupport.h"

#include "BoxViews/Document/DocumentPage.h"
#include "BoxViews/Common/BoxViewFrame.h"
#include "Explorer/Base/ExplorerFrame.h"
#include "ImageServices.h"
#include "WexApp.h"

#include <QScrollBar>
#include <QTest>

namespace QV_FILE_NS {

namespace {

using Qel::CPoint;
using Qel::CRect;
using Qel::rational;

class CFramedView : public CBoxView {
public:
  using CBoxView::CBoxView;
  ~CFramedView() override { RemoveAllPages(); }
  int GetPageIndex(const Qel::CPtr<Qel::IObject>& object) const override {
    return Qel::CheckedCast<FormsController::IPage>(object)->GetIndex();
  }
};

class BoxViewFrameTest : public ::testing::Test {
protected:
  void SetUp() override {
    Image::RegisterImageClasses();
    const QString folder = QvTest::NewTempDir();
    Qel::CArray<Qel::CUnicodeString> files;
    for (const char* name : {"one.png", "two.png"}) {
      QImage image(600, 800, QImage::Format_RGB32);
      image.fill(Qt::white);
      image.setDotsPerMeterX(qRound(100 / 0.0254));
      image.setDotsPerMeterY(qRound(100 / 0.0254));
      const QString path = QDir(folder).filePath(name);
      ASSERT_TRUE(image.save(path));
      files.Add(path);
    }
    project.batch->AddImageFiles(files, &pages, nullptr, nullptr, 0);
    ASSERT_EQ(pages.GetSize(), 2);
    ASSERT_TRUE(frame.CreateFrame("Pages", nullptr));
    frame.GetSafeHwnd()->resize(640, 480);
    QCoreApplication::processEvents();
    frame.DoRecalcLayout();
  }
  void TearDown() override { frame.GetView()->RemoveAllPages(); }
  CPage* AddPage(int index) {
    auto page = std::make_unique<CDocumentPage>(frame.GetView(), pages[index]);
    CPage* added = page.get();
    frame.GetView()->InsertPage(std::move(page));
    frame.GetView()->UpdateLayout();
    return added;
  }
  QRect Geometry(Wex::CWindow& window) { return window.GetSafeHwnd()->geometry(); }

  ProcessTest::CProject project;
  Qel::CArray<Qel::CPtr<FormsController::IPage>> pages;
  CBoxViewSettings settings{"Shell\\BoxViewFrameTest", rational(1)};
  CBoxViewFrameOf<CFramedView> frame{&settings};
};

TEST_F(BoxViewFrameTest, TheBarsSurroundTheViewAndTheViewScrollsWithTheFramesBars) {
  const int bar = Wex::GetSystemMetrics(Wex::SM_CXVSCROLL), barHeight = Wex::GetSystemMetrics(Wex::SM_CYHSCROLL);
  const CRect client = frame.GetClientRect();
  CBoxView* view = frame.GetView();
  EXPECT_EQ(Geometry(*view), QRect(0, 0, client.Width() - bar, client.Height() - barHeight));
  auto* hBar = static_cast<QScrollBar*>(frame.GetScrollController(0));
  auto* vBar = static_cast<QScrollBar*>(frame.GetScrollController(1));
  ASSERT_TRUE(hBar && vBar);
  EXPECT_THROW(frame.GetScrollController(2), Qel::CInternalError);
  // Bottom: the zoom control from the left, the scroll bar filling up to the corner square.
  EXPECT_EQ(hBar->geometry(), QRect(CBoxViewFrame::kInitialScaleExtent, client.Height() - barHeight,
                                    client.Width() - bar - CBoxViewFrame::kInitialScaleExtent, barHeight));
  // Right: the scroll bar down to the two page buttons, which sit above the corner.
  EXPECT_EQ(vBar->geometry(), QRect(client.Width() - bar, 0, bar, client.Height() - 3 * barHeight));
  EXPECT_EQ(Geometry(frame.GetPageButton(false)),
            QRect(client.Width() - bar, client.Height() - 3 * barHeight, bar, barHeight));
  EXPECT_EQ(Geometry(frame.GetPageButton(true)),
            QRect(client.Width() - bar, client.Height() - 2 * barHeight, bar, barHeight));
  // The view's client area is its whole window; the frame's bars move it.
  EXPECT_EQ(view->GetClientRect(), CRect(0, 0, client.Width() - bar, client.Height() - barHeight));
  CPage* page = AddPage(0);
  // The view shows in the frame: the page's white image where the page lies.
  EXPECT_TRUE(view->GetSafeHwnd()->isVisibleTo(frame.GetSafeHwnd()));
  const QImage picture = frame.GetSafeHwnd()->grab().toImage();
  const CPoint inside = view->ContentToClient(page->GetRect().CenterPoint());
  EXPECT_EQ(picture.pixelColor(inside.x, std::min(inside.y, 300)), QColor(Qt::white));
  ASSERT_GT(vBar->maximum(), 0);
  EXPECT_TRUE(vBar->isEnabled());
  vBar->setValue(40);
  EXPECT_EQ(view->GetScrollPosition().y, 40);
  view->SetScrollOffset(CPoint(0, 70));
  EXPECT_EQ(vBar->value(), 70);
  // Zoomed out until the page fits, the bars stay and are disabled.
  view->SetScaleAt({SM_Normal, rational(1, 4)});
  EXPECT_FALSE(vBar->isEnabled());
  EXPECT_TRUE(vBar->isVisible() || !frame.GetSafeHwnd()->isVisible());
  // An index past the end of a bar is refused.
  Wex::CWindow other;
  EXPECT_THROW(frame.InsertBarWindow(&other, true, 0, 5), Qel::CInternalError);
}

TEST_F(BoxViewFrameTest, IdleShowsTheZoomAndEnablesThePageButtonsFromTwoPages) {
  CBoxView* view = frame.GetView();
  CPage* first = AddPage(0);
  Wex::RunIdleUpdate();
  EXPECT_FALSE(frame.GetPageButton(false).IsWindowEnabled());
  EXPECT_FALSE(frame.GetPageButton(true).IsWindowEnabled());
  CPage* last = AddPage(1);
  Wex::RunIdleUpdate();
  EXPECT_TRUE(frame.GetPageButton(false).IsWindowEnabled());
  EXPECT_TRUE(frame.GetPageButton(true).IsWindowEnabled());

  struct CCase {
    rational ratio;
    const char* text;
  };
  for (const CCase& c : {CCase{rational(1, 3), "33%"}, CCase{rational(1, 8), "13%"}, CCase{rational(3, 2), "150%"}}) {
    view->ApplyScale({SM_Normal, c.ratio});
    Wex::RunIdleUpdate();
    EXPECT_EQ(frame.GetScaleControl().GetToolBar().GetButtonText(CScaleControlCtrl::kScaleCommand),
              Qel::CUnicodeString(c.text));
  }
  // A longer zoom text widens the zoom control and narrows the horizontal scroll bar.
  view->ApplyScale({SM_Normal, rational(3, 4)});
  Wex::RunIdleUpdate();
  const int narrow = frame.GetChildExtent(&frame.GetScaleControl());
  const int barWidth = frame.GetScrollController(0)->width();
  view->ApplyScale({SM_Normal, rational(1)});
  Wex::RunIdleUpdate();
  EXPECT_GT(frame.GetChildExtent(&frame.GetScaleControl()), narrow);
  EXPECT_LT(frame.GetScrollController(0)->width(), barWidth);

  // The previous-page button without a current page shows the last page; the next one walks on from there.
  ASSERT_EQ(view->GetCurrentPage(), nullptr);
  QTest::mouseClick(frame.GetPageButton(false).GetSafeHwnd(), Qt::LeftButton);
  EXPECT_EQ(view->GetCurrentPage(), last);
  frame.SendMessage(Wex::WM_COMMAND, CBoxViewFrame::ID_PAGE_UP, 0);
  EXPECT_EQ(view->GetCurrentPage(), first);
  // The registered request for the selected objects goes on to the view, which answers with the current page.
  CObjectGroups groups;
  frame.SendMessage(Wex::RegisterWindowMessage(WM_ORVYN_PELLOMAR8_GETOBJECTS), 0, Wex::LPARAM(&groups));
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ((*groups[0])[0], Qel::CPtr<Qel::IObject>(pages[0]));
}

}  // namespace

}  // namespace QV_FILE_NS
