// Coverage runs of one anti-aliased pixel row: spans recorded into the run
// list against a model that keeps every sub-pixel column's stacks, and the
// colour sums of runs whose stacks repeat against the stacks composited one
// by one.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "render/raster/fill_record.h"
#include "render/raster/raster_context.h"
#include "render/raster/raster_run.h"

namespace vxm {
namespace {

constexpr int kColumns = 64;

struct Fills {
  // translucent: no opaque fill (stacks as deep as the list).
  Fills(RasterContext* ctx, int count, std::mt19937& rng, bool translucent = false) {
    for (int i = 0; i < count; ++i) {
      auto& f = records.emplace_back(std::make_unique<FillRecord>(ctx));
      const uint32_t a = !translucent && rng() % 2 ? 255 : 1 + rng() % 254;
      f->colour = LaneColor::Make(rng() % (a + 1), rng() % (a + 1), rng() % (a + 1), a);
      f->transparent = a < 255;
    }
  }
  // Links the fills by number, top first, as the active-fill list.
  FillRecord* List(const std::vector<int>& numbers) {
    FillRecord* previous = nullptr;
    for (int n : numbers) {
      FillRecord* f = records[size_t(n)].get();
      f->prev = previous;
      f->next = nullptr;
      if (previous) previous->next = f;
      previous = f;
    }
    return numbers.empty() ? nullptr : records[size_t(numbers[0])].get();
  }
  std::vector<std::unique_ptr<FillRecord>> records;
};

// The stack the list shows: down to the first opaque fill, the last entry
// replaced past the limit.
struct ModelStack {
  std::vector<FillRecord*> entries;
  bool replaced = false;
  bool operator==(const ModelStack& o) const { return entries == o.entries; }
};

ModelStack Visible(FillRecord* head, int limit) {
  ModelStack s;
  for (FillRecord* f = head; f; f = f->next) {
    if (int(s.entries.size()) < limit) {
      s.entries.push_back(f);
    } else {
      s.entries.back() = f;
      s.replaced = true;
    }
    if (!f->transparent) break;
  }
  return s;
}

TEST(RasterRunSpans, RecordedRunsHoldEachColumnsStacks) {
  for (int version : {7, 8}) {
    for (uint32_t seed = 1; seed <= 60; ++seed) {
      std::mt19937 rng(seed * 7 + uint32_t(version));
      RasterContext ctx;
      ctx.movieVersion = version;
      const int limit = version >= 8 ? RasterRun::kMaxStack : 12;
      // Some rows of stacks deeper than the limits.
      const bool deep = seed % 4 == 0;
      Fills fills(&ctx, 30, rng, deep);
      RasterRun* list = ctx.AllocRun();
      ASSERT_NE(list, nullptr);
      list->ClearHeader(0, kColumns);
      std::vector<std::vector<ModelStack>> model(kColumns);
      for (int sub = 0; sub < 4; ++sub) {
        RasterRun* cursor = list;
        int x = 0;
        while (x < kColumns) {
          const int to = std::min(kColumns, x + 1 + int(rng() % 12));
          std::vector<int> numbers;
          const int depth = deep ? 10 + int(rng() % 20) : int(rng() % 4);
          for (int k = 0; k < depth; ++k) numbers.push_back(int(rng() % fills.records.size()));
          // A repeated number would link the list into a loop.
          std::sort(numbers.begin(), numbers.end());
          numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
          std::shuffle(numbers.begin(), numbers.end(), rng);
          ctx.fillHead = fills.List(numbers);
          if (ctx.fillHead) {
            cursor = RasterRun::RecordSpan(&ctx, cursor, x, to);
            const ModelStack s = Visible(ctx.fillHead, limit);
            for (int c = x; c < to; ++c) model[size_t(c)].push_back(s);
          }
          x = to;
        }
      }
      int covered = 0;
      for (RasterRun* run = list; run; run = run->next) {
        // A run that ended where a span starts after spans of no fill is
        // split there, leaving an empty run that covers no column.
        ASSERT_LE(run->start, run->end);
        ASSERT_TRUE(run->next == nullptr || run->next->start == run->end);
        for (int c = run->start; c < run->end; ++c, ++covered) {
          const std::vector<ModelStack>& stacks = model[size_t(c)];
          ASSERT_EQ(run->count, int(stacks.size())) << "column " << c;
          bool differs = false;
          for (int i = 0; i < run->count; ++i) {
            ASSERT_EQ(run->depths[i], stacks[size_t(i)].entries.size()) << "column " << c << " stack " << i;
            for (int j = 0; j < run->depths[i]; ++j) EXPECT_EQ(run->At(i, j), stacks[size_t(i)].entries[size_t(j)]);
            if (i == 0) continue;
            const bool repeats = stacks[size_t(i)] == stacks[size_t(i - 1)] && !stacks[size_t(i)].replaced;
            EXPECT_EQ((run->repeats >> i) & 1, repeats ? 1 : 0) << "column " << c << " stack " << i;
            differs |= !(stacks[size_t(i)] == stacks[0]) || stacks[size_t(i)].replaced;
          }
          EXPECT_EQ(run->differs != 0, differs) << "column " << c << " seed " << seed;
        }
      }
      EXPECT_EQ(covered, kColumns);
    }
  }
}

// Solid stacks, opaque or translucent, with some sub-scanlines repeating the
// one before: the sum is that of the stacks composited one by one.
TEST(RasterRunSpans, SumsOfRepeatedStacksMatchEachStackComposited) {
  std::mt19937 rng(99);
  RasterContext ctx;
  // Fills 0 to 8 translucent, 9 to 11 opaque.
  Fills fills(&ctx, 9, rng, true);
  Fills opaque(&ctx, 3, rng);
  for (auto& f : opaque.records) {
    f->colour.ra |= 255u << 16;
    f->transparent = 0;
    fills.records.push_back(std::move(f));
  }
  for (int round = 0; round < 400; ++round) {
    RasterRun* run = ctx.AllocRun();
    if (!run) {
      ctx.runIndex = RasterContext::kRunsPerBlock;
      ctx.runBlock = nullptr;
      ctx.runBlockIndex = -1;
      run = ctx.AllocRun();
    }
    ASSERT_NE(run, nullptr);
    run->ClearHeader(0, 4);
    const int count = 1 + int(rng() % 4);
    std::vector<int> numbers;
    uint32_t expected[2] = {0, 0};
    for (int i = 0; i < count; ++i) {
      if (i == 0 || rng() % 2) {
        numbers.clear();
        // Translucent fills over a translucent or an opaque one.
        const int depth = 1 + int(rng() % 4);
        for (int k = 0; k + 1 < depth; ++k) numbers.push_back(int(k * 2 + rng() % 2));
        numbers.push_back(int(rng() % 2 ? 6 + rng() % 3 : 9 + rng() % 3));
      }
      ctx.fillHead = fills.List(numbers);
      run->RecordStack(&ctx, ctx.fillHead);
      const ModelStack s = Visible(ctx.fillHead, RasterRun::kMaxStack);
      LaneColor c = s.entries.back()->colour;
      for (int k = int(s.entries.size()) - 2; k >= 0; --k) c = Over(s.entries[size_t(k)]->colour, c);
      expected[0] += c.bg;
      expected[1] += c.ra;
    }
    uint32_t sum[2];
    run->PixelSum(&ctx, 1, 0, sum);
    EXPECT_EQ(sum[0], expected[0]) << "round " << round;
    EXPECT_EQ(sum[1], expected[1]) << "round " << round;
  }
}

}  // namespace
}  // namespace vxm
