// CallContextPool: the contexts of finished script function calls, with
// their queues (each keeping its body record, cancelled) and register
// arrays, kept for the next calls so that a call usually allocates none of
// them. A collector root keeps the spares.
#pragma once

#include <cstdint>

#include "core/gc_root.h"
#include "core/script_value.h"

namespace vxm {

class ActionQueue;
class DisplayList;
struct ActionRecord;
class GarbageCollector;
class PlayerCore;
class ScriptContext;

class CallContextPool : public GcRoot {
 public:
  static constexpr int kSpares = 16;

  struct Spare {
    ScriptContext* context = nullptr;  // as newly made, its queue not attached
    ActionQueue* queue = nullptr;      // open; empty or holding one cancelled record
    ScriptValue* registers = nullptr;  // undefined values, or null
    uint32_t registerCapacity = 0;
  };

  // Frees the registers of a spare that its call did not take.
  class Leftovers {
   public:
    Leftovers(GarbageCollector* gc, Spare& spare) : gc_(gc), spare_(spare) {}
    ~Leftovers();
    Leftovers(const Leftovers&) = delete;
    Leftovers& operator=(const Leftovers&) = delete;

   private:
    GarbageCollector* gc_;
    Spare& spare_;
  };

  explicit CallContextPool(GarbageCollector* gc);
  ~CallContextPool() override;

  // A spare, or false when there is none.
  bool Take(Spare* out);
  // Pops the context on top of the display list's stack. A finished
  // function context is emptied as its destruction would (this object,
  // scope chain, records and argument array let go; a sole record is kept
  // cancelled in its queue) and kept; any other, or one more than the pool
  // holds, is deleted.
  void PopContext(PlayerCore& player, DisplayList& list);
  int count() const { return count_; }

 private:
  Spare spares_[kSpares];
  int count_ = 0;
};

// The register array of a call with n undefined registers: the spare's when
// it holds n values, else a new one (the spare's is freed). Null when none
// can be made.
ScriptValue* TakeRegisters(GarbageCollector* gc, CallContextPool::Spare* spare, uint32_t n);

}  // namespace vxm
