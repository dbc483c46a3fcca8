/*
 * Keeps streamed bytes in a fixed ring with a write and a read position, and prepares zlib inflate
 * records. Init must succeed before Write stores anything.
 */
#include "net/ring_buffer.h"

#include <zlib.h>

#include <cstring>

#include "core/memory/mem_alloc.h"

namespace vxm {

RingBuffer::~RingBuffer() { MemFree(data_); }

bool RingBuffer::Init(uint32_t capacity) {
  MemFree(data_);
  data_ = capacity > 0 ? static_cast<uint8_t*>(MemAlloc(capacity)) : nullptr;
  capacity_ = data_ != nullptr ? capacity : 0;
  write_ = read_ = 0;
  return data_ != nullptr;
}

// Past the wrap the capacity is added: capacity 8, write 2, read 6 gives 4 stored bytes.
uint32_t RingBuffer::Stored() const { return write_ >= read_ ? write_ - read_ : write_ + capacity_ - read_; }

uint32_t RingBuffer::Write(const uint8_t* bytes, uint32_t n) {
  // Equal positions mean empty, so a full ring would look empty. With capacity 8, an empty ring
  // takes 7 bytes but refuses 8.
  if (data_ == nullptr || capacity_ - Stored() <= n) return 0;
  const uint32_t first = n < capacity_ - write_ ? n : capacity_ - write_;
  std::memcpy(data_ + write_, bytes, first);
  std::memcpy(data_, bytes + first, n - first);
  write_ = (write_ + n) % capacity_;
  return n;
}

uint32_t RingBuffer::Read(uint8_t* out, uint32_t n, bool consume) {
  const uint32_t stored = Stored();
  if (n > stored) n = stored;
  if (n == 0) return 0;
  const uint32_t first = n < capacity_ - read_ ? n : capacity_ - read_;
  std::memcpy(out, data_ + read_, first);
  std::memcpy(out + first, data_, n - first);
  if (consume) read_ = (read_ + n) % capacity_;
  return n;
}

bool InitInflateStream(void* zStream) {
  auto* stream = static_cast<z_stream*>(zStream);
  // Zeroed allocator fields make zlib use its own default allocator.
  std::memset(stream, 0, sizeof *stream);
  return inflateInit(stream) == Z_OK;
}

}  // namespace vxm
