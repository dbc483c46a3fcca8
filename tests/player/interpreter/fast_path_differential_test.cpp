// The interpreter's fast paths (pre-decoded stretches with fused operations,
// remembered variable lookups) must not change what a program does. Random
// well-formed blocks run twice, each in a fresh player: with the fast paths,
// and with every instruction through the full loop and every name looked up
// afresh; the trace output, the operand stack and the variables of level 0
// must agree, for the movie versions with old rules too.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "call_program.h"
#include "core/memory/garbage_collector.h"
#include "differential_runner.h"
#include "tests/tools/case_shard.h"

namespace vxm::test {
namespace {

struct Differential {
  std::string fast;
  std::string full;
};

Differential RunBoth(const tools::Bytes& block, int version) {
  return {RunAndDescribe(block, version, false), RunAndDescribe(block, version, true)};
}

class FastPathDifferentialTest : public ::testing::TestWithParam<int> {};

TEST_P(FastPathDifferentialTest, RandomProgramsAgreeWithTheFullLoop) {
  const int version = GetParam();
  constexpr uint64_t kSeeds = 80;
  for (uint64_t seed = 1; seed <= kSeeds; ++seed) {
    RandomProgram program(seed * 7919 + static_cast<uint64_t>(version), version);
    tools::Bytes block = program.Build();
    Differential run = RunBoth(block, version);
    ASSERT_EQ(run.fast, run.full) << "version " << version << ", seed " << seed << "\n"
                                  << program.listing() << "hex:\n"
                                  << HexDump(block);
  }
}

INSTANTIATE_TEST_SUITE_P(MovieVersions, FastPathDifferentialTest, ::testing::Values(4, 5, 6, 7, 10));

// Programs made mostly of calls (see call_program.h): the call and return
// roads, the set-up of call contexts and the lookups of callees must leave
// the same account with the fast paths on and off.
class CallPathDifferentialTest : public ::testing::TestWithParam<int> {};

TEST_P(CallPathDifferentialTest, CallHeavyProgramsAgreeWithTheFullLoop) {
  const int version = GetParam();
  // Under the collector's stress mode every allocation runs a marking step:
  // a few scenarios per version keep the run short.
  const uint64_t kSeeds = GcStressSettings().on ? 2 : 60;
  CaseShard shard;
  for (uint64_t seed = 1; seed <= kSeeds; ++seed) {
    if (!shard.Takes()) continue;
    CallScenario scenario = MakeCallScenario(ProgramRandom(seed * 104729 + static_cast<uint64_t>(version)), version);
    std::string fast = RunScenario(scenario, false);
    std::string full = RunScenario(scenario, true);
    ASSERT_EQ(fast, full) << "version " << version << ", seed " << seed << "\n"
                          << scenario.listing << "level 0 hex:\n"
                          << HexDump(scenario.level0) << "\nlater level 0 hex:\n"
                          << HexDump(scenario.level0Later) << "\nlevel 1 hex:\n"
                          << HexDump(scenario.level1);
  }
}

INSTANTIATE_TEST_SUITE_P(MovieVersions, CallPathDifferentialTest, ::testing::Values(5, 6, 7, 8, 10));

}  // namespace
}  // namespace vxm::test
