// The benchmarks of one kernel form each: a form this build or processor
// does not have skips its benchmark.
#pragma once

#include <benchmark/benchmark.h>

namespace vxm::bench {

// Whether form is there to time (not null); the benchmark is skipped if not.
template <typename Form>
bool HasForm(benchmark::State& state, const Form& form) {
  if (form != nullptr) return true;
  state.SkipWithError("no such form here");
  return false;
}

}  // namespace vxm::bench
