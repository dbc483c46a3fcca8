// The binding natives: XSnative/XSconstructor, XSSetNative and its
// accessor form, XSSetPropFlags; CreateNativeFunction.
#include <string>
#include <vector>

#include "builtins/language/native_dispatchers.h"
#include "builtins/language/native_table.h"
#include "core/script/accessors.h"
#include "player/interpreter/global_object.h"
#include "library_fixture.h"
#include "native_call_helper.h"

namespace vxm::test {
namespace {

// The tests call the natives directly with hand-built arguments and then read the target object's
// own property entries. SetUp asks for the global object first, and a null there stops the test
// before its body runs. Small makers wrap numbers and objects as script values, while IsNative
// decides whether a value is a function bound to one table and index. Targets are fresh objects,
// so their property count tells exactly what a call added.
class BindingNativesTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    ASSERT_NE(Global(), nullptr);
  }
  ScriptValue Int(int32_t n) { return ScriptValue::InlineInt(n); }
  ScriptValue Number(double d) {
    ScriptValue v;
    v.SetNumber(p(), d);
    return v;
  }
  ScriptValue Object(ScriptObject* o) { return ScriptValue::Tagged(o, kTagObject); }
  // The checks run left to right, so the rare data is read only once the value is known to be a
  // function. The dispatcher pointer stands for the table and nativeData for the index within it.
  static bool IsNative(ScriptValue v, uint32_t table, uint32_t index) {
    return v.IsObject() && v.Object()->IsFunction() && v.Object()->rare().dispatcher == FindNativeDispatcher(table) &&
           v.Object()->rare().nativeData == index;
  }
};

// One call and the whole outcome it must have: the property count is compared too, so an expected
// list may not leave a bound name out.
struct MethodCase {
  const char* names;
  uint32_t table;
  int32_t first;  // -1: no fourth argument
  std::vector<std::tuple<std::string, uint32_t, uint32_t>> expected;  // name, index, attributes
};

TEST_F(BindingNativesTest, SetNativeBindsConsecutiveIndicesWithVersionPrefixes) {
  // Items take consecutive indices from the first one. In the second row that is 5, so watch,
  // seven and eight get 5, 6 and 7, and their leading digit is cut off and becomes an attribute. A
  // leading 9 is no version prefix: it stays in the name "9nine", which takes index 8 with no
  // attributes.
  const MethodCase cases[] = {
      {"valueOf,toString", 106, -1, {{"valueOf", 0, 0}, {"toString", 1, 0}}},
      {"6watch,7seven,8eight,9nine", 101, 5,
       {{"watch", 5, kAttrHiddenBelow6}, {"seven", 6, kAttrHiddenBelow7}, {"eight", 7, kAttrHiddenBelow8},
        {"9nine", 8, 0}}},
      // The empty item after the trailing comma takes index 5; a space stays.
      {"a,b,", 106, 3, {{"a", 3, 0}, {"b", 4, 0}}},
      {" spaced,,after", 106, 0, {{" spaced", 0, 0}, {"after", 2, 0}}},
  };
  for (const MethodCase& c : cases) {
    SCOPED_TRACE(c.names);
    ScriptObject* target = NewScriptObject(p(), 4);
    ASSERT_NE(target, nullptr);
    // Without the fourth argument the numbering starts at 0, as the first row expects.
    if (c.first < 0) {
      CallNative(p(), &XSSetNative, 0, {Object(target), Int(static_cast<int32_t>(c.table)), Text(c.names)});
    } else {
      CallNative(p(), &XSSetNative, 0,
                 {Object(target), Int(static_cast<int32_t>(c.table)), Text(c.names), Int(c.first)});
    }
    // An empty item uses up an index but adds no property: " spaced,,after" gives two properties,
    // with indices 0 and 2.
    EXPECT_EQ(target->count(), c.expected.size());
    for (const auto& [name, index, attributes] : c.expected) {
      SCOPED_TRACE(name);
      PropEntry* e = Own(target, name);
      ASSERT_NE(e, nullptr);
      EXPECT_TRUE(IsNative(e->value, c.table, index));
      EXPECT_EQ(e->GetAttributes(), attributes);
    }
  }
}

TEST_F(BindingNativesTest, AccessorFormMakesGetterAndSetterPairs) {
  ScriptObject* target = NewScriptObject(p(), 4);
  // Index 1 selects the accessor form. Each name then uses two indices, the getter's and the
  // setter's right after it, so a list starting at 401 puts a at 401/402, b at 403/404 and c at
  // 405/406.
  CallNative(p(), &XSSetNative, 1, {Object(target), Int(900), Text("tabIndex"), Int(200)});
  CallNative(p(), &XSSetNative, 1, {Object(target), Int(900), Text("8a,b,c"), Int(401)});
  const std::pair<const char*, uint32_t> pairs[] = {{"tabIndex", 200}, {"a", 401}, {"b", 403}, {"c", 405}};
  for (const auto& [name, getter] : pairs) {
    SCOPED_TRACE(name);
    AccessorRecord* record = target->FindAccessorRecord(p(), p().InternNarrow(name, 8));
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(IsNative(record->getter, 900, getter));
    EXPECT_TRUE(IsNative(record->setter, 900, getter + 1));
  }
  // The prefix belongs to its own item only: "8a,b,c" hides a below version 8 and leaves b
  // visible.
  EXPECT_NE(Own(target, "a")->GetAttributes() & kAttrHiddenBelow8, 0u);
  EXPECT_EQ(Own(target, "b")->GetAttributes() & kAttrHiddenBelow8, 0u);
}

TEST_F(BindingNativesTest, AMissingTableBindsUndefinedMethodsAndNoAccessors) {
  ScriptObject* target = NewScriptObject(p(), 4);
  // No dispatcher answers for table 1021. The method form still creates both names, each holding
  // undefined.
  CallNative(p(), &XSSetNative, 0, {Object(target), Int(1021), Text("one,two"), Int(1)});
  ASSERT_NE(Own(target, "one"), nullptr);
  ASSERT_NE(Own(target, "two"), nullptr);
  EXPECT_TRUE(Own(target, "one")->value.IsUndefined());
  EXPECT_TRUE(Own(target, "two")->value.IsUndefined());
  // A second object is needed here, because the first already owns one and two and could not show
  // that the accessor form adds nothing.
  ScriptObject* other = NewScriptObject(p(), 4);
  CallNative(p(), &XSSetNative, 1, {Object(other), Int(1021), Text("one,two"), Int(1)});
  EXPECT_EQ(other->count(), 0u);
}

TEST_F(BindingNativesTest, SetNativeIgnoresTooFewArgumentsAndNonObjects) {
  ScriptObject* target = NewScriptObject(p(), 4);
  // Two arguments leave out the name list. The next two calls have enough arguments but no object
  // to bind to.
  CallNative(p(), &XSSetNative, 0, {Object(target), Int(106)});
  CallNative(p(), &XSSetNative, 0, {ScriptValue::Undefined(), Int(106), Text("x")});
  CallNative(p(), &XSSetNative, 0, {ScriptValue::Null(), Int(106), Text("x")});
  EXPECT_EQ(target->count(), 0u);
}

TEST_F(BindingNativesTest, NativeEntryNeedsExactlyTwoArgumentsTruncatedToTheirIntegers) {
  struct Case {
    std::vector<double> args;
    bool made;
    uint32_t table;
    uint32_t index;
  };
  // Fractions are cut off, so 106.9 and 0.5 mean table 106, index 0. The rows with 1021 and -1
  // have the right argument count and still give undefined, because those tables have no
  // dispatcher. Table and index are zero fillers in the rows that make nothing.
  const Case cases[] = {
      {{106.9, 0.5}, true, 106, 0}, {{106, 1}, true, 106, 1},  {{106}, false, 0, 0},
      {{106, 1, 2}, false, 0, 0},   {{1021, 1}, false, 0, 0}, {{-1, 0}, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size() == 2 ? std::to_string(c.args[0]) + "," + std::to_string(c.args[1])
                                    : std::to_string(c.args.size()) + " arguments");
    NativeResult r;
    // The argument list is a braced list whose length is fixed in the source, hence one branch per
    // count.
    if (c.args.size() == 1) r = CallNative(p(), &NativeEntryDispatcher, 0, {Number(c.args[0])});
    if (c.args.size() == 2) r = CallNative(p(), &NativeEntryDispatcher, 0, {Number(c.args[0]), Number(c.args[1])});
    if (c.args.size() == 3) {
      r = CallNative(p(), &NativeEntryDispatcher, 0, {Number(c.args[0]), Number(c.args[1]), Number(c.args[2])});
    }
    EXPECT_EQ(IsNative(r.result, c.table, c.index), c.made);
    if (!c.made) {
      EXPECT_TRUE(r.result.IsUndefined());
    }
    // Index 0 makes a plain native function, which has no prototype property. For rows that made
    // nothing, Own is handed null and has to answer null.
    EXPECT_EQ(Own(r.result.IsObject() ? r.result.Object() : nullptr, "prototype"), nullptr);
    r.result.Release();
  }
}

TEST_F(BindingNativesTest, AConstructorGetsAPrototypeThatPointsBack) {
  // Index 1 is the constructor form of the same dispatcher.
  NativeResult r = CallNative(p(), &NativeEntryDispatcher, 1, {Int(106), Int(2)});
  ASSERT_TRUE(IsNative(r.result, 106, 2));
  ScriptObject* constructor = r.result.Object();
  PropEntry* prototype = Own(constructor, "prototype");
  ASSERT_NE(prototype, nullptr);
  EXPECT_EQ(prototype->GetAttributes(), uint32_t{kAttrDontEnum | kAttrDontDelete});
  ASSERT_TRUE(prototype->value.IsObject());
  PropEntry* back = Own(prototype->value.Object(), "constructor");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->value.Object(), constructor);
  // Its prototype is an Object; the function itself is a hidden-below-6 Function.
  EXPECT_EQ(prototype->value.Object()->GetPrototype(p()), At("Object.prototype"));
  EXPECT_EQ(constructor->GetPrototype(p()), At("Function.prototype"));
  EXPECT_NE(Own(constructor, "__proto__")->GetAttributes() & kAttrHiddenBelow6, 0u);
  // The raw pointers above all lead from this value, so it is released only after the last check.
  r.result.Release();
}

TEST_F(BindingNativesTest, SetPropFlagsChangesThePropertiesPresentNow) {
  ScriptObject* target = NewScriptObject(p(), 4);
  target->PutByName(p(), "a", Int(1), 0);
  target->PutByName(p(), "b", Int(2), 0);
  // Null as the name list means every property the object has at this moment. The one added on the
  // next line keeps its attributes of 0.
  CallNative(p(), &XSSetPropFlags, 0, {Object(target), ScriptValue::Null(), Int(7)});
  target->PutByName(p(), "later", Int(3), 0);
  EXPECT_EQ(Own(target, "a")->GetAttributes(), 7u);
  EXPECT_EQ(Own(target, "b")->GetAttributes(), 7u);
  EXPECT_EQ(Own(target, "later")->GetAttributes(), 0u);
  // A list: set 0 and clear 1 makes one property enumerable again; items
  // naming nothing are skipped.
  CallNative(p(), &XSSetPropFlags, 0, {Object(target), Text("b,missing"), Int(0x80), Int(1)});
  EXPECT_EQ(Own(target, "a")->GetAttributes(), 7u);
  // Starting from 7, clearing 1 leaves 6, and setting 0x80 adds the hidden-below-6 bit.
  EXPECT_EQ(Own(target, "b")->GetAttributes(), 6u | kAttrHiddenBelow6);
  EXPECT_EQ(Own(target, "missing"), nullptr);
  // Undefined is a name list (the text "undefined"), only null means all.
  CallNative(p(), &XSSetPropFlags, 0, {Object(target), ScriptValue::Undefined(), Int(0x1000)});
  EXPECT_EQ(Own(target, "a")->GetAttributes() & kAttrHiddenBelow8, 0u);
}

TEST_F(BindingNativesTest, SetPropFlagsWithNoBitsSetsLengthToZeroInstead) {
  ScriptObject* plain = NewScriptObject(p(), 4);
  plain->PutByName(p(), "a", Int(1), 0);
  // The named property is left alone when there are no flags to set or clear. The object gets a
  // length of 0 with attributes 3 instead.
  CallNative(p(), &XSSetPropFlags, 0, {Object(plain), Text("a"), Int(0)});
  EXPECT_EQ(Own(plain, "a")->GetAttributes(), 0u);
  PropEntry* length = Own(plain, "length");
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length->value.IntValue(), 0);
  EXPECT_EQ(length->GetAttributes(), 3u);

  ScriptObject* array = NewArrayObject(p(), 4);
  array->AppendElement(p(), Int(5), 0);
  array->AppendElement(p(), Int(6), 0);
  // Both flag words are non-zero, yet the call acts as if no bits were given, so bits this high do
  // not count. On an array, the new length of 0 also drops the elements.
  CallNative(p(), &XSSetPropFlags, 0, {Object(array), ScriptValue::Null(), Int(0x10000), Int(0x20000)});
  EXPECT_EQ(array->GetLength(p()), 0);
  EXPECT_EQ(Own(array, "0"), nullptr);
}

TEST_F(BindingNativesTest, SetPropFlagsIgnoresTooFewArguments) {
  ScriptObject* target = NewScriptObject(p(), 4);
  target->PutByName(p(), "a", Int(1), 0);
  // With the flags argument absent nothing happens at all, unlike a flags value of 0, which would
  // write length.
  CallNative(p(), &XSSetPropFlags, 0, {Object(target), ScriptValue::Null()});
  EXPECT_EQ(Own(target, "a")->GetAttributes(), 0u);
  EXPECT_EQ(Own(target, "length"), nullptr);
}

}  // namespace
}  // namespace vxm::test
