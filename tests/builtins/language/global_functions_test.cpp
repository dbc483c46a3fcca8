// escape, unescape, parseInt, parseFloat, trace, the markup escape and
// updateAfterEvent, called as the library binds them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "builtins/language/global_number_parsing.h"
#include "builtins/language/native_dispatchers.h"
#include "core/script/script_object.h"
#include "native_call_helper.h"
#include "natives_fixture.h"

namespace vxm::test {
namespace {

enum : int32_t { kEscape = 0, kUnescape = 1, kParseInt = 2, kParseFloat = 3, kTrace = 4, kXmlEscape = 5 };

class GlobalFunctionsTest : public NativesTest {
 protected:
  ScriptValue Call(int32_t index, std::initializer_list<ScriptValue> args) {
    return Keep(CallNative(p(), &GlobalFunctionNatives, index, args).result);
  }
  std::string CallText(int32_t index, const char* text) { return Text(Call(index, {Str(text)})); }
  double CallNumber(int32_t index, std::initializer_list<ScriptValue> args) {
    ScriptValue v = Call(index, args);
    EXPECT_TRUE(v.IsNumber());
    return v.IsNumber() ? v.NumberValue() : -12345;
  }
  void SetUseCodepage(bool on) {
    ScriptObject* system = At("System");
    ASSERT_NE(system, nullptr);
    ASSERT_TRUE(system->PutBoolByName(p(), "useCodepage", on));
  }
};

TEST_F(GlobalFunctionsTest, EscapeKeepsOnlyLettersAndDigits) {
  struct Case { const char* in; const char* out; } cases[] = {
      {"a b", "a%20b"},
      {"Az09", "Az09"},
      {"-_.*", "%2D%5F%2E%2A"},
      {"\xC3\xA9", "%C3%A9"},  // the two UTF-8 bytes of e acute
      {"100%", "100%25"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CallText(kEscape, c.in), c.out) << c.in;
}

TEST_F(GlobalFunctionsTest, UnescapeDecodesEscapesPlusAndBrokenEscapes) {
  struct Case { const char* in; const char* out; } cases[] = {
      {"%41%4", "A"},          // an escape cut by the end ends the text
      {"a+b", "a b"},
      {"%zz!", "z!"},          // both digits bad: only the second letter stays
      {"%4z!", "!"},           // the second digit bad: all three go
      {"%", ""},
      {"x%", "x"},
      {"%c3%a9", "\xC3\xA9"},  // lower-case digits
      {"\xC3\xA9+", "\xC3\xA9 "},  // a UTF-8 sequence passes as it is
  };
  for (const Case& c : cases) EXPECT_EQ(CallText(kUnescape, c.in), c.out) << c.in;
}

TEST_F(GlobalFunctionsTest, SystemUseCodepageChangesBothDirections) {
  Global();
  SetUseCodepage(true);
  EXPECT_EQ(CallText(kEscape, "\xC3\xA9"), "%E9");  // one code-page byte
  // The decoded bytes are code-page text, converted to UTF-8: C3 A9 are two
  // characters then.
  EXPECT_EQ(CallText(kUnescape, "%E9"), "\xC3\xA9");
  EXPECT_EQ(CallText(kUnescape, "%C3%A9"), "\xC3\x83\xC2\xA9");
  SetUseCodepage(false);
  EXPECT_EQ(CallText(kEscape, "\xC3\xA9"), "%C3%A9");
}

TEST_F(GlobalFunctionsTest, ParseIntByPrefixAndRadix) {
  struct Case { const char* text; double radix; double expected; } cases[] = {
      {"0x1F", 0, 31},  {"-0x10", 0, -16}, {"+0X10", 0, 16},  {"010", 0, 8},   {"09", 0, 9},
      {"  12abc", 0, 12}, {"0x1F", 10, 1}, {"z", 36, 35},     {"Z", 36, 35},   {"-0x10", 16, -16},
      {"ff", 16, 255},  {"777", 8, 511},   {"8", 8, NAN},     {"12", 1, NAN},  {"12", 37, NAN},
      {"", 0, NAN},     {"abc", 0, NAN},   {"-", 0, NAN},     {"0", 0, 0},     {"\t\r\n-7", 0, -7},
      {"1e3", 0, 1},    {"0x", 0, NAN},    {"017", 10, 17},   {"4294967296", 0, 4294967296.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " radix " + std::to_string(c.radix));
    double got = c.radix == 0 ? CallNumber(kParseInt, {Str(c.text)}) : CallNumber(kParseInt, {Str(c.text), Num(c.radix)});
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(got)) << got;
    } else {
      EXPECT_EQ(got, c.expected);
    }
  }
}

TEST_F(GlobalFunctionsTest, NumberTextTests) {
  EXPECT_TRUE(HasHexPrefix("-0x1"));
  EXPECT_FALSE(HasHexPrefix(" 0x1"));  // no space is skipped
  EXPECT_TRUE(IsOctalText("0"));
  EXPECT_TRUE(IsOctalText("-017"));
  EXPECT_FALSE(IsOctalText("018"));
  EXPECT_FALSE(IsOctalText(" 017"));
  EXPECT_EQ(ParseIntDigitsRadix("1010", 2), 10);
  EXPECT_TRUE(std::isnan(ParseIntDigitsRadix("1", 0)));
  // A byte above 127 is no digit.
  EXPECT_EQ(ParseIntDigitsRadix("12\xC3", 36), 1 * 36 + 2);
}

TEST_F(GlobalFunctionsTest, ParseFloatReadsALeadingNumber) {
  EXPECT_EQ(CallNumber(kParseFloat, {Str("3.5e2xyz")}), 350);
  EXPECT_EQ(CallNumber(kParseFloat, {Str("  -1.25")}), -1.25);
  EXPECT_EQ(CallNumber(kParseFloat, {Str(".5")}), 0.5);
  EXPECT_TRUE(std::isnan(CallNumber(kParseFloat, {Str("xyz")})));
  EXPECT_TRUE(std::isnan(CallNumber(kParseFloat, {Str("")})));
}

TEST_F(GlobalFunctionsTest, MissingArgumentsAndTraceLeaveUndefined) {
  for (int32_t index : {kEscape, kUnescape, kParseInt, kParseFloat, kTrace, kXmlEscape}) {
    EXPECT_TRUE(Call(index, {}).IsUndefined()) << index;
  }
  EXPECT_TRUE(Call(kTrace, {Str("hello")}).IsUndefined());
  EXPECT_TRUE(Call(6, {Str("x")}).IsUndefined());
}

TEST_F(GlobalFunctionsTest, TheMarkupEscapeReplacesTheFiveCharacters) {
  EXPECT_EQ(CallText(kXmlEscape, "<a href=\"x\">'&'</a>"),
            "&lt;a href=&quot;x&quot;&gt;&apos;&amp;&apos;&lt;/a&gt;");
}

TEST_F(GlobalFunctionsTest, UpdateAfterEventRequestsARepaint) {
  p().updateAfterEventPending = false;
  CallNative(p(), &UpdateAfterEventNative, 0, {});
  EXPECT_TRUE(p().updateAfterEventPending);
}

TEST_F(GlobalFunctionsTest, ScriptsOfOldMoviesDecodeByteByByte) {
  // Below version 6 a UTF-8 lead byte is an ordinary byte: "+" after it
  // becomes a space as usual.
  UseMovieVersion(5);
  EXPECT_EQ(CallText(kUnescape, "%41+"), "A ");
  EXPECT_EQ(CallText(kEscape, "a b"), "a%20b");
}

}  // namespace
}  // namespace vxm::test
