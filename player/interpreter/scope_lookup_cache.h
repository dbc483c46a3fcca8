// Where a plain variable name (no path) was last found along a clip's scope:
// the scope object that holds it and its entry. An answer is kept only when
// every object the walk passed is a plain object of the running context with
// no prototype, __resolve, super link or text-variable name, and the holder
// has the name as an own entry without attributes beyond the two basic ones;
// it holds while the name-lookup epoch stands and the scope is the same (the
// running context, its scope chain and call state, the clip, its object and
// depth, the case rule).
//
// Also the first clip of a captured scope chain (the clip a called function
// runs on), kept per chain while the epoch stands and the running context is
// the same, when the walk to it passed only live objects of that context.
#pragma once

#include <cstdint>

#include "player/interpreter/interpreter_state.h"
#include "player/interpreter/named_slots.h"
#include "core/script/name_lookup_epoch.h"
#include "core/script/script_value.h"
#include "player/timeline/action_queue.h"
#include "player/display/display_list.h"
#include "player/player_core.h"
#include "player/movie/sprite.h"
#include "player/timeline/timeline_thread.h"

namespace vxm {

class ScopeLink;
class ScriptObject;
struct PropEntry;
struct SecurityContext;

// One kept answer. The fields that a hit compares first come first. The
// table is shared by the players of a thread: a chain, a clip and a security
// context belong to one player, and a player's end moves the epoch, so the
// chain compare also settles whose answer it is.
struct ScopeAnswer {
  uint64_t epoch = 0;      // 0: empty
  uintptr_t nameWord = 0;  // the interned name, tag included
  const ScopeLink* chain = nullptr;
  const SecurityContext* running = nullptr;
  const ScriptObject* own = nullptr;  // the clip's object (which stands for one clip only)
  int32_t depth = 0;
  uint8_t caseRule = 0;           // names compare exactly
  uint8_t activationOmitted = 0;  // the running call has no activation
  ScriptObject* holder = nullptr;
  PropEntry* entry = nullptr;
};

constexpr uint32_t kScopeAnswerSlots = 64;
// Initial-exec: read without a call (see name_lookup_epoch.h).
[[gnu::tls_model("initial-exec")]] inline thread_local ScopeAnswer gScopeAnswers[kScopeAnswerSlots];

// The address of a thread-local slot, worked out once: without the empty
// asm the compiler works it out again for every field it reads.
template <class T>
inline T* PinnedSlot(T* slot) {
  asm("" : "+r"(slot));
  return slot;
}

// The set of a name on a chain. Names and links come from size classes
// whose low address bits repeat, so the bits are mixed by a multiply and the
// index taken from the top.
inline uint32_t ScopeAnswerSet(uintptr_t nameWord, const ScopeLink* chain) {
  uint64_t h = (uint64_t{nameWord} ^ (uint64_t{reinterpret_cast<uintptr_t>(chain)} << 7)) * 0x9E3779B97F4A7C15ull;
  return static_cast<uint32_t>(h >> 59);  // 32 sets
}
static_assert(kScopeAnswerSlots == 64, "ScopeAnswerSet gives one of 32 sets of two");

// A set holds two answers, the one kept last first: two names of one loop
// that share a set never throw each other's answer away.
inline ScopeAnswer* ScopeAnswerWays(uintptr_t nameWord, const ScopeLink* chain) {
  return PinnedSlot(&gScopeAnswers[2 * ScopeAnswerSet(nameWord, chain)]);
}

// The slot an answer for name on chain is kept in: the one that holds that
// name and chain already, else the first, its answer moved to the second.
ScopeAnswer& ScopeAnswerSlotToKeep(uintptr_t nameWord, const ScopeLink* chain);

// Whether answer stands for name as a clip walks chain.
inline bool ScopeAnswerStands(const ScopeAnswer& answer, PlayerCore& player, const TimelineThread* clip,
                              ScriptValue name, const ScopeLink* chain, uint8_t activationOmitted) {
  return answer.epoch == NameLookupEpoch() && answer.nameWord == name.word && answer.chain == chain &&
         answer.running == player.currentContext && answer.own == clip->scriptObject &&
         answer.depth == clip->depth && answer.activationOmitted == activationOmitted &&
         answer.caseRule == static_cast<uint8_t>(player.caseSensitive());
}

// The kept answer for name as the running instruction looks it up on clip
// (not null), or null. A kept name word is always an interned name, so the
// word compare settles both the name and that it has no path. Answers are
// kept only for a player whose running context is always currentContext.
// The clip counts through its object only: without one the walk never
// looks at the clip, and an object stands for one clip for its life.
// The kept answer for chain as a context with or without its activation
// walks it.
inline const ScopeAnswer* ProbeScopeAnswerOn(PlayerCore& player, const TimelineThread* clip, ScriptValue name,
                                             const ScopeLink* chain, uint8_t activationOmitted) {
  if ((player.interpreter != nullptr && player.interpreter->fastPathsOff) || player.oldMovieMode ||
      player.boundVariableCount != 0) {
    return nullptr;
  }
  const ScopeAnswer* ways = ScopeAnswerWays(name.word, chain);
  if (ScopeAnswerStands(ways[0], player, clip, name, chain, activationOmitted)) return &ways[0];
  if (ScopeAnswerStands(ways[1], player, clip, name, chain, activationOmitted)) return &ways[1];
  return nullptr;
}

inline const ScopeAnswer* ProbeScopeAnswer(PlayerCore& player, const TimelineThread* clip, ScriptValue name) {
  const ScriptContext* context = player.displayList().contextTop;
  if (context == nullptr) return nullptr;
  // The chain's answers pass the missing activation: not for its names.
  if (context->namedSlots != 0 && NamedSlotsMayHold(player, context, name)) return nullptr;
  return ProbeScopeAnswerOn(player, clip, name, context->scopeChain, context->activationOmitted);
}

// The cached holder and entry of name for clip (null: level 0); false when
// no answer stands.
inline bool FindCachedScopeVariable(PlayerCore& player, TimelineThread* clip, ScriptValue name,
                                    ScriptObject** holder, PropEntry** entry) {
  if (clip == nullptr) clip = player.levelZero();
  const ScopeAnswer* answer = clip != nullptr ? ProbeScopeAnswer(player, clip, name) : nullptr;
  if (answer == nullptr) return false;
  *holder = answer->holder;
  *entry = answer->entry;
  return true;
}

// Keeps the answer of a full walk over objects (as GetScopeObjects gave them
// for clip) that found name on objects[found], when it may be kept.
void RememberScopeVariable(PlayerCore& player, TimelineThread* clip, ScriptValue name, ScriptObject* const* objects,
                           int count, int found);

// The entry of a plain name (interned, no path characters) when, in a
// running call, the object in front of the scope chain settles the walk at
// once (the call's activation, a with object inside the call): its own
// entry without an attribute record (with that object in *holder), or, when
// it lacks the name and the walk passes it without a side effect, the
// answer kept for the rest of the chain (as a call without its activation
// walks that rest). So a chain made for one call, whose kept answers its
// activation's death throws away, is served too. Null: the walk decides.
PropEntry* FindFromScopeHead(PlayerCore& player, TimelineThread* clip, ScriptValue name, ScriptObject** holder);

// The first clip of a chain (never null), kept, and the depth the clip had
// then (shared by the players of a thread as the name answers are). A slot
// fills a 64-byte line: its index is a shift.
struct alignas(64) ClipAnswer {
  uint64_t epoch = 0;  // 0: empty
  const ScopeLink* chain = nullptr;
  const SecurityContext* running = nullptr;
  TimelineThread* clip = nullptr;
  int32_t depth = 0;
};

constexpr uint32_t kClipAnswerSlots = 16;
[[gnu::tls_model("initial-exec")]] inline thread_local ClipAnswer gClipAnswers[kClipAnswerSlots];

inline ClipAnswer& ClipAnswerSlot(const ScopeLink* chain) {
  return *PinnedSlot(&gClipAnswers[(reinterpret_cast<uintptr_t>(chain) >> 5) & (kClipAnswerSlots - 1)]);
}

// ScopeLink::FindClip with its answer kept when it is settled.
TimelineThread* WalkChainForClip(PlayerCore& player, const ScopeLink* chain);

// ScopeLink::FindClip for chain under the running context: the first clip
// of the chain that the running context may reach (a died clip found again
// by its path, the class library's holder skipped), or null; a kept answer
// when one stands. The clip's library test looks at its depth only: an
// unchanged depth settles it.
inline TimelineThread* FindChainClip(PlayerCore& player, const ScopeLink* chain) {
  const ClipAnswer& answer = ClipAnswerSlot(chain);
  if (answer.epoch == NameLookupEpoch() && answer.chain == chain && answer.running == player.currentContext &&
      answer.clip->depth == answer.depth &&
      !(player.interpreter != nullptr && player.interpreter->fastPathsOff)) {
    return answer.clip;
  }
  return WalkChainForClip(player, chain);
}

}  // namespace vxm
