/*
 * Checks how the settings turn a font name, style, size and colour into the cutoffs that a glyph
 * is drawn with. A font table is picked first, then the records on either side of the text size,
 * and these are interpolated and adjusted for thickness and sharpness. Tests without a movie use
 * the fixture's own settings or hand-made tables and records; the others build a movie with
 * PlaceWithSettings and go through its field, its own tables or its override. The last two tests
 * cover the movie's level, whose change empties the distance field cache, and the process-wide
 * settings object.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "player/player_globals.h"
#include "player/movie/sprite.h"
#include "tests/text/fields/text_field_fixture.h"
#include "text/antialias/aa_settings.h"
#include "text/antialias/aa_settings_render.h"
#include "text/antialias/font_aa_table.h"
#include "text/antialias/glyph_cache.h"
#include "core/memory/mem_alloc.h"

namespace vxm::test {
namespace {

constexpr float kPx = 1.3333334f;  // pixels per point

// Settings of their own for each test (the process's are left alone).
class AaSettingsTest : public TextFieldTest {
 protected:
  AaSettings settings{8};
  AaFontTableList movieTables;
  AaFontTable* Builtin(const char* name, uint32_t style) { return FindFontTable(&settings.builtinTables, name, style); }
  // A field of a movie of the version with text-settings bytes for it (none when empty).
  EditText* PlaceWithSettings(int version, const tools::Bytes& bytes) {
    // Tests that loop over versions come here several times. Settings, tables and objects taken
    // from the previous movie must not be used past this point; callers fetch them again.
    if (movie_ != nullptr) {  // a fresh player for every movie
      TimelineTest::TearDown();
      TimelineTest::SetUp();
    }
    MovieBuilder b(version);
    tools::FontWithLayout f;
    f.code = 48;
    f.id = 1;
    f.flags = 0x80;
    f.name = "Box";
    f.glyphs.push_back(BoxGlyph('a', 512));
    b.tags().Tag(tools::EncodeFontWithLayout(f));
    b.tags().Tag(tools::EncodeTextField(Embedded(2000, 400)));
    // The record names character 2, as the placement below does, and goes in before that
    // placement. With empty bytes there is no tag at all, which is a different case from a tag
    // whose record is cut short.
    if (!bytes.empty()) b.tags().Tag(tools::EncodeTextRenderSettings(2, bytes));
    tools::Placement p;
    p.characterId = 2;
    p.depth = 1;
    p.name = std::string("field");
    b.tags().Tag(tools::EncodePlacement(p));
    b.tags().FrameEnd();
    movie_ = Start(b.Build());
    // With nothing on the display list both object_ and the result are null, so tests assert on
    // the result before they use object_.
    object_ = list().root->firstChild != nullptr ? At(list().root->firstChild, 1) : nullptr;
    return object_ != nullptr ? EditTextOf(object_) : nullptr;
  }
};

// Spot checks of the built-in rows: table count, records per table and the first record of each.
// Sizes are stored in pixels, so 6 points appear as 8 and 16 points as about 21.33. Floats are
// compared exactly because the values are table constants and nothing has been interpolated yet.
TEST_F(AaSettingsTest, BuiltInTableRowsAndRecords) {
  const struct {
    const char* name;
    uint32_t style;
    int32_t records;
    float firstSize;
    uint32_t firstType;
    float inside, outside;
  } cases[] = {
      {"default", 0, 8, 16 * kPx, 1, 0.5f, -0.56f},  // light records first, each pair twice
      {"Arial", 0, 9, 6 * kPx, 0, 0.436f, -0.44f},
      {"Arial", 2, 7, 6 * kPx, 0, 0.316f, -0.416f},
      {"Bernard MT Condensed", 0, 6, 6 * kPx, 0, 0.77f, -0.29f},
      {"Courier New", 0, 8, 6 * kPx, 0, 0.25f, -0.53f},
      {"Georgia", 2, 7, 6 * kPx, 0, 0.315f, -0.465f},
      {"Impact", 0, 6, 6 * kPx, 0, 0.77f, -0.29f},
      {"Times New Roman", 2, 7, 6 * kPx, 0, 0.337f, -0.437f},
      {"Trebuchet MS", 0, 9, 6 * kPx, 0, 0.42f, -0.36f},
      {"Windgdings", 0, 7, 6 * kPx, 0, 0.56f, -0.42f},
  };
  EXPECT_EQ(settings.builtinTables.Count(), 49);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const AaFontTable* t = Builtin(c.name, c.style);
    // Stops before the dereferences below if a row is gone or renamed.
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->style, c.style);
    ASSERT_EQ(t->RecordCount(), c.records);
    const AaTableRecord& r = *t->Record(0);
    EXPECT_EQ(r.size, c.firstSize);
    EXPECT_EQ(r.colorType, c.firstType);
    EXPECT_EQ(r.insideCutoff, c.inside);
    EXPECT_EQ(r.outsideCutoff, c.outside);
    EXPECT_EQ(r.rampExponent, 1.0f);
  }
  // The last light record of Helvetica and the last dark one of "default".
  const AaFontTable* helvetica = Builtin("Helvetica", 0);
  EXPECT_EQ(helvetica->Record(8)->size, 20 * kPx);
  EXPECT_EQ(helvetica->Record(8)->insideCutoff, 0.65f);
  EXPECT_EQ(Builtin("default", 0)->Record(7)->colorType, kAaDarkText);
  EXPECT_EQ(Builtin("Wingdings", 0), nullptr);  // the row's name is misspelt
  EXPECT_EQ(Builtin("arial", 0), nullptr);      // case matters
  // The fixture's settings already hold the 49 tables, so a second import that appended would give
  // 98.
  ImportBuiltinFontTables(&settings.builtinTables);  // only into an empty list
  EXPECT_EQ(settings.builtinTables.Count(), 49);
}

// The order is: first exact match in list order, then, for bold or italic only, the last
// bold-italic table of the name. "F" has two bold-italic tables, so an exact request gets index 0
// while the fallback gets index 1. Normal text has no fallback, and bold does not fall back to
// italic ("G"). A null list finds nothing.
TEST_F(AaSettingsTest, FindFontTableFallsBackToTheLastBoldItalicTable) {
  movieTables.Append(new AaFontTable("F", kAaStyleBoldItalic));
  movieTables.Append(new AaFontTable("F", kAaStyleBoldItalic));
  movieTables.Append(new AaFontTable("G", kAaStyleItalic));
  movieTables.Append(new AaFontTable("G", kAaStyleItalic));
  EXPECT_EQ(FindFontTable(&movieTables, "F", kAaStyleBold), movieTables.At(1));
  EXPECT_EQ(FindFontTable(&movieTables, "F", kAaStyleItalic), movieTables.At(1));
  EXPECT_EQ(FindFontTable(&movieTables, "F", kAaStyleBoldItalic), movieTables.At(0));
  EXPECT_EQ(FindFontTable(&movieTables, "F", kAaStyleNormal), nullptr);
  EXPECT_EQ(FindFontTable(&movieTables, "G", kAaStyleItalic), movieTables.At(2));
  EXPECT_EQ(FindFontTable(&movieTables, "G", kAaStyleBold), nullptr);
  EXPECT_EQ(FindFontTable(nullptr, "G", kAaStyleItalic), nullptr);
}

// The order runs by style before owner: the movie's table of the font's style, the built-in one of
// that style, the movie's normal table, the built-in normal table, and last the row of the
// fallback selector. Each step below adds a table or changes the font flags so that an earlier
// place in this order wins.
TEST_F(AaSettingsTest, SelectFontTableOrder) {
  ASSERT_NE(PlaceWithSettings(8, {}), nullptr);
  Character font(movie_, 9, kCharFont, 48);
  font.fontFlags = 0x01;  // bold
  AaFontTableList* own = MovieFontTables(movie_);
  ASSERT_NE(own, nullptr);
  // Nothing of the movie's: the built-in row by name (style 0 after style 1).
  EXPECT_EQ(SelectFontTable(&settings, movie_, "Arial", &font), Builtin("Arial", 0));
  own->Append(new AaFontTable("Arial", kAaStyleNormal));
  // No built-in bold Arial: the movie's normal table comes next.
  EXPECT_EQ(SelectFontTable(&settings, movie_, "Arial", &font), own->At(0));
  // Index 1 is the movie's bold table, an exact style match, so it now beats the normal one at
  // index 0.
  own->Append(new AaFontTable("Arial", kAaStyleBold));
  EXPECT_EQ(SelectFontTable(&settings, movie_, "Arial", &font), own->At(1));
  font.fontFlags = 0x02;  // italic: the built-in "Arial" style 2 beats the movie's style 0
  EXPECT_EQ(SelectFontTable(&settings, movie_, "Arial", &font), Builtin("Arial", 2));
  // Unknown names go by the fallback selector.
  const struct {
    uint8_t selector;
    const char* row;
  } fallbacks[] = {{0, "Courier New"}, {1, "Arial"}, {2, "Arial Black"}, {3, "default"}, {200, "default"}};
  // The font is still flagged italic here, yet the fallback rows are those of style 0: selector 1
  // gives the normal "Arial", although an italic "Arial" row exists. Selectors from 3 up to 200
  // show that a value without a row of its own ends at "default".
  for (const auto& f : fallbacks) {
    font.aaFallback = f.selector;
    EXPECT_EQ(SelectFontTable(&settings, movie_, "Nowhere Sans", &font), Builtin(f.row, 0)) << int(f.selector);
  }
}

// SelectRecords finds the neighbours of a size within one colour type, and InterpolateRecord
// blends them into the adjusted cutoffs. Either neighbour may be null at the ends of a table, but
// the tests expect at least one for a table that has records.
TEST_F(AaSettingsTest, InterpolationBetweenRecordsAndAtTheEnds) {
  const AaTableRecord *lower = nullptr, *upper = nullptr;
  AaTableRecord out;
  // "default" at 32 px, dark: halfway between 21.33 and 42.67 px.
  SelectRecords(&settings, Builtin("default", 0), nullptr, 32.0f, kAaDarkText, &lower, &upper);
  ASSERT_NE(lower, nullptr);
  ASSERT_NE(upper, nullptr);
  EXPECT_EQ(lower, Builtin("default", 0)->Record(6));  // the later of equal sizes is the lower
  EXPECT_EQ(upper, Builtin("default", 0)->Record(5));  // the earlier of equal sizes is the upper
  InterpolateRecord(nullptr, 32.0f, &out, lower, upper);
  // At 32 px the weight is (32 - 21.33) / (42.67 - 21.33) = 0.5, so the inside cutoff lies midway
  // between 0.5 and 0.8, at 0.65.
  EXPECT_NEAR(out.adjustedInside, 0.65f, 1e-6);
  EXPECT_NEAR(out.adjustedOutside, -0.68f, 1e-6);
  EXPECT_EQ(out.insideCutoff, 0.5f);  // the record keeps the lower one's own cutoffs
  EXPECT_EQ(out.size, 16 * kPx);

  // Light Helvetica at 7 points: between its 6 and 9 point light records.
  const float size = 7 * kPx;
  SelectRecords(&settings, Builtin("Helvetica", 0), nullptr, size, kAaLightText, &lower, &upper);
  ASSERT_NE(lower, nullptr);
  ASSERT_NE(upper, nullptr);
  InterpolateRecord(nullptr, size, &out, lower, upper);
  // 7 points are 9.33 px, a third of the way from 8 to 12 px. The inside cutoff becomes 0.075 +
  // 0.18 / 3 = 0.135 and the outside one -0.675 + 0.08 / 3 = -0.648.
  const float t = (size - 8.0f) / (12.0f - 8.0f);
  EXPECT_FLOAT_EQ(out.adjustedInside, 0.075f + (0.255f - 0.075f) * t);
  EXPECT_FLOAT_EQ(out.adjustedOutside, -0.675f + (-0.595f + 0.675f) * t);

  // Below the smallest and above the largest: that record, unchanged.
  for (float s : {2.0f, 100.0f}) {
    SelectRecords(&settings, Builtin("Impact", 0), nullptr, s, kAaDarkText, &lower, &upper);
    // Exactly one neighbour must be set. With both there would be something to blend, and with
    // neither InterpolateRecord would have no record to take the cutoffs from.
    ASSERT_TRUE((lower == nullptr) != (upper == nullptr)) << s;
    InterpolateRecord(nullptr, s, &out, lower, upper);
    EXPECT_EQ(out.adjustedInside, 0.77f) << s;
    EXPECT_EQ(out.adjustedOutside, -0.29f) << s;
  }
}

// Stored thickness and sharpness count in ten-thousandths. Each is clamped first; then half the
// sharpness is added to the outside cutoff and taken from the inside one, thickness is taken from
// both, and the whole change is multiplied by the size in pixels.
TEST_F(AaSettingsTest, ThicknessAndSharpnessAreClampedAndScaledBySize) {
  TextRenderSettings render(nullptr, 0, nullptr);
  render.thickness = 300;   // 0.03 -> 0.02
  render.sharpness = -500;  // -0.05 -> -0.04
  AaTableRecord only;
  only.insideCutoff = 0.5f;
  only.outsideCutoff = -0.5f;
  AaTableRecord out;
  // A single record and no upper one, so the base cutoffs stay at 0.5 and -0.5 and only the
  // adjustment shows. Outside: (-0.02 - 0.02) * 10 = -0.4, giving -0.9. Inside: (0.02 - 0.02) * 10
  // = 0, so it stays at 0.5.
  InterpolateRecord(&render, 10.0f, &out, &only, nullptr);
  EXPECT_FLOAT_EQ(out.adjustedOutside, -0.5f + (0.5f * -0.04f - 0.02f) * 10.0f);
  EXPECT_FLOAT_EQ(out.adjustedInside, 0.5f + (-0.5f * -0.04f - 0.02f) * 10.0f);
  render.thickness = -100;  // inside the range: -0.01
  render.sharpness = 200;   // 0.02
  InterpolateRecord(&render, 10.0f, &out, &only, nullptr);
  // Here the outside moves by 0.2 to -0.3, while for the inside the two terms cancel again.
  EXPECT_FLOAT_EQ(out.adjustedOutside, -0.5f + (0.01f + 0.01f) * 10.0f);
  EXPECT_FLOAT_EQ(out.adjustedInside, 0.5f + (-0.01f + 0.01f) * 10.0f);
}

TEST_F(AaSettingsTest, ColourTypeAndTheFallbacksOfAWorkingRecord) {
  // The limit is strict: luminance has to exceed 200 for light text. Yellow passes even without
  // blue, while pure blue stays far below.
  EXPECT_EQ(ColorTypeOf(200, 200, 200), kAaDarkText);  // exactly 200 is dark
  EXPECT_EQ(ColorTypeOf(201, 201, 201), kAaLightText);
  EXPECT_EQ(ColorTypeOf(255, 255, 0), kAaLightText);  // 229.5
  EXPECT_EQ(ColorTypeOf(0, 0, 255), kAaDarkText);
  // A table without light records serves light text with its dark ones; an
  // empty one gives the default record.
  AaFontTable darkOnly("D", 0);
  AaTableRecord dark;
  dark.size = 12;
  dark.insideCutoff = 0.7f;
  darkOnly.AddRecord(dark);
  AaTableRecord out;
  ChooseWorkingRecord(&settings, &darkOnly, nullptr, nullptr, 12.0f, kAaLightText, &out);
  EXPECT_EQ(out.adjustedInside, 0.7f);
  AaFontTable empty("E", 0);
  ChooseWorkingRecord(&settings, &empty, nullptr, nullptr, 12.0f, kAaLightText, &out);
  // The default record has size 16 px. It is not the first row of the "default" table, whose 16
  // points are 21.33 px.
  EXPECT_EQ(out.size, 16.0f);
  EXPECT_EQ(out.colorType, kAaDarkText);
  EXPECT_EQ(out.adjustedInside, 0.5f);
  EXPECT_EQ(out.adjustedOutside, -0.56f);
}

// SelectRecords may leave the table it is given and read the built-in one of the same name. That
// happens when the movie has an override set or when the given table has no records, and it needs
// the object, through which the movie is reached.
TEST_F(AaSettingsTest, MovieOverrideAndEmptyTablesUseTheBuiltInTwin) {
  ASSERT_NE(PlaceWithSettings(8, {}), nullptr);
  AaFontTable mine("Impact", 0);
  AaTableRecord r;
  r.size = 10;
  r.insideCutoff = 0.1f;
  mine.AddRecord(r);
  const AaTableRecord *lower = nullptr, *upper = nullptr;
  SelectRecords(&settings, &mine, object_, 10.0f, kAaDarkText, &lower, &upper);
  // A record whose size equals the text size counts as the lower neighbour.
  EXPECT_EQ(lower, mine.Record(0));
  movie_->aaOverride = 1;  // an override reads the built-in table of the name
  SelectRecords(&settings, &mine, object_, 10.0f, kAaDarkText, &lower, &upper);
  EXPECT_EQ(lower, Builtin("Impact", 0)->Record(0));
  // The override has to be cleared first, or it alone would explain the built-in record found for
  // the empty table.
  movie_->aaOverride = kAaUnset;
  AaFontTable empty("Impact", 0);
  SelectRecords(&settings, &empty, object_, 10.0f, kAaDarkText, &lower, &upper);
  EXPECT_EQ(lower, Builtin("Impact", 0)->Record(0));
  SelectRecords(&settings, &empty, nullptr, 10.0f, kAaDarkText, &lower, &upper);  // no object: nothing
  EXPECT_EQ(lower, nullptr);
  EXPECT_EQ(upper, nullptr);
}

TEST_F(AaSettingsTest, RenderSettingsFromTheTextSettingsRecord) {
  // Advanced (1 << 6), sub-pixel grid fit (2 << 3), thickness 1.5, sharpness -2.
  tools::Bytes bytes = {0x50, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0xC0};
  // Byte 0 is 64 + 16 = 0x50. The two floats follow it in little-endian order: 00 00 C0 3F is
  // 0x3FC00000, or 1.5, and 00 00 00 C0 is 0xC0000000, or -2.
  ASSERT_NE(PlaceWithSettings(8, bytes), nullptr);
  TextRenderSettings* s = GetTextRenderSettings(object_);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->antiAliasType, kAntiAliasAdvanced);
  EXPECT_EQ(s->gridFitType, kTextGridSubpixel);
  EXPECT_EQ(s->thickness, 1.5f);
  EXPECT_EQ(s->sharpness, -2.0f);
  EXPECT_EQ(GetTextRenderSettings(object_), s);  // kept while the character is the same
  EXPECT_EQ(s->GetGridFitType(), kTextGridSubpixel);
  // A record cut short counts as none.
  ASSERT_NE(PlaceWithSettings(8, tools::Bytes{0x50, 0, 0}), nullptr);
  // Fetched again because the call above replaced the player and the movie. The stored grid fit
  // stays unset, and only GetGridFitType turns that into pixel fitting.
  s = GetTextRenderSettings(object_);
  EXPECT_EQ(s->antiAliasType, kAntiAliasNormal);
  EXPECT_EQ(s->gridFitType, kTextGridUnset);
  EXPECT_EQ(s->GetGridFitType(), kTextGridPixel);
}

// The movie's override decides first, then the type stored in the top two bits of byte 0 (0xC0 >>
// 6 is 3, 0x40 >> 6 is 1). Only an unset type depends on the version: advanced for 8, normal for
// 7.
TEST_F(AaSettingsTest, EffectiveAntiAliasTypeByOverrideStoredTypeAndVersion) {
  const struct {
    int version;
    uint8_t storedBits;  // byte 0
    uint32_t overrideValue;
    uint32_t effective;
  } cases[] = {
      {8, 0xC0, kAaUnset, kAntiAliasAdvanced},  // unset (3): version 8
      {7, 0xC0, kAaUnset, kAntiAliasNormal},    // unset: version 7
      {7, 0x40, kAaUnset, kAntiAliasAdvanced},  // stored advanced
      {8, 0x00, kAaUnset, kAntiAliasNormal},    // stored normal
      {8, 0x40, 0, kAntiAliasNormal},           // the movie's override wins
      {7, 0x00, 1, kAntiAliasAdvanced},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.version << " " << int(c.storedBits) << " " << c.overrideValue);
    ASSERT_NE(PlaceWithSettings(c.version, tools::Bytes{c.storedBits, 0, 0, 0, 0, 0, 0, 0, 0}), nullptr);
    // Each case has a new movie, so the override has to be set again after every placement.
    movie_->aaOverride = c.overrideValue;
    TextRenderSettings* s = GetTextRenderSettings(object_);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetAntiAliasType(), c.effective);
    EXPECT_EQ(IsAdvancedAntiAliasing(object_), c.effective == kAntiAliasAdvanced);
  }
}

// A level outside 3, 4 and 7 is ignored, and setting the current level changes nothing. Only a
// real change empties the field cache and marks the movie's display object dirty so that its text
// is drawn anew.
TEST_F(AaSettingsTest, MaxLevelTakesOnlyThreeFourSevenAndFlushesOnChange) {
  ASSERT_NE(PlaceWithSettings(8, {}), nullptr);
  GlyphCache* fields = settings.OpenDistanceFieldCache();
  ASSERT_NE(fields, nullptr);
  EXPECT_EQ(settings.OpenDistanceFieldCache(), fields);
  // Puts a zeroed 80-byte block into the cache, headed by the engine's tag and its own length. The
  // ASSERT lines return from the lambda only and not from the test, so a failed insert also shows
  // up in the entry count below.
  auto insertField = [&](uint32_t id) {
    auto* block = static_cast<uint8_t*>(MemAlloc(80));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0, 80);
    const uint32_t tag = 0x41444631, size = 80;
    std::memcpy(block, &tag, 4);
    std::memcpy(block + 4, &size, 4);
    const uint32_t key[3] = {id, 0, 0};
    ASSERT_EQ(Insert(settings.engine, fields, key, block), 0);
  };
  insertField(1);
  ASSERT_NE(movie_->displayObject, nullptr);
  // Cleared by hand, so that a dirty flag seen later can only come from SetMaxLevel.
  movie_->displayObject->flags &= ~kObjDirty;
  EXPECT_EQ(movie_->aaMaxLevel, 4u);
  settings.SetMaxLevel(5, movie_);
  settings.SetMaxLevel(4, movie_);
  EXPECT_EQ(fields->entryCount, 1u);
  EXPECT_EQ(movie_->displayObject->flags & kObjDirty, 0u);
  settings.SetMaxLevel(3, movie_);
  EXPECT_EQ(movie_->aaMaxLevel, 3u);
  EXPECT_EQ(fields->entryCount, 0u);
  EXPECT_NE(movie_->displayObject->flags & kObjDirty, 0u);
}

// With no player the process's settings are used: one object, made on the first call and returned
// by later ones. The field budget is 3 * 1024 * 1024 bytes. After the release the pointer in the
// globals is null and "a" must not be used.
TEST_F(AaSettingsTest, TheProcessSettingsAreMadeOnceAndReleasedWithTheGlobals) {
  AaSettings* a = GetTextAaSettings(nullptr);
  EXPECT_EQ(GetTextAaSettings(nullptr), a);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->fieldCacheBudget, 3145728u);
  EXPECT_EQ(a->imageCacheBudget, 10480000u);
  EXPECT_EQ(a->defaultGridFit, kAaUnset);
  EXPECT_EQ(a->tolerance, 0.0002f);
  EXPECT_EQ(a->engine, 0x41444631u);
  EXPECT_EQ(a->movieVersion, 8);
  PlayerGlobals* process = ProcessPlayerGlobals();
  ReleaseTextAaSettings(process);
  EXPECT_EQ(process->aaSettings, nullptr);
}

}  // namespace
}  // namespace vxm::test
