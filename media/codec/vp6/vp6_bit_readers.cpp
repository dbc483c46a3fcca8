/*
 * Reads VP6 bits in three ways: arithmetic decoding with a range and a value, plain bits from a
 * word loaded up front, and plain bits from a word loaded on demand. Each reader must be given its
 * bytes through Init, then keeps its own position. They share ReadWord, which supplies zeros
 * beyond the data and raises the reader's overrun flag, so callers can read on without a length
 * check.
 */
#include "media/codec/vp6/vp6_bit_readers.h"

namespace vxm {

namespace {

// Four bytes big-endian from `position`, zeros past `length`.
uint32_t ReadWord(const uint8_t* data, size_t length, size_t position, bool* overrun) {
  uint32_t word = 0;
  for (size_t i = 0; i < 4; ++i) {
    const size_t at = position + i;
    uint8_t byte = 0;
    // One missing byte of the four is enough to set the flag, even if its bits are never used.
    if (data != nullptr && at < length) byte = data[at];
    else *overrun = true;
    word = word << 8 | byte;
  }
  return word;
}

}  // namespace

void BoolDecoder::Init(const uint8_t* bytes, size_t size) {
  data = bytes;
  length = bytes != nullptr ? size : 0;
  overrun = false;
  range = 255;
  value = ReadWord(data, length, 0, &overrun);
  // Eight shifts can pass before the low byte of the value is empty and NextByte must fill it.
  bitCount = 8;
  position = 4;
}

uint8_t BoolDecoder::PastTheEnd() {
  overrun = true;
  ++position;
  return 0;
}

int BoolDecoder::ReadBit() {
  // Splits the range in half and then always shifts once: 255 gives split 128, then range 256 for
  // a 0 or 254 for a 1. The range stays at 128 or more, so Normalize is not needed.
  const uint32_t split = (range + 1) >> 1;
  const uint32_t big = split << 24;
  int bit;
  if (value < big) {
    bit = 0;
    range = 2 * split;
    value <<= 1;
  } else {
    bit = 1;
    range = 2 * (range - split);
    value = 2 * (value - big);
  }
  if (--bitCount == 0) {
    value |= NextByte();
    bitCount = 8;
  }
  return bit;
}

uint32_t BoolDecoder::ReadBits(int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 1 | uint32_t(ReadBit());
  return v;
}

// The results are 1 and the even numbers 2..254, so a probability of 0 cannot arise.
uint8_t BoolDecoder::ReadProbability() {
  const uint32_t p = ReadBits(7) << 1;
  return uint8_t(p == 0 ? 1 : p);
}

void RawBitReader::Init(const uint8_t* bytes, size_t size) {
  data = bytes;
  length = bytes != nullptr ? size : 0;
  overrun = false;
  cache = ReadWord(data, length, 0, &overrun);
  bitsLeft = 32;
  position = 4;
}

uint32_t RawBitReader::NextWord() {
  const uint32_t word = ReadWord(data, length, position, &overrun);
  position += 4;
  return word;
}

uint32_t RawBitReader::ReadBits(int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) {
    if (bitsLeft == 0) {
      cache = NextWord();
      bitsLeft = 32;
    }
    --bitsLeft;
    v = v << 1 | ((cache >> bitsLeft) & 1);
  }
  return v;
}

void Vp6HuffmanBitReader::Init(const uint8_t* bytes, size_t size) {
  data = bytes;
  length = bytes != nullptr ? size : 0;
  pointer = 0;
  cache = 0;
  bitsLeft = 0;
  overrun = false;
}

int Vp6HuffmanBitReader::ReadBit() {
  if (bitsLeft == 0) {
    // Loading only when a bit is wanted means the flag stays clear if the data ends exactly on the
    // last word used.
    cache = ReadWord(data, length, pointer, &overrun);
    pointer += 4;
    bitsLeft = 31;
    return int(cache >> 31);
  }
  --bitsLeft;
  return int((cache >> bitsLeft) & 1);
}

uint32_t Vp6HuffmanBitReader::ReadBits(int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 1 | uint32_t(ReadBit());
  return v;
}

}  // namespace vxm
