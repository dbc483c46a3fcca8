// Movie and picture files of the headless-runner tests: private temporary
// names, movies written to them, the PNG the runner wrote read back.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "render/image/png_decoder.h"
#include "render/pixels/bitmap_surface.h"
#include "tests/platform/system/temp_folder.h"
#include "tools/lib/movie_builder.h"
#include "tools/lib/shape_tags.h"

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

// A point of a picture and the colour (0xRRGGBB) it should have.
struct PixelColour {
  int x, y;
  uint32_t rgb;
};

// Checks the points of the PNG the runner wrote, one failure a point.
inline void ExpectPngColours(const std::string& png, const std::vector<PixelColour>& points) {
  BitmapSurface picture;
  ASSERT_TRUE(ReadPng(png, &picture)) << png;
  picture.Lock();
  for (const PixelColour& p : points) {
    uint32_t pixel = 0;
    std::memcpy(&pixel, picture.Row(p.y) + 4 * p.x, 4);
    EXPECT_EQ(pixel & 0xFFFFFF, p.rgb) << p.x << ", " << p.y;
  }
  picture.Free();
}

// A square of `size` pixels in one fill style, its top-left at the origin.
inline EncodedTag FilledSquare(uint16_t id, int size, const FillStyle& fill) {
  ShapeDef shape;
  shape.code = 32;
  shape.id = id;
  shape.bounds = {0, size * 20, 0, size * 20, -1};
  shape.styles.fills.push_back(fill);
  ShapeRecords records(ShapeFormat::ForCode(32), shape.styles.FillBits(), shape.styles.LineBits());
  records.StyleChange(ShapeRecords::Change{{{0, 0}}, 1u, {}, {}, nullptr, -1});
  const int32_t s = size * 20;
  records.Line(s, 0).Line(0, s).Line(-s, 0).Line(0, -s);
  records.EndShape();
  shape.records = records.Finish();
  return EncodeShape(shape);
}

// A square of `size` pixels in one colour, its top-left at the origin.
inline EncodedTag Square(uint16_t id, int size, Rgba colour) { return FilledSquare(id, size, FillStyle::Solid(colour)); }

// A circle of radius r pixels about the origin, of eight quadratic curves
// (or, squashed, an ellipse of height r * squash), in one fill style.
inline EncodedTag CurvedShape(uint16_t id, int r, double squash, const FillStyle& fill) {
  ShapeDef shape;
  shape.code = 32;
  shape.id = id;
  const double t = r * 20.0;
  const int32_t edge = int32_t(t * 1.1);
  shape.bounds = {-edge, edge, -edge, edge, -1};
  shape.styles.fills.push_back(fill);
  ShapeRecords records(ShapeFormat::ForCode(32), shape.styles.FillBits(), shape.styles.LineBits());
  const auto point = [&](double angle, double radius) {
    return std::pair<int32_t, int32_t>{int32_t(std::lround(radius * std::cos(angle))),
                                       int32_t(std::lround(radius * squash * std::sin(angle)))};
  };
  auto at = point(0, t);
  records.StyleChange(ShapeRecords::Change{{at}, 1u, {}, {}, nullptr, -1});
  for (int k = 1; k <= 8; ++k) {
    const auto control = point((k - 0.5) * M_PI / 4, t / std::cos(M_PI / 8));
    const auto anchor = point(k * M_PI / 4, t);
    records.Curve(control.first - at.first, control.second - at.second, anchor.first - control.first,
                  anchor.second - control.second);
    at = anchor;
  }
  records.EndShape();
  shape.records = records.Finish();
  return EncodeShape(shape);
}

}  // namespace vxm::tools
