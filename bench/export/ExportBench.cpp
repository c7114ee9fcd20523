// Exporting page images with redacted fields: 200 pages, 20 fields blacked out on each, against the same export
// with none. "ratio" is the redacted run's time over the plain one's; the limit is 1.3.

#include "EngineResults.h"
#include "ExportOptions.h"
#include "export/ExportBenchSupport.h"

#include <QElapsedTimer>
#include <QPainter>

using namespace FormsController;

namespace {

constexpr int kExportBenchPages = 200;
constexpr int kExportBenchFields = 20;

struct CExportBenchProject : QvBench::CExportBenchProject {
  // One reference per box drawn on the form, in the shape SetRedactedFields takes.
  Qel::CArray<Qel::CPtr<IPersistentReference>> redacted;
};

// A grey form of 20 boxed lines at 200 dpi, its page template's 20 fields on them, and 200 documents of one page
// each matched to it.
CExportBenchProject* g_exportBenchProject = nullptr;

CExportBenchProject& ExportBenchProject() {
  static CExportBenchProject p = [] {
    CExportBenchProject made;
    QImage form(1654, 2339, QImage::Format_Grayscale8);
    form.fill(Qt::white);
    // 7874 dots per metre times 0.0254 is 200 dpi, at which 1654 by 2339 pixels are an A4 page.
    form.setDotsPerMeterX(7874);
    form.setDotsPerMeterY(7874);
    std::vector<QRect> boxes;
    {
      // The block ends the painter before the form is saved and used as the page template.
      QPainter painter(&form);
      painter.setPen(Qt::black);
      for (int i = 0; i < kExportBenchFields; ++i) {
        // The last box starts at 150 + 19 * 100 = 2050 and is 60 high, so it still fits the page;
        // a field is later created on each of these rectangles.
        const QRect box(200, 150 + i * 100, 900, 60);
        painter.drawRect(box);
        painter.drawText(box.adjusted(8, 0, 0, 0), Qt::AlignVCenter, QStringLiteral("Value %1 of the form").arg(i));
        boxes.push_back(box);
      }
    }
    made.MakeDefinition(form, "Redaction", "Form");
    for (int i = 0; i < kExportBenchFields; ++i) {
      const auto field =
          made.page->GetBlocks()->CreateField(TNT_Text, {Qel::CRect(boxes[size_t(i)])}, {})->GetTemplateNode();
      made.redacted.Add(Qel::QueryInterface<IPersistentObject>(field)->GetReference());
    }
    made.AddDocuments(kExportBenchPages, "Pages", [&made](IDocument& document, int) {
      StorePageAnalysis(document.GetPages()->GetAt(0).Get(), made.section->GetId(), made.page->GetId());
    });
    return made;
  }();
  g_exportBenchProject = &p;
  return p;
}

// Each run writes into a new folder, so it never meets files of an earlier one. The time is taken
// before the folder is removed, as locals are destroyed only after the return value is worked out.
double ExportOnce(IFileExportOptions& options, const CExportBenchProject& p) {
  QTemporaryDir target;
  QElapsedTimer timer;
  timer.start();
  Export::ExportDocumentImages(options, *p.batch, p.documents, target.path());
  return double(timer.nsecsElapsed()) / 1e6;
}

void BM_ExportImagesRedacted20FieldsVersusNone(benchmark::State& state) {
  CExportBenchProject& p = ExportBenchProject();
  const Qel::CPtr<IFileExportOptions> plain = CreateFileExportOptions();
  plain->GetImageOptions()->SetFormat(EIF_Tif);
  // The source files are named page000 to page199, so naming by source keeps the 200 exported
  // files apart.
  plain->GetImageOptions()->GetFileNaming()->SetTemplate("<Source file>");
  // Copied once the plain options are complete, so that the two runs differ in the redacted fields
  // alone; a setting added to plain further down would be missing here.
  const auto redacted = Qel::CheckedCast<IFileExportOptions>(Qel::DuplicateObject(*plain));
  redacted->SetRedactedFields(p.redacted);
  QvBench::CInterleavedRatio ratio;
  double plainTotal = 0, redactedTotal = 0;
  // Each first in turn, so that neither gains by warm caches.
  bool redactedFirst = false;
  for (auto _ : state) {
    // The redacted export runs once per round, either here or after the plain one.
    double redactedMs = redactedFirst ? ExportOnce(*redacted, p) : 0;
    const double plainMs = ExportOnce(*plain, p);
    if (!redactedFirst) redactedMs = ExportOnce(*redacted, p);
    redactedFirst = !redactedFirst;
    plainTotal += plainMs;
    redactedTotal += redactedMs;
    ratio.Add(plainMs, redactedMs);
  }
  const double n = double(state.iterations());
  state.counters["plain_ms"] = plainTotal / n;
  state.counters["redacted_ms"] = redactedTotal / n;
  ratio.SetCounters(state);
}
// With three rounds the plain export goes first in the first and third, the redacted one in the
// second.
BENCHMARK(BM_ExportImagesRedacted20FieldsVersusNone)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  return QvBench::RunExportBenchmarks(argc, argv, {{"BM_ExportImages", 1.3}}, [] {
    // The pointer is null when a filter left the benchmark out, and then there is nothing to
    // close.
    if (g_exportBenchProject) g_exportBenchProject->workspace->CloseProject();
  });
}
