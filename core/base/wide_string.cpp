/*
 * Handles 0-terminated arrays of 16-bit units and maps case by binary search in two constant
 * tables. The whole-text and case-blind functions apply the single-unit mapping one unit at a
 * time, so conversion in place never changes the length. Pointers are not tested for null.
 */
#include "core/base/wide_string.h"

namespace vxm {
namespace {

uint16_t MapCase(const CasePair* table, int count, uint16_t unit) {
  int low = 0;
  int high = count - 1;
  // Correct only while the table is sorted by from; an entry out of order could be missed. With
  // 707 entries the search takes at most 10 probes.
  while (low <= high) {
    const int middle = (low + high) / 2;
    if (table[middle].from == unit) return table[middle].to;
    if (table[middle].from < unit) {
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return unit;
}

}  // namespace

size_t WideStrLen(const uint16_t* text) {
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

int WideStrCmp(const uint16_t* a, const uint16_t* b) {
  for (;; ++a, ++b) {
    // Subtracting as int keeps the sign right over the full range: 1 against 0xFFFF gives -65534.
    if (*a != *b) return static_cast<int>(*a) - static_cast<int>(*b);
    if (*a == 0) return 0;
  }
}

int WideStrNCmp(const uint16_t* a, const uint16_t* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return static_cast<int>(a[i]) - static_cast<int>(b[i]);
    // Both units are equal here, so testing one detects the end of both texts.
    if (a[i] == 0) return 0;
  }
  return 0;
}

uint16_t* WideStrCpy(uint16_t* destination, const uint16_t* source) {
  size_t i = 0;
  // The terminator is copied too, so destination needs WideStrLen(source) + 1 units.
  do {
    destination[i] = source[i];
  } while (source[i++] != 0);
  return destination;
}

uint16_t WideCharToUpper(uint16_t unit) { return MapCase(kLowerToUpper, kLowerToUpperCount, unit); }

uint16_t WideCharToLower(uint16_t unit) { return MapCase(kUpperToLower, kUpperToLowerCount, unit); }

void WideStrToUpper(uint16_t* text) {
  for (; *text != 0; ++text) *text = WideCharToUpper(*text);
}

void WideStrToLower(uint16_t* text) {
  for (; *text != 0; ++text) *text = WideCharToLower(*text);
}

int WideStrCompareNoCaseN(const uint16_t* a, const uint16_t* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const uint16_t la = WideCharToLower(a[i]);
    const uint16_t lb = WideCharToLower(b[i]);
    if (la != lb) return static_cast<int>(la) - static_cast<int>(lb);
    if (a[i] == 0) return 0;
  }
  return 0;
}

}  // namespace vxm
