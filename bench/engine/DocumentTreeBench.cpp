// Documents' trees: opening a tree grows with its nodes, and opening a batch reads no tree.

#include "BenchReport.h"
#include "EngineObjects.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <benchmark/benchmark.h>

using namespace FormsController;

namespace {

// Together with the row's instance this makes five nodes per stored row, so the node counts of
// both benchmarks follow from it.
constexpr int kColumns = 4;

// Created on first use and kept until the process ends, because the benchmarks hold paths into it
// in static variables. Every project goes into this one folder, so each needs its own name.
QTemporaryDir& Folder() {
  static QTemporaryDir folder;
  return folder;
}

// A project with one definition (a table of four columns) and documents of it. `rows[i]` rows of values stored for
// document i (0: the document has no tree stored).
QString MakeTreeProject(const QString& name, const std::vector<int>& rows) {
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  workspace->CreateProject(Folder().path(), name, 0);
  Qel::CPtr<IDocumentTemplate> definition = workspace->GetDocumentDefinitions()->AddNew("Order");
  Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
  // Uses the section a new definition may already have and creates one only when there is none.
  Qel::CPtr<ITemplateNode> section = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
  Qel::CPtr<ITemplateNode> table = section->GetChildNodes()->CreateNode(TNT_Table, "Items");
  std::vector<int64_t> columns;
  for (int c = 0; c < kColumns; ++c)
    columns.push_back(table->GetChildNodes()->CreateNode(TNT_Text, QString("Column%1").arg(c))->GetId());
  Qel::CPtr<IBatch> batch = workspace->GetBatches()->AddNew("Orders");
  const QString path = workspace->GetPath();
  // The ids are copied out before the project closes; the inserts below need them once the engine
  // has let go of the file.
  const qlonglong batchId = batch->GetId(), definitionId = definition->GetId(), tableId = table->GetId();
  workspace->CloseProject();
  {
    // The enclosing block ends the connection handle and its queries before removeDatabase, which
    // Qt requires to be called with none of them in use.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "tree-fill");
    db.setDatabaseName(path);
    db.open();
    // One transaction for all inserts: 10,000 documents of 5 rows take 10,000 + 50,000 + 200,000
    // statements, and SQLite would otherwise commit each one separately.
    db.transaction();
    QSqlQuery doc(db), node(db), value(db);
    doc.prepare("INSERT INTO qv_documents (batch_id, position, name, template_id) VALUES (?, ?, ?, ?)");
    // Only table rows are stored as nodes. The cells exist solely as field values that point to
    // their row through instance_id.
    node.prepare(
        "INSERT INTO qv_document_nodes (document_id, parent_id, template_node_id, position) VALUES (?, 0, ?, ?)");
    value.prepare(
        "INSERT INTO qv_field_values (document_id, field_id, instance_id, text, value_type, valid, confidence) "
        "VALUES (?, ?, ?, ?, 0, 1, ?)");
    for (size_t d = 0; d < rows.size(); ++d) {
      // Values bind by position, so the calls must keep the order of the columns in the prepared
      // statement.
      doc.addBindValue(batchId);
      doc.addBindValue(qlonglong(d + 1));
      doc.addBindValue(QString("Order %1").arg(d));
      doc.addBindValue(definitionId);
      doc.exec();
      const qlonglong documentId = doc.lastInsertId().toLongLong();
      for (int r = 0; r < rows[d]; ++r) {
        node.addBindValue(documentId);
        node.addBindValue(tableId);
        node.addBindValue(r);
        node.exec();
        // Read right after the insert, since the row's four values refer to this id.
        const qlonglong rowId = node.lastInsertId().toLongLong();
        for (int64_t column : columns) {
          const QString text = QString("Article %1").arg(r);
          value.addBindValue(documentId);
          value.addBindValue(qlonglong(column));
          value.addBindValue(rowId);
          value.addBindValue(text);
          // One byte per character of the text: "Article 7" gets nine.
          value.addBindValue(QByteArray(text.size(), char(97)));
          value.exec();
        }
      }
    }
    db.commit();
    db.close();
  }
  QSqlDatabase::removeDatabase("tree-fill");
  return path;
}

// Counts the node itself and everything below it. A node with an instance list is followed through
// that list and not through its children; a null list ends the descent. A table of 40 rows gives 1
// + 40 × 5 = 201. Each value's text is fetched too, so the walk includes reading the values.
int CountNodes(IDocumentNode* node) {
  int count = 1;
  Qel::CPtr<IDocumentNodes> list = node->GetInstances() ? node->GetInstances() : node->GetChildren();
  for (int i = 0; list && i < list->GetCount(); ++i) count += CountNodes(list->GetAt(i).Get());
  if (Qel::CPtr<IFieldValue> value = node->GetValue()) benchmark::DoNotOptimize(value->GetText());
  return count;
}

// Opens the document's tree and walks it; the project is open already.
double OpenTreeMilliseconds(IProject* workspace, int document, int& nodes) {
  // The document is looked up before the timer starts, which keeps listing the batch out of the
  // time; fetching the root node is inside it.
  Qel::CPtr<IDocument> d = workspace->GetBatches()->GetAt(0)->GetDocuments()->GetAt(document);
  QElapsedTimer timer;
  timer.start();
  nodes = CountNodes(d->GetRootNode().Get());
  return double(timer.nsecsElapsed()) / 1e6;
}

// The ratio comes from the timers inside the loop, as the benchmark's own time also includes
// opening and closing the project. Both sizes are measured in each iteration, so a slow spell of
// the machine tends to touch both.
void BM_DocumentTreeOpen2000Versus200Nodes(benchmark::State& state) {
  // A row is the instance and its four cells: 40 rows make 200 nodes, 400 rows 2,000.
  static const QString path = MakeTreeProject("TreeSizes", {40, 400});
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  QvBench::CInterleavedRatio ratio;
  double smallTotal = 0, largeTotal = 0;
  int smallNodes = 0, largeNodes = 0;
  for (auto _ : state) {
    // Each time a fresh project: a tree is read once per document object.
    workspace->OpenProject(path);
    const double smallMs = OpenTreeMilliseconds(workspace.Get(), 0, smallNodes);
    const double largeMs = OpenTreeMilliseconds(workspace.Get(), 1, largeNodes);
    workspace->CloseProject();
    smallTotal += smallMs;
    largeTotal += largeMs;
    ratio.Add(smallMs, largeMs);
  }
  state.counters["nodes_small"] = smallNodes;
  state.counters["nodes_large"] = largeNodes;
  state.counters["open_small_ms"] = smallTotal / double(state.iterations());
  state.counters["open_large_ms"] = largeTotal / double(state.iterations());
  // The limit is 12 for ten times the nodes: reading a tree is linear.
  ratio.SetCounters(state);
}
BENCHMARK(BM_DocumentTreeOpen2000Versus200Nodes)->Unit(benchmark::kMillisecond)->Iterations(10);

// Here opening the project is part of the time, while closing it is not. Asking for the last
// document's name makes the list reach its end; the batch must hold at least one document, or the
// index would be -1.
double OpenBatchMilliseconds(IProject* workspace, const QString& path) {
  QElapsedTimer timer;
  timer.start();
  workspace->OpenProject(path);
  Qel::CPtr<IBatchDocuments> documents = workspace->GetBatches()->GetAt(0)->GetDocuments();
  benchmark::DoNotOptimize(documents->GetCount());
  benchmark::DoNotOptimize(documents->GetAt(documents->GetCount() - 1)->GetName());
  const double ms = double(timer.nsecsElapsed()) / 1e6;
  workspace->CloseProject();
  return ms;
}

// Both projects have 10,000 documents and differ only in their stored rows, none against five
// each, so the ratio shows what the trees add to opening a batch.
void BM_DocumentTreeBatchOpenWithTreesVersusWithout(benchmark::State& state) {
  static const QString without = MakeTreeProject("NoTrees", std::vector<int>(10000, 0));
  static const QString with = MakeTreeProject("Trees", std::vector<int>(10000, 5));
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  QvBench::CInterleavedRatio ratio;
  double withoutTotal = 0, withTotal = 0;
  for (auto _ : state) {
    const double withoutMs = OpenBatchMilliseconds(workspace.Get(), without);
    const double withMs = OpenBatchMilliseconds(workspace.Get(), with);
    withoutTotal += withoutMs;
    withTotal += withMs;
    // The base time goes first and the measured one second, as in the other benchmarks.
    ratio.Add(withoutMs, withMs);
  }
  state.counters["open_without_ms"] = withoutTotal / double(state.iterations());
  state.counters["open_with_ms"] = withTotal / double(state.iterations());
  // The limit is 1.2: the batch's documents are listed without their trees.
  ratio.SetCounters(state);
}
BENCHMARK(BM_DocumentTreeBatchOpenWithTreesVersusWithout)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
