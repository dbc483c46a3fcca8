/*
 * Turns the two URL instructions into UrlRequest records and puts them on the player's queue;
 * nothing is loaded here. One handler reads URL and window from the instruction, the other pops
 * them from the stack and can send a clip's variables along through MakeScriptUrlRequest. Both
 * rewrite the window text of a print URL into a clip path before they attach the security context.
 * A request belongs to its handler until Enqueue takes it, so a handler that drops one frees it.
 */
#include "player/actions/url_actions.h"

#include <cstring>

#include "core/script/conversions.h"
#include "core/base/cstring_utils.h"
#include "player/interpreter/action_context.h"
#include "player/script_clips/clip_properties.h"
#include "player/interpreter/popped_value.h"
#include "player/script_clips/target_paths.h"
#include "player/actions/url_requests.h"
#include "core/memory/mem_alloc.h"
#include "core/script/name_paths.h"
#include "core/base/string_buffer.h"
#include "player/timeline/action_queue.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "player/movie/sprite.h"

namespace vxm {

namespace {

constexpr uint8_t kLoadIntoTarget = 0x40;
constexpr uint8_t kLoadVariables = 0x80;

// The clip a window text names from the target (the target itself for "").
TimelineThread* ResolveWindowClip(PlayerCore& player, TimelineThread* target, const char* text, int mode) {
  // An empty text gives the target back even when that is null; any other text needs a target to
  // start from.
  if (text[0] == 0) return target;
  return target != nullptr ? FindTargetClip(player, target, text, mode) : nullptr;
}

bool IsPrintUrl(const char* url) { return UrlHasPrefix(url, "Print:") || UrlHasPrefix(url, "PrintAsBitmap:"); }

// A print request names its clip by the window text: it becomes the clip's
// slash path.
void ResolvePrintWindow(Player& player, TimelineThread* target, char** window) {
  // The old text is freed only once its replacement exists, so an unknown clip, a failed path or a
  // lack of memory leaves the window as it was.
  TimelineThread* clip = ResolveWindowClip(player, target, *window, 0);
  if (clip == nullptr) return;
  StringBuffer path;
  if (!GetTargetPath(player, &path, clip, '/', false)) return;
  char* text = StrDup(path.Data());
  if (text == nullptr) return;
  MemFree(*window);
  *window = text;
}

// The running context answers for the request; effectiveContext is used only when none is running.
const SecurityContext* IssuingContext(ActionContext& cx) {
  return cx.player.RunningContext() != nullptr ? cx.player.RunningContext() : cx.player.effectiveContext;
}

bool InVersion8Movie(const TimelineThread* clip) { return clip != nullptr && clip->GetVersion() >= 8; }

// The flag counts only from version 8 on, but either the clip's own version or that of its direct
// parent is enough: a version 6 clip inside a version 8 parent still honours it.
bool LockRootInForce(const TimelineThread* target) {
  if (target == nullptr || target->displayObject == nullptr) return false;
  const DisplayObject* o = target->displayObject;
  const DisplayObject* parent = o->parent;
  bool v8 = InVersion8Movie(target) ||
            (parent != nullptr && parent->timeline != nullptr && InVersion8Movie(parent->timeline));
  return v8 && (o->flags & kObjLockRoot) != 0;
}

}  // namespace

// Flag 0x40 survives only when the result is a clip path: flags 0xC0 become 0x80 once the target
// proves to be a level. The old text is freed whenever a new one or null comes back, so the caller
// must go on with the returned pointer alone.
char* NormalizeLoadTarget(PlayerCore& core, char* text, TimelineThread* target, uint8_t* flags) {
  if (flags == nullptr || text == nullptr) return text;
  Player* player = core.AsPlayer();
  if (player == nullptr) return text;
  bool lockRoot = LockRootInForce(target);
  TimelineThread* clip = ResolveWindowClip(core, target, text, 0);
  if (ParseLevelPrefix(text, false, core.caseSensitive()) >= 0) {
    *flags = static_cast<uint8_t>(*flags & ~kLoadIntoTarget);
    return text;
  }
  StringBuffer path;
  // With the root locked, "/" skips this branch and is treated like any other path, so it goes to
  // the clip it resolves to.
  if (std::strcmp(text, "/") == 0 && !lockRoot) {
    *flags = static_cast<uint8_t>(*flags & ~kLoadIntoTarget);
    // A clip that is its own movie at a depth above 0 keeps its own path for "/"; in the other
    // cases, an unresolved clip included, the target is _level0.
    if (clip != nullptr && clip->displayObject != nullptr && clip->depth > 0 && clip == clip->movie) {
      GetTargetPath(core, &path, clip, '/', false);
    } else {
      path.SetText("_level0");
    }
  } else {
    if (clip == nullptr) {
      MemFree(text);
      return nullptr;
    }
    GetTargetPath(core, &path, clip, '/', false);
    // The rewrite must come before the level test: a bare "/" becomes a level name there and so
    // loses flag 0x40.
    if (std::strcmp(path.Data(), "/") == 0) path.SetText("_level0");
    if (ParseLevelPrefix(path.Data(), false, core.caseSensitive()) >= 0) {
      *flags = static_cast<uint8_t>(*flags & ~kLoadIntoTarget);
    }
  }
  char* result = StrDup(path.Data());
  MemFree(text);
  return result;
}

void OpOpenUrlHandler(ActionContext& cx) {
  OperandReader operands = cx.Operands();
  const char* url = operands.String();
  const char* window = operands.String();
  if (url == nullptr || window == nullptr) return cx.EndBlock();
  UrlRequest* request = NewUrlRequest(url, window);
  if (request == nullptr) return;
  if (IsPrintUrl(request->url)) ResolvePrintWindow(cx.player, cx.target, &request->window);
  request->security = IssuingContext(cx);
  // This handler does not go through MakeScriptUrlRequest, so it makes the local-file cut itself.
  if (request->security != nullptr && request->security->sandboxType == kSandboxLocalWithFile &&
      !CutLocalFileUrl(request->url)) {
    FreeUrlRequest(request);
    return;
  }
  if (UrlRequestQueue* queue = GetUrlRequestQueue(cx.player)) {
    queue->Enqueue(request);
  } else {
    FreeUrlRequest(request);
  }
}

void OpOpenUrlFromStackHandler(ActionContext& cx) {
  OperandReader operands = cx.Operands();
  uint8_t flags = operands.U8();
  if (operands.overrun()) return cx.EndBlock();
  // The window lies on top of the URL, so it has to be popped first.
  PoppedValue windowValue(cx.stack);
  PoppedValue urlValue(cx.stack);
  char* window = ValueToCString(cx.player, *windowValue);
  char* url = ValueToCString(cx.player, *urlValue);
  if (window == nullptr || url == nullptr) {
    MemFree(window);
    MemFree(url);
    return;
  }
  if (IsPrintUrl(url)) ResolvePrintWindow(cx.player, cx.target, &window);
  if ((flags & kLoadIntoTarget) != 0) {
    // The override holds only while the load target is resolved. It is put back before the null
    // exit below, so later lookups see the earlier setting.
    bool saved = cx.player.lockRootOverride;
    cx.player.lockRootOverride = PathOverridesLockRoot(cx.player, cx.record != nullptr ? cx.record->target : cx.target,
                                                       cx.version);
    window = NormalizeLoadTarget(cx.player, window, cx.target, &flags);
    cx.player.lockRootOverride = saved;
    // NormalizeLoadTarget has already freed the window text here; only the URL is left to free.
    if (window == nullptr) {
      MemFree(url);
      return;
    }
  }
  const SecurityContext* security = IssuingContext(cx);
  // Variables are not loaded into a clip whose object the running context cannot reach. An empty
  // window skips the test, since it would name the target itself.
  if ((flags & kLoadVariables) != 0 && window[0] != 0) {
    TimelineThread* clip = ResolveWindowClip(cx.player, cx.target, window, 2);
    if (clip != nullptr && clip->scriptObject != nullptr && !cx.player.CanReach(clip->scriptObject, 1)) {
      MemFree(window);
      MemFree(url);
      return;
    }
  }
  // The variables sent come from the instruction's target, not from the clip that the window
  // names.
  ScriptObject* variables = cx.target != nullptr ? cx.target->scriptObject : nullptr;
  int version = cx.target != nullptr ? cx.target->GetVersion() : cx.version;
  UrlRequest* request = MakeScriptUrlRequest(cx.player, url, window, flags, variables, version, security, false);
  MemFree(window);
  MemFree(url);
  if (request == nullptr) return;
  if (UrlRequestQueue* queue = GetUrlRequestQueue(cx.player)) {
    queue->Enqueue(request);
  } else {
    FreeUrlRequest(request);
  }
}

}  // namespace vxm
