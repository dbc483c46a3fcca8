// WinPlayer: the platform layer between the player core and the standalone
// player class: the state of the platform dialogs (the path chosen in the
// last file dialog) and the window and instance slots that the standalone
// player fills.
#pragma once

#include "host/win/services/platform_globals.h"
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
  // for the movie version and the input method (host/win/services/capabilities.cpp).
  void GetPlatformCapabilities(int movieVersion, PlatformCapabilities* out) override;

  // The desktop's open, save and folder dialogs (host/win/dialogs/file_dialogs.cpp).
  bool ShowFileDialog(const FileDialogRequest& request, std::vector<std::string>* paths) override;
  // The local-security warning (movie path, other party, other-is-URL flag
  // as text pointers): 2 for Settings, else 1.
  int RunPlatformDialog(uintptr_t moviePath, uintptr_t other, uintptr_t otherIsUrl) override;
  // The settings' local-path choice: a file (any mode but 0) or a folder;
  // 1 when one was chosen (kept as the chosen path), else 0.
  int BrowseForFile(uintptr_t mode, uintptr_t filter, uintptr_t, uintptr_t, uintptr_t, uintptr_t) override;
  int BrowseForFolder(uintptr_t filter, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) override;

  // System.IME on this desktop (host/win/services/input_method_hooks.cpp): the input
  // method's compositions arrive by themselves; a movie can see whether one
  // runs but cannot switch it, change its mode, set its text or make it
  // convert (nothing is ever typed on its behalf).
  int GetImeOpen() override;
  int SetImeOpen(int open) override;
  int GetImeConversionMode() override;
  int SetImeConversionMode(int mode) override;
  int SetImeComposition(const char* text) override;
  // The doConversion operation: always false.
  bool IsImeInstalled() override;

  // The window and the instance of the host; none at this layer.
  virtual void* GetWindow() { return nullptr; }
  virtual void* GetInstance() { return nullptr; }

 private:
  PlatformGlobals* platform_;
  char* chosenPath_ = nullptr;
};

}  // namespace vxm
