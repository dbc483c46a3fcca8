// Font alignment zones and the MovieAttributes look-ahead.
#include "player/movie/character.h"
#include "player/movie/font_zones.h"
#include "tests/player/timeline/timeline_fixture.h"
#include "tools/lib/text_tags.h"

namespace vxm::test {
namespace {

using tools::FontGlyph;
using tools::GlyphZones;

// Starts movies in which font 3 is followed by one or more alignment-zone tags, then looks at the
// table that ends up on the font character.
class FontZonesTest : public TimelineTest {
 protected:
  // Every glyph gets the same tiny outline, because the tests look at codes and zones and not at
  // drawing. The main zone tag carries hint 2 and each extra tag hint 1, so the hint found on the
  // font tells which tag set it last.
  Sprite* DefineFont(uint8_t flags, const std::vector<uint16_t>& codes, const std::vector<GlyphZones>& zones,
                     int extraZoneTags = 0) {
    tools::FontWithLayout font;
    font.id = 3;
    font.flags = flags;
    font.name = "Zoned";
    for (uint16_t code : codes) {
      FontGlyph g;
      g.shape = {0x10, 0x00};
      g.code = code;
      font.glyphs.push_back(g);
    }
    MovieBuilder b(8);
    b.tags().Tag(tools::EncodeFontWithLayout(font));
    b.tags().Tag(tools::EncodeFontZones(3, 2, zones));
    for (int i = 0; i < extraZoneTags; ++i) {
      b.tags().Tag(tools::EncodeFontZones(3, 1, {GlyphZones{{0x11111111, 0x22222222}, 9}}));
    }
    b.tags().FrameEnd();
    // Each call takes a fresh level, so the three movies started by one test sit side by side on
    // levels 0, 1 and 2.
    return Start(b.Build(), nextLevel_++);
  }
  int nextLevel_ = 0;
};

TEST_F(FontZonesTest, RecordsAreKeyedByTheGlyphCodes) {
  struct Case {
    const char* what;
    uint8_t flags;
    std::vector<uint16_t> codes;
  };
  // 0x263A and 0x4E2D do not fit in one byte, so they need the wide-code flag 0x04; 0x0C adds 0x08
  // for wide offsets. Code 66 is the middle glyph in all three cases.
  const Case cases[] = {
      {"narrow codes", 0x00, {65, 66, 67}},
      {"wide codes", 0x04, {0x263A, 66, 0x4E2D}},
      {"wide offsets and codes", 0x0C, {0x263A, 66, 0x4E2D}},
  };
  for (const Case& c : cases) {
    std::vector<GlyphZones> zones = {
        GlyphZones{{0x3C003C00, 0x12345678}, 3},
        GlyphZones{{}, 1},
        GlyphZones{{0xAAAA0001, 0xBBBB0002, 0xCCCC0003}, 2},  // the third zone is skipped
    };
    Sprite* m = DefineFont(c.flags, c.codes, zones);
    Character* font = m->FindCharacter(3);
    ASSERT_NE(font, nullptr) << c.what;
    EXPECT_EQ(font->thicknessHint, 2) << c.what;
    auto* table = static_cast<AlignZoneTable*>(font->alignZones);
    ASSERT_NE(table, nullptr) << c.what;
    EXPECT_EQ(table->Count(), 3u) << c.what;
    // Lookup goes by character code, not glyph index: zone record 0 is found under 65 in the first
    // case and under 0x263A in the other two.
    const AlignZoneRecord* first = table->Find(c.codes[0]);
    ASSERT_NE(first, nullptr) << c.what;
    EXPECT_EQ(first->first, 0x3C003C00u);
    EXPECT_EQ(first->second, 0x12345678u);
    EXPECT_EQ(first->mask, 3);
    // An empty zone list still makes a record, with zero values and its own mask of 1.
    const AlignZoneRecord* none = table->Find(66);
    ASSERT_NE(none, nullptr) << c.what;
    EXPECT_EQ(none->first, 0u);
    EXPECT_EQ(none->mask, 1);
    const AlignZoneRecord* three = table->Find(c.codes[2]);
    ASSERT_NE(three, nullptr) << c.what;
    EXPECT_EQ(three->second, 0xBBBB0002u);
    EXPECT_EQ(three->mask, 2) << c.what;
  }
}

TEST_F(FontZonesTest, ASecondTagKeepsTheTableAndCutRecordsReadZeros) {
  // Two glyphs but a single zone record, so the tag runs out before glyph 66. The extra tag names
  // the same font with hint 1 and other values.
  Sprite* m = DefineFont(0x00, {65, 66}, {GlyphZones{{0x01020304, 0x05060708}, 7}}, 1);
  Character* font = m->FindCharacter(3);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->thicknessHint, 1);  // the hint is taken from every tag
  auto* table = static_cast<AlignZoneTable*>(font->alignZones);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->Find(65)->first, 0x01020304u);  // the second tag's records are not read
  EXPECT_EQ(table->Find(65)->mask, 7);
  // Glyph 66 has no bytes left in the tag.
  ASSERT_NE(table->Find(66), nullptr);
  EXPECT_EQ(table->Find(66)->mask, 0);
  EXPECT_EQ(table->Find(66)->first, 0u);
}

class AttributesTest : public TimelineTest {};

TEST_F(AttributesTest, FlagsAreReadOnceEnoughBytesAreIn) {
  MovieBuilder b(8);
  // A long attributes body: the tag ends at 8 + 9 (rect) + 4 + 2 + 20 = 43.
  Bytes body(20, 0);
  body[0] = 0x19;
  b.tags().Tag(tools::EncodedTag{69, body});
  b.tags().Tag(Shape(1));
  b.tags().FrameEnd();
  Bytes file = b.Build();
  // The file has to be longer than 43 bytes, or the third case would not be a partial load.
  ASSERT_GT(file.size(), 50u);
  struct Case {
    size_t firstPiece;
    bool readAfterFirst;
  };
  // Below 35 bytes nothing is read; at 40 the attributes tag is not complete yet.
  const Case cases[] = {{20, false}, {40, false}, {43, true}, {file.size(), true}};
  int level = 0;
  for (const Case& c : cases) {
    auto* s = new (gc_) Sprite(player_);
    player_->SetLevel(level++, s);
    // Cut at 40, the 20-byte body that starts at offset 23 still lacks three bytes, so the flags
    // stay 0 until the second push.
    ASSERT_TRUE(s->PushMovieBytes(file.data(), c.firstPiece));
    EXPECT_EQ(s->attributesProcessed, c.readAfterFirst) << c.firstPiece;
    EXPECT_EQ(s->fileAttributes, c.readAfterFirst ? 0x19u : 0u) << c.firstPiece;
    // In the last case this pushes zero bytes, which must succeed and leave the flags as they are.
    ASSERT_TRUE(s->PushMovieBytes(file.data() + c.firstPiece, file.size() - c.firstPiece));
    EXPECT_TRUE(s->attributesProcessed);
    EXPECT_EQ(s->fileAttributes, 0x19u) << c.firstPiece;
  }
}

TEST_F(AttributesTest, OtherFirstTagsAndShortBodiesGiveNoFlags) {
  struct Case {
    const char* what;
    tools::EncodedTag first;
  };
  // The look-ahead judges the first tag alone. A valid attributes tag with 0x19 follows in both
  // movies, so flags of 0 show that it is not searched for. The bytes 1, 2, 3 must not turn into a
  // partial value such as 0x030201.
  const Case cases[] = {
      {"a shape first", Shape(1)},
      {"a three-byte attributes body", tools::EncodedTag{69, Bytes{1, 2, 3}}},
  };
  int level = 0;
  for (const Case& c : cases) {
    MovieBuilder b(8);
    b.tags().Tag(c.first);
    b.tags().Tag(tools::EncodeMovieAttributes(0x19));
    b.tags().FrameEnd();
    Sprite* s = Load(b.Build(), level++);
    EXPECT_TRUE(s->attributesProcessed) << c.what;
    EXPECT_EQ(s->fileAttributes, 0u) << c.what;
  }
}

}  // namespace
}  // namespace vxm::test
