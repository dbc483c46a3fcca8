// A script bitmap scaled to another size through the rasteriser, kept while
// the size and the bitmap's pixels stay: the displacement-map filter reads
// its map from it when the map's size at the filter's scale is not its own.
#pragma once

#include <cstdint>

namespace vxm {

class BitmapData;
class PixelSurface;

class FilterScratch {
 public:
  FilterScratch() = default;
  ~FilterScratch();
  FilterScratch(const FilterScratch&) = delete;
  FilterScratch& operator=(const FilterScratch&) = delete;

  // source stretched over width + 1 by height + 1 pixels and cut to width x
  // height, in its own format; drawn again only when the size, the source,
  // its pixels or the smoothing changed. Null when it cannot be made.
  PixelSurface* Render(BitmapData* source, int32_t width, int32_t height, bool smoothing);
  void Release();

 private:
  PixelSurface* surface_ = nullptr;
  const BitmapData* source_ = nullptr;
  uint64_t sourceChanges_ = 0;
  bool smoothing_ = false;
  bool ready_ = false;
};

}  // namespace vxm
