// The dispatchers that no library name binds: the library-script test
// (table 2), conversions (3), case conversion (102) and loopback ports (2341).
#include <string>

#include "builtins/language/native_dispatchers.h"
#include "core/script/script_string.h"
#include "library_fixture.h"
#include "native_call_helper.h"

namespace vxm::test {
namespace {

class UnboundNativesTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    ASSERT_NE(Global(), nullptr);
  }
  ScriptValue Text(const char* s) {
    ScriptValue v;
    v.SetStringCopy(p(), s, 8);
    return v;
  }
  ScriptValue Number(double d) {
    ScriptValue v;
    v.SetNumber(p(), d);
    return v;
  }
  std::string Show(ScriptValue v) {
    if (v.IsUndefined()) return "<undefined>";
    char* text = ValueToCString(p(), v);
    std::string s = text != nullptr ? text : "<null>";
    MemFree(text);
    return (v.IsStringOrName() ? "s:" : v.IsNumber() ? "n:" : v.TypeCode() == kTypeBool ? "b:" : "o:") + s;
  }
};

TEST_F(UnboundNativesTest, ConversionsNeedExactlyOneArgument) {
  struct Case {
    int index;
    int argc;
    ScriptValue arg;
    const char* expected;
  };
  const Case cases[] = {
      {0, 1, ScriptValue::InlineInt(12), "s:12"},
      {0, 1, ScriptValue::Null(), "s:null"},
      {1, 1, Text("  42"), "n:42"},
      {1, 1, Text("x"), "n:NaN"},
      {2, 1, Text(""), "b:false"},
      {2, 1, ScriptValue::InlineInt(3), "b:true"},
      {3, 1, Text("abc"), "o:abc"},
      {0, 0, ScriptValue::Undefined(), "<undefined>"},
      {1, 2, ScriptValue::InlineInt(1), "<undefined>"},
      {9, 1, ScriptValue::InlineInt(1), "<undefined>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.index) + ":" + c.expected);
    NativeResult r = c.argc == 0   ? CallNative(p(), &ConversionNatives, c.index, {})
                     : c.argc == 1 ? CallNative(p(), &ConversionNatives, c.index, {c.arg})
                                   : CallNative(p(), &ConversionNatives, c.index, {c.arg, c.arg});
    EXPECT_EQ(Show(r.result), c.expected);
    r.result.Release();
  }
}

TEST_F(UnboundNativesTest, ConversionToAnObjectKeepsObjects) {
  ScriptObject* object = NewScriptObject(p(), 4);
  ScriptValue v = ScriptValue::Tagged(object, kTagObject);
  NativeResult r = CallNative(p(), &ConversionNatives, 3, {v});
  EXPECT_EQ(r.result.word, v.word);
  r.result.Release();
}

TEST_F(UnboundNativesTest, NumbersFormatInARadixOfTwoToThirtySix) {
  struct Case {
    double number;
    int argc;
    int radix;
    const char* expected;
  };
  const Case cases[] = {
      {255, 1, 16, "ff"},        {-255, 1, 16, "-ff"},     {255.9, 1, 2, "11111111"},
      {255, 1, 10, "255"},       {0.5, 1, 10, "0.5"},      {0.5, 0, 0, "0.5"},
      {255, 1, 37, "255"},       {255, 1, 1, "255"},       {4294967297.0, 1, 16, "1"},
      {2147483648.0, 1, 16, "-80000000"},                  {35, 1, 36, "z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    NativeResult r = c.argc == 0 ? CallNative(p(), &ConversionNatives, 4, {}, Number(c.number))
                                 : CallNative(p(), &ConversionNatives, 4, {ScriptValue::InlineInt(c.radix)},
                                              Number(c.number));
    EXPECT_EQ(Show(r.result), std::string("s:") + c.expected);
  }
}

TEST_F(UnboundNativesTest, CaseConversionChangesOnlyAsciiLetters) {
  struct Case {
    int index;
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {0, "abc-XYZ 09", "ABC-XYZ 09"},
      {1, "abc-XYZ 09", "abc-xyz 09"},
      {0, "\xc3\xa9t\xc3\xa9", "\xc3\xa9T\xc3\xa9"},  // multi-byte characters skipped whole
      {1, "\xe2\x82\xac" "A", "\xe2\x82\xac" "a"},
      {7, "MiXeD", "mixed"},  // any other index lowers
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    NativeResult r = CallNative(p(), &StringCaseNatives, c.index, {}, Text(c.text));
    EXPECT_EQ(Show(r.result), std::string("s:") + c.expected);
  }
}

TEST_F(UnboundNativesTest, TheLibraryScriptTestAnswersTrueOnlyInsideAKind2Context) {
  NativeResult outside = CallNative(p(), &LibraryScriptNative, 0, {});
  EXPECT_EQ(Show(outside.result), "b:false");
  auto* context = new (p().collector()) ScriptContext(&p());
  context->kind = 2;
  p().displayList().PushScriptContext(context);
  NativeResult inside = CallNative(p(), &LibraryScriptNative, 5, {});
  p().displayList().PopScriptContext();
  EXPECT_EQ(Show(inside.result), "b:true");
}

TEST_F(UnboundNativesTest, LoopbackPortsNeverOpenForMovies) {
  // Any movie can make these functions through XSnative: no port is opened.
  NativeResult open = CallNative(p(), &LocalPortNatives, 5, {ScriptValue::InlineInt(4000)});
  EXPECT_EQ(Show(open.result), "b:false");
  EXPECT_EQ(p().loopbackPorts.count(), 0);
  NativeResult close = CallNative(p(), &LocalPortNatives, 1, {ScriptValue::InlineInt(4000)});
  EXPECT_EQ(Show(close.result), "b:false");
  NativeResult exchange = CallNative(p(), &LocalPortNatives, 19, {ScriptValue::InlineInt(4000), Text("hello")});
  EXPECT_EQ(Show(exchange.result), "s:");
  EXPECT_EQ(Show(CallNative(p(), &LocalPortNatives, 5, {}).result), "<undefined>");
  EXPECT_EQ(Show(CallNative(p(), &LocalPortNatives, 19, {ScriptValue::InlineInt(4000)}).result), "<undefined>");
}

}  // namespace
}  // namespace vxm::test
