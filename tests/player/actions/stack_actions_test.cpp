// The operand-stack, register and constant-pool handlers, one instruction at
// a time through a hand-made context.
#include <vector>

#include "core/bytecode/action_codes.h"
#include "core/bytecode/constant_pool.h"
#include "player/interpreter/action_table.h"
#include "player/timeline/action_queue.h"
#include "tests/player/interpreter/player_script_fixture.h"

namespace vxm::test {
namespace {

using tools::ActionAssembler;
using tools::Bytes;
using tools::PushItem;

// Calls one handler directly, without the interpreter's run loop. The operand stack and the
// constant pool in context_ carry over from one call to the next, so a test steps through a block
// by passing each returned offset to the next RunAt.
class StackActionsTest : public PlayerScriptTest {
 protected:
  void SetUp() override {
    PlayerScriptTest::SetUp();
    context_ = new (player().collector()) ScriptContext(&player());
    ASSERT_NE(context_, nullptr);
  }
  void TearDown() override {
    delete context_;
    PlayerScriptTest::TearDown();
  }
  // Runs the instruction at offset of block; returns where it continues.
  uint32_t RunAt(const Bytes& block, uint32_t offset, RegisterFile registers = {}) {
    // A fresh context for each instruction; the results a test needs, next and exit, are copied
    // out before it goes away.
    ActionContext cx{player(), *state_, stack(), *state_->unwindStack(), context_, nullptr, registers,
                     block.data(), static_cast<uint32_t>(block.size()), {}, 0, nullptr, 8, false};
    EXPECT_TRUE(DecodeActionRecord(block.data(), cx.blockLength, offset, &cx.action));
    // Set before the handler runs, because handlers that jump or swallow a following record
    // overwrite it.
    cx.next = cx.action.next;
    ActionHandler h = GetActionDispatch().handlers[cx.action.code];
    EXPECT_NE(h, nullptr);
    if (h != nullptr) h(cx);
    exit_ = cx.exit;
    return cx.next;
  }
  ScriptContext* context_ = nullptr;
  ActionExit exit_ = ActionExit::kContinue;
};

// Nine entries leave eight values. The raw type byte 10 pushes nothing and only that byte is
// passed over, so the integer 7 after it is still decoded.
TEST_F(StackActionsTest, PushDecodesEveryEntryTypeAndSkipsUnknownTypeBytes) {
  Bytes block = ActionAssembler()
                    .Push({PushItem::String("ab"), PushItem::Float(1.5f), PushItem::Null(), PushItem::Undefined(),
                           PushItem::Boolean(true), PushItem::Double(-2.25), PushItem::Integer(42),
                           PushItem::Raw(10), PushItem::Integer(7)})
                    .End()
                    .Finish();
  RunAt(block, 0);
  EXPECT_EQ(StackText(), "ab,1.5,null,undefined,true,-2.25,42,7");
  // At counts from the top of the stack; from the bottom, index 1 would be the 1.5.
  EXPECT_TRUE(stack().At(1).IsInt());  // integral numbers are stored as integers
}

TEST_F(StackActionsTest, RegisterEntriesReadOnlyValidRegisters) {
  ScriptValue regs[4] = {ScriptValue::InlineInt(10), ScriptValue::InlineInt(11), ScriptValue::InlineInt(12),
                         ScriptValue::InlineInt(13)};
  // Register 3 is the last valid one of four. Register 4 is one past the end and still pushes a
  // value, undefined, so the stack depth stays as the script expects.
  Bytes block = ActionAssembler().Push({PushItem::Register(3), PushItem::Register(4)}).End().Finish();
  RunAt(block, 0, RegisterFile{regs, 4, nullptr});
  EXPECT_EQ(StackText(), "13,undefined");
}

// The two failures differ: without a pool a constant entry pushes nothing, while an index beyond
// an existing pool pushes undefined. Index 300 needs the 16-bit form, as it does not fit in one
// byte.
TEST_F(StackActionsTest, ConstantEntriesNeedAPoolAndAnIndexBelowItsCount) {
  Bytes block = ActionAssembler()
                    .Push({PushItem::Constant(0), PushItem::Integer(1)})
                    .ConstantPool({"first", "second"})
                    .Push({PushItem::Constant(1), PushItem::Constant16(300), PushItem::Constant(0)})
                    .End()
                    .Finish();
  uint32_t next = RunAt(block, 0);  // no pool yet: the constant pushes nothing
  EXPECT_EQ(StackText(), "1");
  // Running the pool record stores the pool in context_, where the push that follows finds it.
  next = RunAt(block, next);
  ASSERT_NE(context_->constantPool, nullptr);
  RunAt(block, next);
  EXPECT_EQ(StackText(), "1,second,undefined,first");
}

TEST_F(StackActionsTest, CopyToRegisterConsumesAFollowingDropOnly) {
  // A copy followed by a drop acts as one move into the register. With an invalid register the
  // drop is not consumed, so it still runs as an instruction of its own and removes the 9.
  struct Case {
    uint8_t reg;
    uint8_t following;
    const char* stackAfter;
    const char* registerAfter;  // of register 1
    uint32_t skipped;           // bytes skipped beyond the record
  } cases[] = {
      {1, kOpDrop, "5", "9", 1},       // popped into the register, OpDrop consumed
      {1, kOpSwapTop, "5,9", "9", 0},  // copied, stack unchanged
      {4, kOpDrop, "5,9", "0", 0},     // frame code has registers 0..3 only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reg);
    stack().Truncate(0);
    // Value-initialised entries read as "0", which is how the last row shows that register 1 was
    // left alone.
    ScriptValue regs[4] = {};
    Bytes block = ActionAssembler().Push({PushItem::Integer(5), PushItem::Integer(9)}).CopyToRegister(c.reg)
                      .Op(c.following).End().Finish();
    uint32_t next = RunAt(block, 0);
    uint32_t copyEnd = RunAt(block, next, RegisterFile{regs, 4, nullptr});
    EXPECT_EQ(StackText(), c.stackAfter);
    EXPECT_EQ(Text(regs[1]), c.registerAfter);
    // The record takes 4 bytes: opcode, two length bytes and the register number. A consumed drop
    // adds its single byte.
    EXPECT_EQ(copyEnd, next + 4 + c.skipped);
  }
}

TEST_F(StackActionsTest, StackOpsOnAnEmptyStackYieldUndefined) {
  Bytes block = ActionAssembler().Op(kOpDuplicateTop).Op(kOpSwapTop).Op(kOpDrop).End().Finish();
  // Duplicating on an empty stack leaves one undefined, not two. The swap after it then supplies
  // the missing second operand as another undefined.
  RunAt(block, 0);
  EXPECT_EQ(StackText(), "undefined");
  RunAt(block, 1);
  EXPECT_EQ(StackText(), "undefined,undefined");
  for (int i = 0; i < 3; ++i) RunAt(block, 2);  // the third drop finds the stack empty
  EXPECT_EQ(stack().count(), 0u);
}

// Offsets count from the end of the jump record, at 6, which is also the block length. So -6 leads
// to 0 and is allowed, while 0 leads to 6 and ends the block.
TEST_F(StackActionsTest, JumpsOutsideTheBlockEndIt) {
  struct Case {
    // The row with -1 lands on byte 5, inside the jump's own operand, and is still accepted: only
    // the block bounds are checked, not record boundaries.
    int16_t offset;
    bool ends;
  } cases[] = {{-6, false}, {-1, false}, {0, true}, {-7, true}, {1, true}, {-32768, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    // A one-byte record at 0, the jump at 1..5: destinations 0..5 lie inside.
    Bytes block = ActionAssembler().Op(kOpStop).Record(kOpJump, {uint8_t(c.offset), uint8_t(c.offset >> 8)})
                      .Finish();
    uint32_t next = RunAt(block, 1);
    EXPECT_EQ(exit_ == ActionExit::kEndBlock, c.ends);
    if (!c.ends) {
      EXPECT_EQ(next, uint32_t(6 + c.offset));
    }
  }
}

}  // namespace
}  // namespace vxm::test
