// vxm-run --wav: what the mixer played through the null device in step with
// the virtual clock, read back from the WAV file; and a stream sound leading
// its timeline through the frame driver.
#include <gtest/gtest.h>

#include <algorithm>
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

// Ticks the player and the sound device every 10 ms; the widest gap seen
// between the frame shown and the frames of sound the device has played.
int WorstDriftOverTicks(HeadlessPlayer* player, Sprite* level0, int ticks, int samplesPerFrame) {
  int worst = 0;
  for (int tick = 0; tick < ticks; ++tick) {
    player->AdvanceClock(10);
    AdvanceSoundTime(10);
    player->DoFrame(true);
    int heard = int(NullWaveOut::RecordedBytes() / 4 / size_t(samplesPerFrame));
    worst = std::max(worst, std::abs(level0->currentFrame - heard));
  }
  return worst;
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
  EXPECT_LE(WorstDriftOverTicks(player, level0, 400, kBlock), 1);  // 4 s; the stream lasts 6
  EXPECT_NEAR(level0->currentFrame, 40, 2);
  delete player;
  EndSoundRecording();
}


// Stream blocks of 4410 samples at 10 fps, the first in frame `first`, the
// head in the first frame. The samples scramble their place in the stream,
// so a run of them lies in one place only.
constexpr int kStreamBlock = 4410;
Bytes StreamBlockSamples(int k) {
  Bytes b(size_t(kStreamBlock) * 2);
  for (int i = 0; i < kStreamBlock; ++i) {
    const uint32_t n = uint32_t(k * kStreamBlock + i) * 2654435761u;
    auto v = int16_t(int(n >> 16) % 16000 - 8000);
    std::memcpy(&b[size_t(i) * 2], &v, 2);
  }
  return b;
}

Bytes StreamMovie(int first, int blocks) {
  MovieBuilder b;
  b.FrameRate(0x0A00);
  b.tags().Tag(EncodeStreamSoundHead(18, 0x3E, 0x3E, kStreamBlock));
  for (int f = 0; f < first; ++f) b.tags().FrameEnd();
  for (int k = 0; k < blocks; ++k) b.tags().Tag(EncodeStreamSoundBlock(StreamBlockSamples(k))).FrameEnd();
  return b.Build();
}

// Played from its file as a user opens it, the stream begins with its first
// block, also when that block comes in the movie's first frame, and the
// blocks of the frames after it follow one after the other. The first mixer
// buffer fades in, so the comparison starts past it.
TEST(HeadlessWavTest, StreamSoundIsHeardFromTheBlockOfItsFirstFrame) {
  constexpr size_t kFadeIn = 2048, kHeard = 8;
  for (int first : {0, 1, 2}) {
    SCOPED_TRACE(first);
    const Bytes file = StreamMovie(first, 30);
    const std::string movie = TempPath("first_block.vxm"), wavPath = TempPath("first_block.wav");
    std::ofstream(movie, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    ASSERT_EQ(RunVxm({"--frames", "20", "--wav", wavPath, movie}), 0);
    Wav wav;
    ASSERT_TRUE(ReadWav(wavPath, &wav));
    std::vector<int16_t> stream(kHeard * kStreamBlock);
    for (size_t k = 0; k < kHeard; ++k)
      std::memcpy(&stream[k * kStreamBlock], StreamBlockSamples(int(k)).data(), 2 * kStreamBlock);
    // Where the first block's samples past the fade lie in the recording.
    const auto at =
        std::search(wav.left.begin(), wav.left.end(), stream.begin() + kFadeIn, stream.begin() + kStreamBlock);
    ASSERT_TRUE(at != wav.left.end()) << "the first block is not in the recording";
    const size_t start = size_t(at - wav.left.begin()) - kFadeIn;
    // Until then the device played silence (while the stream buffered).
    EXPECT_TRUE(std::all_of(wav.left.begin(), wav.left.begin() + long(start), [](int16_t v) { return v == 0; }));
    ASSERT_GE(wav.left.size(), start + stream.size());
    EXPECT_TRUE(std::equal(stream.begin() + kFadeIn, stream.end(), wav.left.begin() + long(start + kFadeIn)));
    std::remove(movie.c_str());
    std::remove(wavPath.c_str());
  }
}

// Opened as its bytes arrive, a movie whose first frame carries the first
// block starts its stream as that frame runs, and the frames after it keep
// within a frame of the sound the device has played, which begins with that
// block.
TEST(HeadlessWavTest, StreamOfTheFirstFrameLeadsTheFramesFromTheStart) {
  constexpr size_t kFadeIn = 2048;
  const Bytes file = StreamMovie(0, 60);
  BeginSoundRecording();
  auto* player = new HeadlessPlayer(ProcessPlayerGlobals(), stdout);
  ASSERT_TRUE(player->Init());
  player->SetClock(1000);
  Sprite* level0 = player->levelZero();
  level0->OnLoadData(file.data(), file.size());
  ASSERT_TRUE(player->playing);
  EXPECT_EQ(level0->currentFrame, 0);
  ASSERT_NE(level0->LeadingStreamChannel(), nullptr);
  EXPECT_LE(WorstDriftOverTicks(player, level0, 400, kStreamBlock), 1);
  EXPECT_NEAR(level0->currentFrame, 40, 2);
  std::vector<uint8_t> played(2 * 4 * size_t(kStreamBlock));
  ASSERT_GE(NullWaveOut::RecordedBytes(), played.size());
  NullWaveOut::CopyRecording(played.data(), 0, played.size());
  const Bytes first = StreamBlockSamples(0), second = StreamBlockSamples(1);
  size_t differing = 0;
  for (size_t i = kFadeIn; i < 2 * size_t(kStreamBlock); ++i) {
    int16_t left, expected;
    std::memcpy(&left, &played[4 * i], 2);
    std::memcpy(&expected, i < size_t(kStreamBlock) ? &first[2 * i] : &second[2 * (i - kStreamBlock)], 2);
    differing += left != expected;
  }
  EXPECT_EQ(differing, 0u);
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
