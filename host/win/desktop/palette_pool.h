// Shared, reference-counted palettes for palettised surfaces: each distinct
// colour table is kept once with its 4096-cell inverse table. Also the
// colour cube, the halftone palette and the system palette of this screen.
#pragma once

#include <cstdint>

#include "render/pixels/pixel_format.h"

namespace vxm {

// A colour table: a count and 256 entries of blue, green, red, flags.
struct PaletteColors {
  uint32_t count = 0;
  uint8_t entries[256][4] = {};

  void Set(int index, uint8_t red, uint8_t green, uint8_t blue, uint8_t flags = 0) {
    entries[index][0] = blue;
    entries[index][1] = green;
    entries[index][2] = red;
    entries[index][3] = flags;
  }
};

// Equal counts and equal blue, green and red of every counted entry.
bool ColourTablesEqual(const PaletteColors& a, const PaletteColors& b);
// The 216-colour cube: entry 36i + 6j + k has blue L[i], green L[j], red L[k].
void BuildColourCube(PaletteColors* colors);
// The nearest entry of each 4-bit red, green, blue cell, by growing radius.
void BuildInverseTable(const PaletteColors& colors, uint8_t inverse[4096]);

constexpr uint8_t kPaletteNoCollapse = 4;

struct PooledPalette {
  // The renderer's form: entries at 8 and the inverse table at 1032; the
  // count is in the first 4 header bytes.
  ColorTable table;
  PaletteColors colors;
  PooledPalette* next = nullptr;
  uint32_t refCount = 0;
  // Stands for the platform palette object; palettes need none on this screen.
  bool deviceCreated = false;
};

class PalettePool {
 public:
  PalettePool() = default;
  ~PalettePool();
  PalettePool(const PalettePool&) = delete;
  PalettePool& operator=(const PalettePool&) = delete;

  // An existing palette with an equal table (unless forceNew), its count
  // raised; else a new one with count 1. Null when memory runs out.
  PooledPalette* Acquire(const PaletteColors& colors, bool forceNew);
  // The new reference count; at 0 the palette is freed.
  uint32_t Release(PooledPalette* palette);
  int count() const { return count_; }
  PooledPalette* remembered = nullptr;

 private:
  PooledPalette* first_ = nullptr;
  int count_ = 0;
};

// What a true-colour screen answers: 32 bits per pixel, 20 reserved colours.
constexpr int kScreenBitsPerPixel = 32;
constexpr int kScreenReservedColours = 20;

// The system palette: the 20 static colours at both ends, black between.
void GetSystemPaletteEntries(PaletteColors* colors);
// The halftone palette (built once): half the reserved system colours at each
// end, 20 greys, then the colour cube with red slowest.
const PaletteColors& GetHalftonePalette();

// Releases a non-null palette to the pool and clears the variable.
void ReleaseStandardPalette(PalettePool* pool, PooledPalette** palette);

}  // namespace vxm
