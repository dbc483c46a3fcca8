/*
 * Resolves variable names against the scope of the running script. The chain of the top script
 * context is flattened into an array of objects, front first, and a lookup asks each in turn until
 * one answers. That array can differ from the chain itself, because the current target's object
 * may stand in for the timeline entry.
 */
#include "core/interpreter/scope_chain.h"

#include "core/interpreter/interpreter_state.h"
#include "core/member_lookup.h"
#include "core/scope_link.h"
#include "player/action_queue.h"
#include "player/player.h"
#include "player/sprite.h"
#include "player/timeline_thread.h"

namespace vxm {

namespace {
// The depth of the library holder clip, whose timeline entry is never replaced.
constexpr int32_t kLibraryHolderDepth = 15999;
}  // namespace

ScopeLink* GetScopeChain(Player& player) {
  ScriptContext* context = player.displayList().contextTop;
  return context != nullptr ? context->scopeChain : nullptr;
}

// The caller's array needs room for kMaxScopeLinks entries. With a chain of four, out[2] is the
// entry that the clip's own object may replace.
int GetScopeObjects(Player& player, TimelineThread* clip, ScriptObject** out) {
  if (clip == nullptr) clip = player.levelZero();
  ScriptObject* own = clip != nullptr ? clip->scriptObject : nullptr;
  if (player.oldMovieMode) {
    out[0] = own;
    return own != nullptr ? 1 : 0;
  }
  int n = 0;
  ScopeLink* chain = GetScopeChain(player);
  if (chain != nullptr) {
    for (ScopeLink* link = chain; link != nullptr && n < kMaxScopeLinks; link = link->next()) {
      // A link whose object is gone still takes its place as null, so positions keep matching the
      // links; readers must skip nulls.
      out[n++] = link->GetObject(player);
    }
    // A function running while another clip is the target sees that clip's
    // variables in place of its own timeline's.
    if (n >= 3 && out[n - 2] != own && own != nullptr && clip->depth != kLibraryHolderDepth) out[n - 2] = own;
    return n;
  }
  if (own != nullptr) out[n++] = own;
  return n;
}

int LookupScopeVariable(Player& player, ScriptValue name, ScriptValue* out, ScriptObject** foundOn) {
  InterpreterState* state = GetInterpreterState(player);
  ScriptObject* objects[kMaxScopeLinks];
  int n = GetScopeObjects(player, state != nullptr ? state->currentTarget : nullptr, objects);
  for (int i = 0; i < n; ++i) {
    ScriptObject* object = objects[i];
    if (object == nullptr) continue;
    // The first object that answers wins, so inner scopes hide outer ones of the same name.
    if (GetMemberForTarget(player, object, name, out, kLookupResolve, nullptr) == 1) {
      if (foundOn != nullptr) *foundOn = object;
      return 1;
    }
  }
  return 0;
}

}  // namespace vxm
