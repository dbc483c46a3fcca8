/*
 * Stretches a bitmap into a surface of its own by drawing one bitmap-filled rectangle through the
 * rasterizer, and keeps the result. Render returns the kept surface when nothing changed;
 * otherwise it reallocates if size or format differ, clears, draws and records what the pixels
 * were made from. The returned surface stays owned by this object, so the pointer lasts only until
 * Release, destruction or a Render that reallocates.
 */
#include "render/display/filter_scratch.h"

#include <algorithm>
#include <new>

#include "core/memory/fixed_allocator.h"
#include "core/memory/page_heap.h"
#include "render/bitmapdata/bitmap_data.h"
#include "render/display/edge_builder.h"
#include "render/pixels/bitmap_fill.h"
#include "render/pixels/bitmap_surface.h"
#include "render/pixels/pixel_surface.h"
#include "render/raster/fill_record.h"
#include "render/raster/raster_context.h"

namespace vxm {

FilterScratch::~FilterScratch() { Release(); }

void FilterScratch::Release() {
  delete surface_;
  surface_ = nullptr;
  source_ = nullptr;
  ready_ = false;
}

PixelSurface* FilterScratch::Render(BitmapData* source, int32_t width, int32_t height, bool smoothing) {
  if (source == nullptr || !source->IsValid() || width < 1 || height < 1) return nullptr;
  if (ready_ && surface_ != nullptr && surface_->width == width && surface_->height == height && source_ == source &&
      sourceChanges_ == source->changeCount() && smoothing_ == smoothing)
    return surface_;
  if (surface_ == nullptr || surface_->width != width || surface_->height != height ||
      surface_->format != source->format()) {
    Release();
    surface_ = new (std::nothrow) PixelSurface(width, height, source->format());
    if (surface_ == nullptr || surface_->bits == nullptr) {
      Release();
      return nullptr;
    }
  }
  // Stays false until drawing has finished, so that an early return below cannot leave a half-made
  // surface to be returned as current by the next call.
  ready_ = false;
  BitmapSurface view;
  view.InitView(source->surface(), source->width(), source->height());

  RasterContext raster;
  const SRect clip{0, width, 0, height};
  raster.BeginFrame(surface_, &clip, 1);
  raster.ResetBuckets();
  if (raster.rasterClip.IsEmpty()) return nullptr;
  raster.targetHasAlpha = source->transparent() ? 1 : 0;
  raster.backgroundFromTarget = 1;  // over cleared pixels
  // Sampled as a high-quality stage of a movie with filters samples.
  raster.movieVersion = 8;
  raster.bitmapFlags = smoothing ? 1 : 0;
  // Cleared row by row because rowBytes is the distance between rows and may differ from width *
  // 4.
  for (int32_t y = 0; y < height; ++y)
    std::fill_n(surface_->bits + size_t(y) * surface_->rowBytes, size_t(width) * 4, uint8_t{0});
  FillRecord fill(&raster);
  BitmapFillRecord* record = AllocBitmapFillRecord(&fill);
  if (record == nullptr) return nullptr;
  record->modeFlags = BitmapFillRecord::kClamped | (smoothing ? 0 : BitmapFillRecord::kNoSmoothing);
  record->bitmap = &view;
  record->transform.SetIdentity();
  // Target pixels to the source's: the source covers width + 1 by height + 1.
  SMatrix::SetIdentity(&record->matrix, false);
  // The 16.16 step through the source per target pixel: a source 100 wide drawn at width 199 gives
  // 100 * 65536 / 200 = 32768, half a source pixel. The 64-bit product avoids overflow.
  record->matrix.a = int32_t(int64_t(source->width()) * 65536 / (int64_t(width) + 1));
  record->matrix.d = int32_t(int64_t(source->height()) * 65536 / (int64_t(height) + 1));
  fill.transparent = source->transparent() ? 1 : 0;
  fill.Prepare();
  EdgeOwner owner;
  owner.rasterFactor = 1;
  FixedAllocator edges(ProcessPageHeap(), sizeof(RasterEdge));
  owner.edgeAllocator = &edges;
  RasterEdge* chain = BuildRectSides(&owner, &fill, {0, width + 1, 0, height + 1});
  if (chain == nullptr) {
    fill.Release();
    return nullptr;
  }
  raster.AddObject(chain, &fill, nullptr, nullptr);
  raster.Finish();
  raster.ResetBuckets();
  // AddObject handed the chain and the fill to the raster, so both are given back only after
  // Finish and the bucket reset.
  FreeEdgeChain(&owner, chain);
  fill.Release();
  source_ = source;
  sourceChanges_ = source->changeCount();
  smoothing_ = smoothing;
  ready_ = true;
  return surface_;
}

}  // namespace vxm
