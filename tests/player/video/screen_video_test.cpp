/*
 * Feeds ScreenVideoDecoder frames from the tools encoder, or frames assembled by hand, then paints
 * the result into a bitmap and compares pixels. Blocks are numbered from the bottom left, row by
 * row upwards, while image rows count from the top, so many expectations convert between the two.
 * The decoder keeps its picture between frames, which is why tests of inter frames first decode a
 * key frame on the same decoder, and tests of refusal use a new one.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "player/video/screen_video_decoder.h"
#include "render/pixels/bitmap_surface.h"
#include "tools/lib/screen_video_encoder.h"

namespace vxm {
namespace {

using tools::Bytes;
using tools::ScreenImage;

// A fixed seed makes each run identical. Noise barely compresses, which keeps key frames large and
// gives the size comparisons in the tests their meaning.
ScreenImage RandomImage(int w, int h, unsigned seed) {
  ScreenImage image(w, h);
  std::mt19937 random(seed);
  for (auto& b : image.pixels) b = uint8_t(random());
  return image;
}

// The decoder's picture painted into a 32-bit bitmap, as 0x00RRGGBB words
// with the alpha byte checked.
struct Painted {
  BitmapSurface bitmap;
  Painted(const ScreenVideoDecoder& decoder, int w, int h) {
    // This has to be EXPECT: the ASSERT macros contain a return with a value expression, which a
    // constructor doesn't allow.
    EXPECT_TRUE(bitmap.Init(kBitmapDepth32, w, h, nullptr, false));
    bitmap.Lock();
    // Filling with 0x77 exposes pixels that Paint never touches, since their alpha would then fail
    // the check for 255 in At.
    std::fill_n(bitmap.bits, size_t(bitmap.rowBytes) * h, uint8_t{0x77});
    decoder.Paint(&bitmap);
  }
  ~Painted() {
    bitmap.Unlock();
    bitmap.Free();
  }
  uint32_t At(int x, int y) const {
    // A pixel lies in memory as blue, green, red, alpha, so p[2] becomes the top colour byte.
    const uint8_t* p = bitmap.Row(y) + 4 * x;
    EXPECT_EQ(p[3], 255);
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
  // ASSERT_EQ leaves this function at the first wrong pixel, which avoids thousands of messages,
  // but the calling test goes on.
  void ExpectImage(const ScreenImage& image) const {
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) ASSERT_EQ(At(x, y), image.At(x, y)) << x << "," << y;
  }
};

// With 32-pixel blocks, 100 x 50 needs 4 columns and 2 bands. The remainders sit at the right and
// the top: 100 - 96 = 4 wide and 50 - 32 = 18 high.
TEST(ScreenVideo, GridCoversTheImageFromTheBottomBandUp) {
  ScreenVideoDecoder decoder;
  tools::ScreenVideoEncoder encoder(1, 32, 32);
  const ScreenImage image = RandomImage(100, 50, 1);
  ASSERT_TRUE(decoder.DecodeFrame(encoder.Encode(image, true).data(), 0) == false);
  const Bytes frame = encoder.Encode(image, true);
  ASSERT_TRUE(decoder.DecodeFrame(frame.data(), frame.size()));
  const ScreenVideoBlockStore& s = decoder.store();
  EXPECT_EQ(s.blocksAcross, 4);
  EXPECT_EQ(s.blocksDown, 2);
  EXPECT_EQ(s.grid[3]->width, 4);       // last column
  EXPECT_EQ(s.grid[0]->height, 32);     // bottom band
  EXPECT_EQ(s.grid[4]->height, 18);     // top band
  // Block 5 is second in the upper band: skip 32 full rows of 100 pixels, then 32 pixels, at three
  // bytes each, which makes 9696.
  EXPECT_EQ(s.grid[5]->offset, (32 * 100 * 1 + 32 * 1) * 3);
  EXPECT_EQ(s.grid[5]->rowBytes, 300);
  Painted(decoder, 100, 50).ExpectImage(image);
  EXPECT_EQ(ScreenVideoSharedSize(64, 64), 12800u);
  // The shared size is larger than one block of raw pixels: 16 x 16 x 3 is 768, against 1024 here.
  EXPECT_EQ(ScreenVideoSharedSize(16, 16), 1024u);
  EXPECT_EQ(ScreenVideoSharedSize(256, 256), 204496u);
}

TEST(ScreenVideo, InterFramesReplaceOnlyTheBlocksTheyCarry) {
  for (int version : {1, 2}) {
    ScreenVideoDecoder decoder;
    tools::ScreenVideoEncoder encoder(version, 16, 16);
    ScreenImage image = RandomImage(40, 37, 2);
    Bytes frame = encoder.Encode(image, true);
    const size_t keySize = frame.size();
    ASSERT_TRUE(decoder.DecodeFrame(frame.data(), frame.size()));
    // Only one block changes. Columns 20 to 29 fall in block column 1, and row 3 is 33 rows above
    // the bottom, in band 2, so this is block 2 * 3 + 1 = 7 of the nine.
    for (int x = 20; x < 30; ++x) image.Set(x, 3, 0x123456);
    frame = encoder.Encode(image, false);
    ASSERT_LT(frame.size(), keySize / 4);  // one block of nine
    ASSERT_TRUE(decoder.DecodeFrame(frame.data(), frame.size()));
    Painted(decoder, 40, 37).ExpectImage(image);
    // A frame whose entries are all empty keeps the picture.
    frame = encoder.Encode(image, false);
    ASSERT_TRUE(decoder.DecodeFrame(frame.data(), frame.size()));
    Painted(decoder, 40, 37).ExpectImage(image);
    EXPECT_EQ(decoder.CodecId(0), 3);
    EXPECT_EQ(decoder.CodecId(1), 6);
    EXPECT_EQ(decoder.CodecId(2), -1);
    // Five bytes are the least that IsKeyFrame accepts: the same key frame passes with 5 and fails
    // with 4.
    EXPECT_TRUE(decoder.IsKeyFrame(nullptr, encoder.Encode(image, true).data(), 5));
    EXPECT_FALSE(decoder.IsKeyFrame(nullptr, frame.data(), frame.size()));
    EXPECT_FALSE(decoder.IsKeyFrame(nullptr, encoder.Encode(image, true).data(), 4));
  }
}

// Empty entries normally keep a block's old picture. After a change of image size there is no old
// picture to keep, so the blocks left empty must be black even where the first image had pixels.
TEST(ScreenVideo, NewImageSizeRebuildsTheGridAndLosesOldBlocks) {
  ScreenVideoDecoder decoder;
  const ScreenImage first = RandomImage(32, 32, 3);
  Bytes frame = tools::ScreenVideoEncoder(1, 16, 16).Encode(first, true);
  ASSERT_TRUE(decoder.DecodeFrame(frame.data(), frame.size()));
  // 48 x 32 with only the bottom-left block sent: the others are black.
  ScreenImage second = RandomImage(48, 32, 4);
  // This is an inter frame, and 48 x 32 in blocks of 16 gives 3 x 2, hence the six entries below.
  // Entry 0 is the bottom-left block, covering image rows 16 to 31.
  frame = tools::ScreenFrameHeader(2, 3, 48, 32, 16, 16);
  for (int i = 0; i < 6; ++i)
    tools::AppendBlockEntry(&frame, i == 0 ? tools::Deflate(tools::ScreenBlockPixels(second, 16, 16, 0, 0)) : Bytes{});
  ASSERT_TRUE(decoder.DecodeFrame(frame.data(), frame.size()));
  Painted p(decoder, 48, 32);
  EXPECT_EQ(p.At(0, 31), second.At(0, 31));
  EXPECT_EQ(p.At(15, 16), second.At(15, 16));
  EXPECT_EQ(p.At(16, 31), 0u);
  EXPECT_EQ(p.At(0, 0), 0u);
}

TEST(ScreenVideo, MalformedFramesAreRefused) {
  const ScreenImage image = RandomImage(32, 16, 5);
  const Bytes good = tools::ScreenVideoEncoder(1, 16, 16).Encode(image, true);
  struct Case {
    const char* name;
    Bytes frame;
  };
  std::vector<Case> cases;
  cases.push_back({"short", Bytes(good.begin(), good.begin() + 6)});
  Bytes typeZero = good;
  // The upper four bits hold the frame type and the lower four the codec, so 0x03 keeps codec 3
  // and clears the type.
  typeZero[0] = 0x03;
  cases.push_back({"frame type 0", typeZero});
  cases.push_back({"width 0", tools::ScreenFrameHeader(1, 3, 0, 16, 16, 16)});
  // Zero bytes bring the frame to 12 bytes, so it isn't just a second case of a frame that is too
  // short.
  cases.back().frame.resize(12, 0);
  cases.push_back({"over 2880", tools::ScreenFrameHeader(1, 3, 4000, 16, 16, 16)});
  cases.back().frame.resize(12, 0);
  cases.push_back({"cut entry", Bytes(good.begin(), good.end() - 1)});
  Bytes corrupt = good;
  // Flipping bits leaves every length as it was, so the entries are still found and only the
  // inflating can fail.
  corrupt[9] ^= 0x55;  // inside the first block's zlib data
  cases.push_back({"corrupt deflate", corrupt});
  Bytes wrongSize = tools::ScreenFrameHeader(1, 3, 32, 16, 16, 16);
  // This stream is valid but inflates to 765 bytes where the block needs 768, so a decoder that
  // checked just the zlib result would miss it.
  tools::AppendBlockEntry(&wrongSize, tools::Deflate(Bytes(16 * 16 * 3 - 3, 9)));
  tools::AppendBlockEntry(&wrongSize, tools::Deflate(Bytes(16 * 16 * 3, 9)));
  cases.push_back({"short block", wrongSize});
  for (const Case& c : cases) {
    // A new decoder for each case keeps one refused frame from influencing the next.
    ScreenVideoDecoder decoder;
    EXPECT_FALSE(decoder.DecodeFrame(c.frame.data(), c.frame.size())) << c.name;
  }
  ScreenVideoDecoder decoder;
  // Index 3 is the "over 2880" case, so adding a case before it means changing this index. The
  // null grid shows the size is rejected before any blocks are set up.
  EXPECT_FALSE(decoder.DecodeFrame(cases[3].frame.data(), cases[3].frame.size()));
  EXPECT_EQ(decoder.store().grid, nullptr);
  // Blocks decoded before a failure keep their new images.
  ASSERT_TRUE(decoder.DecodeFrame(good.data(), good.size()));
  ScreenImage changed = image;
  for (int x = 0; x < 32; ++x) changed.Set(x, 15, 0xABCDEF);
  // Block 0 is valid and block 1 is not. The call returns false, yet x = 3 shows the new colour
  // and x = 20 the old one: a failed frame is not rolled back.
  Bytes failing = tools::ScreenFrameHeader(2, 3, 32, 16, 16, 16);
  tools::AppendBlockEntry(&failing, tools::Deflate(tools::ScreenBlockPixels(changed, 16, 16, 0, 0)));
  tools::AppendBlockEntry(&failing, {0x78, 0x9C, 0xFF, 0xFF});
  EXPECT_FALSE(decoder.DecodeFrame(failing.data(), failing.size()));
  Painted p(decoder, 32, 16);
  EXPECT_EQ(p.At(3, 15), 0xABCDEFu);
  EXPECT_EQ(p.At(20, 15), image.At(20, 15));
}

// Builds a codec 6 key frame with 16 x 16 blocks: header, flags byte, optional palette, then the
// block entries. Bit 0 of the flags adds the palette with its length in two bytes, high byte
// first. If the bit is set and no palette is given, a length of 0 is written.
Bytes Version2Frame(int width, int height, uint8_t flags, const std::vector<Bytes>& blocks,
                    const Bytes& palette = {}) {
  Bytes frame = tools::ScreenFrameHeader(1, 6, width, height, 16, 16);
  frame.push_back(flags);
  if (flags & 1) {
    frame.push_back(uint8_t(palette.size() >> 8));
    frame.push_back(uint8_t(palette.size()));
    frame.insert(frame.end(), palette.begin(), palette.end());
  }
  for (const Bytes& b : blocks) tools::AppendBlockEntry(&frame, b);
  return frame;
}

TEST(ScreenVideo, Version2ColourCodesUseThePaletteAndFifteenBitColours) {
  ScreenVideoDecoder decoder;
  // A 2 x 1 image: palette entry 5 (white), then 15-bit 0x03E0 (green).
  const Bytes codes{0x05, 0x83, 0xE0};
  Bytes frame = Version2Frame(2, 1, 0, {tools::ScreenBlockV2(0x10, tools::Deflate(codes))});
  ASSERT_TRUE(decoder.DecodeFrame(frame.data(), frame.size()));
  {
    Painted p(decoder, 2, 1);
    EXPECT_EQ(p.At(0, 0), 0xFFFFFFu);
    // A set top bit marks a two-byte colour: 0x83E0 without that bit is 0x03E0, with all five
    // green bits set. Shifting 31 left by 3 gives 0xF8, so the low bits stay zero and full green
    // is not 0xFF.
    EXPECT_EQ(p.At(1, 0), 0x00F800u);
  }
  // Frame palettes of exactly 384 bytes replace the palette; others do not.
  Bytes palette(384, 0);
  palette[15] = 0x12, palette[16] = 0x34, palette[17] = 0x56;  // entry 5
  const Bytes index5{0x05, 0x05};
  // Entry 5 is intact at all three lengths, so only the length decides. 384 is 128 entries of
  // three bytes, and it comes last so that its palette can't colour the cases that expect white.
  for (size_t bytes : {383u, 385u, 384u}) {
    Bytes p = palette;
    p.resize(bytes, 0);
    frame = Version2Frame(2, 1, 1, {tools::ScreenBlockV2(0x10, tools::Deflate(index5))}, tools::Deflate(p));
    ASSERT_TRUE(decoder.DecodeFrame(frame.data(), frame.size()));
    Painted painted(decoder, 2, 1);
    EXPECT_EQ(painted.At(0, 0), bytes == 384 ? 0x123456u : 0xFFFFFFu) << bytes;
  }
  // A palette length of 0 or past the frame skips just the two length bytes.
  frame = Version2Frame(2, 1, 1, {tools::ScreenBlockV2(0x10, tools::Deflate(Bytes{0x05, 0x00}))});
  ASSERT_TRUE(decoder.DecodeFrame(frame.data(), frame.size()));
  // Code 0x00 gives black here only if the block entry is read from the right position, just after
  // the two length bytes.
  EXPECT_EQ(Painted(decoder, 2, 1).At(1, 0), 0u);
  EXPECT_EQ(ScreenVideoDefaultColour(5), 0xFFFFFFu);
  EXPECT_EQ(ScreenVideoDefaultColour(127), 0xEEEEEEu);
}

TEST(ScreenVideo, Version2PrimedBlocksReferToTheSavedImage) {
  ScreenVideoDecoder decoder;
  tools::ScreenVideoEncoder encoder(2, 32, 32, true);
  ScreenImage image = RandomImage(64, 40, 6);
  Bytes frame = encoder.Encode(image, true);
  ASSERT_TRUE(decoder.DecodeFrame(frame.data(), frame.size()));
  for (int step = 0; step < 3; ++step) {
    // Rows 10 to 12 are 29 to 27 rows above the bottom, all in the lower band of 32. The changes
    // add up over the steps, so each comparison also covers the earlier ones.
    for (int x = 0; x < 64; x += 3) image.Set(x, 10 + step, 0x010203 * uint32_t(step + 1));
    const Bytes primed = encoder.Encode(image, false);
    // Primed data is short: most of each block is a reference back.
    ASSERT_LT(primed.size(), frame.size() / 4);
    ASSERT_TRUE(decoder.DecodeFrame(primed.data(), primed.size()));
    Painted(decoder, 64, 40).ExpectImage(image);
  }
  // A primed block without a saved image fails.
  ScreenVideoDecoder fresh;
  const Bytes raw = tools::RawDeflate(Bytes(16 * 16 * 3, 1), Bytes(100, 1));
  frame = Version2Frame(16, 16, 0, {tools::ScreenBlockV2(0x01, raw)});
  // The frame is marked as a key frame and is still refused, since a primed block needs an image
  // this decoder has never saved.
  EXPECT_FALSE(fresh.DecodeFrame(frame.data(), frame.size()));
}

TEST(ScreenVideo, Version2BandsReplaceRowsOfTheSavedImage) {
  ScreenVideoDecoder decoder;
  const ScreenImage image = RandomImage(16, 16, 7);
  Bytes frame = tools::ScreenVideoEncoder(2, 16, 16).Encode(image, true);
  ASSERT_TRUE(decoder.DecodeFrame(frame.data(), frame.size()));
  // Block rows 2..4 (from the bottom) are replaced by new ones.
  const Bytes band(3 * 16 * 3, 0x40);
  // The last two arguments are the band's first row and its row count, so the data holds 3 rows of
  // 16 pixels. Rows outside the band come from the saved image, even though this is a key frame.
  frame = Version2Frame(16, 16, 0, {tools::ScreenBlockV2(0x04, tools::Deflate(band), 2, 3)});
  ASSERT_TRUE(decoder.DecodeFrame(frame.data(), frame.size()));
  {
    Painted p(decoder, 16, 16);
    for (int y = 0; y < 16; ++y) {
      // Block rows count from the bottom, so the band of rows 2 to 4 appears at y = 13 down to y =
      // 11.
      const int blockRow = 15 - y;
      const bool inBand = blockRow >= 2 && blockRow < 5;
      EXPECT_EQ(p.At(7, y), inBand ? 0x404040u : image.At(7, y)) << y;
    }
  }
  // A band with a bad stream is black; a band past the block fails.
  frame = Version2Frame(16, 16, 0, {tools::ScreenBlockV2(0x04, Bytes{0x78, 0x9C, 0x07, 0x00}, 1, 2)});
  // Unlike the damaged whole blocks of version 1, a damaged band doesn't fail the frame. Rows 1
  // and 2, at y = 14 and 13, turn black and the rows around them stay.
  ASSERT_TRUE(decoder.DecodeFrame(frame.data(), frame.size()));
  {
    Painted p(decoder, 16, 16);
    EXPECT_EQ(p.At(0, 14), 0u);
    EXPECT_EQ(p.At(0, 13), 0u);
    EXPECT_EQ(p.At(0, 15), image.At(0, 15));
    EXPECT_EQ(p.At(0, 0), image.At(0, 0));
  }
  // Rows 14 to 16 would need 17 rows in a block of 16, so the range itself is refused although the
  // stream is valid.
  frame = Version2Frame(16, 16, 0, {tools::ScreenBlockV2(0x04, tools::Deflate(band), 14, 3)});
  EXPECT_FALSE(decoder.DecodeFrame(frame.data(), frame.size()));
}

TEST(ScreenVideo, Version2SecondBlockSetFollowsTheFirst) {
  ScreenVideoDecoder decoder;
  const ScreenImage a = RandomImage(16, 16, 8), b = RandomImage(16, 16, 9);
  Bytes frame = tools::ScreenFrameHeader(1, 6, 16, 16, 16, 16);
  // Flag value 2 announces a second set of blocks after the first. The image has a single block,
  // so entry a is the whole first set and entry b the second, which must win.
  frame.push_back(2);
  tools::AppendBlockEntry(&frame, tools::ScreenBlockV2(0, tools::Deflate(tools::ScreenBlockPixels(a, 16, 16, 0, 0))));
  tools::AppendBlockEntry(&frame, tools::ScreenBlockV2(0, tools::Deflate(tools::ScreenBlockPixels(b, 16, 16, 0, 0))));
  ASSERT_TRUE(decoder.DecodeFrame(frame.data(), frame.size()));
  Painted(decoder, 16, 16).ExpectImage(b);
}

}  // namespace
}  // namespace vxm
