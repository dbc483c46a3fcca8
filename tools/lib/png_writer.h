// Writes 8-bit RGB pictures as PNG files (test tools).
#pragma once

#include <cstdint>
#include <vector>

namespace vxm::tools {

// PNG bytes of width x height pixels of 3 bytes each, rows top-down.
std::vector<uint8_t> EncodePngRgb(int width, int height, const uint8_t* rgb);
// False when the file cannot be written or the size is not positive.
bool WritePngRgb(const char* path, int width, int height, const uint8_t* rgb);

}  // namespace vxm::tools
