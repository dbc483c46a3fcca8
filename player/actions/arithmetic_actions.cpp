/*
 * Computes the numeric opcodes on the operand stack, with a short path for integer words and a
 * general one through doubles. Arithmetic codes other than division first go to
 * DoIntegerArithmetic, which either finishes in place or returns false with the stack untouched,
 * so that the general path can pop the same operands. The right operand lies on top and is popped
 * first. One result takes the operands' place in each completed operation.
 */
#include "player/actions/arithmetic_actions.h"

#include "core/bytecode/action_codes.h"
#include "core/script/conversions.h"
#include "core/base/double_helpers.h"
#include "player/interpreter/popped_value.h"
#include "core/base/random.h"
#include "core/script/script_runtime.h"
#include "core/script/script_string.h"

namespace vxm {

namespace {

void PushNumber(ScriptRuntime& rt, ValueStack& stack, double d) {
  ScriptValue v;
  v.SetNumber(rt, d);
  PushResult(rt, stack, v);
}

void PushInt(ScriptRuntime& rt, ValueStack& stack, int32_t n) {
  ScriptValue v;
  v.SetInt(rt, n);
  PushResult(rt, stack, v);
}

// OpIncrement / OpDecrement: integers stay integers while they fit, doubles
// stay doubles, other values go through ToNumber.
void Step(ScriptRuntime& rt, ValueStack& stack, int delta) {
  // False means nothing was popped, so the operand is still on the stack for the general path
  // below.
  if (DoIntegerArithmetic(rt, stack, delta > 0 ? kOpIncrement : kOpDecrement)) return;
  PoppedValue a(stack);
  ScriptValue v = *a;
  if (v.IsInt()) {
    PushNumber(rt, stack, static_cast<double>(int64_t{v.IntValue()} + delta));
  } else if (v.IsDouble()) {
    PushResult(rt, stack, BoxNumber(rt.collector(), v.DoubleValue() + delta));
  } else {
    PushNumber(rt, stack, ToNumber(rt, v) + delta);
  }
}

void Divide(ScriptRuntime& rt, ValueStack& stack) {
  PoppedValue a(stack);
  double divisor = ToNumber(rt, *a);
  // Negative zero also equals 0 and takes this branch; a NaN divisor does not and goes on to the
  // ordinary division.
  if (rt.oldMovieMode && divisor == 0) {
    // The dividend is popped only to keep the stack balanced; it is never converted on this
    // branch.
    PoppedValue b(stack);
    ScriptValue error;
    error.SetStringCopy(rt, "#ERROR#", rt.rulesVersion());
    PushResult(rt, stack, error);
    return;
  }
  PoppedValue b(stack);
  PushNumber(rt, stack, ToNumber(rt, *b) / divisor);
}

// Here b is the left operand and a the right one. Only the low five bits of a shift count matter,
// so a count of 33 shifts by 1. The left and the unsigned right shift work on the unsigned copy:
// -1 shifted right unsigned by 28 gives 15, where the signed shift gives -1.
int32_t BitResult(uint8_t code, int32_t b, int32_t a) {
  uint32_t ub = static_cast<uint32_t>(b);
  uint32_t shift = static_cast<uint32_t>(a) & 31;
  switch (code) {
    case kOpBitAnd: return b & a;
    case kOpBitOr: return b | a;
    case kOpBitXor: return b ^ a;
    case kOpShiftLeft: return static_cast<int32_t>(ub << shift);
    case kOpShiftRight: return b >> shift;  // arithmetic on signed values
    default: return static_cast<int32_t>(ub >> shift);
  }
}

}  // namespace

bool DoIntegerArithmetic(ScriptRuntime& rt, ValueStack& stack, uint8_t code) {
  // The stack holds no named cells: the tag tells an integer.
  uint32_t n = stack.count();
  if (code == kOpIncrement || code == kOpDecrement) {
    if (n == 0 || stack.Slot(0).Tag() != kTagInt) return false;
    // The step is taken in 64 bits and so cannot wrap; a result outside the inline range is boxed
    // as a double instead.
    int64_t r = int64_t{stack.Slot(0).IntValue()} + (code == kOpIncrement ? 1 : -1);
    stack.Slot(0) = ScriptValue::FitsInline(r) ? ScriptValue::InlineInt(static_cast<int32_t>(r))
                                               : BoxNumber(rt.collector(), static_cast<double>(r));
    return true;
  }
  // Slot 0 is the top of the stack and holds the right operand. With 7 pushed before 2, x is 2 and
  // y is 7, and a subtraction gives 5.
  if (n < 2 || stack.Slot(0).Tag() != kTagInt || stack.Slot(1).Tag() != kTagInt) return false;
  int64_t x = stack.Slot(0).IntValue();
  int64_t y = stack.Slot(1).IntValue();
  int64_t r = 0;
  switch (code) {
    case kOpAdd:
    case kOpNumAdd: r = y + x; break;
    case kOpNumSubtract: r = y - x; break;
    // A product of two 29-bit integers is exact in 64 bits; its double is
    // the rounding of the double product.
    case kOpNumMultiply: r = y * x; break;
    case kOpModulo:
      // An integer remainder by zero is undefined in C++, so this leaves before the pop and both
      // operands remain for the floating-point path.
      if (x == 0) return false;  // NaN
      r = y % x;                 // the remainder's sign is the dividend's, as fmod's
      break;
    default: return false;
  }
  // After the pop the left operand's slot is the top one, and the result overwrites it.
  stack.Pop();  // integers hold no counted reference
  stack.Slot(0) = ScriptValue::FitsInline(r) ? ScriptValue::InlineInt(static_cast<int32_t>(r))
                                             : BoxNumber(rt.collector(), static_cast<double>(r));
  return true;
}

bool DoNumericAction(ScriptRuntime& rt, ValueStack& stack, uint8_t code) {
  switch (code) {
    case kOpNumAdd:
    case kOpNumSubtract:
    case kOpNumMultiply:
    case kOpModulo: {
      if (DoIntegerArithmetic(rt, stack, code)) return true;
      // The right operand is converted while the left one is still on the stack; keep this order,
      // since a conversion that runs script code makes it visible.
      PoppedValue a(stack);
      double x = ToNumber(rt, *a);
      PoppedValue b(stack);
      double y = ToNumber(rt, *b);
      double r = code == kOpNumAdd        ? y + x
                 : code == kOpNumSubtract ? y - x
                 : code == kOpNumMultiply ? y * x
                                          : SafeFmod(y, x);
      PushNumber(rt, stack, r);
      return true;
    }
    case kOpNumDivide:
      Divide(rt, stack);
      return true;
    case kOpIncrement:
      Step(rt, stack, 1);
      return true;
    case kOpDecrement:
      Step(rt, stack, -1);
      return true;
    case kOpToNumber: {
      PoppedValue a(stack);
      PushNumber(rt, stack, ToNumber(rt, *a));
      return true;
    }
    case kOpTruncate: {
      PoppedValue a(stack);
      PushInt(rt, stack, ValueToInt32(rt, *a));
      return true;
    }
    case kOpBitAnd:
    case kOpBitOr:
    case kOpBitXor:
    case kOpShiftLeft:
    case kOpShiftRight:
    case kOpShiftRightUnsigned: {
      PoppedValue a(stack);
      // Both operands become 32-bit integers before the operation, and the arguments of BitResult
      // put the left one first.
      int32_t x = ValueToInt32(rt, *a);
      PoppedValue b(stack);
      int32_t y = ValueToInt32(rt, *b);
      PushInt(rt, stack, BitResult(code, y, x));
      return true;
    }
    default:
      return false;
  }
}

bool DoGenericAdd(ScriptRuntime& rt, ValueStack& stack) {
  // False here only reports that no long string was made; the sum is already on the stack.
  if (DoIntegerArithmetic(rt, stack, kOpAdd)) return false;
  PoppedValue a(stack);
  PoppedValue b(stack);
  if ((*a).IsNumber() && (*b).IsNumber()) {
    PushNumber(rt, stack, (*b).NumberValue() + (*a).NumberValue());
    return false;
  }
  int hint = rt.rulesVersion() >= 6 ? kHintDefault : kHintNumber;
  // Primitives made here are uncounted words; objects stay as they were.
  ScriptValue pa = *a;
  ScriptValue pb = *b;
  ScriptValue converted;
  // Any result but 1 leaves the operand as it was. The variable converted is reused for the left
  // operand, so the right one's primitive must be taken out of it first.
  if (ToPrimitive(rt, pa, &converted, hint) == 1) pa = converted.LookThrough();
  if (ToPrimitive(rt, pb, &converted, hint) == 1) pb = converted.LookThrough();
  // One string among the two primitives is enough to make this a concatenation: "1" and 2 give
  // "12". The left text comes from pb, the value that lay deeper.
  if (pa.IsStringOrName() || pb.IsStringOrName()) {
    ScriptString* right = ValueToScriptString(rt, pa);
    ScriptString* left = ValueToScriptString(rt, pb);
    ScriptString* joined = ScriptString::Concat(rt.collector(), left, right);
    // A failed concatenation still pushes a value, undefined, so the stack stays balanced.
    ScriptValue result = ScriptValue::Undefined();
    if (joined != nullptr) result.SetString(joined);
    PushResult(rt, stack, result);
    return joined != nullptr && joined->length() > kLongConcatUnits;
  }
  // The left operand is converted first here, the reverse of DoNumericAction.
  double y = ToNumber(rt, pb);
  double x = ToNumber(rt, pa);
  PushNumber(rt, stack, y + x);
  return false;
}

void DoRandom(ScriptRuntime& rt, ValueStack& stack, RandomState* generator) {
  PoppedValue a(stack);
  double m = ToNumber(rt, *a);
  int32_t n = 0;
  // The limit is applied before the cast because converting an out-of-range double to int32_t is
  // undefined. A NaN fails both comparisons and leaves n at 0, and 2.9 is cut to 2.
  if (m > 2147483647.0) {
    n = 2147483647;
  } else if (m >= 1) {
    n = static_cast<int32_t>(m);
  }
  // A limit below 1 yields 0 without drawing from the generator.
  PushInt(rt, stack, n < 1 ? 0 : RandomBelow(n, generator));
}

void DoElapsedTime(ScriptRuntime& rt, ValueStack& stack, uint32_t now, uint32_t start) {
  // The unsigned difference stays right when the clock wraps: a start of 0xFFFFFFF0 and a now of
  // 0x10 give 32.
  PushNumber(rt, stack, static_cast<double>(now - start));
}

}  // namespace vxm
