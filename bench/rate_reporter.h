// A console reporter that keeps each benchmark's items-per-second rate (the median when
// repetitions are asked for), so that a program can print ratios after the report, and the
// closing table most benchmarks print against a page copy.
#pragma once
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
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
  // The rate of a benchmark by its run name; 0 when it did not run.
  double RateOf(const std::string& name) const {
    auto it = rate.find(name);
    return it == rate.end() ? 0.0 : it->second;
  }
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

// A row of a closing table: the text shown, and the name of its benchmark in the report.
struct BenchRow {
  std::string what;
  std::string name;
};

// How a closing table against the page copy is laid out.
struct PageCopyTable {
  enum Style {
    // "us/frame" and "page copies"; nothing is printed when the page copy did not run.
    kMicros,
    // "ms/frame", "of 15 ms" (the share of a frame) and "x page copy"; printed even when
    // the page copy did not run, its ratios 0 then.
    kFrameShare,
  };
  Style style = kMicros;
  int labelWidth = 28;
  // kMicros: > 0 adds the column "margin", how many times one run fits in a frame this long.
  double marginFrameMs = 0;
};

// Prints the closing table: for each row whose benchmark ran, its time and the page copies
// (the benchmark copyName, Bench_CopyBytes of one page) it takes.
inline void Bench_PrintPageCopyTable(const RatioReporter& reporter, const std::string& copyName,
                                     const std::vector<BenchRow>& rows, const PageCopyTable& table = {}) {
  const int w = table.labelWidth;
  const double copy = reporter.RateOf(copyName);
  if (table.style == PageCopyTable::kFrameShare) {
    std::printf("\n%-*s %10s %12s %12s\n", w, "", "ms/frame", "of 15 ms", "x page copy");
    for (const BenchRow& row : rows) {
      const double rate = reporter.RateOf(row.name);
      if (rate <= 0) continue;
      const double ms = 1000.0 / rate;
      std::printf("%-*s %10.3f %11.1f%% %12.2f\n", w, row.what.c_str(), ms, ms / 15.0 * 100.0,
                  copy > 0 ? copy / rate : 0.0);
    }
    return;
  }
  if (copy <= 0) return;
  std::printf("\n%-*s %12s %14s", w, "", "us/frame", "page copies");
  if (table.marginFrameMs > 0) std::printf(" %12s", "margin");
  std::printf("\n");
  for (const BenchRow& row : rows) {
    const double rate = reporter.RateOf(row.name);
    if (rate <= 0) continue;
    std::printf("%-*s %12.1f %14.2f", w, row.what.c_str(), 1e6 / rate, copy / rate);
    if (table.marginFrameMs > 0) std::printf(" %11.1fx", rate * table.marginFrameMs / 1000.0);
    std::printf("\n");
  }
}
