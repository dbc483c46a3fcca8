/*
 * Creates and attaches bit buffers, writes bits most significant first, and reads the last bytes
 * of a stream without running past them.
 */
#include "media/codec/bit_buffer.h"

#include <algorithm>

#include "media/codec/codec_memory.h"

namespace vxm {

BitBuffer* BitBuffer::Create() {
  // No constructor runs; zeroed memory is the valid empty state, with no data, no error and no
  // room to write.
  BitBuffer* buffer = static_cast<BitBuffer*>(CodecAllocFilled(sizeof(BitBuffer), 0));
  return buffer;
}

void BitBuffer::Destroy(BitBuffer* buffer) {
  if (!buffer) return;
  if (buffer->ownsData) CodecFree(buffer->data);
  CodecFree(buffer);
}

void BitBuffer::Attach(const uint8_t* bytes, size_t length, uint32_t first, uint32_t second) {
  if (ownsData) CodecFree(data);
  length = std::min(length, kMaxBytes);
  data = const_cast<uint8_t*>(bytes);
  byteLength = static_cast<uint32_t>(length);
  ownsData = 0;
  totalBits = first;
  position = second;
  // Writers keep 24 bits in reserve: 100 bytes take 776 bits. A buffer attached for reading ends
  // up at -24, so PutBits refuses it.
  int64_t free = int64_t{8} * byteLength - 24 - first;
  freeBits = static_cast<int32_t>(std::clamp<int64_t>(free, INT32_MIN, INT32_MAX));
}

void BitBuffer::AttachForReading(const uint8_t* bytes, size_t length) {
  length = std::min(length, kMaxBytes);
  Attach(bytes, length, static_cast<uint32_t>(length * 8), 0);
}

void BitBuffer::PutBits(uint32_t value, int count) {
  if (count <= 0) return;
  // All or nothing: a value that does not fit leaves the data untouched.
  if (count > freeBits) {
    SetError(kBitsNoRoom);
    return;
  }
  uint32_t at = totalBits;
  for (int i = count - 1; i >= 0; --i, ++at) {
    uint8_t mask = static_cast<uint8_t>(0x80u >> (at & 7));
    uint8_t& byte = data[at >> 3];
    if ((value >> i) & 1)
      byte = static_cast<uint8_t>(byte | mask);
    else
      byte = static_cast<uint8_t>(byte & ~mask);
  }
  totalBits += static_cast<uint32_t>(count);
  freeBits -= count;
}

int BitBuffer::PadToByte() {
  int pad = static_cast<int>((8 - totalBits % 8) % 8);
  PutBits(0, pad);
  return pad;
}

uint32_t BitBuffer::PeekBits24NearEnd(const uint8_t* data, uint32_t totalBits, uint32_t position) {
  uint32_t byteIndex = position >> 3;
  uint32_t word = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    uint32_t b = byteIndex + i;
    word = (word << 8) | ((uint64_t{b} * 8 < totalBits) ? data[b] : 0u);
  }
  // Four bytes suffice: a shift of at most 7 still leaves 25 bits.
  word <<= (position & 7);
  uint32_t bits = word >> 8;
  // Bits at or past totalBits count as 0 even inside a partly valid byte.
  uint32_t left = totalBits - position;
  // With 20 bits in total and position 10, the top 10 bits stay and the low 14 are cleared.
  if (left < 24) bits &= ~((1u << (24 - left)) - 1);
  return bits;
}

}  // namespace vxm
