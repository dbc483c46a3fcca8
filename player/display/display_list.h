// DisplayList: the stage structure of one player — the root of the display
// tree, the four action queues, the stack of running script contexts, the
// timeline lists — and every structural change of the tree: placement,
// removal with the unload rules, depth swaps and the rebuild after a
// backward seek.
#pragma once

#include <cstdint>

#include "core/memory/garbage_collector.h"
#include "core/base/matrix.h"
#include "core/script/script_value.h"
#include "player/timeline/action_queue.h"
#include "player/ptr_list.h"
#include "player/ptr_vector.h"
#include "render/display/dirty_rects.h"
#include "render/display/stage_view.h"
#include "render/display/edge_builder.h"
#include "render/raster/color_transform.h"

namespace vxm {

struct Character;
class DisplayObject;
class GcRoot;
class GarbageCollector;
class PlayerCore;
class DisplaySurface;
struct FilterList;
class PixelSurface;
class RasterContext;
class Sprite;
struct FillRecord;
struct RasterEdge;
class ScriptObject;
struct SecurityContext;
class TimelineThread;

// Placement flag bits (the tag's two flag bytes, then the list's own).
enum PlaceFlags : uint32_t {
  kPlaceMove = 0x1,
  kPlaceHasCharacter = 0x2,
  kPlaceHasMatrix = 0x4,
  kPlaceHasColorTransform = 0x8,
  kPlaceHasRatio = 0x10,
  kPlaceHasName = 0x20,
  kPlaceHasClipDepth = 0x40,
  kPlaceHasClipActions = 0x80,
  kPlaceHasFilters = 0x100,
  kPlaceHasBlendMode = 0x200,
  kPlaceHasBitmapCache = 0x400,
  kPlaceDuplicateMovie = 0x10000,
  kPlaceByScript = 0x20000,
};

struct PlaceRecord {
  SMatrix matrix;
  SColorTransform colorTransform;
  const FilterList* filterList = nullptr;  // copied by the list; the caller frees it
  uint32_t flags = 0;
  Character* character = nullptr;
  TimelineThread* owner = nullptr;
  int32_t depth = 0;
  uint16_t ratio = 0;
  uint16_t clipDepth = 0;
  ScriptValue name = ScriptValue::Undefined();
  uint8_t movedByScript = 0;
  uint8_t lockRoot = 0;
  const uint8_t* clipActions = nullptr;
  int32_t clipActionsLength = 0;
  uint32_t clipActionsId = 0;
  int clipActionsVersion = 0;
  SecurityContext* clipActionsSecurity = nullptr;  // null: the movie's
  ScriptObject* initObject = nullptr;
  uint8_t blendMode = 1;
  uint8_t cacheAsBitmap = 0;

  PlaceRecord();
  // Every field after the matrix and colour transform to its empty value
  // (normal blend mode); the render state stays as it is.
  void InitTail();
};

class DisplayList {
 public:
  static constexpr int32_t kTimelineDepthLimit = 16384;

  DisplayList(PlayerCore* player, GarbageCollector* gc);
  ~DisplayList();
  DisplayList(const DisplayList&) = delete;
  DisplayList& operator=(const DisplayList&) = delete;
  bool valid() const {
    for (ActionQueue* q : queues) {
      if (q == nullptr) return false;
    }
    return root != nullptr;
  }

  DisplayObject* PlaceObject(DisplayObject* parent, PlaceRecord* record);
  // Modifies the object at exactly the record's depth unless a script took it over.
  DisplayObject* MoveObject(DisplayObject* parent, PlaceRecord* record);
  void ConstructObject(DisplayObject* object);

  DisplayObject* RemoveAtDepth(DisplayObject* parent, int32_t depth);
  // False when the object was retained for its unload actions (or refused).
  bool RemoveObject(DisplayObject* object);
  // Takes the object out of its parent's child list; false when it is not there.
  bool Unlink(DisplayObject* object);
  void MoveToUnloadDepth(DisplayObject* parent, DisplayObject* object);
  void RemoveUnloadedClips();
  void SwapDepths(DisplayObject* parentA, int32_t depthA, DisplayObject* parentB, int32_t depthB);
  void BeginRebuild(DisplayObject* parent);
  void EndRebuild();
  void CancelActionsFor(TimelineThread* timeline);

  void PushScriptContext(ScriptContext* context) {
    GcStore(context, &context->previous, contextTop);
    contextTop = context;
    ++contextDepth;
  }
  // Pops and destroys the running context; the pop that empties the stack
  // then reaps the counted objects whose count fell to zero.
  void PopScriptContext();
  // With no script running: frees the counted objects whose count fell to
  // zero, but for those the operand stack still holds.
  void ReapCountedObjects();

  // Timelines: every live one is in `timelines`.
  void AddTimeline(TimelineThread* t) { timelines.Append(t); }
  void ForgetTimeline(TimelineThread* t);

  // Stage rendering: the stage surface bound to the window's pixels, its
  // invalidation, the background colour and the screen rectangles.
  void SetSurface(PixelSurface* pixels);
  void InvalidateAll();
  void InvalidateWholeSurface();
  void InvalidateRect(const SRect& rect);
  // Takes effect only above the priority held; a new colour repaints the stage.
  void SetBackgroundColor(uint32_t color, int priority);
  // Back to white unless a background of priority 2 or more was set.
  void ResetBackgroundColor();
  void AddScreenRect(const SRect& rect);
  void ClearScreenRects() { screen.Clear(); }
  // The stage's dirty rectangles in device pixels, normalised (at most 4);
  // the surface's dirty list is left as it is.
  int CollectScreenRects(SRect out[DirtyRects::kMax]);
  // Runs the tree update when a structural change or invalidation is pending.
  void FlushPendingUpdates();
  // Repaints every dirty rectangle of the stage into the bound pixels (each
  // also becomes a screen rectangle) and empties the dirty list.
  void RenderDirtyRegions();
  // One pass over a rectangle in device pixels: background, tree, focus bars.
  void RenderRect(const SRect& deviceRect);
  // The view from stage twips to the stage's raster units (scale mode and
  // alignment in `flags`); a changed view repaints everything.
  void SetStageView(const SRect& frameRect, const SRect& windowRect, int quality, uint32_t flags);
  void GetDeviceMatrix(SMatrix* out) const { view.GetDeviceMatrix(out); }
  // The view that fits `area` (twips, in the object's parent's coordinates)
  // into `target` (device pixels) at factor 1 << shift: how a printed page
  // sees its movie. The stage view comes back with SetStageView.
  void SetObjectView(DisplayObject* object, const SRect& area, const SRect& target, int shift);
  // While set, only this object's subtree is drawn (a printed movie).
  DisplayObject* printRoot = nullptr;

  // Keyboard focus rectangle (stage raster units).
  // Adds the four bars when the focus object draws into `surface`; the chain or null.
  RasterEdge* AddFocusRect(FillRecord* fill, DisplaySurface* surface);
  void FreeFocusEdges(FillRecord* fill, RasterEdge* edges);
  void InvalidateFocusRect(DisplayObject* object);
  void ClearFocusIf(const DisplayObject* object);
  void FreeAllRenderData();
  // The topmost visible object whose drawn shapes hold the point (device pixels).
  DisplayObject* ObjectAtPoint(SPoint devicePoint);
  // The topmost mouse target (button or clip with button handlers) under a device point, or null.
  DisplayObject* MouseTargetAtPoint(SPoint devicePoint);

  // Buttons and the mouse-tracking state machine (player/input/button_states.cpp).
  // Tracking states.
  enum TrackingState : uint32_t { kTrackIdle = 1, kTrackOver = 2, kTrackDown = 3, kTrackDownOutside = 4 };
  // Shows the records of the button's state (0 none .. 4 down outside); a
  // clip with button handlers and other objects are left alone.
  void SetButtonState(DisplayObject* button, int state, bool force);
  // Transition 0..8 of a button or of a clip acting as one.
  void DoButtonTransition(DisplayObject* object, int transition);
  // One step of the machine for the object under the pointer (or null);
  // true when the tracked state changed.
  bool TrackMouse(DisplayObject* object, bool buttonDown);
  // The tracking state at placement: a new button standing where the tracked
  // one was takes the tracking over; its initial button state.
  int TakeOverTracking(DisplayObject* button);
  uint32_t trackingState = kTrackIdle;
  Character* trackedCharacter = nullptr;
  int32_t trackedDepth = 0;
  uint16_t trackedRatio = 0;

  // Sprites bound to this list; TearDown clears their back-references.
  void RegisterSprite(Sprite* sprite);
  void UnregisterSprite(Sprite* sprite);
  void TearDown();
  DisplayObject* ChildAtDepth(DisplayObject* parent, int32_t depth) const;
  // Unloads and removes the children that can go now; true when unload
  // actions of some clip wait (that clip and the later sibling clips stay).
  bool UnloadChildren(DisplayObject* object);
  // Destroys an object's children (no unload rules), deepest first, however
  // deep they nest.
  void DestroyChildren(DisplayObject* object);
  void DestroyObject(DisplayObject* object);
  // Destroys an object whose children are gone.
  void DestroyChildless(DisplayObject* object);

  // Traced fields first: the root range covers them.
  DisplayObject* root = nullptr;
  ActionQueue* queues[kQueueCount] = {};
  ScriptContext* contextTop = nullptr;
  DisplayObject* rebuildParent = nullptr;
  DisplayObject* savedChildren = nullptr;
  DisplayObject* trackedObject = nullptr;
  DisplayObject* focusObject = nullptr;
  // Mouse tracking: the object of the running TrackMouse (cleared when it is
  // destroyed) and the snapshot of the tracked object that lets a button
  // re-created at its place take the tracking over.
  DisplayObject* trackCandidate = nullptr;
  DisplayObject* trackedParent = nullptr;
  void* rootRangeEnd = nullptr;

  SMatrix stageMatrix;
  SColorTransform stageColorTransform;
  PlayerCore* player;
  GarbageCollector* gc;
  int32_t contextDepth = 0;
  uint32_t instanceCounter = 0;
  PtrVector timelines;
  PtrVector streamSoundTimelines;
  PtrVector loadInitMovies;
  bool unloadsPending = false;
  bool removingWithoutUnload = false;
  bool textFieldInRebuild = false;
  bool needsUpdate = false;
  bool cachedSurfacesExist = false;
  bool deviceFontText = false;
  uint32_t backgroundColor = 0xFFFFFFFF;  // byte 0 red .. byte 3 alpha; 0 = none
  int32_t backgroundPriority = 0;
  DisplaySurface* stage = nullptr;
  ScreenRects screen;
  StageView view{nullptr};
  RasterContext* raster = nullptr;  // the current one: the stage's unless a cache draws
  SRect focusRect;                  // empty: none
  bool focusShown = false;
  PtrList registeredSprites;
  // Edges of every object's render data come from this allocator.
  EdgeOwner edgeOwner;
  FixedAllocator* edgeAllocator = nullptr;
  // Render data built and freed so far (statistics).
  uint64_t renderDataBuilt = 0;
  uint64_t renderDataFreed = 0;

 private:
  void LinkInFront(DisplayObject* parent, DisplayObject* object, int32_t depth);
  bool HasPendingUnload(DisplayObject* object) const;
  void SetUpTimeline(DisplayObject* object, PlaceRecord* record);
  // The caching and filter fields of a placement.
  void ApplyCacheFields(DisplayObject* object, const PlaceRecord* record);
  void SurviveAs(DisplayObject* old, DisplayObject* fresh);
  GcRoot* rootRange_ = nullptr;
};

}  // namespace vxm
