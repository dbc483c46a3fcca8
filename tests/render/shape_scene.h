// A small vector scene (filled and stroked paths in quarter-pixel units,
// optional blend modes) drawn with our rasterizer; the comparison test and
// the benchmark draw the same scene with cairo.
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "core/memory/fixed_allocator.h"
#include "core/memory/mem_alloc.h"
#include "core/memory/page_heap.h"
#include "render/display/edge_builder.h"
#include "render/display/stroker.h"
#include "render/raster/fill_record.h"
#include "render/raster/layer_stack.h"
#include "render/raster/raster_context.h"

namespace vxm::testing {

struct PathSegment {
  bool line;
  SPoint control;  // ignored for lines
  SPoint end;
};

struct Subpath {
  SPoint start;
  std::vector<PathSegment> segments;
};

struct SceneShape {
  std::vector<Subpath> subpaths;
  uint32_t argb = 0xFF000000;  // straight (not premultiplied) colour
  bool evenOdd = false;
  // Edges of both fills (rule 0): this shape's fill on one side and the
  // previous shape's on the other, as in a shape whose styles meet.
  bool bothFills = false;
  bool stroke = false;
  int width = 4;               // quarter pixels
  uint16_t style = 0;          // stroker style bits
  uint16_t miterLimit = 256 * 10;
  uint8_t blend = kBlendNormal;
  SColorTransform layerTint;  // of the blend layer (flags 0: none)
  // A mask clips the shapes after it (inside the masks before it) until
  // closed: closeMasks levels close before the shape is drawn.
  bool mask = false;
  int closeMasks = 0;
  // Drawn in one object with the shape before it, at its depth: the two
  // fills have equal keys (the later one switched on lies below). Ignored
  // after a mask or a blended shape; its own mask, blend and closeMasks are
  // not used.
  bool sameObject = false;
  // Makes the solid fill of argb another kind (a gradient, a bitmap) before
  // it is prepared; empty for a solid colour.
  std::function<void(FillRecord*)> dress;
};

inline constexpr int kSceneUnit = 4;  // scene coordinates are quarter pixels

inline LaneColor PremultipliedLanes(uint32_t argb) {
  uint32_t a = argb >> 24;
  auto ch = [a](uint32_t v) { return (v * a + 127) / 255; };
  return LaneColor::Make(ch(argb & 0xFF), ch((argb >> 8) & 0xFF), ch((argb >> 16) & 0xFF), a);
}

// Draws scenes into a surface with one raster context.
class SceneRenderer {
 public:
  explicit SceneRenderer(int factor) : factor_(factor) {
    InitMemory();
    edges_ = std::make_unique<FixedAllocator>(ProcessPageHeap(), sizeof(RasterEdge));
    owner_.version = 8;
    owner_.rasterFactor = factor;
    owner_.edgeAllocator = edges_.get();
  }
  ~SceneRenderer() { ReleaseEdges(); }

  // Converts scene units (quarter pixels) to raster units.
  SPoint ToRaster(SPoint p) const { return {p.x * factor_ / kSceneUnit, p.y * factor_ / kSceneUnit}; }

  // clip: device pixels, or null for the whole surface.
  void Render(const std::vector<SceneShape>& shapes, PixelSurface* surface, bool overTarget = true,
              const SRect* clip = nullptr) {
    context_.BeginFrame(surface, clip, factor_);
    context_.ResetBuckets();
    context_.backgroundFromTarget = overTarget ? 1 : 0;
    ReleaseEdges();
    fills_.clear();
    uint16_t depth = 1;
    std::vector<FillRecord*> masks;
    // The object being collected: its shape, edges, last fill and clip.
    const SceneShape* objectShape = nullptr;
    RasterEdge* objectEdges = nullptr;
    FillRecord* objectFills = nullptr;
    FillRecord* objectClip = nullptr;
    auto addObject = [&]() {
      if (!objectShape) return;
      chains_.push_back(objectEdges);
      if (objectShape->mask) {
        context_.AddObject(objectEdges, objectFills, objectClip ? objectClip : kClipMaskChainEnd, nullptr);
        masks.push_back(objectFills);
      } else if (objectShape->blend != kBlendNormal) {
        LayerStack stack;
        stack.Clear();
        stack.Push(objectShape->blend);
        if (objectShape->layerTint.flags) stack.SetTransform(0, &objectShape->layerTint);
        context_.AddObject(objectEdges, objectFills, objectClip, &stack);
        stack.FreeBuffers();
      } else {
        context_.AddObject(objectEdges, objectFills, objectClip, nullptr);
      }
      objectShape = nullptr;
    };
    for (const SceneShape& shape : shapes) {
      const bool joins = shape.sameObject && objectShape && !objectShape->mask && objectShape->blend == kBlendNormal;
      if (!joins) {
        addObject();
        for (int i = 0; i < shape.closeMasks && !masks.empty(); ++i) masks.pop_back();
      }
      FillRecord* const clip = joins ? objectClip : masks.empty() ? nullptr : masks.back();
      auto& fill = fills_.emplace_back(std::make_unique<FillRecord>(&context_));
      fill->AllocKindData(kFillSolid);
      fill->colour = PremultipliedLanes(shape.argb);
      fill->transparent = fill->colour.Alpha() < 255;
      fill->key = joins ? objectFills->key : depth++;
      if (shape.dress) shape.dress(fill.get());
      if (shape.mask) {
        fill->kind = kFillClipMask;
        fill->transparent = 1;
      }
      fill->Prepare();
      RasterEdge* list = nullptr;
      if (shape.stroke) {
        Stroker stroker(&owner_, &list, shape.style, shape.miterLimit);
        stroker.SetWidth(shape.width * factor_ / kSceneUnit, fill.get());
        for (const Subpath& sp : shape.subpaths) {
          SPoint at = ToRaster(sp.start);
          for (const PathSegment& seg : sp.segments) {
            SPoint end = ToRaster(seg.end);
            stroker.AddCurve(seg.line ? Curve::MakeLine(at, end) : Curve::Make(at, ToRaster(seg.control), end));
            at = end;
          }
          stroker.EndStroke();
          stroker.SetWidth(shape.width * factor_ / kSceneUnit, fill.get());
        }
      } else {
        EdgeBuilder builder(&owner_, &list);
        builder.fill0 = fill.get();
        builder.ruleByte = shape.evenOdd ? 1 : 2;
        if (shape.bothFills && fills_.size() > 1) {
          builder.ruleByte = 0;
          builder.fill1 = fills_[fills_.size() - 2].get();
        }
        for (const Subpath& sp : shape.subpaths) {
          SPoint at = ToRaster(sp.start);
          for (const PathSegment& seg : sp.segments) {
            SPoint end = ToRaster(seg.end);
            builder.AddCurve(seg.line ? Curve::MakeLine(at, end) : Curve::Make(at, ToRaster(seg.control), end));
            at = end;
          }
          if (!(at == ToRaster(sp.start))) builder.AddCurve(Curve::MakeLine(at, ToRaster(sp.start)));
        }
      }
      if (joins) {
        // The object's edges and fills follow this shape's.
        RasterEdge* last = list;
        while (last && last->next) last = last->next;
        if (last) last->next = objectEdges;
        else list = objectEdges;
        fill->chain = objectFills;
        objectEdges = list;
        objectFills = fill.get();
        continue;
      }
      objectShape = &shape;
      objectEdges = list;
      objectFills = fill.get();
      objectClip = clip;
    }
    addObject();
    if (scanInstead) scanInstead(context_);
    else context_.PaintBands();
  }

  // Runs in place of the scan when set (tests that step the edges themselves).
  std::function<void(RasterContext&)> scanInstead;

  RasterContext& context() { return context_; }
  // The fills of the last scene, in shape order.
  const std::vector<std::unique_ptr<FillRecord>>& fills() const { return fills_; }
  EdgeOwner& owner() { return owner_; }

 private:
  void ReleaseEdges() {
    for (RasterEdge* chain : chains_) FreeEdgeChain(&owner_, chain);
    chains_.clear();
  }

  int factor_;
  std::unique_ptr<FixedAllocator> edges_;
  EdgeOwner owner_;
  RasterContext context_;
  std::vector<std::unique_ptr<FillRecord>> fills_;
  std::vector<RasterEdge*> chains_;
};

inline void FillSurface(PixelSurface* s, uint32_t argb) {
  // The sizes are read once: stores through the row could alias them, which
  // would keep the loop to one pixel a step.
  const int width = s->width, height = s->height;
  for (int y = 0; y < height; ++y)
    std::fill_n(reinterpret_cast<uint32_t*>(s->bits + size_t(y) * s->rowBytes), width, argb);
}

}  // namespace vxm::testing
