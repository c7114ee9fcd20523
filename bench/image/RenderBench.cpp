// Drawing the visible part of a 300 dpi A4 page at 25 %, 100 % and 400 %, next to Qt's own scaled() of the
// same region: the view's rendering may cost at most 1.5 times the plain scaling.

#include "BenchReport.h"
#include "ImageServices.h"

#include <QGuiApplication>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

constexpr int kPageWidth = 2480, kPageHeight = 3508;  // A4 at 300 dpi
// A visible window of 1200 × 800 device pixels; at zoom z it shows (1200 / s) × (800 / s) image pixels.
constexpr int kViewWidth = 1200, kViewHeight = 800;

const QImage& PagePixels(QImage::Format format) {
  static std::map<QImage::Format, QImage> pages;
  QImage& page = pages[format];
  if (page.isNull()) {
    QImage colour(kPageWidth, kPageHeight, QImage::Format_RGB32);
    colour.fill(Qt::white);
    QPainter painter(&colour);
    for (int y = 100; y < kPageHeight - 100; y += 40)
      painter.fillRect(QRect(150, y, kPageWidth - 300, 3), QColor(30, 30, 90));
    painter.end();
    page = Image::CreateImage(format == QImage::Format_Mono
                                  ? colour.convertToFormat(format, Qt::ThresholdDither | Qt::MonoOnly)
                                  : colour.convertToFormat(format),
                              300, 300)
               ->GetPixels();
  }
  return page;
}

// Zoom as device pixels per layout unit of 1/72 inch; the image scale is zoom × 72 / 300 dpi.
Qel::rational ScaleOf(int zoomPercent) { return Qel::rational(int64_t(zoomPercent) * 72, 100 * 300); }

QRect VisiblePart(int zoomPercent) {
  const Qel::rational s = ScaleOf(zoomPercent);
  const int w = std::min(kPageWidth, int(Qel::RoundDiv(int64_t(kViewWidth) * s.Denominator(), s.Numerator())));
  const int h = std::min(kPageHeight, int(Qel::RoundDiv(int64_t(kViewHeight) * s.Denominator(), s.Numerator())));
  return QRect((kPageWidth - w) / 2, (kPageHeight - h) / 2, w, h);
}

// Each round renders the visible part as the view does and scales it with Qt's scaled(), each as often as a
// twentieth of a second takes; "ratio" is the median of the rounds' ratios, the view's time over the plain one's.
void ViewRenderingVersusPlainScaled(benchmark::State& state, QImage::Format format) {
  const int zoom = int(state.range(0));
  const QImage& page = PagePixels(format);
  const QRect part = VisiblePart(zoom);
  const QSize size(int(ScaleOf(zoom).Scale(part.width())), int(ScaleOf(zoom).Scale(part.height())));
  // The same filtering the view asks for: smooth where the picture is reduced, sharp pixels where it grows.
  const bool reduced = size.width() < part.width() || size.height() < part.height();
  const Qt::TransformationMode mode = reduced ? Qt::SmoothTransformation : Qt::FastTransformation;
  const auto plain = [&] { benchmark::DoNotOptimize(page.copy(part).scaled(size, Qt::IgnoreAspectRatio, mode)); };
  const auto view = [&] {
    benchmark::DoNotOptimize(Image::RenderImagePart(page, part, ScaleOf(zoom), ScaleOf(zoom), true));
  };
  const int repeats = QvBench::CInterleavedRatio::RepeatsFor(plain);
  QvBench::CInterleavedRatio ratio;
  for (auto _ : state) state.SetIterationTime(ratio.Time(plain, view, repeats) / repeats);
  ratio.SetCounters(state);
}

void Zooms(benchmark::internal::Benchmark* b) {
  b->Arg(25)->Arg(100)->Arg(400)->UseManualTime()->Iterations(9)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_CAPTURE(ViewRenderingVersusPlainScaled, colour, QImage::Format_RGB32)->Apply(Zooms);
BENCHMARK_CAPTURE(ViewRenderingVersusPlainScaled, grey, QImage::Format_Grayscale8)->Apply(Zooms);
BENCHMARK_CAPTURE(ViewRenderingVersusPlainScaled, blackwhite, QImage::Format_Mono)->Apply(Zooms);

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  QvBench::AddBuildContext();
  QvBench::CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatioCounters({{"ViewRenderingVersusPlainScaled", 1.5}});
  benchmark::Shutdown();
  return 0;
}
