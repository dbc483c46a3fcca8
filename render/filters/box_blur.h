// The box blur every blurring filter runs: one horizontal pass group over
// rows of 32-bit pixels (four 8-bit channels) or of 8-bit samples, repeated
// `passes` times, each result row written as a column of the target so that
// two calls blur both directions. Fractional widths weigh the two outer
// taps; the quotient is a 24-bit reciprocal. A plain, an SSE2 and an AVX2
// form, the one to use chosen once.
#pragma once

#include <cstdint>
#include <vector>

namespace vxm {

// Rows of `length` pixels, `rows` of them, from source (rows sourceRowBytes
// apart) into target: pixel x of row y goes to target + y * pixelBytes + x *
// targetStep (targetStep may be negative).
using BoxBlurFunction = void (*)(const uint8_t* source, int sourceRowBytes, uint8_t* target, int targetStep,
                                 uint32_t length, uint32_t rows, double radius, int passes);

// What a blur of both axes reads: `width` x `height` pixels (rows
// `rowBytes` apart) lying at (x, y) of the image blurred, which is
// transparent everywhere else.
struct BlurSource {
  const uint8_t* pixels;
  int rowBytes;
  uint32_t x, y, width, height;
};

// Both axes of 32-bit pixels: the row passes of radiusX, then the column
// passes of radiusY, over a width x height image of the source's pixels
// into target (rows targetRowBytes apart; an image the source covers whole
// may be the target's own pixels). The bytes equal those of pass32 run over
// the image's rows into a buffer and over the buffer's rows into the target,
// whatever the number of threads the work may be shared among (the raster's
// worker pool; 1: the calling thread alone). False when memory ran out (the
// target is left as it was).
using BoxBlur2dFunction = bool (*)(const BlurSource& source, uint8_t* target, int targetRowBytes, uint32_t width,
                                   uint32_t height, double radiusX, double radiusY, int passes, int threads);
// The source cut to a width x height image (nothing of it when it lies
// outside).
BlurSource ClipBlurSource(const BlurSource& source, uint32_t width, uint32_t height);

struct BoxBlurKernels {
  BoxBlurFunction pass32;
  BoxBlurFunction pass8;
  BoxBlur2dFunction blur32;
};

// The weights of one box of a given radius over rows of n pixels.
struct BoxWeights {
  bool copyOnly;    // radius <= 1 after the caps: rows are only transposed
  int32_t inner;    // i: taps x - i .. x + i weigh `scale`
  uint32_t scale;   // a power of two
  uint32_t outer;   // f: the weight of taps x - i - 1 and x + i + 1
  uint32_t total;   // D = scale * (2i + 1) + 2f
  uint32_t reciprocal;  // M = 1 + floor(2^24 / D)
};
// eightBit: the one-sample form, which has one more bit of precision.
BoxWeights ComputeBoxWeights(double radius, uint32_t length, bool eightBit);
// floor(sum / D) through the reciprocal.
inline uint32_t BoxQuotient(uint32_t sum, uint32_t reciprocal) {
  return uint32_t((uint64_t(sum) * reciprocal) >> 24);
}

void BoxBlurPass32Plain(const uint8_t* source, int sourceRowBytes, uint8_t* target, int targetStep,
                        uint32_t length, uint32_t rows, double radius, int passes);
void BoxBlurPass8Plain(const uint8_t* source, int sourceRowBytes, uint8_t* target, int targetStep,
                       uint32_t length, uint32_t rows, double radius, int passes);

bool BoxBlur32Plain(const BlurSource& source, uint8_t* target, int targetRowBytes, uint32_t width, uint32_t height,
                    double radiusX, double radiusY, int passes, int threads);
// The threads a blur of width x height pixels shares its work among: one
// for small ones, else the raster's.
int BoxBlurThreads(uint32_t width, uint32_t height);

const BoxBlurKernels& PlainBoxBlurKernels();
// The SSE2 forms; null entries in a build without SSE2.
const BoxBlurKernels& Sse2BoxBlurKernels();
// The AVX2 forms (the 8-bit pass is SSE2's); null entries in a build
// without them.
const BoxBlurKernels& Avx2BoxBlurKernels();
// Every form this build has and this processor runs, the plain one first
// (for tests and benchmarks).
std::vector<const BoxBlurKernels*> RunnableBoxBlurKernels();
// The widest form of the raster's kernel set (see RasterKernelSet), else
// plain; chosen on first use.
const BoxBlurKernels& ActiveBoxBlurKernels();

inline void BoxBlurPass32(const uint8_t* source, int sourceRowBytes, uint8_t* target, int targetStep,
                          uint32_t length, uint32_t rows, double radius, int passes) {
  ActiveBoxBlurKernels().pass32(source, sourceRowBytes, target, targetStep, length, rows, radius, passes);
}
inline bool BoxBlur32(const BlurSource& source, uint8_t* target, int targetRowBytes, uint32_t width, uint32_t height,
                      double radiusX, double radiusY, int passes) {
  return ActiveBoxBlurKernels().blur32(source, target, targetRowBytes, width, height, radiusX, radiusY, passes,
                                       BoxBlurThreads(width, height));
}
inline void BoxBlurPass8(const uint8_t* source, int sourceRowBytes, uint8_t* target, int targetStep,
                         uint32_t length, uint32_t rows, double radius, int passes) {
  ActiveBoxBlurKernels().pass8(source, sourceRowBytes, target, targetStep, length, rows, radius, passes);
}

}  // namespace vxm
