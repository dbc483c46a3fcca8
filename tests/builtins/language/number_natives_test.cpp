/*
 * Checks the Number and Boolean natives by calling their dispatchers directly, once as
 * constructors on a fresh object and once as plain functions. Wrapper objects made by the
 * constructor are then passed as the this value to valueOf and toString. Wrappers of the wrong
 * class must give undefined.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "builtins/language/native_dispatchers.h"
#include "core/memory/gc_root.h"
#include "core/memory/mem_alloc.h"
#include "native_call_helper.h"
#include "natives_fixture.h"

namespace vxm::test {
namespace {

enum : int32_t { kValueOf = 0, kToString = 1, kConstructor = 2 };

class NumberNativesTest : public NativesTest {
 protected:
  // A wrapper object made by the constructor of that table.
  ScriptValue Wrap(NativeDispatcher natives, std::initializer_list<ScriptValue> args) {
    // The constructor fills the object passed as this, so that object is returned and the call's
    // own result is dropped.
    ScriptValue self = NewObjectValue();
    CallNative(p(), natives, kConstructor, args, self, true);
    return self;
  }
  std::string ToText(ScriptValue self, std::initializer_list<ScriptValue> args) {
    return Text(CallNative(p(), &NumberNatives, kToString, args, self).result);
  }
};

TEST_F(NumberNativesTest, ToStringWithARadix) {
  // A radix is cut to a whole number, so 36.9 counts as 36 and 35 becomes z. Radix 10 and those
  // outside 2 to 36 give the ordinary decimal text; the others drop the fraction, so 3.75 in base
  // 2 is 11. 1e12 does not fit 32 bits and comes out as the lowest 32-bit integer, -80000000 in
  // hex.
  struct Case { double value; double radix; const char* text; } cases[] = {
      {255, 16, "ff"}, {-255, 16, "-ff"}, {3.75, 2, "11"}, {3.75, 10, "3.75"}, {3.75, 37, "3.75"},
      {3.75, 1, "3.75"}, {35, 36.9, "z"}, {1e12, 16, "-80000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ToText(Wrap(&NumberNatives, {Num(c.value)}), {Num(c.radix)}), c.text);
  }
  EXPECT_EQ(ToText(Wrap(&NumberNatives, {Num(0.5)}), {}), "0.5");
}

TEST_F(NumberNativesTest, ValueOfNeedsAWrapperOfTheClass) {
  ScriptValue five = Wrap(&NumberNatives, {Num(5.5)});
  EXPECT_EQ(CallNative(p(), &NumberNatives, kValueOf, {}, five).result.NumberValue(), 5.5);
  // This object went through a dispatcher that stores nothing in it, so it holds no number to give
  // back.
  ScriptValue plain = Wrap(&UnbuiltNatives, {});
  EXPECT_TRUE(CallNative(p(), &NumberNatives, kValueOf, {}, plain).result.IsUndefined());
  EXPECT_TRUE(CallNative(p(), &NumberNatives, kToString, {}, plain).result.IsUndefined());
  // Holding a value is not enough: a Number wrapper is refused by Boolean's valueOf.
  EXPECT_TRUE(CallNative(p(), &BooleanNatives, kValueOf, {}, five).result.IsUndefined());
}

TEST_F(NumberNativesTest, ConstructorsCalledAsFunctions) {
  // Without the construct flag the constructors convert their argument. With none, Number gives 0
  // but Boolean gives undefined, unlike the constructed Boolean in the next test, which holds
  // false.
  EXPECT_EQ(CallNative(p(), &NumberNatives, kConstructor, {}).result.NumberValue(), 0);
  EXPECT_TRUE(CallNative(p(), &BooleanNatives, kConstructor, {}).result.IsUndefined());
  EXPECT_EQ(CallNative(p(), &BooleanNatives, kConstructor, {Num(2)}).result.word, kTrueWord);
}

TEST_F(NumberNativesTest, BooleanValueOfAndToString) {
  ScriptValue yes = Wrap(&BooleanNatives, {Num(1)});
  ScriptValue no = Wrap(&BooleanNatives, {});
  EXPECT_EQ(CallNative(p(), &BooleanNatives, kValueOf, {}, yes).result.word, kTrueWord);
  EXPECT_EQ(CallNative(p(), &BooleanNatives, kValueOf, {}, no).result.word, kFalseWord);
  EXPECT_EQ(Text(CallNative(p(), &BooleanNatives, kToString, {}, yes).result), "true");
  EXPECT_EQ(Text(CallNative(p(), &BooleanNatives, kToString, {}, no).result), "false");
}

}  // namespace
}  // namespace vxm::test
