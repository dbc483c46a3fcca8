/*
 * Puts a script bitmap on a clip's display list and finds the bitmap a clip shows. Attaching
 * checks the arguments, wraps the bitmap in a new character, clears the target depth, places the
 * character there and then registers the placed object as a user of the bitmap. The lookup goes
 * the other way, from a clip reference through its display object to the character's bitmap.
 */
#include "builtins/bitmap/attached_bitmap.h"

#include <cstring>

#include "builtins/bitmap/bitmap_data_value.h"
#include "builtins/clip/movie_clip_natives.h"
#include "core/memory/mem_alloc.h"
#include "core/script/conversions.h"
#include "player/display/attached_bitmap.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/interpreter/native_call.h"
#include "player/movie/character.h"
#include "player/player.h"
#include "player/timeline/timeline_thread.h"
#include "render/bitmapdata/bitmap_data.h"

namespace vxm {
namespace {

// Lowercases the text in place, so "Always" and "ALWAYS" both give 1. Any text but "always" and
// "never", or no text at all, keeps mode 2, which is also what AttachBitmapToClip uses when the
// argument is absent.
int32_t PixelSnappingOf(NativeCall* call, ScriptValue value) {
  char* text = ValueToCString(*call->player, value);
  int32_t mode = 2;
  if (text != nullptr) {
    for (char* c = text; *c != 0; ++c)
      if (*c >= 'A' && *c <= 'Z') *c = char(*c - 'A' + 'a');
    if (std::strcmp(text, "always") == 0) mode = 1;
    else if (std::strcmp(text, "never") == 0) mode = 0;
  }
  MemFree(text);
  return mode;
}

}  // namespace

void AttachBitmapToClip(NativeCall* call, TimelineThread* clip) {
  if (clip == nullptr || clip->displayObject == nullptr || call->argc < 2) return;
  BitmapData* bitmap = BitmapDataFromValue(call, call->argv[0]);
  if (bitmap == nullptr || !bitmap->IsValid()) return;
  // The depth stays in 64 bits until its range is checked; the narrowing to int32_t below relies
  // on that check.
  const int64_t depth = InternalDepthOf(call, call->argv[1]);
  if (depth < 0 || depth >= kClipDepthLimit) return;
  const int32_t snapping = call->argc >= 3 ? PixelSnappingOf(call, call->argv[2].LookThrough()) : 2;
  const bool smoothing = call->argc >= 4 && ToBoolean(*call->player, call->argv[3].LookThrough());
  Character* character = NewAttachedBitmapCharacter(clip->movie, bitmap, snapping, smoothing);
  if (character == nullptr) return;
  DisplayObject* parent = clip->displayObject;
  PlaceRecord record;
  record.flags = kPlaceHasCharacter | kPlaceHasName | kPlaceByScript;
  record.character = character;
  record.depth = int32_t(depth);
  DisplayList& list = call->player->displayList();
  // What already stands at this depth has to go before the new object is placed there.
  list.RemoveAtDepth(parent, int32_t(depth));
  DisplayObject* placed = list.PlaceObject(parent, &record);
  if (placed == nullptr || placed->character != character) {
    if (placed == nullptr) delete character;
    return;
  }
  // The user is registered after placement because the placed object does not exist earlier.
  character->attachedSource->SetUser(placed);
  list.needsUpdate = true;
}

BitmapData* AttachedBitmapOfClipValue(NativeCall* call, ScriptValue value) {
  value = value.LookThrough();
  if (!value.IsClipRef()) return nullptr;
  TimelineThread* clip = ClipFromValue(call, value);  // resolved with the access check
  return clip != nullptr && clip->displayObject != nullptr ? AttachedBitmapOf(clip->displayObject->character) : nullptr;
}

}  // namespace vxm
