// Reading the pixels of a decoded 32-bit BitmapSurface in tests.
#pragma once

#include <cstdint>
#include <vector>

#include "render/pixels/bitmap_surface.h"

namespace imgtest {

// Frees a surface's storage when the test ends.
struct OwnedSurface {
  vxm::BitmapSurface surface;
  ~OwnedSurface() { surface.Free(); }
  vxm::BitmapSurface* operator->() { return &surface; }
  vxm::BitmapSurface* get() { return &surface; }
};

// Every pixel of a depth-5 surface, row by row.
inline std::vector<uint32_t> Pixels(vxm::BitmapSurface& s) {
  std::vector<uint32_t> out;
  s.Lock();
  if (s.bits != nullptr) {
    for (int32_t y = 0; y < s.height; ++y) {
      const uint32_t* row = reinterpret_cast<const uint32_t*>(s.Row(y));
      out.insert(out.end(), row, row + s.width);
    }
  }
  s.Unlock();
  return out;
}

}  // namespace imgtest
