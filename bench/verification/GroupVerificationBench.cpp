// Group verification of a large group: showing the first page of a group of 10,000 characters and turning to its
// next page costs at most 1.5 times what it costs for a group of 100 (time to the painted page of cells). The
// engine's verification data come from pages read as recognition stores them; the ratio is printed after the run.

#include "EngineObjects.h"
#include "EngineResults.h"
#include "EngineVerification.h"
#include "Verification/GroupVerificationView.h"
#include "Verification/VerificationSession.h"

#include "BenchReport.h"
#include "QelMessage.h"
#include "QelSetup.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

using namespace FormsController;

namespace {

constexpr int kCharactersPerDocument = 200;
// A window that holds a few dozen cells: even the small group has a next page within it.
constexpr int kWidth = 320, kHeight = 240;

class CNoHost : public IVerificationSessionCallback {
public:
  void OnCurrentGroupChanged(bool) override {}
};

// A batch whose documents hold one field of uncertain "1"s each, every character on its page, and the group view
// over the one group they make.
class CLargeGroup {
public:
  explicit CLargeGroup(int characters) {
    m_project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    m_project->CreateProject(m_folder.path(), "Bench", 0);
    Qel::CPtr<IDocumentTemplate> definition = m_project->GetDocumentDefinitions()->AddNew("Digits");
    Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
    auto* section =
        dynamic_cast<ISectionTemplate*>((nodes->GetCount() ? nodes->GetAt(0) : nodes->CreateNode(TNT_Section)).Get());
    const int64_t field = section->GetFields()->CreateNode(TNT_Text, "Digits")->GetId();
    Qel::CPtr<IBatch> batch = m_project->GetBatches()->AddNew("Large");
    const int perDocument = std::min(characters, kCharactersPerDocument);
    QImage page(12 * perDocument + 20, 40, QImage::Format_Grayscale8);
    page.fill(255);
    {
      QPainter painter(&page);
      painter.setFont(QFont("DejaVu Sans", 12));
      for (int i = 0; i < perDocument; ++i) painter.drawText(10 + 12 * i, 24, "1");
    }
    page.setDotsPerMeterX(11811);
    page.setDotsPerMeterY(11811);
    const QString file = QDir(m_folder.path()).filePath("digits.png");
    page.save(file);
    Qel::CArray<Qel::CUnicodeString> files;
    for (int done = 0; done < characters; done += perDocument) files.Add(file);
    Qel::CArray<Qel::CPtr<IPage>> pages;
    batch->AddImageFiles(files, &pages, nullptr, nullptr, 0);
    Qel::CArray<Qel::CPtr<IDocument>> documents;
    for (const Qel::CPtr<IPage>& p : pages) {
      Qel::CPtr<IDocument> document = p->GetDocument();
      document->SetTemplate(definition.Get(), 0, 0);
      CFieldReading reading{
          field, QString(perDocument, u'1'), FVT_Text, true, std::vector<int>(size_t(perDocument), 10), {}, {}, {}, {}};
      for (int i = 0; i < perDocument; ++i) reading.rects.push_back(QRect(10 + 12 * i, 10, 10, 16));
      StorePageReading(p.Get(), {reading}, 60);
      MarkDocumentsRecognized({document});
      documents.Add(document);
    }
    m_data = batch->CreateVerificationData(documents);
    m_session = std::make_unique<CVerificationSession>(m_data.Get(), &m_host);
    m_session->GoToNeighbourGroup(true);
    m_view = new CGroupVerificationView(m_session.get());
    m_window.resize(kWidth, kHeight);
    m_view->Create(&m_window);
    m_view->GetSafeHwnd()->setGeometry(0, 0, kWidth, kHeight);
    m_window.show();
    QCoreApplication::processEvents();
  }
  ~CLargeGroup() {
    if (m_view->IsWindow()) m_view->DestroyWindow();
    m_session->Close();
    m_session.reset();
    m_data = nullptr;
    m_project->CloseProject();
  }
  int GroupSize() const { return m_session->GetCurrentGroup() ? m_session->GetCurrentGroup()->GetObjectCount() : 0; }
  // The first page shown and painted, then the next one.
  double ShowAndTurn() {
    QImage target(kWidth, kHeight, QImage::Format_RGB32);
    const auto start = std::chrono::steady_clock::now();
    m_view->LoadCurrentGroup();
    m_view->GetSafeHwnd()->render(&target);
    m_view->OnCmdMsg(CGroupVerificationView::ID_NEXT_PAGE, Wex::CN_COMMAND, nullptr);
    m_view->GetSafeHwnd()->render(&target);
    benchmark::DoNotOptimize(target.bits());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

private:
  QTemporaryDir m_folder;
  Qel::CPtr<IProject> m_project;
  Qel::CPtr<IEngineVerificationSession> m_data;
  CNoHost m_host;
  std::unique_ptr<CVerificationSession> m_session;
  QWidget m_window;
  CGroupVerificationView* m_view = nullptr;
};

// Each iteration shows and turns a page of a group of 100 and one of 10,000 characters; the time is the larger
// group's, and "ratio" the median of the iterations' ratios of its time over the smaller one's.
void BM_GroupVerificationPaging(benchmark::State& state) {
  CLargeGroup small(100), large(10000);
  if (small.GroupSize() != 100 || large.GroupSize() != 10000) {
    state.SkipWithError("the engine did not make one group of the characters");
    return;
  }
  // The first showing cuts the images of its pages once; what is timed is showing them again.
  small.ShowAndTurn();
  large.ShowAndTurn();
  QvBench::CInterleavedRatio ratio;
  for (auto _ : state) {
    const double baseSeconds = small.ShowAndTurn();
    const double seconds = large.ShowAndTurn();
    ratio.Add(baseSeconds, seconds);
    state.SetIterationTime(seconds);
  }
  ratio.SetCounters(state);
  state.counters["group"] = large.GroupSize();
}

BENCHMARK(BM_GroupVerificationPaging)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Qel::AddResourcePrefix("Shell", QCoreApplication::applicationDirPath());
  QTemporaryDir settingsFolder;
  Qel::SetUserSettingsFile(QDir(settingsFolder.path()).filePath("user.ini"));
  FormsController::RegisterEngineClasses();
  benchmark::Initialize(&argc, argv);
  QvBench::AddBuildContext();
  QvBench::CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatioCounters({{"BM_GroupVerification", 1.5}});
  return 0;
}
