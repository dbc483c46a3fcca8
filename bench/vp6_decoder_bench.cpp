// bench-links: vxm_vp6_writer vxm_media
// Frames per second decoding a 640 x 480 VP6 stream of 300 frames from the
// test frame writer (a key frame every 30, inter frames with motion), from memory, at
// post-processing levels 0 and 4, with the plain and the selected kernels.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "media/codec/cpu_features.h"
#include "media/codec/vp6/vp6_decoder.h"
#include "tools/vp6/vp6_writer.h"

namespace vxm {
namespace {

constexpr int kFrames = 300;

const std::vector<tools::Vp6Bytes>& Stream() {
  static const std::vector<tools::Vp6Bytes> stream = [] {
    std::vector<tools::Vp6Bytes> frames;
    tools::Vp6StreamWriter writer;
    uint32_t seed = 1;
    for (int f = 0; f < kFrames; ++f) {
      tools::Vp6FrameSpec spec;
      spec.key = f % 30 == 0;
      spec.rows = 30;
      spec.cols = 40;
      spec.profile = 1;
      spec.version = 8;
      spec.multiStream = true;
      spec.filterMode = 2;
      spec.filterSet = 6;
      spec.quantizer = 24;
      spec.deblockFlag = 2;
      spec.macroblocks.resize(size_t(spec.rows * spec.cols));
      for (size_t i = 0; i < spec.macroblocks.size(); ++i) {
        tools::Vp6MacroblockSpec& mb = spec.macroblocks[i];
        mb.mode = spec.key ? 1 : int(i % 7 == 0 ? 0 : 2);
        mb.vector = tools::Vp6MotionVector{int16_t((f * 3 + int(i)) % 13 - 6), int16_t(f % 9 - 4)};
        tools::FillRandomCoefficients(&mb, &seed, 14, spec.key ? 30 : 3);
      }
      frames.push_back(writer.WriteFrame(spec));
    }
    return frames;
  }();
  return stream;
}

// range(0): post-processing level; range(1): kernel level (0 plain, 2 the
// processor's best).
void BM_Decode640x480(benchmark::State& state) {
  const auto& stream = Stream();
  SetCodecKernelLevel(int(state.range(1)));
  std::unique_ptr<Vp6Decoder> decoder(Vp6Decoder::Create(0, 0, 2000));
  SetCodecKernelLevel(kKernelsAvx2);
  decoder->SetFixedLevel(int(state.range(0)));
  size_t frame = 0;
  for (auto _ : state) {
    const tools::Vp6Bytes& bytes = stream[frame];
    // Restart at the key frame of the stream's start after the last frame.
    benchmark::DoNotOptimize(decoder->DecodeFrame(bytes.data(), bytes.size()));
    benchmark::DoNotOptimize(decoder->GetFrame().y);
    frame = (frame + 1) % stream.size();
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Decode640x480)
    ->UseRealTime()
    ->ArgNames({"pp", "level"})
    ->ArgsProduct({{0, 4}, {0, 2}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vxm
