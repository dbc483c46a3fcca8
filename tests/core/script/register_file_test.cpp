/*
 * Covers the helpers that move values between the value stack and a register file, and those that
 * rearrange the top of the stack. A register file is a view over storage supplied by the caller: a
 * plain array for frame code, or a collected array for a function.
 */
#include "core/script/register_file.h"

#include <gtest/gtest.h>

#include "core/script/value_array.h"
#include "core/script/value_stack.h"
#include "script_test_runtime.h"

namespace vxm::test {
namespace {

using RegisterFileTest = ScriptTest;

TEST_F(RegisterFileTest, CopyToRegisterFusesWithAFollowingDrop) {
  ValueStack stack(gc());
  ScriptValue frame[kFrameRegisterCount];
  for (ScriptValue& v : frame) v.SetUndefined();
  RegisterFile registers{frame, kFrameRegisterCount, nullptr};
  ASSERT_TRUE(stack.Push(Int(5)));
  ASSERT_TRUE(stack.Push(Int(9)));
  // Followed by something else: the stack is unchanged.
  EXPECT_FALSE(CopyToRegister(stack, registers, 1, false));
  EXPECT_EQ(stack.count(), 2u);
  EXPECT_EQ(registers.Read(1).IntValue(), 9);
  // Followed by OpDrop: popped into the register, the drop consumed.
  EXPECT_TRUE(CopyToRegister(stack, registers, 2, true));
  EXPECT_EQ(stack.count(), 1u);
  EXPECT_EQ(registers.Read(2).IntValue(), 9);
  // Register 4 of frame code stores nothing and leaves the drop to run.
  EXPECT_FALSE(CopyToRegister(stack, registers, 4, true));
  // The 5 is still on the stack. Returning true here would skip the drop and leave that value
  // behind.
  EXPECT_EQ(stack.count(), 1u);
  EXPECT_TRUE(registers.Read(4).IsUndefined());
}

TEST_F(RegisterFileTest, FunctionRegistersAreCollectedAndKeepValues) {
  ScriptValue* array = NewValueArray(rt(), 3);
  ASSERT_NE(array, nullptr);
  Pin(ScriptValue::FromWord(reinterpret_cast<uintptr_t>(array)));
  RegisterFile registers{array, 3, gc()};
  ScriptObject* o = NewScriptObject(rt(), 4);
  Put(o, "k", Int(3));
  EXPECT_TRUE(registers.Write(2, ObjValue(o)));
  // Three registers means indexes 0 to 2, so a write to 3 is refused and a read of 3 gives
  // undefined.
  EXPECT_FALSE(registers.Write(3, Int(1)));
  // Drops the test's own pointer, so the object has to survive the collection through register 2.
  o = nullptr;
  gc()->Collect();
  ASSERT_TRUE(registers.Read(2).IsObject());
  EXPECT_EQ(Get(registers.Read(2).Object(), "k").IntValue(), 3);
  EXPECT_TRUE(registers.Read(3).IsUndefined());
}

TEST_F(RegisterFileTest, DuplicateAndSwap) {
  ValueStack stack(gc());
  // On an empty stack this pushes a single undefined value instead of failing.
  ASSERT_TRUE(DuplicateTop(stack));
  EXPECT_EQ(stack.count(), 1u);
  EXPECT_TRUE(stack.Peek().IsUndefined());
  stack.Drop();
  ASSERT_TRUE(stack.Push(Int(1)));
  ASSERT_TRUE(stack.Push(Int(2)));
  ASSERT_TRUE(SwapTop(stack));
  // At counts down from the top: pushing 1 then 2 and swapping leaves 1 at index 0.
  EXPECT_EQ(stack.At(0).IntValue(), 1);
  EXPECT_EQ(stack.At(1).IntValue(), 2);
  ASSERT_TRUE(DuplicateTop(stack));
  EXPECT_EQ(stack.At(0).IntValue(), 1);
  EXPECT_EQ(stack.count(), 3u);
}

}  // namespace
}  // namespace vxm::test
