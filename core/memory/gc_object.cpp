/*
 * Creates collected objects on a given collector, or on that of an existing object, and frees them
 * through the collector found from the address.
 */
#include "core/memory/gc_object.h"

#include "core/memory/garbage_collector.h"

namespace vxm {

void* GcNew(size_t size, GarbageCollector* gc, size_t extra) {
  // The sum must not wrap: with size 32, an extra of SIZE_MAX - 31 is refused.
  if (!gc || extra > ~size_t(0) - size) return nullptr;
  return gc->Alloc(size + extra, kGcNewFlags);
}

void* GcNewBeside(size_t size, const void* existing, size_t extra) {
  return GcNew(size, GarbageCollector::Of(existing), extra);
}

void GcDelete(void* object) {
  if (object) GarbageCollector::Of(object)->Free(object);
}

void* GcObject::operator new(size_t size, GarbageCollector* gc, size_t extra) noexcept {
  return GcNew(size, gc, extra);
}

void* GcObject::operator new(size_t size, Beside, const void* existing, size_t extra) noexcept {
  return GcNewBeside(size, existing, extra);
}

void GcObject::operator delete(void* object) { GcDelete(object); }

void GcObject::GcDeleteMemory(void* object) { GcDelete(object); }

}  // namespace vxm
