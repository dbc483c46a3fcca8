#include "core/interpreter/call_context_pool.h"

#include <new>

#include "core/garbage_collector.h"
#include "player/action_queue.h"
#include "player/display_list.h"
#include "player/player_core.h"

namespace vxm {

CallContextPool::CallContextPool(GarbageCollector* gc) : GcRoot(gc, nullptr, 0) {
  SetRange(spares_, sizeof(spares_));
}

// The spares become garbage: the collector takes them. Their queues forget
// their records first, so that each is taken on its own.
CallContextPool::~CallContextPool() {
  for (int i = 0; i < count_; ++i) {
    if (spares_[i].queue != nullptr) spares_[i].queue->Clear();
  }
  Clear();
}

bool CallContextPool::Take(Spare* out) {
  if (count_ == 0) return false;
  --count_;
  *out = spares_[count_];
  spares_[count_] = Spare{};
  return true;
}

void CallContextPool::PopContext(PlayerCore& player, DisplayList& list) {
  ScriptContext* top = list.contextTop;
  if (top == nullptr) return;
  if (count_ == kSpares || top->kind == 0 || !top->ownsQueueAndBlocks || top->queue == nullptr) {
    list.PopScriptContext();
    return;
  }
  list.contextTop = top->previous;
  --list.contextDepth;
  Spare& spare = spares_[count_];
  spare.queue = top->queue;
  spare.registers = top->registers;
  spare.registerCapacity = top->registers != nullptr ? top->registerCount : 0;
  ScriptValue* arguments = top->arguments;
  // What the destructor lets go of, but the queue and the registers.
  top->ownsQueueAndBlocks = 0;
  top->~ScriptContext();
  if (arguments != nullptr) GarbageCollector::Of(arguments)->Free(arguments);
  // Values left in the registers keep nothing alive (no counts are
  // dropped, as freeing them drops none).
  for (uint32_t i = 0; i < spare.registerCapacity; ++i) spare.registers[i].SetUndefined();
  spare.queue->ResetKeepingOnly();
  spare.context = ::new (static_cast<void*>(top)) ScriptContext(&player);
  ++count_;
}

CallContextPool::Leftovers::~Leftovers() {
  if (spare_.registers != nullptr) gc_->Free(spare_.registers);
}

ScriptValue* TakeRegisters(GarbageCollector* gc, CallContextPool::Spare* spare, uint32_t n) {
  if (spare != nullptr && spare->registers != nullptr) {
    ScriptValue* kept = spare->registers;
    uint32_t capacity = spare->registerCapacity;
    spare->registers = nullptr;
    spare->registerCapacity = 0;
    if (capacity == n) return kept;
    gc->Free(kept);
  }
  auto* values = static_cast<ScriptValue*>(gc->AllocArray(n, sizeof(ScriptValue), kGcZero | kGcTraced));
  if (values != nullptr) {
    for (uint32_t i = 0; i < n; ++i) values[i].SetUndefined();
  }
  return values;
}

}  // namespace vxm
