// Opening a large project against a small one (documents, definitions), and import speed against plain decoding.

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

// A project with definitions of 10 sections of 50 fields each, the first made through the engine and the others
// copied from it straight through SQL.
QString MakeDefinitionsProject(int definitions) {
  const QString folder = QDir(Scratch().path()).filePath(QString("definitions-%1").arg(definitions));
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  workspace->CreateProject(folder, "Bench", 0);
  Qel::CPtr<IDocumentTemplate> first = workspace->GetDocumentDefinitions()->AddNew("Definition 0");
  for (int s = 0; s < 10; ++s)
    first->GetTemplateNodes()->CreateNode(TNT_Section, QString("Section%1").arg(s));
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
    definition.prepare("INSERT INTO qv_definitions (id, version, published_version, pending_version, disabled, flagged, "
                       "form_root_type) VALUES (?, 1, 0, 0, 0, 0, 2)");
    section.prepare("INSERT INTO qv_template_nodes (definition_id, parent_id, node_type, name, position, min_count, "
                    "max_count, flags, data_type) VALUES (?, NULL, 7, ?, ?, 1, 1, 0, 0)");
    field.prepare("INSERT INTO qv_template_nodes (definition_id, parent_id, node_type, name, position, min_count, "
                  "max_count, flags, data_type) VALUES (?, ?, 0, ?, ?, 1, 1, 0, 0)");
    item.prepare("INSERT INTO qv_form_items (definition_id, item_type, section_id, min_count, max_count, position) "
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
          sections.exec(QString("SELECT id FROM qv_template_nodes WHERE definition_id = %1 AND position = %2").arg(firstId).arg(s));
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
  double smallTotal = 0, largeTotal = 0;
  for (auto _ : state) {
    smallTotal += OpenDefinitionsMilliseconds(workspace.Get(), small);
    largeTotal += OpenDefinitionsMilliseconds(workspace.Get(), large);
  }
  state.counters["open_1_ms"] = smallTotal / double(state.iterations());
  state.counters["open_200_ms"] = largeTotal / double(state.iterations());
  // The limit is 2: a definition reads its sections and fields when first asked, not when the project opens.
  state.counters["ratio"] = largeTotal / smallTotal;
}
BENCHMARK(BM_OpenDefinitions200Versus1)->Unit(benchmark::kMillisecond)->Iterations(20);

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
