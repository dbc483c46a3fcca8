/*
 * Implements an open-addressed hash map in a garbage-collected slot array. Find, Insert, Remove
 * and Rehash all locate slots through Probe, which relies on at least one empty slot; Insert
 * secures that by rehashing before the array fills. Stores of pointers into the map or its array
 * go with a GcBarrier call. The counted variants add reference counting on top, so one map should
 * use either them or the plain calls for its values, not a mixture.
 */
#include "core/script/name_map.h"

#include "core/script/prop_index.h"
#include "core/script/script_string.h"

namespace vxm {
namespace {

// An address no real string can have. It keeps probe chains intact where a name was removed.
ScriptString* const kDeletedName = reinterpret_cast<ScriptString*>(uintptr_t{1});

bool IsLiveName(const ScriptString* name) { return name != nullptr && name != kDeletedName; }

// Zeroed memory makes every name null, which means empty; the values are set to undefined
// separately.
NameMap::Slot* NewSlots(GarbageCollector* gc, uint32_t capacity) {
  auto* slots = static_cast<NameMap::Slot*>(
      GcAllocArray(gc, capacity, sizeof(NameMap::Slot), kGcZero | kGcTraced));
  if (slots == nullptr) return nullptr;
  for (uint32_t i = 0; i < capacity; ++i) slots[i].value.SetUndefined();
  return slots;
}

}  // namespace

NameMap* NameMap::Make(GarbageCollector* gc, uint32_t capacity) {
  NameMap* map = GcMake<NameMap>(gc);
  if (map == nullptr || !map->Init(gc, capacity)) return nullptr;
  return map;
}

bool NameMap::Init(GarbageCollector* gc, uint32_t capacity) {
  // Probe masks with capacity_ - 1, so the capacity has to be a power of two.
  capacity = RoundUpCapacity(capacity);
  Slot* slots = NewSlots(gc, capacity);
  if (slots == nullptr) return false;
  GcBarrier(gc, this, reinterpret_cast<uintptr_t>(slots));
  slots_ = slots;
  capacity_ = capacity;
  count_ = 0;
  deleted_ = 0;
  return true;
}

// Hashes the twin even for exact lookups, so all spellings of a name share one probe path and only
// the comparison differs. Steps grow from 7: with 16 slots and a start at 14, it visits 5, 13, 6
// and so on. On a miss the result is the empty slot that ended the search; deleted slots are
// passed over, not reused.
uint32_t NameMap::Probe(ScriptString* name, bool caseSensitive, bool* found) const {
  uint32_t mask = capacity_ - 1;
  ScriptString* twin = name->twin();
  uint32_t index = NameHashIndex(twin, mask);
  uint32_t step = 7;
  for (uint32_t probes = 0; probes < 2 * capacity_; ++probes) {
    ScriptString* other = slots_[index].name;
    if (other == nullptr) break;
    if (other != kDeletedName &&
        (other == name || (!caseSensitive && other->twin() == twin))) {
      *found = true;
      return index;
    }
    index = (index + step) & mask;
    ++step;
  }
  *found = false;
  return index;
}

bool NameMap::Find(ScriptString* name, ScriptValue* value, bool caseSensitive) const {
  if (name == nullptr) return false;
  bool found = false;
  uint32_t index = Probe(name, caseSensitive, &found);
  if (found && value != nullptr) *value = slots_[index].value;
  return found;
}

bool NameMap::Rehash(bool caseSensitive) {
  GarbageCollector* gc = GcOf(this);
  // With fewer than five deleted slots the array doubles; otherwise dropping them frees enough
  // room at the same size. For example, 12 used slots of 16 with 5 deleted become 7 of 16.
  uint32_t newCapacity = deleted_ < 5 ? capacity_ * 2 : capacity_;
  Slot* slots = NewSlots(gc, newCapacity);
  if (slots == nullptr) return false;
  Slot* old = slots_;
  uint32_t oldCapacity = capacity_;
  GcBarrier(gc, this, reinterpret_cast<uintptr_t>(slots));
  // The new array goes in before the copying, because Probe works on slots_ and capacity_.
  slots_ = slots;
  capacity_ = newCapacity;
  count_ = 0;
  deleted_ = 0;
  for (uint32_t i = 0; i < oldCapacity; ++i) {
    if (!IsLiveName(old[i].name)) continue;
    bool found = false;
    // Without case sensitivity, spellings stored separately under exact rules meet in one slot
    // here, and the one copied last stays.
    uint32_t index = Probe(old[i].name, caseSensitive, &found);
    if (!found) ++count_;
    slots_[index] = old[i];  // a fresh array: no barrier needed while unmarked
    GcBarrier(gc, slots_, reinterpret_cast<uintptr_t>(old[i].name));
    GcBarrier(gc, slots_, old[i].value.word);
  }
  GcFree(gc, old);
  return true;
}

bool NameMap::Insert(ScriptString* name, ScriptValue value, bool caseSensitive) {
  if (name == nullptr) return false;
  // Grows at about four fifths: with 16 slots, an insertion at count_ 12 rehashes, since 13 * 5 >=
  // 64. This precedes Probe because a rehash would make its index stale, and it happens even if
  // the name is only replaced.
  if ((uint64_t{count_} + 1) * 5 >= uint64_t{capacity_} * 4 && !Rehash(caseSensitive)) {
    return false;
  }
  GarbageCollector* gc = GcOf(this);
  bool found = false;
  uint32_t index = Probe(name, caseSensitive, &found);
  if (!found) ++count_;
  if (!found) {
    GcBarrier(gc, slots_, reinterpret_cast<uintptr_t>(name));
    slots_[index].name = name;
  }
  GcBarrier(gc, slots_, value.word);
  slots_[index].value = value;
  return true;
}

bool NameMap::Remove(ScriptString* name, bool caseSensitive) {
  if (name == nullptr) return false;
  bool found = false;
  uint32_t index = Probe(name, caseSensitive, &found);
  if (!found) return false;
  slots_[index].name = kDeletedName;
  slots_[index].value.SetUndefined();
  // count_ stays as it is: it counts used slots, deleted ones included, which is what the load
  // test in Insert needs.
  ++deleted_;
  return true;
}

void NameMap::Clear() {
  for (uint32_t i = 0; i < capacity_; ++i) {
    // Null instead of the deleted mark is fine here, as all probe chains vanish together. The
    // capacity is kept.
    slots_[i].name = nullptr;
    slots_[i].value.SetUndefined();
  }
  count_ = 0;
  deleted_ = 0;
}

// The position is a plain slot index. Remove during a walk leaves it valid, but an Insert that
// rehashes moves the pairs.
bool NameMap::Next(uint32_t* position, ScriptString** name, ScriptValue* value) const {
  for (uint32_t i = *position; i < capacity_; ++i) {
    if (!IsLiveName(slots_[i].name)) continue;
    if (name != nullptr) *name = slots_[i].name;
    if (value != nullptr) *value = slots_[i].value;
    *position = i + 1;
    return true;
  }
  *position = capacity_;
  return false;
}

bool NameMap::InsertCounted(ScriptString* name, ScriptValue value, bool caseSensitive) {
  ScriptValue old;
  bool had = Find(name, &old, caseSensitive);
  // The new reference is taken before the old one is released, so storing the same object again
  // can't drop its count to zero. If Insert fails, the new reference is given back and the old
  // value keeps its own.
  value.AddRef();
  if (!Insert(name, value, caseSensitive)) {
    value.ReleaseRef();
    return false;
  }
  if (had) old.ReleaseRef();
  return true;
}

bool NameMap::RemoveCounted(ScriptString* name, bool caseSensitive) {
  ScriptValue old;
  if (!Find(name, &old, caseSensitive)) return false;
  Remove(name, caseSensitive);
  // Released last, when the map no longer holds the value.
  old.ReleaseRef();
  return true;
}

void NameMap::ReleaseAll() {
  for (uint32_t i = 0; i < capacity_; ++i) {
    if (IsLiveName(slots_[i].name)) slots_[i].value.ReleaseRef();
  }
  Clear();
}

}  // namespace vxm
