/*
 * Keeps the path chosen in a dialog as an owned copy: SetChosenPath replaces it, TakeChosenPath
 * hands it to the caller, and the destructor frees what is left.
 */
#include "host/win/win_player.h"

#include "core/base/cstring_utils.h"
#include "core/memory/mem_alloc.h"

namespace vxm {

WinPlayer::WinPlayer(PlatformGlobals* platform) : Player(nullptr), platform_(platform) {}

WinPlayer::~WinPlayer() {
  MemFree(chosenPath_);
  chosenPath_ = nullptr;
}

char* WinPlayer::TakeChosenPath() {
  char* path = chosenPath_;
  chosenPath_ = nullptr;
  return path;
}

bool WinPlayer::SetChosenPath(const char* utf8Path) {
  MemFree(chosenPath_);
  chosenPath_ = utf8Path != nullptr ? StrDup(utf8Path) : nullptr;
  return utf8Path == nullptr || chosenPath_ != nullptr;
}

}  // namespace vxm
