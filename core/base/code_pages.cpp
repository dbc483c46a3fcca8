/*
 * Converts narrow text between a small set of Windows code pages, UTF-16 and UTF-8, guided by two
 * process-wide settings. Code page 1252 is converted here from a table, and the double-byte pages
 * are handed to the platform converter. The UTF-8 routines go through a temporary UTF-16 buffer,
 * which they free themselves, and return a new string that the caller owns. The setters admit only
 * supported pages, so the conversions can use the current settings without checking them again.
 */
#include "core/base/code_pages.h"

#include <atomic>
#include <cstring>

#include "core/memory/mem_alloc.h"
#include "core/base/utf8.h"
#include "platform/system/code_page_converter.h"

namespace vxm {
namespace {

std::atomic<uint32_t> g_system_code_page{kDefaultSystemCodePage};
// 0 stands for "follow the system code page" and is resolved on reading, so a later change of the
// system setting shows through.
std::atomic<uint32_t> g_keyboard_code_page{0};

// Windows-1252 bytes 0x80-0x9F; the five unassigned bytes map to the C1
// control of the same value, as the Windows converter does.
constexpr uint16_t k1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Lead-byte ranges of the double-byte code pages.
struct LeadRange {
  // Both ends are inclusive. The pair {1, 0} is an empty range, since no byte is both at least 1
  // and at most 0.
  uint8_t low, high;
};
struct CodePageInfo {
  uint32_t code_page;
  LeadRange leads[2];
};
constexpr CodePageInfo kCodePages[] = {
    {1252, {{1, 0}, {1, 0}}},
    {932, {{0x81, 0x9F}, {0xE0, 0xFC}}},
    {936, {{0x81, 0xFE}, {1, 0}}},
    {949, {{0x81, 0xFE}, {1, 0}}},
    {950, {{0x81, 0xFE}, {1, 0}}},
};

// The table doubles as the list of supported code pages: null here means unsupported everywhere
// else.
const CodePageInfo* FindCodePage(uint32_t code_page) {
  for (const CodePageInfo& info : kCodePages) {
    if (info.code_page == code_page) return &info;
  }
  return nullptr;
}

// The fallback result of the UTF-8 routines. It is allocated so that callers can free every result
// alike; it is null only when even this one byte can't be allocated.
char* EmptyText() {
  char* text = static_cast<char*>(MemAlloc(1));
  if (text) text[0] = 0;
  return text;
}

char* CopyText(const char* text, size_t length) {
  char* copy = static_cast<char*>(MemAlloc(length + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = 0;
  return copy;
}

// Returns 0 for an unknown code, which matches no table entry and makes the caller give empty
// text.
uint32_t CodePageOfEncoding(int code) {
  switch (code) {
    case 3: return 1252;
    case 4: return 932;
    case 5: return GetKeyboardCodePage();
    case 6: return GetSystemCodePage();
    default: return 0;
  }
}

}  // namespace

bool IsSupportedCodePage(uint32_t code_page) { return FindCodePage(code_page) != nullptr; }

bool SetSystemCodePage(uint32_t code_page) {
  if (!IsSupportedCodePage(code_page)) return false;
  g_system_code_page.store(code_page);
  return true;
}

uint32_t GetSystemCodePage() { return g_system_code_page.load(); }

bool SetKeyboardCodePage(uint32_t code_page) {
  if (code_page != 0 && !IsSupportedCodePage(code_page)) return false;
  g_keyboard_code_page.store(code_page);
  return true;
}

uint32_t GetKeyboardCodePage() {
  const uint32_t code_page = g_keyboard_code_page.load();
  return code_page != 0 ? code_page : GetSystemCodePage();
}

bool IsCodePageLeadByte(uint32_t code_page, uint8_t byte) {
  const CodePageInfo* info = FindCodePage(code_page);
  if (info == nullptr) return false;
  for (const LeadRange& range : info->leads) {
    if (byte >= range.low && byte <= range.high) return true;
  }
  return false;
}

// Every supported page other than 1252 has at least one lead-byte range, so this one comparison is
// enough.
bool GetAnsiCodePageIsMultiByte() { return GetSystemCodePage() != 1252; }

bool IsDbcsLeadByte(uint8_t byte) { return IsCodePageLeadByte(GetSystemCodePage(), byte); }

long CodePageToUtf16(uint32_t code_page, const char* bytes, size_t length, uint16_t* out, size_t capacity) {
  if (!IsSupportedCodePage(code_page)) return -1;
  if (code_page != 1252) return ConvertCodePageToUtf16(code_page, bytes, length, out, capacity);
  if (length > capacity) return -1;
  for (size_t i = 0; i < length; ++i) {
    const uint8_t b = static_cast<uint8_t>(bytes[i]);
    // Outside 0x80-0x9F a byte equals its Unicode value. Inside, the table decides: byte 0x80
    // takes entry 0 and becomes 0x20AC.
    out[i] = (b >= 0x80 && b < 0xA0) ? k1252High[b - 0x80] : b;
  }
  return static_cast<long>(length);
}

long Utf16ToCodePage(uint32_t code_page, const uint16_t* units, size_t count, char* out, size_t capacity) {
  if (!IsSupportedCodePage(code_page)) return -1;
  if (code_page != 1252) return ConvertUtf16ToCodePage(code_page, units, count, out, capacity);
  if (count > capacity) return -1;
  for (size_t i = 0; i < count; ++i) {
    const uint16_t u = units[i];
    // Stays '?' when the unit has no byte in code page 1252.
    uint8_t b = '?';
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
      b = static_cast<uint8_t>(u);
    } else {
      for (int k = 0; k < 32; ++k) {
        // The reverse of the table lookup: unit 0x2122 is found at k = 25 and gives byte 0x99.
        if (k1252High[k] == u) b = static_cast<uint8_t>(0x80 + k);
      }
    }
    out[i] = static_cast<char>(b);
  }
  return static_cast<long>(count);
}

char* MultiByteToUtf8N(const char* bytes, size_t length, int code) {
  const uint32_t code_page = CodePageOfEncoding(code);
  if (bytes == nullptr || length == 0 || code_page == 0) return EmptyText();
  // Every byte yields at most one unit.
  uint16_t* units = static_cast<uint16_t*>(MemAlloc((length + 1) * sizeof(uint16_t)));
  if (units == nullptr) return EmptyText();
  const long count = CodePageToUtf16(code_page, bytes, length, units, length);
  char* result = nullptr;
  if (count >= 0) {
    // The conversion was given room for length units, so the extra unit allocated above is free
    // for this terminator. Utf16ToUtf8 gets no length and depends on it.
    units[count] = 0;
    result = Utf16ToUtf8(units, false);
  }
  MemFree(units);
  return result ? result : EmptyText();
}

char* MultiByteToUtf8(const char* text, int code) {
  if (text == nullptr) return EmptyText();
  return MultiByteToUtf8N(text, std::strlen(text), code);
}

char* Utf8ToMultiByte(const char* text) {
  if (text == nullptr || text[0] == 0) return EmptyText();
  const size_t length = std::strlen(text);
  if (IsAsciiString(text)) {
    char* copy = CopyText(text, length);
    return copy ? copy : EmptyText();
  }
  // One unit per input byte is enough: a UTF-8 sequence of one to three bytes makes one unit, and
  // one of four bytes makes two.
  uint16_t* units = static_cast<uint16_t*>(MemAlloc(length * sizeof(uint16_t)));
  if (units == nullptr) return EmptyText();
  size_t count = DecodeUtf8ToWide(reinterpret_cast<const uint8_t*>(text), length, units, length);
  if (count > 0 && units[count - 1] == 0) --count;  // a cut sequence ends the text
  const size_t capacity = length * 3 + 1;
  char* out = static_cast<char*>(MemAlloc(capacity));
  if (out == nullptr) {
    MemFree(units);
    return EmptyText();
  }
  // The last byte of the buffer is held back from the converter so that the terminator below fits.
  const long written = Utf16ToCodePage(GetSystemCodePage(), units, count, out, capacity - 1);
  MemFree(units);
  if (written < 0) {
    MemFree(out);
    return EmptyText();
  }
  out[written] = 0;
  return out;
}

}  // namespace vxm
