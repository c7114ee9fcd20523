// The multi-selection tree view over the report list: painting one page of a 100,000-row list may cost at
// most 1.5 times painting a page of a 1,000-row list, and expanding an item with 10,000 children costs
// about ten times expanding one with 1,000. The batch grid over a real project: sorting 100,000 documents by a
// text column costs at most twelve times sorting 10,000 (n log n: each row's value is read from the engine once
// per sort), and painting a page of it costs as much with 100,000 documents as with 1,000 (within 1.5 times).
// The ratios are printed after the runs.

#include "EngineObjects.h"
#include "Explorer/Items/BatchSuperGridView.h"
#include "Explorer/Base/ExplorerFrame.h"
#include "Services/ShellSettings.h"
#include "Views/MultiSelTreeView.h"

#include "BenchReport.h"
#include "QelMessage.h"
#include "QelSetup.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>
#include <random>

namespace {

// An item with a number of children, each of which has a number of its own.
class CBenchItem : public CTreeItem {
public:
  CBenchItem(int number, int children, int grandChildren = 0)
      : m_number(number), m_children(children), m_grandChildren(grandChildren) {}
  Qel::CUnicodeString GetItemText() override { return QStringLiteral("Document %1").arg(m_number); }
  bool HasChildren() override { return m_children > 0; }
  void PopulateChildren() override {
    for (int i = 0; i < m_children; ++i) AddChild(std::make_unique<CBenchItem>(i, m_grandChildren));
  }

private:
  int m_number;
  int m_children;
  int m_grandChildren;
};

std::unique_ptr<CMultiSelTreeView> MakeView() {
  auto view = std::make_unique<CMultiSelTreeView>();
  view->Create(nullptr, Qel::CRect(0, 0, 600, 800), {}, Wex::WS_VISIBLE);
  return view;
}

// Each round paints a page of the list of 1,000 rows and one of 100,000, each as often as a twentieth of a second
// takes; "ratio" is the median of the rounds' ratios, the larger list's time over the smaller one's.
void PaintPage(benchmark::State& state) {
  const std::unique_ptr<CMultiSelTreeView> small = MakeView(), large = MakeView();
  small->SetRootItem(std::make_unique<CBenchItem>(0, 1000), false);
  large->SetRootItem(std::make_unique<CBenchItem>(0, 100000), false);
  for (CMultiSelTreeView* view : {small.get(), large.get()}) view->EnsureVisible(view->GetItemCount() / 2, false);
  QImage target(600, 800, QImage::Format_RGB32);
  const auto paint = [&](CMultiSelTreeView& view) {
    return [&] {
      view.GetSafeHwnd()->render(&target);
      benchmark::DoNotOptimize(target.bits());
    };
  };
  const int repeats = QvBench::CInterleavedRatio::RepeatsFor(paint(*large));
  QvBench::CInterleavedRatio ratio;
  for (auto _ : state) state.SetIterationTime(ratio.Time(paint(*small), paint(*large), repeats) / repeats);
  ratio.SetCounters(state);
  state.counters["rows_painted"] = large->GetLastPaintedRowCount();
  small->DestroyWindow();
  large->DestroyWindow();
}

// Each round expands an item of 1,000 children and one of 10,000, five times each; the time is the expansion alone,
// the item made afresh before each.
void ExpandItem(benchmark::State& state) {
  const std::unique_ptr<CMultiSelTreeView> view = MakeView();
  const auto expand = [&](int children) {
    double seconds = 0;
    for (int i = 0; i < 5; ++i) {
      view->SetRootItem(std::make_unique<CBenchItem>(0, 1, children), false);
      CTreeItem* item = view->GetRowItem(0);
      const auto start = std::chrono::steady_clock::now();
      view->ExpandItem(item);
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      benchmark::DoNotOptimize(view->GetItemCount());
    }
    return seconds;
  };
  QvBench::CInterleavedRatio ratio;
  for (auto _ : state) {
    const double small = expand(1000), large = expand(10000);
    ratio.Add(small, large);
    state.SetIterationTime(large / 5);
  }
  ratio.SetCounters(state);
  view->SetRootItem(nullptr, false);
  view->DestroyWindow();
}

// A project with one batch of the given number of documents, each with a comment in an unrelated order, so that
// every sort by the comment moves the rows. The documents are written straight through SQL so that building
// the project does not take one durable transaction per document.
QString MakeProject(const QString& folder, int documents) {
  Qel::CPtr<FormsController::IProject> workspace =
      Qel::CreateObject<FormsController::IProject>("Pellomar7Controller.Workspace");
  workspace->CreateProject(folder, "Bench", 0);
  const qlonglong batchId = workspace->GetBatches()->AddNew("Batch")->GetId();
  const QString path = workspace->GetPath();
  workspace->CloseProject();
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "fill");
    db.setDatabaseName(path);
    db.open();
    db.transaction();
    QSqlQuery insert(db);
    insert.prepare("INSERT INTO qv_documents (batch_id, position, name, comment) VALUES (?, ?, ?, ?)");
    std::mt19937 random{uint32_t(documents)};
    for (int i = 0; i < documents; ++i) {
      insert.addBindValue(batchId);
      insert.addBindValue(i + 1);
      insert.addBindValue(QStringLiteral("Document %1").arg(i));
      insert.addBindValue(QStringLiteral("Comment %1").arg(random() % 1000000));
      insert.exec();
    }
    db.commit();
    db.close();
  }
  QSqlDatabase::removeDatabase("fill");
  return path;
}

// The batch explorer's part that the grid needs: a frame whose one view is a grid of the batch's documents.
class CGridFrame : public CExplorerFrame {
public:
  explicit CGridFrame(FormsController::IBatch* batch) : CExplorerFrame(batch), m_batch(batch) {
    m_layout.SetViews({1, 4}, 1, 1, 2);
  }
  Wex::HWND CreateView(int viewId) override {
    if (viewId != 2) return nullptr;
    grid = new CBatchSuperGridView(m_batch);
    grid->SetDeleteOnDestroy(true);
    return grid->Create(GetSafeHwnd(), Qel::CRect(0, 0, 600, 800), {}, Wex::WS_CHILD | Wex::WS_VISIBLE, 0, 2);
  }
  bool CanShowView(int viewId) override { return viewId == 2; }
  CViewLayoutNode* GetLayoutRoot() override { return &m_layout; }

  CBatchSuperGridView* grid = nullptr;

private:
  FormsController::IBatch* m_batch;
  CViewLayoutNode m_layout;
};

// An open project of documents in a batch grid of a window of 600 by 800.
class COpenGrid {
public:
  explicit COpenGrid(int documents) {
    // The library runs a benchmark more than once: each size of project is made once.
    static QTemporaryDir scratch;
    static std::map<int, QString> made;
    if (!made.count(documents))
      made[documents] = MakeProject(QDir(scratch.path()).filePath(QString::number(documents)), documents);
    m_project = Qel::CreateObject<FormsController::IProject>("Pellomar7Controller.Workspace");
    m_project->OpenProject(made[documents]);
    m_host.resize(600, 800);
    m_frame = new CGridFrame(m_project->GetBatches()->GetAt(0).Get());
    m_frame->SetDeleteOnDestroy(true);
    m_frame->CreateAndArrange(&m_host);
    m_frame->GetSafeHwnd()->setGeometry(0, 0, 600, 800);
    m_host.show();
    QCoreApplication::processEvents();
  }
  ~COpenGrid() {
    m_frame->DestroyWindow();
    m_project->CloseProject();
  }
  CSuperGridView& Grid() { return *m_frame->grid; }
  // The header position of a column, shown first when it is hidden.
  int HeaderColumnOf(int columnId) {
    CListColumns& table = Grid().GetColumns();
    CListColumn* column = table.GetColumn(table.FindPredefinedColumn(columnId));
    if (!column->visible) {
      column->visible = true;
      Grid().RebuildColumns();
    }
    for (int n = 0; n < table.GetVisibleColumnCount(); ++n)
      if (table.GetVisibleColumn(n) == column) return n;
    return -1;
  }

private:
  Qel::CPtr<FormsController::IProject> m_project;
  QWidget m_host;
  CGridFrame* m_frame = nullptr;
};

// The comment column of the document rows.
constexpr int kCommentColumn = 20;

// Each iteration sorts a grid of 10,000 and one of 100,000 documents by their comments, turning the direction
// round each time; the time is the larger grid's, and "ratio" is the median of the iterations' ratios of its time over
// the smaller one's.
void SortGrid(benchmark::State& state) {
  COpenGrid small(10000), large(100000);
  const int smallColumn = small.HeaderColumnOf(kCommentColumn), largeColumn = large.HeaderColumnOf(kCommentColumn);
  QvBench::CInterleavedRatio ratio;
  for (auto _ : state)
    state.SetIterationTime(ratio.Time([&] { small.Grid().SortByHeaderColumn(smallColumn); },
                                      [&] { large.Grid().SortByHeaderColumn(largeColumn); }));
  ratio.SetCounters(state);
}

// Each round paints a page of the grid of 1,000 documents and one of 100,000, as PaintPage.
void PaintGridPage(benchmark::State& state) {
  COpenGrid small(1000), large(100000);
  QImage target(600, 800, QImage::Format_RGB32);
  for (COpenGrid* open : {&small, &large}) open->Grid().EnsureVisible(open->Grid().GetItemCount() / 2, false);
  const auto paint = [&](COpenGrid& open) {
    return [&] {
      open.Grid().GetSafeHwnd()->render(&target);
      benchmark::DoNotOptimize(target.bits());
    };
  };
  const int repeats = QvBench::CInterleavedRatio::RepeatsFor(paint(large));
  QvBench::CInterleavedRatio ratio;
  for (auto _ : state) state.SetIterationTime(ratio.Time(paint(small), paint(large), repeats) / repeats);
  ratio.SetCounters(state);
  state.counters["rows_painted"] = large.Grid().GetLastPaintedRowCount();
}

BENCHMARK(PaintGridPage)->UseManualTime()->Iterations(9)->Unit(benchmark::kMicrosecond);
BENCHMARK(SortGrid)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);
BENCHMARK(PaintPage)->UseManualTime()->Iterations(9)->Unit(benchmark::kMicrosecond);
BENCHMARK(ExpandItem)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The texts of the wait cursor come from the resource library beside the program.
  Qel::AddResourcePrefix("Shell", QCoreApplication::applicationDirPath());
  // The grid's column tables are the user's settings: the bench's own, thrown away afterwards.
  QTemporaryDir settingsFolder;
  Qel::SetUserSettingsFile(QDir(settingsFolder.path()).filePath("user.ini"));
  FormsController::RegisterEngineClasses();
  CShellSettings settings;
  settings.m_batchColumns->Load();
  benchmark::Initialize(&argc, argv);
  QvBench::AddBuildContext();
  QvBench::CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Expanding: linear growth is a ratio of 10; half as much again is allowed for cache effects.
  reporter.PrintRatioCounters({{"PaintPage", 1.5}, {"ExpandItem", 15.0}, {"PaintGridPage", 1.5}, {"SortGrid", 12.0}});
  benchmark::Shutdown();
  return 0;
}
