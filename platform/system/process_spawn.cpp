/*
 * Starts programs directly, without a shell, so arguments arrive exactly as given.
 * SpawnProgramInFolder and SpawnDetached return once the program has been started, while
 * RunAndCapture reads its standard output to the end and then collects the exit code.
 */
#include "platform/system/process_spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace vxm {

bool SpawnProgramInFolder(const char* path, const char* folder) {
  if (path == nullptr || folder == nullptr) return false;
  struct stat info;
  // lstat does not follow links, so a path that is itself a link is refused.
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

namespace {

// The pointers lead into program and args, so both must outlive the vector. The two extra places
// hold the program name and the closing null.
std::vector<char*> ArgumentVector(const char* program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Retries when a signal interrupts the wait; a child ended by a signal gives -1.
int WaitForChild(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool SpawnDetached(const char* program, const std::vector<std::string>& args) {
  if (program == nullptr || program[0] == '\0') return false;
  std::vector<char*> argv = ArgumentVector(program, args);
  pid_t child = 0;
  if (posix_spawnp(&child, program, nullptr, nullptr, argv.data(), environ) != 0) return false;
  // Someone must wait for the child, or it would remain as a zombie after it ends.
  std::thread([child] { WaitForChild(child); }).detach();
  return true;
}

bool RunAndCapture(const char* program, const std::vector<std::string>& args, size_t maxBytes, std::string* out,
                   int* exitCode) {
  out->clear();
  *exitCode = -1;
  if (program == nullptr || program[0] == '\0') return false;
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return false;
  }
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  std::vector<char*> argv = ArgumentVector(program, args);
  pid_t child = 0;
  const bool started = posix_spawnp(&child, program, &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  // Our copy of the write end must be closed, or the read loop would never see the end of the
  // output.
  close(pipeEnds[1]);
  if (!started) {
    close(pipeEnds[0]);
    return false;
  }
  char chunk[4096];
  for (;;) {
    const ssize_t n = read(pipeEnds[0], chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Reading goes on past the limit so that the child does not block on a full pipe. With
    // maxBytes 5000 and full chunks, 4096 bytes are kept, then 904, then none.
    const size_t room = maxBytes > out->size() ? maxBytes - out->size() : 0;
    out->append(chunk, size_t(n) < room ? size_t(n) : room);
  }
  close(pipeEnds[0]);
  *exitCode = WaitForChild(child);
  return true;
}

}  // namespace vxm
