/*
 * Checks the deblocking filter at three scales: four samples across one edge, groups of eight such
 * edges, and whole frames with one quantiser for each macroblock. The edge tests pin exact results
 * and the rounding difference between the sample and group forms, then hold the SSE2 group to the
 * plain one. The frame tests filter bordered random pictures and compare kernel levels, one or two
 * processors, and separate or in-place output. Processor count, vector form and the worker are
 * shared state, so a test that changes them stops the worker and sets them to -1 at its end.
 */
#include "media/codec/h263/post_filter.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "media/codec/codec_memory.h"
#include "media/codec/cpu_features.h"
#include "media/codec/h263/h263_decoder_kernels.h"

namespace vxm {
namespace {

// With d = (a - d + 4 * (c - b)) / 8, the samples give (100 - 110 + 40) / 8 = 3, below strength 5,
// so b rises and c falls by 3. The outer pair moves by (100 - 110) / 4, limited to half of 3,
// which is 1. Both forms agree here because the limit hides their different rounding of the
// negative quotient.
TEST(EdgeFilter, WorkedExampleAgreesInBothForms) {
  uint16_t a = 100, b = 100, c = 110, d = 110;
  FilterEdgeSamples(5, &a, &b, &c, &d);
  EXPECT_EQ(a, 101);
  EXPECT_EQ(b, 103);
  EXPECT_EQ(c, 107);
  EXPECT_EQ(d, 109);
  uint16_t ga[8], gb[8], gc[8], gd[8];
  for (int i = 0; i < 8; ++i) ga[i] = gb[i] = 100, gc[i] = gd[i] = 110;
  FilterEdgeGroup(5, ga, gb, gc, gd, 1);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(ga[i], 101);
    EXPECT_EQ(gb[i], 103);
    EXPECT_EQ(gc[i], 107);
    EXPECT_EQ(gd[i], 109);
  }
}

TEST(EdgeFilter, NoStrengthFlatAndRealEdgesStayUnchanged) {
  const struct {
    // The third case is a step of 200: (0 - 200 + 800) / 8 = 75, far beyond twice the strength of
    // 3. The filter takes such a step for picture content and leaves it.
    int strength, a, b, c, d;
  } cases[] = {{0, 10, 20, 30, 40}, {6, 50, 50, 50, 50}, {3, 0, 0, 200, 200}};
  for (const auto& k : cases) {
    uint16_t a = k.a, b = k.b, c = k.c, d = k.d;
    FilterEdgeSamples(k.strength, &a, &b, &c, &d);
    EXPECT_EQ(a, k.a);
    EXPECT_EQ(b, k.b);
    EXPECT_EQ(c, k.c);
    EXPECT_EQ(d, k.d);
  }
}

TEST(EdgeFilter, GroupedFormRoundsDownWhereTheSampleFormTruncates) {
  // d = (0 - 0 + 4 * 1 - 13) / 8 = -9 / 8: -1 truncated, -2 floored.
  uint16_t a = 0, b = 0, c = 1, d = 13;
  FilterEdgeSamples(8, &a, &b, &c, &d);
  EXPECT_EQ(b, 0);  // clamp(0 - 1)
  EXPECT_EQ(c, 2);
  // Floored to -2, the same edge moves c from 1 to 3, and half of 2 lets the outer samples move by
  // 1. The two forms are therefore not interchangeable, and swapping one for the other changes the
  // output.
  uint16_t ga[8] = {}, gb[8] = {}, gc[8] = {1, 1, 1, 1, 1, 1, 1, 1}, gd[8];
  for (auto& x : gd) x = 13;
  FilterEdgeGroup(8, ga, gb, gc, gd, 1);
  EXPECT_EQ(gc[0], 3);
  EXPECT_EQ(ga[0], 1);  // d2 = floor(-13 / 4) = -4, limited to -1
  EXPECT_EQ(gd[0], 12);
}

TEST(EdgeFilter, VectorGroupEqualsPlainGroupOnRandomEdges) {
  std::mt19937 rng(21);
  for (int trial = 0; trial < 20000; ++trial) {
    uint16_t p[4][8], v[4][8];
    // Odd trials put 120 to 125 on one side and 128 to 133 on the other, a step of 3 to 13 that
    // the filter is likely to alter. Even trials use the full range of 0 to 255, where many edges
    // are too strong to change.
    const bool nearEdge = trial % 2;
    for (int r = 0; r < 4; ++r)
      for (int i = 0; i < 8; ++i)
        p[r][i] = v[r][i] =
            static_cast<uint16_t>(nearEdge ? 120 + (r >= 2 ? 8 : 0) + rng() % 6 : rng() % 256);
    const int strength = static_cast<int>(rng() % 13);
    FilterEdgeGroup(strength, p[0], p[1], p[2], p[3], 1);
    // Compared with the plain group, not the sample form, whose rounding differs. Both copies
    // start equal and are filtered in place.
    FilterEdgeGroupSse2(strength, v[0], v[1], v[2], v[3]);
    for (int r = 0; r < 4; ++r)
      for (int i = 0; i < 8; ++i) ASSERT_EQ(p[r][i], v[r][i]) << trial;
  }
}

// Three 16-bit planes with a 32-sample border on each side. A 16x16 picture has a luma stride of
// 80, and its first visible sample is at 32 * 80 + 32 = 2592. The frame holds raw pointers into
// the vectors, so a copied Picture still points at the source's samples until its frame is
// rebased.
struct Picture {
  int width, height, lumaStride, chromaStride;
  std::vector<uint16_t> planes[3];
  H263Frame frame;

  Picture(int w, int h, uint32_t seed)
      : width(w), height(h), lumaStride(w + 64), chromaStride(w / 2 + 64) {
    std::mt19937 rng(seed);
    for (int p = 0; p < 3; ++p) {
      const int stride = p ? chromaStride : lumaStride, rows = (p ? h / 2 : h) + 64;
      planes[p].resize(size_t(stride) * rows);
      // Values from 100 to 123 keep the steps between neighbours small enough for the filter to
      // act on many edges.
      for (auto& s : planes[p]) s = static_cast<uint16_t>(100 + rng() % 24);
      frame.planes[p] = planes[p].data() + 32 * stride + 32;
    }
  }
};

TEST(PostFilterFrame, SingleMacroblockFiltersOnlyInternalLumaEdges) {
  // Different seeds give the destination other content, so equal samples show that they were
  // really written.
  Picture src(16, 16, 1), dst(16, 16, 2);
  std::vector<int32_t> quantisers = {20};
  PostFilterFrame(src.frame, dst.frame, src.lumaStride, src.chromaStride, 16, 16, quantisers.data(),
                  1);
  // Chroma of one macroblock is a single 8x8 block with no inner edge, so it must come through as
  // a plain copy.
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c)
      ASSERT_EQ(dst.frame.planes[1][r * dst.chromaStride + c],
                src.frame.planes[1][r * src.chromaStride + c]);
  int changed = 0;
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) {
      // The inner luma edges lie at 8, and the filter touches two samples on either side: 6 to 9.
      bool nearEdge = (r >= 6 && r <= 9) || (c >= 6 && c <= 9);
      bool differs = dst.frame.planes[0][r * dst.lumaStride + c] !=
                     src.frame.planes[0][r * src.lumaStride + c];
      if (!nearEdge) {
        ASSERT_FALSE(differs) << r << "," << c;
      }
      changed += differs;
    }
  // Without this, a filter that only copied the frame would pass.
  EXPECT_GT(changed, 0);
}

// The single pass, on every kernel level, alone and split with the worker,
// into another frame and in place, equals the two passes of the definition
// over whole frames: every sample of the buffers, borders included.
TEST(PostFilterFrame, SinglePassEqualsTheTwoPassDefinitionOnEveryLevel) {
  const struct {
    int width, height;
  } sizes[] = {{16, 16}, {32, 48}, {96, 80}, {176, 144}, {48, 128}, {640, 64}};
  std::mt19937 rng(66);
  for (const auto& size : sizes) {
    const int w = size.width, h = size.height, count = (w / 16) * (h / 16);
    std::vector<int32_t> quantisers(count);
    // At least a quarter of the quantisers, on average, are zero, so zero and nonzero macroblocks
    // meet at many edges.
    for (auto& q : quantisers) q = rng() % 4 == 0 ? 0 : int(rng() % 32);
    Picture source(w, h, rng());
    // Expected and copied start from the same seed, so their borders match before filtering and a
    // stray write into either border shows up as a difference.
    Picture expected(w, h, 1);
    PostFilterFrameInTwoPasses(source.frame, expected.frame, source.lumaStride, source.chromaStride,
                               w, h, quantisers.data(), count);
    // Stops at the highest level this processor supports, since higher kernels could not run here.
    for (int level = kKernelsPlain; level <= ProcessorKernelLevel(); ++level)
      for (int processors : {1, 2}) {
        SetPostFilterProcessorCount(processors);
        Picture copied(w, h, 1), inPlace = source;
        inPlace.frame = source.frame;
        // Moves each plane pointer to the same offset in the copy's own storage. Left pointing at
        // source, the in-place run would overwrite the input that later rounds still need.
        for (int p = 0; p < 3; ++p)
          inPlace.frame.planes[p] = inPlace.planes[p].data() + (source.frame.planes[p] - source.planes[p].data());
        const H263DecoderKernels* kernels = &H263KernelsForLevel(level);
        PostFilterFrame(source.frame, copied.frame, source.lumaStride, source.chromaStride, w, h,
                        quantisers.data(), count, kernels);
        PostFilterFrame(inPlace.frame, inPlace.frame, source.lumaStride, source.chromaStride, w, h,
                        quantisers.data(), count, kernels);
        for (int p = 0; p < 3; ++p) {
          const ptrdiff_t start = expected.frame.planes[p] - expected.planes[p].data();
          const int stride = p ? source.chromaStride : source.lumaStride;
          // Counts whole rows from the first visible sample, so the right border of a row and the
          // left border of the next are compared too. The in-place picture has the borders of
          // source instead, so only its visible samples are checked.
          const size_t filtered = size_t(stride) * (p ? h / 2 : h);
          for (size_t i = 0; i < filtered; ++i) {
            ASSERT_EQ(copied.planes[p][start + i], expected.planes[p][start + i])
                << w << "x" << h << " level " << level << " processors " << processors << " plane " << p
                << " row " << i / stride << " column " << i % stride;
          }
          // In place, the visible samples equal the definition's.
          for (int r = 0; r < (p ? h / 2 : h); ++r)
            for (int c = 0; c < (p ? w / 2 : w); ++c)
              ASSERT_EQ(inPlace.frame.planes[p][r * stride + c], expected.frame.planes[p][r * stride + c])
                  << w << "x" << h << " in place, level " << level << " plane " << p;
        }
      }
  }
  ShutdownPostFilterWorker();
  SetPostFilterProcessorCount(-1);
}

TEST(PostFilterFrame, SplitRunEqualsSingleProcessorRunAndInPlaceEqualsCopy) {
  const int w = 96, h = 80, count = (w / 16) * (h / 16);
  std::vector<int32_t> quantisers(count);
  // 96x80 has 30 macroblocks, and i * 7 modulo 32 gives each a different quantiser: 0, 7, 14, 21,
  // 28, 3 and so on.
  for (int i = 0; i < count; ++i) quantisers[i] = (i * 7) % 32;
  Picture source(w, h, 9);
  // The three separate destinations have seeds of their own, so a sample left unwritten differs
  // from the others. inPlace repeats seed 9 to hold the same input as source, with pointers to its
  // own storage.
  Picture single(w, h, 10), split(w, h, 11), inPlace(w, h, 9), vector(w, h, 12);
  SetPostFilterProcessorCount(1);
  SetPostFilterVectorForm(1);
  PostFilterFrame(source.frame, vector.frame, source.lumaStride, source.chromaStride, w, h,
                  quantisers.data(), count);
  // All later runs use the plain form, so the split and in-place results differ from single only
  // in how the work is divided and where it is written.
  SetPostFilterVectorForm(0);
  PostFilterFrame(source.frame, single.frame, source.lumaStride, source.chromaStride, w, h,
                  quantisers.data(), count);
  SetPostFilterProcessorCount(2);
  PostFilterFrame(source.frame, split.frame, source.lumaStride, source.chromaStride, w, h,
                  quantisers.data(), count);
  PostFilterFrame(inPlace.frame, inPlace.frame, source.lumaStride, source.chromaStride, w, h,
                  quantisers.data(), count);
  for (int p = 0; p < 3; ++p) {
    const int stride = p ? source.chromaStride : source.lumaStride;
    for (int r = 0; r < (p ? h / 2 : h); ++r)
      for (int c = 0; c < (p ? w / 2 : w); ++c) {
        ASSERT_EQ(single.frame.planes[p][r * stride + c], split.frame.planes[p][r * stride + c]);
        ASSERT_EQ(single.frame.planes[p][r * stride + c], inPlace.frame.planes[p][r * stride + c]);
        ASSERT_EQ(single.frame.planes[p][r * stride + c], vector.frame.planes[p][r * stride + c]);
      }
  }
  // The processor count is still 2, so the next call has to start the worker anew. It only needs
  // to finish; its output is not compared, and the restarted worker must be stopped again.
  ShutdownPostFilterWorker();
  // A shut-down worker starts again on the next split.
  PostFilterFrame(source.frame, split.frame, source.lumaStride, source.chromaStride, w, h,
                  quantisers.data(), count);
  ShutdownPostFilterWorker();
  SetPostFilterProcessorCount(-1);
  SetPostFilterVectorForm(-1);
}

}  // namespace
}  // namespace vxm
