/*
 * Finds the native filter behind a script value and runs it, or measures its output, on bitmaps at
 * unit scale. Both operations get the filter through FilterOfValue and ask GetFilterRect for the
 * area it covers. Applying then moves that area to the destination, lets the filter draw there,
 * and notifies the destination's users once it has succeeded.
 */
#include "builtins/bitmap/filter_value.h"

#include <new>

#include "core/script/script_object.h"
#include "render/bitmapdata/bitmap_data.h"
#include "render/bitmapdata/bitmap_kernels.h"
#include "render/filters/bitmap_filter.h"
#include "render/pixels/pixel_surface.h"

namespace vxm {
namespace {

constexpr double kUnitScale[2] = {1.0, 1.0};

}  // namespace

BitmapFilter* FilterOfObject(const ScriptObject* object) {
  // The class code must be checked before the cast below, since nativeData is only a plain number
  // and its type follows from the class.
  if (object == nullptr || object->classCode() < kClassFirstFilter || object->classCode() > kClassLastFilter)
    return nullptr;
  return reinterpret_cast<BitmapFilter*>(object->rare().nativeData);
}

BitmapFilter* FilterOfValue(ScriptValue value) {
  value = value.LookThrough();
  return value.IsObject() ? FilterOfObject(value.Object()) : nullptr;
}

bool FilterRectOfValue(NativeCall*, ScriptValue value, const BitmapData* bitmap, const SRect& rect, SRect* out) {
  BitmapFilter* filter = FilterOfValue(value);
  if (filter == nullptr) return false;
  const SRect bounds = bitmap->Bounds();
  SRect clipped;
  SRect::Intersect(rect, bounds, &clipped);
  // A rectangle outside the bitmap still returns true with a zero rectangle, because false is kept
  // for values that are no filter.
  if (clipped.IsEmpty()) {
    SRect::FromPoints(0, 0, 0, 0, out);
    return true;
  }
  filter->GetFilterRect(&bounds, &clipped, out, 1, kUnitScale);
  if (out->IsEmpty()) SRect::FromPoints(0, 0, 0, 0, out);
  return true;
}

int ApplyFilterValue(NativeCall*, ScriptValue value, BitmapData* dest, BitmapData* source, const SRect& sourceRect,
                     const SPoint& destPoint) {
  BitmapFilter* filter = FilterOfValue(value);
  if (filter == nullptr) return -5;
  if (sourceRect.IsEmpty() || sourceRect.Width() <= 0 || sourceRect.Height() <= 0) return 0;
  const SRect bounds = source->Bounds();
  SRect affected;
  filter->GetFilterRect(&bounds, &sourceRect, &affected, 1, kUnitScale);
  if (affected.IsEmpty()) return 0;
  // Widened to 64 bits before subtracting, so extreme coordinates cannot overflow; ClampRectSide
  // then brings the sides back. With sourceRect.xmin 10 and destPoint.x 50, dx is 40, and an
  // affected.xmin of 6 lands at 46.
  const int64_t dx = int64_t(destPoint.x) - sourceRect.xmin, dy = int64_t(destPoint.y) - sourceRect.ymin;
  SRect destRect;
  destRect.xmin = ClampRectSide(affected.xmin + dx);
  destRect.xmax = ClampRectSide(affected.xmax + dx);
  destRect.ymin = ClampRectSide(affected.ymin + dy);
  destRect.ymax = ClampRectSide(affected.ymax + dy);
  // Apply puts the output a further outset to the right and down; moving
  // the target back by it keeps each pixel over its source.
  const SPoint outset = filter->Outset(kUnitScale);
  // With destRect.xmin 46 and an outset of 4, target starts at 42 and Apply brings the output back
  // to 46. destRect stays unshifted for the notification.
  SRect target = destRect;
  SRect::Offset(-outset.x, -outset.y, &target);
  // The filter reads a copy when it writes into its own source.
  PixelSurface* from = source->surface();
  PixelSurface* copy = nullptr;
  if (source == dest) {
    copy = new (std::nothrow) PixelSurface(source->width(), source->height(), source->format());
    // Either the surface object or its pixel storage may fail to allocate; delete accepts null, so
    // one path covers both.
    if (copy == nullptr || copy->bits == nullptr) {
      delete copy;
      return -6;
    }
    for (int y = 0; y < source->height(); ++y)
      for (int x = 0; x < source->width(); ++x)
        reinterpret_cast<uint32_t*>(PixelAddress(*copy, 0, y))[x] = source->Row(y)[x];
    from = copy;
  }
  const bool ok = filter->Apply(from, &sourceRect, dest->surface(), &target, &bounds, kUnitScale);
  // Freed before the result is tested, so a failed Apply does not leak it; it is null when the
  // bitmaps differ.
  delete copy;
  if (!ok) return -6;
  dest->NotifyUsers(destRect);
  return 0;
}

}  // namespace vxm
