#include "BatchScanSink.h"
#include "TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace ScanManager;
using FormsController::IBatch;
using FormsController::IDocument;
using FormsController::IPage;

namespace {

// Stops the run once the sink holds the given number of pages.
class CStopAfter : public FormsController::IBatchProcessCallback {
public:
  CStopAfter(const CBatchScanSink& sink, int pages) : m_sink(sink), m_pages(pages) {}
  bool IsAborted(Qel::IObject*) override { return m_sink.Pages().GetSize() >= m_pages; }
  void OnItemStarted(Qel::IObject*, const Qel::CUnicodeString&, int, int) override {}
  void OnRunStarted(Qel::IObject*) override {}
  void OnRunFinished(Qel::IObject*) override {}
  void OnItemFinished(Qel::IObject*) override {}
  void OnItemSkipped(Qel::IObject*) override {}
  void OnObjectCreated(Qel::IObject*, Qel::IObject*, int) override {}
  void SetItemProgress(Qel::IObject*, int) override {}
  void ReportPageMessage(IPage*, const Qel::CUnicodeString&) override {}
  bool ReportError(Qel::IObject*, const Qel::CException&) override { return true; }
  int ShowMessage(Qel::IObject*, QWidget*, const Qel::CUnicodeString&, const Qel::CUnicodeString&, unsigned) override {
    return 0;
  }
  void SetUncancellableText(const Qel::CUnicodeString&) override {}

private:
  const CBatchScanSink& m_sink;
  int m_pages;
};

// SANE's test device (our configuration folder names only it) scanning into a batch of a project file.
class CScanIntoBatch : public testing::Test {
protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(QvTest::UseSaneTestDevice());
    RegisterScanClasses();
    FormsController::RegisterEngineClasses();
  }
  void SetUp() override {
    manager = Qel::CreateObject<IScanSupport>("Pellomar7Controller.ScanManager");
    workspace = Qel::CreateObject<FormsController::IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(QvTest::NewTempDir(), "Scans", 0);
    batch = workspace->GetBatches()->AddNew("Morning post");
  }
  void TearDown() override { workspace->CloseProject(); }

  // Whatever a crash right now would keep: the project as read again from its file.
  Qel::CPtr<IBatch> Reopened() {
    const QString path = workspace->GetPath();
    workspace->CloseProject();
    workspace->OpenProject(path);
    return workspace->GetBatches()->GetAt(0);
  }

  static Qel::CPtr<IScanSourceSettings> GreyAt150(int feeder) {
    Qel::CPtr<IScanSourceSettings> settings = CreateScanSourceSettings();
    settings->SetResolution(150);
    settings->SetColorMode(SCM_Gray);
    settings->SetPaperSize(PaperSizeCustom);
    settings->SetScanArea(Qel::CRect(0, 0, 2000, 3000));
    settings->SetFeederMode(feeder);
    return settings;
  }

  Qel::CPtr<IScanSupport> manager;
  Qel::CPtr<FormsController::IProject> workspace;
  Qel::CPtr<IBatch> batch;
};

TEST_F(CScanIntoBatch, ThreeGreyPagesFromTheGlassGoIntoOneDocument) {
  auto settings = GreyAt150(0);
  settings->GetPageSettings()->SetPauseMode(1);
  Qel::CPtr<IDocument> target = batch->GetDocuments()->AddNew("Letter");
  CBatchScanSink sink(batch, *settings, target, 3);
  EXPECT_EQ(manager->Scan("test:0", SST_Sane, SP_Scan, *settings, sink, nullptr), 3);
  EXPECT_EQ(sink.Pages().GetSize(), 3);

  Qel::CPtr<IBatch> stored = Reopened();
  ASSERT_EQ(stored->GetDocuments()->GetCount(), 1);
  Qel::CPtr<IDocument> letter = stored->GetDocuments()->GetAt(0);
  EXPECT_EQ(letter->GetName().Q(), "Letter");
  ASSERT_EQ(letter->GetPages()->GetCount(), 3);
  for (int i = 0; i < 3; ++i) {
    const QImage image = letter->GetPages()->GetAt(i)->GetImage();
    EXPECT_TRUE(image.isGrayscale());
    // The device sets its area in whole millimetres (6 pixels at 150 dpi).
    EXPECT_NEAR(image.width(), 300, 6);
    EXPECT_NEAR(image.height(), 450, 6);
    EXPECT_NEAR(image.dotsPerMeterX() * 0.0254, 150, 1);
  }
}

TEST_F(CScanIntoBatch, CancelAfterTheSecondFeederPageKeepsPagesOneAndTwo) {
  auto settings = GreyAt150(1);
  CBatchScanSink sink(batch, *settings);
  CStopAfter stop(sink, 2);
  EXPECT_EQ(manager->Scan("test:0", SST_Sane, SP_Scan, *settings, sink, &stop), 2);

  Qel::CPtr<IBatch> stored = Reopened();
  ASSERT_EQ(stored->GetDocuments()->GetCount(), 2);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(stored->GetDocuments()->GetAt(i)->GetPages()->GetCount(), 1);
}

}  // namespace

}  // namespace QV_FILE_NS
