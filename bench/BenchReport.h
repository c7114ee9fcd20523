#pragma once
// What every benchmark program prints besides the library's table: how our own code was built, and one line
// per ratio that a limit is about, with the limit and whether the run kept it.

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace QvBench {

// The benchmark library warns when it was itself built without optimisation; that says nothing about our code,
// whose build (set by bench/CMakeLists.txt) goes into the output's context, in the table and in the JSON.
inline void AddBuildContext() {
  benchmark::AddCustomContext("quorvant_build", QV_BENCH_BUILD);
  std::printf(
      "Quorvant code under test: built %s; a warning below that the library was built as DEBUG is "
      "about the benchmark library only\n",
      QV_BENCH_BUILD);
}

class CRatioReporter : public benchmark::ConsoleReporter {
public:
  // Colours only on a terminal, as the library's own reporter does: saved output stays readable.
  CRatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0 || run.error_occurred) continue;
      m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
      for (const auto& [name, counter] : run.counters) {
        if (IsRatioCounter(name)) m_counters.push_back({run.benchmark_name(), name, counter.value});
        m_values[run.benchmark_name() + " " + name] = counter.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The time per iteration of one benchmark over another's.
  void PrintRatio(const char* what, const std::string& base, const std::string& measured, double limit) {
    if (!m_times.count(base) || !m_times.count(measured)) {
      std::printf("%s: not measured\n", what);
      return;
    }
    PrintLine(what, m_times[measured] / m_times[base], limit);
  }

  // Every counter named "ratio" or "…_ratio", each with the limit of the first benchmark name prefix that it
  // starts with.
  void PrintRatioCounters(const std::vector<std::pair<std::string, double>>& limits) {
    for (const CCounter& c : m_counters) {
      const std::string what = c.benchmark + " " + c.name;
      double limit = 0;
      for (const auto& [prefix, value] : limits)
        if (c.benchmark.rfind(prefix, 0) == 0) {
          limit = value;
          break;
        }
      if (limit > 0)
        PrintLine(what.c_str(), c.value, limit);
      else
        std::printf("%s: %.2f (no limit set)\n", what.c_str(), c.value);
    }
  }

  // A counter that must reach a floor (an efficiency), for every benchmark whose name starts with the prefix.
  void PrintFloorCounter(const std::string& prefix, const std::string& counter, double floor) {
    bool found = false;
    for (const auto& [key, value] : m_values) {
      const size_t space = key.rfind(' ');
      if (key.rfind(prefix, 0) != 0 || key.compare(space + 1, std::string::npos, counter) != 0) continue;
      found = true;
      std::printf("%s: %.2f (at least %.2f) %s\n", key.c_str(), value, floor, value >= floor ? "ok" : "UNDER");
    }
    if (!found) std::printf("%s %s: not measured\n", prefix.c_str(), counter.c_str());
  }

  // A counter that must stay at or under a ceiling (a share of errors), as PrintFloorCounter.
  void PrintCeilingCounter(const std::string& prefix, const std::string& counter, double ceiling) {
    bool found = false;
    for (const auto& [key, value] : m_values) {
      const size_t space = key.rfind(' ');
      if (key.rfind(prefix, 0) != 0 || key.compare(space + 1, std::string::npos, counter) != 0) continue;
      found = true;
      std::printf("%s: %.3f (at most %.3f) %s\n", key.c_str(), value, ceiling, value <= ceiling ? "ok" : "OVER");
    }
    if (!found) std::printf("%s %s: not measured\n", prefix.c_str(), counter.c_str());
  }

private:
  std::map<std::string, double> m_values;
  struct CCounter {
    std::string benchmark;
    std::string name;
    double value;
  };

  static bool IsRatioCounter(const std::string& name) {
    static const std::string suffix = "_ratio";
    return name == "ratio" ||
           (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0);
  }

  static void PrintLine(const char* what, double ratio, double limit) {
    std::printf("%s: %.2f (limit %.2f) %s\n", what, ratio, limit, ratio <= limit ? "ok" : "OVER");
  }

  std::map<std::string, double> m_times;
  std::vector<CCounter> m_counters;
};

}  // namespace QvBench
