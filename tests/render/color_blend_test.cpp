// Colour transforms, channel tables, blend formulas and nested blend layers.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "raster_fixture.h"
#include "render/raster/blend_modes.h"
#include "render/raster/color_transform.h"
#include "render/raster/layer_stack.h"

namespace vxm {
namespace {

using testing::PixelAt;
using testing::Scene;

// Checks colour arithmetic from single values up to whole painted layers. The first tests call the
// transform, channel table and blend functions directly; the Layers tests then send rectangles
// through a RasterContext and read the pixels back. In a transform a multiplier of 256 means one,
// and Classify runs once all eight fields are set. A layer test fills the target first, adds
// objects with their layer stacks, calls PaintBands and only then looks at the surface.
SColorTransform Transform(int aMul, int aAdd, int rMul, int rAdd, int gMul = 256, int gAdd = 0, int bMul = 256,
                          int bAdd = 0) {
  SColorTransform t;
  t.alphaMul = int16_t(aMul), t.alphaAdd = int16_t(aAdd), t.redMul = int16_t(rMul), t.redAdd = int16_t(rAdd);
  t.greenMul = int16_t(gMul), t.greenAdd = int16_t(gAdd), t.blueMul = int16_t(bMul), t.blueAdd = int16_t(bAdd);
  t.Classify();
  return t;
}

TEST(ColorTransform, ConcatComposesAndIdentityLeavesAlone) {
  SColorTransform half = Transform(128, 0, 128, 10);
  SColorTransform t = half;
  SColorTransform identity;
  t.Concat(identity);
  EXPECT_TRUE(t.Equals(half));
  t.Concat(half);
  EXPECT_EQ(t.alphaMul, 64);
  EXPECT_EQ(t.redMul, 64);
  // The second multiplier also scales the first addition: 10 * 128 >> 8 = 5, so the sum is 15.
  EXPECT_EQ(t.redAdd, 10 + (10 * 128 >> 8));
  SColorTransform fresh;
  fresh.Concat(half);
  EXPECT_TRUE(fresh.Equals(half));
  // Additions wrap in 16 bits.
  SColorTransform big = Transform(256, 0, 256, 32767);
  // 32767 + 32767 = 65534, which reads as -2 in a signed 16-bit field.
  big.Concat(Transform(256, 0, 256, 32767));
  EXPECT_EQ(big.redAdd, int16_t(-2));
}

TEST(ColorTransform, ApplyToColorClamps) {
  // Word: alpha << 24 | blue << 16 | green << 8 | red.
  EXPECT_EQ(Transform(256, 0, 512, 0).ApplyToColor(0xFF0000C8u) & 0xFF, 255u);
  // Red is 0xC8 = 200, so 200 - 300 = -100 is held at 0, as the doubled 400 above is held at 255.
  EXPECT_EQ(Transform(256, 0, 256, -300).ApplyToColor(0xFF0000C8u) & 0xFF, 0u);
  EXPECT_EQ(SColorTransform{}.ApplyToColor(0x12345678u), 0x12345678u);
  uint32_t ramp[20];
  for (auto& e : ramp) e = 0xFF000080u;
  // The count is read and written: 20 is cut to 16, and the entries from 16 on keep their old
  // colour.
  uint8_t count = 20;
  Transform(256, 0, 512, 0).ApplyToRamp(ramp, &count);
  EXPECT_EQ(count, 16);
  EXPECT_EQ(ramp[15] & 0xFF, 255u);
  EXPECT_EQ(ramp[16] & 0xFF, 0x80u);
}

TEST(ChannelTables, PremultipliedModeKeepsClearPixelsClear) {
  ChannelTable table;
  BuildTransformTable(Transform(256, 100, 256, 0), &table, true);
  EXPECT_EQ(table.mode, ChannelTable::kModePremultiplied);
  // The addition of 100 would give a clear pixel alpha 100; this mode leaves it at zero. The
  // second pixel's alpha goes from 100 to 200.
  LaneColor c[2] = {LaneColor{0, 0}, LaneColor::Make(50, 50, 100, 100)};
  ApplyChannelTables(table, c, 2);
  EXPECT_EQ(c[0], LaneColor(LaneColor{0, 0}));
  EXPECT_EQ(c[1].Alpha(), 200u);
}

TEST(ChannelTables, AlphaScaleHalvesEveryLane) {
  ChannelTable table;
  // Only alpha is scaled, by 128 / 256. As the lanes are premultiplied, the colour lanes must
  // shrink with it, or they would exceed what the new alpha allows.
  BuildTransformTable(Transform(128, 0, 256, 0), &table, true);
  EXPECT_EQ(table.mode, ChannelTable::kModeAlphaScale);
  LaneColor c = LaneColor::Make(200, 100, 50, 200);
  ApplyChannelTables(table, &c, 1);
  EXPECT_EQ(c, LaneColor::Make(100, 50, 25, 100));
}

TEST(ChannelTables, NegativeProductsFloor) {
  uint8_t t[256];
  // Entry i is (i * mul >> 8) + add, so -256 and 255 give an inverting table: 0 becomes 255 and
  // 255 becomes 0.
  BuildChannelTable(-256, 255, t);
  EXPECT_EQ(t[0], 255);
  EXPECT_EQ(t[255], 0);
  BuildChannelTable(100, 0, t);
  EXPECT_EQ(t[255], (255 * 100) >> 8);
}

// BlendPixel takes the source first and the destination second, which matters for the modes that
// are not symmetric. Colours are premultiplied.
TEST(BlendFormulas, ModesOnOpaqueGreys) {
  const LaneColor white = LaneColor::Make(255, 255, 255, 255), black = LaneColor::Make(0, 0, 0, 255);
  const LaneColor c = LaneColor::Make(40, 120, 200, 255);
  EXPECT_EQ(BlendPixel(c, white, kBlendMultiply), c);
  EXPECT_EQ(BlendPixel(c, black, kBlendMultiply), black);
  EXPECT_EQ(BlendPixel(c, black, kBlendScreen), c);
  EXPECT_EQ(BlendPixel(c, white, kBlendScreen), white);
  const LaneColor grey = LaneColor::Make(128, 128, 128, 255);
  EXPECT_EQ(BlendPixel(grey, grey, kBlendAdd), white);
  const LaneColor halfGrey = LaneColor::Make(64, 64, 64, 128);
  // Colour and alpha are added separately: 64 + 64 = 128 in each colour lane, while alpha 128 +
  // 128 = 256 is held at 255.
  EXPECT_EQ(BlendPixel(halfGrey, halfGrey, kBlendAdd), LaneColor::Make(128, 128, 128, 255));
  // Destination minus source, held at 0: 40 - 128 and 120 - 128 give 0, and 200 - 128 gives 72.
  EXPECT_EQ(BlendPixel(grey, c, kBlendSubtract), LaneColor::Make(0, 0, 72, 255));
  // The result is 255 minus the destination (255 - 40 = 215); the source's own colour does not
  // show.
  EXPECT_EQ(BlendPixel(white, c, kBlendInvert), LaneColor::Make(215, 135, 55, 255));
  EXPECT_EQ(BlendPixel(c, grey, kBlendDifference), LaneColor::Make(88, 8, 72, 255));
  EXPECT_EQ(BlendPixel(c, white, kBlendLighten), white);
  EXPECT_EQ(BlendPixel(c, white, kBlendDarken), c);
  EXPECT_EQ(BlendPixel(white, white, kBlendOverlay), white);
  EXPECT_EQ(BlendPixel(black, black, kBlendHardlight), black);
  // Alpha scales the destination by the source alpha, erase by its complement.
  const LaneColor dst = LaneColor::Make(100, 100, 100, 200);
  EXPECT_EQ(BlendPixel(LaneColor::Make(0, 0, 0, 255), dst, kBlendAlpha), dst);
  EXPECT_EQ(BlendPixel(LaneColor::Make(0, 0, 0, 255), dst, kBlendErase), LaneColor(LaneColor{0, 0}));
  EXPECT_EQ(BlendPixel(LaneColor{0, 0}, dst, kBlendErase), dst);
  // Pins one entry by its index, so a name added or dropped before it is noticed.
  EXPECT_STREQ(kBlendModeNames[14], "hardlight");
}

class Layers : public ::testing::Test {
 protected:
  // An 8x4 target whose column x holds backdropAt(x).
  void BeginOver(const std::function<uint32_t(int)>& backdropAt, int factor, bool keepsAlpha = false) {
    // Replaces and frees the surface of any earlier call, so pixels needed later must be read out
    // before the next one.
    surface = std::make_unique<PixelSurface>(8, 4, kFormat32Alpha);
    // The flat index treats the rows as 8 pixels, or 32 bytes, apart; i % 8 is the column.
    for (int i = 0; i < 32; ++i) reinterpret_cast<uint32_t*>(surface->bits)[i] = backdropAt(i % 8);
    ctx.BeginFrame(surface.get(), nullptr, factor);
    ctx.ResetBuckets();
    ctx.backgroundFromTarget = 1;
    // The surface has the alpha format either way; this flag is what decides whether an erase may
    // act on the target.
    ctx.targetHasAlpha = keepsAlpha;
  }
  void Begin(uint32_t backdrop, bool keepsAlpha = false) {
    BeginOver([backdrop](int) { return backdrop; }, 1, keepsAlpha);
  }
  // Draws a rectangle (raster units) of one colour under one blend mode.
  void DrawBlended(uint8_t mode, LaneColor colour, int x0, int y0, int x1, int y1) {
    // Adds one object and paints at once, so the local stack outlives the painting that uses it.
    // Its buffers are released only after PaintBands.
    LayerStack stack;
    stack.Clear();
    stack.Push(mode);
    FillRecord* f = scene.Solid(&ctx, colour, 1);
    ctx.AddObject(scene.Rect(x0, y0, x1, y1, f), f, nullptr, &stack);
    ctx.PaintBands();
    stack.FreeBuffers();
  }
  // Only adds the object; the caller paints after adding all of them, so several can share a
  // layer. The height of 4 raster units covers the whole target at factor 1 only.
  FillRecord* Draw(LaneColor colour, int x0, int x1, LayerStack* stack) {
    FillRecord* f = scene.Solid(&ctx, colour, 1);
    ctx.AddObject(scene.Rect(x0, 0, x1, 4, f), f, nullptr, stack);
    return f;
  }
  RasterContext ctx;
  std::unique_ptr<PixelSurface> surface;
  Scene scene;
};

TEST_F(Layers, MultiplyOverWhiteAndBlack) {
  for (uint32_t backdrop : {0xFFFFFFFFu, 0xFF000000u}) {
    Begin(backdrop);
    LayerStack stack;
    stack.Clear();
    stack.Push(kBlendMultiply);
    Draw(LaneColor::Make(40, 120, 200, 255), 0, 8, &stack);
    ctx.PaintBands();
    // LaneColor::Make takes blue, green, red, alpha, so 40, 120, 200 reads as 0xFFC87828. White
    // leaves the source as it is and black stays black.
    EXPECT_EQ(PixelAt(*surface, 3, 1), backdrop == 0xFFFFFFFFu ? 0xFFC87828u : 0xFF000000u);
    stack.FreeBuffers();
  }
}

TEST_F(Layers, AddOfTwoGreys) {
  Begin(0xFF808080u);
  LayerStack stack;
  stack.Clear();
  stack.Push(kBlendAdd);
  Draw(LaneColor::Make(128, 128, 128, 255), 0, 8, &stack);
  ctx.PaintBands();
  EXPECT_EQ(PixelAt(*surface, 0, 0), 0xFFFFFFFFu);
}

TEST_F(Layers, EraseInsideALayerClearsTheLayerWhereOpaque) {
  Begin(0x00000000u, true);
  // A "layer" object holding a red child and an erasing child over its left half.
  LayerStack layer;
  layer.Clear();
  layer.Push(kBlendLayer);
  // The layer is opened before its children are added. Each child's stack starts as a copy of the
  // layer's and then pushes its own mode on top.
  ctx.OpenLayer(&layer);
  LayerStack red = layer;
  red.Push(kBlendNormal);
  Draw(LaneColor::Make(0, 0, 255, 255), 0, 8, &red);
  LayerStack erase = layer;
  erase.Push(kBlendErase);
  Draw(LaneColor::Make(0, 0, 0, 255), 0, 4, &erase);
  ctx.PaintBands();
  EXPECT_EQ(PixelAt(*surface, 1, 1), 0u);
  EXPECT_EQ(PixelAt(*surface, 6, 1), 0xFFFF0000u);
}

TEST_F(Layers, EraseIsNotDrawnOnTargetsWithoutAlpha) {
  Begin(0xFF0000FFu, false);
  LayerStack erase;
  erase.Clear();
  erase.Push(kBlendErase);
  Draw(LaneColor::Make(0, 0, 0, 255), 0, 8, &erase);
  ctx.PaintBands();
  // An opaque erase would have brought this pixel to 0, so the unchanged blue shows that the
  // object was left out.
  EXPECT_EQ(PixelAt(*surface, 1, 1), 0xFF0000FFu);
}

TEST_F(Layers, LayerCompositesOverlappingChildrenTogetherFirst) {
  Begin(0xFFFFFFFFu);
  // A half-transparent layer transform over two overlapping opaque children:
  // the overlap looks like the top child, not a mix of both.
  LayerStack layer;
  layer.Clear();
  layer.Push(kBlendLayer);
  SColorTransform half = Transform(128, 0, 256, 0);
  layer.SetTransform(0, &half);
  ctx.OpenLayer(&layer);
  LayerStack a = layer, b = layer;
  // The plain copies hold the same transform pointer as the layer. It is cleared in both first, so
  // CopyFrom does not start from a pointer that belongs to the layer, and each stack can free its
  // own buffers below.
  a.transforms[0] = b.transforms[0] = nullptr;
  a.CopyFrom(layer);
  b.CopyFrom(layer);
  a.Push(kBlendNormal);
  b.Push(kBlendNormal);
  // The red child covers columns 0 to 5 and the blue one 2 to 7, so column 3 has both, 7 only blue
  // and 0 only red. Halving each child separately would leave about a quarter of red in column 3
  // and darken its green lane to about 64.
  Draw(LaneColor::Make(0, 0, 255, 255), 0, 6, &a);
  Draw(LaneColor::Make(255, 0, 0, 255), 2, 8, &b);
  ctx.PaintBands();
  // Blue (top child) at half alpha over white, in the overlap and alone.
  EXPECT_EQ(PixelAt(*surface, 3, 0), PixelAt(*surface, 7, 0));
  EXPECT_EQ(PixelAt(*surface, 7, 0), 0xFF8080FFu);  // 127 + 255 * 129 / 256
  EXPECT_EQ(PixelAt(*surface, 0, 0), 0xFFFF8080u);
  layer.FreeBuffers();
  a.FreeBuffers();
  b.FreeBuffers();
}

TEST_F(Layers, TwentyFiveNestedLayersKeepTwentyFour) {
  Begin(0xFFFFFFFFu);
  LayerStack stack;
  stack.Clear();
  int pushed = 0;
  // Push returns whether the level was taken, so the sum counts the accepted ones; the 25th is
  // refused and leaves the stack as it was.
  for (int i = 0; i < 25; ++i) pushed += stack.Push(kBlendLayer);
  EXPECT_EQ(pushed, 24);
  EXPECT_EQ(stack.count, 24);
  FillRecord* f = Draw(LaneColor::Make(0, 0, 255, 255), 0, 8, &stack);
  // A full stack gets no extra normal level.
  EXPECT_EQ(f->layers->count, 24);
  ctx.PaintBands();
  EXPECT_EQ(PixelAt(*surface, 1, 1), 0xFFFF0000u);
}

// A blended shape whose edge crosses a pixel row part-way: the row's pixels
// are blended with each one's own backdrop, not with that of the run's first
// pixel. Each pixel of a drawing over a backdrop ramp is compared with the
// same drawing over that pixel's backdrop alone.
TEST_F(Layers, PartlyCoveredRowBlendsWithEachPixelsOwnBackdrop) {
  auto draw = [&](const std::function<uint32_t(int)>& backdropAt) {
    // At factor 4 a pixel is 4 raster units high, so a top edge at 2 covers half of row 0, and 32
    // x 16 units reach the far corner of the 8 x 4 target.
    BeginOver(backdropAt, 4);
    // Whole columns, the top edge half-way down pixel row 0.
    DrawBlended(kBlendMultiply, LaneColor::Make(40, 120, 200, 255), 0, 2, 32, 16);
  };
  // Greys from 31 at column 0 to 31 * 8 = 248 at column 7; no byte overflows into the next, so
  // every column has its own backdrop.
  auto ramp = [](int x) { return 0xFF000000u | uint32_t(0x1F1F1F * (x + 1)); };
  draw(ramp);
  std::vector<uint32_t> row0, row1;
  // Both rows are saved now because each reference drawing below replaces the surface.
  for (int x = 0; x < 8; ++x) row0.push_back(PixelAt(*surface, x, 0)), row1.push_back(PixelAt(*surface, x, 1));
  for (int x = 0; x < 8; ++x) {
    draw([&](int) { return ramp(x); });
    EXPECT_EQ(row0[size_t(x)], PixelAt(*surface, x, 0)) << "pixel " << x << " of the partly covered row";
    EXPECT_EQ(row1[size_t(x)], PixelAt(*surface, x, 1)) << "pixel " << x << " of a covered row";
  }
}

TEST_F(Layers, BlendLayersAtFactorFourMatchFactorOneInsideShapes) {
  for (int factor : {1, 4}) {
    BeginOver([](int) { return 0xFF808080u; }, factor);
    DrawBlended(kBlendMultiply, LaneColor::Make(255, 128, 0, 255), 0, 0, 8 * factor, 4 * factor);
    // Multiply per lane over 128: blue 255 keeps 128 (0x80), green 128 * 128 / 255 gives 64 (0x40)
    // and red 0 gives 0. The rectangle grows with the factor, so the pixel is fully covered in
    // both runs.
    EXPECT_EQ(PixelAt(*surface, 3, 2), 0xFF004080u) << factor;
  }
}

}  // namespace
}  // namespace vxm
