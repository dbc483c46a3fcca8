// Facts about the running process.
#pragma once

#include <cstddef>

namespace vxm {

// The full path of the program file (from the proc filesystem's self link).
bool GetProgramPath(char* out, size_t capacity);

}  // namespace vxm
