// The SDL window on a real X server (a private Xvfb), where SDL's calls after
// the video part has quit reach a closed display.
#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/window/window_backend.h"
#include "platform/window/window_messages.h"
#include "tests/platform/system/temp_folder.h"
#include "tests/platform/window/xvfb_server.h"

namespace vxm {
namespace {

class SdlWindowX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    folder_ = temp_.path();
    if (!server_.Start(folder_, "320x240x24")) GTEST_SKIP() << "no Xvfb";
  }
  void TearDown() override {
    server_.Stop();
  }

  test::TempFolder temp_{"vxm_sdl_x11_"};
  std::string folder_;
  XvfbServer server_;
};

// Messages queued before the window closed (a button released, the pointer
// leaving) still reach the player, which then sets the cursor and the capture.
void UseTheWindowAfterItClosed(const std::string& display) {
  setenv("DISPLAY", display.c_str(), 1);
  unsetenv("SDL_VIDEODRIVER");
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  EventQueue queue;
  auto window = CreateSdlWindow(&queue);
  if (!window->Create("vexil test", 32, 16)) std::_Exit(2);
  window->SetCapture(true);
  window->SetCursorKind(kCursorArrow);
  window->Destroy();
  window->SetCursorKind(kCursorHand);
  window->SetCursorKind(kCursorHidden);
  window->SetCursorKind(kCursorIBeam);
  window->SetCapture(false);
  WindowMessage message;
  const bool released = queue.PeekMessage(&message, true) && message.code == WM_CAPTURECHANGED;
  std::_Exit(window->GetCursorKind() == kCursorIBeam && !window->HasCapture() && released ? 0 : 3);
}

TEST_F(SdlWindowX11Test, CursorAndCaptureCallsAfterTheWindowClosedAreKeptNotSent) {
  GTEST_FLAG_SET(death_test_style, "fast");  // no threads yet; a re-run would start a second server
  EXPECT_EXIT(UseTheWindowAfterItClosed(server_.display()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vxm
