/*
 * Fills two zeroed 4096-byte buffers and expects them to differ and to keep few zeros; by chance
 * 4096 / 256 = 16 remain.
 */
#include "platform/system/random_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vxm {
namespace {

TEST(RandomBytes, FillsTheWholeBufferWithDifferentBytesEachTime) {
  std::vector<uint8_t> a(4096, 0), b(4096, 0);
  ASSERT_TRUE(GetRandomBytes(a.data(), a.size()));
  ASSERT_TRUE(GetRandomBytes(b.data(), b.size()));
  EXPECT_NE(a, b);
  int zeros = 0;
  for (uint8_t v : a) zeros += v == 0;
  EXPECT_LT(zeros, 64);  // about 16 expected
  // Null with size 0 succeeds.
  EXPECT_TRUE(GetRandomBytes(nullptr, 0));
}

}  // namespace
}  // namespace vxm
