// The batch thumbnail pane on real project batches. First paint: showing a batch and painting its visible
// thumbnails costs at most 1.5 times as much for 1,000 pages as for 10 (only the visible documents are loaded
// and only visible pictures made). Memory: the peak of the heap in use while scrolling a batch of 1,000 pages from
// end to end is at most 1.5 times that for 100 pages (the picture cache is bounded by three screens). Each
// iteration measures both sizes; the counters are the ratios.

#include "Explorer/Items/ThumbnailView.h"
#include "Explorer/Base/BatchEditor.h"
#include "Explorer/Base/ExplorerFrame.h"

#include "BenchReport.h"
#include "QelMessage.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <malloc.h>

using namespace FormsController;

namespace {

class CBenchFrame : public CExplorerFrame, public IBatchEditor {
public:
  explicit CBenchFrame(IBatch* batch) : CExplorerFrame(batch) {}
  Wex::HWND CreateView(int) override { return nullptr; }
  CViewLayoutNode* GetLayoutRoot() override { return nullptr; }
  void OpenDocument(IDocument*, IPage*) override {}
};

// One project with batches of 1, 10 and 100 documents of 10 pages each.
class CBatches {
public:
  CBatches() {
    RegisterEngineClasses();
    m_project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    m_project->CreateProject(m_folder.path(), "Bench", 0);
    Qel::CArray<Qel::CUnicodeString> files;
    for (int i = 0; i < 10; ++i) {
      QImage page(1240, 1754, QImage::Format_RGB32);
      page.fill(Qt::white);
      QPainter painter(&page);
      painter.setFont(QFont("Arial", 40));
      for (int line = 0; line < 30; ++line)
        painter.drawText(100, 150 + line * 50,
                         QStringLiteral("Page %1 line %2 of the benchmark text").arg(i).arg(line));
      painter.end();
      const QString path = QDir(m_folder.path()).filePath(QStringLiteral("p%1.png").arg(i));
      page.save(path);
      files.Add(path);
    }
    for (int documents : {1, 10, 100}) {
      Qel::CPtr<IBatch> batch = m_project->GetBatches()->AddNew(QString::number(documents * 10));
      for (int d = 0; d < documents; ++d) {
        batch->AddImageFiles({files[0]}, nullptr, nullptr, nullptr, 0);
        Qel::CPtr<IDocument> document = batch->GetDocuments()->GetAt(d);
        batch->AddImageFiles(Qel::CArray<Qel::CUnicodeString>(files.begin() + 1, files.end()), nullptr, nullptr,
                             document.Get(), 0);
      }
      m_batches[documents * 10] = batch;
    }
  }
  ~CBatches() {
    m_batches.clear();
    m_project->CloseProject();
  }
  IBatch* Get(int pages) { return m_batches[pages].Get(); }

private:
  QTemporaryDir m_folder;
  Qel::CPtr<IProject> m_project;
  std::map<int, Qel::CPtr<IBatch>> m_batches;
};

// Made before the runs and dropped before the application ends (the project closes through its database).
std::unique_ptr<CBatches> g_batches;
CBatches& Batches() { return *g_batches; }

struct CPane {
  explicit CPane(IBatch* batch) {
    frame = new CBenchFrame(batch);
    frame->SetDeleteOnDestroy(true);
    frame->Wex::CWindow::Create(nullptr, Qel::CRect(0, 0, 900, 800), {}, 0);
    view = new CThumbnailView(batch, frame);
    view->SetInputWaitingProbe([] { return true; });
    view->Create(frame);
    view->MoveWindow(0, 0, 900, 800);
    view->SetInputWaitingProbe([] { return false; });
  }
  ~CPane() { frame->DestroyWindow(); }
  CBenchFrame* frame;
  CThumbnailView* view;
};

// Shows the batch and paints its visible thumbnails with their pictures made.
double FirstPaint(IBatch* batch, QImage& target) {
  const auto start = std::chrono::steady_clock::now();
  {
    CPane pane(batch);
    pane.view->LoadImagesInRect(pane.view->GetVisibleContentRect());
    QPainter painter(&target);
    pane.view->PaintTo(painter, target.rect());
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void ThumbnailFirstPaint(benchmark::State& state) {
  IBatch* small = Batches().Get(10);
  IBatch* large = Batches().Get(1000);
  QImage target(900, 800, QImage::Format_RGB32);
  QvBench::CInterleavedRatio ratio;
  for (auto _ : state) {
    const double baseSeconds = FirstPaint(small, target);
    const double seconds = FirstPaint(large, target);
    ratio.Add(baseSeconds, seconds);
    state.SetIterationTime(seconds);
  }
  ratio.SetCounters(state, "first_paint_ratio");
}

size_t HeapInUse() { return mallinfo2().uordblks; }

// The peak of the heap in use, over what was in use before the pane, while it scrolls from the top to the end
// loading at idle time and painting each screen.
double ScrollPeak(IBatch* batch) {
  malloc_trim(0);
  const size_t before = HeapInUse();
  size_t peak = before;
  {
    CPane pane(batch);
    QImage target(900, 800, QImage::Format_RGB32);
    QPainter painter(&target);
    for (;;) {
      pane.view->OnIdleLoad();
      pane.view->PaintTo(painter, target.rect());
      peak = std::max(peak, HeapInUse());
      const int y = pane.view->GetScrollPosition().y;
      if (!pane.view->Scroll(0, pane.view->GetClientRect().Height(), false)) break;
      if (pane.view->GetScrollPosition().y == y) break;
    }
    pane.view->OnIdleLoad();
    peak = std::max(peak, HeapInUse());
  }
  return double(peak - std::min(peak, before));
}

void ThumbnailScrollMemory(benchmark::State& state) {
  IBatch* small = Batches().Get(100);
  IBatch* large = Batches().Get(1000);
  QvBench::CInterleavedRatio ratio;
  double smallPeak = 0, largePeak = 0;
  for (auto _ : state) {
    smallPeak = ScrollPeak(small);
    largePeak = ScrollPeak(large);
    ratio.Add(smallPeak, largePeak);
  }
  ratio.SetCounters(state, "memory_ratio");
  state.counters["peak_kb_100"] = smallPeak / 1024;
  state.counters["peak_kb_1000"] = largePeak / 1024;
}

BENCHMARK(ThumbnailFirstPaint)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(ThumbnailScrollMemory)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Qel::AddResourcePrefix("Shell", QCoreApplication::applicationDirPath());
  benchmark::Initialize(&argc, argv);
  QvBench::AddBuildContext();
  QvBench::CRatioReporter reporter;
  g_batches = std::make_unique<CBatches>();
  benchmark::RunSpecifiedBenchmarks(&reporter);
  g_batches.reset();
  reporter.PrintRatioCounters({{"ThumbnailFirstPaint", 1.5}, {"ThumbnailScrollMemory", 1.5}});
  benchmark::Shutdown();
  return 0;
}
