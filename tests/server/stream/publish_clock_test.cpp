/*
 * Drives a PublishClock with a counter advanced by hand and checks which source sets its stamps:
 * the last audio time plus the time elapsed since, or the camera stamps passed to Now.
 */
#include "server/stream/publish_clock.h"

#include <gtest/gtest.h>

namespace vxm {
namespace {

uint32_t g_now = 100;
uint32_t TestClock() { return g_now; }

class PublishClockTest : public ::testing::Test {
 protected:
  void SetUp() override { g_now = 100; }
  PublishClock clock{&TestClock};
};

TEST_F(PublishClockTest, WithoutAudioStampsFollowTheCameraFromItsFirstStamp) {
  EXPECT_EQ(clock.Now(5000), 5000u);
  g_now += 500;  // real time does not matter without audio
  EXPECT_EQ(clock.Now(5040), 5040u);
  EXPECT_EQ(clock.Now(5080), 5080u);
}

TEST_F(PublishClockTest, AudioStampsPlusTheRealTimeSinceDriveEveryStamp) {
  clock.Now(7);
  clock.SetTime(1000);
  g_now += 50;
  EXPECT_EQ(clock.Now(123456), 1050u);
  EXPECT_EQ(clock.Now(0), 1050u);
  clock.SetTime(1046);  // the next audio message
  g_now += 20;
  EXPECT_EQ(clock.Now(9), 1066u);
}

TEST_F(PublishClockTest, WhenTheAudioStopsStampsContinueFromTheLastTimeReached) {
  clock.SetTime(1000);
  g_now += 300;
  clock.SetTime(PublishClock::kUnset);  // an empty audio message
  // The audio had reached 1000 + 300 = 1300, so camera stamp 70000 maps to 1300 and later frames
  // add only their distance from it: 70080 gives 1380, whatever real time has passed.
  EXPECT_EQ(clock.Now(70000), 1300u);
  EXPECT_EQ(clock.Now(70040), 1340u);
  g_now += 5000;
  EXPECT_EQ(clock.Now(70080), 1380u);
}

TEST_F(PublishClockTest, AnEmptyAudioMessageBeforeAnyAudioStartsFromTheClock) {
  g_now = 500;
  clock.SetTime(PublishClock::kUnset);
  EXPECT_EQ(clock.Now(9000), 500u);
  EXPECT_EQ(clock.Now(9100), 600u);
  clock.Reset();
  EXPECT_EQ(clock.Now(42), 42u);
}

}  // namespace
}  // namespace vxm
