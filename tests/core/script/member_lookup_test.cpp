/*
 * Reads named members off small object graphs and checks what the lookup finds, which object it
 * reports and which `this` a getter receives. The tests link objects into prototype or super
 * chains, choose a version through the fixture, then read through Member, which turns a lookup
 * that writes nothing into a recognisable word. The version lives in shared runtime state that is
 * consulted at lookup time, so it has to be set before the read it governs. The same object is
 * often read under two versions to show that the rule, not the data, changed.
 */
#include "core/script/member_lookup.h"

#include <gtest/gtest.h>

#include "core/script/accessors.h"
#include "core/script/prop_entry.h"
#include "script_test_runtime.h"

namespace vxm::test {
namespace {

class MemberLookupTest : public ScriptTest {
 protected:
  // Moves the target, current and running versions together so that a lookup never sees a mixture.
  // It also clears old movie mode, so a test that wants that mode has to set it after this call.
  void Version(int v) {
    rt().setTargetVersion(v);
    rt().setCurrentVersion(v);
    rt().runningVersion = v;
    rt().oldMovieMode = false;
  }
  // Returns void because ASSERT_TRUE leaves the function on failure; that ends this helper, while
  // the calling test goes on.
  void Link(ScriptObject* child, ScriptObject* proto) {
    ASSERT_TRUE(child->SetProto(rt(), ObjValue(proto), 0));
  }
  // The member through the twin of the target's case flag; 0xDEAD0 when absent.
  ScriptValue Member(ScriptObject* o, const char* name, int flags = 0,
                     ScriptObject** holder = nullptr) {
    // The lookup's return value is dropped, so absence shows only by this word staying in place. A
    // refused access overwrites it with undefined and therefore looks different from a plain miss.
    ScriptValue out = ScriptValue::FromWord(0xDEAD0);
    GetMemberByCName(rt(), o, name, &out, flags, holder);
    return out;
  }
  ScriptObject* ReturningFunction(ScriptValue v, ScriptObject** seenThis = nullptr,
                                  ScriptValue* seenArg = nullptr) {
    // The lambda copies the two pointers, so the variables they point to must outlive the last
    // call of the function. The argc test matters when it serves as a getter and there may be no
    // args[0] to read.
    return Function([=](TestRuntime&, ScriptObject* self, const ScriptValue* args, int argc) {
      if (seenThis != nullptr) *seenThis = self;
      if (seenArg != nullptr && argc > 0) *seenArg = args[0];
      return v;
    });
  }
};

TEST_F(MemberLookupTest, WalksPrototypesAndReportsTheHolderFromVersion7) {
  ScriptObject* base = NewObject();
  ScriptObject* middle = NewObject();
  ScriptObject* object = NewObject();
  Link(middle, base);
  Link(object, middle);
  Put(base, "m", Int(3));
  Version(7);
  ScriptObject* holder = nullptr;
  EXPECT_EQ(Member(object, "m", 0, &holder).IntValue(), 3);
  // The chain is object, middle, base. The holder is the object whose prototype owns m, hence
  // middle and not base.
  EXPECT_EQ(holder, middle);
  Version(6);
  // Reset first, or the pointer left from the version 7 read would hide that version 6 reports
  // nothing.
  holder = nullptr;
  EXPECT_EQ(Member(object, "m", 0, &holder).IntValue(), 3);
  EXPECT_EQ(holder, nullptr);
  EXPECT_EQ(Member(object, "absent").word, 0xDEAD0u);
}

TEST_F(MemberLookupTest, CaseRulesFollowTheTarget) {
  ScriptObject* o = NewObject();
  Put(o, "Width", Int(1));
  Version(6);
  EXPECT_EQ(Member(o, "width").IntValue(), 1);
  Version(7);
  EXPECT_EQ(Member(o, "width").word, 0xDEAD0u);
  EXPECT_EQ(Member(o, "Width").IntValue(), 1);
}

TEST_F(MemberLookupTest, AttributesHideByVersion) {
  struct Case {
    uint32_t attribute;
    bool seen[4];  // versions 5, 6, 7, 8
  };
  // The first three attributes become visible at the version they name and stay so. The last is no
  // threshold: it hides the entry at version 6 and shows it at 5, 7 and 8.
  const Case cases[] = {
      {kAttrHiddenBelow6, {false, true, true, true}},
      {kAttrHiddenBelow7, {false, false, true, true}},
      {kAttrHiddenBelow8, {false, false, false, true}},
      {kAttrHiddenUntilStored, {true, false, true, true}},
  };
  for (const Case& c : cases) {
    // A fresh object for each attribute keeps the bits of earlier rows out of the result.
    ScriptObject* o = NewObject();
    PropEntry* entry = Put(o, "p", Int(1));
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->SetAttributes(gc(), o->entries(), c.attribute));
    for (int v = 5; v <= 8; ++v) {
      Version(v);
      // Versions 5 to 8 map to indices 0 to 3: kAttrHiddenBelow7 at version 6 reads seen[1], which
      // is false.
      bool found = Member(o, "p").word != 0xDEAD0u;
      EXPECT_EQ(found, c.seen[v - 5]) << "attribute " << c.attribute << " version " << v;
    }
  }
}

TEST_F(MemberLookupTest, SuperObjectsStartOnePrototypeFurtherPerLink) {
  ScriptObject* grand = NewObject();
  ScriptObject* parent = NewObject();
  ScriptObject* self = NewObject();
  Link(parent, grand);
  Link(self, parent);
  // self is an instance, parent its class prototype, grand the superclass's.
  Put(self, "f", Int(1));
  // A different f at each level means the number read back tells where the search began.
  Put(parent, "f", Int(2));
  Put(grand, "f", Int(3));
  Version(6);
  ScriptObject* super1 = NewObject();
  super1->SetSuperLink(ObjValue(self));
  // One link passes over self (1) and its prototype parent (2), so the search begins at grand and
  // gives 3.
  EXPECT_EQ(Member(super1, "f").IntValue(), 3);
  ScriptObject* super2 = NewObject();
  super2->SetSuperLink(ObjValue(super1));
  EXPECT_EQ(Member(super2, "f").word, 0xDEAD0u);  // ran out of prototypes
  // A getter found through a super object runs with the real object as this.
  ScriptObject* seen = nullptr;
  ScriptObject* getter = ReturningFunction(Int(8), &seen);
  ASSERT_TRUE(grand->AddGetterSetter(rt(), Name("g"), ObjValue(getter), ScriptValue::Null(), 0));
  EXPECT_EQ(Member(super1, "g").IntValue(), 8);
  EXPECT_EQ(seen, self);
}

TEST_F(MemberLookupTest, GettersRunWithTheRealThisAndGuardRecursion) {
  Version(7);
  ScriptObject* proto = NewObject();
  ScriptObject* object = NewObject();
  Link(object, proto);
  ScriptObject* seen = nullptr;
  ScriptObject* getter = ReturningFunction(Int(11), &seen);
  ASSERT_TRUE(proto->AddGetterSetter(rt(), Name("g"), ObjValue(getter), ScriptValue::Null(), 0));
  EXPECT_EQ(Member(object, "g").IntValue(), 11);
  EXPECT_EQ(seen, object);

  // A getter that reads itself: from version 7 nesting stops at 64 levels;
  // below 7 the busy flag stops the first re-entry.
  for (int version : {6, 7}) {
    Version(version);
    ScriptObject* loop = NewObject();
    int calls = 0;
    ScriptObject* self = Function([&](TestRuntime& r, ScriptObject* t, const ScriptValue*, int) {
      ++calls;
      ScriptValue inner = ScriptValue::Undefined();
      // Reads x on its own `this`, which leads straight back into this getter unless the lookup
      // stops it.
      GetMemberByCName(r, t, "x", &inner, 0, nullptr);
      return inner;
    });
    ASSERT_TRUE(loop->AddGetterSetter(rt(), Name("x"), ObjValue(self), ScriptValue::Null(), 0));
    Member(loop, "x");
    // The call made by the outer read is added to the nested ones, hence the plus one. At version
    // 6 the inner read runs no getter and the count stays at 1.
    EXPECT_EQ(calls, version >= 7 ? kMaxGetterNesting + 1 : 1) << version;
  }
}

TEST_F(MemberLookupTest, ResolveAnswersMissingNamesWhenAsked) {
  Version(6);
  ScriptObject* proto = NewObject();
  ScriptObject* object = NewObject();
  Link(object, proto);
  ScriptValue arg = ScriptValue::Undefined();
  ScriptObject* seen = nullptr;
  Put(proto, "__resolve", ObjValue(ReturningFunction(Int(99), &seen, &arg)));
  // Without kLookupResolve the fallback stays out of play, although __resolve is reachable through
  // proto.
  EXPECT_EQ(Member(object, "missing").word, 0xDEAD0u);
  EXPECT_EQ(Member(object, "missing", kLookupResolve).IntValue(), 99);
  EXPECT_EQ(seen, object);
  ASSERT_TRUE(arg.IsStringOrName());
  // Comparing words shows that __resolve receives the interned name itself, not merely a string
  // with equal text.
  EXPECT_EQ(arg.word, rt().InternNarrow("missing", 6).word);
}

TEST_F(MemberLookupTest, CyclicPrototypesAbortInsteadOfHanging) {
  Version(6);
  ScriptObject* a = NewObject();
  ScriptObject* b = NewObject();
  Link(a, b);
  // SetProto accepts the link that closes the ring, so the walk has to end itself; it does so by
  // raising abortFlag.
  Link(b, a);
  EXPECT_EQ(Member(a, "nothing").word, 0xDEAD0u);
  EXPECT_TRUE(rt().abortFlag);
}

TEST_F(MemberLookupTest, ProtoNameYieldsThePrototypeFromVersion6) {
  ScriptObject* proto = NewObject();
  ScriptObject* object = NewObject();
  Link(object, proto);
  Version(6);
  ScriptValue v = Member(object, "__proto__");
  ASSERT_TRUE(v.IsObject());
  EXPECT_EQ(v.Object(), proto);
}

// An object answers "no prototype" and "no __resolve" at once until such a
// name is added: a name in any case the version's rules match must count.
TEST_F(MemberLookupTest, PrototypeAndResolveNamesCountInEveryCaseTheRulesMatch) {
  struct Case {
    int version;
    const char* protoName;
    const char* resolveName;
    bool found;
  };
  const Case cases[] = {
      {6, "__proto__", "__resolve", true},
      {6, "__PROTO__", "__Resolve", true},
      {7, "__proto__", "__resolve", true},
      {7, "__Proto__", "__RESOLVE", false},
  };
  for (const Case& c : cases) {
    Version(c.version);
    ScriptObject* proto = NewObject();
    Put(proto, "inherited", Int(4));
    ScriptObject* object = NewObject();
    // Gives the object an entry of its own, so the early misses below are not answers about an
    // empty object.
    Put(object, "own", Int(1));
    // Asked before the names exist, and again after they were added.
    EXPECT_EQ(Member(object, "inherited").word, 0xDEAD0u) << c.protoName;
    EXPECT_EQ(Member(object, "missing", kLookupResolve).word, 0xDEAD0u) << c.resolveName;
    Put(object, c.protoName, ObjValue(proto));
    Put(object, c.resolveName, ObjValue(ReturningFunction(Int(99))));
    ScriptValue inherited = Member(object, "inherited");
    ScriptValue missing = Member(object, "missing", kLookupResolve);
    // At version 7 a name in another case is an ordinary member: it neither links a prototype nor
    // answers for missing names.
    if (c.found) {
      EXPECT_EQ(inherited.IntValue(), 4) << c.protoName;
      EXPECT_EQ(missing.IntValue(), 99) << c.resolveName;
    } else {
      EXPECT_EQ(inherited.word, 0xDEAD0u) << c.protoName;
      EXPECT_EQ(missing.word, 0xDEAD0u) << c.resolveName;
    }
  }
}

TEST_F(MemberLookupTest, RefusedAccessMakesObjectsLookEmpty) {
  Version(6);
  ScriptObject* o = NewObject();
  Put(o, "p", Int(1));
  // A made-up address that differs from the object's own context. Nothing is stored there, so code
  // reached from this test must not dereference it.
  static SecurityContext* const kOther = reinterpret_cast<SecurityContext*>(0x1000);
  rt().running = kOther;
  rt().allowOthers = false;
  // Starts at 5 to show that a refusal writes undefined and returns 0.
  ScriptValue out = Int(5);
  EXPECT_EQ(GetMemberByCName(rt(), o, "p", &out, 0, nullptr), 0);
  EXPECT_TRUE(out.IsUndefined());
  rt().allowOthers = true;
  EXPECT_EQ(Member(o, "p").IntValue(), 1);
  rt().running = nullptr;
}

TEST_F(MemberLookupTest, OldMovieModeStopsAtTheObject) {
  ScriptObject* proto = NewObject();
  ScriptObject* object = NewObject();
  Link(object, proto);
  Put(proto, "inherited", Int(4));
  Version(4);
  // Has to follow Version(4), which clears the mode.
  rt().oldMovieMode = true;
  EXPECT_EQ(Member(object, "inherited").word, 0xDEAD0u);
  // The version is still 4 here, so the mode alone decides whether the prototype is searched.
  rt().oldMovieMode = false;
  EXPECT_EQ(Member(object, "inherited").IntValue(), 4);
}

}  // namespace
}  // namespace vxm::test
