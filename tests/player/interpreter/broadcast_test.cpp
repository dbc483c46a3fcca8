/*
 * Checks how a broadcast reaches an owner's broadcastMessage method: the arguments it gets, how
 * its result becomes a bool, and when no call is made. Owner() installs a recording function that
 * overwrites seenThis and seen, so each test runs a broadcast first and then compares these
 * fields.
 */
#include "player/interpreter/broadcast.h"

#include "opcode_test_support.h"
#include "core/script/security_context.h"

namespace vxm::test {
namespace {

class BroadcastTest : public OpcodeTest {
 protected:
  // An owner whose broadcastMessage records its arguments and returns result.
  ScriptObject* Owner(ScriptValue result) {
    ScriptObject* o = NewObject();
    Pin(result);
    Put(o, "broadcastMessage", ObjValue(Function([this, result](TestRuntime&, ScriptObject* self, const ScriptValue* args, int argc) {
          seenThis = self;
          // Keeps one call's arguments only: without it the second case of the first test would
          // find six entries instead of three.
          seen.clear();
          for (int i = 0; i < argc; ++i) seen.push_back(TypeAndText(args[i]));
          return result;
        })));
    return o;
  }
  ScriptObject* seenThis = nullptr;
  std::vector<std::string> seen;
};

TEST_F(BroadcastTest, PassesTheEventNameFirstAndReportsOnlyBooleans) {
  struct Case {
    ScriptValue result;
    // 1 and "true" would convert to true in script, yet they expect false: only a Boolean true
    // counts.
    bool expected;
  } cases[] = {{ScriptValue::Bool(true), true}, {ScriptValue::Bool(false), false}, {Int(1), false},
               {Str("true"), false}, {ScriptValue::Undefined(), false}};
  for (const Case& c : cases) {
    ScriptObject* owner = Owner(c.result);
    ScriptValue args[] = {Int(5), Str("x")};
    EXPECT_EQ(BroadcastByName(rt(), owner, "onChanged", args, 2, false), c.expected) << Text(c.result);
    EXPECT_EQ(seenThis, owner);
    EXPECT_EQ(seen, (std::vector<std::string>{"string:onChanged", "number:5", "string:x"}));
  }
}

TEST_F(BroadcastTest, HidesWhatTheRunningContextMayNotReach) {
  SecurityContext mine, theirs;
  ScriptObject* owner = Owner(ScriptValue::Bool(true));
  owner->SetSecurityContext(&mine);
  // The method is an object with a context of its own, so it is set apart from its owner's.
  Get(owner, "broadcastMessage").Object()->SetSecurityContext(&mine);
  ScriptObject* secret = NewObject();
  secret->SetSecurityContext(&theirs);
  ScriptObject* visible = NewObject();
  visible->SetSecurityContext(&mine);
  rt().running = &mine;
  rt().allowOthers = false;
  ScriptValue args[] = {ObjValue(secret), ObjValue(visible), Int(3)};
  EXPECT_TRUE(BroadcastMessage(rt(), owner, Name("onScroller"), args, 3, false));
  // The secret object turns into null in its own place, so the later arguments keep their
  // positions.
  EXPECT_EQ(seen, (std::vector<std::string>{"string:onScroller", "null:null", "object:[type Object]", "number:3"}));
  rt().running = nullptr;
}

TEST_F(BroadcastTest, WithoutAMethodOrForUnprivilegedOwnersNothingIsCalled) {
  ScriptObject* plain = NewObject();
  EXPECT_FALSE(BroadcastByName(rt(), plain, "onLoad", nullptr, 0, false));
  EXPECT_FALSE(BroadcastByName(rt(), nullptr, "onLoad", nullptr, 0, false));
  ScriptObject* owner = Owner(ScriptValue::Bool(true));
  // Taken after the setup, so the comparison covers only the refused broadcast.
  int calls = rt().calls;
  EXPECT_FALSE(BroadcastByName(rt(), owner, "onLoad", nullptr, 0, true)) << "settings panel open";
  EXPECT_EQ(rt().calls, calls);
  SecurityContext privileged;
  privileged.exactDomains = true;
  owner->SetSecurityContext(&privileged);
  EXPECT_TRUE(BroadcastByName(rt(), owner, "onLoad", nullptr, 0, true));
  // privileged is a local; the owner must not keep its address past this body.
  owner->SetSecurityContext(nullptr);
}

}  // namespace
}  // namespace vxm::test
