/*
 * Converts between UTF-8 and 16-bit units, one unit per sequence, with the lead byte alone fixing
 * how many bytes a sequence takes. The bulk decoder and the single-character functions share
 * DecodeSequence, and all encoding goes through EncodeUtf8Char, so both directions treat
 * surrogates as ordinary units. The bulk functions work in caller storage and can measure first;
 * the two that return new text allocate it with MemAlloc, and the caller releases it.
 */
#include "core/base/utf8.h"

#include <cstring>

#include "core/memory/mem_alloc.h"

namespace vxm {
namespace {

bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// Decodes the sequence at bytes whose length L is known to be readable up to
// `available` bytes (continuations are checked in order, never past a
// non-continuation byte).
uint16_t DecodeSequence(const uint8_t* bytes, int length, size_t available) {
  // The order of the tests limits the reads: bytes[1] is touched only when available, and bytes[2]
  // only after bytes[1] proved to be a continuation, so a terminating 0 stops the decoding. E2 82
  // AC gives 0x2000 + 0x80 + 0x2C = 0x20AC.
  const uint8_t b0 = bytes[0];
  if (length == 1) return b0;
  if (length > 3) return kReplacementChar;
  if (available < 2 || !IsContinuation(bytes[1])) return kReplacementChar;
  if (length == 2) return static_cast<uint16_t>(((b0 & 0x1F) << 6) + (bytes[1] & 0x3F));
  if (available < 3 || !IsContinuation(bytes[2])) return kReplacementChar;
  return static_cast<uint16_t>(((b0 & 0x0F) << 12) + ((bytes[1] & 0x3F) << 6) + (bytes[2] & 0x3F));
}

uint16_t Swap(uint16_t unit) { return static_cast<uint16_t>((unit >> 8) | (unit << 8)); }

}  // namespace

int Utf8SequenceLength(uint8_t lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  if (lead < 0xFC) return 5;
  return 6;
}

int DecodeUtf8Char(const uint8_t* bytes, uint16_t* unit) {
  // The sequence length stands in for the available count, so only the continuation tests stop the
  // reads here.
  const int length = Utf8SequenceLength(bytes[0]);
  *unit = DecodeSequence(bytes, length, static_cast<size_t>(length));
  return length;
}

int DecodeUtf8CharBounded(const uint8_t* bytes, const uint8_t* end, uint16_t* unit) {
  if (bytes >= end) {
    *unit = 0;
    return 0;
  }
  const int length = Utf8SequenceLength(bytes[0]);
  const size_t available = static_cast<size_t>(end - bytes);
  if (static_cast<size_t>(length) > available) {
    *unit = bytes[0] == 0 ? 0 : kReplacementChar;
    return 0;
  }
  *unit = DecodeSequence(bytes, length, available);
  return length;
}

const uint8_t* Utf8StepBack(const uint8_t* position, int n, const uint8_t* start) {
  for (int i = 0; i < n; ++i) {
    // Tested before every step, so standing at start with steps left gives null, while n = 0
    // returns position itself. With the bytes 61 C3 A9, one step from the end lands on C3, two on
    // 61, and three give null.
    if (position <= start) return nullptr;
    --position;
    while (position > start && IsContinuation(*position)) --position;
  }
  return position;
}

// Writes no terminator. The room is checked before the first byte is stored, so a unit is written
// whole or not at all: 0xE9 becomes C3 A9 or nothing.
int EncodeUtf8Char(uint16_t unit, uint8_t* out, const uint8_t* end) {
  const ptrdiff_t room = end - out;
  if (unit < 0x80) {
    if (room < 1) return 0;
    out[0] = static_cast<uint8_t>(unit);
    return 1;
  }
  if (unit < 0x800) {
    if (room < 2) return 0;
    out[0] = static_cast<uint8_t>(0xC0 | (unit >> 6));
    out[1] = static_cast<uint8_t>(0x80 | (unit & 0x3F));
    return 2;
  }
  if (room < 3) return 0;
  out[0] = static_cast<uint8_t>(0xE0 | (unit >> 12));
  out[1] = static_cast<uint8_t>(0x80 | ((unit >> 6) & 0x3F));
  out[2] = static_cast<uint8_t>(0x80 | (unit & 0x3F));
  return 3;
}

size_t Utf16ToUtf8Bytes(const uint16_t* units, size_t n, uint8_t* out, size_t capacity) {
  if (units == nullptr || n == 0) return 0;
  if (out == nullptr) {
    size_t needed = 0;
    // These limits must match those in EncodeUtf8Char, or the measured size would differ from what
    // is written.
    for (size_t i = 0; i < n; ++i) needed += units[i] < 0x80 ? 1 : (units[i] < 0x800 ? 2 : 3);
    return needed;
  }
  size_t written = 0;
  for (size_t i = 0; i < n; ++i) {
    const int count = EncodeUtf8Char(units[i], out + written, out + capacity);
    if (count == 0) {
      if (capacity > 0) out[0] = 0;
      return 0;
    }
    written += static_cast<size_t>(count);
  }
  // No 0 byte is appended; the caller ends the text using this count.
  return written;
}

size_t DecodeUtf8ToWide(const uint8_t* bytes, size_t length, uint16_t* out, size_t capacity) {
  if (bytes == nullptr || length == 0) return 0;
  size_t i = 0;
  size_t count = 0;
  if (out == nullptr) {
    while (i < length) {
      i += static_cast<size_t>(Utf8SequenceLength(bytes[i]));
      ++count;
    }
    // A cut sequence carries i past length, which is how it is noticed: 61 C3 moves i from 0 to 1
    // to 3, and 3 is not 2.
    return i == length ? count : 0;
  }
  while (i < length) {
    const size_t sequence = static_cast<size_t>(Utf8SequenceLength(bytes[i]));
    if (i + sequence > length) {
      if (count < capacity) {
        out[count] = 0;
        return count + 1;
      }
      if (capacity > 0) out[0] = 0;
      return 0;
    }
    if (count >= capacity) {
      if (capacity > 0) out[0] = 0;
      return 0;
    }
    out[count++] = DecodeSequence(bytes + i, static_cast<int>(sequence), length - i);
    // The full length claimed by the lead byte is skipped even after a failed decode, so E2 41 42
    // becomes a single U+FFFD.
    i += sequence;
  }
  return count;
}

uint16_t* Utf8ToUtf16(const char* text) {
  if (text == nullptr) return nullptr;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
  const size_t length = std::strlen(text);
  // No sequence yields more units than it has bytes, so one unit per byte plus the terminator is
  // enough.
  uint16_t* units = static_cast<uint16_t*>(MemAlloc((length + 1) * sizeof(uint16_t)));
  if (units == nullptr) return nullptr;
  size_t count = 0;
  // Bytes below 0xC0 are one-byte sequences and are widened directly, with the same result as the
  // decoder; the first higher byte hands the rest to it.
  while (count < length && bytes[count] < 0xC0) {
    units[count] = bytes[count];
    ++count;
  }
  if (count < length) count += DecodeUtf8ToWide(bytes + count, length - count, units + count, length - count);
  if (count == 0 && length > 0) {
    MemFree(units);
    return nullptr;
  }
  // A truncated sequence already ended the text with its counted 0 unit.
  if (count > 0 && units[count - 1] == 0) --count;
  units[count] = 0;
  // Only a block with more than 128 spare units is replaced: 300 bytes decoding to 100 units are
  // moved to a 101-unit block. If that allocation fails, the larger block is returned.
  if (count + 128 < length) {
    uint16_t* exact = static_cast<uint16_t*>(MemAlloc((count + 1) * sizeof(uint16_t)));
    if (exact != nullptr) {
      std::memcpy(exact, units, (count + 1) * sizeof(uint16_t));
      MemFree(units);
      units = exact;
    }
  }
  return units;
}

char* Utf16ToUtf8(const uint16_t* units, bool swap) {
  // Counting before swapping works because 0 is the same in both byte orders.
  size_t n = 0;
  if (units != nullptr) {
    while (units[n] != 0) ++n;
  }
  size_t needed = 0;
  for (size_t i = 0; i < n; ++i) {
    // The swap must precede the size test: 0x4100 takes three bytes as it stands, but one after
    // swapping to 0x0041.
    const uint16_t u = swap ? Swap(units[i]) : units[i];
    needed += u < 0x80 ? 1 : (u < 0x800 ? 2 : 3);
  }
  char* text = static_cast<char*>(MemAlloc(needed + 1));
  if (text == nullptr) return nullptr;
  uint8_t* out = reinterpret_cast<uint8_t*>(text);
  size_t written = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint16_t u = swap ? Swap(units[i]) : units[i];
    written += static_cast<size_t>(EncodeUtf8Char(u, out + written, out + needed));
  }
  text[written] = 0;
  return text;
}

bool IsAsciiString(const char* text) {
  if (text == nullptr) return true;
  for (; *text != 0; ++text) {
    if (static_cast<uint8_t>(*text) >= 0x80) return false;
  }
  return true;
}

}  // namespace vxm
