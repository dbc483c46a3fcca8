/*
 * Encodes RGB pixels as a PNG held in memory and can store it on disk. Each chunk goes through one
 * helper that adds its length and checksum. An empty result stands for failure, which the file
 * writer checks before it opens anything.
 */
#include "tools/lib/png_writer.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

namespace vxm::tools {
namespace {

// Most significant byte first, the order PNG uses: 258 becomes 0, 0, 1, 2.
void PutU32(std::vector<uint8_t>* out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out->push_back(uint8_t(v >> s));
}

void PutChunk(std::vector<uint8_t>* out, const char type[4], const std::vector<uint8_t>& data) {
  PutU32(out, uint32_t(data.size()));
  // The length counts the data alone, but the checksum covers type and data, so it starts here,
  // past the length.
  size_t start = out->size();
  out->insert(out->end(), type, type + 4);
  out->insert(out->end(), data.begin(), data.end());
  uLong crc = crc32(0, out->data() + start, uInt(out->size() - start));
  PutU32(out, uint32_t(crc));
}

}  // namespace

std::vector<uint8_t> EncodePngRgb(int width, int height, const uint8_t* rgb) {
  std::vector<uint8_t> png;
  if (width <= 0 || height <= 0) return png;
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  png.insert(png.end(), kSignature, kSignature + 8);
  std::vector<uint8_t> header;
  PutU32(&header, uint32_t(width));
  PutU32(&header, uint32_t(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter choice, no interlace
  PutChunk(&png, "IHDR", header);

  const size_t rowBytes = size_t(width) * 3;
  // One extra byte a row for the filter type: 2 x 2 pixels take (6 + 1) * 2 = 14 bytes.
  std::vector<uint8_t> raw((rowBytes + 1) * size_t(height));
  for (int y = 0; y < height; ++y) {
    raw[y * (rowBytes + 1)] = 0;  // filter: none
    std::memcpy(&raw[y * (rowBytes + 1) + 1], rgb + y * rowBytes, rowBytes);
  }
  uLongf packedSize = compressBound(uLong(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 6) != Z_OK) return {};
  packed.resize(packedSize);
  PutChunk(&png, "IDAT", packed);
  PutChunk(&png, "IEND", {});
  return png;
}

bool WritePngRgb(const char* path, int width, int height, const uint8_t* rgb) {
  std::vector<uint8_t> png = EncodePngRgb(width, height, rgb);
  if (png.empty()) return false;
  std::FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  // fclose runs first, so the file is closed even after a short write.
  return std::fclose(f) == 0 && ok;
}

}  // namespace vxm::tools
