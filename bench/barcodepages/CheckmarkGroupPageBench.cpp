// The data-type page of a checkmark group: opening the settings sheet on a group of 300 marks, showing the page,
// moving its first mark down and applying may cost at most twelve times the same with 30 marks. The time is the
// larger group's; "ratio" is the median of the iterations' ratios of its time over the smaller one's.

#include "SettingsPagesBenchMain.h"
#include "Dialogs/SettingsPages/CheckmarkPages.h"
#include "Dialogs/Settings/SettingsDialog.h"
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

// A project file with one definition holding a group of 30 marks and one of 300.
class CCheckmarkGroupBenchProject {
public:
  CCheckmarkGroupBenchProject() {
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(QDir(folder.path()).filePath("P"), "P", 0);
    definition = project->GetDocumentDefinitions()->AddNew("Form");
    Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    if (sections->GetCount() == 0) sections->CreateNode(TNT_Section, "Main");
    auto* section = dynamic_cast<ISectionTemplate*>(sections->GetAt(0).Get());
    QImage image(2000, 2000, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QString file = QDir(folder.path()).filePath("page.png");
    image.save(file);
    Qel::CPtr<ITemplateBlocks> blocks = section->GetPageTemplates()->AddNew(file)->GetBlocks();
    small = MakeGroup(blocks.Get(), "Small", 0, 30);
    large = MakeGroup(blocks.Get(), "Large", 1000, 300);
    definition->GetUndoStack()->Clear();
  }
  ~CCheckmarkGroupBenchProject() {
    small = large = nullptr;
    definition = nullptr;
    project->CloseProject();
  }
  static Qel::CPtr<ITemplateNode> MakeGroup(ITemplateBlocks* blocks, const char* name, int left, int marks) {
    Qel::CPtr<ITemplateBlock> group =
        blocks->CreateField(TNT_CheckmarkGroup, {Qel::CRect(left, 0, left + 990, 1990)}, name);
    for (int i = 0; i < marks; ++i) {
      const int x = left + 10 + (i % 30) * 30, y = 10 + (i / 30) * 30;
      group->GetChildBlocks()->CreateField(TNT_Checkmark, {Qel::CRect(x, y, x + 20, y + 20)},
                                           QStringLiteral("%1Mark%2").arg(name).arg(i));
    }
    return group->GetField();
  }

  QTemporaryDir folder;
  Qel::CPtr<IProject> project;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<ITemplateNode> small, large;
};

// Seconds from making the sheet to the group's page applied with its first mark moved down; -1 when the page is
// not shown or refuses.
double LoadAndApplyTime(ITemplateNode* group, IUndoStack* undo, QWidget& host) {
  const auto start = std::chrono::steady_clock::now();
  CSettingsObjects selection;
  selection.Add(Qel::CPtr<Qel::IObject>(group));
  CSettingsDialog sheet(selection, false, undo);
  if (!sheet.Create(&host)) return -1;
  CCheckmarkGroupTemplateFieldDataTypePage* page = nullptr;
  for (int i = 0; i < sheet.GetPageCount() && !page; ++i)
    if ((page = dynamic_cast<CCheckmarkGroupTemplateFieldDataTypePage*>(sheet.GetSettingsPage(i))))
      sheet.SetActivePage(i);
  if (!page) return -1;
  page->SelectRow(0);
  page->OnDown();
  if (!sheet.ApplyChanges()) return -1;
  QCoreApplication::processEvents();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_CheckmarkGroupPageLoadApply(benchmark::State& state) {
  CCheckmarkGroupBenchProject project;
  QWidget host;
  IUndoStack* undo = project.definition->GetUndoStack().Get();
  // Once each before measuring: the first sheet of the process loads its templates.
  if (LoadAndApplyTime(project.small.Get(), undo, host) < 0 || LoadAndApplyTime(project.large.Get(), undo, host) < 0) {
    state.SkipWithError("the sheet showed no checkmark group page");
    return;
  }
  QvBench::CInterleavedRatio ratio;
  for (auto _ : state) {
    const double baseSeconds = LoadAndApplyTime(project.small.Get(), undo, host);
    const double seconds = LoadAndApplyTime(project.large.Get(), undo, host);
    ratio.Add(baseSeconds, seconds);
    state.SetIterationTime(seconds);
  }
  ratio.SetCounters(state);
}

BENCHMARK(BM_CheckmarkGroupPageLoadApply)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return QvBench::RunSettingsPageBenchmarks(argc, argv, {{"BM_CheckmarkGroupPage", 12.0}});
}
