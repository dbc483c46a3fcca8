// bench-links: vxm_server vxm_media
// One second of a played stream per iteration: 640x480 H.263-style video at
// 15 frames a second and 44.1 kHz MP3 sound (lame), pushed into the play-out
// buffer and played out on a virtual clock in 10 ms ticks: the mixer feeds
// on the buffer and decodes the MP3, the window thread's tick releases,
// decodes and converts the due frames. The time per iteration is the CPU a
// stream second costs on this thread, "process_cpu_ms" on all threads (the
// decoder's post-filter worker too); "stall_ms" is the longest window-thread
// tick.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "media/sound/sound_mixer.h"
#include "media/video/h263_codec.h"
#include "platform/audio/wave_out.h"
#include "server/stream/playout_buffer.h"
#include "tests/server/stream/stream_buffer_support.h"
#include "tests/platform/system/temp_folder.h"

namespace vxm {
namespace {

constexpr int kWidth = 640, kHeight = 480, kFps = 15;

uint32_t g_now = 1000;
uint32_t BenchClock() { return g_now; }

struct BenchOwner : PlayoutOwner {
  SoundMixer* mixer = nullptr;
  bool PausedOnVxs() override { return false; }
  void OnPlayoutReset() override {}
  void SetAudioCodec(uint32_t) override {}
  SoundTransformOwner* AudioTransformOwner() override { return nullptr; }
  SoundMixer* Mixer() override { return mixer; }
  void* Player() override { return nullptr; }
  int32_t MovieVersion() override { return 8; }
  void OnAudioRefused(uint32_t, uint32_t) override {}
};

struct NoEvents : BufferEventSink {
  void RaiseBufferStatus(const char*, const char*) override {}
};

// One second of 44.1 kHz mono tone through lame at 96 kbit/s; empty when
// lame is missing.
std::vector<uint8_t> Mp3Second() {
  const std::string base = vxm::test::TempRoot() + "/vxm_playout_bench_" + std::to_string(getpid());
  std::FILE* f = std::fopen((base + ".raw").c_str(), "wb");
  if (f == nullptr) return {};
  for (int i = 0; i < 44100 + 4410; ++i) {
    auto v = int16_t(std::lround(8000 * std::sin(2 * 3.14159265358979 * 440 * i / 44100.0)));
    std::fwrite(&v, 2, 1, f);
  }
  std::fclose(f);
  std::string command = "lame --quiet -r -s 44.1 --bitwidth 16 --signed --little-endian -m m -b 96 " +
                        base + ".raw " + base + ".mp3";
  std::vector<uint8_t> mp3;
  if (std::system(command.c_str()) == 0) {
    if (std::FILE* in = std::fopen((base + ".mp3").c_str(), "rb")) {
      uint8_t chunk[4096];
      size_t n;
      while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) mp3.insert(mp3.end(), chunk, chunk + n);
      std::fclose(in);
    }
  }
  std::remove((base + ".raw").c_str());
  std::remove((base + ".mp3").c_str());
  return mp3;
}


// A second of moving pictures from our own encoder, a key frame first.
std::vector<TimedPayload> VideoPayloads() {
  std::vector<TimedPayload> out;
  H263EncoderHandle* encoder = H263Codec::CreateEncoder(kWidth, kHeight);
  if (encoder == nullptr) return out;
  std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
  RgbPicture picture{kRgbPicture32, kWidth, kHeight, 0, kWidth * 4, pixels.data()};
  std::vector<uint8_t> coded(size_t(kWidth) * kHeight * 4 + 1024);
  for (int f = 0; f < kFps; ++f) {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        uint8_t* p = &pixels[(size_t(y) * kWidth + x) * 4];
        p[0] = uint8_t(x + f * 4);
        p[1] = uint8_t(y * 2 + f);
        p[2] = uint8_t((x ^ y) + f * 8);
        p[3] = 255;
      }
    uint32_t size = uint32_t(coded.size());
    int type = 0;
    if (H263Codec::EncodeFrame(encoder, picture, f == 0, 0, 60, float(kFps), coded.data(), &size,
                               nullptr, &type) != 0)
      break;
    TimedPayload p{uint32_t(f * 1000 / kFps), std::vector<uint8_t>(1 + size)};
    p.bytes[0] = uint8_t((type + 1) << 4 | 2);
    std::memcpy(&p.bytes[1], coded.data(), size);
    out.push_back(std::move(p));
  }
  H263Codec::DestroyEncoder(encoder);
  return out;
}

// Plays a list of payloads over and over, stamped on from where the last
// round ended (a round lasts `period` milliseconds of stamps).
struct Loop {
  const std::vector<TimedPayload>* payloads;
  double period;
  size_t next = 0;
  uint64_t round = 0;

  double NextStamp() const { return double(round) * period + (*payloads)[next].stamp; }
  // Pushes every message stamped before `until`.
  void PushUntil(PlayoutBuffer& buffer, uint8_t type, double until) {
    while (NextStamp() < until) {
      buffer.Push(MakeStreamMessage(type, uint32_t(NextStamp()), (*payloads)[next].bytes));
      if (++next == payloads->size()) {
        next = 0;
        ++round;
      }
    }
  }
};

void BM_PlayStreamSecond(benchmark::State& state) {
  // MP3, 44 kHz, 16-bit, mono: two frames a message.
  std::vector<TimedPayload> audio = Mp3Payloads(Mp3Second(), 0x2E, 2, 44100);
  std::vector<TimedPayload> video = VideoPayloads();
  if (audio.empty() || video.size() != size_t(kFps)) {
    state.SkipWithError("lame or the encoder is missing");
    return;
  }
  SetWaveBackend(WaveBackend::kNull);
  NullWaveOut::SetVirtualTime(true);
  NullWaveOut::SetCaps(kWaveCapsAll);
  g_now = 1000;
  SoundMixer mixer;
  mixer.SetClock(&BenchClock);
  mixer.SetTimerEnabled(false);
  mixer.Init();
  BenchOwner owner;
  owner.mixer = &mixer;
  NoEvents events;
  H263DecoderHandle* decoder = H263Codec::CreateDecoder(kWidth, kHeight);
  std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
  RgbPicture picture{kRgbPicture32, kWidth, kHeight, 0, kWidth * 4, pixels.data()};
  {
    PlayoutBuffer buffer(&owner, &BenchClock);
    buffer.SetBufferTime(100);
    buffer.Reset(false);
    uint32_t second = 0;
    // The tone's messages hold 2304 samples each.
    Loop audioLoop{&audio, double(audio.size()) * 2304 * 1000 / 44100};
    Loop videoLoop{&video, 1000};
    audioLoop.PushUntil(buffer, kMsgAudio, 1000);
    videoLoop.PushUntil(buffer, kMsgVideo, 1000);
    double longestTick = 0;
    int64_t shown = 0;
    std::clock_t cpuStart = std::clock();
    for (auto _ : state) {
      ++second;
      audioLoop.PushUntil(buffer, kMsgAudio, (second + 1) * 1000.0);
      videoLoop.PushUntil(buffer, kMsgVideo, (second + 1) * 1000.0);
      for (int tick = 0; tick < 100; ++tick) {
        g_now += 10;
        mixer.FillBuffers();
        NullWaveOut::Advance(10);
        auto start = std::chrono::steady_clock::now();
        buffer.PostBufferEvents(events);
        buffer.ServiceMixer();
        while (StreamMessage* m = buffer.Pop(kTrafficVideo)) {
          H263Codec::DecodeFrame(decoder, m->data + 1, m->Length() - 1, &picture);
          StreamMessage::Dispose(m);
          ++shown;
        }
        std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        if (took.count() > longestTick) longestTick = took.count();
      }
    }
    double cpuMs = double(std::clock() - cpuStart) * 1000.0 / CLOCKS_PER_SEC;
    state.counters["process_cpu_ms"] = cpuMs / double(state.iterations());
    state.counters["stall_ms"] = longestTick;
    state.counters["frames_per_s"] = double(shown) / double(state.iterations());
  }
  H263Codec::DestroyDecoder(decoder);
  mixer.Shutdown();
}
BENCHMARK(BM_PlayStreamSecond)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vxm
