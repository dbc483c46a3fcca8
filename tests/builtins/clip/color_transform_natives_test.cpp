/*
 * Calls the natives of the script ColorTransform class directly by index, with no movie or
 * bytecode, and reads the results back through the same natives. Objects are made by running the
 * constructor native on a new object, then changed and read through paired accessor indices. The
 * last test converts such an object into the transform the renderer uses.
 */
#include <gtest/gtest.h>

#include <memory>

#include "builtins/clip/color_transform_value.h"
#include "builtins/language/native_dispatchers.h"
#include "core/memory/gc_root.h"
#include "tests/builtins/language/native_call_helper.h"
#include "tests/builtins/language/natives_fixture.h"
#include "render/raster/color_transform.h"

namespace vxm::test {
namespace {

// Accessor indices: getter 2k + 101, setter 2k + 102, in binding order.
enum : int32_t {
  kConstructor = 0, kConcat = 1,
  kAlphaMultiplier = 101, kRedMultiplier = 103, kRedOffset = 111, kBlueOffset = 115, kRgb = 117,
};

class ColorTransformNativesTest : public NativesTest {
 protected:
  ScriptValue Make(std::initializer_list<ScriptValue> args) {
    ScriptValue self = NewObjectValue();
    CallNative(p(), &ColorTransformNatives, kConstructor, args, self, true);
    return self;
  }
  // A result that is not a number becomes -12345, which no test expects, so a missing value fails
  // instead of passing as 0.
  double Get(ScriptValue self, int32_t getter) {
    ScriptValue r = CallNative(p(), &ColorTransformNatives, getter, {}, self).result;
    return r.IsNumber() ? r.NumberValue() : -12345;
  }
  // Takes the getter's index and adds 1 to reach the setter: red offset is read with 111 and
  // written with 112.
  void Put(ScriptValue self, int32_t getter, double value) {
    CallNative(p(), &ColorTransformNatives, getter + 1, {Num(value)}, self);
  }
};

TEST_F(ColorTransformNativesTest, ConstructorForms) {
  // Three arguments are too few, so they are ignored and the defaults stay.
  ScriptValue fewer = Make({Num(0.5), Num(0.5), Num(0.5)});
  EXPECT_EQ(Get(fewer, kRedMultiplier), 1);
  EXPECT_EQ(Get(fewer, kRedOffset), 0);
  ScriptValue full = Make({Num(0.5), Num(1), Num(1), Num(0.25), Num(10), Num(0), Num(30), Num(-5)});
  EXPECT_EQ(Get(full, kRedMultiplier), 0.5);
  EXPECT_EQ(Get(full, kAlphaMultiplier), 0.25);
  EXPECT_EQ(Get(full, kRedOffset), 10);
  EXPECT_EQ(Get(full, kBlueOffset), 30);
  ScriptValue copy = Make({full});
  EXPECT_EQ(Get(copy, kAlphaMultiplier), 0.25);
  Put(full, kRedOffset, 99);
  EXPECT_EQ(Get(copy, kRedOffset), 10);  // a copy, not a share
}

TEST_F(ColorTransformNativesTest, RgbSetsOffsetsAndClearsMultipliers) {
  ScriptValue t = Make({});
  Put(t, kRgb, 0x336699);
  EXPECT_EQ(Get(t, kRedMultiplier), 0);
  EXPECT_EQ(Get(t, kAlphaMultiplier), 1);
  EXPECT_EQ(Get(t, kRedOffset), 51);
  EXPECT_EQ(Get(t, kBlueOffset), 153);
  EXPECT_EQ(Get(t, kRgb), 0x336699);
  Put(t, kRedOffset, 300);  // offsets beyond a byte shift through unmasked
  EXPECT_EQ(Get(t, kRgb), (300 << 16) | (102 << 8) | 153);
}

TEST_F(ColorTransformNativesTest, ConcatAppliesTheSecondInsideThis) {
  ScriptValue outer = Make({});
  Put(outer, kRedMultiplier, 2);
  Put(outer, kRedOffset, 4);
  ScriptValue inner = Make({});
  Put(inner, kRedMultiplier, 0.5);
  Put(inner, kRedOffset, 10);
  // The inner transform is applied first: the multiplier is 2 * 0.5 = 1 and the offset is 4 + 2 *
  // 10 = 24.
  CallNative(p(), &ColorTransformNatives, kConcat, {inner}, outer);
  EXPECT_EQ(Get(outer, kRedMultiplier), 1);
  EXPECT_EQ(Get(outer, kRedOffset), 24);
}

TEST_F(ColorTransformNativesTest, ConversionToTheRenderersTransform) {
  ScriptValue t = Make({});
  Put(t, kRedMultiplier, 1.999);
  Put(t, kBlueOffset, -20.7);
  SColorTransform out;
  ASSERT_TRUE(ValueToColorTransform(t, &out));
  // Multipliers become 256ths and lose their fraction: 1.999 * 256 = 511.7 gives 511. Offsets are
  // cut toward zero.
  EXPECT_EQ(out.redMul, 511);
  EXPECT_EQ(out.blueAdd, -20);
  EXPECT_NE(out.flags & SColorTransform::kHasAdd, 0u);
  ScriptValue plain;
  ASSERT_TRUE(plain.SetNewObject(p()));
  // An object that did not go through the constructor is refused, although it is a valid object.
  EXPECT_FALSE(ValueToColorTransform(plain, &out));
  EXPECT_TRUE(CallNative(p(), &ColorTransformNatives, kRedOffset, {}, plain).result.IsUndefined());
}

}  // namespace
}  // namespace vxm::test
