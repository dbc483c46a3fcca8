/*
 * Builds UTF-16 text in a growing array. Appends keep the length below the capacity, and new
 * storage is zeroed, so a zero unit follows the text.
 */
#include "core/script/wide_buf.h"

#include <cstring>

#include "core/memory/mem_alloc.h"
#include "core/script/script_string.h"

namespace vxm {

WideBuf::WideBuf(uint32_t initialCapacity) { Reserve(initialCapacity); }

bool WideBuf::Reserve(uint32_t n) {
  // A size that would cut into the text allocates nothing and succeeds; one over the limit fails
  // unless already available.
  if (n > kMaxStringUnits + 2 || n <= length_) return n <= capacity_;
  auto* data = static_cast<uint16_t*>(MemAlloc(size_t{n} * sizeof(uint16_t)));
  if (data == nullptr) return false;
  std::memset(data, 0, size_t{n} * sizeof(uint16_t));
  if (data_ != nullptr) {
    std::memcpy(data, data_, size_t{length_} * sizeof(uint16_t));
    MemFree(data_);
  }
  data_ = data;
  capacity_ = n;
  return true;
}

bool WideBuf::AppendChar(uint16_t unit) {
  // From capacity 0, doubling gives nothing, so length_ + 2 reserves two units.
  if (length_ + 1 >= capacity_ && !Reserve(capacity_ * 2 > length_ + 1 ? capacity_ * 2 : length_ + 2)) {
    return false;
  }
  data_[length_++] = unit;
  return true;
}

bool WideBuf::AppendChars(const uint16_t* units, uint32_t n) {
  // Subtracting from the limit avoids overflow in length_ + n.
  if (n > kMaxStringUnits || length_ > kMaxStringUnits - n) return false;
  if (length_ + n >= capacity_) {
    uint64_t grown = uint64_t{n} + 2 * uint64_t{capacity_};
    // Covers an empty buffer: 5 units with capacity 0 give grown = 5, raised to 6 for the trailing
    // zero.
    if (grown <= length_ + n) grown = uint64_t{length_} + n + 1;
    if (grown > kMaxStringUnits + 2 || !Reserve(static_cast<uint32_t>(grown))) return false;
  }
  if (n != 0) std::memcpy(data_ + length_, units, size_t{n} * sizeof(uint16_t));
  length_ += n;
  return true;
}

bool WideBuf::AppendString(ScriptString* s) {
  if (s == nullptr || s->length() == 0) return true;
  const uint16_t* units = s->Chars();
  return units != nullptr && AppendChars(units, s->length());
}

void WideBuf::Free() {
  if (data_ != nullptr) MemFree(data_);
  data_ = nullptr;
  capacity_ = 0;
  length_ = 0;
}

}  // namespace vxm
