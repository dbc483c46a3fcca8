// Variables as bytecode through the interpreter loop: frame code writes the
// timeline's object, functions keep locals, declarations, deletion and for-in.
#include <vector>

#include "core/bytecode/action_codes.h"
#include "core/bytecode/action_format.h"
#include "player/interpreter/action_interpreter.h"
#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "player/timeline/action_queue.h"
#include "player/movie/sprite.h"
#include "tests/player/interpreter/player_script_fixture.h"

namespace vxm::test {
namespace {

using tools::ActionAssembler;
using tools::Bytes;
using tools::FunctionParam;
using tools::PushItem;

class VariableActionsTest : public PlayerScriptTest {
 protected:
  void SetUp() override {
    PlayerScriptTest::SetUp();
    // Frame code stores its variables on this object, and LevelVariable reads it without a check,
    // so it has to exist first.
    ASSERT_TRUE(player().levelZero()->AttachScriptObject());
  }
  void Run(const std::vector<Bytes>& blocks) {
    // The blocks are kept in a member, so the bytecode stays in memory after the run, until the
    // next Run replaces it.
    blocks_ = blocks;
    RunFrameBlocks(player(), blocks_);
  }
  // Looks at the stored slot itself, which is null when the variable does not exist. Reading
  // through bytecode could not show this, as a missing variable and an undefined one both read as
  // undefined.
  PropEntry* LevelVariable(const char* name) {
    return player().levelZero()->scriptObject->FindSlotForVersion(player(), player().InternNarrow(name, 8));
  }
  // Pushes the name below the value, the order the write action takes them in, and returns the
  // assembler so that calls can be chained.
  static ActionAssembler& Set(ActionAssembler& a, const char* name, int32_t value) {
    return a.Push({PushItem::String(name), PushItem::Integer(value)}).Op(kOpWriteVariable);
  }
  static ActionAssembler& Get(ActionAssembler& a, const char* name) {
    return a.Push(PushItem::String(name)).Op(kOpReadVariable);
  }
  std::vector<Bytes> blocks_;
};

TEST_F(VariableActionsTest, FrameCodeWritesTheTimelineAndReadsItBack) {
  ActionAssembler a;
  Set(a, "x", 5);
  Get(a, "x");
  Get(a, "missing");
  a.End();
  Run({a.Finish()});
  // The text lists the stack from the bottom up, so the value read first comes first.
  EXPECT_EQ(StackText(), "5,undefined");
  PropEntry* x = LevelVariable("x");
  ASSERT_NE(x, nullptr) << "stored on the clip's own object, not on the global object";
  EXPECT_EQ(Text(x->value), "5");
}

TEST_F(VariableActionsTest, ASecondFrameScriptSeesTheVariable) {
  ActionAssembler first;
  Set(first, "count", 1).End();
  ActionAssembler second;
  Get(second, "count").End();
  // The blocks run one after the other, and the variable is what the second one gets from the
  // first.
  Run({first.Finish(), second.Finish()});
  EXPECT_EQ(StackText(), "1");
}

TEST_F(VariableActionsTest, FunctionLocalsStayInTheFunction) {
  // function f() { var y = 2; var y; return y }  f(); y
  ActionAssembler a;
  a.BeginFunctionEx("f", 1, 0, {});
  a.Push({PushItem::String("y"), PushItem::Integer(2)}).Op(kOpDeclareLocalValue);
  a.Push(PushItem::String("y")).Op(kOpDeclareLocal);  // an existing local keeps its value
  Get(a, "y").Op(kOpReturn).EndFunction();
  // The argument count, 0, goes below the function name. The call leaves the returned 2 on the
  // stack, and the read of y after it adds undefined, because the local ended with the function.
  a.Push({PushItem::Integer(0), PushItem::String("f")}).Op(kOpCallNamed);
  Get(a, "y").End();
  Run({a.Finish()});
  EXPECT_EQ(StackText(), "2,undefined");
  EXPECT_EQ(LevelVariable("y"), nullptr);
}

TEST_F(VariableActionsTest, DeclareInFrameCodeCreatesAnUndefinedTimelineVariable) {
  ActionAssembler a;
  a.Push(PushItem::String("z")).Op(kOpDeclareLocal);
  Set(a, "w", 3);
  a.Push(PushItem::String("w")).Op(kOpDeclareLocal);
  Get(a, "w").End();
  Run({a.Finish()});
  // The slot must exist although its value is undefined, hence the check on the slot and not on
  // the stack.
  EXPECT_NE(LevelVariable("z"), nullptr);
  EXPECT_EQ(StackText(), "3") << "an existing variable is left alone";
}

TEST_F(VariableActionsTest, DeleteAndEnumerate) {
  ActionAssembler a;
  Set(a, "gone", 1);
  a.Push(PushItem::String("gone")).Op(kOpDeleteVariable);
  // The second delete finds nothing, so it gives false where the first gave true.
  a.Push(PushItem::String("gone")).Op(kOpDeleteVariable);
  a.End();
  Run({a.Finish()});
  EXPECT_EQ(StackText(), "true,false");
  EXPECT_EQ(LevelVariable("gone"), nullptr);
  // Takes the two results away so that the next comparison sees nothing but the output of the
  // second block.
  stack().Truncate(0);
  // o = {a: 1, b: 2}; for (n in o) -> marker, then the names
  ActionAssembler b;
  // The name o lies at the bottom for the later write. Above it come the pairs a, 1 and b, 2 and
  // then the pair count 2, which kOpMakeObject uses up, leaving the object right on top of the
  // name.
  b.Push({PushItem::String("o"), PushItem::String("a"), PushItem::Integer(1), PushItem::String("b"),
          PushItem::Integer(2), PushItem::Integer(2)});
  b.Op(kOpMakeObject).Op(kOpWriteVariable);
  b.Push(PushItem::String("o")).Op(kOpEnumerateVariable);
  // A name that does not exist still gives the undefined marker, so a loop over it ends at once.
  b.Push(PushItem::String("nothing")).Op(kOpEnumerateVariable).End();
  Run({b.Finish()});
  EXPECT_EQ(StackText(), "undefined,b,a,undefined") << "pairs are popped from the top";
}

}  // namespace
}  // namespace vxm::test
