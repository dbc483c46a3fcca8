/*
 * Pins down how script values turn into numbers, integers, text, booleans, names, wrapper objects
 * and URL variables, and how they compare. The rules depend on three runtime switches, so the
 * tests select a Rules set with Use before converting, and many walk a table that pairs values
 * with expected results. Objects convert by calling script methods, which the fixture supplies as
 * lambda-backed functions. Since the switches stay set on the runtime, each conversion follows the
 * latest Use.
 */
#include "core/script/conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/memory/mem_alloc.h"
#include "core/script/prop_entry.h"
#include "core/base/string_buffer.h"
#include "script_test_runtime.h"

namespace vxm::test {
namespace {

// The three switches: current target movie version (case flag), running
// context version (0 = none) and old-movie mode.
struct Rules {
  int target;
  int running;
  bool oldMode;
  const char* label;
};

constexpr Rules kV4List{4, 4, true, "v4 action list"};
constexpr Rules kV5Function{5, 5, false, "v5 function"};
constexpr Rules kV6{6, 6, false, "v6"};
constexpr Rules kV7{7, 7, false, "v7"};
constexpr Rules kNoContext{8, 0, false, "no running context"};

class ConversionTest : public ScriptTest {
 protected:
  // Sets the switches together, so nothing is left over from an earlier table row.
  void Use(const Rules& r) {
    rt().setTargetVersion(r.target);
    // Without a running context the current version falls back to the target, 8 in kNoContext,
    // while runningVersion itself stays 0 so that conversions can see that nothing is running.
    rt().setCurrentVersion(r.running == 0 ? r.target : r.running);
    rt().runningVersion = r.running;
    rt().oldMovieMode = r.oldMode;
  }
  std::string Text(ScriptValue v) {
    char* text = ValueToCString(rt(), v);
    EXPECT_NE(text, nullptr);
    // The expectation above doesn't stop the test, and building a std::string from a null pointer
    // is undefined, so null gets a visible text.
    std::string s = text != nullptr ? text : "<null>";
    MemFree(text);
    return s;
  }
  // An object whose method `name` returns result.
  ScriptObject* WithMethod(const char* name, ScriptValue result) {
    ScriptObject* o = NewObject();
    // The function holds the result only in a C++ capture and returns it on later calls, so it is
    // pinned for the collector.
    Pin(result);
    ScriptObject* f = Function([result](TestRuntime&, ScriptObject*, const ScriptValue*, int) {
      return result;
    });
    Put(o, name, ObjValue(f));
    return o;
  }
  static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
};

void ExpectSameNumber(double expected, double actual, const char* what) {
  // NaN is unequal to itself, so an expected NaN needs its own test.
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << what << " gave " << actual;
  } else {
    EXPECT_EQ(expected, actual) << what;
  }
}

TEST_F(ConversionTest, StringsToNumbersByVersion) {
  // One column for each rule set. Old mode accepts trailing text and turns bad input into 0, so
  // "12abc" gives 12 and "abc" gives 0, where the other columns have NaN. Hexadecimal and octal
  // count from version 6: "017" is 1 * 8 + 7 = 15 there and 17 before. "08" stays 8 throughout,
  // because 8 is not an octal digit.
  struct Case {
    const char* text;
    double v4List, v5Function, v6, v7, noContext;
  };
  const Case cases[] = {
      {"", 0, kNaN, kNaN, kNaN, kNaN},
      {" 12", 12, 12, 12, 12, 12},
      {"\t\r\n12", 12, 12, 12, 12, 12},
      {"12 ", 12, kNaN, kNaN, kNaN, kNaN},
      {"12abc", 12, kNaN, kNaN, kNaN, kNaN},
      {"abc", 0, kNaN, kNaN, kNaN, kNaN},
      {"0x1F", 0, kNaN, 31, 31, 31},
      {"-0x10", 0, kNaN, -16, -16, -16},
      {"0X1f", 0, kNaN, 31, 31, 31},
      {"0xZ", 0, kNaN, kNaN, kNaN, kNaN},
      {"017", 17, 17, 15, 15, 15},
      {"-017", -17, -17, -15, -15, -15},
      {"08", 8, 8, 8, 8, 8},
      {"0", 0, 0, 0, 0, 0},
      {"1.5e2", 150, 150, 150, 150, 150},
      {"-.5", -0.5, -0.5, -0.5, -0.5, -0.5},
  };
  // The order must match the columns of Case and the expected array below, which are paired by
  // position.
  const Rules* rules[] = {&kV4List, &kV5Function, &kV6, &kV7, &kNoContext};
  for (const Case& c : cases) {
    ScriptValue s = Str(c.text);
    const double expected[] = {c.v4List, c.v5Function, c.v6, c.v7, c.noContext};
    for (int i = 0; i < 5; ++i) {
      Use(*rules[i]);
      std::string what = std::string("'") + c.text + "' in " + rules[i]->label;
      ExpectSameNumber(expected[i], ToNumber(rt(), s), what.c_str());
    }
  }
}

TEST_F(ConversionTest, OtherValuesToNumbers) {
  // The convert flag matters for null and undefined: in version 6 null gives 0 without it and NaN
  // with it, and with it undefined is NaN even under the version 4 rules.
  struct Case {
    const Rules* rules;
    ScriptValue value;
    bool convert;
    double expected;
  };
  const Case cases[] = {
      {&kV6, ScriptValue::Undefined(), false, 0},
      {&kV7, ScriptValue::Undefined(), false, kNaN},
      {&kV6, ScriptValue::Null(), false, 0},
      {&kV6, ScriptValue::Null(), true, kNaN},
      {&kV4List, ScriptValue::Undefined(), true, kNaN},
      {&kV7, ScriptValue::Bool(true), false, 1},
      {&kV7, ScriptValue::Bool(false), false, 0},
  };
  for (const Case& c : cases) {
    Use(*c.rules);
    ExpectSameNumber(c.expected, ToNumber(rt(), c.value, c.convert), c.rules->label);
  }
}

TEST_F(ConversionTest, ObjectsConvertThroughValueOfAndToString) {
  Use(kV6);
  ScriptObject* five = WithMethod("valueOf", Int(5));
  EXPECT_EQ(ToNumber(rt(), ObjValue(five)), 5);
  ScriptObject* hex = WithMethod("valueOf", Str("0x10"));
  // The string returned by valueOf is converted in turn, by the hexadecimal rule of version 6.
  EXPECT_EQ(ToNumber(rt(), ObjValue(hex)), 16);
  ScriptObject* named = WithMethod("toString", Str("named"));
  EXPECT_EQ(Text(ObjValue(named)), "named");
  // valueOf returning an object: the conversion fails to the default.
  ScriptObject* selfish = NewObject();
  // Returns the object it was called on, so the conversion never gets a primitive value.
  ScriptObject* f = Function([](TestRuntime&, ScriptObject* self, const ScriptValue*, int) {
    return ScriptValue::Tagged(self, kTagObject);
  });
  Put(selfish, "valueOf", ObjValue(f));
  EXPECT_TRUE(std::isnan(ToNumber(rt(), ObjValue(selfish))));
  Use(kV4List);
  // The same failed conversion gives the default of the rule set: NaN in version 6, 0 in old mode.
  EXPECT_EQ(ToNumber(rt(), ObjValue(selfish)), 0);
  // No toString: the fixed texts.
  Use(kV6);
  EXPECT_EQ(Text(ObjValue(NewObject())), "[type Object]");
  EXPECT_EQ(Text(ObjValue(f)), "[type Function]");
  // A date converts by toString for the default hint, others by valueOf.
  ScriptObject* date = WithMethod("toString", Str("date text"));
  Put(date, "valueOf", Int(9));
  Put(date, "valueOf", ObjValue(Function([](TestRuntime& r, ScriptObject*, const ScriptValue*,
                                            int) { ScriptValue v; v.SetInt(r, 9); return v; })));
  ScriptValue out;
  // Not a date yet, so the default hint goes to valueOf although toString exists too.
  EXPECT_EQ(ToPrimitive(rt(), ObjValue(date), &out, kHintDefault), 1);
  EXPECT_EQ(out.IntValue(), 9);
  // The same object, with the same two methods, now counts as a date. Only the class code changed,
  // so the different answer to the default hint comes from it alone; the number hint still picks
  // valueOf.
  date->setClassCode(kClassDate);
  EXPECT_EQ(ToPrimitive(rt(), ObjValue(date), &out, kHintDefault), 1);
  EXPECT_TRUE(out.IsStringOrName());
  EXPECT_EQ(ToPrimitive(rt(), ObjValue(date), &out, kHintNumber), 1);
  EXPECT_EQ(out.IntValue(), 9);
}

TEST_F(ConversionTest, ToInt32ReducesBothSignsModulo2To32) {
  // The fraction is cut towards zero first, then the value wraps into the signed 32-bit range:
  // 2147483653 - 4294967296 = -2147483643, and -2147483649 + 4294967296 = 2147483647. NaN and the
  // infinities give 0.
  struct Case {
    double in;
    int32_t out;
  };
  const Case cases[] = {
      {4294967296.5, 0},
      {-1.9, -1},
      {2147483648.0, -2147483647 - 1},
      {4294967295.0, -1},
      {2147483653.0, -2147483643},
      {-2147483649.0, 2147483647},
      {-8589934593.0, -1},  // below -2^32: reduced, not just shifted once
      {1e20, 1661992960},
      {-1e20, -1661992960},
      {1.9, 1},
      {kNaN, 0},
      {std::numeric_limits<double>::infinity(), 0},
      {-std::numeric_limits<double>::infinity(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ToInt32(c.in), c.out) << c.in;
  Use(kV6);
  EXPECT_EQ(ValueToInt32(rt(), Str("0x7FFFFFFF")), 2147483647);
  // -4294967297 is one below -4294967296, so it wraps to -1.
  EXPECT_EQ(ValueToInt32(rt(), Num(-4294967297.0)), -1);
}

TEST_F(ConversionTest, ValuesToTextByVersion) {
  // Booleans are digits under the version 4 rules and words in version 6; undefined is empty text
  // in version 6 and a word in version 7.
  struct Case {
    const Rules* rules;
    ScriptValue value;
    const char* text;
  };
  const Case cases[] = {
      {&kV4List, ScriptValue::Bool(true), "1"},
      {&kV4List, ScriptValue::Bool(false), "0"},
      {&kV6, ScriptValue::Bool(true), "true"},
      {&kV6, ScriptValue::Undefined(), ""},
      {&kV7, ScriptValue::Undefined(), "undefined"},
      {&kV6, ScriptValue::Null(), "null"},
      {&kV6, Int(-42), "-42"},
      {&kV6, Num(1.5), "1.5"},
      {&kV6, Num(kNaN), "NaN"},
      {&kV6, Num(-std::numeric_limits<double>::infinity()), "-Infinity"},
      {&kV6, Str(""), ""},
      {&kV6, Name("abc"), "abc"},
  };
  for (const Case& c : cases) {
    Use(*c.rules);
    EXPECT_EQ(Text(c.value), c.text) << c.rules->label;
  }
}

TEST_F(ConversionTest, ScriptStringsReuseReadyStrings) {
  Use(kV6);
  ScriptValue s = Str("ready", 6);
  // Compares pointers, not text: a string that already suits the movie must come back as the same
  // object.
  EXPECT_EQ(ValueToScriptString(rt(), s), s.String());
  // Small integers share the interned name of the index, so converting one makes no separate
  // string.
  EXPECT_EQ(ValueToScriptString(rt(), Int(3)), rt().InternIndex(3).String());
  EXPECT_EQ(ValueToScriptString(rt(), Str("")), rt().emptyString());
  ScriptString* made = ValueToScriptString(rt(), Num(2.25));
  char* text = made->ToNarrowCopy();
  EXPECT_STREQ(text, "2.25");
  // The narrow copy is owned by the caller, unlike the script string it was made from.
  MemFree(text);
  // A code-page string is made again for a version-6 movie.
  ScriptValue old = Str("old", 5);
  ASSERT_TRUE(old.String()->codePage());
  ScriptString* again = ValueToScriptString(rt(), old);
  // Reusing the old string would bring code-page text into a version 6 movie, so a different
  // string object is required.
  EXPECT_NE(again, old.String());
  EXPECT_FALSE(again->codePage());
}

TEST_F(ConversionTest, BooleansOfStringsFollowTheCaseFlag) {
  // With the version 6 rules a string is true if its number is neither 0 nor NaN, so "abc" and "0"
  // are false. With the version 7 rules any non-empty string is true, "0" included.
  struct Case {
    const char* text;
    bool v6, v7;
  };
  const Case cases[] = {{"abc", false, true}, {"0", false, true}, {"1", true, true},
                        {"", false, false}, {"0x1", true, true}};
  for (const Case& c : cases) {
    Use(kV6);
    EXPECT_EQ(ToBoolean(rt(), Str(c.text)), c.v6) << c.text;
    Use(kV7);
    EXPECT_EQ(ToBoolean(rt(), Str(c.text)), c.v7) << c.text;
  }
  Use(kV7);
  EXPECT_FALSE(ToBoolean(rt(), Num(kNaN)));
  EXPECT_FALSE(ToBoolean(rt(), ScriptValue::Undefined()));
  EXPECT_TRUE(ToBoolean(rt(), ObjValue(NewObject())));
}

TEST_F(ConversionTest, WrapperObjectsHoldTheirPrimitive) {
  // Supplies a prototype for number wrappers only and null for other class codes, so the last part
  // can check that a wrapper is linked to what the runtime answers.
  struct Runtime : TestRuntime {
    using TestRuntime::TestRuntime;
    ScriptObject* numberProto = nullptr;
    ScriptObject* WrapperPrototype(uint8_t code) override {
      return code == kClassNumber ? numberProto : nullptr;
    }
  };
  Use(kV6);
  ScriptObject* wrapper = ToObject(rt(), Int(7));
  ASSERT_NE(wrapper, nullptr);
  // Only a local C++ pointer refers to the new wrapper, so it is pinned before more objects are
  // allocated.
  Pin(ObjValue(wrapper));
  EXPECT_EQ(wrapper->classCode(), kClassNumber);
  EXPECT_EQ(WrappedValue(wrapper).IntValue(), 7);
  ScriptObject* text = ToObject(rt(), Str("wrapped"));
  ASSERT_NE(text, nullptr);
  Pin(ObjValue(text));
  EXPECT_EQ(text->classCode(), kClassString);
  EXPECT_EQ(Text(ObjValue(text)), "wrapped");
  // Undefined and null have no wrapper class; callers have to expect a null object here.
  EXPECT_EQ(ToObject(rt(), ScriptValue::Undefined()), nullptr);
  EXPECT_EQ(ToObject(rt(), ScriptValue::Null()), nullptr);
  ScriptValue out;
  EXPECT_EQ(WrapPrimitive(rt(), ScriptValue::Null(), &out), 0);
  ScriptObject* plain = NewObject();
  // A value that already is an object comes back unchanged, not wrapped again.
  EXPECT_EQ(ToObject(rt(), ObjValue(plain)), plain);

  Runtime own(gc());
  ASSERT_TRUE(own.Init());
  // The prototype must be in place before ToObject runs, because the override hands out whatever
  // the field holds at that moment.
  own.numberProto = NewScriptObject(own, 4);
  Pin(ObjValue(own.numberProto));
  ScriptObject* n = ToObject(own, Int(1));
  ASSERT_NE(n, nullptr);
  Pin(ObjValue(n));
  EXPECT_EQ(n->GetPrototype(own), own.numberProto);
}

TEST_F(ConversionTest, NamesAndTypes) {
  Use(kV6);
  // Names are interned, so equal text means the same word, and comparing words is enough
  // throughout this test.
  EXPECT_EQ(ValueToName(rt(), Int(5)).word, rt().InternIndex(5).word);
  EXPECT_EQ(ValueToName(rt(), Num(2.5)).word, rt().InternNarrow("2.5", 6).word);
  // Undefined becomes the empty name in version 6 and the name "undefined" in version 7, just as
  // its text does.
  EXPECT_EQ(ValueToName(rt(), ScriptValue::Undefined()).word, rt().emptyName().word);
  EXPECT_EQ(ValueToName(rt(), ScriptValue::Bool(true)).word, rt().InternNarrow("true", 6).word);
  EXPECT_EQ(ValueToName(rt(), ScriptValue::Null()).word, rt().InternNarrow("null", 6).word);
  EXPECT_EQ(ValueToName(rt(), Str("key")).word, rt().InternNarrow("key", 6).word);
  Use(kV7);
  EXPECT_EQ(ValueToName(rt(), ScriptValue::Undefined()).word,
            rt().InternNarrow("undefined", 7).word);

  struct Case {
    ScriptValue value;
    const char* type;
  };
  ScriptObject* f = Function([](TestRuntime&, ScriptObject*, const ScriptValue*, int) {
    return ScriptValue::Undefined();
  });
  const Case cases[] = {
      {Int(1), "number"},          {Num(0.5), "number"},
      {ScriptValue::Undefined(), "undefined"}, {ScriptValue::Null(), "null"},
      {ScriptValue::Bool(false), "boolean"},   {Str("s"), "string"},
      {Name("n"), "string"},       {ObjValue(NewObject()), "object"},
      {ObjValue(f), "function"},
  };
  for (const Case& c : cases) {
    // An interned name and a string object both answer "string", so scripts can't tell the two
    // forms apart.
    EXPECT_EQ(TypeOf(rt(), c.value).word, rt().InternNarrow(c.type, 7).word) << c.type;
  }
}

TEST_F(ConversionTest, LessThanComparesStringsAsStringsOnlyWhenBothAre) {
  Use(kV6);
  // Both sides are strings, so they compare by character and '1' sorts before '9'. With a number
  // on either side the comparison is numeric, and 10 < 9 is false.
  EXPECT_EQ(LessThan(rt(), Str("10"), Str("9")), 1);
  EXPECT_EQ(LessThan(rt(), Str("10"), Int(9)), 0);
  EXPECT_EQ(LessThan(rt(), Int(9), Str("10")), 1);
  EXPECT_EQ(LessThan(rt(), Int(-3), Int(2)), 1);
  // The answer has three states: 1 for less, 0 for not less, and -1 when NaN makes the two
  // unordered. Testing it as a boolean would take -1 for true.
  EXPECT_EQ(LessThan(rt(), Num(kNaN), Int(2)), -1);
  // The text converts to NaN in version 6, so this is unordered as well.
  EXPECT_EQ(LessThan(rt(), Str("abc"), Int(2)), -1);
  EXPECT_EQ(LessThan(rt(), ObjValue(WithMethod("valueOf", Int(1))), Int(2)), 1);
  EXPECT_EQ(LessThan(rt(), Num(1.5), Int(1)), 0);
}

TEST_F(ConversionTest, EqualityRules) {
  Use(kV6);
  ScriptObject* o = NewObject();
  ScriptObject* three = WithMethod("valueOf", Int(3));
  // Loose equality converts between types, so true equals "1" through the number 1, while strict
  // equality wants the same type. An inline 10 and a boxed 10.0 are both numbers and so equal in
  // both. Null equals undefined but not 0.
  struct Case {
    ScriptValue a, b;
    bool equal, strict;
  };
  const Case cases[] = {
      {Str("10"), Int(10), true, false},
      {Int(10), Num(10.0), true, true},
      {ScriptValue::Bool(true), Int(1), true, false},
      {Int(0), ScriptValue::Bool(false), true, false},
      {ScriptValue::Null(), ScriptValue::Undefined(), true, false},
      {ScriptValue::Null(), Int(0), false, false},
      {Num(kNaN), Num(kNaN), false, false},
      {ObjValue(o), ObjValue(o), true, true},
      {ObjValue(o), ObjValue(NewObject()), false, false},
      {ObjValue(three), Int(3), true, false},
      {Str("abc"), Name("abc"), true, true},
      {Str("abc"), Str("abd"), false, false},
      {ScriptValue::Bool(true), Str("1"), true, false},
      {ScriptValue::Undefined(), ScriptValue::Undefined(), true, true},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(ValuesEqual(rt(), c.a, c.b), c.equal) << i;
    // Loose equality has to be symmetric, so each pair is also tried in reverse.
    EXPECT_EQ(ValuesEqual(rt(), c.b, c.a), c.equal) << i;
    EXPECT_EQ(StrictEquals(rt(), c.a, c.b), c.strict) << i;
  }
  // One boxed NaN word is equal to itself (its copies share the cell), in
  // both equalities; two NaN cells are unequal in both.
  ScriptValue nan = Num(kNaN);
  // The rule for a shared cell applies to boxed numbers, so the boxing is checked first.
  ASSERT_TRUE(nan.IsDouble());
  EXPECT_TRUE(ValuesEqual(rt(), nan, nan));
  EXPECT_TRUE(StrictEquals(rt(), nan, nan));
  ScriptValue other = Num(kNaN);
  EXPECT_FALSE(ValuesEqual(rt(), nan, other));
  EXPECT_FALSE(StrictEquals(rt(), nan, other));
  // The string converts to a NaN of its own, which equals no other number.
  EXPECT_FALSE(ValuesEqual(rt(), nan, Str("NaN")));
}

}  // namespace
}  // namespace vxm::test

namespace vxm::test {
namespace {

TEST_F(ConversionTest, UrlVariablesOfAnObject) {
  Use(kV6);
  ScriptObject* o = NewObject();
  Put(o, "name", Str("a b&c"));
  // Left out of all the expected texts below, as is the member marked as not enumerable.
  Put(o, "$hidden", Int(1));
  Put(o, "n", Int(7));
  Put(o, "quiet", Int(2), kAttrDontEnum);
  Put(o, "flag", ScriptValue::Bool(true));
  // The separator depends on the start text: '?' if it has none yet, '&' if a query is already
  // there. With noQuestionMark set, even an empty start gets '&' first. In the value "a b&c" the
  // space becomes '+' and the '&' becomes %26, so it can't be read as a separator.
  struct Case {
    const char* start;
    bool noQuestionMark;
    const char* expected;
  };
  const Case cases[] = {
      {"http://h/p", false, "http://h/p?name=a+b%26c&n=7&flag=true"},
      {"http://h/p?x=1", false, "http://h/p?x=1&name=a+b%26c&n=7&flag=true"},
      {"", true, "&name=a+b%26c&n=7&flag=true"},
  };
  for (const Case& c : cases) {
    StringBuffer buffer(c.start);
    buffer.AppendUrlVariables(rt(), o, 6, c.noQuestionMark, false);
    EXPECT_STREQ(buffer.Data(), c.expected);
  }
  StringBuffer empty("u");
  empty.AppendUrlVariables(rt(), NewObject(), 6, false, false);
  // With no variables to add, not even a '?' is appended.
  EXPECT_STREQ(empty.Data(), "u");
}

}  // namespace
}  // namespace vxm::test
