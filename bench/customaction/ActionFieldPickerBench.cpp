// The custom action's field picker on a definition of 2,000 fields against one of 200: opening it (filling its tree
// with every field, the current one selected) may cost at most twelve times as much. Each iteration opens and
// closes the picker on both; the time is the larger definition's, and "ratio" is the median of the iterations' ratios
// of its time over the smaller one's.

#include "SettingsPagesBenchMain.h"
#include "Dialogs/SettingsPages/CustomActionPage.h"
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

class CPickerBenchProject {
public:
  explicit CPickerBenchProject(int fieldCount) {
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(QDir(folder.path()).filePath(QStringLiteral("P%1").arg(fieldCount)), "P", 0);
    definition = project->GetDocumentDefinitions()->AddNew("Form");
    Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    // Ten sections of fields, every tenth field a table with two columns.
    for (int s = sections->GetCount(); s < 10; ++s)
      sections->CreateNode(TNT_Section, QStringLiteral("Section%1").arg(s));
    for (int i = 0; i < fieldCount;) {
      Qel::CPtr<ITemplateNodes> fields = sections->GetAt(i % 10)->GetChildNodes();
      if (i % 10 == 9) {
        Qel::CPtr<ITemplateNode> table = fields->CreateNode(TNT_Table, QStringLiteral("Table%1").arg(i));
        table->GetChildNodes()->CreateNode(TNT_Text, QStringLiteral("Column%1a").arg(i));
        table->GetChildNodes()->CreateNode(TNT_Number, QStringLiteral("Column%1b").arg(i));
        i += 3;
      } else {
        Qel::CPtr<ITemplateNode> node = fields->CreateNode(TNT_Text, QStringLiteral("Field%1").arg(i));
        if (!current) current = node;
        ++i;
      }
    }
    definition->GetUndoStack()->Clear();
  }
  ~CPickerBenchProject() {
    current = nullptr;
    definition = nullptr;
    project->CloseProject();
  }

  QTemporaryDir folder;
  Qel::CPtr<IProject> project;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<ITemplateNode> current;
};

// Seconds from making the picker to its tree filled; -1 when it shows nothing.
double OpenPicker(CPickerBenchProject& p, QWidget& host) {
  const auto start = std::chrono::steady_clock::now();
  CSelectCustomActionFieldDialog picker(p.definition.Get(), p.current.Get(), {p.current.Get()}, {}, true, true,
                                        [](ITemplateNode*) { return 0; });
  if (!picker.Create(&host) || picker.GetShownNodes().size() < 10) return -1;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  picker.DestroyWindow();
  return seconds;
}

void BM_ActionFieldPickerOpen(benchmark::State& state) {
  CPickerBenchProject small(200), large(2000);
  QWidget host;
  host.resize(700, 500);
  QvBench::CInterleavedRatio ratio;
  if (OpenPicker(small, host) < 0 || OpenPicker(large, host) < 0) {
    state.SkipWithError("the picker showed no fields");
    return;
  }
  for (auto _ : state) {
    const double baseSeconds = OpenPicker(small, host);
    const double seconds = OpenPicker(large, host);
    ratio.Add(baseSeconds, seconds);
    state.SetIterationTime(seconds);
  }
  ratio.SetCounters(state);
}

BENCHMARK(BM_ActionFieldPickerOpen)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return QvBench::RunSettingsPageBenchmarks(argc, argv, {{"BM_ActionFieldPicker", 12.0}});
}
