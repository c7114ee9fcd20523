/*
 * Saves project pages to multi-page files and checks what was written. The fixture draws three
 * images, imports them into a batch as files and keeps the pages in step with their sizes and
 * resolutions, so one index finds a page and its expected values. The tests add pages to a saver,
 * save, and then read the file back or look for leftovers in the temporary folder.
 */
#include "ImageServices.h"
#include "TestSupport.h"
#include "Tools/PageImageSaver.h"

#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// A project with one batch whose pages come from image files of different sizes and resolutions.
class PageImageSaverTest : public testing::Test {
protected:
  void SetUp() override {
    Image::RegisterImageClasses();
    // SetUp runs before each test, but a static local is initialised once, so the engine classes
    // are registered a single time per process.
    static const bool engine = [] {
      RegisterEngineClasses();
      return true;
    }();
    (void)engine;
    m_dir = QvTest::NewTempDir();
    m_project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    m_project->CreateProject(m_dir, "Saver", 0);
    const auto batch = m_project->GetBatches()->AddNew("Batch");
    Qel::CArray<Qel::CUnicodeString> files;
    // Sizes and resolutions all differ, so a misplaced page is noticed. Two pages have unequal
    // horizontal and vertical values, which would reveal a swap.
    const struct {
      QSize size;
      int xRes, yRes;
    } pages[] = {{{1728, 2200}, 204, 196}, {{850, 1100}, 100, 100}, {{600, 300}, 150, 75}};
    for (size_t i = 0; i < std::size(pages); ++i) {
      QImage pixels(pages[i].size, QImage::Format_RGB32);
      pixels.fill(Qt::white);
      // The temporary painter is destroyed at the end of this statement, before the image is
      // converted.
      QPainter(&pixels).fillRect(QRect(5, 5, 30, 30), Qt::black);
      const auto image = Image::CreateImage(pixels.convertToFormat(QImage::Format_Mono), pages[i].xRes, pages[i].yRes);
      const QString path = QStringLiteral("%1/source%2.png").arg(m_dir).arg(i);
      ASSERT_TRUE(image->GetPixels().save(path));
      files.Add(path);
      m_sizes.push_back(pages[i].size);
      m_resolutions.emplace_back(pages[i].xRes, pages[i].yRes);
    }
    batch->AddImageFiles(files, &m_pages, nullptr, nullptr, 0);
    ASSERT_EQ(m_pages.GetSize(), 3);
  }
  void TearDown() override {
    // The page references are released before their project closes. The project itself can be null
    // if SetUp stopped early.
    m_pages.RemoveAll();
    if (m_project && m_project->IsOpen()) m_project->CloseProject();
  }

  QString m_dir;
  Qel::CPtr<IProject> m_project;
  Qel::CArray<Qel::CPtr<IPage>> m_pages;
  std::vector<QSize> m_sizes;
  std::vector<std::pair<int, int>> m_resolutions;
};

}  // namespace

TEST_F(PageImageSaverTest, PagesGoIntoOneFileInTheOrderTheyWereAdded) {
  const QString target = m_dir + "/saved.tif";
  // Neither ascending nor descending: the first page of the file must be the 600 × 300 one.
  const std::vector<int> order = {2, 0, 1};
  {
    CPageImageSaver saver;
    for (int i : order) saver.AddPage(m_pages[i]);
    saver.SaveToFile(target, 17);  // black-and-white TIFF, CCITT group 4
  }
  const auto read = Image::ReadImageFile(target);
  ASSERT_EQ(read.GetSize(), 3);
  for (size_t n = 0; n < order.size(); ++n) {
    const auto info = read[int(n)]->GetInfo();
    const size_t i = size_t(order[n]);
    EXPECT_EQ(QSize(info->GetWidth(), info->GetHeight()), m_sizes[i]) << n;
    EXPECT_EQ(info->GetHorizontalResolution(), m_resolutions[i].first) << n;
    EXPECT_EQ(info->GetVerticalResolution(), m_resolutions[i].second) << n;
  }
}

TEST_F(PageImageSaverTest, SavingLeavesNoWorkingFilesBehind) {
  // The listing is not recursive and the fixture's folder exists already, so the PDF files written
  // there do not alter it.
  const QStringList before = QDir::temp().entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  {
    CPageImageSaver saver;
    saver.AddPage(m_pages[0]);
    saver.SaveToFile(m_dir + "/one.pdf", 33);
    // A second save from the same saver shows that the first one did not use up its pages.
    saver.SaveToFile(m_dir + "/again.pdf", 33);
  }
  EXPECT_TRUE(QFile::exists(m_dir + "/one.pdf"));
  EXPECT_TRUE(QFile::exists(m_dir + "/again.pdf"));
  EXPECT_EQ(QDir::temp().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

}  // namespace QV_FILE_NS
