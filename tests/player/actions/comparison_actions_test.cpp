/*
 * Runs the comparison opcodes on operands placed on a script stack and checks the answer, which is
 * 1 for true, 0 for false and -1 for undefined. EvaluateComparison takes the operands and returns
 * that number; PushComparisonResult is the separate step that turns it into a script value.
 * Version rules set with Use() change how objects and text are compared. The instance tests build
 * prototype chains by hand and mostly ask IsInstanceOf directly.
 */
#include "player/actions/comparison_actions.h"

#include <limits>

#include "core/bytecode/action_codes.h"
#include "player/actions/instance_of.h"
#include "tests/player/interpreter/opcode_test_support.h"

namespace vxm::test {
namespace {

class ComparisonTest : public OpcodeTest {
 protected:
  // b is pushed first, so the answer is for b op a. The empty stack afterwards shows that both
  // operands were taken.
  int Compare(uint8_t code, ScriptValue b, ScriptValue a) {
    PushAll({b, a});
    int r = EvaluateComparison(rt(), stack(), code);
    EXPECT_EQ(stack().count(), 0u) << "a comparison pushes nothing itself";
    return r;
  }
};

struct CompareCase {
  uint8_t code;
  double b, a;
  int expected;
};

// NaN separates the two families: kOpNumLess answers a plain 0, while kOpLess and kOpGreater
// answer -1, whichever side the NaN is on.
TEST_F(ComparisonTest, NumericComparisons) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const CompareCase cases[] = {
      {kOpNumEquals, 2, 2, 1},   {kOpNumEquals, 2, 3, 0},  {kOpNumEquals, nan, nan, 0},
      {kOpNumLess, 1, 2, 1},     {kOpNumLess, 2, 1, 0},    {kOpNumLess, nan, 1, 0},
      {kOpLess, 1, 2, 1},        {kOpLess, 2, 2, 0},       {kOpLess, nan, 1, -1},
      {kOpLess, 1, nan, -1},     {kOpGreater, 3, 2, 1},    {kOpGreater, 2, 3, 0},
      {kOpGreater, nan, 2, -1},  {kOpEquals, 0, -0.0, 1},  {kOpIdentical, 1, 1, 1},
  };
  for (const CompareCase& c : cases) {
    EXPECT_EQ(Compare(c.code, Num(c.b), Num(c.a)), c.expected)
        << ActionCodeName(c.code) << " " << c.b << ", " << c.a;
  }
}

// The type meant here is the script type, not the way a value is stored: the integer word 1 and
// the double 1.0 are identical, and so are a string and a name with the same text.
TEST_F(ComparisonTest, IdenticalComparesTypesFirst) {
  struct Case {
    ScriptValue b, a;
    int expected;
  } cases[] = {
      {Int(1), Num(1.0), 1},
      {Int(1), Num(1.5), 0},
      {Str("1"), Int(1), 0},
      {Str("ab"), Name("ab"), 1},
      {ScriptValue::Undefined(), ScriptValue::Null(), 0},
      {ScriptValue::Bool(true), Int(1), 0},
      {ScriptValue::Bool(true), ScriptValue::Bool(true), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Compare(kOpIdentical, c.b, c.a), c.expected) << Text(c.b) << " === " << Text(c.a);
    EXPECT_EQ(Compare(kOpIdentical, c.a, c.b), c.expected) << "symmetric";
  }
  // The same two pairs gave 0 under kOpIdentical above; plain equality converts "1" to a number
  // and treats undefined and null as equal.
  EXPECT_EQ(Compare(kOpEquals, Str("1"), Int(1)), 1);
  EXPECT_EQ(Compare(kOpEquals, ScriptValue::Undefined(), ScriptValue::Null()), 1);
}

// Below version 6 two distinct objects that both yield 3 are equal, and the log "ab" shows that
// each was converted, the top one first. In version 6 the same pair is unequal and the log stays
// empty, so no script code ran.
TEST_F(ComparisonTest, EqualityBelowVersion6ConvertsObjectsByValueOfFirst) {
  struct Case {
    Rules rules;
    const char* calls;
  } cases[] = {{kV5, "ab"}, {kV4Frame, "ab"}};
  for (const Case& c : cases) {
    Use(c.rules);
    std::string log;
    ScriptObject* b = Valued(Int(3), &log, "b");
    ScriptObject* a = Valued(Int(3), &log, "a");
    EXPECT_EQ(Compare(kOpEquals, ObjValue(b), ObjValue(a)), 1) << c.rules.label;
    EXPECT_EQ(log, c.calls) << c.rules.label << ": a converted before b";
  }
  Use(kV6);
  std::string log;
  ScriptObject* b = Valued(Int(3), &log, "b");
  ScriptObject* a = Valued(Int(3), &log, "a");
  EXPECT_EQ(Compare(kOpEquals, ObjValue(b), ObjValue(a)), 0) << "two objects are compared by identity";
  EXPECT_EQ(log, "");
}

// The logical operators answer 0 or 1 and not an operand: 0 or 5 gives 1. The text codes turn
// numbers into text first, so 12 equals "12", and they compare from the first character on, so
// "10" is less than "9" and "ab" is less than the longer "abc".
TEST_F(ComparisonTest, LogicalOperatorsAndText) {
  struct Case {
    uint8_t code;
    ScriptValue b, a;
    int expected;
  } cases[] = {
      {kOpLogicalAnd, Int(1), Int(1), 1},      {kOpLogicalAnd, Int(0), Int(1), 0},
      {kOpLogicalAnd, Int(1), Int(0), 0},      {kOpLogicalOr, Int(0), Int(0), 0},
      {kOpLogicalOr, Int(0), Int(5), 1},     {kOpLogicalOr, Int(1), Int(0), 1},
      {kOpTextEquals, Str("abc"), Str("abc"), 1}, {kOpTextEquals, Str("abc"), Str("ABC"), 0},
      {kOpTextEquals, Int(12), Str("12"), 1},  {kOpTextLess, Str("a"), Str("b"), 1},
      {kOpTextLess, Str("b"), Str("a"), 0},    {kOpTextLess, Str("ab"), Str("abc"), 1},
      {kOpTextGreater, Str("b"), Str("a"), 1}, {kOpTextGreater, Str("a"), Str("a"), 0},
      {kOpTextLess, Str("10"), Str("9"), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Compare(c.code, c.b, c.a), c.expected)
        << ActionCodeName(c.code) << " " << Text(c.b) << ", " << Text(c.a);
  }
}

TEST_F(ComparisonTest, TextComparisonFollowsTheVersion) {
  // U+00E9 sorts below U+0100 by units; from version 6 both are UTF-8.
  Use(kV6);
  EXPECT_EQ(Compare(kOpTextLess, Str("\xC3\xA9"), Str("\xC4\x80")), 1);
  EXPECT_EQ(Compare(kOpTextGreater, Str("\xC3\xA9"), Str("z")), 1);
  Use(kV5);
  // In version 5 the single byte 0xE9 is a character by itself, 233 against 122 for "z". Read as a
  // signed char it would be negative and sort below.
  EXPECT_EQ(Compare(kOpTextGreater, Str("\xE9", 5), Str("z", 5)), 1) << "code page bytes";
}

TEST_F(ComparisonTest, ResultsPushAsBooleansOrUndefined) {
  struct Case {
    int result;
    const char* expected;
  } cases[] = {{1, "boolean:true"}, {0, "boolean:false"}, {-1, "undefined:"}};
  for (const Case& c : cases) {
    PushAll({});
    PushComparisonResult(rt(), stack(), c.result);
    EXPECT_EQ(TypeAndText(Top()), c.expected);
  }
  // Logical not takes its one operand and pushes the result itself, unlike the comparisons, which
  // leave the push to PushComparisonResult.
  PushAll({Int(0)});
  DoLogicalNot(rt(), stack());
  EXPECT_EQ(TypeAndText(Top()), "boolean:true");
  struct NotCase {
    Rules rules;
    const char* expected;
  } texts[] = {{kV6, "boolean:true"}, {kV7, "boolean:false"}};  // "x" is NaN below version 7
  for (const NotCase& c : texts) {
    Use(c.rules);
    PushAll({Str("x")});
    DoLogicalNot(rt(), stack());
    EXPECT_EQ(TypeAndText(Top()), c.expected) << c.rules.label;
  }
}

// The count fixes the size of the set over all 256 byte values, so adding or dropping a code in
// IsComparisonAction fails here until the number is changed too.
TEST_F(ComparisonTest, FusableCodes) {
  int fusable = 0;
  for (int code = 0; code < 256; ++code) fusable += IsComparisonAction(static_cast<uint8_t>(code));
  EXPECT_EQ(fusable, 12);
  EXPECT_FALSE(IsComparisonAction(kOpLogicalNot));
  EXPECT_TRUE(IsComparisonAction(kOpIsInstance));
}

class InstanceOfTest : public OpcodeTest {
 protected:
  // A constructor with its own prototype object.
  ScriptObject* Class(ScriptObject** prototype) {
    ScriptObject* ctor = NewObject();
    *prototype = NewObject();
    // The constructor is a plain object; only its "prototype" property ties it to the prototype,
    // and the instance check needs no more than that.
    Put(ctor, "prototype", ObjValue(*prototype));
    return ctor;
  }
  // Links the object to the prototype directly, without running a constructor.
  ScriptObject* InstanceOf(ScriptObject* prototype) {
    ScriptObject* o = NewObject();
    o->SetProto(rt(), ObjValue(prototype), 0);
    return o;
  }
};

// The chain is x, subProto, baseProto. subProto declares faceProto as an interface, and faceProto
// in turn declares innerFaceProto, so x reaches that one only through the interface of an
// interface.
TEST_F(InstanceOfTest, FindsThePrototypeAndDeclaredInterfaces) {
  ScriptObject *baseProto, *subProto, *faceProto, *innerFaceProto, *otherProto;
  ScriptObject* base = Class(&baseProto);
  ScriptObject* sub = Class(&subProto);
  ScriptObject* face = Class(&faceProto);
  ScriptObject* innerFace = Class(&innerFaceProto);
  ScriptObject* other = Class(&otherProto);
  subProto->SetProto(rt(), ObjValue(baseProto), 0);
  ScriptValue faces[] = {ObjValue(faceProto)};
  subProto->SetInterfaces(faces, 1);
  ScriptValue inner[] = {ObjValue(innerFaceProto)};
  faceProto->SetInterfaces(inner, 1);
  ScriptObject* x = InstanceOf(subProto);

  EXPECT_EQ(IsInstanceOf(rt(), ObjValue(x), ObjValue(sub)), 1);
  EXPECT_EQ(IsInstanceOf(rt(), ObjValue(x), ObjValue(base)), 1);
  EXPECT_EQ(IsInstanceOf(rt(), ObjValue(x), ObjValue(face)), 1);
  EXPECT_EQ(IsInstanceOf(rt(), ObjValue(x), ObjValue(innerFace)), 1) << "first-interface chain";
  EXPECT_EQ(IsInstanceOf(rt(), ObjValue(x), ObjValue(other)), 0);
  EXPECT_EQ(IsInstanceOf(rt(), Int(3), ObjValue(sub)), 0) << "primitives are no instances";
  EXPECT_EQ(IsInstanceOf(rt(), ObjValue(x), Str("sub")), 0);
  // subProto is the prototype of sub, but the walk begins at its parent, baseProto, and so never
  // meets it.
  EXPECT_EQ(IsInstanceOf(rt(), ObjValue(subProto), ObjValue(sub)), 0) << "the walk starts above the value";

  PushAll({ObjValue(x), ObjValue(base)});
  EXPECT_EQ(EvaluateComparison(rt(), stack(), kOpIsInstance), 1);
}

// The prototype of klass is nowhere on the chain, so only the end of the chain or the length limit
// can stop the walk. With 300 links the limit does: the answer is 0 and the abort flag is raised.
TEST_F(InstanceOfTest, AnOverlongChainAbortsScripts) {
  ScriptObject* proto;
  ScriptObject* klass = Class(&proto);
  ScriptObject* chain = NewObject();
  // Keeps the lowest object, where the walk starts, while chain moves up with each new link.
  ScriptObject* value = chain;
  for (int i = 0; i < 300; ++i) {
    ScriptObject* next = NewObject();
    chain->SetProto(rt(), ObjValue(next), 0);
    chain = next;
  }
  EXPECT_EQ(IsInstanceOf(rt(), ObjValue(value), ObjValue(klass)), 0);
  EXPECT_TRUE(rt().abortFlag);
}

}  // namespace
}  // namespace vxm::test
