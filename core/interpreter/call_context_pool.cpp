#include "core/interpreter/call_context_pool.h"

#include "core/garbage_collector.h"
#include "core/scope_link.h"
#include "core/script_object.h"
#include "player/action_queue.h"
#include "player/display_list.h"
#include "player/player_core.h"

namespace vxm {

namespace {

// Clears what a call and the run of its body set on a finished function
// context: what remains is its queue (the sole record cancelled, the queue
// open) and its register array with every value undefined. Values left in
// the registers drop no counts, as freeing the array would drop none.
void ClearFinishedCall(ScriptContext* context) {
  if (context->thisObject != nullptr) context->thisObject->Release();
  context->thisObject = nullptr;
  if (context->scopeChain != nullptr) context->scopeChain->Release();
  context->scopeChain = nullptr;
  if (context->arguments != nullptr) GarbageCollector::Of(context->arguments)->Free(context->arguments);
  context->arguments = nullptr;
  context->argumentCount = 0;
  context->argumentsObject = ScriptValue::Undefined();
  context->previous = nullptr;
  context->setTarget = nullptr;
  context->thisClip = nullptr;
  context->constantPool = nullptr;
  context->calledFunction = nullptr;
  context->tryRecords = nullptr;
  context->oldRules = 0;
  context->version = 0;
  context->kind = 0;
  context->mayCreateThisObject = 1;
  context->activationOmitted = 0;
  context->setTargetFlag = 0;
  ScriptValue* registers = context->registers;
  for (uint32_t i = 0, n = context->registerCount; i < n; ++i) registers[i].SetUndefined();
  context->registerCount = 0;
  context->queue->ResetKeepingOnly();
}

}  // namespace

CallContextPool::CallContextPool(GarbageCollector* gc) : GcRoot(gc, nullptr, 0) {
  SetRange(spares_, sizeof(spares_));
}

// The spares go with their queues, records and register arrays.
CallContextPool::~CallContextPool() {
  Clear();
  for (int i = 0; i < count_; ++i) delete spares_[i];
  count_ = 0;
}

void CallContextPool::PopContext(PlayerCore& /*player*/, DisplayList& list) {
  ScriptContext* top = list.contextTop;
  if (top == nullptr) return;
  if (count_ == kSpares || top->kind == 0 || !top->ownsQueueAndBlocks || top->queue == nullptr) {
    list.PopScriptContext();
    return;
  }
  list.contextTop = top->previous;
  --list.contextDepth;
  ClearFinishedCall(top);
  spares_[count_++] = top;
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
