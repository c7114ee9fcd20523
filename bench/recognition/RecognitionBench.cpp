// Recognition on all cores against one worker's rate, with Tesseract's own threads off and on; one field against
// Tesseract alone on the same crop; analysing a page against one low-resolution word pass of it; reading an analysed
// page by its kept registration against placing it by its words again.

#include "BenchReport.h"
#include "Languages.h"
#include "PageAnalysis.h"
#include "PageRecognition.h"
#include "QelMessage.h"
#include "RecognitionPool.h"
#include "RecognitionTestForms.h"
#include "TextRecognizer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <memory>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <thread>

using namespace Recognition;

namespace {

// Four different filled pages at 300 dpi, in grey as a scanner gives them, turned and shifted.
const std::vector<QImage>& Pages() {
  static const std::vector<QImage> pages = [] {
    const std::vector<QvTest::CFilling> fillings = QvTest::DeliveryNoteFillings();
    const QvTest::CPlacement placements[] = {
        {300, QPointF(2, 3), 0.5}, {300, QPointF(-3, 1), -1}, {300, QPointF(1, -2), 1}, {300, QPointF(-1, -1), 0}};
    std::vector<QImage> list;
    for (int i = 0; i < 4; ++i)
      list.push_back(QvTest::DrawPage(QvTest::DeliveryNote(), &fillings[i % 2], placements[i])
                         .convertToFormat(QImage::Format_Grayscale8));
    return list;
  }();
  return pages;
}

const std::vector<CPageFingerprint>& Templates() {
  static const std::vector<CPageFingerprint> templates = [] {
    CTextRecognizer recognizer;
    return std::vector<CPageFingerprint>{
        MakeFingerprint(QvTest::DrawPage(QvTest::DeliveryNote(), nullptr, {300, {}, 0}), recognizer),
        MakeFingerprint(QvTest::DrawPage(QvTest::ExpenseClaim(), nullptr, {300, {}, 0}), recognizer)};
  }();
  return templates;
}

// A page as the engine processes it: matched, registered, and every block read.
void ProcessPage(int page, CTextRecognizer& recognizer) {
  static const std::vector<CBlockRequest> blocks = QvTest::FormBlocks(QvTest::DeliveryNote(), 300);
  const std::vector<const CPageFingerprint*> templates{&Templates()[0], &Templates()[1]};
  const QImage& image = Pages()[page % Pages().size()];
  const CPageMatch match = AnalyzePage(image, templates, recognizer);
  if (!match.IsMatched()) throw std::runtime_error("a benchmark page was not matched");
  benchmark::DoNotOptimize(RecognizeBlocks(image, match.templateToPage, blocks, recognizer));
}

// Pages per minute of `pages` pages on the pool, whose workers have loaded their recognisers.
double PagesPerMinute(CRecognitionPool& pool, int pages) {
  QElapsedTimer timer;
  timer.start();
  pool.Run(pages, ProcessPage);
  return pages * 60e9 / double(timer.nsecsElapsed());
}

void RecognitionThroughput64Pages(benchmark::State& state) {
  Pages();
  Templates();
  const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
  CRecognitionPool one(1), all(cores);
  // Each worker has loaded its recogniser.
  one.Run(1, ProcessPage);
  all.Run(cores, ProcessPage);
  // Each round one worker, then all cores: pages per minute on all cores against cores times one worker's rate.
  QvBench::CInterleavedRatio efficiency;
  double oneWorker = 0, allCores = 0;
  for (auto _ : state) {
    const double oneRate = PagesPerMinute(one, 8);
    const double allRate = PagesPerMinute(all, 64);
    oneWorker += oneRate / double(state.max_iterations);
    allCores += allRate / double(state.max_iterations);
    efficiency.AddRatio(allRate / (cores * oneRate));
  }
  double threadsOn = 0;
  {
    // One page per worker is enough to see it; 64 would take many minutes.
    CTextRecognizerOptions options;
    options.tesseractThreads = true;
    CRecognitionPool pool(cores, options);
    pool.Run(cores, ProcessPage);
    threadsOn = PagesPerMinute(pool, cores);
  }
  state.counters["cores"] = cores;
  state.counters["one_worker_pages_per_min"] = oneWorker;
  state.counters["all_cores_pages_per_min"] = allCores;
  // At least 0.9.
  efficiency.SetCounters(state, "parallel_efficiency");
  state.counters["tesseract_threads_on_pages_per_min"] = threadsOn;
  state.counters["tesseract_threads_on_efficiency"] = threadsOn / (cores * oneWorker);
}
BENCHMARK(RecognitionThroughput64Pages)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

void RecognitionFieldOverhead(benchmark::State& state) {
  const QImage& page = Pages()[3];
  CBlockRequest block = QvTest::FormBlocks(QvTest::DeliveryNote(), 300)[0];
  // Where the field lies on this page (shifted by −1, −1 mm), so that both read the same crop.
  const QTransform onPage = QTransform::fromTranslate(-300 / 25.4, -300 / 25.4);
  const QRect crop = onPage.mapRect(block.rect).toAlignedRect();
  const QImage cropped = page.copy(crop);
  CTextRecognizer ours;
  tesseract::TessBaseAPI plain;
  plain.SetVariable("debug_file", "/dev/null");
  plain.Init(FormsController::FindTessdataFolder().Q().toUtf8().constData(), "eng", tesseract::OEM_LSTM_ONLY);
  omp_set_max_active_levels(0);
  // Both with their language data loaded before timing starts.
  RecognizeBlocks(page, onPage, {block}, ours);
  double oursTotal = 0, plainTotal = 0;
  QvBench::CInterleavedRatio ratio;
  QString read;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    const std::vector<CBlockResult> results = RecognizeBlocks(page, onPage, {block}, ours);
    const double oursNs = double(timer.nsecsElapsed());
    oursTotal += oursNs;
    read = results[0].text.text;
    timer.restart();
    plain.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    plain.SetImage(cropped.constBits(), cropped.width(), cropped.height(), 1, int(cropped.bytesPerLine()));
    plain.SetSourceResolution(300);
    std::unique_ptr<char[]> text(plain.GetUTF8Text());
    benchmark::DoNotOptimize(text.get());
    plainTotal += double(timer.nsecsElapsed());
    ratio.Add(double(timer.nsecsElapsed()), oursNs);
  }
  plain.End();
  state.counters["field_ms"] = oursTotal / 1e6 / double(state.iterations());
  state.counters["tesseract_ms"] = plainTotal / 1e6 / double(state.iterations());
  // At most 1.5.
  ratio.SetCounters(state, "overhead_ratio");
  state.SetLabel(read.toStdString());
}
BENCHMARK(RecognitionFieldOverhead)->Unit(benchmark::kMillisecond)->Iterations(50);

void RecognitionAnalysis(benchmark::State& state) {
  const QImage& page = Pages()[1];
  const std::vector<const CPageFingerprint*> templates{&Templates()[0], &Templates()[1]};
  CTextRecognizer recognizer;
  const CAnalysisOptions options;
  // The word pass alone, as Tesseract does it on the page at the pass's resolution.
  const double factor = double(options.wordPassDpi) / 300;
  QImage low = page.scaled(int(page.width() * factor), int(page.height() * factor), Qt::IgnoreAspectRatio,
                           Qt::SmoothTransformation)
                   .convertToFormat(QImage::Format_Grayscale8);
  tesseract::TessBaseAPI plain;
  plain.SetVariable("debug_file", "/dev/null");
  plain.Init(FormsController::FindTessdataFolder().Q().toUtf8().constData(), "eng", tesseract::OEM_LSTM_ONLY);
  omp_set_max_active_levels(0);
  AnalyzePage(page, templates, recognizer);
  double analysisTotal = 0, passTotal = 0;
  QvBench::CInterleavedRatio ratio;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    benchmark::DoNotOptimize(AnalyzePage(page, templates, recognizer));
    const double analysisNs = double(timer.nsecsElapsed());
    analysisTotal += analysisNs;
    timer.restart();
    plain.SetPageSegMode(tesseract::PSM_SPARSE_TEXT);
    plain.SetImage(low.constBits(), low.width(), low.height(), 1, int(low.bytesPerLine()));
    plain.SetSourceResolution(options.wordPassDpi);
    plain.Recognize(nullptr);
    std::unique_ptr<tesseract::ResultIterator> words(plain.GetIterator());
    benchmark::DoNotOptimize(words.get());
    passTotal += double(timer.nsecsElapsed());
    ratio.Add(double(timer.nsecsElapsed()), analysisNs);
  }
  plain.End();
  state.counters["analysis_ms"] = analysisTotal / 1e6 / double(state.iterations());
  state.counters["word_pass_ms"] = passTotal / 1e6 / double(state.iterations());
  // At most 1.5.
  ratio.SetCounters(state, "analysis_ratio");
}
BENCHMARK(RecognitionAnalysis)->Unit(benchmark::kMillisecond)->Iterations(10);

// Reading a page analysis matched before: placed by the registration analysis stored with it, against placing it by
// its words once more, as recognition did before the registration was kept.
void RecognitionReadingAnalysedPage(benchmark::State& state) {
  const QImage& page = Pages()[1];
  const CPageFingerprint& print = Templates()[0];
  const std::vector<CBlockRequest> blocks = QvTest::FormBlocks(QvTest::DeliveryNote(), 300);
  CTextRecognizer recognizer;
  const CPageMatch analysed = AnalyzePage(page, {&print}, recognizer);
  if (!analysed.IsMatched()) throw std::runtime_error("the benchmark page was not matched");
  const QByteArray registration = analysed.SerializeRegistration(print);
  RecognizeBlocks(page, analysed.templateToPage, blocks, recognizer);
  double keptTotal = 0, againTotal = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    const CPageMatch kept = CPageMatch::DeserializeRegistration(registration, print);
    benchmark::DoNotOptimize(RecognizeBlocks(page, kept.templateToPage, blocks, recognizer));
    keptTotal += double(timer.nsecsElapsed());
    timer.restart();
    const CPageMatch again = AnalyzePage(page, {&print}, recognizer);
    benchmark::DoNotOptimize(RecognizeBlocks(page, again.templateToPage, blocks, recognizer));
    againTotal += double(timer.nsecsElapsed());
  }
  state.counters["read_with_registration_ms"] = keptTotal / 1e6 / double(state.iterations());
  state.counters["read_with_word_pass_ms"] = againTotal / 1e6 / double(state.iterations());
  // The share of a page's reading that the kept registration saves.
  state.counters["registration_saving"] = 1.0 - keptTotal / againTotal;
}
BENCHMARK(RecognitionReadingAnalysedPage)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  // The program's texts, as the program has them: a field's data type words its errors from them.
  Qel::AddResourcePrefix("Shell", QCoreApplication::applicationDirPath());
  benchmark::Initialize(&argc, argv);
  QvBench::AddBuildContext();
  QvBench::CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintFloorCounter("RecognitionThroughput", "parallel_efficiency", 0.9);
  reporter.PrintRatioCounters({{"RecognitionFieldOverhead", 1.5}, {"RecognitionAnalysis", 1.5}});
  reporter.PrintFloorCounter("RecognitionConfidence", "wrong_flagged", 0.95);
  reporter.PrintCeilingCounter("RecognitionConfidence", "right_flagged", 0.05);
  reporter.PrintFloorCounter("RecognitionConfidence", "accuracy_over_tesseract", 0.0);
  benchmark::Shutdown();
  return 0;
}
