// Variables read and written by name along a scope chain twice, with a
// change in between that moves where the name is found: the second access
// must see the change although the first one's answer may have been kept.
#include "core/interpreter/scope_lookup_cache.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "block_runner.h"
#include "core/conversions.h"
#include "core/interpreter/native_call.h"
#include "core/interpreter/scoped_assignment.h"
#include "core/interpreter/target_paths.h"
#include "core/member_lookup.h"
#include "core/prop_entry.h"
#include "core/scope_link.h"
#include "core/script_object.h"
#include "player/action_queue.h"
#include "player/player.h"
#include "player/sprite.h"

namespace vxm::test {
namespace {

class RefusingPlayer : public Player {
 public:
  explicit RefusingPlayer(PlayerGlobals* g) : Player(g) {}
  bool SameDomain(const SecurityContext*, const SecurityContext*) const override { return false; }
  bool CanAccessMovie(const ScriptObject*, int) override { return false; }
};

// The scope of a function running on level 0: its activation, the root
// clip's object (the timeline entry) and the global object.
class ScopeLookupCacheTest : public ::testing::Test {
 public:  // the cases' changes reach into the fixture
  void SetUp() override {
    player_ = new RefusingPlayer(&globals_);
    ASSERT_TRUE(player_->Init());
    pins_ = new TestPins(player_->collector());
    root_ = player_->levelZero();
    ASSERT_NE(root_->scriptObject, nullptr);
    // Everything belongs to the running context of level 0.
    player_->currentContext = &root_->security;
    own_ = root_->scriptObject;
    own_->SetSecurityContext(&root_->security);
    activation_ = Object();
    global_ = Object();
    ScopeLink* chain = PushScope(p(), activation_, PushScope(p(), own_, PushScope(p(), global_, nullptr, 0, 0), 0, 0), 0, 0);
    context_ = new (player_->collector()) ScriptContext(player_);
    chain->AddRef();
    context_->scopeChain = chain;
    context_->kind = 1;
    player_->displayList().PushScriptContext(context_);
  }
  void TearDown() override {
    player_->displayList().PopScriptContext();
    player_->currentContext = nullptr;
    delete pins_;
    delete player_;
  }
  Player& p() { return *player_; }
  ScriptObject* Object() { return pins_->Keep(NewScriptObject(p(), 4)); }
  ScriptValue Name(const char* text) { return p().InternNarrow(text, 8); }
  void Put(ScriptObject* o, const char* name, ScriptValue v) { ASSERT_NE(o->PutProperty(p(), Name(name), v, 0), nullptr); }
  // The variable's integer value and the object it was found on; -1 when not found.
  int Read(const char* name, ScriptObject** holder = nullptr) {
    ScriptValue out = ScriptValue::Undefined();
    ScriptValue self = ScriptValue::Undefined();
    if (GetPathVariable(p(), root_, Name(name), &out, &self, kLookupResolve) != 1) return -1;
    if (holder != nullptr) *holder = self.IsObject() ? self.Object() : ToObject(p(), self);
    return out.IsInt() ? out.IntValue() : -2;
  }
  static void ReturnFive(NativeCall* call) { call->result = ScriptValue::InlineInt(5); }

  PlayerGlobals globals_;
  RefusingPlayer* player_ = nullptr;
  TestPins* pins_ = nullptr;
  Sprite* root_ = nullptr;
  ScriptObject* own_ = nullptr;
  ScriptObject* activation_ = nullptr;
  ScriptObject* global_ = nullptr;
  ScriptContext* context_ = nullptr;
};

TEST_F(ScopeLookupCacheTest, ChangesOnTheWayToTheHolderAreSeenByTheNextRead) {
  struct Case {
    const char* change;
    int expected;  // the second read
    std::function<void(ScopeLookupCacheTest&)> apply;
  };
  const std::vector<Case> cases = {
      {"a new value in the holder", 7, [](ScopeLookupCacheTest& t) { t.Put(t.own_, "v", ScriptValue::InlineInt(7)); }},
      {"the name added before the holder", 2,
       [](ScopeLookupCacheTest& t) { t.Put(t.activation_, "v", ScriptValue::InlineInt(2)); }},
      {"the holder's property deleted", 3, [](ScopeLookupCacheTest& t) { t.own_->DeleteProperty(t.p(), t.Name("v")); }},
      {"a prototype before the holder", 4,
       [](ScopeLookupCacheTest& t) {
         ScriptObject* proto = t.Object();
         t.Put(proto, "v", ScriptValue::InlineInt(4));
         ASSERT_TRUE(t.activation_->SetProto(t.p(), ScriptValue::Tagged(proto, kTagObject), 0));
       }},
      {"__resolve before the holder", 5,
       [](ScopeLookupCacheTest& t) {
         ScriptObject* resolve = t.Object();
         resolve->SetNativeDispatcher(&ScopeLookupCacheTest::ReturnFive);
         t.Put(t.activation_, "__resolve", ScriptValue::Tagged(resolve, kTagObject));
       }},
      {"the holder's property hidden from the version", 3,
       [](ScopeLookupCacheTest& t) {
         PropEntry* e = t.own_->FindSlotForVersion(t.p(), t.Name("v"));
         ASSERT_NE(e, nullptr);
         ASSERT_TRUE(e->SetAttributes(t.p().collector(), t.own_->entries(), kAttrHiddenBelow8));
       }},
      {"the holder moved to a domain that is refused", 3,
       [](ScopeLookupCacheTest& t) {
         static SecurityContext other;
         t.own_->SetSecurityContext(&other);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    TearDown();
    SetUp();
    p().runningVersion = 7;
    p().setTargetVersion(7);
    Put(own_, "v", ScriptValue::InlineInt(1));
    Put(global_, "v", ScriptValue::InlineInt(3));
    ScriptObject* holder = nullptr;
    ASSERT_EQ(Read("v", &holder), 1);
    EXPECT_EQ(holder, own_);
    ASSERT_EQ(Read("v"), 1);  // answered again, possibly from what the first read kept
    c.apply(*this);
    EXPECT_EQ(Read("v"), c.expected);
  }
}

TEST_F(ScopeLookupCacheTest, WritesGoWhereTheNameIsFoundNow) {
  p().runningVersion = 7;
  p().setTargetVersion(7);
  Put(own_, "v", ScriptValue::InlineInt(1));
  ASSERT_EQ(Read("v"), 1);
  EXPECT_EQ(SetScopedVariable(p(), root_, Name("v"), ScriptValue::InlineInt(8)), own_);
  EXPECT_EQ(Read("v"), 8);
  Put(activation_, "v", ScriptValue::InlineInt(2));
  EXPECT_EQ(SetScopedVariable(p(), root_, Name("v"), ScriptValue::InlineInt(9)), activation_);
  EXPECT_EQ(activation_->FindSlotForVersion(p(), Name("v"))->value.IntValue(), 9);
  EXPECT_EQ(own_->FindSlotForVersion(p(), Name("v"))->value.IntValue(), 8);
}

TEST_F(ScopeLookupCacheTest, ANewScopeOrCaseRuleIsAskedAfresh) {
  p().runningVersion = 6;
  p().setTargetVersion(6);
  Put(own_, "Value", ScriptValue::InlineInt(1));
  EXPECT_EQ(Read("value"), 1) << "below version 7 names compare through their twins";
  p().runningVersion = 7;
  p().setTargetVersion(7);
  EXPECT_EQ(Read("value"), -1);
  // A with-scope in front: a new chain.
  ScriptObject* with = Object();
  Put(with, "Value", ScriptValue::InlineInt(6));
  ScopeLink* inner = PushScope(p(), with, context_->scopeChain, 0, 0);
  ScopeLink* outer = context_->scopeChain;
  inner->AddRef();
  context_->scopeChain = inner;
  EXPECT_EQ(Read("Value"), 6);
  context_->scopeChain = outer;
  inner->Release();
  EXPECT_EQ(Read("Value"), 1);
}

}  // namespace
}  // namespace vxm::test
