#include "core/bytecode/action_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/bytecode/action_codes.h"
#include "tools/lib/action_assembler.h"

namespace vxm {
namespace {

using tools::ActionAssembler;
using tools::Bytes;
using tools::PushItem;

std::vector<PushEntry> DecodePushes(const DecodedAction& record) {
  std::vector<PushEntry> out;
  OperandReader reader(record.operands, record.operandLength);
  PushEntry entry;
  while (!reader.AtEnd()) {
    if (DecodePushEntry(reader, &entry) && entry.valid) out.push_back(entry);
  }
  return out;
}

DecodedAction First(const Bytes& block) {
  DecodedAction record;
  EXPECT_TRUE(DecodeActionRecord(block.data(), static_cast<uint32_t>(block.size()), 0, &record));
  return record;
}

TEST(ActionFormatTest, PushOfIntegerThenUndefined) {
  Bytes block = {0x96, 0x06, 0x00, 0x07, 0x2A, 0x00, 0x00, 0x00, 0x03};
  DecodedAction record = First(block);
  EXPECT_EQ(record.code, 0x96);
  EXPECT_EQ(record.next, 9u);
  auto entries = DecodePushes(record);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].type, kPushInteger);
  EXPECT_EQ(entries[0].number, 42);
  EXPECT_EQ(entries[1].type, kPushUndefined);
}

TEST(ActionFormatTest, DoubleEntryStoresItsHighWordFirst) {
  Bytes block = {0x96, 0x09, 0x00, 0x06, 0x00, 0x00, 0xF0, 0x3F, 0x00, 0x00, 0x00, 0x00};
  auto entries = DecodePushes(First(block));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].number, 1.0);
  // The assembler writes the same layout.
  Bytes made = ActionAssembler().Push(PushItem::Double(1.0)).Finish();
  EXPECT_EQ(made, block);
}

TEST(ActionFormatTest, UnassignedLongCodeIsSkippedByItsLength) {
  Bytes block = {0xA5, 0x05, 0x00, 1, 2, 3, 4, 5, 0x06};
  DecodedAction record = First(block);
  EXPECT_EQ(record.next, 8u);
  EXPECT_EQ(ActionHandlerIndex(0xA5), 0);
  EXPECT_EQ(ActionCodeName(0xA5), nullptr);
  ASSERT_TRUE(DecodeActionRecord(block.data(), 9, record.next, &record));
  EXPECT_EQ(record.code, kOpPlay);
  EXPECT_EQ(record.next, 9u);
}

TEST(ActionFormatTest, UnknownPushTypeConsumesOneByte) {
  Bytes block = ActionAssembler()
                    .Push({PushItem::Raw(10), PushItem::Integer(7), PushItem::Raw(200),
                           PushItem::Boolean(true)})
                    .Finish();
  auto entries = DecodePushes(First(block));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].number, 7);
  EXPECT_EQ(entries[1].type, kPushBoolean);
  EXPECT_EQ(entries[1].index, 1u);
}

TEST(ActionFormatTest, EveryPushTypeRoundTrips) {
  Bytes block = ActionAssembler()
                    .Push({PushItem::String("hi"), PushItem::Float(2.5f), PushItem::Null(),
                           PushItem::Undefined(), PushItem::Register(3), PushItem::Boolean(false),
                           PushItem::Double(-0.125), PushItem::Integer(-5), PushItem::Constant(7),
                           PushItem::Constant(300)})
                    .Finish();
  auto e = DecodePushes(First(block));
  ASSERT_EQ(e.size(), 10u);
  EXPECT_STREQ(e[0].text, "hi");
  EXPECT_EQ(e[1].number, 2.5);
  EXPECT_EQ(e[2].type, kPushNull);
  EXPECT_EQ(e[3].type, kPushUndefined);
  EXPECT_EQ(e[4].index, 3u);
  EXPECT_EQ(e[5].index, 0u);
  EXPECT_EQ(e[6].number, -0.125);
  EXPECT_EQ(e[7].number, -5);
  EXPECT_EQ(e[8].type, kPushConstant8);
  EXPECT_EQ(e[8].index, 7u);
  EXPECT_EQ(e[9].type, kPushConstant16);
  EXPECT_EQ(e[9].index, 300u);
}

TEST(ActionFormatTest, RecordsNeverReachPastTheirBlock) {
  struct Case {
    const char* what;
    Bytes bytes;
    uint32_t operandLength;
    bool truncated;
  };
  const Case cases[] = {
      {"length beyond the block", {0x96, 0xFF, 0xFF, 0x07, 1}, 2, true},
      {"length field cut", {0x96, 0x01}, 0, true},
      {"long code at the very end", {0x96}, 0, true},
      {"exact fit", {0x96, 0x02, 0x00, 0x05, 0x01}, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Copy to a block of exactly that size so ASan sees any overread.
    std::vector<uint8_t> exact(c.bytes);
    DecodedAction record;
    ASSERT_TRUE(DecodeActionRecord(exact.data(), static_cast<uint32_t>(exact.size()), 0, &record));
    EXPECT_EQ(record.operandLength, c.operandLength);
    EXPECT_EQ(record.truncated, c.truncated);
    EXPECT_LE(record.next, exact.size());
    EXPECT_FALSE(DecodeActionRecord(exact.data(), static_cast<uint32_t>(exact.size()),
                                    static_cast<uint32_t>(exact.size()), &record));
  }
}

TEST(ActionFormatTest, PayloadsCutByTheExtentPushNothing) {
  const Bytes payloads[] = {
      {0x07, 0x01, 0x02},  // integer with 2 of 4 bytes
      {0x06, 0, 0, 0, 0, 0},  // double with 5 of 8 bytes
      {0x00, 'a', 'b'},    // unterminated string
      {0x09, 0x01},        // u16 constant cut
  };
  for (const Bytes& p : payloads) {
    Bytes block = ActionAssembler().Record(0x96, p).Finish();
    DecodedAction record = First(block);
    OperandReader reader(record.operands, record.operandLength);
    PushEntry entry;
    EXPECT_FALSE(DecodePushEntry(reader, &entry));
    EXPECT_TRUE(reader.overrun());
    EXPECT_TRUE(reader.AtEnd());
  }
}

TEST(ActionFormatTest, OpcodeTableAssignsEveryCode) {
  const uint8_t unassigned[] = {0x01, 0x02, 0x03, 0x16, 0x19, 0x1A, 0x1B, 0x1E, 0x1F, 0x2D,
                                0x2E, 0x2F, 0x38, 0x39, 0x56, 0x5F, 0x6A, 0x80, 0x82, 0x84,
                                0x86, 0x90, 0x93, 0x95, 0x97, 0x98, 0x9C, 0xA0, 0xFF};
  for (uint8_t code : unassigned) {
    EXPECT_EQ(ActionHandlerIndex(code), 0) << int(code);
    EXPECT_EQ(ActionCodeName(code), nullptr) << int(code);
  }
  int highest = 0;
  int named = 0;
  for (int code = 0; code < 256; ++code) {
    int handler = ActionHandlerIndex(static_cast<uint8_t>(code));
    highest = std::max(highest, handler);
    if (const char* name = ActionCodeName(static_cast<uint8_t>(code))) {
      ++named;
      EXPECT_EQ(ActionCodeFromName(name), code) << name;
      if (code != 0 && code != 0x89) {
        EXPECT_GT(handler, 0) << name;
      }
    }
  }
  EXPECT_EQ(highest, kActionHandlerCount);
  EXPECT_EQ(named, 101);  // 100 assigned codes and the end code
  EXPECT_EQ(ActionHandlerIndex(kOpTextLength), ActionHandlerIndex(kOpCharCount));
  EXPECT_EQ(ActionHandlerIndex(kOpByteToText), ActionHandlerIndex(kOpCharFromCode));
  EXPECT_NE(ActionHandlerIndex(kOpAdd), ActionHandlerIndex(kOpNumAdd));
  EXPECT_EQ(ActionHandlerIndex(0x89), 0);
}

TEST(ActionFormatTest, FunctionDefinitionsOfBothForms) {
  ActionAssembler a;
  a.BeginFunction("f", {"x", "y"}).Op("OpPlay").Op("OpStop").EndFunction();
  a.BeginFunctionEx("g", 4, kPreloadThis | kSuppressSuper, {{"a", 2}, {"b", 0}})
      .Push(PushItem::Integer(1))
      .Op("OpReturn")
      .EndFunction();
  Bytes block = a.End().Finish();

  DecodedAction record = First(block);
  ASSERT_EQ(record.code, kOpDefineFunction);
  FunctionDefinition def;
  ASSERT_TRUE(DecodeFunctionDefinition(record, false, &def));
  EXPECT_STREQ(def.name, "f");
  EXPECT_EQ(def.paramCount, 2);
  EXPECT_EQ(def.bodySize, 2);
  ParameterWalker walk(record, def, false);
  uint8_t reg = 9;
  const char* name = nullptr;
  ASSERT_TRUE(walk.Next(&reg, &name));
  EXPECT_EQ(reg, 0);
  EXPECT_STREQ(name, "x");
  ASSERT_TRUE(walk.Next(&reg, &name));
  EXPECT_STREQ(name, "y");
  EXPECT_FALSE(walk.Next(&reg, &name));

  DecodedAction body;
  ASSERT_TRUE(DecodeActionRecord(block.data(), uint32_t(block.size()), record.next, &body));
  EXPECT_EQ(body.code, kOpPlay);

  DecodedAction ex;
  ASSERT_TRUE(DecodeActionRecord(block.data(), uint32_t(block.size()),
                                 record.next + def.bodySize, &ex));
  ASSERT_EQ(ex.code, kOpDefineFunctionEx);
  ASSERT_TRUE(DecodeFunctionDefinition(ex, true, &def));
  EXPECT_STREQ(def.name, "g");
  EXPECT_EQ(def.registerCount, 4);
  EXPECT_EQ(def.flags, kPreloadThis | kSuppressSuper);
  EXPECT_EQ(def.bodySize, 9);  // push of an integer (8) and return (1)
  ParameterWalker walkEx(ex, def, true);
  ASSERT_TRUE(walkEx.Next(&reg, &name));
  EXPECT_EQ(reg, 2);
  EXPECT_STREQ(name, "a");
  ASSERT_TRUE(walkEx.Next(&reg, &name));
  EXPECT_EQ(reg, 0);
  EXPECT_STREQ(name, "b");
  EXPECT_EQ(block[ex.next + def.bodySize], 0);  // the end code follows the body
}

TEST(ActionFormatTest, CutFunctionDefinitionIsIncomplete) {
  Bytes full = ActionAssembler().BeginFunctionEx("g", 3, 0, {{"p", 1}}).EndFunction().Finish();
  for (size_t cut = 3; cut < full.size(); ++cut) {
    std::vector<uint8_t> exact(full.begin(), full.begin() + cut);
    DecodedAction record;
    ASSERT_TRUE(DecodeActionRecord(exact.data(), uint32_t(cut), 0, &record));
    FunctionDefinition def;
    EXPECT_FALSE(DecodeFunctionDefinition(record, true, &def)) << cut;
    ParameterWalker walk(record, def, true);
    uint8_t reg;
    const char* name;
    while (walk.Next(&reg, &name)) {
    }
  }
}

TEST(ActionFormatTest, TryWithCatchNameAndRegister) {
  ActionAssembler a;
  a.BeginTry(true, true, "e").Op("OpPlay").Catch().Op("OpStop").Op("OpStop").Finally()
      .Op("OpNextFrame").Op("OpNextFrame").Op("OpNextFrame").EndTry();
  Bytes block = a.Finish();
  TryDefinition t;
  ASSERT_TRUE(DecodeTry(First(block), &t));
  EXPECT_TRUE(t.HasCatch());
  EXPECT_TRUE(t.HasFinally());
  EXPECT_EQ(t.trySize, 1);
  EXPECT_EQ(t.catchSize, 2);
  EXPECT_EQ(t.finallySize, 3);
  EXPECT_STREQ(t.catchName, "e");

  Bytes reg = ActionAssembler().BeginTryRegister(true, false, 2).Op("OpPlay").Catch().EndTry().Finish();
  ASSERT_TRUE(DecodeTry(First(reg), &t));
  EXPECT_EQ(t.flags, kTryHasCatch | kTryCatchInRegister);
  EXPECT_EQ(t.catchRegister, 2);
  EXPECT_EQ(t.catchName, nullptr);
  EXPECT_EQ(t.catchSize, 0);
  EXPECT_FALSE(t.HasFinally());
}

TEST(ActionFormatTest, LabelsGiveOffsetsFromTheNextRecord) {
  ActionAssembler a;
  auto back = a.NewLabel();
  auto ahead = a.NewLabel();
  a.Place(back).Op("OpPlay").JumpIf(ahead).Op("OpStop").Jump(back).Place(ahead).End();
  Bytes block = a.Finish();
  // OpPlay(0) JumpIf(1..5) OpStop(6) Jump(7..11) End(12)
  DecodedAction r;
  ASSERT_TRUE(DecodeActionRecord(block.data(), uint32_t(block.size()), 1, &r));
  OperandReader jr(r.operands, r.operandLength);
  EXPECT_EQ(int(r.next) + jr.S16(), 12);
  ASSERT_TRUE(DecodeActionRecord(block.data(), uint32_t(block.size()), 7, &r));
  OperandReader jb(r.operands, r.operandLength);
  EXPECT_EQ(int(r.next) + jb.S16(), 0);
}

TEST(ActionFormatTest, WithBodyAndFlagRecords) {
  Bytes block = ActionAssembler()
                    .BeginWith().Op("OpPlay").Op("OpStop").EndWith()
                    .GotoFrameFromStack(true, 12)
                    .GotoFrameFromStack(false)
                    .OpenUrlFromStack(kUrlLoadVariables | kUrlTargetIsClip | 2)
                    .IfFrameLoaded(5, 3)
                    .Finish();
  DecodedAction r = First(block);
  OperandReader w(r.operands, r.operandLength);
  EXPECT_EQ(w.U16(), 2);
  ASSERT_TRUE(DecodeActionRecord(block.data(), uint32_t(block.size()), r.next + 2, &r));
  GotoFromStack g = DecodeGotoFromStack(r);
  EXPECT_TRUE(g.play);
  EXPECT_TRUE(g.hasBias);
  EXPECT_EQ(g.bias, 12);
  ASSERT_TRUE(DecodeActionRecord(block.data(), uint32_t(block.size()), r.next, &r));
  g = DecodeGotoFromStack(r);
  EXPECT_FALSE(g.play);
  EXPECT_FALSE(g.hasBias);
  ASSERT_TRUE(DecodeActionRecord(block.data(), uint32_t(block.size()), r.next, &r));
  EXPECT_EQ(r.operands[0], 0xC2);
  ASSERT_TRUE(DecodeActionRecord(block.data(), uint32_t(block.size()), r.next, &r));
  OperandReader f(r.operands, r.operandLength);
  EXPECT_EQ(f.U16(), 5);
  EXPECT_EQ(f.U8(), 3);
  EXPECT_FALSE(f.overrun());
  // A bias flag whose bias is cut reads no bias.
  Bytes cut = ActionAssembler().Record(0x9F, {0x03, 0x01}).Finish();
  g = DecodeGotoFromStack(First(cut));
  EXPECT_FALSE(g.hasBias);
}

}  // namespace
}  // namespace vxm
