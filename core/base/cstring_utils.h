// The player's own narrow C-string routines: ASCII-only case folding, null
// inputs accepted as described per routine. New strings come from MemAlloc
// and are freed by the caller with MemFree.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vxm {

// 0x20 for 'A'-'Z', 0 elsewhere: c ^ kCaseFoldTable[c] lower-cases ASCII letters only.
extern const std::array<uint8_t, 256> kCaseFoldTable;
inline uint8_t FoldByte(uint8_t c) { return static_cast<uint8_t>(c ^ kCaseFoldTable[c]); }

// Null strings compare as empty ones.
int StrCmp(const char* a, const char* b);             // signed bytes
int StrCompareNoCase(const char* a, const char* b);   // folded, unsigned
int StrCompareNoCaseN(const char* a, const char* b, size_t n);
bool StrEqualNoCase(const char* a, const char* b);  // false when either is null
bool StrEqualMaybeNoCase(const char* a, const char* b, bool case_sensitive);

// The text after the prefix, or null when it does not start with it (or either is null).
const char* StartsWith(const char* text, const char* prefix);
const char* StartsWithNoCase(const char* text, const char* prefix);
const uint16_t* WideStartsWith(const uint16_t* text, const char* prefix);
const uint16_t* WideStartsWithNoCase(const uint16_t* text, const char* prefix);

// Optional '-', then decimal digits up to the first non-digit; wraps in 32 bits.
int32_t ParseDecimalInt(const char* text);
int32_t WideParseDecimalInt(const uint16_t* text);

const char* StrChr(const char* text, char byte);   // null for an empty text and for 0
const char* StrRChr(const char* text, char byte);
// A null or empty needle gives the text; an empty text gives null.
const char* StrStr(const char* text, const char* needle);

char* StrDup(const char* text);
char* StrNDup(const char* text, size_t n);  // exactly n bytes plus a terminator
char* StrConcatDup(const char* a, const char* b);
inline char* StrDupCopy(const char* text) { return StrDup(text); }

char HexDigitChar(int value);  // '0'-'9', 'A'-'F' of the low 4 bits
int HexDigitValue(int c);      // 0-15, or -1
bool IsAsciiLetter(int c);

}  // namespace vxm
