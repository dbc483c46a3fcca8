// What input sends to scripts: clip events through the clips' ClipActions,
// and listener calls through broadcastMessage on the built-in object of each
// security domain that a level belongs to.
#include "player/input/input_dispatch.h"

#include "player/interpreter/action_interpreter.h"
#include "player/interpreter/broadcast.h"
#include "player/interpreter/function_call.h"
#include "player/interpreter/interpreter_state.h"
#include "core/script/value_stack.h"
#include "player/interpreter/global_object.h"
#include "core/script/member_lookup.h"
#include "core/script/script_object.h"
#include "core/script/security_scope.h"
#include "player/timeline/clip_events.h"
#include "player/display/display_list.h"
#include "player/display/display_object.h"
#include "player/player.h"
#include "player/movie/sprite.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {
namespace {

// Carries input to scripts by two routes. Clip events go straight to a clip or, through the
// player, to all clips. Listener calls walk the loaded levels and call broadcastMessage once for
// each security domain found, on the object that `path` names in that domain's global object.
constexpr int kMaxListenerArguments = 8;

}  // namespace

int ClipEventIndex(uint32_t event) { return ClipEventToIndex(event); }

bool InputDispatchClipEvent(TimelineThread* clip, uint32_t event, int keyCode, bool labelFlag) {
  if (clip == nullptr) return false;
  // Only the low eight bits of the key code are passed on: 0x141 arrives as 0x41.
  return clip->DispatchClipEvent(event, uint8_t(keyCode), labelFlag);
}

void InputDispatchClipEventToAll(Player& player, uint32_t event, bool runNow) {
  player.DispatchClipEventToAll(event, runNow);
}

// Returns true when at least one domain's broadcast returned the boolean true; another kind of
// value does not count. The walk goes on after such an answer, so the remaining domains are still
// called.
bool InputBroadcastToListeners(Player& player, const char* path, const char* method, const ScriptValue* args,
                               int count, bool runNow) {
  (void)runNow;  // the broadcast runs its listeners nested, at once
  bool handled = false;
  const ScriptDomains::Domain* served[16] = {};
  int servedCount = 0;
  for (Sprite* level = player.firstLevel(); level != nullptr; level = level->nextLevel) {
    ScriptObject* clipObject = level->scriptObject;
    SecurityContext* context = clipObject != nullptr ? clipObject->GetSecurityOwner() : nullptr;
    if (context == nullptr || player.scriptDomains() == nullptr) continue;
    const ScriptDomains::Domain* domain = player.scriptDomains()->Find(context, false);
    if (domain == nullptr || domain->global == nullptr) continue;
    bool seen = false;
    // Levels of one domain share its global object, so a call for each level would reach the same
    // listeners more than once.
    for (int i = 0; i < servedCount; ++i) seen |= served[i] == domain;
    if (seen) continue;
    // The domain is noted before the lookups, so one that lacks the object is not searched again
    // for its next level.
    if (servedCount < 16) served[servedCount++] = domain;
    // The lookups and the call run under this level's security context until the pass ends.
    SecurityScope scope(player, context);
    ScriptValue owner = ScriptValue::Undefined();
    if (GetMemberByCName(player, domain->global, path, &owner, 0, nullptr) == 0 || !owner.IsObject()) continue;
    ScriptValue broadcast = ScriptValue::Undefined();
    if (GetMemberByCName(player, owner.Object(), "broadcastMessage", &broadcast, 0, nullptr) == 0) continue;
    broadcast = broadcast.LookThrough();
    if (!broadcast.IsObject()) continue;
    ScriptValue passed[kMaxListenerArguments + 1];
    // broadcastMessage expects the method name first and the arguments after it: with count = 2
    // three values are passed. Arguments beyond the eighth are dropped.
    passed[0] = player.InternCString(method);
    const int n = count < kMaxListenerArguments ? count : kMaxListenerArguments;
    for (int i = 0; i < n; ++i) passed[i + 1] = BroadcastArgument(player, args[i]);
    ScriptValue result;
    if (player.CallFunction(broadcast.Object(), owner.Object(), passed, n + 1, &result))
      handled |= result.TypeCode() == kTypeBool && result.BoolValue();
  }
  return handled;
}

}  // namespace vxm
