// The player's classes in AMF0: read objects get the Object class, typed
// objects travel by their registered class name.
#include <map>
#include <string>
#include <vector>

#include "tests/server/amf_serializer_fixture.h"

namespace vxm {
namespace {

// A small class table over the bare runtime: the "Object" class and the
// registry, with a record of every constructor call.
class TableClasses : public AmfClassServices {
 public:
  // One entry per ConstructObject call, in call order, so the tests can check who was constructed
  // and how often.
  struct Construction {
    ScriptObject* constructor;
    ScriptObject* object;
    bool hadX;  // the properties were in place when the constructor ran
  };

  explicit TableClasses(ScriptRuntime& rt) : rt_(rt) {}
  // Reacts to the name "Object" alone. With another name, or while objectClass is null, the object
  // keeps whatever constructor and prototype it had.
  void SetObjectClass(ScriptObject* object, const char* className) override {
    if (std::string(className) == "Object" && objectClass != nullptr) Give(object, objectClass);
  }
  // Null means the name is not registered; the tests for unregistered classes rely on that answer.
  ScriptObject* FindRegisteredClass(const char* symbol) override {
    auto it = registry.find(symbol);
    return it == registry.end() ? nullptr : it->second;
  }
  // Runs no script and just takes notes. The lookup of x has to happen here, at the time of the
  // call, because later the property would be there whatever the order had been.
  void ConstructObject(ScriptObject* constructor, ScriptObject* object) override {
    constructions.push_back({constructor, object, object->GetPropertyByName(rt_, "x") != nullptr});
  }
  void ParseXml(ScriptObject*, ScriptString*) override {}
  // Links an object to a class in two ways: a constructor property and the prototype chain. The
  // constructor is hidden from enumeration, which keeps it out of the bytes when the object is
  // written. The class must already have a prototype property, since the entry is used without a
  // null check; NewClass puts one on each class it makes.
  void Give(ScriptObject* object, ScriptObject* constructor) {
    object->PutProperty(rt_, rt_.InternNarrow("constructor", 8), ScriptValue::Tagged(constructor, kTagObject),
                        kAttrDontEnum | kAttrDontDelete);
    PropEntry* prototype = constructor->GetPropertyByName(rt_, "prototype");
    object->SetProto(rt_, prototype->value, 0);
  }

  ScriptObject* objectClass = nullptr;
  std::map<std::string, ScriptObject*> registry;
  std::vector<Construction> constructions;

 private:
  ScriptRuntime& rt_;
};

class AmfClassTest : public AmfSerializerTest {
 protected:
  // The fixture is set up first because the table needs its runtime. The Object class gets no
  // class name, so its instances still write as plain objects, while Point has both a name and a
  // registry entry. Assigning classes_ makes the fixture's Read and Write work with this table.
  void SetUp() override {
    AmfSerializerTest::SetUp();
    table_ = std::make_unique<TableClasses>(rt());
    table_->objectClass = NewClass(nullptr);
    point_ = NewClass("Point");
    table_->registry["Point"] = point_;
    classes_ = table_.get();
  }
  // Runs in reverse order of SetUp: classes_ is cleared before the table it points to is
  // destroyed, and the table goes before the runtime it refers to.
  void TearDown() override {
    classes_ = nullptr;
    table_.reset();
    AmfSerializerTest::TearDown();
  }
  // A constructor with its own prototype; a class name when given.
  ScriptObject* NewClass(const char* name) {
    ScriptObject* constructor = NewObject();
    Put(constructor, "prototype", Obj(NewObject()), kAttrDontEnum);
    if (name != nullptr) constructor->SetClassName(name);
    return constructor;
  }
  ScriptObject* PrototypeOf(ScriptObject* constructor) { return Get(constructor, "prototype").Object(); }
  // A missing property comes back as undefined, whose Object() the tests compare with null.
  ScriptValue Constructor(ScriptObject* o) {
    PropEntry* e = o->GetPropertyByName(rt(), "constructor");
    return e == nullptr ? ScriptValue::Undefined() : e->value;
  }
  // Marker 10, the two-byte name length 5, then the name without a marker of its own. The end
  // bytes must come with the pairs, so the malformed cases can leave them out.
  static Bytes TypedPoint(Bytes pairs) {
    Bytes bytes = {0x10, 0x00, 0x05, 'P', 'o', 'i', 'n', 't'};
    bytes.insert(bytes.end(), pairs.begin(), pairs.end());
    return bytes;
  }

  std::unique_ptr<TableClasses> table_;
  ScriptObject* point_ = nullptr;
};

// The property x = 1 and the end of the object. The number 1 is the double 3F F0 followed by six
// zero bytes.
const Bytes kPairX1 = {0x00, 0x01, 'x', 0x00, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x09};

TEST_F(AmfClassTest, PlainObjectsReadGetTheObjectClassInEveryVersion) {
  for (int version : {5, 6, 7, 8}) {
    rt().setCurrentVersion(version);
    // An object with one property, a, holding null.
    ScriptValue back = Read({0x03, 0x00, 0x01, 'a', 0x05, 0x00, 0x00, 0x09});
    ASSERT_TRUE(back.IsObject()) << version;
    EXPECT_EQ(Constructor(back.Object()).Object(), table_->objectClass) << version;
    EXPECT_TRUE(back.Object()->GetPropertyByName(rt(), "constructor")->HasAttr(kAttrDontEnum)) << version;
    EXPECT_EQ(back.Object()->GetPrototype(rt()), PrototypeOf(table_->objectClass)) << version;
    // The class does not travel back out: the object writes as it came.
    EXPECT_EQ(Write(back), (Bytes{0x03, 0x00, 0x01, 'a', 0x05, 0x00, 0x00, 0x09})) << version;
  }
}

TEST_F(AmfClassTest, RegisteredTypedObjectGetsItsClassAndIsConstructedAfterItsProperties) {
  int marker = 0;
  // Starts as true, so the false expected below has to come from Read.
  bool failed = true;
  ScriptValue back = Read(TypedPoint(kPairX1), &marker, nullptr, &failed);
  EXPECT_EQ(marker, kAmfTypedObject);
  EXPECT_FALSE(failed);
  ASSERT_TRUE(back.IsObject());
  ScriptObject* o = back.Object();
  EXPECT_EQ(Constructor(o).Object(), point_);
  PropEntry* ctor = o->GetPropertyByName(rt(), "constructor");
  EXPECT_TRUE(ctor->HasAttr(kAttrDontEnum) && ctor->HasAttr(kAttrDontDelete));
  EXPECT_EQ(o->GetPrototype(rt()), PrototypeOf(point_));
  EXPECT_EQ(Get(o, "x").IntValue(), 1);
  ASSERT_EQ(table_->constructions.size(), 1u);
  EXPECT_EQ(table_->constructions[0].constructor, point_);
  EXPECT_EQ(table_->constructions[0].object, o);
  EXPECT_TRUE(table_->constructions[0].hadX);
}

// Without a registry entry the version decides: from 8 on the object gets the Object class, below
// that it has neither constructor nor prototype. Its properties are read in both cases, and no
// constructor is called.
TEST_F(AmfClassTest, UnregisteredTypedObjectIsAnObjectFromVersion8AndBareBelow) {
  Bytes bytes = {0x10, 0x00, 0x05, 'G', 'h', 'o', 's', 't'};
  bytes.insert(bytes.end(), kPairX1.begin(), kPairX1.end());
  struct Case {
    int version;
    bool objectClass;
  } cases[] = {{6, false}, {7, false}, {8, true}, {9, true}};
  for (const Case& c : cases) {
    rt().setCurrentVersion(c.version);
    table_->constructions.clear();
    ScriptValue back = Read(bytes);
    ASSERT_TRUE(back.IsObject()) << c.version;
    EXPECT_EQ(Get(back.Object(), "x").IntValue(), 1) << c.version;
    EXPECT_EQ(Constructor(back.Object()).Object(), c.objectClass ? table_->objectClass : nullptr) << c.version;
    EXPECT_EQ(back.Object()->GetPrototype(rt()), c.objectClass ? PrototypeOf(table_->objectClass) : nullptr)
        << c.version;
    EXPECT_TRUE(table_->constructions.empty()) << c.version;
  }
}

TEST_F(AmfClassTest, MarkerChoiceFollowsTheRegisteredConstructor) {
  ScriptObject* ghost = NewClass("Ghost");  // a class name, but not in the registry
  // Builds an object whose hidden links come before x. As the links are not enumerable, x is the
  // one pair written, and the cases differ only in their marker and class name.
  auto withX = [&](const char* link, ScriptValue constructor, const char* second = nullptr,
                   ScriptValue secondValue = ScriptValue::Undefined()) {
    ScriptObject* o = NewObject();
    Put(o, link, constructor, kAttrDontEnum);
    if (second != nullptr) Put(o, second, secondValue, kAttrDontEnum);
    Put(o, "x", Num(1));
    return o;
  };
  // Has no constructor property of its own; the lookup has to go through the prototype to find
  // Point.
  ScriptObject* instance = NewObject();  // made by the class: constructor inherited
  instance->SetProto(rt(), Obj(PrototypeOf(point_)), 0);
  Put(PrototypeOf(point_), "constructor", Obj(point_), kAttrDontEnum);
  Put(instance, "x", Num(1));
  Bytes typed = TypedPoint(kPairX1);
  Bytes plain = {0x03};
  plain.insert(plain.end(), kPairX1.begin(), kPairX1.end());
  // An object is typed when its constructor has a class name that is also registered. In the last
  // case constructor is the number 5, and a valid __constructor__ beside it does not help: the
  // first link found settles the matter.
  struct Case {
    const char* what;
    ScriptObject* object;
    const Bytes& bytes;
  } cases[] = {
      {"own constructor", withX("constructor", Obj(point_)), typed},
      {"__constructor__ alone", withX("__constructor__", Obj(point_)), typed},
      {"inherited constructor", instance, typed},
      {"class name not registered", withX("constructor", Obj(ghost)), plain},
      {"constructor without a class name", withX("constructor", Obj(table_->objectClass)), plain},
      {"constructor not an object", withX("constructor", Num(5), "__constructor__", Obj(point_)), plain},
  };
  for (const Case& c : cases) EXPECT_EQ(Write(Obj(c.object)), c.bytes) << c.what;
  // Without class services even an object with a registered constructor is written with the plain
  // marker.
  classes_ = nullptr;
  EXPECT_EQ(Write(Obj(cases[0].object)), plain) << "no player classes";
}

// The object takes index 0 before its properties are written, so self becomes 07 00 00. Reading
// has to record the object just as early for that index to resolve. The reference causes no second
// construction, hence the count of one.
TEST_F(AmfClassTest, TypedObjectsRoundTripWithReferencesToThemselves) {
  ScriptObject* o = NewObject();
  Put(o, "constructor", Obj(point_), kAttrDontEnum);
  Put(o, "x", Num(1));
  Put(o, "self", Obj(o));
  Bytes bytes = Write(Obj(o));
  Bytes expected = TypedPoint({0x00, 0x01, 'x', 0x00, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 0x00, 0x04, 's', 'e', 'l',
                               'f', 0x07, 0x00, 0x00, 0x00, 0x00, 0x09});
  EXPECT_EQ(bytes, expected);
  ScriptValue back = Read(bytes);
  ASSERT_TRUE(back.IsObject());
  EXPECT_EQ(Get(back.Object(), "self").Object(), back.Object());
  EXPECT_EQ(Constructor(back.Object()).Object(), point_);
  EXPECT_EQ(table_->constructions.size(), 1u);
  EXPECT_EQ(Write(back), expected);
}

TEST_F(AmfClassTest, MalformedTypedObjectsFailWithoutConstructing) {
  // Each level opens a Point whose property a holds the next Point, and no level is ever closed.
  Bytes deep;
  for (int i = 0; i < 400; ++i) deep.insert(deep.end(), {0x10, 0x00, 0x05, 'P', 'o', 'i', 'n', 't', 0x00, 0x01, 'a'});
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"no class name", {0x10}},
      {"half a name length", {0x10, 0x00}},
      {"name cut short", {0x10, 0x00, 0x05, 'P', 'o'}},
      {"name length past the end", {0x10, 0xFF, 0xFF, 'P', 'o', 'i', 'n', 't'}},
      {"no pairs", TypedPoint({})},
      {"value cut short", TypedPoint({0x00, 0x01, 'x', 0x00, 0x3F, 0xF0})},
      {"no end pair", TypedPoint({0x00, 0x01, 'x', 0x00, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0})},
      {"nested past the bound", deep},
  };
  // In none of these inputs does an object reach its end pair, so no constructor may run, even
  // where the class name itself is complete and registered.
  for (const Case& c : cases) {
    table_->constructions.clear();
    bool failed = false;
    Read(c.bytes, nullptr, nullptr, &failed);
    EXPECT_TRUE(failed) << c.what;
    EXPECT_TRUE(table_->constructions.empty()) << c.what;
  }
}

}  // namespace
}  // namespace vxm
