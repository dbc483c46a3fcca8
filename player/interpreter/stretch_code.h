// The pre-decoded form of a run of simple instructions: each record of the
// block, from a start offset on, becomes one or a few compact operations with
// their operands decoded and branch targets resolved to operation indexes.
// Translations live in a small cache of the player's interpreter, keyed by
// block, extent and start offset, and each one keeps a copy of the bytes it
// was made from: it is used only while the block still holds those bytes, so
// a freed or rewritten block can never run a stale translation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "player/interpreter/member_site.h"

namespace vxm {

enum StretchOpKind : uint8_t {
  // The push entries; target: the entry's offset in the block.
  kStretchPushWord,      // word: an uncounted value (integer, null, undefined, boolean)
  kStretchPushRegister,  // a: register index
  kStretchPushConstant,  // word: pool index (no pool: nothing pushed)
  kStretchPushRest,      // the push handler for the record's operands from target to next
  kStretchNop,           // a counted record that does nothing (an empty push)
  kStretchStoreRegister,  // a: register index; flags kStretchDropsTop: the OpDrop behind is consumed
  kStretchDrop,
  kStretchJump,        // to operation target
  kStretchJumpOut,     // leaves the stretch for the full loop at word
  kStretchJumpIf,      // to operation target when the popped condition holds
  kStretchJumpIfOut,   // ... else leaves the stretch at word
  kStretchJumpIfEnd,   // ... else ends the block (a destination outside it)
  kStretchEndBlock,    // a branch record that ends the block (cut, or outside)
  kStretchArithmetic,  // a: opcode (OpAdd, OpNumAdd .. OpNumDivide, OpModulo)
  kStretchStep,        // a: OpIncrement or OpDecrement
  kStretchCompare,     // a: comparison opcode; result pushed (inverted with kStretchInvert)
  kStretchCompareJump,     // ... the fused OpJumpIf goes to operation target
  kStretchCompareJumpOut,  // ... or leaves the stretch at word
  kStretchCompareJumpEnd,  // ... or ends the block
  kStretchLeave,       // the record at pc needs the full loop
  // Fused operations: a quicker road for the `target` operations that follow
  // them (their unfused form, run instead when the quick one does not apply,
  // or when the action counter would wrap inside them); count: their actions.
  kStretchFuseRegisterImmediate,  // [push register a][push integer word][arithmetic or comparison]
  kStretchFuseImmediate,          // [push integer word][arithmetic]
  kStretchFuseRegister,           // [push register a][arithmetic]
  kStretchFuseStepRegister,       // [push register a][step][store into register word, dropped]
  // [push register a][push integer word][comparison with its branch]; flags: the
  // comparison (kStretchCompareLess: y < x, kStretchCompareGreater: x < y, else equality) and kStretchInvert
  kStretchFuseCompareJump,
  kStretchPushString,  // a push entry: a new string of the text at block offset word (ended inside the record)
  kStretchCall,        // a: the call or construct opcode; word: its handler
  kStretchReturn,      // OpReturn (no try record in force: the block ends with its value on top)
  // A variable or member read or write, run by its handler in place as a call
  // is (it never branches; a getter, setter or watcher it calls runs nested);
  // a: the opcode; word: its handler.
  kStretchHandler,
  // A member read or write with a kept answer (target: its site in the
  // translation): the kept entry's value is read or stored at once while the
  // answer holds, else the handler runs as for kStretchHandler.
  kStretchReadMember,
  kStretchWriteMember,
  // A fused operation in front of [push x, x][read variable] then [push y]
  // [read variable][arithmetic], [push integer or register][arithmetic] or
  // [step], then
  // [write variable]: x = x op y by the names' kept scope answers (see
  // name_arithmetic.h); word, target and count as for the other fused ones.
  kStretchFuseNameArithmetic,
  // A fused operation in front of [push constant word][read variable]: a
  // parameter of a call running without its activation (see named_slots.h).
  // The name pushes of kStretchFuseNameArithmetic and kStretchFuseNamedSlot
  // may also be kStretchPushName.
  kStretchFuseNamedSlot,
  // A push entry of inline text that only an instruction taking it as a
  // name consumes (a variable's or member's name, the function of a call):
  // the interned name, kept per entry (word: its index in the translation's
  // names), instead of a new string that instruction would intern again.
  kStretchPushName,
  kStretchOpKinds
};

enum StretchOpFlags : uint8_t {
  kStretchFirst = 1,      // the first operation of its record
  kStretchDropsTop = 2,   // a register store that pops (the OpDrop behind was consumed)
  kStretchInvert = 4,     // a comparison result inverted by one OpLogicalNot
  kStretchCompareLess = 1,     // (a fused comparison) the second value below the top
  kStretchCompareGreater = 2,  // (a fused comparison) the top below the second value
};

struct StretchOp {
  uint8_t kind;
  uint8_t a;
  uint8_t flags;
  uint8_t count;    // 1 on the last operation of a record (the action counter), else 0
  uint32_t pc;      // the record's offset: where the full loop takes over when this cannot run
  uint32_t next;    // the offset behind the record (and the records it consumed)
  uint32_t target;  // an operation index or an operand offset
  uintptr_t word;   // an immediate value, a pool index, or a branch destination outside the translation
};

// The name a kStretchPushName entry gives: its text's offset in the block,
// and the name interning the text found, kept while the runtime has swept no
// names and for the same version rules.
struct NameSite {
  uint32_t text = 0;
  uintptr_t nameWord = 0;  // 0: nothing kept
  uint64_t sweeps = 0;     // the runtime's name sweeps when it was found
  int version = 0;         // of the movie the text was read for
  bool codePageRules = false;  // the interning rule (below version 6) it was found by
};

// Whether kind is a fused operation (one that stands in front of the
// operations it is a quicker road for).
inline bool IsFusedStretchOp(uint8_t kind) {
  return (kind >= kStretchFuseRegisterImmediate && kind <= kStretchFuseCompareJump) ||
         kind == kStretchFuseNameArithmetic || kind == kStretchFuseNamedSlot;
}

struct StretchCode {
  const uint8_t* block = nullptr;
  uint32_t length = 0;
  uint32_t start = 0;
  std::vector<uint8_t> source;  // the bytes [start, start + source.size()) it was made from
  std::vector<StretchOp> ops;   // ends with an operation that leaves the stretch
  std::vector<MemberSite> sites;  // the kept answers of its member operations
  std::vector<NameSite> names;    // the kept names of its kStretchPushName entries
  uint32_t busy = 0;            // running: not to be replaced
  bool temporary = false;       // not in the cache: freed when released
};

// Where the simple stretch of a suspended caller goes on: its translation
// (held busy while kept) and the index of the operation behind the call.
struct StretchResume {
  StretchCode* code = nullptr;
  uint32_t op = 0;
};

// Translates the records from start on (never reading at or past length).
void TranslateStretch(const uint8_t* block, uint32_t length, uint32_t start, StretchCode* out);

// Translations by block and start offset, in sets of four (a new one
// replaces the members of its set in turn).
struct StretchCache {
  static constexpr size_t kSets = 32;
  static constexpr size_t kWays = 4;
  static constexpr size_t kSlots = kSets * kWays;
  // The keys apart from the translations, for a quick look.
  const uint8_t* blocks[kSlots] = {};
  uint32_t starts[kSlots] = {};
  StretchCode* slots[kSlots] = {};
  uint8_t nextVictim[kSets] = {};
  // The stretch positions of callers suspended in the runs of the loop, one
  // per entered call (empty when the call was not made in a stretch); each
  // run keeps its own from the top it found on.
  std::vector<StretchResume> kept;
  ~StretchCache();

  static size_t SetOf(const uint8_t* block, uint32_t start) {
    auto key = (reinterpret_cast<uintptr_t>(block) + start) * uintptr_t{0x9E3779B97F4A7C15u};
    return static_cast<size_t>(key >> 59);  // the top 5 bits: 32 sets
  }
};

// Whether the block still holds the bytes the translation was made from.
inline bool StretchSourceMatches(const StretchCode& code, const uint8_t* block) {
  const uint8_t* a = code.source.data();
  const uint8_t* b = block + code.start;
  size_t n = code.source.size();
  auto word = [](const uint8_t* p) {
    uint64_t w;
    __builtin_memcpy(&w, p, 8);
    return w;
  };
  if (n >= 8) {
    // Whole words, the last one overlapping the one before.
    for (size_t i = 0; i + 8 < n; i += 8) {
      if (word(a + i) != word(b + i)) return false;
    }
    return word(a + n - 8) == word(b + n - 8);
  }
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// The cache, made on first use; null when memory is short.
StretchCache* EnsureStretchCache(StretchCache** where);

// Translates into the cache (made on first use); null when memory is short.
StretchCode* TranslateIntoCache(StretchCache** cache, const uint8_t* block, uint32_t length, uint32_t start);

// The translation of block from start, found in the cache or made now (null
// when it cannot be). The caller holds it (busy) until ReleaseStretchCode.
inline StretchCode* AcquireStretchCode(StretchCache** where, const uint8_t* block, uint32_t length,
                                       uint32_t start) {
  if (StretchCache* cache = *where) {
    size_t first = StretchCache::SetOf(block, start) * StretchCache::kWays;
    for (size_t i = first; i < first + StretchCache::kWays; ++i) {
      if (cache->starts[i] == start && cache->blocks[i] == block) {
        StretchCode* code = cache->slots[i];
        if (code->length == length && StretchSourceMatches(*code, block)) {
          ++code->busy;
          return code;
        }
      }
    }
  }
  return TranslateIntoCache(where, block, length, start);
}

void FreeTemporaryStretchCode(StretchCode* code);
inline void ReleaseStretchCode(StretchCode* code) {
  if (--code->busy == 0 && code->temporary) FreeTemporaryStretchCode(code);
}

// The translations one block used, by start, each held (busy counted) until
// it is replaced or the memo cleared. Sets of two, the one put last first: the
// few entry points of one loop never throw each other's translation away
// (each would then be looked up in the cache again on every turn).
class StretchMemo {
 public:
  static constexpr uint32_t kSets = 8;  // one bit each in usedSets_
  static uint32_t SetOf(uint32_t start) { return (start * 0x9E3779B1u) >> 29; }

  StretchCode* Find(uint32_t start) const {
    StretchCode* const* ways = &codes_[2 * SetOf(start)];
    if (ways[0] != nullptr && ways[0]->start == start) return ways[0];
    if (ways[1] != nullptr && ways[1]->start == start) return ways[1];
    return nullptr;
  }
  // Holds code (its busy count already taken for the memo) for start, which
  // Find did not give: the older of its set is let go.
  void Put(uint32_t start, StretchCode* code) {
    const uint32_t set = SetOf(start);
    StretchCode** ways = &codes_[2 * set];
    if (ways[1] != nullptr) ReleaseStretchCode(ways[1]);
    ways[1] = ways[0];
    ways[0] = code;
    usedSets_ = static_cast<uint8_t>(usedSets_ | (1u << set));
  }
  // Lets every held translation go; only the sets ever put into are looked
  // at (a frame switch clears the memo, most often of one or two).
  void Clear() {
    for (uint32_t sets = usedSets_; sets != 0; sets &= sets - 1) {
      StretchCode** ways = &codes_[2 * static_cast<uint32_t>(__builtin_ctz(sets))];
      for (int way = 0; way < 2; ++way) {
        if (ways[way] != nullptr) ReleaseStretchCode(ways[way]);
        ways[way] = nullptr;
      }
    }
    usedSets_ = 0;
  }

 private:
  StretchCode* codes_[2 * kSets] = {};
  uint8_t usedSets_ = 0;  // bit n: set n holds or held a translation since the last clear
};

void DeleteStretchCache(StretchCache* cache);
// What the cache holds: translations and bytes (both bounded).
size_t StretchCacheEntries(const StretchCache* cache);
size_t StretchCacheBytes(const StretchCache* cache);

}  // namespace vxm
