// Movie and picture files of the headless-runner tests: private temporary
// names, movies written to them, the PNG the runner wrote read back.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "render/image/png_decoder.h"
#include "render/pixels/bitmap_surface.h"
#include "tests/platform/system/temp_folder.h"
#include "tools/lib/movie_builder.h"

namespace vxm::tools {

// A file of this process's own temporary folder, removed when it ends.
inline std::string TempPath(const std::string& name) { return test::ProcessTempFolder().File(name); }

// Writes the bytes to the file at path.
inline void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Writes the movie to a file of the temporary folder; its path.
inline std::string WriteMovie(const std::string& name, const Bytes& bytes) {
  std::string path = TempPath(name);
  WriteBytes(path, bytes);
  return path;
}

// Decodes the PNG file the runner wrote; false when it is missing or broken.
inline bool ReadPng(const std::string& path, BitmapSurface* picture) {
  std::ifstream in(path, std::ios::binary);
  Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  PngDecoder decoder(file.data(), uint32_t(file.size()), picture);
  return decoder.ReadHeader() && decoder.Decode();
}

// A picture the runner wrote, decoded by ReadPng into the surface (which the
// reader locks before reading pixels); freed with the object.
struct PngPicture {
  BitmapSurface surface;
  PngPicture() = default;
  ~PngPicture() { surface.Free(); }
  PngPicture(const PngPicture&) = delete;
  PngPicture& operator=(const PngPicture&) = delete;
  // The pixel's colour, 0xRRGGBB.
  uint32_t Rgb(int x, int y) const {
    uint32_t p;
    std::memcpy(&p, surface.Row(y) + 4 * x, 4);
    return p & 0xFFFFFF;
  }
};

// A point of a picture and the colour (0xRRGGBB) it should have.
struct PixelColour {
  int x, y;
  uint32_t rgb;
};

// Checks the points of the PNG the runner wrote, one failure a point.
inline void ExpectPngColours(const std::string& png, const std::vector<PixelColour>& points) {
  PngPicture picture;
  ASSERT_TRUE(ReadPng(png, &picture.surface)) << png;
  picture.surface.Lock();
  for (const PixelColour& p : points) EXPECT_EQ(picture.Rgb(p.x, p.y), p.rgb) << p.x << ", " << p.y;
}

}  // namespace vxm::tools
