// Conversion between the bytes of a Windows code page and UTF-16 with the
// system's converter. Bytes that do not decode become U+FFFD; units that do not
// encode become '?'.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

// Units (or bytes) written, or -1 when the code page is unknown or the output
// is too small. Nothing is terminated.
long ConvertCodePageToUtf16(uint32_t code_page, const char* bytes, size_t length, uint16_t* out, size_t capacity);
long ConvertUtf16ToCodePage(uint32_t code_page, const uint16_t* units, size_t count, char* out, size_t capacity);

}  // namespace vxm
