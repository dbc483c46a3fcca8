// Paint and pixel functions of gradient fills and their preparation.
#include <algorithm>

#include "render/raster/gradient_fill.h"
#include "render/raster/gradient_ramp_cache.h"
#include "render/raster/layer_stack.h"
#include "render/raster/raster_context.h"

namespace vxm {

namespace {

using GradientSpanFunction = void (*)(FillRecord*, int, int, LaneColor*);

GradientSpanFunction SpanSource() { return gRasterMmxFlag ? GradientSpanMmx : GradientSpan; }

// Composites the span of a source over the buffer (or blends it through the
// fill's layer level) in work-buffer chunks.
void CompositeThrough(GradientSpanFunction source, FillRecord* fill, int x1, int x2, LaneColor* buffer) {
  // A fill without a context takes the shared tables.
  const RasterTables* tables = fill->context ? fill->context->tables : SharedRasterTables();
  LaneColor chunk[RasterContext::kChunk];
  for (int x = x1; x < x2; x += RasterContext::kChunk) {
    const int n = std::min(x2 - x, RasterContext::kChunk);
    // The span functions overwrite their output, so the colours go to a chunk first and the target
    // keeps its pixels for the blend.
    source(fill, x, x + n, chunk);
    LaneColor* target = buffer + (x - x1);
    if (fill->transparent < 2) {
      tables->compositeOver(chunk, target, n);
    } else {
      ApplyLayerTables(fill, chunk, n);
      BlendSpan(chunk, target, n, fill->transparent, false);
    }
  }
}

}  // namespace

// Writes the gradient's colours straight to the context's span writer, without blending them with
// anything below. The span source is looked up again at each call, unlike the pixel function,
// which is fixed at preparation.
void PaintGradientSpan(FillRecord* fill, int x1, int x2) {
  RasterContext* c = fill->context;
  const GradientSpanFunction source = SpanSource();
  LaneColor chunk[RasterContext::kChunk];
  for (int x = x1; x < x2; x += RasterContext::kChunk) {
    const int n = std::min(x2 - x, RasterContext::kChunk);
    source(fill, x, x + n, chunk);
    c->spanWriter(c, x, x + n, chunk);
  }
}

// Replaces the buffer's pixels, so it suits fills through which nothing below shows.
void CompositeGradientOpaque(FillRecord* fill, int x1, int x2, LaneColor* buffer) {
  GradientSpan(fill, x1, x2, buffer);
}

void CompositeGradient(FillRecord* fill, int x1, int x2, LaneColor* buffer) {
  CompositeThrough(GradientSpan, fill, x1, x2, buffer);
}

void CompositeGradientMmx(FillRecord* fill, int x1, int x2, LaneColor* buffer) {
  CompositeThrough(GradientSpanMmx, fill, x1, x2, buffer);
}

bool PrepareGradientFill(FillRecord* fill) {
  GradientRecord* g = GradientOf(fill);
  if (!g) return false;
  // The span functions work with fixed 16.16 terms, so a float matrix is converted in place; a
  // second preparation finds it fixed already.
  if (g->matrix.IsFloat()) SMatrix::ToFixed(&g->matrix);
  SetGradientFocalTerms(g);
  // A ramp still held from an earlier preparation is kept, so the record owns one cache reference
  // at a time, which ReleaseGradientRenderData gives back.
  if (!g->ramp) g->ramp = GradientRampCache::Acquire(*g);
  if (!g->ramp) return false;
  fill->paint = PaintGradientSpan;
  // With transparent 0 and no layers the span function may overwrite the buffer. With transparent
  // 1 the colours are composited over it, and from 2 on they are blended at that level.
  const bool opaque = fill->transparent == 0 && !fill->layers;
  if (gRasterMmxFlag) fill->pixel = opaque ? GradientSpanMmx : CompositeGradientMmx;
  else fill->pixel = opaque ? CompositeGradientOpaque : CompositeGradient;
  return true;
}

void ReleaseGradientRenderData(FillRecord* fill) {
  GradientRecord* g = GradientOf(fill);
  if (!g || !g->ramp) return;
  GradientRampCache::Release(g->ramp);
  // Cleared so that a second release does nothing and the next preparation acquires a ramp again.
  g->ramp = nullptr;
}

// The layered choice of RasterContext::AddObject (inside blend layers).
void LayeredGradientPixel(FillRecord* fill, int x1, int x2, LaneColor* buffer) {
  if (gRasterMmxFlag) CompositeGradientMmx(fill, x1, x2, buffer);
  else CompositeGradient(fill, x1, x2, buffer);
}

}  // namespace vxm
