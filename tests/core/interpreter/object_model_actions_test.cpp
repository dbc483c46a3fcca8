// Class wiring, casts, type names and random numbers, run as bytecode.
#include "core/action_codes.h"
#include "core/interpreter/instance_of.h"
#include "core/prop_entry.h"
#include "core/script_object.h"
#include "block_runner.h"
#include "player_script_fixture.h"

namespace vxm::test {
namespace {

using tools::ActionAssembler;
using tools::Bytes;
using tools::PushItem;

class ObjectModelTest : public PlayerScriptTest {
 protected:
  void SetUp() override {
    PlayerScriptTest::SetUp();
    context_ = new (player().collector()) ScriptContext(&player());
  }
  void TearDown() override {
    delete context_;
    PlayerScriptTest::TearDown();
  }
  void Run(const Bytes& block) {
    RegisterFile regs{registers_, kFrameRegisterCount, nullptr};
    RunBlock(player(), *state_, context_, block, nullptr, regs);
  }
  // Pushes the values (bottom first) and runs one opcode.
  void RunOp(std::initializer_list<ScriptValue> operands, uint8_t code) {
    for (ScriptValue v : operands) ASSERT_TRUE(stack().Push(v));
    Run(ActionAssembler().Op(code).End().Finish());
  }
  ScriptObject* Object() {
    ScriptObject* o = NewScriptObject(player(), 4);
    objects_.push_back(ObjectRef(o));
    return o;
  }
  ScriptValue ObjectRef(ScriptObject* o) {
    ScriptValue v;
    v.SetObject(player(), o);
    return v;
  }
  ScriptObject* Class(ScriptObject** prototype) {
    ScriptObject* ctor = Object();
    *prototype = Object();
    ctor->PutProperty(player(), player().wellKnownName(Player::kNamePrototype), ObjectRef(*prototype), 0);
    return ctor;
  }
  PropEntry* Own(ScriptObject* o, Player::WellKnownName name) {
    return o->FindSlotForVersion(player(), player().wellKnownName(name));
  }

  ScriptContext* context_ = nullptr;
  ScriptValue registers_[kFrameRegisterCount] = {ScriptValue::Undefined(), ScriptValue::Undefined(),
                                                 ScriptValue::Undefined(), ScriptValue::Undefined()};
  std::vector<ScriptValue> objects_;
};

TEST_F(ObjectModelTest, InheritLinksPrototypeAndConstructor) {
  ScriptObject* superProto;
  ScriptObject* superclass = Class(&superProto);
  ScriptObject* subclass = Object();
  RunOp({ObjectRef(subclass), ObjectRef(superclass)}, kOpInherit);
  EXPECT_EQ(stack().count(), 0u) << "nothing is pushed";
  PropEntry* proto = Own(subclass, Player::kNamePrototype);
  ASSERT_NE(proto, nullptr);
  ASSERT_TRUE(proto->value.IsObject());
  ScriptObject* p = proto->value.Object();
  EXPECT_NE(p, superProto) << "a new prototype object";
  EXPECT_EQ(p->GetPrototype(player()), superProto);
  PropEntry* ctor = Own(p, Player::kNameConstructorHidden);
  ASSERT_NE(ctor, nullptr);
  EXPECT_EQ(ctor->value.Object(), superclass);
  EXPECT_TRUE(ctor->HasAttr(kAttrDontEnum));
  EXPECT_TRUE(proto->HasAttr(kAttrDontEnum | kAttrDontDelete));
  // An instance of the subclass is now an instance of the superclass.
  ScriptObject* instance = Object();
  instance->SetProto(player(), proto->value, 0);
  EXPECT_EQ(IsInstanceOf(player(), ObjectRef(instance), ObjectRef(superclass)), 1);
}

TEST_F(ObjectModelTest, InheritFromANonObjectDoesNothing) {
  ScriptObject* subProto;
  ScriptObject* subclass = Class(&subProto);
  RunOp({ObjectRef(subclass), ScriptValue::Undefined()}, kOpInherit);
  EXPECT_EQ(Own(subclass, Player::kNamePrototype)->value.Object(), subProto);
}

TEST_F(ObjectModelTest, DeclareInterfacesRecordsPrototypesAndAlwaysPops) {
  ScriptObject *ctorProto, *faceProto;
  ScriptObject* ctor = Class(&ctorProto);
  ScriptObject* face = Class(&faceProto);
  ScriptObject* bare = Object();  // no prototype: recorded as undefined
  ASSERT_TRUE(stack().Push(ScriptValue::InlineInt(99)));  // below the operands: stays
  RunOp({ObjectRef(bare), ObjectRef(face), ScriptValue::InlineInt(2), ObjectRef(ctor)}, kOpDeclareInterfaces);
  EXPECT_EQ(StackText(), "99");
  ASSERT_EQ(ctorProto->GetInterfaceCount(), 2u);
  EXPECT_EQ(ctorProto->GetInterface(0), faceProto);
  EXPECT_EQ(ctorProto->GetInterface(1), nullptr);
  // A constructor without a prototype still removes its operands.
  RunOp({ObjectRef(face), ScriptValue::InlineInt(1), ObjectRef(bare)}, kOpDeclareInterfaces);
  EXPECT_EQ(StackText(), "99");
  // A count far beyond the stack pops what is there and nothing more.
  RunOp({ObjectRef(face), ScriptValue::InlineInt(0x7FFFFFFF), ObjectRef(ctor)}, kOpDeclareInterfaces);
  EXPECT_EQ(stack().count(), 0u);
  EXPECT_EQ(ctorProto->GetInterfaceCount(), 2u) << "kept from the first call on";
}

TEST_F(ObjectModelTest, CastToAndTypeName) {
  ScriptObject* proto;
  ScriptObject* klass = Class(&proto);
  ScriptObject* instance = Object();
  instance->SetProto(player(), ObjectRef(proto), 0);
  ScriptObject* other = Object();
  RunOp({ObjectRef(klass), ObjectRef(instance)}, kOpCastTo);
  ASSERT_EQ(stack().count(), 1u);
  EXPECT_EQ(stack().Peek().Object(), instance);
  stack().Truncate(0);
  RunOp({ObjectRef(klass), ObjectRef(other)}, kOpCastTo);
  EXPECT_EQ(StackText(), "null");
  stack().Truncate(0);
  struct Case {
    ScriptValue value;
    const char* expected;
  } cases[] = {{ScriptValue::InlineInt(1), "number"}, {ScriptValue::Bool(true), "boolean"},
               {ScriptValue::Null(), "null"}, {ScriptValue::Undefined(), "undefined"},
               {ObjectRef(other), "object"}};
  for (const Case& c : cases) {
    RunOp({c.value}, kOpTypeName);
    EXPECT_EQ(StackText(), c.expected);
    stack().Truncate(0);
  }
}

TEST_F(ObjectModelTest, RandomUsesTheSharedGenerator) {
  RandomState before = player().globals()->random;
  RunOp({ScriptValue::InlineInt(10)}, kOpRandom);
  ASSERT_EQ(stack().count(), 1u);
  EXPECT_GE(stack().Peek().IntValue(), 0);
  EXPECT_LT(stack().Peek().IntValue(), 10);
  EXPECT_NE(player().globals()->random.value, before.value) << "the process generator moved";
  stack().Truncate(0);
  RunOp({}, kOpElapsedTime);
  ASSERT_EQ(stack().count(), 1u);
  EXPECT_GE(stack().Peek().NumberValue(), 0);
}

}  // namespace
}  // namespace vxm::test
