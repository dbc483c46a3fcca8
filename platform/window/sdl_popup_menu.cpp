#include "platform/window/sdl_popup_menu.h"

#include <SDL2/SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/fonts/device_font.h"
#include "platform/window/popup_menu_layout.h"
#include "platform/window/popup_menu_navigation.h"

namespace vxm {
namespace {

constexpr uint32_t kBackground = 0xF2F2F2;
constexpr uint32_t kBorder = 0x7A7A7A;
constexpr uint32_t kHighlight = 0x3574C4;
constexpr uint32_t kText = 0x101010;
constexpr uint32_t kHighlightText = 0xFFFFFF;
constexpr uint32_t kGrayedText = 0x9A9A9A;
constexpr uint32_t kSeparatorLine = 0xC4C4C4;
constexpr int kFontPixels = 13;

// UTF-16 units of a UTF-8 caption (characters beyond the first plane and
// broken sequences show as the replacement character).
std::vector<uint16_t> Units(const std::string& utf8) {
  std::vector<uint16_t> units;
  size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const int n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    uint32_t code = n == 1 ? (c < 0x80 ? c : 0xFFFD) : n == 4 ? 0xFFFD : (c & (n == 2 ? 0x1F : 0x0F));
    for (int k = 1; k < n && n < 4; ++k) {
      const size_t at = i + size_t(k);
      const unsigned char next = at < utf8.size() ? static_cast<unsigned char>(utf8[at]) : 0;
      code = (next & 0xC0) == 0x80 ? (code << 6 | (next & 0x3F)) : 0xFFFD;
      if (code == 0xFFFD) break;
    }
    units.push_back(uint16_t(code));
    i += size_t(n);
  }
  return units;
}

// A pixel buffer of one menu window, painted and then shown.
class MenuCanvas {
 public:
  MenuCanvas(int width, int height)
      : surface_(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888)) {}
  ~MenuCanvas() {
    if (surface_ != nullptr) SDL_FreeSurface(surface_);
  }
  bool valid() const { return surface_ != nullptr; }
  SDL_Surface* surface() const { return surface_; }

  void Fill(int x, int y, int w, int h, uint32_t rgb) {
    SDL_Rect r{x, y, w, h};
    SDL_FillRect(surface_, &r, 0xFF000000u | rgb);
  }
  void Blend(int x, int y, uint32_t rgb, uint32_t coverage) {
    if (x < 0 || y < 0 || x >= surface_->w || y >= surface_->h || coverage == 0) return;
    auto* p = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface_->pixels) + y * surface_->pitch) + x;
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
      const uint32_t a = (*p >> shift) & 0xFF, b = (rgb >> shift) & 0xFF;
      out |= ((a * (255 - coverage) + b * coverage) / 255) << shift;
    }
    *p = out;
  }
  void Text(DeviceFont* font, int x, int baseline, const std::string& caption, uint32_t rgb) {
    if (font == nullptr) return;
    int pen = x;
    for (uint16_t code : Units(caption)) {
      DeviceGlyphImage glyph;
      if (!font->RenderGlyph(code, &glyph)) continue;
      for (int row = 0; row < glyph.height; ++row) {
        for (int col = 0; col < glyph.width; ++col) {
          Blend(pen + glyph.left + col, baseline - glyph.top + row, rgb, glyph.coverage[row * glyph.pitch + col]);
        }
      }
      pen += glyph.advance;
    }
  }
  // A check mark in a box of the item's height at the left.
  void Check(int x, int y, uint32_t rgb) {
    static constexpr int kPoints[][2] = {{0, 4}, {1, 5}, {2, 6}, {3, 5}, {4, 4}, {5, 3}, {6, 2}, {7, 1}};
    for (const auto& p : kPoints) {
      Blend(x + p[0], y + p[1], rgb, 255);
      Blend(x + p[0], y + p[1] + 1, rgb, 255);
    }
  }
  // A small triangle pointing right.
  void Arrow(int x, int y, uint32_t rgb) {
    for (int i = 0; i < 4; ++i) {
      for (int j = -i; j <= i; ++j) Blend(x + 3 - i, y + j, rgb, 255);
    }
  }

 private:
  SDL_Surface* surface_;
};

int CaptionWidth(DeviceFont* font, const std::string& text) {
  if (font == nullptr) return int(text.size()) * 7;
  const std::vector<uint16_t> units = Units(text);
  return font->MeasureText(units.data(), int(units.size()), nullptr);
}

// One shown level of the menu.
struct MenuWindow {
  SDL_Window* window = nullptr;
  const std::vector<PopupMenuItem>* items = nullptr;
  PopupMenuLayout layout;
  int screenX = 0, screenY = 0;
  int forItem = -1;  // a submenu: the item it belongs to

  ~MenuWindow() {
    if (window != nullptr) SDL_DestroyWindow(window);
  }
  uint32_t id() const { return window != nullptr ? SDL_GetWindowID(window) : 0; }

  bool Open(const std::vector<PopupMenuItem>& levelItems, DeviceFont* font, int x, int y, const SDL_Rect& screen) {
    items = &levelItems;
    layout = LayOutMenu(levelItems, [font](const std::string& t) { return CaptionWidth(font, t); });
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
    MenuCanvas canvas(layout.width, layout.height);
    if (!canvas.valid()) return;
    canvas.Fill(0, 0, layout.width, layout.height, kBorder);
    canvas.Fill(1, 1, layout.width - 2, layout.height - 2, kBackground);
    const int ascent = font != nullptr ? font->metrics().ascent : 10;
    const int textHeight = font != nullptr ? font->metrics().height : 13;
    for (size_t i = 0; i < items->size(); ++i) {
      const PopupMenuItem& item = (*items)[i];
      const int top = layout.tops[i], h = layout.heights[i];
      if (item.separator) {
        canvas.Fill(kMenuBorder + 4, top + h / 2, layout.width - 2 * kMenuBorder - 8, 1, kSeparatorLine);
        continue;
      }
      const bool lit = int(i) == highlight;
      if (lit) canvas.Fill(kMenuBorder, top, layout.width - 2 * kMenuBorder, h, kHighlight);
      const uint32_t color = item.grayed ? kGrayedText : lit ? kHighlightText : kText;
      if (item.checked) canvas.Check(kMenuBorder + 7, top + h / 2 - 4, color);
      canvas.Text(font, kMenuBorder + kMenuCheckColumn, top + (h - textHeight) / 2 + ascent, PlainCaption(item.caption),
                  color);
      if (item.IsSubmenu()) canvas.Arrow(layout.width - kMenuBorder - 12, top + h / 2, color);
    }
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (target == nullptr) return;
    SDL_BlitSurface(canvas.surface(), nullptr, target, nullptr);
    SDL_UpdateWindowSurface(window);
  }
};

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

uint32_t RunSdlPopupMenu(SDL_Window* owner, const PopupMenu& menu, int x, int y) {
  if (owner == nullptr || menu.items.empty()) return 0;
  DeviceFontDesc desc;
  desc.Init(kFontPixels, "_sans", 0, false);
  std::unique_ptr<DeviceFont> font(DeviceFont::Create(desc));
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
    if (navigation.submenuOpen() && (sub == nullptr || sub->forItem != item)) {
      sub = std::make_unique<MenuWindow>();
      sub->forItem = item;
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
    if (SDL_WaitEventTimeout(&event, 200) == 0) continue;
    auto levelOf = [&](uint32_t windowId) { return windowId == top.id() ? 0 : sub && windowId == sub->id() ? 1 : -1; };
    auto indexAt = [&](int level, int px, int py) {
      const MenuWindow& w = level == 0 ? top : *sub;
      return w.layout.ItemAt(*w.items, px, py);
    };
    switch (event.type) {
      case SDL_MOUSEMOTION: {
        const int level = levelOf(event.motion.windowID);
        if (level >= 0) navigation.Hover(level, indexAt(level, event.motion.x, event.motion.y));
        break;
      }
      case SDL_MOUSEBUTTONUP: {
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
        if (event.window.windowID == ownerId && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          navigation.Click(-1, -1);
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
