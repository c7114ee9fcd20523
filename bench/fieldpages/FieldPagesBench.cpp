// Opening the settings sheet on selected definition fields, every page loaded: 500 selected fields may cost at
// most twelve times 50. Each iteration opens the sheet on both selections and activates each of its pages (a page
// loads from all its fields when it is first shown); the time is the larger selection's, and "ratio" is the median of
// the iterations' ratios of its time over the smaller one's.

#include "SettingsPagesBenchMain.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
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

// A project file with one definition whose one section holds 500 text fields.
class CFieldPagesBenchProject {
public:
  CFieldPagesBenchProject() {
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(QDir(folder.path()).filePath("P"), "P", 0);
    definition = project->GetDocumentDefinitions()->AddNew("Form");
    Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    Qel::CPtr<ITemplateNode> section = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
    for (int i = 0; i < 500; ++i)
      fields.Add(Qel::CPtr<Qel::IObject>(
          section->GetChildNodes()->CreateNode(TNT_Text, QStringLiteral("Field%1").arg(i)).Get()));
    definition->GetUndoStack()->Clear();
  }
  ~CFieldPagesBenchProject() {
    fields.RemoveAll();
    definition = nullptr;
    project->CloseProject();
  }
  CSettingsObjects First(int count) const {
    CSettingsObjects selection;
    for (int i = 0; i < count; ++i) selection.Add(fields[i]);
    return selection;
  }

  QTemporaryDir folder;
  Qel::CPtr<IProject> project;
  Qel::CPtr<IDocumentTemplate> definition;
  CSettingsObjects fields;
};

// Seconds from making the sheet to every page shown once; -1 when the sheet shows no page.
double SheetOpenTime(const CSettingsObjects& selection, IUndoStack* undo, QWidget& host) {
  const auto start = std::chrono::steady_clock::now();
  CSettingsDialog sheet(selection, false, undo);
  if (!sheet.Create(&host) || sheet.GetPageCount() < 2) return -1;
  for (int i = 0; i < sheet.GetPageCount(); ++i) sheet.SetActivePage(i);
  QCoreApplication::processEvents();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FieldPagesOpen(benchmark::State& state) {
  CFieldPagesBenchProject project;
  QWidget host;
  IUndoStack* undo = project.definition->GetUndoStack().Get();
  const CSettingsObjects small = project.First(50), large = project.First(500);
  // Once each before measuring: the first sheet of the process loads its templates.
  if (SheetOpenTime(small, undo, host) < 0 || SheetOpenTime(large, undo, host) < 0) {
    state.SkipWithError("the sheet showed no field pages");
    return;
  }
  QvBench::CInterleavedRatio ratio;
  for (auto _ : state) {
    const double baseSeconds = SheetOpenTime(small, undo, host);
    const double seconds = SheetOpenTime(large, undo, host);
    ratio.Add(baseSeconds, seconds);
    state.SetIterationTime(seconds);
  }
  ratio.SetCounters(state);
}

BENCHMARK(BM_FieldPagesOpen)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return QvBench::RunSettingsPageBenchmarks(argc, argv, {{"BM_FieldPages", 12.0}}); }
