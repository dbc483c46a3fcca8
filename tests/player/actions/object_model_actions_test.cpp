// Class wiring, casts, type names and random numbers, run as bytecode.
#include "core/bytecode/action_codes.h"
#include "player/actions/instance_of.h"
#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "tests/player/interpreter/block_runner.h"
#include "tests/player/interpreter/player_script_fixture.h"

namespace vxm::test {
namespace {

using tools::ActionAssembler;
using tools::Bytes;
using tools::PushItem;

// Runs single opcodes through the block runner with a null target, on objects built by hand.
// Results stay on the operand stack after a run, so a test with several runs truncates it in
// between unless the leftovers are part of the check.
class ObjectModelTest : public PlayerScriptTest {
 protected:
  void SetUp() override {
    PlayerScriptTest::SetUp();
    pins_ = new TestPins(player().collector());
    registerRoot_ = new GcRoot(player().collector(), registers_, sizeof(registers_));
    context_ = pins_->Keep(new (player().collector()) ScriptContext(&player()));
  }
  // Releases what was created with the player's collector before the base fixture's own TearDown
  // runs.
  void TearDown() override {
    delete context_;
    delete registerRoot_;
    delete pins_;
    PlayerScriptTest::TearDown();
  }
  void Run(const Bytes& block) {
    RegisterFile regs{registers_, kFrameRegisterCount, nullptr};
    RunBlock(player(), *state_, context_, block, nullptr, regs);
  }
  // Pushes the values (bottom first) and runs one opcode.
  void RunOp(std::initializer_list<ScriptValue> operands, uint8_t code) {
    // A failing ASSERT returns from RunOp only, not from the calling test: the opcode is then not
    // run, and the test goes on with the stack as it is.
    for (ScriptValue v : operands) ASSERT_TRUE(stack().Push(v));
    Run(ActionAssembler().Op(code).End().Finish());
  }
  // Pins the object and also stores a value for it in objects_, so tests can work with plain
  // pointers until TearDown.
  ScriptObject* Object() {
    ScriptObject* o = pins_->Keep(NewScriptObject(player(), 4));
    objects_.push_back(ObjectRef(o));
    return o;
  }
  ScriptValue ObjectRef(ScriptObject* o) {
    ScriptValue v;
    v.SetObject(player(), o);
    return v;
  }
  // Builds a class from two plain objects. The returned one acts as a constructor merely by having
  // a prototype property, which is enough for the opcodes tested here; it has no code to call.
  ScriptObject* Class(ScriptObject** prototype) {
    ScriptObject* ctor = Object();
    *prototype = Object();
    ctor->PutProperty(player(), player().wellKnownName(Player::kNamePrototype), ObjectRef(*prototype), 0);
    return ctor;
  }
  // Returns the slot and not just its value, so that callers can check the attributes too. The
  // result is null when the name is absent.
  PropEntry* Own(ScriptObject* o, Player::WellKnownName name) {
    return o->FindSlotForVersion(player(), player().wellKnownName(name));
  }

  TestPins* pins_ = nullptr;
  GcRoot* registerRoot_ = nullptr;
  ScriptContext* context_ = nullptr;
  ScriptValue registers_[kFrameRegisterCount] = {ScriptValue::Undefined(), ScriptValue::Undefined(),
                                                 ScriptValue::Undefined(), ScriptValue::Undefined()};
  std::vector<ScriptValue> objects_;
};

TEST_F(ObjectModelTest, InheritLinksPrototypeAndConstructor) {
  ScriptObject* superProto;
  ScriptObject* superclass = Class(&superProto);
  ScriptObject* subclass = Object();
  // The superclass is on top of the stack and the subclass below it.
  RunOp({ObjectRef(subclass), ObjectRef(superclass)}, kOpInherit);
  EXPECT_EQ(stack().count(), 0u) << "nothing is pushed";
  PropEntry* proto = Own(subclass, Player::kNamePrototype);
  ASSERT_NE(proto, nullptr);
  ASSERT_TRUE(proto->value.IsObject());
  ScriptObject* p = proto->value.Object();
  // The objects must differ: with a shared prototype, a member added for the subclass would also
  // appear in every instance of the superclass.
  EXPECT_NE(p, superProto) << "a new prototype object";
  EXPECT_EQ(p->GetPrototype(player()), superProto);
  PropEntry* ctor = Own(p, Player::kNameConstructorHidden);
  ASSERT_NE(ctor, nullptr);
  // The hidden constructor entry sits on the new prototype object and names the superclass, not
  // the subclass.
  EXPECT_EQ(ctor->value.Object(), superclass);
  EXPECT_TRUE(ctor->HasAttr(kAttrDontEnum));
  EXPECT_TRUE(proto->HasAttr(kAttrDontEnum | kAttrDontDelete));
  // An instance of the subclass is now an instance of the superclass.
  ScriptObject* instance = Object();
  instance->SetProto(player(), proto->value, 0);
  // The match comes at the second link: the instance leads to p, p leads to superProto, and that
  // is the superclass's prototype property.
  EXPECT_EQ(IsInstanceOf(player(), ObjectRef(instance), ObjectRef(superclass)), 1);
}

TEST_F(ObjectModelTest, InheritFromANonObjectDoesNothing) {
  ScriptObject* subProto;
  ScriptObject* subclass = Class(&subProto);
  RunOp({ObjectRef(subclass), ScriptValue::Undefined()}, kOpInherit);
  // The subclass keeps the very prototype object it had, so a bad superclass operand does not cost
  // it its existing members.
  EXPECT_EQ(Own(subclass, Player::kNamePrototype)->value.Object(), subProto);
}

TEST_F(ObjectModelTest, DeclareInterfacesRecordsPrototypesAndAlwaysPops) {
  ScriptObject *ctorProto, *faceProto;
  ScriptObject* ctor = Class(&ctorProto);
  ScriptObject* face = Class(&faceProto);
  ScriptObject* bare = Object();  // no prototype: recorded as undefined
  ASSERT_TRUE(stack().Push(ScriptValue::InlineInt(99)));  // below the operands: stays
  // From the top, the opcode takes the constructor, the count 2 and then two interfaces. The one
  // nearest the top comes first, so face becomes interface 0 and bare interface 1. The list is
  // stored on the constructor's prototype, not on the constructor.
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
  // Below the count lie face and the 99 from the start of the test. The huge count takes both, so
  // the marker that survived the earlier calls is gone now.
  EXPECT_EQ(stack().count(), 0u);
  EXPECT_EQ(ctorProto->GetInterfaceCount(), 2u) << "kept from the first call on";
}

TEST_F(ObjectModelTest, CastToAndTypeName) {
  ScriptObject* proto;
  ScriptObject* klass = Class(&proto);
  ScriptObject* instance = Object();
  // The prototype link alone makes this an instance of klass; no constructor is run.
  instance->SetProto(player(), ObjectRef(proto), 0);
  ScriptObject* other = Object();
  RunOp({ObjectRef(klass), ObjectRef(instance)}, kOpCastTo);
  ASSERT_EQ(stack().count(), 1u);
  // A successful cast yields the same object, not a copy or a wrapper.
  EXPECT_EQ(stack().Peek().Object(), instance);
  stack().Truncate(0);
  RunOp({ObjectRef(klass), ObjectRef(other)}, kOpCastTo);
  EXPECT_EQ(StackText(), "null");
  stack().Truncate(0);
  // Null has a type name of its own here, unlike typeof in ECMAScript, which gives "object" for
  // it.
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
  // Takes a copy of the generator state, so the comparison below sees whether the opcode advanced
  // the one in the globals.
  RandomState before = player().globals()->random;
  RunOp({ScriptValue::InlineInt(10)}, kOpRandom);
  ASSERT_EQ(stack().count(), 1u);
  EXPECT_GE(stack().Peek().IntValue(), 0);
  // The operand is an exclusive upper bound: 10 allows 0 to 9. Only the range is checked, since
  // the value itself depends on the generator state.
  EXPECT_LT(stack().Peek().IntValue(), 10);
  EXPECT_NE(player().globals()->random.value, before.value) << "the process generator moved";
  stack().Truncate(0);
  // This opcode takes no operand, so the list is empty and the one value on the stack afterwards
  // is its result.
  RunOp({}, kOpElapsedTime);
  ASSERT_EQ(stack().count(), 1u);
  EXPECT_GE(stack().Peek().NumberValue(), 0);
}

}  // namespace
}  // namespace vxm::test

namespace vxm::test {
namespace {

// Reuses the object fixture for the array and object literal opcodes. Deriving from it does not
// run the base fixture's tests a second time.
class LiteralActionsTest : public ObjectModelTest {
 protected:
  ScriptValue Str(const char* text) {
    ScriptValue v;
    v.SetStringCopy(player(), text, 8);
    return v;
  }
  std::string Element(ScriptObject* array, int32_t i) {
    // Starts as undefined, so the text is well defined even if GetElement stores nothing.
    ScriptValue v = ScriptValue::Undefined();
    array->GetElement(player(), i, &v);
    return Text(v);
  }
};

// The count is popped first and the elements follow from the top down, so code that builds a
// literal has to push its last element first.
TEST_F(LiteralActionsTest, ArrayTakesTheTopValueAsElementZero) {
  // bottom to top: 3, 2, 1, 3  ->  [1, 2, 3]
  RunOp({ScriptValue::InlineInt(3), ScriptValue::InlineInt(2), ScriptValue::InlineInt(1), ScriptValue::InlineInt(3)},
        kOpMakeArray);
  ASSERT_EQ(stack().count(), 1u);
  ScriptObject* array = stack().Peek().Object();
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array->classCode(), kClassArray);
  EXPECT_EQ(array->GetLength(player()), 3);
  EXPECT_EQ(Element(array, 0), "1");
  EXPECT_EQ(Element(array, 1), "2");
  EXPECT_EQ(Element(array, 2), "3");
}

TEST_F(LiteralActionsTest, CountsAreBoundedByTheStack) {
  // A length of -1 marks the row whose count is refused. It has no array to measure, so its whole
  // stack is compared instead.
  struct Case {
    ScriptValue count;
    const char* stackAfter;
    int32_t length;
  } cases[] = {
      {ScriptValue::InlineInt(-1), "9,undefined", -1},          // negative: undefined, nothing more popped
      {ScriptValue::InlineInt(0x7FFFFFFF), "", 1},               // takes the one value there is
      {ScriptValue::InlineInt(0), "9,", 0},
  };
  for (const Case& c : cases) {
    stack().Truncate(0);
    RunOp({ScriptValue::InlineInt(9), c.count}, kOpMakeArray);
    if (c.length < 0) {
      EXPECT_EQ(StackText(), c.stackAfter);
      continue;
    }
    ASSERT_GE(stack().count(), 1u);
    ASSERT_TRUE(stack().Peek().IsObject());
    EXPECT_EQ(stack().Peek().Object()->GetLength(player()), c.length);
    // A count of 0 leaves the 9 under the new empty array, which makes two values. The huge count
    // moves the 9 into the array, so the array is alone.
    EXPECT_EQ(stack().count(), c.length == 0 ? 2u : 1u);
  }
}

// The count operand counts pairs, not values: 2 stands for the four values below it.
TEST_F(LiteralActionsTest, ObjectLiteralPairsAndBounds) {
  // { a: 1, b: "x" }: pairs are name then value from the bottom
  RunOp({Str("a"), ScriptValue::InlineInt(1), Str("b"), Str("x"), ScriptValue::InlineInt(2)}, kOpMakeObject);
  ASSERT_EQ(stack().count(), 1u);
  ScriptObject* o = stack().Peek().Object();
  ASSERT_NE(o, nullptr);
  // The lookup interns the name with the same version argument, 8, that Str used for the operand.
  PropEntry* a = o->FindSlotForVersion(player(), player().InternNarrow("a", 8));
  PropEntry* b = o->FindSlotForVersion(player(), player().InternNarrow("b", 8));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Text(a->value), "1");
  EXPECT_EQ(Text(b->value), "x");
  stack().Truncate(0);
  // One pair lies below a count of 1000000. The object gets that pair, and the loop must stop at
  // the bottom of the stack.
  RunOp({Str("a"), ScriptValue::InlineInt(1), ScriptValue::InlineInt(1000000)}, kOpMakeObject);
  ASSERT_EQ(stack().count(), 1u) << "a huge count takes the pairs there are";
  EXPECT_NE(stack().Peek().Object()->FindSlotForVersion(player(), player().InternNarrow("a", 8)), nullptr);
  stack().Truncate(0);
  // A negative count gives undefined and no empty object, matching the array opcode.
  RunOp({ScriptValue::InlineInt(-3)}, kOpMakeObject);
  EXPECT_EQ(StackText(), "undefined");
}

}  // namespace
}  // namespace vxm::test
