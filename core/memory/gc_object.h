// Root class of collectable objects, the allocation flags of the collected
// heap, and object creation on a collector.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

class GarbageCollector;

enum GcAllocFlags : uint32_t {
  kGcZero = 1,      // large objects read as zero (small ones always do)
  kGcTraced = 2,    // may hold collected pointers: scanned word by word
  kGcFinalize = 4,  // the destructor runs when the object dies
};
constexpr uint32_t kGcNewFlags = kGcZero | kGcTraced | kGcFinalize;

// A collectable object with a virtual destructor. The collector destroys a
// dead finalizable object without freeing it; `delete` frees it explicitly.
// GcObject must be the object's first base (its start is the object's start).
class GcObject {
 public:
  virtual ~GcObject() = default;

  // new (collector) T(...) or new (collector, extraBytes) T(...); null on failure.
  static void* operator new(size_t size, GarbageCollector* gc, size_t extra = 0) noexcept;
  // new (GcBeside, existing) T(...): on the collector of an existing object.
  struct Beside {};
  static void* operator new(size_t size, Beside, const void* existing, size_t extra = 0) noexcept;
  static void operator delete(void* object);
  static void operator delete(void* object, GarbageCollector*, size_t) { GcDeleteMemory(object); }
  static void operator delete(void* object, Beside, const void*, size_t) { GcDeleteMemory(object); }

  static void GcDeleteMemory(void* object);
};
inline constexpr GcObject::Beside GcBeside{};

// The placement forms by name.
void* GcNew(size_t size, GarbageCollector* gc, size_t extra);
void* GcNewBeside(size_t size, const void* existing, size_t extra);
// Explicit free through the collector named in the object's page header.
void GcDelete(void* object);

}  // namespace vxm
