// A 300 dpi A4 page shown through the zoomable view at 25 %, 100 % and 400 %: the view paints the part of the
// page its 1200 × 800 window shows, next to Qt's own scaled() of the same region. The view may cost at most
// 1.5 times the plain scaling.

#include "Tools/ScaledView.h"
#include "Tools/FormTools.h"

#include "BenchReport.h"
#include "ImageServices.h"
#include "QelSetup.h"

#include <QApplication>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

constexpr int kPageWidth = 2480, kPageHeight = 3508;  // A4 at 300 dpi
constexpr int kViewWidth = 1200, kViewHeight = 800;

const Qel::CPtr<Image::IImage>& Page() {
  static Qel::CPtr<Image::IImage> page;
  if (!page) {
    QImage colour(kPageWidth, kPageHeight, QImage::Format_RGB32);
    colour.fill(Qt::white);
    QPainter painter(&colour);
    for (int y = 100; y < kPageHeight - 100; y += 40)
      painter.fillRect(QRect(150, y, kPageWidth - 300, 3), QColor(30, 30, 90));
    painter.end();
    page = Image::CreateImage(colour, 300, 300);
  }
  return page;
}

// The page in layout units, painted at the view's zoom; one layout unit is one device pixel at zoom 1.
class CPageView : public CScaledView {
  WEX_DECLARE_MESSAGE_MAP()
public:
  Qel::CSize GetContentSize() override { return {kPageWidth * 72 / 300, kPageHeight * 72 / 300}; }
  Qel::rational CalcDeviceScale() override { return GetZoom(); }
  Wex::LRESULT OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
    Wex::CPaintDC dc(this);
    Qel::CRect visible = GetClientRect();
    ClientRectToContent(visible);
    // Content pixels to image pixels: × 300 / (72 × zoom).
    const Qel::rational toImage = Qel::rational(300, 72) / GetDeviceScale();
    const Qel::CRect region(int(toImage.Scale(visible.left)), int(toImage.Scale(visible.top)),
                            int(toImage.Scale(visible.right)), int(toImage.Scale(visible.bottom)));
    DrawImageRegion(&dc, Page(), region, GetDeviceScale().Numerator(), GetDeviceScale().Denominator());
    return 0;
  }
};

WEX_MESSAGE_MAP(CPageView, CScaledView, {Wex::MapMessage(Wex::WM_PAINT, &CPageView::OnPaint)})

std::unique_ptr<CPageView> CentredView(int zoomPercent) {
  Qel::WriteSetupText(Qel::STT_User, "Shell\\FormLayout", "ScaledViewScale", Qel::rational(zoomPercent, 100).ToText());
  auto view = std::make_unique<CPageView>();
  view->Create(nullptr, Qel::CRect(0, 0, kViewWidth, kViewHeight), {}, 0);
  view->OnIdleUpdate();
  const Qel::CSize total = view->GetScrollSize();
  view->SetScrollOffset(Qel::CPoint((total.cx - kViewWidth) / 2, (total.cy - kViewHeight) / 2), false);
  return view;
}

// Each round paints the view and scales the same region with Qt's scaled(), each as often as a twentieth of a second
// takes; "ratio" is the median of the rounds' ratios, the view's time over the plain one's.
void ViewPaintingVersusPlainScaled(benchmark::State& state) {
  const int zoom = int(state.range(0));
  const std::unique_ptr<CPageView> view = CentredView(zoom);
  QImage target(kViewWidth, kViewHeight, QImage::Format_RGB32);
  const QImage& page = Page()->GetPixels();
  const Qel::rational s(int64_t(zoom) * 72, 100 * 300);
  const int w = std::min(kPageWidth, int(Qel::RoundDiv(int64_t(kViewWidth) * s.Denominator(), s.Numerator())));
  const int h = std::min(kPageHeight, int(Qel::RoundDiv(int64_t(kViewHeight) * s.Denominator(), s.Numerator())));
  const QRect part((kPageWidth - w) / 2, (kPageHeight - h) / 2, w, h);
  const QSize size(int(s.Scale(part.width())), int(s.Scale(part.height())));
  const Qt::TransformationMode mode = size.width() < part.width() ? Qt::SmoothTransformation : Qt::FastTransformation;
  const auto plain = [&] { benchmark::DoNotOptimize(page.copy(part).scaled(size, Qt::IgnoreAspectRatio, mode)); };
  const auto painting = [&] {
    view->GetSafeHwnd()->render(&target);
    benchmark::DoNotOptimize(target.bits());
  };
  const int repeats = QvBench::CInterleavedRatio::RepeatsFor(plain);
  QvBench::CInterleavedRatio ratio;
  for (auto _ : state) state.SetIterationTime(ratio.Time(plain, painting, repeats) / repeats);
  ratio.SetCounters(state);
  view->DestroyWindow();
}

BENCHMARK(ViewPaintingVersusPlainScaled)
    ->Arg(25)
    ->Arg(100)
    ->Arg(400)
    ->UseManualTime()
    ->Iterations(9)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The view keeps its zoom in the settings; a benchmark run must not touch the user's.
  qputenv("XDG_CONFIG_HOME", QByteArray("/tmp/quorvant-zoom-bench"));
  QApplication app(argc, argv);
  if (!Qel::IsRegisteredClassName("Image.Region")) Image::RegisterImageClasses();
  benchmark::Initialize(&argc, argv);
  QvBench::AddBuildContext();
  QvBench::CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatioCounters({{"ViewPaintingVersusPlainScaled", 1.5}});
  benchmark::Shutdown();
  return 0;
}
