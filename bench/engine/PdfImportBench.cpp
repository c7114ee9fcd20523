// Adding a PDF of 20 scanned pages against adding the same pages as 20 TIFF files: the PDF's pages are drawn and
// kept as one multi-page TIFF, which may cost at most twice the plain files.

#include "BenchReport.h"
#include "EngineObjects.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace FormsController;

namespace {

// Times the import of one 20-page PDF against the same pages as 20 TIFF files. The inputs are made
// once, on first use, in a temporary folder that also holds the projects. Each round then imports
// the TIFFs and the PDF into new projects of their own, and the two times go into an interleaved
// ratio and into mean seconds per round.
constexpr int PdfBenchPages = 20;

QTemporaryDir& PdfScratch() {
  static QTemporaryDir dir;
  return dir;
}

// A scanned A4 page at 300 dpi in grey: ruled lines and blocks of "text", shifted per page.
QImage ScannedPage(int seed) {
  QImage image(2480, 3508, QImage::Format_Grayscale8);
  image.fill(255);
  QPainter painter(&image);
  for (int y = 300 + seed * 7; y < 3200; y += 130) {
    painter.fillRect(QRect(250, y, 1980, 4), QColor(20, 20, 20));
    for (int x = 260; x < 2200; x += 90) painter.fillRect(QRect(x, y - 60, 60, 40), QColor(60, 60, 60));
  }
  return image;
}

struct CPdfBenchFiles {
  Qel::CArray<Qel::CUnicodeString> tiffs;
  Qel::CArray<Qel::CUnicodeString> pdf;
};

const CPdfBenchFiles& PdfBenchFiles() {
  static const CPdfBenchFiles files = [] {
    CPdfBenchFiles made;
    const QDir folder(PdfScratch().path());
    QPdfWriter writer(folder.filePath("pages.pdf"));
    writer.setResolution(300);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // Without margins, the writer's width and height span the whole sheet, so the drawing below
    // fills the page. Layout is set before the painter starts the first page.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    for (int i = 0; i < PdfBenchPages; ++i) {
      const QImage page = ScannedPage(i);
      const QString tiff = folder.filePath(QString("page-%1.tif").arg(i, 2, 10, QChar('0')));
      QImage stored = page;
      // 11811 dots per metre is 300 dpi (300 / 0.0254), the resolution the page size assumes.
      stored.setDotsPerMeterX(11811);
      stored.setDotsPerMeterY(11811);
      stored.save(tiff, "TIFF");
      made.tiffs.Add(tiff);
      // The painter has already begun page one; a break before it too would give 21 pages and fail
      // the page count check.
      if (i > 0) writer.newPage();
      painter.drawImage(QRect(0, 0, writer.width(), writer.height()), page);
    }
    // Finishes writing the PDF, so that it is complete before an import reads it.
    painter.end();
    made.pdf.Add(folder.filePath("pages.pdf"));
    return made;
  }();
  return files;
}

double ImportSeconds(const Qel::CArray<Qel::CUnicodeString>& files, const QString& name, int expectedPages,
                     benchmark::State& state) {
  // Shared by both kinds of import, so project names never repeat within a run: tiff-0, pdf-1,
  // tiff-2.
  static int run = 0;
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  workspace->CreateProject(QDir(PdfScratch().path()).filePath("projects"), QString("%1-%2").arg(name).arg(run++), 0);
  Qel::CPtr<IBatch> batch = workspace->GetBatches()->AddNew("Batch");
  QElapsedTimer timer;
  // Only adding the files is timed; creating and closing the project stay outside.
  timer.start();
  batch->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
  const double seconds = double(timer.nsecsElapsed()) / 1e9;
  if (batch->GetPageCount() != expectedPages) state.SkipWithError("the import did not take every page");
  workspace->CloseProject();
  return seconds;
}

// Both alternated within one run, so that both see the same machine.
void BM_PdfImport20PagesVersus20Tiff(benchmark::State& state) {
  const CPdfBenchFiles& files = PdfBenchFiles();
  QvBench::CInterleavedRatio ratio;
  double pdfTotal = 0, tiffTotal = 0;
  for (auto _ : state) {
    const double tiffSeconds = ImportSeconds(files.tiffs, "tiff", PdfBenchPages, state);
    const double pdfSeconds = ImportSeconds(files.pdf, "pdf", PdfBenchPages, state);
    tiffTotal += tiffSeconds;
    pdfTotal += pdfSeconds;
    // The TIFF time goes first as the base: 2 s for TIFF and 3 s for PDF count as 1.5.
    ratio.Add(tiffSeconds, pdfSeconds);
  }
  state.counters["tiff_s"] = tiffTotal / double(state.iterations());
  state.counters["pdf_s"] = pdfTotal / double(state.iterations());
  ratio.SetCounters(state);
}
BENCHMARK(BM_PdfImport20PagesVersus20Tiff)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace
