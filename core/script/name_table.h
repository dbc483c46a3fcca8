// NameTable: the player's weak table of interned names, one ScriptString per
// distinct text, found by hash with open addressing. Dead names are dropped
// after each marking phase.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

class GarbageCollector;
class ScriptRuntime;
class ScriptString;

class NameTable {
 public:
  static constexpr uint32_t kInitialCapacity = 1024;
  static constexpr uintptr_t kEmptySlot = 0;
  static constexpr uintptr_t kTombstone = 1;

  NameTable() = default;
  ~NameTable();
  NameTable(const NameTable&) = delete;
  NameTable& operator=(const NameTable&) = delete;

  bool Init();

  static uint32_t Hash(const uint16_t* units);
  // The slot that holds the text, or the slot where it would be inserted.
  // codePageRules: the version in force is below 6. May rebuild the table.
  uint32_t FindSlot(const uint16_t* units, uint32_t hash, bool codePageRules);
  // The string in a slot, or null for an empty slot or a tombstone.
  ScriptString* StringAt(uint32_t index) const;
  // Stores the string into the slot found for it. The slot stays valid across
  // allocations between FindSlot and Insert: a sweep only makes tombstones.
  void Insert(ScriptString* s, uint32_t index);
  bool Rebuild(uint32_t newCapacity);
  // After marking: every unmarked name becomes a tombstone.
  void Sweep(const GarbageCollector* gc);
  // The same with another test of liveness.
  using LiveTest = bool (*)(const void* context, const ScriptString* s);
  void SweepUnless(LiveTest isLive, const void* context);

  uint32_t capacity() const { return capacity_; }
  uint32_t count() const { return count_; }
  uint32_t tombstones() const { return tombstones_; }

 private:
  uintptr_t* slots_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t count_ = 0;
  uint32_t tombstones_ = 0;
};

}  // namespace vxm
