// bench-links: vxm_builtins vxm_tools
// YUV 4:2:0 to 32-bit ARGB of a 1280 x 720 picture (plain, SSE2, and
// libswscale on the same picture), and screen video decoding of a
// 1280 x 720 frame in which every block changed.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "media/codec/codec_memory.h"
#include "player/video/screen_video_decoder.h"
#include "media/video/yuv_tables.h"
#include "media/video/yuv_to_rgb.h"
#include "tools/lib/screen_video_encoder.h"

#ifdef VXM_HAVE_SWSCALE
extern "C" {
#include <libswscale/swscale.h>
}
#endif

namespace vxm {
namespace {

// Measures conversion of one synthetic picture from planar YUV to 32-bit pixels, and decoding plus
// painting of one encoded screen video frame. Picture owns the planes, the output and the lookup
// tables, and the converters see them through view and rgb. Inputs are prepared before each timed
// loop and come from fixed seeds, so every run works on the same data. Each loop repeats the same
// frame, and the fps counter is iterations per second.
constexpr int kWidth = 1280, kHeight = 720;

// view and rgb hold raw pointers into the vectors and the tables, so the vectors must not be
// resized while they are in use, and a copied Picture would point into the first one and free its
// tables twice.
struct Picture {
  std::vector<uint8_t> y, u, v;
  std::vector<uint32_t> out;
  uint32_t* tables = CreateYuvToRgbTables();
  YuvPlanesView view;
  RgbPicture rgb;
  // The other sizes are taken from y, which therefore has to be declared first: 921,600 luma
  // samples, 230,400 in each chroma plane and 921,600 output pixels.
  Picture() : y(size_t(kWidth) * kHeight), u(y.size() / 4), v(y.size() / 4), out(y.size()) {
    std::mt19937 random(5);
    // A horizontal ramp with a little noise. Column 0 gives 16 to 23 and column 1279 gives 16 +
    // 218 + 0 to 7, at most 241, so the sum fits a byte.
    for (size_t i = 0; i < y.size(); ++i) y[i] = uint8_t(16 + (i % kWidth) * 219 / kWidth + (random() & 7));
    for (size_t i = 0; i < u.size(); ++i) u[i] = uint8_t(random()), v[i] = uint8_t(random());
    view.tables = tables;
    view.width = kWidth;
    view.height = kHeight;
    view.planes[0] = y.data();
    view.planes[1] = u.data();
    view.planes[2] = v.data();
    view.lumaStride = kWidth;
    view.chromaStride = kWidth / 2;
    view.bytePlanes = 1;
    rgb = {kRgbPicture32, kWidth, kHeight, 0, kWidth * 4, reinterpret_cast<uint8_t*>(out.data())};
  }
  ~Picture() { CodecFree(tables); }
};

void BM_Yuv420ToArgb720p(benchmark::State& state) {
  Picture p;
  for (auto _ : state) {
    (state.range(0) ? YuvToRgb32BytesSse2 : YuvToRgb32Bytes)(p.view, p.rgb);
    benchmark::DoNotOptimize(p.out.data());
  }
  state.SetLabel(state.range(0) ? "sse2" : "plain");
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Yuv420ToArgb720p)->Arg(0)->Arg(1);

#ifdef VXM_HAVE_SWSCALE
void BM_Yuv420ToArgb720pSwscale(benchmark::State& state) {
  Picture p;
  // Source and target sizes are equal, so only the pixel format changes. BGRA is the byte order in
  // memory, which on a little-endian machine reads as the 32-bit word 0xAARRGGBB.
  SwsContext* context = sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUV420P, kWidth, kHeight, AV_PIX_FMT_BGRA,
                                       SWS_POINT, nullptr, nullptr, nullptr);
  if (context == nullptr) {
    state.SkipWithError("no swscale context");
    return;
  }
  const uint8_t* planes[3] = {p.y.data(), p.u.data(), p.v.data()};
  const int strides[3] = {kWidth, kWidth / 2, kWidth / 2};
  uint8_t* out[1] = {reinterpret_cast<uint8_t*>(p.out.data())};
  const int outStride[1] = {kWidth * 4};
  for (auto _ : state) {
    // The whole picture goes through as a single slice starting at row 0.
    sws_scale(context, planes, strides, 0, kHeight, out, outStride);
    benchmark::DoNotOptimize(p.out.data());
  }
  sws_freeContext(context);
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Yuv420ToArgb720pSwscale);
#endif

// The image is a checkerboard of 40 x 30 cells: the one at (0, 0) is noise, its neighbour at (40,
// 0) is flat 0xF0F0F0. Encoding happens once, outside the timing, while painting into the bitmap
// is timed together with decoding.
void BM_ScreenVideoDecode720pAllBlocks(benchmark::State& state) {
  tools::ScreenImage image(kWidth, kHeight);
  std::mt19937 random(7);
  // Screen-like content: flat runs with some noise, so the blocks deflate.
  for (int yy = 0; yy < kHeight; ++yy)
    for (int x = 0; x < kWidth; ++x)
      image.Set(x, yy, (x / 40 + yy / 30) % 2 ? 0xF0F0F0u : uint32_t(random() & 0x3F3F3F));
  const tools::Bytes frame = tools::ScreenVideoEncoder(1, 64, 64).Encode(image, true);
  ScreenVideoDecoder decoder;
  BitmapSurface bitmap;
  bitmap.Init(kBitmapDepth32, kWidth, kHeight, nullptr, false);
  bitmap.Lock();
  for (auto _ : state) {
    decoder.DecodeFrame(frame.data(), frame.size());
    decoder.Paint(&bitmap);
    benchmark::DoNotOptimize(bitmap.bits);
  }
  bitmap.Unlock();
  bitmap.Free();
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScreenVideoDecode720pAllBlocks);

}  // namespace
}  // namespace vxm
