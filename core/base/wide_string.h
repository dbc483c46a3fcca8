// 0-terminated UTF-16 string primitives and the one-to-one Unicode case
// mappings of the Basic Multilingual Plane used by the script strings.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

size_t WideStrLen(const uint16_t* text);
// Difference of the first differing units (unsigned), 0 when equal.
int WideStrCmp(const uint16_t* a, const uint16_t* b);
int WideStrNCmp(const uint16_t* a, const uint16_t* b, size_t n);
uint16_t* WideStrCpy(uint16_t* destination, const uint16_t* source);

// Units without a mapping map to themselves.
uint16_t WideCharToUpper(uint16_t unit);
uint16_t WideCharToLower(uint16_t unit);
// In place, up to the first 0 unit.
void WideStrToUpper(uint16_t* text);
void WideStrToLower(uint16_t* text);
// At most n units compared by their lower-case forms.
int WideStrCompareNoCaseN(const uint16_t* a, const uint16_t* b, size_t n);

struct CasePair {
  uint16_t from;
  uint16_t to;
};
constexpr int kLowerToUpperCount = 707;
constexpr int kUpperToLowerCount = 697;
extern const CasePair kLowerToUpper[kLowerToUpperCount];  // sorted by from
extern const CasePair kUpperToLower[kUpperToLowerCount];

}  // namespace vxm
