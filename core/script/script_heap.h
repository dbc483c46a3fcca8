// The few collector operations that script values, strings and objects use,
// in one place: collected allocation, construction and the write barrier.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "core/memory/garbage_collector.h"
#include "core/memory/gc_object.h"
#include "core/memory/gc_root.h"
#include "core/memory/rc_object.h"

namespace vxm {

// Flags of a collected object with a destructor (zero-filled, traced, finalized).
constexpr uint32_t kGcObjectFlags = kGcZero | kGcTraced | kGcFinalize;

// The collector whose heap holds a collected object.
inline GarbageCollector* GcOf(const void* object) { return GarbageCollector::Of(object); }

// Raw collected memory: null on failure.
inline void* GcAllocRaw(GarbageCollector* gc, size_t size, uint32_t flags) {
  return gc->Alloc(size, flags);
}

// An array of count elements; null when the size overflows or memory runs out.
inline void* GcAllocArray(GarbageCollector* gc, size_t count, size_t elementSize,
                          uint32_t flags) {
  if (elementSize != 0 && count > 0xFFFFFFF0u / elementSize) return nullptr;
  return gc->Alloc(count * elementSize, flags);
}

// Allocates and constructs a collected object; null on failure.
template <class T, class... Args>
T* GcMake(GarbageCollector* gc, Args&&... args) {
  return new (gc) T(std::forward<Args>(args)...);
}

// Explicit free of a collected object that nothing references any more.
inline void GcFree(GarbageCollector* gc, void* object) { gc->Free(object); }

// The barrier that every store of a collected pointer (or a tagged word that
// holds one) into the collected object container goes through, before the store.
inline void GcBarrier(GarbageCollector* gc, const void* container, uintptr_t word) {
  if ((word & ~uintptr_t{7}) != 0) gc->WriteBarrier(container, word);
}

// Stores a word into a field of a collected object through the barrier.
template <class T>
inline void GcStoreWord(GarbageCollector* gc, const void* container, T* field, T value) {
  GcBarrier(gc, container, reinterpret_cast<uintptr_t>(value));
  *field = value;
}

}  // namespace vxm
