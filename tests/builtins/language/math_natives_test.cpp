/*
 * Calls the math dispatcher directly, without running a script, and checks its results where they
 * are easiest to get wrong: missing arguments, NaN, infinities and halves. The fixture's two
 * helpers pass a method index and arguments through CallNative, one handing back the raw value and
 * the other insisting on a number. The random test also reads the player's own generator state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "builtins/language/native_dispatchers.h"
#include "native_call_helper.h"
#include "natives_fixture.h"

namespace vxm::test {
namespace {

enum : int32_t {
  kAbs = 0, kMin = 1, kMax = 2, kAtan2 = 5, kRound = 10, kRandom = 11, kFloor = 12, kPow = 17,
  kIsNaN = 18, kIsFinite = 19,
};

class MathNativesTest : public NativesTest {
 protected:
  ScriptValue Math(int32_t index, std::initializer_list<ScriptValue> args) {
    return CallNative(p(), &MathNatives, index, args).result;
  }
  double Number(int32_t index, std::initializer_list<ScriptValue> args) {
    // A result of another type fails the test but does not stop it; the 0 only lets the caller go
    // on.
    ScriptValue r = Math(index, args);
    EXPECT_TRUE(r.IsNumber());
    return r.IsNumber() ? r.NumberValue() : 0;
  }
};

TEST_F(MathNativesTest, MinAndMaxCountTwoArgumentsAndNaN) {
  EXPECT_EQ(Number(kMin, {}), INFINITY);
  EXPECT_EQ(Number(kMax, {}), -INFINITY);
  // With one argument the absent second one counts as NaN, whereas no arguments at all give the
  // infinities above.
  EXPECT_TRUE(std::isnan(Number(kMax, {Num(3)})));
  // Arguments after the second are ignored, so the answer is 2 and not -100.
  EXPECT_EQ(Number(kMin, {Num(3), Num(2), Num(-100)}), 2);
  EXPECT_EQ(Number(kMax, {Num(3), Num(2), Num(100)}), 3);
  EXPECT_TRUE(std::isnan(Number(kMin, {Num(NAN), Num(1)})));
  EXPECT_TRUE(std::isnan(Number(kMax, {Num(1), Num(NAN)})));
}

TEST_F(MathNativesTest, FunctionsAtTheirEdges) {
  // Halves round upwards: -2.5 gives -2 and 0.5 gives 1. Functions of one argument get y as well
  // and must ignore it.
  struct Case { int32_t index; double x, y, want; } cases[] = {
      {kRound, -0.5, 0, 0},     {kRound, 0.5, 0, 1},        {kRound, -2.5, 0, -2},
      {kRound, 2.4999, 0, 2},   {kAbs, -INFINITY, 0, INFINITY}, {kFloor, -0.1, 0, -1},
      {kPow, 2, 10, 1024},      {kPow, NAN, 0, 1},          {kAtan2, 1, 0, M_PI / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_DOUBLE_EQ(Number(c.index, {Num(c.x), Num(c.y)}), c.want);
  }
  EXPECT_TRUE(std::isnan(Number(kAbs, {})));
  // An index without a method gives NaN, not undefined.
  EXPECT_TRUE(std::isnan(Number(99, {Num(1)})));
}

TEST_F(MathNativesTest, IsNaNAndIsFinite) {
  ScriptValue word;
  word.SetStringCopy(p(), "abc", 8);
  EXPECT_TRUE(Math(kIsNaN, {word}).word == kTrueWord);
  EXPECT_TRUE(Math(kIsNaN, {}).word == kTrueWord);
  EXPECT_FALSE(Math(kIsFinite, {}).word == kTrueWord);
  EXPECT_FALSE(Math(kIsFinite, {Num(INFINITY)}).word == kTrueWord);
  EXPECT_TRUE(Math(kIsFinite, {Num(1e308)}).word == kTrueWord);
}

TEST_F(MathNativesTest, RandomComesFromThePlayersGenerator) {
  for (int i = 0; i < 200; ++i) {
    double r = Number(kRandom, {});
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 1);
  }
  // The state is copied before the call, so stepping the copy predicts exactly the draw the native
  // is about to make.
  RandomState copy = p().globals()->random;
  double expected = NextRandom(&copy) * 4.656612873077393e-10;
  EXPECT_EQ(Number(kRandom, {}), expected);
}

}  // namespace
}  // namespace vxm::test
