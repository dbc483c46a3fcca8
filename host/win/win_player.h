// WinPlayer: the platform layer between the player core and the standalone
// player class: the state of the platform dialogs (the path chosen in the
// last file dialog) and the window and instance slots that the standalone
// player fills.
#pragma once

#include "host/win/platform_globals.h"
#include "player/player.h"

namespace vxm {

class WinPlayer : public Player {
 public:
  explicit WinPlayer(PlatformGlobals* platform);
  ~WinPlayer() override;

  PlatformGlobals* platform() const { return platform_; }

  // The path chosen in the last file dialog as new MemAlloc UTF-8 text (null
  // when none); the dialog's buffer is freed.
  char* TakeChosenPath();
  // The file dialogs keep their answer here (a copy is taken).
  bool SetChosenPath(const char* utf8Path);

  // The machine's capabilities: the screen, the system name, the language
  // for the movie version and the input method (host/win/capabilities.cpp).
  void GetPlatformCapabilities(int movieVersion, PlatformCapabilities* out) override;

  // The window and the instance of the host; none at this layer.
  virtual void* GetWindow() { return nullptr; }
  virtual void* GetInstance() { return nullptr; }

 private:
  PlatformGlobals* platform_;
  char* chosenPath_ = nullptr;
};

}  // namespace vxm
