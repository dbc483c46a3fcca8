/*
 * Builds the matrix from twips to raster units and installs it on the stage. SetStageView fits a
 * whole frame by scale mode and alignment, SetObjectView fits one object's box, and both finish in
 * Apply, which does nothing when the result equals the current state. The device getters work from
 * the stored view and the raster factor, so they describe the last view applied.
 */
#include "render/display/stage_view.h"

#include <algorithm>

#include "core/base/fixed_math.h"
#include "core/base/float_to_int.h"

namespace vxm {

namespace {

// The floor of 16 keeps empty or tiny extents from causing a division by zero or an enormous
// scale.
inline int64_t Extent(int64_t v) { return v <= 16 ? 16 : v; }

bool Degenerate(const SRect& r) { return r.IsEmpty() || r.Width() == 0 || r.Height() == 0; }

SRect TimesFactor(const SRect& r, int f) {
  return SRect{int32_t(int64_t(r.xmin) * f), int32_t(int64_t(r.xmax) * f), int32_t(int64_t(r.ymin) * f),
               int32_t(int64_t(r.ymax) * f)};
}

SRect PixelsOf(const SRect& twips) { return SRect{twips.xmin / 20, twips.xmax / 20, twips.ymin / 20, twips.ymax / 20}; }

// anchor x scale: rounded half up in 16.16, truncated as floats.
int32_t ScaleAnchor(int32_t anchor, int32_t scaleWord, bool floats) {
  if (floats) return TruncateInt32(double(anchor) * double(SMatrix::WordToFloat(scaleWord)));
  // Rounding makes up for a scale word that was cut down: 4000 twips at 3276 (65536 / 20
  // truncated) is just under 200, and the added half brings it to 200.
  return int32_t((int64_t(anchor) * scaleWord + 0x8000) >> 16);
}

}  // namespace

bool StageView::SetStageView(const SRect& frame, const SRect& window, int quality, uint32_t flags) {
  const int f = 1 << (quality < 0 ? 0 : quality > 2 ? 2 : quality);
  // The lock holds the view only while the factor stays the same; a change of quality still goes
  // through.
  if (viewLock && stage_->raster.factor == f) return false;
  const SRect w = TimesFactor(Degenerate(window) ? PixelsOf(frame) : window, f);
  const int64_t fw = Extent(frame.Width()), ww = Extent(w.Width());
  const int64_t fh = Extent(frame.Height()), wh = Extent(w.Height());
  const bool floats = version8Rules;
  int32_t sx, sy;
  if (floats) {
    sx = SMatrix::FloatToWord(float(ww) / float(fw));
    sy = SMatrix::FloatToWord(float(wh) / float(fh));
  } else {
    sx = FixedDiv(int32_t(ww), int32_t(fw));
    sy = FixedDiv(int32_t(wh), int32_t(fh));
  }
  // In float mode the scale words hold encoded floats, so they are decoded before being compared
  // as numbers.
  auto value = [floats](int32_t word) { return floats ? double(SMatrix::WordToFloat(word)) : double(word); };
  switch (flags & kScaleModeMask) {
    // A frame of 11000 x 8000 twips in 1100 x 400 raster units gives scales 0.1 and 0.05. Show-all
    // takes 0.05 so both axes fit, no-border takes 0.1 so both are filled, and exact fit keeps the
    // two apart.
    case kScaleShowAll: sx = sy = value(sx) < value(sy) ? sx : sy; break;
    case kScaleNoBorder: sx = sy = value(sx) > value(sy) ? sx : sy; break;
    case kScaleNoScale:
      sx = sy = floats ? SMatrix::FloatToWord(float(f) * 0.05f) : int32_t((int64_t(f) << 16) / 20);
      break;
    default: break;
  }
  int32_t ax, tx, ay, ty;
  // Picks the frame point and the window point that must coincide. Left wins if both side flags
  // are set, and with neither the centres are matched.
  if (flags & kAlignLeft) ax = frame.xmin, tx = w.xmin;
  else if (flags & kAlignRight) ax = frame.xmax, tx = w.xmax;
  else ax = int32_t((int64_t(frame.xmin) + frame.xmax) >> 1), tx = int32_t((int64_t(w.xmin) + w.xmax) >> 1);
  if (flags & kAlignTop) ay = frame.ymin, ty = w.ymin;
  else if (flags & kAlignBottom) ay = frame.ymax, ty = w.ymax;
  else ay = int32_t((int64_t(frame.ymin) + frame.ymax) >> 1), ty = int32_t((int64_t(w.ymin) + w.ymax) >> 1);
  SMatrix next;
  next.mode = floats ? kMatrixFloat : kMatrixFixed;
  next.a = sx, next.d = sy, next.b = next.c = 0;
  // The mask lowers the offset to a whole device pixel: at factor 4, 203 becomes 200 and -3
  // becomes -4.
  next.tx = int32_t(uint32_t(tx) - uint32_t(ScaleAnchor(ax, sx, floats))) & ~(f - 1);
  next.ty = int32_t(uint32_t(ty) - uint32_t(ScaleAnchor(ay, sy, floats))) & ~(f - 1);
  return Apply(next, f);
}

bool StageView::SetObjectView(const SRect& bounds, const SMatrix& parentToRoot, const SRect& target, int shift) {
  const int f = 1 << (shift < 0 ? 0 : shift > 2 ? 2 : shift);
  if (viewLock && stage_->raster.factor == f) return false;
  const SRect t = TimesFactor(Degenerate(target) ? PixelsOf(bounds) : target, f);
  const int64_t bw = Extent(bounds.Width()), tw = Extent(t.Width());
  const int64_t bh = Extent(bounds.Height()), th = Extent(t.Height());
  SMatrix scale;
  if (version8Rules) {
    const float s = std::min(float(tw) / float(bw), float(th) / float(bh));
    SMatrix::SetFloatScale(s, s, &scale);
  } else {
    const int32_t s = std::min(FixedDiv(int32_t(tw), int32_t(bw)), FixedDiv(int32_t(th), int32_t(bh)));
    SMatrix::SetScale(s, s, &scale);
  }
  // p takes coordinates relative to the box's corner to the root. Its inverse therefore brings
  // root coordinates back to the box with the corner at the origin, and the scale is applied after
  // that.
  SMatrix place;
  SMatrix::SetIdentity(&place, version8Rules);
  place.tx = bounds.xmin, place.ty = bounds.ymin;
  SMatrix chain = parentToRoot, p, inverse, v;
  SMatrix::Concat(&place, &chain, &p);
  SMatrix::Invert(p, &inverse, version8Rules);
  SMatrix::Concat(&inverse, &scale, &v);
  return Apply(v, f);
}

bool StageView::Apply(SMatrix next, int f) {
  uint32_t bitmapFlags = 0;
  if (f != 1 && !smoothingOff) bitmapFlags |= 1;
  if (bestQuality) bitmapFlags |= 4;
  // The old view is converted to the new number format first, since the comparison below is made
  // on raw words.
  if (view.mode != next.mode) {
    if (next.IsFloat()) SMatrix::ToFloat(&view);
    else SMatrix::ToFixed(&view);
  }
  RasterContext& raster = stage_->raster;
  if (view.a == next.a && view.b == next.b && view.c == next.c && view.d == next.d && view.tx == next.tx &&
      view.ty == next.ty && raster.factor == f && raster.bitmapFlags == bitmapFlags)
    return false;
  raster.factor = f;
  raster.version8Rules = version8Rules;
  view = next;
  raster.bitmapFlags = bitmapFlags;
  raster.ditherMode = f == 1 ? 1 : 2;
  // The bounds depend on the factor set above and the invalidation uses the bounds, so this order
  // has to be kept.
  stage_->UpdateBounds();
  stage_->InvalidateRect(stage_->bounds, true);
  rootChanged = true;
  return true;
}

void StageView::GetDeviceMatrix(SMatrix* out) const { stage_->raster.UnscaleMatrix(view, out); }

void StageView::GetDeviceScale(double* x, double* y) const {
  SMatrix device;
  // The matrix works per twip and a pixel is 20 twips, so a = 0.05 gives a scale of 1.
  GetDeviceMatrix(&device);
  *x = device.GetA() * 20.0;
  *y = device.GetD() * 20.0;
  if (stage_->snapshot) {
    const bool nearOne = *x >= 0.9999 && *x <= 1.0001 && *y >= 0.9999 && *y <= 1.0001;
    if (!nearOne) *x = *y = 1.0;
  }
}

}  // namespace vxm
