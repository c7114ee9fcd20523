// The multi-selection tree view over the report list: painting one page of a 100,000-row list may cost at
// most 1.5 times painting a page of a 1,000-row list, and expanding an item with 10,000 children costs
// about ten times expanding one with 1,000. Sorting a super grid of 100,000 rows by a text column costs at most
// twelve times sorting one of 10,000 (n log n: each row's value is read once per sort). The ratios are printed
// after the runs.

#include "Explorer/SuperGridView.h"
#include "Views/MultiSelTreeView.h"

#include "BenchReport.h"
#include "QelMessage.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>
#include <chrono>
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

void PaintPage(benchmark::State& state) {
  const std::unique_ptr<CMultiSelTreeView> view = MakeView();
  view->SetRootItem(std::make_unique<CBenchItem>(0, int(state.range(0))), false);
  view->EnsureVisible(view->GetItemCount() / 2, false);
  QImage target(600, 800, QImage::Format_RGB32);
  for (auto _ : state) {
    view->GetSafeHwnd()->render(&target);
    benchmark::DoNotOptimize(target.bits());
  }
  state.counters["rows_painted"] = view->GetLastPaintedRowCount();
  view->DestroyWindow();
}

void ExpandItem(benchmark::State& state) {
  const std::unique_ptr<CMultiSelTreeView> view = MakeView();
  for (auto _ : state) {
    state.PauseTiming();
    view->SetRootItem(std::make_unique<CBenchItem>(0, 1, int(state.range(0))), false);
    CTreeItem* item = view->GetRowItem(0);
    state.ResumeTiming();
    view->ExpandItem(item);
    benchmark::DoNotOptimize(view->GetItemCount());
  }
  view->SetRootItem(nullptr, false);
  view->DestroyWindow();
}

class CGridColumns : public CListColumns {
public:
  void CreatePredefinedColumns() override {
    for (int id : {0, 1}) {
      auto column = std::make_unique<CListColumn>();
      column->caption = id == 0 ? "Name" : "Key";
      column->predefinedId = id;
      column->predefined = true;
      column->width = 150;
      AddPredefinedColumn(std::move(column));
    }
  }
  Qel::CUnicodeString GetSettingsKey() const override { return "Shell\\BenchGrid"; }
};

// A document row: its name and a key in an unrelated order, so that every sort moves the rows.
class CDocumentRow : public CTreeItem, public CListItem {
public:
  CDocumentRow(CListColumns* columns, int number, int key)
      : m_columns(columns), m_name(QStringLiteral("Document %1").arg(number)), m_key(QStringLiteral("K%1").arg(key)) {}
  Qel::CUnicodeString GetItemText() override { return m_name; }
  CListColumns& GetColumns() override { return *m_columns; }
  Qel::CUnicodeString GetColumnText(int id) override { return id == 0 ? m_name : m_key; }

private:
  CListColumns* m_columns;
  Qel::CUnicodeString m_name, m_key;
};

class CDocumentsRow : public CTreeItem, public CListItem {
public:
  explicit CDocumentsRow(int count) : m_count(count) { m_columns.CreatePredefinedColumns(); }
  Qel::CUnicodeString GetItemText() override { return "Documents"; }
  bool HasChildren() override { return m_count > 0; }
  void PopulateChildren() override {
    std::mt19937 random{uint32_t(m_count)};
    for (int i = 0; i < m_count; ++i)
      AddChild(std::make_unique<CDocumentRow>(&m_columns, int(random() % 1000000), int(random() % 1000000)));
  }
  CListColumns& GetColumns() override { return m_columns; }

private:
  int m_count;
  CGridColumns m_columns;
};

// Each iteration sorts a grid of 10,000 and one of 100,000 rows by the other text column; the time is the larger
// grid's, and "ratio" is the larger grid's total time over the smaller one's.
void SortGrid(benchmark::State& state) {
  auto makeGrid = [](int rows) {
    auto view = std::make_unique<CSuperGridView>();
    view->Create(nullptr, Qel::CRect(0, 0, 600, 800), {}, Wex::WS_VISIBLE);
    view->ResetRootItem(std::make_unique<CDocumentsRow>(rows));
    return view;
  };
  const std::unique_ptr<CSuperGridView> small = makeGrid(10000), large = makeGrid(100000);
  double smallTotal = 0, largeTotal = 0;
  int column = 1;
  for (auto _ : state) {
    auto timed = [column](CSuperGridView& view) {
      const auto start = std::chrono::steady_clock::now();
      view.SortByHeaderColumn(column);
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    smallTotal += timed(*small);
    const double seconds = timed(*large);
    largeTotal += seconds;
    state.SetIterationTime(seconds);
    column = 1 - column;
  }
  state.counters["ratio"] = smallTotal > 0 ? largeTotal / smallTotal : 0;
  for (CSuperGridView* view : {small.get(), large.get()}) {
    view->SetRootItem(nullptr, false);
    view->DestroyWindow();
  }
}

void PaintGridPage(benchmark::State& state) {
  auto view = std::make_unique<CSuperGridView>();
  view->Create(nullptr, Qel::CRect(0, 0, 600, 800), {}, Wex::WS_VISIBLE);
  view->ResetRootItem(std::make_unique<CDocumentsRow>(int(state.range(0))));
  view->EnsureVisible(view->GetItemCount() / 2, false);
  QImage target(600, 800, QImage::Format_RGB32);
  for (auto _ : state) {
    view->GetSafeHwnd()->render(&target);
    benchmark::DoNotOptimize(target.bits());
  }
  state.counters["rows_painted"] = view->GetLastPaintedRowCount();
  view->SetRootItem(nullptr, false);
  view->DestroyWindow();
}

BENCHMARK(PaintGridPage)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(SortGrid)->UseManualTime()->Iterations(6)->Unit(benchmark::kMillisecond);
BENCHMARK(PaintPage)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(ExpandItem)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The texts of the wait cursor come from the resource library beside the program.
  Qel::AddResourcePrefix("Shell", QCoreApplication::applicationDirPath());
  benchmark::Initialize(&argc, argv);
  QvBench::AddBuildContext();
  QvBench::CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio("painting a page of 100,000 rows / of 1,000 rows", "PaintPage/1000", "PaintPage/100000", 1.5);
  // Linear growth is a ratio of 10; half as much again is allowed for cache effects.
  reporter.PrintRatio("expanding 10,000 children / 1,000 children", "ExpandItem/1000", "ExpandItem/10000", 15.0);
  reporter.PrintRatio("painting a page of a grid of 100,000 rows / of 1,000 rows", "PaintGridPage/1000",
                      "PaintGridPage/100000", 1.5);
  reporter.PrintRatioCounters({{"SortGrid", 12.0}});
  benchmark::Shutdown();
  return 0;
}
