// Monotonic clocks: a high-resolution performance counter and a millisecond clock.
#pragma once

#include <cstdint>

namespace vxm {

// Ticks of a monotonic counter; PerformanceFrequency() ticks make one second.
uint64_t ReadPerformanceCounter();
uint64_t PerformanceFrequency();

// Milliseconds of a monotonic clock, masked to 31 bits.
uint32_t timeGetTime();

// Milliseconds of the system's monotonic clock in 32 bits (wrapping after
// 49 days), the same in every process of the machine.
uint32_t SystemTickCount();

}  // namespace vxm
