// The player's UTF-8: the BMP-only form of 1-3 bytes per UTF-16 unit (a
// surrogate pair is two 3-byte sequences); 4-byte and longer sequences decode
// to U+FFFD and overlong forms are accepted, so security checks on paths and
// URLs must look at decoded text, never at the raw bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

constexpr uint16_t kReplacementChar = 0xFFFD;

// 1 for 0x00-0xBF (continuation bytes met as leads count as single bytes),
// 2 for 0xC0-0xDF, 3 for 0xE0-0xEF, 4, 5, 6 for 0xF0-0xF7, 0xF8-0xFB, 0xFC-0xFF.
int Utf8SequenceLength(uint8_t lead);

// Decodes one character; returns the sequence length of the lead byte even for
// a bad sequence (which decodes to U+FFFD). Continuation bytes are read only
// while they are continuation bytes, so a terminating 0 is never passed over
// while reading, but the returned length may pass it: callers walking a
// terminated text use DecodeUtf8CharBounded.
int DecodeUtf8Char(const uint8_t* bytes, uint16_t* unit);
// As above, or 0 when the sequence would run past end (the unit is then 0 when
// the first byte is 0 or there is none, else U+FFFD).
int DecodeUtf8CharBounded(const uint8_t* bytes, const uint8_t* end, uint16_t* unit);
// The position n characters before position, or null when that passes start.
const uint8_t* Utf8StepBack(const uint8_t* position, int n, const uint8_t* start);

// Bytes written (1-3), or 0 when they do not fit before end.
int EncodeUtf8Char(uint16_t unit, uint8_t* out, const uint8_t* end);
inline int WriteUtf8Char(uint16_t unit, uint8_t* out, const uint8_t* end) { return EncodeUtf8Char(unit, out, end); }

// Encodes n units; with out null returns the byte count needed. Returns 0 for
// null or empty input, and 0 (with a 0 byte at out[0]) when the output is too small.
size_t Utf16ToUtf8Bytes(const uint16_t* units, size_t n, uint8_t* out, size_t capacity);

// Decodes length bytes into out. A sequence cut by the end of the input ends
// the output with a 0 unit, counted in the result; an output that fills up
// gets a 0 unit at its start and the result 0. With out null: the unit count
// when the input ends on a sequence boundary, else 0.
size_t DecodeUtf8ToWide(const uint8_t* bytes, size_t length, uint16_t* out, size_t capacity);

// New MemAlloc UTF-16 text (0-terminated); null for a non-empty text that
// yields no unit, or when memory runs out.
uint16_t* Utf8ToUtf16(const char* text);
// New MemAlloc UTF-8 text of a 0-terminated UTF-16 text; swap first swaps the
// bytes of every unit (big-endian input). Null or empty input gives "".
char* Utf16ToUtf8(const uint16_t* units, bool swap);

// True for null, empty and pure 7-bit text.
bool IsAsciiString(const char* text);

}  // namespace vxm
