// A 300 dpi A4 page in a 1200 × 800 box view at 100 %, in black-and-white mode (/0, the view's default) and in
// colour (/1): scrolling by 10 pixels renders only the strip that came in and copies the rest from the page's
// cache. Its paint may cost at most a tenth of a full repaint, in which the page's whole visible part is
// rendered again. Both paint the view's client area as its WM_PAINT does; Qt's compositing of the widget tree,
// the same for both, is left out.

#include "BoxViews/Pages/BasePage.h"
#include "BoxViews/Views/BoxView.h"

#include "BenchReport.h"
#include "ImageServices.h"
#include "QelSetup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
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

class CBenchView : public CBoxView {
public:
  using CBoxView::CBoxView;
  ~CBenchView() override { RemoveAllPages(); }
  int GetPageIndex(const Qel::CPtr<Qel::IObject>&) const override { return 0; }
};

double Seconds(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) * 1e-9; }

// What the view's WM_PAINT does for its whole client area, into a picture of the window.
void Repaint(CBoxView& view, QImage& target) {
  QPainter painter(&target);
  Wex::CDC dc(&painter);
  const Qel::CPoint origin = view.GetScrollPosition();
  dc.SetViewportOrg(-origin.x, -origin.y);
  dc.IntersectClipRect(view.ClientToContent(view.GetClientRect()));
  view.PaintContent(&dc);
}

void BoxViewScroll(benchmark::State& state) {
  CBoxViewSettings settings("Shell\\BoxViewBench", Qel::rational(1));
  settings.SetBWImageMode(state.range(0) == 0);
  CBenchView view(&settings);
  view.Create(nullptr);
  view.GetSafeHwnd()->resize(kViewWidth, kViewHeight);
  auto page = std::make_unique<CBenchPage>(&view);
  CBenchPage* shown = page.get();
  view.InsertPage(std::move(page));
  view.UpdateLayout();
  view.SetScrollOffset(Qel::CPoint(0, 300));
  QImage target(kViewWidth, kViewHeight, QImage::Format_RGB32);
  Repaint(view, target);

  double scrollTime = 0, fullTime = 0, idleTime = 0;
  int step = 10;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    view.SetScrollOffset(view.GetScrollPosition() + Qel::CPoint(0, step), false);
    Repaint(view, target);
    scrollTime += Seconds(timer);
    step = -step;

    state.PauseTiming();
    timer.restart();
    Repaint(view, target);
    idleTime += Seconds(timer);
    shown->DropImageCache();
    timer.restart();
    Repaint(view, target);
    fullTime += Seconds(timer);
    state.ResumeTiming();
  }
  state.counters["ratio"] = fullTime > 0 ? scrollTime / fullTime : 0;
  state.counters["scroll_ms"] = 1000 * scrollTime / double(state.iterations());
  state.counters["idle_ms"] = 1000 * idleTime / double(state.iterations());
  state.counters["full_ms"] = 1000 * fullTime / double(state.iterations());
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
