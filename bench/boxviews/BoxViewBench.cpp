// A 300 dpi A4 page in a shown 1200 × 800 box view at 100 %, in black-and-white mode (/0, the view's default) and
// in colour (/1). Scrolling by 10 pixels moves what the window shows (Qt copies the pixels in the window's backing
// store) and paints only the strip that came in, rendered into the page's cache; a full repaint renders the page's
// whole visible part again. Both go through the window as a user's scroll and repaint do. "ratio" compares what
// the view itself does: for the scroll, moving the position and the pixels and painting the strip; for the full
// repaint, its paint. Qt's paint of the scroll bar that moved and its flush, the same for both, are left out of
// the ratio and shown with them in scroll_total_ms and full_total_ms. The scroll may cost at most a tenth.
// Cost is processor time of the whole process: Qt spreads the smooth scaling of a large part over its thread
// pool, so on a machine with many idle cores a full repaint's wall time hides most of its work while a strip of
// ten rows stays on one thread. The wall-time ratio is shown beside it as wall_share (not held to the limit).

#include "BoxViews/Common/BasePage.h"
#include "BoxViews/Common/BoxView.h"

#include "BenchReport.h"
#include "ImageServices.h"
#include "QelSetup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <cstdio>
#include <ctime>
#include <benchmark/benchmark.h>

namespace {

constexpr int kPageWidth = 2480, kPageHeight = 3508;  // A4 at 300 dpi
constexpr int kViewWidth = 1200, kViewHeight = 800;

const Qel::CPtr<Image::IImageDocument>& PageImage() {
  static Qel::CPtr<Image::IImageDocument> document;
  if (!document) {
    QImage colour(kPageWidth, kPageHeight, QImage::Format_RGB32);
    colour.fill(Qt::white);
    QPainter painter(&colour);
    for (int y = 100; y < kPageHeight - 100; y += 40)
      painter.fillRect(QRect(150, y, kPageWidth - 300, 3), QColor(30, 30, 90));
    painter.end();
    const Qel::CPtr<Image::IImage> image = Image::CreateImage(colour, 300, 300);
    document = Image::CreateImageDocument(image);
  }
  return document;
}

class CBenchPage : public CPage {
public:
  explicit CBenchPage(CBoxView* view) : CPage(view) { Refresh(); }
  Qel::CPtr<Qel::IObject> GetObject() const override { return PageImage(); }
  Qel::CPtr<Image::IImageDocument> GetImage() const override { return PageImage(); }
};

double Seconds(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) * 1e-9; }

// Processor time of all the process's threads so far.
double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Times the view's paints: from the paint event reaching the window to the end of its content (the overlay is
// the last thing the view draws).
class CPaintTimer : public QObject {
public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++paints;
      timer.start();
      cpuStart = CpuSeconds();
    }
    return false;
  }
  void Painted() {
    if (timer.isValid()) {
      painting += Seconds(timer);
      cpuPainting += CpuSeconds() - cpuStart;
    }
    timer.invalidate();
  }
  int paints = 0;
  double painting = 0, cpuPainting = 0, cpuStart = 0;
  QElapsedTimer timer;
};

class CBenchView : public CBoxView {
public:
  CBenchView(CBoxViewSettings* settings, CPaintTimer& timer) : CBoxView(settings), m_timer(timer) {}
  ~CBenchView() override { RemoveAllPages(); }
  int GetPageIndex(const Qel::CPtr<Qel::IObject>&) const override { return 0; }
  void DrawOverlay(Wex::HDC) override { m_timer.Painted(); }

private:
  CPaintTimer& m_timer;
};

// Lets Qt paint what is dirty, as the event loop does after a scroll or an invalidation.
void PaintPending(CPaintTimer& timer) {
  const int before = timer.paints;
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  if (timer.paints == before) std::fprintf(stderr, "box view bench: the window was not repainted\n");
}

void BoxViewScroll(benchmark::State& state) {
  CBoxViewSettings settings("Shell\\BoxViewBench", Qel::rational(1));
  settings.SetBWImageMode(state.range(0) == 0);
  CPaintTimer paintTimer;
  CBenchView view(&settings, paintTimer);
  view.Create(nullptr);
  QWidget* widget = view.GetSafeHwnd();
  widget->resize(kViewWidth, kViewHeight);
  widget->installEventFilter(&paintTimer);
  auto page = std::make_unique<CBenchPage>(&view);
  CBenchPage* shown = page.get();
  view.InsertPage(std::move(page));
  widget->show();
  view.UpdateLayout();
  view.SetScrollOffset(Qel::CPoint(0, 300));
  PaintPending(paintTimer);

  double scrollTime = 0, fullTime = 0, scrollTotal = 0, fullTotal = 0;
  QvBench::CInterleavedRatio ratio;
  int step = 10;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    paintTimer.painting = paintTimer.cpuPainting = 0;
    const double cpuBefore = CpuSeconds();
    view.SetScrollOffset(view.GetScrollPosition() + Qel::CPoint(0, step));
    const double moving = Seconds(timer), movingCpu = CpuSeconds() - cpuBefore;
    PaintPending(paintTimer);
    scrollTotal += Seconds(timer);
    scrollTime += moving + paintTimer.painting;
    const double scrollCpu = movingCpu + paintTimer.cpuPainting;
    step = -step;

    state.PauseTiming();
    shown->DropImageCache();
    timer.restart();
    paintTimer.painting = paintTimer.cpuPainting = 0;
    view.Invalidate();
    PaintPending(paintTimer);
    fullTotal += Seconds(timer);
    fullTime += paintTimer.painting;
    ratio.Add(paintTimer.cpuPainting, scrollCpu);
    state.ResumeTiming();
  }
  const double n = double(state.iterations());
  ratio.SetCounters(state);
  state.counters["wall_share"] = fullTime > 0 ? scrollTime / fullTime : 0;
  state.counters["scroll_ms"] = 1000 * scrollTime / n;
  state.counters["full_ms"] = 1000 * fullTime / n;
  state.counters["scroll_total_ms"] = 1000 * scrollTotal / n;
  state.counters["full_total_ms"] = 1000 * fullTotal / n;
  widget->removeEventFilter(&paintTimer);
  view.DestroyWindow();
}

BENCHMARK(BoxViewScroll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The view keeps its zoom in the settings; a benchmark run must not touch the user's.
  qputenv("XDG_CONFIG_HOME", QByteArray("/tmp/quorvant-boxview-bench"));
  QApplication app(argc, argv);
  if (!Qel::IsRegisteredClassName("Image.Region")) Image::RegisterImageClasses();
  benchmark::Initialize(&argc, argv);
  QvBench::AddBuildContext();
  QvBench::CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatioCounters({{"BoxViewScroll", 0.1}});
  benchmark::Shutdown();
  return 0;
}
