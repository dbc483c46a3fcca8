/*
 * Answers questions about the processor from compiler probes and cpuid on x86, with stubs that
 * answer false or empty elsewhere. The clock rate comes from the proc filesystem. Reading the
 * environment or the file is kept apart from judging the text, so PlainKernelsAsked and
 * CpuMhzFromTable work on any given string.
 */
#include "platform/system/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace vxm {

#if defined(__x86_64__) || defined(__i386__)
bool CpuSupportsSse() { return __builtin_cpu_supports("sse"); }
bool CpuSupportsSse2() { return __builtin_cpu_supports("sse2"); }
// The compiler's probe checks the operating system's register saving too.
bool CpuSupportsAvx2() { return __builtin_cpu_supports("avx2"); }

std::string CpuVendor() {
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) == 0) return std::string();
  char vendor[13];
  std::memcpy(vendor, &ebx, 4);
  // Leaf 0 spreads the text over EBX, EDX, ECX in that order: "Genu", "ineI", "ntel".
  std::memcpy(vendor + 4, &edx, 4);
  std::memcpy(vendor + 8, &ecx, 4);
  vendor[12] = '\0';
  return vendor;
}
#else
bool CpuSupportsSse() { return false; }
bool CpuSupportsSse2() { return false; }
bool CpuSupportsAvx2() { return false; }
std::string CpuVendor() { return std::string(); }
#endif

bool PlainKernelsAsked(const char* value) { return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0; }

bool PlainKernelsForced() { return PlainKernelsAsked(std::getenv("VXM_PLAIN_KERNELS")); }

// An unreadable vendor is an empty string and so counts as not Intel.
bool CpuSupportsSse2ForNonIntel() { return CpuSupportsSse2() && CpuVendor() != "GenuineIntel"; }

unsigned CpuMhzFromTable(const std::string& cpuinfo) {
  size_t start = 0;
  while (start < cpuinfo.size()) {
    size_t end = cpuinfo.find('\n', start);
    if (end == std::string::npos) end = cpuinfo.size();
    const std::string line = cpuinfo.substr(start, end - start);
    // After a last line without a newline this passes the size and ends the loop.
    start = end + 1;
    if (line.compare(0, 7, "cpu MHz") != 0) continue;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return 0;
    const double mhz = std::strtod(line.c_str() + colon + 1, nullptr);
    // Drops the fraction, 2399.998 giving 2399. The bounds keep the cast within unsigned range,
    // and NaN fails them too. The first matching line decides, even when its value is unusable.
    return mhz >= 1 && mhz < 1e7 ? unsigned(mhz) : 0;
  }
  return 0;
}

unsigned GetCpuMhz() {
  std::ifstream in("/proc/cpuinfo");
  if (!in) return 0;
  // Read to the end by iterator, since proc files report a size of zero.
  const std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return CpuMhzFromTable(table);
}

}  // namespace vxm
