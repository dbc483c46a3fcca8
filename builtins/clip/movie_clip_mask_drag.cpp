// setMask, startDrag and stopDrag.
#include "builtins/clip/movie_clip_natives.h"

#include "core/script/conversions.h"
#include "player/interpreter/native_call.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "player/timeline/timeline_thread.h"
#include "render/display/cached_bitmap.h"

namespace vxm {

namespace {

// A requested bitmap cache is rebuilt and redrawn on the next update.
void MarkCacheForRebuild(DisplayObject* object) {
  // Objects that did not ask for a cache are left alone. The surface is tested separately because
  // the request and the bitmap are two different things.
  if (!object->IsCacheRequested()) return;
  if (CachedBitmap* cache = object->extras().cacheSurface) cache->stateFlags |= kCacheRedraw;
}

// The object and its mask partner (either side of a pair) part.
void Unpair(DisplayObject* object) {
  if (object == nullptr) return;
  // Clears this side of the pair only, so callers have to call it for the partner too.
  object->SetExtrasLink(nullptr);
  object->flags &= ~uint32_t{kObjScriptMask};
  object->Invalidate();
}

// Undefined or null takes the mask away; any other value names the clip that becomes the mask.
// Apart from a call without arguments, the result is a boolean that tells whether the change was
// made.
void SetMask(NativeCall* call) {
  if (call->argc < 1) return;
  TimelineThread* clip = static_cast<TimelineThread*>(call->thisValue.GetDisplayObject(*call->player));
  DisplayObject* object = clip != nullptr ? clip->displayObject : nullptr;
  ScriptValue arg = call->argv[0].LookThrough();
  call->result.SetBool(false);
  if (arg.IsUndefined() || arg.IsNull()) {
    if (object == nullptr) return;
    MarkCacheForRebuild(object);
    // The partner is read before the object itself is unpaired, since that would drop the link to
    // it. Either clip of the pair can therefore undo the masking.
    if (DisplayObject* partner = object->extras().maskPartner) {
      Unpair(partner);
      MarkCacheForRebuild(partner);
    }
    Unpair(object);
    call->result.SetBool(true);
    return;
  }
  // Looked up from level 0, not from the clip.
  TimelineThread* maskClip = ClipFromPathText(call, arg, nullptr);
  DisplayObject* mask = maskClip != nullptr ? maskClip->displayObject : nullptr;
  // A clip cannot mask itself; existing pairs stay as they are when the call is refused here.
  if (object == nullptr || mask == nullptr || mask == object) return;
  MarkCacheForRebuild(object);
  // Old partners of both clips are released before the new links are made, or a third clip would
  // keep pointing at one of them. If the two were already a pair, the first call clears the
  // object's link and the second then gets null, which Unpair ignores.
  Unpair(mask->extras().maskPartner);
  Unpair(object->extras().maskPartner);
  mask->SetExtrasLink(object);
  // Both sides link to each other, so this flag alone tells the mask from the masked object. That
  // is why it is cleared on the other side below.
  mask->flags |= kObjScriptMask;
  mask->SetClipDepth(0);
  object->SetExtrasLink(mask);
  object->flags &= ~uint32_t{kObjScriptMask};
  object->SetClipDepth(0);
  mask->Invalidate();
  object->Invalidate();
  call->result.SetBool(true);
}

void StartDrag(NativeCall* call, Player& player) {
  TimelineThread* clip = ThisClip(call);
  if (clip == nullptr) return;
  const bool lockCenter = call->argc >= 1 && ToBoolean(player, call->argv[0]);
  // An undefined second argument means no limits, whatever follows it.
  const bool constrained = call->argc >= 2 && !call->argv[1].LookThrough().IsUndefined();
  int32_t edges[4] = {0, 0, 0, 0};
  if (constrained) {
    for (int i = 0; i < 4; ++i) {
      // Edges that are not given stay 0: startDrag(true, 10, 20) passes 10, 20, 0, 0.
      if (call->argc > i + 1) edges[i] = ValueToInt32(player, call->argv[i + 1]);
    }
  }
  player.StartDrag(clip, lockCenter, constrained, edges[0], edges[1], edges[2], edges[3]);
}

}  // namespace

void MovieClipMaskAndDragMethod(NativeCall* call, int index) {
  // Dragging needs the full Player, so both drag methods do nothing when this is null. Masks work
  // without it.
  Player* player = call->player->AsPlayer();
  switch (index) {
    case 11:
      SetMask(call);
      return;
    case 20:
      if (player != nullptr) StartDrag(call, *player);
      return;
    case 21:
      if (player != nullptr) player->StopDrag();
      return;
    default:
      return;
  }
}

}  // namespace vxm
