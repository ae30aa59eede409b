// A console reporter that ends with one line a benchmark: the median,
// minimum and maximum of its repetitions' real times per iteration, in
// milliseconds, and how many repetitions there were.
#ifndef ORV_BENCH_SPREAD_REPORTER_H
#define ORV_BENCH_SPREAD_REPORTER_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace orvbench {

class SpreadReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    benchmark::ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      m_times[run.benchmark_name()].push_back(
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3);
    }
  }

  void Finalize() override {
    benchmark::ConsoleReporter::Finalize();
    for (auto& [strName, vtTimes] : m_times) {
      std::sort(vtTimes.begin(), vtTimes.end());
      std::printf("%s: median %.3f ms (min %.3f, max %.3f), %zu repetitions\n", strName.c_str(),
                  Median(vtTimes), vtTimes.front(), vtTimes.back(), vtTimes.size());
    }
    std::fflush(stdout);
  }

 private:
  static double Median(const std::vector<double>& vtSorted) {
    const size_t n = vtSorted.size();
    return n % 2 ? vtSorted[n / 2] : (vtSorted[n / 2 - 1] + vtSorted[n / 2]) / 2;
  }

  std::map<std::string, std::vector<double>> m_times;
};

}  // namespace orvbench

#endif  // ORV_BENCH_SPREAD_REPORTER_H
