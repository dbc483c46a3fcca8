#include "platform/system/process_spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vxm {

bool SpawnProgramInFolder(const char* path, const char* folder) {
  if (path == nullptr || folder == nullptr) return false;
  struct stat info;
  if (lstat(path, &info) != 0 || !S_ISREG(info.st_mode) || access(path, X_OK) != 0) return false;
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  bool ok = posix_spawn_file_actions_addchdir_np(&actions, folder) == 0;
  pid_t child = 0;
  char* const argv[] = {const_cast<char*>(path), nullptr};
  ok = ok && posix_spawn(&child, path, &actions, nullptr, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  return ok;
}

}  // namespace vxm
