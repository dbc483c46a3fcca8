// Facts about the running process.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

// The full path of the program file (from the proc filesystem's self link).
bool GetProgramPath(char* out, size_t capacity);

// The machine's physical memory in bytes; 0 when it cannot be told.
uint64_t PhysicalMemoryBytes();

// CPU time (user and system) the process has used, in 100 ns units.
uint64_t ProcessCpuTime100ns();

}  // namespace vxm
