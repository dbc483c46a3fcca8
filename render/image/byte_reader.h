// A source of bytes read front to back: the player's movie reader is handed
// to the JPEG decoder through this, and so are whole files in memory.
#pragma once

#include <cstdint>

namespace vxm {

struct ByteReader {
  // Copies at most n bytes to buffer and returns how many; 0 or less when
  // nothing is left.
  using ReadFn = int32_t (*)(void* context, uint8_t* buffer, int32_t n);

  void* context = nullptr;
  ReadFn readData = nullptr;

  int32_t ReadData(uint8_t* buffer, int32_t n) const {
    return readData != nullptr ? readData(context, buffer, n) : 0;
  }
};

// Bytes held in memory (not owned), read through a ByteReader.
struct MemoryByteReader {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  uint32_t position = 0;

  MemoryByteReader(const uint8_t* bytes, uint32_t length) : data(bytes), size(length) {}

  ByteReader Reader() {
    ByteReader r;
    r.context = this;
    r.readData = &Read;
    return r;
  }

 private:
  static int32_t Read(void* context, uint8_t* buffer, int32_t n) {
    auto* self = static_cast<MemoryByteReader*>(context);
    if (n <= 0) return 0;
    uint32_t left = self->size - self->position;
    uint32_t count = left < static_cast<uint32_t>(n) ? left : static_cast<uint32_t>(n);
    for (uint32_t i = 0; i < count; ++i) buffer[i] = self->data[self->position + i];
    self->position += count;
    return static_cast<int32_t>(count);
  }
};

}  // namespace vxm
