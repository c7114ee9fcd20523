#pragma once
// What every benchmark program prints besides the library's table: how our own code was built, and one line
// per ratio that a limit is about, with its median and spread, the limit and whether the median kept it.
//
// Every ratio is measured in rounds, its two sides in turns (A B A B A B …) and each round's ratio kept: the speed of
// a machine moves by a third from one minute to the next (other work on it, its clock), which moves both sides of a
// round alike, and one slow round moves the median of the rounds no more than any other round does.

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace QvBench {

// The rounds of one ratio. A ratio of costs (seconds, bytes) is the measured side's over the base side's; a ratio of
// rates (pages a second) is given whole with AddRatio.
class CInterleavedRatio {
public:
  // Fewer rounds than this measure a ratio too little to hold.
  static constexpr int kMinRounds = 3;

  // One round: `base`, then `measured`, each run `repeats` times in a row (a side too short to time once) and timed
  // on the steady clock. Answers the measured side's seconds, for a benchmark's own time.
  template <class Base, class Measured>
  double Time(Base&& base, Measured&& measured, int repeats = 1) {
    const double baseSeconds = Seconds(base, repeats);
    const double measuredSeconds = Seconds(measured, repeats);
    Add(baseSeconds, measuredSeconds);
    return measuredSeconds;
  }

  // A round whose sides the caller measured (processor time, bytes, a time the side reports itself).
  void Add(double base, double measured) { AddRatio(base > 0 ? measured / base : 0); }
  void AddRatio(double ratio) { m_ratios.push_back(ratio); }

  int Rounds() const { return int(m_ratios.size()); }
  double Median() const {
    if (m_ratios.empty()) return 0;
    std::vector<double> sorted = m_ratios;
    std::sort(sorted.begin(), sorted.end());
    const size_t middle = sorted.size() / 2;
    return sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
  }
  double Low() const { return m_ratios.empty() ? 0 : *std::min_element(m_ratios.begin(), m_ratios.end()); }
  double High() const { return m_ratios.empty() ? 0 : *std::max_element(m_ratios.begin(), m_ratios.end()); }

  // The benchmark's counters: `name` the median, `name`_low and `name`_high the lowest and highest round,
  // `name`_rounds how many there were. CRatioReporter prints them together.
  void SetCounters(benchmark::State& state, const std::string& name = "ratio") const {
    state.counters[name] = Median();
    state.counters[name + kLow] = Low();
    state.counters[name + kHigh] = High();
    state.counters[name + kRounds] = Rounds();
  }

  static constexpr const char* kLow = "_low";
  static constexpr const char* kHigh = "_high";
  static constexpr const char* kRounds = "_rounds";

  // How many times in a row a side must run to take at least `seconds`: a side of microseconds timed once is
  // mostly the clock's own cost.
  template <class Side>
  static int RepeatsFor(Side&& side, double seconds = 0.05) {
    int repeats = 1;
    while (repeats < (1 << 20) && Seconds(side, repeats) < seconds) repeats *= 2;
    return repeats;
  }

private:
  template <class Side>
  static double Seconds(Side& side, int repeats) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i) side();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  std::vector<double> m_ratios;
};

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
      for (const auto& [name, counter] : run.counters) {
        if (IsRatioCounter(name)) m_ratios.push_back({run.benchmark_name(), name});
        m_values[{run.benchmark_name(), name}] = counter.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Every counter named "ratio" or "…_ratio", each with the ceiling of the first benchmark name prefix that it
  // starts with.
  void PrintRatioCounters(const std::vector<std::pair<std::string, double>>& limits) {
    for (const auto& [benchmark, name] : m_ratios) {
      const std::string what = benchmark + " " + name;
      double limit = 0;
      for (const auto& [prefix, value] : limits)
        if (benchmark.rfind(prefix, 0) == 0) {
          limit = value;
          break;
        }
      if (limit > 0)
        PrintBound(what, benchmark, name, limit, false);
      else
        std::printf("%s: %s (no limit set)\n", what.c_str(), Describe(benchmark, name).c_str());
    }
  }

  // A counter that must reach a floor (an efficiency), for every benchmark whose name starts with the prefix.
  void PrintFloorCounter(const std::string& prefix, const std::string& counter, double floor) {
    PrintCounters(prefix, counter, floor, true);
  }

  // A counter that must stay at or under a ceiling (a share of errors), as PrintFloorCounter.
  void PrintCeilingCounter(const std::string& prefix, const std::string& counter, double ceiling) {
    PrintCounters(prefix, counter, ceiling, false);
  }

  // One benchmark's counter against a floor (`atLeast`) or a ceiling, under a name of the caller's; the bar reads the
  // median of the rounds. Answers whether the counter was there.
  bool PrintBound(const std::string& what, const std::string& benchmark, const std::string& counter, double bound,
                  bool atLeast) {
    const auto value = Find(benchmark, counter);
    if (value == m_values.end()) {
      std::printf("%s: not measured\n", what.c_str());
      return false;
    }
    const bool kept = atLeast ? value->second >= bound : value->second <= bound;
    std::printf("%s: %s (%s %.2f) %s\n", what.c_str(), Describe(benchmark, counter).c_str(),
                atLeast ? "at least" : "at most", bound,
                kept      ? "ok"
                : atLeast ? "UNDER"
                          : "OVER");
    return true;
  }

  // The counter's figure: its value, and where it is the median of rounds, their spread.
  std::string Describe(const std::string& benchmark, const std::string& counter) const {
    const auto value = Find(benchmark, counter);
    if (value == m_values.end()) return "not measured";
    char text[160];
    const auto low = Find(benchmark, counter + CInterleavedRatio::kLow);
    const auto high = Find(benchmark, counter + CInterleavedRatio::kHigh);
    const auto rounds = Find(benchmark, counter + CInterleavedRatio::kRounds);
    if (low == m_values.end() || high == m_values.end() || rounds == m_values.end()) {
      std::snprintf(text, sizeof text, "%.3g%s", value->second,
                    IsRatioCounter(counter) ? " (measured once, not in rounds: does not hold)" : "");
    } else {
      const int count = int(rounds->second);
      std::snprintf(text, sizeof text, "median %.3g of %d rounds, spread %.3g-%.3g%s", value->second, count,
                    low->second, high->second,
                    count < CInterleavedRatio::kMinRounds ? " (TOO FEW ROUNDS to hold)" : "");
    }
    return text;
  }

private:
  using CKey = std::pair<std::string, std::string>;  // benchmark, counter

  // The benchmark's counter; the benchmark named as registered, or with what the library adds after a slash (the
  // iterations asked for, its arguments).
  std::map<CKey, double>::const_iterator Find(const std::string& benchmark, const std::string& counter) const {
    const auto exact = m_values.find({benchmark, counter});
    if (exact != m_values.end()) return exact;
    for (auto it = m_values.begin(); it != m_values.end(); ++it)
      if (it->first.second == counter && it->first.first.rfind(benchmark + "/", 0) == 0) return it;
    return m_values.end();
  }

  void PrintCounters(const std::string& prefix, const std::string& counter, double bound, bool atLeast) {
    bool found = false;
    for (const auto& [key, value] : m_values) {
      if (key.first.rfind(prefix, 0) != 0 || key.second != counter) continue;
      found = true;
      PrintBound(key.first + " " + key.second, key.first, key.second, bound, atLeast);
    }
    if (!found) std::printf("%s %s: not measured\n", prefix.c_str(), counter.c_str());
  }

  static bool IsRatioCounter(const std::string& name) {
    static const std::string suffix = "_ratio";
    return name == "ratio" ||
           (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0);
  }

  std::map<CKey, double> m_values;
  std::vector<CKey> m_ratios;
};

}  // namespace QvBench
