// Big-endian byte cursor: a writing stream owns a growing buffer, a reading
// stream is bounded by its caller's bytes and records overruns in a sticky
// error flag instead of reading outside them.
#pragma once

#include <cstdint>

namespace vxm {

struct ByteStream {
  enum : int32_t { kReading = 0, kWriting = 1 };
  // String kinds: the markers of the short and the long string.
  enum : int { kShortString = 2, kLongString = 12 };

  int32_t error = 0;      // set by a read past the end; sticky until re-initialisation
  int32_t direction = kReading;
  uint8_t* buffer = nullptr;
  uint32_t cursor = 0;    // next read or write; when writing, the length written
  int32_t size = 0;       // writing: capacity; reading: valid bytes
  int32_t tagCode = 0;
  uint32_t tagStart = 0;
  int32_t tagLong = 0;

  void InitWrite();
  void InitRead(const uint8_t* bytes, uint32_t count);
  void Release();

  // Makes room for n more bytes at the cursor; false when memory runs out.
  bool Reserve(uint32_t n);

  uint8_t ReadU8();
  uint16_t ReadU16();
  uint32_t ReadU32();
  double ReadDouble();
  // Kind 2 reads a u16-counted string, any other kind a u32-counted one.
  // Returns a MemAlloc copy with a terminating zero (empty on error), or null
  // when that copy cannot be allocated.
  char* ReadString(int kind);

  bool WriteU8(uint8_t value);
  bool WriteU16(uint16_t value);
  bool WriteU32(uint32_t value);
  bool WriteDouble(double value);
  // Writes the text up to its first zero byte as kind 2 (u16 count) or 12 (u32
  // count); any other kind, or a short string over 65535 bytes, writes nothing
  // and returns false.
  bool WriteString(const char* text, int kind);

  // Tag header (code << 6 | length), long form 63 + u32 length.
  void OpenTag(int32_t code, bool longForm);
  void CloseTag();
  // The code of the tag header at the cursor, or -1 when the read failed.
  int32_t ReadTagHeader(uint32_t* length);

  // Bytes left for reading at the cursor (0 once past the end).
  uint32_t Remaining() const;

 private:
  // Claims n bytes for reading: a pointer to them, or null after setting the
  // error flag. Once the flag is set the cursor no longer moves.
  const uint8_t* Take(uint32_t n);
  uint8_t* Put(uint32_t n);
};

}  // namespace vxm
