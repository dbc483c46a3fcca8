// VP6 post-processing against hand-computed block results: the bounding
// table, the post loop filter, deblocking, deringing, the deringing ladder,
// and whole frames at levels 0 to 4, which never change the decoded frame.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "media/codec/vp6/vp6_decoder.h"
#include "media/codec/vp6/vp6_kernels.h"
#include "media/codec/vp6/vp6_post_filter.h"
#include "media/codec/vp6/vp6_tables.h"
#include "tests/media/codec/vp6/vp6_test_support.h"

namespace vxm {
namespace {

TEST(Vp6PostFilterTest, BoundingTableHoldsBoundForEveryIndex) {
  int32_t table[512];
  for (int t = 0; t <= 15; ++t) {
    const int32_t* centre = BuildBoundingTable(table, t);
    for (int x = -256; x <= 255; ++x) ASSERT_EQ(centre[x], Vp6Bound(x, t)) << x << " " << t;
  }
}

TEST(Vp6PostFilterTest, TablesFollowTheirDefinitions) {
  for (int q = 0; q < 64; ++q) EXPECT_EQ(kVp6DeblockQuantThresholds[q], kVp6DcQuant[q] / 2 + 2) << q;
  EXPECT_EQ(kVp6PostFilterLimits[61], 0);
  EXPECT_EQ(kVp6DeringLimits[59], 0);
  EXPECT_EQ(kVp6DeringSharpen[0], -12);
}

TEST(Vp6PostFilterTest, LoopFilterFlatAndSteepLines) {
  int32_t table[512];
  const int32_t* bound = BuildBoundingTable(table, 10);
  struct Case {
    int in[4], out[4];
  } cases[] = {
      {{60, 100, 110, 112}, {60, 97, 113, 112}},    // steep: v = 30 - 52, r = -3
      {{100, 100, 110, 111}, {102, 104, 106, 109}}, // flat: r = 4, the outer pair by 2
      {{0, 255, 255, 255}, {0, 255, 255, 255}},     // a - b = 255 is steep: v = -255 bounds to 0
  };
  for (const Case& c : cases) {
    uint8_t lines[8 * 8];
    for (int r = 0; r < 8; ++r)
      for (int i = 0; i < 4; ++i) lines[8 * r + 2 + i] = uint8_t(c.in[i]);
    PostLoopFilterVerticalEdge(lines + 2, 8, bound);
    for (int r = 0; r < 8; ++r)
      for (int i = 0; i < 4; ++i) EXPECT_EQ(lines[8 * r + 2 + i], c.out[i]) << c.in[0] << " " << i;
    uint8_t columns[4 * 8];
    for (int i = 0; i < 4; ++i)
      for (int col = 0; col < 8; ++col) columns[8 * i + col] = uint8_t(c.in[i]);
    PostLoopFilterHorizontalEdge(columns + 16, 8, bound);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(columns[8 * i + 5], c.out[i]);
  }
}

// One band edge at row 8 of a 16 x 8 column strip.
struct Band {
  uint8_t src[16 * 8];
  uint8_t dst[16 * 8];
  int32_t activity[2] = {};
  Vp6PostState state;

  explicit Band(const int (&column)[10]) {
    std::memset(src, 0, sizeof src);
    std::memset(dst, 0xEE, sizeof dst);
    for (int i = 0; i < 10; ++i) std::memset(src + (3 + i) * 8, column[i], 8);
    state.activity = activity;
    state.activityCount = 2;
    state.quantizer = 20;  // Q = 19, flat limit 14; t = 8
    state.boundCentre = BuildBoundingTable(state.bounding, kVp6PostFilterLimits[20]);
  }
  ~Band() { state.activity = nullptr; }
  void Run() { DeblockBand(&state, src + 8 * 8, dst + 8 * 8, 8, 1, 0, kVp6DeblockQuantThresholds); }
  int Out(int row) const { return dst[row * 8 + 3]; }
};

TEST(Vp6PostFilterTest, DeblockingSmoothsFlatEdgesAndFiltersSteepOnes) {
  struct Case {
    const char* what;
    int column[10];  // rows 3..12: x-5 .. x4
    int out[8];      // rows 4..11
    int sa, sb;
  } cases[] = {
      {"flat: smoothing", {100, 100, 100, 100, 100, 110, 110, 110, 110, 110},
       {100, 101, 103, 104, 106, 108, 109, 110}, 0, 0},
      {"step of exactly Q: simple", {100, 100, 100, 100, 100, 119, 119, 119, 119, 119},
       {100, 100, 100, 105, 114, 119, 119, 119}, 0, 0},
      {"left sum of exactly F: simple", {100, 107, 100, 100, 100, 104, 104, 104, 104, 104},
       {107, 100, 100, 101, 103, 104, 104, 104}, 14, 0},
      {"left sum below F: smoothing", {87, 100, 100, 100, 100, 104, 104, 104, 104, 104},
       {95, 97, 99, 102, 103, 103, 104, 104}, 13, 0},
  };
  for (const Case& c : cases) {
    Band band(c.column);
    band.Run();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(band.Out(4 + i), c.out[i]) << c.what << " row " << 4 + i;
    EXPECT_EQ(band.activity[0], 8 * c.sa) << c.what;
    EXPECT_EQ(band.activity[1], 8 * c.sb) << c.what;
  }
}

struct DeringCase {
  int centre, q;
  bool weak;
  int centreOut, leftOut;
};

TEST(Vp6PostFilterTest, DeringingWeighsNeighboursByTheirDifference) {
  // A field of 100 with one different sample at (3, 3); q 30: L 6, S -2.
  const DeringCase cases[] = {
      {110, 30, false, 104, 101}, {110, 30, true, 104, 101},   // small steps: weight 18 everywhere
      {120, 30, false, 109, 103}, {120, 30, true, 120, 100},   // d = 20: the weak weight is 0
      {250, 30, false, 255, 98},                                // d = 150: the sharpening weight
      {250, 60, false, 250, 100}, {250, 62, true, 250, 100},   // L = 0: unchanged
  };
  for (const DeringCase& c : cases) {
    uint8_t src[10 * 16], dst[10 * 16];
    std::memset(src, 100, sizeof src);
    std::memset(dst, 0, sizeof dst);
    src[(1 + 3) * 16 + 1 + 3] = uint8_t(c.centre);
    (c.weak ? DeringBlockWeak : DeringBlockStrong)(src + 17, dst + 17, 16, c.q);
    EXPECT_EQ(dst[(1 + 3) * 16 + 1 + 3], c.centreOut) << c.centre << " " << c.q << " " << c.weak;
    EXPECT_EQ(dst[(1 + 3) * 16 + 1 + 2], c.leftOut) << c.centre << " " << c.q << " " << c.weak;
    EXPECT_EQ(dst[(1 + 0) * 16 + 1 + 0], 100);
  }
}

// A 16 x 16 luma frame of random samples (with borders).
struct SmallFrame {
  Vp6FrameBuffer f;
  SmallFrame() {
    f.Create(16, 16, 48, true);
    std::mt19937 random(3);
    for (int r = 0; r < 16; ++r)
      for (int c = 0; c < 16; ++c) f.y[r * f.yStride + c] = uint8_t(60 + random() % 120);
    f.ExtendBorders(true);
  }
  ~SmallFrame() { f.Free(); }
  uint8_t* Block(int b) { return f.y + (b / 2) * 8 * f.yStride + (b % 2) * 8; }
};

TEST(Vp6PostFilterTest, DeringLadderFollowsTheActivityOfEachBlock) {
  struct Case {
    int level;
    int32_t activity[4];
    // Passes per block: 0 copy, 1 weak, 2 strong once, 3 strong three times.
    int passes[4];
  } cases[] = {
      {3, {384, 385, 2304, 2305}, {0, 1, 1, 2}},
      {4, {2880, 2881, 100, 100}, {2, 2, 0, 0}},
      {4, {2881, 5761, 0, 0}, {3, 2, 0, 0}},  // block 0 has a busy neighbour on its right
      {3, {9000, 9000, 9000, 9000}, {2, 2, 2, 2}},
  };
  for (const Case& c : cases) {
    SmallFrame frame, expected;
    int32_t activity[6] = {c.activity[0], c.activity[1], c.activity[2], c.activity[3], 0, 0};
    Vp6PostState state;
    state.activity = activity;
    state.activityCount = 6;
    state.level = c.level;
    state.quantizer = 10;
    DeringFrame(&state, frame.f, frame.f, true);
    state.activity = nullptr;
    for (int b = 0; b < 4; ++b) {
      uint8_t* p = expected.Block(b);
      const int stride = expected.f.yStride;
      if (c.passes[b] == 1) DeringBlockWeak(p, p, stride, 10);
      for (int i = 0; i < (c.passes[b] == 3 ? 3 : c.passes[b] == 2 ? 1 : 0); ++i) DeringBlockStrong(p, p, stride, 10);
    }
    EXPECT_EQ(test::Vp6PictureDifference(frame.f, expected.f, true), "") << c.level << " " << c.activity[0];
  }
}

TEST(Vp6PostFilterTest, LoopFilterFrameFiltersEveryBlockEdge) {
  // Columns 0..7 at 100 and 8..15 at 110 in every row: the vertical edge at
  // column 8 moves (flat: r = 4, outer samples by 2). Rows 0..5 see nothing
  // else; rows 6..9 then meet the horizontal edge at row 8, which finds the
  // rows above already filtered.
  Vp6FrameBuffer src, out;
  src.Create(16, 16, 48, true);
  out.Create(16, 16, 48, true);
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) src.y[r * src.yStride + c] = c < 8 ? 100 : 110;
  Vp6PostState state;
  state.quantizer = 20;
  LoopFilterFrame(&state, src, out, true);
  for (int r = 0; r < 6; ++r) {
    const uint8_t* row = out.y + r * out.yStride;
    EXPECT_EQ(row[5], 100);
    EXPECT_EQ(row[6], 102);
    EXPECT_EQ(row[7], 104);
    EXPECT_EQ(row[8], 106);
    EXPECT_EQ(row[9], 108);
    EXPECT_EQ(row[10], 110);
  }
  // Column 6: 102 above the edge, 100 below it: flat, r = -1, all four 101;
  // then the vertical edge of rows 8..15 (101 101 | 110 110, r = 3) lifts
  // rows 8 and 9 to 102.
  for (int r = 6; r <= 9; ++r) EXPECT_EQ(out.y[r * out.yStride + 6], r < 8 ? 101 : 102) << r;
  src.Free();
  out.Free();
}

TEST(Vp6PostFilterTest, LevelsFilterACopyAndNeverTheDecodedFrame) {
  tools::Vp6StreamWriter writer;
  // Large DC steps from block to block at a coarse quantiser: blocky.
  tools::Vp6FrameSpec spec = test::Vp6Frame(true, 3, 4, 1, 99, 12);
  spec.quantizer = 50;
  const tools::Vp6Bytes bytes = writer.WriteFrame(spec);
  std::unique_ptr<Vp6Decoder> d(Vp6Decoder::Create(0, 0, 1000));
  ASSERT_TRUE(d->DecodeFrame(bytes.data(), bytes.size()));
  std::vector<std::string> outputs;
  for (int level = 0; level <= 4; ++level) {
    d->SetFixedLevel(level);
    const Vp6FrameBuffer& shown = d->GetFrame();
    EXPECT_EQ(test::Vp6PictureDifference(d->lastFrame(), writer.picture()), "") << level;
    EXPECT_EQ(&shown == &d->lastFrame(), level == 0) << level;
    std::string picture;
    for (int r = 0; r < shown.yHeight; ++r) picture.append(reinterpret_cast<const char*>(shown.y + r * shown.yStride), size_t(shown.yWidth));
    for (int r = 0; r < shown.uvHeight; ++r) picture.append(reinterpret_cast<const char*>(shown.u + r * shown.uvStride), size_t(shown.uvWidth));
    outputs.push_back(picture);
  }
  for (int level = 1; level <= 4; ++level) EXPECT_NE(outputs[size_t(level)], outputs[0]) << level;
  EXPECT_NE(outputs[1], outputs[2]);
  EXPECT_NE(outputs[2], outputs[3]);
  // The same level again gives the same picture.
  d->SetFixedLevel(3);
  const Vp6FrameBuffer& again = d->GetFrame();
  std::string picture;
  for (int r = 0; r < again.yHeight; ++r) picture.append(reinterpret_cast<const char*>(again.y + r * again.yStride), size_t(again.yWidth));
  EXPECT_EQ(picture, outputs[3].substr(0, picture.size()));
}

}  // namespace
}  // namespace vxm
