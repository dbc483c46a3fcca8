/*
 * Stands in for a window where there is no display, and picks which kind of window a run gets.
 * CreateWindowBackend asks HeadlessRequested first, so the environment decides before an SDL
 * window is made. In the in-memory window, Create, SetClientSize and SetFullScreen size one frame
 * through Resize, Present copies pictures into it through CopyIntoFrame, and ReadBack hands it
 * out. Present and ReadBack fail unless the window is open.
 */
#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/window/window_backend.h"

namespace vxm {

// Clips the picture to the frame and copies what is left; false when nothing is visible. The frame
// must already hold frameWidth * frameHeight pixels, as the rows are written straight into its
// storage.
bool CopyIntoFrame(std::vector<uint32_t>* frame, int frameWidth, int frameHeight, const uint8_t* topRow,
                   int rowStep, int x, int y, int width, int height) {
  if (topRow == nullptr || width <= 0 || height <= 0) return false;
  // With x = -10 and width 50 in a frame 100 wide, left is 0 and right 40; the source then starts
  // 10 pixels (40 bytes) into each row.
  int left = x < 0 ? 0 : x, top = y < 0 ? 0 : y;
  int right = x + width > frameWidth ? frameWidth : x + width;
  int bottom = y + height > frameHeight ? frameHeight : y + height;
  if (right <= left || bottom <= top) return false;
  for (int row = top; row < bottom; ++row) {
    // The signed arithmetic lets rowStep be negative, for a picture stored bottom row first with
    // topRow at its last row in memory.
    const uint8_t* source = topRow + ptrdiff_t(row - y) * rowStep + ptrdiff_t(left - x) * 4;
    uint32_t* target = frame->data() + size_t(row) * size_t(frameWidth) + size_t(left);
    memcpy(target, source, size_t(right - left) * 4);
    // The top byte is cleared so that frames read back compare by colour alone, whatever the
    // source held there.
    for (int i = 0; i < right - left; ++i) target[i] &= 0x00FFFFFFu;
  }
  return true;
}

bool HeadlessRequested() {
  const char* headless = getenv("VXM_HEADLESS");
  // Only the exact value "1" counts; with another value the SDL driver still decides.
  if (headless != nullptr && strcmp(headless, "1") == 0) return true;
  const char* driver = getenv("SDL_VIDEODRIVER");
  return driver != nullptr && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0);
}

namespace {

// A window without a display: the client area is an in-memory frame, focus
// is always held, input arrives as messages posted by tests or scripts.
class HeadlessWindow final : public WindowBackend {
 public:
  bool IsHeadless() const override { return true; }
  bool Create(const char*, int width, int height) override {
    if (width < 0 || height < 0) return false;
    open_ = true;
    Resize(width, height);
    return true;
  }
  void Destroy() override {
    open_ = false;
    frame_.clear();
    width_ = height_ = 0;
  }
  bool IsOpen() const override { return open_; }
  void Show(bool) override {}
  void SetTitle(const char*) override {}
  void GetClientSize(int* width, int* height) const override {
    *width = width_;
    *height = height_;
  }
  void SetClientSize(int width, int height) override {
    if (open_ && width >= 0 && height >= 0) Resize(width, height);
  }
  // Full screen covers a virtual screen of 1024 x 768; the size before
  // comes back when it ends.
  bool SetFullScreen(bool on) override {
    if (!open_) return false;
    if (on == fullScreen_) return true;
    if (on) {
      // The size must be saved before Resize overwrites it, and a repeated request returns earlier
      // so that it cannot save the virtual screen's size instead.
      savedWidth_ = width_;
      savedHeight_ = height_;
      Resize(kScreenWidth, kScreenHeight);
    } else {
      Resize(savedWidth_, savedHeight_);
    }
    fullScreen_ = on;
    return true;
  }
  void SetCursorKind(int kind) override { cursor_ = kind; }
  int GetCursorKind() const override { return cursor_; }
  void SetCapture(bool capture) override { capture_ = capture; }
  bool HasCapture() const override { return capture_; }
  bool HasFocus() const override { return open_; }
  void SetKeyboardCodePage(uint32_t) override {}
  uint32_t TrackPopupMenu(const PopupMenu& menu, int, int) override {
    // Nobody can pick here, so the menu is kept for inspection and the answer is 0, no command.
    shownMenu_ = menu;
    return 0;
  }
  bool RunDialog(const char*, DialogContent&) override { return false; }
  // Once SDL's audio or events part is up, SDL has taken SIGINT and SIGTERM
  // and turns them into its quit event: the window closes on it as on the
  // close button, or Ctrl-C and kill would be swallowed.
  void PumpEvents(EventQueue* queue) override {
    if (queue == nullptr || SDL_WasInit(SDL_INIT_EVENTS) == 0) return;
    SDL_PumpEvents();
    SDL_Event event;
    // SDL_PeepEvents does not pump by itself, hence the call above. The type range takes out one
    // quit event and leaves other events queued.
    if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT) > 0) queue->Post(WM_CLOSE);
  }
  bool Present(const uint8_t* topRow, int rowStep, int x, int y, int width, int height) override {
    return open_ && CopyIntoFrame(&frame_, width_, height_, topRow, rowStep, x, y, width, height);
  }
  bool ReadBack(std::vector<uint32_t>* pixels, int* width, int* height) override {
    if (!open_) return false;
    *pixels = frame_;
    *width = width_;
    *height = height_;
    return true;
  }

 private:
  void Resize(int width, int height) {
    width_ = width;
    height_ = height;
    // Each resize drops the old picture and starts from zeros, which keeps the frame's length
    // equal to width * height.
    frame_.assign(size_t(width) * size_t(height), 0);
  }

  bool open_ = false;
  bool capture_ = false;
  int cursor_ = kCursorArrow;
  static constexpr int kScreenWidth = 1024, kScreenHeight = 768;
  bool fullScreen_ = false;
  int savedWidth_ = 0, savedHeight_ = 0;
  int width_ = 0, height_ = 0;
  std::vector<uint32_t> frame_;
};

}  // namespace

std::unique_ptr<WindowBackend> CreateHeadlessWindow() {
  // A failed allocation gives a null pointer, not an exception.
  return std::unique_ptr<WindowBackend>(new (std::nothrow) HeadlessWindow());
}

std::unique_ptr<WindowBackend> CreateWindowBackend(EventQueue* queue) {
  if (HeadlessRequested()) return CreateHeadlessWindow();
  return CreateSdlWindow(queue);
}

}  // namespace vxm
