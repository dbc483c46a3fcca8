// Where text may break between two neighbouring characters: a simple rule
// for alphabetic scripts, a rule over opening, closing, prefix and postfix
// character classes for other text, and one over double-byte code-page
// values for movies below version 6.
#pragma once

#include <cstdint>

namespace vxm {

// Code points of the simple rule: below U+0500, U+0530..U+05FF, U+1E00..U+22FF.
bool IsSimpleChar(uint32_t c);
bool IsOpenChar(uint32_t c);
bool IsCloseChar(uint32_t c);
bool IsPrefixChar(uint32_t c);
bool IsPostfixChar(uint32_t c);

// The class rule: no break after OPEN or before CLOSE, between PREFIX and a
// digit or between a digit and POSTFIX.
bool ClassRule(uint32_t prev, uint32_t next);
// With doubleByte on a multi-byte system code page and a character of 128
// or more: the class rule over the code-page tables; else a break only
// after a space or a hyphen.
bool CodePageRule(uint32_t prev, uint32_t next, bool doubleByte);
// next is 0 at the end of a line; languageCode 0 runs the code-page rule.
bool BreakAllowedForWrap(uint32_t prev, uint32_t next, int languageCode, bool doubleByte);
// As for wrap, and two simple characters also break before a hyphen.
bool BreakAllowedForSelection(uint32_t prev, uint32_t next, int languageCode, bool doubleByte);

}  // namespace vxm
