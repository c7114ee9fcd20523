// The PDF reader the program draws pages with (Qt's PDF module, PDFium, in a process of its own) against the reader
// it had before (Poppler), measured as Poppler's own program pdftoppm: both draw the same pages at 300 dpi, one page
// after another in one process, and hand the pixels over (through the socket to the engine; into PPM files). Time
// and the reader process's peak resident memory, alternately, on scanned pages and on pages of text and lines.

#include "PdfReaderProcess.h"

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

using namespace FormsController;

namespace {

constexpr int ReaderBenchPages = 12;
constexpr int ReaderBenchDpi = 300;

QTemporaryDir& ReaderScratch() {
  static QTemporaryDir dir;
  return dir;
}

// A4 pages scanned in grey: each one picture of the whole page.
QString ScannedPagesPdf() {
  static const QString path = [] {
    const QString file = QDir(ReaderScratch().path()).filePath("scanned.pdf");
    QPdfWriter writer(file);
    writer.setResolution(300);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    for (int i = 0; i < ReaderBenchPages; ++i) {
      QImage page(2480, 3508, QImage::Format_Grayscale8);
      page.fill(255);
      QPainter scan(&page);
      for (int y = 300 + i * 7; y < 3200; y += 130) {
        scan.fillRect(QRect(250, y, 1980, 4), QColor(20, 20, 20));
        for (int x = 260; x < 2200; x += 90) scan.fillRect(QRect(x, y - 60, 60, 40), QColor(60, 60, 60));
      }
      scan.end();
      if (i > 0) writer.newPage();
      painter.drawImage(QRect(0, 0, writer.width(), writer.height()), page);
    }
    return file;
  }();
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

// The program's reader: opened on the file's bytes, every page drawn and handed over.
CReaderRun RunNewReader(const QString& path, benchmark::State& state) {
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  const QByteArray data = file.readAll();
  QElapsedTimer timer;
  timer.start();
  CPdfReaderProcess reader(path, qint64(4) * 1024 * 1024 * 1024, 600, {});
  const CPdfReaderProcess::COpened opened = reader.Open(data, {}, 5000);
  if (opened.pageCount != ReaderBenchPages) state.SkipWithError("the reader did not open every page");
  for (int page = 0; page < opened.pageCount; ++page) {
    const QSizeF points = opened.pages[size_t(page)];
    const QSize size(int(std::ceil(points.width() * ReaderBenchDpi / 72.0)),
                     int(std::ceil(points.height() * ReaderBenchDpi / 72.0)));
    benchmark::DoNotOptimize(reader.Draw(page, ReaderBenchDpi, size).constBits());
  }
  CReaderRun run;
  run.peakMB = double(reader.PeakResidentBytes()) / (1024 * 1024);
  run.seconds = double(timer.nsecsElapsed()) / 1e9;
  return run;
}

// Poppler's pdftoppm drawing the same pages to PPM files; its peak resident size from the kernel's account of it.
CReaderRun RunPoppler(const QString& path, benchmark::State& state) {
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
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || QDir(out).entryList(QDir::Files).size() != ReaderBenchPages)
    state.SkipWithError("pdftoppm did not draw every page");
  return run;
}

void CompareReaders(benchmark::State& state, const QString& path) {
  double newSeconds = 0, oldSeconds = 0, newPeak = 0, oldPeak = 0;
  for (auto _ : state) {
    const CReaderRun older = RunPoppler(path, state);
    const CReaderRun newer = RunNewReader(path, state);
    oldSeconds += older.seconds;
    newSeconds += newer.seconds;
    oldPeak = std::max(oldPeak, older.peakMB);
    newPeak = std::max(newPeak, newer.peakMB);
  }
  state.counters["new_s"] = newSeconds / double(state.iterations());
  state.counters["poppler_s"] = oldSeconds / double(state.iterations());
  state.counters["new_peak_mb"] = newPeak;
  state.counters["poppler_peak_mb"] = oldPeak;
  state.counters["ratio"] = newSeconds / oldSeconds;
}

void BM_PdfReaderScannedPagesVersusPoppler(benchmark::State& state) { CompareReaders(state, ScannedPagesPdf()); }
BENCHMARK(BM_PdfReaderScannedPagesVersusPoppler)->Unit(benchmark::kSecond)->Iterations(3);

void BM_PdfReaderVectorPagesVersusPoppler(benchmark::State& state) { CompareReaders(state, VectorPagesPdf()); }
BENCHMARK(BM_PdfReaderVectorPagesVersusPoppler)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace
