// PropIndex: the hash index of a script object's entries once it holds more
// than 8 properties. Keyed by the address of each name's case-folded twin, so
// case-sensitive and case-insensitive lookups share it.
#pragma once

#include <cstdint>

#include "core/script/script_heap.h"

namespace vxm {

struct PropEntry;
class ScriptString;

class PropIndex : public GcObject {
 public:
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
  static constexpr uint32_t kDeleted = 0xFFFFFFFEu;

  // A new index of at least capacity slots (a power of two, at least 2).
  static PropIndex* Make(GarbageCollector* gc, uint32_t capacity);

  bool Find(const PropEntry* entries, ScriptString* name, uint32_t* entryNumber,
            bool caseSensitive) const;
  // Indexes entry entryNumber under its name; false when a rebuild failed.
  bool Insert(const PropEntry* entries, uint32_t entryNumber, bool caseSensitive);
  bool Remove(const PropEntry* entries, ScriptString* name, bool caseSensitive);
  bool Rebuild(const PropEntry* entries, uint32_t newCapacity);
  // All slots empty, used 0.
  void Reset();

  uint32_t capacity() const { return capacity_; }
  uint32_t used() const { return used_; }
  uint32_t deleted() const { return deleted_; }

 private:
  PropIndex() = default;
  // The slot that holds the name, or the empty slot that ends its probe.
  uint32_t Probe(const PropEntry* entries, ScriptString* name, bool caseSensitive,
                 bool* found) const;

  uint32_t* slots_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t used_ = 0;
  uint32_t deleted_ = 0;
};

// Capacities of the hash structures: a power of two, at least 2.
uint32_t RoundUpCapacity(uint32_t n);
// The probe start of a name: the address of its twin, mixed (names made one
// after another sit a size class apart, so the low bits of their addresses
// repeat and would fill every other slot).
inline uint32_t NameHashIndex(const ScriptString* twin, uint32_t mask) {
  uint64_t address = reinterpret_cast<uintptr_t>(twin) >> 3;
  return static_cast<uint32_t>((address * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

}  // namespace vxm
