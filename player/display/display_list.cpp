/*
 * Builds, changes and tears down the tree of display objects, and owns the stage surface, the
 * action queues and the script contexts that go with it. Children form a chain sorted by depth,
 * which lookups and insertions rely on. PlaceObject links a new object and hands it to
 * SetUpTimeline, which gives clips and other scriptable kinds a timeline, has ConstructObject run
 * or queue the construction, and enters a clip's first frame. MoveObject alters the object at a
 * depth. Destruction runs from the deepest children up and needs the stage until the last object
 * is gone.
 */
#include "player/display/display_list.h"

#include <cstdio>
#include <vector>

#include "core/memory/garbage_collector.h"
#include "core/memory/gc_root.h"
#include "core/memory/page_heap.h"
#include "core/memory/rc_object.h"
#include "core/script/script_object.h"
#include "core/script/value_stack.h"
#include "player/movie/character.h"
#include "player/display/display_object.h"
#include "player/display/display_walk.h"
#include "player/input/edit_text_hooks.h"
#include "player/interpreter/interpreter_state.h"
#include "player/player_core.h"
#include "player/movie/sprite.h"
#include "render/display/cached_bitmap.h"
#include "render/display/display_surface.h"
#include "render/raster/raster_tables.h"
#include "render/raster/raster_worker_pool.h"

namespace vxm {

PlaceRecord::PlaceRecord() {
  SMatrix::SetIdentity(&matrix, false);
  colorTransform.SetIdentity();
  InitTail();
}

// Resets everything except the matrix and the color transform, which the constructor sets itself.
// The blend mode starts at 1, the lowest value that GetBlendModeName has a name for.
void PlaceRecord::InitTail() {
  filterList = nullptr;
  flags = 0;
  character = nullptr;
  owner = nullptr;
  depth = 0;
  ratio = 0;
  clipDepth = 0;
  name = ScriptValue::Undefined();
  movedByScript = 0;
  lockRoot = 0;
  clipActions = nullptr;
  clipActionsLength = 0;
  clipActionsId = 0;
  clipActionsVersion = 0;
  clipActionsSecurity = nullptr;
  initObject = nullptr;
  blendMode = 1;
  cacheAsBitmap = 0;
}

DisplayList::DisplayList(PlayerCore* owner, GarbageCollector* collector) : player(owner), gc(collector) {
  stageColorTransform.SetIdentity();
  stage = new DisplaySurface(SharedRasterTables(), this, player);
  // Large stage frames are drawn in bands on the machine's cores.
  stage->raster.bandThreads = RasterWorkerPool::MachineThreads();
  view = StageView(stage);
  raster = &stage->raster;
  edgeAllocator = new FixedAllocator(ProcessPageHeap(), sizeof(RasterEdge));
  edgeOwner.edgeAllocator = edgeAllocator;
  timelines.Init();
  streamSoundTimelines.Init();
  loadInitMovies.Init();
  // The root covers the members from root up to rootRangeEnd, so a member declared outside that
  // span is not kept alive by it. It is registered before the first collected objects are made
  // below.
  rootRange_ = new GcRoot(gc, &root, reinterpret_cast<uintptr_t>(&rootRangeEnd) - reinterpret_cast<uintptr_t>(&root));
  for (ActionQueue*& q : queues) q = new (gc) ActionQueue();
  root = new (gc) DisplayObject();
  if (root != nullptr) {
    root->displayList = this;
    root->flags = kObjVisible;
    root->xScale = 100.0;
    root->yScale = 100.0;
  }
}

DisplayList::~DisplayList() {
  // The player is going: its contexts go without a reap.
  while (ScriptContext* top = contextTop) {
    contextTop = top->previous;
    --contextDepth;
    delete top;
  }
  if (root != nullptr) {
    removingWithoutUnload = true;
    DestroyChildren(root);
    delete root;
    root = nullptr;
  }
  if (savedChildren != nullptr) {
    // The successor is read first, because DestroyObject deletes the object that holds the link.
    for (DisplayObject* o = savedChildren; o != nullptr;) {
      DisplayObject* next = o->next;
      DestroyObject(o);
      o = next;
    }
    savedChildren = nullptr;
  }
  for (ActionQueue*& q : queues) {
    delete q;
    q = nullptr;
  }
  // The objects had to go first: DestroyChildless still invalidates their surface, and TearDown
  // deletes the stage. The vectors are freed afterwards because TearDown walks the timelines.
  TearDown();
  timelines.Free();
  streamSoundTimelines.Free();
  loadInitMovies.Free();
  delete rootRange_;
  delete edgeAllocator;
}

void DisplayList::RegisterSprite(Sprite* sprite) { registeredSprites.PushFront(sprite); }

void DisplayList::UnregisterSprite(Sprite* sprite) { registeredSprites.Remove(sprite); }

void DisplayList::TearDown() {
  // Timelines that outlive the list (collected later) must not reach it.
  PtrListIterator it(registeredSprites);
  while (void* item = it.Next()) {
    static_cast<Sprite*>(item)->displayList = nullptr;
    static_cast<Sprite*>(item)->player = nullptr;
  }
  registeredSprites.Clear();
  for (int32_t i = 0; i < timelines.Count(); ++i) {
    auto* t = static_cast<TimelineThread*>(timelines.At(i));
    t->displayList = nullptr;
    t->player = nullptr;
  }
  delete stage;
  stage = nullptr;
  // This pointed into the stage just deleted.
  raster = nullptr;
}

void DisplayList::PopScriptContext() {
  ScriptContext* top = contextTop;
  if (top == nullptr) return;
  contextTop = top->previous;
  --contextDepth;
  delete top;
  // Only the pop that empties the context stack reaps. While an outer context remains, the objects
  // with a zero count are left where they are.
  if (contextTop == nullptr) ReapCountedObjects();
}

namespace {

// The counted object an operand refers to, a named cell looked through; else null.
RcObject* OperandObject(ScriptValue v) {
  v = v.LookThrough();
  return v.Tag() == kTagObject ? static_cast<RcObject*>(v.GetPointer()) : nullptr;
}

}  // namespace

void DisplayList::ReapCountedObjects() {
  GarbageCollector* gc = player != nullptr ? player->collector() : nullptr;
  if (gc == nullptr) return;
  ValueStack* operands = player->interpreter != nullptr ? player->interpreter->stack() : nullptr;
  const uint32_t count = operands != nullptr ? operands->count() : 0;
  if (gc->ZeroCountEntries() == 0 && count == 0) return;  // nothing to free, nothing to hold
  // The operands' objects, each held by one more count across the reap. The
  // list is copied: what the destructors do cannot unbalance the counts.
  std::vector<RcObject*> held;
  held.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    // An object that lies on the stack twice is counted twice here and released twice below, so
    // the counts balance.
    if (RcObject* o = OperandObject(operands->slots()[i])) {
      o->AddRef();
      held.push_back(o);
    }
  }
  gc->ReapZeroCountTable();
  // An object whose count returns to zero is listed again.
  for (RcObject* o : held) {
    if (!o->sticky()) o->Release();
  }
}

static void RemoveFrom(PtrVector* list, void* item) {
  // Removes every match; running backward, a removal does not shift entries that are still to be
  // looked at.
  for (int32_t i = list->Count() - 1; i >= 0; --i) {
    if (list->At(i) == item) list->RemoveAt(i);
  }
}

void DisplayList::ForgetTimeline(TimelineThread* t) {
  // Every timeline is listed once, when it is made; the newest come last
  // and most often go first (a tree is torn down from its deepest clips
  // up), so the search runs back and stops at the timeline.
  for (int32_t i = timelines.Count() - 1; i >= 0; --i) {
    if (timelines.At(i) == t) {
      timelines.RemoveAt(i);
      break;
    }
  }
  RemoveFrom(&streamSoundTimelines, t);
  RemoveFrom(&loadInitMovies, t);
}

// The chain is sorted, so the search stops at the first greater depth: among depths 1, 3 and 7, a
// search for 5 ends at 7 with null. Of several objects at one depth, the first in the chain is
// found.
DisplayObject* DisplayList::ChildAtDepth(DisplayObject* parent, int32_t depth) const {
  if (parent == nullptr) return nullptr;
  for (DisplayObject* o = parent->firstChild; o != nullptr; o = o->next) {
    if (o->depth == depth) return o;
    if (o->depth > depth) break;
  }
  return nullptr;
}

// Inserts ahead of any object at the same depth, so ChildAtDepth finds the new one first. The
// depth argument just picks the place; object->depth is not written here and has to agree with it,
// or the chain loses its order.
void DisplayList::LinkInFront(DisplayObject* parent, DisplayObject* object, int32_t depth) {
  DisplayObject* before = nullptr;
  DisplayObject* at = parent->firstChild;
  while (at != nullptr && at->depth < depth) {
    before = at;
    at = at->next;
  }
  GcStore(object, &object->parent, parent);
  GcStore(object, &object->next, at);
  if (before == nullptr) {
    GcStore(parent, &parent->firstChild, object);
  } else {
    GcStore(before, &before->next, object);
  }
}

// Returns false when the object has no parent or is not in its parent's chain. On success the link
// to the next sibling is cleared, but the parent pointer stays set.
bool DisplayList::Unlink(DisplayObject* object) {
  DisplayObject* parent = object->parent;
  if (parent == nullptr) return false;
  DisplayObject* before = nullptr;
  DisplayObject* at = parent->firstChild;
  while (at != nullptr && at != object) {
    before = at;
    at = at->next;
  }
  if (at == nullptr) return false;
  if (before == nullptr) {
    GcStore(parent, &parent->firstChild, object->next);
  } else {
    GcStore(before, &before->next, object->next);
  }
  object->next = nullptr;
  return true;
}

// Does not take the object out of its parent's chain: the caller does that first or gives up the
// whole chain, otherwise a deleted object would stay linked.
void DisplayList::DestroyObject(DisplayObject* object) {
  DestroyChildren(object);
  DestroyChildless(object);
}

void DisplayList::DestroyChildless(DisplayObject* object) {
  // PlaceObject first gives each object its parent's timeline, so a timeline belongs to this
  // object only when it points back to it. Without the test, removing a plain shape would delete
  // the timeline of the clip around it.
  TimelineThread* own = object->timeline != nullptr && object->timeline->displayObject == object ? object->timeline
                                                                                                   : nullptr;
  if (trackedObject == object) trackedObject = nullptr;
  if (trackCandidate == object) trackCandidate = nullptr;
  if (player != nullptr) player->ForgetDisplayObject(object);
  ClearFocusIf(object);
  // What it drew is repainted without it.
  if ((object->flags & kObjInRasterContext) != 0 && object->surface != nullptr) {
    object->surface->InvalidateRect(object->bounds, true);
  }
  if (own != nullptr) {
    // The link back is cut before anything is deleted, so a root movie that lives on does not
    // point to a dead object.
    own->displayObject = nullptr;
    // A root movie belongs to its level or its load, not to the object.
    if (own->movie != own) delete own;
  }
  object->Destroy();
  delete object;
}

void DisplayList::DestroyChildren(DisplayObject* object) {
  // Bottom up, first children first, without recursion: the path down to
  // the object being emptied is kept on a walk stack.
  WalkStack<DisplayObject*> path;
  DisplayObject* o = object;
  while (true) {
    // For children A (with its child B) and C the order is B, A, C: the loop goes down as long as
    // there is a first child and deletes an object once it has none.
    if (DisplayObject* child = o->firstChild; child != nullptr) {
      DisplayObject** slot = path.Push();
      if (slot == nullptr) {
        // Out of memory for the path: this subtree goes the recursive way.
        GcStore(o, &o->firstChild, child->next);
        DestroyObject(child);
        continue;
      }
      *slot = o;
      o = child;
      continue;
    }
    if (o->extras().retainedChildren != nullptr) o->SetRetainedChildren(nullptr);
    // An empty path means that the walk is back at the object it started from, which is itself
    // kept.
    if (path.empty()) return;
    DisplayObject* parent = path.Top();
    path.Pop();
    // The object is its parent's first child at this point, so moving firstChild on unlinks it;
    // its next link must be read before it is deleted.
    GcStore(parent, &parent->firstChild, o->next);
    DestroyChildless(o);
    o = parent;
  }
}

// The first timeline on the way up whose movie is not loaded for exports only.
static Sprite* SecondMovieFor(DisplayObject* parent) {
  for (DisplayObject* o = parent; o != nullptr; o = o->parent) {
    if (o->timeline != nullptr && o->timeline->movie != nullptr && !o->timeline->movie->exportsOnly) {
      return o->timeline->movie;
    }
  }
  return nullptr;
}

DisplayObject* DisplayList::PlaceObject(DisplayObject* parent, PlaceRecord* record) {
  if (parent == nullptr || record == nullptr) return nullptr;
  DisplayObject* following = parent->firstChild;
  while (following != nullptr && following->depth < record->depth) following = following->next;
  // An object from a movie of version 6 or later keeps its depth and the placement fails. With an
  // older one, the new object is linked ahead of it at the same depth.
  if (following != nullptr && following->depth == record->depth && following->GetMovieVersion() >= 6) {
    return nullptr;
  }
  Character* c = record->character;
  if (c == nullptr) {
    player->FlagCorruptMovie();
    return nullptr;
  }
  auto* object = new (gc) DisplayObject();
  if (object == nullptr) return nullptr;
  object->displayList = this;
  GcStore(object, &object->parent, parent);
  DisplayObject* successor = following;
  // When the insertion point is where the retained children begin, the new object ends the chain
  // instead of linking on to them.
  if (following != nullptr && following == parent->extras().retainedChildren) successor = nullptr;
  GcStore(object, &object->next, successor);
  if (parent->firstChild == following) {
    GcStore(parent, &parent->firstChild, object);
  } else {
    DisplayObject* before = parent->firstChild;
    while (before->next != following) before = before->next;
    GcStore(before, &before->next, object);
  }
  object->surface = parent->surface;
  object->SetCharacter(c);
  object->matrix = record->matrix;
  object->depth = record->depth;
  object->SetRatio(record->ratio);
  object->flags = kObjVisible;
  if (record->flags & kPlaceByScript) object->flags |= kObjCreatedByScript;
  if (record->movedByScript) object->flags |= kObjMovedByScript;
  if (record->lockRoot) object->flags |= kObjLockRoot;
  object->rotation = 0.0;
  object->xScale = 100.0;
  object->yScale = 100.0;
  if (c->scalingGrid != nullptr) {
    MovieReader grid;
    grid.SetBuffer(c->scalingGrid, 64, 0, c->movie != nullptr ? c->movie->CachedVersion() : 8,
                   MovieReader::kNoEndLimit);
    SRect rect;
    grid.ReadRect(&rect);
    object->SetScale9Grid(rect);
  }
  object->SetBlendMode(record->blendMode);
  ApplyCacheFields(object, record);
  object->SetColorTransform(record->colorTransform);

  Sprite* second = nullptr;
  // The movie found here is stored further down, and only in a timeline that is the object's own,
  // so that a shared parent timeline is not altered.
  if (c->movie != nullptr && c->movie->exportsOnly && c->movie->CachedVersion() >= 6) second = SecondMovieFor(parent);

  int kind = c->kind;
  int version = c->movie != nullptr ? c->movie->CachedVersion() : player->GetCurrentVersion();
  // Clips and buttons without a name get one from a running counter, such as instance1, and text
  // fields do so from version 6 on; other kinds stay unnamed. The longest result, 8 letters, 10
  // digits and the terminator, takes 19 of the 24 bytes.
  if (record->name.IsUndefined()) {
    if (kind == kCharSprite || kind == kCharLoadedMovie || kind == kCharButton ||
        (kind == kCharTextField && version >= 6)) {
      char text[24];
      std::snprintf(text, sizeof text, "instance%u", ++instanceCounter);
      StoreWithBarrier(object, &object->name.word, player->InternNarrow(text, player->GetCurrentVersion()).word);
      object->flags |= kObjAutomaticName;
    }
  } else {
    StoreWithBarrier(object, &object->name.word, record->name.word);
  }
  // The parent's timeline is the default; SetUpTimeline replaces it when the object gets its own,
  // and it stays when that method returns early.
  GcStore(object, &object->timeline, parent->timeline);
  object->SetClipDepth(record->flags & kPlaceHasClipDepth ? record->clipDepth : 0);
  object->Invalidate();

  if (kind == kCharTextField) object->SetEditText(NewEditTextForObject(object));
  if (kind == kCharButton) {
    object->flags &= ~kObjButtonStateMask;
    SetButtonState(object, TakeOverTracking(object), false);
  }
  // Video passes at any version because SetUpTimeline sets up the video itself before its version
  // test turns older movies away.
  if (second != nullptr || kind == kCharSprite || kind == kCharLoadedMovie ||
      ((kind == kCharButton || kind == kCharTextField || kind == kCharVideo) && version >= 6) ||
      kind == kCharVideo) {
    SetUpTimeline(object, record);
    if (object->timeline != nullptr && object->timeline->displayObject == object && second != nullptr) {
      object->timeline->secondMovie = second;
    }
  }
  return object;
}

void DisplayList::SetUpTimeline(DisplayObject* object, PlaceRecord* record) {
  Character* c = object->character;
  int kind = c->kind;
  if (kind == kCharVideo) object->SetUpVideo();
  bool clip = kind == kCharSprite || kind == kCharLoadedMovie;
  TimelineThread* t = nullptr;
  if (kind == kCharSprite) {
    t = new (gc) Sprite(player);
  } else if (kind == kCharLoadedMovie) {
    Sprite* loaded = c->loadedMovie;
    if (loaded == nullptr) return;
    if (record->flags & kPlaceDuplicateMovie) {
      // A duplicate is made only from a completely loaded movie; a negative expected length also
      // counts as not complete.
      if (loaded->expectedLength < 0 || loaded->bytesLoaded < loaded->expectedLength) return;
      auto* copy = new (gc) Sprite(player);
      if (copy == nullptr) return;
      // The copy's movie is the loaded one and not itself, so DestroyChildless deletes the copy
      // together with its object.
      GcStore(static_cast<TimelineThread*>(copy), &copy->movie, loaded);
      t = copy;
    } else {
      t = loaded;
    }
  } else if (kind == kCharButton || kind == kCharTextField || kind == kCharVideo) {
    if (c->movie == nullptr || c->movie->CachedVersion() < 6) return;
    t = new (gc) TimelineThread(player);
  } else {
    return;
  }
  if (t == nullptr) return;
  // A loaded movie used directly keeps its state and its stream; only a timeline made here is
  // reset.
  if (t != c->loadedMovie) t->Reset();
  GcStore(object, &object->timeline, t);
  t->displayList = this;
  t->depth = object->depth;
  // Both directions are linked before any event or construction below, since ConstructObject skips
  // a timeline that does not point back to the object.
  GcStore(t, &t->displayObject, object);
  if (clip) {
    if (kind == kCharSprite) {
      GcStore(t, &t->movie, c->movie);
      const uint8_t* base = c->movie != nullptr ? c->movie->buffer : nullptr;
      t->SetStream(c->definition, c->streamLength, 0, c->movie != nullptr ? c->movie->CachedVersion() : 0);
      t->frameCount = c->frameCount;
      // The offset of the clip's tags within the movie's buffer: a definition 240 bytes after the
      // start gives 240.
      if (base != nullptr && c->definition >= base) t->streamOffset = static_cast<int32_t>(c->definition - base);
    } else if (t != c->loadedMovie) {
      Sprite* source = c->loadedMovie;
      t->SetStream(source->buffer, source->bytesLoaded, source->firstTagPosition, source->CachedVersion());
      t->frameCount = source->movieFrameCount;
    }
    t->AttachScriptObject();
    if (record->flags & kPlaceHasClipActions) {
      t->clipActions = record->clipActions;
      t->clipActionsLength = record->clipActionsLength;
      t->clipActionsIdBase = record->clipActionsId;
      t->clipEvents.Attach(record->clipActions, record->clipActionsLength, record->clipActionsVersion,
                           record->clipActionsSecurity, record->clipActionsId);
      t->DispatchClipEvent(kClipEventInitialize);
      // Before version 6 the load event fires at once, even with nothing available. A version 7
      // clip with nothing available has the fired flag cleared instead, which records that the
      // event is still due.
      bool loadNow = t->available != 0 || t->GetVersion() < 6;
      if (kind == kCharLoadedMovie && (c->flags & kCharOwnedByObject) && t->GetVersion() >= 6) loadNow = false;
      if (loadNow) {
        t->DispatchClipEvent(kClipEventLoad);
        t->flags |= kTlLoadFired;
      } else {
        t->flags &= ~kTlLoadFired;
      }
    }
    if (record->initObject != nullptr && player->CanAccessObject(record->initObject)) {
      // The new reference is taken before the old one is dropped, so storing the same object again
      // cannot free it in between.
      record->initObject->AddRef();
      if (t->initObject != nullptr) t->initObject->Release();
      GcStore(t, &t->initObject, record->initObject);
      if (t->GetVersion() < 7) t->ApplyInitObject();
    }
    if (rebuildParent == nullptr) ConstructObject(object);
    // ConstructObject sets this flag when it has already entered frame 0, which must not happen a
    // second time here. The flag is cleared on both paths, so it does not carry over to a later
    // advance.
    if (t->flags & kTlSkipAdvance) {
      t->flags &= ~kTlSkipAdvance;
    } else {
      object->DeriveScaleAndRotation();
      t->GotoFrame(0, false);
      t->flags &= ~kTlSkipAdvance;
    }
  } else {
    GcStore(t, &t->movie, c->movie);
    t->AttachScriptObject();
    object->DeriveScaleAndRotation();
    if (rebuildParent == nullptr) ConstructObject(object);
  }
}

void DisplayList::ApplyCacheFields(DisplayObject* object, const PlaceRecord* record) {
  if (record->flags & kPlaceHasBitmapCache) {
    cachedSurfacesExist = true;
    CachedBitmap* cache = object->EnsureCache();
    if (cache != nullptr) {
      if (record->cacheAsBitmap) {
        cache->requestedFlags |= kCacheAsBitmap;
      } else {
        cache->requestedFlags &= ~uint32_t{kCacheAsBitmap};
      }
    }
  }
  if ((record->flags & kPlaceHasFilters) && record->filterList != nullptr) {
    cachedSurfacesExist = true;
    CachedBitmap* cache = object->EnsureCache();
    if (cache != nullptr) {
      cache->requestedFlags = kCacheFilters;
      cache->filters.Assign(*record->filterList);
      // Makes RefreshCachePixels draw the whole content again and run the filters, even if size
      // and matrix are unchanged.
      cache->stateFlags |= kCacheFiltersChanged;
    }
  }
}

// Applies only the fields that the record flags, so the others keep their values. An object that a
// script has moved is left alone, and null is returned for it as for an empty depth.
DisplayObject* DisplayList::MoveObject(DisplayObject* parent, PlaceRecord* record) {
  DisplayObject* object = ChildAtDepth(parent, record->depth);
  if (object == nullptr || (object->flags & kObjMovedByScript)) return nullptr;
  if ((record->flags & kPlaceHasCharacter) && record->character != nullptr && record->character != object->character) {
    object->SetCharacter(record->character);
  }
  if (record->flags & kPlaceHasMatrix) {
    object->matrix = record->matrix;
    // The scale and rotation that scripts read are derived values and would otherwise still
    // describe the old matrix.
    object->DeriveScaleAndRotation();
  }
  if (record->flags & kPlaceHasColorTransform) object->SetColorTransform(record->colorTransform);
  if (record->flags & kPlaceHasRatio) object->SetRatio(record->ratio);
  if (record->flags & kPlaceHasBlendMode) object->SetBlendMode(record->blendMode);
  ApplyCacheFields(object, record);
  if (record->flags & kPlaceHasClipDepth) object->SetClipDepth(record->clipDepth);
  object->Invalidate();
  return object;
}

// Constructs an object at most once, guarded by kObjConstructed. Buttons, text fields, video and
// clips that a running script created are constructed at once, because the script may use them
// right after; clips placed otherwise wait in the construct queue.
void DisplayList::ConstructObject(DisplayObject* object) {
  if (object == nullptr || object->GetMovieVersion() < 6) return;
  TimelineThread* t = object->timeline;
  if (t != nullptr && t->displayObject == object && (object->flags & kObjConstructed) == 0) {
    object->flags |= kObjConstructed;
    int kind = object->kind();
    bool atOnce = kind == kCharButton || kind == kCharTextField || kind == kCharVideo ||
                  (player->scriptNesting > 0 && (object->flags & kObjCreatedByScript));
    if (atOnce) {
      if (kind == kCharSprite || kind == kCharLoadedMovie) {
        // The first frame is entered before the constructor runs, so that the constructor finds
        // the frame's children in place. The flag tells SetUpTimeline not to enter it again.
        object->DeriveScaleAndRotation();
        t->GotoFrame(0, false);
        t->flags |= kTlSkipAdvance;
      }
      object->flags |= kObjBusy;
      player->ConstructClip(t);
      object->flags &= ~kObjBusy;
    } else if (kind == kCharSprite || kind == kCharLoadedMovie) {
      queues[kQueueConstruct]->Add(player, nullptr, 0, t, -1, nullptr);
    }
  }
  // During a rebuild SetUpTimeline leaves construction out, so this call covers the whole subtree,
  // parents before their children.
  if (rebuildParent != nullptr) {
    for (DisplayObject* child = object->firstChild; child != nullptr; child = child->next) ConstructObject(child);
  }
}

}  // namespace vxm
