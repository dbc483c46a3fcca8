// Table 1106 (vexil.geom.Transform): an object made for one clip that reads
// and changes its matrix and colour transform. It holds the clip weakly and
// finds it again on every access.
#include "builtins/clip/color_transform_value.h"
#include "builtins/language/geometry_makers.h"
#include "builtins/clip/movie_clip_transform.h"
#include "builtins/language/native_dispatchers.h"
#include "core/memory/gc_root.h"
#include "core/base/geometry.h"
#include "player/script_clips/geometry_readers.h"
#include "player/interpreter/native_call.h"
#include "core/base/matrix.h"
#include "core/script/object_ref.h"
#include "core/script/script_object.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "player/timeline/timeline_thread.h"
#include "render/raster/color_transform.h"

namespace vxm {

namespace {

// Gives script access to the matrix, colour transform and pixel bounds of one clip. Construct
// stores a TransformPeer with the clip's reference as native data. Each later access goes through
// TransformTarget, which resolves that reference to a display object or null, and TransformNatives
// then copies values out through the maker functions or writes new ones and invalidates the
// object. When the clip is gone, getters leave the result unset and setters do nothing.
enum TransformMethod {
  kConstructor = 0,
  kGetMatrix = 101, kSetMatrix = 102,
  kGetConcatenatedMatrix = 103, kSetConcatenatedMatrix = 104,
  kGetColorTransform = 105, kSetColorTransform = 106,
  kGetConcatenatedColorTransform = 107, kSetConcatenatedColorTransform = 108,
  kGetPixelBounds = 109, kSetPixelBounds = 110,
};

// The native peer: the clip's weak reference, kept alive as a root range.
struct TransformPeer : GcRoot {
  explicit TransformPeer(GarbageCollector* gc, DisplayRef* r) : GcRoot(gc), ref(r) {}
  DisplayRef* ref;
};

// Set as finalizer only when a peer was stored, and deletes that peer together with its GcRoot
// base.
void FreePeer(ScriptObject*, uintptr_t data) { delete reinterpret_cast<TransformPeer*>(data); }

// Ends in one of three ways: a Transform with a peer, a Transform bound to no clip, or an
// undefined this value when the arguments do not fit or no reference can be had.
void Construct(NativeCall* call) {
  Player& player = *call->player;
  ScriptObject* self = call->thisValue.IsObject() ? call->thisValue.Object() : nullptr;
  ScriptObject* clipObject = nullptr;
  if (call->isConstruct && self != nullptr && call->argc == 1 && call->argv[0].IsClipRef()) {
    // Only a clip the running movie may reach: its placement is not another
    // domain's to read or change.
    clipObject = player.ClipRefObject(call->argv[0]);
    if (clipObject == nullptr) {
      // The object still becomes a Transform, but native data of 0 makes TransformTarget return
      // null, so each later access does nothing.
      self->SetNativeData(0);
      self->setClassCode(kClassTransform);
      return;
    }
  }
  DisplayRef* ref = clipObject != nullptr ? clipObject->GetDisplayRef(player) : nullptr;
  TransformPeer* peer = ref != nullptr ? new TransformPeer(player.collector(), ref) : nullptr;
  if (peer == nullptr) {
    // No object comes out of the constructor in this case, unlike the unreachable clip above.
    call->thisValue = ScriptValue::Undefined();
    return;
  }
  // The class code is set last, once the peer it vouches for is in place; TransformTarget casts
  // the native data on the strength of it.
  self->SetNativeData(reinterpret_cast<uintptr_t>(peer));
  self->SetFinalizer(&FreePeer);
  self->setClassCode(kClassTransform);
}

DisplayObject* TargetOf(NativeCall* call) { return TransformTarget(*call->player, call->thisValue); }

void SetMatrix(NativeCall* call, DisplayObject* object) {
  Player& player = *call->player;
  if (call->argc < 1) return;
  SMatrix m;
  // The matrix is read into a local first, so an argument that cannot be read leaves the clip as
  // it was.
  if (!ReadMatrixObject(player, call->argv[0], &m, player.Version8RulesApply())) return;
  // The order matters: the scale and rotation are derived from the matrix just stored, and the
  // redraw is requested once both agree.
  object->matrix = m;
  object->DeriveScaleAndRotation();
  object->Invalidate();
}

void SetColorTransform(NativeCall* call, DisplayObject* object) {
  SColorTransform t;
  // A missing or unsuitable argument returns before the clip is touched, as in SetMatrix.
  if (call->argc < 1 || !ValueToColorTransform(call->argv[0], &t)) return;
  object->SetColorTransform(t);
  object->Invalidate();
}

}  // namespace

// Also usable from outside this table: it accepts any value and returns null for one that is not a
// Transform, has no peer, or whose clip no longer resolves.
DisplayObject* TransformTarget(Player& player, ScriptValue value) {
  value = value.LookThrough();
  if (!value.IsObject()) return nullptr;
  ScriptObject* self = value.Object();
  // Both tests must precede the cast: the class code shows whose data it is, and 0 marks a
  // Transform without a clip.
  if (self->classCode() != kClassTransform || self->rare().nativeData == 0) return nullptr;
  auto* peer = reinterpret_cast<TransformPeer*>(self->rare().nativeData);
  // Resolved anew on each call, as the clip may have been removed since. The returned pointer is
  // for immediate use and should not be kept.
  ScriptObject* clipObject = peer->ref->Resolve(player, false);
  auto* clip = clipObject != nullptr ? static_cast<TimelineThread*>(clipObject->GetDisplayObject()) : nullptr;
  return clip != nullptr ? clip->displayObject : nullptr;
}

void TransformNatives(NativeCall* call) {
  // Handled before the target lookup, because an object under construction has no class code or
  // peer yet and would be turned away.
  if (call->methodIndex == kConstructor) {
    Construct(call);
    return;
  }
  DisplayObject* object = TargetOf(call);
  if (object == nullptr) return;
  // The makers may run script: what they need is copied out first.
  switch (call->methodIndex) {
    case kGetMatrix: {
      const SMatrix m = object->matrix;
      NewScriptMatrix(call, m);
      return;
    }
    case kSetMatrix: SetMatrix(call, object); return;
    case kGetConcatenatedMatrix: {
      SMatrix m;
      object->GetConcatenatedMatrix(&m);
      NewScriptMatrix(call, m);
      return;
    }
    case kGetColorTransform: {
      const SColorTransform t = object->extras().colorTransform;
      NewScriptColorTransform(call, t);
      return;
    }
    case kSetColorTransform: SetColorTransform(call, object); return;
    case kGetConcatenatedColorTransform: {
      SColorTransform t;
      object->GetConcatenatedColorTransform(&t);
      NewScriptColorTransform(call, t);
      return;
    }
    case kGetPixelBounds: {
      SRect r;
      object->GetPixelBounds(&r);
      // The rectangle is passed as corner and size, not as edges: xmin 10 and xmax 110 give x 10
      // and width 100.
      NewScriptRectangle(call, r.xmin, r.ymin, r.xmax - r.xmin, r.ymax - r.ymin);
      return;
    }
    default: return;  // the setters of the read-only properties
  }
}

}  // namespace vxm
