// The methods of Object.prototype and Function.prototype and the listener
// broadcast, directly and as scripts meet them.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "builtins/language/native_dispatchers.h"
#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "native_call_helper.h"
#include "natives_fixture.h"

namespace vxm::test {
namespace {

enum : int32_t {
  kWatch = 0, kUnwatch = 1, kValueOf = 3, kToString = 4, kHasOwnProperty = 5, kIsPrototypeOf = 6,
  kIsPropertyEnumerable = 7,
};

class ObjectNativesTest : public NativesTest {
 protected:
  // The result is pinned for the collector, so a test can hold it across further calls that
  // allocate.
  ScriptValue Call(ScriptValue self, int32_t index, std::initializer_list<ScriptValue> args) {
    return Keep(CallNative(p(), &ObjectNatives, index, args, self).result);
  }
  // The kept values and the old player go first, so no value made before this call may be used
  // after it. The version is set last because it applies to the new player.
  void Restart(int version) {
    TearDown();
    player_ = new Player(&globals_);
    ASSERT_TRUE(player_->Init());
    UseMovieVersion(version);
  }
};

TEST_F(ObjectNativesTest, OwnPropertiesAndTheirAttributes) {
  Global();
  ScriptValue proto = NewObjectValue();
  ScriptValue object = NewObjectValue();
  ASSERT_TRUE(object.Object()->SetProto(p(), proto, 0));
  ASSERT_TRUE(proto.Object()->PutNumberByName(p(), "inherited", 1));
  ASSERT_TRUE(object.Object()->PutNumberByName(p(), "plain", 1));
  // The first element is spelled out as a pair of a name and a uint32_t so that the list's type
  // can be deduced; the second is converted to it.
  for (auto [name, bits] : {std::pair{"hidden", uint32_t{kAttrDontEnum}}, {"unstored", kAttrHiddenUntilStored}}) {
    PropEntry* e = object.Object()->PutProperty(p(), p().InternCString(name), Num(1), 0);
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->SetAttributes(p().collector(), object.Object()->entries(), bits));
  }
  // The two methods read different attributes. A hidden property is the object's own but not
  // enumerable, while one hidden until stored is the reverse. Both look at the object alone, so
  // the inherited one fails both questions.
  struct Case { const char* name; bool own; bool enumerable; } cases[] = {
      {"plain", true, true}, {"hidden", true, false}, {"unstored", false, true},
      {"inherited", false, false}, {"missing", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptValue own = Call(object, kHasOwnProperty, {Str(c.name)});
    ScriptValue enumerable = Call(object, kIsPropertyEnumerable, {Str(c.name)});
    ASSERT_EQ(own.TypeCode(), kTypeBool);
    EXPECT_EQ(own.BoolValue(), c.own);
    EXPECT_EQ(enumerable.BoolValue(), c.enumerable);
  }
  // Without a name the answer is the boolean false and not undefined.
  EXPECT_FALSE(Call(object, kHasOwnProperty, {}).BoolValue());
}

TEST_F(ObjectNativesTest, IsPrototypeOfWalksTheChainButNotTheObjectItself) {
  Global();
  ScriptValue top = NewObjectValue();
  ScriptValue middle = NewObjectValue();
  ScriptValue bottom = NewObjectValue();
  ASSERT_TRUE(middle.Object()->SetProto(p(), top, 0));
  ASSERT_TRUE(bottom.Object()->SetProto(p(), middle, 0));
  EXPECT_TRUE(Call(top, kIsPrototypeOf, {bottom}).BoolValue());
  EXPECT_TRUE(Call(middle, kIsPrototypeOf, {bottom}).BoolValue());
  EXPECT_FALSE(Call(bottom, kIsPrototypeOf, {top}).BoolValue());
  // The walk starts at the argument's prototype, so an object is not its own prototype. Arguments
  // that are no objects have no chain to walk and give false.
  EXPECT_FALSE(Call(bottom, kIsPrototypeOf, {bottom}).BoolValue());
  EXPECT_FALSE(Call(top, kIsPrototypeOf, {Num(3)}).BoolValue());
  EXPECT_FALSE(Call(top, kIsPrototypeOf, {}).BoolValue());
}

TEST_F(ObjectNativesTest, ValueOfGivesTheThisObjectAndToStringTellsFunctions) {
  Global();
  ScriptValue object = NewObjectValue();
  ScriptValue v = Call(object, kValueOf, {});
  ASSERT_TRUE(v.IsObject());
  // The pointers are compared because valueOf must return this very object, not a copy.
  EXPECT_EQ(v.Object(), object.Object());
  EXPECT_EQ(Text(Call(object, kToString, {})), "[object Object]");
  ScriptValue function;
  // The global Object is a constructor and so a function, which toString has to tell from a plain
  // object.
  function.SetObject(p(), At("Object"));
  EXPECT_EQ(Text(Call(function, kToString, {})), "[type Function]");
  EXPECT_TRUE(Call(ScriptValue::Undefined(), kToString, {}).IsUndefined());
}

TEST_F(ObjectNativesTest, WatchAndUnwatchReportWhatTheyDid) {
  Global();
  ScriptValue object = NewObjectValue();
  ScriptValue callback;
  // Some function is needed as the callback, and the Object constructor will do: the property is
  // never written, so it is never called.
  callback.SetObject(p(), At("Object"));
  EXPECT_FALSE(Call(object, kWatch, {Str("x")}).BoolValue());  // no callback
  // The refused watch must leave nothing behind, so there is nothing to remove here.
  EXPECT_FALSE(Call(object, kUnwatch, {Str("x")}).BoolValue());
  EXPECT_TRUE(Call(object, kWatch, {Str("x"), callback}).BoolValue());
  EXPECT_TRUE(Call(object, kUnwatch, {Str("x")}).BoolValue());
  // The first unwatch removed the entry, so the second finds none.
  EXPECT_FALSE(Call(object, kUnwatch, {Str("x")}).BoolValue());
}

// A function that records its this and arguments; objects o and a list.
constexpr const char* kCallSetUp = R"(
  function f(a, b)
    Push "who", "this"
    ReadVariable
    Push "name"
    ReadMember
    WriteVariable
    Push "got", "a"
    ReadVariable
    Push "b"
    ReadVariable
    Add
    WriteVariable
    Push 42
    Return
  end
  Push "o", "name", "obj", 1
  MakeObject
  WriteVariable
  Push "_global"
  ReadVariable
  Push "name", "glob"
  WriteMember
)";

TEST_F(ObjectNativesTest, CallAndApplyChooseThisAndPassArguments) {
  // Arguments are pushed last first, then their count, the function and the method name; "r" waits
  // beneath them as the variable for the result. The first script is thus f.call(o, "x", "y"), and
  // the last is f.call(null, "z"), where null selects the global object and the absent b is added
  // to "z" as undefined. With both arguments absent the sum is NaN.
  struct Case { const char* script; const char* who; const char* got; } cases[] = {
      {R"(Push "r", "y", "x", "o"
          ReadVariable
          Push 3, "f"
          ReadVariable
          Push "call"
          CallMember
          WriteVariable)", "obj", "xy"},
      {R"(Push "r", "q", "p", 2
          MakeArray
          Push "o"
          ReadVariable
          Push 2, "f"
          ReadVariable
          Push "apply"
          CallMember
          WriteVariable)", "obj", "pq"},
      // No this object: the global object; no list: no arguments.
      {R"(Push "r", 0, "f"
          ReadVariable
          Push "call"
          CallMember
          WriteVariable)", "glob", "NaN"},
      {R"(Push "r", "o"
          ReadVariable
          Push 1, "f"
          ReadVariable
          Push "apply"
          CallMember
          WriteVariable)", "obj", "NaN"},
      {R"(Push "r", "z", null, 2, "f"
          ReadVariable
          Push "call"
          CallMember
          WriteVariable)", "glob", "zundefined"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // The set-up runs again for each case, ahead of the case's own script, so f, o and the global
    // name are fresh each time.
    ASSERT_TRUE(Run(std::string(kCallSetUp) + c.script));
    EXPECT_EQ(Variable("who"), c.who);
    EXPECT_EQ(Variable("got"), c.got);
    // 42 is what f returns, so call and apply must pass the function's result on.
    EXPECT_EQ(Variable("r"), "42");
  }
}

TEST_F(ObjectNativesTest, CallOnANonFunctionGivesUndefined) {
  // The method is read off Function.prototype and then invoked through its own call member, with
  // the plain object as the first argument. That makes call run with a this that is no function.
  ASSERT_TRUE(Run(R"(
    Push "o", 0
    MakeObject
    StoreRegister 1
    WriteVariable
    Push "t", r:1, 1, "Function"
    ReadVariable
    Push "prototype"
    ReadMember
    Push "call"
    ReadMember
    Push "call"
    CallMember
    TypeName
    WriteVariable
  )"));
  EXPECT_EQ(Variable("t"), "undefined");
}

// A broadcaster b with two listeners; the first removes itself when called.
constexpr const char* kBroadcast = R"(
  Push "log", ""
  WriteVariable
  Push "b", 0, "Object"
  ConstructNamed
  WriteVariable
  Push "b"
  ReadVariable
  Push 1, "XsBroadcaster"
  ReadVariable
  Push "initialize"
  CallMember
  Drop
  Push "e", 0, "Object"
  ConstructNamed
  WriteVariable
  Push "e"
  ReadVariable
  Push 1, "XsBroadcaster"
  ReadVariable
  Push "initialize"
  CallMember
  Drop
  Push "l1", 0
  MakeObject
  WriteVariable
  Push "l1"
  ReadVariable
  Push "onEv"
  function (x)
    Push "log", "log"
    ReadVariable
    Push "1"
    Add
    Push "x"
    ReadVariable
    Add
    WriteVariable
    Push "this"
    ReadVariable
    Push 1, "b"
    ReadVariable
    Push "removeListener"
    CallMember
    Drop
  end
  WriteMember
  Push "l2", 0
  MakeObject
  WriteVariable
  Push "l2"
  ReadVariable
  Push "onEv"
  function (x)
    Push "log", "log"
    ReadVariable
    Push "2"
    Add
    Push "x"
    ReadVariable
    Add
    WriteVariable
  end
  WriteMember
  Push "l1"
  ReadVariable
  Push 1, "b"
  ReadVariable
  Push "addListener"
  CallMember
  Drop
  Push "l2"
  ReadVariable
  Push 1, "b"
  ReadVariable
  Push "addListener"
  CallMember
  Drop
  Push 7, 1, "b"
  ReadVariable
  Push "addListener"
  CallMember
  Drop
  Push "res", "!", "onEv", 2, "b"
  ReadVariable
  Push "broadcastMessage"
  CallMember
  WriteVariable
  Push "empty", "onEv", 1, "e"
  ReadVariable
  Push "broadcastMessage"
  CallMember
  TypeName
  WriteVariable
)";

TEST_F(ObjectNativesTest, ListenersRemovedDuringABroadcastBySomeVersions) {
  // Listener l1 removes itself while it is being served. In version 6 l2 then slides from slot 1
  // into slot 0, the loop goes on with slot 1, and l2 misses the event. The number 7, added as a
  // third listener, writes nothing to the log in any version.
  struct Case { int version; const char* log; } cases[] = {
      {8, "1!2!"},  // the listeners present at the start all hear it
      {7, "1!2!"},
      {6, "1!"},    // the live list: the next listener moved into the slot just served
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    // A new player for each version keeps variables and listeners of the round before out of this
    // one.
    Restart(c.version);
    ASSERT_TRUE(Run(kBroadcast));
    EXPECT_EQ(Variable("log"), c.log);
    EXPECT_EQ(Variable("res"), "true");
    // Object e was initialized but has no listeners, and its broadcast gives undefined where a
    // heard one gives true.
    EXPECT_EQ(Variable("empty"), "undefined");
  }
}

TEST_F(ObjectNativesTest, ScriptMadeLengthsAreCappedForApplyAndBroadcasts) {
  // A list claiming two thousand million elements: apply passes at most
  // 65536 arguments, a broadcast looks at most at 65536 listeners.
  ASSERT_TRUE(Run(R"(
    function count()
      Push "n", "arguments"
      ReadVariable
      Push "length"
      ReadMember
      WriteVariable
    end
    Push "list", 0
    MakeObject
    WriteVariable
    Push "list"
    ReadVariable
    Push "length", 2000000000
    WriteMember
    Push "list"
    ReadVariable
    Push null, 2, "count"
    ReadVariable
    Push "apply"
    CallMember
    Drop
    Push "b", 0
    MakeObject
    WriteVariable
    Push "b"
    ReadVariable
    Push "_listeners", "list"
    ReadVariable
    WriteMember
    Push "b"
    ReadVariable
    Push "broadcastMessage", "XsBroadcaster"
    ReadVariable
    Push "broadcastMessage"
    ReadMember
    WriteMember
    Push "heard", "onEv", 1, "b"
    ReadVariable
    Push "broadcastMessage"
    CallMember
    TypeName
    WriteVariable
  )"));
  EXPECT_EQ(Variable("n"), "65536");
  // No slot of the list holds a listener, so the result is the same as for an empty list. Without
  // the limit the loop would first go through all two thousand million slots.
  EXPECT_EQ(Variable("heard"), "undefined");
}

}  // namespace
}  // namespace vxm::test
