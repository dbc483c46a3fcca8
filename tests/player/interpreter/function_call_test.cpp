// Calls through the call machinery: `super` by version, super constructor
// calls, construction on an explicit this object, the provisional-context
// retry of method lookups, `arguments` (callee, caller, setter, preload) and
// the runtime's call hook that getters and conversions use.
#include <string>
#include <vector>

#include "core/bytecode/action_codes.h"
#include "core/bytecode/action_format.h"
#include "core/memory/garbage_collector.h"
#include "player/interpreter/action_interpreter.h"
#include "player/interpreter/function_call.h"
#include "player/interpreter/native_call.h"
#include "core/script/member_lookup.h"
#include "core/script/prop_entry.h"
#include "core/script/rare_fields.h"
#include "core/script/script_object.h"
#include "player/timeline/action_queue.h"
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

// What the last native call saw.
struct NativeSeen {
  int calls = 0;
  bool isConstruct = false;
  ScriptValue thisValue = ScriptValue::Undefined();
};
NativeSeen g_seen;

void RecordingNative(NativeCall* call) {
  ++g_seen.calls;
  g_seen.isConstruct = call->isConstruct;
  g_seen.thisValue = call->thisValue;
  call->result = ScriptValue::InlineInt(42);
}

// A player that can refuse objects of another security context than the
// running one (when one runs).
class StrictPlayer : public Player {
 public:
  explicit StrictPlayer(PlayerGlobals* g) : Player(g) {}
  bool CanAccessMovie(const ScriptObject*, int) override { return !refuseOthers; }
  bool refuseOthers = false;
};

class CallMachineryTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(7); }
  void TearDown() override { delete player_; }

  // A fresh player whose level 0 holds an empty movie of the version.
  void Start(int version) {
    delete player_;
    player_ = new StrictPlayer(&globals_);
    ASSERT_TRUE(player_->Init());
    state_ = GetInterpreterState(*player_);
    g_seen = NativeSeen{};
    tools::MovieBuilder b(version);
    b.tags().FrameEnd();
    movie_ = b.Build();
    Sprite* root = player_->levelZero();
    ASSERT_TRUE(root->PushMovieBytes(movie_.data(), movie_.size()));
    ASSERT_EQ(root->GotoFrame(0, false), 0);
    ASSERT_TRUE(root->AttachScriptObject());
    player_->setTargetVersion(version);
    player_->setCurrentVersion(version);
  }
  Player& player() { return *player_; }
  ValueStack& stack() { return *state_->stack(); }
  ScriptObject* level() { return player_->levelZero()->scriptObject; }

  // Runs the block as a frame script of level 0; the stack is kept.
  void Run(const Bytes& block) {
    blocks_.push_back(block);
    Sprite* root = player_->levelZero();
    ASSERT_TRUE(player_->displayList().queues[kQueueFrame]->Add(player_, blocks_.back().data(), 0, root, -1,
                                                                &root->security,
                                                                static_cast<int32_t>(blocks_.back().size())));
    ActionInterpreter::DoActions(*player_, true);
  }
  ScriptValue Member(ScriptObject* o, const char* name) {
    ScriptValue v = ScriptValue::Undefined();
    GetMemberByCName(player(), o, name, &v, 0, nullptr);
    return v.LookThrough();
  }
  std::string Text(ScriptValue v) {
    char* text = ValueToCString(player(), v);
    std::string s = text != nullptr ? text : "<null>";
    MemFree(text);
    return s;
  }
  // The elements of an array object, joined by commas.
  std::string Elements(ScriptObject* array) {
    std::string out;
    int32_t n = Member(array, "length").IntValue();
    for (int32_t i = 0; i < n; ++i) {
      if (i > 0) out += ",";
      out += Text(Member(array, std::to_string(i).c_str()));
    }
    return out;
  }
  ScriptObject* NewObject() { return NewScriptObject(player(), 4); }
  ScriptObject* NewNative() {
    ScriptObject* f = NewObject();
    f->SetNativeDispatcher(&RecordingNative);
    return f;
  }
  static ScriptValue Obj(ScriptObject* o) { return ScriptValue::Tagged(o, kTagObject); }
  // Keeps a value where the collector sees it (a level-0 variable).
  void Keep(const char* name, ScriptValue v) { ASSERT_TRUE(level()->PutByName(player(), name, v, 0)); }

  PlayerGlobals globals_;
  StrictPlayer* player_ = nullptr;
  InterpreterState* state_ = nullptr;
  Bytes movie_;
  std::vector<Bytes> blocks_;
};

TEST_F(CallMachineryTest, SuperStartsAboveTheMethodsHolderFromVersion7) {
  // o -> p1 -> p2 -> p3 -> p4, p_k.tag = k; p2.m = function () { return super.tag }
  struct Case {
    int version;
    const char* expected;
  };
  for (const Case& c : {Case{6, "2"}, Case{7, "3"}}) {
    SCOPED_TRACE(c.version);
    Start(c.version);
    ActionAssembler define;
    define.BeginFunction("m", {}).Push(PushItem::String("super")).Op(kOpReadVariable).Push(PushItem::String("tag"))
        .Op(kOpReadMember).Op(kOpReturn).EndFunction().End();
    Run(define.Finish());
    ScriptValue m = Member(level(), "m");
    ASSERT_TRUE(m.IsObject());
    ScriptObject* chain[5];
    for (int k = 0; k < 5; ++k) {
      chain[k] = NewObject();
      ASSERT_TRUE(chain[k]->PutByName(player(), "tag", ScriptValue::InlineInt(k), 0));
      if (k > 0) {
        ASSERT_TRUE(chain[k - 1]->SetProto(player(), Obj(chain[k]), 0));
      }
    }
    ASSERT_TRUE(chain[2]->PutByName(player(), "m", m, 0));
    Keep("o", Obj(chain[0]));
    ActionAssembler call;
    call.Push({PushItem::Integer(0), PushItem::String("o")}).Op(kOpReadVariable).Push(PushItem::String("m"))
        .Op(kOpCallMember).End();
    Run(call.Finish());
    ASSERT_EQ(stack().count(), 1u);
    EXPECT_EQ(Text(stack().Peek()), c.expected);
  }
}

TEST_F(CallMachineryTest, CallingASuperObjectRunsTheConstructorOnTheRealObject) {
  // o.__proto__ = p, p.__constructor__ = a native; super(o)() calls it as a
  // construction whose this is o itself (no new object is made).
  ScriptObject* o = NewObject();
  ScriptObject* p = NewObject();
  ScriptObject* ctor = NewNative();
  Keep("o", Obj(o));
  Keep("ctor", Obj(ctor));
  ASSERT_TRUE(o->SetProto(player(), Obj(p), 0));
  ASSERT_TRUE(p->PutByName(player(), "__constructor__", Obj(ctor), 0));
  ScriptObject* super = NewObject();
  ScriptValue link;
  link.SetObject(player(), o);
  super->SetSuperLink(link);
  Keep("s", Obj(super));
  EXPECT_EQ(CallFunction(player(), super, nullptr, ScriptValue::Undefined(), 0, false, nullptr, 0, false), 0);
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_TRUE(g_seen.isConstruct);
  ASSERT_TRUE(g_seen.thisValue.IsObject());
  EXPECT_EQ(g_seen.thisValue.Object(), o);
  ASSERT_EQ(stack().count(), 1u);
  EXPECT_EQ(stack().Peek().Object(), o);  // a construction leaves its this
  EXPECT_EQ(o->GetPropertyByName(player(), "__constructor__"), nullptr);  // no construction links
}

TEST_F(CallMachineryTest, AnExplicitFunctionConstructsOnTheGivenObject) {
  struct Case {
    int version;
    bool constructorLink;
  };
  for (const Case& c : {Case{6, true}, Case{7, false}}) {
    SCOPED_TRACE(c.version);
    Start(c.version);
    ScriptObject* object = NewObject();
    ScriptObject* ctor = NewNative();
    ScriptObject* prototype = NewObject();
    Keep("object", Obj(object));
    Keep("ctor", Obj(ctor));
    ASSERT_TRUE(ctor->PutByName(player(), "prototype", Obj(prototype), 0));
    EXPECT_EQ(CallFunction(player(), object, nullptr, ScriptValue::Undefined(), 0, true, ctor, 0, false), 0);
    EXPECT_TRUE(g_seen.isConstruct);
    EXPECT_EQ(g_seen.thisValue.Object(), object);
    EXPECT_EQ(object->GetPrototype(player()), prototype);
    PropEntry* link = object->GetPropertyByName(player(), "__constructor__");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->value.Object(), ctor);
    EXPECT_EQ(object->GetPropertyByNameNoCase(player(), "constructor") != nullptr, c.constructorLink);
    ASSERT_EQ(stack().count(), 1u);
    EXPECT_EQ(stack().Peek().Object(), object);
  }
}

TEST_F(CallMachineryTest, AProvisionalObjectIsRetriedOnlyForFunctionsOfADerivedContext) {
  struct Case {
    const char* name;
    bool provisional;
    bool derived;
    bool called;
  };
  const Case cases[] = {
      {"provisional object, derived function", true, true, true},
      {"provisional object, plain function", true, false, false},
      {"plain object, derived function", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(7);
    SecurityContext running;
    SecurityContext objectContext;
    SecurityContext functionContext;
    objectContext.provisional = c.provisional;
    functionContext.derived = c.derived;
    ScriptObject* object = NewObject();
    ScriptObject* method = NewNative();
    Keep("object", Obj(object));
    method->SetSecurityContext(&functionContext);
    ASSERT_TRUE(object->PutByName(player(), "m", Obj(method), 0));
    object->SetSecurityContext(&objectContext);
    player().currentContext = &running;
    player_->refuseOthers = true;
    stack().Push(ScriptValue::InlineInt(5));  // one argument, always consumed
    EXPECT_EQ(CallFunction(player(), object, nullptr, player().InternCString("m"), 1, false, nullptr, 0, false), 0);
    EXPECT_EQ(player().currentContext, &running);
    EXPECT_EQ(g_seen.calls, c.called ? 1 : 0);
    ASSERT_EQ(stack().count(), 1u);
    EXPECT_EQ(Text(stack().Peek()), c.called ? "42" : "undefined");
    stack().Truncate(0);
    player().currentContext = nullptr;
  }
}

TEST_F(CallMachineryTest, ArgumentsHoldTheValuesTheCalleeAndTheCaller) {
  // function f() { return arguments }  function g() { return f(1, 2) }
  // function h() { arguments = 5; return arguments }
  // function k() { return r1 }  with arguments preloaded into r1
  // g(); f(7); h(); k(8)
  ActionAssembler a;
  a.BeginFunction("f", {}).Push(PushItem::String("arguments")).Op(kOpReadVariable).Op(kOpReturn).EndFunction();
  a.BeginFunction("g", {}).Push({PushItem::Integer(2), PushItem::Integer(1), PushItem::Integer(2)})
      .Push(PushItem::String("f")).Op(kOpCallNamed).Op(kOpReturn).EndFunction();
  a.BeginFunction("h", {}).Push({PushItem::String("arguments"), PushItem::Integer(5)}).Op(kOpWriteVariable)
      .Push(PushItem::String("arguments")).Op(kOpReadVariable).Op(kOpReturn).EndFunction();
  a.BeginFunctionEx("k", 2, kPreloadArguments | kSuppressThis | kSuppressSuper, {})
      .Push(PushItem::Register(1)).Op(kOpReturn).EndFunction();
  a.Push({PushItem::Integer(0), PushItem::String("g")}).Op(kOpCallNamed);
  a.Push({PushItem::Integer(7), PushItem::Integer(1), PushItem::String("f")}).Op(kOpCallNamed);
  a.Push({PushItem::Integer(0), PushItem::String("h")}).Op(kOpCallNamed);
  a.Push({PushItem::Integer(8), PushItem::Integer(1), PushItem::String("k")}).Op(kOpCallNamed).End();
  Run(a.Finish());
  ASSERT_EQ(stack().count(), 4u);
  ScriptValue f = Member(level(), "f");
  ScriptValue g = Member(level(), "g");
  ScriptValue k = Member(level(), "k");
  struct Expect {
    uint32_t depth;
    const char* elements;
    ScriptValue callee;
    ScriptValue caller;
  };
  const Expect expects[] = {
      {3, "1,2", f, g},                    // called by g
      {2, "7", f, ScriptValue::Null()},    // called by frame code: no caller
      {0, "8", k, ScriptValue::Null()},    // the preloaded register
  };
  for (const Expect& e : expects) {
    SCOPED_TRACE(e.depth);
    ScriptValue array = stack().At(e.depth);
    ASSERT_TRUE(array.IsObject());
    EXPECT_EQ(Elements(array.Object()), e.elements);
    ScriptValue callee = Member(array.Object(), "callee");
    ScriptValue caller = Member(array.Object(), "caller");
    EXPECT_EQ(callee.word, e.callee.word);
    EXPECT_EQ(caller.IsNull() ? ScriptValue::Null().word : caller.word, e.caller.word);
    // Neither is enumerated or deleted.
    PropEntry* entry = array.Object()->GetPropertyByName(player(), "callee");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetAttributes() & (kAttrDontEnum | kAttrDontDelete), kAttrDontEnum | kAttrDontDelete);
  }
  EXPECT_EQ(Text(stack().At(1)), "5");  // the setter replaced the context's arguments
}

TEST_F(CallMachineryTest, TheRuntimesCallHookRunsAScriptFunctionToItsResult) {
  // function sub(a, b) { return a - b }
  ActionAssembler define;
  define.BeginFunction("sub", {"a", "b"}).Push(PushItem::String("a")).Op(kOpReadVariable)
      .Push(PushItem::String("b")).Op(kOpReadVariable).Op(kOpNumSubtract).Op(kOpReturn).EndFunction().End();
  Run(define.Finish());
  ScriptValue sub = Member(level(), "sub");
  ASSERT_TRUE(sub.IsObject());
  ScriptValue args[2] = {ScriptValue::InlineInt(10), ScriptValue::InlineInt(4)};
  ScriptValue result = ScriptValue::Undefined();
  ASSERT_TRUE(player().CallFunction(sub.Object(), level(), args, 2, &result));
  EXPECT_EQ(Text(result), "6");
  EXPECT_EQ(stack().count(), 0u);
  EXPECT_EQ(player().displayList().contextTop, nullptr);
  // Not a function: not called.
  EXPECT_FALSE(player().CallFunction(NewObject(), level(), args, 2, &result));
  EXPECT_EQ(stack().count(), 0u);
}

// Calls keep the interned names of their named parameters between calls:
// after a collection, and when the movie version the names are interned for
// changes (below version 6 a name's bytes are read in the code page, from 6
// as UTF-8), each call binds its arguments as a function called for the
// first time binds them.
TEST_F(CallMachineryTest, NamedParametersBindAsOnAFirstCallAfterACollectionAndInAnotherVersion) {
  // function <name>(q\u00e9, second) { return q\u00e9 - second }
  auto define = [&](const char* name) {
    ActionAssembler a;
    a.BeginFunction(name, {"q\xC3\xA9", "second"}).Push(PushItem::String("q\xC3\xA9")).Op(kOpReadVariable)
        .Push(PushItem::String("second")).Op(kOpReadVariable).Op(kOpNumSubtract).Op(kOpReturn).EndFunction().End();
    Run(a.Finish());
    ScriptValue f = Member(level(), name);
    EXPECT_TRUE(f.IsObject());
    return f;
  };
  auto call = [&](ScriptValue f, int a, int b) {
    ScriptValue args[2] = {ScriptValue::InlineInt(a), ScriptValue::InlineInt(b)};
    ScriptValue result = ScriptValue::Undefined();
    EXPECT_TRUE(f.IsObject() && player().CallFunction(f.Object(), level(), args, 2, &result));
    return Text(result);
  };
  ScriptValue kept = define("kept");
  EXPECT_EQ(call(kept, 10, 4), "6");
  EXPECT_EQ(call(kept, 9, 4), "5");
  player().collector()->Collect();
  for (int i = 0; i < 2000; ++i) player().InternCString(("qzy" + std::to_string(i)).c_str());
  EXPECT_EQ(call(kept, 20, 5), "15");
  // Functions not called yet, each for one version.
  const int versions[] = {5, 7, 6, 5, 8};
  std::vector<ScriptValue> fresh;
  for (size_t i = 0; i < std::size(versions); ++i) fresh.push_back(define(("fresh" + std::to_string(i)).c_str()));
  for (size_t i = 0; i < std::size(versions); ++i) {
    SCOPED_TRACE(versions[i]);
    player().setTargetVersion(versions[i]);
    player().setCurrentVersion(versions[i]);
    EXPECT_EQ(call(kept, 7, 2), call(fresh[i], 7, 2));
  }
}

TEST_F(CallMachineryTest, ALoopBackToAnEarlierCallResumesItsRecordThere) {
  // function f() { calls++ }  n = 0; do { f(); f(); n++ } while (n < 3); calls
  // The second call leaves the record resumed behind it; the loop then jumps
  // back before that point and calls again.
  ActionAssembler a;
  a.BeginFunction("f", {}).Push({PushItem::String("calls"), PushItem::String("calls")}).Op(kOpReadVariable)
      .Op(kOpIncrement).Op(kOpWriteVariable).EndFunction();
  a.Push({PushItem::String("calls"), PushItem::Integer(0)}).Op(kOpWriteVariable);
  a.Push({PushItem::String("n"), PushItem::Integer(0)}).Op(kOpWriteVariable);
  ActionAssembler::Label loop = a.NewLabel();
  a.Place(loop);
  a.Push({PushItem::Integer(0), PushItem::String("f")}).Op(kOpCallNamed).Op(kOpDrop);
  a.Push({PushItem::Integer(0), PushItem::String("f")}).Op(kOpCallNamed).Op(kOpDrop);
  a.Push({PushItem::String("n"), PushItem::String("n")}).Op(kOpReadVariable).Op(kOpIncrement).Op(kOpWriteVariable);
  a.Push(PushItem::String("n")).Op(kOpReadVariable).Push(PushItem::Integer(3)).Op(kOpLess).JumpIf(loop);
  a.Push(PushItem::String("calls")).Op(kOpReadVariable).End();
  Run(a.Finish());
  ASSERT_EQ(stack().count(), 1u);
  EXPECT_EQ(Text(stack().At(0)), "6");
}
}  // namespace
}  // namespace vxm::test

namespace vxm::test {
namespace {

TEST_F(CallMachineryTest, TheThisValueReachesTheBodyByEveryFlagCombination) {
  // function f() { return this } (or r1), called by name (found on the
  // level) and as a method of a plain object o.
  struct Case {
    uint16_t flags;
    bool readsRegister;  // r1 in place of the `this` variable
    bool seesThis;
  } cases[] = {
      {0, false, true},
      {kPreloadThis, true, true},
      {kPreloadThis | kSuppressThis, true, true},
      {kSuppressThis, true, false},
      {kSuppressThis | kSuppressArguments | kSuppressSuper, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    Start(7);
    ActionAssembler a;
    a.BeginFunctionEx("f", 2, c.flags, {});
    if (c.readsRegister) {
      a.Push(PushItem::Register(1));
    } else {
      a.Push(PushItem::String("this")).Op(kOpReadVariable);
    }
    a.Op(kOpReturn).EndFunction();
    a.Push({PushItem::String("o"), PushItem::Integer(0)}).Op(kOpMakeObject).Op(kOpWriteVariable);
    a.Push(PushItem::String("o")).Op(kOpReadVariable);
    a.Push({PushItem::String("m"), PushItem::String("f")}).Op(kOpReadVariable).Op(kOpWriteMember);
    a.Push({PushItem::Integer(0), PushItem::String("f")}).Op(kOpCallNamed);
    a.Push({PushItem::Integer(0), PushItem::String("o")}).Op(kOpReadVariable);
    a.Push(PushItem::String("m")).Op(kOpCallMember).End();
    Run(a.Finish());
    ASSERT_EQ(stack().count(), 2u);
    ScriptValue o = Member(level(), "o");
    ASSERT_TRUE(o.IsObject());
    ScriptValue byName = stack().At(1).LookThrough();
    ScriptValue byMethod = stack().At(0).LookThrough();
    if (c.seesThis) {
      EXPECT_EQ(Text(byName), "_level0");
      EXPECT_EQ(byMethod.word, o.word);
    } else {
      EXPECT_TRUE(byName.IsUndefined());
      EXPECT_TRUE(byMethod.IsUndefined());
    }
  }
}

}  // namespace
}  // namespace vxm::test

namespace vxm::test {
namespace {

constexpr uint16_t kRegistersOnly = kSuppressThis | kSuppressArguments | kSuppressSuper;

// Calls the function named on the stack's top with argc arguments below.
ActionAssembler& CallByName(ActionAssembler& a, const char* name, int argc) {
  return a.Push({PushItem::Integer(argc), PushItem::String(name)}).Op(kOpCallNamed);
}

// function down(r1 n) { if (n < 1) return 0; return down(n - 1) + 1 }
void DefineDown(ActionAssembler& a) {
  auto recurse = a.NewLabel();
  a.BeginFunctionEx("down", 2, kRegistersOnly, {FunctionParam{"n", 1}});
  a.Push({PushItem::Register(1), PushItem::Integer(1)}).Op(kOpLess).Op(kOpLogicalNot).JumpIf(recurse);
  a.Push(PushItem::Integer(0)).Op(kOpReturn);
  a.Place(recurse).Push({PushItem::Register(1), PushItem::Integer(1)}).Op(kOpNumSubtract);
  CallByName(a, "down", 1).Push(PushItem::Integer(1)).Op(kOpAdd).Op(kOpReturn).EndFunction();
}

TEST_F(CallMachineryTest, RecursionReturnsThroughEveryDepthAndAbortsPastTheLimit) {
  struct Case {
    int depth;
    bool aborts;
  } cases[] = {{0, false}, {1, false}, {3, false}, {200, false}, {253, false}, {256, true}, {400, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    Start(7);
    ActionAssembler a;
    DefineDown(a);
    a.Push(PushItem::Integer(c.depth));
    CallByName(a, "down", 1).End();
    Run(a.Finish());
    EXPECT_EQ(player().abortFlag, c.aborts);
    EXPECT_EQ(player().displayList().contextTop, nullptr);
    if (c.aborts) {
      EXPECT_EQ(stack().count(), 0u);
    } else {
      ASSERT_EQ(stack().count(), 1u);
      EXPECT_EQ(Text(stack().At(0)), std::to_string(c.depth));
    }
    EXPECT_EQ(player().scriptNesting, 0);
  }
}

TEST_F(CallMachineryTest, FunctionsCalledByFunctionsEndReturnConstructAndThrowToTheirCallers) {
  // function none() { }                       (runs to its end)
  // function P() { this.v = 7; return 99 }    (constructed)
  // function c() { throw "C" }  function b() { return c() }
  // function a() { try { return b() } catch (r1) { return r1 + "!" } }
  // function g() { return typeof none() + (new P()).v + a() }
  ActionAssembler a;
  a.BeginFunctionEx("none", 1, kRegistersOnly, {}).Push(PushItem::Integer(1)).Op(kOpDrop).EndFunction();
  a.BeginFunction("P", {}).Push(PushItem::String("this")).Op(kOpReadVariable);
  a.Push({PushItem::String("v"), PushItem::Integer(7)}).Op(kOpWriteMember);
  a.Push(PushItem::Integer(99)).Op(kOpReturn).EndFunction();  // dropped: the new object stays
  a.BeginFunctionEx("c", 1, kRegistersOnly, {}).Push(PushItem::String("C")).Op(kOpThrow).EndFunction();
  a.BeginFunctionEx("b", 1, kRegistersOnly, {});
  CallByName(a, "c", 0).Op(kOpReturn).EndFunction();
  a.BeginFunctionEx("a", 2, kRegistersOnly, {});
  a.BeginTryRegister(true, false, 1);
  CallByName(a, "b", 0).Op(kOpReturn);
  a.Catch().Push({PushItem::Register(1), PushItem::String("!")}).Op(kOpAdd).Op(kOpReturn).EndTry();
  a.EndFunction();
  a.BeginFunctionEx("g", 1, kRegistersOnly, {});
  CallByName(a, "none", 0).Op(kOpTypeName);
  a.Push({PushItem::Integer(0), PushItem::String("P")}).Op(kOpConstructNamed);
  a.Push(PushItem::String("v")).Op(kOpReadMember).Op(kOpAdd);
  CallByName(a, "a", 0).Op(kOpAdd).Op(kOpReturn).EndFunction();
  CallByName(a, "g", 0);
  CallByName(a, "g", 0).End();  // once more on the contexts the first run left
  Run(a.Finish());
  EXPECT_FALSE(player().abortFlag);
  ASSERT_EQ(stack().count(), 2u);
  EXPECT_EQ(Text(stack().At(1)), "undefined7C!");
  EXPECT_EQ(Text(stack().At(0)), "undefined7C!");
  EXPECT_EQ(state_->throwing.unwind, kUnwindNone);
  EXPECT_EQ(state_->unwindStack()->count(), 0u);
  EXPECT_EQ(player().displayList().contextTop, nullptr);
}

// Calls its first argument (a script function) through the runtime's call
// hook and returns the result plus one.
void CallingBackNative(NativeCall* call) {
  ++g_seen.calls;
  ScriptValue result = ScriptValue::Undefined();
  if (call->argc < 1 || !call->argv[0].IsObject()) return;
  if (!call->player->CallFunction(call->argv[0].Object(), nullptr, nullptr, 0, &result)) return;
  call->result = ScriptValue::InlineInt(ValueToInt32(*call->player, result) + 1);
}

// Cancels the record of the running script context.
void CancellingNative(NativeCall* call) {
  ++g_seen.calls;
  ScriptContext* running = call->player->displayList().contextTop;
  if (running != nullptr && running->queue != nullptr && running->queue->head() != nullptr) {
    running->queue->head()->Cancel();
  }
  call->result = ScriptValue::InlineInt(1);
}

TEST_F(CallMachineryTest, NativesInsideNestedCallsRunScriptAndCancelTheirCaller) {
  // function h() { return 10 }
  // function g() { return back(h) + 100 }       (back runs h from native code)
  // function k() { cancel(); return 5 }          (its record cancelled: no value)
  // function f() { return typeof k() + g() }
  ScriptObject* back = NewObject();
  back->SetNativeDispatcher(&CallingBackNative);
  ScriptObject* cancel = NewObject();
  cancel->SetNativeDispatcher(&CancellingNative);
  Keep("back", Obj(back));
  Keep("cancel", Obj(cancel));
  ActionAssembler a;
  a.BeginFunctionEx("h", 1, kRegistersOnly, {}).Push(PushItem::Integer(10)).Op(kOpReturn).EndFunction();
  a.BeginFunctionEx("g", 1, kRegistersOnly, {}).Push(PushItem::String("h")).Op(kOpReadVariable);
  CallByName(a, "back", 1).Push(PushItem::Integer(100)).Op(kOpAdd).Op(kOpReturn).EndFunction();
  a.BeginFunctionEx("k", 1, kRegistersOnly, {});
  CallByName(a, "cancel", 0).Op(kOpDrop).Push(PushItem::Integer(5)).Op(kOpReturn).EndFunction();
  a.BeginFunctionEx("f", 1, kRegistersOnly, {});
  CallByName(a, "k", 0).Op(kOpTypeName);
  CallByName(a, "g", 0).Op(kOpAdd).Op(kOpReturn).EndFunction();
  CallByName(a, "f", 0);
  CallByName(a, "f", 0).End();
  Run(a.Finish());
  EXPECT_FALSE(player().abortFlag);
  EXPECT_EQ(g_seen.calls, 4);
  // Each run of f leaves cancel's result (the cancelled body never dropped
  // it) below f's result.
  ASSERT_EQ(stack().count(), 4u);
  EXPECT_EQ(Text(stack().At(2)), "undefined111");
  EXPECT_EQ(Text(stack().At(0)), "undefined111");
  EXPECT_EQ(player().displayList().contextTop, nullptr);
}

}  // namespace
}  // namespace vxm::test

namespace vxm::test {
namespace {

TEST_F(CallMachineryTest, EachCalledFunctionRunsUnderItsOwnMoviesVersionRules) {
  // Level 1 holds a version-6 movie (names ignore case) with x = "found"
  // and function low() { return X }; version-7 code on level 0 calls it from
  // a function and reads X itself after the call.
  tools::MovieBuilder b(6);
  b.tags().FrameEnd();
  Bytes lowMovie = b.Build();
  auto* low = new (player().collector()) Sprite(&player());
  player().SetLevel(1, low);
  ASSERT_TRUE(low->PushMovieBytes(lowMovie.data(), lowMovie.size()));
  ASSERT_EQ(low->GotoFrame(0, false), 0);
  ASSERT_TRUE(low->AttachScriptObject());
  ActionAssembler define;
  define.Push({PushItem::String("x"), PushItem::String("found")}).Op(kOpWriteVariable);
  define.BeginFunctionEx("low", 1, kRegistersOnly, {}).Push(PushItem::String("X")).Op(kOpReadVariable);
  define.Op(kOpReturn).EndFunction().End();
  blocks_.push_back(define.Finish());
  ASSERT_TRUE(player().displayList().queues[kQueueFrame]->Add(player_, blocks_.back().data(), 0, low, -1,
                                                              &low->security,
                                                              static_cast<int32_t>(blocks_.back().size())));
  ActionInterpreter::DoActions(player(), true);
  ASSERT_EQ(stack().count(), 0u);

  // function high() { return _level1.low() + "/" + typeof _level1.X }  high()
  ActionAssembler a;
  a.BeginFunctionEx("high", 1, kRegistersOnly, {});
  a.Push({PushItem::Integer(0), PushItem::String("_level1")}).Op(kOpReadVariable);
  a.Push(PushItem::String("low")).Op(kOpCallMember);
  a.Push(PushItem::String("/")).Op(kOpAdd);
  a.Push(PushItem::String("_level1")).Op(kOpReadVariable).Push(PushItem::String("X")).Op(kOpReadMember);
  a.Op(kOpTypeName).Op(kOpAdd).Op(kOpReturn).EndFunction();
  CallByName(a, "high", 0).End();
  Run(a.Finish());
  ASSERT_EQ(stack().count(), 1u);
  EXPECT_EQ(Text(stack().At(0)), "found/undefined");
  EXPECT_EQ(player().targetVersion(), 7);
}

}  // namespace
}  // namespace vxm::test

namespace vxm::test {
namespace {

TEST_F(CallMachineryTest, FunctionsMadeInsideCallsKeepTheirOwnActivationsAfterTheContextsAreReused) {
  // function outer(x) { var y = x * 10; return function () { return x + y } }
  // a = outer(1); b = outer(2)   ... a collection ...   c = outer(3); a(), b(), c()
  ActionAssembler define;
  define.BeginFunction("outer", {"x"});
  define.Push({PushItem::String("y"), PushItem::String("x")}).Op(kOpReadVariable);
  define.Push(PushItem::Integer(10)).Op(kOpNumMultiply).Op(kOpDeclareLocalValue);
  define.BeginFunction("", {}).Push(PushItem::String("x")).Op(kOpReadVariable);
  define.Push(PushItem::String("y")).Op(kOpReadVariable).Op(kOpAdd).Op(kOpReturn).EndFunction();
  define.Op(kOpReturn).EndFunction();
  for (const char* name : {"a", "b"}) {
    define.Push({PushItem::String(name), PushItem::Integer(name[0] == 'a' ? 1 : 2)});
    CallByName(define, "outer", 1).Op(kOpWriteVariable);
  }
  Run(define.End().Finish());
  ASSERT_EQ(stack().count(), 0u);
  player().collector()->Collect();
  ActionAssembler use;
  use.Push({PushItem::String("c"), PushItem::Integer(3)});
  CallByName(use, "outer", 1).Op(kOpWriteVariable);
  for (const char* name : {"a", "b", "c"}) CallByName(use, name, 0);
  Run(use.End().Finish());
  ASSERT_EQ(stack().count(), 3u);
  EXPECT_EQ(Text(stack().At(2)), "11");
  EXPECT_EQ(Text(stack().At(1)), "22");
  EXPECT_EQ(Text(stack().At(0)), "33");
}

}  // namespace
}  // namespace vxm::test
