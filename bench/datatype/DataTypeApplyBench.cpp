// An unchanged Apply of the Data Type page over 200 date fields may cost at most twelve times one over 20, and
// replaces no field's language: the page builds each field's date language once and afterwards only compares.
// Each iteration applies the page over both selections; the time is the larger one's, and "ratio" is the median of the
// iterations' ratios of its time over the smaller one's.

#include "SettingsPagesBenchMain.h"
#include "DataTypes/DataTypeSettings.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "Dialogs/DataTypePage/TextFieldDataTypePage.h"
#include "EngineDefinitions.h"
#include "EngineFieldLanguages.h"
#include "EngineObjects.h"
#include "Linvo.h"
#include "QelMessage.h"
#include "QelSetup.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

using namespace FormsController;

namespace {

// A project file with one definition whose section holds `count` date fields in English (United States).
class CDataTypeBenchProject {
public:
  explicit CDataTypeBenchProject(int count) {
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(QDir(folder.path()).filePath(QStringLiteral("P%1").arg(count)), "P", 0);
    definition = project->GetDocumentDefinitions()->AddNew("Form");
    Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    Qel::CPtr<ITemplateNode> section = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
    for (int i = 0; i < count; ++i) {
      Qel::CPtr<ITemplateNode> field = section->GetChildNodes()->CreateNode(TNT_Text, QStringLiteral("Date%1").arg(i));
      field->SetDataType(FVT_Date);
      field->GetDataTypeParams()->SetLanguageId(Linvo::Languages::GetId("EnglishUnitedStates"));
      objects.Add(Qel::CPtr<Qel::IObject>(field.Get()));
      fields.push_back(field);
    }
    definition->GetUndoStack()->Clear();
  }
  ~CDataTypeBenchProject() {
    fields.clear();
    objects.RemoveAll();
    definition = nullptr;
    project->CloseProject();
  }
  // The fields' stored languages, to see that an Apply replaced none.
  std::vector<std::optional<CFieldLanguage>> Languages() const {
    std::vector<std::optional<CFieldLanguage>> out;
    for (const auto& f : fields) out.push_back(GetFieldLanguage(f.Get()));
    return out;
  }

  QTemporaryDir folder;
  Qel::CPtr<IProject> project;
  Qel::CPtr<IDocumentTemplate> definition;
  std::vector<Qel::CPtr<ITemplateNode>> fields;
  CSettingsObjects objects;
};

// Seconds of one Apply of the sheet over the project's fields; negative when the page is missing or refuses.
double ApplyTime(CDataTypeBenchProject& p) {
  QWidget host;
  CSettingsDialog sheet(p.objects, false, p.definition->GetUndoStack().Get());
  if (!sheet.Create(&host)) return -1;
  bool found = false;
  for (int i = 0; i < sheet.GetPageCount() && !found; ++i)
    if (dynamic_cast<CTextFieldDataTypePage*>(sheet.GetSettingsPage(i))) found = sheet.SetActivePage(i);
  if (!found) return -1;
  const auto start = std::chrono::steady_clock::now();
  const bool applied = sheet.ApplyChanges();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return applied ? seconds : -1;
}

void BM_DataTypeApply(benchmark::State& state) {
  CDataTypeBenchProject small(20), large(200);
  // The first Apply builds the fields' date languages; the measured ones find them built.
  if (ApplyTime(small) < 0 || ApplyTime(large) < 0) {
    state.SkipWithError("the sheet showed no Data Type page or refused its Apply");
    return;
  }
  const auto before = large.Languages();
  QvBench::CInterleavedRatio ratio;
  for (auto _ : state) {
    const double baseSeconds = ApplyTime(small);
    const double seconds = ApplyTime(large);
    ratio.Add(baseSeconds, seconds);
    state.SetIterationTime(seconds);
  }
  if (large.Languages() != before) state.SkipWithError("an unchanged Apply replaced a field's language");
  ratio.SetCounters(state);
}

BENCHMARK(BM_DataTypeApply)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return QvBench::RunSettingsPageBenchmarks(argc, argv, {{"BM_DataTypeApply", 12.0}}); }
