// The convolution filter: a weighted neighbourhood of un-premultiplied
// channels, divided, biased and clamped; edges repeat or take a colour.
#include <cmath>
#include <new>

#include "render/filters/filter_pixels.h"
#include "render/filters/filter_records.h"
#include "render/pixels/pixel_conversions.h"
#include "render/pixels/pixel_surface.h"
#include "render/pixels/surface_blit.h"
#include "render/raster/raster_tables.h"

namespace vxm {

namespace {

// A kernel above the scripts' 15 x 15 (placements allow 255 x 255) is not
// run when its taps times the output pixels exceed this: such a filter over
// a large object would take minutes a frame.
constexpr int64_t kScriptKernelTaps = 15 * 15;
// With all 65025 weights of a 255 x 255 kernel in use, this allows 1032 output pixels.
constexpr int64_t kTapBudget = int64_t(1) << 26;

uint32_t Channel(int32_t v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// Where the convolution reads: the valid source pixels, the colour beyond them.
struct ConvolutionSource {
  const PixelSurface* surface;
  SRect valid;  // bounds within the surface
  bool hasAlpha;
  bool clamp;
  uint32_t color;  // un-premultiplied 0xAARRGGBB

  // Un-premultiplied pixel at (x, y): the nearest valid one with clamp, else
  // the colour outside; transparent when nothing is valid.
  uint32_t At(int64_t x, int64_t y) const {
    if (valid.IsEmpty() || valid.Width() <= 0 || valid.Height() <= 0) return clamp ? 0 : color;
    if (clamp) {
      x = x < valid.xmin ? valid.xmin : x >= valid.xmax ? valid.xmax - 1 : x;
      y = y < valid.ymin ? valid.ymin : y >= valid.ymax ? valid.ymax - 1 : y;
    } else if (x < valid.xmin || x >= valid.xmax || y < valid.ymin || y >= valid.ymax) {
      return color;
    }
    const uint32_t p = reinterpret_cast<const uint32_t*>(PixelAddress(*surface, 0, int32_t(y)))[x];
    return hasAlpha ? UnpremultiplyArgb(p) : p | 0xFF000000u;
  }
};

// Colours come in un-premultiplied; an opaque target drops alpha and keeps them at full strength.
uint32_t StorePixel(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha, bool toAlpha) {
  const uint32_t word = 0xFF000000u | red << 16 | green << 8 | blue;
  return !toAlpha || alpha == 255 ? word : PremultiplyArgb(word, alpha);
}

}  // namespace

// Grows the rectangle on each side by half the kernel, rounded down, times unit: width 5 at unit
// 20 adds 40. An empty rectangle stays empty instead of growing around nothing.
void ConvolutionFilter::GetFilterRect(const SRect*, const SRect* in, SRect* out, int unit, const double*) const {
  if (in->IsEmpty()) {
    out->SetEmpty();
    return;
  }
  const int64_t hx = int64_t(matrixX >> 1) * unit, hy = int64_t(matrixY >> 1) * unit;
  // Copied first, so that out may be the same rectangle as in.
  const SRect r = *in;
  *out = {ClampRectCoordinate(r.xmin - hx), ClampRectCoordinate(r.xmax + hx), ClampRectCoordinate(r.ymin - hy),
          ClampRectCoordinate(r.ymax + hy)};
}

bool ConvolutionFilter::Apply(PixelSurface* source, const SRect* sourceRect, PixelSurface* target,
                              const SRect* targetRect, const SRect* bounds, const double*) {
  if (source == nullptr || target == nullptr) return false;
  if (sourceRect->IsEmpty() || targetRect->IsEmpty()) return true;
  const int32_t hx = matrixX >> 1, hy = matrixY >> 1;
  const int64_t width = targetRect->Width(), height = targetRect->Height();
  SRect t = *targetRect;
  // The output is moved in by half a kernel and starts half a kernel before the source rectangle.
  // For a 3 x 3 kernel, source xmin 0 and target xmin 10, column 11 is centred on source column
  // -1.
  SRect::Offset(hx, hy, &t);
  // Without a kernel the pixels are copied as they are, over the target rectangle's size.
  if (matrixX <= 0 || matrixY <= 0 || matrix == nullptr) {
    const SRect s = {sourceRect->xmin, ClampRectCoordinate(sourceRect->xmin + width), sourceRect->ymin,
                     ClampRectCoordinate(sourceRect->ymin + height)};
    BlitConvert(source, target, s, {t.xmin, t.ymin}, nullptr, nullptr, true, nullptr);
    return true;
  }
  SRect tc;
  SRect::Intersect(t, SurfaceRect(*target), &tc);
  if (tc.IsEmpty() || tc.Width() <= 0 || tc.Height() <= 0) return true;
  if (!IsFilterFormat(source->format) || !IsFilterFormat(target->format)) return false;
  int64_t taps = 0;
  // Zero weights are not counted, since the loops below skip them, so a large sparse kernel can
  // pass.
  for (int32_t i = 0; i < matrixX * matrixY; ++i) taps += matrix[i] != 0.0f ? 1 : 0;
  if (taps > kScriptKernelTaps && taps * tc.Width() * tc.Height() > kTapBudget) return false;
  // Centre of the output pixel tc.min + (x, y) in the source.
  const int64_t centreX = int64_t(sourceRect->xmin) - hx + (tc.xmin - t.xmin);
  // The last term makes up for rows cut off the top by clipping to the target, as for columns
  // above.
  const int64_t centreY = int64_t(sourceRect->ymin) - hy + (tc.ymin - t.ymin);

  SRect valid;
  // Cut to the surface as well as to bounds, since At reads memory for positions within valid.
  SRect::Intersect(bounds != nullptr ? *bounds : SurfaceRect(*source), SurfaceRect(*source), &valid);
  PixelSurface* copy = nullptr;
  if (source == target) {
    // The copy has the full size of the surface so that coordinates need no change; only the valid
    // part is filled, as At reads nothing else.
    copy = new (std::nothrow) PixelSurface(source->width, source->height, source->format);
    if (copy == nullptr || copy->bits == nullptr) {
      delete copy;
      return false;
    }
    if (!valid.IsEmpty()) BlitConvert(source, copy, valid, {valid.xmin, valid.ymin}, nullptr, nullptr, true, nullptr);
    source = copy;
  }
  const bool targetLocked = target->Lock();
  const bool sourceLocked = source->Lock();
  if (targetLocked && sourceLocked) {
    const ConvolutionSource in{source, valid, source->format == kFormat32Alpha, clamp, color};
    const bool toAlpha = target->format == kFormat32Alpha;
    // A divisor of 0 counts as 1.
    const float inverse = divisor == 0.0f ? 1.0f : 1.0f / divisor;
    // Taking 0.499 off before rounding to nearest in effect cuts the fraction: 10.7 becomes 10.201
    // and then 10, while a whole 10 becomes 9.501 and stays 10.
    const float biased = bias - 0.499f;

    // The integer form of small whole 3 x 3 kernels, for the pixels whose
    // neighbourhood lies inside the valid extent.
    bool integer = gRasterMmxFlag != 0 && matrixX == 3 && matrixY == 3 && bias == std::floor(bias) &&
                   std::fabs(bias) < 65536.0f;
    bool negative = false;
    int32_t weights[9] = {};
    int32_t partial = 0;
    for (int i = 0; i < 9 && integer; ++i) {
      const float m = matrix[i];
      if (!(m == std::floor(m) && m >= -127.0f && m <= 127.0f)) integer = false;
      weights[i] = RoundToIntF(m);
      partial += weights[i];
      // The running total is tested after each weight, so order counts: 100, 100, -100 is refused
      // at 200 although it ends at 100.
      if (partial < -127 || partial > 127) integer = false;
      if (weights[i] < 0) negative = true;
    }
    // Within these limits the reciprocal stays below 65536, and at or below 32767 when a weight is
    // negative.
    if (integer && !(divisor <= 256.0f && divisor >= (negative ? 2.0001f : 1.1f))) integer = false;
    // This is 65536 / divisor cut down, plus 1, so that exact quotients are not lost. For divisor
    // 9 it is 7282: a sum of 900 gives 6553800 >> 16, which is 100, where 7281 would give 99.
    const uint32_t reciprocal = integer ? uint32_t(1 - int64_t(-65536.0 / double(divisor))) : 0;
    const int32_t integerBias = integer ? RoundToIntF(bias) : 0;

    for (int32_t y = 0; y < int32_t(tc.Height()); ++y) {
      auto* out = reinterpret_cast<uint32_t*>(PixelAddress(*target, tc.xmin, tc.ymin + y));
      const int64_t cy = centreY + y;
      for (int32_t x = 0; x < int32_t(tc.Width()); ++x) {
        const int64_t cx = centreX + x;
        const uint32_t centre = in.At(cx, cy);
        // A 3 x 3 neighbourhood reaches one pixel out, so the outermost valid pixels go to the
        // floating form, which gets what lies beyond the edge through At.
        if (integer && cx >= valid.xmin + 1 && cx < valid.xmax - 1 && cy >= valid.ymin + 1 && cy < valid.ymax - 1) {
          int32_t sums[4] = {};  // blue, green, red, alpha
          for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 3; ++i) {
              const int32_t w = weights[j * 3 + i];
              if (w == 0) continue;
              const uint32_t p = in.At(cx - 1 + i, cy - 1 + j);
              for (int c = 0; c < 4; ++c) sums[c] += w * int32_t((p >> (8 * c)) & 255);
            }
          }
          uint32_t v[4];
          for (int c = 0; c < 4; ++c) {
            v[c] = Channel(int32_t((int64_t(sums[c]) * reciprocal) >> 16) + integerBias);
          }
          const uint32_t alpha = !toAlpha ? 255 : preserveAlpha ? centre >> 24 : v[3];
          if (alpha == 255) {
            out[x] = 0xFF000000u | v[2] << 16 | v[1] << 8 | v[0];
          } else if (alpha == 0) {
            out[x] = 0;
          } else {
            auto scale = [alpha](uint32_t c) { return (c * alpha + ((c * alpha) >> 8) + 1) >> 8; };
            out[x] = scale(255) << 24 | scale(v[2]) << 16 | scale(v[1]) << 8 | scale(v[0]);
          }
          continue;
        }
        float sums[4] = {};  // blue, green, red, alpha
        // An even size reaches one further to the left and top: width 4 covers cx - 2 to cx + 1.
        const int64_t ox = cx - matrixX / 2, oy = cy - matrixY / 2;
        for (int32_t j = 0; j < matrixY; ++j) {
          for (int32_t i = 0; i < matrixX; ++i) {
            const float m = matrix[j * matrixX + i];
            if (m == 0.0f) continue;
            const uint32_t p = in.At(ox + i, oy + j);
            for (int c = 0; c < 4; ++c) sums[c] += float((p >> (8 * c)) & 255) * m;
          }
        }
        uint32_t v[4];
        for (int c = 0; c < 4; ++c) v[c] = Channel(RoundToIntF(sums[c] * inverse + biased));
        // centre was read through At, so outside the valid part its alpha is that of the edge
        // pixel or of color.
        const uint32_t alpha = preserveAlpha ? centre >> 24 : v[3];
        out[x] = StorePixel(v[2], v[1], v[0], alpha, toAlpha);
      }
    }
  }
  source->Unlock();
  target->Unlock();
  delete copy;
  return true;
}

}  // namespace vxm
