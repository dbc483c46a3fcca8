// The render traversal: walks a display tree into a raster context —
// concatenated matrices and colour transforms, visibility, blend layers,
// timeline masks (clip depth) and script masks — building each object's
// render data on demand. The walk keeps its frames on an explicit stack.
#include <new>

#include "player/movie/character.h"
#include "player/display/attached_bitmap.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/input/edit_text_hooks.h"
#include "player/display/display_walk.h"
#include "player/display/render_state.h"
#include "player/display/scale9_mapper.h"
#include "player/movie/shape_parser.h"
#include "render/display/cached_bitmap.h"
#include "render/raster/blend_modes.h"
#include "render/raster/fill_record.h"
#include "render/raster/raster_context.h"
#include "render/raster/raster_edge.h"

namespace vxm {
namespace {

// A timeline mask among the children being drawn: the siblings up to its
// clip depth are drawn inside `clip`; `outer` is the clip to restore.
struct ClipLayer {
  int32_t limit;
  FillRecord* outer;
};

// One object being drawn: its local state and where its children stand.
struct RenderFrame {
  DisplayObject* object = nullptr;
  RenderState state;
  FillRecord* clip = nullptr;
  bool allowDeviceText = false;
  const Scale9Mapper* mapper = nullptr;
  alignas(Scale9Mapper) unsigned char mapperStorage[sizeof(Scale9Mapper)];
  DisplayObject* nextChild = nullptr;
  size_t clipLayerBase = 0;  // this frame's entries of the clip-layer stack start here
};

FillRecord* ClipLevel(FillRecord* clip) { return clip != nullptr ? clip : kClipMaskChainEnd; }

void ConcatInto(const SMatrix& first, const SMatrix& second, SMatrix* out) {
  SMatrix a = first, b = second;
  SMatrix::Concat(&a, &b, out);
}

// The mask and its descendants as clip geometry of `maskFill`.
void BuildMaskEdges(DisplayObject* mask, RasterContext* raster, const RenderState& state, FillRecord* maskFill) {
  struct Entry {
    DisplayObject* object;
    RenderState state;
  };
  WalkStack<Entry> stack;
  Entry* first = stack.Push();
  if (first == nullptr) return;
  first->object = mask;
  first->state.Assign(state);
  while (!stack.empty()) {
    Entry& e = stack.Top();
    DisplayObject* o = e.object;
    RenderState local;
    ConcatInto(o->matrix, e.state.matrix, &local.matrix);
    local.colorTransform = e.state.colorTransform;
    local.colorTransform.Concat(o->extras().colorTransform);
    stack.Pop();
    o->flags |= kObjInRasterContext;
    o->BuildRenderData(local, nullptr, true);
    for (RasterEdge* edge = o->edgeList; edge != nullptr; edge = edge->next) {
      edge->rule = 2;
      edge->fill0 = maskFill;
      edge->fill1 = edge->fill1 != nullptr ? maskFill : nullptr;
    }
    raster->InsertEdges(o->edgeList);
    for (DisplayObject* child = o->firstChild; child != nullptr; child = child->next) {
      Entry* next = stack.Push();
      if (next == nullptr) break;
      next->object = child;
      next->state.Assign(local);
    }
  }
}

// Draws the script mask as a new clip level inside *clip, which becomes it.
void RenderScriptMask(RasterContext* raster, DisplayObject* mask, FillRecord** clip, const RenderState* state) {
  RenderState maskState;
  if (state != nullptr) {
    maskState.Assign(*state);
  } else {
    mask->GetGlobalMatrix(&maskState, false);
  }
  FillRecord* fill = NewFillRecord(raster);
  if (fill == nullptr) return;
  fill->kind = kFillClipMask;
  fill->transparent = 1;
  fill->Prepare();
  BuildMaskEdges(mask, raster, maskState, fill);
  FreeFillChain(mask->renderRecords);
  mask->renderRecords = fill;
  raster->AddObject(nullptr, fill, ClipLevel(*clip), nullptr);
  *clip = fill;
}

class Traversal {
 public:
  explicit Traversal(RasterContext* raster) : raster_(raster) {}
  // Draws `root` into its own cache's raster: not through the cache again,
  // without its colour transform and blend layer (the cache's bitmap takes
  // them), every object whatever its bounds (they are kept in the parent
  // surface's coordinates, the raster's are the cache's).
  void DrawIntoCache(DisplayObject* root) {
    cacheRoot_ = root;
    cull_ = false;
  }

  void Run(DisplayObject* root, const RenderState& parentState, FillRecord* clip, bool allowDeviceText,
           const Scale9Mapper* parentMapper) {
    Enter(root, parentState, clip, allowDeviceText, parentMapper);
    while (!frames_.empty()) {
      RenderFrame& f = frames_.Top();
      DisplayObject* child = f.nextChild;
      if (child == nullptr) {
        while (layers_.count() > f.clipLayerBase) layers_.Pop();
        frames_.Pop();
        continue;
      }
      f.nextChild = child->next;
      // Timeline masks below this child's depth are done.
      while (layers_.count() > f.clipLayerBase && child->depth > layers_.Top().limit) {
        f.clip = layers_.Top().outer;
        layers_.Pop();
      }
      if (child->extras().clipDepth != 0) {
        StartClipLayer(f, child);
        continue;
      }
      const bool inClipLayer = layers_.count() > f.clipLayerBase;
      // Enter may grow the frame stack; `f` stays valid (frames never move).
      Enter(child, f.state, f.clip, inClipLayer ? false : f.allowDeviceText, inClipLayer ? nullptr : f.mapper);
    }
  }

 private:
  void Enter(DisplayObject* o, const RenderState& parentState, FillRecord* clip, bool allowDeviceText,
             const Scale9Mapper* parentMapper) {
    // A script mask is drawn only into its own cache (when it masks by alpha).
    if ((o->flags & kObjVisible) == 0 || ((o->flags & kObjScriptMask) != 0 && o != cacheRoot_)) return;
    // A scroll rectangle without area shows nothing.
    if (SRect scroll; o->GetScrollRect(&scroll) && (scroll.xmax <= scroll.xmin || scroll.ymax <= scroll.ymin)) return;
    RenderFrame* f = frames_.Push();
    if (f == nullptr) return;
    f->object = o;
    f->allowDeviceText = allowDeviceText;
    f->clipLayerBase = layers_.count();
    DisplayObject* mask = o->extras().maskPartner;
    // Inside its own cache an object is not masked: its cache's pixels are
    // (by the mask's shape around them, or by its alpha).
    if (mask != nullptr && (o->flags & kObjScriptMask) == 0 && o != cacheRoot_ && o->AlphaMask() == nullptr) {
      RenderScriptMask(raster_, mask, &clip, nullptr);
    }
    f->clip = clip;
    ConcatInto(o->matrix, parentState.matrix, &f->state.matrix);
    f->state.colorTransform = parentState.colorTransform;
    f->state.colorTransform.Concat(o->extras().colorTransform);
    f->mapper = o->GetScale9Mapper(parentState, reinterpret_cast<Scale9Mapper*>(f->mapperStorage), parentMapper);
    // The layer stack, with a layer of the object's own when it blends or
    // sits inside a blend.
    LayerStack& layers = f->state.layers;
    layers.CopyFrom(parentState.layers);
    const bool cacheRoot = o == cacheRoot_;
    if (cacheRoot) f->state.colorTransform.SetIdentity();
    const uint8_t blend = cacheRoot ? uint8_t(kBlendNormal) : o->extras().blendMode;
    if (!cacheRoot && o->DrawsThroughCache()) {
      // The subtree comes from the cache's pixels.
      o->RenderThroughCache(raster_, parentState, f->state, f->clip, layers.count > 0 ? &layers : nullptr);
      o->flags |= kObjInRasterContext;
      f->nextChild = nullptr;
      return;
    }
    if ((blend > kBlendNormal || layers.count > 0) && layers.count < LayerStack::kMaxLevels) {
      layers.Push(blend);
      f->state.colorTransform.Classify();
      if (f->state.colorTransform.flags != 0 && o->firstChild != nullptr && blend > kBlendNormal) {
        layers.SetTransform(layers.count - 1, &f->state.colorTransform);
        f->state.colorTransform.SetIdentity();
      }
    }
    AddAreaQuads(*f);
    RenderOwnContent(*f);
    f->nextChild = o->firstChild;
  }

  // The opaque background and the scroll clip of an object, drawn directly
  // or as the root of its own cache (whose whole pixels reach past them);
  // then the state takes the scroll offset.
  void AddAreaQuads(RenderFrame& f) {
    DisplayObject* o = f.object;
    CachedBitmap* cache = o->extras().cacheSurface;
    SRect scroll;
    const bool scrolls = o->GetScrollRect(&scroll), opaque = o->HasOpaqueBackground();
    if (cache == nullptr || (!scrolls && !opaque) || o->displayList == nullptr) return;
    const SMatrix m = f.state.matrix;
    o->ScrollMatrix(&f.state.matrix);
    SPoint corners[4];
    if (!o->GetAreaCorners(m, corners)) return;
    EdgeOwner* owner = &o->displayList->edgeOwner;
    if (scrolls) f.clip = cache->AddScrollClip(raster_, owner, corners, f.clip);
    if (opaque) cache->AddOpaqueQuad(raster_, owner, corners, f.clip, f.state.layers.count > 0 ? &f.state.layers : nullptr);
  }

  void RenderOwnContent(RenderFrame& f) {
    DisplayObject* o = f.object;
    LayerStack* layers = f.state.layers.count > 0 ? &f.state.layers : nullptr;
    const DisplayObject* printRoot = o->displayList != nullptr ? o->displayList->printRoot : nullptr;
    if (printRoot != nullptr && !o->IsDescendantOf(printRoot)) return;
    if (!cull_ || SRect::Overlaps(o->bounds, raster_->rasterClip)) {
      // Static text in device fonts draws itself into the target; text
      // fields hand over their own drawings.
      const bool deviceText = f.allowDeviceText && f.clip == nullptr && o->kind() == kCharStaticText &&
                              o->DrawStaticTextWithDeviceFonts(f.state);
      if (o->kind() == kCharTextField && o->extras().editText != nullptr) {
        RenderEditTextObject(o->extras().editText, raster_, f.state, f.clip, layers, f.allowDeviceText);
      } else if (o->kind() == kCharAttachedBitmap && DrawBitmapObjectDirect(o, raster_, &f.state, f.clip != nullptr)) {
        // Copied 1:1 into the target.
      } else if (!deviceText) {
        o->BuildRenderData(f.state, f.mapper, false);
        raster_->AddObject(o->edgeList, o->renderRecords, f.clip, layers);
      }
      o->flags |= kObjInRasterContext;
    } else if (((o->firstChild != nullptr && o->extras().blendMode > kBlendNormal && o != cacheRoot_) ||
                layers != nullptr) &&
               f.state.layers.count < LayerStack::kMaxLevels + 1) {
      raster_->OpenLayer(layers);
    }
  }

  // A timeline mask child: its geometry becomes the clip of the siblings up
  // to its clip depth.
  void StartClipLayer(RenderFrame& f, DisplayObject* mask) {
    FillRecord* clip = f.clip;
    if (mask->firstChild == nullptr) {
      RenderState state;
      ConcatInto(mask->matrix, f.state.matrix, &state.matrix);
      state.colorTransform = f.state.colorTransform;
      state.colorTransform.Concat(mask->extras().colorTransform);
      mask->BuildRenderData(state, nullptr, false);
      FillRecord* fill = mask->renderRecords;
      if (fill == nullptr || fill->kind != kFillClipMask) return;
      mask->flags |= kObjInRasterContext;
      raster_->AddObject(mask->edgeList, fill, ClipLevel(clip), nullptr);
      clip = fill;
    } else {
      RenderScriptMask(raster_, mask, &clip, &f.state);
    }
    ClipLayer* layer = layers_.Push();
    if (layer == nullptr) return;
    *layer = {mask->extras().clipDepth, f.clip};
    f.clip = clip;
  }

  RasterContext* raster_;
  DisplayObject* cacheRoot_ = nullptr;
  bool cull_ = true;
  WalkStack<RenderFrame> frames_;
  WalkStack<ClipLayer> layers_;
};

}  // namespace

void DisplayObject::Render(RasterContext* raster, const RenderState& parentState, FillRecord* clip,
                           bool allowDeviceText, const Scale9Mapper* parentMapper) {
  if (raster == nullptr) return;
  Traversal traversal(raster);
  traversal.Run(this, parentState, clip, allowDeviceText, parentMapper);
}

void DisplayObject::RenderCacheContent(RasterContext* raster, const RenderState& parentState) {
  if (raster == nullptr) return;
  Traversal traversal(raster);
  traversal.DrawIntoCache(this);
  traversal.Run(this, parentState, nullptr, false, nullptr);
}

void DisplayObject::InsertEdgesTree(RasterContext* raster) {
  VisitSubtree(this, [raster](DisplayObject* o) { raster->InsertEdges(o->edgeList); });
}

void DisplayObject::UnionEdgeBoundsTree(SRect* rect) const {
  VisitSubtree(this, [rect](const DisplayObject* o) {
    for (const RasterEdge* e = o->edgeList; e != nullptr; e = e->next) {
      SRect::IncludePoint({e->x0, e->y0}, rect);
      SRect::IncludePoint({e->x1, e->y1}, rect);
      if (!e->straight) SRect::IncludePoint({e->cx, e->cy}, rect);
    }
  });
}

void DisplayObject::GetGlobalMatrix(RenderState* out, bool /*skipCaches*/) const {
  out->SetIdentity(Version8Rules());
  for (const DisplayObject* a = parent; a != nullptr && a->parent != nullptr; a = a->parent) {
    a->ConcatAsAncestor(&out->matrix);
  }
  if (displayList != nullptr) {
    SMatrix acc = out->matrix;
    ConcatInto(acc, displayList->stageMatrix, &out->matrix);
  }
}

bool DisplayObject::GetConcatenatedState(RenderState* out, SPoint* /*point*/) const {
  out->SetIdentity(Version8Rules());
  for (const DisplayObject* a = parent; a != nullptr; a = a->parent) {
    a->ConcatAsAncestor(&out->matrix);
    SColorTransform outer = a->extras().colorTransform;
    outer.Concat(out->colorTransform);
    out->colorTransform = outer;
  }
  if (displayList != nullptr) {
    SMatrix acc = out->matrix;
    ConcatInto(acc, displayList->stageMatrix, &out->matrix);
  }
  return true;
}

}  // namespace vxm
