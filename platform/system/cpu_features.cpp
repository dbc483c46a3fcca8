#include "platform/system/cpu_features.h"

namespace vxm {

#if defined(__x86_64__) || defined(__i386__)
bool CpuSupportsSse() { return __builtin_cpu_supports("sse"); }
bool CpuSupportsSse2() { return __builtin_cpu_supports("sse2"); }
#else
bool CpuSupportsSse() { return false; }
bool CpuSupportsSse2() { return false; }
#endif

}  // namespace vxm
