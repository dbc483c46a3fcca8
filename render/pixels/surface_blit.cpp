#include "render/pixels/surface_blit.h"

#include <cstring>

#include "render/pixels/pixel_conversions.h"
#include "render/raster/raster_memory.h"
#include "render/raster/raster_tables.h"

namespace vxm {

namespace {

struct ConverterTable {
  RowConverter entries[81] = {};
  ConverterTable() {
    auto set = [this](int target, int source, RowConverter c) { entries[target * 9 + source] = c; };
    set(kFormat555, kFormat555, CopyRow16);
    set(kFormat555, kFormat32, CopyRow32To555);
    set(kFormat555, kFormat32Alpha, BlendRow32To555);
    set(kFormat565, kFormat565, CopyRow16);
    set(kFormat565, kFormat32, CopyRow32To565);
    set(kFormat565, kFormat32Alpha, BlendRow32To565);
    set(kFormat24, kFormat32, CopyRow32To24);
    set(kFormat24, kFormat32Alpha, BlendRow32To24);
    for (int target : {int(kFormat32), int(kFormat32Alpha)}) {
      set(target, kFormat555, ExpandRow555);
      set(target, kFormat565, ExpandRow565);
      set(target, kFormat32Alpha, BlendRow32);
    }
    set(kFormat32, kFormat32, CopyRow32);
    set(kFormat32Alpha, kFormat32, OpaqueRow32);
    SharedRasterTables();
    if (gRasterMmxFlag) {
      set(kFormat555, kFormat32Alpha, BlendRow32To555Mmx);
      set(kFormat565, kFormat32Alpha, BlendRow32To565Mmx);
      set(kFormat32, kFormat32Alpha, BlendRow32Mmx);
      set(kFormat32Alpha, kFormat32Alpha, BlendRow32Mmx);
    }
  }
};

const ConverterTable& Converters() {
  static const ConverterTable table;
  return table;
}

bool IsUsable(const SRect& r) { return !r.IsEmpty() && r.Width() > 0 && r.Height() > 0; }

}  // namespace

RowConverter ConverterFor(int target, int source) {
  if (target < 0 || target >= 9 || source < 0 || source >= 9) return nullptr;
  return Converters().entries[target * 9 + source];
}

bool ClipBlitRects(const PixelSurface& source, const PixelSurface& target, SRect* sourceRect, SRect* targetRect) {
  SRect bounds, clipped;
  SRect::FromPoints(0, 0, source.width, source.height, &bounds);
  SRect::Intersect(*sourceRect, bounds, &clipped);
  if (!IsUsable(clipped)) return false;
  SRect::MapBetween(*sourceRect, clipped, targetRect);
  *sourceRect = clipped;
  SRect::FromPoints(0, 0, target.width, target.height, &bounds);
  SRect clippedTarget;
  SRect::Intersect(*targetRect, bounds, &clippedTarget);
  if (!IsUsable(clippedTarget)) return false;
  SRect::MapBetween(*targetRect, clippedTarget, sourceRect);
  *targetRect = clippedTarget;
  return IsUsable(*sourceRect) && IsUsable(*targetRect);
}

void BlitConvert(PixelSurface* source, PixelSurface* target, const SRect& sourceRect, const SPoint& targetPoint,
                 PixelSurface* mask, const SPoint* maskPoint, bool copy, SRect* targetRectOut) {
  if (!source || !target) return;
  const bool masked = mask && mask->bits && maskPoint;
  if (!IsUsable(sourceRect)) return;
  const int32_t w = int32_t(sourceRect.Width()), h = int32_t(sourceRect.Height());
  SRect src = sourceRect, dst;
  SRect::FromPoints(targetPoint.x, targetPoint.y, int32_t(int64_t(targetPoint.x) + w), int32_t(int64_t(targetPoint.y) + h), &dst);
  if (!ClipBlitRects(*source, *target, &src, &dst)) return;
  SRect maskRect;
  if (masked) {
    SRect::FromPoints(maskPoint->x, maskPoint->y, int32_t(int64_t(maskPoint->x) + w), int32_t(int64_t(maskPoint->y) + h),
                      &maskRect);
    SRect::MapBetween(sourceRect, src, &maskRect);
    const SRect before = src;
    if (!ClipBlitRects(*source, *mask, &src, &maskRect)) return;
    SRect::MapBetween(before, src, &dst);
  }
  if (targetRectOut) *targetRectOut = dst;
  const int sourceFormat = masked ? int(kFormat32Alpha) : source->format;
  RowConverter convert = ConverterFor(target->format, sourceFormat);
  if (copy && sourceFormat == kFormat32Alpha && target->format == kFormat32Alpha) convert = CopyRow32;
  if (!convert) return;
  RowConverter toPremultiplied = nullptr;
  if (masked) {
    toPremultiplied = source->format == kFormat32Alpha ? CopyRow32 : ConverterFor(kFormat32Alpha, source->format);
    if (!toPremultiplied || BytesPerPixel(*mask) != 4) return;
  }
  if (!target->Lock()) {
    target->Unlock();
    return;
  }
  if (!source->Lock()) {
    source->Unlock();
    target->Unlock();
    return;
  }
  const int count = int32_t(dst.Width()), rows = int32_t(dst.Height());
  int targetStep = 0, sourceStep = 0, maskStep = 0;
  uint8_t* targetRow = PixelAddress(*target, dst.xmin, dst.ymin, &targetStep);
  const uint8_t* sourceRow = PixelAddress(*source, src.xmin, src.ymin, &sourceStep);
  const bool large = int64_t(BytesPerPixel(*target)) * count * rows >= 0x10000;
  if (!masked) {
    for (int i = 0; i < rows; ++i, targetRow += targetStep, sourceRow += sourceStep)
      convert(RowConversion{targetRow, sourceRow, count, dst.ymin + i, dst.xmin, large});
  } else {
    auto* temp = static_cast<uint32_t*>(RasterAlloc(size_t(count) * 4));
    if (temp && mask->Lock()) {
      const uint8_t* maskRow = PixelAddress(*mask, maskRect.xmin, maskRect.ymin, &maskStep);
      for (int i = 0; i < rows; ++i, targetRow += targetStep, sourceRow += sourceStep, maskRow += maskStep) {
        toPremultiplied(RowConversion{reinterpret_cast<uint8_t*>(temp), sourceRow, count, dst.ymin + i, dst.xmin, false});
        MultiplyByMaskAlpha(temp, reinterpret_cast<const uint32_t*>(maskRow), count);
        convert(RowConversion{targetRow, reinterpret_cast<uint8_t*>(temp), count, dst.ymin + i, dst.xmin, large});
      }
    }
    if (temp) mask->Unlock();
    RasterFree(temp);
  }
  source->Unlock();
  target->Unlock();
}

void FillRect(PixelSurface* surface, const SRect& rect, uint32_t pixel) {
  if (!surface || !surface->bits || BytesPerPixel(*surface) != 4) return;
  SRect bounds, r;
  SRect::FromPoints(0, 0, surface->width, surface->height, &bounds);
  SRect::Intersect(rect, bounds, &r);
  if (!IsUsable(r)) return;
  int step = 0;
  uint8_t* row = PixelAddress(*surface, r.xmin, r.ymin, &step);
  for (int y = r.ymin; y < r.ymax; ++y, row += step)
    for (int x = 0; x < int(r.Width()); ++x) std::memcpy(row + 4 * x, &pixel, 4);
}

}  // namespace vxm
