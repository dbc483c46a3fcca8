// bench-links: vxm_media
// The sound side: mixing 32 channels of 44.1 kHz 16-bit stereo into the
// output buffers, and decoding MP3, ADPCM and speech-codec sound from memory
// on the plain and the selected kernels.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "media/codec/cpu_features.h"
#include "media/sound/sound_decompressor.h"
#include "media/sound/sound_mixer.h"
#include "media/sound/speech_codec.h"
#include "platform/audio/wave_out.h"
#include "tests/platform/system/file_bytes.h"
#include "tests/platform/system/temp_folder.h"

namespace vxm {
namespace {

// Measures mixing and decoding on sound prepared before the timed loops, so the figures leave out
// making the input. The mixer benchmark plays seeded noise into a null device whose clock it moves
// by hand. The decoder benchmarks each prepare one stream and pass it to a shared loop that
// decodes it from the start on each pass. The kernel level is set outside the benchmark state and
// outlasts a run, so the benchmarks that change it set the top level again at the end.
std::vector<uint8_t> NoisePcm(size_t bytes, uint32_t seed) {
  std::vector<uint8_t> data(bytes);
  std::mt19937 random(seed);
  for (uint8_t& b : data) b = uint8_t(random());
  return data;
}

// Time to mix one output buffer (2048 frames = 46 ms of audio) of 32 channels.
void BM_Mix32ChannelsStereo44k(benchmark::State& state) {
  SetWaveBackend(WaveBackend::kNull);
  NullWaveOut::SetVirtualTime(true);
  NullWaveOut::SetCaps(kWaveCapsAll);
  const int channels = int(state.range(0));
  std::vector<std::vector<uint8_t>> data;
  // Sized once, because each channel keeps a pointer to its element; growing this vector later
  // would leave those pointers dangling.
  std::vector<SoundFormat> formats(static_cast<size_t>(channels));
  SoundMixer mixer;
  // With the timer off, the loop's own FillBuffers calls do the mixing, inside the measured time.
  mixer.SetTimerEnabled(false);
  mixer.Init();
  for (int i = 0; i < channels; ++i) {
    data.push_back(NoisePcm(size_t(44100) * 4 * 10, uint32_t(i)));
    formats[size_t(i)].Init(0x0F, int32_t(data.back().size()), true);
    formats[size_t(i)].SetData(data.back().data());
    formats[size_t(i)].dataLength = uint32_t(data.back().size());
    auto* c = new SoundChannel();
    c->format = &formats[size_t(i)];
    // Enough repeats of the 10-second noise that no channel runs out while the loop is timed.
    c->loops = 1 << 20;
    mixer.StartChannel(c, 8);
    c->Release();
  }
  // Fills the free buffers before timing, so a pass has only the newly freed one to mix.
  mixer.FillBuffers();
  int64_t frames = 0;
  for (auto _ : state) {
    NullWaveOut::Advance(47);  // frees about one buffer
    mixer.FillBuffers();
    frames += 2048;
  }
  state.SetItemsProcessed(frames);
  // Inverting the rate gives seconds of processor time per second of sound: 1000 passes make
  // 2,048,000 frames, 46.4 s of sound, and if they take 0.0464 s the counter shows 0.001.
  state.counters["cpu_per_audio_second"] = benchmark::Counter(
      double(frames) / 44100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  mixer.Shutdown();
}
// The one-channel run shows the cost that doesn't grow with channels; the difference between the
// two, divided by 31, is roughly the price of one more channel.
BENCHMARK(BM_Mix32ChannelsStereo44k)->Arg(32)->Arg(1)->Unit(benchmark::kMicrosecond);

// Returns an empty vector when sox or lame is missing or fails, which the caller turns into a
// skip. The process id in the file names keeps simultaneous runs apart.
std::vector<uint8_t> LameTone(int seconds) {
  const std::string base = vxm::test::TempRoot() + "/vxm_sound_bench_" + std::to_string(getpid());
  std::string command = "sox -n -r 44100 -c 2 -b 16 " + base + ".wav synth " +
                        std::to_string(seconds) + " sine 440 > /dev/null 2>&1 && lame --quiet -t -b 128 " +
                        base + ".wav " + base + ".mp3 > /dev/null 2>&1";
  std::vector<uint8_t> mp3;
  if (std::system(command.c_str()) == 0) mp3 = vxm::test::ReadFileBytes(base + ".mp3");
  std::remove((base + ".wav").c_str());
  std::remove((base + ".mp3").c_str());
  return mp3;
}

// The high four bits of formatByte choose the decompressor, and frames must match what data holds.
// Sound is pulled in pieces of up to 4096 frames, the room in out at 4 bytes a frame: 441,000
// frames make 107 full pieces and one of 2728.
void DecodeAll(benchmark::State& state, uint32_t formatByte, const std::vector<uint8_t>& data,
               uint32_t frames) {
  SoundFormat format;
  format.Init(formatByte, int32_t(data.size()), true);
  format.sampleCount = frames;
  format.SetData(data.data());
  format.dataLength = uint32_t(data.size());
  std::unique_ptr<SoundDecompressor> d(CreateSoundDecompressor(formatByte & 0xF0));
  std::vector<uint8_t> out(4096 * 4);
  int64_t total = 0;
  for (auto _ : state) {
    d->Start(&format, true);
    for (uint32_t done = 0; done < frames; done += 4096) {
      int32_t n = int32_t(frames - done < 4096 ? frames - done : 4096);
      d->Decompress(out.data(), n);
    }
    total += frames;
  }
  state.SetItemsProcessed(total);
  state.counters["x_realtime"] = benchmark::Counter(
      double(total) / SampleRateOf(formatByte), benchmark::Counter::kIsRate);
}

void BM_Mp3Decode(benchmark::State& state) {
  // Static, since the library may call this function several times while it settles on an
  // iteration count; the encoders then run once.
  static const std::vector<uint8_t> mp3 = LameTone(10);
  if (mp3.empty()) {
    state.SkipWithError("sox/lame not available");
    return;
  }
  DecodeAll(state, 0x2F, mp3, 44100 * 10);
}
BENCHMARK(BM_Mp3Decode)->Unit(benchmark::kMillisecond);

// 60 s of 4-bit 44.1 kHz stereo ADPCM: random codes decode as fast as real
// ones. range(0): kernel level (0 plain, 2 the processor's best).
void BM_AdpcmDecode(benchmark::State& state) {
  const uint32_t frames = 44100 * 60;
  static const std::vector<uint8_t> data = [] {
    // A stereo frame is two 4-bit codes, one byte, so the codes fill 2,646,000 bytes; the rest is
    // room for what else the stream carries.
    std::vector<uint8_t> bytes = NoisePcm(size_t(frames) + 4096, 9);
    // Left random, this byte would choose the code size by chance.
    bytes[0] = 0x80;  // code size 4
    return bytes;
  }();
  SetCodecKernelLevel(int(state.range(0)));
  DecodeAll(state, 0x1F, data, frames);
  SetCodecKernelLevel(kKernelsAvx2);
}
BENCHMARK(BM_AdpcmDecode)->ArgName("level")->Arg(0)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

// 60 s of 22,050 Hz mono speech from our own encoder: a voice-like mix of
// harmonics with a moving pitch, and some noise.
std::vector<uint8_t> SpeechStream(uint32_t blocks) {
  SpeechCodecHandle* encoder = nullptr;
  SpeechCodec::CreateEncoder(&encoder);
  std::vector<uint8_t> bytes(size_t(blocks) * kSpeechBlockBytes);
  std::mt19937 random(5);
  int16_t samples[kSpeechBlockSamples];
  double phase = 0;
  for (uint32_t b = 0; b < blocks; ++b) {
    for (int i = 0; i < kSpeechBlockSamples; ++i) {
      const double t = double(b * kSpeechBlockSamples + uint32_t(i)) / 22050.0;
      // The phase is summed step by step, and across blocks, because the pitch moves between 100
      // and 180 Hz; multiplying the current pitch by t would bend the wave wrongly.
      phase += 2 * M_PI * (140 + 40 * std::sin(2 * M_PI * 0.7 * t)) / 22050.0;
      double v = 0;
      for (int k = 1; k <= 12; ++k) v += std::sin(k * phase) * 3000.0 / k;
      v *= 0.6 + 0.4 * std::sin(2 * M_PI * 3 * t);
      v += double(int(random() % 1001) - 500);
      // The peak stays below 3000 * (1 + 1/2 + ... + 1/12) + 500, about 9810, so the value fits 16
      // bits.
      samples[i] = int16_t(v);
    }
    SpeechRequest request;
    request.samples = samples;
    request.sampleCount = kSpeechBlockSamples;
    request.bytes = bytes.data() + size_t(b) * kSpeechBlockBytes;
    request.byteCount = kSpeechBlockBytes;
    SpeechCodec::Encode(encoder, &request);
  }
  SpeechCodec::DestroyEncoder(&encoder);
  return bytes;
}

// range(0): kernel level (0 plain, 2 the processor's best).
void BM_SpeechDecode(benchmark::State& state) {
  // Rounds down to whole blocks; the frame count passed on is computed from blocks, so it matches
  // what was encoded.
  const uint32_t blocks = 22050 * 60 / kSpeechBlockSamples;
  static const std::vector<uint8_t> data = SpeechStream(blocks);
  SetCodecKernelLevel(int(state.range(0)));
  DecodeAll(state, 0x6A, data, blocks * kSpeechBlockSamples);  // 22,050 Hz mono 16-bit
  SetCodecKernelLevel(kKernelsAvx2);
}
BENCHMARK(BM_SpeechDecode)->ArgName("level")->Arg(0)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vxm
