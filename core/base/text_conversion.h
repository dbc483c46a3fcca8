// Conversion of loaded and named-encoding text to the player's UTF-8, and of
// UTF-8 to the narrow form of old movies (the system code page).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

enum TextEncodingKind : int {
  kEncodingUtf8 = 0,
  kEncodingUtf16BigEndian = 1,
  kEncodingUtf16LittleEndian = 2,
  kEncoding1252 = 3,
  kEncodingShiftJis = 4,
  kEncodingKeyboardLayout = 5,
  kEncodingSystem = 6,
};

// 1 (FE FF), 2 (FF FE), 0 (EF BB BF), else 6; bytes past length count as 0.
int DetectByteOrderMark(const uint8_t* bytes, size_t length);
// New MemAlloc UTF-8 text of the first length bytes (up to a 0 byte, or a 0
// unit for UTF-16) in the given encoding; unknown codes give "".
char* ConvertTextToUtf8(const uint8_t* bytes, size_t length, int code);
// Loaded variables and data: converted from the system code page only from
// version 6 with useCodepage; otherwise copied.
char* ConvertLoadedTextToUtf8(const char* text, int version, bool use_code_page);
// Below version 6 the UTF-8 text goes to the system code page; null gives null.
char* ConvertTextForVersion(const char* text, int version);

}  // namespace vxm
