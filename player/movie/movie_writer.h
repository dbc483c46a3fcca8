// MovieWriter: the growable byte writer of the small movies the player makes
// around loaded images and sounds — little-endian integers, bit fields, tag
// headers and the few records those movies need.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/geometry.h"

namespace vxm {

class MovieWriter {
 public:
  MovieWriter() = default;
  ~MovieWriter();
  MovieWriter(const MovieWriter&) = delete;
  MovieWriter& operator=(const MovieWriter&) = delete;

  // True when n more bytes fit, growing the buffer when needed. A write
  // that does not fit is dropped and marks the writer failed.
  bool Reserve(size_t n);

  void PutByte(uint8_t value);
  void PutU16(uint16_t value);
  void PutU32(uint32_t value);
  void PutBytes(const uint8_t* data, size_t n);
  // Overwrites 4 bytes already written at offset.
  void PatchU32(size_t offset, uint32_t value);

  // Tag headers: the short form only for bodies below 63 bytes.
  void OpenTag(uint16_t code, bool longForm);
  void CloseTag();

  // The low n bits of value, most significant first.
  void PutBits(uint32_t value, int n);
  // Writes a pending partial byte.
  void FlushBits();
  void PutRect(const SRect& rect);
  // A straight edge record along one axis.
  void PutStraightEdge(int32_t delta, bool vertical);
  // A matrix scaling x and y by 20 (one image pixel = 20 twips).
  void PutTwipsScaleMatrix();

  const uint8_t* data() const { return buffer_; }
  size_t length() const { return length_; }
  size_t capacity() const { return capacity_; }
  // A write was dropped: the bytes are incomplete.
  bool failed() const { return failed_; }
  // Hands the buffer (MemAlloc) to the caller; the writer is empty after.
  uint8_t* TakeBuffer();

  // Bits needed for the magnitude of v (0 for 0).
  static int SignificantBits(uint32_t v);

 private:
  int freeBits_ = 8;  // 8: nothing pending
  uint8_t pending_ = 0;
  uint8_t* buffer_ = nullptr;
  size_t length_ = 0;
  size_t capacity_ = 0;
  uint16_t tagCode_ = 0;
  size_t tagStart_ = 0;
  bool tagLong_ = false;
  bool tagOpen_ = false;
  bool failed_ = false;
};

}  // namespace vxm
