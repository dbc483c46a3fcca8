// The set-up and tear-down of script function calls: a call on a context
// that a finished call left in the pool starts exactly as a call on a new
// context (nothing of the finished call's registers, arguments, scope chain,
// constant pool, target, security context, set target or try records shows),
// the quick set-up of calls that need only their registers gives what the
// general set-up gives, and a kept context holds nothing of its call.
#include <sstream>
#include <string>
#include <vector>

#include "core/bytecode/action_codes.h"
#include "core/bytecode/action_format.h"
#include "player/interpreter/action_interpreter.h"
#include "player/interpreter/call_context_pool.h"
#include "player/interpreter/named_slots.h"
#include "player/interpreter/native_call.h"
#include "core/script/member_lookup.h"
#include "core/script/scope_link.h"
#include "core/script/script_function.h"
#include "core/script/script_object.h"
#include "player/timeline/action_queue.h"
#include "player/display/display_list.h"
#include "core/script/security_context.h"
#include "player/movie/sprite.h"
#include "player_script_fixture.h"
#include "tools/lib/movie_builder.h"

namespace vxm::test {
namespace {

using tools::ActionAssembler;
using tools::Bytes;
using tools::FunctionParam;
using tools::PushItem;

constexpr uint16_t kRegistersOnly = kSuppressThis | kSuppressArguments | kSuppressSuper;

// What each probe call saw of the running function's context.
std::vector<std::string> g_probes;
Sprite* g_levels[2] = {nullptr, nullptr};

const char* ClipName(const TimelineThread* clip) {
  if (clip == nullptr) return "none";
  if (clip == g_levels[0]) return "level0";
  if (clip == g_levels[1]) return "level1";
  return "other";
}

const char* SecurityName(const SecurityContext* security) {
  if (security == nullptr) return "none";
  if (g_levels[0] != nullptr && security == &g_levels[0]->security) return "s0";
  if (g_levels[1] != nullptr && security == &g_levels[1]->security) return "s1";
  return "other";
}

std::string ValueText(Player& player, ScriptValue v) {
  char* text = ValueToCString(player, v);
  std::string s = text != nullptr ? text : "<null>";
  MemFree(text);
  return s;
}

// probe(f): describes the context of the running call of f.
void ProbeNative(NativeCall* call) {
  Player& player = *call->player;
  ScriptContext* c = player.displayList().contextTop;
  // A call of the older form that runs without its activation until its
  // scope is looked at shows the context it would have had: made now, as
  // any walk of its scope makes it.
  MaterializeNamedSlots(player, c);
  std::ostringstream out;
  auto* function = call->argc > 0 && call->argv[0].IsObject() ? call->argv[0].Object() : nullptr;
  out << "kind " << int(c->kind) << " version " << int(c->version) << " old " << int(c->oldRules);
  out << " called " << (c->calledFunction == function);
  if (function != nullptr && function->IsFunction() && c->calledFunction == function) {
    auto* f = static_cast<ScriptFunction*>(function);
    out << " pool " << (c->constantPool == f->constantPool());
  }
  out << " registers " << int(c->registerCount) << (c->registers != nullptr ? "" : "(frame)") << ":";
  for (uint32_t i = 0; c->registers != nullptr && i < c->registerCount; ++i) {
    out << " " << ValueText(player, c->registers[i]);
  }
  out << " argc " << c->argumentCount << (c->arguments != nullptr ? " kept" : "");
  out << " argumentsObject " << (c->argumentsObject.IsUndefined() ? "none" : "made");
  out << " chain " << ScopeLink::Length(c->scopeChain);
  out << " activation " << (c->thisObject != nullptr) << "/" << int(c->activationOmitted) << "/"
      << int(c->mayCreateThisObject);
  out << " setTarget " << ClipName(c->setTarget) << "/" << int(c->setTargetFlag);
  out << " thisClip " << ClipName(c->thisClip) << " try " << (c->tryRecords != nullptr);
  out << " previous " << (c->previous != nullptr ? int(c->previous->kind) : -1);
  ActionRecord* r = c->queue->head();
  out << " records " << c->queue->Count();
  if (r != nullptr) {
    out << " record " << ClipName(r->target) << " " << SecurityName(r->security) << " " << r->handler << " "
        << r->limit << " " << (r->position - r->start) << " " << r->contextWord;
  }
  out << " call target " << ClipName(call->target) << " running " << SecurityName(player.currentContext);
  out << " this " << ValueText(player, call->thisValue);
  g_probes.push_back(out.str());
}

// The functions every run defines (on level 0, one on level 1), each of
// which probes its context first and then fills its registers with junk.
struct Shape {
  const char* name;
  const char* what;
};
const Shape kShapes[] = {
    {"fast", "registers only, two parameters"},
    {"wide", "registers only, eight registers"},
    {"self", "this preloaded, a parameter above it"},
    {"general", "an activation, arguments kept, a named parameter"},
    {"old", "the older record form"},
    {"tail", "registers only, runs to its end"},
    {"remote", "registers only, defined on level 1"},
    {"other", "registers only, under a second constant pool"},
    {"target", "sets a target and returns"},
    {"guarded", "returns from a try with a finally"},
};

void Probe(ActionAssembler& a, const char* self) {
  a.Push({PushItem::String(self)}).Op(kOpReadVariable);
  a.Push({PushItem::Integer(1), PushItem::String("probe")}).Op(kOpCallNamed).Op(kOpDrop);
}

void Junk(ActionAssembler& a, int registers) {
  for (int r = 1; r < registers; ++r) {
    a.Push(PushItem::String("junk" + std::to_string(r))).CopyToRegister(static_cast<uint8_t>(r)).Op(kOpDrop);
  }
}

Bytes LevelZeroDefinitions() {
  ActionAssembler a;
  a.ConstantPool({"first"});
  a.BeginFunctionEx("fast", 3, kRegistersOnly, {FunctionParam{"a", 1}, FunctionParam{"b", 2}});
  Probe(a, "fast");
  Junk(a, 3);
  a.Push(PushItem::Register(1)).Op(kOpReturn).EndFunction();

  a.BeginFunctionEx("wide", 8, kRegistersOnly, {FunctionParam{"a", 7}});
  Probe(a, "wide");
  Junk(a, 8);
  a.Push(PushItem::Constant(0)).Op(kOpReturn).EndFunction();

  a.BeginFunctionEx("self", 3, kPreloadThis | kSuppressArguments | kSuppressSuper, {FunctionParam{"a", 2}});
  Probe(a, "self");
  Junk(a, 3);
  a.Push(PushItem::Register(2)).Op(kOpReturn).EndFunction();

  a.BeginFunctionEx("general", 3, 0, {FunctionParam{"a", 1}, FunctionParam{"b", 0}});
  Probe(a, "general");
  a.Push({PushItem::String("arguments")}).Op(kOpReadVariable).Op(kOpDrop);
  a.Push({PushItem::String("local"), PushItem::String("value")}).Op(kOpDeclareLocalValue);
  Junk(a, 3);
  a.Push(PushItem::String("b")).Op(kOpReadVariable).Op(kOpReturn).EndFunction();

  a.BeginFunction("old", {"a", "b"});
  Probe(a, "old");
  a.Push({PushItem::String("a")}).Op(kOpReadVariable).Op(kOpReturn).EndFunction();

  a.BeginFunctionEx("tail", 2, kRegistersOnly, {FunctionParam{"a", 1}});
  Probe(a, "tail");
  Junk(a, 2);
  a.EndFunction();

  a.BeginFunctionEx("target", 2, 0, {});
  Probe(a, "target");
  a.SetTarget("_level1");
  Junk(a, 2);
  a.Push(PushItem::Integer(3)).Op(kOpReturn).EndFunction();

  a.BeginFunctionEx("guarded", 3, kRegistersOnly, {FunctionParam{"a", 1}});
  a.BeginTry(false, true, "");
  Probe(a, "guarded");
  Junk(a, 3);
  a.Push(PushItem::Integer(4)).Op(kOpReturn);
  a.Finally().Push(PushItem::Integer(0)).Op(kOpDrop).EndTry();
  a.EndFunction();

  a.ConstantPool({"second"});
  a.BeginFunctionEx("other", 2, kRegistersOnly, {});
  Probe(a, "other");
  a.Push(PushItem::Constant(0)).CopyToRegister(1).Op(kOpReturn).EndFunction();
  return a.End().Finish();
}

Bytes LevelOneDefinitions() {
  ActionAssembler a;
  a.BeginFunctionEx("remote", 3, kRegistersOnly, {FunctionParam{"a", 1}, FunctionParam{"b", 2}});
  Probe(a, "remote");
  Junk(a, 3);
  a.Push(PushItem::Register(2)).Op(kOpReturn).EndFunction();
  return a.End().Finish();
}

// name(5, "arg", o): three arguments, one of them an object.
void CallShape(ActionAssembler& a, const char* name) {
  a.Push({PushItem::String("o")}).Op(kOpReadVariable);
  a.Push({PushItem::String("arg"), PushItem::Integer(5), PushItem::Integer(3), PushItem::String(name)});
  a.Op(kOpCallNamed).Op(kOpDrop);
}

class CallSetupTest : public PlayerScriptTest {
 protected:
  void SetUp() override {
    PlayerScriptTest::SetUp();
    Restart(false);
  }
  void TearDown() override {
    g_levels[0] = g_levels[1] = nullptr;
    PlayerScriptTest::TearDown();
  }

  // A fresh player: level 0 and level 1 hold version-7 movies of their own
  // security contexts, with the functions defined, and probe and an object o
  // as variables of both.
  void Restart(bool fastPathsOff) {
    delete player_;
    player_ = new Player(&globals_);
    ASSERT_TRUE(player_->Init());
    state_ = GetInterpreterState(*player_);
    state_->fastPathsOff = fastPathsOff;
    g_probes.clear();
    tools::MovieBuilder b(7);
    b.tags().FrameEnd();
    movie_ = b.Build();
    g_levels[0] = player_->levelZero();
    g_levels[1] = new (player_->collector()) Sprite(player_);
    player_->SetLevel(1, g_levels[1]);
    for (Sprite* level : g_levels) {
      ASSERT_TRUE(level->PushMovieBytes(movie_.data(), movie_.size()));
      ASSERT_EQ(level->GotoFrame(0, false), 0);
      ASSERT_TRUE(level->AttachScriptObject());
    }
    ScriptObject* probe = NewScriptObject(*player_, 4);
    probe->SetNativeDispatcher(&ProbeNative);
    ScriptObject* o = NewScriptObject(*player_, 4);
    for (Sprite* level : g_levels) {
      ASSERT_TRUE(level->scriptObject->PutByName(*player_, "probe", ScriptValue::Tagged(probe, kTagObject), 0));
      ASSERT_TRUE(level->scriptObject->PutByName(*player_, "o", ScriptValue::Tagged(o, kTagObject), 0));
    }
    Run(LevelZeroDefinitions(), 0);
    Run(LevelOneDefinitions(), 1);
    ScriptValue remote = ScriptValue::Undefined();
    GetMemberByCName(*player_, g_levels[1]->scriptObject, "remote", &remote, 0, nullptr);
    ASSERT_TRUE(remote.IsObject());
    ASSERT_TRUE(g_levels[0]->scriptObject->PutByName(*player_, "remote", remote, 0));
    ASSERT_TRUE(g_probes.empty());
  }

  // Runs the block as frame code of the level; the stack is emptied.
  void Run(const Bytes& block, int level) {
    blocks_.push_back(block);
    Sprite* s = g_levels[level];
    ASSERT_TRUE(player_->displayList().queues[kQueueFrame]->Add(player_, blocks_.back().data(), 0, s, -1,
                                                                &s->security,
                                                                static_cast<int32_t>(blocks_.back().size())));
    ActionInterpreter::DoActions(*player_, true);
    ASSERT_FALSE(player_->abortFlag);
    stack().Truncate(0);
  }
  // Lets go of the kept contexts: the next call makes a new one.
  void EmptyPool() {
    while (ScriptContext* c = state_->callPool->Take()) delete c;
  }
  // What the probes of the block's calls saw.
  std::vector<std::string> Probes(const Bytes& block) {
    g_probes.clear();
    Run(block, 0);
    return g_probes;
  }
  Bytes Calls(std::initializer_list<const char*> names) {
    ActionAssembler a;
    for (const char* name : names) CallShape(a, name);
    return a.End().Finish();
  }

  Bytes movie_;
  std::vector<Bytes> blocks_;
};

TEST_F(CallSetupTest, ACallOnAFinishedCallsContextStartsAsOnANewOne) {
  for (bool fastPathsOff : {false, true}) {
    Restart(fastPathsOff);
    // What each call sees on a new context.
    std::vector<std::string> first;
    for (const Shape& x : kShapes) {
      EmptyPool();
      std::vector<std::string> seen = Probes(Calls({x.name}));
      ASSERT_EQ(seen.size(), 1u) << x.name;
      first.push_back(seen[0]);
    }
    // Each call on the context that another one has just left.
    for (const Shape& before : kShapes) {
      for (size_t i = 0; i < std::size(kShapes); ++i) {
        SCOPED_TRACE(testing::Message() << (fastPathsOff ? "general only: " : "") << kShapes[i].name << " ("
                                        << kShapes[i].what << ") after " << before.name);
        std::vector<std::string> seen = Probes(Calls({before.name, kShapes[i].name}));
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[1], first[i]);
      }
    }
  }
}

TEST_F(CallSetupTest, TheQuickSetUpGivesWhatTheGeneralOneGives) {
  // The second of two calls runs on the context the first left: set up
  // quickly (when its shape allows) unless the fast paths are off. The first
  // runs on a new context, set up the general way.
  std::vector<std::string> seen[2];
  for (bool fastPathsOff : {false, true}) {
    Restart(fastPathsOff);
    for (const Shape& x : kShapes) {
      EmptyPool();
      std::vector<std::string> twice = Probes(Calls({x.name, x.name}));
      ASSERT_EQ(twice.size(), 2u) << x.name;
      EXPECT_EQ(twice[0], twice[1]) << x.name;
      seen[fastPathsOff].insert(seen[fastPathsOff].end(), twice.begin(), twice.end());
    }
  }
  EXPECT_EQ(seen[0], seen[1]);
}

TEST_F(CallSetupTest, TheQuickSetUpBindsArgumentsAsTheGeneralOne) {
  // Parameters past the register file, two parameters in one register, more
  // and fewer arguments than parameters, this preloaded over a parameter.
  struct Case {
    const char* name;
    uint8_t registers;
    uint16_t flags;
    std::vector<FunctionParam> params;
    int argc;
  } cases[] = {
      {"pastTheFile", 3, kRegistersOnly, {{"a", 1}, {"b", 5}, {"c", 2}}, 3},
      {"oneRegisterTwice", 3, kRegistersOnly, {{"a", 1}, {"b", 1}}, 2},
      {"moreArguments", 4, kRegistersOnly, {{"a", 2}}, 3},
      {"fewerArguments", 4, kRegistersOnly, {{"a", 3}, {"b", 2}, {"c", 1}}, 1},
      {"noArguments", 2, kRegistersOnly, {{"a", 1}}, 0},
      {"thisOverAParameter", 3, kPreloadThis | kSuppressArguments | kSuppressSuper, {{"a", 1}, {"b", 2}}, 2},
      {"oneRegisterOnly", 1, kRegistersOnly, {{"a", 1}}, 1},
  };
  ActionAssembler define;
  for (const Case& c : cases) {
    define.BeginFunctionEx(c.name, c.registers, c.flags, c.params);
    Probe(define, c.name);
    define.Push(PushItem::Integer(0)).Op(kOpReturn).EndFunction();
  }
  Bytes definitions = define.End().Finish();
  std::vector<std::string> seen[2];
  for (bool fastPathsOff : {false, true}) {
    Restart(fastPathsOff);
    Run(definitions, 0);
    for (const Case& c : cases) {
      EmptyPool();
      ActionAssembler a;
      for (int round = 0; round < 2; ++round) {
        a.Push({PushItem::String("o")}).Op(kOpReadVariable);
        a.Push({PushItem::String("two"), PushItem::Integer(1)});
        a.Push({PushItem::Integer(c.argc), PushItem::String(c.name)}).Op(kOpCallNamed).Op(kOpDrop);
      }
      std::vector<std::string> twice = Probes(a.End().Finish());
      ASSERT_EQ(twice.size(), 2u) << c.name;
      EXPECT_EQ(twice[0], twice[1]) << c.name;
      seen[fastPathsOff].insert(seen[fastPathsOff].end(), twice.begin(), twice.end());
    }
  }
  EXPECT_EQ(seen[0], seen[1]);
}

TEST_F(CallSetupTest, AKeptContextHoldsNothingOfItsCall) {
  for (bool fastPathsOff : {false, true}) {
    Restart(fastPathsOff);
    for (const Shape& x : kShapes) {
      SCOPED_TRACE(x.name);
      // Twice: the second call runs on the context the first left.
      ASSERT_EQ(Probes(Calls({x.name, x.name})).size(), 2u);
      ScriptContext* c = state_->callPool->Top();
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(c->thisObject, nullptr);
      EXPECT_EQ(c->scopeChain, nullptr);
      EXPECT_EQ(c->arguments, nullptr);
      EXPECT_EQ(c->argumentCount, 0u);
      EXPECT_TRUE(c->argumentsObject.IsUndefined());
      EXPECT_EQ(c->previous, nullptr);
      EXPECT_EQ(c->setTarget, nullptr);
      EXPECT_EQ(c->thisClip, nullptr);
      EXPECT_EQ(c->constantPool, nullptr);
      EXPECT_EQ(c->calledFunction, nullptr);
      EXPECT_EQ(c->tryRecords, nullptr);
      EXPECT_EQ(c->kind, 0);
      EXPECT_EQ(c->version, 0);
      EXPECT_EQ(c->registerCount, 0);
      EXPECT_EQ(c->setTargetFlag, 0);
      EXPECT_EQ(c->activationOmitted, 0);
      EXPECT_EQ(c->mayCreateThisObject, 1);
      ASSERT_NE(c->queue, nullptr);
      EXPECT_FALSE(c->queue->closed());
      EXPECT_LE(c->queue->Count(), 1);
      if (ActionRecord* r = c->queue->head()) {
        EXPECT_TRUE(r->cancelled());
        EXPECT_EQ(r->security, nullptr);
      }
      for (uint32_t i = 0; c->registers != nullptr && i < c->registerCapacity; ++i) {
        EXPECT_TRUE(c->registers[i].IsUndefined()) << i;
      }
    }
  }
}

}  // namespace
}  // namespace vxm::test
