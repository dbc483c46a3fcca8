/*
 * Pins down the binary layout and the evaluation of a distance field, using blocks assembled by
 * hand instead of the builder. A block is a header, a root word and then cells or child tables; a
 * word holds a cell type in its top byte and a byte offset below it. Each test appends its data,
 * stores the root word, calls Done() to record the size and then evaluates points. Together they
 * cover interpolation, descent through the tree, the cell types and the answer for malformed
 * blocks.
 */
#include "text/antialias/distance_field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "text/antialias/glyph_cache.h"

namespace vxm {
namespace {

constexpr uint32_t kHandle = kDistanceFieldEngine;

// A hand-assembled field block: header, root word, then whatever the test
// appends.
struct Block {
  // The four bytes after the header are the root word, which each test sets at offset
  // kFieldHeaderSize.
  std::vector<uint8_t> bytes = std::vector<uint8_t>(kFieldHeaderSize + 4, 0);
  Block() { WriteFieldWord(bytes.data(), kFieldTagAt, kFieldTag); }
  // Returns the offset of the new zeroed bytes. Growing the vector can move its storage, so
  // pointers taken from it earlier must not be used afterwards; offsets stay good.
  uint32_t Append(uint32_t n) {
    const auto at = static_cast<uint32_t>(bytes.size());
    bytes.resize(bytes.size() + n, 0);
    return at;
  }
  void Word(uint32_t at, uint32_t v) { WriteFieldWord(bytes.data(), at, v); }
  // Stores the samples at the end of the block, two bytes each, and returns the word that refers
  // to them. Passing that result straight to Word is fine, because Word fetches the data pointer
  // only after the block has grown.
  uint32_t Cell(uint32_t type, const std::vector<int16_t>& values) {
    const uint32_t at = Append(2 * static_cast<uint32_t>(values.size()));
    uint32_t k = 0;
    for (int16_t v : values) WriteFieldSample(bytes.data(), at + 2 * k++, v);
    return type << 24 | at;
  }
  // Call it last, since the recorded size is the length at that moment. The pointer belongs to the
  // block and lasts until the block grows or is destroyed.
  const void* Done() {
    WriteFieldWord(bytes.data(), kFieldSizeAt, static_cast<uint32_t>(bytes.size()));
    return bytes.data();
  }
};

std::vector<int16_t> Constant9(int16_t v) { return std::vector<int16_t>(9, v); }

TEST(DistanceFieldFormat, CellPatchPassesThroughItsSamplesAndQuadratics) {
  const float samples[9] = {0.1f, -0.2f, 0.3f, 0.05f, 0.0f, -0.4f, 0.25f, 0.5f, -0.125f};
  for (int j = 0; j < 3; ++j) {
    // Samples lie at 0, 0.5 and 1 along both axes, with u running fastest: index 3 * j + i is u =
    // i / 2, v = j / 2.
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(EvaluateCell(samples, i / 2.0f, j / 2.0f), samples[3 * j + i]);
  }
  // A biquadratic is reproduced everywhere in the cell.
  auto f = [](float u, float v) { return 0.3f * u * u - 0.2f * v * v + 0.1f * u * v - 0.05f * u + 0.02f; };
  float q[9];
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) q[3 * j + i] = f(i / 2.0f, j / 2.0f);
  }
  for (float u : {0.0f, 0.1f, 0.37f, 0.8f, 1.0f}) {
    // Three samples per axis determine a quadratic exactly, so points between them may differ from
    // f only by rounding.
    for (float v : {0.0f, 0.25f, 0.6f, 0.99f}) EXPECT_NEAR(EvaluateCell(q, u, v), f(u, v), 1e-6f) << u << "," << v;
  }
}

TEST(DistanceFieldFormat, RootLeafAnswersEveryPoint) {
  Block b;
  // d = x - 0.25 sampled at x = 0, 0.5, 1 on each row.
  b.Word(kFieldHeaderSize, b.Cell(kCellPlain, {-8192, 8192, 24576, -8192, 8192, 24576, -8192, 8192, 24576}));
  const void* field = b.Done();
  for (float x : {0.0f, 0.1f, 0.25f, 0.5f, 0.9f, 1.0f}) {
    for (float y : {0.0f, 0.5f, 1.0f}) EXPECT_NEAR(EvaluateField(kHandle, field, x, y), x - 0.25f, 1e-6f);
  }
}

TEST(DistanceFieldFormat, MidpointGoesToTheHighChild) {
  Block b;
  const uint32_t children = b.Append(16);
  // A word with no type in its top byte is an inner node, and its offset leads to four child
  // words.
  b.Word(kFieldHeaderSize, children);
  const int16_t values[4] = {1000, 2000, 3000, 4000};  // (low, low), (high, low), (low, high), (high, high)
  // Child k is (x high) + 2 * (y high), so (0.49, 0.5) goes to child 2 and reads 3000. Constant
  // cells make the answer depend on the chosen child alone, not on the position within it.
  for (uint32_t k = 0; k < 4; ++k) b.Word(children + 4 * k, b.Cell(kCellPlain, Constant9(values[k])));
  const void* field = b.Done();
  struct Case {
    float x, y;
    int16_t value;
  };
  const Case cases[] = {{0.5f, 0.5f, 4000}, {0.5f, 0.49f, 2000}, {0.49f, 0.5f, 3000}, {0.49f, 0.49f, 1000},
                        {0.0f, 0.0f, 1000}, {1.0f, 0.0f, 2000},  {0.0f, 1.0f, 3000},  {1.0f, 1.0f, 4000}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(EvaluateField(kHandle, field, c.x, c.y), c.value / 32768.0f) << c.x << "," << c.y;
  }
}

TEST(DistanceFieldFormat, SamplesReadBackInUnitsOf32768) {
  struct Case {
    int16_t stored;
    float value;
  };
  // The range is lopsided: -1 can be stored exactly, but the largest positive value is 32767 /
  // 32768, just below 1.
  for (const Case& c : {Case{-32768, -1.0f}, Case{32767, 0.999969482f}, Case{16384, 0.5f}, Case{0, 0.0f}}) {
    Block b;
    b.Word(kFieldHeaderSize, b.Cell(kCellPlain, Constant9(c.stored)));
    EXPECT_FLOAT_EQ(EvaluateField(kHandle, b.Done(), 0.3f, 0.7f), c.value) << c.stored;
  }
}

TEST(DistanceFieldFormat, TwoFieldCellTakesTheSmallerMagnitude) {
  struct Case {
    int16_t first, second;
    int16_t expected;
  };
  // The last two rows are ties in magnitude, and in both the second field wins.
  const Case cases[] = {{1000, -2000, 1000}, {-3000, 2000, 2000}, {-1500, 1500, 1500}, {1500, -1500, -1500}};
  for (const Case& c : cases) {
    Block b;
    std::vector<int16_t> v(18);
    // The cell holds 18 samples in 36 bytes, the nine of the first field followed by the nine of
    // the second.
    for (int k = 0; k < 9; ++k) v[k] = c.first, v[9 + k] = c.second;
    const uint32_t at = b.Append(36);
    for (int k = 0; k < 18; ++k) WriteFieldSample(b.bytes.data(), at + 2 * k, v[k]);
    b.Word(kFieldHeaderSize, kCellTwoField << 24 | at);
    EXPECT_FLOAT_EQ(EvaluateField(kHandle, b.Done(), 0.4f, 0.6f), c.expected / 32768.0f);
  }
}

// A corner cell over the whole square: corner at (0.5, 0.5), t1 along -x,
// t2 along -y (the top-right corner of a box lying below and left of it);
// field 1 holds 0.1, field 2 holds 0.2.
const void* CornerField(Block& b, uint32_t type) {
  const uint32_t at = b.Append(48);
  // Taken after Append, which may have moved the bytes.
  uint8_t* p = b.bytes.data();
  for (int k = 0; k < 9; ++k) WriteFieldSample(p, at + 2 * k, 3277), WriteFieldSample(p, at + 18 + 2 * k, 6554);
  // After the 36 bytes of samples come the corner, t1 and t2 as x, y pairs. The tangents are
  // stored with length 0.5; the regions tested depend on their direction.
  WriteFieldSample(p, at + 36, 16384);
  WriteFieldSample(p, at + 38, 16384);
  WriteFieldSample(p, at + 40, -16384);
  WriteFieldSample(p, at + 42, 0);
  WriteFieldSample(p, at + 44, 0);
  WriteFieldSample(p, at + 46, -16384);
  b.Word(kFieldHeaderSize, type << 24 | at);
  return b.Done();
}

TEST(DistanceFieldFormat, CornerCellRegions) {
  for (uint32_t type : {kCellCornerInside, kCellCornerOutside}) {
    Block b;
    const void* field = CornerField(b, type);
    const float sign = type == kCellCornerOutside ? -1.0f : 1.0f;
    // Behind both tangents: the distance to the corner, signed by type.
    EXPECT_NEAR(EvaluateField(kHandle, field, 0.8f, 0.9f), sign * std::hypot(0.3f, 0.4f), 1e-6f);
    // A point level with both tangents counts as behind them: the corner itself gives distance 0,
    // not the 0.1 of the first field.
    EXPECT_NEAR(EvaluateField(kHandle, field, 0.5f, 0.5f), 0.0f, 1e-6f);
    // Ahead of t1 only (x below the corner): the first field.
    EXPECT_NEAR(EvaluateField(kHandle, field, 0.2f, 0.9f), 3277 / 32768.0f, 1e-6f);
    // Ahead of t2 only: the second field.
    EXPECT_NEAR(EvaluateField(kHandle, field, 0.9f, 0.2f), 6554 / 32768.0f, 1e-6f);
    // Ahead of both: the smaller magnitude.
    EXPECT_NEAR(EvaluateField(kHandle, field, 0.2f, 0.2f), 3277 / 32768.0f, 1e-6f);
  }
}

// Malformed data must give -1, the lowest value a sample can hold, without reading outside the
// block or descending forever. The second block's offset lies far beyond its end, and the third
// needs a limit on the descent because it never reaches a cell.
TEST(DistanceFieldFormat, UnknownCellTypeAndBrokenTreeAnswerMinusOne) {
  Block unknown;
  unknown.Word(kFieldHeaderSize, unknown.Cell(9, Constant9(1000)));
  EXPECT_EQ(EvaluateField(kHandle, unknown.Done(), 0.5f, 0.5f), -1.0f);
  Block pastEnd;
  pastEnd.Word(kFieldHeaderSize, kCellPlain << 24 | 0xFFFF00);
  EXPECT_EQ(EvaluateField(kHandle, pastEnd.Done(), 0.5f, 0.5f), -1.0f);
  Block loop;  // a node that names itself
  const uint32_t children = loop.Append(16);
  loop.Word(kFieldHeaderSize, children);
  for (uint32_t k = 0; k < 4; ++k) loop.Word(children + 4 * k, children);
  EXPECT_EQ(EvaluateField(kHandle, loop.Done(), 0.3f, 0.3f), -1.0f);
}

TEST(DistanceFieldFormat, HeaderNeedsTheTag) {
  Block b;
  b.Word(kFieldHeaderSize, b.Cell(kCellPlain, Constant9(0)));
  FieldHeader h;
  EXPECT_TRUE(ReadFieldHeader(b.Done(), &h));
  EXPECT_EQ(h.size, b.bytes.size());
  // Changes only the tag, so the refusal that follows is due to the tag and not to the size or the
  // root word.
  WriteFieldWord(b.bytes.data(), kFieldTagAt, 0x12345678);
  EXPECT_FALSE(ReadFieldHeader(b.bytes.data(), &h));
  EXPECT_FALSE(ReadFieldHeader(nullptr, &h));
}

}  // namespace
}  // namespace vxm
