/*
 * Keeps the rarely set properties of a display object in a copy-on-write record and spreads dirty
 * marks up the display tree. Objects start out pointing at one shared record of defaults; reads go
 * straight through extras_, while setters go through Writable, which gives the object a private
 * copy on the first real change. Invalidate marks the object, its ancestors and, for script masks,
 * the cached object they mask, and raises the list's needsUpdate so that the next flush walks the
 * tree.
 */
#include "player/display/display_object.h"

#include <cmath>
#include <new>

#include "core/memory/garbage_collector.h"
#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "player/movie/sprite.h"
#include "render/display/cached_bitmap.h"
#include "render/raster/raster_tables.h"

namespace vxm {

// A single record serves every object without private extras, so a write through it would change
// them all; that is why changes must go through Writable.
const DisplayExtras* SharedDefaultExtras() {
  static const DisplayExtras defaults;
  return &defaults;
}

// extras_ is set from the start, so readers need no null test. The const_cast only fits the
// field's type.
DisplayObject::DisplayObject() : extras_(const_cast<DisplayExtras*>(SharedDefaultExtras())) {}

DisplayObject::~DisplayObject() { ReleaseOwned(); }

CachedBitmap* DisplayObject::EnsureCache() {
  if (extras_->cacheSurface != nullptr) return extras_->cacheSurface;
  auto* cache = new CachedBitmap(SharedRasterTables(), displayList, displayList != nullptr ? displayList->player : nullptr);
  if (cache == nullptr) return nullptr;
  SetCacheSurface(cache);
  if (extras_->cacheSurface != cache) {  // the private extras could not be made
    delete cache;
    return nullptr;
  }
  // The cache rasterises at the stage's factor; without a list or stage it keeps the one it was
  // constructed with.
  if (displayList != nullptr && displayList->stage != nullptr) cache->raster.factor = displayList->stage->raster.factor;
  return cache;
}

bool DisplayObject::IsCacheRequested() const {
  const CachedBitmap* cache = extras_->cacheSurface;
  // An object with a clip depth never counts as cached, here and in the two tests below, even if
  // it owns a cache surface.
  return cache != nullptr && cache->IsRequested() && extras_->clipDepth == 0;
}

bool DisplayObject::DrawsThroughCache() const {
  const CachedBitmap* cache = extras_->cacheSurface;
  return cache != nullptr && extras_->clipDepth == 0 && cache->DrawsThroughPixels();
}

bool DisplayObject::IsCacheActive() const {
  const CachedBitmap* cache = extras_->cacheSurface;
  return cache != nullptr && cache->IsBuilt() && extras_->clipDepth == 0;
}

DisplayExtras* DisplayObject::Writable() {
  if (HasPrivateExtras()) return extras_;
  // An object outside any list finds its collector from its own address, so it must live in
  // collector memory, as NewDisplayObject arranges.
  GarbageCollector* gc = displayList != nullptr ? displayList->gc : GarbageCollector::Of(this);
  void* memory = gc->Alloc(sizeof(DisplayExtras), kGcZero | kGcTraced);
  if (memory == nullptr) return nullptr;
  auto* record = new (memory) DisplayExtras(*SharedDefaultExtras());
  // Stored through GcStore because the collector traces the record; a caller gets null, with
  // extras_ unchanged, if the allocation failed.
  GcStore(this, &extras_, record);
  return record;
}

// Comparing first means that setting a default on an object without private extras allocates
// nothing. If the private copy cannot be made the value is dropped silently, which is why
// EnsureCache reads its field back.
#define EXTRAS_SETTER(Name, Type, field)           \
  void DisplayObject::Name(Type v) {               \
    if (extras_->field == v) return;               \
    DisplayExtras* e = Writable();                 \
    if (e != nullptr) e->field = v;                \
  }
// Same rule, but the store goes through GcStore, for fields that point to collector memory.
#define EXTRAS_POINTER_SETTER(Name, Type, field)   \
  void DisplayObject::Name(Type v) {               \
    if (extras_->field == v) return;               \
    DisplayExtras* e = Writable();                 \
    if (e != nullptr) GcStore(e, &e->field, v);    \
  }

EXTRAS_POINTER_SETTER(SetRetainedChildren, DisplayObject*, retainedChildren)
EXTRAS_POINTER_SETTER(SetExtrasLink, DisplayObject*, maskPartner)
EXTRAS_SETTER(SetVideoFrame, BitmapSurface*, bitmapSurface)
EXTRAS_SETTER(SetTextRenderSettings, void*, textRenderSettings)
EXTRAS_SETTER(SetDropTargetPath, char*, dropTargetPath)
EXTRAS_POINTER_SETTER(SetEditText, void*, editText)
EXTRAS_SETTER(SetStaticTextSelection, void*, staticTextSelection)
EXTRAS_SETTER(SetCacheSurface, CachedBitmap*, cacheSurface)
EXTRAS_SETTER(SetTabIndex, int32_t, tabIndex)
EXTRAS_SETTER(SetDrawingCommands, void*, drawingCommands)
EXTRAS_SETTER(SetVideoDecoder, void*, videoDecoder)
EXTRAS_SETTER(SetVideoSource, void*, videoSource)
EXTRAS_SETTER(SetVideoFrameNumber, uint16_t, videoFrameNumber)
EXTRAS_SETTER(SetClipDepth, uint16_t, clipDepth)
EXTRAS_SETTER(SetBlendMode, uint8_t, blendMode)
EXTRAS_SETTER(SetFocusRectMode, uint8_t, focusRectMode)
EXTRAS_SETTER(SetRatio, uint16_t, ratio)

#undef EXTRAS_SETTER
#undef EXTRAS_POINTER_SETTER

void DisplayObject::SetColorTransform(const SColorTransform& v) {
  if (extras_->colorTransform.Equals(v)) return;
  DisplayExtras* e = Writable();
  if (e != nullptr) e->colorTransform = v;
}

void DisplayObject::SetScale9Grid(const SRect& v) {
  const SRect& g = extras_->scale9Grid;
  if (g.xmin == v.xmin && g.xmax == v.xmax && g.ymin == v.ymin && g.ymax == v.ymax) return;
  DisplayExtras* e = Writable();
  if (e != nullptr) e->scale9Grid = v;
}

DisplayObject* NewDisplayObject(GarbageCollector* gc) { return new (gc) DisplayObject(); }

void DisplayObject::Invalidate() {
  if (displayList != nullptr) displayList->needsUpdate = true;
  // PropagateDirty marks only the ancestors, so the object's own flag is set here.
  flags |= kObjDirty;
  PropagateDirty();
}

void DisplayObject::PropagateDirty() {
  DisplayObject* o = this;
  // Mask partners can point at each other; the flags stop any cycle.
  for (int guard = 0; o != nullptr && guard < 1 << 20; ++guard) {
    // This mark means the ancestors were marked earlier. With two shapes in one clip, the first
    // marks clip and root; the second stops at the clip.
    if ((o->flags & kObjDescendantDirty) != 0) return;
    if ((o->flags & kObjScriptMask) != 0) {
      DisplayObject* masked = o->extras_->maskPartner;
      if (masked != nullptr && masked->extras_->cacheSurface != nullptr && (masked->flags & kObjDirty) == 0) {
        // Set before the recursive call, so a partner that points back finds the flag and does not
        // recurse again.
        masked->flags |= kObjDirty;
        masked->PropagateDirty();
      }
    }
    if (o != this) o->flags |= kObjDescendantDirty;
    o = o->parent;
  }
}

int DisplayObject::kind() const { return character != nullptr ? character->kind : -1; }

int DisplayObject::GetMovieVersion() const {
  if (character == nullptr || character->movie == nullptr) return 0;
  return character->movie->CachedVersion();
}

TimelineThread* DisplayObject::GetActionTarget() const {
  if (timeline == nullptr) return nullptr;
  // Below version 6 the object's own timeline is the target; from 6 on it is the nearest one going
  // up, this object included, that belongs to neither a button nor a text field.
  if (timeline->GetVersion() < 6) return timeline->displayObject != nullptr ? timeline : nullptr;
  for (const DisplayObject* o = this; o != nullptr; o = o->parent) {
    int k = o->kind();
    if (o->timeline != nullptr && o->timeline->displayObject == o && k != kCharButton && k != kCharTextField) {
      return o->timeline;
    }
  }
  return nullptr;
}

void DisplayObject::SetCharacter(Character* c) {
  if (c == character) return;
  // The new character gains its user and the field is switched before the old one is dropped, so
  // the object never points at a character it has already let go.
  if (c != nullptr) c->AddUser();
  Character* old = character;
  character = c;
  if (old != nullptr) old->DropUser();
}


}  // namespace vxm
