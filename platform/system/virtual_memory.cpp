#include "platform/system/virtual_memory.h"

#include <sys/mman.h>

#if defined(VXM_SANITIZE)
#include <sanitizer/lsan_interface.h>
#endif

namespace vxm {

void* VmReserve(void* hint, size_t size) {
  int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
#if defined(MAP_FIXED_NOREPLACE)
  if (hint != nullptr) flags |= MAP_FIXED_NOREPLACE;
#endif
  void* base = mmap(hint, size, PROT_NONE, flags, -1, 0);
  if (base == MAP_FAILED) return nullptr;
  if (hint != nullptr && base != hint) {
    // The kernel placed it elsewhere: the caller asked for this spot only.
    munmap(base, size);
    return nullptr;
  }
#if defined(VXM_SANITIZE)
  // Objects of our own heaps may hold pointers to malloc'd memory: the leak
  // checker must look inside our reservations.
  __lsan_register_root_region(base, size);
#endif
  return base;
}

bool VmCommit(void* address, size_t size) {
  return mprotect(address, size, PROT_READ | PROT_WRITE) == 0;
}

bool VmDecommit(void* address, size_t size) {
  if (madvise(address, size, MADV_DONTNEED) != 0) return false;
  return mprotect(address, size, PROT_NONE) == 0;
}

void VmRelease(void* base, size_t size) {
  if (base == nullptr) return;
#if defined(VXM_SANITIZE)
  __lsan_unregister_root_region(base, size);
#endif
  munmap(base, size);
}

}  // namespace vxm
