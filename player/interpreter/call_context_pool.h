// CallContextPool: the contexts of finished script function calls, kept for
// the next calls so that a call usually allocates nothing. A kept context
// holds its queue (with its body record, cancelled) and its register array
// (every value undefined); everything else a call set is cleared when the
// call ends, so that it keeps nothing of the call alive or visible. A
// collector root keeps the spares.
#pragma once

#include <cstdint>

#include "core/memory/gc_root.h"
#include "core/script/scope_link.h"
#include "core/script/script_object.h"
#include "player/timeline/action_queue.h"
#include "player/display/display_list.h"

namespace vxm {

class GarbageCollector;
class PlayerCore;

class CallContextPool : public GcRoot {
 public:
  static constexpr int kSpares = 32;

  // fastPathsOff: the interpreter's switch (see InterpreterState), read at each pop.
  CallContextPool(GarbageCollector* gc, const bool* fastPathsOff);
  ~CallContextPool() override;

  // The spare that Take would hand out, or null.
  ScriptContext* Top() const { return count_ > 0 ? spares_.contexts[count_ - 1] : nullptr; }
  // Takes the spare that Top gave.
  void DropTop() { spares_.contexts[--count_] = nullptr; }
  // A spare (its queue attached and open, its register array kept), or null
  // when there is none.
  ScriptContext* Take() {
    if (count_ == 0) return nullptr;
    ScriptContext* context = spares_.contexts[--count_];
    spares_.contexts[count_] = nullptr;
    return context;
  }
  // Pops the context on top of the display list's stack. A finished
  // function context has what its call set cleared (this object and scope
  // chain let go, argument array freed, register values undefined, its
  // sole record cancelled; any other records freed) and is kept; any other,
  // or one more than the pool holds, is deleted. The call's activation and
  // its link are kept apart when nothing else can hold them (see
  // KeepActivation).
  [[gnu::always_inline]] void PopContext(PlayerCore& player, DisplayList& list) {
    ScriptContext* top = list.contextTop;
    if (top == nullptr) return;
    if (count_ == kSpares || top->kind == 0 || !top->ownsQueueAndBlocks || top->queue == nullptr) {
      list.PopScriptContext();
      return;
    }
    list.contextTop = top->previous;
    --list.contextDepth;
    if (*fastPathsOff_) [[unlikely]] {
      RemakeFinishedCall(player, top);
    } else {
      ClearFinishedCall(top);
    }
    spares_.contexts[count_++] = top;
    if (list.contextTop == nullptr) list.ReapCountedObjects();
  }
  int count() const { return count_; }
  int keptActivations() const { return activationCount_; }

  // Gives a call's context (with no this object and no chain yet) a kept
  // activation, emptied and of the running contexts, in front of chain, as
  // EnsureThisObject and a new link would; false when none is kept (or the
  // chain is full, which takes no link).
  bool ReuseActivation(ScriptRuntime& rt, ScriptContext* context, ScopeLink* chain);
  // The weak references made for gc but those of new activations, and the
  // count of those: a call's activation is kept only when no other weak
  // reference was made while it ran.
  uint32_t WeakRefMark(const GarbageCollector* gc) const { return GcWeakRef::MadeFor(gc) - ownWeakRefs_; }
  void CountOwnWeakRefs(uint32_t n) { ownWeakRefs_ += n; }

 private:
  // Clears what a call and the run of its body set on a finished function
  // context: what remains is its queue (the sole record cancelled, the
  // queue open) and its register array with every value undefined. Values
  // left in the registers drop no counts, as freeing the array would drop
  // none.
  [[gnu::always_inline]] void ClearFinishedCall(ScriptContext* context) {
    if (context->kind != 1 || !KeepActivation(context)) {
      if (context->thisObject != nullptr) context->thisObject->Release();
      if (context->scopeChain != nullptr) context->scopeChain->Release();
    }
    if (context->arguments != nullptr) KeepArguments(context);
    if (context->namedSlots != 0) ForgetNamedSlots(context);
    ScriptValue* registers = context->registers;
    for (uint32_t i = 0, n = context->registerCount; i < n; ++i) registers[i].SetUndefined();
    context->queue->ResetKeepingOnly();
    // In the order of the fields (neighbouring stores merge).
    context->argumentsObject = ScriptValue::Undefined();
    context->previous = nullptr;
    context->setTarget = nullptr;
    context->thisClip = nullptr;
    context->thisObject = nullptr;
    context->constantPool = nullptr;
    context->calledFunction = nullptr;
    context->scopeChain = nullptr;
    context->tryRecords = nullptr;
    context->arguments = nullptr;
    context->argumentCount = 0;
    context->weakRefMark = 0;
    context->oldRules = 0;
    context->version = 0;
    context->kind = 0;
    context->registerCount = 0;
    context->mayCreateThisObject = 1;
    context->activationOmitted = 0;
    context->ownsQueueAndBlocks = 1;
    context->setTargetFlag = 0;
  }
  // Takes a finished call's activation and its link, with their counts,
  // when nothing but the context can reach them: see the definition. False,
  // with both untouched, otherwise.
  bool KeepActivation(ScriptContext* context);
  static void FreeArguments(ScriptValue* arguments);
  // The argument array becomes the context's spare (its values undefined,
  // dropped without their counts as freeing drops them) when it has none
  // or it is the spare; else it is freed.
  static constexpr uint32_t kSpareArguments = 8;
  [[gnu::always_inline]] static void KeepArguments(ScriptContext* context) {
    ScriptValue* arguments = context->arguments;
    uint32_t n = context->argumentCount;
    if (arguments != context->spareArguments && (context->spareArguments != nullptr || n > kSpareArguments || n == 0)) {
      FreeArguments(arguments);
      return;
    }
    for (uint32_t i = 0; i < n; ++i) arguments[i].SetUndefined();
    if (arguments != context->spareArguments) {
      context->spareArguments = arguments;
      context->spareArgumentCapacity = static_cast<uint8_t>(n);
    }
  }
  // Lets go of the this value of a call that never made its activation.
  [[gnu::always_inline]] static void ForgetNamedSlots(ScriptContext* context) {
    context->slotThis.Release();
    context->slotThis = ScriptValue::Undefined();
    if (context->slotSuperOf != nullptr) {
      context->slotSuperOf->Release();
      context->slotSuperOf = nullptr;
      context->slotSuperSteps = 0;
    }
    context->slotCurrent = nullptr;
    context->slotEffective = nullptr;
    context->namedSlots = 0;
    context->slotNameVersion = 0;
  }
  // The same end by destruction and construction anew (fast paths off: the
  // differential test compares the two).
  [[gnu::cold]] static void RemakeFinishedCall(PlayerCore& player, ScriptContext* context);

  const bool* fastPathsOff_;
  // The collector root's range: the spare contexts, and the kept
  // activations with their links (each link still on its activation's
  // reference, the rest of its chain let go; both counted by the pool).
  struct Spares {
    ScriptContext* contexts[kSpares] = {};
    ScriptObject* activations[kSpares] = {};
    ScopeLink* links[kSpares] = {};
  } spares_;
  int count_ = 0;
  int activationCount_ = 0;
  uint32_t ownWeakRefs_ = 0;
};

// Gives the context a register array of n undefined values (null for none):
// the one it keeps when that holds n or more, else a new one (the kept one
// freed). False when none can be made (the context then has none).
bool TakeRegisters(GarbageCollector* gc, ScriptContext* context, uint32_t n);

}  // namespace vxm
