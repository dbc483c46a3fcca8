// Writes the seed corpora of the PNG, GIF and JPEG decoder fuzz targets from
// the test encoders. Not part of the build; run it by hand after changing the
// encoders:
//   g++ -std=c++20 -I. tests/fuzz/image_seeds_main.cpp -lz -ljpeg -o /tmp/seeds && /tmp/seeds tests/fuzz/corpus
#include <cstdio>
#include <string>

#include "tests/fuzz/seed_files.h"
#include "tests/render/image_writers.h"

namespace {

using imgtest::Bytes;

using vxm::fuzz::WriteSeed;

// Deterministic, so each run gives the same samples. `limit` must not be zero and may be at most
// 65536, the count of 16-bit values, which is why it is wider than the samples. With limit 4 the
// values start 0, 1, 2, 0, since (3 * 37 + 1) % 4 = 0.
std::vector<uint16_t> Ramp(size_t n, uint32_t limit) {
  std::vector<uint16_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint16_t>((i * 37 + i / 3) % limit);
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string root = argc > 1 ? argv[1] : "tests/fuzz/corpus";
  const std::string png = root + "/png_decoder_fuzz", gif = root + "/gif_decoder_fuzz",
                    jpeg = root + "/jpeg_decoder_fuzz";

  // Pairs of PNG colour type and bit depth, each written plain and interlaced.
  const int types[][2] = {{0, 1}, {0, 4}, {0, 16}, {2, 8}, {2, 16}, {3, 2}, {3, 8}, {4, 8}, {6, 8}, {6, 16}};
  for (const auto& td : types) {
    for (bool interlaced : {false, true}) {
      imgtest::PngSpec s;
      s.width = 9;
      s.height = 7;
      s.colourType = td[0];
      s.bitDepth = td[1];
      s.interlaced = interlaced;
      size_t n = size_t(s.width) * s.height * imgtest::PngSamplesPerPixel(s.colourType);
      uint32_t limit = s.colourType == 3 ? (1u << s.bitDepth) : (1u << s.bitDepth);
      s.samples = Ramp(n, limit);
      if (s.colourType == 3) {
        // Three bytes for each index the bit depth can express: at depth 2 that is 12 bytes for 4
        // entries, so no sample below the limit points past the palette.
        s.plte.resize(3 * (size_t(1) << s.bitDepth));
        for (size_t i = 0; i < s.plte.size(); ++i) s.plte[i] = uint8_t(i * 11);
        s.hasTrns = true;
        // Alpha for the first three palette entries; PNG treats the entries after them as opaque.
        s.trns = {0, 128, 255};
      }
      if (s.colourType == 2 && s.bitDepth == 8) {
        s.hasTrns = true;
        // One 16-bit big-endian value per channel: red 0, green 37, blue 74. These are the first
        // three ramp values, so the top left pixel matches the transparent colour.
        s.trns = {0, 0, 0, 37, 0, 74};
        s.gama = 45455;
        s.idatSplits = {5, 20};
      }
      WriteSeed(png, "t" + std::to_string(td[0]) + "d" + std::to_string(td[1]) + (interlaced ? "i" : "") + ".png",
            imgtest::WritePng(s));
    }
  }

  for (int variant = 0; variant < 6; ++variant) {
    imgtest::GifSpec s;
    s.screenWidth = 12;
    s.screenHeight = 10;
    // Variant 3 covers only part of the screen, yet stays inside it: 3 + 8 <= 12 across and 2 + 6
    // <= 10 down.
    s.width = variant == 3 ? 8 : 12;
    s.height = variant == 3 ? 6 : 10;
    s.left = variant == 3 ? 3 : 0;
    s.top = variant == 3 ? 2 : 0;
    s.minCodeSize = variant == 1 ? 2 : 4;
    size_t colours = size_t(1) << s.minCodeSize;
    for (size_t i = 0; i < 3 * colours; ++i) s.globalTable.push_back(uint8_t(i * 23));
    // The modulo keeps each index inside the colour table. Pixel 14 gives 4 + 4 = 8, which wraps
    // to 0 with the 4 colours of variant 1.
    for (size_t i = 0; i < size_t(s.width) * s.height; ++i) s.indices.push_back(uint8_t((i / 3 + i % 5) % colours));
    s.interlaced = variant == 2;
    s.transparentIndex = variant == 4 ? 1 : -1;
    s.blockSize = variant == 5 ? 3 : 255;
    s.commentExtension = variant == 5;
    // Same length as the global table but other colours, so a decoder using the wrong table shows
    // a different picture.
    if (variant == 3) s.localTable = Bytes(s.globalTable.rbegin(), s.globalTable.rend());
    WriteSeed(gif, "v" + std::to_string(variant) + ".gif", imgtest::WriteGif(s));
  }

  for (int variant = 0; variant < 4; ++variant) {
    imgtest::JpegSpec s;
    s.width = 16;
    s.height = 8;
    s.inputSpace = variant == 1 ? JCS_GRAYSCALE : variant == 2 ? JCS_CMYK : JCS_RGB;
    s.progressive = variant == 3;
    size_t n = size_t(s.width) * s.height * imgtest::JpegComponents(s.inputSpace);
    for (size_t i = 0; i < n; ++i) s.pixels.push_back(uint8_t(i * 5));
    s.quality = 50;
    Bytes file = imgtest::WriteJpeg(s);
    file.insert(file.begin(), {0, 0, 0});  // first byte even: one self-contained stream
    WriteSeed(jpeg, "v" + std::to_string(variant) + ".jpg", file);
  }
  // Shared tables: odd first byte, the tables' length, the tables, an abbreviated image.
  imgtest::JpegSpec s;
  s.width = s.height = 8;
  s.pixels.assign(8 * 8 * 3, 90);
  s.quality = 50;
  // Tables and image come from the same spec, because the abbreviated image relies on tables of
  // the same quality.
  Bytes tables = imgtest::WriteJpegTables(s);
  s.abbreviated = true;
  Bytes image = imgtest::WriteJpeg(s);
  // The length goes low byte first: 300 would be stored as 44, 1.
  Bytes both = {1, uint8_t(tables.size()), uint8_t(tables.size() >> 8)};
  both.insert(both.end(), tables.begin(), tables.end());
  both.insert(both.end(), image.begin(), image.end());
  WriteSeed(jpeg, "shared.jpg", both);
  return 0;
}
