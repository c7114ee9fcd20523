// The batch-type sheet over a real project file: opening it for a type that lists every definition of a project
// of 500 definitions may cost at most three times opening it in a project of 5 (the pages' own building is most of
// it; the definition list must not grow with the project faster than that). Writing it back is one transaction
// (the engine's tests show it). The ratio is the counter "ratio".

#include "BatchTypes/BatchTypeWizard.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "ExportOptions.h"
#include "Services/StationType.h"

#include "BenchReport.h"
#include "QelMessage.h"
#include "QelSetup.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

using namespace FormsController;

// A project of that many definitions and one batch type that lists them all.
Qel::CPtr<IProject> MakeProject(const QString& folder, int definitions) {
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  workspace->CreateProject(folder, "Bench", 0);
  const Qel::CPtr<IDocumentTemplatesDB> db = workspace->GetDocumentDefinitions();
  std::vector<int64_t> ids;
  for (int i = 0; i < definitions; ++i) ids.push_back(db->AddNew(QStringLiteral("Definition %1").arg(i))->GetId());
  const Qel::CPtr<IBatchType> type = workspace->GetBatchTypes()->AddNew("Claims");
  type->SetUsesDefinitionList(true);
  type->SetDefinitionIds(ids);
  return workspace;
}

double OpenSheet(IProject& project, int repeats) {
  const Qel::CPtr<IBatchType> type = project.GetBatchTypes()->GetAt(0);
  double seconds = 0;
  for (int i = 0; i < repeats; ++i) {
    const auto start = std::chrono::steady_clock::now();
    {
      BatchTypes::CBatchTypeWizard sheet(&project, type.Get(), ST_Admin);
      sheet.show();
      QApplication::processEvents();
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  return seconds / repeats;
}

void BatchTypesSheet(benchmark::State& state) {
  QTemporaryDir small, large;
  const Qel::CPtr<IProject> five = MakeProject(small.path(), 5);
  const Qel::CPtr<IProject> many = MakeProject(large.path(), 500);
  QvBench::CInterleavedRatio ratio;
  for (auto _ : state) {
    const double few = OpenSheet(*five, 5);
    const double lots = OpenSheet(*many, 5);
    ratio.Add(few, lots);
    state.SetIterationTime(lots);
  }
  ratio.SetCounters(state);
  five->CloseProject();
  many->CloseProject();
}

BENCHMARK(BatchTypesSheet)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Qel::AddResourcePrefix("Shell", QCoreApplication::applicationDirPath());
  QTemporaryDir settingsFolder;
  Qel::SetUserSettingsFile(QDir(settingsFolder.path()).filePath("user.ini"));
  FormsController::RegisterEngineClasses();
  FormsController::RegisterExportClasses();
  benchmark::Initialize(&argc, argv);
  QvBench::AddBuildContext();
  QvBench::CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatioCounters({{"BatchTypes", 3.0}});
  benchmark::Shutdown();
  return 0;
}
