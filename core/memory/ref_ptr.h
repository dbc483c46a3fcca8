// RefPtr: a slot holding one counted reference to a collected RcObject.
#pragma once

#include "core/memory/rc_object.h"

namespace vxm {

class RefPtr {
 public:
  RefPtr() = default;
  RefPtr(const RefPtr&) = delete;
  RefPtr& operator=(const RefPtr&) = delete;

  // Drops the slot's count on its object (the slot keeps the pointer): the
  // last count lists the object in its collector's zero count table.
  static void Release(RefPtr* slot) {
    if (slot->object_ != nullptr) slot->object_->Release();
  }
  // Releases the old object (also when it is the new one), stores and counts
  // the new one (a count of 65535 makes it sticky instead). Returns it.
  static RcObject* Assign(RefPtr* slot, RcObject* object) {
    Release(slot);
    slot->object_ = object;
    if (object != nullptr) object->AddRef();
    return object;
  }

  RcObject* get() const { return object_; }

 private:
  RcObject* object_ = nullptr;
};

}  // namespace vxm
