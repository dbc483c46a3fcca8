// DisplacementMapFilter: each output pixel is sampled from the source at a
// position moved by one or two channels of a map bitmap placed at a map
// point, at 1/256 pixel; what lies beyond the source is wrapped, clamped,
// ignored or a fixed colour by mode.
#pragma once

#include <cstdint>

#include "render/filters/bitmap_filter.h"

namespace vxm {

class BitmapData;
class FilterScratch;

class DisplacementMapFilter : public BitmapFilter {
 public:
  enum Mode : int32_t { kWrap = 0, kClamp = 1, kIgnore = 2, kColor = 3 };

  DisplacementMapFilter() = default;
  ~DisplacementMapFilter() override;
  DisplacementMapFilter(const DisplacementMapFilter&) = delete;
  DisplacementMapFilter& operator=(const DisplacementMapFilter&) = delete;

  int32_t GetType() const override { return kFilterDisplacementMap; }
  BitmapFilter* Clone() const override;
  bool Equals(const BitmapFilter& other) const override;
  void GetFilterRect(const SRect* bounds, const SRect* in, SRect* out, int unit, const double scale[2]) const override;
  bool Apply(PixelSurface* source, const SRect* sourceRect, PixelSurface* target, const SRect* targetRect,
             const SRect* bounds, const double scale[2]) override;

  // Replaces the map (the filter holds one reference on it); null for none.
  void SetMap(BitmapData* map);
  BitmapData* map() const { return map_; }
  // The largest |channel - 128| of the map on each axis, measured once.
  void MeasureMap() const;
  void CopyFrom(const DisplacementMapFilter& other);
  static const char* ModeName(int32_t mode);
  // "wrap", "clamp", "ignore" or "color" in any case; anything else wraps.
  static int32_t ModeFromText(const char* text);

  SPoint mapPoint{0, 0};
  int32_t componentX = 0;
  int32_t componentY = 0;
  float scaleX = 0;
  float scaleY = 0;
  int32_t mode = kWrap;
  uint32_t color = 0;  // 0xAARRGGBB, not premultiplied
  mutable int32_t maxX = 0;
  mutable int32_t maxY = 0;
  mutable bool measured = false;

 private:
  BitmapData* map_ = nullptr;
  FilterScratch* scaledMap_ = nullptr;  // the map at the last scale other than one
};

}  // namespace vxm
