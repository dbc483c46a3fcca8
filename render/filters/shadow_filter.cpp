// The shadow family's engine: drop shadows, glows, bevels and their
// gradient forms.
#include <cmath>
#include <cstring>
#include <new>

#include "core/memory/mem_alloc.h"
#include "render/filters/box_blur.h"
#include "render/filters/filter_pixels.h"
#include "render/filters/filter_records.h"
#include "render/pixels/pixel_conversions.h"
#include "render/pixels/pixel_surface.h"
#include "render/pixels/surface_blit.h"

namespace vxm {

namespace {

// Longest side of the alpha plane. Apply returns false beyond it, so one plane takes at most 2880
// * 2880 = 8294400 bytes.
constexpr int64_t kPlaneLimit = 2880;

double FiniteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }
double AtLeastOne(double v) { return v > 1.0 ? v : 1.0; }  // also NaN

// Whole pixels and 1/256 parts of a position given in 1/256 pixels plus
// 65536; the floor keeps the part in 0..255 also for displacements beyond
// 256 pixels.
void SplitOffset(int32_t fixed, int32_t* whole, int32_t* fraction) {
  // A displacement of -1.5 pixels arrives as 65536 - 384 = 65152. The shift gives 254, so whole is
  // -2 and fraction is 128, which is -2 + 128/256.
  const int32_t w = int32_t(int64_t(fixed) >> 8);
  *whole = w - 256;
  *fraction = fixed - w * 256;
}

int32_t Margin(double blur, int32_t passes) {
  // The total growth is halved because it falls on two sides. One pass of width 4 gives (1 * 4 +
  // 1) * 0.5 = 2.5, which rounds to the even 2; two passes give 4.7 and so 5. The INT32_MIN that
  // RoundToInt returns for overflow ends as 0.
  const int32_t m = RoundToInt((double(BlurGrowthSpread(passes)) * AtLeastOne(blur) + 1.0) * 0.5);
  return m > 0 ? m : 0;
}

SRect RectAt(int32_t x, int32_t y, int64_t width, int64_t height) {
  return {x, ClampRectCoordinate(int64_t(x) + width), y, ClampRectCoordinate(int64_t(y) + height)};
}

SRect Grown(const SRect& r, int64_t dx, int64_t dy) {
  return {ClampRectCoordinate(r.xmin - dx), ClampRectCoordinate(r.xmax + dx), ClampRectCoordinate(r.ymin - dy),
          ClampRectCoordinate(r.ymax + dy)};
}

bool Usable(const SRect& r) { return !r.IsEmpty() && r.Width() > 0 && r.Height() > 0; }
bool Inside(const SRect& r, int64_t x, int64_t y) { return x >= r.xmin && x < r.xmax && y >= r.ymin && y < r.ymax; }

// Treats the surface's pixels as 32-bit words and points at column 0, so callers add their own x.
uint32_t* RowOf(const PixelSurface& s, int32_t y) { return reinterpret_cast<uint32_t*>(PixelAddress(s, 0, y)); }

uint32_t ClampAlpha(int64_t a) { return uint32_t(a < 0 ? 0 : a > 255 ? 255 : a); }

// The blurred alpha plane and its bilinear samples.
struct AlphaPlane {
  // Borrowed from ApplyScratch, which frees it.
  uint8_t* samples = nullptr;
  int64_t width = 0;
  int64_t height = 0;
  // Weights of the taps: top-left, top-right, bottom-left, bottom-right.
  int32_t weights[4];

  // The 2 x 2 taps with (x, y) the top-left one; 0 when they leave the plane.
  int32_t Sample(int64_t x, int64_t y, const int32_t w[4]) const {
    // The right and lower taps must exist too, so the last column and row cannot serve as the
    // top-left tap.
    if (x < 0 || y < 0 || x + 1 >= width || y + 1 >= height) return 0;
    const uint8_t* p = samples + y * width + x;
    const int32_t a = p[0], b = p[1], c = p[width], d = p[width + 1];
    // Gives the same value as the weighted sum, because the weights add up to 256, and saves the
    // multiplications in flat areas.
    if (a == b && a == c && a == d) return a;
    return (w[0] * a + w[1] * b + w[2] * c + w[3] * d) >> 8;
  }
};

// Frees what Apply allocated, on every way out.
struct ApplyScratch {
  PixelSurface* sourceCopy = nullptr;
  uint8_t* plane = nullptr;
  // Allocated only when there is something to blur; Apply tests it for null to decide whether to
  // run the passes.
  uint8_t* transposed = nullptr;
  ~ApplyScratch() {
    delete sourceCopy;
    MemFree(plane);
    MemFree(transposed);
  }
};

}  // namespace

ShadowGeometry ShadowFilterBase::Geometry(const double scale[2]) const {
  ShadowGeometry g{};
  g.blurX = (shadow.blurX - 1.0) * scale[0] + 1.0;
  g.blurY = (shadow.blurY - 1.0) * scale[1] + 1.0;
  const double distance = FiniteOrZero(shadow.distance);
  const double a = FiniteOrZero(shadow.angle) + 1.57079632;
  const double dx = std::sin(a) * scale[0] * distance;
  const double dy = std::cos(a) * scale[1] * distance;
  const double length = std::sqrt(dx * dx + dy * dy);
  const double theta = std::atan2(dx, dy);
  SplitOffset(RoundToInt(std::sin(theta) * length * 256.0 + 65536.0), &g.offsetX, &g.fractionX);
  SplitOffset(RoundToInt(65536.0 - std::cos(theta) * length * 256.0), &g.offsetY, &g.fractionY);
  g.marginX = Margin(g.blurX, shadow.passes);
  g.marginY = Margin(g.blurY, shadow.passes);
  return g;
}

// Finds the area the effect can touch when the object covers in. unit is the number of rectangle
// units in a pixel, so offsets and margins are multiplied by it. Null bounds mean that an inner
// effect is not cut.
void ShadowFilterBase::GetFilterRect(const SRect* bounds, const SRect* in, SRect* out, int unit,
                                     const double scale[2]) const {
  const SRect objectBounds = bounds != nullptr ? *bounds : SRect{};
  const bool cut = bounds != nullptr;
  if (in->IsEmpty()) {
    out->SetEmpty();
    return;
  }
  const SRect r = *in;
  const ShadowGeometry g = Geometry(scale);
  const int64_t ox = int64_t(g.offsetX) * unit, oy = int64_t(g.offsetY) * unit;
  const int64_t qx = int64_t(g.marginX) * unit, qy = int64_t(g.marginY) * unit;
  int64_t xmin = r.xmin, xmax = r.xmax, ymin = r.ymin, ymax = r.ymax;
  // A bevel samples on both sides of a pixel, so it grows equally in opposite directions whatever
  // the sign of the offset.
  if (IsBevel()) {
    xmin -= std::llabs(ox) + qx;
    xmax += std::llabs(ox) + qx;
    ymin -= std::llabs(oy) + qy;
    ymax += std::llabs(oy) + qy;
  } else {
    // The growth follows the direction of the shadow.
    if (ox - qx < 0) xmin += ox - qx;
    // With offset 4 and margin 2 the right side grows by 6, while the left stays put, since 4 - 2
    // is not negative.
    if (ox + qx > 0) xmax += ox + qx;
    if (oy - qy < 0) ymin += oy - qy;
    if (oy + qy > 0) ymax += oy + qy;
  }
  *out = {ClampRectCoordinate(xmin), ClampRectCoordinate(xmax), ClampRectCoordinate(ymin), ClampRectCoordinate(ymax)};
  if (shadow.inner && cut) SRect::Intersect(objectBounds, *out, out);  // an inner effect stays on the object
}

// Copies the needed source alpha into a byte plane, blurs it, then samples it displaced for each
// target pixel and composites the colour. Returns true also when nothing falls inside the target;
// false means a null surface, a target without the 32-bit alpha format, too large a plane or a
// failed allocation.
bool ShadowFilterBase::Apply(PixelSurface* source, const SRect* sourceRect, PixelSurface* target,
                             const SRect* targetRect, const SRect* bounds, const double scale[2]) {
  if (source == nullptr || target == nullptr) return false;
  const ShadowParameters& p = shadow;
  const ShadowGeometry g = Geometry(scale);
  const bool bevel = IsBevel();
  // These are the cases where the object is blitted last, above the finished effect.
  const bool objectOver = !p.knockout && !p.inner && !p.onTop && p.compositeSource;
  ApplyScratch scratch;
  if (objectOver && source == target) {
    // The object is drawn over the effect at the end: keep it.
    scratch.sourceCopy = new (std::nothrow) PixelSurface(source->width, source->height, source->format);
    if (scratch.sourceCopy == nullptr || scratch.sourceCopy->bits == nullptr) return false;
    BlitConvert(source, scratch.sourceCopy, SurfaceRect(*source), {0, 0}, nullptr, nullptr, true, nullptr);
    // The copy has the same size and origin, so bounds and sourceRect apply to it unchanged.
    source = scratch.sourceCopy;
  }

  // Output geometry: target pixel T.min + (i, j) shows source position R.min + (i, j).
  const SPoint outset = p.inner ? SPoint{0, 0} : Outset(scale);
  SRect filterRect;
  GetFilterRect(bounds, sourceRect, &filterRect, 1, scale);
  if (!Usable(filterRect) || !Usable(*targetRect)) return true;
  SRect t = *targetRect;
  SRect::Offset(outset.x, outset.y, &t);
  SRect tc;
  SRect::Intersect(t, SurfaceRect(*target), &tc);
  if (!Usable(tc)) return true;
  // The source side moves by as much as clipping cut from the target: if t starts at -3 and tc at
  // 0, r starts 3 pixels further right than filterRect.
  const SRect r = RectAt(int32_t(int64_t(filterRect.xmin) + (tc.xmin - t.xmin)),
                         int32_t(int64_t(filterRect.ymin) + (tc.ymin - t.ymin)), tc.Width(), tc.Height());
  // The source positions whose alpha the output needs.
  SRect k = r;
  // A bevel reads ahead of and behind each pixel, so both directions are needed. Otherwise the
  // effect at a position comes from the alpha one offset back, and the rectangle just shifts.
  if (bevel) {
    k = Grown(r, std::llabs(int64_t(g.offsetX)), std::llabs(int64_t(g.offsetY)));
  } else {
    k = {ClampRectCoordinate(int64_t(r.xmin) - g.offsetX), ClampRectCoordinate(int64_t(r.xmax) - g.offsetX),
         ClampRectCoordinate(int64_t(r.ymin) - g.offsetY), ClampRectCoordinate(int64_t(r.ymax) - g.offsetY)};
  }
  if (target->format != kFormat32Alpha) return false;

  // Here the effect goes over the object, so the target must hold the object's pixels before the
  // loop below blends into them.
  if (p.compositeSource && !p.knockout && (p.inner || p.onTop)) {
    BlitConvert(source, target, r, {tc.xmin, tc.ymin}, nullptr, nullptr, true, nullptr);
  }

  AlphaPlane plane;
  // A margin on each side lets the blur reach its neighbours, and one more column serves the 2 x 2
  // taps: 10 needed positions with margin 2 make a plane 15 wide.
  plane.width = k.Width() + 2 * int64_t(g.marginX) + 1;
  plane.height = k.Height() + 2 * int64_t(g.marginY) + 1;
  if (plane.width > kPlaneLimit || plane.height > kPlaneLimit) return false;
  const size_t planeBytes = size_t(plane.width) * size_t(plane.height);
  scratch.plane = static_cast<uint8_t*>(MemAlloc(planeBytes));
  if (scratch.plane == nullptr) return false;
  plane.samples = scratch.plane;
  // Plane sample (0, 0) stands for source position (k.xmin - qx - 1, k.ymin - qy - 1).
  const int64_t planeX = int64_t(k.xmin) - g.marginX - 1, planeY = int64_t(k.ymin) - g.marginY - 1;

  const bool targetLocked = target->Lock();
  const bool sourceLocked = source->Lock();
  // Turns false only when the second blur plane cannot be allocated; control still passes through
  // the unlocks before false is returned.
  bool drawn = true;
  if (targetLocked && sourceLocked) {
    SRect valid;
    SRect::Intersect(bounds != nullptr ? *bounds : SurfaceRect(*source), SurfaceRect(*source), &valid);
    // Inner shadows and glows are cast by what surrounds the object, so they work on inverted
    // alpha. The bevel and gradient types keep the plain alpha even when inner.
    const bool flip = p.inner && type != kFilterBevel && type != kFilterGradientGlow && type != kFilterGradientBevel;
    // The copy below fills only the part that meets the valid source. The rest must already read
    // as outside the object, which is 255 when inverted and 0 otherwise.
    std::memset(plane.samples, flip ? 255 : 0, planeBytes);
    const SRect planeRect = {ClampRectCoordinate(planeX), ClampRectCoordinate(planeX + plane.width),
                             ClampRectCoordinate(planeY), ClampRectCoordinate(planeY + plane.height)};
    SRect a;
    SRect::Intersect(planeRect, valid, &a);
    if (Usable(a)) {
      const bool hasAlpha = source->format == kFormat32Alpha;
      for (int32_t y = a.ymin; y < a.ymax; ++y) {
        const uint32_t* row = RowOf(*source, y);
        uint8_t* out = plane.samples + (y - planeY) * plane.width + (a.xmin - planeX);
        for (int32_t x = a.xmin; x < a.xmax; ++x) {
          const uint8_t alpha = hasAlpha ? uint8_t(row[x] >> 24) : 255;
          *out++ = flip ? uint8_t(alpha ^ 255) : alpha;
        }
      }
    }
    if ((g.blurX > 1.00001 || g.blurY > 1.00001) && p.passes > 0) {
      scratch.transposed = static_cast<uint8_t*>(MemAlloc(planeBytes));
      drawn = scratch.transposed != nullptr;
    }
    if (drawn && scratch.transposed != nullptr) {
      const auto w = uint32_t(plane.width), h = uint32_t(plane.height);
      // Each call writes its result transposed, as the swapped strides show, so the second one
      // blurs the other axis and brings the plane upright again. Both must run even if one axis
      // has width 1.
      BoxBlurPass8(plane.samples, int(w), scratch.transposed, int(h), w, h, AtLeastOne(g.blurX), p.passes);
      BoxBlurPass8(scratch.transposed, int(h), plane.samples, int(w), h, w, AtLeastOne(g.blurY), p.passes);
    }

  }
  if (targetLocked && sourceLocked && drawn) {
    SRect valid;
    SRect::Intersect(bounds != nullptr ? *bounds : SurfaceRect(*source), SurfaceRect(*source), &valid);
    const int32_t fx = g.fractionX, fy = g.fractionY;
    const int32_t w00 = ((256 - fx) * (256 - fy)) >> 8, w10 = (fx * (256 - fy)) >> 8;
    // The last weight takes what truncation lost, keeping the sum at 256. For fractions of 212 on
    // both axes the weights are 7, 36, 36 and 177.
    const int32_t w01 = ((256 - fx) * fy) >> 8, w11 = 256 - w00 - w10 - w01;
    // Sampling s - offset: the top-left tap weighs w11; sampling s + offset: w00.
    const int32_t behind[4] = {w11, w01, w10, w00};
    // With no fraction w00 is 256: ahead then reads its top-left tap and behind its bottom-right
    // one, which is why behind starts one pixel further up and left.
    const int32_t ahead[4] = {w00, w10, w01, w11};
    const uint32_t c1 = PremultiplyArgb(color | 0xFF000000u, color >> 24);
    const uint32_t c2 = PremultiplyArgb(shadowColor | 0xFF000000u, shadowColor >> 24);
    const uint32_t* ramp = Ramp();
    const int64_t strength = p.strength;
    auto colourOf = [&](int32_t v) -> uint32_t {
      // A sample of 100 at strength 512 becomes 200; 200 would become 400 and is held at 255 by
      // ClampAlpha.
      const int64_t scaled = (int64_t(v) * strength) >> 8;
      switch (type) {
        case kFilterBevel:
          // The sign of the difference picks the highlight or the shadow colour, and its size sets
          // the opacity.
          return v >= 0 ? PremultiplyArgb(c1, ClampAlpha(scaled)) : PremultiplyArgb(c2, ClampAlpha(-scaled));
        case kFilterGradientGlow: return ramp != nullptr ? ramp[ClampAlpha(scaled)] : 0;
        // Signed values are folded onto the ramp with 0 at entry 128, -256 at entry 0 and 254 at
        // entry 255.
        case kFilterGradientBevel: return ramp != nullptr ? ramp[ClampAlpha((scaled + 256) / 2)] : 0;
        default: return PremultiplyArgb(c1, ClampAlpha(scaled));
      }
    };
    const bool hasAlpha = source->format == kFormat32Alpha;
    // Samples stay within -255..255, so this start value matches none and the first pixel computes
    // its colour. Later runs of equal samples reuse it.
    int32_t lastValue = INT32_MIN;
    uint32_t lastColour = 0;
    for (int32_t j = 0; j < int32_t(tc.Height()); ++j) {
      const int64_t sy = int64_t(r.ymin) + j;
      uint32_t* out = RowOf(*target, tc.ymin + j) + tc.xmin;
      // Null for rows outside the valid source, so no address is formed for them; inside is then
      // false along the whole row.
      const uint32_t* sourceRow = sy >= valid.ymin && sy < valid.ymax ? RowOf(*source, int32_t(sy)) : nullptr;
      for (int32_t i = 0; i < int32_t(tc.Width()); ++i) {
        const int64_t sx = int64_t(r.xmin) + i;
        int32_t v;
        if (bevel) {
          // Flat areas cancel to 0 and only edges along the offset leave a difference: 200 ahead
          // and 50 behind give 150, the highlight side.
          v = plane.Sample(sx + g.offsetX - planeX, sy + g.offsetY - planeY, ahead) -
              plane.Sample(sx - g.offsetX - 1 - planeX, sy - g.offsetY - 1 - planeY, behind);
        } else {
          v = plane.Sample(sx - g.offsetX - 1 - planeX, sy - g.offsetY - 1 - planeY, behind);
        }
        if (v != lastValue) {
          lastValue = v;
          lastColour = colourOf(v);
        }
        const uint32_t c = lastColour;
        const bool inside = sourceRow != nullptr && Inside(valid, sx, sy);
        const uint32_t sourceAlpha = inside ? (hasAlpha ? sourceRow[sx] >> 24 : 255u) : 0u;
        uint32_t& pixel = out[i];
        if (p.inner) {
          // An inner effect has nothing to lie on here, so the pixel is cleared.
          if (!inside) {
            pixel = 0;
          } else if (p.compositeSource && !p.knockout) {
            const uint32_t alpha = pixel >> 24;
            // The effect must tint the object without changing its alpha. A translucent pixel is
            // therefore unpremultiplied, blended as if opaque and multiplied by its alpha again.
            // An opaque one blends directly and stays at 255: with effect alpha 128, 127 + 128.
            pixel = alpha == 255 ? BlendOverValue(pixel, c, int(c >> 24))
                                 : PremultiplyArgb(BlendOverValue(UnpremultiplyArgb(pixel) | 0xFF000000u, c, int(c >> 24)),
                                                   alpha);
          } else {
            // Without the object in the output, the effect is shown alone, masked to the object's
            // shape.
            pixel = PremultiplyArgb(c, sourceAlpha);
          }
        } else if (p.knockout) {
          // Opaque object pixels cut the effect out entirely and translucent ones in proportion;
          // with onTop the effect is left whole.
          pixel = !p.onTop && inside ? PremultiplyArgb(c, 255 - sourceAlpha) : c;
        } else if (p.onTop && inside) {
          pixel = BlendOverValue(pixel, c, int(c >> 24));
        } else {
          pixel = c;
        }
      }
    }
  }
  source->Unlock();
  target->Unlock();
  if (!drawn) return false;
  // Runs after the loop because the loop overwrites its pixels with the bare effect. source may be
  // the private copy here, which scratch frees on return.
  if (objectOver) BlitConvert(source, target, r, {tc.xmin, tc.ymin}, nullptr, nullptr, false, nullptr);
  return true;
}

}  // namespace vxm
