/*
 * Computes the channel terms of the YUV to RGB conversion as clamped, floored integers and packs
 * them so that one word from each of the three tables adds up to a whole pixel. The 256 added in
 * the chroma lanes keeps negative terms from borrowing from the lane above. The opposite direction
 * has its own tables, filled once for the process.
 */
#include "media/video/yuv_tables.h"

#include <mutex>

#include "media/codec/codec_memory.h"

namespace vxm {

namespace {

// The coefficients are single-precision values; the products are formed in
// double precision and truncated toward zero, then shifted arithmetically.
constexpr float kLumaScale = 298.082f;
constexpr float kRedV = 408.583f;
constexpr float kGreenV = -208.12f;
constexpr float kGreenU = -100.291f;
constexpr float kBlueU = 516.411f;

int Scaled(float coefficient, int value, double rounding) {
  // The cast truncates, then the shift floors: GreenFromU(240) starts from -11232.592 + 128, is
  // cut to -11104 and ends as -44.
  const int truncated = static_cast<int>(double(coefficient) * value + rounding);
  return truncated >> 8;
}

int ChromaOffset(int sample) {
  const int c = sample - 128;
  return c < -112 ? -112 : c > 112 ? 112 : c;
}

uint32_t Lanes(int red, int green, int blue) {
  return uint32_t(red) << 22 | uint32_t(green) << 12 | uint32_t(blue) << 2;
}

}  // namespace

int LumaTerm(int y) {
  const int clamped = y < 16 ? 16 : y > 235 ? 235 : y;
  // The 0.5 matters at the top: 219 * 298.082 is just under 65280, and only with it does y = 235
  // reach 255 instead of 254.
  return Scaled(kLumaScale, clamped - 16, 0.5);
}
int RedFromV(int v) { return Scaled(kRedV, ChromaOffset(v), 128); }
int GreenFromV(int v) { return Scaled(kGreenV, ChromaOffset(v), 128); }
int GreenFromU(int u) { return Scaled(kGreenU, ChromaOffset(u), 128); }
int BlueFromU(int u) { return Scaled(kBlueU, ChromaOffset(u), 0.5); }

void FillYuvToRgbTables(uint32_t* tables) {
  for (int i = 0; i < 256; ++i) {
    const int l = LumaTerm(i);
    tables[kYuvLumaTable + i] = Lanes(l, l, l);
    tables[kYuvVTable + i] = Lanes(RedFromV(i) + 256, GreenFromV(i) + 256, 256);
    tables[kYuvUTable + i] = Lanes(256, GreenFromU(i) + 256, BlueFromU(i) + 256);
  }
}

uint32_t* CreateYuvToRgbTables() {
  auto* tables = static_cast<uint32_t*>(CodecAlloc(kYuvToRgbTableWords * sizeof(uint32_t)));
  if (tables != nullptr) FillYuvToRgbTables(tables);
  return tables;
}

const RgbToYuvTables& GetRgbToYuvTables() {
  static RgbToYuvTables tables;
  static std::once_flag filled;
  std::call_once(filled, [] {
    // The cast truncates toward zero, so the half takes the sign of the product: -37.945 becomes
    // -38.445 and then -38, where + 0.5 would give -37.
    auto up = [](double k, int i) { return static_cast<int32_t>(k * i + 0.5); };
    auto down = [](double k, int i) { return static_cast<int32_t>(k * i - 0.5); };
    for (int i = 0; i < 256; ++i) {
      tables.yr[i] = up(65.738, i);
      tables.yg[i] = up(129.057, i);
      tables.yb[i] = up(25.064, i);
      tables.ur[i] = down(-37.945, i);
      tables.ug[i] = down(-74.494, i);
      tables.ub[i] = up(112.439, i);
      tables.vr[i] = up(112.439, i);
      tables.vg[i] = down(-94.154, i);
      tables.vb[i] = down(-18.285, i);
    }
  });
  return tables;
}

}  // namespace vxm
