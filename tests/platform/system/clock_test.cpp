/*
 * Checks both clocks against a real sleep, with upper bounds loose enough for a busy machine.
 */
#include "platform/system/clock.h"

#include <gtest/gtest.h>

#include <thread>

namespace vxm {
namespace {

TEST(Clock, CountersAdvanceWithRealTime) {
  uint64_t c0 = ReadPerformanceCounter();
  uint32_t m0 = timeGetTime();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  uint64_t c1 = ReadPerformanceCounter();
  uint32_t m1 = timeGetTime();
  double seconds = double(c1 - c0) / double(PerformanceFrequency());
  EXPECT_GE(seconds, 0.029);
  EXPECT_LT(seconds, 2.0);
  // The clock wraps at 31 bits, so the difference is masked too: from 0x7FFFFFFF to 0x1D is 30 ms.
  uint32_t ms = (m1 - m0) & 0x7FFFFFFFu;
  EXPECT_GE(ms, 29u);
  EXPECT_LT(ms, 2000u);
}

TEST(Clock, MillisecondClockKeepsTo31Bits) {
  for (int i = 0; i < 100; ++i) EXPECT_EQ(timeGetTime() & 0x80000000u, 0u);
}

}  // namespace
}  // namespace vxm
