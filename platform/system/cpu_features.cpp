#include "platform/system/cpu_features.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vxm {

#if defined(__x86_64__) || defined(__i386__)
bool CpuSupportsSse() { return __builtin_cpu_supports("sse"); }
bool CpuSupportsSse2() { return __builtin_cpu_supports("sse2"); }
#else
bool CpuSupportsSse() { return false; }
bool CpuSupportsSse2() { return false; }
#endif

unsigned GetCpuMhz() {
  std::FILE* file = std::fopen("/proc/cpuinfo", "r");
  if (file == nullptr) return 0;
  char line[256];
  unsigned mhz = 0;
  while (mhz == 0 && std::fgets(line, sizeof line, file) != nullptr) {
    if (std::strncmp(line, "cpu MHz", 7) != 0) continue;
    const char* colon = std::strchr(line, ':');
    if (colon != nullptr) mhz = unsigned(std::strtod(colon + 1, nullptr));
  }
  std::fclose(file);
  return mhz;
}

}  // namespace vxm
