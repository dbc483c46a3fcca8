// CallContextPool: the contexts of finished script function calls, kept for
// the next calls so that a call usually allocates nothing. A kept context
// holds its queue (with its body record, cancelled) and its register array
// (every value undefined); everything else a call set is cleared when the
// call ends, so that it keeps nothing of the call alive or visible. A
// collector root keeps the spares.
#pragma once

#include <cstdint>

#include "core/gc_root.h"

namespace vxm {

class DisplayList;
class GarbageCollector;
class PlayerCore;
class ScriptContext;

class CallContextPool : public GcRoot {
 public:
  static constexpr int kSpares = 32;

  explicit CallContextPool(GarbageCollector* gc);
  ~CallContextPool() override;

  // The spare that Take would hand out, or null.
  ScriptContext* Top() const { return count_ > 0 ? spares_[count_ - 1] : nullptr; }
  // A spare (its queue attached and open, its register array kept), or null
  // when there is none.
  ScriptContext* Take() {
    if (count_ == 0) return nullptr;
    ScriptContext* context = spares_[--count_];
    spares_[count_] = nullptr;
    return context;
  }
  // Pops the context on top of the display list's stack. A finished
  // function context has what its call set cleared (this object and scope
  // chain let go, argument array freed, register values undefined, its
  // sole record cancelled; any other records freed) and is kept; any other,
  // or one more than the pool holds, is deleted.
  void PopContext(PlayerCore& player, DisplayList& list);
  int count() const { return count_; }

 private:
  ScriptContext* spares_[kSpares] = {};
  int count_ = 0;
};

// Gives the context a register array of n undefined values (null for none):
// the one it keeps when that holds n or more, else a new one (the kept one
// freed). False when none can be made (the context then has none).
bool TakeRegisters(GarbageCollector* gc, ScriptContext* context, uint32_t n);

}  // namespace vxm
