// The sequence page of a definition with 200 sections against one with 20: loading the page and applying it after
// moving the first row to the end may cost at most twelve times as much. Each iteration opens the sheet on both
// definitions (held as the editor holds them), moves a row and applies; the time is the larger definition's, and
// "ratio" is the median of the iterations' ratios of its time over the smaller one's.

#include "SettingsPagesBenchMain.h"
#include "Dialogs/DefinitionPages/SequencePage.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineSync.h"
#include "QelMessage.h"
#include "QelSetup.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <chrono>

using namespace FormsController;

namespace {

class CSequenceBenchProject {
public:
  explicit CSequenceBenchProject(int sectionCount) {
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(QDir(folder.path()).filePath(QStringLiteral("P%1").arg(sectionCount)), "P", 0);
    definition = project->GetDocumentDefinitions()->AddNew("Form");
    Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    for (int i = sections->GetCount(); i < sectionCount; ++i)
      sections->CreateNode(TNT_Section, QStringLiteral("Section%1").arg(i));
    definition->GetUndoStack()->Clear();
    hold = std::make_unique<CSyncPotentialWriter>(definition.Get(), 1);
  }
  ~CSequenceBenchProject() {
    hold.reset();
    definition = nullptr;
    project->CloseProject();
  }

  QTemporaryDir folder;
  Qel::CPtr<IProject> project;
  Qel::CPtr<IDocumentTemplate> definition;
  std::unique_ptr<CSyncPotentialWriter> hold;
};

// Seconds from opening the sheet on the sequence page to its Apply after the first row went to the end.
double LoadAndApply(IDocumentTemplate* definition, QWidget& host) {
  const auto start = std::chrono::steady_clock::now();
  CSettingsDialog sheet({Qel::CPtr<Qel::IObject>(definition)}, false, definition->GetUndoStack().Get());
  if (!sheet.Create(&host)) return -1;
  CDocumentTemplatePageSequencePage* page = nullptr;
  for (int i = 0; i < sheet.GetPageCount() && !page; ++i)
    if ((page = dynamic_cast<CDocumentTemplatePageSequencePage*>(sheet.GetSettingsPage(i)))) sheet.SetActivePage(i);
  if (!page || !page->GetList() || page->GetList()->rowCount() < 2) return -1;
  page->GetList()->MoveRow(0, page->GetList()->rowCount() - 1);
  if (!sheet.ApplyChanges()) return -1;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  sheet.DestroyWindow();
  return seconds;
}

void BM_SequencePageLoadAndApply(benchmark::State& state) {
  CSequenceBenchProject small(20), large(200);
  QWidget host;
  host.resize(700, 500);
  QvBench::CInterleavedRatio ratio;
  if (LoadAndApply(small.definition.Get(), host) < 0 || LoadAndApply(large.definition.Get(), host) < 0) {
    state.SkipWithError("the sequence page did not load or apply");
    return;
  }
  for (auto _ : state) {
    const double baseSeconds = LoadAndApply(small.definition.Get(), host);
    const double seconds = LoadAndApply(large.definition.Get(), host);
    ratio.Add(baseSeconds, seconds);
    state.SetIterationTime(seconds);
  }
  ratio.SetCounters(state);
}

BENCHMARK(BM_SequencePageLoadAndApply)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return QvBench::RunSettingsPageBenchmarks(argc, argv, {{"BM_SequencePage", 12.0}}); }
