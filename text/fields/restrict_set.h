// RestrictSet: the compiled `restrict` text of a field, one bit per 16-bit
// character code saying whether typed or pasted text may contain it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vxm {

class RestrictSet {
 public:
  static constexpr size_t kBitmapBytes = 8192;

  RestrictSet() = default;
  // Compiles the text (code units); `active` says the field has a restrict text.
  RestrictSet(const uint16_t* text, size_t count, bool active) { Compile(text, count, active); }
  ~RestrictSet() { Clear(); }
  RestrictSet(const RestrictSet&) = delete;
  RestrictSet& operator=(const RestrictSet&) = delete;

  // Replaces the set. Syntax: characters and ranges "a-z" are allowed, "^"
  // switches between allowing and refusing (a leading "^" starts from all
  // allowed), "\" takes the next character literally. An empty text builds
  // no bitmap, so an active empty set allows nothing.
  void Compile(const uint16_t* text, size_t count, bool active);
  void Clear();

  bool Allows(uint32_t c) const {
    if (!active_) return true;
    if (bits_ == nullptr) return false;
    c &= 0xFFFF;
    return (bits_[c >> 3] >> (c & 7)) & 1;
  }
  bool active() const { return active_; }
  bool hasBitmap() const { return bits_ != nullptr; }

 private:
  void SetBit(uint32_t c, bool on);

  bool active_ = false;
  uint8_t* bits_ = nullptr;  // MemAlloc, kBitmapBytes
};

}  // namespace vxm
