/*
 * Calls the opcode functions for arithmetic, generic addition, random numbers and elapsed time
 * directly, with operands placed on a script stack, and checks the value they leave on top.
 * Operands are listed in push order, so b lies below a and an operation means b op a. Results are
 * mostly compared as "type:text", which checks the kind of value and its content in one string.
 * Use() selects the version rules for the calls that follow, so a test whose outcome depends on
 * the version calls it first.
 */
#include "player/actions/arithmetic_actions.h"

#include <cmath>
#include <limits>
#include <string>

#include "core/bytecode/action_codes.h"
#include "core/base/random.h"
#include "tests/player/interpreter/opcode_test_support.h"

namespace vxm::test {
namespace {

class ArithmeticTest : public OpcodeTest {
 protected:
  // The result stays on the stack, so a test can still inspect Top() after the call, as the
  // increment test does. The count of one holds over repeated calls because PushAll starts from an
  // empty stack.
  std::string Run(uint8_t code, std::initializer_list<ScriptValue> operands) {
    PushAll(operands);
    EXPECT_TRUE(DoNumericAction(rt(), stack(), code));
    EXPECT_EQ(stack().count(), 1u) << "one result replaces the operands";
    return TypeAndText(Top());
  }
};

struct NumericCase {
  uint8_t code;
  double b, a;  // b pushed first, a on top
  const char* expected;
};

// Bit operations wrap their operands to 32 bits: 4294967301 is 2^32 + 5, so it counts as 5. Shift
// counts use their low five bits, so a shift by 33 is a shift by 1. The unsigned shift works on
// the unsigned word (-16 is 0xFFFFFFF0, and 28 places down leaves 15), yet its result is read as
// signed again, which is why -1 shifted by 0 stays -1. Modulo keeps the sign of the dividend.
TEST_F(ArithmeticTest, BinaryNumericOperationsTakeTheSecondOperandFirst) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const NumericCase cases[] = {
      {kOpNumAdd, 2, 3, "number:5"},
      {kOpNumSubtract, 10, 3, "number:7"},
      {kOpNumMultiply, 1.5, 4, "number:6"},
      {kOpNumDivide, 7, 2, "number:3.5"},
      {kOpNumDivide, 1, 0, "number:Infinity"},
      {kOpNumDivide, -1, 0, "number:-Infinity"},
      {kOpNumDivide, 0, 0, "number:NaN"},
      {kOpModulo, -7, 3, "number:-1"},
      {kOpModulo, 7.5, 2, "number:1.5"},
      {kOpModulo, 5, 0, "number:NaN"},
      {kOpModulo, 5, nan, "number:NaN"},
      {kOpBitAnd, 12, 10, "number:8"},
      {kOpBitOr, 12, 10, "number:14"},
      {kOpBitXor, 12, 10, "number:6"},
      {kOpBitAnd, 4294967301.0, -1, "number:5"},
      {kOpShiftLeft, 1, 33, "number:2"},
      {kOpShiftLeft, 1, 31, "number:-2147483648"},
      {kOpShiftRight, -8, 1, "number:-4"},
      {kOpShiftRightUnsigned, -1, 0, "number:-1"},
      {kOpShiftRightUnsigned, -1, 1, "number:2147483647"},
      {kOpShiftRightUnsigned, -16, 28, "number:15"},
  };
  for (const NumericCase& c : cases) {
    EXPECT_EQ(Run(c.code, {Num(c.b), Num(c.a)}), c.expected)
        << ActionCodeName(c.code) << " " << c.b << ", " << c.a;
  }
}

TEST_F(ArithmeticTest, IntegerWordsGiveWhatTheDoubleOperationsGive) {
  // Integer operands take a shorter way; results past the 29-bit range, past
  // 2^53, of sign zero and of a zero divisor must not tell.
  struct Case {
    uint8_t code;
    int32_t b, a;
  };
  const Case cases[] = {
      {kOpNumAdd, kMaxInlineInt, 1},       {kOpNumAdd, kMinInlineInt, -1},
      {kOpNumSubtract, kMinInlineInt, kMaxInlineInt}, {kOpNumMultiply, kMaxInlineInt, kMaxInlineInt},
      {kOpNumMultiply, kMinInlineInt, kMaxInlineInt}, {kOpNumMultiply, 0, -5},
      {kOpNumMultiply, -3, 7},             {kOpModulo, -7, 3},
      {kOpModulo, 7, -3},                  {kOpModulo, kMinInlineInt, -1},
      {kOpModulo, -4, 2},                  {kOpModulo, 5, 0},
      {kOpAdd, kMaxInlineInt, kMaxInlineInt},
  };
  // The expected value is worked out in doubles from the same operands, so the integer path is
  // held to the double result, rounding included. The largest inline integer is 268435455; its
  // square is near 2^56, too large for a double to hold exactly.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ActionCodeName(c.code)) + " " + std::to_string(c.b) + ", " + std::to_string(c.a));
    double y = c.b;
    double x = c.a;
    double expected = c.code == kOpNumSubtract   ? y - x
                      : c.code == kOpNumMultiply ? y * x
                      : c.code == kOpModulo      ? (x == 0 ? std::numeric_limits<double>::quiet_NaN() : std::fmod(y, x))
                                                 : y + x;
    PushAll({Int(c.b), Int(c.a)});
    // Generic addition has an entry point of its own; its return value reports an overlong text,
    // not whether the code was handled.
    if (c.code == kOpAdd) {
      DoGenericAdd(rt(), stack());
    } else {
      ASSERT_TRUE(DoNumericAction(rt(), stack(), c.code));
    }
    ASSERT_EQ(stack().count(), 1u);
    ScriptValue top = stack().Pop();
    ASSERT_TRUE(top.IsNumber());
    // NaN equals nothing, itself included, so it needs its own check and skips the comparisons
    // below.
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(top.NumberValue()));
      continue;
    }
    EXPECT_EQ(top.NumberValue(), expected);
    // A word of the integer range is an integer word; -0 becomes 0.
    bool inRange = expected >= kMinInlineInt && expected <= kMaxInlineInt;
    // 0 * -5 and -4 % 2 are -0 in doubles, which the equality above cannot tell from 0. Requiring
    // an integer word settles it, since such a word has no negative zero.
    EXPECT_EQ(top.IsInt(), inRange);
  }
}

// The error text needs both version 4 and frame code: function code of version 4 already gives
// Infinity. A divisor of -0 counts as zero too.
TEST_F(ArithmeticTest, DivisionByZeroInOldFrameCodeGivesTheErrorText) {
  struct Case {
    Rules rules;
    double divisor;
    const char* expected;
  } cases[] = {
      {kV4Frame, 0, "string:#ERROR#"},
      {kV4Frame, -0.0, "string:#ERROR#"},
      {kV4Frame, 2, "number:0.5"},
      {kV4Function, 0, "number:Infinity"},
      {kV5, 0, "number:Infinity"},
  };
  for (const Case& c : cases) {
    Use(c.rules);
    EXPECT_EQ(Run(kOpNumDivide, {Int(1), Num(c.divisor)}), c.expected) << c.rules.label;
  }
}

TEST_F(ArithmeticTest, OldRulesDivisionDoesNotConvertTheDividend) {
  Use(kV4Frame);
  std::string log;
  // The object would add "b" to the log if its value were asked for. The empty log shows that a
  // zero divisor decides the result before the dividend is touched.
  ScriptObject* dividend = Valued(Int(4), &log, "b");
  EXPECT_EQ(Run(kOpNumDivide, {ObjValue(dividend), Int(0)}), "string:#ERROR#");
  EXPECT_EQ(log, "");
}

// Conversion can run script code, so its order is visible to a movie. The log reads "ab" because
// a, on top, is converted first, although b is the left operand.
TEST_F(ArithmeticTest, OperandsConvertTopFirst) {
  for (uint8_t code : {kOpNumAdd, kOpNumSubtract, kOpNumMultiply, kOpNumDivide, kOpModulo,
                       kOpBitAnd, kOpShiftLeft}) {
    std::string log;
    ScriptObject* b = Valued(Int(6), &log, "b");
    ScriptObject* a = Valued(Int(2), &log, "a");
    Run(code, {ObjValue(b), ObjValue(a)});
    EXPECT_EQ(log, "ab") << ActionCodeName(code);
  }
}

// One step past either end of the inline range turns the result into a double. 268435457 less 1 is
// 268435456, still one above the largest inline integer, so it stays a double. Text and undefined
// become integer words when the result fits; undefined counts as 0 under the default rules.
TEST_F(ArithmeticTest, IncrementKeepsTheKindOfNumber) {
  struct Case {
    uint8_t code;
    ScriptValue operand;
    const char* expected;
    bool isInt;
  } cases[] = {
      {kOpIncrement, Int(41), "number:42", true},
      {kOpDecrement, Int(-5), "number:-6", true},
      {kOpIncrement, Int(kMaxInlineInt), "number:268435456", false},
      {kOpDecrement, Int(kMinInlineInt), "number:-268435457", false},
      {kOpIncrement, Num(1.5), "number:2.5", false},
      {kOpDecrement, Num(268435456.0 + 1), "number:268435456", false},
      {kOpIncrement, Str("5"), "number:6", true},
      {kOpIncrement, ScriptValue::Undefined(), "number:1", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.code, {c.operand}), c.expected) << Text(c.operand);
    EXPECT_EQ(Top().IsInt(), c.isInt) << Text(c.operand);
  }
}

// Truncation cuts toward zero, so -3.7 gives -3, and then wraps to 32 bits: 4294967297 is 2^32 + 1
// and gives 1. NaN becomes 0.
TEST_F(ArithmeticTest, ToNumberAndTruncate) {
  EXPECT_EQ(Run(kOpToNumber, {Str("12.5")}), "number:12.5");
  EXPECT_EQ(Run(kOpToNumber, {Str("abc")}), "number:NaN");
  EXPECT_EQ(Run(kOpTruncate, {Num(3.7)}), "number:3");
  EXPECT_EQ(Run(kOpTruncate, {Num(-3.7)}), "number:-3");
  EXPECT_EQ(Run(kOpTruncate, {Str("abc")}), "number:0");
  EXPECT_EQ(Run(kOpTruncate, {Num(4294967297.0)}), "number:1");
}

TEST_F(ArithmeticTest, MissingOperandsReadUndefined) {
  // Version 7 makes the missing operands show: undefined converts to NaN there, while under the
  // default rules it would count as 0 and the sum would be a plain number.
  Use(kV7);
  PushAll({});
  EXPECT_TRUE(DoNumericAction(rt(), stack(), kOpNumAdd));
  EXPECT_EQ(TypeAndText(Top()), "number:NaN");
  EXPECT_FALSE(DoNumericAction(rt(), stack(), kOpPush)) << "not a numeric code";
}

class GenericAddTest : public OpcodeTest {
 protected:
  // DoGenericAdd returns whether the joined text is over the length limit; longResult passes that
  // on to a test that asks for it.
  std::string Add(ScriptValue b, ScriptValue a, bool* longResult = nullptr) {
    PushAll({b, a});
    bool isLong = DoGenericAdd(rt(), stack());
    if (longResult != nullptr) *longResult = isLong;
    EXPECT_EQ(stack().count(), 1u);
    return TypeAndText(Top());
  }
};

// Text on either side makes the addition a concatenation, so "1" + 2 and 1 + "2" both give "12".
// Otherwise both sides are added as numbers, with true as 1.
TEST_F(GenericAddTest, NumbersAddAndTextConcatenates) {
  EXPECT_EQ(Add(Str("1"), Int(2)), "string:12");
  EXPECT_EQ(Add(Int(1), Str("2")), "string:12");
  EXPECT_EQ(Add(Int(1), Int(2)), "number:3");
  EXPECT_EQ(Add(Num(0.5), Int(2)), "number:2.5");
  EXPECT_EQ(Add(Name("ab"), Str("cd")), "string:abcd");
  EXPECT_EQ(Add(ScriptValue::Bool(true), Int(2)), "number:3");
  EXPECT_EQ(Add(ScriptValue::Null(), Int(2)), "number:2") << "null is 0 below v7";
  Use(kV7);
  EXPECT_EQ(Add(ScriptValue::Null(), Int(2)), "number:NaN");
}

TEST_F(GenericAddTest, DateObjectsPreferTextFromVersion6) {
  auto makeDate = [&](std::string* log) {
    ScriptObject* date = Valued(Int(7), log, "v");
    // The class code marks the object as a date. It carries both a value method, logging "v", and
    // a toString, logging "s", so the log shows which one was chosen and that the other did not
    // run.
    date->setClassCode(kClassDate);
    Put(date, "toString", ObjValue(Function([this, log](TestRuntime&, ScriptObject*, const ScriptValue*, int) {
          *log += "s";
          return Str("D");
        })));
    return date;
  };
  struct Case {
    Rules rules;
    const char* expected;
    const char* calls;
  } cases[] = {{kV6, "string:D1", "s"}, {kV7, "string:D1", "s"}, {kV5, "number:8", "v"}};
  for (const Case& c : cases) {
    Use(c.rules);
    std::string log;
    EXPECT_EQ(Add(ObjValue(makeDate(&log)), Int(1)), c.expected) << c.rules.label;
    EXPECT_EQ(log, c.calls) << c.rules.label;
  }
}

TEST_F(GenericAddTest, ConcatenationLongerThan65535UnitsIsReported) {
  std::string big(40000, 'x');
  bool isLong = false;
  // 40000 + 40000 units pass the limit. The result is reported but not cut: all 80000 units are
  // there. The second sum has 40001 units and must clear the flag.
  Add(Str(big.c_str()), Str(big.c_str()), &isLong);
  EXPECT_TRUE(isLong);
  EXPECT_EQ(Top().String()->length(), 80000u);
  Add(Str(big.c_str()), Str("y"), &isLong);
  EXPECT_FALSE(isLong);
}

// A limit of 1 leaves 0 as the only possible result, which covers bounds below one, text that is
// no number, and the bound 1 itself. For a bound of 1e12 the result must still stay below
// 2147483647.
TEST_F(OpcodeTest, RandomStaysBelowItsBoundAndIsZeroBelowOne) {
  RandomState generator{};
  struct Case {
    ScriptValue bound;
    double limit;
  } cases[] = {{Int(0), 1}, {Int(-5), 1}, {Num(0.9), 1}, {Str("abc"), 1}, {Int(1), 1},
               {Int(10), 10}, {Num(1e12), 2147483647.0}};
  for (const Case& c : cases) {
    for (int i = 0; i < 50; ++i) {
      PushAll({c.bound});
      DoRandom(rt(), stack(), &generator);
      ASSERT_TRUE(Top().IsNumber());
      double r = Top().NumberValue();
      EXPECT_EQ(r, static_cast<int32_t>(r)) << "an integer";
      EXPECT_GE(r, 0);
      EXPECT_LT(r, c.limit) << Text(c.bound);
      if (c.limit == 1) {
        EXPECT_EQ(r, 0);
      }
    }
  }
}

// The difference is taken modulo 2^32: from 0xFFFFFF00 to 100 there are 256 + 100 = 356 steps. The
// last case is 2^31, which would come out negative if it were pushed as a signed word.
TEST_F(OpcodeTest, ElapsedTimeIsUnsignedAcrossTheClockWrap) {
  struct Case {
    uint32_t now, start;
    const char* expected;
  } cases[] = {{5000, 1000, "number:4000"}, {100, 0xFFFFFF00u, "number:356"},
               {0x90000000u, 0x10000000u, "number:2147483648"}};
  for (const Case& c : cases) {
    PushAll({});
    DoElapsedTime(rt(), stack(), c.now, c.start);
    EXPECT_EQ(TypeAndText(Top()), c.expected);
  }
}

}  // namespace
}  // namespace vxm::test
