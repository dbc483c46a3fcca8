// The "system code page" of narrow text of old movies. Linux has none, so it
// is a setting (default 1252); each supported code page (1252, 932, 936, 949,
// 950) has its own lead-byte table. The keyboard-layout code page is a second
// setting that the host keeps (default: the system code page).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

constexpr uint32_t kDefaultSystemCodePage = 1252;

bool IsSupportedCodePage(uint32_t code_page);
// Unsupported code pages are refused (false) and the setting is kept.
bool SetSystemCodePage(uint32_t code_page);
uint32_t GetSystemCodePage();
bool SetKeyboardCodePage(uint32_t code_page);  // 0 = follow the system code page
uint32_t GetKeyboardCodePage();

// Whether the system code page has double-byte characters.
bool GetAnsiCodePageIsMultiByte();
// Lead byte of a double-byte character in the system code page.
bool IsDbcsLeadByte(uint8_t byte);
bool IsCodePageLeadByte(uint32_t code_page, uint8_t byte);

// Units written into out, or -1 (unsupported code page, output too small).
long CodePageToUtf16(uint32_t code_page, const char* bytes, size_t length, uint16_t* out, size_t capacity);
long Utf16ToCodePage(uint32_t code_page, const uint16_t* units, size_t count, char* out, size_t capacity);

// New MemAlloc UTF-8 text of narrow text in code page 1252 (code 3), 932 (4),
// the keyboard layout's (5) or the system's (6); other codes and failures give "".
char* MultiByteToUtf8(const char* text, int code);
char* MultiByteToUtf8N(const char* bytes, size_t length, int code);
// New MemAlloc text in the system code page; ASCII is copied; null, empty
// input and failures give "".
char* Utf8ToMultiByte(const char* text);

}  // namespace vxm
