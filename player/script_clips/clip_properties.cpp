/*
 * Reads and writes clip properties by index and builds the text of target paths. A read answers
 * frames, names, paths and player settings here and leaves the remaining indexes to
 * GetGeometricClipProperty. A script's write first passes the domain check, then the properties
 * that need the value itself are handled, and the others go on as a number to
 * SetClipNumericProperty. Target paths are kept on the clip, one per separator form, so a rename
 * has to drop them for the clip and everything below it.
 */
#include "player/script_clips/clip_properties.h"

#include <cmath>
#include <cstring>

#include "core/script/conversions.h"
#include "core/base/cstring_utils.h"
#include "player/script_clips/clip_geometry.h"
#include "player/interpreter/player_settings.h"
#include "core/memory/mem_alloc.h"
#include "core/script/name_paths.h"
#include "core/script/script_object.h"
#include "core/script/script_string.h"
#include "core/base/string_buffer.h"
#include "player/timeline/action_queue.h"
#include "player/movie/character.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player_core.h"
#include "player/movie/sprite.h"
#include "player/text_services.h"

namespace vxm {

namespace {

// The depth whose clip is written as "_global" in a path instead of "_levelN".
constexpr int32_t kGlobalLevel = 15999;
constexpr int kMaxPathRecords = 256;

// A movie is itself a timeline, so a clip is the root when its movie pointer leads back to it.
bool IsRootClip(const TimelineThread* clip) {
  return clip->movie != nullptr && static_cast<const TimelineThread*>(clip->movie) == clip;
}

int ClipVersion(const TimelineThread* clip) { return clip->GetVersion(); }

// Text fields and buttons have no frames of their own.
bool HasNoTimeline(const TimelineThread* clip) {
  const ScriptObject* o = clip->scriptObject;
  return o != nullptr && (o->classCode() == kClassTextField || o->classCode() == kClassButton);
}

void SetText(PlayerCore& player, ScriptValue* out, const char* text, int version) {
  out->SetStringCopy(player, text != nullptr ? text : "", version);
}

// The path is built afresh for movies of version 8, and for older movies
// inside a version-8 parent (found up to the stage root or the first
// unloading ancestor).
bool TargetWithoutCache(const TimelineThread* clip) {
  if (ClipVersion(clip) >= 8) return true;
  for (const DisplayObject* o = clip->displayObject; o != nullptr; o = o->parent) {
    // The topmost record ends the walk before its version is looked at.
    if (o->parent == nullptr) break;
    const TimelineThread* t = o->timeline;
    if (t != nullptr && (t->flags & kTlUnloaded) != 0) break;
    if (o->GetMovieVersion() >= 8) return true;
  }
  return false;
}

int32_t FramesLoaded(const TimelineThread* clip) {
  // A clip inside a movie reports all its frames as loaded. The root's count is held between 0 and
  // frameCount: with 10 frames, -1 gives 0 and 12 gives 10.
  if (!IsRootClip(clip)) return clip->frameCount;
  int32_t loaded = clip->movie->framesLoaded < 0 ? 0 : clip->movie->framesLoaded;
  return loaded < clip->frameCount ? loaded : clip->frameCount;
}

// The player's focus-rectangle setting and a clip's own one (-1 = none).
void ReadFocusRect(PlayerCore& player, TimelineThread* clip, ScriptValue* out) {
  bool global = PlayerFocusRectEnabled(player);
  // Below version 6 scripts get the number 1 or 0, later ones a boolean. The root has no setting
  // of its own here and shows the player's.
  if (ClipVersion(clip) < 6) {
    out->SetInt(player, global ? 1 : 0);
    return;
  }
  if (IsRootClip(clip)) {
    out->SetBool(global);
    return;
  }
  uint8_t mode = clip->displayObject->extras().focusRectMode;
  // 255 means the clip has no setting of its own, which scripts see as null.
  if (mode == 255) {
    *out = ScriptValue::Null();
  } else {
    out->SetBool(mode != 0);
  }
}

void Rename(PlayerCore& player, TimelineThread* clip, ScriptValue value) {
  ScriptValue name = ValueToName(player, value);
  // Running contexts let go of the clip before the new name is checked, so this happens even when
  // the name is then refused.
  for (ScriptContext* c = player.displayList().contextTop; c != nullptr; c = c->previous) {
    if (c->thisClip == clip) c->thisClip = nullptr;
  }
  if (value.IsUndefined() || !name.IsName()) return;
  DisplayObject* o = clip->displayObject;
  o->name.AssignField(player.collector(), o, name);
  // The kept paths still spell the old name, so they go before the text variables are bound again.
  DropClipPathsAndBindings(player, o);
  InstalledTextServices().rebindTextVariables(o);
}

}  // namespace

bool GetClipProperty(PlayerCore& player, TimelineThread* clip, int index, ScriptValue* out) {
  *out = ScriptValue::Undefined();
  if (clip == nullptr || clip->movie == nullptr || clip->displayObject == nullptr) return false;
  if (index < 0 || index >= kClipPropertyCount) return false;
  DisplayObject* o = clip->displayObject;
  int version = ClipVersion(clip);
  switch (index) {
    case kClipCurrentFrame:
    case kClipTotalFrames:
    case kClipFramesLoaded:
    case kClipDropTarget:
      // The property is known but has no value here: out stays undefined, yet the result is true.
      if (HasNoTimeline(clip)) return true;
      break;
    default:
      break;
  }
  switch (index) {
    case kClipCurrentFrame:
      // Frames count from 0 inside and from 1 in scripts: currentFrame 0 reads as 1.
      out->SetInt(player, clip->currentFrame + 1);
      return true;
    case kClipTotalFrames:
      out->SetInt(player, clip->frameCount);
      return true;
    case kClipFramesLoaded:
      out->SetInt(player, FramesLoaded(clip));
      return true;
    case kClipTarget: {
      StringBuffer path;
      GetTargetPath(player, &path, clip, '/', TargetWithoutCache(clip));
      SetText(player, out, path.Data(), version);
      return true;
    }
    case kClipName:
      *out = o->name.IsName() ? o->name : player.emptyName();
      return true;
    case kClipDropTarget:
      SetText(player, out, o->extras().dropTargetPath, version);
      return true;
    case kClipUrl:
      SetText(player, out, clip->movie->url, version);
      return true;
    case kClipHighQuality: {
      int32_t quality = 0;
      bool best = false;
      PlayerQuality(player, &quality, &best);
      // The best flag wins over the level: best gives 2, level 2 without it gives 1, anything else
      // 0.
      out->SetInt(player, best ? 2 : quality == 2 ? 1 : 0);
      return true;
    }
    case kClipFocusRect:
      ReadFocusRect(player, clip, out);
      return true;
    case kClipSoundBufTime:
      out->SetInt(player, PlayerSoundBufferTime(player));
      return true;
    case kClipQuality: {
      int32_t quality = 0;
      bool best = false;
      PlayerQuality(player, &quality, &best);
      SetText(player, out, GetQualityName(quality, best), version);
      return true;
    }
    default:
      return GetGeometricClipProperty(player, o, index, out);
  }
}

void SetClipPropertyFromValue(PlayerCore& player, TimelineThread* clip, int index, ScriptValue value) {
  if (clip == nullptr || clip->movie == nullptr || clip->displayObject == nullptr) return;
  const SecurityContext& security = clip->movie->security;
  // With exact domains, a running script may write only from the movie's own context, compared by
  // address. A write with no script running passes.
  if (security.exactDomains && player.RunningContext() != nullptr && player.RunningContext() != &security) return;
  value = value.LookThrough();
  switch (index) {
    case kClipTarget:
    case kClipDropTarget:
    case kClipUrl:
      return;
    case kClipName:
      Rename(player, clip, value);
      return;
    case kClipFocusRect:
      // Undefined or null takes the clip's own setting away. For the root and for versions below 6
      // the write goes on as a number instead.
      if (ClipVersion(clip) >= 6 && !IsRootClip(clip)) {
        DisplayObject* o = clip->displayObject;
        if (value.IsUndefined() || value.IsNull()) {
          o->SetFocusRectMode(255);
        } else {
          o->SetFocusRectMode(ToBoolean(player, value) ? 1 : 0);
        }
        return;
      }
      break;
    case kClipQuality: {
      char* text = ValueToCString(player, value);
      if (text != nullptr) SetPlayerQualityByName(player, text);
      MemFree(text);
      return;
    }
    default:
      break;
  }
  double number = ToNumber(player, value);
  // A value that does not convert to a number leaves the property as it was.
  if (std::isnan(number)) return;
  SetClipNumericProperty(player, clip, index, number);
}

void SetClipNumericProperty(PlayerCore& player, TimelineThread* clip, int index, double number) {
  // Tested again because callers can come here directly, without SetClipPropertyFromValue.
  if (clip == nullptr || clip->movie == nullptr || clip->displayObject == nullptr || std::isnan(number)) return;
  if (index < 0 || index >= kClipPropertyCount) return;
  SetClipPropertyByIndex(player, clip, index, number);
}

bool GetTargetPath(PlayerCore& player, StringBuffer* out, TimelineThread* clip, char separator,
                   bool noCache) {
  out->SetText("");
  if (clip == nullptr) return false;
  const bool slash = separator == '/';
  const char sep[2] = {separator, 0};
  const DisplayObject* record = clip->displayObject;
  // Without a display record there are no parents to follow, so the depth alone makes the path,
  // and it is not kept.
  if (record == nullptr) {
    if (slash && clip->depth == 0) {
      out->AppendText("/");
    } else if (clip->depth == kGlobalLevel) {
      out->AppendText("_global");
    } else {
      out->AppendText("_level");
      out->AppendInt(clip->depth, 10);
    }
    return true;
  }
  // Slot 0 keeps the slash form and slot 1 the dot form, so that neither is returned for the
  // other.
  char** cached = &clip->cachedTargetPaths[slash ? 0 : 1];
  if (!noCache && *cached != nullptr) {
    out->SetText(*cached);
    return out->Length() != 0;
  }
  // Records from the clip up to its movie's own display record.
  const DisplayObject* chain[kMaxPathRecords];
  int n = 0;
  const DisplayObject* top = record;
  for (const DisplayObject* o = record; o != nullptr && n < kMaxPathRecords; o = o->parent) {
    // Set before the breaks, so top also names a record that ends the walk without joining the
    // chain.
    top = o;
    if (o->kind() == kCharRootDisplay) break;
    // An unloaded ancestor ends an uncached path. It is not a root display, so no level prefix is
    // written.
    if (noCache && o->timeline != nullptr && (o->timeline->flags & kTlUnloaded) != 0) break;
    chain[n++] = o;
  }
  const DisplayList& list = player.displayList();
  // Level 0 has no prefix in slash form, so the names start the path: b inside a gives "/a/b", but
  // "_level0.a.b" with dots. On level 2 the slash form is "_level2/a/b".
  if (top->kind() == kCharRootDisplay && top->parent == list.root) {
    if (top->depth == kGlobalLevel) {
      out->AppendText("_global");
    } else if (!(slash && top->depth == 0)) {
      out->AppendText("_level");
      out->AppendInt(top->depth, 10);
    }
  }
  // The chain runs from the clip upwards, so it is read backwards to put the outermost name first.
  for (int i = n - 1; i >= 0; --i) {
    out->AppendText(sep);
    ScriptValue name = chain[i]->name;
    char* text = name.IsStringOrName() ? name.String()->ToNarrowCopy() : nullptr;
    // A record without a name shows as "?"; a name whose copy failed adds nothing after its
    // separator.
    out->AppendText(text != nullptr ? text : (name.IsStringOrName() ? "" : "?"));
    MemFree(text);
  }
  // Reached with nothing written, for example by the level 0 clip itself in slash form, which
  // becomes "/".
  if (out->Length() == 0) out->AppendText(slash ? "/" : "_root");
  // An uncached build leaves a path kept earlier untouched.
  if (!noCache && out->HasStorage()) {
    MemFree(*cached);
    *cached = StrDup(out->Data());
  }
  return out->Length() != 0;
}

void DropCachedTargetPaths(TimelineThread* clip) {
  for (char*& path : clip->cachedTargetPaths) {
    MemFree(path);
    // GetTargetPath takes a non-null slot as valid text, so a freed one must be nulled.
    path = nullptr;
  }
}

}  // namespace vxm
