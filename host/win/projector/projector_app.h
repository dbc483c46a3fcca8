// ProjectorApp: the application object of the process. It is the player of
// the one window and also owns the frame window: the window itself, the
// choice of the movie to start with (command line or appended to the
// program file), full screen, and the end of the program when the window
// is destroyed.
#pragma once

#include <memory>
#include <string>

#include "host/win/projector/frame_menu.h"
#include "host/win/projector/projector_player.h"
#include "host/win/projector/startup_movie.h"
#include "platform/system/event_queue.h"
#include "platform/system/key_store.h"
#include "platform/window/window_backend.h"

namespace vxm {

class ProjectorApp : public ProjectorPlayer, public FrameMenuHost {
 public:
  explicit ProjectorApp(PlatformGlobals* platform);
  ~ProjectorApp() override;

  // Binds the frame window procedure as the class procedure; false when
  // the application object cannot serve a window.
  bool RegisterWindowClass();
  // Opens the window (SDL or headless), subclasses it for the player and
  // starts the movie of the command line (argv[0] the program) or the one
  // appended to programPath. False when the window cannot be made.
  bool CreateMainWindow(int argc, const char* const* argv, const char* programPath);

  // The frame window's own messages.
  intptr_t FrameWindowProc(const WindowMessage& message);
  static intptr_t FrameProc(const WindowMessage& message, void* context);

  // Full screen covers the screen; the window's size comes back when it
  // ends, then the size asked for meanwhile (ResizeWindowToMovie) applies.
  void SetFullScreen(bool on) override;
  void ShowMenuBar(bool show) override;
  bool fullScreen() const override { return fullScreen_; }
  void ResizeWindowToMovie(int width, int height) override;

  // The File menu's host (host/win/projector/frame_menu.h).
  Player& framePlayer() override { return *this; }
  bool embedded() const override { return embedded_; }
  void Exit() override { DestroyPlayerWindow(); }
  void ShowAbout() override { ProjectorPlayer::ShowAbout(); }
  const char* programPath() const override { return programPath_.empty() ? nullptr : programPath_.c_str(); }
  bool SaveAsProjector(const char* path) override;
  KeyStore* keyStore() override;
  // Test hook: the store of the recent movies.
  void UseKeyStore(std::unique_ptr<KeyStore> store) { keyStore_ = std::move(store); }
  // Shows the File menu at the window's top-left corner and runs its choice.
  void ShowFileMenu();
  bool trapAllKeys() const override { return trapAllKeys_; }
  void SetTrapAllKeys(bool on) override { trapAllKeys_ = on; }
  const bool* trapAllKeysFlag() const { return &trapAllKeys_; }

  // The standard palette of the screen, made from the system palette on
  // first use (null when memory runs out).
  PooledPalette* GetStandardPalette();
  // Drops the standard palette when the system palette no longer matches it.
  void CheckSystemPalette();
  // Returns the standard palette to the pool (shutdown).
  void ReleasePalette();

  // The root movie's load has ended: a movie a person asked for goes into
  // the recent movies, one that failed is said on the standard error.
  void RootMovieEnded(const char* problem) override;

  EventQueue& events() { return events_; }
  bool windowOpen() const { return frameWindow_ != nullptr && frameWindow_->IsOpen(); }
  // Test hook: the window to use instead of the one CreateWindowBackend picks.
  void UseWindowBackend(std::unique_ptr<WindowBackend> window) { frameWindow_ = std::move(window); }

 protected:
  void DestroyPlayerWindow() override;

 private:
  // Feeds the movie into level 0 and starts it; false when its bytes are refused.
  bool StartMovie(const StartupMovie& movie, const char* programPath);
  void StartLevelZero();

  EventQueue events_;
  std::unique_ptr<WindowBackend> frameWindow_;
  bool classRegistered_ = false;
  bool embedded_ = false;
  bool fullScreen_ = false;
  bool trapAllKeys_ = false;
  bool menuShown_ = true;
  // The client size before full screen, and whether it changes on the way back.
  int savedClientWidth_ = 0, savedClientHeight_ = 0;
  bool refit_ = false;
  std::string programPath_;
  std::unique_ptr<KeyStore> keyStore_;
  bool destroyed_ = false;
  int exitCode_ = 0;          // the quit message's code: 1 after a corrupt movie
  std::string currentMovie_;  // the path or URL of the movie that plays
  bool paletteReady_ = false;
  PooledPalette* standardPalette_ = nullptr;
};

}  // namespace vxm
