// Collectable objects that are also reference-counted: the last counted
// reference lists the object in its collector's zero count table, which is
// worked off when no script runs (or emptied by the next sweep).
#pragma once

#include <cstdint>

#include "core/memory/gc_object.h"

namespace vxm {

class RcObject : public GcObject {
 public:
  static constexpr uint32_t kCountMask = 0xFFFF;
  static constexpr uint32_t kSticky = 1u << 30;
  static constexpr uint32_t kListed = 1u << 31;

  // Adds a counted reference; at 0xFFFF the object becomes sticky instead.
  void AddRef() {
    if ((countWord_ & kCountMask) == kCountMask) {
      countWord_ |= kSticky;
    } else {
      ++countWord_;
    }
  }
  // Drops a counted reference. Sticky objects and objects at count 0 are left
  // alone; the release from exactly 1 (not listed) lists the object.
  void Release();

  uint32_t refCount() const { return countWord_ & kCountMask; }
  bool sticky() const { return (countWord_ & kSticky) != 0; }
  bool listed() const { return (countWord_ & kListed) != 0; }
  uint32_t countWord() const { return countWord_; }
  void ClearListed() { countWord_ &= ~kListed; }

 private:
  uint32_t countWord_ = 0;  // the word right after the virtual table pointer
};

}  // namespace vxm
