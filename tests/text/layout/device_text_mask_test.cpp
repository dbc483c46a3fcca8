// The one-bit mask of plain-memory surfaces: growth and reuse, clearing,
// monochrome text drawn white, and composition of the set bits as opaque
// pixels of the colour inside the clip.
#include <gtest/gtest.h>

#include <memory>

#include "platform/fonts/device_font.h"
#include "platform/fonts/device_text_dc.h"
#include "render/pixels/pixel_format.h"
#include "render/pixels/pixel_surface.h"
#include "text/layout/device_text_mask.h"

namespace vxm {
namespace {

DeviceTextTarget TargetOf(PixelSurface& s) {
  DeviceTextTarget t;
  t.bits = s.bits;
  t.rowBytes = s.rowBytes;
  t.width = s.width;
  t.height = s.height;
  t.format = DeviceTextFormat::k32Premultiplied;
  return t;
}

TEST(DeviceTextMaskTest, GrowsByHalfInWholeWordsAndIsReusedWhenItCovers) {
  struct Step {
    int32_t x2, y2;
    int32_t width, height;
  } steps[] = {
      {100, 20, 160, 30},     // (100 x 1.5 + 31) / 32 x 32 = 160; 20 x 1.5
      {150, 29, 160, 30},     // covered: kept
      {160, 10, 256, 15},     // x2 = width is outside
      {4000, 4000, 2880, 2880},
      {5000, 100, 2880, 2880},  // both sides at the limit: kept
  };
  DeviceTextMask mask;
  for (const Step& s : steps) {
    ASSERT_TRUE(mask.Ensure(s.x2, s.y2));
    EXPECT_EQ(mask.width(), s.width) << s.x2;
    EXPECT_EQ(mask.height(), s.height) << s.y2;
    EXPECT_EQ(mask.width() % 32, 0);
  }
}

TEST(DeviceTextMaskTest, TextComposesAsOpaqueColourWithoutSmoothing) {
  DeviceTextMask mask;
  ASSERT_TRUE(mask.Ensure(120, 40));
  mask.Clear(0, 0, 120, 40);
  DeviceFontDesc desc;
  desc.Init(-24, "_sans", 0, false);
  std::unique_ptr<DeviceFont> font(DeviceFont::Create(desc));
  ASSERT_NE(font, nullptr);
  DeviceTextDc dc(mask.Target(), nullptr);
  ASSERT_TRUE(dc.valid());
  dc.SelectFont(font.get());
  dc.SetTextColor(0xFFFFFF);
  const uint16_t text[] = {'W', 'M', 'W'};
  dc.TextOut(4, 30, text, 3, nullptr);

  PixelSurface surface(130, 50, kFormat32Alpha);
  ASSERT_NE(surface.bits, nullptr);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 130; ++x) reinterpret_cast<uint32_t*>(surface.bits + y * surface.rowBytes)[x] = 0;
  SRect clip{0, 60, 0, 50};  // xmin, xmax, ymin, ymax: the left part only
  mask.Compose(TargetOf(surface), 0, 0, 120, 40, clip, 0x3366CC);
  int inside = 0, outside = 0, other = 0;
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 130; ++x) {
      const uint32_t p = reinterpret_cast<uint32_t*>(surface.bits + y * surface.rowBytes)[x];
      if (p == 0) continue;
      if (p != 0xFF3366CCu) ++other;
      if (x < 60) ++inside;
      else ++outside;
    }
  }
  EXPECT_GT(inside, 40);   // the first letters are there
  EXPECT_EQ(outside, 0);   // the clip held
  EXPECT_EQ(other, 0);     // every pixel is the opaque colour: no smoothing
}

TEST(DeviceTextMaskTest, ClearedBitsStayOutOfTheSurface) {
  DeviceTextMask mask;
  ASSERT_TRUE(mask.Ensure(63, 7));
  DeviceTextDc dc(mask.Target(), nullptr);
  dc.FillRect(0, 0, 64, 8, 0xFFFFFF);  // all white
  mask.Clear(8, 2, 15, 3);             // a black box of 8 x 2 pixels
  PixelSurface surface(64, 8, kFormat32Alpha);
  ASSERT_NE(surface.bits, nullptr);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 64; ++x) reinterpret_cast<uint32_t*>(surface.bits + y * surface.rowBytes)[x] = 0x11;
  SRect none;
  mask.Compose(TargetOf(surface), 0, 0, 63, 7, none, 0x000000);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 64; ++x) {
      const uint32_t p = reinterpret_cast<uint32_t*>(surface.bits + y * surface.rowBytes)[x];
      const bool cleared = x >= 8 && x <= 15 && y >= 2 && y <= 3;
      EXPECT_EQ(p, cleared ? 0x11u : 0xFF000000u) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace vxm
