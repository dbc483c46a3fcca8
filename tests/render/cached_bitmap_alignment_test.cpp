// A cache is placed at its type's alignment, which the raster context inside
// it needs, wherever the pools put the memory under it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "render/display/cached_bitmap.h"
#include "render/raster/raster_tables.h"

namespace vxm {
namespace {

TEST(CachedBitmapAlignment, EveryCacheIsAlignedAndGoesBackWhole) {
  std::vector<void*> spacers;
  std::vector<CachedBitmap*> caches;
  // Small blocks in between move where each cache's memory starts.
  for (size_t step = 0; step < 24; ++step) {
    spacers.push_back(MemAlloc(16 + 16 * (step % 5)));
    auto* cache = new CachedBitmap(SharedRasterTables(), nullptr, nullptr);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(cache) % alignof(CachedBitmap), 0u) << "cache " << step;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&cache->raster) % alignof(RasterContext), 0u) << "cache " << step;
    caches.push_back(cache);
  }
  for (CachedBitmap* cache : caches) delete cache;
  for (void* spacer : spacers) MemFree(spacer);
}

}  // namespace
}  // namespace vxm
