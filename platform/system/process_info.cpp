/*
 * Asks the system for the program's path, the machine's memory and the CPU time used, answering
 * false or 0 when a query fails.
 */
#include "platform/system/process_info.h"

#include <time.h>
#include <unistd.h>

namespace vxm {

bool GetProgramPath(char* out, size_t capacity) {
  if (out == nullptr || capacity < 2) return false;
  const ssize_t length = readlink("/proc/self/exe", out, capacity - 1);
  // readlink cuts a long path without saying so, so a result that fills the room is refused.
  if (length <= 0 || size_t(length) >= capacity - 1) return false;
  out[length] = 0;
  return true;
}

uint64_t PhysicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return uint64_t(pages) * uint64_t(pageSize);
}

uint64_t ProcessCpuTime100ns() {
  timespec used;
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used) != 0) return 0;
  return uint64_t(used.tv_sec) * 10000000u + uint64_t(used.tv_nsec) / 100u;
}

}  // namespace vxm
