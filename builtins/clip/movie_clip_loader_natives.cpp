// Table 112 (MovieClipLoader): loadClip and unloadClip queue load requests
// for a target given as a clip, a path text or a level number; loadClip's
// request carries a listener record through which the loading code tells
// the loader (and every listener it broadcasts to) how the load goes.
// getProgress reads the bytes of a target's load.
#include <cstdio>
#include <string>

#include "builtins/clip/movie_clip_natives.h"
#include "builtins/language/native_dispatchers.h"
#include "core/base/cstring_utils.h"
#include "core/base/string_buffer.h"
#include "core/memory/mem_alloc.h"
#include "core/script/conversions.h"
#include "core/script/script_object.h"
#include "player/actions/url_actions.h"
#include "player/interpreter/global_object.h"
#include "player/interpreter/native_call.h"
#include "player/actions/url_requests.h"
#include "player/loading/clip_loader_record.h"
#include "player/loading/url_request_queue.h"
#include "player/movie/sprite.h"
#include "player/player.h"
#include "player/script_clips/clip_properties.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {

namespace {

// Turns script calls on a loader into queued URL requests and reports the progress of a target.
// The constructor stamps the object with a class code and gives it a listener list, and the other
// methods act only on objects with that stamp. loadClip and unloadClip reduce their target to a
// text with TargetText, build a request and queue it; true means the request was queued, not that
// the load has finished. getProgress reads the byte counts straight from the clip and uses no
// request.
enum MovieClipLoaderMethod { kConstructor = 0, kLoadClip = 100, kGetProgress = 101, kUnloadClip = 102 };

// TargetText starts with this bit set and passes the flags on only for a path text, so clip
// references and numbers keep it.
constexpr uint8_t kLoadIntoTarget = 0x40;

// Level 5 gives "_level5". Negative numbers are not filtered here, so -1 gives "_level-1".
std::string LevelPath(int32_t level) { return "_level" + std::to_string(level); }

// The request's target text for a target value and its load flags (0x40
// cleared for a level named by a path); false for an unusable target.
bool TargetText(NativeCall* call, ScriptValue target, std::string* out, uint8_t* flags) {
  Player& player = *call->player;
  target = target.LookThrough();
  *flags = kLoadIntoTarget;
  // A clip reference becomes its slash path, so the request names the place in the tree rather
  // than holding on to the clip.
  if (target.IsClipRef()) {
    auto* clip = static_cast<TimelineThread*>(target.GetDisplayObject(player));
    StringBuffer path;
    if (clip == nullptr || !GetTargetPath(player, &path, clip, '/', false)) return false;
    *out = path.Data();
    return true;
  }
  if (target.IsStringOrName()) {
    char* text = target.GetStringCopy(player);
    if (text == nullptr) text = StrDup("");
    char* normalized = NormalizeLoadTarget(player, text, call->target, flags);
    if (normalized == nullptr) return false;
    *out = normalized;
    MemFree(normalized);
    return true;
  }
  if (target.IsNumber()) {
    *out = LevelPath(ValueToInt32(player, target));
    return true;
  }
  return false;
}

// Each exit must release what it still owns: url on all paths, the record until it is attached to
// the request. False means that no load was queued.
bool LoadClip(NativeCall* call, ScriptObject* loader) {
  Player& player = *call->player;
  // The URL must already be a string or name; numbers and objects are refused without conversion.
  if (!call->argv[0].LookThrough().IsStringOrName()) return false;
  char* url = call->argv[0].LookThrough().GetStringCopy(player);
  if (url == nullptr) url = StrDup("");
  // This scheme is refused in any mix of upper and lower case.
  if (url == nullptr || StartsWithNoCase(url, "xsfunction:") != nullptr) {
    MemFree(url);
    return false;
  }
  std::string target;
  uint8_t flags = 0;
  ClipLoaderRecord* record = NewClipLoaderRecord(player, call->argv[1], loader);
  // The record is made before the target is checked, so a bad target has to delete it again.
  if (record == nullptr || !TargetText(call, call->argv[1], &target, &flags)) {
    DeleteClipLoaderRecord(record);
    MemFree(url);
    return false;
  }
  UrlRequest* request = NewUrlRequest(url, target.c_str());
  // Freed before the null test, so success and failure share this one release.
  MemFree(url);
  if (request == nullptr) {
    DeleteClipLoaderRecord(record);
    return false;
  }
  request->flags = flags;
  // Taken now, while the calling script's context is the current one, because the request is
  // handled from the queue.
  request->security = player.currentContext;
  // From here the record goes with the request and is no longer deleted in this function.
  SetUrlRequestLoader(request, record);
  return EnqueueUrlRequest(player, request);
}

// Works like LoadClip but attaches no listener record, so the request carries no loader to notify.
bool UnloadClip(NativeCall* call) {
  Player& player = *call->player;
  std::string target;
  uint8_t flags = 0;
  if (!TargetText(call, call->argv[0], &target, &flags)) return false;
  UrlRequest* request = NewUrlRequest("", target.c_str());
  if (request == nullptr) return false;
  request->flags = flags;
  request->security = player.currentContext;
  return EnqueueUrlRequest(player, request);
}

// A clip reference, path text or level number yields an object even if nothing is found there; any
// other kind of value leaves the result untouched.
void GetProgress(NativeCall* call) {
  Player& player = *call->player;
  const ScriptValue target = call->argv[0].LookThrough();
  TimelineThread* clip = nullptr;
  if (target.IsClipRef() || target.IsStringOrName()) {
    clip = ClipFromValue(call, target);
  } else if (target.IsNumber()) {
    clip = player.FindLevel(ValueToInt32(player, target));
  } else {
    return;
  }
  ScriptObject* progress = NewScriptObject(player, 2);
  if (progress == nullptr) return;
  // Set before the clip is tested, so an unknown target gives the script an object without the two
  // members.
  call->result.SetObject(player, progress);
  if (clip == nullptr || clip->movie == nullptr) return;
  // Negative counts become 0. Larger ones wrap to a signed 32-bit value: 3000000000 is reported as
  // -1294967296.
  auto known = [](double bytes) { return bytes < 0 ? 0.0 : double(int32_t(uint32_t(int64_t(bytes)))); };
  progress->PutNumberByName(player, "bytesLoaded", known(ClipBytesLoaded(clip)));
  progress->PutNumberByName(player, "bytesTotal", known(ClipBytesTotal(clip)));
}

}  // namespace

void MovieClipLoaderNatives(NativeCall* call) {
  Player& player = *call->player;
  ScriptObject* self = ToObject(player, call->thisValue.LookThrough());
  if (self == nullptr) return;
  if (call->methodIndex == kConstructor) {
    // Calling the constructor as a plain function does nothing.
    if (!call->isConstruct) return;
    // This stamp is what the other methods test, so it has to be set before the object can load
    // anything.
    self->setClassCode(kClassMovieClipLoader);
    ScriptObject* listeners = NewArrayObject(player, 1);
    if (listeners == nullptr) return;
    // The loader is its own first listener, which lets handlers defined directly on it be called
    // along with those of added listeners.
    listeners->AppendElement(player, ScriptValue::Tagged(self, kTagObject), 0);
    self->PutProperty(player, player.InternNarrow("_listeners", 8), ScriptValue::Tagged(listeners, kTagObject), 3);
    return;
  }
  if (self->classCode() != kClassMovieClipLoader) return;
  switch (call->methodIndex) {
    case kLoadClip:
      // LoadClip reads both arguments without checking, so the count is tested here. With fewer,
      // the result stays untouched.
      if (call->argc >= 2) call->result.SetBool(LoadClip(call, self));
      break;
    case kGetProgress:
      if (call->argc >= 1) GetProgress(call);
      break;
    case kUnloadClip:
      if (call->argc >= 1) call->result.SetBool(UnloadClip(call));
      break;
    default:
      break;
  }
}

}  // namespace vxm
