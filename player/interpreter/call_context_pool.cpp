#include "player/interpreter/call_context_pool.h"

#include <new>

#include "core/memory/garbage_collector.h"
#include "core/memory/gc_root.h"
#include "core/script/object_ref.h"
#include "core/script/rare_fields.h"
#include "core/script/scope_link.h"
#include "core/script/script_object.h"
#include "player/timeline/action_queue.h"
#include "player/display/display_list.h"
#include "player/player_core.h"

namespace vxm {

CallContextPool::CallContextPool(GarbageCollector* gc, const bool* fastPathsOff)
    : GcRoot(gc, nullptr, 0), fastPathsOff_(fastPathsOff) {
  SetRange(&spares_, sizeof(spares_));
}

// The spares go with their queues, records and register arrays.
CallContextPool::~CallContextPool() {
  // The kept activations are let go while the root still holds the rest.
  for (int i = 0; i < activationCount_; ++i) {
    spares_.links[i]->Release();
    spares_.activations[i]->Release();
  }
  activationCount_ = 0;
  Clear();
  for (int i = 0; i < count_; ++i) delete spares_.contexts[i];
  count_ = 0;
}

bool CallContextPool::KeepActivation(ScriptContext* context) {
  ScriptObject* activation = context->thisObject;
  ScopeLink* link = context->scopeChain;
  if (activation == nullptr || link == nullptr || context->activationOmitted != 0 || activationCount_ == kSpares) {
    return false;
  }
  // The link: counted by the context alone (no function defined in the
  // call, no `with` inside it holds it), named by no kept answer.
  if (link->countWord() != 1 || link->kept() || link->rangeStart() != 0) return false;
  // The activation: counted by the context, its own reference and the link
  // alone (no value, property, array, timer or other scope link refers to
  // it), the link on that reference, in no kept answer, and no weak
  // reference made since the call set it up (a native keeps one of an
  // object it was called on).
  ObjectRef* ref = activation->rare().objectRef;
  if (activation->countWord() != 3 || ref == nullptr || link->objectRef() != ref || ref->object() != activation ||
      ref->target() != activation || ref->path() != nullptr ||
      context->weakRefMark == 0 || WeakRefMark(GarbageCollector::Of(activation)) != context->weakRefMark) {
    return false;
  }
  // Nothing beyond what a call puts on its activation: four entries at most,
  // the shared `arguments` record at most, no prototype, super link,
  // handler or rare field but its reference.
  uint8_t flags = activation->flags();
  if ((flags != kObjectActivation && flags != (kObjectActivation | kObjectHasAccessors | kObjectSharedArguments)) ||
      activation->classCode() != kClassObject || activation->capacity() != 4 || activation->index() != nullptr ||
      activation->superLink().word != kUndefinedWord || activation->prototypeCache() != nullptr ||
      activation->handlerMask() != 0) {
    return false;
  }
  const ObjectRareFields& rare = activation->rare();
  if (rare.accessors != nullptr || rare.displayRef != nullptr || rare.sound != nullptr || rare.className != nullptr ||
      rare.dispatcher != nullptr || rare.finalizer != nullptr || rare.nativeData != 0 || rare.dirtyList != 0 ||
      rare.interfaces != nullptr || rare.serial != -1 || rare.variableName.word != kUndefinedWord) {
    return false;
  }
  // Kept (the root holds both) before anything is let go.
  spares_.activations[activationCount_] = activation;
  spares_.links[activationCount_] = link;
  ++activationCount_;
  link->ReplaceNext(nullptr);
  activation->EmptyForReuse(kObjectActivation);
  return true;
}

bool CallContextPool::ReuseActivation(ScriptRuntime& rt, ScriptContext* context, ScopeLink* chain) {
  if (activationCount_ == 0 || *fastPathsOff_ || ScopeLink::Length(chain) >= kMaxScopeLinks) return false;
  --activationCount_;
  ScriptObject* activation = spares_.activations[activationCount_];
  ScopeLink* link = spares_.links[activationCount_];
  spares_.activations[activationCount_] = nullptr;
  spares_.links[activationCount_] = nullptr;
  // The pool's counts pass to the context.
  activation->InitContexts(rt.currentContext, rt.effectiveContext);
  GcStore(context, &context->thisObject, activation);
  link->ReplaceNext(chain);
  GcStore(context, &context->scopeChain, link);
  return true;
}

void CallContextPool::FreeArguments(ScriptValue* arguments) { GarbageCollector::Of(arguments)->Free(arguments); }

void CallContextPool::RemakeFinishedCall(PlayerCore& player, ScriptContext* context) {
  ActionQueue* queue = context->queue;
  ScriptValue* registers = context->registers;
  uint8_t capacity = context->registerCapacity;
  ScriptValue* arguments = context->arguments;
  ScriptValue* spare = context->spareArguments;
  // What the destructor lets go of, but the queue and the registers.
  context->ownsQueueAndBlocks = 0;
  context->~ScriptContext();
  if (arguments != nullptr && arguments != spare) FreeArguments(arguments);
  if (spare != nullptr) FreeArguments(spare);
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
