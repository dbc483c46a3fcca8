// bench-links: vxm_render
// Script bitmap operations at their sizes of use: fillRect and copyPixels of
// a 1920 x 1080 bitmap beside pixman doing the same fill and copy of the
// same pixels, perlinNoise of 512 x 512 with four octaves and the flood
// fill of a region of a million pixels; merge and copyChannel of the large
// bitmaps and the row kernels of copyPixels with mergeAlpha, merge,
// copyChannel and paletteMap in their plain and SSE2 forms.
#include <benchmark/benchmark.h>

#include <pixman.h>

#include <cstdint>
#include <vector>

#include "render/bitmapdata/bitmap_data.h"
#include "render/bitmapdata/bitmap_generators.h"
#include "render/bitmapdata/bitmap_kernels.h"
#include "render/bitmapdata/bitmap_region_ops.h"
#include "render/bitmapdata/bitmap_search.h"
#include "render/pixels/pixel_surface.h"

namespace vxm {
namespace {

// Sets bitmap operations beside pixman on the same kind of pixel storage, then times the row
// kernels alone. The whole-bitmap benchmarks build their bitmaps before the timed loop, run one
// operation a round and use a pixel of the result so that the work is kept. The pixman twins reach
// the rows of such bitmaps through ImageOf. The row benchmarks choose a kernel table by argument
// and hand one kernel, with its arguments bound, to RunRows. Where a byte rate is reported it
// counts 4 bytes for each target pixel, so paired figures compare directly.
constexpr int kWidth = 1920, kHeight = 1080;

// Holds one BitmapData for a scope and gives it up through Release instead of delete. A holder
// must not be copied, since both copies would release the same data.
struct Bitmap {
  BitmapData* data;
  Bitmap(int w, int h, bool transparent, uint32_t fill) : data(new BitmapData(nullptr, w, h, transparent, fill)) {}
  ~Bitmap() { data->Release(nullptr); }
};

SRect Whole(int w, int h) {
  SRect r;
  SRect::FromPoints(0, 0, w, h, &r);
  return r;
}

// pixman images over the bitmaps' own rows (top row first: the stride is
// negative, which pixman takes as it is).
pixman_image_t* ImageOf(const BitmapData& b) {
  // The format follows the bitmap: with x8r8g8b8 pixman ignores the top byte and takes each pixel
  // as opaque. The image only borrows the rows, so it has to be dropped before its Bitmap goes out
  // of scope.
  return pixman_image_create_bits(b.transparent() ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8, b.width(), b.height(),
                                  b.Row(b.height() - 1), int(b.surface()->rowBytes));
}

void BM_FillRect(benchmark::State& state) {
  Bitmap b(kWidth, kHeight, true, 0);
  uint32_t colour = 0x80FF0000u;
  for (auto _ : state) {
    BitmapFillRect(b.data, Whole(kWidth, kHeight), colour);
    // Flips the lowest bit of green and blue, 0x80FF0000 to 0x80FF0101 and back, so that no round
    // writes the value already there.
    colour ^= 0x00000101u;
    benchmark::DoNotOptimize(b.data->Row(0)[0]);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_FillRect);

void BM_PixmanFill(benchmark::State& state) {
  Bitmap b(kWidth, kHeight, true, 0);
  pixman_image_t* image = ImageOf(*b.data);
  // pixman_fill stores the word as given, so this is the premultiplied form of the half
  // transparent red 0x80FF0000: 255 * 128 / 255 = 128, or 0x80.
  uint32_t colour = 0x80800000u;
  for (auto _ : state) {
    // pixman_fill counts its stride in 32-bit words, hence the row bytes divided by 4.
    pixman_fill(reinterpret_cast<uint32_t*>(b.data->Row(kHeight - 1)), int(b.data->surface()->rowBytes / 4), 32, 0,
                0, kWidth, kHeight, colour);
    colour ^= 0x00000101u;
    benchmark::DoNotOptimize(b.data->Row(0)[0]);
  }
  pixman_image_unref(image);
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_PixmanFill);

void BM_CopyPixels(benchmark::State& state) {
  Bitmap from(kWidth, kHeight, true, 0x80FF8040u), to(kWidth, kHeight, true, 0);
  for (auto _ : state) {
    BitmapCopyPixels(to.data, from.data, Whole(kWidth, kHeight), SPoint{0, 0}, nullptr, SPoint{0, 0}, false);
    benchmark::DoNotOptimize(to.data->Row(0)[0]);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_CopyPixels);

void BM_PixmanCopy(benchmark::State& state) {
  Bitmap from(kWidth, kHeight, true, 0x80FF8040u), to(kWidth, kHeight, true, 0);
  pixman_image_t* source = ImageOf(*from.data);
  pixman_image_t* target = ImageOf(*to.data);
  for (auto _ : state) {
    // SRC replaces the target pixels whatever they hold, which makes it the counterpart of the
    // plain copy above; OVER in BM_PixmanOver is the one for mergeAlpha.
    pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::DoNotOptimize(to.data->Row(0)[0]);
  }
  pixman_image_unref(source);
  pixman_image_unref(target);
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_PixmanCopy);

void BM_CopyPixelsMergeAlpha(benchmark::State& state) {
  Bitmap from(kWidth, kHeight, true, 0x80FF8040u), to(kWidth, kHeight, true, 0xFF0000FFu);
  for (auto _ : state) {
    // The source alpha of 0x80 makes each pixel a real blend, neither a skip nor a plain copy. The
    // target is not reset, so later rounds blend over what earlier ones left.
    BitmapCopyPixels(to.data, from.data, Whole(kWidth, kHeight), SPoint{0, 0}, nullptr, SPoint{0, 0}, true);
    benchmark::DoNotOptimize(to.data->Row(0)[0]);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_CopyPixelsMergeAlpha);

void BM_PixmanOver(benchmark::State& state) {
  Bitmap from(kWidth, kHeight, true, 0x80FF8040u), to(kWidth, kHeight, true, 0xFF0000FFu);
  pixman_image_t* source = ImageOf(*from.data);
  pixman_image_t* target = ImageOf(*to.data);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, target, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::DoNotOptimize(to.data->Row(0)[0]);
  }
  pixman_image_unref(source);
  pixman_image_unref(target);
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_PixmanOver);

// merge, copyChannel and paletteMap of two transparent 1920 x 1080 bitmaps.
void BM_Merge(benchmark::State& state) {
  Bitmap from(kWidth, kHeight, true, 0x80FF8040u), to(kWidth, kHeight, true, 0xC01020F0u);
  // The same multipliers as in BM_MergeRow, so that the whole operation can be set against its row
  // kernel.
  const int32_t multipliers[4] = {128, 64, 200, 100};
  for (auto _ : state) {
    to.data->Merge(from.data, Whole(kWidth, kHeight), SPoint{0, 0}, multipliers);
    benchmark::DoNotOptimize(to.data->Row(0)[0]);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_Merge);

void BM_CopyChannel(benchmark::State& state) {
  Bitmap from(kWidth, kHeight, true, 0x80FF8040u), to(kWidth, kHeight, true, 0xC01020F0u);
  for (auto _ : state) {
    to.data->CopyChannel(from.data, Whole(kWidth, kHeight), SPoint{0, 0}, kChannelRed, kChannelBlue);
    benchmark::DoNotOptimize(to.data->Row(0)[0]);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_CopyChannel);

void BM_PaletteMap(benchmark::State& state) {
  Bitmap from(kWidth, kHeight, true, 0x80FF8040u), to(kWidth, kHeight, true, 0xC01020F0u);
  std::vector<int32_t> table(256);
  // Inverts a channel value and puts it in bits 8 to 15, where an ARGB word keeps green: index 64
  // gives 191 << 8, or 0xBF00.
  for (int i = 0; i < 256; ++i) table[size_t(i)] = (255 - i) << 8;
  const int32_t* const tables[4] = {nullptr, table.data(), nullptr, nullptr};
  for (auto _ : state) {
    to.data->PaletteMap(from.data, Whole(kWidth, kHeight), SPoint{0, 0}, tables);
    benchmark::DoNotOptimize(to.data->Row(0)[0]);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_PaletteMap);

// The row kernels of those operations one beside the other: 0 plain, 1 SSE2.
const BitmapKernels& KernelsOf(const benchmark::State& state) {
  return state.range(0) == 0 ? PlainBitmapKernels() : Sse2BitmapKernels();
}

// Runs one row kernel over 64 rows of 1920 pixels, about 480 KiB in each buffer against some 8 MB
// for a whole bitmap. The pixels come from a generator with a fixed seed, so the plain and SSE2
// forms start from the same varied words. The output is not refilled between rounds: a kernel that
// reads its target sees its own earlier results.
template <typename Row>
void RunRows(benchmark::State& state, Row row) {
  std::vector<uint32_t> in(size_t(kWidth) * 64), out(in.size());
  uint32_t seed = 1;
  for (size_t i = 0; i < in.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    in[i] = seed;
    out[i] = seed * 3u;
  }
  for (auto _ : state) {
    for (int y = 0; y < 64; ++y) row(out.data() + size_t(y) * kWidth, in.data() + size_t(y) * kWidth, kWidth);
    benchmark::DoNotOptimize(out[0]);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * 64 * 4);
}

void BM_BlendOverRow(benchmark::State& state) {
  if (Sse2BitmapKernels().blendOver == nullptr) return state.SkipWithError("built without SSE2");
  const BitmapKernels& k = KernelsOf(state);
  RunRows(state, [&](uint32_t* out, const uint32_t* in, int n) { k.blendOverSaturated(out, in, n); });
}
BENCHMARK(BM_BlendOverRow)->Arg(0)->Arg(1);

void BM_MergeRow(benchmark::State& state) {
  // Tested before the argument is read, so a build without the SSE2 form skips the plain run as
  // well.
  if (Sse2BitmapKernels().merge == nullptr) return state.SkipWithError("built without SSE2");
  const BitmapKernels& k = KernelsOf(state);
  const MergeArgs args{{128, 64, 200, 100}, true, true};
  RunRows(state, [&](uint32_t* out, const uint32_t* in, int n) { k.merge(out, in, n, args); });
}
BENCHMARK(BM_MergeRow)->Arg(0)->Arg(1);

void BM_CopyChannelRow(benchmark::State& state) {
  if (Sse2BitmapKernels().copyChannel == nullptr) return state.SkipWithError("built without SSE2");
  const BitmapKernels& k = KernelsOf(state);
  const ChannelArgs args{kChannelRed, kChannelBlue, true, true};
  RunRows(state, [&](uint32_t* out, const uint32_t* in, int n) { k.copyChannel(out, in, n, args); });
}
BENCHMARK(BM_CopyChannelRow)->Arg(0)->Arg(1);

void BM_PaletteMapRow(benchmark::State& state) {
  if (Sse2BitmapKernels().paletteMap == nullptr) return state.SkipWithError("built without SSE2");
  const BitmapKernels& k = KernelsOf(state);
  std::vector<int32_t> table(256);
  for (int i = 0; i < 256; ++i) table[size_t(i)] = (255 - i) << 8;
  const PaletteArgs args{{nullptr, table.data(), nullptr, nullptr}, true, true};
  RunRows(state, [&](uint32_t* out, const uint32_t* in, int n) { k.paletteMap(out, in, n, args); });
}
BENCHMARK(BM_PaletteMapRow)->Arg(0)->Arg(1);

void BM_PerlinNoise512(benchmark::State& state) {
  Bitmap b(512, 512, true, 0);
  PerlinOptions o;
  o.baseX = o.baseY = 64;
  o.octaves = 4;
  // A fixed seed makes each round, and each run, produce the same noise.
  o.seed = 7;
  o.fractal = true;
  o.channels = 15;
  for (auto _ : state) {
    b.data->PerlinNoise(Whole(512, 512), o);
    benchmark::DoNotOptimize(b.data->Row(0)[0]);
  }
}
BENCHMARK(BM_PerlinNoise512)->Unit(benchmark::kMillisecond);

void BM_FloodFillMillion(benchmark::State& state) {
  Bitmap b(1000, 1000, false, 0xFF000000u);
  uint32_t colour = 0xFF102030u;
  for (auto _ : state) {
    b.data->FloodFill(500, 500, colour);
    // The bitmap starts in one colour, so a fill from the middle reaches all 1,000,000 pixels and
    // leaves them uniform again for the next round. Flipping the colour bits, 0xFF102030 to
    // 0xFFEFDFCF and back, keeps the new colour different from the one being replaced; the alpha
    // stays 0xFF.
    colour ^= 0x00FFFFFFu;
    benchmark::DoNotOptimize(b.data->Row(0)[0]);
  }
}
BENCHMARK(BM_FloodFillMillion)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vxm
