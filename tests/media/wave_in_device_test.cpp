/*
 * Runs the capture device against the null wave-in backend, with time stepped by
 * NullWaveIn::Advance so that buffer counts are exact. The fixture installs one device name and a
 * 440 Hz signal, and the tests open a WaveInDevice on the fixture's owner settings. Capture begins
 * with the first Read, so a test that expects data reads once, advances, then reads or counts. The
 * backend settings are static and outlive a test, so SetUp sets them again each time.
 */
#include "media/sound/wave_in_device.h"

#include <gtest/gtest.h>

#include <vector>

namespace vxm {
namespace {

class WaveInDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetWaveBackend(WaveBackend::kNull);
    const char* names[] = {"Null Microphone"};
    NullWaveIn::SetDeviceNames(names, 1);
    NullWaveIn::SetSignal(440, 8000);
    owner.format = 0x06;  // 11025 Hz 16-bit mono
  }
  WaveInOwner owner;
};

TEST_F(WaveInDeviceTest, RecordsFromTheFirstReadInOrder) {
  WaveInDevice device(&owner);
  ASSERT_TRUE(device.Open(441 * 2));  // 40 ms buffers
  std::vector<uint8_t> out(441 * 2);
  bool got = false;
  NullWaveIn::Advance(100);
  EXPECT_EQ(device.queuedCount(), 0);  // not started before the first read
  EXPECT_TRUE(device.Read(out.data(), &got, nullptr));
  EXPECT_FALSE(got);
  NullWaveIn::Advance(120);
  // 120 ms at 40 ms a buffer gives 3; the 100 ms before the first read add nothing.
  EXPECT_EQ(device.queuedCount(), 3);
  EXPECT_TRUE(device.Read(out.data(), &got, nullptr));
  EXPECT_TRUE(got);
  auto* samples = reinterpret_cast<int16_t*>(out.data());
  EXPECT_EQ(samples[0], 0);
  // Sample 6 is 6 / 11025 s in, about 86 degrees into the wave, so close to its peak.
  EXPECT_GT(samples[6], 1000);  // the 440 Hz signal rising
  EXPECT_EQ(device.queuedCount(), 2);
}

TEST_F(WaveInDeviceTest, RecordingStopsAfterSixteenUnreadBuffersAndResumesOnRead) {
  WaveInDevice device(&owner);
  ASSERT_TRUE(device.Open(441 * 2));
  std::vector<uint8_t> out(441 * 2);
  bool got = false;
  device.Read(out.data(), &got, nullptr);
  NullWaveIn::Advance(2000);
  // 2000 ms would fill 50 buffers, but the queue holds at 16.
  EXPECT_EQ(device.queuedCount(), 16);
  NullWaveIn::Advance(400);
  EXPECT_EQ(device.queuedCount(), 16);
  ASSERT_TRUE(device.Read(out.data(), &got, nullptr));
  EXPECT_EQ(device.queuedCount(), 15);
  NullWaveIn::Advance(40);
  EXPECT_EQ(device.queuedCount(), 16);
}

TEST_F(WaveInDeviceTest, StopRequestEndsReading) {
  WaveInDevice device(&owner);
  ASSERT_TRUE(device.Open(64));
  std::atomic<bool> stop{true};
  uint8_t out[64];
  bool got = false;
  // A raised stop flag returns false, while a closed device returns true with got false.
  EXPECT_FALSE(device.Read(out, &got, &stop));
  device.Close();
  EXPECT_FALSE(device.IsOpen());
  EXPECT_TRUE(device.Read(out, &got, nullptr));  // closed: nothing, no crash
  EXPECT_FALSE(got);
}

TEST_F(WaveInDeviceTest, MissingDeviceDoesNotOpen) {
  owner.deviceIndex = 3;
  WaveInDevice device(&owner);
  EXPECT_FALSE(device.Open(64));
}

TEST_F(WaveInDeviceTest, PreferredDeviceAndNames) {
  const char* names[] = {"Mic A", "Mic B"};
  NullWaveIn::SetDeviceNames(names, 2);
  EXPECT_EQ(GetPreferredWaveInDevice("Mic B"), 1);
  EXPECT_EQ(GetPreferredWaveInDevice("mic b"), 0);    // byte for byte
  EXPECT_EQ(GetPreferredWaveInDevice("Nothing"), 0);
  EXPECT_EQ(GetPreferredWaveInDevice(nullptr), 0);
  char name[64];
  GetWaveInDeviceName(1, name, sizeof name);
  EXPECT_STREQ(name, "Mic B");
  GetWaveInDeviceName(7, name, sizeof name);
  EXPECT_STREQ(name, "Unknown Microphone");
}

}  // namespace
}  // namespace vxm
