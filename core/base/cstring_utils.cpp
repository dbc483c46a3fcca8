/*
 * Provides null-tolerant searching, comparing, parsing and copying of C strings without using the
 * locale. Case-insensitive comparisons go through a 256-entry fold table, while the prefix tests
 * and the decimal parser are templates shared by the narrow and 16-bit versions. The copying
 * routines allocate with MemAlloc and return null when an input is null or the allocation fails.
 */
#include "core/base/cstring_utils.h"

#include <cstring>

#include "core/memory/mem_alloc.h"

namespace vxm {
namespace {

constexpr std::array<uint8_t, 256> MakeFoldTable() {
  std::array<uint8_t, 256> table{};
  // 0x20 is the bit that separates the two cases: 'A' is 0x41, and 0x41 ^ 0x20 is 0x61, 'a'. The
  // zero entries leave other bytes unchanged.
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = 0x20;
  return table;
}

const char* OrEmpty(const char* text) { return text ? text : ""; }

uint8_t Byte(const char* p) { return static_cast<uint8_t>(*p); }

// Folds only a-z to A-Z.
unsigned UpperAscii(unsigned c) { return (c >= 'a' && c <= 'z') ? c - 0x20 : c; }

// Returns the position after the prefix, so an empty prefix gives the text itself. A text shorter
// than the prefix stops at its own terminator, which can't equal a nonzero prefix byte, so nothing
// beyond it is read.
template <typename Unit>
const Unit* MatchPrefix(const Unit* text, const char* prefix, bool fold) {
  if (text == nullptr || prefix == nullptr) return nullptr;
  for (; *prefix != 0; ++prefix, ++text) {
    // Plain char may be signed; the mask keeps a byte such as 0xE9 at 233 to match the unsigned
    // prefix byte.
    const unsigned t = static_cast<unsigned>(*text) & (sizeof(Unit) == 1 ? 0xFFu : 0xFFFFu);
    const unsigned p = static_cast<uint8_t>(*prefix);
    if (fold ? UpperAscii(t) != UpperAscii(p) : t != p) return nullptr;
  }
  return text;
}

template <typename Unit>
int32_t ParseDecimal(const Unit* text) {
  if (text == nullptr) return 0;
  bool negative = false;
  if (*text == '-') {
    negative = true;
    ++text;
  }
  // Accumulates unsigned because signed overflow would be undefined. "4294967297" wraps to 1, and
  // "-12ab" gives -12.
  uint32_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10u + static_cast<uint32_t>(*text - '0');
  return static_cast<int32_t>(negative ? 0u - value : value);
}

}  // namespace

extern const std::array<uint8_t, 256> kCaseFoldTable = MakeFoldTable();

int StrCmp(const char* a, const char* b) {
  a = OrEmpty(a);
  b = OrEmpty(b);
  for (; *a == *b; ++a, ++b) {
    if (*a == 0) return 0;
  }
  // Bytes from 0x80 up count as negative and sort before ASCII: 0xE9 against 'a' gives -23 - 97 =
  // -120. StrCompareNoCase orders the same pair the other way round.
  return static_cast<signed char>(*a) - static_cast<signed char>(*b);
}

int StrCompareNoCase(const char* a, const char* b) {
  a = OrEmpty(a);
  b = OrEmpty(b);
  for (;; ++a, ++b) {
    const int fa = FoldByte(Byte(a));
    const int fb = FoldByte(Byte(b));
    // Letters are compared in lower case, so 'A' counts as 0x61 and sorts after '_' (0x5F).
    if (fa != fb || fa == 0) return fa - fb;
  }
}

int StrCompareNoCaseN(const char* a, const char* b, size_t n) {
  if (n == 0) return 0;
  a = OrEmpty(a);
  b = OrEmpty(b);
  for (size_t i = 0;; ++i) {
    const int fa = FoldByte(Byte(a + i));
    const int fb = FoldByte(Byte(b + i));
    // Testing for the last index here, after the comparison, means that no byte past the first n
    // is read.
    if (fa != fb || fa == 0 || i + 1 == n) return fa - fb;
  }
}

bool StrEqualNoCase(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return false;
  return StrCompareNoCase(a, b) == 0;
}

bool StrEqualMaybeNoCase(const char* a, const char* b, bool case_sensitive) {
  if (a == nullptr || b == nullptr) return false;
  return case_sensitive ? std::strcmp(a, b) == 0 : StrCompareNoCase(a, b) == 0;
}

const char* StartsWith(const char* text, const char* prefix) { return MatchPrefix(text, prefix, false); }
const char* StartsWithNoCase(const char* text, const char* prefix) { return MatchPrefix(text, prefix, true); }
const uint16_t* WideStartsWith(const uint16_t* text, const char* prefix) { return MatchPrefix(text, prefix, false); }
const uint16_t* WideStartsWithNoCase(const uint16_t* text, const char* prefix) {
  return MatchPrefix(text, prefix, true);
}

int32_t ParseDecimalInt(const char* text) { return ParseDecimal(text); }
int32_t WideParseDecimalInt(const uint16_t* text) { return ParseDecimal(text); }

const char* StrChr(const char* text, char byte) {
  if (text == nullptr || byte == 0) return nullptr;
  for (; *text != 0; ++text) {
    if (*text == byte) return text;
  }
  return nullptr;
}

const char* StrRChr(const char* text, char byte) {
  if (text == nullptr || byte == 0) return nullptr;
  const char* found = nullptr;
  for (; *text != 0; ++text) {
    if (*text == byte) found = text;
  }
  return found;
}

const char* StrStr(const char* text, const char* needle) {
  // The needle is tested first, so an empty needle in an empty text still gives the text, and a
  // null text gives null.
  if (needle == nullptr || needle[0] == 0) return text;
  if (text == nullptr || text[0] == 0) return nullptr;
  return std::strstr(text, needle);
}

char* StrNDup(const char* text, size_t n) {
  if (text == nullptr) return nullptr;
  char* copy = static_cast<char*>(MemAlloc(n + 1));
  if (copy == nullptr) return nullptr;
  // Does not stop at a terminator: the caller must supply at least n readable bytes.
  std::memcpy(copy, text, n);
  copy[n] = 0;
  return copy;
}

char* StrDup(const char* text) { return text ? StrNDup(text, std::strlen(text)) : nullptr; }

char* StrConcatDup(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return nullptr;
  const size_t la = std::strlen(a), lb = std::strlen(b);
  char* joined = static_cast<char*>(MemAlloc(la + lb + 1));
  if (joined == nullptr) return nullptr;
  std::memcpy(joined, a, la);
  // Copies lb + 1 bytes to bring along the terminator of b.
  std::memcpy(joined + la, b, lb + 1);
  return joined;
}

char HexDigitChar(int value) { return "0123456789ABCDEF"[value & 15]; }

int HexDigitValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsAsciiLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace vxm
