/*
 * Looks up the calling thread's stack limits through pthread and keeps them in thread-local
 * variables, so later calls on that thread skip the query. The scan runs from its own frame up to
 * the high limit; the zeroing runs down from its frame and uses the low limit as a floor.
 */
#include "platform/system/thread_stack.h"

#include <alloca.h>
#include <pthread.h>
#include <setjmp.h>

#include <cstring>

namespace vxm {

namespace {
thread_local uintptr_t t_stackLow = 0;
thread_local uintptr_t t_stackHigh = 0;

bool LoadBounds() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return false;
  void* base = nullptr;
  size_t size = 0;
  bool ok = pthread_attr_getstack(&attr, &base, &size) == 0;
  pthread_attr_destroy(&attr);
  if (!ok) return false;
  t_stackLow = uintptr_t(base);
  t_stackHigh = uintptr_t(base) + size;
  return true;
}
}  // namespace

bool CurrentThreadStackBounds(uintptr_t* low, uintptr_t* high) {
  // A failed load leaves the high bound at zero, so the next call tries again.
  if (t_stackHigh == 0 && !LoadBounds()) return false;
  *low = t_stackLow;
  *high = t_stackHigh;
  return true;
}

__attribute__((noinline)) uintptr_t CurrentStackPointer() {
  return uintptr_t(__builtin_frame_address(0));
}

__attribute__((noinline)) void VisitStackWithRegisters(StackVisitor visit, void* context) {
  // Callee-saved registers go into this frame; setjmp copies the rest.
  __builtin_unwind_init();
  jmp_buf registers;
  setjmp(registers);
  uintptr_t low = 0, high = 0;
  CurrentThreadStackBounds(&low, &high);
  volatile uintptr_t marker = 0;
  uintptr_t sp = uintptr_t(&marker);
  // Starting at the lower of the two locals keeps the whole jmp_buf inside the range, whichever
  // way the frame is laid out.
  if (uintptr_t(&registers) < sp) sp = uintptr_t(&registers);
  sp &= ~uintptr_t(7);
  visit(context, sp, high);
  // Keep the spilled registers alive until the visit has returned.
  __asm__ volatile("" : : "r"(&registers) : "memory");
}

__attribute__((noinline, no_sanitize("address"))) void ZeroDeadStack(uintptr_t deepest) {
  uintptr_t sp = CurrentStackPointer();
  uintptr_t low = 0, high = 0;
  if (!CurrentThreadStackBounds(&low, &high)) return;
  // Leave a guard of a few pages above the stack's lowest address.
  if (deepest < low + 16384) deepest = low + 16384;
  if (deepest >= sp) return;
  size_t span = sp - deepest;
  // alloca moves the stack pointer below the area first, so memset's own frame does not lie in the
  // bytes it clears.
  volatile char* area = static_cast<char*>(alloca(span));
  std::memset(const_cast<char*>(area), 0, span);
  __asm__ volatile("" : : "r"(area) : "memory");
}

}  // namespace vxm
