/*
 * Turns bytes of a stated encoding into newly allocated UTF-8, and UTF-8 back into narrow text for
 * old versions. The detector's result is a code that the converter accepts, but neither removes
 * the mark: mark bytes left at the front are converted as text.
 */
#include "core/base/text_conversion.h"

#include <cstring>

#include "core/base/code_pages.h"
#include "core/base/cstring_utils.h"
#include "core/memory/mem_alloc.h"
#include "core/base/utf8.h"

namespace vxm {
namespace {

char* EmptyText() { return StrDup(""); }

// Units are assembled from byte pairs, so neither alignment nor the host's byte order matters. An
// odd last byte is dropped: 5 bytes give at most 2 units.
char* Utf16BytesToUtf8(const uint8_t* bytes, size_t length, bool big_endian) {
  const size_t max_units = length / 2;
  uint16_t* units = static_cast<uint16_t*>(MemAlloc((max_units + 1) * sizeof(uint16_t)));
  if (units == nullptr) return nullptr;
  size_t n = 0;
  for (; n < max_units; ++n) {
    const uint8_t first = bytes[2 * n], second = bytes[2 * n + 1];
    const uint16_t unit = big_endian ? static_cast<uint16_t>((first << 8) | second)
                                     : static_cast<uint16_t>((second << 8) | first);
    if (unit == 0) break;
    units[n] = unit;
  }
  units[n] = 0;
  char* text = Utf16ToUtf8(units, false);
  MemFree(units);
  return text;
}

}  // namespace

int DetectByteOrderMark(const uint8_t* bytes, size_t length) {
  if (bytes == nullptr) return kEncodingSystem;
  auto at = [bytes, length](size_t i) -> uint8_t { return i < length ? bytes[i] : 0; };
  // Every mark starts with two non-zero bytes, so this also settles input shorter than two bytes,
  // where at() gives 0.
  if (at(0) == 0 || at(1) == 0) return kEncodingSystem;
  if (at(0) == 0xFE && at(1) == 0xFF) return kEncodingUtf16BigEndian;
  if (at(0) == 0xFF && at(1) == 0xFE) return kEncodingUtf16LittleEndian;
  if (at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) return kEncodingUtf8;
  return kEncodingSystem;
}

char* ConvertTextToUtf8(const uint8_t* bytes, size_t length, int code) {
  if (bytes == nullptr) return EmptyText();
  const char* text = reinterpret_cast<const char*>(bytes);
  switch (code) {
    case kEncodingUtf8:
      // strnlen bounds the scan, since the bytes need not be 0-terminated.
      return StrNDup(text, strnlen(text, length));
    case kEncodingUtf16BigEndian:
    case kEncodingUtf16LittleEndian:
      return Utf16BytesToUtf8(bytes, length, code == kEncodingUtf16BigEndian);
    case kEncoding1252:
    case kEncodingShiftJis:
    case kEncodingKeyboardLayout:
    case kEncodingSystem:
      return MultiByteToUtf8N(text, strnlen(text, length), code);
    default:
      return EmptyText();
  }
}

char* ConvertLoadedTextToUtf8(const char* text, int version, bool use_code_page) {
  if (text == nullptr) return EmptyText();
  // Pure 7-bit text is copied without conversion whatever the version and setting.
  if (IsAsciiString(text) || version < 6 || !use_code_page) return StrDup(text);
  return MultiByteToUtf8(text, kEncodingSystem);
}

char* ConvertTextForVersion(const char* text, int version) {
  if (text == nullptr) return nullptr;
  if (version < 6) return Utf8ToMultiByte(text);
  return StrDup(text);
}

}  // namespace vxm
