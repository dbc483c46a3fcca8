// A cache's single filter run again over a changed part of its content
// gives the pixels a run over the whole content gives (blur, convolution,
// colour matrix); the shadow family and chains of two always run whole.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>

#include "filter_surfaces.h"
#include "render/display/cached_bitmap.h"
#include "render/filters/filter_records.h"
#include "render/raster/raster_tables.h"

namespace vxm {
namespace {

using filtertest::At;
using filtertest::Pixels;
using filtertest::RandomPremultiplied;

// Checks when a cache may repeat its filter over part of its content, and that the patched output
// equals a whole run. A case pairs a name with a factory, so each parameterised test appends a
// filter of its own. The order is the same throughout: content is filled, RunFilters produces an
// output, and RerunFilter then patches it or returns false. One case table feeds the pixel
// comparison and the other the refusals, while the last test moves a single cache through states
// that allow or bar a rerun.
struct RerunCase {
  const char* name;
  std::function<BitmapFilter*()> make;
};

// An empty adjust tests false and is skipped, so a case names only the settings that differ from
// what the constructor gives that type.
BitmapFilter* Shadow(int32_t type, std::function<void(ShadowFilter*)> adjust = nullptr) {
  auto* f = new ShadowFilter(type);
  if (adjust) adjust(f);
  return f;
}

const RerunCase kCases[] = {
    {"Blur", [] {
       auto* f = new BlurFilter;
       f->blurX = 5;
       f->blurY = 3;
       f->passes = 2;
       return static_cast<BitmapFilter*>(f);
     }},
    {"Convolution", [] {
       auto* f = new ConvolutionFilter;
       if (f->SetMatrixSize(3, 3)) {
         const float sharpen[9] = {0, -1, 0, -1, 5, -1, 0, -1, 0};
         for (int i = 0; i < 9; ++i) f->matrix[i] = sharpen[i];
       }
       f->preserveAlpha = false;
       return static_cast<BitmapFilter*>(f);
     }},
    {"ColorMatrix", [] {
       auto* f = new ColorMatrixFilter;
       // Read as four rows of five, this puts 0.5 on the diagonal (0, 6, 12, 18), 8 in the last
       // column (4, 9, 14, 19) and 0.1 elsewhere. No index meets both conditions.
       for (int i = 0; i < 20; ++i) f->matrix[i] = i % 6 == 0 ? 0.5f : i % 5 == 4 ? 8.0f : 0.1f;
       f->Analyze();
       return static_cast<BitmapFilter*>(f);
     }},
};

// The shadow family always runs whole.
const RerunCase kWholeCases[] = {
    {"DropShadow", [] { return Shadow(kFilterDropShadow); }},
    {"KnockoutShadow", [] { return Shadow(kFilterDropShadow, [](ShadowFilter* f) { f->shadow.knockout = true; }); }},
    {"InnerShadowOnTop", [] {
       return Shadow(kFilterDropShadow, [](ShadowFilter* f) {
         f->shadow.inner = true;
         f->shadow.onTop = true;
       });
     }},
    {"Glow", [] { return Shadow(kFilterGlow); }},
    {"Bevel", [] { return Shadow(kFilterBevel); }},
    {"GradientGlow", [] {
       auto* f = new GradientFilter(false);
       f->shadow.inner = false;
       f->stopCount = 2;
       f->colors[0] = 0x00FF0000;
       f->colors[1] = 0xFF0000FF;
       f->ratios[1] = 255;
       // Comes after the stop count, colours and ratios, since the ramp is made from them.
       f->BuildRamp();
       return static_cast<BitmapFilter*>(f);
     }},
};

class FilterRerunTest : public ::testing::TestWithParam<RerunCase> {
 protected:
  // A cache of 40 x 30 random pixels (transparent around a 30 x 20 object).
  std::unique_ptr<CachedBitmap> MakeCache(std::mt19937& rng) {
    auto cache = std::make_unique<CachedBitmap>(SharedRasterTables(), nullptr, nullptr);
    bool failed = false;
    cache->EnsureContent(40, 30, kFormat32Alpha, &failed);
    // EXPECT is used because ASSERT returns without a value, which does not compile in a function
    // that returns one.
    EXPECT_FALSE(failed);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x)
        At(*cache->content, x, y) = x >= 5 && x < 35 && y >= 5 && y < 25 ? RandomPremultiplied(rng) : 0;
    return cache;
  }
};

TEST_P(FilterRerunTest, ARerunOverAChangedPartEqualsAWholeRun) {
  std::mt19937 rng(11);
  auto cache = MakeCache(rng);
  cache->filters.Append(GetParam().make());
  ASSERT_EQ(cache->filters.count, 1);
  ASSERT_TRUE(cache->RunFilters());
  // A part of the object changes, one at its edge.
  const SRect parts[2] = {{12, 18, 9, 13}, {30, 38, 20, 27}};
  for (const SRect& part : parts)
    for (int y = part.ymin; y < part.ymax; ++y)
      for (int x = part.xmin; x < part.xmax; ++x) At(*cache->content, x, y) = RandomPremultiplied(rng);
  ASSERT_TRUE(cache->RerunFilter(parts, 2));
  // Copied before the next RunFilters writes the output again; both runs see the same content, so
  // any difference comes from the partial run.
  const std::vector<uint32_t> rerun = Pixels(*cache->output);
  ASSERT_TRUE(cache->RunFilters());
  EXPECT_EQ(rerun, Pixels(*cache->output));
}

INSTANTIATE_TEST_SUITE_P(Filters, FilterRerunTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A suite of its own lets the second table be instantiated without also running the pixel
// comparison on it.
class WholeFilterRunTest : public FilterRerunTest {};

TEST_P(WholeFilterRunTest, IsNeverRunOverAPart) {
  std::mt19937 rng(3);
  auto cache = MakeCache(rng);
  cache->filters.Append(GetParam().make());
  // A cache that was never filtered is refused too, so this run makes the filter's kind the reason
  // for the refusal below.
  ASSERT_TRUE(cache->RunFilters());
  const SRect part = {12, 18, 9, 13};
  EXPECT_FALSE(cache->RerunFilter(&part, 1));
}

INSTANTIATE_TEST_SUITE_P(Filters, WholeFilterRunTest, ::testing::ValuesIn(kWholeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FilterRerun, IsRefusedForAChainANewSizeOrANewScale) {
  std::mt19937 rng(5);
  CachedBitmap cache(SharedRasterTables(), nullptr, nullptr);
  bool failed = false;
  cache.EnsureContent(20, 20, kFormat32Alpha, &failed);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) At(*cache.content, x, y) = RandomPremultiplied(rng);
  const SRect part = {2, 6, 2, 6};
  EXPECT_FALSE(cache.RerunFilter(&part, 1));  // never filtered
  cache.filters.Append(new BlurFilter);
  ASSERT_TRUE(cache.RunFilters());
  EXPECT_TRUE(cache.RerunFilter(&part, 1));
  cache.filterScale[0] = 2.0;  // the object was scaled: its blur widths differ
  EXPECT_FALSE(cache.RerunFilter(&part, 1));
  // Each cause is undone before the next is tried, so the refusal that follows comes from the new
  // height of 19 alone.
  cache.filterScale[0] = 1.0;
  cache.EnsureContent(20, 19, kFormat32Alpha, &failed);
  EXPECT_FALSE(cache.RerunFilter(&part, 1));
  cache.EnsureContent(20, 20, kFormat32Alpha, &failed);
  // A run at the restored size makes the cache eligible again, which leaves the second filter as
  // the cause of the last refusal.
  ASSERT_TRUE(cache.RunFilters());
  cache.filters.Append(new BlurFilter);
  EXPECT_FALSE(cache.RerunFilter(&part, 1));
}

}  // namespace
}  // namespace vxm
