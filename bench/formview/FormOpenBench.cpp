// Opening a document in the form view up to its first paint: a document of 1,000 fields may cost at most three
// times one of 10 fields. Each iteration opens both documents in a view of the same size and paints it; the time
// is the larger form's, and "ratio" is the median of the iterations' ratios of its time over the smaller one's.

#include "BenchReport.h"
#include "Services/DocumentEditorSettings.h"
#include "DocumentEditor/FormView.h"
#include "Services/MarkColorSettings.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "QelMessage.h"
#include "QelSetup.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <chrono>

using namespace FormsController;

namespace {

// A project with one document whose definition has one section of `fields` text fields.
class CFormOpenProject {
public:
  explicit CFormOpenProject(int fields) {
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(QDir(folder.path()).filePath(QStringLiteral("P%1").arg(fields)), "P", 0);
    Qel::CPtr<IDocumentTemplate> definition = project->GetDocumentDefinitions()->AddNew("Form");
    Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    Qel::CPtr<ITemplateNode> section = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
    for (int i = 0; i < fields; ++i) section->GetChildNodes()->CreateNode(TNT_Text, QStringLiteral("Field%1").arg(i));
    document = project->GetBatches()->AddNew("B")->GetDocuments()->AddNew("D");
    document->SetTemplate(definition.Get(), 0, 0);
    Qel::CPtr<IDocumentNodes> values = document->GetRootNode()->GetChildren()->GetAt(0)->GetChildren();
    for (int i = 0; i < values->GetCount(); ++i)
      values->GetAt(i)->GetValue()->GetTextObject()->SetText(QStringLiteral("Value of field %1").arg(i), 0, 0);
  }
  ~CFormOpenProject() { project->CloseProject(); }

  QTemporaryDir folder;
  Qel::CPtr<IProject> project;
  Qel::CPtr<IDocument> document;
};

// Seconds from creating the view on the document to its first painted image.
double FormOpenTime(QWidget& host, IDocument* document, QImage& target) {
  const auto start = std::chrono::steady_clock::now();
  auto* view = new CFormView;
  view->SetDeleteOnDestroy(true);
  view->Create(&host, document);
  view->GetSafeHwnd()->setGeometry(0, 0, target.width(), target.height());
  view->RecalcLayout(nullptr);
  view->GetSafeHwnd()->render(&target);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  view->DestroyWindow();
  return seconds;
}

void BM_FormOpen(benchmark::State& state) {
  CFormOpenProject small(10), large(1000);
  QWidget host;
  host.resize(800, 600);
  host.show();
  QImage target(800, 600, QImage::Format_RGB32);
  QvBench::CInterleavedRatio ratio;
  for (auto _ : state) {
    const double baseSeconds = FormOpenTime(host, small.document.Get(), target);
    const double seconds = FormOpenTime(host, large.document.Get(), target);
    ratio.Add(baseSeconds, seconds);
    state.SetIterationTime(seconds);
    benchmark::DoNotOptimize(target.bits());
  }
  ratio.SetCounters(state);
}

BENCHMARK(BM_FormOpen)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Qel::AddResourcePrefix("Shell", QCoreApplication::applicationDirPath());
  QTemporaryDir settingsFolder;
  Qel::SetUserSettingsFile(QDir(settingsFolder.path()).filePath("user.ini"));
  FormsController::RegisterEngineClasses();
  std::unique_ptr<CDocumentEditorSettings> editor = LoadDocumentEditorSettings("Shell\\Frames\\DocumentFrame");
  std::unique_ptr<CMarkColorSettings> colors = LoadMarkColorSettings("Shell\\FormView\\Colors");
  benchmark::Initialize(&argc, argv);
  QvBench::AddBuildContext();
  QvBench::CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatioCounters({{"BM_FormOpen", 3.0}});
  benchmark::Shutdown();
  return 0;
}
