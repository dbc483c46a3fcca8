#include "render/pixels/row_readers.h"

#include <cstring>

#include "render/pixels/pixel_format.h"
#include "render/raster/raster_context.h"

namespace vxm {

namespace {

inline LaneColor EntryLanes(const ColorTable* table, int index) {
  if (!table) return LaneColor::Make(0, 0, 0, 255);
  const uint8_t* e = table->Entry(index);
  return LaneColor::Make(e[0], e[1], e[2], e[3]);
}

template <int kBits>
void ReadPacked(RasterContext* c, int x0, int x1, LaneColor* out) {
  constexpr int kPerByte = 8 / kBits;
  constexpr int kMask = (1 << kBits) - 1;
  for (int x = x0; x < x1; ++x) {
    int p = x + c->xOffset;
    int shift = kBits * (kPerByte - 1 - (p % kPerByte));
    int index = (c->row[p / kPerByte] >> shift) & kMask;
    *out++ = EntryLanes(c->colorTable, index);
  }
}

}  // namespace

void ReadRow1(RasterContext* c, int x0, int x1, LaneColor* out) { ReadPacked<1>(c, x0, x1, out); }
void ReadRow2(RasterContext* c, int x0, int x1, LaneColor* out) { ReadPacked<2>(c, x0, x1, out); }
void ReadRow4(RasterContext* c, int x0, int x1, LaneColor* out) { ReadPacked<4>(c, x0, x1, out); }

void ReadRow8(RasterContext* c, int x0, int x1, LaneColor* out) {
  const uint8_t* p = c->row + x0 + c->xOffset;
  for (int x = x0; x < x1; ++x) *out++ = EntryLanes(c->colorTable, *p++);
}

void ReadRow555(RasterContext* c, int x0, int x1, LaneColor* out) {
  const uint8_t* p = c->row + 2 * (x0 + c->xOffset);
  for (int x = x0; x < x1; ++x, p += 2) {
    uint32_t v = uint32_t(p[0]) | (uint32_t(p[1]) << 8);
    *out++ = LaneColor::Make(kExpand5[v & 31], kExpand5[(v >> 5) & 31], kExpand5[(v >> 10) & 31], 255);
  }
}

void ReadRow565(RasterContext* c, int x0, int x1, LaneColor* out) {
  const uint8_t* p = c->row + 2 * (x0 + c->xOffset);
  for (int x = x0; x < x1; ++x, p += 2) {
    uint32_t v = uint32_t(p[0]) | (uint32_t(p[1]) << 8);
    *out++ = LaneColor::Make(kExpand5[v & 31], Expand6((v >> 5) & 63), kExpand5[(v >> 11) & 31], 255);
  }
}

void ReadRow24(RasterContext* c, int x0, int x1, LaneColor* out) {
  const uint8_t* p = c->row + 3 * (x0 + c->xOffset);
  for (int x = x0; x < x1; ++x, p += 3) *out++ = LaneColor::Make(p[0], p[1], p[2], 255);
}

void ReadRow32(RasterContext* c, int x0, int x1, LaneColor* out) {
  const uint8_t* p = c->row + 4 * (x0 + c->xOffset);
  int n = x1 - x0;
  if (c->format == kFormat32Alpha) {
    for (int i = 0; i < n; ++i, p += 4) {
      uint32_t w;
      std::memcpy(&w, p, 4);
      out[i] = LaneFromArgb(w);
    }
  } else {
    for (int i = 0; i < n; ++i, p += 4) {
      uint32_t w;
      std::memcpy(&w, p, 4);
      out[i] = LaneFromArgb(w | 0xFF000000u);
    }
  }
}

void ReadBlankRow(RasterContext*, int x0, int x1, LaneColor* out) {
  const LaneColor blank = LaneColor::Make(255, 255, 255, 0);
  for (int x = x0; x < x1; ++x) *out++ = blank;
}

}  // namespace vxm
