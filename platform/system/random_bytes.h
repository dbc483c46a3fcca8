// Bytes from the system's cryptographic random generator.
#pragma once

#include <cstddef>

namespace vxm {

// Fills `count` bytes; false when the generator could not supply them.
bool GetRandomBytes(void* buffer, size_t count);

}  // namespace vxm
