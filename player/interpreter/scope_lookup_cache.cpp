#include "player/interpreter/scope_lookup_cache.h"

#include "player/interpreter/interpreter_state.h"
#include "core/script/name_lookup_epoch.h"
#include "core/script/object_ref.h"
#include "core/script/prop_entry.h"
#include "core/script/scope_link.h"
#include "core/script/script_object.h"
#include "core/script/script_string.h"
#include "player/timeline/action_queue.h"
#include "player/player_core.h"
#include "player/movie/sprite.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {

namespace {

// Whether the cache may serve or keep answers now at all.
bool CacheUsable(const PlayerCore& player, ScriptValue name) {
  if (player.interpreter != nullptr && player.interpreter->fastPathsOff) return false;
  return player.runningIsCurrent() && !player.oldMovieMode && player.boundVariableCount == 0 && name.Tag() == kTagName;
}

// A scope object whose answer cannot change while the epoch stands.
bool StableScopeObject(PlayerCore& player, const ScriptObject* object) {
  return object != nullptr && object->securityContext() == player.currentContext &&
         object->superLink().word == kUndefinedWord && !object->rare().variableName.IsName();
}

bool ClipCacheUsable(const PlayerCore& player, const ScopeLink* chain) {
  if (player.interpreter != nullptr && player.interpreter->fastPathsOff) return false;
  return chain != nullptr && player.runningIsCurrent();
}

// Whether the walk of FindClip that gave found (a clip) can give nothing
// else while the epoch and the running context stand: every link up to the
// clip holds a live object of the running context (which the walk takes
// without its path or an access test: only the object's death or a new
// context, both moving the epoch, change that), and the objects before it
// stand for no clip at all (what a script object stands for never changes
// while it lives). The clip's library test is made again on every use: a
// clip's depth may change.
bool WalkIsSettled(const PlayerCore& player, const ScopeLink* chain, const TimelineThread* found) {
  int n = 0;
  for (const ScopeLink* link = chain; link != nullptr && n <= kMaxScopeLinks; link = link->next(), ++n) {
    const ObjectRef* ref = link->objectRef();
    if (ref == nullptr) continue;  // a link without object stays so
    const ScriptObject* live = ref->target();
    if (live == nullptr || live->securityContext() != player.currentContext) return false;
    const void* clip = live->GetDisplayObject();
    if (clip != nullptr) return clip == found;
  }
  return false;
}

// Marks the objects that a settled walk to clip passed, and the chain.
void MarkWalkToClip(const ScopeLink* chain, const TimelineThread* clip) {
  chain->MarkKept();
  int n = 0;
  for (const ScopeLink* link = chain; link != nullptr && n <= kMaxScopeLinks; link = link->next(), ++n) {
    const ObjectRef* ref = link->objectRef();
    ScriptObject* live = ref != nullptr ? ref->target() : nullptr;
    if (live == nullptr) continue;
    live->SetFlag(kObjectInKeptAnswer);
    if (live->GetDisplayObject() == clip) return;
  }
}

// The object in front of the running scope chain, taken live from its link
// as the walk takes it, when it is a plain object of the running context
// whose own entries the walk reads at once (no super link, no text-variable
// name), in a context that has its activation (without one, the clip's own
// object may stand in for the first object); else null.
ScriptObject* ScopeHeadOf(PlayerCore& player, const ScriptContext* context) {
  if (context == nullptr || context->activationOmitted != 0 || context->scopeChain == nullptr) return nullptr;
  const ObjectRef* ref = context->scopeChain->objectRef();
  ScriptObject* head = ref != nullptr ? ref->target() : nullptr;
  return player.currentContext != nullptr && StableScopeObject(player, head) ? head : nullptr;
}

// Whether the walk passes head without a side effect when head lacks a
// name: no prototype to follow, no __resolve to call, no clip to ask.
bool PassesWithoutName(const ScriptObject* head) {
  return (head->flags() & (kObjectMayHaveProto | kObjectMayHaveResolve)) == 0 && head->GetDisplayObject() == nullptr;
}

// Keeps the answer of a walk along chain (as GetScopeObjects gave it for
// clip, in a context with or without its activation) that found name on
// objects[found], when it may be kept; the objects it passed and the chain
// are marked, so that their changes and deaths move the epoch.
void KeepScopeAnswer(PlayerCore& player, TimelineThread* clip, ScriptValue name, const ScopeLink* chain,
                     uint8_t activationOmitted, ScriptObject* const* objects, int found) {
  ScriptObject* own = clip->scriptObject;
  // Every object up to the holder came live from its link (or is the clip's
  // own object put in for the timeline entry).
  const ScopeLink* link = chain;
  for (int i = 0; i <= found; ++i, link = link->next()) {
    if (link == nullptr) return;
    const ObjectRef* ref = link->objectRef();
    const ScriptObject* object = objects[i];
    if (!StableScopeObject(player, object)) return;
    if (object != own && (ref == nullptr || ref->target() != object)) return;
    if (i < found && (object->GetDisplayObject() != nullptr ||
                      (object->flags() & (kObjectMayHaveProto | kObjectMayHaveResolve)) != 0)) {
      return;
    }
  }
  ScriptObject* holder = objects[found];
  PropEntry* entry = player.caseSensitive() ? holder->FindSlotCached(name) : holder->FindSlot(player, name, false);
  if (entry == nullptr || entry->HasRecord()) return;
  for (int i = 0; i <= found; ++i) objects[i]->SetFlag(kObjectInKeptAnswer);
  if (own != nullptr) own->SetFlag(kObjectInKeptAnswer);
  chain->MarkKept();
  ScopeAnswer& answer = ScopeAnswerSlotToKeep(name.word, chain);
  answer.epoch = NameLookupEpoch();
  answer.nameWord = name.word;
  answer.chain = chain;
  answer.running = player.currentContext;
  answer.own = own;
  answer.depth = clip->depth;
  answer.caseRule = static_cast<uint8_t>(player.caseSensitive());
  answer.activationOmitted = activationOmitted;
  answer.holder = holder;
  answer.entry = entry;
}

}  // namespace

ScopeAnswer& ScopeAnswerSlotToKeep(uintptr_t nameWord, const ScopeLink* chain) {
  ScopeAnswer* ways = ScopeAnswerWays(nameWord, chain);
  for (int way = 0; way < 2; ++way) {
    if (ways[way].nameWord == nameWord && ways[way].chain == chain) return ways[way];
  }
  ways[1] = ways[0];
  return ways[0];
}

void RememberScopeVariable(PlayerCore& player, TimelineThread* clip, ScriptValue name, ScriptObject* const* objects,
                           int count, int found) {
  if (found < 0 || found >= count || !CacheUsable(player, name)) return;
  if (clip == nullptr) clip = static_cast<TimelineThread*>(player.levelZero());
  const ScriptContext* context = player.displayList().contextTop;
  if (clip == nullptr || context == nullptr || context->scopeChain == nullptr) return;
  // Found past a first object that the walk passed without a side effect:
  // kept for the rest of the chain, as a call without its activation finds
  // it there (the same objects, the clip's own object standing in at the
  // same place), so that every call's new activation in front of a captured
  // chain finds it again.
  const ScopeLink* rest = context->scopeChain->next();
  if (found > 0 && context->kind != 0 && rest != nullptr && ScopeHeadOf(player, context) == objects[0] &&
      objects[0] != nullptr && PassesWithoutName(objects[0])) {
    KeepScopeAnswer(player, clip, name, rest, 1, objects + 1, found - 1);
    return;
  }
  KeepScopeAnswer(player, clip, name, context->scopeChain, context->activationOmitted, objects, found);
}

PropEntry* FindFromScopeHead(PlayerCore& player, TimelineThread* clip, ScriptValue name, ScriptObject** holder) {
  if (!CacheUsable(player, name)) return nullptr;
  // Calls only: in frame code the first object (the frame's own object in
  // front of the clip's) seldom holds the name, and the kept answers serve.
  const ScriptContext* context = player.displayList().contextTop;
  if (context == nullptr || context->kind == 0) return nullptr;
  ScriptObject* head = ScopeHeadOf(player, context);
  if (head == nullptr || name.String()->HasPathCharacters()) return nullptr;
  PropEntry* entry = player.caseSensitive() ? head->FindSlotCached(name) : head->FindSlot(player, name, false);
  if (entry != nullptr) {
    if (entry->HasRecord()) return nullptr;
    *holder = head;
    return entry;
  }
  if (clip == nullptr) clip = static_cast<TimelineThread*>(player.levelZero());
  const ScopeLink* rest = context->scopeChain->next();
  if (clip == nullptr || rest == nullptr || !PassesWithoutName(head)) return nullptr;
  const ScopeAnswer* answer = ProbeScopeAnswerOn(player, clip, name, rest, 1);
  if (answer == nullptr) return nullptr;
  *holder = answer->holder;
  return answer->entry;
}

TimelineThread* WalkChainForClip(PlayerCore& player, const ScopeLink* chain) {
  auto* clip = static_cast<TimelineThread*>(ScopeLink::FindClip(player, chain));
  if (clip != nullptr && ClipCacheUsable(player, chain) && WalkIsSettled(player, chain, clip)) {
    MarkWalkToClip(chain, clip);
    ClipAnswer& answer = ClipAnswerSlot(chain);
    answer.epoch = NameLookupEpoch();
    answer.chain = chain;
    answer.running = player.currentContext;
    answer.clip = clip;
    answer.depth = clip->depth;
  }
  return clip;
}

}  // namespace vxm
