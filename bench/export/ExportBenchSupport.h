#pragma once
// What the export benchmarks share: a project file in a temporary folder with one definition whose one page
// template is a form image, a batch of documents of one page each matched to it, and the program around the
// benchmarks.

#include "BatchExport.h"
#include "BenchReport.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "ExportOptions.h"
#include "QelMessage.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace QvBench {

struct CExportBenchProject {
  QTemporaryDir folder;
  Qel::CPtr<FormsController::IProject> workspace;
  Qel::CPtr<FormsController::IDocumentTemplate> definition;
  Qel::CPtr<FormsController::ISectionTemplate> section;
  Qel::CPtr<FormsController::IPageTemplate> page;
  QString image;
  // Closed by main before the program's objects go.
  Qel::CPtr<FormsController::IBatch> batch;
  Qel::CArray<Qel::CPtr<FormsController::IDocument>> documents;

  // Saves the form, then makes the project, its definition, one section and the page template on the form.
  void MakeDefinition(const QImage& form, const Qel::CUnicodeString& projectName,
                      const Qel::CUnicodeString& definitionName) {
    using namespace FormsController;
    image = folder.filePath("form.png");
    form.save(image);
    workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(folder.filePath("project"), projectName, 0);
    definition = workspace->GetDocumentDefinitions()->AddNew(definitionName);
    section = Qel::CheckedCast<ISectionTemplate>(definition->GetTemplateNodes()->CreateNode(TNT_Section));
    page = section->GetPageTemplates()->AddNew(image);
  }

  // A new batch of `count` copies of the form, each document matched to the definition; `match` stores what the
  // document's page holds (its n is the document's place).
  void AddDocuments(int count, const Qel::CUnicodeString& batchName,
                    const std::function<void(FormsController::IDocument&, int)>& match) {
    using namespace FormsController;
    const int digits = int(QString::number(count).size());
    Qel::CArray<Qel::CUnicodeString> files;
    for (int d = 0; d < count; ++d) {
      const QString copy = folder.filePath(QStringLiteral("page%1.png").arg(d, digits, 10, QLatin1Char('0')));
      QFile::copy(image, copy);
      files.Add(copy);
    }
    batch = workspace->GetBatches()->AddNew(batchName);
    batch->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
    const auto made = batch->GetDocuments();
    for (int d = 0; d < made->GetCount(); ++d) {
      const Qel::CPtr<IDocument> document = made->GetAt(d);
      document->SetTemplate(definition.Get(), 0, 0);
      match(*document, d);
      documents.Add(document);
    }
  }
};

// Runs the benchmarks with the engine's and the export's classes registered (the application is the caller's),
// prints one line per ratio with its limit, then lets `finish` close what the benchmarks opened.
inline int RunExportBenchmarks(int argc, char** argv, const std::vector<std::pair<std::string, double>>& limits,
                               const std::function<void()>& finish) {
  Qel::AddResourcePrefix("Shell", QCoreApplication::applicationDirPath());
  FormsController::RegisterEngineClasses();
  FormsController::RegisterExportClasses();
  benchmark::Initialize(&argc, argv);
  AddBuildContext();
  CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatioCounters(limits);
  if (finish) finish();
  benchmark::Shutdown();
  return 0;
}

}  // namespace QvBench
