// The bit readers of VP6 frames: the bool decoder of the arithmetic-coded
// partitions, the raw reader of the header's first bits and the Huffman
// partition's bit reader. All are bounded by their data: past the end they
// read zero bytes and set `overrun`.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

struct BoolDecoder {
  uint32_t range = 0;
  uint32_t value = 0;
  int32_t bitCount = 0;
  size_t position = 0;
  const uint8_t* data = nullptr;
  size_t length = 0;
  bool overrun = false;

  void Init(const uint8_t* bytes, size_t size);
  // 1 with probability (256 - p) / 256.
  int ReadBool(int probability) {
    const uint32_t split = 1 + (((range - 1) * uint32_t(probability)) >> 8);
    const uint32_t big = split << 24;
    int bit;
    if (value >= big) {
      bit = 1;
      range -= split;
      value -= big;
    } else {
      bit = 0;
      range = split;
    }
    Normalize();
    return bit;
  }
  // An equiprobable bit; leaves another state than ReadBool(128).
  int ReadBit();
  uint32_t ReadBits(int n);
  // Seven bits shifted left by one; 0 becomes 1.
  uint8_t ReadProbability();

 private:
  uint8_t NextByte() {
    if (position < length) return data[position++];
    return PastTheEnd();
  }
  uint8_t PastTheEnd();
  // Doubles the range up to 128 or more, all the shifts at once: at most
  // seven, so at most one byte comes in.
  void Normalize() {
    if (range >= 128) return;
    const int shifts = __builtin_clz(range) - 24;
    range <<= shifts;
    if (shifts < bitCount) {
      value <<= shifts;
      bitCount -= shifts;
      return;
    }
    value = (value << bitCount) | NextByte();
    const int rest = shifts - bitCount;
    value <<= rest;
    bitCount = 8 - rest;
  }
};

struct RawBitReader {
  const uint8_t* data = nullptr;
  size_t length = 0;
  uint32_t cache = 0;
  int bitsLeft = 0;
  size_t position = 0;
  bool overrun = false;

  void Init(const uint8_t* bytes, size_t size);
  uint32_t ReadBits(int n);  // n <= 16

 private:
  uint32_t NextWord();
};

struct Vp6HuffmanBitReader {
  const uint8_t* data = nullptr;
  size_t length = 0;
  size_t pointer = 0;
  uint32_t cache = 0;
  int bitsLeft = 0;
  bool overrun = false;

  // Starts empty: the first bit loads a word.
  void Init(const uint8_t* bytes, size_t size);
  int ReadBit();
  uint32_t ReadBits(int n);
};

}  // namespace vxm
