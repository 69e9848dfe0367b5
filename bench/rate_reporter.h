// A console reporter that keeps each benchmark's items-per-second rate (the median when
// repetitions are asked for), so that a program can print ratios after the report.
#pragma once
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

// The memory reference the benchmarks set their figures against: memcpy of n bytes
// between two buffers, one item an iteration.
inline void Bench_CopyBytes(benchmark::State& st, size_t n) {
  std::vector<unsigned char> a(n, 1), b(n, 2);
  for (auto _ : st) {
    std::memcpy(b.data(), a.data(), n);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations());
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
  std::map<std::string, double> rate;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      auto it = r.counters.find("items_per_second");
      if (it == r.counters.end()) continue;
      const std::string name = r.run_name.str();
      if (r.run_type == Run::RT_Aggregate) {
        if (r.aggregate_name == "median") rate[name] = it->second.value;
      } else if (!rate.count(name)) {
        rate[name] = it->second.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};
