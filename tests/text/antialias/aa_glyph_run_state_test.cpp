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
#include "render/raster/glyph_fill.h"
#include "render/raster/raster_context.h"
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

  // Spans whose rows are those their images take (as the painter adds
  // them): a state builds each image once to learn its rows.
  std::vector<GlyphSpan> PlacedSpans(const std::vector<GlyphSpan>& wanted) {
    GlyphRunState probe;
    Own(&probe);
    for (const GlyphSpan& s : wanted) EXPECT_TRUE(probe.AddSpan(s, Record()));
    probe.StepTo(-30000);  // finds the settings, reaches no span
    std::vector<GlyphSpan> placed;
    for (int32_t i = 0; i < probe.spanCount(); ++i) {
      GlyphSpan* s = probe.span(i);
      probe.BuildSpanImage(s);
      EXPECT_NE(s->image, nullptr);
      GlyphSpan p = wanted[size_t(i)];
      p.firstRow = s->firstRow;
      p.lastRow = s->lastRow;
      placed.push_back(p);
    }
    return placed;
  }

  Character* font_ = nullptr;
  uint32_t hash_ = 0;
};

// The compositor's output for a row: each call's buffer, one after another.
struct RowCalls {
  int32_t row;
  std::vector<std::pair<int, int>> spans;  // [x1, x2) in call order
};

std::vector<uint32_t> Composite(GlyphRowState* state, RasterContext* context, const RowCalls& calls) {
  FillRecord fill(context);
  fill.kind = kFillGlyphSingle;
  fill.kindData = state;
  context->rowY = calls.row;
  std::vector<uint32_t> out;
  for (auto [x1, x2] : calls.spans) {
    std::vector<LaneColor> buffer(size_t(x2 - x1), LaneColor{0, 0});
    CompositeGlyphSingle(&fill, x1, x2, buffer.data());
    for (const LaneColor& c : buffer) out.insert(out.end(), {c.Blue(), c.Green(), c.Red(), c.Alpha()});
  }
  fill.kindData = nullptr;
  return out;
}

struct BandGate {
  int finished = 0;  // bands that have run, in order
  int waits = 0;
};

void WaitInOrder(void* gate, int32_t band) {
  auto* g = static_cast<BandGate*>(gate);
  ++g->waits;
  EXPECT_GE(g->finished, band);  // the bands above have run
}

// Passes over lines of glyphs of several sizes, some lines overlapping, each
// pass stepping a run of rows with gaps (rows a pass leaves out, as where
// the fill is covered) and compositing a few spans of every row: band
// states started where BeginBands starts them give what one state stepping
// every pass gives, wherever the bands start between rows of glyphs.
TEST_F(GlyphRunStateTest, BandStatesCompositeWhatOnePassComposites) {
  std::mt19937 random(11);
  std::vector<GlyphSpan> wanted;
  const int kSizes[] = {32, 48, 64, 80};
  for (int line = 0; line < 7; ++line) {
    // Line 4 overlaps line 3.
    const float baseline = 20.0f + 36.0f * float(line) - (line >= 4 ? 20.0f : 0.0f);
    for (int i = 0; i < 24; ++i) {
      GlyphSpan s = Span(4.0f + 8.5f * float(i) + float(random() % 5), baseline + float(int(random() % 7) - 3), 0);
      s.sizeQuarters = uint16_t(kSizes[random() % 4]);
      s.color = 0xFF000000u | (random() & 0xFFFFFF);
      wanted.push_back(s);
    }
  }
  const std::vector<GlyphSpan> spans = PlacedSpans(wanted);
  GlyphRunState onePass, banded;
  for (GlyphRunState* state : {&onePass, &banded}) {
    Own(state);
    for (const GlyphSpan& s : spans) ASSERT_TRUE(state->AddSpan(s, Record()));
  }
  PixelSurface target(256, 256, kFormat32Alpha);
  RasterContext context;
  context.BeginFrame(&target, nullptr, 1);
  int bandedPasses = 0, waits = 0;
  int32_t lastStepped = 0;
  for (int pass = 0; pass < 60; ++pass) {
    // The rows of the pass; every third pass steps its first rows from where
    // the last one ended.
    const int32_t first = int32_t(random() % 180) - 10;
    const int32_t last = first + 40 + int32_t(random() % 160);
    const int32_t firstStepped = pass % 3 == 2 && lastStepped > first && lastStepped < last ? lastStepped : first;
    std::vector<RowCalls> rows;
    for (int32_t row = firstStepped; row <= last; ++row) {
      if (random() % 6 == 0) row += int32_t(random() % 12);
      if (row > last) break;
      RowCalls calls{row, {}};
      for (int x = int(random() % 40); x < 256;) {
        const int to = std::min(256, x + 1 + int(random() % 100));
        calls.spans.push_back({x, to});
        x = to + int(random() % 8);
      }
      rows.push_back(calls);
      lastStepped = row;
    }
    // Bands starting at rows no span crosses.
    std::vector<int32_t> marks(size_t(last - first + 2), 0);
    banded.MarkUnsplittableRows(first, last - first + 1, marks.data());
    std::vector<int32_t> starts{first};
    for (int32_t r = first + 1, depth = marks[0]; r <= last; ++r) {
      depth += marks[size_t(r - first)];
      if (depth == 0 && random() % 4 == 0) starts.push_back(r);
    }
    BandGate gate;
    GlyphBandPass bands;
    bands.firstRow = first;
    bands.lastRow = last;
    bands.bandRows = starts.data();
    bands.bandCount = int32_t(starts.size());
    bands.waitForBandsBefore = WaitInOrder;
    bands.gate = &gate;
    ASSERT_TRUE(banded.BeginBands(bands)) << "pass " << pass;
    bandedPasses += starts.size() > 1;
    for (const RowCalls& calls : rows) {
      int band = int(std::upper_bound(starts.begin(), starts.end(), calls.row) - starts.begin()) - 1;
      band = std::max(band, 0);
      while (gate.finished < band) ++gate.finished;
      ASSERT_EQ(Composite(banded.BandState(band), &context, calls), Composite(&onePass, &context, calls))
          << "pass " << pass << " row " << calls.row << " band " << band << " of " << starts.size();
    }
    banded.EndBands(true);
    waits += gate.waits;
  }
  EXPECT_GT(bandedPasses, 45);
  EXPECT_GT(waits, 0);  // some band started where the previous pass had ended
}

// The painter's spans keep the rows their images take, so a drawn field can
// be stepped in bands; a span whose image moves it keeps the fill in one
// pass, unbuilt.
TEST_F(GlyphRunStateTest, BandsNeedImagesThatKeepTheirRows) {
  const int32_t rows[] = {0, 40};
  GlyphBandPass pass;
  pass.firstRow = 0;
  pass.lastRow = 80;
  pass.bandRows = rows;
  pass.bandCount = 2;
  pass.waitForBandsBefore = WaitInOrder;
  {
    GlyphRunState placed;
    Own(&placed);
    for (const GlyphSpan& s : PlacedSpans({Span(10, 20, 0), Span(30, 60, 0)})) ASSERT_TRUE(placed.AddSpan(s, Record()));
    EXPECT_TRUE(placed.BeginBands(pass));
    EXPECT_NE(placed.span(0)->image, nullptr);
    EXPECT_NE(placed.span(1)->image, nullptr);
    EXPECT_NE(placed.BandState(1), nullptr);
    placed.EndBands(false);
  }
  GlyphRunState moved;
  Own(&moved);
  GlyphSpan s = PlacedSpans({Span(10, 20, 0)})[0];
  s.firstRow = int16_t(s.firstRow + 1);
  ASSERT_TRUE(moved.AddSpan(s, Record()));
  EXPECT_FALSE(moved.BeginBands(pass));
  EXPECT_EQ(moved.span(0)->image, nullptr);
  EXPECT_EQ(moved.span(0)->firstRow, s.firstRow);
  moved.StepTo(s.firstRow);  // one pass still builds it where it reaches it
  EXPECT_NE(moved.span(0)->image, nullptr);
}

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
