#include "tools/lib/movie_bytes.h"

#include <algorithm>

namespace vxm::tools {

void ByteWriter::U8(uint32_t v) {
  Align();
  out_.push_back(static_cast<uint8_t>(v));
}

void ByteWriter::U16(uint32_t v) {
  U8(v);
  U8(v >> 8);
}

void ByteWriter::U32(uint32_t v) {
  U16(v);
  U16(v >> 16);
}

void ByteWriter::Append(const Bytes& bytes) { Append(bytes.data(), bytes.size()); }

void ByteWriter::Append(const void* data, size_t n) {
  Align();
  const uint8_t* p = static_cast<const uint8_t*>(data);
  out_.insert(out_.end(), p, p + n);
}

void ByteWriter::String(std::string_view s) {
  Append(s.data(), s.size());
  out_.push_back(0);
}

void ByteWriter::Bits(uint32_t value, int n) {
  for (int i = n - 1; i >= 0; --i) {
    acc_ = (acc_ << 1) | ((value >> i) & 1u);
    if (++pending_ == 8) {
      out_.push_back(static_cast<uint8_t>(acc_));
      acc_ = 0;
      pending_ = 0;
    }
  }
}

void ByteWriter::Align() {
  if (pending_ == 0) return;
  out_.push_back(static_cast<uint8_t>(acc_ << (8 - pending_)));
  acc_ = 0;
  pending_ = 0;
}

const Bytes& ByteWriter::bytes() {
  Align();
  return out_;
}

Bytes ByteWriter::Take() {
  Align();
  Bytes result;
  result.swap(out_);
  return result;
}

void ByteWriter::PatchU16(size_t at, uint32_t v) {
  out_.at(at) = static_cast<uint8_t>(v);
  out_.at(at + 1) = static_cast<uint8_t>(v >> 8);
}

void ByteWriter::PatchU32(size_t at, uint32_t v) {
  PatchU16(at, v);
  PatchU16(at + 2, v >> 16);
}

int UnsignedBitsFor(uint32_t value) {
  int n = 0;
  while (n < 32 && (value >> n) != 0) ++n;
  return n;
}

int SignedBitsFor(int32_t value) {
  if (value == 0) return 0;
  // Magnitude bits of the value (or of its complement) plus the sign bit.
  uint32_t v = value < 0 ? ~static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  return UnsignedBitsFor(v) + 1;
}

int SignedBitsFor(std::initializer_list<int32_t> values) {
  int n = 0;
  for (int32_t v : values) n = std::max(n, SignedBitsFor(v));
  return n;
}

}  // namespace vxm::tools
