// Device fonts: face names, installed families and their substitutes, font
// descriptions, metrics that follow the size, and anti-aliased drawing into
// every target layout with clips, advances and damaged requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/fonts/device_font.h"
#include "platform/fonts/device_text_dc.h"
#include "platform/fonts/device_text_run.h"

namespace vxm {
namespace {

// Takes the size as em pixels and negates it, since a positive height would mean the cell. A width
// of 0 keeps the face's own proportions. The result is null when no font can be made, which
// callers check first.
std::unique_ptr<DeviceFont> Font(const char* name, int32_t emPixels, int style = 0, int32_t width = 0) {
  DeviceFontDesc desc;
  desc.Init(-emPixels, name, style, false);
  desc.width = width;
  return std::unique_ptr<DeviceFont>(DeviceFont::Create(desc));
}

TEST(DeviceFontNamesTest, GenericNamesMapToTheirFacesInAnyCase) {
  struct Case {
    const char* name;
    const char* face;
  } cases[] = {
      {"_sans", "Arial"}, {"_SANS", "Arial"}, {"_Serif", "Times New Roman"}, {"_typewriter", "Courier New"},
      {"Verdana", "Verdana"}, {"_sansx", "_sansx"}, {"", ""},
  };
  // A generic name must match as a whole, so "_sansx" passes through like an ordinary face, and so
  // does the empty name.
  for (const Case& c : cases) {
    char out[kDeviceFaceNameSize];
    MapGenericFontName(out, c.name);
    EXPECT_STREQ(out, c.face) << c.name;
  }
  const std::string longName(400, 'q');
  char out[kDeviceFaceNameSize];
  MapGenericFontName(out, longName.c_str());
  // The output has a fixed size: a longer name is cut to leave room for the terminating zero
  // instead of running over the buffer.
  EXPECT_EQ(std::strlen(out), size_t(kDeviceFaceNameSize - 1));
}

TEST(DeviceFontNamesTest, FacesExistWhenAFamilyOrASubstituteIsInstalled) {
  struct Case {
    const char* face;
    bool exists;
  } cases[] = {
      {"DejaVu Sans", true}, {"dejavu sans", true}, {"Arial", true}, {"Times New Roman", true},
      {"Courier New", true}, {"No Such Face 7731", false}, {"", false},
  };
  // A face counts as existing when a substitute family serves it, as with Arial, and case does not
  // matter. Unknown and empty names do not exist, even though a font made for an unknown one falls
  // back to the default family.
  for (const Case& c : cases) EXPECT_EQ(FaceExists(c.face), c.exists) << c.face;
  // A second answer comes from the cache and agrees.
  EXPECT_TRUE(FaceExists("Arial"));
  char family[kDeviceFaceNameSize];
  ASSERT_TRUE(ResolveFaceFamily("Arial", family));
  EXPECT_TRUE(FaceExists(family));
  // FaceExists must also accept the family that ResolveFaceFamily names, and here that is not
  // Arial itself.
  EXPECT_NE(std::string(family), "Arial");  // a free family stands in
}

TEST(DeviceFontDescTest, InitTakesTheStyleAndTestsTheMappedFace) {
  struct Case {
    const char* name;
    int style;
    bool test;
    bool result;
    int weight;
    bool italic;
    uint8_t charset;
    const char* face;
  } cases[] = {
      {"_sans", 0x00, true, true, 400, false, 0, "Arial"},
      {"_serif", 0x02, true, true, 700, false, 0, "Times New Roman"},
      {"_typewriter", 0x06, true, true, 700, true, 0, "Courier New"},
      {"No Such Face", 0x04, true, false, 400, true, 0, "No Such Face"},
      {"No Such Face", 0x20, false, true, 400, false, 128, "No Such Face"},
      {"_sans", 0x10, false, true, 400, false, 0, "_sans"},  // copied as it is without the test
  };
  // Style bit 0x02 sets weight 700, 0x04 sets italic, and 0x20 changes the charset; 0x10 alters
  // none of the fields checked here. With the test on, the generic name is replaced by its face,
  // and the result tells whether that face exists. A failed test still fills in the description.
  // With the test off, the result is true even for a missing face.
  for (const Case& c : cases) {
    DeviceFontDesc d;
    EXPECT_EQ(d.Init(24, c.name, c.style, c.test), c.result) << c.name;
    EXPECT_EQ(d.height, 24);
    EXPECT_EQ(d.weight, c.weight) << c.name;
    EXPECT_EQ(d.italic, c.italic) << c.name;
    EXPECT_EQ(d.charset, c.charset) << c.name;
    EXPECT_STREQ(d.face, c.face);
  }
}

TEST(DeviceFontTest, MetricsFollowTheSizeAndTheWidth) {
  std::unique_ptr<DeviceFont> small = Font("_sans", 20), large = Font("_sans", 40);
  ASSERT_NE(small, nullptr);
  ASSERT_NE(large, nullptr);
  for (const DeviceFont* f : {small.get(), large.get()}) {
    const DeviceFontMetrics& m = f->metrics();
    EXPECT_GT(m.ascent, m.descent);
    EXPECT_GT(m.descent, 0);
    EXPECT_GT(m.averageWidth, 0);
    EXPECT_EQ(m.height, m.ascent + m.descent);
  }
  // Metrics are whole pixels rounded separately at each size, so doubling the size doubles the
  // height only to within a few pixels.
  EXPECT_NEAR(large->metrics().height, 2 * small->metrics().height, 3);
  EXPECT_GE(large->metrics().height, 40);
  EXPECT_LE(large->metrics().height, 64);
  // A positive height is the cell height.
  DeviceFontDesc cell;
  cell.Init(30, "_sans", 0, false);
  std::unique_ptr<DeviceFont> byCell(DeviceFont::Create(cell));
  ASSERT_NE(byCell, nullptr);
  EXPECT_NEAR(byCell->metrics().height, 30, 1);
  // An average width twice the face's own doubles the advances.
  std::unique_ptr<DeviceFont> wide = Font("_sans", 40, 0, 2 * large->metrics().averageWidth);
  // The width stretches the glyphs sideways alone: the advances double, give or take rounding,
  // while the ascent stays exactly the same.
  ASSERT_NE(wide, nullptr);
  EXPECT_NEAR(wide->metrics().averageWidth, 2 * large->metrics().averageWidth, 1);
  EXPECT_NEAR(wide->Advance('H'), 2 * large->Advance('H'), 2);
  EXPECT_EQ(wide->metrics().ascent, large->metrics().ascent);
  const uint16_t text[] = {'H', 'i', '!'};
  // Measured text is the plain sum of the advances, so no kerning enters between characters.
  EXPECT_EQ(large->MeasureText(text, 3, nullptr), large->Advance('H') + large->Advance('i') + large->Advance('!'));
}

// Ink of one rendered glyph: its total coverage, and the mean x (in pixels
// from the pen) of the ink in its top and bottom quarters.
struct GlyphInk {
  int64_t total = 0;
  double topX = 0, bottomX = 0;
  int32_t advance = 0;
};
GlyphInk InkOf(DeviceFont* font, uint32_t code) {
  GlyphInk ink;
  DeviceGlyphImage image;
  // A glyph that cannot be rendered gives zeros throughout, which the caller's check for a
  // positive total catches.
  if (!font->RenderGlyph(code, &image)) return ink;
  ink.advance = image.advance;
  double top = 0, topWeight = 0, bottom = 0, bottomWeight = 0;
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      // Rows are pitch bytes apart, which may be more than the width, so the index must not use
      // the width.
      const int c = image.coverage[size_t(y) * size_t(image.pitch) + size_t(x)];
      ink.total += c;
      // Each column counts by its coverage, so faint edge pixels pull the mean less than solid
      // ones. For a height of 30 the top quarter is rows 0 to 6 and the bottom one starts at row
      // 22.
      if (y < image.height / 4) top += c * double(image.left + x), topWeight += c;
      if (y >= image.height * 3 / 4) bottom += c * double(image.left + x), bottomWeight += c;
    }
  }
  // A quarter without ink has no weight, and this avoids dividing by zero.
  ink.topX = topWeight > 0 ? top / topWeight : 0;
  ink.bottomX = bottomWeight > 0 ? bottom / bottomWeight : 0;
  return ink;
}

// A family installed with its regular face only is drawn bold by thickening
// its outlines and italic by slanting them, as the desktop's text output does.
TEST(DeviceFontTest, AFamilyWithoutBoldOrItalicFacesIsDrawnBoldAndItalicFromItsOutlines) {
  const char* family = "DejaVu Math TeX Gyre";  // one face only (fonts-dejavu-extra)
  std::unique_ptr<DeviceFont> regular = Font(family, 40), bold = Font(family, 40, kDeviceFontBold),
                              italic = Font(family, 40, kDeviceFontItalic);
  ASSERT_NE(regular, nullptr);
  ASSERT_NE(bold, nullptr);
  ASSERT_NE(italic, nullptr);
  // Makes sure that no other family was substituted: one with real bold or italic faces would pass
  // the checks below without any thickening or slanting.
  ASSERT_STREQ(regular->family(), family);
  ASSERT_STREQ(bold->family(), family);
  ASSERT_STREQ(italic->family(), family);
  const GlyphInk plain = InkOf(regular.get(), 'l'), thick = InkOf(bold.get(), 'l'),
                 slanted = InkOf(italic.get(), 'l');
  ASSERT_GT(plain.total, 0);
  // Asks for over a tenth more ink, so a slight difference in rounding does not count as bold.
  EXPECT_GT(thick.total, plain.total * 11 / 10);
  EXPECT_GT(thick.advance, plain.advance);
  // The advance used for measuring must include the thickening as well, or drawn text would
  // outgrow its measured width.
  EXPECT_EQ(bold->Advance('l'), thick.advance);
  // Upright: the stem's top and bottom line up; slanted: the top leans right.
  EXPECT_NEAR(plain.topX, plain.bottomX, 1.0);
  // The letter is close to a single vertical stem, so the distance between the two means is the
  // lean itself. Slanting leaves the advance alone, unlike thickening.
  EXPECT_GT(slanted.topX - slanted.bottomX, 3.0);
  EXPECT_EQ(slanted.advance, plain.advance);
  // A family with real bold and italic faces is drawn from them, unchanged.
  std::unique_ptr<DeviceFont> realBold = Font("Liberation Sans", 40, kDeviceFontBold);
  std::unique_ptr<DeviceFont> realRegular = Font("Liberation Sans", 40);
  ASSERT_NE(realBold, nullptr);
  ASSERT_NE(realRegular, nullptr);
  const GlyphInk faceBold = InkOf(realBold.get(), 'l');
  EXPECT_GT(faceBold.total, InkOf(realRegular.get(), 'l').total);
  // With a real bold face, too, measuring and rendering must give one and the same advance.
  EXPECT_EQ(realBold->Advance('l'), faceBold.advance);
}

// A target of one layout, filled white, with readers back to 0xRRGGBB.
struct Target {
  // The description points into the struct's own rows, so a copied Target would draw into the
  // buffer of the one it was copied from.
  Target(DeviceTextFormat f, int32_t w, int32_t h, bool bottomUp = false) {
    const int bytes = f == DeviceTextFormat::k555 || f == DeviceTextFormat::k565 ? 2
                      : f == DeviceTextFormat::k24                                   ? 3
                                                                                     : 4;
    // Rows are rounded up to a multiple of four bytes: 30 pixels of three bytes take 90 and become
    // 92. All bits set is white in each of the layouts.
    rows.assign(size_t((w * bytes + 3) & ~3) * size_t(h), 0xFF);
    t.bits = rows.data();
    t.rowBytes = (w * bytes + 3) & ~3;
    t.width = w;
    t.height = h;
    t.bottomUp = bottomUp;
    t.format = f;
    bpp = bytes;
  }
  uint32_t Rgb(int32_t x, int32_t y) const {
    // A bottom-up target stores its lowest row first, so in one of 32 rows y = 0 is found in row
    // 31.
    const int32_t row = t.bottomUp ? t.height - 1 - y : y;
    const uint8_t* p = rows.data() + size_t(row) * size_t(t.rowBytes) + size_t(x) * size_t(bpp);
    switch (t.format) {
      case DeviceTextFormat::k555: {
        const uint32_t v = p[0] | p[1] << 8;
        // Stretches five bits to the full range, so 31 gives 255 and 16 gives 131. Without this,
        // colours from 16-bit targets could not be compared with 24-bit ones.
        return ((v >> 10 & 31) * 255 / 31) << 16 | ((v >> 5 & 31) * 255 / 31) << 8 | (v & 31) * 255 / 31;
      }
      case DeviceTextFormat::k565: {
        const uint32_t v = p[0] | p[1] << 8;
        // Green has six bits in this layout, hence its own mask and divisor.
        return ((v >> 11 & 31) * 255 / 31) << 16 | ((v >> 5 & 63) * 255 / 63) << 8 | (v & 31) * 255 / 31;
      }
      default: return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
  }
  std::vector<uint8_t> rows;
  DeviceTextTarget t;
  int bpp = 4;
};

int ChannelDistance(uint32_t a, uint32_t b) {
  int worst = 0;
  // Takes the largest difference of the three channels, not their sum, so a tolerance applies to
  // each channel alone.
  for (int s = 0; s < 24; s += 8) worst = std::max(worst, std::abs(int(a >> s & 0xFF) - int(b >> s & 0xFF)));
  return worst;
}

// White under a red glyph of the given coverage.
uint32_t RedOverWhite(uint32_t coverage) {
  // Red is 255 in both colours and stays full; green and blue fade from 255 towards 0. The 127
  // rounds to nearest: a coverage of 100 leaves 155.
  const uint32_t other = (255 * (255 - coverage) + 127) / 255;
  return 0xFF0000 | other << 8 | other;
}

TEST(DeviceTextDcTest, GlyphsBlendTheirCoverageInEveryLayout) {
  std::unique_ptr<DeviceFont> font = Font("_sans", 20);
  ASSERT_NE(font, nullptr);
  DeviceGlyphImage glyph;
  ASSERT_TRUE(font->RenderGlyph('A', &glyph));
  // The coverage is copied out because TextOut below renders with the same font, and the
  // expectation must not depend on what the font keeps in its buffer.
  std::vector<uint8_t> coverage(glyph.coverage, glyph.coverage + size_t(glyph.pitch) * size_t(glyph.height));
  const DeviceGlyphImage image = glyph;
  int partial = 0;
  for (uint8_t c : coverage) partial += c > 0 && c < 255;
  EXPECT_GT(partial, 0) << "anti-aliased edges";
  // The 8-bit layouts may differ by rounding alone. A five-bit channel moves in steps of about
  // 8.2, so the 16-bit ones are allowed 9. One layout is also tested bottom-up.
  struct Case {
    DeviceTextFormat format;
    bool bottomUp;
    int tolerance;
  } cases[] = {
      {DeviceTextFormat::k32, false, 1},  {DeviceTextFormat::k32Premultiplied, false, 1},
      {DeviceTextFormat::k24, false, 1},  {DeviceTextFormat::k565, false, 9},
      {DeviceTextFormat::k555, true, 9},
  };
  const int32_t penX = 5, baseline = 24;
  for (const Case& c : cases) {
    Target target(c.format, 40, 32, c.bottomUp);
    DeviceTextDc dc(target.t, nullptr);
    ASSERT_TRUE(dc.valid());
    dc.SelectFont(font.get());
    dc.SetTextColor(0xFF0000);
    const uint16_t code = 'A';
    EXPECT_EQ(dc.TextOut(penX, baseline, &code, 1, nullptr), image.advance);
    int bad = 0;
    for (int32_t y = 0; y < 32; ++y) {
      for (int32_t x = 0; x < 40; ++x) {
        // Turns a target pixel into a glyph pixel: the image starts left pixels right of the pen,
        // and its first row lies top pixels above the baseline. Pixels outside the image expect
        // coverage 0, so ink in the wrong place counts as bad too.
        const int32_t gx = x - penX - image.left, gy = y - (baseline - image.top);
        uint32_t cover = 0;
        if (gx >= 0 && gx < image.width && gy >= 0 && gy < image.height) cover = coverage[size_t(gy * image.pitch + gx)];
        if (ChannelDistance(target.Rgb(x, y), RedOverWhite(cover)) > c.tolerance) ++bad;
      }
    }
    EXPECT_EQ(bad, 0) << "layout " << int(c.format);
  }
}

TEST(DeviceTextDcTest, TextStaysBetweenAscentAndDescentAndInsideTheClip) {
  std::unique_ptr<DeviceFont> font = Font("_serif", 16);
  ASSERT_NE(font, nullptr);
  const DeviceFontMetrics m = font->metrics();
  // Letters that hang below the baseline and letters that stand tall, so both limits are put to
  // the test.
  const uint16_t text[] = {'g', 'j', 'H', 'y', 'p', 'l'};
  const int32_t baseline = 30, penX = 2;
  Target whole(DeviceTextFormat::k32, 80, 50), clipped(DeviceTextFormat::k32, 80, 50);
  const DeviceTextRect clip{10, 0, 40, 26};
  for (Target* t : {&whole, &clipped}) {
    // The same text is drawn twice, once with the clip and once without, so the pictures can be
    // compared pixel by pixel.
    DeviceTextDc dc(t->t, t == &clipped ? &clip : nullptr);
    dc.SelectFont(font.get());
    dc.SetTextColor(0x000000);
    const int32_t width = dc.TextOut(penX, baseline, text, 6, nullptr);
    // A clip hides pixels but does not shorten the returned width.
    EXPECT_EQ(width, font->MeasureText(text, 6, nullptr));
  }
  int lit = 0;
  for (int32_t y = 0; y < 50; ++y) {
    for (int32_t x = 0; x < 80; ++x) {
      const bool inked = whole.Rgb(x, y) != 0xFFFFFF;
      lit += inked;
      if (inked) {
        // The ascent counts the rows above the baseline and the descent those from the baseline
        // down, so the last allowed row is baseline + descent - 1.
        EXPECT_GE(y, baseline - m.ascent) << x << "," << y;
        EXPECT_LT(y, baseline + m.descent) << x << "," << y;
      }
      const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
      // Right and bottom of the clip are exclusive: column 39 may hold ink, column 40 must still
      // be white.
      EXPECT_EQ(clipped.Rgb(x, y), inside ? whole.Rgb(x, y) : 0xFFFFFFu) << x << "," << y;
    }
  }
  // An empty picture would satisfy all the checks above, so some ink is required.
  EXPECT_GT(lit, 30);
}

TEST(DeviceTextDcTest, GivenAdvancesPlaceEachCharacterAndTheOriginMovesEverything) {
  std::unique_ptr<DeviceFont> font = Font("_typewriter", 12);
  ASSERT_NE(font, nullptr);
  const uint16_t one[] = {'I'}, two[] = {'I', 'I'};
  const int32_t advances[] = {17, 5};
  Target single(DeviceTextFormat::k32, 60, 20), pair(DeviceTextFormat::k32, 60, 20), moved(DeviceTextFormat::k32, 60, 20);
  {
    DeviceTextDc dc(single.t, nullptr);
    dc.SelectFont(font.get());
    dc.TextOut(3, 15, one, 1, nullptr);
  }
  {
    DeviceTextDc dc(pair.t, nullptr);
    dc.SelectFont(font.get());
    // The first advance places the second character 17 pixels on. The second advance places
    // nothing but still counts in the result, 17 + 5 = 22.
    EXPECT_EQ(dc.TextOut(3, 15, two, 2, advances), 22);
  }
  {
    DeviceTextDc dc(moved.t, nullptr);
    dc.SelectFont(font.get());
    // The origin is added to the coordinates of later calls, so the text lands ten pixels to the
    // right and two up.
    dc.SetOrigin(10, -2);
    dc.TextOut(3, 15, one, 1, nullptr);
  }
  for (int32_t y = 0; y < 20; ++y) {
    for (int32_t x = 0; x < 60; ++x) {
      const uint32_t first = single.Rgb(x, y);
      // The expected pair is built from the single picture and its copy moved by 17, which leaves
      // no need for stored images.
      const uint32_t second = x >= 17 ? single.Rgb(x - 17, y) : 0xFFFFFF;
      // The two glyphs do not overlap at these advances.
      EXPECT_EQ(pair.Rgb(x, y), first != 0xFFFFFF ? first : second) << x << "," << y;
      // Reads back against the shift; places whose source would lie outside the single picture
      // have to be white.
      const uint32_t shifted = x >= 10 && y + 2 < 20 ? single.Rgb(x - 10, y + 2) : 0xFFFFFF;
      EXPECT_EQ(moved.Rgb(x, y), shifted) << x << "," << y;
    }
  }
}

TEST(DeviceTextDcTest, RectanglesAndLinesFillExactlyTheirPixels) {
  Target t(DeviceTextFormat::k32, 20, 20);
  const DeviceTextRect clip{2, 2, 18, 18};
  DeviceTextDc dc(t.t, &clip);
  // Right and bottom are exclusive, so with the clip columns 2 to 9 of rows 5 and 6 are filled.
  dc.FillRect(0, 5, 10, 7, 0x00FF00);                   // cut at the clip's left
  dc.DrawLine(4, 12, 12, 12, 0x0000FF);                 // horizontal, both ends
  // The ends lie four billion apart, more than 32 bits can hold as a signed difference. Stepping
  // through the unseen part would also take far too long, so the line has to be cut to the clip
  // first.
  dc.DrawLine(-2000000000, -2000000000, 2000000000, 2000000000, 0x123456);  // the visible diagonal only
  for (int32_t y = 0; y < 20; ++y) {
    for (int32_t x = 0; x < 20; ++x) {
      // The tests below follow the drawing order, and a later one overrides an earlier one. At (5,
      // 5) the diagonal therefore covers the green, and at (12, 12) the blue.
      uint32_t want = 0xFFFFFF;
      if (x >= 2 && x < 10 && y >= 5 && y < 7) want = 0x00FF00;
      if (y == 12 && x >= 4 && x <= 12) want = 0x0000FF;
      if (x == y && x >= 2 && x < 18) want = 0x123456;
      EXPECT_EQ(t.Rgb(x, y), want) << x << "," << y;
    }
  }
}

TEST(DeviceTextDcTest, BadTargetsFontsCodesAndPlacesDrawNothingAndNeverFault) {
  std::unique_ptr<DeviceFont> font = Font("_sans", 14);
  ASSERT_NE(font, nullptr);
  // A code that is no character, half of a surrogate pair, zero, an ordinary letter and a control
  // code.
  const uint16_t codes[] = {0xFFFF, 0xD800, 0, 'A', 0x10};
  // Targets without usable rows.
  std::vector<uint8_t> tiny(4);
  DeviceTextTarget broken[] = {
      {nullptr, 64, 16, 16, false, DeviceTextFormat::k32},
      {tiny.data(), 2, 16, 16, false, DeviceTextFormat::k32},  // rows shorter than the width
      {tiny.data(), 64, 0, 16, false, DeviceTextFormat::k32},
  };
  // An unusable target makes the context invalid, and drawing through it must do nothing. The
  // buffer has just four bytes, so a stray write would change it or leave it.
  for (const DeviceTextTarget& b : broken) {
    DeviceTextDc dc(b, nullptr);
    EXPECT_FALSE(dc.valid());
    dc.SelectFont(font.get());
    dc.TextOut(0, 10, codes, 5, nullptr);
    dc.FillRect(0, 0, 100, 100, 0);
    dc.DrawLine(0, 0, 100, 100, 0);
  }
  EXPECT_EQ(tiny, std::vector<uint8_t>(4, 0));
  // No font, far-away pens and an empty clip leave the target as it was.
  Target t(DeviceTextFormat::k32, 16, 16);
  const std::vector<uint8_t> before = t.rows;
  DeviceTextDc dc(t.t, nullptr);
  // Without a selected font the text has no width and there are no metrics to give.
  EXPECT_EQ(dc.TextOut(2, 10, codes, 5, nullptr), 0);
  DeviceFontMetrics m;
  EXPECT_FALSE(dc.GetTextMetrics(&m));
  dc.SelectFont(font.get());
  ASSERT_TRUE(dc.GetTextMetrics(&m));
  EXPECT_EQ(m.height, font->metrics().height);
  // Advances that swing between the extremes, where adding them to the pen in plain 32-bit
  // arithmetic would overflow.
  const int32_t far[] = {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX};
  dc.TextOut(INT32_MAX, INT32_MIN, codes, 5, far);
  dc.TextOut(INT32_MIN, INT32_MAX, codes, 5, nullptr);
  dc.TextOut(0, 10, codes, 0, nullptr);
  dc.TextOut(0, 10, nullptr, 3, nullptr);
  // Its right lies left of its left and its bottom above its top, so it contains no pixel.
  const DeviceTextRect empty{8, 8, 4, 4};
  dc.SetClip(&empty);
  dc.TextOut(2, 10, codes, 5, nullptr);
  EXPECT_EQ(t.rows, before);
  // Characters the face lacks still measure and draw (its missing-glyph box).
  dc.SetClip(nullptr);
  EXPECT_GE(dc.MeasureText(codes, 5, nullptr), 0);
  dc.TextOut(1, 12, codes, 2, nullptr);
}

TEST(DeviceTextRunTest, TheWidthFactorWidensTheGlyphsAndTheSizeSetsTheirHeight) {
  // The lit columns and rows of one "M" at a size and width factor.
  auto extent = [](int32_t size, int32_t xScale, int* columns, int* rows) {
    Target t(DeviceTextFormat::k32, 120, 80);
    DeviceTextDc dc(t.t, nullptr);
    DeviceFontDesc desc;
    desc.Init(1024, "_sans", 0, false);
    const uint16_t code = 'M';
    const int32_t advance = 0;
    // ASSERT macros return from the function they stand in and need it to return void, so the
    // lambda hands its results back through pointers.
    ASSERT_TRUE(DrawTextWithLogFont(&desc, &dc, size, xScale, 4, 60, 0x000000, &code, 1, &advance));
    // The size passed in replaces the description's own height, stored negative as an em size, so
    // the 1024 from Init does not matter. The caller's description is changed.
    EXPECT_EQ(desc.height, -size);
    // The limits start outside the picture, so a blank one yields negative extents that fail the
    // comparisons below.
    int left = 1000, right = -1, top = 1000, bottom = -1;
    for (int32_t y = 0; y < 80; ++y)
      for (int32_t x = 0; x < 120; ++x)
        if (t.Rgb(x, y) != 0xFFFFFF) left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                                     bottom = std::max(bottom, y);
    *columns = right - left + 1;
    *rows = bottom - top + 1;
  };
  int normalColumns = 0, normalRows = 0, wideColumns = 0, wideRows = 0, nearColumns = 0, nearRows = 0, bigColumns = 0,
      bigRows = 0;
  // The width factor is 16.16 fixed point, so 65536 means 1.
  extent(20, 65536, &normalColumns, &normalRows);
  extent(20, 2 * 65536, &wideColumns, &wideRows);
  extent(20, 65536 + 100, &nearColumns, &nearRows);  // within 128 of 1: the face's own width
  extent(40, 65536, &bigColumns, &bigRows);
  EXPECT_NEAR(wideColumns, 2 * normalColumns, 3);
  EXPECT_NEAR(wideRows, normalRows, 1);
  // Unlike the others this has no tolerance: a factor this close to 1 must give the very same
  // glyph.
  EXPECT_EQ(nearColumns, normalColumns);
  EXPECT_NEAR(bigRows, 2 * normalRows, 2);
  // A description whose face no font serves still draws with the default family.
  Target t(DeviceTextFormat::k32, 30, 30);
  DeviceTextDc dc(t.t, nullptr);
  DeviceFontDesc desc;
  desc.Init(1024, "No Such Face 7731", 0, false);
  const uint16_t code = 'x';
  // With null advances the text takes the font's own. A null description, by contrast, is answered
  // with false.
  EXPECT_TRUE(DrawTextWithLogFont(&desc, &dc, 12, 65536, 2, 20, 0, &code, 1, nullptr));
  EXPECT_FALSE(DrawTextWithLogFont(nullptr, &dc, 12, 65536, 2, 20, 0, &code, 1, nullptr));
}

}  // namespace
}  // namespace vxm
