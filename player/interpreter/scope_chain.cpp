#include "player/interpreter/scope_chain.h"

#include "player/interpreter/interpreter_state.h"
#include "player/interpreter/named_slots.h"
#include "player/script_clips/target_paths.h"
#include "core/script/member_lookup.h"
#include "core/script/scope_link.h"
#include "player/timeline/action_queue.h"
#include "player/player_core.h"
#include "player/movie/sprite.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {

namespace {
// The depth of the library holder clip, whose timeline entry is never replaced.
constexpr int32_t kLibraryHolderDepth = 15999;
}  // namespace

ScopeLink* GetScopeChain(PlayerCore& player) {
  ScriptContext* context = player.displayList().contextTop;
  return context != nullptr ? context->scopeChain : nullptr;
}

namespace {

// GetScopeObjects; name: the plain name the objects are for, or undefined
// for any use of them.
int ScopeObjects(PlayerCore& player, TimelineThread* clip, ScriptValue name, ScriptObject** out) {
  if (clip == nullptr) clip = player.levelZero();
  ScriptObject* own = clip != nullptr ? clip->scriptObject : nullptr;
  if (player.oldMovieMode) {
    out[0] = own;
    return own != nullptr ? 1 : 0;
  }
  int n = 0;
  ScriptContext* context = player.displayList().contextTop;
  // A walk of the chain sees the activation: a call without it makes it now,
  // unless the walk is for a name the activation would not hold (it would
  // pass the activation without a side effect).
  if (context != nullptr && context->namedSlots != 0 &&
      (name.IsUndefined() || NamedSlotsMayHold(player, context, name))) {
    MaterializeNamedSlots(player, context);
  }
  ScopeLink* chain = context != nullptr ? context->scopeChain : nullptr;
  if (chain != nullptr) {
    for (ScopeLink* link = chain; link != nullptr && n < kMaxScopeLinks; link = link->next()) {
      out[n++] = link->GetObject(player);
    }
    // A function running while another clip is the target sees that clip's
    // variables in place of its own timeline's. A call that runs without its
    // (empty) activation counts it all the same.
    int counted = n + (context->activationOmitted != 0 ? 1 : 0);
    if (counted >= 3 && out[n - 2] != own && own != nullptr && clip->depth != kLibraryHolderDepth) out[n - 2] = own;
    return n;
  }
  if (own != nullptr) out[n++] = own;
  if (ScriptObject* global = player.RunningContext() != nullptr ? player.GetGlobalObject(true) : nullptr) {
    out[n++] = global;
  }
  return n;
}

}  // namespace

int GetScopeObjects(PlayerCore& player, TimelineThread* clip, ScriptObject** out) {
  return ScopeObjects(player, clip, ScriptValue::Undefined(), out);
}

int GetScopeObjectsForName(PlayerCore& player, TimelineThread* clip, ScriptValue name, ScriptObject** out) {
  return ScopeObjects(player, clip, name.Tag() == kTagName ? name : ScriptValue::Undefined(), out);
}

int WalkScopeForVariable(PlayerCore& player, ScriptValue name, ScriptValue* out, ScriptObject** foundOn) {
  InterpreterState* state = GetInterpreterState(player);
  ScriptObject* holder = nullptr;
  TimelineThread* target = state != nullptr ? state->currentTarget : nullptr;
  if (FindPathVariable(player, target, name, out, &holder, kLookupResolve) != 1) return 0;
  if (foundOn != nullptr) *foundOn = holder;
  return 1;
}

}  // namespace vxm
