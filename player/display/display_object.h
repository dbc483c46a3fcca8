// DisplayObject: a node of the display tree (one per placed character and
// one for the stage), and DisplayExtras, its rarely used properties, shared
// by all objects until one of them writes a field.
#pragma once

#include <cstdint>
#include <functional>

#include "core/memory/gc_object.h"
#include "core/base/geometry.h"
#include "core/base/matrix.h"
#include "core/script/script_value.h"
#include "player/display/drawing_commands.h"
#include "render/pixels/pixel_format.h"
#include "render/raster/color_transform.h"

namespace vxm {

struct BitmapSurface;
class CachedBitmap;
struct Character;
struct FillRecord;
struct LayerStack;
struct RasterEdge;
struct RenderState;
class DisplayList;
class DisplayObject;
class PlayerCore;
class DisplaySurface;
class RasterContext;
class Scale9Mapper;
struct StaticTextSelection;
class TimelineThread;

// Flags handed down the tree update.
enum UpdateFlags : uint32_t {
  kUpdateAncestorChanged = 0x1,
  kUpdateAncestorInvisible = 0x20000,
  kUpdateAncestorPlacement = 0x40000,
};

// Geometry property indices (the clip property numbering).
enum GeometryProperty : int {
  kPropXScale = 2,
  kPropYScale = 3,
  kPropWidth = 8,
  kPropHeight = 9,
  kPropRotation = 10,
};

// Flag word bits.
enum DisplayFlags : uint32_t {
  kObjDirty = 0x1,
  kObjDescendantDirty = 0x2,
  kObjMovedByScript = 0x4,
  kObjInRasterContext = 0x8,
  kObjVisible = 0x10,
  kObjConstructed = 0x20,
  kObjBusy = 0x40,
  kObjLockRoot = 0x80,
  kObjScriptMask = 0x200,
  kObjCreatedByScript = 0x400,
  kObjButtonStateMask = 0xE000,
  kObjPlacementChanged = 0x40000,
  kObjAutomaticName = 0x80000,
};

struct DisplayExtras {
  DisplayObject* retainedChildren = nullptr;
  DisplayObject* maskPartner = nullptr;
  BitmapSurface* bitmapSurface = nullptr;
  void* textRenderSettings = nullptr;
  char* dropTargetPath = nullptr;
  void* editText = nullptr;
  void* staticTextSelection = nullptr;
  CachedBitmap* cacheSurface = nullptr;  // owned; freed with the object
  int32_t tabIndex = -1;
  void* drawingCommands = nullptr;
  SColorTransform colorTransform;
  SRect scale9Grid;
  void* videoDecoder = nullptr;
  void* videoSource = nullptr;  // a VideoSource (camera or stream) that shows here
  uint16_t videoFrameNumber = 0;
  uint16_t clipDepth = 0;
  uint8_t blendMode = 1;
  uint8_t focusRectMode = 255;
  uint16_t ratio = 0;

  DisplayExtras() { colorTransform.SetIdentity(); }
};

class GarbageCollector;
// A bare display object on the collected heap, linked nowhere; null (nothing
// constructed) when the collector cannot allocate.
DisplayObject* NewDisplayObject(GarbageCollector* gc);

// The process-wide record of defaults, never written.
const DisplayExtras* SharedDefaultExtras();

// Grows edge bounds mapped by `matrix` by the stroke margin (full bounds
// minus edge bounds) scaled by the matrix; flags bit 0 scaling strokes, bit 1
// strokes of fixed width (`factor` raster units per pixel), 255 unknown.
void TransformBoundsWithStroke(const SRect& edgeBounds, const SRect& fullBounds, const SMatrix& matrix,
                               uint32_t flags, int factor, SRect* out);

class DisplayObject : public GcObject, public DrawingOwner {
 public:
  DisplayObject();
  ~DisplayObject() override;

  const DisplayExtras& extras() const { return *extras_; }
  bool HasPrivateExtras() const { return extras_ != SharedDefaultExtras(); }

  // Extras setters: nothing happens for the stored value; the first differing
  // write gives the object a private record (when that cannot be made the
  // write is dropped).
  void SetRetainedChildren(DisplayObject* v);
  void SetExtrasLink(DisplayObject* v);
  void SetVideoFrame(BitmapSurface* v);
  void SetTextRenderSettings(void* v);
  void SetDropTargetPath(char* v);
  void SetEditText(void* v);
  void SetStaticTextSelection(void* v);
  void SetCacheSurface(CachedBitmap* v);
  void SetTabIndex(int32_t v);
  void SetDrawingCommands(void* v);
  void SetColorTransform(const SColorTransform& v);
  void SetScale9Grid(const SRect& v);
  void SetVideoDecoder(void* v);
  void SetVideoSource(void* v);
  void SetVideoFrameNumber(uint16_t v);
  void SetClipDepth(uint16_t v);
  void SetBlendMode(uint8_t v);
  void SetFocusRectMode(uint8_t v);
  void SetRatio(uint16_t v);

  // The object's bitmap cache, made when missing; null without memory.
  CachedBitmap* EnsureCache();
  // A cache is asked for (bits 1 to 4 of its requested flags) and the object is no mask.
  bool IsCacheRequested() const;
  // The same for the flags the cache was built with.
  bool IsCacheActive() const;
  // The subtree is drawn from the pixels of the object's cache
  // (cacheAsBitmap or filters requested, and the cache can be had).
  bool DrawsThroughCache() const;
  // The tree update of a cached object: its output area in the parent
  // surface (invalidated old and new when it changed or `self` moved), the
  // filter scale, the size limit; the cache's pixels are freed when no
  // longer asked for.
  // keepBounds: the subtree's bounds are those of the last update, moved.
  void UpdateCacheArea(const SMatrix& parentMatrix, bool self, bool keepBounds);
  // The cache's pixels stay valid at the concatenated matrix m: only the
  // translation changed since the last update, by whole device pixels.
  bool MovesCacheWhole(const SMatrix& m) const;
  void OffsetDescendantBounds(int32_t dx, int32_t dy);
  // Redraws the cache where it changed, runs the filters and adds the
  // pixels to `raster` (state: the object's own, parentState: its parent's).
  void RenderThroughCache(RasterContext* raster, const RenderState& parentState, const RenderState& state,
                          FillRecord* clip, LayerStack* layers);
  // Brings the cache's pixels (in `format`) up to date for the object drawn
  // at `state` (its parent at parentState) into a raster of `factor`; false
  // when nothing is to be drawn from them.
  bool RefreshCachePixels(int factor, const RenderState& parentState, const RenderState& state,
                          int format = kFormat32Alpha);
  // The cache can keep an opaque format: an opaque background, no filters,
  // copied 1:1 into the raster's target, over an upright area of whole
  // device pixels (*area, in the target's pixels).
  bool OpaqueCacheArea(const RasterContext* raster, const RenderState& state, const FillRecord* clip,
                       const LayerStack* layers, SRect* area);
  // The script mask whose cache's alpha masks this object's cache pixel by
  // pixel: both cached in the stage surface, neither with an opaque
  // background; null when the mask's shape clips instead (or there is none).
  DisplayObject* AlphaMask() const;
  // The object and its descendants into the raster of its own cache.
  void RenderCacheContent(RasterContext* raster, const RenderState& parentState);

  // --- scroll rectangle and opaque background ---
  // The scroll rectangle in own coordinates (twips) when one is set and the
  // object is no mask.
  bool GetScrollRect(SRect* rect) const;
  // The object's opaque background is asked for (and it is no mask).
  bool HasOpaqueBackground() const;
  // m (the object's own matrix under its parent's) as the matrix its
  // content and children are drawn under: the scroll offset comes off first.
  void ScrollMatrix(SMatrix* m) const;
  // acc (a descendant's matrix up to this object's content) on through this
  // object: the scroll offset, then the object's own matrix.
  void ConcatAsAncestor(SMatrix* acc) const;
  // Whether `point` lies inside the scroll rectangle under `scrolled` (the
  // matrix of ScrollMatrix); true without one.
  bool InsideScrollRect(const SMatrix& scrolled, const SPoint& point) const;
  // The corners, under m (the object's own matrix under its parent's), of
  // the area its background and scroll clip cover: the scroll rectangle,
  // else the subtree's bounds in own coordinates. False when empty.
  bool GetAreaCorners(const SMatrix& m, SPoint corners[4]);
  // The tree update of an object with a background or scroll clip: the old
  // and new areas are invalidated in its surface when it changed or `self`.
  void UpdateAreaBounds(const SMatrix& m, bool self);

  // Lets go of the mask partner and releases what the object owns (render
  // data, drawing commands, character, name, cache, private extras). Safe to
  // repeat; the record itself stays for the collector.
  void Destroy();
  void ResetTabIndex();
  DisplayList* GetDisplayList() const;
  // The player of the movie that defined the character (else the list's).
  PlayerCore* GetPlayer() const;
  // The ancestor is this object or one above it; false for null.
  bool IsDescendantOf(const DisplayObject* ancestor) const;

  void Invalidate();
  void PropagateDirty();
  // The timeline whose scope runs the object's actions.
  TimelineThread* GetActionTarget() const;
  // Version of the movie of the object's character.
  int GetMovieVersion() const;
  int kind() const;
  // Replaces the character, keeping the characters' user counts.
  void SetCharacter(Character* c);
  // Scale and rotation derived from the matrix.
  void DeriveScaleAndRotation();

  // --- geometry and display properties ---
  // Scales, rotation and axis angles from the matrix (the float form under
  // the version-8 rules).
  void DecomposeMatrix();
  void SetGeometryProperty(int index, double value);
  // Name of modes 1..14, else null.
  const char* GetBlendModeName() const;
  // Mode from a script value: undefined/null 1, a number truncated, a name of
  // the table (from "opaque" = 0); false (nothing changed) for anything else.
  bool SetBlendModeFromValue(ScriptValue value);
  // cacheAsBitmap: the cache's requested cache-as-bitmap bit (a filter list
  // also reads true).
  bool GetCacheAsBitmap() const;
  void SetCacheAsBitmap(bool value);
  void GetConcatenatedMatrix(SMatrix* out);
  void GetConcatenatedColorTransform(SColorTransform* out) const;
  void GetPixelBounds(SRect* out);
  bool Version8Rules() const;

  // --- bounds ---
  // Own content in own coordinates (edge bounds without strokes).
  SRect GetOwnBounds(bool withStrokes);
  void GetTransformedContentBounds(const SMatrix& m, SRect* out);
  void GetContentBoundsUnder(const SMatrix& m, SRect* out);
  void GetBoundsRecursive(const SMatrix& parentMatrix, SRect* out, bool useIdentity, bool edgeBounds);
  void GetBounds(SRect* out, bool toStage, bool edgeBounds);
  void GetStageBounds(SRect* out, bool local);

  // --- tree update ---
  // Resolves the dirty flags of this subtree once per repaint (iterative).
  void UpdateTree(const RenderState& state, uint32_t inherited);
  // The surface the object draws into: its parent's, the stage's for the root.
  DisplaySurface* GetDrawSurface() const;
  RasterContext* GetRasterContext() const;

  // --- render data ---
  void BuildRenderData(const RenderState& state, const Scale9Mapper* mapper, bool noStrokes);
  void FreeRenderData();
  void FreeRenderDataTree();
  bool HasRenderData() const { return edgeList != nullptr || renderRecords != nullptr; }
  // The drawing-command list, made on first use (null when out of memory).
  DrawingCommands* GetDrawingCommands() const { return static_cast<DrawingCommands*>(extras().drawingCommands); }
  DrawingCommands* EnsureDrawingCommands();
  int32_t DrawingMovieVersion() override;
  void DrawingChanged() override;

  // --- video ---
  // Set-up on placement: no frame shown, an empty video bitmap (marked as
  // holding no picture) and the embedded decoder of the character.
  void SetUpVideo();
  // Decodes the frames that lead to the object's ratio and makes the fill
  // of the video bitmap over the character's bounds.
  void BuildVideo(const RenderState& state);
  // The render data of an object showing a script bitmap (kind 12).
  void BuildAttachedBitmap(const RenderState& state);
  // Releases the decoder and the video bitmap.
  void ReleaseVideo();

  // --- static text ---
  // The glyph edges of a static text object (and the highlights of its selection).
  void BuildStaticText(const RenderState& state);
  // The layout box {0, advance, -ascent, descent} of a glyph of a font with
  // layout, for a static text object; false otherwise.
  bool GetStaticGlyphMetrics(const Character* font, uint32_t index, SRect* out) const;
  // The selection record of `count` glyphs (a zeroed one replaces a record of
  // another count); null for objects that are no static text.
  StaticTextSelection* EnsureTextSelection(uint32_t count);
  // Selects (or clears) glyphs from..to when both lie below count.
  void SetTextSelection(uint32_t count, uint32_t from, uint32_t to, bool selected);
  // Draws a static text of tag 11 whose fonts are device fonts straight into
  // the raster context's target; false when it must be drawn from glyphs.
  bool DrawStaticTextWithDeviceFonts(const RenderState& state);

  // --- point queries ---
  // The point (raster units) lies inside the object's own drawn content.
  bool PointInOwnContent(const RenderState& state, const SPoint& point, const Scale9Mapper* mapper = nullptr);
  // The topmost visible object of the subtree whose own content holds the point.
  DisplayObject* ShapeHitTest(const RenderState& state, const SPoint& point);
  // `state` is the object's own (matrix applied). buttonMode: only a clip
  // with button handlers, by the winding of its whole subtree.
  bool HitTestShape(const RenderState& state, const Scale9Mapper* mapper, const SPoint& point, bool buttonMode);
  // `state` is the parent's. With returnSelf: this object when the winding
  // of its subtree at the point is not 0, else null. Without: the sibling
  // to continue with (the next one on a hit, else the first past the clip
  // depth). A null winding starts at 0 (movies up to version 5: own shapes only).
  DisplayObject* HitTestMask(const RenderState& state, const Scale9Mapper* mapper, const SPoint& point,
                             bool returnSelf, int32_t* winding);
  // Stores in *out the topmost object of the subtree whose content holds the
  // point (`state` is the parent's).
  void HitTestContent(DisplayObject** out, const RenderState& state, const SPoint& point, bool forceVisible,
                      bool maskMode);
  // Stores in *out the topmost mouse target of the subtree: a button by its
  // hit-state records, a clip with button handlers by its content.
  void FindMouseTarget(const SPoint& point, DisplayObject** out, const RenderState& state, bool maskMode);
  // A sprite or script-made clip whose clip events hold a button event.
  bool HasButtonHandlers() const;
  // The truth of a property of the clip's script object; `fallback` when missing or undefined.
  bool GetScriptFlag(const char* name, bool fallback) const;
  bool GetTrackAsMenu() const;

  // --- traversal ---
  void Render(RasterContext* raster, const RenderState& parentState, FillRecord* clip, bool allowDeviceText,
              const Scale9Mapper* parentMapper);
  void InsertEdgesTree(RasterContext* raster);
  void UnionEdgeBoundsTree(SRect* rect) const;
  void GetGlobalMatrix(RenderState* out, bool skipCaches) const;
  bool GetConcatenatedState(RenderState* out, SPoint* point) const;
  // The mapper to draw with (built in `buffer`), or null.
  const Scale9Mapper* GetScale9Mapper(const RenderState& parentState, Scale9Mapper* buffer,
                                      const Scale9Mapper* parentMapper);

  DisplayList* displayList = nullptr;  // the list of the tree it belongs to
  DisplayObject* parent = nullptr;
  DisplayObject* next = nullptr;
  DisplayObject* firstChild = nullptr;
  ScriptValue name = ScriptValue::Undefined();
  Character* character = nullptr;
  int32_t depth = 0;
  TimelineThread* timeline = nullptr;
  DisplaySurface* surface = nullptr;
  SMatrix matrix;
  RasterEdge* edgeList = nullptr;
  FillRecord* renderRecords = nullptr;
  uint32_t flags = 0;
  double rotation = 0.0;
  int32_t xAxisAngle = 0;
  int32_t yAxisAngle = 0;
  double xScale = 0.0;
  double yScale = 0.0;
  SRect bounds;

 private:
  void ReleaseOwned();
  // A hit-state record of this button character holds the point (`local` is the button's state).
  bool HitTestButtonRecords(const RenderState& local, const SPoint& point);
  // Calls visit with a temporary object showing each hit-state record of this
  // button, in order, until visit returns false; each is freed after its call.
  using HitStateVisit = std::function<bool(DisplayObject* temp, const Character* shown, const SMatrix& recordMatrix)>;
  void ForEachHitStateObject(bool visible, const HitStateVisit& visit);
  DisplayExtras* Writable();
  DisplayExtras* extras_;
};

}  // namespace vxm
