// The interpreter's fast paths (pre-decoded stretches with fused operations,
// remembered variable lookups) must not change what a program does. Random
// well-formed blocks run twice, each in a fresh player: with the fast paths,
// and with every instruction through the full loop and every name looked up
// afresh; the trace output, the operand stack and the variables of level 0
// must agree, for the movie versions with old rules too.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "differential_runner.h"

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

}  // namespace
}  // namespace vxm::test
