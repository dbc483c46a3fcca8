#include "tools/headless/headless_player.h"

#include <cstring>

#include "host/win/platform_info.h"
#include "player/capabilities.h"
#include "player/movie/sprite.h"
#include "render/pixels/pixel_surface.h"

namespace vxm::tools {

namespace {
constexpr const char kCommandPrefix[] = "VXCommand:";
constexpr int kTwipsPerPixel = 20;
}  // namespace

HeadlessPlayer::HeadlessPlayer(PlayerGlobals* globals, std::FILE* out) : Player(globals), out_(out) {}

void HeadlessPlayer::TraceOutput(const char* text) {
  if (trace_) std::fprintf(out_, "trace: %s\n", text != nullptr ? text : "");
}

bool HeadlessPlayer::AskYesNo() {
  std::fprintf(out_, "script: running too long: %s\n", stopStuckScripts_ ? "stopped" : "continued");
  return stopStuckScripts_;
}

void HeadlessPlayer::SetWindowFocus(bool focused) {
  if (focused == focused_) return;
  focused_ = focused;
  HandleWindowFocus(focused);
}

int HeadlessPlayer::StartFrameTimer(uint32_t tickMs, uint32_t idleTickMs) {
  (void)idleTickMs;
  frameTimerTick_ = tickMs;
  return 1;
}

void HeadlessPlayer::GetViewRect(SRect* rect) {
  Sprite* level0 = levelZero();
  if (level0 == nullptr || !level0->headerRead) {
    *rect = SRect{0, 0, 0, 0};
    return;
  }
  const SRect& frame = level0->frameRect;
  int64_t w = (int64_t(frame.xmax) - frame.xmin) / kTwipsPerPixel;
  int64_t h = (int64_t(frame.ymax) - frame.ymin) / kTwipsPerPixel;
  // A stage of at most 2880 pixels a side, as the largest bitmap.
  if (w < 0) w = 0;
  if (h < 0) h = 0;
  if (w > 2880) w = 2880;
  if (h > 2880) h = 2880;
  *rect = SRect{0, int32_t(w), 0, int32_t(h)};
}

bool HeadlessPlayer::HandleHostCommand(const char* command, const char* argument) {
  if (command == nullptr) return false;
  const char* name = command;
  if (std::strncmp(name, kCommandPrefix, sizeof(kCommandPrefix) - 1) == 0) name += sizeof(kCommandPrefix) - 1;
  if (argument != nullptr && argument[0] != '\0') {
    std::fprintf(out_, "host: %s %s\n", name, argument);
  } else {
    std::fprintf(out_, "host: %s\n", name);
  }
  if (std::strcmp(name, "quit") == 0) quit_ = true;
  return true;
}

void HeadlessPlayer::GetPlatformCapabilities(int movieVersion, PlatformCapabilities* out) {
  out->screenWidth = kScreenWidth;
  out->screenHeight = kScreenHeight;
  out->os = GetOsName();
  out->language = GetLanguageCode(movieVersion);
  out->hasIme = false;
}

PixelSurface* HeadlessPlayer::ConstructScreenSurface(int x, int y, int width, int height) {
  (void)x;
  (void)y;
  return new PixelSurface(width, height, kFormat32);
}

void HeadlessPlayer::BlitToWindow(PixelSurface* surface, int x, int y, int width, int height) {
  (void)surface;
  (void)x;
  (void)y;
  (void)width;
  (void)height;
}

}  // namespace vxm::tools
