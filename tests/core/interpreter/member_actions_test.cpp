// Member reads, writes and deletes, for-in enumeration and numbered clip
// properties, run as bytecode.
#include "core/action_codes.h"
#include "core/prop_entry.h"
#include "core/script_object.h"
#include "block_runner.h"
#include "player/display_object.h"
#include "player/sprite.h"
#include "player_script_fixture.h"
#include "tools/lib/movie_builder.h"

namespace vxm::test {
namespace {

using tools::ActionAssembler;
using tools::Bytes;
using tools::PushItem;

class MemberActionsTest : public PlayerScriptTest {
 protected:
  void SetUp() override {
    PlayerScriptTest::SetUp();
    pins_ = new TestPins(player().collector());
    context_ = pins_->Keep(new (player().collector()) ScriptContext(&player()));
    object_ = pins_->Keep(NewScriptObject(player(), 4));
    held_.SetObject(player(), object_);
    held_.AddRef();
  }
  void TearDown() override {
    held_.Release();
    delete context_;
    delete pins_;
    PlayerScriptTest::TearDown();
  }
  void Run(const Bytes& block, TimelineThread* target = nullptr) {
    ScriptValue regs[kFrameRegisterCount] = {ScriptValue::Undefined(), ScriptValue::Undefined(),
                                             ScriptValue::Undefined(), ScriptValue::Undefined()};
    RunBlock(player(), *state_, context_, block, target, RegisterFile{regs, kFrameRegisterCount, nullptr});
  }
  // Runs one opcode over pushed operands (bottom first).
  void Op(std::initializer_list<ScriptValue> operands, uint8_t code, TimelineThread* target = nullptr) {
    for (ScriptValue v : operands) ASSERT_TRUE(stack().Push(v));
    Run(ActionAssembler().Op(code).End().Finish(), target);
  }
  ScriptValue Name(const char* text) { return player().InternNarrow(text, 8); }
  ScriptValue Str(const char* text) {
    ScriptValue v;
    v.SetStringCopy(player(), text, 8);
    return v;
  }

  TestPins* pins_ = nullptr;
  ScriptContext* context_ = nullptr;
  ScriptObject* object_ = nullptr;
  ScriptValue held_;
};

TEST_F(MemberActionsTest, WriteThenReadAndDelete) {
  Op({held_, Str("m"), ScriptValue::InlineInt(7)}, kOpWriteMember);
  EXPECT_EQ(stack().count(), 0u);
  Op({held_, Str("m")}, kOpReadMember);
  EXPECT_EQ(StackText(), "7");
  stack().Truncate(0);
  Op({held_, Str("missing")}, kOpReadMember);
  EXPECT_EQ(StackText(), "undefined");
  stack().Truncate(0);
  Op({ScriptValue::Undefined(), Str("m")}, kOpReadMember);
  EXPECT_EQ(StackText(), "undefined") << "no object";
  stack().Truncate(0);
  Op({held_, Str("m")}, kOpDeleteMember);
  EXPECT_EQ(StackText(), "true");
  stack().Truncate(0);
  Op({held_, Str("m")}, kOpDeleteMember);
  EXPECT_EQ(StackText(), "false");
  stack().Truncate(0);
  object_->PutProperty(player(), Name("fixed"), ScriptValue::InlineInt(1), kAttrDontDelete);
  Op({held_, Str("fixed")}, kOpDeleteMember);
  EXPECT_EQ(StackText(), "false") << "do-not-delete holds";
  stack().Truncate(0);
  Op({held_, Str(""), ScriptValue::InlineInt(9)}, kOpWriteMember);
  EXPECT_EQ(object_->FindSlotForVersion(player(), player().emptyName()), nullptr) << "the empty name is not written";
}

TEST_F(MemberActionsTest, ReadMemberCaseRuleFollowsTheVersion) {
  object_->PutProperty(player(), Name("Value"), ScriptValue::InlineInt(3), 0);
  struct Case {
    int version;
    const char* expected;
  } cases[] = {{6, "3"}, {7, "undefined"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(stack().Push(held_));
    ASSERT_TRUE(stack().Push(Str("value")));
    ScriptValue regs[kFrameRegisterCount] = {};
    player().setTargetVersion(c.version);
    RunBlock(player(), *state_, context_, ActionAssembler().Op(kOpReadMember).End().Finish(), nullptr,
             RegisterFile{regs, kFrameRegisterCount, nullptr}, c.version);
    EXPECT_EQ(StackText(), c.expected) << "v" << c.version;
    stack().Truncate(0);
  }
  player().setTargetVersion(8);
}

TEST_F(MemberActionsTest, EnumerationPushesTheMarkerThenEachNameOnce) {
  ScriptObject* proto = pins_->Keep(NewScriptObject(player(), 4));
  ScriptValue protoValue;
  protoValue.SetObject(player(), proto);
  proto->PutProperty(player(), Name("a"), ScriptValue::InlineInt(1), 0);
  proto->PutProperty(player(), Name("p"), ScriptValue::InlineInt(1), 0);
  object_->SetProto(player(), protoValue, 0);
  object_->PutProperty(player(), Name("a"), ScriptValue::InlineInt(2), 0);
  object_->PutProperty(player(), Name("hidden"), ScriptValue::InlineInt(2), kAttrDontEnum);
  Op({held_}, kOpEnumerateObject);
  EXPECT_EQ(StackText(), "undefined,a,p");
  stack().Truncate(0);
  Op({ScriptValue::InlineInt(5)}, kOpEnumerateObject);
  EXPECT_EQ(StackText(), "undefined") << "only the marker for a non-object";
}

TEST_F(MemberActionsTest, AnOverlongPrototypeChainAbortsTheEnumeration) {
  ScriptObject* o = object_;
  for (int i = 0; i < 300; ++i) {
    ScriptObject* next = NewScriptObject(player(), 4);
    ScriptValue v;
    v.SetObject(player(), next);
    o->SetProto(player(), v, 0);
    o = next;
  }
  Op({held_}, kOpEnumerateObject);
  EXPECT_TRUE(player().abortFlag);
  player().abortFlag = false;
}

TEST_F(MemberActionsTest, NumberedClipPropertiesOfTheTarget) {
  tools::MovieBuilder b(8);
  b.tags().FrameEnd().FrameEnd();
  Bytes file = b.Build();
  Sprite* level = player().levelZero();
  ASSERT_TRUE(level->PushMovieBytes(file.data(), file.size()));
  ASSERT_EQ(level->GotoFrame(0, false), 0);
  Op({Str(""), ScriptValue::InlineInt(0), ScriptValue::InlineInt(12)}, kOpWriteClipProperty, level);
  EXPECT_EQ(level->displayObject->matrix.tx, 240);
  Op({Str(""), ScriptValue::InlineInt(0)}, kOpReadClipProperty, level);
  ScriptValue index;
  index.SetNumber(player(), 2.9);  // truncated: _xscale
  Op({Str(""), index}, kOpReadClipProperty, level);
  Op({Str(""), Str("5")}, kOpReadClipProperty, level);  // _totalframes by text
  Op({Str(""), ScriptValue::InlineInt(40)}, kOpReadClipProperty, level);
  EXPECT_EQ(StackText(), "12,100,2,undefined");
}

}  // namespace
}  // namespace vxm::test
