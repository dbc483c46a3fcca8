/*
 * Moves one position through a byte buffer and decodes tags, numbers, strings and bit-packed
 * records from it. ReadTagHeader sets the tag end that later bounds ReadData and SkipToTagEnd.
 * Plain reads go on past the data with zeros and raise the past-data flag, while checked reads
 * raise the error flag and leave the position alone. Bit reads fetch four bytes ahead, so a bit
 * record starts with InitBits and must end with AlignBits before bytes are read again.
 */
#include "player/movie/movie_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/memory/mem_alloc.h"

namespace vxm {

void MovieReader::Init() {
  data_ = nullptr;
  size_ = 0;
  position_ = 0;
  bitBuffer_ = 0;
  bitCount_ = 0;
  error_ = false;
  pastData_ = false;
  tagStart_ = 0;
  tagEnd_ = kNoTagEnd;
  tagCode_ = 0;
  tagHeaderSize_ = 0;
  version_ = -1;
  endLimit_ = kDefaultEndLimit;
}

// Unread bits and both flags carry over from the previous buffer. Since kNoEndLimit is itself
// negative, passing it here keeps the limit already set, which after Init is kDefaultEndLimit;
// only SetEndLimit can store kNoEndLimit.
void MovieReader::SetBuffer(const uint8_t* data, int32_t size, int32_t position, int32_t version,
                            int32_t endLimit) {
  data_ = data;
  SetSize(data ? size : 0);
  position_ = position;
  version_ = version;
  tagEnd_ = kNoTagEnd;
  if (endLimit >= 0) endLimit_ = endLimit;
}

uint8_t MovieReader::ByteAt(int64_t offset) {
  if (offset >= 0 && offset < size_) return data_[offset];
  pastData_ = true;
  return 0;
}

// Computes in 64 bits and clamps, so a long skip stops at the largest position instead of wrapping
// to a negative one.
int32_t MovieReader::Advanced(int64_t n) const {
  int64_t p = int64_t{position_} + n;
  return static_cast<int32_t>(std::clamp<int64_t>(p, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

const uint8_t* MovieReader::Current() const {
  if (position_ < 0 || position_ > size_ || !data_) return nullptr;
  return data_ + position_;
}

// The header word holds the code in its upper ten bits and the body length in the lower six:
// 0x0243 is code 9 with 3 bytes. A length of 63 means that a 32-bit length follows.
int MovieReader::ReadTagHeader(int32_t available) {
  if (position_ < 0 || (endLimit_ != kNoEndLimit && position_ > endLimit_)) {
    error_ = true;
    return kOverrun;
  }
  int64_t limit = std::min(available, size_);
  tagStart_ = position_;
  if (limit - position_ < 2) return kIncomplete;
  uint32_t word = ReadU16();
  tagCode_ = static_cast<int32_t>(word);
  uint32_t length = word & 63;
  int32_t headerSize = 2;
  if (length == 63) {
    if (limit - position_ < 4) {
      position_ = tagStart_;
      return kIncomplete;
    }
    length = ReadU32();
    if (length >= 0x80000000u) return kOverrun;
    headerSize = 6;
  }
  int64_t end = int64_t{position_} + length;
  if (end > limit) {
    // Going back to the tag start lets the caller repeat the call once SetSize has announced more
    // bytes.
    position_ = tagStart_;
    return kIncomplete;
  }
  tagEnd_ = static_cast<int32_t>(end);
  tagHeaderSize_ = headerSize;
  tagCode_ = static_cast<int32_t>(word >> 6);
  return tagCode_;
}

uint8_t MovieReader::ReadU8() {
  uint8_t v = ByteAt(position_);
  position_ = Advanced(1);
  return v;
}

uint16_t MovieReader::ReadU16() {
  if (position_ >= 0 && int64_t{position_} + 2 <= size_) {
    const uint8_t* p = data_ + position_;
    position_ += 2;
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
  }
  // Near the end the bytes are taken one by one, so those present still count: a last byte of 0x12
  // gives 0x0012 and sets the past-data flag.
  uint32_t lo = ReadU8();
  return static_cast<uint16_t>(lo | (uint32_t{ReadU8()} << 8));
}

uint32_t MovieReader::ReadU32() {
  if (position_ >= 0 && int64_t{position_} + 4 <= size_) {
    const uint8_t* p = data_ + position_;
    position_ += 4;
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
  }
  uint32_t lo = ReadU16();
  return lo | (uint32_t{ReadU16()} << 16);
}

uint32_t MovieReader::ReadColor(bool withAlpha) {
  uint32_t r = ReadU8(), g = ReadU8(), b = ReadU8();
  uint32_t a = withAlpha ? ReadU8() : 255;
  return r | (g << 8) | (b << 16) | (a << 24);
}

LaneColor MovieReader::ReadColorWords(bool withAlpha) {
  uint32_t c = ReadColor(withAlpha);
  return LaneColor::Make((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, c >> 24);
}

// The callers rule out a negative position first, since the scan indexes data_ from there.
int64_t MovieReader::StringLength(int64_t limit) const {
  int64_t end = std::min<int64_t>(limit, size_);
  for (int64_t i = position_; i < end; ++i)
    if (data_[i] == 0) return i - position_ + 1;
  return -1;
}

char* MovieReader::CopyString(int64_t length) {
  char* copy = static_cast<char*>(MemAlloc(static_cast<size_t>(length)));
  if (!copy) return nullptr;
  std::memcpy(copy, data_ + position_, static_cast<size_t>(length - 1));
  copy[length - 1] = 0;
  return copy;
}

const char* MovieReader::ReadStringInPlace() {
  int64_t length = position_ >= 0 ? StringLength(size_) : -1;
  if (length < 0) {
    pastData_ = true;
    // Without a terminator there is no string to point at, so the rest of the data is given up;
    // ReadStringCopy keeps those bytes instead.
    position_ = std::max(position_, size_);
    return "";
  }
  const char* s = reinterpret_cast<const char*>(data_ + position_);
  position_ = Advanced(length);
  return s;
}

char* MovieReader::ReadStringCopy() {
  if (position_ < 0 || position_ >= size_) {
    // Past the data the string is empty.
    pastData_ = true;
    position_ = Advanced(1);
    char* empty = static_cast<char*>(MemAlloc(1));
    if (empty) empty[0] = 0;
    return empty;
  }
  int64_t length = StringLength(size_);
  if (length < 0) {
    // The end of the data ends the string (the bytes after it read as zero).
    pastData_ = true;
    // Counts a terminator that is not in the data. With size 10 and position 7 the length is 4:
    // CopyString copies three bytes and adds the zero itself, and the position ends at 11.
    length = int64_t{size_} - position_ + 1;
  }
  char* copy = CopyString(length);
  position_ = Advanced(length);
  return copy;
}

void MovieReader::SkipString() { ReadStringInPlace(); }

void MovieReader::ReadRect(SRect* out) {
  InitBits();
  int n = static_cast<int>(ReadBits(5));
  out->xmin = ReadSignedBits(n);
  out->xmax = ReadSignedBits(n);
  out->ymin = ReadSignedBits(n);
  out->ymax = ReadSignedBits(n);
  AlignBits();
}

void MovieReader::ReadMatrix(SMatrix* out) {
  InitBits();
  out->mode = kMatrixFixed;
  if (ReadBit()) {
    int n = static_cast<int>(ReadBits(5));
    out->a = ReadSignedBits(n);
    out->d = ReadSignedBits(n);
  } else {
    // An absent scale means 1.0 and an absent b and c pair means 0, but the translation is always
    // stored, each group with its own bit width.
    out->a = out->d = SMatrix::kFixedOneWord;
  }
  if (ReadBit()) {
    int n = static_cast<int>(ReadBits(5));
    out->b = ReadSignedBits(n);
    out->c = ReadSignedBits(n);
  } else {
    out->b = out->c = 0;
  }
  int n = static_cast<int>(ReadBits(5));
  out->tx = ReadSignedBits(n);
  out->ty = ReadSignedBits(n);
  AlignBits();
}

void MovieReader::ReadColorTransform(SColorTransform* out, bool withAlpha) {
  InitBits();
  *out = SColorTransform{};  // identity
  uint32_t flags = ReadBits(2);  // first bit has-additions, second has-multipliers
  int n = static_cast<int>(ReadBits(4));
  auto field = [&] { return static_cast<int16_t>(ReadSignedBits(n)); };
  // The multipliers come first in the data although their flag is the second bit. Fields not
  // stored, alpha included, keep their identity values.
  if (flags & SColorTransform::kHasMultiply) {
    out->redMul = field();
    out->greenMul = field();
    out->blueMul = field();
    if (withAlpha) out->alphaMul = field();
  }
  if (flags & SColorTransform::kHasAdd) {
    out->redAdd = field();
    out->greenAdd = field();
    out->blueAdd = field();
    if (withAlpha) out->alphaAdd = field();
  }
  out->flags = flags;
  AlignBits();
}

void MovieReader::ReadSoundInfo(SoundInfo* info) {
  uint8_t flags = ReadU8();
  // Must step over exactly what the storing path below reads. An in point, loops and two envelope
  // points take 4 + 2, then the count byte, then 2 * 8 bytes.
  if (!info) {
    int64_t skip = 0;
    if (flags & SoundInfo::kHasInPoint) skip += 4;
    if (flags & SoundInfo::kHasOutPoint) skip += 4;
    if (flags & SoundInfo::kHasLoops) skip += 2;
    position_ = Advanced(skip);
    if (flags & SoundInfo::kHasEnvelope) {
      int count = ReadU8();
      position_ = Advanced(int64_t{count} * 8);
    }
    return;
  }
  info->flags = flags;
  info->inPoint = (flags & SoundInfo::kHasInPoint) ? ReadU32() : 0;
  info->outPoint = (flags & SoundInfo::kHasOutPoint) ? ReadU32() : 0;
  info->loops = (flags & SoundInfo::kHasLoops) ? ReadU16() : 0;
  info->envelopeCount = 0;
  if (flags & SoundInfo::kHasEnvelope) {
    int count = ReadU8();
    info->envelopeCount = std::min(count, SoundInfo::kMaxEnvelopePoints);
    // Runs over all stored points, even those not kept, so that the position ends behind the
    // record.
    for (int i = 0; i < count; ++i) {
      SoundEnvelopePoint p;
      p.position = ReadU32();
      p.left = ReadU16();
      p.right = ReadU16();
      if (i < SoundInfo::kMaxEnvelopePoints) info->envelope[i] = p;
    }
  }
}

bool MovieReader::CheckedRange(int64_t n) {
  int64_t end = int64_t{position_} + n;
  bool inside = position_ >= 0 && end <= size_ && (endLimit_ == kNoEndLimit || end <= endLimit_);
  if (!inside) error_ = true;
  return inside;
}

uint16_t MovieReader::ReadU16Checked() { return CheckedRange(2) ? ReadU16() : 0; }

uint32_t MovieReader::ReadU32Checked() { return CheckedRange(4) ? ReadU32() : 0; }

int32_t MovieReader::ReadData(void* buffer, int32_t n) {
  // Before the first accepted tag tagEnd_ is kNoTagEnd and hardly limits the count. After clipping
  // it is all or nothing: if the data end sooner, no byte is copied.
  int64_t count = std::min<int64_t>(n, int64_t{tagEnd_} - position_);
  if (count <= 0) return 0;
  if (!CheckedRange(count)) return 0;
  std::memcpy(buffer, data_ + position_, static_cast<size_t>(count));
  position_ = Advanced(count);
  return static_cast<int32_t>(count);
}

const char* MovieReader::ReadStringChecked() {
  int64_t limit = endLimit_ == kNoEndLimit ? size_ : std::min(endLimit_, size_);
  int64_t length = position_ >= 0 ? StringLength(limit) : -1;
  if (length < 0) {
    error_ = true;
    return nullptr;
  }
  const char* s = reinterpret_cast<const char*>(data_ + position_);
  position_ = Advanced(length);
  return s;
}

char* MovieReader::ReadStringCopyChecked() {
  int64_t limit = endLimit_ == kNoEndLimit ? size_ : std::min(endLimit_, size_);
  int64_t length = position_ >= 0 ? StringLength(limit) : -1;
  if (length < 0) {
    error_ = true;
    return nullptr;
  }
  char* copy = CopyString(length);
  position_ = Advanced(length);
  return copy;
}

void MovieReader::SkipStringChecked() { ReadStringChecked(); }

uint32_t MovieReader::ReadBits(int n) {
  if (n < 1) return 0;
  if (n > 32) n = 32;
  if (bitCount_ >= n) {
    uint32_t v = static_cast<uint32_t>(uint64_t{bitBuffer_} >> (32 - n));
    bitBuffer_ = static_cast<uint32_t>(uint64_t{bitBuffer_} << n);
    bitCount_ -= n;
    return v;
  }
  // Take the remaining bits, then the top bits of a four-byte refill.
  uint64_t high = bitCount_ ? (uint64_t{bitBuffer_} >> (32 - bitCount_)) : 0;
  // With 3 bits left and n = 5, need is 2: the 3 old bits move up by two, the top 2 bits of the
  // refill fill the gap, and 30 bits remain.
  int need = n - bitCount_;
  uint32_t refill = 0;
  // A refill may look ahead past the data; only bits taken from there count
  // as a read past the data (see pastData).
  if (position_ < 0) pastData_ = true;
  if (position_ >= 0 && int64_t{position_} + 4 <= size_) {
    const uint8_t* p = data_ + position_;
    refill = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
  } else {
    for (int i = 0; i < 4; ++i) {
      int64_t at = int64_t{position_} + i;
      refill = (refill << 8) | (at >= 0 && at < size_ ? data_[at] : 0);
    }
  }
  position_ = Advanced(4);
  // The shifts are done in 64 bits because need is 32 when the buffer is empty and n is 32.
  uint32_t v = static_cast<uint32_t>((high << need) | (uint64_t{refill} >> (32 - need)));
  bitBuffer_ = static_cast<uint32_t>(uint64_t{refill} << need);
  bitCount_ = 32 - need;
  return v;
}

int32_t MovieReader::ReadSignedBits(int n) {
  uint32_t v = ReadBits(n);
  if (n < 1) return 0;
  if (n >= 32) return static_cast<int32_t>(v);
  uint32_t sign = 1u << (n - 1);
  // Extends the sign: for n = 4 the bits 1110 are 14, 14 ^ 8 is 6, and 6 - 8 is -2.
  return static_cast<int32_t>((v ^ sign) - sign);
}

void MovieReader::AlignBits() {
  // Stores the answer in the flag, since moving the position back later would otherwise hide the
  // overrun.
  if (pastData()) pastData_ = true;
  // A rectangle with 12-bit fields takes 5 + 48 = 53 bits. Two refills moved the position by 8
  // bytes and left 11 bits, so one whole byte goes back and the record takes 7.
  position_ = Advanced(-(bitCount_ / 8));
  InitBits();
}

}  // namespace vxm
