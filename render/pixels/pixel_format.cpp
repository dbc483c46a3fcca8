#include "render/pixels/pixel_format.h"

namespace vxm {

const uint8_t kExpand5[32] = {0,   15,  23,  31,  39,  47,  55,  63,  71,  79,  87,
                              95,  95,  111, 119, 127, 135, 143, 151, 159, 167, 175,
                              183, 191, 199, 207, 215, 223, 223, 239, 247, 255};

namespace {
constexpr std::array<uint32_t, 32> Shifted(int shift, uint32_t extra) {
  std::array<uint32_t, 32> t{};
  const uint8_t v[32] = {0,   15,  23,  31,  39,  47,  55,  63,  71,  79,  87,
                         95,  95,  111, 119, 127, 135, 143, 151, 159, 167, 175,
                         183, 191, 199, 207, 215, 223, 223, 239, 247, 255};
  for (int i = 0; i < 32; ++i) t[i] = extra | (uint32_t(v[i]) << shift);
  return t;
}
}  // namespace

const std::array<uint32_t, 32> kExpand5Red = Shifted(16, 0xFF000000u);
const std::array<uint32_t, 32> kExpand5Green = Shifted(8, 0);
const std::array<uint32_t, 32> kExpand5Blue = Shifted(0, 0);

PackedShifts PackedPixelShifts(int depthCode) {
  static const uint8_t k1[8] = {7, 6, 5, 4, 3, 2, 1, 0};
  static const uint8_t k2[4] = {6, 4, 2, 0};
  static const uint8_t k4[2] = {4, 0};
  static const uint8_t k8[1] = {0};
  switch (depthCode) {
    case 0: return {k1, 8};
    case 1: return {k2, 4};
    case 2: return {k4, 2};
    case 3: return {k8, 1};
    default: return {nullptr, 0};
  }
}

void ColorTable::SetEntry(int index, uint8_t red, uint8_t green, uint8_t blue, uint8_t flag) {
  uint8_t* e = MutableEntry(index);
  e[0] = blue;
  e[1] = green;
  e[2] = red;
  e[3] = flag;
}

void ColorTable::BuildInverseMap(int entryCount) {
  if (entryCount < 1) entryCount = 1;
  if (entryCount > 256) entryCount = 256;
  uint8_t* map = MutableInverse();
  for (int cell = 0; cell < 4096; ++cell) {
    // Cell centre of each 16-wide channel step.
    int r = ((cell >> 8) & 15) * 17, g = ((cell >> 4) & 15) * 17, b = (cell & 15) * 17;
    int best = 0, bestDistance = 1 << 30;
    for (int i = 0; i < entryCount; ++i) {
      const uint8_t* e = Entry(i);
      int db = e[0] - b, dg = e[1] - g, dr = e[2] - r;
      int d = db * db + dg * dg + dr * dr;
      if (d < bestDistance) {
        bestDistance = d;
        best = i;
      }
    }
    map[cell] = uint8_t(best);
  }
}

}  // namespace vxm
