// The blur filter: the box blur over both axes of a rectangle, grown by the
// margins of its passes.
#include <cmath>
#include <new>

#include "render/filters/box_blur.h"
#include "render/filters/filter_pixels.h"
#include "render/filters/filter_records.h"
#include "render/pixels/pixel_surface.h"
#include "render/pixels/surface_blit.h"

namespace vxm {

namespace {

// Blur widths in target pixels: (blur - 1) * scale + 1.
double ScaledBlur(double blur, double scale) { return (blur - 1.0) * scale + 1.0; }
double AtLeastOne(double v) { return v > 1.0 ? v : 1.0; }  // also NaN

// RoundToInt(spread * b + 1) halved by a shift; never negative.
int32_t BlurMargin(double blur, int32_t passes) {
  // The added 1 makes the shift round half the spread up: a product of 5 gives 6 >> 1 = 3, and 6
  // gives 7 >> 1 = 3. GetFilterRect and Apply both take their margins from here, so the announced
  // rectangle and the drawn one agree.
  const int32_t m = RoundToInt(double(BlurGrowthSpread(passes)) * AtLeastOne(blur) + 1.0) >> 1;
  return m > 0 ? m : 0;
}

SRect RectAt(int32_t x, int32_t y, int64_t width, int64_t height) {
  SRect r;
  r.xmin = x;
  r.ymin = y;
  // The sum is formed in 64 bits so that a far edge beyond the int32 range reaches the clamp
  // instead of wrapping.
  r.xmax = ClampRectCoordinate(int64_t(x) + width);
  r.ymax = ClampRectCoordinate(int64_t(y) + height);
  return r;
}

bool Usable(const SRect& r) { return !r.IsEmpty() && r.Width() > 0 && r.Height() > 0; }

void Copy(PixelSurface* source, const SRect& rect, PixelSurface* target, SPoint at) {
  BlitConvert(source, target, rect, at, nullptr, nullptr, true, nullptr);
}

// The blur of `area` of target (all of it inside the target), where the
// source's pixels `from` lie at `placed` and transparency everywhere else,
// read from the source where it is: false (nothing done) when the pixels
// would have to be converted first or there is nothing to blur.
bool BlurPlaced(PixelSurface* source, const SRect& from, PixelSurface* target, const SRect& area, const SRect& placed,
                double bx, double by, int32_t passes) {
  // A false return sends Apply down its copying route, which converts formats and handles widths
  // that blur nothing. One axis above 1 is enough to go on here.
  if (source == target || source->format != target->format || passes <= 0 || (!(bx > 1.00001) && !(by > 1.00001)))
    return false;
  SRect shown;
  SRect::Intersect(placed, area, &shown);
  if (!Usable(shown) || !Usable(from) || !SRect::ContainsRect(SurfaceRect(*source), from)) return false;
  const bool targetLocked = target->Lock(), sourceLocked = source->Lock();
  bool done = false;
  if (targetLocked && sourceLocked) {
    int sourceStep = 0, targetStep = 0;
    // When placed sticks out of the area, the start in the source moves by the part cut off. With
    // from.xmin 10, placed.xmin -3 and area.xmin 0, shown.xmin is 0 and reading starts at source
    // column 13.
    const uint8_t* pixels =
        PixelAddress(*source, from.xmin + (shown.xmin - placed.xmin), from.ymin + (shown.ymin - placed.ymin), &sourceStep);
    uint8_t* to = PixelAddress(*target, area.xmin, area.ymin, &targetStep);
    const BlurSource s = {pixels, sourceStep, uint32_t(shown.xmin - area.xmin), uint32_t(shown.ymin - area.ymin),
                          uint32_t(shown.Width()), uint32_t(shown.Height())};
    // Widths below 1 are raised to 1, which makes that axis a plain transposition while the other
    // one blurs. False here means the target still holds its old pixels, so the caller can start
    // again by copying.
    done = BoxBlur32(s, to, targetStep, uint32_t(area.Width()), uint32_t(area.Height()), AtLeastOne(bx),
                     AtLeastOne(by), passes);
  }
  source->Unlock();
  target->Unlock();
  return done;
}

}  // namespace

void BlurFilter::GetFilterRect(const SRect*, const SRect* in, SRect* out, int unit, const double scale[2]) const {
  // The margin is in target pixels, and unit converts it to the rectangles' coordinates. The
  // product and the sums below are 64-bit, so only the clamp limits them.
  const int64_t qx = int64_t(BlurMargin(ScaledBlur(blurX, scale[0]), passes)) * unit;
  const int64_t qy = int64_t(BlurMargin(ScaledBlur(blurY, scale[1]), passes)) * unit;
  if (in->IsEmpty()) {
    out->SetEmpty();
    return;
  }
  const SRect r = *in;
  out->xmin = ClampRectCoordinate(r.xmin - qx);
  out->xmax = ClampRectCoordinate(r.xmax + qx);
  out->ymin = ClampRectCoordinate(r.ymin - qy);
  out->ymax = ClampRectCoordinate(r.ymax + qy);
}

// Blurs a rectangle onto one of equal size, without growing it. Pixels beyond its edges are not
// read: the edge pixels repeat instead, so a caller that wants the image to fade into transparency
// must include a transparent margin in sourceRect. Source and target may be the same surface,
// because BoxBlur32 collects its row results in a buffer before it writes the target.
void BlurFilter::BlurRect(PixelSurface* source, const SRect& sourceRect, PixelSurface* target,
                          const SPoint& targetPoint, const double scale[2]) const {
  const double bx = ScaledBlur(blurX, scale[0]), by = ScaledBlur(blurY, scale[1]);
  SRect src = sourceRect;
  SRect dst = RectAt(targetPoint.x, targetPoint.y, sourceRect.Width(), sourceRect.Height());
  // Both rectangles are cut together, so src and dst keep the same size and the sizes taken below
  // hold for both.
  if (!Usable(src) || !ClipBlitRects(*source, *target, &src, &dst)) return;
  if (!IsFilterFormat(target->format)) return;
  if (passes <= 0 || (!(bx > 1.00001) && !(by > 1.00001))) {
    Copy(source, src, target, {dst.xmin, dst.ymin});
    return;
  }
  const int32_t w = int32_t(src.Width()), h = int32_t(src.Height());
  PixelSurface* converted = nullptr;
  // The kernels do not convert formats, so a differing source is first copied into a temporary
  // surface of the clipped size, and src then restarts at its origin.
  if (source->format != target->format) {
    converted = new (std::nothrow) PixelSurface(w, h, target->format);
    if (converted == nullptr || converted->bits == nullptr) {
      delete converted;
      return;
    }
    Copy(source, src, converted, {0, 0});
    source = converted;
    src = RectAt(0, 0, w, h);
  }
  const bool targetLocked = target->Lock(), sourceLocked = source->Lock();
  if (targetLocked && sourceLocked) {
    int sourceStep = 0, targetStep = 0;
    const uint8_t* from = PixelAddress(*source, src.xmin, src.ymin, &sourceStep);
    uint8_t* to = PixelAddress(*target, dst.xmin, dst.ymin, &targetStep);
    const BlurSource whole = {from, sourceStep, 0, 0, uint32_t(w), uint32_t(h)};
    BoxBlur32(whole, to, targetStep, uint32_t(w), uint32_t(h), AtLeastOne(bx), AtLeastOne(by), passes);
  }
  source->Unlock();
  target->Unlock();
  delete converted;
}

// Places the output first and works back to the source. With sourceRect.xmin 20, targetRect.xmin 0
// and qx 3, t starts at 3 and s at 17, so dx is -14 and source column 20 lands in target column 6.
// If t covers the whole target, the blur runs directly there; otherwise it goes through a scratch
// surface, which leaves target pixels outside t alone.
bool BlurFilter::Apply(PixelSurface* source, const SRect* sourceRect, PixelSurface* target, const SRect* targetRect,
                       const SRect* bounds, const double scale[2]) {
  if (source == nullptr || target == nullptr || !IsFilterFormat(target->format)) return false;
  // Empty rectangles count as success with nothing drawn; false is kept for unsuitable surfaces
  // and for scratch surfaces that cannot be had.
  if (!Usable(*sourceRect) || !Usable(*targetRect)) return true;
  const int32_t qx = BlurMargin(ScaledBlur(blurX, scale[0]), passes);
  const int32_t qy = BlurMargin(ScaledBlur(blurY, scale[1]), passes);
  SRect t = *targetRect;
  SRect::Offset(qx, qy, &t);
  SRect tc;
  SRect::Intersect(t, SurfaceRect(*target), &tc);
  if (!Usable(tc)) return true;
  // The source pixels whose blurred values fill t.
  const SRect s = RectAt(sourceRect->xmin - qx, sourceRect->ymin - qy, t.Width(), t.Height());
  const int32_t dx = t.xmin - s.xmin, dy = t.ymin - s.ymin;
  SRect valid;
  SRect::Intersect(*bounds, SurfaceRect(*source), &valid);
  SRect validS;
  SRect::Intersect(s, valid, &validS);

  // A surface filtered onto itself qualifies only without a shift, since its pixels then already
  // lie where the blur reads them.
  if (tc == SurfaceRect(*target) && (source != target || (dx == 0 && dy == 0))) {
    // The output covers the whole target: filter in place there.
    if (source == target) {
      SRect outside[4];
      const int n = SubtractRect(&valid, &t, outside);
      // Pixels outside bounds must count as transparent, so they are zeroed before the blur can
      // spread them inward.
      for (int i = 0; i < n; ++i) FillRect(target, outside[i], 0);
    } else if (Usable(validS)) {
      // The source where it lands, transparency around it: blurred from
      // where it is, or copied there first.
      SRect placed = validS;
      SRect::Offset(dx, dy, &placed);
      const double bx = ScaledBlur(blurX, scale[0]), by = ScaledBlur(blurY, scale[1]);
      if (BlurPlaced(source, validS, target, tc, placed, bx, by, passes)) return true;
      SRect outside[4];
      const int n = SubtractRect(&placed, &t, outside);
      for (int i = 0; i < n; ++i) FillRect(target, outside[i], 0);
      // This copy also converts the source to the target's format, so the blur below runs on one
      // surface.
      Copy(source, validS, target, {placed.xmin, placed.ymin});
    } else {
      FillRect(target, t, 0);
    }
    BlurRect(target, t, target, {t.xmin, t.ymin}, scale);
    return true;
  }
  // Through a scratch surface holding everything the blur of s reads.
  const SRect g = {ClampRectCoordinate(int64_t(s.xmin) - qx), ClampRectCoordinate(int64_t(s.xmax) + qx),
                   ClampRectCoordinate(int64_t(s.ymin) - qy), ClampRectCoordinate(int64_t(s.ymax) + qy)};
  // g is s grown by the margins once more, because pixels at the rim of s draw on neighbours that
  // far out. In the example above, g starts at column 14.
  if (!FitsFilterScratch(g.Width(), g.Height())) return false;
  auto* scratch = new (std::nothrow) PixelSurface(int(g.Width()), int(g.Height()), target->format);
  if (scratch == nullptr || scratch->bits == nullptr) {
    delete scratch;
    return false;
  }
  // When valid source pixels fill all of g, they can be blurred straight into the scratch.
  // Otherwise the usable part is copied to its place and the scratch is blurred onto itself; the
  // rest stays as created, so a new PixelSurface has to start out transparent.
  if (SRect::ContainsRect(valid, g)) {
    BlurRect(source, g, scratch, {0, 0}, scale);
  } else {
    SRect part;
    SRect::Intersect(g, valid, &part);
    if (Usable(part)) Copy(source, part, scratch, {part.xmin - g.xmin, part.ymin - g.ymin});
    BlurRect(scratch, SurfaceRect(*scratch), scratch, {0, 0}, scale);
  }
  // The outer qx and qy pixels of the scratch are dropped: they were blurred with repeated edge
  // pixels instead of their real neighbours.
  Copy(scratch, RectAt(qx, qy, s.Width(), s.Height()), target, {t.xmin, t.ymin});
  delete scratch;
  return true;
}

}  // namespace vxm
