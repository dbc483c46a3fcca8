// Palette mapper of dither mode 2: error diffusion with an 8 x 8 noise table.
#include <cstring>

#include "render/pixels/span_writers.h"
#include "render/raster/raster_context.h"
#include "render/raster/raster_memory.h"

namespace vxm {

namespace {
const uint8_t kNoise[8][8] = {{7, 0, 0, 7, 0, 7, 7, 0}, {0, 7, 0, 7, 0, 7, 0, 7}, {0, 7, 7, 0, 7, 0, 7, 7},
                              {0, 7, 7, 0, 7, 0, 7, 7}, {7, 0, 7, 0, 0, 7, 0, 7}, {0, 7, 0, 7, 7, 0, 7, 0},
                              {7, 7, 0, 7, 0, 7, 0, 0}, {0, 7, 7, 0, 7, 0, 7, 7}};
}  // namespace

// Allocates both error rows as one zeroed block on the first call and keeps them for later ones.
// Each row holds three ints for each of width + |xOffset| + 2 cells. If the allocation fails,
// errorBuffer stays null and the next call tries again.
bool RasterContext::EnsureErrorRows() {
  if (errorBuffer) return true;
  if (!surface) return false;
  int offset = xOffset < 0 ? -xOffset : xOffset;
  errorRowEntries = (surface->width + offset + 2) * 3;
  size_t bytes = size_t(errorRowEntries) * 2 * sizeof(int32_t);
  errorBuffer = static_cast<int32_t*>(RasterAlloc(bytes));
  if (!errorBuffer) return false;
  std::memset(errorBuffer, 0, bytes);
  errorRow = errorBuffer;
  nextErrorRow = errorBuffer + errorRowEntries;
  return true;
}

// Pixels must go left to right: each adds half its error to the next pixel's entry in the row
// being read, and the other shares go to nextErrorRow.
void MapErrorDiffusion(RasterContext* c, int x0, int x1, const LaneColor* colours, uint8_t* indices) {
  if (!c->EnsureErrorRows()) {
    MapToPaletteNearest(c, x0, x1, colours, indices);
    return;
  }
  const uint8_t* inverse = c->colorTable->Inverse();
  // Entry x lives at (x + 1) * 3 so that x - 1 stays inside the row.
  const int cells = c->errorRowEntries / 3;
  // Gives null for an x outside the row, so the share of the error that would land there is
  // dropped.
  auto slot = [cells](int32_t* errorRow, int x) -> int32_t* {
    int i = x + 1;
    return (i >= 0 && i < cells) ? errorRow + 3 * i : nullptr;
  };
  const uint8_t* noise = kNoise[c->rowY & 7];
  for (int x = x0; x < x1; ++x, ++colours) {
    int32_t value[3] = {int32_t(colours->Red() & 0xFF), int32_t(colours->Green() & 0xFF),
                        int32_t(colours->Blue() & 0xFF)};
    if (int32_t* e = slot(c->errorRow, x))
      for (int ch = 0; ch < 3; ++ch) value[ch] += e[ch];
    int d = noise[x & 7];
    int q[3];
    for (int ch = 0; ch < 3; ++ch) {
      // The noise shifts only this lookup, not value, so it stays out of the error passed on. Red
      // 200 with noise 7 gives 207 >> 4 = 12. Carried error can push value outside 0 to 255, hence
      // the clamp.
      int v = (value[ch] + d) >> 4;
      q[ch] = v < 0 ? 0 : v > 15 ? 15 : v;
    }
    int index = inverse[q[2] + 16 * q[1] + 256 * q[0]];
    *indices++ = uint8_t(index);
    const uint8_t* entry = c->colorTable->Entry(index);
    // Palette entries hold blue first, while value holds red first.
    const int32_t chosen[3] = {entry[2], entry[1], entry[0]};
    int32_t* right = slot(c->errorRow, x + 1);
    int32_t* below = slot(c->nextErrorRow, x);
    int32_t* belowLeft = slot(c->nextErrorRow, x - 1);
    for (int ch = 0; ch < 3; ++ch) {
      // An error of 20 sends 10 right, 5 below and 5 below left.
      int32_t e = value[ch] - chosen[ch];
      if (right) right[ch] += e >> 1;
      if (below) below[ch] += e >> 2;
      if (belowLeft) belowLeft[ch] += e >> 2;
    }
  }
}

}  // namespace vxm
