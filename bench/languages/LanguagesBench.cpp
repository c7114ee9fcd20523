// Filling a language list for one locale with 200 user languages may cost at most twelve times filling it with 20.
// Each iteration fills both lists; the time is the larger one's, and "ratio" is the median of the iterations' ratios of
// its time over the smaller one's.

#include "BenchReport.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineUserLanguages.h"
#include "Languages/LanguagesListControl.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "WexWindow.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

using namespace FormsController;

namespace {

// A project file with one definition holding `count` user languages, half of them for the locale listed.
class CLanguagesBenchProject {
public:
  explicit CLanguagesBenchProject(int count) {
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(QDir(folder.path()).filePath(QStringLiteral("P%1").arg(count)), "P", 0);
    definition = project->GetDocumentDefinitions()->AddNew("Form");
    std::vector<CFieldLanguage> all;
    for (int i = 0; i < count; ++i) {
      CFieldLanguage l;
      l.name = QStringLiteral("Language %1").arg(count - i, 4, 10, QLatin1Char('0'));
      l.fieldLanguage = false;
      l.languageId = i % 2 ? 0x0409 : 0x0407;
      l.alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
      all.push_back(l);
    }
    SetDefinitionUserLanguages(definition.Get(), all);
    languages = OpenUserLanguages(definition.Get());
  }
  ~CLanguagesBenchProject() {
    languages = nullptr;
    definition = nullptr;
    project->CloseProject();
  }
  QTemporaryDir folder;
  Qel::CPtr<IProject> project;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<IDefinitionUserLanguages> languages;
};

// Seconds of filling a natural-language list for English (United States); negative when it lists the wrong count.
double FillTime(CLanguagesBenchProject& p, int expected) {
  Wex::CWindow host;
  host.Create(nullptr, Qel::CRect(0, 0, 300, 400));
  auto* standIn = new QWidget(host.GetSafeHwnd());
  standIn->setProperty("ctrlId", 1352);
  CLanguagesListControl list;
  list.Attach(1352, &host);
  const auto start = std::chrono::steady_clock::now();
  list.Initialize(LLK_Natural, 0x0409, GetPredefinedLanguages().Get(), p.languages.Get());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int listed = list.GetItemCount();
  list.DestroyWindow();
  host.DestroyWindow();
  return listed == expected ? seconds : -1;
}

void BM_LanguagesListFill(benchmark::State& state) {
  CLanguagesBenchProject small(20), large(200);
  GetPredefinedLanguages();
  QvBench::CInterleavedRatio ratio;
  for (auto _ : state) {
    const double a = FillTime(small, 10), b = FillTime(large, 100);
    if (a < 0 || b < 0) {
      state.SkipWithError("the list showed another number of languages");
      return;
    }
    ratio.Add(a, b);
    state.SetIterationTime(b);
  }
  ratio.SetCounters(state);
}

BENCHMARK(BM_LanguagesListFill)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Qel::AddResourcePrefix("Shell", QCoreApplication::applicationDirPath());
  QTemporaryDir settingsFolder;
  Qel::SetUserSettingsFile(QDir(settingsFolder.path()).filePath("user.ini"));
  FormsController::RegisterEngineClasses();
  Qel::CScriptedMessageHandler boxes;
  Qel::CMessageHandlerSwitcher use{&boxes};
  benchmark::Initialize(&argc, argv);
  QvBench::AddBuildContext();
  QvBench::CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatioCounters({{"BM_LanguagesListFill", 12.0}});
  benchmark::Shutdown();
  return 0;
}
