// Building bit strings for codec tests.
#pragma once

#include <string>
#include <vector>

#include "media/codec/bit_buffer.h"

namespace vxm::test {

// A writable bit buffer over its own bytes.
struct BitWriter {
  std::vector<uint8_t> bytes;
  BitBuffer* buffer;

  explicit BitWriter(size_t capacity = 4096) : bytes(capacity, 0), buffer(BitBuffer::Create()) {
    buffer->Attach(bytes.data(), bytes.size(), 0, 0);
  }
  ~BitWriter() { BitBuffer::Destroy(buffer); }

  // "0101..." with spaces ignored.
  void Put(const std::string& bits) {
    for (char c : bits)
      if (c == '0' || c == '1') buffer->PutBits(c == '1', 1);
  }
  void Put(uint32_t value, int count) { buffer->PutBits(value, count); }
  std::string Bits() const {
    std::string s;
    for (uint32_t i = 0; i < buffer->totalBits; ++i)
      s += (bytes[i / 8] >> (7 - i % 8)) & 1 ? '1' : '0';
    return s;
  }
  std::vector<uint8_t> Bytes() const {
    return {bytes.begin(), bytes.begin() + (buffer->totalBits + 7) / 8};
  }
};

}  // namespace vxm::test
