/*
 * Maps names to entry numbers by open addressing over a slot array whose size is a power of two.
 * The slots hold no names: Probe compares through the entries array passed in, so an indexed entry
 * must keep its name until Remove has run. Insert rebuilds before the array gets too full, which
 * leaves an empty slot to end each unsuccessful probe.
 */
#include "core/script/prop_index.h"

#include "core/script/prop_entry.h"
#include "core/script/script_string.h"

namespace vxm {
namespace {

uint32_t* NewSlotArray(GarbageCollector* gc, uint32_t capacity) {
  auto* slots = static_cast<uint32_t*>(GcAllocArray(gc, capacity, sizeof(uint32_t), kGcZero));
  if (slots == nullptr) return nullptr;
  // Zero will not do as the empty mark, since 0 is a valid entry number.
  for (uint32_t i = 0; i < capacity; ++i) slots[i] = PropIndex::kEmpty;
  return slots;
}

}  // namespace

uint32_t RoundUpCapacity(uint32_t n) {
  uint32_t capacity = 2;
  while (capacity < n && capacity < 0x80000000u) capacity <<= 1;
  return capacity;
}

PropIndex* PropIndex::Make(GarbageCollector* gc, uint32_t capacity) {
  capacity = RoundUpCapacity(capacity);
  uint32_t* slots = NewSlotArray(gc, capacity);
  if (slots == nullptr) return nullptr;
  auto* index = new (gc) PropIndex();
  if (index == nullptr) return nullptr;  // the slots go with the next collection
  index->slots_ = slots;
  index->capacity_ = capacity;
  return index;
}

uint32_t PropIndex::Probe(const PropEntry* entries, ScriptString* name, bool caseSensitive,
                          bool* found) const {
  uint32_t mask = capacity_ - 1;
  ScriptString* twin = name->twin();
  uint32_t index = NameHashIndex(twin, mask);
  uint32_t step = 7;
  // Steps of 7, 8, 9... reach each slot of a power-of-two array within 2 * capacity_ probes, but
  // not within capacity_: with 8 slots the last one is met on the tenth probe.
  for (uint32_t probes = 0; probes < 2 * capacity_; ++probes) {
    uint32_t slot = slots_[index];
    if (slot == kEmpty) break;
    if (slot != kDeleted) {
      ScriptString* other = entries[slot].NameString();
      if (other == name || (!caseSensitive && other != nullptr && other->twin() == twin)) {
        *found = true;
        return index;
      }
    }
    index = (index + step) & mask;
    ++step;
  }
  *found = false;
  return index;
}

bool PropIndex::Find(const PropEntry* entries, ScriptString* name, uint32_t* entryNumber,
                     bool caseSensitive) const {
  bool found = false;
  uint32_t index = Probe(entries, name, caseSensitive, &found);
  if (found) *entryNumber = slots_[index];
  return found;
}

bool PropIndex::Insert(const PropEntry* entries, uint32_t entryNumber, bool caseSensitive) {
  // Deleted slots still count in used_. With 16 slots and 12 used, 13 * 5 = 65 >= 64, so the array
  // is rebuilt first: at 16 slots again if more than four were deleted, else at 32.
  if ((uint64_t{used_} + 1) * 5 >= uint64_t{capacity_} * 4) {
    if (!Rebuild(entries, deleted_ > 4 ? capacity_ : capacity_ * 2)) return false;
  }
  ScriptString* name = entries[entryNumber].NameString();
  if (name == nullptr) return true;
  bool found = false;
  uint32_t index = Probe(entries, name, caseSensitive, &found);
  if (!found) ++used_;
  slots_[index] = entryNumber;
  return true;
}

bool PropIndex::Remove(const PropEntry* entries, ScriptString* name, bool caseSensitive) {
  bool found = false;
  uint32_t index = Probe(entries, name, caseSensitive, &found);
  if (!found) return false;
  // Not kEmpty: that would end the probes of names placed further along the same path.
  slots_[index] = kDeleted;
  ++deleted_;
  return true;
}

bool PropIndex::Rebuild(const PropEntry* entries, uint32_t newCapacity) {
  GarbageCollector* gc = GcOf(this);
  uint32_t* slots = NewSlotArray(gc, newCapacity);
  if (slots == nullptr) return false;
  uint32_t* old = slots_;
  uint32_t oldCapacity = capacity_;
  GcBarrier(gc, this, reinterpret_cast<uintptr_t>(slots));
  slots_ = slots;
  capacity_ = newCapacity;
  used_ = 0;
  deleted_ = 0;
  for (uint32_t i = 0; i < oldCapacity; ++i) {
    uint32_t entry = old[i];
    if (entry == kEmpty || entry == kDeleted) continue;
    bool found = false;
    // Exact case, so that names differing just in case each keep a slot of their own.
    uint32_t index = Probe(entries, entries[entry].NameString(), true, &found);
    if (!found) ++used_;
    slots_[index] = entry;
  }
  GcFree(gc, old);
  return true;
}

void PropIndex::Reset() {
  for (uint32_t i = 0; i < capacity_; ++i) slots_[i] = kEmpty;
  used_ = 0;
  deleted_ = 0;
}

}  // namespace vxm
