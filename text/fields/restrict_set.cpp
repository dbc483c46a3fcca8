#include "text/fields/restrict_set.h"

#include <cstring>

#include "core/memory/mem_alloc.h"

namespace vxm {

void RestrictSet::Clear() {
  if (bits_ != nullptr) MemFree(bits_);
  bits_ = nullptr;
  active_ = false;
}

void RestrictSet::SetBit(uint32_t c, bool on) {
  const uint8_t mask = uint8_t(1u << (c & 7));
  if (on) {
    bits_[c >> 3] |= mask;
  } else {
    bits_[c >> 3] &= uint8_t(~mask);
  }
}

void RestrictSet::Compile(const uint16_t* text, size_t count, bool active) {
  Clear();
  active_ = active;
  if (text == nullptr || count == 0) return;
  bits_ = static_cast<uint8_t*>(MemAlloc(kBitmapBytes));
  if (bits_ == nullptr) return;  // an active set without a bitmap allows nothing
  std::memset(bits_, text[0] == '^' ? 0xFF : 0x00, kBitmapBytes);
  bool include = true;
  bool escaped = false;
  bool rangePending = false;
  uint32_t last = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t c = text[i];
    if (!escaped) {
      if (c == '-') {
        rangePending = true;
        continue;
      }
      if (c == '\\') {
        escaped = true;
        continue;
      }
      if (c == '^') {
        include = !include;
        continue;
      }
    }
    escaped = false;
    if (rangePending) {
      if (last <= c) {
        for (uint32_t code = last; code <= c; ++code) SetBit(code, include);
      }
      last = 0;
      rangePending = false;
    } else {
      SetBit(c, include);
      last = c;
    }
  }
}

}  // namespace vxm
