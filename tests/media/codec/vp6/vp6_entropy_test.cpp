// The VP6 bit readers against the writer's encoders, their end-of-data
// rule, the Huffman trees and leaf weights, and the scan order.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "media/codec/vp6/vp6_bit_readers.h"
#include "media/codec/vp6/vp6_decoder.h"
#include "tests/media/codec/vp6/vp6_test_support.h"
#include "tools/vp6/vp6_writer.h"

namespace vxm {
namespace {

TEST(Vp6BoolCoderTest, DecodesWhatTheEncoderWrote) {
  std::mt19937 random(17);
  struct Symbol {
    int kind;  // 0 bool, 1 equiprobable bit, 2 bits(n)
    int probability;
    uint32_t value;
    int n;
  };
  std::vector<Symbol> symbols;
  tools::Vp6BoolEncoder encoder;
  for (int i = 0; i < 20000; ++i) {
    Symbol s{int(random() % 3), int(1 + random() % 255), 0, 1 + int(random() % 8)};
    if (s.kind == 0) {
      // Mostly likely bits, as coded data has.
      s.value = (random() % 256) >= uint32_t(s.probability) ? 1 : 0;
      encoder.WriteBool(int(s.value), s.probability);
    } else if (s.kind == 1) {
      s.value = random() & 1;
      encoder.WriteBit(int(s.value));
    } else {
      s.value = random() & ((1u << s.n) - 1);
      encoder.WriteBits(s.value, s.n);
    }
    symbols.push_back(s);
  }
  const tools::Vp6Bytes bytes = encoder.Finish();
  BoolDecoder decoder;
  decoder.Init(bytes.data(), bytes.size());
  for (size_t i = 0; i < symbols.size(); ++i) {
    const Symbol& s = symbols[i];
    const uint32_t got = s.kind == 0 ? uint32_t(decoder.ReadBool(s.probability))
                         : s.kind == 1 ? uint32_t(decoder.ReadBit())
                                       : decoder.ReadBits(s.n);
    ASSERT_EQ(got, s.value) << "symbol " << i;
  }
}

TEST(Vp6BoolCoderTest, EquiprobableBitLeavesAnotherStateThanBool128) {
  const uint8_t zeros[8] = {};
  BoolDecoder a, b;
  a.Init(zeros, sizeof zeros);
  b.Init(zeros, sizeof zeros);
  EXPECT_EQ(a.ReadBit(), 0);
  EXPECT_EQ(b.ReadBool(128), 0);
  // From range 255: split 128, and the bit doubles it to 256; bool(128)
  // takes split 1 + (254 * 128 >> 8) = 128 and stays there.
  EXPECT_EQ(a.range, 256u);
  EXPECT_EQ(b.range, 128u);
}

TEST(Vp6BoolCoderTest, ReadsZerosPastTheEndOfShortData) {
  // A one-byte partition (on the heap, so that a read past it is caught)
  // decodes as the same byte followed by zeros.
  auto data = std::make_unique<uint8_t[]>(1);
  data[0] = 0xB7;
  const uint8_t padded[1024] = {0xB7};
  BoolDecoder decoder, reference;
  decoder.Init(data.get(), 1);
  reference.Init(padded, sizeof padded);
  EXPECT_EQ(decoder.value, 0xB7000000u);
  EXPECT_TRUE(decoder.overrun);
  for (int i = 0; i < 300; ++i) {
    const int p = 1 + (i * 37) % 255;
    ASSERT_EQ(decoder.ReadBool(p), reference.ReadBool(p)) << i;
    ASSERT_EQ(decoder.ReadBit(), reference.ReadBit()) << i;
  }
  EXPECT_FALSE(reference.overrun);

  RawBitReader raw;
  raw.Init(data.get(), 1);
  EXPECT_EQ(raw.ReadBits(4), 0xBu);
  EXPECT_EQ(raw.ReadBits(16), 0x7000u);
  EXPECT_EQ(raw.ReadBits(16), 0u);
  EXPECT_TRUE(raw.overrun);

  Vp6HuffmanBitReader huffman;
  huffman.Init(data.get(), 1);
  EXPECT_EQ(huffman.ReadBits(8), 0xB7u);
  EXPECT_EQ(huffman.ReadBits(30), 0u);
  EXPECT_EQ(huffman.ReadBits(8), 0u);
  EXPECT_TRUE(huffman.overrun);
}

TEST(Vp6BoolCoderTest, RawAndHuffmanReadersTakeBitsMostSignificantFirst) {
  const uint8_t data[8] = {0xA5, 0x0F, 0x12, 0x34, 0x80, 0, 0, 1};
  RawBitReader raw;
  raw.Init(data, sizeof data);
  EXPECT_EQ(raw.ReadBits(3), 5u);
  EXPECT_EQ(raw.ReadBits(13), 0x050Fu);
  EXPECT_EQ(raw.ReadBits(12), 0x123u);
  EXPECT_EQ(raw.ReadBits(8), 0x48u);  // across the word boundary
  Vp6HuffmanBitReader huffman;
  huffman.Init(data, sizeof data);
  EXPECT_EQ(huffman.ReadBits(32), 0xA50F1234u);
  EXPECT_EQ(huffman.ReadBit(), 1);
  EXPECT_EQ(huffman.ReadBits(31), 1u);
  EXPECT_FALSE(huffman.overrun);
}

TEST(Vp6HuffmanTest, EqualWeightsGoToTheNewerNode) {
  // Inserted s0, s1, s2 with weight 1: the list is s2 s1 s0; s2 and s1 join
  // first (pair 1), then s0 with that node (pair 0).
  const uint32_t weights[3] = {1, 1, 1};
  uint16_t tree[4];
  BuildHuffmanTree(tree, weights, 3);
  EXPECT_EQ(tree[0], 1);  // s0
  EXPECT_EQ(tree[1], 2);  // the pair at 2
  EXPECT_EQ(tree[2], 5);  // s2
  EXPECT_EQ(tree[3], 3);  // s1
}

TEST(Vp6HuffmanTest, ZeroWeightsStillGetCodes) {
  const uint32_t weights[4] = {0, 0, 100, 0};
  uint16_t tree[6];
  BuildHuffmanTree(tree, weights, 4);
  // Every symbol is reachable from the root.
  std::vector<int> seen;
  std::vector<int> stack = {0};
  while (!stack.empty()) {
    const int index = stack.back();
    stack.pop_back();
    for (int bit = 0; bit < 2; ++bit) {
      const uint16_t e = tree[index + bit];
      if (e & 1) seen.push_back(e >> 1);
      else stack.push_back(e);
    }
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
  // The heavy symbol sits next to the root.
  EXPECT_TRUE(tree[0] == 5 || tree[1] == 5);
}

TEST(Vp6HuffmanTest, LeafWeightsTruncateAtEachStep) {
  uint8_t p[11];
  for (uint8_t& v : p) v = 128;
  uint32_t w[12];
  Vp6TokenWeights(p, w);
  EXPECT_EQ(w[11], 64u);  // 128 * 128 >> 8
  EXPECT_EQ(w[0], 63u);   // 127 * 128 >> 8
  EXPECT_EQ(w[1], 63u);   // N = 127: 128 * 127 >> 8
  // M = 127 * 127 >> 8 = 63; C = 128 * 63 >> 8 = 31; TWO = 128 * 31 >> 8 = 15.
  EXPECT_EQ(w[2], 15u);
  uint8_t r[8] = {200, 100, 50, 25, 255, 1, 128, 64};
  uint32_t rw[9];
  Vp6RunWeights(r, rw);
  // X = 200 * 100 >> 8 = 78: runs 1 and 2 = 50 * 78 >> 8 and 205 * 78 >> 8.
  EXPECT_EQ(rw[0], 15u);
  EXPECT_EQ(rw[1], 62u);
  EXPECT_EQ(rw[8], 0u);  // (255 - 200) * (255 - 255) >> 8
}

TEST(Vp6ScanTest, EndPositionsGainOneAboveVersionSix) {
  // Equal key frames of versions 6 and 7: the same scan order, transform
  // selectors one apart.
  std::unique_ptr<Vp6Decoder> v6(Vp6Decoder::Create(0, 0, 1000)), v7(Vp6Decoder::Create(0, 0, 1000));
  tools::Vp6StreamWriter w6, w7;
  tools::Vp6FrameSpec spec = test::Vp6Frame(true, 1, 1, 1, 4);
  spec.version = 6;
  const tools::Vp6Bytes a = w6.WriteFrame(spec);
  spec.version = 7;
  const tools::Vp6Bytes b = w7.WriteFrame(spec);
  ASSERT_TRUE(v6->DecodeFrame(a.data(), a.size()));
  ASSERT_TRUE(v7->DecodeFrame(b.data(), b.size()));
  // The default order: band 0 holds zigzag 1, band 1 holds 2, 3, 4.
  const uint8_t firstScan[6] = {0, 1, 2, 3, 4, 5};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(v6->scanOrder()[i], firstScan[i]);
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(v6->scanOrder()[i], v7->scanOrder()[i]);
    EXPECT_EQ(v6->endPositionTable()[i] + 1, v7->endPositionTable()[i]) << i;
  }
  EXPECT_EQ(v6->endPositionTable()[63], 63);
}

TEST(Vp6ScanTest, ReorderUpdatesRebuildTheScan) {
  std::unique_ptr<Vp6Decoder> d(Vp6Decoder::Create(0, 0, 1000));
  tools::Vp6StreamWriter w;
  tools::Vp6FrameSpec spec = test::Vp6Frame(true, 2, 2, 1, 8);
  spec.reorder = {1, 5, 9, 0, 20, 0};  // zigzag 9 and 20 into band 0, 1 into band 5
  const tools::Vp6Bytes bytes = w.WriteFrame(spec);
  ASSERT_TRUE(d->DecodeFrame(bytes.data(), bytes.size()));
  EXPECT_EQ(d->scanOrder()[1], 9);
  EXPECT_EQ(d->scanOrder()[2], 20);
  EXPECT_EQ(test::Vp6PictureDifference(d->lastFrame(), w.picture()), "");
}

}  // namespace
}  // namespace vxm
