// A player with a virtual clock and a host that records what the player
// asks of it: host commands, frame timers, surfaces, blits, fills and
// invalidated rectangles.
#pragma once

#include <string>
#include <vector>

#include "core/base/geometry.h"
#include "player/player.h"
#include "render/pixels/pixel_surface.h"

namespace vxm::test {

// One object is both the player and its own host, so requests the player makes of its host land in
// the public fields below. Tests set the switches before driving the player and read the vectors
// afterwards, in call order.
class RecordingHostPlayer : public Player, public PlayerHost {
 public:
  struct Blit {
    int x, y, width, height;
  };

  explicit RecordingHostPlayer(PlayerGlobals* g) : Player(g) {}

  // Masked, so a test may set now beyond the clock's range and see it wrap.
  uint32_t ClockNow() override { return now & kClockMask; }
  PlayerHost* GetHost() override { return hasHost ? this : nullptr; }
  int StartFrameTimer(uint32_t tickMs, uint32_t idleTickMs) override {
    timerTicks.push_back(tickMs);
    idleTick = idleTickMs;
    return 1;
  }
  void GetViewRect(SRect* rect) override { *rect = view; }
  int FillBackground(uint8_t red, uint8_t green, uint8_t blue) override {
    // Packed as 0xRRGGBB: 255, 128, 0 is recorded as 0xFF8000.
    fills.push_back(uint32_t(red) << 16 | uint32_t(green) << 8 | blue);
    return 1;
  }
  int OffscreenSurfaceReady() override { return surfaceReady; }

  bool HandleHostCommand(const char* command, const char* argument) override {
    // A null argument adds nothing, while an empty one still leaves the trailing space, so the two
    // can be told apart.
    commands.push_back(std::string(command) + (argument != nullptr ? std::string(" ") + argument : ""));
    return handlesCommands;
  }
  PixelSurface* ConstructScreenSurface(int x, int y, int width, int height) override {
    // Recorded before the failure switch is looked at, so refused requests are counted too.
    surfaceOrigins.push_back(SPoint{x, y});
    if (failSurface) return nullptr;
    // With emptySurface the caller gets a real object of size 0 by 0, a different case from the
    // null of failSurface. The recorder keeps no pointer to it.
    return new PixelSurface(emptySurface ? 0 : width, emptySurface ? 0 : height, kFormat32, nullptr,
                            PixelSurface::kFlagBottomUp);
  }
  void BlitToWindow(PixelSurface* surface, int x, int y, int width, int height) override {
    // Holds the state of the latest blit only, unlike the list of blits.
    lockedDuringBlit = surface->lockCount > 0;
    blits.push_back(Blit{x, y, width, height});
  }
  void InvalidateDeviceRect(const SRect& rect) override { invalidated.push_back(rect); }

  uint32_t now = 0;
  bool hasHost = true;
  bool handlesCommands = true;
  bool failSurface = false;
  bool emptySurface = false;
  int surfaceReady = 1;
  bool lockedDuringBlit = false;
  SRect view{0, 0, 0, 0};
  std::vector<uint32_t> timerTicks;
  uint32_t idleTick = 0;
  std::vector<std::string> commands;
  std::vector<SPoint> surfaceOrigins;
  std::vector<Blit> blits;
  std::vector<uint32_t> fills;
  std::vector<SRect> invalidated;
};

}  // namespace vxm::test
