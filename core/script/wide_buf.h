// WideBuf: a growable buffer of UTF-16 units for natives that build strings.
// Growth zero-fills, so the content is always followed by a 0 unit.
#pragma once

#include <cstdint>

namespace vxm {

class ScriptString;

class WideBuf {
 public:
  explicit WideBuf(uint32_t initialCapacity);
  ~WideBuf() { Free(); }
  WideBuf(const WideBuf&) = delete;
  WideBuf& operator=(const WideBuf&) = delete;

  // n zeroed units holding the current content; false when out of memory.
  bool Reserve(uint32_t n);
  bool AppendChar(uint16_t unit);
  bool AppendChars(const uint16_t* units, uint32_t n);
  bool AppendString(ScriptString* s);
  void Free();

  const uint16_t* data() const { return data_; }
  uint32_t length() const { return length_; }
  uint32_t capacity() const { return capacity_; }

 private:
  uint16_t* data_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t length_ = 0;
};

}  // namespace vxm
