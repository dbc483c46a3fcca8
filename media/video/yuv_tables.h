// The lookup tables of the BT.601 studio-range conversions between planar
// YUV 4:2:0 and RGB.
#pragma once

#include <cstdint>

namespace vxm {

// YUV to RGB: 768 words, the luma table, the V table and the U table. Each
// word packs three 10-bit lanes (red in bits 22..31, green 12..21, blue
// 2..11): a luma entry holds L in every lane, a V entry Rv + 256 and Gv + 256
// (blue 256), a U entry Gu + 256 and Bu + 256 (red 256).
constexpr int kYuvToRgbTableWords = 768;
constexpr int kYuvLumaTable = 0;
constexpr int kYuvVTable = 256;
constexpr int kYuvUTable = 512;

// A new block of the tables from CodecAlloc (free with CodecFree), or null.
uint32_t* CreateYuvToRgbTables();
void FillYuvToRgbTables(uint32_t* tables);

// The channel terms that the tables pack, straight from their formulas.
int LumaTerm(int y);        // L
int RedFromV(int v);        // Rv
int GreenFromV(int v);      // Gv
int GreenFromU(int u);      // Gu
int BlueFromU(int u);       // Bu

// RGB to YUV: nine tables of 256 entries, Yr Yg Yb, Ur Ug Ub, Vr Vg Vb.
struct RgbToYuvTables {
  int32_t yr[256], yg[256], yb[256];
  int32_t ur[256], ug[256], ub[256];
  int32_t vr[256], vg[256], vb[256];
};
// The process-wide tables, filled on first use.
const RgbToYuvTables& GetRgbToYuvTables();

}  // namespace vxm
