#include "host/win/desktop/screen_surface.h"

#include <algorithm>
#include <new>

namespace vxm {
namespace {
int chosenScreenFormat = kFormatNone;
}

SRect RectToPlayerRect(const WinRect& rect) {
  SRect result;
  result.xmin = std::min(rect.left, rect.right);
  result.xmax = std::max(rect.left, rect.right);
  result.ymin = std::min(rect.top, rect.bottom);
  result.ymax = std::max(rect.top, rect.bottom);
  return result;
}

WinRect PlayerRectToRect(const SRect& rect) {
  if (rect.IsEmpty()) return WinRect{};
  return WinRect{rect.xmin, rect.ymin, rect.xmax, rect.ymax};
}

int BitsPerPixelOfFormat(int format) {
  static const int kBits[10] = {1, 2, 4, 8, 16, 16, 24, 32, 32, 32};
  return format >= 0 && format <= 9 ? kBits[format] : 0;
}

int GetChosenScreenFormat() { return chosenScreenFormat; }

void ChooseDibFormat(int) { chosenScreenFormat = kFormat32; }

void DefaultPaletteFor(int format, PaletteColors* colors) {
  *colors = PaletteColors{};
  if (format == kFormat1Bit) {
    colors->count = 2;
    colors->Set(1, 255, 255, 255);
  } else if (format == kFormat4Bit) {
    colors->count = 16;
    for (int i = 0; i < 16; ++i) {
      const uint8_t grey = i == 15 ? 255 : uint8_t(16 * i);
      colors->Set(i, grey, grey, grey);
    }
  } else {
    BuildColourCube(colors);
  }
}

PixelSurface* ConstructForScreen(void* owner, int width, int height) {
  if (GetChosenScreenFormat() == kFormatNone || BitsPerPixelOfFormat(GetChosenScreenFormat()) != kScreenBitsPerPixel)
    ChooseDibFormat(kScreenBitsPerPixel);
  return MakePixelSurface(owner, GetChosenScreenFormat(), nullptr, nullptr, width, height,
                          PixelSurface::kFlagBottomUp);
}

PixelSurface* MakePixelSurface(void* owner, int format, PalettePool* pool, const PooledPalette* palette,
                               int width, int height, uint32_t flags) {
  PooledPalette* acquired = nullptr;
  if (format >= kFormat1Bit && format <= kFormat8Bit && palette == nullptr && pool != nullptr) {
    PaletteColors colors;
    DefaultPaletteFor(format, &colors);
    acquired = pool->Acquire(colors, false);
    palette = acquired;
  }
  // The renderer's surface keeps its own copy of the colour table.
  PixelSurface* surface =
      new (std::nothrow) PixelSurface(width, height, format, palette ? &palette->table : nullptr, flags);
  if (acquired != nullptr) pool->Release(acquired);
  if (surface != nullptr) surface->ownerPlayer = owner;
  return surface;
}

void DestroyPixelSurface(PixelSurface* surface) { delete surface; }

int BlitToWindow(PixelSurface* surface, WindowBackend* window, int x, int y, int width, int height) {
  if (surface == nullptr) return 0;
  ++surface->lockCount;
  if (surface->bits == nullptr) return surface->lockCount;
  if (window != nullptr && surface->format == kFormat32) {
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = std::min(x + width, surface->width), bottom = std::min(y + height, surface->height);
    if (right > left && bottom > top) {
      int rowStep = 0;
      const uint8_t* topRow = PixelAddress(*surface, left, top, &rowStep);
      window->Present(topRow, rowStep, left, top, right - left, bottom - top);
    }
  }
  return --surface->lockCount;
}

}  // namespace vxm
