// Variables read and written by name along a scope chain twice, with a
// change in between that moves where the name is found: the second access
// must see the change although the first one's answer may have been kept.
#include "player/interpreter/scope_lookup_cache.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "block_runner.h"
#include "core/script/conversions.h"
#include "player/interpreter/interpreter_state.h"
#include "player/interpreter/native_call.h"
#include "player/interpreter/scope_chain.h"
#include "player/actions/scoped_assignment.h"
#include "player/script_clips/target_paths.h"
#include "core/script/member_lookup.h"
#include "core/script/prop_entry.h"
#include "core/script/scope_link.h"
#include "core/script/script_object.h"
#include "player/timeline/action_queue.h"
#include "player/player.h"
#include "player/movie/sprite.h"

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
    target_ = root_;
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
  // The two ways a name is read: by a variable path on a clip, and as the
  // running instruction reads it (a called function's name).
  enum class Reader { kPathOnClip, kRunningTarget };
  // The variable's integer value and the object it was found on; -1 when not found.
  int Read(const char* name, ScriptObject** holder = nullptr) {
    ScriptValue out = ScriptValue::Undefined();
    ScriptObject* foundOn = nullptr;
    if (reader_ == Reader::kPathOnClip) {
      ScriptValue self = ScriptValue::Undefined();
      if (GetPathVariable(p(), target_, Name(name), &out, &self, kLookupResolve) != 1) return -1;
      foundOn = self.IsObject() ? self.Object() : ToObject(p(), self);
    } else {
      GetInterpreterState(p())->currentTarget = target_;
      if (LookupScopeVariable(p(), Name(name), &out, &foundOn) != 1) return -1;
    }
    if (holder != nullptr) *holder = foundOn;
    return out.IsInt() ? out.IntValue() : -2;
  }
  // A second clip (level 1) of the running context with its own object.
  Sprite* SecondClip() {
    auto* level = new (player_->collector()) Sprite(player_);
    player_->SetLevel(1, level);
    EXPECT_TRUE(level->AttachScriptObject());
    level->scriptObject->SetSecurityContext(&root_->security);
    return level;
  }
  static constexpr Reader kReaders[] = {Reader::kPathOnClip, Reader::kRunningTarget};
  static const char* ReaderName(Reader r) { return r == Reader::kPathOnClip ? "path on clip" : "running target"; }
  static void ReturnFive(NativeCall* call) { call->result = ScriptValue::InlineInt(5); }

  PlayerGlobals globals_;
  RefusingPlayer* player_ = nullptr;
  TestPins* pins_ = nullptr;
  Sprite* root_ = nullptr;
  ScriptObject* own_ = nullptr;
  ScriptObject* activation_ = nullptr;
  ScriptObject* global_ = nullptr;
  ScriptContext* context_ = nullptr;
  Reader reader_ = Reader::kPathOnClip;
  Sprite* second_ = nullptr;
  TimelineThread* target_ = nullptr;  // the clip read on; set up as level 0
};

TEST_F(ScopeLookupCacheTest, ChangesOnTheWayToTheHolderAreSeenByTheNextRead) {
  struct Case {
    const char* change;
    int expected;  // the second read
    std::function<void(ScopeLookupCacheTest&)> apply;
    std::function<void(ScopeLookupCacheTest&)> prepare = nullptr;  // before the first read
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
      // The changes below move no epoch: only the key tells them.
      {"another security context running, which is refused", -1,
       [](ScopeLookupCacheTest& t) {
         static SecurityContext other;
         t.p().currentContext = &other;
       }},
      {"another clip the target (its object stands for the timeline entry)", 9,
       [](ScopeLookupCacheTest& t) { t.target_ = t.second_; },
       [](ScopeLookupCacheTest& t) {
         t.second_ = t.SecondClip();
         t.Put(t.second_->scriptObject, "v", ScriptValue::InlineInt(9));
       }},
      {"the target moved to the library holder's depth (its object no longer stands in)", -5,
       [](ScopeLookupCacheTest& t) { t.second_->depth = 15999; },
       [](ScopeLookupCacheTest& t) {
         t.second_ = t.SecondClip();
         t.Put(t.second_->scriptObject, "v", ScriptValue::InlineInt(1));
         t.Put(t.own_, "v", ScriptValue::InlineInt(-5));
         t.target_ = t.second_;
       }},
  };
  for (Reader reader : kReaders) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(ReaderName(reader)) + ": " + c.change);
      TearDown();
      SetUp();
      reader_ = reader;
      p().runningVersion = 7;
      p().setTargetVersion(7);
      Put(own_, "v", ScriptValue::InlineInt(1));
      Put(global_, "v", ScriptValue::InlineInt(3));
      if (c.prepare != nullptr) c.prepare(*this);
      ScriptObject* holder = nullptr;
      ASSERT_EQ(Read("v", &holder), 1);
      EXPECT_EQ(holder, target_->scriptObject);
      ASSERT_EQ(Read("v"), 1);  // answered again, possibly from what the first read kept
      c.apply(*this);
      EXPECT_EQ(Read("v"), c.expected);
    }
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
  for (Reader reader : kReaders) {
    SCOPED_TRACE(ReaderName(reader));
    TearDown();
    SetUp();
    reader_ = reader;
    p().runningVersion = 6;
    p().setTargetVersion(6);
    Put(own_, "Value", ScriptValue::InlineInt(1));
    EXPECT_EQ(Read("value"), 1) << "below version 7 names compare through their twins";
    EXPECT_EQ(Read("value"), 1);
    p().runningVersion = 7;
    p().setTargetVersion(7);
    EXPECT_EQ(Read("value"), -1);
    // A with-scope in front: a new chain.
    ScriptObject* with = Object();
    Put(with, "Value", ScriptValue::InlineInt(6));
    ScopeLink* inner = PushScope(p(), with, context_->scopeChain, 0, 0);
    ScopeLink* outer = context_->scopeChain;
    EXPECT_EQ(Read("Value"), 1);
    inner->AddRef();
    context_->scopeChain = inner;
    EXPECT_EQ(Read("Value"), 6);
    context_->scopeChain = outer;
    EXPECT_EQ(Read("Value"), 1);
    inner->Release();
  }
}

// A call that runs without its activation counts it for the timeline entry:
// with a chain of two links its first link is the entry, which the target
// clip's own object replaces.
TEST_F(ScopeLookupCacheTest, ACallWithoutActivationSeesTheTargetsObjectForTheEntry) {
  for (Reader reader : kReaders) {
    SCOPED_TRACE(ReaderName(reader));
    TearDown();
    SetUp();
    reader_ = reader;
    p().runningVersion = 7;
    p().setTargetVersion(7);
    ScriptObject* entry = Object();
    Put(entry, "v", ScriptValue::InlineInt(1));
    Put(own_, "v", ScriptValue::InlineInt(2));
    ScopeLink* two = PushScope(p(), entry, PushScope(p(), global_, nullptr, 0, 0), 0, 0);
    ScopeLink* three = context_->scopeChain;
    two->AddRef();
    context_->scopeChain = two;
    EXPECT_EQ(Read("v"), 1);
    EXPECT_EQ(Read("v"), 1);
    context_->activationOmitted = 1;
    EXPECT_EQ(Read("v"), 2);
    EXPECT_EQ(Read("v"), 2);
    context_->activationOmitted = 0;
    EXPECT_EQ(Read("v"), 1);
    context_->scopeChain = three;
    two->Release();
  }
}

// A loop reads a few names over and over: two whose answers fall into one
// set of the table must both stay kept, or every read walks the chain again.
TEST_F(ScopeLookupCacheTest, TwoNamesSharingASetKeepBothAnswers) {
  p().runningVersion = 7;
  p().setTargetVersion(7);
  // The timeline names, kept for the chain past the activation as a call
  // without it walks that chain. Three names of one set, defined before the
  // reads (a new entry on a kept answer's way moves the epoch).
  const ScopeLink* rest = context_->scopeChain->next();
  std::vector<std::string> sameSet;
  for (int i = 0; i < 4000 && sameSet.size() < 3; ++i) {
    std::string name = "n" + std::to_string(i);
    if (sameSet.empty() || ScopeAnswerSet(Name(name.c_str()).word, rest) == ScopeAnswerSet(Name(sameSet[0].c_str()).word, rest)) {
      sameSet.push_back(name);
    }
  }
  ASSERT_EQ(sameSet.size(), 3u);
  const char* first = sameSet[0].c_str();
  const char* second = sameSet[1].c_str();
  const char* third = sameSet[2].c_str();
  Put(own_, first, ScriptValue::InlineInt(1));
  Put(own_, second, ScriptValue::InlineInt(2));
  Put(own_, third, ScriptValue::InlineInt(3));
  auto kept = [&](const char* name) {
    const ScopeAnswer* answer = ProbeScopeAnswerOn(p(), root_, Name(name), rest, 1);
    return answer != nullptr && answer->holder == own_;
  };
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(Read(first), 1);
    EXPECT_EQ(Read(second), 2);
    EXPECT_TRUE(kept(first));
    EXPECT_TRUE(kept(second));
  }
  // The third replaces the older of the two; what it replaced is walked and
  // kept again.
  EXPECT_EQ(Read(third), 3);
  EXPECT_TRUE(kept(third));
  EXPECT_TRUE(kept(second));
  EXPECT_FALSE(kept(first));
  EXPECT_EQ(Read(first), 1);
  EXPECT_TRUE(kept(first));
  EXPECT_TRUE(kept(third));
}

}  // namespace
}  // namespace vxm::test
