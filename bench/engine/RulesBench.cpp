// Checking rules on every core: 1,000 documents of a definition with 20 rules of every type, checked by one worker
// and by all, in the same run.

#include "BenchReport.h"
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
#include <sched.h>
#include <vector>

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

// The cores this process may run on.
std::vector<int> AllowedCores(const cpu_set_t& allowed) {
  std::vector<int> cores;
  for (int core = 0; core < CPU_SETSIZE; ++core)
    if (CPU_ISSET(core, &allowed)) cores.push_back(core);
  return cores;
}

// One worker on the calling thread, kept to `core` while it checks.
double OneWorkerOnCoreMilliseconds(IProject* workspace, int core, const cpu_set_t& allowed) {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(core, &one);
  sched_setaffinity(0, sizeof one, &one);
  const double ms = CheckRulesMilliseconds(workspace, 1);
  sched_setaffinity(0, sizeof allowed, &allowed);
  return ms;
}

void BM_CheckRules1000Documents20Rules(benchmark::State& state) {
  static const QString path = MakeRulesProject();
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  workspace->OpenProject(path);
  const int cores = std::max(1, QThread::idealThreadCount());
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  sched_getaffinity(0, sizeof allowed, &allowed);
  const std::vector<int> coreList = AllowedCores(allowed);
  // One worker's rate is taken on each core the check runs on: the cores of a virtual machine need not be equally
  // fast (some run a third slower than others, and which ones changes over time), and all of them check together,
  // so the rate that all cores reach at best is the sum of what each does alone. Each turn takes one worker on the
  // next core and then all cores together, so that a slow stretch of the machine cannot favour either, and the
  // checking threads wait as long before each check on all cores as a check by one worker takes. The best of each:
  // what else runs on the machine only ever slows a check down.
  std::vector<double> oneBest(coreList.size(), 0.0);
  double allBest = 0;
  // The first check stores every error and starts the checking threads; the ones measured replace the errors with
  // the same.
  CheckRulesMilliseconds(workspace.Get(), 0);
  // Each turn's own efficiency too: all cores against the one core of that turn, whose speed it shares.
  QvBench::CInterleavedRatio efficiency;
  size_t turn = 0;
  for (auto _ : state) {
    const size_t k = turn++ % coreList.size();
    const double one = OneWorkerOnCoreMilliseconds(workspace.Get(), coreList[k], allowed);
    oneBest[k] = oneBest[k] > 0 ? std::min(oneBest[k], one) : one;
    const double all = CheckRulesMilliseconds(workspace.Get(), cores);
    allBest = allBest > 0 ? std::min(allBest, all) : all;
    efficiency.AddRatio(one / all / double(coreList.size()));
  }
  // Cores the turns did not reach (more cores than turns) each take one worker now.
  for (size_t k = 0; k < coreList.size(); ++k)
    if (oneBest[k] == 0) oneBest[k] = OneWorkerOnCoreMilliseconds(workspace.Get(), coreList[k], allowed);
  int withErrors = 0;
  Qel::CPtr<IBatchDocuments> documents = workspace->GetBatches()->GetAt(0)->GetDocuments();
  for (int i = 0; i < documents->GetCount(); ++i) withErrors += documents->GetAt(i)->HasRuleErrors();
  workspace->CloseProject();
  double rates = 0;
  for (const double ms : oneBest) rates += 1.0 / ms;
  // What one worker takes at the cores' mean rate.
  const double one = double(oneBest.size()) / rates;
  const double fastest = *std::min_element(oneBest.begin(), oneBest.end());
  state.counters["cores"] = cores;
  state.counters["documents_with_errors"] = withErrors;
  state.counters["one_worker_ms"] = one;
  state.counters["fastest_core_ms"] = fastest;
  state.counters["slowest_core_ms"] = *std::max_element(oneBest.begin(), oneBest.end());
  state.counters["all_cores_ms"] = allBest;
  // At least 0.8: every core checks at most a fifth slower than one worker alone on it; the median of the turns.
  efficiency.SetCounters(state, "parallel_efficiency");
  // The same from the best time of each side: what else runs on the machine only ever slows a check down.
  state.counters["best_times_efficiency"] = (one / allBest) / double(oneBest.size());
  // The same against the fastest core alone, which on cores of unequal speed no check on all of them can reach.
  state.counters["fastest_core_efficiency"] = (fastest / allBest) / double(oneBest.size());
}
// Every core takes one worker at least three times, and there are at least seven turns.
BENCHMARK(BM_CheckRules1000Documents20Rules)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(std::max(7, 3 * QThread::idealThreadCount()));

}  // namespace
