/*
 * Appends bytes and bit fields to one growing buffer. Appending writes first call FlushBits, so an
 * unfinished bit field is padded with zero bits and the next value starts on a byte boundary, and
 * then ask Reserve for room. OpenTag leaves a zeroed header that CloseTag fills in once the body
 * length is known; there is one set of tag fields, so tags can't nest. A smaller write may still
 * succeed after a dropped one, so failed() has to be checked at the end.
 */
#include "player/movie/movie_writer.h"

#include <cstring>

#include "core/memory/mem_alloc.h"

namespace vxm {

namespace {

// Negates in unsigned arithmetic, so INT32_MIN gives 2147483648 without signed overflow.
uint32_t Magnitude(int32_t v) { return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v); }

}  // namespace

MovieWriter::~MovieWriter() { MemFree(buffer_); }

int MovieWriter::SignificantBits(uint32_t v) {
  int n = 0;
  while (v != 0) {
    ++n;
    v >>= 1;
  }
  return n;
}

bool MovieWriter::Reserve(size_t n) {
  if (n <= capacity_ - length_) return true;
  size_t needed = length_ + n;
  if (needed < length_) {
    failed_ = true;
    return false;
  }
  // Capacity doubles until it exceeds 65536 and then grows by 65536. With 250 of 256 bytes used,
  // 10 more give 512, but 1000 more give 1250 + 1024 = 2274.
  size_t grown = capacity_ > 65536 ? capacity_ + 65536 : capacity_ * 2;
  if (grown < 256) grown = 256;
  if (grown < needed) grown = needed + 1024;
  auto* bigger = static_cast<uint8_t*>(MemAlloc(grown));
  if (bigger == nullptr) {
    failed_ = true;
    return false;
  }
  if (length_ != 0) std::memcpy(bigger, buffer_, length_);
  MemFree(buffer_);
  buffer_ = bigger;
  capacity_ = grown;
  return true;
}

void MovieWriter::PutByte(uint8_t value) {
  FlushBits();
  if (!Reserve(1)) return;
  buffer_[length_++] = value;
}

void MovieWriter::PutU16(uint16_t value) {
  FlushBits();
  if (!Reserve(2)) return;
  buffer_[length_++] = static_cast<uint8_t>(value);
  buffer_[length_++] = static_cast<uint8_t>(value >> 8);
}

void MovieWriter::PutU32(uint32_t value) {
  FlushBits();
  if (!Reserve(4)) return;
  for (int i = 0; i < 4; ++i) buffer_[length_++] = static_cast<uint8_t>(value >> (8 * i));
}

void MovieWriter::PutBytes(const uint8_t* data, size_t n) {
  FlushBits();
  if (n == 0 || !Reserve(n)) return;
  std::memcpy(buffer_ + length_, data, n);
  length_ += n;
}

void MovieWriter::PatchU32(size_t offset, uint32_t value) {
  if (offset > length_ || length_ - offset < 4) return;
  for (int i = 0; i < 4; ++i) buffer_[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void MovieWriter::OpenTag(uint16_t code, bool longForm) {
  FlushBits();
  tagCode_ = code;
  tagStart_ = length_;
  tagLong_ = longForm;
  tagOpen_ = true;
  for (int i = 0; i < (longForm ? 6 : 2); ++i) PutByte(0);
}

void MovieWriter::CloseTag() {
  if (!tagOpen_) return;
  FlushBits();
  tagOpen_ = false;
  const size_t headerSize = tagLong_ ? 6 : 2;
  if (length_ < tagStart_ + headerSize) return;  // the header itself was dropped
  const size_t body = length_ - tagStart_ - headerSize;
  const size_t end = length_;
  // Rewinds so that the Put calls overwrite the placeholder, which already lies within capacity.
  // Code 9 with a 3-byte body gives 9 << 6 | 3 = 0x243, stored as 43 02.
  length_ = tagStart_;
  if (tagLong_) {
    PutU16(static_cast<uint16_t>(tagCode_ << 6 | 63));
    PutU32(static_cast<uint32_t>(body));
  } else {
    PutU16(static_cast<uint16_t>(tagCode_ << 6 | (body < 63 ? body : 63)));
  }
  length_ = end;
}

void MovieWriter::PutBits(uint32_t value, int n) {
  while (n > 0) {
    --n;
    pending_ = static_cast<uint8_t>(pending_ | ((value >> n) & 1u) << (freeBits_ - 1));
    if (--freeBits_ == 0) {
      // The bit state is cleared before PutByte, whose own FlushBits would otherwise write the
      // same bits again.
      uint8_t full = pending_;
      freeBits_ = 8;
      pending_ = 0;
      PutByte(full);
    }
  }
}

void MovieWriter::FlushBits() {
  if (freeBits_ == 8) return;
  uint8_t partial = pending_;
  freeBits_ = 8;
  pending_ = 0;
  PutByte(partial);
}

void MovieWriter::PutRect(const SRect& rect) {
  uint32_t largest = 0;
  for (int32_t v : {rect.xmin, rect.xmax, rect.ymin, rect.ymax}) {
    if (Magnitude(v) > largest) largest = Magnitude(v);
  }
  // The extra bit is the sign: 20000 has 15 significant bits, so n = 16. The 5-bit width field
  // holds at most 31, which limits coordinates to magnitudes below 2^30.
  int n = SignificantBits(largest) + 1;
  if (n < 15) n = 15;
  PutBits(static_cast<uint32_t>(n), 5);
  for (int32_t v : {rect.xmin, rect.xmax, rect.ymin, rect.ymax}) PutBits(static_cast<uint32_t>(v), n);
  FlushBits();
}

void MovieWriter::PutStraightEdge(int32_t delta, bool vertical) {
  int s = SignificantBits(Magnitude(delta));
  if (s < 1) s = 1;  // a zero delta still needs its sign bit and one more
  PutBits(1, 1);
  PutBits(1, 1);
  // The width is stored less 2, as ShapeParser::NextRecord expects: delta 100 has s = 7, so 6 is
  // written and the delta takes 8 bits.
  PutBits(static_cast<uint32_t>(s - 1), 4);
  PutBits(0, 1);
  PutBits(vertical ? 1 : 0, 1);
  PutBits(static_cast<uint32_t>(delta), s + 1);
}

void MovieWriter::PutTwipsScaleMatrix() {
  static const uint8_t kMatrix[7] = {0xD9, 0x40, 0x00, 0x05, 0x00, 0x00, 0x00};
  PutBytes(kMatrix, sizeof kMatrix);
}

uint8_t* MovieWriter::TakeBuffer() {
  // This may add a byte, and the length is cleared below, so a caller who needs the length calls
  // FlushBits and reads length() before taking the buffer.
  FlushBits();
  uint8_t* out = buffer_;
  buffer_ = nullptr;
  length_ = 0;
  capacity_ = 0;
  return out;
}

}  // namespace vxm
