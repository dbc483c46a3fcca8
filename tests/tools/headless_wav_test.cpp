// vxm-run --wav: what the mixer played through the null device in step with
// the virtual clock, read back from the WAV file; and a stream sound leading
// its timeline through the frame driver.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "media/codec/mpeg_audio_header.h"
#include "platform/audio/wave_out.h"
#include "player/timeline/sound_service.h"
#include "player/movie/sprite.h"
#include "tools/headless/headless_player.h"
#include "tools/headless/headless_run.h"
#include "tools/lib/media_tags.h"
#include "tools/lib/movie_builder.h"
#include "tests/media/lame_tone.h"
#include "tests/media/mpg123_reference.h"
#include "tests/tools/run_in_process.h"

namespace vxm::tools {
namespace {

// Names of this process only: other test processes share the folder.
std::string TempPath(const std::string& name) {
  static const std::string prefix = ::testing::TempDir() + "vxm_wav_" + std::to_string(std::random_device{}()) + "_";
  return prefix + name;
}

Bytes Sine16(int frames, double hz, double rate, double amplitude) {
  Bytes b(size_t(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    auto v = int16_t(std::lround(amplitude * std::sin(2 * 3.14159265358979 * hz * i / rate)));
    std::memcpy(&b[size_t(i) * 2], &v, 2);
  }
  return b;
}

struct Wav {
  uint16_t channels = 0, bits = 0;
  uint32_t rate = 0;
  std::vector<int16_t> left;
};

bool ReadWav(const std::string& path, Wav* wav) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(&b[8], "WAVEfmt ", 8) != 0) return false;
  std::memcpy(&wav->channels, &b[22], 2);
  std::memcpy(&wav->rate, &b[24], 4);
  std::memcpy(&wav->bits, &b[34], 2);
  uint32_t bytes;
  std::memcpy(&bytes, &b[40], 4);
  if (std::memcmp(&b[36], "data", 4) != 0 || 44 + size_t(bytes) > b.size()) return false;
  for (size_t i = 44; i + 4 <= 44 + size_t(bytes); i += 4) {
    int16_t v;
    std::memcpy(&v, &b[i], 2);
    wav->left.push_back(v);
  }
  return true;
}

int RunVxm(std::vector<std::string> args) { return RunTool(std::move(args)).code; }

TEST(HeadlessWavTest, EventSoundOfTheMovieIsRecordedAt440HzForItsLength) {
  MovieBuilder b;  // 12 fps
  b.tags().Tag(EncodeSound(SoundDef{3, 0x3A, 22050, 0, Sine16(22050, 440, 22050, 12000)}));  // 1 s, 22050 Hz
  b.tags().Tag(EncodeSoundStart(3, {})).FrameEnd();
  for (int i = 0; i < 40; ++i) b.tags().FrameEnd();
  Bytes file = b.Build();
  std::string movie = TempPath("tone.vxm"), wavPath = TempPath("tone.wav");
  std::ofstream(movie, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  ASSERT_EQ(RunVxm({"--frames", "30", "--wav", wavPath, movie}), 0);
  Wav wav;
  ASSERT_TRUE(ReadWav(wavPath, &wav));
  EXPECT_EQ(wav.rate, 44100u);
  EXPECT_EQ(wav.channels, 2);
  EXPECT_EQ(wav.bits, 16);
  // The device played the sound and closed once idle.
  EXPECT_GT(wav.left.size(), 44100u);
  EXPECT_LT(wav.left.size(), 30u * 83 * 441 / 10);
  long first = -1, last = -1;
  for (size_t i = 0; i < wav.left.size(); ++i) {
    if (wav.left[i] == 0) continue;
    if (first < 0) first = long(i);
    last = long(i);
  }
  ASSERT_GE(first, 0);
  int crossings = 0;
  for (long i = first + 1; i <= last; ++i) crossings += wav.left[size_t(i - 1)] < 0 && wav.left[size_t(i)] >= 0;
  EXPECT_NEAR(last - first, 44100, 4);
  EXPECT_NEAR(crossings, 440, 2);
  std::remove(movie.c_str());
  std::remove(wavPath.c_str());
}

// Without --wav the run still plays into the null device in virtual time:
// a headless run never opens a real audio device.
TEST(HeadlessWavTest, RunsWithoutWavPlayIntoTheNullDevice) {
  MovieBuilder b;
  b.tags().Tag(EncodeSound(SoundDef{3, 0x3A, 22050, 0, Sine16(2205, 440, 22050, 12000)}));
  b.tags().Tag(EncodeSoundStart(3, {})).FrameEnd();
  for (int i = 0; i < 4; ++i) b.tags().FrameEnd();
  Bytes file = b.Build();
  std::string movie = TempPath("quiet.vxm");
  std::ofstream(movie, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  EndSoundRecording();
  SetWaveBackend(WaveBackend::kSdl);
  ASSERT_EQ(RunVxm({"--frames", "4", movie}), 0);
  EXPECT_EQ(GetWaveBackend(), WaveBackend::kNull);
  EXPECT_GE(NullWaveOut::OpenCount(), 1);
  std::vector<uint8_t> played(NullWaveOut::RecordedBytes());
  NullWaveOut::CopyRecording(played.data(), 0, played.size());
  size_t loud = 0;
  for (size_t i = 0; i + 1 < played.size(); i += 2) loud += played[i] != 0 || played[i + 1] != 0;
  EXPECT_GT(loud, 1000u);
  std::remove(movie.c_str());
}

TEST(HeadlessWavTest, UnwritableWavPathIsAnError) {
  MovieBuilder b;
  b.tags().FrameEnd();
  Bytes file = b.Build();
  std::string movie = TempPath("empty.vxm");
  std::ofstream(movie, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  EXPECT_EQ(RunVxm({"--wav", "/nonexistent-dir/x.wav", movie}), 1);
  std::remove(movie.c_str());
}

// A 10 fps stream whose frames carry 4410-sample blocks; the player is
// ticked every 10 ms, so only the sound decides when frames advance.
TEST(HeadlessWavTest, StreamSoundLeadsItsTimelineWithinAFrame) {
  constexpr int kBlock = 4410;
  MovieBuilder b;
  b.FrameRate(0x0A00);
  b.tags().Tag(EncodeStreamSoundHead(18, 0x3E, 0x3E, kBlock));
  for (int k = 0; k < 60; ++k) b.tags().Tag(EncodeStreamSoundBlock(Sine16(kBlock, 441, 44100, 8000))).FrameEnd();
  Bytes file = b.Build();
  BeginSoundRecording();
  auto* player = new HeadlessPlayer(ProcessPlayerGlobals(), stdout);
  ASSERT_TRUE(player->Init());
  player->SetClock(1000);
  Sprite* level0 = player->levelZero();
  ASSERT_TRUE(level0->PushMovieBytes(file.data(), file.size()));
  player->StartFrameClock();
  level0->GotoFrame(0, false);  // starts the stream with frame 0's block
  ASSERT_NE(level0->LeadingStreamChannel(), nullptr);
  int worst = 0;
  for (int tick = 0; tick < 400; ++tick) {  // 4 s; the stream lasts 6
    player->AdvanceClock(10);
    AdvanceSoundTime(10);
    player->DoFrame(true);
    // Frames of sound the device has played against the frame shown.
    int heard = int(NullWaveOut::RecordedBytes() / 4 / kBlock);
    worst = std::max(worst, std::abs(level0->currentFrame - heard));
  }
  EXPECT_LE(worst, 1);
  EXPECT_NEAR(level0->currentFrame, 40, 2);
  delete player;
  EndSoundRecording();
}


// An MP3 stream of one MPEG frame a block, whose head announces the
// encoder's latency: the run drops that many samples once, where the
// stream's decoder starts, and plays the rest as libmpg123 decodes the same
// frames.
TEST(HeadlessWavTest, Mp3StreamDropsTheLatencyOfItsHeadOnceAtTheStart) {
  const Bytes mp3 = EncodeTone(44100 * 2, 44100);
  ASSERT_GT(mp3.size(), 1000u) << "lame did not make an MP3";
  std::vector<Bytes> frames;
  for (size_t at = 0; at + 4 <= mp3.size();) {
    MpegAudioFrameInfo info;
    ASSERT_TRUE(ParseMpegAudioHeader(&mp3[at], &info)) << at;
    ASSERT_EQ(info.samplesPerFrame, 1152);
    const size_t n = info.frameBits / 8;
    if (at + n > mp3.size()) break;
    frames.emplace_back(mp3.begin() + long(at), mp3.begin() + long(at + n));
    at += n;
  }
  ASSERT_GT(frames.size(), 60u);
  const std::vector<int16_t> reference = test::DecodeWithMpg123(mp3);
  ASSERT_GT(reference.size(), 44100u * 2);
  constexpr uint8_t kMp3At44kMono = 0x2E;
  constexpr size_t kFadeIn = 2048;  // the first mixer buffer fades in
  constexpr size_t kCompared = 44100;
  for (int16_t latency : {int16_t(0), int16_t(1105), int16_t(4000)}) {
    SCOPED_TRACE(latency);
    MovieBuilder b;
    b.FrameRate(uint16_t(44100 * 256 / 1152));  // a block a frame
    b.tags().Tag(EncodeStreamSoundHead(18, kMp3At44kMono, kMp3At44kMono, 1152, latency)).FrameEnd();
    for (const Bytes& frame : frames) b.tags().Tag(EncodeMp3StreamSoundBlock(1152, 0, frame)).FrameEnd();
    const Bytes file = b.Build();
    const std::string movie = TempPath("latency.vxm"), wavPath = TempPath("latency.wav");
    std::ofstream(movie, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    ASSERT_EQ(RunVxm({"--frames", "70", "--wav", wavPath, movie}), 0);
    Wav wav;
    ASSERT_TRUE(ReadWav(wavPath, &wav));
    ASSERT_GT(wav.left.size(), kFadeIn + kCompared);
    size_t differing = 0, first = 0;
    for (size_t i = kFadeIn; i < kFadeIn + kCompared; ++i) {
      if (wav.left[i] == reference[i + size_t(latency)]) continue;
      if (differing++ == 0) first = i;
    }
    EXPECT_EQ(differing, 0u) << "first at " << first;

    std::remove(movie.c_str());
    std::remove(wavPath.c_str());
  }
}

}  // namespace
}  // namespace vxm::tools
