// Every kernel level's members of the H.263-style decoder's table against the
// plain members on random inputs, exactly.
#include "media/codec/h263/h263_decoder_kernels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "media/codec/cpu_features.h"
#include "media/codec/dct.h"

namespace vxm {
namespace {

// One vector kernel table with the name that failure messages print.
struct Level {
  const char* name;
  const H263DecoderKernels* kernels;
};

// The vector levels this processor runs.
std::vector<Level> VectorLevels() {
  std::vector<Level> levels;
  // The levels are ordered, so a processor with AVX2 gets both entries. On one without SSE2 the
  // list is empty and the comparing tests pass without comparing anything.
  if (ProcessorKernelLevel() >= kKernelsSse2) levels.push_back({"SSE2", &H263Sse2Kernels()});
  if (ProcessorKernelLevel() >= kKernelsAvx2) levels.push_back({"AVX2", &H263Avx2Kernels()});
  return levels;
}

// A plane of 16-bit samples with room around the block a kernel works on.
struct Plane {
  // Forty rows of 48 samples. With the offsets in at(), rows -4 to 35 and columns -8 to 39 are
  // valid, which leaves room for kernels that read beside their block.
  static constexpr ptrdiff_t kStride = 48;
  std::vector<uint16_t> samples = std::vector<uint16_t>(kStride * 40);
  uint16_t* at(int row, int column) { return samples.data() + (row + 4) * kStride + column + 8; }
  template <typename Draw>
  void Fill(Draw draw) {
    for (uint16_t& s : samples) s = static_cast<uint16_t>(draw());
  }
};

TEST(H263DecoderKernels, InverseTransformsEqualThePlainOneOnRandomBlocks) {
  std::mt19937 random(62);
  for (const Level& level : VectorLevels())
    for (int trial = 0; trial < 4000; ++trial) {
      // Dense, sparse and DC-only-row blocks over the dequantised range.
      alignas(32) int32_t plain[64] = {}, vector[64];
      // A coefficient is set with a chance of density in 64, and the first one is set in each
      // block. The four densities reach the dense path as well as any shortcuts for nearly empty
      // rows and columns.
      const int density = trial % 4 == 0 ? 64 : trial % 4 == 1 ? 6 : trial % 4 == 2 ? 2 : 1;
      // Every seventh trial uses just the two extremes, 2047 and -2048, where intermediate sums
      // are largest; the others draw from the whole range between them.
      for (int i = 0; i < 64; ++i)
        if (int(random() % 64) < density || i == 0)
          plain[i] = trial % 7 == 0 ? (random() & 1 ? 2047 : -2048) : int(random() % 4096) - 2048;
      if (trial % 4 == 3)
        for (int r = 0; r < 8; ++r) plain[8 * r] = int(random() % 4096) - 2048;  // DC-only rows
      // The transforms also write to their coefficient array, so each needs its own copy of the
      // input.
      std::copy(plain, plain + 64, vector);
      // The block is 8 wide in rows of 12. The four spare columns hold a marker, and comparing all
      // 96 samples catches a kernel that stores beyond the block.
      uint16_t a[8 * 12], b[8 * 12];
      std::fill(a, a + 96, 0xABCD);
      std::fill(b, b + 96, 0xABCD);
      InverseDct8x8Biased(plain, a, 12);
      level.kernels->inverseDctBiased(vector, b, 12);
      for (int i = 0; i < 96; ++i) ASSERT_EQ(a[i], b[i]) << level.name << " trial " << trial << " at " << i;
      // The coefficients are compared after the call too: a kernel must leave the same
      // intermediate values behind as the plain transform does.
      for (int i = 0; i < 64; ++i) ASSERT_EQ(plain[i], vector[i]) << level.name << " column pass " << i;
    }
}

TEST(H263DecoderKernels, MotionCompensationEqualsThePlainOneOnRandomBlocks) {
  std::mt19937 random(63);
  for (const Level& level : VectorLevels())
    for (int trial = 0; trial < 2000; ++trial) {
      // Bit 0 of the trial picks the 8 or 16 block and bits 1 and 2 the half-sample flags, so
      // every eight trials cover all combinations.
      const int size = trial & 1;
      const int hx = (trial >> 1) & 1, hy = (trial >> 2) & 1;
      Plane reference, plain, vector;
      reference.Fill([&] { return random() % 256; });
      // Residuals anywhere in 16 bits: wrapped sums must clamp as the plain
      // form's do.
      plain.Fill([&] { return trial % 3 ? 256 + int(random() % 511) - 255 : int(random() % 65536); });
      vector.samples = plain.samples;
      // Moving the reference by up to two samples each way gives unaligned addresses, while a 16
      // block with its extra half-sample row and column stays inside the plane.
      const int dy = int(random() % 5) - 2, dx = int(random() % 5) - 2;
      H263PlainKernels().addPrediction[size](plain.at(8, 8), reference.at(8 + dy, 8 + dx),
                                             Plane::kStride, hx, hy);
      level.kernels->addPrediction[size](vector.at(8, 8), reference.at(8 + dy, 8 + dx),
                                         Plane::kStride, hx, hy);
      // Whole planes are compared, so a sample written outside the block fails as well as a wrong
      // one inside it.
      ASSERT_EQ(plain.samples, vector.samples)
          << level.name << " size " << (size ? 16 : 8) << " hx " << hx << " hy " << hy;
    }
}

TEST(H263DecoderKernels, IntraClampEqualsThePlainOneOnRandomBlocks) {
  std::mt19937 random(64);
  for (const Level& level : VectorLevels())
    for (int size = 0; size < 2; ++size)
      for (int trial = 0; trial < 200; ++trial) {
        Plane plain, vector;
        // The samples cover all 16-bit values, so the clamp is tried far beyond the range of
        // biased samples.
        plain.Fill([&] { return random() % 65536; });
        vector.samples = plain.samples;
        H263PlainKernels().clampBlock[size](plain.at(0, 0), Plane::kStride);
        level.kernels->clampBlock[size](vector.at(0, 0), Plane::kStride);
        ASSERT_EQ(plain.samples, vector.samples) << level.name << " size " << size;
      }
}

// Samples near an edge: often close to each other (the filter moves them),
// sometimes far apart (a real edge it leaves).
uint16_t EdgeSample(std::mt19937& random, int base) {
  // Three draws in four stay within 24 of the base. The result is clamped to 0..255: base 250 with
  // +24 gives 274, stored as 255.
  const int spread = random() % 4 == 0 ? 255 : 24;
  const int v = base + int(random() % (2 * spread + 1)) - spread;
  return static_cast<uint16_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

TEST(H263DecoderKernels, EdgeFiltersEqualThePlainOnesOnRandomEdges) {
  std::mt19937 random(65);
  for (const Level& level : VectorLevels())
    for (int trial = 0; trial < 600; ++trial) {
      const int base = int(random() % 256);
      Plane source, plain, vector;
      source.Fill([&] { return EdgeSample(random, base); });
      // When the output is another plane it starts with unrelated values, the same for both
      // kernels, so a sample that one of them fails to write or writes in excess shows up.
      plain.Fill([&] { return random() % 256; });
      vector.samples = plain.samples;
      uint8_t strengths[5];
      // About a third of the strengths are 0 and the rest 1 to 12, so filtered and unfiltered
      // groups mix within one call.
      for (uint8_t& s : strengths) s = random() % 3 == 0 ? 0 : uint8_t(1 + random() % 12);
      const int groups = 1 + int(random() % 4);
      // Across a horizontal edge, from another plane or in place, in the
      // grouped and in the sample form.
      const bool inPlace = trial & 1, truncating = (trial >> 1) & 1;
      if (inPlace) {
        plain.samples = source.samples;
        vector.samples = source.samples;
      }
      H263PlainKernels().filterHorizontalEdge(inPlace ? plain.at(8, 0) : source.at(8, 0), plain.at(8, 0),
                                              Plane::kStride, strengths, groups, truncating);
      level.kernels->filterHorizontalEdge(inPlace ? vector.at(8, 0) : source.at(8, 0), vector.at(8, 0),
                                          Plane::kStride, strengths, groups, truncating);
      ASSERT_EQ(plain.samples, vector.samples)
          << level.name << " horizontal, groups " << groups << (truncating ? ", sample form" : "");
      // Across vertical edges eight columns apart, in eight rows.
      const int32_t columns[5] = {4, 12, 20, 28, 36};
      // Both planes go back to the source, because the vertical filter has no separate input and
      // works in place.
      plain.samples = source.samples;
      vector.samples = source.samples;
      // Between one and five edges are filtered, each with the strength of the same index.
      const int edges = 1 + int(random() % 5);
      H263PlainKernels().filterVerticalEdges(plain.at(3, -4), Plane::kStride, columns, strengths, edges, truncating);
      level.kernels->filterVerticalEdges(vector.at(3, -4), Plane::kStride, columns, strengths, edges, truncating);
      ASSERT_EQ(plain.samples, vector.samples)
          << level.name << " vertical, edges " << edges << (truncating ? ", sample form" : "");
    }
}

TEST(H263DecoderKernels, TransformOfAnOnlyDcBlockIsItsRowValueUnclamped) {
  // The decoder fills a block without AC coefficients with this value.
  for (int dc = -2048; dc < 2048; dc += 7) {
    alignas(32) int32_t c[64] = {};
    c[0] = dc;
    uint16_t out[64];
    InverseDct8x8Biased(c, out, 8);
    // For dc 100 this is (400 + 16) >> 5 = 13, stored as 269. The lowest dc, -2048, gives -256 and
    // is stored as 0, so the bias keeps the whole range unsigned.
    const uint16_t expected = static_cast<uint16_t>(((dc * 4 + 16) >> 5) + 256);
    for (uint16_t v : out) ASSERT_EQ(v, expected) << dc;
  }
}

TEST(H263DecoderKernels, LevelsPickTheirTables) {
  EXPECT_EQ(&H263KernelsForLevel(kKernelsPlain), &H263PlainKernels());
  if (ProcessorKernelLevel() >= kKernelsSse2) {
    EXPECT_EQ(&H263KernelsForLevel(kKernelsSse2), &H263Sse2Kernels());
  }
  if (ProcessorKernelLevel() >= kKernelsAvx2) {
    EXPECT_EQ(&H263KernelsForLevel(kKernelsAvx2), &H263Avx2Kernels());
    // The AVX2 table must bring its own inverse transform; sharing the SSE2 one would make the
    // comparison above test the same code twice.
    EXPECT_NE(H263Avx2Kernels().inverseDctBiased, H263Sse2Kernels().inverseDctBiased);
  }
  // The selected level is global to the process. The check before it is put back is an EXPECT,
  // which does not leave the test early, so later tests get their level again.
  const int saved = CodecKernelLevel();
  SetCodecKernelLevel(kKernelsPlain);
  EXPECT_EQ(&H263SelectedKernels(), &H263PlainKernels());
  SetCodecKernelLevel(saved);
}

}  // namespace
}  // namespace vxm
