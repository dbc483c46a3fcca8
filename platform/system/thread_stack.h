// The running thread's machine stack, as the collector's conservative scanner
// needs it: bounds, register spill and the zeroing of dead frames.
#pragma once

#include <cstdint>

namespace vxm {

// Lowest and highest (one past the end) address of the calling thread's stack.
bool CurrentThreadStackBounds(uintptr_t* low, uintptr_t* high);

// An address inside the caller's frame, close to the stack pointer.
uintptr_t CurrentStackPointer();

// Stores every general-purpose register into the stack, then calls
// visit(context, sp, top) where [sp, top) is the live stack including the
// spilled registers.
using StackVisitor = void (*)(void* context, uintptr_t sp, uintptr_t top);
void VisitStackWithRegisters(StackVisitor visit, void* context);

// Zeroes the dead stack between deepest and the current frame (deepest below
// the caller's frame), by growing the frame over it first.
void ZeroDeadStack(uintptr_t deepest);

}  // namespace vxm
