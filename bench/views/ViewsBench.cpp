// The multi-selection tree view over the report list: painting one page of a 100,000-row list may cost at
// most 1.5 times painting a page of a 1,000-row list, and expanding an item with 10,000 children costs
// about ten times expanding one with 1,000. The ratios are printed after the runs.

#include "Views/MultiSelTreeView.h"

#include "BenchReport.h"
#include "QelMessage.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>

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
  benchmark::Shutdown();
  return 0;
}
