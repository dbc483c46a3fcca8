/*
 * Keeps, per thread, a small direct-mapped table of where variable names were found in scope.
 * After a full walk the remember step checks that the result can be repeated and stores the holder
 * and its entry. The find step hands them back only if the epoch and every part of the key still
 * match. Both pick the slot from the addresses of the name and the scope chain, so a new answer
 * simply overwrites whatever shared its slot.
 */
#include "core/interpreter/scope_lookup_cache.h"

#include <cstdint>

#include "core/interpreter/interpreter_state.h"
#include "core/name_lookup_epoch.h"
#include "core/object_ref.h"
#include "core/prop_entry.h"
#include "core/scope_link.h"
#include "core/script_object.h"
#include "player/action_queue.h"
#include "player/player_core.h"
#include "player/sprite.h"
#include "player/timeline_thread.h"

namespace vxm {

namespace {

// What the answer depends on besides the epoch.
struct ScopeKey {
  // The table is shared by every player on the thread, so the player itself has to be part of the
  // key.
  const ScriptRuntime* runtime = nullptr;
  const void* name = nullptr;
  const ScopeLink* chain = nullptr;
  const TimelineThread* clip = nullptr;
  const ScriptObject* own = nullptr;
  const SecurityContext* running = nullptr;
  int32_t depth = 0;
  uint32_t rules = 0;  // case rule, call without activation

};

struct ScopeAnswer {
  uint64_t epoch = 0;  // 0: empty
  ScopeKey key;
  // Holder and entry are bare pointers handed out again while the epoch matches, so a change that
  // moves or frees either one must also move the epoch.
  ScriptObject* holder = nullptr;
  PropEntry* entry = nullptr;
};

// Must stay a power of two, since the slot index is masked with kSlots - 1.
constexpr uint32_t kSlots = 64;
thread_local ScopeAnswer gAnswers[kSlots];

ScopeAnswer& SlotFor(const void* name, const ScopeLink* chain) {
  uintptr_t h = (reinterpret_cast<uintptr_t>(name) >> 3) ^ (reinterpret_cast<uintptr_t>(chain) >> 5);
  return gAnswers[h & (kSlots - 1)];
}

// Whether the cache may serve or keep answers now at all.
bool CacheUsable(const PlayerCore& player, ScriptValue name) {
  if (player.interpreter != nullptr && player.interpreter->fastPathsOff) return false;
  // Keys compare names by address, which is why only name-tagged values are accepted and not
  // ordinary strings.
  return player.runningIsCurrent() && !player.oldMovieMode && player.boundVariableCount == 0 && name.Tag() == kTagName;
}

uint32_t RulesOf(const PlayerCore& player, const ScriptContext* context) {
  // Bit 0 is the case rule and bit 1 the omitted activation, so a case-sensitive call without
  // activation gives 3.
  return (player.caseSensitive() ? 1u : 0u) | (context->activationOmitted != 0 ? 2u : 0u);
}

// The key of a lookup that may use the cache at all.
bool MakeKey(PlayerCore& player, TimelineThread* clip, ScriptValue name, ScopeKey* key) {
  if (!CacheUsable(player, name)) return false;
  if (clip == nullptr) clip = static_cast<TimelineThread*>(player.levelZero());
  ScriptContext* context = player.displayList().contextTop;
  if (clip == nullptr || context == nullptr || context->scopeChain == nullptr) return false;
  key->runtime = &player;
  key->name = name.GetPointer();
  key->chain = context->scopeChain;
  key->clip = clip;
  key->own = clip->scriptObject;
  key->running = player.currentContext;
  key->depth = clip->depth;
  key->rules = RulesOf(player, context);
  return true;
}

// A scope object whose answer cannot change while the epoch stands.
bool StableScopeObject(PlayerCore& player, const ScriptObject* object) {
  // Objects of another security context, with a super link or with a bound variable name are
  // refused, since their answer may depend on more than the key and the epoch.
  return object != nullptr && object->securityContext() == player.currentContext &&
         object->superLink().word == kUndefinedWord && !object->rare().variableName.IsName();
}

}  // namespace

bool FindCachedScopeVariable(PlayerCore& player, TimelineThread* clip, ScriptValue name, ScriptObject** holder,
                             PropEntry** entry) {
  if (!CacheUsable(player, name)) return false;
  const ScriptContext* context = player.displayList().contextTop;
  if (context == nullptr) return false;
  // The cheap parts of the key first; an empty slot has epoch 0.
  const ScopeAnswer& answer = SlotFor(name.GetPointer(), context->scopeChain);
  const ScopeKey& key = answer.key;
  if (answer.epoch != NameLookupEpoch() || key.name != name.GetPointer() || key.chain != context->scopeChain ||
      key.runtime != &player || key.running != player.currentContext) {
    return false;
  }
  if (clip == nullptr) clip = static_cast<TimelineThread*>(player.levelZero());
  // Comparing the clip first also covers a missing level 0: MakeKey never stores a null clip, so a
  // null one fails here before it is dereferenced.
  if (key.clip != clip || key.own != clip->scriptObject || key.depth != clip->depth ||
      key.rules != RulesOf(player, context)) {
    return false;
  }
  *holder = answer.holder;
  *entry = answer.entry;
  return true;
}

void RememberScopeVariable(PlayerCore& player, TimelineThread* clip, ScriptValue name, ScriptObject* const* objects,
                           int count, int found) {
  ScopeKey key;
  // A walk that found nothing passes a negative index and leaves the table alone; misses are not
  // cached.
  if (found < 0 || found >= count || !MakeKey(player, clip, name, &key)) return;
  // Every object up to the holder came live from its link (or is the clip's
  // own object put in for the timeline entry).
  const ScopeLink* link = key.chain;
  // Links and objects are walked in step, so objects[i] must still be in the order GetScopeObjects
  // produced.
  for (int i = 0; i <= found; ++i, link = link->next()) {
    if (link == nullptr) return;
    const ObjectRef* ref = link->objectRef();
    const ScriptObject* object = objects[i];
    if (!StableScopeObject(player, object)) return;
    // The clip's own object is exempt because it may have been put in place of what the link
    // refers to.
    if (object != key.own && (ref == nullptr || ref->target() != object)) return;
    // These tests apply only to objects passed over before the holder. With found at 2, entries 0
    // and 1 must not be display objects or be able to answer through a prototype or resolve hook;
    // the holder's own entry is found before either matters.
    if (i < found && (object->GetDisplayObject() != nullptr ||
                      (object->flags() & (kObjectMayHaveProto | kObjectMayHaveResolve)) != 0)) {
      return;
    }
  }
  ScriptObject* holder = objects[found];
  PropEntry* entry = player.caseSensitive() ? holder->FindSlotCached(name) : holder->FindSlot(player, name, false);
  // An entry with a record is left to the full lookup.
  if (entry == nullptr || entry->HasRecord()) return;
  ScopeAnswer& answer = SlotFor(key.name, key.chain);
  answer.epoch = NameLookupEpoch();
  answer.key = key;
  answer.holder = holder;
  answer.entry = entry;
}

}  // namespace vxm
