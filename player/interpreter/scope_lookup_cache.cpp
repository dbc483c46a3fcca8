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

}  // namespace

void RememberScopeVariable(PlayerCore& player, TimelineThread* clip, ScriptValue name, ScriptObject* const* objects,
                           int count, int found) {
  if (found < 0 || found >= count || !CacheUsable(player, name)) return;
  if (clip == nullptr) clip = static_cast<TimelineThread*>(player.levelZero());
  const ScriptContext* context = player.displayList().contextTop;
  if (clip == nullptr || context == nullptr || context->scopeChain == nullptr) return;
  ScriptObject* own = clip->scriptObject;
  // Every object up to the holder came live from its link (or is the clip's
  // own object put in for the timeline entry).
  const ScopeLink* link = context->scopeChain;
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
  ScopeAnswer& answer = ScopeAnswerSlot(name.word, context->scopeChain);
  answer.epoch = NameLookupEpoch();
  answer.nameWord = name.word;
  answer.chain = context->scopeChain;
  answer.running = player.currentContext;
  answer.own = own;
  answer.depth = clip->depth;
  answer.caseRule = static_cast<uint8_t>(player.caseSensitive());
  answer.activationOmitted = context->activationOmitted;
  answer.holder = holder;
  answer.entry = entry;
}

PropEntry* FindOnScopeHead(PlayerCore& player, ScriptValue name, ScriptObject** holder) {
  if (!CacheUsable(player, name)) return nullptr;
  const ScriptContext* context = player.displayList().contextTop;
  if (context == nullptr || context->activationOmitted != 0 || context->scopeChain == nullptr) return nullptr;
  const ObjectRef* ref = context->scopeChain->objectRef();
  ScriptObject* head = ref != nullptr ? ref->target() : nullptr;
  // Taken live from its link as the walk takes it; read as the walk's first
  // lookup reads an own entry of an object of the running context.
  if (head == nullptr || head->securityContext() != player.currentContext || player.currentContext == nullptr ||
      head->superLink().word != kUndefinedWord) {
    return nullptr;
  }
  if (name.String()->HasPathCharacters()) return nullptr;
  PropEntry* entry = player.caseSensitive() ? head->FindSlotCached(name) : head->FindSlot(player, name, false);
  if (entry == nullptr || entry->HasRecord()) return nullptr;
  *holder = head;
  return entry;
}

TimelineThread* WalkChainForClip(PlayerCore& player, const ScopeLink* chain) {
  auto* clip = static_cast<TimelineThread*>(ScopeLink::FindClip(player, chain));
  if (clip != nullptr && ClipCacheUsable(player, chain) && WalkIsSettled(player, chain, clip)) {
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
