// A private X server for tests: Xvfb picks a free display and writes its
// number to a file in the test's folder; the server ends with the object.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

namespace vxm {

class XvfbServer {
 public:
  XvfbServer() = default;
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;
  ~XvfbServer() { Stop(); }

  // Starts the server with one screen of the given size ("640x480x24"),
  // waiting up to five seconds for its display; false without Xvfb.
  bool Start(const std::string& folder, const char* screen) {
    displayFile_ = folder + "/display";
    const int fd = open(displayFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, 3);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // -noreset: a server that resets when its last client goes refuses the
    // next one for a while, and a test's player often comes after another.
    const char* args[] = {"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset", nullptr};
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(args), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fd);
    for (int i = 0; pid_ > 0 && i < 500 && display_.empty(); ++i) {
      std::ifstream in(displayFile_);
      std::string number;
      if (in >> number && !number.empty()) display_ = ":" + number;
      if (display_.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
    }
    return !display_.empty();
  }

  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
    if (!displayFile_.empty()) unlink(displayFile_.c_str());
    displayFile_.clear();
    display_.clear();
  }

  // ":N", or empty when the server did not start.
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string displayFile_, display_;
};

}  // namespace vxm
