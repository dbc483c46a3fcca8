// bench-links: vxm_vp6_writer vxm_media
// Frames per second decoding a 640 x 480 VP6 stream of 300 frames from the
// test frame writer (a key frame every 30, inter frames with motion), from memory, at
// post-processing levels 0 and 4, with the plain and the selected kernels.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "media/codec/cpu_features.h"
#include "media/codec/vp6/vp6_decoder.h"
#include "tests/media/codec/vp6/vp6_motion_stream.h"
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
      const tools::Vp6FrameSpec spec = test::Vp6MotionFrame(f, 30, 40, 30, 24, &seed);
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
