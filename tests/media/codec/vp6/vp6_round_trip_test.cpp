// Streams from the writer decoded by the VP6 decoder: every picture equals
// the writer's own reconstruction byte for byte.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <set>

#include "media/codec/cpu_features.h"
#include "tests/media/codec/vp6/vp6_motion_stream.h"
#include "tests/media/codec/vp6/vp6_test_support.h"

namespace vxm {
namespace {

using tools::Vp6FrameSpec;
using tools::Vp6MacroblockSpec;
using tools::Vp6MotionVector;

// Ties a decoder to the writer that makes its stream. Both carry pictures over from one frame to
// the next, so a stream needs one Decoding of its own and its frames must pass through Frame in
// order.
struct Decoding {
  std::unique_ptr<Vp6Decoder> decoder{Vp6Decoder::Create(0, 0, 2000)};
  tools::Vp6StreamWriter writer;
  // At level 0 GetFrame returns the decoded picture itself; a higher level returns a filtered
  // copy, which would not match the writer's reconstruction.
  Decoding() { decoder->SetFixedLevel(0); }

  // Writes, decodes and compares one frame.
  void Frame(const Vp6FrameSpec& spec, const char* what) {
    const tools::Vp6Bytes bytes = writer.WriteFrame(spec);
    ASSERT_FALSE(bytes.empty()) << what;
    // A fatal assertion here leaves only Frame; the calling test carries on with its next
    // statement.
    ASSERT_TRUE(decoder->DecodeFrame(bytes.data(), bytes.size())) << what;
    EXPECT_EQ(test::Vp6PictureDifference(decoder->GetFrame(), writer.picture()), "") << what;
    // The golden picture is compared after each frame, so a wrong one shows up at once and not
    // first in a later frame that predicts from it.
    EXPECT_EQ(test::Vp6PictureDifference(decoder->goldenFrame(), writer.golden()), "")
        << what << " (golden)";
  }
};

TEST(Vp6RoundTripTest, KeyFramesOfEveryProfileAndEntropyMode) {
  struct Case {
    int profile;
    bool multiStream, huffman;
    int version;
  } cases[] = {{0, false, false, 6}, {0, false, true, 6},  {1, false, false, 8},
               {1, true, false, 8},  {1, true, true, 7},   {3, true, true, 8}};
  for (const Case& c : cases) {
    Decoding d;
    // The seed depends on the profile alone, so cases of one profile code the same coefficients:
    // the first two both use seed 11 and differ only in their entropy coder.
    Vp6FrameSpec spec = test::Vp6Frame(true, 3, 4, 1, 11u + uint32_t(c.profile));
    spec.profile = c.profile;
    spec.multiStream = c.multiStream;
    spec.huffman = c.huffman;
    spec.version = c.version;
    spec.quantizer = 20;
    d.Frame(spec, "key frame");
    EXPECT_EQ(d.decoder->useHuffman(), c.huffman);
    // Four columns and three rows of 16-sample macroblocks give 64 x 48.
    EXPECT_EQ(d.decoder->width(), 64);
    EXPECT_EQ(d.decoder->height(), 48);
    const Vp6FrameBuffer& picture = d.decoder->GetFrame();
    // Counting distinct luma values rules out a hollow match, in which writer and decoder agree on
    // a flat picture.
    std::set<int> values;
    for (int r = 0; r < 48; ++r)
      for (int x = 0; x < 64; ++x) values.insert(picture.y[r * picture.yStride + x]);
    EXPECT_GT(values.size(), 20u) << "the coefficients shape the picture";
  }
}

}  // namespace
}  // namespace vxm

namespace vxm {
namespace {

// Mixed modes with chosen vectors over a moving key picture.
Vp6FrameSpec InterFrame(int rows, int cols, uint32_t seed, const std::vector<int>& modes) {
  Vp6FrameSpec spec = test::Vp6Frame(false, rows, cols, 0, seed, 3);
  // A small generator of its own makes the vectors repeat exactly for a given seed. The unsigned
  // arithmetic wraps by definition, and the shift by 16 leaves 0 to 65535, so the remainders taken
  // below are never negative.
  uint32_t s = seed * 7919u + 1;
  auto next = [&s] {
    s = s * 1103515245u + 12345u;
    return int(s >> 16);
  };
  for (size_t i = 0; i < spec.macroblocks.size(); ++i) {
    Vp6MacroblockSpec& mb = spec.macroblocks[i];
    // The modes repeat in macroblock order; the list must not be empty, as its size is the
    // divisor.
    mb.mode = modes[i % modes.size()];
    // Each component lies in -20..20. Braces evaluate from left to right, so the first component
    // takes the earlier draw on any compiler.
    mb.vector = Vp6MotionVector{int16_t(next() % 41 - 20), int16_t(next() % 41 - 20)};
    for (int b = 0; b < 4; ++b) {
      // Gives the four blocks the sub-modes 0, 2, 3 and 4, once each and rotated by the macroblock
      // index: macroblock 0 gets 0 2 3 4, macroblock 1 gets 2 3 4 0. Sub-mode 1 never occurs.
      mb.subModes[b] = (b + int(i)) % 4 == 0 ? 0 : 1 + (b + int(i)) % 4;
      mb.subVectors[b] = Vp6MotionVector{int16_t(next() % 25 - 12), int16_t(next() % 25 - 12)};
    }
  }
  return spec;
}

// One stream configuration. The key frame takes all of it except deblock, which is applied to the
// inter frames.
struct StreamCase {
  const char* name;
  int profile;
  bool multiStream, huffman;
  int version;
  int filterMode, varianceThreshold, maxVectorExp, filterSet;
  int deblock;
};

// GoogleTest finds this overload through the argument's namespace and prints the name in place of
// the raw bytes of the struct.
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class Vp6InterFrameTest : public ::testing::TestWithParam<StreamCase> {};

// Codes a key frame and then five inter frames in one stream, so an error in one picture can also
// spread to those after it. With five columns and five entries in each mode set, a column keeps
// one mode within a frame; together the sets use modes 0 to 9.
TEST_P(Vp6InterFrameTest, EveryModeDecodesAsTheWriterReconstructs) {
  const StreamCase& c = GetParam();
  Decoding d;
  Vp6FrameSpec key = test::Vp6Frame(true, 4, 5, 1, 3, 30);
  key.profile = c.profile;
  key.multiStream = c.multiStream;
  key.huffman = c.huffman;
  key.version = c.version;
  key.filterMode = c.filterMode;
  key.varianceThreshold = c.varianceThreshold;
  key.maxVectorExp = c.maxVectorExp;
  key.filterSet = c.filterSet;
  key.quantizer = 10;
  d.Frame(key, c.name);
  const std::vector<std::vector<int>> modeSets = {
      {1, 0, 2, 3, 4}, {2, 2, 3, 4, 0}, {5, 6, 8, 9, 2}, {7, 2, 7, 3, 0}, {6, 7, 9, 1, 4}};
  for (size_t f = 0; f < modeSets.size(); ++f) {
    Vp6FrameSpec inter = InterFrame(4, 5, uint32_t(f + 1), modeSets[f]);
    inter.multiStream = c.multiStream;
    inter.huffman = c.huffman;
    // The quantizers are 10, 19, 28, 37 and 46, so each inter frame changes the value the decoder
    // has to report below.
    inter.quantizer = 10 + int(f) * 9;
    inter.deblockFlag = c.deblock;
    inter.goldenRefresh = f == 2;
    inter.modePreset = f == 3 ? 7 : -1;
    inter.vectorModelUpdate = f == 1;
    // Changes the prediction filter in the middle of the stream, without a key frame. Only the
    // third, fifth and sixth configurations get here; the others have version 7 or lower, or
    // profile 0. The bilinear stream, for one, goes from filter mode 0 to 2.
    if (f == 4 && c.version > 7 && c.profile != 0) {
      inter.filterUpdate = true;
      inter.filterMode = 2;
      inter.varianceThreshold = 3;
      inter.maxVectorExp = 2;
      inter.filterSet = 9;
    }
    d.Frame(inter, c.name);
    EXPECT_EQ(d.decoder->quantizer(), inter.quantizer);
  }
}

// The suffix of each test is its index because GoogleTest allows only letters, digits and
// underscores there, and the case names contain spaces and commas.
INSTANTIATE_TEST_SUITE_P(
    Streams, Vp6InterFrameTest,
    ::testing::Values(StreamCase{"simple profile, bool tokens", 0, false, false, 6, 0, 0, 0, 0, 0},
                      StreamCase{"simple profile, Huffman tokens", 0, true, true, 8, 0, 0, 0, 0, 0},
                      StreamCase{"four-tap, one partition", 1, false, false, 8, 1, 0, 0, 5, 0},
                      StreamCase{"adaptive v7 with deblocked fetches", 1, true, false, 7, 2, 1, 1, 0, 2},
                      StreamCase{"adaptive v8, Huffman, deblock 3", 3, true, true, 8, 2, 4, 3, 12, 3},
                      StreamCase{"bilinear, deblocked fetches", 1, false, false, 8, 0, 0, 0, 3, 2}),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return std::to_string(info.index); });

}  // namespace
}  // namespace vxm

namespace vxm {
namespace {

// The switch is set only while each decoder is being created, so the test relies on a decoder
// choosing its kernels at that point. The saved value is back before the first frame, and later
// tests find it unchanged.
TEST(Vp6RoundTripTest, PlainAndVectorKernelsDecodeTheSamePictures) {
  const bool saved = Sse2Usable();
  SetSse2Usable(false);
  Decoding plain;
  SetSse2Usable(true);
  Decoding vector;
  SetSse2Usable(saved);
  Vp6FrameSpec key = test::Vp6Frame(true, 3, 4, 1, 21, 40);
  key.profile = 1;
  key.multiStream = true;
  key.filterMode = 2;
  key.varianceThreshold = 1;
  key.filterSet = 11;
  plain.Frame(key, "plain key");
  vector.Frame(key, "vector key");
  for (int f = 1; f < 6; ++f) {
    Vp6FrameSpec inter = InterFrame(3, 4, uint32_t(f * 13), {2, 7, 3, 6, 4, 0, 9});
    inter.multiStream = true;
    inter.deblockFlag = f % 2 == 0 ? 2 : 0;
    plain.Frame(inter, "plain inter");
    vector.Frame(inter, "vector inter");
    EXPECT_EQ(test::Vp6PictureDifference(plain.decoder->lastFrame(), vector.decoder->lastFrame()), "") << f;
  }
}

}  // namespace
}  // namespace vxm

namespace vxm {
namespace {

TEST(Vp6RoundTripTest, VectorsFarPastTheBorderReadInsideThePlane) {
  // Each macroblock codes its vector as the one to its left plus 200
  // quarter samples (or minus): along a row they reach 1800 quarter samples,
  // far past the 48-sample border, in every direction. The fetch is held at
  // the border's edge; the decoder reads nothing outside its planes.
  for (const int sign : {1, -1}) {
    for (const bool deblock : {false, true}) {
      Decoding d;
      Vp6FrameSpec key = test::Vp6Frame(true, 3, 10, 1, 5, 30);
      key.profile = deblock ? 1 : 0;
      key.multiStream = true;
      key.filterMode = 1;
      d.Frame(key, "key");
      Vp6FrameSpec inter = test::Vp6Frame(false, 3, 10, 2, 6, 2);
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 10; ++c) {
          tools::Vp6MacroblockSpec& mb = inter.macroblocks[size_t(r * 10 + c)];
          // In the last column, c = 9, the first component is 2000 quarter samples, or 500
          // samples, in a picture 160 wide. It is always a whole number of luma samples, while r
          // moves the second by a quarter sample per row and so varies the fractional position.
          mb.vector = Vp6MotionVector{int16_t(sign * 200 * (c + 1)), int16_t(-sign * (150 * (c + 1) + r))};
        }
      inter.multiStream = true;
      inter.deblockFlag = deblock ? 2 : 0;
      d.Frame(inter, sign > 0 ? "far right and up" : "far left and down");
      EXPECT_EQ(d.decoder->quantizer(), inter.quantizer);
    }
  }
}

}  // namespace
}  // namespace vxm

namespace vxm {
namespace {

TEST(Vp6RoundTripTest, HuffmanRunsSpanBlocksAndMacroblocks) {
  // Long stretches of blocks without AC coefficients and of zero DC
  // differences: end-of-block and DC runs of up to 74 blocks, several in a
  // row, with a few coded blocks between them.
  Decoding d;
  Vp6FrameSpec key = test::Vp6Frame(true, 10, 10, 1, 1, 0);
  key.huffman = true;
  key.multiStream = true;
  d.Frame(key, "flat key");
  for (int f = 0; f < 2; ++f) {
    Vp6FrameSpec inter = test::Vp6Frame(false, 10, 10, 0, 2, 0);
    inter.huffman = true;
    inter.multiStream = true;
    // Coefficient 0 of a block is its DC, the others are AC. From this block to the one set in
    // macroblock 99 there are 369 blocks without AC, far more than a single run of 74 can cover.
    inter.macroblocks[37].coeffs[2][5] = 9;
    inter.macroblocks[80].coeffs[4][0] = -3;
    inter.macroblocks[99].coeffs[0][1] = int16_t(f + 1);
    d.Frame(inter, "runs");
  }
}

}  // namespace
}  // namespace vxm

namespace vxm {
namespace {

// A stream like the benchmark's (four-tap adaptive prediction, deblocked
// fetches, motion everywhere), bool and Huffman coded, decoded on every
// kernel level at post-processing levels 0 and 4: the same pictures.
TEST(Vp6RoundTripTest, LongStreamsDecodeTheSameOnEveryKernelLevel) {
  for (bool huffman : {false, true}) {
    std::vector<tools::Vp6Bytes> stream;
    // Each stream is written once and then decoded by all kernel levels. The seed starts at 3 for
    // both entropy coders, and key frames fall on frames 0 and 20.
    tools::Vp6StreamWriter writer;
    uint32_t seed = 3;
    for (int f = 0; f < 40; ++f) {
      const Vp6FrameSpec spec = test::Vp6MotionFrame(f, 8, 10, 20, 12 + f % 30, &seed, huffman);
      stream.push_back(writer.WriteFrame(spec));
    }
    for (int pp : {0, 4}) {
      auto decode = [&](int level) {
        SetCodecKernelLevel(level);
        std::unique_ptr<Vp6Decoder> decoder(Vp6Decoder::Create(0, 0, 2000));
        // The level is restored as soon as the decoder exists, so it applies to this decoder
        // alone.
        SetCodecKernelLevel(ProcessorKernelLevel());
        decoder->SetFixedLevel(pp);
        std::vector<std::vector<uint8_t>> pictures;
        for (const tools::Vp6Bytes& bytes : stream) {
          // The lambda returns a value, which rules out the fatal ASSERT macros here.
          EXPECT_TRUE(decoder->DecodeFrame(bytes.data(), bytes.size()));
          const Vp6FrameBuffer& out = decoder->GetFrame();
          std::vector<uint8_t> samples;
          // Rows are copied without their stride padding, whose content is not part of the
          // picture.
          for (int r = 0; r < out.yHeight; ++r) samples.insert(samples.end(), out.y + r * out.yStride, out.y + r * out.yStride + out.yWidth);
          for (const uint8_t* plane : {out.u, out.v})
            for (int r = 0; r < out.uvHeight; ++r)
              samples.insert(samples.end(), plane + r * out.uvStride, plane + r * out.uvStride + out.uvWidth);
          pictures.push_back(std::move(samples));
        }
        return pictures;
      };
      const auto plain = decode(kKernelsPlain);
      // On a processor below the SSE2 level this loop has no passes. Comparing inside EXPECT_TRUE
      // makes a failure print the level and not the samples.
      for (int level = kKernelsSse2; level <= ProcessorKernelLevel(); ++level)
        EXPECT_TRUE(decode(level) == plain) << "level " << level << ", post-processing " << pp
                                            << (huffman ? ", Huffman" : ", bool");
    }
  }
}

}  // namespace
}  // namespace vxm
