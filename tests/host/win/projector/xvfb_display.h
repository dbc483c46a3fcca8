// A private X server (Xvfb) for the window tests of the player program: read
// back with xwd, driven with xdotool. Every run of a tool and every
// wait is bounded in time.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/child_process.h"
#include "tests/platform/window/xvfb_server.h"

namespace vxm::hosttest {

// An X window dump: 0x00RRGGBB pixels of a 24/32-bit true-colour image.
struct WindowDump {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;

  // The pixel at (x, y); 0 outside the picture.
  uint32_t At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return pixels[size_t(y) * size_t(width) + size_t(x)];
  }
};

inline uint32_t Big32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

inline int MaskShift(uint32_t mask) {
  int shift = 0;
  while (mask != 0 && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

inline bool ParseWindowDump(const std::vector<uint8_t>& file, WindowDump* dump) {
  if (file.size() < 100) return false;
  auto field = [&](int index) { return Big32(file.data() + 4 * index); };
  const uint32_t headerSize = field(0), format = field(2), width = field(4), height = field(5);
  const uint32_t byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12);
  const uint32_t red = field(14), green = field(15), blue = field(16), colours = field(19);
  if (format != 2 || (bitsPerPixel != 32 && bitsPerPixel != 24) || width == 0 || height == 0) return false;
  const size_t start = size_t(headerSize) + size_t(colours) * 12;
  if (start + size_t(bytesPerLine) * height > file.size() || bytesPerLine < width * (bitsPerPixel / 8)) return false;
  dump->width = int(width);
  dump->height = int(height);
  dump->pixels.resize(size_t(width) * height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = file.data() + start + size_t(y) * bytesPerLine + size_t(x) * (bitsPerPixel / 8);
      uint32_t v = 0;
      for (uint32_t b = 0; b < bitsPerPixel / 8; ++b) {
        v |= byteOrder == 0 ? uint32_t(p[b]) << (8 * b) : uint32_t(p[b]) << (8 * (bitsPerPixel / 8 - 1 - b));
      }
      const uint32_t r = (v & red) >> MaskShift(red), g = (v & green) >> MaskShift(green);
      const uint32_t bl = (v & blue) >> MaskShift(blue);
      dump->pixels[size_t(y) * width + x] = r << 16 | g << 8 | bl;
    }
  }
  return true;
}

// Runs a program to its end, its standard output into a file, for at most
// timeoutMs (then it is stopped): its exit status, or -1.
inline int RunBounded(const std::vector<std::string>& args, const std::vector<std::string>& env,
                      const std::string& outPath, std::string* out, int timeoutMs = 20000) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const pid_t pid = Spawn(args, env, &actions);
  posix_spawn_file_actions_destroy(&actions);
  if (pid < 0) return -1;
  const int code = WaitForExit(pid, timeoutMs);
  if (code == -1) Stop(pid);
  if (out != nullptr) {
    std::ifstream in(outPath, std::ios::binary);
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return code < 0 ? -1 : code;
}

// Calls check every 100 ms until it holds, for at most timeoutMs.
inline bool PollUntil(const std::function<bool()>& check, int timeoutMs = 30000) {
  for (int waited = 0; waited <= timeoutMs; waited += 100) {
    if (check()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// The X server of one test, in the test's folder (its files: display,
// shot.xwd, tool.txt), with the tools that look at it and drive it;
// stopped with the object.
class XvfbDisplay {
 public:
  XvfbDisplay() = default;
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;
  ~XvfbDisplay() { Close(); }

  // Starts the server (see XvfbServer); false when none could be started.
  bool Start(const std::string& folder, const std::string& screen = "640x480x24") {
    folder_ = folder;
    return server_.Start(folder_, screen.c_str());
  }

  void Close() {
    server_.Stop();
    if (folder_.empty()) return;
    for (const char* name : {"/shot.xwd", "/tool.txt"}) unlink((folder_ + name).c_str());
  }

  // ":N", empty when no server runs.
  const std::string& display() const { return server_.display(); }

  // The player's window (-name Vexil) or the whole screen (-root).
  bool TakeScreenshot(WindowDump* dump, bool wholeScreen = false) {
    const std::string shot = folder_ + "/shot.xwd";
    std::vector<std::string> args = {"xwd", "-silent", "-out", shot};
    if (wholeScreen) {
      args.push_back("-root");
    } else {
      args.insert(args.end(), {"-name", "Vexil"});
    }
    if (RunBounded(args, {"DISPLAY=" + display()}, folder_ + "/tool.txt", nullptr) != 0) return false;
    std::ifstream in(shot, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseWindowDump(bytes, dump);
  }

  // Runs xdotool on the server; its output.
  bool Xdotool(const std::vector<std::string>& args, std::string* out = nullptr) {
    std::vector<std::string> command = {"xdotool"};
    command.insert(command.end(), args.begin(), args.end());
    return RunBounded(command, {"DISPLAY=" + display()}, folder_ + "/tool.txt", out) == 0;
  }

  // The player's window id (xdotool's decimal form), empty when none.
  std::string PlayerWindow() {
    std::string window;
    if (!Xdotool({"search", "--name", "^Vexil$"}, &window)) return std::string();
    return window.substr(0, window.find('\n'));
  }

  // Where a window stands on the screen; false when it cannot be told.
  bool WindowOrigin(const std::string& window, int* x, int* y) {
    std::string geometry;
    if (window.empty() || !Xdotool({"getwindowgeometry", "--shell", window}, &geometry)) return false;
    auto field = [&](const std::string& name) {
      const size_t p = geometry.find("\n" + name + "=");
      return p == std::string::npos ? -1 : std::atoi(geometry.c_str() + p + name.size() + 2);
    };
    *x = field("X");
    *y = field("Y");
    return *x >= 0 && *y >= 0;
  }

 private:
  std::string folder_;
  XvfbServer server_;
};

}  // namespace vxm::hosttest
