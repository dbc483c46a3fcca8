#include "platform/window/screen_size.h"

#include <SDL2/SDL.h>

#include "platform/window/window_backend.h"

namespace vxm {

namespace {

bool ReadDesktopMode(int* width, int* height) {
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
  *width = mode.w;
  *height = mode.h;
  return true;
}

}  // namespace

bool GetPrimaryScreenSize(int* width, int* height) {
  *width = 0;
  *height = 0;
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return ReadDesktopMode(width, height);
  bool read = false;
  if (HeadlessRequested()) {
    // The window is an in-memory one: ask the offscreen display, started
    // just for this and stopped again.
    if (SDL_VideoInit("offscreen") != 0) return false;
    read = ReadDesktopMode(width, height);
    SDL_VideoQuit();
  } else {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    read = ReadDesktopMode(width, height);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  if (!read) {
    *width = 0;
    *height = 0;
  }
  return read;
}

}  // namespace vxm
