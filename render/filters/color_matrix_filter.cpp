// The colour matrix filter: every pixel's channels through a 4 x 5 matrix,
// with a fast form for alpha-only scaling and a 16-bit fixed-point form.
#include <new>

#include "render/filters/filter_pixels.h"
#include "render/filters/filter_records.h"
#include "render/pixels/pixel_conversions.h"
#include "render/pixels/pixel_surface.h"
#include "render/pixels/surface_blit.h"
#include "render/raster/raster_tables.h"

namespace vxm {

namespace {

// Matrix row of the output channels in the fixed form's order blue, green, red, alpha.
constexpr int kRowOfOutput[4] = {2, 1, 0, 3};

uint32_t Channel(int32_t v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); }

uint32_t Word(uint32_t red, uint32_t green, uint32_t blue) { return 0xFF000000u | red << 16 | green << 8 | blue; }

// A pixel of the source as premultiplied ARGB (a 32-bit opaque pixel's top byte means nothing).
uint32_t ReadPixel(const uint32_t* row, int32_t x, bool hasAlpha) { return hasAlpha ? row[x] : row[x] | 0xFF000000u; }

}  // namespace

// Chooses the path Apply takes from the matrix alone: alphaScaleOnly, else fixedReady, else
// neither, which leaves the floating form. Apply only reads these flags, so they must be worked
// out again after a change to matrix.
void ColorMatrixFilter::Analyze() {
  fixedReady = false;
  alphaScaleOnly = false;
  // Entries 0, 6, 12 and 18 are the diagonal, each row being four weights and an offset. With the
  // colours at 1 and every other entry 0, only alpha changes, by a factor from 0 to 1.
  bool identityButAlpha = matrix[0] == 1.0f && matrix[6] == 1.0f && matrix[12] == 1.0f && matrix[18] >= 0.0f &&
                          matrix[18] <= 1.0f;
  for (int i = 0; i < 20 && identityButAlpha; ++i) {
    if (i != 0 && i != 6 && i != 12 && i != 18 && matrix[i] != 0.0f) identityButAlpha = false;
  }
  if (identityButAlpha) {
    alphaScaleOnly = true;
    return;
  }
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      // A weight is held in sixteen bits with eleven of fraction, so it must stay just under 16:
      // 15.5 becomes 31744, while 16 would be 32768 and overflow. The test is negated so that NaN
      // is refused too.
      const float m = matrix[row * 5 + column] * 2048.0f;
      if (!(m >= -32767.0f && m <= 32767.0f)) return;
    }
    const float offset = matrix[row * 5 + 4];
    // The offset is held times 4 plus 2, so 8000 gives 32002 and still fits sixteen bits.
    if (!(offset >= -8000.0f && offset <= 8000.0f)) return;
  }
  for (int input = 0; input < 4; ++input) {
    for (int output = 0; output < 4; ++output) {
      // Weights are grouped by input, four outputs to each, while matrix is grouped by output row;
      // Apply indexes the same way.
      fixed[input * 4 + output] = int16_t(RoundToIntF(matrix[kRowOfOutput[output] * 5 + input] * 2048.0f));
    }
  }
  for (int output = 0; output < 4; ++output) {
    // The added 2 is half of the 4 that Apply divides by in its last shift, so that shift rounds
    // to nearest.
    fixed[16 + output] = int16_t(RoundToIntF(matrix[kRowOfOutput[output] * 5 + 4] * 4.0f) + 2);
  }
  fixedReady = true;
}

// Each output pixel depends on one input pixel, so the rectangle does not grow.
void ColorMatrixFilter::GetFilterRect(const SRect*, const SRect* in, SRect* out, int, const double*) const {
  *out = *in;
}

bool ColorMatrixFilter::Apply(PixelSurface* source, const SRect* sourceRect, PixelSurface* target,
                              const SRect* targetRect, const SRect*, const double*) {
  if (source == nullptr || target == nullptr) return false;
  if (sourceRect->IsEmpty() || targetRect->IsEmpty()) return true;
  SRect src = *sourceRect;
  SRect dst = {targetRect->xmin, ClampRectCoordinate(int64_t(targetRect->xmin) + src.Width()), targetRect->ymin,
               ClampRectCoordinate(int64_t(targetRect->ymin) + src.Height())};
  if (!ClipBlitRects(*source, *target, &src, &dst)) return true;
  if (!IsFilterFormat(source->format) || !IsFilterFormat(target->format)) return false;
  const bool toAlpha = target->format == kFormat32Alpha;
  const bool hasAlpha = source->format == kFormat32Alpha;

  const uint32_t a0 = Channel(RoundToIntF(matrix[19]));
  // What the matrix makes of a fully zero pixel is its offset column alone, so it is worked out
  // once here and stored for such pixels below.
  uint32_t zeroColour = Word(Channel(RoundToIntF(matrix[4])), Channel(RoundToIntF(matrix[9])),
                             Channel(RoundToIntF(matrix[14])));
  if (toAlpha) zeroColour = PremultiplyArgb(zeroColour, a0);

  // Pixels are read before their own place is written; a shifted copy
  // within one surface reads from a private copy.
  PixelSurface* copy = nullptr;
  if (source == target && !(src == dst)) {
    copy = new (std::nothrow) PixelSurface(int32_t(src.Width()), int32_t(src.Height()), source->format);
    if (copy == nullptr || copy->bits == nullptr) {
      delete copy;
      return false;
    }
    BlitConvert(source, copy, src, {0, 0}, nullptr, nullptr, true, nullptr);
    source = copy;
    src = SurfaceRect(*copy);
  }
  const bool targetLocked = target->Lock();
  const bool sourceLocked = source->Lock();
  if (targetLocked && sourceLocked) {
    const bool integer = !alphaScaleOnly && fixedReady && gRasterMmxFlag != 0;
    // Used by the alpha-only form, where Analyze has kept matrix[18] within 0 to 1 and k thus
    // within 0 to 256. At 0.5, k is 128 and a byte of 255 becomes 127; at 1 the bytes are
    // unchanged.
    const int32_t k = int32_t(matrix[18] * 256.0f);
    const int32_t width = int32_t(src.Width());
    for (int32_t j = 0; j < int32_t(src.Height()); ++j) {
      const auto* in = reinterpret_cast<const uint32_t*>(PixelAddress(*source, src.xmin, src.ymin + j));
      auto* out = reinterpret_cast<uint32_t*>(PixelAddress(*target, dst.xmin, dst.ymin + j));
      for (int32_t x = 0; x < width; ++x) {
        uint32_t p = ReadPixel(in, x, hasAlpha);
        if (alphaScaleOnly) {
          uint32_t scaled = 0;
          for (int shift = 0; shift < 32; shift += 8) scaled |= ((((p >> shift) & 255) * uint32_t(k)) >> 8) << shift;
          out[x] = toAlpha ? scaled : scaled | 0xFF000000u;
          continue;
        }
        if (p == 0) {
          out[x] = zeroColour;
          continue;
        }
        if (integer) {
          if (p >> 24 != 255) p = UnpremultiplyArgb(p);
          // Inputs in the order red, green, blue, alpha.
          const int32_t c[4] = {int32_t((p >> 16) & 255) * 128, int32_t((p >> 8) & 255) * 128, int32_t(p & 255) * 128,
                                int32_t(p >> 24) * 128};
          uint32_t o[4];  // blue, green, red, alpha
          for (int output = 0; output < 4; ++output) {
            int32_t sum = 0;
            // Input times 128 and weight times 2048, shifted by 16, leave the product times 4. For
            // 200 at weight 0.5, 25600 * 1024 >> 16 is 400, and (400 + 2) >> 2 gives 100.
            for (int input = 0; input < 4; ++input) sum += (c[input] * fixed[input * 4 + output]) >> 16;
            o[output] = Channel((sum + fixed[16 + output]) >> 2);
          }
          const uint32_t a = toAlpha ? o[3] : 255;
          if (a == 255) {
            out[x] = Word(o[2], o[1], o[0]);
          } else {
            // Multiplies by a / 255 without a division: 255 at alpha 128 gives (32640 + 127 + 1)
            // >> 8, which is 128.
            auto scale = [a](uint32_t v) { return (v * a + ((v * a) >> 8) + 1) >> 8; };
            out[x] = scale(255) << 24 | scale(o[2]) << 16 | scale(o[1]) << 8 | scale(o[0]);
          }
          continue;
        }
        p = UnpremultiplyArgb(p);
        const double ch[4] = {double((p >> 16) & 255), double((p >> 8) & 255), double(p & 255), double(p >> 24)};
        uint32_t result[4];  // red, green, blue, alpha
        for (int row = 0; row < 4; ++row) {
          const float* m = matrix + row * 5;
          // The floating form rounds once, after the whole row is summed, where the fixed form
          // cuts each product.
          result[row] = Channel(RoundToInt(m[0] * ch[0] + m[1] * ch[1] + m[2] * ch[2] + m[3] * ch[3] + double(m[4])));
        }
        const uint32_t word = Word(result[0], result[1], result[2]);
        out[x] = !toAlpha || result[3] == 255 ? word : PremultiplyArgb(word, result[3]);
      }
    }
  }
  // source may be the private copy by now, so it is unlocked before the delete.
  source->Unlock();
  target->Unlock();
  delete copy;
  return true;
}

}  // namespace vxm
