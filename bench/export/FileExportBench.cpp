// Exporting 1,000 documents of 50 fields to CSV through a field mapping (other names, another order, a few fields
// left out, dates and numbers in export formats) against the same export without a mapping. "ratio" is the mapped
// run's time over the plain one's; the limit is 1.2.

#include "EngineResults.h"
#include "ExportOptions.h"
#include "FieldMapper.h"
#include "export/ExportBenchSupport.h"

#include <QElapsedTimer>

using namespace FormsController;

namespace {

constexpr int kFileExportBenchDocuments = 1000;
constexpr int kFileExportBenchFields = 50;

struct CFileExportBenchProject : QvBench::CExportBenchProject {
  std::vector<Qel::CPtr<ITemplateNode>> fields;
};

CFileExportBenchProject* g_fileExportBenchProject = nullptr;

// Every fifth field a number, every fifth (shifted) a date; German texts.
int FieldDataType(int i) { return i % 5 == 1 ? FVT_Number : i % 5 == 2 ? FVT_Date : FVT_Text; }

// One small page per document, matched to the definition's page template; each page's 50 values stored in one
// transaction, as recognition stores them.
CFileExportBenchProject& FileExportBenchProject() {
  static CFileExportBenchProject p = [] {
    CFileExportBenchProject made;
    QImage form(400, 1000, QImage::Format_Grayscale8);
    form.fill(Qt::white);
    form.setDotsPerMeterX(3937);
    form.setDotsPerMeterY(3937);
    made.MakeDefinition(form, "Mapping", "Form");
    for (int i = 0; i < kFileExportBenchFields; ++i) {
      const Qel::CPtr<ITemplateNode> field =
          made.page->GetBlocks()
              ->CreateField(TNT_Text, {Qel::CRect(QRect(10, 10 + i * 19, 300, 16))}, {})
              ->GetTemplateNode();
      field->SetName(Qel::CUnicodeString(QStringLiteral("Field %1").arg(i)));
      field->SetRecognitionLanguages({0x0407});
      if (FieldDataType(i) != FVT_Text) field->SetDataType(FieldDataType(i));
      made.fields.push_back(field);
    }
    made.AddDocuments(kFileExportBenchDocuments, "Documents", [&made](IDocument& document, int d) {
      std::vector<CFieldReading> readings;
      for (int i = 0; i < kFileExportBenchFields; ++i) {
        const int type = FieldDataType(i);
        CFieldReading reading;
        reading.fieldId = made.fields[size_t(i)]->GetId();
        reading.valueType = type;
        reading.text = type == FVT_Number ? QStringLiteral("%1,%2").arg(d * 7 + i).arg(i % 10)
                       : type == FVT_Date ? QStringLiteral("%1.%2.2026").arg(1 + (d + i) % 28).arg(1 + i % 12)
                                          : QStringLiteral("Value %1 of document %2").arg(i).arg(d);
        reading.confidence.assign(size_t(reading.text.size()), 100);
        readings.push_back(std::move(reading));
      }
      StorePageAnalysisAndReading(document.GetPages()->GetAt(0).Get(), made.section->GetId(), made.page->GetId(),
                                  readings, 0);
    });
    return made;
  }();
  g_fileExportBenchProject = &p;
  return p;
}

double ExportOnce(IFileExportOptions& options, const CFileExportBenchProject& p) {
  QTemporaryDir target;
  QElapsedTimer timer;
  timer.start();
  // The run as the program makes it: the columns from the options, then the file.
  Export::ExportDocumentData(options, *p.batch, p.documents, Export::MappedColumns(options, p.definition.Get()),
                             target.filePath("out.csv"));
  return double(timer.nsecsElapsed()) / 1e6;
}

void BM_FileExportMapped50FieldsVersusUnmapped(benchmark::State& state) {
  CFileExportBenchProject& p = FileExportBenchProject();
  const Qel::CPtr<IFileExportOptions> plain = CreateFileExportOptions();
  plain->SetFileFormat(DFF_Csv);
  plain->SetEncodingType(EET_Unicode);
  plain->SetUnicodeForm(EUF_Utf8);
  const auto mapped = Qel::CheckedCast<IFileExportOptions>(Qel::DuplicateObject(*plain));
  // Backwards, renamed, every tenth left out, dates and numbers formatted.
  for (int i = kFileExportBenchFields - 1; i >= 0; --i) {
    const Qel::CPtr<IFieldMapping> entry = mapped->GetFieldMappings()->AddNew();
    entry->SetField(Qel::QueryInterface<IPersistentObject>(p.fields[size_t(i)])->GetReference().Get());
    entry->SetTarget(Qel::CUnicodeString(QStringLiteral("Column %1").arg(i)));
    entry->SetExcluded(i % 10 == 9);
    const int type = FieldDataType(i);
    if (type == FVT_Number) entry->SetFormat(",2");
    if (type == FVT_Date) entry->SetFormat("%Y-%m-%d");
  }
  QvBench::CInterleavedRatio ratio;
  double plainTotal = 0, mappedTotal = 0;
  bool mappedFirst = false;
  for (auto _ : state) {
    double mappedMs = mappedFirst ? ExportOnce(*mapped, p) : 0;
    const double plainMs = ExportOnce(*plain, p);
    if (!mappedFirst) mappedMs = ExportOnce(*mapped, p);
    mappedFirst = !mappedFirst;
    plainTotal += plainMs;
    mappedTotal += mappedMs;
    ratio.Add(plainMs, mappedMs);
  }
  const double n = double(state.iterations());
  state.counters["plain_ms"] = plainTotal / n;
  state.counters["mapped_ms"] = mappedTotal / n;
  ratio.SetCounters(state);
}
BENCHMARK(BM_FileExportMapped50FieldsVersusUnmapped)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  return QvBench::RunExportBenchmarks(argc, argv, {{"BM_FileExport", 1.2}}, [] {
    if (g_fileExportBenchProject) g_fileExportBenchProject->workspace->CloseProject();
  });
}
