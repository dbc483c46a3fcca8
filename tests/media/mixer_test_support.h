// Fixtures for mixer tests: a mixer on the null wave device in virtual time,
// sounds built in memory and the recording read back as 16-bit stereo.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "media/sound/sound_mixer.h"
#include "platform/audio/wave_out.h"
#include "tests/media/null_wave_mixer.h"

namespace vxm {

inline uint32_t g_mixerTestNow = 1000;
inline uint32_t MixerTestClock() { return g_mixerTestNow; }

struct TestSound {
  std::vector<uint8_t> bytes;
  SoundFormat format;
  TestSound(uint32_t formatByte, std::vector<uint8_t> data) : bytes(std::move(data)) {
    format.Init(formatByte, int32_t(bytes.size()), true);
    format.SetData(bytes.data());
    format.dataLength = uint32_t(bytes.size());
  }
  // 16-bit mono at rate index, frames of a constant or a sine.
  static TestSound Constant16(uint32_t formatByte, int frames, int16_t value) {
    int channels = IsStereo(formatByte) ? 2 : 1;
    std::vector<uint8_t> data(size_t(frames) * 2 * channels);
    for (size_t i = 0; i < data.size() / 2; ++i) std::memcpy(&data[i * 2], &value, 2);
    return TestSound(formatByte, std::move(data));
  }
  static TestSound Sine16Mono(uint32_t formatByte, int frames, double hz, double amplitude) {
    std::vector<uint8_t> data(size_t(frames) * 2);
    double rate = SampleRateOf(formatByte);
    for (int i = 0; i < frames; ++i) {
      auto v = int16_t(std::lround(amplitude * std::sin(2 * 3.14159265358979 * hz * i / rate)));
      std::memcpy(&data[size_t(i) * 2], &v, 2);
    }
    return TestSound(formatByte, std::move(data));
  }
};

class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_mixerTestNow = 1000;
    InitMixerOnNullWaveOut(mixer, &MixerTestClock);
  }
  void TearDown() override { mixer.Shutdown(); }

  SoundChannel* EventChannel(const TestSound& sound, int32_t loops = 1) {
    auto* c = new SoundChannel();
    c->format = &sound.format;
    c->loops = loops;
    c->movieSound = true;
    return c;
  }
  // Starts and drops the starter's reference; the result of StartChannel.
  int Start(SoundChannel* c, int32_t version = 8) {
    int result = mixer.StartChannel(c, version);
    c->Release();
    return result;
  }
  // Plays ms of virtual time: refills, then lets the device consume.
  void Play(uint32_t ms) {
    for (uint32_t done = 0; done < ms; done += 10) {
      mixer.FillBuffers();
      NullWaveOut::Advance(10);
      g_mixerTestNow += 10;
    }
  }
  std::vector<int16_t> Recording() {
    std::vector<int16_t> samples(NullWaveOut::RecordedBytes() / 2);
    NullWaveOut::CopyRecording(reinterpret_cast<uint8_t*>(samples.data()), 0, samples.size() * 2);
    return samples;
  }

  SoundMixer mixer;
};

}  // namespace vxm
