// The PDF reader the program draws pages with (Qt's PDF module, PDFium, in a process of its own) against Poppler's
// pdftoppm, the best reader at hand: both draw the same pages at 300 dpi, one page after another in one process, and
// hand the pixels over (into the memory the engine reads them from; into PPM files). Time and the reader process's
// peak resident memory, in interleaved rounds, on scanned pages and on pages of text and lines. And the import of a
// 100-page scanned PDF, drawn on the cores the machine has, against one pdftoppm drawing the same file.

#include "BenchReport.h"
#include "EngineObjects.h"
#include "PdfReaderProcess.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cmath>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace FormsController;

namespace {

constexpr int ReaderBenchPages = 12;
constexpr int ImportBenchPages = 100;
constexpr int ReaderBenchDpi = 300;

QTemporaryDir& ReaderScratch() {
  static QTemporaryDir dir;
  return dir;
}

// An A4 page scanned at 300 dpi in grey: ruled lines and blocks of "text", shifted per page.
QImage ScannedPage(int seed) {
  QImage page(2480, 3508, QImage::Format_Grayscale8);
  page.fill(255);
  QPainter scan(&page);
  for (int y = 300 + seed * 7 % 120; y < 3200; y += 130) {
    scan.fillRect(QRect(250, y, 1980, 4), QColor(20, 20, 20));
    for (int x = 260; x < 2200; x += 90) scan.fillRect(QRect(x, y - 60, 60, 40), QColor(60, 60, 60));
  }
  return page;
}

// A PDF as a scanner writes one: each page one grey JPEG picture of the whole A4 page at 300 dpi.
QString ScannedPagesPdf(const QString& name, int pages) {
  const QString file = QDir(ReaderScratch().path()).filePath(name);
  std::vector<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", {}};
  QByteArray kids;
  for (int i = 0; i < pages; ++i) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ScannedPage(i).save(&buffer, "JPG", 85);
    const int page = int(objects.size()) + 1;
    kids += QByteArray::number(page) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.2 841.92] /Resources << /XObject << /Scan " +
                      QByteArray::number(page + 1) + " 0 R >> >> /Contents " + QByteArray::number(page + 2) +
                      " 0 R >>");
    objects.push_back(
        "<< /Type /XObject /Subtype /Image /Width 2480 /Height 3508 /ColorSpace /DeviceGray "
        "/BitsPerComponent 8 /Filter /DCTDecode /Length " +
        QByteArray::number(jpeg.size()) + " >>\nstream\n" + jpeg + "\nendstream");
    const QByteArray content = "q 595.2 0 0 841.92 0 0 cm /Scan Do Q";
    objects.push_back("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  objects[1] = "<< /Type /Pages /Count " + QByteArray::number(pages) + " /Kids [" + kids + "] >>";
  QByteArray pdf("%PDF-1.4\n");
  std::vector<qsizetype> offsets;
  for (const QByteArray& body : objects) {
    offsets.push_back(pdf.size());
    pdf += QByteArray::number(qsizetype(offsets.size())) + " 0 obj\n" + body + "\nendobj\n";
  }
  const qsizetype xref = pdf.size();
  pdf += "xref\n0 " + QByteArray::number(qsizetype(offsets.size()) + 1) + "\n0000000000 65535 f \n";
  for (qsizetype at : offsets) pdf += QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
  pdf += "trailer\n<< /Size " + QByteArray::number(qsizetype(offsets.size()) + 1) + " /Root 1 0 R >>\nstartxref\n" +
         QByteArray::number(xref) + "\n%%EOF\n";
  QFile out(file);
  out.open(QIODevice::WriteOnly);
  out.write(pdf);
  return file;
}

QString ScannedPagesPdf() {
  static const QString path = ScannedPagesPdf("scanned.pdf", ReaderBenchPages);
  return path;
}

// A4 pages of text, ruled lines and coloured boxes, as a form or a letter made by a program.
QString VectorPagesPdf() {
  static const QString path = [] {
    const QString file = QDir(ReaderScratch().path()).filePath("vector.pdf");
    QPdfWriter writer(file);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    QFont font = painter.font();
    font.setPointSize(9);
    painter.setFont(font);
    for (int i = 0; i < ReaderBenchPages; ++i) {
      if (i > 0) writer.newPage();
      for (int line = 0; line < 60; ++line) {
        painter.drawText(QPointF(40, 40 + line * 12),
                         QStringLiteral("Line %1 of page %2: the quick brown fox jumps over the lazy dog, 0123456789")
                             .arg(line)
                             .arg(i + 1));
        painter.drawLine(QPointF(40, 43 + line * 12), QPointF(550, 43 + line * 12));
      }
      for (int box = 0; box < 20; ++box)
        painter.fillRect(QRectF(40 + box * 25, 780, 20, 20), QColor((box * 40) % 256, 120, (i * 30) % 256));
    }
    return file;
  }();
  return path;
}

struct CReaderRun {
  double seconds = 0;
  double peakMB = 0;
};

// The program's reader, a fresh one: opened on the file's bytes, every page drawn and handed over.
CReaderRun RunNewReader(const QString& path, int pages, benchmark::State& state) {
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  const QByteArray data = file.readAll();
  QElapsedTimer timer;
  timer.start();
  CPdfReaderProcess reader(qint64(4) * 1024 * 1024 * 1024, 600);
  const CPdfReaderProcess::COpened opened = reader.Open(path, data, {}, 5000);
  if (opened.pageCount != pages) state.SkipWithError("the reader did not open every page");
  for (int page = 0; page < opened.pageCount; ++page) {
    const QSizeF points = opened.pages[size_t(page)];
    const QSize size(int(std::ceil(points.width() * ReaderBenchDpi / 72.0)),
                     int(std::ceil(points.height() * ReaderBenchDpi / 72.0)));
    const QImage image = reader.Draw(page, ReaderBenchDpi, size);
    benchmark::DoNotOptimize(image.constBits());
  }
  CReaderRun run;
  run.peakMB = double(reader.PeakResidentBytes()) / (1024 * 1024);
  run.seconds = double(timer.nsecsElapsed()) / 1e9;
  return run;
}

// Poppler's pdftoppm drawing the same pages to PPM files; its peak resident size from the kernel's account of it.
CReaderRun RunPoppler(const QString& path, int pages, benchmark::State& state) {
  static const QString program = QStandardPaths::findExecutable("pdftoppm");
  CReaderRun run;
  if (program.isEmpty()) {
    state.SkipWithError("pdftoppm (poppler-utils) is not installed");
    return run;
  }
  const QString out = QDir(ReaderScratch().path()).filePath("ppm");
  QDir(out).removeRecursively();
  QDir().mkpath(out);
  const QByteArray file = QFile::encodeName(program), source = QFile::encodeName(path),
                   prefix = QFile::encodeName(out + "/page"), dpi = QByteArray::number(ReaderBenchDpi);
  char* const arguments[] = {const_cast<char*>(file.constData()),   const_cast<char*>("-r"),
                             const_cast<char*>(dpi.constData()),    const_cast<char*>(source.constData()),
                             const_cast<char*>(prefix.constData()), nullptr};
  QElapsedTimer timer;
  timer.start();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execv(file.constData(), arguments);
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {}
  run.seconds = double(timer.nsecsElapsed()) / 1e9;
  run.peakMB = double(usage.ru_maxrss) / 1024;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || QDir(out).entryList(QDir::Files).size() != pages)
    state.SkipWithError("pdftoppm did not draw every page");
  QDir(out).removeRecursively();
  return run;
}

// Rounds of Poppler, then the reader: each round's time and peak memory as the reader's over Poppler's.
void CompareReaders(benchmark::State& state, const QString& path) {
  QvBench::CInterleavedRatio time, peak;
  double newSeconds = 0, oldSeconds = 0, newPeak = 0, oldPeak = 0;
  for (auto _ : state) {
    const CReaderRun older = RunPoppler(path, ReaderBenchPages, state);
    const CReaderRun newer = RunNewReader(path, ReaderBenchPages, state);
    time.Add(older.seconds, newer.seconds);
    peak.Add(older.peakMB, newer.peakMB);
    oldSeconds += older.seconds;
    newSeconds += newer.seconds;
    oldPeak = std::max(oldPeak, older.peakMB);
    newPeak = std::max(newPeak, newer.peakMB);
  }
  state.counters["new_s"] = newSeconds / double(state.iterations());
  state.counters["poppler_s"] = oldSeconds / double(state.iterations());
  state.counters["new_peak_mb"] = newPeak;
  state.counters["poppler_peak_mb"] = oldPeak;
  time.SetCounters(state, "time_vs_poppler");
  peak.SetCounters(state, "peak_vs_poppler");
}

void BM_PdfReaderScannedPagesVersusPoppler(benchmark::State& state) { CompareReaders(state, ScannedPagesPdf()); }
BENCHMARK(BM_PdfReaderScannedPagesVersusPoppler)->Unit(benchmark::kSecond)->Iterations(5);

void BM_PdfReaderVectorPagesVersusPoppler(benchmark::State& state) { CompareReaders(state, VectorPagesPdf()); }
BENCHMARK(BM_PdfReaderVectorPagesVersusPoppler)->Unit(benchmark::kSecond)->Iterations(5);

// A 100-page scanned PDF added to a batch (drawn on every core, stored as images of their own with their previews)
// against one pdftoppm drawing its pages.
void BM_PdfImport100ScannedPagesVersusPoppler(benchmark::State& state) {
  static const QString pdf = ScannedPagesPdf("scanned-100.pdf", ImportBenchPages);
  QvBench::CInterleavedRatio ratio;
  static int run = 0;
  for (auto _ : state) {
    const CReaderRun poppler = RunPoppler(pdf, ImportBenchPages, state);
    Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(QDir(ReaderScratch().path()).filePath("projects"), QString("pdf-%1").arg(run++), 0);
    Qel::CPtr<IBatch> batch = workspace->GetBatches()->AddNew("Batch");
    QElapsedTimer timer;
    timer.start();
    batch->AddImageFiles({pdf}, nullptr, nullptr, nullptr, 0);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (batch->GetPageCount() != ImportBenchPages) state.SkipWithError("the import did not take every page");
    workspace->CloseProject();
    ratio.Add(poppler.seconds, seconds);
  }
  ratio.SetCounters(state, "time_vs_poppler");
}
BENCHMARK(BM_PdfImport100ScannedPagesVersusPoppler)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace
