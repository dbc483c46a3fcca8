// SendRing: the outgoing bytes of a connection until its socket takes them.
// It starts at 8192 bytes and doubles when full, up to a limit, and holds at
// most capacity - 1 bytes (full when the write index is just behind the read
// index). The bytes come out as one or two spans in order.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

class SendRing {
 public:
  static constexpr uint32_t kInitialCapacity = 8192;
  // A script can queue no more than this on one connection.
  static constexpr uint32_t kMaxCapacity = 16u << 20;

  SendRing();
  ~SendRing();
  SendRing(const SendRing&) = delete;
  SendRing& operator=(const SendRing&) = delete;

  uint32_t capacity() const { return capacity_; }
  uint32_t count() const;
  bool empty() const { return read_ == write_; }
  // Whether n more bytes fit, growing within the limit if need be.
  bool Reserve(size_t n);
  // Appends all n bytes or none (false: no memory or over the limit).
  bool Append(const uint8_t* bytes, size_t n);
  // The held bytes: the first span, and the second (count 0 when none).
  void Spans(const uint8_t** first, uint32_t* firstCount, const uint8_t** second, uint32_t* secondCount) const;
  // Drops n sent bytes from the front.
  void Consume(uint32_t n);

 private:
  bool Grow(uint32_t capacity);
  uint8_t* data_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t read_ = 0;
  uint32_t write_ = 0;
};

}  // namespace vxm
