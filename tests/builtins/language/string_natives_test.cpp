/*
 * Calls the StringNatives dispatcher by method number and compares the results as text. Behaviour
 * that depends on the movie version is reached through Wrapper(), which sets the root's security
 * version before it builds a String object; CallText() works on a plain string and leaves that
 * version alone. Pieces() flattens an array with its length in front, so an empty array ("0:") and
 * an array of one empty string ("1:") stay apart.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "builtins/language/native_dispatchers.h"
#include "core/memory/gc_root.h"
#include "core/memory/mem_alloc.h"
#include "core/script/prop_entry.h"
#include "core/script/script_object.h"
#include "native_call_helper.h"
#include "natives_fixture.h"

namespace vxm::test {
namespace {

enum : int32_t {
  kConstructor = 0, kToString = 2, kToUpperCase = 3, kCharAt = 5, kCharCodeAt = 6, kConcat = 7,
  kIndexOf = 8, kLastIndexOf = 9, kSlice = 10, kSubstring = 11, kSplit = 12, kSubstr = 13,
  kFromCharCode = 14,
};

class StringNativesTest : public NativesTest {
 protected:
  // A String object owned by a movie of that version.
  ScriptValue Wrapper(const char* text, int version) {
    // The version stays on the root after the return, so a later Call() on the object runs under
    // it too.
    root()->security.version = version;
    ScriptValue self;
    EXPECT_TRUE(self.SetNewObject(p()));
    Keep(self);
    // The constructor fills the object it is given as self; its result is ignored and the tests go
    // on with self.
    CallNative(p(), &StringNatives, kConstructor, {Str(text)}, self, true);
    return self;
  }
  ScriptValue Call(ScriptValue self, int32_t index, std::initializer_list<ScriptValue> args) {
    return Keep(CallNative(p(), &StringNatives, index, args, self).result);
  }
  std::string CallText(const char* self, int32_t index, std::initializer_list<ScriptValue> args) {
    return Text(Call(Str(self), index, args));
  }
  // The elements of an array result joined by '|', with their count.
  std::string Pieces(ScriptValue array) {
    if (!array.IsObject()) return "<not an array>";
    ScriptObject* a = array.Object();
    int32_t n = a->GetLength(p());
    std::string out = std::to_string(n) + ":";
    for (int32_t i = 0; i < n; ++i) {
      ScriptValue e;
      a->GetElement(p(), i, &e);
      // An empty element adds nothing between the bars, so a, empty, c reads "a||c".
      out += (i ? "|" : "") + Text(e);
    }
    return out;
  }
};

TEST_F(StringNativesTest, RangesOfSliceSubstringAndSubstr) {
  // substring swaps reversed bounds, (5, 2) giving "234", while slice(2, 1) is empty. A negative
  // bound is 0 for substring but counts from the end for slice and substr: slice(-3) starts at 7.
  // The second argument of substr is a length, so (-2, 5) starts at 8 and is cut to "89".
  struct Case { int32_t method; std::vector<double> args; const char* text; } cases[] = {
      {kSubstring, {5, 2}, "234"}, {kSubstring, {10}, ""}, {kSubstring, {2}, "23456789"},
      {kSubstring, {-4, 3}, "012"}, {kSlice, {-3}, "789"}, {kSlice, {2, 1}, ""},
      {kSlice, {-100, 2}, "01"}, {kSubstr, {-2, 5}, "89"}, {kSubstr, {3, 2}, "34"},
      {kSubstr, {8, -1}, ""}, {kCharAt, {-1}, ""}, {kCharAt, {4}, "4"}, {kCharAt, {}, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.method) + " " + c.text);
    // The count of arguments matters to the natives, so each count has its own call instead of
    // padding with undefined.
    if (c.args.size() == 0) EXPECT_EQ(CallText("0123456789", c.method, {}), c.text);
    else if (c.args.size() == 1) EXPECT_EQ(CallText("0123456789", c.method, {Num(c.args[0])}), c.text);
    else EXPECT_EQ(CallText("0123456789", c.method, {Num(c.args[0]), Num(c.args[1])}), c.text);
  }
  EXPECT_EQ(CallText("abc", kSlice, {}), "<undefined>");
}

TEST_F(StringNativesTest, SearchingForwardAndBackward) {
  EXPECT_EQ(CallText("abcabc", kIndexOf, {Str("")}), "0");
  EXPECT_EQ(CallText("abcabc", kLastIndexOf, {Str("")}), "6");
  // Starting at 2 skips the match at 1 and finds the one at 4; a negative start, as in the next
  // check, counts as 0.
  EXPECT_EQ(CallText("abcabc", kIndexOf, {Str("bc"), Num(2)}), "4");
  EXPECT_EQ(CallText("abcabc", kIndexOf, {Str("bc"), Num(-5)}), "1");
  EXPECT_EQ(CallText("abcabc", kLastIndexOf, {Str("bc")}), "4");
  // A backward search takes the last match that begins at or before the start: 4 lies beyond 3, so
  // 1 is found.
  EXPECT_EQ(CallText("abcabc", kLastIndexOf, {Str("bc"), Num(3)}), "1");
  EXPECT_EQ(CallText("abc", kIndexOf, {Str("abcd")}), "-1");
  EXPECT_EQ(CallText("abc", kIndexOf, {}), "<undefined>");
}

TEST_F(StringNativesTest, SplitByVersion) {
  // A null separator or a limit of -1 means the argument is not passed. Version 5 splits at commas
  // when no separator is given and leaves the text whole for an empty or longer separator; version
  // 6 keeps the text whole without a separator and cuts it into characters for an empty one.
  struct Case { int version; const char* text; const char* separator; int limit; const char* pieces; } cases[] = {
      {6, "", ",", -1, "1:"},          {6, "", "", -1, "0:"},
      {6, "a,b", nullptr, -1, "1:a,b"}, {6, "a,b,,c", ",", -1, "4:a|b||c"},
      {6, "a--b--", "--", -1, "3:a|b|"}, {6, "abc", "", -1, "3:a|b|c"},
      {6, "a,b,c", ",", 2, "2:a|b"},    {6, "a,b,c", ",", 0, "0:"},
      {5, "a,b", nullptr, -1, "2:a|b"},  {5, "a--b", "--", -1, "1:a--b"},
      {5, "abc", "", -1, "1:abc"},      {5, "", ",", -1, "1:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + " '" + c.text + "' by " + (c.separator ? c.separator : "none"));
    ScriptValue self = Wrapper(c.text, c.version);
    ScriptValue r;
    if (c.separator == nullptr) r = Call(self, kSplit, {});
    else if (c.limit < 0) r = Call(self, kSplit, {Str(c.separator)});
    else r = Call(self, kSplit, {Str(c.separator), Num(c.limit)});
    EXPECT_EQ(Pieces(r), c.pieces);
  }
}

TEST_F(StringNativesTest, CodesAndCase) {
  // A position past the end gives NaN from version 6 and 0 in version 5.
  EXPECT_EQ(Text(Call(Wrapper("", 6), kCharCodeAt, {Num(0)})), "NaN");
  EXPECT_EQ(Text(Call(Wrapper("", 5), kCharCodeAt, {Num(0)})), "0");
  EXPECT_EQ(CallText("AB", kCharCodeAt, {Num(1)}), "66");
  // A code of 0 ends the text, so the 66 after it is dropped.
  EXPECT_EQ(Text(CallNative(p(), &StringNatives, kFromCharCode, {Num(65), Num(0), Num(66)}).result), "A");
  // Codes wrap at 16 bits: 65 + 65536 is 65 again, the letter A.
  EXPECT_EQ(Text(CallNative(p(), &StringNatives, kFromCharCode, {Num(65 + 65536), Num(0x42)}).result), "AB");
  EXPECT_EQ(CallText("abC", kToUpperCase, {}), "ABC");
  EXPECT_EQ(CallText("ab", kConcat, {Str("c"), Num(1)}), "abc1");
}

TEST_F(StringNativesTest, ConstructorAndToString) {
  ScriptValue self = Wrapper("hello", 8);
  EXPECT_EQ(self.Object()->classCode(), kClassString);
  PropEntry* length = Own(self.Object(), "length");
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(Text(length->value), "5");
  EXPECT_EQ(Text(Call(self, kToString, {})), "hello");
  ScriptValue plain;
  ASSERT_TRUE(plain.SetNewObject(p()));
  Keep(plain);
  // An object the String constructor has not filled holds no text, and toString gives undefined.
  EXPECT_TRUE(Call(plain, kToString, {}).IsUndefined());
  // Called without an object, the constructor acts as a conversion, and no argument gives an empty
  // string, not undefined.
  EXPECT_EQ(Text(CallNative(p(), &StringNatives, kConstructor, {}).result), "");
  EXPECT_EQ(Text(CallNative(p(), &StringNatives, kConstructor, {Num(12)}).result), "12");
}

}  // namespace
}  // namespace vxm::test
