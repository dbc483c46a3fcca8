// The bit stream of the H.263-style codec: most significant bit first, bounded
// reads and writes, errors recorded in the buffer and taken once per picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vxm {

enum BitBufferError : int32_t {
  kBitsNoRoom = 2,      // a write did not fit
  kBitsPastEnd = 4,     // a read past the end
  kBitsNoCode = 12,     // no code of a table matched
  kBitsBadSymbol = 13,  // a symbol outside an encoder code table
};

struct BitBuffer {
  uint32_t totalBits;  // reading: bits in data; writing: bits written so far
  uint32_t position;   // read position in bits
  uint8_t* data;
  int32_t ownsData;
  uint32_t byteLength;
  int32_t freeBits;  // writing: bits that may still be written
  int32_t error;

  // Longest data a buffer takes, so that its bit counts fit 32 bits.
  static constexpr size_t kMaxBytes = (size_t{1} << 29) - 1;

  static BitBuffer* Create();
  static void Destroy(BitBuffer* buffer);

  // Longer data than kMaxBytes is cut to kMaxBytes.
  void Attach(const uint8_t* bytes, size_t length, uint32_t first, uint32_t second);
  // The decoder's form: all bits of the data readable from bit 0.
  void AttachForReading(const uint8_t* bytes, size_t length);

  void PutBits(uint32_t value, int count);
  int PadToByte();

  // The next n bits (1..24); past the end: 0, error 4, position unchanged.
  uint32_t GetBits(int n) {
    if (static_cast<uint32_t>(n) > totalBits - position) {
      SetError(kBitsPastEnd);
      return 0;
    }
    uint32_t bits = PeekBits24() >> (24 - n);
    position += static_cast<uint32_t>(n);
    return bits;
  }
  // The next 24 bits without consuming them; bits past the end read as 0.
  uint32_t PeekBits24() const { return PeekBits24At(data, byteLength, totalBits, position); }

  // The same from any position of any data: away from the end one word
  // load, the last bytes the bounded way.
  static uint32_t PeekBits24At(const uint8_t* data, uint32_t byteLength, uint32_t totalBits,
                               uint32_t position) {
    const uint32_t byteIndex = position >> 3;
    const uint64_t end = uint64_t{byteIndex} + 4;
    if (end <= byteLength && end * 8 <= totalBits) {
      uint32_t word;
      std::memcpy(&word, data + byteIndex, 4);
      return (__builtin_bswap32(word) << (position & 7)) >> 8;
    }
    return PeekBits24NearEnd(data, totalBits, position);
  }
  uint32_t BitsLeft() const { return totalBits - position; }
  void Skip(int n) { position += static_cast<uint32_t>(n); }

  // The first error stays until it is taken.
  void SetError(int32_t code) {
    if (!error) error = code;
  }
  int32_t TakeError() {
    int32_t e = error;
    error = 0;
    return e;
  }

 private:
  static uint32_t PeekBits24NearEnd(const uint8_t* data, uint32_t totalBits, uint32_t position);
};

// A copy of a reader's reading state for a tight loop, whose stores then
// cannot alias it, with the next bits in a 64-bit window loaded eight bytes
// at a time; the position goes back to the reader when the loop ends.
struct BitReadCursor {
  const uint8_t* data;
  uint32_t byteLength, totalBits, position;
  uint64_t window = 0;  // the bits from `position` on, most significant first
  int valid = 0;        // how many of them are loaded

  explicit BitReadCursor(const BitBuffer& reader)
      : data(reader.data), byteLength(reader.byteLength), totalBits(reader.totalBits),
        position(reader.position) {}

  // The next 24 bits; bits past the end read as 0.
  uint32_t Peek24() {
    if (valid < 24) Load();
    return static_cast<uint32_t>(window >> 40);
  }
  void Skip(int n) {
    window <<= n;
    valid -= n;
    position += static_cast<uint32_t>(n);
  }
  uint32_t Left() const { return totalBits - position; }
  // After the reader moved on by itself.
  void MoveTo(uint32_t at) {
    position = at;
    valid = 0;
  }

 private:
  void Load() {
    const uint32_t byteIndex = position >> 3;
    const uint64_t end = uint64_t{byteIndex} + 8;
    if (end <= byteLength && end * 8 <= totalBits) {
      uint64_t word;
      std::memcpy(&word, data + byteIndex, 8);
      window = __builtin_bswap64(word) << (position & 7);
      valid = 64 - static_cast<int>(position & 7);
    } else {
      window = uint64_t{BitBuffer::PeekBits24At(data, byteLength, totalBits, position)} << 40;
      valid = 24;
    }
  }
};

}  // namespace vxm
