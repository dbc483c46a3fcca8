// The comparison and logical opcodes. A comparison pops its operands and
// yields 1 (true), 0 (false) or -1 (undefined); the interpreter loop either
// pushes the boolean or feeds a following OpLogicalNot / OpJumpIf with it.
#pragma once

#include <cstdint>

#include "core/bytecode/action_codes.h"

namespace vxm {

class ScriptRuntime;
class ValueStack;

constexpr int kComparisonUndefined = -1;

// True for the codes whose result the loop may fuse with a branch.
inline bool IsComparisonAction(uint8_t code) {
  switch (code) {
    case kOpNumEquals:
    case kOpNumLess:
    case kOpLogicalAnd:
    case kOpLogicalOr:
    case kOpTextEquals:
    case kOpTextLess:
    case kOpTextGreater:
    case kOpLess:
    case kOpEquals:
    case kOpIdentical:
    case kOpGreater:
    case kOpIsInstance:
      return true;
    default:
      return false;
  }
}

// Evaluates a comparison code (IsComparisonAction), popping its operands.
int EvaluateComparison(ScriptRuntime& rt, ValueStack& stack, uint8_t code);

// Pushes true, false or undefined for a comparison result.
void PushComparisonResult(ScriptRuntime& rt, ValueStack& stack, int result);

// OpLogicalNot.
void DoLogicalNot(ScriptRuntime& rt, ValueStack& stack);

}  // namespace vxm
