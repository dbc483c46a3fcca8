/*
 * Drops a counted reference and, when the last one goes, hands the object to its collector's zero
 * count table.
 */
#include "core/memory/rc_object.h"

#include "core/memory/garbage_collector.h"

namespace vxm {

void RcObject::Release() {
  if (countWord_ & kSticky) return;
  if ((countWord_ & kCountMask) == 0) return;  // never wrap below zero
  uint32_t before = countWord_--;
  // Compares the whole word, so a listed object is not listed twice.
  if (before == 1) {
    GarbageCollector::Of(this)->AddToZeroCountTable(this);
    countWord_ |= kListed;
  }
}

}  // namespace vxm
