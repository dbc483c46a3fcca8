/*
 * Wraps AddressSanitizer's region macros when VXM_SANITIZE is defined; otherwise both functions
 * are empty.
 */
#include "platform/system/sanitizer.h"

#if defined(VXM_SANITIZE)
#include <sanitizer/asan_interface.h>

#include <cstdlib>
#include <cstring>
#endif

namespace vxm {

#if defined(VXM_SANITIZE)
namespace {
// On when the environment sets VXM_MEM_POISON to anything but "0"; read once.
bool PoisonOn() {
  // The static is initialised on the first call, and the language makes that thread-safe. Changing
  // the variable later has no effect; unset or empty counts as off.
  static const bool on = [] {
    const char* env = std::getenv("VXM_MEM_POISON");
    return env && *env && std::strcmp(env, "0") != 0;
  }();
  return on;
}
}  // namespace
#endif

void PoisonMemory(const void* address, size_t size) {
#if defined(VXM_SANITIZE)
  if (size && PoisonOn()) ASAN_POISON_MEMORY_REGION(address, size);
#else
  (void)address;
  (void)size;
#endif
}

void UnpoisonMemory(const void* address, size_t size) {
#if defined(VXM_SANITIZE)
  if (size && PoisonOn()) ASAN_UNPOISON_MEMORY_REGION(address, size);
#else
  (void)address;
  (void)size;
#endif
}

}  // namespace vxm
