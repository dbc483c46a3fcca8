// The collector's zero count table: counted objects whose count fell to zero,
// deleted at the next reap unless referenced again or held on the machine stack.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/memory/garbage_collector.h"
#include "core/memory/gc_root.h"
#include "core/memory/mem_alloc.h"
#include "core/memory/rc_object.h"
#include "platform/system/thread_stack.h"

namespace vxm {

void GarbageCollector::AddToZeroCountTable(RcObject* object) {
  if (collecting_ || !zctFirst_) return;
  *zctTop_++ = object;
  if (zctTop_ == zctFirst_ + kZeroCountEntries) {
    if (reaping_) {
      ReconcileZeroCountTable();
    } else {
      Collect();  // its sweep empties the table
    }
  }
}

void GarbageCollector::ReconcileZeroCountTable() {
  while (zctTop_ > zctFirst_) {
    RcObject*& entry = *--zctTop_;
    RcObject* object = entry;
    entry = nullptr;
    if (!object) continue;
    if (object->refCount() != 0) {
      object->ClearListed();  // referenced again
      continue;
    }
    if (reapCount_ == reapCapacity_) {
      size_t capacity = reapCapacity_ ? reapCapacity_ * 2 : 1000;
      auto* fresh = static_cast<RcObject**>(MemAlloc(capacity * sizeof(RcObject*)));
      if (!fresh) {
        // It stays allocated: a later release lists it again, or tracing frees it.
        object->ClearListed();
        continue;
      }
      if (reapCount_) std::memcpy(fresh, reapStack_, reapCount_ * sizeof(RcObject*));
      MemFree(reapStack_);
      reapStack_ = fresh;
      reapCapacity_ = capacity;
    }
    reapStack_[reapCount_++] = object;
  }
}

namespace {
struct StackObjects {
  const GarbageCollector* gc;
  std::vector<uintptr_t>* out;
};

__attribute__((no_sanitize("address", "thread"))) void CollectFromStack(void* context, uintptr_t sp, uintptr_t top) {
  auto* s = static_cast<StackObjects*>(context);
  for (uintptr_t p = sp; p + 8 <= top; p += 8) {
    uintptr_t word = *reinterpret_cast<const uintptr_t*>(p) & ~uintptr_t(7);
    if (!s->gc->OwnsAddress(word)) continue;
    s->out->push_back(s->gc->FindObjectStart(word));
  }
}
}  // namespace

void GarbageCollector::ReapZeroCountTable() {
  if (reaping_ || (zctTop_ == zctFirst_ && reapCount_ == 0)) return;  // nothing listed
  reaping_ = true;
  // Objects that C++ locals of a native caller still hold live only on the
  // machine stack: they must survive the reap.
  std::vector<uintptr_t> onStack;
  if (reapSparesStack_) {
    StackObjects collect{this, &onStack};
    VisitStackWithRegisters(&CollectFromStack, &collect);
    std::sort(onStack.begin(), onStack.end());
  }
  while (zctTop_ > zctFirst_ || reapCount_ > 0) {
    ReconcileZeroCountTable();
    while (reapCount_ > 0) {
      RcObject* object = reapStack_[--reapCount_];
      if (!object) continue;
      if (object->refCount() != 0 || std::binary_search(onStack.begin(), onStack.end(), uintptr_t(object))) {
        object->ClearListed();
        continue;
      }
      for (GcCallback* c = callbacks_; c;) {
        GcCallback* next = c->next_;
        c->OnReap(object);
        c = next;
      }
      object->~RcObject();
      if (!collecting_) FreeObjectMemory(uintptr_t(object));
    }
  }
  reaping_ = false;
}

}  // namespace vxm
