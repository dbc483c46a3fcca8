// The window surface: the screen format choice (always 32-bit here: the
// window takes 0x00RRGGBB pixels), surfaces of the renderer's formats with
// their default palettes, the blit to the window, and rectangle conversions.
#pragma once

#include <cstdint>

#include "core/base/geometry.h"
#include "host/win/desktop/palette_pool.h"
#include "platform/window/window_backend.h"
#include "render/pixels/pixel_surface.h"

namespace vxm {

// The platform's rectangle: left, top, right, bottom.
struct WinRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// {xmin, xmax, ymin, ymax} with each pair ordered.
SRect RectToPlayerRect(const WinRect& rect);
// All zero for the empty rectangle.
WinRect PlayerRectToRect(const SRect& rect);

// 1, 2, 4, 8, 16, 16, 24, 32, 32, 32 for the formats 0 to 9.
int BitsPerPixelOfFormat(int format);
// The chosen window format: kFormatNone until ChooseDibFormat ran.
int GetChosenScreenFormat();
// Chooses the window surface format for a screen depth. The window accepts
// 32-bit pixels only, so the choice is format 7 (no timing probe).
void ChooseDibFormat(int screenBitsPerPixel);

// The palette a palettised surface gets when none is given: black and white
// for 1 bit, 16 greys for 4 bits, else the colour cube.
void DefaultPaletteFor(int format, PaletteColors* colors);

// A window surface of the chosen format, rows bottom-up. Null on failure.
PixelSurface* ConstructForScreen(void* owner, int width, int height);
// A surface of the given format; palettised formats take the palette's
// colours, or the default palette acquired from the pool.
PixelSurface* MakePixelSurface(void* owner, int format, PalettePool* pool, const PooledPalette* palette,
                               int width, int height, uint32_t flags);
void DestroyPixelSurface(PixelSurface* surface);

// Copies the rectangle (same coordinates in the surface and the window) to
// the window; returns the lock count after the blit. Only 32-bit window
// surfaces (format 7) can be blitted.
int BlitToWindow(PixelSurface* surface, WindowBackend* window, int x, int y, int width, int height);

}  // namespace vxm
