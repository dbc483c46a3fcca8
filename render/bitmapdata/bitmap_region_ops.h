// Operations of a BitmapData over rectangles of pixels: fill, scroll,
// copies between bitmaps, channel copy, merge, palette map, threshold and
// colour transform. Two-bitmap operations clip the source rectangle to the
// source and its copy at the destination point to the destination first;
// nothing changes when nothing is left. Each operation notifies the users
// of the destination of what it changed.
#pragma once

#include <cstdint>

#include "core/base/geometry.h"

namespace vxm {

class BitmapData;
class PixelSurface;
struct SColorTransform;

// Channel codes of the script constants.
enum BitmapChannel : int32_t { kChannelRed = 1, kChannelGreen = 2, kChannelBlue = 4, kChannelAlpha = 8 };

// The threshold comparisons by code.
enum ThresholdOperation : int32_t {
  kThresholdLess = 0, kThresholdGreater = 1, kThresholdEqual = 2,
  kThresholdNotEqual = 3, kThresholdLessEqual = 4, kThresholdGreaterEqual = 5,
};

// The source rectangle of `sourceRect` in `source` and its copy at
// `destPoint` in `dest`, both clipped and of the same size; false when
// nothing is left or a bitmap has no pixels.
bool ClipBitmapPair(const BitmapData& source, const BitmapData& dest, const SRect& sourceRect, const SPoint& destPoint,
                    SRect* sourceOut, SRect* destOut);
// {p, p + size of rect}.
SRect RectAtPoint(const SRect& rect, const SPoint& point);

// The colour stored as a pixel of the bitmap stores it, over rect clipped.
void BitmapFillRect(BitmapData* bitmap, const SRect& rect, uint32_t argb);
// Moves the rows of a 32-bit surface by (dx, dy) within it, overlap-safe.
void ScrollPixels(PixelSurface* surface, int32_t dx, int32_t dy, int32_t height, int32_t width);

// Copies sourceRect of source to destPoint: replacing transparent pixels
// unless mergeAlpha, compositing over them otherwise; through the alpha of
// alphaBitmap at alphaPoint when given.
void BitmapCopyPixels(BitmapData* dest, BitmapData* source, const SRect& sourceRect, const SPoint& destPoint,
                      BitmapData* alphaBitmap, const SPoint& alphaPoint, bool mergeAlpha);
// red, green, blue, alpha
// The transform over rect clipped to the bitmap.
void BitmapColorTransform(BitmapData* bitmap, const SRect& rect, const SColorTransform& transform);
// The transform applied in place to the stored words of a 32-bit surface.
void ApplyColorTransform(PixelSurface* surface, const SRect& rect, const SColorTransform& transform);

}  // namespace vxm
