// Timelines whose sounds play through a real mixer on the null wave device in
// virtual time; the recording is read back as 16-bit stereo at 44.1 kHz.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "media/sound/sound_mixer.h"
#include "platform/audio/wave_out.h"
#include "player/timeline/sound_service.h"
#include "player/timeline/timeline_sound.h"
#include "tests/media/null_wave_mixer.h"
#include "tests/player/timeline/timeline_fixture.h"
#include "tools/lib/media_tags.h"

namespace vxm::test {

inline uint32_t g_soundTestNow = 1000;
inline uint32_t SoundTestClock() { return g_soundTestNow; }

class TimelineSoundTest : public TimelineTest {
 protected:
  void SetUp() override {
    g_soundTestNow = 1000;
    InitMixerOnNullWaveOut(mixer_, &SoundTestClock);
    SetProcessMixer(&mixer_);
    TimelineTest::SetUp();
  }
  void TearDown() override {
    TimelineTest::TearDown();  // movies stop their sounds while the mixer is there
    SetProcessMixer(nullptr);
    mixer_.Shutdown();
  }

  // Plays ms of virtual time in 10 ms ticks: the window thread's sound
  // service, a refill, then the device consumes.
  void Play(uint32_t ms) {
    for (uint32_t done = 0; done < ms; done += 10) {
      ServiceTimelineSounds(list());
      mixer_.FillBuffers();
      NullWaveOut::Advance(10);
      g_soundTestNow += 10;
    }
  }
  // Left channel of what the device played.
  std::vector<int16_t> Left() {
    std::vector<int16_t> s(NullWaveOut::RecordedBytes() / 2);
    NullWaveOut::CopyRecording(reinterpret_cast<uint8_t*>(s.data()), 0, s.size() * 2);
    std::vector<int16_t> left(s.size() / 2);
    for (size_t i = 0; i < left.size(); ++i) left[i] = s[2 * i];
    return left;
  }
  // First frame at or after `from` whose left sample equals value; -1 if none.
  static long FirstAt(const std::vector<int16_t>& s, int16_t value, size_t from = 0) {
    for (size_t i = from; i < s.size(); ++i)
      if (s[i] == value) return long(i);
    return -1;
  }
public:
  static Bytes Constant16(int frames, int16_t value) {
    Bytes b(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i) std::memcpy(&b[size_t(i) * 2], &value, 2);
    return b;
  }
  static Bytes Sine16(int frames, double hz, double rate, double amplitude) {
    Bytes b(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i) {
      auto v = int16_t(std::lround(amplitude * std::sin(2 * 3.14159265358979 * hz * i / rate)));
      std::memcpy(&b[size_t(i) * 2], &v, 2);
    }
    return b;
  }
protected:
  // Rising edges through zero of the left channel in [from, to).
  static int Crossings(const std::vector<int16_t>& s, size_t from, size_t to) {
    int n = 0;
    for (size_t i = from + 1; i < to && i < s.size(); ++i)
      if (s[i - 1] < 0 && s[i] >= 0) ++n;
    return n;
  }

  SoundMixer mixer_;
};

}  // namespace vxm::test
