/*
 * Checks two helpers of the motion search: the similarity score made from a sum of differences,
 * its maximum and the frame rate, and the seeding of the refresh counters. Seeding draws from a
 * shared generator, so ResetRefreshSeed has to come before any run that must be repeatable.
 */
#include <gtest/gtest.h>

#include "media/codec/h263/motion_search.h"

namespace vxm {
namespace {

TEST(Similarity, FromTheLargestZeroVectorSum) {
  EXPECT_EQ(SimilarityFromSum(0, 56064, 15.0f), 100);
  // m = trunc(100 (1 - 28032 / 56064)) = 50; v = 50 + 50 * 4.2 / 15 = 64.
  EXPECT_EQ(SimilarityFromSum(28032, 56064, 15.0f), 64);
  // Frame rate 5 uses the factor 0.1: 50 + 50 * 0.42 = 71.
  EXPECT_EQ(SimilarityFromSum(28032, 56064, 5.0f), 71);
  // A sum above the maximum gives 0 and not a negative score. At the maximum itself m is 0, and v
  // = 0 + 100 * 4.2 / 30 = 14.
  EXPECT_EQ(SimilarityFromSum(65280, 56064, 30.0f), 0);
  EXPECT_EQ(SimilarityFromSum(65280, 65280, 30.0f), 14);
}

TEST(RefreshCounters, SeedingSpreadsCountersAndKeepsRunningOnes) {
  ResetRefreshSeed();
  int32_t first[64] = {}, second[64] = {};
  SeedRefreshCounters(64, first);
  ResetRefreshSeed();
  // A counter that is not zero counts as running and is left alone, which is why both arrays start
  // zeroed.
  second[3] = 77;
  SeedRefreshCounters(64, second);
  EXPECT_EQ(second[3], 77);
  EXPECT_EQ(second[0], first[0]);  // same generator sequence after a reset
  int distinct = 0;
  for (int i = 0; i < 64; ++i) {
    EXPECT_GE(first[i], 0);
    EXPECT_LT(first[i], kRefreshPeriod);
    // Counts neighbours that differ, at most 63 pairs; a constant fill would give 0.
    distinct += i > 0 && first[i] != first[i - 1];
  }
  EXPECT_GT(distinct, 40);
}

}  // namespace
}  // namespace vxm
