// Function definitions and calls as bytecode through the interpreter loop:
// named and anonymous definitions, calls by name and on members, results,
// exceptions across calls (including a call from a finally body).
#include <string>
#include <vector>

#include "core/bytecode/action_codes.h"
#include "core/bytecode/action_format.h"
#include "player/interpreter/action_interpreter.h"
#include "core/script/prop_entry.h"
#include "core/script/object_ref.h"
#include "core/script/scope_link.h"
#include "core/script/script_function.h"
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

constexpr uint16_t kPlain = kSuppressThis | kSuppressArguments | kSuppressSuper;

class FunctionActionsTest : public PlayerScriptTest {
 protected:
  // Queues the blocks as frame actions of level 0 and runs them; the operand
  // stack is kept so that the test can read it.
  void Run(const std::vector<Bytes>& blocks) {
    blocks_ = blocks;
    RunFrameBlocks(player(), blocks_);
  }
  PropEntry* LevelVariable(const char* name) {
    ScriptObject* o = player().levelZero()->scriptObject;
    return o != nullptr ? o->FindSlotForVersion(player(), player().InternNarrow(name, 8)) : nullptr;
  }
  static ActionAssembler& Call(ActionAssembler& a, const char* name, int argc) {
    return a.Push({PushItem::Integer(argc), PushItem::String(name)}).Op(kOpCallNamed);
  }
  std::vector<Bytes> blocks_;
};

TEST_F(FunctionActionsTest, NamedDefinitionBecomesATimelineVariableAndIsCalled) {
  // function add(a, b) { return a + b }  add(3, 4)
  ActionAssembler a;
  a.BeginFunctionEx("add", 3, kPlain, {FunctionParam{"a", 1}, FunctionParam{"b", 2}});
  a.Push({PushItem::Register(1), PushItem::Register(2)}).Op(kOpAdd).Op(kOpReturn).EndFunction();
  a.Push({PushItem::Integer(4), PushItem::Integer(3)});
  Call(a, "add", 2).End();
  Run({a.Finish()});
  EXPECT_EQ(StackText(), "7");
  PropEntry* add = LevelVariable("add");
  ASSERT_NE(add, nullptr);
  ASSERT_TRUE(add->value.IsObject());
  EXPECT_TRUE(add->value.Object()->IsFunction());
  PropEntry* proto = add->value.Object()->FindSlotForVersion(player(), player().wellKnownName(Player::kNamePrototype));
  ASSERT_NE(proto, nullptr) << "a function gets its prototype object";
  PropEntry* ctor = proto->value.Object()->FindSlotForVersion(player(), player().wellKnownName(Player::kNameConstructor));
  ASSERT_NE(ctor, nullptr);
  EXPECT_EQ(ctor->value.Object(), add->value.Object());
}

TEST_F(FunctionActionsTest, AnonymousDefinitionIsPushedAndCalledAsAMember) {
  // o.m = function () { return "result" }; o.m()  with o the level's object
  Sprite* root = player().levelZero();
  ASSERT_TRUE(root->AttachScriptObject());
  ScriptValue o;
  o.SetObject(player(), root->scriptObject);
  ASSERT_TRUE(stack().Push(o));
  ASSERT_TRUE(stack().Push(o));
  ActionAssembler a;
  a.Push(PushItem::String("m"));
  a.BeginFunction("", {}).Push(PushItem::String("result")).Op(kOpReturn).EndFunction();
  a.Op(kOpWriteMember);  // pops the function, "m" and one copy of o
  a.Push({PushItem::Integer(0)}).Op(kOpSwapTop).Push(PushItem::String("m")).Op(kOpCallMember).End();
  Run({a.Finish()});
  EXPECT_EQ(StackText(), "result");
  PropEntry* m = root->scriptObject->FindSlotForVersion(player(), player().InternNarrow("m", 8));
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->value.Object()->IsFunction());
}

TEST_F(FunctionActionsTest, CallMemberOnUndefinedConsumesTheArguments) {
  ActionAssembler a;
  a.Push({PushItem::String("keep"), PushItem::Integer(1), PushItem::Integer(2), PushItem::Integer(2),
          PushItem::Undefined(), PushItem::String("m")});
  a.Op(kOpCallMember).End();
  Run({a.Finish()});
  EXPECT_EQ(StackText(), "keep,undefined");
}

TEST_F(FunctionActionsTest, AThrowFromACallInsideAFinallyReachesTheOuterCatch) {
  // function g() { throw "G" }
  // function f() { try { try { return 1 } finally { g() } } catch (r1) { return r1 } }
  ActionAssembler a;
  a.BeginFunctionEx("g", 1, kPlain, {}).Push(PushItem::String("G")).Op(kOpThrow).EndFunction();
  a.BeginFunctionEx("f", 2, kPlain, {});
  a.BeginTryRegister(true, false, 1);
  a.BeginTry(false, true, "").Push(PushItem::Integer(1)).Op(kOpReturn).Finally();
  Call(a, "g", 0).Op(kOpDrop).EndTry();
  a.Catch().Push(PushItem::Register(1)).Op(kOpReturn).EndTry();
  a.EndFunction();
  Call(a, "f", 0).End();
  Run({a.Finish()});
  EXPECT_EQ(StackText(), "G");
  EXPECT_EQ(state_->throwing.unwind, kUnwindNone);
  EXPECT_EQ(state_->unwindStack()->count(), 0u);
}

TEST_F(FunctionActionsTest, AnUncaughtThrowEndsItsFrameScriptQuietly) {
  ActionAssembler first;
  first.BeginFunctionEx("g", 1, kPlain, {}).Push(PushItem::String("G")).Op(kOpThrow).EndFunction();
  Call(first, "g", 0).Push(PushItem::String("not reached")).End();
  Bytes second = ActionAssembler().Push(PushItem::String("next")).End().Finish();
  Run({first.Finish(), second});
  EXPECT_EQ(StackText(), "next") << "the throwing script stopped, the next one ran";
  EXPECT_EQ(state_->throwing.unwind, kUnwindNone);
}

TEST_F(FunctionActionsTest, ReturnThroughFinallyInAFunctionKeepsTheValue) {
  // function f() { try { return 5 } finally { r1 = 1 } }  (r1: the function's own register)
  ActionAssembler a;
  a.BeginFunctionEx("f", 2, kPlain, {});
  a.BeginTry(false, true, "").Push(PushItem::Integer(5)).Op(kOpReturn).Finally();
  a.Push(PushItem::Integer(1)).CopyToRegister(1).Op(kOpDrop).EndTry();
  a.Push(PushItem::Integer(9)).Op(kOpReturn).EndFunction();
  Call(a, "f", 0).End();
  Run({a.Finish()});
  EXPECT_EQ(StackText(), "5");
}

// Functions that keep everything in registers run without an activation
// object; what they read and write must not change.
TEST_F(FunctionActionsTest, FunctionsWithAndWithoutAnActivationSeeTheSameVariables) {
  struct Case {
    const char* label;
    std::vector<FunctionParam> params;
    uint16_t flags;
    bool pushScope;  // a with-block in the body
  } cases[] = {
      {"registers only", {FunctionParam{"n", 1}}, kPlain, false},
      {"a named parameter", {FunctionParam{"n", 0}}, kPlain, false},
      {"this defined", {FunctionParam{"n", 1}}, kSuppressArguments | kSuppressSuper, false},
      {"a with-block", {FunctionParam{"n", 1}}, kPlain, true},
  };
  bool first = true;
  for (const Case& c : cases) {
    if (!first) {
      TearDown();
      SetUp();  // a fresh player for each case
    }
    first = false;
    // w = 10; function f(n) { v = n + w; return v }  f(5)
    ActionAssembler a;
    a.Push({PushItem::String("w"), PushItem::Integer(10)}).Op(kOpWriteVariable);
    a.BeginFunctionEx("f", 2, c.flags, c.params);
    if (c.pushScope) a.Push(PushItem::Null()).BeginWith().EndWith();
    a.Push(PushItem::String("v"));
    if (c.params[0].reg != 0) {
      a.Push(PushItem::Register(1));
    } else {
      a.Push(PushItem::String("n")).Op(kOpReadVariable);
    }
    a.Push(PushItem::String("w")).Op(kOpReadVariable).Op(kOpAdd).Op(kOpWriteVariable);
    a.Push(PushItem::String("v")).Op(kOpReadVariable).Op(kOpReturn).EndFunction();
    a.Push(PushItem::Integer(5));
    Call(a, "f", 1).End();
    Run({a.Finish()});
    EXPECT_EQ(StackText(), "15") << c.label;
    PropEntry* v = LevelVariable("v");
    ASSERT_NE(v, nullptr) << c.label << ": a new variable goes to the timeline";
    EXPECT_EQ(Text(v->value), "15") << c.label;
  }
}

// Where a new variable of a function lands when an object of its captured
// chain is gone: the same with and without an activation object.
TEST_F(FunctionActionsTest, ANewVariableLandsAliveOrGoneTheSameWithoutAnActivation) {
  for (bool detach : {true, false}) {
    std::string landed[2];
    for (int form = 0; form < 2; ++form) {
      if (form > 0 || !detach) {
        TearDown();
        SetUp();
      }
      // function (p?) { v = 7; return v }: form 1 names a parameter, which
      // needs an activation.
      std::vector<FunctionParam> params;
      if (form == 1) params.push_back(FunctionParam{"p", 0});
      ActionAssembler body;
      body.BeginFunctionEx("", 2, kPlain, params).Push({PushItem::String("v"), PushItem::Integer(7)});
      body.Op(kOpWriteVariable).Push(PushItem::String("v")).Op(kOpReadVariable).Op(kOpReturn).EndFunction().End();
      Bytes record = body.Finish();
      ASSERT_TRUE(player().levelZero()->AttachScriptObject());
      ScriptObject* level = player().levelZero()->scriptObject;
      player().currentContext = &player().levelZero()->security;
      ScriptObject* global = player().GetGlobalObject(true);
      ScriptFunction* f = NewScriptFunction(player());
      ScriptObject* gone = NewScriptObject(player(), 4);
      ASSERT_NE(global, nullptr);
      ASSERT_NE(f, nullptr);
      ScriptValue held;
      held.SetObject(player(), f);
      ASSERT_TRUE(level->PutByName(player(), "held", held, 0));
      ScopeLink* chain = PushScope(player(), gone, PushScope(player(), global, nullptr, 0, 0), 0, 0);
      ASSERT_EQ(ScopeLink::Length(chain), 2);
      // The function's own record: past the action code and the length, without the end.
      f->SetCode(player(), 3, record.data(), 0, static_cast<uint32_t>(record.size() - 4), nullptr, nullptr, chain, 1);
      if (detach) gone->GetObjectRef(player())->Detach();
      ASSERT_EQ(f->needsActivation(), form == 1);
      ScriptValue result = ScriptValue::Undefined();
      ASSERT_TRUE(player().CallFunction(f, nullptr, nullptr, 0, &result));
      player().currentContext = nullptr;
      EXPECT_EQ(Text(result), "7") << form;
      landed[form] = std::string(global->FindSlotForVersion(player(), player().InternNarrow("v", 8)) ? "global " : "") +
                     (LevelVariable("v") != nullptr ? "level" : "");
    }
    EXPECT_EQ(landed[0], landed[1]) << detach;
    EXPECT_EQ(landed[1], "level") << "the target's timeline stands in for the chain's own timeline entry";
  }
}

}  // namespace
}  // namespace vxm::test
