// The SDL2 player window: a streaming texture of the client size holds the
// presented picture; presenting updates the changed rectangle and redraws.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/window/sdl_event_translation.h"
#include "platform/window/sdl_popup_menu.h"
#include "platform/window/window_backend.h"

namespace vxm {
namespace {

bool Set(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] != 0;
}

// SDL is given only the drivers of the displays the environment names: on
// its own it would fall back to its offscreen driver, a window nobody sees.
// False, with the reason, when no display is named.
bool ChooseVideoDrivers(std::string* problem) {
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);  // SDL_VIDEODRIVER as well
  if (asked != nullptr && asked[0] != 0) return true;
  const bool wayland = Set("WAYLAND_DISPLAY"), x11 = Set("DISPLAY");
  if (!wayland && !x11) {
    *problem = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
    return false;
  }
  // Over an empty SDL_VIDEODRIVER too.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, wayland && x11 ? "wayland,x11" : wayland ? "wayland" : "x11",
                          SDL_HINT_OVERRIDE);
  return true;
}

// The displays the environment names, for the reason a window failed.
std::string NamedDisplays() {
  std::string named;
  for (const char* variable : {"WAYLAND_DISPLAY", "DISPLAY"}) {
    if (!Set(variable)) continue;
    if (!named.empty()) named += " or ";
    named += std::string(variable) + "=" + std::getenv(variable);
  }
  return named;
}

class SdlWindow final : public WindowBackend {
 public:
  explicit SdlWindow(EventQueue* queue) : queue_(queue) {}
  ~SdlWindow() override { Destroy(); }

  bool IsHeadless() const override { return false; }

  std::string OwnerHandle() const override {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window_ == nullptr || !SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return std::string();
    char text[32];
    std::snprintf(text, sizeof text, "x11:%lx", static_cast<unsigned long>(info.info.x11.window));
    return text;
  }

  // A window that cannot be made says why on the standard error.
  bool Create(const char* title, int width, int height) override {
    if (window_ != nullptr || width < 0 || height < 0) return false;
    std::string problem;
    if (!ChooseVideoDrivers(&problem)) return CannotCreate(problem);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      const std::string named = NamedDisplays();
      return CannotCreate(named.empty() ? std::string(SDL_GetError())
                                        : "no display answers at " + named + " (" + SDL_GetError() + ")");
    }
    videoStarted_ = true;
    window_ = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               width ? width : 1, height ? height : 1,
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (window_ == nullptr) return CannotCreate();
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr || !Resize(width, height)) return CannotCreate();
    SDL_StartTextInput();
    return true;
  }

  bool CannotCreate(const std::string& why = std::string()) {
    std::fprintf(stderr, "vexil: cannot open a window: %s\n", why.empty() ? SDL_GetError() : why.c_str());
    Destroy();
    return false;
  }

  void Destroy() override {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    for (SDL_Cursor*& cursor : cursors_) {
      if (cursor != nullptr) SDL_FreeCursor(cursor);
      cursor = nullptr;
    }
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted_ = false;
    frame_.clear();
    width_ = height_ = 0;
  }

  bool IsOpen() const override { return window_ != nullptr; }

  void Show(bool visible) override {
    if (window_ == nullptr) return;
    if (visible) {
      SDL_ShowWindow(window_);
      Redraw();
    } else {
      SDL_HideWindow(window_);
    }
  }

  void SetTitle(const char* title) override {
    if (window_ != nullptr) SDL_SetWindowTitle(window_, title ? title : "");
  }

  void GetClientSize(int* width, int* height) const override {
    *width = width_;
    *height = height_;
  }

  void SetClientSize(int width, int height) override {
    if (window_ == nullptr || width < 0 || height < 0) return;
    SDL_SetWindowSize(window_, width ? width : 1, height ? height : 1);
    Resize(width, height);
  }

  // Full screen is the window without its frame over the whole screen, and
  // back at its place and size: done by the window itself, it needs no
  // window manager to honour a request (without one such a request left
  // the window where it was with a picture of the screen's size in it).
  bool SetFullScreen(bool fullScreen) override {
    if (window_ == nullptr) return false;
    if (fullScreen == fullScreen_) return true;
    if (fullScreen) {
      SDL_Rect screen;
      const int display = SDL_GetWindowDisplayIndex(window_);
      if (display < 0 || SDL_GetDisplayBounds(display, &screen) != 0) return false;
      SDL_GetWindowPosition(window_, &savedX_, &savedY_);
      savedWidth_ = width_;
      savedHeight_ = height_;
      SDL_SetWindowBordered(window_, SDL_FALSE);
      SDL_SetWindowPosition(window_, screen.x, screen.y);
      SetClientSize(screen.w, screen.h);
      SDL_RaiseWindow(window_);
    } else {
      SDL_SetWindowBordered(window_, SDL_TRUE);
      SetClientSize(savedWidth_, savedHeight_);
      SDL_SetWindowPosition(window_, savedX_, savedY_);
    }
    fullScreen_ = fullScreen;
    // The player hears of the new size as of any other.
    if (queue_ != nullptr) queue_->Post(WM_SIZE, kSizeRestored, MakePointParam(width_, height_));
    return true;
  }

  void SetCursorKind(int kind) override {
    if (kind < 0 || kind > kCursorHidden) kind = kCursorArrow;
    cursorKind_ = kind;
    // Messages queued before the window closed still arrive; SDL's video
    // part is gone by then.
    if (window_ == nullptr) return;
    if (kind == kCursorHidden) {
      SDL_ShowCursor(SDL_DISABLE);
      return;
    }
    static const SDL_SystemCursor kSystem[4] = {SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_HAND,
                                               SDL_SYSTEM_CURSOR_IBEAM, SDL_SYSTEM_CURSOR_SIZEALL};
    if (cursors_[kind] == nullptr) cursors_[kind] = SDL_CreateSystemCursor(kSystem[kind]);
    if (cursors_[kind] != nullptr) SDL_SetCursor(cursors_[kind]);
    SDL_ShowCursor(SDL_ENABLE);
  }
  int GetCursorKind() const override { return cursorKind_; }

  void SetCapture(bool capture) override {
    if (capture == capture_) return;
    capture_ = capture;
    if (window_ != nullptr) SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
    if (!capture && queue_ != nullptr) queue_->Post(WM_CAPTURECHANGED);
  }
  bool HasCapture() const override { return capture_; }

  bool HasFocus() const override {
    return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS);
  }

  void SetKeyboardCodePage(uint32_t codePage) override { translation_.keyboardCodePage = codePage; }

  uint32_t TrackPopupMenu(const PopupMenu& menu, int x, int y) override {
    shownMenu_ = menu;
    if (window_ == nullptr) return 0;
    const uint32_t chosen = RunSdlPopupMenu(window_, menu, x, y);
    Redraw();  // the menu took the window's exposure events
    return chosen;
  }

  bool RunDialog(const char* title, DialogContent& content) override {
    if (window_ == nullptr) return false;
    const bool shown = RunSdlDialog(window_, title, content);
    Redraw();  // the dialog took the window's exposure events
    return shown;
  }

  void PumpEvents(EventQueue* queue) override {
    if (window_ == nullptr) return;
    SDL_GetWindowPosition(window_, &translation_.clientScreenX, &translation_.clientScreenY);
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        Resize(event.window.data1, event.window.data2);
      if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) Redraw();
      TranslateSdlEvent(event, translation_, queue);
    }
  }

  bool Present(const uint8_t* topRow, int rowStep, int x, int y, int width, int height) override {
    if (texture_ == nullptr) return false;
    if (!CopyIntoFrame(&frame_, width_, height_, topRow, rowStep, x, y, width, height)) return false;
    return Redraw();
  }

  bool ReadBack(std::vector<uint32_t>* pixels, int* width, int* height) override {
    if (renderer_ == nullptr) return false;
    pixels->assign(size_t(width_) * size_t(height_), 0);
    *width = width_;
    *height = height_;
    if (width_ == 0 || height_ == 0) return true;
    if (texture_ == nullptr) return false;
    // Read the picture as drawn, before it is presented again.
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels->data(), width_ * 4) != 0)
      return false;
    SDL_RenderPresent(renderer_);
    for (uint32_t& pixel : *pixels) pixel &= 0x00FFFFFFu;
    return true;
  }

 private:
  bool Resize(int width, int height) {
    if (width == width_ && height == height_ && (texture_ != nullptr || width == 0 || height == 0)) return true;
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    width_ = width;
    height_ = height;
    frame_.assign(size_t(width) * size_t(height), 0);
    if (width == 0 || height == 0) return true;
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
    return texture_ != nullptr;
  }

  bool Redraw() {
    if (texture_ == nullptr) return false;
    if (SDL_UpdateTexture(texture_, nullptr, frame_.data(), width_ * 4) != 0) return false;
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    return true;
  }

  EventQueue* queue_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_Cursor* cursors_[4] = {};
  bool videoStarted_ = false;
  bool fullScreen_ = false;
  int savedX_ = 0, savedY_ = 0, savedWidth_ = 0, savedHeight_ = 0;  // the window before full screen
  bool capture_ = false;
  int cursorKind_ = kCursorArrow;
  int width_ = 0, height_ = 0;
  std::vector<uint32_t> frame_;
  SdlTranslation translation_;
};

}  // namespace

std::unique_ptr<WindowBackend> CreateSdlWindow(EventQueue* queue) {
  return std::unique_ptr<WindowBackend>(new (std::nothrow) SdlWindow(queue));
}

}  // namespace vxm
