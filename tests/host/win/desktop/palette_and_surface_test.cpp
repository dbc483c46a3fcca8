/*
 * Checks the shared palettes, the tables that map colours to palette entries, and the surfaces
 * that are drawn to a window. The pool hands out reference-counted palettes, and palettised
 * surfaces take their default colours from it. Surfaces are filled directly in memory, blitted to
 * a headless window and read back for comparison. Colour entries are stored as blue, green, red
 * and flags, so index 2 is red.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/win/desktop/palette_pool.h"
#include "host/win/desktop/screen_surface.h"

namespace vxm {
namespace {

// Follows the count of one shared palette: three Acquire calls raise it to 3, two releases bring
// it to 1, and ReleaseStandardPalette takes the last reference and empties the pool.
TEST(PalettePool, EqualTablesShareOnePalette) {
  PalettePool pool;
  PaletteColors cube;
  BuildColourCube(&cube);
  PooledPalette* first = pool.Acquire(cube, false);
  PooledPalette* second = pool.Acquire(cube, false);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->refCount, 2u);
  EXPECT_EQ(pool.count(), 1);
  PaletteColors flagged = cube;
  flagged.entries[0][3] = kPaletteNoCollapse;  // flags do not count
  EXPECT_EQ(pool.Acquire(flagged, false), first);
  // The true argument takes part in the match, so equal colours still get a second palette.
  PooledPalette* forced = pool.Acquire(cube, true);
  EXPECT_NE(forced, first);
  EXPECT_EQ(pool.count(), 2);
  // Releasing the last reference must also clear the remembered pointer, or it would point at a
  // palette that is gone.
  pool.remembered = forced;
  EXPECT_EQ(pool.Release(forced), 0u);
  EXPECT_EQ(pool.remembered, nullptr);
  EXPECT_EQ(pool.Release(first), 2u);
  EXPECT_EQ(pool.Release(first), 1u);
  PooledPalette* standard = first;
  ReleaseStandardPalette(&pool, &standard);
  EXPECT_EQ(standard, nullptr);
  EXPECT_EQ(pool.count(), 0);
}

TEST(PalettePool, InverseTableOfTheCube) {
  PaletteColors cube;
  BuildColourCube(&cube);
  // Entry 36i + 6j + k: blue L[i], green L[j], red L[k].
  EXPECT_EQ(cube.entries[5][2], 0xFF);
  EXPECT_EQ(cube.entries[5][0], 0x00);
  EXPECT_EQ(cube.entries[180][0], 0xFF);
  // One cell for each 12-bit colour, four bits a channel: red * 256 + green * 16 + blue.
  uint8_t inverse[4096];
  BuildInverseTable(cube, inverse);
  EXPECT_EQ(inverse[15 * 256 + 0 * 16 + 0], 5);       // pure red
  EXPECT_EQ(inverse[0], 0);                            // black
  EXPECT_EQ(inverse[15 * 256 + 15 * 16 + 15], 215);    // white
  EXPECT_EQ(inverse[0 * 256 + 0 * 16 + 15], 180);      // pure blue
  // Every cell maps to an entry at the smallest colour distance.
  for (int cell = 0; cell < 4096; ++cell) {
    // A channel value c stands for c * 16, but 15 stands for 255, so that full white is matched
    // exactly.
    auto value = [](int c) { return c == 15 ? 255 : c * 16; };
    const int r = value(cell >> 8), g = value((cell >> 4) & 15), b = value(cell & 15);
    auto distance = [&](int index) {
      return abs(cube.entries[index][2] - r) + abs(cube.entries[index][1] - g) + abs(cube.entries[index][0] - b);
    };
    int best = 1 << 30;
    for (int i = 0; i < 216; ++i) best = std::min(best, distance(i));
    // Distances are compared instead of indices, because two entries can be equally near and
    // either is a right answer.
    EXPECT_EQ(distance(inverse[cell]), best) << cell;
  }
}

TEST(PalettePool, SingleEntryFillsEveryCell) {
  PaletteColors one;
  one.count = 1;
  one.Set(0, 10, 200, 30);
  uint8_t inverse[4096];
  // The table is filled with 7 first, so a cell that BuildInverseTable leaves untouched shows up.
  memset(inverse, 7, sizeof inverse);
  BuildInverseTable(one, inverse);
  for (int cell = 0; cell < 4096; ++cell) ASSERT_EQ(inverse[cell], 0);
}

TEST(PalettePool, HalftoneLayout) {
  const PaletteColors& halftone = GetHalftonePalette();
  PaletteColors system;
  GetSystemPaletteEntries(&system);
  // The system's first ten and last ten colours keep their places at both ends of the table.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(memcmp(halftone.entries[i], system.entries[i], 4), 0);
    EXPECT_EQ(memcmp(halftone.entries[246 + i], system.entries[246 + i], 4), 0);
  }
  for (int n = 0; n < 20; ++n) {
    // Twenty grey steps from 0 to 255 with the division rounded down: n = 10 gives 2550 / 19 =
    // 134.
    EXPECT_EQ(halftone.entries[10 + n][0], uint8_t(255 * n / 19));
    EXPECT_EQ(halftone.entries[10 + n][3], kPaletteNoCollapse);
  }
  // Cube with red slowest: entry 30 black, 31 blue 0x33, 66 red 0x33.
  EXPECT_EQ(halftone.entries[31][0], 0x33);
  EXPECT_EQ(halftone.entries[31][2], 0x00);
  EXPECT_EQ(halftone.entries[66][2], 0x33);
  // The last cube entry, 30 + 215, is white and ends right before the system colours at 246.
  EXPECT_EQ(halftone.entries[245][0], 0xFF);
  EXPECT_EQ(halftone.entries[245][1], 0xFF);
  EXPECT_EQ(halftone.entries[245][2], 0xFF);
}

TEST(ScreenSurface, RectangleConversions) {
  // The edges are given in reverse, left 30 and right 10, and come out sorted; the way back then
  // yields an ordered rectangle.
  const SRect player = RectToPlayerRect(WinRect{30, 40, 10, 20});
  EXPECT_EQ(player.xmin, 10);
  EXPECT_EQ(player.xmax, 30);
  EXPECT_EQ(player.ymin, 20);
  EXPECT_EQ(player.ymax, 40);
  const WinRect back = PlayerRectToRect(player);
  EXPECT_EQ(back.left, 10);
  EXPECT_EQ(back.top, 20);
  EXPECT_EQ(back.right, 30);
  EXPECT_EQ(back.bottom, 40);
  const WinRect empty = PlayerRectToRect(SRect{});
  EXPECT_EQ(empty.left | empty.top | empty.right | empty.bottom, 0);
}

TEST(ScreenSurface, WindowSurfaceIsThirtyTwoBitBottomUpAndBlits) {
  EXPECT_EQ(BitsPerPixelOfFormat(kFormat565), 16);
  EXPECT_EQ(BitsPerPixelOfFormat(kFormat24), 24);
  EXPECT_EQ(BitsPerPixelOfFormat(kFormatNone), 32);
  PixelSurface* surface = ConstructForScreen(nullptr, 5, 4);
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(GetChosenScreenFormat(), kFormat32);
  EXPECT_EQ(surface->format, kFormat32);
  EXPECT_TRUE(surface->bottomUp);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      // Each pixel gets a value of its own from its position, so a flipped or shifted row cannot
      // pass. PixelAddress takes care of the bottom-up row order.
      uint32_t value = 0xFF000000u | uint32_t(y * 16 + x);
      memcpy(PixelAddress(*surface, x, y), &value, 4);
    }
  auto window = CreateHeadlessWindow();
  ASSERT_TRUE(window->Create("t", 5, 4));
  // The rectangle starts at (1, 1), 10 wide and 2 high. Its width is cut at the surface's edge, so
  // columns 1 to 4 of rows 1 and 2 are drawn and the rest of the window stays 0.
  EXPECT_EQ(BlitToWindow(surface, window.get(), 1, 1, 10, 2), 0);
  std::vector<uint32_t> pixels;
  int width, height;
  ASSERT_TRUE(window->ReadBack(&pixels, &width, &height));
  std::vector<uint32_t> expected(20, 0);
  for (int y = 1; y < 3; ++y)
    for (int x = 1; x < 5; ++x) expected[size_t(y * 5 + x)] = uint32_t(y * 16 + x);
  EXPECT_EQ(pixels, expected);
  surface->Release();
  surface->Release();  // a second release finds nothing
  EXPECT_EQ(BlitToWindow(surface, window.get(), 0, 0, 5, 4), 1);  // the lock count stays raised without pixels
  DestroyPixelSurface(surface);
}

TEST(ScreenSurface, PalettisedSurfacesTakeTheirDefaultPalettes) {
  PalettePool pool;
  struct Case {
    int format;
    int entry;
    uint8_t red, green, blue;
  } cases[] = {{kFormat1Bit, 1, 255, 255, 255}, {kFormat4Bit, 15, 255, 255, 255}, {kFormat4Bit, 3, 48, 48, 48},
               {kFormat8Bit, 5, 255, 0, 0}};
  // The 4-bit greys rise in steps of 16, so entry 3 is 48, and the last one is raised to 255.
  // Entry 5 of the 8-bit palette is the colour cube's pure red.
  for (const Case& c : cases) {
    PixelSurface* surface = MakePixelSurface(nullptr, c.format, &pool, nullptr, 8, 2, 0);
    ASSERT_NE(surface, nullptr);
    ASSERT_NE(surface->colorTable, nullptr);
    const uint8_t* entry = surface->colorTable->Entry(c.entry);
    EXPECT_EQ(entry[2], c.red) << c.format;
    EXPECT_EQ(entry[1], c.green) << c.format;
    EXPECT_EQ(entry[0], c.blue) << c.format;
    DestroyPixelSurface(surface);
  }
  EXPECT_EQ(pool.count(), 0);  // the surfaces keep copies; the pool lets go
}

TEST(ScreenSurface, AlphaSurfacesAreNotBlitted) {
  PixelSurface* surface = MakePixelSurface(nullptr, kFormat32Alpha, nullptr, nullptr, 2, 2, 0);
  ASSERT_NE(surface, nullptr);
  uint32_t value = 0xFF123456u;
  memcpy(surface->bits, &value, 4);
  auto window = CreateHeadlessWindow();
  ASSERT_TRUE(window->Create("t", 2, 2));
  BlitToWindow(surface, window.get(), 0, 0, 2, 2);
  std::vector<uint32_t> pixels;
  int width, height;
  ASSERT_TRUE(window->ReadBack(&pixels, &width, &height));
  EXPECT_EQ(pixels[0], 0u);
  DestroyPixelSurface(surface);
}

}  // namespace
}  // namespace vxm
