/*
 * Runs the PNG decoder on files built in memory and compares its pixels with libpng's or with
 * values worked out by hand. MakeSpec fills a description with repeatable random content, WritePng
 * turns it into bytes, and DecodePng runs ReadHeader and then Decode on a fresh surface.
 * ReferenceDecode lets libpng decode the same bytes and then applies the conversions expected of
 * the decoder. The later tests damage files by byte offset, mending the CRC where the fault under
 * test lies elsewhere, and check that a failed decode leaves no pixels.
 */
#include "render/image/png_decoder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "tests/render/image_writers.h"
#include "tests/render/surface_pixels.h"

namespace vxm {
namespace {

using imgtest::Bytes;
using imgtest::OwnedSurface;
using imgtest::PngSpec;

struct PngResult {
  bool header = false;
  bool decoded = false;
  std::vector<uint32_t> pixels;
  uint32_t hasAlpha = 0;
  int32_t width = 0, height = 0;
};

// Decode runs only if the header was accepted. The surface is read in either case, so a test can
// check that a failure left pixels empty.
PngResult DecodePng(const Bytes& file) {
  OwnedSurface target;
  PngDecoder decoder(file.data(), static_cast<uint32_t>(file.size()), target.get());
  PngResult r;
  r.header = decoder.ReadHeader();
  if (r.header) r.decoded = decoder.Decode();
  r.pixels = imgtest::Pixels(target.surface);
  r.hasAlpha = target->hasAlpha;
  r.width = target->width;
  r.height = target->height;
  return r;
}

// Random samples for a spec's size, type and depth.
void FillSamples(PngSpec& s, uint32_t seed) {
  std::mt19937 rng(seed);
  size_t n = size_t(s.width) * s.height * imgtest::PngSamplesPerPixel(s.colourType);
  // Palette indices stay below 200 because MakeSpec makes at most 200 entries. Otherwise an 8-bit
  // image could name a colour that is not there.
  uint32_t limit = s.colourType == 3 ? std::min<uint32_t>(1u << s.bitDepth, 200)
                                     : (1u << s.bitDepth);
  s.samples.resize(n);
  for (auto& v : s.samples) v = static_cast<uint16_t>(rng() % limit);
}

PngSpec MakeSpec(int type, int depth, int w, int h, bool interlaced, uint32_t seed) {
  PngSpec s;
  s.width = w;
  s.height = h;
  s.colourType = type;
  s.bitDepth = depth;
  s.interlaced = interlaced;
  FillSamples(s, seed);
  if (type == 3) {
    std::mt19937 rng(seed * 7 + 1);
    s.plte.resize(3 * std::min(200, 1 << depth));
    for (auto& b : s.plte) b = static_cast<uint8_t>(rng());
  }
  return s;
}

// libpng's decoding of a file to 8-bit RGBA, followed by the decoder's own
// conversions: the tRNS colour match of grey and RGB images (on 8-bit
// values), the gamma table, and the truncating premultiply.
std::vector<uint32_t> ReferenceDecode(const Bytes& file, const PngSpec& spec) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  struct Reader {
    const Bytes* data;
    size_t pos;
  } reader{&file, 0};
  // Feeds libpng from memory. Asking for more bytes than remain calls png_error, which does not
  // return but jumps to the setjmp below.
  png_set_read_fn(png, &reader, [](png_structp p, png_bytep out, png_size_t n) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(p));
    if (r->pos + n > r->data->size()) png_error(p, "short");
    std::memcpy(out, r->data->data() + r->pos, n);
    r->pos += n;
  });
  std::vector<uint32_t> out;
  // Errors in the libpng calls that follow land here. The empty result then differs from any real
  // picture, on top of the failure recorded.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    ADD_FAILURE() << "libpng refused the file";
    return out;
  }
  png_read_info(png, info);
  const int type = png_get_color_type(png, info);
  // Keeps the high byte of each 16-bit sample, which is why the transparent colour below is cut to
  // its high byte too.
  png_set_strip_16(png);
  if (type == PNG_COLOR_TYPE_PALETTE) {
    png_set_palette_to_rgb(png);
    // Only palette transparency is left to libpng. For grey and RGB images the colour match
    // further down does it, on 8-bit values.
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  }
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_expand_gray_1_2_4_to_8(png);
    png_set_gray_to_rgb(png);
  }
  if (!(type & PNG_COLOR_MASK_ALPHA)) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  // Lets png_read_image run all interlace passes itself and hand back whole rows.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const uint32_t w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  // The buffer and the row pointers below rely on four bytes per pixel after the transformations.
  EXPECT_EQ(png_get_rowbytes(png, info), size_t(w) * 4);
  std::vector<uint8_t> rgba(size_t(w) * h * 4);
  std::vector<png_bytep> rows(h);
  for (uint32_t y = 0; y < h; ++y) rows[y] = rgba.data() + size_t(y) * w * 4;
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);

  // 0 means no transparent colour. A real one always has 0xFF in its top byte, so transparent
  // black is still distinct from none.
  uint32_t transparent = 0;
  if (spec.hasTrns && (spec.colourType == 0 || spec.colourType == 2)) {
    // Scales a tRNS sample as libpng scales the pixels: at depth 2 a value of 1 becomes 1 * (255 /
    // 3) = 85, and at depth 4 it becomes 17.
    auto eight = [&](int i) -> uint32_t {
      uint32_t v = uint32_t(spec.trns[2 * i]) << 8 | spec.trns[2 * i + 1];
      if (spec.bitDepth == 16) return v >> 8;
      if (spec.bitDepth == 8) return v & 0xFF;
      return spec.bitDepth == 1 ? (v ? 255 : 0) : v * (255 / ((1u << spec.bitDepth) - 1));
    };
    transparent = spec.colourType == 0 ? 0xFF000000u | eight(0) * 0x010101u
                                       : 0xFF000000u | eight(0) << 16 | eight(1) << 8 | eight(2);
  }
  uint8_t gamma[256];
  bool useGamma = false;
  if (spec.gama > 0) {
    // gAMA is stored times 100000. 45455 gives 1 / (0.45455 * 2.2) = 0.99999, and entry 255
    // becomes (255 / 256)^0.99999 * 255 = 254.004, cut to 254.
    double e = 1.0 / (double(spec.gama) * 0.00001 * 2.2);
    for (int i = 0; i < 256; ++i) gamma[i] = uint8_t(std::pow(i / 256.0, e) * 255.0);
    // A very small gAMA, about 32 or less, makes the exponent so large that even entry 255 drops
    // to 0. Such a table would blacken the picture, so it is not applied.
    useGamma = gamma[255] != 0;
  }
  for (size_t i = 0; i < size_t(w) * h; ++i) {
    uint32_t r = rgba[4 * i], g = rgba[4 * i + 1], b = rgba[4 * i + 2], a = rgba[4 * i + 3];
    uint32_t colour = a << 24 | r << 16 | g << 8 | b;
    // The match compares the colour before gamma and ignores alpha. Applying gamma first would
    // change the pixel but not the colour it is compared with.
    if (transparent != 0 && ((colour ^ transparent) & 0xFFFFFF) == 0) {
      out.push_back(0);
      continue;
    }
    if (useGamma) r = gamma[r], g = gamma[g], b = gamma[b];
    if (a == 0) {
      out.push_back(0);
    } else if (a == 255) {
      out.push_back(a << 24 | r << 16 | g << 8 | b);
    } else {
      // Gamma comes first, then the premultiply, which shifts by 8 and does not divide by 255: 255
      // at alpha 128 gives 32640 >> 8 = 127. Opaque pixels skip it, or 255 would become 254.
      out.push_back(a << 24 | ((r * a) >> 8) << 16 | ((g * a) >> 8) << 8 | ((b * a) >> 8));
    }
  }
  return out;
}

struct TypeDepth {
  int type, depth;
};
// The fifteen pairs of colour type and bit depth that PNG allows.
const TypeDepth kAllTypes[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8},  {2, 16},
                               {3, 1}, {3, 2}, {3, 4}, {3, 8}, {4, 8},  {4, 16}, {6, 8},
                               {6, 16}};

TEST(PngDecoder, EveryTypeAndDepthMatchesLibpngInterlacedOrNot) {
  // At 1x1 an interlaced image has just one pass with any pixels. Widths 3, 13 and 33 make rows of
  // 1-, 2- and 4-bit samples end inside a byte.
  const int sizes[][2] = {{1, 1}, {3, 2}, {13, 11}, {33, 9}};
  uint32_t seed = 1;
  for (const TypeDepth& td : kAllTypes) {
    for (bool interlaced : {false, true}) {
      for (const auto& size : sizes) {
        PngSpec spec = MakeSpec(td.type, td.depth, size[0], size[1], interlaced, seed++);
        Bytes file = imgtest::WritePng(spec);
        PngResult got = DecodePng(file);
        SCOPED_TRACE("type " + std::to_string(td.type) + " depth " + std::to_string(td.depth) +
                     (interlaced ? " interlaced " : " ") + std::to_string(size[0]) + "x" +
                     std::to_string(size[1]));
        ASSERT_TRUE(got.header);
        ASSERT_TRUE(got.decoded);
        EXPECT_EQ(got.width, size[0]);
        EXPECT_EQ(got.pixels, ReferenceDecode(file, spec));
        // Without a tRNS chunk only types 4 and 6 carry alpha.
        EXPECT_EQ(got.hasAlpha, td.type == 4 || td.type == 6 ? 1u : 0u);
      }
    }
  }
}

TEST(PngDecoder, TransparencyChunksMatchLibpngAfterColourMatch) {
  uint32_t seed = 100;
  for (const TypeDepth& td : kAllTypes) {
    // These types already have an alpha channel, so there is no transparent colour to match.
    if (td.type == 4 || td.type == 6) continue;
    for (bool interlaced : {false, true}) {
      PngSpec spec = MakeSpec(td.type, td.depth, 17, 9, interlaced, seed++);
      spec.hasTrns = true;
      if (td.type == 3) {
        // Six entries for a longer palette: colours past the sixth stay opaque. The resize keeps
        // the list no longer than the palette, which at depth 1 has only two colours.
        spec.trns = {0, 128, 255, 1, 77, 254};
        spec.trns.resize(std::min<size_t>(spec.trns.size(), spec.plte.size() / 3));
      } else {
        // Name the colour of the first pixel so that some pixels match.
        int spp = td.type == 2 ? 3 : 1;
        for (int k = 0; k < spp; ++k) {
          uint16_t v = spec.samples[k];
          // The first pixel must still match, because only high bytes are compared.
          if (td.depth == 16) v = static_cast<uint16_t>((v & 0xFF00) | 0x5A);  // low byte differs
          spec.trns.push_back(uint8_t(v >> 8));
          spec.trns.push_back(uint8_t(v));
        }
      }
      Bytes file = imgtest::WritePng(spec);
      PngResult got = DecodePng(file);
      SCOPED_TRACE("type " + std::to_string(td.type) + " depth " + std::to_string(td.depth));
      ASSERT_TRUE(got.decoded);
      EXPECT_EQ(got.hasAlpha, 1u);
      std::vector<uint32_t> want = ReferenceDecode(file, spec);
      EXPECT_EQ(got.pixels, want);
      if (td.type != 3) {
        EXPECT_EQ(got.pixels[0], 0u) << "the first pixel's colour is transparent";
      }
    }
  }
}

TEST(PngDecoder, GammaChunkMatchesReferenceAndKeepsTheTruncatingTable) {
  for (int64_t g : {45455, 100000, 22000}) {
    // RGBA, so the order of gamma and premultiply shows in the translucent pixels.
    PngSpec spec = MakeSpec(6, 8, 16, 16, false, 7);
    spec.gama = g;
    Bytes file = imgtest::WritePng(spec);
    PngResult got = DecodePng(file);
    ASSERT_TRUE(got.decoded);
    EXPECT_EQ(got.pixels, ReferenceDecode(file, spec)) << g;
  }
  // gAMA 45455 gives an exponent just below 1: white is stored as 254.
  PngSpec white;
  white.colourType = 2;
  white.samples = {255, 255, 255};
  EXPECT_EQ(DecodePng(imgtest::WritePng(white)).pixels[0], 0xFFFFFFFFu);
  white.gama = 45455;
  EXPECT_EQ(DecodePng(imgtest::WritePng(white)).pixels[0], 0xFFFEFEFEu);
  white.gama = 0;  // an infinite exponent: the table is all 0 and stays off
  EXPECT_EQ(DecodePng(imgtest::WritePng(white)).pixels[0], 0xFFFFFFFFu);
}

TEST(PngDecoder, PixelConversionExamples) {
  PngSpec rgba;
  // One pixel of red at alpha 128: 255 * 128 >> 8 = 127, hence 0x7F in the red byte.
  rgba.samples = {255, 0, 0, 128};
  EXPECT_EQ(DecodePng(imgtest::WritePng(rgba)).pixels, std::vector<uint32_t>{0x807F0000u});

  PngSpec grey;
  grey.colourType = 0;
  grey.bitDepth = 2;
  grey.width = 4;
  // Two-bit grey levels step by 255 / 3 = 85, or 0x55: 3, 1, 2, 0 become FF, 55, AA, 00.
  grey.samples = {3, 1, 2, 0};
  EXPECT_EQ(DecodePng(imgtest::WritePng(grey)).pixels,
            (std::vector<uint32_t>{0xFFFFFFFFu, 0xFF555555u, 0xFFAAAAAAu, 0xFF000000u}));

  PngSpec rgb;
  rgb.colourType = 2;
  rgb.width = 2;
  // The transparent colour is black. The second pixel differs from it by one in blue and must stay
  // opaque.
  rgb.samples = {0, 0, 0, 0, 0, 1};
  rgb.hasTrns = true;
  rgb.trns = {0, 0, 0, 0, 0, 0};
  EXPECT_EQ(DecodePng(imgtest::WritePng(rgb)).pixels,
            (std::vector<uint32_t>{0u, 0xFF000001u}));

  // 16-bit tRNS matches on the high bytes only.
  PngSpec wide;
  wide.colourType = 2;
  wide.bitDepth = 16;
  wide.width = 2;
  // The first pixel's high bytes 12 34 56 equal those of the tRNS entry although the low bytes
  // differ. The second starts with 13 and does not match.
  wide.samples = {0x1299, 0x3400, 0x56FF, 0x1399, 0x3400, 0x56FF};
  wide.hasTrns = true;
  wide.trns = {0x12, 0x00, 0x34, 0x77, 0x56, 0x01};
  EXPECT_EQ(DecodePng(imgtest::WritePng(wide)).pixels,
            (std::vector<uint32_t>{0u, 0xFF133456u}));
}

// Sides of 1 to 2879 pixels are accepted. The remaining cases pair a type with a depth it does not
// allow, or use a type that does not exist.
TEST(PngDecoder, HeaderLimits) {
  struct Case {
    int w, h, type, depth;
    bool ok;
  } cases[] = {
      {2879, 1, 0, 1, true}, {1, 2879, 0, 1, true},  {2880, 1, 0, 1, false},
      {1, 2880, 0, 1, false}, {0, 1, 0, 1, false},   {1, 0, 0, 1, false},
      {1, 1, 0, 3, false},   {1, 1, 2, 4, false},   {1, 1, 3, 16, false},
      {1, 1, 4, 4, false},   {1, 1, 6, 1, false},   {1, 1, 1, 8, false},
      {1, 1, 5, 8, false},   {1, 1, 7, 8, false},
  };
  for (const Case& c : cases) {
    PngSpec s;
    // The writer is given a valid 1-bit grey picture, with zero sizes replaced by 1. The size,
    // type and depth under test are then patched into the finished bytes.
    s.width = c.w > 0 ? c.w : 1;
    s.height = c.h > 0 ? c.h : 1;
    s.colourType = 0;
    s.bitDepth = 1;
    s.samples.assign(size_t(s.width) * s.height, 1);
    Bytes file = imgtest::WritePng(s);
    // Patch the IHDR fields and its CRC.
    auto put = [&](size_t at, uint32_t v) {
      file[at] = uint8_t(v >> 24), file[at + 1] = uint8_t(v >> 16);
      file[at + 2] = uint8_t(v >> 8), file[at + 3] = uint8_t(v);
    };
    // IHDR data starts at byte 16, after the 8-byte signature, the length and the type: width at
    // 16, height at 20, depth at 24, colour type at 25.
    put(16, uint32_t(c.w));
    put(20, uint32_t(c.h));
    file[24] = uint8_t(c.depth);
    file[25] = uint8_t(c.type);
    // The CRC at byte 29 covers the 4 type bytes and 13 data bytes from byte 12. Left stale, it
    // would make the header fail for the wrong reason, and the valid cases would fail too.
    put(29, static_cast<uint32_t>(crc32(0, file.data() + 12, 17)));
    OwnedSurface target;
    PngDecoder d(file.data(), uint32_t(file.size()), target.get());
    EXPECT_EQ(d.ReadHeader(), c.ok) << c.w << "x" << c.h << " type " << c.type << " depth "
                                    << c.depth;
  }
}

TEST(PngDecoder, HeaderRefusesBadSignatureIhdrAndMethods) {
  PngSpec s = MakeSpec(2, 8, 3, 3, false, 3);
  const Bytes good = imgtest::WritePng(s);
  // A value of 0 means the byte is inverted; other values replace it. Only the method bytes get a
  // new CRC, so that the refusal comes from the method and not from the checksum.
  struct Patch {
    size_t at;
    uint8_t value;
    bool fixCrc;
  } patches[] = {
      {0, 0x88, false}, {7, 0x0B, false},  // signature
      {12, 'i', false},                    // IHDR type (its CRC no longer matches)
      {11, 12, false},                     // IHDR length
      {26, 1, true},                       // compression method
      {27, 1, true},                       // filter method
      {28, 2, true},                       // interlace method
      {29, 0, false},                      // CRC
  };
  for (const Patch& p : patches) {
    Bytes file = good;
    file[p.at] ^= p.value == 0 ? 0xFF : 0;
    if (p.value != 0) file[p.at] = p.value;
    if (p.fixCrc) {
      uint32_t crc = static_cast<uint32_t>(crc32(0, file.data() + 12, 17));
      for (int i = 0; i < 4; ++i) file[29 + i] = uint8_t(crc >> (24 - 8 * i));
    }
    EXPECT_FALSE(DecodePng(file).header) << "patch at " << p.at;
  }
  EXPECT_TRUE(DecodePng(good).header);
  // The signature alone, with no IHDR after it, is refused as well.
  EXPECT_FALSE(DecodePng(Bytes(good.begin(), good.begin() + 8)).header);
}

TEST(PngDecoder, IdatSplitAtAnyByteDecodesTheSamePicture) {
  PngSpec spec = MakeSpec(6, 8, 9, 7, true, 11);
  const std::vector<uint32_t> whole = DecodePng(imgtest::WritePng(spec)).pixels;
  // The same raw stream and level as the writer uses, so zlen is the length of the image data. The
  // loop includes 0 and zlen, where one of the two IDAT chunks is empty.
  const size_t zlen = imgtest::Deflate(imgtest::PngRawStream(spec), spec.zlibLevel).size();
  for (size_t split = 0; split <= zlen; ++split) {
    spec.idatSplits = {split};
    PngResult got = DecodePng(imgtest::WritePng(spec));
    ASSERT_TRUE(got.decoded) << split;
    EXPECT_EQ(got.pixels, whole) << "split at " << split;
  }
  spec.idatSplits.clear();
  for (size_t i = 1; i < zlen; ++i) spec.idatSplits.push_back(i);  // one byte per IDAT
  EXPECT_EQ(DecodePng(imgtest::WritePng(spec)).pixels, whole);
}

TEST(PngDecoder, PaletteLengthLimits) {
  for (size_t entries : {1u, 2u, 255u, 256u, 257u}) {
    PngSpec s = MakeSpec(3, 8, 4, 4, false, 5);
    s.plte.resize(entries * 3, 9);
    // Index 0 exists even in a palette of one colour, so only the chunk's length decides the
    // result.
    for (auto& v : s.samples) v = 0;
    PngResult got = DecodePng(imgtest::WritePng(s));
    EXPECT_EQ(got.decoded, entries <= 256) << entries;
  }
  PngSpec s = MakeSpec(3, 8, 4, 4, false, 5);
  // 769 is one byte more than 256 * 3. 768, just below, is the largest length accepted.
  s.plte.resize(769, 9);  // not a multiple of 3
  EXPECT_FALSE(DecodePng(imgtest::WritePng(s)).decoded);
  s.plte.resize(768, 9);
  EXPECT_TRUE(DecodePng(imgtest::WritePng(s)).decoded);
  s.plte.clear();  // a palette image without PLTE
  PngResult none = DecodePng(imgtest::WritePng(s));
  EXPECT_FALSE(none.decoded);
  EXPECT_TRUE(none.pixels.empty());
}

TEST(PngDecoder, TransparencyChunkLengthLimits) {
  // A palette image takes up to 256 entries, grey exactly 2 bytes and RGB exactly 6. Type 6
  // accepts the chunk with a length of 3, so no such check applies there.
  struct Case {
    int type;
    size_t length;
    bool ok;
  } cases[] = {{3, 256, true}, {3, 257, false}, {0, 2, true},  {0, 1, false},
               {0, 4, false},  {2, 6, true},    {2, 5, false}, {6, 3, true}};
  for (const Case& c : cases) {
    PngSpec s = MakeSpec(c.type, 8, 3, 3, false, 21);
    // A full palette of 256 colours, so that 256 transparency entries do not outnumber it.
    if (c.type == 3) s.plte.resize(768, 1);
    s.hasTrns = true;
    s.trns.assign(c.length, 7);
    PngResult got = DecodePng(imgtest::WritePng(s));
    EXPECT_EQ(got.decoded, c.ok) << "type " << c.type << " length " << c.length;
    if (c.ok) {
      EXPECT_EQ(got.hasAlpha, 1u);
    }
  }
  PngSpec s = MakeSpec(2, 8, 3, 3, false, 21);
  s.gama = 45455;
  Bytes file = imgtest::WritePng(s);
  // Shorten the gAMA chunk to 3 bytes (and mend its CRC).
  size_t at = 33;  // after the signature and IHDR
  // 33 is 8 signature bytes plus 25 for the IHDR chunk. The offsets below hold only if gAMA comes
  // straight after it.
  ASSERT_EQ(std::memcmp(file.data() + at + 4, "gAMA", 4), 0);
  file[at + 3] = 3;
  // Removes the fourth data byte, so the CRC now starts at at + 11 and covers 4 type bytes and 3
  // data bytes, 7 in all.
  file.erase(file.begin() + at + 11);
  uint32_t crc = static_cast<uint32_t>(crc32(0, file.data() + at + 4, 7));
  for (int i = 0; i < 4; ++i) file[at + 11 + i] = uint8_t(crc >> (24 - 8 * i));
  EXPECT_FALSE(DecodePng(file).decoded);
}

TEST(PngDecoder, MissingEndChunkStillDecodesTheLastImageData) {
  PngSpec s = MakeSpec(2, 8, 6, 5, false, 31);
  const std::vector<uint32_t> whole = DecodePng(imgtest::WritePng(s)).pixels;
  s.writeIend = false;  // the last IDAT's CRC ends exactly at the end of the data
  PngResult got = DecodePng(imgtest::WritePng(s));
  EXPECT_TRUE(got.decoded);
  EXPECT_EQ(got.pixels, whole);
}

TEST(PngDecoder, HugeChunkLengthEndsTheChunkStream) {
  PngSpec s = MakeSpec(0, 8, 8, 8, false, 41);
  s.filterMode = 0;
  // No filter and no compression: the image bytes stand as they are in the stream, so the rows
  // before the cut can be predicted exactly.
  s.zlibLevel = 0;
  Bytes z = imgtest::Deflate(imgtest::PngRawStream(s), 0);
  s.idatSplits = {z.size() / 2};
  Bytes file = imgtest::WritePng(s);
  // Find the second IDAT and give it lengths near 2^32.
  size_t second = 0;
  // Keeps the last match, which is the second IDAT. The assertion below also fails if only the
  // first one, or none, was found.
  for (size_t i = 33; i + 8 < file.size(); ++i) {
    if (std::memcmp(file.data() + i + 4, "IDAT", 4) == 0) second = i;
  }
  ASSERT_GT(second, 33u);
  // Adding a chunk's 12 bytes of length, type and CRC to 0xFFFFFFF4 gives 0 in 32 bits, and adding
  // them to 0xFFFFFFFF gives 11. A bounds check done on such a sum would pass.
  for (uint32_t length : {0xFFFFFFFFu, 0xFFFFFFF4u, 0xFFFFFFF0u, 0x80000000u}) {
    Bytes bad = file;
    for (int i = 0; i < 4; ++i) bad[second + i] = uint8_t(length >> (24 - 8 * i));
    PngResult got = DecodePng(bad);
    ASSERT_TRUE(got.decoded) << "what was inflated is decoded";
    ASSERT_EQ(got.pixels.size(), 64u);
    // Stored rows come through; the rows after the cut read as zeros.
    EXPECT_EQ(got.pixels[0], 0xFF000000u | s.samples[0] * 0x010101u);
    // A missing grey row reads as 0, which is opaque black and not a transparent pixel.
    EXPECT_EQ(got.pixels[63], 0xFF000000u);
  }
}

TEST(PngDecoder, TruncatedAtEveryByteNeverFailsUnsafely) {
  // Interlaced 4-bit palette with tRNS and gAMA, so the cuts fall inside many kinds of chunk.
  PngSpec s = MakeSpec(3, 4, 7, 5, true, 51);
  s.hasTrns = true;
  s.trns = {1, 2, 3};
  s.gama = 50000;
  const Bytes file = imgtest::WritePng(s);
  const std::vector<uint32_t> whole = DecodePng(file).pixels;
  for (size_t n = 0; n < file.size(); ++n) {
    Bytes cut(file.begin(), file.begin() + n);
    PngResult got = DecodePng(cut);
    // A cut file may give a full-sized picture or none at all, but never a partly sized one.
    if (got.decoded) {
      EXPECT_EQ(got.pixels.size(), whole.size()) << n;
    } else {
      EXPECT_TRUE(got.pixels.empty()) << n;
    }
  }
}

TEST(PngDecoder, NoImageDataIsAFailureWithoutPixels) {
  PngSpec s = MakeSpec(2, 8, 2, 2, false, 61);
  Bytes file = imgtest::WritePng(s);
  // Keep the signature and IHDR, then IEND.
  Bytes head(file.begin(), file.begin() + 33);
  imgtest::PngChunk(head, "IEND", {});
  PngResult got = DecodePng(head);
  EXPECT_TRUE(got.header);
  EXPECT_FALSE(got.decoded);
  EXPECT_TRUE(got.pixels.empty());
}

TEST(PngDecoder, TargetWithPixelsIsLeftAlone) {
  PngSpec s = MakeSpec(2, 8, 2, 2, false, 71);
  Bytes file = imgtest::WritePng(s);
  OwnedSurface target;
  // The target already holds a 1x1 picture while the file is 2x2. Decode still reports success,
  // but keeps the existing pixel and size.
  ASSERT_TRUE(target->Init(kBitmapDepth32, 1, 1, nullptr, false));
  target->Lock();
  *reinterpret_cast<uint32_t*>(target->bits) = 0x12345678;
  target->Unlock();
  PngDecoder d(file.data(), uint32_t(file.size()), target.get());
  ASSERT_TRUE(d.ReadHeader());
  EXPECT_TRUE(d.Decode());
  EXPECT_EQ(imgtest::Pixels(target.surface), std::vector<uint32_t>{0x12345678u});
}

TEST(PngDecoder, DecodeWithoutHeaderFails) {
  PngSpec s = MakeSpec(2, 8, 2, 2, false, 81);
  Bytes file = imgtest::WritePng(s);
  OwnedSurface target;
  PngDecoder d(file.data(), uint32_t(file.size()), target.get());
  // The file is sound. Decode fails only because ReadHeader was not called first.
  EXPECT_FALSE(d.Decode());
}

}  // namespace
}  // namespace vxm
