// Font linking: pieces the selected font covers stay with it, a character
// it lacks takes a linked font that has it, the cache holds at most 16
// fonts, and a character no font has is refused once and drawn with the
// selected font; CJK text takes a CJK font.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/fonts/device_font.h"
#include "platform/fonts/device_text_dc.h"
#include "text/layout/device_font_linker.h"

namespace vxm {
namespace {

constexpr uint16_t kSnowman = 0x2603;  // in DejaVu Sans, not in Liberation Sans
constexpr uint16_t kCjk = 0x4E00;      // in the CJK fonts only (fonts-noto-cjk)
constexpr uint16_t kNoGlyph = 0xFDD0;  // a noncharacter: in no font at all

struct Fixture {
  Fixture() {
    desc.Init(-20, "Liberation Sans", 0, false);
    font.reset(DeviceFont::Create(desc));
    pixels.assign(size_t(200 * 4 * 40), 0xFF);
    target.bits = pixels.data();
    target.rowBytes = 200 * 4;
    target.width = 200;
    target.height = 40;
    dc = std::make_unique<DeviceTextDc>(target, nullptr);
    dc->SelectFont(font.get());
  }
  int DarkColumns(int from, int to) const {
    int dark = 0;
    for (int x = from; x < to; ++x) {
      for (int y = 0; y < 40; ++y) {
        if (pixels[size_t(y) * 800 + size_t(x) * 4] < 128) {
          ++dark;
          break;
        }
      }
    }
    return dark;
  }
  DeviceFontDesc desc;
  std::unique_ptr<DeviceFont> font;
  std::vector<uint8_t> pixels;
  DeviceTextTarget target;
  std::unique_ptr<DeviceTextDc> dc;
};

TEST(DeviceFontLinkerTest, CoveredTextIsOnePieceOfTheSelectedFont) {
  Fixture f;
  ASSERT_NE(f.font, nullptr);
  ASSERT_STREQ(f.font->family(), "Liberation Sans");
  DeviceFontLinker linker;
  const uint16_t text[] = {'H', 'e', 'l', 'l', 'o'};
  int32_t height = 0;
  EXPECT_EQ(linker.Run(f.dc.get(), f.desc, false, 0, 0, text, 5, &height), f.font->MeasureText(text, 5, nullptr));
  EXPECT_EQ(height, f.font->metrics().height);
  EXPECT_EQ(linker.count(), 0);
}

TEST(DeviceFontLinkerTest, AMissingCharacterTakesALinkedFontThatDrawsIt) {
  Fixture f;
  ASSERT_NE(f.font, nullptr);
  ASSERT_FALSE(f.font->HasGlyph(kSnowman));
  DeviceFontLinker linker;
  const uint16_t text[] = {'A', kSnowman, 'B'};
  const int32_t width = linker.Run(f.dc.get(), f.desc, true, 10, 30, text, 3, nullptr);
  ASSERT_EQ(linker.count(), 1);
  DeviceFont* linked = linker.FontFor(f.font.get(), f.desc, kSnowman);
  ASSERT_NE(linked, f.font.get());
  EXPECT_TRUE(linked->HasGlyph(kSnowman));
  EXPECT_EQ(width, f.font->Advance('A') + linked->Advance(kSnowman) + f.font->Advance('B'));
  // The snowman was drawn: the columns of its advance hold ink.
  const int start = 10 + f.font->Advance('A');
  EXPECT_GT(f.DarkColumns(start + 2, start + linked->Advance(kSnowman) - 2), 4);
  // The selected font is selected again afterwards.
  EXPECT_EQ(f.dc->font(), f.font.get());
  // The cached font serves the next request.
  linker.Run(f.dc.get(), f.desc, false, 0, 0, text, 3, nullptr);
  EXPECT_EQ(linker.count(), 1);
}

TEST(DeviceFontLinkerTest, ACharacterNoFontHasIsRefusedOnce) {
  Fixture f;
  ASSERT_NE(f.font, nullptr);
  DeviceFontLinker linker;
  const uint16_t text[] = {'x', kNoGlyph};
  ASSERT_EQ(DeviceFont::CreateForCharacter(f.desc, kNoGlyph), nullptr);
  const int32_t width = linker.Run(f.dc.get(), f.desc, false, 0, 0, text, 2, nullptr);
  EXPECT_EQ(linker.lastRefused(), kNoGlyph);
  EXPECT_EQ(linker.count(), 0);
  // Measured with the selected font (its missing-glyph box).
  EXPECT_EQ(width, f.font->Advance('x') + f.font->Advance(kNoGlyph));
}

TEST(DeviceFontLinkerTest, CjkTextTakesACjkFontThatDrawsIt) {
  Fixture f;
  ASSERT_NE(f.font, nullptr);
  ASSERT_FALSE(f.font->HasGlyph(kCjk));
  DeviceFontLinker linker;
  const uint16_t text[] = {'A', kCjk, 0x65E5, 'B'};  // A, "one", "sun", B
  const int32_t width = linker.Run(f.dc.get(), f.desc, true, 10, 30, text, 4, nullptr);
  ASSERT_EQ(linker.count(), 1);
  DeviceFont* linked = linker.FontFor(f.font.get(), f.desc, kCjk);
  ASSERT_NE(linked, nullptr);
  EXPECT_TRUE(linked->HasGlyph(kCjk));
  EXPECT_TRUE(linked->HasGlyph(0x65E5));
  EXPECT_EQ(width, f.font->Advance('A') + linked->Advance(kCjk) + linked->Advance(0x65E5) + f.font->Advance('B'));
  // Both ideographs were drawn: their columns hold ink.
  const int start = 10 + f.font->Advance('A');
  EXPECT_GT(f.DarkColumns(start + 1, start + linked->Advance(kCjk) - 1), linked->Advance(kCjk) / 2);
  const int second = start + linked->Advance(kCjk);
  EXPECT_GT(f.DarkColumns(second + 1, second + linked->Advance(0x65E5) - 1), linked->Advance(0x65E5) / 2);
}

TEST(DeviceFontLinkerTest, OneLinkedFontServesEveryCharacterItHas) {
  Fixture f;
  ASSERT_NE(f.font, nullptr);
  DeviceFontLinker linker;
  const uint16_t missing[] = {0x2603, 0x2604, 0x2605, 0x2607, 0x2608, 0x2609, 0x260A, 0x260B, 0x260C};
  int asked = 0;
  DeviceFont* first = nullptr;
  for (uint16_t c : missing) {
    if (f.font->HasGlyph(c)) continue;
    DeviceFont* linked = linker.FontFor(f.font.get(), f.desc, c);
    ASSERT_NE(linked, nullptr);
    if (first == nullptr) first = linked;
    EXPECT_EQ(linked, first) << std::hex << c;
    ++asked;
  }
  EXPECT_GT(asked, 3);
  EXPECT_EQ(linker.count(), 1);
  // Characters the selected font has never go to the linked font.
  EXPECT_EQ(linker.FontFor(f.font.get(), f.desc, 'Q'), f.font.get());
  linker.Release();
  EXPECT_EQ(linker.count(), 0);
}

}  // namespace
}  // namespace vxm
