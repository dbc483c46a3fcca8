// Header, vector and coefficient codes that the encoder writes.
#include "media/codec/h263/h263_code_writer.h"

#include <gtest/gtest.h>

#include "media/codec/h263/vlc_table.h"
#include "tests/media/codec/h263/bit_writer_support.h"

namespace vxm {
namespace {

// Every test here runs between one acquire and one release of the encoder code tables, which the
// helper EncoderVlcTable also reads, so a test that needs the tables belongs in this fixture or
// must pair the two calls itself.
class CodeWriter : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(AcquireEncoderVlcTables()); }
  void TearDown() override { ReleaseEncoderVlcTables(); }
  test::BitWriter w;
  // Six blocks of 64 levels in raster order, all zero at the start, so a test sets just the levels
  // it wants coded.
  int32_t levels[6][64] = {};
};

struct EventCase {
  const char* name;
  int position;  // zigzag position of the one nonzero level
  int level;
  const char* bits;  // after nothing else: an inter block alone
};

TEST_F(CodeWriter, SingleEventsUseTableCodesOrTheWideEscape) {
  // An escaped event is the seven-bit escape, one bit for the level width (0 for 7 bits, 1 for
  // 11), LAST, a six-bit run and the level in two's complement. Level -100 needs the wide form:
  // 2048 - 100 = 1948, which is 11110011100.
  const EventCase cases[] = {
      {"plus one at 0: symbol 58", 0, 1, "0111 0"},
      {"minus one at 0", 0, -1, "0111 1"},
      {"level 13 last: escaped 7-bit", 0, 13, "0000011 0 1 000000 0001101"},
      {"level -100 at run 3: 11-bit", 3, -100, "0000011 1 1 000011 11110011100"},
      {"level 3 run 0 last", 0, 3, "00000000101 0"},
  };
  for (const auto& c : cases) {
    test::BitWriter out;
    int32_t block[6][64] = {};
    // Levels are stored in raster order but coded in zigzag order. Position 3 is raster index 16
    // (row 2, column 0), and the three zero positions before it become run 3.
    const int zigzagToRaster[4] = {0, 1, 8, 16};
    block[0][zigzagToRaster[c.position]] = c.level;
    // The pattern has one bit a block with the first block on top, so 32 (100000 in binary) codes
    // block 0 alone.
    ASSERT_EQ(WriteMacroblockBlocks(32, block, kMbInter, out.buffer), 0);
    std::string expected;
    for (const char* p = c.bits; *p; ++p)
      if (*p != ' ') expected += *p;
    EXPECT_EQ(out.Bits(), expected) << c.name;
  }
}

TEST_F(CodeWriter, NonLastLevel13IsEscapedWithLastZero) {
  levels[0][0] = 13;
  // A second level after the first makes the 13 a non-last event; without it LAST would be 1, as
  // in the table of single events.
  levels[0][1] = 1;
  ASSERT_EQ(WriteMacroblockBlocks(32, levels, kMbInter, w.buffer), 0);
  // level 13 run 0 LAST 0, then +1 run 0 LAST 1 (0111, sign 0)
  EXPECT_EQ(w.Bits(),
            "0000011"
            "0"
            "0"
            "000000"
            "0001101"
            "0111"
            "0");
}

TEST_F(CodeWriter, IntraDc128IsWrittenAs255) {
  // With pattern 0 an intra macroblock still writes one DC byte for each of its six blocks, hence
  // 6 x 8 = 48 ones. The plain byte 10000000 is not a permitted DC code in H.263, so 128 takes the
  // code 255.
  for (auto& b : levels) b[0] = 128;
  ASSERT_EQ(WriteMacroblockBlocks(0, levels, kMbIntra, w.buffer), 0);
  EXPECT_EQ(w.Bits(), std::string(48, '1'));
}

TEST_F(CodeWriter, InterHeaderWithEmptyPatternInvertsCbpy) {
  // The bits are COD 0, the MCBPC code 1, then CBPY. Inter macroblocks code the complement of the
  // luma pattern, so pattern 0 takes the short code 11, where the intra form of 0 is 0011.
  ASSERT_EQ(WriteMacroblockHeader(0, 0, true, kMbInter, w.buffer, 0), 0);
  EXPECT_EQ(w.Bits(),
            "0"
            "1"
            "11");
}

TEST_F(CodeWriter, SkippedMacroblockIsOneBit) {
  // Once the skip argument is set nothing follows COD, so the full pattern 63 leaves no trace in
  // the bits.
  ASSERT_EQ(WriteMacroblockHeader(1, 63, true, kMbInter, w.buffer, 0), 0);
  EXPECT_EQ(w.Bits(), "1");
}

TEST_F(CodeWriter, QuantiserChangesAndTheirRefusal) {
  // DQUANT has codes for these four steps and no others. The third argument is false here, as in a
  // key picture, so no COD bit comes first.
  const struct {
    int change;
    const char* dquant;
  } cases[] = {{-1, "00"}, {-2, "01"}, {1, "10"}, {2, "11"}};
  for (const auto& c : cases) {
    test::BitWriter out;
    ASSERT_EQ(WriteMacroblockHeader(0, 0, false, kMbIntraQ, out.buffer, c.change), 0);
    // intra MCBPC symbol 4 (0001), CBPY 0 intra form (0011), DQUANT
    EXPECT_EQ(out.Bits(), std::string("0001") + "0011" + c.dquant);
  }
  // A type that carries DQUANT must come with a real change: 0 has no code, and 3 is beyond the
  // largest step of 2.
  EXPECT_EQ(WriteMacroblockHeader(0, 0, false, kMbIntraQ, w.buffer, 0), kEncodeBadQuantChange);
  EXPECT_EQ(WriteMacroblockHeader(0, 0, true, kMbInterQ, w.buffer, 3), kEncodeBadQuantChange);
}

TEST_F(CodeWriter, VectorDifferencesWrapIntoRange) {
  MotionRecord motion[2] = {};
  // Second macroblock of the first row: predictor is the left vector.
  motion[0].v[2][0] = -20;  // left block 2 x
  // Differences are taken modulo 64 into -32..31, the range of the symbols: 40 - 64 = -24 and -33
  // + 64 = 31.
  motion[1].v[0][0] = 20;   // d = 40 -> -24
  motion[0].v[2][1] = 20;
  motion[1].v[0][1] = -13;  // d = -33 -> +31
  ASSERT_EQ(WriteMotionVectors(motion, false, 1, 2, true, w.buffer), 0);
  test::BitWriter expected;
  // The expected bits come from the same table, so this checks the wrapped differences and their
  // order, x before y, and leaves the code words to the table tests.
  EncoderVlcTable(kVlcMvd)->WriteSymbol(-24, expected.buffer);
  EncoderVlcTable(kVlcMvd)->WriteSymbol(31, expected.buffer);
  EXPECT_EQ(w.Bits(), expected.Bits());
}

TEST_F(CodeWriter, BadTypesAndSymbolsAreRefused) {
  EXPECT_EQ(WriteMacroblockBlocks(0, levels, 4, w.buffer), kEncodeBadType);
  EXPECT_EQ(WriteMacroblockBlocks(0, levels, -1, w.buffer), kEncodeBadType);
  // WriteSymbol reports through the buffer: the symbol after the last one, 31, leaves an error for
  // TakeError and appends no bits. The zero bit count also shows that the refused block types
  // wrote nothing.
  EncoderVlcTable(kVlcMvd)->WriteSymbol(32, w.buffer);
  EXPECT_EQ(w.buffer->TakeError(), kBitsBadSymbol);
  EXPECT_EQ(w.buffer->totalBits, 0u);
}

TEST(RunLevelIndex, MatchesTheCodeTableLimits) {
  // The arguments are LAST, run and level. Symbols 0 to 57 are the non-last events and 58 to 101
  // the last ones; -1 means that the event has no code and must be escaped.
  EXPECT_EQ(TcoefSymbol(0, 0, 1), 0);
  EXPECT_EQ(TcoefSymbol(1, 0, 1), 58);
  EXPECT_EQ(TcoefSymbol(0, 26, 1), 57);
  EXPECT_EQ(TcoefSymbol(1, 40, 1), 101);
  EXPECT_EQ(TcoefSymbol(0, 0, 13), -1);
  EXPECT_EQ(TcoefSymbol(0, 11, 2), -1);  // no code in the table
  EXPECT_EQ(TcoefSymbol(1, 1, 3), -1);
  EXPECT_EQ(TcoefSymbol(1, 41, 1), -1);
}

TEST(VlcTables, EveryCodeDecodesToItsSymbol) {
  ASSERT_TRUE(AcquireEncoderVlcTables());
  ASSERT_TRUE(AcquireDecoderVlcTables());
  for (int id = 0; id < kVlcTableCount; ++id) {
    const VlcEncodeTable* e = EncoderVlcTable(static_cast<VlcTableId>(id));
    const VlcDecodeTable* d = DecoderVlcTable(static_cast<VlcTableId>(id));
    for (int i = 0; i < e->count; ++i) {
      test::BitWriter out;
      const int symbol = e->firstSymbol + i;
      e->WriteSymbol(symbol, out.buffer);
      out.Put(0x5A5A5, 20);  // trailing bits must not matter
      BitBuffer* reader = BitBuffer::Create();
      std::vector<uint8_t> bytes = out.Bytes();
      reader->AttachForReading(bytes.data(), bytes.size());
      int32_t decoded = -999;
      ASSERT_TRUE(d->Decode(reader, &decoded)) << id << " " << symbol;
      EXPECT_EQ(decoded, symbol);
      // The reader must stop right behind the code, or the next symbol of a real picture would be
      // read from the wrong bit.
      EXPECT_EQ(reader->position, static_cast<uint32_t>(e->entries[i].length));
      BitBuffer::Destroy(reader);
    }
  }
  ReleaseDecoderVlcTables();
  ReleaseEncoderVlcTables();
}

TEST(VlcTables, UnknownAndTruncatedCodesRecordTheirErrors) {
  ASSERT_TRUE(AcquireDecoderVlcTables());
  BitBuffer* reader = BitBuffer::Create();
  const uint8_t zeros[3] = {0, 0, 0};
  int32_t symbol;
  reader->AttachForReading(zeros, 3);
  EXPECT_FALSE(DecoderVlcTable(kVlcInterMcbpc)->Decode(reader, &symbol));
  EXPECT_EQ(reader->TakeError(), kBitsNoCode);
  const uint8_t stuffingStart[1] = {0x00};  // 0000 0000 then end: stuffing needs 9 bits
  reader->AttachForReading(stuffingStart, 1);
  EXPECT_FALSE(DecoderVlcTable(kVlcIntraMcbpc)->Decode(reader, &symbol));
  EXPECT_NE(reader->TakeError(), 0);
  // A failed decode leaves the position where it was, so a caller sees the reader still at the
  // start of the bad code.
  EXPECT_EQ(reader->position, 0u);
  BitBuffer::Destroy(reader);
  ReleaseDecoderVlcTables();
}

}  // namespace
}  // namespace vxm
