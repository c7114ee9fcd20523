// Opening a large project against a small one, and import speed against plain decoding.

#include "BenchReport.h"
#include "EngineObjects.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <benchmark/benchmark.h>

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
    page.prepare("INSERT INTO qv_pages (document_id, position, name, image_id, frame, width, height) VALUES (?, 1, ?, 1, 0, 64, 64)");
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
  double smallTotal = 0, largeTotal = 0;
  for (auto _ : state) {
    smallTotal += OpenMilliseconds(workspace.Get(), small);
    largeTotal += OpenMilliseconds(workspace.Get(), large);
  }
  state.counters["open_100_ms"] = smallTotal / double(state.iterations());
  state.counters["open_10000_ms"] = largeTotal / double(state.iterations());
  // The limit is 3: documents are read when a batch is looked into, not when the project opens.
  state.counters["ratio"] = largeTotal / smallTotal;
}
BENCHMARK(BM_OpenProject100Versus10000)->Unit(benchmark::kMillisecond)->Iterations(20);

const Qel::CArray<Qel::CUnicodeString>& PngFiles() {
  static const Qel::CArray<Qel::CUnicodeString> files = [] {
    Qel::CArray<Qel::CUnicodeString> names;
    const QString folder = QDir(Scratch().path()).filePath("png");
    QDir().mkpath(folder);
    for (int i = 0; i < 500; ++i) {
      QImage image(850, 1100, QImage::Format_Grayscale8);
      image.fill(255);
      for (int y = 100 + i % 50; y < 1000; y += 40)
        for (int x = 80; x < 770; ++x) image.setPixel(x, y, qRgb(0, 0, 0));
      const QString path = QDir(folder).filePath(QString("page-%1.png").arg(i, 3, 10, QChar('0')));
      image.save(path);
      names.Add(path);
    }
    return names;
  }();
  return files;
}

double DecodeSeconds() {
  QElapsedTimer timer;
  timer.start();
  for (const auto& f : PngFiles()) {
    QImageReader reader(f.Q());
    benchmark::DoNotOptimize(reader.read());
  }
  return double(timer.nsecsElapsed()) / 1e9;
}

void BM_Import500PngPages(benchmark::State& state) {
  const Qel::CArray<Qel::CUnicodeString>& files = PngFiles();
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  int run = 0;
  double importTotal = 0, decodeTotal = 0;
  for (auto _ : state) {
    workspace->CreateProject(QDir(Scratch().path()).filePath("import"), QString("Run%1").arg(run++), 0);
    Qel::CPtr<IBatch> batch = workspace->GetBatches()->AddNew("Batch");
    QElapsedTimer timer;
    timer.start();
    batch->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
    importTotal += double(timer.nsecsElapsed()) / 1e9;
    workspace->CloseProject();
    decodeTotal += DecodeSeconds();
  }
  const double pages = double(files.size()) * double(state.iterations());
  state.counters["import_pages_per_s"] = pages / importTotal;
  state.counters["decode_pages_per_s"] = pages / decodeTotal;
  // How much longer an import takes than decoding alone: the engine's overhead.
  state.counters["import_to_decode_ratio"] = importTotal / decodeTotal;
}
BENCHMARK(BM_Import500PngPages)->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  RegisterEngineClasses();
  benchmark::Initialize(&argc, argv);
  QvBench::AddBuildContext();
  QvBench::CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Opening: documents are read when a batch is looked into, not when the project opens. Import: the engine's
  // work beside decoding (keeping the original bytes, one durable commit per file) stays small.
  reporter.PrintRatioCounters({{"BM_OpenProject", 3.0}, {"BM_Import", 1.3}});
  benchmark::Shutdown();
  return 0;
}
