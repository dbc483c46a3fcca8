// The quick road of a fused "x = x op y" group of a pre-decoded stretch: a
// variable read by name, a number (a variable's, a register's or an
// integer) added, subtracted or multiplied, or a step, and the result
// written straight back into the same variable, each name answered by its
// kept scope answer. The operand stack is not touched: the
// two values are read from their entries, and the result goes into x's
// entry with the store a plain write makes (an inline integer, or a number
// boxed once as the arithmetic would box it).
#pragma once

#include <cstdint>

namespace vxm {

struct ActionContext;
struct StretchCode;
struct StretchOp;

// Runs the group behind fused (see kStretchFuseNameArithmetic) when every
// name has a kept answer, both values are numbers and the write would only
// store; false, with nothing changed that script could see, otherwise. The
// stack's count must be written back (a number may be boxed, an inline name
// interned). The names are pool entries or inline names of code.
bool RunNameArithmetic(ActionContext& cx, StretchCode& code, const StretchOp* fused);

// A variable read by the name on top of the stack (as the read handler
// gives it) from the name's kept scope answer: the value held (no named
// cell), uncounted; false, with nothing changed, when no answer stands.
bool ReadKeptVariable(ActionContext& cx, uintptr_t nameWord, uintptr_t* valueWord);

// A variable write by name (value looked through) through the name's kept
// scope answer when the write would only store; false, with nothing
// changed, otherwise. Releasing the old value may collect: the stack's
// count must be written back.
bool WriteKeptVariable(ActionContext& cx, uintptr_t nameWord, uintptr_t valueWord);

}  // namespace vxm
