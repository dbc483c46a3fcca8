/*
 * Moves big-endian numbers, counted strings and tag headers through one cursor. Every read goes
 * through Take, which checks the bounds, and every write through Put or Reserve, which make room
 * first. A read that fails sets the sticky error flag and yields zero or empty results, so callers
 * can read several fields and test once; a failed write shows only in the return value.
 */
#include "server/amf/byte_stream.h"

#include <cstring>

#include "core/memory/mem_alloc.h"

namespace vxm {

namespace {

constexpr uint32_t kMinCapacity = 256;
constexpr uint32_t kDoublingLimit = 65536;
constexpr uint32_t kGrowthStep = 65536;
constexpr uint32_t kOverReserve = 1024;
constexpr uint32_t kMaxCapacity = 0x7FFFFFFF;

char* EmptyString() {
  char* text = static_cast<char*>(MemAlloc(1));
  if (text) text[0] = 0;
  return text;
}

}  // namespace

// Allocates nothing until the first write. A buffer still held is overwritten without being freed,
// so Release has to come first on a writing stream in use.
void ByteStream::InitWrite() { *this = ByteStream{}; direction = kWriting; }

void ByteStream::InitRead(const uint8_t* bytes, uint32_t count) {
  *this = ByteStream{};
  buffer = const_cast<uint8_t*>(bytes);
  // The size is signed, so larger counts are cut to 0x7FFFFFFF and the bytes beyond are out of
  // reach.
  size = count > kMaxCapacity ? static_cast<int32_t>(kMaxCapacity) : static_cast<int32_t>(count);
}

void ByteStream::Release() {
  // A reading stream only borrows its bytes, so they stay with the caller.
  if (direction == kWriting) MemFree(buffer);
  buffer = nullptr;
  cursor = 0;
  size = 0;
}

uint32_t ByteStream::Remaining() const {
  uint32_t limit = static_cast<uint32_t>(size);
  // A failed read can leave the cursor past the end, where a plain subtraction would wrap to a
  // huge number.
  return cursor < limit ? limit - cursor : 0;
}

bool ByteStream::Reserve(uint32_t n) {
  // Refusing here keeps every write method away from the caller's bytes of a reading stream.
  if (direction != kWriting) return false;
  uint64_t needed = uint64_t{cursor} + n;
  uint64_t capacity = static_cast<uint32_t>(size);
  if (needed <= capacity) return true;
  // An empty stream starts at 256 bytes, 65536 doubles to 131072, and 131072 grows by one step to
  // 196608. A request beyond that, such as 1000 bytes on an empty stream, gets 1000 + 1024.
  uint64_t grown = capacity <= kDoublingLimit ? capacity * 2 : capacity + kGrowthStep;
  if (grown < kMinCapacity) grown = kMinCapacity;
  if (grown < needed) grown = needed + kOverReserve;
  if (grown > kMaxCapacity) {
    if (needed > kMaxCapacity) return false;
    grown = kMaxCapacity;
  }
  uint8_t* fresh = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(grown)));
  if (!fresh) return false;
  if (buffer && cursor) std::memcpy(fresh, buffer, cursor);
  MemFree(buffer);
  buffer = fresh;
  size = static_cast<int32_t>(grown);
  return true;
}

const uint8_t* ByteStream::Take(uint32_t n) {
  if (error) return nullptr;
  if (n <= Remaining()) {
    const uint8_t* at = buffer + cursor;
    cursor += n;
    return at;
  }
  error = 1;
  // The cursor moves on by the full request: at 8 of 10 bytes, a read of 4 leaves it at 12. It
  // stops at UINT32_MAX instead of wrapping back into the valid range.
  cursor = n > UINT32_MAX - cursor ? UINT32_MAX : cursor + n;
  return nullptr;
}

// The pointer holds only until the next write, which may move the buffer.
uint8_t* ByteStream::Put(uint32_t n) {
  if (!Reserve(n)) return nullptr;
  uint8_t* at = buffer + cursor;
  cursor += n;
  return at;
}

uint8_t ByteStream::ReadU8() {
  const uint8_t* p = Take(1);
  return p ? p[0] : 0;
}

uint16_t ByteStream::ReadU16() {
  const uint8_t* p = Take(2);
  return p ? static_cast<uint16_t>(p[0] << 8 | p[1]) : 0;
}

uint32_t ByteStream::ReadU32() {
  const uint8_t* p = Take(4);
  if (!p) return 0;
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

double ByteStream::ReadDouble() {
  // Checked as a whole, so a cut-off number gives 0.0 and not a value made from its first four
  // bytes.
  if (error || Remaining() < 8) {
    Take(8);
    return 0.0;
  }
  uint64_t high = ReadU32();
  uint64_t bits = high << 32 | ReadU32();
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

char* ByteStream::ReadString(int kind) {
  uint32_t length = kind == kShortString ? ReadU16() : ReadU32();
  if (error) return EmptyString();
  if (length > kMaxCapacity) {  // a "negative" length: refused, the cursor stays
    error = 1;
    return EmptyString();
  }
  // The bytes are claimed before the copy is allocated, so a large count in a short stream fails
  // without a large allocation.
  const uint8_t* bytes = Take(length);
  if (!bytes) return EmptyString();
  char* text = static_cast<char*>(MemAlloc(size_t{length} + 1));
  if (!text) return nullptr;
  std::memcpy(text, bytes, length);
  text[length] = 0;
  return text;
}

bool ByteStream::WriteU8(uint8_t value) {
  uint8_t* p = Put(1);
  if (p) p[0] = value;
  return p != nullptr;
}

bool ByteStream::WriteU16(uint16_t value) {
  uint8_t* p = Put(2);
  if (!p) return false;
  p[0] = static_cast<uint8_t>(value >> 8);
  p[1] = static_cast<uint8_t>(value);
  return true;
}

bool ByteStream::WriteU32(uint32_t value) {
  uint8_t* p = Put(4);
  if (!p) return false;
  p[0] = static_cast<uint8_t>(value >> 24);
  p[1] = static_cast<uint8_t>(value >> 16);
  p[2] = static_cast<uint8_t>(value >> 8);
  p[3] = static_cast<uint8_t>(value);
  return true;
}

bool ByteStream::WriteDouble(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  // Room for both halves is made first, so the number is written whole or not at all.
  if (!Reserve(8)) return false;
  WriteU32(static_cast<uint32_t>(bits >> 32));
  WriteU32(static_cast<uint32_t>(bits));
  return true;
}

bool ByteStream::WriteString(const char* text, int kind) {
  if (kind != kShortString && kind != kLongString) return false;
  size_t length = text ? std::strlen(text) : 0;
  uint32_t countBytes = kind == kShortString ? 2 : 4;
  if (kind == kShortString && length > 0xFFFF) return false;
  if (length > kMaxCapacity - countBytes) return false;
  // Count and text are claimed together, so a failure leaves no count without its text.
  uint8_t* p = Put(static_cast<uint32_t>(length) + countBytes);
  if (!p) return false;
  if (kind == kShortString) {
    p[0] = static_cast<uint8_t>(length >> 8);
    p[1] = static_cast<uint8_t>(length);
  } else {
    p[0] = static_cast<uint8_t>(length >> 24);
    p[1] = static_cast<uint8_t>(length >> 16);
    p[2] = static_cast<uint8_t>(length >> 8);
    p[3] = static_cast<uint8_t>(length);
  }
  if (length) std::memcpy(p + countBytes, text, length);
  return true;
}

void ByteStream::OpenTag(int32_t code, bool longForm) {
  // There is one set of tag fields, so a tag must be closed before the next is opened. The header
  // is written as zeros to hold its place, because the length is not known yet.
  tagStart = cursor;
  tagCode = code;
  tagLong = longForm ? 1 : 0;
  WriteU16(0);
  if (longForm) WriteU32(0);
}

void ByteStream::CloseTag() {
  uint32_t end = cursor;
  uint32_t headerLength = tagLong ? 6 : 2;
  if (end < tagStart || end - tagStart < headerLength) {  // the header itself was never written
    tagCode = 0;
    return;
  }
  uint32_t body = end - tagStart - headerLength;
  uint16_t code = static_cast<uint16_t>(tagCode << 6);
  // Goes back to fill in the header and then returns to the end. The space already exists, so
  // these writes cannot move the buffer.
  cursor = tagStart;
  if (tagLong) {
    WriteU16(static_cast<uint16_t>(code | 63));
    WriteU32(body);
  } else {
    WriteU16(static_cast<uint16_t>(code | body));
  }
  cursor = end;
  tagCode = 0;
}

int32_t ByteStream::ReadTagHeader(uint32_t* length) {
  uint16_t header = ReadU16();
  if (error) return -1;
  // The low six bits are the length and the rest the code: 0x024A gives code 9 and length 10. In
  // 0x027F the low bits are 63, so the real length follows as a u32.
  uint32_t bodyLength = header & 63;
  if (bodyLength == 63) bodyLength = ReadU32();
  *length = bodyLength;
  return header >> 6;
}

}  // namespace vxm
