#include <cstring>
#include <vector>

#include "core/script/member_lookup.h"
#include "core/script/prop_entry.h"
#include "core/script/rare_fields.h"
#include "core/script/scope_link.h"
#include "core/script/script_function.h"
#include "platform/system/thread_stack.h"
#include "script_test_runtime.h"

namespace vxm::test {
namespace {

class FunctionTest : public ScriptTest {
 protected:
  ScriptFunction* NewFunction() {
    ScriptFunction* f = NewScriptFunction(rt());
    Pin(ScriptValue::Tagged(f, kTagObject));
    return f;
  }
  ScopeLink* Push(ScriptObject* o, ScopeLink* chain, uint32_t start = 0, uint32_t end = 0) {
    ScopeLink* link = PushScope(rt(), o, chain, start, end);
    Pin(ScriptValue::Tagged(link, kTagObject));
    return link;
  }
  // An OpDefineFunctionEx record: no name, parameters in the given registers,
  // the low flag byte, then the body.
  static std::vector<uint8_t> ExRecord(std::vector<uint8_t> registers, uint8_t flags,
                                       std::vector<uint8_t> body) {
    std::vector<uint8_t> r = {0};
    r.push_back(static_cast<uint8_t>(registers.size()));
    r.push_back(0);
    r.push_back(4);  // register count
    r.push_back(flags);
    r.push_back(0);
    for (uint8_t reg : registers) {
      r.push_back(reg);
      r.push_back('p');
      r.push_back(0);
    }
    r.push_back(static_cast<uint8_t>(body.size()));
    r.push_back(static_cast<uint8_t>(body.size() >> 8));
    r.insert(r.end(), body.begin(), body.end());
    return r;
  }
};

TEST_F(FunctionTest, FunctionObjectsAnswerAsFunctions) {
  ScriptFunction* f = NewFunction();
  EXPECT_TRUE(f->IsFunction());
  EXPECT_EQ(f->GetDisplayObject(), nullptr);
  EXPECT_TRUE(f->needsActivation());
  EXPECT_EQ(f->capacity(), 4u);
  EXPECT_FALSE(NewObject()->IsFunction());
}

TEST_F(FunctionTest, ActivationIsNeededUnlessEverythingLivesInRegisters) {
  const uint8_t allHandled = 0x15;  // this, arguments and super suppressed
  struct Case {
    std::vector<uint8_t> registers;
    uint8_t flags;
    std::vector<uint8_t> body;
    bool needs;
  } cases[] = {
      {{1, 2}, allHandled, {0x17, 0x3E}, false},
      {{1, 2}, 0x2A, {0x96, 2, 0, 8, 0, 0x3E}, false},  // preloaded; a push skips its operands
      {{1, 0}, allHandled, {0x3E}, true},                // a parameter outside the registers
      {{1}, 0x05, {0x3E}, true},                         // super neither preloaded nor suppressed
      {{1}, allHandled, {0x17, 0x3C}, true},             // declares a local
      {{1}, allHandled, {0x96, 1, 0, 0x41, 0x41}, true},  // 0x41 after the push
      {{1}, allHandled, {0x96, 1, 0, 0x41}, false},      // 0x41 only as an operand byte
      {{1}, allHandled, {0x00, 0x41}, false},            // a zero byte ends the scan
      {{1}, allHandled, {0x9B, 0xFF, 0xFF}, true},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> record = ExRecord(c.registers, c.flags, c.body);
    EXPECT_EQ(ScriptFunction::NeedsActivation(record.data(), static_cast<uint32_t>(record.size()), 1),
              c.needs);
  }
  std::vector<uint8_t> ok = ExRecord({1}, allHandled, {0x3E});
  EXPECT_TRUE(ScriptFunction::NeedsActivation(ok.data(), static_cast<uint32_t>(ok.size()), 0));
  for (size_t cut = 0; cut < ok.size() - 2; ++cut) {  // truncated records stay in bounds
    EXPECT_TRUE(ScriptFunction::NeedsActivation(ok.data(), static_cast<uint32_t>(cut), 1)) << cut;
  }
}

TEST_F(FunctionTest, BodiesWithWithBlocksOrTriesPushScopes) {
  const uint8_t allHandled = 0x15;
  struct Case {
    std::vector<uint8_t> registers;
    std::vector<uint8_t> body;
    bool pushes;
  } cases[] = {
      {{1}, {0x17, 0x3E}, false},
      {{0}, {0x3E}, false},                             // a named parameter needs no scope link
      {{1}, {0x94, 2, 0, 1, 0, 0x3E}, true},            // with
      {{1}, {0x8F, 1, 0, 0, 0x3E}, true},               // try
      {{1}, {0x96, 2, 0, 0x94, 0x8F, 0x3E}, false},     // only as operand bytes
      {{1}, {0x00, 0x94}, false},                       // a zero byte ends the scan
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> record = ExRecord(c.registers, allHandled, c.body);
    EXPECT_EQ(ScriptFunction::BodyPushesScopes(record.data(), static_cast<uint32_t>(record.size()), 1), c.pushes);
  }
  std::vector<uint8_t> ok = ExRecord({1}, allHandled, {0x3E});
  EXPECT_TRUE(ScriptFunction::BodyPushesScopes(ok.data(), static_cast<uint32_t>(ok.size()), 0))
      << "the older record form is never scanned";
  for (size_t cut = 0; cut < ok.size() - 2; ++cut) {
    EXPECT_TRUE(ScriptFunction::BodyPushesScopes(ok.data(), static_cast<uint32_t>(cut), 1)) << cut;
  }
  ScriptFunction* f = NewFunction();
  EXPECT_TRUE(f->pushesScopes());
  f->SetCode(rt(), 0, ok.data(), 0, static_cast<uint32_t>(ok.size()), nullptr, nullptr, nullptr, 1);
  EXPECT_FALSE(f->pushesScopes());
  std::vector<uint8_t> with = ExRecord({1}, allHandled, {0x94, 2, 0, 1, 0, 0x3E});
  f->SetCode(rt(), 0, with.data(), 0, static_cast<uint32_t>(with.size()), nullptr, nullptr, nullptr, 1);
  EXPECT_TRUE(f->pushesScopes()) << "new code is scanned again";
}

TEST_F(FunctionTest, CodeOutsideAMovieIsCopiedAndInvalidLengthsLeaveNoCode) {
  std::vector<uint8_t> record = ExRecord({1}, 0x15, {0x3E});
  ScriptFunction* f = NewFunction();
  f->SetCode(rt(), 0, record.data(), 12, static_cast<uint32_t>(record.size()), nullptr, nullptr,
             nullptr, 1);
  ASSERT_NE(f->code(), nullptr);
  EXPECT_NE(f->code(), record.data());
  EXPECT_EQ(std::memcmp(f->code(), record.data(), record.size()), 0);
  EXPECT_FALSE(f->sharesMovieData());
  EXPECT_FALSE(f->needsActivation());
  EXPECT_EQ(f->position(), 12);
  f->SetCode(rt(), 0, record.data(), 0, 0, nullptr, nullptr, nullptr, 1);
  EXPECT_EQ(f->code(), nullptr);
  EXPECT_TRUE(f->needsActivation());
  f->SetCode(rt(), 0, record.data(), 0, kMaxFunctionCode + 1, nullptr, nullptr, nullptr, 1);
  EXPECT_EQ(f->code(), nullptr);
}

// Two functions defined from one movie, left to the collector.
__attribute__((noinline)) void DefineTwo(TestRuntime& rt, MovieCode* movie) {
  for (int i = 0; i < 2; ++i) {
    ScriptFunction* f = NewScriptFunction(rt);
    f->SetCode(rt, 4, movie->data, 4, 8, nullptr, movie, nullptr, 0);
  }
}

__attribute__((noinline)) void ScrubDeadStack() { ZeroDeadStack(CurrentStackPointer() - 64 * 1024); }

TEST_F(FunctionTest, FunctionsShareTheMovieDataUntilTheLastOneDies) {
  gc()->SetStress(GcStressMode{});
  MovieCode movie{static_cast<uint8_t*>(MemAlloc(64)), 64, nullptr};
  std::memset(movie.data, 0x07, 64);
  DefineTwo(rt(), &movie);
  ASSERT_NE(movie.useCount, nullptr);
  int32_t* count = movie.useCount;
  EXPECT_EQ(*count, 3);  // the movie's own hold and two functions
  ReleaseMovieCode(&movie);  // the movie unloads; the data stays for the functions
  EXPECT_EQ(*count, 2);
  EXPECT_EQ(movie.data, nullptr);
  ScrubDeadStack();
  gc()->Collect();  // both functions die and free the data (ASan checks the frees)
  MovieCode alone{static_cast<uint8_t*>(MemAlloc(8)), 8, nullptr};
  ReleaseMovieCode(&alone);  // a movie no function shares frees its data at once
  EXPECT_EQ(alone.data, nullptr);
}

TEST_F(FunctionTest, TheSeventeenthWithIsDropped) {
  ScriptObject* o = NewObject();
  ScopeLink* chain = nullptr;
  for (int i = 0; i < 16; ++i) chain = Push(o, chain, 10 + i, 100);
  EXPECT_EQ(ScopeLink::Length(chain), 16);
  // Every link shares the object's one ObjectRef, which holds a count, and
  // holds a count of its own.
  EXPECT_EQ(o->refCount(), 17u);
  EXPECT_EQ(chain->objectRef(), o->GetObjectRef(rt()));
  EXPECT_EQ(PushScope(rt(), o, chain, 50, 60), chain);
  EXPECT_EQ(ScopeLink::Length(chain), 16);
  EXPECT_EQ(o->refCount(), 17u);
}

TEST_F(FunctionTest, PopToPositionLeavesWithBlocksBehindThePosition) {
  ScriptObject* global = NewObject();
  ScriptObject* outer = NewObject();
  ScriptObject* inner = NewObject();
  ScopeLink* base = Push(global, nullptr);
  ScopeLink* outerLink = Push(outer, base, 10, 90);
  ScopeLink* innerLink = Push(inner, outerLink, 20, 40);
  EXPECT_EQ(ScopeLink::PopToPosition(innerLink, 30), innerLink);
  EXPECT_EQ(ScopeLink::PopToPosition(innerLink, 50), outerLink);
  EXPECT_EQ(innerLink->rangeStart(), 0u);
  EXPECT_EQ(ScopeLink::PopToPosition(outerLink, 95), base);
  EXPECT_EQ(ScopeLink::PopToPosition(base, 1000), base);
  EXPECT_EQ(innerLink->GetObject(rt()), inner);  // a captured link still reaches its object
}

TEST_F(FunctionTest, ScopeObjectsOutOfReachAreNone) {
  ScriptObject* o = NewObject();
  static int contextA;
  static int contextB;
  o->SetSecurityContext(reinterpret_cast<SecurityContext*>(&contextA));
  ScopeLink* link = Push(o, nullptr);
  EXPECT_EQ(link->GetObject(rt()), o);
  rt().running = reinterpret_cast<SecurityContext*>(&contextB);
  rt().allowOthers = false;
  EXPECT_EQ(link->GetObject(rt()), nullptr);
  rt().running = nullptr;
}

TEST_F(FunctionTest, FunctionsHoldTheirScopeChain) {
  ScriptObject* o = NewObject();
  ScopeLink* chain = Push(o, nullptr);
  ScriptFunction* f = NewFunction();
  std::vector<uint8_t> record = ExRecord({}, 0x15, {});
  f->SetCode(rt(), 0, record.data(), 0, static_cast<uint32_t>(record.size()), nullptr, nullptr,
             chain, 1);
  EXPECT_EQ(f->scope(), chain);
  EXPECT_EQ(chain->refCount(), 1u);
  f->SetCode(rt(), 0, record.data(), 0, static_cast<uint32_t>(record.size()), nullptr, nullptr,
             nullptr, 1);
  EXPECT_EQ(chain->refCount(), 0u);
}

TEST_F(FunctionTest, ArgumentsPropertyGetsThePreparedAccessors) {
  ScriptObject* getter = Function([](TestRuntime&, ScriptObject*, const ScriptValue*, int) {
    return ScriptValue::InlineInt(1);
  });
  ScriptObject* activation = NewObject();
  EXPECT_FALSE(rt().DefineArgumentsProperty(activation));  // nothing prepared yet
  rt().SetArgumentsAccessors(ObjValue(getter), ScriptValue::Null());
  ScriptObject* second = NewObject();
  ASSERT_TRUE(rt().DefineArgumentsProperty(second));
  EXPECT_TRUE(second->FindSlotForVersion(rt(), rt().argumentsName())->HasAccessorRecord());
}

// Activations share one `arguments` record (no accessor table each) until
// one of them changes its accessors: the change reaches that one only.
TEST_F(FunctionTest, ActivationsShareTheArgumentsRecordUntilOneChangesIt) {
  auto returning = [this](int n) {
    return ObjValue(Function([n](TestRuntime&, ScriptObject*, const ScriptValue*, int) { return ScriptValue::InlineInt(n); }));
  };
  rt().SetArgumentsAccessors(returning(1), ScriptValue::Null());
  ScriptValue name = rt().argumentsName();
  auto read = [&](ScriptObject* o) {
    ScriptValue out = ScriptValue::Undefined();
    if (GetMember(rt(), o, name, &out, 0, nullptr) != 1) return -1;
    return out.IsInt() ? out.IntValue() : -2;
  };
  ScriptObject* calls[5];
  for (ScriptObject*& call : calls) {
    call = NewObject();
    ASSERT_TRUE(rt().DefineArgumentsProperty(call));
    EXPECT_EQ(call->rare().accessors, nullptr);
    EXPECT_EQ(read(call), 1);
  }
  EXPECT_EQ(calls[0]->FindAccessorRecord(rt(), name), calls[1]->FindAccessorRecord(rt(), name));
  // Other accessors on one.
  ASSERT_TRUE(calls[0]->AddGetterSetter(rt(), name, returning(2), ScriptValue::Null(), 0));
  EXPECT_EQ(read(calls[0]), 2);
  EXPECT_EQ(read(calls[1]), 1);
  // Deleted on one, then set there as a plain value.
  EXPECT_TRUE(calls[1]->DeleteProperty(rt(), name));
  EXPECT_EQ(read(calls[1]), -1);
  ASSERT_NE(calls[1]->PutProperty(rt(), name, ScriptValue::InlineInt(5), 0), nullptr);
  EXPECT_EQ(read(calls[1]), 5);
  EXPECT_EQ(read(calls[2]), 1);
  // A watcher on one: it sees the writes there, the others keep the getter.
  int watched = 0;
  ScriptObject* watcher = Function([&watched](TestRuntime&, ScriptObject*, const ScriptValue* args, int argc) {
    ++watched;
    return argc > 2 ? args[2] : ScriptValue::Undefined();
  });
  ASSERT_TRUE(calls[2]->Watch(rt(), name, ObjValue(watcher), ScriptValue::Undefined(), false));
  ASSERT_NE(calls[2]->PutProperty(rt(), name, ScriptValue::InlineInt(7), 0), nullptr);
  EXPECT_EQ(watched, 1);
  EXPECT_EQ(read(calls[2]), 1);  // its getter still answers
  ASSERT_NE(calls[3]->PutProperty(rt(), name, ScriptValue::InlineInt(7), 0), nullptr);
  EXPECT_EQ(watched, 1);
  // Made hidden below version 8 and written by an older movie: that one
  // loses its accessors, the rest keep them.
  PropEntry* entry = calls[3]->FindSlotForVersion(rt(), name);
  ASSERT_NE(entry, nullptr);
  ASSERT_TRUE(entry->SetAttributes(rt().collector(), calls[3]->entries(), entry->GetAttributes() | kAttrHiddenBelow8));
  rt().setCurrentVersion(7);
  ASSERT_NE(calls[3]->PutProperty(rt(), name, ScriptValue::InlineInt(9), 0), nullptr);
  EXPECT_EQ(read(calls[3]), 9);
  EXPECT_EQ(read(calls[4]), 1);
  rt().setCurrentVersion(8);
  ScriptObject* later = NewObject();
  ASSERT_TRUE(rt().DefineArgumentsProperty(later));
  EXPECT_EQ(read(later), 1);
}

}  // namespace
}  // namespace vxm::test

#include "core/script/value_array.h"

namespace vxm::test {
namespace {

using ValueArrayTest = ScriptTest;

TEST_F(ValueArrayTest, NewArraysHoldUndefined) {
  ScriptValue* values = NewValueArray(rt(), 5);
  ASSERT_NE(values, nullptr);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(values[i].IsUndefined());
}

TEST_F(ValueArrayTest, ConstantPoolNamesAreInternedWithinTheBlock) {
  const uint8_t pool[] = {3, 0, 'x', 0, 'L', 'e', 'n', 0, 'c', 'u', 't'};
  uint32_t count = 0;
  ScriptValue* names = ReadConstantPool(rt(), pool, sizeof(pool), 8, &count);
  ASSERT_NE(names, nullptr);
  pins_[210] = ScriptValue::Tagged(names, kTagInt);  // keeps the array for the checks
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(names[0].word, Name("x").word);
  EXPECT_EQ(names[1].word, Name("Len").word);
  EXPECT_TRUE(names[2].IsUndefined());  // runs past the end of the block
  EXPECT_EQ(ReadConstantPool(rt(), pool, 1, 8, &count), nullptr);
  EXPECT_EQ(count, 0u);
  const uint8_t empty[] = {0, 0};
  EXPECT_EQ(ReadConstantPool(rt(), empty, 2, 8, &count), nullptr);
}

}  // namespace
}  // namespace vxm::test
