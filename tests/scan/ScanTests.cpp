/*
 * Drives real scans through the scan manager against SANE's test device and checks what comes out:
 * the source list, page sizes and colours, callbacks, cancelling, refusals and saved files. The
 * device configuration must be in place before a manager is created, so the fixture sets it up
 * once and then makes a fresh manager for each test. During a scan, pages flow into a sink, which
 * can also be asked whether another page is wanted, while a callback object records the run and
 * can cancel it by watching the sink's page count. The last test needs no device and checks that
 * settings survive duplication.
 */
#include "QelArchive.h"
#include "QelFile.h"
#include "ImageFileFormats.h"
#include "ScanManager.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <gtest/gtest.h>
#include <tiffio.h>

namespace QV_FILE_NS {

using namespace ScanManager;

namespace {

constexpr int kSane = SST_Sane;

// SANE's own test device, and nothing else the machine may have: our configuration folder names only it.
class CSaneTestDevice : public testing::Test {
protected:
  static void SetUpTestSuite() {
    // A fatal assertion returns from this function, so the scan classes are not registered when
    // the device cannot be set up.
    ASSERT_TRUE(QvTest::UseSaneTestDevice());
    RegisterScanClasses();
  }
  void SetUp() override { manager = Qel::CreateObject<IScanSupport>("Pellomar7Controller.ScanManager"); }

  // Grey at 150 dpi over an area of 2 x 3 inches.
  static Qel::CPtr<IScanSourceSettings> SmallGreySettings(int feeder) {
    Qel::CPtr<IScanSourceSettings> settings = CreateScanSourceSettings();
    settings->SetResolution(150);
    settings->SetColorMode(SCM_Gray);
    settings->SetPaperSize(PaperSizeCustom);
    // The area is in thousandths of an inch: 2000 x 3000 is 2 x 3 inches, which at 150 dpi gives
    // about 300 x 450 pixels.
    settings->SetScanArea(Qel::CRect(0, 0, 2000, 3000));
    settings->SetFeederMode(feeder);
    return settings;
  }

  Qel::CPtr<IScanSupport> manager;
};

// Commits each page as it comes by writing it to a file of its own.
class CFolderSink : public IScanPageSink {
public:
  explicit CFolderSink(int wanted = 1) : folder(QvTest::NewTempDir()), wanted(wanted) {}
  void AddPage(const Qel::CPtr<Image::IImage>& page) override {
    // The file number comes from the count before the page is added, so the first page is
    // page1.png. If saving fails, the assertion returns here and the page is not counted, so the
    // vector holds only pages that reached the disk.
    ASSERT_TRUE(page->GetPixels().save(QStringLiteral("%1/page%2.png").arg(folder).arg(pages.size() + 1)));
    pages.push_back(page);
  }
  bool ScanAnotherPage(int pagesDone) override {
    // Recording the question before answering lets a test check both how often the sink was asked
    // and with which page counts. With wanted at 3, the counts 1 and 2 answer true and 3 answers
    // false.
    asked.push_back(pagesDone);
    return pagesDone < wanted;
  }
  QString folder;
  int wanted;
  std::vector<Qel::CPtr<Image::IImage>> pages;
  std::vector<int> asked;
};

// Records the progress of a run and can cancel it after a given number of pages. It only borrows
// the sink, which must outlive it.
class CRun : public FormsController::IBatchProcessCallback {
public:
  explicit CRun(const CFolderSink* sink = nullptr, int cancelAt = -1) : m_sink(sink), m_cancelAt(cancelAt) {}
  bool IsAborted(Qel::IObject*) override {
    ++checks;
    // Cancelling needs both a sink and a limit of zero or more, so a default-built object never
    // aborts. With a limit of 2 the answer turns true once the second page has been stored, not
    // while it is still being read.
    return m_sink && m_cancelAt >= 0 && int(m_sink->pages.size()) >= m_cancelAt;
  }
  void OnItemStarted(Qel::IObject*, const Qel::CUnicodeString&, int, int) override { ++items; }
  void OnRunStarted(Qel::IObject*) override { log << "run"; }
  void OnRunFinished(Qel::IObject*) override { log << "end"; }
  void OnItemFinished(Qel::IObject*) override {}
  void OnItemSkipped(Qel::IObject*) override {}
  void OnObjectCreated(Qel::IObject*, Qel::IObject*, int) override {}
  void SetItemProgress(Qel::IObject*, int percent) override { lastProgress = percent; }
  void ReportPageMessage(FormsController::IPage*, const Qel::CUnicodeString&) override {}
  bool ReportError(Qel::IObject*, const Qel::CException&) override { return true; }
  int ShowMessage(Qel::IObject*, QWidget*, const Qel::CUnicodeString&, const Qel::CUnicodeString&, unsigned) override {
    return 0;
  }
  void SetUncancellableText(const Qel::CUnicodeString&) override {}
  QStringList log;
  int checks = 0;
  int items = 0;
  // Starts at -1 so that a run that reported no progress can be told from one that reported 0.
  int lastProgress = -1;

private:
  const CFolderSink* m_sink;
  int m_cancelAt;
};

TEST_F(CSaneTestDevice, ListsTheTestSourcesWithWhatTheyCanDo) {
  const auto sources = manager->GetScanSources();
  // Fatal, because the next lines index into the list.
  ASSERT_EQ(sources.GetSize(), 2);
  EXPECT_EQ(sources[0].name.Q(), "test:0");
  EXPECT_EQ(sources[0].type, kSane);

  const auto caps = manager->GetSourceCapabilities("test:0", kSane);
  const auto resolutions = caps->GetResolutions();
  EXPECT_TRUE(std::is_sorted(resolutions.begin(), resolutions.end()));
  EXPECT_NE(std::find(resolutions.begin(), resolutions.end(), 150), resolutions.end());
  // The list was just checked to be sorted, so its last entry is also the highest resolution.
  EXPECT_EQ(resolutions.Last(), 1200);
  const auto modes = caps->GetColorModes();
  EXPECT_EQ(std::vector<int>(modes.begin(), modes.end()), (std::vector<int>{SCM_BlackWhite, SCM_Gray, SCM_Color}));
  EXPECT_TRUE(caps->HasFeeder());
  EXPECT_TRUE(caps->HasFlatbed());
  EXPECT_FALSE(caps->HasDuplex());
  // The device's area reaches 200 mm both ways.
  EXPECT_EQ(caps->GetMaxPaperSize().cx, 7874);
  // 200 mm / 25.4 * 1000 = 7874 thousandths of an inch.
  EXPECT_EQ(caps->GetMaxPaperSize().cy, 7874);
  const auto papers = caps->GetPaperSizes();
  EXPECT_NE(std::find(papers.begin(), papers.end(), 23), papers.end());  // B6 fits
  // A5 is 148 x 210 mm, so its long side exceeds the 200 mm the device can reach.
  EXPECT_EQ(std::find(papers.begin(), papers.end(), 17), papers.end());  // A5 does not

  const auto defaults = manager->CreateDefaultSettings("test:0", kSane);
  EXPECT_EQ(defaults->GetColorMode(), SCM_Gray);
  EXPECT_EQ(defaults->GetFeederMode(), 0);
  EXPECT_EQ(defaults->GetPaperSize(), int(PaperSizeWholeArea));
}

TEST_F(CSaneTestDevice, ScansThreeGreyPagesAt150DpiFromTheGlass) {
  auto settings = SmallGreySettings(0);
  settings->GetPageSettings()->SetPauseMode(1);
  CFolderSink sink(3);
  CRun run;
  EXPECT_EQ(manager->Scan("test:0", kSane, SP_Scan, *settings, sink, &run), 3);
  ASSERT_EQ(sink.pages.size(), 3u);
  // The sink is asked after the third page too, and its refusal there is what ends the run at
  // three.
  EXPECT_EQ(sink.asked, (std::vector<int>{1, 2, 3}));
  for (const auto& page : sink.pages) {
    EXPECT_EQ(page->GetColorKind(), Image::CK_Gray);
    EXPECT_EQ(page->GetInfo()->GetHorizontalResolution(), 150);
    EXPECT_EQ(page->GetInfo()->GetVerticalResolution(), 150);
    // The device sets its area in whole millimetres (6 pixels at 150 dpi).
    EXPECT_NEAR(page->GetPixels().width(), 300, 6);
    EXPECT_NEAR(page->GetPixels().height(), 450, 6);
  }
  EXPECT_EQ(QDir(sink.folder).entryList(QDir::Files).size(), 3);
  EXPECT_EQ(run.log, (QStringList{"run", "end"}));
  EXPECT_EQ(run.items, 3);
  EXPECT_EQ(run.lastProgress, 100);
}

// A device that does not announce its page's length (SANE's test device as a hand scanner, 11 x 17 cm) gives the same
// page as one that does: the page is read through its own buffer instead of straight into memory reserved for it.
TEST_F(CSaneTestDevice, APageOfUnannouncedLengthIsReadWhole) {
  // SANE takes its configuration folder from the environment once per process: the device's options are written
  // into the suite's folder, and taken out again at the end.
  const QString conf = qEnvironmentVariable("SANE_CONFIG_DIR") + "/test.conf";
  // Runs on every way out, including the fatal assertion below. The manager is released before the
  // file is removed, so that the one created afterwards starts from the suite's configuration
  // without these options.
  const auto removed = qScopeGuard([&] {
    manager = nullptr;
    QFile::remove(conf);
    manager = Qel::CreateObject<IScanSupport>("Pellomar7Controller.ScanManager");
  });
  const auto scanWith = [&](const QByteArray& options) {
    manager = nullptr;  // the library reads its configuration again when it is next used
    QFile file(conf);
    // Opening for writing only truncates the file, so options from the previous call do not
    // linger.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write("test-picture \"Grid\"\n" + options) > 0);
    // Closing flushes the options to disk, which must happen before the new manager reads them.
    file.close();
    manager = Qel::CreateObject<IScanSupport>("Pellomar7Controller.ScanManager");
    auto settings = SmallGreySettings(0);
    settings->SetScanArea(Qel::CRect(0, 0, 4331, 6693));  // 110 x 170 mm
    CFolderSink sink;
    EXPECT_EQ(manager->Scan("test:0", kSane, SP_Scan, *settings, sink, nullptr), 1);
    // A failed scan yields a null image instead of an index past the end.
    return sink.pages.empty() ? QImage() : sink.pages[0]->GetPixels();
  };
  const QImage announced = scanWith("");
  const QImage unannounced = scanWith("hand-scanner true\n");
  // Two null images compare equal, so without this check two failed scans could pass the final
  // comparison.
  ASSERT_FALSE(unannounced.isNull());
  // The grid shows that the device took the options written for it.
  QImage solid(announced.size(), announced.format());
  // Filled with the first pixel's colour, this is what a page without a pattern would look like; a
  // page equal to it would make the comparison of the two scans say little.
  solid.fill(announced.pixelColor(0, 0));
  EXPECT_NE(announced, solid);
  // 110 mm at 150 dpi is 649.6 pixels and 170 mm is 1003.9.
  EXPECT_NEAR(unannounced.width(), 650, 1);
  EXPECT_NEAR(unannounced.height(), 1004, 1);
  EXPECT_EQ(unannounced, announced);
}

TEST_F(CSaneTestDevice, PreviewIsOneQuickPageOfTheWholeArea) {
  auto settings = SmallGreySettings(1);
  // The feeder, the 600 dpi, the small area and a sink wanting five pages all go against a
  // preview, so the checks below show that it overrides each of them.
  settings->SetResolution(600);
  CFolderSink sink(5);
  EXPECT_EQ(manager->Scan("test:0", kSane, SP_Preview, *settings, sink, nullptr), 1);
  ASSERT_EQ(sink.pages.size(), 1u);
  EXPECT_TRUE(sink.asked.empty());
  EXPECT_EQ(sink.pages[0]->GetInfo()->GetHorizontalResolution(), 50);
  // 200 mm at 50 dpi.
  EXPECT_NEAR(sink.pages[0]->GetPixels().width(), 394, 1);
  EXPECT_NEAR(sink.pages[0]->GetPixels().height(), 394, 1);
}

TEST_F(CSaneTestDevice, CancelAfterTheSecondFeederPageKeepsTheFirstTwo) {
  auto settings = SmallGreySettings(1);
  CFolderSink sink;
  // The callback watches the same sink that receives the pages, so the abort follows from pages
  // actually delivered. Cancelling is expected to return the count of 2, not to throw.
  CRun run(&sink, 2);
  EXPECT_EQ(manager->Scan("test:0", kSane, SP_Scan, *settings, sink, &run), 2);
  EXPECT_EQ(sink.pages.size(), 2u);
  EXPECT_EQ(QDir(sink.folder).entryList(QDir::Files).size(), 2);
  EXPECT_EQ(run.log, (QStringList{"run", "end"}));
  // The device is free again at once.
  CFolderSink next;
  EXPECT_EQ(manager->Scan("test:0", kSane, SP_Preview, *settings, next, nullptr), 1);
}

TEST_F(CSaneTestDevice, FeederScanEndsWhenTheFeederRunsEmpty) {
  auto settings = SmallGreySettings(1);
  settings->SetResolution(50);
  settings->SetColorMode(SCM_BlackWhite);
  CFolderSink sink;
  // SANE's test feeder holds ten sheets.
  EXPECT_EQ(manager->Scan("test:0", kSane, SP_Scan, *settings, sink, nullptr), 10);
  for (const auto& page : sink.pages) EXPECT_EQ(page->GetColorKind(), Image::CK_BlackWhite);
  // Unlike the glass scan with pause mode 1, this run takes its end from the empty feeder and does
  // not consult the sink.
  EXPECT_TRUE(sink.asked.empty());
}

TEST_F(CSaneTestDevice, SourcesOfOtherKindsAndUnknownNamesAreRefused) {
  CFolderSink sink;
  const auto settings = SmallGreySettings(0);
  // The device name is valid here, so a refusal can only come from the kind. The failure macro
  // does not stop the test, so the remaining kinds are still tried.
  for (int type : {int(SST_Isis), int(SST_Twain), int(SST_Wia)}) {
    try {
      manager->Scan("test:0", type, SP_Scan, *settings, sink, nullptr);
      ADD_FAILURE() << "kind " << type << " was accepted";
    } catch (const Qel::CError& e) {
      EXPECT_EQ(e.Key().Q(), "MSG_SCN_SOURCE_KIND_NOT_SUPPORTED");
    }
  }
  CRun run;
  try {
    manager->Scan("nothing:7", kSane, SP_Scan, *settings, sink, &run);
    ADD_FAILURE() << "an unknown source scanned";
  } catch (const Qel::CError& e) {
    EXPECT_FALSE(e.GetMessageText().Q().isEmpty());
  }
  // The end of the run is reported even when the source never opened.
  EXPECT_EQ(run.log, (QStringList{"run", "end"}));
  // The sink is shared by all the attempts above, so this also shows that the refused kinds
  // delivered no page.
  EXPECT_TRUE(sink.pages.empty());
}

int TiffCompression(const QString& path) {
  TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
  if (!tiff) return -1;
  // The library writes this tag through an untyped variable argument as 16 bits, so the variable
  // must have exactly this width.
  uint16_t compression = 0;
  TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression);
  TIFFClose(tiff);
  return compression;
}

TEST_F(CSaneTestDevice, PageFilesCarryTheCompressionOfTheSettings) {
  struct CCase {
    int mode;
    int compression;
    QStringList files;
    int tiffCompression;  // -1: not a TIFF
  };
  const std::vector<CCase> cases = {
      {SCM_BlackWhite, SCC_Group4, {"scan_0001.tif", "scan_0002.tif"}, COMPRESSION_CCITTFAX4},
      {SCM_BlackWhite, SCC_Group3, {"scan_0001.tif", "scan_0002.tif"}, COMPRESSION_CCITTFAX3},
      {SCM_Gray, SCC_Jpeg, {"scan_0001.jpg", "scan_0002.jpg"}, -1},
      {SCM_Gray, SCC_None, {"scan_0001.tif", "scan_0002.tif"}, COMPRESSION_NONE},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.files.first().toStdString() + " compression " + std::to_string(c.compression));
    auto settings = SmallGreySettings(0);
    settings->SetColorMode(c.mode);
    settings->SetCompression(c.compression);
    settings->GetPageSettings()->SetPauseMode(1);
    const QString folder = QvTest::NewTempDir();
    CPageFileSink sink(folder, *settings, 2);
    EXPECT_EQ(manager->Scan("test:0", kSane, SP_Scan, *settings, sink, nullptr), 2);
    // The listing is sorted by name, which makes it comparable with the expected order. Including
    // hidden files means a leftover hidden temporary file would fail the test as well.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), c.files);
    ASSERT_EQ(sink.Files().size(), 2);
    for (const QString& path : sink.Files()) {
      if (c.tiffCompression >= 0) {
        EXPECT_EQ(TiffCompression(path), c.tiffCompression);
      }
      // Reading the file back checks the resolution and colour kind stored in it, not just those
      // of the page in memory, and that pages are not gathered into one file.
      const auto images = Image::ReadImageFile(path);
      ASSERT_EQ(images.GetSize(), 1);
      EXPECT_EQ(images[0]->GetInfo()->GetHorizontalResolution(), 150);
      EXPECT_EQ(images[0]->GetColorKind(), c.mode == SCM_BlackWhite ? Image::CK_BlackWhite : Image::CK_Gray);
    }
  }
}

TEST(ScanSourceSettings, SurviveACopyAndKeepStoredValuesInRange) {
  // This test does not use the fixture and may run alone, so it registers the classes itself. In a
  // full run registration therefore happens more than once and has to tolerate that.
  RegisterScanClasses();
  auto settings = CreateScanSourceSettings();
  settings->SetResolution(300);
  settings->SetColorMode(SCM_Color);
  settings->SetPaperSize(PaperSizeCustom);
  settings->SetScanArea(Qel::CRect(10, 20, 3000, 4000));
  settings->SetCompression(SCC_Jpeg);
  settings->SetFeederMode(1);
  settings->GetBrightnessSettings()->SetMode(SBM_Manual);
  settings->GetBrightnessSettings()->SetValue(-250);
  settings->GetPageSettings()->SetDuplex(true);
  settings->GetPageSettings()->SetPauseMode(1);
  const auto copy = Qel::Duplicate(settings);
  // This compares serialized forms, so a field left out of serialization would go unnoticed on
  // both sides. The getter checks that follow read some values directly for that reason.
  EXPECT_TRUE(Qel::IsEqualBySerialization(*copy, *settings));
  EXPECT_EQ(copy->GetScanArea(), Qel::CRect(10, 20, 3000, 4000));
  EXPECT_EQ(copy->GetBrightnessSettings()->GetValue(), -250);
  EXPECT_TRUE(copy->GetPageSettings()->GetDuplex());
  // The brightness value is kept inside its scale.
  settings->GetBrightnessSettings()->SetValue(5000);
  // 5000 is lowered to the upper end, 1000, while the -250 used earlier lies inside the scale and
  // is kept as it is.
  EXPECT_EQ(settings->GetBrightnessSettings()->GetValue(), 1000);
}

}  // namespace

}  // namespace QV_FILE_NS
