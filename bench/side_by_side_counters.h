// The counters of a side-by-side benchmark: the median frame time of ours,
// cairo and AGG, and how many times slower each other renderer is.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace vxm::bench {

inline double MedianMs(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

inline void ReportSideBySide(benchmark::State& state, const std::vector<double>& oursMs,
                             const std::vector<double>& cairoMs, const std::vector<double>& aggMs) {
  const double o = MedianMs(oursMs), c = MedianMs(cairoMs), a = MedianMs(aggMs);
  state.counters["oursMs"] = o;
  state.counters["cairoMs"] = c;
  state.counters["aggMs"] = a;
  state.counters["cairoOverOurs"] = o > 0 ? c / o : 0;
  state.counters["aggOverOurs"] = o > 0 ? a / o : 0;
}

}  // namespace vxm::bench
