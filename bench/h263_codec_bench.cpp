// bench-links: vxm_media
// Decode pictures per second of two long 640 x 480 streams from our own
// encoder, from memory, with and without the post-filter, on the plain and
// the selected kernels; encode pictures per second of 320x240; the kernels.
#include <benchmark/benchmark.h>

#include <vector>

#include "media/codec/cpu_features.h"
#include "media/codec/dct.h"
#include "media/codec/h263/h263_decoder.h"
#include "media/codec/h263/h263_encoder.h"
#include "media/codec/pixel_kernels.h"
#include "media/codec/h263/post_filter.h"
#include "media/codec/yuv_to_argb.h"
#include "tests/media/codec/h263/codec_test_support.h"

namespace vxm {
namespace {

// Times H263Decoder on whole streams, H263Encoder on generated pictures, and the transform, block
// difference and colour conversion kernels on fixed data. Input is made before the timed loop,
// except for the coefficients of the inverse transform. The kernel level and the post-filter's
// processor count are set through free functions and not on a decoder, so BM_DecodeStream puts
// them back when it ends. Kernel benchmarks with an argument take 0 for the plain form and 1 for
// the SSE2 one.
constexpr int kFrames = 30;

// The two 640 x 480 streams of 300 pictures, at 30 pictures a second:
// 10.3 Mbit/s of a noisy camera and 1 Mbit/s of a quieter one.
const std::vector<std::vector<uint8_t>>& Stream(int index) {
  // The fourth argument is the bytes per picture: 10300000 / 8 / 30 = 42916 and 1000000 / 8 / 30 =
  // 4166. The first call encodes both streams; later runs reuse them.
  static const std::vector<std::vector<uint8_t>> streams[2] = {
      test::EncodePanningStream(640, 480, 300, 10300000 / 8 / 30, 4),
      test::EncodePanningStream(640, 480, 300, 1000000 / 8 / 30, 1)};
  return streams[index];
}

// Arguments: stream (0: 10.3 Mbit/s, 1: 1 Mbit/s), post-filter (0 off, 1 as the
// pictures ask), kernel level (0 plain, 2 the processor's best). One thread.
void BM_DecodeStream(benchmark::State& state) {
  const auto& stream = Stream(int(state.range(0)));
  SetCodecKernelLevel(int(state.range(2)));
  SetPostFilterProcessorCount(1);
  H263Decoder* d = nullptr;
  H263Decoder::Create(&d, 640, 480);
  // The argument and the mode run opposite ways: filter 1 gives mode 0, filter 0 gives mode 1.
  d->SetPostFilterMode(state.range(1) ? 0 : 1);
  size_t frame = 0, bytes = 0;
  for (auto _ : state) {
    uint16_t* const* planes;
    int ls, cs;
    benchmark::DoNotOptimize(
        d->DecodeFrame(stream[frame].data(), stream[frame].size(), &planes, &ls, &cs));
    bytes += stream[frame].size();
    // Pictures go in stream order, since a predicted picture builds on the one before it.
    frame = (frame + 1) % stream.size();
  }
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  // This describes the stream, not the speed: an average picture of 42916 bytes gives 42916 * 8 *
  // 30 / 1e6 = 10.3.
  state.counters["Mbit_per_s_at_30fps"] = double(bytes) * 8 * 30 / 1e6 / double(state.iterations());
  H263Decoder::Destroy(d);
  // BM_DecodeStreamSplitFilter sets neither value, so without this it would inherit the processor
  // count of 1.
  SetCodecKernelLevel(kKernelsAvx2);
  SetPostFilterProcessorCount(-1);
}
BENCHMARK(BM_DecodeStream)
    ->UseRealTime()
    ->ArgNames({"stream", "filter", "level"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 2}});

// The post-filter split with its worker thread, as the player runs it.
void BM_DecodeStreamSplitFilter(benchmark::State& state) {
  const auto& stream = Stream(0);
  H263Decoder* d = nullptr;
  H263Decoder::Create(&d, 640, 480);
  d->SetPostFilterMode(0);
  size_t frame = 0;
  for (auto _ : state) {
    uint16_t* const* planes;
    int ls, cs;
    benchmark::DoNotOptimize(
        d->DecodeFrame(stream[frame].data(), stream[frame].size(), &planes, &ls, &cs));
    frame = (frame + 1) % stream.size();
  }
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  H263Decoder::Destroy(d);
  ShutdownPostFilterWorker();
}
// Wall time counts here, because the CPU time of the calling thread would leave out the worker's
// share.
BENCHMARK(BM_DecodeStreamSplitFilter)->UseRealTime();

void BM_Encode(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const int zeroMotion = static_cast<int>(state.range(2));
  H263Encoder* e = nullptr;
  H263Encoder::Create(&e, w, h);
  H263Encoder::SetZeroMotion(e, zeroMotion);
  std::vector<test::YuvPicture> pictures(kFrames);
  for (int f = 0; f < kFrames; ++f) pictures[f].Fill(w, h, f);
  std::vector<uint8_t> out(size_t(w) * h * 4 + 1024);
  int frame = 0;
  for (auto _ : state) {
    // size is passed by address, so it is set to the whole buffer again before every call.
    uint32_t size = static_cast<uint32_t>(out.size());
    int type;
    // The second argument is true for every 15th picture; as 30 is a multiple of 15, these are
    // always pictures 0 and 15 of the array.
    e->EncodePicture(pictures[frame % kFrames].planes, frame % 15 == 0, 0, 60, 15.0f, out.data(),
                     &size, nullptr, nullptr, nullptr, nullptr, &type);
    ++frame;
  }
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  H263Encoder::Destroy(e);
}
BENCHMARK(BM_Encode)->UseRealTime()->Args({320, 240, 0})->Args({320, 240, 1});

void BM_ForwardDct(benchmark::State& state) {
  alignas(16) int16_t in[64];
  alignas(16) int32_t out[64];
  for (int i = 0; i < 64; ++i) in[i] = static_cast<int16_t>((i * 37) % 255 - 127);
  for (auto _ : state) {
    if (state.range(0))
      ForwardDct8x8Sse2(in, out);
    else
      ForwardDct8x8(in, out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_ForwardDct)->Arg(0)->Arg(1);

void BM_InverseDctBiased(benchmark::State& state) {
  alignas(16) int32_t c[64];
  uint16_t out[64];
  for (auto _ : state) {
    // Filled inside the loop, so both forms start from the same block even if they work in place,
    // and both figures include the fill. Every third coefficient is set, 22 of 64: -100 at 0, -13
    // at 3.
    for (int i = 0; i < 64; ++i) c[i] = i % 3 ? 0 : (i * 29) % 200 - 100;
    if (state.range(0))
      InverseDct8x8BiasedSse2(c, out, 8);
    else
      InverseDct8x8Biased(c, out, 8);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_InverseDctBiased)->Arg(0)->Arg(1);

void BM_Sad16x16(benchmark::State& state) {
  std::vector<uint8_t> a(32 * 32), b(32 * 32);
  for (size_t i = 0; i < a.size(); ++i) a[i] = uint8_t(i * 7), b[i] = uint8_t(i * 5);
  // b starts one byte in, so its rows are unaligned. The last argument is above the largest
  // possible sum, 256 * 255 = 65280.
  for (auto _ : state)
    benchmark::DoNotOptimize(state.range(0) ? Sad16x16Sse2(a.data(), 32, b.data() + 1, 32, 131072)
                                            : Sad16x16(a.data(), 32, b.data() + 1, 32, 131072));
}
BENCHMARK(BM_Sad16x16)->Arg(0)->Arg(1);

void BM_YuvFrameToArgb(benchmark::State& state) {
  test::YuvPicture p;
  p.Fill(640, 480, 3);
  std::vector<uint32_t> pixels(640 * 480);
  VideoOutputDesc out{
      kVideoOutput32, 640, 480, 0, 640 * 4, reinterpret_cast<uint8_t*>(pixels.data())};
  for (auto _ : state) {
    ConvertYuvFrameToArgbSse(nullptr, 640, 480, 640, 320, p.planes[0], p.planes[1], p.planes[2],
                             out);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_YuvFrameToArgb);

}  // namespace
}  // namespace vxm
