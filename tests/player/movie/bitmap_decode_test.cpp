/*
 * Builds small movies in memory whose tags carry bitmaps, loads them and checks the pixels the
 * player decodes. Tests encode their images, hand the tags to Define and ask the returned Sprite
 * for a surface with FindBitmap, which is where decoding is expected to happen. The Pixel helpers
 * then read the surface's buffer directly, so row layout, channel order and alpha are pinned down
 * along with the colours. A null surface means that the id names no bitmap; a surface without
 * pixels means that the bitmap is defined but its data gave no image.
 */
#include <cstring>

#include "core/memory/mem_alloc.h"
#include "player/movie/character.h"
#include "render/image/jpeg_decoder.h"
#include "render/pixels/bitmap_surface.h"
#include "tests/render/image_writers.h"
#include "tests/player/timeline/timeline_fixture.h"
#include "tools/lib/media_tags.h"

namespace vxm::test {
namespace {

using tools::LosslessBitmap;
using tools::Rgba;

class BitmapDecodeTest : public TimelineTest {
 protected:
  // A movie whose first frame defines the tags; the bitmaps are not decoded yet.
  Sprite* Define(const std::vector<tools::EncodedTag>& tags) {
    MovieBuilder b(8);
    for (const auto& t : tags) b.tags().Tag(t);
    b.tags().FrameEnd();
    return Start(b.Build(), nextLevel_++);  // one level per movie: tables of cases load several
  }
  int nextLevel_ = 0;
  // Rows start rowBytes apart, which padding can make more than width times pixel size, so (1, 1)
  // lies at rowBytes + 4. The copy gives the value in the machine's own byte order, so expected
  // colours can be written as 0xAARRGGBB. Nothing checks x, y or ownedBits: call it only after
  // HasPixels holds, with a point inside the surface.
  static uint32_t Pixel32(const BitmapSurface* s, int x, int y) {
    uint32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(s->ownedBits) + y * s->rowBytes + 4 * x, 4);
    return v;
  }
  static uint16_t Pixel16(const BitmapSurface* s, int x, int y) {
    uint16_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(s->ownedBits) + y * s->rowBytes + 2 * x, 2);
    return v;
  }
  // For a surface with a palette this is the index of the entry, not a colour.
  static uint8_t Pixel8(const BitmapSurface* s, int x, int y) {
    return static_cast<const uint8_t*>(s->ownedBits)[y * s->rowBytes + x];
  }
  // A solid colour image of the given size as a JPEG.
  static imgtest::Bytes SolidJpeg(int w, int h, uint8_t r, uint8_t g, uint8_t b, bool abbreviated = false) {
    imgtest::JpegSpec spec;
    spec.width = w;
    spec.height = h;
    spec.quality = 100;
    // An abbreviated image leaves out its coding tables and can only be decoded together with
    // those from Tables.
    spec.abbreviated = abbreviated;
    for (int i = 0; i < w * h; ++i) spec.pixels.insert(spec.pixels.end(), {r, g, b});
    return imgtest::WriteJpeg(spec);
  }
  static imgtest::Bytes Tables() {
    imgtest::JpegSpec spec;
    // Must equal the quality in SolidJpeg: the quantisation tables depend on it, and an
    // abbreviated image decoded with tables of another quality would come out in wrong colours.
    spec.quality = 100;
    return imgtest::WriteJpegTables(spec);
  }
  static void ExpectNear(uint32_t pixel, uint32_t expected, int tolerance) {
    // Compares one 8-bit channel at a time, alpha included, so a difference in one cannot carry
    // into the next. With tolerance 3, 0xFF00C500 passes for 0xFF00C800 and 0xFF00C400 does not.
    for (int shift = 0; shift < 32; shift += 8) {
      int a = (pixel >> shift) & 0xFF, b = (expected >> shift) & 0xFF;
      EXPECT_LE(std::abs(a - b), tolerance) << std::hex << pixel << " vs " << expected;
    }
  }
};

TEST_F(BitmapDecodeTest, LosslessFormatsGiveNativePixels) {
  // 2 x 2 of each format; rows as stored (8-bit and 15-bit padded to 4 bytes).
  LosslessBitmap palette;
  palette.id = 1;
  palette.format = 3;
  palette.width = 2;
  palette.height = 2;
  palette.palette = {Rgba{255, 0, 0, 255}, Rgba{0, 0, 255, 255}};
  // Two indices and two padding bytes per row: row 0 is 0, 1 and row 1 is 1, 0. A reader that
  // skipped no padding would find 0 instead of 1 at (0, 1).
  palette.rows = {0, 1, 0, 0, 1, 0, 0, 0};
  LosslessBitmap rgb15;
  rgb15.id = 2;
  rgb15.format = 4;
  rgb15.width = 2;
  rgb15.height = 2;
  // Two 16-bit pixels fill a row's 4 bytes exactly. The bytes 0x7C, 0x00 must become the native
  // value 0x7C00, which takes a swap on a little-endian machine.
  rgb15.rows = {0x7C, 0x00, 0x03, 0xE0, 0x00, 0x1F, 0x7F, 0xFF};  // big-endian 555
  LosslessBitmap argb;
  argb.code = 36;
  argb.id = 3;
  argb.format = 5;
  argb.width = 2;
  argb.height = 2;
  // Stored as alpha, red, green, blue, so 0x80, 0x40, 0x20, 0x10 reads as 0x80402010. No colour
  // here exceeds its alpha, as premultiplied pixels require.
  argb.rows = {0x80, 0x40, 0x20, 0x10, 0xFF, 1, 2, 3, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  Sprite* m = Define({EncodeLosslessBitmap(palette), EncodeLosslessBitmap(rgb15), EncodeLosslessBitmap(argb)});

  BitmapSurface* s = m->FindBitmap(1);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->HasPixels());
  EXPECT_EQ(s->depthCode, kBitmapDepth8);
  ASSERT_NE(s->palette, nullptr);
  EXPECT_EQ(s->palette->count, 2u);
  EXPECT_EQ(s->palette->entries[0], 0xFFFF0000u);
  EXPECT_EQ(s->palette->entries[1], 0xFF0000FFu);
  EXPECT_EQ(s->palette->entries[2], 0u);  // past the table: transparent black, not heap bytes
  EXPECT_EQ(Pixel8(s, 1, 0), 1);
  EXPECT_EQ(Pixel8(s, 0, 1), 1);
  EXPECT_EQ(s->hasAlpha, 0u);

  s = m->FindBitmap(2);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->HasPixels());
  EXPECT_EQ(s->depthCode, kBitmapDepth555);
  EXPECT_EQ(Pixel16(s, 0, 0), 0x7C00);
  EXPECT_EQ(Pixel16(s, 1, 0), 0x03E0);
  EXPECT_EQ(Pixel16(s, 0, 1), 0x001F);
  EXPECT_EQ(Pixel16(s, 1, 1), 0x7FFF);

  s = m->FindBitmap(3);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->HasPixels());
  EXPECT_EQ(s->depthCode, kBitmapDepth32);
  EXPECT_EQ(Pixel32(s, 0, 0), 0x80402010u);
  EXPECT_EQ(Pixel32(s, 1, 0), 0xFF010203u);
  EXPECT_EQ(s->hasAlpha, 1u);
}

TEST_F(BitmapDecodeTest, PaletteSizeByte255HoldsAFullTableWithAlpha) {
  // No id is set here or in the lossless bitmaps of the following tests; they are looked up under
  // the default, 1.
  LosslessBitmap bitmap;
  bitmap.code = 36;
  bitmap.format = 3;
  bitmap.width = 1;
  bitmap.height = 1;
  // Red equals alpha in each entry, which shows that colours are taken as already premultiplied:
  // entry 7 must stay 0x07070000, while multiplying again would give 7 * 7 / 255, a red of 0.
  for (int i = 0; i < 256; ++i) bitmap.palette.push_back(Rgba{uint8_t(i), 0, 0, uint8_t(i)});
  bitmap.rows = {255, 0, 0, 0};
  Sprite* m = Define({EncodeLosslessBitmap(bitmap)});
  BitmapSurface* s = m->FindBitmap(1);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->HasPixels());
  EXPECT_EQ(s->palette->count, 256u);
  EXPECT_EQ(s->palette->entries[255], 0xFFFF0000u);
  EXPECT_EQ(s->palette->entries[7], 0x07070000u);
  EXPECT_EQ(Pixel8(s, 0, 0), 255);
}

TEST_F(BitmapDecodeTest, RowsMissingFromTheStreamReadAsZero) {
  // Four rows announced, one given; the rest must not show old heap bytes.
  void* dirt = MemAlloc(64);
  // 64 bytes is also the size of the 4 x 4 surface at 4 bytes a pixel, so the allocator may well
  // hand this dirty block out again for it.
  std::memset(dirt, 0xAB, 64);
  MemFree(dirt);
  LosslessBitmap bitmap;
  bitmap.format = 5;
  bitmap.width = 4;
  bitmap.height = 4;
  bitmap.rows.assign(16, 0xFF);
  Sprite* m = Define({EncodeLosslessBitmap(bitmap)});
  BitmapSurface* s = m->FindBitmap(1);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->HasPixels());
  EXPECT_EQ(Pixel32(s, 3, 0), 0xFFFFFFFFu);
  for (int y = 1; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel32(s, x, y), 0u) << x << "," << y;
  }
}

TEST_F(BitmapDecodeTest, RefusedLosslessDataLeaveTheBitmapEmpty) {
  struct Case {
    const char* what;
    uint8_t format;
    uint16_t width, height;
    tools::ZlibDamage damage;
  };
  const Case cases[] = {
      {"wider than 2880", 5, 2881, 1, tools::ZlibDamage::kNone},
      {"taller than 2880", 5, 1, 2881, tools::ZlibDamage::kNone},
      {"zero width", 5, 0, 4, tools::ZlibDamage::kNone},
      {"unknown format", 6, 2, 2, tools::ZlibDamage::kNone},
  };
  for (const Case& c : cases) {
    LosslessBitmap bitmap;
    bitmap.format = c.format;
    bitmap.width = c.width;
    bitmap.height = c.height;
    // Too little data for a 2881-pixel row, but that is not what refuses it: missing rows alone
    // would leave zero pixels in a surface that still has them. The size or the format decides.
    bitmap.rows.assign(16, 0x11);
    bitmap.damage = c.damage;
    Sprite* m = Define({EncodeLosslessBitmap(bitmap)});
    BitmapSurface* s = m->FindBitmap(1);
    ASSERT_NE(s, nullptr) << c.what;
    EXPECT_FALSE(s->HasPixels()) << c.what;
  }
  // 2880 itself is allowed.
  LosslessBitmap edge;
  edge.format = 5;
  edge.width = 2880;
  edge.height = 1;
  edge.rows.assign(4 * 2880, 0x22);
  Sprite* m = Define({EncodeLosslessBitmap(edge)});
  EXPECT_TRUE(m->FindBitmap(1)->HasPixels());
}

TEST_F(BitmapDecodeTest, ABadZlibHeaderLeavesZeroRows) {
  LosslessBitmap bitmap;
  bitmap.format = 5;
  bitmap.width = 2;
  bitmap.height = 2;
  bitmap.rows.assign(16, 0x33);
  // Size and format are valid, so unlike the refused cases the surface gets its pixels. Nothing
  // can be inflated into them, and they must read as zero rather than as 0x33 or leftovers.
  bitmap.damage = tools::ZlibDamage::kBadHeader;
  Sprite* m = Define({EncodeLosslessBitmap(bitmap)});
  BitmapSurface* s = m->FindBitmap(1);
  ASSERT_TRUE(s->HasPixels());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Pixel32(s, i % 2, i / 2), 0u);
}

TEST_F(BitmapDecodeTest, SelfContainedImagesAreDetectedByTheirSignature) {
  imgtest::PngSpec png;
  png.width = 2;
  png.height = 1;
  png.colourType = 6;
  png.samples = {255, 0, 0, 255, 0, 255, 0, 255};
  imgtest::GifSpec gif;
  gif.screenWidth = 1;
  gif.screenHeight = 1;
  // Entry 0 is blue and the single pixel uses index 0, hence 0xFF0000FF below. The three images
  // share tag code 21, so only their content tells the formats apart.
  gif.globalTable = {0, 0, 255, 0, 0, 0};
  gif.indices = {0};
  Sprite* m = Define({tools::EncodeJpegBitmap(21, 1, imgtest::WritePng(png)),
                      tools::EncodeJpegBitmap(21, 2, imgtest::WriteGif(gif)),
                      tools::EncodeJpegBitmap(21, 3, SolidJpeg(16, 8, 0, 200, 0))});
  BitmapSurface* s = m->FindBitmap(1);
  ASSERT_TRUE(s->HasPixels());
  EXPECT_EQ(s->width, 2);
  EXPECT_EQ(Pixel32(s, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(Pixel32(s, 1, 0), 0xFF00FF00u);
  s = m->FindBitmap(2);
  ASSERT_TRUE(s->HasPixels());
  EXPECT_EQ(Pixel32(s, 0, 0), 0xFF0000FFu);
  s = m->FindBitmap(3);
  ASSERT_TRUE(s->HasPixels());
  EXPECT_EQ(s->width, 16);
  EXPECT_EQ(s->height, 8);
  // JPEG is lossy even at quality 100, so green 200 (0xC8) is compared with a tolerance, unlike
  // the PNG and GIF pixels.
  ExpectNear(Pixel32(s, 5, 5), 0xFF00C800u, 3);
}

TEST_F(BitmapDecodeTest, SharedTablesDecodeJpegBitmapsAndOnlyTheFirstGoodTablesCount) {
  imgtest::Bytes garbage = {0x12, 0x34, 0x56};
  struct Case {
    const char* what;
    std::vector<imgtest::Bytes> tables;
    // Expected both for the bitmaps and for the movie's jpegTables, which must stay null when no
    // readable table tag came.
    bool decodes;
  };
  const Case cases[] = {
      {"no tables", {}, false},
      {"one table tag", {Tables()}, true},
      {"a second tag is ignored", {Tables(), garbage}, true},
      {"unreadable tables are not kept", {garbage, Tables()}, true},
      {"only unreadable tables", {garbage}, false},
  };
  for (const Case& c : cases) {
    std::vector<tools::EncodedTag> tags;
    for (const auto& t : c.tables) tags.push_back(tools::EncodeJpegTables(t));
    tags.push_back(tools::EncodeJpegBitmap(6, 1, SolidJpeg(8, 8, 0, 0, 255, true)));
    tags.push_back(tools::EncodeJpegBitmap(6, 2, SolidJpeg(8, 8, 255, 255, 0, true)));
    Sprite* m = Define(tags);
    EXPECT_EQ(m->jpegTables != nullptr, c.decodes) << c.what;
    BitmapSurface* s = m->FindBitmap(1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->HasPixels(), c.decodes) << c.what;
    // Without pixels there is nothing for Pixel32 to read.
    if (!c.decodes) continue;
    ExpectNear(Pixel32(s, 3, 3), 0xFF0000FFu, 3);
    // The same tables serve the next image.
    s = m->FindBitmap(2);
    ASSERT_TRUE(s->HasPixels()) << c.what;
    ExpectNear(Pixel32(s, 3, 3), 0xFFFFFF00u, 3);
  }
}

TEST_F(BitmapDecodeTest, AlphaPlaneLimitsTheChannels) {
  const int w = 8, h = 8;
  struct Case {
    uint8_t alpha;
    uint32_t expected;
  };
  // Colours are cut down to the alpha, not multiplied by it: with alpha 128, 200 becomes 128
  // (0x80), where multiplying would give about 100. With alpha 255 the 200 (0xC8) stays.
  const Case cases[] = {{0, 0x00000000u}, {128, 0x80808000u}, {255, 0xFFC8C800u}};
  for (const Case& c : cases) {
    tools::Bytes plane(w * h, c.alpha);
    Sprite* m = Define({tools::EncodeJpegBitmapWithAlpha(1, SolidJpeg(w, h, 200, 200, 0), plane)});
    BitmapSurface* s = m->FindBitmap(1);
    ASSERT_TRUE(s->HasPixels());
    EXPECT_EQ(s->hasAlpha, 1u);
    ExpectNear(Pixel32(s, 4, 4), c.expected, 3);
    if (c.alpha == 0) {
      // ExpectNear would let values up to 3 through; fully transparent pixels must be exactly
      // zero, over the whole image.
      for (int i = 0; i < w * h; ++i) EXPECT_EQ(Pixel32(s, i % w, i / w), 0u);
    }
  }
}

TEST_F(BitmapDecodeTest, BrokenJpegStaysEmptyAndDecodedPixelsAreKept) {
  imgtest::Bytes cut = SolidJpeg(8, 8, 10, 20, 30);
  cut.resize(cut.size() / 3);
  Sprite* m = Define({tools::EncodeJpegBitmap(21, 1, cut), tools::EncodeJpegBitmap(21, 2, {0xFF, 0xD8, 0x00}),
                      tools::EncodeJpegBitmap(21, 3, SolidJpeg(8, 8, 10, 20, 30))});
  EXPECT_FALSE(m->FindBitmap(2)->HasPixels());
  BitmapSurface* s = m->FindBitmap(3);
  ASSERT_TRUE(s->HasPixels());
  void* bits = s->ownedBits;
  // The same buffer on a second lookup shows that the pixels were kept; decoding again could also
  // leave earlier holders of the pointer with freed memory.
  EXPECT_EQ(m->FindBitmap(3)->ownedBits, bits);  // decoded once
  EXPECT_EQ(m->FindBitmap(9), nullptr);
  // A cut JPEG either decodes what it has or stays empty; nothing is read past its data.
  BitmapSurface* partial = m->FindBitmap(1);
  ASSERT_NE(partial, nullptr);
  if (partial->HasPixels()) {
    EXPECT_EQ(partial->width, 8);
  }
}

TEST_F(BitmapDecodeTest, OversizedJpegIsRefusedBeforeDecoding) {
  // One pixel over the 2880 limit that lossless bitmaps have too; the height is harmless, so the
  // width alone must refuse it.
  Sprite* m = Define({tools::EncodeJpegBitmap(21, 1, SolidJpeg(2881, 8, 1, 2, 3))});
  EXPECT_FALSE(m->FindBitmap(1)->HasPixels());
}

TEST_F(BitmapDecodeTest, NonBitmapIdsGiveNothing) {
  Sprite* m = Define({Shape(4)});
  // The id is taken, but by a shape, so the answer is null and not an empty surface.
  EXPECT_EQ(m->FindBitmap(4), nullptr);
}

}  // namespace
}  // namespace vxm::test
