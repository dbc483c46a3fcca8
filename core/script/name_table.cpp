/*
 * Keeps one slot word per interned string in an open-addressed array. A caller hashes the text,
 * gets a slot from FindSlot, looks at it with StringAt, and calls Insert if the slot is free.
 * Sweeping turns dead names into tombstones, which FindSlot reuses or clears by a rebuild. Init
 * must have succeeded before any lookup.
 */
#include "core/script/name_table.h"

#include <cstring>

#include "core/script/script_heap.h"
#include "core/script/script_runtime.h"
#include "core/script/script_string.h"
#include "core/memory/mem_alloc.h"

namespace vxm {
namespace {

// Clears the three low bits, where Insert keeps part of the first character. This relies on
// strings being aligned to 8 bytes.
ScriptString* SlotString(uintptr_t word) {
  return reinterpret_cast<ScriptString*>(word & ~uintptr_t{7});
}

// The empty and tombstone marks are 0 and 1, so any larger word holds a string.
bool IsLive(uintptr_t word) { return word > NameTable::kTombstone; }

uintptr_t* NewSlots(uint32_t capacity) {
  auto* slots = static_cast<uintptr_t*>(MemAlloc(size_t{capacity} * sizeof(uintptr_t)));
  if (slots != nullptr) std::memset(slots, 0, size_t{capacity} * sizeof(uintptr_t));
  return slots;
}

}  // namespace

// Frees the slot array only; the strings belong to the collector.
NameTable::~NameTable() {
  if (slots_ != nullptr) MemFree(slots_);
}

bool NameTable::Init() {
  slots_ = NewSlots(kInitialCapacity);
  if (slots_ == nullptr) return false;
  capacity_ = kInitialCapacity;
  count_ = 0;
  tombstones_ = 0;
  return true;
}

// Shifts by four bits and mixes the sign-extended top four bits back in. For "ab", 0x61 becomes
// 0x610, and with 0x62 the result is 0x672. Rebuild recomputes this from the text, so the hash
// passed to FindSlot must come from here.
uint32_t NameTable::Hash(const uint16_t* units) {
  uint32_t h = 0;
  for (; *units != 0; ++units) {
    h = (h << 4) ^ static_cast<uint32_t>(static_cast<int32_t>(h) >> 28) ^ *units;
  }
  return h;
}

uint32_t NameTable::FindSlot(const uint16_t* units, uint32_t hash, bool codePageRules) {
  // Tombstones count as used, which keeps an empty slot available to end each search. At 1024
  // slots, 819 used ones trigger a rebuild: with 600 live names it doubles, with 400 it stays at
  // 1024.
  if ((uint64_t{tombstones_} + count_ + 1) * 5 > uint64_t{capacity_} * 4) {
    // Doubles when more than half the slots hold live names; otherwise it
    // only clears the tombstones. A failed rebuild keeps the old table.
    Rebuild(uint64_t{count_} * 2 > capacity_ ? capacity_ * 2 : capacity_);
  }
  uint32_t mask = capacity_ - 1;
  uint32_t index = hash & mask;
  uint32_t step = 7;
  uint32_t firstTombstone = capacity_;
  // The tag rules out most strings without touching them: 'a' (97) and 'i' (105) both give 1, 'b'
  // gives 2.
  uintptr_t low = units[0] & 7;
  // The steps 7, 8, 9, ... reach every slot within twice the capacity.
  for (uint32_t probes = 0; probes < 2 * capacity_; ++probes) {
    uintptr_t word = slots_[index];
    if (word == kEmptySlot) break;
    if (word == kTombstone) {
      // The search goes on past a tombstone, since the text may sit further along; the first one
      // is remembered for reuse on a miss.
      if (tombstones_ != 0 && firstTombstone == capacity_) firstTombstone = index;
    } else if ((word & 7) == low && SlotString(word)->EqualsForIntern(units, codePageRules) == 0) {
      return index;
    }
    index = (index + step) & mask;
    ++step;
  }
  return firstTombstone != capacity_ ? firstTombstone : index;
}

ScriptString* NameTable::StringAt(uint32_t index) const {
  uintptr_t word = slots_[index];
  return IsLive(word) ? SlotString(word) : nullptr;
}

// The slot must be empty or a tombstone, because count_ grows in either case.
void NameTable::Insert(ScriptString* s, uint32_t index) {
  if (slots_[index] == kTombstone) --tombstones_;
  slots_[index] = reinterpret_cast<uintptr_t>(s) | (s->units_[0] & 7);
  ++count_;
}

bool NameTable::Rebuild(uint32_t newCapacity) {
  uintptr_t* slots = NewSlots(newCapacity);
  if (slots == nullptr) return false;
  uint32_t mask = newCapacity - 1;
  for (uint32_t i = 0; i < capacity_; ++i) {
    uintptr_t word = slots_[i];
    if (!IsLive(word)) continue;
    uint32_t index = Hash(SlotString(word)->units_) & mask;
    // Live names are distinct, so no text is compared; the first empty slot will do. The new
    // capacity must be a power of two larger than the number of live names, or this loop wouldn't
    // end.
    for (uint32_t step = 7; slots[index] != kEmptySlot; ++step) index = (index + step) & mask;
    slots[index] = word;
  }
  MemFree(slots_);
  slots_ = slots;
  capacity_ = newCapacity;
  tombstones_ = 0;
  return true;
}

void NameTable::Sweep(const GarbageCollector* gc) {
  SweepUnless(
      [](const void* context, const ScriptString* s) {
        return static_cast<const GarbageCollector*>(context)->IsMarked(s);
      },
      gc);
}

// Names must be dropped before their memory is reused, because FindSlot reads the strings behind
// live words. A tombstone, unlike an empty slot, lets searches continue to names stored beyond it.
void NameTable::SweepUnless(LiveTest isLive, const void* context) {
  for (uint32_t i = 0; i < capacity_; ++i) {
    uintptr_t word = slots_[i];
    if (IsLive(word) && !isLive(context, SlotString(word))) {
      slots_[i] = kTombstone;
      --count_;
      ++tombstones_;
    }
  }
}

}  // namespace vxm
