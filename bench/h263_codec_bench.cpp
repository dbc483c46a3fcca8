// bench-links: vxm_media
// Decode frames per second of CIF and 640x480 streams and encode frames per
// second of 320x240, all from our own encoder's output, plus the kernels.
#include <benchmark/benchmark.h>

#include <vector>

#include "media/codec/dct.h"
#include "media/codec/h263/h263_decoder.h"
#include "media/codec/h263/h263_encoder.h"
#include "media/codec/pixel_kernels.h"
#include "media/codec/h263/post_filter.h"
#include "media/codec/yuv_to_argb.h"
#include "tests/media/codec/h263/codec_test_support.h"

namespace vxm {
namespace {

constexpr int kFrames = 30;

std::vector<std::vector<uint8_t>> EncodeStream(int w, int h, int quality) {
  H263Encoder* e = nullptr;
  H263Encoder::Create(&e, w, h);
  test::YuvPicture picture;
  std::vector<std::vector<uint8_t>> stream;
  for (int f = 0; f < kFrames; ++f) {
    picture.Fill(w, h, f);
    std::vector<uint8_t> out(size_t(w) * h * 4 + 1024);
    uint32_t size = static_cast<uint32_t>(out.size());
    int type;
    e->EncodePicture(picture.planes, f % 15 == 0, 0, quality, 15.0f, out.data(), &size, nullptr,
                     nullptr, nullptr, nullptr, &type);
    out.resize(size);
    stream.push_back(std::move(out));
  }
  H263Encoder::Destroy(e);
  return stream;
}

void BM_Decode(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  // Mode 3: filter every picture on the calling thread only.
  const int mode = state.range(2) == 3 ? 2 : static_cast<int>(state.range(2));
  SetPostFilterProcessorCount(state.range(2) == 3 ? 1 : -1);
  auto stream = EncodeStream(w, h, 60);
  H263Decoder* d = nullptr;
  H263Decoder::Create(&d, w, h);
  d->SetPostFilterMode(mode);
  size_t frame = 0;
  for (auto _ : state) {
    uint16_t* const* planes;
    int ls, cs;
    if (frame % stream.size() == 0) frame = 0;
    benchmark::DoNotOptimize(
        d->DecodeFrame(stream[frame].data(), stream[frame].size(), &planes, &ls, &cs));
    ++frame;
  }
  state.counters["fps"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  H263Decoder::Destroy(d);
  ShutdownPostFilterWorker();
}
// Arguments: width, height, post-filter mode (1 never, 2 always, 3 always on one thread).
BENCHMARK(BM_Decode)
    ->UseRealTime()
    ->Args({352, 288, 1})
    ->Args({352, 288, 2})
    ->Args({352, 288, 3})
    ->Args({640, 480, 1})
    ->Args({640, 480, 2})
    ->Args({640, 480, 3});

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
    uint32_t size = static_cast<uint32_t>(out.size());
    int type;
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
