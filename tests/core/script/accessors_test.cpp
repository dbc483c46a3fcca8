/*
 * Exercises script properties that run code when they are read or written: getter and setter
 * pairs, watchers, native accessors, and the rarely used fields and interface lists of an object.
 * The tests build objects and lambda-backed functions on the test runtime, write through Put, and
 * check both the stored words and the side effects that the lambdas leave in captured locals. Get
 * shows the stored value without running a getter, while Read goes through GetMember and does run
 * it. Version-dependent cases set the movie version before they create their objects.
 */
#include <string>
#include <vector>

#include "core/script/accessors.h"
#include "core/script/member_lookup.h"
#include "script_test_runtime.h"

namespace vxm::test {
namespace {

class AccessorTest : public ScriptTest {
 protected:
  // Current and target version move together, so a test never runs under one version's rules for
  // names and another's for execution.
  void SetVersion(int v) {
    rt().setCurrentVersion(v);
    rt().setTargetVersion(v);
  }
  // The value a script reads: through getters.
  ScriptValue Read(ScriptObject* o, const char* name) {
    // The out value is preset, so a GetMember that stored nothing yields this fixed word instead
    // of an uninitialised one.
    ScriptValue v = ScriptValue::FromWord(0xDEAD0);
    GetMember(rt(), o, Name(name), &v, 0, nullptr);
    return v;
  }
  // A watcher that returns its argument i (1 old, 2 new, 3 data), counting calls.
  ScriptObject* ReturnsArgument(int i, int* calls) {
    // The lambda holds the raw counter pointer, so the counter must outlive the last call. The
    // index is not checked against the argument count.
    return Function([i, calls](TestRuntime&, ScriptObject*, const ScriptValue* args, int) {
      ++*calls;
      return args[i];
    });
  }
};

TEST_F(AccessorTest, RareFieldsAreCopiedOnWrite) {
  ScriptObject* a = NewObject();
  ScriptObject* b = NewObject();
  a->SetSerial(-1);
  EXPECT_FALSE(a->HasPrivateRareFields());  // same value: still shared
  a->SetSerial(5);
  EXPECT_TRUE(a->HasPrivateRareFields());
  EXPECT_EQ(a->rare().serial, 5);
  // Checked after the write to a: if the 5 had gone into the shared record, b would read 5 here as
  // well.
  EXPECT_EQ(b->rare().serial, -1);
  EXPECT_FALSE(b->HasPrivateRareFields());
  a->SetClassName("Point");
  EXPECT_STREQ(a->rare().className, "Point");
  a->SetClassName("Point3");
  EXPECT_STREQ(a->rare().className, "Point3");
  // The address of the local only serves as some non-null pointer; on a plain object the call must
  // change nothing, not even make the record private.
  b->SetSoundRef(&b);  // only Sound objects keep a sound record
  EXPECT_FALSE(b->HasPrivateRareFields());
}

TEST_F(AccessorTest, InterfacesAreCountedAndSetOnce) {
  ScriptObject* o = NewObject();
  ScriptObject* i1 = NewObject();
  ScriptObject* i2 = NewObject();
  // The middle item is a number on purpose. It keeps its position and counts towards the length of
  // 3, but reading it gives null, so the object after it stays at index 2.
  ScriptValue list[3] = {ObjValue(i1), Int(4), ObjValue(i2)};
  o->SetInterfaces(list, 3);
  EXPECT_EQ(o->GetInterfaceCount(), 3u);
  EXPECT_EQ(o->GetInterface(0), i1);
  EXPECT_EQ(o->GetInterface(1), nullptr);
  EXPECT_EQ(o->GetInterface(2), i2);
  // An index equal to the count answers null as well, so a caller can't tell it from a non-object
  // item without asking for the count.
  EXPECT_EQ(o->GetInterface(3), nullptr);
  EXPECT_EQ(i1->refCount(), 1u);
  // A second, shorter list is ignored: the count stays 3 instead of dropping to 1.
  o->SetInterfaces(list, 1);
  EXPECT_EQ(o->GetInterfaceCount(), 3u);
}

TEST_F(AccessorTest, AddPropertyNeedsAGetterFunctionAndANullOrFunctionSetter) {
  ScriptObject* o = NewObject();
  ScriptObject* getter = Function([](TestRuntime&, ScriptObject*, const ScriptValue*, int) {
    return ScriptValue::InlineInt(1);
  });
  EXPECT_TRUE(o->AddGetterSetter(rt(), Name("p"), ObjValue(getter), ScriptValue::Null(), 0));
  // This differs from the accepted call only in its setter: null means no setter, but a number is
  // refused.
  EXPECT_FALSE(o->AddGetterSetter(rt(), Name("q"), ObjValue(getter), Int(3), 0));
  EXPECT_FALSE(o->AddGetterSetter(rt(), Name("r"), Int(3), ScriptValue::Null(), 0));
  // Being an object is not enough for a getter; it has to be a function.
  EXPECT_FALSE(o->AddGetterSetter(rt(), Name("s"), ObjValue(NewObject()), ScriptValue::Null(), 0));
  PropEntry* e = o->FindSlotForVersion(rt(), Name("p"));
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->HasAccessorRecord());
  EXPECT_TRUE(e->HasAttr(kAttrAddProperty));
  EXPECT_TRUE(o->flags() & kObjectHasAccessors);
  // A refused call must leave nothing behind, not even an empty property under the name.
  EXPECT_FALSE(Has(o, "q"));
}

TEST_F(AccessorTest, InheritedSetterTakesTheWriteWithoutAnOwnProperty) {
  ScriptObject* proto = NewObject();
  std::vector<int32_t> seen;
  ScriptObject* setter = Function([&seen](TestRuntime&, ScriptObject*, const ScriptValue* args, int) {
    seen.push_back(args[0].IntValue());
    return ScriptValue::Undefined();
  });
  ScriptObject* getter = Function([](TestRuntime&, ScriptObject*, const ScriptValue*, int) {
    return ScriptValue::Undefined();
  });
  ASSERT_TRUE(proto->AddGetterSetter(rt(), Name("size"), ObjValue(getter), ObjValue(setter), 0));
  ScriptObject* o = NewObject();
  o->SetProto(rt(), ObjValue(proto), 0);
  // Put answers an entry even though the inherited setter took the write and o gained no property
  // of its own.
  ASSERT_NE(Put(o, "size", Int(9)), nullptr);
  EXPECT_EQ(seen, std::vector<int32_t>{9});
  EXPECT_FALSE(o->FindSlotCached(Name("size")));
  EXPECT_EQ(Names(o), "__proto__");
  // A getter that became undefined: the write makes an own property.
  AccessorRecord* record = proto->FindAccessorRecord(rt(), Name("size"));
  ASSERT_NE(record, nullptr);
  // Only the getter is cleared; the setter stays in the record. The next write must still bypass
  // it, which is why seen keeps its single element.
  record->Store(gc(), &record->getter, ScriptValue::Undefined());
  ASSERT_NE(Put(o, "size", Int(10)), nullptr);
  EXPECT_EQ(Get(o, "size").word, Int(10).word);
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(AccessorTest, SetterThatAddsPropertiesWhileItRunsStoresIntoTheMovedEntry) {
  ScriptObject* o = NewObject();
  ScriptObject* setter = Function([this, o](TestRuntime&, ScriptObject*, const ScriptValue*, int) {
    char name[16];
    // Forty additions are enough to move the entry array while the outer write to the same object
    // is still in progress.
    for (int i = 0; i < 40; ++i) {
      snprintf(name, sizeof(name), "extra%d", i);
      Put(o, name, Int(i));
    }
    return ScriptValue::Undefined();
  });
  ScriptObject* getter = Function([](TestRuntime&, ScriptObject*, const ScriptValue*, int) {
    return ScriptValue::Undefined();
  });
  ASSERT_TRUE(o->AddGetterSetter(rt(), Name("grow"), ObjValue(getter), ObjValue(setter), 0));
  PropEntry* before = o->entries();
  // The entry returned must lie in the new array. One remembered from before the setter ran would
  // point into the old block, which the Owns check would reveal.
  PropEntry* e = Put(o, "grow", Int(77));
  ASSERT_NE(e, nullptr);
  EXPECT_NE(o->entries(), before);  // the array moved during the call
  EXPECT_TRUE(o->Owns(e));
  EXPECT_EQ(e->GetName().word, Name("grow").word);
  // The getter returns undefined, so 77 is the stored value and not the getter's result.
  EXPECT_EQ(Get(o, "grow").word, Int(77).word);
  EXPECT_EQ(Get(o, "extra39").word, Int(39).word);
  // The 40 extras plus the accessor property itself.
  EXPECT_EQ(o->count(), 41u);
}

TEST_F(AccessorTest, WatcherResultIsWhatGetsStored) {
  ScriptObject* o = NewObject();
  int calls = 0;
  ASSERT_TRUE(o->Watch(rt(), Name("w"), ObjValue(ReturnsArgument(2, &calls)), Str("data"), false));
  Put(o, "w", Int(5));
  EXPECT_EQ(Get(o, "w").word, Int(5).word);
  // Watching the same name again replaces the first watcher. Both lambdas share the counter, so
  // two writes give 2; if both watchers were kept, the second write would bring it to 3.
  ASSERT_TRUE(o->Watch(rt(), Name("w"), ObjValue(Function([&calls](TestRuntime&, ScriptObject*,
                                                               const ScriptValue*, int) {
                                  ++calls;
                                  return ScriptValue::Undefined();
                                })),
                       ScriptValue::Undefined(), false));
  Put(o, "w", Int(6));
  EXPECT_TRUE(Get(o, "w").IsUndefined());
  EXPECT_EQ(calls, 2);
}

TEST_F(AccessorTest, WatcherSeesNameOldNewAndData) {
  ScriptObject* proto = NewObject();
  Put(proto, "inh", Int(41));
  ScriptObject* o = NewObject();
  o->SetProto(rt(), ObjValue(proto), 0);
  std::vector<ScriptValue> args;
  ScriptObject* watcher = Function([&args](TestRuntime&, ScriptObject*, const ScriptValue* a, int n) {
    // Copies the argument words so that they can be checked after Put has returned; each call
    // overwrites the previous set.
    args.assign(a, a + n);
    return a[2];
  });
  ASSERT_TRUE(o->Watch(rt(), Name("inh"), ObjValue(watcher), Int(3), false));
  Put(o, "inh", Int(42));  // created now: the old value is the inherited one
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(args[0].word, Name("inh").word);
  EXPECT_EQ(args[1].word, Int(41).word);
  EXPECT_EQ(args[2].word, Int(42).word);
  EXPECT_EQ(args[3].word, Int(3).word);
  ASSERT_TRUE(o->Watch(rt(), Name("fresh"), ObjValue(watcher), Int(0), false));
  Put(o, "fresh", Int(1));
  // No object on the prototype chain has this name, so there is no old value to report.
  EXPECT_TRUE(args[1].IsUndefined());
}

TEST_F(AccessorTest, WatcherIsNotReenteredBelowVersion7AndNestsAtMost65FromIt) {
  for (int version : {6, 7}) {
    SetVersion(version);
    ScriptObject* o = NewObject();
    int calls = 0;
    ScriptObject* watcher = Function([this, o, &calls](TestRuntime&, ScriptObject*,
                                                       const ScriptValue* a, int) {
      ++calls;
      // The bound of 200 is a backstop: without a nesting limit in the runtime the recursion would
      // still end, with calls at 200, and the expectation would fail cleanly.
      if (calls < 200) Put(o, "re", Int(calls));  // writes the watched property again
      return a[2];
    });
    ASSERT_TRUE(o->Watch(rt(), Name("re"), ObjValue(watcher), ScriptValue::Undefined(), false));
    Put(o, "re", Int(0));
    // The count includes the outermost call. In version 6 the write made inside the watcher is
    // stored without calling it again, giving 1; in version 7 the outer call and 64 nested ones
    // give 65.
    EXPECT_EQ(calls, version < 7 ? 1 : 65) << version;
  }
}

TEST_F(AccessorTest, UnwatchKeepsARecordThatHasAGetter) {
  ScriptObject* o = NewObject();
  int calls = 0;
  ScriptObject* watcher = ReturnsArgument(2, &calls);
  // The getter shares the counter with the watcher, so a count of 1 after the write also shows
  // that writing did not run the getter.
  ScriptObject* getter = ReturnsArgument(0, &calls);
  ASSERT_TRUE(o->AddGetterSetter(rt(), Name("g"), ObjValue(getter), ScriptValue::Null(), 0));
  ASSERT_TRUE(o->Watch(rt(), Name("g"), ObjValue(watcher), ScriptValue::Undefined(), false));
  EXPECT_FALSE(o->Unwatch(rt(), Name("g")));
  Put(o, "g", Int(1));
  EXPECT_EQ(calls, 1);  // the watcher still runs
  ASSERT_TRUE(o->Watch(rt(), Name("plain"), ObjValue(watcher), ScriptValue::Undefined(), false));
  Put(o, "plain", Int(1));
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(o->Unwatch(rt(), Name("plain")));
  // Nothing but the watcher needed this record, so after Unwatch the entry is an ordinary property
  // again.
  EXPECT_FALSE(o->FindSlotForVersion(rt(), Name("plain"))->HasAccessorRecord());
  Put(o, "plain", Int(2));
  EXPECT_EQ(calls, 2);
}

TEST_F(AccessorTest, NativeAccessorsAreFunctionObjects) {
  ScriptObject* o = NewObject();
  NativeDispatcher dispatch = [](NativeCall*) {};
  // Both accessors share one dispatcher; the numbers 3 and 4 end up as the native data of the
  // getter and the setter and tell the two apart.
  ASSERT_TRUE(o->AddNativeAccessor(rt(), Name("nat"), dispatch, 3, 4, kAttrDontEnum));
  AccessorRecord* record = o->FindAccessorRecord(rt(), Name("nat"));
  ASSERT_NE(record, nullptr);
  ASSERT_TRUE(record->getter.IsObject());
  EXPECT_TRUE(record->getter.Object()->IsFunction());
  EXPECT_EQ(record->getter.Object()->rare().nativeData, 3u);
  EXPECT_EQ(record->setter.Object()->rare().nativeData, 4u);
  EXPECT_TRUE(o->FindSlotForVersion(rt(), Name("nat"))->HasAttr(kAttrDontEnum));
}

TEST_F(AccessorTest, DeletingRemovesGettersButKeepsWatchers) {
  ScriptObject* o = NewObject();
  int calls = 0;
  ScriptObject* f = ReturnsArgument(2, &calls);
  ASSERT_TRUE(o->AddGetterSetter(rt(), Name("d"), ObjValue(f), ScriptValue::Null(), 0));
  EXPECT_TRUE(o->DeleteProperty(rt(), Name("d")));
  EXPECT_EQ(o->FindAccessorRecord(rt(), Name("d")), nullptr);
  ASSERT_TRUE(o->Watch(rt(), Name("e"), ObjValue(f), ScriptValue::Undefined(), false));
  Put(o, "e", Int(1));
  EXPECT_TRUE(o->DeleteProperty(rt(), Name("e")));
  // The property is gone but the watcher's record stays behind, ready for a later property of the
  // same name.
  EXPECT_NE(o->FindAccessorRecord(rt(), Name("e")), nullptr);
  Put(o, "e", Int(2));  // the watcher applies again to the new property
  EXPECT_EQ(calls, 2);
}

// An object's getters and watchers live in a table that starts small and
// grows: every record stays found by its name (and by its other casing
// below version 7) across the growth, after removals and after re-adding.
TEST_F(AccessorTest, ManyGettersAndWatchersOnOneObjectStayFoundAsTheTableGrows) {
  // Each case is a version and a number of getters; the watcher adds one more record to the same
  // object.
  struct Case {
    int version;
    int count;
  };
  for (const Case& c : {Case{8, 1}, Case{8, 2}, Case{8, 3}, Case{8, 4}, Case{8, 9}, Case{8, 40}, Case{6, 2},
                        Case{6, 17}}) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << ", " << c.count << " getters");
    SetVersion(c.version);
    ScriptObject* o = NewObject();
    std::vector<std::string> names;
    for (int i = 0; i < c.count; ++i) {
      names.push_back("g" + std::to_string(i));
      ScriptObject* getter = Function([i](TestRuntime&, ScriptObject*, const ScriptValue*, int) {
        return ScriptValue::InlineInt(100 + i);
      });
      ASSERT_TRUE(o->AddGetterSetter(rt(), Name(names.back().c_str()), ObjValue(getter), ScriptValue::Null(), 0));
    }
    int watched = 0;
    ScriptObject* watcher = ReturnsArgument(2, &watched);
    ASSERT_TRUE(o->Watch(rt(), Name("w"), ObjValue(watcher), ScriptValue::Undefined(), c.version >= 7));
    for (int i = 0; i < c.count; ++i) EXPECT_EQ(Read(o, names[i].c_str()).word, Int(100 + i).word) << names[i];
    if (c.version < 7) {
      // Below version 7 another casing must reach the same record, so the lookup has to agree on
      // both spellings.
      EXPECT_EQ(Read(o, "G0").word, Int(100).word);
    }
    Put(o, "w", Int(7));
    EXPECT_EQ(watched, 1);
    // Every other getter deleted; the rest and the watcher keep working.
    for (int i = 0; i < c.count; i += 2) EXPECT_TRUE(o->DeleteProperty(rt(), Name(names[i].c_str())));
    // With 4 getters, g0 and g2 are gone while g1 and g3 must still read 101 and 103: a removal
    // may not cut off records that are found after it.
    for (int i = 0; i < c.count; ++i) {
      if (i % 2 == 0) {
        EXPECT_EQ(o->FindAccessorRecord(rt(), Name(names[i].c_str())), nullptr) << names[i];
      } else {
        EXPECT_EQ(Read(o, names[i].c_str()).word, Int(100 + i).word) << names[i];
      }
    }
    ScriptObject* again = Function([](TestRuntime&, ScriptObject*, const ScriptValue*, int) {
      return ScriptValue::InlineInt(-1);
    });
    ASSERT_TRUE(o->AddGetterSetter(rt(), Name("g0"), ObjValue(again), ScriptValue::Null(), 0));
    // The name was deleted above, so reading -1 shows the new getter is found and not the old one,
    // which returned 100.
    EXPECT_EQ(Read(o, "g0").word, Int(-1).word);
    Put(o, "w", Int(8));
    EXPECT_EQ(watched, 2);
    EXPECT_EQ(Get(o, "w").word, Int(8).word);
  }
}

}  // namespace
}  // namespace vxm::test
