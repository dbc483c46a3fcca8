// DisplayObject: a node of the display tree (one per placed character and
// one for the stage), and DisplayExtras, its rarely used properties, shared
// by all objects until one of them writes a field.
#pragma once

#include <cstdint>

#include "core/gc_object.h"
#include "core/geometry.h"
#include "core/matrix.h"
#include "core/script_value.h"
#include "render/raster/color_transform.h"

namespace vxm {

struct BitmapSurface;
class CachedBitmap;
struct Character;
class DisplayList;
class DisplayObject;
class TimelineThread;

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

class DisplayObject : public GcObject {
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

  DisplayList* displayList = nullptr;  // the list of the tree it belongs to
  DisplayObject* parent = nullptr;
  DisplayObject* next = nullptr;
  DisplayObject* firstChild = nullptr;
  ScriptValue name = ScriptValue::Undefined();
  Character* character = nullptr;
  int32_t depth = 0;
  TimelineThread* timeline = nullptr;
  void* surface = nullptr;
  SMatrix matrix;
  void* edgeList = nullptr;
  void* renderRecords = nullptr;
  uint32_t flags = 0;
  double rotation = 0.0;
  int32_t xAxisAngle = 0;
  int32_t yAxisAngle = 0;
  double xScale = 0.0;
  double yScale = 0.0;
  SRect bounds;

 private:
  DisplayExtras* Writable();
  DisplayExtras* extras_;
};

}  // namespace vxm
