// Filter benchmarks: the blur of a full-HD 32-bit surface (blurX = blurY = 8,
// quality 3) against six memcpy copies of the same surface, on their own
// and taking turns in one run; each box-blur kernel form on its own (each
// axis through a transposing call, and both axes through one); and a drop
// shadow on a 550 x 400 clip as one frame would run it.
// bench-links: vxm_render
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/kernel_forms.h"
#include "bench/side_by_side_counters.h"
#include "render/filters/box_blur.h"
#include "render/filters/filter_records.h"
#include "render/pixels/pixel_surface.h"

namespace vxm {
namespace {

constexpr double kUnit[2] = {1.0, 1.0};

std::unique_ptr<PixelSurface> RandomSurface(int width, int height) {
  auto s = std::make_unique<PixelSurface>(width, height, kFormat32Alpha);
  std::mt19937 rng(7);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(PixelAddress(*s, 0, y));
    for (int x = 0; x < width; ++x) {
      const uint32_t a = rng() & 255;
      row[x] = a << 24 | (a * (rng() & 255) / 255) << 16 | (a * (rng() & 255) / 255) << 8 | a * (rng() & 255) / 255;
    }
  }
  return s;
}

// The filter of the yardstick blur over a random full-HD surface.
struct FullHdBlur {
  std::unique_ptr<PixelSurface> source = RandomSurface(1920, 1080);
  BlurFilter blur;
  const SRect rect = {0, 1920, 0, 1080};
  SRect out;
  std::unique_ptr<PixelSurface> target;

  FullHdBlur() {
    blur.blurX = blur.blurY = 8;
    blur.passes = 3;
    blur.GetFilterRect(&rect, &rect, &out, 1, kUnit);
    target = std::make_unique<PixelSurface>(int(out.Width()), int(out.Height()), kFormat32Alpha);
  }
  void Apply() {
    blur.Apply(source.get(), &rect, target.get(), &out, &rect, kUnit);
    benchmark::DoNotOptimize(target->bits);
  }
};

void BM_BlurFullHd(benchmark::State& state) {
  FullHdBlur blur;
  for (auto _ : state) blur.Apply();
}
BENCHMARK(BM_BlurFullHd)->Unit(benchmark::kMillisecond);

// The yardstick: six copies of the same surface.
void BM_SixCopiesFullHd(benchmark::State& state) {
  auto source = RandomSurface(1920, 1080);
  PixelSurface target(1920, 1080, kFormat32Alpha);
  const size_t bytes = size_t(source->rowBytes) * 1080;
  for (auto _ : state) {
    for (int i = 0; i < 6; ++i) {
      std::memcpy(target.bits, source->bits, bytes);
      benchmark::ClobberMemory();
    }
  }
}
BENCHMARK(BM_SixCopiesFullHd)->Unit(benchmark::kMillisecond);

// The form of arg 0 (0 plain, 1 SSE2, 2 AVX2), null when this build or
// processor has none.
const BoxBlurKernels* Form(int64_t index) {
  const std::vector<const BoxBlurKernels*> forms = RunnableBoxBlurKernels();
  const BoxBlurKernels* wanted[3] = {&PlainBoxBlurKernels(), &Sse2BoxBlurKernels(), &Avx2BoxBlurKernels()};
  for (const BoxBlurKernels* f : forms)
    if (f == wanted[index]) return f;
  return nullptr;
}

// The blur filter on the full-HD surface, one kernel form's blur of both
// axes of a full-HD image in place and the six copies take turns, frame
// after frame, so that a loaded machine slows them alike (arg 0: the threads
// the blurs may use; arg 1: the kernel form, as above). The counters are the
// median times in milliseconds and how many copies' times each blur takes.
void BM_BlurSideBySideSixCopies(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const BoxBlurKernels* kernels = Form(state.range(1));
  if (!bench::HasForm(state, kernels)) return;
  const char* saved = std::getenv("VXM_RASTER_THREADS");
  const std::string before = saved != nullptr ? saved : "";
  setenv("VXM_RASTER_THREADS", std::to_string(state.range(0)).c_str(), 1);
  FullHdBlur blur;
  PixelSurface copy(1920, 1080, kFormat32Alpha);
  auto image = RandomSurface(1920, 1080);
  const int threads = int(state.range(0));
  const size_t bytes = size_t(blur.source->rowBytes) * 1080;
  std::vector<double> blurMs, kernelMs, copiesMs;
  auto ms = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
  for (auto _ : state) {
    const auto t0 = Clock::now();
    blur.Apply();
    const auto t1 = Clock::now();
    for (int i = 0; i < 6; ++i) {
      std::memcpy(copy.bits, blur.source->bits, bytes);
      benchmark::ClobberMemory();
    }
    const auto t2 = Clock::now();
    const BlurSource whole = {image->bits, image->rowBytes, 0, 0, 1920, 1080};
    kernels->blur32(whole, image->bits, image->rowBytes, 1920, 1080, 8.0, 8.0, 3, threads);
    benchmark::ClobberMemory();
    const auto t3 = Clock::now();
    blurMs.push_back(ms(t0, t1));
    copiesMs.push_back(ms(t1, t2));
    kernelMs.push_back(ms(t2, t3));
  }
  const double b = bench::MedianMs(blurMs), c = bench::MedianMs(copiesMs), k = bench::MedianMs(kernelMs);
  state.counters["blurMs"] = b;
  state.counters["kernelMs"] = k;
  state.counters["sixCopiesMs"] = c;
  state.counters["blurOverCopies"] = c > 0 ? b / c : 0;
  state.counters["kernelOverCopies"] = c > 0 ? k / c : 0;
  if (saved != nullptr) {
    setenv("VXM_RASTER_THREADS", before.c_str(), 1);
  } else {
    unsetenv("VXM_RASTER_THREADS");
  }
}
BENCHMARK(BM_BlurSideBySideSixCopies)->Args({1, 2})->Args({1, 1})->Args({8, 2})->Unit(benchmark::kMillisecond);

// One kernel form: both directions of a quality-3 blur of radius 8 (arg 0
// the form; arg 1 of 0 for 32-bit pixels, 1 for 8-bit samples).
void BM_BoxBlurKernel(benchmark::State& state) {
  const BoxBlurKernels* kernels = Form(state.range(0));
  if (!bench::HasForm(state, kernels)) return;
  const bool samples = state.range(1) == 1;
  BoxBlurFunction f = samples ? kernels->pass8 : kernels->pass32;
  const int w = 1920, h = 1080, bytes = samples ? 1 : 4;
  std::vector<uint8_t> image(size_t(w) * h * bytes), buffer(image.size());
  std::mt19937 rng(3);
  for (auto& b : image) b = uint8_t(rng());
  for (auto _ : state) {
    f(image.data(), w * bytes, buffer.data(), h * bytes, w, h, 8.0, 3);
    f(buffer.data(), h * bytes, image.data(), w * bytes, h, w, 8.0, 3);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BoxBlurKernel)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

// Both axes of a 1920 x 1080 32-bit image through one call (arg 0 the form
// as above; arg 1 the threads): what the blur filter runs, in place.
void BM_BoxBlurBothAxes(benchmark::State& state) {
  const BoxBlurKernels* kernels = Form(state.range(0));
  if (!bench::HasForm(state, kernels)) return;
  auto image = RandomSurface(1920, 1080);
  const int threads = int(state.range(1));
  for (auto _ : state) {
    const BlurSource whole = {image->bits, image->rowBytes, 0, 0, 1920, 1080};
    kernels->blur32(whole, image->bits, image->rowBytes, 1920, 1080, 8.0, 8.0, 3, threads);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BoxBlurBothAxes)->Args({0, 1})->Args({1, 1})->Args({2, 1})->Args({2, 2})->Args({2, 4})->Args({2, 8})->Unit(benchmark::kMillisecond);

// A drop shadow (distance 4, blur 4, one pass) over a 550 x 400 clip.
void BM_DropShadow550x400(benchmark::State& state) {
  auto source = std::make_unique<PixelSurface>(550, 400, kFormat32Alpha);
  for (int y = 0; y < 400; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(PixelAddress(*source, 0, y));
    for (int x = 0; x < 550; ++x) row[x] = (x - 275) * (x - 275) + (y - 200) * (y - 200) < 180 * 180 ? 0xFF3366CC : 0;
  }
  ShadowFilter shadow(kFilterDropShadow);
  const SRect rect = {0, 550, 0, 400};
  SRect out;
  shadow.GetFilterRect(&rect, &rect, &out, 1, kUnit);
  PixelSurface target(int(out.Width()), int(out.Height()), kFormat32Alpha);
  for (auto _ : state) {
    shadow.Apply(source.get(), &rect, &target, &out, &rect, kUnit);
    benchmark::DoNotOptimize(target.bits);
  }
}
BENCHMARK(BM_DropShadow550x400)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vxm
