/*
 * Runs a popup menu modally over an SDL window. A level of the menu is laid out, opened as a
 * borderless window and painted from a pixel buffer, while a nested event loop turns SDL events
 * into calls on one PopupMenuNavigation. That object holds the highlight, the submenu state and
 * the choice; a turn of the loop first makes the windows match it, then repaints and waits for an
 * event. The loop ends once the navigation is done, and the MenuWindow destructors take the
 * windows down.
 */
#include "platform/window/sdl_popup_menu.h"

#include <SDL2/SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/window/popup_menu_navigation.h"
#include "platform/window/popup_menu_painter.h"

namespace vxm {
namespace {

// One shown level of the menu.
struct MenuWindow {
  SDL_Window* window = nullptr;
  // Borrowed from the menu given to RunSdlPopupMenu, so that menu must outlive the window.
  const std::vector<PopupMenuItem>* items = nullptr;
  PopupMenuLayout layout;
  // Where Open put the window after fitting it to the screen; the submenu is placed from here.
  int screenX = 0, screenY = 0;
  int forItem = -1;  // a submenu: the item it belongs to

  ~MenuWindow() {
    if (window != nullptr) SDL_DestroyWindow(window);
  }
  uint32_t id() const { return window != nullptr ? SDL_GetWindowID(window) : 0; }

  // The right and bottom edges are fitted first, the left and top last, so a level larger than the
  // screen keeps its top-left corner in view. On a screen 1920 wide starting at 0, x 1800 with
  // width 200 becomes 1720.
  bool Open(const std::vector<PopupMenuItem>& levelItems, DeviceFont* font, int x, int y, const SDL_Rect& screen) {
    items = &levelItems;
    layout = LayOutPopupMenu(levelItems, font);
    // Inside the screen.
    if (x + layout.width > screen.x + screen.w) x = screen.x + screen.w - layout.width;
    if (y + layout.height > screen.y + screen.h) y = screen.y + screen.h - layout.height;
    if (x < screen.x) x = screen.x;
    if (y < screen.y) y = screen.y;
    screenX = x;
    screenY = y;
    window = SDL_CreateWindow("", x, y, layout.width, layout.height,
                              SDL_WINDOW_POPUP_MENU | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP);
    if (window == nullptr) return false;
    SDL_ShowWindow(window);
    return true;
  }

  void Paint(DeviceFont* font, int highlight) {
    if (window == nullptr) return;
    PopupMenuPicture picture = PaintPopupMenu(*items, layout, font, highlight);
    // This surface borrows the picture's pixels without copying, so it must be freed before the
    // picture goes; the window's own surface belongs to SDL and is not freed.
    SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormatFrom(picture.pixels.data(), picture.width, picture.height, 32,
                                                             picture.width * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (canvas != nullptr && target != nullptr) {
      SDL_BlitSurface(canvas, nullptr, target, nullptr);
      SDL_UpdateWindowSurface(window);
    }
    if (canvas != nullptr) SDL_FreeSurface(canvas);
  }
};

// Whether the window's leave event waits in the queue: SDL tells of the
// pointer leaving a window by a motion clamped to its edge, then the leave.
bool LeavePending(uint32_t windowId) {
  SDL_Event pending[32];
  // Peeking leaves the events queued for the menu's loop.
  const int n = SDL_PeepEvents(pending, 32, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
  for (int i = 0; i < n; ++i) {
    if (pending[i].window.windowID == windowId && pending[i].window.event == SDL_WINDOWEVENT_LEAVE) return true;
  }
  return false;
}

int MenuKeyOf(const SDL_KeyboardEvent& key) {
  switch (key.keysym.sym) {
    case SDLK_DOWN: return kMenuKeyDown;
    case SDLK_UP: return kMenuKeyUp;
    case SDLK_TAB: return (key.keysym.mod & KMOD_SHIFT) != 0 ? kMenuKeyBackTab : kMenuKeyTab;
    case SDLK_RIGHT: return kMenuKeyRight;
    case SDLK_LEFT: return kMenuKeyLeft;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_SPACE: return kMenuKeyEnter;
    case SDLK_ESCAPE: return kMenuKeyEscape;
    default: return -1;
  }
}

}  // namespace

// The loop takes the owner's events as well, so the caller redraws the owner afterwards. The
// result is also 0 for a null owner, an empty menu or a top window that cannot be made.
uint32_t RunSdlPopupMenu(SDL_Window* owner, const PopupMenu& menu, int x, int y) {
  if (owner == nullptr || menu.items.empty()) return 0;
  std::unique_ptr<DeviceFont> font = CreatePopupMenuFont();
  int ownerX = 0, ownerY = 0;
  SDL_GetWindowPosition(owner, &ownerX, &ownerY);
  SDL_Rect screen{0, 0, 1 << 15, 1 << 15};
  const int display = SDL_GetWindowDisplayIndex(owner);
  if (display >= 0) SDL_GetDisplayBounds(display, &screen);
  MenuWindow top;
  if (!top.Open(menu.items, font.get(), ownerX + x, ownerY + y, screen)) return 0;
  std::unique_ptr<MenuWindow> sub;
  PopupMenuNavigation navigation(menu);
  const uint32_t ownerId = SDL_GetWindowID(owner);
  while (!navigation.done()) {
    // The open submenu beside its item.
    const int item = navigation.highlight();
    // A highlight moving from one submenu item to another replaces the window, as forItem no
    // longer matches.
    if (navigation.submenuOpen() && (sub == nullptr || sub->forItem != item)) {
      sub = std::make_unique<MenuWindow>();
      sub->forItem = item;
      // Overlaps the parent's right edge by 3 pixels: a parent at 100 and 180 wide gives x 277,
      // before Open fits it to the screen.
      if (!sub->Open(menu.items[size_t(item)].submenu, font.get(), top.screenX + top.layout.width - 3,
                     top.screenY + top.layout.tops[size_t(item)] - kMenuBorder, screen)) {
        sub.reset();
      }
    } else if (!navigation.submenuOpen() && sub != nullptr) {
      sub.reset();
    }
    top.Paint(font.get(), item);
    if (sub != nullptr) sub->Paint(font.get(), navigation.subHighlight());
    SDL_Event event;
    // A timeout goes round again, so the windows are repainted even when no event comes.
    if (SDL_WaitEventTimeout(&event, 200) == 0) continue;
    auto levelOf = [&](uint32_t windowId) { return windowId == top.id() ? 0 : sub && windowId == sub->id() ? 1 : -1; };
    // Needs level 0 or 1, since any other value would reach through sub; callers test levelOf
    // first, which gives 1 only while sub exists.
    auto indexAt = [&](int level, int px, int py) {
      const MenuWindow& w = level == 0 ? top : *sub;
      return w.layout.ItemAt(*w.items, px, py);
    };
    switch (event.type) {
      case SDL_MOUSEMOTION: {
        // The motion that tells of the pointer leaving a window (a fast move
        // into the submenu) changes nothing.
        const int level = levelOf(event.motion.windowID);
        if (level >= 0 && !LeavePending(event.motion.windowID)) {
          navigation.Hover(level, indexAt(level, event.motion.x, event.motion.y));
        }
        break;
      }
      case SDL_MOUSEBUTTONUP: {
        // Items are taken on the button's release; a press matters only outside the menu's
        // windows, where it dismisses the menu.
        const int level = levelOf(event.button.windowID);
        if (level >= 0) navigation.Click(level, indexAt(level, event.button.x, event.button.y));
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
        if (levelOf(event.button.windowID) < 0) navigation.Click(-1, -1);
        break;
      case SDL_KEYDOWN:
        if (const int key = MenuKeyOf(event.key); key >= 0) navigation.Key(key);
        break;
      case SDL_TEXTINPUT:
        if (event.text.text[0] != '\0') navigation.Character(static_cast<unsigned char>(event.text.text[0]));
        break;
      case SDL_WINDOWEVENT:
        // The keyboard focus leaving for another program ends the menu; it
        // may also pass to the menu's own windows (the pointer's window has
        // it where the focus follows the pointer), which keeps it open.
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST &&
            (event.window.windowID == ownerId || levelOf(event.window.windowID) >= 0)) {
          // Lets SDL take in a focus gain that follows the loss, so the query below sees where the
          // focus went.
          SDL_PumpEvents();
          SDL_Window* focus = SDL_GetKeyboardFocus();
          const uint32_t focusId = focus != nullptr ? SDL_GetWindowID(focus) : 0;
          if (focusId == 0 || (focusId != ownerId && levelOf(focusId) < 0)) navigation.Click(-1, -1);
        }
        break;
      case SDL_QUIT:
        SDL_PushEvent(&event);  // for the window's own loop
        navigation.Click(-1, -1);
        break;
      default:
        break;
    }
  }
  return navigation.chosen();
}

}  // namespace vxm
