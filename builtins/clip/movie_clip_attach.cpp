// New clips made by script: attachMovie, createEmptyMovieClip,
// duplicateMovieClip and removeMovieClip.
#include "builtins/clip/movie_clip_natives.h"

#include "core/script/conversions.h"
#include "player/interpreter/native_call.h"
#include "core/memory/mem_alloc.h"
#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/movie/empty_clip_character.h"
#include "player/player.h"
#include "player/movie/sprite.h"

namespace vxm {

namespace {

// Places, copies and removes clips on behalf of scripts. AttachOrCreateClip checks name and depth,
// picks an exported or an empty character and lets PlaceNewClip put it under the clip; copies go
// through DuplicateClipAtDepth to Sprite::DuplicateClip. Depths are held in 64 bits until they
// pass the limit check and only then narrowed to 32. A call that fails a check returns without
// placing anything.
constexpr int kMaxImportSteps = 16;
// removeMovieClip acts on script depths 0..1048575 only.
constexpr int32_t kRemovableDepthEnd = 1064960;

// The character exported under id through the clip's timeline; from
// version 6 import placeholders lead to what they stand for (none yet: null).
Character* ExportedCharacter(NativeCall* call, TimelineThread* clip, const char* id) {
  Character* c = clip->FindExport(id);
  // Below version 6 an import placeholder is returned as it is.
  if (c == nullptr || call->player->GetCurrentVersion() < 6) return c;
  // Follows placeholders that lead to other placeholders. The step limit ends a chain that loops:
  // after 16 steps, a character that is still a placeholder gives null.
  for (int steps = 0; c != nullptr && c->kind == kCharImport; ++steps) {
    if (steps >= kMaxImportSteps) return nullptr;
    c = c->imported;
  }
  return c;
}

// Steps shared by both modes: the record, the replacement at the depth and
// the result for scripts of version 6 and later.
void PlaceNewClip(NativeCall* call, TimelineThread* clip, Character* character, ScriptValue name, int32_t depth,
                  ScriptObject* initObject) {
  DisplayObject* parent = clip->displayObject;
  PlaceRecord record;
  record.flags = kPlaceHasCharacter | kPlaceHasName | kPlaceByScript;
  record.character = character;
  record.depth = depth;
  record.name = name;
  record.initObject = initObject;
  // The new clip takes over its parent's clip depth, but only a positive one.
  if (parent->extras().clipDepth > 0) {
    record.flags |= kPlaceHasClipDepth;
    record.clipDepth = parent->extras().clipDepth;
  }
  DisplayList& list = call->player->displayList();
  // Clears the depth before placing, so that the new clip takes the place of whatever was there.
  list.RemoveAtDepth(parent, depth);
  DisplayObject* placed = list.PlaceObject(parent, &record);
  // Scripts of versions 1 to 5 get no result although the clip is placed; a running version of 0
  // is treated like 6 and later.
  const int running = RunningScriptVersion(*call->player);
  if (placed != nullptr && (running == 0 || running >= 6)) SetTimelineResult(call, placed);
}

void DuplicateMovieClip(NativeCall* call, TimelineThread* clip) {
  if (call->argc < 1) return;
  PlayerCore& player = *call->player;
  ScriptValue name = ValueToName(player, call->argv[0]);
  // Kept in 64 bits because kScriptDepthOffset is added below: a depth of 2147483647 would
  // overflow 32 bits, while here it reaches the limit check intact and can be refused.
  int64_t depth = call->argc >= 2 ? int64_t{ValueToInt32(player, call->argv[1])} : 0;
  ScriptObject* initObject = call->argc >= 3 ? ToObject(player, call->argv[2]) : nullptr;
  if (!name.IsNameString()) return;
  DisplayObject* copy = DuplicateClipAtDepth(clip, name, depth + kScriptDepthOffset, initObject);
  const int running = RunningScriptVersion(player);
  if (copy != nullptr && (running == 0 || running >= 6)) SetTimelineResult(call, copy);
}

void RemoveMovieClip(NativeCall* call, TimelineThread* clip) {
  const int32_t depth = clip->displayObject->depth;
  // Clips below the script range or at its end and beyond are left alone without any sign to the
  // script.
  if (depth < kScriptDepthOffset || depth >= kRemovableDepthEnd) return;
  call->player->UnloadClip(clip, false);
}

}  // namespace

void AttachOrCreateClip(NativeCall* call, bool attach, TimelineThread* clip) {
  PlayerCore& player = *call->player;
  if (clip == nullptr || clip->displayObject == nullptr) return;
  if (!attach) {
    if (call->argc < 2) return;
    ScriptValue name = ValueToName(player, call->argv[0]);
    if (!name.IsNameString()) return;
    // Unlike attach mode, this mode tests only the upper limit, so a negative depth goes on to
    // PlaceNewClip.
    int64_t depth = InternalDepthOf(call, call->argv[1]);
    // Depths at the limit and above would wrap into negative depths.
    if (depth >= kClipDepthLimit) return;
    Character* empty = EmptyClipCharacter(clip->movie);
    if (empty == nullptr) return;
    PlaceNewClip(call, clip, empty, name, static_cast<int32_t>(depth), nullptr);
    return;
  }
  if (call->argc < 3) return;
  char* id = ValueToCString(player, call->argv[0]);
  ScriptValue name = ValueToName(player, call->argv[1]);
  int64_t depth = InternalDepthOf(call, call->argv[2]);
  const int running = RunningScriptVersion(player);
  // Negative depths are accepted only while a script of version 1 to 5 runs; 0 does not count as
  // an old version.
  const bool negativeAllowed = running != 0 && running < 6;
  Character* character = nullptr;
  if (id != nullptr && name.IsNameString() && depth < kClipDepthLimit && (depth >= 0 || negativeAllowed)) {
    character = ExportedCharacter(call, clip, id);
  }
  // Freed after the lookup that reads it and before the first return, so that failed calls release
  // it as well.
  MemFree(id);
  if (character == nullptr) return;
  // Converted only once a character is found; a missing fourth argument gives null.
  ScriptObject* initObject = call->argc >= 4 ? ToObject(player, call->argv[3]) : nullptr;
  PlaceNewClip(call, clip, character, name, static_cast<int32_t>(depth), initObject);
}

DisplayObject* DuplicateClipAtDepth(TimelineThread* clip, ScriptValue name, int64_t depth, ScriptObject* initObject) {
  if (clip == nullptr || clip->displayObject == nullptr) return nullptr;
  // Negative depths are refused here for all callers: a script depth low enough to stay below zero
  // after the offset makes no copy.
  if (depth < 0 || depth >= kClipDepthLimit) return nullptr;
  // A level or a movie loaded into a clip is the root of its movie.
  if (static_cast<TimelineThread*>(clip->movie) == clip) return nullptr;
  DisplayObject* parent = clip->displayObject->parent;
  // The copy is made in the parent's timeline, so a clip without one can't be duplicated.
  if (parent == nullptr || parent->timeline == nullptr) return nullptr;
  return Sprite::DuplicateClip(parent->timeline, clip, name, static_cast<int32_t>(depth), initObject);
}

void MovieClipCopyMethod(NativeCall* call, int index) {
  TimelineThread* clip = ThisClip(call);
  if (clip == nullptr) return;
  // Index 18 duplicates; any other index removes the clip, so the caller must pass only these two
  // methods here.
  if (index == 18) {
    DuplicateMovieClip(call, clip);
  } else {
    RemoveMovieClip(call, clip);
  }
}

}  // namespace vxm
