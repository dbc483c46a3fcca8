/*
 * Runs a modal dialog in an SDL window of its own and returns when its content reports that it is
 * done. The content object supplies the picture and receives keys, characters and clicks; this
 * code only places the window, translates events and copies pixels. The picture is painted anew
 * after each event, so any change in the content shows on the next round of the loop.
 */
#include <SDL2/SDL.h>

#include "platform/window/dialog_window.h"

namespace vxm {
namespace {

// Works on key codes, which follow the keyboard layout. Keys that give -1 are not passed on; typed
// text arrives separately as SDL_TEXTINPUT.
int DialogKeyOf(const SDL_KeyboardEvent& key) {
  switch (key.keysym.sym) {
    case SDLK_UP: return kDialogKeyUp;
    case SDLK_DOWN: return kDialogKeyDown;
    case SDLK_LEFT: return kDialogKeyLeft;
    case SDLK_RIGHT: return kDialogKeyRight;
    case SDLK_TAB: return (key.keysym.mod & KMOD_SHIFT) != 0 ? kDialogKeyBackTab : kDialogKeyTab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return kDialogKeyEnter;
    case SDLK_SPACE: return kDialogKeySpace;
    case SDLK_ESCAPE: return kDialogKeyEscape;
    case SDLK_BACKSPACE: return kDialogKeyBackspace;
    case SDLK_HOME: return kDialogKeyHome;
    case SDLK_END: return kDialogKeyEnd;
    default: return -1;
  }
}

// Wraps the picture's pixels in a surface without copying them, so that surface must not outlive
// the picture. The blit only reads it, which is what permits the const_cast.
void Show(SDL_Window* window, const CanvasPicture& picture) {
  SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(picture.pixels.data()),
                                                           picture.width, picture.height, 32, picture.width * 4,
                                                           SDL_PIXELFORMAT_ARGB8888);
  // Fetched for each showing, since SDL invalidates a window's surface when the window is resized.
  SDL_Surface* target = SDL_GetWindowSurface(window);
  if (canvas != nullptr && target != nullptr) {
    SDL_BlitSurface(canvas, nullptr, target, nullptr);
    SDL_UpdateWindowSurface(window);
  }
  if (canvas != nullptr) SDL_FreeSurface(canvas);
}

}  // namespace

bool RunSdlDialog(SDL_Window* owner, const char* title, DialogContent& content) {
  if (owner == nullptr && SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  CanvasPicture picture = content.Paint();
  if (picture.width <= 0 || picture.height <= 0) return false;
  // Stands in when the display can't be queried, and is wide enough that the clamping below hardly
  // matters.
  SDL_Rect screen{0, 0, 1 << 15, 1 << 15};
  const int display = owner != nullptr ? SDL_GetWindowDisplayIndex(owner) : 0;
  if (display >= 0) SDL_GetDisplayBounds(display, &screen);
  // Over the owner, else in the middle of the screen.
  int ownerX = screen.x, ownerY = screen.y, ownerW = screen.w, ownerH = screen.h;
  if (owner != nullptr) {
    SDL_GetWindowPosition(owner, &ownerX, &ownerY);
    SDL_GetWindowSize(owner, &ownerW, &ownerH);
  }
  // Centres, then clamps. An owner at x 1500, 400 wide, puts a 600-pixel box at 1400; on a
  // 1920-pixel screen it moves to 1320. Left and top are clamped last, so a box larger than the
  // screen keeps its top left corner visible.
  int x = ownerX + (ownerW - picture.width) / 2, y = ownerY + (ownerH - picture.height) / 2;
  if (x + picture.width > screen.x + screen.w) x = screen.x + screen.w - picture.width;
  if (y + picture.height > screen.y + screen.h) y = screen.y + screen.h - picture.height;
  if (x < screen.x) x = screen.x;
  if (y < screen.y) y = screen.y;
  SDL_Window* window = SDL_CreateWindow(title != nullptr ? title : "", x, y, picture.width, picture.height,
                                        SDL_WINDOW_SKIP_TASKBAR);
  if (window == nullptr) return false;
  if (owner != nullptr) SDL_SetWindowModalFor(window, owner);
  SDL_RaiseWindow(window);
  SDL_SetWindowInputFocus(window);
  const uint32_t id = SDL_GetWindowID(window);
  while (!content.done()) {
    Show(window, picture);
    SDL_Event event;
    // On a timeout the loop goes round again, so the picture is shown at least about every 200 ms
    // even without events.
    if (SDL_WaitEventTimeout(&event, 200) == 0) continue;
    switch (event.type) {
      case SDL_KEYDOWN:
        if (event.key.windowID == id) {
          if (const int key = DialogKeyOf(event.key); key >= 0) content.Key(key);
        }
        break;
      case SDL_TEXTINPUT:
        if (event.text.windowID == id) {
          for (const char* c = event.text.text; *c != '\0'; ++c) {
            // Only ASCII gets through: both UTF-8 bytes of "é" are 0x80 or above and are dropped.
            if (static_cast<unsigned char>(*c) < 0x80) content.Character(static_cast<unsigned char>(*c));
          }
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (event.button.windowID == id && event.button.button == SDL_BUTTON_LEFT) {
          content.Click(event.button.x, event.button.y);
        }
        break;
      case SDL_WINDOWEVENT:
        if (event.window.windowID == id && event.window.event == SDL_WINDOWEVENT_CLOSE) content.Close();
        break;
      case SDL_QUIT:
        SDL_PushEvent(&event);  // for the window's own loop
        // The loop ends only through done(), so Close has to make it true; otherwise the event
        // pushed back above would be read here again.
        content.Close();
        break;
      default:
        break;
    }
    picture = content.Paint();
  }
  SDL_DestroyWindow(window);
  return true;
}

}  // namespace vxm
