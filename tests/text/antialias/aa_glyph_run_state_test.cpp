#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "player/player_globals.h"
#include "player/movie/sprite.h"
#include "tests/text/fields/text_field_fixture.h"
#include "text/antialias/aa_settings.h"
#include "text/antialias/advanced_glyph_painter_key.h"
#include "text/antialias/glyph_cache.h"
#include "text/antialias/glyph_run_state.h"

namespace vxm::test {
namespace {

class GlyphRunStateTest : public TextFieldTest {
 protected:
  void SetUp() override {
    TextFieldTest::SetUp();
    ASSERT_NE(Place(Embedded(4000, 800)), nullptr);
    font_ = movie_->FindCharacter(1);
    ASSERT_NE(font_, nullptr);
    hash_ = FontDataHash(font_);
    ASSERT_NE(hash_, 0u);
  }
  void TearDown() override {
    TextFieldTest::TearDown();
    ReleaseTextAaSettings(ProcessPlayerGlobals());  // the bare core's settings
  }
  // A state owned by the field's object, as the painter leaves it.
  void Own(GlyphRunState* state) {
    state->owner = object_;
    state->xScale = state->yScale = 1;
    state->gridFit = 1;
  }
  // A span of glyph 'a' (a box) at 12 pixels with its pen at (x, -y).
  GlyphSpan Span(float x, float y, int16_t firstRow, int16_t height = 12) {
    GlyphSpan s;
    s.firstRow = firstRow;
    s.lastRow = int16_t(firstRow + height);
    s.color = 0xFF000000;
    s.font = font_;
    s.glyphCode = 'a';
    s.fontHash = hash_;
    s.penX = x;
    s.penY = -y;
    s.sizeQuarters = 48;
    return s;
  }
  static AaTableRecord Record(float adjustedInside = 0.5f) {
    AaTableRecord r;
    r.adjustedInside = adjustedInside;
    r.adjustedOutside = -0.56f;
    return r;
  }

  Character* font_ = nullptr;
  uint32_t hash_ = 0;
};

TEST_F(GlyphRunStateTest, QuicksortOrdersSignedKeysLikeAStableReference) {
  std::mt19937 random(7);
  for (int n : {0, 1, 2, 3, 8, 33, 200}) {
    std::vector<GlyphRunState::Entry> entries;
    std::vector<int32_t> keys;
    for (int i = 0; i < n; ++i) {
      const int32_t key = int32_t(random() % 21) - 10 + (i % 5 == 0 ? INT32_MIN / 2 : 0);
      entries.push_back({key, nullptr});
      keys.push_back(key);
    }
    if (n > 0) GlyphRunState::Quicksort(entries.data(), 0, n - 1);
    std::sort(keys.begin(), keys.end());
    for (int i = 0; i < n; ++i) EXPECT_EQ(entries[size_t(i)].key, keys[size_t(i)]) << n << " " << i;
  }
}

TEST_F(GlyphRunStateTest, ImagesAreBuiltWhenTheirRowsAreReachedAndListedByColumn) {
  GlyphRunState state;
  Own(&state);
  ASSERT_TRUE(state.AddSpan(Span(40, 20, 8), Record()));
  ASSERT_TRUE(state.AddSpan(Span(10, 20, 8), Record()));
  ASSERT_TRUE(state.AddSpan(Span(10, 200, 190), Record()));  // far below the rows painted
  state.StepTo(10);
  ASSERT_EQ(state.activeCount(), 2);
  EXPECT_EQ(state.imagesRendered, 1u);  // whole-pixel pens of the same glyph: one image
  const GlyphRunState::Entry* active = state.active();
  EXPECT_LT(active[0].span->left, active[1].span->left);
  EXPECT_EQ(active[0].key, int32_t(uint32_t{active[0].span->left} << 16 | active[0].span->right));
  EXPECT_EQ(active[2].key, 32767);  // the sentinel
  EXPECT_EQ(active[2].span, nullptr);
  EXPECT_EQ(state.entryCount, 2);  // what the compositor reads
  EXPECT_EQ(state.entries[0].glyph->coverage->rowLength, int32_t(active[0].span->image->width));
  // Rows up to the next span's first row keep the list as it is.
  for (int row = 11; row < 100; ++row) state.StepTo(row);
  EXPECT_EQ(state.imagesRendered, 1u);
  EXPECT_EQ(state.activeCount(), 2);
  EXPECT_EQ(state.rangeBottom, state.span(2)->firstRow);
  EXPECT_EQ(state.span(2)->image, nullptr);  // never reached
}

TEST_F(GlyphRunStateTest, SteppingTheSameRowTwiceDoesNothingAndBackwardsRestarts) {
  GlyphRunState state;
  Own(&state);
  ASSERT_TRUE(state.AddSpan(Span(10, 20, 8), Record()));
  ASSERT_TRUE(state.AddSpan(Span(10, 60, 48), Record()));
  state.StepTo(50);
  ASSERT_EQ(state.activeCount(), 1);
  EXPECT_EQ(state.cursor, 1);  // the first span ended above row 50
  const int32_t bottom = state.rangeBottom;
  state.StepTo(50);
  EXPECT_EQ(state.rangeBottom, bottom);
  state.StepTo(9);  // painting restarted
  EXPECT_EQ(state.cursor, 0);
  ASSERT_EQ(state.activeCount(), 1);
  EXPECT_EQ(state.active()[0].span, state.span(0)->firstRow <= 9 ? state.span(0) : state.span(1));
}

TEST_F(GlyphRunStateTest, EqualWorkingRecordsShareOneSlot) {
  GlyphRunState state;
  Own(&state);
  ASSERT_TRUE(state.AddSpan(Span(10, 20, 8), Record()));
  ASSERT_TRUE(state.AddSpan(Span(30, 20, 8), Record()));
  ASSERT_TRUE(state.AddSpan(Span(50, 20, 8), Record(0.6f)));
  ASSERT_TRUE(state.AddSpan(Span(70, 20, 8), Record()));
  EXPECT_EQ(state.recordCount, 2);
  EXPECT_EQ(state.span(0)->recordIndex, state.span(3)->recordIndex);
  EXPECT_NE(state.span(0)->recordIndex, state.span(2)->recordIndex);
  // Doubling past the first capacities keeps every span and its record.
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(state.AddSpan(Span(float(i), 20, 8), Record(float(i))));
  EXPECT_EQ(state.spanCount(), 44);
  EXPECT_EQ(state.RecordOf(*state.span(43)).adjustedInside, 39.0f);
}

TEST_F(GlyphRunStateTest, TheSameTextAtTheSamePositionsReusesCachedImages) {
  {
    GlyphRunState first;
    Own(&first);
    ASSERT_TRUE(first.AddSpan(Span(10.25f, 20, 8), Record()));
    ASSERT_TRUE(first.AddSpan(Span(30.25f, 20, 8), Record()));  // same fraction: the same image
    first.StepTo(10);
    EXPECT_EQ(first.imagesRendered, 1u);
    ASSERT_EQ(first.activeCount(), 2);
    EXPECT_EQ(first.active()[0].span->image, first.active()[1].span->image);
    EXPECT_EQ(first.active()[0].span->image->refCount, 3u);  // the cache and two spans
  }
  GlyphRunState second;
  Own(&second);
  ASSERT_TRUE(second.AddSpan(Span(110.25f, 20, 8), Record()));
  ASSERT_TRUE(second.AddSpan(Span(110.5f, 20, 8), Record()));  // another fraction: rendered
  second.StepTo(10);
  EXPECT_EQ(second.imagesRendered, 1u);
  ASSERT_EQ(second.activeCount(), 2);
  EXPECT_EQ(second.active()[0].span->image->refCount, 2u);  // the first state let go
}

TEST_F(GlyphRunStateTest, ANewDrawingAfterSteppingDropsTheOldSpans) {
  GlyphRunState state;
  Own(&state);
  ASSERT_TRUE(state.AddSpan(Span(10, 20, 8), Record()));
  state.StepTo(10);
  ASSERT_EQ(state.activeCount(), 1);
  GlyphImage* image = state.span(0)->image;
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->refCount, 2u);
  ASSERT_TRUE(state.AddSpan(Span(10, 80, 70), Record(0.7f)));
  EXPECT_EQ(state.spanCount(), 1);
  EXPECT_EQ(state.activeCount(), 0);
  EXPECT_EQ(state.entryCount, 0);
  EXPECT_EQ(image->refCount, 1u);  // only the cache holds it now
  EXPECT_EQ(state.recordCount, 1);
  state.StepTo(10);  // the same row as before the new drawing: still a fresh pass
  EXPECT_EQ(state.activeCount(), 0);
  state.StepTo(75);
  EXPECT_EQ(state.activeCount(), 1);
}

TEST_F(GlyphRunStateTest, WithoutAnOwnerNothingIsBuilt) {
  GlyphRunState state;
  ASSERT_TRUE(state.AddSpan(Span(10, 20, 8), Record()));
  state.StepTo(10);
  EXPECT_EQ(state.activeCount(), 0);
  EXPECT_EQ(state.imagesRendered, 0u);
  EXPECT_EQ(state.span(0)->image, nullptr);
}

}  // namespace
}  // namespace vxm::test
