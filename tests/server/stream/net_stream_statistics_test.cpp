// The frame-rate statistics behind NetStream's currentFps and
// decodedFrames: sixteen frames make a rate, a pause of more than four
// seconds forgets them, and frames that share one millisecond give a
// finite rate.
#include <gtest/gtest.h>

#include <cmath>

#include "server/stream/net_stream.h"

namespace vxm {
namespace {

TEST(NetStreamStatisticsTest, RateOverTheLastSixteenFrames) {
  NetStream::FrameStatistics s;
  uint32_t now = 10000;
  for (int i = 0; i < 15; ++i) s.Count(true, now += 40);
  EXPECT_EQ(s.frameCount, 15u);
  EXPECT_EQ(s.currentFps, 0);  // fewer than 16 frames: no rate yet
  s.Count(true, now += 40);
  // 16 frames over 15 gaps of 40 ms.
  EXPECT_DOUBLE_EQ(s.currentFps, 16000.0 / 600);
  for (int i = 0; i < 16; ++i) s.Count(true, now += 100);
  EXPECT_DOUBLE_EQ(s.currentFps, 16000.0 / 1500);
  // Ticks without a frame stretch the window to the present.
  s.Count(false, now + 500);
  EXPECT_DOUBLE_EQ(s.currentFps, 16000.0 / 2000);
  // More than 4 s without a frame: the rate and the count start again.
  s.Count(false, now + 4001);
  EXPECT_EQ(s.currentFps, 0);
  EXPECT_EQ(s.frameCount, 0u);
}

TEST(NetStreamStatisticsTest, FramesWithinOneMillisecondGiveAFiniteRate) {
  NetStream::FrameStatistics s;
  for (int i = 0; i < 20; ++i) s.Count(true, 5000);
  EXPECT_TRUE(std::isfinite(s.currentFps));
  EXPECT_DOUBLE_EQ(s.currentFps, 16000.0);
  s.Count(false, 5000);
  EXPECT_TRUE(std::isfinite(s.currentFps));
}

}  // namespace
}  // namespace vxm
