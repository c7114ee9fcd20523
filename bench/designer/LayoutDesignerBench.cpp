// Opening the definition editor on a section up to the first paint of its form layout view: a section of 500
// fields may cost at most three times one of 5 fields. Each iteration opens both definitions in the editor window
// (same size) and paints the view; the time is the larger section's, and "ratio" is the median of the iterations'
// ratios of its time over the smaller one's.

#include "BenchReport.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "Services/ShellSettings.h"
#include "ImageServices.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "TemplateEditor/Frame/DocTemplateExplorerFrame.h"
#include "TemplateEditor/FormLayout/FormLayoutView/FormLayoutView.h"
#include "TemplateEditor/Frame/DocumentTemplateFrame.h"
#include "TemplateEditor/Frame/FormLayoutFrame.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

using namespace FormsController;

namespace {

// A project file with one definition whose one section holds `fields` text fields.
class CDesignerBenchProject {
public:
  explicit CDesignerBenchProject(int fields) {
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(QDir(folder.path()).filePath(QStringLiteral("P%1").arg(fields)), "P", 0);
    definition = project->GetDocumentDefinitions()->AddNew("Form");
    Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    Qel::CPtr<ITemplateNode> section = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
    for (int i = 0; i < fields; ++i) section->GetChildNodes()->CreateNode(TNT_Text, QStringLiteral("Field%1").arg(i));
    definition->GetUndoStack()->Clear();
  }
  ~CDesignerBenchProject() {
    definition = nullptr;
    project->CloseProject();
  }

  QTemporaryDir folder;
  Qel::CPtr<IProject> project;
  Qel::CPtr<IDocumentTemplate> definition;
};

// Seconds from opening the editor on the definition to the first painted image of its form layout view.
double DesignerOpenTime(IDocumentTemplate* definition, QImage& target) {
  const auto start = std::chrono::steady_clock::now();
  CDocumentTemplateEditors::Instance().OpenDocumentTemplateEditor(definition);
  CDocumentTemplateFrame* editor = CDocumentTemplateEditors::Instance().GetEditor();
  editor->GetSafeHwnd()->resize(1400, 900);
  QCoreApplication::processEvents();
  CFormLayoutFrame* pane = editor->GetExplorerFrame() ? editor->GetExplorerFrame()->GetFormLayoutFrame() : nullptr;
  CFormLayoutView* view = pane ? pane->GetFormView() : nullptr;
  if (!view || !view->GetRootControl()) return -1;
  view->GetSafeHwnd()->render(&target);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  CDocumentTemplateEditors::Instance().CloseDocumentTemplateEditor(true);
  QCoreApplication::processEvents();
  return seconds;
}

void BM_LayoutDesignerOpen(benchmark::State& state) {
  CDesignerBenchProject small(5), large(500);
  QImage target(1000, 700, QImage::Format_RGB32);
  QvBench::CInterleavedRatio ratio;
  // Once each before measuring: the first editor of the process loads its resources.
  if (DesignerOpenTime(small.definition.Get(), target) < 0 || DesignerOpenTime(large.definition.Get(), target) < 0) {
    state.SkipWithError("the editor showed no form layout view");
    return;
  }
  for (auto _ : state) {
    const double baseSeconds = DesignerOpenTime(small.definition.Get(), target);
    const double seconds = DesignerOpenTime(large.definition.Get(), target);
    ratio.Add(baseSeconds, seconds);
    state.SetIterationTime(seconds);
    benchmark::DoNotOptimize(target.bits());
  }
  ratio.SetCounters(state);
}

BENCHMARK(BM_LayoutDesignerOpen)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Qel::AddResourcePrefix("Shell", QCoreApplication::applicationDirPath());
  QTemporaryDir settingsFolder;
  Qel::SetUserSettingsFile(QDir(settingsFolder.path()).filePath("user.ini"));
  Qel::WriteSetupText(Qel::STT_User, "Shell\\FormLayout", "FormLayoutScale", "1");
  FormsController::RegisterEngineClasses();
  Image::RegisterImageClasses();
  CShellSettings settings;
  // The editor asks nothing when it closes; a question would stop the run.
  Qel::CScriptedMessageHandler boxes;
  Qel::CMessageHandlerSwitcher use{&boxes};
  benchmark::Initialize(&argc, argv);
  QvBench::AddBuildContext();
  QvBench::CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatioCounters({{"BM_LayoutDesigner", 3.0}});
  benchmark::Shutdown();
  return 0;
}
