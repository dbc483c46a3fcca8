// Test video made with the H.263-style encoder: moving pattern pictures,
// their encoded frames and the pictures the codec itself decodes from them
// (the encoder's reconstruction, unfiltered); and the stage picture of a
// headless run read back from its PNG file.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "media/codec/codec_memory.h"
#include "media/codec/h263/motion_search.h"
#include "media/video/h263_codec.h"
#include "render/image/png_decoder.h"
#include "render/pixels/bitmap_surface.h"
#include "tools/lib/movie_bytes.h"

namespace vxm::tools {

// A picture as 0x00RRGGBB words, row by row.
using Picture = std::vector<uint32_t>;

// A pattern that moves with the frame number.
inline Bytes PatternRgb32(int w, int h, int frame) {
  Bytes bytes(size_t(w) * h * 4, 255);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = bytes.data() + (size_t(y) * w + x) * 4;
      const bool square = x >= frame * 5 % w && x < frame * 5 % w + w / 4 && y >= h / 3 && y < h / 3 + h / 4;
      p[0] = uint8_t(square ? 30 : x * 255 / w);
      p[1] = uint8_t(square ? 230 : ((x + y + frame) / 6 % 2) * 100 + 50);
      p[2] = uint8_t(square ? 240 : y * 255 / h);
    }
  return bytes;
}

struct EncodedVideo {
  std::vector<Bytes> frames;
  std::vector<Picture> decoded;  // what the codec itself decodes, unfiltered
};

// H.263-style pictures with key pictures at the given period; sizes[i] is
// the picture size from frame i on (a key picture starts each size).
inline EncodedVideo EncodeH263(const std::vector<std::pair<int, int>>& sizes, int keyPeriod) {
  EncodedVideo out;
  ResetRefreshSeed();
  H263EncoderHandle* encoder = nullptr;
  H263DecoderHandle* decoder = H263Codec::CreateDecoder(sizes[0].first, sizes[0].second);
  const int32_t noFilter[2] = {8, 1};
  H263Codec::SetDecoderParams(decoder, noFilter);
  for (size_t f = 0; f < sizes.size(); ++f) {
    const auto [w, h] = sizes[f];
    const bool newSize = f == 0 || sizes[f - 1] != sizes[f];
    if (newSize) {
      H263Codec::DestroyEncoder(encoder);
      encoder = H263Codec::CreateEncoder(w, h);
    }
    Bytes rgb = PatternRgb32(w, h, int(f));
    RgbPicture source{kRgbPicture32, w, h, 0, w * 4, rgb.data()};
    Bytes buffer(size_t(w) * h * 4 + 4096);
    uint32_t size = uint32_t(buffer.size());
    const bool key = newSize || f % keyPeriod == 0;
    EXPECT_EQ(H263Codec::EncodeFrame(encoder, source, key, 0, 75, 12.0f, buffer.data(), &size, nullptr, nullptr), 0);
    buffer.resize(size);
    out.frames.push_back(buffer);
    if (newSize && f > 0) {
      H263Codec::DestroyDecoder(decoder);
      decoder = H263Codec::CreateDecoder(w, h);
      H263Codec::SetDecoderParams(decoder, noFilter);
    }
    Picture picture(size_t(w) * h);
    RgbPicture target{kRgbPicture32, w, h, 0, w * 4, reinterpret_cast<uint8_t*>(picture.data())};
    EXPECT_EQ(H263Codec::DecodeFrame(decoder, buffer.data(), buffer.size(), &target), 0);
    for (uint32_t& p : picture) p &= 0xFFFFFF;
    out.decoded.push_back(picture);
  }
  H263Codec::DestroyEncoder(encoder);
  H263Codec::DestroyDecoder(decoder);
  return out;
}

// The picture of a PNG file as 0x00RRGGBB words; empty when unreadable.
inline Picture ReadPngPicture(const std::string& png, int* width, int* height) {
  std::ifstream in(png, std::ios::binary);
  Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  BitmapSurface surface;
  PngDecoder decoder(file.data(), uint32_t(file.size()), &surface);
  Picture out;
  if (!decoder.ReadHeader() || !decoder.Decode()) return out;
  *width = surface.width;
  *height = surface.height;
  surface.Lock();
  for (int y = 0; y < surface.height; ++y)
    for (int x = 0; x < surface.width; ++x) {
      uint32_t p;
      std::memcpy(&p, surface.Row(y) + 4 * x, 4);
      out.push_back(p & 0xFFFFFF);
    }
  surface.Unlock();
  surface.Free();
  return out;
}

inline int Mismatches(const Picture& a, const Picture& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

}  // namespace vxm::tools
