// Printed PDF documents as the tests look at them: their pages as pictures
// (poppler's pdftoppm), their page count and size (pdfinfo), and a page
// held against the picture of the frame it shows.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "render/image/png_decoder.h"
#include "render/pixels/bitmap_surface.h"

namespace vxm::test {

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs a poppler tool on the PDF, writing to output; false when it fails.
inline bool Convert(const std::string& tool, const std::string& pdf, const std::string& output) {
  return std::system((tool + " '" + pdf + "' '" + output + "' 2>/dev/null").c_str()) == 0;
}

// pdfinfo's report of the document ("Pages:", "Page size:"); empty when it
// cannot be read.
inline std::string PdfInfo(const std::string& pdf) {
  const std::string info = pdf + ".info";
  if (std::system(("pdfinfo '" + pdf + "' > '" + info + "' 2>/dev/null").c_str()) != 0) return std::string();
  return ReadText(info);
}

inline int Channel(uint32_t rgb, int shift) { return int(rgb >> shift & 0xFF); }

// Colours within the anti-aliasing and sampling tolerance of each other.
inline bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(Channel(a, shift) - Channel(b, shift)) > tolerance) return false;
  }
  return true;
}

// A PNG file read back: 0xRRGGBB pixels.
struct Picture {
  BitmapSurface surface;
  ~Picture() { surface.Free(); }
  bool Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PngDecoder decoder(file.data(), uint32_t(file.size()), &surface);
    if (!decoder.ReadHeader() || !decoder.Decode()) return false;
    surface.Lock();
    return true;
  }
  int width() const { return surface.width; }
  int height() const { return surface.height; }
  uint32_t Rgb(int x, int y) {
    uint32_t p;
    std::memcpy(&p, surface.Row(y) + 4 * x, 4);
    return p & 0xFFFFFF;
  }
};

// The pixels of a frame's picture that a printed page shows otherwise: the
// page holds the frame from its corner, `scale` page pixels a frame pixel.
// Pixels beside a change of colour are not compared (the page's edges are
// anti-aliased at other places); the count of the others that differ.
inline int PixelsThePageShowsOtherwise(Picture& frame, Picture& page, double scale, int tolerance = 24) {
  int differing = 0;
  for (int y = 1; y + 1 < frame.height(); ++y) {
    for (int x = 1; x + 1 < frame.width(); ++x) {
      const uint32_t colour = frame.Rgb(x, y);
      bool plain = true;
      for (int dy = -1; dy <= 1 && plain; ++dy) {
        for (int dx = -1; dx <= 1 && plain; ++dx) plain = frame.Rgb(x + dx, y + dy) == colour;
      }
      if (!plain) continue;
      const int px = int((x + 0.5) * scale), py = int((y + 0.5) * scale);
      if (px >= page.width() || py >= page.height() || !Near(page.Rgb(px, py), colour, tolerance)) ++differing;
    }
  }
  return differing;
}

}  // namespace vxm::test
