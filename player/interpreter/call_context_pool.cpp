#include "player/interpreter/call_context_pool.h"

#include <new>

#include "core/memory/garbage_collector.h"
#include "core/script/scope_link.h"
#include "core/script/script_object.h"
#include "player/timeline/action_queue.h"
#include "player/display/display_list.h"
#include "player/player_core.h"

namespace vxm {

CallContextPool::CallContextPool(GarbageCollector* gc, const bool* fastPathsOff)
    : GcRoot(gc, nullptr, 0), fastPathsOff_(fastPathsOff) {
  SetRange(spares_, sizeof(spares_));
}

// The spares go with their queues, records and register arrays.
CallContextPool::~CallContextPool() {
  Clear();
  for (int i = 0; i < count_; ++i) delete spares_[i];
  count_ = 0;
}

void CallContextPool::FreeArguments(ScriptValue* arguments) { GarbageCollector::Of(arguments)->Free(arguments); }

void CallContextPool::RemakeFinishedCall(PlayerCore& player, ScriptContext* context) {
  ActionQueue* queue = context->queue;
  ScriptValue* registers = context->registers;
  uint8_t capacity = context->registerCapacity;
  ScriptValue* arguments = context->arguments;
  // What the destructor lets go of, but the queue and the registers.
  context->ownsQueueAndBlocks = 0;
  context->~ScriptContext();
  if (arguments != nullptr) FreeArguments(arguments);
  for (uint32_t i = 0; registers != nullptr && i < capacity; ++i) registers[i].SetUndefined();
  queue->ResetKeepingOnly();
  auto* fresh = ::new (static_cast<void*>(context)) ScriptContext(&player);
  GcStore(fresh, &fresh->queue, queue);
  GcStore(fresh, &fresh->registers, registers);
  fresh->registerCapacity = capacity;
}

bool TakeRegisters(GarbageCollector* gc, ScriptContext* context, uint32_t n) {
  if (context->registers != nullptr && n > 0 && context->registerCapacity >= n) {
    context->registerCount = static_cast<uint8_t>(n);
    return true;
  }
  if (context->registers != nullptr) gc->Free(context->registers);
  context->registers = nullptr;
  context->registerCapacity = 0;
  context->registerCount = 0;
  if (n == 0) return true;
  auto* values = static_cast<ScriptValue*>(gc->AllocArray(n, sizeof(ScriptValue), kGcZero | kGcTraced));
  if (values == nullptr) return false;
  for (uint32_t i = 0; i < n; ++i) values[i].SetUndefined();
  GcStore(context, &context->registers, values);
  context->registerCapacity = static_cast<uint8_t>(n);
  context->registerCount = static_cast<uint8_t>(n);
  return true;
}

}  // namespace vxm
