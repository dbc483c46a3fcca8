/*
 * Runs the text opcodes by calling DoTextAction on the operand stack and compares both type and
 * text of the single result. Each test picks a rule set with Use, which stays in force until the
 * next Use, because lengths, positions and character codes depend on the version. From version 6
 * on the opcodes work in characters; below it the narrow ones work in bytes, and separate
 * multibyte ones follow the system code page. That code page is set outside the fixture, so
 * TearDown puts it back.
 */
#include "player/actions/text_actions.h"

#include "core/bytecode/action_codes.h"
#include "core/base/code_pages.h"
#include "core/script/conversions.h"
#include "tests/player/interpreter/opcode_test_support.h"

namespace vxm::test {
namespace {

class TextActionTest : public OpcodeTest {
 protected:
  void TearDown() override {
    SetSystemCodePage(1252);
    OpcodeTest::TearDown();
  }
  // Leaves the result on the stack but expects a count of 1 every time, so it relies on PushAll
  // starting from an empty stack.
  std::string Run(uint8_t code, std::initializer_list<ScriptValue> operands) {
    PushAll(operands);
    EXPECT_TRUE(DoTextAction(rt(), stack(), code));
    EXPECT_EQ(stack().count(), 1u);
    return TypeAndText(Top());
  }
  ScriptValue StringObject(const char* text) {
    ScriptValue wrapped;
    EXPECT_EQ(WrapPrimitive(rt(), Str(text), &wrapped), 1);
    return Pin(wrapped);
  }
};

TEST_F(TextActionTest, LengthsByVersion) {
  const char* e = "h\xC3\xA9llo";  // five characters, six UTF-8 bytes
  // Undefined counts as empty text under the version 5 rules, hence length 0 and not the 9 of the
  // word "undefined".
  struct Case {
    Rules rules;
    uint8_t code;
    ScriptValue operand;
    const char* expected;
  } cases[] = {
      {kV6, kOpTextLength, Str(e), "number:5"},
      {kV6, kOpCharCount, Str(e), "number:5"},
      {kV6, kOpTextLength, Int(12345), "number:5"},
      {kV5, kOpTextLength, Str("abc", 5), "number:3"},
      {kV5, kOpTextLength, Str("\xE9t\xE9", 5), "number:3"},
      {kV5, kOpTextLength, ScriptValue::Undefined(), "number:0"},
  };
  for (const Case& c : cases) {
    Use(c.rules);
    EXPECT_EQ(Run(c.code, {c.operand}), c.expected) << c.rules.label << " " << Text(c.operand);
  }
  Use(kV6);
  EXPECT_EQ(Run(kOpTextLength, {StringObject("abcd")}), "number:4") << "String objects count units";
}

TEST_F(TextActionTest, SubstringsClampIndexAndCount) {
  // Positions start at 1, and smaller ones are raised to 1 without shortening the count: index -5
  // with count 2 still gives "ab". A count of -1 means the rest of the text, and an index past the
  // end gives an empty string.
  struct Case {
    Rules rules;
    int32_t index, count;
    const char* expected;
  } cases[] = {
      {kV6, 2, 3, "string:bcd"},      {kV6, 0, -1, "string:abcdef"}, {kV6, -5, 2, "string:ab"},
      {kV6, 5, 10, "string:ef"},      {kV6, 9, 2, "string:"},        {kV6, 1, 0, "string:"},
      {kV5, 2, 3, "string:bcd"},      {kV5, 0, -1, "string:abcdef"}, {kV5, 5, 10, "string:ef"},
      {kV4Frame, 3, 2, "string:cd"},
  };
  for (const Case& c : cases) {
    Use(c.rules);
    EXPECT_EQ(Run(kOpTextSubstring, {Str("abcdef", c.rules.version), Int(c.index), Int(c.count)}), c.expected)
        << c.rules.label << " index " << c.index << " count " << c.count;
  }
  Use(kV6);
  // Position 2 is the accented letter. It counts as one character although it takes two bytes.
  EXPECT_EQ(Run(kOpTextSubstring, {Str("h\xC3\xA9llo"), Int(2), Int(2)}), "string:\xC3\xA9l");
  EXPECT_EQ(Run(kOpTextSubstring, {Int(123456), Int(2), Int(3)}), "string:234") << "numbers go through text";
}

TEST_F(TextActionTest, ConcatAndToText) {
  EXPECT_EQ(Run(kOpTextConcat, {Str("ab"), Str("cd")}), "string:abcd");
  // Two numbers are joined as text, never added, so the result is "12" and not 3.
  EXPECT_EQ(Run(kOpTextConcat, {Int(1), Int(2)}), "string:12");
  EXPECT_EQ(Run(kOpToText, {Num(2.5)}), "string:2.5");
  Use(kV4Frame);
  EXPECT_EQ(Run(kOpTextConcat, {ScriptValue::Bool(true), Str("x", 4)}), "string:1x") << "old rules: booleans are 1/0";
}

TEST_F(TextActionTest, CharacterCodesByVersion) {
  // Version 6 reads a whole character: E2 82 AC gives 0x20AC, or 8364. Version 5 reads the first
  // byte, 0xE2, or 226. In the other direction version 5 keeps the low byte, so 321 becomes 65,
  // "A".
  struct Case {
    Rules rules;
    uint8_t code;
    ScriptValue operand;
    const char* expected;
  } cases[] = {
      {kV6, kOpByteOf, Str("A"), "number:65"},
      {kV6, kOpByteOf, Str("\xE2\x82\xAC"), "number:8364"},  // euro sign
      {kV6, kOpByteOf, Str(""), "number:0"},
      {kV5, kOpByteOf, Str("\x80", 5), "number:128"},   // the euro sign of the code page
      {kV5, kOpByteOf, Str("\xE2\x82\xAC"), "number:226"},  // a UTF-8 string stays UTF-8
      {kV6, kOpByteToText, Int(65), "string:A"},
      {kV6, kOpByteToText, Int(8364), "string:\xE2\x82\xAC"},
      {kV6, kOpByteToText, Int(0), "string:"},
      {kV5, kOpByteToText, Int(65 + 256), "string:A"},
  };
  for (const Case& c : cases) {
    Use(c.rules);
    EXPECT_EQ(Run(c.code, {c.operand}), c.expected) << c.rules.label << " " << ActionCodeName(c.code);
  }
}

TEST_F(TextActionTest, MultibyteFormsOnADoubleByteCodePage) {
  // The code page is switched first, as the strings and the multibyte opcodes below depend on it.
  ASSERT_TRUE(SetSystemCodePage(932));
  ASSERT_TRUE(GetAnsiCodePageIsMultiByte());
  Use(kV5);
  // The literal is split because "b" is a hex digit and would otherwise be read as part of the
  // escape before it. The string is four bytes, 61 82 A0 62, but three characters.
  ScriptValue hiragana = Str("a\x82\xA0" "b", 5);  // 'a', U+3042, 'b' as a code-page string
  EXPECT_EQ(Run(kOpCharCount, {hiragana}), "number:3");
  EXPECT_EQ(Run(kOpTextLength, {hiragana}), "number:4") << "the narrow form counts bytes";
  // Results read back as code-page text below version 6.
  EXPECT_EQ(Run(kOpCharSubstring, {hiragana, Int(2), Int(1)}), "string:\x82\xA0");
  // Two characters from position 2 take three bytes here, while the narrow form below stops after
  // two bytes.
  EXPECT_EQ(Run(kOpCharSubstring, {hiragana, Int(2), Int(2)}), "string:\x82\xA0" "b");
  EXPECT_EQ(Run(kOpTextSubstring, {hiragana, Int(2), Int(2)}), "string:\x82\xA0") << "the narrow form counts bytes";
  // Lead and trail byte combine as 0x82 * 256 + 0xA0 = 33440.
  EXPECT_EQ(Run(kOpCharCodeOf, {Str("\x82\xA0", 5)}), "number:33440");  // 0x82A0
  EXPECT_EQ(Run(kOpByteOf, {Str("\x82\xA0", 5)}), "number:130") << "the narrow form reads one byte";
  EXPECT_EQ(Run(kOpCharFromCode, {Int(0x82A0)}), "string:\x82\xA0");
  EXPECT_EQ(Run(kOpByteToText, {Int(0x82A0)}), "string:\xA0") << "the narrow form keeps the low byte";
  Use(kV6);
  EXPECT_EQ(Run(kOpCharCount, {hiragana}), "number:3") << "UTF-8 characters from version 6";
}

}  // namespace
}  // namespace vxm::test
