#include "host/win/desktop/palette_pool.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/memory/mem_alloc.h"

namespace vxm {
namespace {

constexpr uint8_t kCubeLevels[6] = {0x00, 0x33, 0x66, 0x99, 0xCC, 0xFF};

// The static colours of the system palette (red, green, blue): ten at the
// start, ten at the end.
constexpr uint8_t kStaticColours[20][3] = {
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
    {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

int CellValue(int c) { return c == 15 ? 255 : c * 16; }

}  // namespace

bool ColourTablesEqual(const PaletteColors& a, const PaletteColors& b) {
  if (a.count != b.count) return false;
  const uint32_t count = a.count > 256 ? 256 : a.count;
  for (uint32_t i = 0; i < count; ++i) {
    if (memcmp(a.entries[i], b.entries[i], 3) != 0) return false;
  }
  return true;
}

void BuildColourCube(PaletteColors* colors) {
  *colors = PaletteColors{};
  colors->count = 216;
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j)
      for (int k = 0; k < 6; ++k) colors->Set(36 * i + 6 * j + k, kCubeLevels[k], kCubeLevels[j], kCubeLevels[i]);
}

void BuildInverseTable(const PaletteColors& colors, uint8_t inverse[4096]) {
  memset(inverse, 0, 4096);
  uint8_t distance[4096];
  memset(distance, 255, sizeof distance);
  int unset = 4096;
  const int count = colors.count > 256 ? 256 : int(colors.count);
  for (int radius = 3; radius <= 15 && unset > 0 && count > 0; ++radius) {
    for (int index = 0; index < count; ++index) {
      const int blue = colors.entries[index][0], green = colors.entries[index][1], red = colors.entries[index][2];
      const int r4 = red >> 4, g4 = green >> 4, b4 = blue >> 4;
      for (int r = r4 - radius < 0 ? 0 : r4 - radius; r <= (r4 + radius > 15 ? 15 : r4 + radius); ++r) {
        const int dr = abs(CellValue(r) - red);
        for (int g = g4 - radius < 0 ? 0 : g4 - radius; g <= (g4 + radius > 15 ? 15 : g4 + radius); ++g) {
          const int dg = abs(CellValue(g) - green);
          for (int b = b4 - radius < 0 ? 0 : b4 - radius; b <= (b4 + radius > 15 ? 15 : b4 + radius); ++b) {
            int d = dr + dg + abs(CellValue(b) - blue);
            if (d > 254) d = 254;
            const int cell = r * 256 + g * 16 + b;
            if (d < distance[cell]) {
              if (distance[cell] == 255) --unset;
              distance[cell] = uint8_t(d);
              inverse[cell] = uint8_t(index);
            }
          }
        }
      }
    }
  }
}

PalettePool::~PalettePool() {
  while (first_ != nullptr) {
    PooledPalette* next = first_->next;
    first_->~PooledPalette();
    MemFree(first_);
    first_ = next;
  }
}

PooledPalette* PalettePool::Acquire(const PaletteColors& colors, bool forceNew) {
  if (!forceNew) {
    for (PooledPalette* palette = first_; palette != nullptr; palette = palette->next) {
      if (ColourTablesEqual(palette->colors, colors)) {
        ++palette->refCount;
        return palette;
      }
    }
  }
  void* memory = MemAlloc(sizeof(PooledPalette));
  if (memory == nullptr) return nullptr;
  PooledPalette* palette = new (memory) PooledPalette();
  palette->colors = colors;
  if (palette->colors.count > 256) palette->colors.count = 256;
  memset(palette->table.bytes, 0, sizeof palette->table.bytes);
  const uint32_t count = palette->colors.count;
  memcpy(palette->table.bytes, &count, 4);
  memcpy(palette->table.bytes + ColorTable::kEntriesOffset, palette->colors.entries, 4 * 256);
  BuildInverseTable(palette->colors, palette->table.MutableInverse());
  palette->deviceCreated = true;
  palette->refCount = 1;
  palette->next = first_;
  first_ = palette;
  ++count_;
  return palette;
}

uint32_t PalettePool::Release(PooledPalette* palette) {
  if (palette == nullptr || palette->refCount == 0) return 0;
  if (--palette->refCount != 0) return palette->refCount;
  for (PooledPalette** link = &first_; *link != nullptr; link = &(*link)->next) {
    if (*link == palette) {
      *link = palette->next;
      break;
    }
  }
  palette->deviceCreated = false;
  if (remembered == palette) remembered = nullptr;
  --count_;
  palette->~PooledPalette();
  MemFree(palette);
  return 0;
}

void GetSystemPaletteEntries(PaletteColors* colors) {
  *colors = PaletteColors{};
  colors->count = 256;
  for (int i = 0; i < 10; ++i) {
    colors->Set(i, kStaticColours[i][0], kStaticColours[i][1], kStaticColours[i][2]);
    colors->Set(246 + i, kStaticColours[10 + i][0], kStaticColours[10 + i][1], kStaticColours[10 + i][2]);
  }
}

const PaletteColors& GetHalftonePalette() {
  static const PaletteColors halftone = [] {
    PaletteColors colors;
    GetSystemPaletteEntries(&colors);
    const int half = kScreenReservedColours / 2;
    for (int i = half; i < 256 - half; ++i) {
      const int n = i - half;
      if (n < 20) {
        const uint8_t grey = uint8_t(255 * n / 19);
        colors.Set(i, grey, grey, grey, kPaletteNoCollapse);
      } else {
        const int m = n - 20;
        colors.Set(i, kCubeLevels[(m / 36) % 6], kCubeLevels[(m / 6) % 6], kCubeLevels[m % 6], kPaletteNoCollapse);
      }
    }
    return colors;
  }();
  return halftone;
}

void ReleaseStandardPalette(PalettePool* pool, PooledPalette** palette) {
  if (*palette == nullptr) return;
  pool->Release(*palette);
  *palette = nullptr;
}

}  // namespace vxm
