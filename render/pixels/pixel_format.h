// Pixel format codes of target surfaces, the colour table of palette
// surfaces and the 5-bit expansion tables shared by readers and samplers.
#pragma once

#include <array>
#include <cstdint>

namespace vxm {

// Format code of a PixelSurface (and of a raster context's target).
enum PixelFormat : int {
  kFormat1Bit = 0,       // 1-bit palette, most significant bit leftmost
  kFormat2Bit = 1,       // 2-bit palette, leftmost in the high bits
  kFormat4Bit = 2,       // 4-bit palette, leftmost in the high nibble
  kFormat8Bit = 3,       // 8-bit palette index
  kFormat555 = 4,        // 16-bit little-endian, red 14-10, green 9-5, blue 4-0
  kFormat565 = 5,        // 16-bit little-endian, red 15-11, green 10-5, blue 4-0
  kFormat24 = 6,         // bytes blue, green, red
  kFormat32 = 7,         // 0xXXRRGGBB, top byte written as alpha, ignored on reading
  kFormat32Alpha = 8,    // 0xAARRGGBB premultiplied
  kFormatNone = 9,       // no surface bound
};

constexpr int kPixelFormatCount = 9;

// Colour table of the palette formats: an 8-byte header, 256 entries of
// (blue, green, red, flag) from byte 8, and from byte 1032 a 4096-byte map
// from a 12-bit colour (r>>4)*256 + (g>>4)*16 + (b>>4) to the nearest index.
struct ColorTable {
  static constexpr int kEntriesOffset = 8;
  static constexpr int kInverseOffset = 1032;
  static constexpr int kSize = kInverseOffset + 4096;

  uint8_t bytes[kSize];

  const uint8_t* Entry(int index) const { return bytes + kEntriesOffset + 4 * (index & 0xFF); }
  uint8_t* MutableEntry(int index) { return bytes + kEntriesOffset + 4 * (index & 0xFF); }
  const uint8_t* Inverse() const { return bytes + kInverseOffset; }
  uint8_t* MutableInverse() { return bytes + kInverseOffset; }

  // Index of the nearest entry for 8-bit red, green and blue (through the map).
  int NearestIndex(int red, int green, int blue) const {
    return Inverse()[((red & 0xF0) << 4) | (green & 0xF0) | ((blue & 0xFF) >> 4)];
  }
  // Blue, green, red and flag bytes of entry i.
  void EntryBytes(int index, uint8_t out[4]) const {
    const uint8_t* e = Entry(index);
    out[0] = e[0], out[1] = e[1], out[2] = e[2], out[3] = e[3];
  }
  // Sets entry i and rebuilds the inverse map by nearest squared distance
  // (the platform's palette pool would supply it; this is our own filler).
  void SetEntry(int index, uint8_t red, uint8_t green, uint8_t blue, uint8_t flag = 0);
  void BuildInverseMap(int entryCount);
};

// 5-bit field to 8 bits: 8k + 7 for k >= 1, 0 for 0; 12 and 28 repeat the
// values of 11 and 27.
extern const uint8_t kExpand5[32];
// The same values placed for OR-ing into an 0xAARRGGBB word (red entries
// carry an opaque alpha).
extern const std::array<uint32_t, 32> kExpand5Red;
extern const std::array<uint32_t, 32> kExpand5Green;
extern const std::array<uint32_t, 32> kExpand5Blue;

// Bit shifts of the pixels within a byte for depth codes 0..3 (1, 2, 4 and
// 8 bits), most significant first; count 0 for other codes.
struct PackedShifts {
  const uint8_t* shifts;
  int count;
};
PackedShifts PackedPixelShifts(int depthCode);

// 6-bit green of 565 widened to 8 bits: (g << 2) | 3, and 0 for 0.
inline uint32_t Expand6(uint32_t g) { return g ? ((g << 2) | 3) : 0; }

}  // namespace vxm
