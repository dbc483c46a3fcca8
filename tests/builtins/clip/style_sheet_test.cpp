// TextField.StyleSheet's table-113 natives: the constructor, the CSS,
// font-family and colour parsers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtins/language/native_dispatchers.h"
#include "tests/builtins/language/native_call_helper.h"
#include "tests/builtins/clip/style_sheet_fixture.h"

namespace vxm::test {
namespace {

using StyleSheetTest = StyleSheetFixture;

// Looks at the object the script built from the C++ side: its class code, not just its being an
// object, marks it as a style sheet.
TEST_F(StyleSheetTest, TheConstructorMakesAStyleSheet) {
  ASSERT_TRUE(RunWithSheet(""));
  PropEntry* s = Own(root()->scriptObject, "s");
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->value.IsObject());
  EXPECT_EQ(s->value.Object()->classCode(), kClassStyleSheet);
}

TEST_F(StyleSheetTest, ColorAndFontFamilyNatives) {
  struct Case {
    const char* text;
    // Both outcomes are compared as text, so a refused colour appears as "null". A colour needs
    // exactly six digits after the sign: #A0B0C0 is 160 * 65536 + 176 * 256 + 192 = 10531008,
    // while four or seven digits are refused.
    const char* result;
  } colors[] = {{"#0000ff", "255"}, {"#A0B0C0", "10531008"}, {"#00FF", "null"}, {"#00FF001", "null"}, {"red", "null"}};
  for (const Case& c : colors) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Text(CallNative(p(), &StyleSheetNatives, 103, {Str(c.text)}, NewObjectValue()).result), c.result);
  }
  // Generic names map to device fonts, serif to _serif and mono to _typewriter; the quoted name
  // passes through without its quotes.
  EXPECT_EQ(Text(CallNative(p(), &StyleSheetNatives, 102, {Str("\"Times New Roman\", serif, mono")}, NewObjectValue())
                     .result),
            "Times New Roman,_serif,_typewriter");
  EXPECT_TRUE(CallNative(p(), &StyleSheetNatives, 102, {}, NewObjectValue()).result.IsNull());
  // Without a this object nothing happens.
  EXPECT_TRUE(CallNative(p(), &StyleSheetNatives, 103, {Str("#0000ff")}).result.IsUndefined());
}

TEST_F(StyleSheetTest, ASyntaxErrorGivesNull) {
  // Seventeen selectors share one rule here, and the whole parse gives null. The other text breaks
  // off before the colon.
  EXPECT_TRUE(CallNative(p(), &StyleSheetNatives, 101, {Str("a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q{x:1}")}, NewObjectValue())
                  .result.IsNull());
  EXPECT_TRUE(CallNative(p(), &StyleSheetNatives, 101, {Str("p{color")}, NewObjectValue()).result.IsNull());
}

TEST_F(StyleSheetTest, ParseCssInternalBuildsOneObjectPerSelector) {
  const NativeResult r =
      CallNative(p(), &StyleSheetNatives, 101, {Str("h1, .x {font-size: 12px; margin-left: 3}")}, NewObjectValue());
  ASSERT_TRUE(r.result.IsObject());
  ScriptObject* result = r.result.Object();
  // Both selectors of the list must own an object with the full set of declarations, under
  // camel-case names.
  for (const char* selector : {"h1", ".x"}) {
    SCOPED_TRACE(selector);
    PropEntry* style = Own(result, selector);
    ASSERT_NE(style, nullptr);
    ASSERT_TRUE(style->value.IsObject());
    EXPECT_EQ(Text(Own(style->value.Object(), "fontSize")->value), "12px");
    EXPECT_EQ(Text(Own(style->value.Object(), "marginLeft")->value), "3");
  }
  // With a this object but no argument the answer is null, whereas a call without this gives
  // undefined.
  EXPECT_TRUE(CallNative(p(), &StyleSheetNatives, 101, {}, NewObjectValue()).result.IsNull());
  EXPECT_TRUE(CallNative(p(), &StyleSheetNatives, 103, {}, NewObjectValue()).result.IsNull());
}

}  // namespace
}  // namespace vxm::test
