/*
 * Queues bytes in a circular buffer. Append makes room through Reserve, which calls Grow when the
 * buffer is too small, and writes at write_; the reader gets the bytes from Spans and then tells
 * Consume how many it has finished with. Equal indexes mean empty, so one byte always stays
 * unused. Pointers from Spans go stale once Grow has run.
 */
#include "net/send_ring.h"

#include <cstring>

#include "core/memory/mem_alloc.h"

namespace vxm {

SendRing::SendRing() {
  data_ = static_cast<uint8_t*>(MemAlloc(kInitialCapacity));
  if (data_ != nullptr) capacity_ = kInitialCapacity;
}

SendRing::~SendRing() { MemFree(data_); }

uint32_t SendRing::count() const { return write_ >= read_ ? write_ - read_ : capacity_ - read_ + write_; }

bool SendRing::Grow(uint32_t capacity) {
  auto* grown = static_cast<uint8_t*>(MemAlloc(capacity));
  if (grown == nullptr) return false;
  const uint8_t* first;
  const uint8_t* second;
  uint32_t firstCount, secondCount;
  // The old contents are copied out unwrapped, so read_ restarts at 0. When the allocation fails,
  // the old buffer is still whole.
  Spans(&first, &firstCount, &second, &secondCount);
  if (firstCount != 0) std::memcpy(grown, first, firstCount);
  if (secondCount != 0) std::memcpy(grown + firstCount, second, secondCount);
  MemFree(data_);
  data_ = grown;
  read_ = 0;
  write_ = firstCount + secondCount;
  capacity_ = capacity;
  return true;
}

bool SendRing::Reserve(size_t n) {
  // The extra 1 is the unused byte: with 8000 held, n = 192 needs 8193 and doubles 8192 to 16384.
  const size_t needed = size_t(count()) + n + 1;
  if (needed <= capacity_) return true;
  if (needed > kMaxCapacity) return false;
  uint32_t capacity = capacity_ != 0 ? capacity_ : kInitialCapacity;
  while (capacity < needed) capacity *= 2;
  return Grow(capacity);
}

bool SendRing::Append(const uint8_t* bytes, size_t n) {
  if (n == 0) return true;
  if (!Reserve(n)) return false;
  const uint32_t toEnd = capacity_ - write_;
  const uint32_t head = n < toEnd ? uint32_t(n) : toEnd;
  std::memcpy(data_ + write_, bytes, head);
  if (head < n) std::memcpy(data_, bytes + head, n - head);
  write_ = uint32_t((write_ + n) % capacity_);
  return true;
}

void SendRing::Spans(const uint8_t** first, uint32_t* firstCount, const uint8_t** second,
                     uint32_t* secondCount) const {
  *first = data_ + read_;
  *second = data_;
  if (write_ >= read_) {
    *firstCount = write_ - read_;
    *secondCount = 0;
  } else {
    *firstCount = capacity_ - read_;
    *secondCount = write_;
  }
}

void SendRing::Consume(uint32_t n) {
  const uint32_t held = count();
  if (n > held) n = held;
  if (capacity_ != 0) read_ = (read_ + n) % capacity_;
  // An emptied ring restarts at 0, so the next bytes form one span.
  if (read_ == write_) read_ = write_ = 0;
}

}  // namespace vxm
