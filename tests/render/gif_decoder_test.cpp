/*
 * Checks GifDecoder against giflib and against colours worked out from the tables. Most tests
 * describe a picture in a GifSpec, often from RandomGif, turn it into file bytes with WriteGif,
 * and run DecodeGif, which gathers the outcome of both decoder steps in a GifResult.
 * ReferenceDecode builds the expected screen from the same bytes. Error tests edit the written
 * bytes at computed offsets, so they depend on the writer's block layout. Seeds are fixed, which
 * makes each picture repeatable.
 */
#include "render/image/gif_decoder.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "tests/render/gif_memory_reader.h"
#include "tests/render/image_writers.h"
#include "tests/render/surface_pixels.h"

namespace vxm {
namespace {

using imgtest::Bytes;
using imgtest::GifSpec;
using imgtest::OwnedSurface;

// Filled in even when decoding fails, so tests can look at pixels and storage left behind by a
// failed decode.
struct GifResult {
  bool header = false;
  bool decoded = false;
  std::vector<uint32_t> pixels;
  uint32_t hasAlpha = 0;
  bool hasStorage = false;
};

GifResult DecodeGif(const Bytes& file) {
  OwnedSurface target;
  GifDecoder decoder(file.data(), static_cast<uint32_t>(file.size()), target.get());
  GifResult r;
  r.header = decoder.ReadHeader();
  // Decode runs only after ReadHeader has succeeded; otherwise decoded stays false.
  if (r.header) r.decoded = decoder.Decode();
  r.hasStorage = target->ownedBits != nullptr;
  r.pixels = imgtest::Pixels(target.surface);
  r.hasAlpha = target->hasAlpha;
  return r;
}

// giflib's decoding of the first image, composed onto the logical screen the
// way the player shows it (background from the table in use, or 0 when the
// background index is the transparent one; transparent pixels 0).
bool ReferenceDecode(const Bytes& file, std::vector<uint32_t>* out) {
  imgtest::GifMemoryReader reader{&file, 0};
  int error = 0;
  GifFileType* gif = imgtest::OpenGifInMemory(&reader, &error);
  if (gif == nullptr) return false;
  // DGifSlurp reads every frame up to the trailer, so the reference needs the whole file to be
  // sound, while only the first image is used.
  bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount >= 1;
  if (ok) {
    const SavedImage& image = gif->SavedImages[0];
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    // -1 matches no index, so without a graphic control block every pixel stays opaque.
    int transparent = -1;
    GraphicsControlBlock gcb;
    if (DGifSavedExtensionToGCB(gif, 0, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
    auto colour = [&](int index) -> uint32_t {
      if (index == transparent) return 0;
      // An index past the table becomes opaque black here. GifDecoder masks such indices instead,
      // so this reference fits only pictures whose indices stay inside the table.
      if (map == nullptr || index >= map->ColorCount) return 0xFF000000u;
      const GifColorType& c = map->Colors[index];
      return 0xFF000000u | uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
    };
    const int sw = gif->SWidth, sh = gif->SHeight;
    out->assign(size_t(sw) * sh, colour(gif->SBackGroundColor));
    const GifImageDesc& d = image.ImageDesc;
    for (int y = 0; y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        int px = d.Left + x, py = d.Top + y;
        // Only the right and bottom edges need a test, since a GIF's left and top positions are
        // unsigned. A transparent pixel overwrites the background with 0 rather than letting it
        // show through.
        if (px < sw && py < sh) {
          (*out)[size_t(py) * sw + px] = colour(image.RasterBits[size_t(y) * d.Width + x]);
        }
      }
    }
  }
  DGifCloseFile(gif, &error);
  return ok;
}

Bytes RandomTable(size_t entries, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes t(entries * 3);
  for (auto& b : t) b = uint8_t(rng());
  return t;
}

// The image covers the whole screen and the global table has one colour for each index the code
// size allows, such as 16 for a code size of 4. The same arguments always give the same picture.
GifSpec RandomGif(int w, int h, int minCodeSize, uint32_t seed) {
  GifSpec s;
  s.screenWidth = uint16_t(w);
  s.screenHeight = uint16_t(h);
  s.width = uint16_t(w);
  s.height = uint16_t(h);
  s.minCodeSize = minCodeSize;
  size_t colours = size_t(1) << std::max(1, minCodeSize);
  s.globalTable = RandomTable(colours, seed);
  std::mt19937 rng(seed * 31 + 7);
  s.indices.resize(size_t(w) * h);
  // Runs of repeated colours give long LZW strings; noise gives short ones.
  for (size_t i = 0; i < s.indices.size(); ++i) {
    // About three pixels in four repeat the one before. The first has no predecessor, so it must
    // draw a colour.
    s.indices[i] = (rng() % 4 == 0 || i == 0) ? uint8_t(rng() % colours) : s.indices[i - 1];
  }
  return s;
}

// With one-byte blocks and a code size of 8, codes are at least 9 bits long, so each of them
// crosses a block boundary.
TEST(GifDecoder, MatchesGiflibAcrossCodeSizesBlockSizesAndLayouts) {
  uint32_t seed = 1;
  for (int minCode : {2, 3, 5, 8}) {
    for (int blockSize : {1, 2, 3, 7, 255}) {
      for (bool interlaced : {false, true}) {
        GifSpec s = RandomGif(37, 29, minCode, seed++);
        s.blockSize = blockSize;
        s.interlaced = interlaced;
        Bytes file = imgtest::WriteGif(s);
        std::vector<uint32_t> want;
        ASSERT_TRUE(ReferenceDecode(file, &want));
        GifResult got = DecodeGif(file);
        SCOPED_TRACE("code size " + std::to_string(minCode) + " blocks " +
                     std::to_string(blockSize) + (interlaced ? " interlaced" : ""));
        ASSERT_TRUE(got.decoded);
        EXPECT_EQ(got.pixels, want);
        EXPECT_EQ(got.hasAlpha, 0u);
      }
    }
  }
}

TEST(GifDecoder, LargeImagesFillTheTableAndClearMatchGiflib) {
  // Enough pixels that the 4096-entry table fills and is cleared many times.
  GifSpec s = RandomGif(300, 200, 8, 99);
  // Noise replaces the runs so that nearly every code adds an entry: 60000 pixels against some
  // 3800 free entries fill the table about 15 times.
  std::mt19937 rng(5);
  for (auto& v : s.indices) v = uint8_t(rng() % 256);
  Bytes file = imgtest::WriteGif(s);
  std::vector<uint32_t> want;
  ASSERT_TRUE(ReferenceDecode(file, &want));
  EXPECT_EQ(DecodeGif(file).pixels, want);
}

// The image spans columns 14 to 22 of a 20-column screen, so its last three columns are cut off.
// Crossing both transparent settings with both backgrounds includes the case where the background
// index is itself transparent.
TEST(GifDecoder, SmallImageOnLargerScreenWithLocalTableAndTransparency) {
  for (int transparent : {-1, 3}) {
    for (uint8_t background : {uint8_t(1), uint8_t(3)}) {
      GifSpec s = RandomGif(9, 6, 4, 17);
      s.screenWidth = 20;
      s.screenHeight = 15;
      s.left = 14;  // the image runs past the right edge
      s.top = 4;
      s.backgroundIndex = background;
      s.localTable = RandomTable(16, 23);
      s.transparentIndex = transparent;
      s.commentExtension = true;
      Bytes file = imgtest::WriteGif(s);
      std::vector<uint32_t> want;
      ASSERT_TRUE(ReferenceDecode(file, &want));
      GifResult got = DecodeGif(file);
      ASSERT_TRUE(got.decoded);
      EXPECT_EQ(got.pixels, want) << transparent << " " << int(background);
      EXPECT_EQ(got.hasAlpha, transparent >= 0 ? 1u : 0u);
      // The background comes from the local table, the one in use.
      const uint8_t* e = &s.localTable[3 * background];
      uint32_t bg = 0xFF000000u | uint32_t(e[0]) << 16 | uint32_t(e[1]) << 8 | e[2];
      // Pixel 0 lies above and left of the image, so it shows the background alone.
      EXPECT_EQ(got.pixels[0], background == transparent ? 0u : bg);
    }
  }
}

// The four passes take rows 0, then 4, then 2 and 6, then the odd rows. The fourth stored row
// therefore lands on screen row 6, which is why fileRowOf[6] is 3.
TEST(GifDecoder, InterlacedRowsLandInPassOrder) {
  GifSpec s;
  s.screenWidth = s.width = 2;
  s.screenHeight = s.height = 8;
  s.minCodeSize = 3;
  s.globalTable = RandomTable(8, 3);
  s.interlaced = true;
  // File row i holds colour i; the writer interlaces row order, so write the
  // picture whose row r is the file row that lands there.
  const int fileRowOf[8] = {0, 4, 2, 5, 1, 6, 3, 7};  // rows 0,4,2,6,1,3,5,7
  for (int r = 0; r < 8; ++r) s.indices.insert(s.indices.end(), 2, uint8_t(fileRowOf[r]));
  Bytes file = imgtest::WriteGif(s);
  GifResult got = DecodeGif(file);
  ASSERT_TRUE(got.decoded);
  for (int r = 0; r < 8; ++r) {
    const uint8_t* e = &s.globalTable[3 * fileRowOf[r]];
    EXPECT_EQ(got.pixels[2 * r], 0xFF000000u | uint32_t(e[0]) << 16 | uint32_t(e[1]) << 8 | e[2])
        << "row " << r;
  }
  // Stored order in the file: rows 0, 4, 2, 6, 1, 3, 5, 7 hold colours 0..7.
  Bytes stored = imgtest::GifInterlace(s.indices, 2, 8);
  // Checks the interlacing helper by itself, so that a wrong order shared by writer and decoder
  // could not cancel out unnoticed.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(stored[2 * i], i);
}

// The local table has 4 entries while 3-bit indices reach 7, so 6 wraps to 6 & 3 = 2 and 7 to 3.
// The larger global table must not be used for them.
TEST(GifDecoder, IndexIsMaskedByTheTableCount) {
  GifSpec s;
  s.width = s.screenWidth = 3;
  s.minCodeSize = 3;
  s.globalTable = RandomTable(8, 4);
  s.localTable = RandomTable(4, 5);
  s.indices = {6, 1, 7};
  GifResult got = DecodeGif(imgtest::WriteGif(s));
  ASSERT_TRUE(got.decoded);
  for (int i = 0; i < 3; ++i) {
    const uint8_t* e = &s.localTable[3 * (s.indices[i] & 3)];
    EXPECT_EQ(got.pixels[i], 0xFF000000u | uint32_t(e[0]) << 16 | uint32_t(e[1]) << 8 | e[2]);
  }
}

// Once the 4096 entries are used up, this decoder needs a clear code before it can go on, although
// giflib accepts the same file.
TEST(GifDecoder, FullTableWithoutClearFailsAtTheFirstCodeThatNeedsAnEntry) {
  GifSpec s = RandomGif(200, 100, 8, 8);
  std::mt19937 rng(9);
  for (auto& v : s.indices) v = uint8_t(rng());
  s.clearWhenFull = false;
  Bytes file = imgtest::WriteGif(s);
  std::vector<uint32_t> reference;
  EXPECT_TRUE(ReferenceDecode(file, &reference)) << "giflib defers the clear";
  GifResult got = DecodeGif(file);
  EXPECT_FALSE(got.decoded);
  // Pixels written before the failure stay.
  ASSERT_EQ(got.pixels.size(), reference.size());
  EXPECT_EQ(got.pixels[0], reference[0]);
  // The same pixels with clear codes decode, which ties the failure to the clear alone.
  s.clearWhenFull = true;
  EXPECT_TRUE(DecodeGif(imgtest::WriteGif(s)).decoded);
}

// The decoder has to set up its code table before the first code, not only when a clear code
// arrives.
TEST(GifDecoder, StreamWithoutLeadingClearCode) {
  GifSpec s = RandomGif(23, 19, 4, 10);
  s.clearFirst = false;
  Bytes file = imgtest::WriteGif(s);
  std::vector<uint32_t> want;
  ASSERT_TRUE(ReferenceDecode(file, &want));
  EXPECT_EQ(DecodeGif(file).pixels, want);
}

TEST(GifDecoder, MinimumCodeSizeOutsideOneToElevenFails) {
  GifSpec s = RandomGif(4, 4, 2, 11);
  Bytes file = imgtest::WriteGif(s);
  size_t at = 6 + 7 + 3 * 4 + 10;  // header, screen, table, image descriptor
  // These two checks confirm the computed offset: the image separator sits at 25 and the code size
  // at 35. If the writer put another block first, the loop would damage the wrong byte.
  ASSERT_EQ(file[at - 10], 0x2C);
  ASSERT_EQ(file[at], 2);
  for (int size : {0, 12, 32, 255}) {
    Bytes bad = file;
    bad[at] = uint8_t(size);
    GifResult got = DecodeGif(bad);
    EXPECT_FALSE(got.decoded) << size;
  }
}

// 65535 * 65535 pixels still fit an unsigned 32-bit count, but four bytes for each do not.
// ReadHeader accepts the size; Decode must refuse it before allocating anything.
TEST(GifDecoder, HugeScreenFailsWithoutStorage) {
  GifSpec s = RandomGif(2, 2, 2, 12);
  s.screenWidth = 65535;
  s.screenHeight = 65535;
  GifResult got = DecodeGif(imgtest::WriteGif(s));
  EXPECT_TRUE(got.header);
  EXPECT_FALSE(got.decoded);
  EXPECT_FALSE(got.hasStorage);
}

// Each block is inserted just before the image descriptor. The graphic controls carry as many
// bytes as they declare plus a terminator, so only their size, which should be 4, is wrong.
TEST(GifDecoder, BlockStructureErrors) {
  GifSpec s = RandomGif(4, 4, 2, 13);
  const Bytes good = imgtest::WriteGif(s);
  const size_t body = 6 + 7 + 12;  // first block after the global table
  ASSERT_EQ(good[body], 0x2C);
  struct Case {
    const char* name;
    Bytes insert;
  } cases[] = {
      {"trailer before any image", {0x3B}},
      {"unknown block", {0x42}},
      {"graphic control of 5 bytes", {0x21, 0xF9, 5, 1, 0, 0, 0, 0, 0}},
      {"graphic control of 3 bytes", {0x21, 0xF9, 3, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Bytes file = good;
    file.insert(file.begin() + body, c.insert.begin(), c.insert.end());
    EXPECT_FALSE(DecodeGif(file).decoded) << c.name;
  }
  Bytes wrongSignature = good;
  wrongSignature[4] = '8';
  EXPECT_FALSE(DecodeGif(wrongSignature).header);
  // 20 bytes hold the 13 of header and screen descriptor and 7 of the 12 table bytes, so
  // ReadHeader must also fail on a cut global table.
  Bytes cutTable(good.begin(), good.begin() + 20);
  EXPECT_FALSE(DecodeGif(cutTable).header);
}

TEST(GifDecoder, TruncatedAtEveryByteFailsUntilTheImageDataIsComplete) {
  GifSpec s = RandomGif(11, 7, 3, 14);
  s.transparentIndex = 2;
  s.blockSize = 5;
  s.commentExtension = true;
  const Bytes file = imgtest::WriteGif(s);
  // The longest prefix tried stops two bytes short, before the zero block that ends the image
  // data. That terminator is therefore required, while the trailer after it is not.
  for (size_t n = 0; n + 1 < file.size(); ++n) {
    GifResult got = DecodeGif(Bytes(file.begin(), file.begin() + n));
    EXPECT_FALSE(got.decoded) << n;
  }
  // Only the trailer missing: the first image is complete.
  EXPECT_TRUE(DecodeGif(Bytes(file.begin(), file.end() - 1)).decoded);
}

TEST(GifDecoder, FramesAfterTheFirstAreNotRead) {
  GifSpec s = RandomGif(5, 5, 2, 15);
  s.secondFrame = true;
  Bytes file = imgtest::WriteGif(s);
  // Repeating the arguments rebuilds the same first frame without a second, giving the pixels to
  // expect.
  std::vector<uint32_t> want = DecodeGif(imgtest::WriteGif(RandomGif(5, 5, 2, 15))).pixels;
  // Damage the second frame's image data: the decode does not reach it.
  file[file.size() - 4] = 0xFF;
  file.back() = 0x99;
  GifResult got = DecodeGif(file);
  EXPECT_TRUE(got.decoded);
  EXPECT_EQ(got.pixels, want);
}

// A surface that already has pixels keeps its 3 x 2 size. Screen rows are 6 wide, so the second
// target row starts at want[6], and the rest of each row is dropped.
TEST(GifDecoder, TargetWithPixelsIsFilledOnlyWithinItsOwnSize) {
  GifSpec s = RandomGif(6, 6, 3, 16);
  Bytes file = imgtest::WriteGif(s);
  std::vector<uint32_t> want;
  ASSERT_TRUE(ReferenceDecode(file, &want));
  OwnedSurface target;
  ASSERT_TRUE(target->Init(kBitmapDepth32, 3, 2, nullptr, false));  // smaller than the screen
  GifDecoder d(file.data(), uint32_t(file.size()), target.get());
  ASSERT_TRUE(d.ReadHeader());
  EXPECT_TRUE(d.Decode());
  std::vector<uint32_t> got = imgtest::Pixels(target.surface);
  EXPECT_EQ(got, (std::vector<uint32_t>{want[0], want[1], want[2], want[6], want[7], want[8]}));
}

}  // namespace
}  // namespace vxm
