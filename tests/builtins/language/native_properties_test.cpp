// Native accessor properties defined one at a time or once per prototype.
#include "builtins/language/native_properties.h"
#include "builtins/language/native_table.h"
#include "core/script/accessors.h"
#include "library_fixture.h"

namespace vxm::test {
namespace {

class NativePropertiesTest : public LibraryTest {
 protected:
  // An object whose prototype is a fresh plain object.
  ScriptValue Instance(ScriptObject** prototypeOut) {
    // The prototype is handed out separately because the list form defines its properties there
    // and not on the instance.
    ScriptObject* prototype = NewScriptObject(p(), 4);
    ScriptObject* instance = NewScriptObject(p(), 4);
    instance->SetProto(p(), ScriptValue::Tagged(prototype, kTagObject), 0);
    *prototypeOut = prototype;
    return ScriptValue::Tagged(instance, kTagObject);
  }
  // True only if the name has an accessor record whose getter and setter are both function objects
  // bound to table 500, with the given indexes as their native data.
  bool HasPair(ScriptObject* object, const char* name, uint32_t getter, uint32_t setter) {
    AccessorRecord* r = object->FindAccessorRecord(p(), p().InternNarrow(name, 8));
    auto native = [](ScriptValue v, uint32_t index) {
      return v.IsObject() && v.Object()->rare().dispatcher == FindNativeDispatcher(500) &&
             v.Object()->rare().nativeData == index;
    };
    return r != nullptr && native(r->getter, getter) && native(r->setter, setter);
  }
};

TEST_F(NativePropertiesTest, ANameListGetsIndexPairsOncePerPrototype) {
  ScriptObject* prototype = nullptr;
  ScriptValue instance = Instance(&prototype);
  const char* const names[] = {"a", "b", ""};
  // Each name takes two indexes counted up from 10, getter first: a gets 10 and 11, b gets 12 and
  // 13. The last entry only ends the list, so three entries define two properties.
  EXPECT_TRUE(AddNativeProperties(p(), instance, names, 500, 10));
  EXPECT_TRUE(HasPair(prototype, "a", 10, 11));
  EXPECT_TRUE(HasPair(prototype, "b", 12, 13));
  EXPECT_EQ(prototype->count(), 2u);
  // A second call for the same prototype defines nothing.
  const char* const more[] = {"c", ""};
  EXPECT_FALSE(AddNativeProperties(p(), instance, more, 500, 20));
  EXPECT_EQ(Own(prototype, "c"), nullptr);
}

TEST_F(NativePropertiesTest, AnEmptyListOnlyMarksThePrototype) {
  ScriptObject* prototype = nullptr;
  ScriptValue instance = Instance(&prototype);
  const char* const none[] = {""};
  // The call succeeds and defines nothing, yet it uses up the prototype's one chance: the list
  // with a name in it is refused afterwards.
  EXPECT_TRUE(AddNativeProperties(p(), instance, none, 500, 0));
  EXPECT_EQ(prototype->count(), 0u);
  const char* const names[] = {"a", ""};
  EXPECT_FALSE(AddNativeProperties(p(), instance, names, 500, 0));
}

TEST_F(NativePropertiesTest, NothingIsDefinedWithoutAPrototypeOrATable) {
  ScriptObject* bare = NewScriptObject(p(), 4);
  const char* const names[] = {"a", ""};
  // Three ways to fail: an object without a prototype, a value that is no object, and table 1021,
  // which has no dispatcher. None of them may leave a property behind.
  EXPECT_FALSE(AddNativeProperties(p(), ScriptValue::Tagged(bare, kTagObject), names, 500, 0));
  EXPECT_FALSE(AddNativeProperties(p(), ScriptValue::InlineInt(3), names, 500, 0));
  EXPECT_FALSE(AddNativeProperty(p(), bare, "a", 1021, 0, 1, 0));
  EXPECT_EQ(bare->count(), 0u);
  // The single form works on the object it is given, so it needs no prototype, and it takes both
  // indexes and the attributes explicitly.
  EXPECT_TRUE(AddNativeProperty(p(), bare, "volume", 500, 4, 5, kAttrDontEnum));
  EXPECT_TRUE(HasPair(bare, "volume", 4, 5));
  EXPECT_TRUE(Own(bare, "volume")->HasAttr(kAttrDontEnum));
}

}  // namespace
}  // namespace vxm::test
