// Opening a large project against a small one (documents, definitions), import speed against plain decoding,
// moving many documents.

#include "BenchReport.h"
#include "EngineObjects.h"
#include "PagePreview.h"
#include "QelMessage.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QFile>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <functional>
#include <tiffio.h>
#include <vector>

using namespace FormsController;

namespace {

QTemporaryDir& Scratch() {
  static QTemporaryDir dir;
  return dir;
}

// A project with one batch of the given number of one-page documents, filled straight through SQL so that
// building it does not take one durable transaction per document.
QString MakeProject(int documents) {
  const QString folder = QDir(Scratch().path()).filePath(QString("open-%1").arg(documents));
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  workspace->CreateProject(folder, "Bench", 0);
  Qel::CPtr<IBatch> batch = workspace->GetBatches()->AddNew("Batch");
  const QString imagePath = QDir(Scratch().path()).filePath("page.png");
  QImage(64, 64, QImage::Format_RGB32).save(imagePath);
  batch->AddImageFiles({imagePath}, nullptr, nullptr, nullptr, 0);
  const QString path = workspace->GetPath();
  const qlonglong batchId = batch->GetId();
  workspace->CloseProject();
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fill");
    db.setDatabaseName(path);
    db.open();
    db.transaction();
    QSqlQuery doc(db), page(db);
    doc.prepare("INSERT INTO qv_documents (batch_id, position, name) VALUES (?, ?, ?)");
    page.prepare(
        "INSERT INTO qv_pages (document_id, position, name, image_id, frame, width, height) VALUES (?, 1, ?, 1, 0, 64, "
        "64)");
    for (int i = 1; i < documents; ++i) {
      doc.addBindValue(batchId);
      doc.addBindValue(i + 1);
      doc.addBindValue(QString("Document %1").arg(i));
      doc.exec();
      page.addBindValue(doc.lastInsertId());
      page.addBindValue(QString("Page %1").arg(i));
      page.exec();
    }
    db.commit();
    db.close();
  }
  QSqlDatabase::removeDatabase("fill");
  return path;
}

double OpenMilliseconds(IProject* workspace, const QString& path) {
  QElapsedTimer timer;
  timer.start();
  workspace->OpenProject(path);
  benchmark::DoNotOptimize(workspace->GetBatches()->GetAt(0)->GetDocumentCount());
  const double ms = double(timer.nsecsElapsed()) / 1e6;
  workspace->CloseProject();
  return ms;
}

void BM_OpenProject100Versus10000(benchmark::State& state) {
  static const QString small = MakeProject(100);
  static const QString large = MakeProject(10000);
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  QvBench::CInterleavedRatio ratio;
  double smallTotal = 0, largeTotal = 0;
  for (auto _ : state) {
    const double smallMs = OpenMilliseconds(workspace.Get(), small);
    const double largeMs = OpenMilliseconds(workspace.Get(), large);
    smallTotal += smallMs;
    largeTotal += largeMs;
    ratio.Add(smallMs, largeMs);
  }
  state.counters["open_100_ms"] = smallTotal / double(state.iterations());
  state.counters["open_10000_ms"] = largeTotal / double(state.iterations());
  // The limit is 3: documents are read when a batch is looked into, not when the project opens.
  ratio.SetCounters(state);
}
BENCHMARK(BM_OpenProject100Versus10000)->Unit(benchmark::kMillisecond)->Iterations(20);

// A project with definitions of 10 sections of 50 fields each, the first made through the engine and the others
// copied from it straight through SQL.
QString MakeDefinitionsProject(int definitions) {
  const QString folder = QDir(Scratch().path()).filePath(QString("definitions-%1").arg(definitions));
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  workspace->CreateProject(folder, "Bench", 0);
  Qel::CPtr<IDocumentTemplate> first = workspace->GetDocumentDefinitions()->AddNew("Definition 0");
  for (int s = 0; s < 10; ++s) first->GetTemplateNodes()->CreateNode(TNT_Section, QString("Section%1").arg(s));
  const QString path = workspace->GetPath();
  const qlonglong firstId = first->GetId();
  workspace->CloseProject();
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fill-definitions");
    db.setDatabaseName(path);
    db.open();
    db.transaction();
    QSqlQuery named(db), definition(db), section(db), field(db), item(db), sections(db);
    named.prepare("INSERT INTO qv_named (list, name, identity, position) VALUES (0, ?, ?, ?)");
    definition.prepare(
        "INSERT INTO qv_definitions (id, version, published_version, pending_version, disabled, flagged, "
        "form_root_type) VALUES (?, 1, 0, 0, 0, 0, 2)");
    section.prepare(
        "INSERT INTO qv_template_nodes (definition_id, parent_id, node_type, name, position, min_count, "
        "max_count, flags, data_type) VALUES (?, NULL, 7, ?, ?, 1, 1, 0, 0)");
    field.prepare(
        "INSERT INTO qv_template_nodes (definition_id, parent_id, node_type, name, position, min_count, "
        "max_count, flags, data_type) VALUES (?, ?, 0, ?, ?, 1, 1, 0, 0)");
    item.prepare(
        "INSERT INTO qv_form_items (definition_id, item_type, section_id, min_count, max_count, position) "
        "VALUES (?, 0, ?, 1, 1, ?)");
    std::vector<qlonglong> ids{firstId};
    for (int d = 1; d < definitions; ++d) {
      named.addBindValue(QString("Definition %1").arg(d));
      named.addBindValue(QString("00000000-0000-0000-0000-%1").arg(d, 12, 10, QChar('0')));
      named.addBindValue(d + 1);
      named.exec();
      ids.push_back(named.lastInsertId().toLongLong());
      definition.addBindValue(ids.back());
      definition.exec();
    }
    for (size_t d = 0; d < ids.size(); ++d) {
      for (int s = 0; s < 10; ++s) {
        qlonglong sectionId = 0;
        if (d == 0) {
          sections.exec(QString("SELECT id FROM qv_template_nodes WHERE definition_id = %1 AND position = %2")
                            .arg(firstId)
                            .arg(s));
          sections.next();
          sectionId = sections.value(0).toLongLong();
        } else {
          section.addBindValue(ids[d]);
          section.addBindValue(QString("Section%1").arg(s));
          section.addBindValue(s);
          section.exec();
          sectionId = section.lastInsertId().toLongLong();
          item.addBindValue(ids[d]);
          item.addBindValue(sectionId);
          item.addBindValue(s);
          item.exec();
        }
        for (int f = 0; f < 50; ++f) {
          field.addBindValue(ids[d]);
          field.addBindValue(sectionId);
          field.addBindValue(QString("Field%1_%2").arg(s).arg(f));
          field.addBindValue(f);
          field.exec();
        }
      }
    }
    db.commit();
    db.close();
  }
  QSqlDatabase::removeDatabase("fill-definitions");
  return path;
}

double OpenDefinitionsMilliseconds(IProject* workspace, const QString& path) {
  QElapsedTimer timer;
  timer.start();
  workspace->OpenProject(path);
  Qel::CPtr<IDocumentTemplatesDB> definitions = workspace->GetDocumentDefinitions();
  benchmark::DoNotOptimize(definitions->GetAt(definitions->GetCount() - 1)->GetName());
  const double ms = double(timer.nsecsElapsed()) / 1e6;
  workspace->CloseProject();
  return ms;
}

void BM_OpenDefinitions200Versus1(benchmark::State& state) {
  static const QString small = MakeDefinitionsProject(1);
  static const QString large = MakeDefinitionsProject(200);
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  // The large project's content is really there: one of its definitions has its 10 × 50 nodes.
  workspace->OpenProject(large);
  Qel::CPtr<ITemplateNodes> sections = workspace->GetDocumentDefinitions()->GetAt(199)->GetTemplateNodes();
  if (sections->GetCount() != 10 || sections->GetAt(9)->GetChildNodes()->GetCount() != 50)
    state.SkipWithError("the large project was not filled");
  workspace->CloseProject();
  QvBench::CInterleavedRatio ratio;
  double smallTotal = 0, largeTotal = 0;
  for (auto _ : state) {
    const double smallMs = OpenDefinitionsMilliseconds(workspace.Get(), small);
    const double largeMs = OpenDefinitionsMilliseconds(workspace.Get(), large);
    smallTotal += smallMs;
    largeTotal += largeMs;
    ratio.Add(smallMs, largeMs);
  }
  state.counters["open_1_ms"] = smallTotal / double(state.iterations());
  state.counters["open_200_ms"] = largeTotal / double(state.iterations());
  // The limit is 2: a definition reads its sections and fields when first asked, not when the project opens.
  ratio.SetCounters(state);
}
BENCHMARK(BM_OpenDefinitions200Versus1)->Unit(benchmark::kMillisecond)->Iterations(20);

// ---- import against decoding, one format at a time

Qel::CArray<Qel::CUnicodeString> MakeFiles(const QString& kind, int count,
                                           const std::function<QString(const QString&, int)>& write) {
  Qel::CArray<Qel::CUnicodeString> names;
  const QString folder = QDir(Scratch().path()).filePath(kind);
  QDir().mkpath(folder);
  for (int i = 0; i < count; ++i) names.Add(write(folder, i));
  return names;
}

// A form-like page: ruled lines over paper, shifted a little per page so that no two files are alike.
QImage FormPage(int width, int height, int seed, QImage::Format format) {
  QImage image(width, height, format);
  image.fill(Qt::white);
  for (int y = height / 11 + seed % 50; y < height * 10 / 11; y += height / 27)
    for (int x = width / 10; x < width * 9 / 10; ++x) image.setPixel(x, y, qRgb(0, 0, 0));
  return image;
}

QString WriteG4(const QString& path, int width, int height, int seed) {
  TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
  TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 300.0f);
  TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 300.0f);
  std::vector<uchar> line(size_t((width + 7) / 8));
  for (int y = 0; y < height; ++y) {
    std::fill(line.begin(), line.end(), 0);
    const bool ruled = (y + seed) % 120 < 3;
    const bool text = (y + seed) % 120 > 40 && (y + seed) % 120 < 70;
    for (size_t b = line.size() / 10; b < line.size() * 9 / 10; ++b)
      line[b] = ruled ? 0xff : text ? uchar(0x5a ^ (b * 7 + size_t(y))) : 0;
    TIFFWriteScanline(tiff, line.data(), uint32_t(y), 0);
  }
  TIFFClose(tiff);
  return path;
}

const Qel::CArray<Qel::CUnicodeString>& PngFiles() {
  static const auto files = MakeFiles("png", 500, [](const QString& folder, int i) {
    const QString path = QDir(folder).filePath(QString("page-%1.png").arg(i, 3, 10, QChar('0')));
    FormPage(850, 1100, i, QImage::Format_Grayscale8).save(path);
    return path;
  });
  return files;
}

const Qel::CArray<Qel::CUnicodeString>& JpegFiles() {
  static const auto files = MakeFiles("jpeg", 100, [](const QString& folder, int i) {
    const QString path = QDir(folder).filePath(QString("page-%1.jpg").arg(i, 3, 10, QChar('0')));
    FormPage(1700, 2200, i, QImage::Format_RGB32).save(path, "JPEG", 85);
    return path;
  });
  return files;
}

// A4 at 300 dpi, bilevel: what a production scanner delivers, 400 pages in one import call.
const Qel::CArray<Qel::CUnicodeString>& G4Files() {
  static const auto files = MakeFiles("g4", 400, [](const QString& folder, int i) {
    return WriteG4(QDir(folder).filePath(QString("page-%1.tif").arg(i, 3, 10, QChar('0'))), 2480, 3508, i);
  });
  return files;
}

// What a program that only shows the pages would do, one file after another: decode every image of the file and
// make the small picture of each that the engine must store with the page.
double DecodeSeconds(const Qel::CArray<Qel::CUnicodeString>& files) {
  QElapsedTimer timer;
  timer.start();
  for (const auto& f : files) {
    QImageReader reader(f.Q());
    const int count = std::max(1, reader.imageCount());
    for (int i = 0; i < count; ++i) {
      if (i > 0) reader.jumpToImage(i);
      const QImage image = reader.read();
      benchmark::DoNotOptimize(::Image::MakePagePreview(image));
    }
  }
  return double(timer.nsecsElapsed()) / 1e9;
}

// The program's two ways of importing: in the foreground with a progress run, or as a background task.
enum class TImportCall { Foreground, Background };

// Engine time (all files in one call, as the program makes it) over plain decoding of the same files, alternated
// within one run so that both see the same machine.
void RunImport(benchmark::State& state, const Qel::CArray<Qel::CUnicodeString>& files, const QString& kind,
               TImportCall call) {
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  static int run = 0;
  QvBench::CInterleavedRatio ratio;
  double importTotal = 0, decodeTotal = 0;
  for (auto _ : state) {
    workspace->CreateProject(QDir(Scratch().path()).filePath("import"), QString("%1-%2").arg(kind).arg(run++), 0);
    Qel::CPtr<IBatch> batch = workspace->GetBatches()->AddNew("Batch");
    QElapsedTimer timer;
    timer.start();
    bool done = true;
    if (call == TImportCall::Background) {
      Qel::CPtr<IBackgroundTask> task = batch->StartAddImageFiles(files, nullptr, 0);
      while (task->GetState() < BTS_Done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      done = task->GetState() == BTS_Done;
    } else {
      batch->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
    }
    const double importSeconds = double(timer.nsecsElapsed()) / 1e9;
    if (!done || batch->GetDocuments()->GetCount() != files.GetSize())
      state.SkipWithError("the import did not take every file");
    workspace->CloseProject();
    const double decodeSeconds = DecodeSeconds(files);
    importTotal += importSeconds;
    decodeTotal += decodeSeconds;
    ratio.Add(decodeSeconds, importSeconds);
  }
  const double pages = double(files.size()) * double(state.iterations());
  state.counters["import_pages_per_s"] = pages / importTotal;
  state.counters["decode_pages_per_s"] = pages / decodeTotal;
  // How much longer an import takes than decoding alone: the engine's overhead. The limit is 1.3.
  ratio.SetCounters(state, "import_to_decode_ratio");
}

void BM_ImportPngPages(benchmark::State& state) { RunImport(state, PngFiles(), "png", TImportCall::Background); }
BENCHMARK(BM_ImportPngPages)->Unit(benchmark::kSecond)->Iterations(3);
void BM_ImportJpegPages(benchmark::State& state) { RunImport(state, JpegFiles(), "jpeg", TImportCall::Background); }
BENCHMARK(BM_ImportJpegPages)->Unit(benchmark::kSecond)->Iterations(3);
void BM_ImportG4Tiff400PagesForeground(benchmark::State& state) {
  RunImport(state, G4Files(), "g4", TImportCall::Foreground);
}
BENCHMARK(BM_ImportG4Tiff400PagesForeground)->Unit(benchmark::kSecond)->Iterations(3);
void BM_ImportG4Tiff400PagesBackground(benchmark::State& state) {
  RunImport(state, G4Files(), "g4", TImportCall::Background);
}
BENCHMARK(BM_ImportG4Tiff400PagesBackground)->Unit(benchmark::kSecond)->Iterations(3);

// ---- moving documents

// Two batches of 1,000 one-page documents each.
QString MakeTwoBatchProject() {
  const QString folder = QDir(Scratch().path()).filePath("move");
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  workspace->CreateProject(folder, "Move", 0);
  Qel::CPtr<IBatch> first = workspace->GetBatches()->AddNew("First");
  Qel::CPtr<IBatch> second = workspace->GetBatches()->AddNew("Second");
  const QString imagePath = QDir(Scratch().path()).filePath("move-page.png");
  QImage(64, 64, QImage::Format_RGB32).save(imagePath);
  first->AddImageFiles({imagePath}, nullptr, nullptr, nullptr, 0);
  const QString path = workspace->GetPath();
  const qlonglong batchIds[] = {first->GetId(), second->GetId()};
  workspace->CloseProject();
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fill-move");
    db.setDatabaseName(path);
    db.open();
    db.transaction();
    QSqlQuery doc(db), page(db);
    doc.prepare("INSERT INTO qv_documents (batch_id, position, name) VALUES (?, ?, ?)");
    page.prepare(
        "INSERT INTO qv_pages (document_id, position, name, image_id, frame, width, height) VALUES (?, 1, ?, 1, 0, 64, "
        "64)");
    for (qlonglong batchId : batchIds)
      for (int i = batchId == batchIds[0] ? 1 : 0; i < 1000; ++i) {
        doc.addBindValue(batchId);
        doc.addBindValue(i + 1);
        doc.addBindValue(QString("Document %1").arg(i));
        doc.exec();
        page.addBindValue(doc.lastInsertId());
        page.addBindValue(QString("Page %1").arg(i));
        page.exec();
      }
    db.commit();
    db.close();
  }
  QSqlDatabase::removeDatabase("fill-move");
  return path;
}

// Moves the first documents of the first batch after the first document of the second, then undoes it.
double MoveMilliseconds(IProject* workspace, int count) {
  Qel::CPtr<IBatch> from = workspace->GetBatches()->GetAt(0), to = workspace->GetBatches()->GetAt(1);
  Qel::CArray<Qel::CPtr<IDocument>> documents;
  for (int i = 0; i < count; ++i) documents.Add(from->GetDocuments()->GetAt(i));
  QElapsedTimer timer;
  timer.start();
  to->TransferDocuments(documents, true, nullptr, to->GetDocuments()->GetAt(0).Get());
  const double ms = double(timer.nsecsElapsed()) / 1e6;
  workspace->GetUndoStack()->Undo();
  return ms;
}

void BM_MoveDocuments100Versus1000(benchmark::State& state) {
  static const QString path = MakeTwoBatchProject();
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  workspace->OpenProject(path);
  QvBench::CInterleavedRatio ratio;
  double smallTotal = 0, largeTotal = 0;
  for (auto _ : state) {
    const double smallMs = MoveMilliseconds(workspace.Get(), 100);
    const double largeMs = MoveMilliseconds(workspace.Get(), 1000);
    smallTotal += smallMs;
    largeTotal += largeMs;
    ratio.Add(smallMs, largeMs);
  }
  workspace->CloseProject();
  state.counters["move_100_ms"] = smallTotal / double(state.iterations());
  state.counters["move_1000_ms"] = largeTotal / double(state.iterations());
  // The limit is 5: one transaction, statements prepared once, no reading back per document.
  ratio.SetCounters(state);
}
BENCHMARK(BM_MoveDocuments100Versus1000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  // The PDF benchmark writes its fixture with Qt's PDF writer, which needs the GUI side of Qt (no display).
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // The program's texts, as the program has them: the engine's messages are formatted from them.
  Qel::AddResourcePrefix("Shell", QCoreApplication::applicationDirPath());
  RegisterEngineClasses();
  benchmark::Initialize(&argc, argv);
  QvBench::AddBuildContext();
  QvBench::CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Opening: documents are read when a batch is looked into, not when the project opens. Import: the engine's
  // work beside decoding (keeping the original bytes, durable commits of groups of files) stays small, and
  // decoding goes on all cores.
  reporter.PrintRatioCounters({{"BM_OpenProject", 3.0},
                               {"BM_OpenDefinitions", 2.0},
                               {"BM_Import", 1.3},
                               {"BM_MoveDocuments", 5.0},
                               {"BM_DocumentTreeOpen", 12.0},
                               {"BM_DocumentTreeBatchOpen", 1.2},
                               {"BM_PdfImport", 2.0}});
  // The PDF reader against Poppler's pdftoppm, one process each, page after page: time and peak memory; and a scanned
  // file imported on every core against one pdftoppm drawing it.
  reporter.PrintBound("PdfReader scanned pages, time over pdftoppm's", "BM_PdfReaderScannedPagesVersusPoppler",
                      "time_vs_poppler", 1.3, false);
  reporter.PrintBound("PdfReader scanned pages, peak memory over pdftoppm's", "BM_PdfReaderScannedPagesVersusPoppler",
                      "peak_vs_poppler", 1.5, false);
  reporter.PrintBound("PdfReader pages of text and lines, time over pdftoppm's", "BM_PdfReaderVectorPagesVersusPoppler",
                      "time_vs_poppler", 1.5, false);
  reporter.PrintBound("PdfReader pages of text and lines, peak memory over pdftoppm's",
                      "BM_PdfReaderVectorPagesVersusPoppler", "peak_vs_poppler", 1.5, false);
  reporter.PrintBound("PdfImport of 100 scanned pages, time over one pdftoppm's",
                      "BM_PdfImport100ScannedPagesVersusPoppler", "time_vs_poppler", 0.5, false);
  // Rules: every core checks at least four fifths as fast as one worker alone.
  reporter.PrintFloorCounter("BM_CheckRules", "parallel_efficiency", 0.8);
  benchmark::Shutdown();
  return 0;
}
