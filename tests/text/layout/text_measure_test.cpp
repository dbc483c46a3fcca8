// Run and line measurement over an embedded font whose advances the test
// chooses (12 points = 240 twips, em 1024): widths, kerning, small-text
// rounding, tabs and tab stops, alignment and justification, indents,
// line metrics and the column searches.
#include "tests/text/fields/text_field_fixture.h"

namespace vxm::test {
namespace {

// The tests place a field, set its text and read widths and columns back. Those that loop over
// versions or alignments call TearDown and SetUp by hand at the end of each pass, so that the next
// field starts on a renewed fixture and the framework's own final TearDown still has a SetUp to
// match.
class TextMeasureTest : public TextFieldTest {
 protected:
  // A field whose text area is 40..(width - 40) twips wide.
  EditText* Field(int32_t width, int version = 8, const FontSpec& font = DefaultFont(), uint16_t flags = 0x0100,
                  std::optional<tools::TextField::Layout> layout = std::nullopt) {
    tools::TextField f = Embedded(width, 1000, flags);
    f.layout = layout;
    return Place(f, version, font);
  }
  // Measures the cells from `from` up to but not including `to`, so (0, 3, 4) is the fourth cell
  // alone. The result is a width, free of the text area's 40-twip offset that GetColumnX includes.
  static double Width(EditText* field, int32_t line, int32_t from, int32_t to) {
    return field->MeasureRange(line, from, to, nullptr, true, true, 0);
  }
};

TEST_F(TextMeasureTest, HalfEmAdvanceAtTwelvePointsIs120Twips) {
  EditText* field = Field(4000);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, u"abcW"));
  EXPECT_EQ(Width(field, 0, 0, 1), 120.0);
  EXPECT_EQ(Width(field, 0, 0, 3), 360.0);
  EXPECT_EQ(Width(field, 0, 3, 4), 240.0);  // a full em
  // Columns from the text area's left edge (bounds 40 twips in).
  EXPECT_EQ(field->bounds.xmin, 40);
  EXPECT_EQ(field->GetColumnX(0, 0, nullptr, true, nullptr), 40.0);
  EXPECT_EQ(field->GetColumnX(0, 2, nullptr, true, nullptr), 280.0);
  // The right edge belongs to the whole line, not to the column asked for: column 1 still gives
  // three glyphs of 120 plus the 240 of 'W', 600 from the text area's edge.
  int32_t right = 0;
  field->GetColumnX(0, 1, &right, true, nullptr);
  EXPECT_EQ(right, 40 + 600);
}

TEST_F(TextMeasureTest, MissingGlyphsNeitherAdvanceNorBreakTheRun) {
  EditText* field = Field(4000);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, u"aZb"));  // no 'Z' in the font
  // 'a' and 'b' give 2 x 120. The 'Z' between them adds nothing, and the 'b' after it is still
  // measured.
  EXPECT_EQ(Width(field, 0, 0, 3), 240.0);
}

TEST_F(TextMeasureTest, KerningFromVersion8Only) {
  FontSpec font = DefaultFont();
  // The pair applies to 'a' followed by 'b'. "abab" holds two of these, and the "ba" between them
  // has no entry, so the line loses 2 x 60 twips and not 3 x 60.
  font.kerning = {{'a', 'b', -256}};
  for (int version : {7, 8}) {
    EditText* field = Field(4000, version, font);
    ASSERT_NE(field, nullptr);
    field->currentFormat.styleFlags |= kTextKerning;
    ASSERT_TRUE(SetText(field, u"abab"));
    // -256 units = -60 twips on each "ab" pair in version 8.
    EXPECT_EQ(Width(field, 0, 0, 4), version >= 8 ? 480.0 - 120.0 : 480.0) << version;
    TearDown();
    SetUp();
  }
}

TEST_F(TextMeasureTest, LetterSpacingFromVersion8) {
  for (int version : {7, 8}) {
    EditText* field = Field(4000, version);
    ASSERT_NE(field, nullptr);
    field->currentFormat.letterSpacing = 40;
    ASSERT_TRUE(SetText(field, u"aaa"));
    // The spacing is added after each glyph, the last one included: 3 x (120 + 40) = 480. Version
    // 7 ignores it and gives 3 x 120.
    EXPECT_EQ(Width(field, 0, 0, 3), version >= 8 ? 3 * 160.0 : 360.0) << version;
    TearDown();
    SetUp();
  }
}

TEST_F(TextMeasureTest, SmallTextFontsRoundAdvancesUpFromVersion7) {
  FontSpec font = DefaultFont();
  font.flags = 0x80 | 0x20;
  // An advance of 101 twips lies between two multiples of a pixel's 20 twips, so the rounding
  // shows: version 7 takes each glyph up to 120 before summing, giving 240, while version 6 keeps
  // 2 x 101.
  for (auto& glyph : font.glyphs) glyph.second = 431;  // 240 x 431 / 1024 = 101 twips
  for (int version : {6, 7}) {
    EditText* field = Field(4000, version, font);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(SetText(field, u"ab"));
    EXPECT_EQ(Width(field, 0, 0, 2), version >= 7 ? 240.0 : 202.0) << version;
    TearDown();
    SetUp();
  }
}

TEST_F(TextMeasureTest, FontOfTag75HasA20480Em) {
  FontSpec font = DefaultFont();
  font.code = 75;
  // Half of a 20480 em, so a glyph is again 120 twips wide. Divided by 1024 it would come out at
  // 2400.
  for (auto& glyph : font.glyphs) glyph.second = 10240;
  font.ascent = 16000;
  font.descent = 4480;
  EditText* field = Field(4000, 8, font);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, u"ab"));
  EXPECT_EQ(Width(field, 0, 0, 2), 240.0);
  LineMetrics m;
  field->EnsureLineMetrics(0, &m);
  // Both quotients end in a half and are cut by integer division: 187.5 becomes 187 and 52.5
  // becomes 52. The two therefore add up to 239, one less than the font size.
  EXPECT_EQ(m.ascent, 240 * 16000 / 20480);
  EXPECT_EQ(m.descent, 240 * 4480 / 20480);
}

TEST_F(TextMeasureTest, LineMetricsFromTheFontsLayout) {
  // The last member of the layout is the leading, in twips, and the first is the alignment; the
  // tests below fill in just these two.
  EditText* field = Field(4000, 8, DefaultFont(), 0x0100, tools::TextField::Layout{0, 0, 0, 0, 60});
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, u"ab"));
  LineMetrics m;
  field->EnsureLineMetrics(0, &m);
  EXPECT_EQ(m.valid, 1u);
  EXPECT_EQ(m.ascent, 240 * 800 / 1024);
  EXPECT_EQ(m.descent, 240 * 224 / 1024);
  EXPECT_EQ(m.leading, 60);
  EXPECT_EQ(m.height, m.ascent + m.descent + 60);
  // The average width rests on the line's metrics and not on the glyph advances: (187 + 52) / 2 =
  // 119, although the letters here are 120 wide.
  EXPECT_EQ(field->currentFormat.averageWidth, (m.ascent + m.descent) / 2);
}

TEST_F(TextMeasureTest, NegativeLeadingNeverMakesANegativeHeightFromVersion8) {
  for (int version : {7, 8}) {
    EditText* field = Field(4000, version, DefaultFont(), 0x0100, tools::TextField::Layout{0, 0, 0, 0, -1000});
    ASSERT_NE(field, nullptr);
    LineMetrics m;
    // No text has been set, so this also shows that an empty line has metrics. Ascent and descent
    // make 239, which leaves version 7 with a height of -761 where version 8 stops at 0.
    field->EnsureLineMetrics(0, &m);
    EXPECT_EQ(m.leading, -1000);
    EXPECT_EQ(m.height, version >= 8 ? 0 : m.ascent + m.descent - 1000) << version;
    TearDown();
    SetUp();
  }
}

TEST_F(TextMeasureTest, DefaultTabStopsAreFourAverageWidths) {
  // Ascent 120 + descent 120 twips: the average width is 120, stops every 480.
  FontSpec font = DefaultFont();
  font.ascent = 512;
  font.descent = 512;
  // The tab goes in front because the glyphs are kept in code order. Its advance of 512 does not
  // show in the expected columns, as a tab's width comes from the stop it reaches.
  font.glyphs.insert(font.glyphs.begin(), {'\t', 512});
  EditText* field = Field(8000, 8, font);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, u"a\tb\tabcd\tc"));
  // x0 = 40; 'a' ends at 160; the tab goes to 480, 'b' ends at 600, the
  // tab to 960; "abcd" ends at 1440, already a stop: the tab goes to 1920.
  struct Case {
    int32_t column;
    double x;
  };
  // The default stops are multiples of 480 counted from x = 0, not from the text area's edge at
  // 40; otherwise column 2 would be at 520. Column 8 falls exactly on the stop at 1440, and the
  // tab there must still move on to the next one.
  const Case cases[] = {{1, 160}, {2, 480}, {3, 600}, {4, 960}, {8, 1440}, {9, 1920}, {10, 2040}};
  for (const Case& c : cases) {
    EXPECT_EQ(field->GetColumnX(0, c.column, nullptr, true, nullptr), c.x) << c.column;
  }
}

TEST_F(TextMeasureTest, TabStopsInPixelsMoveOnlyForward) {
  FontSpec font = DefaultFont();
  font.glyphs.insert(font.glyphs.begin(), {'\t', 512});
  EditText* field = Field(8000, 8, font);
  ASSERT_NE(field, nullptr);
  // Given in pixels of 20 twips. Unlike the default stops, these count from the text area's left
  // edge, which puts them at 1040 and 2040.
  const int32_t stops[] = {50, 100};
  field->currentParagraph.SetTabStops(stops, 2);
  ASSERT_TRUE(SetText(field, u"a\tb\tabcdefgh\tx"));
  // Stops at 40 + 1000 and 40 + 2000 twips.
  EXPECT_EQ(field->GetColumnX(0, 2, nullptr, true, nullptr), 1040.0);
  EXPECT_EQ(field->GetColumnX(0, 4, nullptr, true, nullptr), 2040.0);
  // Past the last stop a tab does not move.
  EXPECT_EQ(field->GetColumnX(0, 12, nullptr, true, nullptr), 2040.0 + 8 * 120);
  // Columns 12 and 13 share one x: the tab between them has no stop left and takes up no width,
  // not even its glyph's own advance.
  EXPECT_EQ(field->GetColumnX(0, 13, nullptr, true, nullptr), 2040.0 + 8 * 120);
}

TEST_F(TextMeasureTest, AlignmentOffsets) {
  struct Case {
    uint8_t align;
    double columnZero;
  };
  // Text area 40..1960 (available 1920); "abc" is 360 wide.
  const Case cases[] = {{0, 40}, {1, 40 + 1920 - 360 - 1}, {2, 40 + (1920 - 360) / 2}};
  for (const Case& c : cases) {
    EditText* field = Field(2000, 8, DefaultFont(), 0x0100, tools::TextField::Layout{c.align, 0, 0, 0, 0});
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(SetText(field, u"abc"));
    // With the fourth argument false the column includes the alignment offset; with true it is
    // taken as if the line were left-aligned. Right alignment ends one twip short of the edge, so
    // "abc" starts at 1599; centered it starts at 820.
    EXPECT_EQ(field->GetColumnX(0, 0, nullptr, false, nullptr), c.columnZero) << int(c.align);
    EXPECT_EQ(field->GetColumnX(0, 0, nullptr, true, nullptr), 40.0) << int(c.align);
    TearDown();
    SetUp();
  }
}

TEST_F(TextMeasureTest, TrailingSpacesDoNotCountForCenteringInVersion8) {
  for (int version : {7, 8}) {
    EditText* field = Field(2000, version, DefaultFont(), 0x0100, tools::TextField::Layout{2, 0, 0, 0, 0});
    ASSERT_NE(field, nullptr);
    field->currentParagraph.align = kTextAlignCenter;
    ASSERT_TRUE(SetText(field, u"abc  "));
    // Version 8 centers the 360 twips of "abc" and starts at 820. Version 7 centers all five
    // cells, 600 twips, and starts at 700.
    const double expected = version >= 8 ? 40 + (1920 - 360) / 2 : 40 + (1920 - 600) / 2;
    EXPECT_EQ(field->GetColumnX(0, 0, nullptr, false, nullptr), expected) << version;
    TearDown();
    SetUp();
  }
}

TEST_F(TextMeasureTest, JustificationSpreadsSpacesInVersion8Only) {
  for (int version : {7, 8}) {
    // 6 cells "a b c " plus the next word fill a 40 + 1920 area?  The area is
    // chosen so "a b c " wraps before "defghijklmnopq": the first line is not
    // the last one. Its width without the trailing space is 600.
    EditText* field = Field(40 + 630 + 40, version, DefaultFont(), 0x0140,
                            tools::TextField::Layout{3, 0, 0, 0, 0});
    ASSERT_NE(field, nullptr);
    field->currentParagraph.align = kTextAlignJustify;
    ASSERT_TRUE(SetText(field, u"a b c defg"));
    // "a b c " is 720 wide, more than the 630 available, but its trailing space may hang over the
    // edge, so the line holds all six cells and "defg" moves down.
    ASSERT_EQ(Lines(field).size(), 2u);
    EXPECT_EQ(Lines(field)[0], u"a b c ");
    // available 630, text 600: 30 to spread over the two inner spaces.
    const double spread = version >= 8 ? 15 : 0;
    // Column 2 lies behind the first inner space and so has one of the two shares: 280 + 15 = 295.
    EXPECT_EQ(field->GetColumnX(0, 2, nullptr, false, nullptr), 40 + 240 + spread) << version;
    int32_t right = 0;
    field->GetColumnX(0, 5, &right, false, nullptr);
    // The trailing space gets no share but still counts in the right edge. In version 8 that is
    // 790, and without the space's 120 twips 'c' ends at 670, exactly the text area's right edge.
    EXPECT_EQ(right, 40 + 720 + (version >= 8 ? 30 : 0)) << version;
    // The last line is never spread.
    EXPECT_EQ(field->GetColumnX(1, 4, nullptr, false, nullptr), 40 + 480.0) << version;
    TearDown();
    SetUp();
  }
}

TEST_F(TextMeasureTest, NegativeIndentClampsAtTheEdgeFromVersion8) {
  for (int version : {7, 8}) {
    EditText* field = Field(2000, version);
    ASSERT_NE(field, nullptr);
    field->currentParagraph.indent = -100;
    ASSERT_TRUE(SetText(field, u"ab"));
    // The left margin is zero here, so the indent alone would put the line at 40 - 100 = -60.
    // Version 8 holds it at the text area's edge.
    EXPECT_EQ(field->GetColumnX(0, 0, nullptr, true, nullptr), version >= 8 ? 40.0 : -60.0) << version;
    TearDown();
    SetUp();
  }
}

TEST_F(TextMeasureTest, IndentBlockIndentAndBulletShiftLines) {
  EditText* field = Field(4000, 8, DefaultFont(), 0x0140);
  ASSERT_NE(field, nullptr);
  field->currentParagraph.indent = 100;
  field->currentParagraph.blockIndent = 20;
  field->currentParagraph.bullet = 1;
  field->currentParagraph.leftMargin = 10;
  ASSERT_TRUE(SetText(field, u"ab\ncd"));
  ASSERT_EQ(field->lineCount, 2);
  // Both lines begin paragraphs: margin 10 + indent 100 + block 20 + bullet 720.
  EXPECT_EQ(field->GetColumnX(0, 0, nullptr, true, nullptr), 40 + 850.0);
  EXPECT_EQ(field->GetColumnX(1, 0, nullptr, true, nullptr), 40 + 850.0);
}

TEST_F(TextMeasureTest, PasswordFieldsMeasureStars) {
  FontSpec font = DefaultFont();
  font.glyphs.insert(font.glyphs.begin() + 1, {'*', 1024});  // '*' sorts after ' '
  EditText* field = Field(4000, 8, font, 0x0110);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, u"abc"));
  // The star is a full em wide and the letters half an em, so 720 shows that the stars were
  // measured; the letters would give 360.
  EXPECT_EQ(Width(field, 0, 0, 3), 3 * 240.0);
  EXPECT_EQ(field->GetColumnX(0, 2, nullptr, true, nullptr), 40 + 480.0);
}

TEST_F(TextMeasureTest, ColumnAtXFindsTheNearestColumnAtOrAfter) {
  EditText* field = Field(4000);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->ColumnAtX(0, 500, true), 0);  // empty line
  ASSERT_TRUE(SetText(field, u"abcd"));
  // The columns are at 40, 160, 280, 400 and 520. An x between two of them goes to the right one
  // even when the left is closer: 200 gives column 2, at 280. Values beyond either end give the
  // first or last column.
  const std::pair<int32_t, int32_t> cases[] = {{40, 0}, {160, 1}, {200, 2}, {520, 4}, {9999, 4}, {-5, 0}};
  for (const auto& [x, column] : cases) EXPECT_EQ(field->ColumnAtX(0, x, true), column) << x;
  EXPECT_EQ(field->ColumnAtX(7, 100, true), 0);  // no such line
}

TEST_F(TextMeasureTest, SegmentCacheSplitsAtFormatsAndTabsAndDropsWithEdits) {
  FontSpec font = DefaultFont();
  font.glyphs.insert(font.glyphs.begin(), {'\t', 512});
  EditText* field = Field(8000, 8, font);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(SetText(field, u"ab\tcd\n"));
  TextFormatRecord bold = field->currentFormat;
  // Twice the current size and otherwise the same format, so a half-em glyph becomes 240 twips
  // wide.
  bold.size = -480;
  const int32_t big = field->InternRun(bold);
  ASSERT_GT(big, 0);
  field->lines[0]->cells[4].run = uint16_t(big);
  // The cell was written directly, past the line's own edit methods, so the cached segments and
  // metrics must be dropped by hand. DeleteCells further down does this itself.
  field->lines[0]->DropCache();
  LineSegments* s = field->EnsureSegments(0);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->count, 4);  // "ab", tab, "c", "d" (the LF is not measured)
  EXPECT_EQ(s->pairs[0].cells, 2);
  EXPECT_EQ(s->pairs[0].width, 240);
  EXPECT_EQ(s->pairs[1].cells, 1);
  EXPECT_EQ(s->pairs[2].width, 120);
  EXPECT_EQ(s->pairs[3].width, 240);
  // Asking again without an edit returns the same cached object.
  EXPECT_EQ(field->EnsureSegments(0), s);
  field->lines[0]->DeleteCells(0, 1);
  EXPECT_EQ(field->lines[0]->segments, nullptr);
  EXPECT_EQ(field->lines[0]->metrics.valid, 0u);
}

TEST_F(TextMeasureTest, ScaleToLayoutFixedAndFloat) {
  EditText* field = Field(2000, 8, DefaultFont(), 0);  // device fonts: toDevice decides
  ASSERT_NE(field, nullptr);
  SMatrix::SetScale(3276, 3276, &field->toDevice);  // 0.05 in 16.16
  // One field serves both paths: up to version 7 the scale is the fixed-point one set above, from
  // version 8 the float one set below.
  field->movieVersion = 7;
  EXPECT_EQ(field->ScaleToLayout(399, false), 19);  // 399 x 3276 / 65536 = 19.94, truncated
  // Truncation is toward zero, so -19.94 gives -19; a plain right shift would give -20.
  EXPECT_EQ(field->ScaleToLayout(-399, true), -19);
  field->movieVersion = 8;
  SMatrix::SetFloatScale(0.05f, 0.05f, &field->toDevice);
  EXPECT_EQ(field->ScaleToLayout(399, false), 20);  // rounded
  EXPECT_EQ(field->ScaleToLayout(-399, true), -20);
  field->flags |= kEditEmbedFonts;
  // With embedded fonts the matrix is left out and the value comes back unscaled.
  EXPECT_EQ(field->ScaleToLayout(399, false), 399);
}

}  // namespace
}  // namespace vxm::test
