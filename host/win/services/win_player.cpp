/*
 * Passes the player's dialog requests to the desktop's dialogs and keeps the last chosen path. The
 * browse methods run a dialog through ShowFileDialog and store its first path with SetChosenPath;
 * after an answer of 1 the path can be collected with TakeChosenPath.
 */
#include "host/win/services/win_player.h"

#include "core/base/cstring_utils.h"
#include "core/memory/mem_alloc.h"
#include "host/win/dialogs/file_dialogs.h"
#include "host/win/dialogs/security_warning_dialog.h"

namespace vxm {

WinPlayer::WinPlayer(PlatformGlobals* platform) : Player(nullptr), platform_(platform) {}

WinPlayer::~WinPlayer() {
  MemFree(chosenPath_);
  chosenPath_ = nullptr;
}

// Ownership moves to the caller, who must release the text with MemFree; a second call gives null
// until a new path is set.
char* WinPlayer::TakeChosenPath() {
  char* path = chosenPath_;
  chosenPath_ = nullptr;
  return path;
}

bool WinPlayer::SetChosenPath(const char* utf8Path) {
  // The old path is freed before the copy is made, so utf8Path must not point into it.
  MemFree(chosenPath_);
  chosenPath_ = utf8Path != nullptr ? StrDup(utf8Path) : nullptr;
  // Clearing with null succeeds; false means that the copy failed, and then no path is kept.
  return utf8Path == nullptr || chosenPath_ != nullptr;
}

bool WinPlayer::ShowFileDialog(const FileDialogRequest& request, std::vector<std::string>* paths) {
  return RunFileDialog(*this, request, paths);
}

int WinPlayer::RunPlatformDialog(uintptr_t moviePath, uintptr_t other, uintptr_t otherIsUrl) {
  const char* movie = reinterpret_cast<const char*>(moviePath);
  const char* party = reinterpret_cast<const char*>(other);
  if (movie == nullptr || party == nullptr) return kWarningOk;
  return RunSecurityWarning(movie, party, otherIsUrl != 0);
}

int WinPlayer::BrowseForFile(uintptr_t mode, uintptr_t filter, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
  (void)mode;
  (void)filter;
  FileDialogRequest request;
  request.mode = kFileDialogBrowse;
  std::vector<std::string> paths;
  if (!ShowFileDialog(request, &paths) || paths.empty()) return 0;
  return SetChosenPath(paths.front().c_str()) ? 1 : 0;
}

int WinPlayer::BrowseForFolder(uintptr_t filter, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
  (void)filter;
  FileDialogRequest request;
  request.mode = kFileDialogFolder;
  std::vector<std::string> paths;
  if (!ShowFileDialog(request, &paths) || paths.empty()) return 0;
  return SetChosenPath(paths.front().c_str()) ? 1 : 0;
}

}  // namespace vxm
