// Byte writer of the test-movie builder: little-endian integers, zero-ended
// strings and most-significant-bit-first bit fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace vxm::tools {

using Bytes = std::vector<uint8_t>;

// Bit fields are packed from the top bit of each byte; any byte-level write
// first pads the pending bits with zeros to the next byte boundary.
class ByteWriter {
 public:
  void U8(uint32_t v);
  void U16(uint32_t v);
  void U32(uint32_t v);
  void S16(int32_t v) { U16(static_cast<uint32_t>(v)); }
  void Append(const Bytes& bytes);
  void Append(const void* data, size_t n);
  // The bytes of s followed by a terminating zero.
  void String(std::string_view s);

  // The low n bits of value (n 0..32), top bit first.
  void Bits(uint32_t value, int n);
  void SignedBits(int32_t value, int n) { Bits(static_cast<uint32_t>(value), n); }
  void Bit(bool on) { Bits(on ? 1 : 0, 1); }
  // Pads the pending bits with zeros to a byte boundary.
  void Align();

  size_t size() const { return out_.size() + (pending_ ? 1 : 0); }
  // The bytes written so far, pending bits padded.
  const Bytes& bytes();
  Bytes Take();

  void PatchU16(size_t at, uint32_t v);
  void PatchU32(size_t at, uint32_t v);

 private:
  Bytes out_;
  uint32_t acc_ = 0;  // pending bits, right-aligned
  int pending_ = 0;
};

// Smallest field sizes that hold the values: unsigned, or two's complement.
int UnsignedBitsFor(uint32_t value);
int SignedBitsFor(int32_t value);
int SignedBitsFor(std::initializer_list<int32_t> values);

}  // namespace vxm::tools
