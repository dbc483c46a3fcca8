// Device fonts beyond the face names of static text: the Japanese generic
// names in both spellings, glyph coverage and fonts made for a character,
// monochrome glyphs, the one-bit target, the installed family list.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/fonts/device_font.h"
#include "platform/fonts/device_text_dc.h"

namespace vxm {
namespace {

const char kUiGothic[] = "MS UI Gothic";
// Written as UTF-8 bytes, so the expected names do not depend on the encoding the source is
// compiled with.
const char kPGothic[] = "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";
const char kGothic[] = "\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";
const char kPMincho[] = "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE6\x98\x8E\xE6\x9C\x9D";

TEST(DeviceFontJapaneseNamesTest, BothSpellingsMapToTheJapaneseFaces) {
  // The expected face depends on the machine: kUiGothic where it can be served, otherwise
  // kPGothic. The other generic names have one fixed face.
  const std::string gothic = FaceExists(kUiGothic) ? kUiGothic : kPGothic;
  struct Case {
    const char* name;
    std::string face;
  } cases[] = {
      {"_\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF", gothic},  // UTF-8
      {"_\x83\x53\x83\x56\x83\x62\x83\x4E", gothic},                    // Shift-JIS
      {"_\xE7\xAD\x89\xE5\xB9\x85", kGothic},
      {"_\x93\x99\x95\x9D", kGothic},
      {"_\xE6\x98\x8E\xE6\x9C\x9D", kPMincho},
      {"_\x96\xBE\x92\xA9", kPMincho},
      {"_\x96\xBE", "_\x96\xBE"},  // half a name is not one
  };
  // Each generic name appears once per encoding, and both must lead to the same UTF-8 face name.
  // The last case stops after the first character, and it comes back unchanged because a matching
  // beginning is not enough.
  for (const Case& c : cases) {
    char out[kDeviceFaceNameSize];
    MapGenericFontName(out, c.name);
    EXPECT_EQ(std::string(out), c.face);
  }
}

TEST(DeviceFontFamiliesTest, CommonFacesAndGenericNamesDrawWithFreeFamilies) {
  struct Case {
    const char* name;
    const char* family;
  } cases[] = {
      {"Arial", "Liberation Sans"},        {"Helvetica", "Liberation Sans"},
      {"Times New Roman", "Liberation Serif"}, {"Courier New", "Liberation Mono"},
      {"Verdana", "DejaVu Sans"},          {"Tahoma", "DejaVu Sans"},
      {"Georgia", "DejaVu Serif"},         {"Lucida Console", "DejaVu Sans Mono"},
      {"_sans", "Liberation Sans"},        {"_serif", "Liberation Serif"},
      {"_typewriter", "Liberation Mono"},  {"DejaVu Serif", "DejaVu Serif"},
      {"No Such Face 4410", "DejaVu Sans"},  // the default family
  };
  for (const Case& c : cases) {
    char mapped[kDeviceFaceNameSize], family[kDeviceFaceNameSize];
    // Follows the two steps by hand, from generic name to face and from face to family. The font
    // created below gets the unmapped name and must end at the same family. An unknown face still
    // resolves here, to the default family.
    MapGenericFontName(mapped, c.name);
    ASSERT_TRUE(ResolveFaceFamily(mapped, family)) << c.name;
    EXPECT_STREQ(family, c.family) << c.name;
    DeviceFontDesc desc;
    // A negative height asks for an em size in pixels; a positive one would mean the height of the
    // whole cell.
    desc.Init(-14, c.name, 0, false);
    std::unique_ptr<DeviceFont> font(DeviceFont::Create(desc));
    ASSERT_NE(font, nullptr) << c.name;
    EXPECT_STREQ(font->family(), c.family) << c.name;
  }
}

TEST(DeviceFontCoverageTest, GlyphsAndFontsForACharacter) {
  DeviceFontDesc desc;
  desc.Init(-16, "Liberation Sans", 0, false);
  std::unique_ptr<DeviceFont> font(DeviceFont::Create(desc));
  ASSERT_NE(font, nullptr);
  EXPECT_TRUE(font->HasGlyph('A'));
  // The character stands for one that this family lacks, which gives the lookup below a reason to
  // choose another family.
  EXPECT_FALSE(font->HasGlyph(0x2603));
  std::unique_ptr<DeviceFont> linked(DeviceFont::CreateForCharacter(desc, 0x2603));
  ASSERT_NE(linked, nullptr);
  EXPECT_TRUE(linked->HasGlyph(0x2603));
  EXPECT_NE(std::string(linked->family()), "Liberation Sans");
  // Character 0 gets no font, so a caller has to be ready for null.
  EXPECT_EQ(DeviceFont::CreateForCharacter(desc, 0), nullptr);
}

TEST(DeviceFontCoverageTest, MonochromeGlyphsHoldOnlyFullCoverage) {
  DeviceFontDesc desc;
  desc.Init(-18, "_serif", 0, false);
  std::unique_ptr<DeviceFont> font(DeviceFont::Create(desc));
  ASSERT_NE(font, nullptr);
  DeviceGlyphImage smooth, mono;
  ASSERT_TRUE(font->RenderGlyph('S', &smooth));
  int partial = 0;
  for (int i = 0; i < smooth.width * smooth.height; ++i) partial += smooth.coverage[i] > 0 && smooth.coverage[i] < 255;
  // Proves that the smooth glyph has partly covered edges; without them the monochrome check below
  // would show nothing.
  EXPECT_GT(partial, 0);
  // After this second rendering the smooth image is used for its advance alone; its coverage is
  // not read again.
  ASSERT_TRUE(font->RenderGlyph('S', &mono, true));
  int set = 0;
  for (int i = 0; i < mono.width * mono.height; ++i) {
    EXPECT_TRUE(mono.coverage[i] == 0 || mono.coverage[i] == 255);
    set += mono.coverage[i] == 255;
  }
  // Keeps a blank image, which would also hold nothing but 0, from passing.
  EXPECT_GT(set, 10);
  // Equal advances mean that switching to monochrome does not move the characters that follow.
  EXPECT_EQ(mono.advance, smooth.advance);
}

TEST(DeviceFontCoverageTest, OneBitTargetSetsAndClearsBitsLeftmostHighest) {
  // Three rows of four bytes. A row has 32 bits for 30 pixels, so its last two bits are padding
  // that drawing must leave alone.
  std::vector<uint8_t> bits(4 * 3, 0);
  DeviceTextTarget t;
  t.bits = bits.data();
  t.rowBytes = 4;
  t.width = 30;
  t.height = 3;
  t.format = DeviceTextFormat::k1Bit;
  DeviceTextDc dc(t, nullptr);
  ASSERT_TRUE(dc.valid());
  dc.FillRect(0, 1, 30, 2, 0xFFFFFF);
  EXPECT_EQ(bits[4], 0xFF);
  // Row 1 starts at byte 4, so byte 7 holds pixels 24 to 31. The six that exist set the upper
  // bits, 11111100, and the padding stays 0.
  EXPECT_EQ(bits[7], 0xFC);  // pixels 24..29 of 30
  EXPECT_EQ(bits[0], 0x00);
  dc.FillRect(1, 1, 3, 2, 0x000000);  // black clears
  // The right edge is exclusive, so pixels 1 and 2 are cleared: 0xFF without 0x40 and 0x20 is
  // 0x9F.
  EXPECT_EQ(bits[4], 0x9F);
  // Pixel 8 is the highest bit of a row's second byte. Both ends of a line are drawn, so row 2
  // gets its bit too, in byte 9.
  dc.DrawLine(8, 0, 8, 2, 0xFFFFFF);
  EXPECT_EQ(bits[1], 0x80);
  EXPECT_EQ(bits[9], 0x80);
  // Too few row bytes for the width: no rows to draw into.
  t.rowBytes = 3;
  // Thirty pixels need four bytes and three hold 24, so the target is refused as a whole.
  EXPECT_FALSE(DeviceTextDc(t, nullptr).valid());
}

TEST(DeviceFontCoverageTest, CharacterExtraWidensMeasuringAndDrawing) {
  DeviceFontDesc desc;
  desc.Init(-16, "_sans", 0, false);
  std::unique_ptr<DeviceFont> font(DeviceFont::Create(desc));
  ASSERT_NE(font, nullptr);
  std::vector<uint8_t> pixels(100 * 4 * 20, 0xFF);
  DeviceTextTarget t;
  t.bits = pixels.data();
  t.rowBytes = 400;
  t.width = 100;
  t.height = 20;
  DeviceTextDc dc(t, nullptr);
  dc.SelectFont(font.get());
  const uint16_t text[] = {'a', 'b', 'c'};
  const int32_t plain = dc.MeasureText(text, 3, nullptr);
  // Returns the value that was set before, 0 on a new context.
  EXPECT_EQ(dc.SetCharacterExtra(3), 0);
  // The extra is added after the last character as well, so three characters grow by 3 * 3 = 9.
  // Measuring and drawing have to agree on this.
  EXPECT_EQ(dc.MeasureText(text, 3, nullptr), plain + 9);
  EXPECT_EQ(dc.TextOut(0, 15, text, 3, nullptr), plain + 9);
  const int32_t given[] = {5, 5, 5};
  EXPECT_EQ(dc.TextOut(0, 15, text, 3, given), 15);  // given advances stand as they are
  dc.SetCharacterExtra(-2);
  // The new value replaces the 3 and is not added to it: 3 * -2 = -6.
  EXPECT_EQ(dc.MeasureText(text, 3, nullptr), plain - 6);
}

TEST(DeviceFontFamiliesTest, TheListHoldsTheInstalledFamiliesOnce) {
  std::vector<std::string> families;
  ListDeviceFontFamilies(&families);
  EXPECT_NE(std::find(families.begin(), families.end(), "Liberation Sans"), families.end());
  EXPECT_NE(std::find(families.begin(), families.end(), "DejaVu Sans"), families.end());
  EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
  // Finds equal neighbours only, which proves that there are no duplicates because the list was
  // just shown to be sorted.
  EXPECT_EQ(std::adjacent_find(families.begin(), families.end()), families.end());
}

}  // namespace
}  // namespace vxm
