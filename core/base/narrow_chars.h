// Character operations on narrow text that count by movie version: UTF-8
// sequences from version 6, double-byte characters of the system code page
// (or plain bytes) below it. Used by the old string actions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

int32_t NarrowCharCount(const char* text, int version, bool multi_byte);
int NarrowCompare(const char* a, const char* b, int version);
// Steps over n characters, never past the end of the text.
const char* NarrowAdvance(const char* text, int32_t n, int version);
// New MemAlloc text of count characters from start (clamped to the text; a
// negative count means the rest).
char* NarrowSubstring(const char* text, int32_t start, int32_t count, int version, bool multi_byte);

}  // namespace vxm
