// Checking rules on every core: 1,000 documents of a definition with 20 rules of every type, checked by one worker
// and by all, in the same run.

#include "EngineObjects.h"
#include "EngineRules.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QVariant>
#include <algorithm>
#include <benchmark/benchmark.h>

using namespace FormsController;

namespace {

constexpr int kRulesBenchDocuments = 1000;

QTemporaryDir& RulesBenchFolder() {
  static QTemporaryDir folder;
  return folder;
}

CRuleSettings RulesBenchSettings(QStringList fields) {
  CRuleSettings s;
  s.fields = std::move(fields);
  return s;
}

// Fields A0..A9 (numbers) and T0..T4 (texts) and 20 rules over them; every document holds values that break a few.
QString MakeRulesProject() {
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  workspace->CreateProject(RulesBenchFolder().path(), "Rules", 0);
  Qel::CPtr<IDocumentTemplate> definition = workspace->GetDocumentDefinitions()->AddNew("Invoice");
  Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
  Qel::CPtr<ITemplateNode> section = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
  std::vector<qlonglong> ids;
  for (int i = 0; i < 10; ++i)
    ids.push_back(section->GetChildNodes()->CreateNode(TNT_Number, QString("A%1").arg(i))->GetId());
  for (int i = 0; i < 5; ++i)
    ids.push_back(section->GetChildNodes()->CreateNode(TNT_Text, QString("T%1").arg(i))->GetId());
  Qel::CPtr<IRuleDefs> rules = definition->GetRuleDefs();
  auto add = [&](const QString& name, const char* type, const CRuleSettings& settings) {
    SetRuleSettings(rules->Add(name, type).Get(), settings);
  };
  for (int i = 0; i < 5; ++i)
    add(QString("Required %1").arg(i), RuleTypeRequired, RulesBenchSettings({QString("T%1").arg(i)}));
  for (int i = 0; i < 3; ++i) {
    CRuleSettings s = RulesBenchSettings({QString("A%1").arg(i), QString("A%1").arg(i + 3)});
    s.op = "<=";
    add(QString("Compare %1").arg(i), RuleTypeCompare, s);
  }
  for (int i = 0; i < 3; ++i)
    add(QString("Sum %1").arg(i), RuleTypeSum, RulesBenchSettings({"A9", "A0", "A1", "A2", "A3"}));
  for (int i = 0; i < 3; ++i) {
    CRuleSettings s = RulesBenchSettings({"T4"});
    s.algorithm = "luhn";
    add(QString("Check digit %1").arg(i), RuleTypeCheckDigit, s);
  }
  for (int i = 0; i < 3; ++i) {
    CRuleSettings s = RulesBenchSettings({"T3"});
    s.items = {"DE", "FR", "IT", "ES", "NL"};
    add(QString("List %1").arg(i), RuleTypeList, s);
  }
  for (int i = 0; i < 3; ++i) {
    CRuleSettings s = RulesBenchSettings({"A0", "A1", "A9"});
    s.script = QString(
                   "var sum = 0;\n"
                   "for (var k = 0; k < 9; k++) sum += Document.Field('A' + k).Value || 0;\n"
                   "if (sum < %1) Rule.Warn('small', 'A9');\n"
                   "return Document.Field('A0').Value + Document.Field('A1').Value <= Document.Field('A9').Value;")
                   .arg(i * 10);
    add(QString("Script %1").arg(i), RuleTypeScript, s);
  }
  Qel::CPtr<IBatch> batch = workspace->GetBatches()->AddNew("Invoices");
  const QString path = workspace->GetPath();
  const qlonglong batchId = batch->GetId(), definitionId = definition->GetId();
  const int version = definition->GetVersion();
  workspace->CloseProject();
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "rules-fill");
    db.setDatabaseName(path);
    db.open();
    db.transaction();
    QSqlQuery doc(db), value(db);
    doc.prepare(
        "INSERT INTO qv_documents (batch_id, position, name, template_id, template_version) VALUES (?, ?, ?, ?, ?)");
    value.prepare(
        "INSERT INTO qv_field_values (document_id, field_id, instance_id, text, value_type, valid, confidence) "
        "VALUES (?, ?, 0, ?, 0, 1, ?)");
    for (int d = 0; d < kRulesBenchDocuments; ++d) {
      doc.addBindValue(batchId);
      doc.addBindValue(d + 1);
      doc.addBindValue(QString("Invoice %1").arg(d));
      doc.addBindValue(definitionId);
      doc.addBindValue(version);
      doc.exec();
      const qlonglong documentId = doc.lastInsertId().toLongLong();
      for (size_t f = 0; f < ids.size(); ++f) {
        QString text;
        if (f < 9)
          text = QString::number((d + int(f)) % 50);
        else if (f == 9)
          text = QString::number(d % 200);
        else if (f == 13)
          text = d % 7 ? "DE" : "XX";
        else if (f == 14)
          text = d % 5 ? "79927398713" : "79927398710";
        else if ((d + int(f)) % 11)
          text = "Acme";
        if (text.isEmpty()) continue;
        value.addBindValue(documentId);
        value.addBindValue(ids[f]);
        value.addBindValue(text);
        value.addBindValue(QByteArray(text.size(), char(100)));
        value.exec();
      }
    }
    db.commit();
    db.close();
  }
  QSqlDatabase::removeDatabase("rules-fill");
  return path;
}

double CheckRulesMilliseconds(IProject* workspace, int workers) {
  SetRuleCheckWorkers(workers);
  Qel::CPtr<IBatch> batch = workspace->GetBatches()->GetAt(0);
  Qel::CArray<Qel::CPtr<IDocument>> documents;
  for (int i = 0; i < batch->GetDocuments()->GetCount(); ++i) documents.push_back(batch->GetDocuments()->GetAt(i));
  QElapsedTimer timer;
  timer.start();
  batch->CheckRules(documents, nullptr);
  const double ms = double(timer.nsecsElapsed()) / 1e6;
  SetRuleCheckWorkers(0);
  return ms;
}

void BM_CheckRules1000Documents20Rules(benchmark::State& state) {
  static const QString path = MakeRulesProject();
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  workspace->OpenProject(path);
  const int cores = std::max(1, QThread::idealThreadCount());
  // The best of each: what else runs on the machine only ever slows a check down, and the two are taken by turns so
  // that a slow stretch of the machine cannot favour one of them.
  double oneBest = 0, allBest = 0;
  // The first check stores every error; the ones measured replace them with the same.
  CheckRulesMilliseconds(workspace.Get(), 0);
  for (auto _ : state) {
    const double one = CheckRulesMilliseconds(workspace.Get(), 1);
    const double all = CheckRulesMilliseconds(workspace.Get(), cores);
    oneBest = oneBest > 0 ? std::min(oneBest, one) : one;
    allBest = allBest > 0 ? std::min(allBest, all) : all;
  }
  int withErrors = 0;
  Qel::CPtr<IBatchDocuments> documents = workspace->GetBatches()->GetAt(0)->GetDocuments();
  for (int i = 0; i < documents->GetCount(); ++i) withErrors += documents->GetAt(i)->HasRuleErrors();
  workspace->CloseProject();
  state.counters["cores"] = cores;
  state.counters["documents_with_errors"] = withErrors;
  state.counters["one_worker_ms"] = oneBest;
  state.counters["all_cores_ms"] = allBest;
  // At least 0.8: every core checks at most a fifth slower than one worker alone.
  state.counters["parallel_efficiency"] = (oneBest / allBest) / cores;
}
BENCHMARK(BM_CheckRules1000Documents20Rules)->Unit(benchmark::kMillisecond)->Iterations(7);

}  // namespace
