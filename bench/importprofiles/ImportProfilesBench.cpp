// The import profile list over a real project file: filling it with 1,000 profiles may cost at most twelve times
// filling it with 100, and one tick of its watch refresh over 1,000 rows at most twelve times the tick over 100
// (both linear: a ratio of 10, with room for cache effects). The ratios are the counters "fill_ratio" and
// "tick_ratio", each the median of the iterations' ratios.

#include "EngineObjects.h"
#include "ImportProfiles/ImportProfilesDialog.h"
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

// A project with that many hot-folder profiles, each with a check period (so that each row has its watch box).
Qel::CPtr<IProject> MakeProject(const QString& folder, int profiles) {
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  workspace->CreateProject(folder, "Bench", 0);
  const Qel::CPtr<IHotFolderProfiles> hotFolders = workspace->GetProjectProperties()->GetHotFolderProfiles();
  for (int i = 0; i < profiles; ++i) {
    const Qel::CPtr<IHotFolderProfile> profile =
        hotFolders->AddProfile(QStringLiteral("Hot folder %1").arg(i), QDir(folder).filePath(QString::number(i)));
    profile->SetCheckPeriod(Qel::CTimeSpan(60000));
  }
  return workspace;
}

// Seconds of one fill and one tick over the project's profiles.
std::pair<double, double> Measure(IProject& project, int repeats) {
  const Qel::CPtr<IHotFolderProfiles> hotFolders = project.GetProjectProperties()->GetHotFolderProfiles();
  ImportProfiles::CImportProfilesListControl list(true, ST_Admin);
  double fill = 0, tick = 0;
  for (int i = 0; i < repeats; ++i) {
    auto start = std::chrono::steady_clock::now();
    list.Fill(nullptr, hotFolders.Get());
    fill += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    start = std::chrono::steady_clock::now();
    list.OnTimer();
    tick += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  return {fill / repeats, tick / repeats};
}

void ImportProfilesList(benchmark::State& state) {
  QTemporaryDir small, large;
  const Qel::CPtr<IProject> hundred = MakeProject(small.path(), 100);
  const Qel::CPtr<IProject> thousand = MakeProject(large.path(), 1000);
  QvBench::CInterleavedRatio fillRatio, tickRatio;
  for (auto _ : state) {
    const auto [fill100, tick100] = Measure(*hundred, 10);
    const auto [fill1000, tick1000] = Measure(*thousand, 10);
    fillRatio.Add(fill100, fill1000);
    tickRatio.Add(tick100, tick1000);
    state.SetIterationTime(fill1000 + tick1000);
  }
  fillRatio.SetCounters(state, "fill_ratio");
  tickRatio.SetCounters(state, "tick_ratio");
  hundred->CloseProject();
  thousand->CloseProject();
}

BENCHMARK(ImportProfilesList)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Qel::AddResourcePrefix("Shell", QCoreApplication::applicationDirPath());
  QTemporaryDir settingsFolder;
  Qel::SetUserSettingsFile(QDir(settingsFolder.path()).filePath("user.ini"));
  FormsController::RegisterEngineClasses();
  benchmark::Initialize(&argc, argv);
  QvBench::AddBuildContext();
  QvBench::CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatioCounters({{"ImportProfiles", 12.0}});
  benchmark::Shutdown();
  return 0;
}
