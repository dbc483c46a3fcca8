/*
 * Evaluates the comparison and logical opcodes to an int, which PushComparisonResult can turn into
 * a boolean or undefined. EvaluateComparison answers integer pairs directly where the code allows
 * it; otherwise it pops the right operand, then the left, and hands both to the conversions the
 * code calls for.
 */
#include "player/actions/comparison_actions.h"

#include <cstring>

#include "core/bytecode/action_codes.h"
#include "core/script/conversions.h"
#include "player/actions/instance_of.h"
#include "player/interpreter/popped_value.h"
#include "core/memory/mem_alloc.h"
#include "core/base/narrow_chars.h"
#include "core/script/script_runtime.h"

namespace vxm {

namespace {

// Compares the narrow texts of b and a (a converted first).
int CompareText(ScriptRuntime& rt, ScriptValue a, ScriptValue b) {
  char* ta = ValueToCString(rt, a);
  char* tb = ValueToCString(rt, b);
  // A null text compares as an empty one. The left operand's text goes first, so a negative order
  // means left is less than right.
  int order = NarrowCompare(tb != nullptr ? tb : "", ta != nullptr ? ta : "", rt.rulesVersion());
  MemFree(ta);
  MemFree(tb);
  return order;
}

ScriptValue PrimitiveOf(ScriptRuntime& rt, ScriptValue v) {
  ScriptValue out;
  // When no primitive is produced, the value itself is used.
  return ToPrimitive(rt, v, &out, kHintNumber) == 1 ? out.LookThrough() : v;
}

}  // namespace

int EvaluateComparison(ScriptRuntime& rt, ValueStack& stack, uint8_t code) {
  // Two integers (the stack holds no named cells): every numeric and
  // equality comparison is the integer one.
  if (stack.count() >= 2 && stack.Slot(0).Tag() == kTagInt && stack.Slot(1).Tag() == kTagInt) {
    int32_t x = stack.Slot(0).IntValue();
    int32_t y = stack.Slot(1).IntValue();
    // Each matched case pops for itself. The default must leave both operands in place, because
    // the text and logical codes pop them again below.
    switch (code) {
      case kOpNumEquals:
      case kOpEquals:
      case kOpIdentical:
        stack.Pop();
        stack.Pop();
        return x == y ? 1 : 0;
      case kOpNumLess:
      case kOpLess:
        stack.Pop();
        stack.Pop();
        return y < x ? 1 : 0;
      case kOpGreater:
        stack.Pop();
        stack.Pop();
        return x < y ? 1 : 0;
      default:
        break;
    }
  }
  PoppedValue a(stack);
  PoppedValue b(stack);
  switch (code) {
    case kOpNumEquals: {
      double x = ToNumber(rt, *a);
      double y = ToNumber(rt, *b);
      return x == y ? 1 : 0;
    }
    case kOpNumLess: {
      double y = ToNumber(rt, *b);
      double x = ToNumber(rt, *a);
      // A NaN on either side makes this 0, not undefined.
      return y < x ? 1 : 0;
    }
    case kOpLess:
      return LessThan(rt, *b, *a);
    case kOpGreater:
      // Greater is the less-than test with its operands swapped.
      return LessThan(rt, *a, *b);
    case kOpEquals: {
      // Before version 6 both sides are reduced to primitives first, so objects are compared by
      // their primitive values.
      if (rt.rulesVersion() < 6) {
        ScriptValue pa = PrimitiveOf(rt, *a);
        ScriptValue pb = PrimitiveOf(rt, *b);
        return ValuesEqual(rt, pa, pb) ? 1 : 0;
      }
      return ValuesEqual(rt, *a, *b) ? 1 : 0;
    }
    case kOpIdentical:
      return StrictEquals(rt, *a, *b) ? 1 : 0;
    case kOpIsInstance:
      return IsInstanceOf(rt, *b, *a);
    case kOpLogicalAnd:
      // Both operands are already popped, so the short circuit skips only the left one's
      // conversion.
      return ToBoolean(rt, *a) && ToBoolean(rt, *b) ? 1 : 0;
    case kOpLogicalOr:
      return ToBoolean(rt, *a) || ToBoolean(rt, *b) ? 1 : 0;
    case kOpTextEquals:
      return CompareText(rt, *a, *b) == 0 ? 1 : 0;
    case kOpTextLess:
      return CompareText(rt, *a, *b) < 0 ? 1 : 0;
    case kOpTextGreater:
      return CompareText(rt, *a, *b) > 0 ? 1 : 0;
    default:
      return 0;
  }
}

void PushComparisonResult(ScriptRuntime& rt, ValueStack& stack, int result) {
  PushResult(rt, stack, result < 0 ? ScriptValue::Undefined() : ScriptValue::Bool(result == 1));
}

void DoLogicalNot(ScriptRuntime& rt, ValueStack& stack) {
  PoppedValue a(stack);
  PushResult(rt, stack, ScriptValue::Bool(!ToBoolean(rt, *a)));
}

}  // namespace vxm
