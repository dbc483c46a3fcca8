// A byte ring between a producer and a consumer of streamed data. It never
// fills completely: a write must leave at least one byte free.
#pragma once

#include <cstdint>

namespace vxm {

class RingBuffer {
 public:
  RingBuffer() = default;
  ~RingBuffer();
  RingBuffer(const RingBuffer&) = delete;
  RingBuffer& operator=(const RingBuffer&) = delete;

  // False without memory (the ring is then empty with no room).
  bool Init(uint32_t capacity);
  uint32_t Stored() const;
  uint32_t capacity() const { return capacity_; }
  // n, or 0 (nothing written) when the free space is n or less.
  uint32_t Write(const uint8_t* bytes, uint32_t n);
  // Copies min(n, stored) bytes; only with consume does the read move on.
  uint32_t Read(uint8_t* out, uint32_t n, bool consume);

 private:
  uint8_t* data_ = nullptr;
  uint32_t write_ = 0;
  uint32_t read_ = 0;
  uint32_t capacity_ = 0;
};

// Clears a zlib inflate stream record and initialises it; zlib's own
// version check (not a fixed version text). False on failure.
bool InitInflateStream(void* zStream);

}  // namespace vxm
