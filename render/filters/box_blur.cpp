/*
 * Blurs images by averaging each pixel with its neighbours along a row, and writes each finished
 * row as a column, so a second run over the result blurs the other axis and turns the image
 * upright again. ComputeBoxWeights turns a radius into integer weights, BoxBlurRows repeats BoxRow
 * with them for each pass, and BoxBlur32Plain chains the two directions through a buffer. The
 * remaining functions choose between this plain form and the SSE2 and AVX2 ones; the choice used
 * for real work is made once and then kept.
 */
#include "render/filters/box_blur.h"

#include <cstddef>
#include <cstring>

#include "core/memory/mem_alloc.h"
#include "platform/system/cpu_features.h"
#include "render/raster/raster_tables.h"
#include "render/raster/raster_worker_pool.h"

namespace vxm {

namespace {

// Pixel x of the row, the end pixels repeating beyond both ends.
template <int kBytes>
inline const uint8_t* Tap(const uint8_t* row, int64_t x, int64_t last) {
  return row + (x < 0 ? 0 : x > last ? last : x) * kBytes;
}

// One pass over one contiguous row into out + x * outStep. The box sum W
// of the 2i + 1 middle taps runs along the row; S = scale * W + f * (the two
// outer taps); a pixel whose alpha sum is 0 is 0.
template <int kBytes>
void BoxRow(const uint8_t* in, uint8_t* out, ptrdiff_t outStep, uint32_t n, const BoxWeights& w) {
  // The cost per pixel does not depend on the radius, since the sum is updated rather than
  // rebuilt. Input and output must not overlap: taps behind x are still read after x has been
  // written.
  const int64_t last = int64_t(n) - 1, i = w.inner;
  uint32_t box[kBytes] = {};
  // Fills the sum for pixel 0. With i = 1 it holds pixel 0 twice and pixel 1 once, as the tap at
  // -1 repeats the first pixel.
  for (int64_t j = -i; j <= i; ++j) {
    const uint8_t* p = Tap<kBytes>(in, j, last);
    for (int c = 0; c < kBytes; ++c) box[c] += p[c];
  }
  for (int64_t x = 0; x < int64_t(n); ++x) {
    const uint8_t* before = Tap<kBytes>(in, x - i - 1, last);
    const uint8_t* after = Tap<kBytes>(in, x + i + 1, last);
    uint8_t* o = out + x * outStep;
    uint32_t sums[kBytes];
    for (int c = 0; c < kBytes; ++c) sums[c] = w.scale * box[c] + w.outer * (uint32_t(before[c]) + after[c]);
    if (sums[kBytes - 1] == 0) {
      std::memset(o, 0, kBytes);
    } else {
      for (int c = 0; c < kBytes; ++c) o[c] = uint8_t(BoxQuotient(sums[c], w.reciprocal));
    }
    const uint8_t* leaving = Tap<kBytes>(in, x - i, last);
    // Moves the box to x + 1: the right outer tap enters and the leftmost inner tap leaves. A
    // negative difference wraps in unsigned arithmetic, and the addition wraps it back to the
    // right sum.
    for (int c = 0; c < kBytes; ++c) box[c] += uint32_t(after[c]) - leaving[c];
  }
}

template <int kBytes>
void TransposeRows(const uint8_t* source, int sourceRowBytes, uint8_t* target, int targetStep, uint32_t n,
                   uint32_t rows) {
  for (uint32_t y = 0; y < rows; ++y, source += sourceRowBytes, target += kBytes) {
    for (uint32_t x = 0; x < n; ++x) std::memcpy(target + ptrdiff_t(x) * targetStep, source + size_t(x) * kBytes, kBytes);
  }
}

template <int kBytes>
void BoxBlurRows(const uint8_t* source, int sourceRowBytes, uint8_t* target, int targetStep, uint32_t n,
                 uint32_t rows, double radius, int passes) {
  if (n == 0 || rows == 0) return;
  const BoxWeights w = ComputeBoxWeights(radius, n, kBytes == 1);
  // Two rows of scratch are enough for any number of passes. With three, the data goes from source
  // to row 0, to row 1 and then to the target, so no pass reads the row it writes.
  auto* work = w.copyOnly || passes <= 0 ? nullptr : static_cast<uint8_t*>(MemAlloc(size_t(n) * kBytes * 2));
  if (work == nullptr) {
    // Nothing to blur (or no memory for it): the rows are only transposed.
    TransposeRows<kBytes>(source, sourceRowBytes, target, targetStep, n, rows);
    return;
  }
  uint8_t* rowsOfWork[2] = {work, work + size_t(n) * kBytes};
  for (uint32_t y = 0; y < rows; ++y, source += sourceRowBytes, target += kBytes) {
    const uint8_t* in = source;
    for (int p = 0; p < passes; ++p) {
      if (p == passes - 1) {
        // Only the last pass uses targetStep; earlier ones keep their pixels contiguous, as BoxRow
        // expects of its input.
        BoxRow<kBytes>(in, target, targetStep, n, w);
      } else {
        BoxRow<kBytes>(in, rowsOfWork[p & 1], kBytes, n, w);
        in = rowsOfWork[p & 1];
      }
    }
  }
  MemFree(work);
}

}  // namespace

// Example for 32-bit pixels in a long row: radius 4 gives k = 3, scale 16, h = 1.5, inner 1, outer
// 8, total 3 * 16 + 2 * 8 = 64 and reciprocal 262145. A row of solid 255 sums to 16320, and the
// quotient is 255 again. The eight-bit form doubles scale, outer and total.
BoxWeights ComputeBoxWeights(double radius, uint32_t length, bool eightBit) {
  BoxWeights w{};
  double r = radius;
  if (r > 254.0) r = 254.0;
  // A row of 6 pixels limits the radius to 3, and rows of one or two pixels are never blurred.
  if (r > double(length) * 0.5) r = double(length) * 0.5;
  if (!(r > 1.0)) {  // also NaN
    w.copyOnly = true;
    return w;
  }
  int k = 1;
  while (k < 7 && !(r < double(1 << k))) ++k;
  // The scale shrinks as the radius grows, which keeps total below 256 and a weighted sum within
  // 16 bits. The test for 128 matters to the eight-bit form, where k stops at 7 and the shift
  // would still give 2.
  w.scale = r >= 128.0 ? 1u : 1u << ((eightBit ? 8 : 7) - k);
  const double h = r * 0.5 - 0.5;
  w.inner = int32_t(h);
  w.outer = uint32_t(double(w.scale) * h - double(w.scale) * double(w.inner));
  w.total = w.scale * uint32_t(2 * w.inner + 1) + 2 * w.outer;
  w.reciprocal = 1u + (1u << 24) / w.total;
  return w;
}

void BoxBlurPass32Plain(const uint8_t* source, int sourceRowBytes, uint8_t* target, int targetStep,
                        uint32_t length, uint32_t rows, double radius, int passes) {
  BoxBlurRows<4>(source, sourceRowBytes, target, targetStep, length, rows, radius, passes);
}

void BoxBlurPass8Plain(const uint8_t* source, int sourceRowBytes, uint8_t* target, int targetStep,
                       uint32_t length, uint32_t rows, double radius, int passes) {
  BoxBlurRows<1>(source, sourceRowBytes, target, targetStep, length, rows, radius, passes);
}

BlurSource ClipBlurSource(const BlurSource& s, uint32_t width, uint32_t height) {
  BlurSource out = s;
  // This test comes first because the unsigned differences below would wrap for an origin beyond
  // the image.
  if (s.x >= width || s.y >= height || s.pixels == nullptr) {
    out.x = out.y = out.width = out.height = 0;
    return out;
  }
  if (out.width > width - s.x) out.width = width - s.x;
  if (out.height > height - s.y) out.height = height - s.y;
  return out;
}

bool BoxBlur32Plain(const BlurSource& placed, uint8_t* target, int targetRowBytes, uint32_t width, uint32_t height,
                    double radiusX, double radiusY, int passes, int /*threads*/) {
  if (width == 0 || height == 0) return true;
  const BlurSource s = ClipBlurSource(placed, width, height);
  const uint8_t* source = s.pixels;
  int sourceRowBytes = s.rowBytes;
  uint8_t* image = nullptr;
  // The row passes repeat edge pixels, so a source that covers only part of the image needs real
  // transparent pixels around it.
  if (s.x != 0 || s.y != 0 || s.width != width || s.height != height) {
    // The image itself: the source's pixels where they lie, transparency around.
    image = static_cast<uint8_t*>(MemAlloc(size_t(width) * height * 4));
    if (image == nullptr) return false;
    std::memset(image, 0, size_t(width) * height * 4);
    for (uint32_t y = 0; y < s.height; ++y)
      std::memcpy(image + (size_t(s.y + y) * width + s.x) * 4, s.pixels + ptrdiff_t(y) * s.rowBytes, size_t(s.width) * 4);
    source = image;
    sourceRowBytes = int(width) * 4;
  }
  // Both allocations come before the first write to the target, so a false return leaves it
  // unchanged. The buffer also lets the target be the source's own pixels.
  auto* buffer = static_cast<uint8_t*>(MemAlloc(size_t(width) * height * 4));
  if (buffer == nullptr) {
    MemFree(image);
    return false;
  }
  // Rows into the buffer's columns, then the buffer's rows into the target's columns.
  const int columnBytes = int(height) * 4;
  // The buffer is the image on its side: for 300 x 200 pixels it has 300 rows of 200 pixels, 800
  // bytes each. That is why length and rows change places in the second call.
  BoxBlurPass32Plain(source, sourceRowBytes, buffer, columnBytes, width, height, radiusX, passes);
  BoxBlurPass32Plain(buffer, columnBytes, target, targetRowBytes, height, width, radiusY, passes);
  MemFree(buffer);
  MemFree(image);
  return true;
}

int BoxBlurThreads(uint32_t width, uint32_t height) {
  // Below this the threads' hand-over costs more than it saves.
  constexpr uint64_t kShared = 160000;
  // The product is 64-bit so that large sizes cannot wrap below the limit. An image of 400 x 400
  // is just large enough to be shared.
  return uint64_t(width) * height < kShared ? 1 : RasterWorkerPool::MachineThreads();
}

const BoxBlurKernels& PlainBoxBlurKernels() {
  static const BoxBlurKernels kPlain = {BoxBlurPass32Plain, BoxBlurPass8Plain, BoxBlur32Plain};
  return kPlain;
}

std::vector<const BoxBlurKernels*> RunnableBoxBlurKernels() {
  std::vector<const BoxBlurKernels*> forms = {&PlainBoxBlurKernels()};
  // The processor and the build are checked separately; a null pass32 marks a form that was not
  // built.
  if (CpuSupportsSse2() && Sse2BoxBlurKernels().pass32 != nullptr) forms.push_back(&Sse2BoxBlurKernels());
  if (CpuSupportsAvx2() && Avx2BoxBlurKernels().pass32 != nullptr) forms.push_back(&Avx2BoxBlurKernels());
  return forms;
}

const BoxBlurKernels& ActiveBoxBlurKernels() {
  static const BoxBlurKernels* const chosen = [] {
    // This must run before gRasterKernelSet is read. The result is stored in a static, so later
    // changes to that variable have no effect here.
    SharedRasterTables();  // probes the processor
    if (gRasterKernelSet >= kKernelsAvx2 && Avx2BoxBlurKernels().pass32 != nullptr) return &Avx2BoxBlurKernels();
    if (gRasterKernelSet >= kKernelsSse2 && Sse2BoxBlurKernels().pass32 != nullptr) return &Sse2BoxBlurKernels();
    return &PlainBoxBlurKernels();
  }();
  return *chosen;
}

}  // namespace vxm
